#pragma once
// A reader of current archives written in Python apart from the engine's code (struct, zlib, lzma and
// Debian's lz4) that prints what it finds; tests/Files/Archives/archive_writer.py is the matching writer.
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"

namespace archive_python {

// Input: one archive path. Output lines:
//   header <signature> <version> <total size> <file size> <flags>
//   block <uncompressed> <compressed> <flags>          per block
//   node <path> <offset> <size> <flags> <crc32>        per node, over its bytes of the stream
//   stream <length> <crc32>                            the whole uncompressed stream
inline const char* kReader = R"PY(
import struct, sys, zlib, lzma
import lz4.block

path = sys.stdin.readline().strip()
data = open(path, 'rb').read()

def cstr(at):
    end = data.index(b'\0', at)
    return data[at:end].decode('latin-1'), end + 1

sig, at = cstr(0)
assert sig in ('OrvexFS', 'OrvexWeb'), sig
version, = struct.unpack_from('>I', data, at); at += 4
assert version == 6, version
vstr, at = cstr(at)
rev, at = cstr(at)
total, csize, usize, flags = struct.unpack_from('>QIII', data, at); at += 20
header_size = at + (1 if flags & 0x100 else 0)
if flags & 0x80:
    info_at = total - csize
    data_at = header_size
else:
    info_at = header_size
    data_at = header_size + csize

def decode(kind, stored, size):
    if kind == 0:
        return stored
    if kind in (2, 3):
        return lz4.block.decompress(stored, uncompressed_size=size)
    if kind == 1:
        props = stored[0]
        dict_size, = struct.unpack_from('<I', stored, 1)
        lc, rest = props % 9, props // 9
        lp, pb = rest % 5, rest // 5
        filt = [{'id': lzma.FILTER_LZMA1, 'dict_size': dict_size, 'lc': lc, 'lp': lp, 'pb': pb}]
        out = lzma.LZMADecompressor(format=lzma.FORMAT_RAW, filters=filt).decompress(stored[5:], size)
        return out
    raise ValueError('compression type %d' % kind)

info = decode(flags & 0x3f, data[info_at:info_at + csize], usize)
assert len(info) == usize
print('header %s %d %d %d %d' % (sig, version, total, len(data), flags))
count, = struct.unpack_from('>I', info, 16)
pos = 20
blocks = []
for i in range(count):
    u, c, f = struct.unpack_from('>IIH', info, pos); pos += 10
    blocks.append((u, c, f))
    print('block %d %d %d' % (u, c, f))
nodes = []
if flags & 0x40:
    ncount, = struct.unpack_from('>I', info, pos); pos += 4
    for i in range(ncount):
        off, size, nflags = struct.unpack_from('>QQI', info, pos); pos += 20
        end = info.index(b'\0', pos)
        nodes.append((info[pos:end].decode('latin-1'), off, size, nflags))
        pos = end + 1
stream = bytearray()
at = data_at
for u, c, f in blocks:
    stored = data[at:at + c]
    assert len(stored) == c
    at += c
    kind = f & 0x3f
    if not (f & 0x40) and c == u:
        kind = 0
    part = decode(kind, stored, u)
    assert len(part) == u, (len(part), u)
    stream += part
for name, off, size, nflags in nodes:
    print('node %s %d %d %d %d' % (name, off, size, nflags, zlib.crc32(bytes(stream[off:off + size]))))
print('stream %d %d' % (len(stream), zlib.crc32(bytes(stream))))
)PY";

inline std::vector<std::string> Read(const std::string& path) {
  std::vector<std::string> lines;
  if (!python_reference::Run(kReader, path + "\n", &lines)) lines.insert(lines.begin(), "<reader failed>");
  return lines;
}

}  // namespace archive_python
