// The element replay: the lookups of a placed container's first element answer the others' calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "SerializeTestSupport.h"
#include "MatchingReaderFixture.h"

using namespace serialize_test;

// Elements of one array that take different paths through their transfer: the lookups recorded on the
// first element are replayed on the others only while they make the same calls, so an element that
// reads other fields, reads them out of stored order, or reads one through a conversion still gets its
// own values.
// (StoredBranchRecord, BranchRecord and BranchRecords: MatchingReaderFixture.h)
TEST_F(MatchingReader, ElementsThatTakeOtherPathsReadTheirOwnFields) {
  // Runs of equal kinds and single changes, so replays both hold for a while and break at once.
  const int32_t kinds[] = {0, 0, 0, 1, 1, 2, 0, 2, 2, 1, 0, 1, 5, 3, 4, 0};
  BranchRecords<StoredBranchRecord> source;
  for (int32_t i = 0; i < int32_t(std::size(kinds)); ++i)
    source.records.push_back({kinds[i], 100 + i, 0.5f * float(i), -i});
  source.tail = 0x5EED;
  const TypeTree tree = GenerateTree(source);
  const std::vector<uint8_t> bytes = WriteStream(source);

  for (uint64_t blockSize : {4096u, 8u}) {
    SCOPED_TRACE(blockSize);
    BranchRecords<BranchRecord> read;
    EXPECT_FALSE(ReadMatching(tree.Root(), bytes, read, 0, 0, UINT64_MAX, blockSize).failed);
    ASSERT_EQ(read.records.size(), std::size(kinds));
    for (size_t i = 0; i < std::size(kinds); ++i) {
      SCOPED_TRACE(i);
      const BranchRecord& r = read.records[i];
      const bool readsAB = kinds[i] % 3 != 2;
      EXPECT_EQ(r.kind, kinds[i]);
      EXPECT_EQ(r.a, readsAB ? float(100 + int32_t(i)) : -1.0f);  // int to float
      EXPECT_EQ(r.b, readsAB ? 0.5f * float(i) : -1.0f);
      EXPECT_EQ(r.c, -int32_t(i));
    }
    EXPECT_EQ(read.tail, 0x5EED);
  }
}

// Elements after the first read their plain fields where the first one's lookups placed them, and,
// when the element lies in the locked block, straight from it. What a reader shows must stay as the
// lookups leave it: every value in either byte order, a field the old layout lacks, and the block
// reader ending right after the last value read (the stored "tail" of the last element is never read).
struct StoredSample {
  int32_t id = 0;
  float weight = 0;
  uint16_t code = 0;
  bool flag = false;
  uint8_t spare = 0;
  int32_t tail = 0;
  static const char* GetTypeString() { return "Sample"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(id, "id");
    transfer.Transfer(weight, "weight");
    transfer.Transfer(code, "code");
    transfer.Transfer(flag, "flag");
    transfer.Transfer(spare, "spare");
    transfer.Transfer(tail, "tail");
  }
};
struct Sample {
  int32_t id = -1;
  float weight = -1;
  uint16_t code = 1;
  bool flag = false;
  int32_t extra = -7;  // not in the old layout
  bool extraWasRead = true;
  bool flagWasRead = false;
  static const char* GetTypeString() { return "Sample"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(id, "id");
    transfer.Transfer(weight, "weight");
    transfer.Transfer(code, "code");
    transfer.Transfer(extra, "extra");
    extraWasRead = transfer.DidReadLastField();
    transfer.Transfer(flag, "flag");
    flagWasRead = transfer.DidReadLastField();
  }
};
template <class Element>
struct Samples {
  dynamic_array<Element> samples;
  static const char* GetTypeString() { return "Samples"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(samples, "samples");
  }
};

TEST_F(MatchingReader, ReplayedElementsReadAsTheLookupsDo) {
  Samples<StoredSample> source;
  constexpr int32_t kCount = 9;
  for (int32_t i = 0; i < kCount; ++i)
    source.samples.push_back({0x01020304 * (i + 1), 0.25f * float(i), uint16_t(0x0A0B + i), i % 2 == 1, 0xEE, -i});
  const TypeTree tree = GenerateTree(source);
  const std::vector<uint8_t> bytes = WriteStream(source);
  constexpr uint64_t kElementSize = 16;
  ASSERT_EQ(bytes.size(), 4 + kCount * kElementSize);
  // After "flag" (byte 10) of the last element.
  const uint64_t lastRead = 4 + (kCount - 1) * kElementSize + 11;

  for (const uint32_t flags : {0u, uint32_t(kTransferSwapEndianess)}) {
    // Blocks that hold everything, that split elements, and that end inside the count.
    for (const uint64_t blockSize : {4096u, 8u, 12u, 16u, 2u}) {
      SCOPED_TRACE(testing::Message() << "flags " << flags << ", blocks of " << blockSize);
      Samples<Sample> read;
      std::vector<uint8_t> stored = bytes;
      if (flags != 0) std::reverse(stored.begin(), stored.begin() + 4);  // the count as a swapped file has it
      const ReadOutcome outcome = ReadMatching(tree.Root(), stored, read, flags, 0, UINT64_MAX, blockSize);
      EXPECT_FALSE(outcome.failed);
      EXPECT_EQ(outcome.position, lastRead);
      ASSERT_EQ(read.samples.size(), size_t(kCount));
      for (int32_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        const StoredSample& s = source.samples[size_t(i)];
        const Sample& r = read.samples[size_t(i)];
        EXPECT_EQ(r.id, flags != 0 ? ByteSwapped(s.id) : s.id);
        const float weight = flags != 0 ? ByteSwapped(s.weight) : s.weight;
        EXPECT_EQ(std::memcmp(&r.weight, &weight, 4), 0);
        EXPECT_EQ(r.code, flags != 0 ? ByteSwapped(s.code) : s.code);
        EXPECT_EQ(r.flag, s.flag);
        EXPECT_EQ(r.extra, -7);
        EXPECT_FALSE(r.extraWasRead);
        EXPECT_TRUE(r.flagWasRead);
      }
    }
  }
}

namespace {

template <class E>
struct PlainValues {
  dynamic_array<E> values;
  int32_t tail = 0;
  static const char* GetTypeString() { return "PlainValues"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(values, "values");
    transfer.Align();
    transfer.Transfer(tail, "tail");
  }
};

// Writes the stored values under their own layout and reads them into elements of another type.
template <class Stored, class Wanted>
void ExpectConvertedElements(const std::vector<Stored>& stored, bool withConverters, const std::vector<Wanted>& expected) {
  PlainValues<Stored> source;
  for (Stored v : stored) source.values.push_back(v);
  source.tail = 0x7A11;
  const TypeTree tree = GenerateTree(source);
  const std::vector<uint8_t> bytes = WriteStream(source);
  if (!withConverters) ClearTypeConverters();
  for (uint64_t blockSize : {4096u, 8u}) {
    SCOPED_TRACE(blockSize);
    PlainValues<Wanted> read;
    for (int i = 0; i < 3; ++i) read.values.push_back(Wanted(-1));
    ASSERT_FALSE(ReadMatching(tree.Root(), bytes, read, 0, 0, UINT64_MAX, blockSize).failed);
    ASSERT_EQ(read.values.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(read.values[k], expected[k]) << "element " << k;
    EXPECT_EQ(read.tail, 0x7A11);
  }
  if (!withConverters) RegisterAllTypeConverters();
}

}  // namespace

// A plain array whose elements were stored under another type is read element by element through the
// conversion, every element from its own place; without a conversion the elements keep what the
// resize gave them (the ones that were there stay, new ones are zero) and the fields after the array
// are still found.
TEST_F(MatchingReader, PlainElementsStoredAsAnotherTypeAreConvertedEach) {
  ExpectConvertedElements<int16_t, int32_t>({-3, 0, 7, 300, -32768, 32767, 1}, true,
                                            {-3, 0, 7, 300, -32768, 32767, 1});
  ExpectConvertedElements<int32_t, float>({1, -2, 1 << 20, 0, 9}, true, {1.0f, -2.0f, 1048576.0f, 0.0f, 9.0f});
  ExpectConvertedElements<uint8_t, int32_t>({0, 255, 128, 7, 1, 2, 3, 4, 5, 6, 7}, true,
                                            {0, 255, 128, 7, 1, 2, 3, 4, 5, 6, 7});
  ExpectConvertedElements<int16_t, int32_t>({5, 6, 7, 8, 9}, false, {-1, -1, -1, 0, 0});
}

namespace {

template <class E>
struct ValueRecord {
  dynamic_array<E> values;
  static const char* GetTypeString() { return "ValueRecord"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(values, "values");
  }
};
template <class E>
struct ValueRecords {
  dynamic_array<ValueRecord<E>> records;
  int32_t tail = 0;
  static const char* GetTypeString() { return "ValueRecords"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(records, "records");
    transfer.Transfer(tail, "tail");
  }
};

}  // namespace

// Records stored with a fixed size (so they are placed and the first one's lookups are replayed on the
// others), each holding its own count of 16-bit values that the current class reads as ints: every
// record converts its own values from its own bytes, one without values included, and the field after
// the records is still found.
TEST_F(MatchingReader, ConvertedValuesInsidePlacedRecordsComeFromEachRecord) {
  constexpr int32_t kMostValues = 6;
  constexpr int32_t kRecordSize = 4 + 2 * kMostValues;
  const std::vector<std::vector<int16_t>> stored = {
      {1, 2, 3, 4, 5, 6}, {-7, 8}, {}, {9, -10, 11, 12, 13}, {14, 15, 16, 17, 18, 19}, {32767, -32768}};

  ValueRecords<int16_t> shape;
  shape.records.emplace_back().values.push_back(0);
  TypeTree tree = GenerateTree(shape);
  bool placed = false;
  for (size_t i = 0; i < tree.Nodes().size(); ++i) {
    const TypeTreeIterator node(&tree, i);
    if (std::string(node.Type()) != "ValueRecord") continue;
    tree.GetNode(node).m_ByteSize = kRecordSize;
    tree.GetNode(node).m_MetaFlags &= ~uint32_t{kMetaFlagAlignAfter | kMetaFlagAnyChildAligned};
    placed = true;
  }
  ASSERT_TRUE(placed);
  ByteBuilder bytes;
  bytes.Put(static_cast<int32_t>(stored.size()));
  for (const std::vector<int16_t>& values : stored) {
    bytes.Put(static_cast<int32_t>(values.size()));
    for (int32_t k = 0; k < kMostValues; ++k) bytes.Put<int16_t>(k < int32_t(values.size()) ? values[k] : int16_t(0x5A5A));
  }
  bytes.Put<int32_t>(0x7A11);

  for (uint64_t blockSize : {4096u, 8u}) {
    SCOPED_TRACE(blockSize);
    // Twice under the same tree: the second read replays what the first one recorded on it.
    for (int read = 0; read < 2; ++read) {
      SCOPED_TRACE(read);
      ValueRecords<int32_t> records;
      const ReadOutcome outcome = ReadMatching(tree.Root(), bytes.bytes, records, 0, 0, UINT64_MAX, blockSize);
      EXPECT_FALSE(outcome.failed);
      ASSERT_EQ(records.records.size(), stored.size());
      for (size_t r = 0; r < stored.size(); ++r) {
        SCOPED_TRACE(r);
        const dynamic_array<int32_t>& values = records.records[r].values;
        ASSERT_EQ(values.size(), stored[r].size());
        for (size_t k = 0; k < values.size(); ++k) EXPECT_EQ(values[k], stored[r][k]) << "value " << k;
      }
      EXPECT_EQ(records.tail, 0x7A11);
      EXPECT_EQ(outcome.position, bytes.bytes.size());
    }
  }
}

namespace {

struct LongRecord {
  int32_t id = -1;
  float x = -1, y = -1;
  uint16_t flags = 0;
  uint8_t kind = 0;
  bool active = false;
  static const char* GetTypeString() { return "LongRecord"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(id, "id");
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(flags, "flags");
    transfer.Transfer(kind, "kind");
    transfer.Transfer(active, "active");
  }
};
struct LongRecords {
  dynamic_array<LongRecord> records;
  int32_t tail = 0;
  static const char* GetTypeString() { return "LongRecords"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(records, "records");
    transfer.Transfer(tail, "tail");
  }
};

}  // namespace

// Many records stored under the current layout: whichever way the reader takes them (in one pass when
// they lie in one block, by the lookups when blocks split them), every value comes out as the streamed
// reader gives it in either byte order, a stored bool byte other than 0 and 1 reads as true, and the
// block reader ends after the field behind the array.
TEST_F(MatchingReader, LongArraysOfRecordsStoredAsTheyAreReadAsTheStreamedReaderDoes) {
  for (const int32_t count : {31, 32, 200}) {
    LongRecords source;
    for (int32_t i = 0; i < count; ++i)
      source.records.push_back({i * 7919, 0.5f * float(i), -float(i), uint16_t(0xF00D + i), uint8_t(i), i % 3 == 0});
    source.tail = 0x7E11;
    const TypeTree tree = GenerateTree(source);
    std::vector<uint8_t> bytes = WriteStream(source);
    ASSERT_EQ(bytes.size(), 4 + 16 * size_t(count) + 4);
    bytes[4 + 15] = 2;  // element 0's "active" byte, stored as neither 0 nor 1
    for (const uint32_t flags : {0u, uint32_t(kTransferSwapEndianess)}) {
      std::vector<uint8_t> stored = bytes;
      if (flags != 0) std::reverse(stored.begin(), stored.begin() + 4);  // the count as a swapped file has it
      for (const uint64_t blockSize : {1u << 16, 64u}) {
        SCOPED_TRACE(testing::Message() << count << " records, flags " << flags << ", blocks of " << blockSize);
        LongRecords streamed, matched;
        const ReadOutcome peer = flags != 0 ? ReadStream<SwappedStreamedReader>(stored, streamed, flags, blockSize)
                                            : ReadStream<StreamedReader>(stored, streamed, flags, blockSize);
        ASSERT_FALSE(peer.failed);
        const ReadOutcome outcome = ReadMatching(tree.Root(), stored, matched, flags, 0, UINT64_MAX, blockSize);
        EXPECT_FALSE(outcome.failed);
        EXPECT_EQ(outcome.position, stored.size());
        ASSERT_EQ(matched.records.size(), streamed.records.size());
        for (size_t i = 0; i < streamed.records.size(); ++i) {
          SCOPED_TRACE(i);
          const LongRecord& s = streamed.records[i];
          const LongRecord& m = matched.records[i];
          EXPECT_EQ(m.id, s.id);
          EXPECT_EQ(std::memcmp(&m.x, &s.x, 4), 0);
          EXPECT_EQ(std::memcmp(&m.y, &s.y, 4), 0);
          EXPECT_EQ(m.flags, s.flags);
          EXPECT_EQ(m.kind, s.kind);
          EXPECT_EQ(m.active, s.active);
        }
        EXPECT_TRUE(matched.records[0].active);
        EXPECT_EQ(matched.tail, streamed.tail);
      }
    }
  }
}
