#!/usr/bin/python3
"""A message box in the headless player: on the line-up's data folder the panel probe clones the message
box prefab at frame 100, fills its texts and its first label, pushes it in front through a panel manager of
its own and presses its first button at frame 150, the box being interactive; it logs each frame the box's canvas
group alpha and interaction, its object's switch and its three buttons'. The panel animator's open clip
must fade the box in over its quarter of a second with interaction off, its end event make the box
interactive with only the labelled button shown, the press take interaction away at once (the close
clip's start event), the close clip fade it out and its end event hide the box, without an error line. A
second run taps the labelled button with the host's scripted touches: its click event closes the box.

    ORVEX_GAME_TEST_PLAYER=... GAME_LINEUP_DATA_DIR=... python3 -m unittest test_menu_panels
"""
import os
import re
import subprocess
import tempfile
import unittest

PLAYER = os.environ.get("ORVEX_GAME_TEST_PLAYER", "")
DATA = os.environ.get("GAME_LINEUP_DATA_DIR", "")
KNOWN = re.compile(r"^Unable to find (type|method) .*OrvexEngine")
# The clips last 0.25 s: 15 frames at 60 a second, one more for the step that starts the transition.
CLIP_FRAMES = 15
PRESS = 150


def run_probe(case, events=()):
    """The player's panel lines, frame by frame, after a headless run with the given test input."""
    if not PLAYER or not DATA:
        raise AssertionError("ORVEX_GAME_TEST_PLAYER and GAME_LINEUP_DATA_DIR name the test player and its data")
    arguments = [PLAYER, "-headless", "-data", DATA, "-frames", "230", "-unpaced", "-virtual-clock"]
    for e in events:
        arguments += ["-event", e]
    with tempfile.TemporaryDirectory() as home:
        run = subprocess.run(arguments, capture_output=True, text=True, timeout=240, env=dict(os.environ, HOME=home), cwd=home)
    out = run.stdout + run.stderr
    case.assertEqual(0, run.returncode, out[-4000:])
    rows = {}
    for frame, alpha, interactable, active, b1, b2, b3 in re.findall(
            r"^panel: (\d+) ([\d.]+) (\d) (\d) (\d) (\d) (\d)$", out, re.M):
        rows[int(frame)] = (float(alpha), int(interactable), int(active), (int(b1), int(b2), int(b3)))
    case.assertEqual(list(range(100, 221)), sorted(rows), "one line a frame from 100 to 220")
    return rows, out


class MenuPanels(unittest.TestCase):
    def check_close(self, rows, opened, pressed):
        hidden = next(f for f in sorted(rows) if f > pressed and rows[f][2] == 0)
        self.assertTrue(CLIP_FRAMES - 1 <= hidden - pressed <= CLIP_FRAMES + 2, hidden)
        closing = [rows[f][0] for f in range(pressed + 1, hidden)]
        self.assertEqual(sorted(closing, reverse=True), closing, "the close clip only fades out")
        self.assertTrue(all(rows[f][1] == 0 for f in range(pressed + 1, 221)))
        self.assertTrue(all(rows[f][2] == 0 and rows[f][0] == 0.0 for f in range(hidden, 221)), "hidden for good")

    def test_a_tap_on_the_labelled_button_closes_the_box_through_its_click_event(self):
        # The button's middle in points from the screen's top left (the prefab's frame at the centre of the
        # 1136 x 640 screen, the first button 180 units left of it and 130 below).
        rows, _ = run_probe(self, ["125:touch-began:0,388,450", "126:touch-ended:0,388,450"])
        interactive = [f for f in sorted(rows) if rows[f][1] == 1]
        opened, tapped = interactive[0], interactive[-1]
        self.assertEqual(list(range(opened, tapped + 1)), interactive)
        # Closed by the tap before the probe's own press would have come.
        self.assertLess(tapped, PRESS - 1)
        self.check_close(rows, opened, tapped)

    def test_a_message_box_fades_in_becomes_interactive_closes_on_its_button_and_hides(self):
        rows, out = run_probe(self)
        interactive = [f for f in sorted(rows) if rows[f][1] == 1]
        opened, pressed = interactive[0], interactive[-1]
        self.assertEqual(list(range(opened, PRESS + 1)), interactive, "interactive from the open clip's end to the press")
        self.assertTrue(CLIP_FRAMES - 1 <= opened - 100 <= CLIP_FRAMES + 2, opened)
        alphas = [rows[f][0] for f in range(100, opened + 1)]
        self.assertEqual(0.0, alphas[0])
        self.assertEqual(sorted(alphas), alphas, "the open clip only fades in")
        self.assertEqual(1.0, rows[opened][0])
        self.assertTrue(all(rows[f][2] == 1 for f in range(100, opened + 1)))
        # Only the labelled button once the opening has completed.
        self.assertTrue(all(rows[f][3] == (1, 0, 0) and rows[f][0] == 1.0 for f in range(opened, PRESS + 1)))
        # The press: interaction goes with the close clip's start; the box fades out, then hides.
        self.check_close(rows, opened, pressed)
        # The driver's report (its extension list names error extensions) is not the game's.
        driver = out.find("Renderer: "), out.find("OPENGL LOG: Creating")
        if driver[0] >= 0 and driver[1] > driver[0]:
            out = out[:driver[0]] + out[driver[1]:]
        bad = [l for l in out.splitlines() if not KNOWN.match(l) and re.search(r"rror|xception", l)]
        self.assertEqual([], bad)


if __name__ == "__main__":
    unittest.main()
