#pragma once
// The per-character records of one state machine of a controller: what it decided between frames (the
// memory), what one step reports (the output), and the scratch of a step (the workspace, with one set of
// blend tree records per motion set sized for the machine's largest tree).
#include <cstdint>

#include "Runtime/Animation/Kinemo/BlendTreeEvaluation.h"
#include "Runtime/Animation/Kinemo/ControllerConstant.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"

namespace kinemo {

struct StateMachineMemory {
  uint32_t m_MotionSetCount = 0;
  OffsetPtr<float> m_MotionSetAutoWeightArray;
  int32_t m_CurrentStateIndex = 0;
  int32_t m_NextStateIndex = 0;
  int32_t m_ExitStateIndex = 0;
  int32_t m_TransitionIndex = -1;
  int32_t m_TransitionSourceStateIndex = -1;  // -1 for an any-state transition
  int32_t m_TransitionType = 1;
  float m_CurrentStatePreviousTime = 0;
  float m_NextStatePreviousTime = 0;
  float m_CurrentStateDuration = 0;
  float m_NextStateDuration = 0;
  float m_ExitStateDuration = 0;
  float m_CurrentStateSpeedModifier = 0;
  float m_NextStateSpeedModifier = 0;
  float m_ExitStateSpeedModifier = 0;
  float m_TransitionStartTime = 0;
  float m_TransitionTime = 0;
  float m_TransitionDuration = 0;
  float m_TransitionOffset = 0;
  bool m_InInterruptedTransition = false;
  bool m_InTransition = false;
  bool m_InDynamicTransition = false;
  bool m_ActiveGotoState = false;
  bool m_FixedTransition = false;
  bool m_PromotePending = false;
};

// The event flags a step writes into the clips of a state: not set, the state starts, ends, plays on.
constexpr int32_t kStateEventsNotSet = 128;
constexpr int32_t kStateEventsStart = 25;
constexpr int32_t kStateEventsEnd = 26;
constexpr int32_t kStateEventsPlayOn = 28;

struct StateMachineOutput {
  bool m_IKOnFeet = false;
  int32_t m_CurrentEventFlags = kStateEventsNotSet;
  int32_t m_NextEventFlags = kStateEventsNotSet;
  void* m_MotionSetMixers;  // set by the controller playable before every step
  bool m_Interrupted = false;
};

// Entry m of the three arrays serves motion set m; with no motion set the arrays are absent.
struct BlendWorkspace {
  BlendTreeInput** m_Inputs = nullptr;
  BlendTreeOutput** m_Outputs = nullptr;
  BlendTreeWorkspace** m_Workspaces = nullptr;
  uint32_t m_MotionSetCount = 0;
};

struct StateMachineWorkspace {
  BlendWorkspace* m_BlendWorkspace = nullptr;
  const ValueArrayConstant* m_ValuesConstant = nullptr;  // set before each step
  uint8_t* m_TriggerConsumed = nullptr;                  // the controller workspace's, set before each step
};

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);
StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator);
void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator);
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCapacity,
                                                   memory::Allocator& allocator);
void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator);
BlendWorkspace* CreateBlendWorkspace(uint32_t motionSetCount, uint32_t nodeCapacity, uint32_t leafCapacity,
                                     memory::Allocator& allocator);
void DestroyBlendWorkspace(BlendWorkspace* workspace, memory::Allocator& allocator);

// The largest node count of the trees the machine's states play for its motion sets, 0 without any.
uint32_t LargestBlendTreeNodeCount(const StateMachineConstant& constant);

}  // namespace kinemo
