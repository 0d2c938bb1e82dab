// The delayed-call queue: which run of a simulated frame each kind of call lands in, due-time and
// queue order, repeating calls, calls whose object has gone, cancelling, changes made to the queue by
// callbacks while it is being walked, and what the manager's destruction does with pending calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "ObjectTestHelpers.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"
#include "Runtime/Objects/Lifecycle/FrameClock.h"
#include "Runtime/Objects/ManagerContext.h"

namespace {

class DelayedCallTest;

// The user data of most calls: names the call in the log and counts what happened to it.
struct Probe {
  DelayedCallTest* test = nullptr;
  std::string name;
  int runs = 0;
  int cleanups = 0;
  Object* lastObject = nullptr;
  // Work a callback does on the queue while it is being walked.
  void (*action)(Probe& self) = nullptr;
};

class DelayedCallTest : public ::testing::Test {
 public:
  void SetUp() override {
    GetFrameClock() = FrameClock();
    NewManager();
    ASSERT_NE(m_Manager, nullptr);
    m_Owner = NewOwner();
  }

  void NewManager() {
    m_Manager = static_cast<DelayedCallManager*>(
        ProduceObject(kClassIDDelayedCallManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotDelayedCallManager, m_Manager);
  }

  void TearDown() override {
    DestroyManager();
    GetFrameClock() = FrameClock();
  }

  void DestroyManager() {
    if (m_Manager != nullptr) DestroySingleObject(m_Manager);
    m_Manager = nullptr;
  }

  Object* NewOwner() { return m_Objects.Add(NewRegisteredObject<EditorExtension>()); }
  void DestroyOwner(Object* object) {
    m_Objects.Forget(object);
    DestroySingleObject(object);
  }

  Probe& NewProbe(const std::string& name) {
    Probe& probe = m_Probes.emplace_back();
    probe.test = this;
    probe.name = name;
    return probe;
  }

  static void Record(Object* object, void* userData) {
    Probe& probe = *static_cast<Probe*>(userData);
    ++probe.runs;
    probe.lastObject = object;
    probe.test->m_Log.push_back(probe.test->m_Point + ":" + probe.name);
    if (probe.action != nullptr) probe.action(probe);
  }
  static void CountCleanup(void* userData) { ++static_cast<Probe*>(userData)->cleanups; }

  // Queues a recording call owned by m_Owner.
  Probe& Queue(const std::string& name, int32_t flags, float delay, float rate = 0.0f) {
    Probe& probe = NewProbe(name);
    m_Manager->CallDelayed(&Record, m_Owner->GetInstanceID(), &probe, &CountCleanup, flags, delay, rate);
    return probe;
  }

  void RunPoint(const char* point, int mask) {
    m_Point = point;
    m_Manager->Update(mask);
  }

  // One frame in the player loop's order. A finished scene load is integrated by the preload manager,
  // which runs before input is read.
  void SimulateFrame(double frameTime, int fixedSteps, double fixedStep, bool sceneLoaded) {
    FrameClock& clock = GetFrameClock();
    if (sceneLoaded) RunPoint("scene", kDelayedCallSceneLoaded);
    RunPoint("early", kDelayedCallEarlyFrame);
    ++clock.frameCount;
    clock.frameTime = frameTime;
    for (int step = 1; step <= fixedSteps; ++step) {
      clock.inFixedStep = true;
      clock.fixedStepTime += fixedStep;
      RunPoint(("fixed" + std::to_string(step)).c_str(), kDelayedCallFixedStep);
      clock.inFixedStep = false;
    }
    RunPoint("update", kDelayedCallFrame);
    RunPoint("late", kDelayedCallFrame);
    RunPoint("end", kDelayedCallEndOfFrame);
  }

  DelayedCallManager* m_Manager = nullptr;
  Object* m_Owner = nullptr;
  ScopedObjects m_Objects;
  std::deque<Probe> m_Probes;
  std::vector<std::string> m_Log;
  std::string m_Point;
};

using Log = std::vector<std::string>;

// The class and its manager slot.

TEST_F(DelayedCallTest, IsProducedAsClass98AndReachedThroughSlot8UntilDestroyed) {
  EXPECT_EQ(m_Manager->GetClassID(), 98);
  EXPECT_EQ(m_Manager->GetCachedClassID(), 98);
  EXPECT_STREQ(m_Manager->GetName(), "DelayedCallManager");
  EXPECT_EQ(Object::GetSuperClassID(kClassIDDelayedCallManager), kClassIDGlobalGameManager);
  const ClassRecord* record = FindClassRecord(kClassIDDelayedCallManager);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(record->isAbstract);
  EXPECT_EQ(record->size, static_cast<int>(sizeof(DelayedCallManager)));

  EXPECT_EQ(GetDelayedCallManager(), m_Manager);
  DestroyManager();
  EXPECT_EQ(GetDelayedCallManager(), nullptr);
}

// Modes and the frame.

TEST_F(DelayedCallTest, EachModeRunsAtItsPointOfTheFrameInDueOrder) {
  LogCapture capture;
  // Queued in frame 0 at time 0; frame 1 ends at 1.0 with fixed steps at 0.5 and 1.0.
  Queue("scene", kDelayedCallSceneLoaded, 0.0f);
  Queue("early", kDelayedCallEarlyFrame, 0.0f);
  Queue("fixed", kDelayedCallFixedStep, 0.0f);
  Queue("frame", kDelayedCallFrame, 0.0f);
  Queue("endOfFrame", kDelayedCallEndOfFrame, -1.0f);
  // How a newly enabled behaviour's start is queued: the first of the three points takes it.
  Queue("start", 7, -10.0f);
  // Due at once, but its frame gate keeps it out of the early run that precedes the time update.
  Queue("nextFrame", kDelayedCallFrame | kDelayedCallEarlyFrame | kDelayedCallNextFrame, 0.0f);
  Queue("fixedAt0.75", kDelayedCallFixedStep | kDelayedCallFrame, 0.75f);
  Queue("frameAt0.75", kDelayedCallFrame, 0.75f);
  Queue("frameAt2", kDelayedCallFrame, 2.0f);

  SimulateFrame(1.0, 2, 0.5, true);
  EXPECT_EQ(m_Log, (Log{"scene:scene", "early:start", "early:early", "fixed1:fixed", "fixed2:fixedAt0.75",
                        "update:frame", "update:nextFrame", "update:frameAt0.75", "end:endOfFrame"}));

  m_Log.clear();
  SimulateFrame(2.0, 2, 0.5, true);
  EXPECT_EQ(m_Log, (Log{"update:frameAt2"}));
  for (const Probe& probe : m_Probes) {
    EXPECT_EQ(probe.runs, 1) << probe.name;
    EXPECT_EQ(probe.cleanups, 1) << probe.name;
    EXPECT_EQ(probe.lastObject, m_Owner) << probe.name;
  }
  EXPECT_EQ(capture.All(), "");
}

TEST_F(DelayedCallTest, TimeBaseFollowsTheTimeFlags) {
  struct Case {
    const char* name;
    int32_t flags;
    double fixedStepTime;
    double frameTime;
    bool inFixedStep;
    double due;  // with a delay of 0.5
  };
  const Case cases[] = {
      {"fixed step time", 1, 5.0, 8.0, false, 5.5},
      {"frame time", 2, 5.0, 8.0, true, 8.5},
      {"smaller of both, fixed", 3, 5.0, 8.0, false, 5.5},
      {"smaller of both, frame", 3, 9.0, 8.0, false, 8.5},
      {"current time in the fixed-step loop", 4, 5.0, 8.0, true, 5.5},
      {"current time outside it", 4, 5.0, 8.0, false, 8.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameClock& clock = GetFrameClock();
    clock = FrameClock();
    clock.fixedStepTime = c.fixedStepTime;
    clock.frameTime = c.frameTime;
    clock.inFixedStep = c.inFixedStep;
    Probe& probe = Queue(c.name, c.flags, 0.5f);

    clock.inFixedStep = false;
    clock.frameTime = c.due - 0.001;
    m_Manager->Update(0x7F);
    EXPECT_EQ(probe.runs, 0);
    clock.frameTime = c.due;
    m_Manager->Update(0x7F);
    EXPECT_EQ(probe.runs, 1);
  }
}

TEST_F(DelayedCallTest, EqualDueTimesRunInQueueOrderAndEarlierDueTimesFirst) {
  GetFrameClock().frameTime = 3.0;
  Queue("late", kDelayedCallFrame, 0.5f);
  Queue("a", kDelayedCallFrame, 0.0f);
  Queue("b", kDelayedCallFrame, 0.0f);
  Queue("first", kDelayedCallFrame, -2.0f);
  Queue("c", kDelayedCallFrame, 0.0f);
  GetFrameClock().frameTime = 4.0;
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(m_Log, (Log{"update:first", "update:a", "update:b", "update:c", "update:late"}));
}

TEST_F(DelayedCallTest, CallsQueuedAtDifferentTimesForOneDueTimeKeepQueueOrder) {
  // One call queued ahead of its due time, the others once that time has come.
  GetFrameClock().frameTime = 3.0;
  Queue("early", kDelayedCallFrame, 1.0f);
  GetFrameClock().frameTime = 4.0;
  Queue("now", kDelayedCallFrame, 0.0f);
  Queue("before", kDelayedCallFrame, -0.5f);
  Queue("nowAgain", kDelayedCallFrame, 0.0f);
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(m_Log, (Log{"update:before", "update:early", "update:now", "update:nowAgain"}));

  // Two calls of one past due time with a call of a later one queued between them.
  m_Log.clear();
  GetFrameClock().frameTime = 4.5;
  Queue("past1", kDelayedCallFrame, -0.5f);
  Queue("present", kDelayedCallFrame, 0.0f);
  Queue("past2", kDelayedCallFrame, -0.5f);
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(m_Log, (Log{"update:past1", "update:past2", "update:present"}));
}

TEST_F(DelayedCallTest, ACatchingUpRepeatingCallInterleavesWithTheOtherDueCalls) {
  // Alone, and with a call queued far ahead that is not due during the run.
  for (const bool farCall : {false, true}) {
    SCOPED_TRACE(farCall ? "with a call far ahead" : "alone");
    m_Log.clear();
    GetFrameClock().frameTime = 10.0;
    Probe& repeat = Queue("r", kDelayedCallFrame, -1.0f, 0.25f);
    Queue("d1", kDelayedCallFrame, -0.6f);
    Queue("d2", kDelayedCallFrame, -0.1f);
    if (farCall) Queue("far", kDelayedCallFrame, 5.0f);
    RunPoint("u", kDelayedCallFrame);
    EXPECT_EQ(m_Log, (Log{"u:r", "u:r", "u:d1", "u:r", "u:r", "u:d2", "u:r"}));
    EXPECT_EQ(repeat.cleanups, 0);
    m_Manager->CancelCallDelayed(m_Owner->GetInstanceID(), &Record, nullptr, nullptr);
  }
}

TEST_F(DelayedCallTest, ACallLeftWaitingAheadOfRequeuedOnesKeepsEveryoneInOrder) {
  // The end-of-frame call is due but its pass never comes; behind it two calls queue their next ones in
  // every run, for many runs.
  Probe& waiting = Queue("waiting", kDelayedCallEndOfFrame, -1.0f);
  Probe& first = Queue("first", kDelayedCallFrame, 0.0f);
  Probe& second = Queue("second", kDelayedCallFrame, 0.0f);
  const auto requeue = [](Probe& self) {
    GetDelayedCallManager()->CallDelayed(&Record, self.test->m_Owner->GetInstanceID(), &self, &CountCleanup,
                                         kDelayedCallFrame, 0.0f, 0.0f);
  };
  first.action = requeue;
  second.action = requeue;
  constexpr int kRuns = 300;
  for (int run = 0; run < kRuns; ++run) RunPoint("u", kDelayedCallFrame);
  ASSERT_EQ(m_Log.size(), 2u * kRuns);
  for (int run = 0; run < kRuns; ++run) {
    EXPECT_EQ(m_Log[2 * run], "u:first") << run;
    EXPECT_EQ(m_Log[2 * run + 1], "u:second") << run;
  }
  EXPECT_EQ(first.cleanups, kRuns);
  EXPECT_EQ(waiting.runs, 0);
  RunPoint("end", kDelayedCallEndOfFrame);
  EXPECT_EQ(waiting.runs, 1);
  EXPECT_EQ(waiting.cleanups, 1);
}

TEST_F(DelayedCallTest, CallsOfOneDueTimeKeepQueueOrderAcrossBothLanesAndTheLanesGrowth) {
  // Each step sets the clock and queues one call on a new manager; the run at the end visits them by due
  // time, then in queuing order. The due lane takes calls due when queued and not below its last (its
  // first call makes its first slots, the seventeenth more); the others, queued ahead of their time or
  // below the last, go to the later lane.
  struct Step {
    double time;
    std::string name;
    float delay;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Log expected;
  };
  Case grown{"appends through the lane's growth behind a call queued ahead", {{0.0, "w", 0.0f}, {1.0, "ahead", 1.0f}},
             {"u:w", "u:ahead"}};
  for (int i = 0; i < 20; ++i) {
    grown.steps.push_back({2.0, "n" + std::to_string(i), 0.0f});
    grown.expected.push_back("u:n" + std::to_string(i));
  }
  const Case cases[] = {
      {"a call queued ahead of its time between two appends",
       {{4.0, "a1", 0.0f}, {4.0, "x", 0.5f}, {4.5, "a2", 0.0f}, {4.5, "y", -0.5f}, {4.5, "a3", 0.0f}},
       {"u:a1", "u:y", "u:x", "u:a2", "u:a3"}},
      {"two calls ahead of their time, appends after each",
       {{0.0, "w", 0.0f}, {1.0, "x1", 2.0f}, {2.0, "x2", 1.0f}, {3.0, "a1", 0.0f}, {3.0, "b1", -1.0f}, {3.0, "a2", 0.0f}},
       {"u:w", "u:b1", "u:x1", "u:x2", "u:a1", "u:a2"}},
      grown,
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DestroyManager();
    NewManager();
    m_Log.clear();
    for (const Step& step : c.steps) {
      GetFrameClock().frameTime = step.time;
      Queue(step.name, kDelayedCallFrame, step.delay);
    }
    RunPoint("u", kDelayedCallFrame);
    EXPECT_EQ(m_Log, c.expected);
    EXPECT_FALSE(m_Manager->HasDelayedCall(m_Owner->GetInstanceID(), &Record, nullptr, nullptr));
  }
}

TEST_F(DelayedCallTest, ADueCallOfAnotherModeStaysQueuedWithoutBlockingLaterCalls) {
  Probe& endOfFrame = Queue("endOfFrame", kDelayedCallEndOfFrame, -1.0f);
  Queue("frame", kDelayedCallFrame, 0.0f);
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(m_Log, (Log{"update:frame"}));
  EXPECT_EQ(endOfFrame.runs, 0);
  EXPECT_TRUE(m_Manager->HasDelayedCall(m_Owner->GetInstanceID(), &Record, nullptr, nullptr));
  RunPoint("end", kDelayedCallEndOfFrame);
  EXPECT_EQ(endOfFrame.runs, 1);
}

// Repeating calls.

TEST_F(DelayedCallTest, ARepeatingCallCatchesUpWithinOneRunAndStaysDueOneRateAfterNow) {
  GetFrameClock().frameTime = 10.0;
  Probe& probe = Queue("repeat", kDelayedCallFrame, -1.0f, 0.25f);
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(probe.runs, 5);
  EXPECT_EQ(probe.cleanups, 0);

  GetFrameClock().frameTime = 10.24;
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(probe.runs, 5);
  GetFrameClock().frameTime = 10.25;
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(probe.runs, 6);

  m_Manager->CancelCallDelayed(m_Owner->GetInstanceID(), &Record, nullptr, nullptr);
  EXPECT_EQ(probe.cleanups, 1);
  GetFrameClock().frameTime = 20.0;
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(probe.runs, 6);
}

TEST_F(DelayedCallTest, RepeatingCallsRunAsOftenAsTheirRateAndFlagsAllow) {
  struct Case {
    const char* name;
    int32_t flags;
    float delay;
    float rate;
    int firstRun;       // frame 1
    int secondRun;      // frame 1 again, same time
    int nextFrameRun;   // frame 2, same time
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"behind by four rates", kDelayedCallFrame, -1.0f, 0.25f, 5, 0, 0},
      {"next frame: once per frame", kDelayedCallFrame | kDelayedCallNextFrame, -1.0f, 0.25f, 1, 0, 1},
      {"negative rate stays due", kDelayedCallFrame, 0.0f, -1.0f, 1, 1, 1},
      {"negative rate with next frame", kDelayedCallFrame | kDelayedCallNextFrame, 0.0f, -1.0f, 1, 0, 1},
      // The rate cannot move a due time of 10: without a guard the run would never end.
      {"rate below the due time's precision", kDelayedCallFrame, 0.0f, 1e-30f, 1, 1, 1},
      {"smallest subnormal rate", kDelayedCallFrame, 0.0f, std::numeric_limits<float>::denorm_min(), 1, 1, 1},
      {"infinitely early", kDelayedCallFrame, -std::numeric_limits<float>::infinity(), 1.0f, 1, 1, 1},
      {"NaN rate", kDelayedCallFrame, 0.0f, nan, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameClock& clock = GetFrameClock();
    clock = FrameClock();
    clock.frameTime = 10.0;
    Probe& probe = NewProbe(c.name);
    const int32_t owner = m_Owner->GetInstanceID();
    m_Manager->CallDelayed(&Record, owner, &probe, &CountCleanup, c.flags, c.delay, c.rate);

    clock.frameCount = 1;
    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(probe.runs, c.firstRun);
    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(probe.runs, c.firstRun + c.secondRun);
    clock.frameCount = 2;
    m_Manager->Update(kDelayedCallFrame);
    EXPECT_EQ(probe.runs, c.firstRun + c.secondRun + c.nextFrameRun);

    EXPECT_EQ(probe.cleanups, 0);
    m_Manager->CancelCallDelayed(owner, &Record, nullptr, nullptr);
    EXPECT_EQ(probe.cleanups, 1);
  }
}

TEST_F(DelayedCallTest, ZeroRatesOfEitherSignRunOnce) {
  for (const float rate : {0.0f, -0.0f}) {
    SCOPED_TRACE(std::signbit(rate) ? "-0" : "+0");
    GetFrameClock().frameTime = 10.0;
    Probe& probe = Queue("once", kDelayedCallFrame, -1.0f, rate);
    RunPoint("update", kDelayedCallFrame);
    RunPoint("update", kDelayedCallFrame);
    EXPECT_EQ(probe.runs, 1);
    EXPECT_EQ(probe.cleanups, 1);
    EXPECT_FALSE(m_Manager->HasDelayedCall(m_Owner->GetInstanceID(), &Record, nullptr, nullptr));
  }
}

// Objects that are gone.

// User data on the heap, so that a clean-up that runs twice or never shows under the address sanitizer.
int gHeapCallbacks = 0;
int gHeapCleanups = 0;
void HeapCallback(Object*, void*) { ++gHeapCallbacks; }
void FreeHeapName(void* userData) {
  ++gHeapCleanups;
  delete[] static_cast<char*>(userData);
}
char* NewHeapName(const char* name) {
  char* copy = new char[std::strlen(name) + 1];
  std::strcpy(copy, name);
  return copy;
}

TEST_F(DelayedCallTest, CallsOfObjectsThatAreGoneOnlyRunTheirCleanUp) {
  gHeapCallbacks = gHeapCleanups = 0;
  Object* doomed = NewOwner();
  const int32_t doomedID = doomed->GetInstanceID();
  m_Manager->CallDelayed(&HeapCallback, doomedID, NewHeapName("single"), &FreeHeapName, kDelayedCallFrame, 1.0f, 0.0f);
  m_Manager->CallDelayed(&HeapCallback, doomedID, NewHeapName("repeat"), &FreeHeapName, kDelayedCallFrame, 1.0f, 0.5f);
  m_Manager->CallDelayed(&HeapCallback, 0, NewHeapName("no object"), &FreeHeapName, kDelayedCallFrame, 0.0f, 0.0f);
  Probe& alive = Queue("alive", kDelayedCallFrame, 1.0f);
  DestroyOwner(doomed);

  RunPoint("update", kDelayedCallFrame);  // the no-object call is due, the others are not
  EXPECT_EQ(gHeapCleanups, 1);
  GetFrameClock().frameTime = 1.0;
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(gHeapCallbacks, 0);
  EXPECT_EQ(gHeapCleanups, 3);
  EXPECT_EQ(m_Log, (Log{"update:alive"}));
  EXPECT_EQ(alive.cleanups, 1);
  EXPECT_FALSE(m_Manager->HasDelayedCall(doomedID, &HeapCallback, nullptr, nullptr));
}

TEST_F(DelayedCallTest, AnObjectDestroyedByAnEarlierCallbackOfTheSameRunLosesItsCall) {
  Object* doomed = NewOwner();
  Probe& killer = Queue("killer", kDelayedCallFrame, 0.0f);
  static Object* sDoomed;
  sDoomed = doomed;
  killer.action = [](Probe& self) {
    self.test->m_Objects.Forget(sDoomed);
    DestroySingleObject(sDoomed);
  };
  Probe& victim = NewProbe("victim");
  m_Manager->CallDelayed(&Record, doomed->GetInstanceID(), &victim, &CountCleanup, kDelayedCallFrame, 0.0f, 0.0f);
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(m_Log, (Log{"update:killer"}));
  EXPECT_EQ(victim.runs, 0);
  EXPECT_EQ(victim.cleanups, 1);
}

// An owner found by an earlier run is not trusted after it is gone, whether it went between runs or
// during a run, right after one of its own calls found it.
TEST_F(DelayedCallTest, AnOwnerFoundByAnEarlierCallLosesItsLaterCallsOnceDestroyed) {
  for (const bool duringRun : {false, true}) {
    SCOPED_TRACE(duringRun);
    Object* doomed = NewOwner();
    const int32_t doomedID = doomed->GetInstanceID();
    Probe& first = NewProbe("first");
    m_Manager->CallDelayed(&Record, doomedID, &first, &CountCleanup, kDelayedCallFrame, 0.0f, 0.0f);
    RunPoint("update", kDelayedCallFrame);
    ASSERT_EQ(first.runs, 1);
    ASSERT_EQ(first.lastObject, doomed);

    static Object* sDoomed;
    sDoomed = doomed;
    Probe& killer = NewProbe("killer");
    killer.action = [](Probe& self) {
      self.test->m_Objects.Forget(sDoomed);
      DestroySingleObject(sDoomed);
    };
    Probe& victim = NewProbe("victim");
    if (duringRun) {
      m_Manager->CallDelayed(&Record, doomedID, &killer, &CountCleanup, kDelayedCallFrame, 0.0f, 0.0f);
    } else {
      m_Objects.Forget(doomed);
      DestroySingleObject(doomed);
    }
    m_Manager->CallDelayed(&Record, doomedID, &victim, &CountCleanup, kDelayedCallFrame, 0.0f, 0.0f);
    RunPoint("update", kDelayedCallFrame);
    EXPECT_EQ(killer.runs, duringRun ? 1 : 0);
    EXPECT_EQ(victim.runs, 0);
    EXPECT_EQ(victim.cleanups, 1);
  }
}

// Cancelling.

bool SameName(void* callUserData, void* matchData) {
  return static_cast<Probe*>(callUserData)->name == static_cast<const char*>(matchData);
}

TEST_F(DelayedCallTest, CancellingSelectsByObjectCallbackAndUserData) {
  Object* other = NewOwner();
  const int32_t owner = m_Owner->GetInstanceID();
  Probe& fire = Queue("Fire", kDelayedCallFrame, 1.0f, 1.0f);
  Probe& fireAgain = Queue("Fire", kDelayedCallFrame, 2.0f);
  Probe& reload = Queue("Reload", kDelayedCallFrame, 1.0f);
  Probe& otherFire = NewProbe("Fire");
  m_Manager->CallDelayed(&Record, other->GetInstanceID(), &otherFire, &CountCleanup, kDelayedCallFrame, 1.0f, 0.0f);

  char fireName[] = "Fire";
  char missing[] = "Missing";
  EXPECT_TRUE(m_Manager->HasDelayedCall(owner, &Record, &SameName, fireName));
  EXPECT_FALSE(m_Manager->HasDelayedCall(owner, &Record, &SameName, missing));
  EXPECT_FALSE(m_Manager->HasDelayedCall(owner, &HeapCallback, nullptr, nullptr));

  m_Manager->CancelCallDelayed(owner, &Record, &SameName, fireName);
  EXPECT_EQ(fire.cleanups, 1);
  EXPECT_EQ(fireAgain.cleanups, 1);
  EXPECT_EQ(reload.cleanups, 0);
  EXPECT_EQ(otherFire.cleanups, 0);
  EXPECT_FALSE(m_Manager->HasDelayedCall(owner, &Record, &SameName, fireName));
  EXPECT_TRUE(m_Manager->HasDelayedCall(other->GetInstanceID(), &Record, &SameName, fireName));

  GetFrameClock().frameTime = 5.0;
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(fire.runs + fireAgain.runs, 0);
  EXPECT_EQ(reload.runs, 1);
  EXPECT_EQ(otherFire.runs, 1);
}

// Two callbacks with different bodies, so that no code folding gives them one address.
int gStepA = 0;
int gStepB = 0;
void StepA(Object*, void*) { ++gStepA; }
void StepB(Object*, void*) { gStepB += 2; }

TEST_F(DelayedCallTest, CancellingTwoCallbacksAtOnceLeavesOtherCallbacksAndObjects) {
  Object* other = NewOwner();
  const int32_t owner = m_Owner->GetInstanceID();
  Probe& a = NewProbe("a");
  Probe& b = NewProbe("b");
  Probe& kept = NewProbe("kept");
  Probe& otherA = NewProbe("otherA");
  m_Manager->CallDelayed(&StepA, owner, &a, &CountCleanup, kDelayedCallFrame, 0.0f, 0.0f);
  m_Manager->CallDelayed(&StepB, owner, &b, &CountCleanup, kDelayedCallFrame, 0.0f, 0.0f);
  m_Manager->CallDelayed(&Record, owner, &kept, &CountCleanup, kDelayedCallFrame, 0.0f, 0.0f);
  m_Manager->CallDelayed(&StepA, other->GetInstanceID(), &otherA, &CountCleanup, kDelayedCallFrame, 0.0f, 0.0f);

  m_Manager->CancelCallDelayed2(owner, &StepA, &StepB);
  EXPECT_EQ(a.cleanups, 1);
  EXPECT_EQ(b.cleanups, 1);
  EXPECT_EQ(kept.cleanups, 0);
  EXPECT_EQ(otherA.cleanups, 0);
  EXPECT_FALSE(m_Manager->HasDelayedCall(owner, &StepA, nullptr, nullptr));
  EXPECT_TRUE(m_Manager->HasDelayedCall(owner, &Record, nullptr, nullptr));
  EXPECT_TRUE(m_Manager->HasDelayedCall(other->GetInstanceID(), &StepA, nullptr, nullptr));
}

// Changes made by callbacks during a run.

TEST_F(DelayedCallTest, CancellingTheNextEntryFromACallbackContinuesWithTheOneAfterIt) {
  Probe& first = Queue("first", kDelayedCallFrame, 0.0f);
  Probe& second = Queue("second", kDelayedCallFrame, 0.0f);
  Queue("third", kDelayedCallFrame, 0.0f);
  first.action = [](Probe& self) {
    char name[] = "second";
    GetDelayedCallManager()->CancelCallDelayed(self.test->m_Owner->GetInstanceID(), &Record, &SameName, name);
  };
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(m_Log, (Log{"update:first", "update:third"}));
  EXPECT_EQ(second.runs, 0);
  EXPECT_EQ(second.cleanups, 1);
}

TEST_F(DelayedCallTest, CallsQueuedByACallbackWaitForALaterRun) {
  Probe& parent = Queue("parent", kDelayedCallFrame, 0.0f);
  parent.action = [](Probe& self) {
    // A copy of the parent with no action, queued twice: same point, and not before the next frame.
    DelayedCallTest* test = self.test;
    Probe& child = test->NewProbe("child");
    GetDelayedCallManager()->CallDelayed(&Record, test->m_Owner->GetInstanceID(), &child, &CountCleanup,
                                         kDelayedCallFrame, 0.0f, 0.0f);
    Probe& nextFrame = test->NewProbe("nextFrame");
    GetDelayedCallManager()->CallDelayed(&Record, test->m_Owner->GetInstanceID(), &nextFrame, &CountCleanup,
                                         kDelayedCallFrame | kDelayedCallNextFrame, 0.0f, 0.0f);
  };
  SimulateFrame(0.0, 0, 0.02, false);
  EXPECT_EQ(m_Log, (Log{"update:parent", "late:child"}));
  m_Log.clear();
  SimulateFrame(0.0, 0, 0.02, false);
  EXPECT_EQ(m_Log, (Log{"update:nextFrame"}));
}

TEST_F(DelayedCallTest, ACallThatRequeuesItselfRunsOncePerRun) {
  Probe& echo = Queue("echo", kDelayedCallFrame, 0.0f);
  echo.action = [](Probe& self) {
    GetDelayedCallManager()->CallDelayed(&Record, self.test->m_Owner->GetInstanceID(), &self, &CountCleanup,
                                         kDelayedCallFrame, 0.0f, 0.0f);
  };
  RunPoint("update", kDelayedCallFrame);
  RunPoint("late", kDelayedCallFrame);
  EXPECT_EQ(m_Log, (Log{"update:echo", "late:echo"}));
  EXPECT_EQ(echo.cleanups, 2);
}

// A session long enough to take the run counter past 31 and 32 bits, and the 64-bit count round: calls
// queued by a callback still wait for the next run, and a call queued long ago is never taken for one
// queued by the run in progress.
TEST_F(DelayedCallTest, TheRunCounterKeepsCallsApartAcrossEveryLimit) {
  const uint64_t starts[] = {0x7ffffffdull, 0xfffffffdull, std::numeric_limits<uint64_t>::max() - 2};
  for (const uint64_t start : starts) {
    SCOPED_TRACE(start);
    m_Log.clear();
    GetFrameClock() = FrameClock();
    m_Manager->SetRunCounterForTests(start);
    Probe& echo = Queue("echo", kDelayedCallFrame, 0.0f);
    echo.action = [](Probe& self) {
      if (self.runs < 6)
        GetDelayedCallManager()->CallDelayed(&Record, self.test->m_Owner->GetInstanceID(), &self, &CountCleanup,
                                             kDelayedCallFrame, 0.0f, 0.0f);
    };
    for (int run = 0; run < 6; ++run) RunPoint("update", kDelayedCallFrame);
    EXPECT_EQ(m_Log, Log(6, "update:echo"));
    EXPECT_EQ(echo.cleanups, 6);

    // Queued one run, due after a wait, and reached 2^32 runs later.
    m_Log.clear();
    Queue("waited", kDelayedCallFrame, 5.0f);
    GetFrameClock().frameTime = 6.0;
    m_Manager->SetRunCounterForTests(start + 6 + 0xffffffffull);
    RunPoint("update", kDelayedCallFrame);
    EXPECT_EQ(m_Log, (Log{"update:waited"}));
  }
}

TEST_F(DelayedCallTest, ARepeatingCallThatCancelsItselfStopsCatchingUp) {
  GetFrameClock().frameTime = 10.0;
  Probe& done = Queue("done", kDelayedCallFrame, -1.0f, 0.25f);
  Probe& after = Queue("after", kDelayedCallFrame, -0.5f);
  done.action = [](Probe& self) {
    GetDelayedCallManager()->CancelCallDelayed(self.test->m_Owner->GetInstanceID(), &Record, &SameName,
                                               const_cast<char*>("done"));
  };
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(m_Log, (Log{"update:done", "update:after"}));
  EXPECT_EQ(done.cleanups, 1);
  EXPECT_EQ(after.cleanups, 1);
}

// Destruction of the manager with calls pending.

void DestroyOwnerCallback(Object* object, void* userData) {
  static_cast<Probe*>(userData)->test->m_Objects.Forget(object);
  ++static_cast<Probe*>(userData)->runs;
  DestroySingleObject(object);
}

TEST_F(DelayedCallTest, DestroyingTheManagerRunsRunOnClearCallbacksAndEveryCleanUpOnce) {
  gHeapCallbacks = gHeapCleanups = 0;
  const int32_t owner = m_Owner->GetInstanceID();
  // A delayed destroy of a live object still destroys it.
  Object* target = NewOwner();
  const int32_t targetID = target->GetInstanceID();
  Probe& destroy = NewProbe("destroy");
  m_Manager->CallDelayed(&DestroyOwnerCallback, targetID, &destroy, &CountCleanup, 67, 30.0f, 0.0f);
  // One whose object is already gone does nothing.
  Object* gone = NewOwner();
  Probe& destroyGone = NewProbe("destroyGone");
  m_Manager->CallDelayed(&DestroyOwnerCallback, gone->GetInstanceID(), &destroyGone, &CountCleanup, 67, 30.0f, 0.0f);
  DestroyOwner(gone);
  // Ordinary calls only release their data.
  m_Manager->CallDelayed(&HeapCallback, owner, NewHeapName("invoke"), &FreeHeapName, kDelayedCallFrame, 5.0f, 1.0f);
  m_Manager->CallDelayed(&HeapCallback, owner, NewHeapName("wait"), &FreeHeapName, kDelayedCallFrame, 1.0f, 0.0f);
  m_Manager->CallDelayed(&HeapCallback, owner, nullptr, nullptr, kDelayedCallEndOfFrame, 1.0f, 0.0f);
  // A run-on-clear callback that queues a call and cancels a later one.
  Probe& busy = Queue("busy", kDelayedCallFrame | kDelayedCallRunOnClear, 10.0f);
  Probe& cancelled = Queue("cancelled", kDelayedCallFrame, 20.0f);
  busy.action = [](Probe& self) {
    DelayedCallTest* test = self.test;
    const int32_t id = test->m_Owner->GetInstanceID();
    Probe& queued = test->NewProbe("queuedDuringClear");
    GetDelayedCallManager()->CallDelayed(&Record, id, &queued, &CountCleanup,
                                         kDelayedCallFrame | kDelayedCallRunOnClear, -100.0f, 0.0f);
    GetDelayedCallManager()->CancelCallDelayed(id, &Record, &SameName, const_cast<char*>("cancelled"));
  };

  m_Point = "clear";
  DestroyManager();
  EXPECT_EQ(GetDelayedCallManager(), nullptr);
  EXPECT_EQ(destroy.runs, 1);
  EXPECT_EQ(destroy.cleanups, 1);
  EXPECT_EQ(IsObjectAvailable(targetID), false);
  EXPECT_EQ(destroyGone.runs, 0);
  EXPECT_EQ(destroyGone.cleanups, 1);
  EXPECT_EQ(gHeapCallbacks, 0);
  EXPECT_EQ(gHeapCleanups, 2);
  EXPECT_EQ(m_Log, (Log{"clear:busy"}));
  EXPECT_EQ(busy.cleanups, 1);
  EXPECT_EQ(cancelled.runs, 0);
  EXPECT_EQ(cancelled.cleanups, 1);
  const Probe& queued = m_Probes.back();
  ASSERT_EQ(queued.name, "queuedDuringClear");
  EXPECT_EQ(queued.runs, 0);
  EXPECT_EQ(queued.cleanups, 1);
}

TEST_F(DelayedCallTest, AClearFromInsideARunEndsTheRun) {
  Probe& clearer = Queue("clearer", kDelayedCallFrame, 0.0f);
  Probe& pending = Queue("pending", kDelayedCallFrame, 0.0f);
  clearer.action = [](Probe&) { GetDelayedCallManager()->ClearAll(); };
  RunPoint("update", kDelayedCallFrame);
  EXPECT_EQ(m_Log, (Log{"update:clearer"}));
  EXPECT_EQ(clearer.cleanups, 1);
  EXPECT_EQ(pending.cleanups, 1);
  EXPECT_FALSE(m_Manager->HasDelayedCall(m_Owner->GetInstanceID(), &Record, nullptr, nullptr));
}

TEST_F(DelayedCallTest, ARunStartedFromACallbackEndsTheOuterRunAndKeepsWhatBothSkipped) {
  // All four are due at once and sort in queuing order; the inner run meets "waiting" and "outerOnly"
  // after calls it removes, and neither run may lose them.
  Probe& starter = Queue("starter", kDelayedCallFrame, 0.0f);
  Queue("waiting", kDelayedCallEndOfFrame, 0.0f);
  Queue("second", kDelayedCallFrame, 0.0f);
  Probe& outerOnly = Queue("outerOnly", kDelayedCallFixedStep, 0.0f);
  starter.action = [](Probe& self) {
    self.test->m_Point = "inner";
    GetDelayedCallManager()->Update(kDelayedCallFrame);
  };
  RunPoint("outer", kDelayedCallFrame | kDelayedCallFixedStep);
  EXPECT_EQ(m_Log, (Log{"outer:starter", "inner:second"}));
  EXPECT_EQ(outerOnly.runs, 0);
  RunPoint("end", kDelayedCallEndOfFrame | kDelayedCallFixedStep);
  EXPECT_EQ(m_Log, (Log{"outer:starter", "inner:second", "end:waiting", "end:outerOnly"}));
}

TEST_F(DelayedCallTest, RunsStartedFromCallbacksTwoDeepEndEveryRunAboveThemAndLaterRunsGoOn) {
  // The innermost run skips "fixedOnly", which either run above it would take if it went on.
  Probe& starter = Queue("starter", kDelayedCallFrame, 0.0f);
  Probe& middle = Queue("middle", kDelayedCallFrame, 0.0f);
  Queue("waiting", kDelayedCallEndOfFrame, 0.0f);
  Queue("last", kDelayedCallFrame, 0.0f);
  Queue("fixedOnly", kDelayedCallFixedStep, 0.0f);
  starter.action = [](Probe& self) {
    self.test->m_Point = "inner";
    GetDelayedCallManager()->Update(kDelayedCallFrame | kDelayedCallFixedStep);
  };
  middle.action = [](Probe& self) {
    self.test->m_Point = "innermost";
    GetDelayedCallManager()->Update(kDelayedCallFrame);
  };
  RunPoint("outer", kDelayedCallFrame | kDelayedCallFixedStep);
  EXPECT_EQ(m_Log, (Log{"outer:starter", "inner:middle", "innermost:last"}));
  RunPoint("end", kDelayedCallEndOfFrame | kDelayedCallFixedStep);
  Queue("fresh", kDelayedCallFrame, 0.0f);
  RunPoint("after", kDelayedCallFrame);
  EXPECT_EQ(m_Log, (Log{"outer:starter", "inner:middle", "innermost:last", "end:waiting", "end:fixedOnly",
                        "after:fresh"}));
  EXPECT_FALSE(m_Manager->HasDelayedCall(m_Owner->GetInstanceID(), &Record, nullptr, nullptr));
}

}  // namespace
