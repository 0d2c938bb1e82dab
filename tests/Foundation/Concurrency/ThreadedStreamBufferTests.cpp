#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Threads/SpinWaitHint.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Concurrency/ThreadedStreamBuffer.h"

namespace {

// Runs a function on an engine thread.
class TestThread {
 public:
  ~TestThread() { Join(); }
  void Start(std::function<void()> body) {
    m_Body = std::move(body);
    m_Started = true;
    m_Thread.Run(&Entry, this);
  }
  void Join() {
    if (m_Started) m_Thread.WaitForExit(false);
    m_Started = false;
  }

 private:
  static void* Entry(void* self) {
    static_cast<TestThread*>(self)->m_Body();
    return nullptr;
  }
  std::function<void()> m_Body;
  Thread m_Thread;
  bool m_Started = false;
};

void SpinUntil(const std::atomic<bool>& flag) {
  while (!flag.load(std::memory_order_acquire)) SpinWaitHint();
}

// The wait callbacks are plain functions: they report through these.
std::atomic<int> gWriterSleeps{0};
std::atomic<int> gReaderSleeps{0};
void CountWriterSleeps(bool begin) {
  if (begin) gWriterSleeps.fetch_add(1);
}
void CountReaderSleeps(bool begin) {
  if (begin) gReaderSleeps.fetch_add(1);
}
void WaitForSleeps(const std::atomic<int>& sleeps, int atLeast) {
  while (sleeps.load() < atLeast) SpinWaitHint();
}

// ---------------------------------------------------------------------------------------------------
// Two-thread transfers checked by CRC-32 on both sides.

// A deterministic generator, seeded the same on both sides so they agree on the sequence of operations.
struct SplitMix64 {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
};

struct Triple {
  uint32_t a, b, c;
};

enum OpKind { kOpU8, kOpU16, kOpU32, kOpU64, kOpDouble, kOpTriple, kOpBlock, kOpStream, kOpKindCount };

struct Op {
  OpKind kind;
  uint32_t size;
  uint32_t alignment;
  bool publishAfter;
};

struct TransferCase {
  const char* name;
  uint32_t bufferSize;
  uint64_t totalBytes;
  // Typed values, odd blocks and streamed blocks; otherwise only blocks of exactly blockSize.
  bool mixed;
  uint32_t blockSize;  // fixed size, or the largest direct block when mixed
  uint32_t streamMax;  // largest streamed block
  uint32_t chunkSize;
};

constexpr uint32_t kAlignments[] = {1, 2, 4, 8, 16};

Op NextOp(SplitMix64& sequence, const TransferCase& c) {
  Op op{kOpBlock, c.blockSize, 8, false};
  if (c.mixed) {
    const uint32_t pick = sequence.Below(32);
    op.kind = pick < 12 ? static_cast<OpKind>(pick / 2) : pick < 28 ? kOpBlock : kOpStream;
    if (op.kind == kOpBlock) {
      op.size = 1 + sequence.Below(c.blockSize);
      op.alignment = kAlignments[sequence.Below(5)];
    } else if (op.kind == kOpStream) {
      op.size = 1 + sequence.Below(c.streamMax);
      op.alignment = kAlignments[sequence.Below(5)];
    }
  }
  op.publishAfter = sequence.Below(16) == 0;
  return op;
}

uint32_t PayloadSize(const Op& op) {
  switch (op.kind) {
    case kOpU8: return 1;
    case kOpU16: return 2;
    case kOpU32: return 4;
    case kOpU64: case kOpDouble: return 8;
    case kOpTriple: return 12;
    default: return op.size;
  }
}

// Neither side may hold back more than this much unpublished, so the other can always make progress.
uint32_t PublishBudget(const TransferCase& c) { return c.bufferSize / 8; }

void FillRandom(SplitMix64& content, uint8_t* bytes, uint32_t size) {
  while (size >= 8) {
    const uint64_t v = content.Next();
    std::memcpy(bytes, &v, 8);
    bytes += 8;
    size -= 8;
  }
  const uint64_t v = content.Next();
  std::memcpy(bytes, &v, size);
}

template <class T>
uint32_t WriteRandomValue(ThreadedStreamBuffer& stream, SplitMix64& content, uint32_t crc) {
  T value;
  FillRandom(content, reinterpret_cast<uint8_t*>(&value), sizeof(T));
  stream.WriteValueType(value);
  return CRC32Update(crc, &value, sizeof(T));
}

template <class T>
uint32_t ReadValue(ThreadedStreamBuffer& stream, uint32_t crc) {
  const T value = stream.ReadValueType<T>();
  return CRC32Update(crc, &value, sizeof(T));
}

uint32_t RunWriter(ThreadedStreamBuffer& stream, const TransferCase& c, uint64_t seed) {
  SplitMix64 sequence{seed};
  SplitMix64 content{~seed};
  std::vector<uint8_t> scratch(c.mixed ? c.streamMax : 0);
  uint32_t crc = CRC32Begin();
  uint32_t unpublished = 0;
  for (uint64_t sent = 0; sent < c.totalBytes;) {
    const Op op = NextOp(sequence, c);
    const uint32_t footprint = op.kind == kOpStream ? c.chunkSize + 32 : PayloadSize(op) + op.alignment;
    if (unpublished + footprint > PublishBudget(c)) {
      stream.PublishWrites();
      unpublished = 0;
    }
    switch (op.kind) {
      case kOpU8: crc = WriteRandomValue<uint8_t>(stream, content, crc); break;
      case kOpU16: crc = WriteRandomValue<uint16_t>(stream, content, crc); break;
      case kOpU32: crc = WriteRandomValue<uint32_t>(stream, content, crc); break;
      case kOpU64: crc = WriteRandomValue<uint64_t>(stream, content, crc); break;
      case kOpDouble: crc = WriteRandomValue<double>(stream, content, crc); break;
      case kOpTriple: crc = WriteRandomValue<Triple>(stream, content, crc); break;
      case kOpBlock: {
        uint8_t* p = stream.GetWriteDataPointer(op.size, op.alignment);
        FillRandom(content, p, op.size);
        crc = CRC32Update(crc, p, op.size);
        break;
      }
      case kOpStream:
        FillRandom(content, scratch.data(), op.size);
        crc = CRC32Update(crc, scratch.data(), op.size);
        stream.WriteStreamingData(scratch.data(), op.size, op.alignment, c.chunkSize);
        break;
      default: break;
    }
    unpublished = op.kind == kOpStream ? 0 : unpublished + footprint;
    if (op.publishAfter) {
      stream.PublishWrites();
      unpublished = 0;
    }
    sent += PayloadSize(op);
  }
  stream.PublishWrites();
  return CRC32End(crc);
}

uint32_t RunReader(ThreadedStreamBuffer& stream, const TransferCase& c, uint64_t seed) {
  SplitMix64 sequence{seed};
  std::vector<uint8_t> scratch(c.mixed ? c.streamMax : 0);
  uint32_t crc = CRC32Begin();
  uint32_t unpublished = 0;
  for (uint64_t received = 0; received < c.totalBytes;) {
    const Op op = NextOp(sequence, c);
    const uint32_t footprint = op.kind == kOpStream ? c.chunkSize + 32 : PayloadSize(op) + op.alignment;
    if (unpublished + footprint > PublishBudget(c)) {
      stream.PublishReads();
      unpublished = 0;
    }
    switch (op.kind) {
      case kOpU8: crc = ReadValue<uint8_t>(stream, crc); break;
      case kOpU16: crc = ReadValue<uint16_t>(stream, crc); break;
      case kOpU32: crc = ReadValue<uint32_t>(stream, crc); break;
      case kOpU64: crc = ReadValue<uint64_t>(stream, crc); break;
      case kOpDouble: crc = ReadValue<double>(stream, crc); break;
      case kOpTriple: crc = ReadValue<Triple>(stream, crc); break;
      case kOpBlock: crc = CRC32Update(crc, stream.GetReadDataPointer(op.size, op.alignment), op.size); break;
      case kOpStream:
        stream.ReadStreamingData(scratch.data(), op.size, op.alignment, c.chunkSize);
        crc = CRC32Update(crc, scratch.data(), op.size);
        break;
      default: break;
    }
    unpublished = op.kind == kOpStream ? 0 : unpublished + footprint;
    // The reader publishes on its own rhythm, different from the writer's.
    if ((sequence.state & 7) == 0) {
      stream.PublishReads();
      unpublished = 0;
    }
    received += PayloadSize(op);
  }
  stream.PublishReads();
  return CRC32End(crc);
}

// A gibibyte through the ring.
constexpr uint64_t kLargeTransfer = 1ull << 30;

class ThreadedStreamBufferTransferTest : public ::testing::TestWithParam<TransferCase> {};

TEST_P(ThreadedStreamBufferTransferTest, BytesArriveInOrderWithMatchingChecksum) {
  const TransferCase& c = GetParam();
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, c.bufferSize);
  ASSERT_LE(c.blockSize, stream.GetMaxDirectBlockSize());
  const uint64_t seed = 0x5EED0000u + c.bufferSize;

  uint32_t writerCrc = 0;
  TestThread writer;
  writer.Start([&] { writerCrc = RunWriter(stream, c, seed); });
  const uint32_t readerCrc = RunReader(stream, c, seed);
  writer.Join();
  EXPECT_EQ(readerCrc, writerCrc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ThreadedStreamBufferTransferTest,
    ::testing::Values(
        // Blocks that tile the ring exactly: every pass ends at the end, nothing is skipped.
        TransferCase{"ExactFitNoSkippedTail", 1u << 20, kLargeTransfer, false, 4096, 0, 0},
        // Odd ring, odd blocks and chunks, typed values: blocks keep jumping over odd tails.
        TransferCase{"OddSizesMixed", (1u << 20) + 13, kLargeTransfer, true, 3001, 3u << 20, 65537},
        // A ring of a few kilobytes: many passes, constant waiting on both sides.
        TransferCase{"SmallOddRingMixed", 4099, kLargeTransfer / 16, true, 499, 20011, 509},
        // A ring larger than the whole transfer never wraps.
        TransferCase{"NoWrap", 8u << 20, 6u << 20, true, 3001, 100003, 65537}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------
// Wrap-around and blocking in a ring of 64 bytes: the second 40-byte block must go to offset 0, and
// it can only go there once the reader has published that it read past offset 40.

struct WrapCase {
  const char* name;
  uint32_t readBeforeSecondWrite;  // of the first block's 40 bytes
};

class ThreadedStreamBufferWrapTest : public ::testing::TestWithParam<WrapCase> {
 protected:
  void SetUp() override {
    gWriterSleeps = 0;
    m_Stream.Create(ThreadedStreamBuffer::kModeThreaded, 64);
    m_Stream.SetWriterWaitCallback(&CountWriterSleeps);
  }
  ThreadedStreamBuffer m_Stream;
};

TEST_P(ThreadedStreamBufferWrapTest, SecondBlockGoesToTheStartOnceTheReaderIsPast) {
  const uint32_t early = GetParam().readBeforeSecondWrite;
  uint8_t* first = m_Stream.GetWriteDataPointer(40, 4);
  std::memset(first, 'A', 40);
  m_Stream.PublishWrites();
  EXPECT_EQ(first, m_Stream.GetBuffer());

  // The reader takes part of the first block before the writer asks for the second.
  const uint8_t* read = m_Stream.GetReadDataPointer(early, 4);
  EXPECT_EQ(read, m_Stream.GetBuffer());
  m_Stream.PublishReads();

  std::atomic<bool> written{false};
  uint8_t* second = nullptr;
  TestThread writer;
  writer.Start([&] {
    second = m_Stream.GetWriteDataPointer(40, 4);
    std::memset(second, 'B', 40);
    m_Stream.PublishWrites();
    written = true;
  });

  if (early < 40) {
    // The writer cannot get its 40 bytes: it sleeps, and stays blocked until the reader publishes.
    WaitForSleeps(gWriterSleeps, 1);
    EXPECT_FALSE(written.load());
    const uint8_t* rest = m_Stream.GetReadDataPointer(40 - early, 1);
    EXPECT_EQ(rest, m_Stream.GetBuffer() + early);
    EXPECT_EQ(std::memcmp(rest, std::string(40 - early, 'A').data(), 40 - early), 0);
    m_Stream.PublishReads();
  }
  SpinUntil(written);
  writer.Join();
  EXPECT_EQ(second, m_Stream.GetBuffer());
  EXPECT_EQ(gWriterSleeps.load() > 0, early < 40);

  // The reader jumps to the start at the same place.
  const uint8_t* back = m_Stream.GetReadDataPointer(40, 4);
  EXPECT_EQ(back, m_Stream.GetBuffer());
  EXPECT_EQ(std::memcmp(back, std::string(40, 'B').data(), 40), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadedStreamBufferWrapTest,
                         ::testing::Values(WrapCase{"ReaderAlreadyPast", 40}, WrapCase{"ReaderHalfway", 24},
                                           WrapCase{"ReaderNotStarted", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ThreadedStreamBufferTests, ABlockThatFitsBeforeTheEndDoesNotWrap) {
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 64);
  stream.WriteValueType<uint32_t>(7);
  // Raised from 4 to 8, ends at 64 exactly: still this pass.
  uint8_t* p = stream.GetWriteDataPointer(56, 8);
  EXPECT_EQ(p, stream.GetBuffer() + 8);
  std::memset(p, 3, 56);
  stream.PublishWrites();
  EXPECT_EQ(stream.ReadValueType<uint32_t>(), 7u);
  EXPECT_EQ(stream.GetReadDataPointer(56, 8), stream.GetBuffer() + 8);
  stream.PublishReads();
  // The next value no longer fits: both sides continue at 0.
  stream.WriteValueType<uint16_t>(9);
  stream.PublishWrites();
  EXPECT_EQ(stream.GetReadDataPointer(2, 2), stream.GetBuffer());
}

TEST(ThreadedStreamBufferTests, AReaderOnAnEmptyRingSleepsUntilTheWriterPublishes) {
  gReaderSleeps = 0;
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256);
  stream.SetReaderWaitCallback(&CountReaderSleeps);
  std::atomic<bool> done{false};
  uint64_t value = 0;
  TestThread reader;
  reader.Start([&] {
    value = stream.ReadValueType<uint64_t>();
    stream.PublishReads();
    done = true;
  });
  WaitForSleeps(gReaderSleeps, 1);
  // Written but not published: still invisible.
  stream.WriteValueType<uint64_t>(0x1122334455667788ull);
  EXPECT_FALSE(done.load());
  stream.PublishWrites();
  SpinUntil(done);
  reader.Join();
  EXPECT_EQ(value, 0x1122334455667788ull);
}

std::atomic<int> gPolls{0};
std::atomic<bool> gKeepPolling{true};
bool PollWhileAsked() {
  gPolls.fetch_add(1);
  return gKeepPolling.load();
}

TEST(ThreadedStreamBufferTests, APollReturningTrueKeepsTheReaderSpinning) {
  gReaderSleeps = 0;
  gPolls = 0;
  gKeepPolling = true;
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 256);
  stream.SetReaderWaitCallback(&CountReaderSleeps);
  stream.SetReaderPollCallback(&PollWhileAsked);
  uint32_t value = 0;
  TestThread reader;
  reader.Start([&] { value = stream.ReadValueType<uint32_t>(); });
  // Far more re-checks than a reader makes before sleeping, without sleeping.
  while (gPolls.load() < 3 * ThreadedStreamBuffer::kDefaultSpinCount) SpinWaitHint();
  EXPECT_EQ(gReaderSleeps.load(), 0);
  // Once the poll says false the reader runs out of re-checks and sleeps.
  gKeepPolling = false;
  WaitForSleeps(gReaderSleeps, 1);
  stream.WriteValueType<uint32_t>(42);
  stream.PublishWrites();
  reader.Join();
  EXPECT_EQ(value, 42u);
}

// ---------------------------------------------------------------------------------------------------
// Streamed blocks.

// Reads the layout of a streamed block straight from the bytes: the size word, then every chunk at
// its alignment in a multiple of max(alignment, 4) bytes, followed by the marker 1234.
std::vector<uint8_t> ParseStreamedBlock(const uint8_t* bytes, uint32_t alignment, uint32_t chunkSize,
                                        int& chunks) {
  uint32_t size;
  std::memcpy(&size, bytes, 4);
  uint32_t offset = 4;
  std::vector<uint8_t> out;
  chunks = 0;
  const uint32_t step = alignment > 4 ? alignment : 4;
  while (out.size() < size) {
    const uint32_t length = std::min<uint32_t>(chunkSize, size - static_cast<uint32_t>(out.size()));
    offset = (offset + step - 1) / step * step;
    out.insert(out.end(), bytes + offset, bytes + offset + length);
    offset += (length + step - 1) / step * step;
    uint32_t marker;
    std::memcpy(&marker, bytes + offset, 4);
    EXPECT_EQ(marker, 1234u) << "after chunk " << chunks;
    offset += 4;
    ++chunks;
  }
  return out;
}

std::vector<uint8_t> Pattern(uint32_t size) {
  std::vector<uint8_t> bytes(size);
  for (uint32_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 1);
  return bytes;
}

TEST(ThreadedStreamBufferTests, AStreamedBlockIsLaidOutAsSizeThenMarkedChunks) {
  constexpr uint32_t kChunk = 30;
  for (uint32_t alignment : {1u, 4u, 16u}) {
    SCOPED_TRACE(alignment);
    const std::vector<uint8_t> data = Pattern(3 * kChunk + 1);
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    stream.WriteStreamingData(data.data(), static_cast<uint32_t>(data.size()), alignment, kChunk);
    int chunks = 0;
    EXPECT_EQ(ParseStreamedBlock(stream.GetBuffer(), alignment, kChunk, chunks), data);
    EXPECT_EQ(chunks, 4);
  }
}

TEST(ThreadedStreamBufferTests, AStreamedBlockLargerThanTheRingPassesChunkByChunk) {
  // 4 chunks of a 121-byte block through a 96-byte ring, once into memory and once skipped.
  constexpr uint32_t kChunk = 40;
  const std::vector<uint8_t> data = Pattern(3 * kChunk + 1);
  const uint32_t size = static_cast<uint32_t>(data.size());
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeThreaded, 96);
  TestThread writer;
  writer.Start([&] {
    for (int pass = 0; pass < 2; ++pass) {
      stream.WriteStreamingData(data.data(), size, 8, kChunk);
      stream.WriteValueType<uint64_t>(0xABCDEF0000000000ull + pass);
      stream.PublishWrites();
    }
  });
  std::vector<uint8_t> received(size);
  stream.ReadStreamingData(received.data(), size, 8, kChunk);
  EXPECT_EQ(received, data);
  EXPECT_EQ(stream.ReadValueType<uint64_t>(), 0xABCDEF0000000000ull);
  stream.PublishReads();
  stream.ReadStreamingData(nullptr, size, 8, kChunk);
  EXPECT_EQ(stream.ReadValueType<uint64_t>(), 0xABCDEF0000000001ull);
  stream.PublishReads();
  writer.Join();
}

// ---------------------------------------------------------------------------------------------------
// Growable and read-only modes.

TEST(ThreadedStreamBufferTests, GrowableFromNothingGrowsByTheMinimumStep) {
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
  EXPECT_EQ(stream.GetBuffer(), nullptr);
  stream.WriteValueType<uint32_t>(5);
  ASSERT_NE(stream.GetBuffer(), nullptr);
  EXPECT_EQ(stream.GetCurrentSize(), 4u);
  EXPECT_EQ(stream.GetMaxDirectBlockSize(), 8192u / 2);
}

TEST(ThreadedStreamBufferTests, CurrentSizeCountsBytesWrittenOnlyInGrowableMode) {
  ThreadedStreamBuffer growable(ThreadedStreamBuffer::kModeGrowable, 0);
  std::memset(growable.GetWriteDataPointer(10, 1), 1, 10);
  EXPECT_EQ(growable.GetCurrentSize(), 10u);
  // A uint64 after 10 bytes starts at 16.
  growable.WriteValueType<uint64_t>(1);
  EXPECT_EQ(growable.GetCurrentSize(), 24u);

  ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeThreaded, 1000);
  std::memset(ring.GetWriteDataPointer(10, 1), 1, 10);
  EXPECT_EQ(ring.GetCurrentSize(), 1000u);
}

TEST(ThreadedStreamBufferTests, GrowableKeepsItsContentAndReadsBackThroughAReadOnlyStream) {
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 100);
  const std::vector<uint8_t> big = Pattern(20000);
  for (uint32_t i = 0; i < 3000; ++i) stream.WriteValueType<uint32_t>(i * 2654435761u);
  std::memcpy(stream.GetWriteDataPointer(20000, 16), big.data(), big.size());
  stream.WriteValueType<double>(0.25);

  ThreadedStreamBuffer reader;
  reader.CreateReadOnly(stream.GetBuffer(), stream.GetCurrentSize());
  for (uint32_t i = 0; i < 3000; ++i) ASSERT_EQ(reader.ReadValueType<uint32_t>(), i * 2654435761u);
  EXPECT_EQ(std::memcmp(reader.GetReadDataPointer(20000, 16), big.data(), big.size()), 0);
  EXPECT_EQ(reader.ReadValueType<double>(), 0.25);
}

TEST(ThreadedStreamBufferTests, GrowthAfterAnAlignmentGapStillCoversTheBlock) {
  // The position is raised past the end of the storage (10001 -> 10008) before a block larger than
  // the minimum step: growing by the block's length alone would stop 7 bytes short.
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 10001);
  std::memset(stream.GetWriteDataPointer(10001, 1), 1, 10001);
  uint8_t* block = stream.GetWriteDataPointer(9000, 8);
  EXPECT_EQ(block, stream.GetBuffer() + 10008);
  EXPECT_GE(stream.GetMaxDirectBlockSize(), (10008u + 9000u) / 2);
  std::memset(block, 2, 9000);
  EXPECT_EQ(stream.GetCurrentSize(), 19008u);
}

TEST(ThreadedStreamBufferTests, ResetGrowableWritesAgainFromTheStartOfTheSameStorage) {
  ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
  std::memset(stream.GetWriteDataPointer(9000, 1), 1, 9000);
  const uint32_t grown = stream.GetMaxDirectBlockSize();
  stream.PublishWrites();
  EXPECT_EQ(stream.GetReadDataPointer(9000, 1), stream.GetBuffer());
  stream.ResetGrowable();
  EXPECT_EQ(stream.GetCurrentSize(), 0u);
  EXPECT_EQ(stream.GetWriteDataPointer(4, 4), stream.GetBuffer());
  EXPECT_EQ(stream.GetMaxDirectBlockSize(), grown);
}

TEST(ThreadedStreamBufferTests, ReadOnlyReadsValuesAtTheirAlignment) {
  // Laid out by hand: u8 at 0, u32 at 4, u64 at 8, u16 at 16, double at 24, a 3-byte block at 32.
  alignas(8) uint8_t bytes[35] = {};
  bytes[0] = 0x7F;
  const uint32_t u32 = 0xDEADBEEF;
  const uint64_t u64 = 0x0102030405060708ull;
  const uint16_t u16 = 0xBEEF;
  const double d = -1.5;
  std::memcpy(bytes + 4, &u32, 4);
  std::memcpy(bytes + 8, &u64, 8);
  std::memcpy(bytes + 16, &u16, 2);
  std::memcpy(bytes + 24, &d, 8);
  bytes[32] = 'x';
  bytes[33] = 'y';
  bytes[34] = 'z';

  ThreadedStreamBuffer stream;
  stream.CreateReadOnly(bytes, sizeof(bytes));
  EXPECT_EQ(stream.GetCurrentSize(), sizeof(bytes));
  EXPECT_EQ(stream.ReadValueType<uint8_t>(), 0x7F);
  EXPECT_EQ(stream.ReadValueType<uint32_t>(), u32);
  EXPECT_EQ(stream.ReadValueType<uint64_t>(), u64);
  EXPECT_EQ(stream.ReadValueType<uint16_t>(), u16);
  EXPECT_EQ(stream.ReadValueType<double>(), d);
  EXPECT_EQ(std::memcmp(stream.GetReadDataPointer(3, 1), "xyz", 3), 0);
  stream.PublishReads();
}

TEST(ThreadedStreamBufferTests, DestroyLeavesReadOnlyMemoryToItsOwnerAndReturnsToEmpty) {
  uint32_t words[4] = {1, 2, 3, 4};
  ThreadedStreamBuffer stream;
  stream.CreateReadOnly(words, sizeof(words));
  EXPECT_EQ(stream.ReadValueType<uint32_t>(), 1u);
  stream.Destroy();
  EXPECT_EQ(stream.GetBuffer(), nullptr);
  EXPECT_EQ(stream.GetCurrentSize(), 0u);
  EXPECT_EQ(words[3], 4u);
  // The empty buffer can be set up again over the same memory, and then as a ring.
  stream.CreateReadOnly(words, sizeof(words));
  EXPECT_EQ(stream.ReadValueType<uint32_t>(), 1u);
  stream.Destroy();
  stream.Create(ThreadedStreamBuffer::kModeThreaded, 64);
  EXPECT_EQ(stream.GetCurrentSize(), 64u);
  EXPECT_NE(stream.GetBuffer(), nullptr);
}

}  // namespace

// A streamed chunk whose marker is not 1234 ends the stream: the word found kept for the reader's report,
// the rest of the block zeroed, false from then on; an intact block reads as true.
TEST(ThreadedStreamBufferMarkers, AWrongMarkerIsReportedOnceAndEndsTheStream) {
  constexpr uint32_t kChunk = 32;
  const std::vector<uint8_t> data = Pattern(3 * kChunk);
  // Size word, then per chunk its 32 bytes and the marker: marker k sits at 4 + (k + 1) * 32 + k * 4.
  for (int broken : {-1, 0, 1, 2}) {
    SCOPED_TRACE(broken);
    ThreadedStreamBuffer written(ThreadedStreamBuffer::kModeGrowable, 0);
    written.WriteStreamingData(data.data(), static_cast<uint32_t>(data.size()), 4, kChunk);
    written.WriteValueType<uint32_t>(77);
    std::vector<uint8_t> bytes(written.GetBuffer(), written.GetBuffer() + written.GetCurrentSize());
    if (broken >= 0) bytes[4 + (broken + 1) * kChunk + broken * 4] ^= 0x40;
    ThreadedStreamBuffer stream;
    stream.CreateReadOnly(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::vector<uint8_t> received(data.size(), 0xEE);
    const bool ok = stream.ReadStreamingData(received.data(), static_cast<uint32_t>(received.size()), 4, kChunk);
    EXPECT_EQ(ok, broken < 0);
    EXPECT_EQ(stream.HasFailed(), broken < 0 ? false : true);
    const size_t kept = broken < 0 ? data.size() : static_cast<size_t>(broken + 1) * kChunk;
    EXPECT_TRUE(std::equal(received.begin(), received.begin() + kept, data.begin())) << "chunks before the marker arrive";
    EXPECT_TRUE(std::all_of(received.begin() + kept, received.end(), [](uint8_t b) { return b == 0; }))
        << "what the stream never delivered is zeroed";
    if (broken < 0) {
      EXPECT_EQ(stream.ReadValueType<uint32_t>(), 77u) << "the stream goes on after an intact block";
      continue;
    }
    EXPECT_EQ(stream.GetFailedMarker(), 1234u ^ 0x40u);
    std::vector<uint8_t> again(8, 0xEE);
    EXPECT_FALSE(stream.ReadStreamingData(again.data(), 8, 4, kChunk));
    EXPECT_EQ(again, std::vector<uint8_t>(8, 0));
    EXPECT_EQ(stream.GetFailedMarker(), 1234u ^ 0x40u) << "the first fault is the one kept";
  }
}
