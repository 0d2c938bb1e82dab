// Recording a whole object's lookups and its flat plan on the stored tree, and publishing them there
// for every later reader of the class (see TypeTreeMatchingReader::Layout and PlanStep).
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"

#include <atomic>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/StoredNodes.h"

using namespace matching_reader_detail;

namespace {

// Fixed length and no padding inside: skipping the node adds its byte size (plus any padding after it).
bool HasFixedLength(const TypeTreeNode& node) {
  // Padding after the node is left out of this test; AlignFlag hands it to the plan steps
  // separately.
  return node.m_ByteSize >= 0 && (node.m_MetaFlags & kMetaFlagAnyChildAligned) == 0;
}

// Bounds on what one tree remembers: the classes read under it, and the steps of one class (an object
// transferring its elements one call each, outside the container readers, stops recording there).
constexpr size_t kMaxRecordingsPerTree = 8;
// A class that asks more than this keeps its first 1024 lookups. The next one adds no step, which
// also ends its plan, because RecordLayoutLookUp expects the step count to grow by one.
constexpr size_t kMaxRecordedSteps = 1024;

uint8_t AlignFlag(const TypeTreeNode& node) {
  return (node.m_MetaFlags & kMetaFlagAlignAfter) != 0 ? TypeTreeLookupRecording::PlanStep::kAlignAfter : 0;
}

}  // namespace

// Frees a whole chain. Each link is read before its owner is deleted, since next lives inside the
// object being freed.
void FreeTypeTreeLookupRecordings(TypeTreeLookupRecording* list) {
  while (list != nullptr) {
    TypeTreeLookupRecording* next = list->next;
    DeleteObjectWithLabel(list, list->label);
    list = next;
  }
}

// Called as the root is opened, to choose between replaying a recording of this class and making a
// new one. Without a stored tree or a class name neither is started, and the ordinary lookups
// answer the calls.
void TypeTreeMatchingReader::BeginLayout(const char* classTypeName) {
  DiscardLayout();
  const TypeTree* tree = m_StoredRoot.Tree();
  if (tree == nullptr || classTypeName == nullptr) return;
  size_t count = 0;
  // The acquire pairs with the release in FinishLayout: a recording reached through the head is
  // seen with its steps, text and plan complete.
  for (const TypeTreeLookupRecording* r = tree->LookupRecordings().load(std::memory_order_acquire); r != nullptr;
       r = r->next, ++count) {
    if (SameRecordedText(classTypeName, r->classTypeName, r->classFixed, r->Text(r->classText))) {
      m_Layout.mode = Layout::kReplaying;
      m_Layout.replaying = r;
      return;
    }
  }
  // The loop got to the end of the chain, so count is its full length. With eight classes
  // remembered, a ninth is read by lookups alone.
  if (count >= kMaxRecordingsPerTree) return;
  auto* recording = NewObjectWithLabel<TypeTreeLookupRecording>(tree->GetLabel(), __FILE__, __LINE__, tree->GetLabel());
  if (recording == nullptr) return;
  recording->classTypeName = classTypeName;
  // The text is copied beside the pointer so that a later class name at another address can still
  // be compared by content.
  recording->classText = recording->AddText(classTypeName);
  recording->classFixed = IsFixedText(classTypeName);
  m_Layout.recording = recording;
  m_Layout.mode = Layout::kRecording;
}

// Ends the object's recording: the reader's own state is reset first, then the plan is kept or
// dropped, then the lookups are published on the tree. The plan can be dropped while the lookups
// are kept. With nothing recorded, only the reset takes place.
void TypeTreeMatchingReader::FinishLayout() {
  TypeTreeLookupRecording* recording = m_Layout.recording;
  m_Layout = Layout{};
  m_PlanStep = nullptr;
  if (recording == nullptr) return;
  const PlanRecording& planned = m_PlanRecording;
  // A plan counts only if the object ended cleanly: just the root's frame is open, no lookup is
  // waiting to be taken, no close is still owed, and the read stayed in bounds.
  if (planned.valid && planned.depth == 1 && planned.pending == 0 && planned.swallow == 0 && !m_Cache.IsOutOfBounds()) {
    PlanStep& end = recording->plan.emplace_back();
    end = PlanStep{};
    end.kind = PlanStep::kEnd;
    end.layoutIndex = static_cast<uint32_t>(recording->steps.size());
    // LookUpField starts the plan only for a reader whose m_Flags equal these.
    recording->planFlags = m_Flags;
  } else {
    recording->plan.clear();
  }
  // planned is a reference to this same object, so the flag can be cleared only after the test
  // above.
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
    // Finding the same class raises count to the limit, so a duplicate and a full tree leave
    // through the same exit below.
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
    // A failed exchange loads the current head into first, so the next round checks for duplicates
    // and counts again against the list as it now stands. Once it succeeds, other readers can
    // reach the recording.
    if (head.compare_exchange_weak(first, recording, std::memory_order_release, std::memory_order_acquire)) return;
  }
}

// Runs the ordinary lookup and notes it twice: as a step for the lookup replay, and as the pending
// lookup of the plan. The parent's nodes and type name are copied beforehand, because LookUpField
// moves the parent's search node and pushes a new field.
FieldMatch TypeTreeMatchingReader::RecordLayoutLookUp(const char* name, const char* typeName,
                                                      TypeConverter* converter, bool acceptAnyType) {
  // No open field means a new root is being opened while a recording is still running. That
  // recording is dropped, and LookUpField begins afresh.
  if (m_Fields.empty()) {
    DiscardLayout();
    return LookUpField(name, typeName, converter, acceptAnyType);
  }
  const FieldEntry& parent = m_Fields.back();
  const size_t parentNode = parent.node.Index();
  const size_t searchNode = parent.searchNode.IsNull() ? kNoNode : parent.searchNode.Index();
  const char* parentTypeName = parent.typeName;
  const size_t recorded = m_Layout.recording != nullptr ? m_Layout.recording->steps.size() : 0;
  const FieldMatch result = LookUpField(name, typeName, converter, acceptAnyType);
  RecordLayoutStep(name, typeName, converter, acceptAnyType, parentNode, searchNode, parentTypeName, result);
  PlanRecording& plan = m_PlanRecording;
  if (plan.valid) {
    using Recording = TypeTreeLookupRecording;
    const Recording* recording = m_Layout.recording;
    // Counts lookups that no RecordPlan call has taken yet. TakePlanLookup wants exactly one, so a
    // lookup that nobody claimed, such as one for a field not stored, ends the plan at the next
    // claim or in FinishLayout.
    ++plan.pending;
    plan.result = result;
    plan.parentNode = static_cast<uint32_t>(parentNode);
    plan.searchNode = searchNode == kNoNode ? kNoNode32 : static_cast<uint32_t>(searchNode);
    plan.match = result != kFieldNotStored ? static_cast<uint32_t>(m_Fields.back().node.Index()) : kNoNode32;
    plan.layoutIndex = static_cast<uint32_t>(recorded);
    constexpr uint8_t kFixed = Recording::kNameFixed | Recording::kTypeFixed;
    // The plan needs a recorded step behind each lookup, to go on from there. A call that
    // RecordLayoutStep left out, one that needed the second scan, or one with strings that are not
    // fixed does not fit.
    plan.lookupFits = recording != nullptr && recording->steps.size() == recorded + 1 && !m_LookupUsedFormerNames &&
                      (recording->steps.back().flags & kFixed) == kFixed;
    plan.name = name;
    plan.typeName = typeName;
    plan.call = static_cast<uint8_t>((acceptAnyType ? Recording::kAcceptAnyType : 0) |
                                     (converter != nullptr ? Recording::kWantsConverter : 0));
  }
  return result;
}

// Claims the pending lookup and turns it into a plan step, provided the match lies directly after
// what was read before it in the same parent. On false the callers give up the plan, though the
// lookup recording goes on.
bool TypeTreeMatchingReader::TakePlanLookup(uint8_t kind, PlanStep& step) {
  PlanRecording& plan = m_PlanRecording;
  const bool ownType = plan.result == kFieldStoredVariable || plan.result == kFieldStoredFixed;
  if (plan.pending != 1 || !plan.lookupFits || !ownType || plan.depth == 0) return false;
  plan.pending = 0;
  PlanRecording::Frame& parent = plan.frames[plan.depth - 1];
  if (plan.parentNode != parent.node) return false;
  // Inside an array only its count and then its elements (both taken as kElements here).
  if (parent.array != (kind == PlanStep::kElements)) return false;
  const TypeTree& tree = *m_StoredRoot.Tree();
  const TypeTreeNode* nodes = tree.Nodes().data();
  const size_t count = tree.Nodes().size();
  // Example: with the parent at node 4, the first lookup must start at and match node 5. If node 5
  // has children 6 and 7, the second must start at 5 and match 8, and node 5 must have been read
  // whole.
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
  // Skipping the previous sibling makes the lookups read its count again, which moves the block
  // reader's cursor. The flag lets the replay account for that; a first child has no sibling to
  // skip.
  if (parent.lastMatch != kNoNode32 && parent.lastReadCount) step.flags |= PlanStep::kResetsCursor;
  parent.lastMatch = plan.match;
  // Stays false until the new field is known to be read to its end: at once for a plain field, at
  // its close for an opened one. Until then no sibling can follow it in the plan.
  parent.lastComplete = false;
  parent.lastReadCount = false;
  return true;
}

// Adds a step for a plain field, an opened field or an array. A plain field is finished here,
// while the other two push a frame that becomes the parent of the lookups after it.
void TypeTreeMatchingReader::RecordPlanLookup(uint8_t kind, FieldMatch result) {
  PlanRecording& plan = m_PlanRecording;
  if (!plan.valid) return;
  (void)result;  // the lookup's own, kept with it
  PlanStep step;
  if (!TakePlanLookup(kind, step)) {
    plan.valid = false;
    return;
  }
  const TypeTreeNode* nodes = m_StoredRoot.Tree()->Nodes().data();
  const size_t count = m_StoredRoot.Tree()->Nodes().size();
  const TypeTreeNode& node = nodes[step.node];
  PlanRecording::Frame& parent = plan.frames[plan.depth - 1];
  if (kind == PlanStep::kPlain) {
    // A plain step moves the running position by a constant, so a node of variable length cannot
    // be one.
    if (!HasFixedLength(node)) {
      plan.valid = false;
      return;
    }
    step.length = node.m_ByteSize;
    step.flags |= AlignFlag(node);
    parent.lastComplete = true;
    // A plain step covers both opening and closing the field, so RecordPlanClose uses up this
    // count instead of adding a kClose step.
    ++plan.swallow;  // the field's close
  } else {
    // The frames have a fixed capacity; an object nested deeper keeps its lookups but loses its
    // plan.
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
      // An enclosing field of fixed length is skipped by its byte size without reading the count
      // inside it, so one such ancestor at any depth rules the array out.
      for (uint32_t depth = 0; depth < plan.depth; ++depth) {
        if (HasFixedLength(nodes[plan.frames[depth].node])) {
          plan.valid = false;
          return;
        }
      }
    } else if (size_t{step.node} + 1 < count && nodes[step.node + 1].m_Depth == node.m_Depth + 1) {
      step.firstChild = step.node + 1;
    }
    plan.frames[plan.depth++] = {step.node, kNoNode32, array, false, false, array};
  }
  m_Layout.recording->plan.push_back(step);
}

// Folds the count's lookup into the kArray step before it instead of adding a step. With the array
// at node 5 and a count without children at node 6, that step gets firstChild 6, element 7 and the
// stored byte size of node 7 as its length.
void TypeTreeMatchingReader::RecordPlanSize(FieldMatch result) {
  PlanRecording& plan = m_PlanRecording;
  if (!plan.valid) return;
  PlanStep size;
  dynamic_array<PlanStep>& steps = m_Layout.recording->plan;
  if (result != kFieldStoredFixed || steps.empty() || steps.back().kind != PlanStep::kArray ||
      !plan.frames[plan.depth - 1].array ||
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
  PlanStep& array = steps.back();
  array.firstChild = size.node;
  array.element = static_cast<uint32_t>(element);
  array.length = nodes[element].m_ByteSize;
  plan.frames[plan.depth - 1].lastComplete = true;
  ++plan.swallow;  // the count's close
}

// Adds the one step that stands for all elements of an array read in bulk. It must come straight
// after the kArray step and match the element node RecordPlanSize put there. Type names are
// compared by pointer, and the call must have accepted any type exactly when composite is set.
void TypeTreeMatchingReader::RecordPlanElements(size_t elementSize, const char* typeName, bool composite) {
  PlanRecording& plan = m_PlanRecording;
  if (!plan.valid) return;
  PlanStep step;
  dynamic_array<PlanStep>& steps = m_Layout.recording->plan;
  if (!plan.frames[plan.depth - 1].array || steps.empty() || !TakePlanLookup(PlanStep::kElements, step) ||
      step.node != steps.back().element || step.result != kFieldStoredFixed || step.typeName != typeName ||
      step.call != (composite ? TypeTreeLookupRecording::kAcceptAnyType : 0)) {
    plan.valid = false;
    return;
  }
  step.length = static_cast<int32_t>(elementSize);
  plan.frames[plan.depth - 1].lastComplete = true;
  ++plan.swallow;  // the element node's close
  steps.push_back(step);
}

// Adds a closing step, pops the innermost frame and returns its parent's, where the caller notes
// how the closed field ended. The stack must hold at least two frames; both callers make sure of
// it, as the root is never closed through here. A close makes no lookup, so its layoutIndex is the
// number of steps recorded so far.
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
  step.layoutIndex = static_cast<uint32_t>(m_Layout.recording->steps.size());
  m_Layout.recording->plan.push_back(step);
  --m_PlanRecording.depth;
  return m_PlanRecording.frames[m_PlanRecording.depth - 1];
}

// Must run while the field being closed is still on top of m_Fields, since its node is compared
// with the plan's innermost frame.
void TypeTreeMatchingReader::RecordPlanClose() {
  PlanRecording& plan = m_PlanRecording;
  if (!plan.valid) return;
  if (plan.swallow > 0) {
    --plan.swallow;
    return;
  }
  if (m_Fields.size() <= 1) return;  // the root: the recording ends with it
  const PlanRecording::Frame closed = plan.frames[plan.depth - 1];
  // Different depths mean that a field was opened which the plan never took as a frame, so its
  // positions can no longer be followed.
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
  // A field of fixed length counts as complete even with children unread, for its end is known.
  // One of variable length with children at nodes 3 and 5, of which only 3 was read, is
  // incomplete: the sibling after 3 is 5, not the end. That alone does not end the plan; a later
  // lookup beside the field does.
  const bool complete = fixed || (closed.lastMatch == kNoNode32
                                      ? !hasChildren
                                      : closed.lastComplete && NextSiblingIndex(nodes, count, closed.lastMatch) == count);
  PlanRecording::Frame& parent =
      AppendPlanCloseStep(PlanStep::kClose, closed.node, kNoNode32, fixed ? node.m_ByteSize : -1, AlignFlag(node));
  parent.lastComplete = complete;
  // lastReadCount describes just the field closed now and sets kResetsCursor on its next sibling.
  // readCount gathers over all the parent's children, so a count read deep inside is still known
  // when each enclosing field closes.
  parent.lastReadCount = closed.readCount;
  parent.readCount = parent.readCount || closed.readCount;
}

void TypeTreeMatchingReader::RecordPlanCloseArray() {
  PlanRecording& plan = m_PlanRecording;
  if (!plan.valid) return;
  const PlanRecording::Frame closed = plan.frames[plan.depth - 1];
  // By now the closes of the count and the elements must have been used up. An array whose count
  // was never taken has no lastMatch and cannot be planned.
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
  parent.lastComplete = true;
  // An array that gets this far has had its count read, so both marks are set without looking at
  // the closed frame.
  parent.lastReadCount = true;
  parent.readCount = true;
}

// Appends the lookup just made, together with the state it met, which the caller saved beforehand.
// Every early return leaves the call out of the recording; the plan then ends too, because
// lookupFits finds no new step.
void TypeTreeMatchingReader::RecordLayoutStep(const char* name, const char* typeName, TypeConverter* converter,
                                              bool acceptAnyType, size_t parentNode, size_t searchNode,
                                              const char* parentTypeName, FieldMatch result) {
  using Recording = TypeTreeLookupRecording;
  Recording* recording = m_Layout.recording;
  if (recording == nullptr || recording->steps.size() >= kMaxRecordedSteps) return;
  // A call the lookup read differently (a missing name) or a parent whose type name is unknown is left
  // to the lookups, and so is a tree too large for the compact form.
  if (name == nullptr || typeName == nullptr || (m_LookupUsedFormerNames && parentTypeName == nullptr)) return;
  // Steps keep node indexes in 32 bits, and the highest value is reserved for no node.
  if (parentNode >= kNoNode32 || (searchNode != kNoNode && searchNode >= kNoNode32)) return;
  if (result == kFieldNotStored) {
    // A field not found was searched for over the stored fields, and stepping over one of variable
    // length reads its counts again, which moves the block reader's cursor; such a call is left to the
    // lookup, so every object ends where the lookups leave it.
    const TypeTree& tree = *m_Fields.back().node.Tree();
    // No field was pushed for this result, so the top entry is still the parent. One child without
    // a fixed length is enough to leave the call out.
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
  // Kept even when null, so a replayed call can hand back the same answer as the lookup, including
  // that no conversion is registered.
  step.converter = converter != nullptr ? *converter : nullptr;
  uint8_t flags = 0;
  if (IsFixedText(name)) flags |= Recording::kNameFixed;
  if (IsFixedText(typeName)) flags |= Recording::kTypeFixed;
  step.parentTypeText = kNoText;
  // The flag is also set when a field was found by its current name but before the search
  // position, that is, asked for out of stored order. The parent's type name is kept because the
  // former names are looked up by it.
  if (m_LookupUsedFormerNames) {
    flags |= Recording::kFromParentStart;
    if (IsFixedText(parentTypeName)) flags |= Recording::kParentTypeFixed;
    step.parentTypeText = recording->AddText(parentTypeName);
    step.parentTypeName = parentTypeName;
  }
  // AddText gives offsets rather than pointers, since the text buffer may move as it grows.
  step.nameText = recording->AddText(name);
  step.typeText = recording->AddText(typeName);
  step.skipBegin = step.skipEnd = static_cast<uint32_t>(recording->skips.size());
  if (result != kFieldNotStored) {
    const FieldEntry& opened = m_Fields.back();
    const TypeTree& tree = *opened.node.Tree();
    const TypeTreeNode* nodes = tree.Nodes().data();
    const size_t nodeCount = tree.Nodes().size();
    const size_t match = opened.node.Index();
    if (match >= kNoNode32 || nodeCount >= kNoNode32) return;
    step.match = static_cast<uint32_t>(match);
    step.firstChild = opened.searchNode.IsNull() ? kNoNode32 : static_cast<uint32_t>(opened.searchNode.Index());
    // A match other than the first child of an array is its element node. Its place depends on the
    // element index, so the skips recorded below lead only to the first element; PlaceArrayElement
    // shows the rest of the reckoning.
    if (nodes[parentNode].m_IsArray && match != parentNode + 1) flags |= Recording::kArrayElement;
    // Without the second scan the match came from the search node onward, so searchNode is a real
    // index here.
    size_t from = m_LookupUsedFormerNames ? parentNode + 1 : searchNode;
    // Walks the siblings between the start of the scan and the match. Skipping nodes of 4 and 8
    // bytes, then node 9 of variable length, then one of 4 bytes records 12, -10 and 4. The
    // complement is negative even for node 0, so the sign alone tells the two kinds apart.
    for (; from != match; from = NextSiblingIndex(nodes, nodeCount, from)) {
      if (from >= nodeCount) {  // not a sibling before the match: nothing to remember
        // Takes back the entries this step has added, so that the next step's range starts where
        // this one would have.
        recording->skips.resize_uninitialized(step.skipBegin);
        return;
      }
      const TypeTreeNode& skipped = nodes[from];
      if (!IsPlacedByArithmetic(skipped)) {
        recording->skips.push_back(~static_cast<int64_t>(from));
      } else if (recording->skips.size() > step.skipBegin && recording->skips.back() >= 0) {
        // Neighbouring fixed lengths are summed into one entry. The size test before this keeps
        // the sum out of the previous step's last entry.
        recording->skips.back() += skipped.m_ByteSize;
      } else {
        recording->skips.push_back(skipped.m_ByteSize);
      }
    }
    step.skipEnd = static_cast<uint32_t>(recording->skips.size());
    // No entry leaves fixedSkip at 0. Since neighbouring fixed lengths are merged, a range of two
    // or more entries must hold a node whose length depends on the data.
    if (step.skipEnd == step.skipBegin) {
      flags |= Recording::kSkipsFixed;
    } else if (step.skipEnd == step.skipBegin + 1 && recording->skips[step.skipBegin] >= 0) {
      flags |= Recording::kSkipsFixed;
      step.fixedSkip = recording->skips[step.skipBegin];
    }
  }
  step.flags = flags;
  // parentTypeText is set for every answer of the second scan, so a field found out of stored
  // order is not quick either, even under its current name.
  step.quick = (flags & Recording::kNameFixed) != 0 && (flags & Recording::kTypeFixed) != 0 &&
               step.parentTypeText == kNoText;
  recording->steps.push_back(step);
}
