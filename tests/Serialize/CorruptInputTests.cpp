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
#include "CountedStreams.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;

namespace {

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
      ExpectNoCountBeyondTheStream(read, c.field, stream.size());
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
