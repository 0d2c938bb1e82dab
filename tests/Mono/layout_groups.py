"""Where row, column and grid layout groups put their children, worked out apart from the engine with
numpy. Each argument is one case of space-separated numbers; one output line per case holds, for each
child in order, its left inset, top inset, width and height inside the group.

Row (kind 0) or column (kind 1):
  kind width height left right top bottom spacing alignment expandWidth expandHeight count,
  then per child: minWidth preferredWidth flexibleWidth minHeight preferredHeight flexibleHeight
  (a negative size is no opinion).
Grid (kind 2):
  2 width height left right top bottom alignment cellX cellY spacingX spacingY corner startAxis
  constraint constraintCount count
"""
import math
import sys

import numpy as np

f32 = np.float32


def opinion(value, default=0.0):
    return value if value >= 0 else default


def line_group(v):
    kind, width, height, left, right, top, bottom, spacing, align, fx, fy, n = v[:12]
    kids = np.array(v[12:], dtype=np.float64).reshape(int(n), 6)
    vertical = kind == 1
    size = np.array([width, height])
    pad = np.array([left + right, top + bottom])
    start_edge = np.array([left, top])
    factor = np.array([(int(align) % 3) * 0.5, (int(align) // 3) * 0.5])
    expand = [fx != 0, fy != 0]
    mins = np.zeros((int(n), 2))
    prefs = np.zeros((int(n), 2))
    flex = np.zeros((int(n), 2))
    for i, k in enumerate(kids):
        for axis in range(2):
            m = opinion(k[axis * 3])
            mins[i, axis] = m
            prefs[i, axis] = max(m, opinion(k[axis * 3 + 1]))
            fl = opinion(k[axis * 3 + 2])
            flex[i, axis] = max(fl, 1.0) if expand[axis] else fl
    out = np.zeros((int(n), 4))

    def start_offset(axis, required):
        return start_edge[axis] + (size[axis] - (required + pad[axis])) * factor[axis]

    for axis in range(2):
        across = vertical != (axis == 1)
        if across:
            inner = size[axis] - pad[axis]
            for i in range(int(n)):
                upper = size[axis] if flex[i, axis] > 0 else prefs[i, axis]
                required = min(max(inner, mins[i, axis]), upper) if inner >= mins[i, axis] else mins[i, axis]
                out[i, axis] = start_offset(axis, required)
                out[i, 2 + axis] = required
            continue
        gaps = spacing * max(int(n) - 1, 0)
        total_min = pad[axis] + mins[:, axis].sum() + gaps
        total_pref = max(total_min, pad[axis] + prefs[:, axis].sum() + gaps)
        total_flex = flex[:, axis].sum()
        pos = start_edge[axis]
        if total_flex == 0 and total_pref < size[axis]:
            pos = start_offset(axis, total_pref - pad[axis])
        t = 0.0 if total_min == total_pref else np.clip((size[axis] - total_min) / (total_pref - total_min), 0, 1)
        mult = (size[axis] - total_pref) / total_flex if size[axis] > total_pref and total_flex > 0 else 0.0
        sizes = mins[:, axis] + (prefs[:, axis] - mins[:, axis]) * t + flex[:, axis] * mult
        positions = pos + np.concatenate([[0.0], np.cumsum(sizes + spacing)[:-1]]) if int(n) else np.zeros(0)
        out[:, axis] = positions
        out[:, 2 + axis] = sizes
    return out


def grid_group(v):
    (_, width, height, left, right, top, bottom, align, cx, cy, sx, sy, corner, start_axis, constraint,
     constraint_count, n) = v
    n = int(n)
    count = max(1, int(constraint_count))
    size = np.array([width, height])
    pad = np.array([left + right, top + bottom])
    factor = np.array([(int(align) % 3) * 0.5, (int(align) // 3) * 0.5])
    if constraint == 1:
        count_x = count
        count_y = math.ceil(n / count_x - 0.001)
    elif constraint == 2:
        count_y = count
        count_x = math.ceil(n / count_y - 0.001)
    else:
        count_x = max(1, math.floor((width - pad[0] + sx + 0.001) / (cx + sx))) if cx + sx > 0 else 2**31 - 1
        count_y = max(1, math.floor((height - pad[1] + sy + 0.001) / (cy + sy))) if cy + sy > 0 else 2**31 - 1
    if start_axis == 0:
        per_line = count_x
        actual_x = int(np.clip(count_x, 1, n))
        actual_y = int(np.clip(count_y, 1, math.ceil(n / per_line)))
    else:
        per_line = count_y
        actual_y = int(np.clip(count_y, 1, n))
        actual_x = int(np.clip(count_x, 1, math.ceil(n / per_line)))
    required = np.array([actual_x * cx + (actual_x - 1) * sx, actual_y * cy + (actual_y - 1) * sy])
    start = np.array([left, top]) + (size - (required + pad)) * factor
    i = np.arange(n)
    if start_axis == 0:
        px, py = i % per_line, i // per_line
    else:
        px, py = i // per_line, i % per_line
    if int(corner) % 2 == 1:
        px = actual_x - 1 - px
    if int(corner) // 2 == 1:
        py = actual_y - 1 - py
    out = np.zeros((n, 4))
    out[:, 0] = start[0] + (cx + sx) * px
    out[:, 1] = start[1] + (cy + sy) * py
    out[:, 2] = cx
    out[:, 3] = cy
    return out


for case in sys.argv[1:]:
    values = [float(x) for x in case.split()]
    placed = grid_group(values) if values[0] == 2 else line_group(values)
    print(" ".join("%.5f" % x for x in placed.ravel()))
