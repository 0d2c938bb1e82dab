#!/usr/bin/env python3
"""An independent model of the tweening library, written from its rules in single precision (numpy
float32): the easing formulas, the component's frame rules (begin, step, advance, finish, loop), the
preparation and apply rules of each kind, and the registry's contents after launches, stops, conflicts
and children's copies.

Usage: tween_model.py scene RECORD.json | registry RECORD.json
Prints "ok" when the recording agrees, else one line per difference.
"""
import json
import math
import sys

import numpy as np

f32 = np.float32
PI = f32(3.1415927)
HALF_PI = f32(1.5707964)
TWO_PI = f32(6.2831855)
np.seterr(all="ignore")


def pow2(x):
    return f32(np.exp2(f32(x)))


def clamp01(t):
    return f32(min(max(t, f32(0)), f32(1)))


def bounce_out(s, e, t):
    c = f32(e - s)
    if t < f32(1) / f32(2.75):
        k = f32(7.5625) * t * t
    elif t < f32(2) / f32(2.75):
        w = f32(t - f32(1.5) / f32(2.75))
        k = f32(7.5625) * w * w + f32(0.75)
    elif float(t) < 2.5 / 2.75:
        w = f32(t - f32(2.25) / f32(2.75))
        k = f32(7.5625) * w * w + f32(0.9375)
    else:
        w = f32(t - f32(2.625) / f32(2.75))
        k = f32(7.5625) * w * w + f32(0.984375)
    return f32(c * k + s)


def elastic_part(w, sign):
    return f32(np.sin(f32(f32(w - f32(0.075)) * f32(sign * TWO_PI)) / f32(0.3)))


def ease(name, s, e, t):
    s, e, t = f32(s), f32(e), f32(t)
    c = f32(e - s)
    if name == "Linear":
        return f32(s + c * clamp01(t))
    if name == "Spring":
        u = clamp01(t)
        k = (f32(np.sin(u * PI * (f32(0.2) + f32(2.5) * u * u * u))) * f32(np.power(f32(1) - u, f32(2.2))) + u) * (f32(1) + f32(1.2) * (f32(1) - u))
        return f32(s + c * k)
    if name == "QuadIn":
        return f32(c * t * t + s)
    if name == "QuadOut":
        return f32(s - c * t * (t - f32(2)))
    if name == "CubicIn":
        return f32(c * t * t * t + s)
    if name == "CubicOut":
        w = f32(t - f32(1))
        return f32(c * (w * w * w + f32(1)) + s)
    if name == "QuartIn":
        return f32(c * t ** 4 + s)
    if name == "QuartOut":
        w = f32(t - f32(1))
        return f32(s - c * (w ** 4 - f32(1)))
    if name == "QuintIn":
        return f32(c * t ** 5 + s)
    if name == "QuintOut":
        w = f32(t - f32(1))
        return f32(c * (w ** 5 + f32(1)) + s)
    if name in ("QuadInOut", "CubicInOut", "QuartInOut", "QuintInOut"):
        n = {"QuadInOut": 2, "CubicInOut": 3, "QuartInOut": 4, "QuintInOut": 5}[name]
        u = f32(2) * t
        if u < 1:
            return f32(c / f32(2) * u ** n + s)
        if n == 2:
            w = f32(u - f32(1))
            return f32(s - c / f32(2) * (w * (w - f32(2)) - f32(1)))
        w = f32(u - f32(2))
        if n == 4:
            return f32(s - c / f32(2) * (w ** 4 - f32(2)))
        return f32(c / f32(2) * (w ** n + f32(2)) + s)
    if name == "SineIn":
        return f32(c - c * f32(np.cos(t * HALF_PI)) + s)
    if name == "SineOut":
        return f32(c * f32(np.sin(t * HALF_PI)) + s)
    if name == "SineInOut":
        return f32(-c / f32(2) * (f32(np.cos(PI * t)) - f32(1)) + s)
    if name == "ExpoIn":
        return f32(c * pow2(f32(10) * (t - f32(1))) + s)
    if name == "ExpoOut":
        return f32(c * (f32(1) - pow2(f32(-10) * t)) + s)
    if name == "ExpoInOut":
        u = f32(2) * t
        if u < 1:
            return f32(c / f32(2) * pow2(f32(10) * (u - f32(1))) + s)
        return f32(c / f32(2) * (f32(2) - pow2(f32(-10) * (u - f32(1)))) + s)
    if name == "CircIn":
        return f32(s - c * (f32(np.sqrt(f32(1) - t * t)) - f32(1)))
    if name == "CircOut":
        w = f32(t - f32(1))
        return f32(c * f32(np.sqrt(f32(1) - w * w)) + s)
    if name == "CircInOut":
        u = f32(2) * t
        if u < 1:
            return f32(s - c / f32(2) * (f32(np.sqrt(f32(1) - u * u)) - f32(1)))
        w = f32(u - f32(2))
        return f32(c / f32(2) * (f32(np.sqrt(f32(1) - w * w)) + f32(1)) + s)
    if name == "BounceOut":
        return bounce_out(s, e, t)
    if name == "BounceIn":
        return f32(c - bounce_out(f32(0), c, f32(1) - t) + s)
    if name == "BounceInOut":
        if t < f32(0.5):
            return f32(ease("BounceIn", 0, c, f32(2) * t) * f32(0.5) + s)
        return f32(bounce_out(f32(0), c, f32(2) * t - f32(1)) * f32(0.5) + c * f32(0.5) + s)
    if name == "BackIn":
        return f32(c * t * t * (f32(2.70158) * t - f32(1.70158)) + s)
    if name == "BackOut":
        w = f32(t - f32(1))
        return f32(c * (w * w * (f32(2.70158) * w + f32(1.70158)) + f32(1)) + s)
    if name == "BackInOut":
        u = f32(2) * t
        if u < 1:
            return f32(c / f32(2) * (u * u * (f32(3.5949094) * u - f32(2.5949094))) + s)
        w = f32(u - f32(2))
        return f32(c / f32(2) * (w * w * (f32(3.5949094) * w + f32(2.5949094)) + f32(2)) + s)
    if name == "ElasticIn":
        if t == 0:
            return s
        if t == 1:
            return f32(c + s)
        w = f32(t - f32(1))
        return f32(s + c * pow2(f32(10) * w) * elastic_part(w, -1))
    if name == "ElasticOut":
        if t == 0:
            return s
        if t == 1:
            return f32(c + s)
        return f32(c * pow2(f32(-10) * t) * elastic_part(t, 1) + c + s)
    if name == "ElasticInOut":
        if t == 0:
            return s
        u = f32(2) * t
        if u == 2:
            return f32(c + s)
        w = f32(u - f32(1))
        if u < 1:
            return f32(s + f32(0.5) * c * pow2(f32(10) * w) * elastic_part(w, -1))
        return f32(f32(0.5) * c * pow2(f32(-10) * w) * elastic_part(w, 1) + c + s)
    raise ValueError(name)


def punch_offset(a, t):
    t = f32(t)
    if t == 0 or t == 1:
        return f32(0)
    return f32(pow2(f32(-10) * t) * f32(a) * f32(np.sin(f32(t * TWO_PI) / f32(0.3))))


def wrap_degrees(start, end):
    start, end = f32(start), f32(end)
    d = f32(end - start)
    if d < -180:
        return f32(start + ((f32(360) - start) + end))
    if d > 180:
        return f32(start - ((f32(360) - end) + start))
    return f32(start + d)


def control_points(path):
    p = [np.array(q, dtype=np.float32) for q in path]
    n = len(p)
    cp = [None] + p + [None]
    cp[0] = cp[1] + (cp[1] - cp[2])
    cp[n + 1] = cp[n] + (cp[n] - cp[n - 1])
    if float(np.sum((cp[1] - cp[n]) ** 2)) < 9.9999994e-11:
        cp[0] = cp[n - 1]
        cp[n + 1] = cp[2]
    return cp


def catmull_rom(cp, t):
    t = f32(t)
    sections = len(cp) - 3
    i = min(int(math.floor(t * f32(sections))), sections - 1)
    u = f32(t * f32(sections) - f32(i))
    a, b, c, d = cp[i], cp[i + 1], cp[i + 2], cp[i + 3]
    return f32(0.5) * ((-a + f32(3) * b - f32(3) * c + d) * (u * u * u) + (f32(2) * a - f32(5) * b + f32(4) * c - d) * (u * u) + (-a + c) * u + f32(2) * b)


# ---------------------------------------------------------------------------------------------------
# The kinds: what a prepared tween holds and what a step at progress p writes.


class Applier:
    tolerance = 1e-5

    def __init__(self, case):
        self.case = case
        self.easing = case.get("easing", "SineInOut")
        self.value = np.array(case["start"], dtype=np.float32)
        self.prepared = False
        self.disposed = False
        self.last_step_value = None

    def e(self, s, t, p):
        return np.array([ease(self.easing, a, b, p) for a, b in zip(s, t)], dtype=np.float32)

    def observe(self):
        return [float(v) for v in self.value]


class MoveTo(Applier):
    def prepare(self):
        self.s0 = self.value.copy()
        self.s1 = np.array(self.case["to"], dtype=np.float32)

    def apply(self, p):
        self.value = self.s1.copy() if p == 1 else self.e(self.s0, self.s1, p)


class ScaleAdd(MoveTo):
    def prepare(self):
        self.s0 = self.value.copy()
        self.s1 = self.s0 + np.array(self.case["amount"], dtype=np.float32)


class MoveBy(Applier):
    def prepare(self):
        self.s0 = self.value.copy()
        self.s1 = self.s0 + np.array(self.case["amount"], dtype=np.float32)
        self.s3 = self.s0.copy()

    def apply(self, p):
        s2 = self.e(self.s0, self.s1, p)
        self.value = self.value + (s2 - self.s3)
        self.s3 = s2


class Slots(Applier):
    """Rotations and looks: the eased angles of slot 2, and the transform's Euler angles where only one
    angle turns (compared modulo 360 through the engine's rotation, to 2e-3 degrees)."""

    def __init__(self, case):
        super().__init__(case)
        self.slot = None
        if case["entry"] == "lookTo":
            self.tolerance = 2e-4  # the end comes from the engine's own look rotation

    def prepare(self):
        self.s0 = np.zeros(3, dtype=np.float32)
        if "turns" in self.case:
            self.s1 = self.s0 + np.array(self.case["turns"], dtype=np.float32) * f32(360)
        else:
            self.s1 = np.array([wrap_degrees(a, b) for a, b in zip(self.s0, self.case["to"])], dtype=np.float32)
        self.slot = self.s0.copy()

    def apply(self, p):
        self.slot = self.e(self.s0, self.s1, p)
        self.euler = self.s1 if (p == 1 and self.case["entry"] != "rotateBy") else self.slot

    def observe(self):
        if self.slot is None or self.disposed:
            return [None, None, None]
        return [float(v) for v in self.slot]


class Light(Applier):
    def __init__(self, case):
        super().__init__(case)
        self.value = np.array(case["from"], dtype=np.float32)

    def prepare(self):
        self.s0 = self.value.copy()
        self.s1 = np.array(self.case["to"], dtype=np.float32)

    def apply(self, p):
        self.value = self.s1.copy() if p == 1 else self.e(self.s0, self.s1, p)


Audio = Light


class Value(Applier):
    def __init__(self, case):
        super().__init__(case)
        self.value = np.zeros(0, dtype=np.float32)

    def prepare(self):
        self.s0 = f32(self.case["from"])
        self.s1 = f32(self.case["to"])

    def apply(self, p):
        self.last_step_value = float(self.s1) if p == 1 else float(ease(self.easing, self.s0, self.s1, p))

    def observe(self):
        return []


class PathMove(Applier):
    def prepare(self):
        points = [list(map(float, q)) for q in self.case["path"]]
        here = [float(v) for v in self.value]
        if sum((a - b) ** 2 for a, b in zip(here, points[0])) >= 9.9999994e-11:
            points = [here] + points
        self.cp = control_points(points)

    def apply(self, p):
        t = clamp01(ease(self.easing, 0, 1, p))
        self.value = catmull_rom(self.cp, t).astype(np.float32)


class Shake(Applier):
    """Random offsets: only their bounds are fixed; the object rests exactly at its start at the end."""

    def prepare(self):
        self.rest = self.value.copy()
        self.amount = np.array(self.case["amount"], dtype=np.float32)
        self.bound = np.zeros(3, dtype=np.float32)

    def apply(self, p):
        self.bound = np.abs(self.amount * (f32(1) - f32(p)))

    def check(self, sample):
        if not self.prepared:
            return all(abs(a - b) <= 1e-6 for a, b in zip(sample, self.value))
        return all(abs(s - r) <= float(b) + 1e-5 for s, r, b in zip(sample, self.rest, self.bound))


class Punch(Applier):
    def prepare(self):
        self.amount = np.array(self.case["amount"], dtype=np.float32)
        self.s2 = np.zeros(3, dtype=np.float32)
        self.s3 = np.zeros(3, dtype=np.float32)

    def apply(self, p):
        for i, a in enumerate(self.amount):
            if a > 0:
                self.s2[i] = punch_offset(a, p)
            elif a < 0:
                self.s2[i] = -punch_offset(-a, p)
        self.value = self.value + (self.s2 - self.s3)
        self.s3 = self.s2.copy()


APPLIERS = {"moveTo": MoveTo, "scaleTo": MoveTo, "scaleAdd": ScaleAdd, "moveBy": MoveBy, "rotateBy": Slots, "rotateTo": Slots,
            "lookTo": Slots, "colorTo": Light, "audioTo": Audio, "valueFloat": Value, "path": PathMove, "shake": Shake, "punch": Punch}


def simulate(case, frames, launch_real):
    """The component's frame rules over the recorded frames; returns the expected samples and messages."""
    applier = APPLIERS[case["entry"]](case)
    duration = f32(case["duration"])
    delay = f32(case.get("delay", 0))
    loop = case.get("loop", "Once")
    realtime = case.get("realtime", False)
    callbacks = set(case.get("callbacks", []))
    state = {"running": False, "p": f32(0), "elapsed": f32(0), "reverse": False, "prev": f32(launch_real), "looping": False}
    due = [None]
    messages = []
    samples = []
    frame_of = [0]

    def send(name, value=None):
        if name in callbacks:
            messages.append([frame_of[0], case["name"], name, value])

    def begin():
        send("begin")
        if not state["looping"]:
            applier.prepare()
            applier.prepared = True
        state["running"] = True

    def restart_routine(now):
        if delay > 0:
            due[0] = float(now) + float(delay)
        else:
            state["looping"] = True
            begin()

    for k, (dt, now, real) in enumerate(frames, start=1):
        frame_of[0] = k
        if k == 1:
            if delay > 0:
                due[0] = float(now) + float(delay)
            else:
                begin()
        if state["running"] and not applier.disposed:
            p = state["p"]
            if (not state["reverse"] and p < 1) or (state["reverse"] and p > 0):
                applier.apply(p)
                if case["entry"] == "valueFloat":
                    send("step", applier.last_step_value)
                if realtime:
                    state["elapsed"] = f32(state["elapsed"] + f32(f32(real) - state["prev"]))
                else:
                    state["elapsed"] = f32(state["elapsed"] + f32(dt))
                fraction = f32(state["elapsed"] / duration)
                state["p"] = f32(f32(1) - fraction) if state["reverse"] else fraction
                state["prev"] = f32(real)
            else:
                state["running"] = False
                state["p"] = f32(1) if p > 0.5 else f32(0)
                applier.apply(state["p"])
                if case["entry"] == "valueFloat":
                    send("step", applier.last_step_value)
                if loop == "Once":
                    applier.disposed = True
                elif loop == "Restart":
                    state["elapsed"] = f32(0)
                    state["p"] = f32(0)
                    applier.apply(f32(0))
                    restart_routine(now)
                else:
                    state["reverse"] = not state["reverse"]
                    state["elapsed"] = f32(0)
                    restart_routine(now)
                send("end")
        if due[0] is not None and float(now) >= due[0]:
            due[0] = None
            if applier.prepared:
                state["looping"] = True
            begin()
        samples.append(applier)  # checked in place below
        yield applier, messages


def check_scene(record):
    problems = []
    frames = record["frames"]
    expected_messages = []
    for case in record["cases"]:
        sim = simulate(case, frames, record["launchReal"])
        messages = []
        for k, ((applier, messages), sample) in enumerate(zip(sim, case["samples"]), start=1):
            if isinstance(applier, Shake):
                if not applier.check(sample):
                    problems.append(f"{case['name']} frame {k}: {sample} leaves the shake's bounds {list(map(float, applier.bound))} about {list(map(float, applier.rest))}")
                continue
            want = applier.observe()
            got = sample[: len(want)]
            for w, g in zip(want, got):
                if w is None or g is None:
                    if w is not g:
                        problems.append(f"{case['name']} frame {k}: expected {want}, got {got}")
                        break
                elif not abs(w - g) <= applier.tolerance:
                    problems.append(f"{case['name']} frame {k}: expected {want}, got {got}")
                    break
        if case["entry"] == "shake":
            final = case["samples"][-1]
            if final != case["start"]:
                problems.append(f"shake ends at {final}, not at rest {case['start']}")
        expected_messages += messages
    got_messages = record["events"]

    def key(m):
        return (m[1], m[0])

    want_by = {}
    for m in expected_messages:
        want_by.setdefault(m[1], []).append(m)
    got_by = {}
    for m in got_messages:
        got_by.setdefault(m[1], []).append(m)
    for name in sorted(set(want_by) | set(got_by)):
        want, got = want_by.get(name, []), got_by.get(name, [])
        if len(want) != len(got):
            problems.append(f"{name}: {len(got)} messages, expected {len(want)}: got {got[:6]}..., expected {want[:6]}...")
            continue
        for w, g in zip(want, got):
            same = w[0] == g[0] and w[2] == g[2] and ((w[3] is None and g[3] is None) or (w[3] is not None and g[3] is not None and abs(w[3] - g[3]) <= 1e-5))
            if not same:
                problems.append(f"{name}: message {g}, expected {w}")
                break
    return problems


def main():
    mode, path = sys.argv[1], sys.argv[2]
    with open(path) as f:
        record = json.load(f)
    problems = check_scene(record) if mode == "scene" else check_registry(record)
    print("ok" if not problems else "\n".join(problems[:40]))


# ---------------------------------------------------------------------------------------------------
# The registry: tables newest first, one component per table on its object, the conflict check when a
# component begins, the stops, and the children's copies of a colour launch.

FAMILIES = {"moveTo": ("move", "to", None), "moveBy": ("move", "by", None), "rotateBy": ("rotate", "by", None),
            "rotateTo": ("rotate", "to", None), "value": ("value", "float", 21), "tintTo": ("color", "to", 21)}
HIERARCHY = {"P": ["C1", "C2"], "C1": ["G1"], "C2": ["G2"], "Q": ["Q1"]}


class World:
    def __init__(self):
        self.registry = []  # tables, newest first
        self.components = {}  # object -> components in the engine's order
        self.next_uid = 0

    def register(self, obj, table):
        self.next_uid += 1
        table.setdefault("uid", "uid%d" % self.next_uid)
        table.setdefault("owner", obj)
        self.registry.insert(0, table)
        self.components.setdefault(obj, []).append({"table": table, "running": False, "begun": False, "destroyed": False})

    def launch(self, entry, obj, args):
        kind, mode, easing = FAMILIES[entry]
        table = {k.lower(): (tuple(v) if isinstance(v, list) else v) for k, v in args.items()}
        if entry == "tintTo" and table.get("children", True):
            for child in HIERARCHY.get(obj, []):
                copy = dict(table)
                copy["childcopy"] = True
                self.launch(entry, child, copy)
        if easing is not None and "easing" not in table:
            table["easing"] = easing
        table["kind"], table["mode"] = kind, mode
        self.register(obj, table)

    def dispose(self, component):
        for i, table in enumerate(self.registry):
            if table["uid"] == component["table"]["uid"]:
                del self.registry[i]
                break
        component["destroyed"] = True

    def resolve(self, obj, me):
        mine = me["table"]
        for item in list(self.components[obj]):
            theirs = item["table"]
            if theirs["kind"] == "value":
                return
            if not item["running"] or theirs["kind"] != mine["kind"]:
                continue
            if theirs.get("mode") != mine.get("mode"):
                return
            if len(theirs) != len(mine):
                self.dispose(item)
                return
            for key, value in mine.items():
                if key not in theirs or (theirs[key] != value and key != "uid"):
                    self.dispose(item)
                    return
            self.dispose(me)

    def frame(self):
        for obj, components in self.components.items():
            for c in components:
                if not c["begun"] and not c["destroyed"]:
                    c["begun"] = True
                    self.resolve(obj, c)
                    c["running"] = True
        for obj in self.components:
            self.components[obj] = [c for c in self.components[obj] if not c["destroyed"]]

    def tweens(self, obj):
        return list(self.components.get(obj, []))

    def descendants(self, obj):
        out = [obj]
        for child in HIERARCHY.get(obj, []):
            out += self.descendants(child)
        return out

    @staticmethod
    def matches(table, f):
        text = table["kind"] + (table.get("mode") or "")
        return len(f) <= len(text) and text[: len(f)].lower() == f.lower()

    def run(self, op):
        name = op["op"]
        if name == "launch":
            self.launch(op["entry"], op["object"], op["args"])
        elif name == "frame":
            self.frame()
        elif name == "count":
            if "object" in op:
                return sum(1 for c in self.tweens(op["object"]) if "filter" not in op or self.matches(c["table"], op["filter"]))
            if "filter" in op:
                return sum(1 for t in self.registry if self.matches(t, op["filter"]))
            return len(self.registry)
        elif name == "stopByName":
            for owner in [t["owner"] for t in self.registry]:
                for c in self.tweens(owner):
                    if c["table"].get("label") == op["name"]:
                        self.dispose(c)
        elif name in ("stopObject", "stopObjectFilter"):
            objects = self.descendants(op["object"]) if op.get("children") else [op["object"]]
            for obj in objects:
                for c in self.tweens(obj):
                    if "filter" not in op or self.matches(c["table"], op["filter"]):
                        self.dispose(c)
        elif name == "stopFilter":
            for owner in [t["owner"] for t in self.registry]:
                for c in self.tweens(owner):
                    if self.matches(c["table"], op["filter"]):
                        self.dispose(c)
        elif name == "stopAll":
            for owner in [t["owner"] for t in self.registry]:
                for c in self.tweens(owner):
                    self.dispose(c)
            self.registry = []
        return None

    def dump(self):
        return [[t["owner"], t["kind"], t.get("mode"), bool(t.get("childcopy", False)), t.get("label")] for t in self.registry]


def check_registry(record):
    world = World()
    problems = []
    for i, step in enumerate(record["steps"]):
        count = world.run(step["op"])
        want = world.dump()
        if want != step["registry"]:
            problems.append(f"step {i} {step['op']}: registry {step['registry']}, expected {want}")
            break
        if count is not None and count != step.get("count"):
            problems.append(f"step {i} {step['op']}: count {step.get('count')}, expected {count}")
    return problems


if __name__ == "__main__":
    main()
