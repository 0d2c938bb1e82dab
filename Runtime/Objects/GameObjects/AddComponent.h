#pragma once
// The one gate through which components are added at run time. The rules come from a built-in table
// of native classes (what a class requires, what it conflicts with, what may occur more than once)
// and, for script components, from attributes of the managed script class.
//
// Adding never throws and never logs on its own: every operation takes an optional error string that
// receives the reason of a refusal; callers decide whether and how to report it. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/ScriptingClassPtr.h"

class Component;
class GameObject;
class Object;

// The scripting bridge's share of the rules. All null until the bridge fills the table; then no script
// asset exists, no script declares requirements or a single-instance rule, and a managed class matches
// only itself.
struct ComponentScriptingHooks {
  // The script class a script component runs; null for native components.
  ScriptingClassPtr (*getComponentScriptClass)(const Component& component);
  // The flag a script component's own will-destroy step sets.
  bool (*isScriptBeingDestroyed)(const Component& component);
  // The script asset of a script class, or null.
  Object* (*findScriptForClass)(ScriptingClassPtr scriptClass);
  // The script asset whose class has the name, or null.
  Object* (*findScriptByClassName)(const char* name);
  // Facts of a script asset: its script-type status (0 = a usable script component class), whether it
  // is an editor script, and the class it defines.
  int (*getScriptTypeStatus)(Object& script);
  bool (*isEditorScript)(Object& script);
  ScriptingClassPtr (*getScriptAssetClass)(Object& script);
  // The managed class registered for a native class ID, or null.
  ScriptingClassPtr (*getManagedClassOfClassID)(int classID);
  // klass is base or derives from it.
  bool (*isSubclassOrSame)(ScriptingClassPtr klass, ScriptingClassPtr base);
  const char* (*getClassNamespace)(ScriptingClassPtr klass);
  const char* (*getClassName)(ScriptingClassPtr klass);
  // The managed attribute helper's answers for a script class: the base type that forbids a second
  // instance (null when none), and the classes of the declared required types in declaration order
  // (null where the array holds null).
  ScriptingClassPtr (*getParentTypeDisallowingMultipleInclusion)(ScriptingClassPtr scriptClass);
  void (*getRequiredComponents)(ScriptingClassPtr scriptClass, dynamic_array<ScriptingClassPtr>& classes);
  // Sets up a new script component: from its script asset's instance ID, or from the class alone.
  void (*setScript)(Component& component, int32_t scriptInstanceID);
  void (*setScriptClass)(Component& component, ScriptingClassPtr scriptClass);
};
void SetComponentScriptingHooks(const ComponentScriptingHooks& hooks);
const ComponentScriptingHooks& GetComponentScriptingHooks();

// Null for native components and while the bridge is absent.
ScriptingClassPtr GetComponentScriptClass(const Component& component);

// The rule tables, built on the first query.
const dynamic_array<int32_t>& FindRequiredComponents(int classID);
const dynamic_array<int32_t>& FindConflictingComponents(int classID);
bool AllowsMultipleInclusion(int classID);

// One entry of an add operation's working lists.
struct ComponentToAdd {
  int32_t classID;
  ScriptingClassPtr scriptClass;
};
using ComponentsToAdd = dynamic_array<ComponentToAdd>;

bool CanAddAnotherComponentOfClass(const GameObject& gameObject, int classID);
bool CanAutoAddRequiredComponent(const GameObject& gameObject, int classID, EngineString* error);
// The rule check: true when the class may be added; toAdd then ends with the requested class, after
// every class it requires that has to be created first.
bool CollectComponentsToAdd(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, ComponentsToAdd& toAdd,
                            ComponentsToAdd& pending, EngineString* error);

// The public entry: the requested component, or null with the reason in error.
Component* AddComponent(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, EngineString* error);
// Creates and attaches one component without the rules. The second form looks the script asset up.
Component* AddComponentUnchecked(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass, Object* script,
                                 EngineString* error);
Component* AddComponentUnchecked(GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                 EngineString* error);
// By class name ("OrvexEngine." is dropped) or script class name.
Component* AddComponentByName(GameObject& gameObject, const char* name, EngineString* error);
// Every name of the null-terminated list; each failure is logged, the other names are still added.
void AddComponentsByName(GameObject& gameObject, const char* firstName, ...) __attribute__((sentinel));

// A new, active game object with the components of the null-terminated list of class names.
GameObject* CreateGameObjectWithComponents(const char* name, const char* firstClassName, ...) __attribute__((sentinel));
GameObject* CreateGameObjectWithHideFlags(const char* name, bool activate, int hideFlags, const char* firstClassName,
                                          ...) __attribute__((sentinel));

bool ComponentMatchesScriptingClass(const Component& component, ScriptingClassPtr klass);
// False, with the forbidding base type and the class of the existing script component, when the game
// object already has a script that forbids another instance of scriptClass.
bool FindDisallowMultipleConflict(const GameObject& gameObject, ScriptingClassPtr scriptClass,
                                  ScriptingClassPtr& disallowingType, ScriptingClassPtr& existingClass);
