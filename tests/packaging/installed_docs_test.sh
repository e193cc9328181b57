#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a sysop finds under
# share/doc/pinvale: every relative link of the installed README and guides leads to an installed
# file, and the copyright file is in Debian's machine-readable form with the MIT (Expat) licence.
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
exit "$failed"
