// Two players in separate processes of this program, then a third, run by two_players.py --script: a
// script's OnSerializeNetworkView values set on the server reach the client's script frame by frame,
// each state message checked against the script's own reading of the delta bit format; the late
// player's first state is the initial one with the current values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "BuildPaths.h"

namespace network_script_players_process_test {
namespace {

std::string ThisProgram() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

TEST(NetworkScriptPlayersProcessTest, AScriptsSerializedValuesReachTheOtherProcessFrameByFrame) {
  const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                              "/Network/two_players.py --script '" + ThisProgram() + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char text[4096];
  while (std::fgets(text, sizeof(text), pipe) != nullptr) output += text;
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "ok\n");
}

}  // namespace
}  // namespace network_script_players_process_test
