#pragma once
// MurmurHash2A written apart from the engine's, in Python, for the shader tests' peer scripts: a script
// is this text followed by its own lines, which call murmur2a(data, seed).
inline constexpr char kPythonMurmur2A[] = R"PY(import struct, sys

def murmur2a(data, seed):
    m = 0x5bd1e995
    mask = 0xFFFFFFFF
    def mix(h, k):
        k = (k * m) & mask
        k ^= k >> 24
        k = (k * m) & mask
        return ((h * m) & mask) ^ k
    h = seed & mask
    n = len(data) // 4
    for (k,) in struct.iter_unpack('<I', data[:n * 4]):
        h = mix(h, k)
    tail = data[n * 4:]
    t = 0
    for i, b in enumerate(tail):
        t |= b << (8 * i)
    h = mix(h, t)
    h = mix(h, len(data) & mask)
    h ^= h >> 13
    h = (h * m) & mask
    h ^= h >> 15
    return h
)PY";
