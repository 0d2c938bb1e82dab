/*
 * Turns a renderer's lightmap indices and the scene's lightmap settings into shader keywords,
 * texture IDs and decode vectors on the pass context. ApplyRendererLightmaps is the per-object
 * entry: it fetches the settings, lets ApplyObjectLightmaps choose one keyword from each of three
 * groups, then adds the decode vectors. The light-probe functions serve renderers without
 * lightmaps, one deciding whether probes apply and the other fetching the coefficients. The last
 * two functions filter passes by the current quality level.
 */
#include "Runtime/RenderPipeline/LightmapBindings.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ShaderProperties/TextureProperties.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

namespace {

struct LightmapNames {
  int32_t lightmap = GetPropertyNameID("orvex_Lightmap");
  int32_t indirect = GetPropertyNameID("orvex_LightmapInd");
  int32_t dynamic = GetPropertyNameID("orvex_DynamicLightmap");
  int32_t directionality = GetPropertyNameID("orvex_DynamicDirectionality");
  int32_t normal = GetPropertyNameID("orvex_DynamicNormal");
  int32_t lightmapHDR = GetPropertyNameID("orvex_Lightmap_HDR");
  int32_t dynamicHDR = GetPropertyNameID("orvex_DynamicLightmap_HDR");
};

// The IDs are looked up on the first call, not during static initialisation, and reused from then
// on.
const LightmapNames& Names() {
  static const LightmapNames names;
  return names;
}

// The whole group is switched off before one keyword goes on, so a choice left by the previous
// object cannot stay active beside the new one. The order matters: enabling first would be undone
// by the loop.
void SetOnly(ShaderKeywordSet& keywords, std::initializer_list<int> group, int on) {
  for (int keyword : group) keywords.Disable(keyword);
  keywords.Enable(on);
}

}  // namespace

void ApplyObjectLightmaps(const LightmapSettings* settings, uint16_t s, uint16_t d, ShaderPassContext& state) {
  const LightmapNames& names = Names();
  const int32_t mode = settings != nullptr ? settings->m_LightmapsMode : 0;
  int directional = kShaderKeywordDirLightmapOff;
  // Directional data counts only if the object has a lightmap of some kind and m_GIModeFlag is not
  // 2. With static index 3, mode 2 and flag 0 the result is the separate keyword; with flag 2 it
  // is off whatever the mode.
  if (!((s >= kLightmapIndexReserved && d == kLightmapIndexNone) || (settings != nullptr && settings->m_GIModeFlag == 2)))
    directional = mode == 2 ? kShaderKeywordDirLightmapSeparate
                  : mode == 1 ? kShaderKeywordDirLightmapCombined
                              : kShaderKeywordDirLightmapOff;
  SetOnly(state.keywords, {kShaderKeywordDirLightmapOff, kShaderKeywordDirLightmapCombined, kShaderKeywordDirLightmapSeparate},
          directional);

  if (s >= kLightmapIndexReserved) {
    SetOnly(state.keywords, {kShaderKeywordLightmapOff, kShaderKeywordLightmapOn}, kShaderKeywordLightmapOff);
  } else {
    SetOnly(state.keywords, {kShaderKeywordLightmapOff, kShaderKeywordLightmapOn}, kShaderKeywordLightmapOn);
    int32_t colour = 0, indirect = 0;
    if (settings != nullptr) settings->GetLightmapTextureIDs(s, colour, indirect);
    state.properties->SetTextureID(names.lightmap, colour, kTexDim2D);
    state.properties->SetTextureID(names.indirect, indirect, kTexDim2D);
  }

  if (d == kLightmapIndexNone) {
    SetOnly(state.keywords, {kShaderKeywordDynamicLightmapOff, kShaderKeywordDynamicLightmapOn},
            kShaderKeywordDynamicLightmapOff);
  } else {
    SetOnly(state.keywords, {kShaderKeywordDynamicLightmapOff, kShaderKeywordDynamicLightmapOn},
            kShaderKeywordDynamicLightmapOn);
    const LightmapSettings::TextureTriple ids =
        settings != nullptr ? settings->GetDynamicLightmapTextureIDs(d) : LightmapSettings::TextureTriple{{0, 0, 0}};
    state.properties->SetTextureID(names.dynamic, ids.ids[0], kTexDim2D);
    // The mode decides how many of the three textures are bound: mode 0 binds the first alone,
    // mode 1 adds directionality, mode 2 adds the normal texture too. A slot that is skipped keeps
    // what the property sheet already held.
    if (mode != 0) state.properties->SetTextureID(names.directionality, ids.ids[1], kTexDim2D);
    if (mode == 2) state.properties->SetTextureID(names.normal, ids.ids[2], kTexDim2D);
  }
}

void SetLightmapDecodeValues(const LightmapSettings& settings, ShaderPassContext& state) {
  state.properties->SetVector(Names().lightmapHDR, settings.GetLightmapDecodeValues(), false);
  state.properties->SetVector(Names().dynamicHDR, settings.GetDynamicLightmapDecodeValues(), false);
}

bool UsesLightProbes(const BaseRenderer& renderer, bool flagBit3, bool flagBit4) {
  const int32_t usage = renderer.GetLightProbeUsage();
  // A usage other than 1 or 2 never takes probes, and each of the two needs its own flag: usage 1
  // with only flagBit4 set gives false.
  if (!((usage == 1 && flagBit3) || (usage == 2 && flagBit4))) return false;
  return renderer.GetLightmapIndex() >= kLightmapIndexReserved && renderer.GetLightmapIndexDynamic() >= kLightmapIndexReserved;
}

// Without settings, or with a usage other than 1 or 2, the result is false and out is left
// untouched, so the caller must not read it then.
bool GetRendererProbeSH(BaseRenderer& renderer, const Vector3f& position, SphericalHarmonicsL2& out) {
  const LightmapSettings* settings = GetLightmapSettingsPtr();
  if (settings == nullptr) return false;
  switch (renderer.GetLightProbeUsage()) {
    case 2: return settings->GetLightProbeCoefficients(renderer.GetLightProbeIndex(), out);
    case 1: return settings->GetInterpolatedLightProbe(position, renderer.LightProbeIndex(), out);
    default: return false;
  }
}

void ApplyRendererLightmaps(const BaseRenderer& renderer, ShaderPassContext& state) {
  const LightmapSettings* settings = GetLightmapSettingsPtr();
  ApplyObjectLightmaps(settings, renderer.GetLightmapIndex(), renderer.GetLightmapIndexDynamic(), state);
  if (settings != nullptr) SetLightmapDecodeValues(*settings, state);
}

uint8_t GetSoftVegetation() {
  const QualitySettings* quality = GetQualitySettingsPtr();
  // The empty test comes before GetCurrent because there is no current level to read in an empty
  // list.
  return quality != nullptr && !quality->m_QualitySettings.empty() && quality->GetCurrent().softVegetation ? 1 : 0;
}

bool IsPassAllowedByQuality(int32_t passIndex, const Orvex::Material& material) {
  const Shader* shader = material.GetShader();
  const Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
  if (runtime == nullptr) return false;
  const int32_t active = runtime->activeSubShader;
  if (active < 0 || active >= static_cast<int32_t>(runtime->subShaders.size())) return false;
  const Shadeform::SubShader& sub = *runtime->subShaders[active];
  if (passIndex < 0 || passIndex >= static_cast<int32_t>(sub.passes.size())) return false;
  const uint32_t required = sub.passes[passIndex]->softVegetation ? 1u : 0u;
  // Passes when no required bit is missing. Required 1 with the flag at 0 leaves 1 and is refused;
  // with the flag at 1 it leaves 0 and runs. A pass that requires nothing runs at every level.
  return (required & ~static_cast<uint32_t>(GetSoftVegetation())) == 0;
}
