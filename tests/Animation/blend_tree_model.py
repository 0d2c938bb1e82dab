#!/usr/bin/python3
"""A model of blend tree evaluation written from the weight rules alone, in double precision: reads one
JSON scenario per line on stdin and prints, per scenario, one line: the duration, then per listed leaf
its clip, weight, leaf ordinal and time scale.

A scenario is {"nodes": [...], "params": {"id": value}, "clips": [length per clip]}; a node holds "kind",
"x" and "y" (parameter IDs), "children", "thresholds", "positions" ([x, y] per child), "magnitudes",
"pairs" ([x, y] per ordered pair, index j * n + i), "pairinv", "neighbours" (a list per child), "direct"
(parameter IDs), "normalized", "clip" (-1 for an inner node) and "duration".
"""
import json
import math
import sys

NONE = 0xFFFFFFFF


def weights_1d(t, x):
    n = len(t)
    x = min(max(x, t[0]), t[-1])
    out = []
    for i in range(n):
        if x >= t[i]:
            if i == n - 1:
                w = 1.0
            elif x > t[i + 1]:
                w = 0.0
            else:
                d = t[i] - t[i + 1]
                w = 1.0 if d == 0 else (x - t[i + 1]) / d
        else:
            if i == 0:
                w = 1.0
            elif x < t[i - 1]:
                w = 0.0
            else:
                d = t[i] - t[i - 1]
                w = 1.0 if d == 0 else (x - t[i - 1]) / d
        out.append(w)
    return out


def weights_simple_directional(P, p):
    n = len(P)
    w = [0.0] * n
    if n == 1:
        return [1.0]
    if p == (0.0, 0.0):
        for i, q in enumerate(P):
            if q == (0.0, 0.0):
                w[i] = 1.0
                return w
        return [1.0 / n] * n
    centre = None
    pos = neg = None
    best_pos = best_neg = -100000.0
    for i, q in enumerate(P):
        if q == (0.0, 0.0):
            if centre is not None:
                return [0.0] * n
            centre = i
            continue
        length = math.hypot(q[0], q[1])
        d = (q[0] / length, q[1] / length)
        dot = d[0] * p[0] + d[1] * p[1]
        cross = d[0] * p[1] - d[1] * p[0]
        if cross > 0:
            if dot > best_pos:
                best_pos, pos = dot, i
        elif dot > best_neg:
            best_neg, neg = dot, i
    c = 1.0
    if pos is not None and neg is not None:
        A, B = P[pos], P[neg]
        det = A[0] * B[1] - A[1] * B[0]
        wa = (B[1] * p[0] - B[0] * p[1]) / det
        wb = (A[0] * p[1] - A[1] * p[0]) / det
        c = 1 - wa - wb
        if c < 0:
            s = wa + wb
            wa, wb, c = wa / s, wb / s, 0.0
        elif c > 1:
            wa = wb = 0.0
            c = 1.0
        w[pos] = wa
        w[neg] = wb
    if centre is not None:
        w[centre] = c
    else:
        w = [v + c / n for v in w]
    return w


def weights_freeform_directional(node, p):
    P = [tuple(q) for q in node['positions']]
    m = node['magnitudes']
    n = len(P)
    plen = math.hypot(p[0], p[1])
    angles = []
    for q in P:
        if p == (0.0, 0.0) or q == (0.0, 0.0):
            angles.append(0.0)
            continue
        cosine = (q[0] * p[0] + q[1] * p[1]) / (plen * math.hypot(q[0], q[1]))
        a = math.acos(min(max(cosine, -1.0), 1.0))
        if q[0] * p[1] - q[1] * p[0] < 0:
            a = -a
        angles.append(a)

    def pair(i, j):
        k = j * n + i
        vx, vy = node['pairs'][k]
        a = angles[i]
        e = (plen - m[i]) * node['pairinv'][k]
        if P[i] == (0.0, 0.0):
            A, B = angles[j], a
        elif P[j] == (0.0, 0.0):
            A, B = a, a
        elif vx == 0 or p == (0.0, 0.0):
            A, B = vx, vx
        else:
            A, B = vx, a
        return 1 - (vy * e + A * B) / (vy * vy + A * A)

    w = []
    for i in range(n):
        h = 1 - abs(angles[i]) / math.pi
        for j in node['neighbours'][i]:
            g = pair(i, j)
            if g <= 0:
                h = 0.0
                break
            h = min(h, g)
        w.append(h)
    s = sum(w)
    return [v / s for v in w] if s > 0 else [1.0 / n] * n


def weights_freeform_cartesian(node, p):
    P = node['positions']
    n = len(P)
    w = []
    for i in range(n):
        off = (p[0] - P[i][0], p[1] - P[i][1])
        h = 1.0
        for j in node['neighbours'][i]:
            if j == i:
                continue
            k = j * n + i
            v = node['pairs'][k]
            g = 1 - (off[0] * v[0] + off[1] * v[1]) * node['pairinv'][k]
            if g < 0:
                h = 0.0
                break
            h = min(h, g)
        w.append(h)
    s = sum(w)
    # No child near enough: the weights stay 0.
    return [v / s for v in w] if s != 0 else w


def child_weights(node, params):
    kind = node['kind']
    count = len(node['children'])
    if kind == 4:
        w, total = [], 0.0
        for ident in node['direct']:
            v = params.get(ident, 0.0) if ident != NONE else 0.0
            w.append(max(v, 0.0) if v >= 0 else 0.0)
            total += v
        if total > 1 and node['normalized']:
            w = [v / total for v in w]
        return w
    # A missing parameter, or a kind beyond the five, weighs nothing.
    if kind > 3 or node['x'] not in params or (kind != 0 and node['y'] not in params):
        return [0.0] * count
    x = params[node['x']]
    y = params.get(node['y'], 0.0)
    if kind == 0:
        return weights_1d(node['thresholds'], x)
    if kind == 1:
        return weights_simple_directional([tuple(q) for q in node['positions']], (x, y))
    if kind == 2:
        return weights_freeform_directional(node, (x, y))
    return weights_freeform_cartesian(node, (x, y))


def evaluate(scenario):
    nodes = scenario['nodes']
    params = {int(k): v for k, v in scenario['params'].items()}
    clips = scenario['clips']
    weights = [0.0] * len(nodes)
    weights[0] = 1.0
    leaves = []
    ordinal = 0
    total = duration = 0.0
    for i, node in enumerate(nodes):
        w = weights[i]
        if node['clip'] != -1:
            if w > 0:
                clip = node['clip']
                scale = 1.0 if node['duration'] == 0 else 1.0 / node['duration']
                length = clips[clip] if clip < len(clips) else 0.0
                duration += abs(length * node['duration']) * w
                total += w
                leaves.append((clip, w, ordinal, scale))
            ordinal += 1
            continue
        cw = child_weights(node, params)
        for k, child in enumerate(node['children']):
            weights[child] = (cw[k] if k < len(cw) else 0.0) * w
    if total == 0:
        duration = 1.0
    elif total < 1:
        duration /= total
    return duration, leaves


def main():
    for line in sys.stdin:
        if not line.strip():
            continue
        duration, leaves = evaluate(json.loads(line))
        numbers = [repr(duration)]
        for clip, w, ordinal, scale in leaves:
            numbers += [str(clip), repr(w), str(ordinal), repr(scale)]
        print(' '.join(numbers))


if __name__ == '__main__':
    main()
