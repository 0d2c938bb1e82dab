#!/usr/bin/python3
"""The input facade in a player process, through the real input path: in a window session of a virtual X
server, the line-up folder's input probe attaches a virtual game controller of the windowing library,
presses its A button and moves its left stick, releases both, and takes it away, while the host delivers
a scripted touch (began, moved, ended); each frame the probe logs what the facade reports.

    ORVEX_GAME_TEST_PLAYER=... GAME_LINEUP_DATA_DIR=... python3 -m unittest test_input_process
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from test_shell_startup import player_environment

HERE = os.path.dirname(os.path.abspath(__file__))
PLAYER = os.environ.get("ORVEX_GAME_TEST_PLAYER", "")
DATA = os.environ.get("GAME_LINEUP_DATA_DIR", "")
X_SERVER = os.path.join(HERE, "..", "Classes", "x_server.py")
WIDTH, HEIGHT = 640, 480
LINE = re.compile(r"^input: (\d+) joysticks (\d+) name (none|\[.*\]) shoot (\d)(\d)(\d) horizontal (\S+) all (\S+) touches (\d+)(.*)$", re.M)


def run_probe(folder):
    if not PLAYER or not DATA:
        raise AssertionError("ORVEX_GAME_TEST_PLAYER and GAME_LINEUP_DATA_DIR name the test player and its data")
    touch = ["-event", "4:touch-began:0,100,200", "-event", "5:touch-moved:0,120,210", "-event", "6:touch-ended:0,120,210"]
    run = subprocess.run([sys.executable, X_SERVER, "-screen 0 %dx%dx24" % (WIDTH, HEIGHT), PLAYER, "-data", os.path.abspath(DATA),
                          "-frames", "20", "-window", "-screen", "%dx%d" % (WIDTH, HEIGHT)] + touch,
                         capture_output=True, text=True, timeout=240, env=dict(player_environment(folder), GAME_INPUT_PROBE="1"),
                         cwd=folder)
    return run.returncode, run.stdout + run.stderr


class InputProcess(unittest.TestCase):
    def test_a_virtual_controller_and_a_scripted_touch_reach_the_input_facade(self):
        with tempfile.TemporaryDirectory() as folder:
            status, out = run_probe(folder)
        self.assertEqual(0, status, out)
        self.assertNotIn("no virtual controller", out)
        frames = [dict(frame=int(m[0]), joysticks=int(m[1]), name=m[2], down=m[3] == "1", held=m[4] == "1", up=m[5] == "1",
                       axis=float(m[6]), all=float(m[7]), touches=int(m[8]), points=m[9].split()) for m in LINE.findall(out)]
        self.assertGreaterEqual(len(frames), 15, out)
        # The pad comes, with its name, and goes again; while it is away the facade answers nothing.
        with_pad = [f for f in frames if f["joysticks"] == 1]
        self.assertTrue(with_pad, out)
        self.assertEqual({"[[extended,wired] joystick 1 by Probe Pad]"}, {f["name"] for f in with_pad})
        first, last = frames.index(with_pad[0]), frames.index(with_pad[-1])
        self.assertEqual(last - first + 1, len(with_pad), "one stretch with the pad")
        self.assertEqual(0, frames[0]["joysticks"])
        self.assertLess(last, len(frames) - 1, "the pad was taken away")
        for f in frames[:first] + frames[last + 1:]:
            self.assertEqual(("none", False, False, False, 0.0), (f["name"], f["down"], f["held"], f["up"], f["axis"]))
        # A press is down and held in its first frame, held alone after it, up in the frame of the release;
        # the stick reads for the first player alone, never for all players at once.
        states = [(f["down"], f["held"], f["up"]) for f in with_pad]
        pressed = states.index((True, True, False))
        self.assertIn((False, True, False), states[pressed + 1:])
        released = states.index((False, False, True))
        self.assertTrue(all(s == (False, True, False) for s in states[pressed + 1:released]), states)
        self.assertTrue(all(s == (False, False, False) for s in states[released + 1:]), states)
        self.assertTrue(all(f["axis"] == 0.5 for f in with_pad[pressed:released]), with_pad)
        self.assertTrue(all(f["axis"] == -1.0 for f in with_pad[released:]), with_pad)
        self.assertTrue(all(f["all"] == 0.0 for f in frames))
        # The touch: began, moved, ended, each once in frame order, at the host's points with y up.
        touched = [f for f in frames if f["touches"]]
        self.assertEqual(["0:0@100.0000,%.4f" % (HEIGHT - 200), "0:1@120.0000,%.4f" % (HEIGHT - 210),
                          "0:3@120.0000,%.4f" % (HEIGHT - 210)], [p for f in touched for p in f["points"]], out)
        self.assertEqual(3, len(touched))
        self.assertEqual(frames.index(touched[-1]) - frames.index(touched[0]), 2, "one frame each")


if __name__ == "__main__":
    unittest.main()
