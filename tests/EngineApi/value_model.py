"""Float32 model of the engine assembly's value-type formulas, written from their definitions with numpy.

Reads the results the managed code gave (one case per line: operation, typed inputs, "|", typed
outputs; floats as the hexadecimal bits of a float32, "i:" integers, "b:" booleans, "s:" texts without blanks) and prints every case
whose outputs differ from the model's. Exits 1 when any differs, 2 on an operation it does not know.
"""
import math
import struct
import sys

import numpy as np

f32 = np.float32
EQ = f32(9.99999944e-11)
NORM = f32(9.99999975e-06)
RAD2DEG = f32(57.2957802)


def parse(token):
    kind, value = token.split(":")
    if kind == "f":
        return np.array([int(value, 16)], dtype=np.uint32).view(np.float32)[0]
    if kind == "i":
        return int(value)
    if kind == "b":
        return value == "1"
    if kind == "s":
        return value
    raise ValueError(token)


def same(a, b):
    if isinstance(a, str) or isinstance(b, str):
        return a == b
    if isinstance(a, (bool, np.bool_)) or isinstance(b, (bool, np.bool_)):
        return bool(a) == bool(b)
    if isinstance(a, int) and isinstance(b, int):
        return a == b
    a, b = f32(a), f32(b)
    if np.isnan(a) and np.isnan(b):
        return True
    return a.view(np.uint32) == b.view(np.uint32)


def clamp01(t):
    if t < f32(0):
        return f32(0)
    return f32(1) if t > f32(1) else t


def narrow(x):
    return f32(x)


def acos(x):
    return narrow(math.acos(float(x))) if -1.0 <= float(x) <= 1.0 else f32("nan")


def saturate(v):
    if math.isnan(v):
        return 0
    if v >= 2147483647.0:
        return 2147483647
    if v <= -2147483648.0:
        return -2147483648
    return int(v)


def length(v):
    s = f32(0)
    for i, c in enumerate(v):
        s = c * c if i == 0 else s + c * c
    return np.sqrt(s)


def normalized(v):
    m = length(v)
    if m > NORM:
        return [c / m for c in v]
    return [f32(0)] * len(v)


def dot(a, b):
    s = a[0] * b[0]
    for x, y in zip(a[1:], b[1:]):
        s = s + x * y
    return s


def sqr_diff(a, b):
    d = [x - y for x, y in zip(a, b)]
    return dot(d, d)


def round_half_even(f):
    v = float(f)
    if math.isnan(v) or math.isinf(v):
        return v
    fraction, integral = math.modf(v)
    if f >= f32(0):
        if fraction == 0.5:
            return integral if integral % 2 == 0 else integral + 1
        return float(np.floor(np.float64(v) + 0.5))
    if fraction == -0.5:
        return integral if integral % 2 == 0 else integral - 1
    return float(np.ceil(np.float64(v) - 0.5))


def repeat(t, length_):
    return t - np.floor(t / length_) * length_


def delta_angle(c, t):
    d = repeat(t - c, f32(360))
    return d - f32(360) if d > f32(180) else d


def smooth_damp(current, target, velocity, smooth_time, max_speed, dt):
    smooth_time = max(f32(0.0001), smooth_time)
    omega = f32(2) / smooth_time
    x = omega * dt
    e = f32(1) / (f32(1) + x + f32(0.48) * x * x + f32(0.235) * x * x * x)
    change = current - target
    goal = target
    max_change = max_speed * smooth_time
    if change > max_change:
        change = max_change
    elif change < -max_change:
        change = -max_change
    target = current - change
    temp = (velocity + omega * change) * dt
    output = target + (change + temp) * e
    if (goal - current > f32(0)) == (output > goal):
        output = goal
        velocity = (output - goal) / dt if dt != 0 else f32("nan")
    else:
        velocity = (velocity - omega * temp) * e
    return [output, velocity]


def approximately(a, b):
    tol = f32(1e-6) * max(abs(a), abs(b))
    floor = f32(1.17549435e-38) * f32(8)
    return abs(b - a) < max(tol, floor)


def quat_mul(l, r):
    lx, ly, lz, lw = l
    rx, ry, rz, rw = r
    return [lw * rx + lx * rw + ly * rz - lz * ry, lw * ry + ly * rw + lz * rx - lx * rz,
            lw * rz + lz * rw + lx * ry - ly * rx, lw * rw - lx * rx - ly * ry - lz * rz]


def quat_rotate(q, p):
    x, y, z, w = q
    x2, y2, z2 = x * f32(2), y * f32(2), z * f32(2)
    xx, yy, zz = x * x2, y * y2, z * z2
    xy, xz, yz = x * y2, x * z2, y * z2
    wx, wy, wz = w * x2, w * y2, w * z2
    px, py, pz = p
    return [(f32(1) - (yy + zz)) * px + (xy - wz) * py + (xz + wy) * pz,
            (xy + wz) * px + (f32(1) - (xx + zz)) * py + (yz - wx) * pz,
            (xz - wy) * px + (yz + wx) * py + (f32(1) - (xx + yy)) * pz]


def quat_angle(a, b):
    d = abs(dot(a, b))
    d = d if d < f32(1) else f32(1)
    return acos(d) * f32(2) * RAD2DEG


def element(m, r, c):
    return m[r + 4 * c]


def mul_point3x4(m, p):
    return [element(m, r, 0) * p[0] + element(m, r, 1) * p[1] + element(m, r, 2) * p[2] + element(m, r, 3) for r in range(3)]


def mul_point(m, p):
    xyz = mul_point3x4(m, p)
    w = element(m, 3, 0) * p[0] + element(m, 3, 1) * p[1] + element(m, 3, 2) * p[2] + element(m, 3, 3)
    with np.errstate(all="ignore"):
        k = f32(1) / w
    return [c * k for c in xyz]


def mat_mul(a, b):
    out = [f32(0)] * 16
    for i in range(4):
        for j in range(4):
            s = element(a, i, 0) * element(b, 0, j)
            for k in range(1, 4):
                s = s + element(a, i, k) * element(b, k, j)
            out[i + 4 * j] = s
    return out


def to_byte(c):
    return saturate(float(clamp01(c) * f32(255))) & 0xFF


def rect_contains(r, p):
    x, y, w, h = r
    return p[0] >= x and p[0] < w + x and p[1] >= y and p[1] < h + y


def order(r):
    x, y, w, h = r
    if x > x + w:
        x, w = x + w, x - (x + w)
    if y > y + h:
        y, h = y + h, y - (y + h)
    return [x, y, w, h]


def rect_overlaps(a, b, inverse):
    if inverse:
        a, b = order(a), order(b)
    return b[2] + b[0] > a[0] and b[0] < a[2] + a[0] and b[3] + b[1] > a[1] and b[1] < a[3] + a[1]


def plane_raycast(normal, point, origin, direction):
    n = normalized(normal)
    distance = -dot(normal, point)
    direction = normalized(direction)
    a = dot(direction, n)
    b = -dot(origin, n) - distance
    if approximately(a, f32(0)):
        return [False, f32(0)]
    enter = b / a
    return [enter > f32(0), enter]


def next_power_of_two(v):
    v = (v - 1) & 0xFFFFFFFF
    for s in (16, 8, 4, 2, 1):
        v |= v >> s
    v = (v + 1) & 0xFFFFFFFF
    return v - (1 << 32) if v >= 1 << 31 else v


def move_towards(c, t, d):
    diff = [b - a for a, b in zip(c, t)]
    m = length(diff)
    if m <= d or m == 0:
        return list(t)
    return [a + x / m * d for a, x in zip(c, diff)]


def lerp_vec(a, b, t):
    t = clamp01(t)
    return [x + (y - x) * t for x, y in zip(a, b)]


def angle(a, b):
    d = dot(normalized(a), normalized(b))
    d = f32(-1) if d < f32(-1) else (f32(1) if d > f32(1) else d)
    return acos(d) * RAD2DEG


def log(f, p):
    with np.errstate(all="ignore"):
        try:
            q = math.log(float(f)) / math.log(float(p))
        except (ValueError, ZeroDivisionError):
            q = float(np.log(np.float64(f)) / np.log(np.float64(p)))
    return narrow(0.0 if q == 0 else q)


def hash128_text(words):
    return struct.pack("<4I", *(w & 0xFFFFFFFF for w in words)).hex()


def wrap32(v):
    return (v + (1 << 31)) % (1 << 32) - (1 << 31)


class Subtractive:
    """The class library's generator: Knuth's subtractive method, lags 55 and 24, modulus 2^31 - 1."""

    MBIG = 2147483647
    MSEED = 161803398

    def __init__(self, seed):
        table = [0] * 56
        subtraction = self.MBIG if seed == -(1 << 31) else abs(seed)
        mj = wrap32(self.MSEED - subtraction)
        table[55] = mj
        mk = 1
        for i in range(1, 55):
            ii = (21 * i) % 55
            table[ii] = mk
            mk = wrap32(mj - mk)
            if mk < 0:
                mk += self.MBIG
            mj = table[ii]
        for _ in range(4):
            for i in range(1, 56):
                table[i] = wrap32(table[i] - table[1 + (i + 30) % 55])
                if table[i] < 0:
                    table[i] += self.MBIG
        self.table, self.inext, self.inextp = table, 0, 21

    def sample(self):
        self.inext = 1 if self.inext + 1 >= 56 else self.inext + 1
        self.inextp = 1 if self.inextp + 1 >= 56 else self.inextp + 1
        value = wrap32(self.table[self.inext] - self.table[self.inextp])
        if value < 0:
            value += self.MBIG
        self.table[self.inext] = value
        return value


def random_to_long(seed, index):
    generator = Subtractive(seed)
    for _ in range(index + 1):
        data = bytes(generator.sample() % 256 for _ in range(8))
    return int.from_bytes(data, "little") & 0x7FFFFFFFFFFFFFFF


def random_next(seed, count):
    generator = Subtractive(seed)
    return [int(generator.sample() * (1.0 / Subtractive.MBIG) * Subtractive.MBIG) for _ in range(count)]


def rect_corners(r):
    x, y, w, h = r
    return [x, y, f32(0), x, y + h, f32(0), x + w, y + h, f32(0), x + w, y, f32(0)]


def v2_add(a, b):
    return [a[0] + b[0], a[1] + b[1]]


def v2_sub(a, b):
    return [a[0] - b[0], a[1] - b[1]]


def v2_scale(a, b):
    return [a[0] * b[0], a[1] * b[1]]


def one_minus(a):
    return [f32(1) - a[0], f32(1) - a[1]]


def offset_min_set(anchored, size, pivot, value):
    """Stores the size first, then the position: the position is read again after the size's store."""
    offset = v2_sub(value, v2_sub(anchored, v2_scale(size, pivot)))
    size = v2_sub(size, offset)
    anchored = v2_add(anchored, v2_scale(offset, one_minus(pivot)))
    return size + anchored


def offset_max_set(anchored, size, pivot, value):
    offset = v2_sub(value, v2_add(anchored, v2_scale(size, one_minus(pivot))))
    size = v2_add(size, offset)
    anchored = v2_add(anchored, v2_scale(offset, pivot))
    return size + anchored


def inset_from_edge(edge, inset, size, anchor_min, anchor_max, size_delta, anchored, pivot):
    axis = 1 if edge in (2, 3) else 0
    far = edge in (1, 2)
    anchor = f32(1) if far else f32(0)
    anchor_min, anchor_max, size_delta, anchored = list(anchor_min), list(anchor_max), list(size_delta), list(anchored)
    anchor_min[axis] = anchor
    anchor_max[axis] = anchor
    size_delta[axis] = size
    p = pivot[axis]
    anchored[axis] = -inset - (f32(1) - p) * size if far else inset + p * size
    return anchor_min + anchor_max + size_delta + anchored


def size_with_anchors(axis, size, parent, anchor_min, anchor_max, size_delta):
    size_delta = list(size_delta)
    size_delta[axis] = size - parent[axis] * (anchor_max[axis] - anchor_min[axis])
    return size_delta


def vec3(op, a, b):
    return [op(a[i], b[i]) for i in range(3)]


def bounds_from_center_size(center, size):
    extents = [c * f32(0.5) for c in size]
    return center + extents


def bounds_min_max(lo, hi):
    extents = [(hi[i] - lo[i]) * f32(0.5) for i in range(3)]
    return [lo[i] + extents[i] for i in range(3)] + extents


def bounds_derived(center, extents):
    lo = vec3(lambda a, b: a - b, center, extents)
    hi = vec3(lambda a, b: a + b, center, extents)
    return lo + hi + [e * f32(2) for e in extents]


def bounds_encapsulate(center, extents, point):
    lo = vec3(lambda a, b: a - b, center, extents)
    hi = vec3(lambda a, b: a + b, center, extents)
    # Component-wise as the vectors' Min and Max compare: a NaN on the left loses.
    return bounds_min_max(vec3(lambda a, b: a if a < b else b, lo, point), vec3(lambda a, b: a if a > b else b, hi, point))


def exact3(a, b):
    return all(a[i] == b[i] or (np.isnan(a[i]) and np.isnan(b[i])) for i in range(3))


def camera_ray(world_to_camera, projection, rect, point, near):
    """The ray through a screen point from its point at the near distance along the view, in float64:
    camera space looks down -z, the viewport maps the rectangle to -1..1."""
    view = np.array(world_to_camera, dtype=np.float64).reshape(4, 4).T
    proj = np.array(projection, dtype=np.float64).reshape(4, 4).T
    camera_to_world = np.linalg.inv(view)
    ndc = np.array([2.0 * (float(point[0]) - float(rect[0])) / float(rect[2]) - 1.0,
                    2.0 * (float(point[1]) - float(rect[1])) / float(rect[3]) - 1.0, 0.5, 1.0])
    q = np.linalg.inv(proj) @ ndc
    q = q[:3] / q[3]
    t = -q[2]

    def world(distance):
        return (camera_to_world @ np.append(q * (float(distance) / t), 1.0))[:3]

    origin = world(near)
    direction = world(float(near) + 1000.0) - origin
    return list(origin) + list(direction / np.linalg.norm(direction))


def world_to_viewport(world_to_camera, projection, rect, point):
    view = np.array(world_to_camera, dtype=np.float64).reshape(4, 4).T
    proj = np.array(projection, dtype=np.float64).reshape(4, 4).T
    camera = view @ np.array([float(c) for c in point] + [1.0])
    clip = proj @ camera
    ndc = clip[:3] / clip[3]
    screen_x = float(rect[0]) + (ndc[0] + 1.0) * 0.5 * float(rect[2])
    screen_y = float(rect[1]) + (ndc[1] + 1.0) * 0.5 * float(rect[3])
    return [(screen_x - float(rect[0])) / float(rect[2]), (screen_y - float(rect[1])) / float(rect[3]), -camera[2]]


# Operations whose engine side inverts matrices: compared within a tolerance, against float64 formulas.
APPROX = {"cam.ray": 2e-4, "cam.worldtoviewport": 2e-4}

OPS = {
    "v3.normalize": lambda a: normalized(a[0:3]),
    "v2.normalize": lambda a: normalized(a[0:2]),
    "v3.eq": lambda a: [sqr_diff(a[0:3], a[3:6]) < EQ],
    "v3.ne": lambda a: [sqr_diff(a[0:3], a[3:6]) >= EQ],
    "v2.eq": lambda a: [sqr_diff(a[0:2], a[2:4]) < EQ],
    "v4.eq": lambda a: [sqr_diff(a[0:4], a[4:8]) < EQ],
    "v3.movetowards": lambda a: move_towards(a[0:3], a[3:6], a[6]),
    "v3.angle": lambda a: [angle(a[0:3], a[3:6])],
    "v2.angle": lambda a: [angle(a[0:2], a[2:4])],
    "v3.lerp": lambda a: lerp_vec(a[0:3], a[3:6], a[6]),
    "v2.lerp": lambda a: lerp_vec(a[0:2], a[2:4], a[4]),
    "v3.distance": lambda a: [np.sqrt(sqr_diff(a[0:3], a[3:6]))],
    "q.mul": lambda a: quat_mul(a[0:4], a[4:8]),
    "q.rotate": lambda a: quat_rotate(a[0:4], a[4:7]),
    "q.angle": lambda a: [quat_angle(a[0:4], a[4:8])],
    "q.ne": lambda a: [dot(a[0:4], a[4:8]) <= f32(0.999998987)],
    "m.mulpoint": lambda a: mul_point(a[0:16], a[16:19]),
    "m.mulpoint3x4": lambda a: mul_point3x4(a[0:16], a[16:19]),
    "m.mul": lambda a: mat_mul(a[0:16], a[16:32]),
    "mathf.round": lambda a: [narrow(round_half_even(a[0]))],
    "mathf.roundtoint": lambda a: [saturate(round_half_even(a[0]))],
    "mathf.ceiltoint": lambda a: [saturate(float(np.ceil(a[0])))],
    "mathf.floortoint": lambda a: [saturate(float(np.floor(a[0])))],
    "mathf.clamp01": lambda a: [clamp01(a[0])],
    "mathf.sign": lambda a: [f32(1) if a[0] >= f32(0) else f32(-1)],
    "mathf.approximately": lambda a: [approximately(a[0], a[1])],
    "mathf.deltaangle": lambda a: [delta_angle(a[0], a[1])],
    "mathf.repeat": lambda a: [repeat(a[0], a[1])],
    "mathf.inverselerp": lambda a: [f32(0) if a[0] == a[1] else clamp01((a[2] - a[0]) / (a[1] - a[0]))],
    "mathf.lerp": lambda a: [a[0] + (a[1] - a[0]) * clamp01(a[2])],
    "mathf.smoothdamp": lambda a: smooth_damp(*a[0:6]),
    "mathf.log": lambda a: [log(a[0], a[1])],
    "mathf.sin": lambda a: [narrow(np.sin(np.float64(a[0])))],
    "mathf.atan2": lambda a: [narrow(math.atan2(float(a[0]), float(a[1])))],
    "mathf.nextpoweroftwo": lambda a: [next_power_of_two(a[0])],
    "color.lerp": lambda a: lerp_vec(a[0:4], a[4:8], a[8]),
    "color.eq": lambda a: [sqr_diff(a[0:4], a[4:8]) < EQ],
    "color32.from": lambda a: [to_byte(c) for c in a[0:4]],
    "color32.to": lambda a: [f32(c) / f32(255) for c in a[0:4]],
    "rect.contains": lambda a: [rect_contains(a[0:4], a[4:6])],
    "rect.overlaps": lambda a: [rect_overlaps(a[0:4], a[4:8], a[8])],
    "plane.raycast": lambda a: plane_raycast(a[0:3], a[3:6], a[6:9], a[9:12]),
    "hash128.text": lambda a: [hash128_text(a[0:4])],
    "mathf.randomtolong": lambda a: [random_to_long(a[0], a[1])],
    "random.next": lambda a: random_next(a[0], a[1]),
    "rt.corners": lambda a: rect_corners(a[0:4]),
    "rt.offsetmin.get": lambda a: v2_sub(a[0:2], v2_scale(a[2:4], a[4:6])),
    "rt.offsetmax.get": lambda a: v2_add(a[0:2], v2_scale(a[2:4], one_minus(a[4:6]))),
    "rt.offsetmin.set": lambda a: offset_min_set(a[0:2], a[2:4], a[4:6], a[6:8]),
    "rt.offsetmax.set": lambda a: offset_max_set(a[0:2], a[2:4], a[4:6], a[6:8]),
    "rt.inset": lambda a: inset_from_edge(a[0], a[1], a[2], a[3:5], a[5:7], a[7:9], a[9:11], a[11:13]),
    "rt.sizeanchors": lambda a: size_with_anchors(a[0], a[1], a[2:4], a[4:6], a[6:8], a[8:10]),
    "bounds.ctor": lambda a: bounds_from_center_size(a[0:3], a[3:6]),
    "bounds.derived": lambda a: bounds_derived(a[0:3], a[3:6]),
    "bounds.setminmax": lambda a: bounds_min_max(a[0:3], a[3:6]),
    "bounds.encapsulate": lambda a: bounds_encapsulate(a[0:3], a[3:6], a[6:9]),
    "bounds.eq": lambda a: [sqr_diff(a[0:3], a[6:9]) < EQ and sqr_diff(a[3:6], a[9:12]) < EQ],
    "bounds.equals": lambda a: [exact3(a[0:3], a[6:9]) and exact3(a[3:6], a[9:12])],
    "cam.viewport": lambda a: [(a[4] - a[0]) / a[2], (a[5] - a[1]) / a[3], a[6]],
    "cam.ray": lambda a: camera_ray(a[0:16], a[16:32], a[32:36], a[36:38], a[38]),
    "cam.worldtoviewport": lambda a: world_to_viewport(a[0:16], a[16:32], a[32:36], a[36:39]),
}


def main():
    failures = 0
    cases = 0
    with np.errstate(all="ignore"):
        for line in open(sys.argv[1]):
            line = line.strip()
            if not line:
                continue
            name, rest = line.split(" ", 1)
            inputs, outputs = rest.split("|")
            args = [parse(t) for t in inputs.split()]
            got = [parse(t) for t in outputs.split()]
            if name not in OPS:
                print("unknown operation " + name)
                return 2
            want = OPS[name](args)
            cases += 1
            if name in APPROX:
                tolerance = APPROX[name]
                agree = len(want) == len(got) and all(math.isclose(float(w), float(g), rel_tol=tolerance, abs_tol=tolerance)
                                                      for w, g in zip(want, got))
            else:
                agree = len(want) == len(got) and all(same(w, g) for w, g in zip(want, got))
            if not agree:
                failures += 1
                print("%s: managed %s, model %s" % (line, [str(g) for g in got], [str(w) for w in want]))
    if cases == 0:
        print("no cases")
        return 2
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
