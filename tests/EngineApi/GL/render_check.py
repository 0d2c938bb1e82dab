"""The pictures the render bindings' GL tests must read back, computed from the scene description alone.

    render_check.py <rgba file> <width> <height> <out prefix> clear <r> <g> <b> <a> [rect <x0> <y0> <x1> <y1> <r> <g> <b> <a>]...
    render_check.py <rgba file> <width> <height> <out prefix> copy <source rgba file>
    render_check.py <rgba file> <width> <height> <out prefix> tiled <r> <g> <b> <a> <texture rgba file> <texture width>
        <texture height> <x0> <y0> <x1> <y1> <scale x> <scale y> <offset x> <offset y> <tint r> <tint g> <tint b> <tint a>

A tiled quad shows its texture (rows bottom-up, as uploaded) through texture coordinates running 0 to 1
across the quad, times the scale plus the offset, repeated and sampled nearest, each texel multiplied by
the tint (bytes / 255) over a cleared target.

Rectangles are in [0, 1] target coordinates (bottom-up rows, as the read-back gives them) and cover the
pixels whose centres lie inside. Both pictures are written as PNGs (top row first) beside the prefix; the
exit status is 1 when any pixel differs.
"""
import sys

import numpy as np
from PIL import Image


def main(argv):
    path, width, height, prefix, mode = argv[1], int(argv[2]), int(argv[3]), argv[4], argv[5]
    actual = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4)
    if mode == "copy":
        expected = np.fromfile(argv[6], dtype=np.uint8).reshape(height, width, 4)
    elif mode == "tiled":
        values = argv[6:]
        expected = np.empty((height, width, 4), dtype=np.uint8)
        expected[:, :] = [int(v) for v in values[:4]]
        tw, th = int(values[5]), int(values[6])
        texels = np.fromfile(values[4], dtype=np.uint8).reshape(th, tw, 4).astype(np.float64)
        x0, y0, x1, y1, sx, sy, ox, oy = (float(v) for v in values[7:15])
        tint = np.array([int(v) for v in values[15:19]], dtype=np.float64) / 255.0
        for row in range(height):
            cy = (row + 0.5) / height
            if not y0 < cy < y1:
                continue
            for column in range(width):
                cx = (column + 0.5) / width
                if not x0 < cx < x1:
                    continue
                u = (cx - x0) / (x1 - x0) * sx + ox
                v = (cy - y0) / (y1 - y0) * sy + oy
                texel = texels[int(np.floor(v * th)) % th, int(np.floor(u * tw)) % tw]
                expected[row, column] = np.round(texel * tint).astype(np.uint8)
    else:
        values = argv[6:]
        expected = np.empty((height, width, 4), dtype=np.uint8)
        expected[:, :] = [int(v) for v in values[:4]]
        values = values[4:]
        centres_x = (np.arange(width) + 0.5) / width
        centres_y = (np.arange(height) + 0.5) / height
        while values:
            assert values[0] == "rect", values
            x0, y0, x1, y1 = (float(v) for v in values[1:5])
            colour = [int(v) for v in values[5:9]]
            inside_x = (centres_x > x0) & (centres_x < x1)
            inside_y = (centres_y > y0) & (centres_y < y1)
            expected[np.ix_(inside_y, inside_x)] = colour
            values = values[9:]
    Image.fromarray(actual[::-1].copy(), "RGBA").save(prefix + "-actual.png")
    Image.fromarray(expected[::-1].copy(), "RGBA").save(prefix + "-expected.png")
    differing = np.argwhere(np.any(actual != expected, axis=2))
    if len(differing):
        y, x = differing[0]
        print(f"{len(differing)} pixels differ; first at ({x}, {y}): {actual[y, x]} != {expected[y, x]}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
