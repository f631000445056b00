#!/usr/bin/env bash
# Checks that every C++ source and header in the tree is formatted by the committed
# .clang-format; with --fix, formats them in place instead.
#
#   scripts/check-format.sh [--fix]
# The files are those git knows in the source folders of scripts/sources.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=sources.sh
source scripts/sources.sh

clang_format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(tavrion_sources)
existing=()
for file in "${files[@]}"; do
  [ -f "$file" ] && existing+=("$file")
done
[ ${#existing[@]} -gt 0 ] || { echo "check-format.sh: no sources found" >&2; exit 1; }

if [ "${1:-}" = "--fix" ]; then
  "$clang_format" -i "${existing[@]}"
  echo "formatted ${#existing[@]} files"
else
  "$clang_format" --dry-run -Werror "${existing[@]}"
  echo "format: ${#existing[@]} files as .clang-format wants them"
fi
