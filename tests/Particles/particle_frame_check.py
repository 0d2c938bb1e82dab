#!/usr/bin/python3
"""Checks a player's screenshot of particles against a numpy rasterisation of the quads it should show.

usage: particle_frame_check.py SHOT.png EXPECTED.png CASE.json

CASE.json gives the system (the keys of particle_model.py's cases), the camera (position, rotation
quaternion x y z w, vertical field of view in degrees, near and far clip, the frame's width and height,
the background colour) and the renderer (render mode, size limits, stretching, pivot). The particles come
from particle_model.py run for one frame; their quads from particle_quad_model.py, both written apart from
the engine; in mesh mode every particle is a copy of the case's mesh. The quads (or copies) are projected
and filled farthest first (the renderer sorts by distance and the
shader draws without depth) at nine points around every pixel's centre; a pixel whose nine points do not
all agree lies on an edge and is not compared. Prints "compared covered wrong" and the first wrong pixels;
writes the expected picture to EXPECTED.png.
"""
import json
import math
import os
import sys

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import particle_model  # noqa: E402
import particle_quad_model  # noqa: E402


def quaternion_matrix(q):
    x, y, z, w = q
    return np.array([[1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)],
                     [2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)],
                     [2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)]])


def column_major(m):
    return [float(v) for v in np.asarray(m, dtype=np.float64).T.reshape(-1)]


def particles_of(system_case, dt):
    system = particle_model.System(system_case)
    system.play(True)
    system.frame(particle_model.F(dt))
    return system.particles


def main():
    shot, expected_path, case_path = sys.argv[1], sys.argv[2], sys.argv[3]
    case = json.load(open(case_path))
    cam = case['camera']
    width, height = cam['width'], cam['height']
    rotation = quaternion_matrix(cam['rotation'])
    camera_to_world = np.identity(4)
    camera_to_world[:3, :3] = rotation
    camera_to_world[:3, 3] = cam['position']
    # Camera space looks down its -z.
    view = np.diag([1.0, 1.0, -1.0, 1.0]) @ np.linalg.inv(camera_to_world)
    aspect = width / height
    f = 1.0 / math.tan(math.radians(cam['fov']) / 2)
    far = cam['far']
    far_width = 2.0 * far * math.tan(math.radians(cam['fov']) / 2) * aspect

    renderer = case['renderer']
    particles = particles_of(case['system'], case.get('dt', 1.0 / 60.0))
    records = []
    for q in particles:
        records.append({'position': [float(v) for v in q.p], 'velocity': [float(v) for v in q.v],
                        'animatedVelocity': [0.0, 0.0, 0.0], 'size': float(q.size), 'rotation': [0.0, 0.0, float(q.rot)],
                        'color': int(q.color)})
    # Farthest first: the camera-space depth, most negative first.
    depth = [(view @ np.append(r['position'], 1.0))[2] for r in records]
    order = np.argsort(np.array(depth), kind='stable')
    records = [records[i] for i in order]
    quad_case = {
        'view': column_major(view), 'localToWorld': column_major(np.identity(4)),
        'emitterRotation': column_major(np.identity(4)), 'particleScale': [1.0, 1.0, 1.0],
        'cameraVelocity': [0.0, 0.0, 0.0], 'tilesX': 1, 'tilesY': 1, 'uses3DRotation': False,
        'minSizeFactor': renderer['minParticleSize'] * -far_width / far, 'minSizeConstant': 0.0,
        'maxSizeFactor': renderer['maxParticleSize'] * -far_width / far, 'maxSizeConstant': 0.0,
        'renderer': renderer, 'particles': records,
    }
    triangles = []  # (three world corners, packed colour), in drawing order
    if renderer['renderMode'] == 4:
        # Mesh particles: a copy of the mesh per particle, turned about the axis mesh particles start with
        # (world up), scaled by the size, in the mesh's triangle order.
        mesh = case['mesh']
        positions = np.array(mesh['positions'], dtype=np.float64)
        for r in records:
            a = r['rotation'][2]
            c, s_ = math.cos(a), math.sin(a)
            turn = np.array([[c, 0, s_], [0, 1, 0], [-s_, 0, c]])
            world = (positions * r['size']) @ turn.T + np.array(r['position'])
            t = mesh['triangles']
            for k in range(0, len(t) - 2, 3):
                triangles.append(((world[t[k]], world[t[k + 1]], world[t[k + 2]]), r['color']))
    else:
        vertices = np.array(particle_quad_model.model(quad_case), dtype=np.float64).reshape(-1, 13)
        for k in range(len(records)):
            c = vertices[4 * k:4 * k + 4, :3]
            packed = int(vertices[4 * k, 6])
            triangles.append(((c[0], c[1], c[2]), packed))
            triangles.append(((c[0], c[2], c[3]), packed))

    # Window coordinates, y up from the bottom row.
    corners = np.array([p for tri, _ in triangles for p in tri], dtype=np.float64).reshape(-1, 3)
    positions = np.hstack([corners, np.ones((len(corners), 1))])
    camera_space = positions @ view.T
    w = -camera_space[:, 2]
    window = np.stack([(f / aspect * camera_space[:, 0] / w + 1.0) * 0.5 * width,
                       (f * camera_space[:, 1] / w + 1.0) * 0.5 * height], axis=1)
    if np.any(w <= cam['near']):
        raise SystemExit('a corner lies before the near plane; the fixture should keep them in front')

    background = np.array(cam['background'], dtype=np.int64)
    offsets = [(dx, dy) for dy in (-0.75, 0.0, 0.75) for dx in (-0.75, 0.0, 0.75)]
    xs = np.arange(width) + 0.5
    ys = height - (np.arange(height) + 0.5)  # row 0 is the top
    samples = np.empty((len(offsets), height, width, 3), dtype=np.int64)
    samples[:] = background

    def fill(image, sx, sy, a, b, c, colour):
        lo_x, hi_x = max(int(min(a[0], b[0], c[0])) - 2, 0), min(int(max(a[0], b[0], c[0])) + 3, width)
        # Rows counted from the top.
        lo_r, hi_r = max(int(height - max(a[1], b[1], c[1])) - 2, 0), min(int(height - min(a[1], b[1], c[1])) + 3, height)
        if lo_x >= hi_x or lo_r >= hi_r:
            return
        px = sx[lo_x:hi_x][None, :]
        py = sy[lo_r:hi_r][:, None]

        def edge(p, q):
            return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0])
        e0, e1, e2 = edge(a, b), edge(b, c), edge(c, a)
        inside = ((e0 >= 0) & (e1 >= 0) & (e2 >= 0)) | ((e0 <= 0) & (e1 <= 0) & (e2 <= 0))
        image[lo_r:hi_r, lo_x:hi_x][inside] = colour

    for s, (dx, dy) in enumerate(offsets):
        sx, sy = xs + dx, ys + dy
        for k, (_, packed) in enumerate(triangles):
            colour = np.array([packed & 255, (packed >> 8) & 255, (packed >> 16) & 255], dtype=np.int64)
            c = window[3 * k:3 * k + 3]
            fill(samples[s], sx, sy, c[0], c[1], c[2], colour)

    expected = samples[offsets.index((0.0, 0.0))]
    Image.fromarray(expected.astype(np.uint8)).save(expected_path)
    got = np.asarray(Image.open(shot).convert('RGB'), dtype=np.int64)
    if got.shape != expected.shape:
        raise SystemExit('the screenshot is %r, the model %r' % (got.shape, expected.shape))
    interior = np.all(samples == samples[:1], axis=(0, 3))
    covered = interior & np.any(expected != background, axis=-1)
    wrong = interior & np.any(np.abs(got - expected) > 2, axis=-1)
    print(int(interior.sum()), int(covered.sum()), int(wrong.sum()), len(records))
    for r, c in np.argwhere(wrong)[:5]:
        print('pixel (%d, %d): got %r, expected %r' % (c, r, got[r, c].tolist(), expected[r, c].tolist()))


if __name__ == '__main__':
    main()
