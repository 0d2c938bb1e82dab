/*
 * Answers transfer calls either from one recorded step checked against the real field entries, or
 * from a flat plan that keeps just a step pointer, a running position and small frames. StartPlan
 * sets the plan up, and after it each call has to fit the step at m_PlanStep. The frames note the
 * last child found at each depth, which is what LeavePlan needs to rebuild real entries when a
 * call does not fit. For that reason the plan methods finish their checks before they touch a
 * frame or cursor.
 */
#pragma once
// The inline paths of an object read by what an earlier object of its class left on the stored tree:
// the recorded lookup at the cursor, and the flat plan with its one running position (see
// TypeTreeMatchingReader::Layout and PlanStep). Included by TypeTreeMatchingReader.h after the class;
// PlanReplay.cpp holds the rest of the replay, PlanRecording.cpp the recording.
#include <cstring>

#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

// Tries the step at the cursor alone, without comparing any text. nullptr means that nothing has
// moved, so the same call can still be matched in full. On a hit the caller gets the step, but no
// field is pushed and m_DidReadLastField is not set; position is written only if the field is
// stored.
inline const TypeTreeLookupRecording::Step* TypeTreeMatchingReader::QuickLayoutStep(const char* name,
                                                                                   const char* typeName,
                                                                                   bool wantsConverter,
                                                                                   bool acceptAnyType,
                                                                                   bool mayConvert,
                                                                                   int64_t& position) {
  using Recording = TypeTreeLookupRecording;
  const Recording& recording = *m_Layout.replaying;
  if (m_Layout.cursor >= recording.steps.size() || m_Fields.empty()) return nullptr;
  const Recording::Step& step = recording.steps.data()[m_Layout.cursor];
  const uint8_t call = static_cast<uint8_t>((acceptAnyType ? Recording::kAcceptAnyType : 0) |
                                            (wantsConverter ? Recording::kWantsConverter : 0));
  if (!step.quick || step.name != name || step.typeName != typeName || step.call != call) return nullptr;
  if (!mayConvert && step.result == kFieldStoredAsOtherType) return nullptr;
  FieldEntry& parent = TopField();
  const uint32_t searchNode =
      parent.searchNode.IsNull() ? Recording::kNoNode : static_cast<uint32_t>(parent.searchNode.Index());
  // The search index was narrowed to 32 bits for the comparison, so the full index is
  // range-checked as well; a cut one could equal a recorded node by chance.
  if (parent.node.Index() != step.parentNode || parent.searchNode.Index() > UINT32_MAX - 1 ||
      searchNode != step.searchNode)
    return nullptr;
  ++m_Layout.cursor;
  if (step.result != kFieldNotStored) {
    position = (step.flags & Recording::kSkipsFixed) != 0 ? parent.searchPosition + step.fixedSkip
                                                          : SkipRecorded(step, parent.searchPosition);
    parent.searchNode = TypeTreeIterator(parent.node.Tree(), step.match);
    // Saved before the element is placed, so that searchPosition does not take in the element's
    // offset.
    parent.searchPosition = position;
    if ((step.flags & Recording::kArrayElement) != 0) position = PlaceRecordedElement(parent, step.match, position);
  }
  return &step;
}

// Multiplication finds an element only if all have one size and no padding between them. With
// 12-byte elements starting at 100 and elementIndex 3, the result is 136 and the index becomes 4.
// Other elements go through PlaceArrayElement.
inline int64_t TypeTreeMatchingReader::PlaceRecordedElement(const FieldEntry& parent, uint32_t match,
                                                            int64_t position) {
  const TypeTreeNode& element = parent.node.Tree()->Nodes().data()[match];
  if (!m_Arrays.empty() && m_Arrays.back().arrayNode == parent.node.Index() && element.m_ByteSize >= 0 &&
      (element.m_MetaFlags & (kMetaFlagAlignAfter | kMetaFlagAnyChildAligned)) == 0) {
    ArrayEntry& array = m_Arrays.back();
    position += static_cast<int64_t>(array.elementIndex) * element.m_ByteSize;
    ++array.elementIndex;
    return position;
  }
  return PlaceArrayElement(parent, TypeTreeIterator(parent.node.Tree(), match), position);
}

// Rounds up to a multiple of four if the step asks for it: 13 becomes 16, and 16 stays. The
// position itself is rounded, not its distance from m_Base.
inline int64_t TypeTreeMatchingReader::PlanNext(const PlanStep& step, int64_t position) {
  return (step.flags & PlanStep::kAlignAfter) != 0 ? (position + 3) & ~int64_t{3} : position;
}

// Reads one value straight from the object's bytes. The size check compares offsets from m_Base:
// in a 10-byte object a 4-byte value may start at offset 6 but not at 7. On false, data is
// untouched and the plan has been left.
template <class T>
inline bool TypeTreeMatchingReader::PlanPlain(T& data, const char* name) {
  const PlanStep& step = *m_PlanStep;
  const int64_t position = m_PlanCursor;
  const int64_t offset = position - m_Base;
  if (step.kind != PlanStep::kPlain || step.name != name || step.typeName != GetTransferTypeString<T>() ||
      offset > m_PlanSize - static_cast<int64_t>(sizeof(T))) {
    LeavePlan();
    return false;
  }
  T raw;
  // Copied bytewise because the offset need not be aligned for T.
  std::memcpy(&raw, m_ObjectBytes + offset, sizeof(T));
  StorePlain(data, raw);
  // The pending cursor stops right behind the value, while the plan cursor also takes the padding:
  // one aligned byte at 12 leaves them at 13 and 16.
  m_PendingCursor = position + static_cast<int64_t>(sizeof(T));
  PlanFrame& parent = m_PlanFrames[m_PlanDepth - 1];
  parent.lastNode = step.node;
  parent.lastPosition = position;
  m_PlanCursor = PlanNext(step, position + step.length);
  ++m_PlanStep;
  m_DidReadLastField = true;
  return true;
}

// Opens a field by adding a frame. The plan cursor does not move, since the first child starts
// where the field does.
inline int32_t TypeTreeMatchingReader::PlanOpen(const char* name, const char* typeName, TypeConverter* converter,
                                                bool acceptAnyType) {
  const PlanStep& step = *m_PlanStep;
  const uint8_t call = static_cast<uint8_t>((acceptAnyType ? TypeTreeLookupRecording::kAcceptAnyType : 0) |
                                            (converter != nullptr ? TypeTreeLookupRecording::kWantsConverter : 0));
  if (step.kind != PlanStep::kOpen || step.name != name || step.typeName != typeName || step.call != call) {
    LeavePlan();
    return kNotReplayed;
  }
  const int64_t position = m_PlanCursor;
  PlanFrame& parent = m_PlanFrames[m_PlanDepth - 1];
  parent.lastNode = step.node;
  parent.lastPosition = position;
  PlanFrame& opened = m_PlanFrames[m_PlanDepth++];
  opened.position = position;
  opened.openStep = static_cast<uint32_t>(m_PlanStep - m_PlanBegin);
  // Frames are reused, so the last child of an earlier field must be cleared. The old lastPosition
  // may stay, as LeavePlan ignores it without a node.
  opened.lastNode = TypeTreeLookupRecording::kNoNode;
  if ((step.flags & PlanStep::kResetsCursor) != 0) m_PendingCursor = m_PlanLastCountEnd;
  if (converter != nullptr) *converter = nullptr;
  ++m_PlanStep;
  m_DidReadLastField = false;
  return step.result;
}

// Closes the innermost frame. At depth 1 only the root is left, which has a real entry already, so
// the plan simply ends and false leaves the closing to the caller.
inline bool TypeTreeMatchingReader::PlanClose() {
  if (m_PlanDepth == 1) {
    m_PlanStep = nullptr;
    return false;
  }
  const PlanStep& step = *m_PlanStep;
  if (step.kind != PlanStep::kClose) {
    LeavePlan();
    return false;
  }
  const PlanFrame& closed = m_PlanFrames[--m_PlanDepth];
  // A known length counts from the field's start, so children nobody asked for are passed too: a
  // 12-byte field opened at 40 ends at 52 even if reading stopped at 48. With a negative length
  // the running cursor is the end.
  m_PlanCursor = PlanNext(step, step.length >= 0 ? closed.position + step.length : m_PlanCursor);
  ++m_PlanStep;
  m_DidReadLastField = true;
  return true;
}

// Reads the count and opens the array's frame. If the plan is left here, count has not been
// written and the parent's frame is unchanged, so the lookups can read the count again.
inline bool TypeTreeMatchingReader::PlanArray(const char* name, const char* typeName, int32_t& count) {
  const PlanStep& step = *m_PlanStep;
  const int64_t position = m_PlanCursor;
  const int64_t offset = position - m_Base;
  if (step.kind != PlanStep::kArray || step.name != name || step.typeName != typeName || offset > m_PlanSize - 4) {
    LeavePlan();
    return false;
  }
  int32_t stored;
  std::memcpy(&stored, m_ObjectBytes + offset, 4);
  if (HasFlag(kTransferSwapEndianess)) stored = ByteSwapped(stored);
  const int64_t data = position + 4;
  // A count that does not fit is the lookups' to report.
  if (stored < 0 || static_cast<uint64_t>(stored) * static_cast<uint64_t>(step.length) >
                        static_cast<uint64_t>(m_PlanSize - (data - m_Base))) {
    LeavePlan();
    return false;
  }
  PlanFrame& parent = m_PlanFrames[m_PlanDepth - 1];
  parent.lastNode = step.node;
  parent.lastPosition = position;
  PlanFrame& array = m_PlanFrames[m_PlanDepth++];
  array.position = position;
  array.openStep = static_cast<uint32_t>(m_PlanStep - m_PlanBegin);
  // Marks the first child as already found, at the array's own start. PlanElements replaces it,
  // which is how PlanCloseArray and LeavePlan tell whether the elements were read.
  array.lastNode = step.firstChild;
  array.lastPosition = position;
  m_PendingCursor = data;
  m_PlanLastCountEnd = data;
  m_TypelessDataPosition = data;
  m_PlanCount = stored;
  count = stored;
  m_PlanCursor = data;
  ++m_PlanStep;
  // An empty container asks nothing about its elements.
  if (stored == 0 && m_PlanStep->kind == PlanStep::kElements) ++m_PlanStep;
  m_DidReadLastField = true;
  return true;
}

// The frame is dropped only after the check, because LeavePlan has to see the array as still open.
inline bool TypeTreeMatchingReader::PlanCloseArray() {
  const PlanStep& step = *m_PlanStep;
  const PlanFrame& closed = m_PlanFrames[m_PlanDepth - 1];
  // Elements left unread would be skipped by the lookups, not stepped over.
  if (step.kind != PlanStep::kCloseArray || (m_PlanCount > 0 && closed.lastNode != step.element)) {
    LeavePlan();
    return false;
  }
  --m_PlanDepth;
  // Padding behind the elements is applied here, not in PlanElements: three single bytes from 24
  // end at 27, and an aligned array then moves on to 28.
  m_PlanCursor = PlanNext(step, m_PlanCursor);
  ++m_PlanStep;
  m_DidReadLastField = true;
  return true;
}

// Copies all elements in one block, so contiguous must have room for count of them and E must have
// exactly the recorded size. The count has to be the one PlanArray just read; zero is refused,
// since PlanArray already stepped over the elements of an empty array.
template <class E>
inline bool TypeTreeMatchingReader::PlanElements(int32_t count, E* contiguous, bool composite) {
  const PlanStep& step = *m_PlanStep;
  if (step.kind != PlanStep::kElements || step.typeName != GetTransferTypeString<E>() ||
      step.call != (composite ? TypeTreeLookupRecording::kAcceptAnyType : 0) ||
      step.length != static_cast<int32_t>(sizeof(E)) || count != m_PlanCount || count <= 0 ||
      static_cast<uint64_t>(m_PlanCursor) < m_Cache.GetRangeStart() ||
      static_cast<uint64_t>(m_PlanCursor) > m_Cache.GetRangeEnd()) {
    LeavePlan();
    return false;
  }
  // The count was checked against the object's bytes when it was read; a block outside the block
  // reader's own range is the lookups' to read.
  const int64_t position = m_PlanCursor;
  const int64_t size = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(E));
  std::memcpy(contiguous, m_ObjectBytes + (position - m_Base), static_cast<size_t>(size));
  // The swap is done in place after the copy; single bytes have no order to change.
  if (HasFlag(kTransferSwapEndianess) && sizeof(E) > 1)
    for (int32_t k = 0; k < count; ++k) contiguous[k] = ByteSwapped(contiguous[k]);
  m_PendingCursor = position + size;
  PlanFrame& array = m_PlanFrames[m_PlanDepth - 1];
  array.lastNode = step.node;
  array.lastPosition = position;
  m_PlanCursor = position + size;
  ++m_PlanStep;
  m_DidReadLastField = true;
  return true;
}

// Needs m_Layout.replaying, and its plan must stay in place while the plan runs, since m_PlanBegin
// and m_PlanStep point into it. Frame 0 stands for the root, with no child found yet.
inline void TypeTreeMatchingReader::StartPlan() {
  m_PlanBegin = m_PlanStep = m_Layout.replaying->plan.data();
  m_PlanDepth = 1;
  m_PlanFrames[0] = {m_Base, m_Base, TypeTreeLookupRecording::kNoNode, TypeTreeLookupRecording::kNoNode};
  m_PlanCursor = m_Base;
  m_PlanSize = m_End - m_Base;
  // Until a count is read, a step with kResetsCursor sends the pending cursor back to the object's
  // start.
  m_PlanLastCountEnd = m_Base;
  m_PlanCount = 0;
}

// Gives the innermost open field's node while m_Fields holds only the root. Frame 0 was opened by
// no step, so depth 1 is answered from m_StoredRoot.
inline const TypeTreeNode& TypeTreeMatchingReader::PlanTopNode() const {
  const size_t node =
      m_PlanDepth == 1 ? m_StoredRoot.Index() : m_PlanBegin[m_PlanFrames[m_PlanDepth - 1].openStep].node;
  return m_StoredRoot.Tree()->Nodes().data()[node];
}
