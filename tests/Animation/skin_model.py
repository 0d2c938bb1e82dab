#!/usr/bin/python3
"""A model of the skin matrices of one skinned renderer, written from the rules alone, in numpy (double
precision, plain 4 x 4 matrices).

Reads one case per line on stdin: the node count n, then n pose matrices (the 3 x 4 top of each, row by
row), the root node, the bone count m, m bone nodes, the mode (0 the pose matrices as they are, 1 relative
to the root, 2 relative to the root and times the bind poses), and for mode 2 m bind poses (3 x 4 tops,
row by row). Prints per case one line: the m skin matrices (3 x 4 tops, row by row).

The root inverse: the rows of the inverse of the root's 3 x 3 part (the first two rows taken as the x and
y axes when the determinant is below 1e-6 in size) made orthonormal in order, the third the cross product
of the first two; its translation minus that rotation applied to the root's translation. A bone node
outside the pose gives the identity; a root node outside the pose gives the identity root inverse.
"""
import sys

import numpy as np

EPSILON = 1e-6


def matrix(numbers):
    m = np.eye(4)
    m[:3, :] = np.array(numbers, dtype=float).reshape(3, 4)
    return m


def root_inverse(root):
    a3 = root[:3, :3]
    u, v = np.array([1.0, 0, 0]), np.array([0, 1.0, 0])
    if abs(np.linalg.det(a3)) >= EPSILON:
        inverse = np.linalg.inv(a3)
        u, v = inverse[0], inverse[1]
    a, b = np.array([1.0, 0, 0]), np.array([0, 1.0, 0])
    if np.linalg.norm(u) > EPSILON:
        unit = u / np.linalg.norm(u)
        w = v - np.dot(unit, v) * unit
        if np.linalg.norm(w) > EPSILON:
            a, b = unit, w / np.linalg.norm(w)
    rotation = np.array([a, b, np.cross(a, b)])
    out = np.eye(4)
    out[:3, :3] = rotation
    out[:3, 3] = -rotation @ root[:3, 3]
    return out


def main():
    for line in sys.stdin:
        values = line.split()
        if not values:
            continue
        at = 0

        def take(count):
            nonlocal at
            taken = values[at:at + count]
            at += count
            return taken

        n = int(take(1)[0])
        pose = [matrix(take(12)) for _ in range(n)]
        root = int(take(1)[0])
        m = int(take(1)[0])
        nodes = [int(x) for x in take(m)]
        mode = int(take(1)[0])
        binds = [matrix(take(12)) for _ in range(m)] if mode == 2 else []
        inverse = root_inverse(pose[root]) if 0 <= root < n else np.eye(4)
        out = []
        for i, node in enumerate(nodes):
            if node >= n:
                skin = np.eye(4)
            elif mode == 0:
                skin = pose[node]
            elif mode == 1:
                skin = inverse @ pose[node]
            else:
                skin = inverse @ pose[node] @ binds[i]
            out.extend(skin[:3, :].reshape(-1))
        print(" ".join("%.9g" % x for x in out))


if __name__ == "__main__":
    main()
