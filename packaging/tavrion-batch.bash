# bash completion for tavrion-batch: subcommands and fixed commands, each one's options, and
# file names: matrix files (.toml) after check and search, calculus files (.toml) after
# independence, DIMACS files (.cnf, also compressed) after resolve, shard outputs (.jsonl) after
# merge and matrix files after its --matrix, directories after --out. Installed as
# share/bash-completion/completions/tavrion-batch; works without the bash-completion package too.

_tavrion_batch_files() {  # $1: the current word, $2: an extended pattern of names to offer
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY+=($(compgen -d -- "$1"))
  if [[ -n $2 ]]; then
    COMPREPLY+=($(compgen -f -X "!$2" -- "$1"))
  else
    COMPREPLY+=($(compgen -f -- "$1"))
  fi
}

_tavrion_batch() {
  local current=${COMP_WORDS[COMP_CWORD]}
  local previous=${COMP_WORDS[COMP_CWORD-1]}
  local subcommand="" word
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case $word in
      check | independence | resolve | search | merge) subcommand=$word; break ;;
    esac
  done
  COMPREPLY=()

  case $previous in
    --out) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$current")); return ;;
    -o | --output | --proof | --set-of-support) _tavrion_batch_files "$current" ""; return ;;
    --strategy) COMPREPLY=($(compgen -W "given-clause dp saturate" -- "$current")); return ;;
    --proof-format) COMPREPLY=($(compgen -W "tracecheck lrat" -- "$current")); return ;;
    --max-clauses | --max-models | --max-seconds | --jobs | --values | --axiom | --shard) return ;;
    --format)
      local formats="text json latex csv markdown ladr tptp"
      [[ $subcommand == independence ]] && formats="text json"
      COMPREPLY=($(compgen -W "$formats" -- "$current"))
      return ;;
    --problem | --certificates)
      compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$current")); return ;;
    --tables-from) _tavrion_batch_files "$current" ""; return ;;
    --matrix) _tavrion_batch_files "$current" '*.toml'; return ;;
  esac

  local options
  case $subcommand in
    check)
      options="--json --format --table --show-parse --standalone --problem --tables-from"
      options+=" -o --output"
      options+=" -q --quiet -h --help" ;;
    independence)
      options="--values --axiom --jobs --max-seconds --format --certificates -h --help" ;;
    resolve)
      options="--strategy --ordered --set-of-support --trace --proof --proof-format"
      options+=" --max-clauses --max-seconds -o --output -q --quiet -h --help" ;;
    search)
      options="--json --max-models --max-seconds --up-to-isomorphism --format --tables"
      options+=" --show-parse --standalone --tables-from --count --jobs --shard -o --output"
      options+=" -q --quiet -h --help" ;;
    merge)
      options="--text --matrix --count --up-to-isomorphism -o --output -q --quiet -h --help" ;;
    *) options="--out --sync -q --quiet -V --version -h --help" ;;
  esac
  if [[ $current == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$current"))
    return
  fi
  local extglob_was_on=0
  shopt -q extglob && extglob_was_on=1
  shopt -s extglob
  case $subcommand in
    check | independence | search) _tavrion_batch_files "$current" '*.toml' ;;
    resolve) _tavrion_batch_files "$current" '*.cnf?(.gz|.xz|.bz2)' ;;
    merge) _tavrion_batch_files "$current" '*.jsonl' ;;
    *)
      COMPREPLY=($(compgen -W "check independence resolve search merge independence1 independence2 resolution" \
                     -- "$current")) ;;
  esac
  ((extglob_was_on)) || shopt -u extglob
}
complete -F _tavrion_batch tavrion-batch
