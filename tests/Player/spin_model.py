"""Replays the spin scene's turns with numpy and prints the pose they reach.

Reads the player's output on stdin; each "spin: op ..." line is one operation on a transform without a
parent, applied in the order printed:
  op self X Y Z   rotation = rotation * q   (a turn about the transform's own axes)
  op world X Y Z  rotation = q * rotation   (a turn about the world's axes)
  op move X Y Z   position += rotation applied to (X, Y, Z)
where q turns by the given degrees about the one axis whose angle is not zero (the scene turns about
one axis at a time). Prints "x y z qx qy qz qw" of the final pose, in float64.
"""
import sys

import numpy as np


def multiply(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array([aw * bx + ax * bw + ay * bz - az * by,
                     aw * by + ay * bw + az * bx - ax * bz,
                     aw * bz + az * bw + ax * by - ay * bx,
                     aw * bw - ax * bx - ay * by - az * bz])


def axis_turn(degrees):
    angles = np.radians(np.array(degrees, dtype=np.float64))
    nonzero = np.flatnonzero(angles)
    if len(nonzero) > 1:
        raise SystemExit("a turn about more than one axis: %r" % (degrees,))
    q = np.array([0.0, 0.0, 0.0, 1.0])
    if len(nonzero) == 1:
        axis = nonzero[0]
        q[axis] = np.sin(angles[axis] / 2)
        q[3] = np.cos(angles[axis] / 2)
    return q


def rotate(q, v):
    p = multiply(multiply(q, np.array([v[0], v[1], v[2], 0.0])), q * np.array([-1, -1, -1, 1]))
    return p[:3]


def main():
    position = np.zeros(3)
    rotation = np.array([0.0, 0.0, 0.0, 1.0])
    for line in sys.stdin:
        words = line.split()
        if len(words) != 6 or words[:2] != ["spin:", "op"]:
            continue
        values = [float(w) for w in words[3:]]
        if words[2] == "self":
            rotation = multiply(rotation, axis_turn(values))
        elif words[2] == "world":
            rotation = multiply(axis_turn(values), rotation)
        elif words[2] == "move":
            position = position + rotate(rotation, values)
        else:
            raise SystemExit("unknown operation: " + line)
    print(" ".join("%.9f" % v for v in list(position) + list(rotation)))


if __name__ == "__main__":
    main()
