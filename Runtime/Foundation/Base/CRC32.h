#pragma once
// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320), the checksum of archives and asset bundles.
// A checksum is CRC32End (CRC32Update (... CRC32Update (CRC32Begin (), a), ... z)); updates may split the
// bytes anywhere.
#include <cstddef>
#include <cstdint>

constexpr uint32_t CRC32Begin() { return 0xFFFFFFFFu; }
uint32_t CRC32Update(uint32_t state, const void* bytes, size_t length);
constexpr uint32_t CRC32End(uint32_t state) { return ~state; }
