#!/usr/bin/python3
"""The shell's start-up in the player on the baked game data: the line-up folder's start-up probe makes
sure of the application manager at the first scene's start, which loads the build configuration from the
resources prefab, makes the managers and sends the start event, headless and without one error line;
then it reaches three managers that ask for a resources prefab: at a path, by their class's name, and at
a path that names nothing (an empty object named like the class carries a fresh one, and nothing raises).
The save the player writes at quit reads in the independent peer (shell_peer.py), and a save the peer
wrote loads in the player as its next launch.

    ORVEX_GAME_TEST_PLAYER=... GAME_LINEUP_DATA_DIR=... python3 -m unittest test_shell_startup
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

PLAYER = os.environ.get("ORVEX_GAME_TEST_PLAYER", "")
DATA = os.environ.get("GAME_LINEUP_DATA_DIR", "")
# The scripting manager's look-ups of engine-assembly entries that it does not declare yet.
KNOWN = re.compile(r"^Unable to find (type|method) .*OrvexEngine")
PEER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Shell", "shell_peer.py")
# The save manager's cipher key text by default.
SAVE_KEY = "save-dictionary-cipher-key-00001"


# The player's identifier names its documents folder in the user's data folder.
DOCUMENTS = os.path.join(".local", "share", "orvex", "com.orvex.player", "Documents")


def player_environment(home):
    """The environment of a player whose home is `home`: the user's data folder is the home's own."""
    environment = dict(os.environ, HOME=home)
    environment.pop("XDG_DATA_HOME", None)
    return environment


def run_player(home):
    """One headless run with its home and working folder in `home`; its exit status and output."""
    if not PLAYER or not DATA:
        raise AssertionError("ORVEX_GAME_TEST_PLAYER and GAME_LINEUP_DATA_DIR name the test player and its data")
    run = subprocess.run([PLAYER, "-headless", "-data", os.path.abspath(DATA), "-frames", "30", "-unpaced", "-virtual-clock"],
                         capture_output=True, text=True, timeout=240, env=player_environment(home), cwd=home)
    return run.returncode, run.stdout + run.stderr


def peer(*arguments):
    run = subprocess.run([sys.executable, PEER] + list(arguments), capture_output=True, text=True, timeout=60)
    if run.returncode != 0:
        raise AssertionError("the peer failed: " + run.stderr)
    return run.stdout


class ShellStartup(unittest.TestCase):
    def test_the_application_manager_wakes_on_the_baked_configuration_without_an_error(self):
        with tempfile.TemporaryDirectory() as home:
            status, out = run_player(home)
        self.assertEqual(0, status, out)
        # The driver's report (its extension list names error extensions) is not the game's.
        driver = out.find("Renderer: "), out.find("OPENGL LOG: Creating")
        if driver[0] >= 0 and driver[1] > driver[0]:
            out = out[:driver[0]] + out[driver[1]:]
        lines = [l for l in out.splitlines() if not KNOWN.match(l)]
        # In order: the configuration the prefab's active entry names, then the product it starts.
        configuration = out.find("AppManager: configuration store")
        starting = out.find("AppManager: starting Soccer")
        self.assertGreaterEqual(configuration, 0, out)
        self.assertGreater(starting, configuration, out)
        self.assertEqual(1, out.count("AppManager: configuration store"), "the configuration loads once")
        probes = dict(re.findall(r"^probe: (\w+) (.+)$", out, re.M))
        self.assertEqual({"PathPrefabManager": "PathHolder(Clone) 7", "NamedPrefabManager": "NamedHolder(Clone) 9",
                          "MissingPrefabManager": "MissingPrefabManager 0"}, probes)
        bad = [l for l in lines if re.search(r"rror|xception|arning", l)]
        self.assertEqual([], bad, "\n".join(lines))

    def test_the_save_the_player_writes_reads_in_the_peer_and_one_the_peer_wrote_is_its_next_launch(self):
        with tempfile.TemporaryDirectory() as home:
            save = os.path.join(home, DOCUMENTS, "save.plist")
            status, out = run_player(home)
            self.assertEqual(0, status, out)
            self.assertTrue(os.path.isfile(save), out)
            self.assertFalse(os.path.exists(os.path.join(home, "save.plist")), "the working folder is no save's")
            first = json.loads(peer("decode", save, SAVE_KEY))
            self.assertEqual(1, first["LaunchCount"])
            self.assertEqual("1.0", first["AppVersion"], "the baked configuration's version")
            self.assertEqual("format-0", first["SaveFormat"])
            self.assertIn("date", first["InstallTime"])
            # The quality chosen from the device on the first launch is stored (this machine's generation
            # is no handheld's, which takes the unlisted level).
            self.assertEqual(2, first["quality_level"])

            peer("rewrite", save, SAVE_KEY)
            status, out = run_player(home)
            self.assertEqual(0, status, out)
            self.assertIn("SaveManager: launch 2", out)
            self.assertNotIn("does not read", out)
            second = json.loads(peer("decode", save, SAVE_KEY))
            self.assertEqual(2, second["LaunchCount"])
            self.assertIs(True, second["PeerWrote"], "what the peer added is kept")
            self.assertEqual(first["InstallTime"], second["InstallTime"])
            self.assertEqual(2, second["quality_level"])


if __name__ == "__main__":
    unittest.main()
