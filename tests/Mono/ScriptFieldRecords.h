#pragma once
// The records behind the curves, gradients, offsets and styles a script-field test's instance holds are
// freed by the managed handles' finalizers, which no collection runs before the test process ends: the
// tests free them themselves.
#include <cstring>

#include "Runtime/Camera/CurveBindings.h"
#include "Runtime/IMGUI/GUIStyleBindings.h"
#include "Runtime/Mono/Fields/GUIStyle.h"
#include "Runtime/Mono/ScriptingApi.h"

namespace script_field_test {

inline void ReleaseRecord(ScriptingObjectPtr handle) {
  if (handle == nullptr) return;
  const std::string name = ScriptingClassGetName(ScriptingObjectGetClass(handle));
  void*& record = reinterpret_cast<ScriptingHandleObject*>(handle)->nativeHandle;
  if (name == "AnimationCurve") AnimationCurve_CUSTOM_Cleanup(handle);
  else if (name == "Gradient") Gradient_CUSTOM_Cleanup(handle);
  else if (name == "RectOffset") RectOffset_CUSTOM_Cleanup(handle);
  else if (name == "GUIStyle") GUIStyle_CUSTOM_Cleanup(handle);
  else if (name == "CountingStyle") {
    delete static_cast<GUIStyle*>(record);
    record = nullptr;
  }
}

// Frees the records of the instance's engine-backed fields and of its style arrays' elements.
inline void ReleaseRecords(ScriptingObjectPtr instance) {
  if (instance == nullptr) return;
  ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
  for (const char* name : {"curve", "ramp", "padding", "style", "styles"}) {
    ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name);
    if (field == nullptr) continue;
    void* value = nullptr;
    std::memcpy(&value, reinterpret_cast<char*>(instance) + ScriptingFieldGetOffset(field), sizeof(value));
    if (std::strcmp(name, "styles") != 0) {
      ReleaseRecord(static_cast<ScriptingObjectPtr>(value));
      continue;
    }
    auto* array = static_cast<ScriptingArrayPtr>(value);
    for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i) ReleaseRecord(ScriptingArrayGetObjectAt(array, static_cast<int>(i)));
  }
}

}  // namespace script_field_test
