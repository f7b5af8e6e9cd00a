#!/usr/bin/env bash
# check-manual.sh PAGE: man renders the manual page without a warning, the
# way lintian checks manual pages.
PAGE=$1
source "$(dirname "$0")/common.sh"
needs man man-db

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$PAGE" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man warns about $PAGE: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$PAGE" 2>/dev/null | grep -q '^SYNOPSIS' || fail "man shows no SYNOPSIS of $PAGE"
echo "man renders $PAGE without a warning"
