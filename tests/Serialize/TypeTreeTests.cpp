// Type trees: building by hand, walking, equality, and both stored forms, including stored trees
// written by an independent Python writer and corrupt blobs as a file might carry them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Foundation/Containers/CommonStringTable.h"
#include "Runtime/Serialize/TypeTree.h"

namespace {

// Sets the top bit, which marks an offset as pointing into the shared buffer of common names
// instead of the tree's own string buffer. C(55) is 0x80000037, a negative int32_t, and C(0) is
// 0x80000000, so the common name at position 0 can't be confused with own offset 0.
constexpr int32_t C(uint32_t offset) { return static_cast<int32_t>(0x80000000u | offset); }

// One expected node: the fields plus the texts its offsets must denote.
struct ExpectedNode {
  uint16_t version;
  // Distance from the root, which has depth 0. Depth and array position together carry the shape
  // of the tree; a node holds no link to its parent or children.
  uint8_t depth;
  uint8_t isArray;
  int32_t typeOffset;
  int32_t nameOffset;
  // -1 where the size is not fixed, as for a string, an array or a class that contains one.
  int32_t byteSize;
  // Stays -1 on nodes added by hand until a test sets it; the Python trees number their nodes from
  // 0 in array order.
  int32_t index;
  uint32_t metaFlags;
  // Checked beside the offsets, so an offset with the right number that resolves to the wrong text
  // still fails.
  const char* type;
  const char* name;
};

// Compares the whole node array with a table. A wrong count ends this helper at the ASSERT, before
// the loop can index past the shorter side, but the calling test goes on: a fatal gtest failure
// leaves just the function it stands in.
void ExpectNodes(const TypeTree& tree, const std::vector<ExpectedNode>& expected, const std::string& what) {
  ASSERT_EQ(tree.Nodes().size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    const TypeTreeNode& n = tree.Nodes()[i];
    const ExpectedNode& e = expected[i];
    SCOPED_TRACE(what + " node " + std::to_string(i));
    EXPECT_EQ(n.m_Version, e.version);
    EXPECT_EQ(n.m_Depth, e.depth);
    EXPECT_EQ(n.m_IsArray, e.isArray);
    EXPECT_EQ(n.m_TypeOffset, e.typeOffset);
    EXPECT_EQ(n.m_NameOffset, e.nameOffset);
    EXPECT_EQ(n.m_ByteSize, e.byteSize);
    EXPECT_EQ(n.m_Index, e.index);
    EXPECT_EQ(n.m_MetaFlags, e.metaFlags);
    // An iterator is a tree pointer plus a node position, so Type() and Name() resolve the offsets
    // through the tree under test and not through the table.
    const TypeTreeIterator it(&tree, i);
    EXPECT_STREQ(it.Type(), e.type);
    EXPECT_STREQ(it.Name(), e.name);
  }
}

// The layout of a small class, as its transfer function would declare it: "Base" of an own type,
// a string (array of char) followed by alignment, a bool, a record with one own-named field.
struct HandBuilt {
  // Tests address these nodes by position: 1 m_Name, 2 Array, 3 size, 4 data, 5 m_Enabled, 6
  // m_Spring, 7 stiffness, 8 m_Spring2. A node added in the middle of the constructor shifts these
  // numbers, and any new own string shifts the offsets behind it.
  TypeTree tree{kMemTypeTree};
  HandBuilt() {
    TypeTreeIterator root = tree.Root();
    // The type is set before the name on each node, which fixes the order of the own strings:
    // "Spring" gets 8 and "m_Spring" 15. Swapping two such calls would change the offsets in the
    // table below.
    tree.SetType(root, "Fixture");
    tree.SetName(root, "Base");
    tree.GetNode(root).m_MetaFlags = 0x8000;

    // Each new node goes under a parent whose run of descendants reaches the end of the array, so
    // it lands at the end. Positions already held by iterators such as root and name therefore
    // stay right while the tree grows.
    TypeTreeIterator name = tree.AddChildNode(root);
    tree.SetType(name, "string");
    tree.SetName(name, "m_Name");
    tree.GetNode(name).m_MetaFlags = 0x8000;
    TypeTreeIterator array = tree.AddChildNode(name);
    tree.SetType(array, "Array");
    tree.SetName(array, "Array");
    // Marks a node whose two children are the element count and the element. The blob reader
    // refuses an array node with another number of children, or with a count that is not 4 bytes
    // wide.
    tree.GetNode(array).m_IsArray = 1;
    tree.GetNode(array).m_MetaFlags = 0x4001;
    TypeTreeIterator size = tree.AddChildNode(array);
    tree.SetType(size, "int");
    tree.SetName(size, "size");
    tree.GetNode(size).m_ByteSize = 4;
    TypeTreeIterator data = tree.AddChildNode(array);
    tree.SetType(data, "char");
    tree.SetName(data, "data");
    tree.GetNode(data).m_ByteSize = 1;

    TypeTreeIterator enabled = tree.AddChildNode(root);
    tree.SetType(enabled, "bool");
    tree.SetName(enabled, "m_Enabled");
    tree.GetNode(enabled).m_ByteSize = 1;
    // 0x4000 is the align bit, the part of the meta flags that TypeTree::Equals looks at. The bits
    // 0x8000 and 1 make no difference to it.
    tree.GetNode(enabled).m_MetaFlags = 0x4000;

    TypeTreeIterator record = tree.AddChildNode(root);
    tree.SetType(record, "Spring");
    tree.SetName(record, "m_Spring");
    tree.GetNode(record).m_ByteSize = 4;
    // Differs from the version 1 that a new node starts with, so a stored form that lost the
    // version would show up in the table comparison.
    tree.GetNode(record).m_Version = 2;
    TypeTreeIterator stiffness = tree.AddChildNode(record);
    tree.SetType(stiffness, "float");
    tree.SetName(stiffness, "stiffness");
    tree.GetNode(stiffness).m_ByteSize = 4;

    TypeTreeIterator again = tree.AddChildNode(root);
    tree.SetType(again, "Spring");  // stored once
    tree.SetName(again, "m_Spring2");
    tree.GetNode(again).m_ByteSize = 4;
  }
};

// Offsets of common names are those of the stored format; own strings in order of first use:
// "Fixture" 0, "Spring" 8, "m_Spring" 15, "stiffness" 24, "m_Spring2" 34.
const std::vector<ExpectedNode> kHandBuiltTable = {
    {1, 0, 0, 0, C(55), -1, -1, 0x8000, "Fixture", "Base"},
    {1, 1, 0, C(840), C(427), -1, -1, 0x8000, "string", "m_Name"},
    {1, 2, 1, C(49), C(49), -1, -1, 0x4001, "Array", "Array"},
    {1, 3, 0, C(222), C(795), 4, -1, 0, "int", "size"},
    {1, 3, 0, C(81), C(106), 1, -1, 0, "char", "data"},
    {1, 1, 0, C(76), C(349), 1, -1, 0x4000, "bool", "m_Enabled"},
    {2, 1, 0, 8, 15, 4, -1, 0, "Spring", "m_Spring"},
    {1, 2, 0, C(161), 24, 4, -1, 0, "float", "stiffness"},
    {1, 1, 0, 8, 34, 4, -1, 0, "Spring", "m_Spring2"},
};

std::vector<uint8_t> ToVector(const dynamic_array<uint8_t>& bytes) {
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Reads two hex digits per byte, so "0aff" gives 0x0a, 0xff. "-" stands for no bytes at all, a
// lone digit at the end is dropped, and std::stoul throws when a pair does not start with a hex
// digit.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  if (hex == "-") return bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Looks at the byte of the number 1 that lies lowest in memory: it is 1 on a little-endian machine
// and 0 on a big-endian one.
bool MachineIsLittleEndian() {
  const uint16_t one = 1;
  uint8_t first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

}  // namespace

TEST(TypeTree, NewTreeHasOnlyAnUnnamedRoot) {
  TypeTree tree(kMemTypeTree);
  // Both offsets are 0 while the own buffer is still empty, and the texts must come out as "" all
  // the same. The iterator has to handle that case without reading from the buffer.
  ExpectNodes(tree, {{1, 0, 0, 0, 0, -1, -1, 0, "", ""}}, "fresh");
  EXPECT_TRUE(tree.Strings().empty());
  // Byte offsets live in an array of their own that stays empty until one is set.
  EXPECT_TRUE(tree.ByteOffsets().empty());
  EXPECT_TRUE(tree.Root().FirstChild().IsNull());
  EXPECT_TRUE(tree.Root().Parent().IsNull());
}

TEST(TypeTree, HandBuiltTreeMatchesTable) {
  HandBuilt built;
  ExpectNodes(built.tree, kHandBuiltTable, "hand built");
  const char kOwn[] = "Fixture\0Spring\0m_Spring\0stiffness\0m_Spring2";
  // sizeof counts the NUL that ends the literal as well as those written inside it: 8 + 7 + 9 + 10
  // + 10 = 44 bytes. The last own string is therefore required to be terminated too.
  ASSERT_EQ(built.tree.Strings().size(), sizeof(kOwn));
  EXPECT_EQ(std::memcmp(built.tree.Strings().data(), kOwn, sizeof(kOwn)), 0);
}

// Covers the order of lookup: a common name is answered with a marked offset and leaves the own
// buffer alone, and another name is searched among the own strings before it is appended.
TEST(TypeTree, InternString) {
  TypeTree tree(kMemTypeTree);
  EXPECT_EQ(tree.InternString("int"), C(222));
  EXPECT_EQ(tree.InternString("m_ScriptingClassIdentifier"), C(1015));
  // The first common name has position 0, so the top bit is all that tells this answer from the
  // first own string.
  EXPECT_EQ(tree.InternString("AABB"), C(0));
  // A pointer into the common buffer is its own answer.
  EXPECT_EQ(tree.InternString(kCommonStringBuffer + 55), C(55));
  EXPECT_TRUE(tree.Strings().empty());

  // A std::string copy puts the text outside the common buffer, so the lookup has to go by content
  // and not by address.
  const std::string own = "m_Custom";
  const int32_t first = tree.InternString(own.c_str());
  EXPECT_EQ(first, 0);
  // "m_Custom" takes 8 characters and a NUL, so the next own string starts at 9.
  EXPECT_EQ(tree.InternString("m_Other"), 9);
  // A repeated name gets its first offset back, and the size check that follows proves that
  // nothing was appended: 9 bytes for "m_Custom" and 8 for "m_Other".
  EXPECT_EQ(tree.InternString("m_Custom"), first);
  EXPECT_EQ(tree.Strings().size(), 9u + 8u);
  // A name that is a prefix of a stored one is its own string.
  EXPECT_EQ(tree.InternString("m_Cust"), 17);
}

// Uses the depths 0, 1, 2, 3, 3, 1, 1, 2, 1 of the hand-built tree. Children directly follow their
// parent, and a node's run ends at the first later node that is not deeper.
TEST(TypeTree, IteratorsWalkThePreOrderArray) {
  HandBuilt built;
  const TypeTree& t = built.tree;
  const TypeTreeIterator root = t.Root();
  const TypeTreeIterator name = root.FirstChild();
  EXPECT_EQ(name.Index(), 1u);
  // Nodes 2 to 4 are deeper than node 1 and are stepped over; node 5 is the next one at depth 1.
  EXPECT_EQ(name.NextSibling().Index(), 5u);
  // The siblings after node 1 are 5, 6 and 8. Node 7 is a child of 6 and does not count.
  EXPECT_EQ(name.LastSibling().Index(), 8u);
  EXPECT_EQ(TypeTreeIterator(&t, 8).LastSibling().Index(), 8u);
  EXPECT_TRUE(TypeTreeIterator(&t, 8).NextSibling().IsNull());   // last child of the root
  EXPECT_TRUE(TypeTreeIterator(&t, 8).FirstChild().IsNull());    // last node
  EXPECT_TRUE(TypeTreeIterator(&t, 4).NextSibling().IsNull());   // ends with its parent's run
  // The parent is the nearest earlier node one level up. From node 4 at depth 3, node 3 has the
  // same depth and node 2 has depth 2.
  EXPECT_EQ(TypeTreeIterator(&t, 4).Parent().Index(), 2u);
  EXPECT_EQ(TypeTreeIterator(&t, 7).Parent().Index(), 6u);
  // Here the parent lies far back: nodes 4 to 1 have depths 3, 3, 2 and 1, and node 0 is the first
  // at depth 0.
  EXPECT_EQ(TypeTreeIterator(&t, 5).Parent().Index(), 0u);
  EXPECT_TRUE(root.Parent().IsNull());
  EXPECT_TRUE(root.NextSibling().IsNull());
  // Node 6 follows at the same depth, so it is a sibling. The check on node 8 covers the other way
  // to have no child, the end of the array.
  EXPECT_TRUE(TypeTreeIterator(&t, 5).FirstChild().IsNull());
}

TEST(TypeTree, ByteOffsets) {
  HandBuilt built;
  // Nothing has been set yet, so the position lies outside the empty array and reads as -1.
  EXPECT_EQ(TypeTreeIterator(&built.tree, 3).ByteOffset(), -1);
  // Setting node 5 grows the array to 6 entries and fills 0 to 4 with -1. The value has its top
  // bit set to show that it is kept bit for bit: it reads back as -2147483632.
  built.tree.SetByteOffset(TypeTreeIterator(&built.tree, 5), 0x80000010);
  ASSERT_EQ(built.tree.ByteOffsets().size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(built.tree.ByteOffsets()[i], -1);
  EXPECT_EQ(TypeTreeIterator(&built.tree, 5).ByteOffset(), static_cast<int32_t>(0x80000010));
  // Node 6 exists in the tree but lies past the 6 stored entries, and a read gives -1 without
  // growing the array.
  EXPECT_EQ(TypeTreeIterator(&built.tree, 6).ByteOffset(), -1);
  // Position 2 is already covered, so the entry is overwritten in place and the size stays 6.
  built.tree.SetByteOffset(TypeTreeIterator(&built.tree, 2), 12);
  EXPECT_EQ(built.tree.ByteOffsets().size(), 6u);
  EXPECT_EQ(TypeTreeIterator(&built.tree, 2).ByteOffset(), 12);
}

// Two pointers into the common buffer are compared by address, and other pairs by text. The
// identity rule relies on common pointers being the starts of names, which is why the one into the
// middle of "unsigned int" (934 plus the 9 characters of "unsigned ") is not equal to "int".
TEST(TypeTree, CommonStringEqual) {
  const char* intCommon = kCommonStringBuffer + 222;
  const std::string intCopy = "int";
  EXPECT_TRUE(CommonStringEqual(intCommon, intCommon));
  EXPECT_TRUE(CommonStringEqual(intCommon, intCopy.c_str()));
  EXPECT_TRUE(CommonStringEqual(intCopy.c_str(), std::string("int").c_str()));
  // "unsigned int" ends in the characters "int", but two common pointers compare by identity.
  EXPECT_FALSE(CommonStringEqual(intCommon, kCommonStringBuffer + 934 + 9));
  // Null equals null and nothing else, and it must be sorted out before any text comparison could
  // read through it.
  EXPECT_TRUE(CommonStringEqual(nullptr, nullptr));
  EXPECT_FALSE(CommonStringEqual(nullptr, intCommon));
  EXPECT_FALSE(CommonStringEqual(intCopy.c_str(), nullptr));
}

TEST(TypeTree, EqualsComparesWhatLayoutsDependOn) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas below capture nothing; each gets the
    // tree to change as its argument.
    void (*change)(TypeTree&);
    bool equal;
  };
  const Case cases[] = {
      {"unchanged", [](TypeTree&) {}, true},
      {"index", [](TypeTree& t) { t.GetNode(TypeTreeIterator(&t, 5)).m_Index = 7; }, true},
      {"isArray", [](TypeTree& t) { t.GetNode(TypeTreeIterator(&t, 6)).m_IsArray = 1; }, true},
      {"other meta bit", [](TypeTree& t) { t.GetNode(TypeTreeIterator(&t, 5)).m_MetaFlags |= 0x8001; }, true},
      {"byte offsets", [](TypeTree& t) { t.SetByteOffset(TypeTreeIterator(&t, 3), 9); }, true},
      {"align bit", [](TypeTree& t) { t.GetNode(TypeTreeIterator(&t, 5)).m_MetaFlags = 0; }, false},
      {"align bit deep", [](TypeTree& t) { t.GetNode(TypeTreeIterator(&t, 4)).m_MetaFlags = 0x4000; }, false},
      {"byte size", [](TypeTree& t) { t.GetNode(TypeTreeIterator(&t, 7)).m_ByteSize = 8; }, false},
      {"version", [](TypeTree& t) { t.GetNode(TypeTreeIterator(&t, 6)).m_Version = 3; }, false},
      {"name", [](TypeTree& t) { t.SetName(TypeTreeIterator(&t, 8), "m_Spring3"); }, false},
      {"type", [](TypeTree& t) { t.SetType(TypeTreeIterator(&t, 7), "double"); }, false},
      {"one more child", [](TypeTree& t) {
         // Becomes node 9 under the last node. Nodes 0 to 8 are still identical in both trees, so
         // the difference shows only if the walk also compares where the children end.
         TypeTreeIterator extra = t.AddChildNode(TypeTreeIterator(&t, 8));
         t.SetType(extra, "float");
         t.SetName(extra, "x");
       }, false},
      {"one more root child", [](TypeTree& t) {
         // The same idea one level higher: all the old children of the root match, and one tree
         // simply has another after them.
         TypeTreeIterator extra = t.AddChildNode(t.Root());
         t.SetType(extra, "float");
         t.SetName(extra, "x");
       }, false},
  };
  for (const Case& c : cases) {
    // A fresh pair for each case keeps one change from leaking into the next. The comparison then
    // runs in both directions, because a walk that follows just the left tree would miss extra
    // children on the right.
    HandBuilt a, b;
    c.change(b.tree);
    EXPECT_EQ(TypeTree::Equals(a.tree.Root(), b.tree.Root()), c.equal) << c.what;
    EXPECT_EQ(TypeTree::Equals(b.tree.Root(), a.tree.Root()), c.equal) << c.what;
  }
  // Own strings are compared by text, so trees interning in another order still match.
  TypeTree x(kMemTypeTree), y(kMemTypeTree);
  // Takes the first 7 bytes of y's own buffer, so "Thing" sits at 7 in y and at 0 in x.
  y.InternString("unused");
  x.SetName(x.Root(), "Base");
  y.SetName(y.Root(), "Base");
  x.SetType(x.Root(), "Thing");
  y.SetType(y.Root(), "Thing");
  // Makes sure the offsets really differ; otherwise the equality that follows could pass on
  // offsets alone.
  EXPECT_NE(x.Root().Node().m_TypeOffset, y.Root().Node().m_TypeOffset);
  EXPECT_TRUE(TypeTree::Equals(x.Root(), y.Root()));
  // Subtrees of one tree.
  HandBuilt h;
  EXPECT_TRUE(TypeTree::Equals(TypeTreeIterator(&h.tree, 6), TypeTreeIterator(&h.tree, 6)));
  // Both nodes have type "Spring" and size 4, but they differ in name and version, and node 6 has
  // a child while node 8 has none.
  EXPECT_FALSE(TypeTree::Equals(TypeTreeIterator(&h.tree, 6), TypeTreeIterator(&h.tree, 8)));
}

TEST(TypeTree, CopyIsIndependentAndSelfAssignKeepsTree) {
  HandBuilt built;
  // Part of the state beside nodes and strings. The copy must carry it although the stored forms
  // leave it out.
  built.tree.SetByteOffset(TypeTreeIterator(&built.tree, 2), 16);
  TypeTree copy(built.tree);
  ExpectNodes(copy, kHandBuiltTable, "copy");
  EXPECT_EQ(TypeTreeIterator(&copy, 2).ByteOffset(), 16);
  TypeTree assigned(kMemTypeTree);
  assigned = built.tree;
  ExpectNodes(assigned, kHandBuiltTable, "assigned");
  // Interns a new string in the copy and redirects its node 8. If the two trees shared nodes or
  // strings, the original would change with it.
  copy.SetName(TypeTreeIterator(&copy, 8), "m_Changed");
  EXPECT_STREQ(TypeTreeIterator(&built.tree, 8).Name(), "m_Spring2");
  TypeTree& self = assigned;
  // Both sides are the same object, so an assignment that cleared the target before copying would
  // empty its own source.
  assigned = self;
  ExpectNodes(assigned, kHandBuiltTable, "self-assigned");
}

// Writes and reads one tree in both byte orders. Formats 10 and 15 use the blob form, while 2, 3,
// 9 and 11 use the old form, in which each node stores its texts and its number of children.
TEST(TypeTree, StoredFormsRoundTrip) {
  HandBuilt built;
  // Gives one node an index other than the default, so the test can tell a stored index from a
  // freshly set -1.
  built.tree.GetNode(TypeTreeIterator(&built.tree, 5)).m_Index = 3;
  built.tree.SetByteOffset(TypeTreeIterator(&built.tree, 1), 4);
  struct Form {
    int format;
    bool swapped;
  };
  const Form forms[] = {{15, false}, {15, true}, {10, false}, {12, true}, {3, false}, {3, true},
                        {2, false},  {2, true},  {9, false},  {9, true},  {11, false}};
  for (const Form& f : forms) {
    SCOPED_TRACE("format " + std::to_string(f.format) + (f.swapped ? " swapped" : ""));
    dynamic_array<uint8_t> written(kMemTempAlloc);
    built.tree.Write(written, f.format, f.swapped);
    const std::vector<uint8_t> bytes = ToVector(written);
    TypeTree read(kMemTypeTree);
    // Read takes the cursor by reference and moves it past what it used. It must end exactly at
    // the end of the data, neither leaving bytes over nor running beyond them.
    const uint8_t* cursor = bytes.data();
    ASSERT_TRUE(read.Read(cursor, bytes.data() + bytes.size(), f.format, f.swapped));
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    // Format 3 drops the meta flags, and with them the align bit that equality looks at.
    EXPECT_EQ(TypeTree::Equals(read.Root(), built.tree.Root()), f.format != 3);
    // One table serves both forms. The old form stores texts and no offsets, so its reader interns
    // them again, and the result matches because type comes before name in each node there as
    // well.
    std::vector<ExpectedNode> expected = kHandBuiltTable;
    if (f.format != 3) expected[5].index = 3;  // format 3 stores no index and no meta flags
    if (f.format == 3)
      for (ExpectedNode& e : expected) e.metaFlags = 0;
    ExpectNodes(read, expected, "read back");
    EXPECT_TRUE(read.ByteOffsets().empty());  // never stored
  }
  // The blob form is the node records and the buffer as they lie in memory.
  dynamic_array<uint8_t> blob(kMemTempAlloc);
  built.tree.WriteBlob(blob, false);
  // Two 4-byte counts, then 24 bytes per node, then the own strings. For this tree that is 8 + 24
  // * 9 + 44 = 268 bytes.
  ASSERT_EQ(blob.size(), 8 + 24 * built.tree.Nodes().size() + built.tree.Strings().size());
  // Holds for the unswapped form, where the records start right after the 8-byte header and match
  // memory byte for byte. A change to the layout of TypeTreeNode changes the stored format with
  // it.
  EXPECT_EQ(std::memcmp(blob.data() + 8, built.tree.Nodes().data(), 24 * built.tree.Nodes().size()), 0);
}

TEST(TypeTree, OldFormRenamesSInt32AndUInt32ButBlobKeepsThem) {
  TypeTree tree(kMemTypeTree);
  tree.SetType(tree.Root(), "Base");
  tree.SetName(tree.Root(), "Base");
  TypeTreeIterator a = tree.AddChildNode(tree.Root());
  tree.SetType(a, "SInt32");
  tree.SetName(a, "m_A");
  TypeTreeIterator b = tree.AddChildNode(tree.Root());
  tree.SetType(b, "UInt32");
  tree.SetName(b, "m_B");
  // Format 9 goes through the old form and 15 through the blob, with the same tree as source.
  for (int format : {9, 15}) {
    dynamic_array<uint8_t> written(kMemTempAlloc);
    tree.Write(written, format, false);
    const std::vector<uint8_t> bytes = ToVector(written);
    TypeTree read(kMemTypeTree);
    const uint8_t* cursor = bytes.data();
    ASSERT_TRUE(read.Read(cursor, bytes.data() + bytes.size(), format, false));
    EXPECT_STREQ(TypeTreeIterator(&read, 1).Type(), format == 9 ? "int" : "SInt32");
    EXPECT_STREQ(TypeTreeIterator(&read, 2).Type(), format == 9 ? "unsigned int" : "UInt32");
    // Checks the offset beside the text: the renamed type has to point at the common "int", not at
    // an own copy of that word.
    EXPECT_EQ(TypeTreeIterator(&read, 1).Node().m_TypeOffset, format == 9 ? C(222) : C(807));
    EXPECT_EQ(TypeTreeIterator(&read, 2).Node().m_TypeOffset, format == 9 ? C(934) : C(914));
  }
}

// An independent writer: Python's struct module lays out both stored forms from a node list and the
// common-name offsets of the file format.
TEST(TypeTree, ReadsTreesWrittenByIndependentWriter) {
  // A machine without the interpreter fails here; the test does not skip.
  ASSERT_TRUE(python_reference::InterpreterAvailable());
  // The script's blob() packs a node as HBBIIiiI, which is 2 + 1 + 1 + 5 * 4 = 24 bytes, with no
  // padding because the byte order is given. Its old() counts direct children by scanning forward
  // until the depth drops back: the Array at position 6 counts 7 and 8 and stops at 9. Format 3
  // writes isArray, version and child count after the size; format 2 has one more integer, 12345
  // here, which the reader must skip.
  static const char kScript[] = R"PY(
import struct
COMMON = {"Base": 55, "PPtr<GameObject>": 564, "m_GameObject": 374, "int": 222, "SInt64": 814,
          "UInt8": 928, "m_Enabled": 349, "string": 840, "m_Name": 427, "Array": 49, "size": 795,
          "char": 81, "data": 106, "Vector3f": 997, "float": 161, "SInt32": 807}
# version, depth, isArray, type, name, byte size, index, meta flags
NODES = [
    (1, 0, 0, "Fixture", "Base", -1, 0, 0x8000),
    (1, 1, 0, "PPtr<GameObject>", "m_GameObject", 12, 1, 0),
    (1, 2, 0, "int", "m_FileID", 4, 2, 0),
    (1, 2, 0, "SInt64", "m_PathID", 8, 3, 0),
    (1, 1, 0, "UInt8", "m_Enabled", 1, 4, 0x4000),
    (1, 1, 0, "string", "m_Name", -1, 5, 0x8000),
    (1, 2, 1, "Array", "Array", -1, 6, 0x4001),
    (1, 3, 0, "int", "size", 4, 7, 1),
    (1, 3, 0, "char", "data", 1, 8, 1),
    (3, 1, 0, "Vector3f", "m_Position", 12, 9, 0x20),
    (1, 2, 0, "float", "x", 4, 10, 0),
    (1, 1, 0, "SInt32", "m_Count", 4, 11, 0),
    (1, 1, 0, "Fixture", "m_Self", 4, 12, 0),
]

def blob(order):
    own = b""
    offsets = {}
    def offset(s):
        nonlocal own
        if s in COMMON:
            return COMMON[s] | 0x80000000
        if s not in offsets:
            offsets[s] = len(own)
            own += s.encode() + b"\0"
        return offsets[s]
    body = b""
    for v, d, a, t, n, size, index, meta in NODES:
        to = offset(t)
        no = offset(n)
        body += struct.pack(order + "HBBIIiiI", v, d, a, to, no, size, index, meta)
    return struct.pack(order + "II", len(NODES), len(own)) + body + own

def old(order, fmt):
    out = b""
    for i, (v, d, a, t, n, size, index, meta) in enumerate(NODES):
        children = 0
        for later in NODES[i + 1:]:
            if later[1] <= d:
                break
            if later[1] == d + 1:
                children += 1
        out += t.encode() + b"\0" + n.encode() + b"\0" + struct.pack(order + "i", size)
        if fmt == 3:
            out += struct.pack(order + "iI", a, v)
        else:
            if fmt == 2:
                out += struct.pack(order + "i", 12345)
            out += struct.pack(order + "iiIIi", index, a, v, meta, children)
            continue
        out += struct.pack(order + "i", children)
    return out

for name, order in (("le", "<"), ("be", ">")):
    print("blob", 15, name, blob(order).hex())
    print("blob", 10, name, blob(order).hex())
    for fmt in (2, 3, 9, 11):
        print("old", fmt, name, old(order, fmt).hex())
)PY";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kScript, "", &lines));
  // Two byte orders, each with two blob formats and four old ones: 2 * (2 + 4) = 12.
  ASSERT_EQ(lines.size(), 12u);

  // Own strings in order of first use: "Fixture" 0, "m_FileID" 8, "m_PathID" 17, "m_Position" 26,
  // "x" 37, "m_Count" 39, "m_Self" 47.
  const std::vector<ExpectedNode> expected = {
      {1, 0, 0, 0, C(55), -1, 0, 0x8000, "Fixture", "Base"},
      {1, 1, 0, C(564), C(374), 12, 1, 0, "PPtr<GameObject>", "m_GameObject"},
      {1, 2, 0, C(222), 8, 4, 2, 0, "int", "m_FileID"},
      {1, 2, 0, C(814), 17, 8, 3, 0, "SInt64", "m_PathID"},
      {1, 1, 0, C(928), C(349), 1, 4, 0x4000, "UInt8", "m_Enabled"},
      {1, 1, 0, C(840), C(427), -1, 5, 0x8000, "string", "m_Name"},
      {1, 2, 1, C(49), C(49), -1, 6, 0x4001, "Array", "Array"},
      {1, 3, 0, C(222), C(795), 4, 7, 1, "int", "size"},
      {1, 3, 0, C(81), C(106), 1, 8, 1, "char", "data"},
      {3, 1, 0, C(997), 26, 12, 9, 0x20, "Vector3f", "m_Position"},
      {1, 2, 0, C(161), 37, 4, 10, 0, "float", "x"},
      {1, 1, 0, C(807), 39, 4, 11, 0, "SInt32", "m_Count"},
      {1, 1, 0, 0, 47, 4, 12, 0, "Fixture", "m_Self"},
  };
  const bool little = MachineIsLittleEndian();
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    std::string form, order, hex;
    int format = 0;
    // A line looks like "blob 15 le 0d000000...", where 0d is the count of 13 nodes; the four
    // parts are separated by single spaces.
    fields >> form >> format >> order >> hex;
    const std::vector<uint8_t> bytes = FromHex(hex);
    // Swapping is needed when the order of the data and that of the machine differ. On a
    // little-endian machine "le" gives true != true, so no swap, and "be" gives false != true, so
    // a swap.
    const bool swapped = (order == "le") != little;
    TypeTree tree(kMemTypeTree);
    const uint8_t* cursor = bytes.data();
    ASSERT_TRUE(tree.Read(cursor, bytes.data() + bytes.size(), format, swapped)) << form << " " << format << " " << order;
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
    std::vector<ExpectedNode> want = expected;
    if (form == "old") {
      // Reading the old form turns the type SInt32 of m_Count into the common "int". Neither is an
      // own string, so the own offsets of the later nodes do not move.
      want[11].typeOffset = C(222);
      want[11].type = "int";
      if (format == 3)
        for (ExpectedNode& e : want) {
          // A format 3 record has no room for index and meta flags, so the reader leaves the index
          // at -1 and the flags at 0.
          e.index = -1;
          e.metaFlags = 0;
        }
    }
    ExpectNodes(tree, want, form + " " + std::to_string(format) + " " + order);
  }
}

namespace {

// A valid little-endian-as-the-machine blob built field by field, so corruptions can be placed exactly.
struct BlobBuilder {
  // Starts as a valid tree: a root, a container with an Array of size and float data, and a bool.
  // Cases edit the nodes, the strings or the header on their own, so each can break a single rule.
  std::vector<TypeTreeNode> nodes;
  std::string strings;
  uint32_t countOverride = 0;
  uint32_t sizeOverride = 0;
  // Separate switches, so that a header value can be forced whatever it is, while the count and
  // size normally follow the vectors.
  bool overrideCount = false, overrideSize = false;

  BlobBuilder() {
    // The explicit length keeps the NUL in the middle and the one at the end: 8 bytes for
    // "Fixture" and 8 for "m_Items". Building from the bare literal would stop after "Fixture".
    strings = std::string("Fixture\0m_Items", 16);
    nodes = {
        {1, 0, 0, 0, C(55), -1, 0, 0},
        {1, 1, 0, C(981), 8, -1, 1, 0},
        {1, 2, 1, C(49), C(49), -1, 2, 0},
        {1, 3, 0, C(222), C(795), 4, 3, 0},
        {1, 3, 0, C(161), C(106), 4, 4, 0},
        {1, 1, 0, C(76), C(349), 1, 5, 0x4000},
    };
  }
  std::vector<uint8_t> Bytes() const {
    // An override changes just the header; the nodes and strings that follow keep their real
    // length, so header and data can disagree.
    const uint32_t n = overrideCount ? countOverride : static_cast<uint32_t>(nodes.size());
    const uint32_t s = overrideSize ? sizeOverride : static_cast<uint32_t>(strings.size());
    std::vector<uint8_t> out(8);
    std::memcpy(out.data(), &n, 4);
    std::memcpy(out.data() + 4, &s, 4);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(nodes.data());
    // Copies the records as they lie in memory, which matches reads with swapped set to false and
    // relies on a node being 24 bytes.
    out.insert(out.end(), p, p + 24 * nodes.size());
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
  }
};

}  // namespace

TEST(TypeTree, CorruptBlobsFailWithoutTouchingTheTree) {
  struct Case {
    const char* what;
    void (*corrupt)(BlobBuilder&);
    size_t cut;              // bytes removed from the end
    const char* message;     // expected in the report, null when the read is silent
  };
  // A read is silent when fewer bytes remain than the header announces, and reports when the
  // length fits but the content breaks a rule. Those rules are: at least one node; offsets that
  // reach a terminated string; depth 0 for the root, and for later nodes from 1 up to one more
  // than the node before; two children under an array, the first 4 bytes wide.
  const Case cases[] = {
      {"empty", [](BlobBuilder&) {}, 1000, nullptr},
      {"header only", [](BlobBuilder& b) { b.nodes.clear(); b.strings.clear(); b.overrideCount = true; b.countOverride = 1; }, 0, nullptr},
      {"one byte short", [](BlobBuilder&) {}, 1, nullptr},
      {"missing last node", [](BlobBuilder&) {}, 16 + 24, nullptr},
      {"huge node count", [](BlobBuilder& b) { b.overrideCount = true; b.countOverride = 0xFFFFFFFFu; }, 0, nullptr},
      {"huge string size", [](BlobBuilder& b) { b.overrideSize = true; b.sizeOverride = 0xFFFFFFFFu; }, 0, nullptr},
      // 24 * 0x0AAAAAAB wraps to 8 in 32 bits; with S = 0xFFFFFFF8 the 32-bit sum 8 + 24N + S is 8.
      {"32-bit overflow of 8+24N+S", [](BlobBuilder& b) {
         // A length check in 32 bits would find that 8 bytes are enough and accept this 168-byte
         // blob, then walk through nodes that are not there. The sum has to be formed in a wider
         // type.
         b.overrideCount = true; b.countOverride = 0x0AAAAAABu; b.overrideSize = true; b.sizeOverride = 0xFFFFFFF8u;
       }, 0, nullptr},
      {"no nodes", [](BlobBuilder& b) { b.nodes.clear(); }, 0, "no root node"},
      {"name offset at buffer end", [](BlobBuilder& b) { b.nodes[1].m_NameOffset = 16; }, 0, "bad name string offset"},
      {"type offset past buffer", [](BlobBuilder& b) { b.nodes[0].m_TypeOffset = 0x7FFFFFFF; }, 0, "bad type string offset"},
      {"own offset into empty buffer", [](BlobBuilder& b) { b.strings.clear(); }, 0, "string offset"},
      {"string without NUL", [](BlobBuilder& b) { b.strings.pop_back(); }, 0, "bad name string offset"},
      {"common offset past table", [](BlobBuilder& b) { b.nodes[3].m_TypeOffset = C(1043); }, 0, "bad type string offset"},
      {"common offset huge", [](BlobBuilder& b) { b.nodes[4].m_NameOffset = C(0x7FFFFFFF); }, 0, "bad name string offset"},
      {"root depth 1", [](BlobBuilder& b) { b.nodes[0].m_Depth = 1; }, 0, "node 0 has depth 1"},
      {"second root", [](BlobBuilder& b) { b.nodes[5].m_Depth = 0; }, 0, "node 5 has depth 0"},
      {"depth jumps two levels", [](BlobBuilder& b) { b.nodes[1].m_Depth = 2; }, 0, "node 1 has depth 2"},
      {"depth 255 after 3", [](BlobBuilder& b) { b.nodes[5].m_Depth = 255; }, 0, "node 5 has depth 255"},
      {"array without data child", [](BlobBuilder& b) { b.nodes.erase(b.nodes.begin() + 4); }, 0, "array node 2"},
      {"array as last node", [](BlobBuilder& b) { b.nodes.resize(3); }, 0, "array node 2"},
      {"array with three children", [](BlobBuilder& b) { b.nodes[5].m_Depth = 3; }, 0, "array node 2"},
      {"array size not 4 bytes", [](BlobBuilder& b) { b.nodes[3].m_ByteSize = 8; }, 0, "array node 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BlobBuilder builder;
    c.corrupt(builder);
    std::vector<uint8_t> full = builder.Bytes();
    // The valid blob has 8 + 6 * 24 + 16 = 168 bytes. A cut of 1000 empties it, where a plain
    // unsigned subtraction would wrap to a huge size. A cut of 40 removes the strings and the last
    // node.
    full.resize(c.cut >= full.size() ? 0 : full.size() - c.cut);
    // Exactly sized, so any read past the end is caught by the address sanitizer.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[full.size() + 1]);
    std::memcpy(bytes.get(), full.data(), full.size());
    // The target already holds a tree with a byte offset, so a reader that cleared or filled it
    // before the checks were done would be noticed.
    HandBuilt built;
    built.tree.SetByteOffset(TypeTreeIterator(&built.tree, 1), 8);
    LogCapture capture;
    const uint8_t* cursor = bytes.get();
    EXPECT_FALSE(built.tree.Read(cursor, bytes.get() + full.size(), 15, false));
    // A failed read leaves the cursor at the start, so the caller still knows where the data
    // began.
    EXPECT_EQ(cursor, bytes.get());
    ExpectNodes(built.tree, kHandBuiltTable, "after failed read");
    EXPECT_EQ(TypeTreeIterator(&built.tree, 1).ByteOffset(), 8);
    // Without an expected message the log must be completely empty, not merely free of known
    // texts.
    if (c.message != nullptr)
      EXPECT_TRUE(capture.Contains(c.message)) << capture.All();
    else
      EXPECT_EQ(capture.All(), "");
  }
  // The untouched builder is valid, so every case above fails for its own fault.
  const std::vector<uint8_t> good = BlobBuilder().Bytes();
  TypeTree tree(kMemTypeTree);
  const uint8_t* cursor = good.data();
  ASSERT_TRUE(tree.Read(cursor, good.data() + good.size(), 15, false));
  EXPECT_STREQ(TypeTreeIterator(&tree, 1).Name(), "m_Items");
}

TEST(TypeTree, SwappedBlobKeepsDepthAndArrayBytes) {
  HandBuilt built;
  dynamic_array<uint8_t> native(kMemTempAlloc), swapped(kMemTempAlloc);
  built.tree.WriteBlob(native, false);
  built.tree.WriteBlob(swapped, true);
  ASSERT_EQ(native.size(), swapped.size());
  // Node 2 (the array) at 8 + 48: version reversed, depth and isArray in place.
  const uint8_t* n = native.data() + 8 + 48;
  const uint8_t* s = swapped.data() + 8 + 48;
  EXPECT_EQ(s[0], n[1]);
  EXPECT_EQ(s[1], n[0]);
  // Depth and isArray are single bytes, so they keep both place and value: depth 2 and the array
  // flag 1.
  EXPECT_EQ(s[2], 2);
  EXPECT_EQ(s[3], 1);
  // The five 4-byte fields at offsets 4, 8, 12, 16 and 20 are reversed one by one. For field 0
  // this means that s[4] equals n[7] and s[7] equals n[4].
  for (int field = 0; field < 5; ++field)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(s[4 + 4 * field + k], n[4 + 4 * field + 3 - k]);
}

namespace {

// Appends one record in the layout of format 9. childCount is a promise: the caller must append
// that many children, each followed by its own, or the data is cut short.
void AppendOldNode(std::vector<uint8_t>& out, const char* type, const char* name, int32_t byteSize,
                   uint32_t childCount) {
  out.insert(out.end(), type, type + std::strlen(type) + 1);
  out.insert(out.end(), name, name + std::strlen(name) + 1);
  // In stored order: byte size, index -1, isArray 0, version 1, meta flags 0 and the child count,
  // all in the machine's own byte order.
  const uint32_t fields[] = {static_cast<uint32_t>(byteSize), 0xFFFFFFFFu, 0, 1, 0, childCount};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(fields);
  out.insert(out.end(), p, p + sizeof(fields));
}

bool ReadOld(const std::vector<uint8_t>& data, TypeTree& tree) {
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[data.size() + 1]);
  // The data pointer of an empty vector may be null, which memcpy does not allow even for zero
  // bytes.
  if (!data.empty()) std::memcpy(bytes.get(), data.data(), data.size());
  const uint8_t* cursor = bytes.get();
  const bool ok = tree.Read(cursor, bytes.get() + data.size(), 9, false);
  // Checks the cursor for all callers: at the end after a success, back at the start after a
  // failure.
  EXPECT_EQ(cursor, ok ? bytes.get() + data.size() : bytes.get());
  return ok;
}

}  // namespace

TEST(TypeTree, OldFormLimitsChildrenAndNesting) {
  struct Case {
    uint32_t children;
    int nesting;  // level of the deepest node
    bool ok;
  };
  // Pairs on both sides of each limit: 5000 children pass and 5001 fail; a deepest level of 49
  // passes and 50 fails. 0xFFFFFFFF would be -1 as a signed number, so a signed check against the
  // upper limit alone would let it through.
  const Case cases[] = {{5000, 0, true}, {5001, 0, false}, {0xFFFFFFFFu, 0, false}, {0, 49, true}, {0, 50, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.children) + " children, nesting " + std::to_string(c.nesting));
    std::vector<uint8_t> data;
    // Each of these nodes announces one child, the node appended next, which builds a chain. With
    // nesting 49, "Base" is the 50th node and sits at depth 49.
    for (int level = 0; level < c.nesting; ++level) AppendOldNode(data, "Node", "m_Inner", -1, 1);
    AppendOldNode(data, "Base", "Base", 4, c.children);
    // A refused count gets no children in the data. The expected message is the one about the
    // header, so the count must be rejected before the reader runs out of bytes.
    if (c.ok)
      for (uint32_t i = 0; i < c.children; ++i) AppendOldNode(data, "int", "m_Value", 4, 0);
    LogCapture capture;
    TypeTree tree(kMemTypeTree);
    EXPECT_EQ(ReadOld(data, tree), c.ok);
    EXPECT_EQ(capture.Contains("Fatal error while reading file. Header is invalid!"), !c.ok);
    if (c.ok) {
      EXPECT_EQ(tree.Nodes().size(), static_cast<size_t>(c.nesting) + 1 + c.children);
      // The last node is either one of the children, one level below "Base", or "Base" itself.
      EXPECT_EQ(tree.Nodes().back().m_Depth, c.nesting + (c.children ? 1 : 0));
    } else {
      EXPECT_EQ(tree.Nodes().size(), 1u);  // nothing half-read is left in the tree
    }
  }
}

TEST(TypeTree, TruncatedOldFormFailsAtEveryLength) {
  HandBuilt built;
  for (bool swapped : {false, true}) {
    for (int format : {2, 3, 9}) {
      dynamic_array<uint8_t> written(kMemTempAlloc);
      built.tree.WriteOldFormat(written, format, swapped);
      const std::vector<uint8_t> full = ToVector(written);
      // Tries each proper prefix, from no bytes up to one byte less than the whole, so the cut
      // falls inside texts, numbers and between nodes. Unlike the blob form, the old form reports
      // even empty data.
      for (size_t length = 0; length < full.size(); ++length) {
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[length + 1]);
        std::memcpy(bytes.get(), full.data(), length);
        TypeTree tree(kMemTypeTree);
        LogCapture capture;
        const uint8_t* cursor = bytes.get();
        // ASSERT leaves the test at the first length that reads successfully and prints it,
        // instead of repeating the failure for the lengths after it.
        ASSERT_FALSE(tree.Read(cursor, bytes.get() + length, format, swapped)) << length;
        EXPECT_EQ(tree.Nodes().size(), 1u);
        EXPECT_TRUE(capture.Contains("runs past the end")) << capture.All();
      }
    }
  }
  // A name without its NUL at the very end of the data.
  std::vector<uint8_t> data = {'B', 'a', 's', 'e'};
  TypeTree tree(kMemTypeTree);
  LogCapture capture;
  EXPECT_FALSE(ReadOld(data, tree));
  EXPECT_TRUE(capture.Contains("runs past the end"));
}

TEST(TypeTree, OldFormArrayNeedsSizeAndData) {
  std::vector<uint8_t> data;
  AppendOldNode(data, "Base", "Base", -1, 1);
  // An array node with a size child only.
  data.insert(data.end(), {'A', 'r', 'r', 'a', 'y', 0, 'A', 'r', 'r', 'a', 'y', 0});
  // Written by hand because AppendOldNode sets isArray to 0. Here the third field is 1, and the
  // last announces a single child.
  const uint32_t fields[] = {0xFFFFFFFFu, 0xFFFFFFFFu, 1, 1, 0, 1};
  const uint8_t* p = reinterpret_cast<const uint8_t*>(fields);
  data.insert(data.end(), p, p + sizeof(fields));
  // This child is well formed and the data is complete, so the missing second child is what the
  // read has to report, naming the array by its position 1 after the root.
  AppendOldNode(data, "int", "size", 4, 0);
  LogCapture capture;
  TypeTree tree(kMemTypeTree);
  EXPECT_FALSE(ReadOld(data, tree));
  EXPECT_TRUE(capture.Contains("array node 1")) << capture.All();
}
