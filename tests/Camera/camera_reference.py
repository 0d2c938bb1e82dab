#!/usr/bin/python3
"""Camera matrices, screen points and rays computed with numpy in double precision, apart from the engine.

Prints, per camera of the table: a "CAMERA" line with its inputs, then its world-to-camera, projection and
world-to-clip matrices ("W2C", "P", "VP", 16 numbers column-major), then "PT" lines (world point, screen
point with the distance in front of the camera) and "RAY" lines (screen x, y, the ray's origin at the
near plane and its unit direction). The screen is 800 x 600 pixels; the viewport covers it.
"""
import math

import numpy as np

WIDTH, HEIGHT = 800.0, 600.0


def quaternion_matrix(q):
    x, y, z, w = q
    return np.array([
        [1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
        [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
        [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)],
    ])


def axis_angle(axis, degrees):
    a = np.array(axis, dtype=float)
    a /= np.linalg.norm(a)
    h = math.radians(degrees) / 2
    return (a[0] * math.sin(h), a[1] * math.sin(h), a[2] * math.sin(h), math.cos(h))


def perspective(fov, aspect, near, far):
    f = 1.0 / math.tan(math.radians(fov) / 2)
    return np.array([[f / aspect, 0, 0, 0], [0, f, 0, 0],
                     [0, 0, (far + near) / (near - far), 2 * far * near / (near - far)], [0, 0, -1, 0]])


def orthographic(size, aspect, near, far):
    return np.array([[1 / (size * aspect), 0, 0, 0], [0, 1 / size, 0, 0],
                     [0, 0, -2 / (far - near), -(far + near) / (far - near)], [0, 0, 0, 1]])


def frustum(left, right, bottom, top, near, far):
    return np.array([[2 * near / (right - left), 0, (right + left) / (right - left), 0],
                     [0, 2 * near / (top - bottom), (top + bottom) / (top - bottom), 0],
                     [0, 0, -(far + near) / (far - near), -2 * far * near / (far - near)], [0, 0, -1, 0]])


def oblique(projection, plane):
    # Replaces the near plane by a camera-space clip plane (normal pointing away from the camera).
    m = projection.copy()
    inverse = np.linalg.inv(m)
    corner = inverse @ np.array([math.copysign(1, plane[0]), math.copysign(1, plane[1]), 1, 1])
    c = np.array(plane) * (2.0 / np.dot(plane, corner))
    m[2, :] = c - m[3, :]
    return m


CAMERAS = [
    # name, position, rotation, orthographic, fov, aspect, near, far, size, explicit projection or None
    ('perspective', (1.5, -2.0, 3.0), axis_angle((0.3, 1.0, 0.2), 35.0), False, 60.0, 800 / 600, 0.3, 1000.0, 5.0,
     None),
    ('wide', (0.0, 10.0, -4.0), axis_angle((1.0, 0.0, 0.0), 20.0), False, 95.0, 1.25, 0.05, 250.0, 5.0, None),
    ('orthographic', (-3.0, 4.0, 5.0), axis_angle((0.0, 1.0, 0.0), -120.0), True, 60.0, 800 / 600, 0.1, 50.0, 7.5,
     None),
    ('explicit', (2.0, 0.5, -1.0), axis_angle((0.0, 0.0, 1.0), 15.0), False, 60.0, 800 / 600, 0.3, 1000.0, 5.0,
     frustum(-0.4, 0.6, -0.3, 0.35, 0.5, 80.0)),
    ('oblique', (0.0, 1.0, 0.0), axis_angle((1.0, 1.0, 0.0), 10.0), False, 60.0, 800 / 600, 0.3, 1000.0, 5.0,
     oblique(perspective(60.0, 800 / 600, 0.3, 1000.0), (0.1, -0.2, -1.0, -2.0))),
]

POINTS = [(0.0, 0.0, 10.0), (3.0, -1.0, 20.0), (-5.0, 4.0, 7.5), (10.0, 10.0, -10.0), (0.5, 2.5, 3.0)]
SCREEN = [(400.0, 300.0), (0.0, 0.0), (799.0, 599.0), (123.5, 456.25)]


def numbers(values):
    return ' '.join(repr(float(v)) for v in values)


def column_major(m):
    return [m[r, c] for c in range(4) for r in range(4)]


for name, position, rotation, ortho, fov, aspect, near, far, size, explicit in CAMERAS:
    p = np.array(position)
    rot = quaternion_matrix(rotation)
    local_to_world = np.eye(4)
    local_to_world[:3, :3] = rot
    local_to_world[:3, 3] = p
    world_to_camera = np.diag([1.0, 1.0, -1.0, 1.0]) @ np.linalg.inv(local_to_world)
    if explicit is not None:
        projection = explicit
    elif ortho:
        projection = orthographic(size, aspect, near, far)
    else:
        projection = perspective(fov, aspect, near, far)
    view_projection = projection @ world_to_camera
    print('CAMERA', name, numbers(position), numbers(rotation), int(ortho), numbers((fov, aspect, near, far, size)),
          int(explicit is not None), numbers(column_major(projection)))
    print('W2C', numbers(column_major(world_to_camera)))
    print('P', numbers(column_major(projection)))
    print('VP', numbers(column_major(view_projection)))
    forward = rot @ np.array([0.0, 0.0, 1.0])
    for point in POINTS:
        clip = view_projection @ np.array([*point, 1.0])
        sx = (clip[0] / clip[3] + 1) * WIDTH * 0.5
        sy = (clip[1] / clip[3] + 1) * HEIGHT * 0.5
        print('PT', numbers(point), numbers((sx, sy, np.dot(np.array(point) - p, forward))))
    clip_to_world = np.linalg.inv(view_projection)
    for sx, sy in SCREEN:
        ndc = np.array([sx * 2 / WIDTH - 1, sy * 2 / HEIGHT - 1, 0.95, 1.0])
        q = clip_to_world @ ndc
        q = q[:3] / q[3]
        t = np.dot(q - p, forward)
        if ortho:
            origin = q + forward * (near - t)
            direction = forward
        else:
            origin = p + (q - p) * (near / t)
            direction = (q - p) / np.linalg.norm(q - p) * math.copysign(1.0, t)
        print('RAY', numbers((sx, sy)), numbers(origin), numbers(direction))
