#!/usr/bin/env bash
# The browser build's tests: builds build-web/ (scripts/web.sh) and plays replay scripts in
# headless Chromium against the native penmark-replay in build/ (scripts/build.sh first).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash scripts/web.sh --build-only
built=$(date +%s)
echo "web-test: browser build took $((built - start)) s"
python3 tests/web/web_test.py build-web build/penmark-replay \
  tests/tools/fixtures/tap.json tests/tools/fixtures/viewport.json tools/demo/demo.json
echo "web-test: browser tests took $(( $(date +%s) - built )) s"
