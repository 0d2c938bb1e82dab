#pragma once
// The worker of the threaded device: it owns the real device and replays the client's commands on it,
// on its render thread "OrvexGfxDeviceWorker" when threading is on, else (for display lists) on the
// calling thread. The client synchronises with it only through the stream and the semaphores below.
#include <atomic>
#include <vector>
#include <cstdint>

#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Concurrency/ThreadedStreamBuffer.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/GfxDevice/GfxDevice.h"

class ThreadedDisplayList;

class GfxDeviceWorker : public NonCopyable {
 public:
  GfxDeviceWorker(int playbackLevels, ThreadedStreamBuffer* stream);
  virtual ~GfxDeviceWorker();

  // Makes the real device (null on failure) and installs it as the process's real device; with its
  // own thread, hands the device to the render thread, which replays until the quit command.
  GfxDevice* Startup(int renderer, bool ownThread, bool option);

  // Reads and executes one command of the stream.
  void RunCommand(ThreadedStreamBuffer& stream);
  // Replays a display list on the calling thread; returns once its end command ran.
  void PlayDisplayList(ThreadedDisplayList& list);
  int GetDisplayListDepth() const { return m_Depth; }
  bool IsReadingMainStream() const { return m_Current == m_Main; }
  // Executes commands of the current stream until the quit command.
  virtual void RunLoop();
  virtual void ReportUnhandledCommand(uint32_t lastCommand, uint32_t command, ThreadedStreamBuffer& stream);

  // What the client waits for.
  void WaitForCompletion() { m_Completion.WaitForSignal(); }
  void WaitForPresent() { m_Present.WaitForSignal(); }
  // Returns once the fence'th CPU fence was executed.
  void WaitForFence(uint32_t fence);
  uint32_t GetCompletedFences() const { return m_CompletedFences.load(std::memory_order_acquire); }
  // The real device's statistics of the last finished frame.
  void GetPublishedStatistics(GfxDeviceStats& out);

  GfxDevice* GetRealDevice() const { return m_Real; }
  bool IsQuitting() const { return m_Quit; }
  // The ID of the last command executed (0 before any); one value for the process.
  static uint32_t GetLastCommand();

  // The reader's side of bulk data: a pointer written in its place (by reference), pieces through the
  // scratch array (more than half the stream), or the bytes inside the stream.
  const uint8_t* ReadBufferData(ThreadedStreamBuffer& stream, uint64_t size, bool byReference);

 protected:
  virtual int GetThreadProcessor() const { return -1; }
  virtual ThreadPriority GetThreadPriority() const { return kNormalPriority; }

 private:
  static void* ThreadEntry(void* self);
  // The list becomes the one read next, one nesting level down.
  bool PushDisplayList(ThreadedDisplayList& list);
  void PopDisplayList();
  // Whether the stream being read ended out of step; display lists that did are popped first.
  bool CurrentStreamEnded();
  void FreeScratch();
  // Geometry jobs read their records until they end: the copies handed to the real device are kept
  // until none of their IDs is pending there, looked at whenever more jobs arrive.
  void ReleaseEndedGeometryJobRecords();

  dynamic_array<uint8_t> m_Scratch{kMemDynamicArray};
  std::vector<dynamic_array<GeometryJobData>> m_GeometryJobRecords;
  Semaphore m_Present;
  Semaphore m_Fences;
  Semaphore m_Completion;
  Mutex m_StatsMutex;
  GfxDeviceStats m_PublishedStats;
  GfxDevice* m_Real = nullptr;
  Thread* m_Thread = nullptr;
  // The real chunks the client's staged chunks of this frame went into, by the client's handle.
  struct StagedChunk {
    int32_t clientHandle;
    DynamicVBOChunk chunk;
  };
  std::vector<StagedChunk> m_StagedChunks;
  ThreadedStreamBuffer* m_Current = nullptr;
  ThreadedStreamBuffer* m_Main = nullptr;
  ThreadedStreamBuffer* m_Playback = nullptr;
  ThreadedDisplayList** m_Lists = nullptr;
  int m_Depth = 0;
  int m_Levels = 0;
  std::atomic<uint32_t> m_CompletedFences{0};
  bool m_Quit = false;
};
