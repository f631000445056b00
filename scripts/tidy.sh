#!/usr/bin/env bash
# clang-tidy with the committed .clang-tidy over every source of a build's compile database
# that lies in the source folders of scripts/sources.sh, and over the headers of those folders
# that the sources include. Exit status 1 when clang-tidy reports anything.
#
#   scripts/tidy.sh [BUILD_DIR]     build/default unless given; configure it first (make build)
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=sources.sh
source scripts/sources.sh

build=${1:-build/default}
[ -f "$build/compile_commands.json" ] ||
  { echo "tidy.sh: $build/compile_commands.json is missing; run make build first" >&2; exit 1; }
run_clang_tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
clang_tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
folders="^$(pwd)/$(tavrion_folder_pattern)/"

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8

# Only the diagnostics are shown: not each command line, nor the count of the warnings that
# clang-tidy suppressed in system headers.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$run_clang_tidy" -clang-tidy-binary "$clang_tidy" -p "$build" -j "$jobs" -quiet \
  -header-filter "$folders" "$folders" >"$log" 2>&1 || status=$?
grep -vE -e '^[^ ]*clang-tidy[^ ]* .* -p=' -e '[0-9]+ warnings? generated\.$' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "tidy.sh: clang-tidy found problems (above)" >&2
  exit 1
fi
echo "tidy: the sources of $build are clean"
