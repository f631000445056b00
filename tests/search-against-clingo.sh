#!/usr/bin/env bash
# The separating searches of bench/separation-problem.sh against clingo on the answer set
# encoding bench/separation.lp: the same number of models for 3 and 4 values and each of L9,
# L10 and L11 to fail, and for 3 values with every table open. Needs clingo (Debian's gringo;
# scripts/install-deps.sh bench).
#
#   search-against-clingo.sh TAVRION_BATCH SOURCE_DIR
#
# Exits 77 (skipped) when clingo is missing.
set -euo pipefail
batch=${1:?usage: search-against-clingo.sh TAVRION_BATCH SOURCE_DIR}
source_dir=${2:?usage: search-against-clingo.sh TAVRION_BATCH SOURCE_DIR}
if ! command -v clingo >/dev/null; then
  echo "skipped: clingo is missing (scripts/install-deps.sh bench)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# VALUES FAIL [open-all], as separation-problem.sh takes them.
compare() {
  local open=0
  [ "${3:-}" = open-all ] && open=1
  "$source_dir/bench/separation-problem.sh" "$@" >"$work/m.toml"
  ours=$("$batch" search "$work/m.toml" --json --count --jobs 2 |
    sed -nE 's/.*"models":([0-9]+).*/\1/p')
  # clingo's status says how the search ended (30: all models found), not whether it failed.
  theirs=$({ clingo "$source_dir/bench/separation.lp" -c n="$1" -c f="$2" -c open="$open" \
    -n 0 -q || true; } | sed -nE 's/^Models *: *([0-9]+).*/\1/p')
  if [ "$ours" != "$theirs" ]; then
    echo "FAILED: $*: search finds $ours models, clingo $theirs"
    failures=$((failures + 1))
  else
    echo "ok: $*: $ours models"
  fi
}
for values in 3 4; do
  for fail in 9 10 11; do
    compare "$values" "$fail"
  done
done
# Every table open, L1 to L10 to hold and L11 to fail.
compare 3 11 open-all
[ "$failures" -eq 0 ]
