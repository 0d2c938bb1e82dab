/*
 * Sorts loaded objects by class into a fixed row of lists, then calls AfterLoad list by list, so
 * everything in a lower list has had its call before a higher one starts. Registration goes
 * through the stored object pointers, while both run passes look each object up again by instance
 * ID and skip those that no longer resolve. Neither run pass empties the lists; Clear does.
 */
#include "Runtime/Files/AfterLoadQueue.h"

#include <algorithm>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"

AfterLoadQueue::AfterLoadQueue(MemLabel label) {
  for (dynamic_array<Item>& list : m_Lists) list = dynamic_array<Item>(label);
}

// The result is the position in the run order, and the first match wins. The narrower tests must
// stay above the component test, or a 2D collider would get 7 instead of 6.
int AfterLoadQueue::QueueIndexOfClass(int classID) {
  if (classID == kClassIDAnimator) return 8;
  if (classID == kClassIDMonoBehaviour) return 9;
  if (classID == 156) return 1;
  if (classID == kClassIDRigidbody2D || classID == kClassIDRigidbody) return 5;
  if (IsDerivedFrom(classID, kClassIDCollider2D)) return 6;
  if (classID == kClassIDGameObject) return 7;
  if (classID == kClassIDCanvas) return 3;
  if (classID == kClassIDRectTransform) return 4;
  if (IsDerivedFrom(classID, kClassIDComponent)) return 7;
  if (IsDerivedFrom(classID, kClassIDGameManager)) return 0;
  return 2;
}

void AfterLoadQueue::Add(Object& object) {
  const int classID = object.GetCachedClassID();
  dynamic_array<Item>& list = m_Lists[QueueIndexOfClass(classID)];
  // Doubles the capacity when full: 0, 1, 2, 4, 8. The minimum of 1 gets an empty list started.
  if (list.size() == list.capacity()) list.reserve(std::max<size_t>(1, list.capacity() * 2));
  list.push_back({&object, object.GetInstanceID(), classID});
}

void AfterLoadQueue::Reserve(size_t count) {
  // Each list gets the full count because the split by class is not known here; list 0, the game
  // managers, is left to grow in Add.
  for (int i = 1; i < kListCount; ++i) m_Lists[i].reserve(count);
}

void AfterLoadQueue::RegisterAllInInstanceIDMap() {
  // Held across all lists, so another thread taking this lock sees none or all of the queue
  // registered.
  Mutex::AutoLock lock(GetObjectRegistryLock());
  for (dynamic_array<Item>& list : m_Lists)
    for (Item& item : list) item.object->SetClassIDAndRegister();
}

// The sort stays within a list, so class order still wins: ID 90 in list 2 runs before ID 5 in
// list 7.
void AfterLoadQueue::RunAfterLoadSortedByInstanceID(int mode) {
  for (dynamic_array<Item>& list : m_Lists) {
    std::sort(list.begin(), list.end(), [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
    for (const Item& item : list)
      if (Object* object = PPtr<Object>(item.instanceID).Resolve()) object->AfterLoad(mode);
  }
}

void AfterLoadQueue::RunAfterLoad(int mode, bool checkConsistency) {
  for (int i = 0; i < kListCount; ++i) {
    dynamic_array<Item>& list = m_Lists[i];
    // Only the MonoBehaviour list is sorted; the others run in their current order.
    if (i == 9) {
      std::sort(list.begin(), list.end(), [](const Item& a, const Item& b) {
        const int32_t orderA = ScriptExecutionOrderOfObject(a.instanceID);
        const int32_t orderB = ScriptExecutionOrderOfObject(b.instanceID);
        // Equal orders fall back to descending ID: 4, 9 and -2 run as 9, 4, -2.
        return orderA != orderB ? orderA < orderB : a.instanceID > b.instanceID;
      });
    }
    // The whole list is checked before its first AfterLoad, but after the AfterLoad calls of all
    // lower lists.
    if (checkConsistency)
      for (const Item& item : list)
        if (Object* object = PPtr<Object>(item.instanceID).Resolve()) object->CheckConsistency();
    for (const Item& item : list)
      if (Object* object = PPtr<Object>(item.instanceID).Resolve()) object->AfterLoad(mode);
  }
}

void AfterLoadQueue::Clear() {
  for (dynamic_array<Item>& list : m_Lists) list = dynamic_array<Item>(list.label());
}

int32_t ScriptExecutionOrderOfObject(int32_t instanceID) {
  // Script behaviours have no native type yet, so no behaviour can name a
  // script: every order is 0.
  (void)instanceID;
  return 0;
}
