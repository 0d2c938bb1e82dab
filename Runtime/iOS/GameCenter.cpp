/*
 * Turns script requests into calls on the platform's Game Center classes and carries the answers
 * back to scripts. A typical request checks that the class it needs exists, starts an asynchronous
 * call and returns; the completion then calls a scripting hook directly with data, queues a named
 * notice, or does both. ProcessCallbacks later hands out the queued notices in order. Lists follow
 * a fixed sequence: clear with the count, set each item, load its image, then queue the closing
 * notice after the last image answer. The queue and the player's photo share one mutex; the
 * achievement cache has its own.
 */
#include "Runtime/iOS/GameCenter.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <set>

#include "Platform/Kit/View.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Player/PlayerStartup.h"

namespace {

// Starts with every hook null, and each call site tests the hook it uses first, so requests made
// before scripting is connected still run and simply deliver nothing.
GameCenterScriptingHooks gHooks;

// The notices for scripts. The lock is recursive: a notice handed to scripts may queue another.
struct CallbackEntry {
  // Held as a bare pointer, not copied, so the text must outlive the entry. The callers here pass
  // string literals, which live as long as the program.
  const char* method;
  // Holds kGameCenterNoArgument when the method takes no argument, so that one value cannot be
  // sent as a real argument.
  int32_t argument;
};
// A function-local static is built on first use, and the language guards that against races, so
// the lock exists for whichever thread comes first.
Mutex& QueueMutex() {
  static Mutex mutex;
  return mutex;
}
// Touch it only with QueueMutex held: completions push from their threads while the main thread
// pops.
std::deque<CallbackEntry>& Queue() {
  static std::deque<CallbackEntry> queue;
  return queue;
}

// Callable from any thread. While ProcessCallbacks is running a notice, a completion that gets
// here waits until that notice's method has returned.
void Enqueue(const char* method, int32_t argument = kGameCenterNoArgument) {
  Mutex::AutoLock lock(QueueMutex());
  Queue().push_back({method, argument});
}

// Direct invocations, from the main thread or a completion's thread.
void Invoke(const char* method) {
  if (gHooks.invoke != nullptr) gHooks.invoke(method);
}
void InvokeInt(const char* method, int32_t value) {
  if (gHooks.invokeInt != nullptr) gHooks.invokeInt(method, value);
}

// The service's classes, looked up once; the local player's decides availability.
struct ServiceClasses {
  // Records that the lookup ran, not that it succeeded: an absent class stays null and is not
  // looked up again until ResetForTests.
  bool loaded = false;
  KitGameKit* localPlayer = nullptr;
  KitGameKit* player = nullptr;
  KitGameKit* score = nullptr;
  KitGameKit* achievement = nullptr;
  KitGameKit* achievementDescription = nullptr;
  KitGameKit* leaderboard = nullptr;
};
ServiceClasses gClasses;

// The first request fills the table. Completions come through here too, as LoadUserIds does for
// friends, but they stem from a request that fetched its service here, so the lookup is already
// done.
const ServiceClasses& Classes() {
  if (!gClasses.loaded) {
    gClasses.localPlayer = KitGameKitClassFromString("GKLocalPlayer");
    gClasses.player = KitGameKitClassFromString("GKPlayer");
    gClasses.score = KitGameKitClassFromString("GKScore");
    gClasses.achievement = KitGameKitClassFromString("GKAchievement");
    gClasses.achievementDescription = KitGameKitClassFromString("GKAchievementDescription");
    gClasses.leaderboard = KitGameKitClassFromString("GKLeaderboard");
    gClasses.loaded = true;
  }
  return gClasses;
}

// Main-thread state, and the achievement cache that completions change too.
std::optional<GameCenterImage> gUserImage;
// Both are read on the service's threads.
std::atomic<bool> gShowCompletionBanner{false};
// Set when the service hands over a sign-in view and cleared by the next result without one; it
// tells whether the player's focus has to be given back.
std::atomic<bool> gAuthenticationViewShown{false};
// Not recursive: code that holds it must not call ReportProgressWithCache, which takes it again.
std::mutex gCacheMutex;
// No value means the achievements were not loaded yet; an empty map means they were loaded and
// there were none. ReportProgress loads first in the one case and works from the map in the other.
std::optional<std::map<std::string, KitGameKitAchievement>> gAchievementCache;

// The empty png is what makes IsDefault true, and so keeps NewTexture from trying to decode a
// photo.
GameCenterImage DefaultUserImage() {
  GameCenterImage image;
  image.width = 76;
  image.height = 76;
  return image;
}

GameCenterImage ImageToTexture(const KitGameKitImage& image) {
  GameCenterImage texture;
  texture.width = static_cast<int32_t>(image.width);
  texture.height = static_cast<int32_t>(image.height);
  texture.png = image.png;
  return texture;
}

// A photo that came is used even when the request also reported an error.
GameCenterImage PhotoToImage(const KitGameKitImage* photo) {
  return photo != nullptr ? ImageToTexture(*photo) : DefaultUserImage();
}

// One list load of players or descriptions. Each load counts its own completions, so overlapping loads
// neither finish each other nor wait on each other; completions come on any thread.
struct ListLoad {
  explicit ListLoad(size_t total, bool friends) : total(total), friends(friends) {}
  const size_t total;
  const bool friends;
  // Atomic because image completions may overlap. With a total of 3 the additions return 0, 1 and
  // 2, and only 2 + 1 equals the total, so one completion alone sends the closing notice, in
  // whatever order they finish. A total of 0 would never match, hence the callers answer empty
  // lists themselves.
  std::atomic<size_t> delivered{0};
  // True for the completion that delivers the last item.
  bool Deliver() { return delivered.fetch_add(1, std::memory_order_acq_rel) + 1 == total; }
};

// The friends notice carries 1 even when the list failed to load or came back empty, since
// LoadUserIds sends those outcomes here too.
void TriggerUserListCallback(bool friends) {
  if (friends)
    Enqueue("TriggerFriendsCallbackWrapper", 1);
  else
    Enqueue("TriggerUsersCallbackWrapper");
}

// friendTest is called only inside the loop, before this function returns, so a caller may capture
// its locals by reference. The photo completions run later and must not use it.
void ProcessUsers(KitGameKit* service, const std::vector<KitGameKitPlayer>& players, bool friends,
                  const std::function<bool(const KitGameKitPlayer&)>& friendTest) {
  const size_t count = players.size();
  // Called directly rather than queued: the items below are set at once, and a queued clear would
  // reach scripts frames after them.
  InvokeInt(friends ? "ClearFriends" : "ClearUsers", static_cast<int32_t>(count));
  if (count == 0) {
    TriggerUserListCallback(friends);
    return;
  }
  // Owned jointly by the photo completions, because they may outlive this call; the last one to go
  // frees it.
  auto load = std::make_shared<ListLoad>(count, friends);
  for (size_t i = 0; i < count; ++i) {
    GameCenterUserProfileData user;
    user.userName = players[i].alias;
    user.userID = players[i].playerID;
    user.isFriend = friendTest(players[i]) ? 1 : 0;
    // Scripts first get the user with the blank default image; the photo follows under the same
    // index.
    user.image = DefaultUserImage();
    if (gHooks.invokeUser != nullptr) gHooks.invokeUser(friends ? "SetFriends" : "SetUser", user, static_cast<int32_t>(i));
    const int32_t index = static_cast<int32_t>(i);
    // Asked for only after the user's record was sent, so a photo cannot arrive ahead of its user.
    // A failed photo still sends the default image and still counts, since otherwise the closing
    // notice would not come.
    service->LoadPhoto(players[i].playerID, [load, index](const KitGameKitImage* photo, const KitGameKitError*) {
      if (gHooks.invokeImage != nullptr)
        gHooks.invokeImage(load->friends ? "SetFriendImage" : "SetUserImage", PhotoToImage(photo), index);
      if (load->Deliver()) TriggerUserListCallback(load->friends);
    });
  }
}

// Resolves identifiers to players, then passes them to ProcessUsers. The early exits queue only
// the closing notice, with no clear before it, so scripts still get an answer.
void LoadUserIds(KitGameKit* service, const std::vector<std::string>& ids, bool friends) {
  KitGameKit* players = Classes().player;
  if (ids.empty() || players == nullptr) {
    TriggerUserListCallback(friends);
    return;
  }
  players->LoadPlayers(ids, [service, friends](std::vector<KitGameKitPlayer> loaded, const KitGameKitError* error) {
    if (error != nullptr || loaded.empty()) {
      TriggerUserListCallback(friends);
      return;
    }
    // Identifiers taken from the friends list need no further test: each player found is a friend.
    if (friends) {
      ProcessUsers(service, loaded, true, [](const KitGameKitPlayer&) { return true; });
      return;
    }
    if (!service->HasFriendPlayers()) {
      // An older service tells each player's friendship itself.
      ProcessUsers(service, loaded, false, [](const KitGameKitPlayer& player) { return player.isFriend; });
      return;
    }
    // Whether another player is a friend is the friends list's answer.
    service->LoadFriendPlayers([service, loaded](std::vector<KitGameKitPlayer> friendList, const KitGameKitError*) {
      // The outer completion's vector is gone by now, so loaded was captured by copy. If the
      // friends list failed, this set is empty and each user goes out with isFriend 0.
      std::set<std::string> friendIDs;
      for (const KitGameKitPlayer& player : friendList) friendIDs.insert(player.playerID);
      ProcessUsers(service, loaded, false,
                   [&friendIDs](const KitGameKitPlayer& player) { return friendIDs.count(player.playerID) != 0; });
    });
  });
}

GameCenterAchievementData AchievementToData(const KitGameKitAchievement& achievement) {
  // Filled by position, so the order must follow the fields of GameCenterAchievementData.
  return {achievement.identifier, achievement.percentComplete, achievement.completed ? 1 : 0,
          achievement.hidden ? 1 : 0, static_cast<int32_t>(achievement.lastReportedDate)};
}

// Needs gAchievementCache to hold a map, as it is dereferenced at once; both calls in
// ReportProgress come after that is established. Progress that would not rise is answered with 0
// and never reaches the service.
void ReportProgressWithCache(KitGameKit* service, const std::string& identifier, double percent) {
  KitGameKitAchievement report;
  {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    auto& cache = *gAchievementCache;
    auto found = cache.find(identifier);
    if (found != cache.end()) {
      // With 50 cached, a report of 60 goes on while 50 or 40 is refused; once 100 is cached
      // nothing more is sent. Written as a negated less-than, the test also refuses NaN, which
      // compares false with everything.
      if (found->second.percentComplete >= 100 || !(found->second.percentComplete < percent)) {
        Enqueue("ProgressCallbackWrapper", 0);
        return;
      }
    } else {
      // The first report for an identifier is sent whatever its percent, even 0, because the test
      // above covers known identifiers only.
      found = cache.emplace(identifier, KitGameKitAchievement{}).first;
      found->second.identifier = identifier;
    }
    // Read at the time of the report, so ShowDefaultAchievementBanner affects later reports and
    // not those already sent.
    found->second.showsCompletionBanner = gShowCompletionBanner.load();
    found->second.percentComplete = percent;
    // A copy, so that the service can be called after the cache lock is released.
    report = found->second;
  }
  service->ReportAchievement(report, [](const KitGameKitError* error) {
    Enqueue("ProgressCallbackWrapper", error == nullptr ? 1 : 0);
  });
}

void LoadLeaderboardScores(KitGameKit* service, std::shared_ptr<KitGameKitLeaderboard> leaderboard,
                           ScriptingObject* managed) {
  // Raised before the request goes out and lowered first thing in the completion, before any hook,
  // so a script asked to take the scores already sees the load as finished.
  leaderboard->loading.store(true);
  // The captured shared pointer keeps the leaderboard alive even when scripts dispose of the
  // record in mid-load.
  service->LoadScores(leaderboard, [leaderboard, managed](std::vector<KitGameKitScore> scores,
                                                          const KitGameKitError* error) {
    leaderboard->loading.store(false);
    std::vector<GameCenterScoreData> data;
    if (error != nullptr) {
      std::fprintf(stderr, "Failed to load scores %s\n", error->localizedDescription.c_str());
      // A managed leaderboard learns of failure from this notice. Without one, the list left empty
      // is itself the answer, sent by the last statement of the completion.
      if (managed != nullptr) Enqueue("LeaderboardCallbackWrapper", 0);
    } else {
      data.reserve(scores.size());
      for (const KitGameKitScore& score : scores) data.push_back(ScoreToData(score));
      if (managed != nullptr) {
        // The results go to the managed leaderboard directly and the notice is queued last, so
        // scores, range and title are in place when scripts handle it.
        if (gHooks.leaderboardScores != nullptr) gHooks.leaderboardScores(managed, data);
        if (leaderboard->localPlayerScore && gHooks.leaderboardLocalScore != nullptr)
          gHooks.leaderboardLocalScore(managed, ScoreToData(*leaderboard->localPlayerScore));
        if (gHooks.leaderboardMaxRange != nullptr) gHooks.leaderboardMaxRange(managed, leaderboard->maxRange);
        if (gHooks.leaderboardTitle != nullptr) gHooks.leaderboardTitle(managed, leaderboard->title);
        Enqueue("LeaderboardCallbackWrapper", 1);
      }
    }
    if (managed == nullptr && gHooks.invokeScores != nullptr) gHooks.invokeScores("ScoreLoaderCallbackWrapper", data);
  });
}

}  // namespace

// Replaces the whole table; a default-built one disconnects scripts.
void SetGameCenterScriptingHooks(const GameCenterScriptingHooks& hooks) { gHooks = hooks; }

GameCenterScoreData ScoreToData(const KitGameKitScore& score) {
  GameCenterScoreData data;
  data.leaderboardIdentifier = score.leaderboardIdentifier;
  // Going through unsigned gives a plain split of the bits for negative values too. 4294967301
  // becomes high 1 and low 5; -1 becomes -1 in both words.
  const uint64_t value = static_cast<uint64_t>(score.value);
  data.valueLow = static_cast<int32_t>(static_cast<uint32_t>(value));
  data.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
  data.date = static_cast<int32_t>(score.date);
  data.formattedValue = score.formattedValue;
  data.playerID = score.playerID;
  data.rank = score.rank;
  return data;
}

namespace {

// The service's sign-in view while it shows, and the controller it shows over.
struct SignInView {
  KitViewController* view = nullptr;
  KitViewController* over = nullptr;
};
// Both null while no view is up. The presenting controller is remembered because the key window
// may be another one when the view has to go.
SignInView gSignInView;

// One Authenticate can lead here more than once: a call with a sign-in view only shows it and
// queues nothing, and a later call without one carries the decision that scripts are told.
void OnAuthenticationResult(KitGameKit* local, KitViewController* signInView) {
  if (signInView != nullptr) {
    KitWindow* window = KitWindow::KeyWindow();
    KitViewController* root = window != nullptr ? window->RootViewController() : nullptr;
    if (root != nullptr) {
      root->SetPresentedViewController(signInView);
      gSignInView = {signInView, root};
    }
    gAuthenticationViewShown = true;
    SetPlayerFocus(false);
    return;
  }
  // Focus returns before the outcome is examined, so success and failure both restore it. The view
  // is removed only while its controller still presents that same view, which leaves anything
  // shown since alone.
  if (gAuthenticationViewShown) {
    // The kit's views do not take themselves away: the one shown goes once the service has decided.
    if (gSignInView.over != nullptr && gSignInView.over->PresentedViewController() == gSignInView.view)
      gSignInView.over->SetPresentedViewController(nullptr);
    gSignInView = {};
    SetPlayerFocus(true);
    gAuthenticationViewShown = false;
  }
  if (!local->IsAuthenticated()) {
    Enqueue("AuthenticateCallbackWrapper", 0);
    return;
  }
  // Success is told only once the photo request has finished, with or without a photo.
  local->LoadPhoto(local->PlayerID().value_or(""), [](const KitGameKitImage* photo, const KitGameKitError*) {
    GameCenterImage image = PhotoToImage(photo);
    {
      // Storing the photo and queuing the notice under one lock means that scripts told of success
      // find the photo already in GetUserImage.
      Mutex::AutoLock lock(QueueMutex());
      gUserImage = std::move(image);
      Queue().push_back({"AuthenticateCallbackWrapper", 1});
    }
  });
}

}  // namespace

namespace GameCenter {

bool IsAvailable() { return Classes().localPlayer != nullptr; }

// Dropping the class table makes the next request look the classes up anew. The scripting hooks
// stay installed.
void ResetForTests() {
  gClasses = ServiceClasses();
  gUserImage.reset();
  gShowCompletionBanner = false;
  gAuthenticationViewShown = false;
  gSignInView = {};
  {
    // Kept in its own block so the cache lock is released before the queue lock is taken.
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gAchievementCache.reset();
  }
  Mutex::AutoLock lock(QueueMutex());
  Queue().clear();
}

// IsAvailable comes first because localPlayer is null without the service; the getters below rely
// on the same guard.
bool IsAuthenticated() { return IsAvailable() && Classes().localPlayer->IsAuthenticated(); }
bool IsUnderage() { return IsAvailable() && Classes().localPlayer->IsUnderage(); }
std::string GetUserName() { return IsAvailable() ? Classes().localPlayer->Alias().value_or("") : ""; }
std::string GetUserID() { return IsAvailable() ? Classes().localPlayer->PlayerID().value_or("") : ""; }

// Outcomes known at once are passed to scripts inside this very call; only the service's own
// decision comes as a queued notice. A player already signed in is answered 1 without a new photo
// request.
void Authenticate() {
  if (!IsAvailable()) {
    InvokeInt("AuthenticateCallbackWrapper", 0);
    return;
  }
  KitGameKit* local = Classes().localPlayer;
  if (local->IsAuthenticated()) {
    InvokeInt("AuthenticateCallbackWrapper", 1);
    return;
  }
  if (!local->HasAuthenticateHandler()) {
    // The older form shows no view of its own choosing.
    local->AuthenticateWithCompletion([local](const KitGameKitError*) { OnAuthenticationResult(local, nullptr); });
    return;
  }
  local->SetAuthenticateHandler(
      [local](KitViewController* signInView, const KitGameKitError*) { OnAuthenticationResult(local, signInView); });
}

GameCenterImage GetUserImage() {
  Mutex::AutoLock lock(QueueMutex());
  // When nobody is signed in, a held photo is replaced by the default image, and it stays replaced
  // until another photo arrives. The lock is needed because the photo completion writes the same
  // variable.
  if (!IsAuthenticated() || !gUserImage) gUserImage = DefaultUserImage();
  return *gUserImage;
}

void LoadFriends() {
  if (!IsAuthenticated()) {
    InvokeInt("FriendsCallbackWrapper", 0);
    return;
  }
  KitGameKit* local = Classes().localPlayer;
  // Load errors are not looked at: a missing list counts as empty.
  if (!local->HasFriendPlayers()) {
    // This form of the service yields identifiers only, so a second lookup turns them into
    // players; the other form below already has whole players and goes straight to ProcessUsers.
    local->LoadFriendIdentifiers([local](std::vector<std::string> playerIDs, const KitGameKitError*) {
      LoadUserIds(local, playerIDs, true);
    });
    return;
  }
  local->LoadFriendPlayers([local](std::vector<KitGameKitPlayer> players, const KitGameKitError*) {
    ProcessUsers(local, players, true, [](const KitGameKitPlayer&) { return true; });
  });
}

// Needs the service but not a signed-in player.
void LoadUsers(const std::vector<std::string>& playerIDs) {
  if (!IsAvailable()) {
    TriggerUserListCallback(false);
    return;
  }
  LoadUserIds(Classes().localPlayer, playerIDs, false);
}

void LoadAchievementDescriptions() {
  KitGameKit* service = Classes().achievementDescription;
  if (service == nullptr) {
    // Two notices take two frames: the clear is delivered first, the closing notice a frame later.
    Enqueue("ClearAchievementDescriptions", 0);
    Enqueue("TriggerAchievementDescriptionCallback");
    return;
  }
  service->LoadAchievementDescriptions([service](std::vector<KitGameKitAchievementDescription> descriptions,
                                                 const KitGameKitError* error) {
    if (error != nullptr) {
      std::fprintf(stderr, "Failed to load achievement descriptions %s\n", error->localizedDescription.c_str());
      Enqueue("ClearAchievementDescriptions", 0);
      Enqueue("TriggerAchievementDescriptionCallback");
      return;
    }
    const size_t count = descriptions.size();
    InvokeInt("ClearAchievementDescriptions", static_cast<int32_t>(count));
    if (count == 0) {
      Enqueue("TriggerAchievementDescriptionCallback");
      return;
    }
    // Used for its count alone; the friends flag plays no part here.
    auto load = std::make_shared<ListLoad>(count, false);
    for (size_t i = 0; i < count; ++i) {
      const KitGameKitAchievementDescription& d = descriptions[i];
      const int32_t index = static_cast<int32_t>(i);
      if (gHooks.invokeDescription != nullptr)
        gHooks.invokeDescription("SetAchievementDescription",
                                 {d.identifier, d.title, d.achievedDescription, d.unachievedDescription,
                                  d.hidden ? 1 : 0, d.maximumPoints},
                                 index);
      // Unlike a player's photo, a missing or failed image sends no default in its place. Its
      // completion still counts, so the closing notice comes all the same.
      service->LoadAchievementImage(d.identifier, [load, index](const KitGameKitImage* image,
                                                                const KitGameKitError* imageError) {
        if (imageError == nullptr && image != nullptr && gHooks.invokeImage != nullptr)
          gHooks.invokeImage("SetAchievementDescriptionImage", ImageToTexture(*image), index);
        if (load->Deliver()) Enqueue("TriggerAchievementDescriptionCallback");
      });
    }
  });
}

void LoadAchievements() {
  KitGameKit* service = Classes().achievement;
  if (service == nullptr) {
    if (gHooks.invokeAchievements != nullptr) gHooks.invokeAchievements("AchievementCallbackWrapper", {});
    return;
  }
  service->LoadAchievements([](std::vector<KitGameKitAchievement> achievements, const KitGameKitError* error) {
    std::vector<GameCenterAchievementData> data;
    if (error != nullptr) {
      std::fprintf(stderr, "Failed to load achievements %s\n", error->localizedDescription.c_str());
    } else {
      std::map<std::string, KitGameKitAchievement> cache;
      for (const KitGameKitAchievement& achievement : achievements) {
        // If an identifier occurs twice the cache keeps the later entry, while the list for
        // scripts holds both.
        cache[achievement.identifier] = achievement;
        data.push_back(AchievementToData(achievement));
      }
      // The finished map is moved in whole, and the lock ends with this block, so the hook below
      // runs without it and may lead back into ReportProgress. After an error the earlier cache
      // stays.
      std::lock_guard<std::mutex> lock(gCacheMutex);
      gAchievementCache = std::move(cache);
    }
    if (gHooks.invokeAchievements != nullptr) gHooks.invokeAchievements("AchievementCallbackWrapper", data);
  });
}

void ReportProgress(const std::string& identifier, double percent) {
  KitGameKit* service = Classes().achievement;
  if (service == nullptr) return;
  // Copied out so the lock is released before ReportProgressWithCache takes it.
  bool cached;
  {
    std::lock_guard<std::mutex> lock(gCacheMutex);
    cached = gAchievementCache.has_value();
  }
  if (cached) {
    ReportProgressWithCache(service, identifier, percent);
    return;
  }
  // On a load error nothing is reported and no answer comes.
  service->LoadAchievements([service, identifier, percent](std::vector<KitGameKitAchievement> achievements,
                                                           const KitGameKitError* error) {
    if (error != nullptr) return;
    {
      std::lock_guard<std::mutex> lock(gCacheMutex);
      // Another load may have filled the cache meanwhile. That one is kept, as it may already hold
      // percentages reported since this load began.
      if (!gAchievementCache) {
        gAchievementCache.emplace();
        for (const KitGameKitAchievement& achievement : achievements) (*gAchievementCache)[achievement.identifier] = achievement;
      }
    }
    ReportProgressWithCache(service, identifier, percent);
  });
}

void ResetAllAchievements() {
  KitGameKit* service = Classes().achievement;
  if (service == nullptr) {
    Enqueue("TriggerResetAchievementCallback", 0);
    return;
  }
  service->ResetAchievements([](const KitGameKitError* error) {
    Enqueue("TriggerResetAchievementCallback", error == nullptr ? 1 : 0);
  });
}

void ReportScore(int64_t score, const std::string& leaderboardIdentifier) {
  KitGameKit* service = Classes().score;
  if (service == nullptr) {
    Enqueue("ScoreCallbackWrapper", 0);
    return;
  }
  KitGameKitScore report;
  report.leaderboardIdentifier = leaderboardIdentifier;
  report.value = score;
  service->ReportScore(report, [](const KitGameKitError* error) {
    Enqueue("ScoreCallbackWrapper", error == nullptr ? 1 : 0);
  });
}

void LoadScores(const std::string& leaderboardIdentifier) {
  KitGameKit* service = Classes().leaderboard;
  if (service == nullptr) {
    if (gHooks.invokeScores != nullptr) gHooks.invokeScores("ScoreLoaderCallbackWrapper", {});
    return;
  }
  // No record is made for this load, so the completion's share is what keeps the leaderboard
  // alive.
  auto leaderboard = std::make_shared<KitGameKitLeaderboard>();
  leaderboard->identifier = leaderboardIdentifier;
  leaderboard->timeScope = 2;
  leaderboard->rangeStart = 1;
  leaderboard->rangeLength = 1;
  // The null managed leaderboard routes the result to the static ScoreLoaderCallbackWrapper.
  LoadLeaderboardScores(service, leaderboard, nullptr);
}

void ShowDefaultAchievementBanner(bool show) { gShowCompletionBanner = show; }

namespace {
// Focus is given up only after the view reports that it was presented; the closure passed along
// gives it back. This class is looked up on each call, apart from the table in Classes.
void ShowGameCenterView(int viewState) {
  KitGameKit* views = KitGameKitClassFromString("GKGameCenterViewController");
  if (views == nullptr) return;
  if (!views->PresentGameCenterView(viewState, [] { SetPlayerFocus(true); })) return;
  SetPlayerFocus(false);
}
}  // namespace

void ShowAchievementsUI() { ShowGameCenterView(1); }
void ShowLeaderboardUI() { ShowGameCenterView(0); }
void ShowSpecificLeaderboardUI(const std::string& identifier, int32_t timeScope) {
  (void)identifier;
  (void)timeScope;
  ShowGameCenterView(0);
}

void ProcessCallbacks() {
  // The method runs with the lock held; the lock is recursive, so it may queue more.
  Mutex::AutoLock lock(QueueMutex());
  if (Queue().empty()) return;
  const CallbackEntry entry = Queue().front();
  if (entry.argument == kGameCenterNoArgument)
    Invoke(entry.method);
  else
    InvokeInt(entry.method, entry.argument);
  // Removed only after its method returned, so a notice being handled still counts as pending. If
  // A queues B, the queue is A, B during the call and B alone afterwards, left for the next frame.
  Queue().pop_front();
}

size_t PendingCallbacks() {
  Mutex::AutoLock lock(QueueMutex());
  return Queue().size();
}

}  // namespace GameCenter

GcLeaderboardNative* GcLeaderboardNative::LoadScores(ScriptingObject* managed, const std::string& identifier,
                                                     int32_t rangeStart, int32_t rangeLength, int32_t playerScope,
                                                     int32_t timeScope) {
  KitGameKit* service = Classes().leaderboard;
  if (service == nullptr) return nullptr;
  auto leaderboard = std::make_shared<KitGameKitLeaderboard>();
  leaderboard->identifier = identifier;
  leaderboard->timeScope = timeScope;
  leaderboard->playerScope = playerScope;
  leaderboard->rangeStart = rangeStart;
  leaderboard->rangeLength = rangeLength;
  // The record and the running load share one leaderboard, which is how IsLoading follows the
  // load.
  auto* record = new GcLeaderboardNative(leaderboard, managed);
  LoadLeaderboardScores(service, leaderboard, managed);
  return record;
}

GcLeaderboardNative* GcLeaderboardNative::LoadScoresWithUsers(ScriptingObject* managed, const std::string& identifier,
                                                              int32_t timeScope,
                                                              const std::vector<std::string>& playerIDs) {
  KitGameKit* service = Classes().leaderboard;
  if (service == nullptr) return nullptr;
  auto leaderboard = std::make_shared<KitGameKitLeaderboard>();
  leaderboard->identifier = identifier;
  leaderboard->timeScope = timeScope;
  leaderboard->playerScope = 0;
  leaderboard->rangeStart = 1;
  leaderboard->rangeLength = 10;
  auto* record = new GcLeaderboardNative(leaderboard, managed);
  KitGameKit* players = Classes().player;
  if (!service->MakesLeaderboardsForPlayers() || players == nullptr) {
    // Without a player lookup the requested identifiers are passed on as they came.
    leaderboard->playerIDs = playerIDs;
    LoadLeaderboardScores(service, leaderboard, managed);
    return record;
  }
  // The leaderboard is made for the players found; when the players cannot be loaded it asks for all.
  players->LoadPlayers(playerIDs, [service, leaderboard, managed, playerIDs](std::vector<KitGameKitPlayer> found,
                                                                           const KitGameKitError* error) {
    if (error != nullptr) {
      std::string list;
      // The separator precedes each identifier but the first: A and B print as "A, B".
      for (const std::string& id : playerIDs) list += (list.empty() ? "" : ", ") + id;
      std::fprintf(stderr, "Failed to init leaderboard with player ids (%s)\n", list.c_str());
    } else {
      // Taken from the players found, so an identifier that matched nobody drops out.
      for (const KitGameKitPlayer& player : found) leaderboard->playerIDs.push_back(player.playerID);
    }
    LoadLeaderboardScores(service, leaderboard, managed);
  });
  return record;
}

bool GcLeaderboardNative::IsLoading() const { return m_Leaderboard->loading.load(); }

// Gives up only the record's share: a load still running holds the leaderboard until its
// completion is done.
void GcLeaderboardNative::Dispose(GcLeaderboardNative* record) { delete record; }
