#!/bin/sh
# Runs a Windows console program under wine in a throw-away prefix, with wine's
# own diagnostics off and no display; passes the program's exit status on.
#
#   run-under-wine.sh <wine64 loader> <program.exe> [arguments...]
set -eu
wine=$1
shift

prefix=$(mktemp -d "${TMPDIR:-/tmp}/halvorin-wine.XXXXXX")
wineserver=$(dirname "$wine")/wineserver
cleanup() {
    # Stop this prefix's server before its directory goes.
    if [ -x "$wineserver" ]; then
        WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
    fi
    rm -rf "$prefix"
}
trap cleanup EXIT

export WINEPREFIX="$prefix"
export WINEDEBUG=-all
# Nothing here needs .NET or HTML rendering: skip their install prompts.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY

status=0
"$wine" "$@" || status=$?
exit "$status"
