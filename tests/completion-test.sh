#!/usr/bin/env bash
# The bash completion of tavrion-batch (packaging/tavrion-batch.bash), sourced in bash as the
# bash-completion package sources it: what it offers for partial words, and that it offers
# every option each subcommand's --help lists.
#
#   completion-test.sh COMPLETION TAVRION_BATCH
set -uo pipefail
completion=$(realpath "$1")
program=$(realpath "$2")
failures=0

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir -p sets/deep reports
touch m.toml m2.toml notes.txt x.cnf y.cnf.gz z.cnf.xz w.cnf.bz2 v.cnfx sets/s.toml

# shellcheck source=/dev/null
source "$completion"

# Prints, sorted, what the completion offers for the words of a line, the last one partial.
offers() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tavrion_batch
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {  # expect "WORDS" "OFFERS"
  local line=$1 wanted=$2 got
  read -r -a words <<<"$line"
  [[ $line == *' ' ]] && words+=("")  # a line ending in a blank completes an empty word
  got=$(offers "${words[@]}")
  if [[ $got != "$wanted" ]]; then
    echo "FAIL: '$line': offered '$got', wanted '$wanted'"
    failures=$((failures + 1))
  fi
}

expect "tavrion-batch ch" "check"
expect "tavrion-batch re" "resolution resolve"
expect "tavrion-batch ind" "independence independence1 independence2"
expect "tavrion-batch independence " "m.toml m2.toml reports sets"
expect "tavrion-batch independence m.toml --cert" "--certificates"
expect "tavrion-batch independence m.toml --format " "json text"
expect "tavrion-batch independence m.toml --certificates " "reports sets"
expect "tavrion-batch --s" "--sync"
expect "tavrion-batch --ver" "--version"
expect "tavrion-batch --out " "reports sets"
expect "tavrion-batch check " "m.toml m2.toml reports sets"
expect "tavrion-batch check m" "m.toml m2.toml"
expect "tavrion-batch check sets/" "sets/deep sets/s.toml"
expect "tavrion-batch search --max-models 3 m2" "m2.toml"
expect "tavrion-batch search --up" "--up-to-isomorphism"
expect "tavrion-batch resolve " "reports sets w.cnf.bz2 x.cnf y.cnf.gz z.cnf.xz"
expect "tavrion-batch resolve --max-clauses " ""
expect "tavrion-batch resolve x.cnf --proof n" "notes.txt"
expect "tavrion-batch resolve x.cnf --p" "--proof --proof-format"
expect "tavrion-batch resolve x.cnf --strategy " "dp given-clause saturate"
expect "tavrion-batch resolve x.cnf --proof-format l" "lrat"
expect "tavrion-batch resolve x.cnf --set-of-support n" "notes.txt"
expect "tavrion-batch check m.toml --t" "--table --tables-from"
expect "tavrion-batch check m.toml --format " "csv json ladr latex markdown text tptp"
expect "tavrion-batch check m.toml --format l" "ladr latex"
expect "tavrion-batch search m.toml --tables-from n" "notes.txt"
expect "tavrion-batch merge --matrix " "m.toml m2.toml reports sets"

# Every option a subcommand's help names is offered after it.
for subcommand in "" check independence resolve search merge; do
  # shellcheck disable=SC2086
  help=$("$program" $subcommand --help) || { echo "FAIL: $subcommand --help"; failures=$((failures + 1)); }
  offered=" $(offers tavrion-batch $subcommand -) "
  for option in $(grep -oE -- '(^|[ ,])--?[a-zA-Z][-a-zA-Z]*' <<<"$help" | tr -d ' ,' | sort -u); do
    if [[ $offered != *" $option "* ]]; then
      echo "FAIL: '${subcommand:-tavrion-batch} --help' names $option, the completion does not offer it"
      failures=$((failures + 1))
    fi
  done
done

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
echo "completion: all offers as expected"
