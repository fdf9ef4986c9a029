#!/usr/bin/env bash
# Runs a window suite of the Windows build under Wine on Qt's windows platform, on an X
# display and in a Wine prefix of its own: under Wine, Qt's offscreen platform never
# reports a window as exposed, which the suites wait for.
#   gui_under_wine.sh TEST_EXE [ARGS...]
set -euo pipefail
source "$(dirname "$0")/display.sh"
work=$(mktemp -d)
trap 'stop_display_and_prefix; rm -rf "$work"' EXIT
start_display_and_prefix "$work" build
QT_QPA_PLATFORM=windows "$wine_run" "$@"
