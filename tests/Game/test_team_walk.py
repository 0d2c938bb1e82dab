#!/usr/bin/python3
"""The friendly match's screens in the game's own data, in a window of a virtual X server, driven by
scripted presses only, each given once the window shows what it presses: the main menu's friendly button
opens the team selection, its play button the team preview, whose play button leaves for the match scene.
The preview's window must show each side's team on its own body in its first kit's main colour (numpy,
against the colours the menu scene's description gives the teams, lit by the preview's one light); after
the match scene has replaced the menus, the save (read by the independent shell_peer.py) must hold both
teams and kits of the friendly competition. Which teams start is worked out here from the description:
the first visible cup by name, its teams sorted by name, the first to side 0 and the second to side 1.

    GAME_DATA_DIR=<build>/Data/Game ORVEX_PLAYER=<build>/Classes/orvex-player python3 -m unittest test_team_walk
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

import numpy as np
from Xlib import X

from game_window import VirtualDisplay, WindowedPlayer

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.environ.get("GAME_DATA_DIR", "")
PLAYER = os.environ.get("ORVEX_PLAYER", "")
CONTENT = os.path.join(HERE, "..", "..", "Content", "Game")
PEER = os.path.join(HERE, "Shell", "shell_peer.py")
SAVE_KEY = "save-dictionary-cipher-key-00001"
DOCUMENTS = os.path.join(".local", "share", "orvex", "com.orvex.player", "Documents")
WIDTH, HEIGHT = 1136, 640
# Button middles in points from the screen's top left (the canvas's middle is 568, 320).
FRIENDLY = (568, 440)
SELECT_PLAY = (568, 520)
PREVIEW_PLAY = (988, 590)
# The previews' rectangles: 360 x 360 at 280 left and right of the middle, 40 above it.
PREVIEWS = [(108, 100, 468, 460), (668, 100, 1028, 460)]
MENU_BACKGROUND = (16, 24, 48)


# What the window shows when each press may come (colours of the description, 0-255; the window's
# copy differs by a few levels).
BUTTON_BLUE = (51, 89, 178)
PREVIEW_BACKGROUND = (40, 60, 90)


def objects(path):
    """The description's objects: (file, local ID) -> (class, {property: [values...]})."""
    found, current, file = {}, None, None
    with open(path, encoding="utf-8") as text:
        lines = text.read().splitlines()
    for line in lines:
        if line.startswith("file "):
            file = line.split()[1]
        elif line.startswith("object "):
            _, local, klass = line.split()
            current = found.setdefault((file, int(local)), (klass, {}))
        elif line.startswith("  ") and current is not None:
            words = line.split()
            key = " ".join(words[:2]) if words[0] == "field" else words[0]
            current[1].setdefault(key, []).append(words[2:] if words[0] == "field" else words[1:])
    return found


def starting_teams():
    """The two teams the selection starts with, each as (number, name, the three colours of kit A: main,
    second, third)."""
    described = {}
    for name in sorted(os.listdir(CONTENT)):
        if name.endswith(".desc"):
            described.update(objects(os.path.join(CONTENT, name)))

    def field(props, key, default=None):
        return props.get("field " + key, [default])[0]

    teams, cups = {}, []
    scripts = {key[1]: props.get("className", [[""]])[0][0] for key, (klass, props) in described.items() if klass == "MonoScript"}
    for key, (klass, props) in described.items():
        script = props.get("script", [[None, None]])[0]
        kind = scripts.get(int(script[1])) if script[1] is not None else None
        if kind == "Team":
            kit = [[float(v) for v in field(props, part)] for part in ("kitMainA", "kitSecondA", "kitThirdA")]
            teams[key] = (int(field(props, "number")[0]), field(props, "displayName")[0], kit)
        elif kind == "CupRules" and field(props, "visible", ["1"])[0] == "1":
            refs = field(props, "teams", [])
            cups.append((props["name"][0][0], [(refs[i], int(refs[i + 1])) for i in range(0, len(refs), 2)]))
    name, members = sorted(cups, key=lambda c: (c[0].casefold(), c[0]))[0]
    chosen = sorted((teams[m] for m in members), key=lambda t: (t[1].casefold(), t[1]))
    return chosen[0], chosen[1]


def kit_pixels(frame, box, colour):
    """The pixels of the box that show the colour as the diffuse light draws it (scaled by 0.8 to 1.4)."""
    x0, y0, x1, y1 = box
    region = frame[y0:y1, x0:x1].reshape(-1, 3)
    albedo = np.array(colour[:3]) * 255.0
    scale = np.clip(region @ albedo / max(albedo @ albedo, 1e-6), 0.8, 1.4)
    lit = np.clip(scale[:, None] * albedo[None, :], 0, 255)
    return int(np.count_nonzero(np.all(np.abs(region - lit) <= 12, axis=1)))


class TeamWalk(unittest.TestCase):
    def setUp(self):
        if not PLAYER or not DATA:
            raise AssertionError("ORVEX_PLAYER and GAME_DATA_DIR name the player and the game's data")
        self.folder = tempfile.TemporaryDirectory()
        self.screen = VirtualDisplay(1280, 720)
        self.player = WindowedPlayer(self.screen, self.folder.name,
                                     [PLAYER, "-data", os.path.abspath(DATA), "-window", "-screen", "%dx%d" % (WIDTH, HEIGHT)])
        self.player.find_window(WIDTH, HEIGHT)

    def tearDown(self):
        self.player.kill()
        self.screen.close()
        self.folder.cleanup()

    def frame(self):
        """The window's pixels as the X server holds them (rows of RGB)."""
        image = self.player.window.get_image(0, 0, WIDTH, HEIGHT, X.ZPixmap, 0xFFFFFFFF)
        pixels = np.frombuffer(image.data, dtype=np.uint8).reshape(HEIGHT, WIDTH, 4)
        return pixels[:, :, 2::-1].astype(float)

    def shows(self, point, colour, tolerance=12):
        x, y = point
        return bool(np.all(np.abs(self.frame()[y, x] - np.array(colour)) <= tolerance))

    def press(self, point):
        self.player.mouse([("move", point[0], point[1]), ("press",), ("release",)])

    def walk_to_preview(self):
        self.player.wait_for(lambda: self.shows(FRIENDLY, BUTTON_BLUE), "the main menu's friendly button")
        self.press(FRIENDLY)
        # The team selection's play button, where the main menu has nothing.
        self.player.wait_for(lambda: self.shows(SELECT_PLAY, BUTTON_BLUE) and not self.shows(FRIENDLY, BUTTON_BLUE),
                             "the team selection's play button")
        self.press(SELECT_PLAY)
        middle = [((x0 + x1) // 2, y0 + 20) for x0, y0, x1, y1 in PREVIEWS]
        self.player.wait_for(lambda: self.shows(PREVIEW_PLAY, BUTTON_BLUE) and all(self.shows(p, PREVIEW_BACKGROUND) for p in middle),
                             "the team preview with both previews")

    def test_the_preview_shows_each_sides_team_in_its_first_kits_main_colour(self):
        first, second = starting_teams()
        self.assertNotEqual(first[2][0], second[2][0], "the two starting teams wear different main colours")
        self.walk_to_preview()
        frame = self.frame()
        for side, (team, other) in enumerate(((first, second), (second, first))):
            own = kit_pixels(frame, PREVIEWS[side], team[2][0])
            self.assertGreater(own, 800, "side %d shows %s's shirt" % (side, team[1]))
            # The other team's shirt colour shows nowhere on this side, unless this kit wears it too.
            if all(max(abs(a - b) for a, b in zip(other[2][0][:3], part[:3])) > 0.1 for part in team[2]):
                foreign = kit_pixels(frame, PREVIEWS[side], other[2][0])
                self.assertLess(foreign, own / 20, "side %d does not show %s's shirt" % (side, other[1]))

    def test_the_walk_reaches_the_match_scene_with_both_teams_and_kits_saved_for_the_friendly_match(self):
        first, second = starting_teams()
        self.walk_to_preview()
        self.press(PREVIEW_PLAY)

        def menus_gone():
            menu = np.all(np.abs(self.frame() - np.array(MENU_BACKGROUND)) <= 2, axis=2)
            return menu.mean() < 0.2
        self.player.wait_for(menus_gone, "the match scene in place of the menus")
        self.player.close_window()
        self.assertEqual(0, self.player.wait_exit(), self.player.output()[-4000:])
        out = self.player.output()
        for screen in ("TeamSelectScreen", "TeamPreviewScreen", "TeamItem", "CupItem"):
            self.assertNotRegex(out, r"Exception\n(\S+\n)*Game\.Shell\.%s:" % screen, "a %s handler failed" % screen)
        save = os.path.join(self.folder.name, DOCUMENTS, "save.plist")
        decoded = subprocess.run([sys.executable, PEER, "decode", save, SAVE_KEY], capture_output=True, text=True, timeout=60)
        self.assertEqual(0, decoded.returncode, decoded.stderr)
        values = json.loads(decoded.stdout)
        friendly = {k: v for k, v in values.items() if k.startswith("select.friendly") or k.startswith("friendly.")}
        self.assertEqual(first[0], friendly.get("select.friendly.team0"), friendly)
        self.assertEqual(second[0], friendly.get("select.friendly.team1"), friendly)
        self.assertEqual(0, friendly.get("friendly.kit0"), friendly)
        self.assertEqual(0, friendly.get("friendly.kit1"), friendly)


if __name__ == "__main__":
    unittest.main()
