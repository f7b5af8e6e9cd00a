#!/usr/bin/env bash
# build-package.sh BUILD_DIR PACKAGE_DIR: builds the Debian package of the
# build tree with cpack, as `cpack --preset deb` does, into PACKAGE_DIR, and
# unpacks it into PACKAGE_DIR/root with dpkg-deb -x (nothing is installed).
BUILD_DIR=$1
PACKAGE_DIR=$2
source "$(dirname "$0")/common.sh"
needs dpkg-deb dpkg
needs dpkg-shlibdeps dpkg-dev

rm -rf "$PACKAGE_DIR"
mkdir -p "$PACKAGE_DIR"
cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$PACKAGE_DIR" -G DEB
rm -rf "$PACKAGE_DIR/_CPack_Packages"
debs=("$PACKAGE_DIR"/*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack built ${debs[*]}"
deb=${debs[0]}
dpkg-deb --info "$deb"
dpkg-deb -x "$deb" "$PACKAGE_DIR/root"
