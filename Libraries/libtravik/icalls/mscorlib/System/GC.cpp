#include "icalls/mscorlib/System/GC.h"

#include "gc/GarbageCollector.h"
#include "vm/Exception.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {

void GC::SuppressFinalize(TravikObject* obj) {
  if (obj == nullptr) vm::Exception::RaiseArgumentNullException("obj");
  gc::GarbageCollector::UnregisterFinalizer(obj);
}

void GC::InternalCollect(int32_t) { gc::GarbageCollector::Collect(); }

// The collector has no generations, so the managed parameterless collect passes 0 and still collects all.
int32_t GC::get_MaxGeneration() { return 0; }

}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
