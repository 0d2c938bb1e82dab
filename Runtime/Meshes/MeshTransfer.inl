#pragma once
// The mesh's one transfer function, run by every back end (included by Mesh.h).
#include <vector>

template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer) {
  constexpr uint32_t kTopFlags = 1;
  Super::Transfer(transfer);
  transfer.SetVersion(kSerializedVersion);
  UnshareMeshData();
  const bool colorsWereInDeviceOrder = (m_StateFlags & kColorsInDeviceOrder) != 0;
  ConvertColorsToStoredOrder(true);

  SharedMeshData& shared = *m_SharedData;
  transfer.Transfer(shared.m_SubMeshes, "m_SubMeshes", kTopFlags);
  transfer.Transfer(m_Shapes, "m_Shapes", kTopFlags);
  transfer.Transfer(shared.m_BindPose, "m_BindPose", kTopFlags);
  transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kTopFlags);
  transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kTopFlags);
  transfer.Transfer(m_MeshCompression, "m_MeshCompression", kTopFlags);
  transfer.Transfer(m_IsReadable, "m_IsReadable", kTopFlags);
  transfer.Transfer(m_KeepVertices, "m_KeepVertices", kTopFlags);
  transfer.Transfer(m_KeepIndices, "m_KeepIndices", kTopFlags);
  transfer.Align();

  const bool realGeometry = m_MeshCompression == 0 || transfer.IsDuplicating();
  const bool swapped = IsSwappedTransfer(transfer);
  if (realGeometry) {
    transfer.Transfer(shared.m_IndexBuffer, "m_IndexBuffer", kTopFlags);
    if constexpr (TransferFunction::IsReading())
      if (swapped) ByteSwapIndices();
    transfer.Align();
    transfer.Transfer(shared.m_Skin, "m_Skin", kTopFlags);
    if (transfer.IsStoredVersionAtMost(5)) {
      TransferOldVertexArrays(transfer);
    } else {
      transfer.Transfer(shared.m_VertexData, "m_VertexData", kTopFlags);
      if constexpr (TransferFunction::IsReading())
        if (swapped) shared.m_VertexData.ByteSwap();
    }
    if constexpr (TransferFunction::IsReading()) {
      // Bone influences are one per vertex or none.
      if (!shared.m_Skin.empty() && shared.m_Skin.size() != shared.m_VertexData.GetVertexCount())
        shared.m_Skin.resize_initialized(shared.m_VertexData.GetVertexCount());
    }
  } else {
    dynamic_array<uint8_t> indices(kMemTempAlloc);
    dynamic_array<BoneInfluence> skin(kMemTempAlloc);
    VertexData vertices;
    transfer.Transfer(indices, "m_IndexBuffer", kTopFlags);
    transfer.Align();
    transfer.Transfer(skin, "m_Skin", kTopFlags);
    transfer.Transfer(vertices, "m_VertexData", kTopFlags);
  }
  transfer.Align();

  {
    CompressedMesh compressed;
    if constexpr (TransferFunction::IsWriting())
      if (!realGeometry) compressed.Compress(*this, GetMeshCompressionSettings(m_MeshCompression));
    transfer.Transfer(compressed, "m_CompressedMesh", kTopFlags);
    if constexpr (TransferFunction::IsReading())
      if (!realGeometry && transfer.DidReadLastField()) compressed.Decompress(*this);
  }

  if (colorsWereInDeviceOrder) {
    ConvertColorBytesInPlace();
    m_StateFlags |= kColorsInDeviceOrder;
  }

  TransferMeshAABB(transfer, m_LocalAABB, "m_LocalAABB", kTopFlags);
  transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kTopFlags);
  {
    // Baked physics meshes have no taker until a physics module is installed; they are read and dropped,
    // and always written empty.
    dynamic_array<uint8_t> convex(kMemTempAlloc);
    dynamic_array<uint8_t> triangles(kMemTempAlloc);
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh", kTopFlags);
    transfer.Align();
    transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh", kTopFlags);
    transfer.Align();
  }
  if constexpr (TransferFunction::IsReading()) m_StateFlags |= kVerticesDirty | kIndicesDirty;
}

// Layouts up to version 5 kept six vertex arrays where "m_VertexData" now is; only the matching reader
// meets them (the other back ends always see the current layout).
template <class TransferFunction>
void Mesh::TransferOldVertexArrays(TransferFunction& transfer) {
  if constexpr (TransferFunction::IsReading()) {
    dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA32> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");
    uint32_t mask = 0;
    if (!vertices.empty()) mask |= 1u << kShaderChannelVertex;
    if (!normals.empty()) mask |= 1u << kShaderChannelNormal;
    if (!colors.empty()) mask |= 1u << kShaderChannelColor;
    if (!uv.empty()) mask |= 1u << kShaderChannelTexCoord0;
    if (!uv1.empty()) mask |= 1u << kShaderChannelTexCoord1;
    if (!tangents.empty()) mask |= 1u << kShaderChannelTangent;
    const auto n = static_cast<uint32_t>(vertices.size());
    const VertexData& data = m_SharedData->m_VertexData;
    if (data.GetVertexCount() != n || data.GetChannelMask() != mask)
      ResizeVertices(n, mask, 0, kDefaultChannelFormats, ChooseStreamLayout());
    const uint32_t count = m_SharedData->m_VertexData.GetVertexCount();
    const auto copy = [&](int channel, uint8_t format, uint8_t dimension, const void* source, size_t entries,
                          size_t entrySize) {
      const MeshChannelRange range = GetChannelRange(channel, format, dimension);
      if (range.begin == nullptr) return;
      const size_t copied = std::min<size_t>(entries, count);
      for (size_t i = 0; i < copied; ++i)
        std::memcpy(range.begin + i * range.stride, static_cast<const uint8_t*>(source) + i * entrySize, entrySize);
    };
    copy(kShaderChannelVertex, kChannelFormatFloat, 3, vertices.data(), vertices.size(), 12);
    copy(kShaderChannelNormal, kChannelFormatFloat, 3, normals.data(), std::min(normals.size(), vertices.size()), 12);
    copy(kShaderChannelTexCoord0, kChannelFormatFloat, 2, uv.data(), std::min(uv.size(), vertices.size()), 8);
    copy(kShaderChannelTexCoord1, kChannelFormatFloat, 2, uv1.data(), std::min(uv1.size(), vertices.size()), 8);
    copy(kShaderChannelTangent, kChannelFormatFloat, 4, tangents.data(), std::min(tangents.size(), vertices.size()), 16);
    copy(kShaderChannelColor, kChannelFormatColor, 4, colors.data(), std::min(colors.size(), vertices.size()), 4);
  } else {
    (void)transfer;
  }
}
