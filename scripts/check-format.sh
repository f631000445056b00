#!/usr/bin/env bash
# Checks that every C++ source and header in the tree is formatted by the committed
# .clang-format; with --fix, formats them in place instead.
#
#   scripts/check-format.sh [--fix]
# The files are those git knows in shell/ logic/ resolution/ tests/ bench/ fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t files < <(git ls-files -- 'shell/*.cpp' 'shell/*.h' 'logic/*.cpp' 'logic/*.h' \
  'resolution/*.cpp' 'resolution/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h' \
  'fuzz/*.cpp' 'fuzz/*.h')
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
