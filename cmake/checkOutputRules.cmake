# How cinderhoof-sim writes its outputs, one rule per case: an output is never the scenario's approved
# log, the Windows simulator of an --asi run or an existing file default-ini was not told to replace;
# an approved log that is a folder is named before the run; an interrupted run leaves the old files
# as they were (each output is written beside its file and renamed into place once whole); and two
# identical runs write the same trace, byte for byte.
# Usage: cmake -DSIM=cinderhoof-sim -DSHOWCASE=scenarios/showcase.txt -DWORK_DIR=... -P cmake/checkOutputRules.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(run_passes "run 1s\nexpect not transformed\n")
file(WRITE "${WORK_DIR}/fails.txt" "run 1s\nexpect transformed\n")
file(WRITE "${WORK_DIR}/fails.calls" "the approved calls\n")
file(WRITE "${WORK_DIR}/keep.txt" "${run_passes}")
file(WRITE "${WORK_DIR}/plugin.asi" "not really a DLL")
file(WRITE "${WORK_DIR}/windows-sim.exe" "the Windows simulator")
file(WRITE "${WORK_DIR}/folder-log.txt" "${run_passes}")
file(MAKE_DIRECTORY "${WORK_DIR}/folder-log.calls")

include(${CMAKE_CURRENT_LIST_DIR}/expectVerdict.cmake)
set(failures "")
# Each case: its name, the files it must leave as they were (FILE=TEXT, ';'-free texts), the exit code,
# a part of the output it must hold, one it must not, and the command's arguments after '--'.
function(expect name keeps code wanted unwanted)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out
                    ERROR_VARIABLE err WORKING_DIRECTORY "${WORK_DIR}")
    set(all "${out}${err}")
    expectVerdict("${name}" "${code}" "${wanted}" "${unwanted}" "${result}" "${all}")
    foreach(keep IN LISTS keeps)
        string(FIND "${keep}" "=" at)
        string(SUBSTRING "${keep}" 0 ${at} file)
        math(EXPR at "${at} + 1")
        string(SUBSTRING "${keep}" ${at} -1 text)
        file(READ "${WORK_DIR}/${file}" now)
        if(NOT now STREQUAL text)
            list(APPEND failures "${name}: ${file} was changed to:\n${now}")
        endif()
    endforeach()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

# --calls over the approved log: only --approve writes it, after a run that passed.
expect(callsOverApprovedLog "fails.calls=the approved calls\n" 2 "--calls fails.calls is the approved call log" "summary"
       "${SIM}" run fails.txt --quiet --calls fails.calls)
# default-ini over a file that is there: left as it is unless --force.
expect(defaultIniOverScenario "keep.txt=${run_passes}" 2 "keep.txt already exists.*--force" ""
       "${SIM}" default-ini keep.txt)
expect(defaultIniOverDll "plugin.asi=not really a DLL" 2 "plugin.asi already exists" "" "${SIM}" default-ini plugin.asi)
expect(defaultIniOverFolder "" 2 "folder-log.calls is a directory" "" "${SIM}" default-ini folder-log.calls)
# An approved log that is a folder: named before the run plays.
expect(approvedLogIsAFolder-check "" 2 "approved call log folder-log.calls is a folder" "summary|calls differ"
       "${SIM}" run folder-log.txt --quiet --check-calls)
expect(approvedLogIsAFolder-approve "" 2 "approved call log folder-log.calls is a folder" "summary|could not"
       "${SIM}" run folder-log.txt --quiet --approve)
# The Windows simulator is an input of an --asi run, as the DLL is.
expect(outputIsTheWindowsSimulator "windows-sim.exe=the Windows simulator" 2
       "--svg windows-sim.exe is the Windows simulator" "summary|PASSED"
       CINDERHOOF_WINDOWS_SIM=${WORK_DIR}/windows-sim.exe "${SIM}" run keep.txt --quiet --asi plugin.asi
       --svg windows-sim.exe)

# default-ini --force replaces the file, whole.
execute_process(COMMAND "${SIM}" default-ini keep.txt --force RESULT_VARIABLE result WORKING_DIRECTORY "${WORK_DIR}")
file(READ "${WORK_DIR}/keep.txt" replaced)
if(NOT result STREQUAL "0" OR NOT replaced MATCHES "^\\[Settings\\]")
    list(APPEND failures "defaultIniForce: exit code ${result}, keep.txt holds:\n${replaced}")
endif()

# An interrupt in the middle of a run: the old files stay as they were and no temporary file is left.
# The trace goes to a pipe, whose first bytes tell that the run is playing with its outputs open.
file(WRITE "${WORK_DIR}/long.txt" "run 86400s\nexpect not transformed\n")
foreach(signal IN ITEMS INT TERM HUP)
    file(WRITE "${WORK_DIR}/old.calls" "old calls\n")
    file(WRITE "${WORK_DIR}/old.svg" "old picture\n")
    file(REMOVE "${WORK_DIR}/trace.pipe")
    # A shell starts a background run with interrupts ignored; a user's run in a terminal takes them.
    execute_process(COMMAND sh -c "mkfifo trace.pipe
        env --default-signal=INT '${SIM}' run long.txt --quiet --calls old.calls --svg old.svg --trace trace.pipe & run=$!
        exec 3<trace.pipe
        until test -n \"$(head -c 1 <&3)\"; do kill -0 $run || break; done
        kill -${signal} $run
        wait $run
        exec 3<&-" WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE ignored)
    file(READ "${WORK_DIR}/old.calls" calls)
    file(READ "${WORK_DIR}/old.svg" svg)
    file(GLOB partial "${WORK_DIR}/*.partial")
    if(NOT calls STREQUAL "old calls\n" OR NOT svg STREQUAL "old picture\n" OR partial)
        list(APPEND failures "SIG${signal} during a run: old.calls holds \"${calls}\", old.svg \"${svg}\", left: ${partial}")
    endif()
endforeach()

# Two identical runs, two identical traces.
foreach(try 1 2)
    execute_process(COMMAND "${SIM}" run "${SHOWCASE}" --quiet --trace "${WORK_DIR}/trace${try}.jsonl"
                    OUTPUT_QUIET RESULT_VARIABLE result)
endforeach()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/trace1.jsonl" "${WORK_DIR}/trace2.jsonl"
                RESULT_VARIABLE differ)
file(READ "${WORK_DIR}/trace1.jsonl" trace LIMIT 100000000)
if(NOT differ EQUAL 0 OR NOT trace MATCHES "\"name\":\"literalText\"[^\n]*\"result\":\\[\"[0-9]+\",")
    list(APPEND failures "two runs of ${SHOWCASE} wrote different traces, or literalText's result is not its text")
endif()

if(failures)
    string(JOIN "\n\n" report ${failures})
    message(FATAL_ERROR "${report}")
endif()
