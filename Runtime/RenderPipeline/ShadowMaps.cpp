/*
 * Takes one light that casts shadows for one camera to a finished set-up header: map size and
 * format, cascade splits, caster list and the matrices to draw with. BeginShadowMapSetup works on
 * the calling thread: it waits for the light's caster culling, fills the draw queue, picks size
 * and format, and then schedules ShadowMapSetupJob, which turns the queue into passes, casters and
 * views. The two halves share the reference-counted ShadowMapJobHeader, and setupFence marks when
 * the job's results may be read. The size, split, format and budget helpers work from their
 * arguments alone, while the enable checks read the device caps and the current quality level.
 */
#include "Runtime/RenderPipeline/ShadowMaps.h"

#include <algorithm>

#include <limits>

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/RenderPipeline/ReplacementPasses.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/RenderTexture.h"


void CalculateShadowSplits(int cascadeCount, float nearDistance, float farDistance, float cascade2Split,
                           const Vector3f& cascade4Split, float outDistances[kShadowSplitCount],
                           float outFractions[kShadowSplitCount]) {
  // The clamp keeps n inside both output arrays and at least 1, so that the far distance written
  // to entry n cannot overwrite the near distance in entry 0.
  const int n = std::clamp(cascadeCount, 1, kShadowSplitCount - 1);
  outDistances[0] = nearDistance;
  outDistances[n] = farDistance;
  outFractions[0] = 0.0f;
  outFractions[n] = 1.0f;
  if (n == 4) {
    outFractions[1] = cascade4Split.x;
    outFractions[2] = cascade4Split.y;
    outFractions[3] = cascade4Split.z;
  } else if (n == 2) {
    outFractions[1] = cascade2Split;
  } else if (n == 3) {
    // Not a count the quality levels offer: even thirds keep the splits ordered.
    outFractions[1] = 1.0f / 3.0f;
    outFractions[2] = 2.0f / 3.0f;
  }
  // Entries 0 and n were set directly; this fills the ones between from the fractions chosen
  // above, so it has to follow that choice.
  for (int k = 1; k < n; ++k) outDistances[k] = nearDistance + (farDistance - nearDistance) * outFractions[k];
  // Each tail entry is built from the one before it, so the loop must run upwards from the far
  // split. One cascade ending at 100 gives 101, 102.01 and 103.03, with fractions 1.01, 1.0201 and
  // 1.0303.
  for (int k = n + 1; k < kShadowSplitCount; ++k) {
    outDistances[k] = outDistances[k - 1] * 1.01f;
    outFractions[k] = outFractions[k - 1] * 1.01f;
  }
}

int GetShadowCascadeCount(int32_t lightType, bool orthographicCamera, bool screenSpaceShadows,
                          int32_t qualityCascades) {
  if (lightType != kLightDirectional || orthographicCamera || !screenSpaceShadows) return 1;
  // A quality count other than 2 or 4 falls back to a single cascade, so a count of 3 from the
  // quality level never reaches the splits through this function.
  return qualityCascades == 2 || qualityCascades == 4 ? qualityCascades : 1;
}

// Subtracting 1 first keeps an exact power of two as it is; the shifts then copy the highest set
// bit into all lower ones. 1000 becomes 999, then 1023, then 1024, and 1024 stays 1024. The work
// is unsigned so that 0 wraps to all ones and back to 0 with defined behaviour.
int32_t NextPowerOfTwoAtLeast(int32_t x) {
  uint32_t v = static_cast<uint32_t>(x) - 1u;
  v |= v >> 1;
  v |= v >> 2;
  v |= v >> 4;
  v |= v >> 8;
  v |= v >> 16;
  return static_cast<int32_t>(v + 1u);
}

// The on-screen size is rounded up to a power of two, then halved once per shift step, and only
// then held between a floor and the device's limits. A 1920 x 1080 camera gives a directional
// light 1920 * 3.8 = 7296, so 8192; shift 2 makes that 2048. A spot light covering half the width
// has extent 960, doubled to 1920, so 2048 at shift 0, while a point light of that extent gets
// 1024.
void CalculateShadowMapSize(const ShadowMapSizeInput& input, int32_t& outWidth, int32_t& outHeight) {
  const bool big = input.videoMemoryMB >= 480;
  // The shift is 3 minus the resolution, so a resolution above 3 would make it negative, and
  // shifting by a negative count is undefined. Resolution 3 keeps the full size and resolution 0
  // divides each side by 8.
  const int32_t shift = std::max(input.resolutionShift, 0);
  int32_t size = 128;
  const float extent = std::max(input.screenRectWidth * input.cameraPixelWidth,
                                input.screenRectHeight * input.cameraPixelHeight);
  if (input.lightType == kLightSpot) {
    size = NextPowerOfTwoAtLeast(static_cast<int32_t>(extent * 2.0f)) >> shift;
    size = size < 16 ? 16 : std::min({size, big ? 2048 : 1024, input.maxTextureSize});
  } else if (input.lightType == kLightDirectional) {
    const int32_t m = static_cast<int32_t>(std::max(input.cameraPixelWidth, input.cameraPixelHeight));
    size = NextPowerOfTwoAtLeast(static_cast<int32_t>(static_cast<float>(m) * 3.8f)) >> shift;
    size = size < 32 ? 32 : std::min({size, big ? 4096 : 2048, input.maxTextureSize});
  } else if (input.lightType == kLightPoint) {
    size = NextPowerOfTwoAtLeast(static_cast<int32_t>(extent)) >> shift;
    size = size < 16 ? 16 : std::min({size, big ? 1024 : 512, input.maxCubeMapSize});
  }
  outWidth = size;
  // Two cascades halve the height, for example 4096 x 2048, which leaves room for two square tiles
  // side by side. Every other case is square.
  outHeight = input.lightType == kLightDirectional && input.cascadeCount == 2 ? size / 2 : size;
}

// A point light gets the first format of the list that the device supports, so the order of the
// list is the order of preference. Other lights get 3 or 1 without asking supportsFormat. Callers
// test the format before they use outCube, because the GLES branch can return -1 with outCube
// still true.
int32_t ChooseShadowMapFormat(int32_t lightType, const ShadowFormatCaps& caps, bool& outCube) {
  outCube = false;
  // A missing callback counts as no format being supported, so a point light then gets no map.
  const auto supported = [&caps](int32_t format) { return caps.supportsFormat != nullptr && caps.supportsFormat(format); };
  if (lightType == kLightPoint) {
    if (!caps.pointLightShadows) return -1;
    outCube = true;
    if (caps.openGLESLevel) return supported(0) ? 0 : -1;
    for (const int32_t format : {14, 12, 15})
      if (supported(format)) return format;
    outCube = false;
    return -1;
  }
  return caps.nativeShadowMaps ? 3 : 1;
}

// The budget is worked out in kilobytes. With 256 MB of video memory and 200 MB in use it is 56 *
// 1024 * 0.3, about 17203 KB. At 4 bytes a texel a 4096 x 4096 map takes 65536 KB and is halved
// once to 2048 x 2048, which takes 16384 KB and fits. Width and height are changed in place, even
// when the result is false.
bool FitShadowMapToMemoryBudget(int32_t videoMemoryMB, int64_t memoryInUseBytes,
                                int64_t (*estimateBytes)(int32_t width, int32_t height, void* user), void* user,
                                int32_t& width, int32_t& height) {
  const double budgetKB =
      static_cast<double>(static_cast<int64_t>(videoMemoryMB) * 1024 - memoryInUseBytes / 1024) * 0.3;
  // When more memory is in use than the device reports, the budget is negative and no size can
  // fit. The flag, read before the halving, ends the loop in that case: at 8 x 8 it is set, the
  // map drops to 4 x 4, the loop stops and the size check below fails.
  while (static_cast<double>(estimateBytes(width, height, user) / 1024) >= budgetKB) {
    const bool last = height < 10 || width <= 9;
    width /= 2;
    height /= 2;
    if (last) break;
  }
  return !(width < 5 || height <= 4);
}

// ---- One light's shadow map for one camera ----

namespace {

// Null when there are no quality settings or they hold no levels. Callers have to test for it and
// bring their own defaults.
const QualitySetting* CurrentQuality() {
  const QualitySettings* quality = GetQualitySettingsPtr();
  return quality != nullptr && !quality->m_QualitySettings.empty() ? &quality->GetCurrent() : nullptr;
}

// The range test comes before the array access, so -1 and formats beyond the caps table read as
// unsupported.
bool RenderFormatSupported(int32_t format) {
  const GraphicsCaps& caps = GetGraphicsCaps();
  return format >= 0 && format < kGraphicsCapsRenderTextureFormatCount && caps.supportsRenderTextureFormat[format];
}

// Carries the format and cube flag through the untyped user pointer of FitShadowMapToMemoryBudget
// to EstimateMapBytes. It lives on the caller's stack, which is enough because the estimate is
// called only while the fitting runs.
struct MapEstimate {
  int32_t format;
  bool cube;
};

int64_t EstimateMapBytes(int32_t width, int32_t height, void* user) {
  const MapEstimate& estimate = *static_cast<const MapEstimate*>(user);
  return GetRenderTextureMemorySize(width, height, 1, estimate.format, 1, estimate.cube ? kTexDimCube : kTexDim2D,
                                    false);
}

void DestroyHeader(ShadowMapJobHeader* header) { ReleaseShadowMapJobHeader(header); }

}  // namespace

// The matrices start at zero and the fourth component of each split sphere at negative infinity,
// so entries the set-up job never fills hold known values. The point-light face matrices are not
// set here; the job writes all six for a point light.
ShadowMapJobHeader::ShadowMapJobHeader() {
  for (Matrix4x4f& m : worldToShadow) std::fill(m.GetPtr(), m.GetPtr() + 16, 0.0f);
  for (Vector4f& s : splitSpheres) s = Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity());
  lightWorldToLocal.SetIdentity();
  spotView.SetIdentity();
  spotProjection.SetIdentity();
  cameraProjection.SetIdentity();
  cameraToWorld.SetIdentity();
}

// The job holds a plain pointer to this header and writes through it, so its fence has to be
// waited on before anything is torn down. The fence stays unarmed when the set-up ran inline or
// was never started.
ShadowMapJobHeader::~ShadowMapJobHeader() {
  if (IsFenceArmed(setupFence)) SyncFence(setupFence);
  drawQueue.Cleanup();
}

// Null is accepted. The memory label must match the one BeginShadowMapSetup allocates the header
// with.
void ReleaseShadowMapJobHeader(ShadowMapJobHeader* header) {
  if (header != nullptr) ThreadSharedObject::Release(header, kMemTempJobAlloc);
}

// A light value other than -1 is returned as it is, without clamping; with no quality level the
// answer is 0, the smallest map. A light holding -1 under a quality level of 2 gets 2, which
// becomes a shift of 1.
int32_t GetLightShadowResolution(int32_t lightResolution) {
  if (lightResolution != -1) return lightResolution;
  const QualitySetting* quality = CurrentQuality();
  return quality != nullptr ? quality->shadowResolution : 0;
}

// With a receiver sphere, the cheap test on the box's centre accepts most of the clear cases, and
// the full box test catches boxes whose centre lies outside but whose edge reaches in. Without
// one, only the far plane counts, so boxes beside or behind the camera pass as well, since they
// can still throw shadows into view.
bool IsInShadowRange(const ShadowCullInput& cull, const AABB& box) {
  if (cull.hasReceiverSphere != 0) {
    if (SqrMagnitude(box.m_Center - cull.receiverSphereCenter) < cull.receiverSphereRadiusSquared) return true;
    return IntersectAABBSphere(box, cull.receiverSphereCenter, cull.receiverSphereRadius);
  }
  return IntersectAABBPlaneBounds(box, &cull.shadowFrustumPlanes[kPlaneFar], 1);
}

// Reads the caster index lists, so the entry's culling must have been synced before the call.
// Renderers are grouped by kind, and each kind with callbacks and at least one caster gets a
// single call. The array passed to it is a local temporary and is valid only during that call.
void GatherCustomShadowCasters(const ShadowCasterCullEntry& entry) {
  GlobalCallbacks& callbacks = GetGlobalCallbacks();
  bool any = false;
  bool kinds[kRendererTypeCount] = {};
  // Records which kinds have callbacks and, in the same step, whether any has, so that the usual
  // case without callbacks leaves before allocating.
  for (int t = 0; t < kRendererTypeCount; ++t) any |= kinds[t] = !callbacks.RendererTypeCallbacks[t].empty();
  if (!any) return;
  CameraManager* manager = GetCameraManager();
  Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
  if (camera == nullptr) return;
  dynamic_array<BaseRenderer*> byKind[kRendererTypeCount];
  for (dynamic_array<BaseRenderer*>& list : byKind) list = dynamic_array<BaseRenderer*>(kMemTempAlloc);
  for (int l = 0; l < kCullingListCount; ++l) {
    const VisibleIndexArray& list = entry.casters[l];
    for (int32_t i = 0; i < list.size; ++i) {
      BaseRenderer* renderer = entry.input.lists[l].nodes[list.indices[i]].renderer;
      if (renderer == nullptr) continue;
      const uint8_t kind = renderer->GetRendererType();
      // The range test must stand first, because kind indexes both kinds and byKind.
      if (kind >= kRendererTypeCount || !kinds[kind]) continue;
      dynamic_array<BaseRenderer*>& out = byKind[kind];
      // Capacity is requested in doublings, 1, 2, 4, 8, so long caster lists do not reallocate on
      // every push.
      if (out.size() == out.capacity()) out.reserve(out.capacity() == 0 ? 1 : out.capacity() * 2);
      out.push_back(renderer);
    }
  }
  for (int t = 0; t < kRendererTypeCount; ++t)
    if (!byKind[t].empty())
      callbacks.RendererTypeCallbacks[t].Invoke(static_cast<void*>(byKind[t].data()),
                                                static_cast<int>(byKind[t].size()), *camera);
}

// The caller owns the returned header and gives it back with ReleaseShadowMapJobHeader. The header
// stores plain pointers to culling and light, so both must outlive the set-up job. Custom caster
// callbacks run before the format and budget checks, so they can fire for a light that ends up
// with no map.
ShadowMapJobHeader* BeginShadowMapSetup(CameraCullingResult& culling, CulledLight& light,
                                        const MinMaxAABB& receiverBounds) {
  const float inf = std::numeric_limits<float>::infinity();
  // A minimum still at plus infinity, or a maximum still at minus infinity, on all three axes
  // means that no receiver was ever added to the box. This and the next check come before the
  // allocation, so they have nothing to release.
  if ((receiverBounds.m_Min.x == inf && receiverBounds.m_Min.y == inf && receiverBounds.m_Min.z == inf) ||
      (receiverBounds.m_Max.x == -inf && receiverBounds.m_Max.y == -inf && receiverBounds.m_Max.z == -inf))
    return nullptr;
  if (light.shadowCullEntry == nullptr || culling.shadowCull == nullptr || light.light == nullptr) return nullptr;
  const SharedLightData& data = *light.light;
  const QualitySetting* quality = CurrentQuality();

  ShadowMapJobHeader* header = NewObjectWithLabel<ShadowMapJobHeader>(kMemTempJobAlloc, __FILE__, __LINE__);
  header->culling = &culling;
  header->light = &light;
  header->cull = culling.shadowCull->cull;
  header->receiverBounds = receiverBounds;
  header->replacementShader = culling.replacementShader;
  header->replacementTag = culling.replacementTag;
  header->shadowProjection = quality != nullptr ? quality->shadowProjection : 0;
  header->shadowNearPlaneOffset = quality != nullptr ? quality->shadowNearPlaneOffset : 0.0f;

  // Splits.
  const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
  const bool screenSpace = graphics != nullptr && graphics->m_ShaderSettings.useScreenSpaceShadows;
  header->cascadeCount = GetShadowCascadeCount(data.m_Type, header->cull.orthographic, screenSpace,
                                               quality != nullptr ? quality->shadowCascades : 1);
  // Without a quality level the cascade count is 1, and the split fractions given here as
  // fallbacks are then not read.
  CalculateShadowSplits(header->cascadeCount, header->cull.cameraNear, header->cull.shadowDistance,
                        quality != nullptr ? quality->shadowCascade2Split : 1.0f / 3.0f,
                        quality != nullptr ? quality->shadowCascade4Split : Vector3f(1.0f / 15.0f, 0.2f, 7.0f / 15.0f),
                        header->splitDistances, header->splitFractions);
  header->resolutionShift = 3 - GetLightShadowResolution(data.m_Shadows.m_Resolution);
  header->fieldOfView = header->cull.fieldOfView;
  header->aspect = header->cull.aspect;
  header->cameraProjection = header->cull.projection;
  header->cameraToWorld = header->cull.cameraToWorld;

  // The casters.
  ShadowCasterCullEntry& entry = *light.shadowCullEntry;
  // The caster lists are results of the culling, so they may be counted and walked only after this
  // wait.
  SyncShadowCasterCulling(entry);
  size_t casterCount = 0;
  for (const VisibleIndexArray& list : entry.casters) casterCount += static_cast<size_t>(list.size);
  if (casterCount == 0) {
    DestroyHeader(header);
    return nullptr;
  }
  // The queue is filled here, before the job is scheduled, because the job walks the records
  // instead of the renderers. Each caster index refers to the node array of its own list, so the
  // two must be taken with the same l.
  for (int l = 0; l < kCullingListCount; ++l) {
    const VisibleIndexArray& list = entry.casters[l];
    const RendererArrays& arrays = entry.input.lists[l];
    for (int32_t i = 0; i < list.size; ++i) {
      const RendererSceneEntry& node = arrays.nodes[list.indices[i]];
      if (node.renderer != nullptr)
        node.renderer->AppendDrawRecord(header->drawQueue, l, list.indices[i], header->replacementTag);
    }
  }

  GatherCustomShadowCasters(entry);

  // Size, format and the memory budget.
  const GraphicsCaps& caps = GetGraphicsCaps();
  ShadowMapSizeInput size;
  size.lightType = data.m_Type;
  size.screenRectWidth = light.screenRect.width;
  size.screenRectHeight = light.screenRect.height;
  size.cameraPixelWidth = header->cull.pixelWidth;
  size.cameraPixelHeight = header->cull.pixelHeight;
  size.resolutionShift = header->resolutionShift;
  size.videoMemoryMB = static_cast<int32_t>(caps.videoMemoryMB);
  size.maxTextureSize = caps.maxTextureSize;
  size.maxCubeMapSize = caps.maxCubeMapSize;
  size.cascadeCount = header->cascadeCount;
  CalculateShadowMapSize(size, header->width, header->height);
  ShadowFormatCaps formatCaps;
  formatCaps.pointLightShadows = caps.supportsRenderToCubemap;
  formatCaps.openGLESLevel = caps.isGLES;
  formatCaps.nativeShadowMaps = caps.hasNativeShadowMap;
  formatCaps.supportsFormat = &RenderFormatSupported;
  header->format = ChooseShadowMapFormat(data.m_Type, formatCaps, header->cube);
  // Must follow the format choice, which sets both values copied here.
  MapEstimate estimate{header->format, header->cube};
  const GfxDeviceStats& stats = GetGfxDevice().GetFrameStats();
  // A negative format short-circuits the test, so the size estimate is never asked about format
  // -1. Both ways of failing release the header before returning null.
  if (header->format < 0 ||
      !FitShadowMapToMemoryBudget(static_cast<int32_t>(caps.videoMemoryMB),
                                  stats.GetScreenBytes() + stats.GetRenderTextureBytes(), &EstimateMapBytes, &estimate,
                                  header->width, header->height)) {
    DestroyHeader(header);
    return nullptr;
  }
  // Without a job system the set-up runs inline and the fence stays unarmed. Once the job is
  // scheduled, this thread must leave the fields it writes alone until the fence has been synced.
  if (IsJobSystemCreated())
    ScheduleJob(header->setupFence, &ShadowMapSetupJob, header, kJobScheduleKickNow);
  else
    ShadowMapSetupJob(header);
  return header;
}

// Copies the light's values first, then builds passes and casters, and last the views for the
// light's type. If no record yields a pass it returns before the views, leaving matrices at their
// initial values, so readers should check that casters is not empty.
void ShadowMapSetupJob(void* userData) {
  ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(userData);
  const SharedLightData& data = *header.light->light;
  header.lightType = data.m_Type;
  header.range = data.m_Range;
  header.shadowType = data.m_Shadows.m_Type;
  header.bias = data.m_Shadows.m_Bias;
  header.normalBias = data.m_Shadows.m_NormalBias;
  header.nearPlane = data.m_Shadows.m_NearPlane;
  header.spotCotangent = data.m_SpotCotangent;
  header.lightPosition = data.GetWorldPosition();
  // The axes come from the light's transform and are normalized so that its scale does not leak
  // into the directions.
  header.lightForward = Normalize(data.GetForward());
  header.lightRight = Normalize(data.m_LocalToWorld.GetAxis(0));
  header.lightUp = Normalize(data.m_LocalToWorld.GetAxis(1));
  header.lightWorldToLocal = data.m_WorldToLocal;

  // Passes and casters, record by record.
  RendererDrawQueue& queue = header.drawQueue;
  MinMaxAABB outOfView;
  for (int32_t node = 0; node < queue.GetRecordCount(); ++node) {
    const RendererDrawRecord& record = queue.GetRecord(node);
    const RendererMaterialRecord* materials = queue.GetMaterials(node);
    const int32_t* subsets = queue.GetSubsets(node);
    // A caster owns the half-open range from firstPass to endPass in the shared pass list. If 5
    // passes exist and a record has three materials of which one lacks a shadow-caster pass, its
    // range is 5 to 7.
    const int64_t firstPass = static_cast<int64_t>(header.passes.size());
    for (int32_t slot = 0; slot < record.materialCount; ++slot) {
      if (materials[slot].sharedMaterial == nullptr) continue;
      SharedMaterialData& shared = *SharedMaterialData::FromThreadShared(materials[slot].sharedMaterial);
      Shader* shader = shared.shader;
      // The subshader index belongs to the replacement shader when one is set and to the
      // material's own shader otherwise, which is why the shader is picked by the same rule below.
      // A negative index leaves this material out.
      const int32_t subShader =
          FindReplacementSubShader(shader, header.replacementShader, header.replacementTag, materials[slot].tagValue);
      if (subShader < 0) continue;
      Shader* used = header.replacementShader != nullptr ? header.replacementShader : shader;
      int32_t passIndex = 0;
      if (used == nullptr || used->GetShadowCasterPassForSubShader(subShader, &passIndex) == nullptr) continue;
      header.passes.push_back(ShadowCasterPass{subsets[slot], subShader, used, nullptr, materials[slot].sharedMaterial});
    }
    const int64_t endPass = static_cast<int64_t>(header.passes.size());
    // A record without a single usable pass does not become a caster and does not widen the caster
    // bounds. Those that do keep a pointer to their record's box, so the queue must not change
    // while the casters are in use.
    if (endPass == firstPass) continue;
    // LOD fading reads 0 until the LOD groups fade.
    header.casters.push_back(ShadowCaster{&record.worldAABB, 0.0f, node, 1u, firstPass, endPass});
    const AABB& box = record.worldAABB;
    // For a directional light, casters outside the camera's frustum are collected in a separate
    // box, so that far-off ones do not stretch the bounds the cascades are fitted to. Other light
    // types count every caster.
    if (header.lightType != kLightDirectional || IntersectAABBPlaneBounds(box, header.cull.cameraFrustumPlanes, 6)) {
      header.casterBounds.Encapsulate(box.GetMin());
      header.casterBounds.Encapsulate(box.GetMax());
    } else {
      outOfView.Encapsulate(box.GetMin());
      outOfView.Encapsulate(box.GetMax());
    }
  }
  if (header.casters.empty()) return;
  // Reached with invalid bounds when every caster of a directional light is out of view; their
  // shadows may still fall into it, so their box is used instead.
  if (!header.casterBounds.IsValid()) header.casterBounds = outOfView;

  // Used by the point and spot branches. The floor is 1 % of the range but at most 0.1: a range of
  // 5 gives 0.05 and a range of 50 gives 0.1. A light near plane of 0.2 wins over both.
  const float lightNear = std::max(header.nearPlane, std::min(header.range * 0.01f, 0.1f));
  if (header.lightType == kLightDirectional) {
    ShadowCascadeInput input;
    input.mapWidth = header.width;
    input.mapHeight = header.height;
    input.cascadeCount = header.cascadeCount;
    for (int k = 0; k < kShadowSplitCount; ++k) input.splitFractions[k] = header.splitFractions[k];
    input.receiverBounds = header.receiverBounds;
    input.casterBounds = header.casterBounds;
    input.lightRight = header.lightRight;
    input.lightUp = header.lightUp;
    input.lightForward = header.lightForward;
    input.shadowProjection = header.shadowProjection;
    input.shadowNearPlaneOffset = header.shadowNearPlaneOffset;
    input.fieldOfView = header.fieldOfView;
    input.aspect = header.aspect;
    input.cameraProjection = header.cameraProjection;
    input.cameraToWorld = header.cameraToWorld;
    input.cullInput = &header.cull;
    ShadowCascadeResult& fit = header.cascadeFit;
    // Seeds the result with the header's matrices, because all entries are copied back at the end,
    // including those past the cascade count.
    for (int k = 0; k < kMaxShadowCascades; ++k) fit.worldToShadow[k] = header.worldToShadow[k];
    FitShadowCascades(input, fit);
    dynamic_array<const AABB*> bounds(kMemTempJobAlloc);
    dynamic_array<uint32_t> masks(kMemTempJobAlloc);
    bounds.reserve(header.casters.size());
    masks.reserve(header.casters.size());
    // One bit per cascade: 4 cascades give 15, 2 give 3 and 1 gives 1.
    const uint32_t all = (1u << header.cascadeCount) - 1u;
    for (const ShadowCaster& caster : header.casters) {
      bounds.push_back(caster.bounds);
      masks.push_back(header.cascadeCount == 1 && header.shadowProjection == 0 ? caster.mask : all);
    }
    CascadeCullShape shapes[kMaxShadowCascades];
    // The cull shapes are taken from the fit before TileShadowCascades runs on it, so culling has
    // to stay between the two steps.
    GetCascadeCullShapes(fit, header.cascadeCount, shapes);
    CullCascadeCasters(bounds.data(), masks.data(), bounds.size(), shapes, header.cascadeCount,
                       header.shadowProjection, header.lightRight, header.lightUp, header.lightForward, header.cull);
    // The masks are parallel to the casters, so both must keep the same order from the loop above
    // to here. A caster whose mask comes back 0 stays in the list.
    for (size_t i = 0; i < header.casters.size(); ++i) header.casters[i].mask = masks[i];
    TileShadowCascades(input, fit);
    for (int k = 0; k < kMaxShadowCascades; ++k) {
      header.worldToShadow[k] = fit.worldToShadow[k];
      header.splitSpheres[k] = fit.splitSpheres[k];
    }
  } else if (header.lightType == kLightPoint) {
    // Three rows per cube face: the view's right, up and backward axes in world space. Face 0 has
    // the backward axis (-1, 0, 0) and so looks along +X; the others follow as -X, +Y, -Y, +Z and
    // -Z. The light's own rotation plays no part.
    static const float kRows[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},  {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},   {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    for (int face = 0; face < 6; ++face) {
      Matrix4x4f rotation;
      rotation.SetRowAxes(Vector3f(kRows[face][0][0], kRows[face][0][1], kRows[face][0][2]),
                          Vector3f(kRows[face][1][0], kRows[face][1][1], kRows[face][1][2]),
                          Vector3f(kRows[face][2][0], kRows[face][2][1], kRows[face][2][2]));
      Matrix4x4f translation;
      translation.SetTranslate(-header.lightPosition);
      // The translation applies first, moving the light to the origin, and the rotation then turns
      // the world into the face's view.
      MatrixProduct4x4(rotation, translation, header.faceView[face]);
      header.faceDirection[face] = -Vector3f(kRows[face][2][0], kRows[face][2][1], kRows[face][2][2]);
      // A 90 degree square view makes the six faces meet without gaps. The far plane lies 1 % past
      // the range, at 10.1 for a range of 10.
      header.faceProjection[face].SetPerspective(90.0f, 1.0f, lightNear, header.range * 1.01f);
    }
  } else if (header.lightType == kLightSpot) {
    Matrix4x4f flip;
    // The light looks along its local +Z, while the view looks down -Z as the cube faces do.
    // Mirroring Z moves a point 5 units ahead of the light from z = 5 to z = -5.
    flip.SetScale(Vector3f(1, 1, -1));
    MatrixProduct4x4(flip, header.lightWorldToLocal, header.spotView);
    header.spotProjection.SetPerspectiveCotan(header.spotCotangent, lightNear, header.range);
    // A spot light has one view and fills entry 0 alone; a point light leaves the whole array at
    // zero and uses its face matrices.
    header.worldToShadow[0] = MakeWorldToShadowMatrix(header.spotProjection, header.spotView);
  }
}

// With bit 0 clear the shadow distance is ignored, so the answer can be true at distance 0. A
// missing quality level counts as shadows off.
bool AreShadowsEnabled(uint32_t flags) {
  const GraphicsCaps& caps = GetGraphicsCaps();
  const bool device = caps.supportsRenderTextures && caps.supportsShadows && caps.supportsRenderTextureFormat[1] ;
  const QualitySetting* quality = CurrentQuality();
  if (!device || quality == nullptr || quality->shadows == 0) return false;
  return (flags & 1u) == 0 || quality->shadowDistance > 0.0f;
}

// Tests the quality level and rules out GLES2, but not the device's general shadow support, which
// AreShadowsEnabled covers. Unlike there, the shadow distance always counts.
bool IsSoftShadowsUsable() {
  const QualitySetting* quality = CurrentQuality();
  return !GetGraphicsCaps().isGLES2 && quality != nullptr && quality->shadows == 2 && quality->shadowDistance > 0.0f;
}
