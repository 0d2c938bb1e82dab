// Characters sharing one controller constant on the job system's 3 workers: each job builds its own
// controller memory and workspace from the constant, sets its parameters and evaluates the blend trees
// of every state; every job gets what the main thread computes alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Animation/KinemoPythonStreams.h"
#include "Runtime/Animation/Kinemo/ControllerMemory.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

namespace {

using kinemo::memory::KinemoAllocator;
using kinemo_test::PythonStreams;

constexpr int kCharacters = 32;

// A suite of its own: only it runs among the threaded tests.
class ControllerThreads : public PythonStreams {};

struct SharedController {
  const kinemo::ControllerConstant* constant = nullptr;
  std::vector<float> results[kCharacters];
};

// One character: its parameters depend on its index; it keeps every listed leaf's clip and weight and
// each tree's duration.
std::vector<float> EvaluateCharacter(const kinemo::ControllerConstant& constant, unsigned index) {
  KinemoAllocator allocator(kMemAnimation);
  kinemo::ControllerMemory* memory = kinemo::CreateControllerMemory(constant, allocator);
  kinemo::ControllerWorkspace* workspace = kinemo::CreateControllerWorkspace(constant, allocator);
  kinemo::ValueArray& values = *memory->m_Values;
  for (uint32_t k = 0; k < values.m_FloatCount; ++k)
    values.m_FloatValues[k] = -1.f + 0.07f * static_cast<float>(index) + 0.3f * static_cast<float>(k);
  std::vector<float> result;
  const float lengths[] = {1, 2, 3, 4, 5};
  const kinemo::BlendTreeClipTable clips{lengths, 5};
  for (uint32_t m = 0; m < constant.m_StateMachineCount; ++m) {
    const kinemo::StateMachineConstant& machine = *constant.m_StateMachineArray[m];
    kinemo::BlendWorkspace& blend = *workspace->m_StateMachineWorkspaces[m]->m_BlendWorkspace;
    for (uint32_t s = 0; s < machine.m_StateConstantCount; ++s) {
      for (uint32_t set = 0; set < blend.m_MotionSetCount; ++set) {
        const kinemo::BlendTreeConstant* tree = kinemo::GetStateBlendTree(*machine.m_StateConstantArray[s], set);
        if (tree == nullptr) continue;
        kinemo::BlendTreeInput& input = *blend.m_Inputs[set];
        input.m_ValuesConstant = constant.m_Values.Get();
        input.m_Values = memory->m_Values.Get();
        kinemo::BlendTreeOutput& output = *blend.m_Outputs[set];
        kinemo::EvaluateBlendTree(*tree, input, output, *blend.m_Workspaces[set], clips);
        for (uint32_t e = 0; e < output.m_Count && output.m_Leaves[e].m_ClipID != kinemo::kInvalidClip; ++e)
          result.insert(result.end(), {static_cast<float>(output.m_Leaves[e].m_ClipID), output.m_Leaves[e].m_Weight});
        result.push_back(output.m_Duration);
      }
    }
  }
  kinemo::DestroyControllerWorkspace(workspace, allocator);
  kinemo::DestroyControllerMemory(memory, allocator);
  return result;
}

void ControllerCharacterJob(void* data, unsigned index) {
  auto& shared = *static_cast<SharedController*>(data);
  shared.results[index] = EvaluateCharacter(*shared.constant, index);
}

TEST_F(ControllerThreads, ControllerMemoriesEvaluateOneSharedConstantOnThreeWorkers) {
  kinemo::memory::ChainedAllocator constantAllocator;
  kinemo::ControllerConstant constant;
  ASSERT_FALSE(kinemo_test::ReadConstant<StreamedReader>(Bytes("controller-le.bin"), constant, constantAllocator).failed);
  ASSERT_EQ(kinemo::CheckControllerIndices(&constant, 5), 0u);
  CreateJobSystem(4);
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  {
    SharedController shared;
    shared.constant = &constant;
    JobFence fence;
    ScheduleJobForEach(fence, ControllerCharacterJob, &shared, kCharacters);
    SyncFence(fence);
    for (unsigned index = 0; index < kCharacters; ++index) {
      const std::vector<float> alone = EvaluateCharacter(constant, index);
      EXPECT_GE(alone.size(), 4u) << index;  // both trees evaluated, each listing a leaf
      EXPECT_EQ(shared.results[index], alone) << index;
    }
  }
  DestroyJobSystem();
}

}  // namespace
