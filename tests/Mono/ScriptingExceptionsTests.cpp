// Exception entries in the log and managed stack traces on engine log messages.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "BridgeTestSupport.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"

using namespace bridge_test;

namespace {

// Calls a managed method that throws and returns the exception through the out parameter. Logging
// is off for the call, so tests that count log entries see only the one they cause themselves. A
// manager must exist before this is called.
ScriptingExceptionPtr Thrown(const char* message) {
  ScriptingInvocation invocation(Method("Bridge.Tests", "Calls", "Throw"));
  invocation.arguments.AddString(message);
  invocation.logException = false;
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
  return exception;
}

class ScriptingExceptionsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    g_ManagedStackTrace.clear();
    g_PostprocessThrows = false;
    g_ExtractionThrows = false;
  }
};

TEST_F(ScriptingExceptionsTest, TheUtilityGivesMessageAndBothTraces) {
  ScopedMonoManager manager;
  ScriptingExceptionStrings strings;
  ExtractScriptingExceptionStrings(Thrown("broken"), strings);
  // The utility gives the class name without its namespace; the fallback without the utility,
  // tested further down, writes System. in front.
  EXPECT_STREQ("InvalidOperationException: broken", strings.message.c_str());
  EXPECT_STREQ("at Bridge.Tests.Calls.Throw ()", strings.stackTrace.c_str());
  EXPECT_STREQ("stripped at Bridge.Tests.Calls.Throw ()", strings.strippedStackTrace.c_str());
  EXPECT_STREQ("currently not available on travik", strings.file.c_str());
  EXPECT_EQ(-1, strings.line);
  EXPECT_EQ(0, strings.errorNumber);
}

TEST_F(ScriptingExceptionsTest, AFirstPostprocessingHandsOverTheProjectFolder) {
  ScopedMonoManager manager;
  // The flag outlives a single test, so it is reset to make the next call count as the first one
  // whatever ran before.
  ResetScriptingProjectFolderFlag();
  g_ProjectFolder.clear();
  EngineString result("unchanged");
  PostprocessScriptingStackTrace(EngineString("a"), result);
  EXPECT_EQ("TravikTOBEIMPLEMENTED", g_ProjectFolder);
  EXPECT_STREQ("stripped a", result.c_str());
  // Emptied so that a second handover would be noticed: the folder is passed on once, and the
  // second call only postprocesses.
  g_ProjectFolder.clear();
  PostprocessScriptingStackTrace(EngineString("b"), result);
  EXPECT_EQ("", g_ProjectFolder);
}

TEST_F(ScriptingExceptionsTest, AFailedPostprocessingLeavesTheResult) {
  ScopedMonoManager manager;
  g_PostprocessThrows = true;
  LogCapture capture;
  // The preset text shows that the failing path does not write to the result, not even to empty
  // it.
  EngineString result("before");
  PostprocessScriptingStackTrace(EngineString("a"), result);
  EXPECT_STREQ("before", result.c_str());
  EXPECT_TRUE(capture.Contains("Failed to postprocess stacktrace\n"));
}

TEST_F(ScriptingExceptionsTest, APrefixGoesRightBeforeTheMessage) {
  ScopedMonoManager manager;
  ExceptionLog log;
  LogCapture capture;
  // The prefix brings its own colon and space; nothing is inserted between it and the message.
  LogScriptingException(Thrown("late"), 77, "Coroutine: ");
  ASSERT_EQ(1u, log.Entries().size());
  EXPECT_EQ("Coroutine: InvalidOperationException: late", log.Entries()[0].message);
  EXPECT_EQ(77, log.Entries()[0].contextInstanceID);
  EXPECT_TRUE(capture.Contains("Coroutine: InvalidOperationException: late"));
}

TEST_F(ScriptingExceptionsTest, AnExtractionThatThrowsNamesTheSecondException) {
  ScopedMonoManager manager;
  ScriptingExceptionPtr first = Thrown("first");
  // Set only once the first exception is in hand, so the failure occurs while that exception is
  // being logged.
  g_ExtractionThrows = true;
  ExceptionLog log;
  LogCapture capture;
  LogScriptingException(first, 0, "");
  EXPECT_TRUE(capture.Contains("Couldn't extract exception string from exception (another exception of class "
                               "'ArgumentException' was thrown while processing the stack trace)"));
  ASSERT_EQ(1u, log.Entries().size());
  // An entry is still recorded, but with an empty message; the explanation goes to the log text
  // alone.
  EXPECT_EQ("", log.Entries()[0].message);
}

TEST_F(ScriptingExceptionsTest, WithoutTheUtilityTheEntryNamesTheExceptionAndHasNoTraces) {
  // A manager without the engine assembly: the core table has no stack-trace utility.
  ScopedMonoManager manager({"BridgeScripts.dll"});
  ExceptionLog log;
  LogScriptingException(Thrown("plain"), 5, "");
  ASSERT_EQ(1u, log.Entries().size());
  EXPECT_EQ("System.InvalidOperationException: plain", log.Entries()[0].message);
  EXPECT_EQ("", log.Entries()[0].stackTrace);
  EXPECT_EQ("", log.Entries()[0].strippedStackTrace);
}

// The pre-processing hook, as the log runs it.
struct HookCase {
  const char* name;
  int mode;
  const char* managedTrace;
  const char* stackTrace;  // what the hook leaves
  // Kept apart from the expected trace because an empty result can have two causes: managed code
  // was asked and had nothing, or it was not asked at all.
  bool callsManagedCode;
};

TEST_F(ScriptingExceptionsTest, TheLogHookAppendsTheManagedTrace) {
  ScopedMonoManager manager;
  // The mode decides two things: whether managed code is asked for a trace, and whether the
  // engine's file and line follow it, as in the first case and not in the second.
  const HookCase cases[] = {
      {"native log", kLogModeError, "at Game.Update ()", "at Game.Update ()\n[Engine.cpp line 12]", true},
      {"script log", kLogModeLog | 0x4000, "at Game.Update ()", "at Game.Update ()", true},
      {"no managed trace asked", kLogModeNoManagedTrace, "at Game.Update ()", "", false},
      {"no script on the stack", kLogModeError, "", "", true},
  };
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    g_ManagedStackTrace = c.managedTrace;
    g_ExtractStackTraceCalls = 0;
    // Declared inside the loop so that each case starts with empty traces, as the hook appends to
    // what it is given.
    EngineString stackTrace, stripped, file("Engine.cpp");
    int line = 12;
    AppendScriptingStackTraceToLog(EngineString("message"), stackTrace, stripped, 0, file, line, c.mode, 0);
    EXPECT_STREQ(c.stackTrace, stackTrace.c_str());
    EXPECT_EQ(c.callsManagedCode ? 1 : 0, g_ExtractStackTraceCalls);
    if (c.stackTrace[0] != '\0') {
      // The whole text is postprocessed, including the line with the engine's file where there is
      // one.
      EXPECT_EQ(std::string("stripped ") + c.stackTrace, stripped.c_str());
    }
  }
}

TEST_F(ScriptingExceptionsTest, AThreadNotAttachedGetsNoTrace) {
  ScopedMonoManager manager;
  g_ManagedStackTrace = "at Game.Update ()";
  g_ExtractStackTraceCalls = 0;
  EngineString stackTrace, stripped, file("Engine.cpp");
  int line = 3;
  // The inputs match the native log case above, which does get a trace, so only the new thread can
  // account for the empty result. Joining before the checks makes the thread's writes visible
  // here.
  std::thread([&] {
    AppendScriptingStackTraceToLog(EngineString("m"), stackTrace, stripped, 0, file, line, kLogModeError, 0);
  }).join();
  EXPECT_STREQ("", stackTrace.c_str());
  EXPECT_EQ(0, g_ExtractStackTraceCalls);
}

// The test never calls the hook itself: creating the manager must be enough for an ordinary engine
// error to carry the managed trace.
TEST_F(ScriptingExceptionsTest, TheManagerInstallsTheHookIntoTheLog) {
  ScopedMonoManager manager;
  g_ManagedStackTrace = "at Game.Start ()";
  LogCapture capture;
  ORVEX_LOG_ERROR("engine complaint");
  EXPECT_TRUE(capture.Contains("at Game.Start ()"));
}

}  // namespace
