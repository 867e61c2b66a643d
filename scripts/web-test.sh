#!/usr/bin/env bash
# The browser build's tests: builds build-web/ (scripts/web.sh) and plays replay scripts in
# headless Chromium against the native penmark-replay in build/ (scripts/build.sh first),
# and the PngSuite files through the browser's PNG decoder against the native one.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash scripts/web.sh --build-only
built=$(date +%s)
echo "web-test: browser build took $((built - start)) s"
python3 tests/web/web_test.py build-web build/penmark-replay \
  tests/tools/fixtures/tap.json tests/tools/fixtures/viewport.json tests/tools/fixtures/stabiliser.json tests/tools/fixtures/layers.json tools/demo/demo.json \
  tests/tools/fixtures/unknown-step.json
suite=../shared/testdata/pngsuite
if [ -d "$suite" ]; then
  python3 tests/web/web_test.py --pngsuite build-web build/png-digest "$suite"
else
  echo "web-test: no PngSuite at $suite; the decoder comparison is skipped"
fi
echo "web-test: browser tests took $(( $(date +%s) - built )) s"
