/*
 * Turns one run of a class's transfer function into a type tree: opening a field appends a node
 * under the one now open, and closing it adds its byte size and padding mark to its parent.
 * m_Current is the single open node, so calls must nest, with a field closed before its sibling
 * opens. Sizes therefore flow from the leaves up to the root. Strings, references and typeless
 * data get their inner nodes declared by hand, as no transfer function visits their insides.
 */
#include "Runtime/Serialize/TypeTreeGenerator.h"

#include <cassert>

namespace {

// Address difference as the tree stores it; -1 when it cannot be one.
int32_t OffsetIn(const void* data, const void* base, int32_t size) {
  if (data == nullptr || base == nullptr || size <= 0) return -1;
  const auto at = reinterpret_cast<uintptr_t>(data);
  const auto start = reinterpret_cast<uintptr_t>(base);
  // The start test comes first so that the unsigned difference cannot wrap. With base 1000 and
  // size 16, address 1012 gives 12, while 1016, one past the end, gives -1.
  if (at < start || at - start >= static_cast<uintptr_t>(size)) return -1;
  return static_cast<int32_t>(at - start);
}

}  // namespace

void TypeTreeGenerator::BeginTransfer(const char* name, const char* typeName, const void* data, uint32_t metaFlags) {
  TypeTreeIterator node;
  uint32_t flags = metaFlags;
  if (m_Current.IsNull()) {
    node = m_Tree->Root();
  } else {
    // What a container or string is given holds for everything inside it; the any-child-aligned mark
    // describes a node's own children only.
    flags = (metaFlags | m_Current.Node().m_MetaFlags) & ~static_cast<uint32_t>(kMetaFlagAnyChildAligned);
    node = m_Tree->AddChildNode(m_Current);
  }
  m_Tree->SetType(node, typeName);
  m_Tree->SetName(node, name != nullptr ? name : "");
  // Taken after AddChildNode, since growing the node array may move the records a reference points
  // to.
  TypeTreeNode& n = m_Tree->GetNode(node);
  n.m_MetaFlags = flags;
  n.m_ByteSize = 0;
  if ((flags & kMetaFlagNoIndexWhenAsked) != 0 && HasFlag(kTransferOmitFlaggedIndices))
    n.m_Index = -1;
  else
    n.m_Index = m_NodeCounter++;

  if (data != nullptr && m_ObjectBase != nullptr) {
    const int32_t offset = OffsetIn(data, m_ObjectBase, m_ObjectSize);
    if (offset >= 0) {
      m_Tree->SetByteOffset(node, offset);
    } else {
      const int32_t second = OffsetIn(data, m_SecondBase, m_SecondSize);
      // Bit 31 tells the second block from the first: offset 8 there is stored as 0x80000008.
      if (second >= 0) m_Tree->SetByteOffset(node, static_cast<int32_t>(static_cast<uint32_t>(second) | 0x80000000u));
    }
  }
  m_Current = node;
}

void TypeTreeGenerator::EndTransfer() {
  assert(!m_Current.IsNull());
  const TypeTreeIterator closed = m_Current;
  const TypeTreeIterator parent = closed.Parent();
  m_Current = parent;
  if (parent.IsNull()) return;
  const TypeTreeNode& child = closed.Node();
  TypeTreeNode& p = m_Tree->GetNode(parent);
  // A variable size is sticky: children of 4 and 8 bytes make 12, but one child of -1 makes the
  // parent, and in turn its own parents, -1.
  if (child.m_ByteSize == -1 || p.m_ByteSize == -1)
    p.m_ByteSize = -1;
  else
    p.m_ByteSize += child.m_ByteSize;
  if ((child.m_MetaFlags & kMetaFlagAnyChildAligned) != 0) p.m_MetaFlags |= kMetaFlagAnyChildAligned;
}

void TypeTreeGenerator::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count, uint32_t metaFlags) {
  BeginTransfer(name, typeName, nullptr, metaFlags);
  m_Tree->GetNode(m_Current).m_IsArray = 1;
  BeginTransfer("size", "int", &count, 0);
  SetCurrentByteSize(4);
  EndTransfer();
}

void TypeTreeGenerator::EndArrayTransfer() {
  // Overrides the sum of one count and one element, which says nothing about the stored length;
  // EndTransfer then carries -1 to the parent.
  SetCurrentByteSize(-1);
  EndTransfer();
}

void TypeTreeGenerator::SetVersion(int version) {
  if (m_Current.IsNull()) return;
  m_Tree->GetNode(m_Current).m_Version = static_cast<uint16_t>(version);
}

void TypeTreeGenerator::SetCurrentByteSize(int32_t byteSize) {
  assert(!m_Current.IsNull());
  m_Tree->GetNode(m_Current).m_ByteSize = byteSize;
}

void TypeTreeGenerator::Align() {
  if (m_Current.IsNull()) return;
  const TypeTreeIterator first = m_Current.FirstChild();
  if (first.IsNull()) return;
  m_Tree->GetNode(first.LastSibling()).m_MetaFlags |= kMetaFlagAlignAfter;
  m_Tree->GetNode(m_Current).m_MetaFlags |= kMetaFlagAnyChildAligned;
}

void TypeTreeGenerator::DeclareLeaf(const char* name, const char* typeName, const void* data, int32_t byteSize,
                                    uint32_t metaFlags) {
  BeginTransfer(name, typeName, data, metaFlags);
  SetCurrentByteSize(byteSize);
  EndTransfer();
}

void TypeTreeGenerator::DeclareStringBody() {
  int32_t length = 0;
  BeginArrayTransfer("Array", "Array", length, kMetaFlagPlainPart);
  DeclareLeaf("data", "char", nullptr, 1, 0);
  EndArrayTransfer();
  // The array is closed by now, so the padding mark falls on it as the last child of the open
  // string node.
  Align();
}

void TypeTreeGenerator::DeclareReferenceBody() {
  DeclareLeaf("m_FileID", "int", nullptr, 4, kMetaFlagPlainPart);
  DeclareLeaf("m_PathID", "SInt64", nullptr, 8, kMetaFlagPlainPart);
}

void TypeTreeGenerator::TransferTypeless(uint32_t& byteCount, const char* name, uint32_t metaFlags) {
  (void)byteCount;
  int32_t count = 0;
  BeginArrayTransfer(name, "TypelessData", count, metaFlags);
  DeclareLeaf("data", "UInt8", nullptr, 1, metaFlags);
  EndArrayTransfer();
  Align();
}

void TypeTreeGenerator::TransferStreamingInfo(const char* name, StreamingInfo& info) {
  BeginTransfer(name, "StreamingInfo", &info, 0);
  DeclareLeaf("offset", "unsigned int", &info.offset, 4, 0);
  DeclareLeaf("size", "unsigned int", &info.size, 4, 0);
  BeginTransfer("path", "string", &info.path, 0);
  DeclareStringBody();
  EndTransfer();
  EndTransfer();
}
