#pragma once
// The engine's console: plain text on standard output, which a hook may take over (the player glue's
// system log, a test's capture). It lives on the ground floor because it needs nothing but the C
// library, so the memory system prints its out-of-memory lines here as the log report prints its entries.
#include <cstdarg>

// Console levels of printed entries; plain console output uses kConsoleLevelPlain.
enum : int {
  kConsoleLevelError = 0,
  kConsoleLevelAssert = 1,
  kConsoleLevelWarning = 2,
  kConsoleLevelLog = 3,
  kConsoleLevelPlain = 5,
};

// Console output. A hook may take it over: a hook that returns 0 consumed the text.
using ConsoleHook = int (*)(int level, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);
// Neither allocates nor reports.
int ConsoleVPrintf(int level, const char* format, va_list args);
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
