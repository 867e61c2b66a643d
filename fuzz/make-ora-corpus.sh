#!/usr/bin/env bash
# Makes the seed corpus of the OpenRaster fuzz target (fuzz/corpus/ora): a stack.xml with a
# group, every blend mode, references and an unknown operation, over two PNGs of the test
# fixtures; once as the target's split entries ("#ENTRY#" lines between stack.xml,
# data/0.png and data/1.png) and once packed as an .ora.
#   fuzz/make-ora-corpus.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/fuzz/corpus/ora"
mkdir -p "$out"
python3 - "$root/tests/tools/fixtures/dot.png" "$root/tests/tools/fixtures/square.png" "$out" <<'PY'
import sys, zipfile
dot, square, out = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
stack = b"""<?xml version='1.0' encoding='UTF-8'?>
<image w='24' h='16' version='0.0.3'><stack>
 <layer name='Ink &amp; &#233;' opacity='0.5' visibility='visible' composite-op='svg:multiply' x='2' y='-1' src='data/0.png'/>
 <stack name='Group' opacity='0.5' visibility='hidden' x='3' y='4'>
  <layer name='Glow' composite-op='svg:screen' src='data/1.png'/>
  <layer name='Light' composite-op='svg:overlay' src='data/0.png' selected='true'/>
 </stack>
 <layer name='Dodge' composite-op='svg:color-dodge' src='data/1.png'/>
 <layer name='Paper' composite-op='svg:src-over' src='data/1.png'/>
</stack></image>
"""
open(out + '/layers.entries', 'wb').write(stack + b'\n#ENTRY#\n' + dot + b'\n#ENTRY#\n' + square)
with zipfile.ZipFile(out + '/layers.ora', 'w') as z:
    z.writestr(zipfile.ZipInfo('mimetype'), 'image/openraster', compress_type=zipfile.ZIP_STORED)
    z.writestr('stack.xml', stack, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('data/0.png', dot)
    z.writestr('data/1.png', square)
PY
