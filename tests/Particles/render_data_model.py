#!/usr/bin/python3
"""A model of the render data the particle modules give, written apart from the engine: colour over age and
over speed (gradient tables with 16-bit key times and fixed-point steps, tints per byte), size over age and
over speed (constants, random picks, two-key Hermite curves), and the texture-sheet frame (whole sheet or
one row, fixed or random).

usage: render_data_model.py CASES.json

Each case gives the modules' settings, the particles (seed, age in percent, velocity, packed colour, size)
and what the engine computed for each (packed colour, size, sheet frame). Prints one line per case and
exits 1 when a colour differs at all or a size or frame by more than 1e-5 (relative).
"""
import json
import math
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from particle_model import Random, frac, F, MASK  # noqa: E402


def first_word(seed, salt):
    return Random((seed + salt) & MASK).next()


def lerp8(a, b, w):
    out = 0
    for shift in (0, 8, 16, 24):
        ca, cb = (a >> shift) & 255, (b >> shift) & 255
        out |= ((ca + (((cb - ca) * w) >> 8)) & 255) << shift
    return out


def sample(keys, times, alpha, tau):
    """The colour (or alpha) channel set of a gradient's keys at 16-bit time tau."""
    n = len(times)
    if n < 2:
        return None
    tau = min(max(tau, times[0]), times[-1])
    for k in range(n - 1):
        if times[k + 1] >= tau:
            span = max(times[k + 1] - times[k], 1)
            w = ((tau - times[k]) * 65536 // span) >> 8
            return lerp8(keys[k], keys[k + 1], w)
    return None


def gradient_at(g, tau):
    """Packed colour at tau: rgb from the colour keys, alpha from the alpha keys, white where keys are missing."""
    keys = [r | (gg << 8) | (b << 16) | (a << 24) for r, gg, b, a in g['keys']]
    rgb = sample(keys[:len(g['colorTimes'])], g['colorTimes'], False, tau)
    alpha = sample(keys[:len(g['alphaTimes'])], g['alphaTimes'], True, tau)
    c = 0xFFFFFFFF
    if rgb is not None:
        c = (c & 0xFF000000) | (rgb & 0x00FFFFFF)
    if alpha is not None:
        c = (c & 0x00FFFFFF) | (alpha & 0xFF000000)
    return c


def table(g):
    times = sorted(set(g['colorTimes']) | set(g['alphaTimes']))
    colours = [gradient_at(g, t) for t in times]
    scales = [0x1000000 // max(times[i + 1] - times[i], 1) + 1 for i in range(len(times) - 1)]
    return times, colours, scales


def evaluate_table(tab, t):
    times, colours, scales = tab
    if len(times) < 2:
        return 0xFFFFFFFF
    h = 0 if t < 0 else 65535 if t > 1 else int(F(t) * F(65535) + F(0.5))
    h = min(max(h, times[0]), times[-1])
    i = next(i for i in range(len(times) - 1) if times[i + 1] >= h)
    f = (scales[i] * (h - times[i])) >> 16
    return lerp8(colours[i], colours[i + 1], f)


def tint(c, g):
    out = 0
    for shift in (0, 8, 16, 24):
        out |= ((((c >> shift) & 255) * (((g >> shift) & 255) + 1)) >> 8) << shift
    return out


def colour_of(module, salt, t, seed):
    mode = module['mode']
    k = (first_word(seed, salt) >> 15) & 255
    if mode == 0:
        return module['maxColor']
    if mode == 2:
        return lerp8(module['minColor'], module['maxColor'], k)
    if mode == 1:
        return evaluate_table(table(module['maxGradient']), t)
    return lerp8(evaluate_table(table(module['minGradient']), t), evaluate_table(table(module['maxGradient']), t), k)


def hermite(keys, t):
    (t0, v0, _, m0), (t1, v1, m1, _) = keys
    t = min(max(t, t0), t1)
    d = t1 - t0
    s = (t - t0) / d
    return ((2 * s ** 3 - 3 * s ** 2 + 1) * v0 + (s ** 3 - 2 * s ** 2 + s) * d * m0 +
            (-2 * s ** 3 + 3 * s ** 2) * v1 + (s ** 3 - s ** 2) * d * m1)


def curve_of(c, t, r):
    mode = c['mode']
    if mode == 0:
        return c['scalar']
    if mode == 3:
        return ((1 - r) * c['minKeys'][0][1] + r * c['maxKeys'][0][1]) * c['scalar']
    if mode == 1:
        return hermite(c['maxKeys'], t) * c['scalar']
    return ((1 - r) * hermite(c['minKeys'], t) + r * hermite(c['maxKeys'], t)) * c['scalar']


def speed_time(p, rng):
    """In single precision, as the engine computes it, since the gradient's 16-bit time rounds it."""
    v = [F(x) for x in p['velocity']]
    speed = F(np.sqrt(F(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])))
    scale = F(F(1) / F(F(rng[1]) - F(rng[0])))
    offset = F(-F(rng[0]) * scale)
    return min(max(F(speed * scale + offset), F(0)), F(1))


def model(case):
    m = case['modules']
    out = []
    for p in case['particles']:
        seed, age = p['seed'], p['age']
        c, s, frame = p['color'], p['size'], 0.0
        life = F(F(age) * F(0.01))
        if m['color']['enabled']:
            c = tint(c, colour_of(m['color'], 0x591BC05C, life, seed))
        if m['colorBySpeed']['enabled']:
            c = tint(c, colour_of(m['colorBySpeed'], 0x40EB95E4, speed_time(p, m['colorBySpeed']['range']), seed))
        for name, salt, time in (('size', 0x8D2C8431, life),
                                 ('sizeBySpeed', 0xF3857F6F, speed_time(p, m['sizeBySpeed']['range']))):
            if m[name]['enabled']:
                factor = curve_of(m[name]['curve'], time, float(frac(first_word(seed, salt))))
                s *= max(factor, 0.0)
        uv = m['uv']
        if uv['enabled']:
            f = curve_of(uv['frame'], life, float(frac(first_word(seed, 326370691))))
            u = uv['cycles'] * f - math.floor(uv['cycles'] * f)
            if uv['animationType'] == 0:
                frame = u
            else:
                h = 1.0 / uv['tilesY']
                if uv['randomRow']:
                    start = h * math.floor(uv['tilesY'] * float(frac(first_word(seed, (-1353703356) & MASK))))
                else:
                    start = h * uv['rowIndex']
                frame = (1 - u) * start + u * (start + h)
        out.append((c, s, frame))
    return out


def main():
    failed = 0
    for case in json.load(open(sys.argv[1])):
        bad = []
        for i, (expected, got) in enumerate(zip(model(case), case['engine'])):
            if expected[0] != got[0]:
                bad.append('particle %d colour %08x, the model says %08x' % (i, got[0], expected[0]))
            for what, e, g in (('size', expected[1], got[1]), ('frame', expected[2], got[2])):
                if abs(e - g) > 1e-5 * (1 + abs(e)):
                    bad.append('particle %d %s %r, the model says %r' % (i, what, g, e))
        if len(case['engine']) != len(case['particles']):
            bad.append('%d results for %d particles' % (len(case['engine']), len(case['particles'])))
        if bad:
            failed += 1
            print('%s: %s' % (case['name'], '; '.join(bad[:3])))
        else:
            print('%s: %d particles agree' % (case['name'], len(case['particles'])))
    sys.exit(1 if failed else 0)


if __name__ == '__main__':
    main()
