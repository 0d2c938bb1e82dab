#pragma once
// The kit's social service: the local player, other players and their photos, achievements and their
// descriptions, scores and leaderboards. No such service exists on this machine, so nothing is
// registered by default and the player glue finds none; a service (the tests' own) registers itself in
// the kit's class registry under the class names the glue looks up ("GKLocalPlayer", "GKPlayer",
// "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard", ...).
//
// Requests are made on the main thread; completions run on threads of the service's choosing, possibly
// several at once. Values are copied into each completion, so nothing is shared with the service after it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KitViewController;

struct KitGameKitError {
  std::string localizedDescription;
};

struct KitGameKitPlayer {
  std::string alias;
  std::string playerID;
  bool isFriend = false;
};

// A photo or an achievement image: its size in points and its PNG bytes.
struct KitGameKitImage {
  double width = 0;
  double height = 0;
  std::vector<uint8_t> png;
};

struct KitGameKitAchievement {
  std::string identifier;
  double percentComplete = 0;
  bool completed = false;
  bool hidden = false;
  int64_t lastReportedDate = 0;  // seconds since 1970
  bool showsCompletionBanner = false;
};

struct KitGameKitAchievementDescription {
  std::string identifier;
  std::string title;
  std::string achievedDescription;
  std::string unachievedDescription;
  bool hidden = false;
  int32_t maximumPoints = 0;
};

struct KitGameKitScore {
  std::string leaderboardIdentifier;
  int64_t value = 0;
  int64_t date = 0;  // seconds since 1970
  std::string formattedValue;
  std::string playerID;
  int32_t rank = 0;
};

// A leaderboard request; the service fills the results in before it completes the load.
struct KitGameKitLeaderboard {
  std::string identifier;
  int32_t timeScope = 2;
  int32_t playerScope = 0;
  int32_t rangeStart = 1;
  int32_t rangeLength = 25;
  std::vector<std::string> playerIDs;  // empty: no player filter
  std::atomic<bool> loading{false};
  std::optional<KitGameKitScore> localPlayerScore;
  uint32_t maxRange = 0;
  std::string title;
};

class KitGameKit {
 public:
  using ErrorCompletion = std::function<void(const KitGameKitError* error)>;
  using PlayersCompletion = std::function<void(std::vector<KitGameKitPlayer> players, const KitGameKitError* error)>;
  using ImageCompletion = std::function<void(const KitGameKitImage* image, const KitGameKitError* error)>;

  virtual ~KitGameKit() = default;

  // The local player.
  virtual bool IsAuthenticated() = 0;
  virtual bool IsUnderage() = 0;
  virtual std::optional<std::string> Alias() = 0;
  virtual std::optional<std::string> PlayerID() = 0;
  // The handler runs at every change of the sign-in state: with a view the service asks for its sign-in
  // view (its own, alive until the handler's next call) to be shown over the application; otherwise
  // IsAuthenticated tells the outcome.
  virtual void SetAuthenticateHandler(
      std::function<void(KitViewController* signInView, const KitGameKitError* error)> handler) = 0;
  virtual void LoadFriendPlayers(PlayersCompletion completion) = 0;

  // Older services lack some of the forms above and offer these instead; the glue asks which it has.
  // Each older form is called only on a service that answers false to its question.
  // Sign-in without a view: the completion runs once, when the service has decided.
  virtual bool HasAuthenticateHandler() { return true; }
  virtual void AuthenticateWithCompletion(ErrorCompletion completion) { completion(&NotOffered()); }
  // The friends as identifiers only.
  virtual bool HasFriendPlayers() { return true; }
  virtual void LoadFriendIdentifiers(
      std::function<void(std::vector<std::string> playerIDs, const KitGameKitError* error)> completion) {
    completion({}, &NotOffered());
  }
  // False: a leaderboard for players takes their identifiers as given; true: the players are loaded
  // first and the leaderboard takes those found.
  virtual bool MakesLeaderboardsForPlayers() { return true; }

  // Any player's photo (the local player's too).
  virtual void LoadPhoto(const std::string& playerID, ImageCompletion completion) = 0;
  virtual void LoadPlayers(const std::vector<std::string>& playerIDs, PlayersCompletion completion) = 0;

  virtual void LoadAchievementDescriptions(
      std::function<void(std::vector<KitGameKitAchievementDescription> descriptions, const KitGameKitError* error)>
          completion) = 0;
  virtual void LoadAchievementImage(const std::string& identifier, ImageCompletion completion) = 0;
  virtual void LoadAchievements(
      std::function<void(std::vector<KitGameKitAchievement> achievements, const KitGameKitError* error)> completion) = 0;
  virtual void ReportAchievement(const KitGameKitAchievement& achievement, ErrorCompletion completion) = 0;
  virtual void ResetAchievements(ErrorCompletion completion) = 0;

  virtual void ReportScore(const KitGameKitScore& score, ErrorCompletion completion) = 0;
  // The leaderboard stays alive until the completion has run.
  virtual void LoadScores(
      std::shared_ptr<KitGameKitLeaderboard> leaderboard,
      std::function<void(std::vector<KitGameKitScore> scores, const KitGameKitError* error)> completion) = 0;

  // The service's own view over the application, as the class registered under
  // "GKGameCenterViewController" shows it (view state 1 the achievements, 0 the leaderboards); done runs on
  // the main thread once the player closed it. False when the service shows no view.
  virtual bool PresentGameCenterView(int viewState, std::function<void()> done) {
    (void)viewState;
    (void)done;
    return false;
  }

 private:
  static const KitGameKitError& NotOffered() {
    static const KitGameKitError error{"The service does not offer this request."};
    return error;
  }
};

// The kit's class registry of the social service: one service may stand behind several class names.
// Null removes the name. Registration is for start-up and tests, before the glue looks the classes up.
void KitRegisterGameKitClass(const char* className, KitGameKit* service);
// The service registered under the name, or null.
KitGameKit* KitGameKitClassFromString(const char* className);
