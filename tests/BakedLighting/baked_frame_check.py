"""What the baked lighting frame (Content/BakedData/, both scenes loaded) must show, from the values its
descriptions state, worked out apart from the engine.

    baked_frame_check.py <rgba file> <width> <height> <output prefix> <second scene's description>

The read-back's first row is the bottom of the screen. An orthographic camera of size 1 sees world x and
y in -1..1. The first scene's quad shows its 8x8 soft lightmap whole; the second scene's quad its 4x4
one through the scale-offset (0.5, 0.5, 0.25, 0.5); both read texels by nearest and draw the alpha as
grey. The sphere draws the blend of its four probes at its centre (barycentric weights solved here)
through the second-order basis the probe-lit shader evaluates, at the sphere's true normal. Pixels near
the sphere's silhouette are skipped: there the mesh's facets stand away from the true sphere. Writes
<prefix>.expected.png and <prefix>.got.png; exit status 1 when a compared channel differs by more than 2.
"""
import sys

import numpy as np
from PIL import Image

BACKGROUND = np.array([0, 0, 64], dtype=np.float64)


def probes(path):
    """The positions and the 27 coefficients of each probe line of the second scene's description."""
    rows = []
    for line in open(path):
        words = line.split()
        if words and words[0] == "probe":
            rows.append([float(v) for v in words[1:]])
    rows = np.array(rows)
    return rows[:, :3], rows[:, 3:]


def soft(size, u, v):
    """The soft texture's alpha byte at the nearest texel of (u, v)."""
    x = np.clip(np.floor(u * size), 0, size - 1)
    y = np.clip(np.floor(v * size), 0, size - 1)
    dx = (x + 0.5 - size / 2.0) / (size / 2.0)
    dy = (y + 0.5 - size / 2.0) / (size / 2.0)
    return np.round(np.clip(1.0 - np.sqrt(dx * dx + dy * dy), 0.0, 1.0) * 255.0)


def basis(n):
    x, y, z = n[..., 0], n[..., 1], n[..., 2]
    return np.stack([np.ones_like(x), y, z, x, x * y, y * z, 3.0 * z * z - 1.0, x * z, x * x - y * y], axis=-1)


def main(argv):
    path, width, height, prefix, description = argv[1], int(argv[2]), int(argv[3]), argv[4], argv[5]
    got = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4)[..., :3].astype(np.float64)
    x = -1.0 + (np.arange(width) + 0.5) * 2.0 / width
    y = -1.0 + (np.arange(height) + 0.5) * 2.0 / height
    wx, wy = np.meshgrid(x, y)
    expected = np.ones((height, width, 3)) * BACKGROUND
    compared = np.ones((height, width), dtype=bool)

    near = (wx > -0.875) & (wx < -0.125) & (wy > 0.125) & (wy < 0.875)
    grey = soft(8, (wx + 0.875) / 0.75, (wy - 0.125) / 0.75)
    expected[near] = grey[near][:, None]
    far = (wx > 0.125) & (wx < 0.875) & (wy > 0.125) & (wy < 0.875)
    grey = soft(4, 0.5 * (wx - 0.125) / 0.75 + 0.25, 0.5 * (wy - 0.125) / 0.75 + 0.5)
    expected[far] = grey[far][:, None]

    centre, radius = np.array([0.0, -0.5, 0.0]), 0.4375
    positions, coefficients = probes(description)
    corners = np.stack([positions[i] - positions[3] for i in range(3)], axis=1)
    weights = np.linalg.solve(corners, centre - positions[3])
    weights = np.append(weights, 1.0 - weights.sum())
    blend = weights @ coefficients  # 27 values: red, green, blue
    dx, dy = wx - centre[0], wy - centre[1]
    d = np.sqrt(dx * dx + dy * dy)
    inside = d <= 0.8 * radius
    n = np.stack([dx, dy, -np.sqrt(np.maximum(radius * radius - d * d, 0.0))], axis=-1) / radius
    b = basis(n)
    light = np.stack([b @ blend[9 * k:9 * k + 9] for k in range(3)], axis=-1)
    expected[inside] = np.round(np.clip(light[inside], 0.0, 1.0) * 255.0)
    compared &= ~((d > 0.8 * radius) & (d < radius + 1.5 * 2.0 / width))

    Image.fromarray(expected[::-1].astype(np.uint8)).save(prefix + ".expected.png")
    Image.fromarray(got[::-1].astype(np.uint8)).save(prefix + ".got.png")
    off = (np.abs(got - expected).max(axis=-1) > 2) & compared
    print(f"weights {' '.join(f'{w:.4f}' for w in weights)}; largest difference "
          f"{int(np.abs(got - expected)[compared].max())}; {int(off.sum())} pixels off")
    if off.any():
        row, col = np.argwhere(off)[0]
        print(f"pixel ({col}, {row}) is {got[row, col].tolist()}, expected {expected[row, col].tolist()}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
