#!/usr/bin/python3
"""The course of a played match by the rules of its clock, modelled in 32-bit floats: the clock's advance
(real time while play stands still, the match length's rate in open play, nothing before the kick-off,
in a break or the shoot-out), the stoppage time drawn at each period's end mark, the period's end at the
mark plus its stoppage, a must-have-winner draw going on into extra time and the shoot-out, and the
shoot-out decided by the kicks left. Reads the match probe's course log: for each frame of play what the
clock step starts from ("in"), the whistles blown ("whistle", with 1 when the clock step blew them) and
what the frame ends with ("out"; marked when a step after the clock raised, which only the hand-over to
the end panels may do while the match scene has none); replays the clock steps from the logged inputs with its own clock and
stoppage, and checks every frame's results and the match's end.

    match_course_model.py <log> <match length in minutes>"""
import sys

import numpy

F = numpy.float32
MINUTE = F(3600)
# The minute each period ends (the first half's is 45) and the minute the next period starts from,
# by the period that ends: the game's stored tables.
END_MARKS = {1: F(45), 2: F(90), 3: F(105), 4: F(120)}
START_MARKS = {0: F(0), 1: F(45), 2: F(90), 3: F(105), 4: F(120)}
STOPPAGE_RANGE = {1: (1, 4), 2: (2, 5), 3: (1, 2), 4: (1, 2)}

IN_FIELDS = ("frame dt taken breaking tutorial shoot scale stopped period stoppage elapsed score1 score2 "
             "must_win goal restart rate").split()
OUT_FIELDS = "frame elapsed stoppage breaking phase period shoot score1 score2 cut".split()


class Frame:
    def __init__(self, fields, values):
        for name, value in zip(fields, values):
            setattr(self, name, F(float(value)) if name in ("dt", "scale", "elapsed", "rate") else int(value))


def read(path):
    frames = {}
    for line in open(path):
        kind, *values = line.split()
        frame = int(values[0])
        entry = frames.setdefault(frame, {"in": None, "out": None, "whistles": []})
        if kind == "in":
            entry["in"] = Frame(IN_FIELDS, values)
        elif kind == "out":
            entry["out"] = Frame(OUT_FIELDS, values)
        elif kind == "whistle":
            entry["whistles"].append((int(values[1]), int(values[2])))
    return [frames[f] for f in sorted(frames)]


class Mismatch(Exception):
    pass


def shoot_out_decided(k, a, b):
    if 6 <= k <= 9:
        return a > b + 5 - k // 2 or b > a + 5 - (k + 1) // 2
    return k >= 10 and k % 2 == 0


def model(frames, length):
    rate = F(F(90) / F(length))
    elapsed, stoppage, phase = None, 0, 0
    seen = {"periods": set(), "shoot_kicks": 0, "stoppages": []}
    for entry in frames:
        i, o = entry["in"], entry["out"]
        if i is None or o is None:
            raise Mismatch("frame without both records: %r" % entry)
        where = "frame %d (period %d)" % (i.frame, i.period)
        if elapsed is None:
            elapsed, stoppage = i.elapsed, i.stoppage
        if i.elapsed != elapsed:
            raise Mismatch("%s: the clock starts the step at %r, the model's at %r" % (where, float(i.elapsed), float(elapsed)))
        if i.stoppage != stoppage:
            raise Mismatch("%s: stoppage %d, the model's %d" % (where, i.stoppage, stoppage))
        if abs(i.rate - rate) > 0:
            raise Mismatch("%s: clock rate %r for a %d-minute match" % (where, float(i.rate), length))
        seen["periods"].add(i.period)
        clock_whistles, decided, ended = [], False, False
        if i.taken >= 1 and i.breaking == 0 and not i.tutorial and i.shoot == 0 and i.scale != 0:
            factor = F(i.dt * F(60))
            elapsed = F(elapsed + factor) if i.stopped else F(elapsed + F(rate * factor))
        if 1 <= i.period <= 4 and i.breaking == 0:
            end = END_MARKS[i.period]
            mark = F(F(end + F(stoppage)) * MINUTE)
            if elapsed >= mark:
                if stoppage == 0:
                    lo, hi = STOPPAGE_RANGE[i.period]
                    if not lo <= o.stoppage <= hi:
                        raise Mismatch("%s: drew %d minutes of stoppage, outside %d to %d" % (where, o.stoppage, lo, hi))
                    stoppage = o.stoppage
                    seen["stoppages"].append((i.period, stoppage))
                else:
                    ended, elapsed = True, mark
                    if i.period == 1 or (i.must_win and (i.period == 3 or i.score1 == i.score2)):
                        clock_whistles.append(0)
                    else:
                        clock_whistles.append(2)
                        decided = True
        if i.period >= 5 and (i.goal != 0 or i.restart != 0):
            seen["shoot_kicks"] = max(seen["shoot_kicks"], i.shoot)
            if shoot_out_decided(i.shoot, i.score1, i.score2) and i.score1 != i.score2:
                clock_whistles.append(2)
                decided = ended = True
        logged = [kind for kind, in_clock in entry["whistles"] if in_clock]
        if logged != clock_whistles:
            raise Mismatch("%s: the clock step blew %r, the model %r" % (where, logged, clock_whistles))
        # The match-phase step that follows: the decision recorded in the same frame; the hand-over later.
        if decided:
            if phase != 0:
                raise Mismatch("%s: decided twice" % where)
            phase = 2
            if o.phase != 2:
                raise Mismatch("%s: decided, but the frame ends in phase %d" % (where, o.phase))
        elif o.phase != phase:
            if not (phase == 2 and o.phase == 3):
                raise Mismatch("%s: phase %d, the model's %d" % (where, o.phase, phase))
            phase = 3
        if o.cut and phase != 3:
            raise Mismatch("%s: a step after the clock raised outside the hand-over" % where)
        if ended and o.breaking == 0:
            raise Mismatch("%s: the period ended but no break runs" % where)
        if o.period != i.period:
            # The next period starts from its start mark, without stoppage.
            if o.period != i.period + 1 or i.breaking == 0:
                raise Mismatch("%s: period %d follows outside a break" % (where, o.period))
            if i.period <= 4:
                elapsed = F(START_MARKS[i.period] * MINUTE)
            stoppage = 0
        if o.elapsed != elapsed:
            raise Mismatch("%s: the frame ends at %r, the model at %r" % (where, float(o.elapsed), float(elapsed)))
        if o.stoppage != stoppage:
            raise Mismatch("%s: the frame ends with stoppage %d, the model with %d" % (where, o.stoppage, stoppage))
        if phase == 3:
            return seen, o
    raise Mismatch("the match was not handed over in %d frames" % len(frames))


def main():
    frames = read(sys.argv[1])
    length = int(sys.argv[2])
    try:
        seen, last = model(frames, length)
    except Mismatch as problem:
        sys.exit(str(problem))
    print("%d frames of play as modelled; periods %s, stoppage %s, shoot-out kicks %d, score %d-%d" %
          (len(frames), sorted(seen["periods"]), seen["stoppages"], seen["shoot_kicks"], last.score1, last.score2))


if __name__ == "__main__":
    main()
