/*
 * Manages a mesh's life from construction through load and upload to destruction, along with its
 * vertex layout, bounds and change notices. Geometry sits in a reference-counted record: a writer
 * calls UnshareMeshData first and only then takes references into the record, since that call may
 * replace it. Edits set dirty bits, which UploadMeshData reads to decide whether to send data to
 * the device before it may drop the CPU copy. Changes to positions or indices also discard the
 * collision meshes and bone boxes derived from them, and the objects using the mesh are told by
 * message.
 */
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Foundation/Base/RuntimeStatic.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Modules/ModuleInterfaces.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Foundation/Utilities/HandleAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"

namespace {

// The handles renderers know meshes by: slot indices of one allocator for the process.
struct MeshHandles {
  HandleAllocator allocator{kMemResource};
};
constinit RuntimeStatic<MeshHandles> gMeshHandles(kMemResource, 16);
struct RegisterMeshHandles {
  RegisterMeshHandles() { gMeshHandles.Initialize("Managers", "MeshHandleAllocator", kRuntimeStaticCreateOnFirstUse, 0); }
} gRegisterMeshHandles;

// The record itself is allocated under kMemVertexData whatever label is passed, so it must be
// released with that same label; the argument only labels its bone arrays.
SharedMeshData* NewSharedMeshData(MemLabel label) {
  return NewObjectWithLabel<SharedMeshData>(kMemVertexData, __FILE__, __LINE__, label);
}

}  // namespace

SharedMeshData::SharedMeshData(MemLabel label)
    : m_IndexBuffer(kMemVertexData),
      m_SubMeshes(kMemGeometry),
      m_BindPose(label),
      m_Skin(label),
      m_TwoBoneSkin(label),
      m_OneBoneSkin(label) {
  // Submesh 0 exists from the start, before any indices are stored.
  m_SubMeshes.resize_initialized(1);
}

// The initialisers give each array its source's label, and the assignments in the body then copy
// the contents. The label argument is not used.
SharedMeshData::SharedMeshData(const SharedMeshData& source, MemLabel label)
    : m_VertexData(source.m_VertexData),
      m_IndexBuffer(source.m_IndexBuffer.label()),
      m_SubMeshes(source.m_SubMeshes.label()),
      m_BindPose(source.m_BindPose.label()),
      m_Skin(source.m_Skin.label()),
      m_TwoBoneSkin(source.m_TwoBoneSkin.label()),
      m_OneBoneSkin(source.m_OneBoneSkin.label()) {
  (void)label;
  m_IndexBuffer = source.m_IndexBuffer;
  m_SubMeshes = source.m_SubMeshes;
  m_BindPose = source.m_BindPose;
  m_Skin = source.m_Skin;
  m_TwoBoneSkin = source.m_TwoBoneSkin;
  m_OneBoneSkin = source.m_OneBoneSkin;
}

// Both dirty bits start set so that the first upload counts vertices and indices as changed.
Mesh::Mesh(MemLabel label, CreationMode mode)
    : NamedObject(label, mode),
      m_Shapes(label),
      m_BoneNameHashes(label),
      m_CachedBonesAABB(label),
      m_SharedData(NewSharedMeshData(label)),
      m_RenderingData(NewObjectWithLabel<SharedMeshRenderingData>(kMemVertexData, __FILE__, __LINE__)),
      m_StateFlags(kVerticesDirty | kIndicesDirty),
      m_ObjectUsers(this, label) {}

Mesh::~Mesh() {
  ReleaseSkinBuffers();
  ReleaseSharedCollisionMeshes();
  // Both pointers are null here when ReleaseBeforeDestroy has already run, and the handle is 0;
  // the tests keep either from being released twice.
  if (m_SharedData != nullptr) ThreadSharedObject::Release(m_SharedData, kMemVertexData);
  if (m_RenderingData != nullptr) ThreadSharedObject::Release(m_RenderingData, kMemVertexData);
  if (m_Handle != 0) gMeshHandles.Get()->allocator.FreeIndex(m_Handle);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(Mesh)

void Mesh::UnshareMeshData() {
  // A count of 1 means the mesh is the only holder and may write in place. Otherwise the copy is
  // made before the old reference is let go, because it reads from that record. References and
  // pointers into the old record must not be used for writing afterwards.
  if (m_SharedData->GetRefCount() == 1) return;
  SharedMeshData* copy =
      NewObjectWithLabel<SharedMeshData>(kMemVertexData, __FILE__, __LINE__, *m_SharedData, GetMemoryLabel());
  ThreadSharedObject::Release(m_SharedData, kMemVertexData);
  m_SharedData = copy;
}

// Skinned meshes and meshes with blend shapes get the fixed split layout. The rest keep streams 1
// to 3 as they are, and stream 0 takes every channel those three don't claim, so a newly added
// channel lands in stream 0.
VertexStreamsLayout Mesh::ChooseStreamLayout() const {
  if (HasBoneInfluences() || !m_Shapes.channels.empty()) return kVertexStreamsSplitForDeformation;
  VertexStreamsLayout layout = m_SharedData->m_VertexData.GetStreamMasks();
  layout.masks[0] = kAllVertexChannelsMask & ~(layout.masks[1] | layout.masks[2] | layout.masks[3]);
  return layout;
}

bool Mesh::ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels, uint32_t recreateChannels,
                          const ChannelFormats& formats, const VertexStreamsLayout& streams) {
  VertexData& data = m_SharedData->m_VertexData;
  const uint32_t current = data.GetChannelMask();
  // Only the vertex count and channel sets are compared. A new format takes effect only if its
  // channel is named in recreateChannels, and a caller that goes on to write after this early
  // return must still unshare the data itself.
  if (vertexCount == data.GetVertexCount() && recreateChannels == 0 && wantedChannels == current) return true;
  UnshareMeshData();
  // Fetched again because unsharing may have replaced the record that data refers to.
  VertexData& own = m_SharedData->m_VertexData;
  // Must run before Resize, while the channel still holds byte colours whose order can be changed.
  if ((recreateChannels & (1u << kShaderChannelColor)) != 0 && own.HasChannel(kShaderChannelColor) &&
      formats[kShaderChannelColor].format != kChannelFormatColor)
    ConvertColorsToStoredOrder(true);
  // The second argument is what to create, the third what to drop. With current channels 0b0011
  // and wanted 0b0110, bit 2 is created and bit 0 dropped. On failure the influences and dirty
  // bits are left alone.
  if (!own.Resize(vertexCount, recreateChannels | (wantedChannels & ~current), current & ~wantedChannels, streams, formats))
    return false;
  // Keeps the rule of one influence per vertex.
  if (HasBoneInfluences()) m_SharedData->m_Skin.resize_initialized(vertexCount);
  m_StateFlags |= kVerticesDirty;
  return true;
}

bool Mesh::ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels, uint32_t recreateChannels,
                          const ChannelFormats& formats) {
  return ResizeVertices(vertexCount, wantedChannels, recreateChannels, formats, ChooseStreamLayout());
}

bool Mesh::ResizeVertices(uint32_t vertexCount, uint32_t wantedChannels) {
  return ResizeVertices(vertexCount, wantedChannels, 0, kDefaultChannelFormats, ChooseStreamLayout());
}

// Passes the current formats of the other channels back unchanged and recreates just this one. It
// neither unshares the data nor sets a dirty bit; both are left to the caller.
void Mesh::SetChannelFormat(int channel, uint8_t format, uint8_t dimension) {
  VertexData& data = m_SharedData->m_VertexData;
  ChannelFormats formats;
  data.GetChannelFormats(formats);
  formats[channel] = ChannelFormat{format, dimension};
  data.Resize(data.GetVertexCount(), 1u << channel, 0, ChooseStreamLayout(), formats);
}

// Like SetChannelFormat, this works on the record as it stands, so the caller must have made it
// exclusive.
void Mesh::RemoveChannel(int channel) {
  VertexData& data = m_SharedData->m_VertexData;
  ChannelFormats formats;
  data.GetChannelFormats(formats);
  data.Resize(data.GetVertexCount(), 0, 1u << channel, ChooseStreamLayout(), formats);
}

// Hands out a writable pointer from a const method, so a caller that writes through it must have
// unshared the data first. The end lies exactly vertex count times stride past the beginning: 10
// vertices of stride 32 end at byte 320, which lets loops stop on equality.
MeshChannelRange Mesh::GetChannelRange(int channel, uint8_t format, uint8_t minimumDimension) const {
  const VertexData& data = m_SharedData->m_VertexData;
  if (!data.HasChannel(channel) || data.GetChannel(channel).format != format ||
      data.GetChannel(channel).dimension < minimumDimension || data.GetDataPtr() == nullptr)
    return {nullptr, nullptr, 0};
  const StrideIterator begin = data.MakeStrideIterator(channel, 0);
  return {begin.pointer, begin.pointer + static_cast<size_t>(data.GetVertexCount()) * begin.stride, begin.stride};
}

// This platform's devices read colours in the stored byte order, so putting them in device order
// moves no byte; the state bit still records which order the channel is in.
void Mesh::ConvertColorBytesInPlace() {}

void Mesh::ConvertColorsToDeviceOrder(bool convert) {
  const VertexData& data = m_SharedData->m_VertexData;
  if (!data.HasChannel(kShaderChannelColor) || data.GetChannel(kShaderChannelColor).format != kChannelFormatColor) {
    // Without byte colours there is no order to record, and a leftover bit would describe a
    // channel that is gone or in another format.
    m_StateFlags &= ~kColorsInDeviceOrder;
    return;
  }
  const bool deviceOrder = GetGraphicsCaps().vertexColorOrderSwapped;
  // Acts only when the recorded order differs from the device's, so repeated calls don't convert
  // twice.
  if (((m_StateFlags & kColorsInDeviceOrder) != 0) != deviceOrder) {
    if (convert) ConvertColorBytesInPlace();
    if (deviceOrder)
      m_StateFlags |= kColorsInDeviceOrder;
    else
      m_StateFlags &= ~kColorsInDeviceOrder;
  }
}

// With convert false only the record of the order changes, not the bytes.
void Mesh::ConvertColorsToStoredOrder(bool convert) {
  if ((m_StateFlags & kColorsInDeviceOrder) != 0 && convert) ConvertColorBytesInPlace();
  m_StateFlags &= ~kColorsInDeviceOrder;
}

void Mesh::MarkCollisionChanged() {
  // The next user cooks the new triangles; shapes made from the old ones keep theirs.
  ReleaseSharedCollisionMeshes();
}

// Slot 0 holds the triangle mesh and slot 1 the convex hull. A null result is not remembered, so a
// later call tries again once the physics module is there.
void* Mesh::GetSharedCollisionMesh(bool convex) {
  void*& mesh = m_CollisionMeshes[convex ? 1 : 0];
  if (mesh != nullptr) return mesh;
  IPhysics* physics = GetIPhysics();
  if (physics != nullptr) mesh = physics->CreateMeshCollisionData(*this, convex, Matrix4x4f::identity, 0);
  return mesh;
}

// The slots are cleared even without a physics module, so no stale pointer outlives the call.
void Mesh::ReleaseSharedCollisionMeshes() {
  IPhysics* physics = GetIPhysics();
  for (void*& mesh : m_CollisionMeshes) {
    if (mesh != nullptr && physics != nullptr) physics->ReleasePhysicsObject(mesh);
    mesh = nullptr;
  }
}

void Mesh::SetChannelsDirty(uint32_t channels, bool indices) {
  if (channels != 0) m_StateFlags |= kVerticesDirty;
  if (indices) m_StateFlags |= kIndicesDirty;
  // Collision meshes and bone boxes depend on positions and indices, so a change of normals or
  // colours alone keeps them.
  if ((channels & (1u << kShaderChannelVertex)) != 0 || indices) {
    MarkCollisionChanged();
    m_CachedBonesAABB.clear();
  }
  NotifyObjectUsers(Messages::kOnDidModifyMesh);
}

// Walks from the last user to the first because a handler may remove users during the call. If
// there are 6 users and the handler for index 5 removes three, the next index is min(4, 2) = 2,
// which still exists.
void Mesh::NotifyObjectUsers(const MessageIdentifier& message) {
  for (int32_t i = m_ObjectUsers.GetCount() - 1; i >= 0;) {
    MessageData data = MessageData::Pointer(kClassIDMesh, this);
    if (Object* owner = m_ObjectUsers.GetOtherOwner(i)) SendMessageDirect(*owner, message, data);
    i = std::min(i - 1, m_ObjectUsers.GetCount() - 1);
  }
}

void Mesh::NotifyBoundsChanged() { NotifyObjectUsers(Messages::kOnDidModifyMeshBounds); }

// Holds the stored count to what the buffer contains: with 100 bytes, a submesh starting at byte
// 90 and claiming 12 indices gets (100 - 90) / 2 = 5. The early return also keeps the unsigned
// subtraction from wrapping.
uint32_t Mesh::GetSubMeshAvailableIndexCount(uint32_t submesh) const {
  const SharedMeshData& shared = *m_SharedData;
  if (submesh >= shared.m_SubMeshes.size()) return 0;
  const SubMesh& sm = shared.m_SubMeshes[submesh];
  const uint64_t size = shared.m_IndexBuffer.size();
  if (sm.firstByte >= size) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(sm.indexCount, (size - sm.firstByte) / 2));
}

const uint16_t* Mesh::GetSubMeshIndexData(uint32_t submesh) const {
  const SharedMeshData& shared = *m_SharedData;
  if (submesh >= shared.m_SubMeshes.size() || shared.m_IndexBuffer.empty()) return nullptr;
  const uint32_t first = shared.m_SubMeshes[submesh].firstByte;
  if (first >= shared.m_IndexBuffer.size()) return nullptr;
  return reinterpret_cast<const uint16_t*>(shared.m_IndexBuffer.data() + first);
}

// Quads count as two triangles each, so 8 quad indices give 4; a strip of 5 indices gives 3
// triangles, and a line strip of 5 gives 4 lines.
int32_t Mesh::GetPrimitiveCount() const {
  // Stored index counts reach 2^32 - 1 and a mesh may have many submeshes: summed in 64 bits and held
  // to the 32-bit answer.
  int64_t total = 0;
  for (const SubMesh& sm : m_SharedData->m_SubMeshes) {
    const int64_t n = sm.indexCount;
    switch (sm.topology) {
      case kPrimitiveTriangles: total += n / 3; break;
      case kPrimitiveTriangleStrip: total += n - 2; break;
      case kPrimitiveQuads: total += n / 4 * 2; break;
      case kPrimitiveLines: total += n / 2; break;
      case kPrimitiveLineStrip: total += n - 1; break;
      case kPrimitivePoints: total += n; break;
      default: break;
    }
  }
  return static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

// Swaps the bytes of the record in place without unsharing it, and a second call restores the
// original order. Bytes 01 02 03 04 05 become 02 01 04 03 05.
void Mesh::ByteSwapIndices() {
  dynamic_array<uint8_t>& bytes = m_SharedData->m_IndexBuffer;
  // An odd last byte is no index and stays as it is.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

namespace {

// Goes from corners to centre and half size: minimum (0,0,0) and maximum (4,2,2) give centre
// (2,1,1) and extent (2,1,1).
AABB BoxOf(const MinMaxAABB& box) {
  return AABB((box.m_Max + box.m_Min) * 0.5f, (box.m_Max - box.m_Min) * 0.5f);
}

void Encapsulate(MinMaxAABB& box, const Vector3f& p) {
  box.m_Min = Min(box.m_Min, p);
  box.m_Max = Max(box.m_Max, p);
}

}  // namespace

// Yields a zero box when there are no vertices or the positions aren't floats with at least three
// components. The submesh boxes are recomputed in either case.
void Mesh::RecalculateBounds() {
  const MeshChannelRange positions = GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3);
  const uint32_t count = GetVertexCount();
  if (count == 0 || positions.begin == nullptr) {
    m_LocalAABB = AABB::zero;
  } else {
    MinMaxAABB box;
    for (uint8_t* p = positions.begin; p != positions.end; p += positions.stride) {
      Vector3f v;
      std::memcpy(&v, p, 12);
      Encapsulate(box, v);
    }
    // Each blend shape offset is added by itself to its base position, so a vertex at x = 1 with
    // an offset of 2 stretches the box to x = 3. The submesh boxes leave these offsets out.
    for (const BlendShapeVertex& shapeVertex : m_Shapes.vertices) {
      if (shapeVertex.index >= count) continue;
      Vector3f v;
      // Copied with memcpy, so the stride need not keep positions aligned for a Vector3f.
      std::memcpy(&v, positions.begin + static_cast<size_t>(shapeVertex.index) * positions.stride, 12);
      Encapsulate(box, v + shapeVertex.vertex);
    }
    m_LocalAABB = BoxOf(box);
  }
  for (uint32_t s = 0; s < GetSubMeshCount(); ++s) RecalculateSubMeshBounds(s);
}

void Mesh::RecalculateSubMeshBounds(uint32_t submesh) {
  SubMesh& sm = m_SharedData->m_SubMeshes[submesh];
  const MeshChannelRange positions = GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3);
  const uint16_t* indices = GetSubMeshIndexData(submesh);
  const uint32_t available = GetSubMeshAvailableIndexCount(submesh);
  const uint32_t count = GetVertexCount();
  MinMaxAABB box;
  // Tells a box that took in at least one point from one that took in none, such as for an empty
  // submesh, which gets the zero box instead.
  bool any = false;
  if (indices != nullptr && positions.begin != nullptr) {
    for (uint32_t i = 0; i < available; ++i) {
      uint16_t index;
      std::memcpy(&index, reinterpret_cast<const uint8_t*>(indices) + 2 * i, 2);
      if (index >= count) continue;  // an index past the vertices names no position
      Vector3f v;
      std::memcpy(&v, positions.begin + static_cast<size_t>(index) * positions.stride, 12);
      Encapsulate(box, v);
      any = true;
    }
  }
  sm.localAABB = any ? BoxOf(box) : AABB::zero;
}

// Half-float and byte channels that the device can't read become float channels. Formats are
// gathered first and applied in one Resize, so a mesh that already fits is neither unshared nor
// rebuilt.
void Mesh::FitChannelFormatsToDevice() {
  const GraphicsCaps& caps = GetGraphicsCaps();
  const VertexData& data = m_SharedData->m_VertexData;
  ChannelFormats formats;
  data.GetChannelFormats(formats);
  uint32_t changed = 0;
  for (int c = 0; c < kVertexChannelCount; ++c) {
    if (!data.HasChannel(c)) continue;
    ChannelFormat& format = formats[c];
    const bool toFloat = (format.format == kChannelFormatFloat16 && !caps.supportsFloat16VertexComponents) ||
                         (format.format == kChannelFormatByte && !caps.supportsByteVertexComponents);
    if (!toFloat) continue;
    format.format = kChannelFormatFloat;
    // A normal turned into floats has exactly three components, whatever its packed form had.
    if (c == kShaderChannelNormal) format.dimension = 3;
    changed |= 1u << c;
  }
  if (changed != 0) {
    UnshareMeshData();
    VertexData& own = m_SharedData->m_VertexData;
    own.Resize(own.GetVertexCount(), changed, 0, ChooseStreamLayout(), formats);
  }
  ConvertColorsToDeviceOrder(true);
}

// The order matters: formats are fitted before the upload so the device gets data it can read, and
// the CPU arrays are freed only after it. Passing false never makes an unreadable mesh readable
// again.
void Mesh::UploadMeshData(bool markNoLongerReadable) {
  if (markNoLongerReadable) m_IsReadable = false;
  ClearSkinCaches();
  FitChannelFormatsToDevice();
  if (HasGfxDevice() && (m_StateFlags & (kVerticesDirty | kIndicesDirty)) != 0) UploadToDevice();
  // Skinned meshes keep their CPU arrays even when marked unreadable.
  if (m_IsReadable || HasBoneInfluences()) return;
  // Jobs holding a snapshot keep their arrays; only the mesh's own record is emptied.
  UnshareMeshData();
  if (!m_KeepVertices) m_SharedData->m_VertexData.FreeData();
  if (!m_KeepIndices) m_SharedData->m_IndexBuffer = dynamic_array<uint8_t>(kMemVertexData);
}

void Mesh::AfterLoadThreaded() {
  // Collision meshes come from the physics module; none is installed yet, so none is created.
}

void Mesh::AfterLoad(int mode) {
  Super::AfterLoad(mode);
  // Passes true only if the mesh is already unreadable, so loading leaves the flag as it was.
  UploadMeshData(!m_IsReadable);
  // Zero stands for no handle, so a mesh loaded again keeps the one it has.
  if (m_Handle == 0) m_Handle = gMeshHandles.Get()->allocator.AllocateIndex();
}

// Users are told first, while the geometry is still there to read, and then detached. Afterwards
// both records are null, so methods that read geometry must not be called again.
void Mesh::ReleaseBeforeDestroy() {
  NotifyObjectUsers(Messages::kOnDidModifyMeshDelete);
  m_ObjectUsers.Clear();
  ReleaseSharedCollisionMeshes();
  // Render nodes may still hold the record; they keep its buffers until they let go.
  UnshareRenderingData();
  // Acts on the mesh's own record, since the call above has separated it from the one others hold.
  m_RenderingData->ReleaseAll();
  m_StateFlags |= kVerticesDirty | kIndicesDirty;
  ReleaseSkinBuffers();
  ThreadSharedObject::Release(m_SharedData, kMemVertexData);
  ThreadSharedObject::Release(m_RenderingData, kMemVertexData);
  m_SharedData = nullptr;
  m_RenderingData = nullptr;
  if (m_Handle != 0) {
    gMeshHandles.Get()->allocator.FreeIndex(m_Handle);
    m_Handle = 0;
  }
  Super::ReleaseBeforeDestroy();
}
