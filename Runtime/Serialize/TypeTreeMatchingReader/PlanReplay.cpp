// The out-of-line half of reading an object by what an earlier object of its class left on the tree:
// the recorded lookup that answers a call, and leaving the plan for the lookups.
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

#include <algorithm>

#include "Runtime/Serialize/TypeTreeMatchingReader/StoredNodes.h"

using namespace matching_reader_detail;

// Finds the recorded step that answers this call and returns its index, or kNoLayoutStep. A hit
// needs the same names, the same converter and any-type bits, and a parent in the state it had at
// recording, because the recorded skips and match hold only from there. A miss leaves the cursor
// where it was.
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
  // With the cursor at 7 this tries steps 7 and 8; a hit on 8 passes over step 7 and leaves the
  // cursor at 9.
  for (size_t at = m_Layout.cursor; at < last; ++at) {
    const Recording::Step& step = recording.steps[at];
    if (step.name != name || step.typeName != typeName || step.state != state || step.call != call) continue;
    // Equal addresses settle the match only for texts marked fixed. Another buffer may hold new
    // characters at the same address, so its text is compared with the recorded copy too.
    if (((step.flags & Recording::kNameFixed) == 0 && !SameText(name, recording.Text(step.nameText))) ||
        ((step.flags & Recording::kTypeFixed) == 0 && !SameText(typeName, recording.Text(step.typeText))))
      continue;
    if (step.parentTypeText != kNoText &&
        (parent.typeName == nullptr ||
         !SameRecordedText(parent.typeName, step.parentTypeName, (step.flags & Recording::kParentTypeFixed) != 0,
                           recording.Text(step.parentTypeText))))
      continue;
    m_Layout.cursor = static_cast<uint32_t>(at + 1);
    return static_cast<uint32_t>(at);
  }
  return kNoLayoutStep;
}

// Each entry is a byte count or, when negative, the complement of a node index: 12 moves on 12
// bytes, while -6 names node 5, whose extent SkipStored has to find from the position reached so
// far. The entries must therefore be taken in order.
int64_t TypeTreeMatchingReader::SkipRecorded(const TypeTreeLookupRecording::Step& step, int64_t position) {
  const TypeTreeLookupRecording& recording = *m_Layout.replaying;
  const TypeTree* tree = TopField().node.Tree();
  for (uint32_t k = step.skipBegin; k < step.skipEnd; ++k) {
    const int64_t skip = recording.skips.data()[k];
    position = skip >= 0 ? position + skip : SkipStored(TypeTreeIterator(tree, static_cast<size_t>(~skip)), position);
  }
  return position;
}

// Moves the parent's search state onto the matched node and returns where the field's data starts.
// Both callers turn back on kFieldNotStored first, so the step has a node here.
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
  // Only the returned position moves to the element. searchPosition stays where the skips ended,
  // so a later step that starts from it does not count this element's offset again.
  if ((step.flags & Recording::kArrayElement) != 0) position = PlaceArrayElement(parent, match, position);
  return position;
}

int32_t TypeTreeMatchingReader::ReplayLayoutStep(const char* name, const char* typeName, TypeConverter* converter,
                                                 bool acceptAnyType) {
  if (m_Fields.empty()) {
    DiscardLayout();
    return kNotReplayed;
  }
  const uint32_t index = MatchLayoutStep(name, typeName, converter, acceptAnyType);
  if (index == kNoLayoutStep) return kNotReplayed;
  const TypeTreeLookupRecording::Step* step = &m_Layout.replaying->steps[index];
  m_DidReadLastField = false;
  if (converter != nullptr) *converter = step->converter;
  // The step is used up, but the parent's search state stays put and no field is pushed.
  if (step->result == kFieldNotStored) return kFieldNotStored;
  const int64_t position = ApplyLayoutStep(index);
  const TypeTree* tree = m_Fields.back().node.Tree();
  const TypeTreeIterator firstChild =
      step->firstChild == kNoNode32 ? TypeTreeIterator() : TypeTreeIterator(tree, step->firstChild);
  // ApplyLayoutStep has to come before the push: it works on the top entry, which must still be
  // the parent.
  PushField(TypeTreeIterator(tree, step->match), typeName, position, firstChild);
  return step->result;
}

// Replays a step for a value that is read without opening a field. position is written only when
// the field is stored and needs no conversion.
int32_t TypeTreeMatchingReader::ReplayLayoutPlainField(const char* name, const char* typeName, int64_t& position) {
  if (m_Fields.empty()) return kNotReplayed;
  TypeConverter unused = nullptr;
  const uint32_t cursor = m_Layout.cursor;
  // Passing an address sets the kWantsConverter bit that the step's call must carry; nothing is
  // stored through it.
  const uint32_t index = MatchLayoutStep(name, typeName, &unused, false);
  if (index == kNoLayoutStep) return kNotReplayed;
  const TypeTreeLookupRecording::Step* step = &m_Layout.replaying->steps[index];
  if (step->result == kFieldStoredAsOtherType) {
    // A conversion needs the field open: BeginTransfer replays the step again.
    m_Layout.cursor = cursor;
    return kNotReplayed;
  }
  m_DidReadLastField = false;
  if (step->result == kFieldNotStored) return kFieldNotStored;
  position = ApplyLayoutStep(index);
  return step->result;
}

// Turns the plan's frames into the field and array entries that the lookups work on. The plan
// methods call it before they change a frame, so the entries describe the state ahead of the call
// that did not fit.
void TypeTreeMatchingReader::LeavePlan() {
  const PlanStep* next = m_PlanStep;
  m_PlanStep = nullptr;
  const TypeTree* tree = m_StoredRoot.Tree();
  auto at = [tree](uint32_t index) { return index == kNoNode32 ? TypeTreeIterator() : TypeTreeIterator(tree, index); };
  // Nothing but the root was pushed while the plan ran.
  FieldEntry& root = m_Fields.data()[0];
  // If the plan found no child of the root, the root entry keeps the search state it has.
  if (m_PlanFrames[0].lastNode != kNoNode32) {
    root.searchNode = at(m_PlanFrames[0].lastNode);
    root.searchPosition = m_PlanFrames[0].lastPosition;
  }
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
      // A block taken by PlanElements counts as one element lookup, hence 1. If only the count was
      // read, lastNode is still the array's first child and the index starts at 0.
      entry.elementIndex = frame.lastNode == opened.element ? 1 : 0;
      entry.cachedPosition = -1;
      entry.cachedIndex = kNoCachedElement;
      entry.arrayNode = opened.node;
    }
  }
  // The lookups go on at the recorded step tied to the plan step that was not carried out.
  m_Layout.cursor = next->layoutIndex;
}
