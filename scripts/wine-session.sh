# Runs the Windows Tavrion.exe under wine on a private Xvfb server, on a wine virtual desktop of
# its own, and drives it with xdotool; also readies the wine prefix. Sourced by windows-test.sh,
# the wine end-to-end test and screenshot-windows.sh, after xvfb-session.sh, whose helpers it
# reuses.
#
#   source scripts/xvfb-session.sh
#   source scripts/wine-session.sh
#   ws_prepare_prefix                   # once per wine prefix and session (windows-test.sh)
#   ws_start_desktop 1024x768           # starts Xvfb; the desktop comes with the program
#   ws_start_tavrion build/windows/bin  # copies the programs, starts Tavrion.exe, waits for it
#   xs_run_command 1                    # clicks button 1, waits for the reports of its command
#
# WINE names the wine program (default: wine); the prefix is WINEPREFIX's. On the virtual
# desktop the window is an X window of its own, frame and caption drawn by wine, so the clicks
# of xvfb-session.sh are moved by the frame to land in the client area; the names of the reports
# a command writes come from tavrion-batch.exe instead of tavrion-batch.

ws_wine=${WINE:-wine}
ws_desktop="tavrion-$$"
ws_desktop_size=""
ws_client_x=0
ws_client_y=0

# Makes the wine prefix of WINEPREFIX ready and starts wine's background server for it,
# detached and with its output going nowhere: started by a test instead, it would inherit that
# test's output pipe, and whoever reads the pipe (CTest) would wait for it to close, for seconds
# or for good. Creating a prefix takes a few seconds; it is kept for the next session.
# ws_stop_wine stops the server again.
ws_prepare_prefix() {
  mkdir -p "$WINEPREFIX"
  # One that runs already, left by a session that was stopped short, serves as well (wineserver
  # -p then ends with status 2).
  wineserver -p </dev/null >/dev/null 2>&1 || true
  # Its first program also starts the system programs and the desktop, which then live on.
  "$ws_wine" cmd /c exit </dev/null >/dev/null 2>&1
  # Wine's own fonts, MS Sans Serif among them: Debian's fonts-wine holds them in wine's data
  # folder, but wine looks for them in the prefix's Fonts folder.
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ]; then
    cp -n /usr/share/wine/fonts/* "$fonts/"
  fi
}

ws_stop_wine() {
  wineserver -k >/dev/null 2>&1 || true
}

# The path of a file of the build machine as wine shows it: drive Z: is the root.
ws_windows_path() {
  local path
  path=$(realpath "$1")
  echo "Z:${path//\//\\}"
}

ws_start_desktop() {
  ws_desktop_size=$1
  xs_start_xvfb "$1"
}

# Copies Tavrion.exe and tavrion-batch.exe from BIN_DIR into a fresh directory, starts that
# Tavrion.exe on the virtual desktop and waits for its window (xs_window) to show and take the
# focus. Sets ws_client_x and ws_client_y, where the client area begins in the window.
ws_start_tavrion() {
  local bin=$1
  mkdir -p "$xs_bin"
  cp "$bin/Tavrion.exe" "$bin/tavrion-batch.exe" "$xs_bin/"
  timeout 300 "$ws_wine" explorer "/desktop=$ws_desktop,$ws_desktop_size" \
    "$(ws_windows_path "$xs_bin/Tavrion.exe")" </dev/null >"$xs_dir/tavrion.log" 2>&1 &
  xs_app_pid=$!
  xs_window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tavrion$' | head -n 1) ||
    xs_fail "the Tavrion window did not appear"
  [ -n "$xs_window" ] || xs_fail "the Tavrion window did not appear"
  xs_wait_for_focus

  # The client area of 365 by 272 lies at the bottom of the window, with a frame as wide at the
  # bottom as at either side and the caption above it.
  local info width height frame
  info=$(xwininfo -id "$xs_window")
  width=$(sed -n 's/^ *Width: *\([0-9]*\).*/\1/p' <<<"$info")
  height=$(sed -n 's/^ *Height: *\([0-9]*\).*/\1/p' <<<"$info")
  frame=$(((width - 365) / 2))
  ws_client_x=$frame
  ws_client_y=$((height - 272 - frame))
}

# The reports the command of a button writes, from tavrion-batch.exe run once into a folder of
# its own.
xs_reports_of() {
  local names="$xs_dir/names-$1"
  mkdir -p "$names"
  "$ws_wine" "$(ws_windows_path "$xs_bin/tavrion-batch.exe")" --out "$(ws_windows_path "$names")" \
    "${xs_commands[$1]}" </dev/null >/dev/null 2>"$xs_dir/names-$1.log" ||
    xs_fail "tavrion-batch.exe ${xs_commands[$1]} failed"
  ls "$names"
}

# Clicks a button by its place in the client area: 1 to 3 for the commands, 0 for Close.
xs_click_button() {
  local -a x=(317 136 136 136) y=(252 28 100 172)
  xdotool mousemove --window "$xs_window" "$((ws_client_x + x[$1]))" "$((ws_client_y + y[$1]))" \
    click 1
}
