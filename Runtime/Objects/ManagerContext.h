#pragma once
// The table of global manager slots. The player subsystem owns its contents (which manager goes in
// which slot, and when); the object layer keeps the table because destroyed managers must leave it.
// Main thread only.
#include <cassert>

#include "Runtime/Objects/Object.h"

class TagManager;

constexpr int kManagerSlotCount = 27;
constexpr int kManagerSlotTagManager = 2;
constexpr int kManagerSlotDelayedCallManager = 8;

struct ManagerContext {
  Object* managers[kManagerSlotCount];
};

// Read by every frame several times over: the look-ups below are inline reads of this record.
extern constinit ManagerContext gManagerContext;

inline ManagerContext& GetManagerContext() { return gManagerContext; }
void SetManagerInContext(int index, Object* manager);  // null empties the slot
inline Object* ManagerPtrByIndex(int index) {
  assert(index >= 0 && index < kManagerSlotCount);
  return gManagerContext.managers[index];
}
inline bool IsManagerLoaded(int index) { return ManagerPtrByIndex(index) != nullptr; }

// The loading steps store whatever object the global managers file holds at a slot's path ID, so a
// damaged file can put another class in a slot. Reports that once per stored object.
void ReportManagerOfOtherClass(int index, int expectedClassID);
// The slot's manager when it is of class T, else null: what every typed getter returns.
template <class T>
inline T* ManagerOfClass(int index) {
  Object* manager = ManagerPtrByIndex(index);
  if (manager == nullptr) return nullptr;
  if (manager->GetClassID() == T::kStaticClassID) return static_cast<T*>(manager);
  ReportManagerOfOtherClass(index, T::kStaticClassID);
  return nullptr;
}

// Null while the slot is empty (before the global managers are loaded, after the manager is destroyed)
// or holds another class.
TagManager* GetTagManager();
