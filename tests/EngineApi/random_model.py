# The script API's random functions over the engine's xorshift state, in float32 with numpy, apart from
# the engine's code. Prints one line per operation of a fixed sequence, from the state given as four
# unsigned words: floats as their bit patterns in hex, the unit-ball point as three decimal floats.
import struct
import sys

import numpy as np

MASK = 0xFFFFFFFF
state = [int(v) & MASK for v in sys.argv[1:5]]


def step():
    x, y, z, w = state
    t = (x ^ (x << 11)) & MASK
    t ^= t >> 8
    new = (w ^ (w >> 19) ^ t) & MASK
    state[0], state[1], state[2], state[3] = y, z, w, new
    return new


SCALE = np.frombuffer(struct.pack('<I', 0x34000001), dtype=np.float32)[0]


def draw():
    return np.float32(step() & 0x7FFFFF) * SCALE


def bits(value):
    return '%08x' % struct.unpack('<I', struct.pack('<f', float(np.float32(value))))[0]


def range_int(lo, hi):
    if lo < hi:
        return ((lo & MASK) + step() % ((hi - lo) & MASK)) & MASK
    if lo == hi:
        return lo & MASK
    return ((lo & MASK) - step() % ((lo - hi) & MASK)) & MASK


def signed(value):
    return value - (1 << 32) if value & 0x80000000 else value


one = np.float32(1)
for _ in range(6):
    print('value', bits(draw()))
for lo, hi in ((-2.0, 5.0), (5.0, -2.0), (3.0, 3.0), (0.25, 1e6)):
    f = draw()
    print('range', bits(f * np.float32(lo) + (one - f) * np.float32(hi)))
for lo, hi in ((0, 10), (10, 0), (-2147483648, 2147483647), (2147483647, -2147483648), (5, 5), (-7, -3)):
    print('int', signed(range_int(lo, hi)))
for _ in range(3):
    f1 = draw()
    z = (one - f1) - f1
    f2 = draw()
    angle = f2 * np.float32(0) + (one - f2) * np.float32(6.2831855)
    s = np.sqrt(one - z * z)
    f3 = draw()
    r = np.float32(f3 ** np.float32(0.33333334))
    print('sphere %.9g %.9g %.9g' % (s * np.cos(angle) * r, s * np.sin(angle) * r, z * r))
print('state', ' '.join('%08x' % v for v in state))
