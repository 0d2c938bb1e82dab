// Controllers read from outside bytes, their state machines stepped frame after frame with parameters
// and goto requests the input chooses. The first byte picks the byte order (bit 0) and whether the
// behaviour relay reports the controller gone part way (bit 1: from the frame the second byte names);
// the next 8 bytes seed the frames (parameter values, frame times, speeds, goto requests, some for IDs
// the controller does not have); the rest is the stream, load-checked as the controller asset does.
// Properties: the step stays inside its records, and after every step the current state, and the next
// one while a transition runs, are states of the machine. Seeds: tests/Animation/kinemo_writer.py's
// controller streams behind the nine selector bytes, and the fuzz inputs that found faults.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Animation/BehaviourSenderStandIn.h"
#include "Animation/KinemoTestSupport.h"
#include "Animation/StateMachineSupport.h"
#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "Runtime/Animation/Kinemo/ControllerMemory.h"
#include "Runtime/Animation/Kinemo/StateMachineStep.h"
#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace {

constexpr int kFrames = 48;

struct Dice {
  uint64_t state;
  uint32_t Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(state >> 33);
  }
  float Unit() { return static_cast<float>(Next() & 0xFFFF) / 65535.0f; }
};

bool IsState(const kinemo::StateMachineConstant& machine, int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < machine.m_StateConstantCount;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = (StartFoundationForFuzzing(), true);
  (void)started;
  if (size < 9) return 0;
  const bool swapped = (data[0] & 1) != 0;
  const bool losesController = (data[0] & 2) != 0;
  Dice dice{0};
  std::memcpy(&dice.state, data + 1, 8);
  const int lostFrame = data[1] % kFrames;
  const std::vector<uint8_t> bytes(data + 9, data + size);

  kinemo::memory::ChainedAllocator allocator;
  kinemo::ControllerConstant controller;
  const kinemo_test::ReadResult result =
      swapped ? kinemo_test::ReadConstant<SwappedStreamedReader>(bytes, controller, allocator)
              : kinemo_test::ReadConstant<StreamedReader>(bytes, controller, allocator);
  if (result.failed || controller.m_Values.IsNull()) return 0;
  // As the controller asset does when it loads.
  kinemo::CheckControllerIndices(&controller, 4);
  const kinemo::ValueArrayConstant* parameters = controller.m_Values.Get();

  kinemo::ControllerMemory* memory = kinemo::CreateControllerMemory(controller, allocator);
  kinemo::ValueArray* values = memory->m_Values.Get();
  std::vector<uint8_t> consumed(values->m_BoolCount, 0);
  std::vector<kinemo::GotoStateRequest> requests(controller.m_StateMachineCount);
  kinemo_test::BehaviourSenderStandIn sender;
  kinemo::BehaviourMessageRelay relay(&sender);
  std::vector<kinemo_test::GraphStandIn> graphs(controller.m_StateMachineCount);
  std::vector<kinemo::StateMachineOutput> outputs(controller.m_StateMachineCount);

  for (int frame = 0; frame < kFrames; ++frame) {
    if (losesController && frame == lostFrame) sender.ready = false;
    for (uint32_t b = 0; b < values->m_BoolCount; ++b) values->m_BoolValues[b] = (dice.Next() & 3) == 0;
    for (uint32_t i = 0; i < values->m_IntCount; ++i) values->m_IntValues[i] = static_cast<int32_t>(dice.Next() % 7) - 2;
    for (uint32_t f = 0; f < values->m_FloatCount; ++f) values->m_FloatValues[f] = dice.Unit() * 4 - 1;
    const float delta = (dice.Next() & 7) == 0 ? 0.0f : dice.Unit() * 0.1f;
    const float speed = (dice.Next() & 7) == 0 ? -1.0f : dice.Unit() * 3;
    for (uint32_t m = 0; m < controller.m_StateMachineCount && m < memory->m_StateMachineCount; ++m) {
      const kinemo::StateMachineConstant* machine =
          kinemo::ElementOf(controller.m_StateMachineArray, controller.m_StateMachineCount, m);
      kinemo::StateMachineMemory* machineMemory =
          kinemo::ElementOf(memory->m_StateMachineMemory, memory->m_StateMachineCount, m);
      if (machine == nullptr || machineMemory == nullptr) continue;
      if ((dice.Next() & 15) == 0) {
        // A state the machine has, or an ID none has.
        const uint32_t pick = dice.Next();
        const kinemo::StateConstant* state =
            machine->m_StateConstantCount == 0
                ? nullptr
                : kinemo::ElementOf(machine->m_StateConstantArray, machine->m_StateConstantCount,
                                    pick % machine->m_StateConstantCount);
        requests[m] = {(pick & 1) != 0 && state != nullptr ? state->m_FullPathID : pick, dice.Unit(), dice.Unit(),
                       dice.Unit(), 0, (pick & 2) != 0};
        machineMemory->m_ActiveGotoState = true;
      }
      kinemo::StateMachineWorkspace workspace;
      workspace.m_ValuesConstant = parameters;
      workspace.m_TriggerConsumed = consumed.empty() ? nullptr : consumed.data();
      kinemo::StateMachineInput input;
      input.m_DeltaTime = delta;
      input.m_Speed = speed;
      input.m_Values = values;
      input.m_GotoStateRequest = &requests[m];
      input.m_FirstEvaluation = memory->m_FirstEval;
      input.m_BehaviourRelay = &relay;
      input.m_Graph = &graphs[m];
      kinemo::StepStateMachine(*machine, input, outputs[m], *machineMemory, workspace);
      if (machine->m_StateConstantCount > 0) {
        FUZZ_CHECK(IsState(*machine, machineMemory->m_CurrentStateIndex));
        if (machineMemory->m_InTransition && !kinemo::IsStepAborted(input))
          FUZZ_CHECK(IsState(*machine, machineMemory->m_NextStateIndex));
      }
      if (kinemo::IsStepAborted(input)) break;
    }
    // The controller clears the triggers the machines consumed once all of them stepped.
    for (const kinemo::ValueConstant* value = parameters->m_ValueArray.Get();
         value != nullptr && value < parameters->m_ValueArray.Get() + parameters->m_Count; ++value)
      if (value->m_Type == kinemo::kTriggerType && value->m_Index < consumed.size() && consumed[value->m_Index] != 0)
        values->m_BoolValues[value->m_Index] = false;
    std::fill(consumed.begin(), consumed.end(), 0);
    memory->m_FirstEval = 2;
  }
  kinemo::DestroyControllerMemory(memory, allocator);
  return 0;
}
