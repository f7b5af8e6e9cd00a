#!/bin/sh
# Runs a Windows console program under wine in a throw-away prefix, with wine's
# own diagnostics off and no display; passes the program's exit status on.
#
#   run-under-wine.sh <wine64 loader> <program.exe> [arguments...]
set -eu
wine=$1
shift

# The prefix and wine's own temporary files (the server's socket directory)
# both live in one directory that goes when the program has ended.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/halvorin-wine.XXXXXX")
mkdir "$scratch/tmp"
export WINEPREFIX="$scratch/prefix"
export TMPDIR="$scratch/tmp"
wineserver=$(dirname "$wine")/wineserver
cleanup() {
    # Stop this prefix's server before its directory goes.
    if [ -x "$wineserver" ]; then
        "$wineserver" -k 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

export WINEDEBUG=-all
# Nothing here needs .NET or HTML rendering: skip their install prompts.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

status=0
"$wine" "$@" || status=$?
exit "$status"
