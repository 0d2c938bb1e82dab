# Renders glyphs the way a dynamic font asks FreeType for them, through python3-freetype, and checks the
# advance of every unhinted, unstyled glyph against the font's own horizontal metrics read by fontTools.
# Input lines: "<font path> <code> <size> <style> <mode>"; output lines:
# "<width> <rows> <left> <top> <advance> <rows in hexadecimal, - for none>" or "none".
import math
import sys

import freetype
from fontTools.ttLib import TTFont

LOAD_FLAGS = {0: freetype.FT_LOAD_NO_HINTING, 1: freetype.FT_LOAD_DEFAULT,
              2: freetype.FT_LOAD_TARGET_MONO, 3: freetype.FT_LOAD_NO_HINTING}

faces = {}
tables = {}
for line in sys.stdin:
    path, code, size, style, mode = line.split()
    code, size, style, mode = int(code), int(size), int(style), int(mode)
    if path not in faces:
        faces[path] = freetype.Face(path)
        tables[path] = TTFont(path)
    face = faces[path]
    bold = face.style_flags & freetype.FT_STYLE_FLAG_BOLD
    italic = face.style_flags & freetype.FT_STYLE_FLAG_ITALIC
    matrix = freetype.Matrix(int(1.25 * 65536) if (style & 1) and not bold else 65536,
                             16384 if (style & 2) and not italic else 0, 0, 65536)
    face.set_transform(matrix, freetype.Vector(0, 0))
    face.set_char_size(0, size * 64, 72, 72)
    index = face.get_char_index(code)
    if index == 0:
        print("none")
        continue
    flags = LOAD_FLAGS[mode]
    face.load_glyph(index, flags)
    slot = face.glyph
    slot.render((flags >> 16) & 15)
    bitmap = slot.bitmap
    rows = []
    for y in range(bitmap.rows):
        row = bitmap.buffer[y * bitmap.pitch:(y + 1) * bitmap.pitch]
        if bitmap.pixel_mode == freetype.FT_PIXEL_MODE_MONO:
            row = bytes(255 if row[x >> 3] & (0x80 >> (x & 7)) else 0 for x in range(bitmap.width))
        else:
            row = bytes(row[:bitmap.width])
        rows.append(row)
    advance = math.floor(slot.advance.x / 64.0 + 0.5)
    if mode in (0, 3) and style == 0:
        font = tables[path]
        name = font.getBestCmap()[code]
        units = font["hmtx"][name][0]
        upem = font["head"].unitsPerEm
        # FreeType scales design units to 26.6 and, unhinted, rounds the advance to whole pixels.
        expected = math.floor((units * size * 64 / upem + 32) // 64)
        if expected != advance:
            print("fontTools advance %d differs from FreeType's %d for %d" % (expected, advance, code))
            continue
    print(bitmap.width, bitmap.rows, slot.bitmap_left, slot.bitmap_top, advance,
          b"".join(rows).hex() or "-")
