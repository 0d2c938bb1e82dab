/*
 * Keeps a mesh filter's mesh assigned to the mesh renderer on the same game object and turns that
 * renderer into draws. The filter pushes an instance ID, which the renderer stores and resolves to
 * a cached pointer in UpdateCachedMesh. The renderer also joins the mesh's user list, and messages
 * about the mesh mark it dirty or make it forget the pointer. Bounds, keys and drawing work from
 * the cached pointer, not from the ID. Drawing goes either straight to the device or through a
 * queue record holding references to the mesh data.
 */
#include "Runtime/Camera/MeshRenderer.h"

#include <algorithm>
#include <limits>

#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Camera/MeshBatchDraw.h"
#include "Runtime/Camera/MeshRenderNode.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/PPtr.h"

namespace {

MeshRenderer* RendererOf(const Component& component) {
  GameObject* gameObject = component.GetGameObjectPtr();
  return gameObject != nullptr
             ? static_cast<MeshRenderer*>(gameObject->QueryComponentByExactClassID(kClassIDMeshRenderer))
             : nullptr;
}

void HandleDidAddComponent(Object* receiver, int32_t, MessageData*) { static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer(); }
void HandleMeshModified(Object* receiver, int32_t, MessageData*) {
  MeshRenderer* renderer = static_cast<MeshRenderer*>(receiver);
  renderer->SetTransformDirty();
  renderer->SetDirtyInScene();
}
void HandleMeshDeleted(Object* receiver, int32_t, MessageData*) { static_cast<MeshRenderer*>(receiver)->ForgetCachedMesh(); }

}  // namespace

ORVEX_DEFINE_VIRTUAL_TRANSFERS(MeshFilter)
ORVEX_DEFINE_VIRTUAL_TRANSFERS(MeshRenderer)

void MeshFilter::InitializeClass() {
  // A renderer added after the filter would otherwise not learn of the mesh, so an added component
  // makes the filter offer its mesh again.
  GameObject::RegisterMessageHandler(kClassIDMeshFilter, Messages::kOnDidAddComponent, &HandleDidAddComponent,
                                     kClassIDComponent);
}

void MeshFilter::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  AssignMeshToRenderer();
}

void MeshFilter::SetSharedMesh(int32_t meshInstanceID) {
  // The filter's own reference is set even when the object has no renderer, so
  // AssignMeshToRenderer can hand the mesh over later.
  m_Mesh = MeshRef(meshInstanceID);
  if (MeshRenderer* renderer = RendererOf(*this)) renderer->SetSharedMesh(meshInstanceID);
}

void MeshFilter::SetSharedMesh(Mesh* mesh) { SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0); }

void MeshFilter::AssignMeshToRenderer() {
  MeshRenderer* renderer = RendererOf(*this);
  if (renderer != nullptr && renderer->GetSharedMesh() != m_Mesh.GetInstanceID())
    renderer->SetSharedMesh(m_Mesh.GetInstanceID());
}

MeshRenderer::MeshRenderer(MemLabel label, CreationMode mode) : Renderer(kRendererMesh, label, mode) {}

void MeshRenderer::InitializeClass() {
  GameObject::RegisterMessageHandler(kClassIDMeshRenderer, Messages::kOnDidModifyMeshBounds, &HandleMeshModified,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDMeshRenderer, Messages::kOnDidModifyMesh, &HandleMeshModified,
                                     kMessageParamNone);
  GameObject::RegisterMessageHandler(kClassIDMeshRenderer, Messages::kOnDidModifyMeshDelete, &HandleMeshDeleted,
                                     kClassIDMesh);
}

void MeshRenderer::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  UpdateCachedMesh();
}

void MeshRenderer::ReleaseBeforeDestroy() {
  // The renderer leaves the mesh's user list before the base class tears down, so the mesh keeps
  // no link to a renderer being destroyed.
  m_MeshNode.Clear();
  m_CachedMesh = nullptr;
  Super::ReleaseBeforeDestroy();
}

void MeshRenderer::SetSharedMesh(int32_t meshInstanceID) {
  m_SharedMesh = meshInstanceID;
  UpdateCachedMesh();
}

Mesh* MeshRenderer::GetAdditionalVertexStreams() const {
  const int32_t id = m_AdditionalVertexStreams.GetInstanceID();
  Object* object = id != 0 ? ResolvePPtr(&id) : nullptr;
  return object != nullptr && object->GetClassID() == kClassIDMesh ? static_cast<Mesh*>(object) : nullptr;
}

void MeshRenderer::UpdateCachedMesh() {
  Object* object = m_SharedMesh != 0 ? ResolvePPtr(&m_SharedMesh) : nullptr;
  Mesh* mesh = object != nullptr && object->GetClassID() == kClassIDMesh ? static_cast<Mesh*>(object) : nullptr;
  // Stopping for an unchanged mesh avoids marking the renderer dirty and keeps its subset indices.
  // They also survive the first mesh resolved after loading, because that one replaces null; only
  // leaving an existing mesh clears them.
  if (mesh == m_CachedMesh) return;
  // A renderer whose mesh is replaced is no longer statically batched.
  if (m_CachedMesh != nullptr) ClearSubsetIndices();
  m_CachedMesh = mesh;
  SetTransformDirty();
  SetDirtyInScene();
  // The node leaves the old mesh's user list before it joins the new one; with a null mesh it
  // stays unlinked.
  m_MeshNode.Clear();
  if (mesh != nullptr) mesh->GetObjectUsers().AddUser(m_MeshNode);
}

int32_t MeshRenderer::GetStaticBatchMeshID() const {
  return m_CachedMesh != nullptr && IsStaticBatched() ? m_CachedMesh->GetInstanceID() : 0;
}

int32_t MeshRenderer::GetMeshKey() const {
  return m_CachedMesh != nullptr ? static_cast<int32_t>(m_CachedMesh->GetHandle()) : 0;
}

void MeshRenderer::UpdateLocalAABB() {
  AABB& local = m_TransformInfo.localAABB;
  if (m_CachedMesh == nullptr) {
    local = AABB::zero;
    return;
  }
  const uint32_t submeshes = m_CachedMesh->GetSubMeshCount();
  // A statically batched renderer draws only its subsets of a combined mesh, so the whole mesh's
  // box would be too large for it; others take that box. Testing for zero submeshes also keeps
  // submeshes - 1 below from wrapping.
  if (!IsStaticBatched() || submeshes == 0) {
    local = m_CachedMesh->GetLocalAABB();
    return;
  }
  // A subset past the last submesh is bounded by the last, as it is drawn.
  auto submeshBox = [&](int32_t slot) -> const AABB& {
    // As unsigned, a negative index is clamped to the last submesh as well. With 3 submeshes,
    // subset 7 uses the box of submesh 2.
    const uint32_t subset = static_cast<uint32_t>(GetSubsetIndex(slot));
    return m_CachedMesh->GetSubMesh(std::min(subset, submeshes - 1)).localAABB;
  };
  const int32_t materials = GetMaterialCount();
  if (materials == 1) {
    local = submeshBox(0);
    return;
  }
  const float inf = std::numeric_limits<float>::infinity();
  Vector3f minimum(inf, inf, inf), maximum(-inf, -inf, -inf);
  for (int32_t i = 0; i < materials; ++i) {
    const AABB& box = submeshBox(i);
    minimum = Vector3f(std::min(minimum.x, box.m_Center.x - box.m_Extent.x), std::min(minimum.y, box.m_Center.y - box.m_Extent.y),
                       std::min(minimum.z, box.m_Center.z - box.m_Extent.z));
    maximum = Vector3f(std::max(maximum.x, box.m_Center.x + box.m_Extent.x), std::max(maximum.y, box.m_Center.y + box.m_Extent.y),
                       std::max(maximum.z, box.m_Center.z + box.m_Extent.z));
  }
  // Back from corners to centre and half size: on one axis, a box at 0 with extent 1 and a box at
  // 5 with extent 2 span -1 to 7, giving centre 3 and extent 4.
  local = AABB(Vector3f((maximum.x + minimum.x) / 2, (maximum.y + minimum.y) / 2, (maximum.z + minimum.z) / 2),
               Vector3f((maximum.x - minimum.x) / 2, (maximum.y - minimum.y) / 2, (maximum.z - minimum.z) / 2));
}

void MeshRenderer::Render(int32_t subsetIndex, const ChannelAssigns* pass) {
  if (m_CachedMesh == nullptr || pass == nullptr) return;
  if (const ShaderPropertySheet* properties = GetCustomProperties()) GetGfxDevice().SetShaderProperties(*properties);
  DrawMeshRaw(*pass, *m_CachedMesh, subsetIndex, GetAdditionalVertexStreams());
}

void MeshRenderer::RenderMultiple(void* instances, const ChannelAssigns* pass) {
  if (instances == nullptr || pass == nullptr) return;
  RenderMeshRendererBatch(*static_cast<const BatchInstanceList*>(instances), *pass,
                          false);
}

int32_t MeshRenderer::AppendDrawRecord(RendererDrawQueue& queue, int32_t list, int32_t index, int32_t tagKey) {
  if (m_CachedMesh == nullptr) return -1;
  // Dirty meshes are uploaded before their shared blocks are acquired below, because the record is
  // drawn from those blocks and does not go back to the mesh.
  if ((m_CachedMesh->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)) != 0) m_CachedMesh->UploadToDevice();
  Mesh* additional = GetAdditionalVertexStreams();
  if (additional != nullptr && (additional->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)) != 0)
    additional->UploadToDevice();
  const int32_t node = Renderer::AppendDrawRecord(queue, list, index, tagKey);
  const uint32_t offset = queue.AllocateData(sizeof(MeshRenderNodeData));
  // The record and the data pointer are fetched after the append and the allocation, so neither is
  // held across a call that adds to the queue.
  RendererDrawRecord& record = queue.GetRecord(node);
  record.meshKey = static_cast<int32_t>(m_CachedMesh->GetHandle());
  record.staticBatchKey = GetStaticBatchMeshID();
  record.customDataOffset = static_cast<int32_t>(offset);
  // Four references are taken here, or two without an additional mesh, and MeshRenderNodeCleanup
  // releases each of them. The final null means no skinned buffer, so the main mesh's first stream
  // is drawn as it is.
  auto* data = reinterpret_cast<MeshRenderNodeData*>(queue.GetData(offset));
  *data = MeshRenderNodeData{m_CachedMesh->AcquireSharedMeshData(),
                             additional != nullptr ? additional->AcquireSharedMeshData() : nullptr,
                             m_CachedMesh->AcquireSharedMeshRenderingData(),
                             additional != nullptr ? additional->AcquireSharedMeshRenderingData() : nullptr,
                             GetInstanceID(), nullptr};
  record.draw = &MeshRenderNodeDraw;
  record.drawSeveral = &RenderMeshNodeBatch;
  record.cleanup = &MeshRenderNodeCleanup;
  return node;
}
