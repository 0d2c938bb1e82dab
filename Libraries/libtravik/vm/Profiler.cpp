#include "vm/Profiler.h"

#include <mutex>
#include <vector>

#include "gc/GarbageCollector.h"

namespace travik {
namespace vm {

namespace {

// One published state of the observer list. Replaced whole on every change and never freed: a thread
// still walking an old list finds it intact, and installations are rare.
struct ObserverList {
  std::vector<ProfilerObserver*> observers;
};

ObserverList* g_Observers = nullptr;

// Lists replaced by a later change; kept, as a walk may still be reading one.
std::vector<ObserverList*>& Retired() {
  static auto* lists = new std::vector<ObserverList*>();
  return *lists;
}

std::mutex& ChangeMutex() {
  static auto* mutex = new std::mutex();
  return *mutex;
}

const ObserverList* Current() { return __atomic_load_n(&g_Observers, __ATOMIC_ACQUIRE); }

// Publishes the changed list and answers the allocation flag it calls for; the caller holds the change
// mutex until it has stored the flag too.
template <typename Change>
uint8_t Republish(Change change) {
  auto* next = new ObserverList();
  if (const ObserverList* current = Current()) next->observers = current->observers;
  change(next->observers);
  uint8_t flag = 0;
  for (const ProfilerObserver* observer : next->observers)
    if (observer->eventMask & Profiler::kAllocationEvents) flag = 0x80;
  ObserverList* previous = __atomic_exchange_n(&g_Observers, next, __ATOMIC_ACQ_REL);
  if (previous != nullptr) Retired().push_back(previous);
  return flag;
}

}  // namespace

uint8_t Profiler::s_AllocationFlag = 0;

void Profiler::NotifyAllocation(TravikObject* object, TravikClass* klass) {
  const ObserverList* list = Current();
  if (list == nullptr) return;
  for (const ProfilerObserver* observer : list->observers)
    if ((observer->eventMask & kAllocationEvents) && observer->allocation != nullptr)
      observer->allocation(observer->userData, object, klass);
}

void Profiler::NotifyCollectorEvent(int eventCode) {
  const ObserverList* list = Current();
  if (list == nullptr) return;
  for (const ProfilerObserver* observer : list->observers)
    if ((observer->eventMask & kCollectorEvents) && observer->collectorEvent != nullptr)
      observer->collectorEvent(observer->userData, eventCode, 0);
}

void Profiler::NotifyHeapResize(size_t newHeapSize) {
  const ObserverList* list = Current();
  if (list == nullptr) return;
  for (const ProfilerObserver* observer : list->observers)
    if ((observer->eventMask & kCollectorEvents) && observer->heapResize != nullptr)
      observer->heapResize(observer->userData, newHeapSize);
}

void Profiler::Install(ProfilerObserver* observer) {
  // The collector's notices reach observers from the first installation on; before it nobody listens.
  gc::GarbageCollector::SetEventSink(&NotifyCollectorEvent, &NotifyHeapResize);
  std::lock_guard<std::mutex> lock(ChangeMutex());
  const uint8_t flag = Republish([observer](std::vector<ProfilerObserver*>& observers) { observers.push_back(observer); });
  __atomic_store_n(&s_AllocationFlag, flag, __ATOMIC_RELAXED);
}

void Profiler::Remove(ProfilerObserver* observer) {
  std::lock_guard<std::mutex> lock(ChangeMutex());
  const uint8_t flag = Republish([observer](std::vector<ProfilerObserver*>& observers) {
    for (auto it = observers.begin(); it != observers.end(); ++it)
      if (*it == observer) {
        observers.erase(it);
        return;
      }
  });
  __atomic_store_n(&s_AllocationFlag, flag, __ATOMIC_RELAXED);
}

}  // namespace vm
}  // namespace travik
