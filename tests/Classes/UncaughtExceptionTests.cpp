// An exception nothing catches is logged with its type, message and call stack, and the handler installed
// before the logger still runs after it.
#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <stdexcept>

#include <unistd.h>

#include "Classes/Orvex/UncaughtException.h"

namespace {

[[noreturn]] void Previous() {
  std::fputs("the earlier handler ran\n", stderr);
  _exit(7);
}

struct NoMessage {};
[[noreturn]] void ThrowRuntimeError() { throw std::runtime_error("the disk is full"); }
[[noreturn]] void ThrowNoMessage() { throw NoMessage{}; }

// Through a pointer the compiler cannot see into: the throw leaves a function that may not throw.
void (*volatile gThrow)() = nullptr;
void ThrowWhereNothingCatches() noexcept { gThrow(); }

TEST(UncaughtExceptionDeathTest, IsLoggedThenHandedToTheEarlierHandler) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::set_terminate(&Previous);
        OrvexInstallUncaughtExceptionHandler();
        OrvexInstallUncaughtExceptionHandler();  // twice: still one hand-over, no loop
        gThrow = &ThrowRuntimeError;
        ThrowWhereNothingCatches();
      },
      testing::ExitedWithCode(7),
      "Uncaught exception: std::runtime_error: the disk is full\n[^\n]*\\[0x[0-9a-f]+\\]\n(.|\n)*the earlier handler ran\n");
  EXPECT_EXIT(
      {
        std::set_terminate(&Previous);
        OrvexInstallUncaughtExceptionHandler();
        gThrow = &ThrowNoMessage;
        ThrowWhereNothingCatches();
      },
      testing::ExitedWithCode(7), "Uncaught exception: \\(anonymous namespace\\)::NoMessage: \n");
}

}  // namespace
