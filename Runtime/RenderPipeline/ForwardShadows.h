#pragma once
// The forward loop's shadows: the keywords a shadowed light's passes draw with, the shader values that
// sample its map, and, per camera pass, the shadow maps of the lights that shadow the pass's objects
// (drawn once per camera and kept for its later passes). Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class Camera;
class RenderTexture;
struct CameraCullingResult;
struct CameraDrawContext;
struct CulledLight;
struct ShadowCullInput;
struct ShaderPassContext;
struct ShaderKeywordSet;

// Clears the eight shadow keywords and sets SHADOWS_OFF.
void ClearShadowKeywords(ShaderKeywordSet& keywords);
// The keywords of a shadowed light (type 0 spot, 1 directional, 2 point; shadow type 1 hard, 2 soft).
void SelectShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, bool screenSpace,
                          bool soft);
// The split data, the cascade scales and SHADOWS_SINGLE_CASCADE of a directional light's cascades.
void SetShadowShaderData(const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5],
                         const Vector4f splitSpheres[4], ShaderKeywordSet& keywords);
// "_World2Shadow", "_ShadowMapTexture", the point light's position and range, the fade values and the
// four sample offsets of one light's map.
void ApplyLightShadowValues(const CulledLight& light, RenderTexture* texture, const Matrix4x4f& worldToShadow,
                            float cameraFar, float shadowDistance, float fadeRadius, ShaderPassContext& state);

// Whether the camera's depth texture must be drawn for its results though the camera asks for none: with
// screen-space shadows on, a shadowed directional light's map is collected through that texture.
// Destroys the material screen-space shadows are collected with, which is otherwise kept for the process
// once made; for a shut-down that destroys the shaders it was made from.
void CleanupScreenSpaceShadowMaterial();

bool NeedsDepthForScreenSpaceShadows(const CameraCullingResult& results);

// Collects a directional light's shadows from its map into a camera-sized temporary texture ("Screenspace
// ShadowMap", white where lit) and leaves the keywords of the lighting that samples it; the caller binds
// the texture and gives it back to the pool. Outside stereo the shadow map goes back to the pool here.
// Null when the built-in collection shader or a temporary texture is missing.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const CulledLight& light, RenderTexture* shadowMap,
                                         int32_t shadowType, ShaderPassContext& state);

// Before a forward pass draws: its shadowed lights get their maps, kept in the camera's cache.
void ProduceForwardShadowMaps(CameraDrawContext& context, bool opaque, ShaderPassContext& state);
// Before a lit draw: the light's map's values and keywords (its collected texture's for a
// directional light with screen-space shadows) when the object receives shadows and the light has a map
// in the camera's cache; else, and for a null light, the shadow keywords cleared.
void ApplyForwardLightShadows(CameraDrawContext& context, const CulledLight* light, bool receives,
                              ShaderPassContext& state);
