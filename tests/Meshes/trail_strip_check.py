#!/usr/bin/python3
"""Recomputes trail strips with numpy from their inputs alone and compares them with the engine's vertices.

usage: trail_strip_check.py <case file>

Case file, one case after another:
    case <points M> <start width> <end width>
    w2c <16 floats>          world to camera, column by column
    c2w <16 floats>          camera to world, column by column
    colors <20 bytes>        five colours r g b a, head first
    point <x> <y> <z>        M lines, the head first
    vertex <x> <y> <z> <r> <g> <b> <a> <u> <v>    2 M lines: what the engine wrote

Positions and texture coordinates must agree within 1e-5, colours exactly. Prints one line per
disagreement and exits 1 when there is any; prints "ok <cases>" otherwise.
"""
import sys

import numpy as np


def affine(matrix, point):
    return matrix[:3, :3] @ point + matrix[:3, 3]


def gradient(colors, t):
    # The fraction is taken in 32-bit floats, as the strip's parameter is one.
    v = int(np.float32(t) * np.float32(262143.0))
    k = min(v >> 16, 3)
    f = (v >> 8) & 255
    # Two channels per 32-bit word, in wrap-around arithmetic: a falling channel borrows from its
    # neighbour's bits before the mask takes them off.
    c0 = int.from_bytes(bytes(colors[k]), "little")
    c1 = int.from_bytes(bytes(colors[k + 1]), "little")
    m = 0xFFFFFFFF
    low = ((c0 & 0x00FF00FF) + ((((c1 & 0x00FF00FF) - (c0 & 0x00FF00FF)) & m) * f & m) // 256) & 0x00FF00FF
    high = ((c0 & 0xFF00FF00) + ((((c1 >> 8) & 0x00FF00FF) - ((c0 >> 8) & 0x00FF00FF)) & m) * f) & 0xFF00FF00
    return list((low | high).to_bytes(4, "little"))


def expected_strip(m, start, end, w2c, c2w, colors, points):
    cam = [affine(w2c, p) for p in points]
    out = []
    d = np.zeros(3)
    for i in range(m):
        c = cam[i]
        if i + 1 < m:
            d = c - cam[i + 1]
        s = np.array([c[1] * d[2] - c[2] * d[1], c[2] * d[0] - c[0] * d[2]])
        length = np.hypot(s[0], s[1])
        if length != 0:
            s = s / length
        t = np.float32(i) / np.float32(m - 1)
        w = ((1 - float(t)) * start + float(t) * end) * 0.5
        colour = gradient(colors, t)
        for sign, v in ((-1.0, 1.0), (1.0, 0.0)):
            p = affine(c2w, np.array([c[0] + sign * w * s[0], c[1] + sign * w * s[1], c[2]]))
            out.append((p, colour, (float(t), v)))
    return out


def main():
    lines = [line.split() for line in open(sys.argv[1]) if line.strip()]
    at = 0
    cases = 0
    problems = []
    while at < len(lines):
        head = lines[at]
        assert head[0] == 'case', head
        m, start, end = int(head[1]), float(head[2]), float(head[3])
        w2c = np.array([float(x) for x in lines[at + 1][1:]]).reshape(4, 4).T
        c2w = np.array([float(x) for x in lines[at + 2][1:]]).reshape(4, 4).T
        raw = [int(x) for x in lines[at + 3][1:]]
        colors = [raw[i * 4:i * 4 + 4] for i in range(5)]
        at += 4
        points = [np.array([float(x) for x in lines[at + i][1:]]) for i in range(m)]
        at += m
        got = lines[at:at + 2 * m]
        at += 2 * m
        want = expected_strip(m, start, end, w2c, c2w, colors, points)
        for n, (row, (p, colour, uv)) in enumerate(zip(got, want)):
            assert row[0] == 'vertex', row
            position = np.array([float(x) for x in row[1:4]])
            rgba = [int(x) for x in row[4:8]]
            tex = np.array([float(x) for x in row[8:10]])
            if not np.allclose(position, p, rtol=0, atol=1e-5):
                problems.append('case %d vertex %d: position %s, numpy %s' % (cases, n, position, p))
            if rgba != colour:
                problems.append('case %d vertex %d: colour %s, numpy %s' % (cases, n, rgba, colour))
            if not np.allclose(tex, uv, rtol=0, atol=1e-5):
                problems.append('case %d vertex %d: uv %s, numpy %s' % (cases, n, tex, uv))
        cases += 1
    for line in problems:
        print(line)
    if problems:
        sys.exit(1)
    print('ok', cases)


main()
