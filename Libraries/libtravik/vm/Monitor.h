#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Every managed object can serve as a lock. An object carries no monitor until it is first entered; a
// record from a process-wide pool is then attached to its monitor word and goes back to the pool when
// the last owner leaves and nobody waits. Records are never freed, so a thread holding a stale pointer
// only ever sees a record, and every step re-checks the object's word before acting on one.
class Monitor {
 public:
  static void Enter(TravikObject* object);
  // Raise System.Threading.SynchronizationLockException "Object is not locked." when no thread holds the
  // monitor, "Object has not been locked by this thread." when another thread does.
  static void Exit(TravikObject* object);
  static bool IsHeld(TravikObject* object);
  static bool IsOwnedByCurrentThread(TravikObject* object);
  static void Pulse(TravikObject* object);
  static void PulseAll(TravikObject* object);
  // Releases the monitor however often it was entered, waits for a pulse (-1: without limit), then takes
  // it back as often; false only when the time ran out.
  static bool Wait(TravikObject* object, int32_t milliseconds);
};

}  // namespace vm
}  // namespace travik
