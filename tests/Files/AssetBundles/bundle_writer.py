#!/usr/bin/python3
"""Writes asset-bundle archives for the bundle loader's tests, apart from the engine's own code.

    bundle_writer.py <folder>

Each archive wraps a serialized file written by fixture_writer.py (one PreloadData named "from-python" at
local ID 2) in an archive written by archive_writer.py. Written files:
  python_lz4.orvex      one serialized-file entry "CAB-python", LZ4 blocks (opens from disk as stored)
  python_stream.orvex   the same entry in one streamed LZMA block (must be converted before use)
  python_escape.orvex   the entry named "CAB-../../escape": a name that would leave its root
  python_noserial.orvex one entry without the serialized-file flag
  python_stripped.orvex "CAB-stripped": the same object without type trees; its types store hashes
                        (PreloadData 0x11 * 16, a script type of identity 0xab * 16 with 0x22 * 16)
  python_lz4_corrupt.orvex  python_lz4's entry in one LZ4 block whose first 64 stored bytes are 0xFF
                        tokens, which ask for literals and matches the block does not have (Debian's lz4
                        refuses the block)
and crc.txt with the CRC-32 of the archives' uncompressed data, in hexadecimal.
"""
import os
import struct
import sys
import zlib

import lz4.block

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Archives'))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'SerializedFiles'))
import archive_writer as aw  # noqa: E402
import fixture_writer as fw  # noqa: E402


def corrupt_first_block(body):
    b = bytearray(body)
    # Blocks info stored uncompressed right after the 46-byte header: a 16-byte hash, the block count,
    # then (uncompressed, compressed, flags) per block; the data follow it.
    info_size = struct.unpack(">I", b[46 - 12:46 - 8])[0]
    size, stored, flags = struct.unpack_from(">IIH", b, 46 + 20)
    assert flags & 0x3F == aw.LZ4 and stored < size, "the first block must be LZ4-compressed"
    data_start = 46 + info_size
    for i in range(data_start, data_start + min(64, stored)):
        b[i] = 0xFF
    try:
        lz4.block.decompress(bytes(b[data_start:data_start + stored]), uncompressed_size=size)
    except lz4.block.LZ4BlockError:
        return bytes(b)
    raise SystemExit("the damaged LZ4 block still decodes")


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    order = "<"
    serialized = fw.serialized_file(15, order, True, [
        (2, fw.CLASS_PRELOAD_DATA, fw.preload_data(order, True, "from-python", [], ["dep"])),
    ], [])
    stripped = fw.serialized_file(15, order, False, [
        (2, fw.CLASS_PRELOAD_DATA, fw.preload_data(order, False, "from-python", [], ["dep"])),
    ], [], type_hashes={fw.CLASS_PRELOAD_DATA: (None, b"\x11" * 16), -1: (b"\xab" * 16, b"\x22" * 16)})
    chunks = [(4096, aw.LZ4, False)] * 2 + [(None, aw.LZ4, False)]
    if len(serialized) <= 8192:
        chunks = [(None, aw.LZ4, False)]
    archives = {
        "python_lz4": aw.fs_archive([("CAB-python", serialized, 4)], chunks, bi_type=aw.LZ4),
        "python_stream": aw.fs_archive([("CAB-python", serialized, 4)], [(None, aw.LZMA, True)]),
        "python_escape": aw.fs_archive([("CAB-../../escape", serialized, 4)], chunks),
        "python_noserial": aw.fs_archive([("CAB-python", serialized, 0)], chunks),
        "python_stripped": aw.fs_archive([("CAB-stripped", stripped, 4)], [(None, aw.LZ4, False)]),
        "python_lz4_corrupt": corrupt_first_block(
            aw.fs_archive([("CAB-python", serialized, 4)], [(None, aw.LZ4, False)])),
    }
    for name, body in archives.items():
        with open(os.path.join(folder, name + ".orvex"), "wb") as f:
            f.write(body)
    with open(os.path.join(folder, "crc.txt"), "w") as f:
        f.write("%08x\n" % (zlib.crc32(serialized) & 0xFFFFFFFF))


if __name__ == "__main__":
    main()
