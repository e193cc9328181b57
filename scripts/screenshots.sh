#!/usr/bin/env bash
# Regenerates the screenshots in docs/screenshots/: builds the door and the capture program, runs
# the door under a pty at a fixed date (24 September 2025) with a sample tournament, and renders
# the captured screens (main menu, calendar, a game in progress, the bulletin) to PNG with
# ansilove. The ANSI intermediates stay in a temporary directory. The picture of a game in the
# browser (browser.png) comes from the browser tests' setup: the door serving --web and headless
# chromium, some moves into today's game.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}" libgtest-dev libgmock-dev libvterm-dev faketime ansilove \
  chromium chromium-driver python3-selenium fonts-dejavu-core
install_web_page

build=build/screenshots
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPINVALE_BENCH=OFF >/dev/null
cmake --build "$build" --target capture_screens pinvale reference_game web_page

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build"/tests/tools/capture_screens "$work"

mkdir -p docs/screenshots
for ans in "$work"/*.ans; do
  png="docs/screenshots/$(basename "$ans" .ans).png"
  # 80 columns in the 8x16 CP437 font: one 640x400 picture per 80x25 screen.
  ansilove -q -f 80x25 -c 80 -o "$png" "$ans"
  echo "rendered $png"
done

/usr/bin/python3 tests/browser/browser_screenshot.py "$build"/pinvale \
  "$build"/tests/browser/reference_game "$PWD" docs/screenshots/browser.png
