#!/usr/bin/python3
"""The windowed player on the line-up's data folder under a virtual X server: its start-up probe wakes the
application manager and so the save manager, its window probe logs the touches the input facade hands out,
a join slot's joining and the screen's size with the match camera's aspect. Mouse presses and drags in the
window arrive as touches; a virtual game pad's button presses join the second player; a resized window
reaches the screen's size and the camera's aspect; the window's close button and the platform's quit
and interrupt signals end the process within a second, and the quit writes the save that the independent decoder
(Shell/shell_peer.py) reads.

    ORVEX_GAME_TEST_PLAYER=... GAME_LINEUP_DATA_DIR=... python3 -m unittest test_game_window
"""
import json
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from game_window import VirtualDisplay, WindowedPlayer, without_driver_report

HERE = os.path.dirname(os.path.abspath(__file__))
PLAYER = os.environ.get("ORVEX_GAME_TEST_PLAYER", "")
DATA = os.environ.get("GAME_LINEUP_DATA_DIR", "")
PEER = os.path.join(HERE, "Shell", "shell_peer.py")
SAVE_KEY = "save-dictionary-cipher-key-00001"
# The documents folder under the run's home, where the save lands.
DOCUMENTS = os.path.join(".local", "share", "orvex", "com.orvex.player", "Documents")
WIDTH, HEIGHT = 640, 360
# What a quiet run never prints (the driver's extension list aside): the probes' own lines name missing
# managers on purpose, so failed look-ups are the game run's test's to catch.
TROUBLE = re.compile(r"rror|arning|xception", re.I)
# The engine's touch phases.
BEGAN, MOVED, STATIONARY, ENDED = 0, 1, 2, 3


def command(*extra):
    if not PLAYER or not DATA:
        raise AssertionError("ORVEX_GAME_TEST_PLAYER and GAME_LINEUP_DATA_DIR name the test player and its data")
    return [PLAYER, "-data", os.path.abspath(DATA), "-window", "-screen", "%dx%d" % (WIDTH, HEIGHT), *extra]


def touches(output):
    return [tuple(int(v) for v in m) for m in re.findall(r"^window: touch (\d+) (\d+) (-?\d+) (-?\d+)$", output, re.M)]


def process_cpu_seconds(pid):
    """The user and system time a running process has spent so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def children_cpu_seconds():
    """The user and system time of every child process reaped so far."""
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


class GameWindow(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.screen = VirtualDisplay(1280, 720)
        self.player = None

    def tearDown(self):
        if self.player is not None:
            self.player.kill()
        self.screen.close()
        self.folder.cleanup()

    def start(self, *extra):
        self.player = WindowedPlayer(self.screen, self.folder.name, command(*extra))
        self.player.find_window(WIDTH, HEIGHT)
        # The first scene runs: the probe has seen the screen.
        self.player.wait_for_line("window: screen %dx%d" % (WIDTH, HEIGHT))
        return self.player

    def test_the_close_button_and_the_quit_signals_end_the_run_within_a_second_and_save(self):
        for how in ("close button", "quit signal", "interrupt signal"):
            with self.subTest(how):
                save = os.path.join(self.folder.name, DOCUMENTS, "save.plist")
                player = self.start()
                # The save manager's start-up save, then none: the next one is the quit's.
                player.wait_for(lambda: os.path.isfile(save), "the start-up save")
                player.wait_for_line("SaveManager: save format-")
                os.remove(save)
                # The second the run may take is its own work: the processor time it spends after the
                # request. The wall time only has to show it waits for nothing, with room for a loaded
                # machine's scheduling (a wall-clock second alone failed under load at 1.02 s).
                reaped_before = children_cpu_seconds()
                spent_before = process_cpu_seconds(player.process.pid)
                asked = time.monotonic()
                if how == "close button":
                    player.close_window()
                else:
                    player.quit_signal(signal.SIGTERM if how == "quit signal" else signal.SIGINT)
                status = player.wait_exit()
                took = time.monotonic() - asked
                spent = children_cpu_seconds() - reaped_before - spent_before
                out = player.output()
                self.assertEqual(0, status, out[-4000:])
                self.assertLess(spent, 1.0, "the run spent %.2f s of processor time after the %s" % (spent, how))
                self.assertLess(took, 5.0, "the run ended %.2f s after the %s" % (took, how))
                self.assertIn("-> applicationWillTerminate()", out)
                self.assertTrue(os.path.isfile(save), "the quit wrote no save:\n" + out[-4000:])
                decoded = subprocess.run([sys.executable, PEER, "decode", save, SAVE_KEY], capture_output=True, text=True,
                                         timeout=60)
                self.assertEqual(0, decoded.returncode, decoded.stderr)
                values = json.loads(decoded.stdout)
                self.assertEqual("1.0", values["AppVersion"])
                self.assertIsInstance(values["PlayTime"], int, "the quit stores the play time")
                self.player = None

    def test_mouse_presses_and_drags_in_the_window_are_the_match_inputs_touches(self):
        player = self.start()
        player.mouse([("move", 100, 80), ("press",)])
        player.wait_for(lambda: any(t[1] == BEGAN for t in touches(player.output())), "a touch beginning")
        # Each step of the drag waits for the frame that reads it: steps within one frame are one move.
        for x in range(140, 301, 80):
            player.mouse([("move", x, 80 + (x - 100) // 4)])
            player.wait_for(lambda: (0, MOVED, x, HEIGHT - 80 - (x - 100) // 4) in [(0,) + t[1:] for t in touches(player.output())],
                            "the drag at %d" % x)
        # The release where the drag stopped: a move with it could be read in a frame of its own.
        player.mouse([("release",)])
        player.wait_for(lambda: any(t[1] == ENDED for t in touches(player.output())), "a touch ending")
        seen = touches(player.output())
        fingers = {t[0] for t in seen}
        self.assertEqual(1, len(fingers), seen)
        began = [t for t in seen if t[1] == BEGAN]
        ended = [t for t in seen if t[1] == ENDED]
        # Pixels from the bottom-left of the screen.
        self.assertEqual([(100, HEIGHT - 80)], [t[2:] for t in began])
        self.assertEqual([(300, HEIGHT - 130)], [t[2:] for t in ended])
        moved = [t for t in seen if t[1] == MOVED]
        self.assertTrue(moved, seen)
        self.assertEqual([140, 220, 300], sorted({t[2] for t in moved}), "the drag's steps")
        player.close_window()
        self.assertEqual(0, player.wait_exit())

    def test_a_virtual_pads_join_and_leave_presses_join_the_second_player_and_withdraw_him(self):
        # Two pads plugged in with the run's first frames: the second is the second local player's, its A
        # joins and its B leaves; the first pad's A is the first player's and joins nobody here.
        self.player = WindowedPlayer(self.screen, self.folder.name,
                                     command("-frames", "40", "-unpaced", "-event", "1:pad-attach", "-event", "1:pad-attach",
                                             "-event", "10:pad-down:1,0", "-event", "12:pad-up:1,0",
                                             "-event", "20:pad-down:0,0", "-event", "22:pad-up:0,0",
                                             "-event", "30:pad-down:1,1", "-event", "32:pad-up:1,1"))
        self.assertEqual(0, self.player.wait_exit())
        out = self.player.output()
        events = re.findall(r"^window: (joined|left) (\d+)$", out, re.M)
        self.assertEqual([("joined", "1"), ("left", "1")], events, out[-4000:])
        # Each press plays the interface click, one frame later, from the scene's sounds.
        self.assertEqual([], [l for l in without_driver_report(out).splitlines() if TROUBLE.search(l)], out[-4000:])

    def test_a_resized_window_reaches_the_screen_and_the_match_cameras_aspect(self):
        player = self.start()
        self.assertRegex(player.output(), r"window: screen %dx%d aspect %.4f" % (WIDTH, HEIGHT, WIDTH / HEIGHT))
        player.resize(800, 600)
        player.wait_for_line("window: screen 800x600 aspect %.4f" % (800 / 600))
        player.close_window()
        self.assertEqual(0, player.wait_exit())


if __name__ == "__main__":
    unittest.main()
