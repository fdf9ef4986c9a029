#!/usr/bin/env bash
# Builds the libraries of the Windows program from Debian 12's own source packages with
# the MinGW-w64 cross compiler (x86-64, POSIX threads), into a cache folder outside the
# clone that is named by a hash of this recipe:
#   ${XDG_CACHE_HOME:-~/.cache}/brisane/windows-deps-<hash>
# Sources come only through the package registry (apt-get source with an apt
# configuration of our own, so the machine's sources stay as they are); apt checks each
# file against the registry's signed index. A finished folder is reused as it is.
#   windows-deps.sh            build what is missing, then print the folder
#   windows-deps.sh --prefix   only print the folder this recipe builds into
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
triplet=x86_64-w64-mingw32
cc=$triplet-gcc-posix
cxx=$triplet-g++-posix

# Debian 12's versions, as its main archive holds them.
packages=(
    zlib=1:1.2.13.dfsg-1
    libpng1.6=1.6.39-2+deb12u5
    libharu=2.3.0+dfsg-1
    fribidi=1.0.8-2.1
    libzip=1.7.3-1
    openssl=3.0.20-1~deb12u2
    simdjson=3.0.1-1
    nlohmann-json3=3.11.2-2
    qt6-base=6.4.2+dfsg-10
)

recipe_hash() {
    # The compiler is part of the recipe: another MinGW-w64 release makes another folder.
    { cat "${BASH_SOURCE[0]}"; "$cxx" --version 2>/dev/null | head -n1; } \
        | sha256sum | cut -c1-16
}

cache_root="${XDG_CACHE_HOME:-$HOME/.cache}/brisane"
prefix="$cache_root/windows-deps-$(recipe_hash)"

if [ "${1:-}" = "--prefix" ]; then
    echo "$prefix"
    exit 0
fi

jobs=${BRISANE_DEPS_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
work="$prefix.work"
logs="$work/logs"
current=""

fail() {
    echo "windows-deps.sh: $current: $*" >&2
    exit 1
}

# Runs one step of the current package, its output in the package's log; a failure names
# the package, the step and the log's last lines.
step() {
    local what=$1
    shift
    echo "  $current: $what" >&2
    if ! "$@" >>"$logs/$current.log" 2>&1; then
        tail -n 25 "$logs/$current.log" >&2
        fail "$what failed (full log: $logs/$current.log)"
    fi
}

apt_private() {
    apt-get -o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts="$work/apt/parts" \
        -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache" \
        -o Dir::State::Status="$work/apt/status" -o Debug::NoLocking=1 \
        -o APT::Sandbox::User=root "$@"
}

prepare_registry() {
    current=registry
    mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/apt/cache/archives/partial" "$logs"
    : > "$work/apt/status"
    # Same address, suite and component as the machine's own entry, for sources.
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
        > "$work/apt/sources.list"
    step "reading the source index of Debian 12" apt_private update
}

# Fetches and unpacks the current package's pinned source, with Debian's patches applied.
fetch_source() {
    local pinned=$1 name=${1%%=*}
    rm -rf "$work/src/$name"
    mkdir -p "$work/src/$name"
    src="$work/src/$name/tree"
    if (cd "$work/src/$name" && apt_private source --download-only "$pinned") >>"$logs/$current.log" 2>&1; then
        local dsc
        dsc=$(ls "$work/src/$name"/*.dsc)
        step "unpacking $(basename "$dsc")" dpkg-source -x "$dsc" "$src"
        return 0
    fi
    # The registry may lack a package's Debian changes while holding its original source,
    # which apt has checked against the signed index all the same: that source is built.
    local orig
    orig=$(ls "$work/src/$name"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -n1 || true)
    if [ -z "$orig" ] || ! ls "$work/src/$name"/*.dsc >/dev/null 2>&1; then
        tail -n 5 "$logs/$current.log" >&2
        fail "its source $pinned could not be fetched from the registry"
    fi
    echo "  $current: the registry lacks Debian's changes to $pinned; building its original source" >&2
    mkdir -p "$src"
    step "unpacking $(basename "$orig")" tar -xf "$orig" -C "$src" --strip-components=1
}

# The libraries' own toolchain file: the libraries link the MinGW-w64 runtime as DLLs,
# and find each other in the folder they are installed into.
write_toolchain() {
    toolchain_file="$prefix/share/brisane-deps-toolchain.cmake"
    mkdir -p "$prefix/share"
    cat > "$toolchain_file" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $cc)
set(CMAKE_CXX_COMPILER $cxx)
set(CMAKE_RC_COMPILER $triplet-windres)
set(CMAKE_FIND_ROOT_PATH "$prefix" /usr/$triplet)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
}

cmake_library() {
    local build="$work/build/$current"
    rm -rf "$build"
    step configure cmake -S "$src" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain_file" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=ON "$@"
    step build cmake --build "$build" -j "$jobs"
    step install cmake --install "$build"
}

build_zlib() {
    # Debian's source leaves out zlib's win32 folder, whose resource script the DLL's build
    # compiles in: a version resource of the same contents stands in for it.
    mkdir -p "$src/win32"
    cat > "$src/win32/zlib1.rc" <<'EOF'
#include <winver.h>
#include "../zlib.h"
VS_VERSION_INFO VERSIONINFO
FILEVERSION ZLIB_VER_MAJOR,ZLIB_VER_MINOR,ZLIB_VER_REVISION,0
PRODUCTVERSION ZLIB_VER_MAJOR,ZLIB_VER_MINOR,ZLIB_VER_REVISION,0
FILEOS VOS__WINDOWS32
FILETYPE VFT_DLL
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904E4"
    BEGIN
      VALUE "FileDescription", "zlib data compression library\0"
      VALUE "FileVersion", ZLIB_VERSION "\0"
      VALUE "InternalName", "zlib1.dll\0"
      VALUE "OriginalFilename", "zlib1.dll\0"
      VALUE "ProductName", "zlib\0"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x0409, 1252
  END
END
EOF
    cmake_library
}

build_libpng1.6() { cmake_library -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF; }

# Static: the report measures glyphs through libharu's font definitions, which its DLL
# does not export.
build_libharu() { cmake_library -DLIBHPDF_SHARED=OFF -DLIBHPDF_STATIC=ON -DLIBHPDF_EXAMPLES=OFF; }

build_libzip() {
    cmake_library -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
        -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
        -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
}

build_simdjson() { cmake_library -DBUILD_SHARED_LIBS=OFF -DSIMDJSON_DEVELOPER_MODE=OFF; }

build_nlohmann-json3() { cmake_library -DJSON_BuildTests=OFF; }

build_fribidi() {
    local build="$work/build/$current"
    rm -rf "$build" && mkdir -p "$build"
    step configure bash -c "cd '$build' && '$src/configure' --host=$triplet CC=$cc --prefix='$prefix' \
        --enable-shared --disable-static --disable-docs"
    step build make -C "$build/lib" -j "$jobs"
    step install make -C "$build/lib" install
    # The package file lies one folder up from the library's own Makefile.
    step "installing fribidi.pc" install -D -m 644 "$build/fribidi.pc" "$prefix/lib/pkgconfig/fribidi.pc"
}

build_openssl() {
    # libcrypto only (Ed25519 and SHA-256 for the update); the portable C code needs no
    # assembler of its own.
    step configure bash -c "cd '$src' && ./Configure mingw64 shared no-asm no-tests no-engine \
        no-module no-legacy --prefix='$prefix' --libdir=lib CC=$cc AR=$triplet-ar \
        RANLIB=$triplet-ranlib RC=$triplet-windres"
    step build make -C "$src" -j "$jobs" build_libs
    step install make -C "$src" install_dev install_runtime_libs
}

build_qt6-base() {
    # Core, Gui, Widgets, Network with Schannel, OpenGL, Test, and the windows and
    # offscreen platform plugins; the host's own Qt 6.4.2 tools (moc, rcc, uic) serve.
    # Debian's source lacks wintab.h, hence no tablet events; the windows plugin of 6.4
    # does not compile without OpenGL, which needs only the system's opengl32.
    cmake_library -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
        -DFEATURE_xml=OFF -DFEATURE_tabletevent=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF \
        -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_opengl=ON \
        -DFEATURE_system_zlib=ON -DFEATURE_png=ON -DFEATURE_system_png=ON \
        -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
        -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF \
        -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
}

# The MinGW-w64 runtime the C++ libraries and programs load, kept beside the libraries.
copy_runtime() {
    current=runtime
    local dll path
    for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
        path=$("$cxx" -print-file-name="$dll")
        [ -f "$path" ] || fail "$dll not found by $cxx"
        install -m 644 "$path" "$prefix/bin/$dll"
    done
}

main() {
    command -v "$cxx" >/dev/null || { current=toolchain; fail "$cxx missing (Debian package g++-mingw-w64-x86-64-posix)"; }
    [ -f "$prefix/.complete" ] && { echo "$prefix"; return 0; }
    mkdir -p "$cache_root"
    exec 9>"$prefix.lock"
    flock 9
    [ -f "$prefix/.complete" ] && { echo "$prefix"; return 0; }
    echo "Building the Windows libraries from Debian's sources into $prefix (-j$jobs)" >&2
    mkdir -p "$prefix/bin"
    # The libraries are compiled once per recipe; they need no room in the compiler cache.
    unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER
    write_toolchain
    prepare_registry
    local pinned
    for pinned in "${packages[@]}"; do
        current=${pinned%%=*}
        # A package finished by an earlier, interrupted run is kept.
        [ -f "$work/done/$current" ] && continue
        : > "$logs/$current.log"
        local started=$SECONDS
        fetch_source "$pinned"
        "build_$current"
        mkdir -p "$work/done" && touch "$work/done/$current"
        rm -rf "$work/build/$current" "$work/src/$current"
        echo "  $current: done in $((SECONDS - started)) s" >&2
    done
    copy_runtime
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "$prefix"
}

main
