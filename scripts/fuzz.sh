#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, with AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for a bounded time, starting from its committed seeds.
#
#   scripts/fuzz.sh [SECONDS]     seconds per target, 30 unless given
#
# The targets, their seed folders and longest inputs come from build/fuzz/fuzz-targets.txt,
# which fuzz/CMakeLists.txt writes for every tavrion_add_fuzzer. The seeds are only read:
# inputs the fuzzer finds go to build/fuzz/corpus/TARGET, and an input that breaks a property
# or trips a sanitizer to build/fuzz/artifacts/TARGET/. Exit status 1 when a target failed (its
# log is shown), 0 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

list=build/fuzz/fuzz-targets.txt
[ -s "$list" ] || { echo "fuzz.sh: $list lists no fuzz target" >&2; exit 1; }
status=0
while IFS=$'\t' read -r target program seeds max_len; do
  corpus=build/fuzz/corpus/$target
  artifacts=build/fuzz/artifacts/$target
  log=build/fuzz/$target.log
  mkdir -p "$corpus" "$artifacts"
  echo "== $target for ${seconds}s"
  if "$program" -max_total_time="$seconds" -timeout=30 -max_len="$max_len" \
      -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds" \
      >"$log" 2>&1 </dev/null; then
    grep -E '^#[0-9]+[[:space:]]+DONE' "$log" || true
  else
    tail -n 60 "$log"
    echo "$target failed; the input is in $artifacts" >&2
    status=1
  fi
done <"$list"
exit "$status"
