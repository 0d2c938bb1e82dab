#include "Runtime/GfxDevice/ComputeBuffer.h"

#include <cstddef>
#include <cstdlib>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"

namespace {

// The sentinel: both links at itself while the list is empty, both null once the process exits.
constinit ComputeBuffer::Links gListHead{&gListHead, &gListHead};

Mutex& ListMutex() {
  static Mutex* mutex = new Mutex();  // records may still be destroyed while statics are torn down
  return *mutex;
}

void ForgetListAtExit() {
  Mutex::AutoLock lock(ListMutex());
  gListHead.previous = nullptr;
  gListHead.next = nullptr;
}

const int gListExitHandler = std::atexit(ForgetListAtExit);

}  // namespace

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type)
    : m_Count(count), m_Stride(stride), m_Type(type), m_BufferID(0), m_Links{nullptr, nullptr}, m_Owner(this) {
  // Code outside this file reads the identifier at this offset.
  static_assert(offsetof(ComputeBuffer, m_BufferID) == 20 && offsetof(ComputeBuffer, m_Owner) == 40);
  (void)gListExitHandler;
  {
    Mutex::AutoLock lock(ListMutex());
    // Once the process is exiting the head is gone; a late record stays out of the list.
    if (gListHead.previous != nullptr) {
      m_Links.previous = gListHead.previous;
      m_Links.next = &gListHead;
      gListHead.previous->next = &m_Links;
      gListHead.previous = &m_Links;
    }
  }
  CreateBuffer();
}

ComputeBuffer::~ComputeBuffer() {
  ReleaseBuffer();
  Mutex::AutoLock lock(ListMutex());
  if (m_Links.previous != nullptr) {
    m_Links.previous->next = m_Links.next;
    m_Links.next->previous = m_Links.previous;
    m_Links.previous = nullptr;
    m_Links.next = nullptr;
  }
}

void ComputeBuffer::CreateBuffer() {
  m_BufferID = GetRealGfxDeviceForResources().CreateComputeBufferID();
  GetGfxDevice().CreateComputeBuffer(m_BufferID, m_Count, m_Stride, static_cast<int>(m_Type));
}

void ComputeBuffer::ReleaseBuffer() {
  GetGfxDevice().DestroyComputeBuffer(m_BufferID);
  GetRealGfxDeviceForResources().FreeComputeBufferID(m_BufferID);
  m_BufferID = 0;
}

void ComputeBuffer::SetData(const void* data, uint64_t size) {
  if (data == nullptr || size == 0 || m_BufferID == 0) return;
  uint64_t byteCount = 0;
  if (m_Stride != 0) {
    // count x stride may wrap for values the record was given unchecked; the wrapped capacity is what
    // the device was asked for, so it is also what may be written.
    const uint64_t capacity = m_Count * m_Stride;
    const uint64_t limit = capacity < size ? capacity : size;
    byteCount = limit / m_Stride * m_Stride;
  }
  GetGfxDevice().SetComputeBufferData(m_BufferID, data, byteCount);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, int32_t destinationOffset) {
  if (source == nullptr || destination == nullptr) return;
  if (source->m_BufferID == 0 || destination->m_BufferID == 0) return;
  if ((source->m_Type & kComputeBufferCounterBits) == 0) return;
  // The offset comes from a script: the 4 counter bytes must land inside the destination's storage.
  const uint64_t capacity = destination->m_Count * destination->m_Stride;
  const bool fits = destination->m_Stride == 0 || capacity / destination->m_Stride == destination->m_Count;
  if (destinationOffset < 0 || !fits || capacity < 4 || static_cast<uint64_t>(destinationOffset) > capacity - 4) {
    const EngineString message = FormatString(
        "ComputeBuffer.CopyCount: destination offset %d does not leave 4 bytes inside a buffer of %llu bytes",
        destinationOffset, static_cast<unsigned long long>(capacity));
    ORVEX_LOG_ERROR(message.c_str());
    return;
  }
  GetGfxDevice().CopyComputeBufferCount(source->m_BufferID, destination->m_BufferID, destinationOffset);
}

void ForEachComputeBuffer(const std::function<void(const ComputeBuffer&)>& visit) {
  Mutex::AutoLock lock(ListMutex());
  for (ComputeBuffer::Links* at = gListHead.next; at != nullptr && at != &gListHead; at = at->next) {
    const ComputeBuffer* record = reinterpret_cast<const ComputeBuffer*>(
        reinterpret_cast<const char*>(at) - offsetof(ComputeBuffer, m_Links));
    visit(*record);
  }
}
