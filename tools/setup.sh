#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds, and then either starts the program or runs
# every test.
#   tools/setup.sh run    build, install into ./out and start Brisane
#   tools/setup.sh test   build and run the whole test suite
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev libx11-dev
    libhpdf-dev libfribidi-dev fonts-dejavu-core libpng-dev zlib1g-dev libssl-dev openssl curl
    nlohmann-json3-dev libsimdjson-dev libzip-dev
    googletest libgtest-dev libbenchmark-dev
    poppler-utils clang libclang-rt-14-dev lld desktop-file-utils
    g++-mingw-w64-x86-64-posix wine64 ccache
    # The Windows build: its libraries from Debian's sources (tools/windows-deps.sh), the
    # installer, and the window under Wine on a virtual display.
    dpkg-dev make perl nsis zip xvfb xdotool imagemagick
    # Arial- and Consolas-metric families, so that the pages keep their designed widths.
    fonts-liberation2
)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build() {
    cmake --preset default >/dev/null
    cmake --build --preset default
}

case "${1:-}" in
    run)
        install_missing
        build
        cmake --install build --prefix "$here/out" >/dev/null
        if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
            echo "No display found (neither DISPLAY nor WAYLAND_DISPLAY is set), so the window cannot open."
            echo "The calculators also run on the command line, for example:"
            echo "  $here/build/tools/brisane_calc/brisane-calc clean-agent --length 10 --width 8 --height 3"
            echo "  $here/build/tools/brisane_calc/brisane-calc --help"
            exit 1
        fi
        # The installation folder is the program's working folder.
        cd "$here/out" && exec ./Brisane.exe
        ;;
    test)
        install_missing
        build
        ctest --preset default
        # The Windows cross build of the whole program, tested under Wine against the
        # native build above, with its libraries built first (once per recipe).
        tools/windows-deps.sh >/dev/null
        cmake --preset windows >/dev/null
        cmake --build --preset windows
        ctest --preset windows
        ;;
    *)
        echo "usage: tools/setup.sh run|test" >&2
        exit 2
        ;;
esac
