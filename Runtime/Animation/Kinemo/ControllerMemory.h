#pragma once
// The per-character records of a controller: its memory between frames (one state machine memory per
// machine, the layer weights, the parameter and curve values), the controller playable's input (its
// speed and one state request per layer) and the scratch of a step (one state machine workspace and
// output per machine, the trigger flags, the motion set weights).
#include <cstdint>

#include "Runtime/Animation/Kinemo/ControllerConstant.h"
#include "Runtime/Animation/Kinemo/KinemoAllocator.h"
#include "Runtime/Animation/Kinemo/StateMachineMemory.h"

namespace kinemo {

struct ControllerMemory {
  uint32_t m_StateMachineCount = 0;
  OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
  uint32_t m_LayerCount = 0;
  OffsetPtr<float> m_LayerWeights;
  OffsetPtr<ValueArray> m_Values;
  // 0 before the first evaluation that advances time, 1 during it, 2 afterwards.
  int32_t m_FirstEval = 0;
};

// A request to jump to a state, carried out by the next step; state ID 0 asks a transition's next state
// to start from its beginning.
struct GotoStateRequest {
  uint32_t m_StateID = 0;
  float m_NormalizedTime = 0;
  float m_TransitionDuration = 0;
  float m_TransitionTime = 0;
  float m_TimeOffset = 0;
  bool m_FixedTime = false;
};

struct ControllerInput {
  float m_Speed = 1;
  GotoStateRequest* m_GotoStateRequests = nullptr;  // one per layer
  uint32_t m_LayerCount = 0;
};

struct ControllerWorkspace {
  StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
  StateMachineOutput** m_StateMachineOutputs = nullptr;
  // One byte per bool or trigger value of the controller's parameters, null without any.
  uint8_t* m_TriggerConsumed = nullptr;
  int32_t m_StateMachineCount = 0;
  // One per motion set of the machine with the most, null when no machine has one.
  float* m_MotionSetWeights = nullptr;
  bool m_IKOnFeet = false;
};

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);

}  // namespace kinemo
