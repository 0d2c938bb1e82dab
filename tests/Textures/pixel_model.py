"""An independent model of the image blitter's integer rules and of the half conversions, in numpy.

Input lines, output lines:
  blit MODE SF SW SH DF DW DH SRC DST  ->  the destination bytes after the blit, hex
  halves IN OUT                        ->  "ok": OUT gets numpy's float32 bits of every half (uint32)
  floats IN OUT                        ->  "ok": OUT gets numpy's float16 bits of each float32 of IN
Formats are the engine's codes; images are tightly packed rows (row bytes = width x bytes per pixel).
"""
import sys

import numpy as np

L8, A8, C565, C24, C4444, ARGB, B24, ABGR, R4444, BGRA, RGBA = 1001, 1, 7, 3, 2, 5, 8, 1000, 13, 14, 4
BPP = {L8: 1, A8: 1, C565: 2, C24: 3, C4444: 2, ARGB: 4, B24: 3, ABGR: 4, R4444: 2, BGRA: 4, RGBA: 4}
LUM = np.array([[int(i * 0.299), int(i * 0.587), int(i * 0.114)] for i in range(256)], dtype=np.int64)


def lum(r, g, b):
    return LUM[r, 0] + LUM[g, 1] + LUM[b, 2]


def words(px):
    return px[:, 0].astype(np.int64) | (px[:, 1].astype(np.int64) << 8)


def unwords(w):
    return np.stack([w & 255, (w >> 8) & 255], axis=1)


def x4(v):
    return v * 17


def x5(v):
    return (v << 3) | (v >> 2)


def x6(v):
    return (v << 2) | (v >> 4)


def to_argb(fmt, px):
    """px: (n, bpp) int64 -> (n, 4) A, R, G, B."""
    n = px.shape[0]
    full = np.full(n, 255, dtype=np.int64)
    zero = np.zeros(n, dtype=np.int64)
    if fmt == L8:
        return np.stack([full, px[:, 0], px[:, 0], px[:, 0]], axis=1)
    if fmt == A8:
        return np.stack([px[:, 0], zero, zero, zero], axis=1)
    if fmt == C565:
        w = words(px)
        return np.stack([full, x5(w >> 11), x6((w >> 5) & 63), x5(w & 31)], axis=1)
    if fmt == C4444:
        w = words(px)
        return np.stack([x4(w >> 12), x4((w >> 8) & 15), x4((w >> 4) & 15), x4(w & 15)], axis=1)
    if fmt == R4444:
        w = words(px)
        return np.stack([x4(w & 15), x4(w >> 12), x4((w >> 8) & 15), x4((w >> 4) & 15)], axis=1)
    order = {C24: (None, 0, 1, 2), B24: (None, 2, 1, 0), ARGB: (0, 1, 2, 3), ABGR: (0, 3, 2, 1),
             BGRA: (3, 2, 1, 0), RGBA: (3, 0, 1, 2)}[fmt]
    return np.stack([full if i is None else px[:, i] for i in order], axis=1)


def from_argb(fmt, c):
    a, r, g, b = c[:, 0], c[:, 1], c[:, 2], c[:, 3]
    if fmt == L8:
        return lum(r, g, b)[:, None]
    if fmt == A8:
        return a[:, None]
    if fmt == C565:
        return unwords(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3))
    if fmt == C4444:
        return unwords(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4))
    if fmt == R4444:
        return unwords(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4))
    order = {C24: (r, g, b), B24: (b, g, r), ARGB: (a, r, g, b), ABGR: (a, b, g, r), BGRA: (b, g, r, a),
             RGBA: (r, g, b, a)}[fmt]
    return np.stack(order, axis=1)


def convert(sf, df, px):
    # The direct converters whose rules are written per channel rather than through 8-bit values.
    if sf == C565 and df == C4444:
        w = words(px)
        return unwords((15 << 12) | (((w >> 11) >> 1) << 8) | ((((w >> 5) & 63) >> 2) << 4) | ((w & 31) >> 1))
    if sf == C4444 and df == C565:
        w = words(px)
        r4, g4, b4 = (w >> 8) & 15, (w >> 4) & 15, w & 15
        return unwords((((r4 << 1) | (r4 >> 3)) << 11) | (((g4 << 2) | (g4 >> 2)) << 5) | ((b4 << 1) | (b4 >> 3)))
    if sf == L8 and df == C565:
        v = px[:, 0]
        return unwords(((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3))
    if sf == L8 and df == C4444:
        v = px[:, 0] >> 4
        return unwords((15 << 12) | (v << 8) | (v << 4) | v)
    return from_argb(df, to_argb(sf, px))


def channels(fmt, px):
    """Channel values and weight bits of a working format's bilinear scaler."""
    if fmt == C565:
        w = words(px)
        return np.stack([w >> 11, (w >> 5) & 63, w & 31], axis=1), 5
    if fmt in (C4444, R4444):
        w = words(px)
        return np.stack([w >> 12, (w >> 8) & 15, (w >> 4) & 15, w & 15], axis=1), 4
    return px.copy(), 8


def unchannels(fmt, c):
    if fmt == C565:
        return unwords((c[:, 0] << 11) | (c[:, 1] << 5) | c[:, 2])
    if fmt in (C4444, R4444):
        return unwords((c[:, 0] << 12) | (c[:, 1] << 8) | (c[:, 2] << 4) | c[:, 3])
    return c


def steps(mode, s, d):
    if mode == 2:
        if d < s:
            step = (s << 16) // d
            return step // 2 - 32768, step
        return 0, ((s << 16) - 65536) // max(d - 1, 1)
    step = (s << 16) // d
    return step // 2, step


def blit(mode, sf, sw, sh, df, dw, dh, src, dst):
    src = src.reshape(sh, sw, BPP[sf]).astype(np.int64)
    dst = dst.reshape(dh, dw, BPP[df]).astype(np.int64)
    scale = mode in (1, 2) and (sw != dw or sh != dh)
    if not scale:
        h, w = min(sh, dh), min(sw, dw)
        for r in range(h):
            dst[r, :w] = src[r, :w] if sf == df else convert(sf, df, src[r, :w])
        return dst
    if sf == df:
        e = sf
    elif mode == 1:
        e = sf if dw < sw else df
    else:
        e = next((f for f in (ARGB, ABGR, BGRA, RGBA, C24, B24, C565, C4444, R4444, A8, L8) if f in (sf, df)), ARGB)
    rows = [src[r] if sf == e else convert(sf, e, src[r]) for r in range(sh)]
    xs, xstep = steps(mode, sw, dw)
    ys, ystep = steps(mode, sh, dh)
    xpos = xs + np.arange(dw, dtype=np.int64) * xstep
    ix = xpos >> 16
    for r in range(dh):
        y = ys + r * ystep
        i = y >> 16
        if mode == 1:
            out = rows[i][ix]
        else:
            i1 = i + 1 if i + 1 < sh else i
            c0, bits = channels(e, rows[i])
            c1, _ = channels(e, rows[i1])
            w = 1 << bits
            fx = ((xpos & 0xFFFF) >> (16 - bits))[:, None]
            fy = (y & 0xFFFF) >> (16 - bits)
            # The right-hand pixel only matters where its weight is not 0.
            jx = np.where(fx[:, 0] > 0, ix + 1, ix)
            h0 = (c0[ix] * (w - fx) + c0[jx] * fx) >> bits
            h1 = (c1[ix] * (w - fx) + c1[jx] * fx) >> bits
            out = unchannels(e, (h0 * (w - fy) + h1 * fy) >> bits)
        dst[r] = out if e == df else convert(e, df, out)
    return dst


def main():
    for line in sys.stdin:
        parts = line.split()
        if not parts:
            continue
        if parts[0] == 'blit':
            mode, sf, sw, sh, df, dw, dh = map(int, parts[1:8])
            src = np.frombuffer(bytes.fromhex(parts[8]), dtype=np.uint8)
            dst = np.frombuffer(bytes.fromhex(parts[9]), dtype=np.uint8)
            print(blit(mode, sf, sw, sh, df, dw, dh, src, dst).astype(np.uint8).tobytes().hex())
        elif parts[0] == 'halves':
            h = np.arange(65536, dtype=np.uint32).astype(np.uint16).view(np.float16)
            h.astype(np.float32).view(np.uint32).tofile(parts[2])
            print('ok')
        elif parts[0] == 'floats':
            with np.errstate(over='ignore'):
                f = np.fromfile(parts[1], dtype=np.uint32).view(np.float32)
                f.astype(np.float16).view(np.uint16).tofile(parts[2])
            print('ok')


main()
