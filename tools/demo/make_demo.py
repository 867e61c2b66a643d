#!/usr/bin/env python3
"""Writes the demo drawing (demo.json) and its two dot images (grain.png, star.png).

The drawing exercises the replay tool the way a person would paint: a soft wash, textured
hills, a sun made of taps, random-turned stars, a pressure-sensitive pen line and an
eraser cut. Run it again after changing it; the outputs are committed.
"""
import json, math, random, struct, zlib

def png(path, w, h, pixel):
    raw = b''.join(b'\x00' + b''.join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))
    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b''))

rng = random.Random(7)
grain_noise = [[rng.random() for _ in range(64)] for _ in range(64)]
def grain(x, y):
    d = math.hypot(x - 31.5, y - 31.5) / 32
    a = max(0.0, 1 - d) ** 0.7 * (0.35 + 0.65 * grain_noise[y][x])
    return (255, 255, 255, int(255 * min(1, a)))
png('grain.png', 64, 64, grain)

def star(x, y):
    dx, dy = x - 31.5, y - 31.5
    r, t = math.hypot(dx, dy) / 32, math.atan2(dy, dx)
    edge = 0.45 + 0.5 * abs(math.cos(2.5 * t)) ** 3
    a = max(0.0, min(1.0, (edge - r) * 12))
    return (255, 255, 255, int(255 * a))
png('star.png', 64, 64, star)

steps = []
def brush(**kw): steps.append({"brush": kw})
def stroke(points, force=None, kind="direct"):
    for i, (x, y) in enumerate(points):
        phase = "began" if i == 0 else "ended" if i == len(points) - 1 else "moved"
        s = {"touch": phase, "x": round(x, 2), "y": round(y, 2), "type": kind}
        if force is not None: s["force"] = round(force(i / max(1, len(points) - 1)), 3)
        steps.append(s)

W, H = 480, 320
# Sky wash: wide soft strokes of the grain brush.
brush(kind="brush", texture="grain.png", pointSize=70, pointStep=6, opacity=0.5, color=[0.55, 0.75, 0.95, 1])
for row in range(0, 190, 34):
    stroke([(x, row + 8 * math.sin(x / 50)) for x in range(-20, W + 40, 12)])
# Sun: taps of the default pen.
brush(kind="pen", pointSize=60, pointStep=24, opacity=1, color=[1.0, 0.78, 0.25, 1])
steps.append({"tap": [380, 70]})
# Hills: textured strokes, darker toward the front.
for i, (base, colour) in enumerate([(210, [0.45, 0.65, 0.4, 1]), (250, [0.3, 0.52, 0.3, 1]), (290, [0.2, 0.4, 0.22, 1])]):
    brush(kind="brush", texture="grain.png", pointSize=46, pointStep=5, opacity=0.8, color=colour)
    for layer in range(0, 60, 16):
        stroke([(x, base + layer + 22 * math.sin(x / (70 + 20 * i) + i)) for x in range(-30, W + 40, 10)])
# Stars: random-turned stamps.
brush(kind="brush", texture="star.png", pointSize=14, pointStep=30, opacity=1, color=[1, 1, 1, 1], rotation="random")
stroke([(30 + 13 * k, 25 + 18 * math.sin(k)) for k in range(0, 22)])
# A pen line drawn with pressure, as a stylus.
brush(kind="brush", texture=None, pointSize=6, pointStep=0.6, opacity=0.9, color=[0.15, 0.12, 0.2, 1], forceSensitive=1)
stroke([(60 + x, 150 + 30 * math.sin(x / 40)) for x in range(0, 300, 6)], force=lambda t: 0.2 + 1.3 * math.sin(math.pi * t), kind="stylus")
# An eraser cut through the sun.
brush(kind="eraser", texture=None, pointSize=10, pointStep=1, opacity=1)
stroke([(340, 70 + 4 * math.sin(x / 8)) for x in range(340, 424, 6)][0:1] + [(x, 70 + 4 * math.sin(x / 8)) for x in range(346, 424, 6)])

with open('demo.json', 'w') as f:
    json.dump({"canvas": {"width": W, "height": H, "contentScaleFactor": 2}, "steps": steps}, f, indent=0)
