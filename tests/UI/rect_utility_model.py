#!/usr/bin/python3
"""Redoes RectTransformUtility's pixel snapping and rectangle hit tests with numpy, in double precision,
from the transforms' local poses (never from the engine's matrices).

Input lines:
- `pose NAME PX PY PZ QX QY QZ QW SX SY SZ`: a transform's local pose. NAME chains are given top down.
- `snap S OX OY CHAIN RX RY RW RH P1X P1Y P2X P2Y`: a snap case: scale factor S, canvas rectangle position
  (OX, OY), CHAIN = comma-separated pose names from the canvas's child down to the element, the element's
  rectangle, two points to adjust. Prints `snap L B W H QX1 QY1 QX2 QY2` and a `margin M` line: the least
  distance of any floor argument from a whole number (results nearer a tie may round either way).
- `hit CHAIN RX RY RW RH PX PY`: no camera; CHAIN from the root down to the element. Prints `hit 0|1 M`,
  M the distance of the point from the nearest edge.
- `ray CHAIN RX RY RW RH OX OY OZ DX DY DZ`: the camera's ray. Prints `ray 0|1 M`, M the least
  barycentric distance from a triangle edge of the nearer decision.
"""
import sys

import numpy as np

poses = {}


def trs(p):
    px, py, pz, qx, qy, qz, qw, sx, sy, sz = p
    x, y, z, w = qx, qy, qz, qw
    r = np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                  [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                  [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])
    m = np.eye(4)
    m[:3, :3] = r @ np.diag([sx, sy, sz])
    m[:3, 3] = [px, py, pz]
    return m


def chain_matrix(names):
    m = np.eye(4)
    for n in names:
        m = m @ trs(poses[n])
    return m


def project(m, v):
    h = m @ np.array([v[0], v[1], v[2], 1.0])
    if abs(h[3]) > 1e-7:
        return h[:3] / h[3]
    return np.zeros(3)



def snap_case(words):
    s, ox, oy = map(float, words[1:4])
    names = words[4].split(",")
    rx, ry, rw, rh, p1x, p1y, p2x, p2y = map(float, words[5:13])
    e = chain_matrix(names)
    einv = np.linalg.inv(e)
    margins = []
    # The parent offset: every ancestor between the canvas and the element.
    off = np.zeros(2)
    for n in names[:-1]:
        p = poses[n]
        for axis in range(2):
            a = p[axis] * s + 0.4999
            margins.append(abs(a - round(a)))
            off[axis] += np.floor(a) - p[axis] * s
    off /= s

    def snap(x, y):
        c = project(e, (x + off[0], y + off[1], 0.0))
        ax = s * c[0] - ox + 0.5
        ay = s * c[1] - oy + 0.5
        margins.append(abs(ax - round(ax)))
        margins.append(abs(ay - round(ay)))
        c[0] = (ox + np.floor(ax)) / s
        c[1] = (oy + np.floor(ay)) / s
        return project(einv, c)

    left = snap(rx, ry + rh / 2)
    bottom = snap(rx + rw / 2, ry)
    right = snap(rx + rw, ry + rh / 2)
    top = snap(rx + rw / 2, ry + rh)
    q1 = snap(p1x, p1y)
    q2 = snap(p2x, p2y)
    values = [left[0], bottom[1], right[0] - left[0], top[1] - bottom[1], q1[0], q1[1], q2[0], q2[1]]
    print("snap " + " ".join("%.9g" % v for v in values))
    print("margin %.9g" % min(margins))


def corners(names, rx, ry, rw, rh):
    m = chain_matrix(names)
    local = [(rx, ry), (rx, ry + rh), (rx + rw, ry + rh), (rx + rw, ry)]
    return [(m @ np.array([x, y, 0.0, 1.0]))[:3] for x, y in local]


def hit_case(words):
    names = words[1].split(",")
    rx, ry, rw, rh, px, py = map(float, words[2:8])
    c = [v[:2] for v in corners(names, rx, ry, rw, rh)]
    p = np.array([px, py])
    inside = False
    for a, b in ((c[1], c[0]), (c[2], c[1]), (c[3], c[2]), (c[0], c[3])):
        if (p[1] < a[1]) != (p[1] < b[1]) and p[0] < a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]):
            inside = not inside
    dist = []
    for a, b in ((c[0], c[1]), (c[1], c[2]), (c[2], c[3]), (c[3], c[0])):
        d = b - a
        t = np.clip(np.dot(p - a, d) / np.dot(d, d), 0, 1)
        dist.append(np.linalg.norm(a + t * d - p))
    near = min(dist)
    print("hit %d %.9g" % (1 if inside or near == 0 else 0, near))


def ray_case(words):
    names = words[1].split(",")
    rx, ry, rw, rh = map(float, words[2:6])
    o = np.array(list(map(float, words[6:9])))
    d = np.array(list(map(float, words[9:12])))
    c = corners(names, rx, ry, rw, rh)
    hit = False
    margin = np.inf
    for a, b, cc in ((c[0], c[1], c[2]), (c[0], c[2], c[3])):
        # Solve o + t d = a + u (b - a) + v (cc - a).
        m = np.column_stack([-d, b - a, cc - a])
        t, u, v = np.linalg.solve(m, o - a)
        bary = min(u, v, 1 - u - v)
        inside = bary >= 0 and t >= 0
        hit = hit or inside
        margin = min(margin, abs(bary))
    print("ray %d %.9g" % (1 if hit else 0, margin))


for line in sys.stdin:
    w = line.split()
    if not w:
        continue
    if w[0] == "pose":
        poses[w[1]] = list(map(float, w[2:12]))
    elif w[0] == "snap":
        snap_case(w)
    elif w[0] == "hit":
        hit_case(w)
    elif w[0] == "ray":
        ray_case(w)
