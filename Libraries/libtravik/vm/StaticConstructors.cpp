#include <cstdint>
#include <string>
#include <unordered_map>

#include "gc/GarbageCollector.h"
#include "os/NativeMutex.h"
#include "os/Thread.h"
#include "utils/StringUtils.h"
#include "vm/Class.h"
#include "vm/Domain.h"
#include "vm/Exception.h"
#include "vm/Image.h"
#include "vm/Object.h"
#include "vm/Runtime.h"

namespace travik {
namespace vm {

namespace {

os::NativeMutex& TypeInitializerMutex() {
  static os::NativeMutex* const mutex = new os::NativeMutex();
  return *mutex;
}

// The exception each failed class raises on every access, held from scanned fixed memory so the
// collector keeps it. Written under the type-initializer mutex before the class is marked finished.
std::unordered_map<const TravikClass*, TravikException**>& FailedClasses() {
  static auto* const failed = new std::unordered_map<const TravikClass*, TravikException**>();
  return *failed;
}

TravikException* FailureOf(const TravikClass* klass) {
  os::NativeMutexLock lock(TypeInitializerMutex());
  auto found = FailedClasses().find(klass);
  return found != FailedClasses().end() ? *found->second : nullptr;
}

void RememberFailure(const TravikClass* klass, TravikException* exception) {
  os::NativeMutexLock lock(TypeInitializerMutex());
  TravikException** slot = static_cast<TravikException**>(gc::GarbageCollector::AllocateFixed(sizeof(void*), nullptr));
  *slot = exception;
  FailedClasses()[klass] = slot;
}

uint64_t CurrentThreadId() { return static_cast<uint64_t>(os::Thread::CurrentThreadId()); }

bool Finished(TravikClass* klass) { return __atomic_load_n(&klass->staticConstructorFinished, __ATOMIC_SEQ_CST) != 0; }

// The class of a failed constructor raises its stored exception again; the trace of its first raise
// stays, so every access reports where the constructor failed.
void RaiseIfFailed(TravikClass* klass) {
  if (!TravikClassHasBit(klass, kTravikClassStaticConstructorFailed)) return;
  TravikException* failure = FailureOf(klass);
  if (failure != nullptr) Exception::Raise(failure);
}

// The class each thread is waiting for in the loop below, so that a wait that would close a cycle of
// constructors across threads is seen before it starts. Guarded by the type-initializer mutex.
std::unordered_map<uint64_t, TravikClass*>& Waits() {
  static auto* const waits = new std::unordered_map<uint64_t, TravikClass*>();
  return *waits;
}

// Under the type-initializer mutex: whether the thread running `klass` waits, directly or through other
// waiting threads, for a class that `self` is running. A class that has finished ends the chain: its
// runner is about to stop waiting.
bool WaitWouldCloseCycle(TravikClass* klass, uint64_t self) {
  std::unordered_map<uint64_t, TravikClass*>& waits = Waits();
  // Every wait was checked when it began, so the chain has no cycle of its own; the bound keeps a walk
  // finite anyway.
  for (size_t step = 0; step <= waits.size(); ++step) {
    if (Finished(klass)) return false;
    const uint64_t runner = __atomic_load_n(&klass->staticConstructorThread, __ATOMIC_SEQ_CST);
    if (runner == 0) return false;
    if (runner == self) return true;
    auto found = waits.find(runner);
    if (found == waits.end()) return false;
    klass = found->second;
  }
  return false;
}

enum class Claim { kRun, kFinished, kInProgressHere, kWait };

// Which thread gets to run the constructor is decided under the mutex; the constructor itself runs
// without it, so constructors of different classes run in parallel and may start each other. A thread
// that would wait for its own work, on this thread or through a chain of waiting threads, uses the class
// half initialised instead; a thread that waits is recorded until it stops.
Claim ClaimConstructor(TravikClass* klass) {
  os::NativeMutexLock lock(TypeInitializerMutex());
  if (Finished(klass)) return Claim::kFinished;
  const uint64_t self = CurrentThreadId();
  if (__atomic_load_n(&klass->staticConstructorStarted, __ATOMIC_SEQ_CST) != 0) {
    if (WaitWouldCloseCycle(klass, self)) return Claim::kInProgressHere;
    Waits()[self] = klass;
    return Claim::kWait;
  }
  __atomic_exchange_n(&klass->staticConstructorThread, self, __ATOMIC_SEQ_CST);
  __atomic_exchange_n(&klass->staticConstructorStarted, 1u, __ATOMIC_SEQ_CST);
  return Claim::kRun;
}

void EndWait() {
  os::NativeMutexLock lock(TypeInitializerMutex());
  Waits().erase(CurrentThreadId());
}

void AppendTypeName(const TravikClass* klass, std::string* out) {
  if (klass->declaringType != nullptr) {
    AppendTypeName(klass->declaringType, out);
    *out += '.';
  } else if (klass->namespaceName[0] != '\0') {
    *out += klass->namespaceName;
    *out += '.';
  }
  *out += klass->name;
  if (klass->genericClass == nullptr || klass->genericClass->context.classInstantiation == nullptr) return;
  const TravikGenericInst* inst = klass->genericClass->context.classInstantiation;
  *out += '<';
  for (uint32_t i = 0; i < inst->argumentCount; ++i) {
    if (i > 0) *out += ',';
    const TravikClass* argument = Class::FromType(inst->arguments[i]);
    if (argument != nullptr) AppendTypeName(argument, out);
  }
  *out += '>';
}

}  // namespace

void Runtime::RunStaticConstructor(TravikClass* klass) {
  if (!TravikClassHasBit(klass, kTravikClassHasStaticConstructor)) return;
  if (Finished(klass)) {
    RaiseIfFailed(klass);
    return;
  }
  switch (ClaimConstructor(klass)) {
    case Claim::kRun:
      break;
    case Claim::kInProgressHere:
      return;
    case Claim::kWait:
      while (!Finished(klass)) os::Thread::Sleep(1, false);
      EndWait();
      RaiseIfFailed(klass);
      return;
    case Claim::kFinished:
      RaiseIfFailed(klass);
      return;
  }
  TravikException* thrown = nullptr;
  if (const MethodInfo* cctor = Class::GetCCtor(klass)) {
    try {
      RaiseIfNoAotCode(cctor);
      cctor->invoker(cctor->methodPointer, cctor, nullptr, nullptr, nullptr);
    } catch (const TravikExceptionWrapper& wrapper) {
      thrown = wrapper.exception;
    }
  }
  TravikException* failure = nullptr;
  if (thrown != nullptr) {
    std::string name;
    AppendTypeName(klass, &name);
    const std::string message = utils::StringUtils::Printf("The type initializer for '%s' threw an exception.", name.c_str());
    failure = Exception::GetTypeInitializationException(message.c_str(), thrown);
    RememberFailure(klass, failure);
    __atomic_or_fetch(&klass->bits, static_cast<uint16_t>(kTravikClassStaticConstructorFailed), __ATOMIC_SEQ_CST);
  }
  __atomic_exchange_n(&klass->staticConstructorFinished, 1u, __ATOMIC_SEQ_CST);
  __atomic_exchange_n(&klass->staticConstructorThread, uint64_t{0}, __ATOMIC_SEQ_CST);
  if (failure != nullptr) Exception::Raise(failure);
}

void Runtime::InvokeUnhandledExceptionHandler(TravikObject* handler, TravikException* exception) {
  try {
    void* args[2] = {Domain::GetCurrent()->domainObject, NewUnhandledExceptionEventArgs(exception)};
    const MethodInfo* invoke = Class::GetMethodFromName(handler->klass, "Invoke", -1);
    if (invoke == nullptr) return;
    RaiseIfNoAotCode(invoke);
    invoke->invoker(invoke->methodPointer, invoke, handler, args, nullptr);
  } catch (const TravikExceptionWrapper&) {
    // A handler that throws while the report runs must not take the report down with it.
  }
}

TravikObject* Runtime::NewUnhandledExceptionEventArgs(TravikException* exception) {
  TravikClass* klass = Class::FromName(Image::GetCorlib(), "System", "UnhandledExceptionEventArgs");
  Class::Init(klass);
  const MethodInfo* constructor = Class::GetMethodFromNameFlags(klass, ".ctor", 2, 0x0006);
  TravikObject* args = Object::New(klass);
  try {
    if (constructor != nullptr) {
      RaiseIfNoAotCode(constructor);
      bool isTerminating = true;
      void* parameters[2] = {exception, &isTerminating};
      constructor->invoker(constructor->methodPointer, constructor, args, parameters, nullptr);
    }
  } catch (const TravikExceptionWrapper&) {
  }
  return args;
}

}  // namespace vm
}  // namespace travik
