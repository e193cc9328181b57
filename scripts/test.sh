#!/usr/bin/env bash
# Checks the formatting, builds every target and runs every test: the sanitizer build and the
# release build, then clang-tidy on the program's sources, then each fuzz target briefly.
# Installs what is missing first. Every step runs even when an earlier one failed, and one summary
# at the end gives each step's result; the exit code is non-zero when any step failed.
#
#   JOBS=8 bash scripts/test.sh      # parallel builds and tests (default: nproc)
#   FUZZ_SECONDS=60 bash scripts/test.sh
set -uo pipefail
cd "$(dirname "$0")/.."
set -e
. scripts/deps.sh
install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
install_web_page
set +e

jobs="${JOBS:-$(nproc)}"
logs="$(mktemp -d "${TMPDIR:-/tmp}/pinvale-test.XXXXXX")"
trap 'rm -rf "$logs"' EXIT
summary=()
failed=0

note() {  # note STEP RESULT OK(0/1)
  summary+=("$(printf '%-8s %s' "$1:" "$2")")
  [ "$3" = 0 ] || failed=1
}

echo "=== format"
if git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror; then
  note format "clean" 0
else
  note format "FAILED: clang-format finds differences (above)" 1
fi

for preset in asan release; do
  echo "=== $preset: build (-j $jobs)"
  if ! { cmake --preset "$preset" >/dev/null && cmake --build --preset "$preset" -j "$jobs"; }; then
    note "$preset" "FAILED to build (above)" 1
    continue
  fi
  echo "=== $preset: test (-j $jobs)"
  ctest --preset "$preset" -j "$jobs" 2>&1 | tee "$logs/$preset.log"
  status=${PIPESTATUS[0]}
  totals=$(grep -E '^[0-9]+% tests passed' "$logs/$preset.log" | tail -n1)
  if [ "$status" -eq 0 ]; then
    note "$preset" "${totals:-passed}" 0
  else
    note "$preset" "FAILED: ${totals:-ctest exited $status}" 1
  fi
done

# clang-tidy on the program's sources (the tests are left out, which keeps the step to a few
# minutes on two cores; see the tidy preset). A warning fails the step.
echo "=== tidy: build (-j $jobs)"
cmake --preset tidy >/dev/null && cmake --build --preset tidy -j "$jobs" >"$logs/tidy.log" 2>&1
status=$?
warnings=$(grep -E ': warning: ' "$logs/tidy.log" | sort -u)
[ -z "$warnings" ] || printf '%s\n' "$warnings"
if [ "$status" -ne 0 ]; then
  grep -E -A3 ': error: |FAILED' "$logs/tidy.log" | head -n 40
  note tidy "FAILED to build (above)" 1
elif [ -n "$warnings" ]; then
  note tidy "FAILED: $(printf '%s\n' "$warnings" | wc -l) clang-tidy warnings (above)" 1
else
  note tidy "clean" 0
fi

if [ -x scripts/fuzz.sh ]; then
  echo "=== fuzz (brief)"
  FUZZ_SECONDS="${FUZZ_SECONDS:-20}" FUZZ_JOBS="${FUZZ_JOBS:-$jobs}" scripts/fuzz.sh 2>&1 |
    tee "$logs/fuzz.log"
  status=${PIPESTATUS[0]}
  last=$(grep -E '^fuzzing found|kept in' "$logs/fuzz.log" | tail -n1)
  if [ "$status" -eq 0 ]; then
    note fuzz "${last:-passed}" 0
  else
    note fuzz "FAILED: ${last:-fuzz.sh exited $status}" 1
  fi
fi

echo "=== summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
