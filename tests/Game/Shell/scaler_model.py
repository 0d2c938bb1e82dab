"""The texture scaler's independent model in numpy, single precision throughout.

  scale W H W2 H2 MODE   MODE is "bilinear" or "nearest"; stdin holds the W x H source as RGBA bytes,
                         bottom row first; stdout gets the W2 x H2 destination as little-endian 32-bit
                         floats, r g b a per pixel, bottom row first
  bench N REPEATS        the median seconds of a bilinear scale of an N/2 x N/2 source to N x N
  image PATH             the image file read with PIL: width, height and the number of distinct colours

Bilinear sampling: ratio = 1 / (W2 / (W - 1)); destination column x samples at s = x * ratio, between
columns floor(s) and floor(s) + 1 (the second clamped to the last column) with fraction s - floor(s);
rows the same; top and bottom are mixed along x first, then the two along y. Nearest sampling:
ratio = W / W2, the column is the integer part of x * ratio, the row that of y * (H / H2).
"""
import sys
import time

import numpy as np

F = np.float32


def lerp(a, b, t):
    return a + (b - a) * t


def axis(count, ratio):
    s = np.arange(count, dtype=F) * F(ratio)
    low = np.floor(s).astype(np.int64)
    return s, low, (s - low.astype(F)).astype(F)


def bilinear(src, w, h, w2, h2):
    xr = F(1) / (F(w2) / F(w - 1))
    yr = F(1) / (F(h2) / F(h - 1))
    _, x0, fx = axis(w2, xr)
    _, y0, fy = axis(h2, yr)
    x1 = np.minimum(x0 + 1, w - 1)
    y1 = np.minimum(y0 + 1, h - 1)
    grid = src.reshape(h, w, 4)
    fx = fx[None, :, None]
    fy = fy[:, None, None]
    top = lerp(grid[y0][:, x0], grid[y0][:, x1], fx)
    bottom = lerp(grid[y1][:, x0], grid[y1][:, x1], fx)
    return lerp(top, bottom, fy).astype(F)


def nearest(src, w, h, w2, h2):
    xr = F(w) / F(w2)
    yr = F(h) / F(h2)
    cols = (np.arange(w2, dtype=F) * xr).astype(np.int64)
    rows = (np.arange(h2, dtype=F) * yr).astype(np.int64)
    return src.reshape(h, w, 4)[rows][:, cols]


def main():
    command = sys.argv[1]
    if command == "scale":
        w, h, w2, h2 = (int(v) for v in sys.argv[2:6])
        raw = np.frombuffer(sys.stdin.buffer.read(), dtype=np.uint8)
        if raw.size != w * h * 4:
            sys.exit("expected %d bytes, got %d" % (w * h * 4, raw.size))
        src = raw.astype(F) / F(255)
        out = (bilinear if sys.argv[6] == "bilinear" else nearest)(src, w, h, w2, h2)
        sys.stdout.buffer.write(np.ascontiguousarray(out, dtype="<f4").tobytes())
    elif command == "bench":
        n, repeats = int(sys.argv[2]), int(sys.argv[3])
        src = np.random.default_rng(1).random((n // 2) * (n // 2) * 4, dtype=F)
        times = []
        for _ in range(repeats):
            start = time.perf_counter()
            bilinear(src, n // 2, n // 2, n, n)
            times.append(time.perf_counter() - start)
        print(sorted(times)[len(times) // 2])
    elif command == "image":
        from PIL import Image
        with Image.open(sys.argv[2]) as image:
            rgba = image.convert("RGBA")
            print(rgba.width, rgba.height, len(set(rgba.getdata())))
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
