/*
 * Connects the script properties of the GUI text to the native element. Each native unwraps the
 * script object and works on the element's fields directly, with no layout done here. The material
 * getter also writes: it may put a new material instance into the element. The call table is
 * registered by a static object when the program's statics are initialised.
 */
#include "Runtime/IMGUI/GUITextBindings.h"

#include "Runtime/Files/SerializedFiles/BuiltinResourceTable.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Assets/Material.h"

using Orvex::Material;

ScriptingStringPtr GUIText_Get_Custom_PropText(ScriptingObjectPtr self) {
  return ScriptingStringNew(ScriptingObjectToNative<GUIText>(self)->m_Text.c_str());
}

void GUIText_Set_Custom_PropText(ScriptingObjectPtr self, ScriptingStringPtr text) {
  // Laid out again when it is next drawn: generated texts are asked for every frame.
  ScriptingObjectToNative<GUIText>(self)->m_Text = ScriptingStringToStdString(text);
}

ScriptingObjectPtr GUIText_Get_Custom_PropMaterial(ScriptingObjectPtr self) {
  GUIText* text = ScriptingObjectToNative<GUIText>(self);
  Material* material = PPtr<Material>(text->m_Material.GetInstanceID()).Get();
  if (material == nullptr)
    material = static_cast<Material*>(GetBuiltinResourceTable().GetResource(kClassIDMaterial, "Font.mat"));
  Material* instance = material != nullptr ? Material::GetInstantiatedMaterial(material, *text, false) : nullptr;
  // Storing the instance makes drawing use it, so what a script changes on the returned material
  // shows on this element. If the same material comes back, the reference stays as it is.
  if (instance != nullptr && instance != material) text->m_Material.SetInstanceID(instance->GetInstanceID());
  return GetScriptingWrapperForObject(instance);
}

void GUIText_Set_Custom_PropAlignment(ScriptingObjectPtr self, int32_t alignment) {
  // Keeps the low 16 bits without a range check, so 65537 is stored as 1.
  ScriptingObjectToNative<GUIText>(self)->m_Alignment = static_cast<int16_t>(alignment);
}

void GUIText_Set_Custom_PropAnchor(ScriptingObjectPtr self, int32_t anchor) {
  ScriptingObjectToNative<GUIText>(self)->m_Anchor = static_cast<int16_t>(anchor);
}

namespace {

const InternalCallEntry kGUITextCalls[] = {
#include "Runtime/IMGUI/GUITextBindings.inc"
};
const InternalCallRegistrationUnit gGUITextCalls(kGUITextCalls);

}  // namespace
