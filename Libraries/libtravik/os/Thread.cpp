#include "os/Thread.h"

#include <cstring>

#include "os/ErrorCodes.h"
#include "os/ThreadLocalValue.h"
#include "os/WaitObject.h"

namespace travik {
namespace os {

namespace {

// Process-wide and never destroyed: threads may still look themselves up while the process exits.
ThreadLocalValue& CurrentThreadValue() {
  static ThreadLocalValue* value = new ThreadLocalValue();
  return *value;
}

// Created once and never set: sleeping is a wait on it.
Event& SleepEvent() {
  static Event* event = new Event(false, false);
  return *event;
}

// The process-wide keys and the sleep event exist from load time on.
[[maybe_unused]] const ThreadLocalValue& g_CurrentThreadAtLoad = CurrentThreadValue();
[[maybe_unused]] const Event& g_SleepEventAtLoad = SleepEvent();

pthread_mutex_t g_ExitCleanupMutex = PTHREAD_MUTEX_INITIALIZER;
bool g_HasExitCleanupKey = false;
pthread_key_t g_ExitCleanupKey;

// Linux refuses names longer than 15 bytes; keep the cut on a character boundary.
const size_t kMaxOSThreadNameBytes = 15;

}  // namespace

ThreadRecord::ThreadRecord() { pthread_mutex_init(&m_QueueMutex, nullptr); }
ThreadRecord::~ThreadRecord() { pthread_mutex_destroy(&m_QueueMutex); }

void ThreadRecord::QueueCall(QueuedCallFunction function, void* argument) {
  pthread_mutex_lock(&m_QueueMutex);
  m_Queue.emplace_back(function, argument);
  pthread_mutex_unlock(&m_QueueMutex);

  // The object's mutex is taken around the broadcast: the blocked thread runs its queue and goes into
  // its condition wait under that mutex, so without it a call queued in between would wake nobody and
  // sit there until the wait ended by itself.
  pthread_mutex_lock(&GlobalOSMutex());
  if (WaitObject* object = blockedIn.load()) {
    pthread_mutex_lock(&object->mutex);
    pthread_cond_broadcast(&object->condition);
    pthread_mutex_unlock(&object->mutex);
  }
  pthread_mutex_unlock(&GlobalOSMutex());
}

void ThreadRecord::RunPendingCalls() {
  for (;;) {
    pthread_mutex_lock(&m_QueueMutex);
    if (m_Queue.empty()) {
      pthread_mutex_unlock(&m_QueueMutex);
      return;
    }
    const std::pair<QueuedCallFunction, void*> call = m_Queue.front();
    m_Queue.pop_front();
    pthread_mutex_unlock(&m_QueueMutex);
    call.first(call.second);
  }
}

struct Thread::StartRecord {
  Thread* thread;
  ThreadStartFunction startFunction;
  void* argument;
};

Thread::Thread() : m_JoinEvent(new Event(true, false)) {}

Thread::~Thread() { delete m_JoinEvent; }

int32_t Thread::Run(ThreadStartFunction startFunction, void* argument) {
  StartRecord* start = new StartRecord{this, startFunction, argument};
  m_Record.startFunction = startFunction;
  m_Record.startArgument = argument;

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) {
    delete start;
    return kErrorCodeGeneralFailure;
  }
  pthread_attr_setstacksize(&attributes, m_Record.stackSize);
  pthread_t id;
  const int created = pthread_create(&id, &attributes, NativeStart, start);
  const int destroyed = pthread_attr_destroy(&attributes);
  if (created != 0) {
    delete start;
    return kErrorCodeGeneralFailure;
  }
  m_Record.id.store(id);
  return destroyed == 0 ? kErrorCodeSuccess : kErrorCodeGeneralFailure;
}

void* Thread::NativeStart(void* startRecord) {
  StartRecord* start = static_cast<StartRecord*>(startRecord);
  start->thread->m_Record.id.store(pthread_self());
  // Nobody joins through the system: Join waits on the join event.
  pthread_detach(pthread_self());
  Trampoline(start);
  return nullptr;
}

void Thread::Trampoline(StartRecord* start) {
  Thread* thread = start->thread;
  const ThreadStartFunction function = start->startFunction;
  void* argument = start->argument;
  CurrentThreadValue().SetValue(thread);
  delete start;
  thread->m_JoinEvent->Reset();
  thread->m_State.store(kRunning);
  function(argument);
  thread->m_State.store(kExited);
  // Last touch of the thread object: a joiner may delete it as soon as this returns.
  thread->m_JoinEvent->Set();
}

int32_t Thread::Join() { return Join(kInfiniteTimeout); }

int32_t Thread::Join(uint32_t timeoutMs) { return m_JoinEvent->Wait(timeoutMs, true) == kWaitSuccess ? 0 : 1; }

void Thread::SetName(const char* name) {
  if (!pthread_equal(m_Record.id.load(), pthread_self())) return;
  char osName[kMaxOSThreadNameBytes + 1];
  size_t length = strnlen(name, kMaxOSThreadNameBytes + 1);
  if (length > kMaxOSThreadNameBytes) {
    length = kMaxOSThreadNameBytes;
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) --length;
  }
  memcpy(osName, name, length);
  osName[length] = 0;
  pthread_setname_np(pthread_self(), osName);
}

void Thread::SetStackSize(size_t bytes) { m_Record.stackSize = bytes == 0 ? ThreadRecord::kDefaultStackSize : bytes; }
void Thread::SetPriority(int32_t) {}
void Thread::SetApartmentState(int32_t) {}
int32_t Thread::GetApartmentState() const { return kApartmentUnknown; }

pthread_t Thread::Id() const { return m_Record.id.load(); }
pthread_t Thread::CurrentThreadId() { return pthread_self(); }

int32_t Thread::QueueCall(QueuedCallFunction function, void* argument) {
  m_Record.QueueCall(function, argument);
  return 0;
}

void Thread::Sleep(uint32_t ms, bool interruptible) { SleepEvent().Wait(ms, interruptible); }

Thread* Thread::GetCurrentThread() {
  void* value = nullptr;
  CurrentThreadValue().GetValue(&value);
  if (value != nullptr) return static_cast<Thread*>(value);
  Thread* thread = new Thread();
  // An adopted thread has no start function here: its join event is never set.
  delete thread->m_JoinEvent;
  thread->m_JoinEvent = new Event(false, false);
  thread->m_Record.id.store(pthread_self());
  CurrentThreadValue().SetValue(thread);
  return thread;
}

void Thread::ClearCurrentThread() { CurrentThreadValue().SetValue(nullptr); }

ThreadRecord* Thread::CurrentRecordOrNull() {
  void* value = nullptr;
  CurrentThreadValue().GetValue(&value);
  return value != nullptr ? &static_cast<Thread*>(value)->m_Record : nullptr;
}

void Thread::SetExitCleanupFunction(void (*function)(void* value)) {
  pthread_mutex_lock(&g_ExitCleanupMutex);
  if (g_HasExitCleanupKey) {
    pthread_key_delete(g_ExitCleanupKey);
    g_HasExitCleanupKey = false;
  }
  if (function != nullptr) g_HasExitCleanupKey = pthread_key_create(&g_ExitCleanupKey, function) == 0;
  pthread_mutex_unlock(&g_ExitCleanupMutex);
}

void Thread::RegisterForExitCleanup(void* value) {
  if (g_HasExitCleanupKey) pthread_setspecific(g_ExitCleanupKey, value);
}

void Thread::UnregisterFromExitCleanup() {
  if (g_HasExitCleanupKey && pthread_getspecific(g_ExitCleanupKey) != nullptr)
    pthread_setspecific(g_ExitCleanupKey, nullptr);
}

}  // namespace os
}  // namespace travik
