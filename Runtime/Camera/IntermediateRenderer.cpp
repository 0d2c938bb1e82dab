/*
 * Manages short-lived renderers that are placed in memory pools and owned by a list.
 * QueueCanvasBatchRenderer builds one in a pool block, links it to the users of its asset and adds
 * it to the list of a camera or of the renderer scene; batches are then added through AddBatch and
 * drawn by Render. The renderer lives until its list is cleared, which runs its destructor and
 * gives the block back. If the asset is deleted earlier, the renderer stays listed but loses its
 * batches.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Containers/MemoryPool.h"
#include "Runtime/Foundation/Geometry/BoundsFunctions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"

namespace {

// Chunks of 64 KiB (a multiple of the pool's 4 KiB granularity), aligned for the matrices inside.
constexpr int kPoolChunkBytes = 65536;
constexpr int kPoolAlignment = 16;

MemoryPool* gMeshPool = nullptr;
MemoryPool* gCanvasBatchPool = nullptr;

// Each pool is tested on its own, because a getter may have created them before the static
// initialisers run; this call then leaves them in place.
void CreatePools(void*) {
  if (gMeshPool == nullptr)
    gMeshPool = NewObjectWithLabel<MemoryPool>(kMemPoolAlloc, __FILE__, __LINE__, false, "MeshIntermediateRenderer",
                                               static_cast<int>(sizeof(MeshRenderer)), kPoolChunkBytes, kMemPoolAlloc,
                                               kPoolAlignment);
  if (gCanvasBatchPool == nullptr)
    gCanvasBatchPool = NewObjectWithLabel<MemoryPool>(
        kMemPoolAlloc, __FILE__, __LINE__, false, "CanvasBatchIntermediateRenderer",
        static_cast<int>(sizeof(CanvasBatchIntermediateRenderer)), kPoolChunkBytes, kMemPoolAlloc, kPoolAlignment);
}

void DestroyPools(void*) {
  DeleteObjectWithLabel(gMeshPool, kMemPoolAlloc);
  DeleteObjectWithLabel(gCanvasBatchPool, kMemPoolAlloc);
  gMeshPool = gCanvasBatchPool = nullptr;
}

// Before the renderer scene (order 0), so that the scene's renderers go back to a live pool at shut-down.
const StaticInitRegistrar gIntermediatePoolsRegistrar(&CreatePools, &DestroyPools, -1, nullptr);

// The batch copies go under the shader label (as every other shared sheet), their storage under the
// renderers'.
constexpr MemLabel kBatchSheetLabel = kMemShader;
constexpr MemLabel kOwnSheetLabel = kMemRenderer;

}  // namespace

MemoryPool& GetMeshIntermediateRendererPool() {
  // Lazily for code that runs before the static initialisers (tests and tools).
  if (gMeshPool == nullptr) CreatePools(nullptr);
  return *gMeshPool;
}

MemoryPool& GetCanvasBatchIntermediateRendererPool() {
  if (gCanvasBatchPool == nullptr) CreatePools(nullptr);
  return *gCanvasBatchPool;
}

// Kinds other than these two are ignored. The callbacks run during the walk over the list, so they
// should not unlink their renderer; the canvas batch version of OnAssetDeleted just drops the
// batches and leaves the link to the destructor.
void NotifyAssetUsers(AssetUserList& list, int32_t kind) {
  if (kind == kAssetChanged) {
    for (IntermediateRenderer* renderer : list) renderer->OnAssetChanged();
  } else if (kind == kAssetDeleted) {
    for (IntermediateRenderer* renderer : list) renderer->OnAssetDeleted();
  }
}

// IntermediateRenderer

IntermediateRenderer::IntermediateRenderer()
    : BaseRenderer(kRendererIntermediate),
      m_AssetUserLink(this),
      m_Properties(NewObjectWithLabel<ShaderPropertySheet>(kOwnSheetLabel, __FILE__, __LINE__, kOwnSheetLabel)) {}

// The sheet is released under the label it was created with in the constructor.
IntermediateRenderer::~IntermediateRenderer() { ThreadSharedObject::Release(m_Properties, kOwnSheetLabel); }

// Must run before the renderer joins a list, because IntermediateRendererList::Add copies its
// layer and world bounds. The world box is derived here from the local box and the matrix.
void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localAABB, int32_t material,
                                      int32_t layer, uint8_t castShadows, bool receiveShadows) {
  m_Material = material;
  // A layer outside 0 to 31 falls back to 0, so both -1 and 40 become layer 0.
  m_Layer = layer >= 0 && layer <= 31 ? layer : 0;
  m_CastShadows = castShadows;
  m_ReceiveShadows = receiveShadows;
  m_TransformInfo.worldMatrix = worldMatrix;
  m_TransformInfo.transformType = static_cast<uint32_t>(ClassifyAxisScale(worldMatrix, 1e-5f));
  m_TransformInfo.localAABB = localAABB;
  TransformAABB(localAABB, worldMatrix, m_TransformInfo.worldAABB);
  BecameVisible();
  ClearTransformDirty();
}

// CanvasBatchIntermediateRenderer

CanvasBatchIntermediateRenderer::CanvasBatchIntermediateRenderer() : m_Batches(kMemDynamicArray) {}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer() {
  ReleaseBatches();
  m_AssetUserLink.RemoveFromList();
}

// The fresh array keeps the released sheets from being released twice: after OnAssetDeleted the
// destructor calls this again and finds no batches. Render then draws nothing and no longer
// touches the buffers.
void CanvasBatchIntermediateRenderer::ReleaseBatches() {
  for (CanvasBatch& batch : m_Batches) ThreadSharedObject::Release(batch.properties, kBatchSheetLabel);
  m_Batches = dynamic_array<CanvasBatch>(kMemDynamicArray);
}

void CanvasBatchIntermediateRenderer::OnAssetDeleted() { ReleaseBatches(); }

// The object was built by placement new in a pool block, so it needs an explicit destructor call
// and then the pool's own Deallocate; a plain delete would go to the wrong allocator. Nothing may
// use the object afterwards.
void CanvasBatchIntermediateRenderer::DestroyInPool() {
  this->~CanvasBatchIntermediateRenderer();
  GetCanvasBatchIntermediateRendererPool().Deallocate(this);
}

// Copies the sheet, so the caller may change or drop its own after the call. Null is kept as null,
// and Render sets no properties for that batch.
void CanvasBatchIntermediateRenderer::AddBatch(const DrawBuffersRange& range, const ShaderPropertySheet* properties) {
  ShaderPropertySheet* copy =
      properties != nullptr
          ? NewObjectWithLabel<ShaderPropertySheet>(kBatchSheetLabel, __FILE__, __LINE__, kMemRenderer, *properties)
          : nullptr;
  m_Batches.push_back(CanvasBatch{range, copy});
}

// Draws all batches in the order they were added, whatever subset is asked for. They share the
// vertex buffer, index buffer and declaration, and differ only in range and properties. A null
// pass draws nothing.
void CanvasBatchIntermediateRenderer::Render(int32_t subsetIndex, const ChannelAssigns* pass) {
  (void)subsetIndex;
  if (pass == nullptr) return;
  const ChannelAssigns& channels = *pass;
  GfxDevice& device = GetGfxDevice();
  const VertexStream stream = {m_VertexBuffer, m_VertexStride};
  for (const CanvasBatch& batch : m_Batches) {
    if (batch.properties != nullptr) device.SetShaderProperties(*batch.properties);
    device.DrawBuffers(m_IndexBuffer, &stream, 1, &batch.range, 1, m_Declaration, channels);
  }
}

CanvasBatchIntermediateRenderer* QueueCanvasBatchRenderer(AssetUserList* users, GfxBuffer* vertexBuffer,
                                                          VertexDeclaration* declaration, uint32_t vertexStride,
                                                          GfxBuffer* indexBuffer, const Matrix4x4f& worldMatrix,
                                                          int32_t sortKey, const AABB& localAABB, int32_t material,
                                                          int64_t layerAndCastShadows, bool receiveShadows,
                                                          Camera* camera) {
  // Null means that the pool had no block; nothing has been linked or listed at that point.
  // Otherwise the returned pointer belongs to the list and is valid until that list is cleared.
  void* block = GetCanvasBatchIntermediateRendererPool().AllocateBlock();
  if (block == nullptr) return nullptr;
  auto* renderer = new (block) CanvasBatchIntermediateRenderer();
  // Without a user list the renderer gets no notice when its asset changes or is deleted.
  if (users != nullptr) {
    renderer->m_AssetUserLink.RemoveFromList();
    users->push_front(renderer->m_AssetUserLink);
  }
  renderer->m_SortKey = sortKey;
  renderer->m_VertexBuffer = vertexBuffer;
  renderer->m_VertexStride = vertexStride;
  renderer->m_IndexBuffer = indexBuffer;
  renderer->m_Declaration = declaration;
  const auto packed = static_cast<uint64_t>(layerAndCastShadows);
  // The low 32 bits hold the layer and the next eight the shadow casting mode: 0x100000005 gives
  // layer 5 and mode 1.
  renderer->Initialize(worldMatrix, localAABB, material, static_cast<int32_t>(packed & 0xFFFFFFFFu),
                       static_cast<uint8_t>(packed >> 32), receiveShadows);
  // A renderer for one camera goes into that camera's list; without a camera it goes into the
  // scene's.
  IntermediateRendererList& list =
      camera != nullptr ? camera->GetIntermediateRenderers() : GetRendererScene().GetIntermediateRenderers();
  list.Add(*renderer);
  return renderer;
}

// IntermediateRendererList

IntermediateRendererList::IntermediateRendererList() : m_Nodes(kMemDynamicArray), m_Bounds(kMemDynamicArray) {}

IntermediateRendererList::~IntermediateRendererList() { Clear(0); }

// Nodes and bounds are parallel arrays, where index i means the same renderer in both. The bounds
// are a copy, so later changes to the renderer do not reach them.
void IntermediateRendererList::Add(IntermediateRenderer& renderer) {
  RendererSceneEntry node = {};
  node.renderer = &renderer;
  node.layer = renderer.GetLayer();
  node.staticIndex = -1;
  m_Nodes.push_back(node);
  AABB bounds;
  renderer.GetWorldAABB(bounds);
  m_Bounds.push_back(bounds);
}

// Destroys the renderers from index first on and keeps those before it: with five nodes, Clear(3)
// destroys the last two.
void IntermediateRendererList::Clear(size_t first) {
  const size_t count = m_Nodes.size();
  // Also keeps the resizes below from growing the arrays, which would leave uninitialised entries
  // when first is beyond the end.
  if (first >= count) return;
  for (size_t i = first; i < count; ++i) static_cast<IntermediateRenderer*>(m_Nodes[i].renderer)->DestroyInPool();
  m_Nodes.resize_uninitialized(first);
  m_Bounds.resize_uninitialized(first);
}
