/*
 * Exposes monitor locking and asynchronous delegate calls under C linkage, forwarding each call
 * straight to Monitor or ThreadPool with no state of its own.
 */
#include "TravikApiThreading.h"
#include "vm/Monitor.h"
#include "vm/ThreadPool.h"

extern "C" {

void travik_monitor_enter(TravikObject* object) { travik::vm::Monitor::Enter(object); }
void travik_monitor_exit(TravikObject* object) { travik::vm::Monitor::Exit(object); }

// The casts check nothing, so the caller must pass a real delegate object and an array of object
// references.
TravikObject* travik_delegate_begin_invoke(TravikObject* delegate, void** arguments, TravikObject* callback,
                                           TravikObject* state) {
  return travik::vm::ThreadPool::BeginInvoke(reinterpret_cast<TravikDelegate*>(delegate),
                                             reinterpret_cast<TravikObject**>(arguments), callback, state);
}

TravikObject* travik_delegate_end_invoke(TravikObject* asyncResult, void** outArguments) {
  return travik::vm::ThreadPool::EndInvoke(reinterpret_cast<TravikAsyncResult*>(asyncResult), outArguments);
}
}
