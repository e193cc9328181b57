#!/usr/bin/env bash
# Checks every systemd unit in packaging/: systemd-analyze verify finds nothing to say about it
# (run on copies whose ExecStart names the built door, as the installed ones name the installed
# one), and a service whose door listens itself (--serve, --ssh without --inetd) stops only the
# listening when stopped (KillMode=process), so that stopping it ends no call in progress.
#   systemd_units_test.sh SOURCE_DIR PINVALE_BINARY
set -euo pipefail
source_dir="$1"
binary="$(realpath "$2")"
units="$(mktemp -d "${TMPDIR:-/tmp}/pinvale-units.XXXXXX")"
trap 'rm -rf "$units"' EXIT
failed=0

shopt -s nullglob
found=("$source_dir"/packaging/*.service "$source_dir"/packaging/*.socket)
if [ ${#found[@]} -eq 0 ]; then
  echo "no systemd units in $source_dir/packaging"
  exit 1
fi
for unit in "${found[@]}"; do
  sed "s|/usr/bin/pinvale|$binary|g" "$unit" >"$units/$(basename "$unit")"
done

for unit in "$units"/*; do
  name="$(basename "$unit")"
  # A socket with Accept=yes is checked with its template service beside it, in the same place.
  if ! said="$(cd "$units" && systemd-analyze verify --man=no "./$name" 2>&1)"; then
    echo "$name: systemd-analyze verify failed:"
    echo "$said"
    failed=1
  elif grep -F -e "$name" -e "$units" <<<"$said"; then
    echo "$name: systemd-analyze verify has warnings (above)"
    failed=1
  fi
  case "$name" in
    *.service)
      exec_start="$(grep -E '^ExecStart=' "$unit" || true)"
      if grep -q -E -e '--(serve|ssh)( |=)' <<<"$exec_start" && ! grep -q -e '--inetd' <<<"$exec_start"; then
        if ! grep -q -x 'KillMode=process' "$unit"; then
          echo "$name: the door listens itself, but stopping the service would end every call (no KillMode=process)"
          failed=1
        fi
      fi
      ;;
  esac
done
exit "$failed"
