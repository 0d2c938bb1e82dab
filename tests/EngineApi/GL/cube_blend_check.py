"""What a cube blend of two solid cubes must hold in every texel it read back.

    cube_blend_check.py <rgba file> <texel count> <t> <a r g b a> <b r g b a>

Each texel is A's colour and B's mixed by t with t clamped to 0..1, as normalised values, written back
as bytes with rounding to nearest. Exit status 1 when any channel differs by more than 1.
"""
import sys

import numpy as np


def main(argv):
    path, count, t = argv[1], int(argv[2]), float(argv[3])
    a = np.array([int(v) for v in argv[4:8]], dtype=np.float64) / 255.0
    b = np.array([int(v) for v in argv[8:12]], dtype=np.float64) / 255.0
    t = min(max(t, 0.0), 1.0)
    expected = np.round((a * (1.0 - t) + b * t) * 255.0).astype(np.int64)
    got = np.fromfile(path, dtype=np.uint8).reshape(count, 4).astype(np.int64)
    off = np.any(np.abs(got - expected[None, :]) > 1, axis=-1)
    if off.any():
        first = int(np.argmax(off))
        print(f"{int(off.sum())} texels differ; texel {first} is {got[first].tolist()}, expected {expected.tolist()}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
