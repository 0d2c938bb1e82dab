/*
 * Draws the shadow map of one light into a temporary render texture. DrawLightShadowMap obtains
 * and configures the texture, waits for the set-up fence and hands the job header to
 * ExecuteShadowMapDraw through the device. That function sets the light's constants and views by
 * light type: six cube faces, one viewport per cascade, or a single spot view. For each view
 * DrawShadowCasterSet collects the casters whose mask bit is set, sorts their passes by state and
 * draws them in batches. The header carries all shared state, and its draw queue is cleaned up
 * once the last view is drawn.
 */
#include "Runtime/RenderPipeline/ShadowMapRendering.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Runtime/Camera/ActiveLights.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/CameraUtility.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Foundation/Geometry/PlaneFunctions.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/RenderPipeline/DrawCallBatcher.h"
#include "Runtime/RenderPipeline/ShadowMaps.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

namespace {

// Read for records without a renderer; the others ask the renderer itself.
constexpr uint8_t kRecordTwoSidedShadows = 2;

// From this many keys on, a radix sort beats comparing keys; below, its passes over every key cost more
// than the comparisons they save.
constexpr size_t kRadixSortKeys = 4096;

// A radix sort over the sort key's bytes from the lowest, skipping the bytes every key shares: a light's
// casters share most of the material and mesh bytes and the two unused depth bits, so a few passes
// remain.
void RadixSortKeys(ShadowCasterDrawKey* keys, size_t count) {
  // Collects each bit in which some key differs from the first. A byte that stays zero here is
  // equal in all keys and needs no pass. The caller guarantees at least one key.
  uint64_t varying = 0;
  const uint64_t first = keys[0].sortKey;
  for (size_t i = 1; i < count; ++i) varying |= keys[i].sortKey ^ first;
  int shifts[8];
  int passes = 0;
  for (int shift = 0; shift < 64; shift += 8)
    if (((varying >> shift) & 0xFFu) != 0) shifts[passes++] = shift;
  // All keys are equal, so their order is left to OrderEqualKeys.
  if (passes == 0) return;
  size_t offsets[8][256];
  for (int p = 0; p < passes; ++p) std::fill(offsets[p], offsets[p] + 256, size_t{0});
  // One read of the keys fills every histogram, because the counts do not depend on the order the
  // passes leave behind.
  for (size_t i = 0; i < count; ++i)
    for (int p = 0; p < passes; ++p) ++offsets[p][(keys[i].sortKey >> shifts[p]) & 0xFFu];
  dynamic_array<ShadowCasterDrawKey> scratch(kMemTempAlloc);
  scratch.resize_uninitialized(count);
  ShadowCasterDrawKey* from = keys;
  ShadowCasterDrawKey* to = scratch.data();
  for (int p = 0; p < passes; ++p) {
    size_t* offset = offsets[p];
    size_t sum = 0;
    // Turns counts into start positions: counts of 3, 0, 2 become 0, 3, 3.
    for (int d = 0; d < 256; ++d) {
      const size_t c = offset[d];
      offset[d] = sum;
      sum += c;
    }
    const int shift = shifts[p];
    // Walking forward keeps keys with an equal byte in their previous order. Sorting from the
    // lowest byte up relies on that, or a later pass would undo the earlier ones.
    for (size_t i = 0; i < count; ++i) to[offset[(from[i].sortKey >> shift) & 0xFFu]++] = from[i];
    std::swap(from, to);
  }
  // After an odd number of passes the sorted keys are in scratch and have to be copied back.
  if (from != keys) std::copy(from, from + count, keys);
}

// Keys of equal sort key ordered by caster and then pass entry, the order in which they are written, so
// that the draw order is one list whichever sort ran. Such runs are rare and short.
void OrderEqualKeys(ShadowCasterDrawKey* keys, size_t count) {
  // A look without branches first: most lists have no equal keys at all.
  bool equal = false;
  // Comparing neighbours is enough because the keys are already sorted, which puts equal ones side
  // by side.
  for (size_t i = 1; i < count; ++i) equal |= keys[i].sortKey == keys[i - 1].sortKey;
  if (!equal) return;
  for (size_t i = 0; i < count;) {
    size_t end = i + 1;
    while (end < count && keys[end].sortKey == keys[i].sortKey) ++end;
    if (end - i > 1)
      std::sort(keys + i, keys + end, [](const ShadowCasterDrawKey& a, const ShadowCasterDrawKey& b) {
        // std::sort gives no order to equal keys, while the radix sort keeps the written order.
        // Caster and pass together are unique, so this settles both to the same list.
        return a.caster < b.caster || (a.caster == b.caster && a.pass < b.pass);
      });
    i = end;
  }
}

Vector4f& ShadowPassVec(GfxDevice& device, int slot) { return device.GetBuiltinParamValues().vectors[slot]; }

// Perspective depth of a point, with 0 in place of a division by a zero w. The result may lie
// outside 0 to 1; MakeShadowCasterSortKey clamps it.
float ClipDepth(const Matrix4x4f& m, const Vector3f& p) {
  const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
  const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
  return w != 0.0f ? z / w : 0.0f;
}

bool TwoSided(const RendererDrawRecord& record) {
  if (record.renderer != nullptr) return record.renderer->GetCastShadows() == 2;
  return (record.flags & kRecordTwoSidedShadows) != 0;
}

// Whether two fades can share one applied state. Fades of different sign do not match and negative
// ones must be nearly equal, while the others are compared in sixteenths: 0.50 and 0.55 both give
// 8 and match, 0.57 gives 9 and does not.
bool SameFade(float a, float b) {
  if ((a < 0.0f) != (b < 0.0f)) return false;
  if (a < 0.0f) return std::fabs(a - b) <= 1e-6f;
  return static_cast<int>(a * 16.0f) == static_cast<int>(b * 16.0f);
}

void SetViewAndProjection(GfxDevice& device, const Matrix4x4f& view, const Matrix4x4f& projection) {
  device.SetProjectionMatrix(projection);
  device.SetViewMatrix(view);
  SetupDeviceFrustumPlanes(device);
}

// Draws the casters whose mask has bit maskBit.
void DrawShadowCasterSet(ShadowMapJobHeader& header, ShaderPassContext& state, uint32_t maskBit) {
  GfxDevice& device = GetGfxDevice();
  // World and view are put back at the end. The projection is not, so it stays as
  // SetViewAndProjection left it.
  const Matrix4x4f savedWorld = device.GetWorldMatrix();
  const Matrix4x4f savedView = device.GetViewMatrix();
  RendererDrawQueue& queue = header.drawQueue;

  // One key per pass, not per caster. The filling loop below must use the same mask test, since
  // this count sizes the array it writes to.
  size_t count = 0;
  for (const ShadowCaster& caster : header.casters)
    if ((caster.mask & (1u << maskBit)) != 0) count += static_cast<size_t>(caster.endPass - caster.firstPass);
  // Small sets stay off the heap. With a 24-byte key, for example, 1985 / 24 leaves room for 82
  // keys.
  constexpr size_t kStackKeys = (2000 - 15) / sizeof(ShadowCasterDrawKey);
  ShadowCasterDrawKey stackKeys[kStackKeys];
  dynamic_array<ShadowCasterDrawKey> heapKeys(kMemTempAlloc);
  ShadowCasterDrawKey* keys = stackKeys;
  if (count > kStackKeys) {
    heapKeys.resize_uninitialized(count);
    keys = heapKeys.data();
  }
  size_t written = 0;
  for (size_t c = 0; c < header.casters.size(); ++c) {
    const ShadowCaster& caster = header.casters[c];
    if ((caster.mask & (1u << maskBit)) == 0) continue;
    const RendererDrawRecord& record = queue.GetRecord(caster.node);
    // Depth as the camera sees it, not the light, so a caster has the same depth bits in every
    // view of the light.
    const float depth = ClipDepth(header.cull.cullingWorldToClip, caster.bounds->m_Center);
    for (int64_t p = caster.firstPass; p < caster.endPass; ++p) {
      const SharedMaterialData& shared = *SharedMaterialData::FromThreadShared(header.passes[static_cast<size_t>(p)].sharedMaterial);
      keys[written++] = ShadowCasterDrawKey{
          MakeShadowCasterSortKey(TwoSided(record), static_cast<uint32_t>(shared.stateKey), record.meshKey, depth),
          static_cast<int32_t>(c), p};
    }
  }
  // The keys must not be read before a pending sort has finished. An unarmed fence means that the
  // sort is already done.
  JobFence fence = SortShadowCasterKeys(keys, written);
  if (IsFenceArmed(fence)) SyncFence(fence);
  device.GetFrameStats().AddShadowCasters(static_cast<int32_t>(written));

  if (written > 0) {
    device.SetGlobalDepthBias(1.0f, 1.0f);
    SetLODFadeAndKeywords(device, state, 0.0f);
    DrawCallBatcher batcher(nullptr);
    batcher.SetRenderNodes(&queue);
    // The bias is changed for some renderer types below and written back after each applied pass,
    // so one caster's change does not leak into the next.
    const Vector4f savedBias = ShadowPassVec(device, kBuiltinVectorLightShadowBias);
    uint32_t previousMaterial = 0;
    uint32_t previousBatch = 0;
    float previousFade = 0.0f;
    bool havePrevious = false;
    bool cullOff = false;
    // Null when the last state change found no usable pass; casters that share that state are then
    // skipped.
    const ChannelAssigns* applied = nullptr;
    for (size_t k = 0; k < written; ++k) {
      const ShadowCaster& caster = header.casters[static_cast<size_t>(keys[k].caster)];
      const ShadowCasterPass& entry = header.passes[static_cast<size_t>(keys[k].pass)];
      RendererDrawRecord& record = queue.GetRecord(caster.node);
      const float fade = caster.lodFade;
      // Custom properties are part of the applied state, so casters whose properties hash
      // differently cannot share it. A renderer's current properties take the place of the hash in
      // the record.
      uint32_t batchKey = record.customPropertyHash;
      if (record.renderer != nullptr) {
        BaseRenderer& renderer = *record.renderer;
        // Must come before GetTransformInfo is read further down, or the caster would be drawn
        // with an outdated transform.
        if (renderer.IsTransformInfoDirty()) {
          renderer.UpdateTransformInfo();
          renderer.ClearTransformDirty();
        }
        batchKey = renderer.GetCustomProperties() != nullptr ? static_cast<uint32_t>(renderer.GetCustomProperties()->GetHash()) : 0u;
      }
      // The upper half of the sort key holds two-sidedness and material. Mesh and depth are in the
      // lower half, so a change in those alone keeps the state and lets the batch grow.
      const uint32_t materialKey = static_cast<uint32_t>(keys[k].sortKey >> 32);
      if (havePrevious && materialKey == previousMaterial && batchKey == previousBatch && SameFade(fade, previousFade)) {
        // The same state: the pass stays applied.
      } else {
        // Draws collected so far belong to the old state, so they have to go out before anything
        // below changes it.
        batcher.Flush();
        SetLODFadeAndKeywords(device, state, fade);
        const bool twoSided = TwoSided(record);
        // The device is touched only when the mode changes. Two-sided keys have the top bit set
        // and sort last, so a set switches at most once.
        if (twoSided != cullOff) {
          device.SetForcedCullMode(twoSided ? 0 : -1);
          cullOff = twoSided;
        }
        const bool trailOrParticles = record.rendererType >= 5 && record.rendererType <= 8;
        // These types go without the normal bias, which directional lights pass in z. It is
        // cleared before ApplyPass so that the pass is set up with it.
        if (trailOrParticles) ShadowPassVec(device, kBuiltinVectorLightShadowBias).z = 0.0f;
        SharedMaterialData& shared = *SharedMaterialData::FromThreadShared(entry.sharedMaterial);
        const ShaderKeywordSet savedKeywords = state.keywords;
        // The material's keywords count for choosing this pass and are removed again right after,
        // so they do not add up over materials.
        state.keywords = state.keywords | shared.keywords;
        int32_t passIndex = 0;
        Shadeform::Pass* pass = entry.shader->GetShadowCasterPassForSubShader(entry.subShader, &passIndex);
        applied = pass != nullptr ? pass->ApplyPass(shared.stateKey, &shared.properties, state, entry.shader, passIndex)
                                  : nullptr;
        state.keywords = savedKeywords;
        ShadowPassVec(device, kBuiltinVectorLightShadowBias) = savedBias;
        previousMaterial = materialKey;
        previousBatch = batchKey;
        previousFade = fade;
        havePrevious = true;
      }
      if (applied == nullptr) continue;
      if (record.renderer != nullptr)
        batcher.Add(*record.renderer, record.renderer->GetTransformInfo(), entry.subMesh, applied, kPassAllowsBatching);
      else
        batcher.AddNode(caster.node, entry.subMesh, applied, kPassAllowsBatching);
    }
    // The last batch has to go out while its cull mode and matrices are still in effect.
    batcher.Flush();
    if (cullOff) device.SetForcedCullMode(-1);
  }
  device.SetWorldMatrix(savedWorld);
  device.SetViewMatrix(savedView);
  device.SetGlobalDepthBias(0.0f, 0.0f);
}

// White and depth 1 mean that nothing casts a shadow. The directional path clears once for the
// whole atlas, so the tile of an invalid cascade keeps this value and reads as unshadowed.
void ClearTarget(GfxDevice& device) {
  device.Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
}

float ClipSpaceBias(float bias) {
  // Devices whose clip depth runs from -1 to 1 spread the same bias over twice the range.
  return GetGraphicsCaps().isGLES || GetGraphicsCaps().glLevel > 0 ? bias * 2.0f : bias;
}

// userData is the job header, whose texture and state DrawLightShadowMap sets beforehand.
// Wireframe and backface modes are changed for the drawing and restored at the end.
void ExecuteShadowMapDraw(void* userData) {
  ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(userData);
  GfxDevice& device = GetGfxDevice();
  ShaderPassContext& state = *header.state;
  SharedLightData& light = *header.light->light;
  const bool wireframe = device.GetWireframe();
  device.SetWireframe(false);
  const bool backface = device.GetUserBackfaceMode();
  device.SetUserBackfaceMode(header.lightType == kLightPoint);

  if (header.lightType == kLightPoint) {
    // The shader gets the reciprocal, so range must not be zero.
    ShadowPassVec(device, kBuiltinVectorLightPositionRange) =
        Vector4f(header.lightPosition.x, header.lightPosition.y, header.lightPosition.z, 1.0f / header.range);
    ShadowPassVec(device, kBuiltinVectorWorldSpaceLightPos0) =
        Vector4f(header.lightPosition.x, header.lightPosition.y, header.lightPosition.z, 1.0f);
    ShadowPassVec(device, kBuiltinVectorLightShadowBias) = Vector4f(ClipSpaceBias(header.bias), 0, 0, 0);
    for (int face = 0; face < 6; ++face) {
      RenderTexture::SetActive(header.texture, 0, face, 12);
      ClearTarget(device);
      // Once per light and not per face: after the first clear, ahead of all casters. The matching
      // set of buffers runs after the last caster.
      if (face == 0) light.m_CommandBuffers.Execute(0, state);
      SetViewAndProjection(device, header.faceView[face], header.faceProjection[face]);
      Matrix4x4f faceClip;
      MatrixProduct4x4(header.faceProjection[face], header.faceView[face], faceClip);
      Plane planes[6];
      ExtractProjectionPlanes(faceClip, planes);
      // Overwrites every caster's mask for this face, so bit 0 stands for the face being drawn and
      // nothing remains from the one before.
      for (ShadowCaster& caster : header.casters)
        caster.mask = IntersectAABBPlaneBoundsMasked(*caster.bounds, planes, 15u) ? 1u : 0u;
      DrawShadowCasterSet(header, state, 0);
    }
  } else if (header.lightType == kLightDirectional) {
    // A w of 0 marks a direction; the point and spot paths pass a position with a w of 1.
    ShadowPassVec(device, kBuiltinVectorWorldSpaceLightPos0) =
        Vector4f(header.lightForward.x, header.lightForward.y, header.lightForward.z, 0.0f);
    RenderTexture::SetActive(header.texture, 0, -1, 0);
    ClearTarget(device);
    light.m_CommandBuffers.Execute(0, state);
    const ShadowCascadeResult& fit = header.cascadeFit;
    for (int k = 0; k < header.cascadeCount; ++k) {
      const ShadowCascade& cascade = fit.cascades[k];
      if (!cascade.valid) continue;
      SetViewAndProjection(device, cascade.worldToView, cascade.projection);
      // Read back after the projection is set, because the device's matrix may differ from the one
      // passed in.
      const float p22 = device.GetDeviceProjectionMatrix().Get(2, 2);
      float normalBias = header.normalBias;
      const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
      if (header.shadowType == 2 && GetGraphicsCaps().shaderLevel >= 30 && graphics != nullptr &&
          graphics->m_ShaderSettings.useScreenSpaceShadows && IsSoftShadowsUsable())
        normalBias *= 2.5f;
      // The bias is in world units and p22 scales it to clip depth: with p22 = -0.02, a bias of
      // 0.5 becomes 0.01. The normal bias follows the larger texel side, so wider cascades get
      // more: 0.4 with texels of 0.1 by 0.2 gives 0.08.
      ShadowPassVec(device, kBuiltinVectorLightShadowBias) =
          Vector4f(-header.bias * p22, 1.0f, normalBias * std::max(cascade.texelSizeX, cascade.texelSizeY), 0.0f);
      const int column = k % fit.columns;
      const int row = k / fit.columns;
      // Must agree with the placing in TileShadowCascades, or lighting would sample another
      // cascade's tile. With two columns and tiles of 1024, cascade 3 starts at 1024, 1024.
      RectInt viewport{column * fit.tileWidth, row * fit.tileHeight, fit.tileWidth, fit.tileHeight};
      // One cascade leaves a border of one texel, cleared to the far depth, around the map.
      if (header.cascadeCount == 1) viewport = RectInt{1, 1, fit.tileWidth - 2, fit.tileHeight - 2};
      device.SetViewport(viewport);
      DrawShadowCasterSet(header, state, static_cast<uint32_t>(k));
    }
  } else {
    ShadowPassVec(device, kBuiltinVectorWorldSpaceLightPos0) =
        Vector4f(header.lightPosition.x, header.lightPosition.y, header.lightPosition.z, 1.0f);
    RenderTexture::SetActive(header.texture, 0, -1, 0);
    ClearTarget(device);
    light.m_CommandBuffers.Execute(0, state);
    SetViewAndProjection(device, header.spotView, header.spotProjection);
    ShadowPassVec(device, kBuiltinVectorLightShadowBias) = Vector4f(ClipSpaceBias(header.bias), 0, 0, 0);
    DrawShadowCasterSet(header, state, 0);
  }

  device.SetUserBackfaceMode(backface);
  light.m_CommandBuffers.Execute(1, state);
  // The records are read by every view, so the queue can be released no earlier than here.
  header.drawQueue.Cleanup();
  device.SetWireframe(wireframe);
}

}  // namespace

// From the top: bit 63 two-sided, bits 62 to 32 material, bits 31 to 16 mesh, bits 13 to 0 depth.
// Ascending order thus groups by state first, then by mesh, then from near to far. One-sided,
// material 5, mesh 3 and depth 0.5 give 0x0000000500031FFF, as 0.5 * 16383 is cut to 8191. Depth
// is clamped first so that it cannot spill into the mesh bits.
uint64_t MakeShadowCasterSortKey(bool twoSided, uint32_t materialKey, int32_t meshKey, float depth) {
  const float clamped = std::clamp(depth, 0.0f, 1.0f);
  const uint64_t depthBits = static_cast<uint64_t>(static_cast<int32_t>(clamped * 16383.0f)) & 0x3FFFu;
  return (twoSided ? uint64_t{1} << 63 : 0) | (static_cast<uint64_t>(materialKey & 0x7FFFFFFFu) << 32) |
         (static_cast<uint64_t>(static_cast<uint32_t>(meshKey) & 0xFFFFu) << 16) | depthBits;
}

// On the calling thread: handing comparison sorts to job workers loses on a machine with few free
// processors, where the workers wait for one and leave the calling thread to do their share.
JobFence SortShadowCasterKeys(ShadowCasterDrawKey* keys, size_t count) {
  // Also keeps the code below from reading keys[0] of an empty array.
  if (count < 2) return JobFence();
  if (count >= kRadixSortKeys)
    RadixSortKeys(keys, count);
  else
    std::sort(keys, keys + count, [](const ShadowCasterDrawKey& a, const ShadowCasterDrawKey& b) { return a.sortKey < b.sortKey; });
  // Needs sorted input, so it runs after either sort.
  OrderEqualKeys(keys, count);
  return JobFence();
}

// Returns null when there is no pool, no texture or the texture cannot be created; nothing has
// been drawn then. On success the texture is not returned to the pool here, because the caller
// still has to sample it.
RenderTexture* DrawLightShadowMap(ShadowMapJobHeader& header, ShaderPassContext& state) {
  TempRenderTexturePool* pool = GetTempRenderTexturePool();
  if (pool == nullptr) return nullptr;
  RenderTexture* texture = pool->GetTempBuffer(header.width, header.height, 1, header.format,
                                               header.cube ? kTempBufferCube : 0, 1, 1);
  if (texture == nullptr) return nullptr;
  texture->SetName("Shadowmap");
  const GraphicsCaps& caps = GetGraphicsCaps();
  const GraphicsSettings* graphics = GetGraphicsSettingsPtr();
  const bool screenSpace = graphics != nullptr && graphics->m_ShaderSettings.useScreenSpaceShadows;
  const bool compare = header.format == 3 && (caps.hasShadowSamplers || ((screenSpace || header.shadowType == 2) &&
                                                                         !caps.depthStencilShadowsUnusable));
  // The compare mode is set on every call, since a pooled texture may have been used with another
  // one before.
  texture->SetDepthCompareMode(compare ? 1 : 0);
  texture->ApplySettings();
  if (!texture->IsCreated() && !texture->Create()) {
    // The caller gets null and could not give the texture back, so it returns to the pool here.
    pool->ReleaseTempBuffer(texture);
    return nullptr;
  }
  header.texture = texture;
  header.state = &state;
  GfxDevice& device = GetGfxDevice();
  // The drawing reads the casters, passes and cascade fit that the set-up work fills in, so that
  // work has to be complete first.
  if (IsFenceArmed(header.setupFence)) SyncFence(header.setupFence);
  device.ExecuteAsync(&ExecuteShadowMapDraw, &header, header.setupFence);
  header.state = nullptr;
  return texture;
}
