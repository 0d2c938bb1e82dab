#pragma once
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Threading {

// Handles travel to managed code as IntPtr: a travik::os::MutexHandle or EventHandle.
class Mutex {
 public:
  // Named mutexes are unsupported; `created` is always true.
  static void* CreateMutex_internal(bool initiallyOwned, TravikString* name, bool* created);
  // Ownership is not checked.
  static bool ReleaseMutex_internal(void* handle);
};

class NativeEventCalls {
 public:
  static void* CreateEvent_internal(bool manual, bool initial, TravikString* name, bool* created);
  static bool SetEvent_internal(void* handle);
  static bool ResetEvent_internal(void* handle);
  // Closes any handle (mutexes too); null is ignored.
  static void CloseEvent_internal(void* handle);
};

class WaitHandle {
 public:
  // -1 waits without limit; false when the time ran out.
  static bool WaitOne_internal(TravikObject* self, void* handle, int32_t ms, bool exitContext);
};

class Thread {
 public:
  // Process-wide, from 1.
  static int32_t GetNewManagedId_internal();
  static int32_t GetDomainID();
  static void Sleep_internal(int32_t ms);
  static void SetState(TravikThread* thread, int32_t bits);
  static void ClrState(TravikThread* thread, int32_t bits);
};

}  // namespace Threading
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
