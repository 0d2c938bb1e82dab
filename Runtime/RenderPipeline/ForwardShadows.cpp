/*
 * Shadow maps pass through here in two steps. Before a pass draws, the lights that shadow its
 * objects get their maps drawn and stored, with their matrices and split data, in the shadow cull
 * state shared through the camera's culling result. Before a lit draw, the light's stored map is
 * looked up by instance ID and turned back into built-in shader values and keywords. Producing
 * must therefore come before applying, since a light without a stored map draws unshadowed. With
 * screen-space shadows on, a directional light's map is first resolved through a full-screen quad,
 * and the resulting texture is stored in its place.
 */
#include "Runtime/RenderPipeline/ForwardShadows.h"

#include <cmath>
#include <limits>

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraDrawContext.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/RenderPipeline/ShadowMapRendering.h"
#include "Runtime/RenderPipeline/ShadowMaps.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace {

// ClearShadowKeywords walks this table, so a shadow keyword left out of it would stay enabled from
// one light's draw into the next.
const int kShadowKeywords[] = {kShaderKeywordShadowsOff,    kShaderKeywordShadowsDepth,
                               kShaderKeywordShadowsScreen, kShaderKeywordShadowsCube,
                               kShaderKeywordShadowsSoft,   kShaderKeywordShadowsSplitSpheres,
                               kShaderKeywordShadowsNative, kShaderKeywordShadowsSingleCascade};

int32_t ShadowMapTextureID() {
  static constinit const CachedPropertyID id("_ShadowMapTexture");
  return id.Get();
}

Vector4f& BuiltinVec(GfxDevice& device, int slot) { return device.GetBuiltinParamValues().vectors[slot]; }
Matrix4x4f& BuiltinMat(GfxDevice& device, int slot) { return device.GetBuiltinParamValues().matrices[slot]; }

// Missing graphics settings count as off, so directional lights then sample their maps directly.
bool ScreenSpaceShadowsOn() {
  const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
  return graphics != nullptr && graphics->m_ShaderSettings.useScreenSpaceShadows;
}

// Falls back to 0 when there are no quality settings or no levels in them, because GetCurrent
// needs a level to return. A value of 1 is what turns on the split-sphere keyword in
// SelectShadowKeywords.
int32_t StableFit() {
  const QualitySettings* quality = GetQualitySettingsPtr();
  return quality != nullptr && !quality->m_QualitySettings.empty() ? quality->GetCurrent().shadowProjection : 0;
}

// The collection material, made on first use and kept for the process (by ID, so a destroyed one is made
// again rather than used, as is one whose shader is no longer the mapper's).
int32_t gCollectMaterialID = 0;

// Looks the shader up on every call and reuses the kept material only while it still uses that
// shader. Null when the mapper or the shader is missing, which makes CollectScreenSpaceShadows
// give up before it touches any state.
Orvex::Material* CollectMaterial() {
  ScriptMapper* mapper = GetScriptMapper();
  Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-PrePassCollectShadows") : nullptr;
  if (shader == nullptr) return nullptr;
  if (gCollectMaterialID != 0) {
    Orvex::Material* kept = PPtr<Orvex::Material>(gCollectMaterialID).Get();
    if (kept != nullptr && kept->GetShader() == shader) return kept;
    // Made from a shader the mapper no longer holds: nothing else refers to it.
    if (kept != nullptr) DestroySingleObject(kept);
  }
  Orvex::Material* material = Orvex::Material::CreateMaterial(shader, Orvex::Material::kEngineHideFlags);
  // A failed creation stores 0, the value for "none kept", so the next call tries again.
  gCollectMaterialID = material != nullptr ? material->GetInstanceID() : 0;
  return material;
}

}  // namespace

void CleanupScreenSpaceShadowMaterial() {
  if (gCollectMaterialID != 0) {
    if (Orvex::Material* kept = PPtr<Orvex::Material>(gCollectMaterialID).Get()) DestroySingleObject(kept);
  }
  // With the ID back at 0, a second clean-up does nothing and a later collection makes a new
  // material.
  gCollectMaterialID = 0;
}

namespace {

// The cache lives beside the camera's caster lists: one camera render, all of its passes.
struct ShadowMapCache {
  dynamic_array<CachedShadowMap> maps{kMemTempJobAlloc};
};

}  // namespace

void ClearShadowKeywords(ShaderKeywordSet& keywords) {
  for (int k : kShadowKeywords) keywords.Disable(k);
  // SHADOWS_OFF is in the table too, so it has to be enabled after the loop and not before it.
  keywords.Enable(kShaderKeywordShadowsOff);
}

// Leaves exactly one of the screen, cube and depth keywords enabled, whatever was set before. The
// single-cascade keyword is not touched: it belongs to SetShadowShaderData, so the two can be
// called in either order.
void SelectShadowKeywords(ShaderKeywordSet& keywords, int32_t lightType, int32_t shadowType, bool screenSpace,
                          bool soft) {
  keywords.Disable(kShaderKeywordShadowsOff);
  keywords.Disable(kShaderKeywordShadowsSoft);
  keywords.Disable(kShaderKeywordShadowsNative);
  // Both the light's type and the caller must ask for soft shadows. The calls made for drawing a
  // map pass false, so a soft light's map is drawn with the same keywords as a hard one's.
  if (shadowType == 2 && soft) keywords.Enable(kShaderKeywordShadowsSoft);
  if (lightType == kLightDirectional && shadowType != 0 && StableFit() == 1)
    keywords.Enable(kShaderKeywordShadowsSplitSpheres);
  else
    keywords.Disable(kShaderKeywordShadowsSplitSpheres);
  for (int k : {kShaderKeywordShadowsOff, kShaderKeywordShadowsDepth, kShaderKeywordShadowsScreen,
                kShaderKeywordShadowsCube, kShaderKeywordShadowsNative})
    keywords.Disable(k);
  const bool native = GetGraphicsCaps().hasNativeShadowMap;
  if (screenSpace) {
    keywords.Enable(kShaderKeywordShadowsScreen);
    // A texture collected with the screen-space setting on is not itself a native shadow map, so
    // the native keyword stays off for it.
    if (native && !ScreenSpaceShadowsOn()) keywords.Enable(kShaderKeywordShadowsNative);
  } else if (lightType == kLightPoint) {
    keywords.Enable(kShaderKeywordShadowsCube);
  } else {
    // A directional light whose map is sampled directly ends up here as well as a spot light. With
    // native shadow map support, both get the depth and native keywords together.
    keywords.Enable(kShaderKeywordShadowsDepth);
    if (native) keywords.Enable(kShaderKeywordShadowsNative);
  }
}

// Writes only the matrices of cascades 1 to 3. The matrix of cascade 0 is written by
// ApplyLightShadowValues, so a directional light needs both calls.
void SetShadowShaderData(const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5],
                         const Vector4f splitSpheres[4], ShaderKeywordSet& keywords) {
  GfxDevice& device = GetGfxDevice();
  BuiltinMat(device, kBuiltinMatrixWorld2Shadow1) = worldToShadow[1];
  BuiltinMat(device, kBuiltinMatrixWorld2Shadow2) = worldToShadow[2];
  BuiltinMat(device, kBuiltinMatrixWorld2Shadow3) = worldToShadow[3];
  // Five distances bound four cascades: cascade k runs from splitDistances[k] to splitDistances[k
  // + 1]. Distances of 0.3, 10, 25, 60 and 100 give near values 0.3, 10, 25, 60 and far values 10,
  // 25, 60, 100.
  BuiltinVec(device, kBuiltinVectorLightSplitsNear) =
      Vector4f(splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]);
  BuiltinVec(device, kBuiltinVectorLightSplitsFar) =
      Vector4f(splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]);
  for (int k = 0; k < 4; ++k) BuiltinVec(device, kBuiltinVectorShadowSplitSpheres0 + k) = splitSpheres[k];
  // The w of each sphere is passed on as it is; nothing is squared here.
  BuiltinVec(device, kBuiltinVectorShadowSplitSqRadii) =
      Vector4f(splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w);
  // The length of the matrix's first column is how far shadow space moves for one world unit along
  // x, so a cascade covering a larger area has a smaller length.
  const auto columnLength = [](const Matrix4x4f& m) {
    return std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
  };
  const float first = columnLength(worldToShadow[0]) + 1e-6f;
  float scales[4] = {1, 1, 1, 1};
  // Each scale is relative to cascade 0, whose own scale stays 1. Column lengths of 0.1 for
  // cascade 0 and 0.025 for cascade 1 give about 4. The small addend keeps an all-zero matrix from
  // dividing by zero.
  for (int k = 1; k < 4; ++k) scales[k] = first / (columnLength(worldToShadow[k]) + 1e-6f);
  BuiltinVec(device, kBuiltinVectorShadowCascadeScales) = Vector4f(scales[0], scales[1], scales[2], scales[3]);
  // The keyword set carries over from the previous light, so both branches must write it.
  if (cascadeCount < 2)
    keywords.Enable(kShaderKeywordShadowsSingleCascade);
  else
    keywords.Disable(kShaderKeywordShadowsSingleCascade);
}

// Can be called for the raw map or for a collected texture. With a null texture the previous
// binding of the shadow map property stays and the sample offsets become zero, while the matrix
// and the fade values are still written.
void ApplyLightShadowValues(const CulledLight& light, RenderTexture* texture, const Matrix4x4f& worldToShadow,
                            float cameraFar, float shadowDistance, float fadeRadius, ShaderPassContext& state) {
  GfxDevice& device = GetGfxDevice();
  BuiltinMat(device, kBuiltinMatrixWorld2Shadow) = worldToShadow;
  if (state.properties != nullptr && texture != nullptr)
    state.properties->SetTextureID(ShadowMapTextureID(), static_cast<int32_t>(texture->GetTextureID()),
                                   texture->GetDimension());
  const SharedLightData& data = *light.light;
  if (data.m_Type == kLightPoint) {
    const Vector3f p = data.GetWorldPosition();
    // The w holds the reciprocal of the range: a range of 10 is stored as 0.1.
    BuiltinVec(device, kBuiltinVectorLightPositionRange) = Vector4f(p.x, p.y, p.z, 1.0f / data.m_Range);
  }
  const Vector4f fade = CalculateShadowFadeParams(cameraFar, data.m_Shadows.m_Strength, shadowDistance, fadeRadius);
  BuiltinVec(device, kBuiltinVectorLightShadowData) = fade;
  BuiltinVec(device, kBuiltinVectorLightmapFade) = fade;
  // Half a texel in texture coordinates: a width of 1024 gives 0.5 / 1024, about 0.00049. The four
  // offsets below are the corners of a box one texel wide around the sample point.
  const float e = texture != nullptr && texture->GetWidth() > 0 ? 0.5f / static_cast<float>(texture->GetWidth()) : 0.0f;
  const float g = texture != nullptr && texture->GetHeight() > 0 ? 0.5f / static_cast<float>(texture->GetHeight()) : 0.0f;
  BuiltinVec(device, kBuiltinVectorShadowOffsets0) = Vector4f(-e, -g, 0, 0);
  BuiltinVec(device, kBuiltinVectorShadowOffsets1) = Vector4f(e, -g, 0, 0);
  BuiltinVec(device, kBuiltinVectorShadowOffsets2) = Vector4f(-e, g, 0, 0);
  BuiltinVec(device, kBuiltinVectorShadowOffsets3) = Vector4f(e, g, 0, 0);
}

namespace {

// One light that needs a map in this pass, with the box around the objects it shadows. The light
// pointer refers into the culling result's light array and owns nothing.
struct ShadowEntry {
  CulledLight* light;
  MinMaxAABB receivers;
};

void Grow(MinMaxAABB& box, const AABB& bounds) {
  box.Encapsulate(bounds.GetMin());
  box.Encapsulate(bounds.GetMax());
}

// The fade radius of the camera's shadow range: the receiver sphere's under a stable fit.
float ShadowFadeRadius(const ShadowCullInput& cull) {
  // The centre is only there to receive the call's result; callers need the radius alone. The
  // radius starts at the shadow distance, which stands if the call leaves it unchanged.
  Vector3f fadeCenter;
  float fadeRadius = cull.shadowDistance;
  CalculateShadowReceiverSphere(StableFit(), cull.orthographic, cull.fieldOfView, cull.cameraPosition,
                                cull.viewDirection, cull.shadowDistance, fadeCenter, fadeRadius);
  return fadeRadius;
}

// A linear search by the light's owner ID, null when no map has been stored. The result points
// into the array, so do not keep it across a push_back to shadowMaps.
const CachedShadowMap* FindCachedShadowMap(const ShadowCullState& shadowCull, int32_t lightInstanceID) {
  for (const CachedShadowMap& map : shadowCull.shadowMaps)
    if (map.lightInstanceID == lightInstanceID) return &map;
  return nullptr;
}

// The values and keywords with which lit passes sample one light's map (or its collected texture).
void ApplyCachedShadows(const CulledLight& light, const CachedShadowMap& map, const ShadowCullInput& cull,
                        ShaderPassContext& state) {
  const SharedLightData& data = *light.light;
  ApplyLightShadowValues(light, map.texture, map.worldToShadow[0], cull.cameraFar, cull.shadowDistance,
                         ShadowFadeRadius(cull), state);
  SetShadowShaderData(map.worldToShadow, map.cascadeCount, map.splitDistances, map.splitSpheres, state.keywords);
  // Soft sampling is chosen here, at the lit draw, and only where soft shadows are usable;
  // otherwise a soft light falls back to hard keywords.
  SelectShadowKeywords(state.keywords, data.m_Type, data.m_Shadows.m_Type, map.screenSpace,
                       data.m_Shadows.m_Type == 2 && IsSoftShadowsUsable());
}

}  // namespace

bool NeedsDepthForScreenSpaceShadows(const CameraCullingResult& results) {
  if (!ScreenSpaceShadowsOn() || results.shadowCull == nullptr) return false;
  for (const CulledLight& light : results.activeLights.lights)
    if (light.shadowCullEntry != nullptr && light.light != nullptr && light.light->m_Type == kLightDirectional)
      return true;
  return false;
}

// On success the shadow map may already be back in the pool, so the caller must use the returned
// texture in its place. On a null return the shadow map has not been released and the caller can
// go on sampling it. The map's matrix, split and fade values must be set before the call, as
// ProduceForwardShadowMaps does.
RenderTexture* CollectScreenSpaceShadows(Camera& camera, const CulledLight& light, RenderTexture* shadowMap,
                                         int32_t shadowType, ShaderPassContext& state) {
  Orvex::Material* material = CollectMaterial();
  TempRenderTexturePool* pool = GetTempRenderTexturePool();
  if (material == nullptr || pool == nullptr) return nullptr;
  // The quad reads the light's own map, so it needs the keywords of direct sampling. They are
  // switched to the screen-space ones only after the draw.
  SelectShadowKeywords(state.keywords, kLightDirectional, shadowType, false, false);
  RenderTexture* target = pool->GetTempBuffer(-1, -1, 0, 0, 0, 1, 1);
  if (target == nullptr) return nullptr;
  target->SetName("Screenspace ShadowMap");
  RenderTexture::SetActive(target, 0, -1, 0);
  GfxDevice& device = GetGfxDevice();
  device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 1, 0), 1.0f, 0);
  LoadFullScreenOrthoMatrix(false, device, -1.0f, 100.0f);
  material->SetTexture(ShadowMapTextureID(), shadowMap);
  SharedLightData& data = *light.light;
  // The light's command buffers bracket the quad: these run once the target is active and cleared,
  // the others after the draw, even when the material's pass could not be set.
  data.m_CommandBuffers.Execute(2, state);
  // Our collection shader has a single pass, so soft shadows draw with it as hard ones do.
  const ChannelAssigns* channels = material->SetPass(0, state, 0);
  if (channels != nullptr) {
    const float farPlane = camera.GetEffectiveFarPlane();
    Matrix4x4f view;
    // Camera space looks down negative z, and this scale flips it: a point 10 units ahead goes
    // from z = -10 to z = 10.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    view.MultiplyInPlace(camera.GetWorldToCameraMatrix());
    device.ImmediateBegin(kPrimitiveQuads, channels);
    static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (const auto& corner : kCorners) {
      device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
      // The far-plane corner in camera space, z forward: each pixel scales it by its linear depth.
      const Vector3f ray = view.MultiplyPoint3(camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], farPlane)));
      // The ray travels in the normal channel. With a far plane at 100 its z is 100, so a linear
      // depth of 0.25 puts the pixel 25 units ahead.
      device.ImmediateNormal(ray.x, ray.y, ray.z);
      device.ImmediateVertex(corner[0], corner[1], 0.1f);
    }
    device.ImmediateEnd();
  }
  if (!camera.IsStereoActive() && shadowMap != nullptr) pool->ReleaseTempBuffer(shadowMap);
  SelectShadowKeywords(state.keywords, kLightDirectional, shadowType, true, true);
  data.m_CommandBuffers.Execute(3, state);
  return target;
}

// Works in two phases: it first gathers a receiver box for each shadowed light, then draws a map
// for each gathered light that has none stored. Every way out leaves the shadow keywords cleared.
void ProduceForwardShadowMaps(CameraDrawContext& context, bool opaque, ShaderPassContext& state) {
  CameraCullingResult* results = context.cullingResult;
  ClearShadowKeywords(state.keywords);
  // Only an opaque pass's objects receive shadows.
  if (!opaque || results == nullptr || results->shadowCull == nullptr || context.camera == nullptr) return;
  ShadowCullState& shadowCull = *results->shadowCull;
  CulledLightSet& lights = results->activeLights;
  const ShadowCullInput& cull = shadowCull.cull;

  // The receivers of each shadowed light: the pass's objects it lights, within its reach.
  dynamic_array<ShadowEntry> entries(kMemTempAlloc);
  dynamic_array<int32_t> entryOfLight(kMemTempAlloc);
  // One slot per light holding its index in entries; -1 means no receiver has been found for it
  // yet.
  entryOfLight.resize_initialized(lights.lights.size(), -1);
  const DrawItemList& items = context.opaqueItems;
  // The lights of node n lie between offsets n and n + 1, so three nodes need four offsets. Any
  // other size means the lists cannot be used, and every light is then tried against each item.
  const bool haveLists = results->objectLightOffsets.size() == results->visibleNodes.size() + 1;
  // The per-object light lists may still be being filled by a job, so the wait must come before
  // their elements are read below.
  if (IsFenceArmed(results->objectLightFence)) SyncFence(results->objectLightFence);
  for (const DrawItem& item : items) {
    // Pointer arithmetic gives the index, so each item's node must lie inside the visibleNodes
    // array.
    const size_t node = static_cast<size_t>(item.node - results->visibleNodes.data());
    const AABB& bounds = item.node->transform.worldAABB;
    if (!IsInShadowRange(cull, bounds)) continue;
    const auto reach = [&](int32_t index) {
      CulledLight& light = lights.lights[static_cast<size_t>(index)];
      if (light.shadowCullEntry == nullptr) return;
      int32_t& at = entryOfLight[static_cast<size_t>(index)];
      if (at < 0) {
        // A directional light has no position to test. For the others -z is the distance ahead of
        // the camera: with a shadow distance of 50, a light 80 ahead with range 20 starts at 60
        // and is dropped, while one with range 40 starts at 40 and is kept.
        if (light.type != kLightDirectional) {
          const float z = context.worldToCamera.Get(2, 0) * light.position.x +
                          context.worldToCamera.Get(2, 1) * light.position.y +
                          context.worldToCamera.Get(2, 2) * light.position.z + context.worldToCamera.Get(2, 3);
          // The light's whole range lies beyond the shadow distance.
          if (cull.shadowDistance < -z - light.range) return;
        }
        at = static_cast<int32_t>(entries.size());
        entries.push_back(ShadowEntry{&light, MinMaxAABB()});
      }
      Grow(entries[static_cast<size_t>(at)].receivers, bounds);
    };
    if (haveLists) {
      for (int32_t k = results->objectLightOffsets[node]; k < results->objectLightOffsets[node + 1]; ++k)
        reach(results->objectLights[static_cast<size_t>(k)].lightIndex);
    } else {
      for (size_t l = 0; l < lights.lights.size(); ++l) reach(static_cast<int32_t>(l));
    }
  }
  if (entries.empty()) return;

  const float fadeRadius = ShadowFadeRadius(cull);

  bool drewAny = false;
  for (const ShadowEntry& entry : entries) {
    const SharedLightData& data = *entry.light->light;
    // A map the camera drew for an earlier pass is used again.
    if (FindCachedShadowMap(shadowCull, data.m_OwnerInstanceID) != nullptr) continue;
    MinMaxAABB receivers = entry.receivers;
    // The margin gives flat receivers some thickness: a ground plane of zero height becomes a box
    // 0.02 high.
    receivers.m_Min = receivers.m_Min - Vector3f(0.01f, 0.01f, 0.01f);
    receivers.m_Max = receivers.m_Max + Vector3f(0.01f, 0.01f, 0.01f);
    ShadowMapJobHeader* header = BeginShadowMapSetup(*results, *entry.light, receivers);
    // No setup means no stored map, so ApplyForwardLightShadows later leaves this light
    // unshadowed.
    if (header == nullptr) continue;
    SelectShadowKeywords(state.keywords, data.m_Type, data.m_Shadows.m_Type, false, false);
    RenderTexture* texture = DrawLightShadowMap(*header, state);
    // Set even when no texture comes back, since the attempt may already have changed the render
    // target.
    drewAny = true;
    if (texture != nullptr) {
      CachedShadowMap map;
      map.lightInstanceID = data.m_OwnerInstanceID;
      map.texture = texture;
      // The matrices, spheres and distances are copied because the header is released at the end
      // of this iteration, while the stored map serves later draws.
      for (int k = 0; k < kMaxShadowCascades; ++k) {
        map.worldToShadow[k] = header->worldToShadow[k];
        map.splitSpheres[k] = header->splitSpheres[k];
      }
      for (int k = 0; k < 5; ++k) map.splitDistances[k] = header->splitDistances[k];
      map.cascadeCount = header->cascadeCount;
      if (ScreenSpaceShadowsOn() && data.m_Type == kLightDirectional) {
        // The directional light's passes sample the collected texture, which is what the cache keeps.
        SelectShadowKeywords(state.keywords, data.m_Type, data.m_Shadows.m_Type, false, false);
        // Drawing the map replaced the camera's state, which the collection needs again. The
        // target flag is not passed because CollectScreenSpaceShadows activates its own target.
        context.camera->PrepareRenderState(state, 0);
        ApplyLightShadowValues(*entry.light, texture, map.worldToShadow[0], cull.cameraFar, cull.shadowDistance,
                               fadeRadius, state);
        SetShadowShaderData(map.worldToShadow, map.cascadeCount, map.splitDistances, map.splitSpheres,
                            state.keywords);
        RenderTexture* collected =
            CollectScreenSpaceShadows(*context.camera, *entry.light, texture, data.m_Shadows.m_Type, state);
        // If collection failed, the entry keeps the raw map and screenSpace is not set, so lit
        // passes sample the map directly with the depth keywords.
        if (collected != nullptr) {
          map.texture = collected;
          map.screenSpace = true;
        }
      }
      shadowCull.shadowMaps.push_back(map);
    }
    ReleaseShadowMapJobHeader(header);
    ClearShadowKeywords(state.keywords);
  }
  // Drawing the maps moved the target: the camera's comes back.
  if (drewAny) context.camera->PrepareRenderState(state, Camera::kRenderSetTarget);
  // Each lit draw sets the values of its light's map from the cache.
  ClearShadowKeywords(state.keywords);
}

void ApplyForwardLightShadows(CameraDrawContext& context, const CulledLight* light, bool receives,
                              ShaderPassContext& state) {
  // Clearing first means that each early return below leaves the draw unshadowed, not with the
  // keywords of the light drawn before it.
  ClearShadowKeywords(state.keywords);
  const CameraCullingResult* results = context.cullingResult;
  if (!receives || light == nullptr || light->light == nullptr || light->shadowCullEntry == nullptr ||
      results == nullptr || results->shadowCull == nullptr)
    return;
  const ShadowCullState& shadowCull = *results->shadowCull;
  const CachedShadowMap* map = FindCachedShadowMap(shadowCull, light->light->m_OwnerInstanceID);
  if (map == nullptr || map->texture == nullptr) return;
  ApplyCachedShadows(*light, *map, shadowCull.cull, state);
}
