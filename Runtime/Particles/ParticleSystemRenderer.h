#pragma once
// The renderer that draws the particle system on its game object: the render settings (mode, sort, size
// limits, stretching, normals, alignment, pivot, up to four particle meshes), the system's world bounds for
// culling, and the visibility notices the system culls itself by. It enters the renderer scene only while
// a particle system sits beside it. Main thread only.
#include <cstdint>

class Camera;
class Mesh;

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Objects/GameObjects/UserList.h"
#include "Runtime/Objects/NamedPPtr.h"
#include "Runtime/Particles/ParticleGeometry.h"

class ParticleSystemRenderer : public Renderer {
 public:
  using Super = Renderer;
  static constexpr int kStaticClassID = kClassIDParticleSystemRenderer;
  static constexpr int kMaxMeshes = 4;
  using MeshRef = NamedPPtr<"PPtr<Mesh>">;

  ParticleSystemRenderer(MemLabel label, CreationMode mode);
  ~ParticleSystemRenderer() override;
  int GetClassID() const override { return kClassIDParticleSystemRenderer; }
  void Reset() override;
  void CheckConsistency() override;
  void AfterLoad(int mode) override;
  void ReleaseBeforeDestroy() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // The scene admits the renderer only while a particle system is on its game object.
  void UpdateSceneRegistration() override;
  void UpdateTransformInfo() override;
  void UpdateLocalAABB() override;
  void BecameVisible() override;
  void BecameInvisible() override;
  void Render(int32_t subsetIndex, const ChannelAssigns* pass) override;
  bool GetRenderNodeFlag() const override { return true; }
  void RenderMultiple(void* instances, const ChannelAssigns* pass) override;
  float GetSortingFudge() const { return m_Settings.sortingFudge; }

  // Called by the system after its update and when it is culled: the scene re-reads the bounds.
  void SetWorldBounds(const AABB& bounds);
  const AABB& GetWorldBounds() const { return m_WorldBounds; }
  // The world bounds seen from the placement transform.
  AABB ComputeLocalBounds() const;

  // Class set-up: the preparation callback of renderer type 8.
  static void InitializeClass();
  static void CleanupClass();
  // Makes sure each listed renderer's quads in the frame's chunk fit the camera; the geometry of an earlier
  // render of the same camera in the same frame is kept.
  static void PrepareGeometry(void* renderers, int count, Camera& camera);

  // Resolves the four mesh references into the packed list of usable meshes (one submesh each) with their
  // triangle lists, and links the renderer to each so that a deleted mesh drops out at once.
  void CacheMeshes();
  // A deleted mesh leaves its slot empty until the next CacheMeshes.
  void OnMeshDeleted(const Mesh* mesh);
  Mesh* GetCachedMesh(int index) const { return m_CachedMeshes[index]; }
  // The vertex format and batches of this renderer's mesh particles for the set's current particles;
  // takes a reference on each used mesh's shared data (the geometry job lets them go).
  void SetUpMeshParticles(ParticleMeshBatchTable& table, const ParticleArrays& particles) const;
  const ParticleMeshBatchTable& GetMeshBatchTable() const { return m_MeshBatchTable; }
  uint32_t GetIndexByteOffset() const { return m_IndexByteOffset; }

  uint32_t GetParticleCount() const { return m_ParticleCount; }
  const DynamicVBOChunk& GetChunk() const { return m_Chunk; }
  uint32_t GetVertexByteOffset() const { return m_VertexByteOffset; }

  const ParticleRendererSettings& Settings() const { return m_Settings; }
  ParticleRendererSettings& Settings() { return m_Settings; }
  int32_t GetMesh(int index) const { return m_Meshes[index].GetInstanceID(); }
  void SetMesh(int index, int32_t meshInstanceID) { m_Meshes[index] = MeshRef(meshInstanceID); }

 private:
  // The minimum at least 0, the maximum at least the minimum, the normal direction in [0, 1].
  void ClampSettings();

  ParticleRendererSettings m_Settings;
  Mesh* m_CachedMeshes[kMaxMeshes] = {};
  UserListNode m_MeshUserNodes[kMaxMeshes] = {UserListNode{this}, UserListNode{this}, UserListNode{this}, UserListNode{this}};
  dynamic_array<uint16_t> m_MeshTriangles[kMaxMeshes];
  MeshRef m_Meshes[kMaxMeshes];
  AABB m_WorldBounds;
  // The draw state of the last geometry made for a camera.
  DynamicVBOChunk m_Chunk;
  uint32_t m_ParticleCount = 0;
  uint32_t m_VertexByteOffset = 0;
  uint32_t m_IndexByteOffset = 0;
  Matrix4x4f m_WorldMatrix = Matrix4x4f::identity;
  ParticleMeshBatchTable m_MeshBatchTable;
  uint32_t m_CachedClipMatrix[16] = {};
  uint32_t m_CachedCullingMask = 0;
};

template <class TransferFunction>
void ParticleSystemRenderer::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.Transfer(m_Settings.renderMode, "m_RenderMode");
  transfer.Transfer(m_Settings.sortMode, "m_SortMode");
  transfer.Transfer(m_Settings.minParticleSize, "m_MinParticleSize");
  transfer.Transfer(m_Settings.maxParticleSize, "m_MaxParticleSize");
  transfer.Transfer(m_Settings.cameraVelocityScale, "m_CameraVelocityScale");
  transfer.Transfer(m_Settings.velocityScale, "m_VelocityScale");
  transfer.Transfer(m_Settings.lengthScale, "m_LengthScale");
  transfer.Transfer(m_Settings.sortingFudge, "m_SortingFudge");
  transfer.Transfer(m_Settings.normalDirection, "m_NormalDirection");
  transfer.Transfer(m_Settings.renderAlignment, "m_RenderAlignment");
  transfer.Transfer(m_Settings.pivot, "m_Pivot", 0x200000);
  transfer.Transfer(m_Meshes[0], "m_Mesh");
  transfer.Transfer(m_Meshes[1], "m_Mesh1");
  transfer.Transfer(m_Meshes[2], "m_Mesh2");
  transfer.Transfer(m_Meshes[3], "m_Mesh3");
  // Loads that skip the consistency pass still get settings the geometry can use.
  if constexpr (TransferFunction::IsReading()) ClampSettings();
}
