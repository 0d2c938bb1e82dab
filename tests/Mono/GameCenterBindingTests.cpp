// The scripts' Game Center natives reaching the managed GameCenterPlatform: without the service the
// failure answers come at once; with the tests' service, answers queued on its threads reach scripts one
// a frame, and those made inside a completion run on the service's thread, attached for the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "GameCenter/FakeGameKit.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/iOS/GameCenter.h"
#include "Runtime/iOS/GameCenterBindings.h"

namespace game_center_binding_test {
namespace {

using namespace bridge_test;
using Calls = std::vector<std::string>;

class GameCenterBindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureRuntimeStarted();
    GameCenter::ResetForTests();
    ConnectGameCenterToScripting();
    g_ScriptCalls.clear();
  }
  void TearDown() override {
    DisconnectGameCenterFromScripting();
    GameCenter::ResetForTests();
    g_ScriptCalls.clear();
  }
  Calls Take() {
    Calls calls;
    calls.swap(g_ScriptCalls);
    return calls;
  }
  ScopedMonoManager m_Scripting;
};

TEST_F(GameCenterBindingTest, WithoutTheServiceScriptsHearTheFailuresAtOnce) {
  GameCenterPlatform_CUSTOM_Internal_Authenticate();
  GameCenterPlatform_CUSTOM_Internal_LoadFriends();
  EXPECT_EQ((Calls{"GameCenterPlatform.AuthenticateCallbackWrapper 0", "GameCenterPlatform.FriendsCallbackWrapper 0"}),
            Take());
  EXPECT_FALSE(GameCenterPlatform_CUSTOM_Internal_Authenticated());
  EXPECT_EQ("", std::string(ScriptingStringToStdString(GameCenterPlatform_CUSTOM_Internal_UserName()).c_str()));
  GameCenterPlatform_CUSTOM_Internal_ReportScore(3, ScriptingStringNew("b"));
  EXPECT_TRUE(Take().empty());
  GameCenter::ProcessCallbacks();
  EXPECT_EQ(Calls{"GameCenterPlatform.ScoreCallbackWrapper 0"}, Take());
}

TEST_F(GameCenterBindingTest, ServiceThreadsReachScriptsDirectlyAndThroughTheFrames) {
  gamecenter_test::FakeGameKit service;
  service.authenticated = true;
  service.players["G:x"] = {"Xan", "G:x", false};
  ScriptingArrayPtr ids = ScriptingArrayNew(GetScriptingManager().GetCommonClasses().systemString, sizeof(void*), 2);
  ScriptingArrayStoreString(ids, 0, ScriptingStringNew("G:x"));
  ScriptingArrayStoreString(ids, 1, ScriptingStringNew("G:unknown"));
  GameCenterPlatform_CUSTOM_Internal_Authenticate();
  EXPECT_EQ(Calls{"GameCenterPlatform.AuthenticateCallbackWrapper 1"}, Take());
  EXPECT_EQ("Me", std::string(ScriptingStringToStdString(GameCenterPlatform_CUSTOM_Internal_UserName()).c_str()));
  GameCenterPlatform_CUSTOM_Internal_LoadUsers(ids);
  GameCenterPlatform_CUSTOM_Internal_ReportScore(int64_t{1} << 40, ScriptingStringNew("board"));
  ASSERT_EQ(1u, service.reportedScores.size());
  EXPECT_EQ("board", service.reportedScores[0].leaderboardIdentifier);
  EXPECT_EQ(int64_t{1} << 40, service.reportedScores[0].value);
  // Each completion runs on a thread of the service's own, oldest request first: the score's answer is
  // queued before the players' trigger, which waits for the friends list and the photo.
  service.CompleteAll();
  EXPECT_EQ(Calls{"GameCenterPlatform.ClearUsers 1"}, Take());
  GameCenter::ProcessCallbacks();
  EXPECT_EQ(Calls{"GameCenterPlatform.ScoreCallbackWrapper 1"}, Take());
  GameCenter::ProcessCallbacks();
  EXPECT_EQ(Calls{"GameCenterPlatform.TriggerUsersCallbackWrapper"}, Take());
  GameCenter::ProcessCallbacks();
  EXPECT_TRUE(Take().empty());
}

}  // namespace
}  // namespace game_center_binding_test
