#include "Runtime/Foundation/Base/Console.h"

#include <atomic>
#include <cstdio>

namespace {
// Set during start-up and read by every thread that prints; the atomic keeps those reads defined
// without a lock. constinit: null with the image, so static constructors print to standard output.
constinit std::atomic<ConsoleHook> gConsoleHook{nullptr};
}  // namespace

void SetConsoleHook(ConsoleHook hook) { gConsoleHook.store(hook, std::memory_order_release); }

int ConsoleVPrintf(int level, const char* format, va_list args) {
  if (ConsoleHook hook = gConsoleHook.load(std::memory_order_acquire)) {
    // The hook consumes its own copy; the arguments stay readable for the standard-output copy.
    va_list copy;
    va_copy(copy, args);
    const int result = hook(level, format, copy);
    va_end(copy);
    if (result == 0) return 0;
  }
  if (stdout == nullptr) return 0;
  const int written = std::vfprintf(stdout, format, args);
  std::fflush(stdout);
  return written;
}

void ConsolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(kConsoleLevelPlain, format, args);
  va_end(args);
}
