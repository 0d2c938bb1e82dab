#pragma once
// MurmurHash2A (32-bit, the incremental-friendly variant of MurmurHash2) and MurmurHash64A (64-bit).
// Shader and property names hash with MurmurHash2A seed 0x9747B28C, the script cache with 0xD00DD00D.
#include <cstddef>
#include <cstdint>

// Words are read little-endian from any address. The length enters the hash modulo 2^32.
uint32_t MurmurHash2A(const void* key, size_t length, uint32_t seed);
uint64_t MurmurHash64A(const void* key, size_t length, uint64_t seed);
