// Players in separate processes of this program. Two, then a third, run by two_players.py: the
// handshake, the client's player index and batches, "OnConnectedToServer", and moved transforms that
// reach the other side frame by frame, each state message checked against the script's own reading of
// the delta bit format; the late player's first state is the initial one. Calls and network instances
// among a server and more clients, each against a script's model of the rules.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <utility>

#include "BuildPaths.h"

namespace network_players_process_test {
namespace {

std::string ThisProgram() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
  return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
}

// The script's output and exit status.
std::pair<std::string, int> RunScript(const char* script) {
  const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Network/" +
                              script + " '" + ThisProgram() + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {"the script could not be started", -1};
  std::string output;
  char text[4096];
  while (std::fgets(text, sizeof(text), pipe) != nullptr) output += text;
  return {output, pclose(pipe)};
}

TEST(NetworkPlayersProcessTest, TwoPlayersConnectAndATransformReachesTheClientFrameByFrame) {
  const auto [output, status] = RunScript("two_players.py");
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "ok\n");
}

// A server and two clients, then two later joiners (rpc_players.py): calls of every target mode routed
// as the script's model of the relay says, the kept calls sent to joiners with their join time, and
// removed on a client's request.
TEST(NetworkPlayersProcessTest, CallsAmongThreeAndMorePlayersFollowTheRelayRules) {
  const auto [output, status] = RunScript("rpc_players.py");
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "ok\n");
}

// A server and two clients, then three later joiners (instantiate_players.py): a client's instance of
// a prefab made on every player with the client's view IDs in pre-order, kept for joiners, destroyed on
// every player by its view ID, and no longer made for a joiner once the kept calls are removed; each
// player's instances as the script's model of the rules says.
TEST(NetworkPlayersProcessTest, AnInstanceIsMadeAndDestroyedOnEveryPlayerAndKeptForJoinersUntilRemoved) {
  const auto [output, status] = RunScript("instantiate_players.py");
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output, "ok\n");
}

}  // namespace
}  // namespace network_players_process_test
