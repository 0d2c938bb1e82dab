#pragma once
// Runs one of the Python checks beside these tests over lines of input; each prints one verdict a line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Utilities/PythonReference.h"
#include "BuildPaths.h"

namespace classlib_test {

inline void ExpectPythonVerdictsOk(const char* script, const std::vector<std::string>& lines) {
  std::string path = build_paths::kMscorlibTestDir;
  path += '/';
  path += script;
  std::ifstream file(path);
  ASSERT_TRUE(file.good()) << script;
  std::stringstream source;
  source << file.rdbuf();
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  std::vector<std::string> verdicts;
  ASSERT_TRUE(python_reference::Run(source.str(), input, &verdicts)) << script;
  ASSERT_EQ(lines.size(), verdicts.size()) << script;
  int failures = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (verdicts[i] != "ok" && ++failures <= 20) ADD_FAILURE() << lines[i] << ": " << verdicts[i];
  EXPECT_EQ(0, failures);
}

}  // namespace classlib_test
