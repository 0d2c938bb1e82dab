"""Where the immediate-mode GUI's automatic layout puts its controls, worked out apart from the engine in
float32 arithmetic (numpy). Arguments: screen width and height in pixels, pixels per point, then one tree
of space-separated tokens. Output: one line "x y width height" for the root group, then one per layout call
in call order (a group when it opens, an entry when it is asked for).

Tree nodes:
  e w h STYLE OPTS                    an entry of the given size
  s w h OPTS                          a space (the layout's space style)
  g vertical STYLE OPTS n child...    a group, 1 vertical or 0 horizontal, with n children
  c STYLE OPTS needsH needsV barH barTop barW barLeft reset n child...
                                      a scroll group (vertical): always-show flags, the horizontal bar's
                                      fixed height and top margin, the vertical bar's fixed width and left
                                      margin, and whether its children are placed from 0
STYLE: 0 for the none style, or 1 pl pr pt pb ml mr mt mb fixedWidth fixedHeight stretchWidth stretchHeight.
OPTS: a count, then kind and value pairs (kinds 0-5 take floats, 6, 7 and 13 integers); a count of 0 passes
no option array at all.
"""
import sys

import numpy as np

F = np.float32


class Style:
    def __init__(self, padding=(0, 0, 0, 0), margin=(0, 0, 0, 0), fixed_w=0.0, fixed_h=0.0, stretch_w=True,
                 stretch_h=False):
        self.padding = padding
        self.margin = margin
        self.fixed_w = F(fixed_w)
        self.fixed_h = F(fixed_h)
        self.stretch_w = stretch_w
        self.stretch_h = stretch_h


NONE = Style()
SPACE = Style(stretch_w=False)


def mx(a, b):
    return a if a > b else b


def mn(a, b):
    return a if a < b else b


def clamp(v, lo, hi):
    if v < lo:
        return lo
    if v > hi:
        return hi
    return v


def clamp01(v):
    return clamp(v, F(0), F(1))


def lerp(a, b, t):
    return F(a + F(F(b - a) * clamp01(t)))


def round_even(v):
    return F(round(float(v)))


class Item:
    """One layout entry; groups and scroll groups extend it."""

    def __init__(self, min_w, max_w, min_h, max_h, style, opts=None):
        self.min_w, self.max_w, self.min_h, self.max_h = F(min_w), F(max_w), F(min_h), F(max_h)
        self.rect = [F(0)] * 4
        self.set_style(style or NONE)
        self.apply_options(opts)

    def set_style(self, style):
        self.style = style
        self.stretch_w = 1 if style.fixed_w == 0 and style.stretch_w else 0
        self.stretch_h = 1 if style.fixed_h == 0 and style.stretch_h else 0

    def margin(self):
        return self.style.margin

    def apply_options(self, opts):
        if opts is None:
            return
        for kind, value in opts:
            if kind == 0:
                self.min_w = self.max_w = F(value)
                self.stretch_w = 0
            elif kind == 1:
                self.min_h = self.max_h = F(value)
                self.stretch_h = 0
            elif kind == 2:
                self.min_w = F(value)
                if self.max_w < self.min_w:
                    self.max_w = F(value)
            elif kind == 3:
                self.max_w = F(value)
                if self.min_w > self.max_w:
                    self.min_w = F(value)
                self.stretch_w = 0
            elif kind == 4:
                self.min_h = F(value)
                if self.max_h < self.min_h:
                    self.max_h = F(value)
            elif kind == 5:
                self.max_h = F(value)
                if self.min_h > self.max_h:
                    self.min_h = F(value)
                self.stretch_h = 0
            elif kind == 6:
                self.stretch_w = int(value)
            elif kind == 7:
                self.stretch_h = int(value)
        if self.max_w != 0 and self.max_w < self.min_w:
            self.max_w = self.min_w
        if self.max_h != 0 and self.max_h < self.min_h:
            self.max_h = self.min_h

    def calc_width(self):
        pass

    def calc_height(self):
        pass

    def set_horizontal(self, x, w):
        self.rect[0], self.rect[2] = F(x), F(w)

    def set_vertical(self, y, h):
        self.rect[1], self.rect[3] = F(y), F(h)


class Box(Item):
    """A group: stacks its children along one axis."""

    def __init__(self, vertical=True):
        self.children = []
        self.vertical = vertical
        self.reset = False
        self.spacing = F(0)
        self.window_id = -1
        self.has_w_option = self.has_h_option = False
        self.own_margin = [0, 0, 0, 0]
        self.count_x = self.count_y = 100
        self.cmin_w = self.cmax_w = self.cmin_h = self.cmax_h = F(100)
        Item.__init__(self, 0, 0, 0, 0, NONE)

    def set_style(self, style):
        Item.set_style(self, style)
        self.own_margin = list(style.margin)

    def margin(self):
        return tuple(self.own_margin)

    def apply_options(self, opts):
        if opts is None:
            return
        Item.apply_options(self, opts)
        for kind, value in opts:
            if kind in (0, 2, 3):
                self.has_w_option = True
            elif kind in (1, 4, 5):
                self.has_h_option = True
            elif kind == 13:
                self.spacing = F(int(value))

    def _measure(self, axis):
        # axis 0: widths (left/right margins), axis 1: heights (top/bottom).
        lo_i, hi_i = (0, 1) if axis == 0 else (2, 3)
        pad = self.style.padding
        if not self.children:
            v = F(pad[lo_i] + pad[hi_i])
            if axis == 0:
                self.min_w = self.max_w = v
            else:
                self.min_h = self.max_h = v
            return
        cmin = cmax = F(0)
        count = 0
        lo = hi = 0
        first = True
        stacking = (axis == 0) != self.vertical
        for c in self.children:
            if axis == 0:
                c.calc_width()
            else:
                c.calc_height()
            m = c.margin()
            c_min, c_max = (c.min_w, c.max_w) if axis == 0 else (c.min_h, c.max_h)
            c_stretch = c.stretch_w if axis == 0 else c.stretch_h
            space = c.style is SPACE
            if stacking:
                if space:
                    cmin = F(cmin + c_min)
                    cmax = F(cmax + c_max)
                else:
                    gap = 0 if first else mx(lo, m[lo_i])  # lo holds the last far-side margin here
                    first = False
                    cmin = F(cmin + F(F(gap) + F(c_min + self.spacing)))
                    cmax = F(cmax + F(F(gap) + F(c_max + self.spacing)))
                    lo = m[hi_i]
                count += c_stretch
            else:
                if not space:
                    if first:
                        lo, hi = m[lo_i], m[hi_i]
                        first = False
                    else:
                        lo, hi = mn(m[lo_i], lo), mn(m[hi_i], hi)
                    if axis == 0:
                        cmin = mx(F(c_min + F(m[0] + m[1])), cmin)
                        cmax = mx(F(c_max + F(m[0] + m[1])), cmax)
                    else:
                        cmin = mx(c_min, cmin)
                        cmax = mx(c_max, cmax)
                count += c_stretch
        if stacking:
            cmin = F(cmin - self.spacing)
            cmax = F(cmax - self.spacing)
            last_far = lo
            lo = self.children[0].margin()[lo_i]
            hi = last_far
        elif axis == 0:
            cmin = F(cmin - F(lo + hi))
            cmax = F(cmax - F(lo + hi))
        flag = self.has_h_option if axis == 0 else self.has_w_option
        if self.style is not NONE or flag:
            lp, hp = mx(pad[lo_i], lo), mx(pad[hi_i], hi)
        else:
            self.own_margin[lo_i], self.own_margin[hi_i] = lo, hi
            lp = hp = 0
        own_min, own_max = (self.min_w, self.max_w) if axis == 0 else (self.min_h, self.max_h)
        stretch = self.stretch_w if axis == 0 else self.stretch_h
        own_min = mx(own_min, F(F(cmin + F(lp)) + F(hp)))
        if own_max == 0:
            stretch += count + (1 if (self.style.stretch_w if axis == 0 else self.style.stretch_h) else 0)
            own_max = F(F(cmax + F(lp)) + F(hp))
        else:
            stretch = 0
        own_max = mx(own_max, own_min)
        fixed = self.style.fixed_w if axis == 0 else self.style.fixed_h
        if fixed != 0:
            own_min = own_max = fixed
            stretch = 0
        if axis == 0:
            self.cmin_w, self.cmax_w, self.count_x = cmin, cmax, count
            self.min_w, self.max_w, self.stretch_w = own_min, own_max, stretch
        else:
            self.cmin_h, self.cmax_h, self.count_y = cmin, cmax, count
            self.min_h, self.max_h, self.stretch_h = own_min, own_max, stretch

    def calc_width(self):
        self._measure(0)

    def calc_height(self):
        self._measure(1)

    def _place(self, axis, pos, size):
        lo_i, hi_i = (0, 1) if axis == 0 else (2, 3)
        pos, size = F(pos), F(size)
        origin = F(0) if self.reset else pos
        pad = self.style.padding
        stacking = (axis == 0) != self.vertical

        def give(c, p, s):
            (c.set_horizontal if axis == 0 else c.set_vertical)(p, s)

        if not stacking:
            for c in self.children:
                m = c.margin()
                if self.style is not NONE:
                    lo = mx(m[lo_i], pad[lo_i])
                    hi = mx(m[hi_i], pad[hi_i])
                    p = F(origin + F(lo))
                    s = F(F(size - F(hi)) - F(lo))
                else:
                    g = self.own_margin
                    base = F(origin - F(g[lo_i]))
                    room = F(size + F(g[lo_i] + g[hi_i]))
                    p = F(base + F(m[lo_i]))
                    s = F(room - F(m[lo_i] + m[hi_i]))
                stretch = c.stretch_w if axis == 0 else c.stretch_h
                c_min, c_max = (c.min_w, c.max_w) if axis == 0 else (c.min_h, c.max_h)
                give(c, p, s if stretch != 0 else clamp(s, c_min, c_max))
            return
        if self.style is not NONE:
            lo, hi = pad[lo_i], pad[hi_i]
            if self.children:
                lo = mx(lo, self.children[0].margin()[lo_i])
                hi = mx(hi, self.children[-1].margin()[hi_i])
            origin = F(origin + F(lo))
            size = F(size - F(hi + lo))
        size = F(size - F(self.spacing * F(len(self.children) - 1)))
        cmin, cmax, count = (self.cmin_w, self.cmax_w, self.count_x) if axis == 0 else (self.cmin_h, self.cmax_h,
                                                                                          self.count_y)
        t = F(0) if cmin == cmax else clamp01(F(F(size - cmin) / F(cmax - cmin)))
        extra = F(F(size - cmax) / F(count)) if size > cmax and count > 0 else F(0)
        last = 0
        first = True
        for c in self.children:
            c_min, c_max = (c.min_w, c.max_w) if axis == 0 else (c.min_h, c.max_h)
            stretch = c.stretch_w if axis == 0 else c.stretch_h
            s = F(lerp(c_min, c_max, t) + F(extra * F(stretch)))
            if c.style is not SPACE:
                m = c.margin()
                origin = F(origin + F(mx(last, 0 if first else m[lo_i])))
                last = m[hi_i]
                first = False
            give(c, round_even(origin), round_even(s))
            origin = F(origin + F(s + self.spacing))

    def set_horizontal(self, x, w):
        Item.set_horizontal(self, x, w)
        self._place(0, x, w)

    def set_vertical(self, y, h):
        Item.set_vertical(self, y, h)
        if self.children:
            self._place(1, y, h)


class Scroller(Box):
    """A scroll group: asks its parent for at most 32 and decides its bars."""

    def __init__(self):
        Box.__init__(self, True)
        self.needs_h = self.needs_v = False
        self.bar_h = F(0)
        self.bar_top = 0
        self.bar_w = F(0)
        self.bar_left = 0
        self.calc = [F(0)] * 4
        self.client = [F(0), F(0)]

    def h_bar(self):
        return F(self.bar_h + F(self.bar_top))

    def beside_v_bar(self, w):
        return F(F(w - self.bar_w) - F(self.bar_left))

    def calc_width(self):
        a, b = self.min_w, self.max_w
        self.min_w = self.max_w = F(0)
        Box.calc_width(self)
        self.calc[0], self.calc[1] = self.min_w, self.max_w
        if a != 0:
            self.min_w = a
        elif self.min_w > 32:
            self.min_w = F(32)
        if b != 0:
            self.max_w = b
            self.stretch_w = 0

    def calc_height(self):
        a, b = self.min_h, self.max_h
        self.min_h = self.max_h = F(0)
        Box.calc_height(self)
        self.calc[2], self.calc[3] = self.min_h, self.max_h
        if self.needs_h:
            s = self.h_bar()
            self.min_h = F(self.min_h + s)
            self.max_h = F(self.max_h + s)
        if a != 0:
            self.min_h = a
        elif self.min_h > 32:
            self.min_h = F(32)
        if b != 0:
            self.max_h = b
            self.stretch_h = 0

    def set_horizontal(self, x, w):
        w = F(w)
        cw = self.beside_v_bar(w) if self.needs_v else w
        self.min_w, self.max_w = self.calc[0], self.calc[1]
        if cw < self.calc[0]:
            self.needs_h = True
            Box.set_horizontal(self, x, self.calc[0])
            self.client[0] = self.calc[0]
        else:
            self.needs_h = False
            Box.set_horizontal(self, x, cw)
            self.client[0] = cw
        self.rect[2] = w

    def set_vertical(self, y, h):
        h = F(h)
        ah = F(h - self.h_bar()) if self.needs_h else h
        if ah < self.calc[2]:
            if not self.needs_h and not self.needs_v:
                cw = self.beside_v_bar(self.rect[2])
                if cw < self.calc[0]:
                    cw = self.calc[0]
                self.client[0] = cw
                outer = self.rect[2]
                Scroller.set_horizontal(self, self.rect[0], cw)
                Scroller.calc_height(self)
                self.rect[2] = outer
            old = (self.min_h, self.max_h)
            self.min_h, self.max_h = self.calc[2], self.calc[3]
            Box.set_vertical(self, y, self.calc[2])
            self.min_h, self.max_h = old
            self.rect[3] = h
            self.client[1] = self.calc[2]
        else:
            self.min_h, self.max_h = self.calc[2], self.calc[3]
            Box.set_vertical(self, y, ah)
            self.rect[3] = h
            self.client[1] = ah


def parse(tokens, at, calls):
    def style():
        nonlocal at
        if tokens[at] == '0':
            at += 1
            return NONE
        v = [float(x) for x in tokens[at + 1:at + 13]]
        at += 13
        return Style(tuple(int(x) for x in v[0:4]), tuple(int(x) for x in v[4:8]), v[8], v[9], v[10] != 0, v[11] != 0)

    def opts():
        nonlocal at
        n = int(tokens[at])
        pairs = [(int(tokens[at + 1 + 2 * i]), float(tokens[at + 2 + 2 * i])) for i in range(n)]
        at += 1 + 2 * n
        return pairs or None

    kind = tokens[at]
    at += 1
    if kind in ('e', 's'):
        w, h = float(tokens[at]), float(tokens[at + 1])
        at += 2
        st = style() if kind == 'e' else SPACE
        node = Item(w, w, h, h, st, opts())
        calls.append(node)
        return node, at
    if kind == 'g':
        vertical = tokens[at] == '1'
        at += 1
        node = Box(vertical)
        node.set_style(style())
        node.apply_options(opts())
    else:
        node = Scroller()
        node.set_style(style())
        node.apply_options(opts())
        node.needs_h, node.needs_v = tokens[at] == '1', tokens[at + 1] == '1'
        node.bar_h, node.bar_top = F(float(tokens[at + 2])), int(tokens[at + 3])
        node.bar_w, node.bar_left = F(float(tokens[at + 4])), int(tokens[at + 5])
        node.reset = tokens[at + 6] == '1'
        at += 7
    calls.append(node)
    n = int(tokens[at])
    at += 1
    for _ in range(n):
        child, at = parse(tokens, at, calls)
        node.children.append(child)
    return node, at


def main():
    width, height, ppp = float(sys.argv[1]), float(sys.argv[2]), F(float(sys.argv[3]))
    tokens = ' '.join(sys.argv[4:]).split()
    root = Box(True)
    calls = []
    at = 0
    while at < len(tokens):
        child, at = parse(tokens, at, calls)
        root.children.append(child)
    root.calc_width()
    root.set_horizontal(F(0), mn(F(F(width) / ppp), root.max_w))
    root.calc_height()
    root.set_vertical(F(0), mn(F(F(height) / ppp), root.max_h))
    for node in [root] + calls:
        print(' '.join('%.9g' % float(v) for v in node.rect))


if __name__ == '__main__':
    main()
