#!/usr/bin/python3
"""The game's message box in a window (a virtual X server's): on the line-up's data folder the panel probe
opens the message box prefab on the menus' screen canvas with the title "Match paused", the body "Half time
is over", the third text "Tap to go on" and the label "OK"; the frame after its open clip shows the box's
frame and its three texts. Each text's band is checked against FreeType's rendering of the same string in
the same font at the same pixel size (DejaVu Sans of the system's fonts, through Python's freetype module):
the ink's extent, its centre and its column profile, apart from our text code.

    ORVEX_GAME_TEST_PLAYER=... GAME_LINEUP_DATA_DIR=... python3 -m unittest test_message_box_frame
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
PLAYER = os.environ.get("ORVEX_GAME_TEST_PLAYER", "")
DATA = os.environ.get("GAME_LINEUP_DATA_DIR", "")
X_SERVER = os.path.join(HERE, "..", "Classes", "x_server.py")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
WIDTH, HEIGHT = 1136, 640
# The prefab (Content/Game/menus.desc): a 560 x 360 frame at the screen's centre, its texts 520 units wide
# and centred at these heights above it, one canvas unit a pixel; the probe's texts (tests/Game/Lineup).
FRAME = (560, 360)
FRAME_COLOUR = (0.1 * 255, 0.12 * 255, 0.2 * 255)
TEXTS = [("Match paused", 34, 120), ("Half time is over", 26, 40), ("Tap to go on", 22, -30)]
# The open clip has ended by frame 116; the probe presses at 150.
FRAMES = 130


def rendered(text, size):
    """FreeType's coverage of the string on one line (pen advancing by each glyph's advance), as floats."""
    face = freetype.Face(FONT)
    face.set_pixel_sizes(0, size)
    glyphs, pen = [], 0
    for ch in text:
        face.load_char(ch, freetype.FT_LOAD_RENDER)
        g = face.glyph
        bitmap = numpy.array(g.bitmap.buffer, dtype=float).reshape(g.bitmap.rows, g.bitmap.width) / 255.0
        glyphs.append((pen + g.bitmap_left, -g.bitmap_top, bitmap))
        pen += g.advance.x >> 6
    left = min(x for x, _, _ in glyphs)
    top = min(y for _, y, _ in glyphs)
    right = max(x + b.shape[1] for x, _, b in glyphs)
    bottom = max(y + b.shape[0] for _, y, b in glyphs)
    out = numpy.zeros((bottom - top, right - left))
    for x, y, b in glyphs:
        region = out[y - top:y - top + b.shape[0], x - left:x - left + b.shape[1]]
        numpy.maximum(region, b, out=region)
    return out


def ink(coverage, threshold=0.35):
    """Rows and columns holding ink."""
    rows = numpy.nonzero((coverage > threshold).any(axis=1))[0]
    cols = numpy.nonzero((coverage > threshold).any(axis=0))[0]
    return rows, cols


class MessageBoxFrame(unittest.TestCase):
    def test_the_box_shows_its_three_texts_as_freetype_renders_them(self):
        if not PLAYER or not DATA:
            raise AssertionError("ORVEX_GAME_TEST_PLAYER and GAME_LINEUP_DATA_DIR name the test player and its data")
        with tempfile.TemporaryDirectory() as folder:
            shot = os.path.join(folder, "box.png")
            run = subprocess.run([sys.executable, X_SERVER, "-screen 0 %dx%dx24" % (WIDTH, HEIGHT), PLAYER, "-data",
                                  os.path.abspath(DATA), "-frames", str(FRAMES), "-window", "-screen", "%dx%d" % (WIDTH, HEIGHT),
                                  "-screenshot", shot],
                                 capture_output=True, text=True, timeout=240, env=dict(os.environ, HOME=folder), cwd=folder)
            self.assertEqual(0, run.returncode, run.stdout + run.stderr)
            image = numpy.asarray(Image.open(shot).convert("RGB")).astype(float)
        self.assertEqual((HEIGHT, WIDTH, 3), image.shape)
        cx, cy = WIDTH / 2, HEIGHT / 2
        x0, x1 = int(cx - FRAME[0] / 2), int(cx + FRAME[0] / 2)
        y0, y1 = int(cy - FRAME[1] / 2), int(cy + FRAME[1] / 2)
        frame = image[y0 + 2:y1 - 2, x0 + 2:x1 - 2]
        near = numpy.abs(frame - numpy.array(FRAME_COLOUR)).max(axis=2) < 8
        self.assertGreater(near.mean(), 0.75, "the box's frame covers the screen's centre")
        background = numpy.array(FRAME_COLOUR)
        for text, size, height in TEXTS:
            with self.subTest(text=text):
                centre_y = cy - height
                band = image[int(centre_y - size):int(centre_y + size), x0 + 20:x1 - 20]
                # White text over the frame: the coverage is the lift from the frame's colour towards white.
                coverage = ((band - background) / (255.0 - background)).mean(axis=2).clip(0, 1)
                peer = rendered(text, size)
                rows, cols = ink(coverage)
                peer_rows, peer_cols = ink(peer)
                self.assertTrue(len(cols) > 0, "no ink for %r" % text)
                width, peer_width = cols[-1] - cols[0] + 1, peer_cols[-1] - peer_cols[0] + 1
                ink_height, peer_height = rows[-1] - rows[0] + 1, peer_rows[-1] - peer_rows[0] + 1
                self.assertLessEqual(abs(width - peer_width), 2, (width, peer_width))
                self.assertLessEqual(abs(ink_height - peer_height), 2, (ink_height, peer_height))
                # Centred in the text's rectangle across the frame.
                middle = x0 + 20 + (cols[0] + cols[-1]) / 2.0
                self.assertLess(abs(middle - cx), 3.0, middle)
                # The column profiles of the two inks agree: the same glyphs in the same order.
                ours = coverage[:, cols[0]:cols[-1] + 1].sum(axis=0)
                theirs = peer[:, peer_cols[0]:peer_cols[-1] + 1].sum(axis=0)
                n = min(len(ours), len(theirs))
                correlation = numpy.corrcoef(ours[:n], theirs[:n])[0, 1]
                self.assertGreater(correlation, 0.97, correlation)
                self.assertLess(abs(ours.sum() / theirs.sum() - 1.0), 0.1, (ours.sum(), theirs.sum()))


if __name__ == "__main__":
    unittest.main()
