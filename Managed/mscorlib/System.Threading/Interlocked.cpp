// System.Threading.Interlocked: compare-exchange is native; the other operations are loops over it.
#include "icalls/mscorlib/System.Threading/Interlocked.h"
#include "mscorlib.h"

using travik::icalls::mscorlib::System::Threading::Interlocked;

// Gives atomic operations on 32-bit, 64-bit and reference locations. The CompareExchange forms go
// straight to the runtime and return what the location held, so a caller knows the store happened
// when the result equals `comparand`. Increment, Decrement, Add and Exchange each pass a small
// function to Update, which retries a compare-exchange until no other thread has got in between.
int32_t System_Threading_Interlocked_CompareExchange_Int32(TravikObject*, int32_t* location1, int32_t value,
                                                           int32_t comparand, const MethodInfo*) {
  return Interlocked::CompareExchange(location1, value, comparand);
}
int64_t System_Threading_Interlocked_CompareExchange_Int64(TravikObject*, int64_t* location1, int64_t value,
                                                           int64_t comparand, const MethodInfo*) {
  return Interlocked::CompareExchange(location1, value, comparand);
}
TravikObject* System_Threading_Interlocked_CompareExchange_Object(TravikObject*, TravikObject** location1,
                                                                  TravikObject* value, TravikObject* comparand,
                                                                  const MethodInfo*) {
  // References are compared as pointers, so two equal but distinct objects do not match.
  return static_cast<TravikObject*>(
      Interlocked::CompareExchange(reinterpret_cast<void**>(location1), value, comparand));
}

namespace {

// Applies `change` atomically; returns the new value or, with `returnOld`, the value replaced.
template <typename Change>
int32_t Update(int32_t* location, Change change, bool returnOld) {
  // Only a first guess, so a relaxed load is enough: a stale value makes the compare-exchange fail
  // and costs one more round.
  int32_t seen = __atomic_load_n(location, __ATOMIC_RELAXED);
  for (;;) {
    // `change` can run several times for one update, so it must depend on its argument alone and
    // have no side effects.
    const int32_t next = change(seen);
    const int32_t found = Interlocked::CompareExchange(location, next, seen);
    if (found == seen) return returnOld ? seen : next;
    // The value found becomes the next guess. If Increment saw 5 while another thread stored 7,
    // trying 6 fails and the next round stores 8.
    seen = found;
  }
}

// Wrapping 32-bit arithmetic, as the class library's unchecked increments wrap.
int32_t WrappingAdd(int32_t a, int32_t b) {
  // Signed overflow is undefined in C++, so the sum is made unsigned: INT32_MAX plus 1 gives
  // INT32_MIN.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

int32_t System_Threading_Interlocked_Increment(TravikObject*, int32_t* location, const MethodInfo*) {
  return Update(location, [](int32_t v) { return WrappingAdd(v, 1); }, false);
}
int32_t System_Threading_Interlocked_Decrement(TravikObject*, int32_t* location, const MethodInfo*) {
  return Update(location, [](int32_t v) { return WrappingAdd(v, -1); }, false);
}
int32_t System_Threading_Interlocked_Add(TravikObject*, int32_t* location1, int32_t value, const MethodInfo*) {
  return Update(location1, [value](int32_t v) { return WrappingAdd(v, value); }, false);
}
int32_t System_Threading_Interlocked_Exchange(TravikObject*, int32_t* location1, int32_t value, const MethodInfo*) {
  return Update(location1, [value](int32_t) { return value; }, true);
}
