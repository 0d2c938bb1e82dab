#!/usr/bin/python3
"""Writes the stored bytes of a font, independently of the engine's writers.

The stream of layout version 4: name, start offset, tracking, line spacing, character spacing and
padding, case mode, default material, the glyph list (none for a dynamic font), texture, kerning pairs,
pixel scale, the font file's bytes, size (a float), ascent, default style, names, fallback fonts and
rendering mode; strings and byte arrays padded to 4, references as a 32-bit file ID and a 64-bit path ID.

`python3 font_writer.py files OUTDIR` writes OUTDIR/fonts-le and OUTDIR/fonts-be, serialized files of
format 15 without type trees (framed by the serialized-file fixture writer), holding the sample font at
local ID 1 with the bytes of Content/TestData/fixture-sans.ttf.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

FONT = 128
FONT_FILE = os.path.join(HERE, '..', '..', 'Content', 'TestData', 'fixture-sans.ttf')


# The stored layout's primitives are the serialized-file writer's own.
Stream = fixture_writer.Stream

def font(order, name, ints, floats, size, ascent, style, names, mode, data):
    start, tracking, spacing_factor = ints[0], floats[0], floats[1]
    s = Stream(order)
    s.string(name)
    s.put("i", start)
    s.put("2f", tracking, spacing_factor)
    s.put("3i", *ints[1:4])           # character spacing, padding, case mode
    s.put("iq", 0, 0)                 # no default material
    s.put("i", 0)                     # a dynamic font stores no glyphs
    s.put("iq", 0, 0)                 # no texture
    s.put("i", 0)                     # no kerning pairs
    s.put("f", floats[2])             # pixel scale
    s.align()
    s.put("i", len(data))
    s.data += data
    s.align()
    s.put("2f", float(size), ascent)
    s.put("I", style)
    s.put("i", len(names))
    for n in names:
        s.string(n)
    s.put("i", 0)                     # no fallback fonts
    s.align()
    s.put("i", mode)
    return bytes(s.data)


def sample(order):
    with open(FONT_FILE, "rb") as f:
        data = f.read()
    return font(order, "FixtureSans", ints=(3, 2, 1, -2), floats=(1.25, 18.5, 0.5), size=24, ascent=19.75,
                style=1, names=["Arial", "Verdana"], mode=2, data=data)


def write_files(outdir):
    for order, suffix in (("<", "le"), (">", "be")):
        with open(os.path.join(outdir, "fonts-" + suffix), "wb") as f:
            f.write(fixture_writer.serialized_file(15, order, False, [(1, FONT, sample(order))], []))


if __name__ == "__main__":
    write_files(sys.argv[2])
