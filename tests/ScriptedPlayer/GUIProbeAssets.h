#pragma once
// What the GUI probes of the scripted player's scenes look up: engine classes by name, and the loaded
// objects (assets included) their scenes hold by class and object name.
#include <cstdint>
#include <string>

#include "OrvexEngine.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "TravikApi.h"

namespace gui_probe {

inline TravikClass* EngineClass(const char* name) {
  return travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(travik_domain_get(), "OrvexEngine")),
                                "OrvexEngine", name);
}

// The loaded object of the class with that name; null when there is none.
inline OrvexEngine_Object_o* Named(const char* className, const char* name) {
  TravikArray* found = OrvexEngine_Object_FindObjectsOfTypeIncludingAssets(
      nullptr, reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(EngineClass(className)))), nullptr);
  const uint32_t count = found != nullptr ? travik_array_length(found) : 0;
  for (uint32_t i = 0; i < count; ++i) {
    auto* object = static_cast<OrvexEngine_Object_o**>(TravikArrayElements(found))[i];
    if (ScriptingStringToStdString(OrvexEngine_Object_get_name(object, nullptr)) == name) return object;
  }
  return nullptr;
}

}  // namespace gui_probe
