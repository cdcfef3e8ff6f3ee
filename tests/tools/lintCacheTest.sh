#!/usr/bin/env bash
# tools/lint's memory of passes, on a small project of its own: an unchanged tree is all remembered,
# in a fresh clone elsewhere too; a header edit re-lints every source that includes it and only
# those; a source with a finding is checked and reported on every run.
#
# Usage: tests/tools/lintCacheTest.sh   (needs cmake, ninja, g++, clang++ and clang-tidy)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/cinderhoof-lint-cache.XXXXXX)
trap 'rm -rf "$work"' EXIT
export CINDERHOOF_CACHE=$work/cache

# The project: a header two of three sources include, and a source only its "windows" build compiles,
# beside a source in another language there (as the real build compiles a resource script), which
# is not C++ and never linted as such.
one=$work/one
mkdir -p "$one/tools" "$one/src"
cp "$repo/tools/lint" "$repo/tools/cache-folder" "$one/tools/"
cat >"$one/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(LintFixture LANGUAGES CXX C)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
add_library(everywhere OBJECT src/a.cpp src/b.cpp src/c.cpp)
if(FIXTURE_WINDOWS)
    add_library(windowsOnly OBJECT src/w.cpp src/notCpp.c)
endif()
CMAKE
cat >"$one/CMakePresets.json" <<'JSON'
{
  "version": 6,
  "configurePresets": [
    {"name": "host", "generator": "Ninja", "binaryDir": "${sourceDir}/build/host"},
    {"name": "windows", "generator": "Ninja", "binaryDir": "${sourceDir}/build/windows",
     "cacheVariables": {"FIXTURE_WINDOWS": "ON"}}
  ]
}
JSON
printf '%s\n' "Checks: '-*,misc-redundant-expression'" >"$one/.clang-tidy"
printf '%s\n' '#pragma once' 'inline int twice(int x) { return 2 * x; }' >"$one/src/a.h"
printf '%s\n' '#include "a.h"' 'int fromA() { return twice(1); }' >"$one/src/a.cpp"
printf '%s\n' '#include "a.h"' 'int fromB() { return twice(2); }' >"$one/src/b.cpp"
printf '%s\n' 'int fromC() { return 3; }' >"$one/src/c.cpp"
printf '%s\n' '#include "a.h"' 'int fromW() { return twice(4); }' >"$one/src/w.cpp"
printf '%s\n' '#include <stdlib.h>' 'int *fromC(void) { return malloc(4); }' >"$one/src/notCpp.c"

failures=0
# expectLint CLONE STATUS CHECKED UNCHANGED WHAT: runs tools/lint in CLONE; its exit status and the
# sources it checked and found unchanged (space-separated, sorted) must be as given.
expectLint() {
    local clone=$1 status=$2 checked=$3 unchanged=$4 what=$5 output actual=0
    output=$("$clone/tools/lint" --verbose 2>&1) || actual=$?
    local gotChecked gotUnchanged
    gotChecked=$(sed -n 's/^checked src\///p' <<<"$output" | sort | xargs)
    gotUnchanged=$(sed -n 's/^unchanged src\///p' <<<"$output" | sort | xargs)
    local problem=""
    if [[ $actual != "$status" || $gotChecked != "$checked" || $gotUnchanged != "$unchanged" ]]; then
        problem="expected exit $status, checked [$checked], unchanged [$unchanged];"
        problem+=" got exit $actual, checked [$gotChecked], unchanged [$gotUnchanged]"
    elif ((status != 0)) && ! grep -q "misc-redundant-expression" <<<"$output"; then
        problem="the finding is not reported"
    fi
    if [[ -z $problem ]]; then
        echo "ok   $what"
        return
    fi
    echo "FAIL $what: $problem. tools/lint said:"
    sed 's/^/    /' <<<"$output"
    failures=$((failures + 1))
}

expectLint "$one" 0 "a.cpp b.cpp c.cpp w.cpp" "" "a first run checks every source, the Windows-only one too"
expectLint "$one" 0 "" "a.cpp b.cpp c.cpp w.cpp" "an unchanged tree is all remembered"
two="$work/another place/two"
mkdir -p "$two"
tar -C "$one" --exclude=./build -cf - . | tar -C "$two" -xf -
expectLint "$two" 0 "" "a.cpp b.cpp c.cpp w.cpp" "a fresh clone in another folder finds the passes"
printf '%s\n' 'inline int thrice(int x) { return 3 * x; }' >>"$one/src/a.h"
expectLint "$one" 0 "a.cpp b.cpp w.cpp" "c.cpp" "a header edit re-lints every source that includes it"
printf '%s\n' '// Twice is two times.' >>"$one/src/a.h"
expectLint "$one" 0 "a.cpp b.cpp w.cpp" "c.cpp" "so does an edit of a comment (where a NOLINT may be)"
printf '%s\n' 'bool same(int x) { return x == x; }' >>"$one/src/c.cpp"
expectLint "$one" 1 "c.cpp" "a.cpp b.cpp w.cpp" "a source with a finding is reported"
expectLint "$one" 1 "c.cpp" "a.cpp b.cpp w.cpp" "and checked again on the next run"
printf '%s\n' "Checks: '-*,bugprone-integer-division'" >"$one/.clang-tidy"
sed -i '$d' "$one/src/c.cpp"
expectLint "$one" 0 "a.cpp b.cpp c.cpp w.cpp" "" "other checks in .clang-tidy re-lint everything"

if ((failures > 0)); then
    echo "tests/tools/lintCacheTest.sh: $failures of the cases above failed"
    exit 1
fi
