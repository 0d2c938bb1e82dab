/*
 * Builds, sorts and draws the forward passes of a list of draw items for one camera.
 * ForwardPrepareAndDraw first has CollectForwardPasses pick a subshader per item, append the
 * item's light block to a byte buffer and list its usable passes. The list is then sorted on job
 * workers while the calling thread produces shadow maps, so the fence must be synced before the
 * first pass is read. The draw loop walks the sorted passes and applies state anew only where it
 * differs from the previous pass, feeding the batcher. Small binding objects remember the last
 * values sent; a change flushes pending draws before it overwrites them.
 */
#include "Runtime/RenderPipeline/ForwardRenderLoop.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/ShadowCasterCulling.h"
#include "Runtime/Foundation/Jobs/ParallelSort.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/RenderPipeline/CameraEvents.h"
#include "Runtime/RenderPipeline/DrawCallBatcher.h"
#include "Runtime/RenderPipeline/ForwardLights.h"
#include "Runtime/RenderPipeline/ForwardShadows.h"
#include "Runtime/RenderPipeline/LightmapBindings.h"
#include "Runtime/RenderPipeline/ReflectionProbes.h"
#include "Runtime/RenderPipeline/ShadowMaps.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"

using Orvex::Material;
using Shadeform::Pass;
using Shadeform::RuntimeShader;
using Shadeform::SubShader;

namespace {

// The spherical-harmonics vectors, orvex_SHAr to orvex_SHC.
constexpr int kSHVectorCount = kBuiltinVectorSHC - kBuiltinVectorSHAr + 1;

// Keeps the sign and the top seven exponent bits, so distances fall into coarse bands, each
// spanning a factor of four: 2.0 up to just below 8.0 gives 0x40, and 8.0 gives 0x41. For negative
// values the byte grows with the magnitude, so ascending bytes then mean descending values.
uint32_t TopByte(float value) { return std::bit_cast<uint32_t>(value) >> 24; }
// Sorting by instance ID rather than by address keeps the order independent of where objects lie
// in memory; null sorts as 0.
int32_t InstanceIDOf(const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; }
bool IsFirstPass(const ForwardPassItem& p) { return (p.flags & kForwardPassFirstOfItem) != 0; }

// The lightmap scale-offsets of the item, or the identity state once.
class LightmapSTBinding {
 public:
  // True when new values were sent.
  bool Apply(GfxDevice& device, DrawCallBatcher& batcher, const BaseRenderer& renderer, const Vector4f& st,
             const Vector4f& dynamicST, bool skip) {
    // Either a static or a dynamic lightmap index below the reserved range is enough to send both
    // scale-offsets.
    const bool lightmapped = renderer.GetLightmapIndex() < kLightmapIndexReserved ||
                             renderer.GetLightmapIndexDynamic() < kLightmapIndexReserved;
    const Vector4f identity(1, 1, 0, 0);
    // The caller passes skip for statically batched items, which therefore get the identity (scale
    // 1, offset 0) even when lightmapped.
    const Vector4f& s = !skip && lightmapped ? st : identity;
    const Vector4f& d = !skip && lightmapped ? dynamicST : identity;
    // m_Sent forces the first call through even if the values equal the initial identity, because
    // the device may still hold values from earlier drawing.
    if (m_Sent && s == m_Last && d == m_LastDynamic) return false;
    // Draws already queued were meant for the old values, so they have to go out before the
    // vectors change.
    batcher.Flush();
    device.GetBuiltinParamValues().vectors[kBuiltinVectorLightmapST] = s;
    device.GetBuiltinParamValues().vectors[kBuiltinVectorDynamicLightmapST] = d;
    m_Last = s;
    m_LastDynamic = d;
    m_Sent = true;
    return true;
  }

 private:
  bool m_Sent = false;
  Vector4f m_Last = Vector4f(1, 1, 0, 0), m_LastDynamic = Vector4f(1, 1, 0, 0);
};

// Repacks 27 coefficients, nine per colour channel, into seven shader vectors. Vectors 0 to 2 hold
// the linear and constant terms, 3 to 5 four of the quadratic terms, and 6 the last coefficient of
// each channel. For the second channel b is 9: v[1] is (c[12], c[10], c[11], c[9] - c[15]) and
// v[4] is (c[13], c[14], 3 * c[15], c[16]).
void WriteSHVectors(GfxDevice& device, const float* c) {
  Vector4f* v = device.GetBuiltinParamValues().vectors + kBuiltinVectorSHAr;
  for (int k = 0; k < 3; ++k) {
    const int b = 9 * k;
    // The sixth coefficient belongs to a term of the form 3z² - 1: its -1 is folded into the
    // constant here, and its factor 3 is applied in the quadratic vector below. The two lines must
    // change together.
    v[k] = Vector4f(c[b + 3], c[b + 1], c[b + 2], c[b + 0] - c[b + 6]);
    v[3 + k] = Vector4f(c[b + 4], c[b + 5], 3.0f * c[b + 6], c[b + 7]);
  }
  v[6] = Vector4f(c[8], c[17], c[26], 1.0f);
}

// Sends the 27 SH floats only when they differ from the last ones sent.
class AmbientProbeBinding {
 public:
  // Writes zeros to the device so that m_Last matches what it holds from the start. There is no
  // flush here, so construct the binding before any draw that depends on these values is queued.
  explicit AmbientProbeBinding(GfxDevice& device) {
    std::memset(m_Zero, 0, sizeof(m_Zero));
    std::memset(m_Last, 0, sizeof(m_Last));
    WriteSHVectors(device, m_Zero);
  }
  // True when new values were sent.
  bool Update(GfxDevice& device, DrawCallBatcher& batcher, const float* sh) {
    // The comparison is bitwise: 0.0 and -0.0 count as different, which costs only a needless
    // resend.
    if (std::memcmp(sh, m_Last, sizeof(m_Last)) == 0) return false;
    batcher.Flush();
    std::memcpy(m_Last, sh, sizeof(m_Last));
    WriteSHVectors(device, m_Last);
    return true;
  }
  // Passes other than forward-base send this, so that they do not inherit the SH of the object
  // drawn before them.
  const float* Zero() const { return m_Zero; }

 private:
  float m_Zero[27];
  float m_Last[27];
};

// The light values of a pass when no light is set up.
void SetupNoLights(GfxDevice& device, ShaderPassContext& state) {
  // The loop relies on the light keywords being numbered contiguously from spot to point-cookie; a
  // keyword added between them is switched off too.
  for (int bit = kShaderKeywordSpot; bit <= kShaderKeywordPointCookie; ++bit) state.keywords.Disable(bit);
  state.keywords.Disable(kShaderKeywordVertexLightOn);
  device.GetBuiltinParamValues().vectors[kBuiltinVectorMainLightColor] = Vector4f(0, 0, 0, 0);
}

// The passes run in state order, not in memory order: each one's item, node and renderer would be a cache
// miss in turn. Fetching them a few passes ahead, one level per step, overlaps those misses.
void PrefetchPassesAhead(const dynamic_array<ForwardPassItem>& passes, const DrawItemList& items, size_t at) {
  // The distances descend so that each level has had eight passes to arrive before it is read to
  // find the next. The item of pass 40 is fetched at pass 16, its node at pass 24 and its renderer
  // at pass 32.
  constexpr size_t kItemDistance = 24, kNodeDistance = 16, kRendererDistance = 8;
  const size_t count = passes.size();
  if (at + kItemDistance < count) __builtin_prefetch(&items[static_cast<size_t>(passes[at + kItemDistance].itemIndex)]);
  // The node's renderer pointer lies past its transform, in a later cache line than the node's start.
  if (at + kNodeDistance < count)
    __builtin_prefetch(&items[static_cast<size_t>(passes[at + kNodeDistance].itemIndex)].node->renderer);
  // Reading the node here is a real load, not a hint, so the bounds test is needed for correctness
  // and not just for speed.
  if (at + kRendererDistance < count) {
    const BaseRenderer* renderer = items[static_cast<size_t>(passes[at + kRendererDistance].itemIndex)].node->renderer;
    __builtin_prefetch(renderer);
    __builtin_prefetch(reinterpret_cast<const char*>(renderer) + 128);
  }
}

// Tells whether two objects can share the light state already applied. The SH is left out on
// purpose of this test: AmbientProbeBinding compares it separately and forces a new apply when it
// differs.
bool SameLightSet(const ObjectLightSet& a, const ObjectLightSet& b) {
  if (a.mainLight != b.mainLight || a.pixelLightCount != b.pixelLightCount || a.vertexLightCount != b.vertexLightCount)
    return false;
  // Fades are computed floats, so a tiny tolerance keeps rounding noise from breaking up batches.
  if (std::fabs(a.lastPixelLightFade - b.lastPixelLightFade) > 1e-6f ||
      std::fabs(a.lastVertexLightFade - b.lastVertexLightFade) > 1e-6f)
    return false;
  // Both counts are equal by now, so one length serves both blocks. Lights are compared by address
  // and in order; the same lights in another order count as different. With no lights the length
  // is 0 and the sets match.
  const int32_t n = a.pixelLightCount + a.vertexLightCount;
  return std::memcmp(a.Lights(), b.Lights(), sizeof(const CulledLight*) * static_cast<size_t>(n)) == 0;
}

}  // namespace

// Writes directly, without flushing a batcher or updating the record of an AmbientProbeBinding, so
// the caller must have no pending draws that need the old values.
void WriteSphericalHarmonics(GfxDevice& device, const float* sh) { WriteSHVectors(device, sh); }

// Orders by layer and queue, then puts state grouping ahead of exact distance: only the coarse
// distance band comes before lightmaps, static batch, shader and material. Items of one band can
// thus share state, and the exact distance decides only among passes whose state keys are equal.
bool CompareForwardOpaque(const ForwardPassItem& a, const ForwardPassItem& b, const void* input) {
  const ForwardSortInput& in = *static_cast<const ForwardSortInput*>(input);
  const DrawItem& A = in.items[a.itemIndex];
  const DrawItem& B = in.items[b.itemIndex];
  if (A.layerAndOrderKey != B.layerAndOrderKey) return A.layerAndOrderKey < B.layerAndOrderKey;
  if (A.queue != B.queue) return A.queue < B.queue;
  // Within one layer and queue, the first passes of all items come before any further pass, so an
  // item's own passes are usually not adjacent in the list.
  if (IsFirstPass(a) != IsFirstPass(b)) return IsFirstPass(a);
  if (in.distanceSort && TopByte(A.sortDistance) != TopByte(B.sortDistance))
    return TopByte(A.sortDistance) < TopByte(B.sortDistance);
  if (A.lightmapIndices != B.lightmapIndices) return A.lightmapIndices < B.lightmapIndices;
  if (A.staticBatchKey != B.staticBatchKey) return A.staticBatchKey > B.staticBatchKey;
  // The pointers decide whether the shaders differ, the IDs which one goes first.
  if (A.shader != B.shader) return InstanceIDOf(A.shader) < InstanceIDOf(B.shader);
  if (A.material != B.material) return InstanceIDOf(A.material) < InstanceIDOf(B.material);
  if ((a.flags & kForwardPassIndexMask) != (b.flags & kForwardPassIndexMask))
    return (a.flags & kForwardPassIndexMask) < (b.flags & kForwardPassIndexMask);
  if (A.sortDistance != B.sortDistance) return A.sortDistance > B.sortDistance;
  if (A.drawOrderHint != B.drawOrderHint) return A.drawOrderHint > B.drawOrderHint;
  // The final tie-break: passes of one item already differ by pass index, and passes of different
  // items differ here. The result therefore does not depend on how the parallel sort splits the
  // work.
  return a.itemIndex < b.itemIndex;
}

// Puts the exact distance directly after layer and queue, because blending depends on draw order;
// state grouping only settles ties. Distance and draw-order hint run in the opposite direction to
// the opaque comparison, smallest first.
bool CompareForwardTransparent(const ForwardPassItem& a, const ForwardPassItem& b, const void* input) {
  const ForwardSortInput& in = *static_cast<const ForwardSortInput*>(input);
  const DrawItem& A = in.items[a.itemIndex];
  const DrawItem& B = in.items[b.itemIndex];
  if (A.layerAndOrderKey != B.layerAndOrderKey) return A.layerAndOrderKey < B.layerAndOrderKey;
  if (A.queue != B.queue) return A.queue < B.queue;
  if (A.sortDistance != B.sortDistance) return A.sortDistance < B.sortDistance;
  if (A.drawOrderHint != B.drawOrderHint) return A.drawOrderHint < B.drawOrderHint;
  if (A.materialIndex != B.materialIndex) return A.materialIndex < B.materialIndex;
  if (IsFirstPass(a) != IsFirstPass(b)) return IsFirstPass(a);
  if (in.distanceSort && TopByte(A.sortDistance) != TopByte(B.sortDistance))
    return TopByte(A.sortDistance) < TopByte(B.sortDistance);
  if (A.lightmapIndices != B.lightmapIndices) return A.lightmapIndices < B.lightmapIndices;
  if (A.staticBatchKey != B.staticBatchKey) return A.staticBatchKey > B.staticBatchKey;
  if (A.shader != B.shader) return InstanceIDOf(A.shader) < InstanceIDOf(B.shader);
  if (A.material != B.material) return InstanceIDOf(A.material) < InstanceIDOf(B.material);
  if ((a.flags & kForwardPassIndexMask) != (b.flags & kForwardPassIndexMask))
    return (a.flags & kForwardPassIndexMask) < (b.flags & kForwardPassIndexMask);
  return a.itemIndex < b.itemIndex;
}

// Decides whether one pass of the chosen subshader is drawn for an item. Collection calls it twice
// per pass, once to count and once to emit, so it must depend on its arguments alone.
bool IsForwardPassUsable(uint32_t enabledOptions, uint32_t requiredOptions, int32_t lightMode, bool lightmapped,
                         bool rgbmUsable, bool vertexLit, bool hasAdditionalLights) {
  // Every required bit must be enabled: required 1 with enabled 0 rejects the pass, while required
  // 0 passes this test whatever is enabled.
  if ((requiredOptions & ~enabledOptions) != 0) return false;
  switch (lightMode) {
    case Shadeform::kPassLightModeAlways: return true;
    case Shadeform::kPassLightModeVertex: return vertexLit && !lightmapped;
    case Shadeform::kPassLightModeVertexLM: return vertexLit && lightmapped && !rgbmUsable;
    case Shadeform::kPassLightModeVertexLMRGBM: return vertexLit && lightmapped && rgbmUsable;
    case Shadeform::kPassLightModeForwardBase: return !vertexLit;
    // Without additional pixel lights the additive pass is not listed at all, so it also does not
    // count towards the item having several passes.
    case Shadeform::kPassLightModeForwardAdd: return !vertexLit && hasAdditionalLights;
    default: return false;
  }
}

namespace {

// The pass list: every usable pass of each item's subshader, in subshader order, with each item's lights (one
// block per item in lightData, at the item's offset). A subshader the loop chooses is written into the item.
void CollectForwardPasses(CameraDrawContext& context, DrawItemList& items, int32_t renderingPath,
                          dynamic_array<uint8_t>& lightData, dynamic_array<size_t>& lightOffsets,
                          dynamic_array<ForwardPassItem>& passes) {
  const QualitySettings* quality = GetQualitySettingsPtr();
  // Used as a bit mask in which bit 0 stands for soft vegetation, the one option a pass can
  // require in this loop.
  const uint32_t enabledOptions = GetSoftVegetation();
  // No device of this platform reports RGBM lightmaps, nor turns default opaque distance sorting off.
  const bool rgbmUsable = false;
  const bool passVertexLit = renderingPath == Camera::kPathVertexLit;

  // A limit of 0 leaves a vertex-lit path without pixel lights; 4 is the fallback when no quality
  // settings are loaded.
  const int32_t pixelLightLimit =
      passVertexLit ? 0 : (quality != nullptr && !quality->m_QualitySettings.empty() ? quality->GetCurrent().pixelLightCount : 4);

  CameraCullingResult* results = context.cullingResult;
  static const CulledLightSet kNoLights;
  const CulledLightSet& activeLights = results != nullptr ? results->activeLights : kNoLights;
  // Jobs fill the light lists and their offsets, so the fence has to be synced before even the
  // size of the offsets is read on the next line.
  if (results != nullptr && IsFenceArmed(results->objectLightFence)) SyncFence(results->objectLightFence);
  // The offsets hold one entry more than there are nodes. Any other size means no lists were made
  // for these nodes, and each item then gets a null list with count 0.
  const bool haveLists = results != nullptr && results->objectLightOffsets.size() == results->visibleNodes.size() + 1;
  const SphericalHarmonicsL2 ambient = GetRenderSettings().m_AmbientProbeInUse;
  const LightmapSettings* lightmapSettings = GetLightmapSettingsPtr();
  const bool probeCells = lightmapSettings != nullptr && lightmapSettings->HasLightProbeTetrahedra();
  const bool probesExist = lightmapSettings != nullptr && lightmapSettings->HasLightProbes();
  lightData.reserve(items.size() * 160);
  // Blocks are recorded as offsets because the buffer may move while it grows. Items skipped below
  // keep offset 0, which is harmless since no pass entry refers to them.
  lightOffsets.resize_initialized(items.size(), 0);
  passes.reserve(items.size());
  for (size_t n = 0; n < items.size(); ++n) {
    DrawItem& item = items[n];
    const RuntimeShader* runtime = item.shader != nullptr ? item.shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty()) continue;
    // Only the low 16 bits of the packed indices decide this.
    const bool lightmapped = (item.lightmapIndices & 0xFFFF) < kLightmapIndexReserved;
    bool itemVertexLit = passVertexLit;
    // The not-chosen value doubles as the mask of the index bits: masking drops the mirrored flag,
    // and all index bits set means that no choice was made yet.
    int32_t chosen = item.subShader & kSubShaderNotChosen;
    // A replacement render chose the subshader already, by the replacement tag.
    const bool preChosen = chosen != kSubShaderNotChosen;
    if (preChosen && chosen >= static_cast<int32_t>(runtime->subShaders.size())) continue;
    if (chosen == kSubShaderNotChosen) {
      // The forward group is preferred; the vertex-lit group is used on the vertex-lit path or
      // when the shader has no forward subshader, with a separate entry for lightmapped items.
      chosen = runtime->groupSubShader[Shadeform::kPassGroupForward];
      if (passVertexLit || chosen == -1) {
        chosen = runtime->groupSubShader[lightmapped ? Shadeform::kPassGroupVertexLitLightmapped
                                                     : Shadeform::kPassGroupVertexLit];
        itemVertexLit = true;
      }
      if (chosen == -1 || chosen >= static_cast<int32_t>(runtime->subShaders.size())) continue;
      // The choice is stored for the draw loop's state key, and the mirrored flag must survive
      // because the transform sign is read from it. Collecting the same list again then treats the
      // item as pre-chosen.
      item.subShader = static_cast<uint16_t>((item.subShader & kSubShaderMirroredBit) | chosen);
    }
    const SubShader& sub = *runtime->subShaders[static_cast<size_t>(chosen)];
    // A vertex-lit subshader was chosen when its index is not the forward one.
    itemVertexLit = passVertexLit || (preChosen ? (sub.groupMask & (1u << Shadeform::kPassGroupForward)) == 0
                                                : chosen != runtime->groupSubShader[Shadeform::kPassGroupForward]);
    uint32_t lightFlags = (lightmapped ? static_cast<uint32_t>(kObjectLightmapped) : 0u) | (itemVertexLit ? static_cast<uint32_t>(kObjectVertexLit) : 0u);
    if (!itemVertexLit && (sub.groupMask & (1u << Shadeform::kPassGroupForward)) == 0) lightFlags |= kObjectNoForwardLighting;
    ObjectLightInput object;
    object.layer = static_cast<uint32_t>(item.node->renderer->GetLayer());
    object.worldCenter = item.node->transform.worldAABB.m_Center;
    object.localExtents = item.node->transform.localAABB.m_Extent;
    object.fadingLight = item.node->fadingLight != 0;
    SphericalHarmonicsL2 probeSH;
    // The probe SH is a local of this iteration. The object input only points to it, which holds
    // because SetupForwardLights runs before the iteration ends.
    if (!itemVertexLit && UsesLightProbes(*item.node->renderer, probeCells, probesExist)) {
      object.usesProbeSH = true;
      if (GetRendererProbeSH(*item.node->renderer, object.worldCenter, probeSH)) object.probeSH = &probeSH;
    }
    const ObjectLightEntry* list = nullptr;
    int32_t listCount = 0;
    if (haveLists) {
      // The pointer difference is the node's index, so an item's node must point into visibleNodes
      // of these same culling results.
      const size_t node = static_cast<size_t>(item.node - results->visibleNodes.data());
      // Each list runs from its own offset to the next one: with offsets 0, 3, 3, 7, node 1 has no
      // lights and node 2 has entries 3 to 6.
      list = results->objectLights.data() + results->objectLightOffsets[node];
      listCount = results->objectLightOffsets[node + 1] - results->objectLightOffsets[node];
    }
    lightOffsets[n] = SetupForwardLights(lightData, list, listCount, activeLights, object, lightFlags, pixelLightLimit, ambient);
    // Known only after the light choice, which is why the passes are filtered after the block is
    // built.
    const bool additional = ObjectLightSetAt(lightData, lightOffsets[n]).pixelLightCount > 0;
    // The flag for several passes goes on every entry of the item, the first included, so the
    // count has to be known before any is emitted. It stops at 2, as nothing more is needed.
    int usable = 0;
    for (const Pass* pass : sub.passes) {
      if (IsForwardPassUsable(enabledOptions, pass->softVegetation ? 1u : 0u, pass->state.lightMode, lightmapped,
                              rgbmUsable, itemVertexLit, additional) &&
          ++usable == 2)
        break;
    }
    bool first = true;
    for (size_t i = 0; i < sub.passes.size(); ++i) {
      Pass* pass = sub.passes[i];
      if (!IsForwardPassUsable(enabledOptions, pass->softVegetation ? 1u : 0u, pass->state.lightMode, lightmapped,
                               rgbmUsable, itemVertexLit, additional))
        continue;
      // Packs the pass index into the low byte and the light mode into a byte above it, so that
      // sorting and drawing can read both without touching the pass itself.
      uint32_t flags = static_cast<uint32_t>(i & 0xFF) |
                       (static_cast<uint32_t>(pass->state.lightMode & 0xFF) << kForwardPassLightModeShift);
      if (first) flags |= kForwardPassFirstOfItem;
      if (usable >= 2) flags |= kForwardPassItemHasSeveral;
      first = false;
      // Grows geometrically; the + 1 gets an empty list started, giving capacities 0, 1, 3, 7.
      if (passes.size() == passes.capacity()) passes.reserve(passes.capacity() * 2 + 1);
      passes.push_back(ForwardPassItem{pass, static_cast<int32_t>(n), flags});
    }
  }

}

// The pass list in its draw order, sorted on the job workers; the fence is armed while they sort, and the
// sort reads sortInput until it is synced.
JobFence SortForwardPasses(dynamic_array<ForwardPassItem>& passes, const ForwardSortInput& sortInput, bool opaque) {
  // The jobs work in place on the raw array, so the list must not be read, grown or freed until
  // the returned fence is synced.
  return opaque ? ParallelSort<ForwardPassItem, &CompareForwardOpaque>(passes.data(), passes.size(), &sortInput)
                : ParallelSort<ForwardPassItem, &CompareForwardTransparent>(passes.data(), passes.size(), &sortInput);
}

// Before the first draw: the shadow maps of the pass's shadowed lights, then the scissor they leave (the
// additional lights' draws restore it), the view, the camera's clear when asked, and the command buffers at
// the event before the pass.
void BeginForwardDraw(GfxDevice& device, CameraDrawContext& context, bool opaque, bool clear, ShaderPassContext& state,
                      bool& scissorWasOn, RectInt& scissor) {
  ProduceForwardShadowMaps(context, opaque, state);
  scissorWasOn = device.IsScissorEnabled();
  scissor = device.GetScissorRect();
  device.SetViewMatrix(context.worldToCamera);
  if (clear) context.camera->Clear(false);
  ExecuteCameraCommandBuffers(*context.camera, opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha);
}

// A forward-add pass: one scissored draw per additional pixel light, never batched, each with the light's
// shadows; the scissor the pass found is restored after each scissored draw.
void DrawForwardAddLights(GfxDevice& device, CameraDrawContext& context, const ForwardPassItem& entry,
                          const DrawItem& item, const ObjectLightSet& block, bool receives, bool scissorWasOn,
                          const RectInt& scissor, DrawCallBatcher& batcher, ShaderPassContext& state) {
  BaseRenderer& renderer = *item.node->renderer;
  const int passIndex = static_cast<int>(entry.flags & kForwardPassIndexMask);
  // The block stores its pixel lights first, so index j needs no offset here.
  for (int32_t j = 0; j < block.pixelLightCount; ++j) {
    const CulledLight& light = *block.Lights()[j];
    // Only the last pixel light is faded: with three lights, the first two are drawn at intensity
    // 1 and the third at lastPixelLightFade.
    SetupForwardAddLight(device, light, state, j == block.pixelLightCount - 1 ? block.lastPixelLightFade : 1.0f);
    // A directional light has no bounded extent on screen, so it is drawn without a rectangle.
    const bool scissored = light.type != kLightDirectional;
    if (scissored) SetLightScissorRect(device, light.screenRect, context.viewport, false);
    ApplyForwardLightShadows(context, &light, receives, state);
    // The pass is applied after the light and shadow values are set, and again for each light,
    // because the program takes those values at this point. A null result skips the draw but still
    // reaches the scissor restore.
    const ChannelAssigns* pass = item.material->SetPassDirect(entry.pass, state, item.shader, passIndex);
    if (pass != nullptr) batcher.RenderNow(renderer, item.node->transform, item.submeshIndex, pass);
    if (scissored) {
      if (scissorWasOn)
        device.SetScissorRect(scissor);
      else
        device.DisableScissor();
    }
  }
  // Unbinds the last light's shadows so that the next pass does not sample them.
  ApplyForwardLightShadows(context, nullptr, false, state);
}

// The lights of a base, vertex-lit or other pass (a base pass alone samples its main light's shadows), the
// object's lightmaps, then the pass applied: its channels, or null when it draws nothing.
const ChannelAssigns* ApplyForwardPassLights(GfxDevice& device, CameraDrawContext& context,
                                             const ForwardPassItem& entry, const DrawItem& item, int32_t lightMode,
                                             const ObjectLightSet& block, bool receives, ShaderPassContext& state) {
  BaseRenderer& renderer = *item.node->renderer;
  // Clears what the previous pass left. It must come before the switch, whose cases turn back on
  // just the light state they need.
  SetupNoLights(device, state);
  // Only a base pass samples its main light's shadows.
  if (lightMode != Shadeform::kPassLightModeForwardBase) ApplyForwardLightShadows(context, nullptr, false, state);
  switch (lightMode) {
    case Shadeform::kPassLightModeForwardBase:
      SetupForwardBaseLights(device, block, state);
      ApplyRendererLightmaps(renderer, state);
      ApplyForwardLightShadows(context, block.mainLight, receives, state);
      break;
    case Shadeform::kPassLightModeVertex:
    case Shadeform::kPassLightModeVertexLM:
    case Shadeform::kPassLightModeVertexLMRGBM:
      ApplyRendererLightmaps(renderer, state);
      // The vertex lights follow the pixel lights in the block: with 2 pixel and 3 vertex lights,
      // this passes entries 2 to 4.
      SetupVertexLitLights(device, block.vertexLightCount, block.Lights() + block.pixelLightCount, state);
      break;
    default:
      // Other passes, such as those drawn in any case, get an explicit count of 0, which removes
      // vertex lights set for an earlier object.
      SetupVertexLightsFromData(device, 0, nullptr, state);
      ApplyRendererLightmaps(renderer, state);
      break;
  }
  // Comes last, since values changed after the pass is applied would not reach its program.
  return item.material->SetPassDirect(entry.pass, state, item.shader,
                                      static_cast<int>(entry.flags & kForwardPassIndexMask));
}

}  // namespace

// Draws the items of one queue range, opaque or transparent, with the queue drawers that fall into
// it. It may write the chosen subshader into the items, and it restores the scissor and the view
// before the after-pass command buffers run.
void ForwardPrepareAndDraw(CameraDrawContext& context, DrawItemList& items, int32_t renderingPath, bool opaque,
                           bool leftovers, bool clear, int32_t renderFlags, ShaderPassContext& state) {
  (void)renderFlags;
  GfxDevice& device = GetGfxDevice();
  CameraCullingResult* results = context.cullingResult;
  dynamic_array<uint8_t> lightData(kMemTempJobAlloc);
  dynamic_array<size_t> lightOffsets(kMemTempJobAlloc);
  dynamic_array<ForwardPassItem> passes(kMemTempJobAlloc);
  // The light buffer is complete after this call and does not grow again, so the draw loop may
  // keep pointers to its blocks.
  CollectForwardPasses(context, items, renderingPath, lightData, lightOffsets, passes);
  const ForwardSortInput sortInput{items.data(), true};
  JobFence sorted = SortForwardPasses(passes, sortInput, opaque);

  // Drawing.
  bool scissorWasOn = false;
  RectInt scissor;
  // Runs while the sort jobs are still working; it does not touch the pass list, which becomes
  // readable only after the sync below.
  BeginForwardDraw(device, context, opaque, clear, state, scissorWasOn, scissor);
  if (IsFenceArmed(sorted)) SyncFence(sorted);

  DrawCallBatcher batcher(&context);
  AmbientProbeBinding probes(device);
  LightmapSTBinding lightmapST;
  ReflectionProbeBinding probeBinding;
  const CameraManager* manager = GetCameraManager();
  const auto* drawers = manager != nullptr ? &manager->GetQueueDrawers() : nullptr;
  // Drawers below the pass's range belong to an earlier pass: the cursor starts at the range itself.
  auto cursor = drawers != nullptr ? drawers->lower_bound(context.queueRange[0]) : decltype(drawers->begin()){};
  int32_t currentQueue = context.queueRange[0];

  GetRenderSettings().SetupAmbient();
  DrawStateKey previousKey;
  const Pass* previousPass = nullptr;
  const ObjectLightSet* previousLights = nullptr;
  bool previousReceives = false;
  bool havePrevious = false;
  const ShadowCullState* shadowCull = results != nullptr ? results->shadowCull : nullptr;
  const ChannelAssigns* applied = nullptr;
  for (size_t at = 0; at < passes.size(); ++at) {
    PrefetchPassesAhead(passes, items, at);
    const ForwardPassItem& entry = passes[at];
    const DrawItem& item = items[static_cast<size_t>(entry.itemIndex)];
    BaseRenderer& renderer = *item.node->renderer;
    // Queued draws go out first, then every drawer up to and including this item's queue. With a
    // range from 2000, a drawer at 2100 runs when the first item of queue 2200 comes up. Layer and
    // order sort ahead of the queue, so a later item may have a lower queue; it leaves the cursor
    // alone and no drawer runs twice.
    if (item.queue > currentQueue) {
      batcher.Flush();
      if (drawers != nullptr && !context.skipRenderables)
        for (; cursor != drawers->end() && cursor->first <= item.queue; ++cursor) cursor->second->RenderQueueEntries();
      currentQueue = item.queue;
    }
    DrawStateKey key;
    key.material = item.material;
    key.shader = item.shader;
    key.customPropertiesHash = renderer.GetCustomProperties() != nullptr ? renderer.GetCustomProperties()->GetHash() : 0;
    key.subShader = item.subShader;
    key.lightmapIndices = item.lightmapIndices;
    key.lodFade = item.node->lodFade;
    // Statically batched items are exempt. For the others, a reused state still flushes what is
    // pending, so the item does not join the draws queued before it.
    const bool noBatch = item.staticBatchKey == 0 && ((entry.flags & kForwardPassItemHasSeveral) != 0 || leftovers);
    const int32_t lightMode = static_cast<int32_t>((entry.flags >> kForwardPassLightModeShift) & 0xFF);
    const RuntimeShader* runtime = item.shader->GetRuntimeShader();
    bool apply = true;
    // The key holds no pass: another pass of an equal key is applied anew, never drawn with the last one's state.
    const ObjectLightSet& block = ObjectLightSetAt(lightData, lightOffsets[static_cast<size_t>(entry.itemIndex)]);
    // Whether the object takes its lights' shadows: only in an opaque pass, by its own choice, within the
    // camera's shadow range.
    const bool receives = opaque && shadowCull != nullptr && renderer.GetReceiveShadows() &&
                          IsInShadowRange(shadowCull->cull, item.node->transform.worldAABB);
    // State is reused only if the pass, the key, the lights and shadow receiving all match.
    // Additive passes are excluded because they set up their lights one by one. Scale-offset, SH
    // and reflection probes are tested separately below and can still force a new apply.
    if (lightMode != Shadeform::kPassLightModeForwardAdd && havePrevious && entry.pass == previousPass &&
        !key.Differs(previousKey) && SameLightSet(block, *previousLights) && receives == previousReceives) {
      apply = false;
      if (noBatch) batcher.Flush();
    } else {
      batcher.Flush();
      previousKey = key;
      previousPass = entry.pass;
      previousLights = &block;
      previousReceives = receives;
      havePrevious = true;
      // The LOD fade and the mirrored sign are sent only on this branch; that suffices because
      // both are part of the key, so a reused state has the same ones.
      SetLODFadeAndKeywords(device, state, item.node->lodFade);
      SetWorldTransformParamsSign(device, (item.subShader & kSubShaderMirroredBit) != 0);
    }
    (void)runtime;
    // A program takes the built-in values when its pass is applied: a new scale-offset or SH needs the
    // pass applied anew.
    if (lightmapST.Apply(device, batcher, renderer, renderer.GetLightmapST(), renderer.GetLightmapSTDynamic(),
                         item.staticBatchKey != 0))
      apply = true;
    // Passes other than forward-base get zeros. The update runs before the pass is applied and
    // flushes by itself when the values change.
    if (probes.Update(device, batcher, lightMode == Shadeform::kPassLightModeForwardBase ? block.sh.sh : probes.Zero()))
      apply = true;
    if (ApplyRendererReflectionProbes(renderer, state, batcher, probeBinding)) apply = true;
    if (lightMode == Shadeform::kPassLightModeForwardAdd) {
      DrawForwardAddLights(device, context, entry, item, block, receives, scissorWasOn, scissor, batcher, state);
      // The next pass sets its own state.
      havePrevious = false;
      applied = nullptr;
      continue;
    }
    // When nothing changed, the channels from the last apply are kept. If that apply gave null,
    // the following items with the same state are skipped as well.
    if (apply) applied = ApplyForwardPassLights(device, context, entry, item, lightMode, block, receives, state);
    if (applied != nullptr) {
      const uint32_t passFlags = item.shader->GetRuntimeShader()->disableBatching == 0 ? static_cast<uint32_t>(kPassAllowsBatching) : 0u;
      batcher.Add(renderer, item.node->transform, item.submeshIndex, applied, passFlags);
    }
  }
  // The last batch must be issued before the shadows and the scissor are reset below.
  batcher.Flush();
  ApplyForwardLightShadows(context, nullptr, false, state);
  if (scissorWasOn)
    device.SetScissorRect(scissor);
  else
    device.DisableScissor();
  // Runs the remaining drawers of the range, or all of them if there were no passes to draw. The
  // end is exclusive, so a drawer exactly at queueRange[1] is left to a range starting there.
  if (drawers != nullptr && !context.skipRenderables)
    for (; cursor != drawers->end() && cursor->first < context.queueRange[1]; ++cursor) cursor->second->RenderQueueEntries();
  // Set again because the queue drawers may have changed the view, and the command buffers below
  // should find the camera's own.
  device.SetViewMatrix(context.worldToCamera);
  ExecuteCameraCommandBuffers(*context.camera, opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha);
}
