# Debian package checks shared by the project's scripts.
#
#   need_packages PKG...   installs what is missing when run as root; otherwise
#                          names the missing packages and exits.
#   want_packages PKG...   the same, but returns 1 instead of exiting, so the
#                          caller can skip an optional part with a reason.
#   install_hint PKG...    how to install them, for a message.

# What the plug-in and the command-line tools need to build and to run
# (scripts/demo): the toolchain, libsndfile for the renderer's sound files,
# libsoxr for its --tuning resample, gnuplot and a font for its decay plots,
# the LV2 headers and serd, with which the LV2 bundle's description is
# written.
build_packages=(cmake ninja-build g++ pkgconf libsndfile1-dev libsoxr-dev gnuplot-nox fonts-dejavu-core lv2-dev libserd-dev)

# What the tests and the benchmarks need besides (scripts/test). GoogleTest's
# CMake package finds the mock library only when it is there, and nothing
# here uses it, so libgmock-dev is not needed. lilv is the LV2 host library
# the LV2 tests load the bundle with; lv2apply renders a file with it.
# dpkg-dev's dpkg-shlibdeps computes the Debian package's dependencies,
# lintian checks the package, man-db renders the manual page.
test_packages=(libgtest-dev libbenchmark-dev liblilv-dev lilv-utils dpkg-dev lintian man-db)

# The live test of the LV2 edition (an optional part of scripts/test): the
# JACK server and its example clients (jack_thru), jalv, which hosts the
# bundle as a JACK client, and libjack's headers for the test's own client.
jack_packages=(jackd2 jalv libjack-jackd2-dev)

_apt_updated=0

missing_packages() {
  local pkg missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  echo "${missing[@]:-}"
}

_install_packages() {
  local missing
  missing=$(missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: $missing" >&2
    # shellcheck disable=SC2086
    echo "Install them $(install_hint $missing)" >&2
    return 1
  fi
  if [ "$_apt_updated" -eq 0 ]; then
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    _apt_updated=1
  fi
  echo "Installing: $missing"
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    $missing >/dev/null
}

# Debian has no sudo unless it was chosen at installation, so the hint says
# how to do it as root and mentions sudo only where it is installed.
# --no-install-recommends as the root path installs them: without it apt
# pulls in far more than the packages named.
install_hint() {
  local command="apt-get install --no-install-recommends $*"
  local hint="as root: $command"
  if command -v sudo >/dev/null 2>&1; then
    hint="$hint (or: sudo $command)"
  else
    hint="$hint (for example with: su -c '$command')"
  fi
  echo "$hint"
}

need_packages() {
  _install_packages "$@" || { echo "Cannot continue without them." >&2; exit 1; }
}

want_packages() {
  _install_packages "$@"
}
