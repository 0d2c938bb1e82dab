"""The camera test's check, written apart from the capture kit: the synthetic camera's frame n has, at
pixel (x, y) counted from the top row, blue 4x + n, green 4y + 2n, red 8(x xor y), alpha 255 (mod 256).

  check DUMP   DUMP holds the frame number (int64), width and height (int32 each) and the RGBA rows
               the device read back from a quad drawn with the web-cam texture, the bottom row first
Prints "ok" when the picture is the pattern's, else where it differs first.
"""
import struct
import sys

import numpy as np


def pattern(width, height, n):
    y, x = np.mgrid[0:height, 0:width]
    rgba = np.empty((height, width, 4), dtype=np.uint8)
    rgba[..., 0] = (8 * (x ^ y)) % 256
    rgba[..., 1] = (4 * y + 2 * n) % 256
    rgba[..., 2] = (4 * x + n) % 256
    rgba[..., 3] = 255
    return rgba


def check(dump):
    data = open(dump, "rb").read()
    n, width, height = struct.unpack_from("<qii", data, 0)
    shown = np.frombuffer(data, dtype=np.uint8, count=width * height * 4, offset=16).reshape(height, width, 4)
    # The texture's first row is the picture's top; the quad shows it at the bottom of the read-back.
    expected = pattern(width, height, n)
    wrong = np.argwhere((shown != expected).any(axis=2))
    if len(wrong) == 0:
        print("ok")
    else:
        yy, xx = wrong[0]
        print("frame %d: %d pixels differ, first at row %d column %d: %s, not %s" %
              (n, len(wrong), yy, xx, shown[yy, xx], expected[yy, xx]))


if __name__ == "__main__":
    check(sys.argv[2])
