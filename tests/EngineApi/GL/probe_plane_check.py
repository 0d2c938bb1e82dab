"""What a 2D reflection probe's texture must hold: the flat quads in front of it seen by an orthographic
camera that sits at the probe's position plus its forward axis times the near clip, looks back along
the negated forward axis with the negated up axis as its up, and spans the probe's x scale either side
across and its y scale either side up and down.

    probe_plane_check.py <rgba file> <resolution> <px py pz> <fx fy fz> <ux uy uz> <sx sy> <near>
                         <background r g b> [<x0 y0 x1 y1 z r g b>]...

Each quad lies in the plane of its z, its corners' x and y given; colours are bytes. A texel shows the
nearest quad its ray meets, else the background. The first row read back is the image's bottom (the
camera's -up side). Exit status 1 when a channel differs by more than 1.
"""
import sys

import numpy as np


def main(argv):
    path, size = argv[1], int(argv[2])
    v = [float(a) for a in argv[3:]]
    p, f, u = np.array(v[0:3]), np.array(v[3:6]), np.array(v[6:9])
    sx, sy, near = max(abs(v[9]), 0.01), max(abs(v[10]), 0.01), v[11]
    background = np.array(v[12:15])
    quads = [v[i:i + 8] for i in range(15, len(v), 8)]
    look, up = -f / np.linalg.norm(f), -u / np.linalg.norm(u)
    right = np.cross(up, look)
    eye = p + f / np.linalg.norm(f) * near
    centres = -1.0 + (np.arange(size) + 0.5) * 2.0 / size
    x, y = np.meshgrid(centres, centres)  # y grows with the row index: row 0 is the bottom
    start = eye + right * (x[..., None] * sx) + up * (y[..., None] * sy)
    expected = np.ones((size, size, 3)) * background
    depth = np.full((size, size), np.inf)
    for x0, y0, x1, y1, z, r, g, b in quads:
        t = (z - start[..., 2]) / look[2]
        hit = start + look * t[..., None]
        inside = (t > 0) & (hit[..., 0] > x0) & (hit[..., 0] < x1) & (hit[..., 1] > y0) & (hit[..., 1] < y1) & (t < depth)
        expected[inside] = [r, g, b]
        depth[inside] = t[inside]
    got = np.fromfile(path, dtype=np.uint8).reshape(size, size, 4)[..., :3].astype(np.float64)
    off = np.abs(got - expected).max(axis=-1) > 1
    if off.any():
        row, col = np.argwhere(off)[0]
        print(f"{int(off.sum())} texels off; texel ({col}, {row}) is {got[row, col].tolist()}, "
              f"expected {expected[row, col].tolist()}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
