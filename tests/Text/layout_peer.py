# A model of laying a text out in a rectangle, written from the behaviour alone: rich-text tags, wrapping,
# tabs, alignment, best fit, overflow and anchoring, over glyph advances read from the font's own
# horizontal metrics by fontTools and glyph boxes rendered by python3-freetype.
# Input: one JSON object per line (the call's arguments, the font file, its size, ascent, line spacing
# and kerning pairs). Output: one line of numbers per input line: the result (0 or 1), the rect extents,
# then the vertex count and each vertex (x, y, r, g, b, a), the character count and each character (x, y,
# width), the line count and each line (start, height, top).
import json
import math
import re
import subprocess
import sys

import freetype
from fontTools.ttLib import TTFont

FLT_MAX = 3.4028234663852886e38
MAX_SIZE = 500

NAMES = {
    "red": (255, 0, 0), "cyan": (0, 255, 255), "blue": (0, 0, 255), "darkblue": (0, 0, 160),
    "lightblue": (173, 216, 230), "purple": (128, 0, 128), "yellow": (255, 255, 0), "lime": (0, 255, 0),
    "fuchsia": (255, 0, 255), "white": (255, 255, 255), "silver": (192, 192, 192), "grey": (128, 128, 128),
    "black": (0, 0, 0), "orange": (255, 165, 0), "brown": (165, 42, 42), "maroon": (128, 0, 0),
    "green": (0, 128, 0), "olive": (128, 128, 0), "navy": (0, 0, 128), "teal": (0, 128, 128),
    "aqua": (0, 255, 255), "magenta": (255, 0, 255),
}
WHITE = (255, 255, 255, 255)


def parse_color(text):
    if text.startswith("#"):
        digits = text[1:]
        if len(text) > 9 or len(digits) not in (3, 4, 6, 8):
            return WHITE
        if any(c not in "0123456789abcdefABCDEF" for c in digits):
            return WHITE
        if len(digits) in (3, 4):
            digits = "".join(c * 2 for c in digits)
        if len(digits) == 6:
            digits += "ff"
        return tuple(int(digits[k:k + 2], 16) for k in range(0, 8, 2))
    rgb = NAMES.get(text.lower())
    return rgb + (255,) if rgb else WHITE


def digits(text):
    value = 0
    for c in text:
        if not c.isdigit() or not c.isascii():
            break
        value = min(value * 10 + int(c), 2**31 - 1)
    return value


def scan_float(text):
    # As "%f" reads: the leading decimal number after blanks, 0 when there is none.
    m = re.match(r"\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?", text)
    return float(m.group(0)) if m else 0.0


WORDS = ["b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"]
KINDS = [1, 2, 4, 8, 0x10, 0x20, 0x8000, 0x8000, 0x8000, 0x8000]


def parse_tags(units):
    n = len(units)
    text = "".join(chr(u & 0xFF) if u < 0x100 else "?" for u in units)

    def folded(k):
        low = chr(units[k] & 0xFF)
        return low.lower() if "A" <= low <= "Z" else low

    def match(at, opening, attribute):
        for w, word in enumerate(WORDS):
            k = at
            ok = True
            for c in word:
                if k >= n or folded(k) != c:
                    ok = False
                    break
                k += 1
            if not ok:
                continue
            nxt = text[k] if k < n else ""
            if attribute:
                if nxt == "=":
                    return w, k
                continue
            if (opening and nxt == "=") or (word == "quad" and nxt == " ") or nxt == ">":
                return w, k
        return -1, at

    def value(at, stop_blank):
        if at >= n or text[at] != "=":
            return None, at
        at += 1
        start = at
        while at < n and text[at] != ">" and not (stop_blank and text[at] == " "):
            at += 1
        v = text[start:at]
        if len(v) > 2 and v[0] == v[-1] and v[0] in "'\"":
            v = v[1:-1]
        return v, at

    tags = []
    for i in range(n):
        if text[i] != "<" or i + 1 >= n:
            continue
        closing = text[i + 1] == "/"
        at = i + (2 if closing else 1)
        w, at = match(at, not closing, False)
        if w < 0:
            continue
        tag = dict(start=i, color=WHITE, size=0, material=0, x=0.0, y=0.0, width=1.0, height=1.0,
                   kind=KINDS[w] | (0x8000 if closing else 0))
        if not closing:
            if WORDS[w] == "color":
                v, at = value(at, False)
                if v is not None:
                    tag["color"] = parse_color(v)
            elif WORDS[w] in ("size", "material"):
                v, at = value(at, False)
                if v is not None:
                    tag[WORDS[w]] = digits(v)
            elif WORDS[w] == "quad":
                while at < n and text[at] != ">":
                    a, end = match(at, True, True)
                    if a < 0:
                        at += 1
                        continue
                    v, at = value(end, True)
                    name = WORDS[a]
                    if name == "color":
                        tag["kind"] |= 4
                        tag["color"] = parse_color(v)
                    elif name in ("size", "material"):
                        tag["kind"] |= 8 if name == "size" else 0x10
                        tag[name] = digits(v)
                    elif name in ("x", "y", "width", "height"):
                        tag[name] = scan_float(v)
        while at < n and text[at] != ">":
            at += 1
        tag["length"] = (at if at < n else n - 1) - i + 1
        tags.append(tag)
        if tag["kind"] & 0x20 and not closing:
            close = dict(tag)
            close["kind"] |= 0x8000
            close["length"] = 0
            tags.append(close)
    stack = []
    for t in tags:
        if not t["kind"] & 0x8000:
            stack.append(t["kind"])
        elif not stack or stack[-1] != t["kind"] & ~0x8000:
            return []
        else:
            stack.pop()
    return tags if not stack else []


class Glyphs:
    """Drawing boxes and advances as a dynamic font asks FreeType for them, unhinted: a styled glyph comes
    from the device's face of that style (fontconfig's command-line matcher names it) and is made bold or
    slanted only where that face is not."""

    def __init__(self, path, font_size):
        self.path = path
        self.table = TTFont(path)
        self.cmap = self.table.getBestCmap()
        self.upem = self.table["head"].unitsPerEm
        self.font_size = font_size
        self.faces = {0: freetype.Face(path)}
        family = self.faces[0].family_name.decode()
        for style, pattern in ((1, ":bold"), (2, ":italic"), (3, ":bold:italic")):
            found = subprocess.run(["fc-match", "-f", "%{file}", family + pattern], check=True,
                                   capture_output=True, text=True).stdout
            face = freetype.Face(found)
            self.faces[style] = face if face.family_name.decode() == family else None
        self.cache = {}

    def get(self, code, size, style):
        if size == self.font_size:
            size = 0
        size = min(size, MAX_SIZE)
        key = (code, size, style)
        if key not in self.cache:
            self.cache[key] = self.render(code, size or self.font_size, style)
        return self.cache[key]

    def render(self, code, size, style):
        if code < 32 or code not in self.cmap:
            return (0.0, 0.0, 0.0, 0.0), 0.0
        face = self.faces.get(style)
        if face is None or face.get_char_index(code) == 0:
            face = self.faces[0]
        bold = face.style_flags & freetype.FT_STYLE_FLAG_BOLD
        italic = face.style_flags & freetype.FT_STYLE_FLAG_ITALIC
        matrix = freetype.Matrix(81920 if style & 1 and not bold else 65536,
                                 16384 if style & 2 and not italic else 0, 0, 65536)
        face.set_transform(matrix, freetype.Vector(0, 0))
        face.set_char_size(0, size * 64, 72, 72)
        face.load_glyph(face.get_char_index(code), freetype.FT_LOAD_NO_HINTING)
        slot = face.glyph
        slot.render(freetype.FT_RENDER_MODE_NORMAL)
        b = slot.bitmap
        advance = math.floor(slot.advance.x / 64.0 + 0.5)
        if style == 0:
            # Unstyled advances are the font's own: design units scaled to 26.6 and rounded to pixels.
            units = self.table["hmtx"][self.cmap[code]][0]
            expected = math.floor((units * size * 64 / self.upem + 32) // 64)
            if expected != advance:
                raise SystemExit("fontTools advance %d differs from FreeType's %d for %d" % (expected, advance, code))
        return (float(slot.bitmap_left), float(slot.bitmap_top), float(b.width), -float(b.rows)), float(advance)


class Layout:
    def __init__(self, s, glyphs, vertices):
        self.s = s
        self.g = glyphs
        self.v = vertices

    def snap(self, v):
        if not self.s["snap"]:
            return v
        rs = self.s["renderScale"]
        return math.floor(v * rs + 0.5) / rs

    def line_height_of(self, size):
        fs = self.s["fontSize"]
        if size == 0 or fs == 0:
            return self.s["lineHeight"]
        return self.s["lineHeight"] * min(size, MAX_SIZE) / fs

    def prepare(self):
        s = self.s
        base = s["baseSize"] or s["fontSize"]
        self.pixel = math.floor(base * s["ratio"] + 0.5)
        self.tags = parse_tags(s["text"]) if s["rich"] else []
        self.materials = 1
        for t in self.tags:
            if t["kind"] & 0x8000:
                continue
            if t["kind"] & 8:
                t["size"] = math.floor(t["size"] * s["scaleFactor"] * s["ratio"]) if t["size"] else \
                    math.floor(self.pixel * s["scaleFactor"])
            if t["kind"] & 0x30:
                if t["material"] >= 8:
                    t["material"] = 0
                self.materials = max(self.materials, t["material"] + 1)
        self.stack = [dict(style=s["style"], color=s["color"], size=self.pixel, material=0)]
        space = self.g.get(32, self.pixel, s["style"])[1] or 4
        self.tab = math.floor(s["tabSize"] * space)
        self.base_lh = self.line_height_of(self.pixel)
        self.lh = self.base_lh
        self.extra = self.base_lh * (s["lineSpacing"] - 1)
        self.n = min((len(self.v) - 4) // 4, len(s["text"]))
        self.n = min(self.n, 16382)
        self.chars = [[0.0, 0.0, 0.0] for _ in range(self.n + 1)]
        self.heights = [0.0] * (self.n + 1)
        self.lines = []
        self.written = 0
        self.next_tag = 0
        self.pen = 0.0
        self.top = 0.0
        self.line_start = self.word_start = self.last_visible = 0
        self.word_x = 0.0
        self.ws = 0
        self.line_w = self.word_w = self.widest = 0.0
        self.prev = -1
        self.fits = self.snap(self.base_lh) <= s["height"]
        return self.fits

    def quad(self, i, l, t, r, b):
        col = self.stack[-1]["color"]
        for k, (x, y) in enumerate([(l, t), (r, t), (r, b), (l, b)]):
            self.v[4 * i + k] = [x, y, col]
        self.written = max(self.written, i + 1)

    def degenerate(self, i, x0, x1):
        self.quad(i, x0, self.top, x1, self.top)

    def move(self, first, last, dx, dy):
        for i in range(first, last + 1):
            for k in range(4):
                self.v[4 * i + k][0] += dx
                self.v[4 * i + k][1] += dy

    def cut(self, p):
        self.written = min(self.written, p)
        del self.chars[p:]
        del self.heights[p:]

    def push(self, t):
        if t["kind"] & 0x8000:
            if len(self.stack) > 1:
                self.stack.pop()
            return
        f = dict(self.stack[-1])
        if t["kind"] & 1:
            f["style"] |= 1
        if t["kind"] & 2:
            f["style"] |= 2
        for bit, name in ((4, "color"), (8, "size"), (0x10, "material")):
            if t["kind"] & bit:
                f[name] = t[name]
        self.stack.append(f)

    def run(self):
        i = 0
        while i <= self.n:
            ok, i = self.apply_tags(i)
            if not ok:
                return False
            self.chars[i][0], self.chars[i][1] = self.pen, self.top
            if i == self.n:
                ended = self.end_line(i)
            else:
                c = self.s["text"][i]
                ended = True
                if c == 9:
                    if not self.add_tab(i):
                        return False
                elif c == 32:
                    self.add_space(i)
                elif c == 10:
                    ended = self.end_line(i)
                elif not self.add_glyph(i, c):
                    return False
            if not ended:
                self.fits = False
                if not self.s["outOfBounds"]:
                    return False
            i += 1
        return self.fits

    def apply_tags(self, i):
        while self.next_tag < len(self.tags) and self.tags[self.next_tag]["start"] <= i:
            t = self.tags[self.next_tag]
            self.next_tag += 1
            self.push(t)
            end = min(t["start"] + t["length"], self.n)
            if t["kind"] & 0x20 and not t["kind"] & 0x8000 and i < end:
                self.chars[i][0], self.chars[i][1] = self.pen, self.top
                if not self.image(i, t):
                    return False, i
                i += 1
            while i < end:
                self.chars[i] = [self.pen, self.top, 0.0]
                self.heights[i] = 0.0
                self.degenerate(i, self.pen, self.pen)
                i += 1
        self.heights[i] = self.line_height_of(self.stack[-1]["size"])
        return True, i

    def image(self, i, t):
        s = self.s
        size = self.stack[-1]["size"] or s["fontSize"] or s["ascent"]
        size = self.snap(size)
        descent = self.snap(s["fontSize"] - s["ascent"])
        ratio = t["width"] / t["height"] if t["height"] else math.inf
        width = self.snap(size * ratio) if math.isfinite(size * ratio) else 0.0
        if not math.isfinite(width):
            width = 0.0
        self.quad(i, self.pen, self.top + descent - size, self.pen + width, self.top + descent)
        qlh = s["lineHeight"]
        if s["fontSize"] and size:
            qlh = min(size, MAX_SIZE) * s["lineHeight"] / s["fontSize"]
        self.heights[i] = qlh
        self.lh = max(self.lh, qlh)
        self.chars[i][2] = width
        if not self.visible(i, width):
            return False
        self.prev = 0
        return True

    def visible(self, i, adv):
        if self.ws >= 1:
            self.ws = 0
            self.word_start = i
            self.word_x = self.pen
        if self.s["width"] > 0 and self.pen + adv > self.s["width"]:
            if not self.wrap(i):
                return False
        self.pen += adv
        self.word_w += adv
        self.line_w += adv
        return True

    def add_glyph(self, i, c):
        f = self.stack[-1]
        (x, y, w, h), adv = self.g.get(c, f["size"], f["style"])
        adv = self.snap(adv)
        self.chars[i][2] = adv
        if w == 0:
            w, h = adv, 0.0
        l, r = self.snap(x), self.snap(x + w)
        t, b = self.snap(-y), self.snap(-(y + h))
        k = self.s["kerning"].get((self.prev, c)) if self.prev != -1 else None
        if k is not None:
            if self.pixel != 0:
                k *= f["size"] // self.s["fontSize"] if self.s["fontSize"] else 0
            k = self.snap(k)
            self.pen += k
            self.line_w += k
            self.word_w += k
        self.quad(i, self.pen + l, self.top + t, self.pen + r, self.top + b)
        self.lh = max(self.lh, self.heights[i])
        if not self.visible(i, adv):
            return False
        self.prev = c
        return True

    def add_space(self, i):
        f = self.stack[-1]
        adv = self.snap(self.g.get(32, f["size"], f["style"])[1])
        self.degenerate(i, self.pen, self.pen + adv)
        self.chars[i][2] = adv
        if self.ws == 0:
            self.last_visible = i - 1
        self.ws += 1
        self.line_w += adv
        self.word_w = 0.0
        self.pen += adv

    def add_tab(self, i):
        if self.ws == 0:
            self.last_visible = i
        self.ws += 1
        stop = self.pen
        if self.tab > 0:
            stop = self.snap(self.tab * (math.floor(self.pen / self.tab) + 1))
        self.chars[i][2] = stop - self.pen
        self.pen = self.line_w = stop
        self.word_w = 0.0
        self.degenerate(i, self.pen, self.pen)
        if self.s["width"] > 0 and stop > self.s["width"]:
            return self.wrap(i)
        return True

    def wrap(self, i):
        s = self.s
        if self.word_start == self.line_start:
            self.word_start = i
            self.word_w = 0.0
            self.word_x = self.pen
            self.last_visible = i - 1
            self.fits = False
        h = max([0.0] + self.heights[self.line_start:self.word_start])
        nxt = max([self.base_lh] + self.heights[self.word_start:i + 1])
        self.move(self.line_start, self.word_start - 1, 0, self.snap(h / s["lineHeight"] * s["ascent"]))
        self.lines.append([self.line_start, int(h), self.top])
        self.align(self.line_start, self.last_visible, self.word_start - 1)
        self.widest = max(self.widest, self.word_x)
        step = self.snap(h) + self.snap(self.extra)
        self.top += step
        self.lh = nxt
        if self.top + self.snap(nxt) > s["height"]:
            self.fits = False
            if not s["outOfBounds"]:
                self.cut(self.word_start)
                return False
        self.move(self.word_start, i, -self.word_x, step)
        for k in range(self.word_start, i + 1):
            self.chars[k][0] -= self.word_x
            self.chars[k][1] += step
        self.pen -= self.word_x
        self.line_w = self.word_w
        self.line_start = self.last_visible = self.word_start
        self.word_x = 0.0
        return True

    def end_line(self, i):
        s = self.s
        self.degenerate(i, self.pen, self.pen)
        self.chars[i][2] = 0.0
        self.align(self.line_start, i - 1, i)
        self.move(self.line_start, i, 0, self.snap(self.lh / s["lineHeight"] * s["ascent"]))
        self.lines.append([self.line_start, int(self.lh), self.top])
        self.widest = max(self.widest, self.line_w)
        if self.top + self.snap(self.lh) > s["height"] and not s["outOfBounds"]:
            self.cut(self.line_start)
            return False
        self.pen = self.line_w = 0.0
        self.ws = 0
        self.top += self.snap(self.lh) + self.snap(self.extra)
        self.lh = self.base_lh
        self.line_start = self.word_start = self.last_visible = i + 1
        return True

    def align(self, first, last, through):
        if last < first:
            return
        if self.s["geometry"]:
            e, b = self.v[4 * last + 1][0], self.v[4 * first][0]
        else:
            e, b = self.chars[last][0] + self.chars[last][2], self.chars[first][0]
        a = self.s["alignment"]
        shift = -e if a == 2 else -(b + e) / 2 if a == 1 else -b
        shift = self.snap(shift)
        self.move(first, through, shift, 0)
        for k in range(first, through + 1):
            self.chars[k][0] += shift

    def bounds(self):
        height = self.snap(self.top - self.extra)
        w = self.snap(self.widest)
        a = self.s["alignment"]
        if a == 2:
            return -w, 0.0, abs(w), height
        if a == 1:
            return self.snap(-w / 2), 0.0, w, height
        return 0.0, 0.0, w, height


def color32(c):
    return tuple(int(min(max(x, 0.0), 1.0) * 255 + 0.5) for x in c)


def populate(a, glyphs):
    text = [int(u) for u in a["text"]]
    utf8 = len("".join(map(chr, text)).encode("utf-8", "surrogatepass"))
    anchor = a["anchor"]
    column = anchor % 3 if 0 <= anchor <= 8 else 0
    sf = a["scaleFactor"]
    width = a["extentsX"] * sf + 0.0001
    height = a["extentsY"] * sf + 0.0001
    if a["verticalOverflow"] == 1:
        height = FLT_MAX
    if a["horizontalOverflow"] == 1:
        width = FLT_MAX
    fitting = a["bestFit"] and not (a["verticalOverflow"] == 1 and a["horizontalOverflow"] == 1)
    low = min(math.floor(a["minSize"] * sf), MAX_SIZE)
    high = min(math.floor(max(a["minSize"], a["maxSize"]) * sf), MAX_SIZE)
    start = min(math.floor(a["fontSizeArg"] * sf), MAX_SIZE)
    size = max(low, min(start, high)) if fitting else start
    while True:
        vertices = [[0.0, 0.0, WHITE] for _ in range(4 * utf8 + 4)]
        s = dict(text=text, color=color32(a["color"]), baseSize=start, ratio=size / start if start else 1.0,
                 width=width, height=height, rich=a["richText"], snap=True, style=a["style"], scaleFactor=sf,
                 lineSpacing=a["lineSpacing"], renderScale=1.0, alignment=column, tabSize=4,
                 outOfBounds=a["outOfBounds"], geometry=a["geometry"], fontSize=a["fontSize"],
                 ascent=a["ascent"], lineHeight=a["fontLineSpacing"],
                 kerning={(p, c): k for p, c, k in a["kerning"]})
        layout = Layout(s, glyphs, vertices)
        result = layout.prepare() and layout.run()
        if not fitting or low >= high:
            break
        if result:
            low = size
        else:
            high = size - 1
        size = low + math.ceil((high - low) / 2)
    row = anchor // 3 if 0 <= anchor <= 8 else 0
    if height < layout.lh:
        row = 0
    bx, by, bw, bh = layout.bounds()
    rw = bw if a["updateBounds"] and a["horizontalOverflow"] == 1 else width
    rh = bh if a["updateBounds"] and a["verticalOverflow"] == 1 else height
    ox = oy = 0.0
    if 0 <= anchor <= 8:
        free = rh - bh
        ox = math.floor((0, rw / 2, rw)[column] + 0.5)
        oy = math.floor((0, free / 2, free)[row] + 0.5)
        ox -= a["pivotX"] * rw
        oy -= (1 - a["pivotY"]) * rh
    out = [int(bool(result)), rw, rh, 4 * layout.written]
    for x, y, col in vertices[:4 * layout.written]:
        out += [x + ox, -(y + oy)] + list(col)
    out.append(len(layout.chars))
    for x, y, w in layout.chars:
        out += [x + ox, -(y + oy), w]
    out.append(len(layout.lines))
    for st, h, top in layout.lines:
        out += [st, h, -(top + oy)]
    return " ".join(repr(float(v)) for v in out)


glyph_sets = {}
for line in sys.stdin:
    args = json.loads(line)
    key = (args["font"], args["fontSize"])
    if key not in glyph_sets:
        glyph_sets[key] = Glyphs(args["font"], args["fontSize"])
    print(populate(args, glyph_sets[key]))
