#pragma once
// Drawables that live for one frame or one camera's render: made with a world matrix, local bounds, a
// material and a layer, queued for one camera or for every camera of the frame, culled, lit and sorted
// like scene renderers, and destroyed in place when their list is cleared. The canvas batch renderer
// draws a canvas's batches from buffers the canvas owns. Renderers come from two fixed pools, never from
// the general heap. Main thread only; culling jobs read a list's arrays while the main thread waits.
#include <cstdint>

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"

class Camera;
class MemoryPool;
class ShaderPropertySheet;
class IntermediateRenderer;

// The intermediate renderers drawing from one asset (a mesh, a canvas): told when it changes or goes.
using AssetUserList = IntrusiveList<IntermediateRenderer>;
enum AssetNotification : int32_t { kAssetDeleted = 0, kAssetChanged = 1 };
// Kind 1 OnAssetChanged, kind 0 OnAssetDeleted on every member; other kinds nothing.
void NotifyAssetUsers(AssetUserList& list, int32_t kind);

class IntermediateRenderer : public BaseRenderer {
 public:
  IntermediateRenderer();
  ~IntermediateRenderer() override;
  IntermediateRenderer(const IntermediateRenderer&) = delete;
  IntermediateRenderer& operator=(const IntermediateRenderer&) = delete;

  // The placement is fixed here once: culling and drawing never ask for it again.
  void Initialize(const Matrix4x4f& worldMatrix, const AABB& localAABB, int32_t material, int32_t layer,
                  uint8_t castShadows, bool receiveShadows);

  int32_t GetLayer() const override { return m_Layer; }
  int32_t GetMaterialCount() const override { return 1; }
  int32_t GetMaterial(int32_t) const override { return m_Material; }
  void UpdateTransformInfo() override {}
  uint32_t GetLayerMask() const { return 1u << m_Layer; }
  const ShaderPropertySheet* GetOwnProperties() const { return m_Properties; }

  virtual void OnAssetDeleted() = 0;
  virtual void OnAssetChanged() {}
  // Runs the destructor and gives the block back to the pool it came from.
  virtual void DestroyInPool() = 0;

  AssetUserList::Node& GetAssetUserLink() { return m_AssetUserLink; }

 protected:
  AssetUserList::Node m_AssetUserLink;
  int32_t m_Material = 0;
  ShaderPropertySheet* m_Properties;
  int32_t m_Layer = 0;
};

// One draw of a canvas batch renderer: its range of the shared buffers and its own properties, if any.
struct CanvasBatch {
  DrawBuffersRange range;
  ShaderPropertySheet* properties;
};

class CanvasBatchIntermediateRenderer : public IntermediateRenderer {
 public:
  CanvasBatchIntermediateRenderer();
  ~CanvasBatchIntermediateRenderer() override;

  void Render(int32_t subsetIndex, const ChannelAssigns* pass) override;
  int32_t GetCanvasBatchKey() const override { return m_SortKey; }
  void OnAssetDeleted() override;
  void DestroyInPool() override;

  // With properties, the batch keeps a copy of its own.
  void AddBatch(const DrawBuffersRange& range, const ShaderPropertySheet* properties);
  size_t GetBatchCount() const { return m_Batches.size(); }

 private:
  friend CanvasBatchIntermediateRenderer* QueueCanvasBatchRenderer(AssetUserList*, GfxBuffer*, VertexDeclaration*,
                                                                   uint32_t, GfxBuffer*, const Matrix4x4f&, int32_t,
                                                                   const AABB&, int32_t, int64_t, bool, Camera*);
  void ReleaseBatches();

  int32_t m_SortKey = 0;
  GfxBuffer* m_VertexBuffer = nullptr;
  uint32_t m_VertexStride = 0;
  GfxBuffer* m_IndexBuffer = nullptr;
  VertexDeclaration* m_Declaration = nullptr;
  dynamic_array<CanvasBatch> m_Batches;
};

// The renderers queued for one camera (every camera owns one) or for every camera (the renderer scene
// owns one): nodes and world bounds side by side, handed to culling as one node list.
class IntermediateRendererList {
 public:
  IntermediateRendererList();
  ~IntermediateRendererList();
  IntermediateRendererList(const IntermediateRendererList&) = delete;
  IntermediateRendererList& operator=(const IntermediateRendererList&) = delete;

  void Add(IntermediateRenderer& renderer);
  // Destroys the renderers from first on and truncates to it; the capacity stays for the next frame.
  void Clear(size_t first);

  size_t size() const { return m_Nodes.size(); }
  const RendererSceneEntry* GetNodes() const { return m_Nodes.data(); }
  const AABB* GetBounds() const { return m_Bounds.data(); }
  RendererArrays GetArrays() const { return {m_Bounds.data(), m_Nodes.data(), m_Nodes.size()}; }

 private:
  dynamic_array<RendererSceneEntry> m_Nodes;
  dynamic_array<AABB> m_Bounds;
};

// Creates a canvas batch renderer from the canvas pool, links it into the asset's user list (when given),
// initialises it and queues it for the camera, or for every camera when camera is null. The low 32 bits
// of layerAndCastShadows are the layer, the high 32 bits the cast-shadows mode.
CanvasBatchIntermediateRenderer* QueueCanvasBatchRenderer(AssetUserList* users, GfxBuffer* vertexBuffer,
                                                          VertexDeclaration* declaration, uint32_t vertexStride,
                                                          GfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix,
                                                          int32_t sortKey, const AABB& localAABB, int32_t material,
                                                          int64_t layerAndCastShadows, bool receiveShadows,
                                                          Camera* camera);

// The two pools, made at start-up (or on first use) and freed at shut-down.
MemoryPool& GetMeshIntermediateRendererPool();
MemoryPool& GetCanvasBatchIntermediateRendererPool();
