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

// A header with the entries behind it in one block, sorted by attributeHash (unsigned).
struct PropertyTable {
  ScriptingClassPtr scriptClass;  // null for a native class
  int32_t classID;
  uint64_t count;
  PropertyEntry* Entries() { return reinterpret_cast<PropertyEntry*>(this + 1); }
  const PropertyEntry* Entries() const { return reinterpret_cast<const PropertyEntry*>(this + 1); }
};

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
