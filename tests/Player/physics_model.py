"""The physics scene's ray cast, done again with numpy on the scene's static boxes.

Reads the player's output on stdin and takes the ray of its "phys: ray OX OY OZ along DX DY DZ ..." line.
The boxes are those of Content/PhysicsData/physics.desc: the ground, 20 x 1 x 20 centred 0.5 below the
origin, and the crate, a unit box at (1, 0.5, 2) turned 30 degrees about y. Each box is cut by the slab
method in its own frame; the nearest cut in front of the origin wins. Prints
"NAME px py pz nx ny nz distance" in float64, or "miss".
"""
import sys

import numpy as np


def rotation_about_y(degrees):
    a = np.radians(degrees)
    c, s = np.cos(a), np.sin(a)
    return np.array([[c, 0.0, s], [0.0, 1.0, 0.0], [-s, 0.0, c]])


BOXES = [
    ("Ground", np.array([0.0, -0.5, 0.0]), np.array([10.0, 0.5, 10.0]), np.identity(3)),
    ("Crate", np.array([1.0, 0.5, 2.0]), np.array([0.5, 0.5, 0.5]), rotation_about_y(30.0)),
]


def cut(origin, direction, centre, half, turn):
    """The entry distance along a unit direction and the world normal of the face entered, or None."""
    o = turn.T @ (origin - centre)
    d = turn.T @ direction
    near, far, axis, sign = -np.inf, np.inf, -1, 0.0
    for i in range(3):
        if abs(d[i]) < 1e-15:
            if abs(o[i]) > half[i]:
                return None
            continue
        t1 = (-half[i] - o[i]) / d[i]
        t2 = (half[i] - o[i]) / d[i]
        entering = -1.0 if t1 < t2 else 1.0
        lo, hi = min(t1, t2), max(t1, t2)
        if lo > near:
            near, axis, sign = lo, i, entering
        far = min(far, hi)
    if near > far or near <= 0.0:
        return None
    local = np.zeros(3)
    local[axis] = sign
    return near, turn @ local


def main():
    for line in sys.stdin:
        if line.startswith("phys: ray "):
            words = line.split()
            origin = np.array([float(w) for w in words[2:5]])
            direction = np.array([float(w) for w in words[6:9]])
            break
    else:
        print("no ray line")
        return 1
    direction = direction / np.linalg.norm(direction)
    best = None
    for name, centre, half, turn in BOXES:
        found = cut(origin, direction, centre, half, turn)
        if found is not None and (best is None or found[0] < best[1]):
            best = (name, found[0], found[1])
    if best is None:
        print("miss")
        return 0
    name, distance, normal = best
    point = origin + distance * direction
    print(name, *("%.12g" % v for v in point), *("%.12g" % v for v in normal), "%.12g" % distance)
    return 0


if __name__ == "__main__":
    sys.exit(main())
