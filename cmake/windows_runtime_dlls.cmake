# Run at install time (cmake/windows_install.cmake): copies into FOLDER every DLL that the
# given programs, DLLs and plugins import, directly or through another, and that lies in
# LIBRARIES (the libraries' bin folder); the rest are the system's. CMake's own walk
# (file(GET_RUNTIME_DEPENDENCIES)) reads the imports with the MinGW-w64 objdump. It takes
# a DLL's name in lower case, as Windows matches names without regard to case, and looks
# for it so on this file system: it searches a folder of lower-case links to LIBRARIES'
# DLLs, and each link found is copied under its file's own name. Debug information is
# stripped from the copies.
#   BINARIES  the files whose imports are followed
#   LIBRARIES the folder of the DLLs to take them from
#   NAMES     a scratch folder for the lower-case links
#   FOLDER    where they go
#   OBJDUMP, STRIP  the MinGW-w64 tools
file(REMOVE_RECURSE ${NAMES})
file(MAKE_DIRECTORY ${NAMES})
file(GLOB available ${LIBRARIES}/*.dll)
foreach(dll IN LISTS available)
    get_filename_component(name ${dll} NAME)
    string(TOLOWER ${name} lower)
    file(CREATE_LINK ${dll} ${NAMES}/${lower} SYMBOLIC)
endforeach()

set(executables ${BINARIES})
list(FILTER executables INCLUDE REGEX "\\.exe$")
set(libraries ${BINARIES})
list(FILTER libraries EXCLUDE REGEX "\\.exe$")
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND ${OBJDUMP})
file(GET_RUNTIME_DEPENDENCIES
     EXECUTABLES ${executables}
     LIBRARIES ${libraries}
     DIRECTORIES ${NAMES}
     RESOLVED_DEPENDENCIES_VAR resolved
     UNRESOLVED_DEPENDENCIES_VAR system_dlls)  # Windows' own, found there at run time
foreach(link IN LISTS resolved)
    # Only the libraries' DLLs: a program DLL the launchers import is installed as a program.
    get_filename_component(folder ${link} DIRECTORY)
    if(NOT folder STREQUAL NAMES)
        continue()
    endif()
    file(READ_SYMLINK ${link} source)
    get_filename_component(name ${source} NAME)
    file(INSTALL ${source} DESTINATION ${FOLDER})
    execute_process(COMMAND ${STRIP} --strip-debug ${FOLDER}/${name})
endforeach()
file(REMOVE_RECURSE ${NAMES})
