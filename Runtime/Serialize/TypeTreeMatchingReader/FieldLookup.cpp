// The name look-up: where a field the transfer names lies among the open field's stored children,
// found by a scan in stored order from the last match, then by name and former names from the first
// child; the placement of an array's elements; and the choice between the recorded lookups and a
// fresh one.
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/StoredNodes.h"

using namespace matching_reader_detail;

namespace {

// CommonStringEqual, with the usual mismatch of names (their first differing byte, also after the
// "m_" prefix) settled before a call.
inline bool SameName(const char* stored, const char* wanted) {
  if (stored != wanted && stored[0] != wanted[0]) return false;
  if (stored[0] == 'm' && stored[1] == '_' && wanted[1] == '_' && stored[2] != wanted[2]) return false;
  return CommonStringEqual(stored, wanted);
}

}  // namespace

FieldMatch TypeTreeMatchingReader::BeginTransferOutOfLine(const char* name, const char* typeName,
                                                          TypeConverter* converter, bool acceptAnyType) {
  if (m_Layout.mode == Layout::kReplaying) {
    const int32_t replayed = ReplayLayoutStep(name, typeName, converter, acceptAnyType);
    if (replayed != kNotReplayed) return static_cast<FieldMatch>(replayed);
  } else if (m_Layout.mode == Layout::kRecording) {
    return RecordLayoutLookUp(name, typeName, converter, acceptAnyType);
  }
  const FieldMatch result = LookUpField(name, typeName, converter, acceptAnyType);
  if (m_Replay.mode == Replay::kRecording) RecordStep(name, typeName, converter, acceptAnyType, result);
  return result;
}

FieldMatch TypeTreeMatchingReader::LookUpField(const char* name, const char* typeName, TypeConverter* converter,
                                               bool acceptAnyType) {
  if (converter != nullptr) *converter = nullptr;
  m_DidReadLastField = false;
  if (name == nullptr) name = "";

  if (m_Fields.empty()) {
    // A reader that was never given a stored tree has nothing to match.
    if (m_StoredRoot.IsNull()) return kFieldNotStored;
    BeginLayout(typeName);
    if (m_Layout.mode == Layout::kReplaying && m_Layout.replaying->rootName == name) {
      // The same fixed text was found equal to this tree's root name before.
    } else if (!CommonStringEqual(m_StoredRoot.Name(), name)) {
      ORVEX_LOG_ERROR("name != m_OldBaseType.Name ()");
    } else if (m_Layout.mode == Layout::kRecording && IsFixedText(name)) {
      m_Layout.recording->rootName = name;
    }
    m_ObjectBytes = m_Cache.GetCache() != nullptr && !m_Cache.IsOutOfBounds()
                        ? m_Cache.LockedBytesAt(static_cast<uint64_t>(m_Base), static_cast<uint64_t>(m_End - m_Base))
                        : nullptr;
    PushField(m_StoredRoot, typeName, m_Base, m_StoredRoot.FirstChild());
    if (m_Layout.mode == Layout::kReplaying) {
      const TypeTreeLookupRecording& recording = *m_Layout.replaying;
      if (!recording.plan.empty() && recording.planFlags == m_Flags && m_ObjectBytes != nullptr) StartPlan();
    } else if (m_Layout.mode == Layout::kRecording && m_StoredRoot.Index() < kNoNode32) {
      m_PlanRecording = PlanRecording{};
      m_PlanRecording.valid = true;
      m_PlanRecording.depth = 1;
      m_PlanRecording.frames[0] = {static_cast<uint32_t>(m_StoredRoot.Index()), kNoNode32, false, false, false, false};
    }
    return kFieldStoredVariable;
  }

  m_LookupUsedFormerNames = false;
  FieldEntry& parent = m_Fields.back();
  TypeTreeIterator match;
  int64_t position = parent.searchPosition;
  // Fields visited in stored order cost one sibling step each.
  if (!parent.searchNode.IsNull()) {
    const TypeTree& tree = *parent.searchNode.Tree();
    const TypeTreeNode* nodes = tree.Nodes().data();
    const size_t nodeCount = tree.Nodes().size();
    for (size_t i = parent.searchNode.Index(); i < nodeCount;) {
      const TypeTreeNode& node = nodes[i];
      if (SameName(tree.StringAt(node.m_NameOffset), name)) {
        match = TypeTreeIterator(&tree, i);
        break;
      }
      if (IsPlacedByArithmetic(node))
        position += node.m_ByteSize;
      else
        position = SkipStored(TypeTreeIterator(&tree, i), position);
      i = NextSiblingIndex(nodes, nodeCount, i);
    }
  }
  if (match.IsNull()) {
    m_LookupUsedFormerNames = true;
    const RenamedFieldNames* former = FindRenamedFieldNames(parent.typeName, name);
    const TypeTreeIterator firstChild = parent.node.FirstChild();
    // The scan above already covered every child by its current name.
    if (former == nullptr && parent.searchNode == firstChild) return kFieldNotStored;
    position = parent.position;
    for (TypeTreeIterator it = firstChild; !it.IsNull(); it = it.NextSibling()) {
      if (SameName(it.Name(), name) || (former != nullptr && former->count(it.Name()) != 0)) {
        match = it;
        break;
      }
      position = SkipStored(it, position);
    }
    if (match.IsNull()) return kFieldNotStored;
  }
  parent.searchNode = match;
  parent.searchPosition = position;

  const TypeTree& tree = *match.Tree();
  const TypeTreeNode* nodes = tree.Nodes().data();
  const size_t nodeCount = tree.Nodes().size();
  const TypeTreeNode& matched = nodes[match.Index()];

  position = PlaceArrayElement(parent, match, position);

  const size_t next = match.Index() + 1;
  const TypeTreeIterator firstChild = next < nodeCount && nodes[next].m_Depth == matched.m_Depth + 1
                                          ? TypeTreeIterator(&tree, next)
                                          : TypeTreeIterator();
  PushField(match, typeName, position, firstChild);

  const char* storedType = tree.StringAt(matched.m_TypeOffset);
  if (acceptAnyType || SameName(storedType, typeName)) {
    if (matched.m_ByteSize < 0) return kFieldStoredVariable;
    return (matched.m_MetaFlags & kPlacedByArithmeticMask) == 0 ? kFieldStoredFixed : kFieldStoredVariable;
  }
  if (converter != nullptr) *converter = FindTypeConverter(storedType, typeName);
  return kFieldStoredAsOtherType;
}

// The element node of an array: element i lies after i elements, placed by arithmetic when they have a
// fixed size, else by skipping from the last element placed. A first child sits right after its parent,
// so any other match is the element, not "size".
int64_t TypeTreeMatchingReader::PlaceArrayElement(const FieldEntry& parent, TypeTreeIterator match, int64_t position) {
  const TypeTreeNode* nodes = match.Tree()->Nodes().data();
  if (!nodes[parent.node.Index()].m_IsArray || match.Index() == parent.node.Index() + 1 || m_Arrays.empty() ||
      m_Arrays.back().arrayNode != parent.node.Index())
    return position;
  ArrayEntry& array = m_Arrays.back();
  const int32_t i = array.elementIndex;
  const TypeTreeNode& element = nodes[match.Index()];
  if (IsPlacedByArithmetic(element)) {
    position += static_cast<int64_t>(i) * element.m_ByteSize;
  } else {
    int32_t from = 0;
    int64_t at = position;
    if (array.cachedIndex <= i) {
      from = array.cachedIndex;
      at = array.cachedPosition;
    }
    for (; from < i; ++from) {
      const int64_t next = SkipStored(match, at);
      // Skipping depends only on the node and the position: no progress now means none later.
      if (next == at) break;
      at = next;
    }
    array.cachedIndex = i;
    array.cachedPosition = at;
    position = at;
  }
  ++array.elementIndex;
  return position;
}
