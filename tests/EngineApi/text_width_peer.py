# A text's width on one line, from the font alone, two ways: the advances of fontTools' horizontal
# metrics scaled to the size and each put on the pixel grid, and FreeType's advances at that pixel size
# (python3-freetype).
# Input: one line per text: the font file, the pixel size and the text as hexadecimal UTF-8.
# Output: one line per text: the two widths.
import math
import sys

import freetype
from fontTools.ttLib import TTFont

fonts = {}
for line in sys.stdin:
    path, size, hex_text = line.split()
    size = int(size)
    text = bytes.fromhex(hex_text).decode("utf-8") if hex_text != "-" else ""
    if path not in fonts:
        fonts[path] = (TTFont(path), freetype.Face(path))
    tables, face = fonts[path]
    cmap = tables.getBestCmap()
    metrics = tables["hmtx"].metrics
    per_em = tables["head"].unitsPerEm
    by_tables = sum(math.floor(metrics[cmap[ord(c)]][0] * size / per_em + 0.5) for c in text)
    face.set_pixel_sizes(0, size)
    by_freetype = 0.0
    for c in text:
        face.load_char(c)
        by_freetype += face.glyph.advance.x / 64.0
    print("%.4f %.4f" % (by_tables, by_freetype))
