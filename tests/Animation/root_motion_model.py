#!/usr/bin/python3
"""A model of the root motion of a looping clip, written from the rules alone in numpy (double precision).

Reads one clip evaluation per line on stdin:
  loop offsetY level keepY keepXZ keepOrientation blendOrientation blendY blendXZ cycleOffset
  startTime stopTime rate frameCount previousTime time speed heightFromFeet
  then frameCount x 21 dense samples: the root curves (t x y z, q x y z w), then the left and the right
  foot's (relative to the root, alike), then the 21 start values and the 21 stop values stored with the
  clip.
Prints per line, for the clip as a generic one (root curves) and then as a humanoid one (its body the
root, height from feet as asked): delta time, velocity x y z, angular velocity x y z, motion frame t x y z,
q x y z w (q with w >= 0); then for the humanoid the pose root in the motion frame (t x y z, q x y z w
with w >= 0), the left foot's linear and angular speed, the right foot's, and the horizontal weight.

The curves are dense: frame f holds the values at startTime + f / rate, and between frames a curve is the
straight line between them; past the last frame it holds the last one. The angular velocity uses the
runtime's polynomial asin and the orientation offset its polynomial sine, whose constants are given with
the rules; with the exact functions the angular velocity would differ by up to about 2e-3 rad over the
delta time.
"""
import math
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
    n = np.linalg.norm(q)
    return np.array([0.0, 0.0, 0.0, 1.0]) if n == 0 else q / n


def compose(a, b):
    """Rigid: apply b in a's space."""
    return (a[0] + rotate(a[1], b[0]), unit(qmul(a[1], b[1])))


def inverse(a):
    qi = conj(a[1])
    return (rotate(qi, -a[0]), qi)


IDENTITY = (np.zeros(3), np.array([0.0, 0.0, 0.0, 1.0]))


def power(x, k):
    result = IDENTITY
    for _ in range(k):
        result = compose(result, x)
    return result


def cycle_position(loop, negative, normalized, offset, speed):
    whole = math.trunc(normalized + offset)
    fraction = (normalized + offset) - whole
    u = fraction if loop else min(max(normalized, 0.0), 1.0)
    if loop and negative:
        u += 1.0
    if math.copysign(1.0, speed) < 0:
        u = 1.0 - u
    return u, float(whole)


def dense(samples, frames, rate, begin, curve, time):
    u = (time - begin) * rate
    whole = math.trunc(u)
    fraction = u - whole
    last = max(frames - 1, 0)
    if whole >= 0:
        n = whole if whole < last else last
    else:
        n = 0 if whole > -1 else -1
    first = min(max(n, 0), last)
    second = 0 if n + 1 <= 0 else min(n + 1, last)
    a = samples[first][curve]
    b = samples[second][curve]
    return a + fraction * (b - a)


def frame_of(values):
    return (np.array(values[0:3]), unit(np.array(values[3:7])))


def twist(q):
    return unit(np.array([0.0, q[1], 0.0, q[3]]))


def turn_sine(y):
    r = y - round(y)
    u = 0.25 - abs(r)
    return u * (6.2831855 + u * u * -41.283184 + u ** 4 * 76.03546)


def yaw(degrees):
    a = degrees * 0.017453292
    w = abs(a) + math.pi
    w = w - math.trunc(w / (2 * math.pi)) * 2 * math.pi - math.pi
    if a < 0:
        w = -w
    half = min(max(w * 0.5, -1.5707954), 1.5707954)
    x = half / (2 * math.pi)
    return unit(np.array([0.0, turn_sine(x - 0.25) / turn_sine(x), 0.0, 1.0]))


def axis_angle(q):
    q = unit(q)
    v = q[:3]
    s = np.linalg.norm(v)
    if s == 0:
        return np.zeros(3)
    a = s
    half = (a * a * -0.047259599 + (0.20275500 * a - 1.5704600)) * math.sqrt(1 - a) + 1.5704600
    return v * (2 * half / s)


def full_compose(a, b):
    """Frames of unit scale: the full composition is the rigid one."""
    return compose(a, b)


def relative(m, b):
    qi = conj(m[1])
    return (rotate(qi, b[0] - m[0]), unit(qmul(qi, b[1])))


def evaluate(fields):
    (loop, offset_y, level, keep_y, keep_xz, keep_o, blend_o, blend_y, blend_xz, cycle_offset, start, stop, rate,
     frame_count, previous, current, speed, height_from_feet) = fields[:18]
    loop, keep_y, keep_xz, keep_o, blend_o, blend_y, blend_xz, height_from_feet = (
        bool(int(x)) for x in (loop, keep_y, keep_xz, keep_o, blend_o, blend_y, blend_xz, height_from_feet))
    frame_count = int(frame_count)
    curves = 21
    rest = fields[18:]
    samples = [rest[curves * f:curves * f + curves] for f in range(frame_count)]
    stored = rest[curves * frame_count:]
    starts, stops = stored[0:curves], stored[curves:2 * curves]

    negative = current < 0
    pu, pw = cycle_position(loop, negative, previous, cycle_offset, speed)
    cu, cw = cycle_position(loop, negative, current, cycle_offset, speed)

    def sample(u, first):
        time = start + (stop - start) * u
        return frame_of([dense(samples, frame_count, rate, start, first + c, time) for c in range(7)])

    roots = [frame_of(starts[0:7]), frame_of(stops[0:7]), sample(pu, 0), sample(cu, 0)]
    lefts = [frame_of(starts[7:14]), frame_of(stops[7:14]), sample(pu, 7), sample(cu, 7)]
    rights = [frame_of(starts[14:21]), frame_of(stops[14:21]), sample(pu, 14), sample(cu, 14)]
    results = []
    for humanoid in (False, True):
        frames = [(t.copy(), twist(q)) for t, q in roots]
        if humanoid and height_from_feet:
            for i in range(4):
                lowest = min(full_compose(roots[i], lefts[i])[0][1], full_compose(roots[i], rights[i])[0][1])
                frames[i][0][1] = min(frames[i][0][1], lowest)
        results.append(root_motion(frames, loop, offset_y, level, keep_y, keep_xz, keep_o, blend_o, blend_y,
                                   blend_xz, pw, cw, previous, current, start, stop, speed))
    generic, (human, s, e, p, c, d, rotation) = results[0][0], results[1]

    # The humanoid pose in the current motion frame, the previous feet in the previous one, and how
    # fast the feet moved.
    body = roots[3]
    pose_root = relative(c, body)
    goals = [full_compose(pose_root, lefts[3]), full_compose(pose_root, rights[3])]
    previous_root = relative(p, roots[2])
    previous_feet = [full_compose(previous_root, lefts[2]), full_compose(previous_root, rights[2])]
    dt = human[0]
    speeds = []
    for goal, before in zip(goals, previous_feet):
        if dt == 0:
            speeds += [0.0, 0.0]
            continue
        moved = compose((d[0], rotation), goal)
        linear = np.linalg.norm(moved[0] - before[0]) / dt
        q = qmul(conj(before[1]), moved[1])
        w = q[3] if q[3] != 0 else 1e-6
        angular = np.linalg.norm([2 * math.atan(q[0] / w), 2 * math.atan(q[1] / w), 2 * math.atan(q[2] / w)]) / dt
        speeds += [linear, angular]
    root_q = pose_root[1] if pose_root[1][3] >= 0 else -pose_root[1]
    horizontal = 0.0 if blend_xz else 1.0
    return generic + human + [*pose_root[0], *root_q, *speeds, horizontal]


def root_motion(frames, loop, offset_y, level, keep_y, keep_xz, keep_o, blend_o, blend_y, blend_xz, pw, cw,
                previous, current, start, stop, speed):
    s_t, s_q = frames[0]
    o = np.array([0.0, level, 0.0])
    if keep_y:
        o[1] = level - s_t[1]
    if keep_xz:
        o[0] = -s_t[0]
        o[2] = -s_t[2]
    turn = yaw(offset_y)
    if keep_o:
        turn = qmul(turn, conj(s_q))
    frames = [(t + o, unit(qmul(turn, q))) for t, q in frames]
    s = frames[0]
    adjusted = [s]
    for t, q in frames[1:]:
        t = t.copy()
        if blend_o:
            q = s[1]
        if blend_y:
            t[1] = s[0][1]
        if blend_xz:
            t[0] = s[0][0]
            t[2] = s[0][2]
        adjusted.append((t, q))
    s, e, p, c = adjusted

    if loop:
        diff = cw - pw
        a, b = (e, s) if (diff < 0) != (speed < 0) else (s, e)
        wraps = int(abs(diff))
        if wraps == 0:
            d = compose(inverse(p), c)
        else:
            head = compose(inverse(p), b)
            tail = compose(inverse(a), c)
            d = compose(compose(head, power(compose(inverse(a), b), wraps - 1)), tail)
    elif previous == current:
        d = IDENTITY
    else:
        d = compose(inverse(p), c)

    t, q = d[0].copy(), d[1]
    w = q[3] if q[3] != 0 else 1e-6
    r = q[:3] / w
    r[0] = r[2] = 0.0
    if blend_y:
        t[1] = 0.0
    if blend_xz:
        t[0] = t[2] = 0.0
    if blend_o:
        r = np.zeros(3)
    rotation = unit(np.array([r[0], r[1], r[2], 1.0]))
    dt = 0.0 if speed == 0 else (current - previous) * (stop - start) / abs(speed)
    velocity = np.zeros(3) if dt == 0 else t / dt
    angular = np.zeros(3) if dt == 0 else axis_angle(rotation) / dt
    motion_q = c[1] if c[1][3] >= 0 else -c[1]
    return [dt, *velocity, *angular, *c[0], *motion_q], s, e, p, c, (t, q), rotation


def main():
    for line in sys.stdin:
        fields = [float(x) for x in line.split()]
        if fields:
            print(" ".join("%.9g" % x for x in evaluate(fields)))


if __name__ == "__main__":
    main()
