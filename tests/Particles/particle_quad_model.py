#!/usr/bin/python3
"""A numpy model of the quads the particle geometry writes, apart from the engine: billboards (view, world
and local alignment, 2D and 3D rotation, pivots), stretched, horizontal and vertical billboards, the size
limits, texture-sheet frames and the vertex normals.

usage: particle_quad_model.py CASES.json

CASES.json is a list of cases; each gives the camera and system matrices (column-major, 16 floats), the
renderer settings, the particles and the vertices the engine wrote (13 numbers per vertex: position,
normal, packed colour, u, v, next u, next v, blend, 0). Prints one line per case and exits 1 when any
vertex differs by more than 1e-4 (relative to the scene's scale).
"""
import json
import math
import sys

import numpy as np


def mat(values):
    return np.array(values, dtype=np.float64).reshape(4, 4).T  # column-major in the file


def rot_z(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, -s, 0], [s, c, 0], [0, 0, 1]])


def rot_x(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[1, 0, 0], [0, c, -s], [0, s, c]])


def rot_y(a):
    c, s = math.cos(a), math.sin(a)
    return np.array([[c, 0, s], [0, 1, 0], [-s, 0, c]])


def direction(v):
    n = np.linalg.norm(v)
    return v / n if n > 0 else np.zeros(3)


def frame_uv(n, tiles_x, tiles_y):
    col, row = n % tiles_x, n // tiles_x
    u0 = col / tiles_x
    vb = 1.0 - 1.0 / tiles_y - row / tiles_y
    return u0, u0 + 1.0 / tiles_x, vb, vb + 1.0 / tiles_y


def model(case):
    view = mat(case['view'])
    l2w = mat(case['localToWorld'])
    emitter = mat(case['emitterRotation'])
    c2w = np.linalg.inv(view)
    l2c = view @ l2w
    rv, rc = view[:3, :3], c2w[:3, :3]
    r = case['renderer']
    mode = r['renderMode']
    pivot = np.array(r['pivot'], dtype=np.float64)
    if pivot @ pivot <= 1e-5:
        pivot = np.zeros(3)
    scale = np.array(case['particleScale'], dtype=np.float64)
    S = np.diag([scale[0], scale[2], scale[1]])
    cam_vel = rv @ np.array(case['cameraVelocity'], dtype=np.float64)
    tiles_x, tiles_y = case['tilesX'], case['tilesY']
    frames = tiles_x * tiles_y
    a, b = np.array([-1.0, 0, 0]), np.array([0, 0, 1.0])
    if mode == 3:
        b = np.array([0, 1.0, 0])
        w = rv @ np.array([0, 0, 1.0])
        k = np.array([w[2], 0, -w[0]])
        a = k / np.linalg.norm(k) if np.linalg.norm(k) > 1e-5 else np.zeros(3)
    axis_a, axis_b = rv @ a, rv @ b
    theta = r['normalDirection'] * math.pi / 2
    m = np.array([0, 0, 1.0])
    if mode in (2, 3):
        m = np.cross(axis_a, axis_b)
        m = m / np.linalg.norm(m) if np.linalg.norm(m) > 1e-5 else np.zeros(3)
        m = rv @ m
    normal_offset = rc @ (m * math.sin(theta))
    bend = math.cos(theta) * (math.sqrt(0.5) if mode == 0 else 1.0)
    align = {0: rc, 1: np.eye(3), 2: emitter[:3, :3]}[r['renderAlignment']]
    out = []
    for p in case['particles']:
        pos = np.array(p['position'], dtype=np.float64)
        pw = (l2w @ np.append(pos, 1.0))[:3]
        z = (l2c @ np.append(pos, 1.0))[2]
        s = p['size']
        lo = case['minSizeFactor'] * z + case['minSizeConstant']
        hi = case['maxSizeFactor'] * z + case['maxSizeConstant']
        h = max(s, lo) * 0.5 if lo >= 0 else 0.0
        if hi >= 0 and hi * 0.5 < h:
            h = hi * 0.5
        rx, ry, rz = p['rotation']
        if mode == 1:
            v = np.array(p['velocity'], dtype=np.float64) + np.array(p['animatedVelocity'], dtype=np.float64)
            vc = l2c[:3, :3] @ v - r['cameraVelocityScale'] * cam_vel
            pc = (view @ np.append(pw, 1.0))[:3]
            length = vc @ vc
            inv = 0.0 if length <= 1e-5 else 1.0 / math.sqrt(length)
            pc = pc + vc * inv * s * pivot[1]
            k = r['velocityScale'] + r['lengthScale'] * s * inv
            pt = pc - vc * k
            d = np.array([pc[2] * pt[1] - pc[1] * pt[2], pc[0] * pt[2] - pc[2] * pt[0]])
            d = d / np.linalg.norm(d) if np.linalg.norm(d) > 0 else np.zeros(2)
            sigma = np.array([h * d[0], h * d[1], 0.0])
            pc = pc + s * pivot[0] * sigma
            pt = pt + s * pivot[0] * sigma
            ph = (c2w @ np.append(pc, 1.0))[:3] if pivot.any() else pw
            sw = S @ rc @ sigma
            tw = (c2w @ np.append(pt, 1.0))[:3]
            corners = [ph + sw, tw + sw, tw - sw, ph - sw]
            c0 = c1 = sw
        elif mode in (2, 3):
            phi = rz + math.pi / 4
            M = S @ rc
            c0 = M @ (h * math.cos(phi) * axis_a + h * math.sin(phi) * axis_b)
            c1 = M @ (h * math.cos(phi) * axis_b - h * math.sin(phi) * axis_a)
            off = M @ (s * (pivot[0] * axis_a + pivot[1] * axis_b + np.array([0, 0, pivot[2]])))
            corners = [pw + off + c0, pw + off + c1, pw + off - c0, pw + off - c1]
            c0, c1 = c0 + off, c1 + off
        else:
            if case['uses3DRotation']:
                E = rot_y(-ry) @ rot_x(-rx) @ rot_z(-rz)
            else:
                E = rot_z(-rz)
            M = S @ align @ E
            eps = [(-1, 1), (1, 1), (1, -1), (-1, -1)]
            corners = [pw + M @ (s * pivot + h * np.array([ex, ey, 0.0])) for ex, ey in eps]
            c0, c1 = corners[0] - pw, corners[1] - pw
        d0, d1 = bend * direction(c0), bend * direction(c1)
        normals = [normal_offset + d0, normal_offset + d1, normal_offset - d0, normal_offset - d1]
        if 'sheetFrame' in p:
            t = p['sheetFrame'] * frames
            f = math.floor(t)
            blend = t - f
            cur, nxt = frame_uv(int(f), tiles_x, tiles_y), frame_uv(int(f) + 1, tiles_x, tiles_y)
        else:
            cur = nxt = (0.0, 1.0, 0.0, 1.0)
            blend = 0.0
        uv = lambda fr: [(fr[0], fr[3]), (fr[1], fr[3]), (fr[1], fr[2]), (fr[0], fr[2])]
        for k in range(4):
            out.append(list(corners[k]) + list(normals[k]) + [p['color']] + list(uv(cur)[k]) + list(uv(nxt)[k]) +
                       [blend, 0.0])
    return out


def main():
    cases = json.load(open(sys.argv[1]))
    failed = 0
    for case in cases:
        expected = np.array(model(case), dtype=np.float64).reshape(-1, 13)
        got = np.array(case['vertices'], dtype=np.float64).reshape(-1, 13)
        if expected.shape != got.shape:
            print('%s: %d vertices, the model makes %d' % (case['name'], len(got), len(expected)))
            failed += 1
            continue
        colour_bad = np.nonzero(expected[:, 6] != got[:, 6])[0]
        numbers = np.delete(np.arange(13), 6)
        diff = np.abs(expected[:, numbers] - got[:, numbers])
        tolerance = 1e-4 * (1.0 + np.abs(expected[:, numbers]))
        bad = np.argwhere(diff > tolerance)
        if len(bad) or len(colour_bad):
            failed += 1
            if len(bad):
                v, c = bad[0]
                print('%s: vertex %d (particle %d, corner %d) value %d is %r, the model says %r' %
                      (case['name'], v, v // 4, v % 4, numbers[c], got[v, numbers[c]], expected[v, numbers[c]]))
            else:
                print('%s: vertex %d colour differs' % (case['name'], colour_bad[0]))
        else:
            print('%s: %d vertices agree' % (case['name'], len(got)))
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
