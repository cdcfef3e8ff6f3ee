# plantedSource(SOURCE ORIGINAL PLANTED TEST RESULT): for the tests that prove a fault is caught, a
# copy of SOURCE in this build folder's planted/ with the text ORIGINAL replaced by PLANTED (src/
# stays as it is), its path in RESULT. Written only when it changes, so that configuring again (each
# stage of tools/test does) rebuilds nothing. Where ORIGINAL is no longer in SOURCE (rewritten, say,
# by a modder) there is no fault to plant: RESULT is empty and TEST is added as a check that fails
# saying so, so that it cannot silently vanish, while the rest of the build goes on.
function(plantedSource source original planted test result)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(READ ${source} text)
    string(REPLACE "${original}" "${planted}" changed "${text}")
    if(changed STREQUAL text)
        add_test(NAME ${test} COMMAND ${CMAKE_COMMAND} -E echo "'${original}' is not in ${source}, so ${test}"
                 "cannot plant its fault: plant it in the code's new form in ${CMAKE_CURRENT_LIST_FILE}")
        set_tests_properties(${test} PROPERTIES WILL_FAIL TRUE)
        set(${result} "" PARENT_SCOPE)
        return()
    endif()
    get_filename_component(name ${source} NAME)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/planted/${name})
    set(before "")
    if(EXISTS ${file})
        file(READ ${file} before)
    endif()
    if(NOT before STREQUAL changed)
        file(WRITE ${file} "${changed}")
    endif()
    set(${result} ${file} PARENT_SCOPE)
endfunction()
