#!/usr/bin/python3
"""A model of skeleton pose conversions written from the rules alone, in numpy (double precision, plain
4 x 4 matrices for the matrix form).

Reads one skeleton per line on stdin: the node count n, n parent indices, then n local xforms of
10 numbers each (t x y z, q x y z w, s x y z). Prints per skeleton one line:
the global xforms (10 numbers each: t, q normalised with w >= 0, s), then the global 4 x 4 matrices built
from the local xforms (the 3 x 4 top of each, row by row), then the local xforms recovered from the
global ones (10 numbers each, q with w >= 0).
"""
import sys

import numpy as np


def qmul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array([aw * bx + ax * bw + ay * bz - az * by,
                     aw * by + ay * bw + az * bx - ax * bz,
                     aw * bz + az * bw + ax * by - ay * bx,
                     aw * bw - ax * bx - ay * by - az * bz])


def conj(q):
    return np.array([-q[0], -q[1], -q[2], q[3]])


def rotate(q, v):
    p = np.array([v[0], v[1], v[2], 0.0])
    return qmul(qmul(q, p), conj(q))[:3]


def unit(q):
    return q / np.linalg.norm(q)


def canonical(q):
    return -q if q[3] < 0 else q


def matrix(t, q, s):
    # The rotation matrix of a unit quaternion, from the rotation of the three axes.
    m = np.eye(4)
    for k in range(3):
        axis = np.zeros(3)
        axis[k] = 1.0
        m[:3, k] = rotate(unit(q), axis) * s[k]
    m[:3, 3] = t
    return m


def main():
    for line in sys.stdin:
        numbers = [float(x) for x in line.split()]
        if not numbers:
            continue
        n = int(numbers[0])
        parents = [int(x) for x in numbers[1:1 + n]]
        data = numbers[1 + n:]
        local = []
        for i in range(n):
            x = data[10 * i:10 * i + 10]
            local.append((np.array(x[0:3]), unit(np.array(x[3:7])), np.array(x[7:10])))
        glob = []
        mats = []
        for i in range(n):
            t, q, s = local[i]
            m = matrix(t, q, s)
            if parents[i] < 0:
                glob.append((t, q, s))
                mats.append(m)
                continue
            pt, pq, ps = glob[parents[i]]
            glob.append((pt + rotate(pq, ps * t), unit(qmul(pq, q)), ps * s))
            mats.append(mats[parents[i]] @ m)
        back = []
        for i in range(n):
            gt, gq, gs = glob[i]
            if parents[i] < 0:
                back.append((gt, gq, gs))
                continue
            pt, pq, ps = glob[parents[i]]
            back.append((rotate(conj(pq), gt - pt) / ps, unit(qmul(conj(pq), gq)), gs / ps))
        out = []
        for t, q, s in glob:
            out += list(t) + list(canonical(q)) + list(s)
        for m in mats:
            out += list(m[:3, :].reshape(-1))
        for t, q, s in back:
            out += list(t) + list(canonical(q)) + list(s)
        print(' '.join('%.9g' % v for v in out))


if __name__ == '__main__':
    main()
