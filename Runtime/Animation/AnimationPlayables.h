#pragma once
// The nodes of an animation graph. Each is a director playable that also knows the animation protocol:
// it binds its runtime records once (PrepareBindings, walked from the root through the inputs), then
// every frame evaluates into an evaluation output, pulling its inputs' evaluations. The clip playable
// samples one clip; the mixer blends its inputs by weight; the layer mixer stacks one input per layer;
// the pose playable replays an evaluation it captured once.
//
// Every runtime record of a node comes from the node's own allocator (label Animation); the scratch of
// one evaluation comes from TempAlloc, which is per thread, so distinct graphs evaluate on distinct
// threads. A node is never evaluated by two threads at once.
#include <cstdint>

#include "Runtime/Animation/Kinemo/AnimationSet.h"
#include "Runtime/Animation/Kinemo/AvatarRecords.h"
#include "Runtime/Animation/Kinemo/AvatarRuntime.h"
#include "Runtime/Animation/Kinemo/BehaviourMessageRelay.h"
#include "Runtime/Animation/Kinemo/ClipConstant.h"
#include "Runtime/Animation/Kinemo/ClipSampling.h"
#include "Runtime/Animation/Kinemo/HumanPose.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class AnimationClip;

namespace kinemo {
struct StateMachineMemory;
struct ValueArrayWeight;
}

// What the Animator hands every node of its graph for one evaluation.
struct AnimationEvaluationContext {
  const kinemo::ValueArrayConstant* valueArrayConstant = nullptr;
  const kinemo::ValueArray* defaultValues = nullptr;
  const kinemo::AvatarConstant* avatarConstant = nullptr;
  const kinemo::SkeletonPose* defaultSkeletonPose = nullptr;
  // Each entry's clip is the engine's AnimationClip.
  const kinemo::ClipBindingEntry* clipBindingTable = nullptr;
  uint32_t clipBindingCount = 0;
  int32_t gravityWeightIndex = -1;
  uint32_t objectTableStride = 0;
  bool useBindingCurveCounts = false;
  bool hasRootMotion = false;
  bool isHumanoid = false;
  bool noSecondHumanPose = true;
};

struct AnimationEvaluationInput {
  const kinemo::AvatarInput* avatarInput = nullptr;
  bool additive = false;
  const kinemo::HumanPoseMask* humanPoseMask = nullptr;
  // Replace the defaults of unanimated values when write defaults is off; may be null.
  const kinemo::ValueArray* substituteValues = nullptr;
};

// What a clip playable contributes to the frame's event firing.
struct AnimationClipEventRange {
  AnimationClip* clip = nullptr;
  float time = 0;
  float previousTime = 0;
  kinemo::AnimatorStateInfo stateInfo{};
  int32_t clipInstanceID = 0;
  float weight = 0;
  float speed = 0;
};

class AnimationMixerPlayable;
class AnimationClipPlayable;
class AnimationPosePlayable;
class AnimationLayerMixerPlayable;

class AnimationPlayable : public Playable {
 public:
  AnimationPlayable() : Playable(nullptr) {}

  bool SetInput(Playable* source, int32_t index) override;
  bool IsBindingsPrepared() const { return m_BindingsPrepared; }

  virtual void PrepareBindings(const AnimationEvaluationContext& context);
  virtual void Evaluate(const AnimationEvaluationContext& context, const AnimationEvaluationInput& input,
                        kinemo::AnimationEvaluationOutput& output) = 0;
  virtual void CollectClips(dynamic_array<AnimationClip*>& clips);
  virtual void PrepareEvaluation(const AnimationEvaluationContext& context,
                                 const kinemo::AnimationEvaluationOutput* previousOutput);
  virtual void CollectEvents(dynamic_array<AnimationClipEventRange>& events, float weight);
  virtual void ReleaseBindings();
  virtual bool HasGraphChanged() const;
  virtual const void* GetAsset() const { return nullptr; }
  virtual void SetEventFlags(int32_t flags) { (void)flags; }

  // Connections made by the animation code itself leave the graph-changed flag clear on both ends.
  static bool ConnectAnimation(AnimationPlayable* source, AnimationPlayable* target, int32_t targetInputPort);
  static void DisconnectAnimation(AnimationPlayable* owner, int32_t inputPort);
  // Null for an empty slot and for an input that is not an animation node.
  AnimationPlayable* GetAnimationInput(int32_t index) const {
    Playable* source = GetInput(index);
    if (source == nullptr) return nullptr;
    if (static_cast<size_t>(index) < m_AnimationInputs.size()) {
      AnimationPlayable* known = m_AnimationInputs[static_cast<size_t>(index)];
      if (known != nullptr && static_cast<Playable*>(known) == source) return known;
    }
    return CastToAnimation(source);
  }
  // What kind of node this is, without a cast: null when it is not one of that kind.
  virtual AnimationMixerPlayable* AsMixer() { return nullptr; }
  virtual AnimationClipPlayable* AsClip() { return nullptr; }
  virtual AnimationPosePlayable* AsPose() { return nullptr; }
  virtual AnimationLayerMixerPlayable* AsLayerMixer() { return nullptr; }
  bool GetGraphChangedFlag() const { return m_GraphChanged; }
  void ClearGraphChanged() { m_GraphChanged = false; }

 protected:
  // A node's bindings go only through this, which tells the bindings walks that a tree may need them.
  void ForgetBindings();

  // The bindings epoch now, and whether the last bindings walk from this node found its whole tree bound
  // at that epoch.
  static uint64_t CurrentBindingsEpoch();
  bool IsTreeBoundAt(uint64_t epoch) const { return m_BoundEpoch == epoch; }

  kinemo::memory::KinemoAllocator m_Allocator{kMemAnimation};
  bool m_GraphChanged = false;
  bool m_BindingsPrepared = false;  // cleared only by ForgetBindings

 private:
  // Per input slot, the animation node SetInput last put there (null for any other node). A slot takes
  // another node only through SetInput, and a node that goes empties the slots holding it, so an entry
  // that still matches its slot answers GetAnimationInput without a cast.
  dynamic_array<AnimationPlayable*> m_AnimationInputs{kMemDynamicArray};
  static AnimationPlayable* CastToAnimation(Playable* node);
  friend void PrepareAnimationBindings(AnimationPlayable& root, const AnimationEvaluationContext& context);
  // The bindings epoch at which a walk from this node last found its whole tree bound (0: never).
  uint64_t m_BoundEpoch = 0;
};

// The tree walk of the bindings: a node, then its inputs in order. A node binds once: its PrepareBindings
// runs only while its bindings are not prepared (ReleaseBindings and a new script object clear them). A
// walk from a root whose whole tree was bound at its last walk, with no connection into an animation node
// and no bindings forgotten anywhere since, has no node to bind and returns at once.
void PrepareAnimationBindings(AnimationPlayable& root, const AnimationEvaluationContext& context);
// Every node of the tree, inputs first, back to the director.
void DestroyAnimationTree(AnimationPlayable* root);

class AnimationClipPlayable final : public AnimationPlayable {
 public:
  static constexpr int32_t kEventFlagsUnset = 128;
  static constexpr int32_t kEventFlagFireAtEnds = 1;
  static constexpr int32_t kEventFlagClampToTransition = 2;

  ~AnimationClipPlayable() override;

  void PrepareFrame(const FrameData& frame) override;
  void SetTime(double time) override;
  double GetTime() const override { return m_Time; }
  void ReleaseScriptObject() override;

  void PrepareBindings(const AnimationEvaluationContext& context) override;
  void Evaluate(const AnimationEvaluationContext& context, const AnimationEvaluationInput& input,
                kinemo::AnimationEvaluationOutput& output) override;
  void CollectClips(dynamic_array<AnimationClip*>& clips) override;
  void CollectEvents(dynamic_array<AnimationClipEventRange>& events, float weight) override;
  void ReleaseBindings() override;
  const void* GetAsset() const override { return m_Clip; }
  void SetEventFlags(int32_t flags) override { m_EventFlags = flags; }

  AnimationClipPlayable* AsClip() override { return this; }
  void SetClip(AnimationClip* clip) { m_Clip = clip; }
  AnimationClip* GetClip() const { return m_Clip; }

  // Written by the state machine step.
  float m_Time = 0;
  float m_PreviousTime = 0;
  float m_ClipSpeed = 1;
  float m_CycleOffset = 0;
  bool m_Mirror = false;
  bool m_WriteDefaults = true;
  int32_t m_EventState = 0;  // 0 not started, 1 first evaluation, 2 later ones
  int32_t m_EventFlags = kEventFlagsUnset;
  const kinemo::StateMachineMemory* m_StateMachineMemory = nullptr;
  kinemo::AnimatorStateInfo m_StateInfo{};
  float m_PlayableSpeed = 1;
  int32_t m_LastFrameID = 0;

 private:
  void DestroyClipMemory();
  // The range of this frame's events of the clip, which has some.
  void AppendEventRange(dynamic_array<AnimationClipEventRange>& events, float weight);

  AnimationClip* m_Clip = nullptr;
  const kinemo::ClipMuscleConstant* m_ClipConstant = nullptr;
  const kinemo::ClipBindingEntry* m_BindingEntry = nullptr;
  kinemo::ClipMemory* m_ClipMemory = nullptr;
  kinemo::ClipOutput* m_ClipOutput = nullptr;
};

class AnimationMixerPlayable : public AnimationPlayable {
 public:
  ~AnimationMixerPlayable() override;

  AnimationMixerPlayable* AsMixer() override { return this; }
  void ReleaseScriptObject() override;
  // The blend records go with the bindings: the next layout may differ.
  void ReleaseBindings() override;
  void PrepareBindings(const AnimationEvaluationContext& context) override;
  void Evaluate(const AnimationEvaluationContext& context, const AnimationEvaluationInput& input,
                kinemo::AnimationEvaluationOutput& output) override;

 private:
  // The blend's weights and the record each input evaluates into, made at the first blend for the
  // context's layout and kept while it stays, so that a steady frame allocates nothing.
  bool PrepareBlendRecords(const AnimationEvaluationContext& context);
  void DestroyBlendRecords();
  kinemo::ValueArrayWeight* m_BlendWeights = nullptr;
  kinemo::AnimationEvaluationOutput* m_BlendInput = nullptr;
  const kinemo::ValueArrayConstant* m_BlendLayout = nullptr;
  uint32_t m_BlendLayoutCount = 0;
  bool m_BlendRootMotion = false;
  bool m_BlendHumanoid = false;
  bool m_BlendNoSecondPose = true;
};

// Root motion, additive, the properties the layer may write and the human pose mask (null: the input's).
struct AnimationLayerSettings {
  bool rootMotion = false;
  bool additive = false;
  const kinemo::ValueArrayMask* valueMask = nullptr;
  const kinemo::HumanPoseMask* humanPoseMask = nullptr;
};
static_assert(sizeof(AnimationLayerSettings) == 24);

class AnimationLayerMixerPlayable final : public AnimationPlayable {
 public:
  ~AnimationLayerMixerPlayable() override;

  AnimationLayerMixerPlayable* AsLayerMixer() override { return this; }
  bool SetInput(Playable* source, int32_t index) override;
  void ReleaseScriptObject() override;
  void PrepareBindings(const AnimationEvaluationContext& context) override;
  void Evaluate(const AnimationEvaluationContext& context, const AnimationEvaluationInput& input,
                kinemo::AnimationEvaluationOutput& output) override;

  // Null for an index outside the layers; every caller skips such a layer.
  AnimationLayerSettings* GetLayer(int32_t index);
  const AnimationLayerSettings* GetLayerConst(int32_t index) const;
  int32_t GetLayerCount() const { return static_cast<int32_t>(m_Layers.size()); }
  // Null for an index outside the outputs (none exist before the bindings are prepared).
  kinemo::AnimationEvaluationOutput* GetLayerOutput(int32_t index) const;
  void SetKeepLayerOutputs(bool keep) { m_KeepLayerOutputs = keep; }

 private:
  void DestroyLayerOutputs();

  dynamic_array<kinemo::AnimationEvaluationOutput*> m_LayerOutputs{kMemDynamicArray};
  dynamic_array<AnimationLayerSettings> m_Layers{kMemDynamicArray};
  bool m_KeepLayerOutputs = true;
};

class AnimationPosePlayable final : public AnimationMixerPlayable {
 public:
  ~AnimationPosePlayable() override;

  AnimationPosePlayable* AsPose() override { return this; }

  void ReleaseScriptObject() override;
  void PrepareBindings(const AnimationEvaluationContext& context) override;
  void Evaluate(const AnimationEvaluationContext& context, const AnimationEvaluationInput& input,
                kinemo::AnimationEvaluationOutput& output) override;
  void PrepareEvaluation(const AnimationEvaluationContext& context,
                         const kinemo::AnimationEvaluationOutput* previousOutput) override;

  bool m_CapturePending = false;
  const kinemo::AnimationEvaluationOutput* GetStoredOutput() const { return m_StoredOutput; }

 private:
  void DestroyStoredOutput();
  kinemo::AnimationEvaluationOutput* m_StoredOutput = nullptr;
  bool m_StoredHumanoid = false;
};
