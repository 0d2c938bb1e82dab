// The Game Center platform: every operation keeps the script's callback in a class-level slot and starts
// the native request; the native side answers through the static entry points below (found by name),
// handing over its records one field at a time, its lists entry by entry and its images as they load.
// Lists are filled in place: a later load of the same length overwrites the array an earlier callback got.
#include "OrvexEngine.h"
#include "SocialTexts.h"
#include "TravikApi.h"
#include "ValueHelpers.h"
#include "mscorlib/System/DelegateChain.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

using namespace orvex_social;

namespace {

using Platform = OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_o;
using PlatformStatics = OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_StaticFields;
using Profile = OrvexEngine_SocialPlatforms_UserProfile_o;
using Local = OrvexEngine_SocialPlatforms_LocalUser_o;
using Description = OrvexEngine_SocialPlatforms_AchievementDescription_o;
using AchievementRecord = OrvexEngine_SocialPlatforms_Achievement_o;
using ScoreRecord = OrvexEngine_SocialPlatforms_Score_o;
using Board = OrvexEngine_SocialPlatforms_Leaderboard_o;
using GcBoard = OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_o;
using UserData = OrvexEngine_SocialPlatforms_GameCenter_GcUserProfileData_t;
using AchievementData = OrvexEngine_SocialPlatforms_GameCenter_GcAchievementData_t;
using DescriptionData = OrvexEngine_SocialPlatforms_GameCenter_GcAchievementDescriptionData_t;
using ScoreData = OrvexEngine_SocialPlatforms_GameCenter_GcScoreData_t;
using BoolCallback = System_Action_1_System_Boolean_o;

// 1970-01-01 00:00:00 in ticks of 100 ns.
constexpr int64_t kUnixEpochTicks = 621355968000000000;
constexpr int64_t kTicksPerSecond = 10000000;

// Runs the class's static constructor before handing out its fields, so the arrays and the
// leaderboard list made in cctor exist by the time a caller reads them. Code outside cctor should
// reach the statics through here.
PlatformStatics* StaticsOf(TravikClass* platformClass) {
  travik::vm::Runtime::RunStaticConstructor(platformClass);
  return static_cast<PlatformStatics*>(platformClass->staticFields);
}

// Views the array as a row of object references. The native record arrays hold their structs by
// value instead, so ToScores and AchievementCallbackWrapper read those through a plain struct
// pointer and not through this.
template <typename T>
T** Elements(TravikArray* array) {
  return static_cast<T**>(TravikArrayElements(array));
}

// An array of length 3 accepts 0, 1 and 2. The sign is tested first, so the cast to unsigned only
// sees values it leaves unchanged. The array itself must not be null; callers check that
// beforehand.
bool Inside(TravikArray* array, int32_t index) {
  return index >= 0 && static_cast<uint32_t>(index) < array->length;
}

void Log(TravikString* message) { OrvexEngine_Debug_Log(nullptr, message, nullptr); }

// A null callback is the script's fault, raised as a call through it would.
void CallBool(BoolCallback* callback, bool value) {
  if (callback == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  System_Action_1_Invoke_System_Boolean(callback, value, nullptr);
}
// Passes one object, in practice a result array, to a callback whose declared argument type
// varies. Each of those types is a reference, so they share the object form of the invoke.
void CallWith(void* callback, TravikObject* value) {
  if (callback == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  System_Action_1_Invoke_System_Object(static_cast<System_Action_1_System_Object_o*>(callback), value, nullptr);
}

// Keeps the array when it already has the length; else a new one of that many empty entries.
void SafeClearArray(TravikArray** array, TravikClass* elementClass, int32_t count) {
  // Entries of a kept array are not blanked: with length 5 and a count of 5 the five old objects
  // stay until a Set call replaces them one by one. A new array starts with null entries, which
  // the image setters must not meet.
  if (*array != nullptr && (*array)->length == static_cast<uint32_t>(count)) return;
  *array = travik_array_new(elementClass, count);
}

// Widens to 64 bits before multiplying, since even 215 seconds in ticks would overflow 32 bits.
// For 86400 seconds the result is 621355968000000000 + 864000000000 = 621356832000000000, one day
// after the epoch; negative seconds give times before 1970.
System_DateTime_t FromUnixSeconds(int32_t seconds) {
  return {kUnixEpochTicks + static_cast<int64_t>(seconds) * kTicksPerSecond, 0};
}

// Builds a fresh profile object from one native record. Only an isFriend of exactly 1 counts as a
// friend, so 0 and 2 both give false, unlike the achievement flags below, where any nonzero value
// is true.
Profile* ToUserProfile(const UserData& data, TravikClass* profileClass) {
  auto* profile = reinterpret_cast<Profile*>(travik_object_new(profileClass));
  OrvexEngine_SocialPlatforms_UserProfile_ctor_All(profile, data.userName, data.userID, data.isFriend == 1, 3, data.image,
                                                   nullptr);
  return profile;
}

// Shared by SetFriends and SetUser. A bad index is logged and the record dropped, so one stray
// entry does not stop the rest of the list; a missing array raises instead.
void AddToArray(const UserData& data, TravikArray* array, int32_t index, TravikClass* profileClass,
                TravikString* outOfRange) {
  if (array == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (!Inside(array, index)) {
    Log(outOfRange);
    return;
  }
  // Replaces the whole profile object, so a script that kept the old one from an earlier load
  // still sees the old data in it, while the array it was given shows the new one.
  Elements<Profile>(array)[index] = ToUserProfile(data, profileClass);
}

// Attaches an image to a profile that is already in the list, so the entry has to be set before
// its image arrives. An index outside the array writes two log lines and changes nothing.
void SetImageAt(TravikArray* array, OrvexEngine_Texture2D_o* texture, int32_t index, TravikString* outOfRange,
                TravikString* dropped) {
  if (array == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (!Inside(array, index)) {
    Log(outOfRange);
    Log(dropped);
    return;
  }
  Profile* profile = Elements<Profile>(array)[index];
  // An entry is null when the array was newly made and no record has been stored at this index
  // yet.
  if (profile == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_SocialPlatforms_UserProfile_SetImage(profile, texture, nullptr);
}

// Converts one native record into the script's achievement object. Both flags arrive as integers
// and any nonzero value is true; the last report date arrives as seconds since 1970 and becomes a
// DateTime.
AchievementRecord* ToAchievement(const AchievementData& data, TravikClass* achievementClass) {
  auto* achievement = reinterpret_cast<AchievementRecord*>(travik_object_new(achievementClass));
  OrvexEngine_SocialPlatforms_Achievement_ctor(achievement, data.m_Identifier, data.m_PercentCompleted, data.m_Completed != 0,
                                               data.m_Hidden != 0, FromUnixSeconds(data.m_LastReportedDate), nullptr);
  return achievement;
}

// Turns one native record into a description object. The image in the record goes in as it is, and
// SetAchievementDescriptionImage can replace it later.
Description* ToAchievementDescription(const DescriptionData& data, TravikClass* descriptionClass) {
  auto* description = reinterpret_cast<Description*>(travik_object_new(descriptionClass));
  OrvexEngine_SocialPlatforms_AchievementDescription_ctor(description, data.m_Identifier, data.m_Title, data.m_Image,
                                                          data.m_AchievedDescription, data.m_UnachievedDescription,
                                                          data.m_Hidden != 0, data.m_Points, nullptr);
  return description;
}

// Joins the two 32-bit halves of the score into one signed 64-bit value. High 1 and low 5 give
// 4294967296 + 5 = 4294967301; high -1 and low -2 give -4294967296 + 4294967294 = -2. Widening the
// low half with its sign would take 4294967296 too much off whenever its top bit is set.
ScoreRecord* ToScore(const ScoreData& data, TravikClass* scoreClass) {
  auto* score = reinterpret_cast<ScoreRecord*>(travik_object_new(scoreClass));
  // The low half is unsigned: only the high half carries the sign.
  const int64_t value = static_cast<int64_t>(data.m_ValueHigh) * (int64_t{1} << 32) +
                        static_cast<int64_t>(static_cast<uint32_t>(data.m_ValueLow));
  OrvexEngine_SocialPlatforms_Score_ctor_All(score, data.m_Category, value, data.m_PlayerID, FromUnixSeconds(data.m_Date),
                                             data.m_FormattedValue, data.m_Rank, nullptr);
  return score;
}

// Converts an array of score records, stored as structs side by side, into a new array of score
// objects in the same order. An empty input gives an empty array, a null one raises. Used for both
// the category load and the leaderboard load.
TravikArray* ToScores(TravikArray* records, TravikClass* scoreClass) {
  if (records == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikArray* scores = travik_array_new(scoreClass, static_cast<int32_t>(records->length));
  const auto* data = static_cast<const ScoreData*>(TravikArrayElements(records));
  for (uint32_t i = 0; i < records->length; ++i) Elements<ScoreRecord>(scores)[i] = ToScore(data[i], scoreClass);
  return scores;
}

// Returns the one shared local user, creating it on first use. It can also call into the native
// side, so it is more than a plain read: while the player is signed in and the stored ID is still
// the placeholder, each call fills the profile again.
Local* LocalUserOf(TravikClass* platformClass) {
  PlatformStatics* statics = StaticsOf(platformClass);
  if (statics->s_LocalUser == nullptr) {
    // The class is resolved by the getter's usages, which every caller shares.
    OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_get_localUser_ResolveUsages();
    auto* user = reinterpret_cast<Local*>(
        travik_object_new(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_get_localUser_use_localUserClass));
    OrvexEngine_SocialPlatforms_LocalUser_ctor(user, nullptr);
    // The slot has to be filled before PopulateLocalUser is called below, because that method
    // reads the user from this slot and raises when it is null.
    statics->s_LocalUser = user;
  }
  // The first read after the player signed in fills the profile.
  if (OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_Internal_Authenticated(nullptr, nullptr) &&
      SameText(statics->s_LocalUser->m_ID, kPlaceholderUserID))
    OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_PopulateLocalUser(nullptr, nullptr);
  return statics->s_LocalUser;
}

// Gate for the operations that need a signed-in player. Because it goes through LocalUserOf, it
// may create the local user and fill its profile on the way. On false the caller still has to
// answer the script itself; only the log line is written here.
bool VerifyAuthentication(TravikClass* platformClass, TravikString* notSignedIn) {
  if (OrvexEngine_SocialPlatforms_LocalUser_get_authenticated(LocalUserOf(platformClass), nullptr)) return true;
  Log(notSignedIn);
  return false;
}

// A leaderboard of another implementation is refused as the cast would be.
Board* AsLeaderboard(TravikObject* board, TravikClass* leaderboardClass) {
  // Null passes through, as it does in a managed cast, so a caller that goes on to use the board
  // needs its own null check. A board of the right class or a derived one is returned unchanged.
  if (board != nullptr && !orvex_engine::IsInstanceOf(board, leaderboardClass))
    travik::vm::Exception::RaiseInvalidCastException(
        travik::vm::Exception::FormatInvalidCastMessage(board->klass, leaderboardClass).c_str());
  return reinterpret_cast<Board*>(board);
}

}  // namespace

// The class library's one-argument action over a bool, the type of the platform's answers.
void System_Action_1_Invoke_System_Boolean(System_Action_1_System_Boolean_o* self, bool obj, const MethodInfo*) {
  // Calls each entry of the delegate with the same value. The delegate is expected to be non-null;
  // CallBool makes that check before coming here.
  classlib::ForEachInvocation(self, [obj](System_MulticastDelegate_o* entry) { classlib::CallEntry(entry, obj); });
}

void OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_ctor(Platform* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
}

// Gives the lists their starting values: empty arrays rather than null, so a callback fired before
// a load has sized them gets an array of length 0, and an empty list to collect leaderboard loads
// in.
void OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_cctor(TravikObject*, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_cctor_ResolveUsages();
  // Reads the static fields directly instead of through StaticsOf, since StaticsOf starts the
  // static constructor and this is that constructor.
  auto* statics = static_cast<PlatformStatics*>(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_cctor_use_platformClass->staticFields);
  statics->s_AchievementDescriptions =
      travik_array_new(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_cctor_use_descriptionClass, 0);
  statics->s_Friends = travik_array_new(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_cctor_use_profileClass, 0);
  statics->s_Users = travik_array_new(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_cctor_use_profileClass, 0);
  auto* list = reinterpret_cast<System_Collections_ArrayList_o*>(
      travik_object_new(OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_cctor_use_listClass));
  System_Collections_ArrayList_ctor(list, nullptr);
  statics->s_Leaderboards = list;
}

// The script-facing operations.

#define GC_METHOD(name) OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_##name
// Names a usage slot that belongs to one method: GC_USE(LoadUsers, notSignedIn) becomes the
// platform prefix followed by LoadUsers_use_notSignedIn. The slots are filled by the same method's
// ResolveUsages, so that call has to come first in each method that reads one.
#define GC_USE(method, slot) OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_##method##_use_##slot

// Stores the callback before starting the request, so an answer that comes back during the native
// call already finds it. There is one slot per operation: a second call before the answer replaces
// the first callback, which is then not called.
void GC_METHOD(Authenticate)(Platform*, TravikObject*, BoolCallback* callback, const MethodInfo*) {
  GC_METHOD(Authenticate_ResolveUsages)();
  StaticsOf(GC_USE(Authenticate, platformClass))->s_AuthenticateCallback = callback;
  GC_METHOD(Internal_Authenticate)(nullptr, nullptr);
}

// Starts without the sign-in check the other loads make. The answer comes through
// TriggerFriendsCallbackWrapper, which also hands over the list, or through
// FriendsCallbackWrapper, which reports only the result.
void GC_METHOD(LoadFriends)(Platform*, TravikObject*, BoolCallback* callback, const MethodInfo*) {
  GC_METHOD(LoadFriends_ResolveUsages)();
  StaticsOf(GC_USE(LoadFriends, platformClass))->s_FriendsCallback = callback;
  GC_METHOD(Internal_LoadFriends)(nullptr, nullptr);
}

// Resolves its own usages first because the platform class is read from one of its slots before
// LocalUserOf gets to run.
TravikObject* GC_METHOD(get_localUser)(Platform*, const MethodInfo*) {
  GC_METHOD(get_localUser_ResolveUsages)();
  return LocalUserOf(GC_USE(get_localUser, platformClass));
}

void GC_METHOD(LoadUsers)(Platform*, TravikArray* userIds, System_Action_1_OrvexEngine_SocialPlatforms_IUserProfileArray_o* callback,
                          const MethodInfo*) {
  GC_METHOD(LoadUsers_ResolveUsages)();
  TravikClass* platformClass = GC_USE(LoadUsers, platformClass);
  // Without a signed-in player the script is answered at once, inside this call, with an empty
  // array, and no native request is made. The slot is left alone, so a callback from an earlier
  // request stays in place.
  if (!VerifyAuthentication(platformClass, GC_USE(LoadUsers, notSignedIn))) {
    CallWith(callback, travik_array_new(GC_USE(LoadUsers, profileClass), 0));
    return;
  }
  // A null callback is accepted on this path, as TriggerUsersCallbackWrapper skips an empty slot;
  // on the path above it raises.
  StaticsOf(platformClass)->s_UsersCallback = callback;
  GC_METHOD(Internal_LoadUsers)(nullptr, userIds, nullptr);
}

void GC_METHOD(ReportProgress)(Platform*, TravikString* id, double progress, BoolCallback* callback, const MethodInfo*) {
  GC_METHOD(ReportProgress_ResolveUsages)();
  TravikClass* platformClass = GC_USE(ReportProgress, platformClass);
  // Signed out, the callback hears false before this method returns, and the progress never
  // reaches the native side.
  if (!VerifyAuthentication(platformClass, GC_USE(ReportProgress, notSignedIn))) {
    CallBool(callback, false);
    return;
  }
  StaticsOf(platformClass)->s_ProgressCallback = callback;
  GC_METHOD(Internal_ReportProgress)(nullptr, id, progress, nullptr);
}

void GC_METHOD(LoadAchievementDescriptions)(Platform*, System_Action_1_OrvexEngine_SocialPlatforms_IAchievementDescriptionArray_o* callback,
                                            const MethodInfo*) {
  GC_METHOD(LoadAchievementDescriptions_ResolveUsages)();
  TravikClass* platformClass = GC_USE(LoadAchievementDescriptions, platformClass);
  // Answers with an empty description array when signed out, so the callback can read the length
  // without a null check.
  if (!VerifyAuthentication(platformClass, GC_USE(LoadAchievementDescriptions, notSignedIn))) {
    CallWith(callback, travik_array_new(GC_USE(LoadAchievementDescriptions, descriptionClass), 0));
    return;
  }
  // The records then arrive through ClearAchievementDescriptions and SetAchievementDescription,
  // and TriggerAchievementDescriptionCallback delivers the finished array to this callback.
  StaticsOf(platformClass)->s_AchievementDescriptionsCallback = callback;
  GC_METHOD(Internal_LoadAchievementDescriptions)(nullptr, nullptr);
}

void GC_METHOD(LoadAchievements)(Platform*, System_Action_1_OrvexEngine_SocialPlatforms_IAchievementArray_o* callback, const MethodInfo*) {
  GC_METHOD(LoadAchievements_ResolveUsages)();
  TravikClass* platformClass = GC_USE(LoadAchievements, platformClass);
  if (!VerifyAuthentication(platformClass, GC_USE(LoadAchievements, notSignedIn))) {
    CallWith(callback, travik_array_new(GC_USE(LoadAchievements, achievementClass), 0));
    return;
  }
  // Unlike the descriptions, achievements come back as one whole array, which
  // AchievementCallbackWrapper converts and passes on in a single step.
  StaticsOf(platformClass)->s_AchievementsCallback = callback;
  GC_METHOD(Internal_LoadAchievements)(nullptr, nullptr);
}

void GC_METHOD(ReportScore)(Platform*, int64_t score, TravikString* board, BoolCallback* callback, const MethodInfo*) {
  GC_METHOD(ReportScore_ResolveUsages)();
  TravikClass* platformClass = GC_USE(ReportScore, platformClass);
  // Signed out, the score is not queued or kept: the callback gets false and the caller has to
  // report it again after signing in.
  if (!VerifyAuthentication(platformClass, GC_USE(ReportScore, notSignedIn))) {
    CallBool(callback, false);
    return;
  }
  StaticsOf(platformClass)->s_ScoreCallback = callback;
  GC_METHOD(Internal_ReportScore)(nullptr, score, board, nullptr);
}

// Loads the scores of a category and hands them to the callback as an array. The overload below
// fills a leaderboard object instead and reports only success or failure.
void GC_METHOD(LoadScores)(Platform*, TravikString* category, System_Action_1_OrvexEngine_SocialPlatforms_IScoreArray_o* callback,
                           const MethodInfo*) {
  GC_METHOD(LoadScores_ResolveUsages)();
  TravikClass* platformClass = GC_USE(LoadScores, platformClass);
  if (!VerifyAuthentication(platformClass, GC_USE(LoadScores, notSignedIn))) {
    CallWith(callback, travik_array_new(GC_USE(LoadScores, scoreClass), 0));
    return;
  }
  StaticsOf(platformClass)->s_ScoresCallback = callback;
  GC_METHOD(Internal_LoadScores)(nullptr, category, nullptr);
}

// Wraps the script's leaderboard in a GcLeaderboard, which is the object the native request is
// started on. Its SetScores, SetLocalScore, SetMaxRange and SetTitle write into that same
// leaderboard, so the callback carries just a bool.
void GC_METHOD(LoadScores_Leaderboard)(Platform*, TravikObject* board, BoolCallback* callback, const MethodInfo*) {
  GC_METHOD(LoadScores_Leaderboard_ResolveUsages)();
  TravikClass* platformClass = GC_USE(LoadScores_Leaderboard, platformClass);
  if (!VerifyAuthentication(platformClass, GC_USE(LoadScores_Leaderboard, notSignedIn))) {
    CallBool(callback, false);
    return;
  }
  PlatformStatics* statics = StaticsOf(platformClass);
  statics->s_LeaderboardCallback = callback;
  // The cast check comes after the callback is stored, so a board of another class raises here
  // with the slot already replaced.
  Board* leaderboard = AsLeaderboard(board, GC_USE(LoadScores_Leaderboard, leaderboardClass));
  auto* load = reinterpret_cast<GcBoard*>(travik_object_new(GC_USE(LoadScores_Leaderboard, gcLeaderboardClass)));
  OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_ctor(load, leaderboard, nullptr);
  // Listed before the native request starts, so GetLoading can find the load from the first
  // moment. The list also keeps the wrapper reachable, which holds off its finalizer and the
  // Dispose call in it.
  System_Collections_ArrayList_Add(statics->s_Leaderboards, load, nullptr);
  if (leaderboard == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikArray* filter = OrvexEngine_SocialPlatforms_Leaderboard_GetUserFilter(leaderboard, nullptr);
  if (filter == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  TravikString* id = OrvexEngine_SocialPlatforms_Leaderboard_get_id(leaderboard, nullptr);
  const int32_t timeScope = OrvexEngine_SocialPlatforms_Leaderboard_get_timeScope(leaderboard, nullptr);
  // A user filter takes precedence: with two IDs in it, only the board's ID, time scope and those
  // IDs are sent, and the user scope and range are not even read. An empty filter goes on to the
  // range request below.
  if (filter->length > 0) {
    OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_Internal_LoadScoresWithUsers(load, id, timeScope, filter, nullptr);
    return;
  }
  const int32_t userScope = OrvexEngine_SocialPlatforms_Leaderboard_get_userScope(leaderboard, nullptr);
  const OrvexEngine_SocialPlatforms_Range_t range = OrvexEngine_SocialPlatforms_Leaderboard_get_range(leaderboard, nullptr);
  OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_Internal_LoadScores(load, id, range.from, range.count, userScope,
                                                                           timeScope, nullptr);
}

// Loads are never removed, so the first load of a leaderboard answers for it.
bool GC_METHOD(GetLoading)(Platform*, TravikObject* board, const MethodInfo*) {
  GC_METHOD(GetLoading_ResolveUsages)();
  TravikClass* platformClass = GC_USE(GetLoading, platformClass);
  // A signed-out player gets false here, whatever loads are in the list.
  if (!VerifyAuthentication(platformClass, GC_USE(GetLoading, notSignedIn))) return false;
  System_Collections_ArrayList_o* loads = StaticsOf(platformClass)->s_Leaderboards;
  // A board loaded again is in the list once per load; the latest load is the one still running, so the
  // search goes from the newest entry back.
  const int32_t count = System_Collections_ArrayList_get_Count(loads, nullptr);
  // With three loads the indexes run 2, 1, 0. The first match decides the answer even when it is
  // no longer loading; older loads of the same board are not asked.
  for (int32_t i = count - 1; i >= 0; --i) {
    auto* load = reinterpret_cast<GcBoard*>(System_Collections_ArrayList_get_Item(loads, i, nullptr));
    // Checked inside the loop, so with an empty list a board of another class gives false rather
    // than a cast error.
    Board* leaderboard = AsLeaderboard(board, GC_USE(GetLoading, leaderboardClass));
    if (load == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    if (OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_Contains(load, leaderboard, nullptr))
      return OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_Loading(load, nullptr);
  }
  // Reached when no listed load wraps this board, meaning it was not passed to the leaderboard
  // form of LoadScores.
  return false;
}

void GC_METHOD(ShowAchievementsUI)(Platform*, const MethodInfo*) { GC_METHOD(Internal_ShowAchievementsUI)(nullptr, nullptr); }
void GC_METHOD(ShowLeaderboardUI)(Platform*, const MethodInfo*) { GC_METHOD(Internal_ShowLeaderboardUI)(nullptr, nullptr); }
void GC_METHOD(ShowLeaderboardUI_Specific)(TravikObject*, TravikString* leaderboardID, int32_t timeScope, const MethodInfo*) {
  GC_METHOD(Internal_ShowSpecificLeaderboardUI)(nullptr, leaderboardID, timeScope, nullptr);
}
void GC_METHOD(ShowDefaultAchievementBanner)(TravikObject*, bool value, const MethodInfo*) {
  GC_METHOD(Internal_ShowDefaultAchievementBanner)(nullptr, value, nullptr);
}

// Makes no sign-in check of its own; the result comes back through
// TriggerResetAchievementCallback.
void GC_METHOD(ResetAllAchievements)(TravikObject*, BoolCallback* callback, const MethodInfo*) {
  GC_METHOD(ResetAllAchievements_ResolveUsages)();
  StaticsOf(GC_USE(ResetAllAchievements, platformClass))->s_ResetAchievementsCallback = callback;
  GC_METHOD(Internal_ResetAllAchievements)(nullptr, nullptr);
}

// Only makes the object: it needs no signed-in player and sends nothing to the native side.
TravikObject* GC_METHOD(CreateAchievement)(Platform*, const MethodInfo*) {
  GC_METHOD(CreateAchievement_ResolveUsages)();
  auto* achievement = reinterpret_cast<AchievementRecord*>(travik_object_new(GC_USE(CreateAchievement, achievementClass)));
  OrvexEngine_SocialPlatforms_Achievement_ctor_Default(achievement, nullptr);
  return achievement;
}

TravikObject* GC_METHOD(CreateLeaderboard)(Platform*, const MethodInfo*) {
  GC_METHOD(CreateLeaderboard_ResolveUsages)();
  auto* board = reinterpret_cast<Board*>(travik_object_new(GC_USE(CreateLeaderboard, leaderboardClass)));
  OrvexEngine_SocialPlatforms_Leaderboard_ctor(board, nullptr);
  return board;
}

// The native side's entry points.

void GC_METHOD(AuthenticateCallbackWrapper)(TravikObject*, int32_t result, const MethodInfo*) {
  GC_METHOD(AuthenticateCallbackWrapper_ResolveUsages)();
  // Refreshes the local user before the callback runs, so a script that reads localUser inside it
  // sees the new sign-in state. This happens for failed sign-ins too, and it needs the local user
  // object to exist already.
  GC_METHOD(PopulateLocalUser)(nullptr, nullptr);
  PlatformStatics* statics = StaticsOf(GC_USE(AuthenticateCallbackWrapper, platformClass));
  // Cleared before the call, so a callback that signs in again keeps its new slot.
  if (BoolCallback* callback = statics->s_AuthenticateCallback) {
    statics->s_AuthenticateCallback = nullptr;
    CallBool(callback, result == 1);
  }
}

// Sizes the list for the entries that follow. It has to run before SetFriends, because an index at
// or past the current length is logged and dropped there.
void GC_METHOD(ClearFriends)(TravikObject*, int32_t size, const MethodInfo*) {
  GC_METHOD(ClearFriends_ResolveUsages)();
  SafeClearArray(&StaticsOf(GC_USE(ClearFriends, platformClass))->s_Friends, GC_USE(ClearFriends, profileClass), size);
}

void GC_METHOD(SetFriends)(TravikObject*, UserData data, int32_t number, const MethodInfo*) {
  GC_METHOD(SetFriends_ResolveUsages)();
  AddToArray(data, StaticsOf(GC_USE(SetFriends, platformClass))->s_Friends, number, GC_USE(SetFriends, profileClass),
             GC_USE(SetFriends, outOfRange));
}

void GC_METHOD(SetFriendImage)(TravikObject*, OrvexEngine_Texture2D_o* texture, int32_t number, const MethodInfo*) {
  GC_METHOD(SetFriendImage_ResolveUsages)();
  SetImageAt(StaticsOf(GC_USE(SetFriendImage, platformClass))->s_Friends, texture, number, GC_USE(SetFriendImage, outOfRange),
             GC_USE(SetFriendImage, imageIndex));
}

// Ends a friends load: the array goes to the local user first, so the script finds the friends
// there when its callback runs. A result of 1 means success, any other value false.
void GC_METHOD(TriggerFriendsCallbackWrapper)(TravikObject*, int32_t result, const MethodInfo*) {
  GC_METHOD(TriggerFriendsCallbackWrapper_ResolveUsages)();
  PlatformStatics* statics = StaticsOf(GC_USE(TriggerFriendsCallbackWrapper, platformClass));
  if (statics->s_Friends != nullptr) {
    // The friends are stored on the local user, so one must have been created through LocalUserOf
    // before this answer arrives.
    if (statics->s_LocalUser == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    OrvexEngine_SocialPlatforms_LocalUser_SetFriends(statics->s_LocalUser, statics->s_Friends, nullptr);
  }
  // The slot is not emptied after the call, unlike the sign-in slot, so a second answer would call
  // the same callback again.
  if (statics->s_FriendsCallback != nullptr) CallBool(statics->s_FriendsCallback, result == 1);
}

// Without it a script that loads friends before signing in would never hear back.
void GC_METHOD(FriendsCallbackWrapper)(TravikObject*, int32_t result, const MethodInfo*) {
  GC_METHOD(FriendsCallbackWrapper_ResolveUsages)();
  if (BoolCallback* callback = StaticsOf(GC_USE(FriendsCallbackWrapper, platformClass))->s_FriendsCallback)
    CallBool(callback, result == 1);
}

// Works for the users list as ClearFriends does for friends: it must come before SetUser, and a
// list that already has this size keeps its array.
void GC_METHOD(ClearUsers)(TravikObject*, int32_t size, const MethodInfo*) {
  GC_METHOD(ClearUsers_ResolveUsages)();
  SafeClearArray(&StaticsOf(GC_USE(ClearUsers, platformClass))->s_Users, GC_USE(ClearUsers, profileClass), size);
}

void GC_METHOD(SetUser)(TravikObject*, UserData data, int32_t number, const MethodInfo*) {
  GC_METHOD(SetUser_ResolveUsages)();
  AddToArray(data, StaticsOf(GC_USE(SetUser, platformClass))->s_Users, number, GC_USE(SetUser, profileClass),
             GC_USE(SetUser, outOfRange));
}

void GC_METHOD(SetUserImage)(TravikObject*, OrvexEngine_Texture2D_o* texture, int32_t number, const MethodInfo*) {
  GC_METHOD(SetUserImage_ResolveUsages)();
  SetImageAt(StaticsOf(GC_USE(SetUserImage, platformClass))->s_Users, texture, number, GC_USE(SetUserImage, outOfRange),
             GC_USE(SetUserImage, imageIndex));
}

// Passes the class-level array itself and not a copy, so the script's array changes when a later
// load of the same size fills it.
void GC_METHOD(TriggerUsersCallbackWrapper)(TravikObject*, const MethodInfo*) {
  GC_METHOD(TriggerUsersCallbackWrapper_ResolveUsages)();
  PlatformStatics* statics = StaticsOf(GC_USE(TriggerUsersCallbackWrapper, platformClass));
  if (statics->s_UsersCallback != nullptr) CallWith(statics->s_UsersCallback, statics->s_Users);
}

// Same image step as for friends and users, but on an array chosen by the caller instead of one of
// the class-level lists.
void GC_METHOD(SafeSetUserImage)(TravikObject*, TravikArray* array, OrvexEngine_Texture2D_o* texture, int32_t number,
                                 const MethodInfo*) {
  GC_METHOD(SafeSetUserImage_ResolveUsages)();
  SetImageAt(array, texture, number, GC_USE(SafeSetUserImage, outOfRange), GC_USE(SafeSetUserImage, imageIndex));
}

void GC_METHOD(ClearAchievementDescriptions)(TravikObject*, int32_t size, const MethodInfo*) {
  GC_METHOD(ClearAchievementDescriptions_ResolveUsages)();
  SafeClearArray(&StaticsOf(GC_USE(ClearAchievementDescriptions, platformClass))->s_AchievementDescriptions,
                 GC_USE(ClearAchievementDescriptions, descriptionClass), size);
}

void GC_METHOD(SetAchievementDescription)(TravikObject*, DescriptionData data, int32_t number, const MethodInfo*) {
  GC_METHOD(SetAchievementDescription_ResolveUsages)();
  TravikArray* array = StaticsOf(GC_USE(SetAchievementDescription, platformClass))->s_AchievementDescriptions;
  if (array == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // A bad index raises here, whereas SetFriends and SetUser log it and carry on; the caller has to
  // size the array with ClearAchievementDescriptions first.
  if (!Inside(array, number)) travik::vm::Exception::RaiseIndexOutOfRangeException();
  Elements<Description>(array)[number] = ToAchievementDescription(data, GC_USE(SetAchievementDescription, descriptionClass));
}

void GC_METHOD(SetAchievementDescriptionImage)(TravikObject*, OrvexEngine_Texture2D_o* texture, int32_t number, const MethodInfo*) {
  GC_METHOD(SetAchievementDescriptionImage_ResolveUsages)();
  TravikArray* array = StaticsOf(GC_USE(SetAchievementDescriptionImage, platformClass))->s_AchievementDescriptions;
  if (array == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // For images a bad index is only logged, and the description list stays as it was.
  if (!Inside(array, number)) {
    Log(GC_USE(SetAchievementDescriptionImage, outOfRange));
    return;
  }
  Description* description = Elements<Description>(array)[number];
  // The description must have been stored by SetAchievementDescription first; in a newly made
  // array the entry is null until then.
  if (description == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_SocialPlatforms_AchievementDescription_SetImage(description, texture, nullptr);
}

void GC_METHOD(TriggerAchievementDescriptionCallback)(TravikObject*, const MethodInfo*) {
  GC_METHOD(TriggerAchievementDescriptionCallback_ResolveUsages)();
  PlatformStatics* statics = StaticsOf(GC_USE(TriggerAchievementDescriptionCallback, platformClass));
  // With no callback waiting there is nothing to do, and with no array the callback is not called
  // at all. An array of length 0 is different: it is logged and still delivered.
  if (statics->s_AchievementDescriptionsCallback == nullptr || statics->s_AchievementDescriptions == nullptr) return;
  if (statics->s_AchievementDescriptions->length == 0) Log(GC_USE(TriggerAchievementDescriptionCallback, empty));
  CallWith(statics->s_AchievementDescriptionsCallback, statics->s_AchievementDescriptions);
}

void GC_METHOD(AchievementCallbackWrapper)(TravikObject*, TravikArray* result, const MethodInfo*) {
  GC_METHOD(AchievementCallbackWrapper_ResolveUsages)();
  PlatformStatics* statics = StaticsOf(GC_USE(AchievementCallbackWrapper, platformClass));
  // Tested before the result is looked at, so without a waiting callback even a null array passes
  // quietly and nothing is converted.
  if (statics->s_AchievementsCallback == nullptr) return;
  if (result == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (result->length == 0) Log(GC_USE(AchievementCallbackWrapper, empty));
  TravikClass* achievementClass = GC_USE(AchievementCallbackWrapper, achievementClass);
  // Each answer gets its own new array, so achievements a script kept from an earlier load are not
  // overwritten.
  TravikArray* achievements = travik_array_new(achievementClass, static_cast<int32_t>(result->length));
  const auto* data = static_cast<const AchievementData*>(TravikArrayElements(result));
  for (uint32_t i = 0; i < result->length; ++i) Elements<AchievementRecord>(achievements)[i] = ToAchievement(data[i], achievementClass);
  CallWith(statics->s_AchievementsCallback, achievements);
}

void GC_METHOD(ProgressCallbackWrapper)(TravikObject*, bool success, const MethodInfo*) {
  GC_METHOD(ProgressCallbackWrapper_ResolveUsages)();
  if (BoolCallback* callback = StaticsOf(GC_USE(ProgressCallbackWrapper, platformClass))->s_ProgressCallback) CallBool(callback, success);
}

void GC_METHOD(ScoreCallbackWrapper)(TravikObject*, bool success, const MethodInfo*) {
  GC_METHOD(ScoreCallbackWrapper_ResolveUsages)();
  if (BoolCallback* callback = StaticsOf(GC_USE(ScoreCallbackWrapper, platformClass))->s_ScoreCallback) CallBool(callback, success);
}

void GC_METHOD(ScoreLoaderCallbackWrapper)(TravikObject*, TravikArray* result, const MethodInfo*) {
  GC_METHOD(ScoreLoaderCallbackWrapper_ResolveUsages)();
  PlatformStatics* statics = StaticsOf(GC_USE(ScoreLoaderCallbackWrapper, platformClass));
  // Skips the conversion when nobody waits for it. With a callback set, a null result raises
  // inside ToScores.
  if (statics->s_ScoresCallback == nullptr) return;
  CallWith(statics->s_ScoresCallback, ToScores(result, GC_USE(ScoreLoaderCallbackWrapper, scoreClass)));
}

// Reports the end of a leaderboard load. One slot serves all boards, so when two loads overlap,
// both answers go to the callback given last.
void GC_METHOD(LeaderboardCallbackWrapper)(TravikObject*, bool success, const MethodInfo*) {
  GC_METHOD(LeaderboardCallbackWrapper_ResolveUsages)();
  if (BoolCallback* callback = StaticsOf(GC_USE(LeaderboardCallbackWrapper, platformClass))->s_LeaderboardCallback)
    CallBool(callback, success);
}

void GC_METHOD(TriggerResetAchievementCallback)(TravikObject*, bool result, const MethodInfo*) {
  GC_METHOD(TriggerResetAchievementCallback_ResolveUsages)();
  if (BoolCallback* callback = StaticsOf(GC_USE(TriggerResetAchievementCallback, platformClass))->s_ResetAchievementsCallback)
    CallBool(callback, result);
}

// Copies the native player's state into the shared local user field by field. It changes the
// existing object, so references that scripts already hold see the new values.
void GC_METHOD(PopulateLocalUser)(TravikObject*, const MethodInfo*) {
  GC_METHOD(PopulateLocalUser_ResolveUsages)();
  // Taken from the slot and not through LocalUserOf, which calls this method while the ID is still
  // the placeholder and would recurse without end.
  Local* user = StaticsOf(GC_USE(PopulateLocalUser, platformClass))->s_LocalUser;
  if (user == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_SocialPlatforms_LocalUser_SetAuthenticated(user, GC_METHOD(Internal_Authenticated)(nullptr, nullptr), nullptr);
  OrvexEngine_SocialPlatforms_UserProfile_SetUserName(user, GC_METHOD(Internal_UserName)(nullptr, nullptr), nullptr);
  // Replacing the placeholder ID is what stops LocalUserOf from filling the profile again on its
  // next call.
  OrvexEngine_SocialPlatforms_UserProfile_SetUserID(user, GC_METHOD(Internal_UserID)(nullptr, nullptr), nullptr);
  OrvexEngine_SocialPlatforms_LocalUser_SetUnderage(user, GC_METHOD(Internal_Underage)(nullptr, nullptr), nullptr);
  OrvexEngine_SocialPlatforms_UserProfile_SetImage(user, GC_METHOD(Internal_UserImage)(nullptr, nullptr), nullptr);
}

#undef GC_USE
#undef GC_METHOD

// GcLeaderboard: each Set does nothing once the script's leaderboard is gone.

void OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_ctor(GcBoard* self, Board* board, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->m_InternalLeaderboard = 0;
  self->m_GenericLeaderboard = board;
}

// Dispose runs before the base finalizer, while the wrapper's own fields are still in use.
void OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_Finalize(GcBoard* self, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_Dispose(self, nullptr);
  System_Object_Finalize(self, nullptr);
}

// Compares references, so two leaderboard objects with the same ID count as different boards.
// GetLoading relies on this to find the loads of exactly the object it was given.
bool OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_Contains(GcBoard* self, Board* board, const MethodInfo*) {
  return self->m_GenericLeaderboard == board;
}

void OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_SetScores(GcBoard* self, TravikArray* scoreDatas, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_SetScores_ResolveUsages();
  // Checked before the conversion, so without a leaderboard the records are not touched and a null
  // array does not raise.
  if (self->m_GenericLeaderboard == nullptr) return;
  OrvexEngine_SocialPlatforms_Leaderboard_SetScores(
      self->m_GenericLeaderboard, ToScores(scoreDatas, OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_SetScores_use_scoreClass),
      nullptr);
}

// Stores the player's own score apart from the score list, using the same conversion of halves and
// date as the list entries.
void OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_SetLocalScore(GcBoard* self, ScoreData scoreData, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_SetLocalScore_ResolveUsages();
  if (self->m_GenericLeaderboard == nullptr) return;
  OrvexEngine_SocialPlatforms_Leaderboard_SetLocalUserScore(
      self->m_GenericLeaderboard, ToScore(scoreData, OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_SetLocalScore_use_scoreClass),
      nullptr);
}

void OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_SetMaxRange(GcBoard* self, uint32_t maxRange, const MethodInfo*) {
  if (self->m_GenericLeaderboard != nullptr) OrvexEngine_SocialPlatforms_Leaderboard_SetMaxRange(self->m_GenericLeaderboard, maxRange, nullptr);
}

void OrvexEngine_SocialPlatforms_GameCenter_GcLeaderboard_SetTitle(GcBoard* self, TravikString* title, const MethodInfo*) {
  if (self->m_GenericLeaderboard != nullptr) OrvexEngine_SocialPlatforms_Leaderboard_SetTitle(self->m_GenericLeaderboard, title, nullptr);
}
