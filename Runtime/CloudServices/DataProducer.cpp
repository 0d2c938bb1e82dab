#include "Runtime/CloudServices/DataProducer.h"

#include "Runtime/Foundation/Threads/Clock.h"

namespace OrvexEngine::CloudWebService {

namespace {

uint64_t BlockID(const DataBlock& block) { return (uint64_t(block.index) << 32) | block.creationSecond; }

}  // namespace

bool DataProducer::Initialize(const std::string& archiveFolder, ICloudJobScheduler* scheduler) {
  if (m_State.load() != kCloudUninitialized) return false;
  m_Scheduler = scheduler;
  m_Current.store(kNoBlock);
  for (int32_t i = 0; i < kBlockCount; ++i) {
    m_Blocks[i].Reset();
    m_Blocks[i].index = uint16_t(i);
    m_Blocks[i].owner = this;
    m_Blocks[i].baseFolder = archiveFolder;
  }
  m_State.store(kCloudStopped);
  return true;
}

bool DataProducer::Uninitialize() {
  if (m_State.load() == kCloudUninitialized) return false;
  m_State.store(kCloudUninitialized);
  return true;
}

bool DataProducer::Start(const std::string& sessionHeader, int32_t maxEventsPerBlock, int32_t flushIntervalSeconds) {
  const int32_t state = m_State.load();
  if (state == kCloudUninitialized) return false;
  if (state == kCloudStarted) return true;
  {
    // Events queued while paused may be taking a block on the worker right now.
    std::lock_guard<std::mutex> lock(m_HeaderLock);
    m_SessionHeader = sessionHeader;
  }
  m_MaxEventsPerBlock.store(maxEventsPerBlock);
  m_FlushIntervalSeconds = flushIntervalSeconds;
  m_TimerFlag.store(0);
  m_ArmedBlockID.store(0);
  m_TimedBlockID = 0;
  m_State.store(kCloudStarted);
  return true;
}

bool DataProducer::Pause(bool flush) {
  if (m_State.load() != kCloudStarted) return false;
  m_State.store(kCloudPaused);
  if (flush) Enqueue(Work{nullptr, nullptr});
  return true;
}

bool DataProducer::Stop() {
  if (!IsRunning()) return false;
  m_State.store(kCloudStopped);
  m_TimerFlag.store(0);
  if (m_Pending.load() == 0) {
    const int32_t current = m_Current.load();
    if (current != kNoBlock && ClaimCurrent(m_Blocks[current])) FinishBlock(m_Blocks[current]);
  }
  return true;
}

bool DataProducer::QueueEvent(CloudEvent* event) {
  if (!IsRunning()) return false;
  m_Pending.fetch_add(1);
  event->owner = this;
  event->Retain();
  Enqueue(Work{event, nullptr});
  return true;
}

void DataProducer::Enqueue(const Work& work) {
  {
    std::lock_guard<std::mutex> lock(m_WorkLock);
    m_Work.push_back(work);
    if (m_TurnQueued) return;
    m_TurnQueued = true;
  }
  m_Scheduler->ScheduleJob(&TurnJob, this);
}

void DataProducer::TurnJob(void* producer) { static_cast<DataProducer*>(producer)->RunTurn(); }

void DataProducer::RunTurn() {
  const uint64_t finishedBefore = m_FinishedBlocks.load(std::memory_order_relaxed);
  for (;;) {
    Work work;
    {
      std::lock_guard<std::mutex> lock(m_WorkLock);
      if (m_Work.empty()) {
        m_TurnQueued = false;
        return;
      }
      // A finished block ends the turn: the rest waits behind what the worker was given meanwhile.
      if (m_FinishedBlocks.load(std::memory_order_relaxed) != finishedBefore) break;
      work = m_Work.front();
      m_Work.pop_front();
    }
    if (work.event != nullptr) {
      ProcessEvent(work.event);
      work.event->Release();
      m_Pending.fetch_sub(1);
    } else if (work.timedBlock != nullptr) {
      TimedFinish(*work.timedBlock);
    } else {
      PauseFlush();
    }
  }
  m_Scheduler->ScheduleJob(&TurnJob, this);
}

bool DataProducer::AcquireBlock() {
  for (int32_t i = 0; i < kBlockCount; ++i) {
    DataBlock& block = m_Blocks[i];
    if (block.inUse) continue;
    block.inUse = true;
    {
      std::lock_guard<std::mutex> lock(m_HeaderLock);
      block.header = m_SessionHeader;
    }
    m_Current.store(i);
    return true;
  }
  m_Current.store(kNoBlock);
  return false;
}

bool DataProducer::ProcessEvent(CloudEvent* event) {
  if (m_Current.load() == kNoBlock && !AcquireBlock()) return false;
  const int32_t current = m_Current.load();
  if (current == kNoBlock) return false;
  DataBlock& block = m_Blocks[current];
  block.AppendEvent(event);
  block.StampTimeID();
  bool finishNow = false;
  if (IsRunning()) {
    finishNow = (event->flags & kCloudFlushBlock) != 0;
    if (!finishNow && (event->flags & kCloudPersistBlock) != 0) {
      block.WriteToDisk();
      if (block.events.size() == 1 && m_Listener != nullptr) m_Listener->OnDataBlockStarted(block);
    }
    if (!block.timerArmed.load() && !finishNow) {
      m_ArmedBlockID.store(BlockID(block));
      block.timerArmed.store(true);
      block.timerFired.store(false);
      m_TimerFlag.store(1);
    }
  } else {
    // Stopping or draining: the last queued event closes the block.
    finishNow = m_Pending.load() == 1;
  }
  // Compared unsigned: 0 finishes after every event, a negative count never by count.
  if (finishNow || uint64_t(block.events.size()) >= uint64_t(int64_t(m_MaxEventsPerBlock.load()))) {
    m_TimerFlag.store(0);
    if (ClaimCurrent(block)) FinishBlock(block);
  }
  return true;
}

bool DataProducer::ClaimCurrent(DataBlock& block) {
  int32_t expected = block.index;
  return m_Current.compare_exchange_strong(expected, kNoBlock);
}

void DataProducer::FinishBlock(DataBlock& block) {
  m_FinishedBlocks.fetch_add(1, std::memory_order_relaxed);
  block.timerArmed.store(false);
  block.timerFired.store(false);
  if (block.dirty) block.WriteToDisk();
  if (IsRunning() && m_Listener != nullptr) m_Listener->OnDataBlockReady(block);
  if (!block.held) block.Reset();
}

void DataProducer::SaveCurrentBlock() {
  const int32_t current = m_Current.load();
  if (current != kNoBlock && ClaimCurrent(m_Blocks[current])) FinishBlock(m_Blocks[current]);
}

void DataProducer::PauseFlush() {
  const int32_t current = m_Current.load();
  if (current == kNoBlock) return;
  m_TimerFlag.store(0);
  if (ClaimCurrent(m_Blocks[current])) FinishBlock(m_Blocks[current]);
}

void DataProducer::UpdateFlushTimer() {
  if (m_State.load() != kCloudStarted || m_TimerFlag.load() == 0) return;
  const double now = GetMonotonicTimeSeconds();
  const uint64_t armed = m_ArmedBlockID.load();
  if (m_TimedBlockID != armed) {
    m_TimedBlockID = armed;
    m_TimerStart = now;
  }
  if (int64_t(now - m_TimerStart) < m_FlushIntervalSeconds) return;
  m_TimerFlag.store(0);
  DataBlock& block = m_Blocks[(m_TimedBlockID >> 32) & 3];
  block.timerFired.store(true);
  Enqueue(Work{nullptr, &block});
}

void DataProducer::TimedFinish(DataBlock& block) {
  if (!block.timerArmed.load() || !block.timerFired.load() || !IsRunning()) return;
  if (ClaimCurrent(block)) FinishBlock(block);
}

}  // namespace OrvexEngine::CloudWebService
