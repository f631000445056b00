#!/usr/bin/env bash
# Takes docs/screenshot-windows.png: the Windows window under wine after all three commands, on
# a private Xvfb server and a wine virtual desktop.
#
#   scripts/screenshot-windows.sh [BIN_DIR] [OUT]
#       (defaults: build/windows/bin, docs/screenshot-windows.png; make windows builds BIN_DIR)
#
# Uses the wine prefix of the Windows tests (build/windows/wineprefix). The reports go to a
# temporary copy of the programs, so BIN_DIR stays as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/windows/bin}
out=${2:-docs/screenshot-windows.png}

scripts/install-deps.sh windows screenshot
export WINEPREFIX="$PWD/build/windows/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

# shellcheck source=xvfb-session.sh
source scripts/xvfb-session.sh
# shellcheck source=wine-session.sh
source scripts/wine-session.sh
ws_prepare_prefix
trap 'ws_stop_wine; xs_cleanup' EXIT
ws_start_desktop 800x600
ws_start_tavrion "$bin"
for button in 1 2 3; do
  xs_run_command "$button"
done
# Let the last "Finished." reach the screen, and take the pointer off the buttons.
xdotool mousemove 0 0
sleep 0.5

mkdir -p "$(dirname "$out")"
# Without the date chunks a rerun yields the same bytes when the window looks the same.
import -window "$xs_window" -define png:exclude-chunks=date,time "png:$out"
echo "Wrote $out"
