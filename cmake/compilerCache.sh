#!/bin/sh
# The compiler launcher of every preset: compiles through ccache, its cache outside the clone, so a
# second build, or a fresh clone in another folder, compiles only what changed. Without ccache, with
# CCACHE_DISABLE set, or with a cache folder this user cannot write, the compiler runs as it is.
#
# The cache lives in ccache/ in the project's cache folder (tools/cache-folder says which; without
# one, the compiler runs as it is).
# Paths inside the clone are handed to the compiler relative to the build folder, and the build
# folder is not part of a result's key, so the results hold wherever the clone is.

# This script is <clone>/cmake/compilerCache.sh, named by its full path (CMakePresets.json).
root=${0%/cmake/*}
case ${CCACHE_DISABLE:-} in
    "" | 0 | false | no) ;;
    *) exec "$@" ;;
esac
if command -v ccache >/dev/null 2>&1 && cache=$(sh "$root/tools/cache-folder" ccache 2>/dev/null) &&
    { [ -d "$cache" ] || mkdir -p "$cache" 2>/dev/null; } && [ -w "$cache" ]; then
    CCACHE_DIR=$cache CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true exec ccache "$@"
fi
exec "$@"
