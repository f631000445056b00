#!/usr/bin/env bash
# Runs the tests of the Windows build (the windows preset) under wine.
#
#   scripts/windows-test.sh [CTEST_ARGS...]    needs a built windows preset (make windows)
#
# The tests use a wine prefix of their own under the build folder (created on the first run,
# which takes a few seconds) and a private Xvfb server for the window's tests; the end-to-end
# test starts another one of its own. wine's background server is started before the tests and
# stopped at the end, also when the tests fail (scripts/wine-session.sh says why).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/windows
[ -f "$build/CTestTestfile.cmake" ] || { echo "windows-test.sh: build $build first (make windows)" >&2; exit 1; }

# As the windows test preset sets them, for the setup below.
export WINEPREFIX="$PWD/$build/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no offer to install .NET or a browser engine

# shellcheck source=xvfb-session.sh
source scripts/xvfb-session.sh
# shellcheck source=wine-session.sh
source scripts/wine-session.sh
xs_start_xvfb 1024x768
trap 'ws_stop_wine; xs_cleanup' EXIT
ws_prepare_prefix

# Every program of the prefix runs on one virtual desktop on the Xvfb server, where windows are
# placed and activated by wine alone (on a bare X server without it, each window closed waits
# two seconds for a window manager). A desktop keeps the kind it was started with, and wine
# starts one with its first program: so the server is started afresh once the setting is made,
# and with it, detached, its system programs and the desktop.
wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f \
  </dev/null >/dev/null 2>&1
ws_stop_wine
wineserver -w
ws_prepare_prefix

# Under wine a program now and then dies before its main with no output (about one full run in
# fifteen; never reproduced alone). The tests that failed run once more, and the run says so,
# so that such a start shows in the log without failing CI; a test that fails twice fails.
if ! ctest --preset windows "$@"; then
  echo "windows-test.sh: some tests failed; running them once more under wine" >&2
  ctest --preset windows --rerun-failed "$@"
fi
