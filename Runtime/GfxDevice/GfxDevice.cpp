/*
 * Gives every graphics back end its shared base: working code for geometry jobs, dynamic batches,
 * statistics, render surface records and shared buffers, and plain defaults, often empty, for the
 * operations that need a real device. Geometry jobs map their buffers on the calling thread, fill
 * them on workers and are closed by their ID, which waits for the work before the writes end. A
 * dynamic batch takes one chunk from the dynamic vertex buffer, gathers transformed meshes in it
 * and draws them with one call. Both paths share that buffer, so every chunk obtained must be
 * released before it is drawn, and pending jobs must end before the buffer is deleted.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/StridedVertexTransform.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/GfxDevice/DeviceTextureMap.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ImmediateModeGeometry.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

// Process-wide, shared by every device: IDs are never reused, whatever device made them.
std::atomic<uint32_t> gTextureIDs{0};
// Creating an ID adds one to the value fetched, so the first ID is 1. Relaxed order is enough
// because only the uniqueness of the number matters; it publishes no other data.
std::atomic<uint32_t> gComputeBufferIDs{0};

// Only the low 24 bits of a job ID choose its slot. The IDs 0x01000005 and 0x02000005 both land in
// slot 5 and count as the same job for the pending bits and the entries.
constexpr uint32_t kGeometryJobIndexMask = 0xFFFFFF;

// Multiplies the component size by the dimension: format 1 with dimension 2 takes 2 * 2 = 4 bytes.
// A format outside the table yields 0, so such a channel adds nothing to the packed stride and
// nothing is copied for it.
uint32_t ChannelBytes(const ChannelInfo& channel) {
  static constexpr uint32_t kFormatBytes[] = {4, 2, 1, 1};
  return channel.format < 4 ? kFormatBytes[channel.format] * channel.dimension : 0;
}

// The packed order the vertex kernels write: position, normal, the copied channels in channel order,
// tangent. Writes each masked channel's output offset (or -1); returns the packed stride.
uint32_t PackedLayout(const VertexChannelsInfo& source, uint32_t mask, int32_t* outOffsets) {
  // With a position, a normal and a color of four one-byte components, the offsets are 0, 12 and
  // 24 and the packed stride is 28. A caller that sizes the output must arrive at the same figure,
  // since the transform only takes its fast path when the two agree.
  uint32_t offset = 0;
  for (int c = 0; c < kShaderChannelCountDevice; ++c) outOffsets[c] = -1;
  auto place = [&](int c) {
    // A channel named by the mask but absent from the mesh has dimension 0. It keeps offset -1 and
    // takes no room, so the channels after it move forward.
    if ((mask >> c & 1) == 0 || source.channels[c].dimension == 0) return;
    outOffsets[c] = static_cast<int32_t>(offset);
    // Positions and normals take three floats and tangents four in the output, whatever the source
    // holds. Only the copied channels keep their source size.
    offset += c == kShaderChannelVertex || c == kShaderChannelNormal ? 12 : c == kShaderChannelTangent ? 16 : ChannelBytes(source.channels[c]);
  };
  place(kShaderChannelVertex);
  place(kShaderChannelNormal);
  for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c) place(c);
  place(kShaderChannelTangent);
  return offset;
}

// Transforms count vertices of a mesh into the batch's packed layout: positions by the matrix, normals
// and tangent directions by its upper 3x3, every other channel copied.
void TransformBatchVertices(const Matrix4x4f& matrix, const VertexBufferData& data, uint32_t firstVertex,
                            uint32_t count, uint32_t mask, uint32_t outputStride, uint8_t* output) {
  // First works out where each channel goes, then tries to hand the whole range to the strided
  // transform. If the source layout does not suit that, each vertex is built channel by channel,
  // with every write limited to the output stride.
  const VertexChannelsInfo& channels = data.channels;
  int32_t outOffsets[kShaderChannelCountDevice];
  const uint32_t packed = PackedLayout(channels, mask, outOffsets);
  // The product is widened to size_t before multiplying, so a large first vertex times the stride
  // does not wrap at 32 bits.
  const uint8_t* source = data.vertices + static_cast<size_t>(firstVertex) * data.stride;
  const ChannelInfo& position = channels.channels[kShaderChannelVertex];
  const bool hasNormal = outOffsets[kShaderChannelNormal] >= 0;
  const bool hasTangent = outOffsets[kShaderChannelTangent] >= 0;
  const ChannelInfo& normal = channels.channels[kShaderChannelNormal];
  const ChannelInfo& tangent = channels.channels[kShaderChannelTangent];

  // The copied channels: contiguous in the source, in the same order as in the output.
  int32_t copyStart = -1;
  uint32_t copyBytes = 0;
  bool copyContiguous = true;
  // Checks that each copied channel starts where the one before ended. A color at offset 24 of 4
  // bytes followed by a texture coordinate at 28 is one run; with the coordinate at 32 there is a
  // gap, and one block copy would carry the wrong bytes.
  for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c) {
    if (outOffsets[c] < 0) continue;
    const ChannelInfo& info = channels.channels[c];
    if (copyStart < 0) copyStart = info.offset;
    else if (static_cast<uint32_t>(copyStart) + copyBytes != info.offset) copyContiguous = false;
    copyBytes += ChannelBytes(info);
  }
  // Float channels with the copied ones in one run are the strided transform's; other formats go
  // channel by channel below.
  const bool stridedFits =
      outOffsets[kShaderChannelVertex] == 0 && position.offset == 0 && position.format == kChannelFormatFloat &&
      position.dimension >= 3 &&
      (!hasNormal || (normal.format == kChannelFormatFloat && normal.dimension >= 3)) &&
      (!hasTangent || (tangent.format == kChannelFormatFloat && tangent.dimension == 4)) && copyContiguous &&
      copyBytes % 4 == 0 && packed == outputStride;
  // The strided transform gets no output offsets or output stride, so it may be used only when the
  // packed stride equals the batch's. An absent normal or tangent is passed as offset -1, and a
  // null copy source means there is nothing to copy.
  if (stridedFits) {
    TransformVerticesStrided(output, matrix, count, source, hasNormal ? static_cast<int32_t>(normal.offset) : -1,
                             hasTangent ? static_cast<int32_t>(tangent.offset) : -1, data.stride,
                             copyStart >= 0 ? source + copyStart : nullptr, copyBytes, data.stride, 0);
    return;
  }
  for (uint32_t v = 0; v < count; ++v) {
    const uint8_t* in = source + static_cast<size_t>(v) * data.stride;
    uint8_t* out = output + static_cast<size_t>(v) * outputStride;
    for (int c = 0; c < kShaderChannelCountDevice; ++c) {
      // A channel that would start at or past the output stride is dropped. Together with the room
      // computed below, this keeps each vertex inside its own slot even when the packed layout is
      // wider than the batch's stride.
      if (outOffsets[c] < 0 || static_cast<uint32_t>(outOffsets[c]) >= outputStride) continue;
      const ChannelInfo& info = channels.channels[c];
      uint8_t* at = out + outOffsets[c];
      const uint32_t room = outputStride - static_cast<uint32_t>(outOffsets[c]);
      if ((c == kShaderChannelVertex || c == kShaderChannelNormal || c == kShaderChannelTangent) &&
          info.format == kChannelFormatFloat && info.dimension >= 3) {
        // The fourth value starts at 1 and is replaced only when the source has four components. A
        // tangent thus keeps its own w, while one of three components gets 1.
        float xyz[4] = {0, 0, 0, 1};
        std::memcpy(xyz, in + info.offset, sizeof(float) * std::min<uint32_t>(info.dimension, 4));
        const Vector3f value(xyz[0], xyz[1], xyz[2]);
        // Positions pass through the full matrix, including its translation; normals and tangents
        // are directions and must not be moved by it. The results are stored as the multiplication
        // gives them, without normalizing.
        const Vector3f result = c == kShaderChannelVertex ? matrix.MultiplyPoint3(value) : matrix.MultiplyVector3(value);
        float packedValue[4] = {result.x, result.y, result.z, xyz[3]};
        // Only a tangent stores the fourth float. Writing 16 bytes for a position or normal would
        // overwrite the start of the channel that follows it.
        std::memcpy(at, packedValue, std::min<uint32_t>(c == kShaderChannelTangent ? 16 : 12, room));
      } else {
        std::memcpy(at, in + info.offset, std::min(ChannelBytes(info), room));
      }
    }
  }
}

}  // namespace

// Incomplete primitives are dropped by the integer division: 8 triangle-list indices make 2
// triangles. A strip shares vertices, so 5 indices make 3 triangles and a line strip of 5 makes 4
// lines; strips too short for one primitive give 0, as does an unknown topology.
int32_t GetPrimitiveCount(GfxPrimitiveType topology, int32_t count) {
  if (count <= 0) return 0;
  switch (topology) {
    case kPrimitiveTriangles: return count / 3;
    case kPrimitiveTriangleStrip: return std::max(count - 2, 0);
    case kPrimitiveQuads: return count / 4;
    case kPrimitiveLines: return count / 2;
    case kPrimitiveLineStrip: return std::max(count - 1, 0);
    case kPrimitivePoints: return count;
  }
  return 0;
}

// Looks a layout up by its raw bytes and creates the declaration on the first request. The cache
// owns what it stores, and callers get the same pointer for the same layout until the cache is
// cleared.
VertexDeclaration* VertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& channels) {
  Key key;
  std::memcpy(key.bytes, &channels, sizeof(key.bytes));
  auto found = m_Declarations.find(key);
  if (found != m_Declarations.end()) return found->second;
  VertexDeclaration* declaration = CreateVertexDeclaration(channels);
  // A failed creation is not stored, so the next request for the same layout tries again instead
  // of returning a remembered null.
  if (declaration != nullptr) m_Declarations.emplace(key, declaration);
  return declaration;
}

// Destroys every stored declaration before dropping the entries. Pointers handed out earlier are
// dead afterwards, so nothing may still be drawing with them.
void VertexDeclarationCache::Clear() {
  for (auto& [key, declaration] : m_Declarations) DestroyVertexDeclaration(declaration);
  m_Declarations.clear();
}

bool VertexDeclarationCache::Key::operator<(const Key& other) const {
  // The map needs only a consistent strict order, not a meaningful one, so comparing bytes is
  // enough. Two layouts are one entry exactly when all key bytes agree.
  return std::memcmp(bytes, other.bytes, sizeof(bytes)) < 0;
}

// Turns a rectangle measured from one edge into one measured from the opposite edge. For a target
// 100 high, y 10 and height 20 give distance 90 and bottom 70, so the result is y 70 and height
// 20.
void FlipRectYForTarget(RectInt& rect, int targetHeight) {
  const int distance = targetHeight - rect.y;
  const int bottom = distance - rect.height;
  // Taking the smaller edge here and the larger one below also handles a negative height. The part
  // below 0 is cut off: with target 100, y 90 and height 20 the edges are 10 and -10, giving y 0
  // and height 10.
  const int y = std::max(0, std::min(bottom, distance));
  rect.height = std::max(0, std::max(bottom, distance) - y);
  rect.y = y;
}

GraphicsCallbackArray& GetGraphicsCallbackArray() {
  // constinit has the array set up before any code runs, so code in other static initializers can
  // use it without depending on the order of initialization.
  static constinit GraphicsCallbackArray callbacks;
  return callbacks;
}

// The flags combine, and each is handled on its own. A hook that is not installed is passed over
// silently, while a request for shaders only logs an error and does not stop the render textures
// from being released.
void ReloadGfxResources(int flags) {
  const GfxDevicePlayerHooks& hooks = GetGfxDevicePlayerHooks();
  if ((flags & kReloadTextures) != 0 && hooks.reloadAllTextures != nullptr) hooks.reloadAllTextures();
  if ((flags & kReloadShaders) != 0) ORVEX_LOG_ERROR("Cannot reload shaders on this platform");
  if ((flags & kReloadRenderTextures) != 0 && hooks.releaseAllRenderTextures != nullptr) hooks.releaseAllRenderTextures();
}

// Statistics.

void GfxDeviceStats::SetScreenParams(int width, int height, int backBufferBytes, int frontBufferBytes, int depthBytes,
                                     int samples) {
  // Width and height are always replaced, but a negative value for any other argument keeps the
  // earlier one. A caller can thus report a new size without knowing the byte counts.
  m_ScreenWidth = width;
  m_ScreenHeight = height;
  if (backBufferBytes >= 0) m_BackBufferBytes = backBufferBytes;
  if (frontBufferBytes >= 0) m_FrontBufferBytes = frontBufferBytes;
  if (depthBytes >= 0) m_DepthBytes = depthBytes;
  if (samples >= 0) m_Samples = samples;
  // The front buffer counts once per pixel, the back buffer and depth once per sample. At 1920 by
  // 1080 with 4 bytes each and 4 samples, a pixel takes 4 + 4 * 8 = 36 bytes, 74649600 in all. The
  // arithmetic is 64-bit because large targets exceed 32 bits, and 0 samples count as 1.
  m_ScreenBytes = int64_t{m_ScreenWidth} * m_ScreenHeight *
                  (m_FrontBufferBytes + int64_t{std::max(m_Samples, 1)} * (m_BackBufferBytes + m_DepthBytes));
}

void GfxDeviceStats::AddDrawCall(int primitives, int vertices, int objects) {
  DrawGroup& group = m_Counters.draws;
  group.calls += 1;
  group.objects += objects;
  group.primitives += primitives;
  group.vertices += vertices;
}

void GfxDeviceStats::AddDrawnObjects(int objects) { m_Counters.draws.objects += objects; }

// Batched draws go to a counter group of their own and are not added to the plain draws, so a
// reader wanting one total has to add the two groups.
void GfxDeviceStats::AddBatchedDrawCall(int primitives, int vertices, int objects) {
  DrawGroup& group = m_Counters.batched;
  group.calls += 1;
  group.objects += objects;
  group.primitives += primitives;
  group.vertices += vertices;
}

// Starting again while the timer runs moves the start and discards the span so far. Only a
// following EndTimer adds time.
void GfxDeviceStats::BeginTimer() {
  m_TimerStart = GetMonotonicTimeSeconds();
  m_TimerRunning = true;
}

void GfxDeviceStats::EndTimer() {
  // An end without a begin is ignored. Otherwise a stale start time would be measured a second
  // time and added to the sum.
  if (!m_TimerRunning) return;
  m_TimerRunning = false;
  m_TimerSeconds += static_cast<float>(GetMonotonicTimeSeconds() - m_TimerStart);
}

// Copies only the counters and the timer, including one that is running. The screen parameters
// stay as they are, so saving and restoring around some work does not undo a resize made in
// between.
void GfxDeviceStats::CopyCountersAndTimerFrom(const GfxDeviceStats& other) {
  m_Counters = other.m_Counters;
  m_TimerStart = other.m_TimerStart;
  m_TimerSeconds = other.m_TimerSeconds;
  m_TimerRunning = other.m_TimerRunning;
}

// Construction and the shared state.

GfxDevice::GfxDevice() {
  // One counter serves all devices, so every device gets a different serial, starting with 1, and
  // a later device at the same address can still be told from an earlier one.
  static std::atomic<uint64_t> lastSerial{0};
  m_CreationSerial = lastSerial.fetch_add(1, std::memory_order_relaxed) + 1;
  InitBuiltinShaderParamValues(m_BuiltinParamValues);
  m_Stats.ResetFrame();
  m_SavedStats.ResetFrame();
  m_Immediate = new ImmediateModeGeometry(*this);
}

GfxDevice::~GfxDevice() {
  // Must come before the dynamic vertex buffer is deleted, because ending an entry may release a
  // chunk into it. At this point the derived part is already gone, so virtual calls reach the
  // base's versions; a back end has to end writes that need its own code before this runs.
  GfxDevice::EndAllGeometryJobs();
  delete m_Immediate;
  m_Immediate = nullptr;
  delete m_DynamicVBO;
  m_DynamicVBO = nullptr;
  // Buffers still linked belong to their owners; the lists only forget them.
  while (m_IndexBuffers.IsInList()) m_IndexBuffers.next->RemoveFromList();
  while (m_VertexBuffers.IsInList()) m_VertexBuffers.next->RemoveFromList();
}

// Works on a copy, so the state passed in stays reusable when the global values change. The forced
// cull mode replaces the state's own, while the biases are added to it.
RasterStateDesc GfxDevice::ApplyGlobalRasterModifiers(const RasterStateDesc& state) const {
  RasterStateDesc result = state;
  if (m_GlobalDepthBias != 0 || m_GlobalSlopeDepthBias != 0) {
    // The conversion cuts the fraction off: a global bias of 1.7 adds 1. The slope bias stays a
    // float and is added whole.
    result.depthBias += static_cast<int32_t>(m_GlobalDepthBias);
    result.slopeScaledDepthBias += m_GlobalSlopeDepthBias;
  }
  if (m_ForcedCullMode != kCullUnknown) result.cullMode = m_ForcedCullMode;
  return result;
}

// Creates the buffer on first use and keeps it. After ReleaseDynamicVBO the next call makes a new
// one, so a reference from here must not be held across a release, and chunk handles from the old
// buffer end with it.
DynamicVBO& GfxDevice::GetDynamicVBO() {
  if (m_DynamicVBO == nullptr) m_DynamicVBO = CreateDynamicVBO();
  return *m_DynamicVBO;
}

void GfxDevice::ReleaseDynamicVBO() {
  delete m_DynamicVBO;
  m_DynamicVBO = nullptr;
}

// Returns a buffer in which every vertex holds the same 8 bytes, chosen by kind. Only kinds 0 and
// 1 exist; others give null, as does a device that cannot create buffers. A buffer already large
// enough comes back unchanged, since its contents do not depend on the count.
GfxBuffer* GfxDevice::GetDefaultVertexStream(int kind, int vertexCount) {
  if (kind != 0 && kind != 1) return nullptr;
  GfxBuffer*& buffer = m_DefaultVertexStreams[kind];
  if (buffer == nullptr) buffer = CreateVertexBuffer();
  if (buffer == nullptr) return nullptr;
  // A count of 0 or less is treated as one vertex. Besides avoiding an empty buffer, this keeps a
  // negative count from turning into a huge unsigned one.
  uint64_t vertices = static_cast<uint64_t>(std::max(vertexCount, 1));
  if (buffer->GetSize() >= vertices * 8) return buffer;
  // Rounding up to a power of two keeps slowly growing requests from refilling the buffer each
  // time: a request for 100 vertices fills 128, or 1024 bytes, and then serves every count up to
  // 128.
  vertices = std::bit_ceil(vertices);
  static constexpr uint8_t kVertex[2][8] = {{255, 255, 255, 255, 0, 0, 0, 0}, {0, 0, 255, 0, 255, 0, 0, 0}};
  dynamic_array<uint8_t> bytes(kMemTempAlloc);
  bytes.resize_uninitialized(static_cast<size_t>(vertices) * 8);
  for (uint64_t v = 0; v < vertices; ++v) std::memcpy(bytes.data() + v * 8, kVertex[kind], 8);
  UpdateBuffer(buffer, 0, 1, bytes.size(), bytes.data(), 0);
  return buffer;
}

// The pointers are cleared along with the buffers, so the next GetDefaultVertexStream creates and
// fills a new one rather than returning a deleted one.
void GfxDevice::ReleaseImmediateAndDefaultBuffers() {
  if (m_Immediate != nullptr) m_Immediate->ReleaseBuffers();
  for (GfxBuffer*& buffer : m_DefaultVertexStreams) {
    if (buffer != nullptr) DeleteBuffer(buffer);
    buffer = nullptr;
  }
}

// The buffer's kind picks the list: index buffers go to one, everything else to the other. Null is
// accepted, so the result of a failed creation can be passed straight in.
void GfxDevice::LinkBuffer(GfxBuffer* buffer) {
  if (buffer == nullptr) return;
  buffer->InsertAfter(buffer->GetKind() == kGfxBufferIndex ? m_IndexBuffers : m_VertexBuffers);
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer) {
  if (buffer != nullptr) buffer->RemoveFromList();
}

// State, transforms and programs.

void GfxDevice::InvalidateState() {
  // Forgets state that can no longer be relied on once other code has used the device: the
  // immediate mode's current vertex, the user backface mode and the forced cull mode. Anything a
  // caller had forced must be set again afterwards.
  if (m_Immediate != nullptr) m_Immediate->ResetCurrentVertex();
  m_UserBackfaceMode = false;
  m_ForcedCullMode = kCullUnknown;
}

// State is dropped both before and after the plugin's work, since the plugin may change the device
// without this object knowing.
void GfxDevice::BeginPluginRendering() { InvalidateState(); }
void GfxDevice::EndPluginRendering() { InvalidateState(); }
int GfxDevice::GetDeviceLevel() const { return 0; }
void GfxDevice::SetDeviceParam(int value) { m_DeviceParam = value; }

void GfxDevice::SetInvertProjectionMatrix(bool enable) {
  // The early return matters because the code below negates in place. Applying it twice for the
  // same setting would turn the matrix back while the flag still said inverted.
  if (enable == m_InvertProjectionMatrix) return;
  m_InvertProjectionMatrix = enable;
  m_BuiltinParamValues.vectors[kBuiltinVectorProjectionParams].x = enable ? -1.0f : 1.0f;
  Matrix4x4f& projection = m_BuiltinParamValues.matrices[kBuiltinMatrixProjection];
  projection[5] = -projection[5];
  projection[13] = -projection[13];
}

void GfxDevice::BlendBarrier() {}
void GfxDevice::SetStencilRefBits(int bits) { m_StencilRefBits = bits; }

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType) {
  SetWorldMatrix(matrix);
  // Only bit 4 of the type is looked at: types 4 and 6 turn the negative-scale backface on, types
  // 0 to 3 turn it off.
  SetNegativeScaleBackface((transformType & 4) != 0);
}

// The matrix comes in with OpenGL's depth range and is rewritten in place, so it must be passed
// through once only. OpenGL back ends use it as it is, and for them invertY has no effect here
// either.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLClipSpace, bool invertY) const {
  if (usesOpenGLClipSpace) return;
  if (invertY)
    for (int column = 0; column < 4; ++column) matrix.Get(1, column) = -matrix.Get(1, column);
  // Replaces the depth row by half of itself plus half of the w row, which maps -w..w to 0..w:
  // depth -w gives 0 and depth w gives w.
  for (int column = 0; column < 4; ++column)
    matrix.Get(2, column) = matrix.Get(2, column) * 0.5f + matrix.Get(3, column) * 0.5f;
}

void GfxDevice::SetLODFadeValue(float value) {
  const float steps = std::floor(value * 16.0f);
  const float quantised = steps > 15.0f ? 15.0f / 16.0f : steps / 16.0f;
  m_BuiltinParamValues.vectors[kBuiltinVectorLODFade] = Vector4f(value, quantised, 0, 0);
}

void GfxDevice::SetShaderPropertiesShared(const ShaderPropertySheet& properties) { SetShaderProperties(properties); }

GpuProgram* GfxDevice::CreateGpuProgram(int programType, const EngineString& source, GpuProgramParameters& parameters) {
  return CreateBackEndGpuProgram(programType, source, parameters, m_Renderer);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program) { delete program; }
void GfxDevice::RegisterConstantBuffer(int nameID, int size) { (void)nameID, (void)size; }

// Buffers: the base makes none; a back end makes them and links them.

GfxBuffer* GfxDevice::CreateIndexBuffer() { return nullptr; }
GfxBuffer* GfxDevice::CreateVertexBuffer() { return nullptr; }
void GfxDevice::UpdateBuffer(GfxBuffer*, int, int, size_t, const void*, int) {}
// Null means that no write was begun. The geometry jobs rely on this and neither record nor later
// end a write for such a buffer.
void* GfxDevice::BeginBufferWrite(GfxBuffer*, size_t, size_t) { return nullptr; }
void GfxDevice::EndBufferWrite(GfxBuffer*, size_t) {}

void GfxDevice::DeleteBuffer(GfxBuffer* buffer) {
  // The buffer has to leave its list before it is deleted, or its neighbours would keep pointers
  // to freed memory.
  UnlinkBuffer(buffer);
  delete buffer;
}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsInfo&) { return nullptr; }
void GfxDevice::DrawBuffers(GfxBuffer*, const VertexStream*, int, const DrawBuffersRange*, int, VertexDeclaration*,
                            const ChannelAssigns&) {}

// Geometry jobs.

bool GfxDevice::HasPendingGeometryJob(uint32_t jobID) const {
  // The pending flags are packed 32 to a word: job 70 is bit 6 of word 2. An index past the end of
  // the array was never set and counts as not pending.
  const uint32_t index = jobID & kGeometryJobIndexMask;
  return index / 32 < m_PendingGeometryJobs.size() && (m_PendingGeometryJobs[index / 32] >> (index % 32) & 1) != 0;
}

void GfxDevice::SetPendingGeometryJob(uint32_t jobID, bool pending) {
  const uint32_t index = jobID & kGeometryJobIndexMask;
  if (index / 32 >= m_PendingGeometryJobs.size()) {
    // Clearing a bit beyond the array needs no growth, since bits that do not exist already read
    // as clear.
    if (!pending) return;
    m_PendingGeometryJobs.resize_initialized(index / 32 + 1, 0u);
  }
  const uint32_t bit = 1u << (index % 32);
  if (pending) m_PendingGeometryJobs[index / 32] |= bit;
  else m_PendingGeometryJobs[index / 32] &= ~bit;
}

// For each job this maps the target ranges, fills in the output record and schedules the function.
// Jobs get pointers into the caller's array, so the array and the output records must stay alive
// and unchanged until each job has been ended through its ID.
void GfxDevice::AddGeometryJobs(GeometryJobFunction jobFunction, GeometryJobData* jobs, int count) {
  if (jobFunction == nullptr || jobs == nullptr || count <= 0) return;
  m_GeometryJobs.reserve(m_GeometryJobs.size() + 128);
  // Without workers a job runs at once on this thread.
  std::optional<JobBatch> batch;
  if (GetJobSystem() != nullptr) batch.emplace(0, 64);
  for (int i = 0; i < count; ++i) {
    GeometryJobData& job = jobs[i];
    const uint32_t index = job.jobID & kGeometryJobIndexMask;
    if (index >= m_GeometryJobs.size()) m_GeometryJobs.resize_initialized(index + 1, GeometryJobEntry());
    // An ID still pending is ended first: its fence and mapped ranges would be overwritten.
    if (HasPendingGeometryJob(job.jobID)) EndGeometryJob(job.jobID);
    // Taken only after the array has grown and any old job in this slot has ended, because growth
    // may move the entries and ending a job resets its entry.
    GeometryJobEntry& entry = m_GeometryJobs[index];
    GeometryJobOutput* output = job.output;
    void* vertexData = nullptr;
    void* indexData = nullptr;
    if (job.vertexBuffer != nullptr) {
      vertexData = BeginBufferWrite(job.vertexBuffer, job.vertexOffset, job.vertexSize);
      // Only a write that really began is recorded, so ending the job later never ends one that
      // did not. The byte count kept is the whole reserved size, not what the job turns out to
      // fill.
      if (vertexData != nullptr) {
        entry.vertexBuffer = job.vertexBuffer;
        entry.vertexBytes = job.vertexSize;
      }
    }
    if (job.indexBuffer != nullptr) {
      indexData = BeginBufferWrite(job.indexBuffer, job.indexOffset, job.indexSize);
      if (indexData != nullptr) {
        entry.indexBuffer = job.indexBuffer;
        entry.indexBytes = job.indexSize;
      }
    }
    // Filled before the job can start, since without workers it runs within this loop. If mapping
    // failed, the pointer is null and the capacity 0, yet the job still runs, so its function has
    // to cope with both.
    if (output != nullptr) {
      output->vertexData = vertexData;
      output->vertexCapacity = vertexData != nullptr ? job.vertexSize : 0;
      output->indexData = indexData;
      output->indexCapacity = indexData != nullptr ? job.indexSize : 0;
    }
    SetPendingGeometryJob(job.jobID, true);
    // The job waits for what produces its input; the mapping is taken now, on the thread that owns the
    // device, so the producers never touch the device. Without workers nothing is pending to wait for.
    if (batch) batch->ScheduleJobDepends(entry.fence, jobFunction, &job, job.dependsOn);
    else jobFunction(&job);
  }
  if (batch) batch->Kick();
}

// Places the output of all the jobs in one chunk, back to back. On every early return no job runs
// and no ID becomes pending. The first job's slot stands for the whole group: ending that ID waits
// for all the jobs and releases the chunk.
void GfxDevice::AddGeometryJobsDynamic(GeometryJobFunction jobFunction, GeometryJobData* jobs, int count,
                                       GfxPrimitiveType topology, DynamicVBOChunk& chunk) {
  if (jobFunction == nullptr || jobs == nullptr || count <= 0) return;
  // The chunk's stride is the least common multiple of the jobs' strides, so a start lined up for
  // the chunk is lined up for each job too. Strides 12 and 16 give 48. A stride of 0 is left out
  // here and treated as 1 byte below.
  uint64_t stride = 1;
  for (int i = 0; i < count; ++i)
    if (jobs[i].vertexStride != 0) stride = std::lcm(stride, static_cast<uint64_t>(jobs[i].vertexStride));
  uint64_t vertexBytes = 0;
  uint64_t indexCount = 0;
  for (int i = 0; i < count; ++i) {
    const uint64_t jobStride = std::max<uint32_t>(jobs[i].vertexStride, 1);
    // Rounds the running offset up to the job's own stride before adding its bytes. After 36 bytes
    // of stride 12, a job of stride 16 with 32 bytes starts at 48 and ends at 80. The placing loop
    // below must round in the same way, or jobs would run past the space asked for.
    vertexBytes = (vertexBytes + jobStride - 1) / jobStride * jobStride + jobs[i].vertexSize;
    indexCount += jobs[i].indexCount;
  }
  // The totals are summed in 64 bits and checked here before they are narrowed for GetChunk. One
  // more than the quotient covers the rounding up of the vertex count.
  if (stride > UINT32_MAX || vertexBytes / stride + 1 > UINT32_MAX || indexCount > UINT32_MAX) return;
  // Rounds up to whole chunk vertices: 80 bytes at stride 48 reserve 2, or 96 bytes. This is a
  // count of reserved stride units, not of the vertices the jobs write.
  const uint32_t vertexCount = static_cast<uint32_t>((vertexBytes + stride - 1) / stride);
  if (!GetDynamicVBO().GetChunk(static_cast<uint32_t>(stride), vertexCount, static_cast<uint32_t>(indexCount), topology,
                                &chunk))
    return;
  const uint32_t first = jobs[0].jobID & kGeometryJobIndexMask;
  uint32_t highest = first;
  for (int i = 0; i < count; ++i) highest = std::max(highest, jobs[i].jobID & kGeometryJobIndexMask);
  // The array must reach its final size before the reference to the first entry is taken below,
  // since growth could move that entry while it is in use.
  if (highest >= m_GeometryJobs.size()) m_GeometryJobs.resize_initialized(highest + 1, GeometryJobEntry());
  for (int i = 0; i < count; ++i)
    if (HasPendingGeometryJob(jobs[i].jobID)) EndGeometryJob(jobs[i].jobID);
  GeometryJobEntry& entry = m_GeometryJobs[first];
  entry.dynamicVertexCount = vertexCount;
  entry.dynamicIndexCount = static_cast<uint32_t>(indexCount);
  // Marks this slot as the one that must give the chunk back. The handle is copied into the entry,
  // so the release does not depend on the caller's chunk staying alive.
  entry.ownsDynamicChunk = true;
  entry.dynamicChunk = chunk;

  uint64_t vertexOffset = 0;
  uint64_t indexOffset = 0;
  dynamic_array<JobFunctionAndData> scheduled(kMemTempAlloc);
  scheduled.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    GeometryJobData& job = jobs[i];
    const uint64_t jobStride = std::max<uint32_t>(job.vertexStride, 1);
    vertexOffset = (vertexOffset + jobStride - 1) / jobStride * jobStride;
    if (job.output != nullptr) {
      // Vertex offsets are in bytes and index offsets in 16-bit indices, hence the two different
      // casts. The capacities are both in bytes, so the index count is doubled.
      job.output->vertexData = static_cast<uint8_t*>(chunk.vertices) + vertexOffset;
      job.output->vertexCapacity = job.vertexSize;
      job.output->indexData = static_cast<uint16_t*>(chunk.indices) + indexOffset;
      job.output->indexCapacity = job.indexCount * 2;
    }
    vertexOffset += job.vertexSize;
    indexOffset += job.indexCount;
    SetPendingGeometryJob(job.jobID, true);
    // The pairs are gathered first so that one schedule call can put all the jobs under a single
    // fence, the one kept in the first slot.
    scheduled.push_back({jobFunction, &job});
  }
  if (GetJobSystem() != nullptr) {
    ScheduleMultipleJobsNoDepends(entry.fence, scheduled.data(), count);
  } else {
    for (const JobFunctionAndData& job : scheduled) job.function(job.data);
  }
}

// Finishes whatever a slot holds: waits, ends the mapped writes, then returns the chunk. A slot
// that was never used, or has already been ended, has nothing set and passes through unchanged.
void GfxDevice::EndGeometryJobEntry(uint32_t index) {
  if (index >= m_GeometryJobs.size()) return;
  GeometryJobEntry& entry = m_GeometryJobs[index];
  // The wait comes first because the job may still be writing into the mapped ranges or the chunk,
  // and their memory must not be given up under it.
  if (IsFenceArmed(entry.fence)) SyncFence(entry.fence);
  if (entry.vertexBuffer != nullptr) EndBufferWrite(entry.vertexBuffer, entry.vertexBytes);
  if (entry.indexBuffer != nullptr) EndBufferWrite(entry.indexBuffer, entry.indexBytes);
  if (entry.ownsDynamicChunk && m_DynamicVBO != nullptr)
    m_DynamicVBO->ReleaseChunk(entry.dynamicChunk, entry.dynamicVertexCount, entry.dynamicIndexCount);
  // Resetting the entry drops the buffers, the fence and the ownership of the chunk, so a second
  // end of the same slot cannot end a write or release the chunk twice.
  entry = GeometryJobEntry();
}

// An ID that is not pending is ignored, which lets callers end a job more than once or end one
// that was never added.
void GfxDevice::EndGeometryJob(uint32_t jobID) {
  if (!HasPendingGeometryJob(jobID)) return;
  SetPendingGeometryJob(jobID, false);
  EndGeometryJobEntry(jobID & kGeometryJobIndexMask);
}

void GfxDevice::EndAllGeometryJobs() {
  // Goes through every slot rather than the pending bits, then clears the bits together. Slots
  // without work cost only the checks.
  for (uint32_t index = 0; index < m_GeometryJobs.size(); ++index) EndGeometryJobEntry(index);
  m_PendingGeometryJobs.clear();
}

// Dynamic batching.

void GfxDevice::AddBatchedDrawCallStats(int primitiveCount, int vertexCount, int objectCount) {
  m_Stats.AddBatchedDrawCall(primitiveCount, vertexCount, objectCount);
}

// The counts are totals for the whole batch, not for one mesh. For strips they must include the
// joins: up to two indices between meshes and one more for each mesh with an odd count.
void GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t channelMask, uint32_t stride,
                                     VertexDeclaration* declaration, uint32_t vertexCount, uint32_t indexCount,
                                     GfxPrimitiveType topology) {
  if (m_Batch.open) return;  // one batch at a time: the open one keeps its chunk
  DynamicBatch& batch = m_Batch;
  batch.startTime = GetMonotonicTimeSeconds();
  batch.channels = channels;
  batch.channelMask = channelMask;
  batch.declaration = declaration;
  batch.stride = stride;
  batch.vertexCapacity = vertexCount;
  // Quads are stored as triangles, six indices for every four: 8 quad indices need room for 12.
  // The chunk is therefore asked for as triangles as well.
  batch.indexCapacity = topology == kPrimitiveQuads ? indexCount / 4 * 6 : indexCount;
  batch.topology = topology;
  batch.vertexCount = 0;
  batch.indexCount = 0;
  batch.meshCount = 0;
  batch.chunk = DynamicVBOChunk();
  const GfxPrimitiveType chunkMode = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
  // If the stride is 0 or no chunk can be had, the batch stays closed, and the mesh and end calls
  // that follow do nothing. The caller is not told here.
  batch.open = stride != 0 &&
               GetDynamicVBO().GetChunk(stride, vertexCount, batch.indexCapacity, chunkMode, &batch.chunk);
}

// Appends one mesh to the open batch: its indices are moved to where its vertices will land, and
// its vertices are transformed to world space. A mesh that does not fit is left out whole, with
// all counts unchanged, so the batch stays drawable.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, uint32_t firstVertex,
                                 uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                 uint32_t channelFlags) {
  (void)channelFlags;
  DynamicBatch& batch = m_Batch;
  if (!batch.open) return;
  if (batch.topology == kPrimitiveQuads) {
    // Each quad a, b, c, d becomes the triangles a, b, c and a, c, d. Leftover indices are
    // dropped, so 10 indices make two quads and 12 output indices.
    m_QuadIndexScratch.resize_uninitialized(static_cast<size_t>(indexCount / 4) * 6);
    uint16_t* out = m_QuadIndexScratch.data();
    for (uint32_t q = 0; q + 4 <= indexCount; q += 4) {
      const uint16_t a = indices[q], b = indices[q + 1], c = indices[q + 2], d = indices[q + 3];
      *out++ = a, *out++ = b, *out++ = c, *out++ = a, *out++ = c, *out++ = d;
    }
    indices = m_QuadIndexScratch.data();
    indexCount = indexCount / 4 * 6;
  }
  const bool strip = batch.topology == kPrimitiveTriangleStrip;
  // Strips are joined by repeating the last index of the one before and the first of the new one,
  // which makes triangles without area. The first mesh has nothing before it and needs no join.
  const uint32_t degenerates = strip && batch.vertexCount > 0 && batch.indexCount > 0 && indexCount > 0 ? 2 : 0;
  // A strip's triangles alternate in winding, so each mesh must start at an even position. A mesh
  // of 5 indices is padded to 6; with the two joining indices the next one starts at 8.
  const uint32_t windingRepeat = strip && indexCount % 2 == 1 ? 1 : 0;
  // A caller that announced too little must not make the batch write past its chunk.
  if (static_cast<uint64_t>(batch.vertexCount) + vertexCount > batch.vertexCapacity ||
      static_cast<uint64_t>(batch.indexCount) + degenerates + indexCount + windingRepeat > batch.indexCapacity)
    return;
  uint16_t* out = static_cast<uint16_t*>(batch.chunk.indices) + batch.indexCount;
  // Takes an index from the mesh's numbering to the batch's. With 10 vertices already stored and a
  // first vertex of 100 the shift is -90, so index 105 becomes 15.
  const int32_t shift = static_cast<int32_t>(batch.vertexCount) - static_cast<int32_t>(firstVertex);
  if (degenerates != 0) {
    // Reading before the write position is allowed here because a join is made only when the batch
    // already holds indices. If the mesh before was padded, this is the repeated index, which has
    // the same value.
    const uint16_t previousLast = out[-1];
    out[0] = previousLast;
    out[1] = static_cast<uint16_t>(indices[0] + shift);
    out += 2;
  }
  uint32_t i = 0;
#if defined(__SSE2__)
  // Indices wrap at 16 bits as the scalar loop's do.
  const __m128i add = _mm_set1_epi16(static_cast<int16_t>(shift));
  for (; i + 8 <= indexCount; i += 8) {
    const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(eight, add));
  }
#endif
  // Handles the indices left over after the groups of eight, or all of them where SSE2 is not
  // available. With 19 indices, the last 3 are done here.
  for (; i < indexCount; ++i) out[i] = static_cast<uint16_t>(indices[i] + shift);
  out += indexCount;
  if (windingRepeat != 0) {
    out[0] = out[-1];
    ++out;
  }
  // Taken from the write pointer, so the joining and padding indices are counted and the next mesh
  // starts after them.
  batch.indexCount = static_cast<uint32_t>(out - static_cast<uint16_t*>(batch.chunk.indices));
  uint8_t* vertexOut = static_cast<uint8_t*>(batch.chunk.vertices) + static_cast<size_t>(batch.vertexCount) * batch.stride;
  if (vertexCount > 0)
    TransformBatchVertices(matrix, vertices, firstVertex, vertexCount, batch.channelMask, batch.stride, vertexOut);
  batch.vertexCount += vertexCount;
  batch.meshCount += 1;
}

// Releases the chunk with what was really written, then draws it as one range. The batch is closed
// first, and without an open one the call does nothing.
void GfxDevice::EndDynamicBatching(int transformType) {
  DynamicBatch& batch = m_Batch;
  if (!batch.open) return;
  batch.open = false;
  DynamicVBO& vbo = GetDynamicVBO();
  // The release has to come before the draw: it replaces the reserved counts in the chunk's record
  // by the written ones and finishes the writes.
  vbo.ReleaseChunk(batch.chunk, batch.vertexCount, batch.indexCount);
  // The vertices are already in world space, so the world matrix must be the identity. The
  // transform type still has to be passed on, because the meshes' negative scale affects which
  // side counts as the back.
  SetWorldMatrixAndType(Matrix4x4f::identity, transformType);
  const GfxPrimitiveType drawn = batch.topology == kPrimitiveQuads ? kPrimitiveTriangles : batch.topology;
  DrawBuffersRange range = {drawn, 0, batch.indexCount, 0, 0, batch.vertexCount, 0};
  vbo.DrawChunk(batch.chunk, batch.channels, batch.channelMask, batch.declaration, &range, 1);
  // The chunk's draw counted the call itself; the batch adds the meshes it merged beyond the one.
  if (batch.meshCount > 1) m_Stats.AddDrawnObjects(static_cast<int32_t>(batch.meshCount) - 1);
  // The elapsed seconds are turned into nanoseconds: 0.0005 s adds 500000. The time runs from the
  // batch's begin, so work the caller does between meshes is included.
  m_Stats.AddDynamicBatchingTicks(
      static_cast<int64_t>((GetMonotonicTimeSeconds() - batch.startTime) * 1e9));
}

void GfxDevice::AddDrawCallStats(int primitiveCount, int vertexCount, int objectCount) {
  m_Stats.AddDrawCall(primitiveCount, vertexCount, objectCount);
}

void GfxDevice::AddSetPassCallStats() { m_Stats.AddSetPassCall(); }
void GfxDevice::ReleaseSharedMeshData(ThreadSharedObject* data) { ThreadSharedObject::Release(data, kMemVertexData); }
void GfxDevice::ReleaseSharedTextureData(ThreadSharedObject* data) { ThreadSharedObject::Release(data, kMemTexture); }
void GfxDevice::ReleaseAsyncCommandArg(ThreadSharedObject* argument) {
  ThreadSharedObject::Release(argument, kMemTempJobAlloc);
}

GPUSkinPoseBuffer* GfxDevice::CreateGPUSkinningPoseBuffer() { return nullptr; }
void GfxDevice::DeleteGPUSkinningPoseBuffer(GPUSkinPoseBuffer*) {}
void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int) {}
void GfxDevice::SkinOnGPU(const VertexStream&, GfxBuffer*, GPUSkinPoseBuffer*, GfxBuffer*, int, int, uint32_t, bool) {}

// Render surfaces.

RenderSurfaceBase* GfxDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                        int volumeDepth, int dimension, GfxRenderTextureFormat format,
                                                        int createFlags) {
  RenderSurfaceBase* surface = AllocRenderSurface(true);
  surface->textureID = texture;
  surface->width = width;
  surface->height = height;
  surface->samples = samples;
  surface->volumeDepth = volumeDepth;
  surface->dim = dimension;
  surface->flags = createFlags;
  // A surface whose storage could not be created is still returned, marked by a flag. Callers must
  // test the flag rather than the pointer, and the record still has to be destroyed.
  if (!CreateColorRenderSurfacePlatform(surface, format)) surface->flags |= kSurfaceCreateNoStorage;
  return surface;
}

RenderSurfaceBase* GfxDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                        int dimension, GfxDepthBufferFormat format, int createFlags) {
  RenderSurfaceBase* surface = AllocRenderSurface(false);
  surface->textureID = texture;
  surface->width = width;
  surface->height = height;
  surface->samples = samples;
  surface->volumeDepth = 1;
  surface->dim = dimension;
  surface->flags = createFlags;
  if (!CreateDepthRenderSurfacePlatform(surface, format)) surface->flags |= kSurfaceCreateNoStorage;
  return surface;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceBase*& surface) {
  // Back buffer surfaces are left alone and the caller's pointer keeps its value. For any other
  // surface the pointer is cleared after the platform part and then the record are gone.
  if (surface == nullptr || surface->backBuffer) return;
  DestroyRenderSurfacePlatform(surface);
  DeallocRenderSurface(surface);
  surface = nullptr;
}

void GfxDevice::CopyCurrentDepthInto(RenderSurfaceBase*, RenderSurfaceBase*) {}
void GfxDevice::MarkCurrentTargetRestoreExpected() {}
void GfxDevice::MarkRestoreExpected(RenderSurfaceBase*) {}

int GfxDevice::GetCurrentTargetWidth() {
  const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
  return surface != nullptr ? surface->width : 0;
}

int GfxDevice::GetCurrentTargetHeight() {
  const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
  return surface != nullptr ? surface->height : 0;
}

RenderSurfaceBase* GfxDevice::GetBackBufferColorSurface() { return m_BackBufferColor; }
RenderSurfaceBase* GfxDevice::GetBackBufferDepthSurface() { return m_BackBufferDepth; }

// Copies the given descriptions into the device's own back buffer records, so pointers to those
// records stay valid and see the change. A null argument leaves its record as it was.
void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) {
  if (color != nullptr && m_BackBufferColor != nullptr) {
    CopyRenderSurfaceDesc(m_BackBufferColor, color);
    // The copy has just overwritten this mark with the source's value. Without setting it again,
    // DestroyRenderSurface would be free to destroy the back buffer's record.
    m_BackBufferColor->backBuffer = 1;
  }
  if (depth != nullptr && m_BackBufferDepth != nullptr) {
    CopyRenderSurfaceDesc(m_BackBufferDepth, depth);
    m_BackBufferDepth->backBuffer = 1;
  }
}

// The back end states how large its record is, and the base's own size is the minimum. No
// constructor runs: the memory is zeroed, so every field a back end adds has to be valid when all
// its bytes are zero.
RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool color) {
  const size_t size = std::max(GetRenderSurfaceRecordSize(color), sizeof(RenderSurfaceBase));
  auto* surface = static_cast<RenderSurfaceBase*>(AllocateWithLabel(size, 16, kMemGfxDevice, 0, __FILE__, __LINE__));
  std::memset(static_cast<void*>(surface), 0, size);
  surface->samples = 1;
  surface->colorSurface = color ? 1 : 0;
  return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface) {
  // The memory is freed without running a destructor, so anything a back end's record owns must be
  // released in its platform destroy step first.
  if (surface != nullptr) FreeWithLabel(surface, kMemGfxDevice);
}

void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) {
  if (destination == nullptr || source == nullptr || destination == source) return;
  // Copies the back end's fields along with the base's. The size follows the source's kind, so
  // both records must be of the same kind, color or depth.
  std::memcpy(static_cast<void*>(destination), source, GetRenderSurfaceRecordSize(source->colorSurface != 0));
}

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height) const {
  const int limit = GetGraphicsCaps().maxRenderTextureSize;
  return width <= limit && height <= limit;
}

// Textures.

TextureID CreateProcessTextureID() { return gTextureIDs.fetch_add(1, std::memory_order_relaxed) + 1; }
TextureID GfxDevice::CreateTextureID() { return CreateProcessTextureID(); }
// Nothing to return: numbers are only ever counted upwards, so a freed one is not handed out
// again.
void GfxDevice::FreeTextureID(TextureID) {}

void GfxDevice::RegisterNativeTexture(TextureID texture, void* nativeTexture, int dimension) {
  (void)dimension;
  GetDeviceTextureMap().Set(texture, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture) { GetDeviceTextureMap().Erase(texture); }

SparseTextureTileSize GfxDevice::CreateSparseTexture(TextureID, int, int, GfxTextureFormat, int, int) { return {1, 1}; }
void GfxDevice::UploadSparseTextureTile(TextureID, int, int, int, const uint8_t*, size_t, int) {}

// Frames.

void GfxDevice::PresentFrameWithTarget(void* target) {
  (void)target;
  PresentFrame();
}

// The frame index is cut to 16 bits, so 65537 arrives as 1. Odd frames stay odd across the wrap,
// which the buffer needs because it keeps its chunk records by frame parity.
void GfxDevice::BeginDynamicVBOFrame(int frameIndex) { GetDynamicVBO().NewFrame(static_cast<uint16_t>(frameIndex)); }
bool GfxDevice::HandleInvalidState() { return true; }
void GfxDevice::ReservedHookA() {}
// The base has no fences: the inserted and the next fence are both 0, and waiting returns at once.
uint32_t GfxDevice::InsertCPUFence() { return 0; }
uint32_t GfxDevice::GetNextCPUFence() { return 0; }
void GfxDevice::WaitOnCPUFence(uint32_t) {}
void GfxDevice::AcquireThreadOwnership() {}
void GfxDevice::ReleaseThreadOwnership() {}

// Immediate mode: one implementation for every back end.
void GfxDevice::ImmediateShape(int shape, float x, float y, float z, float size) { m_Immediate->Shape(shape, x, y, z, size); }
void GfxDevice::ImmediateVertex(float x, float y, float z) { m_Immediate->Vertex3(x, y, z); }
void GfxDevice::ImmediateNormal(float x, float y, float z) { m_Immediate->Normal(x, y, z); }
void GfxDevice::ImmediateColor(float r, float g, float b, float a) { m_Immediate->Color(r, g, b, a); }
void GfxDevice::ImmediateTexCoordAll(float x, float y, float z) { m_Immediate->TexCoordAll(x, y, z); }
void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z) { m_Immediate->TexCoord(unit, x, y, z); }
void GfxDevice::ImmediateBegin(GfxPrimitiveType topology, const ChannelAssigns* channels) {
  m_Immediate->Begin(topology, channels);
}
void GfxDevice::ImmediateEnd() { m_Immediate->End(); }

void GfxDevice::ReservedHookB() {}
void GfxDevice::MakeContextCurrent(void*) {}
void GfxDevice::ResetFrameStats() { m_Stats.ResetFrame(); }
void GfxDevice::BeginFrameStats() { m_Stats.BeginTimer(); }
void GfxDevice::EndFrameStats() { m_Stats.EndTimer(); }
// There is one saved set, so a second save replaces the first and saves cannot be nested.
void GfxDevice::SaveStats() { m_SavedStats.CopyCountersAndTimerFrom(m_Stats); }
void GfxDevice::RestoreStats() { m_Stats.CopyCountersAndTimerFrom(m_SavedStats); }
void GfxDevice::SynchronizeStats() {}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias) {
  m_GlobalDepthBias = bias;
  m_GlobalSlopeDepthBias = slopeBias;
}

void GfxDevice::SetTextureName(TextureID, const char*) {}
void GfxDevice::SetRenderSurfaceName(RenderSurfaceBase*, const char*) {}
void GfxDevice::SetBufferName(GfxBuffer*, const char*) {}
void GfxDevice::SetGpuProgramName(GpuProgram*, const char*) {}
void GfxDevice::SubmitCommands() {}
GfxRenderTextureFormat GfxDevice::GetDefaultRTFormat() const { return 0; }
GfxRenderTextureFormat GfxDevice::GetDefaultHDRRTFormat() const { return 2; }
void* GfxDevice::GetNativeGfxDevice() { return nullptr; }
void* GfxDevice::GetNativeTexturePointer(TextureID) { return nullptr; }

// Reaches plugins through the installed hook and does nothing without a device or a hook. Unlike
// the call with a callback, it does not invalidate the device's state itself.
void GfxDevice::IssuePluginEvent(int eventID) {
  if (!HasGfxDevice()) return;
  const GfxDevicePlayerHooks& hooks = GetGfxDevicePlayerHooks();
  if (hooks.issuePluginRenderEvent != nullptr) hooks.issuePluginRenderEvent(eventID);
}

// The state is invalidated on both sides of the callback, and also when the callback is null, so
// callers must set up their state again in either case.
void GfxDevice::IssuePluginEventAndCallback(PluginEventCallback callback, int eventID) {
  BeginPluginRendering();
  if (callback != nullptr) callback(eventID);
  EndPluginRendering();
}

// Compute: identifiers here, storage in the back ends.

ComputeBufferID GfxDevice::CreateComputeBufferID() { return gComputeBufferIDs.fetch_add(1, std::memory_order_relaxed) + 1; }
void GfxDevice::FreeComputeBufferID(ComputeBufferID) {}
void GfxDevice::SetComputeBufferData(ComputeBufferID, const void*, size_t) {}
void GfxDevice::GetComputeBufferData(ComputeBufferID, void*, size_t) {}
void GfxDevice::CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, int) {}

// The base only checks the index, which runs from 0 to kMaxRandomWriteTargets - 1, and binds
// nothing.
void GfxDevice::SetRandomWriteTargetTexture(int index, TextureID) {
  if (index < 0 || index >= kMaxRandomWriteTargets) ORVEX_LOG_ERROR("Random write target index out of bounds");
}

void GfxDevice::SetRandomWriteTargetBuffer(int index, ComputeBufferID) {
  if (index < 0 || index >= kMaxRandomWriteTargets) ORVEX_LOG_ERROR("Random write target index out of bounds");
}

void GfxDevice::ClearRandomWriteTargets() {}
bool GfxDevice::HasRandomWriteTargets() const { return false; }
ComputeProgram* GfxDevice::CreateComputeProgram(const uint8_t*, size_t) { return nullptr; }
void GfxDevice::DestroyComputeProgram(ComputeProgram*& program) { program = nullptr; }
void GfxDevice::ResolveComputeProgramResources(ComputeProgram*, ComputeShaderResources&, bool) {}
void GfxDevice::CreateComputeConstantBuffers(int, const int*, uint32_t*) {}

// Sets the IDs to 0 so the caller's array no longer names the buffers. A null array is accepted.
void GfxDevice::DestroyComputeConstantBuffers(int count, uint32_t* ids) {
  if (ids != nullptr)
    for (int i = 0; i < count; ++i) ids[i] = 0;
}

void GfxDevice::CreateComputeBuffer(ComputeBufferID, size_t, size_t, int) {}
void GfxDevice::DestroyComputeBuffer(ComputeBufferID) {}
void GfxDevice::SetComputeUniform(ComputeProgram*, const ComputeUniformDesc&, const void*, int) {}
void GfxDevice::UpdateComputeConstantBuffers(int, const uint32_t*, uint32_t, const uint8_t*, const int*, const int*,
                                             const int*) {}
void GfxDevice::UpdateComputeResources(const ComputeDispatchResources&) {}
void GfxDevice::ReservedComputeHook(ComputeProgram**) {}
void GfxDevice::DispatchComputeProgram(ComputeProgram*, int, int, int) {}
void GfxDevice::DrawNullGeometry(GfxPrimitiveType, int, int) {}
void GfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, int) {}
void GfxDevice::SetStereoTarget(int) {}

// No module of this system fills the optional module's slot, so the forwarded values go nowhere.
void GfxDevice::ForwardToOptionalModuleA(int) {}
void GfxDevice::ForwardToOptionalModuleB(int) {}
void GfxDevice::ForwardToOptionalModuleC(int) {}
bool GfxDevice::ReservedQueryA() const { return true; }
uint32_t GfxDevice::GetProbeCacheKey() const { return 0; }
int GfxDevice::ReservedQueryB() const { return 0; }
int GfxDevice::BeginDisplay(int) { return 0; }

// The asynchronous upload manager lives with the textures, above the device.
void GfxDevice::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB) {
  const GfxAsyncUploadHooks& hooks = GetGfxAsyncUploadHooks();
  if (hooks.update != nullptr) hooks.update(*this, timeSliceMs, bufferSizeMB);
}
// Blocks until the command is done, driving the upload manager in slices of 2 ms on this thread.
// If either hook is missing it returns at once, so a return does not prove that the upload has
// finished.
void GfxDevice::SyncAsyncResourceUpload(TextureID, AsyncUploadCommand* command, uint32_t ticket, int bufferSizeMB) {
  const GfxAsyncUploadHooks& hooks = GetGfxAsyncUploadHooks();
  if (hooks.update == nullptr || hooks.isUploadDone == nullptr) return;
  while (!hooks.isUploadDone(command, ticket)) hooks.update(*this, 2, bufferSizeMB);
}

void GfxDevice::SetBuiltinParamValues(const GfxDevice& source) {
  if (&source != this) m_BuiltinParamValues = source.m_BuiltinParamValues;
}

// Runs the function on the calling thread, so its work is complete on return. The dependency is
// waited for first, even when there is no function to run.
void GfxDevice::ExecuteAsync(JobFunction jobFunction, void* userData, JobFence& dependency) {
  if (IsFenceArmed(dependency)) SyncFence(dependency);
  if (jobFunction != nullptr) jobFunction(userData);
}

void GfxThreadableDevice::SetShadersMainThread(SubProgram* const*, const ShaderPropertySheet&,
                                               const ShaderPropertySheet*) {
  // Only logs: no shader state is changed, so a draw after this call would use whatever was set
  // before.
  ORVEX_LOG_ERROR("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}
