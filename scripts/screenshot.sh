#!/usr/bin/env bash
# Takes docs/screenshot.png: the window after all three commands, on a private Xvfb server.
#
#   scripts/screenshot.sh [BIN_DIR] [OUT]   (defaults: build/default/bin, docs/screenshot.png)
#
# Installs ImageMagick (for `import`) when it is missing. The reports go to a temporary copy of
# the programs, so BIN_DIR stays as it was.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/default/bin}
out=${2:-docs/screenshot.png}

scripts/install-deps.sh screenshot

# shellcheck source=xvfb-session.sh
source scripts/xvfb-session.sh
xs_start_xvfb 1024x768
xs_start_tavrion "$bin"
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
