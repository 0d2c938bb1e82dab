#include "Runtime/Foundation/Concurrency/ThreadedStreamBuffer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Foundation/Threads/ProcessBarrier.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"

// Memory ordering of the publishing protocol.
//
// Data: a side publishes its running total after touching the bytes, and the other side reads that
// total before touching the same bytes. The store is a release and the load an acquire: the writer's
// bytes are visible to the reader before it sees the new produced total, and the reader's reads of a
// region are finished before the writer, seeing the new consumed total, overwrites it. The limit
// computations are therefore plain acquire loads; nothing stronger is needed there.
//
// Sleeping: a side that gives up spinning raises its flag and then re-reads the other side's total; the
// other side stores its total and then reads the flag. This is a store followed by a load of another
// variable on both sides, which a release store and a plain load do not order. Where the process-wide
// barrier can be issued, the sleeping side pays for both: between raising its flag and re-reading it
// issues the barrier, so either the publisher's store is visible to the re-check or the publisher's
// flag read comes after the barrier and sees the flag. A publish then costs a plain store and a plain
// load: a sequentially consistent store is a locked instruction that waits until every earlier store
// of this side has reached its cache line, and on a ring that is most of the last batch's lines, still
// on their way from the other core. Elsewhere (and under the thread sanitizer, which cannot see the
// barrier) the flag change, the re-check load, the published store and the flag read are all seq_cst,
// which orders them directly. The compare-and-swap that takes the flag back lets only one of the two
// signal, so the semaphore gets exactly one signal per sleep and never keeps stale ones.

namespace {
constexpr uint32_t kStreamingMinimumAlignment = 4;

double SecondsSince(uint64_t startTicks) {
  return static_cast<float>(TicksToNanoseconds(GetAbsoluteTimeTicks() - startTicks)) * 1e-9f;
}
}  // namespace

void ThreadedStreamBuffer::ResetToDefaults() {
  m_Mode = kModeReadOnly;
  m_Buffer = nullptr;
  m_Size = 0;
  m_GrowMinimum = kDefaultGrowMinimum;
  m_SpinCount = kDefaultSpinCount;
  m_WriterSemaphore = nullptr;
  m_ReaderSemaphore = nullptr;
  m_WriterSleeping.store(0, std::memory_order_relaxed);
  m_ReaderSleeping.store(0, std::memory_order_relaxed);
  m_SleeperIssuesBarrier = false;
  m_ReaderWaitTime = 0.0;
  m_WriterWaitTime = 0.0;
  m_Consumed.store(0, std::memory_order_relaxed);
  m_Produced.store(0, std::memory_order_relaxed);
  m_ReaderPosition = m_ReaderLimit = m_ReaderBase = 0;
  m_ReaderFailed = false;
  m_WriterPosition = m_WriterLimit = m_WriterBase = 0;
  m_ReaderWaitCallback = nullptr;
  m_WriterWaitCallback = nullptr;
  m_ReaderPollCallback = nullptr;
}

void ThreadedStreamBuffer::Create(Mode mode, uint32_t size) {
  assert(m_Buffer == nullptr && m_WriterSemaphore == nullptr);
  // Read-only storage is never freed, so it must come from CreateReadOnly; a ring without storage
  // could never take a byte.
  assert(mode != kModeReadOnly);
  assert(mode != kModeThreaded || size > 0);
  m_Mode = mode;
  m_Size = size;
  m_Buffer = size > 0 ? static_cast<uint8_t*>(AllocateWithLabel(size, 64, kMemUtility, 0, __FILE__, __LINE__)) : nullptr;
  m_ReaderPosition = m_ReaderLimit = m_ReaderBase = 0;
  m_WriterPosition = m_WriterBase = 0;
  m_WriterLimit = size;
  m_Consumed.store(0, std::memory_order_relaxed);
  m_Produced.store(0, std::memory_order_relaxed);
  if (mode == kModeThreaded) {
    m_WriterSemaphore = new Semaphore();
    m_ReaderSemaphore = new Semaphore();
    m_SleeperIssuesBarrier = CanRelyOnProcessBarrierAlone();
  }
}

void ThreadedStreamBuffer::CreateReadOnly(const void* memory, uint32_t size) {
  assert(m_Buffer == nullptr && m_WriterSemaphore == nullptr);
  m_Mode = kModeReadOnly;
  m_Buffer = static_cast<uint8_t*>(const_cast<void*>(memory));
  m_Size = size;
  m_ReaderPosition = m_ReaderBase = 0;
  m_ReaderLimit = size;
  m_WriterPosition = m_WriterLimit = m_WriterBase = 0;
  m_Consumed.store(0, std::memory_order_relaxed);
  m_Produced.store(size, std::memory_order_relaxed);
}

void ThreadedStreamBuffer::Destroy() {
  // The semaphores are checked too: a growable buffer that never grew has no storage but may still be
  // set up, and nothing else must be left behind.
  if (m_Buffer == nullptr && m_WriterSemaphore == nullptr) return;
  if (m_Mode != kModeReadOnly && m_Buffer != nullptr) FreeWithLabel(m_Buffer, kMemUtility);
  delete m_WriterSemaphore;
  delete m_ReaderSemaphore;
  ResetToDefaults();
}

void ThreadedStreamBuffer::ResetGrowable() {
  m_ReaderPosition = m_ReaderLimit = m_ReaderBase = 0;
  m_WriterPosition = m_WriterBase = 0;
  m_WriterLimit = m_Size;
}

uint32_t ThreadedStreamBuffer::ComputeWriterLimit(uint32_t consumed) const {
  // The writer may run up to one ring ahead of the reader's published total, within this pass.
  const int32_t room = static_cast<int32_t>(m_Size + consumed - m_WriterBase);
  if (room <= 0) return 0;
  return std::min(m_Size, static_cast<uint32_t>(room));
}

uint32_t ThreadedStreamBuffer::ComputeReaderLimit(uint32_t produced) const {
  const int32_t available = static_cast<int32_t>(produced - m_ReaderBase);
  if (available <= 0) return 0;
  return std::min(m_Size, static_cast<uint32_t>(available));
}

void ThreadedStreamBuffer::WakeReader() {
  // Either the barrier a sleeper issues or the seq_cst pair orders this load after this side's store
  // of its total (see above); the exchange is only tried when the flag is up, so a publish costs no
  // locked instruction while nobody sleeps.
  if (m_ReaderSleeping.load(std::memory_order_seq_cst) != 1) return;
  int32_t expected = 1;
  if (m_ReaderSleeping.compare_exchange_strong(expected, 0, std::memory_order_seq_cst)) m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::WakeWriter() {
  if (m_WriterSleeping.load(std::memory_order_seq_cst) != 1) return;
  int32_t expected = 1;
  if (m_WriterSleeping.compare_exchange_strong(expected, 0, std::memory_order_seq_cst)) m_WriterSemaphore->Signal();
}

void ThreadedStreamBuffer::HandleWriteOverflow(uint32_t& position, uint32_t& end) {
  if (m_Mode == kModeGrowable) {
    uint32_t growth = std::max(end - position, m_GrowMinimum);
    // An alignment gap can put the position past the old end; the storage must still reach the end.
    if (m_Size + growth < end) growth = end - m_Size;
    m_Size += growth;
    m_Buffer = static_cast<uint8_t*>(ReallocateWithLabel(m_Buffer, m_Size, 16, kMemUtility, 0, __FILE__, __LINE__));
    m_WriterLimit = m_Size;
    return;
  }
  assert(m_Mode == kModeThreaded);

  if (end > m_Size) {
    // A block larger than the ring could never fit, however far the reader gets.
    assert(end - position <= m_Size);
    end -= position;
    position = 0;
    m_WriterPosition = 0;
    m_WriterBase += m_Size;
  }

  uint32_t consumed = m_Consumed.load(std::memory_order_acquire);
  uint32_t limit = ComputeWriterLimit(consumed);
  m_WriterLimit = limit;
  // Not reset after a sleep: once the reader made us sleep, the next wait of this call sleeps at once.
  int32_t rechecks = 0;
  while (end > limit) {
    if (rechecks < m_SpinCount) {
      ++rechecks;
    } else {
      m_WriterSleeping.fetch_add(1, std::memory_order_seq_cst);
      if (m_SleeperIssuesBarrier) IssueProcessBarrier();
      // The reader published between the last check and the flag: do not wait for a signal that may
      // never come, but take the flag back (and its signal) ourselves.
      if (m_Consumed.load(std::memory_order_seq_cst) != consumed) WakeWriter();
      WakeReader();
      if (m_WriterWaitCallback != nullptr) m_WriterWaitCallback(true);
      const uint64_t start = GetAbsoluteTimeTicks();
      m_WriterSemaphore->WaitForSignal();
      m_WriterWaitTime += SecondsSince(start);
      if (m_WriterWaitCallback != nullptr) m_WriterWaitCallback(false);
    }
    consumed = m_Consumed.load(std::memory_order_acquire);
    limit = ComputeWriterLimit(consumed);
    m_WriterLimit = limit;
  }
}

void ThreadedStreamBuffer::HandleReadOverflow(uint32_t& position, uint32_t& end) {
  if (end > m_Size) {
    end -= position;
    position = 0;
    m_ReaderPosition = 0;
    m_ReaderBase += m_Size;
  }

  uint32_t produced = m_Produced.load(std::memory_order_acquire);
  uint32_t limit = ComputeReaderLimit(produced);
  m_ReaderLimit = limit;
  int32_t rechecks = 0;
  while (end > limit) {
    if (m_ReaderPollCallback != nullptr) {
      if (m_ReaderPollCallback())
        rechecks = 0;
      else
        SpinWaitHint();
    }
    if (rechecks < m_SpinCount) {
      ++rechecks;
    } else {
      // Only a ring has a writer that could still publish; anywhere else the stream is exhausted.
      assert(m_Mode == kModeThreaded);
      m_ReaderSleeping.fetch_add(1, std::memory_order_seq_cst);
      if (m_SleeperIssuesBarrier) IssueProcessBarrier();
      if (m_Produced.load(std::memory_order_seq_cst) != produced) WakeReader();
      WakeWriter();
      if (m_ReaderWaitCallback != nullptr) m_ReaderWaitCallback(true);
      const uint64_t start = GetAbsoluteTimeTicks();
      m_ReaderSemaphore->WaitForSignal();
      m_ReaderWaitTime += SecondsSince(start);
      if (m_ReaderWaitCallback != nullptr) m_ReaderWaitCallback(false);
    }
    produced = m_Produced.load(std::memory_order_acquire);
    limit = ComputeReaderLimit(produced);
    m_ReaderLimit = limit;
  }
}

void ThreadedStreamBuffer::PublishWrites() {
  // Release: the bytes before the total. The total before the flag read: the sleeper's barrier or
  // sequential consistency (see above).
  const uint32_t produced = m_WriterBase + m_WriterPosition;
  if (m_SleeperIssuesBarrier) {
    m_Produced.store(produced, std::memory_order_release);
    // Only the compiler could still move the flag read above the store.
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    m_Produced.store(produced, std::memory_order_seq_cst);
  }
  WakeReader();
}

void ThreadedStreamBuffer::PublishReads() {
  // Release: our reads of the space finish before the writer may reuse it; the flag read as above.
  const uint32_t consumed = m_ReaderBase + m_ReaderPosition;
  if (m_SleeperIssuesBarrier) {
    m_Consumed.store(consumed, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    m_Consumed.store(consumed, std::memory_order_seq_cst);
  }
  WakeWriter();
}

void ThreadedStreamBuffer::GetStreamingChunkRange(uint32_t position, uint32_t length, uint32_t alignment,
                                                  uint32_t& chunkPosition, uint32_t& chunkEnd) {
  // The size word and every marker keep the position a multiple of 4, so small alignments hold already.
  chunkPosition = alignment <= kStreamingMinimumAlignment ? position : AlignUp(position, alignment);
  chunkEnd = chunkPosition + AlignUp(length, std::max(alignment, kStreamingMinimumAlignment));
}

void ThreadedStreamBuffer::WriteStreamingData(const void* source, uint32_t size, uint32_t alignment,
                                              uint32_t chunkSize) {
  assert(chunkSize > 0);
  const uint8_t* bytes = static_cast<const uint8_t*>(source);
  WriteValueType<uint32_t>(size);
  for (uint32_t offset = 0; offset < size; offset += chunkSize) {
    const uint32_t length = std::min(chunkSize, size - offset);
    uint32_t position;
    uint32_t end;
    GetStreamingChunkRange(m_WriterPosition, length, alignment, position, end);
    if (end > m_WriterLimit) HandleWriteOverflow(position, end);
    m_WriterPosition = end;
    std::memcpy(m_Buffer + position, bytes + offset, length);
    WriteValueType<uint32_t>(kStreamingChunkMarker);
    // Each chunk is handed over at once, so the reader frees space for the next.
    PublishWrites();
  }
  PublishWrites();
}

bool ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment,
                                             uint32_t chunkSize) {
  assert(chunkSize > 0);
  uint8_t* bytes = static_cast<uint8_t*>(destination);
  uint32_t offset = 0;
  if (!m_ReaderFailed) {
    // The caller knows the size already.
    (void)ReadValueType<uint32_t>();
    for (; offset < size; offset += chunkSize) {
      const uint32_t length = std::min(chunkSize, size - offset);
      uint32_t position;
      uint32_t end;
      GetStreamingChunkRange(m_ReaderPosition, length, alignment, position, end);
      if (end > m_ReaderLimit) HandleReadOverflow(position, end);
      m_ReaderPosition = end;
      if (bytes != nullptr) std::memcpy(bytes + offset, m_Buffer + position, length);
      const uint32_t marker = ReadValueType<uint32_t>();
      PublishReads();
      if (marker != kStreamingChunkMarker) {
        m_ReaderFailed = true;
        m_FailedMarker = marker;
        offset += length;
        break;
      }
    }
    if (!m_ReaderFailed) return true;
  }
  if (bytes != nullptr && offset < size) std::memset(bytes + offset, 0, size - offset);
  return false;
}
