// Blends of many characters on the job system's 3 workers at once, each taking its scratch records from
// its own TempAlloc allocator and reading one shared constant and shared inputs: every job gets the
// result the main thread computes alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Runtime/Animation/Kinemo/ValueArrayBlend.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"

namespace {

using kinemo::float4;
using kinemo::memory::KinemoAllocator;

// Entries of each type: the constant holds 3 * 64 = 192 entries, and floats, quaternions and ints
// each fill indices 0 to 63.
constexpr uint32_t kValues = 64;
constexpr int kJobs = 96;

// The main thread fills the constant, inputs, defaults and mask before the jobs are scheduled, and
// the jobs only pass them to the blend. Results go to one vector per job, so two jobs never write
// the same element and no lock is needed. The raw pointers have no destructor behind them: the
// test must hand each back to this allocator.
struct Shared {
  KinemoAllocator allocator{kMemAnimation};
  kinemo::ValueArrayConstant* constant;
  kinemo::ValueArray* inputs[3];
  kinemo::ValueArray* defaults;
  kinemo::ValueArrayMask* all;
  std::vector<float> floats[kJobs];
  std::vector<float4> rotations[kJobs];
  std::vector<int32_t> ints[kJobs];
};

// One character's blend with weights that depend on its index; what it keeps are copies of the results.
void BlendCharacter(Shared& shared, unsigned index, std::vector<float>& floats, std::vector<float4>& rotations,
                    std::vector<int32_t>& ints) {
  // A local allocator per call keeps the records of concurrent blends apart.
  KinemoAllocator scratch(kMemTempAlloc);
  auto* output = kinemo::CreateValueArray(shared.constant, scratch);
  auto* mask = kinemo::CreateValueArrayMask(shared.constant, scratch);
  auto* weights = kinemo::CreateValueArrayWeight(shared.constant, scratch);
  // The base weight runs from 0.1 to 0.59 and repeats after 50 jobs. Index 7 gives 0.17, so the
  // three inputs weigh 0.17, 0.34 and 0.51.
  const float w = 0.1f + 0.01f * static_cast<float>(index % 50);
  for (int n = 0; n < 3; ++n)
    kinemo::ValueArrayBlendAccumulate(output, weights, mask, shared.inputs[n], shared.all, w * static_cast<float>(n + 1));
  // Finishing needs the weights gathered by all three accumulate calls, so it comes after the loop
  // and before the results are read.
  kinemo::ValueArrayBlendFinish(output, mask, weights, shared.defaults);
  // The copies must be taken before the records are destroyed below, because these pointers lead
  // into the output's own arrays.
  floats.assign(output->m_FloatValues.Get(), output->m_FloatValues.Get() + output->m_FloatCount);
  rotations.assign(output->m_QuaternionValues.Get(), output->m_QuaternionValues.Get() + output->m_QuaternionCount);
  ints.assign(output->m_IntValues.Get(), output->m_IntValues.Get() + output->m_IntCount);
  kinemo::DestroyValueArrayWeight(weights, scratch);
  kinemo::DestroyValueArrayMask(mask, scratch);
  kinemo::DestroyValueArray(output, scratch);
}

// The index selects both the weights and the result slots. The data pointer is the test's stack
// object, which has to live until the fence is synced.
void BlendJob(void* data, unsigned index) {
  auto& shared = *static_cast<Shared*>(data);
  BlendCharacter(shared, index, shared.floats[index], shared.rotations[index], shared.ints[index]);
}

TEST(BlendThreads, CharactersBlendOnThreeWorkersOverOneSharedConstant) {
  CreateJobSystem(4);
  ASSERT_EQ(GetJobWorkerThreadCount(), 3);
  {
    // The inner scope ends the shared data, its allocator included, before the job system is
    // destroyed.
    Shared shared;
    shared.constant = kinemo::CreateValueArrayConstant(kinemo::kFloatType, 3 * kValues, shared.allocator);
    for (uint32_t k = 0; k < 3 * kValues; ++k) {
      const uint32_t types[] = {kinemo::kFloatType, kinemo::kQuaternionType, kinemo::kIntType};
      // The constant was created with float entries only, so types and indices are rewritten here,
      // before value arrays are created from it. Entry 130 gives 130 / 64 = 2, an int, at index
      // 130 % 64 = 2.
      shared.constant->m_ValueArray[k].m_Type = types[k / kValues];
      shared.constant->m_ValueArray[k].m_Index = k % kValues;
    }
    for (int n = 0; n < 3; ++n) {
      shared.inputs[n] = kinemo::CreateValueArray(shared.constant, shared.allocator);
      for (uint32_t i = 0; i < kValues; ++i) {
        shared.inputs[n]->m_FloatValues[i] = static_cast<float>(n * 100 + i);
        // With w fixed at 1 the length is never zero, so normalising is well defined for every n
        // and i.
        shared.inputs[n]->m_QuaternionValues[i] = kinemo::Normalize(float4(0.1f * n, 0.01f * i, 0, 1));
        // The int is the input's own number, which lets the last check tell which input supplied
        // the result.
        shared.inputs[n]->m_IntValues[i] = n;
      }
    }
    shared.defaults = kinemo::CreateValueArray(shared.constant, shared.allocator);
    shared.all = kinemo::CreateValueArrayMask(shared.constant, shared.allocator);
    kinemo::SetValueArrayMask(shared.all, 1);

    JobFence fence;
    ScheduleJobForEach(fence, BlendJob, &shared, kJobs);
    // Waiting here comes before both reading the result vectors and destroying the inputs the jobs
    // use.
    SyncFence(fence);

    for (unsigned index = 0; index < kJobs; ++index) {
      std::vector<float> floats;
      std::vector<float4> rotations;
      std::vector<int32_t> ints;
      BlendCharacter(shared, index, floats, rotations, ints);
      // Equality is exact, with no tolerance: the same arithmetic on the same inputs must not
      // depend on the thread that ran it.
      EXPECT_EQ(shared.floats[index], floats) << index;
      EXPECT_EQ(shared.rotations[index], rotations) << index;
      EXPECT_EQ(shared.ints[index], ints) << index;
      EXPECT_EQ(ints[0], 2) << index;  // the heaviest input's int
    }
    kinemo::DestroyValueArrayMask(shared.all, shared.allocator);
    kinemo::DestroyValueArray(shared.defaults, shared.allocator);
    for (auto* input : shared.inputs) kinemo::DestroyValueArray(input, shared.allocator);
    kinemo::DestroyValueArrayConstant(shared.constant, shared.allocator);
  }
  DestroyJobSystem();
}

}  // namespace
