#!/usr/bin/env bash
# tavrion-batch.exe in the root of a drive, under wine: without --out its reports go beside it,
# into the root, and a second run replaces them. A free drive letter of the wine prefix is
# mapped to a temporary folder (a link in the prefix's dosdevices folder) for the test.
#
#   batch-drive-root-wine.sh TAVRION_BATCH_EXE [WINE]
#
# Uses the wine prefix of WINEPREFIX. Exits 77 (skipped) when wine is missing.
set -euo pipefail
program=${1:?usage: batch-drive-root-wine.sh TAVRION_BATCH_EXE [WINE]}
wine=${2:-wine}
golden="$(cd "$(dirname "$0")" && pwd)/golden"

command -v "$wine" >/dev/null || { echo "skipped: wine is missing"; exit 77; }
prefix=${WINEPREFIX:-$HOME/.wine}
[ -d "$prefix/dosdevices" ] || "$wine" cmd /c exit </dev/null >/dev/null 2>&1

export LC_ALL=C  # for the order of the names ls gives
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tavrion-drive.XXXXXX")
root="$scratch/root"  # the drive's root folder
mkdir "$root"
link=""
cleanup() {
  if [ -n "$link" ]; then rm -f "$link"; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "$(basename "$0"): $*" >&2
  exit 1
}

for letter in t u v w x y; do
  if [ ! -e "$prefix/dosdevices/$letter:" ] && [ ! -L "$prefix/dosdevices/$letter:" ]; then
    link="$prefix/dosdevices/$letter:"
    ln -s "$root" "$link"
    break
  fi
done
[ -n "$link" ] || fail "no free drive letter in $prefix/dosdevices"
drive=$(basename "$link" | tr '[:lower:]' '[:upper:]')  # T: and the like

cp "$program" "$root/tavrion-batch.exe"
expected_texts="Experiment 1 (step 1 of 3) in progress...
Experiment 1 (step 2 of 3) in progress...
Experiment 1 (step 3 of 3) in progress...
Finished.
Experiment 2 (step 0 of 4) in progress...
Experiment 2 (step 1 of 4) in progress...
Experiment 2 (step 2 of 4) in progress...
Experiment 2 (step 3 of 4) in progress...
Experiment 2 (step 4 of 4) in progress...
Finished.
Resolution Experiment in progress...
Finished."

for run in first second; do
  out=$("$wine" "$drive\\tavrion-batch.exe" </dev/null 2>"$scratch/err") ||
    fail "the $run run from $drive\\ failed: $(cat "$scratch/err")"
  [ "$out" = "$expected_texts" ] || fail "the $run run printed: $out"
  names=$(cd "$root" && ls)
  expected_names=$( (cd "$golden" && ls; echo tavrion-batch.exe) | sort)
  [ "$names" = "$expected_names" ] ||
    fail "after the $run run the root holds $(echo $names)"
  for report in "$golden"/*; do
    cmp "$report" "$root/$(basename "$report")" || fail "$(basename "$report") differs from the golden report"
  done
done
echo "tavrion-batch from the root of $drive\\: passed"
