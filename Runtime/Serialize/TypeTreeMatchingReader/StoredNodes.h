#pragma once
// What the matching reader's parts ask of stored nodes and of recorded strings; for its own .cpp files
// only.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Base/ExecutableImage.h"
#include "Runtime/Foundation/Containers/PermanentText.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"

namespace matching_reader_detail {

constexpr uint32_t kPlacedByArithmeticMask = kMetaFlagAlignAfter | kMetaFlagAnyChildAligned;
constexpr int32_t kNoCachedElement = 0x7fffffff;

// Fixed byte size and no padding inside or after: the node's stored length is its byte size.
inline bool IsPlacedByArithmetic(const TypeTreeNode& node) {
  return node.m_ByteSize >= 0 && (node.m_MetaFlags & kPlacedByArithmeticMask) == 0;
}

// The index of the next node at the depth of node i, or count when i is the last child of its parent.
inline size_t NextSiblingIndex(const TypeTreeNode* nodes, size_t count, size_t i) {
  const uint8_t depth = nodes[i].m_Depth;
  for (size_t j = i + 1; j < count; ++j) {
    if (nodes[j].m_Depth > depth) continue;
    return nodes[j].m_Depth == depth ? j : count;
  }
  return count;
}

// Content equality of two C strings.
inline bool SameText(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return false;
    if (*a == 0) return true;
  }
}

// A pointer into the executable's read-only image, or to a permanent text, names the same text for the
// whole run; any other string may be freed and its address reused for another, so a recorded pointer
// there proves nothing and the text is compared.
inline bool IsFixedText(const char* text) { return IsInExecutableReadOnlyImage(text) || IsPermanentText(text); }

// A recorded string against the caller's: the same fixed text, or the same content.
inline bool SameRecordedText(const char* caller, const char* recordedPointer, bool fixed, const char* copy) {
  if (caller == recordedPointer && fixed) return true;
  return SameText(caller, copy);
}

constexpr size_t kNoNode = SIZE_MAX;
constexpr uint32_t kNoNode32 = UINT32_MAX;
constexpr uint32_t kNoText = UINT32_MAX;

// A call's state: the open field's stored node and its search node (kNoNode: none). Indices beyond
// 32 bits are never recorded, and give a state no recording holds.
inline uint64_t CallState(size_t parentNode, size_t searchNode) {
  if (parentNode >= kNoNode32 || (searchNode != kNoNode && searchNode >= kNoNode32)) return UINT64_MAX;
  const uint64_t search = searchNode == kNoNode ? kNoNode32 : searchNode;
  return (static_cast<uint64_t>(parentNode) << 32) | search;
}

}  // namespace matching_reader_detail
