#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Every managed object can serve as a lock, with no global lock anywhere. An object carries no monitor
// until it is first entered; a record from a process-wide pool is then attached to its monitor word by
// compare-and-swap, and detached and pushed back when the last owner leaves and nobody waits. Records
// are never freed, so a thread holding a stale pointer only ever sees a record, and every step re-checks
// the object's word before acting on one. Time-outs are milliseconds, -1 without limit.
class Monitor {
 public:
  static void Enter(TravikObject* object) { TryEnter(object, -1); }
  // True when the calling thread now owns the monitor. An interruption of the waiting thread propagates.
  static bool TryEnter(TravikObject* object, int32_t timeoutMs);
  // Exit, Pulse and Wait raise System.Threading.SynchronizationLockException "Object is not locked." when
  // no record is attached, "Object has not been locked by this thread." when another thread, or nobody,
  // owns it.
  static void Exit(TravikObject* object);
  // Wakes the thread that began waiting most recently.
  static void Pulse(TravikObject* object);
  // Pulses until nobody waits any more: the later waiters first.
  static void PulseAll(TravikObject* object);
  // Releases the monitor however often it was entered, waits for a pulse, then takes it back as often;
  // false only when the time ran out. An exception delivered during the wait is raised after the lock
  // is taken back.
  static bool Wait(TravikObject* object, int32_t timeoutMs);
  // Some thread owns the monitor.
  static bool IsLocked(TravikObject* object);
  // The calling thread owns the monitor.
  static bool IsOwnedByCurrentThread(TravikObject* object);
};

}  // namespace vm
}  // namespace travik
