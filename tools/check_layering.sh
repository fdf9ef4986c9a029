#!/usr/bin/env bash
# Every folder is one library, and a folder uses only the folders before it in this order
# (folders on one step do not use each other). Fails, naming the line, when a source file
# includes a folder that comes after its own, or one on its own step.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

order=(core "clean_agent co2" project "report update" app tools)

step_of() {
    local i
    for i in "${!order[@]}"; do
        for folder in ${order[$i]}; do
            [ "$folder" = "$1" ] && { echo "$i"; return; }
        done
    done
    echo -1
}

status=0
for i in "${!order[@]}"; do
    for folder in ${order[$i]}; do
        while IFS=: read -r file line used; do
            step=$(step_of "$used")
            [ "$used" = "$folder" ] && continue
            if [ "$step" -lt 0 ] || [ "$step" -ge "$i" ]; then
                echo "$file:$line: $folder/ must not include $used/"
                status=1
            fi
        done < <(grep -rnoE '^#include "[a-z_]+/' "$folder" --include='*.cpp' --include='*.hpp' |
                 sed -E 's#^([^:]+):([0-9]+):\#include "([a-z_]+)/#\1:\2:\3#')
    done
done
[ "$status" -eq 0 ] && echo "layering: every include follows the folder order"
exit "$status"
