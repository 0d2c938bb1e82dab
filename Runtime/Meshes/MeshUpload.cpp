// The mesh's device upload and the buffers drawing code binds.
#include <algorithm>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace {

bool NeedsTopologyConversion(const SharedMeshData& data) {
  for (const SubMesh& submesh : data.m_SubMeshes)
    if (submesh.topology == kPrimitiveTriangleStrip || submesh.topology == kPrimitiveQuads) return true;
  return false;
}

// Appends the buffers of one record after what out holds; false when a fifth stream would be needed.
bool AppendStreams(MeshBuffers& out, const SharedMeshRenderingData& data, int& appended) {
  appended = 0;
  for (int slot = 0; slot < kMaxMeshBufferStreams; ++slot) {
    GfxBuffer* buffer = data.GetVertexBuffer(slot);
    if (buffer == nullptr) break;
    // Streams added before this point stay in out; GetMeshBuffers clears them when it sees the
    // failure.
    if (out.streamCount == kMaxMeshBufferStreams) return false;
    out.streams[out.streamCount++] = VertexStream{buffer, data.GetStride(slot)};
    ++appended;
  }
  return true;
}

}  // namespace

// A count of 1 means the mesh alone holds the record and may change it in place. Otherwise the
// mesh moves to a copy, and the slots, strides and format seen by the other holders stay as they
// were.
void Mesh::UnshareRenderingData() {
  if (m_RenderingData->GetRefCount() == 1) return;
  SharedMeshRenderingData* copy =
      NewObjectWithLabel<SharedMeshRenderingData>(kMemVertexData, __FILE__, __LINE__, *m_RenderingData);
  // Released only after the copy is made: another holder may let go in the meantime, and this
  // could then be the last reference to the source.
  ThreadSharedObject::Release(m_RenderingData, kMemVertexData);
  m_RenderingData = copy;
}

// Appends triangle lists behind the original indices, so the original ranges keep their byte
// offsets and one device buffer serves both forms. It writes to the submeshes of m_SharedData,
// which the caller must have unshared before.
void Mesh::ConvertTopologiesForDevice(dynamic_array<uint16_t>& indices) {
  dynamic_array<SubMesh>& submeshes = m_SharedData->m_SubMeshes;
  const size_t bufferIndices = indices.size();
  for (SubMesh& submesh : submeshes) {
    if (submesh.topology != kPrimitiveTriangleStrip && submesh.topology != kPrimitiveQuads) continue;
    // A range reaching past the index buffer keeps only the indices inside it.
    const size_t first = submesh.firstByte / 2;
    // With 10 indices in the buffer, a strip of 6 starting at byte 16 has first 8 and count 2, too
    // few for a triangle, so its converted range comes out empty.
    const size_t count = first < bufferIndices ? std::min<size_t>(submesh.indexCount, bufferIndices - first) : 0;
    const size_t before = indices.size();
    if (submesh.topology == kPrimitiveTriangleStrip && count >= 3) {
      for (size_t l = 0; l + 2 < count; ++l) {
        // Copied by value, because push_back may move the array these are read from.
        const uint16_t a = indices[first + l], b = indices[first + l + 1], c = indices[first + l + 2];
        // A triangle with a repeated index has no area and is left out. The winding below follows
        // l, not the number of triangles written, so skipping one does not flip those after it.
        if (a == b || b == c || a == c) continue;
        // Every second triangle of a strip winds the other way, so its first two indices are
        // swapped: the strip 0 1 2 3 becomes 0 1 2 and 2 1 3.
        const uint16_t triangle[3] = {(l & 1) == 0 ? a : b, (l & 1) == 0 ? b : a, c};
        for (uint16_t index : triangle) indices.push_back(index);
      }
    } else if (submesh.topology == kPrimitiveQuads && count >= 4) {
      // The quad 0 1 2 3 becomes 0 1 2 and 0 2 3; one to three indices left over at the end are
      // ignored.
      for (size_t q = 0; q + 4 <= count; q += 4) {
        const uint16_t a = indices[first + q], b = indices[first + q + 1], c = indices[first + q + 2],
                       d = indices[first + q + 3];
        for (uint16_t index : {a, b, c, a, c, d}) indices.push_back(index);
      }
    }
    // Two bytes per index: the first range converted behind 10 original indices starts at byte 20.
    // Submeshes too short to convert are written as well, with a count of 0, which replaces a
    // range left from an earlier upload.
    submesh.convertedFirstByte = static_cast<uint32_t>(2 * before);
    submesh.convertedIndexCount = static_cast<uint32_t>(indices.size() - before);
  }
}

// Sends the halves of the mesh marked dirty, vertices and indices independently. Both kinds of
// sharing are undone before anything is written: the mesh data when submesh ranges will change,
// and the device record in either case.
void Mesh::UploadToDevice() {
  GfxDevice& device = GetGfxDevice();
  const int usageMode = (m_StateFlags & kDynamicHint) != 0 ? 1 : 0;
  const int usageFlags = (m_StateFlags & kStreamHint) != 0 ? 1 : 0;
  // Converted indices live in the index buffer, so they are made again only when that buffer is
  // rewritten; a change to the vertices alone keeps the ranges already stored.
  const bool convert = (m_StateFlags & kIndicesDirty) != 0 && NeedsTopologyConversion(*m_SharedData);
  // The conversion writes the submeshes' converted ranges: snapshots held elsewhere keep theirs.
  if (convert) UnshareMeshData();
  // Taken after the unsharing, so it refers to the same data whose submeshes the conversion
  // updates. The reference is given up through the device at the end, once the updates have been
  // issued.
  SharedMeshData* handed = AcquireSharedMeshData();
  UnshareRenderingData();
  SharedMeshRenderingData& rendering = *m_RenderingData;

  if ((m_StateFlags & kVerticesDirty) != 0) {
    const VertexData& vertices = handed->m_VertexData;
    const uint32_t vertexCount = vertices.GetVertexCount();
    const uint8_t* data = vertices.GetDataPtr();
    for (int s = 0; s < kMaxMeshBufferStreams; ++s) {
      const StreamInfo& stream = vertices.GetStream(s);
      if (stream.channelMask != 0 && vertexCount >= 1 && data != nullptr) {
        GfxBuffer* buffer = rendering.GetVertexBuffer(s);
        if (buffer == nullptr) buffer = rendering.CreateVertexBuffer(device, s);
        if (buffer == nullptr) continue;
        const size_t bytes = static_cast<size_t>(stream.stride) * vertexCount;
        device.UpdateBuffer(buffer, usageMode, usageFlags, bytes, data + stream.offset, 1);
        device.SetBufferName(buffer, GetName());
        rendering.SetStride(s, stream.stride);
      } else {
        // A stream the mesh no longer has must lose its buffer, or AppendStreams would go on
        // binding the old one.
        rendering.ReleaseVertexBuffer(s);
      }
    }
    MeshVertexFormatManager* formats = GetMeshVertexFormatManager();
    // Without a manager the format is null, and GetMeshBuffers then reports nothing to draw.
    rendering.SetVertexFormat(formats != nullptr ? formats->GetVertexFormat(MakeChannelLayoutKey(vertices.GetChannels()))
                                                 : nullptr);
  }

  if ((m_StateFlags & kIndicesDirty) != 0) {
    const uint32_t indexCount = handed->GetIndexCount();
    if (indexCount < 1) {
      rendering.ReleaseIndexBuffer();
    } else {
      GfxBuffer* buffer = rendering.GetIndexBuffer();
      if (buffer == nullptr) buffer = rendering.CreateIndexBuffer(device);
      if (buffer != nullptr) {
        if (convert) {
          // The conversion grows the array it is given, so it works on a temporary copy and the
          // mesh's own index buffer keeps just the original indices.
          dynamic_array<uint16_t> indices(kMemTempAlloc);
          indices.resize_uninitialized(indexCount);
          std::memcpy(indices.data(), handed->m_IndexBuffer.data(), static_cast<size_t>(indexCount) * 2);
          ConvertTopologiesForDevice(indices);
          device.UpdateBuffer(buffer, usageMode, usageFlags, indices.size() * 2, indices.data(), 0);
        } else {
          device.UpdateBuffer(buffer, usageMode, usageFlags, static_cast<size_t>(indexCount) * 2,
                              handed->m_IndexBuffer.data(), 1);
        }
        device.SetBufferName(buffer, GetName());
      }
    }
  }

  device.ReleaseSharedMeshData(handed);
  m_StateFlags &= static_cast<uint8_t>(~(kVerticesDirty | kIndicesDirty));
  // Skin buffers are made against the uploaded geometry; the next request makes them again.
  ReleaseSkinBuffers();
}

DrawBuffersRange Mesh::GetSubMeshForDrawing(uint32_t submesh, bool trianglesForStrips) const {
  const SubMesh& source = GetSubMesh(submesh);
  DrawBuffersRange range{source.topology, source.firstByte,  source.indexCount, source.baseVertex,
                         source.firstVertex, source.vertexCount, source.reserved};
  if ((trianglesForStrips && source.topology == kPrimitiveTriangleStrip) ||
      (!trianglesForStrips && source.topology == kPrimitiveQuads)) {
    range.topology = kPrimitiveTriangles;
    // The converted range lies in the same index buffer and names the same vertices, so the base
    // vertex and vertex range copied above still hold. UploadToDevice fills it in, so pending
    // index changes must be uploaded before this is called.
    range.firstIndexByte = source.convertedFirstByte;
    range.indexCount = source.convertedIndexCount;
  }
  return range;
}

// Uploads pending changes, then lists the streams to bind: this mesh's, the additional mesh's,
// then the defaults. With append set, streams are added to what out holds, while its index buffer
// and declaration are left alone.
bool Mesh::GetMeshBuffers(MeshBuffers& out, uint32_t wantedChannels, Mesh* additional, bool append) {
  for (Mesh* mesh : {this, additional})
    if (mesh != nullptr && (mesh->m_IsReadable || mesh->m_KeepVertices) &&
        (mesh->m_StateFlags & (kVerticesDirty | kIndicesDirty)) != 0)
      mesh->UploadToDevice();
  // Taken after the uploads, since UnshareRenderingData may have replaced m_RenderingData and an
  // earlier reference would point to the old record.
  const SharedMeshRenderingData& rendering = *m_RenderingData;
  MeshVertexFormat* format = rendering.GetVertexFormat();
  const uint32_t vertexCount = GetVertexCount();
  if (format == nullptr || vertexCount == 0) {
    out.Clear();
    return false;
  }
  if (!append) {
    out.indexBuffer = rendering.GetIndexBuffer();
    out.streamCount = 0;
  }
  uint32_t present = GetAvailableChannels();
  const MeshVertexFormat* second = nullptr;
  int appended = 0;
  bool fits = AppendStreams(out, rendering, appended);
  if (fits && additional != nullptr && additional->m_RenderingData != nullptr) {
    fits = AppendStreams(out, *additional->m_RenderingData, appended);
    // appended now counts the additional mesh's streams alone. If it added none, its channels and
    // format must stay out of the declaration, which would otherwise name streams that are not
    // bound.
    if (fits && appended > 0) {
      present |= additional->GetAvailableChannels();
      second = additional->m_RenderingData->GetVertexFormat();
    }
  }
  // Defaults go last because BuildDeclaration numbers them after the streams of both formats.
  if (fits && !append) {
    fits = AddDefaultVertexStreams(GetGfxDevice(), out.streams, out.streamCount, kMaxMeshBufferStreams, vertexCount,
                                   wantedChannels, present);
    if (fits) out.declaration = format->GetVertexDeclaration(wantedChannels, second);
  }
  if (!fits) {
    LogMessageOnce(FormatString("Mesh '%s' needs more than four vertex streams to draw; the draw is skipped", GetName()),
                   kLogModeError, GetInstanceID());
    out.Clear();
    return false;
  }
  return out.HasGeometry();
}
