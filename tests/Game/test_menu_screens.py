#!/usr/bin/python3
"""The game's first screens in a window (a virtual X server's), on the virtual clock: the loader hands over
to the menu scene, whose main menu shows its title and its two mode buttons; a tap on the cup button opens
the cup screen with the competition's title, the first cup of the list by name and the play button.
FreeType renders each label in the menus' font and size, and the label's ink in the frame (at its place,
in its colour) has the width and height FreeType gives it.

    ORVEX_PLAYER=... GAME_DATA_DIR=... python3 -m unittest test_menu_screens
"""
import os
import subprocess
import sys
import tempfile
import unittest

import freetype
import numpy
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
PLAYER = os.environ.get("ORVEX_PLAYER", "")
DATA = os.environ.get("GAME_DATA_DIR", "")
X_SERVER = os.path.join(HERE, "..", "Classes", "x_server.py")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
WIDTH, HEIGHT = 1136, 640
YELLOW = lambda r, g, b: (r > 170) & (g > 150) & (b < 110)
WHITE = lambda r, g, b: (r > 170) & (g > 170) & (b > 170)
# The labels (menu.desc): text, font size, centre x and y from the screen's centre (y up), box, ink test.
MAIN_MENU = [("MAIN MENU", 56, 0, 220, (900, 90), YELLOW), ("QUICK MATCH", 28, 0, 80, (420, 80), WHITE),
             ("CUP", 28, 0, -20, (420, 80), WHITE)]
# The cup list's first item (cups by name: the autumn league first) sits at the list's place, its name
# 55 units right of the item's middle and 40 above.
CUP_SCREEN = [("CUPS", 40, 0, 285, (900, 60), YELLOW), ("AUTUMN LEAGUE", 28, -245, 215, (280, 40), WHITE),
              ("PLAY", 28, 430, -285, (200, 60), WHITE)]
CUP_BUTTON = (WIDTH // 2, HEIGHT // 2 + 20)


def ink_size(text, size):
    """Width and height of the text's ink, laid out by FreeType with the font's advances and kerning."""
    face = freetype.Face(FONT)
    face.set_pixel_sizes(0, size)
    pen, left, right, top, bottom, previous = 0, None, None, None, None, None
    for ch in text:
        index = face.get_char_index(ch)
        if previous is not None and face.has_kerning:
            pen += face.get_kerning(previous, index).x >> 6
        face.load_glyph(index, freetype.FT_LOAD_RENDER)
        glyph = face.glyph
        if glyph.bitmap.width > 0:
            x0 = pen + glyph.bitmap_left
            x1 = x0 + glyph.bitmap.width
            y0, y1 = -glyph.bitmap_top, -glyph.bitmap_top + glyph.bitmap.rows
            left = x0 if left is None else min(left, x0)
            right = x1 if right is None else max(right, x1)
            top = y0 if top is None else min(top, y0)
            bottom = y1 if bottom is None else max(bottom, y1)
        pen += glyph.advance.x >> 6
        previous = index
    return right - left, bottom - top


def screenshot(frames, events=()):
    if not PLAYER or not DATA:
        raise AssertionError("ORVEX_PLAYER and GAME_DATA_DIR name the player and the game's data folder")
    with tempfile.TemporaryDirectory() as folder:
        shot = os.path.join(folder, "menu.png")
        arguments = [sys.executable, X_SERVER, "-screen 0 %dx%dx24" % (WIDTH, HEIGHT), PLAYER, "-data", os.path.abspath(DATA),
                     "-frames", str(frames), "-virtual-clock", "-window", "-screen", "%dx%d" % (WIDTH, HEIGHT), "-screenshot", shot]
        for event in events:
            arguments += ["-event", event]
        run = subprocess.run(arguments, capture_output=True, text=True, timeout=240, env=dict(os.environ, HOME=folder), cwd=folder)
        out = run.stdout + run.stderr
        if run.returncode != 0:
            raise AssertionError(out[-4000:])
        bad = [line for line in out.splitlines() if line.endswith("Exception") or line.startswith("NullReference")]
        if bad:
            raise AssertionError("\n".join(bad) + out[-3000:])
        return numpy.asarray(Image.open(shot).convert("RGB")).astype(int)


class MenuScreens(unittest.TestCase):
    def check_labels(self, image, labels):
        r, g, b = image[..., 0], image[..., 1], image[..., 2]
        for text, size, x, y, box_size, colour in labels:
            with self.subTest(text=text):
                cx, cy = WIDTH // 2 + x, HEIGHT // 2 - y
                box = numpy.zeros((HEIGHT, WIDTH), dtype=bool)
                box[max(0, cy - box_size[1] // 2): cy + box_size[1] // 2, max(0, cx - box_size[0] // 2): cx + box_size[0] // 2] = True
                rows, cols = numpy.nonzero(colour(r, g, b) & box)
                self.assertGreater(len(rows), 20, "no ink of %r" % text)
                width, height = ink_size(text, size)
                self.assertLessEqual(abs((cols.max() - cols.min() + 1) - width), 3, (text, cols.min(), cols.max(), width))
                self.assertLessEqual(abs((rows.max() - rows.min() + 1) - height), 3, (text, rows.min(), rows.max(), height))
                self.assertLessEqual(abs((cols.max() + cols.min()) / 2 - cx), 4, text)

    def test_the_game_starts_in_its_main_menu_with_its_title_and_mode_buttons(self):
        image = screenshot(40)
        self.assertEqual((HEIGHT, WIDTH, 3), image.shape)
        r, g, b = image[..., 0], image[..., 1], image[..., 2]
        self.assertLess(((g > r + 30) & (g > b + 30)).mean(), 0.01, "no pitch: the menus come first")
        self.check_labels(image, MAIN_MENU)

    def test_a_tap_on_the_cup_button_opens_the_cup_screen(self):
        image = screenshot(90, ["40:touch-began:0,%d,%d" % CUP_BUTTON, "41:touch-ended:0,%d,%d" % CUP_BUTTON])
        self.check_labels(image, CUP_SCREEN)
        # The main menu's title is gone.
        r, g, b = image[..., 0], image[..., 1], image[..., 2]
        self.assertEqual(0, (YELLOW(r, g, b)[HEIGHT // 2 - 265: HEIGHT // 2 - 175, :]).sum())


if __name__ == "__main__":
    unittest.main()
