"""Checks a blit read back from GL against numpy's own model of it, and writes the PNG to look at.

Arguments: <base path> <display size>. <base>.texels holds the 4x4 RGBA8 texture (rows bottom-up, as GL
takes them), <base>.pixels the display read-back (rows bottom-up). Point sampling over the whole
viewport repeats each texel over a (size / 4)-square block; the helper's plain variant writes alpha 1,
the alpha variant the texel's alpha.
"""
import sys

import numpy as np
from PIL import Image


def main():
    base, size = sys.argv[1], int(sys.argv[2])
    texels = np.fromfile(base + ".texels", dtype=np.uint8).reshape(4, 4, 4)
    pixels = np.fromfile(base + ".pixels", dtype=np.uint8).reshape(size, size, 4)
    block = size // 4
    expected = np.repeat(np.repeat(texels, block, axis=0), block, axis=1)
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
