// The per-character records of a controller built from the Python writer's controller: their defaults,
// their sizes from the constant, and everything they take from the allocator given back.
#include <gtest/gtest.h>

#include <cstdint>

#include "Animation/KinemoPythonStreams.h"
#include "Animation/LedgerAllocator.h"
#include "Runtime/Animation/Kinemo/ControllerMemory.h"

namespace {

using kinemo::memory::ChainedAllocator;
using kinemo_test::PythonStreams;

using kinemo_test::LedgerAllocator;

// Reads the stored two-layer controller before each test of the fixture, creates run-time records
// from it and destroys them again through a LedgerAllocator, which has to report nothing live at
// the end. The constant sits in an allocator of its own, so its memory does not enter that
// balance. Each record goes back through the Destroy function that matches its Create, with the
// same allocator. The last test needs no stream: it starts from constants without content and ends
// by passing null to the Destroy functions.
class ControllerRecords : public PythonStreams {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works on a constant that
  // was only partly read.
  void SetUp() override {
    ASSERT_FALSE(kinemo_test::ReadConstant<StreamedReader>(Bytes("controller-le.bin"), m_Constant, m_ConstantAllocator).failed);
  }
  // Declared before the constant, because members are destroyed in reverse order: the memory its
  // offset pointers lead to outlives it.
  ChainedAllocator m_ConstantAllocator;
  kinemo::ControllerConstant m_Constant;
};

TEST_F(ControllerRecords, MemoryStartsFromTheConstant) {
  LedgerAllocator allocator;
  kinemo::ControllerMemory* memory = kinemo::CreateControllerMemory(m_Constant, allocator);
  ASSERT_NE(memory, nullptr);
  ASSERT_EQ(memory->m_LayerCount, 2u);
  EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
  // The m_DefaultWeight of the second layer.
  EXPECT_EQ(memory->m_LayerWeights[1], 0.5f);
  EXPECT_EQ(memory->m_FirstEval, 0);
  // Two triggers and a bool share the bool storage; the defaults are copied in.
  const kinemo::ValueArray& values = *memory->m_Values;
  EXPECT_EQ(values.m_BoolCount, 3u);
  EXPECT_TRUE(values.m_BoolValues[1]);
  EXPECT_EQ(values.m_IntValues[0], 5);
  ASSERT_EQ(values.m_FloatCount, 3u);
  EXPECT_EQ(values.m_FloatValues[0], 0.5f);
  EXPECT_EQ(values.m_FloatValues[2], -0.25f);
  ASSERT_EQ(memory->m_StateMachineCount, 1u);
  const kinemo::StateMachineMemory& machine = *memory->m_StateMachineMemory[0];
  // The default state, not state 0.
  EXPECT_EQ(machine.m_CurrentStateIndex, 1);
  // State and transition indices start at 0, so -1 stands for none. These fields have to stay
  // signed, unlike the indices in the constant.
  EXPECT_EQ(machine.m_TransitionIndex, -1);
  EXPECT_EQ(machine.m_TransitionSourceStateIndex, -1);
  EXPECT_EQ(machine.m_TransitionType, 1);
  ASSERT_EQ(machine.m_MotionSetCount, 2u);
  EXPECT_EQ(machine.m_MotionSetAutoWeightArray[1], 0.0f);
  EXPECT_FALSE(machine.m_InTransition);
  // One call gives back the nested values, weights and machine records as well; the ledger would
  // otherwise not reach zero.
  kinemo::DestroyControllerMemory(memory, allocator);
  EXPECT_EQ(allocator.Live(), 0u);
}

TEST_F(ControllerRecords, InputAndWorkspaceAreSizedFromTheConstant) {
  LedgerAllocator allocator;
  kinemo::ControllerInput* input = kinemo::CreateControllerInput(m_Constant, allocator);
  EXPECT_EQ(input->m_Speed, 1.0f);
  ASSERT_EQ(input->m_LayerCount, 2u);
  // There is one request per layer, so index 1 is the last of the two.
  EXPECT_EQ(input->m_GotoStateRequests[1].m_StateID, 0u);
  EXPECT_FALSE(input->m_GotoStateRequests[1].m_FixedTime);

  kinemo::ControllerWorkspace* workspace = kinemo::CreateControllerWorkspace(m_Constant, allocator);
  ASSERT_EQ(workspace->m_StateMachineCount, 1);
  ASSERT_NE(workspace->m_TriggerConsumed, nullptr);
  // Three is the number of bool slots in this controller, triggers and plain bools together.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(workspace->m_TriggerConsumed[k], 0);
  ASSERT_NE(workspace->m_MotionSetWeights, nullptr);
  EXPECT_EQ(workspace->m_MotionSetWeights[1], 0.0f);
  EXPECT_FALSE(workspace->m_IKOnFeet);
  const kinemo::StateMachineOutput& output = *workspace->m_StateMachineOutputs[0];
  EXPECT_EQ(output.m_CurrentEventFlags, 128);
  EXPECT_EQ(output.m_NextEventFlags, 128);
  EXPECT_FALSE(output.m_IKOnFeet);
  EXPECT_FALSE(output.m_Interrupted);
  // One set of tree records per motion set, sized for the larger tree (4 nodes) of the machine.
  const kinemo::BlendWorkspace& blend = *workspace->m_StateMachineWorkspaces[0]->m_BlendWorkspace;
  ASSERT_EQ(blend.m_MotionSetCount, 2u);
  for (uint32_t m = 0; m < 2; ++m) {
    EXPECT_EQ(blend.m_Outputs[m]->m_Count, 4u);
    EXPECT_EQ(blend.m_Workspaces[m]->m_NodeCapacity, 4u);
    // Creation sizes the inputs but points them at no values, just as m_ValuesConstant below
    // starts out null.
    EXPECT_EQ(blend.m_Inputs[m]->m_Values, nullptr);
  }
  EXPECT_EQ(workspace->m_StateMachineWorkspaces[0]->m_ValuesConstant, nullptr);
  kinemo::DestroyControllerWorkspace(workspace, allocator);
  kinemo::DestroyControllerInput(input, allocator);
  EXPECT_EQ(allocator.Live(), 0u);
}

TEST(ControllerRecordsOfNothing, AnEmptyConstantGivesEmptyRecordsAndEveryDestroyTakesNull) {
  LedgerAllocator allocator;
  // Never read from a stream, so it has no layers, and creation has to manage without stored
  // values.
  kinemo::ControllerConstant constant;
  kinemo::ControllerMemory* memory = kinemo::CreateControllerMemory(constant, allocator);
  EXPECT_EQ(memory->m_StateMachineCount, 0u);
  // A count of zero goes with a null array, not with an allocated one of length zero. Code that
  // uses these arrays has to go by the count.
  EXPECT_TRUE(memory->m_StateMachineMemory.IsNull());
  EXPECT_TRUE(memory->m_LayerWeights.IsNull());
  kinemo::ControllerWorkspace* workspace = kinemo::CreateControllerWorkspace(constant, allocator);
  EXPECT_EQ(workspace->m_TriggerConsumed, nullptr);
  EXPECT_EQ(workspace->m_MotionSetWeights, nullptr);
  kinemo::ControllerInput* input = kinemo::CreateControllerInput(constant, allocator);
  EXPECT_EQ(input->m_GotoStateRequests, nullptr);

  // A machine without motion sets: no auto weights, a blend workspace of count 0 without arrays; one
  // whose states play no tree: node capacity 0, empty tree records.
  kinemo::StateMachineConstant machine;
  // The machine has no states at all, yet 3 arrives in the memory unchanged: creation copies the
  // index and does not compare it with the state count.
  machine.m_DefaultState = 3;
  kinemo::StateMachineMemory* machineMemory = kinemo::CreateStateMachineMemory(machine, allocator);
  EXPECT_EQ(machineMemory->m_CurrentStateIndex, 3);
  EXPECT_TRUE(machineMemory->m_MotionSetAutoWeightArray.IsNull());
  kinemo::StateMachineWorkspace* machineWorkspace = kinemo::CreateStateMachineWorkspace(machine, 0, allocator);
  EXPECT_EQ(machineWorkspace->m_BlendWorkspace->m_MotionSetCount, 0u);
  EXPECT_EQ(machineWorkspace->m_BlendWorkspace->m_Inputs, nullptr);
  // The records made above were sized for zero motion sets and are not affected by this change.
  // The Destroy functions do not receive the constant, so they have to work from what the records
  // themselves hold.
  machine.m_MotionSetCount = 1;
  // No state means no tree, so the largest node count is 0. The one motion set still gets its
  // output and workspace records, which hold no nodes.
  kinemo::BlendWorkspace* blend = kinemo::CreateBlendWorkspace(1, kinemo::LargestBlendTreeNodeCount(machine), 0, allocator);
  EXPECT_EQ(blend->m_Outputs[0]->m_Count, 0u);
  EXPECT_EQ(blend->m_Workspaces[0]->m_NodeWeights, nullptr);

  kinemo::DestroyBlendWorkspace(blend, allocator);
  kinemo::DestroyStateMachineWorkspace(machineWorkspace, allocator);
  kinemo::DestroyStateMachineMemory(machineMemory, allocator);
  kinemo::DestroyControllerInput(input, allocator);
  kinemo::DestroyControllerWorkspace(workspace, allocator);
  kinemo::DestroyControllerMemory(memory, allocator);
  EXPECT_EQ(allocator.Live(), 0u);

  // These calls come after the ledger was read and have no expectation of their own: the test
  // passes if each of them returns.
  kinemo::DestroyControllerMemory(nullptr, allocator);
  kinemo::DestroyControllerInput(nullptr, allocator);
  kinemo::DestroyControllerWorkspace(nullptr, allocator);
  kinemo::DestroyStateMachineMemory(nullptr, allocator);
  kinemo::DestroyStateMachineOutput(nullptr, allocator);
  kinemo::DestroyStateMachineWorkspace(nullptr, allocator);
  kinemo::DestroyBlendWorkspace(nullptr, allocator);
}

}  // namespace
