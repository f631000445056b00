#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for a bounded time, starting from the seeds committed in fuzz/corpus/.
#
#   scripts/fuzz.sh [SECONDS]     seconds per target, 30 unless given
#
# The committed seeds are only read: inputs the fuzzer finds go to build/fuzz/corpus/TARGET,
# and an input that breaks a property or trips a sanitizer to build/fuzz/artifacts/TARGET/.
# Exit status 1 when a target failed (its log is shown), 0 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
# target and the longest input it reads: the formula target takes 13 bytes of mode and tables
# before up to 4096 bytes of text; a clause set needs at most 3 + 10 * 6 bytes.
for entry in formula:4109 resolution:64; do
  target=${entry%%:*}
  max_len=${entry##*:}
  corpus=build/fuzz/corpus/$target
  artifacts=build/fuzz/artifacts/$target
  log=build/fuzz/$target.log
  mkdir -p "$corpus" "$artifacts"
  echo "== ${target}_fuzz for ${seconds}s"
  if build/fuzz/fuzz/"${target}"_fuzz -max_total_time="$seconds" -timeout=30 -max_len="$max_len" \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" fuzz/corpus/"$target" \
      >"$log" 2>&1; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || true
  else
    tail -n 60 "$log"
    echo "${target}_fuzz failed; the input is in $artifacts" >&2
    status=1
  fi
done
exit "$status"
