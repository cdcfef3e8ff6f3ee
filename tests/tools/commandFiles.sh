#!/bin/sh
# Every command that writes a file through the same output cases, and every one that reads a trace
# through the same input cases: an output that is an input however spelt, two outputs on one path, a
# folder, a missing folder, a full disk, a link, a write that fails at the end and an interrupt. Each
# is refused before anything runs (exit 2 with the reason, the input as it was), or written whole
# where it should be, never leaving a temporary file.
# Usage: commandFiles.sh SIM SOURCE_DIR WORK_DIR
set -u
sim=$1 source=$2 work=$3
rm -rf "$work" && mkdir -p "$work" || exit 1
cd "$work" || exit 1
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

printf 'run 1s\nexpect not transformed\n' >s.txt
printf 'run 86400s\nexpect not transformed\n' >long.txt
"$sim" record s.txt t.bin --quiet --dll "$sim" >/dev/null 2>&1 || fail "recording t.bin"
"$sim" record "$source/scenarios/showcase.txt" show.bin --quiet --dll "$sim" >/dev/null 2>&1 || fail "recording show.bin"
"$sim" run "$source/scenarios/showcase.txt" --quiet --trace r.jsonl >/dev/null 2>&1 || fail "writing r.jsonl"
mkdir folder
ln -s s.txt s-link.txt
ln s.txt s-hard.txt
ln -s t.bin t-link.bin
ln -s r.jsonl r-link.jsonl
mkdir sub

# Each command with the file it reads (an input an output may not be) and how it writes OUT; the
# commands with a second output write OUT2 too.
commands='run|s.txt|run s.txt --quiet --svg OUT|run s.txt --quiet --trace OUT --timeline OUT2
record|s.txt|record s.txt OUT --quiet|record s.txt OUT --quiet --trace OUT2
report|r.jsonl|report r.jsonl --timeline OUT|report r.jsonl --timeline OUT --svg OUT2
report-diagnostic|t.bin|report t.bin --svg OUT|report t.bin --svg OUT --timeline OUT2
convert|t.bin|convert t.bin OUT|
default-ini||default-ini OUT --force|'

# expect NAME CODE PATTERN ARGS...: cinderhoof-sim ARGS ends with CODE, its output matching PATTERN;
# a refusal (exit 2) plays nothing.
expect() {
    case_=$1 code_=$2 pattern_=$3
    shift 3
    "$sim" "$@" >"$case_.out" 2>&1
    got_=$?
    if [ "$got_" -ne "$code_" ]; then
        fail "$case_: exit $got_, not $code_ ($*)"; sed 's/^/  /' "$case_.out"
    elif ! tr '\n' ' ' <"$case_.out" | grep -Eq -- "$pattern_"; then
        fail "$case_: the output does not match '$pattern_' ($*)"; sed 's/^/  /' "$case_.out"
    elif [ "$code_" -eq 2 ] && grep -q '^summary:' "$case_.out"; then
        fail "$case_: refused only after the run"; sed 's/^/  /' "$case_.out"
    fi
}

# with TEMPLATE OUT [OUT2]: the template's words with OUT and OUT2 put in.
with() { echo "$1" | sed "s|OUT2|${3:-}|; s|OUT|$2|"; }

sums() { cksum s.txt t.bin r.jsonl; }
before=$(sums)
while IFS='|' read -r name input one two; do
    # An output that is an input: by its name, spelt otherwise, through a symbolic or a hard link.
    if [ -n "$input" ]; then
        base=${input%.*} extension=${input##*.}
        for spelling in "$input" "./$input" "sub/../$input" "$work/$input" "$base-link.$extension"; do
            [ -e "$spelling" ] || continue
            # shellcheck disable=SC2046
            expect "$name-is-input" 2 "is (the|a) [a-z ]+, which writing it would replace" $(with "$one" "$spelling")
        done
        [ "$input" = s.txt ] && expect "$name-is-hard-linked-input" 2 "which writing it would replace" \
            $(with "$one" s-hard.txt)
    fi
    # Two outputs on one path, however spelt.
    if [ -n "$two" ]; then
        expect "$name-two-outputs" 2 "are the same file" $(with "$two" same.out ./same.out)
        ln -sf same.out same-link.out
        expect "$name-two-outputs-link" 2 "are the same file" $(with "$two" same.out same-link.out)
    fi
    expect "$name-folder" 2 "folder is a directory: name a file to write" $(with "$one" folder)
    expect "$name-missing-folder" 2 "cannot write .*nowhere/x.out: its folder .*nowhere does not exist" \
        $(with "$one" nowhere/x.out)
    if [ -e /dev/full ]; then
        expect "$name-full-disk" 2 "cannot write (--[a-z]+ )?/dev/full: No space left on device" $(with "$one" /dev/full)
    fi
    # Through a link: the file it leads to is written, and the link stays; also a link to a file not
    # there yet.
    echo old >"$name-target.out"
    ln -sf "$name-target.out" "$name-link.out"
    ln -sf "$name-new.out" "$name-dangling.out"
    for link in link dangling; do
        "$sim" $(with "$one" "$name-$link.out") >"$name-$link.run" 2>&1
        case $? in 0 | 1 | 3) ;; *) fail "$name through a $link: the command failed"; sed 's/^/  /' "$name-$link.run" ;; esac
        [ -L "$name-$link.out" ] || fail "$name: the $link was replaced by a file"
    done
    [ "$(cat "$name-target.out")" != old ] && [ -s "$name-new.out" ] ||
        fail "$name: the files the links lead to were not written"
    # A write that fails at the end (past the size a file may take): the reason told, the old file
    # left, no temporary file. (The recorder writes record's trace itself, and a default settings file
    # is smaller than any limit.)
    case $name in record | default-ini) continue ;; esac
    echo old >"$name-small.out"
    # Its messages go through a pipe, which the limit does not bound.
    { (trap '' XFSZ; ulimit -f 1; exec "$sim" $(with "$one" "$name-small.out")) 2>&1; echo "exit $?"; } |
        cat >"$name-small.run"
    grep -q "^exit 2$" "$name-small.run" && grep -q "cannot write.*$name-small.out: File too large" "$name-small.run" ||
        { fail "$name: a write past the file size limit is not told"; sed 's/^/  /' "$name-small.run"; }
    [ "$(cat "$name-small.out")" = old ] || fail "$name: a failed write replaced the old file"
done <<EOF
$commands
EOF
[ "$before" = "$(sums)" ] || fail "an input was changed"
[ -z "$(find . -name '*.partial')" ] || fail "temporary files are left: $(find . -name '*.partial')"

# An interrupt while the outputs are open: the old files stay, no temporary file is left. A run and a
# recording tell that they are playing through a pipe given to --trace; convert is caught once its
# temporary file is there.
for signal in INT TERM HUP; do
    for case in run record; do
        echo old >old.out
        rm -f trace.pipe && mkfifo trace.pipe
        if [ $case = run ]; then set -- run long.txt --quiet --svg old.out --trace trace.pipe; else
            set -- record long.txt old.out --quiet --trace trace.pipe; fi
        env --default-signal=INT "$sim" "$@" >/dev/null 2>&1 &
        pid=$!
        exec 3<trace.pipe
        until test -n "$(head -c 1 <&3)"; do kill -0 $pid 2>/dev/null || break; done
        kill -$signal $pid
        wait $pid
        exec 3<&-
        [ "$(cat old.out)" = old ] || fail "SIG$signal during $case: the old file was replaced"
    done
    caught=no
    for try in 1 2 3 4 5 6 7 8 9 10; do
        echo old >old.out
        env --default-signal=INT "$sim" convert show.bin old.out >/dev/null 2>&1 &
        pid=$!
        until ls old.out.*.partial >/dev/null 2>&1; do kill -0 $pid 2>/dev/null || break; done
        if kill -$signal $pid 2>/dev/null; then caught=yes; fi
        wait $pid
        [ $caught = yes ] && break
    done
    [ $caught = yes ] || fail "SIG$signal during convert: convert ended each time before it could be interrupted"
    [ "$(cat old.out)" = old ] || [ "$(head -c 1 old.out)" = "{" ] || fail "SIG$signal during convert: old.out is cut"
    [ -z "$(find . -name '*.partial')" ] || fail "SIG$signal: temporary files are left: $(find . -name '*.partial')"
done

# Two runs at once on the same outputs: each writes a temporary file of its own, both say PASSED
# truly, and each output is one whole run's.
printf 'run 20s\nexpect not transformed\n' >a.txt
printf 'run 20s\nat 1s press ctrl\nexpect not transformed\n' >b.txt
"$sim" run a.txt --quiet --trace same.jsonl --svg same.svg >a.run 2>&1 &
first=$!
"$sim" run b.txt --quiet --trace same.jsonl --svg same.svg >b.run 2>&1
second=$?
wait $first
[ $? -eq 0 ] && [ $second -eq 0 ] && grep -q PASSED a.run && grep -q PASSED b.run ||
    fail "two runs at once on the same outputs: $(cat a.run b.run)"
"$sim" report same.jsonl --timeline same.told >/dev/null 2>&1 || fail "two runs at once: same.jsonl is not one whole run"

# The inputs of the commands that read a trace: a folder, a missing file.
for command in replay report convert; do
    out=; [ $command = convert ] && out=x.jsonl
    expect "$command-input-folder" 2 "folder is a folder, not (a|the) [a-z ]*trace" $command folder $out
    expect "$command-input-missing" 2 "nothing.bin: there is no such file" $command nothing.bin $out
    rm -f input.pipe && mkfifo input.pipe
    expect "$command-input-pipe" 2 "input.pipe is no file \\(a pipe or a device\\)" $command input.pipe $out
done
# The command's own output is no file to write: what it prints would be lost or garbled.
expect report-own-output 2 "/dev/stdout is this command's own output" report r.jsonl --timeline /dev/stdout
expect run-own-output 2 "/dev/stdout is this command's own output" run s.txt --trace /dev/stdout
# A stand-alone option with others.
expect report-rules-alone 2 "--rules stands alone" report --rules r.jsonl

# Unknown, repeated and incomplete options, for every command: refused with a hint.
for command in run record report replay convert default-ini; do
    expect "$command-unknown-option" 2 "--partail is not an option of $command: ($command takes|did you mean --partial)" \
        $command --partail
    expect "$command-help" 0 "usage: +cinderhoof-sim $command " $command --help
done
expect run-repeated 2 "--svg is given twice" run s.txt --svg a.svg --svg b.svg
expect report-value-missing 2 "--timeline needs the path of the file to write after it" report r.jsonl --timeline

# convert of a trace cut short: refused as report refuses it; with --partial, the story says so.
size=$(wc -c <show.bin)
head -c $((size - 100)) show.bin >cut.bin
expect convert-cut 2 "cut short after frame [0-9]+.*convert them with --partial" convert cut.bin cut.jsonl
[ -e cut.jsonl ] && fail "convert-cut: a story was written"
expect convert-cut-partial 0 "cut short after frame [0-9]+; its whole frames were converted" \
    convert cut.bin cut.jsonl --partial
expect report-converted-cut 0 "the game's trace was cut short after the script's frame [0-9]+" report cut.jsonl

# A message that quotes a 100,000-digit number from a file cuts it short.
digits=$(printf '%0100000d' 0 | tr 0 9)
sed "1s/\"frameMs\":[0-9]*/\"frameMs\":$digits/" r.jsonl >digits.jsonl
"$sim" report digits.jsonl >digits.out 2>&1
[ $? -eq 2 ] && [ "$(wc -c <digits.out)" -lt 2000 ] && grep -q '\.\.\. (1000[0-9]* bytes)' digits.out ||
    fail "a 100,000-digit number is not cut short in the message: $(head -c 300 digits.out)"

[ "$failures" -eq 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "every case held"
