#pragma once
#include "TravikRecords.h"

namespace travik {
namespace vm {

// Static constructors, as far as field reads and boxing need them: each class's ".cctor" runs once per
// process, its own thread re-enters freely and other threads wait for it. A managed exception escaping it
// becomes System.TypeInitializationException whose message names the class by namespace and name; the
// type-name formats and the exception's inner exception come with the type-initialisation and exception
// subsystems, which take this over.
class Runtime {
 public:
  static void RunStaticConstructor(TravikClass* klass);
};

}  // namespace vm
}  // namespace travik
