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
# libssh: the SSH server mode (--ssh)
BUILD_PACKAGES+=(libssh-dev)
TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev faketime clang-14
               libclang-rt-14-dev clang-format telnet)
# clang-tidy for the tidy step of scripts/test.sh.
TEST_PACKAGES+=(clang-tidy)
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
# --web: HTTP, WebSocket and TLS through libwebsockets
BUILD_PACKAGES+=(libwebsockets-dev)
# The web front door's tests: headless chromium with its driver, the selenium module, a font with
# the box drawing and suit glyphs, and openssl to make a test certificate
TEST_PACKAGES+=(chromium chromium-driver python3-selenium fonts-dejavu-core openssl)

# The web page's terminal emulator, xterm.js, from the npm registry as www/package-lock.json pins
# it (Debian's nodejs and npm only where npm is missing). Run before cmake configures.
install_web_page() {
  command -v npm >/dev/null 2>&1 || install_missing nodejs npm
  if [ ! -e www/node_modules/@xterm/xterm/lib/xterm.js ] ||
     [ www/package-lock.json -nt www/node_modules/.package-lock.json ]; then
    (cd www && npm ci --no-audit --no-fund)
  fi
}
# the OpenSSH client (ssh, ssh-keygen): the SSH server's end-to-end tests call it on loopback
TEST_PACKAGES+=(openssh-client)
