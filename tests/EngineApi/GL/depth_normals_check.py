"""numpy's model of a depth-normals frame: an orthographic camera sees world x and y in -1..1; each
"quad x0 y0 x1 y1 depth" (world rectangle, linear depth over the far plane) faces the camera, nearer quads
listed first. Decodes every pixel (normal in red and green, depth = blue + alpha / 255) and checks pixels
whose centre lies at least one pixel inside a quad against its depth within 1e-4 and the facing normal
within one step; pixels outside every quad keep the clear colour."""
import sys

import numpy as np


def main():
    path, width, height, prefix = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    words = " ".join(sys.argv[5:]).split()
    clear = np.array([int(v) for v in words[1:5]])
    quads = []
    i = 5
    while i < len(words):
        assert words[i] == "quad", words[i]
        quads.append([float(v) for v in words[i + 1:i + 6]])
        i += 6
    pixels = np.fromfile(path, dtype=np.uint8).reshape(height, width, 4).astype(np.float64)
    xs = (np.arange(width) + 0.5) / width * 2 - 1
    ys = (np.arange(height) + 0.5) / height * 2 - 1
    wx, wy = np.meshgrid(xs, ys)
    px = 2.0 / width
    expected = np.full((height, width), np.nan)
    outside = np.ones((height, width), dtype=bool)
    for x0, y0, x1, y1, depth in reversed(quads):
        inside = (wx > x0 + px) & (wx < x1 - px) & (wy > y0 + px) & (wy < y1 - px)
        expected[inside] = depth
        outside &= ~((wx > x0 - px) & (wx < x1 + px) & (wy > y0 - px) & (wy < y1 + px))
    decoded = pixels[..., 2] / 255.0 + pixels[..., 3] / (255.0 * 255.0)
    failures = []
    covered = ~np.isnan(expected)
    if not covered.any():
        failures.append("no quad covers a pixel")
    error = np.abs(decoded[covered] - expected[covered])
    if error.size and error.max() > 1e-4:
        failures.append("depth off by %g" % error.max())
    normal = pixels[covered][:, :2]
    if normal.size and np.abs(normal - 127.5).max() > 1.0:
        failures.append("normal off by %g steps" % np.abs(normal - 127.5).max())
    if (pixels[outside] != clear).any():
        failures.append("%d pixels outside the quads lost the clear colour" % (pixels[outside] != clear).any(axis=1).sum())
    # What a person looks at: the decoded depth as grey.
    image = (np.clip(np.nan_to_num(decoded), 0, 1) * 255).astype(np.uint8)
    try:
        import zlib, struct
        raw = b"".join(b"\x00" + bytes(row) for row in image[::-1])
        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
        png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) + \
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
        open(prefix + ".png", "wb").write(png)
    except OSError:
        pass
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
