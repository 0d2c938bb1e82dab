#pragma once
// How code below the log report reports.
//
// The log report (Logging/LogAssert) stands on the memory manager and the engine strings, so the memory
// system, and anything else it stands on, cannot include it. This floor holds the one place such code
// reports to instead: a function with the log report's signature, which the log report installs as the
// program loads. Reports made before that (from static constructors that run earlier) are printed on
// standard output in the form the log report prints them, so they are not lost.
//
// The mode flags of a report live here so that both sides spell them once.

// Mode flags of a report, as callers pass them.
enum : int {
  kLogModeError = 0x1,
  kLogModeSizeOverflow = 0x11,
  kLogModeLog = 0x4,
  kLogModeFatal = 0x8011,  // out of memory, corrupt data files
  kLogModeWarning = 0x200,
  kLogModeScriptCache = 0x804,       // error type, printed at the log level
  kLogModeNoManagedTrace = 0x40001,  // error the bridge must not attach a managed stack trace to
  kLogModeException = 0x20104,       // managed exception, dispatched by the scripting bridge
};

using ReportSink = void (*)(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                            int identifier, void* extra);

// Installs the sink (null goes back to standard output) and returns the one it replaces. Any thread may
// report while it changes.
ReportSink SetReportSink(ReportSink sink);

// Reports (message, 0, file, line, mode, 0) through the sink. message and file may be null (taken as
// empty). Allocates nothing itself.
void ReportThroughSink(const char* message, const char* file, int line, int mode);
