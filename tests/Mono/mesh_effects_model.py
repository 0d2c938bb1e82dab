# What the UI's mesh effects make of a graphic's triangle list, written from the behaviour alone with
# numpy: a shadow puts one tinted copy, offset, before the source triangles; an outline four, towards
# (dx, dy), (dx, -dy), (-dx, dy), (-dx, -dy); with the graphic's alpha used, a copy's alpha is the
# effect's times the source vertex's over 255 in integers. Position-as-uv1 copies x and y into uv1.
# Input: one JSON object per line {"effect", "color" (4 floats), "distance", "useAlpha", "vertices":
# [[x, y, z, r, g, b, a, u1x, u1y], ...] one per index}. Output: one line per input, the vertices in the
# same form.
import json
import sys

import numpy as np


def copies(verts, color, offsets, use_alpha):
    out = []
    for dx, dy in offsets:
        block = verts.copy()
        block[:, 0] = np.float32(dx) + block[:, 0].astype(np.float32)
        block[:, 1] = np.float32(dy) + block[:, 1].astype(np.float32)
        block[:, 3:6] = color[:3]
        block[:, 6] = (int(color[3]) * verts[:, 6].astype(np.int64)) // 255 if use_alpha else color[3]
        out.append(block)
    out.append(verts)
    return np.concatenate(out)


for line in sys.stdin:
    case = json.loads(line)
    verts = np.array(case["vertices"], dtype=np.float64)
    verts[:, 0:3] = verts[:, 0:3].astype(np.float32)
    dx, dy = (np.float32(d) for d in case["distance"])
    # The effect colour as bytes: each channel clamped to 0..1, times 255, truncated.
    color = [int(np.float32(min(max(c, 0.0), 1.0)) * np.float32(255)) for c in case["color"]]
    if case["effect"] == "shadow":
        result = copies(verts, color, [(dx, dy)], case["useAlpha"])
    elif case["effect"] == "outline":
        result = copies(verts, color, [(dx, dy), (dx, -dy), (-dx, dy), (-dx, -dy)], case["useAlpha"])
    else:
        result = verts.copy()
        result[:, 7:9] = result[:, 0:2]
    print(" ".join(repr(float(v)) for v in result.reshape(-1)))
