#!/usr/bin/python3
"""Writes the stored bytes of the screen-space GUI elements, independently of the engine's writers.

Both start with the behaviour's fields (the owning game object, the enabled byte padded to 4). A GUI
texture then stores its texture, its colour as four floats, its pixel inset (x, y, width, height) and the
left, right, top and bottom borders; a GUI text stores its text (padded to 4), anchor and alignment (16
bits each), the pixel offset, line spacing, tab size, font, material, font size, font style, its colour as
one 32-bit word (red in the lowest byte), and the pixel-correct and rich-text bytes, padded to 4.
References are a 32-bit file ID and a 64-bit path ID.

`python3 gui_element_writer.py files OUTDIR` writes OUTDIR/guielements-le and OUTDIR/guielements-be,
serialized files of format 15 without type trees holding the sample texture at local ID 1 and the sample
text at 2, on no game object and referring to nothing, as Content/TestData/guielements.desc describes
them.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Files', 'SerializedFiles'))
import fixture_writer  # noqa: E402

Stream = fixture_writer.Stream

GUI_TEXTURE = 131
GUI_TEXT = 132
NONE = (0, 0)


def behaviour(s, game_object, enabled):
    s.pptr(*game_object)
    s.put("?", enabled)
    s.align()


def gui_texture(order, enabled, texture, color, inset, borders):
    s = Stream(order)
    behaviour(s, NONE, enabled)
    s.pptr(*texture)
    s.put("4f", *color)
    s.put("4f", *inset)
    s.put("4i", *borders)
    return bytes(s.data)


def gui_text(order, enabled, text, anchor, alignment, pixel_offset, line_spacing, tab_size, font, material,
             font_size, font_style, color, pixel_correct, rich_text):
    s = Stream(order)
    behaviour(s, NONE, enabled)
    s.string(text)
    s.put("2h", anchor, alignment)
    s.put("2f", *pixel_offset)
    s.put("2f", line_spacing, tab_size)
    s.pptr(*font)
    s.pptr(*material)
    s.put("2i", font_size, font_style)
    red, green, blue, alpha = color
    s.put("I", red | green << 8 | blue << 16 | alpha << 24)
    s.put("2?", pixel_correct, rich_text)
    s.align()
    return bytes(s.data)


def samples(order):
    texture = gui_texture(order, False, NONE, (0.25, 0.5, 0.75, 1.0), (-8.0, 4.5, 16.0, -2.0), (3, 5, 7, -9))
    text = gui_text(order, True, "Goal! \u00e9quipe", 7, 2, (1.5, -3.0), 1.25, 2.0, NONE, NONE, 18, 1,
                    (10, 20, 30, 40), False, True)
    return [(1, GUI_TEXTURE, texture), (2, GUI_TEXT, text)]


def write_files(outdir):
    for order, suffix in (("<", "le"), (">", "be")):
        with open(os.path.join(outdir, "guielements-" + suffix), "wb") as f:
            f.write(fixture_writer.serialized_file(15, order, False, samples(order), []))


if __name__ == "__main__":
    write_files(sys.argv[2])
