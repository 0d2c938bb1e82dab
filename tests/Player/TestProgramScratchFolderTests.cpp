// The engine test programs' shared main gives each program a scratch folder of its own and removes it
// however the program ends through exit, from main or from inside a test; only _exit leaves it behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/Files/TemporaryFolder.h"

namespace {

// An environment variable set (or, for null, removed) for the scope, then put back as found.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : m_Name(name) {
    if (const char* old = std::getenv(name)) m_Old = old;
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (m_Old) {
      setenv(m_Name, m_Old->c_str(), 1);
    } else {
      unsetenv(m_Name);
    }
  }

 private:
  const char* m_Name;
  std::optional<std::string> m_Old;
};

size_t FoldersIn(const std::string& path) {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(path)) count += entry.is_directory() ? 1 : 0;
  return count;
}

// A fresh copy of the program, given no folder, makes one under TMPDIR and ends inside the test.
TEST(TestProgramScratchFolder, AProgramThatExitsFromATestRemovesItsFolder) {
  TemporaryFolder base;
  ASSERT_TRUE(base.IsValid());
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    ScopedVariable folder("TMPDIR", base.Path().c_str());
    ScopedVariable given("TEST_TMPDIR", nullptr);
    EXPECT_EXIT(std::exit(0), ::testing::ExitedWithCode(0), "");
  }
  EXPECT_EQ(FoldersIn(base.Path()), 0u);
  // The copy did make one: a copy that ends without its exit handlers leaves it there.
  {
    ScopedVariable folder("TMPDIR", base.Path().c_str());
    ScopedVariable given("TEST_TMPDIR", nullptr);
    EXPECT_EXIT(_exit(0), ::testing::ExitedWithCode(0), "");
  }
  EXPECT_EQ(FoldersIn(base.Path()), 1u);
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
