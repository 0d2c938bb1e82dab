#pragma once
// Collects a handler's queued events into blocks on its worker thread: four blocks in a pool, one being
// filled at a time. A block is finished by its event count, by an event's flush flag, by the flush timer
// (run from the main thread's frame), by a pause with flush or by a stop; finishing writes it to the
// archive and hands it to the listener (the dispatcher), which may hold it while it sends it. With all
// four blocks out of the pool a new event is dropped. The producer's work (queued events, a pause's flush,
// the timer's finish) waits in its own queue, in order, and goes to the worker in turns of at most one
// finished block, so that the dispatcher's jobs between them do not wait behind every event queued so far.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "Runtime/CloudServices/CloudJobScheduler.h"
#include "Runtime/CloudServices/DataBlock.h"

namespace OrvexEngine::CloudWebService {

class IDataProducerListener {
 public:
  virtual void OnDataBlockStarted(DataBlock& block) = 0;
  virtual void OnDataBlockReady(DataBlock& block) = 0;
  virtual ~IDataProducerListener() = default;
};

class DataProducer {
 public:
  static constexpr int32_t kBlockCount = 4;
  static constexpr int32_t kNoBlock = 4;

  bool Initialize(const std::string& archiveFolder, ICloudJobScheduler* scheduler);
  bool Uninitialize();
  bool Start(const std::string& sessionHeader, int32_t maxEventsPerBlock, int32_t flushIntervalSeconds);
  bool Pause(bool flush);
  bool Stop();
  // Main thread; false (the event not kept) unless started or paused.
  bool QueueEvent(CloudEvent* event);
  // Main thread, each frame.
  void UpdateFlushTimer();
  void SetListener(IDataProducerListener* listener) { m_Listener = listener; }

  int32_t GetState() const { return m_State.load(); }
  int32_t GetPending() const { return m_Pending.load(); }
  DataBlock& GetBlock(int32_t index) { return m_Blocks[index]; }
  int32_t GetCurrentIndex() const { return m_Current.load(); }

  // After the worker has stopped: the block being filled goes to the archive (and back to the pool), so
  // that events it already took are not lost with the process.
  void SaveCurrentBlock();
  // Worker: the block goes back to the pool.
  void ReleaseBlock(DataBlock& block) { block.Reset(); }

 private:
  // One piece of the producer's work: an event, or with none a pause's flush (no block) or the timer's
  // finish of a block.
  struct Work {
    CloudEvent* event;
    DataBlock* timedBlock;
  };
  // Main thread or worker: queues the work, and a turn on the worker unless one is queued already.
  void Enqueue(const Work& work);
  static void TurnJob(void* producer);
  void RunTurn();
  void PauseFlush();
  void TimedFinish(DataBlock& block);
  bool ProcessEvent(CloudEvent* event);
  bool AcquireBlock();
  // Claims the block from being current; false when another thread finished it first.
  bool ClaimCurrent(DataBlock& block);
  void FinishBlock(DataBlock& block);
  bool IsRunning() const {
    const int32_t state = m_State.load();
    return state == kCloudStarted || state == kCloudPaused;
  }

  std::atomic<int32_t> m_State{kCloudUninitialized};
  std::atomic<int32_t> m_MaxEventsPerBlock{0};
  int32_t m_FlushIntervalSeconds = 0;
  std::mutex m_HeaderLock;
  std::string m_SessionHeader;
  ICloudJobScheduler* m_Scheduler = nullptr;
  IDataProducerListener* m_Listener = nullptr;
  DataBlock m_Blocks[kBlockCount];
  std::atomic<int32_t> m_Current{kNoBlock};
  std::mutex m_WorkLock;
  std::deque<Work> m_Work;
  bool m_TurnQueued = false;
  // Blocks finished so far (by the worker, or by a stop on the main thread): a finish ends a turn.
  std::atomic<uint64_t> m_FinishedBlocks{0};
  std::atomic<int32_t> m_Pending{0};
  std::atomic<int32_t> m_TimerFlag{0};
  std::atomic<uint64_t> m_ArmedBlockID{0};
  uint64_t m_TimedBlockID = 0;
  double m_TimerStart = 0.0;
};

}  // namespace OrvexEngine::CloudWebService
