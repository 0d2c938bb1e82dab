#!/usr/bin/python3
"""A numpy model of mesh particles, written apart from the engine: which of the meshes each particle shows,
the batches of fewer than 32768 vertices, and every copy's vertices (turned, scaled and placed, normals and
tangents turned, colours multiplied per byte, texture coordinates moved onto the sheet frame) and indices.

usage: mesh_particle_model.py CASES.json

Each case gives the meshes (positions, optional normals, tangents, colours and texture channels, triangle
indices), the particles (seed, position, rotation, axis, render size, render colour, sheet frame), the
settings (pivot, particle scale, local or world simulation, the sheet's tiles) and what the engine wrote:
the vertex format (stride, channel mask, texture channel widths), the vertex bytes, the indices and the
batch ends. Prints one line per case and exits 1 on any difference beyond 1e-4 (colours and indices exact).
"""
import json
import math
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from particle_model import Random, frac, F, MASK  # noqa: E402

MAX_BATCH = 32767


def choose(seed, k):
    if k <= 1:
        return 0
    r = frac(Random((seed - 1135456673) & MASK).next())
    for j in range(k):
        if F(j) / F(k) <= r <= F(j + 1) / F(k):
            return j
    return 0


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by, aw * by + ay * bw + az * bx - ax * bz,
            aw * bz + az * bw + ax * by - ay * bx, aw * bw - ax * bx - ay * by - az * bz)


def quat_matrix(q):
    x, y, z, w = q
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                     [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                     [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])


def rotation(p):
    rx, ry, rz = p['rotation']
    if p['uses3D']:
        about = lambda a, axis: tuple([math.sin(a / 2) if i == axis else 0.0 for i in range(3)] + [math.cos(a / 2)])
        q = quat_mul(quat_mul(about(ry, 1), about(rx, 0)), about(rz, 2))
    else:
        axis = np.array(p['axis'], dtype=np.float64)
        n = np.linalg.norm(axis)
        axis = axis / n if n > 1e-5 else np.array([0.0, 1.0, 0.0])
        s = math.sin(rz / 2)
        q = (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(rz / 2))
    return quat_matrix(q)


def model(case):
    meshes = case['meshes']
    k = len(meshes)
    s_ = case['settings']
    scale = np.array(s_['particleScale'], dtype=np.float64)
    pivot = np.array(s_['pivot'], dtype=np.float64)
    tiles_x, tiles_y = s_['tilesX'], s_['tilesY']
    eng = case['engine']
    mask = eng['channelMask']
    tex_dims = eng['texDims']
    tex_channels = sum(1 for c in range(4) if mask >> (3 + c) & 1)
    # The batches, as the set-up lays them out.
    ends = []
    total_v = total_i = start = 0
    stopped = False
    for kk, p in enumerate(case['particles']):
        m = meshes[choose(p['seed'], k)]
        v = len(m['positions'])
        if total_v + v >= start + MAX_BATCH + 1:
            ends.append([kk, total_v, total_i])
            start = total_v
            if len(ends) == 8:
                stopped = True
                break
        total_v += v
        total_i += len(m['triangles']) if len(m['triangles']) >= 3 else 0
    if not stopped:
        ends.append([len(case['particles']), total_v, total_i])
    vertices, indices = [], []
    batch = base = 0
    for p in case['particles']:
        m = meshes[choose(p['seed'], k)]
        nv = len(m['positions'])
        if base + nv > MAX_BATCH:
            if batch + 1 >= 8:
                break
            batch += 1
            base = 0
        size = p['size']
        o = size * np.array([pivot[0], -pivot[2], pivot[1]])
        R = rotation(p)
        cols = scale * size
        if not s_['local']:
            cols = cols * scale
        P = R * cols[None, :]
        pos = np.array(p['position'], dtype=np.float64)
        tint = p['color']
        for v in range(nv):
            out = list(P @ (np.array(m['positions'][v]) + o) + pos)
            if mask & 2:
                n = m['normals'][v] if m.get('normals') else [0.0, 0.0, 0.0]
                out += list(R @ np.array(n))
            mc = m['colors'][v] if m.get('colors') else 0xFFFFFFFF
            c = 0
            for shift in (0, 8, 16, 24):
                c |= ((((tint >> shift) & 255) * (((mc >> shift) & 255) + 1)) >> 8) << shift
            out.append(('colour', c))
            for j in range(tex_channels):
                ch = m['uvs'][j] if j < len(m['uvs']) else None
                values = [0.0] * tex_dims[j]
                own = 0
                if ch is not None:
                    own = ch['dim']
                    for d in range(min(own, tex_dims[j])):
                        values[d] = ch['values'][v * own + d]
                if s_['sheet']:
                    t = tiles_x * tiles_y * p['sheetFrame']
                    f = math.floor(t)
                    col, row = f % tiles_x, f // tiles_x
                    values[0] = values[0] / tiles_x + col / tiles_x
                    values[1] = values[1] / tiles_y + (1 - 1 / tiles_y - row / tiles_y)
                    if own >= 3:
                        values[2] = t - f
                out += values
            if mask & 128:
                t4 = m['tangents'][v] if m.get('tangents') else [0.0, 0.0, 0.0, 0.0]
                out += list(R @ np.array(t4[:3])) + [t4[3]]
            vertices.append(out)
        if len(m['triangles']) >= 3:
            indices += [base + x for x in m['triangles']]
        base += nv
    return ends, vertices, indices


def decode(case):
    eng = case['engine']
    raw = bytes.fromhex(eng['vertices'])
    stride = eng['stride']
    mask = eng['channelMask']
    tex_channels = sum(1 for c in range(4) if mask >> (3 + c) & 1)
    out = []
    for at in range(0, len(raw), stride):
        chunk = raw[at:at + stride]
        values = list(struct.unpack_from('<3f', chunk, 0))
        off = 12
        if mask & 2:
            values += list(struct.unpack_from('<3f', chunk, off))
            off += 12
        values.append(('colour', struct.unpack_from('<I', chunk, off)[0]))
        off += 4
        for j in range(tex_channels):
            d = eng['texDims'][j]
            values += list(struct.unpack_from('<%df' % d, chunk, off))
            off += 4 * d
        if mask & 128:
            values += list(struct.unpack_from('<4f', chunk, off))
            off += 16
        if off != stride:
            raise SystemExit('%s: the channels take %d bytes of a %d-byte stride' % (case['name'], off, stride))
        out.append(values)
    return out


def main():
    failed = 0
    for case in json.load(open(sys.argv[1])):
        ends, expected, indices = model(case)
        got = decode(case)
        eng = case['engine']
        problems = []
        if ends != eng['batches']:
            problems.append('batches %r, the model says %r' % (eng['batches'], ends))
        if indices != eng['indices']:
            first = next((i for i, (a, b) in enumerate(zip(indices, eng['indices'])) if a != b), min(len(indices), len(eng['indices'])))
            problems.append('indices differ from %d (%d written, the model has %d)' % (first, len(eng['indices']), len(indices)))
        if len(got) != len(expected):
            problems.append('%d vertices, the model makes %d' % (len(got), len(expected)))
        for v, (a, b) in enumerate(zip(expected, got)):
            if len(a) != len(b):
                problems.append('vertex %d has %d values, the model %d' % (v, len(b), len(a)))
                break
            bad = [(i, x, y) for i, (x, y) in enumerate(zip(a, b))
                   if (isinstance(x, tuple) and x != y) or (not isinstance(x, tuple) and abs(x - y) > 1e-4 * (1 + abs(x)))]
            if bad:
                problems.append('vertex %d value %d is %r, the model says %r' % (v, bad[0][0], bad[0][2], bad[0][1]))
                break
        if problems:
            failed += 1
            print('%s: %s' % (case['name'], '; '.join(problems)))
        else:
            print('%s: %d vertices, %d indices, %d batches agree' % (case['name'], len(got), len(indices), len(ends)))
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
