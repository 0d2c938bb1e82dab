/*
 * Keeps the buffer counts right while records are copied, edited and destroyed. Copying a record
 * goes through Share, which adds one to each buffer's count; replacing or releasing a buffer goes
 * through Drop, which takes one off. Editing one record therefore changes only its own slots and
 * leaves a buffer alive for the other records that refer to it.
 */
#include "Runtime/Meshes/MeshRenderingData.h"

#include "Runtime/GfxDevice/GfxDevice.h"

SharedMeshRenderingData::SharedMeshRenderingData(const SharedMeshRenderingData& source)
    : ThreadSharedObject(), m_IndexBuffer(Share(source.m_IndexBuffer)), m_Format(source.m_Format) {
  for (int i = 0; i < kMaxMeshBufferStreams; ++i) {
    m_Streams[i] = Share(source.m_Streams[i]);
    m_Strides[i] = source.m_Strides[i];
  }
}

SharedMeshRenderingData::~SharedMeshRenderingData() { ReleaseAll(); }

// Counts up to the first empty slot: with slots 0, 1 and 3 filled the result is 2.
int SharedMeshRenderingData::GetStreamCount() const {
  int count = 0;
  while (count < kMaxMeshBufferStreams && m_Streams[count] != nullptr) ++count;
  return count;
}

SharedMeshRenderingData::BufferReference* SharedMeshRenderingData::Share(BufferReference* reference) {
  if (reference != nullptr) reference->records.fetch_add(1, std::memory_order_acq_rel);
  return reference;
}

void SharedMeshRenderingData::Drop(BufferReference*& reference) {
  if (reference == nullptr) return;
  BufferReference* dropped = reference;
  reference = nullptr;
  // fetch_sub returns the count before the subtraction, so 1 means the last record let go; at 2
  // another record still holds the buffer.
  if (dropped->records.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  dropped->device->DeleteBuffer(dropped->buffer);
  delete dropped;
}

GfxBuffer* SharedMeshRenderingData::CreateIndexBuffer(GfxDevice& device) {
  // Dropped first, so a failed creation leaves the slot empty.
  Drop(m_IndexBuffer);
  GfxBuffer* buffer = device.CreateIndexBuffer();
  if (buffer != nullptr) m_IndexBuffer = new BufferReference{buffer, &device, {1}};
  return buffer;
}

GfxBuffer* SharedMeshRenderingData::CreateVertexBuffer(GfxDevice& device, int slot) {
  Drop(m_Streams[slot]);
  GfxBuffer* buffer = device.CreateVertexBuffer();
  if (buffer != nullptr) m_Streams[slot] = new BufferReference{buffer, &device, {1}};
  return buffer;
}

void SharedMeshRenderingData::ReleaseIndexBuffer() { Drop(m_IndexBuffer); }

void SharedMeshRenderingData::ReleaseVertexBuffer(int slot) {
  Drop(m_Streams[slot]);
  m_Strides[slot] = 0;
}

void SharedMeshRenderingData::ReleaseAll() {
  ReleaseIndexBuffer();
  for (int slot = 0; slot < kMaxMeshBufferStreams; ++slot) ReleaseVertexBuffer(slot);
  m_Format = nullptr;
}
