"""Runs inside a virtual X session (x_server.py): starts the player in a window and waits for its window.

  capture OUT.png LOG player-arguments...   an X screenshot of the window (xwd, turned into PNG by
                                            ImageMagick) once it has drawn for a while, then the player's end
  close LOG player-arguments...             asks the window to close as a window manager does (a
                                            WM_DELETE_WINDOW client message); on an X display of several
                                            screens it first prints each further screen's mapped windows
                                            ("screen N: WxH+X+Y")

Prints "exit N" with the player's status, or what went wrong."""
import subprocess
import sys
import time

from PIL import Image
from Xlib import X, display, error, protocol


def player_window(d, width, height):
    # The player is the session's only client: its top-level window is the root's mapped child of the
    # screen size asked for. Windows the windowing library maps and drops while it starts are skipped,
    # and one that goes away while being looked at is no answer.
    try:
        children = d.screen().root.query_tree().children
    except error.XError:
        return None
    for child in children:
        try:
            if child.get_attributes().map_state != X.IsViewable:
                continue
            geometry = child.get_geometry()
        except error.XError:
            continue
        if geometry.width == width and geometry.height == height:
            return child
    return None


def main():
    mode = sys.argv[1]
    if mode == "capture":
        out, log, args = sys.argv[2], sys.argv[3], sys.argv[4:]
    else:
        out, log, args = None, sys.argv[2], sys.argv[3:]
    width, height = (int(side) for side in args[args.index("-screen") + 1].split("x"))
    with open(log, "w") as f:
        proc = subprocess.Popen(args, stdout=f, stderr=subprocess.STDOUT)
    d = display.Display()
    window = None
    deadline = time.time() + 120
    while window is None and time.time() < deadline and proc.poll() is None:
        window = player_window(d, width, height)
        time.sleep(0.1)
    if window is None:
        proc.kill()
        print("no window")
        return 1
    if mode == "capture":
        # The window shows nothing until its first frame is presented, a slow start (a sanitizer build)
        # takes a while, and a capture taken while a frame is being shown can catch it half drawn: the
        # capture kept is the first non-blank one whose pixels were seen before (the scene stands still).
        xwd = out + ".xwd"
        seen = set()
        while time.time() < deadline and proc.poll() is None:
            time.sleep(0.5)
            # A window that went away (the player's start-up may map and drop one) is looked for again.
            if subprocess.run(["xwd", "-silent", "-id", str(window.id), "-out", xwd], timeout=60).returncode != 0:
                window = player_window(d, width, height) or window
                continue
            subprocess.run(["convert", "xwd:" + xwd, out], check=True, timeout=60)
            image = Image.open(out).convert("RGB")
            if image.getextrema() == ((0, 0), (0, 0), (0, 0)):
                continue
            pixels = image.tobytes()
            if pixels in seen:
                break
            seen.add(pixels)
        else:
            print("the window never showed a steady frame")
    else:
        # Frames come at the display link's rate; a second is a good many of them.
        time.sleep(1.0)
        for number in range(1, d.screen_count()):
            for child in d.screen(number).root.query_tree().children:
                if child.get_attributes().map_state != X.IsViewable:
                    continue
                g = child.get_geometry()
                print(f"screen {number}: {g.width}x{g.height}+{g.x}+{g.y}")
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        window.send_event(event, event_mask=X.NoEventMask)
        d.flush()
    try:
        status = proc.wait(timeout=120)
    except subprocess.TimeoutExpired:
        proc.kill()
        print("still running")
        return 1
    print(f"exit {status}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
