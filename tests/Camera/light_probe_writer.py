#!/usr/bin/python3
"""Bakes a light-probe asset with scipy's Delaunay tetrahedralization and writes it with Python's struct
module, apart from the engine's writers; then blends probes at random points with numpy alone, by
testing every cell rather than walking, so the engine's walk is checked against a search it shares
nothing with.

usage: light_probe_writer.py ORDER POINTS    ORDER is "<" or ">"; POINTS the number of query points.

Prints "258 <hex>": the asset's bytes (empty name, then the stored layout), then one line per query
point: "P x y z inside s0 .. s26" with the blended coefficients (inside 1 for a point in the hull).

The asset: 24 probes, near the cube's corners and random points in [-1, 1]^3 (seed 7); coefficient j
of probe i is a random number in [0, 1). Inner cells are scipy's simplices in order, their neighbours
scipy's (neighbour i opposite vertex i); each hull face gets an outer cell after them, its corners
ordered so that (p1 - p0) x (p2 - p0) points into the hull, its hull rays the normalised sum of the
outward normals of the faces around each hull probe, and the coefficients of the cubic whose root
sweeps the face through a point. Two probe sets, one map entry.
"""
import struct
import sys

import numpy as np
from scipy.spatial import Delaunay

ORDER = sys.argv[1] if len(sys.argv) > 1 else '<'
POINTS = int(sys.argv[2]) if len(sys.argv) > 2 else 1000

rng = np.random.RandomState(7)
corners = np.array([[x, y, z] for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)], dtype=np.float64)
corners += rng.uniform(-0.05, 0.05, size=corners.shape)  # no four cospherical, so no flat cell
positions = np.vstack([corners, rng.uniform(-0.9, 0.9, size=(16, 3))]).astype(np.float32).astype(np.float64)
count = len(positions)
coefficients = rng.uniform(0.0, 1.0, size=(count, 27)).astype(np.float32)

tri = Delaunay(positions)
inner = [list(map(int, s)) for s in tri.simplices]
neighbours = [list(map(int, n)) for n in tri.neighbors]

outer = []  # (corners, inner cell)
for cell, simplex in enumerate(inner):
    for i in range(4):
        if neighbours[cell][i] != -1:
            continue
        face = [simplex[j] for j in range(4) if j != i]
        p0, p1, p2 = positions[face]
        if np.dot(np.cross(p1 - p0, p2 - p0), positions[simplex[i]] - p0) < 0:
            face = [face[0], face[2], face[1]]
        neighbours[cell][i] = len(inner) + len(outer)
        outer.append((face, cell))

rays = np.zeros((count, 3))
for face, _ in outer:
    p0, p1, p2 = positions[face]
    n = -np.cross(p1 - p0, p2 - p0)
    n /= np.linalg.norm(n)
    for k in face:
        rays[k] += n
for k in range(count):
    if np.linalg.norm(rays[k]) > 0:
        rays[k] /= np.linalg.norm(rays[k])
rays = rays.astype(np.float32).astype(np.float64)


def sweep_polynomial(face, point):
    """Coefficients (c3, c2, c1, c0) of f(t) = (P - V0(t)) . ((V1(t) - V0(t)) x (V2(t) - V0(t)))."""
    p0, p1, p2 = positions[face]
    r0, r1, r2 = rays[face]
    e1, e2, d1, d2 = p1 - p0, p2 - p0, r1 - r0, r2 - r0
    n0, n1, n2 = np.cross(e1, e2), np.cross(e1, d2) + np.cross(d1, e2), np.cross(d1, d2)
    q = point - p0
    return (-np.dot(r0, n2), np.dot(q, n2) - np.dot(r0, n1), np.dot(q, n1) - np.dot(r0, n0), np.dot(q, n0))


def outer_matrix(face):
    """Rows a, b, c of the cubic t^3 + a t^2 + b t + c: each affine in P, so four coefficients a row."""
    base = np.array(sweep_polynomial(face, np.zeros(3)))
    rows = np.zeros((3, 4))
    for axis in range(3):
        unit = np.zeros(3)
        unit[axis] = 1.0
        rows[:, axis] = (np.array(sweep_polynomial(face, unit)) - base)[1:]
    rows[:, 3] = base[1:]
    return rows / base[0]


edge_cells = {}
for k, (face, _) in enumerate(outer):
    for j in range(3):
        edge = frozenset((face[(j + 1) % 3], face[(j + 2) % 3]))
        edge_cells.setdefault(edge, []).append(len(inner) + k)

cells = []  # (indices, neighbours, 3x4 rows)
for cell, simplex in enumerate(inner):
    p = positions[simplex]
    columns = np.column_stack([p[0] - p[3], p[1] - p[3], p[2] - p[3]])
    rows = np.zeros((3, 4))
    rows[:, :3] = np.linalg.inv(columns)
    cells.append((simplex, neighbours[cell], rows))
for k, (face, behind) in enumerate(outer):
    own = len(inner) + k
    across = []
    for j in range(3):
        edge = frozenset((face[(j + 1) % 3], face[(j + 2) % 3]))
        others = [c for c in edge_cells[edge] if c != own]
        across.append(others[0])
    cells.append((face + [-1], across + [behind], outer_matrix(face)))


class Out:
    def __init__(self):
        self.data = bytearray()

    def put(self, fmt, *values):
        self.data += struct.pack(ORDER + fmt, *values)

    def align(self):
        while len(self.data) % 4:
            self.data.append(0)


def hash_bytes(first):
    return bytes((first + i) % 256 for i in range(16))


o = Out()
o.put('i', 0)  # the name
o.put('i', len(cells))
for indices, around, rows in cells:
    o.put('4i', *indices)
    o.put('4i', *around)
    o.put('12f', *[float(rows[r][c]) for r in range(3) for c in range(4)])
o.put('i', count)
for ray in rays:
    o.put('3f', *ray)
o.put('i', 2)  # probe sets
o.data += hash_bytes(200)
o.put('2i', 0, 8)
o.data += hash_bytes(100)
o.put('2i', 8, 16)
o.put('i', count)
for p in positions:
    o.put('3f', *p)
o.put('i', 1)  # the map
o.data += hash_bytes(50)
o.put('i', 3)
o.put('i', count)
for c in coefficients:
    o.put('27f', *c)
print(258, o.data.hex())


def barycentric(a, b, c, p):
    v0, v1, v2 = b - a, c - a, p - a
    d00, d01, d11, d20, d21 = v0 @ v0, v0 @ v1, v1 @ v1, v2 @ v0, v2 @ v1
    den = d00 * d11 - d01 * d01
    v = (d11 * d20 - d01 * d21) / den
    w = (d00 * d21 - d01 * d20) / den
    return np.array([1 - v - w, v, w])


def blend(point):
    simplex = int(tri.find_simplex(point))
    if simplex >= 0:
        s = inner[simplex]
        p = positions[s]
        w = np.linalg.solve(np.column_stack([p[0] - p[3], p[1] - p[3], p[2] - p[3]]), point - p[3])
        weights = np.append(w, 1 - w.sum())
        return 1, weights @ coefficients[s].astype(np.float64)
    for face, _ in outer:
        p0, p1, p2 = positions[face]
        if np.dot(point - p0, np.cross(p2 - p0, p1 - p0)) < 0:
            continue
        for t in np.roots(sweep_polynomial(face, point)):
            if abs(t.imag) > 1e-9 or t.real < -1e-6:
                continue
            v = positions[face] + t.real * rays[face]
            w = barycentric(v[0], v[1], v[2], point)
            if (w >= -1e-7).all():
                return 0, w @ coefficients[face].astype(np.float64)
    return None


# Half the points near the probes, half up to a hull's width outside them.
path = np.vstack([rng.uniform(-1.0, 1.0, size=(POINTS // 2, 3)), rng.uniform(-2.0, 2.0, size=(POINTS - POINTS // 2, 3))])
path = path.astype(np.float32).astype(np.float64)
for point in path:
    found = blend(point)
    if found is None:
        continue
    inside, sh = found
    print('P', *['%.9g' % v for v in point], inside, *['%.9g' % v for v in sh])
