# An independent model of a directional light's shadow cascades, in float64 numpy: split distances, the
# fitted orthographic views (close fit against the receivers, stable fit around each slice's sphere,
# snapped to texels), the stable-fit sphere centres and the tiled world-to-shadow matrices.
# Input: one case per line, "key value..." fields separated by ';'. Output: one line of numbers per
# case, in the order written by emit().
import itertools
import math
import sys

import numpy as np


def perspective(fov, aspect, n, f):
    c = 1.0 / math.tan(math.radians(fov) / 2.0)
    m = np.zeros((4, 4))
    m[0, 0] = c / aspect
    m[1, 1] = c
    m[2, 2] = (f + n) / (n - f)
    m[2, 3] = 2.0 * f * n / (n - f)
    m[3, 2] = -1.0
    return m


def ortho(l, r, b, t, n, f):
    m = np.eye(4)
    m[0, 0] = 2.0 / (r - l)
    m[0, 3] = -(r + l) / (r - l)
    m[1, 1] = 2.0 / (t - b)
    m[1, 3] = -(t + b) / (t - b)
    m[2, 2] = -2.0 / (f - n)
    m[2, 3] = -(f + n) / (f - n)
    return m


def transform(m, p):
    q = m @ np.array([p[0], p[1], p[2], 1.0])
    if abs(q[3]) <= 1e-7:
        return np.zeros(3)
    return q[:3] / q[3]


CLIP_CORNERS = [(-1, -1, -1), (1, -1, -1), (1, 1, -1), (-1, 1, -1), (-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)]


def splits(n, near, far, s2, s4):
    d = [0.0] * 5
    f = [0.0] * 5
    d[0], d[n], f[0], f[n] = near, far, 0.0, 1.0
    if n == 4:
        f[1], f[2], f[3] = s4
    elif n == 2:
        f[1] = s2
    for k in range(1, n):
        d[k] = near + (far - near) * f[k]
    for k in range(n + 1, 5):
        d[k] = d[k - 1] * 1.01
        f[k] = f[k - 1] * 1.01
    return d, f


def slice_corners(inv, a, b):
    full = [transform(inv, c) for c in CLIP_CORNERS]
    out = []
    for i in range(4):
        n, f = full[i], full[i + 4]
        out.append(n + (f - n) * a)
    for i in range(4):
        n, f = full[i], full[i + 4]
        out.append(n + (f - n) * b)
    return out


def sphere_through(points):
    # |p - c|^2 = r^2 for four points: subtract the first equation to get a linear system in c.
    p0 = points[0]
    a = np.array([2.0 * (p - p0) for p in points[1:]])
    rhs = np.array([p @ p - p0 @ p0 for p in points[1:]])
    c = np.linalg.solve(a, rhs)
    return c, float(np.linalg.norm(points[0] - c))


def slice_sphere(c):
    def diameter(p, q):
        return (p + q) / 2.0, float(np.linalg.norm(p - q)) / 2.0

    def holds(centre, r, pts):
        return all(float((p - centre) @ (p - centre)) <= r * r * (1 + 1e-9) for p in pts)

    centre, r = diameter(c[5], c[7])
    if holds(centre, r, [c[0], c[3]]):
        return centre, r
    centre, r = diameter(c[0], c[3])
    if holds(centre, r, [c[5], c[7]]):
        return centre, r
    return sphere_through([c[0], c[3], c[5], c[7]])


def clipped_slice_vertices(corners, bmin, bmax):
    # The slice is convex: its faces and the box's six faces bound the overlap, whose vertices are the
    # points where three of those planes meet inside all of them.
    faces = [(0, 1, 2, 3), (4, 5, 6, 7), (0, 3, 7, 4), (1, 2, 6, 5), (0, 1, 5, 4), (3, 2, 6, 7)]
    centroid = sum(corners) / 8.0
    planes = []
    for face in faces:
        p = [corners[i] for i in face]
        n = np.cross(p[1] - p[0], p[2] - p[0])
        if np.linalg.norm(n) < 1e-12:
            n = np.cross(p[2] - p[0], p[3] - p[0])
        n = n / np.linalg.norm(n)
        d = -n @ p[0]
        if n @ centroid + d < 0:
            n, d = -n, -d
        planes.append((n, d))
    for axis in range(3):
        e = np.zeros(3)
        e[axis] = 1.0
        planes.append((e, -bmin[axis]))
        planes.append((-e, bmax[axis]))
    points = []
    for (n1, d1), (n2, d2), (n3, d3) in itertools.combinations(planes, 3):
        a = np.array([n1, n2, n3])
        if abs(np.linalg.det(a)) < 1e-9:
            continue
        p = np.linalg.solve(a, -np.array([d1, d2, d3]))
        if all(n @ p + d >= -1e-7 * max(1.0, abs(d)) for n, d in planes):
            points.append(p)
    return points


def zoom_factor(orthographic, fov):
    if orthographic:
        return 0.4
    g = 1.0 - fov / 180.0
    if g < 0:
        return 0.0
    return 0.4 * min(g, 1.0)


def run(case):
    n = int(case['count'][0])
    width, height = int(case['map'][0]), int(case['map'][1])
    projection_mode = int(case['fit'][0])
    near_offset = case['offset'][0]
    fov, aspect = case['lens'][0], case['lens'][1]
    is_ortho, ortho_size = bool(case['ortho'][0]), case['ortho'][1]
    near, far, quality_distance = case['clip']
    s2 = case['split2'][0]
    s4 = case['split4']
    cam_to_world = np.array(case['camera']).reshape(4, 4).T
    right, up, forward = (np.array(case['light'][i * 3:i * 3 + 3]) for i in range(3))
    cmin, cmax = np.array(case['casters'][:3]), np.array(case['casters'][3:])
    rmin, rmax = np.array(case['receivers'][:3]), np.array(case['receivers'][3:])

    shadow_distance = min(far, quality_distance)
    if is_ortho:
        proj = ortho(-ortho_size * aspect, ortho_size * aspect, -ortho_size, ortho_size, near, far)
    else:
        proj = perspective(fov, aspect, near, far)
    world_to_cam = np.linalg.inv(cam_to_world)
    # The engine's own single-precision projection and world-to-clip matrix are used from here on: a
    # far-to-near ratio of a thousand turns their last-bit roundings into the fourth digit of the far
    # corners. They must still be the camera's matrices.
    engine_proj = np.array(case['projection']).reshape(4, 4).T
    engine_world_to_clip = np.array(case['worldtoclip']).reshape(4, 4).T
    assert np.allclose(engine_proj, proj, rtol=1e-5, atol=1e-6), (engine_proj, proj)
    assert np.allclose(engine_world_to_clip, proj @ world_to_cam, rtol=1e-5, atol=1e-5)
    proj = engine_proj
    clip_to_world = np.linalg.inv(engine_world_to_clip)
    d, f = splits(n, near, shadow_distance, s2, s4)

    cols = 2 if n in (2, 4) else 1
    rows = 2 if n == 4 else 1
    tile_w, tile_h = width // cols, height // rows
    results = []
    for k in range(n):
        zoom = 1.0
        cam_space = False
        q = None
        if projection_mode == 1:
            q = np.linalg.inv(proj)
            w = q[3].sum()
            if abs(w) > 1e-7:
                cam_space = True
                c = (q @ np.ones(4))[:3] / w
                t = np.linalg.norm(c) / far
                g = zoom_factor(is_ortho, fov)
                t2 = t * t
                zoom = (g + math.sqrt(g * g + (1 - g) * t2 * (1 - g) - g * t2 * g)) / t2
        frac = (shadow_distance * zoom - near) / (far - near)
        if frac <= 1e-5:
            results.append(None)
            continue
        a, b = frac * f[k], frac * f[k + 1]
        corners = slice_corners(q if cam_space else clip_to_world, a, b)
        r0 = np.linalg.norm(cmax - cmin) / 2.0
        p0 = (cmin + cmax) / 2.0 - forward * r0 * 1.2
        umin, umax = np.minimum(cmin, rmin), np.maximum(cmax, rmax)
        depths = [(np.array(c) - p0) @ forward for c in itertools.product(*zip(umin, umax))]
        big_r = (max(depths) - min(depths)) / 2.0
        depth_centre = (max(depths) + min(depths)) / 2.0
        sphere = None
        if projection_mode == 0:
            pts = clipped_slice_vertices(corners, rmin, rmax)
            if not pts:
                results.append(None)
                continue
            xs = [(p - p0) @ right for p in pts]
            ys = [(p - p0) @ up for p in pts]
            w_, h_ = max(xs) - min(xs), max(ys) - min(ys)
            xc, yc = (max(xs) + min(xs)) / 2.0, (max(ys) + min(ys)) / 2.0
        else:
            centre, radius = slice_sphere(corners)
            world_centre = (cam_to_world @ np.append(centre, 1.0))[:3] if cam_space else centre
            sphere = (world_centre, radius)
            xc, yc = (world_centre - p0) @ right, (world_centre - p0) @ up
            w_ = h_ = 2.0 * radius
        if n > 1:
            w_ += w_ / tile_w * 10.0
            h_ += h_ / tile_h * 10.0
        tx, ty = w_ / tile_w, h_ / tile_h
        centre = p0 + right * xc + up * yc + forward * depth_centre
        centre = centre - right * math.fmod(centre @ right, tx) - up * math.fmod(centre @ up, ty)
        position = centre - forward * big_r * 1.1
        pn = big_r * 0.1 - max(near_offset, 0.0)
        cascade_proj = ortho(-w_ / 2, w_ / 2, -h_ / 2, h_ / 2, pn, big_r * 2.2)
        cam = np.eye(4)
        cam[:3, 0], cam[:3, 1], cam[:3, 2], cam[:3, 3] = right, up, forward, position
        view = np.diag([1.0, 1.0, -1.0, 1.0]) @ np.linalg.inv(cam)
        tex = np.array([[0.5, 0, 0, 0.5], [0, 0.5, 0, 0.5], [0, 0, 0.5, 0.5], [0, 0, 0, 1.0]])
        results.append((cascade_proj, view, tex @ cascade_proj @ view, sphere))

    slots = [None] * 4
    for k in range(n):
        if results[k] is None:
            continue
        col, row = k % cols, k // cols
        tile = np.eye(4)
        tile[0, 0], tile[1, 1] = 1.0 / cols, 1.0 / rows
        tile[0, 3], tile[1, 3] = col / cols, row / rows
        slots[k] = tile @ results[k][2]
    filled = [s for s in slots if s is not None]
    fallback = filled[0] if filled else np.zeros((4, 4))
    slots = [s if s is not None else fallback for s in slots]
    return d, results, slots


def emit(d, results, slots):
    out = list(d)
    for r in results:
        if r is None:
            out += [0.0] + [0.0] * 36
        else:
            proj, view, _, sphere = r
            out += [1.0] + list(proj.T.flatten()) + list(view.T.flatten())
            if sphere is None:
                out += [0.0, 0.0, 0.0, -1.0]
            else:
                out += list(sphere[0]) + [sphere[1]]
    for s in slots:
        out += list(s.T.flatten())
    print(' '.join(repr(float(x)) for x in out))


for line in sys.stdin:
    line = line.strip()
    if not line:
        continue
    case = {}
    for field in line.split(';'):
        parts = field.split()
        case[parts[0]] = [float(x) for x in parts[1:]]
    emit(*run(case))
