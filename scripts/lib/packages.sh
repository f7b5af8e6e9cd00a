# Debian package checks shared by the project's scripts.
#
#   need_packages PKG...   installs what is missing when run as root; otherwise
#                          names the missing packages and exits.
#   want_packages PKG...   the same, but returns 1 instead of exiting, so the
#                          caller can skip an optional part with a reason.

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
    echo "Install them with: sudo apt-get install $missing" >&2
    return 1
  fi
  if [ "$_apt_updated" -eq 0 ]; then
    apt-get update -qq
    _apt_updated=1
  fi
  echo "Installing: $missing"
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

need_packages() {
  _install_packages "$@" || { echo "Cannot continue without them." >&2; exit 1; }
}

want_packages() {
  _install_packages "$@"
}
