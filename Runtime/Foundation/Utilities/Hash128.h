#pragma once
// A 16-byte hash (content and type hashes of serialized data), printed byte by byte in memory order.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"

struct Hash128 {
  uint8_t bytes[16] = {};
  friend bool operator==(const Hash128&, const Hash128&) = default;

  static const char* GetTypeString() { return "Hash128"; }

  // Sixteen single bytes in hash order: object data never byte-swaps a hash, so a big-endian file holds
  // the same bytes as a little-endian one.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    static constexpr const char* kByteNames[16] = {
        "bytes[0]", "bytes[1]", "bytes[2]",  "bytes[3]",  "bytes[4]",  "bytes[5]",  "bytes[6]",  "bytes[7]",
        "bytes[8]", "bytes[9]", "bytes[10]", "bytes[11]", "bytes[12]", "bytes[13]", "bytes[14]", "bytes[15]"};
    for (int i = 0; i < 16; ++i) transfer.Transfer(bytes[i], kByteNames[i]);
  }
};
static_assert(sizeof(Hash128) == 16);

// 32 lower-case hex digits, two per byte from byte 0 to 15.
EngineString Hash128ToString(const Hash128& hash);
// The text of the hash whose memory holds the four words in that order, each in the machine's (little-
// endian) byte order: (0x01234567, 0, 0, 0) gives "67452301" and 24 zeros.
EngineString Hash128FromInts(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
