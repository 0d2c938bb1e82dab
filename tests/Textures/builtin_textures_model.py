#!/usr/bin/python3
"""The generated built-in textures, computed with numpy apart from the engine.

Reads one name per input line and prints the texture's level-0 bytes in hex:
  rotation       16x16 RGBA32 rotation noise of the 128-bit xorshift seeded from 0
  halo           64x64 one byte per texel
  attenuation8   1024x1 one byte; attenuation16 the same as little-endian 16-bit values
  nhx8           256x64 one byte; nhx16 16-bit
  dither         the 256 bytes of the 16 dither patterns
"""
import sys

import numpy as np

TWO_PI = np.float32(6.2831855)


def to_byte(v):
    if v < 0:
        return 0
    if v > 1:
        return 255
    return int(np.float32(v) * np.float32(255) + np.float32(0.5))


def rotation():
    mask = 0xFFFFFFFF
    x, y, z, w = 0, 1, 0, 0
    z = (y * 1812433253 + 1) & mask
    w = (z * 1812433253 + 1) & mask
    out = bytearray()
    for _ in range(256):
        t = (x ^ (x << 11)) & mask
        x, y, z = y, z, w
        w = (w ^ (w >> 19) ^ t ^ (t >> 8)) & mask
        angle = np.float32(w & 0x7FFFFF) * np.float32(2.0 ** -23) * TWO_PI
        s, c = np.sin(angle, dtype=np.float32), np.cos(angle, dtype=np.float32)
        r = to_byte(c / 2 + 0.5)
        out += bytes((r, to_byte(0.5 - s / 2), to_byte(s / 2 + 0.5), r))
    return bytes(out)


def halo():
    n = 64
    h = n // 2
    ys, xs = np.mgrid[0:n, 0:n].astype(np.float64)
    dx = (xs - h + 0.5) / h
    dy = (ys - h + 0.5) / h
    d = dx * dx + dy * dy
    v = np.where(d > 1, 0, np.floor((1 - d) * 255 + 0.5))
    return v.astype(np.uint8).tobytes()


def attenuation(bits):
    t = np.arange(1024, dtype=np.float64) / 1024
    a = 1 / (1 + 25 * t)
    a = np.where(t >= 0.64, a * (1 - (t - 0.64) / 0.36), a)
    a = np.where(t > 1, 0, a)
    top = 65535 if bits == 16 else 255
    return np.floor(a * top + 0.5).astype("<u2" if bits == 16 else np.uint8).tobytes()


def nhx(bits):
    width, height = 256, 64
    out = np.zeros((height, width))
    for y in range(height):
        r = y / (height - 0.5)
        L = np.log2((1 - r) * 0.968 + 0.03)
        n = (10 / L) ** 2 * 0.25
        for x in range(width):
            nh = (x / (width - 1)) ** 0.25
            v = (n + 2) / 6.2831855 * nh ** n / 445.72195
            v = min(max(v, 0.0), 1.0)
            if 0 < v < 1:
                v = 12.92 * v if v <= 0.0031308 else 1.055 * v ** 0.4166667 - 0.055
            if x == width - 1 and r <= 0.05:
                v *= r / 0.05
            out[y, x] = v
    top = 65535 if bits == 16 else 255
    return np.floor(out * top + 0.5).astype("<u2" if bits == 16 else np.uint8).tobytes()


def dither():
    order = [0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5]
    patterns = [[0] * 16 for _ in range(16)]
    for i in range(8):
        for j in range(16):
            patterns[i][j] = 0xFF if order[j] < i else 0
            patterns[15 - i][j] = 0xFF if order[j] >= i else 0
    return bytes(b for p in patterns for b in p)


MODELS = {
    "rotation": rotation,
    "halo": halo,
    "attenuation8": lambda: attenuation(8),
    "attenuation16": lambda: attenuation(16),
    "nhx8": lambda: nhx(8),
    "nhx16": lambda: nhx(16),
    "dither": dither,
}

for line in sys.stdin:
    name = line.strip()
    if name:
        print(MODELS[name]().hex())
