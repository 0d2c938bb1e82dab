#!/usr/bin/python3
"""What `make run` does after its build (scripts/run-game.sh on the build tree): without a display the
game's data folder plays headless for FRAMES frames and ends by itself with a screenshot whose path it
prints; with one (a virtual X server of the test's own) it plays in a window of the window's size, its
sound going to the audio device. Both
frames show a drawn scene, and the pitch (numpy: mostly grass green) while the match is the first scene of
the game's scene list; both runs print the start-up lines and no error, warning, exception or failed
look-up.

    ORVEX_BUILD_DIR=... python3 -m unittest test_game_run
"""
import os
import re
import subprocess
import tempfile
import unittest

import numpy
from PIL import Image

from game_window import VirtualDisplay, without_driver_report

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.environ.get("ORVEX_BUILD_DIR", "")
RUN_GAME = os.path.join(HERE, "..", "..", "scripts", "run-game.sh")
# What a start-up prints, in order, around the driver's own report (renderer, vendor, version, extensions).
STARTUP = ["-> applicationDidFinishLaunching()", "-> applicationDidBecomeActive()", "Renderer: ", "Vendor: ", "Version: ",
           "OPENGL LOG: Creating OpenGL ES 3.", "Initialize engine version: "]
TROUBLE = re.compile(r"rror|arning|xception|Unable to find|failed|missing", re.I)


def first_scene():
    """The first scene of the game's scene list, as its description names it."""
    with open(os.path.join(HERE, "..", "..", "Content", "Game", "globalgamemanagers.desc")) as f:
        text = f.read()
    listing = text[text.index("BuildSettings"):]
    return re.search(r"^  scene (\S+)$", listing, re.M).group(1)


def run_game(folder, frames, display=None, extra_env=None):
    if not BUILD:
        raise AssertionError("ORVEX_BUILD_DIR names the build folder")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(HOME=folder, RUN_FOLDER=os.path.join(folder, "run"), SCREENSHOT=os.path.join(folder, "frame.png"),
               LIBGL_ALWAYS_SOFTWARE="1", ASAN_OPTIONS="detect_leaks=0")
    if frames is not None:
        env["FRAMES"] = str(frames)
    if display is not None:
        env["DISPLAY"] = display
    env.update(extra_env or {})
    # stdin closed: a run that waited for input would fail to read it rather than hang.
    return subprocess.run(["bash", RUN_GAME, BUILD], capture_output=True, text=True, timeout=240, env=env,
                          stdin=subprocess.DEVNULL)


class GameRun(unittest.TestCase):
    def check_run(self, run, folder, size):
        out = run.stdout + run.stderr
        self.assertEqual(0, run.returncode, out[-4000:])
        at = 0
        for line in STARTUP:
            found = out.find(line, at)
            self.assertGreaterEqual(found, 0, "no %r after the earlier start-up lines:\n%s" % (line, out[-4000:]))
            at = found
        lines = without_driver_report(out).splitlines()
        self.assertEqual([], [l for l in lines if TROUBLE.search(l)], out[-4000:])
        shot = os.path.join(folder, "frame.png")
        self.assertIn("Screenshot written to %s" % shot, lines)
        image = numpy.asarray(Image.open(shot).convert("RGB")).astype(int)
        self.assertEqual(size, image.shape[1::-1])
        self.assertGreater(len(numpy.unique(image.reshape(-1, 3), axis=0)), 100, "a drawn scene, not a cleared screen")
        if first_scene().endswith("/Match.scene"):
            r, g, b = image[..., 0], image[..., 1], image[..., 2]
            grass = (g > r + 30) & (g > b + 30)
            self.assertGreater(grass.mean(), 0.6, "mostly pitch")
        return out

    def test_without_a_display_the_game_plays_its_frames_headless_and_ends_with_a_screenshot(self):
        with tempfile.TemporaryDirectory() as folder:
            run = run_game(folder, 300)
            out = self.check_run(run, folder, (1136, 640))
            self.assertIn("Initialize engine version: 5.3.5z7 (headless)", out)

    def test_without_a_display_or_a_frame_count_the_run_still_ends_by_itself(self):
        with tempfile.TemporaryDirectory() as folder:
            run = run_game(folder, None)
            self.check_run(run, folder, (1136, 640))

    def test_with_a_display_the_game_plays_in_a_window_of_the_windows_size(self):
        with tempfile.TemporaryDirectory() as folder, VirtualDisplay(1280, 720) as screen:
            # The windowing library's audio device writing to a file stands for the machine's sound card:
            # the game's mix goes to the device.
            device = os.path.join(folder, "device.raw")
            run = run_game(folder, 30, screen.name, {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": device})
            out = self.check_run(run, folder, (1136, 640))
            self.assertNotIn("(headless)", out)
            self.assertGreater(os.path.getsize(device), 0, "nothing went to the audio device")


if __name__ == "__main__":
    unittest.main()
