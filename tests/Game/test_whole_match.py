"""A computer-only match through the test player, headless on the virtual clock with a seeded generator,
from the kick-off presentation through 4,000 frames of play: two runs on four job workers and one on a
single worker (the engine makes a worker per processor it may use, but one) give the same score,
statistics, log and kicks. (The probe writes at the final whistle when it comes first.)"""
import os
import subprocess
import tempfile
import unittest

PLAYER = os.environ["ORVEX_GAME_TEST_PLAYER"]
DATA = os.environ["GAME_MATCH_DATA_DIR"]
SEED = "7"
UNTIL = "4000"
FRAMES = "4100"


def start_match(folder, cpus):
    env = dict(os.environ, HOME=folder, ORVEX_MATCH_SEED=SEED, ORVEX_MATCH_RESULT=os.path.join(folder, "result.txt"),
               ORVEX_MATCH_UNTIL=UNTIL, LIBGL_ALWAYS_SOFTWARE="1")
    command = ["taskset", "-c", ",".join(str(c) for c in cpus), PLAYER, "-headless", "-data", DATA, "-frames", FRAMES,
               "-unpaced", "-virtual-clock"]
    log = open(os.path.join(folder, "log.txt"), "w")
    return subprocess.Popen(command, cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT)


def result_of(folder):
    path = os.path.join(folder, "result.txt")
    if not os.path.exists(path):
        with open(os.path.join(folder, "log.txt")) as f:
            raise AssertionError("the probe wrote nothing; the player's log ends:\n" + f.read()[-3000:])
    with open(path) as f:
        return f.read()


class WholeMatchTest(unittest.TestCase):
    def test_a_seeded_match_plays_the_same_on_two_runs_and_on_one_worker(self):
        cpus = sorted(os.sched_getaffinity(0))
        self.assertGreaterEqual(len(cpus), 7, "the test needs seven processors: two sets of five and a pair")
        sets = {"four workers": cpus[0:5], "four workers again": cpus[0:5] if len(cpus) < 12 else cpus[5:10],
                "one worker": cpus[-2:]}
        with tempfile.TemporaryDirectory(prefix="orvex_whole_match_") as root:
            folders, runs = {}, {}
            for name, chosen in sets.items():
                folders[name] = os.path.join(root, name.replace(" ", "_"))
                os.mkdir(folders[name])
                runs[name] = start_match(folders[name], chosen)
            for name, run in runs.items():
                self.assertEqual(0, run.wait(timeout=600), name)
            results = {name: result_of(folder) for name, folder in folders.items()}
        first = results["four workers"]
        lines = dict(line.split(" ", 1) for line in first.splitlines() if not line.startswith("kick"))
        kicks = [line for line in first.splitlines() if line.startswith("kick")]
        self.assertIn(lines["winner"], {"0", "1", "2"})
        self.assertGreater(float(lines["elapsed"]), 0)
        self.assertGreaterEqual(len(kicks), 3)
        self.assertGreaterEqual(sum(int(v) for v in lines["passes"].split()), 2)
        print("\n" + "\n".join("%s: %s" % (k, v[:200]) for k, v in lines.items()), "\nkicks:", len(kicks))
        for name, text in results.items():
            self.assertEqual(first, text, name)


if __name__ == "__main__":
    unittest.main()
