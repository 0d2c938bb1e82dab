// The Game Center platform over the tests' social service: what scripts receive at once, from the
// service's completions, and through the frames' callback step.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GameCenter/FakeGameKit.h"
#include "GameCenter/GameCenterTestSupport.h"
#include "Platform/Kit/View.h"
#include "Runtime/iOS/GameCenter.h"

namespace gamecenter_test {
namespace {

using Events = std::vector<std::string>;

// Game Center state and the installed hooks are global, so each test resets the one and installs
// the other before it runs, and undoes both afterwards. No service exists until a test creates its
// own FakeGameKit.
class GameCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameCenter::ResetForTests();
    InstallRecorder();
  }
  void TearDown() override {
    // The hooks go first, so nothing the reset might do is recorded.
    RemoveRecorder();
    GameCenter::ResetForTests();
  }
};

// Without the service every request takes its failure answer: at once, or through the frames.
TEST_F(GameCenterTest, WithoutTheServiceEveryRequestFails) {
  // One row for each request: atOnce holds the lines recorded before a frame has run, framed those
  // that come through the queue. In the "progress" row both are empty, as that request gives no
  // answer at all here.
  struct Case {
    const char* name;
    void (*request)();
    Events atOnce;
    Events framed;
  } cases[] = {
      {"authenticate", [] { GameCenter::Authenticate(); }, {"AuthenticateCallbackWrapper 0"}, {}},
      {"friends", [] { GameCenter::LoadFriends(); }, {"FriendsCallbackWrapper 0"}, {}},
      {"users", [] { GameCenter::LoadUsers({"G:a"}); }, {}, {"frame 1: TriggerUsersCallbackWrapper"}},
      {"descriptions", [] { GameCenter::LoadAchievementDescriptions(); }, {},
       {"frame 1: ClearAchievementDescriptions 0", "frame 2: TriggerAchievementDescriptionCallback"}},
      {"achievements", [] { GameCenter::LoadAchievements(); }, {"AchievementCallbackWrapper [ ]"}, {}},
      {"progress", [] { GameCenter::ReportProgress("a", 10); }, {}, {}},
      {"score", [] { GameCenter::ReportScore(5, "b"); }, {}, {"frame 1: ScoreCallbackWrapper 0"}},
      {"scores", [] { GameCenter::LoadScores("b"); }, {"ScoreLoaderCallbackWrapper [ ]"}, {}},
      {"reset", [] { GameCenter::ResetAllAchievements(); }, {}, {"frame 1: TriggerResetAchievementCallback 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.request();
    // The immediate lines must be taken before draining, because DrainFrames would otherwise label
    // them as belonging to frame 1.
    EXPECT_EQ(c.atOnce, TakeEvents());
    EXPECT_EQ(c.framed, DrainFrames());
  }
  EXPECT_FALSE(GameCenter::IsAvailable());
  EXPECT_FALSE(GameCenter::IsAuthenticated());
  EXPECT_FALSE(GameCenter::IsUnderage());
  EXPECT_EQ("", GameCenter::GetUserName());
  EXPECT_EQ("", GameCenter::GetUserID());
  // With no service there is no record to hand back, so a caller has to check for null.
  EXPECT_EQ(nullptr, GcLeaderboardNative::LoadScores(nullptr, "b", 1, 10, 0, 2));
  const GameCenterImage image = GameCenter::GetUserImage();
  EXPECT_TRUE(image.IsDefault());
  EXPECT_EQ(76, image.width);
  EXPECT_EQ(76, image.height);
}

// The service's views: the achievements' in state 1, the leaderboards' in state 0 for the general and
// the specific request alike; without the service's view class nothing shows and nothing is queued.
TEST_F(GameCenterTest, TheViewsShowInTheirStatesOnlyWithTheServicesViewClass) {
  // No FakeGameKit exists yet, so these three calls must have no effect. The check of shownViews
  // further down holds entries from the later calls alone.
  GameCenter::ShowAchievementsUI();
  GameCenter::ShowLeaderboardUI();
  GameCenter::ShowSpecificLeaderboardUI("board", 2);
  EXPECT_EQ(0u, GameCenter::PendingCallbacks());
  FakeGameKit service;
  GameCenter::ShowAchievementsUI();
  ASSERT_TRUE(service.closeView);
  // Closes the first view before the next is asked for. Showing a view is what set closeView,
  // hence the assertion before the call.
  service.closeView();
  GameCenter::ShowLeaderboardUI();
  GameCenter::ShowSpecificLeaderboardUI("board", 2);
  EXPECT_EQ((std::vector<int>{1, 0, 0}), service.shownViews);
  EXPECT_EQ(0u, GameCenter::PendingCallbacks());
}

// A player who is already signed in is answered inside Authenticate. Otherwise the answer goes
// through the sign-in completion, then on success through the photo request, and reaches scripts
// in a frame.
TEST_F(GameCenterTest, AuthenticationAnswersAtOnceOrAfterThePhoto) {
  // The sign-in view shows over the key window's root controller until the service has decided.
  KitWindow window(KitRect{0, 0, 320, 480});
  KitViewController root;
  window.SetRootViewController(&root);
  window.MakeKeyAndVisible();
  FakeGameKit service;
  service.authenticated = true;
  GameCenter::Authenticate();
  EXPECT_EQ(Events{"AuthenticateCallbackWrapper 1"}, TakeEvents());
  // Nothing is held, so this path asks the service for neither a sign-in nor a photo.
  EXPECT_TRUE(service.Held().empty());

  // The answer depends on success alone, while defaultImage also depends on the photo: "without a
  // photo" still answers 1 but keeps the default image.
  struct Case {
    const char* name;
    bool olderForm;
    bool showView;
    bool success;
    bool photo;
    Events framed;
    bool defaultImage;
  } cases[] = {
      {"signed in", false, false, true, true, {"frame 1: AuthenticateCallbackWrapper 1"}, false},
      {"after the view", false, true, true, true, {"frame 1: AuthenticateCallbackWrapper 1"}, false},
      {"refused after the view", false, true, false, true, {"frame 1: AuthenticateCallbackWrapper 0"}, true},
      {"without a photo", false, false, true, false, {"frame 1: AuthenticateCallbackWrapper 1"}, true},
      {"refused", false, false, false, true, {"frame 1: AuthenticateCallbackWrapper 0"}, true},
      {"older form", true, false, true, true, {"frame 1: AuthenticateCallbackWrapper 1"}, false},
      {"older form refused", true, false, false, true, {"frame 1: AuthenticateCallbackWrapper 0"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The user image is read at the end of each case, and "refused after the view" expects the
    // default one right after a case that loaded a photo, so state must not carry over.
    GameCenter::ResetForTests();
    service.olderForms = c.olderForm;
    service.authenticated = false;
    service.withoutPhoto.clear();
    // Makes the local player's photo request fail. The sign-in must still be reported as
    // successful.
    if (!c.photo) service.withoutPhoto.insert(service.playerID);
    GameCenter::Authenticate();
    EXPECT_TRUE(TakeEvents().empty());
    if (c.showView) {
      service.AskToShowSignInView();
      // Delivers the request to show the view while the decision is still open, so the view has to
      // be up at this point.
      service.CompleteAll();
      EXPECT_EQ(&service.signInView, root.PresentedViewController());
    }
    service.FinishSignIn(c.success);
    ASSERT_TRUE(service.Complete("sign-in"));
    // The view must be gone after the decision, whether the player signed in or was refused. In
    // cases that never showed it this holds trivially.
    EXPECT_EQ(nullptr, root.PresentedViewController());
    // Success waits for the photo request.
    EXPECT_EQ(c.success ? 0u : 1u, GameCenter::PendingCallbacks());
    service.CompleteAll();
    // Completing the photo only queues the answer; no line may appear until a frame runs.
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(c.framed, DrainFrames());
    const GameCenterImage image = GameCenter::GetUserImage();
    EXPECT_EQ(c.defaultImage, image.IsDefault());
    if (!c.defaultImage) {
      EXPECT_EQ(96, image.width);  // the photo's size, truncated
      EXPECT_EQ(64, image.height);
    }
  }
}

// Three notices queued in one frame reach scripts in three frames, oldest first.
TEST_F(GameCenterTest, QueuedNoticesReachScriptsOneAFrameOldestFirst) {
  FakeGameKit service;
  GameCenter::ReportScore(1, "b");
  GameCenter::ResetAllAchievements();
  // Set after the reset was requested, so that request still answers 1 below. Moving this line
  // above the request would change what is being tested.
  service.failing.insert("reset");
  GameCenter::ReportScore(2, "b");
  service.CompleteAll();
  EXPECT_EQ(3u, GameCenter::PendingCallbacks());
  EXPECT_EQ((Events{"frame 1: ScoreCallbackWrapper 1", "frame 2: TriggerResetAchievementCallback 1",
                    "frame 3: ScoreCallbackWrapper 1"}),
            DrainFrames());
  // Both scores must have reached the service as well. The second entry is checked to show that
  // the later report kept its own board and value.
  ASSERT_EQ(2u, service.reportedScores.size());
  EXPECT_EQ("b", service.reportedScores[1].leaderboardIdentifier);
  EXPECT_EQ(2, service.reportedScores[1].value);
}

// Ann, Bea and Cid are friends of the local player, Xan and Yul are not. Each map key equals the
// player's own ID, and the letters a, b and c also give the friends' list positions in the tests.
void AddPlayers(FakeGameKit& service) {
  service.players["G:a"] = {"Ann", "G:a", true};
  service.players["G:b"] = {"Bea", "G:b", true};
  service.players["G:c"] = {"Cid", "G:c", true};
  service.players["G:x"] = {"Xan", "G:x", false};
  service.players["G:y"] = {"Yul", "G:y", false};
}

// The records come in order at once; the trigger is queued with the last photo, whatever the order.
TEST_F(GameCenterTest, FriendsListTriggersAfterItsLastPhotoInAnyOrder) {
  FakeGameKit service;
  service.authenticated = true;
  AddPlayers(service);
  service.friends = {"G:a", "G:b", "G:c"};
  // Bea's photo request fails, yet it has to count as finished, or the trigger would never come.
  service.withoutPhoto = {"G:b"};
  // Must start sorted: next_permutation stops at the last order, so a sorted start is what covers
  // all six.
  std::vector<std::string> order = {"G:a", "G:b", "G:c"};
  do {
    SCOPED_TRACE(order[0] + order[1] + order[2]);
    GameCenter::LoadFriends();
    ASSERT_TRUE(service.Complete("friends"));
    EXPECT_EQ((Events{"ClearFriends 3", "SetFriends 0 Ann G:a friend 76x76", "SetFriends 1 Bea G:b friend 76x76",
                      "SetFriends 2 Cid G:c friend 76x76"}),
              TakeEvents());
    for (size_t i = 0; i < order.size(); ++i) {
      // Checked ahead of each photo, the last one included, so a trigger queued one photo too soon
      // is caught.
      EXPECT_EQ(0u, GameCenter::PendingCallbacks());
      ASSERT_TRUE(service.Complete("photo " + order[i]));
      // The third character gives the position in the friends list: for "G:c" it is 'c' - 'a' = 2.
      // The image must go to that position whatever the order of arrival.
      const int index = order[i][2] - 'a';
      // A failed photo gives the default image.
      const std::string image = order[i] == "G:b" ? "76x76" : "96x64 " + order[i];
      EXPECT_EQ(Events{"SetFriendImage " + std::to_string(index) + " " + image}, TakeEvents());
    }
    EXPECT_EQ(Events{"frame 1: TriggerFriendsCallbackWrapper 1"}, DrainFrames());
  } while (std::next_permutation(order.begin(), order.end()));

  // With no friends there is no last photo to queue the trigger, so the load has to queue it
  // itself. The list is still cleared first.
  service.friends.clear();
  GameCenter::LoadFriends();
  service.CompleteAll();
  EXPECT_EQ(Events{"ClearFriends 0"}, TakeEvents());
  EXPECT_EQ(Events{"frame 1: TriggerFriendsCallbackWrapper 1"}, DrainFrames());

  // A player who is not signed in gets the failure answer at once, and the service is not asked.
  service.authenticated = false;
  GameCenter::LoadFriends();
  EXPECT_EQ(Events{"FriendsCallbackWrapper 0"}, TakeEvents());
  EXPECT_TRUE(service.Held().empty());
}

// Two list loads in flight at once each count their own photos: a load's trigger comes after its own
// last photo, never early with the other's and never missing.
TEST_F(GameCenterTest, OverlappingListLoadsCountTheirOwnPhotos) {
  FakeGameKit service;
  service.authenticated = true;
  AddPlayers(service);
  service.friends = {"G:a", "G:b"};
  GameCenter::LoadFriends();
  ASSERT_TRUE(service.Complete("friends"));
  GameCenter::LoadUsers({"G:x", "G:a", "G:y"});
  ASSERT_TRUE(service.Complete("players"));
  // This list belongs to the user load, not to LoadFriends, whose own request was completed above.
  // The newer form needs it to tell which of the loaded users are friends.
  ASSERT_TRUE(service.Complete("friends"));
  EXPECT_EQ((Events{"ClearFriends 2", "SetFriends 0 Ann G:a friend 76x76", "SetFriends 1 Bea G:b friend 76x76",
                    "ClearUsers 3", "SetUser 0 Xan G:x other 76x76", "SetUser 1 Ann G:a friend 76x76",
                    "SetUser 2 Yul G:y other 76x76"}),
            TakeEvents());
  // Held now: the friends' photos of a and b, then the users' of x, a and y.
  EXPECT_EQ((std::vector<std::string>{"photo G:a", "photo G:b", "photo G:x", "photo G:a", "photo G:y"}), service.Held());
  // The friends wait for two photos and the users for three. After x, y and b each load has
  // exactly one left, so a counter shared by both would show up as an early trigger.
  ASSERT_TRUE(service.Complete("photo G:x"));
  ASSERT_TRUE(service.Complete("photo G:y"));
  ASSERT_TRUE(service.Complete("photo G:b"));
  EXPECT_EQ((Events{"SetUserImage 0 96x64 G:x", "SetUserImage 2 96x64 G:y", "SetFriendImage 1 96x64 G:b"}), TakeEvents());
  EXPECT_EQ(0u, GameCenter::PendingCallbacks());  // three photos came, yet neither list is done
  // Two requests of this name are held, and completing by name takes the older. The image line
  // then shows which load it belonged to.
  ASSERT_TRUE(service.Complete("photo G:a"));      // the friends' a, the older request
  EXPECT_EQ(Events{"SetFriendImage 0 96x64 G:a"}, TakeEvents());
  EXPECT_EQ(Events{"frame 1: TriggerFriendsCallbackWrapper 1"}, DrainFrames());
  ASSERT_TRUE(service.Complete("photo G:a"));  // the users' a
  EXPECT_EQ(Events{"SetUserImage 1 96x64 G:a"}, TakeEvents());
  EXPECT_EQ(Events{"frame 1: TriggerUsersCallbackWrapper"}, DrainFrames());
}

// Scripts wait for the trigger, so it has to come even when there is nobody to list or the load
// failed.
TEST_F(GameCenterTest, UserLoadsThatFindNobodyTriggerWithoutRecords) {
  FakeGameKit service;
  AddPlayers(service);
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    bool fails;
  } cases[] = {{"no IDs", {}, false}, {"unknown IDs", {"G:q"}, false}, {"load error", {"G:a"}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.failing.clear();
    if (c.fails) service.failing.insert("players");
    GameCenter::LoadUsers(c.ids);
    service.CompleteAll();
    // Not even "ClearUsers 0" is recorded, unlike the newer form's empty friends load, which does
    // write its clear line.
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_EQ(Events{"frame 1: TriggerUsersCallbackWrapper"}, DrainFrames());
  }
}

TEST_F(GameCenterTest, DescriptionsTriggerAfterTheLastImageEvenWhenOneFails) {
  FakeGameKit service;
  service.descriptions = {{"d1", "One", "got", "not yet", false, 10}, {"d2", "Two", "got2", "hidden one", true, 20}};
  // The image of d1 fails and is also completed last, so here it is a failure that has to set off
  // the trigger.
  service.withoutImage = {"d1"};
  GameCenter::LoadAchievementDescriptions();
  ASSERT_TRUE(service.Complete("descriptions"));
  EXPECT_EQ((Events{"ClearAchievementDescriptions 2", "SetAchievementDescription 0 d1 One got not yet hidden=0 points=10",
                    "SetAchievementDescription 1 d2 Two got2 hidden one hidden=1 points=20"}),
            TakeEvents());
  ASSERT_TRUE(service.Complete("image d2"));
  EXPECT_EQ(Events{"SetAchievementDescriptionImage 1 96x64 d2"}, TakeEvents());
  EXPECT_EQ(0u, GameCenter::PendingCallbacks());
  ASSERT_TRUE(service.Complete("image d1"));
  // A failed description image is passed over in silence, where a failed friend photo hands
  // scripts the default image.
  EXPECT_TRUE(TakeEvents().empty());
  EXPECT_EQ(Events{"frame 1: TriggerAchievementDescriptionCallback"}, DrainFrames());

  // A failed load gives the same two frames as having no service: an empty list first, then the
  // trigger.
  service.failing.insert("descriptions");
  GameCenter::LoadAchievementDescriptions();
  service.CompleteAll();
  EXPECT_EQ((Events{"frame 1: ClearAchievementDescriptions 0", "frame 2: TriggerAchievementDescriptionCallback"}),
            DrainFrames());
}

// Progress not above the cached one answers 0 without a report; a higher one is reported with the
// banner flag and answers with the service's completion.
TEST_F(GameCenterTest, ProgressIsReportedOnlyAboveTheCachedOne) {
  FakeGameKit service;
  service.achievements = {{"a", 50, false, false, 1000, false}, {"done", 100, true, true, 2000, false}};
  // Fills the cache with 50 for "a" and 100 for "done", which the cases below are compared
  // against.
  GameCenter::LoadAchievements();
  service.CompleteAll();
  EXPECT_EQ(Events{"AchievementCallbackWrapper [ a:50:0:0:1000 done:100:1:1:2000 ]"}, TakeEvents());
  GameCenter::ShowDefaultAchievementBanner(true);
  // The cases build on each other, so their order matters. For "a" the cache starts at 50: 50 and
  // 40 are turned down, 60 is reported and cached, and a second 60 is turned down. "new" is not in
  // the cache, so 5 is enough.
  struct Case {
    const char* identifier;
    double percent;
    bool reported;
    Events framed;
  } cases[] = {
      {"a", 50, false, {"frame 1: ProgressCallbackWrapper 0"}},
      {"a", 40, false, {"frame 1: ProgressCallbackWrapper 0"}},
      {"done", 100, false, {"frame 1: ProgressCallbackWrapper 0"}},
      {"a", 60, true, {"frame 1: ProgressCallbackWrapper 1"}},
      {"a", 60, false, {"frame 1: ProgressCallbackWrapper 0"}},  // the cache took the 60
      {"new", 5, true, {"frame 1: ProgressCallbackWrapper 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.identifier) + " " + std::to_string(c.percent));
    const size_t before = service.reportedAchievements.size();
    GameCenter::ReportProgress(c.identifier, c.percent);
    // The report leaves within ReportProgress itself, before the service completes anything; only
    // the answer is delayed.
    if (c.reported) {
      ASSERT_EQ(before + 1, service.reportedAchievements.size());
      EXPECT_EQ(c.percent, service.reportedAchievements.back().percentComplete);
      EXPECT_TRUE(service.reportedAchievements.back().showsCompletionBanner);
      EXPECT_EQ(0u, GameCenter::PendingCallbacks());  // the answer waits for the service
    }
    service.CompleteAll();
    // Counted again after the completions, so a report sent late for a case that should not report
    // is caught too.
    EXPECT_EQ(before + (c.reported ? 1 : 0), service.reportedAchievements.size());
    EXPECT_EQ(c.framed, DrainFrames());
  }
}

// Without a cache the achievements are loaded first; a load error reports nothing and answers nothing.
TEST_F(GameCenterTest, ProgressWithoutACacheLoadsTheAchievementsFirst) {
  FakeGameKit service;
  service.achievements = {{"a", 50, false, false, 0, false}};
  service.failing.insert("achievements");
  // 70 is above the stored 50, so it is the failed load alone that keeps this from being reported.
  GameCenter::ReportProgress("a", 70);
  service.CompleteAll();
  EXPECT_TRUE(service.reportedAchievements.empty());
  EXPECT_TRUE(DrainFrames().empty());
  service.failing.clear();
  // The failed load left no cache, so this loads again. It then finds 50, and since 50 is not
  // above 50 the answer is 0 with no report.
  GameCenter::ReportProgress("a", 50);
  service.CompleteAll();
  EXPECT_TRUE(service.reportedAchievements.empty());
  EXPECT_EQ(Events{"frame 1: ProgressCallbackWrapper 0"}, DrainFrames());
}

TEST_F(GameCenterTest, ScoresReachScriptsWithTheirValueInTwoWords) {
  FakeGameKit service;
  // The first value splits into low word 5 and high word 2, as 2 * 2^32 + 5. The second checks the
  // sign: -2 has low word -2 and high word -1.
  service.scores = {{"b", (int64_t(1) << 33) + 5, 1700000000, "8.6G", "G:a", 1}, {"b", -2, 0, "-2", "G:b", 2}};
  GameCenter::LoadScores("b");
  ASSERT_EQ(1u, service.scoreRequests.size());
  EXPECT_EQ("b", service.scoreRequests[0].identifier);
  // LoadScores takes nothing but the board from its caller; the time scope and the range of one
  // score come from the platform code.
  EXPECT_EQ(2, service.scoreRequests[0].timeScope);
  EXPECT_EQ(1, service.scoreRequests[0].rangeStart);
  EXPECT_EQ(1, service.scoreRequests[0].rangeLength);
  service.CompleteAll();
  EXPECT_EQ(Events{"ScoreLoaderCallbackWrapper [ b 5/2 @1700000000 8.6G G:a #1 b -2/-1 @0 -2 G:b #2 ]"}, TakeEvents());
  // The scores were handed over straight from the completion, so the queue has nothing to add.
  EXPECT_TRUE(DrainFrames().empty());

  service.failing.insert("scores");
  GameCenter::LoadScores("b");
  service.CompleteAll();
  // A failed load is answered as well, with an empty list, so scripts cannot tell it from a board
  // without scores.
  EXPECT_EQ(Events{"ScoreLoaderCallbackWrapper [ ]"}, TakeEvents());
}

// The completion sets scores, local score, range and title on the managed board at once, in that
// order, and the answer follows in a frame. Scripts therefore find the board filled when the
// callback runs.
TEST_F(GameCenterTest, AManagedLeaderboardGetsItsScoresExtrasAndAnswer) {
  FakeGameKit service;
  service.scores = {{"b", 7, 10, "7", "G:a", 3}};
  service.localScore = KitGameKitScore{"b", 4, 11, "4", "G:me", 9};
  auto* managed = reinterpret_cast<ScriptingObject*>(&service);  // only passed back, never read
  struct Case {
    const char* name;
    bool withUsers;
    bool fails;
    Events atOnce;
    Events framed;
    bool olderForms = false;
    // The players the request should name. The newer form asks only for those found, so the
    // unknown G:q drops out of {"G:a", "G:q"}; the older form passes the identifiers on as given.
    std::vector<std::string> playerIDs = {};
  } cases[] = {
      {"range", false, false,
       {"board.SetScores [ b 7/0 @10 7 G:a #3 ]", "board.SetLocalScore b 4/0 @11 4 G:me #9", "board.SetMaxRange 1",
        "board.SetTitle Board b"},
       {"frame 1: LeaderboardCallbackWrapper 1"}},
      {"users", true, false,
       {"board.SetScores [ b 7/0 @10 7 G:a #3 ]", "board.SetLocalScore b 4/0 @11 4 G:me #9", "board.SetMaxRange 1",
        "board.SetTitle Board b"},
       {"frame 1: LeaderboardCallbackWrapper 1"}, false, {"G:a"}},
      {"users, older form", true, false,
       {"board.SetScores [ b 7/0 @10 7 G:a #3 ]", "board.SetLocalScore b 4/0 @11 4 G:me #9", "board.SetMaxRange 1",
        "board.SetTitle Board b"},
       {"frame 1: LeaderboardCallbackWrapper 1"}, true, {"G:a", "G:q"}},
      {"error", false, true, {}, {"frame 1: LeaderboardCallbackWrapper 0"}},
  };
  service.players["G:a"] = {"Ann", "G:a", true};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service.failing.clear();
    if (c.fails) service.failing.insert("scores");
    service.olderForms = c.olderForms;
    // Earlier cases' requests are dropped, so that index 0 below is this case's own.
    service.scoreRequests.clear();
    GcLeaderboardNative* record = c.withUsers ? GcLeaderboardNative::LoadScoresWithUsers(managed, "b", 1, {"G:a", "G:q"})
                                              : GcLeaderboardNative::LoadScores(managed, "b", 5, 20, 1, 0);
    ASSERT_NE(nullptr, record);
    // The newer form makes the leaderboard for the players found once they are loaded.
    if (c.withUsers && !c.olderForms) {
      // While the players are being loaded there is no leaderboard yet, so the record does not
      // count as loading.
      EXPECT_FALSE(record->IsLoading());
      EXPECT_TRUE(service.scoreRequests.empty());
      ASSERT_TRUE(service.Complete("players"));
    }
    EXPECT_TRUE(record->IsLoading());
    ASSERT_EQ(1u, service.scoreRequests.size());
    const FakeGameKit::ScoreRequest& request = service.scoreRequests[0];
    // LoadScores passes on its range 5, 20, player scope 1 and time scope 0. LoadScoresWithUsers
    // takes just a time scope, here 1, and asks for range 1, 10 with player scope 0.
    EXPECT_EQ(c.withUsers ? 1 : 0, request.timeScope);
    EXPECT_EQ(c.withUsers ? 0 : 1, request.playerScope);
    EXPECT_EQ(c.withUsers ? 1 : 5, request.rangeStart);
    EXPECT_EQ(c.withUsers ? 10 : 20, request.rangeLength);
    EXPECT_EQ(c.playerIDs, request.playerIDs);
    service.CompleteAll();
    // Loading ends with the completion, on failure too, and before the frame that brings the
    // answer.
    EXPECT_FALSE(record->IsLoading());
    EXPECT_EQ(c.atOnce, TakeEvents());
    EXPECT_EQ(c.framed, DrainFrames());
    // The caller owns the record and disposes of it here, after its queued answer has been
    // delivered.
    GcLeaderboardNative::Dispose(record);
  }
}

// An older service lists friends by identifier, so their players are loaded next, and tells each
// player's friendship itself, so a user load asks for no friends list.
TEST_F(GameCenterTest, OlderServicesListFriendsByIdentifierAndTellFriendshipThemselves) {
  FakeGameKit service;
  service.olderForms = true;
  service.authenticated = true;
  AddPlayers(service);
  service.friends = {"G:a", "G:c"};
  GameCenter::LoadFriends();
  EXPECT_EQ(std::vector<std::string>{"friend IDs"}, service.Held());
  ASSERT_TRUE(service.Complete("friend IDs"));
  // A second step: the identifiers alone give neither names nor photos, so the records appear only
  // after this load.
  ASSERT_TRUE(service.Complete("players"));
  EXPECT_EQ((Events{"ClearFriends 2", "SetFriends 0 Ann G:a friend 76x76", "SetFriends 1 Cid G:c friend 76x76"}),
            TakeEvents());
  service.CompleteAll();
  // Discards the photo lines. Left in place, they would come out of DrainFrames as part of frame
  // 1.
  TakeEvents();
  EXPECT_EQ(Events{"frame 1: TriggerFriendsCallbackWrapper 1"}, DrainFrames());

  service.friends.clear();
  GameCenter::LoadFriends();
  service.CompleteAll();
  // The older form skips the clear line for an empty list, where the newer one records
  // "ClearFriends 0".
  EXPECT_TRUE(TakeEvents().empty());  // no identifiers: no players to load
  EXPECT_EQ(Events{"frame 1: TriggerFriendsCallbackWrapper 1"}, DrainFrames());

  GameCenter::LoadUsers({"G:x", "G:a"});
  ASSERT_TRUE(service.Complete("players"));
  EXPECT_EQ((Events{"ClearUsers 2", "SetUser 0 Xan G:x other 76x76", "SetUser 1 Ann G:a friend 76x76"}), TakeEvents());
  // Right after the players come the photos, with no "friends" request held, although the records
  // above already tell friend from other.
  EXPECT_EQ((std::vector<std::string>{"photo G:x", "photo G:a"}), service.Held());
  service.CompleteAll();
}

// When the players of a leaderboard cannot be loaded it is made for everyone, and the log says so.
TEST_F(GameCenterTest, ALeaderboardWhosePlayersFailToLoadAsksForAll) {
  FakeGameKit service;
  service.failing.insert("players");
  auto* managed = reinterpret_cast<ScriptingObject*>(&service);  // only passed back, never read
  GcLeaderboardNative* record = GcLeaderboardNative::LoadScoresWithUsers(managed, "b", 2, {"G:a", "G:b"});
  ASSERT_NE(nullptr, record);
  // Capturing starts just before the completion, because the message is written while the failed
  // load is being handled.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(service.Complete("players"));
  EXPECT_EQ("Failed to init leaderboard with player ids (G:a, G:b)\n", testing::internal::GetCapturedStderr());
  ASSERT_EQ(1u, service.scoreRequests.size());
  // An empty list of players is what asks for everyone. The time scope must survive the fallback.
  EXPECT_TRUE(service.scoreRequests[0].playerIDs.empty());
  EXPECT_EQ(2, service.scoreRequests[0].timeScope);
  service.CompleteAll();
  // The lines are not checked here; taking them and draining the queue delivers the answer before
  // the record is disposed of.
  TakeEvents();
  DrainFrames();
  GcLeaderboardNative::Dispose(record);
}

TEST_F(GameCenterTest, TheLocalPlayersFactsComeFromTheService) {
  FakeGameKit service;
  service.authenticated = true;
  service.underage = true;
  EXPECT_TRUE(GameCenter::IsAvailable());
  EXPECT_TRUE(GameCenter::IsAuthenticated());
  EXPECT_TRUE(GameCenter::IsUnderage());
  EXPECT_EQ("Me", GameCenter::GetUserName());
  EXPECT_EQ("G:me", GameCenter::GetUserID());
}

}  // namespace
}  // namespace gamecenter_test
