# Proves that tools/check-reproducible catches a release that differs: packaged twice from
# Cinderhoof.asi the releases must compare equal, and packaged from the same DLL linked with its
# time stamp put back they must differ, named at the PE header's and the export directory's time stamps.
# Usage: cmake -DASI=... -DDIAGNOSTIC=... -DPLANTED=... -DSIM=... -DWORK_DIR=... -P cmake/checkPlantedTimestamp.cmake
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
file(REMOVE_RECURSE "${WORK_DIR}")
foreach(release shipped again planted)
    set(asi "${ASI}")
    if(release STREQUAL planted)
        set(asi "${PLANTED}")
    endif()
    execute_process(COMMAND "${CMAKE_COMMAND}" -DASI=${asi} -DDIAGNOSTIC=${DIAGNOSTIC} -DSIM=${SIM}
                            -DOUT_DIR=${WORK_DIR}/${release}
                            -P "${source_dir}/cmake/package.cmake"
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "packaging the ${release} release failed (see above)")
    endif()
endforeach()

set(compare bash "${source_dir}/tools/check-reproducible" --compare "${WORK_DIR}/shipped")
execute_process(COMMAND ${compare} "${WORK_DIR}/again" OUTPUT_VARIABLE same RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "two packagings of one Cinderhoof.asi were called different (exit ${status}):\n${same}")
endif()

execute_process(COMMAND ${compare} "${WORK_DIR}/planted" OUTPUT_VARIABLE differs RESULT_VARIABLE status)
# The linker writes its time stamp in the PE header and in the export directory.
if(NOT status EQUAL 1 OR NOT differs MATCHES "Cinderhoof.asi inside differs: first at offset 0x[0-9a-f]+ \\([0-9]+\\): the PE header's time stamp"
   OR NOT differs MATCHES "and at 0x[0-9a-f]+ \\([0-9]+\\): the time stamp of the export directory \\(section \\.edata\\)")
    message(FATAL_ERROR "the release with the time stamp put back was not caught at the PE header's and the export "
                        "directory's time stamps (exit ${status}); tools/check-reproducible said:\n${differs}")
endif()
message(STATUS "caught:\n${differs}")
