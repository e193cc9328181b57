# Installs the Debian packages named as arguments when they are missing (apt-get update once).
# Sourced by the other scripts.
install_missing() {
  local missing=()
  local pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config libsodium-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev faketime clang-14
               libclang-rt-14-dev clang-format telnet)
# unshare and mount: a read-only data directory for the tests that run as root
TEST_PACKAGES+=(util-linux mount)
# binkd: the league's end-to-end tests move packets between boards with a real binkp mailer
TEST_PACKAGES+=(binkd)
# systemd: systemd-analyze verify checks the systemd units in packaging/
TEST_PACKAGES+=(systemd)
# nlohmann-json3-dev: the maintenance tests read --export-json with a parser apart from the exporter
TEST_PACKAGES+=(nlohmann-json3-dev)
# strace: the league's kill-point test kills the exchange at each of its file calls
TEST_PACKAGES+=(strace)
