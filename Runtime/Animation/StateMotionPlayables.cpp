/*
 * Turns a state machine's current and next states into playing clips. BuildStatePlayables hangs a
 * mixer of clip nodes under each motion set; stepping evaluates the blend trees into input weights
 * and clip settings, converts the blended duration into a normalized time step and writes the
 * clips' times. Cache entries per motion set let a step skip tree evaluation while its inputs are
 * unchanged, and StepCurrentMotion can even replay recorded nodes. Leaf ordinals serve as mixer
 * input indices, so the inputs must keep the order in which BuildStateMixer connects them.
 */
#include "Runtime/Animation/StateMotionPlayables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"
#include "Runtime/Objects/PPtr.h"

namespace kinemo {

namespace {

// Looks at the -1 marker alone and resolves nothing, whereas TreeOf also turns down an index
// outside the state's tree array.
bool HasTree(const StateConstant& state, uint32_t motionSet) {
  return motionSet < state.m_MotionSetCount && state.m_BlendTreeConstantIndexArray[motionSet] != -1;
}

inline const BlendTreeConstant* TreeOf(const StateConstant& state, uint32_t motionSet) {
  if (motionSet >= state.m_MotionSetCount) return nullptr;
  const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
  if (index < 0 || static_cast<uint32_t>(index) >= state.m_BlendTreeCount) return nullptr;
  return state.m_BlendTreeConstantArray[static_cast<uint32_t>(index)].Get();
}

// The parameter's slot, or null when the ID is 0 or names no parameter of that type. A loaded parameter
// list may place a parameter past the values of its type; such a parameter is none.
const ValueConstant* FindParameterOfID(const StateMotionStep& step, uint32_t id, uint32_t type) {
  if (step.valueConstant == nullptr || step.values == nullptr) return nullptr;
  const int32_t index = FindValueIndex(step.valueConstant, id);
  if (index < 0) return nullptr;
  const ValueConstant& value = step.valueConstant->m_ValueArray[static_cast<uint32_t>(index)];
  if (value.m_Type != type) return nullptr;
  // The callers ask for bool or float parameters and nothing else, so any type but bool is
  // measured against the float count.
  const uint32_t count = type == kBoolType ? step.values->m_BoolCount : step.values->m_FloatCount;
  return value.m_Index < count ? &value : nullptr;
}
// Most states name no parameter for their mirror, cycle offset or speed: that answer costs no call.
inline const ValueConstant* FindParameter(const StateMotionStep& step, uint32_t id, uint32_t type) {
  return id == 0 ? nullptr : FindParameterOfID(step, id, type);
}

float ClipLengthOf(const AnimationClip* clip) {
  const ClipMuscleConstant* muscle = clip != nullptr ? clip->GetMuscleClip() : nullptr;
  // A clip without muscle data has length 0, which makes PlaceClip put its times at 0 whatever the
  // normalized time is.
  return muscle != nullptr ? muscle->m_StopTime - muscle->m_StartTime : 0.0f;
}

AnimationClipPlayable* ClipInput(AnimationMixerPlayable& mixer, int32_t index) {
  AnimationPlayable* node = mixer.GetAnimationInput(index);
  return node != nullptr ? node->AsClip() : nullptr;
}

AnimationClip* OverriddenClip(AnimationClip* clip, const StateClipTable& clips) {
  if (clip == nullptr) return nullptr;
  // The first entry naming the clip decides. If its replacement cannot be resolved the original
  // clip stays; if it resolves to an object that is no AnimationClip, the result is null.
  for (uint32_t i = 0; i < clips.overrideCount; ++i) {
    if (clips.overrides[i].overriddenClipID != clip->GetInstanceID()) continue;
    Object* replacement = PPtr<Object>(clips.overrides[i].overrideClipID).Resolve();
    if (replacement == nullptr) return clip;
    return dynamic_cast<AnimationClip*>(replacement);
  }
  return clip;
}

// The floats the entry's tree reads match the step's, bit for bit (a NaN matches itself).
[[gnu::always_inline]] inline bool SameParameters(const StateMotionCache& entry, const StateMotionStep& step) {
  const uint32_t count = step.values != nullptr ? step.values->m_FloatCount : 0;
  // The stored indices were all found below floatCount, so equal counts also keep the reads below
  // inside m_FloatValues.
  if (count != entry.floatCount) return false;
  if (entry.parameterCount == 0) return true;
  // Comparing bits makes 0.0 and -0.0 differ, which costs one more evaluation but cannot keep an
  // outdated blend.
  const float* now = step.values->m_FloatValues.Get();
  for (uint32_t i = 0; i < entry.parameterCount; ++i)
    if (std::bit_cast<uint32_t>(entry.parameters[i]) != std::bit_cast<uint32_t>(now[entry.parameterIndices[i]]))
      return false;
  return true;
}

// Adds the float slot a blend node reads for the ID, as the tree's evaluation finds it; false when the
// room is full.
bool AddReadFloat(StateMotionCache& entry, const StateMotionStep& step, uint32_t id, uint32_t floats) {
  const int32_t found = FindValueIndex(step.valueConstant, id);
  // An ID that names no value, or a slot past the floats, adds nothing to watch. That is success,
  // not lack of room.
  if (found < 0) return true;
  const uint32_t index = step.valueConstant->m_ValueArray[static_cast<uint32_t>(found)].m_Index;
  if (index >= floats) return true;
  for (uint32_t i = 0; i < entry.parameterCount; ++i)
    if (entry.parameterIndices[i] == index) return true;
  // Tested after the search for duplicates, so a full list still accepts a slot it already holds.
  if (entry.parameterCount >= entry.capacity) return false;
  entry.parameterIndices[entry.parameterCount++] = index;
  return true;
}

// Every float any node of the tree may read: each node's blend parameters, or a direct node's child
// parameters. False when they do not fit.
bool FindReadFloats(StateMotionCache& entry, const BlendTreeConstant& tree, const StateMotionStep& step,
                    uint32_t floats) {
  entry.parameterCount = 0;
  if (step.valueConstant == nullptr || tree.m_NodeArray.IsNull()) return true;
  for (uint32_t n = 0; n < tree.m_NodeCount; ++n) {
    const BlendTreeNodeConstant* node = tree.m_NodeArray[n].Get();
    if (node == nullptr) continue;
    if (node->m_BlendType == kBlendDirect) {
      const BlendDirectDataConstant* data = node->m_BlendDirectData.Get();
      if (data == nullptr || data->m_ChildBlendEventIDArray.IsNull()) continue;
      // The smaller of the two counts keeps k inside the child ID array even if node and data
      // disagree.
      const uint32_t children = std::min(node->m_ChildCount, data->m_ChildCount);
      for (uint32_t k = 0; k < children; ++k) {
        const uint32_t id = data->m_ChildBlendEventIDArray[k];
        if (id != 0xFFFFFFFFu && !AddReadFloat(entry, step, id, floats)) return false;
      }
      continue;
    }
    if (!AddReadFloat(entry, step, node->m_BlendEventID, floats)) return false;
    // A 1D node blends on one parameter; the other kinds handled here read a second one, which has
    // to be watched too.
    if (node->m_BlendType != kBlend1d && !AddReadFloat(entry, step, node->m_BlendEventYID, floats)) return false;
  }
  return true;
}

// A state's mirror flag and cycle offset, each from its parameter when it names one; the offset clamped.
[[gnu::always_inline]] inline void ReadMirrorAndCycleOffset(const StateConstant& state, const StateMotionStep& step,
                                                            bool& mirror, float& cycleOffset) {
  mirror = state.m_Mirror;
  if (const ValueConstant* p = FindParameter(step, state.m_MirrorParamID, kBoolType))
    mirror = step.values->m_BoolValues[p->m_Index];
  cycleOffset = state.m_CycleOffset;
  if (const ValueConstant* p = FindParameter(step, state.m_CycleOffsetParamID, kFloatType))
    cycleOffset = step.values->m_FloatValues[p->m_Index];
  // The offset is clamped, not wrapped: a parameter value of 1.25 gives 1.0, not 0.25.
  cycleOffset = std::clamp(cycleOffset, 0.0f, 1.0f);
}

[[gnu::always_inline]] inline bool CacheHolds(const StateMotionCache& entry, const StateConstant& state, const AnimationMixerPlayable& mixer,
                const StateMotionStep& step, bool mirror, float cycleOffset) {
  // These are the inputs of the stored blend and clip settings. The state's speed is among them
  // because it is multiplied into the clip speeds. Motion set weights are left out since WeighSide
  // applies them after the lookup. Clip lengths are not compared, so a change in them has to come
  // with a new stamp.
  return entry.stamp == step.cacheStamp && entry.mixer == &mixer && entry.state == &state &&
         entry.mixerVersion == mixer.GetVersion() && entry.mixerInputs == mixer.GetInputCount() &&
         entry.mirror == mirror && std::bit_cast<uint32_t>(entry.cycleOffset) == std::bit_cast<uint32_t>(cycleOffset) &&
         std::bit_cast<uint32_t>(entry.speed) == std::bit_cast<uint32_t>(state.m_Speed) && SameParameters(entry, step);
}

void FillCache(StateMotionCache& entry, const StateConstant& state, const AnimationMixerPlayable& mixer,
               const BlendTreeConstant& tree, const StateMotionStep& step, bool mirror, float cycleOffset,
               float duration) {
  const uint32_t count = step.values != nullptr && !step.values->m_FloatValues.IsNull() ? step.values->m_FloatCount : 0;
  // Room too small for the parameters (a holder sized for another controller) leaves the entry empty.
  if (count > entry.capacity || (count > 0 && (entry.parameters == nullptr || entry.parameterIndices == nullptr)) ||
      !FindReadFloats(entry, tree, step, count)) {
    // Stamp 0 marks an empty entry: WeighSide and SingleSetEntry do not use the cache for a step
    // whose own stamp is 0, so it cannot match.
    entry.stamp = 0;
    entry.replayInputs = 0;
    return;
  }
  entry.stamp = step.cacheStamp;
  // Nodes recorded for the previous blend must not be replayed with this one; RecordReplay sets
  // the count again after the advance.
  entry.replayInputs = 0;
  entry.mixer = &mixer;
  entry.state = &state;
  // Read after WeighSide has set the weights, so whatever those calls do to the version is already
  // included.
  entry.mixerVersion = mixer.GetVersion();
  entry.mixerInputs = mixer.GetInputCount();
  entry.mirror = mirror;
  entry.cycleOffset = cycleOffset;
  entry.speed = state.m_Speed;
  entry.duration = duration;
  entry.floatCount = count;
  for (uint32_t i = 0; i < entry.parameterCount; ++i)
    entry.parameters[i] = step.values->m_FloatValues[entry.parameterIndices[i]];
}

void ClearClipEventFlags(AnimationMixerPlayable& mixer) {
  for (int32_t j = 0; j < mixer.GetInputCount(); ++j)
    if (AnimationClipPlayable* clip = ClipInput(mixer, j)) clip->SetEventFlags(AnimationClipPlayable::kEventFlagsUnset);
}

}  // namespace

AnimationMixerPlayable* BuildStateMixer(const StateConstant& state, uint32_t motionSet, const StateClipTable& clips) {
  auto* mixer = NewPlayable<AnimationMixerPlayable>();
  const BlendTreeConstant* tree = TreeOf(state, motionSet);
  // A state without a tree still gets its mixer, just with no inputs. AdvanceSide relies on that
  // when it attaches a pose to an empty mixer.
  if (mixer == nullptr || tree == nullptr) return mixer;
  for (uint32_t n = 0; n < tree->m_NodeCount; ++n) {
    const BlendTreeNodeConstant& node = *tree->m_NodeArray[n];
    // Nodes without a clip take no input, so input numbers count the clip nodes in array order.
    if (node.m_ClipID == kInvalidClip) continue;
    auto* clip = NewPlayable<AnimationClipPlayable>();
    if (clip == nullptr) continue;
    // A clip ID past the table gives a node with a null clip. It is connected all the same, so
    // that the inputs after it keep their numbers.
    clip->SetClip(OverriddenClip(node.m_ClipID < clips.count ? clips.clips[node.m_ClipID] : nullptr, clips));
    clip->SetPlayState(0);
    AnimationPlayable::ConnectAnimation(clip, mixer, -1);
  }
  return mixer;
}

namespace {

// The bodies of UpdateStateMotion and AdvanceState, in this unit's own namespace so that the step's
// callers here get them in line.
[[gnu::always_inline]] inline float WeighSide(const StateConstant& state, const StateMotionSide& side, StateBlendWorkspace* blend,
                       const StateMotionStep& step) {
  bool mirror;
  float cycleOffset;
  ReadMirrorAndCycleOffset(state, step, mirror, cycleOffset);
  // Mirroring by the state shifts the cycle by half: a state offset of 0.1 and a leaf offset of
  // 0.2 become 0.8. A leaf's own mirror flag adds no such shift.
  const float half = mirror ? 0.5f : 0.0f;

  float sum = 0;
  for (uint32_t m = 0; m < state.m_MotionSetCount; ++m) {
    const BlendTreeConstant* tree = TreeOf(state, m);
    if (tree == nullptr) continue;
    AnimationMixerPlayable* mixer = StateMixerOfSide(side, m);
    // What later motion sets leave over for this one. With weights 1, 0.5 and 0.25, and a tree in
    // all three, the shares are 1 x 0.5 x 0.75 = 0.375, then 0.5 x 0.75 = 0.375, then 0.25, which
    // add up to 1. A set without a tree takes nothing away.
    float remaining = 1;
    for (uint32_t j = m + 1; j < state.m_MotionSetCount; ++j)
      if (HasTree(state, j)) remaining *= 1.0f - step.motionSetWeights[j];
    StateMotionCache* entry = side.cache != nullptr && step.cacheStamp != 0 && mixer != nullptr ? &side.cache[m] : nullptr;
    if (entry != nullptr && CacheHolds(*entry, state, *mixer, step, mirror, cycleOffset)) {
      // The mixer weights and clip settings of the last evaluation still stand, so the duration is
      // all that is needed. The set weights are applied anew because they may have changed.
      sum += entry->duration * step.motionSetWeights[m] * remaining;
      continue;
    }
    // The loop over the leaves sets just the weights it is given, so an input missing from the new
    // output would otherwise keep its old weight.
    if (mixer != nullptr)
      for (int32_t j = 0; j < mixer->GetInputCount(); ++j) mixer->SetInputWeight(j, 0.0f);
    StateBlendWorkspace& records = blend[m];
    records.input->m_ValuesConstant = step.valueConstant;
    records.input->m_Values = step.values;
    EvaluateBlendTree(*tree, *records.input, *records.output, *records.workspace, step.clips.lengths);
    for (uint32_t k = 0; k < records.output->m_Count; ++k) {
      const BlendTreeLeafOutput& leaf = records.output->m_Leaves[k];
      // The first invalid clip ends the list of leaves; entries after it are not read.
      if (leaf.m_ClipID == kInvalidClip) break;
      if (mixer == nullptr || static_cast<int32_t>(leaf.m_LeafOrdinal) >= mixer->GetInputCount()) continue;
      const int32_t input = static_cast<int32_t>(leaf.m_LeafOrdinal);
      mixer->SetInputWeight(input, leaf.m_Weight);
      AnimationClipPlayable* clip = ClipInput(*mixer, input);
      if (clip == nullptr) continue;
      clip->m_ClipSpeed = state.m_Speed * leaf.m_TimeScale;
      // Two mirrors cancel out: a mirrored leaf in a mirrored state plays unmirrored.
      clip->m_Mirror = mirror != leaf.m_Mirror;
      clip->m_CycleOffset = cycleOffset + leaf.m_CycleOffset + half;
      clip->m_StateInfo.m_Name = static_cast<int32_t>(state.m_NameID);
      clip->m_StateInfo.m_Path = static_cast<int32_t>(state.m_PathID);
      clip->m_StateInfo.m_FullPath = static_cast<int32_t>(state.m_FullPathID);
      clip->m_StateInfo.m_Tag = static_cast<int32_t>(state.m_TagID);
      clip->m_StateInfo.m_Loop = state.m_Loop ? 1 : 0;
    }
    if (entry != nullptr) FillCache(*entry, state, *mixer, *tree, step, mirror, cycleOffset, records.output->m_Duration);
    // The duration counts even when there is no mixer to receive the weights, so the state's time
    // still runs at the right rate.
    sum += records.output->m_Duration * step.motionSetWeights[m] * remaining;
  }
  return sum;
}

// What a state's step writes into each clip it plays, on the general path and the resting replay alike:
// the clip's times from the state's normalized times, and the state's facts its events and queries read.
[[gnu::always_inline]] inline void PlaceClip(AnimationClipPlayable& clip, float length, float t, float previous,
                                             float duration, float speedParam, const StateConstant& state,
                                             const StateMotionStep& step, StateMachineMemory& memory) {
  // Normalized time keeps its whole loops: at t = 2.25 a clip of 2 seconds gets the time 4.5.
  clip.m_Time = t * length;
  clip.m_PreviousTime = previous * length;
  clip.m_StateMachineMemory = &memory;
  clip.m_EventState = step.firstEval;
  clip.m_WriteDefaults = state.m_WriteDefaultValues;
  clip.m_StateInfo.m_NormalizedTime = t;
  // This is the state's duration after speed, shared by all its clips, and not the length of this
  // clip.
  clip.m_StateInfo.m_Length = duration;
  clip.m_StateInfo.m_Speed = state.m_Speed;
  clip.m_StateInfo.m_SpeedMultiplier = speedParam;
}

[[gnu::always_inline]] inline void AdvanceSide(const StateConstant& state, const StateMotionStep& step, StateMachineMemory& memory,
                        const StateMotionSide& side, StateBlendWorkspace* blend, bool gotoStarted) {
  float d = WeighSide(state, side, blend, step);
  // A state with no tree or with zero-length motion counts as one second long, which keeps the
  // divisions below finite.
  if (d == 0.0f) d = 1.0f;
  float speedParam = 1;
  if (const ValueConstant* p = FindParameter(step, state.m_SpeedParamID, kFloatType))
    speedParam = step.values->m_FloatValues[p->m_Index];
  float& timeField = side.current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
  float& durationField = side.current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration;
  float& speedField = side.current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier;
  speedField = speedParam;
  // The sign of the state's speed is dropped because the clips carry it in m_ClipSpeed; the
  // parameter and the step speed keep theirs. With d = 2, a state speed of -1, the other two at 1
  // and a deltaTime of 0.1, delta is 0.05 and the duration 2.
  const float speed = speedParam * std::fabs(state.m_Speed) * step.speed;
  // At zero speed the duration is infinite, so a finite timeOffset divided by it adds nothing
  // below.
  durationField = speed == 0.0f ? std::numeric_limits<float>::infinity() : d / std::fabs(speed);
  const float delta = speed * step.deltaTime / d;

  float t;
  StateGotoRequest* request = step.gotoRequest;
  if (request != nullptr && memory.m_ActiveGotoState && request->stateID == 0) {
    // The jump sets the time outright, and the previous time is placed one step before it so that
    // the clips see an ordinary interval. With normalizedTime 0.5, timeOffset 0.2, duration 2 and
    // delta 0.05, t is 0.6 and the previous time 0.55.
    t = request->normalizedTime + request->timeOffset / durationField;
    timeField = t - delta;
    memory.m_ActiveGotoState = false;
    // The offset is used up here; left in place, it would be added again by a later jump through
    // the same request.
    request->timeOffset = 0;
  } else if (request != nullptr && gotoStarted) {
    // The starting point is the next state's time whichever side is being advanced, while the
    // result goes to this side's own field.
    t = memory.m_NextStatePreviousTime + request->timeOffset / durationField;
    timeField = t - delta;
    request->timeOffset = 0;
  } else {
    t = timeField + delta;
  }

  // The main loop stops at the state's own motion sets, so flags on the side's remaining mixers
  // are cleared here.
  if (step.resetEventFlags)
    for (uint32_t m = state.m_MotionSetCount; m < side.motionSetCount; ++m)
      if (AnimationMixerPlayable* mixer = StateMixerOfSide(side, m)) ClearClipEventFlags(*mixer);
  for (uint32_t m = 0; m < state.m_MotionSetCount; ++m) {
    AnimationMixerPlayable* mixer = StateMixerOfSide(side, m);
    const int32_t n = mixer != nullptr ? mixer->GetInputCount() : 0;
    if (HasTree(state, m) && n > 0) {
      for (int32_t j = 0; j < n; ++j) {
        AnimationClipPlayable* clip = ClipInput(*mixer, j);
        if (clip == nullptr) continue;
        if (step.resetEventFlags) clip->m_EventFlags = AnimationClipPlayable::kEventFlagsUnset;
        if (clip->GetClip() == nullptr) continue;
        // Flags already set are left alone. A clip whose weight was 0 until now still has none and
        // gets them on the step in which it first counts.
        if (clip->m_EventFlags == AnimationClipPlayable::kEventFlagsUnset && mixer->GetInputWeight(j) > 0.0f)
          clip->SetEventFlags(step.firstEval == 1 ? 25 : 28);
        PlaceClip(*clip, ClipLengthOf(clip->GetClip()), t, timeField, durationField, speedParam, state, step, memory);
      }
    } else if (step.resetEventFlags && mixer != nullptr) {
      ClearClipEventFlags(*mixer);
    }
    // An empty mixer under a state that does not write defaults gets a pose node marked for
    // capture. Once connected it counts as an input, so n is no longer 0 and later steps add no
    // second one.
    if (mixer != nullptr && n == 0 && !state.m_WriteDefaultValues) {
      auto* pose = NewPlayable<AnimationPosePlayable>();
      if (pose != nullptr) {
        AnimationPlayable::ConnectAnimation(pose, mixer, -1);
        pose->m_CapturePending = true;
      }
    }
    if (side.eventFlags != nullptr && *side.eventFlags == AnimationClipPlayable::kEventFlagsUnset)
      *side.eventFlags = step.firstEval == 1 ? 25 : 28;
  }
  // Written last, because until here the field holds the previous time that PlaceClip hands to the
  // clips.
  timeField = t;
}

}  // namespace

float UpdateStateMotion(const StateConstant& state, const StateMotionSide& side, StateBlendWorkspace* blend,
                        const StateMotionStep& step) {
  return WeighSide(state, side, blend, step);
}

void AdvanceState(const StateConstant& state, const StateMotionStep& step, StateMachineMemory& memory,
                  const StateMotionSide& side, StateBlendWorkspace* blend, bool gotoStarted) {
  AdvanceSide(state, step, memory, side, blend, gotoStarted);
}

namespace {

// The cache entry of the current side of a state with a single motion set, null for any other.
StateMotionCache* SingleSetEntry(const StateConstant& state, const StateMotionStep& step, const StateMotionSide& side,
                                 uint32_t motionSets) {
  // The replay writes one set mixer and the current state's memory fields and nothing for other
  // sets or the next side, hence these limits.
  if (motionSets != 1 || side.motionSetCount != 1 || state.m_MotionSetCount != 1 || side.cache == nullptr ||
      step.cacheStamp == 0 || !side.current)
    return nullptr;
  return &side.cache[0];
}

// After the general advance: what a replay of the next steps needs, when the entry holds the blend.
void RecordReplay(const StateConstant& state, const StateMotionStep& step, const StateMotionSide& side,
                  uint32_t motionSets) {
  StateMotionCache* entry = SingleSetEntry(state, step, side, motionSets);
  if (entry == nullptr) return;
  // Cleared before the checks, so that an early return leaves an entry the replay will refuse.
  entry->replayInputs = 0;
  AnimationMixerPlayable* mixer = StateMixerOfSide(side, 0);
  const AnimationMixerPlayable* setMixer = side.motionSetMixers[0];
  // FillCache may have turned this blend down for lack of room, so the entry has to prove that it
  // describes this mixer and state.
  if (mixer == nullptr || entry->stamp != step.cacheStamp || entry->mixer != mixer || entry->state != &state ||
      entry->mixerVersion != mixer->GetVersion() || mixer->AsPose() != nullptr)
    return;
  const int32_t n = mixer->GetInputCount();
  if (n < 1 || n > StateMotionCache::kReplayCapacity) return;
  for (int32_t j = 0; j < n; ++j) {
    entry->replayNodes[j] = mixer->GetInput(j);
    // An input that is no clip is recorded as null. The replay skips it when placing clips but
    // still counts its weight as motion.
    entry->replayClips[j] = ClipInput(*mixer, j);
  }
  entry->setMixer = setMixer;
  entry->setMixerVersion = setMixer->GetVersion();
  entry->replayInputs = n;
}

// The step of a resting current side: what StepCurrentMotion's general way writes when the entry holds the
// blend of a state with one motion set (its tree is there, its mixer has inputs, no goto is pending), from
// the recorded nodes. False, having written nothing, when anything it rests on moved.
bool ReplayCurrentSide(const StateConstant& state, const StateMotionStep& step, StateMachineMemory& memory,
                       const StateMotionSide& side, uint32_t motionSets, float* autoWeights) {
  StateMotionCache* found = SingleSetEntry(state, step, side, motionSets);
  // The replay can do no more than move time forward by one step, so a pending goto takes the
  // general way.
  if (found == nullptr || found->replayInputs == 0 || memory.m_ActiveGotoState) return false;
  const StateMotionCache& entry = *found;
  AnimationMixerPlayable* setMixer = side.motionSetMixers[0];
  // The set mixer must still hold the recorded mixer at input 0 before entry.mixer is dereferenced
  // below; the stored pointer alone does not show that the node still exists.
  if (setMixer != entry.setMixer || setMixer->GetVersion() != entry.setMixerVersion ||
      setMixer->GetInputCount() < 1 || setMixer->GetInput(0) != entry.mixer)
    return false;
  const AnimationMixerPlayable& mixer = *entry.mixer;
  bool mirror;
  float cycleOffset;
  ReadMirrorAndCycleOffset(state, step, mirror, cycleOffset);
  if (!CacheHolds(entry, state, mixer, step, mirror, cycleOffset)) return false;
  // The entry holds the mixer's input count: its slots are read in a row.
  const int32_t n = entry.replayInputs;
  const PlayableInputSlot* slots = mixer.GetPortStorage()->inputs.data();
  // Last check before the first write: a replaced input means the recorded clip pointers no longer
  // describe the mixer.
  for (int32_t j = 0; j < n; ++j)
    if (slots[j].source != entry.replayNodes[j]) return false;

  // From here on state is changed, so a new condition for refusing the replay belongs above this
  // line.
  setMixer->SetInputWeight(0, 1.0f);
  float d = 0;
  // With a single motion set no later set takes a share, so WeighSide's remaining factor is 1 and
  // is left out. The lines below follow AdvanceSide's arithmetic and must change together with it.
  d += entry.duration * step.motionSetWeights[0];
  if (d == 0.0f) d = 1.0f;
  float speedParam = 1;
  if (const ValueConstant* p = FindParameter(step, state.m_SpeedParamID, kFloatType))
    speedParam = step.values->m_FloatValues[p->m_Index];
  memory.m_CurrentStateSpeedModifier = speedParam;
  const float speed = speedParam * std::fabs(state.m_Speed) * step.speed;
  const float duration = speed == 0.0f ? std::numeric_limits<float>::infinity() : d / std::fabs(speed);
  memory.m_CurrentStateDuration = duration;
  // Kept in a local because the clips need the previous time and the field is overwritten after
  // the loop.
  const float previous = memory.m_CurrentStatePreviousTime;
  const float t = previous + speed * step.deltaTime / d;
  const int32_t stamp = step.firstEval == 1 ? 25 : 28;
  bool motion = false;
  for (int32_t j = 0; j < n; ++j) {
    const bool weighted = slots[j].weight > 0.0f;
    motion = motion || weighted;
    AnimationClipPlayable* clip = entry.replayClips[j];
    if (clip == nullptr) continue;
    if (step.resetEventFlags) clip->m_EventFlags = AnimationClipPlayable::kEventFlagsUnset;
    const AnimationClip* source = clip->GetClip();
    if (source == nullptr) continue;
    if (clip->m_EventFlags == AnimationClipPlayable::kEventFlagsUnset && weighted) clip->m_EventFlags = stamp;
    PlaceClip(*clip, ClipLengthOf(source), t, previous, duration, speedParam, state, step, memory);
  }
  if (side.eventFlags != nullptr && *side.eventFlags == AnimationClipPlayable::kEventFlagsUnset) *side.eventFlags = stamp;
  memory.m_CurrentStatePreviousTime = t;
  if (autoWeights != nullptr) autoWeights[0] = motion ? 1.0f : 0.0f;
  return true;
}

}  // namespace

void StepCurrentMotion(const StateConstant& state, const StateMotionStep& step, StateMachineMemory& memory,
                       const StateMotionSide& side, StateBlendWorkspace* blend, uint32_t motionSets,
                       float* autoWeights) {
  // A refused replay has written nothing, so the general way below starts from untouched state.
  if (ReplayCurrentSide(state, step, memory, side, motionSets, autoWeights)) return;
  // Input 0 of a set mixer holds the current state's sub-graph, which plays here at full weight.
  for (uint32_t i = 0; i < motionSets && i < side.motionSetCount; ++i)
    if (AnimationMixerPlayable* setMixer = side.motionSetMixers[i]) setMixer->SetInputWeight(0, 1.0f);
  AdvanceSide(state, step, memory, side, blend, false);
  for (uint32_t i = 0; i < motionSets && autoWeights != nullptr; ++i)
    autoWeights[i] = StateSideHasMotion(side, i) ? 1.0f : 0.0f;
  // Has to follow the advance, since it is there that the cache entry is filled with the blend the
  // next step may replay.
  RecordReplay(state, step, side, motionSets);
}

namespace {

// Disconnects the sub-graph at the slot and destroys it with every node below it.
void DropSlot(AnimationMixerPlayable& setMixer, int32_t slot) {
  // The node is fetched before the disconnect, after which the slot no longer leads to it.
  // Disconnecting before destroying keeps the mixer from pointing at a destroyed node.
  AnimationPlayable* node = setMixer.GetAnimationInput(slot);
  if (node == nullptr) return;
  AnimationPlayable::DisconnectAnimation(&setMixer, slot);
  DestroyAnimationTree(node);
}

}  // namespace

void BuildStatePlayables(const StateMachineConstant& machine, const StateMachineMemory& memory,
                         const StateMotionSide& side, const StateClipTable& clips) {
  const int32_t stateIndex = side.current ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
  // Without a valid state index nothing is built, and the sub-graph already in the slot stays.
  if (stateIndex < 0 || static_cast<uint32_t>(stateIndex) >= machine.m_StateConstantCount) return;
  const StateConstant& state = *machine.m_StateConstantArray[static_cast<uint32_t>(stateIndex)];
  const int32_t slot = side.current ? 0 : 1;
  for (uint32_t m = 0; m < memory.m_MotionSetCount && m < side.motionSetCount; ++m) {
    AnimationMixerPlayable* setMixer = side.motionSetMixers[m];
    if (setMixer == nullptr) continue;
    AnimationMixerPlayable* mixer = BuildStateMixer(state, m, clips);
    // When no mixer could be made the old sub-graph is kept, as the slot is emptied only after
    // this check.
    if (mixer == nullptr) continue;
    // The sub-graph the new one replaces goes, on either side: a connection over it would only forget it.
    if (slot < setMixer->GetInputCount()) DropSlot(*setMixer, slot);
    AnimationPlayable::ConnectAnimation(mixer, setMixer, slot);
  }
}

void PromoteNextStatePlayables(const StateMotionSide& side, StateMachineMemory& memory) {
  for (uint32_t m = 0; m < memory.m_MotionSetCount && m < side.motionSetCount; ++m) {
    AnimationMixerPlayable* setMixer = side.motionSetMixers[m];
    // With fewer than two inputs there is no next state to move, so the current sub-graph stays
    // where it is.
    if (setMixer == nullptr || setMixer->GetInputCount() < 2) continue;
    // Slot 0 is emptied even if slot 1 turns out to hold nothing. Otherwise the next sub-graph is
    // detached from slot 1 before it is connected to slot 0, so it does not hang in both.
    DropSlot(*setMixer, 0);
    if (AnimationPlayable* next = setMixer->GetAnimationInput(1)) {
      AnimationPlayable::DisconnectAnimation(setMixer, 1);
      AnimationPlayable::ConnectAnimation(next, setMixer, 0);
    }
  }
  // Cleared even if sets were skipped. State indices and times in memory are not moved here; this
  // function handles the nodes alone.
  memory.m_PromotePending = false;
}

// Unlike the stepping code, this overwrites flags that are already set, and it reaches the side's
// motion sets beyond those of its state.
void SetStateEventFlags(int32_t flags, const StateMotionSide& side) {
  for (uint32_t m = 0; m < side.motionSetCount; ++m) {
    AnimationMixerPlayable* mixer = StateMixerOfSide(side, m);
    if (mixer == nullptr) continue;
    for (int32_t j = 0; j < mixer->GetInputCount(); ++j)
      if (AnimationClipPlayable* clip = ClipInput(*mixer, j)) clip->SetEventFlags(flags);
  }
}

// Returns how many inputs have a weight above 0, not just whether there is one; a missing mixer
// counts as 0.
int32_t StateHasMotion(const StateMotionSide& side, uint32_t motionSet) {
  AnimationMixerPlayable* mixer = StateMixerOfSide(side, motionSet);
  if (mixer == nullptr) return 0;
  int32_t count = 0;
  for (int32_t j = 0; j < mixer->GetInputCount(); ++j)
    if (mixer->GetInputWeight(j) > 0.0f) ++count;
  return count;
}

}  // namespace kinemo
