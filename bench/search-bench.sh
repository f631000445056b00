#!/usr/bin/env bash
# The search's speed as ratios measured side by side (tavrion_process_bench: each round runs
# both commands in alternating order; the median of the per-round ratios):
#   --jobs $(nproc) against --jobs 1 on the 5-valued separation of L9 with --count (1,514,172
#   models) and on the 5-valued L10 search (2,764 models), target 0.7 x the processors, and
#   on the hard case below with --count (13,369,350 models, 3 rounds), the same target;
#   the L9 search writing its models with --json against counting them, one thread, target at
#   most 8x; and writing them on every processor against one, target at most 1x;
#   the 5-valued L10 search on one core against clingo on bench/separation.lp (Debian's gringo,
#   scripts/install-deps.sh bench), both counting the models without writing them (clingo -q,
#   search --count), target 3x;
# then the hard 4-valued case (all four tables open, L1 to L10 hold, L11 fails) with
# --up-to-isomorphism --count: the classes found within each of SEARCH_BENCH_SECONDS
# (10 20 30 60 unless given) on --jobs 1 and on --jobs $(nproc), and whether the search ended
# (target: it ends, or the count keeps growing after 20 s); and its 13,369,350 models counted
# on every processor, once, against clingo on as many threads.
#
#   bench/search-bench.sh BUILD_DIR [ROUNDS]      (make bench runs it)
set -euo pipefail
build=${1:?usage: search-bench.sh BUILD_DIR [ROUNDS]}
rounds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
batch=$build/bin/tavrion-batch
runner=$build/bench/tavrion_process_bench
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/separation-problem.sh" 5 9 >"$work/l9.toml"
"$here/separation-problem.sh" 5 10 >"$work/l10.toml"
"$here/separation-problem.sh" 4 11 open-all >"$work/hard.toml"

echo "Search, $cores processors, load average $(cut -d ' ' -f 1 /proc/loadavg)"
# Prints the runner's median ratio beside the target; $1 the target (at least; "<=N": at most),
# $2... the runner's arguments.
ratio() {
  local target=$1 text median bound=">=" limit=$1
  shift
  if [[ $target == "<="* ]]; then
    bound="<="
    limit=${target#<=}
  fi
  text=$("$runner" --rounds "${once:-$rounds}" "$@")
  median=$(sed -nE 's/^ *first \/ second, per round +([0-9.]+)x.*/\1/p' <<<"$text")
  printf '%s\n' "$text" | sed -n '2,3p'
  if awk -v m="$median" -v t="$limit" -v b="$bound" 'BEGIN { exit !(b == ">=" ? m >= t : m <= t) }'
  then
    echo "  ratio ${median}x   target $bound ${limit}x   met"
  else
    echo "  ratio ${median}x   target $bound ${limit}x   MISSED"
  fi
}

speedup=$(awk -v c="$cores" 'BEGIN { printf "%.1f", 0.7 * c }')
for problem in l9 l10; do
  echo "--jobs $cores over --jobs 1, 5 values, $problem --count:"
  ratio "$speedup" -- "$batch" search "$work/$problem.toml" --count --jobs 1 \
    -- "$batch" search "$work/$problem.toml" --count --jobs "$cores"
done
# A long search beside them, where the start of the process and its threads does not count:
# the hard case's 13,369,350 models, three rounds.
echo "--jobs $cores over --jobs 1, the hard 4-valued case --count:"
once=3 ratio "$speedup" -- "$batch" search "$work/hard.toml" --count --jobs 1 \
  -- "$batch" search "$work/hard.toml" --count --jobs "$cores"

# Writing the models: the same search with its 1,514,172 JSON lines against counting them, on
# one thread, is what the output costs beyond the search (48x when each line was built as JSON
# values; about 5x since the lines are written straight into one buffer, much of it the
# search's handing out of each model's tables).
echo "--json over --count, 5 values, l9 --jobs 1:"
ratio "<=8" -- "$batch" search "$work/l9.toml" --json --jobs 1 \
  -- "$batch" search "$work/l9.toml" --count --jobs 1
# The models are written in order by one thread at a time, so that many threads write them no
# faster than one; they must not write them slower (0.63x when each model took the lock).
echo "--json --jobs $cores over --json --jobs 1, 5 values, l9:"
ratio "<=1" -- "$batch" search "$work/l9.toml" --json --jobs "$cores" \
  -- "$batch" search "$work/l9.toml" --json --jobs 1

if command -v clingo >/dev/null; then
  # clingo exits with 30 when it found every model; the runner wants 0.
  printf '#!/bin/sh\nclingo "$@"\n[ $? -eq 30 ]\n' >"$work/clingo.sh"
  chmod +x "$work/clingo.sh"
  echo "clingo over search --jobs 1, 5 values, L10 (every model counted):"
  ratio 3 -- "$work/clingo.sh" "$here/separation.lp" -c n=5 -c f=10 -n 0 -q \
    -- "$batch" search "$work/l10.toml" --count --jobs 1
else
  echo "clingo over search: skipped, clingo is missing (scripts/install-deps.sh bench)"
fi

echo "The hard 4-valued case, classes up to isomorphism found within the time:"
for seconds in ${SEARCH_BENCH_SECONDS:-10 20 30 60}; do
  line="  $seconds s:"
  for jobs in 1 "$cores"; do
    summary=$("$batch" search "$work/hard.toml" --up-to-isomorphism --count --json \
      --max-seconds "$seconds" --jobs "$jobs" | tail -n 1)
    classes=$(sed -nE 's/.*"models":([0-9]+).*/\1/p' <<<"$summary")
    end=$(sed -nE 's/.*"end":"([a-z-]+)".*/\1/p' <<<"$summary")
    line+="  --jobs $jobs: $classes ($end)"
  done
  echo "$line"
done
echo "  (target: complete, or the count keeps growing after 20 s)"
if command -v clingo >/dev/null; then
  echo "clingo -t $cores over search --jobs $cores, the hard case's models counted, one round:"
  once=1 ratio 1 -- "$work/clingo.sh" "$here/separation.lp" -c n=4 -c f=11 -c open=1 -n 0 -q \
    -t "$cores" -- "$batch" search "$work/hard.toml" --count --jobs "$cores"
fi
