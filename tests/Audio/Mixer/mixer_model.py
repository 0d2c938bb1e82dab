#!/usr/bin/python3
"""A numpy model of an audio mixer's evaluation and of its built-in units, written apart from the engine.

usage:
  mixer_model.py transitions VALUES.f32 DELTAS...   checks the parameter values and group gains the
      engine recorded after each update (the transition to snapshot 1 starts before the first delta)
  mixer_model.py routing OUT.f32 BLOCKS START DURATION   checks the mixed output of the routing scene

Prints "max_error E" and exits 0; the caller compares E with its tolerance.
"""
import math
import sys

import numpy as np

import mixer_writer

LOG2_10 = 3.322996


def fast_exp2(x):
    x = max(float(np.float32(x)), -127.0)
    x = min(x, 128.0)
    whole = math.floor(x)
    f = x - whole
    return (0.31772992 * f * f + 0.6822701 * f + 1.0) * math.ldexp(1.0, whole)


def fast_log2(x):
    bits = int(np.array([x], dtype=np.float32).view(np.uint32)[0])
    exponent = ((bits >> 23) & 0xFF) - 127
    m = float(np.array([(bits & 0x7FFFFF) | 0x3F800000], dtype=np.uint32).view(np.float32)[0]) - 1.0
    return exponent + m * 1.4379071 + m * m * (m * 0.19438113 - 0.6322882)


def gain(db):
    return 0.0 if db <= -80.0 else fast_exp2(db * 0.05 * LOG2_10)


def weight(kind, t, start, target):
    if kind == 4:
        return target if t > 1e-9 else start
    if kind == 5:
        return start if t < 1.0 else target
    w = {0: t, 1: 3 * min(max(t, 0), 1) ** 2 - 2 * min(max(t, 0), 1) ** 3, 2: t * t, 3: math.sqrt(t)}.get(kind, 0.0)
    return start + w * (target - start)


class Evaluation:
    """Snapshot values as the mixer evaluates them."""

    def __init__(self, scene):
        self.snapshots = scene["snapshots"]
        self.current = list(self.snapshots[0]["values"])
        self.start = list(self.current)
        self.target = 0
        self.progress, self.duration = 1.0, 0.0

    def begin(self, target, duration):
        self.start, self.target, self.duration, self.progress = list(self.current), target, duration, 0.0

    def update(self, delta):
        self.progress = min(self.progress + delta / self.duration if self.duration > 0 else 1.0, 1.0)
        t = float(np.float32(self.progress))
        snap = self.snapshots[self.target]
        kinds = [snap["default"]] * len(self.current)
        for p, kind in snap["overrides"]:
            kinds[p] = kind
        for p, v in enumerate(snap["values"][:len(self.current)]):
            s = self.start[p]
            self.current[p] = weight(kinds[p], t, s, v) if s != v else s
        return self.current


def check_transitions(path, deltas):
    scene = mixer_writer.transitions()
    recorded = np.fromfile(path, dtype=np.float32)
    groups = scene["groups"]
    row = len(scene["snapshots"][0]["values"]) + len(groups)
    evaluation = Evaluation(scene)
    evaluation.begin(1, 0.5)
    error = 0.0
    for i, delta in enumerate(deltas):
        values = evaluation.update(delta)
        expected = list(values) + [gain(values[g["volume"]]) for g in groups]
        got = recorded[i * row:(i + 1) * row]
        error = max(error, float(np.max(np.abs(np.array(expected) - got))))
    return error


class Fader:
    def __init__(self):
        self.current, self.target = 0.0, 0.0

    def process(self, block):
        if abs(self.target - 1.0) < 0.001:
            return block
        frames = block.shape[0]
        step = (self.target - self.current) / frames
        ramp = self.current + step * np.arange(1, frames + 1)
        self.current = float(ramp[-1])
        return block * ramp[:, None]


class Send:
    def __init__(self):
        self.current, self.wet = 0.0, 0.0

    def process(self, block, buffer):
        frames = block.shape[0]
        ramp = self.current + (self.wet - self.current) / frames * np.arange(1, frames + 1)
        self.current = float(ramp[-1])
        buffer += block * ramp[:, None]


class Duck:
    def __init__(self, rate):
        self.level, self.rate, self.p = 0.0, rate, [0.0] * 7

    def coefficient(self, samples):
        return 1.0 if samples <= 0 else 1.0 - fast_exp2(fast_log2(0.00999999) / samples)

    def process(self, block, side):
        threshold, ratio, attack, release, makeup, knee, mix = self.p
        channels = block.shape[1]
        a = self.coefficient(channels * attack * self.rate)
        r = self.coefficient(channels * release * self.rate)
        makeup_gain = fast_exp2(makeup * 0.05 * LOG2_10)
        low = fast_exp2(threshold * -0.1 * LOG2_10)
        knee_low = fast_exp2(knee * -0.1 * LOG2_10)
        knee_high = 1.0 / knee_low
        slope = (1.0 / ratio - 1.0) * 0.5
        width = knee if knee > 0 else 1.0
        x = block.reshape(-1)
        c = side.reshape(-1)
        out = np.empty_like(x)
        level = self.level
        for i in range(x.shape[0]):
            d = (x[i] + (c[i] - x[i]) * mix) ** 2 + 1e-11
            level += (d - level) * (a if level < d else r) + 1e-16
            e = low * level
            if e < knee_low:
                g = makeup_gain
            elif e >= knee_high:
                g = makeup_gain * fast_exp2(slope * fast_log2(e))
            else:
                w = 10.0 * fast_log2(e) / LOG2_10 + knee
                g = makeup_gain * fast_exp2(slope * 0.025 * w * w / width * LOG2_10)
            out[i] = x[i] * g
        self.level = level
        return out.reshape(block.shape)


def sine(frequency, amplitude, first, frames, rate):
    n = np.arange(first, first + frames, dtype=np.float64)
    return (amplitude * np.sin(2.0 * np.pi * frequency * n / rate)).astype(np.float32).astype(np.float64)


def check_routing(path, blocks, start_block, duration, frames=512, rate=48000, channels=2):
    scene = mixer_writer.routing()
    got = np.fromfile(path, dtype=np.float32).reshape(-1, channels)
    evaluation = Evaluation(scene)
    faders = [Fader() for _ in scene["groups"]]
    to_duck, to_bus = Send(), Send()
    duck = Duck(rate)
    applied = [None] * len(evaluation.current)

    def apply(values):
        for i, g in enumerate(scene["groups"]):
            faders[i].target = gain(values[g["volume"]])
        to_duck.wet, to_bus.wet = gain(values[5]), gain(values[6])
        duck.p = [float(np.float32(v)) for v in values[7:14]]
        applied[:] = values

    apply(evaluation.current)  # the update at creation
    expected = []
    for b in range(blocks):
        if b == start_block:
            evaluation.begin(1, duration)
        apply(evaluation.update(frames / rate))
        voice = np.repeat(sine(440.0, 0.5, b * frames, frames, rate)[:, None], channels, axis=1)
        music = np.repeat(sine(220.0, 0.8, b * frames, frames, rate)[:, None], channels, axis=1)
        duck_side = np.zeros_like(voice)
        bus_side = np.zeros_like(voice)
        # A send whose level reached 0 is bypassed and sends nothing.
        if to_duck.wet != 0.0:
            to_duck.process(voice, duck_side)
        if to_bus.wet != 0.0:
            to_bus.process(voice, bus_side)
        if b == 0:  # the receivers' first block finds the clock not moved yet and drops what was sent
            duck_side[:] = 0.0
            bus_side[:] = 0.0
        mixed = faders[1].process(voice) + faders[2].process(duck.process(music, duck_side)) + faders[3].process(bus_side)
        expected.append(faders[0].process(mixed))
    expected = np.concatenate(expected)
    if got.shape != expected.shape:
        return float("inf")
    return float(np.max(np.abs(expected - got)))


def main():
    if sys.argv[1] == "transitions":
        error = check_transitions(sys.argv[2], [float(d) for d in sys.argv[3:]])
    else:
        error = check_routing(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]))
    print("max_error %.9g" % error)


if __name__ == "__main__":
    main()
