#!/usr/bin/python3
"""Tokenizes a shader text the way the shader language defines it, written apart from the engine's
generated scanner, and prints one line per token: the line counter after the token, the token's kind
and its value. The C++ test prints the same for the engine's scanner and compares.

Usage: shader_tokenizer.py FILE
"""
import re
import struct
import sys

# Words of each lexical state: word -> (kind, value or None, next state or None).
GENERAL = {}
for word in ("properties range bindchannels tags lod shader subshader category fallback dependency "
             "customeditor separatespecular offset name zwrite alphatomask cull material ambient diffuse "
             "specular emission shininess lighting gpuprogramid").split():
    GENERAL[word] = (word.upper(), None, None)
for word, state in (("bind", "bind"), ("ztest", "cmp"), ("alphatest", "cmp"), ("fog", "fog"),
                    ("stencil", "stencil"), ("colormask", "cmask"), ("colormaterial", "cmat"),
                    ("blend", "main"), ("blendop", "main"), ("pass", "main"), ("grabpass", "main"),
                    ("usepass", "main"), ("program", "main"), ("subprogram", "main")):
    GENERAL[word] = (word.upper(), None, state)
GENERAL.update({"on": ("ON", None, None), "true": ("ON", None, None),
                "off": ("OFF", None, None), "false": ("OFF", None, None),
                "front": ("CULL_MODE", 1, None), "back": ("CULL_MODE", 2, None)})
for value, word in enumerate("zero one dstcolor srccolor oneminusdstcolor srcalpha oneminussrccolor dstalpha "
                             "oneminusdstalpha srcalphasaturate oneminussrcalpha".split()):
    GENERAL[word] = ("BLEND_FACTOR", value, None)
for word, value in (("constantcolor", 1), ("oneminusconstantcolor", 0), ("constantalpha", 1),
                    ("oneminusconstantalpha", 0)):
    GENERAL[word] = ("BLEND_FACTOR", value, None)
BLEND_OPS = ("add sub revsub min max logicalclear logicalset logicalcopy logicalcopyinverted logicalnoop "
             "logicalinvert logicaland logicalnand logicalor logicalnor logicalxor logicalequiv "
             "logicalandreverse logicalandinverted logicalorreverse logicalorinverted multiply screen overlay "
             "darken lighten colordodge colorburn hardlight softlight difference exclusion hslhue "
             "hslsaturation hslcolor hslluminosity").split()
assert len(BLEND_OPS) == 36
for value, word in enumerate(BLEND_OPS):
    GENERAL[word] = ("BLEND_OP", value, None)

MAIN_AND_STAGE = {"settexture": ("SETTEXTURE", None, "tex"), "float": ("FLOAT", None, None),
                  "int": ("FLOAT", None, None)}
for word, value in (("2d", 2), ("3d", 3), ("cube", 4), ("rect", 2), ("any", 5)):
    MAIN_AND_STAGE[word] = ("TEXTURE_DIMENSION", value, "tex")
for word in ("vector matrix matrixhalf keywords constbuffer bindcb setbuffer gpuprogramindex vectorint "
             "scalarint vectorbool scalarbool vectorhalf scalarhalf vectorshort scalarshort").split():
    MAIN_AND_STAGE[word] = (word.upper(), None, None)

STAGE = {"bind": ("BIND", None, None), "texgen": ("TEXGEN", None, "texgen"), "}": ("CHAR", 125, "main")}
for word in "constantcolor combine one quad double lerp dot3 dot3rgba lightmapmode".split():
    STAGE[word] = (word.upper(), None, None)
for value, word in enumerate(["previous", "texture", "constant", "primary",
                              "previous alpha", "texture alpha", "constant alpha", "primary alpha"]):
    STAGE[word] = ("COMBINER_SOURCE", value, None)

COMPARISONS = {w: v + 1 for v, w in enumerate("never less equal lequal greater notequal gequal always".split())}

FOG = {"color": ("COLOR", None, None), "mode": ("MODE", None, None), "density": ("DENSITY", None, None),
       "range": ("RANGE", None, None), "off": ("FOG_MODE", 0, None), "linear": ("FOG_MODE", 1, None),
       "exp": ("FOG_MODE", 2, None), "exp2": ("FOG_MODE", 3, None), "global": ("FOG_MODE", -1, None),
       "}": ("CHAR", 125, "main")}

STENCIL = {"pass": ("STENCIL_PASS", None, None), "}": ("CHAR", 125, "main")}
for word in ("ref readmask writemask comp compfront compback fail zfail passfront failfront zfailfront "
             "passback failback zfailback").split():
    STENCIL[word] = (word.upper(), None, None)
for word, value in COMPARISONS.items():
    STENCIL[word] = ("COMPARISON", value, None)
for value, word in enumerate("keep zero replace incrsat decrsat invert incrwrap decrwrap".split()):
    STENCIL[word] = ("STENCIL_OP", value, None)

BIND = {"vertex": 0, "color": 1, "color0": 1, "normal": 2, "texcoord": 3}
BIND.update({"texcoord%d" % i: 4 + i for i in range(8)})
BIND.update({"attr%d" % i: 12 + i for i in range(16)})

WITH_COLOR = dict(GENERAL, color=("COLOR", None, None))
WORDS = {
    "main": dict(WITH_COLOR, **MAIN_AND_STAGE),
    "tex": dict(MAIN_AND_STAGE, **STAGE),
    "texgen": dict(WITH_COLOR, **{w: ("TEXGEN_MODE", 0, "tex") for w in
                                  "spheremap eyelinear cubereflect cubenormal objectlinear".split()}),
    "fog": FOG,
    "stencil": STENCIL,
    "bind": dict(GENERAL, **{w: ("VERTEX_COMPONENT", v, "main") for w, v in BIND.items()}),
    "cmp": dict(WITH_COLOR, **{w: ("COMPARISON", v, "main") for w, v in COMPARISONS.items()}),
    "cmask": dict(WITH_COLOR),
    "cmat": {"emission": ("COLOR_MATERIAL_MODE", 1, "main"), "ambientanddiffuse": ("COLOR_MATERIAL_MODE", 2, "main")},
}

BRACKETED = [re.compile(rb"\[[A-Za-z_#][A-Za-z0-9_#]*\]"),
             re.compile(rb"\[[A-Za-z_#][A-Za-z0-9_#]*[ (),.]+[ #(),.0-9A-Za-z_]*\]")]
NUMBERS = [re.compile(rb"-?[0-9]+(\.[0-9]*)?"), re.compile(rb"-?\.[0-9]+")]
IDENTIFIER = re.compile(rb"[A-Za-z_#][A-Za-z0-9_#]*")
STRING = re.compile(rb'"[^"\x00]*"')
BLANKS = re.compile(rb"[ \t]+")
LINE_COMMENT = re.compile(rb"//[^\r\n\x00]*")
LINE_BREAK = re.compile(rb"\r\n|\n\r|\r|\n")
MASK = re.compile(rb"[0rgbaRGBA]+")


def escape(data):
    return "".join("\\x%02X" % c if c < 0x20 or c >= 0x7F or c == 0x5C else chr(c) for c in data)


def to_float(text):
    """Sign, integer digits and fraction digits in double precision, then narrowed to 32 bits."""
    sign = -1.0 if text.startswith(b"-") else 1.0
    digits = text.lstrip(b"-")
    whole, _, fraction = digits.partition(b".")
    value = 0.0
    for d in whole:
        value = value * 10.0 + (d - 48)
    weight = 1.0
    for d in fraction:
        weight *= 0.1
        value += (d - 48) * weight
    value *= sign
    try:
        return struct.unpack("<f", struct.pack("<f", value))[0]
    except OverflowError:
        return float("inf") if value > 0 else float("-inf")


class Tokenizer:
    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.line = 1
        self.state = "main"
        self.ended = False

    def read(self):
        """One character as the generated scanner's input() gives it: None past the end or at a zero byte."""
        if self.pos >= len(self.data):
            return None
        c = self.data[self.pos]
        self.pos += 1
        return None if c == 0 else c

    def candidates(self):
        """(length, priority, action) of every rule that matches here."""
        data, pos, state = self.data, self.pos, self.state
        lower = data[pos:pos + 24].lower()
        found = []
        for word, token in WORDS[state].items():
            w = word.encode()
            if lower.startswith(w):
                found.append((len(w), 0, ("word", token)))
        if state == "cmask":
            m = MASK.match(data, pos)
            if m:
                found.append((m.end() - pos, 1, ("mask", m.group())))
        if state == "cmat":
            found.append((1, 9, ("skip",)) if data[pos] != 0 else (1, 8, ("end",)))
            return found
        for regex in BRACKETED:
            m = regex.match(data, pos)
            if m:
                found.append((m.end() - pos, 2, ("bracketed", m.group()[1:-1])))
        for regex in NUMBERS:
            m = regex.match(data, pos)
            if m:
                found.append((m.end() - pos, 3, ("number", m.group())))
        for directive in (b"#line", b"#warning", b"#error"):
            if lower.startswith(directive):
                found.append((len(directive), 4, ("directive", directive)))
        for regex, priority, kind in ((IDENTIFIER, 5, "identifier"), (STRING, 6, "string"), (BLANKS, 7, "skip"),
                                      (LINE_COMMENT, 8, "skip"), (LINE_BREAK, 9, "break")):
            m = regex.match(data, pos)
            if m:
                found.append((m.end() - pos, priority, (kind, m.group())))
        if data.startswith(b"/*", pos):
            found.append((2, 10, ("comment",)))
        if data[pos] == 0:
            found.append((1, 11, ("end",)))
        elif data[pos] not in (10,):
            found.append((1, 12, ("char", data[pos])))
        return found

    def next(self):
        while True:
            if self.ended or self.pos >= len(self.data):
                self.ended = True
                return ("END", None)
            length, _, action = min(self.candidates(), key=lambda c: (-c[0], c[1]))
            text = self.data[self.pos:self.pos + length]
            self.pos += length
            kind = action[0]
            if kind == "word":
                name, value, state = action[1]
                if state is not None:
                    self.state = state
                if name == "CHAR":
                    return ("CHAR", value)
                return (name, value)
            if kind == "mask":
                self.state = "main"
                value = 0
                for c in text.lower():
                    value |= {ord("r"): 8, ord("g"): 4, ord("b"): 2, ord("a"): 1}.get(c, 0)
                return ("COLOR_MASK", value)
            if kind == "bracketed":
                return ("BRACKETED_NAME", action[1])
            if kind == "number":
                return ("NUMBER", to_float(text))
            if kind == "identifier":
                return ("IDENTIFIER", text)
            if kind == "string":
                self.line = min(self.line + text.count(b"\n"), 2147483647)
                return ("STRING", text[1:-1])
            if kind == "break":
                self.line = min(self.line + 1, 2147483647)
                continue
            if kind == "skip":
                continue
            if kind == "char":
                return ("CHAR", action[1])
            if kind == "end":
                self.ended = True
                return ("END", None)
            if kind == "comment":
                if not self.comment():
                    self.ended = True
                    return ("END", None)
                continue
            if kind == "directive":
                if not self.directive(action[1]):
                    self.ended = True
                    return ("END", None)
                continue
            raise AssertionError(kind)

    def comment(self):
        depth = 1
        c = self.read()
        while True:
            if c is None:
                return False
            if c == 10:
                self.line = min(self.line + 1, 2147483647)
                c = self.read()
            elif c == 13:
                self.line = min(self.line + 1, 2147483647)
                c = self.read()
                if c == 10:
                    c = self.read()
            elif c == 47:  # '/'
                c = self.read()
                if c == 42:
                    depth += 1
                    c = self.read()
            elif c == 42:  # '*'
                while c == 42:
                    c = self.read()
                if c == 47:
                    depth -= 1
                    if depth == 0:
                        return True
                    c = self.read()
                    if c == 42:
                        depth += 1
                        c = self.read()
            else:
                c = self.read()

    def directive(self, name):
        if name == b"#line":
            digits = b""
            while True:
                c = self.read()
                if c in (32, 9):
                    continue
                if c is not None and 48 <= c <= 57 and len(digits) < 255:
                    digits += bytes([c])
                    continue
                break
            if c is None:
                return False
            self.line = min(int(digits or b"0"), 2147483647)
            if c == 13:
                after = self.read()
                if after is None:
                    self.ended = True
                elif after != 10:
                    self.pos -= 1
            return True
        c = self.read()
        while c in (32, 9):
            c = self.read()
        collected = 0
        while c not in (10, 13, None):
            collected += 1
            c = self.read()
        if collected == 0 or c is None:
            return False
        self.pos -= 1  # the line break is scanned as usual
        return True


def main():
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    tokenizer = Tokenizer(data)
    out = []
    while True:
        name, value = tokenizer.next()
        if name == "END":
            out.append("%d END" % tokenizer.line)
            break
        if value is None:
            out.append("%d %s" % (tokenizer.line, name))
        elif isinstance(value, bytes):
            out.append("%d %s %s" % (tokenizer.line, name, escape(value)))
        elif isinstance(value, float):
            out.append("%d %s %s" % (tokenizer.line, name, "%.9g" % value))
        else:
            out.append("%d %s %d" % (tokenizer.line, name, value))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
