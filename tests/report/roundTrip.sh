#!/bin/sh
# Every scenario file played with --trace, then the trace told again by `report`: the timeline and
# the picture must be the run's own, byte for byte, and no rule broken. Then traces that cannot be
# told (not a trace, another version, damaged, cut short) must be refused with their line, exit 2.
# Usage: roundTrip.sh SIM SOURCE_DIR WORK_DIR
set -u
sim=$1 source=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

for scenario in "$source"/scenarios/*.txt; do
    name=$(basename "$scenario" .txt)
    "$sim" run "$scenario" --quiet --trace "$work/$name.jsonl" --timeline "$work/$name.run.txt" \
        --svg "$work/$name.run.svg" >"$work/$name.run.out" 2>&1
    code=$?
    if [ "$code" -eq 2 ] || [ ! -s "$work/$name.jsonl" ]; then
        fail "$name: the run wrote no trace (exit $code)"; sed 's/^/  /' "$work/$name.run.out"; continue
    fi
    if ! "$sim" report "$work/$name.jsonl" --timeline "$work/$name.told.txt" --svg "$work/$name.told.svg" \
        >"$work/$name.report.out" 2>&1; then
        fail "$name: report did not tell the trace"; sed 's/^/  /' "$work/$name.report.out"; continue
    fi
    if ! cmp -s "$work/$name.run.txt" "$work/$name.told.txt"; then
        fail "$name: the told timeline is not the run's"; diff "$work/$name.run.txt" "$work/$name.told.txt" | head -20
    elif ! cmp -s "$work/$name.run.svg" "$work/$name.told.svg"; then
        fail "$name: the told picture is not the run's"
    else
        echo "ok: $name: $(wc -l <"$work/$name.told.txt") timeline lines told again"
    fi
done

# Bad traces, each made from a good one: what it is, how it is made, what the refusal must say.
good=$work/showcase.jsonl
lines=$(wc -l <"$good")
middle=$((lines / 2))
bad=$work/bad
mkdir -p "$bad"
printf 'hello\n' >"$bad/not-a-trace.jsonl"
: >"$bad/empty.jsonl"
sed '1s/"version":2/"version":1/' "$good" >"$bad/other-version.jsonl"
sed "${middle}s/.*/{\"frame\":12,\"kind\":/" "$good" >"$bad/damaged.jsonl"
sed "${middle}s/\"kind\":\"[a-zA-Z]*\"/\"kind\":\"mystery\"/" "$good" >"$bad/unknown-kind.jsonl"
sed '$d' "$good" >"$bad/cut-short.jsonl"
head -c 2000 "$good" >"$bad/cut-mid-line.jsonl"
sed "${middle}s/\"frame\":[0-9]*/\"frame\":0/" "$good" >"$bad/frame-goes-back.jsonl"
key=$(grep -n '"name":"keyDown"' "$good" | head -n 1 | cut -d: -f1)
sed -E "${key}s/,\"args\":\[[0-9,]*\]//" "$good" >"$bad/event-without-numbers.jsonl"
{ cat "$good"; sed -n 2p "$good"; } >"$bad/line-after-end.jsonl"
mkdir -p "$bad/folder.jsonl"
# name | the words the refusal must hold
while IFS='|' read -r case words; do
    "$sim" report "$bad/$case.jsonl" --timeline "$bad/$case.txt" >"$bad/$case.out" 2>&1
    code=$?
    if [ "$code" -ne 2 ]; then
        fail "bad trace $case: exit $code, not 2"; sed 's/^/  /' "$bad/$case.out"
    elif ! grep -q -- "$words" "$bad/$case.out"; then
        fail "bad trace $case: the refusal does not say '$words'"; sed 's/^/  /' "$bad/$case.out"
    elif [ -e "$bad/$case.txt" ]; then
        fail "bad trace $case: a timeline was written from it"
    else
        echo "ok: bad trace $case: $(head -n 1 "$bad/$case.out")"
    fi
done <<CASES
not-a-trace|is not a trace of
empty|is empty
other-version|format version 1
damaged|damaged at line $middle: the line is no JSON
unknown-kind|damaged at line $middle: its kind "mystery"
cut-short|cut short after line $((lines - 1))
cut-mid-line|is damaged at line
frame-goes-back|damaged at line $middle: its frame 0 comes after
event-without-numbers|damaged at line $key: its event carries 0 numbers and 0 texts, where keyDown carries 2
line-after-end|damaged at line $((lines + 1)): a line follows the run's end
folder|is a folder
CASES
[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
