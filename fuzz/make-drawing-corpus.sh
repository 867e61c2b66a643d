#!/usr/bin/env bash
# Makes the seed corpus of the drawing file fuzz target (fuzz/corpus/drawing): small drawings
# saved by the replay tool, each also split into its entries as the target takes them when
# they are no zip ("#ENTRY#" lines between drawing.json, lines.bin and textures/N.png).
#   fuzz/make-drawing-corpus.sh [BUILD_FOLDER]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
replay="$root/${1:-build}/penmark-replay"
out="$root/fuzz/corpus/drawing"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/tests/tools/fixtures/dot.png" "$root/tests/tools/fixtures/square.png" "$work/"

script() {  # NAME STEPS: a 24 × 16 canvas, the steps, then a save to NAME.inkvale
  printf '{"canvas": {"width": 24, "height": 16}, "steps": [%s%s{"save": "%s.inkvale"}]}\n' "$2" "${2:+, }" "$1" > "$work/$1.json"
  "$replay" "$work/$1.json" "$work/$1.png"
}
script empty ''
script strokes '{"brush": {"kind": "pen", "pointSize": 3, "pointStep": 2, "opacity": 1, "color": [0, 0, 1, 1]}},
  {"tap": [4, 4]},
  {"brush": {"kind": "brush", "texture": "dot.png", "pointSize": 4, "pointStep": 2, "rotation": "random"}},
  {"touch": "began", "x": 2, "y": 12}, {"touch": "moved", "x": 12, "y": 8}, {"touch": "ended", "x": 22, "y": 12},
  {"undo": true}'
script stamps '{"chartlet": {"image": "square.png", "center": [8, 8], "size": [6, 4], "angle": 0.3}},
  {"chartlet": {"image": "dot.png", "center": [16, 6], "size": [4, 4], "angle": 0, "grouped": true}},
  {"chartlet": {"image": "dot.png", "center": [18, 10], "size": [4, 4], "angle": 1, "grouped": true}}'
script history '{"brush": {"kind": "eraser", "pointSize": 3, "pointStep": 1, "rotation": {"fixed": 0.5}}},
  {"touch": "began", "x": 1, "y": 1}, {"touch": "ended", "x": 20, "y": 14},
  {"clear": true}, {"tap": [5, 5]}, {"undo": true}, {"undo": true}'

mkdir -p "$out"
for file in "$work"/*.inkvale; do
  name=$(basename "$file" .inkvale)
  cp "$file" "$out/$name.inkvale"
  python3 - "$file" "$out/$name.entries" <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    names = ["drawing.json", "lines.bin"] + sorted(n for n in z.namelist() if n.startswith("textures/"))
    parts = [z.read(n) for n in names]
open(sys.argv[2], "wb").write(b"\n#ENTRY#\n".join(parts))
PY
done
ls -l "$out"
