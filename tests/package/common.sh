# Shared by the package tests: where the fixture leaves the package and its
# unpacked files, and how a test skips itself when a tool is missing.
#
#   PACKAGE_DIR/halvorin2_*.deb   the package, built by build-package.sh
#   PACKAGE_DIR/root/             its files, unpacked with dpkg-deb -x
set -euo pipefail

# Exit status that ctest reports as a skipped test (SKIP_RETURN_CODE).
readonly skipped=77

# needs COMMAND DEBIAN-PACKAGE: skips the test when COMMAND is missing.
needs() {
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "$1 is missing: install the Debian package $2 (scripts/test does, as root)"
    exit "$skipped"
  fi
}

# The one package the fixture built; skips the test when the fixture skipped
# itself and built none, fails when there are several.
package_file() {
  if [ ! -d "$PACKAGE_DIR/root" ]; then
    echo "no package was built (package.Builds skipped itself or did not run)"
    exit "$skipped"
  fi
  local files=("$PACKAGE_DIR"/*.deb)
  if [ "${#files[@]}" -ne 1 ] || [ ! -f "${files[0]}" ]; then
    echo "expected one package in $PACKAGE_DIR, found: ${files[*]}" >&2
    exit 1
  fi
  echo "${files[0]}"
}

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
