#pragma once
// The mesh asset: vertices, 16-bit indices split into submeshes, bone influences and bind poses, blend
// shapes and bounds. The geometry lives in a reference-counted SharedMeshData so that render and skinning
// jobs keep reading a consistent snapshot while the mesh is edited: every writer first makes the shared
// data exclusive (UnshareMeshData), so a holder of an earlier reference never sees a change.
//
// Main thread only, except AfterLoadThreaded (the loader's thread) and the jobs that hold snapshots.
#include <cstdint>

#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/SkinningKernels.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/MeshRecords.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/GameObjects/UserList.h"
#include "Runtime/Objects/NamedObject.h"

struct MessageIdentifier;
class Mesh;

static_assert(sizeof(BoneInfluence) == sizeof(BoneInfluence4) && offsetof(BoneInfluence, boneIndex) == 16,
              "the stored influences are the four-bone kernels' records");

class SharedMeshData : public ThreadSharedObject {
 public:
  explicit SharedMeshData(MemLabel label);
  // A private copy of every array, each keeping its label; the vertex data gets its own buffer.
  SharedMeshData(const SharedMeshData& source, MemLabel label);

  VertexData m_VertexData;
  dynamic_array<uint8_t> m_IndexBuffer;  // 16-bit indices, index i at bytes 2i, 2i + 1
  dynamic_array<SubMesh> m_SubMeshes;
  dynamic_array<BindPoseMatrix> m_BindPose;
  dynamic_array<BoneInfluence> m_Skin;  // one per vertex, or empty
  // The two derived skin kinds, built on first request (Mesh::GetSkinData).
  dynamic_array<BoneInfluence2> m_TwoBoneSkin;
  dynamic_array<BoneInfluence1> m_OneBoneSkin;

  uint32_t GetIndexCount() const { return static_cast<uint32_t>(m_IndexBuffer.size() / 2); }
  uint16_t GetIndex(size_t i) const { return static_cast<uint16_t>(m_IndexBuffer[2 * i] | m_IndexBuffer[2 * i + 1] << 8); }
};

// A channel's stride walk on a mesh's vertex data when it has the expected format and at least the
// minimum dimension, else (null, 0).
struct MeshChannelRange {
  uint8_t* begin;
  uint8_t* end;
  uint32_t stride;
};

class Mesh : public NamedObject {
 public:
  using Super = NamedObject;
  static constexpr int kStaticClassID = kClassIDMesh;
  static constexpr int kSerializedVersion = 8;
  static constexpr uint32_t kMaxVertexCount = 65535;

  enum StateBits : uint8_t {
    kVerticesDirty = 1 << 0,
    kIndicesDirty = 1 << 1,
    kDynamicHint = 1 << 2,
    kStreamHint = 1 << 3,
    kColorsInDeviceOrder = 1 << 4,
  };

  Mesh(MemLabel label, CreationMode mode);
  ~Mesh() override;

  int GetClassID() const override { return kClassIDMesh; }
  void ReleaseBeforeDestroy() override;
  void AfterLoad(int mode) override;
  void AfterLoadThreaded() override;

  ORVEX_DECLARE_VIRTUAL_TRANSFERS()
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Sharing.
  void UnshareMeshData();
  SharedMeshData* AcquireSharedMeshData() {
    m_SharedData->Retain();
    return m_SharedData;
  }
  SharedMeshRenderingData* AcquireSharedMeshRenderingData() {
    m_RenderingData->Retain();
    return m_RenderingData;
  }
  const SharedMeshData& GetSharedData() const { return *m_SharedData; }
  // Writers only, after UnshareMeshData.
  SharedMeshData& GetWritableSharedData() { return *m_SharedData; }
  const VertexData& GetVertexData() const { return m_SharedData->m_VertexData; }
  uint32_t GetVertexCount() const { return m_SharedData->m_VertexData.GetVertexCount(); }
  uint32_t GetAvailableChannels() const { return m_SharedData->m_VertexData.GetChannelMask(); }

  // Vertex layout.
  VertexStreamsLayout ChooseStreamLayout() const;
  bool ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels, uint32_t recreateChannels,
                      const ChannelFormats& formats, const VertexStreamsLayout& streams);
  bool ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels, uint32_t recreateChannels,
                      const ChannelFormats& formats);
  bool ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels);
  void SetChannelFormat(int channel, uint8_t format, uint8_t dimension);
  void RemoveChannel(int channel);
  MeshChannelRange GetChannelRange(int channel, uint8_t format, uint8_t minimumDimension) const;

  // Colour order.
  void ConvertColorsToDeviceOrder(bool convert);
  void ConvertColorsToStoredOrder(bool convert);

  // Dirty state and notifications.
  void SetChannelsDirty(uint32_t channels, bool indices);
  void NotifyObjectUsers(const MessageIdentifier& message);
  void NotifyBoundsChanged();
  UserList& GetObjectUsers() { return m_ObjectUsers; }

  // Submeshes.
  uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SharedData->m_SubMeshes.size()); }
  const SubMesh& GetSubMesh(uint32_t index) const { return m_SharedData->m_SubMeshes[index]; }
  // Null when the index buffer is empty or the submesh starts outside it.
  const uint16_t* GetSubMeshIndexData(uint32_t submesh) const;
  // The submesh's indices that lie inside the index buffer.
  uint32_t GetSubMeshAvailableIndexCount(uint32_t submesh) const;
  int32_t GetPrimitiveCount() const;
  void ByteSwapIndices();

  // Bounds.
  void RecalculateBounds();
  void RecalculateSubMeshBounds(uint32_t submesh);
  const AABB& GetLocalAABB() const { return m_LocalAABB; }
  void SetLocalAABB(const AABB& box) { m_LocalAABB = box; }

  // Load and upload.
  void UploadMeshData(bool markNoLongerReadable);
  // Sends what changed since the last upload (state bits 0 and 1) to the graphics device.
  void UploadToDevice();
  void UnshareRenderingData();
  // Appends triangle-list copies of the strip and quad submeshes and records where they went.
  void ConvertTopologiesForDevice(dynamic_array<uint16_t>& indices);
  // The buffers and declaration a draw of the wanted channels binds; false, with out empty, when the
  // mesh has nothing to draw or the draw would need more than four streams.
  bool GetMeshBuffers(MeshBuffers& out, uint32_t wantedChannels, Mesh* additional, bool append);
  // A submesh's draw range; strip submeshes (trianglesForStrips) or quad submeshes (otherwise) come as
  // their triangle-list copy.
  DrawBuffersRange GetSubMeshForDrawing(uint32_t submesh, bool trianglesForStrips) const;
  const SharedMeshRenderingData& GetRenderingData() const { return *m_RenderingData; }
  void FitChannelFormatsToDevice();

  // Skin data (MeshSkinning.cpp). Kinds are bones per vertex: 4 the stored influences, 2 the first two
  // weights renormalised with their indices, 1 the first index. Null without bone influences or for
  // another kind.
  const void* GetSkinData(int bonesPerVertex);
  // A device buffer of that kind's records, made on first request; null without skin data or when
  // the mesh has no index buffer on the device.
  GfxBuffer* GetSkinBuffer(int bonesPerVertex);
  // One box per bind pose of the vertices that bone moves, in its bind-pose space; empty (and the
  // error reported) when an influence names no bind pose.
  const dynamic_array<MinMaxAABB>& GetCachedBoneBounds();
  // Every influence's bone index lies in 0 .. bindPoseCount - 1.
  bool ValidateBoneIndices(uint32_t bindPoseCount);
  // Drops the derived kinds, the bone bounds, the highest bone index and the skin buffers.
  void ClearSkinCaches();
  void ReleaseSkinBuffers();
  uint32_t GetBindPoseCount() const { return static_cast<uint32_t>(m_SharedData->m_BindPose.size()); }
  const Matrix4x4f* GetBindPoses() const { return m_SharedData->m_BindPose.data(); }

  // Editing: reports refusals and leaves the geometry as it was.
  void SetVertices(const Vector3f* positions, uint32_t count);
  void SetNormals(const Vector3f* normals, uint32_t count);
  void SetTangents(const Vector4f* tangents, uint32_t count);
  void SetUVs(int set, const float* values, int dimension, uint32_t count);
  void SetColors(const ColorRGBAf* colors, uint32_t count);
  void SetColors32(const ColorRGBA32* colors, uint32_t count);
  void SetSubMeshCount(uint32_t count, bool recalculateBounds);
  enum IndexOptions : uint32_t { kIndices16Bit = 1, kIndicesMarkCollisionChanged = 4 };
  bool SetIndices(const void* indices, uint32_t count, uint32_t submesh, int32_t topology, uint32_t options);
  bool SetTriangles(const int32_t* indices, uint32_t count, uint32_t submesh) {
    return SetIndices(indices, count, submesh, kPrimitiveTriangles, kIndicesMarkCollisionChanged);
  }
  void Clear(bool keepVertexLayout);
  void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
  // Readers write vertex-count elements; an absent channel leaves out untouched.
  void GetIndices(uint32_t submesh, dynamic_array<uint32_t>& out) const;
  void GetColors32(ColorRGBA32* out) const;
  void GetColors(ColorRGBAf* out) const;
  void GetUVs(int set, float* out, int dimension) const;
  void GetVertices(Vector3f* out) const;
  void GetNormals(Vector3f* out) const;
  void GetTangents(Vector4f* out) const;

  // The physics module's convex hull or triangle mesh of this mesh as it stands (no transform), made on
  // first use and owned by the mesh: released when its vertices or indices change and with the mesh.
  // Shapes built from one keep it alive after that. Null without the module or when none can be made.
  void* GetSharedCollisionMesh(bool convex);

  uint8_t GetStateFlags() const { return m_StateFlags; }
  void SetStateFlags(uint8_t flags) { m_StateFlags = flags; }
  uint32_t GetHandle() const { return m_Handle; }
  bool HasBoneInfluences() const { return !m_SharedData->m_Skin.empty(); }

  uint8_t m_MeshCompression = 0;
  bool m_IsReadable = true;
  bool m_KeepVertices = false;
  bool m_KeepIndices = false;
  BlendShapeData m_Shapes;
  dynamic_array<uint32_t> m_BoneNameHashes;
  dynamic_array<MinMaxAABB> m_CachedBonesAABB;
  uint32_t m_RootBoneNameHash = 0;
  int32_t m_MaxBoneIndex = -1;
  int32_t m_MeshUsageFlags = 0;
  bool m_CollisionMeshDirty = false;

 private:
  void MarkCollisionChanged();
  void ReleaseSharedCollisionMeshes();
  void StoreSubMeshIndices(uint32_t submesh, const void* indices, uint32_t count, bool sixteenBit, int32_t topology);
  void UpdateSubMeshVertexRange(uint32_t submesh);
  void ConvertColorBytesInPlace();
  template <class TransferFunction>
  void TransferOldVertexArrays(TransferFunction& transfer);

  SharedMeshData* m_SharedData;
  SharedMeshRenderingData* m_RenderingData;
  uint8_t m_StateFlags;
  AABB m_LocalAABB = AABB::zero;
  uint32_t m_Handle = 0;
  UserList m_ObjectUsers;
  GfxBuffer* m_SkinBuffers[3] = {nullptr, nullptr, nullptr};  // four-bone, two-bone, one-bone
  void* m_CollisionMeshes[2] = {nullptr, nullptr};  // triangle mesh, convex hull
};

// A byte-swapping read: the swapped streamed reader, or the matching reader over swapped data.
template <class TransferFunction>
bool IsSwappedTransfer(const TransferFunction& transfer) {
  if constexpr (requires { TransferFunction::IsSwapped(); })
    if (TransferFunction::IsSwapped()) return true;
  return TransferFunction::IsReading() && transfer.HasFlag(kTransferSwapEndianess);
}

#include "Runtime/Meshes/MeshTransfer.inl"
