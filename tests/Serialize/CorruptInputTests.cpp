// Damaged and crafted streams: every stored count and size is checked against the bytes left before
// anything is allocated for it, the file is reported as corrupted, and the reader says it failed.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;

namespace {

struct Inner {
  int32_t id = 0;
  EngineString label;
  static const char* GetTypeString() { return "Inner"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(id, "id");
    transfer.Transfer(label, "label");
    transfer.Align();
  }
};

// One field of each counted kind, in this order; a case damages one of them.
struct Counted {
  int32_t before = 0;
  EngineString text;
  dynamic_array<int32_t> numbers;
  std::vector<double> doubles;
  dynamic_array<EngineString> words;
  std::map<int32_t, dynamic_array<int32_t>> lists;
  dynamic_array<Inner> inners;
  dynamic_array<PPtr<Object>> targets;
  dynamic_array<uint8_t> payload;
  int32_t after = 0;

  static const char* GetTypeString() { return "Counted"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(before, "before");
    transfer.Transfer(text, "text");
    transfer.Align();
    transfer.Transfer(numbers, "numbers");
    transfer.Transfer(doubles, "doubles");
    transfer.Transfer(words, "words");
    transfer.Transfer(lists, "lists");
    transfer.Transfer(inners, "inners");
    transfer.Transfer(targets, "targets");
    uint32_t size = static_cast<uint32_t>(payload.size());
    transfer.TransferTypeless(size, "payload");
    if constexpr (TransferFunction::IsReading()) payload.resize_initialized(size);
    transfer.TransferTypelessData(size, payload.data());
    transfer.Transfer(after, "after");
  }
};

// The stream of a Counted whose fields are all empty, except for the damaged count given for one of
// them: counts[field] replaces the empty count. The lists map holds one entry whose inner list count is
// counts[6].
std::vector<uint8_t> CountedStream(const std::map<int, int32_t>& counts) {
  auto count = [&](int field) { return counts.count(field) ? counts.at(field) : 0; };
  ByteBuilder b;
  b.Put<int32_t>(11);
  b.Put<int32_t>(count(0)).Align();  // text
  b.Put<int32_t>(count(1));          // numbers
  b.Put<int32_t>(count(2));          // doubles
  b.Put<int32_t>(count(3));          // words
  b.Put<int32_t>(count(4) ? count(4) : 1).Put<int32_t>(5).Put<int32_t>(count(6));  // lists: one entry
  b.Put<int32_t>(count(5));          // inners
  b.Put<int32_t>(count(7));          // targets
  b.Put<int32_t>(count(8));          // payload
  b.Put<int32_t>(22);
  return b.bytes;
}

struct CorruptCase {
  const char* what;
  int field;
  int32_t count;
};

const CorruptCase kCorruptCases[] = {
    {"string length past the end", 0, 0x7FFFFFFF},
    {"negative string length", 0, -1},
    {"int array of 4 GiB", 1, 0x40000000},
    {"double array just past the end", 2, 5},
    {"negative double count", 2, INT32_MIN},
    {"string list of 2^31-1 entries", 3, 0x7FFFFFFF},
    {"map of a billion entries", 4, 1000000000},
    {"record list of 2^31-1 entries", 5, 0x7FFFFFFF},
    {"count inside a map value", 6, 0x20000000},
    {"reference list of 2^28 entries", 7, 0x10000000},
    {"typeless block of 2 GiB", 8, 0x7FFFFFF0},
};

TEST(CorruptStreams, AnUndamagedStreamOfTheSameShapeReadsCleanly) {
  Counted read;
  const std::vector<uint8_t> bytes = CountedStream({{4, 1}});
  LogCapture capture;
  const ReadOutcome outcome = ReadStream<StreamedReader>(bytes, read);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.position, bytes.size());
  EXPECT_EQ(read.before, 11);
  EXPECT_EQ(read.lists.size(), 1u);
  EXPECT_EQ(read.after, 22);
  EXPECT_FALSE(capture.Contains("is corrupted"));
}

TEST(CorruptStreams, CraftedCountsFailTheReadWithoutAllocating) {
  for (const CorruptCase& c : kCorruptCases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> bytes = CountedStream({{c.field, c.count}});
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(swapped ? "swapped reader" : "native reader");
      std::vector<uint8_t> stream = bytes;
      if (swapped)  // every field of this stream is a 32-bit word
        for (size_t i = 0; i + 4 <= stream.size(); i += 4) std::reverse(stream.begin() + i, stream.begin() + i + 4);
      LogCapture capture;
      Counted read;
      const ReadOutcome outcome = swapped ? ReadStream<SwappedStreamedReader>(stream, read)
                                          : ReadStream<StreamedReader>(stream, read);
      EXPECT_TRUE(outcome.failed);
      EXPECT_TRUE(capture.Contains("is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]"));
      // The damaged count sized nothing. Fields after it are read from the wrong place, but nothing can
      // claim more elements than the stream has bytes.
      const size_t sizes[] = {read.text.size(),
                              read.numbers.capacity(),
                              read.doubles.capacity(),
                              read.words.capacity(),
                              read.lists.size(),
                              read.inners.capacity(),
                              read.lists.empty() ? 0 : read.lists.begin()->second.capacity(),
                              read.targets.capacity(),
                              read.payload.capacity()};
      EXPECT_EQ(sizes[c.field], 0u);
      for (size_t size : sizes) EXPECT_LE(size, stream.size());
    }
  }
}

// Every prefix of a full stream fails cleanly, whichever field the cut falls in.
TEST(CorruptStreams, EveryTruncationFailsTheRead) {
  Counted full;
  full.before = 1;
  full.text = "abcdefg";
  for (int i = 0; i < 3; ++i) full.numbers.push_back(i);
  full.doubles = {1.5, -2.5};
  full.words.push_back("w");
  full.words.push_back("");
  full.lists[4].push_back(9);
  full.inners.push_back({3, "inner"});
  full.targets.push_back(PPtr<Object>(8));
  for (uint8_t v : {1, 2, 3, 4, 5}) full.payload.push_back(v);
  full.after = 2;
  const std::vector<uint8_t> bytes = WriteStream(full);
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    LogCapture capture;
    Counted read;
    const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_TRUE(ReadStream<StreamedReader>(prefix, read, 0, 16).failed);
    EXPECT_TRUE(ReadStream<SwappedStreamedReader>(prefix, read, 0, 16).failed);
    EXPECT_TRUE(capture.Contains("is corrupted"));
  }
  Counted read;
  EXPECT_FALSE(ReadStream<StreamedReader>(bytes, read, 0, 16).failed);
  EXPECT_EQ(read.payload.size(), 5u);
  EXPECT_EQ(read.after, 2);
}

// A range that ends before the data does: the guard is the range, not the buffer.
TEST(CorruptStreams, CountsAreCheckedAgainstTheRangeNotTheBuffer) {
  std::vector<uint8_t> bytes = ByteBuilder().Put<int32_t>(3).Put<int32_t>(1).Put<int32_t>(2).Put<int32_t>(3).bytes;
  BufferBlocks blocks(bytes, 64);
  LogCapture capture;
  StreamedReader reader(0, kMemTempAlloc);
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, 12);
  dynamic_array<int32_t> numbers;
  reader.Transfer(numbers, "numbers");
  reader.GetCachedReader().End();
  EXPECT_TRUE(reader.DidFail());
  EXPECT_EQ(numbers.capacity(), 0u);
}

}  // namespace
