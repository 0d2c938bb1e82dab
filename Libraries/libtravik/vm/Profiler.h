#pragma once
#include <cstddef>
#include <cstdint>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// An observer of allocations and collector activity. The record belongs to whoever installs it and must
// outlive its installation.
struct ProfilerObserver {
  void* userData;
  uint32_t eventMask;  // kAllocationEvents, kCollectorEvents
  void (*allocation)(void* userData, TravikObject* object, TravikClass* klass);
  void (*collectorEvent)(void* userData, int eventCode, int unused);
  void (*heapResize)(void* userData, size_t newHeapSize);
};

// The hooks on every allocation path and on the collector's two callbacks. While no observer wants
// allocation events an allocation pays one test of a flag byte.
class Profiler {
 public:
  static const uint32_t kAllocationEvents = 0x80;
  static const uint32_t kCollectorEvents = 0x100;

  // Bit 7 set while some installed observer wants allocation events.
  static bool WantsAllocations() { return (__atomic_load_n(&s_AllocationFlag, __ATOMIC_RELAXED) & 0x80) != 0; }
  // Allocation paths call this only when WantsAllocations() holds.
  static void NotifyAllocation(TravikObject* object, TravikClass* klass);
  static void NotifyCollectorEvent(int eventCode);
  static void NotifyHeapResize(size_t newHeapSize);

  // The plug-in point for observers: notifications walk an immutable snapshot of the list, so an
  // observer may be installed or removed while another thread is being notified.
  static void Install(ProfilerObserver* observer);
  static void Remove(ProfilerObserver* observer);

 private:
  static uint8_t s_AllocationFlag;
};

}  // namespace vm
}  // namespace travik
