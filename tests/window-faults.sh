#!/usr/bin/env bash
# Runs the real Tavrion on a private Xvfb server under faults and checks what it leaves behind:
# interrupted (SIGINT, SIGTERM) while a command writes a report, it removes that report's
# temporary file and ends with status 128 + the signal; under a file-size limit, the command
# stops with its message box while the program runs on, and nothing half-written stays.
#
#   window-faults.sh BIN_DIR     (BIN_DIR holds Tavrion and tavrion-batch)
#
# Exits 77 (skipped) when Xvfb or the tools are missing.
set -euo pipefail
bin=${1:?usage: window-faults.sh BIN_DIR}

for tool in Xvfb xdotool prlimit; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is missing"
    exit 77
  fi
done

# shellcheck source=../scripts/xvfb-session.sh
source "$(dirname "$0")/../scripts/xvfb-session.sh"
xs_start_xvfb 1024x768

temporary_files() { (cd "$xs_bin" && compgen -G '*.tmp-*') || true; }

# Waits until the process has stopped (state T in /proc).
wait_until_stopped() {
  local i state
  for ((i = 0; i < 1000; i++)); do
    state=$(cut -d ' ' -f 3 "/proc/$1/stat" 2>/dev/null) || return 1
    [ "$state" = T ] && return 0
    sleep 0.001
  done
  return 1
}

# Stops Tavrion (pid $1) the moment it has a report half-written, that is, while a temporary
# file of a report is there; marks the catch in $xs_dir/caught. Runs in the background, on
# builtins only, so that each look takes microseconds, not a fork.
stop_at_temporary_file() {
  local pid=$1 i
  for ((i = 0; i < 20000; i++)); do
    if compgen -G "$xs_bin/*.tmp-*" >/dev/null; then
      kill -STOP "$pid"
      wait_until_stopped "$pid" || return 1
      if compgen -G "$xs_bin/*.tmp-*" >/dev/null; then
        touch "$xs_dir/caught"
        return 0
      fi
      kill -CONT "$pid"  # that report was complete already
    fi
  done
}

# Clicks Independence Experiment 2 with the watcher above running, until it catches Tavrion
# writing a report (the command is over before xdotool returns, so the watcher starts first).
stop_while_writing() {
  local pid=$1 attempt watcher
  for ((attempt = 0; attempt < 30; attempt++)); do
    rm -f "$xs_dir/caught"
    stop_at_temporary_file "$pid" &
    watcher=$!
    sleep 0.05
    xs_click_button 2
    wait "$watcher" || true
    [ -e "$xs_dir/caught" ] && return 0
  done
  xs_fail "could not catch Tavrion writing a report"
}

# The batch's reports, to compare the window's with.
mkdir "$xs_dir/batch"
"$bin/tavrion-batch" --out "$xs_dir/batch" >/dev/null

for signal in INT TERM; do
  # With job control, so that the program does not start with SIGINT ignored, as a script's
  # background jobs otherwise do (and a program keeps an interrupt that it was started ignoring).
  set -m
  xs_start_tavrion "$bin"
  set +m
  pid=$(xdotool getwindowpid "$xs_window")
  stop_while_writing "$pid"
  caught=$(temporary_files)
  kill "-$signal" "$pid"
  kill -CONT "$pid"
  status=0
  xs_wait_for_exit || status=$?
  expected=$((128 + $(kill -l "$signal")))
  [ "$status" = "$expected" ] || xs_fail "SIG$signal ended Tavrion with status $status, not $expected"
  left=$(temporary_files)
  [ -z "$left" ] || xs_fail "SIG$signal (caught writing $caught) left $left"
  for report in "$xs_bin"/qx_*; do
    [ -e "$report" ] || continue
    cmp -s "$report" "$xs_dir/batch/$(basename "$report")" ||
      xs_fail "$(basename "$report") is not whole after SIG$signal"
  done
  rm -f "$xs_bin"/qx_*
done

# A file-size limit of 10,000 bytes: qx_log00.txt (98 KB) cannot be written.
xs_start_tavrion "$bin"
pid=$(xdotool getwindowpid "$xs_window")
prlimit --pid "$pid" --fsize=10000
xs_click_button 2
for ((i = 0; i < 100; i++)); do
  [ "$(xdotool search --onlyvisible --name '^Tavrion$' | wc -l)" -ge 2 ] && break
  kill -0 "$pid" 2>/dev/null || xs_fail "Tavrion ended under the file-size limit"
  sleep 0.1
done
[ "$(xdotool search --onlyvisible --name '^Tavrion$' | wc -l)" -ge 2 ] ||
  xs_fail "no message box told of the failed report"
written=$(cd "$xs_bin" && ls qx_* 2>/dev/null || true)
[ -z "$written" ] || xs_fail "under the file-size limit Tavrion left $written"
kill -TERM "$pid"
status=0
xs_wait_for_exit || status=$?
[ "$status" = 143 ] || xs_fail "SIGTERM ended Tavrion with status $status, not 143"
echo "window faults: passed"
