"""The picture of textured, tinted quads blended over a cleared target, computed from a scene file alone.

    textured_quads_check.py <rgba file> <width> <height> <out prefix> <scene file>

Scene lines (pixel coordinates of the read-back, rows bottom-up, as GL's window coordinates are):
    clear <r> <g> <b> <a>
    texture <name> <width> <height> <rgba file>          rows bottom-up, as uploaded
    quad <texture> <x0> <y0> <x1> <y1> <u0> <v0> <u1> <v1> <r> <g> <b> <a>
    clip <x0> <y0> <x1> <y1>                             later quads cover only pixels centred inside
    clip none                                            later quads are not cut

A quad covers the pixels whose centres lie strictly between its edges; x0 may exceed x1 (a mirrored
quad), the coordinates follow the corners. Texels are sampled nearest, the texel colour is multiplied
by the tint (bytes / 255), and the result is blended over the target by its alpha, in scene order.
Both pictures are written as PNGs (top row first) beside the prefix; exit status 1 when a pixel differs.
"""
import sys

import numpy as np
from PIL import Image


def main(argv):
    path, width, height, prefix, scene = argv[1], int(argv[2]), int(argv[3]), argv[4], argv[5]
    actual = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4)
    target = np.zeros((height, width, 4), dtype=np.float64)
    textures = {}
    clip = None
    cx = np.arange(width) + 0.5
    cy = np.arange(height) + 0.5
    for line in open(scene):
        words = line.split()
        if not words:
            continue
        if words[0] == "clear":
            target[:, :] = [int(v) / 255.0 for v in words[1:5]]
        elif words[0] == "texture":
            w, h = int(words[2]), int(words[3])
            textures[words[1]] = np.fromfile(words[4], dtype=np.uint8).reshape(h, w, 4) / 255.0
        elif words[0] == "clip":
            clip = None if words[1] == "none" else [float(v) for v in words[1:5]]
        elif words[0] == "quad":
            texels = textures[words[1]]
            th, tw = texels.shape[:2]
            x0, y0, x1, y1, u0, v0, u1, v1 = (float(v) for v in words[2:10])
            tint = np.array([int(v) for v in words[10:14]]) / 255.0
            inside_x = (cx > min(x0, x1)) & (cx < max(x0, x1))
            inside_y = (cy > min(y0, y1)) & (cy < max(y0, y1))
            if clip is not None:
                inside_x &= (cx > clip[0]) & (cx < clip[2])
                inside_y &= (cy > clip[1]) & (cy < clip[3])
            u = u0 + (cx - x0) / (x1 - x0) * (u1 - u0)
            v = v0 + (cy - y0) / (y1 - y0) * (v1 - v0)
            tx = np.clip(np.floor(u * tw).astype(int), 0, tw - 1)
            ty = np.clip(np.floor(v * th).astype(int), 0, th - 1)
            for y in np.nonzero(inside_y)[0]:
                for x in np.nonzero(inside_x)[0]:
                    src = texels[ty[y], tx[x]] * tint
                    a = src[3]
                    target[y, x] = src * a + target[y, x] * (1 - a)
        else:
            raise ValueError(line)
    expected = np.floor(target * 255 + 0.5).astype(np.uint8)
    Image.fromarray(actual[::-1].copy(), "RGBA").save(prefix + "-actual.png")
    Image.fromarray(expected[::-1].copy(), "RGBA").save(prefix + "-expected.png")
    differing = np.argwhere(np.any(actual != expected, axis=2))
    if len(differing):
        y, x = differing[0]
        print(f"{len(differing)} pixels differ; first at ({x}, {y}): {actual[y, x]} != {expected[y, x]}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
