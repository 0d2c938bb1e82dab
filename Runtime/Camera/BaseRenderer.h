#pragma once
// What every drawable carries for culling, lighting and the render loops: lightmap indices and
// scale-offsets, shadow and probe settings, cached placement and bounds, per-renderer shader property
// overrides and a packed sorting key, plus the small virtual interface the loops call.
#include <cstdint>

#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"

class ShaderPropertySheet;
class RendererDrawQueue;

// Copied as a whole into the culling output's visible-node records.
struct RendererTransformData {
  Matrix4x4f worldMatrix;
  AABB worldAABB;
  AABB localAABB;
  uint32_t transformType;
};

enum RendererType : uint8_t {
  kRendererDefault = 0,
  kRendererMesh = 1,
  kRendererSkinnedMesh = 2,
  kRendererSprite = 4,
  kRendererTrail = 6,
  kRendererParticleSystem = 8,
  kRendererIntermediate = 10,
};

// The lightmap index of a renderer that is not lightmapped (0xFFFE is never shifted either).
inline constexpr uint16_t kLightmapIndexNone = 0xFFFF;
inline constexpr uint16_t kLightmapIndexReserved = 0xFFFE;

// ((layer value + 32768) << 16) | (order + 32768): compared unsigned, by layer value, then by order.
constexpr uint32_t PackSortKey(int16_t sortingLayer, int16_t sortingOrder) {
  return (static_cast<uint32_t>(static_cast<uint16_t>(sortingLayer + 32768)) << 16) |
         static_cast<uint16_t>(sortingOrder + 32768);
}

class ChannelAssigns;

class BaseRenderer {
 public:
  explicit BaseRenderer(RendererType type);
  virtual ~BaseRenderer();

  // Draws the subset with the vertex channels of the applied pass; nothing without a pass.
  virtual void Render(int32_t subsetIndex, const ChannelAssigns* pass) = 0;
  virtual bool GetRenderNodeFlag() const { return false; }
  // Draws the batch's instances (a BatchInstanceList) with one pass's channels.
  virtual void RenderMultiple(void* instances, const ChannelAssigns* pass) {
    (void)instances;
    (void)pass;
  }
  virtual void BecameVisible() { m_IsVisibleInScene = true; }
  virtual void BecameInvisible() { m_IsVisibleInScene = false; }
  virtual int32_t GetLayer() const = 0;
  virtual Vector4f GetSortDistanceBias() const { return Vector4f(0.0f, 0.0f, 0.0f, 0.0f); }
  virtual int32_t GetMaterialCount() const = 0;
  virtual int32_t GetMaterial(int32_t slot) const = 0;
  virtual int32_t GetSubsetIndex(int32_t slot) const { return slot; }
  virtual int32_t GetStaticBatchKey() const { return 0; }
  virtual int32_t GetMeshKey() const { return 0; }
  virtual int32_t GetCanvasBatchKey() const { return 0; }
  virtual void UpdateTransformInfo() = 0;
  // Flattens the renderer into one draw record of the queue (caller's list and index, -1 -1 for none;
  // the material tag key whose values the record keeps) and returns its index, or -1 when nothing was
  // appended.
  virtual int32_t AppendDrawRecord(RendererDrawQueue& queue, int32_t list, int32_t index, int32_t tagKey);

  // Refresh the transform information first when it is marked dirty (clearing both marks).
  void GetWorldAABB(AABB& out);
  void GetLocalAABB(AABB& out);
  const RendererTransformData& GetTransformInfo() const { return m_TransformInfo; }
  bool IsTransformInfoDirty() const { return m_TransformDirty || m_BoundsDirty; }
  void ClearTransformDirty() { m_TransformDirty = m_BoundsDirty = false; }

  RendererType GetRendererType() const { return static_cast<RendererType>(m_RendererType); }
  uint8_t GetCastShadows() const { return m_CastShadows; }
  void SetCastShadows(uint8_t mode) { m_CastShadows = mode; }
  bool GetReceiveShadows() const { return m_ReceiveShadows; }
  bool IsVisibleInScene() const { return m_IsVisibleInScene; }
  uint16_t GetLightmapIndex() const { return m_LightmapIndex; }
  void SetLightmapIndex(uint16_t index) { m_LightmapIndex = index; }
  uint16_t GetLightmapIndexDynamic() const { return m_LightmapIndexDynamic; }
  void SetLightmapIndexDynamic(uint16_t index) { m_LightmapIndexDynamic = index; }
  // The lightmap scale (x, y) and offset (z, w) of the static and the realtime lightmap.
  const Vector4f& GetLightmapST() const { return m_LightmapTilingOffset; }
  const Vector4f& GetLightmapSTDynamic() const { return m_LightmapTilingOffsetDynamic; }
  int32_t GetLightProbeUsage() const { return m_LightProbeUsage; }
  // The probe (usage 2) or the last found probe cell (usage 1, the next lookup's hint).
  int32_t GetLightProbeIndex() const { return m_LightProbeIndex; }
  int32_t& LightProbeIndex() { return m_LightProbeIndex; }
  int32_t GetReflectionProbeUsage() const { return m_ReflectionProbeUsage; }
  int32_t GetProbeAnchor() const { return m_ProbeAnchor; }  // a Transform instance ID, 0 for none
  uint32_t GetSortKey() const { return m_SortKey; }
  const ShaderPropertySheet* GetCustomProperties() const { return m_CustomProperties; }
  // The renderer's record in its class's dense table of what a batch reads (sprite renderers), or -1.
  // It travels in the batch instances, so a batch reads that record and never the renderer itself.
  int32_t GetBatchRecord() const { return m_BatchRecord; }

 protected:
  Vector4f m_LightmapTilingOffset;
  Vector4f m_LightmapTilingOffsetDynamic;
  uint16_t m_LightmapIndex;
  uint16_t m_LightmapIndexDynamic;
  uint8_t m_RendererType;
  uint8_t m_CastShadows;
  bool m_ReceiveShadows;
  bool m_IsVisibleInScene;
  int32_t m_ReflectionProbeUsage;
  bool m_TransformDirty;
  bool m_BoundsDirty;
  int32_t m_BatchRecord;
  RendererTransformData m_TransformInfo;
  ShaderPropertySheet* m_CustomProperties;
  uint32_t m_SortKey;
  int32_t m_LightProbeUsage;
  int32_t m_LightProbeIndex;
  int32_t m_ProbeAnchor;
};
