#!/usr/bin/python3
"""A numpy model of the particle curves, written apart from the engine from the curve rules.

`python3 curve_model.py DUMP` reads DUMP (JSON written by MinMaxCurveTests.cpp): curves of every mode with
their keys, the engine's values at (t, r), its range, and its once and twice integrated ranges. The model
evaluates keyframe curves as cubic Hermite segments (clamped outside the keys), decides the two-segment
form by the key layout, and finds extremes with numpy's polynomial roots in double precision; it exits
with 1 and prints the differences otherwise.
"""
import json
import math
import sys

import numpy as np


def number(v):
    return {"inf": math.inf, "-inf": -math.inf, "nan": math.nan}[v] if isinstance(v, str) else float(v)


def hermite(k0, k1):
    """(a, b, c, d) of the cubic in x = t − t0; a stepped key holds the first value."""
    t0, y0, _, m0 = k0
    t1, y1, m1, _ = k1
    if math.isinf(m0) or math.isinf(m1):
        return (0.0, 0.0, 0.0, y0)
    delta = max(t1 - t0, 1e-4)
    dy = y1 - y0
    return ((m0 * delta + m1 * delta - 2 * dy) / delta ** 3, (3 * dy - 2 * m0 * delta - m1 * delta) / delta ** 2, m0, y0)


def cubic(p, x):
    a, b, c, d = p
    return ((a * x + b) * x + c) * x + d


def evaluate_keys(keys, t):
    if not keys:
        return 0.0
    if len(keys) == 1:
        return keys[0][1]
    # Clamped: at or beyond an end key, that key's value (a stepped last segment reaches its key there).
    if t <= keys[0][0]:
        return keys[0][1]
    if t >= keys[-1][0]:
        return keys[-1][1]
    for i in range(len(keys) - 1):
        if t <= keys[i + 1][0]:
            return cubic(hermite(keys[i], keys[i + 1]), t - keys[i][0])
    return keys[-1][1]


def two_segment_ok(keys):
    n = len(keys)
    if n <= 1:
        return True
    if n > 3:
        return False
    return abs(keys[0][0]) <= 1e-4 and abs(keys[-1][0] - 1) <= 1e-4


def two_segments(keys, factor):
    """[seg0, seg1, T] with the factor applied."""
    if not keys:
        return [(0, 0, 0, 0), (0, 0, 0, 0), 1.0]
    if len(keys) == 1:
        d = keys[0][1] * factor
        return [(0, 0, 0, d), (0, 0, 0, d), 1.0]
    s0 = hermite(keys[0], keys[1])
    s1 = hermite(keys[1], keys[2]) if len(keys) == 3 else s0
    split = keys[1][0] if len(keys) == 3 else 1.0
    return [tuple(c * factor for c in s0), tuple(c * factor for c in s1), split]


def two_value(p, t):
    return cubic(p[0], t) if t <= p[2] else cubic(p[1], t - p[2])


def multi_ok(keys):
    n = len(keys)
    if n == 0:
        return True
    return n - (1 if keys[0][0] == 0 else 0) + (1 if keys[-1][0] != 1 else 0) <= 8


def multi_segments(keys, factor):
    """[(start, end, cubic)] with the last end at 1.01."""
    if len(keys) <= 1:
        d = keys[0][1] * factor if keys else 0.0
        return [(0.0, 1.01, (0, 0, 0, d))]
    segs = []
    if keys[0][0] != 0:
        segs.append((0.0, keys[0][0], (0, 0, 0, keys[0][1])))
    for i in range(len(keys) - 1):
        segs.append((keys[i][0], keys[i + 1][0], hermite(keys[i], keys[i + 1])))
    if keys[-1][0] != 1:
        segs.append((keys[-1][0], 1.0, (0, 0, 0, keys[-1][1])))
    out = []
    start = 0.0
    for i, (_, end, p) in enumerate(segs):
        end = 1.01 if i == len(segs) - 1 else end
        out.append((start, end, tuple(c * factor for c in p)))
        start = end
    return out


def integral(p, length):
    a, b, c, d = p
    return length * (d + length * (c / 2 + length * (b / 3 + length * a / 4)))


def real_roots(coefficients):
    while coefficients and abs(coefficients[0]) < 1e-12:
        coefficients = coefficients[1:]
    if len(coefficients) <= 1:
        return []
    return [r.real for r in np.roots(coefficients) if abs(r.imag) < 1e-7]


def integrated_range(pieces):
    """pieces: [(start, end, once-integrated value function, derivative coefficients)]."""
    lo = hi = 0.0
    for start, end, value, derivative in pieces:
        for x in real_roots(derivative):
            if start <= start + x < end:
                v = value(start + x)
                lo, hi = min(lo, v), max(hi, v)
        v = value(end)
        lo, hi = min(lo, v), max(hi, v)
    return lo, hi


def sample_points():
    t = np.float32(0)
    for _ in range(20):
        t = np.float32(t + np.float32(0.05))
        yield float(t)


def model(curve):
    mode, scalar = curve["mode"], curve["scalar"]
    mx, mn = curve["max"], curve["min"]
    two = mode in (2, 3)
    second = mn if two else mx
    use_poly = two_segment_ok(mx) and two_segment_ok(second)
    problems = []
    if use_poly != bool(curve["usePolynomials"]):
        problems.append("usePolynomials %d, model %d" % (curve["usePolynomials"], use_poly))
    p0, p1 = two_segments(mx, scalar), two_segments(second, scalar)

    def value(t, r):
        if mode == 0:
            return scalar
        if mode == 3:
            lo = mn[0][1] if mn else 0.0
            hi = mx[0][1] if mx else 0.0
            return (1 - r) * lo * scalar + r * hi * scalar
        if use_poly:
            return (1 - r) * two_value(p1, t) + r * two_value(p0, t)
        if mode == 2:
            return (1 - r) * evaluate_keys(mn, t) * scalar + r * evaluate_keys(mx, t) * scalar
        return evaluate_keys(mx, t) * scalar

    for t, r, got in curve["values"]:
        want = value(t, r)
        if abs(got - want) > 2e-5 * max(1.0, abs(want)):
            problems.append("value at (%g, %g): %r, model %r" % (t, r, got, want))

    lo, hi = math.inf, -math.inf
    for keys in ([mx, mn] if two else [mx]):
        if not keys:
            continue
        lo, hi = min(lo, keys[0][1]), max(hi, keys[0][1])
        for i in range(len(keys) - 1):
            p = hermite(keys[i], keys[i + 1])
            span = keys[i + 1][0] - keys[i][0]
            for x in real_roots([3 * p[0], 2 * p[1], p[2]]):
                if x >= 0 and keys[i][0] + x < keys[i + 1][0]:
                    v = cubic(p, x)
                    lo, hi = min(lo, v), max(hi, v)
            v = cubic(p, span)
            lo, hi = min(lo, v), max(hi, v)
    want_range = (lo * scalar, hi * scalar)
    got_range = tuple(number(v) for v in curve["range"])
    for g, w in zip(got_range, want_range):
        if not (g == w or abs(g - w) <= 1e-4 * max(1.0, abs(w))):
            problems.append("range %r, model %r" % (got_range, want_range))
            break

    if "integrated" in curve:
        once = [math.inf, -math.inf]
        twice = [math.inf, -math.inf]
        if use_poly:
            polys = [p0, p1]
        else:
            polys = [multi_segments(mx, scalar), multi_segments(second, scalar)]
        for p in polys:
            if use_poly:
                s0, s1, split = p
                i0 = (s0[0] / 4, s0[1] / 3, s0[2] / 2, s0[3])
                i1 = (s1[0] / 4, s1[1] / 3, s1[2] / 2, s1[3])

                def v1(t, i0=i0, i1=i1, split=split):
                    u, w = min(t, split), max(t - split, 0.0)
                    return u * cubic(i0, u) + w * cubic(i1, w)
                pieces = [(0.0, split, v1, [4 * i0[0], 3 * i0[1], 2 * i0[2], i0[3]]),
                          (split, 1.0, v1, [4 * i1[0], 3 * i1[1], 2 * i1[2], i1[3]])]
                at_split = integral(s0, split)
                d0 = (s0[0] / 20, s0[1] / 12, s0[2] / 6, s0[3] / 2)
                d1 = (s1[0] / 20, s1[1] / 12, s1[2] / 6, s1[3] / 2)

                def v2(t, d0=d0, d1=d1, split=split, at_split=at_split):
                    u, w = min(t, split), max(t - split, 0.0)
                    return w * at_split + u * u * cubic(d0, u) + w * w * cubic(d1, w)
            else:
                offsets, total = [], 0.0
                for start, end, s in p:
                    offsets.append(total)
                    total += integral(s, end - start)
                ones = [(s[0] / 4, s[1] / 3, s[2] / 2, s[3]) for _, _, s in p]
                twos = [(s[0] / 20, s[1] / 12, s[2] / 6, s[3] / 2) for _, _, s in p]
                doubles, dsum = [], 0.0
                for (start, end, _), off, c2 in zip(p, offsets, twos):
                    doubles.append(dsum)
                    length = max(end - start, 0.0)
                    dsum += length * off + length * length * cubic(c2, length)

                def find(t, p=p):
                    for i, (start, end, _) in enumerate(p):
                        if t <= end:
                            return i, t - start
                    return None, None

                def v1(t, ones=ones, offsets=offsets, find=find):
                    i, x = find(t)
                    return 1.0 if i is None else offsets[i] + x * cubic(ones[i], x)

                def v2(t, twos=twos, offsets=offsets, doubles=doubles, find=find):
                    i, x = find(t)
                    return 1.0 if i is None else doubles[i] + x * offsets[i] + x * x * cubic(twos[i], x)
                pieces = [(start, end, v1, [4 * c[0], 3 * c[1], 2 * c[2], c[3]]) for (start, end, _), c in zip(p, ones)]
            lo1, hi1 = integrated_range(pieces)
            once = [min(once[0], lo1), max(once[1], hi1)]
            samples = [v2(t) for t in sample_points()]
            twice = [min(twice[0], 0.0, *samples), max(twice[1], 0.0, *samples)]
        for name, want in (("integrated", once), ("doubleIntegrated", twice)):
            got = curve[name]
            if any(abs(g - w) > 1e-4 * max(1.0, abs(w)) for g, w in zip(got, want)):
                problems.append("%s %r, model %r" % (name, got, want))
    return problems


def main():
    with open(sys.argv[1]) as f:
        curves = json.load(f)
    failures = []
    for index, curve in enumerate(curves):
        for keys in (curve["max"], curve["min"]):
            for key in keys:
                key[:] = [number(v) if isinstance(v, str) else v for v in key]
        for problem in model(curve):
            failures.append("curve %d (mode %d, %d/%d keys, scalar %g): %s" % (
                index, curve["mode"], len(curve["max"]), len(curve["min"]), curve["scalar"], problem))
    if failures:
        print("\n".join(failures[:30]))
        sys.exit(1)
    print("ok: %d curves" % len(curves))


if __name__ == "__main__":
    main()
