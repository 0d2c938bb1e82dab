#!/usr/bin/python3
"""The match clock of a match whose kick-off is never taken, modelled from the rules of the clock, the
kick-off wait and the break, frame by frame in 32-bit floats: reads the controller's log (each frame's
time step, its whistles and changes of the clock's state), replays the frames with the log's time steps
and stoppage draws, and compares the events the model makes with the logged ones.

    match_clock_model.py <log>"""
import sys

import numpy

F = numpy.float32
MINUTE = F(3600)
END_MARKS = {1: F(45), 2: F(90)}
START_MARKS = {0: F(0), 1: F(45)}
STOPPAGE_RANGE = {1: (1, 4), 2: (2, 5)}


def read(path):
    steps, events = [], []
    for line in open(path):
        frame, what, value, number = line.split()
        if what == "dt":
            steps.append(F(float(value)))
        else:
            events.append((int(frame), what, F(float(value)), int(number)))
    return steps, events


def model(steps, logged):
    draws = [e for e in logged if e[1] == "stoppage" and e[3] != 0]
    out = []
    elapsed, timer = START_MARKS[0], F(0)
    period, stoppage, breaking, phase, taken = 1, 0, 0, 0, 0
    kick_off_pending, first_frame = True, True
    whistles = finals = 0
    for frame, dt in enumerate(steps):
        # Each change is logged with the clock as the frame leaves it.
        changes = []
        timer = F(timer + dt)
        # The set-piece step: the kick-off whistle once the wait is between 1 and 1.5 s; in the first
        # frame after a kick-off reset the holder still stands away from his new target, so the wait
        # starts again.
        if kick_off_pending and not breaking:
            if F(1.0) <= timer < F(1.5):
                timer = F(1.5)
                taken = 1
                whistles += 1
                changes.append(("whistle", whistles))
                changes.append(("taken", 1))
            if first_frame:
                timer = F(0)
        first_frame = False
        # The clock: real time while the restart waits.
        if taken and not breaking:
            elapsed = F(elapsed + F(dt * F(60)))
        end = END_MARKS[period]
        if not breaking and elapsed >= F(F(end + F(stoppage)) * MINUTE):
            if stoppage == 0:
                if not draws:
                    return out, "the model needs a stoppage draw at frame %d" % frame
                drawn = draws.pop(0)[3]
                lo, hi = STOPPAGE_RANGE[period]
                if not lo <= drawn <= hi:
                    return out, "period %d drew %d minutes, outside %d to %d" % (period, drawn, lo, hi)
                stoppage = drawn
                changes.append(("stoppage", stoppage))
            else:
                breaking, timer, kick_off_pending = 1, F(0), False
                elapsed = F(F(end + F(stoppage)) * MINUTE)
                if period == 1:
                    whistles += 1
                    changes.append(("whistle", whistles))
                else:
                    finals += 1
                    changes.append(("final", finals))
                    phase = 1
                changes.append(("break", 1))
        # The match phase: decided, recorded, handed over two seconds later; the break's end.
        if phase == 1:
            phase = 2
            # Decided by the clock and recorded in the same frame.
            changes.append(("phase", 2))
        elif phase == 2 and timer > F(2.0):
            phase = 3
            changes.append(("phase", 3))
            out += [(frame, what, elapsed, value) for what, value in changes]
            return out, None
        if breaking and phase == 0 and timer > F(10.0):
            elapsed = F(START_MARKS[period] * MINUTE)
            period += 1
            if stoppage != 0:
                changes.append(("stoppage", 0))
            stoppage = 0
            timer = F(0)
            kick_off_pending, first_frame, taken, breaking = True, True, 0, 0
            changes.append(("taken", 0))
            changes.append(("break", 0))
            changes.append(("period", period))
        out += [(frame, what, elapsed, value) for what, value in changes]
    return out, "the match did not end in %d frames" % len(steps)


def main():
    steps, logged = read(sys.argv[1])
    expected, problem = model(steps, logged)
    if problem:
        sys.exit(problem)
    # The log lists a frame's changes in its own order; compare each frame's set.
    key = lambda e: (e[0], e[1], e[3], float(e[2]))
    if sorted(expected, key=key) != sorted(logged, key=key):
        lines = ["model: %r" % (e,) for e in sorted(expected, key=key)] + ["log:   %r" % (e,) for e in sorted(logged, key=key)]
        sys.exit("the log differs from the model\n" + "\n".join(lines))
    print("%d frames, %d events as modelled" % (len(steps), len(logged)))


if __name__ == "__main__":
    main()
