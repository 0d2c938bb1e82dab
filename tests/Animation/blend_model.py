#!/usr/bin/python3
"""A model of value array blending written from the rules alone, in numpy: reads one JSON scenario per
line on stdin and prints, per scenario, the resulting values and flags as one line of numbers.

Each scenario holds 2 values of each class: 'f' floats, 'i' ints, 'p' positions, 'q' quaternions and
's' scales (four-vectors as lists of 4). Operations:
  accumulate: inputs [{w, mask{class: [0/1]}, values{class: [...]}}], defaults (or null)
  layer:      defaults, layers [{w, additive, mask, values}]
  subtract:   reference, values, mask
  adddiff:    a, b, output, mask, t
Output order: classes p, q, s, f, i, each value's numbers in turn, then the mask flags of p, q, s, f, i
(the written flags of accumulate and layer; none for the others).
"""
import json
import sys

import numpy as np

VECTOR = ('p', 'q', 's')
CLASSES = ('p', 'q', 's', 'f', 'i')


def dot(a, b):
    # Left to right in single precision, so that signed zeros come out as the runtime's arithmetic gives them.
    a = np.asarray(a, dtype=np.float32)
    b = np.asarray(b, dtype=np.float32)
    return np.float32(np.float32(np.float32(a[0] * b[0] + a[1] * b[1]) + a[2] * b[2]) + a[3] * b[3])


def signbit(x):
    return np.signbit(np.float32(x))


def corrected(value, term):
    return -term if signbit(dot(value, term)) else term


def normalise(v):
    length2 = dot(v, v)
    if length2 < np.finfo(np.float32).tiny:
        return np.array([0.0, 0.0, 0.0, 1.0], dtype=np.float32)
    return (v / np.sqrt(np.float64(length2))).astype(np.float32)


def conj(q):
    return np.array([-q[0], -q[1], -q[2], q[3]], dtype=np.float32)


def mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return np.array([aw * bx + ax * bw + ay * bz - az * by,
                     aw * by + ay * bw + az * bx - ax * bz,
                     aw * bz + az * bw + ax * by - ay * bx,
                     aw * bw - ax * bx - ay * by - az * bz], dtype=np.float32)


def weighted(q, t):
    return normalise(np.array([t * q[0], t * q[1], t * q[2], q[3]], dtype=np.float32))


def arrays(values):
    out = {}
    for c in CLASSES:
        if c in VECTOR:
            out[c] = [np.array(v, dtype=np.float32) for v in values[c]]
        elif c == 'f':
            out[c] = [np.float32(v) for v in values[c]]
        else:
            out[c] = [int(v) for v in values[c]]
    return out


def accumulate(s):
    out = {c: [np.zeros(4, np.float32) if c in VECTOR else (0 if c == 'i' else np.float32(0))
               for _ in range(2)] for c in CLASSES}
    weight = {c: [np.float32(0)] * 2 for c in CLASSES}
    written = {c: [0, 0] for c in CLASSES}
    for inp in s['inputs']:
        w = np.float32(inp['w'])
        values = arrays(inp['values'])
        for c in CLASSES:
            for k in range(2):
                if not inp['mask'][c][k]:
                    continue
                if not written[c][k]:
                    weight[c][k] = np.float32(-1) if c == 'i' else np.float32(0)
                    out[c][k] = 0 if c == 'i' else (np.zeros(4, np.float32) if c in VECTOR else np.float32(0))
                    written[c][k] = 1
                if c == 'i':
                    if weight[c][k] < w:
                        weight[c][k] = w
                        out[c][k] = values[c][k]
                    continue
                weight[c][k] = np.float32(weight[c][k] + w)
                term = (w * values[c][k]).astype(np.float32) if c in VECTOR else np.float32(w * values[c][k])
                if c == 'q':
                    term = corrected(out[c][k], term)
                out[c][k] = (out[c][k] + term).astype(np.float32) if c in VECTOR else np.float32(out[c][k] + term)
    defaults = arrays(s['defaults']) if s['defaults'] is not None else None
    for c in ('p', 'q', 's', 'f'):
        for k in range(2):
            if not written[c][k]:
                continue
            if defaults is not None and weight[c][k] < 1:
                term = np.float32(1 - weight[c][k]) * defaults[c][k]
                if c == 'q':
                    term = corrected(out[c][k], term.astype(np.float32))
                out[c][k] = out[c][k] + term
            if c == 'q':
                out[c][k] = normalise(out[c][k])
    return out, written


def layer(s):
    defaults = arrays(s['defaults'])
    out = {c: [np.zeros(4, np.float32) if c in VECTOR else (0 if c == 'i' else np.float32(0))
               for _ in range(2)] for c in CLASSES}
    pending = {c: [1, 1] for c in CLASSES}
    for lay in s['layers']:
        w = np.float32(lay['w'])
        values = arrays(lay['values'])
        for c in CLASSES:
            for k in range(2):
                if not lay['mask'][c][k]:
                    continue
                base = defaults[c][k] if pending[c][k] else out[c][k]
                v = values[c][k]
                if c == 'i':
                    out[c][k] = v if w > 0.5 else base
                elif c == 'q':
                    if lay['additive']:
                        out[c][k] = mul(base, weighted(v, w))
                    elif w < 1:
                        out[c][k] = normalise(base + w * (corrected(base, v) - base))
                    else:
                        out[c][k] = v
                elif c == 'f':
                    if lay['additive']:
                        out[c][k] = np.float32(w * v + base)
                    elif w < 1:
                        out[c][k] = np.float32(w * v + (1 - w) * base)
                    else:
                        out[c][k] = v
                else:
                    if lay['additive']:
                        out[c][k] = base + w * v
                    elif w < 1:
                        out[c][k] = base + w * (v - base)
                    else:
                        out[c][k] = v
                pending[c][k] = 0
    return out, {c: [1 - f for f in pending[c]] for c in CLASSES}


def subtract(s):
    ref = arrays(s['reference'])
    out = arrays(s['values'])
    for c in ('p', 's', 'f', 'q'):
        for k in range(2):
            if s['mask'][c][k]:
                out[c][k] = normalise(mul(conj(ref[c][k]), out[c][k])) if c == 'q' else out[c][k] - ref[c][k]
    return out, None


def adddiff(s):
    a = arrays(s['a'])
    b = arrays(s['b'])
    out = arrays(s['output'])
    t = np.float32(s['t'])
    for c in ('p', 's', 'f', 'q'):
        for k in range(2):
            if s['mask'][c][k]:
                if c == 'q':
                    out[c][k] = normalise(mul(out[c][k], weighted(mul(conj(b[c][k]), a[c][k]), t)))
                else:
                    out[c][k] = out[c][k] + t * (a[c][k] - b[c][k])
    return out, None


def main():
    for line in sys.stdin:
        if not line.strip():
            continue
        s = json.loads(line)
        out, flags = {'accumulate': accumulate, 'layer': layer, 'subtract': subtract, 'adddiff': adddiff}[s['op']](s)
        numbers = []
        for c in CLASSES:
            for v in out[c]:
                numbers.extend(float(x) for x in v) if c in VECTOR else numbers.append(float(v))
        if flags is not None:
            for c in CLASSES:
                numbers.extend(float(f) for f in flags[c])
        print(' '.join(repr(n) for n in numbers))


if __name__ == '__main__':
    main()
