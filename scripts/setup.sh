#!/usr/bin/env bash
# Installs everything Inkvale needs to build, run and test on Debian 12.
#   bash scripts/setup.sh            every package below
#   bash scripts/setup.sh PKG...     only the named packages (scripts/web.sh installs its own so)
set -euo pipefail
packages=(
  build-essential cmake pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-sensors-dev qt6-multimedia-dev qt6-svg-dev
  libpng-dev libzip-dev libssl-dev libegl-dev libgl-dev libopengl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  libmypaint-dev  # the peer benchmark only
  xvfb xauth
  emscripten libstb-dev chromium
  # the person-level suite (tests/person): a window manager, the accessibility bus, input and grabs
  openbox dbus dbus-x11 at-spi2-core python3-pyatspi xdotool x11-utils python3-pil imagemagick
)
[ $# -gt 0 ] && packages=("$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
