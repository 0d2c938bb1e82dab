"""The window host under a virtual X server: the player draws its scene into a 256x256 window in each of
the four display set-ups, and what the window shows is read back twice, by the player's own screenshot
(the resolved frame at the rendering size) and by an X screenshot of the window (xwd, turned into PNG by
ImageMagick).

The reference frames are the headless host's at the rendering size; the stretched set-ups are checked
against numpy's bilinear model of the stretch (pixel centres, edges clamped), within 1 per channel.
"""
import os
import shutil
import subprocess
import tempfile
import unittest

import numpy as np
from PIL import Image

PLAYER = os.environ["ORVEX_PLAYER"]
# The player linked with a managed runtime that refuses to start and says what it was handed and when it
# was stopped.
REFUSING_RUNTIME_PLAYER = os.environ["ORVEX_REFUSING_RUNTIME_PLAYER"]
DATA = os.environ["ORVEX_SCENE_DATA"]
DATABUILDER = os.environ["ORVEX_DATABUILDER"]
CONTENT = os.environ["ORVEX_SCENE_CONTENT"]
BUILTINS = os.environ["ORVEX_BUILTIN_CONTENT"]
SIZE = 256
TARGET = 128


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(np.int32)


def headless_frame(folder, name, screen, extra=()):
    path = os.path.join(folder, name)
    run = subprocess.run([PLAYER, "-data", DATA, "-frames", "3", "-unpaced", "-headless", "-screen", f"{screen}x{screen}",
                          "-screenshot", path, *extra], capture_output=True, text=True, timeout=120)
    if run.returncode != 0 or not os.path.exists(path):
        raise AssertionError(f"headless player failed ({run.returncode}):\n{run.stdout[-2000:]}\n{run.stderr[-2000:]}")
    return load(path)


def version_lines(output):
    return [line for line in output.splitlines() if line.startswith("Initialize engine version:")]


def stretch(image, width, height):
    """Bilinear magnification as a full-screen draw of the image with linear filtering gives it: each
    destination pixel centre maps to the source, neighbours clamped at the edges."""
    sh, sw = image.shape[:2]
    ys = (np.arange(height) + 0.5) * sh / height - 0.5
    xs = (np.arange(width) + 0.5) * sw / width - 0.5
    y0 = np.clip(np.floor(ys).astype(int), 0, sh - 1)
    x0 = np.clip(np.floor(xs).astype(int), 0, sw - 1)
    y1 = np.clip(y0 + 1, 0, sh - 1)
    x1 = np.clip(x0 + 1, 0, sw - 1)
    fy = np.clip(ys - np.floor(ys), 0, 1)[:, None, None]
    fx = np.clip(xs - np.floor(xs), 0, 1)[None, :, None]
    img = image.astype(np.float64)
    top = img[y0][:, x0] * (1 - fx) + img[y0][:, x1] * fx
    bottom = img[y1][:, x0] * (1 - fx) + img[y1][:, x1] * fx
    return np.rint(top * (1 - fy) + bottom * fy).astype(np.int32)


HERE = os.path.dirname(os.path.abspath(__file__))
HELPER = os.path.join(HERE, "x_session.py")
X_SERVER = os.path.join(HERE, "x_server.py")


def x_session(*arguments, server="-screen 0 640x480x24"):
    run = subprocess.run(["/usr/bin/python3", X_SERVER, server, "/usr/bin/python3", HELPER, *arguments],
                         capture_output=True, text=True, timeout=600)
    return run.stdout + run.stderr


def window_frames(folder, name, extra):
    """Runs the player in a window under a virtual X server; returns (its screenshot, the X screenshot)."""
    shot = os.path.join(folder, name + "-player.png")
    xshot = os.path.join(folder, name + "-x.png")
    log = os.path.join(folder, name + ".log")
    printed = x_session("capture", xshot, log, PLAYER, "-data", DATA, "-frames", "300", "-window", "-screen",
                        f"{SIZE}x{SIZE}", "-screenshot", shot, *extra)
    with open(log) as f:
        text = f.read()
    if "exit 0" not in printed or "steady" in printed or not os.path.exists(shot) or not os.path.exists(xshot):
        raise AssertionError(f"windowed player failed:\n{printed[-2000:]}\n{text[-3000:]}")
    if "OpenGLES error" in text:
        raise AssertionError(f"GL errors while drawing:\n{text[-3000:]}")
    return load(shot), load(xshot)


class WindowHostTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("Xvfb", "xwd", "convert"):
            if shutil.which(tool) is None:
                raise AssertionError(f"{tool} is missing: scripts/setup.sh installs it")
        cls.folder = tempfile.mkdtemp(prefix="orvex-window-")
        cls.full = headless_frame(cls.folder, "full.png", SIZE)
        cls.full_msaa = headless_frame(cls.folder, "full-msaa.png", SIZE, ("-msaa", "4"))
        cls.small = headless_frame(cls.folder, "small.png", TARGET)
        cls.small_msaa = headless_frame(cls.folder, "small-msaa.png", TARGET, ("-msaa", "4"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def check(self, name, extra, expected_shot, expected_window, tolerance):
        shot, window = window_frames(self.folder, name, extra)
        self.assertEqual(shot.shape, expected_shot.shape, name)
        self.assertEqual(int(np.abs(shot - expected_shot).max()), 0, name)
        self.assertEqual(window.shape, expected_window.shape, name)
        self.assertLessEqual(int(np.abs(window - expected_window).max()), tolerance, name)

    def test_direct(self):
        self.check("direct", [], self.full, self.full, 0)

    def test_multisampled(self):
        self.check("msaa", ["-msaa", "4"], self.full_msaa, self.full_msaa, 0)

    def test_offscreen_target(self):
        self.check("target", ["-render", f"{TARGET}x{TARGET}"], self.small, stretch(self.small, SIZE, SIZE), 1)

    def test_multisampled_target(self):
        self.check("msaa-target", ["-render", f"{TARGET}x{TARGET}", "-msaa", "4"], self.small_msaa,
                   stretch(self.small_msaa, SIZE, SIZE), 1)

    def test_closing_the_window_quits_cleanly(self):
        log = os.path.join(self.folder, "close.log")
        printed = x_session("close", log, PLAYER, "-data", DATA, "-window", "-screen", f"{SIZE}x{SIZE}")
        self.assertIn("exit 0", printed)
        # Only a player that shows no window calls itself headless.
        with open(log) as f:
            text = f.read()
        self.assertEqual(version_lines(text), ["Initialize engine version: 5.3.5z7"], text[-3000:])
        headless = subprocess.run([PLAYER, "-data", DATA, "-frames", "1", "-unpaced", "-headless"],
                                  capture_output=True, text=True, timeout=120)
        self.assertEqual(version_lines(headless.stdout), ["Initialize engine version: 5.3.5z7 (headless)"],
                         headless.stdout[-3000:] + headless.stderr[-2000:])

    def test_a_camera_on_the_second_screen_opens_its_window(self):
        # Two X screens are two displays; the scene's camera aimed at display 1 activates the second,
        # which gets a window covering it, and the player still ends cleanly.
        log = os.path.join(self.folder, "second.log")
        printed = x_session("close", log, PLAYER, "-data", DATA, "-window", "-screen", f"{SIZE}x{SIZE}",
                            server="-screen 0 640x480x24 -screen 1 200x120x24")
        with open(log) as f:
            text = f.read()
        self.assertIn("exit 0", printed, text[-3000:])
        self.assertEqual([line for line in printed.splitlines() if line.startswith("screen ")],
                         ["screen 1: 200x120+0+0"], printed)
        self.assertNotIn("OpenGLES error", text)



class StartupFailureTest(unittest.TestCase):
    """Each failed start-up phase prints its one line and the player exits with status 1."""

    def run_player(self, *arguments, environment=None, player=PLAYER):
        env = dict(os.environ)
        env.update(environment or {})
        return subprocess.run([player, *arguments, "-frames", "2", "-unpaced"], capture_output=True, text=True,
                              timeout=120, env=env)

    def test_failure_table(self):
        folder = tempfile.mkdtemp(prefix="orvex-startup-")
        self.addCleanup(shutil.rmtree, folder, True)
        # A build that lists only Metal: no Metal device here, so nothing is selected.
        content = os.path.join(folder, "content")
        shutil.copytree(CONTENT, content)
        managers = os.path.join(content, "globalgamemanagers.desc")
        with open(managers) as f:
            text = f.read()
        with open(managers, "w") as f:
            f.write(text.replace("graphicsAPI 11", "graphicsAPI 16"))
        metal_only = os.path.join(folder, "metal-only")
        built = subprocess.run([DATABUILDER, "-builtins", BUILTINS, content, metal_only], capture_output=True, text=True, timeout=300)
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        # The graphics phase loads the preload table of "globalgamemanagers.assets".
        no_preload = os.path.join(folder, "no-preload")
        shutil.copytree(DATA, no_preload)
        os.remove(os.path.join(no_preload, "globalgamemanagers.assets"))
        no_display = {"DISPLAY": ""}
        managed = os.path.join(DATA, "Managed")
        # Each row: its player, its arguments and the lines its output holds, in that order.
        cases = [
            ("missing data", PLAYER, ["-data", os.path.join(folder, "none"), "-headless"],
             ["   engine intialization failed\n"]),
            ("metal only", PLAYER, ["-data", metal_only, "-headless"],
             ["[OrvexAppController renderingAPI] called before [OrvexAppController selectRenderingApi]"]),
            ("window without a display", PLAYER, ["-data", DATA, "-window"], ["   gfx device intialization failed\n"]),
            ("no preload table", PLAYER, ["-data", no_preload, "-headless"], ["   gfx intialization failed\n"]),
            # The runtime is asked on the data folder's managed folder with the program as its argument; its
            # refusal ends the start-up before the engine's, and the shut-down still stops it.
            ("managed runtime refused", REFUSING_RUNTIME_PLAYER, ["-data", DATA, "-headless"],
             [f"managed runtime refused: config {managed}, data {managed}, 1 argument(s), "
              f"first {REFUSING_RUNTIME_PLAYER}\n",
              "   Travik intialization failed\n", "managed runtime stopped\n"]),
        ]
        for name, player, arguments, lines in cases:
            with self.subTest(name):
                run = self.run_player(*arguments, environment=no_display, player=player)
                output = run.stdout + run.stderr
                self.assertEqual(run.returncode, 1, run.stdout[-2000:] + run.stderr[-2000:])
                at = 0
                for line in lines:
                    found = output.find(line, at)
                    self.assertNotEqual(found, -1, f"{line!r} after offset {at} of:\n{output[-3000:]}")
                    at = found + len(line)
                # One phase failed, so one fatal line: nothing went on to the next phase.
                self.assertLessEqual(output.count("intialization failed"), 1, output[-3000:])

    def test_failed_start_up_stops_its_threads_before_exit(self):
        # The engine's threads run from the first start-up phase on; one still starting while the memory
        # system went away crashed a few exits in a hundred, so many exits at once show it.
        folder = tempfile.mkdtemp(prefix="orvex-startup-")
        self.addCleanup(shutil.rmtree, folder, True)
        missing = os.path.join(folder, "none")
        env = dict(os.environ, DISPLAY="")
        runs = [subprocess.Popen([PLAYER, "-data", missing, "-headless", "-frames", "2", "-unpaced"],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env) for _ in range(48)]
        codes = [run.wait(timeout=120) for run in runs]
        self.assertEqual(codes, [1] * len(codes))

    def test_window_and_headless_exclude_each_other(self):
        run = self.run_player("-window", "-headless")
        self.assertEqual(run.returncode, 2)
        self.assertIn("-window and -headless exclude each other", run.stderr)


if __name__ == "__main__":
    unittest.main()
