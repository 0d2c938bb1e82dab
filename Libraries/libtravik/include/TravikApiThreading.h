#pragma once
// The embedding API's entries for object monitors and asynchronous delegate calls (generated code calls
// the delegate pair for BeginInvoke and EndInvoke). Managed exceptions propagate from them as from the
// operations they forward to.
#include "TravikRecords.h"

extern "C" {

void travik_monitor_enter(TravikObject* object);
void travik_monitor_exit(TravikObject* object);

// `arguments`: the delegate method's arguments as object references (value types boxed). Returns the
// System.Runtime.Remoting.Messaging.AsyncResult of the call.
TravikObject* travik_delegate_begin_invoke(TravikObject* delegate, void** arguments, TravikObject* callback,
                                           TravikObject* state);
// `outArguments`: one destination address per by-reference parameter, in order.
TravikObject* travik_delegate_end_invoke(TravikObject* asyncResult, void** outArguments);
}
