#pragma once
// The two components that draw a static mesh: the filter names the mesh and pushes it into the
// renderer on its game object; the renderer keeps the resolved mesh, hears the mesh's change messages
// through the mesh's user list, takes its local bounds from the mesh and draws one submesh per material.
// Main thread only.
#include <cstdint>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Objects/GameObjects/UserList.h"
#include "Runtime/Objects/NamedPPtr.h"

class Mesh;

using MeshRef = NamedPPtr<"PPtr<Mesh>">;

class MeshFilter : public Component {
 public:
  using Super = Component;
  static constexpr int kStaticClassID = kClassIDMeshFilter;

  MeshFilter(MemLabel label, CreationMode mode) : Component(label, mode) {}
  int GetClassID() const override { return kClassIDMeshFilter; }
  void AfterLoad(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  static void InitializeClass();

  void SetSharedMesh(int32_t meshInstanceID);
  void SetSharedMesh(Mesh* mesh);
  int32_t GetSharedMesh() const { return m_Mesh.GetInstanceID(); }
  // Gives the renderer on the same game object this filter's mesh when it holds another.
  void AssignMeshToRenderer();

 private:
  MeshRef m_Mesh;
};

class MeshRenderer : public Renderer {
 public:
  using Super = Renderer;
  static constexpr int kStaticClassID = kClassIDMeshRenderer;

  MeshRenderer(MemLabel label, CreationMode mode);
  int GetClassID() const override { return kClassIDMeshRenderer; }
  void AfterLoad(int mode) override;
  void ReleaseBeforeDestroy() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  static void InitializeClass();

  void SetSharedMesh(int32_t meshInstanceID);
  int32_t GetSharedMesh() const { return m_SharedMesh; }
  Mesh* GetCachedMesh() const { return m_CachedMesh; }
  Mesh* GetAdditionalVertexStreams() const;
  void SetAdditionalVertexStreams(int32_t meshInstanceID) { m_AdditionalVertexStreams = MeshRef(meshInstanceID); }
  void UpdateCachedMesh();
  // The mesh reported its deletion.
  void ForgetCachedMesh() { m_CachedMesh = nullptr; }

  // The BaseRenderer operations; pass data is the pass's ChannelAssigns.
  void Render(int32_t subsetIndex, const ChannelAssigns* pass) override;
  int32_t GetStaticBatchKey() const override { return GetStaticBatchMeshID(); }
  int32_t GetMeshKey() const override;
  int32_t GetStaticBatchMeshID() const;
  // Mesh renderers draw in batches: consecutive ones under a batching pass reach RenderMultiple (or
  // their records' draw-several callback) together.
  bool GetRenderNodeFlag() const override { return true; }
  // instances: a BatchInstanceList of mesh renderers.
  void RenderMultiple(void* instances, const ChannelAssigns* pass) override;
  void UpdateLocalAABB() override;
  // Uploads pending mesh changes, then flattens the renderer with a MeshRenderNodeData of its meshes and
  // the mesh draw callbacks; -1 without a mesh.
  int32_t AppendDrawRecord(RendererDrawQueue& queue, int32_t list, int32_t index, int32_t tagKey) override;

 private:
  UserListNode m_MeshNode{this};
  Mesh* m_CachedMesh = nullptr;
  int32_t m_SharedMesh = 0;
  MeshRef m_AdditionalVertexStreams;
};

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Mesh, "m_Mesh", 0x800);
}

template <class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}
