/*
 * Keeps a pointer to the argument list and answers queries by scanning it afresh each time.
 * SetupCommandLine stores the list first, because its own flag lookups go through the same
 * queries, and then caches the three switches that the session queries at the end return. Before
 * it runs the count is zero, so lookups find nothing.
 */
#include "Runtime/Foundation/Logging/CommandLine.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {
int gArgc = 0;
const char* const* gArgv = nullptr;
bool gBatchMode = false;
bool gAutomated = false;
bool gRunNativeTests = false;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// argument == "-" + name, ASCII letters compared without case; every other byte must be equal.
bool MatchesFlag(const char* argument, std::string_view name) {
  if (argument == nullptr || argument[0] != '-') return false;
  const char* rest = argument + 1;
  // Equal lengths rule out prefixes: "-batch" does not match "batchmode", nor does "-batchmode=1".
  if (std::strlen(rest) != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (LowerAscii(rest[i]) != LowerAscii(name[i])) return false;
  return true;
}
}  // namespace

void SetupCommandLine(int argc, const char* const* argv) {
  // A null list gets a count of zero, which keeps the query loops from dereferencing it.
  gArgc = argv != nullptr && argc > 0 ? argc : 0;
  gArgv = argv;
  gBatchMode = HasCommandLineArgument("batchmode");
  gAutomated = HasCommandLineArgument("automated");
  gRunNativeTests = HasCommandLineArgument("runNativeTests");
  if (HasCommandLineArgument("stackTraceLogType")) {
    // The value is compared exactly; anything else leaves the log report as it was.
    const EngineString value = GetFirstValueForCommandLineArgument("stackTraceLogType");
    if (value == "None")
      SetStackTraceLogType(kStackTraceLogNone);
    else if (value == "ScriptOnly")
      SetStackTraceLogType(kStackTraceLogScriptOnly);
    else if (value == "Full")
      SetStackTraceLogType(kStackTraceLogFull);
  }
}

bool HasCommandLineArgument(std::string_view name) {
  for (int i = 0; i < gArgc; ++i)
    if (MatchesFlag(gArgv[i], name)) return true;
  return false;
}

dynamic_array<EngineString> GetValuesForCommandLineArgument(std::string_view name) {
  dynamic_array<EngineString> values;
  int i = 0;
  while (i < gArgc && !MatchesFlag(gArgv[i], name)) ++i;
  // The increment steps over the flag itself. When no flag matched, i is already gArgc, so the
  // loop does not run and the result is empty.
  for (++i; i < gArgc; ++i) {
    const char* argument = gArgv[i];
    // A value cannot start with a dash: "-size 4 -5" yields only "4".
    if (argument == nullptr || argument[0] == '-') break;
    values.push_back(EngineString(argument));
  }
  return values;
}

EngineString GetFirstValueForCommandLineArgument(std::string_view name) {
  dynamic_array<EngineString> values = GetValuesForCommandLineArgument(name);
  return values.empty() ? EngineString() : values[0];
}

bool IsInteractiveSession() { return !gBatchMode && !gAutomated; }
bool IsRunningNativeTests() { return gRunNativeTests; }
