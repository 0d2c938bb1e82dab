#include "Runtime/Serialize/TypeTreeMatchingReader.h"

#include <cassert>
#include <map>

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

void InitializeMatchingReader(void*) {
  SetTypeConverterStoredBytesHook(&TypeTreeMatchingReader::ReadStoredBytesForConverter);
}

void CleanupMatchingReader(void*) {
  if (GetTypeConverterStoredBytesHook() == &TypeTreeMatchingReader::ReadStoredBytesForConverter)
    SetTypeConverterStoredBytesHook(nullptr);
}

const StaticInitRegistrar gMatchingReaderRegistrar(&InitializeMatchingReader, &CleanupMatchingReader, 0, nullptr);

constexpr uint32_t kPlacedByArithmeticMask = kMetaFlagAlignAfter | kMetaFlagAnyChildAligned;
constexpr int32_t kNoCachedElement = 0x7fffffff;

// Fixed byte size and no padding inside or after: the node's stored length is its byte size.
bool IsPlacedByArithmetic(const TypeTreeNode& node) {
  return node.m_ByteSize >= 0 && (node.m_MetaFlags & kPlacedByArithmeticMask) == 0;
}

// The fewest bytes a stored node can occupy: its byte size when fixed (padding only adds), 4 for an
// array's count, else what its children need.
uint64_t MinimumStoredLength(TypeTreeIterator node) {
  const TypeTreeNode& n = node.Node();
  if (n.m_ByteSize >= 0) return static_cast<uint64_t>(n.m_ByteSize);
  if (n.m_IsArray) return 4;
  uint64_t total = 0;
  for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
    total += MinimumStoredLength(child);
  return total;
}

int64_t AlignUp4(int64_t position) { return (position + 3) & ~int64_t{3}; }

// CommonStringEqual, with the usual mismatch of names (their first differing byte, also after the
// "m_" prefix) settled before a call.
inline bool SameName(const char* stored, const char* wanted) {
  if (stored != wanted && stored[0] != wanted[0]) return false;
  if (stored[0] == 'm' && stored[1] == '_' && wanted[1] == '_' && stored[2] != wanted[2]) return false;
  return CommonStringEqual(stored, wanted);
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

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TypeTreeMatchingReader

TypeTreeMatchingReader::TypeTreeMatchingReader()
    : TransferBase(0, kMemDefault), m_Fields(kMemTempAlloc), m_Arrays(kMemTempAlloc), m_Replay(kMemTempAlloc) {
  m_Fields.reserve(64);
  m_Arrays.reserve(64);
}

CachedBlockReader& TypeTreeMatchingReader::Init(TypeTreeIterator storedRoot, int64_t basePosition, int64_t storedSize,
                                                uint32_t flags, MemLabel label) {
  m_StoredRoot = storedRoot;
  m_Base = basePosition;
  m_End = basePosition + (storedSize > 0 ? storedSize : 0);
  m_Flags = flags;
  m_MemLabel = label;
  m_Fields.clear();
  m_Arrays.clear();
  m_Replay.mode = Replay::kOff;
  m_Replay.usable = false;
  m_DidReadLastField = false;
  return m_Cache;
}

void TypeTreeMatchingReader::RecordStep(const char* name, const char* typeName, TypeConverter* converter,
                                        bool acceptAnyType, int32_t result) {
  // The opened field sits on top (the root is never opened inside an element).
  const size_t depth = m_Fields.size() - (result != 0 ? 1 : 0);
  if (depth == 0) {
    AbandonReplay();
    return;
  }
  ReplayedLookup step{name,  typeName, acceptAnyType, converter != nullptr, result,
                      converter != nullptr ? *converter : nullptr, depth, TypeTreeIterator(), TypeTreeIterator(), 0};
  if (result != 0) {
    const FieldEntry& opened = m_Fields.back();
    step.node = opened.node;
    step.firstChild = opened.searchNode;
    step.position = opened.position - m_Replay.base;
  }
  m_Replay.steps.push_back(step);
}

int32_t TypeTreeMatchingReader::ReplayStep(const char* name, const char* typeName, TypeConverter* converter,
                                           bool acceptAnyType) {
  if (m_Replay.cursor < m_Replay.steps.size()) {
    const ReplayedLookup& step = m_Replay.steps[m_Replay.cursor];
    if (step.name == name && step.typeName == typeName && step.acceptAnyType == acceptAnyType &&
        step.wantsConverter == (converter != nullptr) && step.depth == m_Fields.size()) {
      ++m_Replay.cursor;
      m_DidReadLastField = false;
      if (converter != nullptr) *converter = step.converter;
      if (step.result != 0) {
        const int64_t position = m_Replay.base + step.position;
        m_Fields.push_back({step.node, typeName, position, 1, step.firstChild, position});
      }
      return step.result;
    }
  }
  // This element takes another path: the lookups answer the rest of it.
  m_Replay.mode = Replay::kOff;
  return kNotReplayed;
}

int32_t TypeTreeMatchingReader::LookUpField(const char* name, const char* typeName, TypeConverter* converter,
                                            bool acceptAnyType) {
  if (converter != nullptr) *converter = nullptr;
  m_DidReadLastField = false;
  if (name == nullptr) name = "";

  if (m_Fields.empty()) {
    // A reader that was never given a stored tree has nothing to match.
    if (m_StoredRoot.IsNull()) return 0;
    if (!CommonStringEqual(m_StoredRoot.Name(), name)) ORVEX_LOG_ERROR("name != m_OldBaseType.Name ()");
    m_Fields.push_back({m_StoredRoot, typeName, m_Base, 1, m_StoredRoot.FirstChild(), m_Base});
    return 1;
  }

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
    const RenamedFieldNames* former = FindRenamedFieldNames(parent.typeName, name);
    const TypeTreeIterator firstChild = parent.node.FirstChild();
    // The scan above already covered every child by its current name.
    if (former == nullptr && parent.searchNode == firstChild) return 0;
    position = parent.position;
    for (TypeTreeIterator it = firstChild; !it.IsNull(); it = it.NextSibling()) {
      if (SameName(it.Name(), name) || (former != nullptr && former->count(it.Name()) != 0)) {
        match = it;
        break;
      }
      position = SkipStored(it, position);
    }
    if (match.IsNull()) return 0;
  }
  parent.searchNode = match;
  parent.searchPosition = position;

  const TypeTree& tree = *match.Tree();
  const TypeTreeNode* nodes = tree.Nodes().data();
  const size_t nodeCount = tree.Nodes().size();
  const TypeTreeNode& matched = nodes[match.Index()];

  // The element node of an array: element i lies after i elements, placed by arithmetic when they have
  // a fixed size, else by skipping from the last element placed. A first child sits right after its
  // parent, so any other match is the element, not "size".
  if (nodes[parent.node.Index()].m_IsArray && match.Index() != parent.node.Index() + 1 && !m_Arrays.empty() &&
      m_Arrays.back().arrayNode == parent.node.Index()) {
    ArrayEntry& array = m_Arrays.back();
    const int32_t i = array.elementIndex;
    const TypeTreeNode& element = matched;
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
  }

  const size_t next = match.Index() + 1;
  const TypeTreeIterator firstChild = next < nodeCount && nodes[next].m_Depth == matched.m_Depth + 1
                                          ? TypeTreeIterator(&tree, next)
                                          : TypeTreeIterator();
  m_Fields.push_back({match, typeName, position, 1, firstChild, position});

  const char* storedType = tree.StringAt(matched.m_TypeOffset);
  if (acceptAnyType || SameName(storedType, typeName)) {
    if (matched.m_ByteSize < 0) return 1;
    return (matched.m_MetaFlags & kPlacedByArithmeticMask) == 0 ? 2 : 1;
  }
  if (converter != nullptr) *converter = FindTypeConverter(storedType, typeName);
  return -1;
}

bool TypeTreeMatchingReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count) {
  if (BeginTransfer(name, typeName, nullptr, false) == 0) return false;
  const TypeTreeIterator arrayNode = m_Fields.back().node;
  TypeConverter converter = nullptr;
  const int32_t result = BeginTransfer("size", "int", &converter, false);
  if (result != 0) {
    int32_t stored = count;
    if (result == -1) {
      if (converter != nullptr) converter(&stored, *this);
    } else {
      ReadPlainAt(stored, m_Fields.back().position);
    }
    const int64_t dataPosition = m_Fields.back().position + 4;
    m_TypelessDataPosition = dataPosition;
    EndTransfer();
    const TypeTreeIterator sizeNode = arrayNode.FirstChild();
    const TypeTreeIterator elementNode = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.NextSibling();
    count = ReadCheckedCount(stored, dataPosition, elementNode);
  }
  m_Arrays.push_back({0, -1, kNoCachedElement, arrayNode.Index()});
  return true;
}

void TypeTreeMatchingReader::EndArrayTransfer() {
  if (!m_Arrays.empty()) m_Arrays.pop_back();
  assert(!m_Fields.empty());
  if (!m_Fields.empty()) m_Fields.pop_back();
  m_DidReadLastField = true;
}

int32_t TypeTreeMatchingReader::ReadCheckedCount(int32_t count, int64_t dataPosition, TypeTreeIterator elementNode) {
  if (count < 0) {
    ReportOutOfRange(dataPosition);
    return 0;
  }
  uint64_t elementBytes = elementNode.IsNull() ? 1 : MinimumStoredLength(elementNode);
  if (elementBytes == 0) elementBytes = 1;
  // A count is below 2^31; a minimum length that large already fails for one element.
  if (elementBytes > (uint64_t{1} << 32) || !InRange(dataPosition, static_cast<uint64_t>(count) * elementBytes)) {
    ReportOutOfRange(dataPosition);
    return 0;
  }
  return count;
}

int64_t TypeTreeMatchingReader::SkipStored(TypeTreeIterator node, int64_t position) {
  const TypeTreeNode& n = node.Node();
  if (n.m_ByteSize >= 0 && (n.m_MetaFlags & kMetaFlagAnyChildAligned) == 0) {
    position += n.m_ByteSize;
  } else if (n.m_IsArray) {
    int32_t stored;
    ReadPlainAt(stored, position);
    position += 4;
    const TypeTreeIterator sizeNode = node.FirstChild();
    const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.NextSibling();
    const int32_t count = ReadCheckedCount(stored, position, element);
    if (!element.IsNull() && count > 0) {
      if (IsPlacedByArithmetic(element.Node())) {
        position += static_cast<int64_t>(count) * element.Node().m_ByteSize;
      } else {
        for (int32_t k = 0; k < count; ++k) {
          const int64_t next = SkipStored(element, position);
          if (next == position) break;
          position = next;
        }
      }
    }
  } else {
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
      position = SkipStored(child, position);
  }
  if ((n.m_MetaFlags & kMetaFlagAlignAfter) != 0) position = AlignUp4(position);
  return position;
}

void TypeTreeMatchingReader::ReadBytesAt(void* destination, int64_t position, uint64_t size) {
  if (size == 0) return;
  if (!InRange(position, size)) {
    ReportOutOfRange(position);
    std::memset(destination, 0, size);
    return;
  }
  m_Cache.SetPosition(static_cast<uint64_t>(position));
  m_Cache.ReadDirect(destination, size);
}

void TypeTreeMatchingReader::ReportOutOfRange(int64_t position) {
  // The block reader reports the file as corrupted once and keeps the failure; a size that cannot fit
  // makes sure it does so whatever range it was opened on.
  if (m_Cache.GetCache() != nullptr)
    m_Cache.CheckBounds(static_cast<uint64_t>(position < 0 ? 0 : position), UINT64_MAX);
}

void TypeTreeMatchingReader::SetVersion(int version) {
  if (!m_Fields.empty()) m_Fields.back().expectedVersion = version;
}

bool TypeTreeMatchingReader::IsCurrentVersion() const {
  if (m_Fields.empty()) return true;
  const FieldEntry& top = m_Fields.back();
  return top.node.Node().m_Version == top.expectedVersion;
}

bool TypeTreeMatchingReader::IsOldVersion(int version) const {
  return !m_Fields.empty() && m_Fields.back().node.Node().m_Version == version;
}

bool TypeTreeMatchingReader::IsStoredVersionAtMost(int version) const {
  return !m_Fields.empty() && m_Fields.back().node.Node().m_Version <= version;
}

void TypeTreeMatchingReader::SetCurrentTypeName(const char* typeName) {
  // Former-name lookups below now use another type name, which no recorded call shows.
  if (m_Replay.mode != Replay::kOff) AbandonReplay();
  if (!m_Fields.empty()) m_Fields.back().typeName = typeName;
}

void TypeTreeMatchingReader::TransferTypeless(uint32_t& byteCount, const char* name, uint32_t metaFlags) {
  (void)metaFlags;
  int32_t count = 0;
  if (BeginArrayTransfer(name, "TypelessData", count)) {
    EndArrayTransfer();
    byteCount = static_cast<uint32_t>(count);
  } else {
    byteCount = 0;
  }
}

void TypeTreeMatchingReader::TransferTypelessData(uint32_t byteCount, void* destination) {
  if (byteCount == 0 || destination == nullptr) return;
  ReadBytesAt(destination, m_TypelessDataPosition, byteCount);
}

void TypeTreeMatchingReader::TransferStreamingInfo(const char* name, StreamingInfo& info) {
  TypeConverter converter = nullptr;
  const int32_t result = BeginTransfer(name, "StreamingInfo", &converter, true);
  if (result == 0) return;
  if (result == -1) {
    if (converter != nullptr) converter(&info, *this);
  } else {
    Transfer(info.offset, "offset");
    Transfer(info.size, "size");
    Transfer(info.path, "path");
  }
  EndTransfer();
}

bool TypeTreeMatchingReader::ReadStoredBytesForConverter(TypeTreeMatchingReader& reader, void* bytes, int width) {
  reader.ReadBytesAt(bytes, reader.GetCurrentPosition(), static_cast<uint64_t>(width));
  return reader.HasFlag(kTransferSwapEndianess);
}
