"""Whole matches through the test player in batch mode: headless on the virtual clock, computer only, a
seeded generator, three-minute matches at 320 x 180 (the picture plays no part in the match).

- A played match of a competition that must have a winner, whose draw goes through extra time into the
  shoot-out, to the final whistle and the hand-over to the overlay: two runs on different processors give
  the same result, statistics, event log, kicks and course log, and the independent model of the clock,
  the periods and the shoot-out's decision (match_course_model.py) replays the course log frame by frame.
- A match whose kick-off is never taken (every player kept on the bench line, a draw standing, frames of a
  quarter second): the clock counts real time through both halves, their stoppage and the break to the
  final whistle; on two seeds the clock log matches the model of the never-kicked match
  (match_clock_model.py) and the course log the model of the clock."""
import os
import subprocess
import tempfile
import unittest

PLAYER = os.environ["ORVEX_GAME_TEST_PLAYER"]
DATA = os.environ["GAME_MATCH_DATA_DIR"]
HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
LENGTH_CHOICE = "0"  # three minutes
LENGTH_MINUTES = "3"
# Seed 7's three-minute match is drawn 0-0 after extra time and decided in the shoot-out.
SHOOT_OUT_SEED = "7"
FRAMES = "80000"  # a bound only: the probe ends the run at the hand-over


def start(folder, cpus, seed, extra):
    env = dict(os.environ, HOME=folder, ORVEX_MATCH_SEED=seed, ORVEX_MATCH_LENGTH=LENGTH_CHOICE,
               ORVEX_MATCH_RESULT=os.path.join(folder, "result.txt"),
               ORVEX_MATCH_COURSE_LOG=os.path.join(folder, "course.log"), ORVEX_MATCH_QUIT_AT_END="1",
               LIBGL_ALWAYS_SOFTWARE="1", **extra)
    command = ["taskset", "-c", ",".join(str(c) for c in cpus), PLAYER, "-headless", "-data", DATA, "-frames", FRAMES,
               "-unpaced", "-virtual-clock", "-screen", "320x180", "-stackTraceLogType", "None"]
    log = open(os.path.join(folder, "log.txt"), "w")
    return subprocess.Popen(command, cwd=folder, env=env, stdout=log, stderr=subprocess.STDOUT)


def read(folder, name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        with open(os.path.join(folder, "log.txt")) as f:
            raise AssertionError("the probe wrote no %s; the player's log ends:\n%s" % (name, f.read()[-3000:]))
    with open(path) as f:
        return f.read()


def model(script, *arguments):
    run = subprocess.run([PYTHON, os.path.join(HERE, script)] + list(arguments), capture_output=True, text=True)
    return run.returncode, (run.stdout + run.stderr).strip()


def processor_pairs(count):
    cpus = sorted(os.sched_getaffinity(0))
    if len(cpus) < 2 * count:
        raise AssertionError("the test needs %d processors: a pair for each run" % (2 * count))
    return [cpus[2 * i:2 * i + 2] for i in range(count)]


class MatchCourseTest(unittest.TestCase):
    def test_a_drawn_match_goes_through_extra_time_into_the_shoot_out_and_plays_the_same_twice(self):
        with tempfile.TemporaryDirectory(prefix="orvex_match_course_") as root:
            runs = {}
            for name, cpus in zip(("first", "second"), processor_pairs(2)):
                folder = os.path.join(root, name)
                os.mkdir(folder)
                runs[name] = (folder, start(folder, cpus, SHOOT_OUT_SEED, {}))
            for name, (folder, process) in runs.items():
                self.assertEqual(0, process.wait(timeout=1200), name)
            results = {name: (read(folder, "result.txt"), read(folder, "course.log")) for name, (folder, _) in runs.items()}
            code, report = model("match_course_model.py", os.path.join(runs["first"][0], "course.log"), LENGTH_MINUTES)
        self.assertEqual(0, code, report)
        print("\n" + report)
        result, course = results["first"]
        lines = dict(line.split(" ", 1) for line in result.splitlines() if not line.startswith("kick"))
        kicks = [line for line in result.splitlines() if line.startswith("kick")]
        self.assertGreaterEqual(int(lines["period"]), 5, "decided in the shoot-out")
        self.assertIn(lines["winner"], {"1", "2"})
        self.assertEqual("2", lines["phase"], "the result is written in the frame it is recorded")
        self.assertGreater(len(kicks), 10)
        self.assertIn("whistle", course)
        self.assertEqual(results["first"], results["second"], "the second run")

    def test_a_match_never_kicked_off_runs_to_its_end_as_the_models_of_the_clock_say(self):
        benched = {"ORVEX_MATCH_BENCH": "1", "ORVEX_MATCH_DRAW_STANDS": "1", "ORVEX_MATCH_FRAME_RATE": "4"}
        with tempfile.TemporaryDirectory(prefix="orvex_match_clock_") as root:
            runs = {}
            for seed, cpus in zip(("7", "1234"), processor_pairs(2)):
                folder = os.path.join(root, seed)
                os.mkdir(folder)
                extra = dict(benched, ORVEX_MATCH_CLOCK_LOG=os.path.join(folder, "clock.log"))
                runs[seed] = (folder, start(folder, cpus, seed, extra))
            for seed, (folder, process) in runs.items():
                self.assertEqual(0, process.wait(timeout=1200), "seed " + seed)
            for seed, (folder, _) in runs.items():
                result = dict(line.split(" ", 1) for line in read(folder, "result.txt").splitlines() if not line.startswith("kick"))
                self.assertEqual("2", result["period"], "seed " + seed)
                self.assertEqual("0 0", result["score"], "seed " + seed)
                for script, log, arguments in (("match_clock_model.py", "clock.log", ()),
                                               ("match_course_model.py", "course.log", (LENGTH_MINUTES,))):
                    read(folder, log)
                    code, report = model(script, os.path.join(folder, log), *arguments)
                    self.assertEqual(0, code, "seed %s, %s: %s" % (seed, script, report))
                    print("\nseed %s, %s: %s" % (seed, script, report))


if __name__ == "__main__":
    unittest.main()
