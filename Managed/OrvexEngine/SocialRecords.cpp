// The social records scripts read: profiles, the local user, achievements and their descriptions,
// scores and leaderboards. Each is filled by its constructor and by the setters the Game Center
// platform calls; nothing here validates what it stores.
#include "OrvexEngine.h"
#include "SocialTexts.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using namespace orvex_social;

namespace {

using Profile = OrvexEngine_SocialPlatforms_UserProfile_o;
using Local = OrvexEngine_SocialPlatforms_LocalUser_o;
using AchievementRecord = OrvexEngine_SocialPlatforms_Achievement_o;
using Description = OrvexEngine_SocialPlatforms_AchievementDescription_o;
using ScoreRecord = OrvexEngine_SocialPlatforms_Score_o;
using Board = OrvexEngine_SocialPlatforms_Leaderboard_o;

constexpr int32_t kProfileState = 3;

OrvexEngine_Texture2D_o* NewBlankTexture(TravikClass* textureClass) {
  auto* texture = reinterpret_cast<OrvexEngine_Texture2D_o*>(travik_object_new(textureClass));
  OrvexEngine_Texture2D_ctor(texture, 32, 32, nullptr);
  return texture;
}

// A text form: the elements of an object array, each by its own text form, one after another.
class TextParts {
 public:
  TextParts(TravikClass* objectClass, int32_t count)
      : m_Array(travik_array_new(objectClass, count)), m_Elements(static_cast<TravikObject**>(TravikArrayElements(m_Array))) {}
  TextParts& Add(TravikString* text) { return Add(reinterpret_cast<TravikObject*>(text)); }
  TextParts& Add(const char* text) { return Add(Text(text)); }
  TextParts& Add(TravikObject* value) {
    m_Elements[m_Next++] = value;
    return *this;
  }
  template <typename T>
  TextParts& Box(TravikClass* klass, T value) {
    return Add(travik_value_box(klass, &value));
  }
  TravikString* Join() const { return System_String_Concat_Objects(nullptr, m_Array, nullptr); }

 private:
  TravikArray* m_Array;
  TravikObject** m_Elements;
  int32_t m_Next = 0;
};

}  // namespace

// UserProfile.

void OrvexEngine_SocialPlatforms_UserProfile_ctor(Profile* self, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_UserProfile_ctor_ResolveUsages();
  System_Object_ctor(self, nullptr);
  self->m_UserName = Text(kDefaultUserName);
  self->m_ID = Text(kPlaceholderUserID);
  self->m_IsFriend = false;
  self->m_State = kProfileState;
  self->m_Image = NewBlankTexture(OrvexEngine_SocialPlatforms_UserProfile_ctor_use_textureClass);
}
void OrvexEngine_SocialPlatforms_UserProfile_ctor_All(Profile* self, TravikString* name, TravikString* id, bool isFriend,
                                                      int32_t state, OrvexEngine_Texture2D_o* image, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->m_UserName = name;
  self->m_ID = id;
  self->m_IsFriend = isFriend;
  self->m_State = state;
  self->m_Image = image;
}
TravikString* OrvexEngine_SocialPlatforms_UserProfile_get_userName(Profile* self, const MethodInfo*) { return self->m_UserName; }
TravikString* OrvexEngine_SocialPlatforms_UserProfile_get_id(Profile* self, const MethodInfo*) { return self->m_ID; }
bool OrvexEngine_SocialPlatforms_UserProfile_get_isFriend(Profile* self, const MethodInfo*) { return self->m_IsFriend; }
int32_t OrvexEngine_SocialPlatforms_UserProfile_get_state(Profile* self, const MethodInfo*) { return self->m_State; }
OrvexEngine_Texture2D_o* OrvexEngine_SocialPlatforms_UserProfile_get_image(Profile* self, const MethodInfo*) { return self->m_Image; }
void OrvexEngine_SocialPlatforms_UserProfile_SetUserName(Profile* self, TravikString* name, const MethodInfo*) { self->m_UserName = name; }
void OrvexEngine_SocialPlatforms_UserProfile_SetUserID(Profile* self, TravikString* id, const MethodInfo*) { self->m_ID = id; }
void OrvexEngine_SocialPlatforms_UserProfile_SetImage(Profile* self, OrvexEngine_Texture2D_o* image, const MethodInfo*) {
  self->m_Image = image;
}

// LocalUser.

void OrvexEngine_SocialPlatforms_LocalUser_ctor(Local* self, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_LocalUser_ctor_ResolveUsages();
  OrvexEngine_SocialPlatforms_UserProfile_ctor(self, nullptr);
  self->m_Friends = travik_array_new(OrvexEngine_SocialPlatforms_LocalUser_ctor_use_profileClass, 0);
  self->m_Authenticated = false;
  self->m_Underage = false;
}
TravikArray* OrvexEngine_SocialPlatforms_LocalUser_get_friends(Local* self, const MethodInfo*) { return self->m_Friends; }
bool OrvexEngine_SocialPlatforms_LocalUser_get_authenticated(Local* self, const MethodInfo*) { return self->m_Authenticated; }
bool OrvexEngine_SocialPlatforms_LocalUser_get_underage(Local* self, const MethodInfo*) { return self->m_Underage; }
void OrvexEngine_SocialPlatforms_LocalUser_SetFriends(Local* self, TravikArray* friends, const MethodInfo*) { self->m_Friends = friends; }
void OrvexEngine_SocialPlatforms_LocalUser_SetAuthenticated(Local* self, bool value, const MethodInfo*) { self->m_Authenticated = value; }
void OrvexEngine_SocialPlatforms_LocalUser_SetUnderage(Local* self, bool value, const MethodInfo*) { self->m_Underage = value; }

// Achievement.

void OrvexEngine_SocialPlatforms_Achievement_ctor(AchievementRecord* self, TravikString* id, double percentCompleted, bool completed,
                                                  bool hidden, System_DateTime_t lastReportedDate, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->m_Id = id;
  self->m_PercentCompleted = percentCompleted;
  self->m_Completed = completed;
  self->m_Hidden = hidden;
  self->m_LastReportedDate = lastReportedDate;
}
void OrvexEngine_SocialPlatforms_Achievement_ctor_Percent(AchievementRecord* self, TravikString* id, double percent, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_Achievement_ctor(self, id, percent, false, false, System_DateTime_t{0, 0}, nullptr);
}
void OrvexEngine_SocialPlatforms_Achievement_ctor_Default(AchievementRecord* self, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_Achievement_ctor_Percent(self, Text(kDefaultAchievementID), 0.0, nullptr);
}
TravikString* OrvexEngine_SocialPlatforms_Achievement_get_id(AchievementRecord* self, const MethodInfo*) { return self->m_Id; }
void OrvexEngine_SocialPlatforms_Achievement_set_id(AchievementRecord* self, TravikString* value, const MethodInfo*) { self->m_Id = value; }
double OrvexEngine_SocialPlatforms_Achievement_get_percentCompleted(AchievementRecord* self, const MethodInfo*) {
  return self->m_PercentCompleted;
}
void OrvexEngine_SocialPlatforms_Achievement_set_percentCompleted(AchievementRecord* self, double value, const MethodInfo*) {
  self->m_PercentCompleted = value;
}
bool OrvexEngine_SocialPlatforms_Achievement_get_completed(AchievementRecord* self, const MethodInfo*) { return self->m_Completed; }
bool OrvexEngine_SocialPlatforms_Achievement_get_hidden(AchievementRecord* self, const MethodInfo*) { return self->m_Hidden; }
System_DateTime_t OrvexEngine_SocialPlatforms_Achievement_get_lastReportedDate(AchievementRecord* self, const MethodInfo*) {
  return self->m_LastReportedDate;
}

// AchievementDescription.

void OrvexEngine_SocialPlatforms_AchievementDescription_ctor(Description* self, TravikString* id, TravikString* title,
                                                             OrvexEngine_Texture2D_o* image, TravikString* achievedDescription,
                                                             TravikString* unachievedDescription, bool hidden, int32_t points,
                                                             const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->m_Id = id;
  self->m_Title = title;
  self->m_Image = image;
  self->m_AchievedDescription = achievedDescription;
  self->m_UnachievedDescription = unachievedDescription;
  self->m_Hidden = hidden;
  self->m_Points = points;
}
TravikString* OrvexEngine_SocialPlatforms_AchievementDescription_get_id(Description* self, const MethodInfo*) { return self->m_Id; }
void OrvexEngine_SocialPlatforms_AchievementDescription_set_id(Description* self, TravikString* value, const MethodInfo*) {
  self->m_Id = value;
}
TravikString* OrvexEngine_SocialPlatforms_AchievementDescription_get_title(Description* self, const MethodInfo*) { return self->m_Title; }
OrvexEngine_Texture2D_o* OrvexEngine_SocialPlatforms_AchievementDescription_get_image(Description* self, const MethodInfo*) {
  return self->m_Image;
}
TravikString* OrvexEngine_SocialPlatforms_AchievementDescription_get_achievedDescription(Description* self, const MethodInfo*) {
  return self->m_AchievedDescription;
}
TravikString* OrvexEngine_SocialPlatforms_AchievementDescription_get_unachievedDescription(Description* self, const MethodInfo*) {
  return self->m_UnachievedDescription;
}
bool OrvexEngine_SocialPlatforms_AchievementDescription_get_hidden(Description* self, const MethodInfo*) { return self->m_Hidden; }
int32_t OrvexEngine_SocialPlatforms_AchievementDescription_get_points(Description* self, const MethodInfo*) { return self->m_Points; }
void OrvexEngine_SocialPlatforms_AchievementDescription_SetImage(Description* self, OrvexEngine_Texture2D_o* image, const MethodInfo*) {
  self->m_Image = image;
}

// Score.

void OrvexEngine_SocialPlatforms_Score_ctor(ScoreRecord* self, TravikString* leaderboardID, int64_t value, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_Score_ctor_All(self, leaderboardID, value, Text(kPlaceholderUserID),
                                             System_DateTime_get_Now(nullptr, nullptr), Text(""), -1, nullptr);
}
void OrvexEngine_SocialPlatforms_Score_ctor_All(ScoreRecord* self, TravikString* leaderboardID, int64_t value, TravikString* userID,
                                                System_DateTime_t date, TravikString* formattedValue, int32_t rank, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  self->m_LeaderboardID = leaderboardID;
  self->m_Value = value;
  self->m_UserID = userID;
  self->m_Date = date;
  self->m_FormattedValue = formattedValue;
  self->m_Rank = rank;
}
TravikString* OrvexEngine_SocialPlatforms_Score_get_leaderboardID(ScoreRecord* self, const MethodInfo*) { return self->m_LeaderboardID; }
void OrvexEngine_SocialPlatforms_Score_set_leaderboardID(ScoreRecord* self, TravikString* value, const MethodInfo*) {
  self->m_LeaderboardID = value;
}
int64_t OrvexEngine_SocialPlatforms_Score_get_value(ScoreRecord* self, const MethodInfo*) { return self->m_Value; }
void OrvexEngine_SocialPlatforms_Score_set_value(ScoreRecord* self, int64_t value, const MethodInfo*) { self->m_Value = value; }
System_DateTime_t OrvexEngine_SocialPlatforms_Score_get_date(ScoreRecord* self, const MethodInfo*) { return self->m_Date; }
TravikString* OrvexEngine_SocialPlatforms_Score_get_formattedValue(ScoreRecord* self, const MethodInfo*) { return self->m_FormattedValue; }
TravikString* OrvexEngine_SocialPlatforms_Score_get_userID(ScoreRecord* self, const MethodInfo*) { return self->m_UserID; }
int32_t OrvexEngine_SocialPlatforms_Score_get_rank(ScoreRecord* self, const MethodInfo*) { return self->m_Rank; }

// Leaderboard.

void OrvexEngine_SocialPlatforms_Leaderboard_ctor(Board* self, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_Leaderboard_ctor_ResolveUsages();
  System_Object_ctor(self, nullptr);
  auto* local = reinterpret_cast<ScoreRecord*>(travik_object_new(OrvexEngine_SocialPlatforms_Leaderboard_ctor_use_scoreClass));
  OrvexEngine_SocialPlatforms_Score_ctor(local, Text(kDefaultLeaderboardText), 0, nullptr);
  self->m_Loading = false;
  self->m_LocalUserScore = local;
  self->m_MaxRange = 0;
  self->m_Scores = travik_array_new(OrvexEngine_SocialPlatforms_Leaderboard_ctor_use_scoreClass, 0);
  self->m_Title = Text(kDefaultLeaderboardText);
  self->m_UserIDs = travik_array_new(OrvexEngine_SocialPlatforms_Leaderboard_ctor_use_stringClass, 0);
  self->m_Id = Text(kDefaultLeaderboardText);
  self->m_UserScope = 0;
  self->m_Range = {1, 10};
  self->m_TimeScope = 2;
}
TravikString* OrvexEngine_SocialPlatforms_Leaderboard_get_id(Board* self, const MethodInfo*) { return self->m_Id; }
void OrvexEngine_SocialPlatforms_Leaderboard_set_id(Board* self, TravikString* value, const MethodInfo*) { self->m_Id = value; }
int32_t OrvexEngine_SocialPlatforms_Leaderboard_get_userScope(Board* self, const MethodInfo*) { return self->m_UserScope; }
void OrvexEngine_SocialPlatforms_Leaderboard_set_userScope(Board* self, int32_t value, const MethodInfo*) { self->m_UserScope = value; }
OrvexEngine_SocialPlatforms_Range_t OrvexEngine_SocialPlatforms_Leaderboard_get_range(Board* self, const MethodInfo*) {
  return self->m_Range;
}
void OrvexEngine_SocialPlatforms_Leaderboard_set_range(Board* self, OrvexEngine_SocialPlatforms_Range_t value, const MethodInfo*) {
  self->m_Range = value;
}
int32_t OrvexEngine_SocialPlatforms_Leaderboard_get_timeScope(Board* self, const MethodInfo*) { return self->m_TimeScope; }
void OrvexEngine_SocialPlatforms_Leaderboard_set_timeScope(Board* self, int32_t value, const MethodInfo*) { self->m_TimeScope = value; }
TravikObject* OrvexEngine_SocialPlatforms_Leaderboard_get_localUserScore(Board* self, const MethodInfo*) {
  return self->m_LocalUserScore;
}
uint32_t OrvexEngine_SocialPlatforms_Leaderboard_get_maxRange(Board* self, const MethodInfo*) { return self->m_MaxRange; }
TravikArray* OrvexEngine_SocialPlatforms_Leaderboard_get_scores(Board* self, const MethodInfo*) { return self->m_Scores; }
TravikString* OrvexEngine_SocialPlatforms_Leaderboard_get_title(Board* self, const MethodInfo*) { return self->m_Title; }
void OrvexEngine_SocialPlatforms_Leaderboard_SetLocalUserScore(Board* self, TravikObject* score, const MethodInfo*) {
  self->m_LocalUserScore = score;
}
void OrvexEngine_SocialPlatforms_Leaderboard_SetMaxRange(Board* self, uint32_t maxRange, const MethodInfo*) { self->m_MaxRange = maxRange; }
void OrvexEngine_SocialPlatforms_Leaderboard_SetScores(Board* self, TravikArray* scores, const MethodInfo*) { self->m_Scores = scores; }
void OrvexEngine_SocialPlatforms_Leaderboard_SetTitle(Board* self, TravikString* title, const MethodInfo*) { self->m_Title = title; }
void OrvexEngine_SocialPlatforms_Leaderboard_SetUserFilter(Board* self, TravikArray* userIDs, const MethodInfo*) {
  self->m_UserIDs = userIDs;
}
TravikArray* OrvexEngine_SocialPlatforms_Leaderboard_GetUserFilter(Board* self, const MethodInfo*) { return self->m_UserIDs; }

void OrvexEngine_SocialPlatforms_Range_ctor(OrvexEngine_SocialPlatforms_Range_t* self, int32_t fromValue, int32_t valueCount,
                                            const MethodInfo*) {
  self->from = fromValue;
  self->count = valueCount;
}

// Text forms.

TravikString* OrvexEngine_SocialPlatforms_UserProfile_ToString(Profile* self, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_UserProfile_ToString_ResolveUsages();
  return TextParts(OrvexEngine_SocialPlatforms_UserProfile_ToString_use_objectClass, 7)
      .Add(self->m_ID).Add(kTextSeparator)
      .Add(self->m_UserName).Add(kTextSeparator)
      .Box(OrvexEngine_SocialPlatforms_UserProfile_ToString_use_boolClass, self->m_IsFriend).Add(kTextSeparator)
      .Box(OrvexEngine_SocialPlatforms_UserProfile_ToString_use_stateClass, self->m_State)
      .Join();
}

TravikString* OrvexEngine_SocialPlatforms_Achievement_ToString(AchievementRecord* self, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_Achievement_ToString_ResolveUsages();
  TravikClass* boolClass = OrvexEngine_SocialPlatforms_Achievement_ToString_use_boolClass;
  return TextParts(OrvexEngine_SocialPlatforms_Achievement_ToString_use_objectClass, 9)
      .Add(self->m_Id).Add(kTextSeparator)
      .Box(OrvexEngine_SocialPlatforms_Achievement_ToString_use_doubleClass, self->m_PercentCompleted).Add(kTextSeparator)
      .Box(boolClass, self->m_Completed).Add(kTextSeparator)
      .Box(boolClass, self->m_Hidden).Add(kTextSeparator)
      .Box(OrvexEngine_SocialPlatforms_Achievement_ToString_use_dateClass, self->m_LastReportedDate)
      .Join();
}

TravikString* OrvexEngine_SocialPlatforms_AchievementDescription_ToString(Description* self, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_AchievementDescription_ToString_ResolveUsages();
  return TextParts(OrvexEngine_SocialPlatforms_AchievementDescription_ToString_use_objectClass, 11)
      .Add(self->m_Id).Add(kTextSeparator)
      .Add(self->m_Title).Add(kTextSeparator)
      .Add(self->m_AchievedDescription).Add(kTextSeparator)
      .Add(self->m_UnachievedDescription).Add(kTextSeparator)
      .Box(OrvexEngine_SocialPlatforms_AchievementDescription_ToString_use_intClass, self->m_Points).Add(kTextSeparator)
      .Box(OrvexEngine_SocialPlatforms_AchievementDescription_ToString_use_boolClass, self->m_Hidden)
      .Join();
}

TravikString* OrvexEngine_SocialPlatforms_Score_ToString(ScoreRecord* self, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_Score_ToString_ResolveUsages();
  return TextParts(OrvexEngine_SocialPlatforms_Score_ToString_use_objectClass, 10)
      .Add("Rank ").Box(OrvexEngine_SocialPlatforms_Score_ToString_use_intClass, self->m_Rank)
      .Add(", value ").Box(OrvexEngine_SocialPlatforms_Score_ToString_use_longClass, self->m_Value)
      .Add(", leaderboard ").Add(self->m_LeaderboardID)
      .Add(", user ").Add(self->m_UserID)
      .Add(", date ").Box(OrvexEngine_SocialPlatforms_Score_ToString_use_dateClass, self->m_Date)
      .Join();
}

TravikString* OrvexEngine_SocialPlatforms_Leaderboard_ToString(Board* self, const MethodInfo*) {
  OrvexEngine_SocialPlatforms_Leaderboard_ToString_ResolveUsages();
  TravikClass* intClass = OrvexEngine_SocialPlatforms_Leaderboard_ToString_use_intClass;
  // The counts, not the contents; a list set to null has no count.
  if (self->m_Scores == nullptr || self->m_UserIDs == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return TextParts(OrvexEngine_SocialPlatforms_Leaderboard_ToString_use_objectClass, 20)
      .Add("Leaderboard ").Add(self->m_Id)
      .Add(", title ").Add(self->m_Title)
      .Add(", loading ").Box(OrvexEngine_SocialPlatforms_Leaderboard_ToString_use_boolClass, self->m_Loading)
      .Add(", range from ").Box(intClass, self->m_Range.from)
      .Add(", range count ").Box(intClass, self->m_Range.count)
      .Add(", maximum range ").Box(OrvexEngine_SocialPlatforms_Leaderboard_ToString_use_uintClass, self->m_MaxRange)
      .Add(", scores ").Box(intClass, static_cast<int32_t>(self->m_Scores->length))
      .Add(", user scope ").Box(OrvexEngine_SocialPlatforms_Leaderboard_ToString_use_userScopeClass, self->m_UserScope)
      .Add(", time scope ").Box(OrvexEngine_SocialPlatforms_Leaderboard_ToString_use_timeScopeClass, self->m_TimeScope)
      .Add(", user filter IDs ").Box(intClass, static_cast<int32_t>(self->m_UserIDs->length))
      .Join();
}
