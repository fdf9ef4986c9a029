# The Windows installation's support folder "_internal": besides the programs' DLLs and the
# assets, every DLL they load that is not the system's (Qt, libharu, FriBidi, libzip,
# libcrypto, libpng, zlib and the MinGW-w64 runtime), the Qt plugins the window needs, and
# DejaVu Sans for the report, as Windows has no copy of it. The DLLs are found by CMake's
# walk of the programs' and plugins' imports (windows_runtime_dlls.cmake), so that nothing
# is left out or copied needlessly.
set(BRISANE_QT_PLUGINS
    platforms/qwindows.dll      # the window on the Windows desktop
    imageformats/qico.dll       # the window icon, read from logo.ico
    tls/qschannelbackend.dll)   # HTTPS for the update, through the system's Schannel
set(qt_plugin_folder ${BRISANE_WINDOWS_DEPS}/plugins)

install(FILES /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
              /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
        DESTINATION \${BRISANE_PROGRAM_DIR}/_internal)
foreach(plugin IN LISTS BRISANE_QT_PLUGINS)
    get_filename_component(kind ${plugin} DIRECTORY)
    install(FILES ${qt_plugin_folder}/${plugin} DESTINATION \${BRISANE_PROGRAM_DIR}/_internal/plugins/${kind})
endforeach()

get_property(programs GLOBAL PROPERTY BRISANE_PROGRAMS)
set(program_files)
foreach(program IN LISTS programs)
    list(APPEND program_files $<TARGET_FILE:${program}>)
endforeach()
list(TRANSFORM BRISANE_QT_PLUGINS PREPEND ${qt_plugin_folder}/ OUTPUT_VARIABLE plugin_files)
find_program(BRISANE_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
find_program(BRISANE_MINGW_STRIP x86_64-w64-mingw32-strip REQUIRED)
install(CODE "
    set(BINARIES ${program_files} ${plugin_files})
    set(LIBRARIES \"${BRISANE_WINDOWS_DEPS}/bin\")
    set(NAMES \"${PROJECT_BINARY_DIR}/runtime-dll-names\")
    set(FOLDER \"\${CMAKE_INSTALL_PREFIX}/\${BRISANE_PROGRAM_DIR}/_internal\")
    set(OBJDUMP \"${BRISANE_MINGW_OBJDUMP}\")
    set(STRIP \"${BRISANE_MINGW_STRIP}\")
    include(\"${CMAKE_CURRENT_LIST_DIR}/windows_runtime_dlls.cmake\")
")
