/*
 * Connects the native Game Center code with managed scripts in both directions. Script calls enter
 * through the CUSTOM functions, which convert managed strings and arrays and forward to GameCenter
 * or GcLeaderboardNative. Answers leave through the hooks that ConnectGameCenterToScripting
 * installs: each attaches the calling thread to the runtime, builds the managed values it needs,
 * finds the target method by name and parameter count, and invokes it. When a class or method is
 * missing, the call ends quietly. Connecting has to come before the first hook call, because it
 * records the domain that threads attach to.
 */
#include "Runtime/iOS/GameCenterBindings.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/iOS/GameCenter.h"

namespace {

// A null managed string becomes an empty one, so the native side needs no null test. The copy goes
// through a C string and so ends at the first zero character.
std::string Text(ScriptingStringPtr string) {
  return string != nullptr ? std::string(ScriptingStringToStdString(string).c_str()) : std::string();
}

std::vector<std::string> Texts(ScriptingArrayPtr array) {
  std::vector<std::string> texts;
  // Null elements become empty strings instead of being skipped, which keeps the count and
  // positions of the managed array.
  for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
    texts.push_back(Text(ScriptingArrayGetStringAt(array, static_cast<int>(i))));
  return texts;
}

// Returns the slot itself, so callers read the native record and store a new one through the same
// expression. The cast holds only for objects laid out like ScriptingHandleObject.
void*& HandleField(ScriptingObjectPtr self) { return reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle; }

// The domain the service's threads attach to, taken on the main thread when the hooks are installed.
void* gDomain = nullptr;

// A static method of the managed GameCenterPlatform by name, with at most one int argument.
void InvokeGameCenterMethod(const char* method, const int32_t* argument) {
  // Has to precede the first runtime call, because completions arrive on the service's threads.
  ScopedThreadAttach attach(gDomain);
  ScriptingClassPtr klass = GetCoreScriptingClasses().gameCenterPlatform;
  if (klass == nullptr) return;
  // The argument pointer also selects the method: null looks for one without parameters, anything
  // else for one with a single parameter.
  ScriptingMethodPtr found = ScriptingClassFindMethod(klass, method, argument != nullptr ? 1 : 0);
  if (found == nullptr) return;
  ScriptingInvocation invocation(found);
  if (argument != nullptr) invocation.arguments.AddInt(*argument);
  // An exception thrown by the script's method lands in this local and goes no further, so the
  // native caller carries on with its next step.
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

void Invoke(const char* method) { InvokeGameCenterMethod(method, nullptr); }
// The address of a parameter is enough here, since the method has run by the time the call
// returns.
void InvokeInt(const char* method, int32_t value) { InvokeGameCenterMethod(method, &value); }

// The managed records, laid out as the engine assembly declares them: each field at its natural
// alignment, a reference one machine word. They live on the caller's stack for the one call, which the
// runtime's stack scan keeps alive.
struct UserProfileRecord {
  // With 8-byte references the strings sit at offsets 0 and 8 and isFriend at 16; four bytes of
  // padding then put image at 24, for 32 bytes in all. Reordering a field would shift what scripts
  // read.
  ScriptingStringPtr userName;
  ScriptingStringPtr userID;
  int32_t isFriend;
  ScriptingObjectPtr image;
};
struct AchievementRecord {
  ScriptingStringPtr identifier;
  double percentCompleted;
  int32_t completed;
  int32_t hidden;
  int32_t lastReportedDate;
};
struct AchievementDescriptionRecord {
  ScriptingStringPtr identifier;
  ScriptingStringPtr title;
  // Sent as null by InvokeDescription; the picture follows separately, by index, through
  // SetAchievementDescriptionImage.
  ScriptingObjectPtr image;
  ScriptingStringPtr achievedDescription;
  ScriptingStringPtr unachievedDescription;
  int32_t hidden;
  int32_t points;
};
// With 8-byte references, date ends at byte 20 and padding moves formattedValue to 24; rank sits
// at 40 and the size rounds up to 48, which is also the step between elements in RecordArray.
struct ScoreRecord {
  ScriptingStringPtr category;
  int32_t valueLow;
  int32_t valueHigh;
  int32_t date;
  ScriptingStringPtr formattedValue;
  ScriptingStringPtr playerID;
  int32_t rank;
};

ScriptingStringPtr NewText(const std::string& text) { return ScriptingStringNew(text.c_str()); }
// An absent value becomes a null reference while a present but empty one stays an empty string, so
// scripts can tell the two apart.
ScriptingStringPtr NewText(const std::optional<std::string>& text) {
  return text ? ScriptingStringNew(text->c_str()) : nullptr;
}

// A texture of the image's size without mip maps, its photo decoded into it; the default image stays
// blank. Null when the engine's texture class is missing.
ScriptingObjectPtr NewTexture(const GameCenterImage& image) {
  ScriptingClassPtr klass = GetScriptingManager().FindClass("OrvexEngine", "Texture2D");
  if (klass == nullptr) return nullptr;
  // Picked by its four parameters, which the arguments below fill in order: width, height, format
  // and the mip map flag.
  ScriptingMethodPtr constructor = ScriptingClassFindMethod(klass, ".ctor", 4);
  if (constructor == nullptr) return nullptr;
  // The constructor is invoked explicitly below with this object as its target, so the object is
  // not ready for use before that.
  ScriptingObjectPtr texture = ScriptingObjectNew(klass);
  ScriptingInvocation invocation(constructor);
  invocation.target = texture;
  invocation.arguments.AddInt(image.width);
  invocation.arguments.AddInt(image.height);
  invocation.arguments.AddEnum(kTexFormatARGB32);
  invocation.arguments.AddBoolean(false);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
  // A texture whose constructor threw is not handed out; callers get null, as for a missing class.
  if (exception != nullptr) return nullptr;
  if (!image.IsDefault()) {
    // If no native texture stands behind the object, decoding is skipped and the object is
    // returned as it is.
    if (Texture2D* native = ScriptingObjectToNativeOrNull<Texture2D>(texture))
      LoadImageIntoTexture(*native, image.png.data(), image.png.size(), 0, false);
  }
  return texture;
}

// Creates managed strings and a texture, so the thread must already be attached. If the texture
// cannot be made, the image field is simply null.
UserProfileRecord ToRecord(const GameCenterUserProfileData& user) {
  return {NewText(user.userName), NewText(user.userID), user.isFriend, NewTexture(user.image)};
}

ScoreRecord ToRecord(const GameCenterScoreData& score) {
  return {NewText(score.leaderboardIdentifier), score.valueLow,        score.valueHigh, score.date,
          NewText(score.formattedValue),        NewText(score.playerID), score.rank};
}

// A static method of the platform with a record (or an object) and an index.
void InvokeWithIndex(const char* method, void* record, ScriptingObjectPtr object, int32_t index) {
  ScopedThreadAttach attach(gDomain);
  ScriptingClassPtr klass = GetCoreScriptingClasses().gameCenterPlatform;
  if (klass == nullptr) return;
  ScriptingMethodPtr found = ScriptingClassFindMethod(klass, method, 2);
  if (found == nullptr) return;
  ScriptingInvocation invocation(found);
  // A record takes precedence. Without one the object is passed even when it is null, as after a
  // failed NewTexture, so scripts still hear about that index.
  if (record != nullptr)
    invocation.arguments.AddStruct(record);
  else
    invocation.arguments.AddObject(object);
  invocation.arguments.AddInt(index);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

void InvokeUser(const char* method, const GameCenterUserProfileData& user, int32_t index) {
  // Attached here although InvokeWithIndex attaches as well: building the record allocates managed
  // objects before that call is reached.
  ScopedThreadAttach attach(gDomain);
  UserProfileRecord record = ToRecord(user);
  InvokeWithIndex(method, &record, nullptr, index);
}

void InvokeImage(const char* method, const GameCenterImage& image, int32_t index) {
  ScopedThreadAttach attach(gDomain);
  InvokeWithIndex(method, nullptr, NewTexture(image), index);
}

void InvokeDescription(const char* method, const GameCenterAchievementDescriptionData& d, int32_t index) {
  ScopedThreadAttach attach(gDomain);
  // Filled by position, so the null stands for the image field, third in the record.
  AchievementDescriptionRecord record = {NewText(d.identifier), NewText(d.title), nullptr, NewText(d.achievedDescription),
                                         NewText(d.unachievedDescription), d.hidden, d.points};
  InvokeWithIndex(method, &record, nullptr, index);
}

// A managed array of value records, filled by fill(element, i).
template <typename Record, typename Fill>
ScriptingArrayPtr RecordArray(ScriptingClassPtr recordClass, size_t count, Fill fill) {
  // The element size given here and the one used for addressing must agree with each other and
  // with the managed value type. A count of 0 gives an array of length zero, not null, so scripts
  // still get a call with an empty list.
  ScriptingArrayPtr array = ScriptingArrayNew(recordClass, sizeof(Record), static_cast<int>(count));
  for (size_t i = 0; i < count; ++i)
    fill(*static_cast<Record*>(ScriptingArrayElementAddress(array, static_cast<int>(i), sizeof(Record))), i);
  return array;
}

// Null only stands for a missing record class; an empty vector still yields an array. The callers
// rely on this to drop the call in the first case and make it in the second.
ScriptingArrayPtr ScoreArray(const std::vector<GameCenterScoreData>& scores) {
  ScriptingClassPtr scoreClass = GetCoreScriptingClasses().gcScoreData;
  if (scoreClass == nullptr) return nullptr;
  return RecordArray<ScoreRecord>(scoreClass, scores.size(),
                                  [&](ScoreRecord& record, size_t i) { record = ToRecord(scores[i]); });
}

// Does not attach the thread itself: its callers had to do so already to build the array.
void InvokeWithArray(const char* method, ScriptingArrayPtr array) {
  ScriptingClassPtr klass = GetCoreScriptingClasses().gameCenterPlatform;
  if (klass == nullptr || array == nullptr) return;
  ScriptingMethodPtr found = ScriptingClassFindMethod(klass, method, 1);
  if (found == nullptr) return;
  ScriptingInvocation invocation(found);
  invocation.arguments.AddArray(array);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

void InvokeAchievements(const char* method, const std::vector<GameCenterAchievementData>& achievements) {
  ScopedThreadAttach attach(gDomain);
  ScriptingClassPtr achievementClass = GetCoreScriptingClasses().gcAchievementData;
  if (achievementClass == nullptr) return;
  // The lambda may capture by reference because RecordArray runs it for each element before
  // returning.
  InvokeWithArray(method, RecordArray<AchievementRecord>(achievementClass, achievements.size(),
                                                         [&](AchievementRecord& record, size_t i) {
                                                           const GameCenterAchievementData& a = achievements[i];
                                                           record = {NewText(a.identifier), a.percentCompleted, a.completed,
                                                                     a.hidden, a.lastReportedDate};
                                                         }));
}

void InvokeScores(const char* method, const std::vector<GameCenterScoreData>& scores) {
  ScopedThreadAttach attach(gDomain);
  InvokeWithArray(method, ScoreArray(scores));
}

// The methods of the script's leaderboard load, found by name on its class.
void InvokeOnLeaderboard(ScriptingObject* leaderboard, const char* method, void (*add)(ScriptingArguments&, const void*),
                         const void* value) {
  // The value travels as an untyped pointer, and the add function supplied with it knows what it
  // points to: for arrays and strings it is the managed reference itself, for the local score and
  // the range it is the address of a local. Like InvokeWithArray, this expects an attached thread.
  auto* object = reinterpret_cast<ScriptingObjectPtr>(leaderboard);
  if (object == nullptr) return;
  // Searched on the object's own class, since these are instance methods, unlike the static ones
  // of the platform.
  ScriptingMethodPtr found = ScriptingClassFindMethod(ScriptingObjectGetClass(object), method, 1);
  if (found == nullptr) return;
  ScriptingInvocation invocation(found);
  invocation.target = object;
  add(invocation.arguments, value);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

void LeaderboardScores(ScriptingObject* leaderboard, const std::vector<GameCenterScoreData>& scores) {
  ScopedThreadAttach attach(gDomain);
  ScriptingArrayPtr array = ScoreArray(scores);
  // Without the score record class SetScores is not called at all, and the leaderboard keeps what
  // it had.
  if (array == nullptr) return;
  InvokeOnLeaderboard(leaderboard, "SetScores",
                      [](ScriptingArguments& arguments, const void* value) {
                        arguments.AddArray(static_cast<ScriptingArrayPtr>(const_cast<void*>(value)));
                      },
                      array);
}

void LeaderboardLocalScore(ScriptingObject* leaderboard, const GameCenterScoreData& score) {
  ScopedThreadAttach attach(gDomain);
  // Stays on this stack frame until the invocation has returned, which is as long as the pointer
  // passed below is used.
  ScoreRecord record = ToRecord(score);
  InvokeOnLeaderboard(leaderboard, "SetLocalScore",
                      [](ScriptingArguments& arguments, const void* value) { arguments.AddStruct(const_cast<void*>(value)); },
                      &record);
}

void LeaderboardMaxRange(ScriptingObject* leaderboard, uint32_t maxRange) {
  ScopedThreadAttach attach(gDomain);
  InvokeOnLeaderboard(leaderboard, "SetMaxRange",
                      [](ScriptingArguments& arguments, const void* value) {
                        // Only the type changes, not the 32 bits: 3000000000 travels as
                        // -1294967296 and reads as 3000000000 again when taken as unsigned.
                        arguments.AddInt(static_cast<int32_t>(*static_cast<const uint32_t*>(value)));
                      },
                      &maxRange);
}

void LeaderboardTitle(ScriptingObject* leaderboard, const std::string& title) {
  ScopedThreadAttach attach(gDomain);
  ScriptingStringPtr text = NewText(title);
  InvokeOnLeaderboard(leaderboard, "SetTitle",
                      [](ScriptingArguments& arguments, const void* value) {
                        // A managed string is an object, so it goes in as an object reference.
                        arguments.AddObject(static_cast<ScriptingObjectPtr>(const_cast<void*>(value)));
                      },
                      text);
}

}  // namespace

void GameCenterPlatform_CUSTOM_Internal_Authenticate() { GameCenter::Authenticate(); }
bool GameCenterPlatform_CUSTOM_Internal_Authenticated() { return GameCenter::IsAuthenticated(); }
// Without the service or a name the native side returns empty text, so scripts receive an empty
// string here and not null; the same holds for the user ID.
ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserName() { return ScriptingStringNew(GameCenter::GetUserName().c_str()); }
ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserID() { return ScriptingStringNew(GameCenter::GetUserID().c_str()); }
bool GameCenterPlatform_CUSTOM_Internal_Underage() { return GameCenter::IsUnderage(); }
// The local player's texture is kept while it shows the image the platform holds (and its engine texture
// lives), so every read of the profile hands out the same one.
namespace {
// Guards the kept image and its handle together, so that the two always describe the same texture.
std::mutex gUserTextureMutex;
GameCenterImage gUserTextureImage;
// Zero means that no texture is kept.
ScriptingGCHandle gUserTexture = 0;

// Compares the photo bytes themselves. Two default images count as equal, having the same size and
// no bytes.
bool SameImage(const GameCenterImage& a, const GameCenterImage& b) {
  return a.width == b.width && a.height == b.height && a.png == b.png;
}

// Zeroing the handle makes the next read build a new texture. The kept image can stay as it is,
// because it is not compared while the handle is zero.
void ForgetUserTexture() {
  std::lock_guard<std::mutex> lock(gUserTextureMutex);
  if (gUserTexture != 0) ScriptingGCHandleFree(gUserTexture);
  gUserTexture = 0;
}
}  // namespace

ScriptingObjectPtr GameCenterPlatform_CUSTOM_Internal_UserImage() {
  // Fetched before the texture lock is taken, so the queue lock inside GetUserImage has been
  // released again by then.
  const GameCenterImage image = GameCenter::GetUserImage();
  std::lock_guard<std::mutex> lock(gUserTextureMutex);
  if (gUserTexture != 0) {
    // The kept texture is reused only if the managed object, its native texture and the image it
    // was made from all still hold. A script that destroyed the texture therefore gets a new one
    // on its next read.
    ScriptingObjectPtr kept = ScriptingGCHandleGetTarget(gUserTexture);
    if (kept != nullptr && ScriptingObjectToNativeOrNull<Texture2D>(kept) != nullptr && SameImage(image, gUserTextureImage))
      return kept;
    // The old handle is given up before a replacement is made, so at most one handle is held.
    ScriptingGCHandleFree(gUserTexture);
    gUserTexture = 0;
  }
  ScriptingObjectPtr texture = NewTexture(image);
  // A failed creation leaves the handle at zero, so the next read tries again.
  if (texture != nullptr) {
    gUserTexture = ScriptingGCHandleNew(texture);
    gUserTextureImage = image;
  }
  return texture;
}
void GameCenterPlatform_CUSTOM_Internal_LoadFriends() { GameCenter::LoadFriends(); }
void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions() { GameCenter::LoadAchievementDescriptions(); }
void GameCenterPlatform_CUSTOM_Internal_LoadAchievements() { GameCenter::LoadAchievements(); }
void GameCenterPlatform_CUSTOM_Internal_ReportProgress(ScriptingStringPtr identifier, double progress) {
  GameCenter::ReportProgress(Text(identifier), progress);
}
void GameCenterPlatform_CUSTOM_Internal_ReportScore(int64_t score, ScriptingStringPtr category) {
  GameCenter::ReportScore(score, Text(category));
}
void GameCenterPlatform_CUSTOM_Internal_LoadScores(ScriptingStringPtr category) { GameCenter::LoadScores(Text(category)); }
void GameCenterPlatform_CUSTOM_Internal_LoadUsers(ScriptingArrayPtr userIDs) { GameCenter::LoadUsers(Texts(userIDs)); }
void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements() { GameCenter::ResetAllAchievements(); }
void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(bool show) {
  GameCenter::ShowDefaultAchievementBanner(show);
}
void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI() { GameCenter::ShowAchievementsUI(); }
void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI() { GameCenter::ShowLeaderboardUI(); }
void GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr identifier, int32_t timeScope) {
  GameCenter::ShowSpecificLeaderboardUI(Text(identifier), timeScope);
}

// A second load replaces the record of the first, which is freed.
void GcLeaderboard_CUSTOM_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr category, int32_t from,
                                              int32_t count, int32_t playerScope, int32_t timeScope) {
  // Raised before HandleField would read through the null reference.
  if (self == nullptr) RaiseNullException("GetRef");
  // On a first load the handle is null, and deleting null does nothing. A load still running from
  // the earlier record keeps its own share of the leaderboard.
  GcLeaderboardNative::Dispose(static_cast<GcLeaderboardNative*>(HandleField(self)));
  // Without the service this stores null, after which Loading answers false.
  HandleField(self) = GcLeaderboardNative::LoadScores(reinterpret_cast<ScriptingObject*>(self), Text(category), from, count, playerScope, timeScope);
}

void GcLeaderboard_CUSTOM_Internal_LoadScoresWithUsers(ScriptingObjectPtr self, ScriptingStringPtr category,
                                                       int32_t timeScope, ScriptingArrayPtr userIDs) {
  if (self == nullptr) RaiseNullException("GetRef");
  GcLeaderboardNative::Dispose(static_cast<GcLeaderboardNative*>(HandleField(self)));
  // The identifiers are copied into native strings here, so the load does not depend on the
  // managed array afterwards.
  HandleField(self) = GcLeaderboardNative::LoadScoresWithUsers(reinterpret_cast<ScriptingObject*>(self), Text(category), timeScope, Texts(userIDs));
}

// A null object or one without a record answers false instead of raising an exception as the load
// calls do.
bool GcLeaderboard_CUSTOM_Loading(ScriptingObjectPtr self) {
  auto* record = self != nullptr ? static_cast<GcLeaderboardNative*>(HandleField(self)) : nullptr;
  return record != nullptr && record->IsLoading();
}

void GcLeaderboard_CUSTOM_Dispose(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  GcLeaderboardNative::Dispose(static_cast<GcLeaderboardNative*>(HandleField(self)));
  // Clearing the handle lets Dispose be called again, or a new load be started, without the freed
  // record being deleted twice.
  HandleField(self) = nullptr;
}

void ConnectGameCenterToScripting() {
  // Taken before the hooks are installed, so that the first hook call already has a domain to
  // attach to.
  gDomain = ScriptingDomainGet();
  // Filled locally and installed in a single call. A hook left out of this list would stay null,
  // and the native side would skip it.
  GameCenterScriptingHooks hooks;
  hooks.invoke = &Invoke;
  hooks.invokeInt = &InvokeInt;
  hooks.invokeUser = &InvokeUser;
  hooks.invokeImage = &InvokeImage;
  hooks.invokeDescription = &InvokeDescription;
  hooks.invokeAchievements = &InvokeAchievements;
  hooks.invokeScores = &InvokeScores;
  hooks.leaderboardScores = &LeaderboardScores;
  hooks.leaderboardLocalScore = &LeaderboardLocalScore;
  hooks.leaderboardMaxRange = &LeaderboardMaxRange;
  hooks.leaderboardTitle = &LeaderboardTitle;
  SetGameCenterScriptingHooks(hooks);
}

void DisconnectGameCenterFromScripting() {
  // The empty table goes in first, so completions that arrive later find null hooks and leave
  // scripts alone; after that the kept texture's handle is freed.
  SetGameCenterScriptingHooks({});
  ForgetUserTexture();
}

namespace {

// The included list expands inside this initializer, so each of its entries has to form an
// InternalCallEntry.
const InternalCallEntry kGameCenterCalls[] = {
#include "Runtime/iOS/GameCenterBindings.inc"
};
// Built during static initialization because it is a namespace-scope object, so no code here has
// to call it. It pairs the call table with the functions that connect and disconnect the hooks.
const InternalCallRegistrationUnit gGameCenterCalls(kGameCenterCalls,
                                                    {&ConnectGameCenterToScripting, &DisconnectGameCenterFromScripting});

}  // namespace
