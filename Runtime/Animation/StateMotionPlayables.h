#pragma once
// The motion of a controller state in the playable graph: per motion set a state mixer whose inputs are
// the clip playables of the state's blend-tree leaves, hung on the current (input 0) or next (input 1)
// side of that motion set's mixer. These operations build the state mixers, weigh and configure their
// clip inputs from the blend trees, and advance a side's normalized time, for the state machine step.
#include <cstdint>

#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Kinemo/BlendTreeEvaluation.h"
#include "Runtime/Animation/Kinemo/ControllerConstant.h"
#include "Runtime/Animation/Kinemo/StateMachineMemory.h"

namespace kinemo {

// An override controller's replacement of one clip: the replaced clip's instance ID and a reference by
// instance ID to the clip that plays instead.
struct ClipOverridePair {
  int32_t overriddenClipID = 0;
  int32_t overrideClipID = 0;
};

// The controller's clips by clip ID (an entry may be null) with their lengths in seconds, and the clip
// override map (may be empty).
struct StateClipTable {
  AnimationClip* const* clips = nullptr;
  uint32_t count = 0;
  BlendTreeClipTable lengths;
  const ClipOverridePair* overrides = nullptr;
  uint32_t overrideCount = 0;
};

// A pending goto of the layer: the target state's ID (0 once resolved), its normalized time and an
// extra offset in seconds that the first advance consumes.
struct StateGotoRequest {
  uint32_t stateID = 0;
  float normalizedTime = 0;
  float timeOffset = 0;
};

// What weighing a side's state mixer for one motion set last found, so that a step whose inputs are
// the same as the last one's (the usual frame of a character whose blend parameters rest) keeps the
// mixer's weights and clip settings instead of evaluating the tree again. An entry holds only while
// nothing it was made from changed: the mixer (by address, connection version and input count), the
// state and its speed, the mirror and cycle offset it played with, the float parameters its tree reads
// (and the number of floats), and the owner's stamp, which the owner moves on every change of its state
// sub-graphs or clip lengths.
struct StateMotionCache {
  const AnimationMixerPlayable* mixer = nullptr;
  const StateConstant* state = nullptr;
  uint64_t mixerVersion = 0;
  int32_t mixerInputs = 0;
  uint32_t stamp = 0;  // 0: empty
  bool mirror = false;
  float cycleOffset = 0;
  float speed = 0;
  float duration = 0;
  // Room for capacity floats and as many float indices, given by the holder of the entries: the values,
  // when the entry was made, of the parameterCount floats its tree reads.
  float* parameters = nullptr;
  uint32_t* parameterIndices = nullptr;
  uint32_t capacity = 0;
  uint32_t parameterCount = 0;
  uint32_t floatCount = 0;
  // For the current side of a state with one motion set: the motion-set mixer as the entry's mixer hung in
  // its slot 0 (by version), and the mixer's input nodes with the clip playable each is (null for none),
  // so that a step the entry holds for replays the advance without looking its nodes up again. A slot
  // takes another node only through a new connection, which moves the mixer's version; a node that goes
  // empties its slot, which the replay finds. replayInputs 0: none recorded.
  static constexpr int32_t kReplayCapacity = 8;
  const AnimationMixerPlayable* setMixer = nullptr;
  uint64_t setMixerVersion = 0;
  int32_t replayInputs = 0;
  const Playable* replayNodes[kReplayCapacity] = {};
  AnimationClipPlayable* replayClips[kReplayCapacity] = {};
};

// What advancing a state reads of one step.
struct StateMotionStep {
  float deltaTime = 0;
  float speed = 1;  // the controller input's speed
  const ValueArrayConstant* valueConstant = nullptr;
  const ValueArray* values = nullptr;
  const float* motionSetWeights = nullptr;  // one per motion set; entry 0 is 1
  int32_t firstEval = 0;                    // 0 before the first evaluation with time, 1 in it, 2 after
  StateClipTable clips;
  StateGotoRequest* gotoRequest = nullptr;  // may be null
  uint32_t cacheStamp = 0;                  // the owner's stamp for the side's cache entries; 0 uses none
  // The side's clips still hold the last step's event flags: advancing clears each (to "not set") before
  // it stamps it, which spares the step a walk of its own over the same clips.
  bool resetEventFlags = false;
};

// One side of the state machine's motion-set mixers.
struct StateMotionSide {
  AnimationMixerPlayable* const* motionSetMixers = nullptr;  // one per motion set
  uint32_t motionSetCount = 0;
  int32_t* eventFlags = nullptr;  // the side's event flags of the step output
  StateMotionCache* cache = nullptr;  // one per motion set, or null for none
  bool current = true;
};

// The blend records of one motion set.
struct StateBlendWorkspace {
  BlendTreeInput* input = nullptr;
  BlendTreeOutput* output = nullptr;
  BlendTreeWorkspace* workspace = nullptr;
};

// A new mixer with one clip playable (paused, play state 0) per leaf of the state's tree for motionSet;
// empty when the state has no tree there. The first override pair of a leaf's clip whose reference
// resolves replaces it; a replacement that is not an animation clip leaves the playable without one.
AnimationMixerPlayable* BuildStateMixer(const StateConstant& state, uint32_t motionSet, const StateClipTable& clips);
// The state mixer of a side for a motion set, null when there is none. Every step asks for it several
// times per motion set, so it is defined in line.
inline AnimationMixerPlayable* StateMixerOfSide(const StateMotionSide& side, uint32_t motionSet) {
  if (motionSet >= side.motionSetCount || side.motionSetMixers[motionSet] == nullptr) return nullptr;
  AnimationMixerPlayable* setMixer = side.motionSetMixers[motionSet];
  const int32_t slot = side.current ? 0 : 1;
  if (slot >= setMixer->GetInputCount()) return nullptr;
  AnimationPlayable* node = setMixer->GetAnimationInput(slot);
  return node != nullptr ? node->AsMixer() : nullptr;
}
// True while the side has motion in the motion set: its slot holds a frozen pose, or a state mixer with
// an input of weight above 0.
inline bool StateSideHasMotion(const StateMotionSide& side, uint32_t motionSet) {
  if (motionSet >= side.motionSetCount || side.motionSetMixers[motionSet] == nullptr) return false;
  AnimationMixerPlayable* setMixer = side.motionSetMixers[motionSet];
  const int32_t slot = side.current ? 0 : 1;
  if (slot >= setMixer->GetInputCount()) return false;
  AnimationPlayable* node = setMixer->GetAnimationInput(slot);
  if (node == nullptr) return false;
  // A frozen blend holds its pose without inputs of its own.
  if (node->AsPose() != nullptr) return true;
  AnimationMixerPlayable* mixer = node->AsMixer();
  if (mixer == nullptr) return false;
  for (int32_t j = 0; j < mixer->GetInputCount(); ++j)
    if (mixer->GetInputWeight(j) > 0.0f) return true;
  return false;
}
// Weighs and configures the side's clip inputs from the blend trees; returns the state's blended duration.
float UpdateStateMotion(const StateConstant& state, const StateMotionSide& side, StateBlendWorkspace* blend,
                        const StateMotionStep& step);
// Advances the side's normalized time and writes it into the side's clip playables.
void AdvanceState(const StateConstant& state, const StateMotionStep& step, StateMachineMemory& memory,
                  const StateMotionSide& side, StateBlendWorkspace* blend, bool gotoStarted);
// The current side's share of a step with no goto to carry out: weight 1 on its input of each of the
// first motionSets motion-set mixers, AdvanceState, then per motion set 1 or 0 into autoWeights (when
// given) as StateSideHasMotion answers.
void StepCurrentMotion(const StateConstant& state, const StateMotionStep& step, StateMachineMemory& memory,
                       const StateMotionSide& side, StateBlendWorkspace* blend, uint32_t motionSets,
                       float* autoWeights);
// Builds the side's state mixers of its state for every motion set of the memory and connects each as
// input 0 (current) or 1 (next) of that motion set's mixer; the sub-graph it replaces goes.
void BuildStatePlayables(const StateMachineConstant& machine, const StateMachineMemory& memory,
                         const StateMotionSide& side, const StateClipTable& clips);
// After a transition ended: each motion set's current sub-graph goes and its next one becomes current.
void PromoteNextStatePlayables(const StateMotionSide& side, StateMachineMemory& memory);
// Stamps flags into every clip playable of the side's state mixers.
void SetStateEventFlags(int32_t flags, const StateMotionSide& side);
// Inputs of weight above 0 of the side's state mixer for the motion set; 0 without one.
int32_t StateHasMotion(const StateMotionSide& side, uint32_t motionSet);

}  // namespace kinemo
