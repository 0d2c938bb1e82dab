#!/usr/bin/python3
"""A frame of the match scene in a window (a virtual X server's): the test line-up script places 22 copies of
the player and the ball and lifts the camera over them; numpy finds mostly green pitch, a red shirt blob
at each player's projected chest and the white ball where the camera's projection, computed here, puts
them.

    ORVEX_GAME_TEST_PLAYER=... GAME_LINEUP_DATA_DIR=... python3 -m unittest test_match_frame
"""
import math
import os
import subprocess
import sys
import tempfile
import unittest

import numpy
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
PLAYER = os.environ.get("ORVEX_GAME_TEST_PLAYER", "")
DATA = os.environ.get("GAME_LINEUP_DATA_DIR", "")
X_SERVER = os.path.join(HERE, "..", "Classes", "x_server.py")
WIDTH, HEIGHT = 1136, 640

# The line-up script's placing (Lineup/LineupScriptBodies.cpp) and the match camera's lens (match.desc).
SPACING, LINE_Z, PLAYERS = 4.5, 7.0, 22
BALL = (-9.0, 0.25, 0.0)
CAMERA = (0.0, 42.0, 30.0)
PITCH, YAW = 54.0, 180.0
FIELD_OF_VIEW = 40.0
CHEST_Y = 1.25  # the shirt's middle on the standard body


def rotation(pitch, yaw):
    """The matrix of a turn about x by pitch, then about y by yaw (degrees)."""
    p, y = math.radians(pitch), math.radians(yaw)
    rx = numpy.array([[1, 0, 0], [0, math.cos(p), -math.sin(p)], [0, math.sin(p), math.cos(p)]])
    ry = numpy.array([[math.cos(y), 0, math.sin(y)], [0, 1, 0], [-math.sin(y), 0, math.cos(y)]])
    return ry @ rx


def project(point):
    """Screen pixel (x right, y down) of a world point, the camera looking along its local +z."""
    local = rotation(PITCH, YAW).T @ (numpy.array(point) - numpy.array(CAMERA))
    f = 1.0 / math.tan(math.radians(FIELD_OF_VIEW) / 2)
    aspect = WIDTH / HEIGHT
    # The view looks along its +z, its x to the right and its y up.
    ndc_x = f / aspect * local[0] / local[2]
    ndc_y = f * local[1] / local[2]
    return ((ndc_x + 1) / 2 * WIDTH, (1 - ndc_y) / 2 * HEIGHT)


def components(mask):
    """Connected regions (4-neighbour) of a boolean image: lists of (row, column)."""
    seen = numpy.zeros_like(mask, dtype=bool)
    regions = []
    for r, c in zip(*numpy.nonzero(mask)):
        if seen[r, c]:
            continue
        stack, region = [(r, c)], []
        seen[r, c] = True
        while stack:
            y, x = stack.pop()
            region.append((y, x))
            for ny, nx in ((y + 1, x), (y - 1, x), (y, x + 1), (y, x - 1)):
                if 0 <= ny < mask.shape[0] and 0 <= nx < mask.shape[1] and mask[ny, nx] and not seen[ny, nx]:
                    seen[ny, nx] = True
                    stack.append((ny, nx))
        regions.append(region)
    return regions


def clusters(points, reach):
    """Points within reach of one another (transitively) as one: a shirt split by an arm is one player."""
    groups = []
    for p in points:
        near = [g for g in groups if any(math.dist(p, q) < reach for q in g)]
        merged = [p] + [q for g in near for q in g]
        groups = [g for g in groups if g not in near] + [merged]
    return [(sum(x for x, _ in g) / len(g), sum(y for _, y in g) / len(g)) for g in groups]


def centre(region):
    ys, xs = zip(*region)
    return (sum(xs) / len(xs), sum(ys) / len(ys))


class MatchFrame(unittest.TestCase):
    def test_the_lined_up_players_and_the_ball_stand_where_the_camera_projects_them(self):
        if not PLAYER or not DATA:
            raise AssertionError("ORVEX_GAME_TEST_PLAYER and GAME_LINEUP_DATA_DIR name the test player and its data")
        with tempfile.TemporaryDirectory() as folder:
            shot = os.path.join(folder, "frame.png")
            # The folder is the home and the working one too: the start-up's save lands in the home's data folder.
            run = subprocess.run([sys.executable, X_SERVER, "-screen 0 %dx%dx24" % (WIDTH, HEIGHT), PLAYER, "-data",
                                  os.path.abspath(DATA), "-frames", "6", "-window", "-screen", "%dx%d" % (WIDTH, HEIGHT),
                                  "-screenshot", shot],
                                 capture_output=True, text=True, timeout=240, env=dict(os.environ, HOME=folder), cwd=folder)
            self.assertEqual(0, run.returncode, run.stdout + run.stderr)
            image = numpy.asarray(Image.open(shot).convert("RGB")).astype(int)
        self.assertEqual((HEIGHT, WIDTH, 3), image.shape)
        r, g, b = image[..., 0], image[..., 1], image[..., 2]
        green = (g > r + 30) & (g > b + 30)
        self.assertGreater(green.mean(), 0.6, "mostly pitch")
        # Shirts: the kit's main red.
        red = (r > 140) & (g < 80) & (b < 80)
        shirts = clusters([centre(c) for c in components(red) if len(c) >= 4], 10.0)
        self.assertEqual(PLAYERS, len(shirts), shirts)
        for i in range(PLAYERS):
            side, place = i // 11, i % 11
            at = ((place - 5) * SPACING, CHEST_Y, -LINE_Z if side == 0 else LINE_Z)
            x, y = project(at)
            nearest = min(math.dist((x, y), s) for s in shirts)
            self.assertLess(nearest, 8.0, "player %d expected at %.0f, %.0f" % (i, x, y))
        # The ball: a compact white blob at its projected place, off the lines.
        white = (r > 215) & (g > 215) & (b > 215)
        x, y = project(BALL)
        blobs = [c for c in components(white) if 3 <= len(c) <= 200 and math.dist((x, y), centre(c)) < 8.0]
        self.assertEqual(1, len(blobs), (x, y))


if __name__ == "__main__":
    unittest.main()
