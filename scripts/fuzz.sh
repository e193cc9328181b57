#!/usr/bin/env bash
# Builds the fuzz targets (the "fuzz" preset: clang++-14, libFuzzer, address and undefined-
# behaviour sanitizers) and runs each one for FUZZ_SECONDS (default 20), FUZZ_JOBS (default 4)
# at a time, starting from its seed corpus in fuzz/corpus/<target>/ and with its dictionary of
# tokens (fuzz/*.dict) where it has one. The seeds are copied to a work directory, so new inputs
# never land in the repository. Exits non-zero when any target crashes, hangs, leaks or breaks
# an invariant; the input that did it is kept under the work directory's artifacts/ and its path
# printed. A work directory made for the run is removed when
# nothing was found; one named in FUZZ_WORK is always kept.
#
#   FUZZ_SECONDS=600 scripts/fuzz.sh            # every target for ten minutes
#   FUZZ_TARGETS="keys dropfile" scripts/fuzz.sh
#   FUZZ_BUILD_DIR=build/rel-fuzz               # a build directory other than the preset's
#   FUZZ_WORK=/tmp/pinvale-fuzz                 # where corpora, logs and artifacts go (kept)
#   FUZZ_FIXED=1 scripts/fuzz.sh                 # the same inputs on every run (CI does this)
#
# With FUZZ_FIXED=1 (the default when CI is set) each target starts from a fixed random seed
# and runs a fixed number of inputs, about 20 seconds' worth on a 15-core machine, so a run
# fails only when the code changed and a regression shows, never by the luck of the draw;
# FUZZ_SECONDS then only caps the time (three times over), and a target the cap stops short is
# named, for its count to be lowered. The same runs also need the corpus read once, not reloaded
# on a timer, and the addresses not randomised (setarch -R, where the system allows it): the
# comparisons libFuzzer watches feed the values they see, addresses among them, to its
# mutations. Long local runs leave it unset and explore anew.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
fixed="${FUZZ_FIXED:-}"
[ -n "$fixed" ] || { [ -n "${CI:-}" ] && fixed=1; } || true
declare -A fixed_runs=([dropfile]=400000 [keys]=80000 [read_input]=25000 [ansi_writer]=150000
                       [record_decode]=300000 [tracker]=5000 [site_value]=100000
                       [cursor_report]=300000 [credentials]=200000 [rlogin]=200000
                       [shadow_screen]=2500 [league_config]=200000
                       [league_packet]=200000 [web_route]=300000
                       [public_keys]=200000)
# Which dictionary each target uses: ReadInput meets the same telnet commands and key sequences
# as the key decoder.
declare -A dictionaries=([dropfile]=dropfile [keys]=keys [read_input]=keys
                         [ansi_writer]=ansi_writer)
# The fixed runs start each target with address randomisation off when setarch can do that here.
no_aslr=()
if [ "$fixed" = 1 ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  no_aslr=(setarch "$(uname -m)" -R)
fi
jobs="${FUZZ_JOBS:-4}"
if [ -n "${FUZZ_WORK:-}" ]; then
  work="$FUZZ_WORK"
  own_work=0
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/pinvale-fuzz.XXXXXX")"
  own_work=1
fi
keep_work=0
PINVALE_FUZZ_TMP=""
cleanup() {
  [ -z "$PINVALE_FUZZ_TMP" ] || rm -rf "$PINVALE_FUZZ_TMP"
  if [ "$own_work" = 1 ] && [ "$keep_work" = 0 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
all_targets=(dropfile keys read_input ansi_writer record_decode tracker site_value cursor_report
             credentials rlogin shadow_screen league_config league_packet web_route
             public_keys)
read -r -a targets <<< "${FUZZ_TARGETS:-${all_targets[*]}}"

if [ -n "${FUZZ_BUILD_DIR:-}" ]; then
  build="$FUZZ_BUILD_DIR"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++-14 \
    -DPINVALE_FUZZ=ON -DPINVALE_TESTS=OFF -DPINVALE_BENCH=OFF >/dev/null
else
  build=build/fuzz
  cmake --preset fuzz >/dev/null
fi
# Only the fuzz targets: the rest of the program is not needed here.
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

mkdir -p "$work/artifacts"
# Targets that work on files do so here (a memory file system when there is one); libFuzzer's
# way out skips their own clean-up.
shm=/dev/shm
[ -d "$shm" ] || shm="${TMPDIR:-/tmp}"
export PINVALE_FUZZ_TMP="$(mktemp -d "$shm/pinvale-fuzz-scratch.XXXXXX")"
echo "fuzzing ${targets[*]} for ${seconds}s each in $work"

run_one() {
  local target="$1"
  local corpus="$work/corpus/$target"
  mkdir -p "$corpus" "$work/artifacts/$target"
  cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  local limits=(-max_total_time="$seconds")
  # The target's dictionary: tokens libFuzzer splices into its inputs.
  local dict=()
  if [ -n "${dictionaries[$target]:-}" ]; then dict=(-dict="fuzz/${dictionaries[$target]}.dict"); fi
  if [ "$fixed" = 1 ]; then
    limits=(-seed=20250913 -runs="${fixed_runs[$target]}" -max_total_time=$((seconds * 3))
            -reload=0)
  fi
  # A hang is an input that takes longer than 10 s; -rss_limit_mb stops unbounded growth.
  if "${no_aslr[@]}" "$build/fuzz/fuzz_$target" "$corpus" "${limits[@]}" "${dict[@]}" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/$target/" \
    >"$work/$target.log" 2>&1; then
    local runs
    runs=$(grep -m1 'stat::number_of_executed_units' "$work/$target.log" | awk '{print $2}')
    local short=""
    if [ "$fixed" = 1 ] && [ "${runs:-0}" -lt "${fixed_runs[$target]}" ]; then
      short=" (the time cap stopped it short of ${fixed_runs[$target]})"
    fi
    local inputs
    inputs=$(find "$corpus" -type f | wc -l)
    echo "ok   $target: ${runs:-?} runs, $inputs inputs in the corpus$short"
  else
    echo "FAIL $target: see $work/$target.log"
    grep -m5 -E 'invariant failed|ERROR:|SUMMARY:|runtime error' "$work/$target.log" || true
    find "$work/artifacts/$target" -type f -print
    return 1
  fi
}

failed=0
running=0
for target in "${targets[@]}"; do
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

if [ "$failed" -ne 0 ]; then
  keep_work=1
  echo "fuzzing found a problem; its inputs and logs are kept in $work"
  exit 1
fi
echo "fuzzing found nothing"
