// Byte-level rules of the streamed back ends: byte order, string and typeless padding, bools.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Containers/CommonStringTable.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/SharedConstString.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;

namespace {

struct Swapped16And64 {
  uint16_t small = 0;
  int64_t wide = 0;
  static const char* GetTypeString() { return "Swapped16And64"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(small, "small");
    transfer.Transfer(wide, "wide");
  }
};

TEST(SwappedStreamedReader, ReversesEachValueAsAWhole) {
  const std::vector<uint8_t> bytes = {0x12, 0x34, 1, 2, 3, 4, 5, 6, 7, 8};
  Swapped16And64 read;
  EXPECT_FALSE(ReadStream<SwappedStreamedReader>(bytes, read).failed);
  EXPECT_EQ(read.small, 0x1234);
  EXPECT_EQ(read.wide, 0x0102030405060708LL);
}

struct AlignedText {
  EngineString text;
  int32_t after = 0;
  static const char* GetTypeString() { return "AlignedText"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(text, "text");
    transfer.Align();
    transfer.Transfer(after, "after");
  }
};

struct SharedText {
  SharedConstString text;
  int32_t after = 0;
  static const char* GetTypeString() { return "SharedText"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.ReadSharedString(text, kMemString);
    transfer.Transfer(after, "after");
  }
};

// A string read straight into a shared name, whether its bytes lie inside one block or straddle
// several, in either byte order: the name, the padding after it and the next value all come out as
// from an engine string.
TEST(StreamedReader, SharedStringsReadLikeEngineStringsInAnyBlockSize) {
  if (!GetCommonStringTable().IsBuilt()) CreateCommonStringTable(nullptr);
  struct Case {
    std::string stored;
    std::string expected;
    bool common;
  };
  const Case cases[] = {
      {"object-00001", "object-00001", false},
      {"Transform", "Transform", true},
      {"", "", true},
      {std::string("ab\0cd", 5), "ab", false},
      {std::string(45, 'q'), std::string(45, 'q'), false},
  };
  for (const Case& c : cases) {
    for (uint64_t blockSize : {4u, 8u, 4096u}) {
      SCOPED_TRACE(c.expected + " in blocks of " + std::to_string(blockSize));
      const std::vector<uint8_t> bytes = ByteBuilder().Text(c.stored).Align().Put<int32_t>(77).bytes;
      SharedText read;
      read.text.assign("stale", kMemString);
      const ReadOutcome outcome = ReadStream<StreamedReader>(bytes, read, 0, blockSize);
      EXPECT_FALSE(outcome.failed);
      EXPECT_EQ(outcome.position, bytes.size());
      EXPECT_EQ(std::string(read.text.c_str()), c.expected);
      EXPECT_EQ(IsInCommonStringBuffer(read.text.c_str()), c.common);
      EXPECT_EQ(read.after, 77);

      std::vector<uint8_t> big = bytes;  // the two 32-bit values turned, the text not
      std::reverse(big.begin(), big.begin() + 4);
      std::reverse(big.end() - 4, big.end());
      SharedText swapped;
      EXPECT_FALSE(ReadStream<SwappedStreamedReader>(big, swapped, 0, blockSize).failed);
      EXPECT_EQ(std::string(swapped.text.c_str()), c.expected);
      EXPECT_EQ(swapped.after, 77);
    }
  }
}

TEST(StreamedReader, ASharedStringLongerThanTheDataFailsAndReadsEmpty) {
  const std::vector<uint8_t> bytes = ByteBuilder().Put<int32_t>(1000).Put<int32_t>(0x64636261).bytes;
  SharedText read;
  read.text.assign("stale", kMemString);
  LogCapture capture;
  EXPECT_TRUE(ReadStream<StreamedReader>(bytes, read).failed);
  EXPECT_TRUE(capture.Contains("is corrupted!"));
  EXPECT_STREQ(read.text.c_str(), "");
}

TEST(StreamedWriter, StringsTakeTheirLengthWordCharactersAndPadding) {
  struct Case {
    const char* text;
    size_t bytes;
  };
  for (const Case& c : {Case{"", 4}, Case{"abcd", 8}, Case{"abcde", 12}, Case{"abcdefgh", 12}}) {
    SCOPED_TRACE(c.text);
    AlignedText value;
    value.text = c.text;
    value.after = -7;
    const std::vector<uint8_t> bytes = WriteStream(value);
    ASSERT_EQ(bytes.size(), c.bytes + 4);
    AlignedText read;
    EXPECT_FALSE(ReadStream<StreamedReader>(bytes, read).failed);
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.after, -7);
  }
}

// The class reads a typeless block itself: the count, then the bytes into its own storage, or skipped.
struct Typeless {
  uint32_t count = 0;
  std::vector<uint8_t> storage;
  bool keep = true;
  uint8_t after = 0;
  static const char* GetTypeString() { return "Typeless"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.TransferTypeless(count, "data");
    if constexpr (TransferFunction::IsReading()) storage.resize(keep ? count : 0);
    transfer.TransferTypelessData(count, keep ? storage.data() : nullptr);
    transfer.Transfer(after, "after");
  }
};

TEST(StreamedTypelessData, AnEmptyBlockAlignsOnlyWhenWritten) {
  Typeless empty;
  empty.after = 9;
  // Writer: count 0, then alignment (nothing to pad at 4), then the byte.
  const std::vector<uint8_t> written = WriteStream(empty);
  EXPECT_EQ(written, (std::vector<uint8_t>{0, 0, 0, 0, 9}));
  // Reader: a count of 0 does not align, so a byte right after the count is read.
  Typeless read;
  const std::vector<uint8_t> bytes = ByteBuilder().Put<int32_t>(0).Put<uint8_t>(5).bytes;
  EXPECT_FALSE(ReadStream<StreamedReader>(bytes, read).failed);
  EXPECT_EQ(read.after, 5);
}

TEST(StreamedTypelessData, ANullDestinationSkipsTheBytesAndAligns) {
  const std::vector<uint8_t> bytes =
      ByteBuilder().Put<int32_t>(5).Put<uint8_t>(1).Put<uint8_t>(2).Put<uint8_t>(3).Put<uint8_t>(4).Put<uint8_t>(5).Align().Put<uint8_t>(77).bytes;
  for (bool keep : {true, false}) {
    Typeless read;
    read.keep = keep;
    const ReadOutcome outcome = ReadStream<StreamedReader>(bytes, read);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, bytes.size());
    EXPECT_EQ(read.after, 77);
    if (keep) {
      EXPECT_EQ(read.storage, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    }
  }
}

struct Bools {
  bool a = false;
  bool b = true;
  static const char* GetTypeString() { return "Bools"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(a, "a");
    transfer.Transfer(b, "b");
  }
};

// A stored byte other than 0 or 1 must not leave an invalid bool in memory.
TEST(StreamedReader, AnyNonZeroByteReadsAsTrue) {
  Bools read;
  EXPECT_FALSE(ReadStream<StreamedReader>({0x02, 0x00}, read).failed);
  EXPECT_TRUE(read.a);
  EXPECT_FALSE(read.b);
  EXPECT_EQ(WriteStream(read), (std::vector<uint8_t>{1, 0}));
}

}  // namespace
