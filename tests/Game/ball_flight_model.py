"""The ball's flight after a kick, modelled apart from the engine with numpy: the physics step is
semi-implicit Euler under gravity (velocity first, then position), no drag, in single precision. Reads the trace a test wrote:
"path x y z" lines (the predicted track right after the kick) and "frame n px py pz vx vy vz bounced"
lines, one per 60 Hz frame, up to the frame of the first hard bounce. Exits non-zero with the first
disagreement beyond 1e-4."""
import sys

import numpy as np

# The engine steps in single precision; so does the model.
DT = np.float32(1.0 / 60.0)
GRAVITY = np.array([0.0, -9.81, 0.0], dtype=np.float32)
START = np.array([0.0, 1.0, 0.0], dtype=np.float32)
# Power 1 toward a point 20 away along +x: lift 10, speed 30.5.
KICK = np.array([30.5, 10.0, 0.0], dtype=np.float32)
TOLERANCE = 1e-4
KEPT = 0.6


def main(trace_path):
    path, frames = [], []
    with open(trace_path) as trace:
        for line in trace:
            kind, *values = line.split()
            if kind == "path":
                path.append([float(v) for v in values])
            elif kind == "frame":
                frames.append([float(v) for v in values])
    path = np.array(path)
    errors = []
    # The straight ground track: 60 frames of the horizontal velocity from the ball's ground point.
    track = np.array([START[0], 0.0, START[2]]) + np.outer(np.arange(60), KICK * np.array([1.0, 0.0, 1.0]) * DT)
    if path.shape != (60, 3) or np.abs(path - track).max() > TOLERANCE:
        errors.append("predicted path differs: %s" % np.abs(path - track).max())
    p, v = START.copy(), KICK.copy()
    bounced_at = None
    for row in frames:
        n, position, velocity, bounced = int(row[0]), np.array(row[1:4]), np.array(row[4:7]), row[7] == 1
        v = v + GRAVITY * DT
        p = p + v * DT
        if bounced:
            bounced_at = n
            # The contact keeps 60 % of the horizontal velocity the ball had before it.
            if abs(velocity[0] - KEPT * KICK[0]) > TOLERANCE or abs(velocity[2]) > TOLERANCE:
                errors.append("frame %d: bounce left %s" % (n, velocity))
            if abs(v[1]) <= 5.0:
                errors.append("frame %d: a bounce at vertical speed %g" % (n, v[1]))
            break
        if np.abs(position - p).max() > TOLERANCE or np.abs(velocity - v).max() > TOLERANCE:
            errors.append("frame %d: %s %s, model %s %s" % (n, position, velocity, p, v))
            break
    if bounced_at is None:
        errors.append("no bounce in %d frames" % len(frames))
    elif p[1] > 0.25 + 0.2:
        errors.append("bounce at frame %d with the model's ball %g above the pitch" % (bounced_at, p[1] - 0.25))
    if errors:
        print("\n".join(errors))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
