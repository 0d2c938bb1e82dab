// The type tree's stored forms: the blob (format 10 and 12 on) and the nested old forms, in either
// byte order. Input: a byte choosing format and byte order, then the stored tree. A failed read leaves
// the tree and the cursor as they were; a read that succeeds stays inside its bytes, gives a valid
// tree, and writing, reading and writing it again gives the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Serialize/TypeTree.h"

namespace {

constexpr int kFormats[16] = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 16};

bool SameArrays(const TypeTree& a, const TypeTree& b) {
  return a.Nodes().size() == b.Nodes().size() && a.Strings().size() == b.Strings().size() &&
         std::memcmp(a.Nodes().data(), b.Nodes().data(), a.Nodes().size() * sizeof(TypeTreeNode)) == 0 &&
         std::memcmp(a.Strings().data(), b.Strings().data(), a.Strings().size()) == 0;
}

// A tree with some content, so that a failed read has something to keep.
TypeTree EarlierTree() {
  TypeTree tree(kMemTypeTree);
  tree.SetType(tree.Root(), "Base");
  tree.SetName(tree.Root(), "Base");
  const TypeTreeIterator child = tree.AddChildNode(tree.Root());
  tree.SetType(child, "int");
  tree.SetName(child, "m_Kept");
  return tree;
}

std::vector<uint8_t> Written(const TypeTree& tree, int format, bool swapped) {
  dynamic_array<uint8_t> out(kMemTempAlloc);
  tree.Write(out, format, swapped);
  return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int format = kFormats[data[0] & 15];
  const bool swapped = (data[0] & 16) != 0;
  const std::vector<uint8_t> bytes(data + 1, data + size);
  const uint8_t* const begin = bytes.data();
  const uint8_t* const end = begin + bytes.size();

  TypeTree tree = EarlierTree();
  const TypeTree before = tree;
  const uint8_t* cursor = begin;
  if (!tree.Read(cursor, end, format, swapped)) {
    FUZZ_CHECK(cursor == begin);
    FUZZ_CHECK(SameArrays(tree, before));
    return 0;
  }
  FUZZ_CHECK(cursor >= begin && cursor <= end);
  FUZZ_CHECK(tree.Validate());

  const std::vector<uint8_t> written = Written(tree, format, swapped);
  TypeTree reread(kMemTypeTree);
  const uint8_t* at = written.data();
  FUZZ_CHECK(reread.Read(at, written.data() + written.size(), format, swapped));
  FUZZ_CHECK(at == written.data() + written.size());
  FUZZ_CHECK(Written(reread, format, swapped) == written);
  return 0;
}
