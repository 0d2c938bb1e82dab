#pragma once
// The root of an animator's graph: it binds one controller, owns the per-character records of that
// controller (input, memory, workspace), builds the fixed top of the graph (a layer mixer with one
// mixer per layer, each with a current and a next slot), steps every state machine once per frame (which
// fills those slots with state playables), and answers parameter, layer, state and goto requests. It is
// also the sender of its state machine behaviour messages and keeps the animator's own behaviour copies.
//
// Main thread only: the step builds and destroys playables and may call behaviour scripts. The graph's
// evaluation touches only its own nodes and may run on a worker.
#include <cstdint>

#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Kinemo/ControllerMemory.h"
#include "Runtime/Animation/Kinemo/StateMachineStep.h"
#include "Runtime/Animation/StateMotionPlayables.h"

class Object;
class RuntimeAnimatorController;

// What the parameter operations answer; the getters write 0 (false) on every failure.
enum AnimatorParameterResult : int32_t {
  kParameterDone = 1,
  kParameterWrongType = 2,
  kParameterNotFound = 4,
  kParameterNoController = 8,
  kParameterDrivenByCurve = 16,
};

class AnimatorControllerPlayable final : public AnimationPlayable, public kinemo::IStateMachineBehaviourSender {
 public:
  // The per-character records of the bound controller; the playable frees them, the holder does not.
  struct Memory {
    virtual ~Memory() = default;
    const kinemo::ControllerConstant* constant = nullptr;
    kinemo::ControllerInput* input = nullptr;
    kinemo::ControllerMemory* memory = nullptr;
    kinemo::ControllerWorkspace* workspace = nullptr;
  };

  // One motion-set mixer per motion set of a state machine, where its step finds them.
  struct MachineMixers {
    AnimationMixerPlayable** mixers = nullptr;
    int32_t count = 0;
  };

  AnimatorControllerPlayable();
  ~AnimatorControllerPlayable() override;

  // Its frame step builds and destroys nodes, which belongs to the main thread: the director walks the
  // graph there. Evaluating it may happen on any one thread.
  bool IsThreadSafe() const override { return false; }
  void PrepareFrame(const FrameData& frame) override;
  void ReleaseScriptObject() override;
  void PrepareBindings(const AnimationEvaluationContext& context) override;
  void Evaluate(const AnimationEvaluationContext& context, const AnimationEvaluationInput& input,
                kinemo::AnimationEvaluationOutput& output) override;
  void CollectClips(dynamic_array<AnimationClip*>& clips) override;
  void PrepareEvaluation(const AnimationEvaluationContext& context,
                         const kinemo::AnimationEvaluationOutput* previousOutput) override;
  void ReleaseBindings() override;
  const void* GetAsset() const override { return m_Controller; }
  void SetEventFlags(int32_t) override {}

  // Behaviour sender.
  bool IsReady() const override { return m_Memory.memory != nullptr; }
  bool HasBehaviours() const override { return !m_Behaviours.empty(); }
  const int32_t* GetBehaviours(uint32_t& count) const override;
  const kinemo::StateMachineBehaviourVectorDescription& GetBehaviourVectorDescription() const override;

  // Once: the controller's behaviours, each cloned for this owner unless its class is shared between
  // animators; the relay's owner becomes owner.
  void StartBehaviours(Object* owner);
  // The clones go at once; the shared ones stay.
  void ReleaseBehaviours();
  // The instance IDs of this animator's behaviours (clones, or the shared originals), in list order.
  dynamic_array<int32_t>& GetBehaviourInstances() { return m_Behaviours; }

  void SetController(RuntimeAnimatorController* controller);
  RuntimeAnimatorController* GetController() const { return m_Controller; }
  void StepStateMachines(float deltaTime);
  void AdvanceFirstEval();

  int32_t GetLayerCount() const;
  bool IsValidLayerIndex(int32_t layer) const;
  float GetLayerWeight(int32_t layer) const;
  void SetLayerWeight(int32_t layer, float weight);
  kinemo::StateMachineMemory* GetStateMachineMemory(int32_t layer) const;
  bool IsInTransition(int32_t layer) const;
  // which: 0 the current state, 1 the next state (only while a transition runs), 2 the state left last.
  bool GetAnimatorStateInfo(int32_t layer, int32_t which, kinemo::AnimatorStateInfo& out) const;
  bool FillStateInfo(int32_t layer, int32_t stateIndex, kinemo::AnimatorStateInfo& out) const;
  bool ResolveGotoState(int32_t& layer, uint32_t& stateID) const;
  bool GotoState(int32_t layer, uint32_t stateID, float normalizedTime, float transitionDuration,
                 float transitionTime);

  int32_t GetFloat(uint32_t id, float& out) const;
  int32_t SetFloat(uint32_t id, float value);
  int32_t GetInteger(uint32_t id, int32_t& out) const;
  int32_t SetInteger(uint32_t id, int32_t value);
  int32_t GetBool(uint32_t id, bool& out) const;
  int32_t SetBool(uint32_t id, bool value);
  int32_t ResetTrigger(uint32_t id) { return SetBool(id, false); }
  int32_t SetTrigger(uint32_t id) { return SetBool(id, true); }

  const Memory& GetMemory() const { return m_Memory; }
  AnimationLayerMixerPlayable* GetLayerMixer() const;
  // The mixer of a layer, null outside the layers.
  AnimationMixerPlayable* GetLayerMotionMixer(int32_t layer) const;
  const kinemo::BehaviourMessageRelay& GetBehaviourRelay() const { return m_Relay; }
  kinemo::BehaviourMessageRelay& GetBehaviourRelay() { return m_Relay; }

 private:
  class MachineGraph;

  void Rebuild();
  void ReleaseMemory();
  void BuildGraph();
  void CheckConstant();
  const kinemo::LayerConstant* LayerAt(int32_t layer) const;
  const kinemo::StateMachineConstant* MachineOfLayer(int32_t layer) const;
  // The parameter's constant for the operation, or the result code that stops it.
  int32_t FindParameter(uint32_t id, bool setter, const kinemo::ValueConstant*& value) const;
  void RefreshClipTable();

  RuntimeAnimatorController* m_Controller = nullptr;
  Memory m_Memory;
  dynamic_array<int32_t> m_Behaviours{kMemDynamicArray};
  bool m_BehavioursStarted = false;
  kinemo::BehaviourMessageRelay m_Relay{this};
  MachineMixers* m_MachineMixers = nullptr;
  int32_t m_MachineCount = 0;
  // The controller's clips resolved for each step, with their lengths, and each machine's blend records
  // per motion set as the state motion takes them (m_BlendScratchCount entries a machine, the most
  // motion sets of any machine).
  AnimationClip** m_Clips = nullptr;
  float* m_ClipLengths = nullptr;
  uint32_t m_ClipCount = 0;
  kinemo::StateClipTable m_ClipTable;
  kinemo::StateBlendWorkspace* m_BlendScratch = nullptr;
  uint32_t m_BlendScratchCount = 0;
  // What each side of each machine's motion sets last weighed (machine, then side, then motion set; each
  // entry with room for the controller's float parameters), and the stamp that keeps the entries true:
  // it moves whenever the state sub-graphs are built, promoted or frozen, or a clip's length changes.
  kinemo::StateMotionCache* m_MotionCache = nullptr;
  float* m_MotionCacheParameters = nullptr;
  uint32_t* m_MotionCacheIndices = nullptr;
  uint32_t m_MotionStamp = 1;
  void MoveMotionStamp() { m_MotionStamp = m_MotionStamp == 0xFFFFFFFFu ? 1 : m_MotionStamp + 1; }
  // One per bool or trigger parameter: the workspace's trigger-consumed flags.
  uint32_t m_TriggerFlagCount = 0;
  // What every step asks of the layers, found once per controller: per machine the layer whose goto
  // requests it carries out and its run of entries in m_WeightLayers, each a layer that sets a motion
  // set's timing weight (in layer order, as a later layer of the same set wins).
  struct MachineLayers {
    int32_t gotoLayer = -1;  // -1: none
    uint32_t firstWeight = 0;
    uint32_t weightCount = 0;
  };
  struct WeightLayer {
    uint32_t layer = 0;
    uint32_t set = 0;
    bool synced = false;
  };
  // The bindings epoch at which the evaluation preparation last walked a tree bound at it (0: never).
  uint64_t m_PreparedEpoch = 0;
  MachineLayers* m_MachineLayers = nullptr;
  kinemo::StateMotionSide* m_MotionSides = nullptr;  // two per machine, current first
  WeightLayer* m_WeightLayers = nullptr;
  void FindMachineLayers();
};
