#include "tests/Common/FreshProcess.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// In the copy, which reports nothing of its own: its failures are printed where the test that started it
// shows what the copy said, and its exit code says whether there were any.
[[noreturn]] void RunChecksAndExit(const std::function<void()>& checks) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
                                                         &results);
    checks();
  }
  int failures = 0;
  for (int i = 0; i < results.size(); ++i) {
    const ::testing::TestPartResult& result = results.GetTestPartResult(i);
    if (!result.failed()) continue;
    ++failures;
    std::fprintf(stderr, "%s:%d: %s\n", result.file_name() != nullptr ? result.file_name() : "?", result.line_number(),
                 result.message());
  }
  std::fflush(nullptr);
  _exit(failures == 0 ? 0 : 1);
}

}  // namespace

void ExpectPassesInAFreshProcess(const std::function<void()>& checks) {
  // A program started again, not a fork: the test process's threads and runtime state stay behind. The
  // style is put back for the program's other death tests.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(RunChecksAndExit(checks), ::testing::ExitedWithCode(0), "^$");
  GTEST_FLAG_SET(death_test_style, style);
}
