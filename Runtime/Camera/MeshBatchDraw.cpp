#include "Runtime/Camera/MeshBatchDraw.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Camera/BatchInstances.h"
#include "Runtime/Camera/MeshRenderNode.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Foundation/Geometry/TransformScaleBits.h"
#include "Runtime/Foundation/Math/VertexTransformKernels.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Textures/Sprite.h"

namespace {

constexpr int kLocalItems = 64;
constexpr int kLocalRanges = 1999 / sizeof(DrawBuffersRange);

// One instance of the run with what every path reads of it, from a renderer or from its record.
struct BatchItem {
  const BatchInstance* instance;
  SharedMeshData* shared;  // null: nothing to draw
  SharedMeshRenderingData* rendering;
  const void* extra;  // additional streams or a skinned buffer: never merged on the CPU
  Mesh* mesh;         // the renderer's mesh and additional-streams mesh (renderer runs)
  Mesh* additional;
  const MeshRenderNodeData* nodeData;  // record runs
  int32_t staticKey;
  uint32_t submesh;  // clamped to the last
};

struct BatchRun {
  const ChannelAssigns& channels;
  uint32_t requested;    // the pass's source channels
  uint32_t channelMask;  // with the texture coordinates between filled in
  RendererDrawQueue* queue;  // null for renderer runs
  const ShaderPropertySheet* properties;
  bool sharedProperties;
  bool dynamicBatching;
};

const SubMesh& SubMeshOf(const BatchItem& item) { return item.shared->m_SubMeshes[item.submesh]; }

// The range a single draw of the submesh would issue: strips from their triangle copy under
// tessellation, quads from theirs without it.
DrawBuffersRange RangeForDrawing(const SubMesh& source, bool tessellation) {
  DrawBuffersRange range{source.topology,    source.firstByte,   source.indexCount, source.baseVertex,
                         source.firstVertex, source.vertexCount, source.reserved};
  if ((tessellation && source.topology == kPrimitiveTriangleStrip) ||
      (!tessellation && source.topology == kPrimitiveQuads)) {
    range.topology = kPrimitiveTriangles;
    range.firstIndexByte = source.convertedFirstByte;
    range.indexCount = source.convertedIndexCount;
  }
  return range;
}

// The channels a dynamic batch copies of a mesh: the run's, plus the texture coordinates below the
// highest requested one that a missing coordinate would be read from, as the declaration builder does.
uint32_t PackedChannels(uint32_t available, uint32_t channelMask) {
  uint32_t mask = channelMask;
  const uint32_t texCoords = channelMask & kTexCoordChannelsMask;
  if (texCoords != 0) {
    const uint32_t highest = 1u << (31 - std::countl_zero(texCoords));
    mask |= (highest - 1) & kTexCoordChannelsMask;
  }
  return mask & available;
}

// The single-stream layout the device's batch transform writes: position, normal, the copied channels,
// tangent, packed in channel order.
uint32_t PackedLayout(const ChannelInfo* channels, uint32_t mask, ChannelLayoutKey& out) {
  std::memset(&out, 0, sizeof(out));
  uint32_t offset = 0;
  for (int c = 0; c < kVertexChannelCount; ++c) {
    if ((mask >> c & 1) == 0) continue;
    const ChannelInfo& source = channels[c];
    ChannelInfo& packed = out.channels[c];
    packed.stream = 0;
    packed.offset = static_cast<uint8_t>(offset);
    if (c == kShaderChannelVertex || c == kShaderChannelNormal || c == kShaderChannelTangent) {
      packed.format = kChannelFormatFloat;
      packed.dimension = c == kShaderChannelTangent ? 4 : 3;
    } else {
      packed.format = source.format;
      packed.dimension = source.dimension;
    }
    offset += GetChannelFormatSize(packed.format) * packed.dimension;
  }
  return offset;
}

// Whether the item may open or join a dynamic batch on its own terms (the run-wide limits come after).
bool QualifiesForDynamic(const BatchItem& item, const BatchRun& run) {
  if (item.shared == nullptr || item.extra != nullptr || item.staticKey != 0) return false;
  if ((item.instance->transformType & kOddNegativeScaleTransform) != 0) return false;
  const VertexData& vertices = item.shared->m_VertexData;
  const SubMesh& sm = SubMeshOf(item);
  if (vertices.GetDataPtr() == nullptr || vertices.GetVertexCount() == 0) return false;
  if (sm.vertexCount > kDynamicBatchMaxVertices ||
      sm.vertexCount * static_cast<uint32_t>(std::popcount(run.channelMask)) > kDynamicBatchMaxAttributes)
    return false;
  if (sm.topology == kPrimitiveLineStrip || sm.topology < kPrimitiveTriangles || sm.topology > kPrimitivePoints)
    return false;
  if (sm.indexCount + (sm.topology == kPrimitiveTriangleStrip ? 1u : 0u) > kDynamicBatchMaxTotalIndices - 1) return false;
  // The batch copies the submesh's vertex range and reads its indices from the CPU copy: both must lie
  // inside the mesh, whatever a stored mesh claims; indices are shifted from the range's first vertex.
  if (sm.baseVertex != 0 || static_cast<uint64_t>(sm.firstVertex) + sm.vertexCount > vertices.GetVertexCount() ||
      static_cast<uint64_t>(sm.firstByte) + 2ull * sm.indexCount > item.shared->m_IndexBuffer.size())
    return false;
  // A default stream stands in for a channel the mesh lacks only in a single draw.
  const uint32_t available = vertices.GetChannelMask();
  if ((run.requested & ~available & GetGraphicsCaps().alwaysNeededVertexChannels) != 0) return false;
  const uint32_t packed = PackedChannels(available, run.channelMask);
  if ((packed & (1u << kShaderChannelVertex)) == 0) return false;
  const ChannelInfo* channels = vertices.GetChannels();
  const int stream = channels[kShaderChannelVertex].stream;
  for (int c = 0; c < kVertexChannelCount; ++c) {
    if ((packed >> c & 1) == 0) continue;
    if (channels[c].stream != stream) return false;
    if (c == kShaderChannelVertex || c == kShaderChannelNormal || c == kShaderChannelTangent)
      if (channels[c].format != kChannelFormatFloat || channels[c].dimension != (c == kShaderChannelTangent ? 4 : 3))
        return false;
  }
  return true;
}

bool SameBatchLayout(const BatchItem& a, const BatchItem& b, uint32_t channelMask) {
  const VertexData& va = a.shared->m_VertexData;
  const VertexData& vb = b.shared->m_VertexData;
  const uint32_t packed = PackedChannels(va.GetChannelMask(), channelMask);
  if (packed != PackedChannels(vb.GetChannelMask(), channelMask)) return false;
  for (int c = 0; c < kVertexChannelCount; ++c)
    if ((packed >> c & 1) != 0 && (va.GetChannel(c).format != vb.GetChannel(c).format ||
                                   va.GetChannel(c).dimension != vb.GetChannel(c).dimension))
      return false;
  return true;
}

uint32_t BatchIndexCost(const SubMesh& sm, bool first) {
  return sm.indexCount + (sm.topology == kPrimitiveTriangleStrip ? (first ? 1u : 3u) : 0u);
}

void DrawSingle(const BatchItem& item, const BatchRun& run) {
  const BatchInstance& instance = *item.instance;
  GfxDevice& device = GetGfxDevice();
  if (item.nodeData != nullptr) {
    // The record's draw sets its own placement and property sheet.
    MeshRenderNodeDraw(*run.queue, instance.node, run.channels, instance.subsetIndex);
    return;
  }
  if (item.mesh == nullptr) return;
  if (run.properties != nullptr) device.SetShaderProperties(*run.properties);
  device.SetWorldMatrixAndType(instance.worldMatrix, instance.transformType);
  DrawMeshRaw(run.channels, *item.mesh, instance.subsetIndex, item.additional);
}

void DrawStaticBatch(const BatchItem* items, int count, const BatchRun& run) {
  GfxDevice& device = GetGfxDevice();
  MeshBuffers buffers;
  const bool filled = items[0].nodeData != nullptr ? FillMeshBuffers(*items[0].nodeData, run.requested, buffers)
                                           : items[0].mesh->GetMeshBuffers(buffers, run.requested, items[0].additional, false);
  if (!filled) return;
  device.SetWorldMatrixAndType(items[0].instance->worldMatrix, 0);
  const bool tessellation = GetConversionTopology() == kPrimitiveTriangleStrip;
  DrawBuffersRange local[kLocalRanges];
  dynamic_array<DrawBuffersRange> heap(kMemTempAlloc);
  DrawBuffersRange* ranges = local;
  if (count > kLocalRanges) {
    heap.resize_uninitialized(static_cast<size_t>(count));
    ranges = heap.data();
  }
  int rangeCount = 0;
  int32_t primitives = 0, vertices = 0;
  for (int i = 0; i < count; ++i) {
    const DrawBuffersRange range = RangeForDrawing(SubMeshOf(items[i]), tessellation);
    if (range.indexCount == 0) continue;
    ranges[rangeCount++] = range;
    primitives += GetPrimitiveCount(static_cast<GfxPrimitiveType>(range.topology), static_cast<int32_t>(range.indexCount));
    vertices += static_cast<int32_t>(range.vertexCount);
  }
  if (rangeCount == 0) return;
  device.DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, ranges, rangeCount, buffers.declaration,
                     run.channels);
  device.AddBatchedDrawCallStats(primitives, vertices, rangeCount);
}

// False when the device could not open the batch; the caller then draws the items singly.
bool DrawDynamicBatch(const BatchItem* items, int count, const BatchRun& run, uint32_t vertexTotal, uint32_t indexTotal) {
  GfxDevice& device = GetGfxDevice();
  MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
  if (formats == nullptr) return false;
  const VertexData& first = items[0].shared->m_VertexData;
  const uint32_t packed = PackedChannels(first.GetChannelMask(), run.channelMask);
  ChannelLayoutKey layout;
  const uint32_t stride = PackedLayout(first.GetChannels(), packed, layout);
  VertexDeclaration* declaration = formats->GetVertexFormat(layout)->GetVertexDeclaration(run.requested);
  const GfxPrimitiveType topology = static_cast<GfxPrimitiveType>(SubMeshOf(items[0]).topology);
  const bool normals = (run.requested >> kShaderChannelNormal & 1) != 0;
  bool begun = false;
  for (int i = 0; i < count; ++i) {
    const BatchItem& item = items[i];
    const SubMesh& sm = SubMeshOf(item);
    if (sm.indexCount == 0) continue;
    if (!begun) {
      device.BeginDynamicBatching(run.channels, packed, stride, declaration, vertexTotal, indexTotal, topology);
      if (!device.IsDynamicBatchOpen()) return false;
      begun = true;
    }
    const VertexData& vertices = item.shared->m_VertexData;
    const StreamInfo& stream = vertices.GetStream(vertices.GetChannel(kShaderChannelVertex).stream);
    VertexBufferData source;
    source.vertices = vertices.GetDataPtr() + stream.offset;
    source.stride = stream.stride;
    std::memcpy(source.channels.channels, vertices.GetChannels(), sizeof(source.channels.channels));
    const auto* indices = reinterpret_cast<const uint16_t*>(item.shared->m_IndexBuffer.data() + sm.firstByte);
    const uint32_t flags = normals && (item.instance->transformType & kNonUniformScaleTransform) != 0 ? 0x10u : 0u;
    device.DynamicBatchMesh(item.instance->worldMatrix, source, sm.firstVertex, sm.vertexCount, indices, sm.indexCount,
                            flags);
    // The device takes over one reference of the vertices and lets go of it when it no longer reads them.
    item.shared->Retain();
    device.ReleaseSharedMeshData(item.shared);
  }
  if (begun) device.EndDynamicBatching(0);
  return true;
}

void DrawRun(const BatchItem* items, int count, const BatchRun& run) {
  GfxDevice& device = GetGfxDevice();
  if (run.properties != nullptr) {
    if (run.sharedProperties)
      device.SetShaderPropertiesShared(*run.properties);
    else
      device.SetShaderProperties(*run.properties);
  }
  int at = 0;
  while (at < count) {
    const BatchItem& head = items[at];
    if (head.shared == nullptr) {
      ++at;
      continue;
    }
    int end = at + 1;
    if (head.staticKey != 0) {
      const int32_t topology = SubMeshOf(head).topology;
      const GfxBuffer* buffer = head.rendering->GetVertexBuffer(0);
      uint32_t indices = BatchIndexCost(SubMeshOf(head), true);
      for (; end < count; ++end) {
        const BatchItem& next = items[end];
        if (next.shared == nullptr || next.staticKey != head.staticKey || next.extra != head.extra ||
            SubMeshOf(next).topology != topology || next.rendering->GetVertexBuffer(0) != buffer ||
            !SameBatchLayout(head, next, run.channelMask))
          break;
        const uint32_t cost = BatchIndexCost(SubMeshOf(next), false);
        if (indices + cost > kStaticBatchMaxIndices) break;
        indices += cost;
      }
      DrawStaticBatch(items + at, end - at, run);
      at = end;
      continue;
    }
    if (run.dynamicBatching && QualifiesForDynamic(head, run)) {
      const int32_t topology = SubMeshOf(head).topology;
      uint32_t vertices = SubMeshOf(head).vertexCount;
      uint32_t indices = BatchIndexCost(SubMeshOf(head), true);
      for (; end < count; ++end) {
        const BatchItem& next = items[end];
        if (!QualifiesForDynamic(next, run) || SubMeshOf(next).topology != topology ||
            !SameBatchLayout(head, next, run.channelMask))
          break;
        const uint32_t moreVertices = SubMeshOf(next).vertexCount;
        const uint32_t moreIndices = BatchIndexCost(SubMeshOf(next), false);
        if (vertices + moreVertices > kDynamicBatchMaxTotalVertices || indices + moreIndices > kDynamicBatchMaxTotalIndices)
          break;
        vertices += moreVertices;
        indices += moreIndices;
      }
      if (end - at >= 2 && DrawDynamicBatch(items + at, end - at, run, vertices, indices)) {
        at = end;
        continue;
      }
    }
    for (int i = at; i < end; ++i) DrawSingle(items[i], run);
    at = end;
  }
}

// Gathers the items (on the stack for short runs) and draws them.
template <class Fill>
void GatherAndDraw(const BatchInstanceList& list, const BatchRun& run, Fill fill) {
  if (list.count <= 0 || list.instances == nullptr) return;
  BatchItem local[kLocalItems];
  dynamic_array<BatchItem> heap(kMemTempAlloc);
  BatchItem* items = local;
  if (list.count > kLocalItems) {
    heap.resize_uninitialized(static_cast<size_t>(list.count));
    items = heap.data();
  }
  for (int32_t i = 0; i < list.count; ++i) {
    BatchItem& item = items[i];
    item = BatchItem{&list.instances[i], nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0};
    fill(item);
    // A mesh without submeshes draws nothing; a subset past the last submesh draws the last.
    if (item.shared != nullptr) {
      const size_t submeshes = item.shared->m_SubMeshes.size();
      if (submeshes == 0) {
        item.shared = nullptr;
      } else {
        item.submesh = std::min(static_cast<uint32_t>(item.instance->subsetIndex), static_cast<uint32_t>(submeshes - 1));
      }
    }
  }
  DrawRun(items, list.count, run);
}

void FillFromRenderer(BatchItem& item) {
  auto* renderer = static_cast<MeshRenderer*>(item.instance->renderer);
  Mesh* mesh = renderer != nullptr ? renderer->GetCachedMesh() : nullptr;
  if (mesh == nullptr) return;
  Mesh* additional = renderer->GetAdditionalVertexStreams();
  // The batch reads the device buffers: pending changes go up first, as a single draw would send them.
  for (Mesh* m : {mesh, additional})
    if (m != nullptr && (m->GetStateFlags() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)) != 0) m->UploadToDevice();
  item.mesh = mesh;
  item.additional = additional;
  item.shared = &mesh->GetWritableSharedData();
  item.rendering = const_cast<SharedMeshRenderingData*>(&mesh->GetRenderingData());
  item.extra = additional;
  item.staticKey = renderer->GetStaticBatchMeshID();
}

// A sprite's handful of indices with the batch's vertex offset added, eight or four at a time: the
// output pointers are read through references, so a plain loop reloads them at every index.
void AppendOffsetIndices(uint16_t* out, const uint16_t* in, uint32_t count, uint32_t offset) {
  if (offset == 0) {
    if (count != 0) std::memcpy(out, in, static_cast<size_t>(count) * 2);
    return;
  }
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128i add = _mm_set1_epi16(static_cast<short>(offset));
  for (; i + 8 <= count; i += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(v, add));
  }
  if (i + 4 <= count) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(v, add));
    i += 4;
  }
#endif
  for (; i < count; ++i) out[i] = static_cast<uint16_t>(in[i] + offset);
}

}  // namespace

uint32_t GetBatchChannelMask(uint32_t sourceChannels) {
  const uint32_t texCoords = sourceChannels & kTexCoordChannelsMask;
  if (texCoords == 0) return sourceChannels;
  const uint32_t lowest = texCoords & (~texCoords + 1);
  const uint32_t highest = 1u << (31 - std::countl_zero(texCoords));
  return sourceChannels | ((highest << 1) - lowest);
}

bool CanBatchDynamically(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount) {
  return vertexCount <= kDynamicBatchMaxVertices && mesh.GetVertexData().GetDataPtr() != nullptr &&
         vertexCount * static_cast<uint32_t>(std::popcount(channelMask)) <= kDynamicBatchMaxAttributes;
}

void RenderMeshRendererBatch(const BatchInstanceList& instances, const ChannelAssigns& channels,
                             bool sharedProperties) {
  if (instances.count <= 0 || instances.instances == nullptr) return;
  const auto* firstRenderer = static_cast<const MeshRenderer*>(instances.instances[0].renderer);
  const BatchRun run{channels,
                     channels.GetSourceMap(),
                     GetBatchChannelMask(channels.GetSourceMap()),
                     nullptr,
                     firstRenderer != nullptr ? firstRenderer->GetCustomProperties() : nullptr,
                     sharedProperties,
                     instances.dynamicBatching != 0};
  GatherAndDraw(instances, run, &FillFromRenderer);
}

void RenderMeshNodeBatch(RendererDrawQueue& queue, const BatchInstanceList& instances, const ChannelAssigns& channels,
                         bool sharedProperties) {
  if (instances.count <= 0 || instances.instances == nullptr) return;
  const RendererDrawRecord& firstRecord = queue.GetRecord(instances.instances[0].node);
  const BatchRun run{channels,
                     channels.GetSourceMap(),
                     GetBatchChannelMask(channels.GetSourceMap()),
                     &queue,
                     firstRecord.customProperties,
                     sharedProperties,
                     instances.dynamicBatching != 0};
  GatherAndDraw(instances, run, [&queue](BatchItem& item) {
    // An instance that names no record is drawn from its renderer.
    if (item.instance->node < 0 || item.instance->node >= queue.GetRecordCount()) {
      FillFromRenderer(item);
      return;
    }
    const RendererDrawRecord& record = queue.GetRecord(item.instance->node);
    if (record.customDataOffset < 0) return;
    const auto* data =
        reinterpret_cast<const MeshRenderNodeData*>(queue.GetData(static_cast<uint32_t>(record.customDataOffset)));
    if (data->sharedData == nullptr || data->renderingData == nullptr) return;
    item.nodeData = data;
    item.shared = data->sharedData;
    item.rendering = data->renderingData;
    item.extra = data->additionalRenderingData != nullptr ? static_cast<const void*>(data->additionalRenderingData)
                                                          : static_cast<const void*>(data->skinnedVertexBuffer);
    item.staticKey = record.staticBatchKey;
  });
}

void AppendSpriteBatchGeometry(uint8_t*& vertexOut, uint16_t*& indexOut, uint32_t channelFlags, const Matrix4x4f& matrix,
                               const SpriteVertex* vertices, uint32_t vertexCount, const uint16_t* indices,
                               uint32_t indexCount, uint32_t color, uint32_t indexOffset) {
  const bool normal = (channelFlags >> kShaderChannelNormal & 1) != 0;
  const bool tangent = (channelFlags >> kShaderChannelTangent & 1) != 0;
  uint32_t stride = 24;
  if (vertexCount != 0) {
    const void* begin = vertices;
    const void* end = vertices + vertexCount;
    if (normal && tangent) {
      TransformSpriteVerticesNormalTangent(begin, end, matrix, vertexOut, color);
      stride = 52;
    } else if (normal) {
      TransformSpriteVerticesNormal(begin, end, matrix, vertexOut, color);
      stride = 36;
    } else if (!tangent) {
      TransformSpriteVertices(begin, end, matrix, vertexOut, color);
    } else {
      // Tangent without normal: position, colour, uv, then the tangent the other layouts carry (the
      // matrix's x axis, handedness -1).
      const float tangentValue[4] = {matrix.Get(0, 0), matrix.Get(1, 0), matrix.Get(2, 0), -1.0f};
      uint8_t* out = vertexOut;
      for (uint32_t i = 0; i < vertexCount; ++i) {
        const Vector3f p = matrix.MultiplyPoint3(vertices[i].pos);
        std::memcpy(out, &p, 12);
        std::memcpy(out + 12, &color, 4);
        std::memcpy(out + 16, &vertices[i].uv, 8);
        std::memcpy(out + 24, tangentValue, 16);
        out += 40;
      }
      stride = 40;
    }
  }
  vertexOut += static_cast<size_t>(vertexCount) * stride;
  AppendOffsetIndices(indexOut, indices, indexCount, indexOffset);
  indexOut += indexCount;
}

void AppendQuadIndices(uint16_t* out, const uint16_t* pattern, uint32_t count, uint32_t first) {
#if defined(__SSE2__)
  uint16_t padded[8] = {pattern[0], pattern[1], pattern[2], pattern[3], pattern[4], pattern[5], 0, 0};
  __m128i v = _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(padded)),
                            _mm_set1_epi16(static_cast<short>(first)));
  const __m128i four = _mm_set1_epi16(4);
  uint32_t k = 0;
  if (count >= 8) {
    // Eight quads are 48 indices, six full 16-byte stores: two narrow stores a quad took as long as the
    // quad's vertices. The group is laid out quad by quad, each 16-byte write running two indices into
    // the next quad's place (the last into two spare ones).
    uint16_t group[50];
    for (int q = 0; q < 8; ++q, v = _mm_add_epi16(v, four))
      _mm_storeu_si128(reinterpret_cast<__m128i*>(group + 6 * q), v);
    // Six named registers: as an array the compiler kept them on the stack.
    const auto load = [&group](int w) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 8 * w)); };
    __m128i w0 = load(0), w1 = load(1), w2 = load(2), w3 = load(3), w4 = load(4), w5 = load(5);
    const __m128i step = _mm_set1_epi16(32);
    for (; k + 8 <= count; k += 8, out += 48) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), w0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), w1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), w2);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 24), w3);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), w4);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 40), w5);
      w0 = _mm_add_epi16(w0, step);
      w1 = _mm_add_epi16(w1, step);
      w2 = _mm_add_epi16(w2, step);
      w3 = _mm_add_epi16(w3, step);
      w4 = _mm_add_epi16(w4, step);
      w5 = _mm_add_epi16(w5, step);
    }
    // v is now quad 8's; the remainder starts at quad k.
    v = _mm_add_epi16(v, _mm_set1_epi16(static_cast<short>(4 * (k - 8))));
  }
  for (; k < count; ++k, out += 6) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
    _mm_storeu_si32(out + 4, _mm_srli_si128(v, 8));
    v = _mm_add_epi16(v, four);
  }
#else
  for (uint32_t k = 0; k < count; ++k, out += 6)
    for (int i = 0; i < 6; ++i) out[i] = static_cast<uint16_t>(pattern[i] + first + 4 * k);
#endif
}
