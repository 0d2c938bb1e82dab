#pragma once
// The component that draws a mesh deformed by bones and blend shapes. Its deformed first stream lives in
// a device buffer of its own, written every frame it is visible by a geometry job on a worker (or by the
// device's GPU skinning); the draw binds the mesh's index buffer and other streams with that buffer in
// place of stream 0. Bounds are kept in the root bone's space (m_AABB) and recomputed from the bones
// when dirty, or every frame with m_UpdateWhenOffscreen. Bones come from m_Bones transforms; the
// Animator path is not built. A renderer with a cloth is skinned on the CPU by the physics' late-frame
// step instead, which hands the vertices to the cloth and draws what the cloth wrote back. Main thread only, except the deformation jobs, which read only
// their SkinMeshInfo and the SharedMeshData it holds.
#include <cstdint>

#include "Runtime/Camera/Renderer.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Objects/GameObjects/IntrusiveList.h"
#include "Runtime/Objects/GameObjects/UserList.h"
#include "Runtime/Objects/NamedPPtr.h"

class Cloth;
class Mesh;
class Transform;
struct GPUSkinPoseBuffer;
struct SkinMeshInfo;

using SkinnedMeshRef = NamedPPtr<"PPtr<Mesh>">;
using BoneRef = NamedPPtr<"PPtr<Transform>">;

class SkinnedMeshRenderer : public Renderer {
 public:
  using Super = Renderer;
  static constexpr int kStaticClassID = kClassIDSkinnedMeshRenderer;
  static constexpr int kSerializedVersion = 2;
  // PrepareSkin flags.
  enum : uint32_t { kPrepareKeepVertexBuffer = 1, kPrepareCPUVertices = 2, kPrepareAllowGPU = 8 };

  SkinnedMeshRenderer(MemLabel label, CreationMode mode);
  ~SkinnedMeshRenderer() override;
  int GetClassID() const override { return kClassIDSkinnedMeshRenderer; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void Reset() override;
  void Deactivate(int mode) override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Class set-up: the message handlers and the job handles.
  static void InitializeClass();
  static void CleanupClass();

  // The mesh, bones and root bone.
  void SetMesh(int32_t meshInstanceID);
  int32_t GetMeshID() const { return m_Mesh.GetInstanceID(); }
  Mesh* GetMesh() const { return m_CachedMesh; }
  void UpdateCachedMesh();
  void ForgetCachedMesh();
  void SetBones(const int32_t* transformInstanceIDs, uint32_t count);
  uint32_t GetBoneCount() const { return static_cast<uint32_t>(m_Bones.size()); }
  int32_t GetBone(uint32_t index) const { return m_Bones[index].GetInstanceID(); }
  void SetRootBone(int32_t transformInstanceID);
  int32_t GetRootBone() const { return m_RootBone.GetInstanceID(); }
  Transform* GetActualRootBone() const;

  // Blend shapes.
  float GetBlendShapeWeight(uint32_t index) const;
  void SetBlendShapeWeight(uint32_t index, float value);
  uint32_t GetBlendShapeChannelCount() const { return m_BlendShapeChannelCount; }
  const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }

  // Settings and bounds.
  int32_t GetQuality() const { return m_Quality; }
  void SetQuality(int32_t quality) { m_Quality = quality; }
  // m_Quality, or the current quality level's bones per vertex when it is 0.
  int32_t GetBonesPerVertex() const;
  bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
  void SetUpdateWhenOffscreen(bool update);
  const AABB& GetStoredAABB() const { return m_AABB; }
  void SetStoredAABB(const AABB& box) {
    m_AABB = box;
    m_DirtyAABB = false;
  }
  bool IsAABBDirty() const { return m_DirtyAABB; }
  void MarkAABBDirty() { m_DirtyAABB = true; }
  bool IsVisible() const { return m_Visible; }
  bool NeedsSkinning() const { return m_NeedsSkinning; }

  // Skinning.
  // World matrices of the first n bones (identity for a bone not in memory); false unless
  // 1 <= n <= bones and at least one bone was found.
  bool CalculateBoneMatrices(Matrix4x4f* out, uint32_t n) const;
  // rootInverse x bone world matrix x bind pose, for the first n bones.
  bool CalculateSkinMatrices(const Matrix4x4f& rootInverse, Matrix4x4f* out, uint32_t n) const;
  // Widens [minimum, maximum] by the mesh's per-bone boxes under the matrices; false when the mesh has
  // fewer than n boxes.
  bool CalculateBoundsFromBones(const Matrix4x4f* matrices, uint32_t n, Vector3f& minimum, Vector3f& maximum) const;
  SkinMeshInfo* PrepareSkin(uint32_t flags);
  // Prepares and starts this renderer's deformation now; false when nothing can be skinned.
  bool SkinNow();
  void EndSkinGeometryJob();
  GfxBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedVertexBuffer; }
  GPUSkinPoseBuffer* GetGPUSkinPoseBuffer() const { return m_GPUSkinPoseBuffer; }
  uint32_t GetGeometryJobHandle() const { return m_GeometryJobHandle; }
  // Starts the deformation an info describes (GPU at once, or a geometry job) and hands the info over;
  // false when it could not be started.
  bool StartSkin(SkinMeshInfo* info, bool lastGPUSkin);

  // The cloth that simulates this renderer's mesh: set by the cloth's build, cleared by its clean-up.
  void SetCloth(Cloth* cloth);
  Cloth* GetCloth() const { return m_Cloth; }
  // Skins every renderer with a cloth on the CPU now, hands the skinned vertices and normals to its cloth
  // (through the physics module) and appends the renderer to out.
  static void ScheduleClothSkinning(dynamic_array<SkinnedMeshRenderer*>& out);
  // Uploads each listed renderer's vertices (as its cloth left them) and sets its bounds from them.
  static void CompleteClothSkinning(const dynamic_array<SkinnedMeshRenderer*>& list);
  // The vertices of the last CPU skinning: the first stream, its stride apart.
  const dynamic_array<uint8_t>& GetSkinnedVertices() const { return m_SkinnedVertices; }
  int32_t GetSkinnedVertexStride() const { return m_SkinnedStride; }

  // Visibility messages.
  void OnBecameVisible();
  void OnBecameInvisible();
  void UpdateVisibleSkinnedMembership();
  void UpdateSceneRegistration() override;

  // The BaseRenderer operations; pass data is the applied pass's ChannelAssigns.
  void Render(int32_t subsetIndex, const ChannelAssigns* pass) override;
  void UpdateTransformInfo() override;
  int32_t AppendDrawRecord(RendererDrawQueue& queue, int32_t list, int32_t index, int32_t tagKey) override;
  int32_t GetMeshKey() const override;

  // Deforms every visible skinned renderer for this frame: the player loop calls it after the renderer
  // updates while the device can draw.
  static void UpdateAllSkinnedMeshes();
  // The renderers in the process-wide visible-skinned list, in list order.
  static uint32_t GetVisibleSkinnedCount();

 private:
  uint32_t m_GeometryJobHandle = 0;
  SkinnedMeshRef m_Mesh;
  Mesh* m_CachedMesh = nullptr;
  dynamic_array<BoneRef> m_Bones;
  // The transform each bone resolved to, kept while its ID and its shard's erasure count are unchanged, so
  // a frame's bone matrices take no lookup in the instance-ID map.
  struct ResolvedBone {
    int32_t instanceID;
    uint32_t shardErasures;
    Transform* transform;  // null: resolve again
  };
  mutable dynamic_array<ResolvedBone> m_ResolvedBones;
  Transform* ResolveBone(uint32_t index) const;
  BoneRef m_RootBone;
  uint32_t m_BlendShapeChannelCount = 0;
  dynamic_array<float> m_BlendShapeWeights;
  AABB m_AABB = AABB::zero;
  int32_t m_Quality = 0;
  bool m_UpdateWhenOffscreen = false;
  bool m_DirtyAABB = true;
  bool m_Visible = false;
  bool m_NeedsSkinning = false;
  GfxBuffer* m_SkinnedVertexBuffer = nullptr;
  dynamic_array<uint8_t> m_SkinnedVertices;
  uint32_t m_ChannelMask = 0;
  int32_t m_SkinnedStride = 0;
  Cloth* m_Cloth = nullptr;
  IntrusiveListNode<SkinnedMeshRenderer> m_ClothNode{this};
  GPUSkinPoseBuffer* m_GPUSkinPoseBuffer = nullptr;
  UserListNode m_MeshNode{this};
  IntrusiveListNode<SkinnedMeshRenderer> m_VisibleNode{this};
};

template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer) {
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  transfer.Transfer(m_Quality, "m_Quality", 0x800);
  transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen", 0x800);
  transfer.Align();
  transfer.Transfer(m_Mesh, "m_Mesh");
  transfer.Transfer(m_Bones, "m_Bones", 1);
  transfer.Align();
  transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
  transfer.Transfer(m_RootBone, "m_RootBone");
  TransferMeshAABB(transfer, m_AABB, "m_AABB");
  transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", 1);
  transfer.Align();
}
