#!/usr/bin/env bash
# Starts Tavrion from a build's bin directory; without a display, says how to run it headless.
set -euo pipefail
bin=${1:?usage: run.sh BIN_DIR}
if [ -x "$bin/Tavrion" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  echo "Tavrion writes its reports next to the program: $bin"
  exec "$bin/Tavrion"
fi
if [ -x "$bin/Tavrion" ]; then
  echo "No display found; run the commands without a window: $bin/tavrion-batch --help" >&2
  exit 0
fi
exec "$bin/tavrion-batch"
