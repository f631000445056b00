#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over every C++ source git knows in shell/
# logic/ resolution/ tests/ bench/ fuzz/. Each source is checked with its compile command from
# the default build, or for the fuzz targets from the fuzz preset (configured here when it is
# not yet). A source that neither compiles (one whose part is not built here, or one added
# since the last configure) is named and skipped. Headers are checked through the sources that
# include them. Exit status 1 when clang-tidy reports anything.
#
#   scripts/tidy.sh      needs a configured and built default preset (make build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

clang_tidy=$(command -v clang-tidy-14 || command -v clang-tidy)
if [ ! -f build/default/compile_commands.json ]; then
  echo "tidy.sh: build/default/compile_commands.json is missing; run make build first" >&2
  exit 1
fi
if [ ! -f build/fuzz/compile_commands.json ]; then
  cmake --preset fuzz >/dev/null
fi

mapfile -t sources < <(git ls-files -- 'shell/*.cpp' 'logic/*.cpp' 'resolution/*.cpp' \
  'tests/*.cpp' 'bench/*.cpp' 'fuzz/*.cpp')
pairs=()
checked=0
for source in "${sources[@]}"; do
  [ -f "$source" ] || continue
  build=
  for candidate in build/default build/fuzz; do
    if [ -f "$candidate/compile_commands.json" ] &&
        grep -qF "\"file\": \"$root/$source\"" "$candidate/compile_commands.json"; then
      build=$candidate
      break
    fi
  done
  if [ -z "$build" ]; then
    echo "tidy: skipped $source (in no compile_commands.json)"
    continue
  fi
  pairs+=("$build" "$source")
  checked=$((checked + 1))
done

# clang-tidy counts the diagnostics it suppressed in system headers on stderr; only that
# count is dropped from its output.
if ! printf '%s\0' "${pairs[@]}" |
    xargs -0 -n 2 -P "$(nproc)" sh -c 'exec "$0" --quiet -p "$1" "$2"' "$clang_tidy" \
      2> >(grep -v '^[0-9]* warnings\? generated\.$' >&2)
then
  echo "tidy.sh: clang-tidy found problems (above)" >&2
  exit 1
fi
echo "tidy: $checked sources clean"
