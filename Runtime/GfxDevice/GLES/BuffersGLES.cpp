/*
 * Recycles GL buffer objects so that new data does not land in storage the GPU may still read. A
 * DrawBufferGLES is the buffer its user writes; it borrows a DataBufferGLES from the manager and
 * gives it back when it is too small, still in flight or of another usage. The manager parks
 * returned buffers in a pending list until their last render frame has completed, then in free
 * lists by usage and size, where AcquireBuffer finds them. AdvanceFrame drives this: it must run
 * once per frame to move the frame counters, empty the pending list and drop old buffers. All of
 * it shares the frame numbers kept by the manager.
 */
#include "Runtime/GfxDevice/GLES/BuffersGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/ApiLayerGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"

namespace {

const GraphicsCapsGLES& Caps() { return GetGraphicsCaps().gles; }

uint32_t GLUsageHint(int usage) {
  switch (usage) {
    case kDataBufferStaticVertex:
    case kDataBufferStaticIndex:
    case kDataBufferStaticData:
      return GL_STATIC_DRAW;
    case kDataBufferStreamVertex:
    case kDataBufferStreamIndex:
      return GL_STREAM_DRAW;
    // Written by GL and then used by GL for drawing, which is what the COPY hints describe.
    case kDataBufferGPUWrittenVertex:
      return GL_STATIC_COPY;
    default:
      return GL_DYNAMIC_DRAW;
  }
}

BufferManagerGLES* s_Manager = nullptr;

}  // namespace

// DataBufferGLES

DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, size_t size, int usage, bool clear)
    : m_Manager(manager), m_Size(size), m_Usage(usage) {
  // Without clear no GL storage is made here; the first upload, map or copy makes it. That lets a
  // first full upload allocate and fill in one call.
  if (usage < 0 || usage >= kDataBufferUsageCount) {
    ConsolePrintf("ERROR: Invalid DataBufferGLES usage: %d\n", usage);
    m_GLUsage = GL_DYNAMIC_DRAW;
  } else {
    m_GLUsage = GLUsageHint(usage);
  }
  if (clear) {
    RecreateStorage(size, nullptr);
    Clear(false);
  }
}

// With no layer left the name is dropped without a GL call.
DataBufferGLES::~DataBufferGLES() {
  ApiLayerGLES* api = GetApiLayerGLES();
  if (m_Name != 0 && api != nullptr) api->DeleteBuffer(m_Name);
}

// Picks the binding point for updates, not for drawing. The copy-write target is preferred because
// binding there leaves the vertex and index bindings alone; the element-array binding in
// particular belongs to the bound vertex array. The range tests rely on the order of the usage
// enumerators.
int DataBufferGLES::GetTarget(int usage) {
  if (usage < 0 || usage >= kDataBufferUsageCount) return -1;
  const GraphicsCapsGLES& caps = Caps();
  const bool vertex = usage <= kDataBufferStreamVertex;
  const bool index = usage >= kDataBufferStaticIndex && usage <= kDataBufferStreamIndex;
  if (vertex || index) {
    const int own = vertex ? kGLBufferArray : kGLBufferElementArray;
    if (caps.maliWorkarounds) return own;
    return caps.hasCopyBuffer ? kGLBufferCopyWrite : own;
  }
  return caps.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
}

void DataBufferGLES::Bind() {
  ApiLayerGLES& api = *GetApiLayerGLES();
  if (m_Name == 0) api.gl.GenBuffers(1, &m_Name);
  api.BindBuffer(m_Name, GetTarget(m_Usage));
}

// Gives the same GL name a new store, so the old contents are lost, and null data leaves the new
// ones undefined.
void DataBufferGLES::RecreateStorage(size_t size, const void* data) {
  Bind();
  GetApiLayerGLES()->BufferData(m_Name, GetTarget(m_Usage), size, data, m_GLUsage);
  m_Size = size;
  m_AllocatedFrame = m_Manager.GetFrame();
  m_Allocated = true;
}

// Only ever grows, and growing discards the contents.
void DataBufferGLES::EnsureSize(size_t size) {
  if (m_Allocated && m_Size >= size) return;
  RecreateStorage(size, nullptr);
}

// A first upload that covers the whole buffer goes out as one BufferData call. With a size of
// 1024, uploading 128 bytes at 256 first allocates all 1024 bytes and then fills the range with
// BufferSubData.
void DataBufferGLES::Upload(size_t offset, size_t size, const void* data) {
  if (!m_Allocated) {
    if (offset == 0 && size == m_Size) {
      RecreateStorage(size, data);
      m_LastWriteFrame = m_Manager.GetFrame();
      return;
    }
    RecreateStorage(m_Size, nullptr);
  }
  if (data != nullptr) GetApiLayerGLES()->BufferSubData(m_Name, GetTarget(m_Usage), offset, size, data);
  m_LastWriteFrame = m_Manager.GetFrame();
}

void* DataBufferGLES::Map(size_t offset, size_t length, uint32_t access) {
  if (!m_Allocated) RecreateStorage(m_Size, nullptr);
  // Remembered for Unmap: a mapping that only reads must not count as a write.
  m_MappedReadOnly = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
  return GetApiLayerGLES()->MapBufferRange(m_Name, GetTarget(m_Usage), offset, length, access);
}

void DataBufferGLES::FlushMappedRange(size_t offset, size_t length) {
  if (!Caps().hasMapBufferRange) return;
  GetApiLayerGLES()->FlushMappedBufferRange(m_Name, GetTarget(m_Usage), offset, length);
}

void DataBufferGLES::Unmap() {
  GetApiLayerGLES()->UnmapBuffer(m_Name, GetTarget(m_Usage));
  if (!m_MappedReadOnly) m_LastWriteFrame = m_Manager.GetFrame();
}

// Allocates the destination if needed but not the source, which must already have its storage.
void DataBufferGLES::CopySubData(const DataBufferGLES& source, size_t sourceOffset, size_t destinationOffset,
                                 size_t size) {
  if (!m_Allocated) RecreateStorage(m_Size, nullptr);
  GetApiLayerGLES()->CopyBufferSubData(source.m_Name, m_Name, sourceOffset, destinationOffset, size);
  m_LastWriteFrame = m_Manager.GetFrame();
}

void DataBufferGLES::RecordUpdate() { m_LastWriteFrame = m_Manager.GetFrame(); }
void DataBufferGLES::RecordRender() { m_LastRenderFrame = m_Manager.GetFrame(); }

// In flight from the frame that last drew it until that frame completes: drawn in frame 7 with
// frame 5 completed it is busy, with frame 7 completed it is not. A render stamp beyond the
// current frame does not count.
bool DataBufferGLES::IsInFlight() const {
  return !(m_LastRenderFrame > m_Manager.GetFrame()) && m_Manager.GetCompletedFrame() < m_LastRenderFrame;
}

// The caller must drop its pointer: the manager may delete the buffer at once or hand it to
// someone else.
void DataBufferGLES::Release() { m_Manager.ReleaseBuffer(this); }

void DataBufferGLES::Clear(bool reused) {
  const GraphicsCapsGLES& caps = Caps();
  ApiLayerGLES& api = *GetApiLayerGLES();
  // Both ways of clearing need storage to exist.
  if (!m_Allocated) RecreateStorage(m_Size, nullptr);
  if (caps.hasClearBufferObject && api.gl.ClearBufferData != nullptr) {
    if (reused)
      api.ClearBufferRange(m_Name, GetTarget(m_Usage), 0, m_Size);
    else
      api.ClearBuffer(m_Name, GetTarget(m_Usage));
  } else if (caps.hasMapBufferRange) {
    void* words = Map(0, m_Size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (words != nullptr) {
      std::memset(words, 0, m_Size / 4 * 4);
      Unmap();
    }
  }
}

// BufferManagerGLES

BufferManagerGLES::~BufferManagerGLES() { Clear(); }

// Deletes the buffers the manager holds, pending ones included, without waiting for their frames;
// GL itself keeps a deleted buffer's store until commands already issued are done with it. Buffers
// on loan are in no list and stay untouched.
void BufferManagerGLES::Clear() {
  for (DataBufferGLES* buffer : m_Pending) DeleteObjectWithLabel(buffer, kMemGfxDevice);
  m_Pending.clear();
  for (auto& list : m_Free) {
    for (auto& entry : list) DeleteObjectWithLabel(entry.second, kMemGfxDevice);
    list.clear();
  }
  ApiLayerGLES* api = GetApiLayerGLES();
  if (api != nullptr && api->gl.DeleteSync != nullptr) {
    for (const Fence& fence : m_Fences) api->gl.DeleteSync(static_cast<GLsync>(fence.sync));
  }
  m_Fences.clear();
}

// Takes the smallest free buffer that fits, if it is less than half again as large: a request for
// 1000 bytes accepts 1000 to 1499, while 1500 leads to a new buffer. So the result can be larger
// than asked, and without clear a reused one still holds old data.
DataBufferGLES* BufferManagerGLES::AcquireBuffer(size_t size, int usage, bool clear) {
  if (usage >= 0 && usage < kDataBufferUsageCount) {
    auto& list = m_Free[usage];
    auto found = list.lower_bound(size);
    if (found != list.end() && found->first < size * 3 / 2) {
      DataBufferGLES* buffer = found->second;
      list.erase(found);
      if (clear) buffer->Clear(true);
      return buffer;
    }
  }
  return NewObjectWithLabel<DataBufferGLES>(kMemGfxDevice, __FILE__, __LINE__, *this, size, usage, clear);
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer) {
  if (buffer == nullptr) return;
  if (buffer->IsInFlight()) {
    m_Pending.push_back(buffer);
  } else if (buffer->GetUsage() >= 0 && buffer->GetUsage() < kDataBufferUsageCount) {
    m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
  } else {
    // No requester asks for such a usage, so no free list could ever hand it out again.
    DeleteObjectWithLabel(buffer, kMemGfxDevice);
  }
}

// Ends the current frame. Finished fences are read first, then a fence for this frame is added,
// and only then does the frame number move on, so a fence carries the same number that
// RecordRender stamped on the buffers drawn before it.
void BufferManagerGLES::AdvanceFrame() {
  ApiLayerGLES* api = GetApiLayerGLES();
  if (Caps().hasSyncObjects && api != nullptr && api->gl.FenceSync != nullptr) {
    size_t done = 0;
    for (; done < m_Fences.size(); ++done) {
      // A timeout of 0 only polls. Fences were issued in frame order, so the first one not yet
      // signaled ends the search.
      const GLenum result = api->gl.ClientWaitSync(static_cast<GLsync>(m_Fences[done].sync), 0, 0);
      if (result != GL_ALREADY_SIGNALED) break;
      m_CompletedFrame = m_Fences[done].frame;
      api->gl.DeleteSync(static_cast<GLsync>(m_Fences[done].sync));
    }
    m_Fences.erase(m_Fences.begin(), m_Fences.begin() + static_cast<std::ptrdiff_t>(done));
    m_Fences.push_back(Fence{api->gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), m_Frame});
  } else {
    // Without sync objects nothing reports GPU progress; the completed number simply moves one
    // step per frame, in step with m_Frame.
    ++m_CompletedFrame;
  }
  ++m_Frame;
  for (size_t i = 0; i < m_Pending.size();) {
    DataBufferGLES* buffer = m_Pending[i];
    if (buffer->IsInFlight()) {
      ++i;
      continue;
    }
    // The last entry takes the freed place, so i stays where it is and that entry is looked at
    // next.
    m_Pending[i] = m_Pending.back();
    m_Pending.pop_back();
    m_Free[buffer->GetUsage()].emplace(buffer->GetSize(), buffer);
  }
  if (m_Frame % 10 == 0) GarbageCollect();
}

// Deletes free buffers by age, with larger ones going sooner. Each 6000 bytes count as about one
// frame of age, up to 50: a tiny buffer goes after 59 frames without a draw, one of 60,000 bytes
// after about 49, and from 300,000 bytes on after about 9. As this runs every tenth frame, the
// deletion can come a little later.
void BufferManagerGLES::GarbageCollect() {
  for (auto& list : m_Free) {
    for (auto at = list.begin(); at != list.end();) {
      DataBufferGLES* buffer = at->second;
      const float age = static_cast<float>(m_Frame - buffer->GetLastRenderFrame());
      const float penalty = std::min(static_cast<float>(buffer->GetSize()) * 0.00016666666f, 50.0f);
      if (age + penalty >= 59.0f && !buffer->IsInFlight()) {
        DeleteObjectWithLabel(buffer, kMemGfxDevice);
        at = list.erase(at);
      } else {
        ++at;
      }
    }
  }
}

// For a lost context. The names are forgotten before Clear runs the destructors, as a delete sent
// now could hit an object of the new context that got the same number.
void BufferManagerGLES::InvalidateAll() {
  for (DataBufferGLES* buffer : m_Pending) buffer->ForgetName();
  for (auto& list : m_Free)
    for (auto& entry : list) entry.second->ForgetName();
  m_Fences.clear();  // the sync objects went with the context
  Clear();
}

bool BufferManagerGLES::IsFree(const DataBufferGLES* buffer) const {
  for (const auto& list : m_Free)
    for (const auto& entry : list)
      if (entry.second == buffer) return true;
  return false;
}

bool BufferManagerGLES::IsPending(const DataBufferGLES* buffer) const {
  return std::find(m_Pending.begin(), m_Pending.end(), buffer) != m_Pending.end();
}

// Made on first use, without a lock.
BufferManagerGLES& GetBufferManagerGLES() {
  if (s_Manager == nullptr) s_Manager = NewObjectWithLabel<BufferManagerGLES>(kMemGfxDevice, __FILE__, __LINE__);
  return *s_Manager;
}

// Draw buffers that still hold a data buffer release it through this manager, so they have to let
// go first. A later GetBufferManagerGLES makes a new, empty one.
void DestroyBufferManagerGLES() {
  DeleteObjectWithLabel(s_Manager, kMemGfxDevice);
  s_Manager = nullptr;
}

// DrawBufferGLES

DrawBufferGLES::DrawBufferGLES(GfxBufferKind kind)
    : GfxBuffer(kind), m_Usage(kind == kGfxBufferIndex ? kDataBufferStaticIndex : kDataBufferStaticVertex) {}

DrawBufferGLES::~DrawBufferGLES() { ReleaseDataBuffer(); }

// Modes 0 to 2 are offsets from the static index usage, so those three enumerators must stay
// adjacent and in mode order. For vertices the modes 0 to 3 are the usage values themselves.
int DrawBufferGLES::MapIndexUsage(int mode) {
  return mode >= 0 && mode <= 2 ? kDataBufferStaticIndex + mode : kDataBufferDynamicIndex;
}
int DrawBufferGLES::MapVertexUsage(int mode) { return mode >= 0 && mode <= 3 ? mode : kDataBufferDynamicVertex; }

void DrawBufferGLES::ReleaseDataBuffer() {
  if (m_DataBuffer == nullptr) return;
  m_DataBuffer->Release();
  m_DataBuffer = nullptr;
}

void DrawBufferGLES::ResetStorage() { ReleaseDataBuffer(); }

// Replaces the whole contents. A new mode means another usage, hence another free list and GL
// hint, so the held buffer goes back first.
void DrawBufferGLES::Update(int mode, int usageFlags, size_t size, const void* data) {
  if (mode != m_UsageMode) {
    m_Usage = m_Kind == kGfxBufferIndex ? MapIndexUsage(mode) : MapVertexUsage(mode);
    ReleaseDataBuffer();
  }
  SetDescription(mode, usageFlags, size);
  EnsureBuffer(size);
  m_DataBuffer->Upload(0, size, data);
}

// Swaps the data buffer when it is too small or the GPU may still read it, which avoids
// overwriting data in use. The contents are not carried over, so the caller has to write again
// whatever it needs.
void DrawBufferGLES::EnsureBuffer(size_t size) {
  if (m_DataBuffer != nullptr && (m_DataBuffer->GetSize() < size || m_DataBuffer->IsInFlight())) ReleaseDataBuffer();
  if (m_DataBuffer == nullptr) m_DataBuffer = GetBufferManagerGLES().AcquireBuffer(size, m_Usage, false);
  // Such a buffer is filled by the GPU, so its storage has to exist without waiting for an upload.
  if (m_Usage == kDataBufferGPUWrittenVertex) m_DataBuffer->EnsureSize(size);
}

// Returns memory for the range, either mapped GL storage or the staging copy, or null when
// refused; EndWrite completes it. A length of 0 means the rest: with size 1000 and offset 600 that
// is 400 bytes, while asking for 500 there is refused. Testing against size - offset avoids the
// overflow that offset + length could have.
void* DrawBufferGLES::BeginWrite(size_t offset, size_t length) {
  // Cleared first, so that EndWrite after a refused call does nothing.
  m_WriteLength = 0;
  const size_t size = static_cast<size_t>(m_Size);
  // A range past the buffer is refused rather than handed out as memory beyond the storage.
  if (offset > size) return nullptr;
  if (length == 0) length = size - offset;
  if (length > size - offset || length == 0) return nullptr;
  m_Mapped = Caps().hasMapBufferRange;
  if (m_Mapped) {
    uint32_t access = 0;
    if (m_UsageMode == 1) {
      EnsureBuffer(offset + length);
      // The unsynchronized flag drops GL's own waiting. It is acceptable here because EnsureBuffer
      // has just swapped out any buffer still in flight.
      access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    } else if (m_UsageMode == 2) {
      // Offset 0 starts a new buffer; later offsets append to the one held, which must exist and hold
      // the whole buffer for the appended range to be mappable.
      if (offset == 0 || m_DataBuffer == nullptr || m_DataBuffer->GetSize() < size) EnsureBuffer(size);
      // No invalidate flag, as the ranges written earlier must survive an append. GL does not wait
      // either, so the caller must not write over a range that issued draws still read.
      access = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
    } else {
      m_Mapped = false;
      return nullptr;
    }
    m_WriteOffset = offset;
    void* pointer = m_DataBuffer->Map(offset, length, access);
    if (pointer == nullptr) {
      m_Mapped = false;
      return nullptr;
    }
    m_WriteLength = length;
    return pointer;
  }
  // Sized for the whole buffer, so offsets are the same in staging and in GL. The bytes start out
  // undefined.
  if (m_Staging.size() != size) m_Staging.resize_uninitialized(size);
  m_WriteOffset = offset;
  m_WriteLength = length;
  return m_Staging.data() + offset;
}

void DrawBufferGLES::EndWrite(size_t bytesWritten) {
  if (m_WriteLength == 0) return;  // no write was begun, or it was refused
  // Reporting more than was asked for is cut down to the length BeginWrite granted.
  bytesWritten = std::min(bytesWritten, m_WriteLength);
  m_WriteLength = 0;
  if (m_Mapped) {
    // Flush offsets count from the start of the mapping, not of the buffer, so this is 0 even if
    // the write began at 600. The mapping was made with explicit flushing, so bytes left out here
    // are not guaranteed to reach the buffer.
    m_DataBuffer->FlushMappedRange(0, bytesWritten);
    m_DataBuffer->Unmap();
    m_Mapped = false;
    return;
  }
  EnsureBuffer(m_WriteOffset + bytesWritten);
  m_DataBuffer->Upload(m_WriteOffset, bytesWritten, m_Staging.data() + m_WriteOffset);
  // Mode 0 gives its staging memory back after the write; the other modes keep it for the next
  // one.
  if (m_UsageMode == 0) m_Staging = dynamic_array<uint8_t>(kMemDynamicArray);
}
