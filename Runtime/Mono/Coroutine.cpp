#include "Runtime/Mono/Coroutine.h"

#include <atomic>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Concurrency/MainThreadMessageQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Files/Web/WWW.h"
#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptMessages.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Lifecycle/DelayedCallManager.h"

namespace {

// Resume passes: null and most values resume after Update and LateUpdate of a later frame.
constexpr int32_t kNextFrameModes = kDelayedCallFrame | kDelayedCallNextFrame;

std::atomic<int32_t> gLiveCoroutines{0};

// Never a method, only compared with one: a record whose stepping method had no direct body matches no
// stepper, null included, so that the step's test is one comparison.
const char gNoDirectStepper = 0;
ScriptingMethodPtr NoDirectStepper() { return reinterpret_cast<ScriptingMethodPtr>(&gNoDirectStepper); }

Coroutine* NewRecord() {
  void* memory = AllocateWithLabel(sizeof(Coroutine), alignof(Coroutine), kMemScriptManager, 0, __FILE__, __LINE__);
  if (memory == nullptr) return nullptr;
  gLiveCoroutines.fetch_add(1, std::memory_order_relaxed);
  return new (memory) Coroutine();
}

void FreeRecord(Coroutine* coroutine) {
  coroutine->~Coroutine();
  FreeWithLabel(coroutine, kMemScriptManager);
  gLiveCoroutines.fetch_sub(1, std::memory_order_relaxed);
}

int32_t OwnerID(const Coroutine& coroutine) { return coroutine.owner != nullptr ? coroutine.owner->GetInstanceID() : 0; }

// The last count's release: done, links cleared, out of the list, the iterator let go, the record freed
// unless a managed handle still holds it.
[[gnu::noinline]] void FinishCoroutine(Coroutine* coroutine);

// Every drop matches a count taken before, so the count meets 0 on the last one and never passes it.
[[gnu::always_inline]] inline void DropCount(Coroutine& coroutine) {
  if (--coroutine.refCount == 0) [[unlikely]]
    FinishCoroutine(&coroutine);
}

// Inline, like the manager's queuing: a step that yields null ends with this, and its constant modes and
// delay fold the time base.
[[gnu::always_inline]] inline void Queue(Coroutine& coroutine, int32_t modes, float delay) {
  ++coroutine.refCount;
  DelayedCallManager* calls = GetDelayedCallManager();
  if (calls == nullptr) {
    ReleaseCoroutine(&coroutine);
    return;
  }
  calls->CallDelayed(&ContinueCoroutine, OwnerID(coroutine), &coroutine, &ReleaseCoroutine, modes, delay, 0.0f);
}

// A step's resume in a later frame, written out in the step: a call of its own costs more instructions
// than the registers the step then keeps.
[[gnu::always_inline]] inline void QueueNextFrame(Coroutine& coroutine) { Queue(coroutine, kNextFrameModes, 0.0f); }

bool IsOfClass(ScriptingClassPtr klass, ScriptingClassPtr base) {
  return base != nullptr && ScriptingClassIsSubclassOf(klass, base);
}

void RunCoroutineStep(Coroutine& coroutine);

void HandleYieldedValue(Coroutine& coroutine, ScriptingObjectPtr value) {
  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  ScriptingManager* manager = GetScriptingManagerPtr();
  ScriptingClassPtr klass = ScriptingObjectGetClass(value);
  if (IsOfClass(klass, core.waitForSeconds)) {
    // Its one field, the delay in seconds, right after the header.
    const float seconds = *reinterpret_cast<const float*>(reinterpret_cast<const char*>(value) + sizeof(TravikObject));
    Queue(coroutine, kNextFrameModes, seconds);
  } else if (IsOfClass(klass, core.waitForFixedUpdate)) {
    Queue(coroutine, kDelayedCallFixedStep, 0.0f);
  } else if (IsOfClass(klass, core.waitForEndOfFrame)) {
    Queue(coroutine, kDelayedCallEndOfFrame, -1.0f);
  } else if (manager != nullptr && IsOfClass(klass, manager->GetCommonClasses().iEnumerator)) {
    ++coroutine.refCount;
    Coroutine* nested = coroutine.owner != nullptr ? CreateCoroutine(*coroutine.owner, value, nullptr) : nullptr;
    if (nested != nullptr) {
      // The count just taken belongs to this link.
      nested->waiter = &coroutine;
      coroutine.waitingFor = nested;
    } else {
      --coroutine.refCount;
      Queue(coroutine, kNextFrameModes, 0.0f);
    }
  } else if (IsOfClass(klass, core.coroutine)) {
    auto* awaited = static_cast<Coroutine*>(reinterpret_cast<ScriptingHandleObject*>(value)->nativeHandle);
    if (awaited == nullptr || awaited->done) {
      ContinueCoroutine(coroutine.owner, &coroutine);
    } else if (awaited->waiter != nullptr) {
      const EngineString message = FormatString(
          "%s", "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for "
                "another coroutine!");
      ORVEX_LOG_REPORT(kLogModeLog, message.c_str(), OwnerID(coroutine));
    } else {
      ++coroutine.refCount;
      awaited->waiter = &coroutine;
      coroutine.waitingFor = awaited;
    }
  } else if (IsOfClass(klass, core.wWW)) {
    // Resumed in the first frame in which the request is done; a request object whose request was
    // disposed leaves the coroutine where it is, never resumed.
    auto* request = static_cast<WWW*>(reinterpret_cast<ScriptingHandleObject*>(value)->nativeHandle);
    if (request == nullptr) return;
    ++coroutine.refCount;
    WWW::CallWhenDone(request, &ContinueCoroutine, coroutine.owner, &coroutine, &ReleaseCoroutine);
  } else {
    Queue(coroutine, kNextFrameModes, 0.0f);
  }
}

// The current method without a direct body: through the layer's checks or an invocation. False when it
// raised, which ends the coroutine.
[[gnu::noinline]] bool ReadCurrentSlowly(Coroutine& coroutine, ScriptingObjectPtr* value) {
  ScriptingExceptionPtr exception = nullptr;
  if (ScriptingCallObjectDirect(coroutine.current, coroutine.enumerator, value, &exception)) {
    if (exception != nullptr) {
      LogScriptingException(exception, OwnerID(coroutine), "");
      return false;
    }
    return true;
  }
  ScriptingInvocationNoArgs invocation(coroutine.current);
  invocation.target = coroutine.enumerator;
  invocation.contextInstanceID = OwnerID(coroutine);
  *value = invocation.Invoke(&exception);
  return exception == nullptr;
}

[[gnu::always_inline]] inline void ProcessCoroutineCurrent(Coroutine& coroutine) {
  ScriptingObjectPtr value;
  if (coroutine.directCurrent) [[likely]] {
    ScriptingExceptionPtr exception = nullptr;
    ScriptingCallObjectBody(coroutine.current, coroutine.enumerator, &value, &exception);
    if (exception != nullptr) [[unlikely]] {
      LogScriptingException(exception, OwnerID(coroutine), "");
      return;
    }
  } else {
    // A slot of its own: the direct call's value then stays in a register instead of going through the
    // stack for the slow way's sake.
    ScriptingObjectPtr read = nullptr;
    if (!ReadCurrentSlowly(coroutine, &read)) return;
    value = read;
  }
  if (value != nullptr) [[unlikely]]
    HandleYieldedValue(coroutine, value);
  else
    QueueNextFrame(coroutine);
}

// The stepping method without a direct body, or missing. Moved tells the answer; false when it raised.
[[gnu::noinline]] bool MoveNextSlowly(Coroutine& coroutine, ScriptingMethodPtr stepper, bool* moved) {
  ScriptingExceptionPtr exception = nullptr;
  if (ScriptingCallStaticObjectAddressDirect(stepper, coroutine.enumerator, moved, &exception)) {
    if (exception != nullptr) LogScriptingException(exception, OwnerID(coroutine), "");
  } else if (stepper != nullptr) {
    ScriptingInvocation invocation(stepper);
    invocation.contextInstanceID = OwnerID(coroutine);
    invocation.arguments.AddObject(coroutine.enumerator);
    invocation.arguments.AddPointer(moved);
    invocation.Invoke(&exception);
  } else {
    // Without the engine's stepping method the iterator's own MoveNext runs directly.
    ScriptingInvocationNoArgs invocation(coroutine.moveNext);
    invocation.target = coroutine.enumerator;
    invocation.contextInstanceID = OwnerID(coroutine);
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    *moved = exception == nullptr && result != nullptr && *static_cast<bool*>(ScriptingObjectUnbox(result));
  }
  return exception == nullptr;
}

// The iterator is exhausted: the coroutine waiting for it, if any, goes on at once.
[[gnu::noinline]] void ResumeWaiter(Coroutine& coroutine) {
  Coroutine* waiter = coroutine.waiter;
  coroutine.waiter = nullptr;
  waiter->waitingFor = nullptr;
  if (waiter->owner != nullptr) RunCoroutineStep(*waiter);
  ReleaseCoroutine(waiter);
}

// One step, written out where it runs (a resume's step is the callback's whole work): the calls with
// nothing between them but the tests the step's outcome needs. The step takes no count of its own: every
// caller holds one across it (the running call's, released by its clean-up after the callback; the
// creation's; the waiter's link), so the record outlives whatever the step's scripts do.
[[gnu::always_inline]] inline void StepCoroutine(Coroutine& coroutine) {
  bool moved = false;
  bool raised;
  ScriptingMethodPtr stepper = GetCoreScriptingClasses().setupCoroutine_InvokeMoveNext;
  if (stepper == coroutine.directStepper) [[likely]] {
    // The stepping method's body, called directly: the step's two calls and nothing around them.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingCallStaticObjectAddressBody(stepper, coroutine.enumerator, &moved, &exception);
    raised = exception != nullptr;
    if (raised) [[unlikely]]
      LogScriptingException(exception, OwnerID(coroutine), "");
  } else {
    raised = !MoveNextSlowly(coroutine, stepper, &moved);
  }
  if (raised) [[unlikely]]
    return;
  if (!moved) [[unlikely]] {
    if (coroutine.waiter != nullptr) ResumeWaiter(coroutine);
    return;
  }
  if (coroutine.owner != nullptr) [[likely]]
    ProcessCoroutineCurrent(coroutine);
}

void RunCoroutineStep(Coroutine& coroutine) { StepCoroutine(coroutine); }

// Detaches a stopped record: out of the list, no owner; the count of a coroutine link goes with it.
void RemoveCoroutine(Coroutine& coroutine) {
  coroutine.listNode.RemoveFromList();
  coroutine.owner = nullptr;
  if (Coroutine* awaited = coroutine.waitingFor) {
    awaited->waiter = nullptr;
    coroutine.waitingFor = nullptr;
    ReleaseCoroutine(&coroutine);
  }
}

struct CancelMatch {
  const char* methodName;
  ScriptingObjectPtr iterator;
  Coroutine* record;
};

bool MatchesName(void* callData, void* matchData) {
  auto* coroutine = static_cast<Coroutine*>(callData);
  const char* name = static_cast<CancelMatch*>(matchData)->methodName;
  return coroutine->method != nullptr && std::strcmp(ScriptingMethodGetName(coroutine->method), name) == 0;
}
bool MatchesIterator(void* callData, void* matchData) {
  return static_cast<Coroutine*>(callData)->enumerator == static_cast<CancelMatch*>(matchData)->iterator;
}
bool MatchesRecord(void* callData, void* matchData) {
  return static_cast<Coroutine*>(callData) == static_cast<CancelMatch*>(matchData)->record;
}

template <class Matches>
Coroutine* OldestMatching(MonoBehaviour& owner, Matches matches) {
  for (Coroutine* coroutine : owner.GetCoroutines())
    if (matches(*coroutine)) return coroutine;
  return nullptr;
}

// The finalizer's release, run by the main thread's message queue.
class ReleaseFromScriptMessage : public MainThreadMessage {
 public:
  explicit ReleaseFromScriptMessage(Coroutine* coroutine) : m_Coroutine(coroutine) {}
  void Execute() override { ReleaseCoroutineFromScript(m_Coroutine); }

 private:
  Coroutine* m_Coroutine;
};

}  // namespace

Coroutine* CreateCoroutine(MonoBehaviour& owner, ScriptingObjectPtr iterator, ScriptingMethodPtr method) {
  ScriptingManager* manager = GetScriptingManagerPtr();
  ScriptingMethodPtr moveNext = nullptr;
  ScriptingMethodPtr current = nullptr;
  if (manager != nullptr && iterator != nullptr) {
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    if (common.iEnumeratorMoveNext != nullptr) moveNext = ScriptingObjectGetVirtualMethod(iterator, common.iEnumeratorMoveNext);
    if (common.iEnumeratorGetCurrent != nullptr)
      current = ScriptingObjectGetVirtualMethod(iterator, common.iEnumeratorGetCurrent);
  }
  if (moveNext == nullptr || current == nullptr) {
    const EngineString message = method != nullptr
                                     ? FormatString("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(method))
                                     : EngineString("Coroutine couldn't be started!");
    ORVEX_LOG_REPORT(kLogModeLog, message.c_str(), owner.GetInstanceID());
    return nullptr;
  }
  Coroutine* coroutine = NewRecord();
  if (coroutine == nullptr) return nullptr;
  coroutine->enumerator = iterator;
  coroutine->enumeratorHandle = ScriptingGCHandleNew(iterator);
  coroutine->method = method;
  coroutine->moveNext = moveNext;
  coroutine->current = current;
  ScriptingMethodPtr stepper = GetCoreScriptingClasses().setupCoroutine_InvokeMoveNext;
  coroutine->directStepper = ScriptingMethodIsDirectStaticObjectAddress(stepper) ? stepper : NoDirectStepper();
  coroutine->directCurrent = ScriptingMethodIsDirectObject(current);
  coroutine->owner = &owner;
  coroutine->refCount = 1;
  owner.GetCoroutines().push_back(coroutine->listNode);
  RunCoroutineStep(*coroutine);
  const int32_t count = coroutine->refCount;
  ReleaseCoroutine(coroutine);
  return count >= 2 ? coroutine : nullptr;
}

[[gnu::aligned(64)]] void ContinueCoroutine(Object* object, void* userData) {
  auto* coroutine = static_cast<Coroutine*>(userData);
  if (object == nullptr || coroutine->owner != object) [[unlikely]] {
    ORVEX_LOG_ERROR("Coroutine continue failure");
    return;
  }
  StepCoroutine(*coroutine);
}

[[gnu::aligned(64)]] void ReleaseCoroutine(void* userData) { DropCount(*static_cast<Coroutine*>(userData)); }

namespace {

void FinishCoroutine(Coroutine* coroutine) {
  coroutine->done = true;
  if (Coroutine* waiter = coroutine->waiter) {
    coroutine->waiter = nullptr;
    waiter->waitingFor = nullptr;
    ReleaseCoroutine(waiter);
  }
  if (Coroutine* awaited = coroutine->waitingFor) {
    awaited->waiter = nullptr;
    coroutine->waitingFor = nullptr;
  }
  coroutine->listNode.RemoveFromList();
  if (coroutine->enumeratorHandle != 0) {
    ScriptingGCHandleFree(coroutine->enumeratorHandle);
    coroutine->enumeratorHandle = 0;
  }
  if (coroutine->heldByScript == 0) FreeRecord(coroutine);
}

}  // namespace

void ReleaseCoroutineFromScript(Coroutine* coroutine) {
  if (coroutine == nullptr || coroutine->heldByScript == 0) return;
  if (coroutine->refCount == 0) {
    if (coroutine->IsInList()) ORVEX_LOG_ERROR("coroutine->IsInList()");
    coroutine->listNode.RemoveFromList();
    FreeRecord(coroutine);
    return;
  }
  coroutine->heldByScript = 0;
}

void ReleaseCoroutineFromScriptOnMainThread(Coroutine* coroutine) {
  if (Thread::CurrentThreadIsMainThread()) {
    ReleaseCoroutineFromScript(coroutine);
    return;
  }
  // The counts and the held flag belong to the main thread: the record changes hands there.
  MainThreadMessageQueue* queue = GetMainThreadMessageQueue();
  void* memory = AllocateWithLabel(sizeof(ReleaseFromScriptMessage), alignof(ReleaseFromScriptMessage), kMemMessageLoop,
                                   0, __FILE__, __LINE__);
  if (queue == nullptr || memory == nullptr) return;  // the record then stays: a leak, never a race
  auto* message = new (memory) ReleaseFromScriptMessage(coroutine);
  if (!queue->Post(message)) {
    message->~ReleaseFromScriptMessage();
    FreeWithLabel(memory, kMemMessageLoop);
  }
}

ScriptingObjectPtr MakeCoroutineHandle(Coroutine* coroutine) {
  if (coroutine == nullptr) return nullptr;
  ScriptingClassPtr klass = GetCoreScriptingClasses().coroutine;
  ScriptingObjectPtr handle = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
  if (handle == nullptr) return nullptr;
  coroutine->heldByScript = 1;
  reinterpret_cast<ScriptingHandleObject*>(handle)->nativeHandle = coroutine;
  return handle;
}

ScriptingObjectPtr StartCoroutineWithIterator(MonoBehaviour& owner, ScriptingObjectPtr iterator) {
  GameObject* gameObject = owner.GetGameObjectPtr();
  if (gameObject == nullptr || !gameObject->IsActive()) {
    const EngineString message =
        FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", owner.GetName());
    ORVEX_LOG_ERROR_OBJECT(message.c_str(), owner.GetInstanceID());
    return nullptr;
  }
  return MakeCoroutineHandle(CreateCoroutine(owner, iterator, nullptr));
}

ScriptingObjectPtr StartCoroutineByName(MonoBehaviour& owner, const char* methodName, ScriptingObjectPtr argument) {
  GameObject* gameObject = owner.GetGameObjectPtr();
  if (gameObject == nullptr || !gameObject->IsActive()) {
    const EngineString message =
        FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", methodName,
                     owner.GetName());
    ORVEX_LOG_ERROR_OBJECT(message.c_str(), owner.GetInstanceID());
    return nullptr;
  }
  ScriptingMethodPtr method = owner.FindMethod(methodName);
  if (method == nullptr) {
    const EngineString message = FormatString("Coroutine '%s' couldn't be started!", methodName);
    ORVEX_LOG_ERROR_OBJECT(message.c_str(), owner.GetInstanceID());
    return nullptr;
  }
  return MakeCoroutineHandle(InvokeMethodOrCoroutine(owner, method, argument));
}

void StopCoroutineByName(MonoBehaviour& owner, const char* methodName) {
  CancelMatch match{methodName, nullptr, nullptr};
  if (DelayedCallManager* calls = GetDelayedCallManager())
    calls->CancelCallDelayed(owner.GetInstanceID(), &ContinueCoroutine, &MatchesName, &match);
  if (Coroutine* found = OldestMatching(owner, [&](Coroutine& c) { return MatchesName(&c, &match); }))
    RemoveCoroutine(*found);
}

void StopCoroutineByIterator(MonoBehaviour& owner, ScriptingObjectPtr iterator) {
  if (iterator == nullptr) return;
  CancelMatch match{nullptr, iterator, nullptr};
  if (DelayedCallManager* calls = GetDelayedCallManager())
    calls->CancelCallDelayed(owner.GetInstanceID(), &ContinueCoroutine, &MatchesIterator, &match);
  if (Coroutine* found = OldestMatching(owner, [&](Coroutine& c) { return c.enumerator == iterator; }))
    RemoveCoroutine(*found);
}

void StopCoroutineRecord(MonoBehaviour& owner, Coroutine* coroutine) {
  if (coroutine == nullptr) return;
  CancelMatch match{nullptr, nullptr, coroutine};
  if (DelayedCallManager* calls = GetDelayedCallManager())
    calls->CancelCallDelayed(owner.GetInstanceID(), &ContinueCoroutine, &MatchesRecord, &match);
  // A record that already ended may have been freed with its list entry; only a listed one is touched.
  if (OldestMatching(owner, [&](Coroutine& c) { return &c == coroutine; }) != nullptr) RemoveCoroutine(*coroutine);
}

void StopAllCoroutines(MonoBehaviour& owner) {
  if (owner.GetCoroutines().empty()) return;
  if (DelayedCallManager* calls = GetDelayedCallManager())
    calls->CancelCallDelayed2(owner.GetInstanceID(), &ContinueCoroutine, WWW::WhenDoneCall());
  while (!owner.GetCoroutines().empty()) RemoveCoroutine(**owner.GetCoroutines().begin());
}

int32_t GetLiveCoroutineCount() { return gLiveCoroutines.load(std::memory_order_relaxed); }
