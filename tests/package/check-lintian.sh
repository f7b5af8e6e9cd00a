#!/usr/bin/env bash
# check-lintian.sh PACKAGE_DIR: lintian's full report on the package, every
# tag down to the informational and pedantic ones; it fails on an error or a
# warning.
PACKAGE_DIR=$1
source "$(dirname "$0")/common.sh"
needs lintian lintian

deb=$(package_file)
echo "lintian $(lintian --version | sed 's/^Lintian v//') on $(basename "$deb"):"
status=0
lintian --display-info --pedantic --fail-on error,warning "$deb" || status=$?
[ "$status" -eq 0 ] || fail "lintian reports an error or a warning (exit status $status)"
echo "(end of lintian's report)"
