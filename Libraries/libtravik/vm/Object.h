#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Stand-ins for object and string allocation, enough for string literals, custom attributes and boxed
// field values. The collector glue and the object operations take over allocation (and New's run of the
// static constructor); until then objects are zero-filled runtime memory kept for the whole process.
class Object {
 public:
  static TravikObject* New(TravikClass* klass);
  // A reference type gives the reference stored at `value`; a Nullable gives null without a value, else
  // its boxed argument; another value type a new object holding a copy of the value, after the class's
  // static constructor has run.
  static TravikObject* Box(TravikClass* klass, const void* value);
  static void* Unbox(TravikObject* object) { return reinterpret_cast<char*>(object) + sizeof(TravikObject); }
};

class String {
 public:
  // UTF-8 in; ill-formed input gives the empty string.
  static TravikString* NewLen(const char* utf8, uint32_t length);
};

}  // namespace vm
}  // namespace travik
