#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a sysop finds under
# share/doc/pinvale: every relative link of the installed README and guides leads to an installed
# file, and the copyright file is in Debian's machine-readable form with the MIT (Expat) licence;
# and the web page's files with xterm.js's licence are under share/pinvale/web, where --web looks.
#   installed_docs_test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/pinvale-install.XXXXXX")"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
doc="$prefix/share/doc/pinvale"
failed=0

for page in "$doc/README.md" "$doc"/docs/*.md; do
  # Markdown links and images: ](target), without a web address or an anchor alone.
  while IFS= read -r target; do
    target="${target%%#*}"
    [ -n "$target" ] || continue
    if [ ! -e "$(dirname "$page")/$target" ]; then
      echo "broken link in ${page#"$doc"/}: $target"
      failed=1
    fi
  done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](//; s/)$//' | grep -v -E '^[a-z]+:|^#' || true)
done

copyright="$doc/copyright"
if [ ! -f "$copyright" ]; then
  echo "no copyright file in share/doc/pinvale"
  failed=1
else
  head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    { echo "copyright: not in the machine-readable format"; failed=1; }
  grep -qx 'Copyright: 2025-2026 The Pinvale developers' "$copyright" ||
    { echo "copyright: holder or years missing"; failed=1; }
  grep -qx 'License: Expat' "$copyright" || { echo "copyright: no Expat (MIT) licence"; failed=1; }
fi
for file in index.html pinvale.js pinvale.css xterm.js xterm.css LICENSE.xterm.txt; do
  [ -s "$prefix/share/pinvale/web/$file" ] || { echo "web page: no share/pinvale/web/$file"; failed=1; }
done
grep -q 'xterm.js authors' "$prefix/share/pinvale/web/LICENSE.xterm.txt" 2>/dev/null ||
  { echo "web page: xterm.js's licence is not its own"; failed=1; }
exit "$failed"
