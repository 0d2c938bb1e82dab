"""numpy's model of a camera depth texture packed into 8-bit RGBA (value = r + g / 255 + b / 255^2 +
a / 255^3): a camera at the origin looks down +z with clip planes "near n far f", orthographic seeing
world x and y in -1..1, or perspective with a vertical field of view of "fov" degrees (square target).
Each "quad x0 y0 x1 y1 z" faces the camera, nearer quads listed first. A pixel whose centre lies at least
one pixel inside a quad holds the quad's window depth, (z - n) / (f - n) orthographic and
f (z - n) / ((f - n) z) in perspective, within 1e-4; pixels off every quad hold the cleared 1."""
import sys

import numpy as np


def main():
    path, width, height, prefix = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    words = " ".join(sys.argv[5:]).split()
    values, quads = {}, []
    i = 0
    while i < len(words):
        if words[i] == "quad":
            quads.append([float(v) for v in words[i + 1:i + 6]])
            i += 6
        else:
            values[words[i]] = float(words[i + 1])
            i += 2
    n, f = values["near"], values["far"]
    pixels = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4).astype(np.float64) / 255.0
    decoded = pixels[..., 0] + pixels[..., 1] / 255.0 + pixels[..., 2] / 255.0 ** 2 + pixels[..., 3] / 255.0 ** 3
    sx = (np.arange(width) + 0.5) / width * 2 - 1
    sy = (np.arange(height) + 0.5) / height * 2 - 1
    wx, wy = np.meshgrid(sx, sy)
    expected = np.full((height, width), np.nan)
    outside = np.ones((height, width), dtype=bool)
    for x0, y0, x1, y1, z in reversed(quads):
        if "fov" in values:
            # The quad's rectangle on the screen, in the same -1..1 units as the pixel centres.
            t = np.tan(np.radians(values["fov"]) / 2) * z
            x0, y0, x1, y1 = x0 / t, y0 / t, x1 / t, y1 / t
            depth = f * (z - n) / ((f - n) * z)
        else:
            depth = (z - n) / (f - n)
        px = 2.0 / width
        inside = (wx > x0 + px) & (wx < x1 - px) & (wy > y0 + px) & (wy < y1 - px)
        expected[inside] = depth
        outside &= ~((wx > x0 - px) & (wx < x1 + px) & (wy > y0 - px) & (wy < y1 + px))
    expected[outside] = 1.0
    judged = ~np.isnan(expected)
    failures = []
    if (judged & ~outside).sum() < 100:
        failures.append("the quads cover only %d pixels" % (judged & ~outside).sum())
    error = np.abs(decoded - expected)
    error[~judged] = 0
    if error.max() > 1e-4:
        y, x = np.unravel_index(np.argmax(error), error.shape)
        failures.append("depth off by %g at (%d, %d): %g, not %g" % (error.max(), x, y, decoded[y, x], expected[y, x]))
    for message in failures:
        print(message)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
