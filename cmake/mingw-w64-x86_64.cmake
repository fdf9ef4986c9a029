# Cross build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads). The libraries
# (Qt, libharu, FriBidi, libzip, libcrypto, ...) are those tools/windows-deps.sh builds
# from Debian's sources; they and the programs load the MinGW-w64 runtime as DLLs, which
# that folder holds as well. Test programs run under Wine (tools/wine-run.sh).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The folder of the libraries, named by the hash of their recipe, unless one is given.
if(NOT BRISANE_WINDOWS_DEPS AND DEFINED ENV{BRISANE_WINDOWS_DEPS})
    set(BRISANE_WINDOWS_DEPS $ENV{BRISANE_WINDOWS_DEPS})
endif()
if(NOT BRISANE_WINDOWS_DEPS)
    execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../tools/windows-deps.sh --prefix
                    OUTPUT_VARIABLE BRISANE_WINDOWS_DEPS OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(EXISTS ${BRISANE_WINDOWS_DEPS}/.complete)
    list(PREPEND CMAKE_FIND_ROOT_PATH ${BRISANE_WINDOWS_DEPS})
    list(APPEND CMAKE_PREFIX_PATH ${BRISANE_WINDOWS_DEPS})
    # pkg-config reads the libraries' own package files only, never the host's.
    set(ENV{PKG_CONFIG_LIBDIR} ${BRISANE_WINDOWS_DEPS}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh")
