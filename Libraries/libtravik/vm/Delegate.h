#pragma once
#include "TravikDelegateRecords.h"

namespace travik {
namespace vm {

class Delegate {
 public:
  // Stores the code; the target and the method (with its invoker) only when given.
  static void Construct(TravikDelegate* delegate, TravikObject* target, void* code, const MethodInfo* method);
};

}  // namespace vm
}  // namespace travik
