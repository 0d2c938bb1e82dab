/*
 * Evaluates a graph of animation nodes: clips sample their curves, mixers average inputs by
 * weight, layer mixers stack them in input order, and a pose node replays a stored output. Clip
 * times move in PrepareFrame, and bindings have to be prepared before Evaluate for a clip to
 * sample anything. Each node writes into an output owned by its caller, whose value mask says
 * which values are claimed. CollectEvents later turns the clips' previous and current times into
 * event ranges. A global epoch, moved by connections and forgotten bindings, lets a fully bound
 * tree skip its binding walk.
 */
#include "Runtime/Animation/AnimationPlayables.h"

#include <algorithm>
#include <atomic>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/ClipTime.h"
#include "Runtime/Animation/Kinemo/ClipValues.h"
#include "Runtime/Animation/Kinemo/HumanoidClipEvaluation.h"
#include "Runtime/Animation/Kinemo/RootMotion.h"
#include "Runtime/Animation/Kinemo/Skeleton.h"
#include "Runtime/Animation/Kinemo/StateMachineMemory.h"
#include "Runtime/Animation/Kinemo/ValueArrayBlend.h"

namespace {

// Built on first use. C++ guarantees that this initialization runs once even when several threads
// get here together.
const kinemo::HumanPoseMask& FullMask() {
  static const kinemo::HumanPoseMask mask = kinemo::FullHumanPoseMask();
  return mask;
}

// A null mask means no restriction, so it stands for the full mask.
const kinemo::HumanPoseMask& MaskOf(const AnimationEvaluationInput& input) {
  return input.humanPoseMask != nullptr ? *input.humanPoseMask : FullMask();
}

// The neutral output: nothing claimed, root motion and poses reset.
void ResetOutput(const AnimationEvaluationContext& context, kinemo::AnimationEvaluationOutput& output) {
  // Only the mask is cleared; the values keep whatever they held, so a reader must consult the
  // mask first.
  kinemo::SetValueArrayMask(output.m_ValueMask, 0);
  if ((context.hasRootMotion || context.isHumanoid) && output.m_Motion != nullptr)
    kinemo::RootMotionOutputReset(*output.m_Motion);
  if (context.isHumanoid) {
    if (output.m_Pose != nullptr) kinemo::HumanPoseReset(*output.m_Pose);
    if (output.m_IKPose != nullptr) kinemo::HumanPoseReset(*output.m_IKPose);
  }
}

// Zero for a missing constant and possibly for a real clip too, so callers must deal with 0 before
// dividing by it.
float ClipLength(const kinemo::ClipMuscleConstant* constant) {
  return constant != nullptr ? constant->m_StopTime - constant->m_StartTime : 0.0f;
}

// Moves on whenever a node may have become unbound or reachable: a connection into an animation node,
// or a node's bindings forgotten. A walk that found every node of its tree bound stamps the root with
// it; the next walk from that root finds the same stamp only when no tree can hold an unbound node,
// and then has nothing to do. The walks of distinct graphs run on distinct threads.
std::atomic<uint64_t> gBindingsEpoch{1};

// Relaxed order is enough because only the counter's own value matters; no other data is published
// through it.
void BindingsChanged() { gBindingsEpoch.fetch_add(1, std::memory_order_relaxed); }

// True when every node of the tree is bound after the walk.
bool PrepareBindingsTree(AnimationPlayable& root, const AnimationEvaluationContext& context) {
  if (!root.IsBindingsPrepared()) root.PrepareBindings(context);
  bool bound = root.IsBindingsPrepared();
  // The recursive call stands to the left of && so that every subtree is walked, even after an
  // earlier node stayed unbound.
  for (int32_t i = 0; i < root.GetInputCount(); ++i)
    if (AnimationPlayable* node = root.GetAnimationInput(i)) bound = PrepareBindingsTree(*node, context) && bound;
  return bound;
}

}  // namespace

uint64_t AnimationPlayable::CurrentBindingsEpoch() { return gBindingsEpoch.load(std::memory_order_relaxed); }

// Frees nothing: a node that owns memory for its bindings releases it separately. The epoch moves
// because the node does not know which root it hangs under, so every root has to walk again.
void AnimationPlayable::ForgetBindings() {
  m_BindingsPrepared = false;
  BindingsChanged();
}

// --- the shared protocol -------------------------------------------------------------------------------

bool AnimationPlayable::SetInput(Playable* source, int32_t index) {
  const bool done = Playable::SetInput(source, index);
  // The change is recorded even when the base class refuses the input; the cost is one more
  // binding walk.
  m_GraphChanged = true;
  BindingsChanged();
  if (done) {
    // A negative index means the input was appended. When the count grows from 2 to 3, index -1
    // gives slot 2.
    const int32_t slot = index < 0 ? GetInputCount() - 1 : index;
    if (m_AnimationInputs.size() < static_cast<size_t>(GetInputCount()))
      m_AnimationInputs.resize_initialized(static_cast<size_t>(GetInputCount()), nullptr);
    // A null source or a node that is not an animation node is stored as null, which the walks in
    // this file skip.
    if (slot >= 0) m_AnimationInputs[static_cast<size_t>(slot)] = dynamic_cast<AnimationPlayable*>(source);
  }
  return done;
}

AnimationPlayable* AnimationPlayable::CastToAnimation(Playable* node) { return dynamic_cast<AnimationPlayable*>(node); }

void AnimationPlayable::PrepareBindings(const AnimationEvaluationContext& context) {
  (void)context;
  // The base node holds no resources, so being prepared is only a flag here.
  m_BindingsPrepared = true;
}

void AnimationPlayable::CollectClips(dynamic_array<AnimationClip*>& clips) {
  for (int32_t i = 0; i < GetInputCount(); ++i)
    if (AnimationPlayable* node = GetAnimationInput(i)) node->CollectClips(clips);
}

void AnimationPlayable::PrepareEvaluation(const AnimationEvaluationContext& context,
                                          const kinemo::AnimationEvaluationOutput* previousOutput) {
  // The change counts as seen from here on, so HasGraphChanged has to be asked before this call.
  m_GraphChanged = false;
  for (int32_t i = 0; i < GetInputCount(); ++i)
    if (AnimationPlayable* node = GetAnimationInput(i)) node->PrepareEvaluation(context, previousOutput);
}

void AnimationPlayable::CollectEvents(dynamic_array<AnimationClipEventRange>& events, float weight) {
  // Weights multiply down the tree: an input at 0.5 below a mixer at 0.4 arrives with 0.2. Inputs
  // of weight 0 are visited too, because a clip's event flags can let it fire without weight.
  for (int32_t i = 0; i < GetInputCount(); ++i)
    if (AnimationPlayable* node = GetAnimationInput(i)) node->CollectEvents(events, weight * GetInputWeight(i));
}

// The base node has nothing of its own to free and passes the request to its inputs.
void AnimationPlayable::ReleaseBindings() {
  for (int32_t i = 0; i < GetInputCount(); ++i)
    if (AnimationPlayable* node = GetAnimationInput(i)) node->ReleaseBindings();
}

// True when this node or any animation node below it changed since its flag was last cleared; the
// search stops at the first one found.
bool AnimationPlayable::HasGraphChanged() const {
  if (m_GraphChanged) return true;
  for (int32_t i = 0; i < GetInputCount(); ++i)
    if (AnimationPlayable* node = GetAnimationInput(i); node != nullptr && node->HasGraphChanged()) return true;
  return false;
}

bool AnimationPlayable::ConnectAnimation(AnimationPlayable* source, AnimationPlayable* target,
                                         int32_t targetInputPort) {
  const bool done = Playable::Connect(source, target, 0, targetInputPort);
  // Cleared on both ends whatever Connect returned, so a connection made this way does not show up
  // as a graph change. The bindings epoch is left alone, and a newly connected node still gets
  // bound.
  if (source != nullptr) source->m_GraphChanged = false;
  if (target != nullptr) target->m_GraphChanged = false;
  return done;
}

// The owner must not be null, unlike the two ends given to ConnectAnimation.
void AnimationPlayable::DisconnectAnimation(AnimationPlayable* owner, int32_t inputPort) {
  Playable::Disconnect(owner, inputPort);
  owner->m_GraphChanged = false;
}

void PrepareAnimationBindings(AnimationPlayable& root, const AnimationEvaluationContext& context) {
  // Read before the walk, so that a change made while it runs leaves the root with an older stamp
  // and the next call walks again. If the root is stamped 7 and a connection anywhere moves the
  // epoch to 8, the early return no longer applies.
  const uint64_t epoch = gBindingsEpoch.load(std::memory_order_relaxed);
  if (root.m_BoundEpoch == epoch) return;
  // A tree with an unbound node gets no stamp and is walked on each call until all of it is bound.
  if (PrepareBindingsTree(root, context)) root.m_BoundEpoch = epoch;
}

void DestroyAnimationTree(AnimationPlayable* root) {
  if (root == nullptr) return;
  // Inputs go first, since they can only be reached while their parent still exists.
  for (int32_t i = 0; i < root->GetInputCount(); ++i) DestroyAnimationTree(root->GetAnimationInput(i));
  DestroyPlayable(root);
}

// --- clip playable -------------------------------------------------------------------------------------

AnimationClipPlayable::~AnimationClipPlayable() { DestroyClipMemory(); }

// Only the memory and the output are owned; the constant belongs to the clip and the entry to the
// context's binding table. All four are nulled together, so a second call does nothing and
// Evaluate takes its unbound path.
void AnimationClipPlayable::DestroyClipMemory() {
  if (m_ClipMemory != nullptr) kinemo::DestroyClipMemory(m_ClipMemory, m_Allocator);
  if (m_ClipOutput != nullptr) kinemo::DestroyClipOutput(m_ClipOutput, m_Allocator);
  m_ClipMemory = nullptr;
  m_ClipOutput = nullptr;
  m_ClipConstant = nullptr;
  m_BindingEntry = nullptr;
}

void AnimationClipPlayable::PrepareFrame(const FrameData& frame) {
  // A node in play state 0 keeps its time, its last frame ID and its event state.
  if (GetPlayState() == 0) return;
  // A node reached twice in one update advances only once.
  if (frame.updateID == m_LastFrameID) return;
  const double step = frame.time - frame.lastTime;
  m_PreviousTime = m_Time;
  // The step is scaled in double and narrowed last. At speed 2, a frame from 1.0 to 1.5 moves the
  // time on by 1.0.
  m_Time = m_Time + static_cast<float>(static_cast<double>(m_PlayableSpeed) * step);
  m_LastFrameID = frame.updateID;
  SetEventFlags(kEventFlagsUnset);
  // State 0 means the clip has not advanced yet. The first frame with a nonzero step sets the
  // fire-at-ends flag and state 1, and the next one moves to state 2 with the flags unset again. A
  // zero step leaves state 0, so the special first frame is still to come.
  if (m_EventState == 1) {
    m_EventState = 2;
  } else if (m_EventState == 0 && static_cast<float>(step) != 0.0f) {
    SetEventFlags(kEventFlagFireAtEnds);
    m_EventState = 1;
  }
}

// The old time becomes the previous one, so the next event range covers the jump. Setting the same
// time twice makes both equal and leaves no distance between them.
void AnimationClipPlayable::SetTime(double time) {
  m_PreviousTime = m_Time;
  m_Time = static_cast<float>(time);
}

void AnimationClipPlayable::ReleaseScriptObject() {
  // Nothing is done for an unprepared node, which spares all roots a needless binding walk.
  if (m_BindingsPrepared) {
    DestroyClipMemory();
    ForgetBindings();
  }
  AnimationPlayable::ReleaseScriptObject();
}

void AnimationClipPlayable::ReleaseBindings() {
  if (m_BindingsPrepared) DestroyClipMemory();
  ForgetBindings();
}

void AnimationClipPlayable::PrepareBindings(const AnimationEvaluationContext& context) {
  if (m_BindingsPrepared) return;
  // Set before the search, so a clip without a muscle clip or a table entry also counts as
  // prepared. It is not searched for again until its bindings are forgotten, and Evaluate treats
  // it as unbound because its memory stays null.
  m_BindingsPrepared = true;
  if (m_Clip == nullptr || m_Clip->GetMuscleClip() == nullptr) return;
  // A linear search in which the first entry for the clip wins.
  for (uint32_t i = 0; i < context.clipBindingCount; ++i) {
    const kinemo::ClipBindingEntry& entry = context.clipBindingTable[i];
    if (entry.m_Clip != m_Clip) continue;
    const kinemo::ClipMuscleConstant* constant = m_Clip->GetMuscleClip();
    const uint32_t curves = context.useBindingCurveCounts ? entry.m_CurveCount : kinemo::GetClipCurveCount(*constant);
    // Points into the context's table, so that table must outlive these bindings.
    m_BindingEntry = &entry;
    m_ClipConstant = constant;
    m_ClipMemory = kinemo::CreateClipMemory(*constant->m_Clip, curves, m_Allocator);
    m_ClipOutput = kinemo::CreateClipOutput(*constant->m_Clip, m_Allocator);
    return;
  }
}

void AnimationClipPlayable::CollectClips(dynamic_array<AnimationClip*>& clips) {
  // Duplicates are kept: a clip played by two nodes is listed twice.
  if (m_Clip != nullptr) clips.push_back(m_Clip);
  AnimationPlayable::CollectClips(clips);
}

void AnimationClipPlayable::Evaluate(const AnimationEvaluationContext& context, const AnimationEvaluationInput& input,
                                     kinemo::AnimationEvaluationOutput& output) {
  if (m_ClipConstant == nullptr || m_ClipMemory == nullptr || m_ClipOutput == nullptr) {
    // An unbound clip that does not write defaults claims the whole mask and hands on the
    // substitute values when it is given some; one that writes defaults claims nothing.
    if (!m_WriteDefaults) {
      kinemo::SetValueArrayMask(output.m_ValueMask, 1);
      if (input.substituteValues != nullptr)
        kinemo::ValueArrayMaskedCopy(input.substituteValues, output.m_Values, output.m_ValueMask);
    } else {
      kinemo::SetValueArrayMask(output.m_ValueMask, 0);
    }
    if ((context.hasRootMotion || context.isHumanoid) && output.m_Motion != nullptr)
      kinemo::RootMotionOutputReset(*output.m_Motion);
    if (context.isHumanoid) {
      if (output.m_Pose != nullptr) kinemo::HumanPoseReset(*output.m_Pose);
      if (output.m_IKPose != nullptr) kinemo::HumanPoseReset(*output.m_IKPose);
    }
    return;
  }
  const kinemo::ClipMuscleConstant& clip = *m_ClipConstant;
  kinemo::memory::KinemoAllocator scratch(kMemTempAlloc);

  const float length = ClipLength(&clip);
  kinemo::ClipEvalInput evalInput;
  // Playback time as a multiple of the clip's length: 5 seconds into a clip running from 2 to 6
  // gives 5 / 4 = 1.25, a quarter into the second round. A clip of zero length stays at 0 instead
  // of dividing by it.
  evalInput.m_Time = length != 0.0f ? m_Time / length : 0.0f;
  evalInput.m_PreviousTime = length != 0.0f ? m_PreviousTime / length : 0.0f;
  if (input.avatarInput != nullptr) {
    evalInput.m_TargetIndex = std::clamp(input.avatarInput->m_TargetIndex, 0, 5);
    evalInput.m_TargetTime = input.avatarInput->m_TargetTime;
  }
  evalInput.m_Speed = m_ClipSpeed;
  evalInput.m_MirrorRequest = m_Mirror;
  evalInput.m_ExtraCycleOffset = m_CycleOffset;

  // Both are filled by ComputeClipTime. The normalized time is needed again at the end, where it
  // weighs the loop blend.
  float normalized = 0, whole = 0;
  const float clipTime =
      kinemo::ComputeClipTime(clip.m_LoopTime, normalized, whole, evalInput.m_Time < 0, evalInput.m_Time,
                              clip.m_StartTime, clip.m_StopTime, clip.m_CycleOffset + m_CycleOffset, m_ClipSpeed);

  const bool motion = (context.hasRootMotion || context.isHumanoid) && output.m_Motion != nullptr;
  // The motion sampling works in the same clip memory as SampleClip below, so one clip node must
  // not be evaluated by two threads at once.
  if (motion) {
    if (context.isHumanoid)
      kinemo::SamplePreviousFrames(clip, evalInput, *output.m_Motion, *m_ClipMemory);
    else
      kinemo::EvaluateGenericRootMotion(clip, evalInput, *output.m_Motion, *m_ClipMemory);
  }

  // Made with the clip memory: every evaluation samples the same curves into it.
  kinemo::ClipOutput* samples = m_ClipOutput;
  kinemo::SampleClip(*clip.m_Clip, clipTime, *m_ClipMemory, *samples);
  // Substitute values replace the context's defaults only when the clip does not write defaults
  // and the caller supplied some. The result is dereferenced at once, so the context must provide
  // default values in the other cases.
  const kinemo::ValueArray* defaults =
      m_WriteDefaults || input.substituteValues == nullptr ? context.defaultValues : input.substituteValues;
  kinemo::ClipValuesToValueArray(*defaults, *samples, *m_BindingEntry, context.objectTableStride, *output.m_Values,
                                 *output.m_ValueMask, m_WriteDefaults ? 0 : 1);

  const bool loopBlend = clip.m_LoopTime && clip.m_LoopBlend;
  kinemo::ValueArray* start = nullptr;
  kinemo::ValueArray* stop = nullptr;
  kinemo::ValueArray* reference = nullptr;
  // Additive clips need the reference array and loop blending needs start and stop. One call fills
  // all three, so they are made together when either is wanted.
  if (input.additive || loopBlend) {
    start = kinemo::CreateValueArray(context.valueArrayConstant, scratch);
    stop = kinemo::CreateValueArray(context.valueArrayConstant, scratch);
    reference = kinemo::CreateValueArray(context.valueArrayConstant, scratch);
    // Has to follow ClipValuesToValueArray, because it reads the mask which that call filled.
    kinemo::ClipDeltasToValueArrays(clip, *m_BindingEntry, *output.m_ValueMask, *start, *stop, *reference);
  }

  if (motion) {
    if (context.isHumanoid && output.m_Pose != nullptr) {
      kinemo::EvaluateHumanoidClip(clip, evalInput, samples->m_Values, samples->m_Count, *output.m_Motion,
                                   *output.m_Pose, *m_ClipMemory);
      if (input.additive) {
        // An additive layer adds the clip's difference from its reference pose, goals and root motion
        // left out.
        kinemo::HumanPose& pose = *output.m_Pose;
        // Hides the value array of the same name outside this block; that array is still needed
        // after it.
        kinemo::HumanPose reference;
        kinemo::HumanPoseInit(reference);
        // A stored reference pose is preferred; without one the pose is taken from the clip's
        // value deltas.
        if (clip.m_ValueArrayReferencePoseCount != 0)
          kinemo::ClipReferencePoseFromValues(clip, clip.m_ValueArrayReferencePose.Get(),
                                              clip.m_ValueArrayReferencePoseCount, reference);
        else
          kinemo::ClipReferencePoseFromDeltas(clip, clip.m_ValueArrayDelta.Get(), clip.m_ValueArrayDeltaCount,
                                              reference);
        if (clip.m_Mirror) kinemo::HumanPoseMirror(reference);
        // The root is combined with the motion's transform first, which has to happen before the
        // motion is reset below.
        pose.m_RootX = kinemo::LocalToGlobal(output.m_Motion->m_MotionX, pose.m_RootX);
        kinemo::HumanPoseSub(pose, pose, reference);
        for (kinemo::HumanGoal& goal : pose.m_GoalArray) goal.m_X = kinemo::xform{};
        kinemo::RootMotionOutputReset(*output.m_Motion);
      }
      // Copied after the additive subtraction, so the IK pose holds the same difference as the
      // main pose.
      if (output.m_IKPose != nullptr) kinemo::HumanPoseCopy(*output.m_IKPose, *output.m_Pose, false);
    } else if (input.additive) {
      kinemo::RootMotionOutputReset(*output.m_Motion);
    }
    // The gravity weight comes from an animated value when an index for it exists and the mask
    // claims that value. Otherwise a humanoid, or an avatar with a root motion bone, takes 1 or 0
    // from the clip's setting, and anything else gets 1.
    const bool gravityFromValue = context.gravityWeightIndex != -1 &&
                                  output.m_ValueMask->m_FloatValues[context.gravityWeightIndex] != 0;
    if (gravityFromValue) {
      output.m_Motion->m_GravityWeight = output.m_Values->m_FloatValues[context.gravityWeightIndex];
    } else if (context.isHumanoid ||
               (context.avatarConstant != nullptr && context.avatarConstant->m_RootMotionBoneIndex != -1)) {
      output.m_Motion->m_GravityWeight = clip.m_LoopBlendPositionY ? 1.0f : 0.0f;
    } else {
      output.m_Motion->m_GravityWeight = 1.0f;
    }
    // Without linear velocity blending the velocities become amounts for this frame: 3 units per
    // second at a step of 0.02 gives 0.06. Without avatar input they stay as they are.
    if (input.avatarInput != nullptr && !input.avatarInput->m_LinearVelocityBlending) {
      const float dt = input.avatarInput->m_DeltaTime;
      output.m_Motion->m_Velocity = dt * output.m_Motion->m_Velocity;
      output.m_Motion->m_AngularVelocity = dt * output.m_Motion->m_AngularVelocity;
    }
  }

  // The reference is subtracted before the loop difference is added. Each test implies the
  // condition the arrays were created under, so neither call sees a null array.
  if (input.additive) kinemo::ValueArraySubtractReference(reference, output.m_Values, output.m_ValueMask);
  if (loopBlend) kinemo::ValueArrayAddWeightedDifference(start, stop, output.m_Values, output.m_ValueMask, normalized);

  if (input.additive || loopBlend) {
    kinemo::DestroyValueArray(reference, scratch);
    kinemo::DestroyValueArray(stop, scratch);
    kinemo::DestroyValueArray(start, scratch);
  }
}

void AnimationClipPlayable::CollectEvents(dynamic_array<AnimationClipEventRange>& events, float weight) {
  // Most clips have no events: their frame costs these tests, not the range's set-up.
  const bool hasEvents = m_Clip != nullptr && !m_Clip->m_Events.empty();
  // State 0 has no interval to report, since the clip never advanced. A clip of weight 0 is still
  // collected when one of the two flags is set.
  if (m_EventState != 0 && hasEvents &&
      (weight > 0 || (m_EventFlags & (kEventFlagFireAtEnds | kEventFlagClampToTransition)) != 0))
    AppendEventRange(events, weight);
  // A clip is usually a leaf of its graph.
  if (GetInputCount() > 0) AnimationPlayable::CollectEvents(events, weight);
}

// The caller has checked that the clip exists; its muscle constant may still be missing.
void AnimationClipPlayable::AppendEventRange(dynamic_array<AnimationClipEventRange>& events, float weight) {
  AnimationClipEventRange range;
  range.clip = m_Clip;
  range.stateInfo = m_StateInfo;
  range.clipInstanceID = m_Clip->GetInstanceID();
  range.weight = weight;
  range.speed = m_ClipSpeed * m_StateInfo.m_SpeedMultiplier;
  const kinemo::ClipMuscleConstant* constant = m_Clip->GetMuscleClip();
  float length = ClipLength(constant);
  // Makes the divisions below valid for an empty or missing clip. Without a constant the clip is
  // treated as running from 0 to 1.
  if (length == 0.0f) length = 1.0f;
  const float start = constant != nullptr ? constant->m_StartTime : 0.0f;
  const float stop = constant != nullptr ? constant->m_StopTime : 1.0f;
  const bool loop = constant != nullptr && constant->m_LoopTime;
  const float cycle = (constant != nullptr ? constant->m_CycleOffset : 0.0f) + m_CycleOffset;
  // The sign of the current time is used for both conversions, so the two ends of the range are
  // wrapped by the same rule.
  const bool negative = m_Time < 0;
  float normalized = 0, whole = 0;
  range.time = kinemo::ComputeClipTime(loop, normalized, whole, negative, m_Time / length, start, stop, cycle,
                                       m_ClipSpeed);
  range.previousTime = kinemo::ComputeClipTime(loop, normalized, whole, negative, m_PreviousTime / length, start,
                                               stop, cycle, m_ClipSpeed);
  // Set once the range has been widened past an end, which exempts it from the transition clamp
  // below.
  bool complete = false;
  if ((m_EventFlags & kEventFlagFireAtEnds) != 0) {
    if (range.time == 0.0f || range.previousTime == 0.0f) {
      // Moves the range's beginning just before the start, so that 0 lies strictly inside it: a
      // step from 0 to 0.02 is reported as -0.000001 to 0.02. The branch below does the same past
      // 1.
      range.previousTime = -0.000001f;
      complete = true;
    } else if (range.time == 1.0f || range.previousTime == 1.0f) {
      range.previousTime = 1.000001f;
      complete = true;
    }
  }
  // Cuts a looping clip's range where the transition ends, so that events beyond that point are
  // left out.
  if (!complete && (m_EventFlags & kEventFlagClampToTransition) != 0 && loop && m_StateMachineMemory != nullptr) {
    const kinemo::StateMachineMemory& memory = *m_StateMachineMemory;
    float n = 0;
    const float a = kinemo::ComputeClipTime(true, normalized, n, memory.m_TransitionStartTime < 0,
                                            memory.m_TransitionStartTime, start, stop, cycle, m_ClipSpeed);
    const float reported = ClipLength(constant);
    // A fixed duration is used as it is, any other is a fraction of the clip's length: 0.25 of a 4
    // second clip is 1 second.
    const float duration =
        memory.m_FixedTransition ? memory.m_TransitionDuration : memory.m_TransitionDuration * reported;
    // A transition start that wrapped to exactly 0 after whole rounds stands for the end of a
    // round, so one length is added. With a at 1, a duration of 0.5 and a clip from 0 to 2, end is
    // 1.5 and a range reaching 1.7 is cut to 1.5.
    const float end = a + ((a == 0.0f && n != 0.0f) ? reported : 0.0f) + duration;
    // A transition that ends after the clip's stop leaves the range unchanged. Otherwise the
    // previous time is limited too, so it never lies beyond the end.
    if (end <= stop) {
      range.time = end;
      if (range.previousTime > end) range.previousTime = end;
    }
  }
  events.push_back(range);
}

// --- mixer ---------------------------------------------------------------------------------------------

AnimationMixerPlayable::~AnimationMixerPlayable() { DestroyBlendRecords(); }

// The layout is forgotten along with the records, so the next blend builds both anew.
void AnimationMixerPlayable::DestroyBlendRecords() {
  kinemo::DestroyAnimationEvaluationOutput(m_BlendInput, m_Allocator);
  kinemo::DestroyValueArrayWeight(m_BlendWeights, m_Allocator);
  m_BlendInput = nullptr;
  m_BlendWeights = nullptr;
  m_BlendLayout = nullptr;
}

bool AnimationMixerPlayable::PrepareBlendRecords(const AnimationEvaluationContext& context) {
  // The element count is compared as well as the address, because another layout could occupy the
  // same address with a different count.
  const uint32_t layoutCount = context.valueArrayConstant != nullptr ? context.valueArrayConstant->m_Count : 0;
  if (m_BlendInput != nullptr && m_BlendWeights != nullptr && m_BlendLayout == context.valueArrayConstant &&
      m_BlendLayoutCount == layoutCount && m_BlendRootMotion == context.hasRootMotion && m_BlendHumanoid == context.isHumanoid &&
      m_BlendNoSecondPose == context.noSecondHumanPose)
    return true;
  DestroyBlendRecords();
  m_BlendWeights = kinemo::CreateValueArrayWeight(context.valueArrayConstant, m_Allocator);
  m_BlendInput = kinemo::CreateAnimationEvaluationOutput(context.valueArrayConstant, context.hasRootMotion,
                                                         context.isHumanoid, context.noSecondHumanPose, m_Allocator);
  m_BlendLayout = context.valueArrayConstant;
  m_BlendLayoutCount = layoutCount;
  m_BlendRootMotion = context.hasRootMotion;
  m_BlendHumanoid = context.isHumanoid;
  m_BlendNoSecondPose = context.noSecondHumanPose;
  // False when either record could not be made; Evaluate then falls back to the neutral output.
  return m_BlendWeights != nullptr && m_BlendInput != nullptr;
}

void AnimationMixerPlayable::ReleaseBindings() {
  // The next blending Evaluate makes the records again, so the bindings flag need not change for
  // their sake.
  DestroyBlendRecords();
  AnimationPlayable::ReleaseBindings();
}

void AnimationMixerPlayable::ReleaseScriptObject() {
  ForgetBindings();
  Playable::ReleaseScriptObject();
}

void AnimationMixerPlayable::PrepareBindings(const AnimationEvaluationContext& context) {
  (void)context;
  // The blend records are not made here, since a mixer that only passes one input through never
  // needs them.
  m_BindingsPrepared = true;
}

// There are three ways through: no live input gives the neutral output, a single input at full
// weight writes straight into the output, and everything else is summed with weights and then
// finished.
void AnimationMixerPlayable::Evaluate(const AnimationEvaluationContext& context,
                                      const AnimationEvaluationInput& input,
                                      kinemo::AnimationEvaluationOutput& output) {
  const int32_t count = GetInputCount();
  int32_t used = 0;
  int32_t only = -1;
  // Counts the live inputs. The index kept is that of the last one, so it identifies the input
  // only when the count is 1.
  for (int32_t i = 0; i < count; ++i) {
    if (GetAnimationInput(i) != nullptr && GetInputWeight(i) > 0.0f) {
      ++used;
      only = i;
    }
  }
  if (used == 0) {
    ResetOutput(context, output);
    return;
  }
  // Saves the temporary record and the blend. A single input at 0.4 still takes the long way,
  // because the finishing steps have to account for the missing weight.
  if (used == 1 && GetInputWeight(only) == 1.0f) {
    GetAnimationInput(only)->Evaluate(context, input, output);
    return;
  }
  const bool motion = (context.hasRootMotion || context.isHumanoid) && output.m_Motion != nullptr;
  // Motion and poses start from zero, not from their reset state, because the inputs are summed
  // into them.
  kinemo::ClearValueArrayMask(output.m_ValueMask);
  if (motion) kinemo::RootMotionOutputZero(*output.m_Motion);
  if (context.isHumanoid) {
    if (output.m_Pose != nullptr) kinemo::HumanPoseZero(*output.m_Pose);
    if (output.m_IKPose != nullptr) kinemo::HumanPoseZero(*output.m_IKPose);
  }
  if (!PrepareBlendRecords(context)) {
    // Also brings motion and poses back from the zeros just written to their neutral state.
    ResetOutput(context, output);
    return;
  }
  kinemo::ValueArrayWeight* weights = m_BlendWeights;
  kinemo::AnimationEvaluationOutput* temporary = m_BlendInput;
  // The weights are kept between evaluations, so the sums of the last one must be wiped first.
  kinemo::SetValueArrayWeight(weights, 0.0f);
  float weightSum = 0;
  for (int32_t i = 0; i < count; ++i) {
    AnimationPlayable* node = GetAnimationInput(i);
    const float w = GetInputWeight(i);
    // The same test as in the counting loop; written this way it also skips a weight that is not a
    // number.
    if (node == nullptr || !(w > 0.0f)) continue;
    weightSum += w;
    // Each input starts from a record as fresh as a new one: nothing claimed, no motion, no pose (the
    // values under a clear mask are never read). A clip playable writes its whole mask itself.
    if (node->AsClip() == nullptr) kinemo::ClearValueArrayMask(temporary->m_ValueMask);
    if (temporary->m_Motion != nullptr) *temporary->m_Motion = kinemo::RootMotionOutput();
    if (temporary->m_Pose != nullptr) *temporary->m_Pose = kinemo::HumanPose();
    if (temporary->m_IKPose != nullptr) *temporary->m_IKPose = kinemo::HumanPose();
    node->Evaluate(context, input, *temporary);
    kinemo::ValueArrayBlendAccumulate(output.m_Values, weights, output.m_ValueMask, temporary->m_Values,
                                      temporary->m_ValueMask, w);
    if (motion && temporary->m_Motion != nullptr)
      kinemo::RootMotionOutputAccumulate(*output.m_Motion, *temporary->m_Motion, context.hasRootMotion,
                                         context.isHumanoid, MaskOf(input), w);
    if (context.isHumanoid && output.m_Pose != nullptr && temporary->m_Pose != nullptr) {
      kinemo::HumanPoseAccumulate(*output.m_Pose, *temporary->m_Pose, w);
      if (output.m_IKPose != nullptr && temporary->m_IKPose != nullptr)
        kinemo::HumanPoseAccumulate(*output.m_IKPose, *temporary->m_IKPose, w);
    }
  }
  // Comes after all inputs. Values are finished with a weight of their own each, because inputs
  // may claim different ones; motion and poses share the single sum.
  kinemo::ValueArrayBlendFinish(output.m_Values, output.m_ValueMask, weights, context.defaultValues);
  if (motion)
    kinemo::RootMotionOutputFinish(*output.m_Motion, context.hasRootMotion, context.isHumanoid, MaskOf(input),
                                   weightSum);
  if (context.isHumanoid && output.m_Pose != nullptr) {
    kinemo::HumanPoseAccumulateFinish(*output.m_Pose, weightSum);
    if (output.m_IKPose != nullptr) kinemo::HumanPoseAccumulateFinish(*output.m_IKPose, weightSum);
  }
}

// --- layer mixer ---------------------------------------------------------------------------------------

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable() { DestroyLayerOutputs(); }

void AnimationLayerMixerPlayable::DestroyLayerOutputs() {
  for (kinemo::AnimationEvaluationOutput* output : m_LayerOutputs)
    kinemo::DestroyAnimationEvaluationOutput(output, m_Allocator);
  // Emptied so that the destructor does not free the same outputs again after an earlier release.
  m_LayerOutputs.clear();
}

bool AnimationLayerMixerPlayable::SetInput(Playable* source, int32_t index) {
  const bool done = AnimationPlayable::SetInput(source, index);
  // Keeps one settings entry for each input, so an input's index also finds its layer.
  if (done) m_Layers.resize_initialized(static_cast<size_t>(GetInputCount()));
  return done;
}

// Null outside the range. The pointer goes into the layer array, so do not hold it across
// SetInput, which may resize that array.
AnimationLayerSettings* AnimationLayerMixerPlayable::GetLayer(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(m_Layers.size())) return nullptr;
  return &m_Layers[static_cast<size_t>(index)];
}

const AnimationLayerSettings* AnimationLayerMixerPlayable::GetLayerConst(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(m_Layers.size())) return nullptr;
  return &m_Layers[static_cast<size_t>(index)];
}

// Null outside the range, in which case Evaluate uses its shared temporary output.
kinemo::AnimationEvaluationOutput* AnimationLayerMixerPlayable::GetLayerOutput(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(m_LayerOutputs.size())) return nullptr;
  return m_LayerOutputs[static_cast<size_t>(index)];
}

void AnimationLayerMixerPlayable::ReleaseScriptObject() {
  if (m_BindingsPrepared) DestroyLayerOutputs();
  ForgetBindings();
  Playable::ReleaseScriptObject();
}

void AnimationLayerMixerPlayable::PrepareBindings(const AnimationEvaluationContext& context) {
  if (m_KeepLayerOutputs && !m_BindingsPrepared) {
    const size_t count = static_cast<size_t>(GetInputCount());
    // A changed number of inputs rebuilds all outputs; an unchanged one reuses them and only
    // refreshes their values.
    if (m_LayerOutputs.size() != count) {
      DestroyLayerOutputs();
      for (size_t i = 0; i < count; ++i)
        m_LayerOutputs.push_back(kinemo::CreateAnimationEvaluationOutput(
            context.valueArrayConstant, context.hasRootMotion, context.isHumanoid, context.noSecondHumanPose,
            m_Allocator));
    }
    // Gives each output readable values from the start, because layer 0's are handed out as
    // substitutes before that layer has been evaluated.
    for (kinemo::AnimationEvaluationOutput* output : m_LayerOutputs)
      kinemo::ValueArrayCopy(context.defaultValues, output->m_Values);
  }
  m_BindingsPrepared = true;
}

// Applies the layers in input order on top of each other, so their order matters, unlike a mixer's
// inputs. With kept outputs each layer has its own record, otherwise all share one temporary.
void AnimationLayerMixerPlayable::Evaluate(const AnimationEvaluationContext& context,
                                           const AnimationEvaluationInput& input,
                                           kinemo::AnimationEvaluationOutput& output) {
  const bool keep = m_KeepLayerOutputs && !m_LayerOutputs.empty();
  auto layerInputOf = [&](const AnimationLayerSettings& layer) {
    AnimationEvaluationInput layerInput = input;
    layerInput.additive = layer.additive;
    layerInput.humanPoseMask = layer.humanPoseMask != nullptr ? layer.humanPoseMask : input.humanPoseMask;
    // Every layer gets layer 0's values. For layer 0 itself these are the ones stored by its last
    // evaluation.
    layerInput.substituteValues = keep ? m_LayerOutputs[0]->m_Values : nullptr;
    return layerInput;
  };
  const int32_t count = GetInputCount();
  // A lone layer is evaluated straight into the output, and its weight is not consulted.
  if (count == 1) {
    AnimationPlayable* node = GetAnimationInput(0);
    const AnimationLayerSettings* layer = GetLayerConst(0);
    if (node == nullptr || layer == nullptr) {
      ResetOutput(context, output);
      return;
    }
    const AnimationEvaluationInput layerInput = layerInputOf(*layer);
    node->Evaluate(context, layerInput, output);
    // Applied before the copy below, so the kept output holds the restricted mask too.
    if (layer->valueMask != nullptr) kinemo::ValueArrayMaskAnd(output.m_ValueMask, layer->valueMask);
    if (context.isHumanoid && output.m_Pose != nullptr) kinemo::HumanPoseApplyMask(*output.m_Pose, MaskOf(layerInput));
    if (keep) kinemo::CopyAnimationEvaluationOutput(output, *m_LayerOutputs[0], context.hasRootMotion,
                                                    context.isHumanoid, MaskOf(layerInput));
    return;
  }
  const bool motion = (context.hasRootMotion || context.isHumanoid) && output.m_Motion != nullptr;
  // The mask is held inverted during the loop: 1 marks a value that no layer has claimed. The
  // inversion at the end restores the usual sense, so with no live layer all ones become zeros and
  // nothing is claimed.
  kinemo::SetValueArrayMask(output.m_ValueMask, 1);
  if (motion) kinemo::RootMotionOutputReset(*output.m_Motion);
  if (context.isHumanoid) {
    if (output.m_Pose != nullptr) kinemo::HumanPoseReset(*output.m_Pose);
    if (output.m_IKPose != nullptr) kinemo::HumanPoseReset(*output.m_IKPose);
  }
  kinemo::memory::KinemoAllocator scratch(kMemTempAlloc);
  kinemo::AnimationEvaluationOutput* temporary = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const float w = GetInputWeight(i);
    AnimationPlayable* node = GetAnimationInput(i);
    const AnimationLayerSettings* layer = GetLayerConst(i);
    // An empty slot or a slot without settings blends like a layer of weight 0.
    if (!(w > 0.0f) || node == nullptr || layer == nullptr) continue;
    kinemo::AnimationEvaluationOutput* layerOutput = keep ? GetLayerOutput(i) : nullptr;
    if (layerOutput == nullptr) {
      // Made by the first layer that needs it and reused by the later ones.
      if (temporary == nullptr)
        temporary = kinemo::CreateAnimationEvaluationOutput(context.valueArrayConstant, context.hasRootMotion,
                                                            context.isHumanoid, context.noSecondHumanPose, scratch);
      layerOutput = temporary;
    }
    const AnimationEvaluationInput layerInput = layerInputOf(*layer);
    node->Evaluate(context, layerInput, *layerOutput);
    // Has to come before the blend, which reads this mask to decide which values the layer
    // contributes.
    if (layer->valueMask != nullptr) kinemo::ValueArrayMaskAnd(layerOutput->m_ValueMask, layer->valueMask);
    kinemo::ValueArrayLayerBlend(context.defaultValues, layerOutput->m_Values, layerOutput->m_ValueMask,
                                 layer->additive, output.m_Values, output.m_ValueMask, w);
    const kinemo::HumanPoseMask& mask = MaskOf(layerInput);
    // Additive layers add no root motion. The layer's own root motion switch affects only the
    // generic part; the humanoid part is controlled by the mask.
    if (motion && !layer->additive && layerOutput->m_Motion != nullptr)
      kinemo::RootMotionOutputBlend(*output.m_Motion, *layerOutput->m_Motion,
                                    context.hasRootMotion && layer->rootMotion, context.isHumanoid, mask, w);
    if (context.isHumanoid && output.m_Pose != nullptr && layerOutput->m_Pose != nullptr) {
      // A copy, because the hand bits are cleared for an avatar without that hand; without human
      // data both are cleared.
      kinemo::HumanPoseMask handMask = mask;
      const kinemo::Human* human =
          context.avatarConstant != nullptr ? context.avatarConstant->m_Human.Get() : nullptr;
      if (human == nullptr || !human->m_HasLeftHand) handMask.Set(kinemo::kMaskLeftHandBit, false);
      if (human == nullptr || !human->m_HasRightHand) handMask.Set(kinemo::kMaskRightHandBit, false);
      if (layer->additive)
        kinemo::HumanPoseBlendAdditive(*output.m_Pose, *layerOutput->m_Pose, handMask, w);
      else
        kinemo::HumanPoseBlendOverride(*output.m_Pose, *layerOutput->m_Pose, handMask, w);
      // The IK pose is blended only when bit 0 of the mask is set, while the main pose is blended
      // in any case.
      if (output.m_IKPose != nullptr && layerOutput->m_IKPose != nullptr && handMask.Test(0)) {
        if (layer->additive)
          kinemo::HumanPoseBlendAdditive(*output.m_IKPose, *layerOutput->m_IKPose, handMask, w);
        else
          kinemo::HumanPoseBlendOverride(*output.m_IKPose, *layerOutput->m_IKPose, handMask, w);
      }
    }
  }
  kinemo::DestroyAnimationEvaluationOutput(temporary, scratch);
  kinemo::ValueArrayMaskInvert(output.m_ValueMask);
}

// --- pose playable -------------------------------------------------------------------------------------

AnimationPosePlayable::~AnimationPosePlayable() { DestroyStoredOutput(); }

void AnimationPosePlayable::DestroyStoredOutput() {
  kinemo::DestroyAnimationEvaluationOutput(m_StoredOutput, m_Allocator);
  // A null stored output makes Evaluate return the neutral output.
  m_StoredOutput = nullptr;
}

void AnimationPosePlayable::ReleaseScriptObject() {
  // Must come before the base call, which clears the flag tested here.
  if (m_BindingsPrepared) DestroyStoredOutput();
  AnimationMixerPlayable::ReleaseScriptObject();
}

void AnimationPosePlayable::PrepareBindings(const AnimationEvaluationContext& context) {
  // The flag keeps a repeated call from replacing the stored output without freeing it.
  if (!m_BindingsPrepared)
    m_StoredOutput = kinemo::CreateAnimationEvaluationOutput(context.valueArrayConstant, context.hasRootMotion,
                                                             context.isHumanoid, context.noSecondHumanPose,
                                                             m_Allocator);
  m_BindingsPrepared = true;
}

void AnimationPosePlayable::Evaluate(const AnimationEvaluationContext& context, const AnimationEvaluationInput& input,
                                     kinemo::AnimationEvaluationOutput& output) {
  // The node's inputs are not evaluated; the output comes from the stored copy alone, restricted
  // by the caller's mask.
  if (m_StoredOutput == nullptr) {
    ResetOutput(context, output);
    return;
  }
  kinemo::CopyAnimationEvaluationOutput(*m_StoredOutput, output, context.hasRootMotion, context.isHumanoid,
                                        MaskOf(input));
}

void AnimationPosePlayable::PrepareEvaluation(const AnimationEvaluationContext& context,
                                              const kinemo::AnimationEvaluationOutput* previousOutput) {
  // The capture stays pending until a stored output and a previous output both exist, then happens
  // once. It takes the full mask, so one capture can later be replayed under any mask.
  if (m_CapturePending && m_StoredOutput != nullptr && previousOutput != nullptr) {
    kinemo::CopyAnimationEvaluationOutput(*previousOutput, *m_StoredOutput, context.hasRootMotion,
                                          context.isHumanoid, FullMask());
    m_CapturePending = false;
  }
  AnimationPlayable::PrepareEvaluation(context, previousOutput);
}
