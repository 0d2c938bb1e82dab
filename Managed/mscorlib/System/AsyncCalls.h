#pragma once
// The begin and end forms every delegate class has: the call packed with its arguments as objects (value
// arguments boxed) and queued on the runtime's thread pool, and the wait for its end, which raises what
// the call raised.
#include <initializer_list>

#include "TravikApiThreading.h"
#include "TravikRecords.h"

namespace classlib {

inline TravikObject* BeginInvoke(void* delegate, std::initializer_list<TravikObject*> arguments, void* callback, TravikObject* state) {
  void* slots[8] = {};
  size_t i = 0;
  for (TravikObject* argument : arguments) slots[i++] = argument;
  return travik_delegate_begin_invoke(static_cast<TravikObject*>(delegate), slots, static_cast<TravikObject*>(callback), state);
}

inline void EndInvoke(TravikObject* result) { travik_delegate_end_invoke(result, nullptr); }

}  // namespace classlib
