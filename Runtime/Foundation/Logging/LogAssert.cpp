#include "Runtime/Foundation/Logging/LogAssert.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<ConsoleHook> gConsoleHook{nullptr};
std::atomic<int> gStackTraceLogType{1};
thread_local bool tReporting = false;

int ConsoleLevelForMode(int mode) {
  if (mode & 0x404) return 3;
  if (mode & 0x280) return 2;
  if (mode & 0x200002) return 1;
  return 0;
}

void ConsoleLevelPrintf(int level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(level, format, args);
  va_end(args);
}
}  // namespace

void SetConsoleHook(ConsoleHook hook) { gConsoleHook.store(hook, std::memory_order_release); }

int ConsoleVPrintf(int level, const char* format, va_list args) {
  if (ConsoleHook hook = gConsoleHook.load(std::memory_order_acquire)) {
    va_list copy;
    va_copy(copy, args);
    int result = hook(level, format, copy);
    va_end(copy);
    if (result == 0) return 0;
  }
  if (stdout == nullptr) return 0;
  int written = std::vfprintf(stdout, format, args);
  std::fflush(stdout);
  return written;
}

void ConsolePrintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ConsoleVPrintf(5, format, args);
  va_end(args);
}

void SetStackTraceLogType(int type) { gStackTraceLogType.store(type, std::memory_order_relaxed); }
int GetStackTraceLogType() { return gStackTraceLogType.load(std::memory_order_relaxed); }

void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int /*instanceID*/,
                      int /*identifier*/, void* /*extra*/) {
  // A report raised while this thread is reporting (an allocation failing inside the report, say) is
  // dropped rather than recursing.
  if (tReporting) return;
  tReporting = true;

  if (message == nullptr) message = "";
  if (file == nullptr) file = "";
  const int level = ConsoleLevelForMode(mode);
  const bool showLocation = GetStackTraceLogType() != 0 || (mode & 0x300) != 0;
  // With no stack trace attached the printed text is the message and a newline, so the entry takes the
  // multi-line form.
  if (errorNum != 0)
    ConsoleLevelPrintf(level, "%s\n \n(Error: %i Filename: %s Line: %i)\n\n", message, errorNum, file, line);
  else if (showLocation)
    ConsoleLevelPrintf(level, "%s\n \n(Filename: %s Line: %i)\n\n", message, file, line);
  else
    ConsoleLevelPrintf(level, "%s\n", message);

  tReporting = false;
}
