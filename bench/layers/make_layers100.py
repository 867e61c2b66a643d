#!/usr/bin/env python3
"""Writes a replay script (stdout) that paints 100 layers on a 2048 x 1536 canvas, three
strokes each, then undoes and redoes the last one: the memory figure of a many-layer drawing.

    python3 bench/layers/make_layers100.py > /tmp/layers100.json
    /usr/bin/time -v ./build/penmark-replay /tmp/layers100.json /tmp/layers100.png --stats
"""
import json
import random

random.seed(7)
steps = [{"brush": {"kind": "pen", "pointSize": 24, "pointStep": 3, "opacity": 1, "color": [0.2, 0.4, 0.8, 1]}}]
for layer in range(100):
    if layer:
        steps.append({"layer": "add"})
    for _ in range(3):
        x0, y0 = random.uniform(0, 2048), random.uniform(0, 1536)
        steps.append({"touch": "began", "x": x0, "y": y0})
        for i in range(1, 12):
            steps.append({"touch": "moved", "x": x0 + i * 40, "y": y0 + i * 25})
        steps.append({"touch": "ended", "x": x0 + 480, "y": y0 + 300})
steps += [{"undo": True}, {"redo": True}]
print(json.dumps({"canvas": {"width": 2048, "height": 1536, "contentScaleFactor": 1}, "steps": steps}))
