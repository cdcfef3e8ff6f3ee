# What `cinderhoof-sim run FILE --asi PATH` on Linux says when it cannot hand the run to Wine: no
# Wine on PATH, no Windows build of cinderhoof-sim, or --approve asked for (approved logs come from
# the native build). Each is exit code 2 with the reason, and never PASSED.
# Usage: cmake -DSIM=cinderhoof-sim -DSCENARIO=scenarios/open-sky.txt -P cmake/checkAsiLauncher.cmake
include(${CMAKE_CURRENT_LIST_DIR}/expectVerdict.cmake)
set(failures "")
function(expect name wanted)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    set(all "${out}${err}")
    expectVerdict("${name}" 2 "${wanted}" "PASSED" "${result}" "${all}")
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

expect(noWine "Wine is not installed \\(no 'wine' on PATH\\)"
       PATH=/nonexistent "${SIM}" run "${SCENARIO}" --asi Cinderhoof.asi)
expect(noWindowsBuild "the Windows build of cinderhoof-sim is missing \\(looked for /nonexistent/cinderhoof-sim.exe\\): build it with 'cmake --preset windows && cmake --build --preset windows --target cinderhoof-sim-windows'"
       CINDERHOOF_WINDOWS_SIM=/nonexistent/cinderhoof-sim.exe "${SIM}" run "${SCENARIO}" --asi Cinderhoof.asi)
expect(approve "--approve takes its log from the native build only"
       "${SIM}" run "${SCENARIO}" --asi Cinderhoof.asi --approve)

if(failures)
    string(REPLACE ";" "\n" report "${failures}")
    message(FATAL_ERROR "${report}")
endif()
