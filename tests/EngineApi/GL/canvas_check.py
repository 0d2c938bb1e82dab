"""The picture a canvas scene must read back, computed from the quads it draws, in drawing order.

    canvas_check.py <rgba file> <width> <height> <out prefix> <clear r> <g> <b>
        [stencil <ref> <op> <comparison> <colour mask> <read mask> <write mask>]
        [quad <x0> <y0> <x1> <y1> <r> <g> <b> <a>]...

A stencil entry sets the state of the quads after it (before any, the stencil is untouched and every
channel written): a pixel is drawn where (ref & read) compares with (stencil & read) by the comparison
(equal 3, always 8), and then the operation (keep 0, zero 1, replace 2) writes the write-mask bits of
its result; the colour mask's bits are alpha 1, blue 2, green 4, red 8. The stencil starts cleared.
Quads are in target pixels (bottom-up rows, as the read-back gives them) and cover the pixels whose
centres lie inside; each is blended over what is there as source alpha and one minus source alpha, the
colour being the bytes the canvas writes (its colour times the group alphas, each channel rounded to a
byte). The target's alpha is not compared. Both pictures are written as PNGs (top row first) beside the
prefix; the exit status is 1 when a colour channel differs by more than one step of rounding.
"""
import sys

import numpy as np
from PIL import Image


def main(argv):
    path, width, height, prefix = argv[1], int(argv[2]), int(argv[3]), argv[4]
    actual = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4)
    values = argv[5:]
    expected = np.zeros((height, width, 3), dtype=np.float64)
    expected[:, :] = [int(v) for v in values[:3]]
    values = values[3:]
    centres_x = np.arange(width) + 0.5
    centres_y = np.arange(height) + 0.5
    stencil = np.zeros((height, width), dtype=np.int64)
    ref, op, comparison, colour_mask, read, write = 0, 0, 8, 15, 255, 0
    while values:
        if values[0] == "stencil":
            ref, op, comparison, colour_mask, read, write = (int(v) for v in values[1:7])
            values = values[7:]
            continue
        assert values[0] == "quad", values
        x0, y0, x1, y1 = (float(v) for v in values[1:5])
        colour = np.array([int(v) for v in values[5:9]], dtype=np.float64)
        values = values[9:]
        inside = ((centres_y > y0) & (centres_y < y1))[:, None] & ((centres_x > x0) & (centres_x < x1))[None, :]
        assert comparison in (3, 8), comparison
        if comparison == 3:
            inside &= (stencil & read) == (ref & read)
        assert op in (0, 1, 2), op
        if op != 0:
            result = 0 if op == 1 else ref
            stencil[inside] = (stencil[inside] & ~write) | (result & write)
        alpha = colour[3] / 255.0
        blended = colour[:3] * alpha + expected[inside] * (1.0 - alpha)
        # Red, green and blue are mask bits 8, 4 and 2.
        for channel, bit in enumerate((8, 4, 2)):
            if colour_mask & bit:
                expected[inside, channel] = blended[:, channel]
    expected = np.round(expected)
    Image.fromarray(actual[::-1, :, :3]).save(prefix + "-actual.png")
    Image.fromarray(expected[::-1].astype(np.uint8)).save(prefix + "-expected.png")
    worst = np.abs(actual[:, :, :3].astype(np.int32) - expected.astype(np.int32)).max()
    if worst > 1:
        bad = np.argwhere(np.abs(actual[:, :, :3].astype(np.int32) - expected.astype(np.int32)).max(axis=2) > 1)
        y, x = bad[0]
        print("pixel (%d, %d): %s, expected %s" % (x, y, actual[y, x, :3], expected[y, x]))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
