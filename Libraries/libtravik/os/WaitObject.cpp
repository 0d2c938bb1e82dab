#include "os/WaitObject.h"

#include <cerrno>
#include <ctime>

#include "os/Thread.h"
#include "os/ThreadRecord.h"

namespace travik {
namespace os {

pthread_mutex_t& GlobalOSMutex() {
  static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  return mutex;
}

WaitObject::WaitObject(Type type_, uint32_t count_) : type(type_), count(count_) {
  pthread_mutex_init(&mutex, nullptr);
  // Time-outs run on the monotonic clock: a change of the wall clock must neither stretch nor cut a wait.
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&condition, &attributes);
  pthread_condattr_destroy(&attributes);
}

WaitObject::~WaitObject() {
  pthread_mutex_lock(&GlobalOSMutex());
  pthread_cond_destroy(&condition);
  pthread_mutex_destroy(&mutex);
  pthread_mutex_unlock(&GlobalOSMutex());
}

namespace {

timespec DeadlineAfter(uint32_t timeoutMs) {
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += timeoutMs / 1000;
  deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

// Leaves the wait tidy when a queued call throws: the object's mutex unlocked, the blocked-in record
// cleared.
class WaitScope {
 public:
  WaitScope(WaitObject* object, ThreadRecord* blocked) : m_Object(object), m_Blocked(blocked) {
    pthread_mutex_lock(&m_Object->mutex);
  }
  ~WaitScope() {
    if (m_Blocking) m_Blocked->blockedIn.store(nullptr);
    pthread_mutex_unlock(&m_Object->mutex);
  }
  void SetBlocking(bool blocking) {
    m_Blocking = blocking;
    m_Blocked->blockedIn.store(blocking ? m_Object : nullptr);
  }

 private:
  WaitObject* m_Object;
  ThreadRecord* m_Blocked;
  bool m_Blocking = false;
};

}  // namespace

WaitResult WaitObject::Wait(uint32_t timeoutMs, bool interruptible) {
  // A thread the runtime does not know has no queue to run.
  ThreadRecord* self = Thread::CurrentRecordOrNull();
  if (self == nullptr) interruptible = false;

  if (timeoutMs != 0 && interruptible) self->RunPendingCalls();

  WaitScope scope(this, self);
  if (count == 0) {
    if (timeoutMs == 0) return kWaitTimeout;
    WaitResult result = kWaitSuccess;
    if (interruptible) {
      scope.SetBlocking(true);
      self->RunPendingCalls();
    }
    if (count == 0) {
      const bool unlimited = timeoutMs == kInfiniteTimeout;
      const timespec deadline = unlimited ? timespec{} : DeadlineAfter(timeoutMs);
      for (;;) {
        ++waiters;
        const int error =
            unlimited ? pthread_cond_wait(&condition, &mutex) : pthread_cond_timedwait(&condition, &mutex, &deadline);
        --waiters;
        if (error == ETIMEDOUT) {
          result = kWaitTimeout;
          break;
        }
        if (error != 0) {
          result = kWaitFailure;
          break;
        }
        if (interruptible) self->RunPendingCalls();
        if (count != 0) break;
      }
    }
    if (interruptible) {
      scope.SetBlocking(false);
      self->RunPendingCalls();
    }
    if (result != kWaitSuccess) return result;
  }

  switch (type) {
    case kMutex:
    case kAutoResetEvent:
      count = 0;
      break;
    case kSemaphore:
      // Hand the baton on: a post of several units wakes waiters one after another.
      --count;
      if (count != 0 && waiters != 0) pthread_cond_signal(&condition);
      break;
    case kManualResetEvent:
      break;
  }
  return kWaitSuccess;
}

}  // namespace os
}  // namespace travik
