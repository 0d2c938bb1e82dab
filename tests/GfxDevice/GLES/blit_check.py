"""Checks a blit read back from GL against numpy's own model of it, and writes the PNG to look at.

Arguments: <base path> <display size> [<x y w h> <dx dy dw dh>]. <base>.texels holds the 4x4 RGBA8
texture (rows bottom-up, as GL takes them), <base>.pixels the display read-back (rows bottom-up). Without
a region the whole texture covers the whole display; with one, texels x..x+w, y..y+h cover the
destination rectangle of a display cleared to zero. Point sampling takes the texel under each pixel
centre; the alpha variant of the helper keeps the texel's alpha.
"""
import sys

import numpy as np
from PIL import Image


def main():
    base, size = sys.argv[1], int(sys.argv[2])
    texels = np.fromfile(base + ".texels", dtype=np.uint8).reshape(4, 4, 4)
    pixels = np.fromfile(base + ".pixels", dtype=np.uint8).reshape(size, size, 4)
    region = [int(v) for v in sys.argv[3:11]] if len(sys.argv) >= 11 else [0, 0, 4, 4, 0, 0, size, size]
    x, y, w, h, dx, dy, dw, dh = region
    expected = np.zeros((size, size, 4), dtype=np.uint8)
    columns = x + np.floor((np.arange(dw) + 0.5) * w / dw).astype(int)
    rows = y + np.floor((np.arange(dh) + 0.5) * h / dh).astype(int)
    expected[dy:dy + dh, dx:dx + dw] = texels[rows][:, columns]
    Image.fromarray(pixels[::-1]).save(base + ".png")
    if not np.array_equal(pixels, expected):
        wrong = np.argwhere(np.any(pixels != expected, axis=2))
        y, x = wrong[0]
        print("%d pixels differ; first at (%d, %d): got %s, expected %s" % (
            len(wrong), x, y, pixels[y, x].tolist(), expected[y, x].tolist()))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
