#include "icalls/mscorlib/System/Buffer.h"

#include <cstring>

#include "vm/Array.h"
#include "vm/Exception.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

bool Buffer::BlockCopyInternal(TravikArray* src, int32_t srcOffset, TravikArray* dst, int32_t dstOffset, int32_t count) {
  if (src == nullptr) vm::Exception::RaiseArgumentNullException("src");
  if (dst == nullptr) vm::Exception::RaiseArgumentNullException("dest");
  // 64-bit sums: offsets and counts near 2^31 must not wrap into a range that looks valid.
  if (static_cast<int64_t>(srcOffset) + count > vm::Array::GetByteLength(src) ||
      static_cast<int64_t>(dstOffset) + count > vm::Array::GetByteLength(dst))
    return false;
  char* from = static_cast<char*>(TravikArrayElements(src)) + srcOffset;
  char* to = static_cast<char*>(TravikArrayElements(dst)) + dstOffset;
  if (src == dst)
    memmove(to, from, static_cast<size_t>(count));
  else
    memcpy(to, from, static_cast<size_t>(count));
  return true;
}

int32_t Buffer::ByteLengthInternal(TravikArray* array) { return static_cast<int32_t>(vm::Array::GetByteLength(array)); }

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
