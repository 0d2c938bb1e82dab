#include "vm/Runtime.h"

#include <cstdint>
#include <string>

#include "os/NativeMutex.h"
#include "os/Thread.h"
#include "utils/StringUtils.h"
#include "vm/Class.h"
#include "vm/Exception.h"

namespace travik {
namespace vm {

namespace {

os::NativeMutex& TypeInitializerMutex() {
  static os::NativeMutex* const mutex = new os::NativeMutex();
  return *mutex;
}

uint64_t CurrentThreadId() { return static_cast<uint64_t>(os::Thread::CurrentThreadId()); }

bool Finished(const TravikClass* klass) {
  return __atomic_load_n(&klass->staticConstructorFinished, __ATOMIC_ACQUIRE) != 0;
}

// Which thread gets to run the constructor is decided under the mutex; the constructor itself runs
// without it, so constructors of different classes run in parallel and may start each other.
bool ClaimConstructor(TravikClass* klass) {
  os::NativeMutexLock lock(TypeInitializerMutex());
  if (Finished(klass)) return false;
  if (klass->staticConstructorStarted != 0) return false;
  __atomic_store_n(&klass->staticConstructorThread, CurrentThreadId(), __ATOMIC_RELEASE);
  __atomic_store_n(&klass->staticConstructorStarted, 1u, __ATOMIC_RELEASE);
  return true;
}

}  // namespace

void Runtime::RunStaticConstructor(TravikClass* klass) {
  if (!TravikClassHasBit(klass, kTravikClassHasStaticConstructor)) return;
  if (Finished(klass)) return;
  if (!ClaimConstructor(klass)) {
    // Its own thread comes back here from inside the constructor and uses the class half initialised;
    // any other thread waits for the end.
    if (__atomic_load_n(&klass->staticConstructorThread, __ATOMIC_ACQUIRE) == CurrentThreadId()) return;
    while (!Finished(klass)) os::Thread::Sleep(1, false);
    return;
  }
  bool failed = false;
  const MethodInfo* cctor = Class::GetCCtor(klass);
  if (cctor != nullptr) {
    try {
      if (cctor->methodPointer == nullptr || cctor->invoker == nullptr)
        throw PendingManagedException{"System", "ExecutionEngineException", "no ahead-of-time code for .cctor"};
      cctor->invoker(cctor->methodPointer, cctor, nullptr, nullptr, nullptr);
    } catch (const PendingManagedException&) {
      failed = true;
    }
  }
  __atomic_store_n(&klass->staticConstructorFinished, 1u, __ATOMIC_RELEASE);
  __atomic_store_n(&klass->staticConstructorThread, uint64_t{0}, __ATOMIC_RELEASE);
  if (failed) {
    const std::string name = klass->namespaceName[0] != '\0'
                                 ? std::string(klass->namespaceName) + "." + klass->name
                                 : std::string(klass->name);
    throw PendingManagedException{
        "System", "TypeInitializationException",
        utils::StringUtils::Printf("The type initializer for '%s' threw an exception.", name.c_str())};
  }
}

}  // namespace vm
}  // namespace travik
