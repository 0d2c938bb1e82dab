// The leaderboard, video-recording and share facades, with the logging stand-ins of the three plug-ins
// they are the only callers of.
#include <algorithm>
#include <vector>

#include "GameRecords.h"
#include "EventCalls.h"
#include "GameText.h"
#include "vm/CoreClassTable.h"

using namespace game_records;

namespace {

using Action = OrvexEngine_Events_OrvexAction_o;
using Facade = Game_Shell_GameCenterFacade_o;
using Video = Game_Shell_VideoRecording_o;
using TextList = System_Collections_Generic_List_1_System_String_o;

// The platform value that OnIPhone compares with; requests of the leaderboard facade and the share
// sheet pass on this platform alone.
constexpr int32_t kIPhonePlayer = 8;
constexpr int32_t kAllTime = 2;

// The cast is unchecked, so the type argument must be the statics struct of the very class passed
// in.
template <class Statics>
Statics* StaticsOf(TravikClass* klass) {
  return static_cast<Statics*>(Checked(klass)->staticFields);
}
// Resolves the usages it needs itself, so any method can reach the shared calls, subscriptions and
// alias through it without preparing first.
Game_Shell_LeaderboardPlugin_StaticFields* BoardPlugin() {
  Game_Shell_LeaderboardPlugin_Record_ResolveUsages();
  return StaticsOf<Game_Shell_LeaderboardPlugin_StaticFields>(Game_Shell_LeaderboardPlugin_Record_use_selfClass);
}
Game_Shell_VideoCapturePlugin_StaticFields* VideoPlugin() {
  Game_Shell_VideoCapturePlugin_Record_ResolveUsages();
  return StaticsOf<Game_Shell_VideoCapturePlugin_StaticFields>(Game_Shell_VideoCapturePlugin_Record_use_selfClass);
}
// The class handle is borrowed from the usages of OnTextNotification, so that method's resolve
// call has to come before the read.
Game_Shell_GameCenterFacade_StaticFields* BoardEvents() {
  Game_Shell_GameCenterFacade_OnTextNotification_ResolveUsages();
  return StaticsOf<Game_Shell_GameCenterFacade_StaticFields>(Game_Shell_GameCenterFacade_OnTextNotification_use_facadeClass);
}
Game_Shell_VideoRecording_StaticFields* VideoEvents() {
  Game_Shell_VideoRecording_OnRecordingStarted_ResolveUsages();
  return StaticsOf<Game_Shell_VideoRecording_StaticFields>(Game_Shell_VideoRecording_OnRecordingStarted_use_facadeClass);
}

// Delegates are immutable, so combining gives a new one, which replaces the old in the static
// slot. An empty slot simply takes the new handler.
void Combine(Action*& slot, Action* value) {
  slot = reinterpret_cast<Action*>(System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(slot), reinterpret_cast<System_Delegate_o*>(value), nullptr));
}
// Taking out the last handler leaves null in the slot, which Raise allows for; a handler that is
// not there changes nothing.
void Remove(Action*& slot, Action* value) {
  slot = reinterpret_cast<Action*>(System_Delegate_Remove(nullptr, reinterpret_cast<System_Delegate_o*>(slot), reinterpret_cast<System_Delegate_o*>(value), nullptr));
}
void Raise(Action* handler) {
  if (handler != nullptr) OrvexEngine_Events_OrvexAction_Invoke(handler, nullptr);
}

// The list is made at the first line, through the reference to the static slot. Lines are not
// compared, so the same one added twice is stored twice.
void Append(TextList*& list, TravikClass* listClass, TravikString* line) {
  if (list == nullptr) list = reinterpret_cast<TextList*>(orvex_engine::NewList(listClass));
  orvex_engine::Add(ListOf(list), reinterpret_cast<TravikObject*>(line));
}
// A list that does not exist yet means nothing was subscribed. Texts are compared by content, so
// another string object with the same text matches.
bool ListHas(TextList* list, TravikString* text) {
  if (list == nullptr) return false;
  const Units wanted = U(text);
  for (int32_t i = 0; i < orvex_engine::Count(ListOf(list)); ++i)
    if (U(reinterpret_cast<TravikString*>(orvex_engine::At(ListOf(list), i))) == wanted) return true;
  return false;
}
Units Flag(bool value) { return value ? Units(u"true") : Units(u"false"); }
// The standard conversion writes six decimals, so 100 becomes 100.000000. Its characters are plain
// ASCII, so widening them one by one is enough.
Units Decimal(double value) {
  const std::string digits = std::to_string(value);
  return Units(digits.begin(), digits.end());
}

bool OnIPhone() { return OrvexEngine_Application_get_platform(nullptr, nullptr) == kIPhonePlayer; }
bool InEditor() { return OrvexEngine_Application_get_isEditor(nullptr, nullptr); }
// Simulation needs the editor as well as the flag, so a flag left on has no effect in a device
// build.
bool Simulating(Video* self) { return InEditor() && Checked(self)->EditorSimulation; }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The leaderboard plug-in's stand-in.

void Game_Shell_LeaderboardPlugin_Record(TravikObject*, TravikString* line, const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_Record_ResolveUsages();
  // Each request ends as one line in this list and goes no further.
  Append(BoardPlugin()->Calls, Game_Shell_LeaderboardPlugin_Record_use_listClass, line);
}
// Notes that a kind of notification is wanted. The deliver methods look it up here and drop kinds
// that are not listed.
void Game_Shell_LeaderboardPlugin_Subscribe(TravikObject*, TravikString* notification, const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_Subscribe_ResolveUsages();
  Append(BoardPlugin()->Subscribed, Game_Shell_LeaderboardPlugin_Subscribe_use_listClass, notification);
}
bool Game_Shell_LeaderboardPlugin_IsSubscribed(TravikObject*, TravikString* notification, const MethodInfo*) {
  return ListHas(BoardPlugin()->Subscribed, notification);
}
void Game_Shell_LeaderboardPlugin_Authenticate(TravikObject*, bool showLoginScreen, const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_Authenticate_ResolveUsages();
  Game_Shell_LeaderboardPlugin_Record(nullptr, S(U(Game_Shell_LeaderboardPlugin_Authenticate_use_text) + Flag(showLoginScreen)), nullptr);
}
void Game_Shell_LeaderboardPlugin_ReportScore(TravikObject*, int64_t score, int64_t context, TravikString* board, const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_ReportScore_ResolveUsages();
  // The line is the fixed text, then the score, the context and the board, with single spaces
  // between the last three.
  Game_Shell_LeaderboardPlugin_Record(
      nullptr, S(U(Game_Shell_LeaderboardPlugin_ReportScore_use_text) + U(score) + u" " + U(context) + u" " + U(board)), nullptr);
}
void Game_Shell_LeaderboardPlugin_ReportAchievementProgress(TravikObject*, TravikString* id, float percent, const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_ReportAchievementProgress_ResolveUsages();
  // The percentage is written with six decimals, so a completed achievement ends in 100.000000.
  Game_Shell_LeaderboardPlugin_Record(nullptr, S(U(Game_Shell_LeaderboardPlugin_ReportAchievementProgress_use_text) + U(id) + u" " + Decimal(percent)),
                                      nullptr);
}
void Game_Shell_LeaderboardPlugin_ShowLeaderboard(TravikObject*, int32_t viewState, int32_t timeScope, TravikString* board, const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_ShowLeaderboard_ResolveUsages();
  Game_Shell_LeaderboardPlugin_Record(nullptr,
                                      S(U(Game_Shell_LeaderboardPlugin_ShowLeaderboard_use_text) + U(viewState) + u" " + U(timeScope) + u" " +
                                        (board != nullptr ? U(board) : Units(u"none"))),
                                      nullptr);
}
void Game_Shell_LeaderboardPlugin_ShowAchievements(TravikObject*, const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_ShowAchievements_ResolveUsages();
  Game_Shell_LeaderboardPlugin_Record(nullptr, Game_Shell_LeaderboardPlugin_ShowAchievements_use_text, nullptr);
}
// Start counts from 1 in the facade's calls, and length is a number of rows, not a last rank.
void Game_Shell_LeaderboardPlugin_RetrieveScores(TravikObject*, bool friendsOnly, int32_t timeScope, int32_t start, int32_t length, TravikString* board,
                                                 const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_RetrieveScores_ResolveUsages();
  Game_Shell_LeaderboardPlugin_Record(nullptr,
                                      S(U(Game_Shell_LeaderboardPlugin_RetrieveScores_use_text) + Flag(friendsOnly) + u" " + U(timeScope) + u" " +
                                        U(start) + u" " + U(length) + u" " + U(board)),
                                      nullptr);
}
// The ids arrive already joined into one text by OnScoresLoaded.
void Game_Shell_LeaderboardPlugin_RetrieveScoresForPlayers(TravikObject*, TravikString* ids, TravikString* board, const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_RetrieveScoresForPlayers_ResolveUsages();
  Game_Shell_LeaderboardPlugin_Record(nullptr, S(U(Game_Shell_LeaderboardPlugin_RetrieveScoresForPlayers_use_text) + U(ids) + u" " + U(board)), nullptr);
}
// May be null; the facade turns that into an empty text.
TravikString* Game_Shell_LeaderboardPlugin_GetPlayerAlias(TravikObject*, const MethodInfo*) { return BoardPlugin()->PlayerAlias; }

void Game_Shell_LeaderboardPlugin_DeliverScores(TravikObject*, TravikString* kind, Game_Shell_LeaderboardScoreList_o* list, const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_DeliverScores_ResolveUsages();
  // The subscription is tested before the singleton is fetched, so an unwanted kind does not touch
  // the facade at all.
  if (!Game_Shell_LeaderboardPlugin_IsSubscribed(nullptr, kind, nullptr)) return;
  auto* facade = reinterpret_cast<Facade*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_LeaderboardPlugin_DeliverScores_use_facadeInstance));
  Game_Shell_GameCenterFacade_OnScoresLoaded(Checked(facade), list, nullptr);
}
// The gate is the same as for scores. The text is handed over, but the facade reacts to the notice
// alone.
void Game_Shell_LeaderboardPlugin_DeliverText(TravikObject*, TravikString* kind, TravikString* text, const MethodInfo*) {
  Game_Shell_LeaderboardPlugin_DeliverText_ResolveUsages();
  if (!Game_Shell_LeaderboardPlugin_IsSubscribed(nullptr, kind, nullptr)) return;
  auto* facade = reinterpret_cast<Facade*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_LeaderboardPlugin_DeliverText_use_facadeInstance));
  Game_Shell_GameCenterFacade_OnTextNotification(Checked(facade), text, nullptr);
}

void Game_Shell_LeaderboardEntry_ctor(Game_Shell_LeaderboardEntry_o* self, const MethodInfo*) { System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr); }
void Game_Shell_LeaderboardEntry_ctor_Full(Game_Shell_LeaderboardEntry_o* self, int32_t rank, TravikString* playerId, TravikString* alias, int32_t value,
                                          const MethodInfo*) {
  Game_Shell_LeaderboardEntry_ctor(Checked(self), nullptr);
  self->Rank = rank;
  self->PlayerId = playerId;
  self->Alias = alias;
  self->Value = value;
}
// Builds the entry through the full constructor, with a fixed placeholder where the alias would
// be.
void Game_Shell_LeaderboardEntry_ctor_NoAlias(Game_Shell_LeaderboardEntry_o* self, int32_t rank, TravikString* playerId, int32_t value, const MethodInfo*) {
  Game_Shell_LeaderboardEntry_ctor_NoAlias_ResolveUsages();
  Game_Shell_LeaderboardEntry_ctor_Full(self, rank, playerId, Game_Shell_LeaderboardEntry_ctor_NoAlias_use_placeholder, value, nullptr);
}
void Game_Shell_LeaderboardScore_ctor(Game_Shell_LeaderboardScore_o* self, const MethodInfo*) { System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr); }
void Game_Shell_LeaderboardScoreList_ctor(Game_Shell_LeaderboardScoreList_o* self, const MethodInfo*) {
  Game_Shell_LeaderboardScoreList_ctor_ResolveUsages();
  // A new score list starts with an empty list instead of null, so scores can be added at once.
  Checked(self)->scores = reinterpret_cast<decltype(self->scores)>(orvex_engine::NewList(Game_Shell_LeaderboardScoreList_ctor_use_listClass));
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The leaderboard facade. The plug-in acts on the iPhone player only; elsewhere a request does nothing.

void Game_Shell_GameCenterFacade_add_Changed(TravikObject*, Action* value, const MethodInfo*) { Combine(BoardEvents()->s_Changed, value); }
// Takes the handler out of the static slot. The events are static, so a listener stays referenced
// until it is removed here.
void Game_Shell_GameCenterFacade_remove_Changed(TravikObject*, Action* value, const MethodInfo*) { Remove(BoardEvents()->s_Changed, value); }
void Game_Shell_GameCenterFacade_add_ScoresUpdated(TravikObject*, Action* value, const MethodInfo*) { Combine(BoardEvents()->s_ScoresUpdated, value); }
void Game_Shell_GameCenterFacade_remove_ScoresUpdated(TravikObject*, Action* value, const MethodInfo*) { Remove(BoardEvents()->s_ScoresUpdated, value); }

// Subscribes to seven kinds on any platform; just the login is limited to the iPhone. A kind left
// out here would be dropped by the deliver methods without a trace.
void Game_Shell_GameCenterFacade_Start(Facade*, const MethodInfo*) {
  Game_Shell_GameCenterFacade_Start_ResolveUsages();
  auto subscribe = [](TravikString* kind) { Game_Shell_LeaderboardPlugin_Subscribe(nullptr, kind, nullptr); };
  subscribe(Game_Shell_GameCenterFacade_Start_use_listA);
  subscribe(Game_Shell_GameCenterFacade_Start_use_listB);
  subscribe(Game_Shell_GameCenterFacade_Start_use_bare);
  if (OnIPhone()) Game_Shell_LeaderboardPlugin_Authenticate(nullptr, true, nullptr);
  subscribe(Game_Shell_GameCenterFacade_Start_use_textA);
  subscribe(Game_Shell_GameCenterFacade_Start_use_textB);
  subscribe(Game_Shell_GameCenterFacade_Start_use_scoresA);
  subscribe(Game_Shell_GameCenterFacade_Start_use_scoresB);
}

void Game_Shell_GameCenterFacade_LoadScores(Facade* self, TravikString* board, int32_t topCount, int32_t friendsCount, int32_t extraFriends,
                                            const MethodInfo*) {
  Game_Shell_GameCenterFacade_LoadScores_ResolveUsages();
  Checked(self);
  game_text::Log(S(U(Game_Shell_GameCenterFacade_LoadScores_use_request) + U(board)));
  // The entries are replaced before the platform test, so an earlier board's rows do not linger
  // where no request is sent. A new list is made, so one handed out before keeps its rows.
  self->Entries = reinterpret_cast<decltype(self->Entries)>(orvex_engine::NewList(Game_Shell_GameCenterFacade_LoadScores_use_listClass));
  // Kept for the follow-up request in OnScoresLoaded, whose reply data is not asked for the board.
  self->LeaderboardId = board;
  if (!OnIPhone()) return;
  // A count below 1 skips its request. With topCount 10, friendsCount 5 and extraFriends 1, this
  // asks for 10 global rows and the next line for 6 rows of friends.
  if (topCount >= 1) Game_Shell_LeaderboardPlugin_RetrieveScores(nullptr, false, kAllTime, 1, topCount, board, nullptr);
  // The extra friends widen a friends request but do not cause one: with friendsCount 0 they are
  // ignored.
  if (friendsCount >= 1) Game_Shell_LeaderboardPlugin_RetrieveScores(nullptr, true, kAllTime, 1, friendsCount + extraFriends, board, nullptr);
}

// A player already listed keeps one row with the larger of the two ranks; new players are asked for by
// their ids, whose global records then raise their ranks.
void Game_Shell_GameCenterFacade_OnScoresLoaded(Facade* self, Game_Shell_LeaderboardScoreList_o* list, const MethodInfo*) {
  Game_Shell_GameCenterFacade_OnScoresLoaded_ResolveUsages();
  Checked(self);
  game_text::Log(Game_Shell_GameCenterFacade_OnScoresLoaded_use_received);
  // A null reply, a reply without a list and an empty list are treated alike.
  orvex_engine::ObjectList* scores = list != nullptr && list->scores != nullptr ? ListOf(list->scores) : nullptr;
  if (scores == nullptr || orvex_engine::Count(scores) == 0) {
    // Listeners are told even about an empty reply, so one that waits for the answer is not left
    // waiting.
    Raise(BoardEvents()->s_ScoresUpdated);
    return;
  }
  // A reply can arrive before LoadScores has made the list.
  if (self->Entries == nullptr)
    self->Entries = reinterpret_cast<decltype(self->Entries)>(orvex_engine::NewList(Game_Shell_GameCenterFacade_OnScoresLoaded_use_listClass));
  orvex_engine::ObjectList* entries = ListOf(self->Entries);
  Units newIds;
  int32_t added = 0;
  // Merges the reply into the entries. The search also covers rows added earlier in this loop, so
  // a player who appears twice in one reply still gets one row.
  for (int32_t i = 0; i < orvex_engine::Count(scores); ++i) {
    auto* score = Checked(reinterpret_cast<Game_Shell_LeaderboardScore_o*>(orvex_engine::At(scores, i)));
    Game_Shell_LeaderboardEntry_o* found = nullptr;
    for (int32_t j = 0; j < orvex_engine::Count(entries) && found == nullptr; ++j) {
      auto* entry = reinterpret_cast<Game_Shell_LeaderboardEntry_o*>(orvex_engine::At(entries, j));
      // The second half keeps a null id and an empty id apart, which the comparison of texts alone
      // might not.
      if (U(entry->PlayerId) == U(score->playerId) && (entry->PlayerId == nullptr) == (score->playerId == nullptr)) found = entry;
    }
    if (found != nullptr) {
      // Ranks just go up: a friends rank of 2 becomes 57 when the global record arrives, and a
      // later 2 leaves it at 57. The alias and value of the first record stay.
      if (score->rank > found->Rank) found->Rank = score->rank;
    } else {
      auto* entry = orvex_engine::New<Game_Shell_LeaderboardEntry_o>(Game_Shell_GameCenterFacade_OnScoresLoaded_use_entryClass);
      Game_Shell_LeaderboardEntry_ctor_Full(entry, score->rank, score->playerId, score->alias, static_cast<int32_t>(score->value), nullptr);
      orvex_engine::Add(entries, reinterpret_cast<TravikObject*>(entry));
      // The separator goes before each id but the first, so ids A and B give A, separator, B with
      // nothing at the end.
      if (added++ > 0) newIds += U(Game_Shell_GameCenterFacade_OnScoresLoaded_use_comma);
      newIds += U(score->playerId);
    }
    // Logged for merged and new scores alike, with the rank of the record received, which can
    // differ from the one kept in the entry.
    game_text::Log(S(U(Game_Shell_GameCenterFacade_OnScoresLoaded_use_rankText) + U(score->rank) + U(Game_Shell_GameCenterFacade_OnScoresLoaded_use_aliasText) +
                     U(score->alias) + U(Game_Shell_GameCenterFacade_OnScoresLoaded_use_valueText) + U(score->value)));
  }
  // Sorting works on a native copy of the references, and the result is then written back over the
  // managed list.
  std::vector<TravikObject*> sorted;
  for (int32_t j = 0; j < orvex_engine::Count(entries); ++j) sorted.push_back(orvex_engine::At(entries, j));
  // Lowest rank first. This sort is not stable, so entries with equal ranks may come out in either
  // order.
  std::sort(sorted.begin(), sorted.end(), [](TravikObject* a, TravikObject* b) {
    return reinterpret_cast<Game_Shell_LeaderboardEntry_o*>(a)->Rank < reinterpret_cast<Game_Shell_LeaderboardEntry_o*>(b)->Rank;
  });
  // The copy has exactly as many items as the list, so each slot is overwritten in place and the
  // count stays right.
  for (size_t j = 0; j < sorted.size(); ++j) static_cast<TravikObject**>(TravikArrayElements(entries->_items))[j] = sorted[j];
  // The slots were written past the list's own methods, so the version is raised by hand; it is
  // what tells a running enumeration that the list changed.
  ++entries->_version;
  // Asks for the new players' own records. When they arrive the players are already listed, added
  // stays 0, and the chain of requests ends there.
  if (added > 0 && OnIPhone()) Game_Shell_LeaderboardPlugin_RetrieveScoresForPlayers(nullptr, S(newIds), self->LeaderboardId, nullptr);
  // Raised for each reply, so listeners see the provisional ranks first and are called again after
  // the follow-up.
  Raise(BoardEvents()->s_ScoresUpdated);
}

// The facade and the text are both ignored: any text notice raises the same Changed event, and
// listeners have to look up what they need.
void Game_Shell_GameCenterFacade_OnTextNotification(Facade*, TravikString*, const MethodInfo*) { Raise(BoardEvents()->s_Changed); }

void Game_Shell_GameCenterFacade_ReportScore(TravikObject*, int32_t score, TravikString* board, const MethodInfo*) {
  if (OnIPhone()) Game_Shell_LeaderboardPlugin_ReportScore(nullptr, score, 0, board, nullptr);
}
void Game_Shell_GameCenterFacade_ReportAchievementComplete(TravikObject*, TravikString* id, const MethodInfo*) {
  // An achievement is reported in percent, so complete means 100.
  if (OnIPhone()) Game_Shell_LeaderboardPlugin_ReportAchievementProgress(nullptr, id, 100.0f, nullptr);
}
void Game_Shell_GameCenterFacade_ShowLeaderboard(TravikObject*, TravikString* board, const MethodInfo*) {
  if (OnIPhone()) Game_Shell_LeaderboardPlugin_ShowLeaderboard(nullptr, 0, kAllTime, board, nullptr);
}
void Game_Shell_GameCenterFacade_ShowLeaderboards(TravikObject*, const MethodInfo*) {
  // The null board is what tells the plug-in to open the whole set instead of one board.
  if (OnIPhone()) Game_Shell_LeaderboardPlugin_ShowLeaderboard(nullptr, 0, kAllTime, nullptr, nullptr);
}
void Game_Shell_GameCenterFacade_ShowAchievements(TravikObject*, const MethodInfo*) {
  if (OnIPhone()) Game_Shell_LeaderboardPlugin_ShowAchievements(nullptr, nullptr);
}
TravikString* Game_Shell_GameCenterFacade_GetPlayerAlias(TravikObject*, const MethodInfo*) {
  Game_Shell_GameCenterFacade_GetPlayerAlias_ResolveUsages();
  // Off the iPhone the plug-in is not asked, and the null then becomes the empty text, so callers
  // get a string in both cases.
  TravikString* alias = OnIPhone() ? Game_Shell_LeaderboardPlugin_GetPlayerAlias(nullptr, nullptr) : nullptr;
  return alias != nullptr ? alias : Game_Shell_GameCenterFacade_GetPlayerAlias_use_empty;
}

// ---------------------------------------------------------------------------------------------------
// The video-recording plug-in's stand-in.

void Game_Shell_VideoCapturePlugin_Record(TravikObject*, TravikString* line, const MethodInfo*) {
  Game_Shell_VideoCapturePlugin_Record_ResolveUsages();
  Append(VideoPlugin()->Calls, Game_Shell_VideoCapturePlugin_Record_use_listClass, line);
}
// Keeps the wanted kinds in the video plug-in's own list, which VideoFacadeIfListening searches
// before a delivery.
void Game_Shell_VideoCapturePlugin_Subscribe(TravikObject*, TravikString* notification, const MethodInfo*) {
  Game_Shell_VideoCapturePlugin_Subscribe_ResolveUsages();
  Append(VideoPlugin()->Subscribed, Game_Shell_VideoCapturePlugin_Subscribe_use_listClass, notification);
}
// Writes one request method per name that records that request's fixed text. The name is pasted
// into the resolve call and the text's symbol, so a new name needs both of them to exist.
#define VIDEO_REQUEST(name)                                                                   \
  void Game_Shell_VideoCapturePlugin_##name(TravikObject*, const MethodInfo*) {               \
    Game_Shell_VideoCapturePlugin_##name##_ResolveUsages();                                   \
    Game_Shell_VideoCapturePlugin_Record(nullptr, Game_Shell_VideoCapturePlugin_##name##_use_text, nullptr); \
  }
VIDEO_REQUEST(Initialize)
VIDEO_REQUEST(StartRecording)
VIDEO_REQUEST(StopRecording)
VIDEO_REQUEST(PauseRecording)
VIDEO_REQUEST(ResumeRecording)
VIDEO_REQUEST(PlayLastRecording)
VIDEO_REQUEST(ShowSharing)
#undef VIDEO_REQUEST
bool Game_Shell_VideoCapturePlugin_IsSupported(TravikObject*, const MethodInfo*) { return VideoPlugin()->Supported; }
bool Game_Shell_VideoCapturePlugin_IsRecordingSupported(TravikObject*, const MethodInfo*) { return VideoPlugin()->RecordingSupported; }
// Follows the started and stopped notices; the StartRecording request by itself does not change
// it.
bool Game_Shell_VideoCapturePlugin_IsRecording(TravikObject*, const MethodInfo*) { return VideoPlugin()->Recording; }
// The pause and resume requests record a line and leave this flag as it is.
bool Game_Shell_VideoCapturePlugin_IsPaused(TravikObject*, const MethodInfo*) { return VideoPlugin()->Paused; }
void Game_Shell_VideoCapturePlugin_SetMetadata(TravikObject*, TravikString* key, TravikObject* value, const MethodInfo*) {
  Game_Shell_VideoCapturePlugin_SetMetadata_ResolveUsages();
  // Null stays null, a string is used as it is, and other objects are turned into text by their
  // own ToString. Comparing the exact class is enough because the managed string class cannot be
  // derived from.
  TravikString* text = value == nullptr                                         ? nullptr
                       : travik_object_get_class(value) == travik::vm::g_CoreClasses.stringClass ? reinterpret_cast<TravikString*>(value)
                                                                                                : System_Object_ToString(value, nullptr);
  Game_Shell_VideoCapturePlugin_Record(
      nullptr, S(U(Game_Shell_VideoCapturePlugin_SetMetadata_use_text) + U(key) + U(Game_Shell_VideoCapturePlugin_SetMetadata_use_separator) + U(text)),
      nullptr);
}

namespace {

// Null means that nobody subscribed to this kind, and the caller then skips the delivery. If
// someone did, a missing facade raises instead of being passed over.
Video* VideoFacadeIfListening(TravikString* kind, const MethodInfo* instance) {
  if (!ListHas(VideoPlugin()->Subscribed, kind)) return nullptr;
  return Checked(reinterpret_cast<Video*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, instance)));
}

}  // namespace

void Game_Shell_VideoCapturePlugin_DeliverReady(TravikObject*, bool enabled, const MethodInfo*) {
  Game_Shell_VideoCapturePlugin_DeliverReady_ResolveUsages();
  // The readiness is handed to the facade and not kept in the plug-in, so a notice that comes
  // before the subscription is lost.
  if (Video* facade = VideoFacadeIfListening(Game_Shell_VideoCapturePlugin_DeliverReady_use_kind, Game_Shell_VideoCapturePlugin_DeliverReady_use_facadeInstance))
    Game_Shell_VideoRecording_OnReadyForRecording(facade, enabled, nullptr);
}
void Game_Shell_VideoCapturePlugin_DeliverStarted(TravikObject*, const MethodInfo*) {
  Game_Shell_VideoCapturePlugin_DeliverStarted_ResolveUsages();
  // Set before the subscription test and the event, so IsRecording is already true for handlers
  // and also holds when nobody listens.
  VideoPlugin()->Recording = true;
  if (Video* facade = VideoFacadeIfListening(Game_Shell_VideoCapturePlugin_DeliverStarted_use_kind, Game_Shell_VideoCapturePlugin_DeliverStarted_use_facadeInstance))
    Game_Shell_VideoRecording_OnRecordingStarted(facade, nullptr);
}
void Game_Shell_VideoCapturePlugin_DeliverStopped(TravikObject*, const MethodInfo*) {
  Game_Shell_VideoCapturePlugin_DeliverStopped_ResolveUsages();
  // Cleared first for the same reason: a handler of the stop event already finds the recording
  // over.
  VideoPlugin()->Recording = false;
  if (Video* facade = VideoFacadeIfListening(Game_Shell_VideoCapturePlugin_DeliverStopped_use_kind, Game_Shell_VideoCapturePlugin_DeliverStopped_use_facadeInstance))
    Game_Shell_VideoRecording_OnRecordingStopped(facade, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The video-recording facade.

void Game_Shell_VideoRecording_add_RecordingStarted(TravikObject*, Action* value, const MethodInfo*) { Combine(VideoEvents()->s_RecordingStarted, value); }
// The slot is static, so handlers are shared by whichever facade object raises the event.
void Game_Shell_VideoRecording_remove_RecordingStarted(TravikObject*, Action* value, const MethodInfo*) { Remove(VideoEvents()->s_RecordingStarted, value); }
void Game_Shell_VideoRecording_add_RecordingStopped(TravikObject*, Action* value, const MethodInfo*) { Combine(VideoEvents()->s_RecordingStopped, value); }
void Game_Shell_VideoRecording_remove_RecordingStopped(TravikObject*, Action* value, const MethodInfo*) { Remove(VideoEvents()->s_RecordingStopped, value); }

// Initializes the plug-in, then subscribes to the three notices the deliver methods test for.
// Without the ready one ReadyForRecording would stay false and IsAvailable would refuse outside
// simulation.
void Game_Shell_VideoRecording_Awake(Video*, const MethodInfo*) {
  Game_Shell_VideoRecording_Awake_ResolveUsages();
  Game_Shell_VideoCapturePlugin_Initialize(nullptr, nullptr);
  Game_Shell_VideoCapturePlugin_Subscribe(nullptr, Game_Shell_VideoRecording_Awake_use_started, nullptr);
  Game_Shell_VideoCapturePlugin_Subscribe(nullptr, Game_Shell_VideoRecording_Awake_use_stopped, nullptr);
  Game_Shell_VideoCapturePlugin_Subscribe(nullptr, Game_Shell_VideoRecording_Awake_use_ready, nullptr);
}

// Every refusal says why, on every call.
bool Game_Shell_VideoRecording_IsAvailable(Video* self, const MethodInfo*) {
  Game_Shell_VideoRecording_IsAvailable_ResolveUsages();
  // Simulation answers before the settings and the plug-in are asked, so the recording screens can
  // be tried in the editor without either.
  if (Simulating(self)) return true;
  auto* settings = reinterpret_cast<Game_Shell_ServerSettings_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_VideoRecording_IsAvailable_use_settingsInstance));
  // A true answer from the settings refuses the recording before the plug-in's own state is looked
  // at.
  if (Game_Shell_ServerSettings_AskOnce(Checked(settings), nullptr)) return false;
  if (!Game_Shell_VideoCapturePlugin_IsSupported(nullptr, nullptr)) {
    game_text::Log(Game_Shell_VideoRecording_IsAvailable_use_unsupported);
    return false;
  }
  // Readiness is tested before recording support, which decides the message: a device that is not
  // ready logs that, even if it could not record either.
  if (self->ReadyForRecording) {
    if (Game_Shell_VideoCapturePlugin_IsRecordingSupported(nullptr, nullptr)) return true;
    game_text::Log(Game_Shell_VideoRecording_IsAvailable_use_recordingUnsupported);
    return false;
  }
  game_text::Log(Game_Shell_VideoRecording_IsAvailable_use_notReady);
  return false;
}

void Game_Shell_VideoRecording_StartRecording(Video* self, const MethodInfo*) {
  Game_Shell_VideoRecording_StartRecording_ResolveUsages();
  Checked(self);
  // Anti-aliasing is switched off for a real recording alone, and not when the recording is
  // refused, as no stop notice would then bring it back.
  if (!InEditor() && Game_Shell_VideoRecording_IsAvailable(self, nullptr)) {
    const int32_t samples = OrvexEngine_QualitySettings_get_antiAliasing(nullptr, nullptr);
    game_text::Log(S(U(Game_Shell_VideoRecording_StartRecording_use_antiAliasing) + U(samples)));
    // Saved before it is set to 0, because OnRecordingStopped restores from this field.
    self->savedAntiAliasing = samples;
    OrvexEngine_QualitySettings_set_antiAliasing(nullptr, 0, nullptr);
  }
  // In simulation no notice comes from the plug-in, so the flag is set and the started event
  // raised directly.
  if (Simulating(self)) {
    self->simulatedRecording = true;
    Game_Shell_VideoRecording_OnRecordingStarted(self, nullptr);
  }
  // IsAvailable is also true in simulation, so the plug-in records the request there as well.
  if (Game_Shell_VideoRecording_IsAvailable(self, nullptr)) Game_Shell_VideoCapturePlugin_StartRecording(nullptr, nullptr);
}

// Asks for the stop and, in simulation, plays the notice itself. Outside the editor the recording
// counts as running until the plug-in's stop notice arrives.
void Game_Shell_VideoRecording_StopRecording(Video* self, const MethodInfo*) {
  if (Simulating(self)) {
    self->simulatedRecording = false;
    Game_Shell_VideoRecording_OnRecordingStopped(self, nullptr);
  }
  if (Game_Shell_VideoRecording_IsAvailable(self, nullptr)) Game_Shell_VideoCapturePlugin_StopRecording(nullptr, nullptr);
}

void Game_Shell_VideoRecording_PauseRecording(Video* self, const MethodInfo*) {
  // Pausing raises no event; in simulation this flag is all that IsPaused has to go by.
  if (Simulating(self)) self->simulatedPause = true;
  if (Game_Shell_VideoRecording_IsAvailable(self, nullptr)) Game_Shell_VideoCapturePlugin_PauseRecording(nullptr, nullptr);
}

void Game_Shell_VideoRecording_ResumeRecording(Video* self, const MethodInfo*) {
  if (Simulating(self)) self->simulatedPause = false;
  if (Game_Shell_VideoRecording_IsAvailable(self, nullptr)) Game_Shell_VideoCapturePlugin_ResumeRecording(nullptr, nullptr);
}

bool Game_Shell_VideoRecording_IsRecording(Video* self, const MethodInfo*) {
  // A simulated recording answers at once. Otherwise the plug-in's flag decides, after
  // IsAvailable, which logs its reason on a refusal, so calling this each frame can fill the log.
  if (Simulating(self) && self->simulatedRecording) return true;
  return Game_Shell_VideoRecording_IsAvailable(self, nullptr) && Game_Shell_VideoCapturePlugin_IsRecording(nullptr, nullptr);
}

bool Game_Shell_VideoRecording_IsPaused(Video* self, const MethodInfo*) {
  // Mirrors IsRecording with the pause flag: simulation first, then the plug-in if it is
  // available.
  if (Simulating(self) && self->simulatedPause) return true;
  return Game_Shell_VideoRecording_IsAvailable(self, nullptr) && Game_Shell_VideoCapturePlugin_IsPaused(nullptr, nullptr);
}

// True means the request was passed on, not that a recording existed or was played.
bool Game_Shell_VideoRecording_PlayLastRecording(Video* self, const MethodInfo*) {
  if (!Game_Shell_VideoRecording_IsAvailable(self, nullptr)) return false;
  Game_Shell_VideoCapturePlugin_PlayLastRecording(nullptr, nullptr);
  return true;
}

void Game_Shell_VideoRecording_ShowSharing(Video* self, const MethodInfo*) {
  if (Game_Shell_VideoRecording_IsAvailable(self, nullptr)) Game_Shell_VideoCapturePlugin_ShowSharing(nullptr, nullptr);
}

void Game_Shell_VideoRecording_SetMetadata(Video* self, TravikString* key, TravikObject* value, const MethodInfo*) {
  // Metadata given while recording is unavailable is dropped, not kept for later, so it has to be
  // set again once recording is possible.
  if (Game_Shell_VideoRecording_IsAvailable(self, nullptr)) Game_Shell_VideoCapturePlugin_SetMetadata(nullptr, key, value, nullptr);
}

// Once ready, always ready.
void Game_Shell_VideoRecording_OnReadyForRecording(Video* self, bool enabled, const MethodInfo*) {
  Game_Shell_VideoRecording_OnReadyForRecording_ResolveUsages();
  Checked(self);
  // A later false is logged and ignored. A false before that leaves the facade not ready, and a
  // true that follows still takes effect.
  if (self->ReadyForRecording) {
    if (!enabled) game_text::Log(Game_Shell_VideoRecording_OnReadyForRecording_use_alreadyReady);
    return;
  }
  game_text::Log(S(U(Game_Shell_VideoRecording_OnReadyForRecording_use_becomingReady) +
                   U(enabled ? Game_Shell_VideoRecording_OnReadyForRecording_use_yes : Game_Shell_VideoRecording_OnReadyForRecording_use_no)));
  self->ReadyForRecording = enabled;
}

void Game_Shell_VideoRecording_OnRecordingStarted(Video*, const MethodInfo*) { Raise(VideoEvents()->s_RecordingStarted); }

// The anti-aliasing comes back with the plug-in's stop notice, not with the stop request.
void Game_Shell_VideoRecording_OnRecordingStopped(Video* self, const MethodInfo*) {
  Game_Shell_VideoRecording_OnRecordingStopped_ResolveUsages();
  Checked(self);
  // Handlers run before the anti-aliasing is restored, so they still see the setting used for the
  // recording.
  Raise(VideoEvents()->s_RecordingStopped);
  // StartRecording saves no setting in the editor, so there is none to put back.
  if (InEditor()) return;
  OrvexEngine_QualitySettings_set_antiAliasing(nullptr, self->savedAntiAliasing, nullptr);
  game_text::Log(S(U(Game_Shell_VideoRecording_OnRecordingStopped_use_restored) + U(self->savedAntiAliasing)));
}

// ---------------------------------------------------------------------------------------------------
// The share sheet.

void Game_Shell_ShareSheetPlugin_ShareItems(TravikObject*, TravikString* items, TravikString* excluded, const MethodInfo*) {
  Game_Shell_ShareSheetPlugin_ShareItems_ResolveUsages();
  auto* statics = StaticsOf<Game_Shell_ShareSheetPlugin_StaticFields>(Game_Shell_ShareSheetPlugin_ShareItems_use_selfClass);
  // One line per share: the items, a separator and the excluded activities, all as ready-made
  // text.
  Append(statics->Calls, Game_Shell_ShareSheetPlugin_ShareItems_use_listClass,
         S(U(items) + U(Game_Shell_ShareSheetPlugin_ShareItems_use_separator) + U(excluded)));
}

void Game_Shell_ScreenshotService_ctor(Game_Shell_ScreenshotService_o* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

// The first text is accepted but not used; just the second goes into the list.
void Game_Shell_ScreenshotService_ShareText(Game_Shell_ScreenshotService_o*, TravikString*, TravikString* text, const MethodInfo*) {
  Game_Shell_ScreenshotService_ShareText_ResolveUsages();
  auto* items = reinterpret_cast<TextList*>(orvex_engine::NewList(Game_Shell_ScreenshotService_ShareText_use_listClass));
  orvex_engine::Add(ListOf(items), reinterpret_cast<TravikObject*>(text));
  Game_Shell_ScreenshotService_Share(nullptr, items, nullptr);
}

// The file is written whole before anything is shared; a write that fails raises, and nothing is shared.
void Game_Shell_ScreenshotService_ShareImage(Game_Shell_ScreenshotService_o*, TravikString*, TravikString* text, OrvexEngine_Texture2D_o* image,
                                             const MethodInfo*) {
  Game_Shell_ScreenshotService_ShareImage_ResolveUsages();
  // Tested before the path is built or a file touched, so a null image leaves an earlier file as
  // it was.
  if (image == nullptr) NullReference();
  // The name is fixed, so each shared image overwrites the one before it in the persistent data
  // folder.
  TravikString* path = System_IO_Path_Combine(nullptr, OrvexEngine_Application_get_persistentDataPath(nullptr, nullptr),
                                              Game_Shell_ScreenshotService_ShareImage_use_fileName, nullptr);
  TravikArray* png = OrvexEngine_Texture2D_EncodeToPNG(image, nullptr);
  // A failed encoding that gives null raises while the arguments are prepared, before the file is
  // opened.
  System_IO_File_WriteAllBytes(nullptr, path, Checked(png), nullptr);
  auto* items = reinterpret_cast<TextList*>(orvex_engine::NewList(Game_Shell_ScreenshotService_ShareImage_use_listClass));
  // The text goes first and the path second; both are plain strings in the same list, so the order
  // is what tells them apart.
  orvex_engine::Add(ListOf(items), reinterpret_cast<TravikObject*>(text));
  orvex_engine::Add(ListOf(items), reinterpret_cast<TravikObject*>(path));
  Game_Shell_ScreenshotService_Share(nullptr, items, nullptr);
}

// Answers true on any platform; the platform test is in Share, which returns without a word
// elsewhere.
bool Game_Shell_ScreenshotService_CanShare(Game_Shell_ScreenshotService_o*, const MethodInfo*) { return true; }

void Game_Shell_ScreenshotService_Share(TravikObject*, TextList* items, const MethodInfo*) {
  Game_Shell_ScreenshotService_Share_ResolveUsages();
  // Tested before the list is turned into JSON, so off the iPhone the items are not even looked
  // at.
  if (!OnIPhone()) return;
  Game_Shell_ShareSheetPlugin_ShareItems(nullptr, Game_Shell_ScreenshotService_ToJsonArray(nullptr, items, nullptr),
                                         Game_Shell_ScreenshotService_Share_use_emptyList, nullptr);
}

// A JSON array of strings: quotes, backslashes and control characters escaped; a null item is null.
TravikString* Game_Shell_ScreenshotService_ToJsonArray(TravikObject*, TextList* items, const MethodInfo*) {
  // Built by hand in one pass. An empty list gives a bare pair of brackets, and a null list raises
  // on the next line.
  Units json = u"[";
  orvex_engine::ObjectList* list = ListOf(Checked(items));
  for (int32_t i = 0; i < orvex_engine::Count(list); ++i) {
    if (i > 0) json += u",";
    auto* item = reinterpret_cast<TravikString*>(orvex_engine::At(list, i));
    // Written without quotes, so the reader can tell a missing item from an empty string.
    if (item == nullptr) {
      json += u"null";
      continue;
    }
    json += u"\"";
    for (char16_t c : U(item)) {
      // Left bare, a quote would end the string early and a backslash would swallow the character
      // after it.
      if (c == u'"' || c == u'\\') {
        json += u'\\';
        json += c;
      } else if (c < 0x20) {
        // Control characters are below 0x20, so the first two hex digits are fixed at 00 and two
        // more are enough: a line feed, 0x0A, has 0 and a as its last two.
        static const char16_t* kHex = u"0123456789abcdef";
        json += u"\\u00";
        json += kHex[c >> 4];
        json += kHex[c & 15];
      } else {
        // Other units are copied as they come, so both halves of a surrogate pair stay next to
        // each other.
        json += c;
      }
    }
    json += u"\"";
  }
  json += u"]";
  return S(json);
}
