#!/bin/sh
# Every scenario file played on CinderhoofDiagnostic.asi under Wine: its calls must be the approved
# log's, as Cinderhoof.asi's are, the trace it records must replay on the native build, and `report`
# must tell the run's own story again (its --trace) and find no rule broken in the recorded trace.
# Then a folder that refuses the trace.
# Usage: wineRoundTrip.sh SIM_EXE DIAGNOSTIC_ASI NATIVE_SIM SOURCE_DIR WORK_DIR
set -u
sim_exe=$1 asi=$2 native=$3 source=$4 work=$5
[ -d "$work/refusing-folder" ] && chattr -i "$work/refusing-folder" 2>/dev/null
rm -rf "$work" && mkdir -p "$work" || exit 1
[ -x "$native" ] || { echo "the native cinderhoof-sim $native is missing: build the host preset first"; exit 1; }
failures=0
for scenario in "$source"/scenarios/*.txt; do
    name=$(basename "$scenario" .txt)
    trace=$work/$name.bin
    # The stand-in runs the plug-in in a game folder of its own; the variable for tests puts the trace here.
    # The run also writes its own story (--trace), timeline and picture, for report to tell again.
    if ! CINDERHOOF_TRACE_FILE="Z:$trace" wine "$sim_exe" run "$scenario" --asi "$asi" --check-calls --quiet \
        --trace "$work/$name.jsonl" --timeline "$work/$name.run.txt" --svg "$work/$name.run.svg" \
        >"$work/$name.run" 2>&1; then
        echo "FAILED: $name on the diagnostic DLL"; sed 's/^/  /' "$work/$name.run"; failures=$((failures + 1))
        continue
    fi
    if "$native" replay "$trace" --dll "$asi" >"$work/$name.replay" 2>&1; then
        echo "ok: $name: $(grep '^replayed' "$work/$name.replay")"
    else
        echo "FAILED: $name's trace does not replay"; sed 's/^/  /' "$work/$name.replay"; failures=$((failures + 1))
    fi
    # The run's story, told natively from the DLL's run: the same timeline and picture.
    if ! "$native" report "$work/$name.jsonl" --timeline "$work/$name.told.txt" --svg "$work/$name.told.svg" \
        >"$work/$name.report" 2>&1; then
        echo "FAILED: report of $name's run on the DLL"; sed 's/^/  /' "$work/$name.report"; failures=$((failures + 1))
    elif ! cmp -s "$work/$name.run.txt" "$work/$name.told.txt" || ! cmp -s "$work/$name.run.svg" "$work/$name.told.svg"; then
        echo "FAILED: report of $name's run on the DLL tells another story"
        diff "$work/$name.run.txt" "$work/$name.told.txt" | head -10; failures=$((failures + 1))
    else
        echo "ok: $name: its run on the DLL told again by report, timeline and picture alike"
    fi
    # The game's side of it, the diagnostic trace, told from the calls: no rule of the plug-in's broken.
    if ! "$native" report "$trace" --timeline "$work/$name.bin.txt" >"$work/$name.bin.report" 2>&1; then
        echo "FAILED: report of $name's diagnostic trace"; sed 's/^/  /' "$work/$name.bin.report"
        failures=$((failures + 1))
    fi
done

# A folder that refuses the trace (immutable, since root ignores permission bits): the DLL plays on
# unrecorded, its calls still the approved log's.
locked=$work/refusing-folder
mkdir -p "$locked"
if ! chattr +i "$locked" 2>/dev/null; then
    echo "FAILED: could not make $locked immutable with chattr (Debian's e2fsprogs; the file system must allow it)"
    failures=$((failures + 1))
else
    if CINDERHOOF_TRACE_FILE="Z:$locked/Cinderhoof-trace.bin" wine "$sim_exe" run "$source/scenarios/open-sky.txt" \
        --asi "$asi" --check-calls --quiet >"$work/refused.run" 2>&1 && [ ! -e "$locked/Cinderhoof-trace.bin" ]; then
        echo "ok: a folder that refuses the trace: the run played on, unrecorded"
    else
        echo "FAILED: the run in a folder that refuses the trace"; sed 's/^/  /' "$work/refused.run"
        failures=$((failures + 1))
    fi
    chattr -i "$locked"
fi
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
