"""The values a float tween sends, frame by frame, worked out with numpy's float32 arithmetic apart from
the engine.

usage: tween_steps.py FRAME FRAMES  start target duration scale unscaled  ...  (five numbers a tween)
Each tween starts at a frame's start and runs FRAMES frames of FRAME seconds, the game's time scale at
scale (unscaled 1: the tween ignores it). Prints one line a tween: the values it sent, in order.
"""
import sys

import numpy as np

f32 = np.float32
frame, frames = f32(sys.argv[1]), int(sys.argv[2])
numbers = [float(v) for v in sys.argv[3:]]
for i in range(0, len(numbers), 5):
    start, target, duration, scale, unscaled = (f32(v) for v in numbers[i:i + 5])
    step = frame if unscaled else f32(frame * scale)
    sent = []
    elapsed = f32(0)
    done = False
    # The first step runs when the tween starts, then one a frame.
    for _ in range(frames + 1):
        if not elapsed < duration:
            sent.append(f32(start + f32(f32(target - start) * f32(1))))
            done = True
            break
        elapsed = f32(elapsed + step)
        fraction = np.clip(f32(elapsed / duration), f32(0), f32(1))
        sent.append(f32(start + f32(f32(target - start) * fraction)))
    print(' '.join(repr(float(v)) for v in sent))
