/*
 * Pairs native engine objects with managed wrappers, and lets scripts destroy and search for those
 * objects. A wrapper request first reads the pointer cached on the object; on a miss it creates an
 * instance of the nearest managed class and binds it under the registry lock, where another thread
 * may have won. The search takes the same path, so it can create wrappers for objects scripts
 * never touched. The hook functions at the end give lower layers untyped access to managed code,
 * and are installed and cleared as sets.
 */
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <cstring>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Objects/Lifecycle/UnloadUnusedAssets.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

constexpr int kHideFlagHideAndDontSave = 4;

}  // namespace

ScriptingObjectPtr GetScriptingWrapperForObject(Object* object) {
  if (object == nullptr) return nullptr;
  // The common case, one read and no lock: the wrapper is published with a release store after its
  // fields were written.
  if (void* cached = object->GetCachedScriptingObject()) return static_cast<ScriptingObjectPtr>(cached);
  const int classID = object->GetCachedClassID();
  if (classID == kClassIDMonoBehaviour) return nullptr;  // its wrapper is only ever its script instance
  ScriptingObjectPtr wrapper = NewScriptingWrapperForClassID(classID);
  if (wrapper == nullptr) return nullptr;
  // Creation runs without the lock, so two threads can each hold a fresh wrapper for one object.
  // Return the bound one, which may not be the one made here.
  return BindScriptingWrapper(wrapper, object);
}

ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object) {
  LockObjectRegistry();
  // The caller's unlocked check may be stale by now; without this second test a later wrapper
  // would replace one that scripts already hold.
  if (void* bound = object->GetCachedScriptingObject()) {
    // Another thread was first; the new wrapper is left to the collector.
    UnlockObjectRegistry();
    return static_cast<ScriptingObjectPtr>(bound);
  }
  ScriptingObjectSetCachedPtr(wrapper, object);
  ScriptingObjectSetInstanceID(wrapper, object->GetInstanceID());
  // Must stay the last of the three writes: from here on another thread can pick up the wrapper
  // without taking the lock.
  object->SetCachedScriptingObject(wrapper);
  UnlockObjectRegistry();
  return wrapper;
}

ScriptingObjectPtr GetScriptingWrapperForInstanceID(int32_t instanceID) {
  if (instanceID == 0) return nullptr;
  return GetScriptingWrapperForObject(PPtr<Object>(instanceID).Resolve());
}

ScriptingObjectPtr NewScriptingWrapperForClassID(int classID) {
  ScriptingManager* manager = GetScriptingManagerPtr();
  if (manager == nullptr) return nullptr;
  // Ends at the first ancestor with a managed class, or at kClassIDObject, which is itself looked
  // up before giving up. The starting ID must therefore be kClassIDObject or descend from it. If
  // only the grandparent has a managed class, the third pass returns its instance.
  for (int current = classID;; current = Object::GetSuperClassID(current)) {
    if (ScriptingClassPtr klass = manager->ClassForClassID(current)) return manager->NewObjectOfClass(klass);
    if (current == kClassIDObject) return nullptr;
  }
}

ScriptingObjectPtr GetOrCreateScriptingObjectInHandle(uint32_t* slot, ScriptingClassPtr klass) {
  if (slot == nullptr) return nullptr;
  if (*slot != 0) {
    if (ScriptingObjectPtr target = ScriptingGCHandleGetTarget(*slot)) return target;
    // The handle has lost its object but is still allocated, so it is freed before the slot is
    // reused. Zeroing the slot keeps a failed creation below from leaving a freed handle in it.
    ScriptingGCHandleFree(*slot);
    *slot = 0;
  }
  ScriptingObjectPtr object = ScriptingObjectNew(klass);
  if (object == nullptr) return nullptr;
  *slot = ScriptingGCHandleNew(object);
  // klass must begin with the ScriptingHandleObject layout. The object keeps the slot's address,
  // not the handle's value, so the slot must not move while the object uses it.
  reinterpret_cast<ScriptingHandleObject*>(object)->nativeHandle = slot;
  return object;
}

int ScriptingClassToClassID(ScriptingClassPtr klass) {
  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  if (core.object == nullptr || klass == nullptr) return -1;
  int result = -1;
  // Climbs towards core.object and returns the first name that matches an engine class of the
  // right kind. For a script Enemy derived from MonoBehaviour, with no engine class called Enemy,
  // the second pass returns kClassIDMonoBehaviour.
  for (ScriptingClassPtr current = klass; current != nullptr && ScriptingClassIsSubclassOf(current, core.object);
       current = ScriptingClassGetParent(current)) {
    const char* name = ScriptingClassGetName(current);
    // ScriptableObject is looked up as the native MonoBehaviour class, so its name is swapped
    // first. The namespace test keeps a user's own class of that name out of the swap.
    if (std::strcmp(name, "ScriptableObject") == 0 && std::strcmp(ScriptingClassGetNamespace(current), "OrvexEngine") == 0)
      name = "MonoBehaviour";
    const int classID = ClassNameToID(name);
    const bool isScript = (core.monoBehaviour != nullptr && ScriptingClassIsSubclassOf(current, core.monoBehaviour)) ||
                          (core.scriptableObject != nullptr && ScriptingClassIsSubclassOf(current, core.scriptableObject));
    if (classID >= 0 && classID < kClassIDCount) {
      // A script named like an engine class (a user's "Camera") is no camera.
      if (IsDerivedFrom(classID, kClassIDMonoBehaviour) == isScript) return classID;
      result = -1;
    }
  }
  return result;
}

// Destruction.

namespace {

void DisableBehavioursOf(GameObject& gameObject) {
  for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
    Component& component = gameObject.GetComponentAtIndex(i);
    if (IsDerivedFrom(component.GetCachedClassID(), kClassIDBehaviour)) static_cast<Behaviour&>(component).SetEnabled(false);
  }
}

}  // namespace

void DestroyObjectFromScripting(int32_t instanceID, float delaySeconds) {
  if (!IsPlaying()) {
    ORVEX_LOG_ERROR(
        "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want "
        "to destroy something in edit mode. Since this will destroy objects permanently.");
    return;
  }
  Object* object = PPtr<Object>(instanceID).Resolve();
  if (object == nullptr) return;
  // Zero and negative delays count as immediate. With a positive delay nothing is disabled here,
  // so behaviours keep running until the queued destruction is due.
  if (delaySeconds <= 0.0f) {
    const int classID = object->GetCachedClassID();
    if (IsDerivedFrom(classID, kClassIDBehaviour)) {
      static_cast<Behaviour*>(object)->SetEnabled(false);
    } else if (IsDerivedFrom(classID, kClassIDGameObject)) {
      GameObject& gameObject = *static_cast<GameObject*>(object);
      DisableBehavioursOf(gameObject);
      // One level only: the children's own children stop when their destruction reaches them.
      if (Transform* transform = gameObject.QueryComponent<Transform>())
        for (int i = 0; i < transform->GetChildCount(); ++i)
          if (GameObject* child = transform->GetChild(i).GetGameObjectPtr()) DisableBehavioursOf(*child);
    }
  }
  DestroyObjectDelayed(object, delaySeconds);
}

void DestroyObjectFromScriptingImmediate(Object* object) { DestroyObjectImmediate(object, false); }

// The object search.

namespace {

// Objects that are neither game objects nor components have no active state and count as active; a
// component without a game object counts as inactive.
bool IsActiveInHierarchy(Object& object) {
  const int classID = object.GetCachedClassID();
  if (IsDerivedFrom(classID, kClassIDGameObject)) return static_cast<GameObject&>(object).IsActive();
  if (IsDerivedFrom(classID, kClassIDComponent)) {
    GameObject* gameObject = static_cast<Component&>(object).GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActive();
  }
  return true;
}

}  // namespace

ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode) {
  ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
  if (klass == nullptr) {
    ORVEX_LOG_ERROR("FindAllObjectsOfType: Invalid Type");
    return nullptr;
  }
  const int classID = ScriptingClassToClassID(klass);
  if (classID < 0 || classID >= kClassIDCount || FindClassRecord(classID) == nullptr) {
    EngineString message("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is ");
    message += ScriptingClassGetName(klass);
    message += ".";
    ORVEX_LOG_ERROR(message.c_str());
    return nullptr;
  }
  dynamic_array<Object*> objects(kMemTempAlloc);
  Object::FindObjectsOfType(classID, objects, true);
  // The temporary allocator is a stack: small candidate lists cost what a stack buffer would.
  dynamic_array<ScriptingObjectPtr> kept(kMemTempAlloc);
  kept.reserve(objects.size());
  for (Object* object : objects) {
    // kFindAllObjects skips both filters, kFindIncludingAssets drops objects with the hide bit,
    // and kFindSceneObjects also drops persistent or inactive ones. A persistent object without
    // the bit is thus found in modes 0 and 2, not in 1.
    if (mode != kFindAllObjects && (object->GetHideFlags() & kHideFlagHideAndDontSave) != 0) continue;
    if (mode == kFindSceneObjects && (object->IsPersistent() || !IsActiveInHierarchy(*object))) continue;
    ScriptingObjectPtr wrapper = GetScriptingWrapperForObject(object);
    // The native class can be coarser than the managed one: a search for a script type Enemy
    // collects MonoBehaviour objects of other scripts too, and this test narrows them to Enemy and
    // its subclasses. Script behaviours without an instance have a null wrapper and drop out.
    if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass)) kept.push_back(wrapper);
  }
  // Allocated after filtering because a managed array's length is fixed. No match gives an empty
  // array, while an invalid type gives null.
  ScriptingArrayPtr result = ScriptingArrayNew(klass, sizeof(ScriptingObjectPtr), static_cast<int>(kept.size()));
  for (size_t i = 0; i < kept.size(); ++i) ScriptingArrayStoreRef(result, static_cast<int>(i), kept[i]);
  return result;
}

// Hooks.

namespace {

// One walk at a time: unloading runs on the main thread and does not nest.
struct LivenessReport {
  void (*report)(void* const* managedObjects, int count, void* userData);
  void* userData;
};
// Static rather than local to LivenessBegin, because the walk receives its address and may report
// batches after that function has returned.
LivenessReport gLivenessReport;

void ForwardLivenessBatch(ScriptingObjectPtr* objects, int32_t count, void* userData) {
  auto* report = static_cast<LivenessReport*>(userData);
  report->report(reinterpret_cast<void* const*>(objects), count, report->userData);
}

void* LivenessBegin(int capacity, void (*report)(void* const* managedObjects, int count, void* userData),
                    void* userData) {
  ScriptingClassPtr engineObject = GetCoreScriptingClasses().object;
  if (engineObject == nullptr) return nullptr;
  gLivenessReport = {report, userData};
  return ScriptingLivenessBegin(engineObject, capacity, &ForwardLivenessBatch, &gLivenessReport, nullptr, nullptr);
}

void LivenessFromStatics(void* walk) { ScriptingLivenessFromStatics(static_cast<ScriptingLivenessState*>(walk)); }

void LivenessFromBehaviour(void* walk, Object& behaviour) {
  // Reads only the cached pointer, so a behaviour without a script instance adds no root and the
  // walk creates no wrapper.
  if (void* instance = behaviour.GetCachedScriptingObject())
    ScriptingLivenessFromRoot(static_cast<ScriptingObjectPtr>(instance), static_cast<ScriptingLivenessState*>(walk));
}

void LivenessEnd(void* walk) { ScriptingLivenessEnd(static_cast<ScriptingLivenessState*>(walk)); }

int32_t InstanceIDOfManagedObject(void* managedObject) {
  return ScriptingObjectGetInstanceID(static_cast<ScriptingObjectPtr>(managedObject));
}

uint32_t NewWrapperHandle(void* wrapper) { return ScriptingGCHandleNew(static_cast<ScriptingObjectPtr>(wrapper)); }
void SetWrapperInstanceID(void* wrapper, int32_t instanceID) {
  ScriptingObjectSetInstanceID(static_cast<ScriptingObjectPtr>(wrapper), instanceID);
}
void SetWrapperCachedPtr(void* wrapper, void* native) {
  ScriptingObjectSetCachedPtr(static_cast<ScriptingObjectPtr>(wrapper), native);
}

// The object model's queries and component additions that need a script's class or text.

void StringToUTF8(void* managedString, EngineString& out) {
  out = ScriptingStringToStdString(static_cast<ScriptingStringPtr>(managedString));
}
// The message goes in as an argument to "%s", so a percent sign in it is printed and not read as a
// format directive.
void RaiseNull(const char* message) { RaiseNullException("%s", message); }
void RaiseOrvex(const char* message) { RaiseOrvexException("%s", message); }
void* ScriptClassOfAsset(Object& scriptAsset) {
  if (!IsDerivedFrom(scriptAsset.GetCachedClassID(), kClassIDMonoScript)) return nullptr;
  return static_cast<MonoScript&>(scriptAsset).GetClass();
}
void* ScriptComponentClass(Component& component) {
  if (!IsDerivedFrom(component.GetCachedClassID(), kClassIDMonoBehaviour)) return nullptr;
  ScriptingObjectPtr instance = static_cast<MonoBehaviour&>(component).GetInstance();
  // Null covers two cases: a component that is no script, and a script component whose instance
  // does not exist.
  return instance != nullptr ? ScriptingObjectGetClass(instance) : nullptr;
}
bool ClassIsSubclassOf(void* klass, void* base) {
  return ScriptingClassIsSubclassOf(static_cast<ScriptingClassPtr>(klass), static_cast<ScriptingClassPtr>(base));
}
// Makes no class test, unlike ScriptClassOfAsset and ScriptComponentClass: the caller must pass a
// MonoBehaviour for the cast to be valid.
void ScriptFullClassName(Object& scriptComponent, EngineString& out) {
  out = static_cast<MonoBehaviour&>(scriptComponent).GetScriptFullClassName();
}

ScriptingClassPtr ClassOfType(void* managedType) { return ScriptingClassFromSystemType(static_cast<ScriptingObjectPtr>(managedType)); }
bool IsScriptComponentClass(ScriptingClassPtr klass) {
  ScriptingClassPtr behaviour = GetCoreScriptingClasses().monoBehaviour;
  return behaviour != nullptr && ScriptingClassIsSubclassOf(klass, behaviour);
}
Object* EnsureScriptForClass(ScriptingClassPtr klass) {
  if (MonoScript* script = FindMonoScriptForClass(klass)) return script;
  return CreateMonoScriptForClass(klass);
}
void* ManagedWrapper(Object& object) { return GetScriptingWrapperForObject(&object); }

void ConnectObjectQueriesToScripting() {
  ObjectQueryScriptingHooks queries{};
  queries.stringToUTF8 = &StringToUTF8;
  queries.raiseNullException = &RaiseNull;
  queries.raiseOrvexException = &RaiseOrvex;
  queries.getScriptClass = &ScriptClassOfAsset;
  queries.getScriptComponentClass = &ScriptComponentClass;
  queries.classIsSubclassOf = &ClassIsSubclassOf;
  queries.getScriptFullClassName = &ScriptFullClassName;
  SetObjectQueryScriptingHooks(queries);
  // The initialiser is positional, so its order must follow the members of the hook structure.
  SetGameObjectScriptingHooks({&ClassOfType, &IsScriptComponentClass, &ScriptingClassGetName, &EnsureScriptForClass,
                               &ManagedWrapper});
}

void DisconnectObjectQueriesFromScripting() {
  SetObjectQueryScriptingHooks({});
  SetGameObjectScriptingHooks({});
}

}  // namespace

// Runs after the runtime has started, since the hooks lead into it.
void ConnectObjectModelToScripting() {
  SetScriptingObjectHooks({&NewWrapperHandle, &ScriptingGCHandleFree, &SetWrapperInstanceID, &SetWrapperCachedPtr});
  UnloadScriptingHooks unload{};
  unload.livenessBegin = &LivenessBegin;
  unload.livenessFromStatics = &LivenessFromStatics;
  unload.livenessFromBehaviour = &LivenessFromBehaviour;
  unload.livenessEnd = &LivenessEnd;
  unload.getInstanceIDOfManagedObject = &InstanceIDOfManagedObject;
  SetUnloadScriptingHooks(unload);
  ConnectScriptComponentsToObjectModel();
  ConnectObjectQueriesToScripting();
}

// Has to run before the runtime shuts down, or a hook still installed could call into a stopped
// runtime.
void DisconnectObjectModelFromScripting() {
  SetScriptingObjectHooks({});
  SetUnloadScriptingHooks({});
  DisconnectScriptComponentsFromObjectModel();
  DisconnectObjectQueriesFromScripting();
}
