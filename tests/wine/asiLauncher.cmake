# `cinderhoof-sim run FILE --asi PATH` as a user on Linux meets it: the native command hands the run
# to this Windows build under Wine. What it prints must be the native run's bytes (on a pipe and on
# a terminal), names in UTF-8 and Unix paths; a DLL or a scenario it cannot use gets the native
# plain reason; every failing run keeps a folder of its own; and a run whose Wine server ends under
# it (wineserver -k, -k9, -k15) or whose Wine process is interrupted exits 2 saying so, never 0. A
# launcher ended by a signal ends its Wine process (with SIGKILL when it ignores the interrupt) and
# dies by that signal, and leaves no unfinished output and nothing the next run does not clear.
# Every run has a bound: one that does not end in it is stopped and told as this case's failure, long
# before ctest's own timeout.
# Usage: cmake -DLAUNCHER=build/host/cinderhoof-sim -DSIM=cinderhoof-sim.exe -DASI=Cinderhoof.asi
#              -DDIAGNOSTIC=CinderhoofDiagnostic.asi -DSILENT=odd_silent.asi -DWINESERVER=wineserver -DWORK_DIR=... -P asiLauncher.cmake
if(NOT EXISTS "${LAUNCHER}")
    message(FATAL_ERROR "the native cinderhoof-sim ${LAUNCHER} is missing: build the host preset first "
                        "(cmake --preset host && cmake --build --preset host --target cinderhoof-sim)")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/a-folder")
set(ENV{CINDERHOOF_WINDOWS_SIM} "${SIM}")
set(ENV{LC_ALL} "C.UTF-8")
file(WRITE "${WORK_DIR}/passes.txt" "run 2s\nat 0.5s press ctrl\nexpect not transformed\n")
file(WRITE "${WORK_DIR}/fails.txt" "run 1s\nexpect transformed\n")
file(WRITE "${WORK_DIR}/scé nario.txt" "run 1s\nexpect transformed\n")
execute_process(COMMAND head -c 4096 "${ASI}" OUTPUT_FILE "${WORK_DIR}/cut.asi")
file(COPY_FILE "${SILENT}" "${WORK_DIR}/silent.asi")
# A bound on one run, for a busy machine; the runs that first make a Wine prefix get two.
set(bound 120)

set(failures "")
# run NAME [ARGS...]: the launcher's exit code, output and errors in NAME_code, NAME_out, NAME_err.
# A run that outlasts the bound is stopped, and its code says so.
function(run name)
    execute_process(COMMAND "${LAUNCHER}" run ${ARGN} WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE code
                    OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT ${bound})
    if(NOT code MATCHES "^[0-9]+$")
        set(code "none (${code}: it had not ended ${bound} s after it started, and was stopped)")
    endif()
    set(${name}_code "${code}" PARENT_SCOPE)
    set(${name}_out "${out}" PARENT_SCOPE)
    set(${name}_err "${err}" PARENT_SCOPE)
endfunction()
function(fail text)
    list(APPEND failures "${text}")
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

# The same bytes as natively, for a relative and an absolute path, a pass and a failure (the failure
# adds only the line naming its kept folder).
foreach(scenario IN ITEMS passes.txt "${WORK_DIR}/passes.txt" "scé nario.txt")
    run(native "${scenario}" --svg native.svg)
    run(shipped "${scenario}" --asi "${ASI}" --svg shipped.svg)
    string(REGEX REPLACE "  the game folder of the run is kept: [^\n]*\n" "" shippedOut "${shipped_out}")
    file(READ "${WORK_DIR}/native.svg" nativeSvg)
    file(READ "${WORK_DIR}/shipped.svg" shippedSvg)
    if(NOT native_code STREQUAL shipped_code OR NOT native_out STREQUAL shippedOut OR NOT nativeSvg STREQUAL shippedSvg)
        fail("${scenario}: the run under Wine (exit code ${shipped_code}) differs from the native run (exit code "
             "${native_code}):\n--- native:\n${native_out}\n--- under Wine:\n${shipped_out}")
    endif()
endforeach()
if(NOT shippedSvg MATCHES ">Cinderhoof: scé nario.txt: ")
    fail("the picture's title is not the scenario's name in UTF-8")
endif()
if(NOT shipped_out MATCHES "\nscé nario.txt:2: at 1.00 s expected transformed")
    fail("the failure does not name scé nario.txt in UTF-8:\n${shipped_out}")
endif()

# On a terminal too: Wine's console would break its lines at 80 columns.
foreach(build IN ITEMS native shipped)
    set(asi "")
    if(build STREQUAL "shipped")
        set(asi "--asi '${ASI}'")
    endif()
    execute_process(COMMAND script -qec "'${LAUNCHER}' run passes.txt ${asi}" /dev/null
                    WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE ${build}_terminal TIMEOUT ${bound}
                    RESULT_VARIABLE code)
    if(NOT code MATCHES "^[0-9]+$")
        fail("on a terminal the ${build} run had not ended ${bound} s after it started (${code})")
    endif()
endforeach()
if(NOT native_terminal STREQUAL shipped_terminal)
    fail("on a terminal the run under Wine differs:\n--- native:\n${native_terminal}\n--- under Wine:\n${shipped_terminal}")
endif()

# What it cannot use: the native plain reasons, with Unix paths (a DLL that registers no script is
# named as given, and no game folder is kept for it: there is nothing in it to look at).
foreach(case IN ITEMS "a-folder;passes.txt;a-folder: is a directory, not a DLL"
                      "cut.asi;passes.txt;cut.asi is cut short: it has 4096 bytes"
                      "silent.asi;passes.txt;: silent.asi registered no script with the host.*not a script plug-in"
                      "${ASI};/dev/null;^/dev/null: is not a regular file"
                      "${ASI};a-folder;^a-folder: is a directory, not a scenario file")
    list(GET case 0 dll)
    list(GET case 1 scenario)
    list(GET case 2 wanted)
    run(bad "${scenario}" --asi "${dll}")
    if(NOT bad_code STREQUAL "2" OR NOT "${bad_out}${bad_err}" MATCHES "${wanted}"
       OR "${bad_out}${bad_err}" MATCHES "Z:|[A-Z]:\\\\|LoadLibrary|PASSED")
        fail("${dll} ${scenario}: exit code ${bad_code}, not 2 with \"${wanted}\" and Unix paths only:\n${bad_out}${bad_err}")
    endif()
    if("${bad_out}${bad_err}" MATCHES "the game folder of the run is kept: ([^\n]*)")
        if(dll STREQUAL "silent.asi")
            fail("silent.asi: a game folder is kept for a DLL that registers no script: ${CMAKE_MATCH_1}")
        elseif(NOT IS_DIRECTORY "${CMAKE_MATCH_1}")
            fail("${dll} ${scenario}: the kept game folder '${CMAKE_MATCH_1}' is no folder here")
        endif()
    endif()
endforeach()

# Settings that cannot work, named as what they are (running again cannot help), and a DLL that is no
# script plug-in (the stand-in host itself).
file(WRITE "${WORK_DIR}/some.txt" "not a program\n")
get_filename_component(standIn "${SIM}" DIRECTORY)
foreach(case IN ITEMS "WINEPREFIX=relative/pfx;${ASI};WINEPREFIX=relative/pfx is not an absolute path"
                      "WINEPREFIX=${WORK_DIR}/some.txt;${ASI};WINEPREFIX=.*some.txt is a file, not a folder"
                      "CINDERHOOF_WINDOWS_SIM=some.txt;${ASI};CINDERHOOF_WINDOWS_SIM names some.txt, which is not a Windows program"
                      "CINDERHOOF_KEPT_FOLDERS=0;${ASI};CINDERHOOF_KEPT_FOLDERS=0 is not a number of game folders"
                      "CINDERHOOF_KEPT_FOLDERS=abc;${ASI};CINDERHOOF_KEPT_FOLDERS=abc is not a number of game folders"
                      "CINDERHOOF_KEPT_FOLDERS=2x;${ASI};CINDERHOOF_KEPT_FOLDERS=2x is not a number of game folders"
                      "CINDERHOOF_KEPT_FOLDERS=100001;${ASI};CINDERHOOF_KEPT_FOLDERS=100001 is not a number of game folders"
                      "IGNORED=1;${standIn}/ScriptHookRDR2.dll;ScriptHookRDR2.dll is not a script plug-in")
    list(GET case 0 setting)
    list(GET case 1 dll)
    list(GET case 2 wanted)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "${setting}" "${LAUNCHER}" run passes.txt --asi "${dll}" --quiet
                    WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code STREQUAL "2" OR NOT "${out}${err}" MATCHES "${wanted}" OR "${out}${err}" MATCHES "run it again|kept|PASSED")
        fail("${setting} --asi ${dll}: exit code ${code}, not 2 with \"${wanted}\":\n${out}${err}")
    endif()
endforeach()
# A game folder that cannot be written (here past the file size limit, as a full disk fails) ends the
# run with the write named, never blamed on the simulated INI rules.
file(WRITE "${WORK_DIR}/fire-ammo.txt" "setting [Settings] Fire Ammo = 0\nrun 1s\nexpect not transformed\n")
execute_process(COMMAND sh -c "{ (trap '' XFSZ; ulimit -f 0; exec '${LAUNCHER}' run fire-ammo.txt --asi '${ASI}' --quiet) 2>&1; echo \"exit $?\"; } | cat"
                WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE out TIMEOUT ${bound})
if(NOT out MATCHES "cannot write the settings file [^\n]*Cinderhoof.ini in the run's game folder \\(.*exit 2"
   OR out MATCHES "INI rules|PASSED")
    fail("a game folder that cannot be written is not named as the cause:\n${out}")
endif()

# Without WINEPREFIX the run goes to the project's prefix, in the cache folder tools/cache-folder
# names; a CINDERHOOF_CACHE that cannot be one is refused, as the tools refuse it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=WINEPREFIX CINDERHOOF_CACHE=relative/cache
                        "${LAUNCHER}" run passes.txt --asi "${ASI}" --quiet
                WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(wanted "CINDERHOOF_CACHE=relative/cache is not an absolute path.*give it as .*/relative/cache, or unset it, or name a Wine prefix in WINEPREFIX")
if(NOT code STREQUAL "2" OR NOT "${out}${err}" MATCHES "${wanted}" OR "${out}${err}" MATCHES "PASSED")
    fail("CINDERHOOF_CACHE=relative/cache without WINEPREFIX: exit code ${code}, not 2 with \"${wanted}\":\n${out}${err}")
endif()

# A run long enough to show its progress line on a terminal: the line is erased before the summary.
file(WRITE "${WORK_DIR}/minutes.txt" "run 240s\nexpect not transformed\n")
execute_process(COMMAND script -qec "'${LAUNCHER}' run minutes.txt --quiet --asi '${ASI}'" /dev/null
                WORKING_DIRECTORY "${WORK_DIR}" OUTPUT_VARIABLE terminal)
string(ASCII 27 escape)
if(terminal MATCHES "playing minutes.txt" AND NOT terminal MATCHES "left +\r${escape}\\[Ksummary: ")
    fail("on a terminal the progress line is not erased before the summary:\n${terminal}")
endif()

# Two failing runs of one scenario keep two folders; a passing run after them removes neither.
set(kept "")
foreach(try 1 2)
    run(failed fails.txt --asi "${ASI}" --quiet)
    if("${failed_out}" MATCHES "the game folder of the run is kept: ([^\n]*) \\(the [0-9]+ latest stay")
        list(APPEND kept "${CMAKE_MATCH_1}")
        if(CMAKE_MATCH_1 MATCHES "dosdevices")
            fail("the kept folder is named through the prefix's drive link, not as a user opens it: ${CMAKE_MATCH_1}")
        endif()
    else()
        fail("failing run ${try} names no kept game folder (exit code ${failed_code}):\n${failed_out}${failed_err}")
    endif()
endforeach()
run(passed passes.txt --asi "${ASI}" --quiet)
list(LENGTH kept keptFolders)
if(keptFolders EQUAL 2)
    list(GET kept 0 first)
    list(GET kept 1 second)
    if(first STREQUAL second OR NOT IS_DIRECTORY "${first}" OR NOT IS_DIRECTORY "${second}"
       OR NOT passed_code STREQUAL "0")
        fail("the kept folders '${first}' and '${second}' are not two folders that outlive a passing run "
             "(exit code ${passed_code})")
    endif()
endif()

# A passing run of the diagnostic DLL leaves its trace in the game folder: the folder is kept and named.
run(diagnostic passes.txt --asi "${DIAGNOSTIC}" --quiet)
set(traceFolder "")
if(diagnostic_out MATCHES "the game folder of the run is kept: ([^\n;]*); it holds Cinderhoof-trace.bin")
    set(traceFolder "${CMAKE_MATCH_1}")
endif()
if(NOT diagnostic_code STREQUAL "0" OR NOT EXISTS "${traceFolder}/Cinderhoof-trace.bin")
    fail("a passing run of CinderhoofDiagnostic.asi does not name the folder that holds its trace (exit code ${diagnostic_code}):\n${diagnostic_out}${diagnostic_err}")
endif()

# stopRun(SCRIPT): runs the shell SCRIPT, which starts the launcher in the background with its
# output in stopped.out, waits until the run plays, stops it and waits for the launcher. Bounded:
# the script notes in stage.txt what it waits for, and a run over the bound fails saying that. The
# exit code in stop_code, the launcher's output in said.
function(stopRun script)
    file(WRITE "${WORK_DIR}/stage.txt" "waiting for the run to play (its game folder)")
    file(WRITE "${WORK_DIR}/stopped.out" "")
    execute_process(COMMAND sh -c "${script}" WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE code
                    TIMEOUT ${stopBound})
    if(NOT code MATCHES "^[0-9]+$")
        file(READ "${WORK_DIR}/stage.txt" stage)
        string(STRIP "${stage}" stage)
        set(code "none: it was still ${stage} ${stopBound} s after it started, and was stopped")
    endif()
    file(READ "${WORK_DIR}/stopped.out" out)
    set(stop_code "${code}" PARENT_SCOPE)
    set(said "${out}" PARENT_SCOPE)
endfunction()
# The first run makes the prefix.
math(EXPR stopBound "${bound} * 2")

# The Wine server ended during a run, or the Wine process interrupted: exit 2 with what happened. A
# prefix of its own, so that no other test's server is killed; each run is caught once its game
# folder exists, that is once the scenario is playing.
set(ENV{WINEPREFIX} "${WORK_DIR}/prefix")

# The first run in a new prefix makes it, and none of Wine's own lines of its first start show.
run(fresh passes.txt --asi "${ASI}" --quiet)
if(NOT fresh_code STREQUAL "0" OR NOT fresh_err MATCHES "making the Wine prefix"
   OR "${fresh_out}${fresh_err}" MATCHES "wine:|err:|fixme:|c0000135|rundll32")
    fail("the first run in a new prefix: exit code ${fresh_code}, or Wine's own lines show:\n${fresh_out}${fresh_err}")
endif()

# Kept folders do not pile up: with two to keep, a third failing run removes the oldest.
set(ENV{CINDERHOOF_KEPT_FOLDERS} 2)
set(kept "")
foreach(try 1 2 3)
    run(failed fails.txt --asi "${ASI}" --quiet)
    string(REGEX MATCH "the game folder of the run is kept: ([^\n]*) \\(the 2 latest stay" ignored "${failed_out}")
    list(APPEND kept "${CMAKE_MATCH_1}")
endforeach()
unset(ENV{CINDERHOOF_KEPT_FOLDERS})
list(GET kept 0 oldest)
list(GET kept 2 newest)
get_filename_component(keptParent "${newest}" DIRECTORY)
file(GLOB keptNow LIST_DIRECTORIES true "${keptParent}/*")
list(LENGTH keptNow keptCount)
if(newest STREQUAL "" OR EXISTS "${oldest}" OR NOT IS_DIRECTORY "${newest}" OR NOT keptCount EQUAL 2)
    fail("with CINDERHOOF_KEPT_FOLDERS=2, three failing runs leave ${keptCount} folders: ${keptNow}")
endif()

# The launcher ended by a signal, even SIGKILL: its Wine process ends with it, and the launcher dies
# by the signal it got. Each is caught once its game folder exists, when its outputs are open; the
# launcher is started with interrupts taken, as in a terminal. No unfinished output is left but by
# SIGKILL, which nothing can catch; its verdict file is cleared by the next run.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(number 0)
foreach(signal IN ITEMS KILL TERM HUP INT)
    math(EXPR number "${number} + 1")
    file(WRITE "${WORK_DIR}/parent${number}.txt" "run 86400s\nexpect not transformed\n")
    execute_process(COMMAND sh -c "env --default-signal=INT '${LAUNCHER}' run parent${number}.txt --asi '${ASI}' --quiet --trace parent${number}.jsonl --calls parent${number}.log >stopped.out 2>&1 & launcher=$!
        echo $launcher >launcher.pid
        echo none >launcher.code
        until find prefix/drive_c -path '*cinderhoof-asi/parent${number}-*' -type d 2>/dev/null | grep -q .; do
            kill -0 $launcher 2>/dev/null || break
            sleep 0.2
        done
        child=$(pgrep -P $launcher)
        test -n \"$child\" || exit 8
        kill -${signal} $launcher
        wait $launcher
        echo $? >launcher.code
        for try in $(seq 150); do kill -0 $child 2>/dev/null || exit 0; sleep 0.2; done
        exit 7" WORKING_DIRECTORY "${WORK_DIR}" RESULT_VARIABLE code TIMEOUT ${stopBound})
    file(READ "${WORK_DIR}/stopped.out" said)
    file(STRINGS "${WORK_DIR}/launcher.code" ended)
    set(numbers KILL 9 TERM 15 HUP 1 INT 2)
    list(FIND numbers ${signal} at)
    math(EXPR at "${at} + 1")
    list(GET numbers ${at} signalNumber)
    math(EXPR byTheSignal "128 + ${signalNumber}")
    file(GLOB unfinished "${WORK_DIR}/parent${number}.*partial*")
    if(NOT code MATCHES "^[0-9]+$")
        fail("SIG${signal} to the launcher: the case did not end within ${stopBound} s:\n${said}")
    elseif(NOT code STREQUAL "0")
        fail("SIG${signal} to the launcher: its Wine process runs on (code ${code}):\n${said}")
    elseif(NOT ended STREQUAL "${byTheSignal}")
        fail("SIG${signal} to the launcher: it ended with ${ended}, not by the signal (${byTheSignal}):\n${said}")
    elseif(NOT signal STREQUAL "KILL" AND NOT said MATCHES "stopped with this command, so nothing was checked")
        fail("SIG${signal} to the launcher: it does not say the run was stopped:\n${said}")
    elseif(NOT signal STREQUAL "KILL" AND unfinished)
        fail("SIG${signal} to the launcher: unfinished outputs are left: ${unfinished}")
    endif()
    if(signal STREQUAL "KILL")
        file(STRINGS "${WORK_DIR}/launcher.pid" killed)
        execute_process(COMMAND sh -c "ls \"\${TMPDIR:-/tmp}/cinderhoof-verdicts-${uid}\" | grep -c '^verdict-${killed}-'"
                        OUTPUT_VARIABLE left OUTPUT_STRIP_TRAILING_WHITESPACE)
        run(afterKill passes.txt --asi "${ASI}" --quiet)
        execute_process(COMMAND sh -c "ls \"\${TMPDIR:-/tmp}/cinderhoof-verdicts-${uid}\" | grep -c '^verdict-${killed}-'"
                        OUTPUT_VARIABLE stillLeft OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT left STREQUAL "1" OR NOT stillLeft STREQUAL "0")
            fail("SIGKILL to the launcher: ${left} verdict file of it left, and ${stillLeft} after the next run")
        endif()
    endif()
endforeach()

# A Wine process that ignores the interrupt passed on to it (here a stand-in for wine) gets SIGKILL
# two seconds later, and the launcher still dies by the signal it got. The prefix's server is ended
# first and the stand-in starts none, so that it is not the server's end that stops the stand-in.
file(MAKE_DIRECTORY "${WORK_DIR}/deaf")
file(WRITE "${WORK_DIR}/deaf/wine" "#!/bin/sh\ntrap '' INT TERM HUP\ntouch '${WORK_DIR}/deaf/started'\nwhile :; do sleep 1; done\n")
file(CHMOD "${WORK_DIR}/deaf/wine" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
stopRun("'${WINESERVER}' -k 2>/dev/null; '${WINESERVER}' -w
    PATH='${WORK_DIR}/deaf':$PATH env --default-signal=INT '${LAUNCHER}' run passes.txt --asi '${ASI}' --quiet >stopped.out 2>&1 & launcher=$!
    until test -e deaf/started; do
        kill -0 $launcher 2>/dev/null || break
        sleep 0.2
    done
    echo 'waiting for the launcher to stop a Wine process that ignores its interrupt' >stage.txt
    kill -TERM $launcher
    wait $launcher")
if(NOT stop_code STREQUAL "143" OR NOT said MATCHES "stopped with this command")
    fail("SIGTERM to a launcher whose Wine process ignores the interrupt: exit code ${stop_code}, not death by "
         "SIGTERM (143):\n${said}")
endif()

set(number 0)
foreach(stop IN ITEMS "wineserver -k" "wineserver -k9" "wineserver -k15" "interrupt")
    math(EXPR number "${number} + 1")
    file(WRITE "${WORK_DIR}/long${number}.txt" "run 86400s\nexpect not transformed\n")
    if(stop STREQUAL "interrupt")
        set(stopIt "child=$(pgrep -P $launcher)
            if test -n \"$child\"; then kill -INT $child; else echo 'no Wine process under the launcher to interrupt, and waiting for it to end' >stage.txt; fi")
    else()
        set(stopIt "${stop}")
    endif()
    stopRun("'${LAUNCHER}' run long${number}.txt --asi '${ASI}' --quiet >stopped.out 2>&1 & launcher=$!
        until find prefix/drive_c -path '*cinderhoof-asi/long${number}-*' -type d 2>/dev/null | grep -q .; do
            kill -0 $launcher 2>/dev/null || break
            sleep 0.2
        done
        echo 'waiting for the launcher to end after ${stop}' >stage.txt
        ${stopIt}
        wait $launcher")
    if(NOT stop_code STREQUAL "2" OR NOT said MATCHES "without giving its verdict|Wine server ended|ended by signal")
        fail("${stop} during a run: exit code ${stop_code}, not 2 with what happened:\n${said}")
    endif()
endforeach()

# A Wine process that hangs once its server is gone (here a stand-in for wine that never ends) is
# stopped a few seconds after the server went, with the reason.
file(MAKE_DIRECTORY "${WORK_DIR}/hanging")
file(WRITE "${WORK_DIR}/hanging/wine" "#!/bin/sh\ntouch '${WORK_DIR}/hanging/started'\nexec sleep 100000\n")
file(CHMOD "${WORK_DIR}/hanging/wine" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
stopRun("'${WINESERVER}' -p </dev/null >/dev/null 2>&1
    PATH='${WORK_DIR}/hanging':$PATH '${LAUNCHER}' run passes.txt --asi '${ASI}' --quiet >stopped.out 2>&1 & launcher=$!
    until test -e hanging/started; do
        kill -0 $launcher 2>/dev/null || break
        sleep 0.2
    done
    echo 'waiting for the launcher to stop the hanging Wine process' >stage.txt
    '${WINESERVER}' -k9
    wait $launcher")
if(NOT stop_code STREQUAL "2" OR NOT said MATCHES "the Wine server ended during the run.*it was stopped")
    fail("a Wine process hanging after its server went: exit code ${stop_code}, not 2 with the reason:\n${said}")
endif()

# The prefix's programs that lost their server with it (its services) end here, by their ids.
execute_process(COMMAND sh -c "for environ in /proc/[0-9]*/environ; do
        if { tr '\\0' '\\n' <\"$environ\"; } 2>/dev/null | grep -qx 'WINEPREFIX=${WORK_DIR}/prefix'; then
            pid=\${environ#/proc/}; pid=\${pid%/environ}
            test \"$pid\" = $$ || kill -9 \"$pid\" 2>/dev/null
        fi
    done; true")

if(failures)
    string(JOIN "\n\n" report ${failures})
    message(FATAL_ERROR "${report}")
endif()
