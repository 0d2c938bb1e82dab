#include "Runtime/Foundation/Base/CRC32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> MakeCRC32Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCRC32Table = MakeCRC32Table();
// Well-known entries of the reflected table: a wrong polynomial or bit order fails here.
static_assert(kCRC32Table[1] == 0x77073096u && kCRC32Table[128] == 0xEDB88320u && kCRC32Table[255] == 0x2D02EF8Du);

}  // namespace

uint32_t CRC32Update(uint32_t state, const void* bytes, size_t length) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < length; ++i) state = kCRC32Table[(state ^ p[i]) & 0xFFu] ^ (state >> 8);
  return state;
}
