#!/usr/bin/env bash
# The diagnostic trace's readers against the trace's length: the peak memory and the time of report
# and replay on a trace of 64 peds under fire and on the same play made eight times as long in
# bytes, and their peak memory on the capped trace (64 MB) an hour of it leaves. Prints the rows of
# docs/performance.md's table; the measures go to the standard error.
# Usage: bench/traceReaders.sh SIM SCRATCH_DIR
set -euo pipefail
sim=$1 work=$2
mkdir -p "$work"
command -v /usr/bin/time >/dev/null || { echo "bench/traceReaders.sh: /usr/bin/time (GNU time) is missing" >&2; exit 1; }

# The showcase's start (the transformation), then 64 peds firing from 15 s on, for RUN seconds.
scenario() {  # RUN FILE
    sed -n '1,/^# Three bandits open fire/p' scenarios/showcase.txt | sed "s/^run [0-9]*s/run $1s/; /^# Three bandits/d" >"$2"
    awk 'BEGIN { for (i = 0; i < 64; i++) { a = 2 * 3.14159265 * i / 64
        printf "at 15s ped p%d position (%.2f, %.2f, 1)\nat 15s ped p%d targets player\n", i, 10 * cos(a), 10 * sin(a), i
        printf "at 15s ped p%d fires every 250ms spread 0.6\n", i } }' >>"$2"
}
record() {  # RUN TRACE
    scenario "$1" "$work/$1.txt"
    "$sim" record "$work/$1.txt" "$2" --quiet --dll "$sim" >/dev/null
}
bytes() { stat -c %s "$1"; }

# The short trace, and the length the long one needs for eight times its bytes, from the rate of a
# second one (the frames under fire are all alike).
record 30 "$work/short.bin"
record 60 "$work/probe.bin"
long_run=$(awk -v s="$(bytes "$work/short.bin")" -v p="$(bytes "$work/probe.bin")" \
    'BEGIN { printf "%d", 60 + (8 * s - p) / ((p - s) / 30) + 0.5 }')
record "$long_run" "$work/long.bin"
CINDERHOOF_TRACE_CAP=$((64 << 20)) record 3600 "$work/capped.bin"
length_ratio=$(awk -v a="$(bytes "$work/long.bin")" -v b="$(bytes "$work/short.bin")" 'BEGIN { printf "%.2f", a / b }')
echo "  traces: $(bytes "$work/short.bin") bytes (30 s), $(bytes "$work/long.bin") bytes ($long_run s, $length_ratio times)," \
    "capped $(bytes "$work/capped.bin") bytes (3600 s)" >&2

# A trace of one frame: what starting the command costs (the process, the DLL's fingerprint) is
# timed on it and taken off, as it is the same whatever the trace's length.
printf 'frame 20ms\nrun 20ms\nexpect not transformed\n' >"$work/one-frame.txt"
"$sim" record "$work/one-frame.txt" "$work/one-frame.bin" --quiet --dll "$sim" >/dev/null

# Peak memory (KB) and time (ms) of one reading.
measure() {  # COMMAND TRACE: prints "KB MILLISECONDS"
    local args=("$1" "$2") start end
    [[ $1 != replay ]] || args+=(--dll "$sim")
    start=$(date +%s%N)
    /usr/bin/time -f "%M" -o "$work/time" "$sim" "${args[@]}" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo "$(cat "$work/time") $(((end - start) / 1000000))"
}
for command in report replay; do
    times=() memory_short=0 memory_long=0
    for _ in 1 2 3; do
        read -r _ start_ms < <(measure "$command" "$work/one-frame.bin")
        read -r short_kb short_ms < <(measure "$command" "$work/short.bin")
        read -r long_kb long_ms < <(measure "$command" "$work/long.bin")
        short_ms=$((short_ms - start_ms)) long_ms=$((long_ms - start_ms))
        times+=("$(awk -v a="$long_ms" -v b="$short_ms" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 1) }')")
        ((short_kb > memory_short)) && memory_short=$short_kb
        ((long_kb > memory_long)) && memory_long=$long_kb
    done
    time_ratio=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 2p)
    memory_ratio=$(awk -v a="$memory_long" -v b="$memory_short" 'BEGIN { printf "%.2f", a / b }')
    read -r capped_kb capped_ms < <(measure "$command" "$work/capped.bin")
    echo "  $command: $memory_short KB and $memory_long KB at most; times $long_ms ms against $short_ms ms" \
        "(starting taken off: $start_ms ms); the capped trace $capped_kb KB in $capped_ms ms" >&2
    goal="at most 1.2"
    awk -v r="$memory_ratio" 'BEGIN { exit !(r <= 1.2) }' || goal="$goal (missed)"
    echo "| \`$command\` of a diagnostic trace, peak memory: eight times the trace ($length_ratio times the bytes) against it | $memory_ratio | $goal |"
    goal="between 7 and 9"
    awk -v r="$time_ratio" 'BEGIN { exit !(r >= 7 && r <= 9) }' || goal="$goal (missed)"
    echo "| \`$command\` of a diagnostic trace, time: eight times the trace against it | $time_ratio | $goal |"
    goal="at most 100 MB"
    ((capped_kb <= 100 * 1024)) || goal="$goal (missed)"
    echo "| \`$command\` of the capped trace of an hour at 64 peds ($(( $(bytes "$work/capped.bin") >> 20 )) MB), peak memory | $((capped_kb / 1024)) MB | $goal |"
done
