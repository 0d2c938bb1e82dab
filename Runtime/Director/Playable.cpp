#include "Runtime/Director/Playable.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

PlayableScriptingHooks gScriptingHooks;

PlayableScriptFrameData ScriptRecord(const FrameData& frame) {
  return {frame.updateID, frame.time, frame.lastTime, frame.timeScale};
}

// Stamps tell one cycle search's nodes from the last one's without clearing marks.
uint32_t gSearchStamp = 0;

// Sixteen slots on. A node's first line is rarely nearer than the second-level cache, and a leaf's
// visit is short: eight slots gave the load too little time.
constexpr size_t kFetchAhead = 16;

// The slots of a node that a walk on this thread is inside, innermost first. A walk's loops compare
// against the bounds kept here, which a call out may change, so a change that moves a node's slots or
// changes their number (an input appended, the inputs cleared) stops every loop inside that node's
// slots by clearing these bounds (SlotsMoved), and the walk reads the slots again and goes on at the
// same index: the loops test nothing after a call but the bound they test anyway. Per thread, as the
// connections that move slots are the main thread's, and a walk on a job worker is of a graph no other
// thread changes while it runs.
struct SlotCursor {
  const PlayableInputSlot* fetchEnd;  // where the slots that have one kFetchAhead further on end
  const PlayableInputSlot* end;
  const PlayableInputSlot* base;
  const Playable* node;
  SlotCursor* outer;
  bool moved;
};
constinit thread_local SlotCursor* tInnermostCursor = nullptr;

void SlotsMoved(const Playable* node) {
  for (SlotCursor* cursor = tInnermostCursor; cursor != nullptr; cursor = cursor->outer) {
    if (cursor->node != node) continue;
    cursor->moved = true;
    cursor->fetchEnd = nullptr;
    cursor->end = nullptr;
  }
}

}  // namespace

void ReportDirectorError(const char* message) { ReportLogMessage(message, 0, "", 0, kLogModeError, 0, 0, nullptr); }

const char* const kPlayableScriptMethodNames[kPlayableScriptMethodCount] = {"PrepareFrame", "ProcessFrame", "OnSetTime",
                                                                            "OnSetPlayState"};

void SetPlayableScriptingHooks(const PlayableScriptingHooks& hooks) { gScriptingHooks = hooks; }
const PlayableScriptingHooks& GetPlayableScriptingHooks() { return gScriptingHooks; }
bool HasPlayableScripting() { return gScriptingHooks.getObjectClass != nullptr; }

Playable::Playable(void* managedObject) : m_ManagedObject(nullptr) {
  m_Ports = PlayablePortPool::Acquire(0);
  m_Ports->outputs.push_back(nullptr);
  if (managedObject == nullptr || !HasPlayableScripting()) return;
  m_ManagedObject = managedObject;
  m_GCHandle = gScriptingHooks.gcHandleNew(managedObject);
  if (DirectorManager* manager = GetDirectorManagerPtr()) {
    m_ScriptIndex = manager->GetScriptMethodsIndex(gScriptingHooks.getObjectClass(managedObject));
    manager->QueueNewPlayable(this);
  }
}

Playable::~Playable() {
  DetachFromNeighbours();
  PlayablePortPool::Release(m_Ports);
  m_Ports = nullptr;
}

void PlayableReferrers::RemoveOne(Playable* referrer) {
  if (m_First == referrer) {
    m_First = nullptr;
    if (!m_More.empty()) {
      m_First = m_More.back();
      m_More.pop_back();
    }
    return;
  }
  for (size_t i = 0; i < m_More.size(); ++i) {
    if (m_More[i] != referrer) continue;
    m_More[i] = m_More.back();
    m_More.pop_back();
    return;
  }
}

void Playable::InputSlotChanged(Playable* old, Playable* now) {
  if (IsPlayableNode(old) && old != this) old->m_InputOf.RemoveOne(this);
  if (IsPlayableNode(now) && now != this) now->m_InputOf.Add(this);
}

void Playable::OutputSlotChanged(Playable* old, Playable* now) {
  if (IsPlayableNode(old) && old != this) old->m_OutputOf.RemoveOne(this);
  if (IsPlayableNode(now) && now != this) now->m_OutputOf.Add(this);
}

void Playable::DetachFromNeighbours() {
  // A neighbour walked after this node is gone would read freed memory: every slot on the other side
  // that names this node is emptied, and this node's own slots leave their neighbours' lists.
  for (const PlayableInputSlot& slot : m_Ports->inputs)
    if (IsPlayableNode(slot.source) && slot.source != this) slot.source->m_InputOf.RemoveOne(this);
  for (Playable* target : m_Ports->outputs)
    if (IsPlayableNode(target) && target != this) target->m_OutputOf.RemoveOne(this);
  m_InputOf.ForEach([this](Playable* target) {
    for (PlayableInputSlot& slot : target->m_Ports->inputs)
      if (slot.source == this) slot.source = nullptr;
  });
  m_OutputOf.ForEach([this](Playable* source) {
    for (Playable*& output : source->m_Ports->outputs)
      if (output == this) output = nullptr;
  });
  m_InputOf.Clear();
  m_OutputOf.Clear();
}

void DestroyPlayable(Playable* node) {
  if (node == nullptr) return;
  node->ReleaseScriptObject();
  DeleteObjectWithLabel(node, kMemDirector);
}

const PlayableScriptMethods* Playable::ScriptMethods() const {
  if (m_ScriptIndex < 1 || m_ManagedObject == nullptr || !HasPlayableScripting()) return nullptr;
  DirectorManager* manager = GetDirectorManagerPtr();
  return manager != nullptr ? manager->FindScriptMethods(m_ScriptIndex) : nullptr;
}

void Playable::PrepareFrame(const FrameData& frame) {
  if (m_ScriptIndex < 1) return;  // native: the common case, before any look-up
  const PlayableScriptMethods* methods = ScriptMethods();
  if (methods == nullptr || methods->methods[kPlayablePrepareFrame] == nullptr) return;
  PlayableScriptFrameData record = ScriptRecord(frame);
  gScriptingHooks.invokePrepareFrame(methods->methods[kPlayablePrepareFrame], m_ManagedObject, &record);
}

void Playable::ProcessFrame(int32_t, const FrameData& frame, DirectorPlayer*, void*) {
  if (m_ScriptIndex < 1) return;
  const PlayableScriptMethods* methods = ScriptMethods();
  if (methods == nullptr || methods->methods[kPlayableProcessFrame] == nullptr) return;
  PlayableScriptFrameData record = ScriptRecord(frame);
  gScriptingHooks.invokeProcessFrame(methods->methods[kPlayableProcessFrame], m_ManagedObject, &record,
                                     frame.userData);
}

void Playable::SetTime(double time) {
  if (const PlayableScriptMethods* methods = ScriptMethods()) {
    if (methods->methods[kPlayableOnSetTime] == nullptr) return;
    gScriptingHooks.invokeSetTime(methods->methods[kPlayableOnSetTime], m_ManagedObject, static_cast<float>(time));
  }
  for (const PlayableInputSlot& slot : m_Ports->inputs)
    if (IsPlayableNode(slot.source)) slot.source->SetTime(time);
}

void Playable::SetPlayState(uint32_t state) {
  m_PlayState = state;
  KeepIdlePlayingLeafFact();
  if (const PlayableScriptMethods* methods = ScriptMethods()) {
    if (methods->methods[kPlayableOnSetPlayState] == nullptr) return;
    gScriptingHooks.invokeSetPlayState(methods->methods[kPlayableOnSetPlayState], m_ManagedObject,
                                       static_cast<int32_t>(state));
  }
  for (const PlayableInputSlot& slot : m_Ports->inputs)
    if (IsPlayableNode(slot.source)) slot.source->SetPlayState(state);
}

void Playable::ForwardToInputs(void* first, void* second) {
  for (const PlayableInputSlot& slot : m_Ports->inputs)
    if (IsPlayableNode(slot.source)) slot.source->ForwardToInputs(first, second);
}

void Playable::ReleaseScriptObject() {
  if (m_GCHandle != 0 && gScriptingHooks.gcHandleFree != nullptr) gScriptingHooks.gcHandleFree(m_GCHandle);
  m_GCHandle = 0;
}

bool Playable::SetInput(Playable* source, int32_t index) {
  ++m_Version;
  dynamic_array<PlayableInputSlot>& inputs = m_Ports->inputs;
  if (index == -1) {
    if (inputs.size() + 1 >= inputs.capacity()) {
      m_Ports = PlayablePortPool::Grow(m_Ports);
    }
    m_Ports->inputs.push_back({1.0f, source});
    SlotsMoved(this);
    m_InputCount = static_cast<int32_t>(m_Ports->inputs.size());
    m_WalkFacts |= kHasInputs;
    KeepIdlePlayingLeafFact();
    InputSlotChanged(nullptr, source);
    return true;
  }
  if (index < 0 || static_cast<size_t>(index) >= inputs.size()) return false;
  if (inputs[index].source == kPlayerOutputMarker) return false;
  InputSlotChanged(inputs[index].source, source);
  inputs[index].source = source;
  return true;
}

bool Playable::SetOutput(Playable* target, int32_t index) {
  ++m_Version;
  if (index == -1) index = 0;
  dynamic_array<Playable*>& outputs = m_Ports->outputs;
  if (index < 0 || static_cast<size_t>(index) >= outputs.size()) {
    ReportDirectorError("attempting to explicitely set an output connection to a non-existing port");
    return false;
  }
  if (outputs[index] == nullptr || outputs[index] == kPlayerOutputMarker) {
    OutputSlotChanged(outputs[index], target);
    outputs[index] = target;
    return true;
  }
  ReportDirectorError(
      FormatString("Cannot connect output %d, it is already connected, the tree topology will be invalid. "
                   "Disconnect it first",
                   index)
          .c_str());
  return false;
}

bool Playable::WouldCloseCycle(Playable* source, Playable* target) {
  if (++gSearchStamp == 0) gSearchStamp = 1;
  const uint32_t stamp = gSearchStamp;
  dynamic_array<Playable*> pending(kMemTempAlloc);
  pending.push_back(source);
  source->m_SearchStamp = stamp;
  while (!pending.empty()) {
    Playable* node = pending.back();
    pending.pop_back();
    if (node == target) return true;
    for (int32_t i = 0; i < node->GetInputCount(); ++i) {
      Playable* input = node->GetInput(i);
      if (!IsPlayableNode(input) || input->m_SearchStamp == stamp) continue;
      input->m_SearchStamp = stamp;
      pending.push_back(input);
    }
  }
  return false;
}

bool Playable::Connect(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort) {
  if (IsPlayableNode(target)) {
    if (IsPlayableNode(source)) {
      if (WouldCloseCycle(source, target)) {
        ReportDirectorError("Cannot connect the playables: the connection would make a cycle in the graph");
        return false;
      }
    }
    if (!target->SetInput(source, targetInputPort)) return false;
  }
  if (source != nullptr && !source->SetOutput(target, sourceOutputPort)) return false;
  return true;
}

void Playable::Disconnect(Playable* node, int32_t inputPort) {
  if (node == nullptr) return;
  dynamic_array<PlayableInputSlot>& inputs = node->m_Ports->inputs;
  if (inputPort < 0 || static_cast<size_t>(inputPort) >= inputs.size()) {
    ReportDirectorError(FormatString("Attempt to disconnect invalid input (%d)", inputPort).c_str());
    return;
  }
  Playable* source = inputs[inputPort].source;
  if (IsPlayableNode(source) && !source->m_Ports->outputs.empty()) {
    source->OutputSlotChanged(source->m_Ports->outputs[0], nullptr);
    source->m_Ports->outputs[0] = nullptr;
  }
  node->InputSlotChanged(source, nullptr);
  inputs[inputPort].source = nullptr;
}

void Playable::ClearInputs(Playable* node) {
  if (node == nullptr) return;
  for (int32_t i = 0; i < node->GetInputCount(); ++i) Disconnect(node, i);
  PlayablePortStorage* fresh = PlayablePortPool::Acquire(0);
  // The node's own output keeps its target: forgetting it on this side only would leave the target
  // holding a node that no longer knows it.
  for (Playable* output : node->m_Ports->outputs) fresh->outputs.push_back(output);
  PlayablePortPool::Release(node->m_Ports);
  node->m_Ports = fresh;
  SlotsMoved(node);
  node->m_InputCount = 0;
  node->m_WalkFacts &= static_cast<uint8_t>(~kHasInputs);
  node->KeepIdlePlayingLeafFact();
}

void* Playable::GetScriptObject(const Playable* node) {
  return IsPlayableNode(node) ? node->m_ManagedObject : nullptr;
}

namespace {

// The walk below the root, with the node step and the pass's options known at compile time so that each
// pass's step inlines and a pass pays only for what it asks. A step that may call out (a script's
// PrepareFrame) may add inputs to a node further up and so move its slots to another storage: the
// node's SlotCursor then stops the loops over them.
struct WalkOptions {
  bool hash;           // XOR the versions of the nodes left
  bool followPlaying;  // follow a playing input whatever its weight
  bool askThreadSafe;  // ask each node while the answer is still true
  // The walk fact of the nodes whose step has nothing to do (the step is then the pass's own frame
  // step), or 0 for a step that always runs.
  uint8_t skipStep;
  // The walk facts of a leaf that the pass has nothing to ask or do, so that reaching it only hashes
  // its version: tested in one comparison, most of a wide tree being such leaves. 0: no such leaf.
  uint8_t idleLeaf = 0;
  // The walk starts at weight 1 and, not following playing inputs, follows only slots of positive
  // weight: no node's weight is then below 0 (it may be 0 or NaN). A leaf's product of weights is then
  // above 0 only when its own slot's weight is, so for a walk that only steps (no hash, no question) the
  // product alone decides a leaf, and the idle leaf is the one whose step has nothing to do. Off for
  // walks that start from a caller's weight.
  bool weightsNotNegative = false;
  // Fetch the node kFetchAhead slots on while this one is worked on. The ProcessFrame pass goes
  // without: its graph's PrepareFrame pass brought the nodes near shortly before (it measured no
  // slower without), and its loop then fits in one 64-byte fetch block.
  bool fetchAhead = true;
};

// Visits one node, whose walk facts the caller has read: its thread-safe answer and its step.
template <WalkOptions kOptions, class Step>
inline void VisitNode(PlayableTraversal& traversal, Playable* node, uint8_t facts, float weight, Step& step) {
  if constexpr (kOptions.askThreadSafe) {
    // A node whose answer is known to be true changes nothing; any other is asked while the result is
    // still true (the base node's answer without the vtable).
    if ((facts & Playable::kThreadSafeKnown) == 0) [[unlikely]] {
      if (traversal.threadSafe) {
        const bool base = (facts & Playable::kBaseIsThreadSafe) != 0;
        if (!(base ? node->GetScriptIndex() == -1 : node->IsThreadSafe())) traversal.threadSafe = false;
      }
    }
  }
  // A step with nothing to do needs no weight.
  if constexpr (kOptions.skipStep != 0)
    if ((facts & kOptions.skipStep) != 0) return;
  if (weight > 0.0f) [[likely]]
    step(*node, weight);
}

inline uint64_t HashOf(const Playable* node) { return std::rotl(node->GetVersion() * 0x106689D45497FDB5ull, 1); }

// For a node of a weight not below zero, the largest float h for which h * weight is not above zero: a
// leaf below it is stepped exactly when its slot's weight is above this, one comparison in place of a
// product and a comparison. A float product is above zero exactly when the exact one is above 2^-150
// (half the smallest float: a tie rounds to the even zero), that is when h > 2^-150 / weight. The
// quotient is formed in double and rounded down to a float; the double's own rounding cannot carry it
// across a float, as no float lies within half a double's unit of it unless it is that float (a float
// times a float has at most 48 significant bits). This holds in the default floating-point environment,
// which the engine never changes (no flush to zero).
float StepThreshold(float weight) {
  if (weight == 1.0f) [[likely]]
    return 0.0f;
  if (!(weight > 0.0f)) return std::numeric_limits<float>::infinity();  // 0 and NaN: nothing below steps
  const double quotient = 0x1p-150 / static_cast<double>(weight);
  const float nearest = static_cast<float>(quotient);
  return static_cast<double>(nearest) > quotient ? std::nextafter(nearest, 0.0f) : nearest;
}

// Puts the loop that follows on a 64-byte boundary. A loop around a call runs about a quarter slower on
// the cores this was measured on when its body straddles two 64-byte fetch blocks, and a walk's loops
// are entered once per node, so the few bytes of padding run once where the loop runs for every slot.
// Only layout: the loop's code is whatever the compiler makes of it.
#define ORVEX_ALIGN_NEXT_LOOP() asm volatile(".p2align 6")

// Returns the XOR of the hashes of the nodes it leaves (a walk that has no use for the hash makes none),
// so that the running hash stays in a register instead of the traversal record. The step comes by
// value: a copy of its own that no call can reach lets its captures stay in registers across the calls.
template <WalkOptions kOptions, class Step>
uint64_t WalkBelow(PlayableTraversal& traversal, Playable* node, float weight, Step step) {
  VisitNode<kOptions>(traversal, node, node->GetWalkFacts(), weight, step);
  uint64_t hash = 0;
  SlotCursor cursor;
  cursor.node = node;
  cursor.outer = tInnermostCursor;
  tInnermostCursor = &cursor;
  struct Leave {
    SlotCursor& cursor;
    ~Leave() { tInnermostCursor = cursor.outer; }
  } leave{cursor};
  // The slots are walked by pointer; when they move, the walk goes on at the same index in the new
  // array (or at its end, after a clear).
  const PlayableInputSlot* slot;
  const auto readSlots = [&](size_t index) {
    const dynamic_array<PlayableInputSlot>& inputs = node->GetPortStorage()->inputs;
    cursor.base = inputs.data();
    cursor.end = cursor.base + inputs.size();
    cursor.fetchEnd = inputs.size() > kFetchAhead ? cursor.end - kFetchAhead : cursor.base;
    cursor.moved = false;
    slot = cursor.base + std::min(index, inputs.size());
  };
  readSlots(0);
  // A walk that only steps, with no weight below zero: a leaf is decided by its product of weights,
  // that is by its slot's weight against the node's threshold.
  constexpr bool kStepsOnly =
      kOptions.weightsNotNegative && !kOptions.followPlaying && !kOptions.hash && !kOptions.askThreadSafe;
  float threshold = 0.0f;
  if constexpr (kStepsOnly) threshold = StepThreshold(weight);
  // A leaf is stepped, or only hashed, here rather than through another call: most of a wide tree is
  // leaves. One byte of the source (its walk facts) tells both what the pass has to do there and
  // whether it is a leaf.
  const auto visitSlot = [&]() __attribute__((always_inline)) {
    Playable* source = slot->source;
    // Null and the player marker in one test: no node lives at the addresses up to the marker's.
    if (reinterpret_cast<uintptr_t>(source) <= reinterpret_cast<uintptr_t>(kPlayerOutputMarker)) [[unlikely]]
      return;
    if constexpr (kOptions.idleLeaf == Playable::kPrepareFrameIdle && kOptions.followPlaying && kOptions.hash) {
      // An idle leaf that plays is followed whatever its weight, and all there is to do is to hash it:
      // one bit of its facts says so.
      if ((source->GetWalkFacts() & Playable::kIdlePlayingLeaf) != 0) [[likely]] {
        hash ^= HashOf(source);
        return;
      }
    }
    // Read before anything is called: a call may move the slots.
    const float slotWeight = slot->weight;
    if constexpr (kStepsOnly) {
      // A leaf with a step, in one test of the byte; VisitNode would only test the weight.
      if ((source->GetWalkFacts() & (Playable::kHasInputs | kOptions.skipStep)) == 0) [[likely]] {
        if (slotWeight > threshold) [[likely]]
          step(*source, slotWeight * weight);
        return;
      }
    }
    uint8_t facts = source->GetWalkFacts();
    // A playing input is followed whatever its weight when asked (and it is asked whatever its weight);
    // otherwise only a positive weight (read as bits, so that 0, -0 and negative weights are all
    // skipped) is.
    const bool positive = std::bit_cast<int32_t>(slotWeight) >= 1;
    if constexpr (kStepsOnly) {
      if ((facts & Playable::kHasInputs) == 0) return;
    } else if constexpr (kOptions.idleLeaf != 0) {
      if ((facts & (kOptions.idleLeaf | Playable::kHasInputs)) == kOptions.idleLeaf) [[likely]] {
        if constexpr (kOptions.hash) {
          // Its play state is the base node's here.
          bool follow = positive;
          if constexpr (kOptions.followPlaying) follow = follow || source->GetBasePlayState() == Playable::kPlaying;
          if (follow) [[likely]]
            hash ^= HashOf(source);
        }
        return;
      }
    }
    const float sourceWeight = slotWeight * weight;
    bool follow = positive;
    if constexpr (kOptions.followPlaying) {
      if ((facts & Playable::kBaseGetPlayState) != 0) [[likely]] {
        follow = follow || source->GetBasePlayState() == Playable::kPlaying;
      } else {
        follow = source->GetPlayState() == Playable::kPlaying || follow;
        // The call may have connected inputs to it.
        facts = source->GetWalkFacts();
      }
    }
    if (!follow) [[unlikely]]
      return;
    if ((facts & Playable::kHasInputs) == 0) [[likely]] {
      VisitNode<kOptions>(traversal, source, facts, sourceWeight, step);
      if constexpr (kOptions.hash) hash ^= HashOf(source);
    } else {
      const uint64_t below = WalkBelow<kOptions>(traversal, source, sourceWeight, step);
      if constexpr (kOptions.hash) hash ^= below;
    }
  };
  // The inputs' nodes lie wherever they were allocated, rarely in the cache when their turn comes: the
  // one a few slots on is fetched while this one is worked on. The slots near the end have none to
  // fetch, so they take a loop of their own rather than a test each. A call that moved the slots ended
  // both loops.
  for (;;) {
    if constexpr (kOptions.fetchAhead) {
      if (slot < cursor.fetchEnd) {
        ORVEX_ALIGN_NEXT_LOOP();
        do {
          __builtin_prefetch(slot[kFetchAhead].source);
          visitSlot();
        } while (++slot < cursor.fetchEnd);
      }
    }
    if (slot < cursor.end) {
      if constexpr (!kOptions.fetchAhead) ORVEX_ALIGN_NEXT_LOOP();
      do visitSlot();
      while (++slot < cursor.end);
    }
    if (!cursor.moved) [[likely]]
      break;
    readSlots(static_cast<size_t>(slot - cursor.base));
  }
  if constexpr (kOptions.hash) hash ^= HashOf(node);
  return hash;
}

template <WalkOptions kOptions, class Step>
void WalkFromRoot(PlayableTraversal& traversal, Playable* root, const Step& step) {
  if (!IsPlayableNode(root)) return;
  traversal.threadSafe = true;
  traversal.topologyHash = WalkBelow<kOptions>(traversal, root, 1.0f, step);
}

constexpr WalkOptions kPrepareWalk{true, true, true, Playable::kNoPrepareFrame, Playable::kPrepareFrameIdle};
constexpr WalkOptions kProcessWalk{false, false, false, Playable::kNoProcessFrame, Playable::kNoProcessFrame, true,
                                   false};

}  // namespace

void PlayableTraversal::Visit(const FrameData& frame, Playable* node, Playable* parent, DirectorPlayer* player,
                              int32_t outputIndex, void* extra, float weight) {
  if (!IsPlayableNode(node)) return;
  auto step = [&](Playable& visited, float w) { callback(*this, visited, frame, player, outputIndex, extra, w); };
  if (parent == nullptr) {
    topologyHash = 0;
    threadSafe = true;
  }
  uint64_t hash;
  if (followPlaying) {
    hash = askThreadSafe ? WalkBelow<WalkOptions{true, true, true, 0}>(*this, node, weight, step)
                         : WalkBelow<WalkOptions{true, true, false, 0}>(*this, node, weight, step);
  } else {
    hash = askThreadSafe ? WalkBelow<WalkOptions{true, false, true, 0}>(*this, node, weight, step)
                         : WalkBelow<WalkOptions{true, false, false, 0}>(*this, node, weight, step);
  }
  topologyHash ^= hash;
}

PlayablePrepareResult RunPrepareFramePass(Playable* root, const FrameData& frame) {
  PlayableTraversal traversal;
  traversal.followPlaying = true;
  auto step = [&frame](Playable& node, float) { node.PrepareFrame(frame); };
  WalkFromRoot<kPrepareWalk>(traversal, root, step);
  return {traversal.threadSafe, traversal.topologyHash};
}

void RunProcessFramePass(Playable* root, const FrameData& frame, DirectorPlayer* player, int32_t outputIndex) {
  PlayableTraversal traversal;
  traversal.followPlaying = false;
  traversal.askThreadSafe = false;
  auto step = [&frame, player, outputIndex](Playable& node, float) {
    node.ProcessFrame(outputIndex, frame, player, nullptr);
  };
  WalkFromRoot<kProcessWalk>(traversal, root, step);
}
