#!/usr/bin/env bash
# The cache folder for a table of environments (CINDERHOOF_CACHE, XDG_CACHE_HOME and HOME each set,
# empty or unset): tools/cache-folder prints the folder the table expects, and cinderhoof-sim's own
# rule (through PROBE, tests/tools/cacheFolderProbe.cpp) prints the same, or both fail, saying what
# to set. And the Wine tests' prefix follows CINDERHOOF_CACHE as each test starts.
#
# Usage: tests/tools/cacheFolderTest.sh PROBE
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
probe=${1:?usage: cacheFolderTest.sh PROBE}
script=$repo/tools/cache-folder
passwdHome=$(getent passwd "$(id -u)" | cut -d: -f6)

# NAME | CINDERHOOF_CACHE | XDG_CACHE_HOME | HOME | the folder, or "fails: TEXT" for a failure whose
# message holds TEXT. "-" is unset, "''" is set and empty.
cases=(
    "all three set                  | /c       | /x    | /h | /c"
    "the project's own, with a space | /my cache | -     | -  | /my cache"
    "project's empty: XDG           | ''       | /x    | /h | /x/cinderhoof"
    "project's unset: XDG           | -        | /x    | /h | /x/cinderhoof"
    "XDG without HOME               | -        | /x    | -  | /x/cinderhoof"
    "XDG empty: HOME                | -        | ''    | /h | /h/.cache/cinderhoof"
    "XDG unset: HOME                | -        | -     | /h | /h/.cache/cinderhoof"
    "XDG relative is ignored: HOME  | -        | cache | /h | /h/.cache/cinderhoof"
    "HOME unset: the user's home    | -        | -     | -  | $passwdHome/.cache/cinderhoof"
    "all three empty: the user's home | ''       | ''    | '' | $passwdHome/.cache/cinderhoof"
    "project's relative             | cache    | /x    | /h | fails: CINDERHOOF_CACHE=cache is not an absolute path"
)

# inEnvironment PROJECT XDG HOME COMMAND...: runs COMMAND with the three variables so.
inEnvironment() {
    local unsets=() settings=() name value
    for name in CINDERHOOF_CACHE XDG_CACHE_HOME HOME; do
        value=$1
        shift
        case $value in
        -) unsets+=(-u "$name") ;;
        "''") settings+=("$name=") ;;
        *) settings+=("$name=$value") ;;
        esac
    done
    # env reads its options only before the first NAME=VALUE.
    env "${unsets[@]}" "${settings[@]}" "$@"
}

trim() { sed -E 's/^ +//; s/ +$//' <<<"$1"; }

failed=0
# check NAME EXPECTED COMMAND...: the command prints EXPECTED, or fails as EXPECTED says.
check() {
    local name=$1 expected=$2 said status
    shift 2
    said=$("$@" 2>&1)
    status=$?
    if [[ $expected == "fails: "* ]]; then
        if [[ $status == 0 || $said != *"${expected#fails: }"* ]]; then
            echo "$name: expected a failure saying '${expected#fails: }', got exit status $status: $said"
            failed=1
        fi
    elif [[ $status != 0 || $said != "$expected" ]]; then
        echo "$name: expected $expected, got exit status $status: $said"
        failed=1
    fi
}

for row in "${cases[@]}"; do
    IFS='|' read -r name project xdg home expected <<<"$row"
    name=$(trim "$name") project=$(trim "$project") xdg=$(trim "$xdg") home=$(trim "$home") expected=$(trim "$expected")
    check "$name (tools/cache-folder)" "$expected" inEnvironment "$project" "$xdg" "$home" sh "$script"
    check "$name (cinderhoof-sim)" "$expected" inEnvironment "$project" "$xdg" "$home" "$probe"
done

# A folder inside it, and the Wine tests' prefix, looked up as a test starts.
check "a folder inside (tools/cache-folder)" "/c/wine-prefix" env CINDERHOOF_CACHE=/c sh "$script" wine-prefix
for cache in /c /d; do
    check "the Wine tests' prefix after CINDERHOOF_CACHE=$cache" "$cache/wine-prefix" env CINDERHOOF_CACHE=$cache \
        sh "$repo/tests/wine/inProjectPrefix.sh" sh -c 'printf "%s\n" "$WINEPREFIX"'
done
check "no Wine tests without a cache folder" "fails: CINDERHOOF_CACHE=cache is not an absolute path" \
    env CINDERHOOF_CACHE=cache sh "$repo/tests/wine/inProjectPrefix.sh" true

# No HOME and no home in the password database either: as a user the system does not know, which
# only root can become.
if [[ $(id -u) == 0 ]] && command -v setpriv >/dev/null; then
    stranger=(setpriv --reuid=54321 --regid=54321 --clear-groups env -u HOME -u XDG_CACHE_HOME -u CINDERHOOF_CACHE)
    if getent passwd 54321 >/dev/null; then
        echo "skipped the homeless case: user 54321 exists here"
    else
        for program in "sh $script" "$probe"; do
            # shellcheck disable=SC2086 # "sh SCRIPT" is two words on purpose
            check "no home at all ($program)" "fails: set CINDERHOOF_CACHE to a folder you can write" \
                "${stranger[@]}" $program
        done
    fi
fi
exit $failed
