/*
 * Feeds argument lists to SetupCommandLine and checks the flags it reads at once and the values
 * looked up later by name. The fixture owns the pointer array for as long as the parser refers to
 * it. The command line and the stack trace setting are shared by the whole process, so TearDown
 * resets both after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Logging/LogAssert.h"

namespace {

// The command line is kept by reference: each test sets its own and leaves an empty one behind.
class CommandLineTest : public ::testing::Test {
 protected:
  // This runs while m_Arguments still exists, so the parser has let go of the array before the
  // fixture destroys it.
  void TearDown() override {
    SetupCommandLine(0, nullptr);
    SetStackTraceLogType(kStackTraceLogScriptOnly);
  }
  void Setup(std::vector<const char*> arguments) {
    // The member keeps the array alive after this call returns. The strings themselves are
    // literals and need no owner.
    m_Arguments = std::move(arguments);
    SetupCommandLine(static_cast<int>(m_Arguments.size()), m_Arguments.data());
  }

 private:
  std::vector<const char*> m_Arguments;
};

// Copies the values into standard strings, so that whole lists can be compared and printed on
// failure.
std::vector<std::string> Values(const char* name) {
  std::vector<std::string> result;
  for (const EngineString& value : GetValuesForCommandLineArgument(name)) result.emplace_back(value.c_str());
  return result;
}

TEST_F(CommandLineTest, EngineFlagsAreReadAtSetup) {
  struct Case {
    const char* name;
    std::vector<const char*> arguments;
    bool interactive;
    bool nativeTests;
    int stackTraceLogType;
  } const cases[] = {
      {"nothing", {"program"}, true, false, 1},
      {"batch mode", {"program", "-batchmode"}, false, false, 1},
      {"letter case ignored", {"program", "-BATCHMODE"}, false, false, 1},
      {"automated", {"program", "-Automated"}, false, false, 1},
      {"native tests", {"program", "-runnativetests"}, true, true, 1},
      {"no dash", {"program", "batchmode"}, true, false, 1},
      {"double dash", {"program", "--batchmode"}, true, false, 1},
      {"prefix only", {"program", "-batch"}, true, false, 1},
      {"first argument counts", {"-batchmode"}, false, false, 1},
      {"traces off", {"program", "-stackTraceLogType", "None"}, true, false, 0},
      {"traces full", {"program", "-stacktracelogtype", "Full"}, true, false, 2},
      {"value is case-sensitive", {"program", "-stackTraceLogType", "none"}, true, false, 1},
      {"flag without value", {"program", "-stackTraceLogType", "-batchmode"}, false, false, 1},
      {"first value used", {"program", "-stackTraceLogType", "Full", "Extra", "-x"}, true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from 1. Otherwise the 2 set by "traces full" could still be there for
    // "value is case-sensitive", which expects 1.
    SetStackTraceLogType(kStackTraceLogScriptOnly);
    Setup(c.arguments);
    EXPECT_EQ(IsInteractiveSession(), c.interactive);
    EXPECT_EQ(IsRunningNativeTests(), c.nativeTests);
    EXPECT_EQ(GetStackTraceLogType(), c.stackTraceLogType);
  }
}

TEST_F(CommandLineTest, ValuesRunUntilTheNextDashArgument) {
  // The first -stackTraceLogType collects Full and Extra and stops at -x. In turn, -x collects y
  // and stops at the second -stackTraceLogType, whose None is not returned.
  Setup({"program", "-stackTraceLogType", "Full", "Extra", "-x", "y", "-stackTraceLogType", "None"});
  EXPECT_EQ(Values("stackTraceLogType"), (std::vector<std::string>{"Full", "Extra"}))
      << "a second occurrence is never looked at";
  // Names are matched without regard to letter case, so X finds -x.
  EXPECT_EQ(Values("X"), (std::vector<std::string>{"y"}));
  EXPECT_TRUE(Values("missing").empty());
  EXPECT_EQ(std::string(GetFirstValueForCommandLineArgument("stackTraceLogType").c_str()), "Full");
  EXPECT_TRUE(GetFirstValueForCommandLineArgument("x").size() == 1);
  EXPECT_TRUE(GetFirstValueForCommandLineArgument("missing").empty());
  EXPECT_TRUE(HasCommandLineArgument(EngineString("StackTraceLogType")));
  // An argument without a dash is a value and does not count as present under its own name.
  EXPECT_FALSE(HasCommandLineArgument("y"));
}

TEST_F(CommandLineTest, FlagAtTheEndHasNoValues) {
  // The value scan runs into the end of the list here instead of a dash argument; the flag is
  // still present, with an empty list and an empty first value.
  Setup({"program", "-no-extensions"});
  EXPECT_TRUE(HasCommandLineArgument("no-extensions"));
  EXPECT_TRUE(Values("no-extensions").empty());
  EXPECT_TRUE(GetFirstValueForCommandLineArgument("no-extensions").empty());
}

TEST_F(CommandLineTest, SetupAgainReplacesTheFlags) {
  // Both flags are set first, so the second set-up has to turn each of them back, not just leave
  // defaults alone.
  Setup({"program", "-batchmode", "-runNativeTests"});
  Setup({"program"});
  EXPECT_TRUE(IsInteractiveSession());
  EXPECT_FALSE(IsRunningNativeTests());
}

}  // namespace
