// Relocatable constant records through the transfer back ends: the independent Python writer's streams
// read back to the same values in both byte orders and over small blocks, the writer reproduces its
// bytes, trees survive a byte copy, and stored counts that cannot fit are refused before allocating.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "Animation/KinemoPythonStreams.h"
#include "Animation/KinemoTestSupport.h"
#include "BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Animation/Kinemo/BlendTreeRecords.h"
#include "Runtime/Animation/Kinemo/ValueRecords.h"

namespace {

using kinemo::float4;
using kinemo::memory::ChainedAllocator;
using kinemo_test::PythonStreams;
using kinemo_test::ReadBothOrders;
using kinemo_test::ReadConstant;
using kinemo_test::WriteConstant;

// Checks how constant records pass between a byte stream and memory whose arrays hang on offset
// pointers. The first tests read prepared streams with the current records, and then with a type
// tree generated from small structs that imitate older layouts. The later ones use hand-written
// bytes to pin down relocation, the size word in front of a constant, padding, null and empty
// fields, and counts larger than the data. The last group looks at the generated type tree and at
// the defaults of fresh records. Arrays and nested records are allocated from a ChainedAllocator,
// which must outlive every record that points into it.
TEST_F(PythonStreams, ValueArrayConstantReadsInBothByteOrders) {
  ReadBothOrders<kinemo::ValueArrayConstant>(
      Bytes("value-constant-le.bin"), Bytes("value-constant-be.bin"), [](const kinemo::ValueArrayConstant& c) {
        ASSERT_EQ(c.m_Count, 5u);
        // The columns are m_ID, m_TypeID, m_Type and m_Index. Each ID repeats a single byte and so
        // looks the same in both byte orders; a missing swap shows up in the small numbers beside
        // it.
        const uint32_t expected[5][4] = {{0x11111111, 0, 1, 0}, {0x22222222, 7, 3, 0}, {0x33333333, 0, 4, 0},
                                         {0x44444444, 0, 9, 1}, {0x55555555, 0, 7, 0}};
        for (int i = 0; i < 5; ++i) {
          const kinemo::ValueConstant& v = c.m_ValueArray[i];
          EXPECT_EQ(v.m_ID, expected[i][0]);
          EXPECT_EQ(v.m_TypeID, expected[i][1]);
          EXPECT_EQ(v.m_Type, expected[i][2]);
          EXPECT_EQ(v.m_Index, expected[i][3]);
        }
      });
}

TEST_F(PythonStreams, ValueArrayReadsInBothByteOrders) {
  ReadBothOrders<kinemo::ValueArray>(Bytes("value-array-le.bin"), Bytes("value-array-be.bin"),
                                     [](const kinemo::ValueArray& a) {
                                       ASSERT_EQ(a.m_BoolCount, 5u);
                                       // Five one-byte values leave the stream off a four-byte
                                       // boundary, so the integers after them only read correctly
                                       // if the padding is skipped.
                                       const bool bools[] = {true, false, true, true, false};
                                       for (int i = 0; i < 5; ++i) EXPECT_EQ(a.m_BoolValues[i], bools[i]) << i;
                                       ASSERT_EQ(a.m_IntCount, 2u);
                                       EXPECT_EQ(a.m_IntValues[0], -3);
                                       // Needs more than 16 bits, so a value cut short or swapped
                                       // in halves would not pass.
                                       EXPECT_EQ(a.m_IntValues[1], 70000);
                                       ASSERT_EQ(a.m_FloatCount, 3u);
                                       EXPECT_EQ(a.m_FloatValues[0], 0.25f);
                                       EXPECT_EQ(a.m_FloatValues[1], -1.5f);
                                       EXPECT_EQ(a.m_FloatValues[2], 3.0f);
                                       ASSERT_EQ(a.m_PositionCount, 1u);
                                       EXPECT_EQ(a.m_PositionValues[0], kinemo::float4(1, 2, 3, 0));
                                       ASSERT_EQ(a.m_QuaternionCount, 2u);
                                       EXPECT_EQ(a.m_QuaternionValues[1], kinemo::float4(0.5f, 0.5f, 0.5f, 0.5f));
                                       // Vector arrays need 16-byte alignment in memory, although
                                       // the stream in front of them is only aligned to four
                                       // bytes.
                                       EXPECT_EQ(reinterpret_cast<uintptr_t>(a.m_QuaternionValues.Get()) % 16, 0u);
                                       EXPECT_EQ(a.m_ScaleCount, 0u);
                                       EXPECT_TRUE(a.m_ScaleValues.IsNull());
                                     });
}

TEST_F(PythonStreams, BlendTreeReadsInBothByteOrders) {
  ReadBothOrders<kinemo::BlendTreeConstant>(
      Bytes("blend-tree-le.bin"), Bytes("blend-tree-be.bin"), [](const kinemo::BlendTreeConstant& tree) {
        ASSERT_EQ(tree.m_NodeCount, 3u);
        // The array holds offset pointers, so a node takes two steps to reach. It is bound by
        // reference because the node's own arrays are found by their distance from its fields,
        // which a plain byte copy elsewhere would break.
        const kinemo::BlendTreeNodeConstant& root = *tree.m_NodeArray[0];
        EXPECT_EQ(root.m_BlendType, 0u);
        EXPECT_EQ(root.m_BlendEventID, 0xAAAA0001u);
        ASSERT_EQ(root.m_ChildCount, 2u);
        EXPECT_EQ(root.m_ChildIndices[1], 2u);
        ASSERT_EQ(root.m_Blend1dData->m_ChildCount, 2u);
        EXPECT_EQ(root.m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
        // Every node has all three data records; only its own kind's holds elements.
        EXPECT_EQ(root.m_Blend2dData->m_ChildCount, 0u);
        EXPECT_EQ(root.m_BlendDirectData->m_ChildCount, 0u);
        // The default ID, which marks the root as having no clip; the two nodes below carry 4 and
        // 7.
        EXPECT_EQ(root.m_ClipID, 0xFFFFFFFFu);

        const kinemo::BlendTreeNodeConstant& cartesian = *tree.m_NodeArray[1];
        EXPECT_EQ(cartesian.m_BlendType, 3u);
        EXPECT_EQ(cartesian.m_BlendEventYID, 0xAAAA0003u);
        ASSERT_EQ(cartesian.m_Blend2dData->m_ChildCount, 2u);
        EXPECT_EQ(cartesian.m_Blend2dData->m_ChildPositionArray[1], Vector2f(0, -1));
        // A nested case: each element of this array is itself a record with a counted array of its
        // own.
        ASSERT_EQ(cartesian.m_Blend2dData->m_ChildNeighborListCount, 2u);
        EXPECT_EQ(cartesian.m_Blend2dData->m_ChildNeighborListArray[0].m_NeighborArray[0], 1u);
        EXPECT_EQ(cartesian.m_ClipID, 4u);
        EXPECT_EQ(cartesian.m_Duration, 1.25f);
        EXPECT_EQ(cartesian.m_CycleOffset, 0.5f);
        EXPECT_TRUE(cartesian.m_Mirror);

        const kinemo::BlendTreeNodeConstant& direct = *tree.m_NodeArray[2];
        ASSERT_EQ(direct.m_BlendDirectData->m_ChildCount, 3u);
        EXPECT_EQ(direct.m_BlendDirectData->m_ChildBlendEventIDArray[2], 0xBBBB0003u);
        EXPECT_TRUE(direct.m_BlendDirectData->m_NormalizedBlendValues);
        EXPECT_EQ(direct.m_ClipID, 7u);
      });
}

// An older layout without "m_Type": its entries keep the default type, 10, and everything else reads.
struct UntypedValueConstant {
  uint32_t m_ID = 0, m_TypeID = 0, m_Index = 0;
  // The generated tree takes its type name from here, so it describes a ValueConstant although the
  // struct has another name.
  static const char* GetTypeString() { return "ValueConstant"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(m_ID, "m_ID");
    transfer.Transfer(m_TypeID, "m_TypeID");
    // Without the type an entry takes 12 bytes instead of 16. The index directly follows the type
    // ID here, so a reader that assumed the current layout would drift further with every entry.
    transfer.Transfer(m_Index, "m_Index");
  }
};
struct UntypedValueArrayConstant {
  uint32_t m_Count = 0;
  kinemo::OffsetPtr<UntypedValueConstant> m_ValueArray;
  static const char* GetTypeString() { return "ValueArrayConstant"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // The count is not a field of its own in the stream: it is the size at the head of the array,
    // so the two travel in one call.
    kinemo::TransferCountedArray(transfer, m_Count, m_ValueArray, "m_ValueArray");
  }
};

TEST_F(PythonStreams, EntriesStoredWithoutTheirTypeReadAsTypeTen) {
  UntypedValueArrayConstant described;
  // Only the shape of the older layout is wanted, so an empty record is enough to generate the
  // tree from.
  const TypeTree tree = serialize_test::GenerateTree(described);
  for (bool swapped : {false, true}) {
    // Allocator and record are made anew for each byte order, so the second pass cannot succeed on
    // values left by the first.
    ChainedAllocator allocator;
    kinemo::ValueArrayConstant constant;
    const auto bytes = Bytes(swapped ? "value-constant-untyped-be.bin" : "value-constant-untyped-le.bin");
    EXPECT_FALSE(kinemo_test::ReadConstantMatching(tree.Root(), bytes, constant, allocator, swapped).failed);
    ASSERT_EQ(constant.m_Count, 3u);
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(constant.m_ValueArray[k].m_ID, 0x100u + k);
      EXPECT_EQ(constant.m_ValueArray[k].m_Type, 10u);
      // Shows that the field after the absent one is still found: entry 2 must give 2, not the ID
      // of the entry that follows.
      EXPECT_EQ(constant.m_ValueArray[k].m_Index, k);
    }
  }
}

// The node of the older layout, as its stored tree describes it.
struct NodeVersion1 {
  uint32_t m_BlendType = 0, m_BlendEventID = 0, m_BlendEventYID = 0, m_ChildCount = 0;
  kinemo::OffsetPtr<uint32_t> m_ChildIndices;
  uint32_t m_ClipID = 0;
  float m_Duration = 0, m_CycleOffset = 0;
  bool m_Mirror = false;
  // A second count beside m_ChildCount. This layout stores the thresholds straight in the node,
  // with their own length, where the current one keeps them in a separate data record.
  uint32_t m_ThresholdCount = 0;
  kinemo::OffsetPtr<float> m_ChildThresholdArray;
  static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // Marks the description as version 1, the layout with its thresholds directly in the node. The
    // tree record further down sets no version, since it is only the node that changed.
    transfer.SetVersion(1);
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    kinemo::TransferCountedArray(transfer, m_ChildCount, m_ChildIndices, "m_ChildIndices");
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    // The bool takes one byte, so three bytes of padding follow it before the threshold count.
    // Without this step the description would place that count, and everything after it, three
    // bytes too early.
    transfer.Align();
    kinemo::TransferCountedArray(transfer, m_ThresholdCount, m_ChildThresholdArray, "m_ChildThresholdArray");
  }
};
struct TreeVersion1 {
  uint32_t m_NodeCount = 0;
  // The nodes are held through offset pointers as in the current record, so the tree gets the same
  // nesting and only the node's fields differ.
  kinemo::OffsetPtr<kinemo::OffsetPtr<NodeVersion1>> m_NodeArray;
  static const char* GetTypeString() { return "BlendTreeConstant"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    kinemo::TransferCountedArray(transfer, m_NodeCount, m_NodeArray, "m_NodeArray");
  }
};

TEST_F(PythonStreams, AVersionOneNodeKeepsItsThresholdsInItsOneDimensionalData) {
  TreeVersion1 described;
  const TypeTree tree = serialize_test::GenerateTree(described);
  for (bool swapped : {false, true}) {
    ChainedAllocator allocator;
    kinemo::BlendTreeConstant constant;
    const auto bytes = Bytes(swapped ? "blend-tree-v1-be.bin" : "blend-tree-v1-le.bin");
    EXPECT_FALSE(kinemo_test::ReadConstantMatching(tree.Root(), bytes, constant, allocator, swapped).failed);
    ASSERT_EQ(constant.m_NodeCount, 1u);
    const kinemo::BlendTreeNodeConstant& node = *constant.m_NodeArray[0];
    EXPECT_EQ(node.m_BlendEventID, 0xAAAA0009u);
    ASSERT_EQ(node.m_ChildCount, 3u);
    EXPECT_EQ(node.m_ChildIndices[2], 3u);
    // Stops the test before the dereferences below. The stream has no such record, so the reader
    // must have allocated one to hold the thresholds.
    ASSERT_FALSE(node.m_Blend1dData.IsNull());
    ASSERT_EQ(node.m_Blend1dData->m_ChildCount, 3u);
    EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[0], 0.0f);
    EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[1], 0.5f);
    EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[2], 1.0f);
    // Data fields the older layout does not store stay null.
    EXPECT_TRUE(node.m_Blend2dData.IsNull());
    EXPECT_TRUE(node.m_BlendDirectData.IsNull());
  }
}

TEST(ConstantTransfer, AByteCopiedTreeReachesItsTargetsAndAFieldCopiedAloneDoesNot) {
  ChainedAllocator allocator;
  // Created in the allocator, like the arrays it will point to. The last part of the test relies
  // on this record still being in its first place.
  kinemo::ValueArray* original = kinemo::NewDefault<kinemo::ValueArray>(allocator);
  // Bools 1 and 17 (read as true), no ints, one float 1.0, no vectors.
  std::vector<uint8_t> stream = {2, 0, 0, 0, 1, 0x11, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0x3f,
                                 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // The 32 bytes are a bool count of 2 with two bytes of padding after the values, an int count of
  // 0, a float count of 1 with its value, and three empty vector counts.
  ASSERT_FALSE(ReadConstant<StreamedReader>(stream, *original, allocator).failed);
  ASSERT_EQ(original->m_FloatCount, 1u);
  // Lay the record and its arrays out as one block (as a relocatable blob would) and move it whole.
  struct alignas(16) Blob {
    // The arrays sit in the same struct, so each distance from a pointer field to its target is
    // fixed by the struct's layout and stays right wherever the block is copied.
    kinemo::ValueArray record;
    bool bools[2];
    float floats[1];
  };
  Blob blob;
  blob.record.m_BoolCount = 2;
  // The field stores the distance from itself to the target, so it has to be assigned inside the
  // blob. Bytes taken over from the original record would keep the distance to the original's
  // array.
  blob.record.m_BoolValues = blob.bools;
  blob.bools[0] = original->m_BoolValues[0];
  blob.bools[1] = original->m_BoolValues[1];
  blob.record.m_FloatCount = 1;
  blob.record.m_FloatValues = blob.floats;
  blob.floats[0] = original->m_FloatValues[0];
  // Aligned by hand, because a plain byte array gives no such guarantee and the record is read in
  // place through a cast.
  alignas(16) uint8_t moved[sizeof(Blob)];
  std::memcpy(moved, &blob, sizeof(Blob));
  // Wipes the source, so a pointer that still led back to it would read false and 0 instead of the
  // expected values.
  std::memset(static_cast<void*>(&blob), 0, sizeof(Blob));
  const auto& copy = *reinterpret_cast<const kinemo::ValueArray*>(moved);
  EXPECT_EQ(copy.m_BoolValues[1], true);
  EXPECT_EQ(copy.m_FloatValues[0], 1.0f);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(copy.m_FloatValues.Get()), moved + offsetof(Blob, floats));
  // The record alone, moved without its arrays, points where the arrays would lie after it.
  alignas(16) uint8_t alone[sizeof(kinemo::ValueArray)];
  std::memcpy(alone, original, sizeof(kinemo::ValueArray));
  const auto& stray = *reinterpret_cast<const kinemo::ValueArray*>(alone);
  // The same distance counted from another address leads somewhere else. The address is only
  // compared and never read through, since no array lies there.
  EXPECT_NE(stray.m_FloatValues.Get(), original->m_FloatValues.Get());
  EXPECT_EQ(stray.m_FloatValues.GetOffset(), original->m_FloatValues.GetOffset());
}

// An owner of a constant in its chained allocator, with the size companion in front.
struct Owner {
  uint32_t m_ValuesSize = 0;
  // A plain pointer, unlike the fields within the constant. It leads into the allocator below, so
  // the constant lives no longer than its owner.
  kinemo::ValueArray* m_Values = nullptr;
  ChainedAllocator allocator;

  static const char* GetTypeString() { return "Owner"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // The size comes first in the stream, so a reader knows how much to reserve before it
    // allocates the constant.
    kinemo::TransferConstantWithSize(transfer, m_ValuesSize, m_Values, allocator, "m_ValuesSize", "m_Values");
  }
};

// Puts the size in front as four little-endian bytes, lowest first, followed by the constant's own
// bytes: 138 becomes 8A 00 00 00.
std::vector<uint8_t> OwnerStream(uint32_t size, const std::vector<uint8_t>& values) {
  std::vector<uint8_t> stream = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  stream.insert(stream.end(), values.begin(), values.end());
  return stream;
}

TEST(ConstantTransfer, AStoredSizeReservesOneBlockForTheWholeConstant) {
  // Two floats and one position: record 96, floats 8 at alignment 4, the position 16 at alignment 16.
  // The fit counts each request's whole alignment slack, so the block needs 96 + 8 + 3 + 16 + 15 (a size
  // of exactly the 128-byte layout would put the position into a second block).
  const std::vector<uint8_t> values = {0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0x80, 0x3f, 0, 0, 0, 0x40,
                                       1, 0, 0, 0, 0, 0, 0x40, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                       0, 0, 0, 0, 0, 0, 0, 0};
  Owner owner;
  // The 4096 here is the block size of the test's read cache and has no bearing on the allocator's
  // blocks.
  serialize_test::BufferBlocks blocks(OwnerStream(138, values), 4096);
  StreamedReader reader(0, kMemTempAlloc);
  // The readable length is the 48 bytes of the constant plus the 4 of the size word.
  reader.GetCachedReader().InitRead(blocks.Cache(), 0, values.size() + 4);
  reader.Transfer(owner, "Base");
  reader.GetCachedReader().End();
  ASSERT_FALSE(reader.DidFail());
  ASSERT_NE(owner.m_Values, nullptr);
  EXPECT_EQ(owner.m_ValuesSize, 138u);
  ASSERT_NE(owner.allocator.FirstBlock(), nullptr);
  // A single block means that the record, its floats and its position all fitted in what was
  // reserved.
  EXPECT_EQ(owner.allocator.FirstBlock()->next, nullptr);
  // Exactly the stored size. An allocator left to itself would have taken its usual 4096, as the
  // test with the oversized sizes shows.
  EXPECT_EQ(owner.allocator.FirstBlock()->capacity, 138u);
  // The record is the first request made, so it starts at the very beginning of the block and its
  // arrays come after it.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(owner.m_Values), owner.allocator.FirstBlock()->dataStart);
  EXPECT_EQ(owner.m_Values->m_FloatValues[1], 2.0f);
  EXPECT_EQ(owner.m_Values->m_PositionValues[0], float4(3, 0, 0, 0));
}

TEST(ConstantTransfer, WritingANullConstantWritesTheSizeAndADefaultConstantThatStays) {
  Owner owner;
  // The owner is captured by reference because writing changes it: the missing constant is created
  // in the owner's allocator.
  const auto bytes = StreamedBytes(0, [&](StreamedWriter& writer) { writer.Transfer(owner, "Base"); });
  // A size of 0, then the six empty counts of a default ValueArray: bools, ints, floats,
  // positions, quaternions and scales, 24 bytes in all.
  EXPECT_EQ(bytes, OwnerStream(0, std::vector<uint8_t>(24, 0)));
  ASSERT_NE(owner.m_Values, nullptr);
  EXPECT_EQ(owner.m_Values->m_BoolCount, 0u);
}

// A stored size is outside input too: one the bytes behind it could not describe reserves nothing.
TEST(ConstantTransfer, AStoredSizeTooLargeForTheDataReservesNothing) {
  // Besides a size close to the 32-bit limit, this tries 193, one more than eight times the 24
  // bytes that follow the size word. The smaller one shows that the bound depends on the data and
  // is not a fixed ceiling.
  for (uint32_t size : {0xFFFFFFF0u, 24u * 8 + 1}) {
    Owner owner;
    serialize_test::BufferBlocks blocks(OwnerStream(size, std::vector<uint8_t>(24, 0)), 4096);
    StreamedReader reader(0, kMemTempAlloc);
    reader.GetCachedReader().InitRead(blocks.Cache(), 0, 28);
    reader.Transfer(owner, "Base");
    reader.GetCachedReader().End();
    // The size only serves to reserve memory, so ignoring a bad one is not an error and the
    // constant behind it still reads.
    EXPECT_FALSE(reader.DidFail()) << size;
    ASSERT_NE(owner.allocator.FirstBlock(), nullptr) << size;
    // The block that was taken is an ordinary one of 4096 bytes, so neither size reached the
    // allocator.
    EXPECT_EQ(owner.allocator.FirstBlock()->capacity, 4096u) << size;
  }
}

TEST(ConstantTransfer, AnEmptyArrayReadsAsNullAndWritesOnlyItsCount) {
  ChainedAllocator allocator;
  kinemo::ValueArrayConstant constant;
  const std::vector<uint8_t> stream = {0, 0, 0, 0};
  const auto result = ReadConstant<StreamedReader>(stream, constant, allocator);
  EXPECT_FALSE(result.failed);
  EXPECT_EQ(constant.m_Count, 0u);
  EXPECT_TRUE(constant.m_ValueArray.IsNull());
  // Writes the record it has just read, so reading and writing must agree that an empty array is
  // nothing but its count.
  EXPECT_EQ(WriteConstant(constant, allocator), stream);
}

TEST(ConstantTransfer, DefaultValuesWithFiveBoolsArePaddedBeforeTheIntCount) {
  ChainedAllocator allocator;
  kinemo::ValueArray values;
  bool bools[5] = {true, true, false, false, true};
  values.m_BoolCount = 5;
  // Points at a local array that the record does not own, so the array has to stay alive until the
  // write is done.
  values.m_BoolValues = bools;
  int32_t ints[1] = {9};
  values.m_IntCount = 1;
  values.m_IntValues = ints;
  // The count and five bools make 9 bytes, padded to 12 before the int count. The value 9 follows,
  // and then four zero counts for the floats and the three vector arrays.
  const std::vector<uint8_t> expected = {5, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0,
                                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(WriteConstant(values, allocator), expected);
}

TEST(ConstantTransfer, ANullTargetIsWrittenAsADefaultRecordThatStaysAllocated) {
  ChainedAllocator allocator;
  kinemo::BlendTreeNodeConstant node;
  ASSERT_TRUE(node.m_Blend1dData.IsNull());
  // Not a read-only step for the node: its three null fields are filled from the allocator as it
  // is written, which the checks below look for.
  const auto bytes = WriteConstant(node, allocator);
  // The smallest stream of a node is what the writer makes of a default one.
  EXPECT_EQ(bytes.size(), kinemo::BlendTreeNodeConstant::kMinimumStreamedSize);
  EXPECT_FALSE(node.m_Blend1dData.IsNull());
  EXPECT_FALSE(node.m_Blend2dData.IsNull());
  EXPECT_FALSE(node.m_BlendDirectData.IsNull());
  EXPECT_EQ(node.m_Blend2dData->m_ChildNeighborListCount, 0u);
  // Written: three words 0, -1, -1, the child count, eleven empty counts ... then -1, 0, 0, false, padding.
  const uint32_t* words = reinterpret_cast<const uint32_t*>(bytes.data());
  EXPECT_EQ(words[0], 0u);
  EXPECT_EQ(words[1], 0xFFFFFFFFu);
  EXPECT_EQ(words[2], 0xFFFFFFFFu);
  // Words 0 to 2 hold the blend type and the two event IDs, and word 3 the child count. The
  // one-dimensional data adds one count, the two-dimensional five and the direct data one, which
  // takes words 4 to 10. The direct data's bool fills word 11 with its padding, and the clip ID
  // comes next.
  EXPECT_EQ(words[12], 0xFFFFFFFFu);  // m_ClipID
}

// The reader measures a stored count against these minimum sizes. One set too high would refuse
// valid data, and one set too low would let false counts through, so a new field in a record has
// to be matched in its constant.
TEST(ConstantTransfer, MinimumStreamedSizesMatchWhatTheWriterMakesOfDefaults) {
  ChainedAllocator allocator;
  kinemo::ValueArray values;
  kinemo::ValueArrayConstant constant;
  kinemo::Blend2dDataConstant twoD;
  kinemo::BlendDirectDataConstant direct;
  kinemo::BlendTreeConstant tree;
  // Six empty counts of four bytes each, so 24.
  EXPECT_EQ(WriteConstant(values, allocator).size(), kinemo::ValueArray::kMinimumStreamedSize);
  EXPECT_EQ(WriteConstant(constant, allocator).size(), kinemo::ValueArrayConstant::kMinimumStreamedSize);
  // Five empty counts, so 20 bytes: positions, magnitudes, pair vectors, averaged magnitudes and
  // neighbour lists.
  EXPECT_EQ(WriteConstant(twoD, allocator).size(), kinemo::Blend2dDataConstant::kMinimumStreamedSize);
  EXPECT_EQ(WriteConstant(direct, allocator).size(), kinemo::BlendDirectDataConstant::kMinimumStreamedSize);
  EXPECT_EQ(WriteConstant(tree, allocator).size(), kinemo::BlendTreeConstant::kMinimumStreamedSize);
}

// A stored count larger than the data behind it is refused before anything is allocated for it: the
// array reads as empty and the reader reports the data as corrupted.
TEST(ConstantTransfer, ACountThatCannotFitTheBytesLeftIsRefusedBeforeAllocating) {
  struct Case {
    const char* what;
    // Starts with the count as four little-endian bytes, which the swapped pass below depends on.
    std::vector<uint8_t> stream;
  };
  // The first case claims three entries of 16 bytes, 48 in all, with only 16 behind the count. The
  // second is 0x80000000, negative if taken as a signed number. The third is the largest positive
  // 32-bit count, with four bytes left.
  const Case cases[] = {
      {"entries claimed past the end", {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}},
      {"a count with the sign bit", {0, 0, 0, 0x80}},
      {"a huge count", {0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (bool swapped : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.what << (swapped ? " swapped" : ""));
      std::vector<uint8_t> stream = c.stream;
      // Turning round the count alone is enough, since the refusal comes before a single entry is
      // read.
      if (swapped) std::swap(stream[0], stream[3]), std::swap(stream[1], stream[2]);
      ChainedAllocator allocator;
      kinemo::ValueArrayConstant constant;
      const auto result = swapped ? ReadConstant<SwappedStreamedReader>(stream, constant, allocator)
                                  : ReadConstant<StreamedReader>(stream, constant, allocator);
      EXPECT_TRUE(result.failed);
      // The count must go back to 0 together with the null pointer. A count left at 3 would send a
      // later loop through an array that does not exist.
      EXPECT_EQ(constant.m_Count, 0u);
      EXPECT_TRUE(constant.m_ValueArray.IsNull());
      // Nothing was asked of the allocator for the refused entries.
      EXPECT_EQ(allocator.FirstBlock(), nullptr);
    }
  }
}

TEST(ConstantTransfer, AFittingCountOfPointerElementsStillReadsWhenTheirRecordsAreSmall) {
  // Two nodes claimed by a count that fits two minimal nodes exactly: read, not refused.
  ChainedAllocator allocator;
  kinemo::BlendTreeConstant tree;
  kinemo::BlendTreeNodeConstant a;
  // A default node gives the shortest stream a node can have, so two of them sit exactly on the
  // limit that the count is checked against.
  auto nodeBytes = WriteConstant(a, allocator);
  std::vector<uint8_t> stream = {2, 0, 0, 0};
  stream.insert(stream.end(), nodeBytes.begin(), nodeBytes.end());
  stream.insert(stream.end(), nodeBytes.begin(), nodeBytes.end());
  EXPECT_FALSE(ReadConstant<StreamedReader>(stream, tree, allocator).failed);
  EXPECT_EQ(tree.m_NodeCount, 2u);
  // One byte less, and the two claimed nodes no longer fit. The count is refused as a whole: the
  // tree ends with no nodes, not with the one that is still complete.
  stream.resize(stream.size() - 1);
  kinemo::BlendTreeConstant shortTree;
  // A separate allocator keeps the refused read apart from the nodes that the first tree holds.
  ChainedAllocator other;
  EXPECT_TRUE(ReadConstant<StreamedReader>(stream, shortTree, other).failed);
  EXPECT_EQ(shortTree.m_NodeCount, 0u);
}

TEST(ConstantTransfer, TheTypeTreeDescribesOffsetPtrAndCountedArrays) {
  kinemo::BlendTreeNodeConstant node;
  TypeTree tree = serialize_test::GenerateTree(node);
  // The whole tree, depth first, one "type name" line per node indented by depth.
  std::vector<std::string> seen;
  // Declared as a std::function because the lambda calls itself, which one held in an auto
  // variable could not do by name.
  std::function<void(TypeTreeIterator, int)> walk = [&](TypeTreeIterator it, int depth) {
    seen.push_back(std::string(depth, ' ') + it.Type() + " " + it.Name());
    // Children are visited in the order of their declaration, so the list also fixes the order of
    // the fields, which is the order in the stream.
    for (TypeTreeIterator child = it.FirstChild(); !child.IsNull(); child = child.NextSibling()) walk(child, depth + 1);
  };
  walk(tree.Root(), 0);
  // Counts such as m_ChildCount have no line of their own: each appears as the "int size" of its
  // array. An OffsetPtr shows one child called "data", and padding adds no node at all.
  const std::vector<std::string> expected = {
      "BlendTreeNodeConstant Base",
      " unsigned int m_BlendType",
      " unsigned int m_BlendEventID",
      " unsigned int m_BlendEventYID",
      " vector m_ChildIndices",
      "  Array Array",
      "   int size",
      "   unsigned int data",
      " OffsetPtr m_Blend1dData",
      "  Blend1dDataConstant data",
      "   vector m_ChildThresholdArray",
      "    Array Array",
      "     int size",
      "     float data",
      " OffsetPtr m_Blend2dData",
      "  Blend2dDataConstant data",
      "   vector m_ChildPositionArray",
      "    Array Array",
      "     int size",
      "     Vector2f data",
      "      float x",
      "      float y",
      "   vector m_ChildMagnitudeArray",
      "    Array Array",
      "     int size",
      "     float data",
      "   vector m_ChildPairVectorArray",
      "    Array Array",
      "     int size",
      "     Vector2f data",
      "      float x",
      "      float y",
      "   vector m_ChildPairAvgMagInvArray",
      "    Array Array",
      "     int size",
      "     float data",
      "   vector m_ChildNeighborListArray",
      "    Array Array",
      "     int size",
      "     MotionNeighborList data",
      "      vector m_NeighborArray",
      "       Array Array",
      "        int size",
      "        unsigned int data",
      " OffsetPtr m_BlendDirectData",
      "  BlendDirectDataConstant data",
      "   vector m_ChildBlendEventIDArray",
      "    Array Array",
      "     int size",
      "     unsigned int data",
      "   bool m_NormalizedBlendValues",
      " unsigned int m_ClipID",
      " float m_Duration",
      " float m_CycleOffset",
      " bool m_Mirror",
  };
  EXPECT_EQ(seen, expected);
  // Describing allocates nothing: the null fields stay null.
  EXPECT_TRUE(node.m_Blend1dData.IsNull());
}

TEST(ConstantTransfer, TwoFloatVectorElementsAndTheirFieldsCarryTheirMetaFlagAndNoOtherNodeDoes) {
  kinemo::BlendTreeNodeConstant node;
  TypeTree tree = serialize_test::GenerateTree(node);
  std::vector<std::string> flagged;
  int vectors = 0;
  std::function<void(TypeTreeIterator, const std::string&)> walk = [&](TypeTreeIterator it, const std::string& path) {
    // The full path is needed because names such as "data" and "Array" occur many times in this
    // tree.
    const std::string here = path + "/" + it.Name();
    if (std::string(it.Type()) == "Vector2f") ++vectors;
    // Tests one bit and leaves the rest aside, so other flags on a node do not matter here.
    if ((it.Node().m_MetaFlags & 0x200000u) != 0) flagged.push_back(here);
    for (TypeTreeIterator child = it.FirstChild(); !child.IsNull(); child = child.NextSibling()) walk(child, here);
  };
  walk(tree.Root(), "");
  // Counted by type, apart from the flag, so the test also notices if a two-float array disappears
  // or a new one is added.
  EXPECT_EQ(vectors, 2);
  // Six paths, since each of the two arrays gives its element and that element's x and y. The
  // pointers, vectors and Array nodes above them must stay without the flag.
  const std::vector<std::string> expected = {
      "/Base/m_Blend2dData/data/m_ChildPositionArray/Array/data",
      "/Base/m_Blend2dData/data/m_ChildPositionArray/Array/data/x",
      "/Base/m_Blend2dData/data/m_ChildPositionArray/Array/data/y",
      "/Base/m_Blend2dData/data/m_ChildPairVectorArray/Array/data",
      "/Base/m_Blend2dData/data/m_ChildPairVectorArray/Array/data/x",
      "/Base/m_Blend2dData/data/m_ChildPairVectorArray/Array/data/y",
  };
  EXPECT_EQ(flagged, expected);
}

TEST(ConstantTransfer, FreshRecordsHaveTheirDefaults) {
  kinemo::ValueConstant value;
  // The value that entries stored without a type are left with, so changing this default changes
  // how such older data reads.
  EXPECT_EQ(value.m_Type, 10u);
  kinemo::BlendTreeNodeConstant node;
  EXPECT_EQ(node.m_BlendType, 0u);
  // All bits set stands for no ID, since 0 would be an ordinary value. The null-target test finds
  // the same words in the written stream.
  EXPECT_EQ(node.m_BlendEventID, 0xFFFFFFFFu);
  EXPECT_EQ(node.m_BlendEventYID, 0xFFFFFFFFu);
  EXPECT_EQ(node.m_ClipID, 0xFFFFFFFFu);
  kinemo::xform x;
  EXPECT_EQ(x.t, kinemo::float4(0, 0, 0, 0));
  // A w of 1 makes this the identity rotation; four zeros would not be a rotation at all.
  EXPECT_EQ(x.q, kinemo::float4(0, 0, 0, 1));
  // The fourth component is 1 as well, unlike the translation's, which is 0.
  EXPECT_EQ(x.s, kinemo::float4(1, 1, 1, 1));
}

}  // namespace
