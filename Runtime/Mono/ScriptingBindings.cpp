#include "Runtime/Mono/ScriptingBindings.h"

#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/Object.h"

// A null or destroyed wrapper is accepted: destroying nothing does nothing.
void Object_CUSTOM_Destroy(ScriptingObjectPtr object, float delaySeconds) {
  DestroyObjectFromScripting(ScriptingObjectGetInstanceID(object), delaySeconds);
}

void Object_CUSTOM_DestroyImmediate(ScriptingObjectPtr object, int32_t) {
  DestroyObjectFromScriptingImmediate(ScriptingObjectToPPtr<Object>(object).Resolve());
}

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
  CreateScriptableObjectFromNew(self);
}

ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstance(ScriptingStringPtr className) {
  return CreateScriptableObjectByName(ScriptingStringToStdString(className).c_str());
}

ScriptingObjectPtr ScriptableObject_CUSTOM_CreateInstanceFromType(ScriptingObjectPtr type) {
  return CreateScriptableObjectFromType(type, true);
}
