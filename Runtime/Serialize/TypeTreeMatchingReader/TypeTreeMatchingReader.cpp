// The reader itself: its set-up, reads at stored positions confined to the object's range, stored counts
// and the skipping of stored nodes, arrays, versions, typeless data and the converters' stored bytes.
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

#include <cassert>
#include <new>

#include "Runtime/Serialize/TypeTreeMatchingReader/StoredNodes.h"

using namespace matching_reader_detail;

namespace {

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

}  // namespace

TypeTreeMatchingReader::TypeTreeMatchingReader()
    : TransferBase(0, kMemDefault), m_Fields(kMemTempAlloc), m_Arrays(kMemTempAlloc), m_Replay(kMemTempAlloc) {
  static_assert(std::is_trivially_copyable_v<FieldEntry> && std::is_trivially_copyable_v<ArrayEntry>);
  m_Fields.assign_external(reinterpret_cast<FieldEntry*>(m_InlineFields), kInlineFields);
  m_Fields.clear();
  m_Arrays.assign_external(reinterpret_cast<ArrayEntry*>(m_InlineArrays), kInlineArrays);
  m_Arrays.clear();
}

TypeTreeMatchingReader::~TypeTreeMatchingReader() { DiscardLayout(); }

CachedBlockReader& TypeTreeMatchingReader::Init(TypeTreeIterator storedRoot, int64_t basePosition, int64_t storedSize,
                                                uint32_t flags, MemLabel label) {
  DiscardLayout();
  // A reader may be opened on one object after another; nothing of the one before may show in the
  // next, the block reader's failure included.
  if (m_Cache.IsOutOfBounds()) {
    m_Cache.~CachedBlockReader();
    new (&m_Cache) CachedBlockReader();
  }
  m_StoredRoot = storedRoot;
  m_Base = basePosition;
  m_End = basePosition + (storedSize > 0 ? storedSize : 0);
  m_Flags = flags;
  m_UserData = nullptr;
  m_MemLabel = label;
  m_Fields.clear();
  m_Arrays.clear();
  m_Replay.mode = Replay::kOff;
  m_Replay.usable = false;
  m_Replay.bytes = nullptr;
  m_ObjectBytes = nullptr;
  m_PendingCursor = -1;
  m_TypelessDataPosition = 0;
  m_SkippedArray = SkippedArray{};
  m_DidReadLastField = false;
  m_LookupUsedFormerNames = false;
  m_PlanStep = nullptr;
  m_PlanRecording.valid = false;
  return m_Cache;
}

bool TypeTreeMatchingReader::BeginArrayTransferOutOfLine(const char* name, const char* typeName, int32_t& count) {
  const FieldMatch array = BeginTransfer(name, typeName, nullptr, false);
  if (array == kFieldNotStored) return false;
  if (m_Layout.mode == Layout::kRecording) RecordPlanLookup(PlanStep::kArray, array);
  const TypeTreeIterator arrayNode = m_Fields.back().node;
  const int64_t arrayPosition = m_Fields.back().position;
  static const char kSize[] = "size";
  static const char kInt[] = "int";
  TypeConverter converter = nullptr;
  FieldMatch result;
  int64_t sizePosition = 0;
  size_t sizeNodeIndex = 0;
  int32_t stored = count;
  int64_t quickPosition = 0;
  const TypeTreeLookupRecording::Step* quick =
      m_Layout.mode == Layout::kReplaying ? QuickLayoutStep(kSize, kInt, true, false, false, quickPosition) : nullptr;
  if (quick != nullptr) {
    // A count found where the recording places it is read as a plain field, unopened.
    result = quick->result;
    m_DidReadLastField = result != kFieldNotStored;
    if (result != kFieldNotStored) {
      sizePosition = quickPosition;
      sizeNodeIndex = quick->match;
      ReadPlainAt(stored, sizePosition);
    }
  } else {
    result = BeginTransfer(kSize, kInt, &converter, false);
    if (m_Layout.mode == Layout::kRecording) RecordPlanSize(result);
    if (result != kFieldNotStored) {
      if (result == kFieldStoredAsOtherType) {
        if (converter != nullptr) converter(&stored, *this);
      } else {
        ReadPlainAt(stored, m_Fields.back().position);
      }
      sizePosition = m_Fields.back().position;
      sizeNodeIndex = m_Fields.back().node.Index();
      EndTransfer();
    }
  }
  if (result != kFieldNotStored) {
    const int64_t dataPosition = sizePosition + 4;
    // The count where skipping the array would read it, from its first child.
    const bool skipsTheSame = result != kFieldStoredAsOtherType && sizePosition == arrayPosition &&
                              sizeNodeIndex == arrayNode.Index() + 1;
    m_TypelessDataPosition = dataPosition;
    const TypeTreeIterator sizeNode = arrayNode.FirstChild();
    const TypeTreeIterator elementNode = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.NextSibling();
    count = ReadCheckedCount(stored, dataPosition, elementNode);
    if (skipsTheSame && count == stored && !sizeNode.IsNull()) {
      // A skip over this array later (to reach a field after it) ends where its elements end, known now.
      const bool none = elementNode.IsNull() || count == 0;
      if (none || IsPlacedByArithmetic(elementNode.Node())) {
        m_SkippedArray.node = arrayNode.Index();
        m_SkippedArray.position = arrayPosition;
        m_SkippedArray.end =
            dataPosition + (none ? 0 : static_cast<int64_t>(count) * elementNode.Node().m_ByteSize);
      }
    }
  }
  ArrayEntry& entry = m_Arrays.emplace_back();
  entry.elementIndex = 0;
  entry.cachedPosition = -1;
  entry.cachedIndex = kNoCachedElement;
  entry.arrayNode = arrayNode.Index();
  return true;
}

void TypeTreeMatchingReader::EndArrayTransferOutOfLine() {
  if (m_Layout.mode == Layout::kRecording) RecordPlanCloseArray();
  if (!m_Arrays.empty()) m_Arrays.pop_back();
  assert(!m_Fields.empty());
  if (!m_Fields.empty()) m_Fields.pop_back();
  m_DidReadLastField = true;
}

int32_t TypeTreeMatchingReader::CheckCountOutOfLine(int32_t count, int64_t dataPosition, TypeTreeIterator elementNode) {
  if (count < 0) {
    ReportOutOfRange(dataPosition);
    return 0;
  }
  uint64_t elementBytes = elementNode.IsNull()                  ? 1
                          : elementNode.Node().m_ByteSize >= 0 ? static_cast<uint64_t>(elementNode.Node().m_ByteSize)
                                                               : MinimumStoredLength(elementNode);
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
  } else if (n.m_IsArray && node.Index() == m_SkippedArray.node && position == m_SkippedArray.position &&
             InRange(position, 4) && m_Cache.LockedBytesAt(static_cast<uint64_t>(position), 4) != nullptr) {
    // Read already: its count would be read again where it was, and in range, so only the cursor moves.
    m_PendingCursor = position + 4;
    position = m_SkippedArray.end;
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
  if (!m_Cache.IsOutOfBounds() && InRange(position, size) &&
      static_cast<uint64_t>(position) >= m_Cache.GetRangeStart() && static_cast<uint64_t>(position) <= m_Cache.GetRangeEnd()) {
    // Bytes inside the locked block are copied from it as the block reader would, without moving there.
    if (const uint8_t* bytes = m_Cache.LockedBytesAt(static_cast<uint64_t>(position), size)) {
      std::memcpy(destination, bytes, size);
      m_PendingCursor = position + static_cast<int64_t>(size);
      return;
    }
  }
  SyncCursor();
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
  if (m_PlanStep != nullptr) LeavePlan();
  if (!m_Fields.empty()) m_Fields.back().expectedVersion = version;
}

// While a plan runs the open field is its top frame's node, which nobody has given a version yet.
bool TypeTreeMatchingReader::IsCurrentVersion() const {
  if (m_PlanStep != nullptr) return PlanTopNode().m_Version == 1;
  if (m_Fields.empty()) return true;
  const FieldEntry& top = m_Fields.back();
  return top.node.Node().m_Version == top.expectedVersion;
}

bool TypeTreeMatchingReader::IsOldVersion(int version) const {
  if (m_PlanStep != nullptr) return PlanTopNode().m_Version == version;
  return !m_Fields.empty() && m_Fields.back().node.Node().m_Version == version;
}

bool TypeTreeMatchingReader::IsStoredVersionAtMost(int version) const {
  if (m_PlanStep != nullptr) return PlanTopNode().m_Version <= version;
  return !m_Fields.empty() && m_Fields.back().node.Node().m_Version <= version;
}

void TypeTreeMatchingReader::SetCurrentTypeName(const char* typeName) {
  // Former-name lookups below now use another type name, which no recorded call shows.
  if (m_Replay.mode != Replay::kOff) AbandonReplay();
  // The plan keeps the root on the field stack: renaming the root's class leaves the plan running, and
  // the lookups find the new name there should they take over.
  if (m_PlanStep != nullptr && m_PlanDepth > 1) LeavePlan();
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
  const FieldMatch result = BeginTransfer(name, "StreamingInfo", &converter, true);
  if (result == kFieldNotStored) return;
  if (result == kFieldStoredAsOtherType) {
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
