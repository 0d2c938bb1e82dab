"""numpy's picture of a skinned arm, written apart from the engine, checked against a frame read back.

Arguments: <base path> <display size>. <base>.scene is text:
  vertex x y z                      rest positions (clip space, the view and projection are identity)
  skin w0 w1 b0 b1                  two weights and two bone indices per vertex, in vertex order
  triangle i j k                    indices
  bone parent tx ty tz degrees      local translation and rotation about z, parent -1 for the root;
                                    given in rest pose first, then again (same count) as posed
<base>.pixels holds the display read-back (RGBA8 rows bottom-up). The bind poses are the inverses of the
rest world matrices; a vertex moves by w0 x M[b0] + w1 x M[b1] with M = posed world x bind pose (weights
divided by their sum). A pixel is lit when its centre is inside a skinned triangle; pixels whose centre
lies within 1e-3 pixel of an edge are not compared. Prints "box" and the skinned mesh's bounds from its
bones (each bone's box of the vertices it moves, in bind space, moved by its posed world matrix as a box
is: centre as a point, extent by the absolute 3x3), then the count of differing pixels.
"""
import math
import sys

import numpy as np


def local(tx, ty, tz, degrees):
    a = math.radians(degrees)
    m = np.identity(4)
    m[0, 0], m[0, 1], m[1, 0], m[1, 1] = math.cos(a), -math.sin(a), math.sin(a), math.cos(a)
    m[0:3, 3] = (tx, ty, tz)
    return m


def worlds(bones):
    out = []
    for parent, tx, ty, tz, degrees in bones:
        m = local(tx, ty, tz, degrees)
        out.append(m if parent < 0 else out[parent] @ m)
    return out


def main():
    base, size = sys.argv[1], int(sys.argv[2])
    vertices, skins, triangles, bones = [], [], [], []
    for line in open(base + ".scene"):
        w = line.split()
        if not w:
            continue
        if w[0] == "vertex":
            vertices.append([float(x) for x in w[1:4]])
        elif w[0] == "skin":
            skins.append(([float(w[1]), float(w[2])], [int(w[3]), int(w[4])]))
        elif w[0] == "triangle":
            triangles.append([int(x) for x in w[1:4]])
        elif w[0] == "bone":
            bones.append((int(w[1]), float(w[2]), float(w[3]), float(w[4]), float(w[5])))
    half = len(bones) // 2
    rest, posed = worlds(bones[:half]), worlds(bones[half:])
    bind = [np.linalg.inv(m) for m in rest]
    skin = [posed[b] @ bind[b] for b in range(half)]
    points = []
    boxes = [[np.full(3, np.inf), np.full(3, -np.inf)] for _ in range(half)]
    for v, (weights, indices) in zip(vertices, skins):
        p = np.array(v + [1.0])
        s = weights[0] + weights[1]
        m = (weights[0] / s) * skin[indices[0]] + (weights[1] / s) * skin[indices[1]]
        points.append((m @ p)[0:3])
        for weight, b in zip(weights, indices):
            if weight > 0:
                q = (bind[b] @ p)[0:3]
                boxes[b][0] = np.minimum(boxes[b][0], q)
                boxes[b][1] = np.maximum(boxes[b][1], q)
    low, high = np.full(3, np.inf), np.full(3, -np.inf)
    for b, (lo, hi) in enumerate(boxes):
        if not np.all(np.isfinite(lo)):
            continue
        centre, extent = (lo + hi) / 2, (hi - lo) / 2
        moved = (posed[b] @ np.append(centre, 1.0))[0:3]
        reach = np.abs(posed[b][0:3, 0:3]) @ extent
        low, high = np.minimum(low, moved - reach), np.maximum(high, moved + reach)
    print("box", *["%.9g" % x for x in list((low + high) / 2) + list((high - low) / 2)])

    ys, xs = np.mgrid[0:size, 0:size]
    px, py = xs + 0.5, ys + 0.5
    lit = np.zeros((size, size), dtype=bool)
    unsure = np.zeros((size, size), dtype=bool)
    for i, j, k in triangles:
        corners = [((points[n][0] + 1) * size / 2, (points[n][1] + 1) * size / 2) for n in (i, j, k)]
        edges = []
        for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
            length = math.hypot(bx - ax, by - ay)
            edges.append(((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / length)
        edges = np.stack(edges)
        inside = np.all(edges > 0, axis=0) | np.all(edges < 0, axis=0)
        lit |= inside
        unsure |= np.any(np.abs(edges) < 1e-3, axis=0)
    pixels = np.fromfile(base + ".pixels", dtype=np.uint8).reshape(size, size, 4)
    drawn = pixels[:, :, 0] > 127
    print(int(np.count_nonzero((drawn != lit) & ~unsure)), int(np.count_nonzero(lit)))


if __name__ == "__main__":
    main()
