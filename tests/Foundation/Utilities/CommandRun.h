#pragma once
// Runs one of the tests' own command lines through the shell and returns what it printed on both
// streams; the exit status goes to *exitCode (128 plus the signal's number when a signal ended it).
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace command_run {

inline std::string RunCommand(const std::string& command, int* exitCode) {
  std::string output;
  *exitCode = -1;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return output;
}

}  // namespace command_run
