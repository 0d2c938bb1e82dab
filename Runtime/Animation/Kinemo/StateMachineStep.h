#pragma once
// One step of one state machine per frame: a pending goto, the search of the transitions that may start
// (any state first, then the lists the running transition lets interrupt it), the advance of the running
// transition and its end. Everything decided lives in the machine's StateMachineMemory, so that it lasts
// from frame to frame. The playables of the states (building them, advancing their time, their clips'
// event flags, the motion-set mixers' weights) belong to the controller playable, which hands them in as
// a StateMachineGraph with every step.
#include <cstdint>

#include "Runtime/Animation/Kinemo/BehaviourMessageRelay.h"
#include "Runtime/Animation/Kinemo/ControllerConstant.h"
#include "Runtime/Animation/Kinemo/ControllerMemory.h"
#include "Runtime/Animation/Kinemo/StateMachineMemory.h"

namespace kinemo {

struct StateMachineInput;

// Input 0 of every motion-set mixer plays the current side, input 1 the next side while a transition runs.
enum StateSide : uint32_t { kCurrentSide = 0, kNextSide = 1 };

// The state machine's part of the playable graph, as the step drives it.
class StateMachineGraph {
 public:
  // Event flags into every clip of the side in every motion-set mixer; with weightedOnly only into
  // clips whose weight is above 0.
  virtual void SetStateEventFlags(StateSide side, int32_t flags, bool weightedOnly) = 0;
  // Destroys input 0 of every motion-set mixer and moves input 1 there.
  virtual void PromoteNextStatePlayables() = 0;
  // True when the first motion-set mixer has the side's input and it is connected.
  virtual bool HasStatePlayables(StateSide side) = 0;
  virtual void BuildStatePlayables(const StateMachineConstant& constant, const StateMachineInput& input,
                                   StateMachineMemory& memory, StateSide side) = 0;
  // Advances the side's state time and stores its normalized time, duration and speed modifier in the
  // memory; gotoStarted says a goto into the next side started in this step.
  virtual void AdvanceState(const StateMachineConstant& constant, const StateMachineInput& input,
                            StateMachineMemory& memory, StateSide side, bool gotoStarted) = 0;
  virtual bool StateHasMotion(const StateMachineConstant& constant, const StateMachineMemory& memory, StateSide side,
                              uint32_t motionSet) = 0;
  virtual void SetInputWeight(uint32_t motionSet, StateSide side, float weight) = 0;
  // The current side's share of every step, in this order: weight 1 on its input of each of the first
  // motionSets motion-set mixers, its advance unless an interrupted transition holds it, then per motion
  // set 1 or 0 into autoWeights (when given) as it has motion there. A graph may do it in one pass over
  // the side's clips; this one asks the operations above.
  virtual void StepCurrentSide(const StateMachineConstant& constant, const StateMachineInput& input,
                               StateMachineMemory& memory, uint32_t motionSets, float* autoWeights);
  // Replaces input 0 of the motion-set mixer by a pose playable that captures the blend as it stands.
  virtual void FreezeToPose(uint32_t motionSet) = 0;

 protected:
  ~StateMachineGraph() = default;
};

struct StateMachineInput {
  float m_DeltaTime = 0;
  const void* m_ClipOverrideMap = nullptr;
  const void* m_ClipTable = nullptr;
  float m_Speed = 1;
  const ValueArray* m_Values = nullptr;
  const float* m_MotionSetWeights = nullptr;
  GotoStateRequest* m_GotoStateRequest = nullptr;  // of the layer that plays motion set 0
  int32_t m_FirstEvaluation = 0;
  BehaviourMessageRelay* m_BehaviourRelay = nullptr;  // null: no relay and no transition search
  // The relay's generation when the step began: a callback that released the records moves it.
  uint32_t m_RelayGeneration = 0;
  int32_t m_LayerIndex = 0;
  StateMachineGraph* m_Graph = nullptr;
  // What the state machine enter and exit messages go through; with none they are not sent.
  BehaviourScriptAccess* m_ScriptAccess = nullptr;
};

// Normalized times of the state whose transitions are tested.
struct TransitionTimes {
  const ValueArray* m_Values = nullptr;
  float m_Now = 0;
  float m_Previous = 0;
};

// One record serves all tests of a step: the last test's outcome drives the transition advance.
struct TransitionResult {
  bool m_Fired = false;
  float m_Overshoot = 0;  // normalized time past the exit time
};

// Index of the first state whose full path, path or name ID (in that order) is the ID, -1 for none.
int32_t FindStateByID(const StateMachineConstant& constant, uint32_t id);

bool TestCondition(const ConditionConstant& condition, const ValueArrayConstant* constant, const ValueArray* values);
void TestTransition(const TransitionConstant& transition, const TransitionTimes& times, TransitionResult& result,
                    const ValueArrayConstant* constant);
// Marks the trigger parameters named by the If conditions as consumed; the controller playable clears
// them after every machine stepped, so that every machine sees the same triggers.
void ConsumeTransitionTriggers(const OffsetPtr<OffsetPtr<ConditionConstant>>& conditions, uint32_t count,
                               const ValueArrayConstant* constant, StateMachineWorkspace& workspace);
// The real state reached from a destination through the selectors; 0 when the chain ends without one.
int32_t ResolveSelectorDestination(const StateMachineConstant& constant, const ValueArrayConstant* valuesConstant,
                                   const ValueArray* values, int32_t destination, const StateMachineInput& input,
                                   StateMachineMemory& memory, StateMachineWorkspace& workspace);
// True when a transition of the first count of the list started; source is the list's state, -1 for any state.
bool SearchTransitionList(const OffsetPtr<OffsetPtr<TransitionConstant>>& list, uint32_t count,
                          const TransitionTimes& times, TransitionResult& result,
                          const ValueArrayConstant* valuesConstant, const StateMachineConstant& constant,
                          const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
                          StateMachineWorkspace& workspace, int32_t source);
void StepStateMachine(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                      StateMachineMemory& memory, StateMachineWorkspace& workspace);
// True when a behaviour callback took the controller away: the controller playable stops stepping.
bool IsStepAborted(const StateMachineInput& input);

}  // namespace kinemo
