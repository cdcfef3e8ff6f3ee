# What cinderhoof-sim tells a user, case by case: the exit code and a part of the message for paths
# that are not scenario files, scenarios that check nothing, output paths that are missing, cannot
# be written or name the scenario or each other (reported before the run, which then never starts),
# options that come twice or contradict each other, and writes that fail on a full device.
# Usage: cmake -DSIM=cinderhoof-sim -DWORK_DIR=... -P cmake/checkCommandLine.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/a-folder")
file(WRITE "${WORK_DIR}/empty.txt" "")
file(WRITE "${WORK_DIR}/no-expect.txt" "# only set-up\nrun 1s\nat 0.5s press ctrl\n")
file(WRITE "${WORK_DIR}/checks.txt" "run 1s\nexpect not transformed\n")
file(WRITE "${WORK_DIR}/fails.txt" "run 1s\nexpect transformed\n")
file(WRITE "${WORK_DIR}/unreadable.txt" "run 1s\nexpect not transformed\n")
file(CHMOD "${WORK_DIR}/unreadable.txt" PERMISSIONS OWNER_WRITE)

include(${CMAKE_CURRENT_LIST_DIR}/expectVerdict.cmake)
set(failures "")
# expect NAME CODE WANTED [UNWANTED] -- ARGS...: runs cinderhoof-sim ARGS; its exit code must be CODE
# and its output must hold WANTED (a regular expression) and not UNWANTED.
function(expect name code wanted unwanted)
    execute_process(COMMAND "${SIM}" ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(all "${out}${err}")
    expectVerdict("${name}" "${code}" "${wanted}" "${unwanted}" "${result}" "${all}")
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

expect(directory 2 "a-folder: is a directory" "PASSED" run "${WORK_DIR}/a-folder" --quiet)
expect(missing 2 "nowhere.txt: there is no such scenario file" "" run "${WORK_DIR}/nowhere.txt")
if(EXISTS /dev/null)
    expect(device 2 "/dev/null: is not a regular file" "PASSED" run /dev/null --quiet)
endif()
# Root reads any file: the case only means something for other users.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT uid STREQUAL "0")
    expect(unreadable 2 "unreadable.txt: cannot read the scenario file" "PASSED" run "${WORK_DIR}/unreadable.txt")
endif()
expect(emptyFile 3 "NOTHING CHECKED: .*empty.txt has no 'expect' line" "PASSED" run "${WORK_DIR}/empty.txt" --quiet)
expect(noExpectLine 3 "NOTHING CHECKED" "PASSED" run "${WORK_DIR}/no-expect.txt")
expect(passes 0 "PASSED" "NOTHING CHECKED" run "${WORK_DIR}/checks.txt" --quiet)
expect(fails 1 "FAILED" "" run "${WORK_DIR}/fails.txt" --quiet)
# Several files: each played, one line per file at the end, and the worst exit code.
expect(severalFiles 1 "3 scenario files:\n  PASSED  [ ]+.*checks.txt\n  NOTHING CHECKED  .*no-expect.txt\n  FAILED  [ ]+.*fails.txt\n" ""
       run "${WORK_DIR}/checks.txt" "${WORK_DIR}/no-expect.txt" "${WORK_DIR}/fails.txt" --quiet)
expect(severalFilesOneMissing 2 "NOT PLAYED       .*nowhere.txt.*\n  PASSED" ""
       run "${WORK_DIR}/nowhere.txt" "${WORK_DIR}/checks.txt" --quiet)
expect(severalFilesNothingChecked 3 "NOTHING CHECKED" "" run "${WORK_DIR}/checks.txt" "${WORK_DIR}/no-expect.txt" --quiet)
foreach(option IN ITEMS svg trace timeline calls)
    expect(severalFilesOne-${option} 2 "--${option} writes the file of one run, and 2 scenario files are given" "summary"
           run "${WORK_DIR}/checks.txt" "${WORK_DIR}/fails.txt" --${option} "${WORK_DIR}/both.out")
endforeach()
expect(svgWithoutPath 2 "--svg needs the path of the file to write" "" run "${WORK_DIR}/checks.txt" --svg)
expect(traceWithoutPath 2 "--trace needs the path of the file to write" "" run "${WORK_DIR}/checks.txt" --trace --quiet)
expect(svgUnwritable 2 "cannot write --svg ${WORK_DIR}/no-folder/run.svg" "summary|Playing"
       run "${WORK_DIR}/checks.txt" --svg "${WORK_DIR}/no-folder/run.svg")
expect(traceIsADirectory 2 "--trace ${WORK_DIR}/a-folder is a directory" "summary|Playing"
       run "${WORK_DIR}/checks.txt" --trace "${WORK_DIR}/a-folder")
expect(helpListsExitCodes 0 "exit codes:.*3  nothing was checked" "" --help)
expect(runHelp 0 "usage:.*--check-calls" "FAILED|PASSED" run --help)

# Outputs that would replace the scenario or write over each other, by any spelling: refused before
# the run, and the scenario stays as it was.
file(WRITE "${WORK_DIR}/kept.txt" "run 1s\nexpect not transformed\n")
file(CREATE_LINK "${WORK_DIR}/kept.txt" "${WORK_DIR}/kept-hard.txt" RESULT ignored)
file(CREATE_LINK "${WORK_DIR}/kept.txt" "${WORK_DIR}/kept-soft.txt" RESULT ignored SYMBOLIC)
file(CREATE_LINK "${WORK_DIR}/later.svg" "${WORK_DIR}/to-later.svg" RESULT ignored SYMBOLIC)
set(kept "${WORK_DIR}/kept.txt")
foreach(case IN ITEMS "svg;${kept}" "trace;${WORK_DIR}/./kept.txt" "calls;${WORK_DIR}/a-folder/../kept.txt"
                      "svg;${WORK_DIR}/kept-hard.txt" "trace;${WORK_DIR}/kept-soft.txt")
    list(GET case 0 option)
    list(GET case 1 path)
    expect(outputIsTheScenario-${option} 2 "--${option} .* is the scenario file itself" "summary|Playing"
           run "${kept}" --quiet --${option} "${path}")
endforeach()
expect(twoOutputsOneFile 2 "--trace .*o.svg and --svg .*o.svg are the same file" "summary"
       run "${kept}" --quiet --svg "${WORK_DIR}/o.svg" --trace "${WORK_DIR}/./o.svg")
expect(twoOutputsThroughALink 2 "are the same file" "summary"
       run "${kept}" --quiet --svg "${WORK_DIR}/later.svg" --calls "${WORK_DIR}/to-later.svg")
# The DLL given to --asi is an input too: refused before anything runs, however it is spelt.
file(WRITE "${WORK_DIR}/plugin.asi" "not really a DLL")
file(CREATE_LINK "${WORK_DIR}/plugin.asi" "${WORK_DIR}/plugin-link.asi" RESULT ignored SYMBOLIC)
foreach(case IN ITEMS "svg;${WORK_DIR}/plugin.asi" "trace;${WORK_DIR}/a-folder/../plugin.asi"
                      "calls;${WORK_DIR}/plugin-link.asi")
    list(GET case 0 option)
    list(GET case 1 path)
    expect(outputIsTheDll-${option} 2 "--${option} .* is the DLL given to --asi" "summary|Playing|PASSED"
           run "${kept}" --quiet --asi "${WORK_DIR}/plugin.asi" --${option} "${path}")
endforeach()
file(READ "${WORK_DIR}/plugin.asi" dllText)
if(NOT dllText STREQUAL "not really a DLL")
    list(APPEND failures "the DLL plugin.asi was written over:\n${dllText}")
endif()
# --check-calls reads the approved log and --approve writes it: an output over it is refused with either.
foreach(option IN ITEMS check-calls approve)
    expect(outputIsTheApprovedLog-${option} 2 "--calls .*kept.calls is the approved call log .*, which --${option} "
           "summary|approved: " run "${kept}" --quiet --${option} --calls "${WORK_DIR}/kept.calls")
endforeach()
file(READ "${kept}" keptText)
if(NOT keptText STREQUAL "run 1s\nexpect not transformed\n")
    list(APPEND failures "the scenario kept.txt was written over:\n${keptText}")
endif()
if(EXISTS "${WORK_DIR}/o.svg" OR EXISTS "${WORK_DIR}/later.svg" OR EXISTS "${WORK_DIR}/kept.calls")
    list(APPEND failures "an output was written although the run was refused")
endif()

# Usage mistakes: options that contradict each other or come twice.
expect(checkAndApprove 2 "--check-calls and --approve do not go together" "FAILED|approved: "
       run "${kept}" --check-calls --approve)
expect(optionTwice 2 "--trace is given twice" "summary"
       run "${kept}" --trace "${WORK_DIR}/a.jsonl" --trace "${WORK_DIR}/b.jsonl")
expect(quietTwice 2 "--quiet is given twice" "summary" run "${kept}" --quiet --quiet)
expect(callsWithoutPath 2 "--calls needs the path of the file to write" "summary" run "${kept}" --calls)

# A device that takes no more bytes: the system's reason, as a failed write.
if(EXISTS /dev/full)
    foreach(option IN ITEMS calls trace svg)
        expect(fullDevice-${option} 2 "cannot write --${option} /dev/full: No space left on device" "check that its folder"
               run "${kept}" --quiet --${option} /dev/full)
    endforeach()
    expect(fullDeviceDefaultIni 2 "cannot write /dev/full: No space left on device" "" default-ini /dev/full)
endif()

# Bad bytes in what is echoed: a megabyte-long mistaken word is cut to a readable length, and the
# lines of a binary approved call log are shown escaped as the scenario reader escapes them.
string(REPEAT "x" 1048576 longWord)
file(WRITE "${WORK_DIR}/long-word.txt" "run 1s\nexpect ${longWord}\n")
execute_process(COMMAND "${SIM}" run "${WORK_DIR}/long-word.txt" RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(LENGTH "${out}${err}" echoed)
if(NOT result STREQUAL "2" OR echoed GREATER 2000 OR NOT err MATCHES "xxx\\.\\.\\. \\(1048576 bytes\\)")
    list(APPEND failures "longWord: exit code ${result}, ${echoed} bytes echoed, not the word cut short")
endif()
string(ASCII 1 27 127 controlBytes)
file(WRITE "${WORK_DIR}/binary.txt" "run 1s\nexpect not transformed\n")
file(WRITE "${WORK_DIR}/binary.calls" "${controlBytes}garbage${controlBytes}\n")
execute_process(COMMAND "${SIM}" run "${WORK_DIR}/binary.txt" --quiet --check-calls RESULT_VARIABLE result
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result STREQUAL "1" OR NOT out MATCHES "> \\\\x01\\\\x1B\\\\x7F" OR out MATCHES "${controlBytes}")
    list(APPEND failures "binaryCallLog: exit code ${result}, the approved log's bytes not escaped:\n${out}")
endif()

if(failures)
    string(JOIN "\n\n" report ${failures})
    message(FATAL_ERROR "${report}")
endif()
