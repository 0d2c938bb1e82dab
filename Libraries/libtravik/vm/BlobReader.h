#pragma once
#include <cstdint>

namespace travik {
namespace vm {

// Decodes the constants of the metadata's default-value data.
class BlobReader {
 public:
  // 0 on success, -1 for kinds it does not read. Integral and floating kinds copy their width; a string
  // (0x0E) is a 32-bit byte length and that many UTF-8 bytes, stored as a new managed string (null for a
  // null blob); class, object, generic-instance and vector kinds store a null reference.
  static int ReadConstant(uint8_t kind, const uint8_t* blob, void* value);
};

}  // namespace vm
}  // namespace travik
