"""What each face of a cube map rendered from the centre of a six-colour sky must hold.

    cube_faces_check.py <rgba file> <size>

The file holds the six faces (+X, -X, +Y, -Y, +Z, -Z) one after another, size x size RGBA bytes each,
rows as read back. Every texel's direction follows OpenGL's cube-map addressing
(the major axis, then s and t from the face table); the sky shows +z red, -z green, +x blue, -x yellow,
+y magenta and -y cyan along the axis the direction points along most. Exit status 1 when any channel
differs by more than 1.
"""
import sys

import numpy as np

COLOURS = {(0, 1): (0, 0, 255), (0, -1): (255, 255, 0), (1, 1): (255, 0, 255), (1, -1): (0, 255, 255),
           (2, 1): (255, 0, 0), (2, -1): (0, 255, 0)}


def directions(face, s, t):
    # s and t in -1..1 across the face, as the addressing table maps them back to a direction.
    one = np.ones_like(s)
    return [
        np.stack([one, -t, -s], axis=-1),
        np.stack([-one, -t, s], axis=-1),
        np.stack([s, one, t], axis=-1),
        np.stack([s, -one, -t], axis=-1),
        np.stack([s, -t, one], axis=-1),
        np.stack([-s, -t, -one], axis=-1),
    ][face]


def main(argv):
    path, size = argv[1], int(argv[2])
    faces = np.fromfile(path, dtype=np.uint8).reshape(6, size, size, 4).astype(np.int64)
    centres = (np.arange(size) + 0.5) / size * 2.0 - 1.0
    s = np.tile(centres, (size, 1))
    t = np.tile(centres[:, None], (1, size))
    wrong = 0
    for face in range(6):
        ray = directions(face, s, t)
        axis = np.argmax(np.abs(ray), axis=-1)
        sign = np.sign(np.take_along_axis(ray, axis[..., None], axis=-1)[..., 0]).astype(int)
        expected = np.zeros((size, size, 3), dtype=np.int64)
        for (k, sg), colour in COLOURS.items():
            expected[(axis == k) & (sign == sg)] = colour
        got = faces[face, :, :, :3]
        off = int(np.any(np.abs(got - expected) > 1, axis=-1).sum())
        if off:
            print(f"face {face}: {off} texels differ; first texel {got[0, 0].tolist()}")
        wrong += off
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
