#!/usr/bin/python3
"""A model of joint values and limb solving written from the rules alone, in numpy (double precision),
with the runtime's polynomial trigonometry written out as the rules give it.

Reads one case per line on stdin; the first word names it:
  fwd  kind preQ(4) postQ(4) sgn(3) min(3) max(3) q(4)       -> the joint value x y z
  inv  kind preQ(4) postQ(4) sgn(3) min(3) max(3) v(3)       -> the rotation x y z w
  ik   kind preQ(4) postQ(4) sgn(3) min(3) max(3)            (the joint axes of the middle node)
       then 4 local xforms of 10 numbers (t xyz, q xyz w, s xyz) for root, a, b, c (a chain),
       target(3) weight                                     -> local q of a and b (8 numbers), then the
                                                               global position of c from them (3 numbers)
  tol                                                        -> the bounds of the approximations against
                                                               the true functions, one per line of names
"""
import sys

import numpy as np

TURNS = 0.15915494
MAX_HALF = 1.5707954


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array([aw * bx + ax * bw + ay * bz - az * by,
                     aw * by + ay * bw + az * bx - ax * bz,
                     aw * bz + az * bw + ax * by - ay * bx,
                     aw * bw - ax * bx - ay * by - az * bz])


def conj(q):
    return np.array([-q[0], -q[1], -q[2], q[3]])


def unit(v):
    n = np.dot(v, v)
    return v / np.sqrt(n) if n > 0 else np.array([0.0, 0.0, 0.0, 1.0])


def rotate(q, v):
    p = np.array([v[0], v[1], v[2], 0.0])
    return qmul(qmul(q, p), conj(q))[:3]


def poly(u):
    return u * (6.2831855 - 41.283184 * u * u + 76.03546 * u ** 4)


def cos_t(t):
    return poly(0.25 - abs(t - np.rint(t)))


def sin_t(t):
    s = t - 0.25
    return poly(0.25 - abs(s - np.rint(s)))


def atan2_a(a, b):
    m = min(abs(a), abs(b)) / max(abs(a), abs(b), 1.17549435e-38)
    p = m * (0.970562756 - 0.18951416 * m * m)
    if abs(a) > abs(b):
        p = 1.5707963705 - p
    if b < 0:
        p = 3.1415927410 - p
    return np.copysign(p, a)


def asin_a(s):
    a = abs(s)
    return np.copysign(1.57045996 - np.sqrt(max(1 - a, 0.0)) * (1.57045996 - 0.202755004 * a + 0.0472595990 * s * s), s)


def acos_a(x):
    return 1.5707963705 - asin_a(x)


def log2_a(x):
    m, e = np.frexp(x)  # x = m 2^e with m in [0.5, 1)
    f = 2 * m - 1
    return (e - 1) + 1.4379071 * f + f * f * (0.19438113 * f - 0.6322882)


def exp2_a(y):
    y = max(y, -127.0)
    n = np.floor(y)
    g = y - n
    power = 0.0 if n <= -127 else 2.0 ** n
    return (1 + 0.6822701 * g + 0.31772992 * g * g) * power


def limit_scale(a, lo, hi):
    if a < 0:
        return a / -lo if lo < 0 else (a if lo > 0 else 0.0)
    return a / hi if hi > 0 else (a if hi < 0 else 0.0)


def limit_unscale(v, lo, hi):
    if v < 0:
        return -v * lo if lo < 0 else (v if lo > 0 else 0.0)
    return v * hi if hi > 0 else (v if hi < 0 else 0.0)


class Axes:
    def __init__(self, n):
        self.kind = int(n[0])
        self.pre = np.array(n[1:5])
        self.post = np.array(n[5:9])
        self.sgn = np.array(n[9:12])
        self.lo = np.array(n[12:15])
        self.hi = np.array(n[15:18])


AXES_WORDS = 18


def to_value(ax, q):
    r = unit(qmul(qmul(conj(ax.pre), q), ax.post))
    if ax.kind == 3:
        s = 2 * (r[0] * r[2] - r[3] * r[1])
        x, y, z, w = r
        if s * s < 0.99999595:
            ang = [atan2_a(2 * (y * z + w * x), w * w - x * x - y * y + z * z), -asin_a(s),
                   atan2_a(2 * (x * y + w * z), w * w + x * x - y * y - z * z)]
        else:
            s = min(max(s, -1.0), 1.0)
            k = y * y + z * z
            ang = [atan2_a(8 * w * x * k, 4 * k * (w * w - x * x)), -asin_a(s), 0.0]
    else:
        w = r[3] if r[3] != 0 else 1e-6
        h = r[:3] / w
        d = 1 + h[0] ** 2
        if ax.kind == 1:
            v = [h[0], (h[1] - h[2] * h[0]) / d, (h[2] + h[1] * h[0]) / d]
        elif ax.kind == 2:
            v = [h[0], (h[1] + h[2] * h[0]) / d, (h[2] - h[1] * h[0]) / d]
        else:
            v = list(h)
        ang = [2 * np.arctan(-v[i] if ax.sgn[i] < 0 else v[i]) for i in range(3)]
    return np.array([limit_scale(ang[i], ax.lo[i], ax.hi[i]) for i in range(3)])


def half_tangent(a):
    m = abs(a) + np.pi
    wrapped = m - np.trunc(m / (2 * np.pi)) * 2 * np.pi - np.pi
    if a < 0:
        wrapped = -wrapped
    half = min(max(wrapped * 0.5, -MAX_HALF), MAX_HALF)
    t = half * TURNS
    return sin_t(t) / cos_t(t)


def to_rotation(ax, v):
    if ax.kind == 3:
        t = np.array(v) * 0.5 * TURNS
        c = [cos_t(x) for x in t]
        s = [sin_t(x) for x in t]
        r = np.array([s[0] * c[1] * c[2] - c[0] * s[1] * s[2], c[0] * s[1] * c[2] + s[0] * c[1] * s[2],
                      c[0] * c[1] * s[2] - s[0] * s[1] * c[2], c[0] * c[1] * c[2] + s[0] * s[1] * s[2]])
    else:
        tau = [half_tangent(limit_unscale(v[i], ax.lo[i], ax.hi[i])) for i in range(3)]
        tau = [-tau[i] if ax.sgn[i] < 0 else tau[i] for i in range(3)]
        if ax.kind == 1:
            h = [tau[0], tau[1] + tau[0] * tau[2], tau[2] - tau[0] * tau[1]]
        elif ax.kind == 2:
            h = [tau[0], tau[1] - tau[0] * tau[2], tau[2] + tau[0] * tau[1]]
        else:
            h = tau
        r = unit(np.array([h[0], h[1], h[2], 1.0]))
    return unit(qmul(qmul(ax.pre, r), conj(ax.post)))


def to_global(parent, local):
    pt, pq, ps = parent
    lt, lq, ls = local
    return (pt + rotate(pq, ps * lt), unit(qmul(pq, lq)), ps * ls)


def to_local(parent, glob):
    pt, pq, ps = parent
    gt, gq, gs = glob
    return (rotate(conj(pq), gt - pt) / ps, unit(qmul(conj(pq), gq)), gs / ps)


def globals_of(local):
    out = [local[0]]
    for i in range(1, len(local)):
        out.append(to_global(out[i - 1], local[i]))
    return out


def shortest_arc(f, t):
    c = np.cross(f, t)
    return np.array([c[0], c[1], c[2], np.dot(f, t) + np.sqrt(np.dot(f, f) * np.dot(t, t))])


def two_bone(ax_b, local, target, w):
    # Nodes: 0 root, 1 a, 2 b, 3 c.
    local = [list(x) for x in local]
    qa0, qb0 = local[1][1].copy(), local[2][1].copy()
    v = to_value(ax_b, local[2][1])
    local[2][1] = to_rotation(ax_b, [v[0], 0.0, v[2] * 0.9])
    g = globals_of(local)
    A, B, C = g[1][0], g[2][0], g[3][0]
    l1, l2 = np.linalg.norm(B - A), np.linalg.norm(C - B)
    d, dt = np.linalg.norm(C - A), np.linalg.norm(target - A)
    k0 = min(max((l1 * l1 + l2 * l2 - d * d) / (l1 * l2) / 2, -1.0), 1.0)
    k1 = min(max((l1 * l1 + l2 * l2 - dt * dt) / (l1 * l2) / 2, -1.0), 1.0)
    delta = acos_a(k0) - acos_a(k1)
    axis = np.cross(B - A, C - B)
    axis = axis / np.linalg.norm(axis)
    t = delta * 0.5 * TURNS
    s = np.array([*(axis * sin_t(t)), cos_t(t)])
    gbq = unit(qmul(s, g[2][1]))
    local[2][1] = to_local(g[1], (g[2][0], gbq, g[2][2]))[1]
    q = local[2][1]
    if np.dot(q, qb0) < 0:
        q = -q
    local[2][1] = unit(qb0 + (q - qb0) * w)
    g = globals_of(local)
    Y, F = g[3][0] - A, target - A
    r = unit(shortest_arc(Y, F))
    gaq = unit(qmul(r, g[1][1]))
    q = to_local(g[0], (g[1][0], gaq, g[1][2]))[1]
    k = exp2_a(4 * log2_a(1 - w)) if w < 1 else 0.0
    qa = -qa0 if np.dot(qa0, q) < 0 else qa0
    local[1][1] = unit(q + (qa - q) * k)
    g = globals_of(local)
    return list(local[1][1]) + list(local[2][1]) + list(g[3][0])


def tolerances():
    u = np.linspace(-0.25, 0.25, 200001)
    m = np.linspace(0, 1, 200001)
    h = np.linspace(-1.2, 1.2, 200001)
    rows = [
        ('sinT', max(abs(poly(x) - np.sin(2 * np.pi * x)) for x in u[::50])),
        ('atan2A', max(abs(atan2_a(x, 1.0) - np.arctan(x)) for x in m[::50])),
        ('asinA', max(abs(asin_a(x) - np.arcsin(x)) for x in m[::50])),
        ('halfAngle', max(abs(2 * np.arctan(half_tangent(2 * x)) - 2 * x) for x in h[::50])),
        ('log2A', max(abs(log2_a(x) - np.log2(x)) for x in 1 + m[::50])),
        ('exp2A', max(abs(exp2_a(-x) / 2 ** -x - 1) for x in m[::50])),
    ]
    for name, bound in rows:
        print(repr(float(bound)))  # in the order of the names above


def main():
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == 'tol':
            tolerances()
            continue
        n = [float(x) for x in words[1:]]
        ax = Axes(n[:AXES_WORDS])
        rest = n[AXES_WORDS:]
        if words[0] == 'fwd':
            out = to_value(ax, np.array(rest[:4]))
        elif words[0] == 'inv':
            out = to_rotation(ax, rest[:3])
            if out[3] < 0:
                out = -out
        else:
            local = []
            for i in range(4):
                x = rest[10 * i:10 * i + 10]
                local.append((np.array(x[0:3]), np.array(x[3:7]), np.array(x[7:10])))
            target = np.array(rest[40:43])
            out = two_bone(ax, local, target, rest[43])
        print(' '.join(repr(float(x)) for x in out))


if __name__ == '__main__':
    main()
