/*
 * Forwards the managed monitor calls to vm::Monitor, with one shared null check in front of them.
 */
#include "icalls/mscorlib/System.Threading/Monitor.h"

#include "vm/Exception.h"
#include "vm/Monitor.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Threading {

namespace {

// Hands the object back so that the check can wrap the argument in place. It relies on the raise
// not returning, since a null would otherwise go on to vm::Monitor.
TravikObject* Checked(TravikObject* obj) {
  if (obj == nullptr) vm::Exception::RaiseArgumentNullException("obj");
  return obj;
}

}  // namespace

void Monitor::Enter(TravikObject* obj) { vm::Monitor::Enter(Checked(obj)); }
void Monitor::Exit(TravikObject* obj) { vm::Monitor::Exit(Checked(obj)); }
bool Monitor::Monitor_test_synchronised(TravikObject* obj) { return vm::Monitor::IsLocked(Checked(obj)); }
void Monitor::Monitor_pulse(TravikObject* obj) { vm::Monitor::Pulse(Checked(obj)); }
void Monitor::Monitor_pulse_all(TravikObject* obj) { vm::Monitor::PulseAll(Checked(obj)); }
bool Monitor::Monitor_wait(TravikObject* obj, int32_t ms) { return vm::Monitor::Wait(Checked(obj), ms); }

}  // namespace Threading
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
