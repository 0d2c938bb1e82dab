#!/usr/bin/python3
"""A numpy model of the tree wind state, written apart from the engine from its rules.

`python3 tree_wind_model.py DUMP` reads DUMP (JSON written by TreeWindStateTests.cpp): the state's set-up,
the generator's words before the run, and a list of operations (a new wind, an advance enabled or not, a
time only), each advance with the engine's vectors, phases, offsets, strengths and direction after it. The
model replays the operations in single precision for the floats and double precision for the times and
the gust values, and compares after every advance within 1e-5; it exits with 1 and prints the first
differences otherwise.
"""
import json
import math
import sys

import numpy as np

F = np.float32
MASK = 0xFFFFFFFF
NEUTRAL = {0: (1, 0, 0, 0), 1: (0, 0, 1, 1), 2: (0, 0, 0, 0), 3: (0, 0, 0, 0), 9: (0, 0, 0, 0), 12: (0, 0, 0, 0),
           14: (0, 0, 0, 1)}


class Generator:
    def __init__(self, words):
        self.x, self.y, self.z, self.w = words

    def fraction(self):
        t = (self.x ^ (self.x << 11)) & MASK
        self.x, self.y, self.z = self.y, self.z, self.w
        self.w = (self.w ^ (self.w >> 19) ^ t ^ (t >> 8)) & MASK
        return float(F(self.w & 0x7FFFFF) * F(1.0 / 8388608.0))


def unit_or_zero(v):
    n = F(np.sqrt(F(F(v[0] * v[0] + v[1] * v[1]) + v[2] * v[2])))
    return (v / n).astype(F) if n > F(0) else np.zeros(3, dtype=F)


def progress(now, start, end):
    if start == end:
        return F(1)
    return F(min(max(F((now - start) / (end - start)), F(0)), F(1)))


def logistic(g):
    return 1.0 / (1.0 + math.exp(-(12.0 * g - 6.0)))


class Tree:
    def __init__(self, setup, words):
        self.strength_response = F(setup["strengthResponse"])
        self.direction_response = F(setup["directionResponse"])
        self.anchor_offset = F(setup["anchorOffset"])
        self.anchor_scale = F(setup["anchorDistanceScale"])
        self.P = np.array(setup["parameters"], dtype=F)
        self.options = setup["options"]
        self.gusts = bool(setup["gusts"])
        self.random = Generator(words)
        self.strength = F(0)
        self.direction = np.array([1, 0, 0], dtype=F)
        self.last = -1.0
        self.gust = F(0)
        self.gust_target = self.gust_rise_end = self.gust_end = self.gust_start = 0.0
        self.gust_start_strength = self.gust_fall_start = 0.0
        self.target_strength = F(0)
        self.strength_start = self.strength_end = 0.0
        self.strength_from = F(0)
        self.target_direction = np.array([1, 0, 0], dtype=F)
        self.middle = np.array([1, 0, 0], dtype=F)
        self.direction_start = self.direction_end = 0.0
        self.direction_from = np.array([1, 0, 0], dtype=F)
        self.offset = [F(0), F(0)]
        self.phases = [F(0)] * 10
        self.vectors = [[F(0)] * 4 for _ in range(15)]

    def curve(self, k, s):
        i = int(F(s * F(9)))
        if i > 8:
            a = b = 9
            f = F(0)
        elif i < 0:
            a = b = 0
            f = F(0)
        else:
            a, b, f = i, i + 1, F(F(s * F(9)) - F(i))
        return F(F(F(1) - f) * self.P[k + a] + F(f * self.P[k + b]))

    def set_wind(self, d, strength):
        d = np.array(d, dtype=F)
        strength = F(strength)
        if np.any(d != self.target_direction):
            self.target_direction = d
            self.direction_from = self.direction.copy()
            self.direction_start = self.last
            self.middle = unit_or_zero(((self.direction + d) * F(0.5)).astype(F))
            dot = F(F(F(self.direction[0] * d[0]) + F(self.direction[1] * d[1])) + F(self.direction[2] * d[2]))
            l = F(F(1) - F(F(dot + F(1)) * F(0.5)))
            self.direction_end = self.last + float(F(self.direction_response * F(l + F(F(0.5) * F(F(1) - l)))))
        if strength != self.target_strength:
            self.strength_start = self.last
            f = F(abs(F(strength - self.strength)))
            self.strength_end = self.last + float(F(self.strength_response * F(f + F(F(0.5) * F(F(1) - f)))))
            self.strength_from = self.strength
            self.target_strength = strength

    def update_gust(self, now, dt):
        P = [float(p) for p in self.P]
        if now > self.gust_end or (self.gust_rise_end < now < self.gust_fall_start):
            r1 = self.random.fraction()
            if dt * (1.0 - r1) < P[322] * dt * 0.01:
                self.gust_start = now
                self.gust_start_strength = float(self.gust)
                r2 = self.random.fraction()
                self.gust_target = min(P[323] * r2 + P[324] * (1.0 - r2), 1.0 - float(self.strength))
                q = abs(self.gust_target - float(self.strength))
                t = float(self.strength_response) * (q + 0.5 * (1.0 - q))
                r3 = self.random.fraction()
                m = P[327] if self.gust_target > float(self.gust) else P[328]
                self.gust_rise_end = now + m * (t * r3 + 2.0 * t * (1.0 - r3))
                r4 = self.random.fraction()
                self.gust_fall_start = self.gust_rise_end + P[325] * r4 + P[326] * (1.0 - r4)
                r5 = self.random.fraction()
                self.gust_end = self.gust_fall_start + P[328] * (2.0 * t * r5 + 3.0 * t * (1.0 - r5))
        if now < self.gust_rise_end:
            g = (now - self.gust_start) / (self.gust_rise_end - self.gust_start)
            l = logistic(g)
            self.gust = F(self.gust_target * l + self.gust_start_strength * (1.0 - l))
        elif now > self.gust_fall_start and self.gust_end > 0.0 and self.gust_end > self.gust_fall_start:
            g = (now - self.gust_fall_start) / (self.gust_end - self.gust_fall_start)
            k = 0.5 * g + 0.5 * logistic(g)
            self.gust = F(self.gust_target * (1.0 - k))
        self.gust = F(min(max(self.gust, F(0)), F(1)))

    def advance(self, enabled, now):
        dt = 0.0 if self.last == -1.0 else now - self.last
        self.last = now
        v = self.vectors
        if not enabled:
            for i, value in NEUTRAL.items():
                v[i] = [F(x) for x in value]
            for i, n in ((4, 2), (5, 3), (6, 3), (7, 2), (10, 3), (13, 3)):
                v[i][:n] = [F(0)] * n
            for i in (8, 11):
                v[i][:3] = [F(0), F(0), F(1)]
            return
        if self.gusts:
            self.update_gust(now, dt)
        t = progress(now, self.direction_start, self.direction_end)
        h = F(F(F(0.5) * t) + F(F(F(F(0.5) * t) * t) * F(F(3) - F(F(2) * t))))
        if h < F(0.5):
            k = F(F(2) * h)
            blended = (self.direction_from * F(F(1) - k) + self.middle * k).astype(F)
        else:
            k = F(F(F(2) * h) - F(1))
            blended = (self.middle * F(F(1) - k) + self.target_direction * k).astype(F)
        self.direction = unit_or_zero(blended)
        t = progress(now, self.strength_start, self.strength_end)
        u = F(F(t * t) * F(F(3) - F(F(2) * t)))
        self.strength = F(F(self.target_strength * u) + F(self.strength_from * F(F(1) - u)))
        s = F(min(max(F(self.gust + self.strength), F(0)), F(1)))
        P = self.P
        step = F(dt)
        self.offset[0] = F(self.offset[0] + F(F(F(step * P[316]) * self.direction[0]) * s))
        self.offset[1] = F(self.offset[1] + F(F(F(step * P[316]) * self.direction[1]) * s))
        for m in range(10):
            self.phases[m] = F(self.phases[m] + F(step * self.curve(10 * m, s)))
        c = self.curve
        ph = self.phases
        v[0] = [self.direction[0], self.direction[1], self.direction[2], s]
        v[1] = [ph[0], c(102, s), F(1) if P[100] == F(0) else F(F(1) / P[100]), P[101]]
        v[2] = [ph[1], c(122, s), ph[2], c(155, s)]
        v[3] = [P[153], P[154], P[186], P[187]]
        v[4][:2] = [c(142, s), c(175, s)]
        n = unit_or_zero(np.array([self.direction[0], F(self.direction[1] + self.anchor_offset), self.direction[2]], dtype=F))
        anchor = (np.array([P[329], P[330], P[331]], dtype=F) + n * F(P[332] * self.anchor_scale)).astype(F)
        L = F(np.sqrt(F(F(anchor[0] * anchor[0] + anchor[1] * anchor[1]) + anchor[2] * anchor[2])))
        v[5] = [F(0)] * 4 if L == F(0) else [F(anchor[0] / L), F(anchor[1] / L), F(anchor[2] / L), L]
        v[6][:3] = [c(112, s), F(c(132, s) * (P[332] if self.options[3] else F(1))),
                    F(c(165, s) * (P[332] if self.options[9] else F(1)))]
        v[7][:2] = [P[152], P[185]]
        tiny = F(1.0 / 8388608.0)
        for ripple, speed, scale, ripple_curve, tumble_first, twitch_curve, phase, z in (
                (8, 50, 238, 188, 198, 228, 3, P[243]), (11, 80, 294, 244, 254, 284, 6, P[299])):
            v[ripple][:3] = [ph[phase], c(ripple_curve, s), z]
            v[ripple + 1] = [ph[phase + 1], c(tumble_first, s), c(tumble_first + 10, s), c(tumble_first + 20, s)]
            sp = c(speed, s)
            v[ripple + 2][:3] = [c(twitch_curve, s), F(0) if sp < tiny else F(F(P[scale] * F(10)) / sp), ph[phase + 2]]
        v[14] = [ph[9], c(300, s), P[310], P[311]]


def main():
    with open(sys.argv[1]) as f:
        dump = json.load(f)
    tree = Tree(dump["setup"], dump["random"])
    problems = []
    advances = 0
    for index, op in enumerate(dump["ops"]):
        kind = op["op"]
        if kind == "set":
            tree.set_wind(op["direction"], op["strength"])
            continue
        if kind == "time":
            tree.last = op["t"]
            continue
        tree.advance(bool(op["enabled"]), op["t"])
        advances += 1
        model = [float(x) for vec in tree.vectors for x in vec] + [float(p) for p in tree.phases] + \
            [float(tree.offset[0]), float(tree.offset[1]), float(tree.gust), float(tree.strength)] + \
            [float(x) for x in tree.direction]
        engine = op["state"]
        for k, (a, b) in enumerate(zip(engine, model)):
            if abs(a - b) > 1e-5 * max(1.0, abs(b)):
                problems.append("op %d (t %.6f) value %d: engine %r, model %r" % (index, op["t"], k, a, b))
        if len(engine) != len(model):
            problems.append("op %d: %d values, the model has %d" % (index, len(engine), len(model)))
        if problems:
            break
    if problems:
        print("\n".join(problems[:20]))
        sys.exit(1)
    print("ok: %d advances" % advances)


if __name__ == "__main__":
    main()
