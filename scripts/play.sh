#!/usr/bin/env bash
# Builds Pinvale and starts it in local mode on this console, with its data in sample-run/
# (a copy of sample/data made on first use). Extra arguments go to pinvale.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}"
install_web_page

cmake -S . -B build/play -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DPINVALE_TESTS=OFF -DPINVALE_BENCH=OFF >/dev/null
cmake --build build/play --target pinvale

mkdir -p sample-run
[ -e sample-run/intro.ans ] || cp sample/data/* sample-run/
exec build/play/pinvale -L --data sample-run "$@"
