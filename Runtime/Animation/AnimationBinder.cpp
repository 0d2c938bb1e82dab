/*
 * Turns the bindings of animation clips into direct addresses of fields, so that playing a curve
 * can read or write a value without a search. For each native class, and each script class, a
 * table of animatable fields is built once, on first use, by running a component's own
 * serialization through a type tree generator and hashing the field paths. Binding picks a route
 * by custom type and class, finds the component on the game object and fills a BoundProperty; the
 * free functions at the end then move values through that record. One cache, made at module
 * startup and destroyed at cleanup, holds the tables.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"

namespace animation {

namespace {

// Null before the module starts and again after it stops.
PropertyBindingCache* gCache = nullptr;

constexpr uint32_t kNotAnimatableMetaFlag = 0x800000;
constexpr uint32_t kBoolByteMetaFlag = 0x100;
// The generator's offsets carry this bit when they count from the managed instance rather than
// from the component.
constexpr uint32_t kManagedOffsetBit = 0x80000000u;

// Hashes the characters without the terminating zero, so the result compares equal to a path hash
// built piece by piece in CollectAnimatableFields.
uint32_t Crc(const char* text) { return CRC32End(CRC32Update(CRC32Begin(), text, std::strlen(text))); }

// A script's top-level field that refers to an engine object: its offset and the referenced class, for
// object-reference curves. Fields of class type whose class is no engine class (plain managed objects,
// other scripts) give nothing.
bool ScriptObjectReference(ScriptingClassPtr scriptClass, const char* name, PropertyEntry& entry) {
  constexpr int kClassTypeKind = 18;
  ScriptingFieldPtr field = ScriptingClassGetFieldFromName(scriptClass, name);
  if (field == nullptr) return false;
  ScriptingTypePtr type = ScriptingFieldGetType(field);
  if (type == nullptr || ScriptingTypeGetKind(type) != kClassTypeKind) return false;
  const int classID = ScriptingClassToClassID(ScriptingClassFromType(type));
  if (classID == -1 || classID == 0 || classID == kClassIDMonoBehaviour) return false;
  // The entry is changed only once every test has passed. The offset now comes from the scripting
  // runtime, while the hash already set by the caller stays.
  entry.byteOffset = static_cast<uint32_t>(ScriptingFieldGetOffset(field));
  entry.bindKind = kScriptObjectReference;
  entry.referenceClassID = classID;
  return true;
}

// Depth first below node; native tables take fields of the component itself, script tables those of
// the managed instance (offsets with bit 31 set), with the script's object references among its
// top-level fields.
void CollectAnimatableFields(TypeTreeIterator node, uint32_t parentRegister, ScriptingClassPtr scriptClass,
                             bool topLevel, dynamic_array<PropertyEntry>& entries) {
  // This is the unfinished checksum of the path so far. Being passed by value, it lets siblings
  // continue from the same prefix: below m_LocalPosition, x and y give the hashes of
  // m_LocalPosition.x and m_LocalPosition.y.
  const uint32_t path = AppendFieldPath(parentRegister, node.Name());
  const uint32_t kind = ClassifyAnimatableField(node);
  const int32_t offset = node.ByteOffset();
  // -1 has bit 31 set too, so it must be ruled out before the managed test. Such a node gets no
  // entry, but its children are still visited.
  if (offset != -1) {
    const bool managed = (static_cast<uint32_t>(offset) & kManagedOffsetBit) != 0;
    const bool script = scriptClass != nullptr;
    PropertyEntry entry{CRC32End(path), static_cast<uint32_t>(offset) & ~kManagedOffsetBit, kind, -1};
    // A script's table takes only managed offsets and a native table only native ones, because a
    // lookup adds the offset to a single base address. The component's own native fields are
    // therefore left out of a script's table.
    if (managed == script && kind != kUnbound)
      entries.push_back(entry);
    else if (managed && script && topLevel && ScriptObjectReference(scriptClass, node.Name(), entry))
      entries.push_back(entry);
  }
  // Visited even when the node itself can be bound to nothing, since a structure has no value of
  // its own but its members may.
  for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
    CollectAnimatableFields(child, path, scriptClass, false, entries);
}

// The offsets are relative to the object's start, so a table built from one component serves
// others of the same layout. Without an instance the script class is not used for collecting, and
// native fields are gathered instead.
PropertyTable* BuildPropertyTable(int32_t classID, Object& component, ScriptingObjectPtr instance,
                                  ScriptingClassPtr scriptClass) {
  TypeTree tree(kMemTempAlloc);
  const ClassRecord* record = FindClassRecord(component.GetClassID());
  // The size comes from the component's own class, not from classID, and is 0 when that class has
  // no record.
  TypeTreeGenerator generator(tree, 0, &component, record != nullptr ? record->size : 0);
  if (instance != nullptr)
    generator.SetSecondRange(instance, static_cast<int32_t>(ScriptingClassInstanceSize(scriptClass)));
  // The component's serialization code describes its fields to the generator; this is what fills
  // the tree.
  component.VirtualTransfer(generator);
  dynamic_array<PropertyEntry> entries(kMemTempAlloc);
  for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
    CollectAnimatableFields(child, CRC32Begin(), instance != nullptr ? scriptClass : nullptr, true, entries);
  // CreatePropertyTable expects its entries in hash order.
  std::sort(entries.begin(), entries.end(),
            [](const PropertyEntry& a, const PropertyEntry& b) { return a.attributeHash < b.attributeHash; });
  return CreatePropertyTable(classID, scriptClass, entries.data(), entries.size());
}

void FreeTable(PropertyTable* table) { DestroyPropertyTable(table); }

// Adds the entry's offset to base and stores the sum as a raw address, so the record is good only
// while that object exists and stays in place. For scripts base is the managed instance while
// targetObject is the component.
inline int32_t LookupPropertyEntry(const PropertyTable& table, const GenericBinding& binding, void* base,
                                   Object* targetObject, BoundProperty& bound) {
  const PropertyEntry* entry = FindPropertyEntry(table, binding.attribute);
  if (entry == nullptr) {
    bound.bindKind = kUnbound;
    return kNotBindable;
  }
  const uint32_t kind = entry->bindKind;
  // Value curves on plain fields, the case every clip is made of: the bound record is written once and
  // the answer picked without a branch on the field's kind.
  if (binding.isPPtrCurve == 0 && (kind == kFloatField || kind == kBoolField)) {
    bound.target = static_cast<uint8_t*>(base) + entry->byteOffset;
    bound.bindKind = static_cast<int32_t>(kind);
    bound.targetObject = targetObject;
    return kind == kBoolField ? kBoundBoolValue : kBoundFloatValue;
  }
  if (binding.isPPtrCurve != 0 && kind == kScriptObjectReference) {
    bound.target = static_cast<uint8_t*>(base) + entry->byteOffset;
    bound.bindKind = static_cast<int32_t>(kind);
    bound.targetObject = targetObject;
    // An object curve gets the class of the referenced object as its answer, where a value curve
    // gets a value kind.
    return entry->referenceClassID;
  }
  // A field of the wrong kind for the curve leaves the record unbound, as if it had been bound and undone.
  bound.target = nullptr;
  bound.targetObject = nullptr;
  bound.bindKind = kUnbound;
  return kNotBindable;
}

// The first binding of a class in the process's life builds its table. Out of line and reached by a tail
// call, so the binding path itself calls nothing and keeps to scratch registers.
[[gnu::noinline, gnu::cold]] int32_t BindThroughNewClassTable(PropertyTable*& slot, const GenericBinding& binding,
                                                              Component& component, BoundProperty& bound) {
  // slot is the cache's own array element, so the table is kept for later bindings even if this
  // lookup finds nothing.
  slot = BuildPropertyTable(binding.classID, component, nullptr, nullptr);
  return LookupPropertyEntry(*slot, binding, &component, &component, bound);
}

// The first script component of the game object whose instance's class is the binding's script's class
// or derives from it; null without a script or such a component.
MonoBehaviour* FindScriptComponent(const GenericBinding& binding, GameObject& gameObject) {
  Object* script = binding.script.Get();
  // The reference may resolve to an object of another class; the cast below holds only for a
  // MonoScript.
  if (script == nullptr || !IsDerivedFrom(script->GetClassID(), kClassIDMonoScript)) return nullptr;
  ScriptingClassPtr klass = static_cast<MonoScript*>(script)->GetClass();
  if (klass == nullptr) return nullptr;
  for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
    if (!IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), kClassIDMonoBehaviour)) continue;
    auto& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
    ScriptingObjectPtr instance = behaviour.GetInstance();
    // A component without a managed instance has no fields to animate, so the search goes on to
    // the next one.
    if (instance == nullptr) continue;
    ScriptingClassPtr own = ScriptingObjectGetClass(instance);
    if (own == klass || ScriptingClassIsSubclassOf(own, klass)) return &behaviour;
  }
  return nullptr;
}

// Tables are rebuilt on first use, not when the domain is.
void RebuildNothing() {}

void ClearScriptTablesOfCache() {
  if (gCache != nullptr) gCache->ClearScriptTables();
}

void* StartAnimationModule(void* context) {
  PropertyBindingCache::Initialize();
  return context;
}

void* StopAnimationModule(void* context) {
  PropertyBindingCache::Cleanup();
  return context;
}

}  // namespace

// Puts the header, a hash index and the entries in one block. The index is open-addressed and
// holds byte offsets from the table's start; 0 can mean an empty slot because the header lies at
// offset 0.
PropertyTable* CreatePropertyTable(int32_t classID, ScriptingClassPtr scriptClass, const PropertyEntry* sorted,
                                   size_t count) {
  // The slot count is a power of two, so a mask can replace a division, and at least four times
  // the entry count: 3 entries need 12 and get 16 slots with mask 15. Empty slots therefore always
  // remain, which is what ends a probe for an absent hash.
  size_t slots = 4;
  while (slots < count * 4) slots *= 2;
  void* memory = AllocateWithLabel(sizeof(PropertyTable) + slots * sizeof(uint32_t) + count * sizeof(PropertyEntry),
                                   16, kMemAnimation, 0, __FILE__, __LINE__);
  auto* table = new (memory) PropertyTable{scriptClass, classID, static_cast<uint32_t>(slots - 1), count};
  uint32_t* index = table->Index();
  std::fill(index, index + slots, 0u);
  PropertyEntry* entries = std::copy(sorted, sorted + count, table->Entries()) - count;
  auto* base = reinterpret_cast<const uint8_t*>(table);
  // In sorted order, a hash already present keeps its first entry, as the binary search would find.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t hash = entries[i].attributeHash;
    // With mask 15 a hash of 0x1F starts at slot 15; if another hash is there, the probe wraps to
    // slot 0.
    uint32_t slot = hash & table->indexMask;
    while (index[slot] != 0 && reinterpret_cast<const PropertyEntry*>(base + index[slot])->attributeHash != hash)
      slot = (slot + 1) & table->indexMask;
    if (index[slot] == 0) index[slot] = static_cast<uint32_t>(reinterpret_cast<const uint8_t*>(entries + i) - base);
  }
  return table;
}

void DestroyPropertyTable(PropertyTable* table) {
  // Index and entries lie in the same block as the header, so one free releases them all.
  if (table != nullptr) FreeWithLabel(table, kMemAnimation);
}

// The not-animatable flag outranks the type. Of the rest, floats, bools and bytes flagged as bools
// qualify; integers, strings and structures come out as kUnbound.
uint32_t ClassifyAnimatableField(TypeTreeIterator node) {
  if ((node.Node().m_MetaFlags & kNotAnimatableMetaFlag) != 0) return kUnbound;
  const char* type = node.Type();
  if (std::strcmp(type, "float") == 0) return kFloatField;
  if (std::strcmp(type, "bool") == 0) return kBoolField;
  if (std::strcmp(type, "UInt8") == 0 && (node.Node().m_MetaFlags & kBoolByteMetaFlag) != 0) return kBoolField;
  return kUnbound;
}

uint32_t AppendFieldPath(uint32_t pathRegister, const char* name) {
  // A register still at its starting value means an empty path, so the first name gets no dot in
  // front.
  if (pathRegister != CRC32Begin()) pathRegister = CRC32Update(pathRegister, ".", 1);
  return CRC32Update(pathRegister, name, std::strlen(name));
}

// The hash of m_IsActive is computed once here, because BindGeneric compares it with each game
// object binding.
PropertyBindingCache::PropertyBindingCache() : m_ScriptTables(kMemAnimation), m_IsActiveAttribute(Crc("m_IsActive")) {}

PropertyBindingCache::~PropertyBindingCache() {
  for (PropertyTable*& table : m_ClassTables) {
    FreeTable(table);
    table = nullptr;
  }
  ClearScriptTables();
}

// Calling this again while a cache exists changes nothing, so tables already built survive.
void PropertyBindingCache::Initialize() {
  if (gCache != nullptr) return;
  void* memory = AllocateWithLabel(sizeof(PropertyBindingCache), alignof(PropertyBindingCache), kMemAnimation, 0,
                                   __FILE__, __LINE__);
  gCache = new (memory) PropertyBindingCache();
  // Script tables hold managed classes: they go whenever the scripting domain's classes do. The
  // registration outlives a clean-up; it then finds no cache.
  static bool registered = false;
  if (!registered) {
    RegisterScriptingClassCacheCallbacks(&RebuildNothing, &ClearScriptTablesOfCache);
    registered = true;
  }
}

void PropertyBindingCache::Cleanup() {
  if (gCache == nullptr) return;
  // The cache was built by placement new in labelled memory, so its destructor has to be called by
  // hand before the memory goes back under the same label.
  gCache->~PropertyBindingCache();
  FreeWithLabel(gCache, kMemAnimation);
  gCache = nullptr;
}

PropertyBindingCache* GetPropertyBindingCache() { return gCache; }

// There is one binding per custom type, shared by all classes; a later registration replaces the
// earlier one, and a number outside the slots is ignored. The cache doesn't delete the binding.
// BindGeneric and BindObjectReference read type 0 as no custom binding, so one put in slot 0 is
// not reached through them.
void PropertyBindingCache::RegisterBinding(int32_t classID, int32_t customType, IAnimationBinding* binding) {
  (void)classID;
  if (customType < 0 || customType >= kCustomBindingSlots) return;
  m_CustomBindings[customType] = binding;
}

// The list is emptied along with the tables, so the next binding of a script builds its table
// again from the classes then loaded.
void PropertyBindingCache::ClearScriptTables() {
  for (PropertyTable* table : m_ScriptTables) FreeTable(table);
  m_ScriptTables.clear();
}

// The order of tests matters: a custom type wins over the class, so a custom binding can also
// serve scripts, animators and game objects.
int32_t PropertyBindingCache::BindGeneric(const GenericBinding& binding, Transform& transform, BoundProperty& bound) {
  if (binding.customType != 0) return BindCustom(binding, transform, bound);
  if (binding.classID == kClassIDMonoBehaviour) return BindScriptField(binding, transform, bound);
  // These curves feed the animator's parameters.
  if (binding.classID == kClassIDAnimator) return kBoundFloatValue;
  if (binding.classID != kClassIDGameObject) return BindComponentField(binding, transform, bound);
  // The animated root can never be deactivated by its own clips.
  if (binding.attribute == m_IsActiveAttribute && binding.path != 0) {
    // No address is stored, since activity is changed through the game object itself; reads and
    // writes go by bindKind and targetObject.
    bound = {nullptr, kGameObjectActive, nullptr, &transform.GetGameObject()};
    return kBoundBoolValue;
  }
  return kNotBindable;
}

// Native components have no object references in their tables, so theirs can be bound only through
// a custom binding.
int32_t PropertyBindingCache::BindObjectReference(const GenericBinding& binding, Transform& transform,
                                                  BoundProperty& bound) {
  if (binding.customType != 0) return BindCustom(binding, transform, bound);
  if (binding.classID == kClassIDMonoBehaviour) return BindScriptField(binding, transform, bound);
  return kNotBindable;
}

int32_t PropertyBindingCache::BindCustom(const GenericBinding& binding, Transform& transform, BoundProperty& bound) {
  // Both come from stored clips: a custom type past the slots or a class past the registry names
  // nothing.
  if (binding.customType >= kCustomBindingSlots || binding.classID >= kPropertyClassSlots) return kNotBindable;
  IAnimationBinding* custom = m_CustomBindings[binding.customType];
  if (custom == nullptr) return kNotBindable;
  GameObject& gameObject = transform.GetGameObject();
  Object* component = binding.classID == kClassIDMonoBehaviour
                          ? static_cast<Object*>(FindScriptComponent(binding, gameObject))
                          : static_cast<Object*>(gameObject.QueryComponentByClass(binding.classID));
  if (component == nullptr) return kNotBindable;
  // Filled apart from the caller's record, which stays untouched if the binding refuses. Value
  // access reaches the custom binding only when bindKind is none of the built-in kinds, so the
  // number left here must not equal one of those.
  BoundProperty scratch{nullptr, binding.customType, custom, component};
  const int32_t kind = custom->BindValue(*component, binding, scratch);
  if (kind == kNotBindable) return kNotBindable;
  bound = scratch;
  return kind;
}

// Searches by exact class, so a derived script gets a table of its own. The caller must make sure
// that class and instance exist, as the table is built from this behaviour's instance.
const PropertyTable* PropertyBindingCache::ScriptTableFor(MonoBehaviour& behaviour) {
  ScriptingClassPtr klass = behaviour.GetClass();
  for (PropertyTable* table : m_ScriptTables)
    if (table->scriptClass == klass) return table;
  PropertyTable* table = BuildPropertyTable(kClassIDMonoBehaviour, behaviour, behaviour.GetInstance(), klass);
  m_ScriptTables.push_back(table);
  return table;
}

int32_t PropertyBindingCache::BindScriptField(const GenericBinding& binding, Transform& transform,
                                              BoundProperty& bound) {
  MonoBehaviour* behaviour = FindScriptComponent(binding, transform.GetGameObject());
  if (behaviour == nullptr || behaviour->GetClass() == nullptr) {
    bound.bindKind = kUnbound;
    return kNotBindable;
  }
  const PropertyTable* table = ScriptTableFor(*behaviour);
  // Script offsets count from the managed instance, so that is the base; the behaviour is passed
  // only as the owning object.
  return LookupPropertyEntry(*table, binding, behaviour->GetInstance(), behaviour, bound);
}

int32_t PropertyBindingCache::BindComponentField(const GenericBinding& binding, Transform& transform,
                                                 BoundProperty& bound) {
  // A class ID past the registry's slots comes from a stored clip and names nothing.
  if (binding.classID >= kPropertyClassSlots) return kNotBindable;
  Component* component = transform.GetGameObject().QueryComponentByClass(binding.classID);
  if (component == nullptr) return kNotBindable;
  // A reference to the array element, so that building a table on first use also stores it.
  PropertyTable*& table = m_ClassTables[binding.classID];
  if (table == nullptr) [[unlikely]]
    return BindThroughNewClassTable(table, binding, *component, bound);
  return LookupPropertyEntry(*table, binding, component, component, bound);
}

float GetBoundFloat(const BoundProperty& bound) {
  switch (bound.bindKind) {
    case kFloatField:
      return *static_cast<const float*>(bound.target);
    case kBoolField:
      return *static_cast<const uint8_t*>(bound.target) != 0 ? 1.0f : 0.0f;
    case kGameObjectActive:
      return static_cast<GameObject*>(bound.targetObject)->IsSelfActive() ? 1.0f : 0.0f;
    default:
      // Kinds not handled above belong to a custom binding; an unbound record without one reads as
      // 0.
      return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
  }
}

// The result says whether a plain field in memory got a different value. Activity and custom
// bindings report false even when something changed.
bool SetBoundFloat(const BoundProperty& bound, float value) {
  switch (bound.bindKind) {
    case kGameObjectActive:
      static_cast<GameObject*>(bound.targetObject)->SetActive(BoundBoolFromFloat(value));
      return false;
    case kBoolField: {
      auto* byte = static_cast<uint8_t*>(bound.target);
      const uint8_t stored = BoundBoolFromFloat(value) ? 1 : 0;
      // Compared as the stored byte, so a curve moving between values that give the same bool
      // reports no change.
      const bool changed = *byte != stored;
      *byte = stored;
      return changed;
    }
    case kFloatField: {
      auto* field = static_cast<float*>(bound.target);
      // A NaN differs from everything, itself included, so writing one reports a change each time.
      const bool changed = *field != value;
      *field = value;
      return changed;
    }
    default:
      if (bound.customBinding != nullptr) bound.customBinding->SetFloatValue(bound, value);
      return false;
  }
}

int32_t GetBoundObjectReference(const BoundProperty& bound) {
  if (bound.bindKind == kScriptObjectReference)
    return ScriptingObjectGetInstanceID(*static_cast<ScriptingObjectPtr*>(bound.target));
  return bound.customBinding != nullptr ? bound.customBinding->GetObjectReferenceValue(bound) : 0;
}

bool SetBoundObjectReference(const BoundProperty& bound, int32_t instanceID) {
  if (bound.bindKind == kScriptObjectReference) {
    auto* field = static_cast<ScriptingObjectPtr*>(bound.target);
    // The field holds a managed object, so the instance ID is first turned into its wrapper, and a
    // change is judged by comparing wrappers.
    ScriptingObjectPtr wrapper = GetScriptingWrapperForInstanceID(instanceID);
    const bool changed = *field != wrapper;
    *field = wrapper;
    return changed;
  }
  if (bound.customBinding != nullptr) bound.customBinding->SetObjectReferenceValue(bound, instanceID);
  return false;
}

// Only registers the two functions; the cache comes into being when the startup callbacks run, so
// this must be called before then.
void RegisterAnimationModuleCallbacks() {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  registry.startup.Register(&StartAnimationModule);
  registry.cleanup.Register(&StopAnimationModule);
}

}  // namespace animation
