#pragma once
// Components found by managed type over the game-object hierarchy, and messages sent by method name to
// the script components of a game object, its ancestors or its subtree. A type stands for an engine
// class (matched by class derivation), a script class (matched on script components by class
// derivation) or an interface (matched on any component whose managed class implements it). Main
// thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

class GameObject;

struct ComponentSearchSettings {
  GameObject* gameObject = nullptr;
  ScriptingObjectPtr systemType = nullptr;
  // A core-library List`1 that receives the results, or null.
  ScriptingObjectPtr resultList = nullptr;
  bool recursive = false;
  bool singleResult = false;
  bool includeInactive = false;
  bool searchParents = false;
  // Arrays take the requested type as element type; else OrvexEngine.Component.
  bool useSearchTypeAsArrayType = false;
};

// Single result: the match's wrapper or null. All results: a new array, or null after filling the list.
// A null type raises System.ArgumentException "Type cannot be null.".
ScriptingObjectPtr FindComponentsByType(const ComponentSearchSettings& settings);
// The first component of an engine class derived from the type's class; else the single-result search
// on the game object alone, inactive ones included.
ScriptingObjectPtr GetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr systemType);

// True when at least one script component received the message. A handler that destroys game objects
// ends the delivery to them: every step looks the objects up again by instance ID.
bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
bool SendMessageUpwardsFromGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);
bool BroadcastMessageFromGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr value);

// The internal calls of OrvexEngine.Component's and OrvexEngine.GameObject's component queries and
// messages. The fast paths also write their result into the 8 bytes that end at the given address (the
// caller's result variable), null before raising for a destroyed `this`.
ScriptingObjectPtr Component_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                         void* oneFurtherThanResult);
void Component_CUSTOM_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                   ScriptingObjectPtr resultList);
void Component_CUSTOM_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                  int32_t options);
void Component_CUSTOM_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                         ScriptingObjectPtr value, int32_t options);
void Component_CUSTOM_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                       int32_t options);
ScriptingObjectPtr GameObject_CUSTOM_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type);
ScriptingObjectPtr GameObject_CUSTOM_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                          void* oneFurtherThanResult);
ScriptingObjectPtr GameObject_CUSTOM_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                            bool includeInactive);
ScriptingObjectPtr GameObject_CUSTOM_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type);
ScriptingObjectPtr GameObject_CUSTOM_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                           bool useSearchTypeAsArrayReturnType, bool recursive,
                                                           bool includeInactive, bool reverse,
                                                           ScriptingObjectPtr resultList);
void GameObject_CUSTOM_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                   int32_t options);
