# brisane_soname(VARIABLE LIBRARY): the SONAME that the shared library LIBRARY (a path the
# build found) records. The program opens the library by this name
# on first use, the name the dynamic linker would have looked for had it been linked.
function(brisane_soname variable library)
    if(NOT CMAKE_OBJDUMP)
        message(FATAL_ERROR "objdump (binutils) is needed to read ${library}'s SONAME")
    endif()
    execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library}
                    OUTPUT_VARIABLE dynamic_section RESULT_VARIABLE failed ERROR_QUIET)
    if(failed OR NOT dynamic_section MATCHES "\n *SONAME +([^\n ]+)")
        message(FATAL_ERROR "${library} records no SONAME")
    endif()
    set(${variable} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The one shared library among LIBRARIES (a pkg-config module's link libraries) whose file
# name starts with NAME.
function(brisane_library_named variable name)
    foreach(library IN LISTS ARGN)
        get_filename_component(file_name ${library} NAME)
        if(file_name MATCHES "^${name}")
            set(${variable} ${library} PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "no ${name} among ${ARGN}")
endfunction()
