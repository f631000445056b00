#!/usr/bin/env bash
# Installs, from Debian's packages, whatever Tavrion needs to build, run and test that is not
# there yet. Does nothing when everything is installed.
set -euo pipefail

packages=(
  g++ make cmake ninja-build             # toolchain
  googletest libgtest-dev libgmock-dev   # tests
  libbenchmark-dev                       # benchmarks
  qt6-base-dev fonts-dejavu-core         # the window
  xvfb xdotool x11-utils                 # the window tested on a real X server
  clang libclang-rt-14-dev               # fuzz targets
  clang-tidy clang-format valgrind       # static analysis and memory checks
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
