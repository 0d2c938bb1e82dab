// The preload manager with operations of the test's own: the order the thread takes them in, the
// main thread's budget, operations that must complete next frame or must not overlap, references and
// completion callbacks, stopping with operations queued (whether the thread ever ran or not), and
// many loads and unloads of scenes while frames run.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Player/SceneTestSupport.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Foundation/Threads/Semaphore.h"

namespace {

// Records the order Perform ran in; a gate can hold the thread inside Perform.
struct PerformLog {
  std::mutex mutex;
  std::vector<int> order;
  void Add(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    order.push_back(id);
  }
  std::vector<int> Get() {
    std::lock_guard<std::mutex> lock(mutex);
    return order;
  }
};

class TestOperation : public PreloadManagerOperation {
 public:
  TestOperation(int id, PerformLog* log, Semaphore* gate = nullptr) : m_ID(id), m_Log(log), m_Gate(gate) {}
  ~TestOperation() override { ++s_Destroyed; }
  void Perform() override {
    if (m_Log != nullptr) m_Log->Add(m_ID);
    if (m_Gate != nullptr) m_Gate->WaitForSignal();
  }
  bool IntegrateTimeSliced(int budget) override {
    m_LastBudget = budget;
    return true;
  }
  void IntegrateMainThread() override { ++m_Integrations; }
  bool MustCompleteNextFrame() const override { return m_MustComplete; }
  bool CanLoadObjectsThreaded() const override { return m_Threaded; }

  int m_ID;
  PerformLog* m_Log;
  Semaphore* m_Gate;
  int m_LastBudget = -1;
  int m_Integrations = 0;
  bool m_MustComplete = false;
  bool m_Threaded = true;
  static std::atomic<int> s_Destroyed;
};
std::atomic<int> TestOperation::s_Destroyed{0};

// Integration of the front operation spends its budget in full.
class SlowIntegration : public TestOperation {
 public:
  using TestOperation::TestOperation;
  bool IntegrateTimeSliced(int budget) override {
    const uint64_t start = GetAbsoluteTimeTicks();
    while (TicksToNanoseconds(GetAbsoluteTimeTicks() - start) < static_cast<uint64_t>(budget) * 1000000u) {
    }
    return true;
  }
};

void RunFramesUntil(PreloadManager& manager, const std::function<bool()>& done, int frames = 5000) {
  for (int frame = 0; frame < frames && !done(); ++frame) {
    manager.UpdatePreloading();
    Thread::Sleep(0.0005);
  }
}

class PreloadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { TestOperation::s_Destroyed = 0; }
  void TearDown() override { DestroyPreloadManager(); }
};

TEST_F(PreloadManagerTest, HigherPriorityRunsFirstAndEqualPrioritiesKeepQueueOrder) {
  PerformLog log;
  Semaphore gate;
  gate.Create();
  PreloadManager& manager = GetPreloadManager();
  // The first operation holds the thread while the others queue up.
  TestOperation* blocker = new TestOperation(0, &log, &gate);
  manager.AddToQueue(blocker);
  manager.IntegrateNextOperation(0, 0);  // starts the thread
  for (int i = 0; i < 5000 && log.Get().empty(); ++i) Thread::Sleep(0.001);
  std::vector<TestOperation*> operations;
  const int priorities[] = {0, 5, 0, 5, 2};
  for (int i = 0; i < 5; ++i) {
    operations.push_back(new TestOperation(i + 1, &log));
    operations.back()->SetPriority(priorities[i]);
    manager.AddToQueue(operations.back());
  }
  gate.Signal();
  RunFramesUntil(manager, [&] { return !manager.IsLoading(); });
  EXPECT_EQ(log.Get(), (std::vector<int>{0, 2, 4, 5, 1, 3}));
  for (TestOperation* operation : operations) {
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->m_Integrations, 1);
    operation->Release();
  }
  blocker->Release();
  EXPECT_EQ(TestOperation::s_Destroyed, 6);
}

TEST_F(PreloadManagerTest, TheBudgetFollowsTheThreadPriority) {
  const int expected[][2] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {7, 4}, {-1, 4}};
  for (const auto& [priority, budget] : expected)
    EXPECT_EQ(PreloadManager::IntegrationBudgetMilliseconds(priority), budget) << priority;

  // With priority 2, one frame integrates operations for about 10 ms, at least one.
  PreloadManager& manager = GetPreloadManager();
  manager.SetThreadPriority(kNormalPriority);
  std::vector<SlowIntegration*> operations;
  for (int i = 0; i < 8; ++i) {
    operations.push_back(new SlowIntegration(i, nullptr));
    manager.AddToQueue(operations.back());
  }
  manager.IntegrateNextOperation(0, 0);
  // Wait until the thread performed them all, so every integration is ready.
  for (int i = 0; i < 5000 && operations.back()->GetState() == kPreloadQueued; ++i) Thread::Sleep(0.001);
  manager.UpdatePreloading();
  int done = 0;
  for (SlowIntegration* operation : operations) done += operation->IsDone() ? 1 : 0;
  EXPECT_GE(done, 1);
  EXPECT_LE(done, 2);  // the frame spends its 10 ms on one; starting the thread may have integrated another
  RunFramesUntil(manager, [&] { return !manager.IsLoading(); });
  for (SlowIntegration* operation : operations) operation->Release();
}

TEST_F(PreloadManagerTest, AnOperationThatMustCompleteMakesTheFrameWaitForAll) {
  PreloadManager& manager = GetPreloadManager();
  TestOperation* first = new TestOperation(1, nullptr);
  TestOperation* urgent = new TestOperation(2, nullptr);
  urgent->m_MustComplete = true;
  manager.AddToQueue(first);
  manager.AddToQueue(urgent);
  manager.UpdatePreloading();
  EXPECT_TRUE(first->IsDone());
  EXPECT_TRUE(urgent->IsDone());
  EXPECT_FALSE(manager.IsLoading());
  // The waiting loop integrates with the largest budget and restores the thread priority.
  EXPECT_EQ(first->m_LastBudget, 2147483647);
  EXPECT_EQ(manager.GetThreadPriority(), kBelowNormalPriority);
  first->Release();
  urgent->Release();
}

TEST_F(PreloadManagerTest, AnOperationThatMustNotOverlapHoldsTheThreadUntilIntegrated) {
  PerformLog log;
  Semaphore gate;
  gate.Create();
  PreloadManager& manager = GetPreloadManager();
  // Held in Perform while the thread is started, so that starting it cannot integrate it yet.
  TestOperation* exclusive = new TestOperation(1, &log, &gate);
  exclusive->m_Threaded = false;
  TestOperation* next = new TestOperation(2, &log);
  manager.AddToQueue(exclusive);
  manager.AddToQueue(next);
  manager.IntegrateNextOperation(0, 0);
  gate.Signal();
  for (int i = 0; i < 5000 && exclusive->GetState() == kPreloadQueued; ++i) Thread::Sleep(0.001);
  Thread::Sleep(0.02);
  EXPECT_EQ(log.Get(), (std::vector<int>{1}));  // the thread waits for the main thread
  EXPECT_EQ(next->GetState(), kPreloadQueued);
  RunFramesUntil(manager, [&] { return !manager.IsLoading(); });
  EXPECT_EQ(log.Get(), (std::vector<int>{1, 2}));
  exclusive->Release();
  next->Release();
}

struct CallbackRecord {
  int resumed = 0;
  int cleaned = 0;
  int completed = 0;
};
CallbackRecord gCallbacks;
void Resume(void*, void*) { ++gCallbacks.resumed; }
void Clean(void*) { ++gCallbacks.cleaned; }
void Completed(PreloadManagerOperation&) { ++gCallbacks.completed; }
void* ResolveAnything(int) {
  static int object;
  return &object;
}

TEST_F(PreloadManagerTest, ReleasingTheCallersReferenceEarlyKeepsTheOperationUntilIntegrated) {
  gCallbacks = {};
  SetInstanceIDResolver(&ResolveAnything);
  SetPreloadOperationCompletedHook(&Completed);
  PreloadManager& manager = GetPreloadManager();
  TestOperation* operation = new TestOperation(1, nullptr);
  operation->SetCoroutineCallback(&Resume, 7, nullptr, &Clean);
  manager.AddToQueue(operation);
  EXPECT_EQ(operation->GetRefCount(), 2);
  operation->Release();
  EXPECT_EQ(TestOperation::s_Destroyed, 0);
  RunFramesUntil(manager, [&] { return !manager.IsLoading(); });
  EXPECT_EQ(TestOperation::s_Destroyed, 1);
  EXPECT_EQ(gCallbacks.resumed, 1);
  EXPECT_EQ(gCallbacks.cleaned, 1);
  EXPECT_EQ(gCallbacks.completed, 1);
  SetPreloadOperationCompletedHook(nullptr);
  SetInstanceIDResolver(nullptr);
}

TEST_F(PreloadManagerTest, StoppingBeforeTheThreadEverRanReleasesTheQueueAndReturns) {
  gCallbacks = {};
  PreloadManager& manager = GetPreloadManager();
  std::vector<TestOperation*> operations;
  for (int i = 0; i < 3; ++i) {
    operations.push_back(new TestOperation(i, nullptr));
    operations.back()->SetCoroutineCallback(&Resume, 7, nullptr, &Clean);
    manager.AddToQueue(operations.back());
  }
  EXPECT_FALSE(manager.HasStartedThread());
  manager.Stop();
  EXPECT_FALSE(manager.IsLoading());
  for (TestOperation* operation : operations) {
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_FALSE(operation->IsDone());  // never performed
    operation->Release();
  }
  EXPECT_EQ(gCallbacks.resumed, 0);
  EXPECT_EQ(gCallbacks.cleaned, 3);  // cancelled, not resumed
}

TEST_F(PreloadManagerTest, StoppingARunningThreadFinishesWhatItPerformedAndReleasesTheRest) {
  PerformLog log;
  Semaphore gate;
  gate.Create();
  PreloadManager& manager = GetPreloadManager();
  TestOperation* performed = new TestOperation(1, &log);
  manager.AddToQueue(performed);
  manager.IntegrateNextOperation(0, 0);
  for (int i = 0; i < 5000 && performed->GetState() == kPreloadQueued; ++i) Thread::Sleep(0.001);
  TestOperation* exclusive = new TestOperation(2, &log);
  exclusive->m_Threaded = false;  // the thread will wait for its integration
  manager.AddToQueue(exclusive);
  for (int i = 0; i < 5000 && exclusive->GetState() == kPreloadQueued; ++i) Thread::Sleep(0.001);
  TestOperation* queued = new TestOperation(3, &log, &gate);
  manager.AddToQueue(queued);
  manager.Stop();
  EXPECT_FALSE(manager.IsLoading());
  EXPECT_TRUE(performed->IsDone());
  EXPECT_TRUE(exclusive->IsDone());
  EXPECT_FALSE(queued->IsDone());
  for (TestOperation* operation : {performed, exclusive, queued}) {
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->Release();
  }
}

// Many scene loads and unloads of mixed priorities, with frames running, then a stop with loads still
// queued. Under the thread sanitizer this checks the hand-over between the two threads.
class PreloadStressTest : public scene_test::SceneTest {};

TEST_F(PreloadStressTest, TwoHundredAsynchronousLoadsAndUnloadsWhileFramesRun) {
  LogCapture quiet;
  Scene* first = Scenes().LoadScene(NamesOf(0), kLoadSceneFirst);
  ASSERT_NE(first, nullptr);
  PreloadManager& manager = GetPreloadManager();
  struct Pending {
    LoadSceneOperation* operation;
    Scene* scene;
  };
  std::vector<Pending> pending;
  int started = 0;
  int unloaded = 0;
  const double deadline = GetMonotonicTimeSeconds() + 120.0;
  while (started < 200 || !pending.empty()) {
    if (started < 200 && pending.size() < 6) {
      Scene* scene = nullptr;
      LoadSceneOperation* operation = Scenes().LoadSceneAsync(NamesOf(1 + started % 2), kLoadSceneAdditive, false, &scene);
      operation->SetPriority(started % 4);
      pending.push_back({operation, scene});
      ++started;
    }
    manager.UpdatePreloading();
    for (size_t i = 0; i < pending.size();) {
      if (!pending[i].operation->IsDone()) {
        ++i;
        continue;
      }
      EXPECT_EQ(pending[i].scene->loadState, kSceneLoaded);
      EXPECT_TRUE(Scenes().UnloadScene(pending[i].scene));
      ++unloaded;
      pending[i].operation->Release();
      pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ASSERT_LT(GetMonotonicTimeSeconds(), deadline) << "loads stopped progressing";
    Thread::Sleep(0.0002);
  }
  EXPECT_EQ(unloaded, 200);
  EXPECT_EQ(Scenes().GetSceneCount(), 1);
  EXPECT_EQ(RootNames(*first).size(), 2u);

  // Stopping with loads queued returns; their scenes go with their operations.
  std::vector<LoadSceneOperation*> queued;
  for (int i = 0; i < 5; ++i) queued.push_back(Scenes().LoadSceneAsync(NamesOf(1), kLoadSceneAdditive, false, nullptr));
  manager.Stop();
  for (LoadSceneOperation* operation : queued) operation->Release();
  for (int i = 0; i < Scenes().GetSceneCount(); ++i) EXPECT_EQ(Scenes().GetSceneAt(i)->loadState, kSceneLoaded);
}

}  // namespace
