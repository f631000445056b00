#!/usr/bin/env bash
# Runs all three commands of tavrion-batch (default build) under valgrind's memcheck: any memory
# error or leak fails the run. The reports it writes must match those of a run without valgrind.
#
#   scripts/valgrind.sh [BUILD_DIR]     build/default unless given
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
batch=$build/bin/tavrion-batch
[ -x "$batch" ] || { echo "valgrind.sh: $batch not found; build it first (make build)" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

valgrind --quiet --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=all --track-origins=yes \
  "$batch" --out "$scratch/valgrind" >/dev/null
"$batch" --out "$scratch/plain" >/dev/null

if ! diff -r "$scratch/plain" "$scratch/valgrind" >/dev/null; then
  echo "valgrind.sh: the reports written under valgrind differ from a plain run" >&2
  exit 1
fi
echo "valgrind: all three commands clean (no errors, no leaks of any kind), reports unchanged"
