#pragma once
// A byte stream from one writer to one reader: the writer appends typed values and data blocks, the
// reader takes them back in the same order and with the same sizes and alignments.
//
// Modes:
//  - kModeThreaded: a ring buffer between exactly one writer thread and one reader thread. Neither side
//    locks. Each side publishes its running total (PublishWrites / PublishReads); the other side may use
//    only what was published. A side that must wait re-checks spinCount times, then sleeps on its
//    semaphore until the other side publishes. The writer must publish everything it wrote before it can
//    need the space that the reader would free by reading it, or both sides wait for ever; the reader
//    likewise publishes what it read.
//  - kModeReadOnly: a stream over caller memory, read from one thread. Also the state of an empty buffer.
//  - kModeGrowable: a single-threaded write buffer that grows instead of wrapping.
//
// Every value sits at its own alignment; a block never straddles the end of the ring: both sides jump
// to the start at the same places because they compute the same positions. Blocks of more than
// GetMaxDirectBlockSize bytes go through WriteStreamingData / ReadStreamingData in chunks.
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Foundation/Base/NonCopyable.h"

class Semaphore;

class alignas(64) ThreadedStreamBuffer : public NonCopyable {
 public:
  enum Mode : int32_t {
    kModeThreaded = 0,
    kModeReadOnly = 1,
    kModeGrowable = 2,
  };

  // Called with true before the side goes to sleep and with false once it is awake again.
  using WaitCallback = void (*)(bool begin);
  // Called on every re-check of a waiting reader; true keeps the reader spinning (its re-check count
  // starts again), false lets it go on towards sleeping.
  using PollCallback = bool (*)();

  static constexpr uint32_t kDefaultGrowMinimum = 8192;
  static constexpr int32_t kDefaultSpinCount = 10000;
  // Follows every chunk of a streamed block; the reader checks it.
  static constexpr uint32_t kStreamingChunkMarker = 1234;

  ThreadedStreamBuffer() = default;
  ThreadedStreamBuffer(Mode mode, uint32_t size) { Create(mode, size); }
  ~ThreadedStreamBuffer() { Destroy(); }

  // Allocates size bytes (none for 0) and starts both sides at 0. The buffer must be empty.
  void Create(Mode mode, uint32_t size);
  // Reads size bytes of caller memory, which the buffer never frees. The buffer must be empty.
  void CreateReadOnly(const void* memory, uint32_t size);
  // Frees what Create allocated and returns to the default, empty state.
  void Destroy();
  // Growable mode: starts writing and reading again at the start of the storage, which is kept.
  void ResetGrowable();

  // Growable mode: the bytes written so far; otherwise the storage size.
  uint32_t GetCurrentSize() const { return m_Mode == kModeGrowable ? m_WriterPosition : m_Size; }
  uint8_t* GetBuffer() const { return m_Buffer; }
  // The largest block to write directly; larger ones go through WriteStreamingData.
  uint32_t GetMaxDirectBlockSize() const { return m_Size / 2; }

  // Reserves count bytes at the given power-of-two alignment and returns where to write them.
  uint8_t* GetWriteDataPointer(uint32_t count, uint32_t alignment) {
    uint32_t position = AlignUp(m_WriterPosition, alignment);
    uint32_t end = position + count;
    if (end > m_WriterLimit) HandleWriteOverflow(position, end);
    m_WriterPosition = end;
    return m_Buffer + position;
  }

  template <class T>
  void WriteValueType(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    new (GetWriteDataPointer(sizeof(T), alignof(T))) T(value);
  }

  // Makes everything written so far visible to the reader and wakes it if it sleeps.
  void PublishWrites();

  // Writes size bytes in chunks of at most chunkSize, publishing after each, so that a block larger
  // than the whole ring can pass while the reader takes it chunk by chunk.
  void WriteStreamingData(const void* source, uint32_t size, uint32_t alignment, uint32_t chunkSize);

  // The reader's mirror of GetWriteDataPointer: waits until count bytes were published there.
  const uint8_t* GetReadDataPointer(uint32_t count, uint32_t alignment) {
    uint32_t position = AlignUp(m_ReaderPosition, alignment);
    uint32_t end = position + count;
    if (end > m_ReaderLimit) HandleReadOverflow(position, end);
    m_ReaderPosition = end;
    return m_Buffer + position;
  }

  template <class T>
  T ReadValueType() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, GetReadDataPointer(sizeof(T), alignof(T)), sizeof(T));
    return value;
  }

  // Hands the space of everything read so far back to the writer and wakes it if it sleeps.
  void PublishReads();

  // Reads a block written by WriteStreamingData with the same size, alignment and chunk size; a null
  // destination skips the bytes. A chunk not followed by the marker means both sides no longer agree on
  // the stream: the stream ends there (HasFailed, GetFailedMarker for the reader's report), the rest of
  // the destination is zeroed and the answer is false, now and for every later streamed read.
  bool ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);
  // The reader met a wrong marker: nothing after it can be trusted.
  bool HasFailed() const { return m_ReaderFailed; }
  // The word found where the marker belonged, once HasFailed.
  uint32_t GetFailedMarker() const { return m_FailedMarker; }

  void SetReaderWaitCallback(WaitCallback callback) { m_ReaderWaitCallback = callback; }
  void SetWriterWaitCallback(WaitCallback callback) { m_WriterWaitCallback = callback; }
  void SetReaderPollCallback(PollCallback callback) { m_ReaderPollCallback = callback; }
  // Seconds each side spent asleep in total; each is written only by its own side.
  double GetReaderWaitTime() const { return m_ReaderWaitTime; }
  double GetWriterWaitTime() const { return m_WriterWaitTime; }
  // Each from its own side, as the totals are written: frame statistics count a frame's waits alone.
  void ResetReaderWaitTime() { m_ReaderWaitTime = 0.0; }
  void ResetWriterWaitTime() { m_WriterWaitTime = 0.0; }

 private:
  static uint32_t AlignUp(uint32_t value, uint32_t alignment) {
    assert(alignment != 0 && (alignment & (alignment - 1)) == 0);
    return (value + alignment - 1) & ~(alignment - 1);
  }

  void HandleWriteOverflow(uint32_t& position, uint32_t& end);
  void HandleReadOverflow(uint32_t& position, uint32_t& end);
  // How far the writer may write in its current pass, given the reader's published total.
  uint32_t ComputeWriterLimit(uint32_t consumed) const;
  // How far the reader may read in its current pass, given the writer's published total.
  uint32_t ComputeReaderLimit(uint32_t produced) const;
  void WakeReader();
  void WakeWriter();
  void ResetToDefaults();
  // The position and end of the next streamed chunk, which takes a multiple of max(alignment, 4) bytes.
  static void GetStreamingChunkRange(uint32_t position, uint32_t length, uint32_t alignment,
                                     uint32_t& chunkPosition, uint32_t& chunkEnd);

  // Set-up, read by both sides.
  Mode m_Mode = kModeReadOnly;
  uint8_t* m_Buffer = nullptr;
  uint32_t m_Size = 0;
  uint32_t m_GrowMinimum = kDefaultGrowMinimum;
  int32_t m_SpinCount = kDefaultSpinCount;
  Semaphore* m_WriterSemaphore = nullptr;
  Semaphore* m_ReaderSemaphore = nullptr;
  // 1 from just before a side's last re-check until the other side (or the side itself) takes the flag
  // back with a compare-and-swap and signals its semaphore; so every sleep gets exactly one signal.
  std::atomic<int32_t> m_WriterSleeping{0};
  std::atomic<int32_t> m_ReaderSleeping{0};
  // A side going to sleep issues the process-wide barrier, so that publishing needs no locked store.
  bool m_SleeperIssuesBarrier = false;
  double m_ReaderWaitTime = 0.0;
  double m_WriterWaitTime = 0.0;

  // The published running totals (base + position), each on its own line.
  alignas(64) std::atomic<uint32_t> m_Consumed{0};
  alignas(64) std::atomic<uint32_t> m_Produced{0};

  // Reader's private state.
  alignas(64) uint32_t m_ReaderPosition = 0;
  uint32_t m_ReaderLimit = 0;
  uint32_t m_ReaderBase = 0;
  bool m_ReaderFailed = false;
  uint32_t m_FailedMarker = 0;

  // Writer's private state.
  alignas(64) uint32_t m_WriterPosition = 0;
  uint32_t m_WriterLimit = 0;
  uint32_t m_WriterBase = 0;

  alignas(64) WaitCallback m_ReaderWaitCallback = nullptr;
  WaitCallback m_WriterWaitCallback = nullptr;
  PollCallback m_ReaderPollCallback = nullptr;
};
