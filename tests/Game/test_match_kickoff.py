#!/usr/bin/python3
"""The match scene's kick-off in a window (a virtual X server's), on the virtual clock: a tap on the main
menu's quick match button starts red against blue. numpy finds mostly green pitch, a red shirt
and the ball's dark ground shadow near the view's middle, where the camera frames the ball; FreeType
renders the overlay's texts in the overlay's font and size, and each text's ink in the frame (cyan team
names, yellow scores, at their labels' places) has the width and height FreeType gives it.

    ORVEX_PLAYER=... GAME_DATA_DIR=... python3 -m unittest test_match_kickoff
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
SIZE = 32  # the labels' font size, one pixel a unit on the overlay canvas
# The labels (hud.desc): text, centre x and y from the screen's centre (y up), ink colour test.
CYAN = lambda r, g, b: (b > 170) & (g > 170) & (r < 150)
YELLOW = lambda r, g, b: (r > 170) & (g > 170) & (b < 130)
LABELS = [("Red City", -380, 290, CYAN), ("0", -150, 290, YELLOW), ("0", 150, 290, YELLOW), ("Blue Harbour", 380, 290, CYAN)]
BOX = (260, 90)
# The game starts in its menus: the main menu's quick match button (its middle 80 units above the screen's
# centre) is tapped once the menu has opened, the match scene loads in the next frames and the kick-off
# is taken 30 frames after the tap, as when the match scene played first.
TAP_FRAME = 40
QUICK_MATCH = ["-event", "%d:touch-began:0,%d,%d" % (TAP_FRAME, WIDTH // 2, HEIGHT // 2 - 80),
               "-event", "%d:touch-ended:0,%d,%d" % (TAP_FRAME + 1, WIDTH // 2, HEIGHT // 2 - 80)]
KICKOFF_FRAME = TAP_FRAME + 32


def ink_size(text):
    """Width and height of the text's ink, laid out by FreeType with the font's advances and kerning."""
    face = freetype.Face(FONT)
    face.set_pixel_sizes(0, SIZE)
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


class KickOff(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not PLAYER or not DATA:
            raise AssertionError("ORVEX_PLAYER and GAME_DATA_DIR name the player and the game's data folder")
        with tempfile.TemporaryDirectory() as folder:
            shot = os.path.join(folder, "kickoff.png")
            run = subprocess.run([sys.executable, X_SERVER, "-screen 0 %dx%dx24" % (WIDTH, HEIGHT), PLAYER, "-data",
                                  os.path.abspath(DATA), "-frames", str(KICKOFF_FRAME), "-virtual-clock", "-window", "-screen",
                                  "%dx%d" % (WIDTH, HEIGHT), "-screenshot", shot] + QUICK_MATCH,
                                 capture_output=True, text=True, timeout=240, env=dict(os.environ, HOME=folder), cwd=folder)
            if run.returncode != 0:
                raise AssertionError(run.stdout + run.stderr)
            bad = [line for line in (run.stdout + run.stderr).splitlines() if line.endswith("Exception")]
            if bad:
                raise AssertionError("\n".join(bad))
            cls.image = numpy.asarray(Image.open(shot).convert("RGB")).astype(int)

    def channels(self):
        return self.image[..., 0], self.image[..., 1], self.image[..., 2]

    def test_the_pitch_fills_the_view_with_both_teams_their_shadows_and_the_ball_in_its_middle(self):
        self.assertEqual((HEIGHT, WIDTH, 3), self.image.shape)
        r, g, b = self.channels()
        green = (g > r + 30) & (g > b + 30)
        self.assertGreater(green[100:].mean(), 0.6, "mostly pitch below the overlay")
        # The camera frames the kick-off from high above the side: both teams' shirts, small, over the pitch.
        red = (r > 140) & (g < 80) & (b < 80)
        self.assertGreater(red.sum(), 200, "red shirts")
        blue = (b > 140) & (r < 80) & (g < 100)
        self.assertGreater(blue.sum(), 200, "blue shirts")
        dark = (r < 50) & (g < 70) & (b < 50)
        self.assertGreater(dark[100:].sum(), 500, "the players' and the ball's shadows on the pitch")
        middle = numpy.zeros_like(green)
        middle[HEIGHT // 4: 3 * HEIGHT // 4, WIDTH // 4: 3 * WIDTH // 4] = True
        white = (r > 200) & (g > 200) & (b > 200) & middle
        self.assertGreater(white.sum(), 500, "the ball and the centre line")

    def test_each_label_shows_the_ink_freetype_gives_its_text(self):
        r, g, b = self.channels()
        for text, x, y, colour in LABELS:
            with self.subTest(text=text, x=x):
                cx, cy = WIDTH // 2 + x, HEIGHT // 2 - y
                box = numpy.zeros((HEIGHT, WIDTH), dtype=bool)
                box[max(0, cy - BOX[1] // 2): cy + BOX[1] // 2, cx - BOX[0] // 2: cx + BOX[0] // 2] = True
                ink = colour(r, g, b) & box
                rows, cols = numpy.nonzero(ink)
                self.assertGreater(len(rows), 20, "no ink of %r" % text)
                width, height = ink_size(text)
                self.assertLessEqual(abs((cols.max() - cols.min() + 1) - width), 3, (text, cols.min(), cols.max(), width))
                self.assertLessEqual(abs((rows.max() - rows.min() + 1) - height), 3, (text, rows.min(), rows.max(), height))
                # Centred on the label.
                self.assertLessEqual(abs((cols.max() + cols.min()) / 2 - cx), 4, text)


if __name__ == "__main__":
    unittest.main()
