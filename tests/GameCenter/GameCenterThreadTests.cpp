// The service completing on three threads at once while frames drain the callback queue: every list
// load triggers exactly once, after all its photos, and the queue loses nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GameCenter/FakeGameKit.h"
#include "GameCenter/GameCenterTestSupport.h"
#include "Runtime/iOS/GameCenter.h"

namespace gamecenter_test {
namespace {

TEST(GameCenterThreads, ConcurrentCompletionsWhileFramesDrainTheQueue) {
  GameCenter::ResetForTests();
  InstallRecorder();
  {
    FakeGameKit service(3);
    service.authenticated = true;
    std::vector<std::string> ids;
    for (int i = 0; i < 6; ++i) {
      const std::string id = "G:" + std::to_string(i);
      service.players[id] = {"P" + std::to_string(i), id, i % 2 == 0};
      ids.push_back(id);
    }
    service.friends = {"G:0", "G:2", "G:4"};
    constexpr int kRounds = 20;
    for (int round = 0; round < kRounds; ++round) {
      GameCenter::LoadFriends();
      GameCenter::LoadUsers(ids);
      GameCenter::ReportScore(round, "b");
      // Frames run while the service's threads complete.
      GameCenter::ProcessCallbacks();
    }
    service.WaitIdle();
    while (GameCenter::PendingCallbacks() != 0) GameCenter::ProcessCallbacks();
    std::map<std::string, int> counts;
    size_t userImages = 0;
    for (const std::string& line : TakeEvents()) {
      if (line.rfind("SetUserImage", 0) == 0) ++userImages;
      if (line.find("Trigger") != std::string::npos || line.rfind("ScoreCallbackWrapper", 0) == 0) ++counts[line];
    }
    EXPECT_EQ(kRounds, counts["TriggerFriendsCallbackWrapper 1"]);
    EXPECT_EQ(kRounds, counts["TriggerUsersCallbackWrapper"]);
    EXPECT_EQ(kRounds, counts["ScoreCallbackWrapper 1"]);
    EXPECT_EQ(static_cast<size_t>(kRounds) * ids.size(), userImages);
    EXPECT_EQ(0u, GameCenter::PendingCallbacks());
  }
  RemoveRecorder();
  GameCenter::ResetForTests();
}

}  // namespace
}  // namespace gamecenter_test
