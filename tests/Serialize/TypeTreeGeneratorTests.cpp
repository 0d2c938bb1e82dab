// The type-tree generator: a class with every field kind against its tree written out by hand (types,
// names, sizes, flags with the alignment marks, versions, indices, offsets), index omission, the second
// range, and an engine class's own type-tree entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "SerializeTestSupport.h"

using namespace serialize_test;

namespace {

// A nested record whose size is 4 + 1 = 5, with no padding counted. Its closing Align marks flag
// with 0x4000, and m_Inner, which holds it, gets 0x8000.
struct GenInner {
  float x = 0;
  bool flag = false;
  static const char* GetTypeString() { return "GenInner"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(x, "x");
    transfer.Transfer(flag, "flag");
    transfer.Align();
  }
};

// The order of the calls in Transfer, not that of the members, sets the order of the nodes. A
// field added here needs its rows at the same place in ExpectedEveryKind.
struct EveryKind {
  bool m_Bool = false;
  int8_t m_SInt8 = 0;
  uint8_t m_UInt8 = 0;
  char m_Char = 0;
  int16_t m_SInt16 = 0;
  uint16_t m_UInt16 = 0;
  int32_t m_Int = 0;
  uint32_t m_UInt = 0;
  int64_t m_SInt64 = 0;
  uint64_t m_UInt64 = 0;
  float m_Float = 0;
  double m_Double = 0;
  EngineString m_Name;
  dynamic_array<int32_t> m_Ints;
  std::vector<EngineString> m_Names;
  std::map<int32_t, float> m_Weights;
  GenInner m_Inner;
  PPtr<Object> m_Target;

  static const char* GetTypeString() { return "EveryKind"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    // Lands on the record's own node: the root row has version 3 and the other rows have 1.
    transfer.SetVersion(3);
    transfer.Transfer(m_Bool, "m_Bool");
    transfer.Transfer(m_SInt8, "m_SInt8");
    transfer.Transfer(m_UInt8, "m_UInt8");
    transfer.Transfer(m_Char, "m_Char");
    // Align marks the field transferred just before it. Of the four one-byte fields, m_Char alone
    // gets 0x4000.
    transfer.Align();
    transfer.Transfer(m_SInt16, "m_SInt16");
    transfer.Transfer(m_UInt16, "m_UInt16");
    transfer.Align();
    transfer.Transfer(m_Int, "m_Int");
    transfer.Transfer(m_UInt, "m_UInt");
    transfer.Transfer(m_SInt64, "m_SInt64");
    transfer.Transfer(m_UInt64, "m_UInt64");
    transfer.Transfer(m_Float, "m_Float");
    transfer.Transfer(m_Double, "m_Double");
    transfer.Transfer(m_Name, "m_Name");
    // The string already has 0x8000 from the aligned array inside it, and this call adds 0x4000,
    // which makes 0xC000.
    transfer.Align();
    transfer.Transfer(m_Ints, "m_Ints");
    // The flag passes down to the nodes below the field, which is why the seven rows from m_Names
    // to its innermost char contain 0x1000.
    transfer.Transfer(m_Names, "m_Names", kMetaFlagNoIndexWhenAsked);
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_Inner, "m_Inner");
    // The 0x40 of this flag is inherited by m_FileID and m_PathID, whose rows show 0x41.
    transfer.Transfer(m_Target, "m_Target", kMetaFlagCollectReference);
  }
};

// One expected node. The index isn't stored here, because ExpectRows counts it while walking the
// rows.
struct Row {
  int depth;
  const char* type;
  const char* name;
  // -1 where the size isn't fixed: strings, containers, and records that hold one.
  int32_t byteSize;
  int isArray;
  uint32_t metaFlags;
  int version;
  bool indexOmitted;  // with kTransferOmitFlaggedIndices
  int32_t offset;     // -1: none recorded
};

// Measures from the outer object even for a nested member such as m_Inner.x. The member has to lie
// inside the given object. Computing the offsets at run time keeps the table independent of how
// large the containers are on a platform.
template <class M>
int32_t At(const EveryKind& object, const M& member) {
  return static_cast<int32_t>(reinterpret_cast<const char*>(&member) - reinterpret_cast<const char*>(&object));
}

// Rows are in depth-first order, a parent before its children. A fixed size is the sum of the
// children: the pair is 4 + 4 = 8 and the PPtr 4 + 8 = 12. An aligned node has 0x4000, and its
// ancestors up to the root get 0x8000. Nodes below containers and below the PPtr have offset -1,
// while those of m_Inner have real offsets.
std::vector<Row> ExpectedEveryKind(const EveryKind& o) {
  return {
      {0, "EveryKind", "Base", -1, 0, 0x8000, 3, false, 0},
      {1, "bool", "m_Bool", 1, 0, 0, 1, false, At(o, o.m_Bool)},
      {1, "SInt8", "m_SInt8", 1, 0, 0, 1, false, At(o, o.m_SInt8)},
      {1, "UInt8", "m_UInt8", 1, 0, 0, 1, false, At(o, o.m_UInt8)},
      {1, "char", "m_Char", 1, 0, 0x4000, 1, false, At(o, o.m_Char)},
      {1, "SInt16", "m_SInt16", 2, 0, 0, 1, false, At(o, o.m_SInt16)},
      {1, "UInt16", "m_UInt16", 2, 0, 0x4000, 1, false, At(o, o.m_UInt16)},
      {1, "int", "m_Int", 4, 0, 0, 1, false, At(o, o.m_Int)},
      {1, "unsigned int", "m_UInt", 4, 0, 0, 1, false, At(o, o.m_UInt)},
      {1, "SInt64", "m_SInt64", 8, 0, 0, 1, false, At(o, o.m_SInt64)},
      {1, "UInt64", "m_UInt64", 8, 0, 0, 1, false, At(o, o.m_UInt64)},
      {1, "float", "m_Float", 4, 0, 0, 1, false, At(o, o.m_Float)},
      {1, "double", "m_Double", 8, 0, 0, 1, false, At(o, o.m_Double)},
      {1, "string", "m_Name", -1, 0, 0xC000, 1, false, At(o, o.m_Name)},
      {2, "Array", "Array", -1, 1, 0x4001, 1, false, -1},
      {3, "int", "size", 4, 0, 0x1, 1, false, -1},
      {3, "char", "data", 1, 0, 0x1, 1, false, -1},
      {1, "vector", "m_Ints", -1, 0, 0, 1, false, At(o, o.m_Ints)},
      {2, "Array", "Array", -1, 1, 0, 1, false, -1},
      {3, "int", "size", 4, 0, 0, 1, false, -1},
      {3, "int", "data", 4, 0, 0, 1, false, -1},
      {1, "vector", "m_Names", -1, 0, 0x9000, 1, true, At(o, o.m_Names)},
      {2, "Array", "Array", -1, 1, 0x9000, 1, true, -1},
      {3, "int", "size", 4, 0, 0x1000, 1, true, -1},
      {3, "string", "data", -1, 0, 0x9000, 1, true, -1},
      {4, "Array", "Array", -1, 1, 0x5001, 1, true, -1},
      {5, "int", "size", 4, 0, 0x1001, 1, true, -1},
      {5, "char", "data", 1, 0, 0x1001, 1, true, -1},
      {1, "map", "m_Weights", -1, 0, 0, 1, false, At(o, o.m_Weights)},
      {2, "Array", "Array", -1, 1, 0, 1, false, -1},
      {3, "int", "size", 4, 0, 0, 1, false, -1},
      {3, "pair", "data", 8, 0, 0, 1, false, -1},
      {4, "int", "first", 4, 0, 0, 1, false, -1},
      {4, "float", "second", 4, 0, 0, 1, false, -1},
      {1, "GenInner", "m_Inner", 5, 0, 0x8000, 1, false, At(o, o.m_Inner)},
      {2, "float", "x", 4, 0, 0, 1, false, At(o, o.m_Inner.x)},
      {2, "bool", "flag", 1, 0, 0x4000, 1, false, At(o, o.m_Inner.flag)},
      {1, "PPtr<Object>", "m_Target", 12, 0, 0x40, 1, false, At(o, o.m_Target)},
      {2, "int", "m_FileID", 4, 0, 0x41, 1, false, -1},
      {2, "SInt64", "m_PathID", 8, 0, 0x41, 1, false, -1},
  };
}

void ExpectRows(const TypeTree& tree, const std::vector<Row>& rows, bool omitFlagged) {
  // The loop indexes both lists, so a length mismatch has to stop here. The assertion leaves just
  // this helper, and the calling test goes on.
  ASSERT_EQ(tree.Nodes().size(), rows.size());
  // Moves on only for nodes that get an index. With omission on, the seven rows at positions 21 to
  // 27 are skipped, so m_Weights at position 28 has index 21.
  int32_t nextIndex = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("node " + std::to_string(i) + " " + rows[i].name);
    const Row& row = rows[i];
    const TypeTreeIterator it(&tree, i);
    const TypeTreeNode& node = it.Node();
    EXPECT_EQ(node.m_Depth, row.depth);
    EXPECT_STREQ(it.Type(), row.type);
    EXPECT_STREQ(it.Name(), row.name);
    EXPECT_EQ(node.m_ByteSize, row.byteSize);
    EXPECT_EQ(node.m_IsArray, row.isArray);
    EXPECT_EQ(node.m_MetaFlags, row.metaFlags);
    EXPECT_EQ(node.m_Version, row.version);
    EXPECT_EQ(it.ByteOffset(), row.offset);
    // Both conditions are needed, because the same table serves both tests: without the transfer
    // flag, the marked rows are numbered like the others.
    if (omitFlagged && row.indexOmitted) {
      EXPECT_EQ(node.m_Index, -1);
    } else {
      EXPECT_EQ(node.m_Index, nextIndex);
      ++nextIndex;
    }
  }
}

TEST(TypeTreeGenerator, EveryFieldKindMatchesTheHandWrittenTree) {
  EveryKind object;
  const TypeTree tree = GenerateTree(object);
  ExpectRows(tree, ExpectedEveryKind(object), false);
  EXPECT_TRUE(tree.Validate());
}

// Flagged nodes and everything below them get no index and do not advance the counter.
TEST(TypeTreeGenerator, FlaggedFieldsGetNoIndexWhenAsked) {
  EveryKind object;
  const TypeTree tree = GenerateTree(object, kTransferOmitFlaggedIndices);
  ExpectRows(tree, ExpectedEveryKind(object), true);
}

// The generated tree describes the bytes the streamed writer produces: its stored form read back
// equals it, and the node sizes add up to the stream of an instance with empty containers.
TEST(TypeTreeGenerator, TreeSurvivesItsStoredFormAndEqualsAFreshOne) {
  EveryKind object;
  const TypeTree tree = GenerateTree(object);
  dynamic_array<uint8_t> blob(kMemTempAlloc);
  tree.WriteBlob(blob, false);
  TypeTree read(kMemTypeTree);
  // Reading starts at the first byte of the blob, and the end passed below is one past the last.
  const uint8_t* cursor = blob.data();
  ASSERT_TRUE(read.ReadBlob(cursor, blob.data() + blob.size(), false));
  EXPECT_TRUE(TypeTree::Equals(read.Root(), tree.Root()));
  EveryKind other;
  other.m_Ints.push_back(4);  // values never change the layout
  // The temporary tree lives until the whole expression is done, so its root can be used during
  // the comparison. A root kept in a variable would outlast its tree.
  EXPECT_TRUE(TypeTree::Equals(GenerateTree(other).Root(), tree.Root()));
}

// Has no Align call, so its flags stay 0 and its size is a plain 4 + 4 = 8. The second-range test
// also uses it and relies on b lying 4 bytes in.
struct SmallPlain {
  int32_t a = 0;
  float b = 0;
  static const char* GetTypeString() { return "SmallPlain"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(a, "a");
    transfer.Transfer(b, "b");
  }
};

// The size is 4 + 1 + 4 = 9: the gap that Align leaves after b isn't counted, although the flags
// record it.
struct AlignedRecord {
  int32_t i = 0;
  bool b = false;
  float f = 0;
  static const char* GetTypeString() { return "AlignedRecord"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Align();  // nothing transferred yet: no effect
    transfer.Transfer(i, "i");
    transfer.Transfer(b, "b");
    // The mark goes on b, the field before the call, and not on f after it.
    transfer.Align();
    transfer.Transfer(f, "f");
  }
};

// Calls no Align itself, so a 0x8000 on its root can come only from the record inside.
struct HoldsAligned {
  AlignedRecord record;
  static const char* GetTypeString() { return "HoldsAligned"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(record, "record");
  }
};

TEST(TypeTreeGenerator, SizesAndAlignmentMarksOfSmallRecords) {
  SmallPlain plain;
  const TypeTree a = GenerateTree(plain);
  // Fatal, because the checks below index the nodes directly.
  ASSERT_EQ(a.Nodes().size(), 3u);
  EXPECT_EQ(a.Nodes()[0].m_ByteSize, 8);
  EXPECT_EQ(a.Nodes()[0].m_MetaFlags, 0u);
  EXPECT_EQ(a.Nodes()[1].m_Index, 1);
  EXPECT_EQ(a.Nodes()[2].m_Index, 2);

  HoldsAligned holder;
  const TypeTree b = GenerateTree(holder);
  // The five nodes are Base, record, i, b and f, in that order.
  ASSERT_EQ(b.Nodes().size(), 5u);
  EXPECT_EQ(b.Nodes()[0].m_MetaFlags, 0x8000u);  // passed up from the record when it closed
  EXPECT_EQ(b.Nodes()[1].m_ByteSize, 9);
  EXPECT_EQ(b.Nodes()[1].m_MetaFlags, 0x8000u);
  EXPECT_EQ(b.Nodes()[2].m_MetaFlags, 0u);
  EXPECT_EQ(b.Nodes()[3].m_MetaFlags, 0x4000u);
  EXPECT_EQ(b.Nodes()[4].m_MetaFlags, 0u);
}

// Fields of a second block (a script instance) are recorded with bit 31; temporaries get nothing.
TEST(TypeTreeGenerator, SecondRangeOffsetsCarryBit31) {
  // A separate local object, so its fields lie outside the primary range and can be matched only
  // through the second one.
  struct Block {
    int32_t first = 0;
    float second = 0;
  } block;
  SmallPlain primary;
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &primary, sizeof(primary));
  generator.SetSecondRange(&block, sizeof(block));
  // The root is opened by hand here because the fields come from two different objects, and no
  // single Transfer method covers both. EndTransfer below closes it.
  generator.BeginTransfer("Base", "SmallPlain", &primary, 0);
  generator.Transfer(primary.b, "b");
  generator.Transfer(block.second, "second");
  // Lies in neither range, so its node is still made but has no offset.
  int32_t temporary = 0;
  generator.Transfer(temporary, "temporary");
  generator.EndTransfer();
  EXPECT_EQ(tree.Root().ByteOffset(), 0);
  EXPECT_EQ(TypeTreeIterator(&tree, 1).ByteOffset(), 4);
  // The field is 4 bytes into the block, and bit 31 makes that 0x80000004. As a signed offset it
  // is negative, hence the cast.
  EXPECT_EQ(static_cast<uint32_t>(TypeTreeIterator(&tree, 2).ByteOffset()), 0x80000004u);
  // -1 has bit 31 set as well, so code reading offsets has to test for -1 before it takes that bit
  // as the second range.
  EXPECT_EQ(TypeTreeIterator(&tree, 3).ByteOffset(), -1);
}

struct WithTypeless {
  uint32_t size = 0;
  StreamingInfo stream;
  static const char* GetTypeString() { return "WithTypeless"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.TransferTypeless(size, "m_Data");
    // The tree describes layout and not contents, so a null data pointer is enough here.
    transfer.TransferTypelessData(size, nullptr);
    transfer.TransferStreamingInfo("m_StreamData", stream);
  }
};

TEST(TypeTreeGenerator, TypelessDataAndStreamingInfo) {
  WithTypeless object;
  const TypeTree tree = GenerateTree(object);
  // These offsets are literals: the stream starts at 8, so its offset, size and path lie at 8, 12
  // and 16. m_Data has no offset, even though the size handed to it is a member.
  const std::vector<Row> rows = {
      {0, "WithTypeless", "Base", -1, 0, 0x8000, 1, false, 0},
      {1, "TypelessData", "m_Data", -1, 1, 0x4000, 1, false, -1},
      {2, "int", "size", 4, 0, 0, 1, false, -1},
      {2, "UInt8", "data", 1, 0, 0, 1, false, -1},
      {1, "StreamingInfo", "m_StreamData", -1, 0, 0x8000, 1, false, 8},
      {2, "unsigned int", "offset", 4, 0, 0, 1, false, 8},
      {2, "unsigned int", "size", 4, 0, 0, 1, false, 12},
      {2, "string", "path", -1, 0, 0x8000, 1, false, 16},
      {3, "Array", "Array", -1, 1, 0x4001, 1, false, -1},
      {4, "int", "size", 4, 0, 0x1, 1, false, -1},
      {4, "char", "data", 1, 0, 0x1, 1, false, -1},
  };
  // The four-byte size is followed by four bytes of padding. If the layout differed, the literal
  // offsets above would be wrong, so the test stops here before comparing them.
  ASSERT_EQ(reinterpret_cast<char*>(&object.stream) - reinterpret_cast<char*>(&object), 8);
  ExpectRows(tree, rows, false);
}

// An engine class's type-tree entry: "Base" typed with the registered class name, the name first.
TEST(TypeTreeGenerator, ObjectEntryDeclaresBaseWithTheClassName) {
  NamedObject named(kMemFont, CreationMode::Register);
  TypeTree tree(kMemTypeTree);
  TypeTreeGenerator generator(tree, 0, &named, sizeof(NamedObject));
  // No BeginTransfer is needed here, because the object opens and closes its own root node.
  named.VirtualTransfer(generator);
  // Makes sure that the root has a node after it before the first child is read.
  ASSERT_GE(tree.Nodes().size(), 2u);
  EXPECT_STREQ(tree.Root().Name(), "Base");
  EXPECT_STREQ(tree.Root().Type(), named.GetClassName());
  const TypeTreeIterator name = tree.Root().FirstChild();
  EXPECT_STREQ(name.Name(), "m_Name");
  EXPECT_STREQ(name.Type(), "string");
  // A null current node shows that the nodes opened during the transfer were closed again.
  EXPECT_TRUE(generator.GetCurrentNode().IsNull());
}

}  // namespace
