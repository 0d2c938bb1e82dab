# The numpy model of text in a drawn frame: each glyph FreeType renders (python3-freetype, unhinted) is
# blended in the text colour over the image at the pen that the font's own advances (fontTools) move, the
# glyphs hanging from the line's top at (left, top) by the font's ascent.
import math

import freetype
import numpy as np
from fontTools.ttLib import TTFont


def draw_text(image, font_path, text, size, ascent, left, top, colour, alpha=1.0):
    """Blends the text into image (rows top down, RGB floats) in colour at opacity alpha; returns how many
    pixels a glyph covers more than half."""
    face = freetype.Face(font_path)
    face.set_char_size(0, size * 64, 72, 72)
    table = TTFont(font_path)
    cmap = table.getBestCmap()
    upem = table['head'].unitsPerEm
    colour = np.array(colour, dtype=np.float64)
    pen = 0
    drawn = 0
    for ch in text:
        face.load_char(ch, freetype.FT_LOAD_NO_HINTING)
        face.glyph.render(freetype.FT_RENDER_MODE_NORMAL)
        bitmap = face.glyph.bitmap
        if bitmap.width * bitmap.rows:
            coverage = np.array(bitmap.buffer, dtype=np.float64).reshape(bitmap.rows, bitmap.pitch)[:, :bitmap.width] / 255.0
            cover = coverage * alpha
            x0, y0 = left + pen + face.glyph.bitmap_left, top + ascent - face.glyph.bitmap_top
            region = image[y0:y0 + bitmap.rows, x0:x0 + bitmap.width]
            region[...] = colour * cover[..., None] + region * (1.0 - cover[..., None])
            drawn += int((coverage > 0.5).sum())
        units = table['hmtx'][cmap[ord(ch)]][0]
        pen += math.floor((units * size * 64 / upem + 32) // 64)
    return drawn
