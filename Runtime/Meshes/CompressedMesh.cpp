#include "Runtime/Meshes/CompressedMesh.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"

namespace {

// Past this many indices a record is not a mesh: a bit size of 0 would otherwise let a few stored bytes
// ask for gigabytes of index buffer.
constexpr uint32_t kMaxCompressedIndices = 1u << 26;

// A channel converted to Float x dimension in a scratch array.
dynamic_array<float> ExtractFloats(const VertexData& data, int channel, uint8_t dimension) {
  dynamic_array<float> values(kMemTempAlloc);
  const uint32_t count = data.GetVertexCount();
  values.resize_initialized(static_cast<size_t>(count) * dimension, 0.0f);
  VertexData external;
  external.InitExternalChannel(values.data(), count, channel, ChannelFormat{kChannelFormatFloat, dimension});
  VertexData::CopyChannels(count, 1u << channel, data, external);
  external.ForgetExternalData();
  return values;
}

void PackSigns(PackedIntVector& signs, const float* values, uint32_t vertexCount, int perVertex,
               std::initializer_list<int> components) {
  dynamic_array<uint32_t> bits(kMemTempAlloc);
  bits.reserve(static_cast<size_t>(vertexCount) * components.size());
  for (uint32_t v = 0; v < vertexCount; ++v)
    for (int k : components) bits.push_back(values[static_cast<size_t>(v) * perVertex + k] > 0 ? 1u : 0u);
  signs.PackInts(bits.data(), bits.size());
}

// Sign item i of a sign vector whose consistency was checked: nonzero means positive.
inline uint32_t SignItem(const PackedIntVector& signs, size_t i) {
  if (signs.m_BitSize == 1) return signs.m_Data[i >> 3] >> (i & 7) & 1u;
  return signs.m_BitSize == 0 ? 0 : ReadPackedBits(signs.m_Data.data(), signs.m_Data.size(), i * signs.m_BitSize,
                                                  std::min<int>(signs.m_BitSize, 32));
}

// Normals (one sign per vertex: z) and tangents (two: z, then w) from their packed x and y.
void DecodeUnitVectors(const PackedFloatVector& xy, const PackedIntVector& signs, int signsPerVertex,
                       uint32_t vertexCount, const MeshChannelRange& range) {
  dynamic_array<float> values(kMemTempAlloc);
  values.resize_uninitialized(size_t{vertexCount} * 2);
  xy.UnpackFloats(values.data(), 2, 8, 0, vertexCount);
  for (uint32_t v = 0; v < vertexCount; ++v) {
    float x = values[2 * size_t{v}], y = values[2 * size_t{v} + 1], z;
    const float t = 1 - x * x - y * y;
    if (t >= 0) {
      z = std::sqrt(t);
    } else {
      z = 0;
      const float length = std::sqrt(x * x + y * y);
      x /= length;
      y /= length;
    }
    const size_t sign = size_t{v} * signsPerVertex;
    if (SignItem(signs, sign) == 0) z = -z;
    uint8_t* out = range.begin + size_t{v} * range.stride;
    const float vector[3] = {x, y, z};
    std::memcpy(out, vector, 12);
    if (signsPerVertex == 2) {
      const float w = SignItem(signs, sign + 1) == 0 ? -1.0f : 1.0f;
      std::memcpy(out + 12, &w, 4);
    }
  }
}

uint8_t ClampedColorByte(float value) {
  // A stored range or start that is not a number decodes to NaN, which no byte holds: it becomes 0.
  const float clamped = value > 0 ? std::min(value, 1.0f) : 0.0f;
  return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

}  // namespace

MeshCompressionSettings GetMeshCompressionSettings(int level) {
  switch (level) {
    case 1: return {20, 8, 16, 8};
    case 2: return {16, 8, 10, 6};
    // Levels past 3 have no settings of their own; they are written as the strongest level.
    default: return {10, 6, 8, 4};
  }
}

void CompressedMesh::Compress(const Mesh& mesh, const MeshCompressionSettings& settings) {
  const VertexData& data = mesh.GetVertexData();
  const SharedMeshData& shared = mesh.GetSharedData();
  const uint32_t vertexCount = data.GetVertexCount();
  const bool hasBytes = data.GetDataPtr() != nullptr;

  if (hasBytes && data.HasChannel(kShaderChannelVertex)) {
    const dynamic_array<float> positions = ExtractFloats(data, kShaderChannelVertex, 3);
    m_Vertices.PackFloats(positions.data(), 3, 12, vertexCount, settings.positionBits, false);
  }

  dynamic_array<uint16_t> indices(kMemTempAlloc);
  indices.resize_uninitialized(shared.GetIndexCount());
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = shared.GetIndex(i);
  m_Triangles.PackInts(indices.data(), indices.size());

  dynamic_array<float> uvs(kMemTempAlloc);
  m_UVInfo = 0;
  for (int set = 0; set < 4; ++set) {
    const int channel = kShaderChannelTexCoord0 + set;
    if (!hasBytes || !data.HasChannel(channel)) continue;
    const uint8_t dimension = data.GetChannel(channel).dimension;
    m_UVInfo |= static_cast<uint32_t>((dimension - 1) | 4) << (4 * set);
    const dynamic_array<float> values = ExtractFloats(data, channel, dimension);
    for (float v : values) uvs.push_back(v);
  }
  if (!uvs.empty()) m_UV.PackFloats(uvs.data(), static_cast<int>(uvs.size()), 0, 1, settings.uvBits, true);

  if (hasBytes && data.HasChannel(kShaderChannelNormal)) {
    const dynamic_array<float> normals = ExtractFloats(data, kShaderChannelNormal, 3);
    m_Normals.PackFloats(normals.data(), 2, 12, vertexCount, settings.normalBits, false);
    PackSigns(m_NormalSigns, normals.data(), vertexCount, 3, {2});
  }
  if (hasBytes && data.HasChannel(kShaderChannelTangent)) {
    const dynamic_array<float> tangents = ExtractFloats(data, kShaderChannelTangent, 4);
    m_Tangents.PackFloats(tangents.data(), 2, 16, vertexCount, settings.normalBits, false);
    PackSigns(m_TangentSigns, tangents.data(), vertexCount, 4, {2, 3});
  }
  if (hasBytes && data.HasChannel(kShaderChannelColor)) {
    const dynamic_array<float> colors = ExtractFloats(data, kShaderChannelColor, 4);
    m_FloatColors.PackFloats(colors.data(), 4, 16, vertexCount, settings.colorBits, false);
  }

  if (!shared.m_Skin.empty()) {
    dynamic_array<uint32_t> weights(kMemTempAlloc);
    dynamic_array<uint32_t> bones(kMemTempAlloc);
    for (const BoneInfluence& influence : shared.m_Skin) {
      int last = 0;
      for (int j = 3; j >= 1; --j)
        if (influence.weight[j] != 0) {
          last = j;
          break;
        }
      uint32_t sum = 0;
      for (int j = 0; j < 3 && j <= last && sum <= 30; ++j) {
        const float scaled = influence.weight[j] * 31.0f;
        const uint32_t share = scaled > 0 ? std::min(static_cast<uint32_t>(scaled), 31u) : 0u;
        weights.push_back(share);
        bones.push_back(static_cast<uint32_t>(influence.boneIndex[j]));
        sum += share;
      }
      if (last <= 2 && sum <= 30) {
        weights.back() += 31 - sum;
      } else if (last == 3 && sum <= 30) {
        bones.push_back(static_cast<uint32_t>(influence.boneIndex[3]));
      }
    }
    m_Weights.PackInts(weights.data(), weights.size());
    m_BoneIndices.PackInts(bones.data(), bones.size());
  }
}

bool CompressedMesh::Decompress(Mesh& mesh) const {
  const uint32_t n = m_Vertices.m_NumItems;
  const uint32_t vertexCount = n / 3;
  const bool consistent =
      n % 3 == 0 && vertexCount <= Mesh::kMaxVertexCount &&
      (m_Normals.IsEmpty() || (m_Normals.m_NumItems == 2 * vertexCount && m_NormalSigns.m_NumItems == vertexCount)) &&
      (m_Tangents.IsEmpty() ||
       (m_Tangents.m_NumItems == 2 * vertexCount && m_TangentSigns.m_NumItems == 2 * vertexCount)) &&
      (m_FloatColors.IsEmpty() || m_FloatColors.m_NumItems == 4 * vertexCount) &&
      m_Triangles.m_NumItems <= kMaxCompressedIndices && m_Vertices.IsConsistent() && m_UV.IsConsistent() &&
      m_Normals.IsConsistent() && m_Tangents.IsConsistent() && m_Weights.IsConsistent() &&
      m_NormalSigns.IsConsistent() && m_TangentSigns.IsConsistent() && m_FloatColors.IsConsistent() &&
      m_BoneIndices.IsConsistent() && m_Triangles.IsConsistent();
  if (!consistent) {
    ORVEX_LOG_ERROR("Corrupt compressed mesh");
    return false;
  }
  SharedMeshData& shared = mesh.GetWritableSharedData();

  shared.m_IndexBuffer.resize_uninitialized(size_t{m_Triangles.m_NumItems} * 2);
  if (m_Triangles.m_NumItems != 0)
    m_Triangles.UnpackInts(reinterpret_cast<uint16_t*>(shared.m_IndexBuffer.data()));

  ChannelFormats formats;
  std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
  uint32_t channels = 0;
  if (vertexCount > 0) channels |= 1u << kShaderChannelVertex;
  if (!m_Normals.IsEmpty()) channels |= 1u << kShaderChannelNormal;
  if (m_UVInfo != 0) {
    for (int set = 0; set < 4; ++set) {
      const uint32_t nibble = m_UVInfo >> (4 * set) & 0xF;
      if ((nibble & 4) == 0) continue;
      channels |= 1u << (kShaderChannelTexCoord0 + set);
      formats[kShaderChannelTexCoord0 + set] = ChannelFormat{kChannelFormatFloat, static_cast<uint8_t>((nibble & 3) + 1)};
    }
  } else if (!m_UV.IsEmpty()) {
    channels |= 1u << kShaderChannelTexCoord0;
    if (m_UV.m_NumItems == 4 * vertexCount) channels |= 1u << kShaderChannelTexCoord1;
  }
  if (!m_Tangents.IsEmpty()) channels |= 1u << kShaderChannelTangent;
  const bool floatColors = m_FloatColors.m_Start < 0 || m_FloatColors.m_Start + m_FloatColors.m_Range > 1;
  if (!m_FloatColors.IsEmpty()) {
    channels |= 1u << kShaderChannelColor;
    formats[kShaderChannelColor] = ChannelFormat{floatColors ? kChannelFormatFloat : kChannelFormatColor, 4};
  }

  shared.m_Skin.clear();
  if (!m_Weights.IsEmpty()) shared.m_Skin.resize_initialized(vertexCount);
  if (!mesh.ResizeVertices(vertexCount, channels, channels, formats)) return false;
  mesh.SetStateFlags(mesh.GetStateFlags() & ~Mesh::kColorsInDeviceOrder);
  SharedMeshData& own = mesh.GetWritableSharedData();
  const VertexData& data = own.m_VertexData;

  if (const MeshChannelRange positions = mesh.GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3);
      positions.begin != nullptr)
    m_Vertices.UnpackFloats(reinterpret_cast<float*>(positions.begin), 3, positions.stride, 0, vertexCount);

  size_t uvItem = 0;
  for (int set = 0; set < 4; ++set) {
    const int channel = kShaderChannelTexCoord0 + set;
    if ((channels >> channel & 1) == 0) continue;
    const uint8_t dimension = formats[channel].dimension;
    const MeshChannelRange range = mesh.GetChannelRange(channel, kChannelFormatFloat, dimension);
    if (range.begin != nullptr)
      m_UV.UnpackFloats(reinterpret_cast<float*>(range.begin), dimension, range.stride, uvItem, vertexCount);
    uvItem += size_t{vertexCount} * dimension;
  }

  if (!m_Normals.IsEmpty() && n >= 3) {
    const MeshChannelRange range = mesh.GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3);
    if (range.begin != nullptr) DecodeUnitVectors(m_Normals, m_NormalSigns, 1, vertexCount, range);
  }
  if (!m_Tangents.IsEmpty() && n >= 3) {
    const MeshChannelRange range = mesh.GetChannelRange(kShaderChannelTangent, kChannelFormatFloat, 4);
    if (range.begin != nullptr) DecodeUnitVectors(m_Tangents, m_TangentSigns, 2, vertexCount, range);
  }
  if (!m_FloatColors.IsEmpty()) {
    if (floatColors) {
      const MeshChannelRange range = mesh.GetChannelRange(kShaderChannelColor, kChannelFormatFloat, 4);
      if (range.begin != nullptr)
        m_FloatColors.UnpackFloats(reinterpret_cast<float*>(range.begin), 4, range.stride, 0, vertexCount);
    } else {
      const MeshChannelRange range = mesh.GetChannelRange(kShaderChannelColor, kChannelFormatColor, 4);
      if (range.begin != nullptr) m_FloatColors.UnpackBytes(range.begin, 4, range.stride, 0, vertexCount, &ClampedColorByte);
      mesh.ConvertColorsToDeviceOrder(true);
    }
  }

  if (!m_Weights.IsEmpty()) {
    dynamic_array<BoneInfluence>& skin = own.m_Skin;
    uint32_t vertex = 0, sum = 0, bone = 0;
    int slot = 0;
    for (uint32_t i = 0; i < m_Weights.m_NumItems && vertex < vertexCount; ++i) {
      const uint32_t share = m_Weights.GetItem(i);
      BoneInfluence& influence = skin[vertex];
      influence.weight[slot] = static_cast<float>(share / 31.0);
      influence.boneIndex[slot] = static_cast<int32_t>(m_BoneIndices.GetItem(bone++));
      sum += share;
      if (sum >= 31) {
        for (int k = slot + 1; k < 4; ++k) influence.weight[k] = 0, influence.boneIndex[k] = 0;
        ++vertex, sum = 0, slot = 0;
      } else if (slot + 1 == 3) {
        influence.weight[3] = static_cast<float>((31 - sum) / 31.0);
        influence.boneIndex[3] = static_cast<int32_t>(m_BoneIndices.GetItem(bone++));
        ++vertex, sum = 0, slot = 0;
      } else {
        ++slot;
      }
    }
  }
  (void)data;
  return true;
}
