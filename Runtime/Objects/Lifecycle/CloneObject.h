#pragma once
// Deep copies of objects. A game object is copied with all its components and its whole child
// hierarchy, a component as part of a copy of its game object, any other object alone. Every clone is
// first created empty and paired with its source in a table; then each source's data goes through its
// own streamed writer into memory and is read back into its clone, and every reference inside the
// copied set is redirected to the matching clone. References to objects outside the set stay as they
// are.
//
// Main thread only. Creating the clones runs under the object-registry lock; copying, naming and
// waking run outside it.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Serialize/ReferenceRemapper.h"

class GameObject;
class Object;
class Transform;

// The transfer flags of a copy: structural links are left out by the writer and the remapper; the reader
// gets the extra bit of the in-memory path as well.
constexpr uint32_t kCloneWriteFlags = 0x4000;
constexpr uint32_t kCloneReadFlags = 0x10004000;
// What AwakeClones hands to the after-load step.
constexpr int kCloneAfterLoadMode = 4;

struct TempRemapPair {
  int32_t source;
  int32_t clone;
};

// Filled in creation order, then sorted ascending by source ID; lookups are lower-bound searches.
class TempRemapTable {
 public:
  TempRemapTable() : m_Pairs(kMemTempAlloc) {}

  void Reserve(size_t count) { m_Pairs.reserve(count); }
  void Append(int32_t source, int32_t clone) { m_Pairs.push_back(TempRemapPair{source, clone}); }
  void Sort();
  // The clone paired with source; 0 when source is not in the table. Valid after Sort.
  int32_t Find(int32_t source) const;
  void Clear() { m_Pairs.clear(); }

  size_t Size() const { return m_Pairs.size(); }
  const TempRemapPair& operator[](size_t index) const { return m_Pairs[index]; }
  const TempRemapPair* begin() const { return m_Pairs.begin(); }
  const TempRemapPair* end() const { return m_Pairs.end(); }

 private:
  dynamic_array<TempRemapPair> m_Pairs;
};

// A source ID of the table becomes its clone's ID; any other ID stays.
class RemapFunctorTempRemapTable : public GenerateIDFunctor {
 public:
  explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(&table) {}
  int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

 private:
  const TempRemapTable* m_Table;
};

// The copy, renamed with "(Clone)" and woken. Null when the object is null or a class of the copied set
// cannot be produced; nothing of a failed copy stays behind.
Object* CloneObject(Object* object);
// A copy whose root is placed at the world position and then the world rotation, woken.
Object* InstantiateObject(Object* object, const Vector3f& position, const Quaternionf& rotation);
// As InstantiateObject, but not woken: the caller keeps the table and calls AwakeClones on it later.
Object* InstantiateObjectWithTable(Object* object, const Vector3f& position, const Quaternionf& rotation,
                                   TempRemapTable& table);
// The copy itself, without renaming or waking.
Object* CloneObjectWithTable(Object* object, TempRemapTable& table);
// Clears every clone's hide flags and runs its after-load step.
void AwakeClones(const TempRemapTable& table);

// The inner steps, in the order the copy runs them.
// Every clone created empty and the table filled and sorted; false (and nothing created) when a class
// cannot be produced.
bool CreateCloneSet(Object& object, TempRemapTable& table);
// The game object's clone with its components and child hierarchy; returns the clone transform, or null
// when the source has none. The caller holds the object-registry lock. On a class that cannot be
// produced, failed is set and the walk stops; what was made is in the table.
Transform* CopyGameObjectHierarchy(GameObject& source, Transform* sourceTransform, TempRemapTable& table,
                                   bool& failed);
// A new object of the source's class; script components get the source's script first. Null when the
// class cannot be produced. The caller holds the object-registry lock.
Object* CreateEmptyCopy(Object& source);

// The after-load queue of the file layer wakes a batch in its class order (game managers, assets, rect
// transforms, ..., script behaviours last). Until it installs its runner, clones are woken in table
// order.
using AfterLoadBatchRunner = void (*)(Object* const* objects, size_t count, int mode, bool checkConsistency);
void SetAfterLoadBatchRunner(AfterLoadBatchRunner runner);
