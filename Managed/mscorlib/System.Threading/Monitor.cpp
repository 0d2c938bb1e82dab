// System.Threading.Monitor over the runtime's object monitors.
#include "icalls/mscorlib/System.Threading/Monitor.h"
#include "mscorlib.h"
#include "vm/Exception.h"

using travik::icalls::mscorlib::System::Threading::Monitor;

// Passes enter, exit, wait and pulse calls to the runtime's monitor of the given object. Wait
// checks its arguments here before the native call, while the other entries hand theirs on as they
// are. Pulse, PulseAll and Wait end in the same native functions as the entries with `Monitor_` in
// their method names.
void System_Threading_Monitor_Enter(TravikObject*, TravikObject* obj, const MethodInfo*) { Monitor::Enter(obj); }
void System_Threading_Monitor_Exit(TravikObject*, TravikObject* obj, const MethodInfo*) { Monitor::Exit(obj); }

bool System_Threading_Monitor_Wait(TravikObject*, TravikObject* obj, int32_t millisecondsTimeout, const MethodInfo*) {
  if (obj == nullptr) travik::vm::Exception::RaiseArgumentNullException("obj");
  // -1 is the class library's infinite timeout and 0 a plain test, so the first value refused is
  // -2.
  if (millisecondsTimeout < -1) travik::vm::Exception::RaiseArgumentOutOfRangeException("millisecondsTimeout");
  return Monitor::Monitor_wait(obj, millisecondsTimeout);
}

void System_Threading_Monitor_Pulse(TravikObject*, TravikObject* obj, const MethodInfo*) { Monitor::Monitor_pulse(obj); }
void System_Threading_Monitor_PulseAll(TravikObject*, TravikObject* obj, const MethodInfo*) {
  Monitor::Monitor_pulse_all(obj);
}
bool System_Threading_Monitor_Monitor_test_synchronised(TravikObject*, TravikObject* obj, const MethodInfo*) {
  return Monitor::Monitor_test_synchronised(obj);
}
void System_Threading_Monitor_Monitor_pulse(TravikObject*, TravikObject* obj, const MethodInfo*) {
  Monitor::Monitor_pulse(obj);
}
void System_Threading_Monitor_Monitor_pulse_all(TravikObject*, TravikObject* obj, const MethodInfo*) {
  Monitor::Monitor_pulse_all(obj);
}
// Makes none of the checks of System_Threading_Monitor_Wait, so the caller must have ruled out a
// null object and a timeout below -1.
bool System_Threading_Monitor_Monitor_wait(TravikObject*, TravikObject* obj, int32_t ms, const MethodInfo*) {
  return Monitor::Monitor_wait(obj, ms);
}
