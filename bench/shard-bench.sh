#!/usr/bin/env bash
# How evenly search --shard I/N splits the work, on the 5-valued separations of L9 (1,514,172
# models) and L10 (2,764 models) and on the hard 4-valued case (all four tables open, L1 to L10
# hold, L11 fails; 13,369,350 models), each counted (--count), for N = 4, 16 and 64:
#   - the largest shard's matrices examined over the mean of the N shards (they add up to the
#     whole search's), target at most 1.5 for N = 4 and 16 and at most 2 for N = 64; with
#     SHARD_BENCH_OLD naming another tavrion-batch (an older build), its figure beside;
#   - the whole search on one thread over its N shards run at once, each on one thread, at most
#     as many at a time as there are processors (xargs -P): the median of the per-round ratios,
#     each round timing the whole search and then the shards (and the older build's shards
#     beside, with SHARD_BENCH_OLD), target at least half the shards
#     run at a time on the hard case (the L9 and L10 searches take a fraction of a second on one
#     thread, so there the start of each process and the split, which every shard works out for
#     itself, weigh: their ratio is printed without a target).
#
#   bench/shard-bench.sh BUILD_DIR [ROUNDS]      (make bench runs it; ROUNDS 3 unless given)
set -euo pipefail
build=${1:?usage: shard-bench.sh BUILD_DIR [ROUNDS]}
rounds=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
batch=$build/bin/tavrion-batch
old=${SHARD_BENCH_OLD:-}
cores=$(nproc)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/separation-problem.sh" 5 9 >"$work/l9.toml"
"$here/separation-problem.sh" 5 10 >"$work/l10.toml"
"$here/separation-problem.sh" 4 11 open-all >"$work/hard.toml"
problems="l9 l10 hard"
counts="4 16 64"

# The shards of $2 in $3 parts run by the search $1, at most $4 at a time; their summary lines.
shards() {
  seq "$3" | xargs -P "$4" -I{} sh -c \
    "'$1' search '$work/$2.toml' --count --json --jobs 1 --shard {}/$3 | tail -n 1"
}

# The largest of the examined counts on standard input over their mean.
largest_over_mean() {
  sed -nE 's/.*"examined":([0-9]+).*/\1/p' |
    awk '{ sum += $1; if ($1 > max) max = $1 } END { printf "%.2f", max / (sum / NR) }'
}

now() { date +%s.%N; }

# The median of the numbers in $1, separated by spaces.
median_of() {
  tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

echo "Shards, $cores processors, load average $(cut -d ' ' -f 1 /proc/loadavg)"
echo "The largest shard's matrices examined over the mean:"
for problem in $problems; do
  for n in $counts; do
    ratio=$(shards "$batch" "$problem" "$n" "$cores" | largest_over_mean)
    target=$([ "$n" -le 16 ] && echo 1.5 || echo 2)
    verdict=$(awk -v r="$ratio" -v t="$target" 'BEGIN { print (r <= t ? "met" : "MISSED") }')
    line=$(printf '  %-4s N=%-3s %6sx' "$problem" "$n" "$ratio")
    if [ -n "$old" ]; then
      line+=$(printf '   (old: %sx)' "$(shards "$old" "$problem" "$n" "$cores" | largest_over_mean)")
    fi
    echo "$line   target <= ${target}x   $verdict"
  done
done

echo "One whole search on one thread over its N shards run at once ($rounds rounds, medians):"
for problem in $problems; do
  declare -A ratios=()
  for ((round = 1; round <= rounds; ++round)); do
    start=$(now)
    "$batch" search "$work/$problem.toml" --count --json --jobs 1 >/dev/null
    whole=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
    for n in $counts; do
      for side in new ${old:+old}; do
        start=$(now)
        shards "$([ $side = new ] && echo "$batch" || echo "$old")" "$problem" "$n" \
          "$((n < cores ? n : cores))" >/dev/null
        ratios[$side$n]+="$(awk -v w="$whole" -v a="$start" -v b="$(now)" \
          'BEGIN { print w / (b - a) }') "
      done
    done
  done
  for n in $counts; do
    at_once=$((n < cores ? n : cores))
    median=$(median_of "${ratios[new$n]}")
    line=$(printf '  %-4s N=%-3s %6sx  (%s at a time)' "$problem" "$n" "$median" "$at_once")
    if [ -n "$old" ]; then
      line+=$(printf '   (old: %sx)' "$(median_of "${ratios[old$n]}")")
    fi
    if [ "$problem" = hard ]; then
      target=$(awk -v c="$at_once" 'BEGIN { printf "%.1f", c / 2 }')
      verdict=$(awk -v r="$median" -v t="$target" 'BEGIN { print (r >= t ? "met" : "MISSED") }')
      line+="   target >= ${target}x   $verdict"
    fi
    echo "$line"
  done
  unset ratios
done
