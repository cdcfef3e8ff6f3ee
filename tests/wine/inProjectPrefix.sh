#!/bin/sh
# Runs a command of the Wine suite in the project's own Wine prefix (wine-prefix in the cache folder
# tools/cache-folder prints), looked up as the test runs rather than when CMake configured, so that a
# changed CINDERHOOF_CACHE holds at once, without configuring again.
#
#   inProjectPrefix.sh COMMAND [ARGUMENT...]
prefix=$(sh "$(dirname "$0")/../../tools/cache-folder" wine-prefix) || exit 1
WINEPREFIX=$prefix WINEDEBUG=-all exec "$@"
