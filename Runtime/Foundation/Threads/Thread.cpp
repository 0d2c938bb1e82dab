#include "Runtime/Foundation/Threads/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Base/ReportSink.h"
#include "Runtime/Foundation/Threads/ThreadInternal.h"

namespace {
constexpr int64_t kNanosecondsPerSecond = 1000000000;

// Longer requests are clamped: about 31 700 years is "forever", and the clamp keeps the float and
// integer conversions below defined for any input, infinity included.
constexpr double kLongestSleepSeconds = 1e12;

// glibc refuses thread names longer than 15 bytes plus the terminator.
constexpr size_t kSystemThreadNameLength = 15;

// constinit: null with the image, so a thread started by any static constructor finds them.
constinit std::atomic<ThreadLifetimeStep> gThreadStarted{nullptr};
constinit std::atomic<ThreadLifetimeStep> gThreadFinishing{nullptr};

void RunLifetimeStep(const std::atomic<ThreadLifetimeStep>& step) {
  if (ThreadLifetimeStep function = step.load(std::memory_order_acquire)) function();
}
}  // namespace

void SetThreadLifetimeHooks(ThreadLifetimeStep started, ThreadLifetimeStep finishing) {
  gThreadStarted.store(started, std::memory_order_release);
  gThreadFinishing.store(finishing, std::memory_order_release);
}

SleepDuration SplitSleepDuration(double seconds) {
  if (std::isnan(seconds)) return {-1, 0};
  seconds = std::clamp(seconds, -kLongestSleepSeconds, kLongestSleepSeconds);

  float whole = static_cast<float>(seconds);
  // Truncation goes toward zero; pulling negative values down first makes it a floor.
  if (whole < 0.0f) whole -= 0.99999994f;
  int64_t wholeSeconds = static_cast<int64_t>(whole);
  int64_t nanoseconds = static_cast<int64_t>((seconds - static_cast<double>(wholeSeconds)) * 1000000.0) * 1000;

  // The float rounding can land on the next whole second (32.9999985 becomes 33) or, past 2^24 s,
  // below the value by more than a second. nanosleep refuses a nanosecond field outside [0, 1e9), so
  // such a request would not sleep at all: carry the excess into the seconds.
  wholeSeconds += nanoseconds / kNanosecondsPerSecond;
  nanoseconds %= kNanosecondsPerSecond;
  if (nanoseconds < 0) {
    nanoseconds += kNanosecondsPerSecond;
    --wholeSeconds;
  }
  return {wholeSeconds, nanoseconds};
}

int ComputeSchedulingPriority(ThreadPriority priority, int minimum, int maximum, int defaultPriority) {
  switch (priority) {
    case kBelowNormalPriority:
      // Integer division truncates toward zero, also when the default lies below the minimum.
      return minimum + (defaultPriority - minimum) / 2;
    case kNormalPriority:
      return defaultPriority;
    case kHighestPriority:
      return maximum;
    case kLowestPriority:
    default:
      return minimum;
  }
}

Thread::Thread() {}

Thread::~Thread() {
  // A joinable thread would be leaked, and a running one would still write m_Running into this object.
  assert(m_Thread == 0 && "a Thread must be joined with WaitForExit before it is destroyed");
}

void Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processorMask) {
  assert(entry != nullptr);
  assert(m_Thread == 0 && "a Thread must be joined with WaitForExit before it runs again");

  m_QuitRequested.store(false, std::memory_order_seq_cst);
  m_UserData = userData;
  m_EntryFunction = entry;
  m_Running.store(true, std::memory_order_seq_cst);
  // Recorded only: this platform applies no affinity.
  m_ProcessorMask = processorMask;
  m_DefaultPriority = 0;

  pthread_attr_t attributes;
  pthread_attr_t* usedAttributes = nullptr;
  if (stackSize != 0) {
    pthread_attr_init(&attributes);
    // A size below the system minimum is refused here, and the thread then gets the default stack.
    pthread_attr_setstacksize(&attributes, stackSize);
    usedAttributes = &attributes;
  }
  const int result = pthread_create(&m_Thread, usedAttributes, RunThreadWrapper, this);
  if (usedAttributes != nullptr) pthread_attr_destroy(usedAttributes);

  if (result != 0) {
    // pthread_create may have written a handle that names no thread; nothing is left to join.
    m_Thread = 0;
    m_Running.store(false, std::memory_order_seq_cst);
    char reason[128];
    const char* reasonText = strerror_r(result, reason, sizeof(reason));
    char message[512];
    std::snprintf(message, sizeof(message), "Failed to create thread '%s': %s", m_Name != nullptr ? m_Name : "unnamed",
                  reasonText);
    ReportThroughSink(message, __FILE__, __LINE__, kLogModeError);
    return;
  }

  int policy = 0;
  sched_param parameters{};
  if (pthread_getschedparam(m_Thread, &policy, &parameters) == 0) m_DefaultPriority = parameters.sched_priority;

  if (m_Priority != kNormalPriority) ApplyPriority();
}

void* Thread::RunThreadWrapper(void* argument) {
  Thread* self = static_cast<Thread*>(argument);
  RunLifetimeStep(gThreadStarted);

  if (self->m_Name != nullptr) {
    // The system gets a truncated copy; the engine keeps the full name.
    char systemName[kSystemThreadNameLength + 1];
    std::strncpy(systemName, self->m_Name, kSystemThreadNameLength);
    systemName[kSystemThreadNameLength] = '\0';
    pthread_setname_np(pthread_self(), systemName);
  }

  void* result = self->m_EntryFunction(self->m_UserData);

  // The seq_cst store is the full barrier: whatever the entry wrote is visible to a thread that sees
  // running cleared.
  self->m_Running.store(false, std::memory_order_seq_cst);
  RunLifetimeStep(gThreadFinishing);
  return result;
}

void Thread::WaitForExit(bool signalQuit) {
  if (signalQuit && IsRunning()) SignalQuit();

  if (m_Thread != 0 && pthread_equal(m_Thread, pthread_self()) != 0) {
    char message[512];
    std::snprintf(message, sizeof(message), "***Thread '%s' tried to join itself!***",
                  m_Name != nullptr ? m_Name : "unnamed");
    ReportThroughSink(message, __FILE__, __LINE__, kLogModeError);
    // Joining oneself is undefined behaviour for POSIX threads (a deadlock or a crash, depending on the
    // system), and it can never succeed. The thread goes on running, so its handle and running flag
    // stay for the owner's join; dropping them would leave the thread unjoinable for good.
    return;
  }

  if (m_Thread != 0) {
    const int result = pthread_join(m_Thread, nullptr);
    if (result != 0) {
      char message[64];
      std::snprintf(message, sizeof(message), "Error joining threads: %d", result);
      ReportThroughSink(message, __FILE__, __LINE__, kLogModeError);
    }
    m_Thread = 0;
  }
  m_Running.store(false, std::memory_order_seq_cst);
}

void Thread::SignalQuit() {
  // The seq_cst store is the full barrier: pollers see the request promptly and in order.
  m_QuitRequested.store(true, std::memory_order_seq_cst);
}

bool Thread::IsQuitSignaled() const { return m_QuitRequested.load(std::memory_order_acquire); }

bool Thread::IsRunning() const { return m_Running.load(std::memory_order_acquire); }

void Thread::SetPriority(ThreadPriority priority) {
  if (priority == m_Priority) return;
  m_Priority = priority;
  // A stopped thread has no system thread to change; Run applies the stored value.
  if (IsRunning()) ApplyPriority();
}

void Thread::ApplyPriority() {
  int policy = 0;
  sched_param parameters{};
  if (pthread_getschedparam(m_Thread, &policy, &parameters) != 0) return;
  const int minimum = sched_get_priority_min(policy);
  const int maximum = sched_get_priority_max(policy);
  if (minimum == -1 || maximum == -1) return;

  const int target = ComputeSchedulingPriority(m_Priority, minimum, maximum, m_DefaultPriority);
  if (target == parameters.sched_priority) return;
  parameters.sched_priority = target;
  // Raising a priority needs scheduling rights; without them the thread keeps its priority.
  pthread_setschedparam(m_Thread, policy, &parameters);
}

void Thread::Sleep(double seconds) {
  const SleepDuration duration = SplitSleepDuration(seconds);
  if (duration.seconds < 0) return;
  if (duration.seconds == 0 && duration.nanoseconds == 0) {
    sched_yield();
    return;
  }
  timespec request{static_cast<time_t>(duration.seconds), static_cast<long>(duration.nanoseconds)};
  timespec remaining{};
  // A signal handler cuts nanosleep short; sleep out the rest.
  while (nanosleep(&request, &remaining) == -1 && errno == EINTR) request = remaining;
}
