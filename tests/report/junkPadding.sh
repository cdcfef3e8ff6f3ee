#!/bin/sh
# The game taken at its word: every scenario file played twice, once as it is (the game leaving the
# unused halves of its answers zero) and once with `padding junk` added, must give the same verdict,
# call log and timeline, and its diagnostic trace must replay and be told by `report` (and by
# `report` of what `convert` made of it) the same. Only the timeline line of the `padding` statement
# itself differs. The junk runs' traces must hold the junk, so the comparison cannot pass unseen.
# Natively the scenarios play on the simulator and `record` makes the trace; given a Windows
# cinderhoof-sim.exe and the two DLLs, they play under Wine on Cinderhoof.asi (verdict, calls,
# timeline) and on CinderhoofDiagnostic.asi (its trace too), and the native build replays and tells.
# Usage: junkPadding.sh SIM SOURCE_DIR WORK_DIR [SIM_EXE ASI DIAGNOSTIC_ASI]
set -u
sim=$1 source=$2 work=$3 sim_exe=${4:-} asi=${5:-} diagnostic=${6:-}
rm -rf "$work" && mkdir -p "$work/zero" "$work/junk" || exit 1
# Each side plays in its own folder, so both name their files alike.
absolute() { case $1 in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
sim=$(absolute "$sim") source=$(absolute "$source") work=$(absolute "$work")
[ -n "$sim_exe" ] && { sim_exe=$(absolute "$sim_exe") asi=$(absolute "$asi") diagnostic=$(absolute "$diagnostic"); }
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
paddingLine='the game leaves junk in the unused halves of its answers'

# play SIDE NAME: every output of one scenario file, in its side's folder, named alike in both.
play() {
    cd "$work/$1" || exit 1
    n=$2
    if [ -z "$sim_exe" ]; then
        "$sim" run "$n.txt" --quiet --check-calls --calls "$n.run.calls" --timeline "$n.timeline" --trace "$n.jsonl" >"$n.verdict" 2>&1
        echo "exit $?" >>"$n.verdict"
        "$sim" record "$n.txt" "$n.bin" --quiet --dll "$sim" >"$n.record" 2>&1
        echo "exit $?" >>"$n.record"
        dll=$sim
    else
        wine "$sim_exe" run "$n.txt" --asi "$asi" --quiet --check-calls --calls "$n.run.calls" --timeline "$n.timeline" \
            --trace "$n.jsonl" >"$n.verdict" 2>&1
        echo "exit $?" >>"$n.verdict"
        CINDERHOOF_TRACE_FILE="Z:$work/$1/$n.bin" wine "$sim_exe" run "$n.txt" --asi "$diagnostic" --quiet \
            --check-calls --calls "$n.record.calls" --timeline "$n.record.timeline" >"$n.record" 2>&1
        echo "exit $?" >>"$n.record"
        dll=$diagnostic
    fi
    "$sim" report "$n.jsonl" --timeline "$n.jsonl.told" >"$n.jsonl.report" 2>&1
    echo "exit $?" >>"$n.jsonl.report"
    "$sim" replay "$n.bin" --dll "$dll" >"$n.replay" 2>&1
    echo "exit $?" >>"$n.replay"
    "$sim" report "$n.bin" --timeline "$n.bin.told" >"$n.bin.report" 2>&1
    echo "exit $?" >>"$n.bin.report"
    "$sim" convert "$n.bin" "$n.converted.jsonl" >"$n.convert" 2>&1
    echo "exit $?" >>"$n.convert"
    "$sim" report "$n.converted.jsonl" --timeline "$n.converted.told" >"$n.converted.report" 2>&1
    echo "exit $?" >>"$n.converted.report"
}

for scenario in "$source"/scenarios/*.txt; do
    name=$(basename "$scenario" .txt)
    cp "$scenario" "$work/zero/$name.txt"
    # Both sides' calls are checked against the approved log.
    cp "$source/scenarios/$name.calls" "$work/zero/$name.calls"
    cp "$source/scenarios/$name.calls" "$work/junk/$name.calls"
    # At the end, as a set-up statement, so every other line keeps its number.
    { cat "$scenario"; printf '\npadding junk\n'; } >"$work/junk/$name.txt"
    play zero "$name"
    play junk "$name"
    cd "$work" || exit 1
    grep -q "$paddingLine" "junk/$name.timeline" || fail "$name: the junk run's timeline does not tell the padding"
    # A script that stops before its first native call is answered nothing to pad.
    if grep -q '"kind":"native"' "zero/$name.jsonl"; then
        grep -q 'DEADBEEF' "junk/$name.jsonl" || fail "$name: the junk run's trace holds no junk"
        grep -q 'DEADBEEF' "junk/$name.converted.jsonl" || fail "$name: the junk run's diagnostic trace holds no junk"
    fi
    grep -q 'DEADBEEF' "zero/$name.jsonl" && fail "$name: the zero run's trace holds junk"
    differ=""
    outputs="verdict run.calls timeline record jsonl.report jsonl.told replay bin.report bin.told convert converted.report converted.told"
    [ -n "$sim_exe" ] && outputs="$outputs record.calls record.timeline"
    for output in $outputs; do
        [ -e "zero/$name.$output" ] || { differ="$differ $output(missing)"; continue; }
        grep -v "$paddingLine" "junk/$name.$output" >"junk/$name.$output.seen" 2>/dev/null
        grep -v "$paddingLine" "zero/$name.$output" >"zero/$name.$output.seen"
        if ! cmp -s "zero/$name.$output.seen" "junk/$name.$output.seen"; then
            differ="$differ $output"
            diff "zero/$name.$output.seen" "junk/$name.$output.seen" | head -4 | sed 's/^/  /'
        fi
    done
    if [ -n "$differ" ]; then
        fail "$name: with junk padding, told otherwise:$differ"
    else
        echo "ok: $name: $(tail -n 2 "zero/$name.verdict" | head -n 1), told alike with junk padding"
    fi
done
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
