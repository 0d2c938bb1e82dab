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
};

SearchType Classify(ScriptingClassPtr klass) {
  const int classID = RegisteredClassIDFor(klass);
  // -2: an ID that names no registered class, which matches nothing.
  if (classID != -1) return {klass, TypeKind::kEngineClass, classID >= 0 ? classID : -1};
  return {klass, ScriptingClassIsInterface(klass) ? TypeKind::kInterface : TypeKind::kScriptClass, -1};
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
      return managed != nullptr && ScriptingClassIsSubclassOf(managed, type.klass);
    }
  }
  return false;
}

class Walk {
 public:
  Walk(const SearchType& type, const ComponentSearchSettings& settings, dynamic_array<Component*>& found)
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
  dynamic_array<Component*>& m_Found;
};

ScriptingArrayPtr NewResultArray(ScriptingClassPtr elementClass, const dynamic_array<Component*>& found) {
  ScriptingArrayPtr array = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), static_cast<int>(found.size()));
  for (size_t i = 0; i < found.size(); ++i)
    ScriptingArrayStoreRef(array, static_cast<int>(i), GetScriptingWrapperForObject(found[i]));
  return array;
}

template <class T>
T& FieldAt(ScriptingObjectPtr object, ScriptingFieldPtr field) {
  return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field));
}

// The list keeps its backing array when it is long enough, so a list passed every frame costs nothing.
void FillList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const dynamic_array<Component*>& found) {
  ScriptingClassPtr listClass = ScriptingObjectGetClass(list);
  ScriptingFieldPtr itemsField = ScriptingListItemsField(listClass);
  ScriptingFieldPtr sizeField = ScriptingClassGetFieldFromName(listClass, "_size");
  ScriptingFieldPtr versionField = ScriptingClassGetFieldFromName(listClass, "_version");
  if (itemsField == nullptr || sizeField == nullptr || versionField == nullptr)
    RaiseArgumentException("The result list has to be a System.Collections.Generic.List");
  ScriptingArrayPtr& items = FieldAt<ScriptingArrayPtr>(list, itemsField);
  const int count = static_cast<int>(found.size());
  if (items == nullptr || ScriptingArrayGetLength(items) < static_cast<uint32_t>(count))
    items = ScriptingArrayNew(elementClass, sizeof(ScriptingObjectPtr), count);
  for (int i = 0; i < count; ++i) ScriptingArrayStoreRef(items, i, GetScriptingWrapperForObject(found[i]));
  for (int i = count, n = static_cast<int>(ScriptingArrayGetLength(items)); i < n; ++i)
    ScriptingArrayStoreRef(items, i, nullptr);
  FieldAt<int32_t>(list, sizeField) = count;
  FieldAt<int32_t>(list, versionField) += 1;
}

}  // namespace

ScriptingObjectPtr FindComponentsByType(const ComponentSearchSettings& settings) {
  if (settings.systemType == nullptr) RaiseArgumentException("Type cannot be null.");
  ScriptingClassPtr klass = ScriptingClassFromSystemType(settings.systemType);
  const SearchType type = Classify(klass);
  // Most searches find a handful: the temporary allocator is a stack and costs what a buffer would.
  dynamic_array<Component*> found(kMemTempAlloc);
  Walk walk(type, settings, found);
  GameObject& start = *settings.gameObject;
  Transform* transform = start.GetTransform();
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
  FillList(settings.resultList, elementClass, found);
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
