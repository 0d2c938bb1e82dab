/*
 * Carries the script-facing calls of objects, components, game objects, behaviours, coroutines and
 * scriptable objects over to the native object model. A typical call unwraps the managed object to
 * its native one, does the work there, and wraps a resulting object again on the way out.
 * Unwrapping comes in a strict form and an OrNull form, the latter used where a missing native
 * object is an accepted input. Names cross as engine strings and tags as numbers. Coroutine
 * handles are different: they hold a raw record pointer in their native field, which the stop call
 * reads and the release call clears.
 */
#include "Runtime/Mono/Bindings/ObjectBindings.h"

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Utilities/Hash128.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/Component.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/ObjectQueries.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectHooks.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/PlayerScriptingCalls.h"

namespace {

// A component's game object, for the calls that need one: a component without one (only while it is
// made or destroyed) raises what the transform getter raises.
GameObject& GameObjectOfComponent(ScriptingObjectPtr self) {
  Component* component = ScriptingObjectToNative<Component>(self);
  GameObject* gameObject = component->GetGameObjectPtr();
  // The raise must not return, because the next statement dereferences the pointer.
  if (gameObject == nullptr) RaiseOrvexException("The component is not attached to any game object!");
  return *gameObject;
}

// Entry 0 of the component list is always the transform; no search.
ScriptingObjectPtr TransformWrapperOf(GameObject& gameObject) {
  // Index 0 must not be read from an empty list, so a game object without components answers null.
  if (gameObject.GetComponentCount() == 0) return nullptr;
  return GetScriptingWrapperForObject(&gameObject.GetComponentAtIndex(0));
}

// The query by name: an engine component class, else a script class (a known script's, or that of a
// script component of the game object with that class name), whose first instance on the game object
// is returned.
ScriptingObjectPtr GetComponentByName(GameObject& gameObject, const char* name) {
  const int classID = ClassNameToID(name);
  // A name that belongs to an engine component class settles the query here, even if the game
  // object has no such component; a script class of the same name is then not considered. A
  // registered class that is not a component falls through to the script search.
  if (classID >= 0 && IsDerivedFrom(classID, kClassIDComponent))
    return GetScriptingWrapperForObject(gameObject.QueryComponentByClass(classID));
  ScriptingClassPtr klass = nullptr;
  // A known script may still have no class, in which case klass stays null and the components
  // themselves are searched.
  if (MonoScript* script = FindMonoScriptByClassName(name)) klass = script->GetClass();
  // An empty name is kept out, since it would otherwise match a behaviour whose script class name
  // is empty.
  if (klass == nullptr && name[0] != '\0') {
    for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
      // The class ID check has to precede the cast below, which does no checking of its own.
      if (!IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), kClassIDMonoBehaviour)) continue;
      auto& behaviour = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i));
      // The loop runs to the end, so among several matches the last one's class is kept.
      // Behaviours with a matching name but no class are passed over.
      if (behaviour.GetScriptClassName() == name && behaviour.GetClass() != nullptr) klass = behaviour.GetClass();
    }
  }
  if (klass == nullptr) return nullptr;
  // The second pass compares types, not names. Asked for Enemy, a game object holding first a Boss
  // derived from Enemy and then an Enemy returns the Boss, because component order decides.
  for (int i = 0; i < gameObject.GetComponentCount(); ++i) {
    if (!IsDerivedFrom(gameObject.GetComponentClassIDAtIndex(i), kClassIDMonoBehaviour)) continue;
    ScriptingObjectPtr instance = static_cast<MonoBehaviour&>(gameObject.GetComponentAtIndex(i)).GetInstance();
    // A behaviour can be present without a managed instance; it is skipped, since there is no
    // object to return or to take a class from.
    if (instance != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(instance), klass)) return instance;
  }
  return nullptr;
}

// `this` of the coroutine calls: a live object of a class derived from the script behaviour.
MonoBehaviour* CoroutineOwner(ScriptingObjectPtr self, const char* refusal) {
  // Unwrapped as a plain Object first, because the managed type of self is not yet known to be a
  // behaviour. An instance ID of 0 or a foreign class raises the caller's message, and just after
  // that is the downcast valid. The message goes through "%s" so that its text is never read as a
  // format.
  Object* object = ScriptingObjectToNative<Object>(self);
  if (object->GetInstanceID() == 0 || !IsDerivedFrom(object->GetCachedClassID(), kClassIDMonoBehaviour))
    RaiseArgumentException("%s", refusal);
  return static_cast<MonoBehaviour*>(object);
}
constexpr const char* kStartRefusal = "Coroutines can only be started from a MonoBehaviour";
constexpr const char* kStopRefusal = "Coroutines can only be stopped on a MonoBehaviour";

}  // namespace

// OrvexEngine.Object.

ScriptingObjectPtr Object_CUSTOM_Internal_CloneSingle(ScriptingObjectPtr data) {
  return GetScriptingWrapperForObject(CloneObject(ScriptingObjectToNative<Object>(data)));
}

// Position and rotation are dereferenced here, so both must point to real values.
ScriptingObjectPtr Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr data, const Vector3f* position,
                                                                          const Quaternionf* rotation) {
  return GetScriptingWrapperForObject(InstantiateObject(ScriptingObjectToNative<Object>(data), *position, *rotation));
}

ScriptingStringPtr Object_Get_Custom_PropName(ScriptingObjectPtr self) {
  return ScriptingStringNew(ScriptingObjectToNative<Object>(self)->GetName());
}

void Object_Set_Custom_PropName(ScriptingObjectPtr self, ScriptingStringPtr name) {
  Object* object = ScriptingObjectToNative<Object>(self);
  // The converted string is a temporary that lives to the end of this statement, so its characters
  // are valid during SetName and no longer.
  object->SetName(ScriptingStringToStdString(name).c_str());
}

void Object_CUSTOM_DontDestroyOnLoad(ScriptingObjectPtr target) {
  // A null or destroyed target is ignored instead of raising.
  Object* object = ScriptingObjectToNativeOrNull<Object>(target);
  if (object == nullptr) return;
  const PlayerScriptingCalls& player = GetPlayerScriptingCalls();
  // The player supplies this behaviour through a function pointer; while none is installed the
  // call has no effect.
  if (player.dontDestroyOnLoad != nullptr) player.dontDestroyOnLoad(object);
}

int32_t Object_Get_Custom_PropHideFlags(ScriptingObjectPtr self) { return ScriptingObjectToNative<Object>(self)->GetHideFlags(); }

void Object_Set_Custom_PropHideFlags(ScriptingObjectPtr self, int32_t flags) {
  ScriptingObjectToNative<Object>(self)->SetHideFlags(flags);
}

ScriptingStringPtr Object_CUSTOM_ToString(ScriptingObjectPtr self) {
  // Uses the OrNull form, so a wrapper whose native object is gone is still described and does not
  // raise while being unwrapped.
  return ScriptingStringNew(GetObjectDescription(ScriptingObjectToNativeOrNull<Object>(self)).c_str());
}

// True also for an object that is not loaded but can be found on disk. Memory is asked first, and
// the disk lookup takes part just when its hook is installed; ID 0 stands for no object.
bool Object_CUSTOM_DoesObjectWithInstanceIDExist(int32_t instanceID) {
  if (instanceID == 0) return false;
  if (LookupObjectInMemory(instanceID) != nullptr) return true;
  const PersistentManagerHooks& files = GetPersistentManagerHooks();
  return files.isInstanceIDOnDisk != nullptr && files.isInstanceIDOnDisk(instanceID);
}

// OrvexEngine.Component.

ScriptingObjectPtr Component_Get_Custom_PropTransform(ScriptingObjectPtr self) {
  return TransformWrapperOf(GameObjectOfComponent(self));
}

ScriptingObjectPtr Component_Get_Custom_PropGameObject(ScriptingObjectPtr self) {
  // Unlike the transform getter, this does not raise for a component without a game object; the
  // null pointer goes on to the wrapper lookup.
  return GetScriptingWrapperForObject(ScriptingObjectToNative<Component>(self)->GetGameObjectPtr());
}

ScriptingObjectPtr Component_CUSTOM_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr type) {
  GameObject& gameObject = GameObjectOfComponent(self);
  return GetComponentByName(gameObject, ScriptingStringToStdString(type).c_str());
}

bool Component_CUSTOM_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag) {
  GameObject& gameObject = GameObjectOfComponent(self);
  // Tags are compared as numbers, so the name of the object's own tag is never built.
  return ScriptingStringToTag(tag) == gameObject.GetTag();
}

// OrvexEngine.GameObject.

ScriptingObjectPtr GameObject_Get_Custom_PropTransform(ScriptingObjectPtr self) {
  return TransformWrapperOf(*ScriptingObjectToNative<GameObject>(self));
}

int32_t GameObject_Get_Custom_PropLayer(ScriptingObjectPtr self) {
  return static_cast<int32_t>(ScriptingObjectToNative<GameObject>(self)->GetLayer());
}

// The object model checks the range (a negative layer is outside it too) and reports a refusal.
void GameObject_Set_Custom_PropLayer(ScriptingObjectPtr self, int32_t layer) {
  // A layer of -1 arrives as 4294967295, so one upper-bound check refuses it.
  ScriptingObjectToNative<GameObject>(self)->SetLayer(static_cast<uint32_t>(layer));
}

bool GameObject_Get_Custom_PropActive(ScriptingObjectPtr self) { return ScriptingObjectToNative<GameObject>(self)->IsActive(); }

bool GameObject_Get_Custom_PropActiveSelf(ScriptingObjectPtr self) {
  return ScriptingObjectToNative<GameObject>(self)->IsSelfActive();
}

void GameObject_CUSTOM_SetActive(ScriptingObjectPtr self, bool value) {
  ScriptingObjectToNative<GameObject>(self)->SetActive(value);
}

ScriptingStringPtr GameObject_Get_Custom_PropTag(ScriptingObjectPtr self) {
  GameObject* gameObject = ScriptingObjectToNative<GameObject>(self);
  const TagManager* tags = GetTagManager();
  // A missing tag manager and a tag without a name both end as an empty string, so the single test
  // below raises for either.
  const char* name = tags != nullptr ? tags->TagToString(gameObject->GetTag()).c_str() : "";
  if (name[0] == '\0') RaiseOrvexException("GameObject has undefined tag!");
  return ScriptingStringNew(name);
}

void GameObject_Set_Custom_PropTag(ScriptingObjectPtr self, ScriptingStringPtr tag) {
  GameObject* gameObject = ScriptingObjectToNative<GameObject>(self);
  const int32_t number = ScriptingStringToTag(tag);
  // Must come before the narrowing cast: -1 would turn into 65535 and be stored as if it were a
  // real tag.
  if (number < 0) return;
  gameObject->SetTag(static_cast<uint16_t>(number));
}

ScriptingObjectPtr GameObject_CUSTOM_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr componentType) {
  return static_cast<ScriptingObjectPtr>(AddComponentFromManagedType(*ScriptingObjectToNative<GameObject>(self), componentType));
}

intptr_t GameObject_CUSTOM_GetObjectStructureVersionAddress() {
  // Hands out the address of the version, not its present value, so a reader holding it sees later
  // changes without calling again. The version must therefore stay at a fixed place in memory.
  return reinterpret_cast<intptr_t>(&ObjectStructureVersion());
}

// The managed object the constructor made becomes the wrapper: no second one is made.
void GameObject_CUSTOM_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name) {
  const EngineString text = ScriptingStringToStdString(name);
  // Null and empty names stay distinct: a null managed string is passed as a null pointer, an
  // empty one as "". The text is held in a local so that the pointer stays valid during the call.
  GameObject* gameObject = CreateGameObject(name != nullptr ? text.c_str() : nullptr);
  if (self != nullptr) BindScriptingWrapper(self, gameObject);
}

ScriptingObjectPtr GameObject_CUSTOM_Find(ScriptingStringPtr name) {
  Transform* transform = FindActiveTransformByPath(ScriptingStringToStdString(name).c_str());
  // The search yields a transform, while scripts expect its game object; a path that matches
  // nothing gives null.
  return transform != nullptr ? GetScriptingWrapperForObject(transform->GetGameObjectPtr()) : nullptr;
}

// OrvexEngine.Behaviour.

bool Behaviour_Get_Custom_PropEnabled(ScriptingObjectPtr self) { return ScriptingObjectToNative<Behaviour>(self)->GetEnabled(); }

void Behaviour_Set_Custom_PropEnabled(ScriptingObjectPtr self, bool enabled) {
  ScriptingObjectToNative<Behaviour>(self)->SetEnabled(enabled);
}

bool Behaviour_Get_Custom_PropIsActiveAndEnabled(ScriptingObjectPtr self) {
  // Reads whether the behaviour is registered with its manager instead of combining the enabled
  // and active flags here.
  return ScriptingObjectToNative<Behaviour>(self)->IsAddedToManager();
}

// OrvexEngine.MonoBehaviour.

ScriptingObjectPtr MonoBehaviour_CUSTOM_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine) {
  // Tested before the owner, so a null routine raises the null exception even when self is not a
  // behaviour either.
  ThrowIfNullPointer(routine);
  return StartCoroutineWithIterator(*CoroutineOwner(self, kStartRefusal), routine);
}

ScriptingObjectPtr MonoBehaviour_CUSTOM_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                       ScriptingObjectPtr value) {
  ThrowIfNullPointer(methodName);
  MonoBehaviour* owner = CoroutineOwner(self, kStartRefusal);
  // The name's own copy, alive for the whole call whatever the script does with the string.
  const EngineString name = ScriptingStringToStdString(methodName);
  return StartCoroutineByName(*owner, name.c_str(), value);
}

void MonoBehaviour_CUSTOM_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName) {
  MonoBehaviour* owner = ScriptingObjectToNative<MonoBehaviour>(self);
  StopCoroutineByName(*owner, ScriptingStringToStdString(methodName).c_str());
}

void MonoBehaviour_CUSTOM_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine) {
  ThrowIfNullPointer(routine);
  StopCoroutineByIterator(*CoroutineOwner(self, kStopRefusal), routine);
}

void MonoBehaviour_CUSTOM_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine) {
  ThrowIfNullPointer(routine);
  // The handle's native pointer is checked as well as the handle, because ReleaseCoroutine empties
  // that field. A handle already released raises here and does not pass null on.
  auto* coroutine = static_cast<Coroutine*>(ThrowIfNullPointer(reinterpret_cast<ScriptingHandleObject*>(routine)->nativeHandle));
  StopCoroutineRecord(*CoroutineOwner(self, kStopRefusal), coroutine);
}

void MonoBehaviour_CUSTOM_StopAllCoroutines(ScriptingObjectPtr self) { StopAllCoroutines(*ScriptingObjectToNative<MonoBehaviour>(self)); }

bool MonoBehaviour_Get_Custom_PropUseGUILayout(ScriptingObjectPtr self) {
  return ScriptingObjectToNative<MonoBehaviour>(self)->GetUseGUILayout();
}

void MonoBehaviour_Set_Custom_PropUseGUILayout(ScriptingObjectPtr self, bool use) {
  ScriptingObjectToNative<MonoBehaviour>(self)->SetUseGUILayout(use);
}

// OrvexEngine.Hash128.

ScriptingStringPtr Hash128_CUSTOM_Internal_Hash128ToString(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3) {
  return ScriptingStringNew(Hash128FromInts(d0, d1, d2, d3).c_str());
}

// Destruction and search of objects, script objects' creation.

// A null or destroyed wrapper is accepted: destroying nothing does nothing.
void Object_CUSTOM_Destroy(ScriptingObjectPtr object, float delaySeconds) {
  // Only the instance ID and the delay travel on, not a native pointer, so nothing here needs the
  // object to be alive.
  DestroyObjectFromScripting(ScriptingObjectGetInstanceID(object), delaySeconds);
}

void Object_CUSTOM_DestroyImmediate(ScriptingObjectPtr object, int32_t) {
  // Destroys without a delay, so the wrapper is resolved to its native object at once.
  DestroyObjectFromScriptingImmediate(ScriptingObjectToPPtr<Object>(object).Resolve());
}

// This and the next two searches share one function and differ just in the scope they pass.
ScriptingArrayPtr Object_CUSTOM_FindSceneObjectsOfType(ScriptingObjectPtr type) {
  return FindAllObjectsOfType(type, kFindSceneObjects);
}

ScriptingArrayPtr Object_CUSTOM_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type) {
  return FindAllObjectsOfType(type, kFindIncludingAssets);
}

ScriptingArrayPtr Resources_CUSTOM_FindObjectsOfTypeAll(ScriptingObjectPtr type) {
  return FindAllObjectsOfType(type, kFindAllObjects);
}

void ScriptableObject_CUSTOM_Internal_CreateScriptableObject(ScriptingObjectPtr self) {
  // The managed object already exists when this runs, and the native side is created for it; the
  // two CreateInstance calls below return an object instead.
  CreateScriptableObjectFromNew(self);
}

ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstance(ScriptingStringPtr className) {
  return CreateScriptableObjectByName(ScriptingStringToStdString(className).c_str());
}

ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstanceFromType(ScriptingObjectPtr type) {
  return CreateScriptableObjectFromType(type, true);
}

// OrvexEngine.Coroutine::ReleaseCoroutine, called by the handle's finalizer on the finalizer thread.
void Coroutine_CUSTOM_ReleaseCoroutine(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  auto* handle = reinterpret_cast<ScriptingHandleObject*>(self);
  auto* coroutine = static_cast<Coroutine*>(handle->nativeHandle);
  // Cleared before the record is released, so a second release finds null and does nothing, and
  // the stop call raises instead of using a stale pointer.
  handle->nativeHandle = nullptr;
  // The record is not freed directly, because this runs on the finalizer's thread; the release is
  // passed on for the main thread.
  if (coroutine != nullptr) ReleaseCoroutineFromScriptOnMainThread(coroutine);
}

namespace {

const InternalCallEntry kObjectCalls[] = {
#include "Runtime/Mono/Bindings/ObjectBindings.inc"
};
// Registers the table while static objects are constructed, so a native added above becomes
// callable through its entry in the .inc list, with no further call here.
const InternalCallRegistrationUnit gObjectCalls(kObjectCalls);

}  // namespace
