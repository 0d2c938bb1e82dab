"""Checks a frame read back from the device against numpy's own model of it, and writes the PNG.

Arguments: <base path> <display size>. <base>.pixels holds the display read-back (RGBA8 rows bottom-up,
as GL reads them); <base>.scene is text: the clear colour, then one line per primitive drawn in order:
"triangle r g b a x0 y0 x1 y1 x2 y2" (vertices in pixels) with "replace" or "add" blending. A pixel is
covered when its centre is inside the triangle (no centre may lie on an edge: the scene is made so).
Colours are quantised to 8 bits as GL stores them; additive blending adds and clamps the stored bytes.
"""
import sys

import numpy as np
from PIL import Image


def quantise(values):
    return np.clip(np.floor(np.asarray(values, dtype=np.float64) * 255.0 + 0.5), 0, 255).astype(np.int64)


def coverage(size, vertices):
    ys, xs = np.mgrid[0:size, 0:size]
    px, py = xs + 0.5, ys + 0.5
    (x0, y0), (x1, y1), (x2, y2) = vertices
    edges = []
    for (ax, ay), (bx, by) in (((x0, y0), (x1, y1)), ((x1, y1), (x2, y2)), ((x2, y2), (x0, y0))):
        edges.append((bx - ax) * (py - ay) - (by - ay) * (px - ax))
    edges = np.stack(edges)
    if np.min(np.abs(edges)) < 1e-3:
        raise SystemExit("a pixel centre lies on an edge: the scene must avoid that")
    return np.all(edges > 0, axis=0) | np.all(edges < 0, axis=0)


def main():
    base, size = sys.argv[1], int(sys.argv[2])
    pixels = np.fromfile(base + ".pixels", dtype=np.uint8).reshape(size, size, 4)
    lines = open(base + ".scene").read().split("\n")
    image = np.zeros((size, size, 4), dtype=np.int64)
    image[:, :] = quantise([float(v) for v in lines[0].split()])
    for line in lines[1:]:
        words = line.split()
        if not words:
            continue
        mode = words[1]
        color = quantise([float(v) for v in words[2:6]])
        coords = [float(v) for v in words[6:12]]
        inside = coverage(size, [(coords[0], coords[1]), (coords[2], coords[3]), (coords[4], coords[5])])
        if mode == "replace":
            image[inside] = color
        else:
            image[inside] = np.minimum(image[inside] + color, 255)
    expected = image.astype(np.uint8)
    Image.fromarray(pixels[::-1]).save(base + ".png")
    Image.fromarray(expected[::-1]).save(base + ".expected.png")
    if not np.array_equal(pixels, expected):
        wrong = np.argwhere(np.any(pixels != expected, axis=2))
        y, x = wrong[0]
        print("%d pixels differ; first at (%d, %d): got %s, expected %s" % (
            len(wrong), x, y, pixels[y, x].tolist(), expected[y, x].tolist()))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
