#pragma once
// The native functions of the bridge's own internal calls (object destruction and search), registered
// by ScriptingBindings.inc. Each follows the binding conventions of ScriptingApi.h.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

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
