#!/usr/bin/python3
"""The shell's start-up in the player on the baked game data: the line-up folder's start-up probe makes
sure of the application manager at the first scene's start, which loads the build configuration from the
resources prefab, makes the managers and sends the start event, headless and without one error line;
then it reaches three managers that ask for a resources prefab: at a path, by their class's name, and at
a path that names nothing (an empty object named like the class carries a fresh one, and nothing raises).

    ORVEX_GAME_TEST_PLAYER=... GAME_LINEUP_DATA_DIR=... python3 -m unittest test_shell_startup
"""
import os
import re
import subprocess
import tempfile
import unittest

PLAYER = os.environ.get("ORVEX_GAME_TEST_PLAYER", "")
DATA = os.environ.get("GAME_LINEUP_DATA_DIR", "")
# The scripting manager's look-ups of engine-assembly entries that it does not declare yet.
KNOWN = re.compile(r"^Unable to find (type|method) .*OrvexEngine")


class ShellStartup(unittest.TestCase):
    def test_the_application_manager_wakes_on_the_baked_configuration_without_an_error(self):
        if not PLAYER or not DATA:
            raise AssertionError("ORVEX_GAME_TEST_PLAYER and GAME_LINEUP_DATA_DIR name the test player and its data")
        with tempfile.TemporaryDirectory() as home:
            run = subprocess.run([PLAYER, "-headless", "-data", DATA, "-frames", "30", "-unpaced", "-virtual-clock"],
                                 capture_output=True, text=True, timeout=240, env=dict(os.environ, HOME=home))
        out = run.stdout + run.stderr
        self.assertEqual(0, run.returncode, out)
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


if __name__ == "__main__":
    unittest.main()
