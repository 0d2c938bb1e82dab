#!/usr/bin/python3
"""A cup started by scripted touches only, headless on the virtual clock: the main menu's cup button, the
cup screen's play button twice (the first press starts the cup and shows its bracket page, the second
opens the match settings), the settings' play button; the match scene then kicks off between the chosen
team (the cup's first by name) and its first opponent. The save, read by the independent decoder of the
enciphered save (Shell/shell_peer.py), holds the started cup, the cup chosen for the competition and the
team chosen for the cup; a second process on the same save opens the cup screen straight on its bracket
page, the chosen team's standings row in the player's colour.

    ORVEX_PLAYER=... GAME_DATA_DIR=... python3 -m unittest test_cup_walk
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import numpy
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
PLAYER = os.environ.get("ORVEX_PLAYER", "")
DATA = os.environ.get("GAME_DATA_DIR", "")
PEER = os.path.join(HERE, "Shell", "shell_peer.py")
SAVE_KEY = "save-dictionary-cipher-key-00001"
DOCUMENTS = os.path.join(".local", "share", "orvex", "com.orvex.player", "Documents")
WIDTH, HEIGHT = 1136, 640


def tap(frame, x, y):
    return ["-event", "%d:touch-began:0,%d,%d" % (frame, x, y), "-event", "%d:touch-ended:0,%d,%d" % (frame + 1, x, y)]


# Points from the screen's top left: the main menu's cup button, the cup screen's play button and the
# match settings' play button.
CUP = (WIDTH // 2, HEIGHT // 2 + 20)
CUP_PLAY = (WIDTH // 2 + 430, HEIGHT // 2 + 285)
SETTINGS_PLAY = (WIDTH // 2 + 420, HEIGHT // 2 + 270)


def run(home, frames, taps):
    if not PLAYER or not DATA:
        raise AssertionError("ORVEX_PLAYER and GAME_DATA_DIR name the player and the game's data folder")
    shot = os.path.join(home, "frame.png")
    arguments = [PLAYER, "-data", os.path.abspath(DATA), "-headless", "-frames", str(frames), "-unpaced", "-virtual-clock",
                 "-screenshot", shot]
    for frame, (x, y) in taps:
        arguments += tap(frame, x, y)
    done = subprocess.run(arguments, capture_output=True, text=True, timeout=240, env=dict(os.environ, HOME=home), cwd=home)
    out = done.stdout + done.stderr
    if done.returncode != 0:
        raise AssertionError(out[-4000:])
    bad = [line for line in out.splitlines() if line.endswith("Exception")]
    if bad:
        raise AssertionError("\n".join(bad) + out[-3000:])
    return numpy.asarray(Image.open(shot).convert("RGB")).astype(int), out


class CupWalk(unittest.TestCase):
    def test_a_cup_started_by_touches_kicks_off_is_saved_and_comes_back_on_its_bracket_page(self):
        with tempfile.TemporaryDirectory() as home:
            image, _ = run(home, 220, [(40, CUP), (80, CUP_PLAY), (110, CUP_PLAY), (150, SETTINGS_PLAY)])
            r, g, b = image[..., 0], image[..., 1], image[..., 2]
            self.assertGreater(((g > r + 30) & (g > b + 30))[140:].mean(), 0.6, "the match scene's pitch")

            decoded = subprocess.run([sys.executable, PEER, "decode", os.path.join(home, DOCUMENTS, "save.plist"), SAVE_KEY],
                                     capture_output=True, text=True, timeout=60)
            self.assertEqual(0, decoded.returncode, decoded.stderr)
            save = json.loads(decoded.stdout)
            # The cups by name: the autumn league first; its teams by name: Black_Forest (number 7) first.
            self.assertIs(True, save.get("started.Autumn League"))
            self.assertEqual("Autumn League", save.get("cups.cup"))
            self.assertEqual(7, save.get("cups:Autumn League.team"))
            self.assertNotIn("started.Spring Cup", save)

            # A second process: the cup screen opens on the started cup's bracket page.
            image, _ = run(home, 90, [(40, CUP)])
            r, g, b = image[..., 0], image[..., 1], image[..., 2]
            # The player's standings row: (200, 200, 88) at 100/255 over the dark blue of the screen.
            row = (abs(r - 90) < 14) & (abs(g - 93) < 14) & (abs(b - 64) < 14)
            self.assertGreater(row[HEIGHT // 2: HEIGHT // 2 + 180, : WIDTH // 2].sum(), 2000, "the chosen team's row")


if __name__ == "__main__":
    unittest.main()
