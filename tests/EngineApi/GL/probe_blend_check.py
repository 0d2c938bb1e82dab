"""What an object between two reflection probes of equal importance, neither inside the other, shows when
its shader mixes the two cubes it is given by the first one's weight.

    probe_blend_check.py <rgba file> <width> <height> <object box> <first probe> <second probe> <rect>

A box is six numbers, its lowest and highest corner; a probe is its box then the solid colour its cube
holds (three bytes). Each probe counts with the volume its box shares with the object's box, and the
object's colour is the volume-weighted mean of the two colours. The rect (four fractions of the target,
x0 y0 x1 y1, the first row at the bottom) shows that colour and the rest the clear colour (0, 0, 64).
Exit status 1 when a channel differs by more than 1.
"""
import sys

import numpy as np


def overlap(a, b):
    lo = np.maximum(a[:3], b[:3])
    hi = np.minimum(a[3:], b[3:])
    return float(np.prod(np.maximum(hi - lo, 0.0)))


def main(argv):
    path, width, height = argv[1], int(argv[2]), int(argv[3])
    values = [float(v) for v in argv[4:]]
    box = np.array(values[0:6])
    first, first_colour = np.array(values[6:12]), np.array(values[12:15]) / 255.0
    second, second_colour = np.array(values[15:21]), np.array(values[21:24]) / 255.0
    x0, y0, x1, y1 = values[24:28]
    v0, v1 = overlap(box, first), overlap(box, second)
    colour = np.round((first_colour * v0 + second_colour * v1) / (v0 + v1) * 255.0)
    expected = np.ones((height, width, 3)) * np.array([0.0, 0.0, 64.0])
    fx = (np.arange(width) + 0.5) / width
    fy = (np.arange(height) + 0.5) / height
    inside = (fx[None, :] > x0) & (fx[None, :] < x1) & (fy[:, None] > y0) & (fy[:, None] < y1)
    expected[inside] = colour
    got = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4)[..., :3].astype(np.float64)
    off = np.abs(got - expected).max(axis=-1) > 1
    print(f"shares {v0:.3f} and {v1:.3f}; blend {colour.astype(int).tolist()}; {int(off.sum())} pixels off")
    if off.any():
        row, col = np.argwhere(off)[0]
        print(f"pixel ({col}, {row}) is {got[row, col].tolist()}, expected {expected[row, col].tolist()}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
