// What a mesh derives from its bone influences for skinning: the one- and two-bone records, their
// device buffers, the check of bone indices against the bind poses and the per-bone bounds. All of it
// is cached until the bone data or the positions change (ClearSkinCaches, SetChannelsDirty).
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"

namespace {

int SkinBufferSlot(int bonesPerVertex) {
  switch (bonesPerVertex) {
    case 4: return 0;
    case 2: return 1;
    case 1: return 2;
    default: return -1;
  }
}

size_t SkinRecordSize(int bonesPerVertex) {
  return bonesPerVertex == 4 ? sizeof(BoneInfluence4) : bonesPerVertex == 2 ? sizeof(BoneInfluence2) : sizeof(BoneInfluence1);
}

void Grow(MinMaxAABB& box, const Vector3f& p) {
  box.m_Min = Min(box.m_Min, p);
  box.m_Max = Max(box.m_Max, p);
}

}  // namespace

const void* Mesh::GetSkinData(int bonesPerVertex) {
  SharedMeshData& shared = *m_SharedData;
  if (shared.m_Skin.empty()) return nullptr;
  const size_t count = shared.m_Skin.size();
  switch (bonesPerVertex) {
    case 4: return shared.m_Skin.data();
    case 2:
      // Built once into the shared data: jobs holding it only read records built before they started.
      if (shared.m_TwoBoneSkin.size() != count) {
        shared.m_TwoBoneSkin.resize_uninitialized(count);
        for (size_t i = 0; i < count; ++i) {
          const BoneInfluence& in = shared.m_Skin[i];
          const float s = 1.0f / (in.weight[0] + in.weight[1]);
          shared.m_TwoBoneSkin[i] = BoneInfluence2{{in.weight[0] * s, in.weight[1] * s}, {in.boneIndex[0], in.boneIndex[1]}};
        }
      }
      return shared.m_TwoBoneSkin.data();
    case 1:
      if (shared.m_OneBoneSkin.size() != count) {
        shared.m_OneBoneSkin.resize_uninitialized(count);
        for (size_t i = 0; i < count; ++i) shared.m_OneBoneSkin[i] = BoneInfluence1{shared.m_Skin[i].boneIndex[0]};
      }
      return shared.m_OneBoneSkin.data();
    default: return nullptr;
  }
}

GfxBuffer* Mesh::GetSkinBuffer(int bonesPerVertex) {
  const int slot = SkinBufferSlot(bonesPerVertex);
  const void* data = GetSkinData(bonesPerVertex);
  if (slot < 0 || data == nullptr) return nullptr;
  MeshBuffers buffers;
  GetMeshBuffers(buffers, GetAvailableChannels(), nullptr, false);
  if (buffers.indexBuffer == nullptr) return nullptr;
  if (m_SkinBuffers[slot] == nullptr) {
    GfxDevice& device = GetGfxDevice();
    GfxBuffer* buffer = device.CreateVertexBuffer();
    if (buffer == nullptr) return nullptr;
    // The upload above may have built the records again: ask for them after it.
    data = GetSkinData(bonesPerVertex);
    device.UpdateBuffer(buffer, 0, 0, static_cast<size_t>(GetVertexCount()) * SkinRecordSize(bonesPerVertex), data, 0);
    m_SkinBuffers[slot] = buffer;
  }
  return m_SkinBuffers[slot];
}

bool Mesh::ValidateBoneIndices(uint32_t bindPoseCount) {
  if (m_MaxBoneIndex == -2) return false;
  if (m_MaxBoneIndex == -1) {
    // -2 stays when a negative index is found: every later check fails without scanning again.
    m_MaxBoneIndex = -2;
    int32_t highest = -1;
    for (const BoneInfluence& influence : m_SharedData->m_Skin)
      for (int32_t index : influence.boneIndex) {
        if (index < 0) return false;
        highest = std::max(highest, index);
      }
    m_MaxBoneIndex = highest;
  }
  return m_MaxBoneIndex < static_cast<int64_t>(bindPoseCount);
}

const dynamic_array<MinMaxAABB>& Mesh::GetCachedBoneBounds() {
  const uint32_t bones = GetBindPoseCount();
  if (m_CachedBonesAABB.size() == bones) return m_CachedBonesAABB;
  if (!ValidateBoneIndices(bones)) {
    ORVEX_LOG_ERROR_OBJECT("Bone influences index is not within the number of bones.", GetInstanceID());
    m_CachedBonesAABB = dynamic_array<MinMaxAABB>(m_CachedBonesAABB.label());
    return m_CachedBonesAABB;
  }
  m_CachedBonesAABB.clear();
  m_CachedBonesAABB.resize_initialized(bones, MinMaxAABB());
  const SharedMeshData& shared = *m_SharedData;
  const MeshChannelRange positions = GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3);
  const uint32_t vertexCount = std::min<uint32_t>(GetVertexCount(), static_cast<uint32_t>(shared.m_Skin.size()));
  if (positions.begin == nullptr || bones == 0) return m_CachedBonesAABB;

  // With blend shapes a vertex stands for the box of every place a shape can move it to.
  dynamic_array<MinMaxAABB> reach(kMemTempAlloc);
  const bool shapes = !m_Shapes.vertices.empty();
  if (shapes) {
    reach.resize_initialized(vertexCount, MinMaxAABB());
    for (uint32_t v = 0; v < vertexCount; ++v) {
      Vector3f p;
      std::memcpy(&p, positions.begin + static_cast<size_t>(v) * positions.stride, 12);
      Grow(reach[v], p);
    }
    for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices) {
      if (shapeVertex.index >= vertexCount) continue;
      MinMaxAABB& box = reach[shapeVertex.index];
      Vector3f p;
      std::memcpy(&p, positions.begin + static_cast<size_t>(shapeVertex.index) * positions.stride, 12);
      Grow(box, p + shapeVertex.vertex);
    }
  }
  const BindPoseMatrix* poses = shared.m_BindPose.data();
  for (uint32_t v = 0; v < vertexCount; ++v) {
    const BoneInfluence& influence = shared.m_Skin[v];
    Vector3f p;
    std::memcpy(&p, positions.begin + static_cast<size_t>(v) * positions.stride, 12);
    for (int k = 0; k < 4; ++k) {
      if (!(influence.weight[k] > 0)) continue;
      const int32_t bone = influence.boneIndex[k];
      MinMaxAABB& box = m_CachedBonesAABB[static_cast<size_t>(bone)];
      if (shapes) {
        Grow(box, poses[bone].MultiplyPoint3(reach[v].m_Min));
        Grow(box, poses[bone].MultiplyPoint3(reach[v].m_Max));
      } else {
        Grow(box, poses[bone].MultiplyPoint3(p));
      }
    }
  }
  return m_CachedBonesAABB;
}

void Mesh::ReleaseSkinBuffers() {
  for (GfxBuffer*& buffer : m_SkinBuffers) {
    if (buffer == nullptr) continue;
    if (HasGfxDevice()) GetGfxDevice().DeleteBuffer(buffer);
    buffer = nullptr;
  }
}

void Mesh::ClearSkinCaches() {
  SharedMeshData& shared = *m_SharedData;
  // A job may be reading the derived records of a snapshot it holds: give the mesh its own copy first.
  if (!shared.m_TwoBoneSkin.empty() || !shared.m_OneBoneSkin.empty()) {
    UnshareMeshData();
    m_SharedData->m_TwoBoneSkin = dynamic_array<BoneInfluence2>(m_SharedData->m_TwoBoneSkin.label());
    m_SharedData->m_OneBoneSkin = dynamic_array<BoneInfluence1>(m_SharedData->m_OneBoneSkin.label());
  }
  m_CachedBonesAABB = dynamic_array<MinMaxAABB>(m_CachedBonesAABB.label());
  m_MaxBoneIndex = -1;
  ReleaseSkinBuffers();
}
