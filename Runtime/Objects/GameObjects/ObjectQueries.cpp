/*
 * Finds game objects and components by class, tag or place in the hierarchy, and builds the texts
 * and IDs that scripts and diagnostics ask for. Hierarchy walks go through Transform, upwards for
 * parents and paths and downwards for children, while tag searches use the list of active tagged
 * game objects. Whatever depends on scripting or shaders goes through two file-level hook tables,
 * which the setters replace as a whole. Each hook is tested before use, so a missing one leads to
 * a fallback result.
 */
#include "Runtime/Objects/GameObjects/ObjectQueries.h"

#include <cstdio>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/TagManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

constexpr uint16_t kMainCameraTag = 5;

ObjectQueryScriptingHooks gScriptingHooks = {};
ShaderPropertyNameHooks gShaderPropertyHooks = {};

// Only what is in memory: a query must never start a load.
Object* FindObjectInMemory(int32_t instanceID) {
  return LookupObjectInMemory(instanceID);
}

// A game object stands for itself and a component for the one it is attached to, which may be
// null. Objects of other classes give null.
GameObject* GameObjectOf(Object* object) {
  if (object == nullptr) return nullptr;
  const int classID = object->GetCachedClassID();
  if (IsDerivedFrom(classID, kClassIDGameObject)) return static_cast<GameObject*>(object);
  if (IsDerivedFrom(classID, kClassIDComponent)) return static_cast<Component*>(object)->GetGameObjectPtr();
  return nullptr;
}

// Depth first, a parent's matches ahead of its children's. Derived classes match too, and matches
// are appended to whatever result already holds.
void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                                 dynamic_array<Component*>& result) {
  if (includeInactive || gameObject.IsActive())
    for (const ComponentPair& pair : gameObject.GetComponentContainer())
      if (IsDerivedFrom(pair.classID, classID)) result.push_back(pair.component);
  Transform* transform = gameObject.GetTransform();
  // Children are reached only through the transform, so without one the walk ends at this game
  // object's own components.
  if (transform == nullptr) return;
  // A child under an inactive parent is inactive itself, yet its subtree is walked all the same so
  // that includeInactive and not-includeInactive walks meet the same game objects.
  for (int c = 0; c < transform->GetChildCount(); ++c)
    if (GameObject* child = transform->GetChild(c).GetGameObjectPtr())
      CollectComponentsInChildren(*child, includeInactive, classID, result);
}

// Raises into the calling script; without the bridge there is no script to raise into, so the caller
// gets -1 and the message is reported instead.
int32_t RaiseTagError(void (*raise)(const char*), const char* message) {
  // If raise returns, control goes on to the log and the -1 result.
  if (raise != nullptr) raise(message);
  ORVEX_LOG_ERROR(message);
  return -1;
}

}  // namespace

void SetObjectQueryScriptingHooks(const ObjectQueryScriptingHooks& hooks) { gScriptingHooks = hooks; }
void SetShaderPropertyNameHooks(const ShaderPropertyNameHooks& hooks) { gShaderPropertyHooks = hooks; }

// Handlers can destroy or deactivate other game objects during the loop. IDs are therefore
// gathered up front and looked up one at a time: a destroyed object is no longer found and is
// skipped, where a stored pointer would dangle. Activity is tested just before each send, and game
// objects created meanwhile are not visited.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data) {
  dynamic_array<int32_t> ids(kMemTempAlloc);
  Object::FindAllInstanceIDsOfType(kClassIDGameObject, ids, false);
  for (int32_t id : ids) {
    Object* object = FindObjectInMemory(id);
    if (object == nullptr) continue;
    GameObject& gameObject = *static_cast<GameObject*>(object);
    if (gameObject.IsActive()) gameObject.SendMessageAny(message, data);
  }
}

// Appends to result without clearing it, in the order of the active tagged list; inactive game
// objects are not found.
void FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& result) {
  for (GameObject* gameObject : GetActiveTaggedGameObjects())
    if (gameObject->GetTag() == tag) result.push_back(gameObject);
}

// With several candidates the first in tagged order wins. A disabled camera does not end the
// search, which moves on to the next tagged game object.
Behaviour* FindMainCamera() {
  dynamic_array<GameObject*> tagged(kMemTempAlloc);
  FindGameObjectsWithTag(kMainCameraTag, tagged);
  for (GameObject* gameObject : tagged) {
    Component* camera = gameObject->QueryComponentByExactClassID(kClassIDCamera);
    if (camera != nullptr && static_cast<Behaviour*>(camera)->GetEnabled()) return static_cast<Behaviour*>(camera);
  }
  return nullptr;
}

// The search starts at the game object itself, so its own component wins over a parent's. Only the
// exact class matches, and active state plays no part.
Component* FindComponentInParents(GameObject& gameObject, int classID) {
  for (Transform* transform = gameObject.GetTransform(); transform != nullptr; transform = transform->GetParent()) {
    GameObject* owner = transform->GetGameObjectPtr();
    if (owner == nullptr) continue;
    if (Component* component = owner->QueryComponentByExactClassID(classID)) return component;
  }
  return nullptr;
}

// Script components share one engine class ID, so for kClassIDMonoBehaviour the class behind
// scriptAsset decides. Other class IDs go straight to the component query and ignore scriptAsset.
// A script search without an asset, a class or the needed hooks finds nothing.
Component* FindComponentOfClassOrScript(GameObject& gameObject, int classID, Object* scriptAsset) {
  if (classID != kClassIDMonoBehaviour) return gameObject.QueryComponentByClass(classID);
  if (scriptAsset == nullptr || gScriptingHooks.getScriptClass == nullptr) return nullptr;
  void* scriptClass = gScriptingHooks.getScriptClass(*scriptAsset);
  if (scriptClass == nullptr || gScriptingHooks.getScriptComponentClass == nullptr) return nullptr;
  for (const ComponentPair& pair : gameObject.GetComponentContainer()) {
    if (pair.component == nullptr || !IsDerivedFrom(pair.classID, kClassIDMonoBehaviour)) continue;
    void* instanceClass = gScriptingHooks.getScriptComponentClass(*pair.component);
    if (instanceClass == nullptr) continue;
    // The same class or a subclass matches, and the first hit in container order is returned.
    // Without the subclass hook only the identical class counts.
    if (instanceClass == scriptClass ||
        (gScriptingHooks.classIsSubclassOf != nullptr && gScriptingHooks.classIsSubclassOf(instanceClass, scriptClass)))
      return pair.component;
  }
  return nullptr;
}

void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                             dynamic_array<Component*>& result) {
  CollectComponentsInChildren(gameObject, includeInactive, classID, result);
}

EngineString GetObjectDescription(Object* object) {
  if (object == nullptr) return EngineString("null");
  EngineString type;
  // A script component is described by its script class when the hook is there, and by its engine
  // class name otherwise. An object named Lamp whose class name is Light gives "Lamp
  // (OrvexEngine.Light)".
  if (object->GetCachedClassID() == kClassIDMonoBehaviour && gScriptingHooks.getScriptFullClassName != nullptr) {
    gScriptingHooks.getScriptFullClassName(*object, type);
  } else {
    type = "OrvexEngine.";
    type += object->GetClassName();
  }
  EngineString result(object->GetName());
  result += " (";
  result += type;
  result += ")";
  return result;
}

// Empty for null, for objects that are neither game object nor component, and when there is no
// transform to climb.
EngineString GetHierarchyPath(Object* object) {
  EngineString path;
  GameObject* gameObject = GameObjectOf(object);
  if (gameObject == nullptr) return path;
  // Names are gathered leaf first and joined root first.
  dynamic_array<const char*> names(kMemTempAlloc);
  for (Transform* transform = gameObject->GetTransform(); transform != nullptr; transform = transform->GetParent())
    names.push_back(transform->GetName());
  // The decrement sits in the test because size_t cannot go below zero: three names run as 2, 1, 0
  // and an empty list not at all. Names gathered as Hand, Arm, Body give "Body/Arm/Hand", with no
  // slash after index 0.
  for (size_t i = names.size(); i-- > 0;) {
    path += names[i];
    if (i != 0) path += "/";
  }
  return path;
}

EngineString GetHierarchyPathDescription(Object* object) {
  EngineString path = GetHierarchyPath(object);
  // No path gives an empty text, not a description with empty quotes.
  if (path.empty()) return path;
  EngineString result("Scene hierarchy path \"");
  result += path;
  result += "\"";
  return result;
}

// A null string and an undefined tag are raised through different hooks, so the script sees
// different exceptions. A missing tag manager counts as an undefined tag.
int32_t ScriptingStringToTag(void* managedString) {
  if (managedString == nullptr) return RaiseTagError(gScriptingHooks.raiseNullException, "Tag: tag name is null.");
  EngineString name;
  if (gScriptingHooks.stringToUTF8 != nullptr) gScriptingHooks.stringToUTF8(managedString, name);
  const TagManager* tags = GetTagManager();
  const int32_t tag = tags != nullptr ? tags->StringToTag(name.view()) : -1;
  if (tag != -1) return tag;
  char message[1024];
  // snprintf cuts a long tag name to fit the buffer and still terminates the text.
  std::snprintf(message, sizeof(message), "Tag: %s is not defined.", name.c_str());
  return RaiseTagError(gScriptingHooks.raiseOrvexException, message);
}

// Unlike the tag lookup, this raises nothing: a null string or a missing property hook just gives
// -1.
int32_t ScriptingStringToPropertyID(void* managedString) {
  if (managedString == nullptr || gShaderPropertyHooks.nameToPropertyID == nullptr) return -1;
  EngineString name;
  if (gScriptingHooks.stringToUTF8 != nullptr) gScriptingHooks.stringToUTF8(managedString, name);
  return gShaderPropertyHooks.nameToPropertyID(name.c_str());
}
