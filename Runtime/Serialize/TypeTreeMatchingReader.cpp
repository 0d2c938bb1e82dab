/*
 * Reads an object stored under a possibly different layout by finding each requested field in the
 * stored type tree and working out its byte position from the nodes before it. Open fields and
 * arrays live on two stacks, and a parent remembers where its next search starts. The first read
 * of a class under a tree records its lookups, FinishLayout publishes them on the tree, and later
 * reads replay them singly or through the flat plan built beside them. When a replay does not fit
 * a call, the plain lookup takes over from the same state.
 */
#include "Runtime/Serialize/TypeTreeMatchingReader.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <map>

#if defined(__linux__)
#include <link.h>
#endif

#include "Runtime/Foundation/Base/StaticInitializers.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

void InitializeMatchingReader(void*) {
  SetTypeConverterStoredBytesHook(&TypeTreeMatchingReader::ReadStoredBytesForConverter);
}

void CleanupMatchingReader(void*) {
  // A hook that someone else set meanwhile is left in place.
  if (GetTypeConverterStoredBytesHook() == &TypeTreeMatchingReader::ReadStoredBytesForConverter)
    SetTypeConverterStoredBytesHook(nullptr);
}

const StaticInitRegistrar gMatchingReaderRegistrar(&InitializeMatchingReader, &CleanupMatchingReader, 0, nullptr);

// Padding depends on the position, so a node with either flag cannot be placed by adding or
// multiplying its byte size alone.
constexpr uint32_t kPlacedByArithmeticMask = kMetaFlagAlignAfter | kMetaFlagAnyChildAligned;
// Larger than the element indices reached, so the test cachedIndex <= i fails until
// PlaceArrayElement has placed a first element by skipping.
constexpr int32_t kNoCachedElement = 0x7fffffff;

// Fixed byte size and no padding inside or after: the node's stored length is its byte size.
bool IsPlacedByArithmetic(const TypeTreeNode& node) {
  return node.m_ByteSize >= 0 && (node.m_MetaFlags & kPlacedByArithmeticMask) == 0;
}

// Fixed length and no padding inside: skipping the node adds its byte size (plus any padding after it).
bool HasFixedLength(const TypeTreeNode& node) {
  // A one-byte bool with padding after it passes here but not in IsPlacedByArithmetic: its own
  // length is known, yet the next field begins at a multiple of four.
  return node.m_ByteSize >= 0 && (node.m_MetaFlags & kMetaFlagAnyChildAligned) == 0;
}

// The fewest bytes a stored node can occupy: its byte size when fixed (padding only adds), 4 for an
// array's count, else what its children need.
uint64_t MinimumStoredLength(TypeTreeIterator node) {
  // A structure of a 4-byte int and a string needs at least 8 bytes: 4 for the int and 4 for the
  // count in the string's array. CheckCountOutOfLine multiplies this by an element count to refuse
  // counts the remaining bytes cannot hold.
  const TypeTreeNode& n = node.Node();
  if (n.m_ByteSize >= 0) return static_cast<uint64_t>(n.m_ByteSize);
  if (n.m_IsArray) return 4;
  uint64_t total = 0;
  for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
    total += MinimumStoredLength(child);
  return total;
}

// 109 becomes 112 and 112 stays. The position itself is rounded, not its distance from m_Base.
int64_t AlignUp4(int64_t position) { return (position + 3) & ~int64_t{3}; }

// CommonStringEqual, with the usual mismatch of names (their first differing byte, also after the
// "m_" prefix) settled before a call.
inline bool SameName(const char* stored, const char* wanted) {
  if (stored != wanted && stored[0] != wanted[0]) return false;
  // By now wanted begins with the same byte as stored, so its second byte may be read, and the
  // third of either is at worst the terminator. "m_Name" against "m_Size" is settled here by N and
  // S.
  if (stored[0] == 'm' && stored[1] == '_' && wanted[1] == '_' && stored[2] != wanted[2]) return false;
  return CommonStringEqual(stored, wanted);
}

// The index of the next node at the depth of node i, or count when i is the last child of its parent.
inline size_t NextSiblingIndex(const TypeTreeNode* nodes, size_t count, size_t i) {
  const uint8_t depth = nodes[i].m_Depth;
  for (size_t j = i + 1; j < count; ++j) {
    if (nodes[j].m_Depth > depth) continue;
    // A shallower node ends the parent's children, so the answer is count even though nodes
    // follow. For depths 1, 2, 2, 1 the sibling of index 0 is 3, that of index 1 is 2, and index 2
    // has none.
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

// The read-only segments of the executable, which holds the engine's string literals. A pointer into
// them names the same text for the whole run; any other string may be freed and its address reused for
// another, so a recorded pointer there proves nothing and the text is compared.
struct ReadOnlyImage {
  // Segments past the eighth are left out; strings in them then count as not fixed and cost a text
  // comparison, with the same answer.
  static constexpr int kMaxSegments = 8;
  uintptr_t begin[kMaxSegments] = {};
  uintptr_t end[kMaxSegments] = {};
  int count = 0;
};

// Built once, on the first call. On platforms other than Linux the image stays empty, so
// IsFixedText is false for every string: recorded strings are then compared by text, and no lookup
// passes the lookupFits test that a plan needs.
const ReadOnlyImage& ExecutableReadOnlyImage() {
  static const ReadOnlyImage image = [] {
    ReadOnlyImage found;
#if defined(__linux__)
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
          auto& out = *static_cast<ReadOnlyImage*>(data);
          for (int i = 0; i < info->dlpi_phnum && out.count < ReadOnlyImage::kMaxSegments; ++i) {
            const ElfW(Phdr)& segment = info->dlpi_phdr[i];
            // Writable segments are left out because text there can change under an unchanged
            // pointer.
            if (segment.p_type != PT_LOAD || (segment.p_flags & PF_W) != 0) continue;
            out.begin[out.count] = info->dlpi_addr + segment.p_vaddr;
            out.end[out.count] = out.begin[out.count] + segment.p_memsz;
            ++out.count;
          }
          return 1;  // the first image listed is the executable
        },
        &found);
#endif
    return found;
  }();
  return image;
}

bool IsFixedText(const char* text) {
  const ReadOnlyImage& image = ExecutableReadOnlyImage();
  const auto at = reinterpret_cast<uintptr_t>(text);
  for (int i = 0; i < image.count; ++i)
    if (at >= image.begin[i] && at < image.end[i]) return true;
  return false;
}

// A recorded string against the caller's: the same fixed text, or the same content.
inline bool SameRecordedText(const char* caller, const char* recordedPointer, bool fixed, const char* copy) {
  // An equal pointer is proof only if the recorded one was fixed; otherwise the copy kept in the
  // recording decides.
  if (caller == recordedPointer && fixed) return true;
  return SameText(caller, copy);
}

constexpr size_t kNoNode = SIZE_MAX;
constexpr uint32_t kNoNode32 = UINT32_MAX;
constexpr uint32_t kNoText = UINT32_MAX;

// A call's state: the open field's stored node and its search node (kNoNode: none). Indices beyond
// 32 bits are never recorded, and give a state no recording holds.
inline uint64_t CallState(size_t parentNode, size_t searchNode) {
  // One comparison covers both indices: parent 3 with search node 5 gives 0x0000000300000005, and
  // a missing search node fills the low half with ones. UINT64_MAX cannot stand for a recorded
  // call, because a parent index of UINT32_MAX is refused here.
  if (parentNode >= kNoNode32 || (searchNode != kNoNode && searchNode >= kNoNode32)) return UINT64_MAX;
  const uint64_t search = searchNode == kNoNode ? kNoNode32 : searchNode;
  return (static_cast<uint64_t>(parentNode) << 32) | search;
}
// Bounds on what one tree remembers: the classes read under it, and the steps of one class (an object
// transferring its elements one call each, outside the container readers, stops recording there).
constexpr size_t kMaxRecordingsPerTree = 8;
constexpr size_t kMaxRecordedSteps = 1024;

}  // namespace

void FreeTypeTreeLookupRecordings(TypeTreeLookupRecording* list) {
  while (list != nullptr) {
    // Read first, because the delete ends the entry that holds it.
    TypeTreeLookupRecording* next = list->next;
    DeleteObjectWithLabel(list, list->label);
    list = next;
  }
}

// ---------------------------------------------------------------------------------------------------
// TypeTreeMatchingReader

TypeTreeMatchingReader::TypeTreeMatchingReader()
    : TransferBase(0, kMemDefault), m_Fields(kMemTempAlloc), m_Arrays(kMemTempAlloc), m_Replay(kMemTempAlloc) {
  // The inline buffers are raw storage viewed as entries with no constructor run, which is why the
  // entry types must be trivially copyable.
  static_assert(std::is_trivially_copyable_v<FieldEntry> && std::is_trivially_copyable_v<ArrayEntry>);
  m_Fields.assign_external(reinterpret_cast<FieldEntry*>(m_InlineFields), kInlineFields);
  // The stack has to start empty: LookUpField takes an empty m_Fields to mean that the root is
  // being opened.
  m_Fields.clear();
  m_Arrays.assign_external(reinterpret_cast<ArrayEntry*>(m_InlineArrays), kInlineArrays);
  m_Arrays.clear();
}

// A recording that was never published still belongs to this reader and is freed here.
TypeTreeMatchingReader::~TypeTreeMatchingReader() { DiscardLayout(); }

// Drops all state of the previous object, so one reader can serve many in turn. A zero or negative
// storedSize makes the range empty, with m_End equal to m_Base. The root is not opened here; the
// first lookup does that.
CachedBlockReader& TypeTreeMatchingReader::Init(TypeTreeIterator storedRoot, int64_t basePosition, int64_t storedSize,
                                                uint32_t flags, MemLabel label) {
  DiscardLayout();
  m_StoredRoot = storedRoot;
  m_Base = basePosition;
  m_End = basePosition + (storedSize > 0 ? storedSize : 0);
  m_Flags = flags;
  m_MemLabel = label;
  m_Fields.clear();
  m_Arrays.clear();
  m_Replay.mode = Replay::kOff;
  m_Replay.usable = false;
  m_Replay.bytes = nullptr;
  m_ObjectBytes = nullptr;
  m_PendingCursor = -1;
  // Its key is just a node index and a position, which the next object may repeat with a different
  // count.
  m_SkippedArray = SkippedArray{};
  m_DidReadLastField = false;
  m_PlanStep = nullptr;
  m_PlanRecording.valid = false;
  return m_Cache;
}

// Notes one lookup together with its outcome. A nonzero result means LookUpField pushed a field,
// which is taken off again so that depth is the number of fields open before the call, found or
// not.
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
    // Kept relative to the base: a field at 1012 with base 1000 is stored as 12, which does not
    // depend on where the element starts.
    step.position = opened.position - m_Replay.base;
  }
  m_Replay.steps.push_back(step);
}

// Finds a field among the stored children of the open one. It returns 0 when there is none, and
// then opens nothing; 1 or 2 when the type agrees; and -1 when the stored type differs, with
// converter set to what FindTypeConverter gives, possibly null. For a nonzero result the field is
// left open, -1 included, so that a converter can read at its position, and the caller has to
// close it.
int32_t TypeTreeMatchingReader::LookUpField(const char* name, const char* typeName, TypeConverter* converter,
                                            bool acceptAnyType) {
  if (converter != nullptr) *converter = nullptr;
  m_DidReadLastField = false;
  if (name == nullptr) name = "";

  if (m_Fields.empty()) {
    // A reader that was never given a stored tree has nothing to match.
    if (m_StoredRoot.IsNull()) return 0;
    // Opening the root also settles the layout mode: BeginLayout finds a published recording for
    // this class or starts a new one.
    BeginLayout(typeName);
    if (m_Layout.mode == Layout::kReplaying && m_Layout.replaying->rootName == name) {
      // The same fixed text was found equal to this tree's root name before.
    } else if (!CommonStringEqual(m_StoredRoot.Name(), name)) {
      // A root stored under another name is reported and still read.
      ORVEX_LOG_ERROR("name != m_OldBaseType.Name ()");
    } else if (m_Layout.mode == Layout::kRecording && IsFixedText(name)) {
      m_Layout.recording->rootName = name;
    }
    // Null when the whole object does not lie in the locked block; no plan is started then.
    m_ObjectBytes = m_Cache.GetCache() != nullptr && !m_Cache.IsOutOfBounds()
                        ? m_Cache.LockedBytesAt(static_cast<uint64_t>(m_Base), static_cast<uint64_t>(m_End - m_Base))
                        : nullptr;
    PushField(m_StoredRoot, typeName, m_Base, m_StoredRoot.FirstChild());
    if (m_Layout.mode == Layout::kReplaying) {
      const TypeTreeLookupRecording& recording = *m_Layout.replaying;
      // The plan was recorded under particular flags and needs the object's bytes at hand. If
      // either fails, the recorded steps are still replayed one by one.
      if (!recording.plan.empty() && recording.planFlags == m_Flags && m_ObjectBytes != nullptr) StartPlan();
    } else if (m_Layout.mode == Layout::kRecording && m_StoredRoot.Index() < kNoNode32) {
      m_PlanRecording = PlanRecording{};
      m_PlanRecording.valid = true;
      // Frame 0 stands for the root, so the plan's depth can be compared with m_Fields.size().
      m_PlanRecording.depth = 1;
      m_PlanRecording.frames[0] = {static_cast<uint32_t>(m_StoredRoot.Index()), kNoNode32, false, false, false, false};
    }
    return 1;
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
    // The scan starts at the last match itself, not after it. Asking for the same name again finds
    // the same node, which is how one array element after another is looked up, while the next
    // field in order lies one sibling further. position is the start of node i throughout.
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
    // Set for a search that restarts at the first child, even when the type has no former names.
    // RecordLayoutStep reads it to record the skips from the parent's start instead of from the
    // last match.
    m_LookupUsedFormerNames = true;
    const RenamedFieldNames* former = FindRenamedFieldNames(parent.typeName, name);
    const TypeTreeIterator firstChild = parent.node.FirstChild();
    // The scan above already covered every child by its current name.
    if (former == nullptr && parent.searchNode == firstChild) return 0;
    // The first child begins where its parent begins, so a restarted search counts from there.
    position = parent.position;
    for (TypeTreeIterator it = firstChild; !it.IsNull(); it = it.NextSibling()) {
      if (SameName(it.Name(), name) || (former != nullptr && former->count(it.Name()) != 0)) {
        match = it;
        break;
      }
      position = SkipStored(it, position);
    }
    // A miss leaves the parent untouched, so the next lookup continues from the last field found.
    if (match.IsNull()) return 0;
  }
  // Saved before PlaceArrayElement shifts the position: inside an array this stays the start of
  // element 0, from which the later elements are counted.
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
  // parent refers into m_Fields, which this push may move, so nothing below may use it.
  PushField(match, typeName, position, firstChild);

  const char* storedType = tree.StringAt(matched.m_TypeOffset);
  if (acceptAnyType || SameName(storedType, typeName)) {
    if (matched.m_ByteSize < 0) return 1;
    // 2 tells the caller that the size is fixed with no padding inside or after: a stored int
    // gives 2, a bool padded to four bytes gives 1.
    return (matched.m_MetaFlags & kPlacedByArithmeticMask) == 0 ? 2 : 1;
  }
  if (converter != nullptr) *converter = FindTypeConverter(storedType, typeName);
  return -1;
}

// The element node of an array: element i lies after i elements, placed by arithmetic when they have a
// fixed size, else by skipping from the last element placed. A first child sits right after its parent,
// so any other match is the element, not "size".
int64_t TypeTreeMatchingReader::PlaceArrayElement(const FieldEntry& parent, TypeTreeIterator match, int64_t position) {
  // The element wanted is not passed in: it is the number of element lookups made so far in the
  // innermost array, kept in m_Arrays.back() and raised by one at the end. Elements must therefore
  // be asked for in order, one lookup each.
  const TypeTreeNode* nodes = match.Tree()->Nodes().data();
  if (!nodes[parent.node.Index()].m_IsArray || match.Index() == parent.node.Index() + 1 || m_Arrays.empty() ||
      m_Arrays.back().arrayNode != parent.node.Index())
    return position;
  ArrayEntry& array = m_Arrays.back();
  const int32_t i = array.elementIndex;
  const TypeTreeNode& element = nodes[match.Index()];
  if (IsPlacedByArithmetic(element)) {
    // Elements of 12 bytes that start at 104 put element 3 at 104 + 36 = 140.
    position += static_cast<int64_t>(i) * element.m_ByteSize;
  } else {
    int32_t from = 0;
    int64_t at = position;
    // The cached element can be the starting point unless it lies past the wanted one. With
    // kNoCachedElement the test fails and the walk begins at element 0. In a forward read each
    // element thus costs one skip, not i of them.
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

// ---------------------------------------------------------------------------------------------------
// Whole-object recordings

void TypeTreeMatchingReader::BeginLayout(const char* classTypeName) {
  // An unfinished recording from an earlier root must go first, since m_Layout can hold only one.
  DiscardLayout();
  const TypeTree* tree = m_StoredRoot.Tree();
  if (tree == nullptr || classTypeName == nullptr) return;
  size_t count = 0;
  // Acquire pairs with the release exchange that publishes a recording in FinishLayout, so what is
  // read through r is complete.
  for (const TypeTreeLookupRecording* r = tree->LookupRecordings().load(std::memory_order_acquire); r != nullptr;
       r = r->next, ++count) {
    if (SameRecordedText(classTypeName, r->classTypeName, r->classFixed, r->Text(r->classText))) {
      m_Layout.mode = Layout::kReplaying;
      m_Layout.replaying = r;
      return;
    }
  }
  // Once a tree holds its limit, further classes get no recording and are read by plain lookups.
  if (count >= kMaxRecordingsPerTree) return;
  auto* recording = NewObjectWithLabel<TypeTreeLookupRecording>(tree->GetLabel(), __FILE__, __LINE__, tree->GetLabel());
  if (recording == nullptr) return;
  recording->classTypeName = classTypeName;
  // The caller's pointer and a copy of the text are both kept: the pointer settles a later
  // comparison at once when it is fixed, the copy when it is not.
  recording->classText = recording->AddText(classTypeName);
  recording->classFixed = IsFixedText(classTypeName);
  m_Layout.recording = recording;
  m_Layout.mode = Layout::kRecording;
}

void TypeTreeMatchingReader::FinishLayout() {
  TypeTreeLookupRecording* recording = m_Layout.recording;
  // Emptied first, so DiscardLayout can no longer reach the recording; this function alone decides
  // what becomes of it.
  m_Layout = Layout{};
  m_PlanStep = nullptr;
  if (recording == nullptr) return;
  const PlanRecording& planned = m_PlanRecording;
  // The plan is kept when the read ended with only the root open, no lookup whose use was left
  // undeclared and no close still to swallow. Otherwise it is cleared, and the steps are published
  // without it.
  if (planned.valid && planned.depth == 1 && planned.pending == 0 && planned.swallow == 0 && !m_Cache.IsOutOfBounds()) {
    PlanStep& end = recording->plan.emplace_back();
    end = PlanStep{};
    end.kind = PlanStep::kEnd;
    // Points past the last step, so leaving the plan at its end leaves no recorded step to match.
    end.layoutIndex = static_cast<uint32_t>(recording->steps.size());
    recording->planFlags = m_Flags;
  } else {
    recording->plan.clear();
  }
  m_PlanRecording.valid = false;
  // A read that failed answered counts as 0 and left fields unasked; what it looked up is not what a
  // sound object asks, and replaying it moved later reads of the same bytes elsewhere.
  if (recording->steps.empty() || m_StoredRoot.IsNull() || m_Cache.IsOutOfBounds()) {
    FreeTypeTreeLookupRecordings(recording);
    return;
  }
  std::atomic<TypeTreeLookupRecording*>& head = m_StoredRoot.Tree()->LookupRecordings();
  TypeTreeLookupRecording* first = head.load(std::memory_order_acquire);
  for (;;) {
    // Another reader may have published this class meanwhile; one recording per class is enough.
    size_t count = 0;
    for (const TypeTreeLookupRecording* r = first; r != nullptr; r = r->next, ++count) {
      if (SameText(r->Text(r->classText), recording->Text(recording->classText)))
        count = kMaxRecordingsPerTree;
      if (count >= kMaxRecordingsPerTree) break;
    }
    if (count >= kMaxRecordingsPerTree) {
      FreeTypeTreeLookupRecordings(recording);
      return;
    }
    recording->next = first;
    if (head.compare_exchange_weak(first, recording, std::memory_order_release, std::memory_order_acquire)) return;
  }
}

void TypeTreeMatchingReader::DiscardLayout() {
  if (m_Layout.recording != nullptr) FreeTypeTreeLookupRecordings(m_Layout.recording);
  m_Layout = Layout{};
  m_PlanStep = nullptr;
  m_PlanRecording.valid = false;
}

// Chooses between replay, recording and the plain lookup. A call the recording does not hold falls
// through to LookUpField with the open fields untouched, and later calls may match the recording
// again. m_Replay notes steps on this plain path only, not while a layout is being recorded.
int32_t TypeTreeMatchingReader::BeginTransferOutOfLine(const char* name, const char* typeName,
                                                       TypeConverter* converter, bool acceptAnyType) {
  if (m_Layout.mode == Layout::kReplaying) {
    const int32_t replayed = ReplayLayoutStep(name, typeName, converter, acceptAnyType);
    if (replayed != kNotReplayed) return replayed;
  } else if (m_Layout.mode == Layout::kRecording) {
    return RecordLayoutLookUp(name, typeName, converter, acceptAnyType);
  }
  const int32_t result = LookUpField(name, typeName, converter, acceptAnyType);
  if (m_Replay.mode == Replay::kRecording) RecordStep(name, typeName, converter, acceptAnyType, result);
  return result;
}

int32_t TypeTreeMatchingReader::RecordLayoutLookUp(const char* name, const char* typeName, TypeConverter* converter,
                                                   bool acceptAnyType) {
  // No open field here means that another root is being opened before the last layout was
  // finished. That recording is dropped, and LookUpField begins a new one.
  if (m_Fields.empty()) {
    DiscardLayout();
    return LookUpField(name, typeName, converter, acceptAnyType);
  }
  // What is needed of the parent is copied out before the lookup, which moves its search node and
  // may move the storage of m_Fields when it pushes.
  const FieldEntry& parent = m_Fields.back();
  const size_t parentNode = parent.node.Index();
  const size_t searchNode = parent.searchNode.IsNull() ? kNoNode : parent.searchNode.Index();
  const char* parentTypeName = parent.typeName;
  // Compared with the size afterwards: RecordLayoutStep may decline a call, and a plan step needs
  // exactly one new recorded step behind it.
  const size_t recorded = m_Layout.recording != nullptr ? m_Layout.recording->steps.size() : 0;
  const int32_t result = LookUpField(name, typeName, converter, acceptAnyType);
  RecordLayoutStep(name, typeName, converter, acceptAnyType, parentNode, searchNode, parentTypeName, result);
  PlanRecording& plan = m_PlanRecording;
  if (plan.valid) {
    using Recording = TypeTreeLookupRecording;
    const Recording* recording = m_Layout.recording;
    // The lookup waits here until the caller declares, through one of the RecordPlan functions,
    // how it used the field. A second lookup before that makes pending 2, which TakePlanLookup
    // refuses.
    ++plan.pending;
    plan.result = result;
    plan.parentNode = static_cast<uint32_t>(parentNode);
    plan.searchNode = searchNode == kNoNode ? kNoNode32 : static_cast<uint32_t>(searchNode);
    plan.match = result != 0 ? static_cast<uint32_t>(m_Fields.back().node.Index()) : kNoNode32;
    plan.layoutIndex = static_cast<uint32_t>(recorded);
    constexpr uint8_t kFixed = Recording::kNameFixed | Recording::kTypeFixed;
    // Only a lookup whose strings are both fixed text, and which did not restart at the first
    // child, can enter the plan.
    plan.lookupFits = recording != nullptr && recording->steps.size() == recorded + 1 && !m_LookupUsedFormerNames &&
                      (recording->steps.back().flags & kFixed) == kFixed;
    plan.name = name;
    plan.typeName = typeName;
    plan.call = static_cast<uint8_t>((acceptAnyType ? Recording::kAcceptAnyType : 0) |
                                     (converter != nullptr ? Recording::kWantsConverter : 0));
  }
  return result;
}

// ---------------------------------------------------------------------------------------------------
// The flat plan

namespace {

uint8_t AlignFlag(const TypeTreeNode& node) {
  return (node.m_MetaFlags & kMetaFlagAlignAfter) != 0 ? TypeTreeLookupRecording::PlanStep::kAlignAfter : 0;
}

}  // namespace

// Frame 0 is the root, which is already pushed as a field. Deeper frames stand in for entries of
// m_Fields while the plan runs, and LeavePlan turns them back into such entries.
void TypeTreeMatchingReader::StartPlan() {
  m_PlanBegin = m_PlanStep = m_Layout.replaying->plan.data();
  m_PlanDepth = 1;
  m_PlanFrames[0] = {m_Base, m_Base, kNoNode32, kNoNode32};
  m_PlanCursor = m_Base;
  m_PlanSize = m_End - m_Base;
  m_PlanLastCountEnd = m_Base;
  m_PlanCount = 0;
}

// Hands a plan that is under way over to the lookups: it rebuilds the field and array stacks as
// the lookups would have left them, then sets the layout cursor to the lookup the plan would have
// taken next.
void TypeTreeMatchingReader::LeavePlan() {
  const PlanStep* next = m_PlanStep;
  m_PlanStep = nullptr;
  const TypeTree* tree = m_StoredRoot.Tree();
  auto at = [tree](uint32_t index) { return index == kNoNode32 ? TypeTreeIterator() : TypeTreeIterator(tree, index); };
  // Nothing but the root was pushed while the plan ran.
  FieldEntry& root = m_Fields.data()[0];
  // With no last node, no child was looked up yet, and the search state the root got when it was
  // pushed still holds.
  if (m_PlanFrames[0].lastNode != kNoNode32) {
    root.searchNode = at(m_PlanFrames[0].lastNode);
    root.searchPosition = m_PlanFrames[0].lastPosition;
  }
  // Outermost first, since each push opens a field inside the one before it.
  for (uint32_t depth = 1; depth < m_PlanDepth; ++depth) {
    const PlanFrame& frame = m_PlanFrames[depth];
    const PlanStep& opened = m_PlanBegin[frame.openStep];
    PushField(at(opened.node), opened.typeName, frame.position, at(opened.firstChild));
    if (frame.lastNode != kNoNode32) {
      TopField().searchNode = at(frame.lastNode);
      TopField().searchPosition = frame.lastPosition;
    }
    if (opened.kind == PlanStep::kArray) {
      ArrayEntry& entry = m_Arrays.emplace_back();
      // PlaceArrayElement expects one count per element lookup. The plan makes a single lookup for
      // all elements, so the index is 1 once the element node was taken and 0 while only the
      // array's count was.
      entry.elementIndex = frame.lastNode == opened.element ? 1 : 0;
      entry.cachedPosition = -1;
      entry.cachedIndex = kNoCachedElement;
      entry.arrayNode = opened.node;
    }
  }
  m_Layout.cursor = next->layoutIndex;
}

// Turns the one pending lookup into a plan step and makes its match the parent's last one. On
// false nothing usable is in step, and the callers give the plan up.
bool TypeTreeMatchingReader::TakePlanLookup(uint8_t kind, PlanStep& step) {
  PlanRecording& plan = m_PlanRecording;
  // A field that was not found (0) or needs a conversion (-1) has no place in a plan.
  if (plan.pending != 1 || !plan.lookupFits || plan.result <= 0 || plan.depth == 0) return false;
  plan.pending = 0;
  PlanRecording::Frame& parent = plan.frames[plan.depth - 1];
  if (plan.parentNode != parent.node) return false;
  // Inside an array only its count and then its elements (both taken as kElements here).
  if (parent.array != (kind == PlanStep::kElements)) return false;
  const TypeTree& tree = *m_StoredRoot.Tree();
  const TypeTreeNode* nodes = tree.Nodes().data();
  const size_t count = tree.Nodes().size();
  // A plan moves strictly forward. The first lookup in a parent must match its first child, and a
  // later one the sibling right after the last match, which must have been read whole so that the
  // running position stands at its end. For children a, b, c the calls a, b, c fit, while a, c or
  // b, a do not.
  if (parent.lastMatch == kNoNode32) {
    const size_t first = size_t{parent.node} + 1;
    if (first >= count || nodes[first].m_Depth != nodes[parent.node].m_Depth + 1 || plan.searchNode != first ||
        plan.match != first)
      return false;
  } else if (!parent.lastComplete || plan.searchNode != parent.lastMatch ||
             plan.match != NextSiblingIndex(nodes, count, parent.lastMatch)) {
    return false;
  }
  step = PlanStep{};
  step.name = plan.name;
  step.typeName = plan.typeName;
  step.node = plan.match;
  step.firstChild = kNoNode32;
  step.element = kNoNode32;
  step.layoutIndex = plan.layoutIndex;
  step.result = static_cast<int8_t>(plan.result);
  step.kind = kind;
  step.call = plan.call;
  // To get past a variable-length field the lookups read its count again, which moves the block
  // reader's cursor. The flag marks the step at which that happens, so the plan can end with the
  // same cursor.
  if (parent.lastMatch != kNoNode32 && parent.lastReadCount) step.flags |= PlanStep::kResetsCursor;
  parent.lastMatch = plan.match;
  // Stays false until the caller reports the field read to its end; a lookup of the next sibling
  // before that fails the test above.
  parent.lastComplete = false;
  parent.lastReadCount = false;
  return true;
}

void TypeTreeMatchingReader::RecordPlanLookup(uint8_t kind, int32_t result) {
  PlanRecording& plan = m_PlanRecording;
  if (!plan.valid) return;
  (void)result;  // the lookup's own, kept with it
  PlanStep step;
  if (!TakePlanLookup(kind, step)) {
    // Giving up the plan loses nothing but the plan: recording of the single steps goes on, and
    // those are what later objects replay.
    plan.valid = false;
    return;
  }
  const TypeTreeNode* nodes = m_StoredRoot.Tree()->Nodes().data();
  const size_t count = m_StoredRoot.Tree()->Nodes().size();
  const TypeTreeNode& node = nodes[step.node];
  PlanRecording::Frame& parent = plan.frames[plan.depth - 1];
  if (kind == PlanStep::kPlain) {
    // The plan advances by the length it holds, so a plain field must have one the tree fixes.
    // Padding after the field is allowed and travels with the step as kAlignAfter.
    if (!HasFixedLength(node)) {
      plan.valid = false;
      return;
    }
    step.length = node.m_ByteSize;
    step.flags |= AlignFlag(node);
    parent.lastComplete = true;
    ++plan.swallow;  // the field's close
  } else {
    // The frames have a fixed capacity, so an object nested deeper gets no plan.
    if (plan.depth >= kPlanMaxDepth) {
      plan.valid = false;
      return;
    }
    const bool array = kind == PlanStep::kArray;
    if (array) {
      // Every count the plan reads is one the lookups read again when they skip the field holding it.
      if (!node.m_IsArray || HasFixedLength(node)) {
        plan.valid = false;
        return;
      }
      // One enclosing field of fixed length is enough to refuse: the lookups step over it by its
      // size alone and read no count, so the cursor would end elsewhere than the plan leaves it.
      for (uint32_t depth = 0; depth < plan.depth; ++depth) {
        if (HasFixedLength(nodes[plan.frames[depth].node])) {
          plan.valid = false;
          return;
        }
      }
    } else if (size_t{step.node} + 1 < count && nodes[step.node + 1].m_Depth == node.m_Depth + 1) {
      step.firstChild = step.node + 1;
    }
    // The last value is readCount, true from the start for an array because opening one reads its
    // count.
    plan.frames[plan.depth++] = {step.node, kNoNode32, array, false, false, array};
  }
  m_Layout.recording->plan.push_back(step);
}

void TypeTreeMatchingReader::RecordPlanSize(int32_t result) {
  PlanRecording& plan = m_PlanRecording;
  if (!plan.valid) return;
  PlanStep size;
  dynamic_array<PlanStep>& steps = m_Layout.recording->plan;
  // The count gets no step of its own. It is folded into the array step pushed just before, which
  // must therefore still be the last one. Result 2 means that the count is stored as an int of
  // fixed size with no padding.
  if (result != 2 || steps.empty() || steps.back().kind != PlanStep::kArray || !plan.frames[plan.depth - 1].array ||
      !TakePlanLookup(PlanStep::kElements, size)) {
    plan.valid = false;
    return;
  }
  const TypeTreeNode* nodes = m_StoredRoot.Tree()->Nodes().data();
  const size_t count = m_StoredRoot.Tree()->Nodes().size();
  const size_t element = NextSiblingIndex(nodes, count, size.node);
  // The count where skipping reads it, four bytes before the elements, which have a fixed size.
  if (nodes[size.node].m_ByteSize != 4 || element >= count || !IsPlacedByArithmetic(nodes[element]) ||
      nodes[element].m_ByteSize <= 0) {
    plan.valid = false;
    return;
  }
  // For a vector of 12-byte structures the array step now holds the size node, the element node
  // and the length 12. A vector of strings was turned away above, since its elements vary in
  // length.
  PlanStep& array = steps.back();
  array.firstChild = size.node;
  array.element = static_cast<uint32_t>(element);
  array.length = nodes[element].m_ByteSize;
  // With the count read whole, TakePlanLookup will accept its next sibling, the element node.
  plan.frames[plan.depth - 1].lastComplete = true;
  ++plan.swallow;  // the count's close
}

void TypeTreeMatchingReader::RecordPlanElements(size_t elementSize, const char* typeName, bool composite) {
  PlanRecording& plan = m_PlanRecording;
  if (!plan.valid) return;
  PlanStep step;
  dynamic_array<PlanStep>& steps = m_Layout.recording->plan;
  // A single lookup of the element node, right after the array step, stands for all elements
  // whatever their number. The type name pointer and the call bits must agree with how the
  // elements were asked for: any type for composite ones, the exact type and no converter for the
  // rest.
  if (!plan.frames[plan.depth - 1].array || steps.empty() || !TakePlanLookup(PlanStep::kElements, step) ||
      step.node != steps.back().element || step.result != 2 || step.typeName != typeName ||
      step.call != (composite ? TypeTreeLookupRecording::kAcceptAnyType : 0)) {
    plan.valid = false;
    return;
  }
  step.length = static_cast<int32_t>(elementSize);
  plan.frames[plan.depth - 1].lastComplete = true;
  ++plan.swallow;  // the element node's close
  steps.push_back(step);
}

// Appends a closing step, pops the innermost frame and returns the parent's, so at least two
// frames must be open. The callers work on a copy of the frame being closed.
TypeTreeMatchingReader::PlanRecording::Frame& TypeTreeMatchingReader::AppendPlanCloseStep(uint8_t kind, uint32_t node,
                                                                                          uint32_t element,
                                                                                          int32_t length,
                                                                                          uint8_t flags) {
  PlanStep step{};
  step.kind = kind;
  step.node = node;
  step.firstChild = kNoNode32;
  step.element = element;
  step.length = length;
  step.flags = flags;
  // A close is not a lookup, so it carries the index of the next one, where the replay resumes if
  // the plan is left at this step.
  step.layoutIndex = static_cast<uint32_t>(m_Layout.recording->steps.size());
  m_Layout.recording->plan.push_back(step);
  --m_PlanRecording.depth;
  return m_PlanRecording.frames[m_PlanRecording.depth - 1];
}

// Called for a field that is still on top of m_Fields, whose size and last node are compared with
// the plan's frames; after the pop both tests would fail.
void TypeTreeMatchingReader::RecordPlanClose() {
  PlanRecording& plan = m_PlanRecording;
  if (!plan.valid) return;
  // A plain field, an array's count and its element node were fully described when they were
  // looked up, so their closes add no step.
  if (plan.swallow > 0) {
    --plan.swallow;
    return;
  }
  if (m_Fields.size() <= 1) return;  // the root: the recording ends with it
  const PlanRecording::Frame closed = plan.frames[plan.depth - 1];
  if (plan.pending != 0 || plan.depth != m_Fields.size() || closed.array || closed.node != m_Fields.back().node.Index()) {
    plan.valid = false;
    return;
  }
  const TypeTreeNode* nodes = m_StoredRoot.Tree()->Nodes().data();
  const size_t count = m_StoredRoot.Tree()->Nodes().size();
  const TypeTreeNode& node = nodes[closed.node];
  const bool fixed = HasFixedLength(node);
  // Skipping a node with a variable length walks its children: the plan's running position agrees only
  // when every one of them was read, the last one whole.
  const bool hasChildren = size_t{closed.node} + 1 < count && nodes[closed.node + 1].m_Depth == node.m_Depth + 1;
  // For children int a and string s, a close after a alone is incomplete: the next lookup would
  // have to skip s, so it ends the plan. A node of fixed length is complete whatever was read of
  // it, and so is one without children.
  const bool complete = fixed || (closed.lastMatch == kNoNode32
                                      ? !hasChildren
                                      : closed.lastComplete && NextSiblingIndex(nodes, count, closed.lastMatch) == count);
  PlanRecording::Frame& parent =
      AppendPlanCloseStep(PlanStep::kClose, closed.node, kNoNode32, fixed ? node.m_ByteSize : -1, AlignFlag(node));
  parent.lastComplete = complete;
  parent.lastReadCount = closed.readCount;
  // Carried upward, since skipping an outer field also reads the counts inside it.
  parent.readCount = parent.readCount || closed.readCount;
}

void TypeTreeMatchingReader::RecordPlanCloseArray() {
  PlanRecording& plan = m_PlanRecording;
  if (!plan.valid) return;
  const PlanRecording::Frame closed = plan.frames[plan.depth - 1];
  // A frame without a last match never had its count looked up, and without the count the end of
  // the array is unknown.
  if (plan.pending != 0 || plan.swallow != 0 || plan.depth != m_Fields.size() || !closed.array ||
      closed.lastMatch == kNoNode32 || m_Fields.empty() || closed.node != m_Fields.back().node.Index()) {
    plan.valid = false;
    return;
  }
  const TypeTreeNode& node = m_StoredRoot.Tree()->Nodes().data()[closed.node];
  // The element node (after the count, the array's first child), to tell whether an object read them.
  const auto element = static_cast<uint32_t>(
      NextSiblingIndex(m_StoredRoot.Tree()->Nodes().data(), m_StoredRoot.Tree()->Nodes().size(), size_t{closed.node} + 1));
  PlanRecording::Frame& parent = AppendPlanCloseStep(PlanStep::kCloseArray, closed.node, element, -1, AlignFlag(node));
  // Complete even if no element was read: the count and the fixed element size give the end of the
  // array.
  parent.lastComplete = true;
  parent.lastReadCount = true;
  parent.readCount = true;
}

void TypeTreeMatchingReader::RecordLayoutStep(const char* name, const char* typeName, TypeConverter* converter,
                                              bool acceptAnyType, size_t parentNode, size_t searchNode,
                                              const char* parentTypeName, int32_t result) {
  using Recording = TypeTreeLookupRecording;
  Recording* recording = m_Layout.recording;
  // Calls past the limit are not remembered; on replay they find no step and go through
  // LookUpField.
  if (recording == nullptr || recording->steps.size() >= kMaxRecordedSteps) return;
  // A call the lookup read differently (a missing name) or a parent whose type name is unknown is left
  // to the lookups, and so is a tree too large for the compact form.
  if (name == nullptr || typeName == nullptr || (m_LookupUsedFormerNames && parentTypeName == nullptr)) return;
  if (parentNode >= kNoNode32 || (searchNode != kNoNode && searchNode >= kNoNode32)) return;
  if (result == 0) {
    // A field not found was searched for over the stored fields, and stepping over one of variable
    // length reads its counts again, which moves the block reader's cursor; such a call is left to the
    // lookup, so every object ends where the lookups leave it.
    const TypeTree& tree = *m_Fields.back().node.Tree();
    for (TypeTreeIterator child = TypeTreeIterator(&tree, parentNode).FirstChild(); !child.IsNull();
         child = child.NextSibling())
      if (!HasFixedLength(child.Node())) return;
  }
  Recording::Step step{};
  step.name = name;
  step.typeName = typeName;
  step.state = CallState(parentNode, searchNode);
  step.parentNode = static_cast<uint32_t>(parentNode);
  step.searchNode = searchNode == kNoNode ? Recording::kNoNode : static_cast<uint32_t>(searchNode);
  step.match = kNoNode32;
  step.firstChild = kNoNode32;
  step.result = result;
  step.call = static_cast<uint8_t>((acceptAnyType ? Recording::kAcceptAnyType : 0) |
                                   (converter != nullptr ? Recording::kWantsConverter : 0));
  step.converter = converter != nullptr ? *converter : nullptr;
  uint8_t flags = 0;
  if (IsFixedText(name)) flags |= Recording::kNameFixed;
  if (IsFixedText(typeName)) flags |= Recording::kTypeFixed;
  step.parentTypeText = kNoText;
  if (m_LookupUsedFormerNames) {
    flags |= Recording::kFromParentStart;
    if (IsFixedText(parentTypeName)) flags |= Recording::kParentTypeFixed;
    // Former names belong to the parent's type, so a replay may use this step only under a parent
    // with the same type name, which MatchLayoutStep checks.
    step.parentTypeText = recording->AddText(parentTypeName);
    step.parentTypeName = parentTypeName;
  }
  step.nameText = recording->AddText(name);
  step.typeText = recording->AddText(typeName);
  step.skipBegin = step.skipEnd = static_cast<uint32_t>(recording->skips.size());
  if (result != 0) {
    const FieldEntry& opened = m_Fields.back();
    const TypeTree& tree = *opened.node.Tree();
    const TypeTreeNode* nodes = tree.Nodes().data();
    const size_t nodeCount = tree.Nodes().size();
    const size_t match = opened.node.Index();
    if (match >= kNoNode32 || nodeCount >= kNoNode32) return;
    step.match = static_cast<uint32_t>(match);
    step.firstChild = opened.searchNode.IsNull() ? kNoNode32 : static_cast<uint32_t>(opened.searchNode.Index());
    if (nodes[parentNode].m_IsArray && match != parentNode + 1) flags |= Recording::kArrayElement;
    size_t from = m_LookupUsedFormerNames ? parentNode + 1 : searchNode;
    // Lists what lies between the start of the search and the match. Neighbouring nodes of fixed
    // size merge into one sum, and any other node is stored as the complement of its index, which
    // is negative even for index 0. Skipping fields of 4 and 8 bytes, then a string at node 7,
    // then 4 bytes gives 12, -8, 4.
    for (; from != match; from = NextSiblingIndex(nodes, nodeCount, from)) {
      if (from >= nodeCount) {  // not a sibling before the match: nothing to remember
        // Removes the entries this call had added, as no step will refer to them.
        recording->skips.resize_uninitialized(step.skipBegin);
        return;
      }
      const TypeTreeNode& skipped = nodes[from];
      if (!IsPlacedByArithmetic(skipped)) {
        recording->skips.push_back(~static_cast<int64_t>(from));
      } else if (recording->skips.size() > step.skipBegin && recording->skips.back() >= 0) {
        recording->skips.back() += skipped.m_ByteSize;
      } else {
        recording->skips.push_back(skipped.m_ByteSize);
      }
    }
    step.skipEnd = static_cast<uint32_t>(recording->skips.size());
    // Nothing to skip, as when an array's element node is matched again; fixedSkip stays 0.
    if (step.skipEnd == step.skipBegin) {
      flags |= Recording::kSkipsFixed;
    } else if (step.skipEnd == step.skipBegin + 1 && recording->skips[step.skipBegin] >= 0) {
      flags |= Recording::kSkipsFixed;
      step.fixedSkip = recording->skips[step.skipBegin];
    }
  }
  step.flags = flags;
  // Marks a step whose two strings are settled by comparing pointers and which does not depend on
  // the parent's type name.
  step.quick = (flags & Recording::kNameFixed) != 0 && (flags & Recording::kTypeFixed) != 0 &&
               step.parentTypeText == kNoText;
  recording->steps.push_back(step);
}

// Returns the index of the recorded step that answers this call, or kNoLayoutStep. A step fits
// only if the open node, its search node and the call's options are those of the recording,
// because the recorded skips hold from that state alone.
uint32_t TypeTreeMatchingReader::MatchLayoutStep(const char* name, const char* typeName, TypeConverter* converter,
                                                bool acceptAnyType) {
  using Recording = TypeTreeLookupRecording;
  const Recording& recording = *m_Layout.replaying;
  const FieldEntry& parent = m_Fields.back();
  const uint64_t state =
      CallState(parent.node.Index(), parent.searchNode.IsNull() ? kNoNode : parent.searchNode.Index());
  const uint8_t call = static_cast<uint8_t>((acceptAnyType ? Recording::kAcceptAnyType : 0) |
                                            (converter != nullptr ? Recording::kWantsConverter : 0));
  // The expected step, or the one after it when this object skipped a call (an empty container asks
  // nothing about its elements).
  const size_t last = std::min(recording.steps.size(), size_t{m_Layout.cursor} + 2);
  for (size_t at = m_Layout.cursor; at < last; ++at) {
    const Recording::Step& step = recording.steps[at];
    // The pointers must be equal in any case, so equal text at another address is left to the
    // lookup. For a string that is not fixed the text is compared as well, since its address may
    // hold something else by now.
    if (step.name != name || step.typeName != typeName || step.state != state || step.call != call) continue;
    if (((step.flags & Recording::kNameFixed) == 0 && !SameText(name, recording.Text(step.nameText))) ||
        ((step.flags & Recording::kTypeFixed) == 0 && !SameText(typeName, recording.Text(step.typeText))))
      continue;
    if (step.parentTypeText != kNoText &&
        (parent.typeName == nullptr ||
         !SameRecordedText(parent.typeName, step.parentTypeName, (step.flags & Recording::kParentTypeFixed) != 0,
                           recording.Text(step.parentTypeText))))
      continue;
    // Moves past the matched step; without a match the cursor stays where it was.
    m_Layout.cursor = static_cast<uint32_t>(at + 1);
    return static_cast<uint32_t>(at);
  }
  return kNoLayoutStep;
}

int64_t TypeTreeMatchingReader::SkipRecorded(const TypeTreeLookupRecording::Step& step, int64_t position) {
  const TypeTreeLookupRecording& recording = *m_Layout.replaying;
  const TypeTree* tree = TopField().node.Tree();
  for (uint32_t k = step.skipBegin; k < step.skipEnd; ++k) {
    const int64_t skip = recording.skips.data()[k];
    // A negative entry turns back into a node index: -8 means node 7, whose length varies and has
    // to be read from this object.
    position = skip >= 0 ? position + skip : SkipStored(TypeTreeIterator(tree, static_cast<size_t>(~skip)), position);
  }
  return position;
}

// Leaves the parent as LookUpField would: the match becomes its search node, with the position
// before any element offset. Replayed and looked-up calls can therefore alternate on one field.
// Nothing is pushed; the result is the position where the matched field starts.
int64_t TypeTreeMatchingReader::ApplyLayoutStep(uint32_t index) {
  using Recording = TypeTreeLookupRecording;
  const Recording::Step& step = m_Layout.replaying->steps[index];
  FieldEntry& parent = m_Fields.back();
  const TypeTree* tree = parent.node.Tree();
  int64_t position = (step.flags & Recording::kFromParentStart) != 0 ? parent.position : parent.searchPosition;
  if ((step.flags & Recording::kSkipsFixed) != 0)
    position += step.fixedSkip;
  else
    position = SkipRecorded(step, position);
  const TypeTreeIterator match(tree, step.match);
  parent.searchNode = match;
  parent.searchPosition = position;
  if ((step.flags & Recording::kArrayElement) != 0) position = PlaceArrayElement(parent, match, position);
  return position;
}

int32_t TypeTreeMatchingReader::ReplayLayoutStep(const char* name, const char* typeName, TypeConverter* converter,
                                                 bool acceptAnyType) {
  // The root is not replayed as a step. The caller goes on to LookUpField, which chooses the
  // layout anew.
  if (m_Fields.empty()) {
    DiscardLayout();
    return kNotReplayed;
  }
  const uint32_t index = MatchLayoutStep(name, typeName, converter, acceptAnyType);
  if (index == kNoLayoutStep) return kNotReplayed;
  const TypeTreeLookupRecording::Step* step = &m_Layout.replaying->steps[index];
  m_DidReadLastField = false;
  if (converter != nullptr) *converter = step->converter;
  // As in LookUpField, a miss opens nothing and leaves the parent's search state alone.
  if (step->result == 0) return 0;
  const int64_t position = ApplyLayoutStep(index);
  const TypeTree* tree = m_Fields.back().node.Tree();
  const TypeTreeIterator firstChild =
      step->firstChild == kNoNode32 ? TypeTreeIterator() : TypeTreeIterator(tree, step->firstChild);
  PushField(TypeTreeIterator(tree, step->match), typeName, position, firstChild);
  return step->result;
}

// Replays a lookup without opening the field. On 1 or 2 position is set and the caller reads
// there, with nothing to close afterwards; 0 means the field is not stored.
int32_t TypeTreeMatchingReader::ReplayLayoutPlainField(const char* name, const char* typeName, int64_t& position) {
  if (m_Fields.empty()) return kNotReplayed;
  // Passed so that the call bits equal those of a recorded lookup that asked for a converter.
  TypeConverter unused = nullptr;
  // MatchLayoutStep moves the cursor when it succeeds; the old value is put back if the field
  // turns out to need a conversion, or the second attempt would miss its step.
  const uint32_t cursor = m_Layout.cursor;
  const uint32_t index = MatchLayoutStep(name, typeName, &unused, false);
  if (index == kNoLayoutStep) return kNotReplayed;
  const TypeTreeLookupRecording::Step* step = &m_Layout.replaying->steps[index];
  if (step->result == -1) {
    // A conversion needs the field open: BeginTransfer replays the step again.
    m_Layout.cursor = cursor;
    return kNotReplayed;
  }
  m_DidReadLastField = false;
  if (step->result == 0) return 0;
  position = ApplyLayoutStep(index);
  return step->result;
}

// Opens the array and reads its count. On false the array is not stored and nothing was opened; on
// true both the field and an entry in m_Arrays are open, and the caller must close them with
// EndArrayTransfer.
bool TypeTreeMatchingReader::BeginArrayTransferOutOfLine(const char* name, const char* typeName, int32_t& count) {
  if (BeginTransfer(name, typeName, nullptr, false) == 0) return false;
  // Has to come before the count is looked up; otherwise two lookups would be pending and the plan
  // would be given up.
  if (m_Layout.mode == Layout::kRecording) RecordPlanLookup(PlanStep::kArray, 1);
  // Copied now, because opening the count pushes onto m_Fields and may move its storage.
  const TypeTreeIterator arrayNode = m_Fields.back().node;
  const int64_t arrayPosition = m_Fields.back().position;
  static const char kSize[] = "size";
  static const char kInt[] = "int";
  TypeConverter converter = nullptr;
  int32_t result;
  int64_t sizePosition = 0;
  size_t sizeNodeIndex = 0;
  // Starts from the caller's value, which stays if the stored count has another type and no
  // converter exists for it.
  int32_t stored = count;
  int64_t quickPosition = 0;
  const TypeTreeLookupRecording::Step* quick =
      m_Layout.mode == Layout::kReplaying ? QuickLayoutStep(kSize, kInt, true, false, false, quickPosition) : nullptr;
  if (quick != nullptr) {
    // A count found where the recording places it is read as a plain field, unopened.
    result = quick->result;
    m_DidReadLastField = result != 0;
    if (result != 0) {
      sizePosition = quickPosition;
      sizeNodeIndex = quick->match;
      ReadPlainAt(stored, sizePosition);
    }
  } else {
    result = BeginTransfer(kSize, kInt, &converter, false);
    if (m_Layout.mode == Layout::kRecording) RecordPlanSize(result);
    if (result != 0) {
      if (result == -1) {
        if (converter != nullptr) converter(&stored, *this);
      } else {
        ReadPlainAt(stored, m_Fields.back().position);
      }
      sizePosition = m_Fields.back().position;
      sizeNodeIndex = m_Fields.back().node.Index();
      EndTransfer();
    }
  }
  if (result != 0) {
    const int64_t dataPosition = sizePosition + 4;
    // The count where skipping the array would read it, from its first child.
    const bool skipsTheSame = result != -1 && sizePosition == arrayPosition && sizeNodeIndex == arrayNode.Index() + 1;
    // TransferTypelessData reads from here after the array has been closed. The next array whose
    // count is found overwrites it.
    m_TypelessDataPosition = dataPosition;
    const TypeTreeIterator sizeNode = arrayNode.FirstChild();
    const TypeTreeIterator elementNode = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.NextSibling();
    count = ReadCheckedCount(stored, dataPosition, elementNode);
    // count still equals stored only if the range check accepted it, so an array with a refused
    // count is not remembered.
    if (skipsTheSame && count == stored && !sizeNode.IsNull()) {
      // A skip over this array later (to reach a field after it) ends where its elements end, known now.
      const bool none = elementNode.IsNull() || count == 0;
      if (none || IsPlacedByArithmetic(elementNode.Node())) {
        // An array at 200 with 3 elements of 12 bytes is remembered as ending at 204 + 36 = 240,
        // before any padding after it.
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
  // Lets PlaceArrayElement tell whether the innermost array is the parent of the node it is asked
  // to place.
  entry.arrayNode = arrayNode.Index();
  return true;
}

void TypeTreeMatchingReader::EndArrayTransferOutOfLine() {
  // Runs before the pops, since it compares the plan's frame with the field still on top.
  if (m_Layout.mode == Layout::kRecording) RecordPlanCloseArray();
  if (!m_Arrays.empty()) m_Arrays.pop_back();
  assert(!m_Fields.empty());
  if (!m_Fields.empty()) m_Fields.pop_back();
  m_DidReadLastField = true;
}

int32_t TypeTreeMatchingReader::CheckCountOutOfLine(int32_t count, int64_t dataPosition, TypeTreeIterator elementNode) {
  // A refused count is reported and becomes 0, so the callers go over no elements and need no
  // error path of their own.
  if (count < 0) {
    ReportOutOfRange(dataPosition);
    return 0;
  }
  // Elements of variable length are judged by the least they can occupy: for strings, at least 4
  // bytes each, with 100 bytes left a count of 25 passes and 26 is refused.
  uint64_t elementBytes = elementNode.IsNull()                  ? 1
                          : elementNode.Node().m_ByteSize >= 0 ? static_cast<uint64_t>(elementNode.Node().m_ByteSize)
                                                               : MinimumStoredLength(elementNode);
  // An element that occupies nothing is counted as one byte, so even then the bytes left bound the
  // count.
  if (elementBytes == 0) elementBytes = 1;
  // A count is below 2^31; a minimum length that large already fails for one element.
  if (elementBytes > (uint64_t{1} << 32) || !InRange(dataPosition, static_cast<uint64_t>(count) * elementBytes)) {
    ReportOutOfRange(dataPosition);
    return 0;
  }
  return count;
}

// Returns the position just after the node and its padding, without opening a field. A string of 5
// characters at 100 has its count at 100 and its text from 104 to 109, and the padding brings the
// result to 112. Nodes of variable length are walked, which reads their counts from this object.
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
          // Once an element takes no bytes the rest take none either, so a large count does not
          // keep the loop running.
          if (next == position) break;
          position = next;
        }
      }
    }
  } else {
    for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.NextSibling())
      position = SkipStored(child, position);
  }
  // Applies after each branch above, the remembered array included, since m_SkippedArray.end
  // leaves the padding out.
  if ((n.m_MetaFlags & kMetaFlagAlignAfter) != 0) position = AlignUp4(position);
  return position;
}

// Copies from the locked block when it holds the bytes and goes through the block reader
// otherwise. What lies outside the object is reported and filled with zeros, so the caller sees
// defined values after a failed read. The bytes keep their stored order.
void TypeTreeMatchingReader::ReadBytesAt(void* destination, int64_t position, uint64_t size) {
  if (size == 0) return;
  if (!m_Cache.IsOutOfBounds() && InRange(position, size) &&
      static_cast<uint64_t>(position) >= m_Cache.GetRangeStart() && static_cast<uint64_t>(position) <= m_Cache.GetRangeEnd()) {
    // Bytes inside the locked block are copied from it as the block reader would, without moving there.
    if (const uint8_t* bytes = m_Cache.LockedBytesAt(static_cast<uint64_t>(position), size)) {
      std::memcpy(destination, bytes, size);
      // The block reader has not moved; the position it would have reached is noted instead.
      m_PendingCursor = position + static_cast<int64_t>(size);
      return;
    }
  }
  // The block reader is about to be used itself, so a cursor move still pending from earlier
  // copies is settled first.
  SyncCursor();
  if (!InRange(position, size)) {
    ReportOutOfRange(position);
    std::memset(destination, 0, size);
    return;
  }
  m_Cache.SetPosition(static_cast<uint64_t>(position));
  m_Cache.ReadDirect(destination, size);
}

// Does nothing when the block reader has no cache. A negative position is raised to 0 because the
// check takes it unsigned; the impossible size makes it fail all the same.
void TypeTreeMatchingReader::ReportOutOfRange(int64_t position) {
  // The block reader reports the file as corrupted once and keeps the failure; a size that cannot fit
  // makes sure it does so whatever range it was opened on.
  if (m_Cache.GetCache() != nullptr)
    m_Cache.CheckBounds(static_cast<uint64_t>(position < 0 ? 0 : position), UINT64_MAX);
}

void TypeTreeMatchingReader::SetVersion(int version) {
  // The expected version is kept in the open field's entry, and a running plan pushes none below
  // the root, so the fields are rebuilt first.
  if (m_PlanStep != nullptr) LeavePlan();
  if (!m_Fields.empty()) m_Fields.back().expectedVersion = version;
}

// While a plan runs the open field is its top frame's node, which nobody has given a version yet.
bool TypeTreeMatchingReader::IsCurrentVersion() const {
  // 1 is the version compared with until SetVersion is called, and SetVersion ends the plan.
  if (m_PlanStep != nullptr) return PlanTopNode().m_Version == 1;
  // With no field open this test answers true, while the two tests below answer false.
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
  if (m_PlanStep != nullptr) LeavePlan();
  // Replayed layout steps need no discarding here: those that depend on the parent's type name
  // compare it in MatchLayoutStep.
  if (!m_Fields.empty()) m_Fields.back().typeName = typeName;
}

// Opens and closes the array just to learn its count and the position of its first byte, which
// stays in m_TypelessDataPosition. TransferTypelessData has to follow before another array is
// opened. If the field is not stored the count is 0, and that call then returns without reading.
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
  // A stored node with another type name is accepted as well; its members are then looked up by
  // name.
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

// The hook through which type converters fetch raw bytes of the open field. The bytes come in
// stored order, and the result tells the converter whether it has to swap them.
bool TypeTreeMatchingReader::ReadStoredBytesForConverter(TypeTreeMatchingReader& reader, void* bytes, int width) {
  reader.ReadBytesAt(bytes, reader.GetCurrentPosition(), static_cast<uint64_t>(width));
  return reader.HasFlag(kTransferSwapEndianess);
}
