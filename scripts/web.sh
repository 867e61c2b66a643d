#!/usr/bin/env bash
# The browser build: Penmark on WebAssembly and WebGL2 in one page.
#   bash scripts/web.sh               installs what it needs, builds into build-web/ and
#                                     serves build-web/web/ on 127.0.0.1 (address printed)
#   bash scripts/web.sh --build-only  only builds; the page is build-web/web/index.html
#   bash scripts/web.sh --port N      serves on port N (default 8019)
# Emscripten's first build also builds its system libraries into its cache
# (EM_CACHE, default build-web/emcache), which takes a few minutes once.
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
port=8019
while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) build_only=1 ;;
    --port) port="$2"; shift ;;
    *) echo "web.sh: unknown argument \"$1\"" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/setup.sh emscripten libstb-dev nlohmann-json3-dev

# A configuration of our own: Debian's freezes the system-library cache, which comes empty.
export EM_CACHE="${EM_CACHE:-$PWD/build-web/emcache}"
mkdir -p build-web
grep -v '^FROZEN_CACHE' /usr/share/emscripten/.emscripten > build-web/emscripten.config
echo "FROZEN_CACHE = False" >> build-web/emscripten.config
export EM_CONFIG="$PWD/build-web/emscripten.config"
# Debian keeps the optimiser's JavaScript modules (acorn) where only its own node looks.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web -j2
echo "web.sh: built build-web/web/index.html"
[ "$build_only" = 1 ] && exit 0

echo "web.sh: serving http://127.0.0.1:$port/ (Ctrl-C stops)"
cd build-web/web
exec python3 -m http.server "$port" --bind 127.0.0.1
