#pragma once
// The natives every script uses on engine objects: OrvexEngine.Object (clone, name, hide flags, text,
// survival across loads, existence), Component (its game object and transform, the query by name,
// tags), GameObject (creation, transform, layer, activity, tag, components by type, lookup by path),
// Behaviour (enabled state) and MonoBehaviour (coroutines), registered from ObjectBindings.inc. Each
// follows the binding conventions of ScriptingApi.h: a null or destroyed `this` raises
// System.NullReferenceException with an empty message. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct Quaternionf;
struct Vector3f;

// OrvexEngine.Object.
ScriptingObjectPtr Object_CUSTOM_Internal_CloneSingle(ScriptingObjectPtr data);
ScriptingObjectPtr Object_CUSTOM_INTERNAL_CALL_Internal_InstantiateSingle(ScriptingObjectPtr data, const Vector3f* position,
                                                                          const Quaternionf* rotation);
ScriptingStringPtr Object_Get_Custom_PropName(ScriptingObjectPtr self);
void Object_Set_Custom_PropName(ScriptingObjectPtr self, ScriptingStringPtr name);
// A null or destroyed target does nothing.
void Object_CUSTOM_DontDestroyOnLoad(ScriptingObjectPtr target);
int32_t Object_Get_Custom_PropHideFlags(ScriptingObjectPtr self);
void Object_Set_Custom_PropHideFlags(ScriptingObjectPtr self, int32_t flags);
// "null" for a null or destroyed wrapper.
ScriptingStringPtr Object_CUSTOM_ToString(ScriptingObjectPtr self);
bool Object_CUSTOM_DoesObjectWithInstanceIDExist(int32_t instanceID);

// OrvexEngine.Component.
ScriptingObjectPtr Component_Get_Custom_PropTransform(ScriptingObjectPtr self);
ScriptingObjectPtr Component_Get_Custom_PropGameObject(ScriptingObjectPtr self);
ScriptingObjectPtr Component_CUSTOM_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr type);
bool Component_CUSTOM_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag);

// OrvexEngine.GameObject.
ScriptingObjectPtr GameObject_Get_Custom_PropTransform(ScriptingObjectPtr self);
int32_t GameObject_Get_Custom_PropLayer(ScriptingObjectPtr self);
void GameObject_Set_Custom_PropLayer(ScriptingObjectPtr self, int32_t layer);
bool GameObject_Get_Custom_PropActive(ScriptingObjectPtr self);
bool GameObject_Get_Custom_PropActiveSelf(ScriptingObjectPtr self);
void GameObject_CUSTOM_SetActive(ScriptingObjectPtr self, bool value);
ScriptingStringPtr GameObject_Get_Custom_PropTag(ScriptingObjectPtr self);
void GameObject_Set_Custom_PropTag(ScriptingObjectPtr self, ScriptingStringPtr tag);
ScriptingObjectPtr GameObject_CUSTOM_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr componentType);
// The address of the object structure version (Runtime/Objects/Object.h), a 32-bit atomic count.
intptr_t GameObject_CUSTOM_GetObjectStructureVersionAddress();
void GameObject_CUSTOM_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name);
ScriptingObjectPtr GameObject_CUSTOM_Find(ScriptingStringPtr name);

// OrvexEngine.Behaviour.
bool Behaviour_Get_Custom_PropEnabled(ScriptingObjectPtr self);
void Behaviour_Set_Custom_PropEnabled(ScriptingObjectPtr self, bool enabled);
bool Behaviour_Get_Custom_PropIsActiveAndEnabled(ScriptingObjectPtr self);

// OrvexEngine.MonoBehaviour's coroutines: a null argument raises "(null)" before anything else; `this`
// must be a live script behaviour.
ScriptingObjectPtr MonoBehaviour_CUSTOM_StartCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine);
ScriptingObjectPtr MonoBehaviour_CUSTOM_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                       ScriptingObjectPtr value);
void MonoBehaviour_CUSTOM_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName);
void MonoBehaviour_CUSTOM_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine);
void MonoBehaviour_CUSTOM_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine);
void MonoBehaviour_CUSTOM_StopAllCoroutines(ScriptingObjectPtr self);
bool MonoBehaviour_Get_Custom_PropUseGUILayout(ScriptingObjectPtr self);
void MonoBehaviour_Set_Custom_PropUseGUILayout(ScriptingObjectPtr self, bool use);

// OrvexEngine.Hash128's text: the four words' bytes in memory order, two lower-case hex digits each.
ScriptingStringPtr Hash128_CUSTOM_Internal_Hash128ToString(uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3);

// Destruction and search of objects, script objects' creation and the coroutine handle's release.
void Object_CUSTOM_Destroy(ScriptingObjectPtr object, float delaySeconds);
// The second argument (allow destroying assets) has no effect.
void Object_CUSTOM_DestroyImmediate(ScriptingObjectPtr object, int32_t allowDestroyingAssets);
ScriptingArrayPtr Object_CUSTOM_FindSceneObjectsOfType(ScriptingObjectPtr type);
ScriptingArrayPtr Object_CUSTOM_FindObjectsOfTypeIncludingAssets(ScriptingObjectPtr type);
ScriptingArrayPtr Resources_CUSTOM_FindObjectsOfTypeAll(ScriptingObjectPtr type);
// The coroutine handle's finalizer: hands the record's release to the main thread.
void Coroutine_CUSTOM_ReleaseCoroutine(ScriptingObjectPtr self);
// OrvexEngine.ScriptableObject's creation calls.
void ScriptableObject_CUSTOM_Internal_CreateScriptableObject(ScriptingObjectPtr self);
ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstance(ScriptingStringPtr className);
ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstanceFromType(ScriptingObjectPtr type);
