#pragma once
// Streams the pixels of textures whose data lives in a separate resource file: reads run in the
// background into one ring buffer through 32 read slots, and the uploads happen on the main thread in
// short slices, one slice per frame (the device's AsyncResourceUpload) or until one command is done
// (SyncAsyncResourceUpload). The loading thread queues commands; everything else is the main thread's.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Files/AsyncReadManager.h"
#include "Runtime/Foundation/Jobs/JobGroup.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class GfxDevice;
class Texture2D;

// Bits of AsyncUploadCommand::packed.
enum AsyncUploadPackedBits : uint32_t {
  kAsyncUploadFormatMask = 0xFFu,             // bits 0-7
  kAsyncUploadDimensionShift = 14,            // bits 14-17: 2 two-dimensional, 4 cube
  kAsyncUploadDimensionMask = 0xFu << 14,
  kAsyncUploadWrapShift = 22,                 // bits 22-24
  kAsyncUploadNeedsConversion = 1u << 29,
  kAsyncUploadSecondTexture = 1u << 30,
  kAsyncUploadHasMips = 1u << 31,
};

// An upload image a conversion job makes in the ring, behind the streamed bytes: imageCount images of
// imageSize bytes (each with mipCount levels) of width x height in format, and the store's spare pixel.
struct AsyncUploadTarget {
  uint8_t* data = nullptr;  // null: not made
  uint32_t size = 0;        // the bytes the ring holds for it, spare pixel included
  int32_t width = 0;
  int32_t height = 0;
  int32_t format = 0;
  int32_t mipCount = 0;
  int32_t imageSize = 0;
};

// One streamed upload; reused through the manager's pool.
struct AsyncUploadCommand {
  enum : int { kScaledTarget = 0, kUnscaledTarget = 1 };

  uint32_t textureID = 0;
  uint32_t secondTextureID = 0;  // with kAsyncUploadSecondTexture: the unscaled texture, sent the unscaled target
  uint32_t dataSize = 0;  // the image bytes read from the file
  int32_t width = 0;
  int32_t height = 0;
  int32_t mipCount = 1;
  int32_t uploadFlags = 0;
  uint32_t textureFlags = 0;
  uint32_t packed = 0;
  int32_t lightmapFormat = 0;
  // The store the streamed bytes fill: image size, image count and mip levels.
  int32_t imageSize = 0;
  int32_t imageCount = 0;
  int32_t storeMipCount = 0;
  uint8_t* ringData = nullptr;
  // With kAsyncUploadNeedsConversion: the images the upload sends in place of the store, made by a job
  // from the bytes read (the scaled one is not made for lightmap format 6).
  AsyncUploadTarget targets[2];
  Texture2D* texture = nullptr;  // null once the texture is gone: the read then completes unused
  uint64_t fileOffset = 0;
  std::atomic<uint32_t> completion{0};  // a ticket is this counter's value when the command was queued
  uint32_t ringBytes = 0;
  JobFence conversionFence;  // armed while the conversion job may run
  bool started = false;      // the conversion job was started
  EngineString path;
  EngineString name;

  int GetFormat() const { return static_cast<int>(packed & kAsyncUploadFormatMask); }
  int GetDimension() const { return static_cast<int>((packed & kAsyncUploadDimensionMask) >> kAsyncUploadDimensionShift); }
  bool NeedsConversion() const { return (packed & kAsyncUploadNeedsConversion) != 0; }
  bool HasSecondTexture() const { return (packed & kAsyncUploadSecondTexture) != 0; }
};

// A single writer allocates contiguous ranges, and releases them in allocation order.
class AsyncUploadRing {
 public:
  AsyncUploadRing() = default;
  ~AsyncUploadRing();
  AsyncUploadRing(const AsyncUploadRing&) = delete;
  AsyncUploadRing& operator=(const AsyncUploadRing&) = delete;

  // Frees the old buffer; capacity must be a power of two (0 frees only).
  void Reset(size_t capacity);
  // A contiguous range of size bytes, null when it does not fit now.
  uint8_t* Allocate(size_t size);
  void Release(size_t size);
  size_t GetCapacity() const { return m_Capacity; }
  size_t GetUsedBytes() const;
  const uint8_t* GetData() const { return m_Data; }

 private:
  uint8_t* m_Data = nullptr;
  size_t m_Capacity = 0;
  size_t m_Read = 0;
  size_t m_Write = 0;
  int m_Wraps = 0;
  size_t m_EndMark = 0;
};

class AsyncUploadManager {
 public:
  static constexpr int kReadSlotCount = 32;

  AsyncUploadManager();
  ~AsyncUploadManager();
  AsyncUploadManager(const AsyncUploadManager&) = delete;
  AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

  // Any thread.
  AsyncUploadCommand* GetFreeCommand();
  // Any thread; the returned ticket is what IsUploadDone compares with.
  uint32_t QueueUpload(AsyncUploadCommand* command);
  static bool IsUploadDone(const AsyncUploadCommand* command, uint32_t ticket) {
    return command->completion.load(std::memory_order_acquire) != ticket;
  }
  // The texture of a command still outstanding is going away: the command completes without an upload.
  void Detach(AsyncUploadCommand* command, uint32_t ticket, const Texture2D* texture);

  // Main thread: one slice.
  void Update(GfxDevice& device, int timeSliceMs, int bufferSizeMB);
  // Main thread: slices of 2 ms until the command is done.
  void SyncUntilDone(GfxDevice& device, AsyncUploadCommand* command, uint32_t ticket, int bufferSizeMB);
  // The buffer size the last slice was given (the current quality level's), 4 until then.
  int GetLastBufferSizeMB() const { return m_LastBufferSizeMB; }

  size_t GetRingSize() const { return m_RingSize; }
  size_t GetRingCapacity() const { return m_Ring.GetCapacity(); }
  size_t GetLargestRequest() const { return m_LargestRequest; }
  int GetReadsInFlight() const;
  size_t GetRequestQueueLength() const;
  size_t GetUploadQueueLength() const { return m_UploadQueue.size(); }

 private:
  struct ReadSlot {
    AsyncReadCommand read;
    AsyncUploadCommand* command = nullptr;  // null: free
  };
  void FinishReads();
  // False while the command's conversion job (started here the first time) has not finished.
  bool IsConversionDone(AsyncUploadCommand& command);
  void Upload(AsyncUploadCommand& command);
  void Complete(AsyncUploadCommand& command);
  void ResizeRing(int bufferSizeMB);
  void StartReads();
  AsyncUploadCommand* NextRequest();
  static size_t RequiredBytes(const AsyncUploadCommand& command);

  uint32_t m_Issued = 0;
  uint32_t m_Completed = 0;
  std::atomic<uint32_t> m_Pending{0};
  size_t m_RingSize = 0;
  size_t m_LargestRequest = 0;
  size_t m_LargestRingSizeEver = 0;
  int m_LastBufferSizeMB = 4;
  ReadSlot m_Slots[kReadSlotCount];
  int m_NextSlotToFinish = 0;
  int m_NextSlotToFill = 0;
  AsyncUploadCommand* m_Deferred = nullptr;
  std::deque<AsyncUploadCommand*> m_UploadQueue;  // main thread only
  AsyncUploadRing m_Ring;

  mutable Mutex m_Mutex;  // the request queue, the pool and the commands' texture links
  std::deque<AsyncUploadCommand*> m_RequestQueue;
  std::vector<AsyncUploadCommand*> m_Pool;
  std::vector<AsyncUploadCommand*> m_AllCommands;
};

// The upload a texture object queued when it was read (command and ticket); false for other objects and
// for textures without one. The loading thread that read the object asks.
bool GetObjectAsyncUpload(class Object* object, AsyncUploadCommand** command, uint32_t* ticket);

// Made by the textures' static initialiser, destroyed at shut-down; null outside that span.
AsyncUploadManager* GetAsyncUploadManager();
void CreateAsyncUploadManager();
void DestroyAsyncUploadManager();
