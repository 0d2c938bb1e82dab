#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Text {

class Encoding {
 public:
  // Sets `codePage` from the platform's character set (0x10000003 here: UTF-8 flagged as such); a new
  // string of the set's name only when an incoming non-zero code page found no match.
  static TravikString* InternalCodePage(int32_t* codePage);
};

}  // namespace Text
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
