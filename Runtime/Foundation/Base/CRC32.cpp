#include "Runtime/Foundation/Base/CRC32.h"

#include <zlib.h>

// zlib keeps the checksum finished between calls, where ours keeps it inverted: the two forms are one
// complement apart. zlib's own loop reads several bytes a step, which a downloaded bundle's check over
// every byte needs.
uint32_t CRC32Update(uint32_t state, const void* bytes, size_t length) {
  if (length == 0) return state;
  return ~static_cast<uint32_t>(crc32_z(~state, static_cast<const Bytef*>(bytes), length));
}
