#include "Runtime/Mono/Bindings/ComponentSearchBindings.h"

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

enum class TypeKind { kEngineClass, kScriptClass, kInterface };

// A script asks for the same type over and over: the last answer is kept, for the scripting manager
// that gave it (its instance ID is never reused, so a new manager never meets an old answer).
struct LastClassID {
  const Object* manager = nullptr;
  int32_t managerID = 0;
  ScriptingClassPtr klass = nullptr;
  int classID = -1;
  // The type record of the System.Type object the class came from, when it came from one (else null).
  ScriptingTypePtr type = nullptr;
};
LastClassID gLastClassID;  // main thread only

// A System.Type object holds its runtime type record right after the object header (what the runtime's
// class-from-type-object call reads). The record is permanent metadata, so it can key the cache where
// the type object itself, which the collector may free and its address be reused, cannot.
struct SystemTypeObject {
  TravikObject header;
  ScriptingTypePtr type;
};

// The class ID of a registered engine class; -1 for script classes and interfaces, -2 for an ID that
// names no registered class (the non-class IDs of value types among them), which matches nothing.
int RegisteredClassIDFor(ScriptingClassPtr klass) {
  const Object* manager = ManagerPtrByIndex(kManagerSlotMonoManager);
  if (manager == nullptr) return -1;
  if (klass == gLastClassID.klass && manager == gLastClassID.manager && manager->GetInstanceID() == gLastClassID.managerID)
    return gLastClassID.classID;
  int classID = GetScriptingManager().ClassIDForClass(klass);
  if (classID >= kClassIDCount || (classID >= 0 && FindClassRecord(classID) == nullptr)) classID = -2;
  gLastClassID = {manager, manager->GetInstanceID(), klass, classID, nullptr};
  return classID;
}

// The same from the type object: a repeated type skips the runtime's type-to-class step.
int RegisteredClassIDForSystemType(ScriptingObjectPtr systemType) {
  const ScriptingTypePtr type = reinterpret_cast<const SystemTypeObject*>(systemType)->type;
  const Object* manager = ManagerPtrByIndex(kManagerSlotMonoManager);
  if (manager == nullptr) return -1;
  if (type != nullptr && type == gLastClassID.type && manager == gLastClassID.manager &&
      manager->GetInstanceID() == gLastClassID.managerID)
    return gLastClassID.classID;
  const int classID = RegisteredClassIDFor(ScriptingClassFromSystemType(systemType));
  gLastClassID.type = type;
  return classID;
}

// The requested type, classified once per search.
struct SearchType {
  ScriptingClassPtr klass;
  TypeKind kind;
  int classID;  // engine classes only; -1 when the ID names no registered class (matches nothing)
  bool cached;  // whether the search caches hold for this search (see SearchCaches)
  ScriptingTypePtr typeRecord;  // the type record of the type object that named the class, when kept
};

SearchType ClassifyUncached(ScriptingClassPtr klass) {
  const int classID = RegisteredClassIDFor(klass);
  // -2: an ID that names no registered class, which matches nothing.
  if (classID != -1) return {klass, TypeKind::kEngineClass, classID >= 0 ? classID : -1, false, nullptr};
  return {klass, ScriptingClassIsInterface(klass) ? TypeKind::kInterface : TypeKind::kScriptClass, -1, false, nullptr};
}

// Layout and event code asks for a handful of types in turn (a few interfaces, a few classes) for every
// element on every pass: the answers that only depend on metadata are kept here. Classes, their
// interfaces and their class IDs never change while one scripting manager lives, so the tables hold for
// the manager that filled them and are emptied when another one takes its slot (its instance ID is never
// reused). Main thread only, as the searches are.
class SearchCaches {
 public:
  // Empties the tables unless they were filled for the scripting manager now in its slot; false when
  // there is none (nothing may then be kept).
  bool Validate() {
    const Object* manager = ManagerPtrByIndex(kManagerSlotMonoManager);
    if (manager == nullptr) return false;
    const int32_t id = manager->GetInstanceID();
    if (manager != m_Manager || id != m_ManagerID) {
      *this = SearchCaches();
      m_Manager = manager;
      m_ManagerID = id;
    }
    return true;
  }

  // The type a type object names; its type record (permanent metadata, unlike the object) finds a kept
  // answer without the runtime's type-to-class step.
  SearchType Classify(ScriptingObjectPtr systemType) {
    const ScriptingTypePtr record = reinterpret_cast<const SystemTypeObject*>(systemType)->type;
    if (record != nullptr)
      for (const SearchType& known : m_Types)
        if (known.typeRecord == record) return known;
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    for (SearchType& known : m_Types)
      if (known.klass == klass && klass != nullptr) return known;
    SearchType type = ClassifyUncached(klass);
    type.cached = true;
    type.typeRecord = record;
    m_Types[m_NextType] = type;
    m_NextType = (m_NextType + 1) % kTypeCount;
    return type;
  }

  // Whether the managed class implements (or derives from) the interface.
  bool Implements(ScriptingClassPtr managed, ScriptingClassPtr interfaceClass) {
    const uintptr_t mixed = reinterpret_cast<uintptr_t>(managed) ^ (reinterpret_cast<uintptr_t>(interfaceClass) >> 3);
    Pair& slot = m_Pairs[(mixed ^ (mixed >> 7) ^ (mixed >> 13)) % kPairCount];
    if (slot.managed != managed || slot.interfaceClass != interfaceClass)
      slot = {managed, interfaceClass, ScriptingClassIsSubclassOf(managed, interfaceClass)};
    return slot.implements;
  }

  // The offsets of a core-library List`1's backing array, size and version; false when the class is
  // not such a list.
  bool ListOffsets(ScriptingClassPtr listClass, int& items, int& size, int& version) {
    if (listClass != m_ListClass || m_ListClass == nullptr) {
      ScriptingFieldPtr itemsField = ScriptingListItemsField(listClass);
      ScriptingFieldPtr sizeField = ScriptingClassGetFieldFromName(listClass, "_size");
      ScriptingFieldPtr versionField = ScriptingClassGetFieldFromName(listClass, "_version");
      if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr) return false;
      m_ListClass = listClass;
      m_Items = ScriptingFieldGetOffset(itemsField);
      m_Size = ScriptingFieldGetOffset(sizeField);
      m_Version = ScriptingFieldGetOffset(versionField);
    }
    items = m_Items;
    size = m_Size;
    version = m_Version;
    return true;
  }

 private:
  static constexpr int kTypeCount = 8;
  static constexpr size_t kPairCount = 64;
  struct Pair {
    ScriptingClassPtr managed = nullptr;
    ScriptingClassPtr interfaceClass = nullptr;
    bool implements = false;
  };

  const Object* m_Manager = nullptr;
  int32_t m_ManagerID = 0;
  SearchType m_Types[kTypeCount] = {};
  int m_NextType = 0;
  Pair m_Pairs[kPairCount];
  ScriptingClassPtr m_ListClass = nullptr;
  int m_Items = 0, m_Size = 0, m_Version = 0;
};
SearchCaches gSearchCaches;  // main thread only

// A rebuilt or released class cache (a reload of the scripts) forgets every kept answer too.
void ForgetSearchAnswers() {
  gSearchCaches = SearchCaches();
  gLastClassID = LastClassID();
}

SearchType Classify(ScriptingObjectPtr systemType) {
  static const bool registered = [] {
    RegisterScriptingClassCacheCallbacks(&ForgetSearchAnswers, &ForgetSearchAnswers);
    return true;
  }();
  (void)registered;
  return gSearchCaches.Validate() ? gSearchCaches.Classify(systemType) : ClassifyUncached(ScriptingClassFromSystemType(systemType));
}

bool Matches(const SearchType& type, const GameObject& gameObject, int index) {
  const int componentClassID = gameObject.GetComponentClassIDAtIndex(index);
  switch (type.kind) {
    case TypeKind::kEngineClass:
      return type.classID >= 0 && IsDerivedFrom(componentClassID, type.classID);
    case TypeKind::kScriptClass: {
      if (componentClassID != kClassIDMonoBehaviour) return false;
      ScriptingClassPtr scriptClass = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(index)).GetClass();
      return scriptClass != nullptr && ScriptingClassHasParent(scriptClass, type.klass);
    }
    case TypeKind::kInterface: {
      ScriptingClassPtr managed =
          componentClassID == kClassIDMonoBehaviour
              ? static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(index)).GetClass()
              : GetScriptingManager().ClassForClassID(componentClassID);
      if (managed == nullptr) return false;
      return type.cached ? gSearchCaches.Implements(managed, type.klass) : ScriptingClassIsSubclassOf(managed, type.klass);
    }
  }
  return false;
}

// The components a search found. Most searches find a handful: those stay in place, and only a longer
// run goes to the temporary allocator.
class FoundComponents {
 public:
  void push_back(Component* component) {
    if (m_Size < kInline)
      m_Inline[m_Size] = component;
    else
      m_More.push_back(component);
    ++m_Size;
  }
  size_t size() const { return m_Size; }
  bool empty() const { return m_Size == 0; }
  Component* operator[](size_t i) const { return i < kInline ? m_Inline[i] : m_More[i - kInline]; }

 private:
  static constexpr size_t kInline = 16;
  Component* m_Inline[kInline];
  size_t m_Size = 0;
  dynamic_array<Component*> m_More{kMemTempAlloc};
};

class Walk {
 public:
  Walk(const SearchType& type, const ComponentSearchSettings& settings, FoundComponents& found)
      : m_Type(type), m_Settings(settings), m_Found(found) {}

  // False once a single-result search has its match.
  bool Test(GameObject& gameObject) {
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
      if (!Matches(m_Type, gameObject, i)) continue;
      m_Found.push_back(&gameObject.GetComponentAtIndex(i));
      if (m_Settings.singleResult) return false;
    }
    return true;
  }

  // Depth first in child order; a skipped child's subtree is skipped with it.
  bool Children(Transform& transform) {
    for (int i = 0; i < transform.GetChildCount(); ++i) {
      Transform& child = transform.GetChild(i);
      GameObject* gameObject = child.GetGameObjectPtr();
      if (gameObject == nullptr || !(m_Settings.includeInactive || gameObject->IsSelfActive())) continue;
      if (!Test(*gameObject) || !Children(child)) return false;
    }
    return true;
  }

  // Up to the root; an inactive ancestor is passed over and the walk goes on above it.
  void Parents(Transform* transform) {
    for (; transform != nullptr; transform = transform->GetParent()) {
      GameObject* gameObject = transform->GetGameObjectPtr();
      if (gameObject == nullptr || !(m_Settings.includeInactive || gameObject->IsActive())) continue;
      if (!Test(*gameObject)) return;
    }
  }

 private:
  const SearchType& m_Type;
  const ComponentSearchSettings& m_Settings;
  FoundComponents& m_Found;
};

ScriptingArrayPtr NewResultArray(ScriptingClassPtr elementClass, const FoundComponents& found) {
  ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), static_cast<int>(found.size()));
  for (size_t i = 0; i < found.size(); ++i)
    ScriptingArrayStoreRef(array, static_cast<int>(i), GetScriptingWrapperForObject(found[i]));
  return array;
}

template <class T>
T& FieldAt(ScriptingObjectPtr object, int offset) {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

// The list keeps its backing array when it is long enough, so a list passed every frame costs nothing.
void FillList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const FoundComponents& found, bool cached) {
  ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
  int itemsOffset = 0, sizeOffset = 0, versionOffset = 0;
  bool isList;
  if (cached) {
    isList = gSearchCaches.ListOffsets(listClass, itemsOffset, sizeOffset, versionOffset);
  } else {
    ScriptingFieldPtr itemsField = ScriptingListItemsField(listClass);
    ScriptingFieldPtr sizeField = ScriptingClassGetFieldFromName(listClass, "_size");
    ScriptingFieldPtr versionField = ScriptingClassGetFieldFromName(listClass, "_version");
    isList = itemsField != nullptr && sizeField != nullptr && versionField != nullptr;
    if (isList) {
      itemsOffset = ScriptingFieldGetOffset(itemsField);
      sizeOffset = ScriptingFieldGetOffset(sizeField);
      versionOffset = ScriptingFieldGetOffset(versionField);
    }
  }
  if (!isList) RaiseArgumentException("The result list has to be a System.Collections.Generic.List");
  ScriptingArrayPtr& items = FieldAt<ScriptingArrayPtr>(list, itemsOffset);
  const int count = static_cast<int>(found.size());
  if (items == nullptr || ScriptingArrayGetLength(items) < static_cast<uint32_t>(count))
    items = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), count);
  for (int i = 0; i < count; ++i) ScriptingArrayStoreRef(items, i, GetScriptingWrapperForObject(found[i]));
  for (int i = count, n = static_cast<int>(ScriptingArrayGetLength(items)); i < n; ++i)
    ScriptingArrayStoreRef(items, i, nullptr);
  FieldAt<int32_t>(list, sizeOffset) = count;
  FieldAt<int32_t>(list, versionOffset) += 1;
}

}  // namespace

ScriptingObjectPtr FindComponentsByType(const ComponentSearchSettings& settings) {
  if (settings.systemType == nullptr) RaiseArgumentException("Type cannot be null.");
  const SearchType type = Classify(settings.systemType);
  ScriptingClassPtr klass = type.klass;
  FoundComponents found;
  Walk walk(type, settings, found);
  GameObject& start = *settings.gameObject;
  // Only the hierarchy walks need the transform: a search of one object's own components skips its lookup.
  Transform* transform = settings.recursive ? start.GetTransform() : nullptr;
  if (settings.recursive && settings.searchParents && transform != nullptr) {
    // Upwards the starting object too is tested only when it is active in the hierarchy.
    walk.Parents(transform);
  } else if (walk.Test(start) && settings.recursive && transform != nullptr) {
    // Downwards the starting object is tested whatever its activity.
    walk.Children(*transform);
  }
  if (settings.singleResult) return found.empty() ? nullptr : GetScriptingWrapperForObject(found[0]);
  ScriptingClassPtr elementClass = settings.useSearchTypeAsArrayType ? klass : GetCoreScriptingClasses().component;
  if (settings.resultList == nullptr) return reinterpret_cast<ScriptingObjectPtr>(NewResultArray(elementClass, found));
  FillList(settings.resultList, elementClass, found, type.cached);
  return nullptr;
}

namespace {

// Everything but a repeated engine class: classification, the search over script classes and
// interfaces. Kept out of line so that the repeated case needs no stack frame of its own.
[[gnu::noinline]] ScriptingObjectPtr GetComponentSlowPath(GameObject& gameObject, ScriptingObjectPtr systemType) {
  if (systemType == nullptr) RaiseArgumentException("Type cannot be null.");
  const int classID = RegisteredClassIDForSystemType(systemType);
  if (classID >= 0) return GetScriptingWrapperForObject(gameObject.QueryComponentByClass(classID));
  ComponentSearchSettings settings;
  settings.gameObject = &gameObject;
  settings.systemType = systemType;
  settings.singleResult = true;
  settings.includeInactive = true;
  settings.useSearchTypeAsArrayType = true;
  return FindComponentsByType(settings);
}

// A script asks for one engine class over and over: the last answer's class ID, still valid for the
// scripting manager in its slot, goes straight to the native query, and a bound wrapper is read in place.
// Forced into the two bindings: a call of its own here costs as much as the checks it holds.
[[gnu::always_inline]] inline ScriptingObjectPtr GetComponentFast(GameObject& gameObject, ScriptingObjectPtr systemType) {
  if (systemType != nullptr) [[likely]] {
    const ScriptingTypePtr type = reinterpret_cast<const SystemTypeObject*>(systemType)->type;
    if (type != nullptr && type == gLastClassID.type && gLastClassID.classID >= 0) [[likely]] {
      const Object* manager = ManagerPtrByIndex(kManagerSlotMonoManager);
      if (manager != nullptr && manager == gLastClassID.manager && manager->GetInstanceID() == gLastClassID.managerID) [[likely]] {
        Component* found = gameObject.QueryComponentByClass(gLastClassID.classID);
        if (found == nullptr) return nullptr;
        if (void* cached = found->GetCachedScriptingObject()) return static_cast<ScriptingObjectPtr>(cached);
        return GetScriptingWrapperForObject(found);
      }
    }
  }
  return GetComponentSlowPath(gameObject, systemType);
}

}  // namespace

ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType) {
  return GetComponentFast(gameObject, systemType);
}

bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value) {
  if (!gameObject.IsActive()) return false;
  const int32_t gameObjectID = gameObject.GetInstanceID();
  bool received = false;
  // The count is read at every step: components that a handler adds are reached too.
  for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
    if (gameObject.GetComponentClassIDAtIndex(i) != kClassIDMonoBehaviour) continue;
    auto& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
    if (behaviour.GetInstance() == nullptr) continue;
    ScriptingMethodPtr method = behaviour.FindMethod(methodName);
    if (method == nullptr) continue;
    InvokeMethodOrCoroutine(behaviour, method, value);
    if (PPtr<GameObject>(gameObjectID).Get() == nullptr) return true;
    received = true;
  }
  return received;
}

bool SendMessageUpwardsFromGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value) {
  // Each step starts again from an instance ID, so a handler may destroy any of the ancestors.
  int32_t current = gameObject.GetInstanceID();
  bool received = false;
  while (GameObject* visited = PPtr<GameObject>(current).Get()) {
    Transform* transform = visited->GetTransform();
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    const int32_t parentID = parent != nullptr && parent->GetGameObjectPtr() != nullptr
                                 ? parent->GetGameObjectPtr()->GetInstanceID() : 0;
    received |= SendMessageToGameObject(*visited, methodName, value);
    if (PPtr<GameObject>(current).Get() != nullptr) {
      // The handler may have moved the object: its parent now is the next one.
      transform = visited->GetTransform();
      parent = transform != nullptr ? transform->GetParent() : nullptr;
      current = parent != nullptr && parent->GetGameObjectPtr() != nullptr ? parent->GetGameObjectPtr()->GetInstanceID() : 0;
    } else {
      current = parentID;
    }
    if (current == 0) break;
  }
  return received;
}

bool BroadcastMessageFromGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value) {
  const int32_t self = gameObject.GetInstanceID();
  bool received = SendMessageToGameObject(gameObject, methodName, value);
  GameObject* still = PPtr<GameObject>(self).Get();
  if (still == nullptr) return received;
  Transform* transform = still->GetTransform();
  if (transform == nullptr) return received;
  dynamic_array<int32_t> children(kMemTempAlloc);
  children.reserve(static_cast<size_t>(transform->GetChildCount()));
  for (int i = 0; i < transform->GetChildCount(); ++i)
    if (GameObject* child = transform->GetChild(i).GetGameObjectPtr()) children.push_back(child->GetInstanceID());
  for (int32_t id : children)
    if (GameObject* child = PPtr<GameObject>(id).Get()) received |= BroadcastMessageFromGameObject(*child, methodName, value);
  return received;
}

// Bindings.

namespace {

ScriptingObjectPtr& ResultSlot(void* oneFurtherThanResult) {
  return *reinterpret_cast<ScriptingObjectPtr*>(static_cast<char*>(oneFurtherThanResult) - sizeof(ScriptingObjectPtr));
}

[[gnu::always_inline]] inline ScriptingObjectPtr FastPathInto(GameObject* gameObject, ScriptingObjectPtr type, void* oneFurtherThanResult) {
  ScriptingObjectPtr result = gameObject != nullptr ? GetComponentFast(*gameObject, type) : nullptr;
  ResultSlot(oneFurtherThanResult) = result;
  return result;
}

ComponentSearchSettings Search(ScriptingObjectPtr self, ScriptingObjectPtr type) {
  ComponentSearchSettings settings;
  settings.gameObject = ScriptingObjectToNative<GameObject>(self);
  settings.systemType = type;
  return settings;
}

// The options argument is not consulted: a message without receiver is dropped in silence.
template <bool (*Deliver)(GameObject&, const char*, ScriptingObjectPtr)>
void DeliverFromComponent(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value) {
  Component* component = ScriptingObjectToNative<Component>(self);
  GameObject* gameObject = component->GetGameObjectPtr();
  if (gameObject == nullptr) return;
  Deliver(*gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

}  // namespace

ScriptingObjectPtr Component_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                         void* oneFurtherThanResult) {
  Component* component = ScriptingObjectToNativeOrNull<Component>(self);
  if (component == nullptr) {
    ResultSlot(oneFurtherThanResult) = nullptr;
    RaiseNullExceptionObject(self);
  }
  return FastPathInto(component->GetGameObjectPtr(), type, oneFurtherThanResult);
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                          void* oneFurtherThanResult) {
  GameObject* gameObject = ScriptingObjectToNativeOrNull<GameObject>(self);
  if (gameObject == nullptr) {
    ResultSlot(oneFurtherThanResult) = nullptr;
    RaiseNullExceptionObject(self);
  }
  return FastPathInto(gameObject, type, oneFurtherThanResult);
}

void Component_CUSTOM_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                   ScriptingObjectPtr resultList) {
  Component* component = ScriptingObjectToNative<Component>(self);
  GameObject* gameObject = component->GetGameObjectPtr();
  if (gameObject == nullptr) return;
  ComponentSearchSettings settings;
  settings.gameObject = gameObject;
  settings.systemType = type;
  settings.resultList = resultList;
  settings.includeInactive = true;
  FindComponentsByType(settings);
}

void Component_CUSTOM_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                  int32_t) {
  DeliverFromComponent<&SendMessageToGameObject>(self, methodName, value);
}

void Component_CUSTOM_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                         ScriptingObjectPtr value, int32_t) {
  DeliverFromComponent<&SendMessageUpwardsFromGameObject>(self, methodName, value);
}

void Component_CUSTOM_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                       int32_t) {
  DeliverFromComponent<&BroadcastMessageFromGameObject>(self, methodName, value);
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type) {
  ComponentSearchSettings settings = Search(self, type);
  settings.singleResult = true;
  settings.includeInactive = true;
  settings.useSearchTypeAsArrayType = true;
  return FindComponentsByType(settings);
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                            bool includeInactive) {
  ComponentSearchSettings settings = Search(self, type);
  settings.singleResult = true;
  settings.recursive = true;
  settings.includeInactive = includeInactive;
  return FindComponentsByType(settings);
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type) {
  ComponentSearchSettings settings = Search(self, type);
  settings.singleResult = true;
  settings.recursive = true;
  settings.searchParents = true;
  return FindComponentsByType(settings);
}

ScriptingObjectPtr GameObject_CUSTOM_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                           bool useSearchTypeAsArrayReturnType, bool recursive,
                                                           bool includeInactive, bool reverse,
                                                           ScriptingObjectPtr resultList) {
  ComponentSearchSettings settings = Search(self, type);
  settings.useSearchTypeAsArrayType = useSearchTypeAsArrayReturnType;
  settings.recursive = recursive;
  settings.includeInactive = includeInactive;
  settings.searchParents = reverse;
  settings.resultList = resultList;
  return FindComponentsByType(settings);
}

void GameObject_CUSTOM_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                   int32_t) {
  GameObject* gameObject = ScriptingObjectToNative<GameObject>(self);
  SendMessageToGameObject(*gameObject, ScriptingStringToStdString(methodName).c_str(), value);
}

namespace {

const InternalCallEntry kComponentSearchCalls[] = {
#include "Runtime/Mono/Bindings/ComponentSearchBindings.inc"
};
const InternalCallRegistrationUnit gComponentSearchCalls(kComponentSearchCalls);

}  // namespace
