#pragma once
// The native side of the scripts' Game Center platform, over the kit's social service
// (Platform/Kit/GameKit.h). The service is looked up by class name once; without it every request takes
// its failure answer. Results reach scripts two ways: directly from inside the service's completions
// (records, lists, images and a few immediate answers), and as completion notices queued here and handed
// to scripts by ProcessGameCenterCallbacks, at most one a frame, oldest first.
//
// Requests come from the main thread; completions come on the service's threads, and the scripting side
// attaches such a thread to the managed runtime for the call it makes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Kit/GameKit.h"

struct ScriptingObject;  // a managed object; opaque here

// An image handed to scripts: a photo's or an achievement's PNG bytes at its size truncated to whole
// pixels, or the default image (76 x 76, no pixels).
struct GameCenterImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> png;  // empty for the default image
  bool IsDefault() const { return png.empty(); }
};

struct GameCenterUserProfileData {
  std::optional<std::string> userName;  // absent: the managed field stays null
  std::optional<std::string> userID;
  int32_t isFriend = 0;
  GameCenterImage image;
};

struct GameCenterAchievementDescriptionData {
  std::string identifier;
  std::string title;
  std::string achievedDescription;
  std::string unachievedDescription;
  int32_t hidden = 0;
  int32_t points = 0;
};

struct GameCenterAchievementData {
  std::string identifier;
  double percentCompleted = 0;
  int32_t completed = 0;
  int32_t hidden = 0;
  int32_t lastReportedDate = 0;  // seconds since 1970
};

struct GameCenterScoreData {
  std::string leaderboardIdentifier;
  int32_t valueLow = 0;   // the 64-bit value as two words, low first
  int32_t valueHigh = 0;
  int32_t date = 0;  // seconds since 1970
  std::string formattedValue;
  std::string playerID;
  int32_t rank = 0;
};
GameCenterScoreData ScoreToData(const KitGameKitScore& score);

// What Game Center needs of scripts: static methods of the managed GameCenterPlatform by name, and the
// methods of a managed leaderboard. The scripting bridge installs them; without them nothing reaches
// scripts. Called on the main thread and on the service's threads.
struct GameCenterScriptingHooks {
  void (*invoke)(const char* method) = nullptr;
  void (*invokeInt)(const char* method, int32_t value) = nullptr;
  void (*invokeUser)(const char* method, const GameCenterUserProfileData& user, int32_t index) = nullptr;
  void (*invokeImage)(const char* method, const GameCenterImage& image, int32_t index) = nullptr;
  void (*invokeDescription)(const char* method, const GameCenterAchievementDescriptionData& description,
                            int32_t index) = nullptr;
  void (*invokeAchievements)(const char* method, const std::vector<GameCenterAchievementData>& achievements) = nullptr;
  void (*invokeScores)(const char* method, const std::vector<GameCenterScoreData>& scores) = nullptr;
  // On the managed leaderboard: "SetScores", "SetLocalScore", "SetMaxRange" (boxed as UInt32), "SetTitle".
  void (*leaderboardScores)(ScriptingObject* leaderboard, const std::vector<GameCenterScoreData>& scores) = nullptr;
  void (*leaderboardLocalScore)(ScriptingObject* leaderboard, const GameCenterScoreData& score) = nullptr;
  void (*leaderboardMaxRange)(ScriptingObject* leaderboard, uint32_t maxRange) = nullptr;
  void (*leaderboardTitle)(ScriptingObject* leaderboard, const std::string& title) = nullptr;
};
void SetGameCenterScriptingHooks(const GameCenterScriptingHooks& hooks);

// The argument of a queued notice that calls its method without one.
constexpr int32_t kGameCenterNoArgument = -1000;

namespace GameCenter {
// The service lookup, once per process; false when the local player's class is absent.
bool IsAvailable();
// Forgets the lookup, the local player's image, the achievement cache and the queued notices (tests).
void ResetForTests();

void Authenticate();
bool IsAuthenticated();
std::string GetUserName();
std::string GetUserID();
bool IsUnderage();
// The local player's photo when authenticated and one came, else a default image that is kept.
GameCenterImage GetUserImage();
void LoadFriends();
void LoadUsers(const std::vector<std::string>& playerIDs);
void LoadAchievementDescriptions();
void LoadAchievements();
void ReportProgress(const std::string& identifier, double percent);
void ReportScore(int64_t score, const std::string& leaderboardIdentifier);
void LoadScores(const std::string& leaderboardIdentifier);
void ResetAllAchievements();
void ShowDefaultAchievementBanner(bool show);
// The service's view of the achievements or of the leaderboards over the application, the player's focus
// given up while it shows; nothing without the service's view class. A specific leaderboard shows the
// same view: its identifier and time scope do not reach it.
void ShowAchievementsUI();
void ShowLeaderboardUI();
void ShowSpecificLeaderboardUI(const std::string& identifier, int32_t timeScope);

// The player loop's step, once a frame on the main thread: hands the oldest queued notice to scripts.
// A notice may queue further ones; they wait for later frames.
void ProcessCallbacks();
// Notices waiting (tests).
size_t PendingCallbacks();
}  // namespace GameCenter

// The native record of a managed leaderboard that loads scores; made by its first load, freed by Dispose.
class GcLeaderboardNative {
 public:
  // Starts a load for the managed leaderboard; the record is the caller's to keep (null without a
  // service).
  static GcLeaderboardNative* LoadScores(ScriptingObject* managed, const std::string& identifier, int32_t rangeStart,
                                         int32_t rangeLength, int32_t playerScope, int32_t timeScope);
  static GcLeaderboardNative* LoadScoresWithUsers(ScriptingObject* managed, const std::string& identifier,
                                                  int32_t timeScope, const std::vector<std::string>& playerIDs);
  bool IsLoading() const;
  // Frees the record; the caller clears the managed object's reference.
  static void Dispose(GcLeaderboardNative* record);

 private:
  GcLeaderboardNative(std::shared_ptr<KitGameKitLeaderboard> leaderboard, ScriptingObject* managed)
      : m_Leaderboard(std::move(leaderboard)), m_Managed(managed) {}
  std::shared_ptr<KitGameKitLeaderboard> m_Leaderboard;
  ScriptingObject* m_Managed;
};
