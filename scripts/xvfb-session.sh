# Runs Tavrion on a private Xvfb server and drives it with xdotool. Sourced by the end-to-end
# test and by screenshot.sh; needs Xvfb and xdotool.
#
#   source scripts/xvfb-session.sh
#   xs_start_xvfb 1024x768          # picks a free display and exports DISPLAY
#   xs_start_tavrion build/default/bin
#   xs_run_command 1                # clicks button 1, waits for the reports of its command
#
# No window manager runs on that server: the window has to place itself and take the keyboard
# focus itself; clicks go to whatever lies under the pointer. An EXIT trap stops whatever was started and removes the
# temporary directory, also when the caller fails half-way. As a last resort, should the caller
# be killed outright, Tavrion and Xvfb run under time limits.

xs_dir=$(mktemp -d "${TMPDIR:-/tmp}/tavrion-xvfb.XXXXXX")
xs_bin="$xs_dir/bin"            # the copy of the programs; Tavrion writes its reports here
xs_xvfb_pid=""
xs_app_pid=""
xs_window=""

xs_cleanup() {
  set +e  # the processes may have ended already; that is no failure
  if [ -n "$xs_app_pid" ]; then
    kill "$xs_app_pid" 2>/dev/null
    wait "$xs_app_pid" 2>/dev/null
  fi
  if [ -n "$xs_xvfb_pid" ]; then
    kill "$xs_xvfb_pid" 2>/dev/null
    wait "$xs_xvfb_pid" 2>/dev/null
  fi
  rm -rf "$xs_dir"
}
trap xs_cleanup EXIT
trap 'exit 130' INT TERM

xs_fail() {
  echo "$(basename "$0"): $*" >&2
  local log
  for log in "$xs_dir"/*.log; do
    [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
  done
  exit 1
}

# Starts Xvfb with one screen of the given size on the first free display.
xs_start_xvfb() {
  timeout 900 Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp \
    3>"$xs_dir/display" >"$xs_dir/xvfb.log" 2>&1 &
  xs_xvfb_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$xs_dir/display" ] && break
    kill -0 "$xs_xvfb_pid" 2>/dev/null || xs_fail "Xvfb did not start"
    sleep 0.1
  done
  [ -s "$xs_dir/display" ] || xs_fail "Xvfb did not report its display"
  export DISPLAY=":$(head -n 1 "$xs_dir/display")"
}

# Copies Tavrion and tavrion-batch from BIN_DIR into a fresh directory, starts that Tavrion and
# waits for its window (xs_window) to show and take the focus.
xs_start_tavrion() {
  local bin=$1
  mkdir -p "$xs_bin" "$xs_dir/runtime"
  chmod 700 "$xs_dir/runtime"
  cp "$bin/Tavrion" "$bin/tavrion-batch" "$xs_bin/"
  QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$xs_dir/runtime" \
    timeout 300 "$xs_bin/Tavrion" >"$xs_dir/tavrion.log" 2>&1 &
  xs_app_pid=$!
  xs_window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tavrion$' | head -n 1) ||
    xs_fail "the Tavrion window did not appear"
  [ -n "$xs_window" ] || xs_fail "the Tavrion window did not appear"
  xs_wait_for_focus
}

# Waits until the window has the keyboard focus, which it takes itself when shown.
xs_wait_for_focus() {
  local i
  for ((i = 0; i < 100; i++)); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$xs_window" ] && return 0
    sleep 0.1
  done
  xs_fail "the window did not take the keyboard focus"
}

# Clicks a button by its place in the window: 1 to 3 for the commands, 0 for Close.
xs_click_button() {
  local -a x=(317 136 136 136) y=(252 28 100 172)
  xdotool mousemove --window "$xs_window" "${x[$1]}" "${y[$1]}" click 1
}

# Waits until every named report stands in xs_bin. Reports are renamed into place only when
# complete, so a name that is there is a whole report.
xs_wait_for_reports() {
  local i name missing
  for ((i = 0; i < 1200; i++)); do
    missing=""
    for name in "$@"; do
      [ -f "$xs_bin/$name" ] || missing="$missing $name"
    done
    [ -z "$missing" ] && return 0
    kill -0 "$xs_app_pid" 2>/dev/null || xs_fail "Tavrion ended before writing:$missing"
    sleep 0.1
  done
  xs_fail "reports not written within two minutes:$missing"
}

# The command of each button, as tavrion-batch names it.
xs_commands=("" independence1 independence2 resolution)

# The reports the command of a button writes: tavrion-batch runs it once into a directory of
# its own, so no list of names is kept here.
xs_reports_of() {
  local names="$xs_dir/names-$1"
  mkdir -p "$names"
  "$xs_bin/tavrion-batch" --out "$names" "${xs_commands[$1]}" >/dev/null ||
    xs_fail "tavrion-batch ${xs_commands[$1]} failed"
  ls "$names"
}

# Clicks command button 1, 2 or 3 and waits for the reports of that command.
xs_run_command() {
  local reports
  reports=$(xs_reports_of "$1")
  xs_click_button "$1"
  # shellcheck disable=SC2086 # the list splits into names
  xs_wait_for_reports $reports
}

# Waits for Tavrion to end and returns its exit status.
xs_wait_for_exit() {
  local i status
  for ((i = 0; i < 300; i++)); do
    if ! kill -0 "$xs_app_pid" 2>/dev/null; then
      status=0
      wait "$xs_app_pid" || status=$?
      xs_app_pid=""
      return "$status"
    fi
    sleep 0.1
  done
  xs_fail "Tavrion did not end within 30 seconds"
}
