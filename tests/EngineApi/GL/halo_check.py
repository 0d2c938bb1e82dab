"""numpy's model of a frame with halos: an orthographic camera at the origin looks down +z seeing world x
and y in -1..1 over a background colour; each "halo x y s r g b" is the square of half size s around
(x, y), where the colour (bytes) is added to the background (the fall-off texture is white, the blend is
additive). Pixels within one pixel of a square's edge are not judged; the others must be exact within one
step. Writes the frame and the model as PNGs."""
import sys

import numpy as np
from PIL import Image


def main():
    path, width, height, prefix = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    words = " ".join(sys.argv[5:]).split()
    frame = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4).astype(np.int32)
    background = np.array([int(w) for w in words[1:4]])
    model = np.broadcast_to(background, (height, width, 3)).copy()
    unsure = np.zeros((height, width), dtype=bool)
    xs = (np.arange(width) + 0.5) / width * 2 - 1
    ys = (np.arange(height) + 0.5) / height * 2 - 1
    wx, wy = np.meshgrid(xs, ys)
    pixel = 2.0 / width
    i = 4
    count = 0
    while i < len(words):
        assert words[i] == "halo"
        x, y, s = (float(w) for w in words[i + 1:i + 4])
        colour = np.array([int(w) for w in words[i + 4:i + 7]])
        i += 7
        inside = (np.abs(wx - x) < s) & (np.abs(wy - y) < s)
        edge = (np.abs(np.abs(wx - x) - s) < pixel) & (np.abs(wy - y) < s + pixel)
        edge |= (np.abs(np.abs(wy - y) - s) < pixel) & (np.abs(wx - x) < s + pixel)
        model[inside] = np.minimum(model[inside] + colour, 255)
        unsure |= edge
        count += inside.sum()
    wrong = (np.abs(frame[..., :3] - model) > 1).any(axis=-1) & ~unsure
    failures = []
    if count < 50:
        failures.append("the halos cover only %d pixels" % count)
    if wrong.any():
        ys_, xs_ = np.nonzero(wrong)
        failures.append("%d pixels differ, first at (%d, %d): %s, model %s" %
                        (wrong.sum(), xs_[0], ys_[0], frame[ys_[0], xs_[0], :3].tolist(), model[ys_[0], xs_[0]].tolist()))
    Image.fromarray(frame.astype(np.uint8)[::-1], "RGBA").save(prefix + ".png")
    Image.fromarray(model.astype(np.uint8)[::-1], "RGB").save(prefix + "-model.png")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
