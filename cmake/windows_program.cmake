# brisane_program(TARGET [WIN32] SOURCES...): one of the installation's programs. Elsewhere
# an executable; on Windows a DLL, TARGET.dll, whose launcher TARGET.exe
# (tools/brisane_launcher) loads it from the installation's "_internal", where the Qt and
# other DLLs lie, or from beside itself in the build tree. The sources define the entry
# point with BRISANE_PROGRAM_MAIN (core/program_entry.hpp).
function(brisane_program target)
    cmake_parse_arguments(P "WIN32" "" "" ${ARGN})
    if(NOT WIN32)
        if(P_WIN32)
            add_executable(${target} WIN32 ${P_UNPARSED_ARGUMENTS})
        else()
            add_executable(${target} ${P_UNPARSED_ARGUMENTS})
        endif()
        return()
    endif()
    add_library(${target} SHARED ${P_UNPARSED_ARGUMENTS})
    set_target_properties(${target} PROPERTIES PREFIX "" BRISANE_WINDOWED ${P_WIN32})
    target_compile_definitions(${target} PRIVATE BRISANE_PROGRAM_DLL)
    install(TARGETS ${target} RUNTIME DESTINATION \${BRISANE_PROGRAM_DIR}/_internal
            ARCHIVE EXCLUDE_FROM_ALL COMPONENT import_libraries)
    set_property(GLOBAL APPEND PROPERTY BRISANE_PROGRAMS ${target})
endfunction()
