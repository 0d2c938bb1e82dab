#!/usr/bin/python3
"""A numpy model of particle systems, written apart from the engine from the system's rules.

`python3 particle_model.py DUMP` reads DUMP (JSON written by ParticleModelTests.cpp): a list of systems, each
with its settings and the engine's particles after every frame. The model runs each system from its
settings (the xorshift128 generator, the sub-steps, the time and burst emission, the initial module, the
twelve analytic shapes, the start speed, gravity, ageing, the start delay, the looping wrap, the particle
cap, the velocity-over-lifetime and force modules per step and in closed form, the limit-velocity and
inherit-velocity modules, the rotation and rotation-by-speed modules in the step, the wind zones of the external-forces module, the collision module's planes, the birth and death sub-emitters of world-space systems, and the prewarm in its closed form for
local space and its stepped form for world space) in single precision, and compares every particle of every frame (matched by seed) within 1e-5; it exits with 1 and
prints the first differences otherwise.
"""
import json
import math
import sys

import numpy as np

import curve_model

F = np.float32
MASK = 0xFFFFFFFF
SALT_SPEED = (-1767223837) & MASK
SALT_SIGN = (-13913692) & MASK
FIXED_STEP = F(0.02)


class Random:
    def __init__(self, seed=None):
        self.x, self.y, self.z, self.w = 0, 1, 1812433254, 1900727103
        if seed is not None:
            self.seed(seed)

    def seed(self, s):
        self.x = s & MASK
        self.y = (self.x * 1812433253 + 1) & MASK
        self.z = (self.y * 1812433253 + 1) & MASK
        self.w = (self.z * 1812433253 + 1) & MASK

    def next(self):
        t = (self.x ^ (self.x << 11)) & MASK
        self.x, self.y, self.z = self.y, self.z, self.w
        self.w = (self.w ^ (self.w >> 19) ^ t ^ (t >> 8)) & MASK
        return self.w

    def frac(self):
        return frac(self.next())


def frac(word):
    return F(word & 0x7FFFFF) * F(1.1920930e-7)


def salted(seed, salt):
    return frac(Random((seed + salt) & MASK).next())


class Value:
    """A constant (mode 0) or a random pick between two constants (mode 3), as the dump describes them."""

    def __init__(self, pair):
        self.lo, self.hi = F(pair[0]), F(pair[1])

    def __call__(self, t, r):
        if self.lo == self.hi:
            return self.lo
        return (F(1) - r) * self.lo * F(1) + r * self.hi * F(1)

    def maximum(self):
        return max(self.lo, self.hi)


def lerp8(a, b, k):
    out = 0
    for shift in (0, 8, 16, 24):
        c0, c1 = (a >> shift) & 255, (b >> shift) & 255
        out |= ((c0 + (((c1 - c0) * k) >> 8)) & 255) << shift
    return out


def v3(x, y, z):
    return np.array([x, y, z], dtype=F)


def length(v):
    return F(np.sqrt(F(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])))


def unit_or_zero(v):
    n = length(v)
    return (v / n).astype(F) if n > F(1e-5) else v3(0, 0, 0)


def mul_vector(m, v):
    return np.array([m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
                     m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
                     m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]], dtype=F)


def mul_point(m, v):
    return (mul_vector(m, v) + m[:3, 3]).astype(F)


def rotation_z(degrees):
    a = math.radians(degrees)
    m = np.identity(4)
    m[0][0], m[0][1], m[1][0], m[1][1] = math.cos(a), -math.sin(a), math.sin(a), math.cos(a)
    return m


def emitter_matrix(case, position):
    """The simulation matrix and the shape scale of the scaling mode (a parent of uniform scale at the origin)."""
    ps = case["scalars"][4]
    scale = np.array(case["scale"], dtype=np.float64)
    translate = np.identity(4)
    translate[:3, 3] = ps * np.array(position, dtype=np.float64)
    rotation = rotation_z(case["scalars"][5])
    mode = case["scalingMode"]
    shape_scale = v3(1, 1, 1)
    if mode == 0:
        m = np.diag([ps, ps, ps, 1.0]) @ np.array(_local(position, rotation, scale))
    elif mode == 1:
        m = translate @ rotation @ np.diag([scale[0], scale[1], scale[2], 1.0])
    else:
        m = translate @ rotation
        shape_scale = (ps * scale).astype(F)
    return m.astype(F), np.linalg.inv(m).astype(F), shape_scale


def _local(position, rotation, scale):
    t = np.identity(4)
    t[:3, 3] = position
    return t @ rotation @ np.diag([scale[0], scale[1], scale[2], 1.0])


class Particle:
    __slots__ = ("p", "v", "life", "inv", "size", "color", "seed", "rot", "a", "ev", "rs", "plane", "acc")

    def __init__(self):
        self.rs = F(0)
        self.a = np.zeros(3, dtype=F)
        self.ev = np.zeros(3, dtype=F)
        self.acc = [F(0), F(0)]


SALT_AXES = 0xE0FBD834


def axis_fractions(seed, salt=SALT_AXES):
    r = Random((seed + salt) & MASK)
    return [r.frac() for _ in range(3)]


def random_between(c):
    return c["mode"] in (2, 3)


def uses_polynomials(c):
    """Both of the curve's polynomials convert: its max keys, and its min keys when it picks between two."""
    return curve_model.two_segment_ok(c["maxKeys"]) and (not random_between(c) or curve_model.two_segment_ok(c["minKeys"]))


def pair_keys(c):
    return c["maxKeys"], (c["minKeys"] if random_between(c) else c["maxKeys"])


class ModuleCurves:
    """Three per-axis curves over normalised age, in the module's space, as the velocity module reads them."""

    def __init__(self, m):
        self.curves = [m["x"], m["y"], m["z"]]
        self.world = bool(m["inWorldSpace"])

    def matrix(self, system):
        """The 3x3 into the simulation's axes, or None when the module's space is the simulation's."""
        if self.world == (not system.local):
            return None
        return (system.l2w if not system.local else system.w2l)[:3, :3].astype(np.float64)

    def step_value(self, t, seed, salt=SALT_AXES):
        cs = self.curves
        if all(c["mode"] == 0 for c in cs):
            return np.array([c["scalar"] for c in cs])
        r = axis_fractions(seed, salt)
        poly = all(uses_polynomials(c) for c in cs)
        out = []
        for c, ri in zip(cs, r):
            high_keys, low_keys = pair_keys(c)
            high = curve_model.evaluate_keys(high_keys, t) * c["scalar"]
            low = curve_model.evaluate_keys(low_keys, t) * c["scalar"]
            if poly and all(random_between(k) for k in cs):
                out.append((1 - ri) * low + ri * high)
            elif poly:
                out.append(high)
            elif c["mode"] == 2:
                out.append(ri * high + (1 - ri) * low)
            else:
                out.append(high)
        return np.array(out)

    def value(self, c, t, r):
        """The curve's own value at (t, r) for every mode."""
        if c["mode"] == 0:
            return c["scalar"]
        if c["mode"] == 3:
            return ((1 - r) * c["minKeys"][0][1] + r * c["maxKeys"][0][1]) * c["scalar"]
        high_keys, low_keys = pair_keys(c)
        high = curve_model.evaluate_keys(high_keys, t) * c["scalar"]
        if c["mode"] == 1:
            return high
        return (1 - r) * curve_model.evaluate_keys(low_keys, t) * c["scalar"] + r * high

    def closed_form(self, t, lifetime, seed):
        r = axis_fractions(seed)
        shift, velocity = [], []
        for c, ri in zip(self.curves, r):
            i0, i1 = (integral_to(keys, c["scalar"], t) for keys in pair_keys(c))
            shift.append(lifetime * ((1 - ri) * i1 + ri * i0))
            velocity.append(self.value(c, t, ri))
        return np.array(shift), np.array(velocity)


SALT_LIMIT = 0x13371337
SALT_INHERIT = 0x0033E627


class Limit:
    """The limit-velocity module: the total velocity's speed, or each component in the module's axes,
    pulled towards the limit by 1 - (1 - dampen)^(30 step) of the excess; only velocity is rewritten."""

    def __init__(self, m):
        self.axes = ModuleCurves(m["axes"])
        self.magnitude = m["magnitude"]
        self.separate = bool(m["separateAxis"])
        self.dampen = m["dampen"]

    def apply(self, system, q, dt):
        d = 1.0 - (1.0 - self.dampen) ** (float(dt) * 30.0)
        v = q.v.astype(np.float64) + q.a
        t = float(q.life) * 0.01
        r = Random((q.seed + SALT_LIMIT) & MASK)
        fr = [r.frac() for _ in range(3)]

        def limit(size, bound):
            return d * bound + (1 - d) * size if bound < size else size
        if self.separate:
            m = self.axes.matrix(system)
            vm = v if m is None else np.linalg.inv(m) @ v
            bounds = [self.axes.value(c, t, ri) for c, ri in zip(self.axes.curves, fr)]
            vm = np.array([(-1 if c < 0 else 1) * limit(abs(c), b) for c, b in zip(vm, bounds)])
            out = vm if m is None else m @ vm
        else:
            s = float(np.linalg.norm(v))
            u = v / s if s > 1e-5 else np.zeros(3)
            out = u * limit(s, self.axes.value(self.magnitude, t, fr[0]))
        q.v = (out - q.a).astype(F)


SALT_FORCE = 0x12460F3B


def double_integral_to(keys, factor, t):
    """The twice integrated keyframe curve × factor at t: each segment adds its once-integral's value at its
    start times the distance, and the integral of its own once-integral."""
    once = twice = 0.0
    for start, end, (a, b, c, d) in curve_model.multi_segments(keys, factor):
        if t <= start:
            break
        x = min(t, end) - start
        twice += once * x + d * x ** 2 / 2 + c * x ** 3 / 6 + b * x ** 4 / 12 + a * x ** 5 / 20
        once += curve_model.integral((a, b, c, d), x)
    return twice


class Force(ModuleCurves):
    """The force module: per step velocity += M (force at the age) × step, the fractions fixed per particle
    or drawn from the module's own generator (seed 0, never reseeded) in particle order; its closed form."""

    def __init__(self, m):
        super().__init__(m)
        self.per_frame = bool(m.get("randomizePerFrame"))
        self.random = Random(0)

    def apply(self, system, q, dt):
        t = float(q.life) * 0.01
        if self.per_frame:
            r = [self.random.frac() for _ in range(3)]
            value = np.array([self.value(c, t, ri) for c, ri in zip(self.curves, r)])
        else:
            value = self.step_value_salted(t, q.seed)
        m = self.matrix(system)
        q.v = (q.v + (value if m is None else m @ value).astype(F) * F(dt)).astype(F)

    def step_value_salted(self, t, seed):
        return self.step_value(t, seed, SALT_FORCE)

    def closed(self, t, lifetime, seed):
        r = Random((seed + SALT_FORCE) & MASK)
        fr = [r.frac() for _ in range(3)]
        dv, dp = [], []
        for c, ri in zip(self.curves, fr):
            hi, lo = pair_keys(c)
            dv.append(lifetime * ((1 - ri) * integral_to(lo, c["scalar"], t) + ri * integral_to(hi, c["scalar"], t)))
            dp.append(lifetime ** 2 * ((1 - ri) * double_integral_to(lo, c["scalar"], t) + ri * double_integral_to(hi, c["scalar"], t)))
        return np.array(dv), np.array(dp)


def integral_to(keys, factor, t):
    """The integral of the keyframe curve × factor from 0 to t, segment by segment."""
    total = 0.0
    for start, end, p in curve_model.multi_segments(keys, factor):
        if t <= start:
            break
        total += curve_model.integral(p, min(t, end) - start)
    return total


class Wind:
    """The external-forces module: each frame the zones' strengths pulse with the time since the level was
    loaded; per step a directional zone adds its scaled z axis x strength, a spherical zone (only when its
    sphere reaches the system's last box) pulls towards its centre, fading to nothing at its radius."""

    def __init__(self, w):
        self.multiplier = F(w["multiplier"])
        self.zones = []
        for mode, px, py, pz, angle_x, scale_z, radius, main, magnitude, frequency in w["zones"]:
            a = math.radians(angle_x)
            axis = np.array([0.0, -math.sin(a) * scale_z, math.cos(a) * scale_z], dtype=F)
            self.zones.append((int(mode), v3(px, py, pz), axis, F(radius), F(main), F(magnitude), F(frequency)))
        self.records = []

    def fill(self, time):
        self.records = []
        for mode, p, axis, radius, main, magnitude, frequency in self.zones:
            theta = F(F(F(time) * F(3.1415927)) * frequency)
            waves = F(F(F(np.cos(theta)) + F(np.cos(F(F(0.375) * theta)))) + F(np.cos(F(F(0.05) * theta))))
            strength = F(main * F(magnitude * F(waves * F(0.333)) + F(1)))
            self.records.append((mode, p, axis, radius, strength))

    def apply(self, system, q, dt):
        lo, hi = system.bounds
        centre_box = ((lo + hi) * F(0.5)).astype(F)
        extent_box = ((hi - lo) * F(0.5)).astype(F)
        for mode, p, axis, radius, strength in self.records:
            f = F(strength * self.multiplier)
            if mode == 0:
                d = mul_vector(system.w2l, axis) if system.local else axis
                q.v = (q.v + (d * f) * F(dt)).astype(F)
            elif mode == 1:
                c = mul_point(system.w2l, p) if system.local else p
                outside = np.maximum(np.abs(c - centre_box) - extent_box, F(0)).astype(F)
                if not F(np.dot(outside, outside)) < F(radius * radius):
                    continue
                d = (c - q.p).astype(F)
                l = length(d)
                u = (d / l).astype(F) if l > F(1e-5) else v3(0, 0, 0)
                s = min(max(F(l / radius), F(0)), F(1))
                q.v = (q.v + ((u * f) * F(F(1) - s * s)) * F(dt)).astype(F)


class Collision:
    """The collision module in planes mode: each step after integration the first plane a particle's radius
    reaches is its plane; a particle moving towards it is put back where its distance equals the radius,
    mirrored about the plane and its velocity reflected, with bounce, dampen and energy loss drawn in that
    order from the module's own generator; it dies when older than its life or slower than the kill speed."""

    def __init__(self, m, seed):
        # World mode at high quality: axis-aligned boxes (centre, half extents, collider ID), each particle
        # swept along its step; the nearest face entered is its plane.
        self.boxes = [(np.array(b[:3], dtype=np.float64), np.array(b[3:6], dtype=np.float64), int(b[6]))
                      for b in m.get("boxes", [])]
        self.world = bool(self.boxes)
        self.events = []
        self.planes_world = []
        for px, py, pz, angle in m.get("planes", []):
            a = math.radians(angle)
            n = np.array([-math.sin(a), math.cos(a), 0.0], dtype=F)
            pos = v3(px, py, pz)
            self.planes_world.append(self.normalized(n, F(-np.dot(n, pos))))
        self.bounce, self.energy, self.dampen = Value(m["bounce"]), Value(m["energy"]), Value(m["dampen"])
        self.kill_speed = F(m["minKillSpeed"])
        self.radius_scale = F(m["radiusScale"])
        self.random = Random(seed)
        self.planes = []

    @staticmethod
    def normalized(n, d):
        l = length(n)
        return (n / l).astype(F), F(d / l)

    def prepare(self, system):
        self.planes = list(self.planes_world)
        if system.local:
            m = system.w2l
            moved = []
            for n, d in self.planes:
                n2 = mul_vector(m, n)
                point = mul_point(m, (n * -d).astype(F))
                moved.append(self.normalized(n2, F(-np.dot(n2, point))))
            self.planes = moved

    def sweep(self, start, end):
        """The nearest box face the segment enters: (point, normal, collider ID) or None."""
        best = None
        delta = end - start
        for centre, half, ident in self.boxes:
            lo, hi = centre - half, centre + half
            t_in, t_out, axis = 0.0, 1.0, -1
            for k in range(3):
                if abs(delta[k]) < 1e-12:
                    if start[k] < lo[k] or start[k] > hi[k]:
                        t_in, t_out = 1.0, 0.0
                    continue
                a, b = (lo[k] - start[k]) / delta[k], (hi[k] - start[k]) / delta[k]
                if a > b:
                    a, b = b, a
                if a > t_in:
                    t_in, axis = a, k
                t_out = min(t_out, b)
            if axis < 0 or t_in > t_out:
                continue
            if best is None or t_in < best[0]:
                normal = np.zeros(3)
                normal[axis] = -1.0 if delta[axis] > 0 else 1.0
                best = (t_in, start + delta * t_in, normal, ident)
        return None if best is None else best[1:]

    def find_planes(self, particles, dt):
        for q in particles:
            q.plane = None
            if self.world:
                v = (q.v + q.a).astype(F)
                start = (q.p - v * F(dt)).astype(F)
                hit = self.sweep(start.astype(np.float64), q.p.astype(np.float64))
                if hit is not None:
                    point, normal, ident = hit
                    n = normal.astype(F)
                    q.plane = (n, F(-np.dot(point.astype(F), n)), ident)
                continue
            r = F(F(q.size * F(0.5)) * self.radius_scale)
            for n, d in self.planes:
                if r >= F(F(np.dot(n, q.p)) + d):
                    q.plane = (n, d, 0)
                    break

    def apply(self, particles, dt):
        self.find_planes(particles, dt)
        i = 0
        while i < len(particles):
            q = particles[i]
            if q.plane is None:
                i += 1
                continue
            n, d, ident = q.plane
            v = (q.v + q.a).astype(F)
            if self.world:
                step = (v * F(dt)).astype(F)
                h = F(np.dot(n, step))
                if abs(h) < F(2.0 ** -23):
                    i += 1
                    continue
                back = (q.p - step).astype(F)
                t = F(-F(d + F(np.dot(n, back))) / h)
                c = ((back + step * t) + n * F(1e-5)).astype(F)
            else:
                r = F(F(q.size * F(0.5)) * self.radius_scale)
                f = F(d + F(np.dot(n, q.p)))
                g = F(np.dot(n, v))
                if f > r or abs(g) < F(2.0 ** -23):
                    i += 1
                    continue
                c = (q.p + v * F(F(r - f) / g)).astype(F)
            b = self.bounce(0, self.random.frac())
            e = self.energy(0, self.random.frac())
            k = self.dampen(0, self.random.frac())
            o = (q.p - c).astype(F)
            o = (o - n * F(F(2) * F(np.dot(o, n)))).astype(F)
            o = (o * F(F(1) - k)).astype(F)
            o = (o - n * F(F(F(1) - b) * F(np.dot(o, n)))).astype(F)
            q.p = (c + o).astype(F)
            w = (v - n * F(F(2) * F(np.dot(v, n)))).astype(F)
            w = (w * F(F(1) - k)).astype(F)
            w = (w - n * F(F(F(1) - b) * F(np.dot(w, n)))).astype(F)
            q.v = (w - q.a).astype(F)
            q.life = F(q.life + F(F(100) * e))
            if ident:
                self.events.append(ident)
            after = (q.v + q.a).astype(F)
            if q.life > F(100) or F(self.kill_speed * self.kill_speed) > F(np.dot(after, after)):
                particles[i] = particles[-1]
                particles.pop()
                continue
            i += 1


def emitter_frame(position, velocity):
    """The child's emitter matrix for a parent particle: z along its motion, y towards up."""
    m = np.identity(4, dtype=F)
    speed = length(velocity)
    if speed > F(1e-5):
        z = (velocity / speed).astype(F)
        up = v3(0, abs(z[2]), F(1) - abs(z[2]))
        x = np.array([up[1] * z[2] - up[2] * z[1], up[2] * z[0] - up[0] * z[2], up[0] * z[1] - up[1] * z[0]], dtype=F)
        lx = length(x)
        if lx >= F(1e-5):
            x = (x / lx).astype(F)
            y = np.array([z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]], dtype=F)
            if abs(np.dot(x, y)) < 1e-6 and abs(np.dot(y, z)) < 1e-6 and abs(np.dot(y, y) - 1) < 4e-6:
                m[:3, 0], m[:3, 1], m[:3, 2] = x, y, z
    m[:3, 3] = position
    return m


class Sub:
    """The sub-emitter module of a world-space parent: each frame a template per child (its emission
    generator as the child left it, its start delay and duration), triggers at birth (within the delay and
    duration of the parent particle's age) and death (bursts at time 0, a sliver of rate), requests queued
    up to the frame's capacity and served into the children after the frame's updates, with catch-up steps
    for the requests' age."""

    def __init__(self, parent, children):
        self.parent = parent
        self.children = {0: [], 2: []}
        for child in children:
            self.children[child.c["kind"]].append(child)
        self.pending = []
        self.capacity = 0
        self.templates = {}

    def prepare(self, dt):
        self.pending = []
        self.templates = {}
        total = 0
        for kind, children in self.children.items():
            self.templates[kind] = []
            for child in children:
                child.stop_emitting = True
                duration = F(3.4028235e38) if child.looping else child.duration
                self.templates[kind].append((child, Random(child.c["seed"]), child.start_delay, duration))
                total += 1
        self.capacity = min(1024, total * self.estimate(dt)) if total else 0

    def estimate(self, dt):
        system = self.parent
        s = F(system.step_size(False, F(dt)) * system.speed_factor)
        if s < F(1e-4):
            return 0
        n, total, t, remaining = len(system.particles), 0, system.time, F(dt)
        scratch = [F(0), F(0)]
        while remaining >= s:
            remaining = F(remaining - s)
            nxt = F(t + F(F(dt) - remaining))
            if system.looping:
                nxt = F(np.fmod(nxt, system.duration))
                step = s
            else:
                nxt = min(system.duration, nxt)
                step = F(nxt - t)
            count, _ = system.emission_count(scratch, t, nxt, step)
            n += count
            total += n
            t = nxt
        return n + total + 5

    def trigger(self, kind, slot, q, time, window, duration, accumulator):
        child, random, _, _ = self.templates[kind][slot]
        state = [F(0), F(accumulator)]
        count, time_count = child.emission_count(state, max(F(time - window), F(0)), time, window, random, duration)
        if count >= 1 and len(self.pending) < self.capacity:
            self.pending.append({"kind": kind, "slot": slot, "spacing": state[0], "accumulator": state[1],
                                 "position": q.p.copy(), "velocity": (q.v + q.a).astype(F), "count": count,
                                 "timeCount": time_count, "dt": F(window), "time": F(time), "age": F(0)})
        return state[1]

    def birth(self, particles, dt):
        for slot, (_, _, delay, duration) in enumerate(self.templates.get(0, [])):
            for q in particles:
                t = F(F(F(q.life * F(0.01)) / q.inv) - delay)
                if F(0) <= t < duration:
                    q.acc[slot] = self.trigger(0, slot, q, t, F(dt), duration, q.acc[slot])

    def death(self, q):
        for slot in range(len(self.templates.get(2, []))):
            self.trigger(2, slot, q, F(1e-4), F(1e-4), F(1), F(0))

    def serve(self):
        for request in self.pending:
            self.children[request["kind"]][request["slot"]].receive(request)
        self.pending = []


class System:
    def __init__(self, case):
        self.c = case
        self.shape_type = case["shape"]
        (self.radius, self.angle, self.length, self.box_x, self.box_y, self.box_z,
         self.arc) = [F(x) for x in case["shapeParams"]]
        self.random_direction = bool(case["randomDirection"])
        (self.rate, self.start_delay, self.duration, self.gravity_modifier, _, _,
         self.speed_factor) = [F(x) for x in case["scalars"]]
        self.looping = bool(case["looping"])
        self.prewarm = bool(case["prewarm"])
        self.local = bool(case["moveWithTransform"])
        self.max_particles = case["maxParticles"]
        self.lifetime = Value(case["lifetime"])
        self.speed = Value(case["speed"])
        self.size = Value(case["size"])
        # The start rotation about z in radians (constant 1 unless the case says), always turned the positive way.
        self.rotation = Value(case.get("rotation", [1, 1]))
        self.colors = case["colors"]
        self.bursts = [(F(t), lo, hi) for t, lo, hi in case["bursts"]]
        self.world_gravity = np.array(case["gravity"], dtype=F)
        self.velocity = ModuleCurves(case["velocity"]) if case.get("velocity") else None
        self.limit = Limit(case["limit"]) if case.get("limit") else None
        self.inherit = case.get("inherit")
        self.force = Force(case["force"]) if case.get("force") else None
        self.sub = None
        self.wind = Wind(case["wind"]) if case.get("wind") else None
        self.collision = Collision(case["collision"], case["seed"]) if case.get("collision") else None
        self.wind_times = case.get("windTimes", [])
        self.bounds = (v3(0, 0, 0), v3(0, 0, 0))
        self.spin = case.get("rotationModule")
        self.backwards = F(self.spin["backwards"]) if self.spin else F(0)
        seed = case["seed"]
        self.initial_random = Random(seed)
        self.shape_random = Random(seed)
        self.emission_random = Random(seed)
        self.particles = []
        self.batches = []
        self.position = list(case["position"])
        self.l2w = np.identity(4, dtype=F)
        self.w2l = np.identity(4, dtype=F)
        self.shape_scale = v3(1, 1, 1)
        self.time = F(0)
        self.accumulated = F(0)
        self.delay_left = F(0)
        self.spacing = F(0)
        self.accumulator = F(0)
        self.emitter_velocity = v3(0, 0, 0)
        self.previous = v3(0, 0, 0)
        self.first_update = True
        self.playing = False
        self.stop_emitting = False
        self.registered = False

    # --- emission --------------------------------------------------------------------------------
    def emission_count(self, state, t0, t1, dt, random=None, duration=None):
        """state: [spacing, accumulator]; returns (count, timeCount). A sub-emission counts with its
        template's generator and its own duration."""
        random = random or self.emission_random
        duration = self.duration if duration is None else F(duration)
        r = random.frac()
        a, b = max(F(t0), F(0)), max(F(t1), F(0))
        rate = max(self.rate, F(0))
        if b < a:
            x = b * rate
            end = duration
        else:
            x = F(0)
            end = b
        x = F(x + (end - a) * rate)
        state[0] = F(1) / x if x >= F(1e-4) else F(1)
        total = F(x + state[1])
        n = int(total)
        state[1] = F(total - F(n))
        bursts = 0

        def add(lo_t, hi_t):
            nonlocal bursts
            for when, lo, hi in self.bursts:
                if not (lo_t <= when < hi_t):
                    continue
                if lo == hi:
                    bursts += lo
                else:
                    k = random.next()
                    bursts += lo + k % (hi - lo) if lo < hi else lo - k % (lo - hi)
        if b < a:
            add(F(0), b)
            b = F(duration + F(1e-4))
        add(a, b)
        return n + bursts, n

    def gravity(self):
        if self.gravity_modifier == F(0):
            return v3(0, 0, 0)
        g = (self.world_gravity * self.gravity_modifier).astype(F)
        return mul_vector(self.w2l, g) if self.local else g

    def emission_matrix(self):
        return np.identity(4, dtype=F) if self.local else self.l2w

    def start(self, matrix, t_sys, count):
        """The initial module's start values of count new particles."""
        t = F(t_sys) / self.duration
        origin = matrix[:3, 3].astype(F)
        direction = unit_or_zero(mul_vector(matrix, v3(0, 0, 1)))
        out = []
        for _ in range(count):
            k = (self.initial_random.next() >> 15) & 255
            r_size = self.initial_random.frac()
            r_life = self.initial_random.frac()
            r_rot = self.initial_random.frac()
            q = Particle()
            q.color = self.colors[1] if self.colors[0] == self.colors[1] else lerp8(self.colors[0], self.colors[1], k)
            size = self.size(t, r_size)
            q.size = size if size > F(0) else F(0)
            life = self.lifetime(t, r_life)
            q.seed = self.initial_random.next()
            q.ev = self.emitter_velocity.copy()
            q.rot = self.rotation(t, r_rot) if salted(q.seed, SALT_SIGN) > self.backwards else -self.rotation(t, r_rot)
            q.p = origin.copy()
            q.v = direction.copy()
            q.life = F(0)
            q.inv = F(1) / life if life > F(1e-5) else F(100000)
            out.append(q)
        return out

    def shape(self, matrix, particles):
        R, L = self.radius, self.length
        to_radians = F(F(6.2831855) / F(360))
        A = F(self.angle * to_radians)
        alpha = F(self.arc * to_radians)
        sin_a, cos_a = F(np.sin(A)), F(np.cos(A))
        rnd = self.shape_random

        def ang(r):
            return F(F(6.2831855) * (F(1) - r))

        def sphere(c, phi):
            s = F(np.sqrt(F(F(1) - c * c)))
            return v3(s * F(np.cos(phi)), s * F(np.sin(phi)), c)

        for q in particles:
            typ = self.shape_type
            allow = True
            d = v3(0, 0, 1)
            p = v3(0, 0, 0)
            if typ in (0, 2):
                c = F(1) - F(2) * rnd.frac()
                phi = ang(rnd.frac())
                s = F(np.power(rnd.frac(), F(0.33333334)))
                p = (sphere(c, phi) * F(R * s)).astype(F)
                if typ == 2:
                    p[2] = abs(p[2])
                d = p
            elif typ in (1, 3):
                c = F(1) - F(2) * rnd.frac()
                phi = ang(rnd.frac())
                p = (sphere(c, phi) * R).astype(F)
                if typ == 3:
                    p[2] = abs(p[2])
                d = p
            elif typ == 4:
                phi = ang(rnd.frac())
                rho = F(np.sqrt(F(F(1) - rnd.frac())))
                p = (v3(np.cos(phi), np.sin(phi), 0) * F(R * rho)).astype(F)
                dphi, drho = phi, rho
                if self.random_direction:
                    dphi = ang(rnd.frac())
                    drho = F(np.sqrt(F(F(1) - rnd.frac())))
                d = v3(sin_a * drho * F(np.cos(dphi)), sin_a * drho * F(np.sin(dphi)), cos_a)
                allow = False
            elif typ == 5:
                hx, hy, hz = self.box_x * F(0.5), self.box_y * F(0.5), self.box_z * F(0.5)
                r1, r2, r3 = rnd.frac(), rnd.frac(), rnd.frac()
                p = v3(hx * (F(1) - r1) - hx * r1, hy * (F(1) - r2) - hy * r2, hz * (F(1) - r3) - hz * r3)
            elif typ == 7:
                phi = ang(rnd.frac())
                uv = unit_or_zero(v3(np.cos(phi), np.sin(phi), 0))
                p = (uv * R).astype(F)
                d = v3(sin_a * uv[0], sin_a * uv[1], cos_a)
                if self.random_direction:
                    phi2 = ang(rnd.frac())
                    rho2 = F(np.sqrt(F(F(1) - rnd.frac())))
                    d = v3(sin_a * rho2 * F(np.cos(phi2)), sin_a * rho2 * F(np.sin(phi2)), cos_a)
                allow = False
            elif typ == 8:
                phi = ang(rnd.frac())
                rho = F(np.sqrt(F(F(1) - rnd.frac())))
                d = v3(sin_a * rho * F(np.cos(phi)), sin_a * rho * F(np.sin(phi)), cos_a)
                p = (v3(np.cos(phi), np.sin(phi), 0) * F(R * rho)).astype(F)
                r3 = rnd.frac()
                dl = length(d)
                if dl > F(1e-5):
                    p = (p + d * F(L * r3 / dl)).astype(F)
            elif typ == 9:
                phi = ang(rnd.frac())
                uv = unit_or_zero(v3(np.cos(phi), np.sin(phi), 0))
                d = v3(sin_a * uv[0], sin_a * uv[1], cos_a)
                p = (uv * R).astype(F)
                r2 = rnd.frac()
                dl = length(d)
                if dl > F(1e-5):
                    p = (p + d * F(L * r2 / dl)).astype(F)
            elif typ == 10:
                phi = F(alpha * (F(1) - rnd.frac()))
                r2 = rnd.frac()
                qr = F(F(1e-5) * r2 + R * (F(1) - r2))
                p = (v3(np.cos(phi), np.sin(phi), 0) * qr).astype(F)
                d = p
            elif typ == 11:
                phi = F(alpha * (F(1) - rnd.frac()))
                p = (v3(np.cos(phi), np.sin(phi), 0) * R).astype(F)
                d = p
            elif typ == 12:
                r1 = rnd.frac()
                p = v3(R * (F(1) - r1) - R * r1, 0, 0)
                d = v3(0, 1, 0)
            if allow and self.random_direction:
                c = F(1) - F(2) * rnd.frac()
                phi = ang(rnd.frac())
                d = sphere(c, phi)
            d = unit_or_zero(d)
            p = (p * self.shape_scale).astype(F)
            o = (mul_point(matrix, p) - matrix[:3, 3]).astype(F)
            q.p = (q.p + o).astype(F)
            q.v = mul_vector(matrix, (d * length(q.v)).astype(F))

    def start_speed(self, q, t_sys):
        u = F(t_sys) / self.duration
        q.v = (q.v * self.speed(u, salted(q.seed, SALT_SPEED))).astype(F)
        # A constant birth factor is inherited once, here, in world-space simulation.
        m = self.inherit
        if m and m["mode"] == 0 and m["curve"]["mode"] in (0, 3) and not self.local:
            f = ModuleCurves.value(None, m["curve"], float(u), salted(q.seed, SALT_INHERIT))
            q.v = (q.v + self.emitter_velocity * F(f)).astype(F)

    def inherit_step(self, q):
        m = self.inherit
        if not m or self.local:
            return
        current = m["mode"] == 1
        if not current and m["curve"]["mode"] in (0, 3):
            return
        f = ModuleCurves.value(None, m["curve"], float(q.life) * 0.01, salted(q.seed, SALT_INHERIT))
        q.a = (q.a + (self.emitter_velocity if current else q.ev) * F(f)).astype(F)

    def emit(self, time_count, count, t_sys, dt, remaining, matrix=None, v=None, spacing=None, accumulator=None):
        if count <= 0:
            return
        old = len(self.particles)
        wanted = min(self.max_particles, old + count)
        if wanted <= old:
            del self.particles[wanted:]
            return
        matrix = self.emission_matrix() if matrix is None else matrix
        spacing = self.spacing if spacing is None else spacing
        accumulator = self.accumulator if accumulator is None else accumulator
        fresh = self.start(matrix, t_sys, wanted - old)
        self.shape(matrix, fresh)
        for q in fresh:
            self.start_speed(q, t_sys)
        g = self.gravity()
        v = self.emitter_velocity if v is None else v
        kept = []
        i = 0
        while fresh:
            q = fresh[0]
            f = min(max(F((F(i) + accumulator) * spacing), F(0)), F(1)) if i < time_count else F(0)
            o = F(f * dt)
            dv = (g * o).astype(F)
            if F(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]) > F(9.999999e-9):
                q.v = (q.v + dv).astype(F)
            self.step_modules(q, o)
            q.p = (q.p - v * F((f + F(remaining)) * dt)).astype(F)
            q.life = F(q.life + o * F(100) * q.inv)
            if q.life > F(100):
                if self.sub:
                    self.sub.death(q)
                fresh[0] = fresh[-1]
                fresh.pop()
                continue
            q.p = (q.p + (q.v + q.a) * o).astype(F)
            if self.spin:
                q.rot = F(q.rot + o * q.rs)
            if self.sub:
                self.sub.birth([q], o)
            kept.append(fresh.pop(0))
            i += 1
        self.particles.extend(kept)

    # --- the step ----------------------------------------------------------------------------------
    def spin_step(self, q, by_speed):
        """Adds sign x the curve at the age (or at the speed mapped from the range) to the spin about z."""
        m = self.spin
        curve = m["bySpeed"] if by_speed else m["curve"]
        if curve is None:
            return
        sign = 1.0 if self.backwards < salted(q.seed, SALT_SIGN) else -1.0
        if by_speed:
            lo, hi = m["range"]
            scale = F(F(1) / F(F(hi) - F(lo)))
            t = float(min(max(F(F(np.linalg.norm((q.v + q.a).astype(np.float64))) * scale - F(lo) * scale), F(0)), F(1)))
            r = salted(q.seed, 0xDEC4AEA1)
        else:
            t = float(q.life) * 0.01
            r = salted(q.seed, 0x6AED452E)
        q.rs = F(q.rs + F(sign * ModuleCurves.value(None, curve, t, float(r))))

    def step_modules(self, q, dt):
        q.a = np.zeros(3, dtype=F)
        if self.spin:
            q.rs = F(0)
            self.spin_step(q, False)
        if self.velocity:
            value = self.velocity.step_value(float(q.life) * 0.01, q.seed)
            m = self.velocity.matrix(self)
            q.a = (q.a + (value if m is None else m @ value).astype(F)).astype(F)
        self.inherit_step(q)
        if self.force:
            self.force.apply(self, q, dt)
        if self.wind:
            self.wind.apply(self, q, dt)
        if self.limit:
            self.limit.apply(self, q, dt)
        if self.spin:
            self.spin_step(q, True)

    def update_particles(self, dt, first=0):
        dv = (self.gravity() * F(dt)).astype(F)
        ps = self.particles
        if F(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]) > F(9.999999e-9):
            for q in ps[first:]:
                q.v = (q.v + dv).astype(F)
        for q in ps[first:]:
            self.step_modules(q, dt)
        age = F(F(dt) * F(100))
        i = first
        while i < len(ps):
            ps[i].life = F(ps[i].life + age * ps[i].inv)
            if ps[i].life > F(100):
                self.kill(ps, i)
                continue
            i += 1
        for q in ps[first:]:
            q.p = (q.p + (q.v + q.a) * F(dt)).astype(F)
            if self.spin:
                q.rot = F(q.rot + F(dt) * q.rs)
        if self.sub:
            self.sub.birth(ps[first:], dt)
        if self.collision:
            self.collision.apply(ps, dt)

    def receive(self, request):
        """A sub-emission: the request's particles at the parent particle, then its catch-up steps."""
        t = request["time"]
        if self.looping:
            t = F(np.fmod(t, self.duration))
        first = len(self.particles)
        matrix = emitter_frame(request["position"], request["velocity"])
        self.emit(request["timeCount"], request["count"], t, request["dt"], F(0), matrix, request["velocity"],
                  request["spacing"], request["accumulator"])
        if first == 0:
            self.playing = True
            self.stop_emitting = True
            self.registered = True
        age = request["age"]
        while FIXED_STEP <= age:
            self.update_particles(FIXED_STEP, first)
            age = F(age - FIXED_STEP)

    def kill(self, ps, i):
        if self.sub:
            self.sub.death(ps[i])
        ps[i] = ps[-1]
        ps.pop()

    def step_size(self, fixed, c):
        if fixed:
            return FIXED_STEP
        if c <= F(0.03):
            return F(c)
        return F(c / F(math.ceil(F(c / F(0.03)))))

    def sub_steps(self, procedural, base):
        if self.time == F(0) and self.delay_left > F(0):
            self.delay_left = F(self.delay_left - self.accumulated)
            self.accumulated = max(F(0), F(-self.delay_left))
            self.delay_left = max(F(0), self.delay_left)
        s = F(base)
        while self.accumulated >= s:
            if self.accumulated > F(10):
                if not s > F(1):
                    s = min(self.duration, F(1))
            elif self.accumulated > F(5):
                if not s > F(0.2):
                    s = min(self.duration, F(0.2))
            else:
                s = F(base)
            t0 = self.time
            self.time = F(self.time + s)
            if not self.looping:
                self.time = min(self.time, self.duration)
            if self.looping and self.time > self.duration:
                self.time = F(self.time - self.duration)
            if self.sub:
                for request in self.sub.pending:
                    request["age"] = F(request["age"] + s)
            remaining = max(F(0), F(self.accumulated / s - F(1)))
            if self.time >= self.duration and not self.looping:
                self.stop_emitting = True
            if procedural:
                for batch in self.batches:
                    batch[1] = F(batch[1] + s)
            else:
                self.update_particles(s)
            if not self.stop_emitting:
                state = [self.spacing, self.accumulator]
                count, time_count = self.emission_count(state, t0, self.time, s)
                self.spacing, self.accumulator = state
                if procedural:
                    self.record_batch(time_count, count, self.time, s)
                else:
                    self.emit(time_count, count, self.time, s, remaining)
            self.accumulated = F(self.accumulated - s)
            if self.accumulated >= s and not procedural and self.wind:
                self.compute_bounds()

    def compute_bounds(self):
        """The box of the positions (zero without particles), grown by 0.71 x the largest start size."""
        margin = max(F(0), F(F(0.71) * self.size.maximum()))
        if self.particles:
            points = np.array([q.p for q in self.particles], dtype=F)
            lo, hi = points.min(axis=0), points.max(axis=0)
        else:
            lo, hi = v3(0, 0, 0), v3(0, 0, 0)
        self.bounds = ((lo - margin).astype(F), (hi + margin).astype(F))

    def record_batch(self, time_count, count, t, step):
        total = sum(b[4] for b in self.batches)
        new_total = min(self.max_particles, total + count)
        if new_total <= total:
            return
        self.batches.append([F(t), F(0), self.accumulator, F(self.spacing * F(step)), new_total - total, time_count])

    def evaluate_procedural(self):
        self.particles = []
        g = self.gravity()
        b = 0
        while b < len(self.batches):
            t, age, acc, spacing_step, count, time_count = self.batches[b]
            tt = F(t) / self.duration
            fresh, ages = [], []
            origin = np.zeros(3, dtype=F)
            for j in range(count):
                k = (self.initial_random.next() >> 15) & 255
                r_size = self.initial_random.frac()
                r_life = self.initial_random.frac()
                self.initial_random.next()
                size = self.size(tt, r_size)
                life = max(self.lifetime(tt, r_life), F(0))
                e = F((acc + F(j)) * spacing_step) if j < time_count else F(0)
                rest = F(F(life - age) - e)
                if rest <= F(0):
                    continue
                q = Particle()
                q.seed = self.initial_random.next()
                q.color = self.colors[1] if self.colors[0] == self.colors[1] else lerp8(self.colors[0], self.colors[1], k)
                q.size = size if size > F(0) else F(0)
                q.p = origin.copy()
                q.v = v3(0, 0, 1)
                q.life = F((F(1) - rest / life) * F(100))
                q.inv = F(F(1) / life)
                fresh.append(q)
                ages.append(F(age + e))
            self.shape(np.identity(4, dtype=F), fresh)
            for q, a in zip(fresh, ages):
                q.v = (q.v * self.speed(tt, salted(q.seed, SALT_SPEED))).astype(F)
                q.p = ((q.p + q.v * a) + g * F(F(0.5) * a * a)).astype(F)
                q.v = (q.v + g * a).astype(F)
            if not fresh:
                self.batches[b] = self.batches[-1]
                self.batches.pop()
                continue
            self.particles.extend(fresh)
            b += 1
        if self.velocity:
            m = self.velocity.matrix(self)
            for q in self.particles:
                shift, velocity = self.velocity.closed_form(float(q.life) * 0.01, 1.0 / float(q.inv), q.seed)
                if m is not None:
                    shift, velocity = m @ shift, m @ velocity
                q.p = (q.p + shift.astype(F)).astype(F)
                q.a = (q.a + velocity.astype(F)).astype(F)
        if self.force:
            m = self.force.matrix(self)
            for q in self.particles:
                dv, dp = self.force.closed(float(q.life) * 0.01, 1.0 / float(q.inv), q.seed)
                if m is not None:
                    dv, dp = m @ dv, m @ dp
                q.p = (q.p + dp.astype(F)).astype(F)
                q.v = (q.v + dv.astype(F)).astype(F)

    def prepare(self):
        self.previous = self.l2w[:3, 3].copy()
        self.l2w, self.w2l, self.shape_scale = emitter_matrix(self.c, self.position)

    def update(self, fixed, procedural, dt):
        if self.first_update:
            self.previous = self.l2w[:3, 3].copy()
            self.delay_left = self.start_delay
            self.first_update = False
        if F(dt) > F(1e-4) and self.playing:
            self.emitter_velocity = v3(0, 0, 0) if self.local else ((self.l2w[:3, 3] - self.previous) / F(dt)).astype(F)
        c = F(max(self.speed_factor, F(0)) * F(dt))
        step = self.step_size(fixed, c)
        if step < F(1e-5):
            return
        if not self.playing:
            self.compute_bounds()
            return
        self.accumulated = F(self.accumulated + c)
        self.sub_steps(procedural, step)
        if procedural:
            self.evaluate_procedural()
        self.compute_bounds()

    def play(self, allow_prewarm):
        self.stop_emitting = False
        self.playing = True
        self.first_update = True
        if not self.prewarm:
            self.delay_left = self.start_delay
        elif allow_prewarm and self.looping:
            self.simulate_prewarm()
        self.playing = True
        self.time = F(0)
        self.accumulated = F(0)
        self.spacing = F(0)
        self.accumulator = F(0)
        self.registered = True

    def simulate_prewarm(self):
        seed = self.c["seed"]
        self.initial_random, self.shape_random, self.emission_random = Random(seed), Random(seed), Random(seed)
        self.particles = []
        self.batches = []
        self.play(False)
        # The plan: start the longest lifetime before the cycle's end.
        h = FIXED_STEP
        L = self.lifetime.maximum()
        D = self.duration
        s = F(F(0) - L - F(0))
        simulated = L
        sign = -1 if s < F(0) else 1
        a = abs(s)
        while s < F(0):
            s = F(s + D)
        end = F(a + s)
        self.time = F(np.fmod(s, D))
        state = [F(0), F(0)]
        while F(s + F(1e-4)) < end:
            self.emission_count(state, F(np.fmod(s, D)), F(np.fmod(F(s + h), D)), h)
            s = F(s + h)
        self.accumulator = F((state[1] if sign > 0 else F(1) - state[1]) + F(1e-4))
        self.prepare()
        self.update(True, self.local, simulated)
        self.playing = False

    def frame(self, dt, index=0):
        if not self.registered:
            return
        self.prepare()
        if self.sub:
            self.sub.prepare(dt)
        if self.wind:
            self.wind.fill(self.wind_times[index])
        if self.collision:
            self.collision.prepare(self)
        self.update(False, False, dt)
        if not self.particles and self.playing and self.stop_emitting:
            self.playing = False
            self.registered = False


def compare(case, frame, engine, model):
    problems = []
    if len(engine) != len(model):
        return ["%s frame %d: %d particles, the model has %d" % (case["name"], frame, len(engine), len(model))]
    by_seed = {q.seed: q for q in model}
    for row in engine:
        q = by_seed.get(row[0])
        if q is None:
            problems.append("%s frame %d: seed %d not in the model" % (case["name"], frame, row[0]))
            continue
        got = np.array(row[2:11], dtype=np.float64)
        want = np.array(list(q.p) + list(q.v) + [q.life, q.inv, q.size], dtype=np.float64)
        if case.get("rotationModule") and abs(row[11] - float(q.rot)) > 1e-5 * max(1.0, abs(float(q.rot))):
            problems.append("%s frame %d seed %d: rotation %r, model %r" % (case["name"], frame, row[0], row[11], float(q.rot)))
        if row[1] != q.color:
            problems.append("%s frame %d seed %d: colour %08x, model %08x" % (case["name"], frame, row[0], row[1], q.color))
        # Positions, velocities and sizes absolutely; the age in percent and the reciprocal lifetime relatively.
        scale = np.array([1, 1, 1, 1, 1, 1, max(1.0, abs(want[6])), max(1.0, abs(want[7])), 1])
        if np.any(np.abs(got - want) > 1e-5 * scale):
            problems.append("%s frame %d seed %d:\n  engine %s\n  model  %s" % (case["name"], frame, row[0], got, want))
    return problems


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    problems = []
    compared = 0
    for index, case in enumerate(cases):
        system = System(case)
        children = [System(child) for child in case.get("children", [])]
        if children:
            system.sub = Sub(system, children)
        system.play(True)
        dt = F(case["dt"][0])
        for frame, engine in enumerate(case["framesOut"]):
            system.position = [p + m for p, m in zip(system.position, case["move"])]
            system.frame(dt, frame)
            for child in children:
                if child.registered:
                    child.prepare()
                    child.update(False, False, dt)
            if system.sub:
                system.sub.serve()
            found = []
            for child in children:
                if not child.particles and child.playing and child.stop_emitting:
                    child.playing = False
                    child.registered = False
                found += compare(child.c, frame, child.c["framesOut"][frame], child.particles)
                compared += len(child.particles)
            found += compare(case, frame, engine, system.particles)
            if system.collision and "eventsOut" in case:
                bodies = sorted(system.collision.events)
                system.collision.events = []
                if bodies != case["eventsOut"][frame]:
                    found.append("%s frame %d: events on bodies %s, the model %s" % (case["name"], frame, case["eventsOut"][frame], bodies))
                pairs = len(set(bodies))
                if case["pairsOut"][frame] != pairs:
                    found.append("%s frame %d: %d message pairs, the model %d" % (case["name"], frame, case["pairsOut"][frame], pairs))
            compared += len(engine)
            if found:
                problems += ["case %d: %s" % (index, p) for p in found[:3]]
                break
    if problems:
        print("\n".join(problems[:20]))
        sys.exit(1)
    if compared == 0:
        print("no particles were compared")
        sys.exit(1)
    print("ok: %d systems, %d particle states" % (len(cases), compared))


if __name__ == "__main__":
    main()
