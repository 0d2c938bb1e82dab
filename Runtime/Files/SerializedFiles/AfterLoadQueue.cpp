#include "Runtime/Files/SerializedFiles/AfterLoadQueue.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/PrefetchForWrite.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ShardedInstanceIDMap.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

// Ascending instance ID. The IDs of a batch are unique, so every correct sort gives the same order; a
// large list (a whole file's objects, which arrive in the loading map's bucket order) is sorted by the
// bits of its IDs in at most three passes instead of by comparisons.
void SortByInstanceID(dynamic_array<AfterLoadQueue::Item>& list) {
  using Item = AfterLoadQueue::Item;
  const auto byID = [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; };
  if (std::is_sorted(list.begin(), list.end(), byID)) return;
  if (list.size() < 256) {
    std::sort(list.begin(), list.end(), byID);
    return;
  }
  constexpr int kDigitBits = 11;
  constexpr uint32_t kDigitMask = (1u << kDigitBits) - 1;
  // Flipping the sign bit orders signed IDs as unsigned keys.
  const auto key = [](const Item& item) { return static_cast<uint32_t>(item.instanceID) ^ 0x80000000u; };
  dynamic_array<Item> scratch(list.label());
  scratch.resize_uninitialized(list.size());
  Item* from = list.data();
  Item* to = scratch.data();
  const size_t count = list.size();
  for (int shift = 0; shift < 32; shift += kDigitBits) {
    size_t starts[kDigitMask + 1] = {};
    for (size_t i = 0; i < count; ++i) ++starts[(key(from[i]) >> shift) & kDigitMask];
    // A digit every ID shares (the high bits of a batch, mostly) leaves the order as it is.
    if (starts[(key(from[0]) >> shift) & kDigitMask] == count) continue;
    size_t at = 0;
    for (size_t& start : starts) {
      const size_t n = start;
      start = at;
      at += n;
    }
    for (size_t i = 0; i < count; ++i) to[starts[(key(from[i]) >> shift) & kDigitMask]++] = from[i];
    std::swap(from, to);
  }
  if (from != list.data()) std::memcpy(static_cast<void*>(list.data()), from, count * sizeof(Item));
}

}  // namespace

AfterLoadQueue::AfterLoadQueue(MemLabel label) {
  for (dynamic_array<Item>& list : m_Lists) list = dynamic_array<Item>(label);
}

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
  if (classID != m_LastClassID) {
    m_LastListIndex = QueueIndexOfClass(classID);
    m_LastClassID = classID;
  }
  dynamic_array<Item>& list = m_Lists[m_LastListIndex];
  if (list.size() == list.capacity()) list.reserve(std::max<size_t>(1, list.capacity() * 2));
  list.push_back({&object, object.GetInstanceID(), classID});
}

void AfterLoadQueue::Reserve(size_t count) {
  for (int i = 1; i < kListCount; ++i) m_Lists[i].reserve(count);
}

void AfterLoadQueue::RegisterAllInInstanceIDMap() {
  size_t count = 0;
  ShardedInstanceIDMap::Batch batch;
  // The items keep their objects' IDs: counting by them leaves the objects, which the loading thread
  // wrote last and which no cache of this core holds, untouched until they are entered.
  for (const dynamic_array<Item>& list : m_Lists) {
    count += list.size();
    for (const Item& item : list) batch.Add(item.instanceID);
  }
  if (count == 0) return;
  {
    ObjectRegistryLock::AutoLock lock(GetObjectRegistryLock());
    // The map grows once for the whole batch instead of doubling its way up.
    ShardedInstanceIDMap& map = GetInstanceIDMap();
    map.Reserve(batch);
    // Each entry writes its object and its bucket, both far apart from the previous one's: the lines of
    // the entries a few items on are fetched for writing meanwhile, so that the misses overlap.
    for (dynamic_array<Item>& list : m_Lists) {
      const size_t size = list.size();
      Item* items = list.data();
      for (size_t i = 0; i < size; ++i) {
        if (i + kRegisterLookahead < size) {
          const Item& ahead = items[i + kRegisterLookahead];
          PrefetchForWrite(ahead.object);
          map.PrefetchForInsertion(ahead.instanceID);
        }
        items[i].object->SetClassIDAndRegister();
      }
    }
  }
  ShardedInstanceIDMap::FreeRetired(batch);
}

void AfterLoadQueue::RepairReadHierarchy() {
  dynamic_array<Transform*> transforms(kMemTempAlloc);
  for (const dynamic_array<Item>& list : m_Lists) {
    for (const Item& item : list) {
      if (item.classID == kClassIDGameObject)
        static_cast<GameObject*>(item.object)->AddMissingTransformAfterRead();
      else if (IsDerivedFrom(item.classID, kClassIDTransform))
        transforms.push_back(static_cast<Transform*>(item.object));
    }
  }
  Transform::RepairReadLinks(transforms.data(), transforms.size());
}

void AfterLoadQueue::RunAfterLoadSortedByInstanceID(int mode) {
  RepairReadHierarchy();
  for (dynamic_array<Item>& list : m_Lists) {
    SortByInstanceID(list);
    WakeList(list, mode);
  }
}

void AfterLoadQueue::RunAfterLoad(int mode, bool checkConsistency) {
  RepairReadHierarchy();
  for (int i = 0; i < kListCount; ++i) {
    dynamic_array<Item>& list = m_Lists[i];
    if (i == 9) {
      std::sort(list.begin(), list.end(), [](const Item& a, const Item& b) {
        const int32_t orderA = ScriptExecutionOrderOfObject(a.instanceID);
        const int32_t orderB = ScriptExecutionOrderOfObject(b.instanceID);
        return orderA != orderB ? orderA < orderB : a.instanceID > b.instanceID;
      });
    }
    if (checkConsistency)
      for (const Item& item : list)
        if (Object* object = PPtr<Object>(item.instanceID).Resolve()) object->CheckConsistency();
    WakeList(list, mode);
  }
}

void AfterLoadQueue::WakeList(const dynamic_array<Item>& list, int mode) {
  // Each wake-up resolves its ID and calls into its object: the objects a few items on are fetched
  // meanwhile, so that their misses overlap instead of coming one after the other.
  const size_t size = list.size();
  const Item* items = list.data();
  for (size_t i = 0; i < size; ++i) {
    if (i + kRegisterLookahead < size) __builtin_prefetch(items[i + kRegisterLookahead].object);
    if (Object* object = PPtr<Object>(items[i].instanceID).Resolve()) object->AfterLoad(mode);
  }
}

void AfterLoadQueue::Clear() {
  for (dynamic_array<Item>& list : m_Lists) list = dynamic_array<Item>(list.label());
}

void AfterLoadQueue::ClearKeepingMemory() {
  // A list that stayed empty holds only what Reserve gave it, which the next batch may not need.
  for (dynamic_array<Item>& list : m_Lists) {
    if (list.empty())
      list = dynamic_array<Item>(list.label());
    else
      list.clear();
  }
  m_LastClassID = -1;
  m_LastListIndex = 0;
}

int32_t ScriptExecutionOrderOfObject(int32_t instanceID) {
  // Script behaviours have no native type yet, so no behaviour can name a
  // script: every order is 0.
  (void)instanceID;
  return 0;
}
