#!/bin/sh
# Keeps a Wine prefix's server in use for as long as the Wine suite runs, by a program of its own
# (wine_wait) rather than by `wineserver -p` and `-k`: those fail while another server lingers and
# end every program in the prefix, a user's own among them. Letting go ends only that program; the
# server then quits by itself once no other program of its prefix is left.
#
#   holdPrefix.sh start [PREFIX] STATE WAIT_EXE  prepares PREFIX ($WINEPREFIX when not given) if it
#                                              is new (under a lock, as other clones may share it),
#                                              then holds it
#   holdPrefix.sh guest STATE WAIT_EXE         the same in the prefix a user's own Wine programs use
#                                              ($WINEPREFIX, or ~/.wine), if it exists
#   holdPrefix.sh stop STATE                   lets go; fails if the program was ended meanwhile
#
# STATE is a folder of this build for the held program's marker files and process id.
set -u
export WINEDEBUG=-all

# hold PREFIX STATE WAIT_EXE: starts WAIT_EXE in PREFIX and returns once it runs; 1 if it could not.
hold() {
    # A hold left behind by an interrupted run is let go first.
    [ -f "$2/pid" ] && let_go "$2" >/dev/null 2>&1
    prefix=$1 state=$2 exe=$3
    mkdir -p "$state" && : >"$state/hold" && rm -f "$state/hold.running" || return 1
    echo "$prefix" >"$state/prefix"
    # Its output cut off, and its input: it outlives this script, and ctest waits for whatever holds
    # a test's output open.
    WINEPREFIX=$prefix wine "$exe" "$state/hold" </dev/null >/dev/null 2>&1 &
    pid=$!
    echo "$pid" >"$state/pid"
    while [ ! -f "$state/hold.running" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "holdPrefix.sh: $exe ended at once in the Wine prefix $prefix: run it by hand" \
                "(WINEPREFIX=$prefix wine $exe $state/hold) to see why" >&2
            rm -f "$state/pid"
            return 1
        fi
        sleep 0.1
    done
    echo "holding the Wine prefix $prefix with process $pid"
}

# let_go STATE: ends the held program by removing its file; 1 when it had been ended already.
let_go() {
    state=$1
    pid=$(cat "$state/pid" 2>/dev/null) || return 2
    prefix=$(cat "$state/prefix" 2>/dev/null)
    status=0
    if ! is_held "$pid"; then
        echo "holdPrefix.sh: the program holding the Wine prefix $prefix (process $pid) is no longer running:" \
            "something ended it while the suite ran (wineserver -k in that prefix does)" >&2
        status=1
    fi
    rm -f "$state/hold"
    while is_held "$pid"; do
        sleep 0.1
    done
    rm -f "$state/pid" "$state/hold.running"
    [ $status = 0 ] && echo "the program holding $prefix (process $pid) ran to the end and has let go"
    return $status
}

# Wine names the process after the Windows program it runs.
is_held() { kill -0 "$1" 2>/dev/null && grep -qa wine_wait "/proc/$1/cmdline" 2>/dev/null; }

case ${1:-} in
start)
    [ $# = 3 ] && [ -n "${WINEPREFIX:-}" ] && set -- start "$WINEPREFIX" "$2" "$3"
    [ $# = 4 ] || { echo "usage: holdPrefix.sh start [PREFIX] STATE WAIT_EXE (without PREFIX, WINEPREFIX names it)" >&2; exit 2; }
    mkdir -p "$(dirname "$2")" || exit 1
    # Makes the prefix when it is new, and starts its background services with their output cut
    # off, for the same reason as above. The lock is not handed down (-o): the server wineboot
    # starts would hold it for as long as it lives.
    if ! WINEPREFIX=$2 flock -o "$2.lock" wine wineboot </dev/null >/dev/null 2>&1; then
        echo "holdPrefix.sh: wineboot could not prepare the Wine prefix $2: run WINEPREFIX=$2 wineboot" \
            "to see why, or remove the folder to have it made again" >&2
        exit 1
    fi
    hold "$2" "$3" "$4" || exit 1
    ;;
guest)
    [ $# = 3 ] || { echo "usage: holdPrefix.sh guest STATE WAIT_EXE" >&2; exit 2; }
    prefix=${WINEPREFIX:-$HOME/.wine}
    if [ ! -d "$prefix/drive_c" ]; then
        mkdir -p "$2" && rm -f "$2/pid" && echo "$prefix" >"$2/prefix"
        echo "no Wine prefix at $prefix: there are no programs of yours to run beside"
        exit 0
    fi
    # A prefix of the user's in which no program starts has nothing running to protect either.
    hold "$prefix" "$2" "$3" || echo "so no program of yours runs beside the suite this time"
    ;;
stop)
    [ $# = 2 ] || { echo "usage: holdPrefix.sh stop STATE" >&2; exit 2; }
    let_go "$2"
    status=$?
    if [ $status = 2 ]; then
        echo "nothing was held (see the start's output)"
        exit 77
    fi
    exit $status
    ;;
*)
    echo "usage: holdPrefix.sh start [PREFIX] STATE WAIT_EXE | guest STATE WAIT_EXE | stop STATE" >&2
    exit 2
    ;;
esac
