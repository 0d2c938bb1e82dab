# The canvas scaler's two values from the screen and the scaler's settings, written from the behaviour
# alone in numpy's float32: a fixed factor, the screen size against a reference resolution (matched in
# log2 space, expanded or shrunk), or the screen's dots per inch against a physical unit.
# Input: one line per case, "mode screenW screenH dpi refW refH matchMode match unit scale refPPU
# fallbackDPI spriteDPI dynamicPPU world". Output: one line per case, "scaleFactor referencePixelsPerUnit".
import sys

import numpy as np

f = np.float32
UNITS = {0: f(2.54), 1: f(25.4), 2: f(1), 3: f(72), 4: f(6)}


def scaler(mode, sw, sh, dpi, rw, rh, match_mode, match, unit, scale, ref_ppu, fallback, sprite_dpi, dynamic, world):
    if world:
        return f(dynamic), f(ref_ppu)
    if mode == 0:
        return f(scale), f(ref_ppu)
    if mode == 1:
        x, y = f(sw) / f(rw), f(sh) / f(rh)
        if match_mode == 0:
            t = min(max(f(match), f(0)), f(1))
            lw, lh = f(np.log2(np.float64(x))), f(np.log2(np.float64(y)))
            return f(np.power(2.0, np.float64(lw + (lh - lw) * t))), f(ref_ppu)
        if match_mode == 1:
            return min(x, y), f(ref_ppu)
        if match_mode == 2:
            return max(x, y), f(ref_ppu)
        return f(0), f(ref_ppu)
    if mode == 2:
        d = f(fallback) if f(dpi) == 0 else f(dpi)
        u = UNITS.get(unit, f(1))
        return d / u, f(ref_ppu) * u / f(sprite_dpi)
    return None


for line in sys.stdin:
    v = line.split()
    if not v:
        continue
    ints = [int(v[0]), int(v[1]), int(v[2])]
    rest = [float(x) for x in v[3:]]
    dpi, rw, rh, match_mode, match, unit, scale, ref_ppu, fallback, sprite_dpi, dynamic, world = rest
    result = scaler(ints[0], ints[1], ints[2], dpi, rw, rh, int(match_mode), match, int(unit), scale, ref_ppu, fallback,
                    sprite_dpi, dynamic, bool(world))
    print("none" if result is None else "%.9g %.9g" % (float(result[0]), float(result[1])))
