#pragma once
// Script exceptions in the engine log, and managed stack traces on engine log messages. The texts come
// from the engine assembly's stack-trace utility (OrvexEngine.StackTraceUtility) through the core class
// table; where it is missing the traces stay empty.
#include <cstdint>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Mono/ScriptingTypes.h"

// What the log shows of one exception.
struct ScriptingExceptionStrings {
  EngineString message;
  EngineString strippedStackTrace;  // the post-processed form
  EngineString stackTrace;
  int32_t errorNumber = 0;
  EngineString file = "currently not available on travik";
  int32_t line = -1;
};

// An exception entry as the bridge hands it to the log.
struct ScriptingExceptionLogEntry {
  const char* message;
  const char* stackTrace;
  const char* strippedStackTrace;
  int32_t contextInstanceID;
};
// Sees every exception entry the bridge logs, with the context object the log's own callbacks do not
// carry. Null removes it.
using ScriptingExceptionLogHook = void (*)(const ScriptingExceptionLogEntry& entry);
void SetScriptingExceptionLogHook(ScriptingExceptionLogHook hook);

// Logs the exception as an exception entry tied to the context object (0 for none); a non-empty prefix
// goes right before the message. Bypasses the log's pre-processing hook.
void LogScriptingException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* prefix);
void ExtractScriptingExceptionStrings(ScriptingExceptionPtr exception, ScriptingExceptionStrings& strings);
// Shortens a managed stack trace through the utility; result is left as it is when that cannot be done.
void PostprocessScriptingStackTrace(const EngineString& stackTrace, EngineString& result);
// The log's pre-processing hook (SetLogPreprocessHook): the managed stack trace of the calling thread.
void AppendScriptingStackTraceToLog(const EngineString& message, EngineString& stackTrace,
                                    EngineString& strippedStackTrace, int errorNum, EngineString& file, int& line,
                                    int mode, int instanceID);
// For tests: the once-only project-folder call happens again at the next post-processing.
void ResetScriptingProjectFolderFlag();
