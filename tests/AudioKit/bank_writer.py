# Writes a sound bank apart from the kit: "OXSB", then version 1, the sub-sound count and the table's
# offset as u32 in the byte order asked for, the table of (offset, size) u32 pairs from the bank's first
# byte, then each sub-sound's bytes as they are in its file.
#   bank_writer.py OUT little|big FILE...
import struct
import sys


def main(argv):
    out, order, files = argv[1], argv[2], argv[3:]
    mark = '<' if order == 'little' else '>'
    blobs = []
    for name in files:
        with open(name, 'rb') as f:
            blobs.append(f.read())
    table = 16
    at = table + 8 * len(blobs)
    entries = b''
    for blob in blobs:
        entries += struct.pack(mark + 'II', at, len(blob))
        at += len(blob)
    with open(out, 'wb') as f:
        f.write(b'OXSB' + struct.pack(mark + 'III', 1, len(blobs), table) + entries + b''.join(blobs))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
