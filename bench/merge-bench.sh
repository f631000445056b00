#!/usr/bin/env bash
# merge's speed as ratios measured side by side (tavrion_process_bench: each round runs both
# commands in alternating order; the median of the per-round ratios), on the 5-valued
# separation of L9 searched in 4 shards (1,514,172 models, 556 MB of JSON lines):
#   merge of the 4 shards against the whole search writing the same lines, target at most 3x
#   (merge reads every shard twice, once to check it and once to merge);
#   merge --count of them against cat of the same files, what reading the bytes costs, target
#   at most 15x (every line is still checked to be the one search writes);
#   merge --text --matrix against the whole search writing its text, target at most 3x.
#
#   bench/merge-bench.sh BUILD_DIR [ROUNDS]      (make bench runs it)
set -euo pipefail
build=${1:?usage: merge-bench.sh BUILD_DIR [ROUNDS]}
rounds=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
batch=$build/bin/tavrion-batch
runner=$build/bench/tavrion_process_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/separation-problem.sh" 5 9 >"$work/l9.toml"
shards=()
for index in 1 2 3 4; do
  "$batch" search "$work/l9.toml" --json --shard "$index/4" >"$work/part$index.jsonl"
  shards+=("$work/part$index.jsonl")
done

echo "Merge, 4 shards of the 5-valued L9 separation, load average $(cut -d ' ' -f 1 /proc/loadavg)"
# Prints the runner's median ratio beside the target, at most $1; $2... the runner's arguments.
ratio() {
  local limit=$1 text median
  shift
  text=$("$runner" --rounds "$rounds" "$@")
  median=$(sed -nE 's/^ *first \/ second, per round +([0-9.]+)x.*/\1/p' <<<"$text")
  printf '%s\n' "$text" | sed -n '2,3p'
  if awk -v m="$median" -v t="$limit" 'BEGIN { exit !(m <= t) }'; then
    echo "  ratio ${median}x   target <= ${limit}x   met"
  else
    echo "  ratio ${median}x   target <= ${limit}x   MISSED"
  fi
}

echo "merge over search --json (the whole search, one thread):"
ratio 3 -- "$batch" merge "${shards[@]}" -- "$batch" search "$work/l9.toml" --json --jobs 1
echo "merge --count over cat of the shards:"
ratio 15 -- "$batch" merge --count "${shards[@]}" -- "$(command -v cat)" "${shards[@]}"
echo "merge --text --matrix over search (the whole search, one thread):"
ratio 3 -- "$batch" merge --text --matrix "$work/l9.toml" "${shards[@]}" \
  -- "$batch" search "$work/l9.toml" --jobs 1
