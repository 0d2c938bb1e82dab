#!/usr/bin/python3
"""A numpy model of the mesh emitter shapes, written apart from the engine: the area-weighted triangle list
(largest first, equal areas in mesh order), and per new particle a vertex, an edge point or a surface point
drawn from the shape's generator, pushed off along the normal, the particle leaving along the (unit)
normal at its speed and its colour tinted by the vertex colours or the triangle's colour.

usage: mesh_shape_model.py CASES.json

Each case gives the mesh (positions, optional normals and colours, triangles), the shape settings
(placement mode, normal offset, whether mesh colours are used, the triangles' colour), the generator's seed,
the particles before (colour, speed), optionally a skin (kind 4, 2 or 1 bones per vertex, the weights
and bone indices per vertex, the bones' world matrices and bind poses), and what the engine made of them (position, velocity, colour). Prints
one line per case and exits 1 on any difference beyond 1e-4 (colours exact).
"""
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from particle_model import Random, F  # noqa: E402


def frac(r):
    return float(F(r.next() & 0x7FFFFF) * F(1.1920930e-7))


def to_rgba32(c):
    return [int(round(min(max(x, 0.0), 1.0) * 255.0)) for x in c]


def matrix(values):
    return np.array(values, dtype=np.float64).reshape(4, 4).T  # stored column by column


def posed(skin, P, N):
    """Each vertex moved by its blend of bone x bind-pose matrices: four weights, the first two
    renormalised, or the first bone alone; normals by the blend's upper 3x3, neither renormalised."""
    mats = [matrix(b) @ matrix(p) for b, p in zip(skin['bones'], skin['bindPoses'])]
    outP, outN = np.zeros_like(P), np.zeros_like(N)
    for v in range(len(P)):
        w, idx = skin['weights'][v], skin['indices'][v]
        if skin['kind'] == 1:
            pairs = [(1.0, idx[0])]
        elif skin['kind'] == 2:
            pairs = [(w[0] / (w[0] + w[1]), idx[0]), (w[1] / (w[0] + w[1]), idx[1])]
        else:
            pairs = list(zip(w, idx))
        m = sum(weight * mats[bone] for weight, bone in pairs)
        outP[v] = (m @ np.append(P[v], 1.0))[:3]
        outN[v] = m[:3, :3] @ N[v]
    return outP, outN


def model(case):
    mesh = case['mesh']
    P = np.array(mesh['positions'], dtype=np.float64)
    N = np.array(mesh['normals'], dtype=np.float64) if mesh.get('normals') else np.zeros_like(P)
    colours = mesh.get('colors') if case['useMeshColors'] else None
    t = mesh['triangles']
    triangles = []
    for k in range(0, len(t) - 2, 3):
        a, b, c = P[t[k]], P[t[k + 1]], P[t[k + 2]]
        triangles.append((0.5 * np.linalg.norm(np.cross(b - a, c - a)), (t[k], t[k + 1], t[k + 2])))
    order = sorted(range(len(triangles)), key=lambda i: -triangles[i][0])  # stable: ties keep mesh order
    tris = [triangles[i] for i in order]
    total = sum(a for a, _ in tris)
    if case.get('skin'):
        # The triangle list keeps the rest pose's areas; samples read the posed vertices.
        P, N = posed(case['skin'], P, N)
    r = Random()
    r.x, r.y, r.z, r.w = case['generator']
    tri_colour = case['triangleColor']
    out = []
    picked_zero = False
    for p in case['particles']:
        mode = case['placement']
        if mode == 0:
            corner = r.next() % (3 * len(tris))
            area, idx = tris[corner // 3]
            v = idx[corner % 3]
            pos, normal = P[v].copy(), N[v].copy()
            col = colours[v] if colours else tri_colour
        else:
            r1, r2, r3 = frac(r), frac(r), frac(r)
            target = (1 - r1) * total
            chosen, running = 0, 0.0
            for i, (area, _) in enumerate(tris):
                running += area
                if running >= target:
                    chosen = i
                    break
            area, idx = tris[chosen]
            picked_zero |= area == 0 and total > 0
            u, v = r2, r3
            if u + v > 1:
                u, v = 1 - u, 1 - v
            w = 1 - u - v
            weights = [u, v, w]
            if mode == 1:
                e = r.next() % 3
                weights = {0: [u + v / 2, 0, w + v / 2], 1: [0, v + u / 2, w + u / 2], 2: [u + w / 2, v + w / 2, 0]}[e]
            pos = sum(weights[k] * P[idx[k]] for k in range(3))
            normal = sum(weights[k] * N[idx[k]] for k in range(3))
            if colours:
                col = to_rgba32([sum(weights[k] * colours[idx[k]][ch] / 255.0 for k in range(3)) for ch in range(4)])
            else:
                col = tri_colour
        pos = pos + normal * case['normalOffset']
        n = np.linalg.norm(normal)
        direction = normal / n if n > 1e-5 else np.zeros(3)
        tinted = [(p['color'][ch] * (col[ch] + 1)) >> 8 for ch in range(4)]
        out.append((list(pos), list(direction * p['speed']), tinted))
    return out, picked_zero


def main():
    failed = 0
    for case in json.load(open(sys.argv[1])):
        expected, picked_zero = model(case)
        problems = []
        if picked_zero:
            problems.append('the model itself picked a zero-area triangle')
        for i, ((pos, vel, col), got) in enumerate(zip(expected, case['engine'])):
            if col != got['color']:
                problems.append('particle %d colour %r, the model says %r' % (i, got['color'], col))
            for what, e, g in (('position', pos, got['position']), ('velocity', vel, got['velocity'])):
                if any(abs(a - b) > 1e-4 * (1 + abs(a)) for a, b in zip(e, g)):
                    problems.append('particle %d %s %r, the model says %r' % (i, what, g, [round(x, 6) for x in e]))
            if problems:
                break
        if problems:
            failed += 1
            print('%s: %s' % (case['name'], '; '.join(problems[:2])))
        else:
            print('%s: %d particles agree' % (case['name'], len(expected)))
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
