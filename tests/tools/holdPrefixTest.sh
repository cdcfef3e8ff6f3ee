#!/usr/bin/env bash
# tests/wine/holdPrefix.sh's stop, with a stand-in for wine: letting go of a program that ran to
# the end passes, and one that something ended meanwhile (wineserver -k does) fails, saying so.
#
# Usage: tests/tools/holdPrefixTest.sh   (needs no Wine)
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /tmp/cinderhoof-hold-prefix.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/prefix/drive_c"
# Runs as the held program does: marks itself running, then waits while its file exists. Its
# command line names wine_wait, as Wine's process for the real one does.
cat >"$work/bin/wine" <<'WINE'
#!/bin/sh
: >"$2.running"
while [ -f "$2" ]; do sleep 0.05; done
WINE
chmod +x "$work/bin/wine"
export PATH=$work/bin:$PATH WINEPREFIX=$work/prefix
hold() { sh "$repo/tests/wine/holdPrefix.sh" "$@"; }

failed=0
for case in "ran to the end" "ended meanwhile"; do
    state=$work/state
    hold guest "$state" "$work/wine_wait.exe" >/dev/null || { echo "$case: the hold did not start"; failed=1; continue; }
    wanted=0
    if [ "$case" = "ended meanwhile" ]; then
        pid=$(cat "$state/pid")
        kill "$pid"
        while kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
        wanted=1
    fi
    said=$(hold stop "$state" 2>&1)
    status=$?
    if [ $status != $wanted ]; then
        echo "$case: the stop exits $status, not $wanted: $said"
        failed=1
    elif [ $wanted = 1 ] && ! grep -q "is no longer running: something ended it" <<<"$said"; then
        echo "$case: the stop does not say the program was ended: $said"
        failed=1
    fi
done
exit $failed
