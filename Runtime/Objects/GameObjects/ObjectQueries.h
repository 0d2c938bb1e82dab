#pragma once
// Stateless queries over game objects that several subsystems share: components up and down a
// hierarchy, the main camera, a script component of a given script, a message to every active game
// object, and objects, hierarchy positions and tag names turned into text or numbers for messages and
// for the scripting layer. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class Behaviour;
class Component;
class GameObject;
class Object;
struct MessageIdentifier;
struct MessageData;

// Delivers the message to every game object active in the hierarchy. The game objects are collected
// before the first delivery: ones a receiver creates are not visited, ones it destroys are skipped.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);

// Appends the active game objects carrying the tag, in the order of the tagged-object list.
void FindGameObjectsWithTag(uint16_t tag, dynamic_array<GameObject*>& result);

// The enabled camera of the first active "MainCamera"-tagged game object that has one, or null.
Behaviour* FindMainCamera();

// The first component of exactly that class on the game object or one of its ancestors (derived
// classes do not match), or null.
Component* FindComponentInParents(GameObject& gameObject, int classID);

// For a class other than the script component: the first component of the class or derived from it.
// For the script component: the first one whose managed object is of the script's class or derives
// from it; null without a script or when the script has no class.
Component* FindComponentOfClassOrScript(GameObject& gameObject, int classID, Object* scriptAsset);

// Appends, in depth-first pre-order, the components derived from the class of the game object and all
// its descendants; without includeInactive only those of game objects active in the hierarchy.
void GetComponentsInChildren(GameObject& gameObject, bool includeInactive, int classID,
                             dynamic_array<Component*>& result);

// "name (type)", the type being the script's full class name for a script component and
// "OrvexEngine.<class name>" otherwise; "null" for null.
EngineString GetObjectDescription(Object* object);

// The scene path of a game object or a component's game object, from the root down without leading or
// trailing "/"; empty for other objects and for game objects without a transform.
EngineString GetHierarchyPath(Object* object);
// The path in a sentence for messages, or empty when there is no path.
EngineString GetHierarchyPathDescription(Object* object);

// The tag number of a name passed by a script. A null name or an undefined tag is raised into the
// calling script and does not return; without the scripting bridge it is reported and -1 is returned.
int32_t ScriptingStringToTag(void* managedString);
// The shader property ID of a name passed by a script; -1 for null, and while the shader system is
// absent.
int32_t ScriptingStringToPropertyID(void* managedString);

// The scripting bridge's share of the queries. All null until the bridge fills the table.
struct ObjectQueryScriptingHooks {
  // The UTF-8 text of a non-null managed string.
  void (*stringToUTF8)(void* managedString, EngineString& out);
  // Raise a null-reference exception or the engine's exception into the calling script; they do not
  // return.
  void (*raiseNullException)(const char* message);
  void (*raiseOrvexException)(const char* message);
  // The managed class of a script asset, or null.
  void* (*getScriptClass)(Object& scriptAsset);
  // The class of a script component's managed instance, or null when it has none.
  void* (*getScriptComponentClass)(Component& scriptComponent);
  // The class is the base or derives from it.
  bool (*classIsSubclassOf)(void* managedClass, void* baseClass);
  // "Namespace.Name", or the name alone without a namespace.
  void (*getScriptFullClassName)(Object& scriptComponent, EngineString& out);
};
void SetObjectQueryScriptingHooks(const ObjectQueryScriptingHooks& hooks);

// The shader system's property name table. Null until the shader system fills it.
struct ShaderPropertyNameHooks {
  int32_t (*nameToPropertyID)(const char* name);
};
void SetShaderPropertyNameHooks(const ShaderPropertyNameHooks& hooks);
