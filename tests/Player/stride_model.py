"""Replays the stride scene with numpy and checks the player's frames against it.

Reads the player's output on stdin: per frame a line "stride: update N delta D [set Speed 1|set Jump]"
(the script's parameter sets come before that frame's animation), a line "stride: pose N STATE T hips
x y z spine x y z head x y z" (the base layer's state, its normalized time and the bones' local
positions after the frame's animation), a line "stride: footstep F in frame N" per clip event and a line
"stride: enter STATE layer L" per state the controller's behaviour is told it entered (in the frame of
the update line before it).

The model holds the scene's clips as the curves they sample (each bone's local position a function of
the clip's time, sampled at the clip's rate in float32 and interpolated linearly between samples) and
its controller as its rules: Walk turns to Run once Speed passes 0.5, Run to Jump on the trigger (the
new state starting at time 0 in that frame), Jump back to Run when its normalized time passes 0.9 (Run
starting at what passed it, in Run's time). Looping clips wrap their time. The walk clip fires footstep 1
at its middle, the run clip footstep 2 at its quarter second.

Checks every frame's state, its normalized time (within 1e-4 of the model's float64 sum), the bones'
positions at the reported time (within 1e-5), and the sequence of state entries and footsteps (each
in its frame, a frame's entry before its footstep), then prints "ok FRAMES EVENTS ENTRIES"; a mismatch
prints what differs and exits with status 1.
"""
import math
import sys

import numpy as np


def walk(t):
    return [(0.1 * math.sin(2 * math.pi * t), 1 + 0.05 * math.cos(2 * math.pi * t), 0.0),
            (0.0, 0.3 + 0.02 * math.sin(4 * math.pi * t), 0.1 * t),
            (0.05 * t, 0.2, 0.01 * math.cos(2 * math.pi * t))]


def run(t):
    return [(0.2 * math.sin(4 * math.pi * t), 0.9 + 0.1 * math.cos(4 * math.pi * t), 0.05),
            (0.0, 0.28 + 0.04 * math.sin(8 * math.pi * t), 0.3 * t),
            (0.1 * t, 0.18, 0.03 * math.cos(4 * math.pi * t))]


def jump(t):
    return [(0.0, 1 + 2.5 * t * (0.8 - t), 0.2 * t),
            (0.0, 0.3 - 0.1 * t, 0.0),
            (0.0, 0.2 + 0.05 * t, -0.1 * t)]


# name: (curves, length in seconds, sample rate, loops, event (clip seconds, footstep))
CLIPS = {"Walk": (walk, 1.0, 10.0, True, (0.5, 1)),
         "Run": (run, 0.5, 20.0, True, (0.25, 2)),
         "Jump": (jump, 0.75, 10.0, False, None)}
JUMP_EXIT = 0.9


def samples(name):
    curves, length, rate, _, _ = CLIPS[name]
    frames = int(math.ceil(length * rate)) + 1
    return np.array([[np.float32(v) for bone in curves(k / rate) for v in bone] for k in range(frames)],
                    dtype=np.float64)


TABLES = {name: samples(name) for name in CLIPS}


def pose(name, normalized):
    _, length, rate, loops, _ = CLIPS[name]
    t = (normalized - math.floor(normalized) if loops else min(max(normalized, 0.0), 1.0)) * length
    table = TABLES[name]
    x = min(t * rate, len(table) - 1)
    i = min(int(math.floor(x)), len(table) - 2)
    return table[i] + (table[i + 1] - table[i]) * (x - i)


def crossed(name, before, after):
    """Whether the state's clip passed its event between the two normalized times of one state."""
    event = CLIPS[name][4]
    if event is None:
        return False
    length, loops = CLIPS[name][1], CLIPS[name][3]
    at = event[0] / length
    if not loops:
        return before < at <= after
    return math.floor(after - at) > math.floor(before - at) if after > before else False


def main():
    updates, poses, footsteps = {}, {}, []
    sequence, frame_now = [], 0
    for line in sys.stdin:
        words = line.split()
        if len(words) < 2 or words[0] != "stride:":
            continue
        if words[1] == "update":
            frame_now = int(words[2])
            updates[frame_now] = (float(words[4]), " ".join(words[5:]))
        elif words[1] == "enter":
            sequence.append((frame_now, "enter %s layer %s" % (words[2], words[4])))
        elif words[1] == "pose":
            poses[int(words[2])] = (words[3], float(words[4]),
                                    [float(v) for i in (6, 10, 14) for v in words[i:i + 3]])
        elif words[1] == "footstep":
            footsteps.append((int(words[5]), int(words[2])))
            sequence.append((int(words[5]), "footstep %s" % words[2]))
    errors = []
    state, time, speed, trigger = "Walk", 0.0, 0.0, False
    expected_steps, expected_sequence = [], []
    for frame in sorted(poses):
        delta, sets = updates.get(frame, (None, ""))
        if delta is None:
            errors.append("frame %d has no update line" % frame)
            break
        if sets == "set Speed 1":
            speed = 1.0
        elif sets == "set Jump":
            trigger = True
        length = CLIPS[state][1]
        before, previous = time, state
        if state == "Walk" and speed > 0.5:
            state, time = "Run", 0.0
        elif state == "Run" and trigger:
            state, time, trigger = "Jump", 0.0, False
        else:
            time += delta / length
            if state == "Jump" and time >= JUMP_EXIT:
                state, time = "Run", (time - JUMP_EXIT) * length / CLIPS["Run"][1]
            elif crossed(state, before, time):
                expected_steps.append((frame, CLIPS[state][4][1]))
        if frame == 1 or state != previous:
            expected_sequence.append((frame, "enter %s layer 0" % state))
        if expected_steps and expected_steps[-1][0] == frame:
            expected_sequence.append((frame, "footstep %d" % expected_steps[-1][1]))
        seen_state, seen_time, seen_pose = poses[frame]
        if seen_state != state:
            errors.append("frame %d: state %s, the model's %s" % (frame, seen_state, state))
            break
        if abs(seen_time - time) > 1e-4:
            errors.append("frame %d: %s at normalized time %.9g, the model's %.9g" % (frame, state, seen_time, time))
            break
        want = pose(state, seen_time)
        worst = float(np.max(np.abs(np.array(seen_pose) - want)))
        if worst > 1e-5:
            errors.append("frame %d: %s at %.9g: bones %s, the model's %s" % (frame, state, seen_time, seen_pose, list(want)))
            break
    if not errors and sorted(footsteps) != expected_steps:
        errors.append("footsteps %s, the model's %s" % (sorted(footsteps), expected_steps))
    if not errors and sequence != expected_sequence:
        errors.append("entries and footsteps %s, the model's %s" % (sequence, expected_sequence))
    if errors:
        print("\n".join(errors))
        return 1
    entries = sum(1 for _, what in sequence if what.startswith("enter"))
    print("ok %d %d %d" % (len(poses), len(footsteps), entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
