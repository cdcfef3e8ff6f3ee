# What `cinderhoof-sim run FILE --asi PATH` says about a DLL it cannot play: each case's exit code
# and a part of its message, and never PASSED.
# Usage: cmake -DSIM=cinderhoof-sim.exe -DASI=Cinderhoof.asi -DFAULT=... -DTRAP=... -DSILENT=... -DMISSING=...
#              -DOTHER_CLOCK=... -DOBJDUMP=... -DSCENARIO=scenarios/open-sky.txt -DWORK_DIR=... -P asiBadInput.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

# A 32-bit DLL: the shipped one with its machine field turned into i386's.
file(READ "${ASI}" lfanew OFFSET 60 LIMIT 2 HEX)
string(SUBSTRING "${lfanew}" 0 2 low)
string(SUBSTRING "${lfanew}" 2 2 high)
math(EXPR machine_at "0x${high}${low} + 4")
execute_process(COMMAND sh -c "cp '${ASI}' '${WORK_DIR}/i386.asi' && printf '\\114\\001' | dd of='${WORK_DIR}/i386.asi' bs=1 seek=${machine_at} conv=notrunc 2>/dev/null"
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
    message(FATAL_ERROR "could not make the 32-bit copy of ${ASI}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/expectVerdict.cmake)
set(failures "")
set(quiet --quiet)  # the runs that fault tell their story
function(expect name code wanted)
    execute_process(COMMAND wine "${SIM}" run "${SCENARIO}" ${quiet} ${ARGN}
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(all "${out}${err}")
    expectVerdict("${name}" "${code}" "${wanted}" "PASSED" "${result}" "${all}")
    set(failures "${failures}" PARENT_SCOPE)
    set(output "${all}" PARENT_SCOPE)
endfunction()

expect(missing 2 "nowhere.asi: there is no such file: check the path" --asi "${WORK_DIR}/nowhere.asi")
expect(notPe 2 "is not a Windows DLL \\(no PE header\\)" --asi "${SCENARIO}")
expect(program 2 "is a program, not a DLL" --asi "${SIM}")
expect(bits32 2 "i386.asi is a 32-bit DLL" --asi "${WORK_DIR}/i386.asi")
expect(missingImport 2 "does not have: scriptTeleport" --asi "${MISSING}")
# No script plug-in: nothing to look into, so no game folder is kept.
set(noPlugins "${SILENT}|registered no script with the host when it was loaded: it is not a script plug-in"
              "${STANDIN}|is not a script plug-in: it does not import scriptRegister")
if(EXISTS "$ENV{WINEPREFIX}/drive_c/windows/system32/version.dll")
    list(APPEND noPlugins "$ENV{WINEPREFIX}/drive_c/windows/system32/version.dll|is not a script plug-in")
endif()
foreach(case IN LISTS noPlugins)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 dll)
    list(GET case 1 wanted)
    expect(noPlugin 2 "${wanted}" --asi "${dll}")
    if(output MATCHES "kept|clock imports")
        list(APPEND failures "${dll} is no script plug-in, yet:\n${output}")
    endif()
endforeach()
expect(otherClock 2 "imports KERNEL32.dll!QueryPerformanceCounter, a clock the virtual clock does not cover"
       --asi "${OTHER_CLOCK}")
# A plug-in that faults in its script: the story up to the fault, the fault in words, the summary,
# FAILED, the kept folder, and every output whole.
set(quiet "")
foreach(case IN ITEMS "trap;illegal instruction \\(exception 0xc000001d\\)"
                      "fault;access violation writing address 0x0 \\(exception 0xc0000005\\)")
    list(GET case 0 name)
    list(GET case 1 words)
    string(TOUPPER "${name}" dll)
    expect(${name} 1 "the plug-in faulted in frame [0-9]+: ${words} at address 0x[0-9a-f]+, .*\\+0x[0-9a-f]+; the run stops.*summary: [0-9]+ frames.*FAILED.*game folder of the run is kept"
           --asi "${${dll}}" --svg "${WORK_DIR}/${name}.svg" --trace "${WORK_DIR}/${name}.jsonl"
           --calls "${WORK_DIR}/${name}.calls")
    foreach(kind IN ITEMS svg jsonl calls)
        set(${kind} "")
        if(EXISTS "${WORK_DIR}/${name}.${kind}")
            file(READ "${WORK_DIR}/${name}.${kind}" ${kind})
        endif()
    endforeach()
    set(trace "${jsonl}")
    if(NOT svg MATCHES "</svg>\n$" OR NOT trace MATCHES "^{.*}\n$" OR trace MATCHES "\n[^{]" OR NOT calls MATCHES "\n$")
        list(APPEND failures "${name}: an output is not whole (the picture, the trace or the call log)")
    endif()
endforeach()
if(NOT output MATCHES "Playing .*frames of")
    list(APPEND failures "fault: no story up to the fault:\n${output}")
endif()
set(quiet --quiet)
# The fault's place is an offset into the DLL, as addr2line and objdump take it: added to the DLL's
# own image base it lands in the script that wrote through the null pointer.
if(output MATCHES "\\+0x([0-9a-f]+); the run stops")
    set(offset "${CMAKE_MATCH_1}")
    execute_process(COMMAND ${OBJDUMP} -p "${FAULT}" OUTPUT_VARIABLE headers)
    string(REGEX MATCH "ImageBase[ \t]+([0-9a-f]+)" ignored "${headers}")
    set(base "${CMAKE_MATCH_1}")
    if(base STREQUAL "")
        list(APPEND failures "fault: objdump -p shows no image base for ${FAULT}")
    else()
        math(EXPR at "0x${base} + 0x${offset}" OUTPUT_FORMAT HEXADECIMAL)
        math(EXPR after "${at} + 1" OUTPUT_FORMAT HEXADECIMAL)
        execute_process(COMMAND ${OBJDUMP} -d --start-address=${at} --stop-address=${after} "${FAULT}"
                        OUTPUT_VARIABLE place)
        if(NOT place MATCHES "<[A-Za-z0-9_]*faultingScript[A-Za-z0-9_]*(\\+0x[0-9a-f]+)?>:")
            list(APPEND failures "fault: +0x${offset} does not lead into the faulting script of ${FAULT}:\n${place}")
        endif()
    endif()
endif()
expect(approve 2 "--approve takes its log from the native build only" --asi "${ASI}" --approve)

if(failures)
    string(REPLACE ";" "\n" report "${failures}")
    message(FATAL_ERROR "${report}")
endif()
