"""A model of the selectable controls' move search, for the tests that compare with it.

stdin: blocks separated by a line "end"; each line of a block is one enabled control, in the order it
was enabled: "x y width height pivotx pivoty interactable mode" (anchored position, size and pivot of a
rect transform anchored at the centre of an unrotated parent centred on the origin; mode 0 none,
1 horizontal, 2 vertical, 3 automatic). stdout: one line per block with, for each control and each of
left, right, up, down, the index of the control the move reaches, or -1.

The arithmetic is single precision, as the engine's is.
"""
import sys

import numpy as np

f32 = np.float32
DIRECTIONS = [((-1, 0), 1), ((1, 0), 1), ((0, 1), 2), ((0, -1), 2)]


def rect(c):
    x, y, w, h, px, py = (f32(v) for v in c[:6])
    return x, y, w, h, px, py


def centre(c):
    x, y, w, h, px, py = rect(c)
    left, bottom = -px * w, -py * h
    return x + (left + w * f32(0.5)), y + (bottom + h * f32(0.5))


def edge(c, d):
    x, y, w, h, px, py = rect(c)
    dx, dy = f32(d[0]), f32(d[1])
    m = max(abs(dx), abs(dy))
    if dx != 0 or dy != 0:
        dx, dy = dx / m, dy / m
    left, bottom = -px * w, -py * h
    cx, cy = left + w * f32(0.5), bottom + h * f32(0.5)
    return x + (cx + w * dx * f32(0.5)), y + (cy + h * dy * f32(0.5))


def search(controls, i, d):
    ox, oy = edge(controls[i], d)
    best, best_score = -1, f32(-np.inf)
    for j, c in enumerate(controls):
        if j == i or not int(c[6]) or int(c[7]) == 0:
            continue
        cx, cy = centre(c)
        vx, vy = cx - ox, cy - oy
        dot = f32(d[0]) * vx + f32(d[1]) * vy
        if dot <= 0:
            continue
        score = dot / (vx * vx + vy * vy)
        if score > best_score:
            best, best_score = j, score
    return best


def main():
    block = []
    for line in sys.stdin:
        line = line.strip()
        if line == "end":
            out = []
            for i, c in enumerate(block):
                for d, bit in DIRECTIONS:
                    out.append(search(block, i, d) if int(c[7]) & bit else -1)
            print(" ".join(str(v) for v in out))
            block = []
        elif line:
            block.append([float(v) for v in line.split()])


main()
