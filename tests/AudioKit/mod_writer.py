# Writes a four-channel tracker module ("M.K.") apart from the kit: one looping sample holding one cycle
# of a sine in CYCLE bytes, played from the first row of the only pattern on channel one at the note of
# PERIOD (Amiga period units). The note sounds at 3546895 / PERIOD / CYCLE Hz.
#   mod_writer.py OUT PERIOD CYCLE
import math
import struct
import sys


def main(argv):
    out, period, cycle = argv[1], int(argv[2]), int(argv[3])
    head = b'orvex tone'.ljust(20, b'\0')
    samples = b''
    # Sample 1: length and loop in words, fine tune 0, volume 64, looping over the whole cycle.
    samples += b'sine'.ljust(22, b'\0') + struct.pack('>HBBHH', cycle // 2, 0, 64, 0, cycle // 2)
    for _ in range(30):
        samples += b'\0' * 22 + struct.pack('>HBBHH', 0, 0, 0, 0, 1)
    order = bytes([1, 127]) + bytes(128)
    row = struct.pack('>BBBB', (period >> 8) & 0x0F, period & 0xFF, 0x10, 0x00)
    pattern = row + bytes(12) + bytes(16 * 63)
    data = bytes((int(round(100 * math.sin(2 * math.pi * n / cycle))) & 0xFF) for n in range(cycle))
    with open(out, 'wb') as f:
        f.write(head + samples + order + b'M.K.' + pattern + data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
