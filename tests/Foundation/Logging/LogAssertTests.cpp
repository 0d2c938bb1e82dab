/*
 * Checks what a log report sends to its two outputs, the console hook and the registered log
 * callbacks. Recording versions of both append to global vectors under one mutex; a test makes its
 * reports and then compares copies of those records. The hooks, the repeat counts and the
 * once-only set belong to the whole process, so the fixture resets them around each test. Tests
 * that start threads join them before they read the records.
 */
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

// What the console hook received: the format as given, its first (%s) argument and the output bytes.
struct ConsoleCall {
  int level;
  std::string format;
  std::string firstArgument;
  std::string text;
};

// The texts are copied, since the pointers a callback receives need not outlive the call.
struct CallbackCall {
  std::string message;
  std::string stackTrace;
  int logType;
  bool isMainThread;
};

// Guards both vectors below, because reports also arrive from worker threads. The tests clear the
// vectors without it, which is fine only while no other thread is reporting.
std::mutex gRecordMutex;
std::vector<ConsoleCall> gConsoleCalls;
std::vector<CallbackCall> gCallbackCalls;
// What the recording hook returns: with 0 the text stays off the standard output, with 1
// ConsolePrintf writes it there as well.
int gConsoleHookResult = 0;

int RecordingConsoleHook(int level, const char* format, va_list args) {
  ConsoleCall call{level, format, "", ""};
  va_list copy;
  // A va_list can be walked once only, so the first argument is read from a copy and args stays
  // whole for vsnprintf.
  va_copy(copy, args);
  // The format must begin with %s for this read, as va_arg with a type that does not match the
  // argument is undefined.
  if (call.format.rfind("%s", 0) == 0) call.firstArgument = va_arg(copy, const char*);
  va_end(copy);
  char buffer[8192];
  // The text is cut at 8191 characters, while firstArgument keeps the full string. Tests of very
  // long messages therefore compare firstArgument.
  std::vsnprintf(buffer, sizeof(buffer), format, args);
  call.text = buffer;
  std::lock_guard<std::mutex> lock(gRecordMutex);
  gConsoleCalls.push_back(call);
  return gConsoleHookResult;
}

void RecordingLogCallback(const char* message, const char* stackTrace, int logType, bool isMainThread) {
  std::lock_guard<std::mutex> lock(gRecordMutex);
  gCallbackCalls.push_back({message, stackTrace, logType, isMainThread});
}

class LogReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gConsoleCalls.clear();
    gCallbackCalls.clear();
    gConsoleHookResult = 0;
    SetConsoleHook(&RecordingConsoleHook);
    GetGlobalCallbacks().LogMessageCallbacks.Register(&RecordingLogCallback);
    // Many tests report the same texts, such as "Foo". Keys or counts left by an earlier test
    // could keep a report from being printed here.
    ClearLogMessageOnceSet();
    ClearConsoleRepeatCounts();
  }
  void TearDown() override {
    // The callback has to be unregistered here, or the next SetUp would register it again beside
    // the old entry.
    GetGlobalCallbacks().LogMessageCallbacks.Unregister(&RecordingLogCallback);
    SetConsoleHook(nullptr);
    SetLogPreprocessHook(nullptr);
    SetStackTraceLogType(kStackTraceLogScriptOnly);
    ClearLogMessageOnceSet();
  }
  // Returns a copy made under the lock, so a test can walk the records without holding it.
  static std::vector<ConsoleCall> Console() {
    std::lock_guard<std::mutex> lock(gRecordMutex);
    return gConsoleCalls;
  }
  static std::vector<CallbackCall> Callbacks() {
    std::lock_guard<std::mutex> lock(gRecordMutex);
    return gCallbackCalls;
  }
};

struct ReportCase {
  const char* name;
  int mode;
  int errorNum;
  const char* file;
  int stackTraceLogType;
  const char* format;
  const char* firstArgument;
  const char* text;
  int level;
  int logType;
};

// The console joins message, line break and trace into the first argument, so "Foo" without a
// trace arrives as "Foo\n". The format adds a space and another break, which gives "Foo\n
// \n(Filename:  Line: 12)\n\n"; the two spaces after the colon surround the empty file name.
const char* const kLocated = "%s \n(Filename: %s Line: %i)\n\n";
// Takes the place of kLocated when the error number is not zero.
const char* const kLocatedError = "%s \n(Error: %i Filename: %s Line: %i)\n\n";

// With traces off, the plain error loses its location, but the warning, the 0x100 mode and the
// report with an error number keep theirs. Level and log type may disagree: the exception mode
// 0x20104 has level 3 from its 0x4 bit and log type 4 from its 0x20000 bit.
const ReportCase kReportCases[] = {
    {"plain error", 1, 0, "", 1, kLocated, "Foo\n", "Foo\n \n(Filename:  Line: 12)\n\n", 0, 0},
    {"stack traces off", 1, 0, "", 0, "%s\n", "Foo", "Foo\n", 0, 0},
    {"warning keeps location", 0x200, 0, "", 0, kLocated, "Foo\n", "Foo\n \n(Filename:  Line: 12)\n\n", 2, 2},
    {"0x100 keeps location", 0x100, 0, "", 0, kLocated, "Foo\n", "Foo\n \n(Filename:  Line: 12)\n\n", 0, 0},
    {"script cache", 0x804, 0, "", 1, kLocated, "Foo\n", "Foo\n \n(Filename:  Line: 12)\n\n", 3, 0},
    {"exception", 0x20104, 0, "", 1, kLocated, "Foo\n", "Foo\n \n(Filename:  Line: 12)\n\n", 3, 4},
    {"log", 4, 0, "", 1, kLocated, "Foo\n", "Foo\n \n(Filename:  Line: 12)\n\n", 3, 3},
    {"assert", 2, 0, "", 1, kLocated, "Foo\n", "Foo\n \n(Filename:  Line: 12)\n\n", 1, 1},
    {"out of memory", 0x8011, 0, "", 2, kLocated, "Foo\n", "Foo\n \n(Filename:  Line: 12)\n\n", 0, 0},
    {"file given", 1, 0, "a.cpp", 1, kLocated, "Foo\n", "Foo\n \n(Filename: a.cpp Line: 12)\n\n", 0, 0},
    {"error number", 1, 5, "a.cpp", 1, kLocatedError, "Foo\n", "Foo\n \n(Error: 5 Filename: a.cpp Line: 12)\n\n", 0, 0},
    {"error number, traces off", 4, 5, "", 0, kLocatedError, "Foo\n", "Foo\n \n(Error: 5 Filename:  Line: 12)\n\n", 3,
     3},
};

TEST_F(LogReportTest, PrintsEachModeWithItsFormatLevelAndLogType) {
  for (const ReportCase& c : kReportCases) {
    SCOPED_TRACE(c.name);
    // Each case expects exactly one record, so those of the case before must go first.
    gConsoleCalls.clear();
    gCallbackCalls.clear();
    SetStackTraceLogType(c.stackTraceLogType);
    ReportLogMessage("Foo", c.errorNum, c.file, 12, c.mode, 0, 0, nullptr);

    const std::vector<ConsoleCall> console = Console();
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].format, c.format);
    EXPECT_EQ(console[0].firstArgument, c.firstArgument);
    EXPECT_EQ(console[0].text, c.text);
    EXPECT_EQ(console[0].level, c.level);

    const std::vector<CallbackCall> callbacks = Callbacks();
    ASSERT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(callbacks[0].message, "Foo");
    EXPECT_EQ(callbacks[0].stackTrace, "");
    EXPECT_EQ(callbacks[0].logType, c.logType);
    // The test body runs on the main thread; the opposite flag is checked with a worker thread
    // further down.
    EXPECT_TRUE(callbacks[0].isMainThread);
  }
}

// Has no lock, so the hook below may be installed only while reports come from a single thread.
std::vector<int> gHookInstanceIDs;
void RecordingInstancePreprocessHook(const EngineString&, EngineString&, EngineString&, int, EngineString&, int&,
                                     int /*mode*/, int instanceID) {
  // The hook changes none of its reference parameters, so the reports come out as they would
  // without it.
  gHookInstanceIDs.push_back(instanceID);
}

TEST_F(LogReportTest, MacrosReportTheirCallSiteModeAndObject) {
  gHookInstanceIDs.clear();
  SetLogPreprocessHook(&RecordingInstancePreprocessHook);
  struct Case {
    const char* name;
    int line;
    int level;
    int logType;
    int instanceID;
  };
  std::vector<Case> cases;
  // Each report is made on the line recorded next to it, so the printed location must name that line.
#define ORVEX_TEST_REPORT(statement, name, level, logType, instanceID) \
  statement;                                                           \
  cases.push_back({name, __LINE__, level, logType, instanceID})
  ORVEX_TEST_REPORT(ORVEX_LOG_ERROR("Foo"), "error", 0, kLogTypeError, 0);
  ORVEX_TEST_REPORT(ORVEX_LOG_ERROR_OBJECT("Foo", 7), "error of an object", 0, kLogTypeError, 7);
  ORVEX_TEST_REPORT(ORVEX_LOG_WARNING("Foo"), "warning", 2, kLogTypeWarning, 0);
  ORVEX_TEST_REPORT(ORVEX_LOG_WARNING_OBJECT("Foo", -12), "warning of an object", 2, kLogTypeWarning, -12);
  ORVEX_TEST_REPORT(ORVEX_LOG_MESSAGE("Foo"), "log", 3, kLogTypeLog, 0);
  ORVEX_TEST_REPORT(ORVEX_LOG_MESSAGE_OBJECT("Foo", 3), "log of an object", 3, kLogTypeLog, 3);
  // The general macro takes the mode and the object itself; the fatal mode must come out as an
  // ordinary error at level 0.
  ORVEX_TEST_REPORT(ORVEX_LOG_REPORT(kLogModeFatal, "Foo", 5), "any mode", 0, kLogTypeError, 5);
#undef ORVEX_TEST_REPORT

  const std::vector<ConsoleCall> console = Console();
  const std::vector<CallbackCall> callbacks = Callbacks();
  ASSERT_EQ(console.size(), cases.size());
  ASSERT_EQ(callbacks.size(), cases.size());
  // Hook, console and callbacks each record once per report and in report order, so one index
  // matches all three lists with cases. The size checks guard that indexing.
  ASSERT_EQ(gHookInstanceIDs.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(console[i].text, "Foo\n \n(Filename: tests/Foundation/Logging/LogAssertTests.cpp Line: " +
                                   std::to_string(cases[i].line) + ")\n\n");
    EXPECT_EQ(console[i].level, cases[i].level);
    EXPECT_EQ(callbacks[i].logType, cases[i].logType);
    EXPECT_EQ(gHookInstanceIDs[i], cases[i].instanceID);
  }
}

// Log type and console level are chosen by separate tests in different orders. For 0x20201 the
// 0x20000 bit decides the type (4), while 0x200 decides the level (2). For 0x202 the assert bit
// wins the type (1) and the warning bit the level (2). In 0x200004 the type is again the assert's
// (1), but the level is the log's (3). A mode with no bits set has type 3 yet level 0.
TEST(LogClassificationTest, FirstMatchingTestWins) {
  struct Case {
    int mode;
    int logType;
    int level;
  } const cases[] = {
      {0x0, 3, 0},     {0x1, 0, 0},     {0x10, 0, 0},     {0x40, 0, 0},    {0x100, 0, 0},
      {0x800, 0, 0},   {0x2000, 0, 0},  {0x100000, 0, 0}, {0x2, 1, 1},     {0x200000, 1, 1},
      {0x80, 2, 2},    {0x200, 2, 2},   {0x1000, 2, 0},   {0x4, 3, 3},     {0x400, 3, 3},
      {0x20000, 4, 0}, {0x20201, 4, 2}, {0x202, 1, 2},    {0x40001, 0, 0}, {0x200004, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "mode 0x" << c.mode);
    EXPECT_EQ(LogTypeForMode(c.mode), c.logType);
    EXPECT_EQ(ConsoleLevelForMode(c.mode), c.level);
  }
}

TEST_F(LogReportTest, DispatchWithoutStackTraceUsesTheOneLineForms) {
  // With null for both traces and a message of a single line, the location follows on the same
  // line, with no break before it or blank line after it.
  FormatAndDispatchLogMessage("Foo", nullptr, nullptr, 0, "b.cpp", 7, 1, 0, 0, nullptr);
  FormatAndDispatchLogMessage("Foo", nullptr, nullptr, 9, "b.cpp", 7, 1, 0, 0, nullptr);
  // A message of several lines still takes the multi-line form.
  FormatAndDispatchLogMessage("Foo\nBar", nullptr, nullptr, 0, "b.cpp", 7, 1, 0, 0, nullptr);
  // The two traces go separate ways: the callbacks get the full one and the console prints the
  // short one.
  FormatAndDispatchLogMessage("Foo", "full trace", "short trace", 0, "b.cpp", 7, 1, 0, 0, nullptr);

  const std::vector<ConsoleCall> console = Console();
  ASSERT_EQ(console.size(), 4u);
  EXPECT_EQ(console[0].format, "%s (Filename: %s Line: %i)\n");
  EXPECT_EQ(console[0].text, "Foo (Filename: b.cpp Line: 7)\n");
  EXPECT_EQ(console[1].format, "%s (Error: %i Filename: %s Line: %i)\n");
  EXPECT_EQ(console[1].text, "Foo (Error: 9 Filename: b.cpp Line: 7)\n");
  EXPECT_EQ(console[2].text, "Foo\nBar \n(Filename: b.cpp Line: 7)\n\n");
  EXPECT_EQ(console[3].firstArgument, "Foo\nshort trace");
  EXPECT_EQ(console[3].text, "Foo\nshort trace \n(Filename: b.cpp Line: 7)\n\n");

  const std::vector<CallbackCall> callbacks = Callbacks();
  ASSERT_EQ(callbacks.size(), 4u);
  EXPECT_EQ(callbacks[0].stackTrace, "");
  EXPECT_EQ(callbacks[3].stackTrace, "full trace");
}

TEST_F(LogReportTest, LongMessageWithStackTraceIsPrintedWhole) {
  const std::string message(3000, 'm');
  const std::string trace(2000, 't');
  // The first argument has 3000 + 1 + 2000 = 5001 characters, counting the line break between
  // message and trace. The short trace alone is given, as that is the one the console prints.
  FormatAndDispatchLogMessage(message.c_str(), "", trace.c_str(), 0, "", 1, 1, 0, 0, nullptr);
  const std::vector<ConsoleCall> console = Console();
  ASSERT_EQ(console.size(), 1u);
  EXPECT_EQ(console[0].firstArgument, message + "\n" + trace);
}

// The hook sees the report before anything is printed and may rewrite the traces, file and line
// through its references. It first checks that they arrive as the caller gave them, with both
// traces empty.
void AttachingPreprocessHook(const EngineString& message, EngineString& stackTrace, EngineString& strippedStackTrace,
                             int /*errorNum*/, EngineString& file, int& line, int /*mode*/, int /*instanceID*/) {
  EXPECT_EQ(message, "Foo");
  EXPECT_TRUE(stackTrace.empty());
  EXPECT_TRUE(strippedStackTrace.empty());
  EXPECT_EQ(file, "");
  stackTrace = "Script.Update()";
  strippedStackTrace = "Update";
  file = "Assets/Script.cs";
  line = 40;
}

TEST_F(LogReportTest, PreprocessHookAttachesTracesAndMovesTheLocation) {
  SetLogPreprocessHook(&AttachingPreprocessHook);
  ReportLogMessage("Foo", 0, "", 12, 4, 0, 0, nullptr);
  SetStackTraceLogType(kStackTraceLogNone);
  // A warning is used because it keeps its location with traces off, where a plain error would
  // lose it. The hook attaches its traces again, so their absence from the output shows that the
  // setting is applied after the hook.
  ReportLogMessage("Foo", 0, "", 12, 0x200, 0, 0, nullptr);

  const std::vector<ConsoleCall> console = Console();
  ASSERT_EQ(console.size(), 2u);
  EXPECT_EQ(console[0].text, "Foo\nUpdate \n(Filename: Assets/Script.cs Line: 40)\n\n");
  EXPECT_EQ(console[1].text, "Foo\n \n(Filename: Assets/Script.cs Line: 40)\n\n") << "None removes the traces";
  const std::vector<CallbackCall> callbacks = Callbacks();
  ASSERT_EQ(callbacks.size(), 2u);
  EXPECT_EQ(callbacks[0].stackTrace, "Script.Update()");
  EXPECT_EQ(callbacks[1].stackTrace, "");
}

// Counts the attempts to report from inside a report. Without it, a callback that was not called
// at all would look the same as a dropped inner report.
int gNestedReports = 0;
void ReportingLogCallback(const char*, const char*, int, bool) {
  ++gNestedReports;
  // If this report were not dropped, it would reach this callback again and recurse without end.
  ReportLogMessage("Inner", 0, "", 1, 1, 0, 0, nullptr);
}
void ReportingPreprocessHook(const EngineString&, EngineString&, EngineString&, int, EngineString&, int&, int, int) {
  ++gNestedReports;
  ReportLogMessage("Inner", 0, "", 1, 1, 0, 0, nullptr);
}

TEST_F(LogReportTest, ReportMadeWhileReportingIsDropped) {
  gNestedReports = 0;
  GetGlobalCallbacks().LogMessageCallbacks.Register(&ReportingLogCallback);
  ReportLogMessage("Outer", 0, "", 1, 1, 0, 0, nullptr);
  GetGlobalCallbacks().LogMessageCallbacks.Unregister(&ReportingLogCallback);
  // One outer report calls the callback once, and the dropped inner report adds no second call.
  // The hook below raises the same counter to 2.
  EXPECT_EQ(gNestedReports, 1);

  // A hook that reports would otherwise call itself again through the inner report.
  SetLogPreprocessHook(&ReportingPreprocessHook);
  ReportLogMessage("Outer", 0, "", 1, 1, 0, 0, nullptr);
  EXPECT_EQ(gNestedReports, 2);

  const std::vector<ConsoleCall> console = Console();
  // Two outer reports, one through the callback and one through the hook, leave two records; any
  // inner report that got through would make more.
  ASSERT_EQ(console.size(), 2u);
  EXPECT_EQ(console[0].firstArgument, "Outer\n");
  EXPECT_EQ(console[1].firstArgument, "Outer\n");
  EXPECT_EQ(Callbacks().size(), 2u) << "the inner reports reach no callback";

  // The guard is released afterwards: the next report goes through.
  SetLogPreprocessHook(nullptr);
  ReportLogMessage("After", 0, "", 1, 1, 0, 0, nullptr);
  EXPECT_EQ(Console().size(), 3u);
}

TEST_F(LogReportTest, ConsoleHookResultDecidesTheStandardOutputCopy) {
  // With 0 the hook alone receives the text; with 1 it goes to the standard output too. The hook
  // is called once either way.
  for (int hookResult : {0, 1}) {
    SCOPED_TRACE(hookResult);
    gConsoleCalls.clear();
    gConsoleHookResult = hookResult;
    testing::internal::CaptureStdout();
    ConsolePrintf("plain %d\n", 7);
    // Ends the capture before the assertions, so that their failure messages are not swallowed by
    // it.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::vector<ConsoleCall> console = Console();
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0].level, kConsoleLevelPlain);
    EXPECT_EQ(console[0].text, "plain 7\n");
    EXPECT_EQ(out, hookResult == 0 ? "" : "plain 7\n");
  }
}

TEST_F(LogReportTest, CallbacksAreToldWhenTheyRunOffTheMainThread) {
  std::thread worker([] { ReportLogMessage("Foo", 0, "", 1, 1, 0, 0, nullptr); });
  // The join makes sure the report is complete before its records are read.
  worker.join();
  const std::vector<CallbackCall> callbacks = Callbacks();
  ASSERT_EQ(callbacks.size(), 1u);
  EXPECT_FALSE(callbacks[0].isMainThread);
}

// A fault that reports every frame: three messages in turn, as a broken pose's do, 12,000 times each. Each
// is printed 1000 times, then counted, with a line at its 1000th and its 10,000th copy; the callbacks
// get every copy; the same text from another line is another message, and clearing the counts prints
// again.
TEST_F(LogReportTest, AMessageRepeatedWithoutEndIsPrintedAThousandTimesThenCounted) {
  // None of the texts begins with another or with "(reported", so the prefix counts below cannot
  // mix up messages and notices.
  const char* texts[] = {"pose A is not valid", "pose B is not valid", "collider C"};
  // The messages take turns, so no copy directly follows its own kind. Counting only consecutive
  // repeats would not limit anything here.
  for (int copy = 0; copy < 12000; ++copy)
    for (const char* text : texts) ReportLogMessage(text, 0, "Kit.cpp", 61, 1, 0, 0, nullptr);
  std::vector<ConsoleCall> console = Console();
  EXPECT_EQ(3u * 12000u, Callbacks().size());
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    int printed = 0;
    // rfind with position 0 can match at the start alone, which makes it a test for a prefix.
    for (const ConsoleCall& call : console)
      if (call.text.rfind(text, 0) == 0) ++printed;
    EXPECT_EQ(1000, printed);
  }
  std::vector<std::string> notices;
  for (const ConsoleCall& call : console)
    if (call.text.rfind("(reported", 0) == 0) notices.push_back(call.text);
  // The notices come in the order of the rounds: all three messages reach their 1000th copy in
  // round 1000, and their 10,000th in round 10,000. By then 10,000 - 1000 = 9000 copies have not
  // been printed.
  const std::vector<std::string> expected = {
      "(reported 1000 times: its further copies are counted, not printed)\n",
      "(reported 1000 times: its further copies are counted, not printed)\n",
      "(reported 1000 times: its further copies are counted, not printed)\n",
      "(reported 10000 times, the last 9000 not printed: pose A is not valid)\n",
      "(reported 10000 times, the last 9000 not printed: pose B is not valid)\n",
      "(reported 10000 times, the last 9000 not printed: collider C)\n",
  };
  EXPECT_EQ(expected, notices);
  // 3000 printed copies and 6 notices make 3006 records, so nothing else reached the console.
  EXPECT_EQ(3u * 1000u + expected.size(), console.size());

  gConsoleCalls.clear();
  ReportLogMessage(texts[0], 0, "Kit.cpp", 62, 1, 0, 0, nullptr);
  ReportLogMessage(texts[0], 0, "Other.cpp", 61, 1, 0, 0, nullptr);
  // This is the 12,001st copy of the original message and stays silent; the two records come from
  // the changed line and the changed file.
  ReportLogMessage(texts[0], 0, "Kit.cpp", 61, 1, 0, 0, nullptr);
  EXPECT_EQ(2u, Console().size()) << "another line or file is another message";
  ClearConsoleRepeatCounts();
  ReportLogMessage(texts[0], 0, "Kit.cpp", 61, 1, 0, 0, nullptr);
  EXPECT_EQ(3u, Console().size());
}

TEST_F(LogReportTest, LogMessageOnceReportsEachKeyOnce) {
  const EngineString message("Missing component");
  // The four calls use two keys in turn, so a key must be remembered even when another one was
  // reported in between.
  LogMessageOnce(message, 1, 10);
  LogMessageOnce(message, 1, 11);
  LogMessageOnce(message, 1, 10);
  LogMessageOnce(message, 1, 11);
  EXPECT_EQ(Console().size(), 2u) << "two instance IDs, each once";

  // Each of these two calls differs from an earlier key in one part only, first the mode and then
  // the text.
  LogMessageOnce(message, 0x200, 10);
  LogMessageOnce(EngineString("Missing component!"), 1, 10);
  EXPECT_EQ(Console().size(), 4u) << "mode and text are part of the key";

  ClearLogMessageOnceSet();
  LogMessageOnce(message, 1, 10);
  const std::vector<ConsoleCall> console = Console();
  ASSERT_EQ(console.size(), 5u);
  // LogMessageOnce takes no location, so the file prints empty and the line as 0.
  EXPECT_EQ(console[4].text, "Missing component\n \n(Filename:  Line: 0)\n\n");
}

void LogsOnceFromACallback(const char*, const char*, int, bool) { LogMessageOnce(EngineString("Nested"), 1, 3); }

// The call from the callback is dropped because a report is already running. If its key were
// stored all the same, the direct call below, with the same text, mode and ID, would print nothing
// and the count would stay at 1.
TEST_F(LogReportTest, LogMessageOnceDroppedWhileReportingIsNotMarkedAsReported) {
  GetGlobalCallbacks().LogMessageCallbacks.Register(&LogsOnceFromACallback);
  ReportLogMessage("Outer", 0, "", 1, 1, 0, 0, nullptr);
  GetGlobalCallbacks().LogMessageCallbacks.Unregister(&LogsOnceFromACallback);
  ASSERT_EQ(Console().size(), 1u);
  LogMessageOnce(EngineString("Nested"), 1, 3);
  const std::vector<ConsoleCall> console = Console();
  ASSERT_EQ(console.size(), 2u);
  EXPECT_EQ(console[1].firstArgument, "Nested\n");
}

// 8 threads make 3 rounds over 40 keys, 960 calls in all, and 40 reports must remain. Every thread
// starts at key 0, so they compete for the same keys, and looking up a key and storing it must not
// let two threads through.
TEST_F(LogReportTest, LogMessageOnceFromManyThreadsReportsEachKeyOnce) {
  constexpr int kThreads = 8;
  constexpr int kKeys = 40;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([] {
      for (int round = 0; round < 3; ++round)
        for (int key = 0; key < kKeys; ++key) LogMessageOnce(EngineString("Shared warning"), 0x200, key);
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<ConsoleCall> console = Console();
  EXPECT_EQ(console.size(), static_cast<size_t>(kKeys));
  EXPECT_EQ(Callbacks().size(), static_cast<size_t>(kKeys));
}

// A maxLength of -1 selects pieces of up to 1023 characters, so 2500 are split into 1023 + 1023 +
// 454. Any run of \r and \n counts as one break and yields no empty lines. Pieces start anew after
// a break: with length 4, "abcdefghij\nxy" ends its first line with the short "ij", which is not
// filled up from "xy". An exact multiple leaves no empty piece at the end.
TEST_F(LogReportTest, LongTextIsPrintedInPiecesLineByLine) {
  struct Case {
    const char* name;
    std::string text;
    int maxLength;
    std::vector<std::string> lines;
  } const cases[] = {
      {"one long line",
       std::string(2500, 'x'),
       -1,
       {std::string(1023, 'x'), std::string(1023, 'x'), std::string(454, 'x')}},
      {"line breaks of every kind", "\r\n\nab\r\n\r\ncd\ref\n", -1, {"ab", "cd", "ef"}},
      {"short pieces", "abcdefghij\nxy", 4, {"abcd", "efgh", "ij", "xy"}},
      {"exact multiple", "abcdefgh", 4, {"abcd", "efgh"}},
      {"nothing but breaks", "\n\r\n", -1, {}},
      {"piece longer than the local buffer",
       std::string(3000, 'y'),
       2000,
       {std::string(2000, 'y'), std::string(1000, 'y')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gConsoleCalls.clear();
    ConsolePrintLongText(c.text.c_str(), c.maxLength);
    const std::vector<ConsoleCall> console = Console();
    // The sizes must agree before the loop uses one index for both lists; for text made of breaks
    // alone, both are empty and nothing is printed.
    ASSERT_EQ(console.size(), c.lines.size());
    for (size_t i = 0; i < console.size(); ++i) {
      EXPECT_EQ(console[i].format, "%s\n");
      // Each piece is its own console call with the line break in the format, so the argument
      // holds the bare piece.
      EXPECT_EQ(console[i].firstArgument, c.lines[i]);
      EXPECT_EQ(console[i].level, kConsoleLevelPlain);
    }
  }
}

}  // namespace
