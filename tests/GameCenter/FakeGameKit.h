#pragma once
// A social service of the tests' own behind the kit's class registry. Every request's completion is held
// until the test releases it, and then runs on a thread of its own (as the real service's do), so a test
// picks the order completions arrive in; in the automatic mode three worker threads complete requests as
// they come.
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Kit/GameKit.h"
#include "Platform/Kit/View.h"

namespace gamecenter_test {

class FakeGameKit : public KitGameKit {
 public:
  // Registers under every class name the glue looks up; the destructor removes them.
  explicit FakeGameKit(int workerThreads = 0);
  ~FakeGameKit() override;

  // The service's data.
  std::atomic<bool> authenticated{false};
  bool underage = false;
  std::string alias = "Me";
  std::string playerID = "G:me";
  std::map<std::string, KitGameKitPlayer> players;  // by ID
  std::vector<std::string> friends;                 // IDs, in the order the service lists them
  std::set<std::string> withoutPhoto;               // IDs whose photo request fails
  std::map<std::string, KitGameKitImage> photos;    // photos with real bytes by ID; the others get PhotoOf's
  std::vector<KitGameKitAchievement> achievements;
  std::vector<KitGameKitAchievementDescription> descriptions;
  std::set<std::string> withoutImage;  // description identifiers whose image fails
  std::vector<KitGameKitScore> scores;
  std::optional<KitGameKitScore> localScore;
  std::set<std::string> failing;  // names of requests that complete with an error

  // What was asked.
  std::vector<KitGameKitAchievement> reportedAchievements;
  std::vector<KitGameKitScore> reportedScores;
  struct ScoreRequest {
    std::string identifier;
    int32_t timeScope, playerScope, rangeStart, rangeLength;
    std::vector<std::string> playerIDs;
  };
  std::vector<ScoreRequest> scoreRequests;

  // Held completions, by label ("photo G:a", "players", ...), oldest first.
  std::vector<std::string> Held();
  // Runs the held completion with the label on a thread of its own and waits for it; false when none is held.
  bool Complete(const std::string& label);
  // Completes the held ones, oldest first, until none is held (completions may hold new ones).
  void CompleteAll();
  // Automatic mode: waits until no request is queued or running.
  void WaitIdle();

  // The views shown, by view state, and the completion of the one showing (empty when none shows).
  std::vector<int> shownViews;
  std::function<void()> closeView;
  bool PresentGameCenterView(int viewState, std::function<void()> done) override {
    shownViews.push_back(viewState);
    closeView = std::move(done);
    return true;
  }

  // The sign-in handler's next call (what the sign-in view would decide), or the older form's completion.
  void FinishSignIn(bool success);
  void AskToShowSignInView();
  KitViewController signInView;

  // An older service: sign-in without a view, friends as identifiers, leaderboards for the identifiers
  // as given.
  bool olderForms = false;
  bool HasAuthenticateHandler() override { return !olderForms; }
  void AuthenticateWithCompletion(ErrorCompletion completion) override;
  bool HasFriendPlayers() override { return !olderForms; }
  void LoadFriendIdentifiers(std::function<void(std::vector<std::string>, const KitGameKitError*)> completion) override;
  bool MakesLeaderboardsForPlayers() override { return !olderForms; }

  bool IsAuthenticated() override { return authenticated.load(); }
  bool IsUnderage() override { return underage; }
  std::optional<std::string> Alias() override { return alias; }
  std::optional<std::string> PlayerID() override { return playerID; }
  void SetAuthenticateHandler(std::function<void(KitViewController*, const KitGameKitError*)> handler) override;
  void LoadFriendPlayers(PlayersCompletion completion) override;
  void LoadPhoto(const std::string& id, ImageCompletion completion) override;
  void LoadPlayers(const std::vector<std::string>& ids, PlayersCompletion completion) override;
  void LoadAchievementDescriptions(
      std::function<void(std::vector<KitGameKitAchievementDescription>, const KitGameKitError*)> completion) override;
  void LoadAchievementImage(const std::string& identifier, ImageCompletion completion) override;
  void LoadAchievements(std::function<void(std::vector<KitGameKitAchievement>, const KitGameKitError*)> completion) override;
  void ReportAchievement(const KitGameKitAchievement& achievement, ErrorCompletion completion) override;
  void ResetAchievements(ErrorCompletion completion) override;
  void ReportScore(const KitGameKitScore& score, ErrorCompletion completion) override;
  void LoadScores(std::shared_ptr<KitGameKitLeaderboard> leaderboard,
                  std::function<void(std::vector<KitGameKitScore>, const KitGameKitError*)> completion) override;

  static KitGameKitImage PhotoOf(const std::string& id);

 private:
  void Post(const std::string& label, std::function<void()> work);
  const KitGameKitError* ErrorFor(const std::string& request);
  void WorkerLoop();

  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::deque<std::pair<std::string, std::function<void()>>> m_Held;
  int m_Running = 0;
  bool m_Stopping = false;
  bool m_Automatic;
  std::vector<std::thread> m_Workers;
  std::function<void(KitViewController*, const KitGameKitError*)> m_AuthenticateHandler;
  ErrorCompletion m_AuthenticateCompletion;
  KitGameKitError m_Error{"The request failed."};
};

}  // namespace gamecenter_test
