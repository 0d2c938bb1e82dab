#!/usr/bin/python3
"""A numpy model of the UI image's meshes, written apart from the engine: simple, sliced, tiled and
filled (horizontal, vertical and the three radial sweeps, every origin, both directions).

usage: image_meshes.py CASE...

Each CASE is one image as "key=value" words:
  w h px py        the rect transform's size and pivot (its rectangle starts at -pivot x size)
  tw th            the texture's size in texels
  sx sy sw sh      the sprite's rectangle in the texture
  bl bb br bt      the sprite's border (left, bottom, right, top), in sprite pixels
  ppu rppu         the sprite's pixels per unit and its canvas's reference pixels per unit
  type             0 simple, 1 sliced, 2 tiled, 3 filled
  preserve center  the preserve-aspect and fill-centre flags (0 or 1)
  method amount cw origin   the fill method (0-4), amount, clockwise flag and origin
For each case one line: the vertex count, then x y u v of every vertex in order.
The texture coordinates come from the sprite's rectangle and border over the texture's size (no packing,
so no transparent margins).
"""
import math
import sys

import numpy as np

f32 = np.float32
QUARTER = f32(1.5707964)
VERTEX_LIMIT = 65000


def clamp01(v):
    return f32(min(max(f32(v), f32(0)), f32(1)))


def lerp(a, b, t):
    return f32(f32(a) + (f32(b) - f32(a)) * clamp01(t))


class Mesh:
    def __init__(self):
        self.verts = []

    def quad(self, pmin, pmax, umin, umax):
        self.verts += [(pmin[0], pmin[1], umin[0], umin[1]), (pmin[0], pmax[1], umin[0], umax[1]),
                       (pmax[0], pmax[1], umax[0], umax[1]), (pmax[0], pmin[1], umax[0], umin[1])]

    def corners(self, xy, uv):
        self.verts += [(xy[i][0], xy[i][1], uv[i][0], uv[i][1]) for i in range(4)]


class Case:
    def __init__(self, text):
        d = {}
        for word in text.split():
            k, v = word.split('=')
            d[k] = float(v)
        g = lambda k, default=0.0: f32(d.get(k, default))  # noqa: E731
        self.w, self.h, self.px, self.py = g('w', 100), g('h', 100), g('px', 0.5), g('py', 0.5)
        self.tw, self.th = g('tw', 64), g('th', 64)
        self.sx, self.sy, self.sw, self.sh = g('sx'), g('sy'), g('sw', 64), g('sh', 64)
        self.border = np.array([g('bl'), g('bb'), g('br'), g('bt')], dtype=f32)
        self.ppu = f32(g('ppu', 100) / g('rppu', 100))
        self.type = int(d.get('type', 0))
        self.preserve, self.center = int(d.get('preserve', 0)), int(d.get('center', 1))
        self.method, self.amount = int(d.get('method', 4)), g('amount', 1)
        self.cw, self.origin = int(d.get('cw', 1)), int(d.get('origin', 0))
        self.rect = (f32(-self.px * self.w), f32(-self.py * self.h), self.w, self.h)
        b = self.border
        self.outer = np.array([self.sx / self.tw, self.sy / self.th, (self.sx + self.sw) / self.tw,
                               (self.sy + self.sh) / self.th], dtype=f32)
        self.inner = np.array([(self.sx + b[0]) / self.tw, (self.sy + b[1]) / self.th,
                               (self.sx + self.sw - b[2]) / self.tw, (self.sy + self.sh - b[3]) / self.th], dtype=f32)

    def has_border(self):
        return float(np.sum(self.border.astype(np.float64) ** 2)) > 0


def adjusted(border, rect):
    b = border.copy()
    size = (rect[2], rect[3])
    for axis in range(2):
        combined = f32(b[axis] + b[axis + 2])
        if combined != 0 and size[axis] < combined:
            ratio = f32(size[axis] / combined)
            b[axis] = f32(b[axis] * ratio)
            b[axis + 2] = f32(b[axis + 2] * ratio)
    return b


def drawing(c, preserve):
    x, y, w, h = c.rect
    sw, sh = c.sw, c.sh
    rw, rh = f32(round(float(sw))), f32(round(float(sh)))
    d = (f32(0) / rw, f32(0) / rh, rw / rw, rh / rh)
    if preserve and sw * sw + sh * sh > 0:
        sprite_ratio = f32(sw / sh)
        rect_ratio = f32(w / h)
        if sprite_ratio > rect_ratio:
            old = h
            h = f32(w * f32(f32(1) / sprite_ratio))
            y = f32(y + (old - h) * c.py)
        else:
            old = w
            w = f32(h * sprite_ratio)
            x = f32(x + (old - w) * c.px)
    return [f32(x + w * d[0]), f32(y + h * d[1]), f32(x + w * d[2]), f32(y + h * d[3])]


def simple(c, mesh, preserve):
    v = drawing(c, preserve)
    o = c.outer
    mesh.quad((v[0], v[1]), (v[2], v[3]), (o[0], o[1]), (o[2], o[3]))


def sliced(c, mesh):
    if not c.has_border():
        return simple(c, mesh, False)
    x, y, w, h = c.rect
    b = adjusted((c.border / c.ppu).astype(f32), c.rect)
    vert = [(f32(0), f32(0)), (b[0], b[1]), (f32(w - b[2]), f32(h - b[3])), (w, h)]
    vert = [(f32(a + x), f32(bb + y)) for a, bb in vert]
    o, i = c.outer, c.inner
    uv = [(o[0], o[1]), (i[0], i[1]), (i[2], i[3]), (o[2], o[3])]
    for xi in range(3):
        for yi in range(3):
            if not c.center and xi == 1 and yi == 1:
                continue
            mesh.quad((vert[xi][0], vert[yi][1]), (vert[xi + 1][0], vert[yi + 1][1]),
                      (uv[xi][0], uv[yi][1]), (uv[xi + 1][0], uv[yi + 1][1]))


def tiled(c, mesh):
    x, y, w, h = c.rect
    tile_w = f32((c.sw - c.border[0] - c.border[2]) / c.ppu)
    tile_h = f32((c.sh - c.border[1] - c.border[3]) / c.ppu)
    b = adjusted((c.border / c.ppu).astype(f32), c.rect)
    o, i = c.outer, c.inner
    uv_min, uv_max = (i[0], i[1]), (i[2], i[3])
    x_min, x_max, y_min, y_max = b[0], f32(w - b[2]), b[1], f32(h - b[3])
    # A tile of no size or less is one tile over the whole region.
    if not tile_w > 0:
        tile_w = f32(x_max - x_min)
    if not tile_h > 0:
        tile_h = f32(y_max - y_min)
    full = [False]

    def add(pmin, pmax, umin, umax):
        if full[0] or len(mesh.verts) + 4 >= VERTEX_LIMIT:
            full[0] = True
            return
        mesh.quad((f32(pmin[0] + x), f32(pmin[1] + y)), (f32(pmax[0] + x), f32(pmax[1] + y)), umin, umax)

    def steps(start, end, size, uv0, uv1):
        out = []
        a = start
        while a < end and not full[0]:
            bnd = f32(a + size)
            clipped = uv1
            if bnd > end:
                clipped = f32(uv0 + (uv1 - uv0) * (end - a) / (bnd - a))
                bnd = end
            out.append((a, bnd, clipped))
            a = f32(a + size)
            if len(out) > VERTEX_LIMIT:
                break
        return out

    if c.center and x_min < x_max and y_min < y_max:
        for y1, y2, cy in steps(y_min, y_max, tile_h, uv_min[1], uv_max[1]):
            for x1, x2, cx in steps(x_min, x_max, tile_w, uv_min[0], uv_max[0]):
                add((x1, y1), (x2, y2), uv_min, (cx, cy))
    if not c.has_border():
        return
    for y1, y2, cy in steps(y_min, y_max, tile_h, uv_min[1], uv_max[1]):
        add((0, y1), (x_min, y2), (o[0], uv_min[1]), (uv_min[0], cy))
        add((x_max, y1), (w, y2), (uv_max[0], uv_min[1]), (o[2], cy))
    for x1, x2, cx in steps(x_min, x_max, tile_w, uv_min[0], uv_max[0]):
        add((x1, 0), (x2, y_min), (uv_min[0], o[1]), (cx, uv_min[1]))
        add((x1, y_max), (x2, h), (uv_min[0], uv_max[1]), (cx, o[3]))
    add((0, 0), (x_min, y_min), (o[0], o[1]), (uv_min[0], uv_min[1]))
    add((x_max, 0), (w, y_min), (uv_max[0], o[1]), (o[2], uv_min[1]))
    add((0, y_max), (x_min, h), (o[0], uv_max[1]), (uv_min[0], o[3]))
    add((x_max, y_max), (w, h), (uv_max[0], uv_max[1]), (o[2], o[3]))


def cut_corners(xy, cos, sin, invert, corner):
    i0, i1, i2, i3 = corner, (corner + 1) % 4, (corner + 2) % 4, (corner + 3) % 4
    lx = lambda t: lerp(xy[i0][0], xy[i2][0], t)  # noqa: E731
    ly = lambda t: lerp(xy[i0][1], xy[i2][1], t)  # noqa: E731
    if corner % 2 == 1:
        if sin > cos:
            cos, sin = f32(cos / sin), f32(1)
            if invert:
                xy[i1][0] = lx(cos)
                xy[i2][0] = xy[i1][0]
        elif cos > sin:
            sin, cos = f32(sin / cos), f32(1)
            if not invert:
                xy[i2][1] = ly(sin)
                xy[i3][1] = xy[i2][1]
        else:
            cos = sin = f32(1)
        if not invert:
            xy[i3][0] = lx(cos)
        else:
            xy[i1][1] = ly(sin)
    else:
        if cos > sin:
            sin, cos = f32(sin / cos), f32(1)
            if not invert:
                xy[i1][1] = ly(sin)
                xy[i2][1] = xy[i1][1]
        elif sin > cos:
            cos, sin = f32(cos / sin), f32(1)
            if invert:
                xy[i2][0] = lx(cos)
                xy[i3][0] = xy[i2][0]
        else:
            cos = sin = f32(1)
        if invert:
            xy[i3][1] = ly(sin)
        else:
            xy[i1][0] = lx(cos)


def radial_cut(xy, uv, fill, invert, corner):
    if fill < f32(0.001):
        return False
    if corner % 2 == 1:
        invert = not invert
    if not invert and fill > f32(0.999):
        return True
    angle = clamp01(fill)
    if invert:
        angle = f32(1 - angle)
    angle = f32(angle * QUARTER)
    cos, sin = f32(math.cos(angle)), f32(math.sin(angle))
    cut_corners(xy, cos, sin, invert, corner)
    cut_corners(uv, cos, sin, invert, corner)
    return True


def piece(v, t, fx0, fx1, fy0, fy1):
    xs = (lerp(v[0], v[2], fx0), lerp(v[0], v[2], fx1))
    ys = (lerp(v[1], v[3], fy0), lerp(v[1], v[3], fy1))
    us = (lerp(t[0], t[2], fx0), lerp(t[0], t[2], fx1))
    vs = (lerp(t[1], t[3], fy0), lerp(t[1], t[3], fy1))
    xy = [[xs[0], ys[0]], [xs[0], ys[1]], [xs[1], ys[1]], [xs[1], ys[0]]]
    uv = [[us[0], vs[0]], [us[0], vs[1]], [us[1], vs[1]], [us[1], vs[0]]]
    return xy, uv


def filled(c, mesh):
    amount = c.amount
    if amount < f32(0.001):
        return
    v = drawing(c, c.preserve)
    t = [f32(a) for a in c.outer]
    m, origin, cw = c.method, c.origin, bool(c.cw)
    if m in (0, 1):
        lo, hi = (0, 2) if m == 0 else (1, 3)
        fill = f32((t[hi] - t[lo]) * amount)
        if origin == 1:
            v[lo] = f32(v[hi] - (v[hi] - v[lo]) * amount)
            t[lo] = f32(t[hi] - fill)
        else:
            v[hi] = f32(v[lo] + (v[hi] - v[lo]) * amount)
            t[hi] = f32(t[lo] + fill)
    whole_xy = [[v[0], v[1]], [v[0], v[3]], [v[2], v[3]], [v[2], v[1]]]
    whole_uv = [[t[0], t[1]], [t[0], t[3]], [t[2], t[3]], [t[2], t[1]]]
    if amount >= 1 or m in (0, 1):
        mesh.corners(whole_xy, whole_uv)
        return
    if m == 2:
        if radial_cut(whole_xy, whole_uv, amount, cw, origin):
            mesh.corners(whole_xy, whole_uv)
    elif m == 3:
        for side in range(2):
            even = 1 if origin > 1 else 0
            if origin in (0, 2):
                fx0, fx1 = (0.0, 0.5) if side == even else (0.5, 1.0)
                fy0, fy1 = 0.0, 1.0
            else:
                fx0, fx1 = 0.0, 1.0
                fy0, fy1 = (0.5, 1.0) if side == even else (0.0, 0.5)
            xy, uv = piece(v, t, fx0, fx1, fy0, fy1)
            fill = clamp01(amount * 2 - side if cw else amount * 2 - (1 - side))
            if radial_cut(xy, uv, fill, cw, (side + origin + 3) % 4):
                mesh.corners(xy, uv)
    elif m == 4:
        for corner in range(4):
            fx0, fx1 = (0.0, 0.5) if corner < 2 else (0.5, 1.0)
            fy0, fy1 = (0.0, 0.5) if corner in (0, 3) else (0.5, 1.0)
            xy, uv = piece(v, t, fx0, fx1, fy0, fy1)
            k = (corner + origin) % 4
            if not cw:
                k = 3 - k
            fill = clamp01(amount * 4 - k)
            if radial_cut(xy, uv, fill, cw, (corner + 2) % 4):
                mesh.corners(xy, uv)


def build(c):
    mesh = Mesh()
    [lambda: simple(c, mesh, c.preserve), lambda: sliced(c, mesh), lambda: tiled(c, mesh), lambda: filled(c, mesh)][c.type]()
    return mesh.verts


def main():
    for text in sys.argv[1:]:
        verts = build(Case(text))
        print(len(verts), ' '.join('%.9g %.9g %.9g %.9g' % tuple(float(a) for a in vert) for vert in verts))


if __name__ == '__main__':
    main()
