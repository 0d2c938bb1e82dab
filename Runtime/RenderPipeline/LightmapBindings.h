#pragma once
// What the render loops bind per drawn object from the scene's lightmap settings: the object's baked and
// realtime lightmaps with their keywords, the lightmap decode vectors, and whether (and from where) the
// object takes light-probe lighting. Main thread only.
#include <cstdint>

class BaseRenderer;
class LightmapSettings;
namespace Orvex {
class Material;
}
struct ShaderPassContext;
struct SphericalHarmonicsL2;
struct Vector3f;

// Keywords and textures for static index s and realtime index d (0xFFFE and 0xFFFF: none). Without
// settings every lightmap is off. Indices past the lists bind the settings' fallback IDs.
void ApplyObjectLightmaps(const LightmapSettings* settings, uint16_t s, uint16_t d, ShaderPassContext& state);
// "orvex_Lightmap_HDR" and "orvex_DynamicLightmap_HDR" from the settings' decode values.
void SetLightmapDecodeValues(const LightmapSettings& settings, ShaderPassContext& state);
// Usage 1 with bit 3 of the set-up flags, or usage 2 with bit 4, and no lightmap of either kind.
bool UsesLightProbes(const BaseRenderer& renderer, bool flagBit3, bool flagBit4);
// Usage 2: the coefficients of the renderer's stored probe; usage 1: the blend at position (the probe
// anchor's or the bounds centre, as the caller chose), hinted by and updating the renderer's cell.
bool GetRendererProbeSH(BaseRenderer& renderer, const Vector3f& position, SphericalHarmonicsL2& out);

// The current quality level's soft-vegetation flag, the options a pass may require (bit 0); 0 without
// quality levels.
uint8_t GetSoftVegetation();
// Whether pass passIndex of the material's active subshader may run: every option its mask requires is
// on at the current quality level. A pass the material does not have is not allowed.
bool IsPassAllowedByQuality(int32_t passIndex, const Orvex::Material& material);

// Per drawn object, before its pass is applied: the active scene's lightmaps for the renderer.
void ApplyRendererLightmaps(const BaseRenderer& renderer, ShaderPassContext& state);
