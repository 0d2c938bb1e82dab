#include "Runtime/UI/CanvasBatchGeneration.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Properties/ShaderPropertySheet.h"

namespace {

// Element s of a channel laid out stride bytes apart (0: packed), read without alignment assumptions.
template <class T>
T Read(const T* base, uint32_t stride, uint32_t s) {
  T value;
  std::memcpy(&value, reinterpret_cast<const uint8_t*>(base) + static_cast<size_t>(s) * (stride != 0 ? stride : sizeof(T)),
              sizeof(T));
  return value;
}

// Sorted items lie anywhere in the canvas's item array, which is larger than a core's cache for a big
// canvas: the items some places ahead are asked for early so that their fields are there when reached.
constexpr size_t kPrefetchAhead = 8;

void PrefetchItem(const CanvasBatchItem* item) {
  const char* bytes = reinterpret_cast<const char*>(item);
  for (size_t offset = 0; offset < sizeof(CanvasBatchItem); offset += 64) __builtin_prefetch(bytes + offset);
  __builtin_prefetch(bytes + sizeof(CanvasBatchItem) - 1);
}

uint8_t ToByte(float v) {
  // NaN becomes 0 rather than an undefined conversion.
  const float clamped = v >= 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
  return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

ColorRGBA32 ColorBytes(const ColorRGBAf& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

// A vertex's field at offset. Vectors are stored a component at a time from the registers that hold
// them; copied whole, they would first go through the stack.
void Store(uint8_t* vertex, size_t offset, float value) { std::memcpy(vertex + offset, &value, sizeof(float)); }
void Store(uint8_t* vertex, size_t offset, const ColorRGBA32& value) {
  std::memcpy(vertex + offset, &value, sizeof(value));
}
void Store(uint8_t* vertex, size_t offset, const Vector2f& value) {
  Store(vertex, offset, value.x);
  Store(vertex, offset + 4, value.y);
}
void Store(uint8_t* vertex, size_t offset, const Vector3f& value) {
  Store(vertex, offset, value.x);
  Store(vertex, offset + 4, value.y);
  Store(vertex, offset + 8, value.z);
}
void Store(uint8_t* vertex, size_t offset, const Vector4f& value) {
  Store(vertex, offset, value.x);
  Store(vertex, offset + 4, value.y);
  Store(vertex, offset + 8, value.z);
  Store(vertex, offset + 12, value.w);
}

bool SameDrawCall(const CanvasBatchItem& a, const CanvasBatchItem& b) {
  if (a.materialID != b.materialID || a.clipping != b.clipping || a.textureID != b.textureID ||
      a.alphaOnly != b.alphaOnly)
    return false;
  if (a.clipping)
    for (int k = 0; k < 4; ++k)
      if (!(std::fabs(a.clipRect[k] - b.clipRect[k]) <= 1e-6f)) return false;
  return true;
}

ColorRGBAf ColorMultiplier(const CanvasBatchItem& item, uint8_t canvasAlphaByte, bool linear) {
  float r = 1.0f, g = 1.0f, b = 1.0f;  // the canvas colour is white
  float cr = item.color.r, cg = item.color.g, cb = item.color.b;
  if (linear) {
    r = GammaToLinearSpace(r);
    g = GammaToLinearSpace(g);
    b = GammaToLinearSpace(b);
    cr = GammaToLinearSpace(cr);
    cg = GammaToLinearSpace(cg);
    cb = GammaToLinearSpace(cb);
  }
  return {r * cr, g * cg, b * cb, canvasAlphaByte / 255.0f * item.color.a * item.groupAlpha};
}

}  // namespace

ColorRGBA32 CanvasColorToBytes(const ColorRGBAf& c) { return ColorBytes(c); }

bool CanvasItemIsDrawn(const CanvasBatchItem& item) {
  if (item.placeholder) return true;
  return item.mesh != nullptr && item.vertexCount != 0 && item.indexCount != 0 &&
         item.vertexCount <= kCanvasMaxDrawCallVertices && !item.culled && item.groupAlpha > 0.0f &&
         item.color.a > 0.0f && item.loadedMaterial;
}

CanvasBatches BuildCanvasBatches(const std::vector<const CanvasBatchItem*>& sorted, float canvasAlpha, bool linear) {
  CanvasBatches out;
  BuildCanvasBatches(sorted, canvasAlpha, linear, out);
  return out;
}

void BuildCanvasBatches(const std::vector<const CanvasBatchItem*>& sorted, float canvasAlpha, bool linear,
                        CanvasBatches& out) {
  out.ranges.clear();
  out.drawCalls.clear();
  out.subBatches.clear();
  out.subBatches.reserve(sorted.size());
  const float scaled = std::floor(canvasAlpha * 255.0f + 0.5f);
  const uint8_t alphaByte = scaled >= 255.0f ? 255 : (scaled > 0.0f ? static_cast<uint8_t>(scaled) : 0);
  uint32_t I = 0, V = 0;
  size_t next = 0;
  while (next < sorted.size()) {
    const CanvasBatchItem& first = *sorted[next];
    if (first.placeholder) {
      out.ranges.push_back({1, 0, static_cast<int32_t>(out.drawCalls.size()), 0});
      ++next;
      continue;
    }
    CanvasBatchRange range{0, first.materialID, static_cast<int32_t>(out.drawCalls.size()), 0};
    while (next < sorted.size() && !sorted[next]->placeholder && sorted[next]->materialID == range.materialID) {
      const CanvasBatchItem& head = *sorted[next];
      CanvasDrawCall call{head.textureID, head.alphaOnly, head.clipping, {0, 0, 0, 0}, 2 * I, 0, V, 0};
      std::memcpy(call.clipRect, head.clipRect, sizeof(call.clipRect));
      uint32_t callVertices = 0;
      bool firstOfCall = true;
      while (next < sorted.size()) {
        if (next + kPrefetchAhead < sorted.size()) PrefetchItem(sorted[next + kPrefetchAhead]);
        const CanvasBatchItem& y = *sorted[next];
        if (!firstOfCall && (y.placeholder || !SameDrawCall(head, y) ||
                             callVertices + y.vertexCount > kCanvasMaxDrawCallVertices))
          break;
        firstOfCall = false;
        out.subBatches.push_back({&y, call.baseVertex, ColorMultiplier(y, alphaByte, linear)});
        callVertices += y.vertexCount;
        V += y.vertexCount;
        I += y.indexCount;
        ++next;
      }
      call.indexCount = I - call.firstIndexByte / 2;
      call.vertexCount = V - call.baseVertex;
      out.drawCalls.push_back(call);
      ++range.drawCallCount;
    }
    out.ranges.push_back(range);
  }
  out.vertexCount = V;
  out.indexCount = I;
}

bool WriteCanvasGeometry(const CanvasBatches& batches, bool linear, void* vertices, void* indices) {
  if (vertices == nullptr || indices == nullptr) return false;
  auto* vOut = static_cast<uint8_t*>(vertices);
  auto* iOut = static_cast<uint8_t*>(indices);
  uint32_t v = 0, i = 0;
  const CanvasSubBatch* const subs = batches.subBatches.data();
  const size_t subCount = batches.subBatches.size();
  float lastSquared = std::numeric_limits<float>::quiet_NaN(), divide = 1.0f;
  for (size_t j = 0; j < subCount; ++j) {
    if (j + kPrefetchAhead < subCount) PrefetchItem(subs[j + kPrefetchAhead].item);
    const CanvasSubBatch& sub = subs[j];
    const CanvasBatchItem& item = *sub.item;
    const CanvasMeshView& mesh = *item.mesh;
    const Matrix4x4f& M = item.matrix;
    // The elements of a canvas mostly share one scale: the x axis's length is worked out again only when
    // its square changes.
    const float squared = SqrMagnitude(M.GetAxis(0));
    if (!(squared == lastSquared)) {
      lastSquared = squared;
      const float length = std::sqrt(squared);
      divide = length > 1e-6f ? length : 1.0f;
    }
    const ColorRGBAf& m = sub.colorMultiplier;
    // What a missing channel gives is the same for every vertex of the sub-batch: it is laid out once in
    // a prototype vertex, which every vertex starts as before its own channels are stored over it.
    // Fields are stored at their places: a whole vertex assembled on the stack and copied would be read
    // back in pieces wider than the stores that made it, and every read would wait for them.
    alignas(16) uint8_t prototype[sizeof(CanvasVertex)];
    const Vector3f normal = M.MultiplyVector3(Vector3f(0, 0, -1)) / divide;
    const Vector3f tangent = M.MultiplyVector3(Vector3f(1, 0, 0)) / divide;
    Store(prototype, offsetof(CanvasVertex, position), Vector3f(0, 0, 0));
    Store(prototype, offsetof(CanvasVertex, normal), normal);
    Store(prototype, offsetof(CanvasVertex, color), ColorBytes(ColorRGBAf(m.r, m.g, m.b, m.a)));
    Store(prototype, offsetof(CanvasVertex, uv0), Vector2f(0, 0));
    Store(prototype, offsetof(CanvasVertex, uv1), Vector2f(0, 0));
    Store(prototype, offsetof(CanvasVertex, tangent), Vector4f(tangent.x, tangent.y, tangent.z, -1.0f));
    uint8_t* out = vOut + static_cast<size_t>(v) * sizeof(CanvasVertex);
    for (uint32_t k = 0; k < item.vertexCount; ++k, out += sizeof(CanvasVertex)) {
      const uint32_t s = item.firstVertex + k;
      std::memcpy(out, prototype, sizeof(CanvasVertex));
      Store(out, offsetof(CanvasVertex, position), M.MultiplyPoint3(Read(mesh.positions, mesh.positionStride, s)));
      if (mesh.normals != nullptr)
        Store(out, offsetof(CanvasVertex, normal), M.MultiplyVector3(Read(mesh.normals, mesh.normalStride, s)) / divide);
      if (mesh.colors != nullptr) {
        const ColorRGBA32 b = Read(mesh.colors, mesh.colorStride, s);
        ColorRGBAf c(b.r / 255.0f, b.g / 255.0f, b.b / 255.0f, b.a / 255.0f);
        if (linear) {
          c.r = GammaToLinearSpace(c.r);
          c.g = GammaToLinearSpace(c.g);
          c.b = GammaToLinearSpace(c.b);
        }
        Store(out, offsetof(CanvasVertex, color), ColorBytes(ColorRGBAf(c.r * m.r, c.g * m.g, c.b * m.b, c.a * m.a)));
      }
      if (mesh.uv0 != nullptr) Store(out, offsetof(CanvasVertex, uv0), Read(mesh.uv0, mesh.uv0Stride, s));
      if (mesh.uv1 != nullptr) Store(out, offsetof(CanvasVertex, uv1), Read(mesh.uv1, mesh.uv1Stride, s));
      if (mesh.tangents != nullptr) {
        const Vector4f t = Read(mesh.tangents, mesh.tangentStride, s);
        const Vector3f tv = M.MultiplyVector3(Vector3f(t.x, t.y, t.z)) / divide;
        Store(out, offsetof(CanvasVertex, tangent), Vector4f(tv.x, tv.y, tv.z, t.w));
      }
    }
    const uint32_t shift = v - item.firstVertex - sub.baseVertex;
    const uint16_t* source = mesh.indices + item.firstIndex;
    uint8_t* indexOut = iOut + static_cast<size_t>(i) * 2;
    for (uint32_t k = 0; k < item.indexCount; ++k) {
      uint16_t index;
      std::memcpy(&index, source + k, 2);
      index = static_cast<uint16_t>(shift + index);
      std::memcpy(indexOut + static_cast<size_t>(k) * 2, &index, 2);
    }
    v += item.vertexCount;
    i += item.indexCount;
  }
  return true;
}

bool CommitCanvasGeometry(CanvasBatches& batches, bool linear, void* vertices, void* indices) {
  if (WriteCanvasGeometry(batches, linear, vertices, indices)) return false;
  // The buffers hold another generation's bytes or none: drawing these calls would show them.
  batches.ranges.clear();
  batches.drawCalls.clear();
  batches.subBatches.clear();
  return true;
}

CanvasMeshView CanvasMeshViewOf(const SharedMeshData& data) {
  const VertexData& vertices = data.m_VertexData;
  CanvasMeshView view;
  auto channel = [&](int index, uint8_t format, uint8_t dimension, uint32_t& stride) -> const void* {
    if (!vertices.HasChannel(index) || vertices.GetDataPtr() == nullptr) return nullptr;
    const ChannelInfo& info = vertices.GetChannel(index);
    if (info.format != format || info.dimension < dimension) return nullptr;
    stride = vertices.GetChannelStride(index);
    return vertices.GetDataPtr() + vertices.GetStream(info.stream).offset + info.offset;
  };
  view.positions = static_cast<const Vector3f*>(channel(kShaderChannelVertex, kChannelFormatFloat, 3, view.positionStride));
  view.normals = static_cast<const Vector3f*>(channel(kShaderChannelNormal, kChannelFormatFloat, 3, view.normalStride));
  view.colors = static_cast<const ColorRGBA32*>(channel(kShaderChannelColor, kChannelFormatColor, 4, view.colorStride));
  view.uv0 = static_cast<const Vector2f*>(channel(kShaderChannelTexCoord0, kChannelFormatFloat, 2, view.uv0Stride));
  view.uv1 = static_cast<const Vector2f*>(channel(kShaderChannelTexCoord1, kChannelFormatFloat, 2, view.uv1Stride));
  view.tangents = static_cast<const Vector4f*>(channel(kShaderChannelTangent, kChannelFormatFloat, 4, view.tangentStride));
  view.vertexCount = view.positions != nullptr ? vertices.GetVertexCount() : 0;
  view.indices = reinterpret_cast<const uint16_t*>(data.m_IndexBuffer.data());
  view.indexCount = data.GetIndexCount();
  return view;
}
