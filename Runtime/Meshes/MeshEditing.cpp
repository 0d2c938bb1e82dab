// The operations through which scripts and engine code replace a mesh's geometry, and the readers that
// extract its channels and indices. Each checks its input first, reports a refusal with the texts scripts
// know, and leaves the mesh as it was (its shared data may already be exclusive).
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"

namespace {

const char* const kOutOfBounds =
    "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";

void ReportOutOfBounds(const char* name) { ORVEX_LOG_ERROR(FormatString(kOutOfBounds, name).c_str()); }

// The set indexes the table unchecked, so it must be 0 to 3; SetUVs refuses other sets before it
// gets here.
const char* UVName(int set) {
  static const char* const kNames[4] = {"uv", "uv2", "uv3", "uv4"};
  return kNames[set];
}

// Copies count values of a plain array into a channel of the mesh laid out as format x dimension.
void CopyIntoChannel(const Mesh& mesh, int channel, uint8_t format, uint8_t dimension, const void* values,
                     uint32_t count, size_t valueSize) {
  // The source is tightly packed while the channel may be interleaved with others, so each side
  // advances by its own step. With 12-byte values and a stride of 24, value 2 is read at byte 24
  // and written at byte 48 of the range. The caller must already have given the channel this
  // format and dimension, because the bytes are copied without conversion.
  const MeshChannelRange range = mesh.GetChannelRange(channel, format, dimension);
  if (range.begin == nullptr) return;
  for (uint32_t i = 0; i < count; ++i)
    std::memcpy(range.begin + static_cast<size_t>(i) * range.stride, static_cast<const uint8_t*>(values) + i * valueSize,
                valueSize);
}

// Reads a channel converted into a plain array of format x dimension.
void ExtractChannel(const VertexData& data, int channel, uint8_t format, uint8_t dimension, void* out) {
  // A temporary vertex data object is laid over the caller's array, so the ordinary channel copy
  // does the conversion. The array needs room for one value per vertex of the mesh.
  VertexData external;
  external.InitExternalChannel(out, data.GetVertexCount(), channel, ChannelFormat{format, dimension});
  VertexData::CopyChannels(data.GetVertexCount(), 1u << channel, data, external);
  // The memory belongs to the caller, so the temporary has to let go of it before it is destroyed.
  external.ForgetExternalData();
}

}  // namespace

// Replaces the positions and, when the count differs, resizes the other channels along with them.
// Both refusals come before the data is unshared, so they change nothing at all.
void Mesh::SetVertices(const Vector3f* positions, uint32_t count) {
  if (count > kMaxVertexCount) {
    ORVEX_LOG_ERROR_OBJECT("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
    return;
  }
  const uint32_t oldCount = GetVertexCount();
  // Growing cannot strand an index, so the whole index buffer is scanned only when the mesh
  // shrinks. Going from 4 vertices to 3 is refused if any index is 3.
  if (count < oldCount) {
    const SharedMeshData& shared = *m_SharedData;
    for (uint32_t i = 0; i < shared.GetIndexCount(); ++i) {
      if (shared.GetIndex(i) >= count) {
        ORVEX_LOG_ERROR_OBJECT(
            "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the "
            "triangles array.",
            GetInstanceID());
        return;
      }
    }
  }
  // Other meshes may hold the same shared data, so it is made exclusive before the first write;
  // otherwise the edit would show up in them too.
  UnshareMeshData();
  if (count != oldCount) {
    // The position channel is added to the mask because a mesh without vertices may not have one
    // yet. If the resize fails, neither positions nor bounds are touched.
    if (!ResizeVertices(count, GetAvailableChannels() | 1u << kShaderChannelVertex, 0, kDefaultChannelFormats)) return;
    // The added vertices have no values in the channels the caller did not supply, so these get
    // defaults. Growing from 4 to 6 fills vertices 4 and 5; positions are left out because the
    // copy below overwrites them all.
    if (oldCount != 0 && count > oldCount)
      m_SharedData->m_VertexData.SetDefaultValues(oldCount, count - oldCount,
                                                  GetAvailableChannels() & ~(1u << kShaderChannelVertex));
  }
  const ChannelInfo& position = m_SharedData->m_VertexData.GetChannel(kShaderChannelVertex);
  // The positions may be stored in another format or dimension. The raw copy writes 12 bytes per
  // vertex, so the channel has to be three floats first.
  if (position.format != kChannelFormatFloat || position.dimension != 3)
    SetChannelFormat(kShaderChannelVertex, kChannelFormatFloat, 3);
  CopyIntoChannel(*this, kShaderChannelVertex, kChannelFormatFloat, 3, positions, count, sizeof(Vector3f));
  SetChannelsDirty(1u << kShaderChannelVertex, false);
  // With an unchanged count the bounds stay as they were and no bounds notification goes out.
  if (count != oldCount) {
    RecalculateBounds();
    NotifyBoundsChanged();
  }
}

namespace {

// Does the work of SetNormals and SetTangents. A null array or a count of 0 removes the channel;
// any other count must equal the vertex count. The state flags come in by reference because this
// is a free function that marks the mesh's vertices dirty.
template <class T>
void SetVectorChannel(Mesh& mesh, int channel, uint8_t dimension, const char* name, const T* values, uint32_t count,
                      uint8_t& stateFlags) {
  mesh.UnshareMeshData();
  if (values != nullptr && count > 0) {
    if (count != mesh.GetVertexCount()) {
      ReportOutOfBounds(name);
      return;
    }
    // The layout is changed only if the channel is absent or stored differently, so repeated calls
    // with the same kind of data just overwrite the values.
    const ChannelInfo& info = mesh.GetVertexData().GetChannel(channel);
    if (!mesh.GetVertexData().HasChannel(channel) || info.format != kChannelFormatFloat || info.dimension != dimension)
      mesh.SetChannelFormat(channel, kChannelFormatFloat, dimension);
    CopyIntoChannel(mesh, channel, kChannelFormatFloat, dimension, values, count, sizeof(T));
  } else {
    mesh.RemoveChannel(channel);
  }
  stateFlags |= Mesh::kVerticesDirty;
}

}  // namespace

void Mesh::SetNormals(const Vector3f* normals, uint32_t count) {
  SetVectorChannel(*this, kShaderChannelNormal, 3, "normals", normals, count, m_StateFlags);
  NotifyObjectUsers(Messages::kOnDidModifyMesh);
}

void Mesh::SetTangents(const Vector4f* tangents, uint32_t count) {
  SetVectorChannel(*this, kShaderChannelTangent, 4, "tangents", tangents, count, m_StateFlags);
  NotifyObjectUsers(Messages::kOnDidModifyMesh);
}

// The values are packed floats, dimension of them per vertex: with dimension 2, vertex 5 starts at
// float 10, which is byte 40. A set or dimension out of range is dropped without a message, before
// the data is unshared.
void Mesh::SetUVs(int set, const float* values, int dimension, uint32_t count) {
  if (set < 0 || set > 3 || dimension < 1 || dimension > 4) return;
  UnshareMeshData();
  const int channel = kShaderChannelTexCoord0 + set;
  // Removal marks the channel dirty too, since what was uploaded for it no longer matches the
  // mesh.
  if (values == nullptr || count == 0) {
    RemoveChannel(channel);
    SetChannelsDirty(1u << channel, false);
    return;
  }
  if (count != GetVertexCount()) {
    ReportOutOfBounds(UVName(set));
    return;
  }
  const auto d = static_cast<uint8_t>(dimension);
  const ChannelInfo& info = GetVertexData().GetChannel(channel);
  if (!GetVertexData().HasChannel(channel) || info.format != kChannelFormatFloat || info.dimension != d)
    SetChannelFormat(channel, kChannelFormatFloat, d);
  CopyIntoChannel(*this, channel, kChannelFormatFloat, d, values, count, sizeof(float) * d);
  SetChannelsDirty(1u << channel, false);
}

void Mesh::SetColors(const ColorRGBAf* colors, uint32_t count) {
  UnshareMeshData();
  // As with the other channels, an empty array means removal, while a wrong count is reported and
  // returns before the vertices are marked dirty.
  if (colors != nullptr && count > 0) {
    if (count != GetVertexCount()) {
      ReportOutOfBounds("colors");
      return;
    }
    SetChannelFormat(kShaderChannelColor, kChannelFormatFloat, 4);
    // The flag describes the byte order of packed colors. Float colors are written in the order
    // given, so a flag left from earlier packed colors must not survive.
    m_StateFlags &= ~kColorsInDeviceOrder;
    CopyIntoChannel(*this, kShaderChannelColor, kChannelFormatFloat, 4, colors, count, sizeof(ColorRGBAf));
  } else {
    RemoveChannel(kShaderChannelColor);
    m_StateFlags &= ~kColorsInDeviceOrder;
  }
  m_StateFlags |= kVerticesDirty;
  NotifyObjectUsers(Messages::kOnDidModifyMesh);
}

void Mesh::SetColors32(const ColorRGBA32* colors, uint32_t count) {
  UnshareMeshData();
  if (colors == nullptr || count == 0) {
    RemoveChannel(kShaderChannelColor);
    m_StateFlags &= ~kColorsInDeviceOrder;
  } else {
    if (count != GetVertexCount()) {
      ReportOutOfBounds("colors");
      return;
    }
    // Unlike SetColors, which keeps four floats per vertex, this stores the packed default format,
    // four bytes per vertex, so the source values can be copied as they are.
    SetChannelFormat(kShaderChannelColor, kDefaultChannelFormats[kShaderChannelColor].format,
                     kDefaultChannelFormats[kShaderChannelColor].dimension);
    if (GetGraphicsCaps().vertexColorOrderSwapped)
      m_StateFlags |= kColorsInDeviceOrder;
    else
      m_StateFlags &= ~kColorsInDeviceOrder;
    CopyIntoChannel(*this, kShaderChannelColor, kChannelFormatColor, 4, colors, count, sizeof(ColorRGBA32));
  }
  m_StateFlags |= kVerticesDirty;
  NotifyObjectUsers(Messages::kOnDidModifyMesh);
}

// Keeps the submeshes below the new count. Shrinking cuts the index buffer where the first dropped
// submesh begins, which relies on submeshes lying in the buffer in index order, as
// StoreSubMeshIndices lays them out.
void Mesh::SetSubMeshCount(uint32_t count, bool recalculateBounds) {
  UnshareMeshData();
  SharedMeshData& shared = *m_SharedData;
  const auto current = static_cast<uint32_t>(shared.m_SubMeshes.size());
  if (count == 0) {
    shared.m_IndexBuffer.clear();
    shared.m_SubMeshes.clear();
  } else if (count < current) {
    // A stored first byte past the buffer cuts nothing.
    const size_t cut = std::min<size_t>(shared.m_SubMeshes[count].firstByte, shared.m_IndexBuffer.size());
    shared.m_IndexBuffer.resize_uninitialized(cut);
    shared.m_SubMeshes.resize_initialized(count);
  } else if (count > current) {
    // Added submeshes are empty and all start at the end of the buffer, so a later SetIndices on
    // one of them inserts its indices there.
    SubMesh appended;
    appended.firstByte = static_cast<uint32_t>(shared.m_IndexBuffer.size());
    shared.m_SubMeshes.resize_initialized(count, appended);
    if (recalculateBounds) {
      RecalculateBounds();
      NotifyBoundsChanged();
    }
  }
}

// Replaces one submesh's indices. All checks run before the first write, so a bad index in the
// middle of the array does not leave the submesh half replaced. A null array with a count of 0 is
// accepted and empties the submesh.
bool Mesh::SetIndices(const void* indices, uint32_t count, uint32_t submesh, int32_t topology, uint32_t options) {
  UnshareMeshData();
  if (indices == nullptr && count != 0) {
    ORVEX_LOG_ERROR_OBJECT("failed setting triangles. triangles is NULL", GetInstanceID());
    return false;
  }
  if (submesh >= GetSubMeshCount()) {
    ORVEX_LOG_ERROR_OBJECT("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
    return false;
  }
  // Only triangle lists are held to a multiple: 8 indices are refused as triangles but pass for
  // another topology.
  if (topology == kPrimitiveTriangles && count % 3 != 0) {
    ORVEX_LOG_ERROR_OBJECT("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                           GetInstanceID());
    return false;
  }
  const bool sixteenBit = (options & kIndices16Bit) != 0;
  const uint32_t vertexCount = GetVertexCount();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t index = sixteenBit ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
    if (index >= vertexCount) {
      ORVEX_LOG_ERROR_OBJECT(FormatString("Failed setting triangles. Some indices are referencing out of bounds "
                                          "vertices. IndexCount: %d, VertexCount: %d",
                                          static_cast<int>(count), static_cast<int>(vertexCount))
                                 .c_str(),
                             GetInstanceID());
      return false;
    }
  }
  // The indices must be stored first, because the vertex range is read back from the index buffer
  // rather than from the caller's array.
  StoreSubMeshIndices(submesh, indices, count, sixteenBit, topology);
  UpdateSubMeshVertexRange(submesh);
  RecalculateSubMeshBounds(submesh);
  NotifyBoundsChanged();
  if ((options & kIndicesMarkCollisionChanged) != 0) MarkCollisionChanged();
  SetChannelsDirty(0, true);
  return true;
}

// Makes the submesh's part of the shared index buffer fit the new count, moves what follows it,
// and writes the indices. It checks neither the submesh nor the index values; SetIndices does that
// beforehand.
void Mesh::StoreSubMeshIndices(uint32_t submesh, const void* indices, uint32_t count, bool sixteenBit, int32_t topology) {
  SharedMeshData& shared = *m_SharedData;
  dynamic_array<uint8_t>& buffer = shared.m_IndexBuffer;
  SubMesh& sm = shared.m_SubMeshes[submesh];
  // A stored range past the buffer is clamped to it: what lies outside is absent.
  const size_t begin = std::min<size_t>(sm.firstByte, buffer.size());
  // The product is formed in 64 bits so that a huge stored count cannot wrap. A submesh claiming 6
  // indices at byte 12 of a 20-byte buffer owns 8 bytes, not 12.
  const size_t oldLength = std::min<size_t>(uint64_t{sm.indexCount} * 2, buffer.size() - begin);
  const size_t newLength = size_t{count} * 2;
  // Growing resizes before the move, so the tail has somewhere to go; shrinking moves first, so
  // the tail is not cut off. If submesh 0 goes from 6 indices to 9 in a 24-byte buffer, the buffer
  // becomes 30 bytes and the 12-byte tail moves from byte 12 to byte 18.
  if (newLength != oldLength) {
    const size_t tail = buffer.size() - begin - oldLength;
    const size_t size = buffer.size() - oldLength + newLength;
    if (newLength > oldLength) buffer.resize_initialized(size, 0);
    std::memmove(buffer.data() + begin + newLength, buffer.data() + begin + oldLength, tail);
    if (newLength < oldLength) buffer.resize_uninitialized(size);
  }
  sm.firstByte = static_cast<uint32_t>(begin);
  sm.indexCount = count;
  sm.topology = topology;
  // Each later submesh starts where the one before it ends, so the starts are rebuilt in ascending
  // order. In the example above, submesh 1 now starts at byte 18.
  for (size_t s = submesh + 1; s < shared.m_SubMeshes.size(); ++s)
    shared.m_SubMeshes[s].firstByte = shared.m_SubMeshes[s - 1].firstByte + 2 * shared.m_SubMeshes[s - 1].indexCount;
  uint8_t* out = buffer.data() + begin;
  for (uint32_t i = 0; i < count; ++i) {
    // Indices are kept as 16 bits whatever width came in, low byte first: 300 is 0x012C and is
    // stored as 0x2C, 0x01.
    const auto index = static_cast<uint16_t>(sixteenBit ? static_cast<const uint16_t*>(indices)[i]
                                                        : static_cast<const uint32_t*>(indices)[i]);
    out[2 * i] = static_cast<uint8_t>(index);
    out[2 * i + 1] = static_cast<uint8_t>(index >> 8);
  }
}

// Finds the span of vertices the submesh refers to, unused ones in between included. Indices 4, 7
// and 5 give firstVertex 4 and vertexCount 4.
void Mesh::UpdateSubMeshVertexRange(uint32_t submesh) {
  SubMesh& sm = m_SharedData->m_SubMeshes[submesh];
  const uint32_t available = GetSubMeshAvailableIndexCount(submesh);
  // Without indices the starting values of the search would remain and produce a meaningless span,
  // so an empty submesh gets an empty range.
  if (available == 0) {
    sm.firstVertex = 0;
    sm.vertexCount = 0;
    return;
  }
  const uint8_t* bytes = m_SharedData->m_IndexBuffer.data() + sm.firstByte;
  uint32_t lowest = 0xFFFF, highest = 0;
  for (uint32_t i = 0; i < available; ++i) {
    const uint32_t index = bytes[2 * i] | bytes[2 * i + 1] << 8;
    lowest = std::min(lowest, index);
    highest = std::max(highest, index);
  }
  sm.firstVertex = lowest;
  sm.vertexCount = highest - lowest + 1;
}

void Mesh::GetIndices(uint32_t submesh, dynamic_array<uint32_t>& out) const {
  // Cleared first, so the caller gets an empty array rather than old contents when the submesh is
  // out of bounds or has no indices.
  out.clear();
  if (submesh >= GetSubMeshCount()) {
    ORVEX_LOG_ERROR_OBJECT("Failed getting indices. Submesh index is out of bounds.", GetInstanceID());
    return;
  }
  // An empty buffer (a corrupt compressed mesh leaves one) has no data pointer to offset, and a first
  // byte past the buffer's end points nowhere: nothing is formed before an index is known to be there.
  const uint32_t available = GetSubMeshAvailableIndexCount(submesh);
  if (available == 0) return;
  const uint8_t* bytes = m_SharedData->m_IndexBuffer.data() + GetSubMesh(submesh).firstByte;
  out.reserve(available);
  for (uint32_t i = 0; i < available; ++i) out.push_back(bytes[2 * i] | bytes[2 * i + 1] << 8);
}

// Empties the mesh but leaves one empty submesh, so SetIndices on submesh 0 works right
// afterwards. With keepVertexLayout the channels survive with no vertices in them; otherwise the
// vertex data is dropped whole.
void Mesh::Clear(bool keepVertexLayout) {
  UnshareMeshData();
  SharedMeshData& shared = *m_SharedData;
  // Taken before anything is cleared: afterwards the channels may be gone, and the dirty call at
  // the end has to name those that were there.
  const uint32_t channelsBefore = GetAvailableChannels();
  shared.m_SubMeshes.clear();
  shared.m_SubMeshes.resize_initialized(1);
  m_Shapes.Clear();
  shared.m_IndexBuffer.clear();
  if (GetVertexCount() != 0) {
    if (keepVertexLayout) {
      ResizeVertices(0, channelsBefore);
    } else {
      shared.m_VertexData.Clear();
      m_StateFlags |= kVerticesDirty;
    }
  }
  // Assigning a new array in place of the old one keeps the memory label.
  shared.m_Skin = dynamic_array<BoneInfluence>(shared.m_Skin.label());
  m_StateFlags &= ~kColorsInDeviceOrder;
  ClearSkinCaches();
  SetChannelsDirty(channelsBefore, true);
}

// This and the getters below leave the output untouched when the mesh lacks the channel, so the
// caller has to test for it or fill the array beforehand.
void Mesh::GetColors32(ColorRGBA32* out) const {
  if (!GetVertexData().HasChannel(kShaderChannelColor)) return;
  ExtractChannel(GetVertexData(), kShaderChannelColor, kChannelFormatColor, 4, out);
}

void Mesh::GetColors(ColorRGBAf* out) const {
  if (!GetVertexData().HasChannel(kShaderChannelColor)) return;
  ExtractChannel(GetVertexData(), kShaderChannelColor, kChannelFormatFloat, 4, out);
}

void Mesh::GetUVs(int set, float* out, int dimension) const {
  if (set < 0 || set > 3 || dimension < 1 || dimension > 4) return;
  const int channel = kShaderChannelTexCoord0 + set;
  if (!GetVertexData().HasChannel(channel)) return;
  ExtractChannel(GetVertexData(), channel, kChannelFormatFloat, static_cast<uint8_t>(dimension), out);
}

void Mesh::GetVertices(Vector3f* out) const {
  if (!GetVertexData().HasChannel(kShaderChannelVertex)) return;
  ExtractChannel(GetVertexData(), kShaderChannelVertex, kChannelFormatFloat, 3, out);
}

void Mesh::GetNormals(Vector3f* out) const {
  if (!GetVertexData().HasChannel(kShaderChannelNormal)) return;
  ExtractChannel(GetVertexData(), kShaderChannelNormal, kChannelFormatFloat, 3, out);
}

void Mesh::GetTangents(Vector4f* out) const {
  if (!GetVertexData().HasChannel(kShaderChannelTangent)) return;
  ExtractChannel(GetVertexData(), kShaderChannelTangent, kChannelFormatFloat, 4, out);
}

namespace {

// A vector of almost no length has no usable direction, and dividing by it would give huge or
// invalid numbers. A length of 0.000001 therefore gives zero.
Vector3f NormalizedOrZero(const Vector3f& v) {
  const float length = Magnitude(v);
  return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

}  // namespace

// Takes over the source's geometry with positions, normals and tangents transformed. The source
// may be this very mesh, in which case the vertices are transformed in place.
void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix) {
  UnshareMeshData();
  // The references are taken after unsharing, so a different source that shared this mesh's data
  // is still read from its own copy.
  const VertexData& from = source.GetVertexData();
  VertexData& to = m_SharedData->m_VertexData;
  ChannelFormats formats;
  from.GetChannelFormats(formats);
  const uint32_t count = from.GetVertexCount();
  // When both are the same object, clearing the target would destroy the source. Otherwise the
  // target gets the source's channels, streams and formats, so its layout matches before the
  // values are copied.
  if (&from != &to) {
    to.Clear();
    to.Resize(count, from.GetChannelMask(), 0, from.GetStreamMasks(), formats);
    VertexData::CopyChannels(count, from.GetChannelMask(), from, to);
  }
  const MeshChannelRange positions = GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3);
  if (positions.begin != nullptr)
    for (uint8_t* p = positions.begin; p != positions.end; p += positions.stride) {
      Vector3f v;
      std::memcpy(&v, p, 12);
      v = matrix.MultiplyPoint3(v);
      std::memcpy(p, &v, 12);
    }
  Matrix3x3f normalMatrix;
  normalMatrix.SetFromMatrix4x4(matrix);
  // Normals need the inverse transpose to stay perpendicular under uneven scale. Doubling x turns
  // the surface direction (1, -1, 0) into (2, -1, 0); the normal (1, 1, 0) becomes (0.5, 1, 0),
  // still at a right angle to it. Normalizing then restores its length.
  normalMatrix.InvertTranspose();
  const MeshChannelRange normals = GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3);
  if (normals.begin != nullptr)
    for (uint8_t* p = normals.begin; p != normals.end; p += normals.stride) {
      Vector3f v;
      std::memcpy(&v, p, 12);
      v = NormalizedOrZero(normalMatrix.MultiplyVector3(v));
      std::memcpy(p, &v, 12);
    }
  // Tangents lie along the surface, so they go through the matrix itself. Only the first 12 of
  // their 16 bytes are rewritten, which keeps the fourth component as stored.
  const MeshChannelRange tangents = GetChannelRange(kShaderChannelTangent, kChannelFormatFloat, 4);
  if (tangents.begin != nullptr)
    for (uint8_t* p = tangents.begin; p != tangents.end; p += tangents.stride) {
      Vector3f v;
      std::memcpy(&v, p, 12);
      v = NormalizedOrZero(matrix.MultiplyVector3(v));
      std::memcpy(p, &v, 12);
    }
  // Meshes that share their data already have the same indices, submeshes and skin.
  if (source.m_SharedData != m_SharedData) {
    m_SharedData->m_IndexBuffer = source.m_SharedData->m_IndexBuffer;
    m_SharedData->m_SubMeshes = source.m_SharedData->m_SubMeshes;
    m_SharedData->m_Skin = source.m_SharedData->m_Skin;
  }
  // The color bytes were copied unchanged, so the flag that tells their order has to come from the
  // source as well.
  m_StateFlags = static_cast<uint8_t>((m_StateFlags & ~kColorsInDeviceOrder) | (source.m_StateFlags & kColorsInDeviceOrder));
  m_LocalAABB = source.m_LocalAABB;
  MarkCollisionChanged();
  SetChannelsDirty(GetAvailableChannels(), true);
  ClearSkinCaches();
}
