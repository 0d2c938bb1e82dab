#pragma once
// The engine's one diagnostic report and its console.
//
// Every error, warning and message of native code goes through ReportLogMessage: it is classified by
// its mode flags, offered to the scripting bridge's pre-processing hook (which may attach managed stack
// traces), handed to every LogMessageCallbacks entry and printed as one console entry. A report made
// while the same thread is already reporting is dropped, so allocation failures or callbacks that
// report cannot recurse. Reports never stop the process.
#include <cstdarg>

#include "Runtime/Foundation/Base/Console.h"  // the console the entries are printed on
#include "Runtime/Foundation/Base/MemLabel.h"
#include "Runtime/Foundation/Base/ReportSink.h"  // the mode flags

template <MemLabel Label>
class LabelledString;
using EngineString = LabelledString<kMemString>;

// What a report is, as log callbacks and scripts see it.
enum LogType : int {
  kLogTypeError = 0,
  kLogTypeAssert = 1,
  kLogTypeWarning = 2,
  kLogTypeLog = 3,
  kLogTypeException = 4,
};

enum StackTraceLogType : int {
  kStackTraceLogNone = 0,
  kStackTraceLogScriptOnly = 1,  // initial
  kStackTraceLogFull = 2,
};

LogType LogTypeForMode(int mode);
int ConsoleLevelForMode(int mode);

// message and file may be null (taken as empty). identifier and extra are part of the report's
// documented signature, which the scripting bridge and the subsystems call with it; they are accepted and
// not used, and stay until no documented caller passes them.
void ReportLogMessage(const char* message, int errorNum, const char* file, int line, int mode, int instanceID,
                      int identifier, void* extra);

// How engine code reports: each report names the file and line it is made from. message is a C string;
// the _OBJECT forms tie the report to the object with that instance ID (0 for none). ORVEX_LOG_REPORT
// takes any mode, for the fatal and size-overflow reports.
#define ORVEX_LOG_REPORT(mode, message, instanceID) \
  ReportLogMessage((message), 0, __FILE__, __LINE__, (mode), (instanceID), 0, nullptr)
#define ORVEX_LOG_ERROR(message) ORVEX_LOG_REPORT(kLogModeError, message, 0)
#define ORVEX_LOG_ERROR_OBJECT(message, instanceID) ORVEX_LOG_REPORT(kLogModeError, message, instanceID)
#define ORVEX_LOG_WARNING(message) ORVEX_LOG_REPORT(kLogModeWarning, message, 0)
#define ORVEX_LOG_WARNING_OBJECT(message, instanceID) ORVEX_LOG_REPORT(kLogModeWarning, message, instanceID)
#define ORVEX_LOG_MESSAGE(message) ORVEX_LOG_REPORT(kLogModeLog, message, 0)
#define ORVEX_LOG_MESSAGE_OBJECT(message, instanceID) ORVEX_LOG_REPORT(kLogModeLog, message, instanceID)

// The body of a report, without the pre-processing hook; the scripting bridge calls it directly for
// managed exceptions, with the same documented signature as ReportLogMessage. A null stack-trace text is "not given":
// with a null strippedStackTrace the printed text is the message alone, so a one-line message is printed in the
// one-line entry form.
void FormatAndDispatchLogMessage(const char* message, const char* stackTrace, const char* strippedStackTrace,
                                 int errorNum, const char* file, int line, int mode, int instanceID, int identifier,
                                 void* extra);

// Reports (message, 0, "", 0, mode, instanceID) unless the same (message, mode, instance ID) was
// reported through here before. Safe from any thread.
void LogMessageOnce(const EngineString& message, int mode, int instanceID);
void ClearLogMessageOnceSet();

// The console prints a message (its text, file and line) 1000 times, then counts its copies, with a line at
// its 10,000th, 100,000th, ... copy; this forgets the counts (a test that reads the console starts from none).
void ClearConsoleRepeatCounts();

// Lets the scripting bridge attach the managed stack traces and redirect file and line. stackTrace goes
// to the log callbacks, strippedStackTrace into the printed entry; both arrive empty.
using LogPreprocessHook = void (*)(const EngineString& message, EngineString& stackTrace,
                                   EngineString& strippedStackTrace, int errorNum, EngineString& file, int& line,
                                   int mode, int instanceID);
void SetLogPreprocessHook(LogPreprocessHook hook);  // null removes it

// Prints text line by line, cutting lines into pieces of at most maxLength characters (-1 for 1023);
// empty lines are skipped. Driver logs and shader sources exceed what one console line may hold.
void ConsolePrintLongText(const char* text, int maxLength = -1);

// 0 "None", 1 "ScriptOnly" (initial), 2 "Full".
void SetStackTraceLogType(int type);
int GetStackTraceLogType();
