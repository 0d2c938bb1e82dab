/*
 * Builds and frees the three per-character records of a controller: persistent memory, input and
 * step scratch. Each creator reads its sizes from the constant, allocates the outer record first
 * and returns null only if that fails. When an inner array cannot be obtained, the count stored
 * beside it becomes 0, so code must loop over the record's own counts and not the constant's. Each
 * destroyer must get the allocator its record was created with, and frees nested records before
 * the arrays that point to them.
 */
#include "Runtime/Animation/Kinemo/ControllerMemory.h"

#include <algorithm>

#include "Runtime/Animation/Kinemo/ValueArrayOps.h"

namespace kinemo {

namespace {

// A constant read from a file always has its parameters; one built by hand may not.
const ValueArrayConstant& ParametersOf(const ControllerConstant& constant) {
  // Static, because the function returns a reference that must outlive the call; all controllers
  // without parameters share this one empty record.
  static const ValueArrayConstant kNone;
  return constant.m_Values.IsNull() ? kNone : *constant.m_Values;
}

}  // namespace

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator) {
  auto* memory = NewDefault<ControllerMemory>(allocator);
  if (memory == nullptr) return nullptr;
  const uint32_t machines = constant.m_StateMachineArray.IsNull() ? 0 : constant.m_StateMachineCount;
  OffsetPtr<StateMachineMemory>* memories = NewElementsOrNull<OffsetPtr<StateMachineMemory>>(allocator, machines);
  // Zero when the array is missing, which also keeps the creation loop below and the destroyer
  // from indexing a null array.
  memory->m_StateMachineCount = memories != nullptr ? machines : 0;
  memory->m_StateMachineMemory.Set(memories);
  const uint32_t layers = constant.m_LayerArray.IsNull() ? 0 : constant.m_LayerCount;
  float* weights = NewElementsOrNull<float>(allocator, layers);
  memory->m_LayerCount = weights != nullptr ? layers : 0;
  memory->m_LayerWeights.Set(weights);
  for (uint32_t l = 0; l < memory->m_LayerCount; ++l)
    if (const LayerConstant* layer = ElementOf(constant.m_LayerArray, constant.m_LayerCount, l))
      weights[l] = layer->m_DefaultWeight;
  memory->m_Values.Set(CreateValueArray(&ParametersOf(constant), allocator));
  // The values take their layout from the parameter description first; the defaults are then
  // copied over them. If either side is missing, the values stay as CreateValueArray left them.
  if (!memory->m_Values.IsNull() && !constant.m_DefaultValues.IsNull())
    ValueArrayCopy(constant.m_DefaultValues.Get(), memory->m_Values.Get());
  for (uint32_t m = 0; m < memory->m_StateMachineCount; ++m)
    if (const StateMachineConstant* machine = ElementOf(constant.m_StateMachineArray, machines, m))
      memories[m].Set(CreateStateMachineMemory(*machine, allocator));
  return memory;
}

void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator) {
  if (memory == nullptr) return;
  // The machine memories are reachable only through this array, so they go before it is freed.
  for (uint32_t m = 0; m < memory->m_StateMachineCount; ++m)
    DestroyStateMachineMemory(memory->m_StateMachineMemory[m].Get(), allocator);
  DestroyValueArray(memory->m_Values.Get(), allocator);
  allocator.Deallocate(memory->m_LayerWeights.Get());
  allocator.Deallocate(memory->m_StateMachineMemory.Get());
  allocator.Deallocate(memory);
}

ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator) {
  auto* input = NewDefault<ControllerInput>(allocator);
  if (input == nullptr) return nullptr;
  const uint32_t layers = constant.m_LayerArray.IsNull() ? 0 : constant.m_LayerCount;
  input->m_GotoStateRequests = NewElementsOrNull<GotoStateRequest>(allocator, layers);
  // A failed request array leaves a usable input with its speed but no layers to address.
  input->m_LayerCount = input->m_GotoStateRequests != nullptr ? layers : 0;
  return input;
}

void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator) {
  if (input == nullptr) return;
  allocator.Deallocate(input->m_GotoStateRequests);
  allocator.Deallocate(input);
}

ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator) {
  auto* workspace = NewDefault<ControllerWorkspace>(allocator);
  if (workspace == nullptr) return nullptr;
  const uint32_t machines = constant.m_StateMachineArray.IsNull() ? 0 : constant.m_StateMachineCount;
  workspace->m_StateMachineWorkspaces = NewElementsOrNull<StateMachineWorkspace*>(allocator, machines);
  workspace->m_StateMachineOutputs = NewElementsOrNull<StateMachineOutput*>(allocator, machines);
  // One count serves both arrays, so both must exist before it can be non-zero. If either
  // allocation fails, the loop below creates nothing.
  const bool arrays = workspace->m_StateMachineWorkspaces != nullptr && workspace->m_StateMachineOutputs != nullptr;
  workspace->m_StateMachineCount = arrays ? static_cast<int32_t>(machines) : 0;
  uint32_t motionSets = 0;
  for (uint32_t m = 0; arrays && m < machines; ++m) {
    const StateMachineConstant* machine = ElementOf(constant.m_StateMachineArray, machines, m);
    if (machine == nullptr) continue;
    // The weights are scratch shared by the machines, so the largest count is enough: machines
    // with 1, 3 and 2 motion sets get a single array of 3 floats.
    motionSets = std::max(motionSets, machine->m_MotionSetCount);
    // The node count of the machine's largest blend tree is passed in, so one workspace can serve
    // whichever of its states is evaluated.
    workspace->m_StateMachineWorkspaces[m] =
        CreateStateMachineWorkspace(*machine, LargestBlendTreeNodeCount(*machine), allocator);
    workspace->m_StateMachineOutputs[m] = CreateStateMachineOutput(allocator);
  }
  workspace->m_MotionSetWeights = NewElementsOrNull<float>(allocator, motionSets);
  workspace->m_TriggerConsumed =
      NewElementsOrNull<uint8_t>(allocator, CountValuesByClass(&ParametersOf(constant), true).bools);
  return workspace;
}

void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator) {
  if (workspace == nullptr) return;
  for (int32_t m = 0; m < workspace->m_StateMachineCount; ++m) {
    DestroyStateMachineOutput(workspace->m_StateMachineOutputs[m], allocator);
    DestroyStateMachineWorkspace(workspace->m_StateMachineWorkspaces[m], allocator);
  }
  allocator.Deallocate(workspace->m_MotionSetWeights);
  allocator.Deallocate(workspace->m_TriggerConsumed);
  // Both arrays are released regardless of m_StateMachineCount: if only one was obtained at
  // creation, the count is 0 but that array still has to be freed.
  allocator.Deallocate(workspace->m_StateMachineWorkspaces);
  allocator.Deallocate(workspace->m_StateMachineOutputs);
  allocator.Deallocate(workspace);
}

}  // namespace kinemo
