#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/TLSAllocator.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Foundation/Threads/ThreadInternal.h"

namespace {

// Collects the console output while alive, so reports can be checked and stay out of the test log.
class CapturedConsole {
 public:
  CapturedConsole() {
    std::lock_guard<std::mutex> lock(TextMutex());
    Text().clear();
    SetConsoleHook(&Hook);
  }
  ~CapturedConsole() { SetConsoleHook(nullptr); }

  std::string Get() const {
    std::lock_guard<std::mutex> lock(TextMutex());
    return Text();
  }

 private:
  static std::mutex& TextMutex() {
    static std::mutex mutex;
    return mutex;
  }
  static std::string& Text() {
    static std::string text;
    return text;
  }
  static int Hook(int /*level*/, const char* format, va_list args) {
    char buffer[2048];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    std::lock_guard<std::mutex> lock(TextMutex());
    Text() += buffer;
    return 0;
  }
};

size_t CountOccurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// Polls the quit flag between short units of work, as engine workers do, until quit is requested or
// it has done iterationLimit units.
struct PollingWorker {
  Thread thread;
  Semaphore started;
  int iterationLimit = INT_MAX;
  std::atomic<int> iterations{0};
  std::atomic<bool> sawQuit{false};
  std::atomic<bool> finished{false};

  static void* Entry(void* data) {
    PollingWorker* self = static_cast<PollingWorker*>(data);
    self->started.Signal();
    while (self->iterations.load() < self->iterationLimit) {
      if (self->thread.IsQuitSignaled()) {
        self->sawQuit = true;
        break;
      }
      Thread::Sleep(0.001);
      ++self->iterations;
    }
    self->finished = true;
    return nullptr;
  }

  void Start(int limit) {
    iterationLimit = limit;
    iterations = 0;
    sawQuit = false;
    finished = false;
    thread.Run(&Entry, this);
    started.WaitForSignal();
  }
};

TEST(ThreadTests, WaitForExitOnANeverStartedThreadReturnsAtOnce) {
  CapturedConsole console;
  Thread thread;
  thread.WaitForExit(true);
  EXPECT_FALSE(thread.IsRunning());
  // Quit is only requested of a running thread.
  EXPECT_FALSE(thread.IsQuitSignaled());
  EXPECT_EQ(console.Get(), "");
}

TEST(ThreadTests, WaitForExitWithoutQuitWaitsForTheEntryToReturnByItself) {
  PollingWorker worker;
  worker.Start(30);
  worker.thread.WaitForExit(false);

  EXPECT_TRUE(worker.finished);
  EXPECT_FALSE(worker.sawQuit);
  EXPECT_EQ(worker.iterations, 30);
  EXPECT_FALSE(worker.thread.IsQuitSignaled());
  EXPECT_FALSE(worker.thread.IsRunning());
}

TEST(ThreadTests, WaitForExitWithQuitStopsAPollingLoop) {
  PollingWorker worker;
  worker.Start(INT_MAX);
  EXPECT_TRUE(worker.thread.IsRunning());

  worker.thread.WaitForExit(true);
  EXPECT_TRUE(worker.sawQuit);
  EXPECT_TRUE(worker.finished);
  EXPECT_FALSE(worker.thread.IsRunning());
}

TEST(ThreadTests, EntryReturningClearsRunningAndTheThreadRunsAgainWithQuitCleared) {
  PollingWorker worker;
  worker.Start(INT_MAX);
  worker.thread.WaitForExit(true);
  ASSERT_TRUE(worker.thread.IsQuitSignaled());

  // The second run must not inherit the quit request of the first.
  worker.Start(5);
  // The thread clears running itself once the entry returns, before anyone joins it; what the entry
  // wrote is visible by then.
  for (int wait = 0; wait < 10000 && worker.thread.IsRunning(); ++wait) Thread::Sleep(0.001);
  EXPECT_FALSE(worker.thread.IsRunning());
  EXPECT_TRUE(worker.finished);
  EXPECT_FALSE(worker.sawQuit);
  EXPECT_EQ(worker.iterations, 5);
  worker.thread.WaitForExit(false);
}

struct SelfJoiner {
  Thread thread;
  Semaphore selfJoinDone;
  Semaphore release;
  std::atomic<bool> finished{false};

  static void* Entry(void* data) {
    SelfJoiner* self = static_cast<SelfJoiner*>(data);
    self->thread.WaitForExit(false);
    self->selfJoinDone.Signal();
    self->release.WaitForSignal();
    // Late enough that an owner's "join" which did not wait would return first.
    Thread::Sleep(0.02);
    self->finished = true;
    return nullptr;
  }
};

TEST(ThreadTests, JoiningItselfIsReportedAndTheOwnerCanStillJoin) {
  CapturedConsole console;
  SelfJoiner joiner;
  joiner.thread.SetName("SelfJoiner");
  joiner.thread.Run(&SelfJoiner::Entry, &joiner);
  joiner.selfJoinDone.WaitForSignal();

  const std::string text = console.Get();
  EXPECT_EQ(CountOccurrences(text, "***Thread 'SelfJoiner' tried to join itself!***"), 1u) << text;
  // The thread is still going and says so.
  EXPECT_TRUE(joiner.thread.IsRunning());

  // The handle survived the self-join, so the owner's join really waits for the thread.
  joiner.release.Signal();
  joiner.thread.WaitForExit(false);
  EXPECT_TRUE(joiner.finished);
  EXPECT_FALSE(joiner.thread.IsRunning());
  EXPECT_EQ(console.Get().find("Error joining threads"), std::string::npos) << console.Get();
}

void* MarkEntered(void* data) {
  static_cast<std::atomic<bool>*>(data)->store(true);
  return nullptr;
}

TEST(ThreadTests, RefusedCreationIsReportedAndLeavesTheThreadStopped) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"HugeStack", "Failed to create thread 'HugeStack': "},
      {nullptr, "Failed to create thread 'unnamed': "},
  };
  // No address space holds a 128 TiB stack.
  const size_t impossibleStack = size_t(1) << 47;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    Thread thread;
    thread.SetName(c.name);
    std::atomic<bool> entered{false};
    CapturedConsole console;
    thread.Run(&MarkEntered, &entered, impossibleStack);
    if (console.Get().find("Failed to create thread") == std::string::npos) {
      thread.WaitForExit();
      GTEST_SKIP() << "this system created a thread with a 128 TiB stack";
    }

    EXPECT_FALSE(thread.IsRunning());
    EXPECT_NE(console.Get().find(c.expected), std::string::npos) << console.Get();
    thread.WaitForExit(true);
    EXPECT_EQ(console.Get().find("Error joining"), std::string::npos) << console.Get();

    // No stale handle was left behind: the same object starts a thread normally afterwards.
    thread.Run(&MarkEntered, &entered);
    thread.WaitForExit();
    EXPECT_TRUE(entered);
  }
}

struct NameProbe {
  char systemName[64] = {};
  static void* Entry(void* data) {
    NameProbe* self = static_cast<NameProbe*>(data);
    pthread_getname_np(pthread_self(), self->systemName, sizeof(self->systemName));
    return nullptr;
  }
};

TEST(ThreadTests, TheSystemSeesAtMostTheFirst15BytesOfTheName) {
  struct Case {
    const char* name;
    const char* systemName;
  };
  const Case cases[] = {
      {"Worker", "Worker"},
      {"FifteenBytesAbc", "FifteenBytesAbc"},
      {"SixteenBytesAbcd", "SixteenBytesAbc"},
      {"AVeryLongThreadNameForTheSystem", "AVeryLongThread"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Thread thread;
    thread.SetName(c.name);
    NameProbe probe;
    thread.Run(&NameProbe::Entry, &probe);
    thread.WaitForExit();
    EXPECT_STREQ(probe.systemName, c.systemName);
    EXPECT_STREQ(thread.GetName(), c.name);
  }
}

struct TempAllocatorProbe {
  bool usable = false;
  bool servedByTempAllocator = false;

  static void* Entry(void* data) {
    TempAllocatorProbe* self = static_cast<TempAllocatorProbe*>(data);
    TLSAllocator<StackAllocator>* temp = GetMemoryManager().GetTempAllocator();
    self->usable = temp->IsUsable();
    void* block = AllocateWithLabel(256, 16, kMemTempAlloc, 0, "", __LINE__);
    self->servedByTempAllocator = block != nullptr && temp->Contains(block);
    FreeWithLabel(block, kMemTempAlloc);
    return nullptr;
  }
};

TEST(ThreadTests, TheEntryRunsWithATemporaryAllocatorThatIsReleasedAfterwards) {
  TLSAllocator<StackAllocator>* temp = GetMemoryManager().GetTempAllocator();
  ASSERT_NE(temp, nullptr);
  const size_t reservedBefore = temp->GetReservedMemorySize();

  TempAllocatorProbe probe;
  Thread thread;
  thread.Run(&TempAllocatorProbe::Entry, &probe);
  thread.WaitForExit();
  EXPECT_TRUE(probe.usable);
  EXPECT_TRUE(probe.servedByTempAllocator);
  // The thread's own block went away with it.
  EXPECT_EQ(temp->GetReservedMemorySize(), reservedBefore);

  // A bare system thread, without the engine's wrapper, has none.
  TempAllocatorProbe bare;
  pthread_t bareThread;
  ASSERT_EQ(pthread_create(&bareThread, nullptr, &TempAllocatorProbe::Entry, &bare), 0);
  pthread_join(bareThread, nullptr);
  EXPECT_FALSE(bare.usable);
}

TEST(ThreadTests, SchedulingPriorityTargets) {
  struct Case {
    int priority;
    int minimum;
    int maximum;
    int defaultPriority;
    int expected;
  };
  const Case cases[] = {
      {kLowestPriority, 1, 99, 5, 1},
      {kBelowNormalPriority, 1, 99, 5, 3},
      {kNormalPriority, 1, 99, 5, 5},
      {3, 1, 99, 5, 1},  // not a named priority: treated as the lowest
      {kHighestPriority, 1, 99, 5, 99},
      {-1, 1, 99, 5, 1},
      {5, 1, 99, 5, 1},
      {kBelowNormalPriority, 0, 10, 3, 1},
      // The halving truncates toward zero: a default below the minimum gives the minimum, not one less.
      {kBelowNormalPriority, 1, 99, 0, 1},
      {kBelowNormalPriority, -20, 19, -5, -13},
      // The time-sharing policy has a single level.
      {kLowestPriority, 0, 0, 0, 0},
      {kBelowNormalPriority, 0, 0, 0, 0},
      {kHighestPriority, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComputeSchedulingPriority(static_cast<ThreadPriority>(c.priority), c.minimum, c.maximum,
                                        c.defaultPriority),
              c.expected)
        << "priority " << c.priority << " in [" << c.minimum << ", " << c.maximum << "], default "
        << c.defaultPriority;
  }
}

TEST(ThreadTests, SetPriorityOnAStoppedThreadOnlyStoresIt) {
  Thread thread;
  thread.SetPriority(kHighestPriority);
  EXPECT_EQ(thread.GetPriority(), kHighestPriority);
  thread.SetPriority(kLowestPriority);
  EXPECT_EQ(thread.GetPriority(), kLowestPriority);
  EXPECT_FALSE(thread.IsRunning());
}

int CurrentRealTimePriority(pthread_t thread) {
  int policy = 0;
  sched_param parameters{};
  if (pthread_getschedparam(thread, &policy, &parameters) != 0 || policy != SCHED_RR) return -1;
  return parameters.sched_priority;
}

// Real-time round-robin scheduling, unlike the time-sharing default, has distinct levels, so what a
// Thread applies can be read back. A thread started from a round-robin thread inherits its policy and
// level, which then are its default priority.
constexpr int kParentRealTimePriority = 5;

bool EnterRealTimeScheduling() {
  sched_param parameters{};
  parameters.sched_priority = kParentRealTimePriority;
  return pthread_setschedparam(pthread_self(), SCHED_RR, &parameters) == 0;
}

struct PriorityOnRunProbe {
  ThreadPriority requested = kNormalPriority;
  bool permitted = false;
  int applied = -1;
  Semaphore runReturned;

  static void* Child(void* data) {
    PriorityOnRunProbe* self = static_cast<PriorityOnRunProbe*>(data);
    // Run applies the priority after the system thread exists; read it only once Run is done.
    self->runReturned.WaitForSignal();
    self->applied = CurrentRealTimePriority(pthread_self());
    return nullptr;
  }

  static void* Parent(void* data) {
    PriorityOnRunProbe* self = static_cast<PriorityOnRunProbe*>(data);
    self->permitted = EnterRealTimeScheduling();
    if (!self->permitted) return nullptr;
    Thread child;
    child.SetPriority(self->requested);
    child.Run(&Child, self);
    self->runReturned.Signal();
    child.WaitForExit();
    return nullptr;
  }
};

TEST(ThreadTests, RunAppliesThePriorityStoredBeforehand) {
  const int minimum = sched_get_priority_min(SCHED_RR);
  const int maximum = sched_get_priority_max(SCHED_RR);
  struct Case {
    int priority;
    int expected;
  };
  const Case cases[] = {
      {kLowestPriority, minimum},
      {kBelowNormalPriority, minimum + (kParentRealTimePriority - minimum) / 2},
      {kNormalPriority, kParentRealTimePriority},
      {3, minimum},
      {kHighestPriority, maximum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priority);
    PriorityOnRunProbe probe;
    probe.requested = static_cast<ThreadPriority>(c.priority);
    Thread parent;
    parent.Run(&PriorityOnRunProbe::Parent, &probe);
    parent.WaitForExit();
    if (!probe.permitted) GTEST_SKIP() << "no permission for real-time scheduling";
    EXPECT_EQ(probe.applied, c.expected);
  }
}

struct RunningPriorityProbe {
  bool permitted = false;
  int afterSameValue = -1;
  int afterNewValue = -1;
  pthread_t childID{};
  Semaphore childReady;
  Semaphore childRelease;

  static void* Child(void* data) {
    RunningPriorityProbe* self = static_cast<RunningPriorityProbe*>(data);
    self->childID = pthread_self();
    self->childReady.Signal();
    self->childRelease.WaitForSignal();
    return nullptr;
  }

  static void* Parent(void* data) {
    RunningPriorityProbe* self = static_cast<RunningPriorityProbe*>(data);
    self->permitted = EnterRealTimeScheduling();
    if (!self->permitted) return nullptr;
    Thread child;
    child.Run(&Child, self);
    self->childReady.WaitForSignal();

    // Moved behind the Thread's back: re-applying "normal" would bring it back to the default.
    sched_param parameters{};
    parameters.sched_priority = kParentRealTimePriority + 2;
    pthread_setschedparam(self->childID, SCHED_RR, &parameters);
    child.SetPriority(kNormalPriority);
    self->afterSameValue = CurrentRealTimePriority(self->childID);

    child.SetPriority(kBelowNormalPriority);
    self->afterNewValue = CurrentRealTimePriority(self->childID);

    self->childRelease.Signal();
    child.WaitForExit();
    return nullptr;
  }
};

TEST(ThreadTests, SetPriorityOnARunningThreadAppliesOnlyAChangedValue) {
  RunningPriorityProbe probe;
  Thread parent;
  parent.Run(&RunningPriorityProbe::Parent, &probe);
  parent.WaitForExit();
  if (!probe.permitted) GTEST_SKIP() << "no permission for real-time scheduling";

  const int minimum = sched_get_priority_min(SCHED_RR);
  EXPECT_EQ(probe.afterSameValue, kParentRealTimePriority + 2);
  EXPECT_EQ(probe.afterNewValue, minimum + (kParentRealTimePriority - minimum) / 2);
}

TEST(ThreadTests, SleepSplitsIntoWholeSecondsAndMicroseconds) {
  struct Case {
    double seconds;
    int64_t wholeSeconds;
    int64_t nanoseconds;
  };
  const Case cases[] = {
      {1.5, 1, 500000000},
      {0.0000005, 0, 0},  // below a microsecond: dropped
      {0.0000015, 0, 1000},
      {0.0, 0, 0},
      {2.25, 2, 250000000},
      // The float rounds this up to 33; the nanoseconds must not come out negative.
      {32.9999985, 32, 999999000},
      // Past 2^24 the float lies more than a second below; the excess carries into the seconds.
      {16777217.0, 16777217, 0},
      {16777219.5, 16777219, 500000000},
  };
  for (const Case& c : cases) {
    const SleepDuration duration = SplitSleepDuration(c.seconds);
    EXPECT_EQ(duration.seconds, c.wholeSeconds) << c.seconds;
    EXPECT_EQ(duration.nanoseconds, c.nanoseconds) << c.seconds;
  }
}

TEST(ThreadTests, SleepRequestsThatDoNotSleepOrStayValid) {
  // Negative durations floor to negative seconds, which mean "do not sleep".
  for (double seconds : {-0.5, -1.0, -2.0, -1e20, -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_LT(SplitSleepDuration(seconds).seconds, 0) << seconds;
  }
  // Absurdly long requests stay a valid (very long) sleep rather than an invalid one.
  for (double seconds : {1e15, std::numeric_limits<double>::infinity()}) {
    const SleepDuration duration = SplitSleepDuration(seconds);
    EXPECT_GT(duration.seconds, 0) << seconds;
    EXPECT_GE(duration.nanoseconds, 0) << seconds;
    EXPECT_LT(duration.nanoseconds, 1000000000) << seconds;
  }
}

TEST(ThreadTests, SleepLastsAtLeastTheRequest) {
  const uint64_t before = GetAbsoluteTimeTicks();
  Thread::Sleep(0.02);
  EXPECT_GE(TicksToNanoseconds(GetAbsoluteTimeTicks() - before), 20000000u);
}

}  // namespace
