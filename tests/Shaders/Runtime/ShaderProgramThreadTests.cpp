// Programs are shared with jobs: a job may hold the last reference to a program while the main thread
// destroys the passes that held it. Each program, and each GPU program inside it, is then freed once,
// by whichever thread lets go last.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Foundation/Jobs/JobTestSupport.h"
#include "Runtime/Foundation/Jobs/JobScheduling.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Shaders/Runtime/RuntimeShader.h"
#include "Runtime/Shaders/Runtime/SubProgramData.h"
#include "Shaders/Runtime/RuntimeShaderTestSupport.h"
#include "Shaders/ShaderTestSupport.h"

using namespace Shadeform;
using namespace runtime_shader_tests;

namespace {

struct ReleaseJob {
  std::vector<Program*> programs;
  std::atomic<bool>* start;
};

void ReleaseOnWorker(void* data) {
  auto* job = static_cast<ReleaseJob*>(data);
  while (!job->start->load(std::memory_order_acquire)) std::this_thread::yield();
  for (Program* program : job->programs) ReleaseProgram(program);
}

TEST(ShaderProgramThreads, ProgramsReleasedByEightJobsWhilePassesAreDestroyedAreFreedOnce) {
  shader_tests::RestartShaderSystem();
  ScopedJobSystem jobs(8);
  Gles3Scope gles;
  TestShaderHost host;
  constexpr int kJobs = 8, kPassesPerJob = 16, kVariants = 3;
  const int liveBefore = TestGpuProgram::s_Live.load();
  const int createdBefore = TestGpuProgram::s_Created.load();

  ParserProgram parsed;
  const char* keywords[kVariants] = {nullptr, "THREAD_A", "THREAD_B"};
  for (const char* keyword : keywords) {
    ParserSubProgram* v = NewObjectWithLabel<ParserSubProgram>(kMemShader, __FILE__, __LINE__);
    v->programType = 4;
    const char code[] = "code";
    v->text.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + 4);
    if (keyword != nullptr) v->keywords.Enable(GetShaderKeywordIndex(keyword));
    parsed.subPrograms.push_back(v);
  }

  std::atomic<bool> start{false};
  std::vector<ReleaseJob> work(kJobs);
  std::vector<Pass*> passes;
  for (int j = 0; j < kJobs; ++j) {
    work[j].start = &start;
    for (int p = 0; p < kPassesPerJob; ++p) {
      Pass* pass = NewObjectWithLabel<Pass>(kMemShader, __FILE__, __LINE__, kPassNormal);
      Program* program = CreateProgram(parsed, 1, -1, &pass->usedProperties, &host);
      for (SubProgram* sub : program->GetSubPrograms()) sub->EnsureGpuProgram();
      pass->state.SetProgram(1, program);
      // The builder's reference goes to the job: the pass and the job now share the program.
      work[j].programs.push_back(program);
      passes.push_back(pass);
    }
  }
  ASSERT_EQ(TestGpuProgram::s_Created.load() - createdBefore, kJobs * kPassesPerJob * kVariants);

  std::vector<JobFence> fences(kJobs);
  for (int j = 0; j < kJobs; ++j) ScheduleJob(fences[j], &ReleaseOnWorker, &work[j]);
  start.store(true, std::memory_order_release);
  for (Pass* pass : passes) pass->Release();
  for (JobFence& fence : fences) SyncFence(fence);

  EXPECT_EQ(TestGpuProgram::s_Live.load(), liveBefore) << "every GPU program freed, none twice";
  EXPECT_EQ(gles.device.CountCalls("DestroySubProgram"), kJobs * kPassesPerJob * kVariants);
}

}  // namespace
