// SHA-1 in hexadecimal and MD5 of bytes, against Python's hashlib on the same bytes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Files/Digests/Digests.h"

namespace {

// Two lowercase digits per byte, high half first, the form in which hexdigest prints.
std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  // Unsigned, because a plain char may be negative: 0xff would then give a negative index instead
  // of 15 and 15.
  for (unsigned char c : bytes) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

TEST(Digests, MatchPythonsHashlib) {
  // The explicit length 10 keeps the bytes from the leading zero on, where the constructor would
  // otherwise stop.
  const std::vector<std::string> inputs = {"", "abc", std::string("\0\xff\x80 binary", 10), std::string(1000, 'z'),
                                           "The quick brown fox jumps over the lazy dog"};
  // Each input goes to Python as hexadecimal, so any byte survives the command line.
  std::string command = std::string(python_reference::kInterpreter) +
                        " -c 'import hashlib,sys\n"
                        "for h in sys.argv[1:]:\n"
                        " b=bytes.fromhex(h[1:])\n"
                        " print(hashlib.sha1(b).hexdigest(), hashlib.md5(b).hexdigest())'";
  // The x keeps the empty input as an argument of its own; Python cuts it off again with h[1:].
  for (const std::string& input : inputs) command += " x" + Hex(input);
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> expected;
  // A line is 40 digits, a space and 32 digits: the 73 characters kept below, without the newline.
  char line[128];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) expected.emplace_back(line, 73);
  // A failed Python run stops the test here, before its output is compared.
  ASSERT_EQ(pclose(pipe), 0);
  ASSERT_EQ(expected.size(), inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    const EngineString sha1 = SHA1Hex(inputs[i].data(), inputs[i].size());
    EXPECT_EQ(sha1.size(), 40u);
    uint8_t md5[16];
    ASSERT_TRUE(ComputeMD5(inputs[i].data(), inputs[i].size(), md5));
    EXPECT_EQ(std::string(sha1.c_str()) + " " + Hex(std::string(reinterpret_cast<char*>(md5), 16)), expected[i])
        << "input " << i;
  }
}

}  // namespace
