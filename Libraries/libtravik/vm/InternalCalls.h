#pragma once
#include "TravikRecords.h"

namespace travik {
namespace vm {

// Engine natives register here by full managed name ("Namespace.Class::Method") before the runtime
// starts; afterwards the table is only read, so it has no lock.
class InternalCalls {
 public:
  // A name registered again keeps its key and takes the new function.
  static void Add(const char* name, TravikMethodPointer function);
  // The whole name first, then the name cut at its first "(".
  static TravikMethodPointer Resolve(const char* name);
};

}  // namespace vm
}  // namespace travik
