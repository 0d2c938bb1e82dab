#pragma once
// The serialized layout of one class: a flat pre-order array of field nodes, the tree's own string
// buffer, and the byte offsets the generator records. Stored files keep one per type, so the node
// record, the common-string offsets (bit 31) and both stored forms are part of the file format.
#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// Laid out exactly as the blob form stores it.
struct TypeTreeNode {
  uint16_t m_Version;
  uint8_t m_Depth;
  uint8_t m_IsArray;
  int32_t m_TypeOffset;  // bit 31: into the common string buffer, else into the tree's own buffer
  int32_t m_NameOffset;
  int32_t m_ByteSize;  // -1 when the size varies
  int32_t m_Index;     // -1 when the generator gave none
  uint32_t m_MetaFlags;
};
static_assert(sizeof(TypeTreeNode) == 24, "the blob form stores nodes as they lie in memory");

// The field meta flag this tree itself interprets: pad the stream to 4 bytes after the field.
constexpr uint32_t kTypeTreeAlignAfterField = 0x4000;
constexpr uint32_t kTypeTreeCommonStringBit = 0x80000000u;

// Common names compare by pointer (two different common strings never match, even mid-string);
// anything else by characters. Null equals only null.
bool CommonStringEqual(const char* a, const char* b);

class TypeTree;

// What the matching reader remembered of the lookups one class's transfer makes against a stored tree.
struct TypeTreeLookupRecording;
void FreeTypeTreeLookupRecordings(TypeTreeLookupRecording* list);

class TypeTreeIterator {
 public:
  TypeTreeIterator() = default;
  TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

  bool IsNull() const { return m_Tree == nullptr; }
  const TypeTree* Tree() const { return m_Tree; }
  size_t Index() const { return m_Index; }

  const TypeTreeNode& Node() const;
  const char* Name() const;
  const char* Type() const;

  TypeTreeIterator FirstChild() const;
  TypeTreeIterator NextSibling() const;
  TypeTreeIterator Parent() const;
  TypeTreeIterator LastSibling() const;
  int32_t ByteOffset() const;

  bool operator==(const TypeTreeIterator& other) const {
    return m_Tree == other.m_Tree && m_Index == other.m_Index;
  }

 private:
  const TypeTree* m_Tree = nullptr;
  size_t m_Index = 0;
};

class TypeTree {
 public:
  explicit TypeTree(MemLabel label);
  TypeTree(const TypeTree& other);
  TypeTree& operator=(const TypeTree& other);
  ~TypeTree();

  MemLabel GetLabel() const { return m_Label; }
  TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }

  const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
  const dynamic_array<char>& Strings() const { return m_Strings; }
  const dynamic_array<int32_t>& ByteOffsets() const { return m_ByteOffsets; }
  TypeTreeNode& GetNode(TypeTreeIterator it);

  // The new node goes at the end of the array, so children must be added in pre-order.
  TypeTreeIterator AddChildNode(TypeTreeIterator parent);
  void SetType(TypeTreeIterator it, const char* name);
  void SetName(TypeTreeIterator it, const char* name);
  void SetByteOffset(TypeTreeIterator it, int32_t offset);
  int32_t InternString(const char* name);

  // The string an offset denotes; an own-buffer offset outside the buffer (a root not named yet)
  // reads as the empty string.
  const char* StringAt(int32_t offset) const;

  // Reads the stored form that formatVersion holds and advances cursor past it. On failure the tree
  // is left exactly as it was and the cursor does not move.
  bool Read(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swapped);
  bool ReadBlob(const uint8_t*& cursor, const uint8_t* end, bool swapped);
  bool ReadOldFormat(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swapped);

  // Appends the stored form of formatVersion (or the named form) to out; swapped writes the bytes
  // of the opposite byte order.
  void Write(dynamic_array<uint8_t>& out, int formatVersion, bool swapped) const;
  void WriteBlob(dynamic_array<uint8_t>& out, bool swapped) const;
  void WriteOldFormat(dynamic_array<uint8_t>& out, int formatVersion, bool swapped) const;

  static bool UsesBlobForm(int formatVersion) { return formatVersion == 10 || formatVersion >= 12; }
  // Old trees spell "int" and "unsigned int" as "SInt32" and "UInt32".
  static int32_t NormaliseOldTypeName(int32_t typeOffset);

  static bool Equals(TypeTreeIterator a, TypeTreeIterator b);

  // The matching reader's recordings for this tree, one per class read under it. Each is published
  // whole and never changed afterwards, so readers on several threads may share them; every change
  // of the tree drops them, and a copy starts without any.
  std::atomic<TypeTreeLookupRecording*>& LookupRecordings() const { return m_LookupRecordings; }

  // Checks what a stored tree must satisfy before anything walks it (string offsets, pre-order
  // depths, array children); reports the first fault found and answers false.
  bool Validate() const;

  // Old trees nest at most this deep and give a node at most this many children.
  static constexpr int kMaxOldFormatNesting = 50;
  static constexpr uint32_t kMaxOldFormatChildren = 5000;

 private:
  friend class TypeTreeIterator;
  bool ReadNodeOldFormat(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swapped,
                         size_t node, int nesting);
  void WriteNodeOldFormat(dynamic_array<uint8_t>& out, size_t node, int formatVersion, bool swapped) const;
  void AppendNode(const TypeTreeNode& node);
  void DropLookupRecordings() {
    if (m_LookupRecordings.load(std::memory_order_relaxed) != nullptr)
      FreeTypeTreeLookupRecordings(m_LookupRecordings.exchange(nullptr, std::memory_order_acq_rel));
  }

  MemLabel m_Label;
  dynamic_array<TypeTreeNode> m_Nodes;
  dynamic_array<char> m_Strings;
  dynamic_array<int32_t> m_ByteOffsets;
  mutable std::atomic<TypeTreeLookupRecording*> m_LookupRecordings{nullptr};
};

// The walks every reader makes per field, kept inline.
inline const TypeTreeNode& TypeTreeIterator::Node() const {
  assert(m_Tree != nullptr && m_Index < m_Tree->m_Nodes.size());
  return m_Tree->m_Nodes.data()[m_Index];
}

inline TypeTreeIterator TypeTreeIterator::FirstChild() const {
  assert(m_Tree != nullptr);
  const size_t next = m_Index + 1;
  const TypeTreeNode* nodes = m_Tree->m_Nodes.data();
  if (next < m_Tree->m_Nodes.size() && nodes[next].m_Depth == nodes[m_Index].m_Depth + 1)
    return TypeTreeIterator(m_Tree, next);
  return TypeTreeIterator();
}

inline TypeTreeIterator TypeTreeIterator::NextSibling() const {
  assert(m_Tree != nullptr);
  const TypeTreeNode* nodes = m_Tree->m_Nodes.data();
  const size_t count = m_Tree->m_Nodes.size();
  const int depth = nodes[m_Index].m_Depth;
  for (size_t i = m_Index + 1; i < count; ++i) {
    if (nodes[i].m_Depth > depth) continue;
    if (nodes[i].m_Depth == depth) return TypeTreeIterator(m_Tree, i);
    break;
  }
  return TypeTreeIterator();
}
