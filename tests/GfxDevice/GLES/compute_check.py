"""What a compute dispatch over a 16 x 16 grid must have written, and what a draw sampling its image shows.

    compute_check.py <buffer file> <pixels file> <tint blue byte>

Invocation (x, y) writes 3x + 7y + 1 into element 16y + x of the buffer (little-endian uint32) and
(x / 15, y / 15, tint, 1) into texel (x, y) of the image; the draw shows the image over a 16 x 16
viewport, rows bottom-up as read back, so pixel (x, y) is texel (x, y) stored as bytes rounded to nearest.
Exit status 1 when an element differs or a channel differs by more than 1.
"""
import sys

import numpy as np


def main(argv):
    values = np.fromfile(argv[1], dtype="<u4")
    pixels = np.fromfile(argv[2], dtype=np.uint8).reshape(16, 16, 4).astype(np.int64)
    tint = int(argv[3])
    y, x = np.mgrid[0:16, 0:16]
    expected_values = (3 * x + 7 * y + 1).reshape(-1)
    expected_pixels = np.stack([np.round(x / 15 * 255), np.round(y / 15 * 255), np.full_like(x, tint),
                                np.full_like(x, 255)], axis=-1).astype(np.int64)
    wrong = 0
    if values.shape != expected_values.shape or np.any(values != expected_values):
        print("buffer differs:", values[:8].tolist(), "...")
        wrong += 1
    off = np.any(np.abs(pixels - expected_pixels) > 1, axis=-1)
    if off.any():
        py, px = np.argwhere(off)[0]
        print(f"{int(off.sum())} pixels differ; first ({px}, {py}): {pixels[py, px].tolist()} != {expected_pixels[py, px].tolist()}")
        wrong += 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
