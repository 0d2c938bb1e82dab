/*
 * Forwards managed light, fog and skybox calls to the engine objects that do the work. The light
 * calls first turn the managed object into its Light, while the fog calls go to whatever
 * GetRenderSettings returns at that moment, so no settings are cached here. The table at the end
 * is what registers the natives.
 */
#include "Runtime/RenderPipeline/LightBindings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/RenderPipeline/SkyboxRendering.h"

namespace {

Light& SelfLight(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Light>(self); }

constexpr uint32_t kLightShadowKinds = 3;  // none, hard, soft

}  // namespace

void Light_CUSTOM_INTERNAL_get_color(ScriptingObjectPtr self, ColorRGBAf* out) { *out = SelfLight(self).GetColor(); }
void Light_CUSTOM_INTERNAL_set_color(ScriptingObjectPtr self, const ColorRGBAf* value) {
  SelfLight(self).SetColor(*value);
}
int32_t Light_Get_Custom_PropShadows(ScriptingObjectPtr self) { return SelfLight(self).GetShadowType(); }
void Light_Set_Custom_PropShadows(ScriptingObjectPtr self, int32_t value) {
  Light& light = SelfLight(self);
  // The cast folds both bounds into one test: -1 becomes 4294967295 and fails just as 3 does,
  // while 0, 1 and 2 pass.
  if (static_cast<uint32_t>(value) >= kLightShadowKinds) RaiseArgumentException("Invalid value for shadows");
  light.SetShadowType(value);
}

bool RenderSettings_Get_Custom_PropFog() { return GetRenderSettings().m_Fog; }
void RenderSettings_Set_Custom_PropFog(bool value) { GetRenderSettings().SetUseFog(value); }
int32_t RenderSettings_Get_Custom_PropFogMode() { return GetRenderSettings().m_FogMode; }
float RenderSettings_Get_Custom_PropFogDensity() { return GetRenderSettings().m_FogDensity; }
float RenderSettings_Get_Custom_PropFogStartDistance() { return GetRenderSettings().m_LinearFogStart; }
float RenderSettings_Get_Custom_PropFogEndDistance() { return GetRenderSettings().m_LinearFogEnd; }

void GL_CUSTOM_ClearWithSkybox(bool clearDepth, ScriptingObjectPtr camera) {
  RenderSkyboxForCamera(clearDepth, ScriptingObjectToNativeOrNull<Camera>(camera));
}

namespace {

const InternalCallEntry kLightCalls[] = {
#include "Runtime/RenderPipeline/LightBindings.inc"
};
// Must stay below the table: namespace-scope objects of one source file are initialised in the
// order they are defined, and this one takes the table in its constructor.
const InternalCallRegistrationUnit gLightCalls(kLightCalls);

}  // namespace
