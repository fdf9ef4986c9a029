# Run at install time (cmake/windows_install.cmake): copies into FOLDER every DLL that the
# given programs, DLLs and plugins import, directly or through another, and that lies in
# LIBRARIES (the libraries' bin folder); the rest are the system's. DLL names are matched
# without regard to case, as Windows matches them: an import of "Qt6Core.dll" may be
# written "QT6CORE.dll". Debug information is stripped from the copies.
#   BINARIES  the files whose imports are followed
#   LIBRARIES the folder of the DLLs to take them from
#   FOLDER    where they go
#   OBJDUMP, STRIP  the MinGW-w64 tools
function(brisane_imports binary out)
    execute_process(COMMAND ${OBJDUMP} -p ${binary} OUTPUT_VARIABLE header RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cannot read the imports of ${binary}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${header}")
    list(TRANSFORM lines REPLACE "DLL Name: " "")
    list(TRANSFORM lines STRIP)
    set(${out} ${lines} PARENT_SCOPE)
endfunction()

file(GLOB available RELATIVE ${LIBRARIES} ${LIBRARIES}/*.dll)
foreach(dll IN LISTS available)
    string(TOLOWER ${dll} key)
    set(file_of_${key} ${dll})
endforeach()

set(pending ${BINARIES})
set(copied)
while(pending)
    list(POP_FRONT pending binary)
    brisane_imports(${binary} imports)
    foreach(import IN LISTS imports)
        string(TOLOWER ${import} key)
        list(FIND copied ${key} seen)
        if(NOT DEFINED file_of_${key} OR seen GREATER -1)
            continue()
        endif()
        list(APPEND copied ${key})
        set(source ${LIBRARIES}/${file_of_${key}})
        file(INSTALL ${source} DESTINATION ${FOLDER})
        execute_process(COMMAND ${STRIP} --strip-debug ${FOLDER}/${file_of_${key}})
        list(APPEND pending ${source})
    endforeach()
endwhile()
