/*
 * Runs an animator controller as a node of the playable graph: it owns the controller's records, a
 * layer mixer with a motion mixer per layer, and the tables that the state machine step works on.
 * Rebuild frees and remakes all of this when the controller or its constant changes. PrepareFrame
 * steps the machines, each through a MachineGraph that connects and weighs the clip nodes, and
 * then sets the layer weights; Evaluate runs the inputs and copies curve-driven parameters back
 * into memory. The parameter setters, SetLayerWeight and GotoState write into the records that the
 * next step reads. A motion stamp, moved when nodes, clips or clip lengths change, tells cached
 * blend results from stale ones.
 */
#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/AnimationSet.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StateMachineBehaviourScripting.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/Lifecycle/CloneObject.h"
#include "Runtime/Objects/PPtr.h"

namespace {

constexpr int kCloneHideFlags = 61;

// Gives the instance ID that warnings carry as their context, or 0 without a controller, so
// callers can log without testing the pointer first.
int32_t ContextOf(const RuntimeAnimatorController* controller) {
  return controller != nullptr ? controller->GetInstanceID() : 0;
}

// A behaviour whose class asks to be shared is the same object for every animator; any other is copied
// per animator, so that its fields are the animator's own.
bool IsSharedBetweenAnimators(const MonoBehaviour& behaviour) {
  const MonoScriptCache* cache = behaviour.GetScriptCache();
  return cache != nullptr && cache->IsSharedBetweenAnimators();
}

// Goes from ID to object anew at each call, so no pointer to a behaviour is kept between calls.
// The ID 0, which StartBehaviours stores for a copy that could not be made, gives null, and so
// does an object of another class.
MonoBehaviour* LiveBehaviour(int32_t instanceID) {
  if (instanceID == 0) return nullptr;
  return dynamic_cast<MonoBehaviour*>(PPtr<Object>(instanceID).Resolve());
}

// The managed wrappers of a sub-graph, inputs first, before it goes.
void ReleaseScriptObjects(AnimationPlayable& root) {
  for (int32_t i = 0; i < root.GetInputCount(); ++i)
    if (AnimationPlayable* node = root.GetAnimationInput(i)) ReleaseScriptObjects(*node);
  root.ReleaseScriptObject();
}

// A clip from 0.5 to 2.0 has length 1.5. A null clip, or one without muscle data, counts as length
// 0 rather than as an error.
float ClipLengthOf(const AnimationClip* clip) {
  const kinemo::ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
  return muscle != nullptr ? muscle->m_StopTime - muscle->m_StartTime : 0.0f;
}

}  // namespace

// One state machine's motion-set mixers as its step drives them, over the state motion operations.
class AnimatorControllerPlayable::MachineGraph final : public kinemo::StateMachineGraph {
 public:
  // Keeps references into the owner's records, so it must not outlive the step that made it: a
  // rebuild frees what they name. Its two sides are a slice of the owner's array; machine 3 has
  // entries 6 and 7. The owner's sides must exist before a graph is made.
  MachineGraph(AnimatorControllerPlayable& owner, uint32_t machine, const MachineMixers& mixers,
               kinemo::StateMachineMemory& memory, const kinemo::StateMachineWorkspace& workspace)
      : m_Owner(owner),
        m_Machine(machine),
        m_Mixers(mixers),
        m_Memory(memory),
        m_Workspace(workspace),
        m_Sides(owner.m_MotionSides + 2 * machine) {}
  // Both sides of a machine, as every step asks for them, made once per controller (the mixer arrays, the
  // step output and the cache entries they name last as long).
  static void MakeSides(AnimatorControllerPlayable& owner, uint32_t machine, kinemo::StateMachineOutput& output,
                        kinemo::StateMotionSide* sides) {
    const MachineMixers& mixers = owner.m_MachineMixers[machine];
    // The loop index is also the side's value. SideOf takes entry 0 as the current side, so the
    // layout relies on kCurrentSide being 0.
    for (int32_t side = 0; side < 2; ++side) {
      kinemo::StateMotionSide& motion = sides[side];
      motion = kinemo::StateMotionSide{};
      motion.motionSetMixers = mixers.mixers;
      motion.motionSetCount = static_cast<uint32_t>(mixers.count);
      motion.current = side == kinemo::kCurrentSide;
      motion.eventFlags = motion.current ? &output.m_CurrentEventFlags : &output.m_NextEventFlags;
      // Each side of each machine has a slice of m_BlendScratchCount entries. With 3 entries per
      // slice, the next side of machine 1 starts at (1 * 2 + 1) * 3 = 9. A machine with more
      // motion sets than a slice holds gets no cache, as it would run into the slice after it.
      if (owner.m_MotionCache != nullptr && motion.motionSetCount <= owner.m_BlendScratchCount)
        motion.cache = owner.m_MotionCache + (machine * 2 + static_cast<uint32_t>(side)) * owner.m_BlendScratchCount;
    }
  }

  void SetStateEventFlags(kinemo::StateSide side, int32_t flags, bool weightedOnly) override {
    // Clearing the current side waits for its advance, which clears each clip as it stamps it; anything
    // else that touches the side's clips first, or the end of the step, clears them here.
    if (side == kinemo::kCurrentSide && flags == AnimationClipPlayable::kEventFlagsUnset && !weightedOnly) {
      // MotionStep hands this over to the advance, or FlushEventFlagClear carries it out.
      // StepStateMachines flushes after each machine that ran to its end, so the request does not
      // reach the next frame.
      m_CurrentClearPending = true;
      return;
    }
    // The next side's clips are other nodes: its flags wait for nothing.
    if (side == kinemo::kCurrentSide) FlushEventFlagClear();
    if (!HasAnyStatePlayable(side)) return;
    StampEventFlags(side, flags, weightedOnly);
  }
  // Any motion set's slot of the side holds a node (outside a transition the next side's are all empty).
  bool HasAnyStatePlayable(kinemo::StateSide side) const {
    // The side's value is the input slot on each motion set's mixer; BuildGraph gives every such
    // mixer two slots.
    const int32_t slot = static_cast<int32_t>(side);
    for (int32_t m = 0; m < m_Mixers.count; ++m) {
      const AnimationMixerPlayable* setMixer = m_Mixers.mixers[m];
      if (setMixer != nullptr && slot < setMixer->GetInputCount() && setMixer->GetInput(slot) != nullptr) return true;
    }
    return false;
  }
  // Has to run before anything moves or replaces the current side's nodes. A clear carried out
  // after that would land on other clips than the ones it was asked for. Calling it with nothing
  // pending does nothing.
  void FlushEventFlagClear() {
    if (!m_CurrentClearPending) return;
    m_CurrentClearPending = false;
    StampEventFlags(kinemo::kCurrentSide, AnimationClipPlayable::kEventFlagsUnset, false);
  }
  // Goes through every motion set's state mixer on this side and stamps the clip nodes directly
  // below it. Empty slots and nodes that are not clips are passed over.
  void StampEventFlags(kinemo::StateSide side, int32_t flags, bool weightedOnly) {
    const kinemo::StateMotionSide& motion = SideOf(side);
    for (uint32_t m = 0; m < motion.motionSetCount; ++m) {
      AnimationMixerPlayable* mixer = kinemo::StateMixerOfSide(motion, m);
      if (mixer == nullptr) continue;
      for (int32_t j = 0; j < mixer->GetInputCount(); ++j) {
        // The negated comparison skips a NaN weight as well as zero and negative ones.
        if (weightedOnly && !(mixer->GetInputWeight(j) > 0.0f)) continue;
        AnimationPlayable* node = mixer->GetAnimationInput(j);
        if (AnimationClipPlayable* clip = node != nullptr ? node->AsClip() : nullptr) clip->SetEventFlags(flags);
      }
    }
  }
  void PromoteNextStatePlayables() override {
    // The clear belongs to the outgoing state's clips, so it must land before the next side's
    // nodes take their place.
    FlushEventFlagClear();
    // Cache entries belong to a side and not to a state. After the promotion, the current side's
    // entries would still describe the state that has left.
    m_Owner.MoveMotionStamp();
    kinemo::PromoteNextStatePlayables(SideOf(kinemo::kNextSide), m_Memory);
  }
  // Looks at motion set 0 alone, unlike HasAnyStatePlayable, which looks at every set. If set 0
  // has no mixer the answer is false, whatever the other sets hold.
  bool HasStatePlayables(kinemo::StateSide side) override {
    if (m_Mixers.count <= 0 || m_Mixers.mixers[0] == nullptr) return false;
    AnimationMixerPlayable* first = m_Mixers.mixers[0];
    const int32_t slot = static_cast<int32_t>(side);
    return slot < first->GetInputCount() && first->GetInput(slot) != nullptr;
  }
  void BuildStatePlayables(const kinemo::StateMachineConstant& constant, const kinemo::StateMachineInput&,
                           kinemo::StateMachineMemory& memory, kinemo::StateSide side) override {
    FlushEventFlagClear();
    // The side is about to get new nodes, so results cached for the ones it held must not match
    // any more.
    m_Owner.MoveMotionStamp();
    kinemo::BuildStatePlayables(constant, memory, SideOf(side), m_Owner.m_ClipTable);
  }
  void AdvanceState(const kinemo::StateMachineConstant& constant, const kinemo::StateMachineInput& input,
                    kinemo::StateMachineMemory& memory, kinemo::StateSide side, bool gotoStarted) override {
    const kinemo::StateConstant* state =
        StateOf(constant, side == kinemo::kCurrentSide ? memory.m_CurrentStateIndex : memory.m_NextStateIndex);
    // The blend records and weights exist for the machine's motion sets only; a loaded state that claims
    // more has no motion to advance.
    if (state == nullptr || state->m_MotionSetCount > m_Owner.m_BlendScratchCount) {
      // The advance would have carried the pending clear. As there is none for this state, the
      // clear is done directly.
      FlushEventFlagClear();
      return;
    }
    // MotionStep takes over the pending clear, so the step it returns must reach the advance
    // below, or the clear is lost.
    kinemo::StateMotionStep step = MotionStep(input, side);
    kinemo::StateGotoRequest request;
    kinemo::GotoStateRequest* layerRequest = input.m_GotoStateRequest;
    // The state motion takes a request type of its own. The layer's state ID, time and offset are
    // copied in, and of these only the offset is copied back afterwards, so that the layer's
    // request keeps what the advance made of it.
    if (layerRequest != nullptr) {
      request = {layerRequest->m_StateID, layerRequest->m_NormalizedTime, layerRequest->m_TimeOffset};
      step.gotoRequest = &request;
    }
    kinemo::AdvanceState(*state, step, memory, SideOf(side), Blend(), gotoStarted);
    if (layerRequest != nullptr) layerRequest->m_TimeOffset = request.timeOffset;
  }
  bool StateHasMotion(const kinemo::StateMachineConstant&, const kinemo::StateMachineMemory&, kinemo::StateSide side,
                      uint32_t motionSet) override {
    return kinemo::StateSideHasMotion(SideOf(side), motionSet);
  }
  void StepCurrentSide(const kinemo::StateMachineConstant& constant, const kinemo::StateMachineInput& input,
                       kinemo::StateMachineMemory& memory, uint32_t motionSets, float* autoWeights) override {
    const kinemo::StateConstant* state = StateOf(constant, memory.m_CurrentStateIndex);
    // A goto or an interrupted transition takes the general way; so does a loaded state that claims more
    // motion sets than the blend records hold (it has no motion to advance).
    if (memory.m_InInterruptedTransition || memory.m_ActiveGotoState || state == nullptr ||
        state->m_MotionSetCount > m_Owner.m_BlendScratchCount) {
      // The pending clear is left as it is here: no MotionStep has been made yet, so whichever
      // override runs next takes it up.
      kinemo::StateMachineGraph::StepCurrentSide(constant, input, memory, motionSets, autoWeights);
      return;
    }
    // The goto request stays unset, because an active goto has already left by the general way
    // above.
    kinemo::StateMotionStep step = MotionStep(input, kinemo::kCurrentSide);
    kinemo::StepCurrentMotion(*state, step, memory, SideOf(kinemo::kCurrentSide), Blend(), motionSets, autoWeights);
  }
  // A motion set out of range or without a mixer is ignored. A slot is null when no layer of the
  // controller names that set, or when the layer's mixer could not be made.
  void SetInputWeight(uint32_t motionSet, kinemo::StateSide side, float weight) override {
    if (motionSet >= static_cast<uint32_t>(m_Mixers.count) || m_Mixers.mixers[motionSet] == nullptr) return;
    m_Mixers.mixers[motionSet]->SetInputWeight(static_cast<int32_t>(side), weight);
  }
  // Puts a pose node in the current side's slot, in place of the tree that was playing there, so
  // that a new transition can blend from a still picture of the interrupted one.
  void FreezeToPose(uint32_t motionSet) override {
    if (motionSet >= static_cast<uint32_t>(m_Mixers.count) || m_Mixers.mixers[motionSet] == nullptr) return;
    AnimationMixerPlayable* setMixer = m_Mixers.mixers[motionSet];
    if (setMixer->GetInputCount() < 1) return;
    FlushEventFlagClear();
    m_Owner.MoveMotionStamp();
    // The pose is made before the old tree is touched. If that fails, the current motion simply
    // stays connected.
    auto* pose = NewPlayable<AnimationPosePlayable>();
    if (pose == nullptr) return;
    // The layer's last output is what the interrupted blend showed; the pose takes it at the next
    // evaluation and replays it while the new transition runs.
    pose->m_CapturePending = true;
    if (AnimationPlayable* old = setMixer->GetAnimationInput(0)) {
      // The slot is emptied before the tree is destroyed, so the mixer is not left with an input
      // that no longer exists. It also frees slot 0 for the pose.
      AnimationPlayable::DisconnectAnimation(setMixer, 0);
      DestroyAnimationTree(old);
    }
    AnimationPlayable::ConnectAnimation(pose, setMixer, 0);
  }

 private:
  // A negative index stands for no state. It is answered before the cast, where -1 would turn into
  // 4294967295.
  static const kinemo::StateConstant* StateOf(const kinemo::StateMachineConstant& constant, int32_t index) {
    return index < 0 ? nullptr
                     : kinemo::ElementOf(constant.m_StateConstantArray, constant.m_StateConstantCount,
                                         static_cast<uint32_t>(index));
  }
  // What advancing the side reads of this step; the current side's pending clear of its event flags
  // goes into the advance.
  kinemo::StateMotionStep MotionStep(const kinemo::StateMachineInput& input, kinemo::StateSide side) {
    kinemo::StateMotionStep step;
    step.deltaTime = input.m_DeltaTime;
    step.speed = input.m_Speed;
    step.valueConstant = m_Workspace.m_ValuesConstant;
    step.values = input.m_Values;
    step.motionSetWeights = input.m_MotionSetWeights;
    step.firstEval = input.m_FirstEvaluation;
    step.clips = m_Owner.m_ClipTable;
    // Read at the time of the advance, so a build, promotion or freeze earlier in the same step
    // already counts as a change.
    step.cacheStamp = m_Owner.m_MotionStamp;
    // The duty to clear passes to the advance here. Dropping the flag keeps a later flush from
    // clearing the event flags that the advance has just stamped.
    if (side == kinemo::kCurrentSide && m_CurrentClearPending) {
      step.resetEventFlags = true;
      m_CurrentClearPending = false;
    }
    return step;
  }
  const kinemo::StateMotionSide& SideOf(kinemo::StateSide side) const {
    return m_Sides[side == kinemo::kCurrentSide ? 0 : 1];
  }
  // The machine's blend records as the state motion takes them, gathered when the records were made.
  kinemo::StateBlendWorkspace* Blend() { return m_Owner.m_BlendScratch + m_Machine * m_Owner.m_BlendScratchCount; }

  AnimatorControllerPlayable& m_Owner;
  uint32_t m_Machine;
  const MachineMixers& m_Mixers;
  kinemo::StateMachineMemory& m_Memory;
  const kinemo::StateMachineWorkspace& m_Workspace;
  // Entry 0 is the current side and entry 1 the next one, as MakeSides filled them.
  const kinemo::StateMotionSide* m_Sides;
  // True from a request to clear the current side's event flags until an advance or a flush
  // carries it out. Each machine's step has a graph of its own, so the flag is never shared
  // between machines.
  bool m_CurrentClearPending = false;
};

AnimatorControllerPlayable::AnimatorControllerPlayable() { m_Relay.controllerHandle = this; }

// Frees the allocated records. The copied behaviours are not part of them; those go through
// ReleaseBehaviours.
AnimatorControllerPlayable::~AnimatorControllerPlayable() { ReleaseMemory(); }

// The IDs stand in the order of the controller's behaviour list, with 0 where a copy failed. The
// pointer holds only until StartBehaviours or ReleaseBehaviours changes the list.
const int32_t* AnimatorControllerPlayable::GetBehaviours(uint32_t& count) const {
  count = static_cast<uint32_t>(m_Behaviours.size());
  return m_Behaviours.data();
}

const kinemo::StateMachineBehaviourVectorDescription& AnimatorControllerPlayable::GetBehaviourVectorDescription()
    const {
  // The function returns a reference, so the answer without a controller needs an object that
  // lives on after the call.
  static const kinemo::StateMachineBehaviourVectorDescription kNone;
  return m_Controller != nullptr ? m_Controller->GetBehaviourVectorDescription() : kNone;
}

// --- records and graph ---------------------------------------------------------------------------------

void AnimatorControllerPlayable::ReleaseMemory() {
  // A step under way remembers the generation it began with. Moving it lets that step find out,
  // after a callback returns, that its records are gone, for instance because the callback changed
  // the controller.
  ++m_Relay.generation;
  kinemo::DestroyControllerInput(m_Memory.input, m_Allocator);
  kinemo::DestroyControllerMemory(m_Memory.memory, m_Allocator);
  kinemo::DestroyControllerWorkspace(m_Memory.workspace, m_Allocator);
  // The constant belongs to the controller and is only forgotten here, while the input, memory and
  // workspace were created by Rebuild and are destroyed.
  m_Memory.constant = nullptr;
  m_Memory.input = nullptr;
  m_Memory.memory = nullptr;
  m_Memory.workspace = nullptr;
  // The inner arrays go first, as their addresses are kept in the outer one. The count is 0
  // whenever the outer array is null, so releasing twice does no harm.
  for (int32_t i = 0; i < m_MachineCount; ++i) m_Allocator.Deallocate(m_MachineMixers[i].mixers);
  m_Allocator.Deallocate(m_MachineMixers);
  m_MachineMixers = nullptr;
  m_MachineCount = 0;
  m_Allocator.Deallocate(m_Clips);
  m_Allocator.Deallocate(m_ClipLengths);
  m_Clips = nullptr;
  m_ClipLengths = nullptr;
  m_ClipCount = 0;
  // The table points into the two clip arrays just freed, so it must be emptied with them.
  m_ClipTable = {};
  m_Allocator.Deallocate(m_BlendScratch);
  m_BlendScratch = nullptr;
  m_Allocator.Deallocate(m_MotionSides);
  m_MotionSides = nullptr;
  m_Allocator.Deallocate(m_MachineLayers);
  m_Allocator.Deallocate(m_WeightLayers);
  m_MachineLayers = nullptr;
  m_WeightLayers = nullptr;
  m_Allocator.Deallocate(m_MotionCache);
  m_Allocator.Deallocate(m_MotionCacheParameters);
  m_Allocator.Deallocate(m_MotionCacheIndices);
  m_MotionCache = nullptr;
  m_MotionCacheParameters = nullptr;
  m_MotionCacheIndices = nullptr;
  // Whatever was weighed against the old records must not match the entries that the next rebuild
  // makes.
  MoveMotionStamp();
  // A count of 0 says that there is no room for any motion set: AdvanceState then refuses each
  // state that has one, and MakeSides gives no cache to a machine that has one.
  m_BlendScratchCount = 0;
  m_TriggerFlagCount = 0;
}

// Starts from nothing each time, so parameter values, layer weights and current states are not
// carried over. Without a controller or a constant only BuildGraph does any work, and all it does
// is take down the old nodes.
void AnimatorControllerPlayable::Rebuild() {
  ReleaseMemory();
  const kinemo::ControllerConstant* constant =
      m_Controller != nullptr ? m_Controller->GetControllerConstant() : nullptr;
  if (constant != nullptr) {
    m_Memory.constant = constant;
    m_Memory.input = kinemo::CreateControllerInput(*constant, m_Allocator);
    m_Memory.memory = kinemo::CreateControllerMemory(*constant, m_Allocator);
    m_Memory.workspace = kinemo::CreateControllerWorkspace(*constant, m_Allocator);
    const uint32_t clips = static_cast<uint32_t>(m_Controller->GetClipList().size());
    m_Clips = kinemo::NewElementsOrNull<AnimationClip*>(m_Allocator, clips);
    m_ClipLengths = kinemo::NewElementsOrNull<float>(m_Allocator, clips);
    // RefreshClipTable writes both arrays at the same index, so if either allocation failed the
    // count is 0 and neither is used.
    m_ClipCount = m_Clips != nullptr && m_ClipLengths != nullptr ? clips : 0;
    // Finds the largest number of motion sets in any machine. It becomes the common stride of the
    // tables below, so a record's place follows from its machine and set alone.
    uint32_t motionSets = 0;
    for (uint32_t m = 0; m < constant->m_StateMachineCount; ++m)
      if (const auto* machine = kinemo::ElementOf(constant->m_StateMachineArray, constant->m_StateMachineCount, m))
        motionSets = machine->m_MotionSetCount > motionSets ? machine->m_MotionSetCount : motionSets;
    const uint32_t machineCount = constant->m_StateMachineCount;
    // Machines with 1 and 3 motion sets both get 3 records, 6 in all, and those of machine 1 begin
    // at index 3. The smaller machine leaves some of its records unused.
    m_BlendScratch = kinemo::NewElementsOrNull<kinemo::StateBlendWorkspace>(m_Allocator, machineCount * motionSets);
    m_BlendScratchCount = m_BlendScratch != nullptr ? motionSets : 0;
    // Each machine's blend records, per motion set, in the form the state motion takes them (they stay
    // where the workspace made them until the next rebuild).
    const kinemo::ControllerWorkspace* workspace = m_Memory.workspace;
    for (uint32_t i = 0; m_BlendScratch != nullptr && workspace != nullptr && i < machineCount &&
                         i < static_cast<uint32_t>(workspace->m_StateMachineCount);
         ++i) {
      const kinemo::StateMachineWorkspace* machine = workspace->m_StateMachineWorkspaces[i];
      const kinemo::BlendWorkspace* blend = machine != nullptr ? machine->m_BlendWorkspace : nullptr;
      for (uint32_t m = 0; blend != nullptr && m < motionSets && m < blend->m_MotionSetCount; ++m)
        m_BlendScratch[i * motionSets + m] =
            kinemo::StateBlendWorkspace{blend->m_Inputs[m], blend->m_Outputs[m], blend->m_Workspaces[m]};
    }
    // One cache entry for each machine, side and motion set: 2 machines with a stride of 3 need 2
    // * 2 * 3 = 12. Each entry can hold every float parameter, so with 5 floats the two arrays
    // below have 60 elements each.
    const uint32_t entries = constant->m_StateMachineCount * 2 * m_BlendScratchCount;
    const uint32_t floats = m_Memory.memory != nullptr && !m_Memory.memory->m_Values.IsNull()
                                ? m_Memory.memory->m_Values->m_FloatCount
                                : 0;
    m_MotionCache = kinemo::NewElementsOrNull<kinemo::StateMotionCache>(m_Allocator, entries);
    m_MotionCacheParameters = kinemo::NewElementsOrNull<float>(m_Allocator, entries * floats);
    m_MotionCacheIndices = kinemo::NewElementsOrNull<uint32_t>(m_Allocator, entries * floats);
    // Entry e owns the elements from e * floats onwards in both arrays. If either array is
    // missing, every entry gets a capacity of 0 and null pointers, and never one array without the
    // other.
    const bool room = m_MotionCacheParameters != nullptr && m_MotionCacheIndices != nullptr;
    for (uint32_t e = 0; m_MotionCache != nullptr && e < entries; ++e) {
      m_MotionCache[e].parameters = room ? m_MotionCacheParameters + e * floats : nullptr;
      m_MotionCache[e].parameterIndices = room ? m_MotionCacheIndices + e * floats : nullptr;
      m_MotionCache[e].capacity = room ? floats : 0;
    }
    // The number of consumed marks that StepStateMachines clears and reads back. It is 0 when the
    // workspace has no array of marks, so that neither loop touches it.
    m_TriggerFlagCount =
        m_Memory.workspace != nullptr && m_Memory.workspace->m_TriggerConsumed != nullptr && !constant->m_Values.IsNull()
            ? kinemo::CountValuesByClass(constant->m_Values.Get(), true).bools
            : 0;
    // Comes after the input and m_BlendScratchCount are set, because it checks layer and motion
    // set indices against them.
    FindMachineLayers();
  }
  // Runs even when there is no constant, because the nodes of the former controller still have to
  // go.
  BuildGraph();
  const kinemo::ControllerWorkspace* workspace = m_Memory.workspace;
  // The sides hold the addresses of the mixer arrays, which BuildGraph makes, and of the cache
  // entries made above. This is why they are filled last.
  if (m_MachineCount > 0 && workspace != nullptr) {
    // If this allocation fails, StepStateMachines steps no machine at all, since a MachineGraph
    // cannot work without its sides.
    m_MotionSides = kinemo::NewElementsOrNull<kinemo::StateMotionSide>(m_Allocator, 2 * static_cast<uint32_t>(m_MachineCount));
    for (int32_t i = 0; m_MotionSides != nullptr && i < m_MachineCount; ++i)
      if (i < workspace->m_StateMachineCount && workspace->m_StateMachineOutputs[i] != nullptr)
        MachineGraph::MakeSides(*this, static_cast<uint32_t>(i), *workspace->m_StateMachineOutputs[i],
                                m_MotionSides + 2 * i);
  }
}

// Sorts the layers by machine once, so that a step need not search them. Each machine gets a run
// in m_WeightLayers. Suppose layers 0 and 2 are sets 0 and 1 of machine 0, and layer 1 is set 0 of
// machine 1. Machine 0 then has goto layer 0 and the run from 0 with 2 entries; machine 1 has goto
// layer 1 and the run from 2 with 1 entry.
void AnimatorControllerPlayable::FindMachineLayers() {
  const kinemo::ControllerConstant* constant = m_Memory.constant;
  const kinemo::ControllerInput* input = m_Memory.input;
  const uint32_t machines = constant->m_StateMachineCount;
  const uint32_t layers = constant->m_LayerCount;
  m_MachineLayers = kinemo::NewElementsOrNull<MachineLayers>(m_Allocator, machines);
  m_WeightLayers = kinemo::NewElementsOrNull<WeightLayer>(m_Allocator, layers);
  // A null weight array is a failure only if there are layers to store. After a failure both
  // arrays are gone, and the step takes a null m_MachineLayers as a sign to step no machine.
  if (m_MachineLayers == nullptr || (layers > 0 && m_WeightLayers == nullptr)) {
    m_Allocator.Deallocate(m_MachineLayers);
    m_Allocator.Deallocate(m_WeightLayers);
    m_MachineLayers = nullptr;
    m_WeightLayers = nullptr;
    return;
  }
  uint32_t used = 0;
  for (uint32_t i = 0; i < machines; ++i) {
    MachineLayers& machine = m_MachineLayers[i];
    machine = MachineLayers{};
    machine.firstWeight = used;
    for (uint32_t l = 0; l < layers; ++l) {
      const kinemo::LayerConstant* layer = kinemo::ElementOf(constant->m_LayerArray, layers, l);
      if (layer == nullptr || layer->m_StateMachineIndex != i) continue;
      const uint32_t set = layer->m_StateMachineMotionSetIndex;
      // The first layer that plays the machine's motion set 0 is the one whose goto requests the
      // machine follows. The input must have a request slot for it, since the step indexes the
      // requests by this layer without another check.
      if (set == 0 && machine.gotoLayer == -1 && input != nullptr && l < input->m_LayerCount)
        machine.gotoLayer = static_cast<int32_t>(l);
      // The step uses the set as an index into the motion set weights, so a set beyond the widest
      // machine's is left out.
      if (set >= m_BlendScratchCount) continue;
      // A layer names one machine and so is entered at most once. The array, sized by the number
      // of layers, cannot overflow.
      m_WeightLayers[used++] = WeightLayer{l, set, layer->m_SyncedLayerAffectsTiming};
    }
    machine.weightCount = used - machine.firstWeight;
  }
}

void AnimatorControllerPlayable::BuildGraph() {
  for (int32_t i = GetInputCount() - 1; i >= 0; --i) {
    auto* node = GetAnimationInput(i);
    // The order matters: the node is taken off this playable, then its managed wrappers are
    // released while the sub-graph can still be walked, and only then is the tree destroyed.
    DisconnectAnimation(this, i);
    if (node != nullptr) {
      ReleaseScriptObjects(*node);
      DestroyAnimationTree(node);
    }
  }
  Playable::ClearInputs(this);
  const kinemo::ControllerConstant* constant = m_Memory.constant;
  // The old graph is already gone at this point. A playable without a controller is left with no
  // inputs, which PrepareFrame takes as nothing to do.
  if (m_Controller == nullptr || constant == nullptr) return;
  auto* layerMixer = NewPlayable<AnimationLayerMixerPlayable>();
  if (layerMixer == nullptr) return;
  ConnectAnimation(layerMixer, this, -1);
  // The arrays are made only when there are none, that is, after ReleaseMemory. If they exist they
  // are filled again in place, so addresses taken from them stay good.
  if (m_MachineMixers == nullptr && constant->m_StateMachineCount > 0) {
    m_MachineMixers = kinemo::NewElements<MachineMixers>(m_Allocator, constant->m_StateMachineCount);
    m_MachineCount = m_MachineMixers != nullptr ? static_cast<int32_t>(constant->m_StateMachineCount) : 0;
    for (int32_t m = 0; m < m_MachineCount; ++m) {
      const auto* machine =
          kinemo::ElementOf(constant->m_StateMachineArray, constant->m_StateMachineCount, static_cast<uint32_t>(m));
      const uint32_t sets = machine != nullptr ? machine->m_MotionSetCount : 0;
      m_MachineMixers[m].mixers = kinemo::NewElementsOrNull<AnimationMixerPlayable*>(m_Allocator, sets);
      m_MachineMixers[m].count = m_MachineMixers[m].mixers != nullptr ? static_cast<int32_t>(sets) : 0;
    }
  }
  for (uint32_t l = 0; l < constant->m_LayerCount; ++l) {
    const kinemo::LayerConstant* layer = kinemo::ElementOf(constant->m_LayerArray, constant->m_LayerCount, l);
    // A layer whose machine index is out of range still gets a mixer, because the layer mixer's
    // inputs are looked up by layer index.
    auto* mixer = NewPlayable<AnimationMixerPlayable>();
    if (mixer == nullptr) continue;
    ConnectAnimation(mixer, layerMixer, -1);
    // Adds two empty slots, 0 for the current state and 1 for the next. MachineGraph finds the
    // sides by these numbers. Both start with weight 1.
    mixer->SetInput(nullptr, -1);
    mixer->SetInput(nullptr, -1);
    mixer->SetInputWeight(0, 1);
    mixer->SetInputWeight(1, 1);
    mixer->ClearGraphChanged();
    if (layer == nullptr || layer->m_StateMachineIndex >= static_cast<uint32_t>(m_MachineCount)) continue;
    // This is how a machine reaches its layers: the mixer is filed under the layer's machine and
    // motion set. If two layers name the same pair, the later one takes the slot. A set that no
    // layer names keeps no mixer, which is why MachineGraph tests for null.
    MachineMixers& slots = m_MachineMixers[layer->m_StateMachineIndex];
    if (layer->m_StateMachineMotionSetIndex < static_cast<uint32_t>(slots.count))
      slots.mixers[layer->m_StateMachineMotionSetIndex] = mixer;
  }
  // The connections made while building have raised these flags. Clearing them here leaves the
  // flags to the connections that come later.
  layerMixer->ClearGraphChanged();
  ClearGraphChanged();
}

// The controller object can stay the same while its constant is replaced, which SetController
// would not notice. Comparing the addresses catches it. The rebuild that follows resets parameters
// and states.
void AnimatorControllerPlayable::CheckConstant() {
  if (m_Controller != nullptr && m_Controller->GetControllerConstant() != m_Memory.constant) Rebuild();
}

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller) {
  if (controller == m_Controller) return;
  m_Controller = controller;
  Rebuild();
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const {
  AnimationPlayable* node = GetInputCount() > 0 ? GetAnimationInput(0) : nullptr;
  return node != nullptr ? node->AsLayerMixer() : nullptr;
}

// Answers null for a bad layer without logging, unlike the calls that go through
// IsValidLayerIndex.
AnimationMixerPlayable* AnimatorControllerPlayable::GetLayerMotionMixer(int32_t layer) const {
  AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
  if (layerMixer == nullptr || layer < 0 || layer >= layerMixer->GetInputCount()) return nullptr;
  AnimationPlayable* node = layerMixer->GetAnimationInput(layer);
  return node != nullptr ? node->AsMixer() : nullptr;
}

// --- the playable protocol -----------------------------------------------------------------------------

void AnimatorControllerPlayable::PrepareFrame(const FrameData& frame) {
  if (m_Controller == nullptr || GetInputCount() == 0 || GetInput(0) == nullptr || m_Memory.memory == nullptr) return;
  // This can rebuild everything, and the new memory may be missing. That is why memory is tested
  // again right after it.
  CheckConstant();
  if (m_Memory.memory == nullptr) return;
  // The times are subtracted first and narrowed to float afterwards, so that a large running time
  // does not cost the small difference its precision.
  const float delta = static_cast<float>(frame.time - frame.lastTime);
  // The mark goes from 0 to 1 at the first frame in which time moves, and AdvanceFirstEval takes
  // it from 1 to 2. With deltas of 0, 0 and 0.02 it stays 0 for two frames and becomes 1 in the
  // third.
  if (m_Memory.memory->m_FirstEval == 0 && delta != 0.0f) m_Memory.memory->m_FirstEval = 1;
  StepStateMachines(delta);
}

void AnimatorControllerPlayable::ReleaseScriptObject() {
  // Once bindings have been prepared, letting go of the script object also drops the controller,
  // and the rebuild then frees its records and nodes. Before that, the controller is kept.
  if (m_BindingsPrepared && m_Controller != nullptr) {
    m_Controller = nullptr;
    Rebuild();
  }
  ForgetBindings();
  Playable::ReleaseScriptObject();
}

void AnimatorControllerPlayable::PrepareBindings(const AnimationEvaluationContext& context) {
  (void)context;
  m_BindingsPrepared = true;
}

void AnimatorControllerPlayable::Evaluate(const AnimationEvaluationContext& context,
                                          const AnimationEvaluationInput& input,
                                          kinemo::AnimationEvaluationOutput& output) {
  // The inputs write the output values that the parameters are taken from below, so they must be
  // evaluated first.
  for (int32_t i = 0; i < GetInputCount(); ++i)
    if (AnimationPlayable* node = GetAnimationInput(i)) node->Evaluate(context, input, output);
  // Anything missing from here on leaves the parameters as they are; the inputs' output stands all
  // the same.
  if (m_Controller == nullptr || m_Memory.memory == nullptr || m_Memory.constant == nullptr) return;
  const kinemo::AnimationSet* set = m_Controller->GetAnimationSet();
  if (set == nullptr || set->m_ValueMap == nullptr || context.valueArrayConstant == nullptr) return;
  // Parameters that a clip's curves drive take the evaluated value; the others (map entry -1) keep theirs.
  kinemo::ValueArrayCopyGather(context.valueArrayConstant, output.m_Values, m_Memory.constant->m_Values.Get(),
                               m_Memory.memory->m_Values.Get(), set->m_ValueMap);
}

void AnimatorControllerPlayable::CollectClips(dynamic_array<AnimationClip*>& clips) {
  if (m_Controller == nullptr || m_Memory.memory == nullptr) return;
  // A clip that does not resolve is added as null, so the positions added here still match the
  // controller's clip list.
  for (const PPtr<AnimationClip>& clip : m_Controller->GetClipList())
    clips.push_back(dynamic_cast<AnimationClip*>(PPtr<Object>(clip.GetInstanceID()).Resolve()));
}

void AnimatorControllerPlayable::PrepareEvaluation(const AnimationEvaluationContext& context,
                                                   const kinemo::AnimationEvaluationOutput* previousOutput) {
  (void)previousOutput;
  AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
  if (m_Controller == nullptr || layerMixer == nullptr) return;
  ClearGraphChanged();
  layerMixer->ClearGraphChanged();
  const kinemo::ControllerConstant* constant = m_Memory.constant;
  // The walk clears graph-changed flags and lets pose playables capture. A flag is raised only by a
  // connection and a capture waits for one (or for bindings the walk lacked): both move the epoch. A tree
  // that was bound and walked at this epoch has neither.
  const uint64_t epoch = CurrentBindingsEpoch();
  // If nothing has moved the epoch since the last full walk, the mixers below are not visited. The
  // masks are set either way.
  const bool walk = m_PreparedEpoch != epoch;
  for (int32_t i = 0; i < layerMixer->GetInputCount(); ++i) {
    auto* mixer = layerMixer->GetAnimationInput(i);
    if (mixer == nullptr) continue;
    if (walk) mixer->PrepareEvaluation(context, layerMixer->GetLayerOutput(i));
    AnimationLayerSettings* settings = layerMixer->GetLayer(i);
    const kinemo::LayerConstant* layer =
        constant != nullptr ? kinemo::ElementOf(constant->m_LayerArray, constant->m_LayerCount, static_cast<uint32_t>(i))
                            : nullptr;
    // The mask is not copied: the settings point into the controller's constant, so the pointer is
    // good only as long as that constant is.
    if (settings != nullptr && layer != nullptr) settings->humanPoseMask = &layer->m_BodyMask;
  }
  // As long as the tree is not bound at this epoch 0 is stored, so that the next call walks again
  // and a waiting pose gets another chance to capture.
  m_PreparedEpoch = IsTreeBoundAt(epoch) ? epoch : 0;
}

void AnimatorControllerPlayable::ReleaseBindings() {
  // A changed constant is dealt with first, so the bindings are released on the graph that belongs
  // to the present one.
  CheckConstant();
  AnimationPlayable::ReleaseBindings();
}

// --- the step ------------------------------------------------------------------------------------------

void AnimatorControllerPlayable::RefreshClipTable() {
  // The controller's binding set holds its clips in list order, resolved when it was built; a clip that
  // takes no part in it, and every clip of a controller without one, is resolved every step (a clip may
  // load or go between frames). The table never allocates.
  const ClipReferences& list = m_Controller->GetClipList();
  // The list may have changed in length since the arrays were made. The smaller of the two counts
  // keeps both within bounds.
  const uint32_t count = m_ClipCount < list.size() ? m_ClipCount : static_cast<uint32_t>(list.size());
  const kinemo::AnimationSet* set = m_Controller->GetAnimationSet();
  // The set's table is read with the same index as the list, so it is used only when the two have
  // the same length.
  const bool bound = set != nullptr && set->m_ClipTable != nullptr && set->m_ClipCount == list.size();
  for (uint32_t c = 0; c < count; ++c) {
    Object* object = bound ? static_cast<Object*>(const_cast<void*>(set->m_ClipTable[c].m_Clip)) : nullptr;
    if (object == nullptr) object = PPtr<Object>(list[c].GetInstanceID()).Resolve();
    // The clip class has no subclass: its class ID answers what a cast would.
    AnimationClip* clip = object != nullptr && object->GetClassID() == kClassIDAnimationClip
                              ? static_cast<AnimationClip*>(object)
                              : nullptr;
    // The length is compared bit by bit below. A NaN length therefore equals itself and does not
    // move the stamp at every step, as a comparison of floats would.
    const float length = ClipLengthOf(clip);
    // A state's blended duration follows its clips' lengths: what was weighed with the old ones is stale.
    if (clip != m_Clips[c] || std::memcmp(&length, &m_ClipLengths[c], sizeof(float)) != 0) MoveMotionStamp();
    m_Clips[c] = clip;
    m_ClipLengths[c] = length;
  }
  // An index that used to be out of the table's range may now name a clip, or the other way round,
  // so cached results are stale here too.
  if (count != m_ClipTable.count) MoveMotionStamp();
  m_ClipTable.clips = m_Clips;
  m_ClipTable.count = count;
  m_ClipTable.lengths.m_Lengths = m_ClipLengths;
  m_ClipTable.lengths.m_Count = count;
}

void AnimatorControllerPlayable::StepStateMachines(float deltaTime) {
  const kinemo::ControllerConstant* constant = m_Memory.constant;
  if (m_Controller == nullptr || constant == nullptr || m_Memory.memory == nullptr) return;
  kinemo::ControllerMemory& memory = *m_Memory.memory;
  kinemo::ControllerWorkspace& workspace = *m_Memory.workspace;
  kinemo::ControllerInput& controllerInput = *m_Memory.input;
  const kinemo::ValueArrayConstant* parameters = constant->m_Values.Get();
  kinemo::ValueArray* values = memory.m_Values.Get();
  const uint32_t flagCount = m_TriggerFlagCount;
  // The marks collect what the machines consume during this step only, so those of the last step
  // are wiped first.
  if (workspace.m_TriggerConsumed != nullptr) std::memset(workspace.m_TriggerConsumed, 0, flagCount);
  workspace.m_IKOnFeet = false;
  // Must come before the machines: each advance reads this table, and the stamp that the refresh
  // may move.
  RefreshClipTable();
  const uint32_t layers = constant->m_LayerCount;
  // The memory and the workspace each have their own count, so only machines present in both are
  // stepped.
  const uint32_t machines = static_cast<uint32_t>(workspace.m_StateMachineCount) < memory.m_StateMachineCount
                                ? static_cast<uint32_t>(workspace.m_StateMachineCount)
                                : memory.m_StateMachineCount;
  // One input serves every machine: only its goto request, layer, graph and weights differ.
  kinemo::StateMachineInput input;
  input.m_DeltaTime = deltaTime;
  input.m_ClipOverrideMap = m_Controller->GetClipOverrideMap();
  input.m_ClipTable = &m_ClipTable;
  input.m_Speed = controllerInput.m_Speed;
  input.m_Values = values;
  input.m_FirstEvaluation = memory.m_FirstEval;
  input.m_BehaviourRelay = &m_Relay;
  // Taken before any callback can run. Should a callback release the records, the relay's
  // generation moves on and no longer agrees with this copy.
  input.m_RelayGeneration = m_Relay.generation;
  input.m_ScriptAccess = &GetScriptBehaviourAccess();
  for (uint32_t i = 0; m_MachineLayers != nullptr && m_MotionSides != nullptr && i < machines && i < static_cast<uint32_t>(m_MachineCount); ++i) {
    const kinemo::StateMachineConstant* machine =
        kinemo::ElementOf(constant->m_StateMachineArray, constant->m_StateMachineCount, i);
    kinemo::StateMachineMemory* machineMemory = memory.m_StateMachineMemory[i].Get();
    kinemo::StateMachineWorkspace* machineWorkspace = workspace.m_StateMachineWorkspaces[i];
    kinemo::StateMachineOutput* output = workspace.m_StateMachineOutputs[i];
    if (machine == nullptr || machineMemory == nullptr || machineWorkspace == nullptr || output == nullptr) continue;

    input.m_MotionSetWeights = workspace.m_MotionSetWeights;
    const MachineLayers& plan = m_MachineLayers[i];
    // A machine that no layer plays with motion set 0 gets no goto request, and the layer index it
    // is given falls back to 0.
    input.m_GotoStateRequest = plan.gotoLayer >= 0 ? &controllerInput.m_GotoStateRequests[plan.gotoLayer] : nullptr;
    input.m_LayerIndex = plan.gotoLayer >= 0 ? plan.gotoLayer : 0;
    if (workspace.m_MotionSetWeights != nullptr) {
      // The weights array is shared by all machines, so this machine's entries are written right
      // before its step.
      for (uint32_t w = 0; w < plan.weightCount; ++w) {
        const WeightLayer& entry = m_WeightLayers[plan.firstWeight + w];
        const float weight = entry.layer < memory.m_LayerCount ? memory.m_LayerWeights[entry.layer] : 0.0f;
        // Set 0 always counts in full. With a layer weight of 0.4, another set gets 0.4 if its
        // layer affects timing and 0 if it does not. A layer without a stored weight counts as 0.
        workspace.m_MotionSetWeights[entry.set] = entry.set == 0 ? 1.0f : (entry.synced ? weight : 0.0f);
      }
    }
    machineWorkspace->m_ValuesConstant = parameters;
    machineWorkspace->m_TriggerConsumed = workspace.m_TriggerConsumed;
    output->m_MotionSetMixers = m_MachineMixers[i].mixers;
    MachineGraph graph(*this, i, m_MachineMixers[i], *machineMemory, *machineWorkspace);
    input.m_Graph = &graph;
    // State behaviours may be called back in here and may change the controller. The references
    // taken at the top would then name freed records, so nothing may use them before the check for
    // an aborted step.
    kinemo::StepStateMachine(*machine, input, *output, *machineMemory, *machineWorkspace);
    // A callback that released the records released what the graph would flush too.
    if (kinemo::IsStepAborted(input)) return;
    graph.FlushEventFlagClear();
    // One machine that asks for it is enough, so the answers are joined and not overwritten by the
    // last machine.
    workspace.m_IKOnFeet = workspace.m_IKOnFeet || output->m_IKOnFeet;
  }
  // Consumed triggers are reset only after the last machine, so a trigger that machine 0 used is
  // still set when machine 1 looks at it. Parameters without a mark keep their value.
  if (workspace.m_TriggerConsumed != nullptr && values != nullptr)
    for (uint32_t b = 0; b < flagCount && b < values->m_BoolCount; ++b)
      if (workspace.m_TriggerConsumed[b] != 0) values->m_BoolValues[b] = false;

  AnimationLayerMixerPlayable* layerMixer = GetLayerMixer();
  if (layerMixer == nullptr) return;
  for (uint32_t l = 0; l < layers && static_cast<int32_t>(l) < layerMixer->GetInputCount(); ++l) {
    const kinemo::LayerConstant* layer = kinemo::ElementOf(constant->m_LayerArray, layers, l);
    if (layer == nullptr) continue;
    // The base layer always plays at full weight, whatever SetLayerWeight stored for it. Any other
    // layer starts from 0 and stays there if its machine, motion set or stored weight is missing.
    float weight = 1;
    if (l != 0) {
      weight = 0;
      const kinemo::StateMachineMemory* machineMemory =
          layer->m_StateMachineIndex < memory.m_StateMachineCount
              ? memory.m_StateMachineMemory[layer->m_StateMachineIndex].Get()
              : nullptr;
      // The machine's own weight for the motion set scales the one set by the caller: 0.5 from the
      // machine and 0.8 for the layer give 0.4. The bounds are checked first, as both arrays are
      // indexed directly.
      if (machineMemory != nullptr && layer->m_StateMachineMotionSetIndex < machineMemory->m_MotionSetCount &&
          l < memory.m_LayerCount)
        weight = machineMemory->m_MotionSetAutoWeightArray[layer->m_StateMachineMotionSetIndex] *
                 memory.m_LayerWeights[l];
    }
    layerMixer->SetInputWeight(static_cast<int32_t>(l), weight);
    if (AnimationLayerSettings* settings = layerMixer->GetLayer(static_cast<int32_t>(l)))
      settings->additive = layer->m_LayerBlendingMode == kinemo::kLayerBlendingAdditive;
  }
}

// Only the step from 1 to 2 is made. A controller that has not yet seen time move stays at 0 and
// still has its first evaluation ahead of it.
void AnimatorControllerPlayable::AdvanceFirstEval() {
  if (m_Controller != nullptr && m_Memory.memory != nullptr && m_Memory.memory->m_FirstEval == 1)
    m_Memory.memory->m_FirstEval = 2;
}

// --- layers and states ---------------------------------------------------------------------------------

int32_t AnimatorControllerPlayable::GetLayerCount() const {
  return IsReady() && m_Memory.constant != nullptr ? static_cast<int32_t>(m_Memory.constant->m_LayerCount) : 0;
}

// Says no in silence when the controller is not ready, and logs a warning for an index out of
// range. LayerAt is the quiet way to look up a layer.
bool AnimatorControllerPlayable::IsValidLayerIndex(int32_t layer) const {
  if (!IsReady()) return false;
  if (layer >= 0 && layer < GetLayerCount()) return true;
  ORVEX_LOG_WARNING_OBJECT(FormatString("Invalid Layer Index '%d'", layer).c_str(), ContextOf(m_Controller));
  return false;
}

const kinemo::LayerConstant* AnimatorControllerPlayable::LayerAt(int32_t layer) const {
  const kinemo::ControllerConstant* constant = m_Memory.constant;
  if (constant == nullptr || layer < 0) return nullptr;
  return kinemo::ElementOf(constant->m_LayerArray, constant->m_LayerCount, static_cast<uint32_t>(layer));
}

// Layers that are motion sets of one machine all lead to the same machine here, a synchronized
// layer included.
const kinemo::StateMachineConstant* AnimatorControllerPlayable::MachineOfLayer(int32_t layer) const {
  const kinemo::LayerConstant* constant = LayerAt(layer);
  if (constant == nullptr) return nullptr;
  return kinemo::ElementOf(m_Memory.constant->m_StateMachineArray, m_Memory.constant->m_StateMachineCount,
                           constant->m_StateMachineIndex);
}

float AnimatorControllerPlayable::GetLayerWeight(int32_t layer) const {
  // Layer 0 reports 1 even when the index is refused, for example before the controller is ready.
  if (!IsValidLayerIndex(layer)) return layer == 0 ? 1.0f : 0.0f;
  const kinemo::ControllerMemory& memory = *m_Memory.memory;
  return static_cast<uint32_t>(layer) < memory.m_LayerCount ? memory.m_LayerWeights[layer] : 0.0f;
}

// The weight is stored as given, without clamping, and reaches the layer mixer with the next step.
void AnimatorControllerPlayable::SetLayerWeight(int32_t layer, float weight) {
  if (!IsValidLayerIndex(layer)) return;
  kinemo::ControllerMemory& memory = *m_Memory.memory;
  if (static_cast<uint32_t>(layer) < memory.m_LayerCount) memory.m_LayerWeights[layer] = weight;
}

// Layers that share a machine share this memory too, so a change made through one of them shows in
// the others.
kinemo::StateMachineMemory* AnimatorControllerPlayable::GetStateMachineMemory(int32_t layer) const {
  const kinemo::LayerConstant* constant = LayerAt(layer);
  if (constant == nullptr || m_Memory.memory == nullptr ||
      constant->m_StateMachineIndex >= m_Memory.memory->m_StateMachineCount)
    return nullptr;
  return m_Memory.memory->m_StateMachineMemory[constant->m_StateMachineIndex].Get();
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const {
  const kinemo::StateMachineMemory* memory = GetStateMachineMemory(layer);
  return memory != nullptr && memory->m_InTransition;
}

bool AnimatorControllerPlayable::GetAnimatorStateInfo(int32_t layer, int32_t which,
                                                      kinemo::AnimatorStateInfo& out) const {
  if (!IsValidLayerIndex(layer)) return false;
  const kinemo::StateMachineMemory* memory = GetStateMachineMemory(layer);
  if (memory == nullptr) return false;
  // 0 asks for the current state, 1 for the next and 2 for the exit state. Any other number keeps
  // -1, which FillStateInfo answers with false.
  int32_t state = -1;
  if (which == 0) state = memory->m_CurrentStateIndex;
  // The next state's index counts only during a transition; outside one the caller is told that
  // there is no next state.
  if (which == 1) state = memory->m_InTransition ? memory->m_NextStateIndex : -1;
  if (which == 2) state = memory->m_ExitStateIndex;
  return FillStateInfo(layer, state, out);
}

// The constant gives the names, speed and loop flag; the memory gives the running values. On
// failure the output is left untouched, so callers should start with a cleared one.
bool AnimatorControllerPlayable::FillStateInfo(int32_t layer, int32_t stateIndex,
                                               kinemo::AnimatorStateInfo& out) const {
  const kinemo::StateMachineConstant* machine = MachineOfLayer(layer);
  const kinemo::StateMachineMemory* memory = GetStateMachineMemory(layer);
  if (machine == nullptr || memory == nullptr || stateIndex < 0 ||
      static_cast<uint32_t>(stateIndex) >= machine->m_StateConstantCount)
    return false;
  const kinemo::StateConstant* state =
      kinemo::ElementOf(machine->m_StateConstantArray, machine->m_StateConstantCount, static_cast<uint32_t>(stateIndex));
  if (state == nullptr) return false;
  out.m_Name = static_cast<int32_t>(state->m_NameID);
  out.m_Path = static_cast<int32_t>(state->m_PathID);
  out.m_FullPath = static_cast<int32_t>(state->m_FullPathID);
  out.m_Tag = static_cast<int32_t>(state->m_TagID);
  out.m_Speed = state->m_Speed;
  out.m_Loop = state->m_Loop ? 1 : 0;
  if (stateIndex == memory->m_CurrentStateIndex) {
    out.m_NormalizedTime = memory->m_CurrentStatePreviousTime;
    out.m_Length = memory->m_CurrentStateDuration;
    out.m_SpeedMultiplier = memory->m_CurrentStateSpeedModifier;
  } else if (stateIndex == memory->m_NextStateIndex) {
    out.m_NormalizedTime = memory->m_NextStatePreviousTime;
    out.m_Length = memory->m_NextStateDuration;
    out.m_SpeedMultiplier = memory->m_NextStateSpeedModifier;
  } else {
    // The memory is not asked for a time here: a state that is neither current nor next is
    // reported as having played through exactly once.
    out.m_NormalizedTime = 1;
    out.m_Length = memory->m_ExitStateDuration;
    out.m_SpeedMultiplier = memory->m_ExitStateSpeedModifier;
  }
  return true;
}

bool AnimatorControllerPlayable::ResolveGotoState(int32_t& layer, uint32_t& stateID) const {
  if (!IsReady()) return false;
  const kinemo::ControllerConstant& constant = *m_Memory.constant;
  // With -1 the layer is open. A state ID of 0 names no state to search for, so layer 0 is taken.
  // Otherwise the first layer that holds the state is chosen and written back to the caller's
  // variable.
  if (layer == -1) {
    if (stateID == 0) {
      layer = 0;
    } else {
      for (uint32_t l = 0; l < constant.m_LayerCount && layer == -1; ++l) {
        const kinemo::LayerConstant* candidate = kinemo::ElementOf(constant.m_LayerArray, constant.m_LayerCount, l);
        // Layers on other motion sets are passed over, because the check further down would refuse
        // them anyway.
        if (candidate == nullptr || candidate->m_StateMachineMotionSetIndex != 0) continue;
        const kinemo::StateMachineConstant* machine = MachineOfLayer(static_cast<int32_t>(l));
        if (machine != nullptr && kinemo::FindStateByID(*machine, stateID) >= 0) layer = static_cast<int32_t>(l);
      }
      // The layer is still -1 after this warning, so the index check that follows refuses it.
      if (layer == -1)
        ORVEX_LOG_WARNING_OBJECT("Animator.GotoState: State could not be found", ContextOf(m_Controller));
    }
  }
  if (!IsValidLayerIndex(layer)) return false;
  const kinemo::LayerConstant* target = LayerAt(layer);
  if (target == nullptr) return false;
  // This index is refused without a word. The range check below would refuse it too, but with a
  // warning.
  if (target->m_StateMachineIndex == 0xFFFFFFFFu) return false;
  if (target->m_StateMachineIndex >= constant.m_StateMachineCount) {
    ORVEX_LOG_WARNING_OBJECT("Animator.GotoState: Cannot find statemachine", ContextOf(m_Controller));
    return false;
  }
  // Such a layer follows the machine of another layer and has no state of its own to go to.
  if (target->m_StateMachineMotionSetIndex != 0) {
    ORVEX_LOG_WARNING_OBJECT("Calling Animator.GotoState on Synchronize layer", ContextOf(m_Controller));
    return false;
  }
  return true;
}

bool AnimatorControllerPlayable::GotoState(int32_t layer, uint32_t stateID, float normalizedTime,
                                           float transitionDuration, float transitionTime) {
  if (!ResolveGotoState(layer, stateID)) return false;
  bool answer = true;
  // Negative infinity means that the caller gave no time. If the layer is already in the wanted
  // state nothing is restarted; otherwise the state begins at 0.
  if (std::isinf(normalizedTime) && normalizedTime < 0) {
    kinemo::AnimatorStateInfo info{};
    answer = GetAnimatorStateInfo(layer, 0, info);
    // The ID may be the hash of the full path, the path or the bare name, so all three are
    // compared.
    if (stateID == static_cast<uint32_t>(info.m_FullPath) || stateID == static_cast<uint32_t>(info.m_Path) ||
        stateID == static_cast<uint32_t>(info.m_Name))
      return answer;
    normalizedTime = 0;
  }
  kinemo::StateMachineMemory* memory = GetStateMachineMemory(layer);
  if (memory == nullptr || static_cast<uint32_t>(layer) >= m_Memory.input->m_LayerCount) return false;
  // Makes the step take the general way instead of the short one in StepCurrentSide. It is set
  // only after the layer is known to have a request slot.
  memory->m_ActiveGotoState = true;
  // There is one request per layer, so a second call before the next step replaces the first.
  kinemo::GotoStateRequest& request = m_Memory.input->m_GotoStateRequests[layer];
  request.m_StateID = stateID;
  request.m_NormalizedTime = normalizedTime;
  request.m_TransitionDuration = transitionDuration;
  request.m_TransitionTime = transitionTime;
  return answer;
}

// --- parameters ----------------------------------------------------------------------------------------

int32_t AnimatorControllerPlayable::FindParameter(uint32_t id, bool setter, const kinemo::ValueConstant*& value) const {
  // Stays null for every result other than kParameterDone, so callers must test the result before
  // they use the value.
  value = nullptr;
  if (!IsReady() || m_Memory.constant == nullptr) return kParameterNoController;
  const kinemo::ValueArrayConstant* parameters = m_Memory.constant->m_Values.Get();
  const int32_t index = kinemo::FindValueIndex(parameters, id);
  if (index < 0) return kParameterNotFound;
  // Evaluate overwrites a parameter that a curve drives, so a value set here would not last. The
  // setter is told so, while getters may still read it. A map entry of -1 means that no curve
  // drives the parameter.
  if (setter) {
    const kinemo::AnimationSet* set = m_Controller != nullptr ? m_Controller->GetAnimationSet() : nullptr;
    if (set != nullptr && set->m_ValueMap != nullptr && static_cast<uint32_t>(index) < parameters->m_Count &&
        set->m_ValueMap[index] != -1)
      return kParameterDrivenByCurve;
  }
  value = &parameters->m_ValueArray[static_cast<uint32_t>(index)];
  return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& out) const {
  // The output is cleared first, so a caller that ignores the result reads 0 and not an old value.
  out = 0;
  const kinemo::ValueConstant* value;
  const int32_t result = FindParameter(id, false, value);
  if (result != kParameterDone) return result;
  if (value->m_Type != kinemo::kFloatType) return kParameterWrongType;
  const kinemo::ValueArray& values = *m_Memory.memory->m_Values;
  // m_Index is a place in the array of floats, not in the parameter list, so it needs its own
  // check against the float count.
  if (value->m_Index >= values.m_FloatCount) return kParameterNotFound;
  out = values.m_FloatValues[value->m_Index];
  return kParameterDone;
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float in) {
  const kinemo::ValueConstant* value;
  const int32_t result = FindParameter(id, true, value);
  if (result != kParameterDone) return result;
  // Types are not converted: setting an integer parameter through this call answers
  // kParameterWrongType and changes nothing.
  if (value->m_Type != kinemo::kFloatType) return kParameterWrongType;
  kinemo::ValueArray& values = *m_Memory.memory->m_Values;
  if (value->m_Index >= values.m_FloatCount) return kParameterNotFound;
  values.m_FloatValues[value->m_Index] = in;
  return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& out) const {
  out = 0;
  const kinemo::ValueConstant* value;
  const int32_t result = FindParameter(id, false, value);
  if (result != kParameterDone) return result;
  if (value->m_Type != kinemo::kIntType) return kParameterWrongType;
  const kinemo::ValueArray& values = *m_Memory.memory->m_Values;
  if (value->m_Index >= values.m_IntCount) return kParameterNotFound;
  out = values.m_IntValues[value->m_Index];
  return kParameterDone;
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t in) {
  const kinemo::ValueConstant* value;
  const int32_t result = FindParameter(id, true, value);
  if (result != kParameterDone) return result;
  if (value->m_Type != kinemo::kIntType) return kParameterWrongType;
  kinemo::ValueArray& values = *m_Memory.memory->m_Values;
  if (value->m_Index >= values.m_IntCount) return kParameterNotFound;
  values.m_IntValues[value->m_Index] = in;
  return kParameterDone;
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& out) const {
  out = false;
  const kinemo::ValueConstant* value;
  const int32_t result = FindParameter(id, false, value);
  if (result != kParameterDone) return result;
  // Triggers are kept among the bools, so both types are read here, and a trigger reads true until
  // a step has consumed it.
  if (value->m_Type != kinemo::kBoolType && value->m_Type != kinemo::kTriggerType) return kParameterWrongType;
  const kinemo::ValueArray& values = *m_Memory.memory->m_Values;
  if (value->m_Index >= values.m_BoolCount) return kParameterNotFound;
  out = values.m_BoolValues[value->m_Index];
  return kParameterDone;
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool in) {
  const kinemo::ValueConstant* value;
  const int32_t result = FindParameter(id, true, value);
  if (result != kParameterDone) return result;
  if (value->m_Type != kinemo::kBoolType && value->m_Type != kinemo::kTriggerType) return kParameterWrongType;
  kinemo::ValueArray& values = *m_Memory.memory->m_Values;
  if (value->m_Index >= values.m_BoolCount) return kParameterNotFound;
  // A trigger set to true stays set over as many steps as it takes until a machine consumes it;
  // StepStateMachines then resets it. A plain bool keeps its value.
  values.m_BoolValues[value->m_Index] = in;
  return kParameterDone;
}

// --- behaviours ----------------------------------------------------------------------------------------

void AnimatorControllerPlayable::StartBehaviours(Object* owner) {
  // A filled list means that the behaviours are already started. To start them again,
  // ReleaseBehaviours has to empty it first.
  if (m_Controller == nullptr || !m_Behaviours.empty()) return;
  if (m_Controller->GetControllerConstant() == nullptr) return;
  const BehaviourReferences& list = m_Controller->GetBehaviourList();
  m_Behaviours.reserve(list.size());
  m_Relay.owner = owner;
  m_Relay.ownerInstanceID = owner != nullptr ? owner->GetInstanceID() : 0;
  m_Relay.controllerHandle = this;
  for (const PPtr<MonoBehaviour>& reference : list) {
    const int32_t id = reference.GetInstanceID();
    MonoBehaviour* behaviour = LiveBehaviour(id);
    if (behaviour == nullptr || IsSharedBetweenAnimators(*behaviour)) {
      // The controller's own ID is stored, for a shared behaviour as for one that does not resolve
      // now. Every reference adds exactly one entry, so positions keep matching the controller's
      // list.
      m_Behaviours.push_back(id);
      continue;
    }
    Object* clone = CloneObject(behaviour);
    auto* copy = dynamic_cast<MonoBehaviour*>(clone);
    // A failed copy leaves a 0 in its place, so the entries behind it do not shift.
    m_Behaviours.push_back(copy != nullptr ? copy->GetInstanceID() : 0);
    if (clone != nullptr) clone->SetHideFlags(kCloneHideFlags);
  }
  // Controllers that are direct inputs of this one start theirs with the same owner, and each
  // passes the call on to its own inputs.
  for (int32_t i = 0; i < GetInputCount(); ++i)
    if (auto* node = dynamic_cast<AnimatorControllerPlayable*>(GetInput(i))) node->StartBehaviours(owner);
}

void AnimatorControllerPlayable::ReleaseBehaviours() {
  for (int32_t id : m_Behaviours) {
    MonoBehaviour* behaviour = LiveBehaviour(id);
    // Only an animator's own copies are destroyed. A shared behaviour is in use by other
    // animators, which would lose it too.
    if (behaviour != nullptr && !IsSharedBetweenAnimators(*behaviour)) DestroyObjectImmediate(behaviour, false);
  }
  m_Behaviours.clear();
}
