#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Texture2D.h"

// The ring.

AsyncUploadRing::~AsyncUploadRing() { std::free(m_Data); }

void AsyncUploadRing::Reset(size_t capacity) {
  std::free(m_Data);
  m_Data = capacity != 0 ? static_cast<uint8_t*>(std::aligned_alloc(16, capacity)) : nullptr;
  m_Capacity = m_Data != nullptr ? capacity : 0;
  m_Read = m_Write = m_EndMark = 0;
  m_Wraps = 0;
}

uint8_t* AsyncUploadRing::Allocate(size_t size) {
  if (m_Data == nullptr || size == 0) return nullptr;
  // Empty: the next range starts at the front, so a wrap only ever leaves bytes still in use behind.
  if (m_Wraps == 0 && m_Read == m_Write) m_Read = m_Write = 0;
  if (m_Wraps == 1) {
    // The writer is behind the reader: only the gap between them is free, less one byte so that equal
    // positions keep meaning "empty".
    if (m_Write >= m_Read || m_Read - m_Write - 1 < size) return nullptr;
  } else if (m_Capacity - m_Write < size) {
    if (size >= m_Read) return nullptr;
    m_EndMark = m_Write;
    m_Write = 0;
    ++m_Wraps;
  }
  uint8_t* range = m_Data + m_Write;
  m_Write += size;
  return range;
}

size_t AsyncUploadRing::GetUsedBytes() const {
  return m_Wraps == 1 ? (m_EndMark - m_Read) + m_Write : m_Write - m_Read;
}

void AsyncUploadRing::Release(size_t size) {
  const size_t segment = m_Wraps == 1 ? m_EndMark - m_Read : m_Write - m_Read;
  m_Read += std::min(size, segment);
  if (m_Wraps == 1 && m_Read == m_EndMark) {
    m_Read = 0;
    --m_Wraps;
  }
}

// The manager.

namespace {

constexpr int kInitialCommands = 32;
constexpr int kSyncSliceMs = 2;
constexpr size_t kMegabyte = 1048576;

size_t NextPowerOfTwo(size_t value) {
  size_t power = 1;
  while (power < value) power <<= 1;
  return power;
}

double SecondsSince(uint64_t startTicks) {
  return static_cast<double>(TicksToNanoseconds(GetAbsoluteTimeTicks() - startTicks)) * 1e-9;
}

size_t RoundUpTo4(size_t bytes) { return (bytes + 3) & ~size_t{3}; }

// A conversion command's ring range: the store the streamed bytes fill, then the targets.
size_t ConversionSourceBytes(const AsyncUploadCommand& command) {
  return RoundUpTo4(std::max<size_t>(SharedTextureDataBytes(command.GetFormat(), command.imageSize, command.imageCount),
                                     command.dataSize));
}

void RunConversionJob(void* data) { Texture2D::ConvertStreamedPixels(*static_cast<AsyncUploadCommand*>(data)); }

// A fence left armed when the manager goes: its job still reads and writes the ring.
void EndConversion(AsyncUploadCommand& command) {
  if (!IsFenceArmed(command.conversionFence)) return;
  if (IsJobSystemCreated()) SyncFence(command.conversionFence);
  else ClearFenceWithoutSync(command.conversionFence);
}

}  // namespace

AsyncUploadManager::AsyncUploadManager() {
  m_AllCommands.reserve(kInitialCommands);
  for (int i = 0; i < kInitialCommands; ++i) m_AllCommands.push_back(new AsyncUploadCommand());
  m_Pool = m_AllCommands;
}

AsyncUploadManager::~AsyncUploadManager() {
  // Reads still running write into the ring: they end before it goes.
  for (ReadSlot& slot : m_Slots)
    if (slot.command != nullptr) AsyncReadWaitDone(slot.read);
  for (AsyncUploadCommand* command : m_AllCommands) EndConversion(*command);
  for (AsyncUploadCommand* command : m_AllCommands) delete command;
}

AsyncUploadCommand* AsyncUploadManager::GetFreeCommand() {
  Mutex::AutoLock lock(m_Mutex);
  AsyncUploadCommand* command;
  if (m_Pool.empty()) {
    command = new AsyncUploadCommand();
    m_AllCommands.push_back(command);
  } else {
    command = m_Pool.back();
    m_Pool.pop_back();
  }
  command->started = false;
  return command;
}

uint32_t AsyncUploadManager::QueueUpload(AsyncUploadCommand* command) {
  const uint32_t ticket = command->completion.load(std::memory_order_acquire);
  Mutex::AutoLock lock(m_Mutex);
  m_RequestQueue.push_back(command);
  m_Pending.fetch_add(1, std::memory_order_acq_rel);
  return ticket;
}

void AsyncUploadManager::Detach(AsyncUploadCommand* command, uint32_t ticket, const Texture2D* texture) {
  Mutex::AutoLock lock(m_Mutex);
  if (!IsUploadDone(command, ticket) && command->texture == texture) command->texture = nullptr;
}

int AsyncUploadManager::GetReadsInFlight() const {
  int count = 0;
  for (const ReadSlot& slot : m_Slots) count += slot.command != nullptr;
  return count;
}

size_t AsyncUploadManager::GetRequestQueueLength() const {
  Mutex::AutoLock lock(m_Mutex);
  return m_RequestQueue.size() + (m_Deferred != nullptr ? 1 : 0);
}

void AsyncUploadManager::Update(GfxDevice& device, int timeSliceMs, int bufferSizeMB) {
  (void)device;
  const uint64_t start = GetAbsoluteTimeTicks();
  const double slice = timeSliceMs / 1000.0;
  m_LastBufferSizeMB = bufferSizeMB;
  FinishReads();
  while (SecondsSince(start) < slice && !m_UploadQueue.empty()) {
    AsyncUploadCommand* command = m_UploadQueue.front();
    m_UploadQueue.pop_front();
    Upload(*command);
  }
  ResizeRing(bufferSizeMB);
  StartReads();
}

void AsyncUploadManager::SyncUntilDone(GfxDevice& device, AsyncUploadCommand* command, uint32_t ticket,
                                       int bufferSizeMB) {
  while (!IsUploadDone(command, ticket)) Update(device, kSyncSliceMs, bufferSizeMB);
}

void AsyncUploadManager::FinishReads() {
  for (int visited = 0; visited < kReadSlotCount; ++visited) {
    ReadSlot& slot = m_Slots[m_NextSlotToFinish];
    if (slot.command == nullptr) return;
    const int32_t status = slot.read.GetStatus();
    if (status == kAsyncReadCompleted) {
      // Commands leave in slot order, so one still converting holds back those read after it.
      if (!IsConversionDone(*slot.command)) return;
      m_UploadQueue.push_back(slot.command);
    } else if (status == kAsyncReadFailed) {
      AsyncUploadCommand& command = *slot.command;
      EndConversion(command);
      ConsolePrintf("async texture load: failed to load %s from %s\n", command.name.c_str(), command.path.c_str());
      Complete(command);
    } else {
      return;
    }
    slot.command = nullptr;
    m_NextSlotToFinish = (m_NextSlotToFinish + 1) % kReadSlotCount;
  }
}

bool AsyncUploadManager::IsConversionDone(AsyncUploadCommand& command) {
  if (!command.NeedsConversion()) return true;
  if (!command.started) {
    command.started = true;
    // The job reads only the command and its ring range, which nothing else touches until it is done.
    if (GetJobWorkerThreadCount() > 0) {
      ScheduleJob(command.conversionFence, &RunConversionJob, &command);
    } else {
      RunConversionJob(&command);
      return true;
    }
  }
  return !IsFenceArmed(command.conversionFence) || IsFenceDone(command.conversionFence);
}

void AsyncUploadManager::Upload(AsyncUploadCommand& command) {
  if (IsFenceArmed(command.conversionFence)) SyncFence(command.conversionFence);
  Texture2D* texture;
  {
    Mutex::AutoLock lock(m_Mutex);
    texture = command.texture;
  }
  // A refused upload leaves the texture with whatever the device had; waiters must still go on.
  if (texture != nullptr && !texture->UploadStreamedPixels(command)) ORVEX_LOG_ERROR("AsyncResourceUpload failed.");
  Complete(command);
}

// Every command ends here, uploaded or not: its ring bytes go back (ranges are released in the order
// they were taken, since reads finish and uploads run in queue order), its ticket moves on, and the
// record returns to the pool.
void AsyncUploadManager::Complete(AsyncUploadCommand& command) {
  m_Ring.Release(command.ringBytes);
  command.ringBytes = 0;
  command.ringData = nullptr;
  for (AsyncUploadTarget& target : command.targets) target.data = nullptr;
  command.started = false;
  ++m_Completed;
  Mutex::AutoLock lock(m_Mutex);
  command.texture = nullptr;
  command.completion.fetch_add(1, std::memory_order_acq_rel);
  m_Pool.push_back(&command);
}

void AsyncUploadManager::ResizeRing(int bufferSizeMB) {
  if (m_Issued != m_Completed) return;
  uint32_t expected = m_Issued;
  if (m_Pending.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
    // Idle: nothing queued, read or waiting to upload.
    m_Ring.Reset(0);
    m_RingSize = 0;
    m_Issued = m_Completed = 0;
    return;
  }
  const size_t wanted = std::max(static_cast<size_t>(std::max(bufferSizeMB, 0)) * kMegabyte, m_LargestRequest);
  if (m_Ring.GetCapacity() < wanted) {
    m_Ring.Reset(NextPowerOfTwo(wanted));
    if (m_Ring.GetCapacity() == 0) return;  // out of memory: the requests wait for a later slice
    m_LargestRingSizeEver = std::max(m_LargestRingSizeEver, wanted);
  }
  m_RingSize = wanted;
}

AsyncUploadCommand* AsyncUploadManager::NextRequest() {
  Mutex::AutoLock lock(m_Mutex);
  AsyncUploadCommand* command = m_Deferred;
  m_Deferred = nullptr;
  if (command == nullptr && !m_RequestQueue.empty()) {
    command = m_RequestQueue.front();
    m_RequestQueue.pop_front();
  }
  return command;
}

size_t AsyncUploadManager::RequiredBytes(const AsyncUploadCommand& command) {
  if (command.NeedsConversion()) {
    size_t bytes = ConversionSourceBytes(command);
    for (const AsyncUploadTarget& target : command.targets) bytes += RoundUpTo4(target.size);
    return bytes;
  }
  size_t bytes = command.dataSize;
  const int format = command.GetFormat();
  // One pixel of slack past the data for readers that fetch a whole pixel at the end.
  if (!IsCompressedTextureFormat(format)) bytes += static_cast<size_t>(std::max(GetTextureFormatBytesPerPixel(format), 0));
  return (bytes + 3) & ~size_t{3};
}

void AsyncUploadManager::StartReads() {
  if (m_Ring.GetCapacity() == 0) return;
  while (m_Slots[m_NextSlotToFill].command == nullptr) {
    AsyncUploadCommand* command = NextRequest();
    if (command == nullptr) return;
    const size_t bytes = RequiredBytes(*command);
    if (bytes > m_RingSize) m_LargestRequest = std::max(m_LargestRequest, bytes);
    uint8_t* range = bytes <= m_RingSize ? m_Ring.Allocate(bytes) : nullptr;
    if (range == nullptr) {
      Mutex::AutoLock lock(m_Mutex);
      m_Deferred = command;
      return;
    }
    command->ringBytes = static_cast<uint32_t>(bytes);
    command->ringData = range;
    size_t sourceBytes = bytes;
    if (command->NeedsConversion()) {
      sourceBytes = ConversionSourceBytes(*command);
      uint8_t* next = range + sourceBytes;
      for (AsyncUploadTarget& target : command->targets) {
        target.data = target.size != 0 ? next : nullptr;
        next += RoundUpTo4(target.size);
      }
    }
    // The slack (and for a conversion the rest of the store) is never read from the file; it stays zero
    // so that nothing reads stale bytes.
    std::memset(range + command->dataSize, 0, sourceBytes - command->dataSize);
    ReadSlot& slot = m_Slots[m_NextSlotToFill];
    slot.command = command;
    slot.read.path = command->path.c_str();
    slot.read.offset = command->fileOffset;
    slot.read.size = command->dataSize;
    slot.read.buffer = range;
    slot.read.kind = kAsyncReadBytes;
    AsyncReadRequest(slot.read);
    ++m_Issued;
    m_NextSlotToFill = (m_NextSlotToFill + 1) % kReadSlotCount;
  }
}

// The process-wide manager and the device's way to it.

namespace {

AsyncUploadManager* gManager = nullptr;

void UpdateThroughDevice(GfxDevice& device, int timeSliceMs, int bufferSizeMB) {
  if (gManager != nullptr) gManager->Update(device, timeSliceMs, bufferSizeMB);
}

bool IsDoneThroughDevice(AsyncUploadCommand* command, uint32_t ticket) {
  return command == nullptr || AsyncUploadManager::IsUploadDone(command, ticket);
}

void CreateFromStaticInit(void*) { CreateAsyncUploadManager(); }
void DestroyFromStaticCleanup(void*) { DestroyAsyncUploadManager(); }

const StaticInitRegistrar gAsyncUploadRegistrar(&CreateFromStaticInit, &DestroyFromStaticCleanup, 0, nullptr);

}  // namespace

AsyncUploadManager* GetAsyncUploadManager() { return gManager; }

bool GetObjectAsyncUpload(Object* object, AsyncUploadCommand** command, uint32_t* ticket) {
  if (object == nullptr || !IsDerivedFrom(object->GetCachedClassID(), kClassIDTexture2D)) return false;
  return static_cast<const Texture2D*>(object)->GetAsyncUploadHandle(command, ticket);
}

void CreateAsyncUploadManager() {
  if (gManager != nullptr) return;
  gManager = new AsyncUploadManager();
  SetGfxAsyncUploadHooks({.update = &UpdateThroughDevice, .isUploadDone = &IsDoneThroughDevice});
}

void DestroyAsyncUploadManager() {
  SetGfxAsyncUploadHooks({});
  delete gManager;
  gManager = nullptr;
}
