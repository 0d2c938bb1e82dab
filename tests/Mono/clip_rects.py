"""Clip rectangles of nested rect masks, worked out with numpy apart from the engine.

usage: clip_rects.py DEPTH x y w h x y w h ...   (DEPTH rectangles a case, outermost first)
Prints one line a case: "1 x y w h" for the rectangle all of the case's masks share, "0 0 0 0 0" when
they share none with area.
"""
import sys

import numpy as np

depth = int(sys.argv[1])
rects = np.array([float(v) for v in sys.argv[2:]]).reshape(-1, depth, 4)
lo = rects[:, :, :2]
hi = rects[:, :, :2] + rects[:, :, 2:]
shared_lo = lo.max(axis=1)
shared_hi = hi.min(axis=1)
size = shared_hi - shared_lo
for low, extent in zip(shared_lo, size):
    if (extent > 0).all():
        print(1, *[int(v) if float(v).is_integer() else v for v in (*low, *extent)])
    else:
        print(0, 0, 0, 0, 0)
