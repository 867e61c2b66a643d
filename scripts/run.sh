#!/usr/bin/env bash
# Installs what is needed, builds, and renders the demo drawing with the headless engine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
out="$PWD/build/demo.png"
./build/penmark-replay tools/demo/demo.json "$out" --stats
echo "The demo drawing is at $out"
