#!/usr/bin/python3
"""Recomputes the depths and the order of a canvas's render items with numpy, without a grid.

Input lines: `item SEQ MATERIAL TEXTURE ALPHAONLY CLIPPING FLAT PLACEHOLDER C0 C1 C2 C3 MINX MINY MAXX MAXY`.
Output: one line `SEQ DEPTH` per item in sorted order.

Within a run of flat items the grid only narrows the search: every two overlapping rectangles share a
cell, so an item's depth is that of the deepest earlier overlapping item of the run, one more when any
overlapping item at that depth cannot share its draw call. Barriers (items out of the plane and
placeholders) take increasing depths; the run after them starts one higher.
"""
import sys

import numpy as np

rows = [line.split() for line in sys.stdin if line.startswith("item")]
n = len(rows)
seq = np.array([int(r[1]) for r in rows], dtype=np.int64)
material = np.array([int(r[2]) for r in rows], dtype=np.int64)
texture = np.array([int(r[3]) for r in rows], dtype=np.int64)
flags = np.array([[int(v) for v in r[4:8]] for r in rows], dtype=bool).reshape(n, 4)
alpha_only, clipping, flat, placeholder = flags.T
clip = np.array([[float(v) for v in r[8:12]] for r in rows], dtype=np.float32).reshape(n, 4)
rect = np.array([[float(v) for v in r[12:16]] for r in rows], dtype=np.float32).reshape(n, 4)


def differ(a, b):
    if not flat[b] or placeholder[b]:
        return True
    if (material[a], clipping[a], texture[a], alpha_only[a]) != (material[b], clipping[b], texture[b], alpha_only[b]):
        return True
    return bool(clipping[a]) and not bool(np.all(np.abs(clip[a] - clip[b]) <= np.float32(1e-6)))


depth = np.zeros(n, dtype=np.int64)
max_depth = 0
base = 0
run = []  # indices of the flat items of the current run
i = 0
while i < n:
    if flat[i] and not placeholder[i]:
        if run:
            earlier = np.array(run)
            r = rect[earlier]
            overlap = (rect[i, 2] > r[:, 0]) & (rect[i, 3] > r[:, 1]) & (rect[i, 0] < r[:, 2]) & (rect[i, 1] < r[:, 3])
            hits = earlier[overlap]
        else:
            hits = np.array([], dtype=np.int64)
        if len(hits) == 0:
            d = 0
        else:
            top = int((depth[hits] - base).max())
            at_top = hits[depth[hits] - base == top]
            d = top + 1 if any(differ(int(k), i) for k in at_top) else top
        depth[i] = base + d
        max_depth = max(max_depth, int(depth[i]))
        run.append(i)
        i += 1
        continue
    while i < n and (not flat[i] or placeholder[i]):
        max_depth += 1
        depth[i] = max_depth
        i += 1
    if i == n:
        break
    max_depth += 1
    base = max_depth
    run = []

keys_material = np.where(flat & ~placeholder, material, 0)
keys_texture = np.where(flat & ~placeholder, texture, 0).astype(np.uint32)
order = np.lexsort((seq, keys_texture, keys_material, depth))
for k in order:
    print(int(seq[k]), int(depth[k]))
