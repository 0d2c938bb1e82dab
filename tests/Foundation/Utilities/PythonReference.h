#pragma once
// Runs a reference implementation written in Python (Debian's interpreter, standard modules only) over
// lines of input and returns its output lines, so engine results are checked against code written
// apart from them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace python_reference {

inline const char* kInterpreter = "/usr/bin/python3";

inline bool InterpreterAvailable() { return access(kInterpreter, X_OK) == 0; }

inline std::string ToHex(const unsigned char* data, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2 + 1);
  for (size_t i = 0; i < length; ++i) {
    hex.push_back(kDigits[data[i] >> 4]);
    hex.push_back(kDigits[data[i] & 15]);
  }
  // An empty field would collapse under split(); "-" stands for no bytes.
  return hex.empty() ? std::string("-") : hex;
}

inline bool WriteTempFile(const std::string& contents, std::string* path) {
  char name[] = "/tmp/orvex_pyref_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return false;
  size_t written = 0;
  while (written < contents.size()) {
    const ssize_t n = write(fd, contents.data() + written, contents.size() - written);
    if (n <= 0) {
      close(fd);
      unlink(name);
      return false;
    }
    written += static_cast<size_t>(n);
  }
  close(fd);
  *path = name;
  return true;
}

// False when the script could not be run or did not exit cleanly.
inline bool Run(const std::string& script, const std::string& input, std::vector<std::string>* lines) {
  std::string scriptPath, inputPath;
  if (!WriteTempFile(script, &scriptPath)) return false;
  if (!WriteTempFile(input, &inputPath)) {
    unlink(scriptPath.c_str());
    return false;
  }
  const std::string command = std::string(kInterpreter) + " " + scriptPath + " < " + inputPath;
  bool ok = false;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::string line;
    char buffer[4096];
    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
      line += buffer;
      if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        lines->push_back(line);
        line.clear();
      }
    }
    if (!line.empty()) lines->push_back(line);
    ok = pclose(pipe) == 0;
  }
  unlink(scriptPath.c_str());
  unlink(inputPath.c_str());
  return ok;
}

}  // namespace python_reference

// The set-up script installs the interpreter and every module the references import, so a missing one
// is a broken machine: the test fails instead of passing without its check.
#define ORVEX_REQUIRE_PYTHON_REFERENCE()                \
  ASSERT_TRUE(python_reference::InterpreterAvailable()) \
      << "no " << python_reference::kInterpreter << ": scripts/setup.sh installs it"
