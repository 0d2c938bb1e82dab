#pragma once
// The engine's one diagnostic report and its console.
//
// Stand-in for the full log report: this prints every report to the console with the real entry
// formats and console levels and drops a report made while its thread is already reporting, but it has
// no log callbacks, no pre-processing hook and no LogMessageOnce yet. The full report replaces it.
#include <cstdarg>

// Mode flags of a report, as callers pass them.
enum : int {
  kLogModeError = 0x1,
  kLogModeSizeOverflow = 0x11,
  kLogModeLog = 0x4,
  kLogModeFatal = 0x8011,  // out of memory, corrupt data files
  kLogModeWarning = 0x200,
};

void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int identifier, void* extra);

// Console output. A hook may take it over: a hook that returns 0 consumed the text.
using ConsoleHook = int (*)(int level, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);
int ConsoleVPrintf(int level, const char* format, va_list args);
void ConsolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// 0 "None", 1 "ScriptOnly" (initial), 2 "Full".
void SetStackTraceLogType(int type);
int GetStackTraceLogType();
