/*
 * Allocates and releases the records one state machine keeps per character, using the caller's
 * allocator. Creation runs from the outside in: the state machine workspace, its blend workspace,
 * then one set of blend tree records per motion set; destruction frees the inner records before
 * what holds them. A record whose arrays could not be allocated is still returned, with a count of
 * 0, so that loops bounded by the count stay off the absent arrays.
 */
#include "Runtime/Animation/Kinemo/StateMachineMemory.h"

#include <algorithm>

namespace kinemo {

StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& constant, memory::Allocator& allocator) {
  auto* memory = NewDefault<StateMachineMemory>(allocator);
  if (memory == nullptr) return nullptr;
  memory->m_CurrentStateIndex = static_cast<int32_t>(constant.m_DefaultState);
  float* weights = NewElementsOrNull<float>(allocator, constant.m_MotionSetCount);
  // Count and array must agree: without weights the count is 0, and StepStateMachine, which takes
  // the smaller of this count and the constant's, then writes none.
  memory->m_MotionSetCount = weights != nullptr ? constant.m_MotionSetCount : 0;
  memory->m_MotionSetAutoWeightArray.Set(weights);
  return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator) {
  if (memory == nullptr) return;
  allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
  allocator.Deallocate(memory);
}

StateMachineOutput* CreateStateMachineOutput(memory::Allocator& allocator) {
  return NewDefault<StateMachineOutput>(allocator);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator) {
  allocator.Deallocate(output);
}

// One size serves every motion set: if the trees have 3, 7 and 5 nodes, each blend tree workspace
// gets room for 7, whichever state plays in it.
uint32_t LargestBlendTreeNodeCount(const StateMachineConstant& constant) {
  uint32_t largest = 0;
  for (uint32_t s = 0; s < constant.m_StateConstantCount; ++s) {
    const StateConstant* state = ElementOf(constant.m_StateConstantArray, constant.m_StateConstantCount, s);
    if (state == nullptr) continue;
    for (uint32_t m = 0; m < constant.m_MotionSetCount; ++m)
      if (const BlendTreeConstant* tree = GetStateBlendTree(*state, m)) largest = std::max(largest, tree->m_NodeCount);
  }
  return largest;
}

StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& constant, uint32_t leafCapacity,
                                                   memory::Allocator& allocator) {
  auto* workspace = NewDefault<StateMachineWorkspace>(allocator);
  if (workspace == nullptr) return nullptr;
  workspace->m_BlendWorkspace =
      CreateBlendWorkspace(constant.m_MotionSetCount, LargestBlendTreeNodeCount(constant), leafCapacity, allocator);
  return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator) {
  if (workspace == nullptr) return;
  // Only the blend workspace is owned; the other two pointers are borrowed for each step.
  DestroyBlendWorkspace(workspace->m_BlendWorkspace, allocator);
  allocator.Deallocate(workspace);
}

BlendWorkspace* CreateBlendWorkspace(uint32_t motionSetCount, uint32_t nodeCapacity, uint32_t leafCapacity,
                                     memory::Allocator& allocator) {
  auto* workspace = NewDefault<BlendWorkspace>(allocator);
  // Null means that the record itself could not be allocated; without motion sets the empty record
  // is the complete result.
  if (workspace == nullptr || motionSetCount == 0) return workspace;
  workspace->m_Inputs = NewElementsOrNull<BlendTreeInput*>(allocator, motionSetCount);
  workspace->m_Outputs = NewElementsOrNull<BlendTreeOutput*>(allocator, motionSetCount);
  workspace->m_Workspaces = NewElementsOrNull<BlendTreeWorkspace*>(allocator, motionSetCount);
  if (workspace->m_Inputs == nullptr || workspace->m_Outputs == nullptr || workspace->m_Workspaces == nullptr)
    return workspace;  // no count: the arrays that exist are given back with the record
  // Set only now that all three arrays exist, because DestroyBlendWorkspace indexes each of them
  // up to this count.
  workspace->m_MotionSetCount = motionSetCount;
  for (uint32_t m = 0; m < motionSetCount; ++m) {
    workspace->m_Inputs[m] = CreateBlendTreeInput(allocator);
    workspace->m_Outputs[m] = CreateBlendTreeOutput(leafCapacity, allocator);
    workspace->m_Workspaces[m] = CreateBlendTreeWorkspace(nodeCapacity, allocator);
  }
  return workspace;
}

void DestroyBlendWorkspace(BlendWorkspace* workspace, memory::Allocator& allocator) {
  if (workspace == nullptr) return;
  // A partly built workspace has a count of 0, so the loop is skipped and just the arrays go. The
  // entries must be destroyed before the arrays that hold their pointers.
  for (uint32_t m = 0; m < workspace->m_MotionSetCount; ++m) {
    DestroyBlendTreeInput(workspace->m_Inputs[m], allocator);
    DestroyBlendTreeOutput(workspace->m_Outputs[m], allocator);
    DestroyBlendTreeWorkspace(workspace->m_Workspaces[m], allocator);
  }
  allocator.Deallocate(workspace->m_Inputs);
  allocator.Deallocate(workspace->m_Outputs);
  allocator.Deallocate(workspace->m_Workspaces);
  allocator.Deallocate(workspace);
}

}  // namespace kinemo
