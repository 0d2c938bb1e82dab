#include "Runtime/UI/CanvasBatchGeneration.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>

#include "Runtime/Foundation/Math/SimdKernelHelpers.h"
#endif

#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"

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

// Every item is read for its first line, and for the geometry write its matrix's line too.
static_assert(offsetof(CanvasBatchItem, groupAlpha) + sizeof(float) <= 64 && offsetof(CanvasBatchItem, matrix) == 64 &&
              sizeof(Matrix4x4f) == 64);

void PrefetchItem(const CanvasBatchItem* item) { __builtin_prefetch(item); }
void PrefetchItemAndMatrix(const CanvasBatchItem* item) {
  __builtin_prefetch(item);
  __builtin_prefetch(&item->matrix);
}

uint8_t ToByte(float v) {
  // NaN becomes 0 rather than an undefined conversion.
  const float clamped = v >= 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f);
  return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

ColorRGBA32 ColorBytes(const ColorRGBAf& c) { return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)}; }

#if !defined(__SSE2__)
// A vertex's field at offset, a component at a time from the registers that hold it (the form for
// machines without the vector stores below).
void Store(uint8_t* vertex, size_t offset, float value) { std::memcpy(vertex + offset, &value, sizeof(float)); }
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
#endif

// What decides whether an item may join a draw call without its clip rectangle, as two words: material
// and texture, then the alpha-only, clipping and placeholder flags (the byte after them is padding and
// masked off). Two items give the same words exactly when those five fields agree.
struct JoinKey {
  uint64_t ids;
  uint32_t flags;
};
static_assert(offsetof(CanvasBatchItem, materialID) == 0 && offsetof(CanvasBatchItem, textureID) == 4 &&
              offsetof(CanvasBatchItem, alphaOnly) == 8 && offsetof(CanvasBatchItem, clipping) == 9 &&
              offsetof(CanvasBatchItem, placeholder) == 10);

JoinKey JoinKeyOf(const CanvasBatchItem& item) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&item);
  JoinKey key;
  std::memcpy(&key.ids, bytes, sizeof(key.ids));
  std::memcpy(&key.flags, bytes + 8, sizeof(key.flags));
  // The three flag bytes kept, whichever end of the word holds them.
  constexpr uint8_t kFlagBytes[4] = {0xFF, 0xFF, 0xFF, 0};
  uint32_t mask;
  std::memcpy(&mask, kFlagBytes, sizeof(mask));
  key.flags &= mask;
  return key;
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

// canvasAlpha is the canvas's alpha byte / 255.
ColorRGBAf ColorMultiplier(const CanvasBatchItem& item, float canvasAlpha, bool linear) {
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
  return {r * cr, g * cg, b * cb, canvasAlpha * item.color.a * item.groupAlpha};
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

namespace {

// The sub-batch of an item in a draw call from baseVertex.
template <bool kLinear>
void PutSubBatch(CanvasSubBatch& sub, const CanvasBatchItem& item, uint32_t baseVertex, float canvasAlpha) {
  sub.item = &item;
  sub.baseVertex = baseVertex;
  if constexpr (kLinear) {
    sub.colorMultiplier = ColorMultiplier(item, canvasAlpha, true);
  } else {
    // The canvas colour is white and stays so in gamma space: the multiplier's colour is the item's as
    // it lies (times one, which changes no value), then its alpha.
    std::memcpy(&sub.colorMultiplier, &item.color, sizeof(sub.colorMultiplier));
    sub.colorMultiplier.a = canvasAlpha * item.color.a * item.groupAlpha;
  }
}

// The batches, built once for each colour space so that no item asks which. Flattened: left to itself the
// compiler calls out for each draw call's push.
template <bool kLinear>
__attribute__((flatten)) void BuildBatches(const std::vector<const CanvasBatchItem*>& sorted, float canvasAlpha, CanvasBatches& out) {
  out.ranges.clear();
  out.drawCalls.clear();
  const size_t n = sorted.size();
  // Sub-batches are written in place and the vector cut to their count at the end: cleared and grown
  // again, it would construct every element once more each frame.
  if (out.subBatches.size() < n) out.subBatches.resize(n);
  CanvasSubBatch* const subs = out.subBatches.data();
  size_t subCount = 0;
  const CanvasBatchItem* const* const items = sorted.data();
  const float scaled = std::floor(canvasAlpha * 255.0f + 0.5f);
  const uint8_t alphaByte = scaled >= 255.0f ? 255 : (scaled > 0.0f ? static_cast<uint8_t>(scaled) : 0);
  const float canvasAlphaScale = alphaByte / 255.0f;
  uint32_t I = 0, V = 0;
  size_t next = 0;
  while (next < n) {
    const CanvasBatchItem& first = *items[next];
    if (first.placeholder) {
      out.ranges.push_back({1, 0, static_cast<int32_t>(out.drawCalls.size()), 0});
      ++next;
      continue;
    }
    const int32_t material = first.materialID;
    CanvasBatchRange range{0, material, static_cast<int32_t>(out.drawCalls.size()), 0};
    while (next < n && !items[next]->placeholder && items[next]->materialID == material) {
      const CanvasBatchItem& head = *items[next];
      CanvasDrawCall call{head.textureID, head.alphaOnly, head.clipping, {0, 0, 0, 0}, 2 * I, 0, V, 0};
      std::memcpy(call.clipRect, head.clipRect, sizeof(call.clipRect));
      // What decides joining the call, in locals: the sub-batch stores could otherwise alias the head.
      const JoinKey joins = JoinKeyOf(head);
      const bool clipping = head.clipping;
      uint32_t callVertices = 0;
      // The head always joins; each later item while it can share the call and the call stays within
      // 65535 vertices.
      for (;;) {
        if (next + kPrefetchAhead < n) PrefetchItem(items[next + kPrefetchAhead]);
        const CanvasBatchItem& y = *items[next];
        PutSubBatch<kLinear>(subs[subCount++], y, call.baseVertex, canvasAlphaScale);
        callVertices += y.vertexCount;
        V += y.vertexCount;
        I += y.indexCount;
        if (++next == n) break;
        const CanvasBatchItem& z = *items[next];
        // The head is no placeholder, so equal words also mean z is none.
        const JoinKey zJoins = JoinKeyOf(z);
        if (((zJoins.ids ^ joins.ids) | (zJoins.flags ^ joins.flags)) != 0 || (clipping && !SameDrawCall(head, z)) ||
            callVertices + z.vertexCount > kCanvasMaxDrawCallVertices)
          break;
      }
      call.indexCount = I - call.firstIndexByte / 2;
      call.vertexCount = V - call.baseVertex;
      out.drawCalls.push_back(call);
      ++range.drawCallCount;
    }
    out.ranges.push_back(range);
  }
  out.subBatches.resize(subCount);
  out.vertexCount = V;
  out.indexCount = I;
}

}  // namespace

void BuildCanvasBatches(const std::vector<const CanvasBatchItem*>& sorted, float canvasAlpha, bool linear,
                        CanvasBatches& out) {
  if (linear)
    BuildBatches<true>(sorted, canvasAlpha, out);
  else
    BuildBatches<false>(sorted, canvasAlpha, out);
}

namespace {

// The 16-bit indices of a sub-batch, each moved by shift: eight, four or two at a time where the machine
// has the registers, the rest one by one.
void WriteShiftedIndices(const uint16_t* source, uint32_t count, uint32_t shift, uint8_t* out) {
  uint32_t k = 0;
#if defined(__SSE2__)
  const __m128i add = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(shift)));
  if (count == 6) {
    // A quad's six, the usual case, without the general path's tests: four and then two.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source)), add));
    uint32_t pair;
    std::memcpy(&pair, source + 4, 4);
    pair = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi16(_mm_cvtsi32_si128(static_cast<int32_t>(pair)), add)));
    std::memcpy(out + 8, &pair, 4);
    return;
  }
  for (; k + 8 <= count; k += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + static_cast<size_t>(k) * 2),
                     _mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + k)), add));
  if (k + 4 <= count) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<size_t>(k) * 2),
                     _mm_add_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + k)), add));
    k += 4;
  }
  // A quad's last two indices as one 32-bit piece.
  if (k + 2 <= count) {
    uint32_t pair;
    std::memcpy(&pair, source + k, 4);
    pair = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi16(_mm_cvtsi32_si128(static_cast<int32_t>(pair)), add)));
    std::memcpy(out + static_cast<size_t>(k) * 2, &pair, 4);
    k += 2;
  }
#endif
  for (; k < count; ++k) {
    uint16_t index;
    std::memcpy(&index, source + k, 2);
    index = static_cast<uint16_t>(shift + index);
    std::memcpy(out + static_cast<size_t>(k) * 2, &index, 2);
  }
}

// What every vertex of a sub-batch starts as: its missing channels' values.
struct VertexDefaults {
  Vector3f normal;
  ColorRGBA32 color;
  Vector4f tangent;
};

// One vertex's channels after the sub-batch's transform: those the mesh lacks keep the defaults.
struct VertexChannels {
  Vector3f normal;
  float colorBits;  // the four colour bytes, moved as one float's bits
  Vector2f uv0, uv1;
  Vector4f tangent;
};

VertexChannels TransformedChannels(const CanvasMeshView& mesh, const Matrix4x4f& M, float divide, const ColorRGBAf& m,
                                   bool linear, uint32_t s, const VertexDefaults& defaults) {
  VertexChannels v;
  v.normal = mesh.normals != nullptr ? M.MultiplyVector3(Read(mesh.normals, mesh.normalStride, s)) / divide : defaults.normal;
  ColorRGBA32 color = defaults.color;
  if (mesh.colors != nullptr) {
    const ColorRGBA32 b = Read(mesh.colors, mesh.colorStride, s);
    ColorRGBAf c(b.r / 255.0f, b.g / 255.0f, b.b / 255.0f, b.a / 255.0f);
    if (linear) {
      c.r = GammaToLinearSpace(c.r);
      c.g = GammaToLinearSpace(c.g);
      c.b = GammaToLinearSpace(c.b);
    }
    color = ColorBytes(ColorRGBAf(c.r * m.r, c.g * m.g, c.b * m.b, c.a * m.a));
  }
  std::memcpy(&v.colorBits, &color, sizeof(float));
  v.uv0 = mesh.uv0 != nullptr ? Read(mesh.uv0, mesh.uv0Stride, s) : Vector2f(0, 0);
  v.uv1 = mesh.uv1 != nullptr ? Read(mesh.uv1, mesh.uv1Stride, s) : Vector2f(0, 0);
  if (mesh.tangents != nullptr) {
    const Vector4f t = Read(mesh.tangents, mesh.tangentStride, s);
    const Vector3f tv = M.MultiplyVector3(Vector3f(t.x, t.y, t.z)) / divide;
    v.tangent = Vector4f(tv.x, tv.y, tv.z, t.w);
  } else {
    v.tangent = defaults.tangent;
  }
  return v;
}

#if defined(__SSE2__)
// A vertex goes out as four 16-byte stores at offsets 0, 12, 28 and 44, built in registers: the
// position's store carries a fourth lane of no meaning that the store after it, of the normal, colour
// and nothing else, writes over. A vertex assembled in memory would be read back by wide loads over the
// narrow stores that made it, and one store per float would bind the loop to the store port.
struct VertexRegisters {
  __m128 b, c, d;  // (normal, colour), (uv0, uv1), tangent
};

VertexRegisters RegistersOf(const VertexChannels& v) {
  return {_mm_set_ps(v.colorBits, v.normal.z, v.normal.y, v.normal.x), _mm_set_ps(v.uv1.y, v.uv1.x, v.uv0.y, v.uv0.x),
          _mm_set_ps(v.tangent.w, v.tangent.z, v.tangent.y, v.tangent.x)};
}

// The registers of a vertex that has nothing but its position, built straight from the defaults.
VertexRegisters DefaultRegisters(const VertexDefaults& d) {
  float colorBits;
  std::memcpy(&colorBits, &d.color, sizeof(colorBits));
  return {_mm_set_ps(colorBits, d.normal.z, d.normal.y, d.normal.x), _mm_setzero_ps(),
          _mm_set_ps(d.tangent.w, d.tangent.z, d.tangent.y, d.tangent.x)};
}

// Columns 0 to 3 of M times the point at `source` in the same order of operations as MultiplyPoint3, so
// lanes 0 to 2 hold the same bits. Each coordinate is splat by one broadcast load in the AVX build.
template <bool kBroadcast>
inline __m128 PositionLanes(const __m128 (&columns)[4], const uint8_t* source) {
  using simd_kernels::LoadSplatAs;
  return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(columns[0], LoadSplatAs<kBroadcast>(source)),
                                          _mm_mul_ps(columns[1], LoadSplatAs<kBroadcast>(source + 4))),
                               _mm_mul_ps(columns[2], LoadSplatAs<kBroadcast>(source + 8))),
                    columns[3]);
}

// The stores in this order: the normal's store must come after the position's.
inline void StoreVertex(uint8_t* out, __m128 position, const VertexRegisters& r) {
  _mm_storeu_ps(reinterpret_cast<float*>(out), position);
  _mm_storeu_ps(reinterpret_cast<float*>(out + 12), r.b);
  _mm_storeu_ps(reinterpret_cast<float*>(out + 28), r.c);
  _mm_storeu_ps(reinterpret_cast<float*>(out + 44), r.d);
}
#else
inline void StoreVertex(uint8_t* out, const Vector3f& position, const VertexChannels& v) {
  Store(out, offsetof(CanvasVertex, position), position);
  Store(out, offsetof(CanvasVertex, normal), v.normal);
  std::memcpy(out + offsetof(CanvasVertex, color), &v.colorBits, sizeof(float));
  Store(out, offsetof(CanvasVertex, uv0), v.uv0);
  Store(out, offsetof(CanvasVertex, uv1), v.uv1);
  Store(out, offsetof(CanvasVertex, tangent), v.tangent);
}
#endif

// The geometry write, built twice from this source like the vertex kernels: as plain SSE2 and, in the
// AVX entry below, with the AVX encoding (the same multiplies and adds in the same order, so the same
// bytes).
template <bool kBroadcast>
inline void WriteGeometry(const CanvasBatches& batches, bool linear, uint8_t* vOut, uint8_t* iOut) {
  uint32_t v = 0, i = 0;
  const CanvasSubBatch* const subs = batches.subBatches.data();
  const size_t subCount = batches.subBatches.size();
  float lastSquared = std::numeric_limits<float>::quiet_NaN(), divide = 1.0f;
  VertexDefaults defaults{};
  bool haveDefaults = false;
  const CanvasMeshView* lastMesh = nullptr;
  bool positionsOnly = false;
  size_t positionStride = sizeof(Vector3f);
#if defined(__SSE2__)
  __m128i lastAxes[3] = {}, lastMultiplier = _mm_setzero_si128();
  VertexRegisters shared{};
#else
  float lastAxes[12] = {}, lastMultiplier[4] = {};
#endif
  for (size_t j = 0; j < subCount; ++j) {
    if (j + kPrefetchAhead < subCount) PrefetchItemAndMatrix(subs[j + kPrefetchAhead].item);
    const CanvasSubBatch& sub = subs[j];
    const CanvasBatchItem& item = *sub.item;
    const CanvasMeshView& mesh = *item.mesh;
    const Matrix4x4f& M = item.matrix;
    const ColorRGBAf& m = sub.colorMultiplier;
    // Neighbouring elements mostly share their rotation, scale and colour: what a missing channel gives
    // is worked out again only when the bits of the matrix's axes or of the colour multiplier change.
    const float* columnData = M.GetPtr();
#if defined(__SSE2__)
    const __m128 columns[4] = {_mm_loadu_ps(columnData), _mm_loadu_ps(columnData + 4), _mm_loadu_ps(columnData + 8),
                               _mm_loadu_ps(columnData + 12)};
    const __m128i multiplierBits = _mm_castps_si128(_mm_loadu_ps(&m.r));
    const __m128i same =
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(columns[0]), lastAxes[0]), _mm_cmpeq_epi32(_mm_castps_si128(columns[1]), lastAxes[1])),
                      _mm_and_si128(_mm_cmpeq_epi32(_mm_castps_si128(columns[2]), lastAxes[2]), _mm_cmpeq_epi32(multiplierBits, lastMultiplier)));
    const bool reuse = haveDefaults && _mm_movemask_epi8(same) == 0xFFFF;
#else
    const bool reuse = haveDefaults && std::memcmp(lastAxes, columnData, sizeof(lastAxes)) == 0 &&
                       std::memcmp(lastMultiplier, &m, sizeof(lastMultiplier)) == 0;
#endif
    if (!reuse) {
      // The x axis's length only when its square changes.
      const float squared = SqrMagnitude(M.GetAxis(0));
      if (!(squared == lastSquared)) {
        lastSquared = squared;
        const float length = std::sqrt(squared);
        divide = length > 1e-6f ? length : 1.0f;
      }
      defaults.normal = M.MultiplyVector3(Vector3f(0, 0, -1)) / divide;
      defaults.color = ColorBytes(ColorRGBAf(m.r, m.g, m.b, m.a));
      const Vector3f tangent = M.MultiplyVector3(Vector3f(1, 0, 0)) / divide;
      defaults.tangent = Vector4f(tangent.x, tangent.y, tangent.z, -1.0f);
      haveDefaults = true;
#if defined(__SSE2__)
      shared = DefaultRegisters(defaults);
      for (int c = 0; c < 3; ++c) lastAxes[c] = _mm_castps_si128(columns[c]);
      lastMultiplier = multiplierBits;
#else
      std::memcpy(lastAxes, columnData, sizeof(lastAxes));
      std::memcpy(lastMultiplier, &m, sizeof(lastMultiplier));
#endif
    }
    // Positions only, the usual case of quads built without the other channels: every vertex shares
    // everything but its position. Neighbouring elements mostly share their mesh, so what it has is
    // asked again only when the mesh changes.
    if (&mesh != lastMesh) {
      lastMesh = &mesh;
      positionsOnly = mesh.normals == nullptr && mesh.colors == nullptr && mesh.uv0 == nullptr && mesh.uv1 == nullptr &&
                      mesh.tangents == nullptr;
      positionStride = mesh.positionStride != 0 ? mesh.positionStride : sizeof(Vector3f);
    }
    uint8_t* out = vOut + static_cast<size_t>(v) * sizeof(CanvasVertex);
#if defined(__SSE2__)
    const uint8_t* position = reinterpret_cast<const uint8_t*>(mesh.positions) + static_cast<size_t>(item.firstVertex) * positionStride;
    if (positionsOnly) {
      // A quad, the usual element, in straight code; other counts two vertices a step. The count in a
      // local: the vertex stores may alias anything, the item included, and would have it read again
      // each step.
      const uint32_t vertexCount = item.vertexCount;
      if (vertexCount == 4) {
        StoreVertex(out, PositionLanes<kBroadcast>(columns, position), shared);
        StoreVertex(out + sizeof(CanvasVertex), PositionLanes<kBroadcast>(columns, position + positionStride), shared);
        StoreVertex(out + 2 * sizeof(CanvasVertex), PositionLanes<kBroadcast>(columns, position + 2 * positionStride),
                    shared);
        StoreVertex(out + 3 * sizeof(CanvasVertex), PositionLanes<kBroadcast>(columns, position + 3 * positionStride),
                    shared);
      } else {
        uint32_t k = 0;
        for (; k + 2 <= vertexCount; k += 2, out += 2 * sizeof(CanvasVertex), position += 2 * positionStride) {
          StoreVertex(out, PositionLanes<kBroadcast>(columns, position), shared);
          StoreVertex(out + sizeof(CanvasVertex), PositionLanes<kBroadcast>(columns, position + positionStride), shared);
        }
        for (; k < vertexCount; ++k, out += sizeof(CanvasVertex), position += positionStride)
          StoreVertex(out, PositionLanes<kBroadcast>(columns, position), shared);
      }
    } else {
      for (uint32_t k = 0; k < item.vertexCount; ++k, out += sizeof(CanvasVertex), position += positionStride) {
        const VertexRegisters own = RegistersOf(TransformedChannels(mesh, M, divide, m, linear, item.firstVertex + k, defaults));
        StoreVertex(out, PositionLanes<kBroadcast>(columns, position), own);
      }
    }
#else
    (void)positionsOnly;
    (void)positionStride;
    for (uint32_t k = 0; k < item.vertexCount; ++k, out += sizeof(CanvasVertex)) {
      const uint32_t s = item.firstVertex + k;
      StoreVertex(out, M.MultiplyPoint3(Read(mesh.positions, mesh.positionStride, s)),
                  TransformedChannels(mesh, M, divide, m, linear, s, defaults));
    }
#endif
    WriteShiftedIndices(mesh.indices + item.firstIndex, item.indexCount, v - item.firstVertex - sub.baseVertex,
                        iOut + static_cast<size_t>(i) * 2);
    v += item.vertexCount;
    i += item.indexCount;
  }
}

#if defined(__SSE2__) && ORVEX_HAS_AVX_KERNELS
ORVEX_AVX_KERNEL void WriteGeometryAvx(const CanvasBatches& batches, bool linear, uint8_t* vOut, uint8_t* iOut) {
  WriteGeometry<true>(batches, linear, vOut, iOut);
}
#endif

}  // namespace

bool WriteCanvasGeometry(const CanvasBatches& batches, bool linear, void* vertices, void* indices) {
  if (vertices == nullptr || indices == nullptr) return false;
  auto* vOut = static_cast<uint8_t*>(vertices);
  auto* iOut = static_cast<uint8_t*>(indices);
#if defined(__SSE2__) && ORVEX_HAS_AVX_KERNELS
  if (simd_kernels::gUseAvx) {
    WriteGeometryAvx(batches, linear, vOut, iOut);
    return true;
  }
#endif
  WriteGeometry<false>(batches, linear, vOut, iOut);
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
