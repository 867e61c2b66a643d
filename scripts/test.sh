#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test. GUI tests need a display,
# so the whole suite runs under a virtual X server; engine tests use EGL and need none.
# The browser build's tests follow (headless Chromium against the native build).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
(cd build && xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure -j2 --timeout 300)
bash scripts/web-test.sh
