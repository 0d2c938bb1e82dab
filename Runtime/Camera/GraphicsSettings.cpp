/*
 * Holds the global graphics settings: it resets them to defaults, picks the built-in shader
 * settings by type and warms up the preloaded shader variants.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/Camera/ShaderVariantCollection.h"
#include "Runtime/Objects/ManagerContext.h"

GraphicsSettings::GraphicsSettings(MemLabel label, CreationMode mode)
    : GlobalGameManager(label, mode), m_AlwaysIncludedShaders(kMemDefault), m_PreloadedShaders(kMemDefault) {}

GraphicsSettings::~GraphicsSettings() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(GraphicsSettings)

void GraphicsSettings::SmartReset() {
  Super::SmartReset();
  // Runs after the base reset, so these values have the last word.
  m_Deferred.m_Mode = m_DeferredReflections.m_Mode = m_LegacyDeferred.m_Mode = 1;
  m_ShaderSettings.useScreenSpaceShadows = false;
}

// An unknown type falls through to the deferred settings. The result refers to the member itself,
// so writes change the settings.
BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t type) {
  if (type == kLegacyDeferredLighting) return m_LegacyDeferred;
  if (type == kDeferredReflections) return m_DeferredReflections;
  return m_Deferred;
}

void GraphicsSettings::WarmUpPreloadedShaders() {
  for (const ShaderVariantCollectionRef& reference : m_PreloadedShaders) {
    int32_t instanceID = reference.GetInstanceID();
    Object* object = instanceID != 0 ? ResolvePPtr(&instanceID) : nullptr;
    // The cast is unchecked, so the class ID must match first; unset or unresolved entries are
    // skipped.
    if (object != nullptr && object->GetClassID() == kClassIDShaderVariantCollection)
      static_cast<ShaderVariantCollection*>(object)->WarmUp();
  }
}

GraphicsSettings* GetGraphicsSettingsPtr() { return ManagerOfClass<GraphicsSettings>(kManagerSlotGraphicsSettings); }

// Needs the manager to exist already, since the pointer is dereferenced as it comes.
GraphicsSettings& GetGraphicsSettings() { return *GetGraphicsSettingsPtr(); }
