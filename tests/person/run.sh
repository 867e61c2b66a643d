#!/usr/bin/env bash
# The person-level suite: the built inkvale as its own process on a virtual screen of its own
# (Xvfb) with a window manager (openbox), a D-Bus session bus and the accessibility bus, in a
# fresh HOME. person_suite.py finds controls through AT-SPI, clicks and types with xdotool and
# checks screen grabs.
#   bash tests/person/run.sh [INKVALE] [OUT] [SCENARIO...]
# INKVALE defaults to build/inkvale; a failed scenario's grabs go to OUT/SCENARIO/ (default
# build/person-failures). Naming scenarios runs only those. Exit status 1 when any fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
app=$(realpath "${1:-$root/build/inkvale}")
out=$(realpath -m "${2:-$root/build/person-failures}")
shift $(( $# < 2 ? $# : 2 ))

for tool in Xvfb openbox dbus-run-session xdotool; do
  command -v "$tool" >/dev/null || { echo "person: $tool is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "person: at-spi2-core is missing (bash scripts/setup.sh)" >&2; exit 1; }
[ -x "$app" ] || { echo "person: no inkvale at $app (bash scripts/build.sh)" >&2; exit 1; }

work=$(mktemp -d /tmp/inkvale-person.XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A screen of our own: -displayfd picks a free display number and writes it once it is ready.
Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp -noreset >"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "person: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=":$(tr -d '[:space:]' < "$work/display")"

# A fresh person: HOME and the XDG folders are new and empty; nothing of this machine's desktop.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
env -i PATH="/usr/local/bin:/usr/bin:/bin" LANG=C.UTF-8 \
  HOME="$work/home" USER="${USER:-person}" DISPLAY="$display" XDG_RUNTIME_DIR="$work/runtime" \
  XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
  XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" \
  dbus-run-session -- /usr/bin/python3 "$here/person_suite.py" --app "$app" --out "$out" "$@" \
  2> >(grep --line-buffered -v -e "^dbus-daemon\[" -e "^SpiRegistry daemon is running" -e "^XIO: " \
        -e "^ *after [0-9]* requests" -e "^X connection to .* broken" >&2)
