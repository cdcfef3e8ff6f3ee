#!/bin/sh
# The replay's cases on traces the native cinderhoof-sim records: a whole trace, a planted change of
# behaviour (the spit pace, and a model slot written wrong), the cap, a cap smaller than a frame, traces cut short where a crash would leave them, a damaged one, another format
# version, another DLL, a key named after its messages went unrecorded, and a trace with no folder
# to go to.
# Usage: replayCases.sh SIM PLANTED_PACE_SIM SOURCE_DIR WORK_DIR PLANTED_SLOT_SIM
set -u
sim=$1 planted=$2 source=$3 work=$4 plantedSlot=$5
rm -rf "$work" && mkdir -p "$work" || exit 1
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# expect NAME CODE PATTERN COMMAND...: the command ends with CODE and its output matches PATTERN.
expect() {
    name=$1 code=$2 pattern=$3
    shift 3
    "$@" >"$work/$name.out" 2>&1
    got=$?
    if [ "$got" -ne "$code" ]; then
        fail "$name: exit $got, expected $code"; sed 's/^/  /' "$work/$name.out"
    elif ! tr '\n' ' ' <"$work/$name.out" | grep -Eq "$pattern"; then
        fail "$name: the output does not match '$pattern'"; sed 's/^/  /' "$work/$name.out"
    else
        echo "ok: $name"
    fi
}

record() {  # SCENARIO TRACE [cinderhoof-sim]
    "${3:-$sim}" record "$1" "$2" --quiet --dll "$sim" >"$2.run" 2>&1 || { fail "recording $1"; cat "$2.run"; }
}

trace=$work/showcase.bin
record "$source/scenarios/showcase.txt" "$trace"
size=$(wc -c <"$trace")

expect whole 0 'replayed the whole trace: frames 0 to [0-9]+.*REPLAYED' "$sim" replay "$trace" --dll "$sim"

# Converted, its native calls are the run's own as `run --trace` writes them, what the game left in
# the out-pointers too, but for the addresses of the texts the game hands out, which the trace never holds.
"$sim" convert "$trace" "$work/converted.jsonl" >"$work/convert.out" 2>&1 || fail "convert: $(cat "$work/convert.out")"
"$sim" run "$source/scenarios/showcase.txt" --quiet --trace "$work/run.jsonl" >/dev/null 2>&1
for side in converted run; do
    grep '"kind":"native"' "$work/$side.jsonl" | grep -v '"name":"literalText"' |
        sed -E 's/^\{"frame":[0-9]*,"tick":[0-9]*,//; s/"0x[0-9A-F]{9,}"/"0x1"/g' >"$work/$side.calls"
done
if [ ! -s "$work/run.calls" ] || ! cmp -s "$work/converted.calls" "$work/run.calls"; then
    fail "convert: the converted trace's calls are not the run's ($(diff "$work/converted.calls" "$work/run.calls" | head -3))"
else
    echo "ok: convert"
fi
# Its key messages are events naming the key by its code in hex, a down one with no repeat known.
if grep -q '"name":"keyDown","detail":"key 11 down","args":\[17,0\]' "$work/converted.jsonl" &&
    grep -q '"name":"keyUp","detail":"key 11 up","args":\[17\]' "$work/converted.jsonl"; then
    echo "ok: convert: key messages"
else
    fail "convert: Ctrl's messages are not events 'key 11 down' and 'key 11 up' ($(grep -m2 '"name":"key' "$work/converted.jsonl"))"
fi
# And told by report, the converted file and the trace itself are the same story and picture.
"$sim" report "$trace" --timeline "$work/trace.told" --svg "$work/trace.svg" >/dev/null 2>&1
"$sim" report "$work/converted.jsonl" --timeline "$work/converted.told" --svg "$work/converted.svg" >/dev/null 2>&1
if [ -s "$work/trace.told" ] && cmp -s "$work/trace.told" "$work/converted.told" && cmp -s "$work/trace.svg" "$work/converted.svg"; then
    echo "ok: convert: report tells the converted file as the trace"
else
    fail "convert: report tells the converted file otherwise than the trace ($(diff "$work/trace.told" "$work/converted.told" | head -3))"
fi

# The spit pace halved: both builds diverge at the same frame, whichever recorded the trace.
planted_trace=$work/planted.bin
record "$source/scenarios/showcase.txt" "$planted_trace" "$planted"
expect planted-change 1 'diverged in frame [0-9]+: the plug-in made .* where the trace has ' \
    "$planted" replay "$trace" --dll "$sim"
expect planted-trace 1 'diverged in frame [0-9]+: ' "$sim" replay "$planted_trace" --dll "$sim"
frame_one=$(sed -n 's/^diverged in frame \([0-9]*\):.*/\1/p' "$work/planted-change.out")
frame_two=$(sed -n 's/^diverged in frame \([0-9]*\):.*/\1/p' "$work/planted-trace.out")
[ -n "$frame_one" ] && [ "$frame_one" = "$frame_two" ] ||
    fail "planted: the two replays name different frames ($frame_one, $frame_two)"
cmp -s "$trace" "$planted_trace" && fail "planted: the planted build recorded the same trace"
# A model slot written one off: the calls stay the same up to the wait after the write, where the
# replay's check of the globals names the slot, the value written and the game's.
expect planted-slot 1 'diverged in frame [0-9]+: by its wait the plug-in wrote 0x[0-9A-F]+ to slot 39 of global [0-9]+ where the game.s global held 0x[0-9A-F]+' \
    "$plantedSlot" replay "$trace" --dll "$sim"
# Told by report, the planted game's trace breaks the pace rule, at a frame; the sound one breaks none.
expect report-planted 1 'rule spit-pace broken at frame [0-9]+ \([0-9.]+ s\): spit attempts come more than 100 ms apart: a spit.s aim ray was cast [0-9]+ ms after the last one' \
    "$sim" report "$planted_trace" --timeline "$work/planted.txt"
# The rules listed by their ids and words, as the breaks name them.
expect rules 0 '^the rules report checks .* spit-pace: spit attempts come more than 100 ms apart ' "$sim" report --rules
# The sound trace told as the game's story: its frames numbered as the game's (the fade-out after the
# sequence's first waits, as in the run), the weapon and the model named from the calls, no rule broken.
# Each key at its own tick (Ctrl is let go at 1.5 s, inside the sequence's first wait).
expect report-whole 0 'told as the game.s frames of about 20 ms.* 1\.4[0-9] s +player +releases Ctrl .* 3\.7[0-9] s +plug-in +fades the screen out over 2500 ms .*lights flame 2 on the weapon .*transformed into cinder_hoof .*spat a bullet at .*rules: 0 breaks' \
    "$sim" report "$trace"

# A run's story whose run failed: report tells the failure as the run did, and exits 1.
printf 'frame 20ms\nrun 1s\nat 0.5s expect transformed\n' >"$work/fails.txt"
"$sim" run "$work/fails.txt" --quiet --trace "$work/fails.jsonl" >/dev/null 2>&1
expect report-failed-run 1 'rules: 0 breaks line 3: at 0\.50 s expected transformed, but it was not transformed' \
    "$sim" report "$work/fails.jsonl"

# The cap: the file never passes it and keeps the latest frames, which replay from their recorded state.
capped=$work/capped.bin
CINDERHOOF_TRACE_CAP=65536 "$sim" record "$source/scenarios/showcase.txt" "$capped" --quiet --dll "$sim" >/dev/null 2>&1
capped_size=$(wc -c <"$capped")
[ "$capped_size" -le 65536 ] || fail "cap: the trace has $capped_size bytes, more than 65536"
expect cap 0 'replaying from frame [1-9][0-9]*.*replayed the whole trace: frames [1-9][0-9]* to ' \
    "$sim" replay "$capped" --dll "$sim"
# Told, its frames and times are the run's own, as the whole trace tells them.
expect report-cap 0 'told as the game.s frames of about 20 ms' "$sim" report "$capped"
whole_end=$(grep 'turned back into' "$work/report-whole.out")
capped_end=$(grep 'turned back into' "$work/report-cap.out")
[ -n "$whole_end" ] && [ "$whole_end" = "$capped_end" ] ||
    fail "report-cap: the capped trace tells the way back as '$capped_end', the whole one as '$whole_end'"
# Nothing of the part the cap lost is told as happening in the kept part: the showcase absorbs
# before the kept frames, and its counter stands as high from the first of them.
grep -q 'absorbed' "$work/report-cap.out" &&
    fail "report-cap: the capped trace tells an absorb the kept frames do not hold: $(grep absorbed "$work/report-cap.out")"

# A cap smaller than a frame: the recording ends at that frame with a word, and replay and report say
# why the trace ends there rather than blame a crash.
many=$work/many-peds.txt
{
    printf 'calendar 1765000000\nrun 12s\nplayer position (0, 0, 0)\nat 0.5s press ctrl\nat 0.7s tap g\nat 1s release ctrl\nat 11s expect transformed\n'
    i=0
    while [ $i -lt 100 ]; do
        printf 'at 11s ped p%d position (%d, 10, 0)\nat 11s ped p%d targets player\nat 11.5s ped p%d impact (0, 1, 0)\n' \
            $i $((i % 30)) $i $i
        i=$((i + 1))
    done
} >"$many"
expect over-cap-said 0 'frame [0-9]+.s record of [0-9]+ bytes does not fit in the trace.s cap of 4096 bytes' \
    env CINDERHOOF_TRACE_CAP=4096 "$sim" record "$many" "$work/over-cap.bin" --quiet --dll "$sim"
expect over-cap 2 'the recording stopped at frame [0-9]+: its record of [0-9]+ bytes does not fit in the trace.s cap of 4096 bytes .CINDERHOOF_TRACE_CAP.\. Its frames up to [0-9]+ are whole; replay them with --partial' \
    "$sim" replay "$work/over-cap.bin" --dll "$sim"
expect report-over-cap 2 'the recording stopped at frame [0-9]+: .*tell them with --partial' "$sim" report "$work/over-cap.bin"
expect over-cap-partial 0 'REPLAYED' "$sim" replay "$work/over-cap.bin" --dll "$sim" --partial

# Cut short where a crash leaves it: at the end of a frame's block, and inside one.
for cut in 21 100 5000 60000; do
    head -c $((size - cut)) "$trace" >"$work/cut-$cut.bin"
    expect cut-$cut 2 'cut short .*replay them with --partial' "$sim" replay "$work/cut-$cut.bin" --dll "$sim"
    expect report-cut-$cut 2 'cut short after frame [0-9]+.*tell them with --partial' "$sim" report "$work/cut-$cut.bin"
    expect cut-$cut-partial 0 'replayed the trace up to where it was cut short.*REPLAYED' \
        "$sim" replay "$work/cut-$cut.bin" --dll "$sim" --partial
done
expect report-cut-partial 0 'cut short, told up to its last whole frame.*rules: 0 breaks' \
    "$sim" report "$work/cut-5000.bin" --partial

# Damaged: one byte changed inside a frame in the middle.
cp "$trace" "$work/damaged.bin"
printf '\377' | dd of="$work/damaged.bin" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
expect damaged 2 'damaged at byte [0-9]+: the block of frame [0-9]+ fails its check' \
    "$sim" replay "$work/damaged.bin" --dll "$sim" --partial

# Another format version, another DLL, no trace at all.
cp "$trace" "$work/version.bin"
printf '\003' | dd of="$work/version.bin" bs=1 seek=16 conv=notrunc 2>/dev/null
expect other-version 2 'format version 3; this cinderhoof-sim reads version 2' "$sim" replay "$work/version.bin" --dll "$sim"
expect other-dll 2 'recorded by the DLL with SHA-256 [0-9a-f]{64}, but .* has SHA-256 [0-9a-f]{64}: it was recorded by this native cinderhoof-sim \(record\), not by a DLL: replay it with --dll ' \
    "$sim" replay "$trace" --dll "$source/VERSION"
expect no-trace 2 'is no Cinderhoof trace' "$sim" replay "$source/VERSION" --dll "$sim"

# A key the settings come to name after its messages went unrecorded: told, not a divergence.
record "$source/tests/replay/keyNamedLater.txt" "$work/key.bin"
expect key-named-later 0 'key 0x55 came to be named by the settings after messages of it went unrecorded.*REPLAYED' \
    "$sim" replay "$work/key.bin" --dll "$sim"

# A trace record cannot write: refused before the run, with the reason.
expect refused-folder 2 'cannot write .*no-such-folder/trace.bin: its folder .* does not exist' \
    "$sim" record "$source/scenarios/open-sky.txt" "$work/no-such-folder/trace.bin" --quiet
grep -q 'summary' "$work/refused-folder.out" && fail "refused-folder: the run played"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
