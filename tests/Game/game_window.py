"""A virtual X server of the test's own and the players it shows: the server picks a free display number
itself and writes it to us (-displayfd), so runs started at the same moment never share one.

Used by the game's window tests: start a player in a window, find its window, press the mouse in it
through the server's test extension, resize it, ask it to close as a window manager does, wait for the
lines it logs."""
import os
import signal
import subprocess
import time

from Xlib import X, display, error, protocol
from Xlib.ext import xtest


def without_driver_report(output):
    """The extension list names error and robustness extensions: it is the driver's, not the game's."""
    begin, end = output.find("GLES: "), output.find("OPENGL LOG: Creating")
    return output[:begin] + output[end:] if 0 <= begin < end else output


class VirtualDisplay:
    def __init__(self, width, height):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-screen", "0",
                                        "%dx%dx24" % (width, height)],
                                       pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.server.wait()
            raise AssertionError("the X server did not start")
        self.name = ":" + number
        self.x = display.Display(self.name)

    def close(self):
        self.x.close()
        self.server.terminate()
        self.server.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class WindowedPlayer:
    """A player started on the virtual display, its output in a file of the folder (read as it grows)."""

    def __init__(self, screen, folder, command, timeout=90):
        self.screen = screen
        self.log_path = os.path.join(folder, "player.log")
        self.timeout = timeout
        env = dict(os.environ, DISPLAY=screen.name, HOME=folder, LIBGL_ALWAYS_SOFTWARE="1", ASAN_OPTIONS="detect_leaks=0")
        # The user's data folder (the save's) is the one under that home.
        env.pop("XDG_DATA_HOME", None)
        with open(self.log_path, "w") as log:
            self.process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, env=env, cwd=folder)
        self.window = None

    def output(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def wait_for(self, condition, what):
        """Polls until condition() holds; fails with the output when the player ends or the time runs out."""
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            if condition():
                return
            if self.process.poll() is not None and not condition():
                raise AssertionError("the player ended (%d) before %s:\n%s" % (self.process.returncode, what, self.output()[-4000:]))
            time.sleep(0.02)
        raise AssertionError("no %s in time:\n%s" % (what, self.output()[-4000:]))

    def wait_for_line(self, text):
        self.wait_for(lambda: text in self.output(), repr(text))

    def find_window(self, width, height):
        """The player's top-level window: the root's mapped child of the size asked for."""
        def look():
            try:
                children = self.screen.x.screen().root.query_tree().children
            except error.XError:
                return False
            for child in children:
                try:
                    if child.get_attributes().map_state != X.IsViewable:
                        continue
                    geometry = child.get_geometry()
                except error.XError:
                    continue
                if geometry.width == width and geometry.height == height:
                    self.window = child
                    return True
            return False
        self.wait_for(look, "window of %dx%d" % (width, height))
        return self.window

    def close_window(self):
        """WM_DELETE_WINDOW, as a window manager sends it when the close button is pressed."""
        d = self.screen.x
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event, event_mask=X.NoEventMask)
        d.flush()

    def quit_signal(self, number=signal.SIGTERM):
        self.process.send_signal(number)

    def resize(self, width, height):
        self.window.configure(width=width, height=height)
        self.screen.x.flush()

    def mouse(self, steps):
        """Mouse steps in window points: ("move", x, y), ("press",) and ("release",) of the left button."""
        d = self.screen.x
        origin = self.window.translate_coords(d.screen().root, 0, 0)
        for step in steps:
            if step[0] == "move":
                xtest.fake_input(d, X.MotionNotify, x=-origin.x + step[1], y=-origin.y + step[2])
            elif step[0] == "press":
                xtest.fake_input(d, X.ButtonPress, 1)
            else:
                xtest.fake_input(d, X.ButtonRelease, 1)
            d.sync()

    def wait_exit(self, timeout=None):
        try:
            return self.process.wait(timeout=timeout if timeout is not None else self.timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("the player did not end:\n" + self.output()[-4000:])

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
