#include "Runtime/Meshes/CompressedMesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

// One unit vector from its packed x and y: z from them, or, for a pair too long to be on the unit
// sphere, z = 0 with the pair scaled to length 1; positive: the sign item is nonzero.
inline void DecodeUnitVector(float x, float y, bool positive, float out[3]) {
  float z;
  const float t = 1 - x * x - y * y;
  if (t >= 0) {
    z = std::sqrt(t);
  } else {
    z = 0;
    const float length = std::sqrt(x * x + y * y);
    x /= length;
    y /= length;
  }
  out[0] = x;
  out[1] = y;
  out[2] = positive ? z : -z;
}

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ORVEX_HAS_WIDE_UNIT_VECTORS 1
// Eight normals at a time where the bulk unpackers use AVX2: the square roots and divisions are most of the work,
// and the wide unit does eight of them for the price of four. The same float operations in the same
// order as DecodeUnitVector, so every bit is the same. xy holds 2 x count floats; bit k of signs[k / 8]
// is vertex k's sign item, or every item is 0 when signs is null; count is a multiple of 8.
__attribute__((target("avx2"))) void DecodeNormalsWide(const float* xy, const uint8_t* signs, uint32_t count,
                                                     uint8_t* out, size_t stride) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 zero = _mm256_setzero_ps();
  // The in-lane shuffles leave the vertices in the order 0 1 4 5 2 3 6 7.
  constexpr uint32_t kVertexOfLane[8] = {0, 1, 4, 5, 2, 3, 6, 7};
  const __m256i laneBits = _mm256_setr_epi32(1, 2, 16, 32, 4, 8, 64, 128);
  for (uint32_t v = 0; v < count; v += 8, xy += 16, out += 8 * stride) {
    const __m256 low = _mm256_loadu_ps(xy);
    const __m256 high = _mm256_loadu_ps(xy + 8);
    const __m256 x = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 y = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    const __m256 t = _mm256_sub_ps(_mm256_sub_ps(one, _mm256_mul_ps(x, x)), _mm256_mul_ps(y, y));
    const __m256 inside = _mm256_cmp_ps(t, zero, _CMP_GE_OQ);
    const __m256 z = _mm256_and_ps(inside, _mm256_sqrt_ps(t));
    const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(x, x), _mm256_mul_ps(y, y)));
    const __m256 xs = _mm256_blendv_ps(_mm256_div_ps(x, length), x, inside);
    const __m256 ys = _mm256_blendv_ps(_mm256_div_ps(y, length), y, inside);
    const __m256i bits = _mm256_set1_epi32(signs != nullptr ? signs[v >> 3] : 0);
    const __m256 positive = _mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(bits, laneBits), laneBits));
    const __m256 zs = _mm256_xor_ps(z, _mm256_andnot_ps(positive, _mm256_set1_ps(-0.0f)));
    // x and y of vertices 0 1, 2 3, 4 5 and 6 7 in the halves of the pairs' two registers, each vertex's
    // eight bytes stored from there; each z stored alone (building a vertex's twelve bytes first would
    // feed one wide load from small stores, which the core cannot forward).
    const __m256 pairsLow = _mm256_unpacklo_ps(xs, ys);
    const __m256 pairsHigh = _mm256_unpackhi_ps(xs, ys);
    const __m128 pairs[4] = {_mm256_castps256_ps128(pairsLow), _mm256_extractf128_ps(pairsLow, 1),
                             _mm256_castps256_ps128(pairsHigh), _mm256_extractf128_ps(pairsHigh, 1)};
    for (int p = 0; p < 4; ++p) {
      _mm_storel_pi(reinterpret_cast<__m64*>(out + (2 * p) * stride), pairs[p]);
      _mm_storeh_pi(reinterpret_cast<__m64*>(out + (2 * p + 1) * stride), pairs[p]);
    }
    alignas(32) float zLanes[8];
    _mm256_store_ps(zLanes, zs);
    for (int k = 0; k < 8; ++k) std::memcpy(out + kVertexOfLane[k] * stride + 8, &zLanes[k], 4);
  }
}
#else
#define ORVEX_HAS_WIDE_UNIT_VECTORS 0
#endif

// How many vertices Decompress decodes every channel of before it goes on: their bytes and the codes' values
// stay in the first-level cache. A multiple of 8, so that every block starts a group of codes.
constexpr uint32_t kVertexBlock = 256;

// Normals (one sign per vertex: z) and tangents (two: z, then w) of vertices [first, first + count) from
// their packed x and y; count at most kVertexBlock, first a multiple of 8.
void DecodeUnitVectors(const PackedFloatUnpacker& xy, const PackedIntVector& signs, int signsPerVertex, uint32_t first,
                       uint32_t count, const MeshChannelRange& range) {
  float block[2 * kVertexBlock];
  xy.UnpackFloats(block, 2, 8, size_t{first} * 2, count);
  const uint32_t vertexCount = first + count;
  const auto store = [&](uint32_t v, const float vector[3]) {
    uint8_t* out = range.begin + size_t{v} * range.stride;
    std::memcpy(out, vector, 12);
    if (signsPerVertex == 2) {
      const float w = SignItem(signs, size_t{v} * 2 + 1) == 0 ? -1.0f : 1.0f;
      std::memcpy(out + 12, &w, 4);
    }
  };
  uint32_t v = first;
#if ORVEX_HAS_WIDE_UNIT_VECTORS
  // One-bit signs, or none stored (a bit size of 0: every z negative).
  if (signsPerVertex == 1 && signs.m_BitSize <= 1 && PackedBitWideUnpackInUse()) {
    const uint32_t wide = count & ~7u;
    DecodeNormalsWide(block, signs.m_BitSize == 1 ? signs.m_Data.data() + first / 8 : nullptr, wide,
                      range.begin + size_t{first} * range.stride, range.stride);
    v += wide;
  }
#endif
#if defined(__SSE2__)
  // Four at a time without a branch: whether a pair lies inside the unit circle follows the data, and
  // mispredicting it cost more than computing both ways. The same float operations in the same order
  // as DecodeUnitVector, so every bit is the same.
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 zero = _mm_setzero_ps();
  for (; v + 4 <= vertexCount; v += 4) {
    const __m128 low = _mm_loadu_ps(block + 2 * size_t{v - first});
    const __m128 high = _mm_loadu_ps(block + 2 * size_t{v - first} + 4);
    const __m128 x = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 y = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 t = _mm_sub_ps(_mm_sub_ps(one, _mm_mul_ps(x, x)), _mm_mul_ps(y, y));
    const __m128 inside = _mm_cmpge_ps(t, zero);
    const __m128 z = _mm_and_ps(inside, _mm_sqrt_ps(t));
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)));
    const __m128 xs = _mm_or_ps(_mm_and_ps(inside, x), _mm_andnot_ps(inside, _mm_div_ps(x, length)));
    const __m128 ys = _mm_or_ps(_mm_and_ps(inside, y), _mm_andnot_ps(inside, _mm_div_ps(y, length)));
    // z takes its sign item's sign: four one-bit items are four bits of one byte when v is a multiple of 8
    // or 4 past one (normals); otherwise they are read one by one.
    uint32_t positive = 0;
    if (signsPerVertex == 1 && signs.m_BitSize == 1) {
      positive = static_cast<uint32_t>(signs.m_Data[v >> 3] >> (v & 7)) & 0xF;
    } else {
      for (uint32_t k = 0; k < 4; ++k)
        positive |= (SignItem(signs, size_t{v + k} * signsPerVertex) != 0 ? 1u : 0u) << k;
    }
    const __m128i laneBits = _mm_set_epi32(8, 4, 2, 1);
    const __m128i isPositive =
        _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(static_cast<int>(positive)), laneBits), laneBits);
    const __m128 negate = _mm_andnot_ps(_mm_castsi128_ps(isPositive), _mm_set1_ps(-0.0f));
    const __m128 zs = _mm_xor_ps(z, negate);
    // x, y, z of each vertex: eight bytes, then four.
    const __m128 xyLow = _mm_unpacklo_ps(xs, ys);
    const __m128 xyHigh = _mm_unpackhi_ps(xs, ys);
    uint8_t* out = range.begin + size_t{v} * range.stride;
    const __m128 lanes[4] = {xyLow, _mm_movehl_ps(xyLow, xyLow), xyHigh, _mm_movehl_ps(xyHigh, xyHigh)};
    alignas(16) float zLanes[4];
    _mm_store_ps(zLanes, zs);
    for (uint32_t k = 0; k < 4; ++k, out += range.stride) {
      _mm_storel_pi(reinterpret_cast<__m64*>(out), lanes[k]);
      std::memcpy(out + 8, &zLanes[k], 4);
      if (signsPerVertex == 2) {
        const float w = SignItem(signs, size_t{v + k} * 2 + 1) == 0 ? -1.0f : 1.0f;
        std::memcpy(out + 12, &w, 4);
      }
    }
  }
#endif
  for (; v < vertexCount; ++v) {
    float vector[3];
    DecodeUnitVector(block[2 * size_t{v - first}], block[2 * size_t{v - first} + 1],
                     SignItem(signs, size_t{v} * signsPerVertex) != 0, vector);
    store(v, vector);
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

  // Every channel of a block of vertices is written before the next block, so that the block's lines
  // are fetched into the first-level cache once: a pass per channel over the whole buffer fetched each
  // line from the outer caches once per channel, and the read went at the speed of those caches, which
  // other cores share. The codes' values are worked out once per vector for all the blocks.
  struct FloatChannel {
    MeshChannelRange range;
    const PackedFloatVector* vector;
    int dimension;
    size_t firstItem;
  };
  FloatChannel floatChannels[6];
  int floatChannelCount = 0;
  if (const MeshChannelRange positions = mesh.GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3);
      positions.begin != nullptr)
    floatChannels[floatChannelCount++] = {positions, &m_Vertices, 3, 0};
  size_t uvItem = 0;
  for (int set = 0; set < 4; ++set) {
    const int channel = kShaderChannelTexCoord0 + set;
    if ((channels >> channel & 1) == 0) continue;
    const uint8_t dimension = formats[channel].dimension;
    const MeshChannelRange range = mesh.GetChannelRange(channel, kChannelFormatFloat, dimension);
    if (range.begin != nullptr) floatChannels[floatChannelCount++] = {range, &m_UV, dimension, uvItem};
    uvItem += size_t{vertexCount} * dimension;
  }
  MeshChannelRange normals{}, tangents{}, colors{};
  if (!m_Normals.IsEmpty() && n >= 3) normals = mesh.GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3);
  if (!m_Tangents.IsEmpty() && n >= 3) tangents = mesh.GetChannelRange(kShaderChannelTangent, kChannelFormatFloat, 4);
  const bool byteColors = !m_FloatColors.IsEmpty() && !floatColors;
  if (!m_FloatColors.IsEmpty()) {
    if (floatColors) {
      if (const MeshChannelRange range = mesh.GetChannelRange(kShaderChannelColor, kChannelFormatFloat, 4);
          range.begin != nullptr)
        floatChannels[floatChannelCount++] = {range, &m_FloatColors, 4, 0};
    } else {
      colors = mesh.GetChannelRange(kShaderChannelColor, kChannelFormatColor, 4);
    }
  }

  std::optional<PackedFloatUnpacker> unpackers[6];
  for (int c = 0; c < floatChannelCount; ++c) {
    // Whether a table pays is judged on every read of the vector: texture coordinate sets share one.
    size_t items = 0;
    for (int o = 0; o < floatChannelCount; ++o)
      if (floatChannels[o].vector == floatChannels[c].vector) items += size_t{vertexCount} * floatChannels[o].dimension;
    unpackers[c].emplace(*floatChannels[c].vector, items);
  }
  const PackedFloatUnpacker normalXY(m_Normals, normals.begin != nullptr ? size_t{vertexCount} * 2 : 0);
  const PackedFloatUnpacker tangentXY(m_Tangents, tangents.begin != nullptr ? size_t{vertexCount} * 2 : 0);
  const PackedFloatUnpacker colorBytes(m_FloatColors, colors.begin != nullptr ? size_t{vertexCount} * 4 : 0,
                                       &ClampedColorByte);
  for (uint32_t first = 0; first < vertexCount; first += kVertexBlock) {
    const uint32_t count = std::min(kVertexBlock, vertexCount - first);
    for (int c = 0; c < floatChannelCount; ++c) {
      const FloatChannel& channel = floatChannels[c];
      unpackers[c]->UnpackFloats(reinterpret_cast<float*>(channel.range.begin + size_t{first} * channel.range.stride),
                                channel.dimension, channel.range.stride,
                                channel.firstItem + size_t{first} * channel.dimension, count);
    }
    if (normals.begin != nullptr) DecodeUnitVectors(normalXY, m_NormalSigns, 1, first, count, normals);
    if (tangents.begin != nullptr) DecodeUnitVectors(tangentXY, m_TangentSigns, 2, first, count, tangents);
    if (colors.begin != nullptr)
      colorBytes.UnpackBytes(colors.begin + size_t{first} * colors.stride, 4, colors.stride, size_t{first} * 4, count);
  }
  if (byteColors) mesh.ConvertColorsToDeviceOrder(true);

  if (!m_Weights.IsEmpty()) {
    // Shares and bones are cut out in bulk first. A vertex takes one to three shares and one to four
    // bones, so no more than that are unpacked; a bone past the stored ones is 0.
    const size_t shareCount = std::min<size_t>(m_Weights.m_NumItems, size_t{3} * vertexCount);
    const size_t boneCount = std::min<size_t>(m_BoneIndices.m_NumItems, size_t{4} * vertexCount);
    dynamic_array<uint32_t> shares(kMemTempAlloc);
    dynamic_array<uint32_t> bones(kMemTempAlloc);
    shares.resize_uninitialized(shareCount);
    bones.resize_uninitialized(boneCount);
    m_Weights.UnpackInts(shares.data(), shareCount);
    m_BoneIndices.UnpackInts(bones.data(), boneCount);
    const auto boneAt = [&](uint32_t b) { return b < boneCount ? static_cast<int32_t>(bones[b]) : 0; };
    // The weights of shares of 31 a vertex can hold, each rounded as the division rounds it.
    float weightOf[32];
    for (uint32_t share = 0; share < 32; ++share) weightOf[share] = static_cast<float>(share / 31.0);
    const auto weight = [&](uint32_t share) { return share < 32 ? weightOf[share] : static_cast<float>(share / 31.0); };
    dynamic_array<BoneInfluence>& skin = own.m_Skin;
    uint32_t vertex = 0, sum = 0, bone = 0;
    size_t i = 0;
    // A whole vertex at a time while its three shares and four bones are there to read: how many it
    // takes follows the data, so what it does not take is masked off rather than branched around (the
    // branches mispredicted).
    const uint32_t* const shareData = shares.data();
    const uint32_t* const boneData = bones.data();
    BoneInfluence* const influences = skin.data();
    const auto masked = [](float value, uint32_t mask) {
      uint32_t bits;
      std::memcpy(&bits, &value, 4);
      bits &= mask;
      std::memcpy(&value, &bits, 4);
      return value;
    };
    for (; vertex < vertexCount && i + 3 <= shareCount && size_t{bone} + 4 <= boneCount; ++vertex) {
      const uint32_t s0 = shareData[i], s1 = shareData[i + 1], s2 = shareData[i + 2];
      const uint32_t sum2 = s0 + s1, sum3 = sum2 + s2;
      const uint32_t second = s0 < 31 ? 1u : 0u;
      const uint32_t third = second & (sum2 < 31 ? 1u : 0u);
      const uint32_t fourth = third & (sum3 < 31 ? 1u : 0u);
      const uint32_t* const b = boneData + bone;
      BoneInfluence& influence = influences[vertex];
      influence.weight[0] = weight(s0);
      influence.weight[1] = masked(weight(s1), 0u - second);
      influence.weight[2] = masked(weight(s2), 0u - third);
      influence.weight[3] = masked(weightOf[(31 - sum3) & 31], 0u - fourth);
      influence.boneIndex[0] = static_cast<int32_t>(b[0]);
      influence.boneIndex[1] = static_cast<int32_t>(b[1] & (0u - second));
      influence.boneIndex[2] = static_cast<int32_t>(b[2] & (0u - third));
      influence.boneIndex[3] = static_cast<int32_t>(b[3] & (0u - fourth));
      i += 1 + second + third;
      bone += 1 + second + third + fourth;
    }
    int slot = 0;
    for (; i < shareCount && vertex < vertexCount; ++i) {
      const uint32_t share = shares[i];
      BoneInfluence& influence = skin[vertex];
      influence.weight[slot] = weight(share);
      influence.boneIndex[slot] = boneAt(bone++);
      sum += share;
      if (sum >= 31) {
        for (int k = slot + 1; k < 4; ++k) influence.weight[k] = 0, influence.boneIndex[k] = 0;
        ++vertex, sum = 0, slot = 0;
      } else if (slot + 1 == 3) {
        influence.weight[3] = weightOf[31 - sum];
        influence.boneIndex[3] = boneAt(bone++);
        ++vertex, sum = 0, slot = 0;
      } else {
        ++slot;
      }
    }
  }
  (void)data;
  return true;
}
