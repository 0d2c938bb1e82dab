#!/usr/bin/python3
"""The animator states of one player in the headless player: on the line-up's data folder the animator
probe runs the first player from frame 100, has him kick at 140, fall to ragdoll at 180 and get up at 240,
and logs each frame the states his animator reports by name (or "off" while the ragdoll holds it). The
states must come in that order at those frames, the ragdoll's frames without an animator, and the run
without an error line.

    ORVEX_GAME_TEST_PLAYER=... GAME_LINEUP_DATA_DIR=... python3 -m unittest test_animator_states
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
# A state change takes effect from the frame after the call at the latest (the crossfade's source is the
# current state until the transition starts, which is the next animator step).
SLACK = 1


class AnimatorStates(unittest.TestCase):
    def test_one_player_runs_kicks_falls_and_gets_up_in_the_states_his_animator_names(self):
        if not PLAYER or not DATA:
            raise AssertionError("ORVEX_GAME_TEST_PLAYER and GAME_LINEUP_DATA_DIR name the test player and its data")
        with tempfile.TemporaryDirectory() as home:
            run = subprocess.run([PLAYER, "-headless", "-data", DATA, "-frames", "340", "-unpaced", "-virtual-clock"],
                                 capture_output=True, text=True, timeout=240, env=dict(os.environ, HOME=home), cwd=home)
        out = run.stdout + run.stderr
        self.assertEqual(0, run.returncode, out)
        frames = {}
        for frame, states in re.findall(r"^animator: (\d+)((?: \w+)*)$", out, re.M):
            frames[int(frame)] = states.split()
        self.assertEqual(list(range(100, 331)), sorted(frames), "one line a frame from 100 to 330")

        def first(name, after):
            for f in sorted(frames):
                if f >= after and name in frames[f]:
                    return f
            self.fail("no %s from frame %d:\n%s" % (name, after, out[-4000:]))

        self.assertTrue(set(frames[100]) & {"Idle", "IdleA", "IdleB", "IdleC"}, frames[100])
        run_at = first("Run", 100)
        kick_at = first("Kick", run_at)
        off_at = first("off", kick_at)
        up = next((f for f in sorted(frames) if f >= off_at and set(frames[f]) & {"GetUpFront", "GetUpBack"}), None)
        self.assertIsNotNone(up, "the player gets up")
        self.assertLessEqual(run_at, 100 + SLACK)
        self.assertTrue(140 <= kick_at <= 140 + SLACK, kick_at)
        self.assertTrue(all(frames[f] == ["Run"] for f in range(run_at, 140)), "running until the kick")
        self.assertEqual(180, off_at)
        self.assertTrue(all(frames[f] == ["off"] for f in range(180, 240)), "the ragdoll holds the body until 240")
        self.assertTrue(240 <= up <= 240 + SLACK, up)
        self.assertNotIn("off", [s for f in range(240, 331) for s in frames[f]], "the animator is back after getting up")
        # The driver's report (its extension list names error extensions) is not the game's.
        driver = out.find("Renderer: "), out.find("OPENGL LOG: Creating")
        if driver[0] >= 0 and driver[1] > driver[0]:
            out = out[:driver[0]] + out[driver[1]:]
        bad = [l for l in out.splitlines() if not KNOWN.match(l) and re.search(r"rror|xception", l)]
        self.assertEqual([], bad)


if __name__ == "__main__":
    unittest.main()
