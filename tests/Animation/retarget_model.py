#!/usr/bin/python3
"""A model of retargeting a human pose onto the synthetic humanoid, written from the rules alone in numpy
(double precision), over joint_model.py's joint conversions and avatar_writer.py's description of the
humanoid. Run with the folder of both on sys.path.

Reads one case per line on stdin:
  removed-count removed-bones... scale has-tdof has-muscle-pose avatarX(10) pose [muscle-pose]
where a frame is t xyz, q xyzw, s xyz (10 numbers) and a pose is its root frame, four goal frames, 52
muscles and 7 translation offsets of 3 numbers. Prints per case one line: the 25 local frames of the human
skeleton (10 numbers each, q with w >= 0), the work pose's root frame (10) and its four goal positions (3
each).
"""
import sys

import numpy as np

import avatar_writer
import joint_model as jm

# The body plan: muscles on the z, y and x axis of each bone, -1 for none.
BONE_MUSCLES = [(-1, -1, -1), (18, 19, 20), (26, 27, 28), (21, -1, 22), (29, -1, 30), (23, 24, -1),
                (31, 32, -1), (0, 1, 2), (3, 4, 5), (6, 7, 8), (9, 10, 11), (34, 35, -1),
                (43, 44, -1), (36, 37, 38), (45, 46, 47), (39, -1, 40), (48, -1, 49), (41, 42, -1),
                (50, 51, -1), (25, -1, -1), (33, -1, -1), (12, 13, -1), (14, 15, -1), (16, 17, -1)]
TDOF = [(7, 0), (8, 7), (9, 8), (1, 0), (2, 0), (11, 8), (12, 8)]  # bone, the bone it moves in
HIPS, LUL, RUL, LLL, RLL, LF, RF, SPINE, CHEST, NECK, HEAD, LSH, RSH, LUA, RUA, LLA, RLA, LH, RH = range(19)


class Human:
    def __init__(self, removed, scale, tdof):
        c = avatar_writer.sample('synth')[0]['human']
        self.parents, _, axes, self.axes_ids = c['skeleton']
        self.axes = []
        for kind, sgn, lo, hi, length, pre, post in axes:
            a = jm.Axes([kind, *pre, *post, *sgn, *lo, *hi])
            a.length = length
            self.axes.append(a)
        self.ref = [(np.array(t[:3]), np.array(q), np.array(s[:3])) for t, q, s in c['pose']]
        self.bones = list(c['bones'])
        for b in removed:
            self.bones[b] = -1
        self.mass = [avatar_writer.f32(avatar_writer.f32(m) / avatar_writer.MASS_SUM) for m in avatar_writer.RAW_MASS]
        self.scale = scale
        self.tdof = tdof

    def has(self, b):
        return self.bones[b] >= 0

    def axes_of(self, node):
        i = self.axes_ids[node]
        return None if i < 0 else self.axes[i]

    def post(self, node):
        a = self.axes_of(node)
        return np.array([0.0, 0.0, 0.0, 1.0]) if a is None else a.post


def frame(n):
    return (np.array(n[0:3]), jm.unit(np.array(n[3:7])), np.array(n[7:10]))


def read_pose(n):
    root = frame(n[0:10])
    goals = [frame(n[10 + 10 * g:20 + 10 * g]) for g in range(4)]
    muscles = list(n[50:102])
    tdof = [np.array(n[102 + 3 * i:105 + 3 * i]) for i in range(7)]
    return dict(root=root, goals=goals, muscles=muscles, tdof=tdof), n[123:]


def fold(h, m):
    m = list(m)

    def move(into, source, share):
        m[into] += share * m[source]
        m[source] = 0.0
    if not h.has(NECK):
        for i in range(3):
            move(9 + i, 6 + i, 1.0)
    if not h.has(CHEST):
        for i in range(3):
            move(i, 3 + i, 1.0)
    if not h.has(LSH):
        move(36, 34, 0.15)
        move(37, 35, 0.28125)
    if not h.has(RSH):
        move(45, 43, 0.15)
        move(46, 44, 0.28125)
    return m


def muscles_to_local(h, m, local):
    for bone in range(1, 24):
        node = h.bones[bone]
        if node < 0:
            continue
        z, y, x = (0.0 if k < 0 else m[k] for k in BONE_MUSCLES[bone])
        t, _, s = local[node]
        local[node] = (t, jm.to_rotation(h.axes_of(node), [x, y, z]), s)


def globals_of(h, local):
    out = []
    for i, x in enumerate(local):
        out.append(x if h.parents[i] < 0 else jm.to_global(out[h.parents[i]], x))
    return out


def body_frame(h, g):
    def P(b):
        return g[h.bones[b]][0]

    def mid(a, b):
        return (P(a) + P(b)) * 0.5
    total, centre = 0.0, np.zeros(3)
    for b in range(24):
        if not h.has(b):
            continue
        if b == HIPS:
            c = (P(LUL) + P(RUL) + P(SPINE)) / 3
        elif b in (LUL, RUL, LLL, RLL):
            c = mid(b, b + 2)
        elif b == SPINE:
            c = mid(SPINE, CHEST) if h.has(CHEST) else P(SPINE) * 0.1 + (P(LUA) + P(RUA)) * 0.45
        elif b == CHEST:
            if h.has(NECK) and h.has(LSH) and h.has(RSH):
                c = (P(CHEST) + P(NECK) + P(LSH) + P(RSH)) * 0.25
            else:
                c = (P(CHEST) + P(LUA) + P(RUA)) / 3
        elif b == NECK:
            c = mid(NECK, HEAD)
        elif b in (LSH, RSH, LUA, RUA, LLA, RLA):
            c = mid(b, b + 2)
        else:
            c = P(b)
        total += h.mass[b]
        centre = centre + h.mass[b] * c
    u = mid(LUA, RUA) - mid(LUL, RUL)
    u = u / np.linalg.norm(u)
    r = (P(RUL) - P(LUL)) + (P(RUA) - P(LUA))
    r = r / np.linalg.norm(r)
    z = np.cross(r, u)
    x = np.cross(u, z)
    # The rotation of the (near-orthonormal) basis x, u, z: the four-branch matrix conversion.
    X, Y, Z = x, u, z
    if X[0] < 0:
        if Y[1] - Z[2] >= 0:
            q = [Y[0] + X[1], 1 - X[0] + Y[1] - Z[2], Y[2] + Z[1], Z[0] - X[2]]
        else:
            q = [Z[0] + X[2], Y[2] + Z[1], 1 - X[0] - Y[1] + Z[2], X[1] - Y[0]]
    else:
        if Y[1] + Z[2] >= 0:
            q = [Y[2] - Z[1], Z[0] - X[2], X[1] - Y[0], 1 + X[0] + Y[1] + Z[2]]
        else:
            q = [1 + X[0] - Y[1] - Z[2], Y[0] + X[1], Z[0] + X[2], Y[2] - Z[1]]
    # The human's reference orientation is the identity.
    return (centre / total, jm.unit(np.array(q)), np.ones(3))


def apply_tdof(h, pose, local):
    for i, (bone, parent_bone) in enumerate(TDOF):
        b, a = h.bones[bone], h.bones[parent_bone]
        if a < 0 or b < 0:
            continue
        # a relative to its parent, b below a.
        chain = [b]
        while chain[-1] != a:
            chain.append(h.parents[chain[-1]])
        g = {}
        prev = (np.zeros(3), np.array([0.0, 0.0, 0.0, 1.0]), np.ones(3))
        for n in reversed(chain):
            prev = jm.to_global(prev, local[n])
            g[n] = prev
        d = pose['tdof'][i] * h.scale * g[a][2]
        p = jm.unit(jm.qmul(g[a][1], h.post(a)))
        gb = (g[b][0] + jm.rotate(p, d), g[b][1], g[b][2])
        local[b] = jm.to_local(g[h.parents[b]], gb)


def retarget(h, pose, muscle_pose, avatar):
    def to_avatar(x):
        return jm.to_global(avatar, (x[0] * h.scale, x[1], x[2]))
    root = to_avatar(pose['root'])
    source = muscle_pose if muscle_pose else pose
    goals = []
    for gi, x in enumerate(source['goals']):
        t, q, s = to_avatar(x)
        if gi < 2:
            node = h.bones[LF if gi == 0 else RF]
            if node >= 0 and h.axes_of(node) is not None:
                t = t - jm.rotate(q, np.array([s[0] * h.axes_of(node).length, 0, 0]))
        goals.append(t)
    local = list(h.ref)
    muscles_to_local(h, fold(h, pose['muscles']), local)
    g = globals_of(h, local)
    body = body_frame(h, g)
    hips = h.bones[HIPS]
    inverse = jm.conj(body[1])
    local[hips] = (jm.rotate(inverse, g[hips][0] - body[0]), jm.unit(jm.qmul(inverse, g[hips][1])), g[hips][2])
    final = pose
    if muscle_pose:
        final = muscle_pose
        muscles_to_local(h, fold(h, muscle_pose['muscles']), local)
    if h.tdof:
        apply_tdof(h, final, local)
    local[0] = root
    return local, root, goals


def words(x):
    return [repr(float(v)) for v in x]


def main():
    for line in sys.stdin:
        n = [float(v) for v in line.split()]
        if not n:
            continue
        k = int(n[0])
        removed = [int(v) for v in n[1:1 + k]]
        scale, tdof, has_muscles = n[1 + k], n[2 + k] != 0, n[3 + k] != 0
        rest = n[4 + k:]
        avatar = frame(rest[0:10])
        pose, rest = read_pose(rest[10:])
        muscle_pose = read_pose(rest)[0] if has_muscles else None
        h = Human(removed, scale, tdof)
        local, root, goals = retarget(h, pose, muscle_pose, avatar)
        out = []
        for t, q, s in local + [root]:
            out += words(t) + words(-q if q[3] < 0 else q) + words(s)
        for t in goals:
            out += words(t)
        print(' '.join(out))


if __name__ == '__main__':
    main()
