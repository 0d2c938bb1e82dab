#include "vm/Delegate.h"

#include "gc/GarbageCollector.h"

namespace travik {
namespace vm {

void Delegate::Construct(TravikDelegate* delegate, TravikObject* target, void* code, const MethodInfo* method) {
  delegate->methodPointer = code;
  if (target != nullptr) gc::GarbageCollector::StoreReference(reinterpret_cast<void**>(&delegate->target), target);
  if (method != nullptr) {
    delegate->method = method;
    delegate->invoker = reinterpret_cast<void*>(method->invoker);
  }
}

}  // namespace vm
}  // namespace travik
