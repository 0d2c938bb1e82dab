"""A model of a scroll view's motion on one axis, for the tests that compare with it.

stdin, first line: "view_min view_max content_min content_max position elasticity deceleration inertia
movement" (movement 0 unrestricted, 1 elastic, 2 clamped); then one line per frame: "dt kind x", where
kind is "begin", "drag" or "end" (a pointer event at x before the frame) or "none". stdout: the content's
position after each frame's late update, and its velocity.

Single precision throughout, as the engine computes.
"""
import sys

import numpy as np

f32 = np.float32
TINY = f32(9.9999994e-11)


def smooth_damp(current, target, velocity, smooth_time, max_speed, dt):
    smooth_time = max(f32(0.0001), smooth_time)
    omega = f32(2) / smooth_time
    x = omega * dt
    e = f32(1) / (f32(1) + x + f32(0.48) * x * x + f32(0.235) * x * x * x)
    change = current - target
    original_target = target
    max_change = max_speed * smooth_time
    change = min(max(change, -max_change), max_change)
    target = current - change
    temp = (velocity + omega * change) * dt
    velocity = (velocity - omega * temp) * e
    result = target + (change + temp) * e
    if (original_target - current > 0) == (result > original_target):
        result = original_target
        velocity = (result - original_target) / dt
    return result, velocity


def rubber(over, view):
    sign = f32(1) if over >= 0 else f32(-1)
    return (f32(1) - f32(1) / (abs(over) * f32(0.55) / view + f32(1))) * view * sign


def main():
    lines = sys.stdin.read().split("\n")
    vmin, vmax, cmin, cmax, pos, elasticity, decel = (f32(v) for v in lines[0].split()[:7])
    inertia, movement = (int(v) for v in lines[0].split()[7:9])
    start = pos
    view = vmax - vmin
    vel = f32(0)
    prev = pos
    dragging = False
    start_pos = start_cursor = f32(0)

    def offset(delta):
        if movement == 0:
            return f32(0)
        lo = cmin + (pos - start) + delta
        hi = cmax + (pos - start) + delta
        if lo > vmin:
            return vmin - lo
        if hi < vmax:
            return vmax - hi
        return f32(0)

    for line in lines[1:]:
        if not line.strip():
            continue
        dt, kind, x = line.split()
        dt, x = f32(dt), f32(x)
        if kind == "begin":
            start_cursor, start_pos, dragging = x, pos, True
        elif kind == "drag":
            p = start_pos + (x - start_cursor)
            off = offset(p - pos)
            p = p + off
            if movement == 1 and off != 0:
                p = p - rubber(off, view)
            if (p - pos) * (p - pos) >= TINY:
                pos = p
        elif kind == "end":
            dragging = False
        off = offset(f32(0))
        if not dragging and (off * off >= TINY or vel * vel >= TINY):
            p = pos
            if movement == 1 and off != 0:
                p, vel = smooth_damp(pos, pos + off, vel, elasticity, f32(np.inf), dt)
            elif inertia:
                vel = vel * f32(np.power(decel, dt, dtype=np.float32))
                if abs(vel) < 1:
                    vel = f32(0)
                p = p + vel * dt
            else:
                vel = f32(0)
            if vel * vel >= TINY:
                if movement == 2:
                    p = p + offset(p - pos)
                if (p - pos) * (p - pos) >= TINY:
                    pos = p
        if dragging and inertia and dt > 0:
            measured = (pos - prev) / dt
            vel = vel + (measured - vel) * min(max(dt * f32(10), f32(0)), f32(1))
        if (pos - prev) * (pos - prev) >= TINY:
            prev = pos
        print("%.9g %.9g" % (pos, vel))


main()
