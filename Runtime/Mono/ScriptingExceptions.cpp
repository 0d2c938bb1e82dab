#include "Runtime/Mono/ScriptingExceptions.h"

#include <atomic>
#include <cstdio>

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace {

std::atomic<ScriptingExceptionLogHook> gExceptionLogHook{nullptr};
// A plain flag: the first post-processing runs on the main thread, before any other thread logs.
bool gProjectFolderSet = false;

constexpr int kLogModeNoStackTrace = 0x40000;
constexpr int kLogModeScriptLog = 0x4000;

// The fallback message without the engine assembly's utility: the exception's class and message, so the
// entry still says what was thrown.
EngineString DescribeException(ScriptingExceptionPtr exception) {
  ScriptingClassPtr klass = ScriptingObjectGetClass(exception);
  EngineString text;
  const char* namespaceName = ScriptingClassGetNamespace(klass);
  if (namespaceName[0] != '\0') {
    text = namespaceName;
    text += ".";
  }
  text += ScriptingClassGetName(klass);
  const EngineString message = ScriptingStringToStdString(exception->message);
  if (!message.empty()) {
    text += ": ";
    text += message;
  }
  return text;
}

}  // namespace

void SetScriptingExceptionLogHook(ScriptingExceptionLogHook hook) { gExceptionLogHook.store(hook); }

void ResetScriptingProjectFolderFlag() { gProjectFolderSet = false; }

void ExtractScriptingExceptionStrings(ScriptingExceptionPtr exception, ScriptingExceptionStrings& strings) {
  strings = ScriptingExceptionStrings();
  ScriptingMethodPtr extract = GetCoreScriptingClasses().stackTraceUtility_ExtractStringFromExceptionInternal;
  if (extract == nullptr) {
    strings.message = DescribeException(exception);
    return;
  }
  ScriptingStringPtr message = nullptr;
  ScriptingStringPtr stackTrace = nullptr;
  void* arguments[] = {exception, &message, &stackTrace};
  ScriptingExceptionPtr thrown = nullptr;
  travik_runtime_invoke(extract, nullptr, arguments, &thrown);
  if (thrown != nullptr) {
    char text[1024];
    std::snprintf(text, sizeof(text),
                  "Couldn't extract exception string from exception (another exception of class '%s' was thrown "
                  "while processing the stack trace)",
                  ScriptingClassGetName(ScriptingObjectGetClass(thrown)));
    ReportLogMessage(text, 0, __FILE__, __LINE__, kLogModeError, 0, 0, nullptr);
    return;
  }
  if (message != nullptr) strings.message = ScriptingStringToStdString(message);
  if (stackTrace != nullptr) strings.stackTrace = ScriptingStringToStdString(stackTrace);
  PostprocessScriptingStackTrace(strings.stackTrace, strings.strippedStackTrace);
}

void PostprocessScriptingStackTrace(const EngineString& stackTrace, EngineString& result) {
  const CoreScriptingClasses& core = GetCoreScriptingClasses();
  if (!gProjectFolderSet) {
    gProjectFolderSet = true;
    if (core.stackTraceUtility_SetProjectFolder != nullptr) {
      void* arguments[] = {ScriptingStringNew("TravikTOBEIMPLEMENTED")};
      ScriptingExceptionPtr thrown = nullptr;
      travik_runtime_invoke(core.stackTraceUtility_SetProjectFolder, nullptr, arguments, &thrown);
      if (thrown != nullptr) LogScriptingException(thrown, 0, "");
    }
  }
  if (core.stackTraceUtility_PostprocessStacktrace == nullptr) return;
  bool stripEngineInternalInformation = true;
  void* arguments[] = {ScriptingStringNewLen(stackTrace.data(), stackTrace.size()), &stripEngineInternalInformation};
  ScriptingExceptionPtr thrown = nullptr;
  ScriptingObjectPtr shortened =
      travik_runtime_invoke(core.stackTraceUtility_PostprocessStacktrace, nullptr, arguments, &thrown);
  if (thrown != nullptr) {
    ConsolePrintf("Failed to postprocess stacktrace\n");
    return;
  }
  result = ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(shortened));
}

void LogScriptingException(ScriptingExceptionPtr exception, int32_t contextInstanceID, const char* prefix) {
  ScriptingExceptionStrings strings;
  ExtractScriptingExceptionStrings(exception, strings);
  if (prefix != nullptr && prefix[0] != '\0') {
    EngineString prefixed(prefix);
    prefixed += strings.message;
    strings.message = prefixed;
  }
  if (ScriptingExceptionLogHook hook = gExceptionLogHook.load())
    hook({strings.message.c_str(), strings.stackTrace.c_str(), strings.strippedStackTrace.c_str(), contextInstanceID});
  FormatAndDispatchLogMessage(strings.message.c_str(), strings.stackTrace.c_str(), strings.strippedStackTrace.c_str(),
                              0, strings.file.c_str(), -1, kLogModeException, contextInstanceID, 0, nullptr);
}

void AppendScriptingStackTraceToLog(const EngineString&, EngineString& stackTrace, EngineString& strippedStackTrace,
                                    int, EngineString& file, int& line, int mode, int) {
  if ((mode & kLogModeNoStackTrace) != 0) return;
  if (ScriptingThreadCurrent() == nullptr) return;
  ScriptingClassPtr utility = FindOptionalScriptingClass("OrvexEngine.dll", "OrvexEngine", "StackTraceUtility");
  if (utility == nullptr) return;
  ScriptingMethodPtr extract = ScriptingClassFindMethod(utility, "ExtractStackTrace", 0);
  if (extract == nullptr) return;
  ScriptingExceptionPtr thrown = nullptr;
  ScriptingObjectPtr trace = travik_runtime_invoke(extract, nullptr, nullptr, &thrown);
  if (thrown != nullptr) {
    ConsolePrintf("Failed to extract travik stacktrace from Log message\n");
    return;
  }
  EngineString managedTrace = ScriptingStringToStdString(reinterpret_cast<ScriptingStringPtr>(trace));
  if (managedTrace.empty()) return;
  if ((mode & kLogModeScriptLog) == 0) {
    char location[1024];
    std::snprintf(location, sizeof(location), "\n[%s line %d]", file.c_str(), line);
    managedTrace += location;
  }
  stackTrace = managedTrace;
  PostprocessScriptingStackTrace(stackTrace, strippedStackTrace);
}
