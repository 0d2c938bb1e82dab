#pragma once
// GC handles: 32-bit names through which native code and the class library keep managed objects alive
// (normal, pinned) or observe them (weak). Bits 0-2 hold the handle type + 1, bits 3-31 the slot; 0 is
// never a valid handle.
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace gc {

// The class library's handle type values.
enum class HandleType : int32_t { kWeak = 0, kWeakTrackResurrection = 1, kNormal = 2, kPinned = 3 };

class GCHandle {
 public:
  static uint32_t New(TravikObject* object, bool pinned);
  static uint32_t NewWeakRef(TravikObject* object, bool trackResurrection);
  // typeIndex 0-3 makes a handle of that type; -1 retargets `handle` and returns it; anything else 0.
  static uint32_t NewOfType(TravikObject* object, uint32_t handle, int32_t typeIndex);
  static TravikObject* GetTarget(uint32_t handle);
  static void Free(uint32_t handle);
  static int32_t GetType(uint32_t handle) { return static_cast<int32_t>(handle & 7) - 1; }
};

}  // namespace gc
}  // namespace travik
