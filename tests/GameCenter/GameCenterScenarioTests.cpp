// A whole session on the tests' social service, from sign-in to a leaderboard, logged with the frame each
// callback reaches scripts in, against the list scenario_events.py writes from the rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "GameCenter/FakeGameKit.h"
#include "GameCenter/GameCenterTestSupport.h"
#include "Runtime/iOS/GameCenter.h"

namespace gamecenter_test {
namespace {

// Reads the expected log, one event per line, from the script's standard output. If the script
// cannot be started the list is empty, which the test rejects before comparing.
std::vector<std::string> PeerEvents() {
  const std::string command = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                              "/GameCenter/scenario_events.py";
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return lines;
  char buffer[512];
  while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  EXPECT_EQ(0, pclose(pipe));
  return lines;
}

// Stamps each event with the number of frames finished when it is collected.
class Session {
 public:
  explicit Session(FakeGameKit& service) : m_Service(service) {}
  // Completes every held request, then runs one frame.
  void Step() {
    m_Service.CompleteAll();
    // Collected before the frame runs, so events raised by the completions themselves carry the
    // earlier number: 0 in the first step, against 1 for what its frame delivers.
    Collect();
    GameCenter::ProcessCallbacks();
    ++m_Frames;
    Collect();
  }
  void Drain() {
    // Runs only callbacks already queued and completes no held requests.
    while (GameCenter::PendingCallbacks() != 0) {
      GameCenter::ProcessCallbacks();
      ++m_Frames;
      Collect();
    }
  }
  const std::vector<std::string>& Log() const { return m_Log; }

 private:
  void Collect() {
    for (const std::string& event : TakeEvents()) m_Log.push_back(std::to_string(m_Frames) + " " + event);
  }
  FakeGameKit& m_Service;
  int m_Frames = 0;
  std::vector<std::string> m_Log;
};

TEST(GameCenterScenario, ASessionLogsItsCallbacksInTheirFrames) {
  GameCenter::ResetForTests();
  InstallRecorder();
  {
    FakeGameKit service;
    service.players["G:a"] = {"Ann", "G:a", true};
    service.players["G:b"] = {"Bea", "G:b", true};
    service.players["G:x"] = {"Xan", "G:x", false};
    service.friends = {"G:a", "G:b"};
    service.descriptions = {{"d1", "One", "got", "not yet", false, 10}};
    service.achievements = {{"a", 50, false, false, 1000, false}};
    service.scores = {{"b", 7, 10, "7", "G:a", 1}};
    Session session(service);

    GameCenter::Authenticate();
    service.FinishSignIn(true);
    // Each Complete must find its label held, so these lines also check that the requests were
    // made. No frame runs until Step, and Bea's photo arrives before Ann's, against the order of
    // the friends list.
    ASSERT_TRUE(service.Complete("sign-in"));
    ASSERT_TRUE(service.Complete("photo G:me"));
    GameCenter::LoadFriends();
    ASSERT_TRUE(service.Complete("friends"));
    ASSERT_TRUE(service.Complete("photo G:b"));
    ASSERT_TRUE(service.Complete("photo G:a"));
    session.Step();
    GameCenter::LoadUsers({"G:x"});
    session.Step();
    GameCenter::LoadAchievementDescriptions();
    session.Step();
    GameCenter::LoadAchievements();
    // Completed without a frame, so the loaded achievements are still undelivered when the
    // progress report is made.
    service.CompleteAll();
    GameCenter::ReportProgress("a", 60);
    session.Step();
    GameCenter::ReportScore(5, "b");
    session.Step();
    // The service's address serves as a unique token and must never be read as a managed object.
    auto* managed = reinterpret_cast<ScriptingObject*>(&service);  // only passed back
    GcLeaderboardNative* board = GcLeaderboardNative::LoadScores(managed, "b", 1, 10, 0, 2);
    ASSERT_NE(nullptr, board);
    session.Step();
    session.Drain();
    // Released once the last callback has been delivered, and while the service is still
    // registered.
    GcLeaderboardNative::Dispose(board);

    const std::vector<std::string> expected = PeerEvents();
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, session.Log());
  }
  // GameCenter's state is static, so it is reset at both ends to keep this session apart from
  // other tests.
  RemoveRecorder();
  GameCenter::ResetForTests();
}

}  // namespace
}  // namespace gamecenter_test
