#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Stand-ins for object and string allocation, enough for string literals and custom attributes. The
// collector glue and the object operations take over allocation; until then objects are zero-filled
// runtime memory kept for the whole process.
class Object {
 public:
  static TravikObject* New(TravikClass* klass);
};

class String {
 public:
  // UTF-8 in; ill-formed input gives the empty string.
  static TravikString* NewLen(const char* utf8, uint32_t length);
};

}  // namespace vm
}  // namespace travik
