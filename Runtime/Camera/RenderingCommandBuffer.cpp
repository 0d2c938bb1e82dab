/*
 * Records rendering commands as bytes in one growing stream and keeps per-event lists of such
 * recordings. Each public recording method calls BeginCommand, which aligns the stream and writes
 * the ID, then appends its payload through Write, so the order of the Write calls is the format
 * that whatever runs the stream must follow. Recording copies values and touches no graphics
 * state. CommandBufferEvents owns one reference per list entry: Add retains, the removal methods
 * release, and CopyFrom fills the lists with new buffers.
 */
#include "Runtime/Camera/RenderingCommandBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/Textures/TempRenderTexturePool.h"

RenderingCommandBuffer::RenderingCommandBuffer(MemLabel label)
    : m_Stream(label), m_Temporaries(label), m_Label(label) {}

// The base is default-constructed, so the copy has its own reference count instead of taking over
// the source's. The stream is copied from its first byte, which keeps every alignment offset
// valid.
RenderingCommandBuffer::RenderingCommandBuffer(const RenderingCommandBuffer& source, MemLabel label)
    : ThreadSharedObject(), m_Stream(label), m_Temporaries(label), m_Name(source.m_Name), m_Label(label) {
  m_Stream.assign(source.m_Stream.begin(), source.m_Stream.end());
  m_Temporaries.assign(source.m_Temporaries.begin(), source.m_Temporaries.end());
}

RenderingCommandBuffer* RenderingCommandBuffer::Create(MemLabel label) {
  return NewObjectWithLabel<RenderingCommandBuffer>(label, __FILE__, __LINE__, label);
}

RenderingCommandBuffer* RenderingCommandBuffer::CreateCopy(const RenderingCommandBuffer& source, MemLabel label) {
  return NewObjectWithLabel<RenderingCommandBuffer>(label, __FILE__, __LINE__, source, label);
}

void RenderingCommandBuffer::Write(const void* data, size_t size) {
  const size_t at = m_Stream.size();
  // Doubling the needed size keeps repeated small writes from reallocating each time. The first
  // 4-byte write reserves 64 bytes; an 8-byte write at offset 60 needs 68 and reserves 136.
  // Because the storage can move, data must not point into m_Stream.
  if (at + size > m_Stream.capacity()) m_Stream.reserve(std::max<size_t>(64, (at + size) * 2));
  m_Stream.resize_uninitialized(at + size);
  std::memcpy(m_Stream.data() + at, data, size);
}

void RenderingCommandBuffer::BeginCommand(int32_t id) {
  // Padding bytes are zero, so copies and comparisons of streams are deterministic.
  const size_t padding = (4 - m_Stream.size() % 4) % 4;
  const uint8_t zeros[4] = {0, 0, 0, 0};
  if (padding != 0) Write(zeros, padding);
  Write(id);
}

void RenderingCommandBuffer::AppendWord(int32_t value) {
  // The word goes through the same alignment as a command ID, so after an unaligned payload zero
  // bytes precede it.
  BeginCommand(value);
}

// Three words, 12 bytes, in a fixed order: instance ID, built-in type, temporary name.
void RenderingCommandBuffer::WriteTarget(const RenderTargetIdentifier& target) {
  Write(target.instanceID);
  Write(target.builtinType);
  Write(target.temporaryName);
}

// Writes the byte size first and then the sheet's contents, so later changes to the sheet do not
// reach the recording. A null or empty sheet is stored as size 0 with nothing after it, which is
// how a reader knows to skip it.
void RenderingCommandBuffer::WriteProperties(const ShaderPropertySheet* properties) {
  const size_t size = properties != nullptr && properties->GetPropertyCount() != 0 ? properties->GetFlattenedSize() : 0;
  Write(static_cast<int32_t>(size));
  if (size == 0) return;
  // The size just written does not count this padding, so a reader has to align its position
  // before reading the sheet.
  const size_t padding = (4 - m_Stream.size() % 4) % 4;
  const uint8_t zeros[4] = {0, 0, 0, 0};
  if (padding != 0) Write(zeros, padding);
  const size_t at = m_Stream.size();
  if (at + size > m_Stream.capacity()) m_Stream.reserve((at + size) * 2);
  m_Stream.resize_uninitialized(at + size);
  // Flattens straight into the stream without a temporary block; the space was sized by
  // GetFlattenedSize, and the pointer is taken after the reserve that may have moved the storage.
  properties->Flatten(m_Stream.data() + at);
}

void RenderingCommandBuffer::DrawRenderer(int32_t rendererID, int32_t materialID, int32_t submesh, int32_t pass) {
  BeginCommand(kRenderCommandDrawRenderer);
  Write(rendererID);
  Write(materialID);
  // Submesh and pass share one word as 16-bit values, so both must fit that range. A pass of -1 is
  // still -1 when read back as int16_t.
  Write(static_cast<int16_t>(submesh));
  Write(static_cast<int16_t>(pass));
}

void RenderingCommandBuffer::DrawMesh(const Matrix4x4f& matrix, int32_t meshID, int32_t materialID, int32_t submesh,
                                      int32_t pass, const ShaderPropertySheet* properties) {
  BeginCommand(kRenderCommandDrawMesh);
  Write(matrix.m_Data, sizeof(float) * 16);
  Write(meshID);
  Write(materialID);
  Write(static_cast<int16_t>(submesh));
  Write(static_cast<int16_t>(pass));
  WriteProperties(properties);
}

// Pass is a full 32-bit word here, unlike in DrawRenderer and DrawMesh.
void RenderingCommandBuffer::DrawProcedural(const Matrix4x4f& matrix, int32_t materialID, int32_t pass,
                                            int32_t topology, int32_t vertexCount, int32_t instanceCount,
                                            const ShaderPropertySheet* properties) {
  BeginCommand(kRenderCommandDrawProcedural);
  Write(matrix.m_Data, sizeof(float) * 16);
  Write(materialID);
  Write(pass);
  Write(topology);
  Write(vertexCount);
  Write(instanceCount);
  WriteProperties(properties);
}

// As in DrawProcedural, five words follow the matrix, but the last two are the argument buffer and
// its offset. Only the command ID tells the two layouts apart.
void RenderingCommandBuffer::DrawProceduralIndirect(const Matrix4x4f& matrix, int32_t materialID, int32_t pass,
                                                    int32_t topology, uint32_t argumentBuffer, int32_t argumentOffset,
                                                    const ShaderPropertySheet* properties) {
  BeginCommand(kRenderCommandDrawProceduralIndirect);
  Write(matrix.m_Data, sizeof(float) * 16);
  Write(materialID);
  Write(pass);
  Write(topology);
  Write(argumentBuffer);
  Write(argumentOffset);
  WriteProperties(properties);
}

void RenderingCommandBuffer::SetRenderTarget(const RenderTargetIdentifier& target, int32_t mipLevel, int32_t face) {
  BeginCommand(kRenderCommandSetRenderTarget);
  WriteTarget(target);
  Write(mipLevel);
  Write(face);
}

void RenderingCommandBuffer::SetRenderTargets(int32_t colorCount, const RenderTargetIdentifier* colors,
                                              const RenderTargetIdentifier& depth, int32_t mipLevel, int32_t face) {
  // The count is clamped to 1 to 8, so colors must point to at least one entry even when the
  // caller passes 0.
  colorCount = std::min(std::max(colorCount, 1), 8);
  RenderTargetIdentifier slots[8];
  for (int32_t i = 0; i < colorCount; ++i) slots[i] = colors[i];
  BeginCommand(kRenderCommandSetRenderTargets);
  Write(colorCount);
  // All eight slots are written whatever the count, grouped by field: eight instance IDs, eight
  // types, eight names. Unused slots carry the defaults 0, 0 and -1. The payload is thus always
  // 120 bytes and the depth target sits at a fixed offset.
  for (const RenderTargetIdentifier& slot : slots) Write(slot.instanceID);
  for (const RenderTargetIdentifier& slot : slots) Write(slot.builtinType);
  for (const RenderTargetIdentifier& slot : slots) Write(slot.temporaryName);
  WriteTarget(depth);
  Write(mipLevel);
  Write(face);
}

void RenderingCommandBuffer::Blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                                  int32_t materialID, int32_t pass) {
  BeginCommand(kRenderCommandBlit);
  WriteTarget(source);
  WriteTarget(destination);
  Write(materialID);
  // A single 16-bit field ends this command, so its 34 bytes leave the next BeginCommand to add
  // two bytes of padding.
  Write(static_cast<int16_t>(pass));
}

void RenderingCommandBuffer::ClearRenderTarget(uint32_t clearFlags, const ColorRGBAf& color, float depth,
                                               int32_t stencil) {
  BeginCommand(kRenderCommandClearRenderTarget);
  // The colour comes first in the stream although the flags come first in the parameter list.
  Write(color.r);
  Write(color.g);
  Write(color.b);
  Write(color.a);
  Write(static_cast<int32_t>(clearFlags));
  Write(depth);
  Write(stencil);
}

void RenderingCommandBuffer::GetTemporaryRT(int32_t name, int32_t width, int32_t height, int32_t format,
                                            int32_t depthBits, int32_t filterMode, int32_t readWrite,
                                            int32_t antiAliasing) {
  BeginCommand(kRenderCommandGetTemporaryRT);
  // Only the request is recorded: no texture is taken and m_Temporaries is unchanged. The eight
  // words must keep this order.
  for (int32_t value : {name, width, height, format, depthBits, filterMode, readWrite, antiAliasing}) Write(value);
}

void RenderingCommandBuffer::ReleaseTemporaryRT(int32_t name) {
  BeginCommand(kRenderCommandReleaseTemporaryRT);
  Write(name);
}

void RenderingCommandBuffer::SetGlobalFloat(int32_t name, float value) {
  BeginCommand(kRenderCommandSetGlobalFloat);
  Write(name);
  Write(value);
}

void RenderingCommandBuffer::SetGlobalVector(int32_t name, const Vector4f& value) {
  BeginCommand(kRenderCommandSetGlobalVector);
  Write(name);
  for (int i = 0; i < 4; ++i) Write(value[i]);
}

void RenderingCommandBuffer::SetGlobalMatrix(int32_t name, const Matrix4x4f& value) {
  BeginCommand(kRenderCommandSetGlobalMatrix);
  Write(name);
  Write(value.m_Data, sizeof(float) * 16);
}

void RenderingCommandBuffer::SetGlobalTexture(int32_t name, const RenderTargetIdentifier& texture) {
  BeginCommand(kRenderCommandSetGlobalTexture);
  Write(name);
  WriteTarget(texture);
}

void RenderingCommandBuffer::SetShadowSamplingMode(const RenderTargetIdentifier& shadowMap, int32_t mode) {
  BeginCommand(kRenderCommandSetShadowSamplingMode);
  WriteTarget(shadowMap);
  Write(mode);
}

void RenderingCommandBuffer::IssuePluginEvent(PluginEventCallback callback, int32_t eventID) {
  BeginCommand(kRenderCommandIssuePluginEvent);
  // The callback pointer is placed on an 8-byte offset, counted from the start of the stream. In
  // an empty stream the ID ends at 4, four zero bytes follow and the pointer starts at 8; if the
  // ID ends at 8, no padding is added. A reader must skip by the same rule.
  const size_t padding = (8 - m_Stream.size() % 8) % 8;
  const uint8_t zeros[8] = {};
  if (padding != 0) Write(zeros, padding);
  Write(callback);
  Write(eventID);
}

void RenderingCommandBuffer::ReleaseTemporaries() {
  TempRenderTexturePool* pool = GetTempRenderTexturePool();
  for (const Temporary& temporary : m_Temporaries)
    if (pool != nullptr && temporary.texture != nullptr) pool->ReleaseTempBuffer(temporary.texture);
  // Clearing the list makes a second call do nothing, so a texture is not handed back twice. The
  // recorded stream stays as it is.
  m_Temporaries.clear();
}

// Event lists

CommandBufferEvents::CommandBufferEvents(int eventCount, MemLabel label)
    : m_EventCount(eventCount), m_Label(label), m_Lists(label) {
  m_Lists.resize_initialized(static_cast<size_t>(eventCount), dynamic_array<RenderingCommandBuffer*>(label));
}

CommandBufferEvents::CommandBufferEvents(const CommandBufferEvents& source, MemLabel label)
    : CommandBufferEvents(source.m_EventCount, label) {
  CopyFrom(source);
}

void CommandBufferEvents::CopyFrom(const CommandBufferEvents& source) {
  // Without this test, copying a table onto itself would empty the source in RemoveAll before
  // anything was copied.
  if (&source == this) return;
  RemoveAll();
  // Tables of different sizes share only their leading events: copying 23 events into a table of 4
  // takes events 0 to 3. The reference each new buffer is created with becomes its list entry's,
  // so there is no Retain.
  const int events = source.m_EventCount < m_EventCount ? source.m_EventCount : m_EventCount;
  for (int event = 0; event < events; ++event)
    for (RenderingCommandBuffer* buffer : source.m_Lists[static_cast<size_t>(event)])
      m_Lists[static_cast<size_t>(event)].push_back(RenderingCommandBuffer::CreateCopy(*buffer, m_Label));
}

CommandBufferEvents::~CommandBufferEvents() { RemoveAll(); }

bool CommandBufferEvents::Add(int event, RenderingCommandBuffer* buffer) {
  if (event < 0 || event >= m_EventCount || buffer == nullptr) return false;
  // Adding the same buffer twice makes two entries with two references, and each is released
  // separately.
  buffer->Retain();
  m_Lists[static_cast<size_t>(event)].push_back(buffer);
  return true;
}

void CommandBufferEvents::Remove(int event, const RenderingCommandBuffer* buffer) {
  if (event < 0 || event >= m_EventCount) return;
  dynamic_array<RenderingCommandBuffer*>& list = m_Lists[static_cast<size_t>(event)];
  for (size_t i = 0; i < list.size();) {
    // After an erase the next entry slides into slot i, so i stays put: removing A from A, A, B
    // erases at 0 twice and then steps past B. The argument is compared by address only and never
    // dereferenced, even once its last reference is released.
    if (list[i] == buffer) {
      RenderingCommandBuffer::Release(list[i]);
      list.erase(list.begin() + i);
    } else {
      ++i;
    }
  }
}

void CommandBufferEvents::RemoveEvent(int event) {
  if (event < 0 || event >= m_EventCount) return;
  dynamic_array<RenderingCommandBuffer*>& list = m_Lists[static_cast<size_t>(event)];
  for (RenderingCommandBuffer* buffer : list) RenderingCommandBuffer::Release(buffer);
  list.clear();
}

void CommandBufferEvents::RemoveAll() {
  for (int event = 0; event < m_EventCount; ++event) RemoveEvent(event);
}

size_t CommandBufferEvents::GetCount(int event) const {
  return event >= 0 && event < m_EventCount ? m_Lists[static_cast<size_t>(event)].size() : 0;
}

// Returns a borrowed pointer without adding a reference, so it is good only while the list entry,
// or another reference, keeps the buffer alive.
RenderingCommandBuffer* CommandBufferEvents::Get(int event, size_t index) const {
  if (event < 0 || event >= m_EventCount) return nullptr;
  const dynamic_array<RenderingCommandBuffer*>& list = m_Lists[static_cast<size_t>(event)];
  return index < list.size() ? list[index] : nullptr;
}

// A buffer attached to several events is visited once per entry; after the first visit its
// temporaries list is empty, so the later ones change nothing.
void CommandBufferEvents::ReleaseTemporaries() {
  for (const dynamic_array<RenderingCommandBuffer*>& list : m_Lists)
    for (RenderingCommandBuffer* buffer : list) buffer->ReleaseTemporaries();
}
