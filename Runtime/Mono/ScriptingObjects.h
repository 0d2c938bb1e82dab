#pragma once
// Managed wrappers of engine objects: every engine object scripts can see has at most one, an instance
// of the OrvexEngine.Object subclass of its engine class, bound once (the first bound wins) and kept
// alive by a strong GC handle for as long as the object lives. Also: objects held by a GC-handle slot,
// managed classes to engine class IDs, destruction from scripts and the object search.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Objects/PPtr.h"

class Object;

// Object search modes.
enum ScriptingFindMode : int {
  kFindIncludingAssets = 0,
  kFindSceneObjects = 1,
  kFindAllObjects = 2,
};

// The object's wrapper, made and bound on first request; null for null and for a script behaviour
// without its script instance.
ScriptingObjectPtr GetScriptingWrapperForObject(Object* object);
// Under the object-registry lock: binds the new wrapper, or returns the one another thread bound first.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object);
// Null for 0; else the object is resolved (loaded if need be) and its wrapper returned.
ScriptingObjectPtr GetScriptingWrapperForInstanceID(int32_t instanceID);
// A new managed object (no constructor run) of the class's managed class or its nearest ancestor's.
ScriptingObjectPtr NewScriptingWrapperForClassID(int classID);
// The slot's live object, or a new one of the class whose first field points back at the slot.
ScriptingObjectPtr GetOrCreateScriptingObjectInHandle(uint32_t* slot, ScriptingClassPtr klass);
// The engine class a managed class stands for; -1 for classes that are no engine-object classes.
int ScriptingClassToClassID(ScriptingClassPtr klass);

// The wrapper's object as a reference the object model resolves (and loads); 0 for null.
template <class T>
PPtr<T> ScriptingObjectToPPtr(ScriptingObjectPtr wrapper) {
  return PPtr<T>(wrapper != nullptr ? reinterpret_cast<ScriptingObjectWithIntPtrField*>(wrapper)->instanceID : 0);
}

// Destroy from a script: with no delay the behaviours of a game object (and of its direct children)
// stop at once; the destruction itself comes through the delayed-call queue.
void DestroyObjectFromScripting(int32_t instanceID, float delaySeconds);
void DestroyObjectFromScriptingImmediate(Object* object);
// A managed array of the type's class with the wrappers of the matching live objects in instance-ID
// order; null (with an error) for a type that is no engine-object type.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, int mode);

// Fills the object model's wrapper hooks, the unloading's managed reachability walk, the script
// components' rules, the queries that need a script's class or text (tag names from scripts, object
// descriptions) and components added by managed type; the runtime's start-up installs them and its
// shutdown removes them.
void ConnectObjectModelToScripting();
void DisconnectObjectModelFromScripting();
