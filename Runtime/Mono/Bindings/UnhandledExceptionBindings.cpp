#include "Runtime/Mono/Bindings/UnhandledExceptionBindings.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Foundation/Threads/Thread.h"
#include "Runtime/Mono/InternalCallRegistration.h"

namespace {

void ExitAfterUnhandledException() {
  std::fflush(nullptr);
  std::_Exit(1);
}

std::atomic<UnhandledExceptionExit> gExit{&ExitAfterUnhandledException};

}  // namespace

void SetUnhandledExceptionExit(UnhandledExceptionExit exitFunction) {
  gExit.store(exitFunction != nullptr ? exitFunction : &ExitAfterUnhandledException);
}

void UnhandledExceptionHandler_CUSTOM_NativeUnhandledExceptionHandler() {
  if (!Thread::CurrentThreadIsMainThread()) return;
  gExit.load()();
}

namespace {

const InternalCallEntry kUnhandledExceptionCalls[] = {
#include "Runtime/Mono/Bindings/UnhandledExceptionBindings.inc"
};
const InternalCallRegistrationUnit gUnhandledExceptionCalls(kUnhandledExceptionCalls);

}  // namespace
