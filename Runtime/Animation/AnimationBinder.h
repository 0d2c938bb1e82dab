#pragma once
// The property binding cache: one process-wide object, owned by the animation module, that turns a
// clip's GenericBinding plus the transform its path resolved to into a BoundProperty. It reaches plain
// float and bool fields of native components through their class's type tree, fields of script
// components through the type tree of their script class, custom bindings other modules register per
// custom type, and the active state of game objects. Each class's and each script's table of animatable
// fields is built once, on first use, sorted by the hash of the field's dotted path.
//
// Class IDs and custom types come from stored clips: one outside the cache's slots binds nothing.
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/ClassID.h"
#include "Runtime/Objects/ScriptingClassPtr.h"
#include "Runtime/Serialize/TypeTree.h"

class Transform;
class MonoBehaviour;

namespace animation {

constexpr int kPropertyClassSlots = kClassIDCount;
constexpr int kCustomBindingSlots = 26;

// The bind kinds of a BoundProperty; custom types bind with their own number (20 to 25).
enum PropertyBindKind : int32_t {
  kUnbound = 0,
  kFloatField = 5,
  kBoolField = 6,
  kGameObjectActive = 7,
  kScriptObjectReference = 9,
};

struct PropertyEntry {
  uint32_t attributeHash;
  uint32_t byteOffset;
  uint32_t bindKind;
  int32_t referenceClassID;
};
static_assert(sizeof(PropertyEntry) == 16);

// A header, an open-addressed index of the hashes, and the entries sorted by attributeHash (unsigned),
// in one block. A hash's search starts at slot (hash & indexMask) and probes onwards; a slot holds the
// byte offset from the header of the first entry with its hash, 0 when empty. At most a quarter of the
// slots are used, so a search ends at an empty slot and mostly at its first.
struct PropertyTable {
  ScriptingClassPtr scriptClass;  // null for a native class
  int32_t classID;
  uint32_t indexMask;
  uint64_t count;
  uint32_t* Index() { return reinterpret_cast<uint32_t*>(this + 1); }
  const uint32_t* Index() const { return reinterpret_cast<const uint32_t*>(this + 1); }
  PropertyEntry* Entries() { return reinterpret_cast<PropertyEntry*>(Index() + indexMask + 1); }
  const PropertyEntry* Entries() const { return reinterpret_cast<const PropertyEntry*>(Index() + indexMask + 1); }
};

// A table of entries already sorted by hash, allocated under the animation label; freed by
// DestroyPropertyTable (null is accepted).
PropertyTable* CreatePropertyTable(int32_t classID, ScriptingClassPtr scriptClass, const PropertyEntry* sorted,
                                   size_t count);
void DestroyPropertyTable(PropertyTable* table);

// The entry a binary search of the sorted entries finds for the hash (the first of equal hashes), or
// null; mostly one slot read instead of a branch per halving.
inline const PropertyEntry* FindPropertyEntry(const PropertyTable& table, uint32_t attributeHash) {
  const uint32_t* index = table.Index();
  for (uint32_t slot = attributeHash & table.indexMask;; slot = (slot + 1) & table.indexMask) {
    const uint32_t offset = index[slot];
    if (offset == 0) return nullptr;
    const auto* entry = reinterpret_cast<const PropertyEntry*>(reinterpret_cast<const uint8_t*>(&table) + offset);
    if (entry->attributeHash == attributeHash) return entry;
  }
}

// The bind kind of a type-tree field: kFloatField, kBoolField (a bool, or a UInt8 marked as one with meta
// flag 0x100), or kUnbound (anything else, and fields marked not animatable with meta flag 0x800000).
uint32_t ClassifyAnimatableField(TypeTreeIterator node);

// The CRC-32 register of a dotted field path extended by a field name ("." in between unless the
// register is the empty path's).
uint32_t AppendFieldPath(uint32_t pathRegister, const char* name);

class PropertyBindingCache {
 public:
  // The module's start-up and clean-up.
  static void Initialize();
  static void Cleanup();

  // customType below kCustomBindingSlots; the class ID is not used by the cache.
  void RegisterBinding(int32_t classID, int32_t customType, IAnimationBinding* binding);
  // The caller zeroes bound first. A value kind, or kNotBindable with bound left unbound.
  int32_t BindGeneric(const GenericBinding& binding, Transform& transform, BoundProperty& bound);
  int32_t BindObjectReference(const GenericBinding& binding, Transform& transform, BoundProperty& bound);
  // Managed classes stopped being valid: the script tables go, the class tables stay.
  void ClearScriptTables();

  uint32_t GetIsActiveAttribute() const { return m_IsActiveAttribute; }
  size_t GetScriptTableCount() const { return m_ScriptTables.size(); }
  const PropertyTable* GetClassTable(int32_t classID) const {
    return classID >= 0 && classID < kPropertyClassSlots ? m_ClassTables[classID] : nullptr;
  }

 private:
  PropertyBindingCache();
  ~PropertyBindingCache();
  int32_t BindCustom(const GenericBinding& binding, Transform& transform, BoundProperty& bound);
  int32_t BindScriptField(const GenericBinding& binding, Transform& transform, BoundProperty& bound);
  int32_t BindComponentField(const GenericBinding& binding, Transform& transform, BoundProperty& bound);
  const PropertyTable* ScriptTableFor(MonoBehaviour& behaviour);

  IAnimationBinding* m_CustomBindings[kCustomBindingSlots] = {};
  PropertyTable* m_ClassTables[kPropertyClassSlots] = {};
  dynamic_array<PropertyTable*> m_ScriptTables;
  uint32_t m_IsActiveAttribute = 0;
};

// Null before the module's start-up and after its clean-up.
PropertyBindingCache* GetPropertyBindingCache();

float GetBoundFloat(const BoundProperty& bound);
// Whether a plain field changed; custom kinds and active states never report a change.
bool SetBoundFloat(const BoundProperty& bound, float value);
int32_t GetBoundObjectReference(const BoundProperty& bound);
bool SetBoundObjectReference(const BoundProperty& bound, int32_t instanceID);

// The test of a float written to a boolean property.
inline bool BoundBoolFromFloat(float value) { return value > 0.001f || value < -0.001f; }

// The animation module's start-up and clean-up entries, handed to the module registry.
void RegisterAnimationModuleCallbacks();

}  // namespace animation
