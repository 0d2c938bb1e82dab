/*
 * Implements compare-and-swap on 32-bit, 64-bit and pointer-sized slots, each overload through the
 * same compiler builtin.
 */
#include "icalls/mscorlib/System.Threading/Interlocked.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Threading {

// On failure the builtin writes the value it found into the local `comparand`; on success the two
// are already equal. With 5 in the slot and a comparand of 3, the slot stays 5 and 5 is returned.
int32_t Interlocked::CompareExchange(int32_t* location, int32_t value, int32_t comparand) {
  __atomic_compare_exchange_n(location, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

int64_t Interlocked::CompareExchange(int64_t* location, int64_t value, int64_t comparand) {
  __atomic_compare_exchange_n(location, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

void* Interlocked::CompareExchange(void** location, void* value, void* comparand) {
  __atomic_compare_exchange_n(location, &comparand, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

}  // namespace Threading
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
