#include "Runtime/iOS/GameCenterBindings.h"

#include <string>
#include <vector>

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/iOS/GameCenter.h"

namespace {

std::string Text(ScriptingStringPtr string) {
  return string != nullptr ? std::string(ScriptingStringToStdString(string).c_str()) : std::string();
}

std::vector<std::string> Texts(ScriptingArrayPtr array) {
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
    texts.push_back(Text(ScriptingArrayGetStringAt(array, static_cast<int>(i))));
  return texts;
}

void*& HandleField(ScriptingObjectPtr self) { return reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle; }

// The domain the service's threads attach to, taken on the main thread when the hooks are installed.
void* gDomain = nullptr;

// A static method of the managed GameCenterPlatform by name, with at most one int argument.
void InvokeGameCenterMethod(const char* method, const int32_t* argument) {
  ScopedThreadAttach attach(gDomain);
  ScriptingClassPtr klass = GetCoreScriptingClasses().gameCenterPlatform;
  if (klass == nullptr) return;
  ScriptingMethodPtr found = ScriptingClassFindMethod(klass, method, argument != nullptr ? 1 : 0);
  if (found == nullptr) return;
  ScriptingInvocation invocation(found);
  if (argument != nullptr) invocation.arguments.AddInt(*argument);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

void Invoke(const char* method) { InvokeGameCenterMethod(method, nullptr); }
void InvokeInt(const char* method, int32_t value) { InvokeGameCenterMethod(method, &value); }

}  // namespace

void GameCenterPlatform_CUSTOM_Internal_Authenticate() { GameCenter::Authenticate(); }
bool GameCenterPlatform_CUSTOM_Internal_Authenticated() { return GameCenter::IsAuthenticated(); }
ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserName() { return ScriptingStringNew(GameCenter::GetUserName().c_str()); }
ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserID() { return ScriptingStringNew(GameCenter::GetUserID().c_str()); }
bool GameCenterPlatform_CUSTOM_Internal_Underage() { return GameCenter::IsUnderage(); }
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

// A second load replaces the record of the first, which is freed.
void GcLeaderboard_CUSTOM_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr category, int32_t from,
                                              int32_t count, int32_t playerScope, int32_t timeScope) {
  if (self == nullptr) RaiseNullException("GetRef");
  GcLeaderboardNative::Dispose(static_cast<GcLeaderboardNative*>(HandleField(self)));
  HandleField(self) = GcLeaderboardNative::LoadScores(reinterpret_cast<ScriptingObject*>(self), Text(category), from, count, playerScope, timeScope);
}

void GcLeaderboard_CUSTOM_Internal_LoadScoresWithUsers(ScriptingObjectPtr self, ScriptingStringPtr category,
                                                       int32_t timeScope, ScriptingArrayPtr userIDs) {
  if (self == nullptr) RaiseNullException("GetRef");
  GcLeaderboardNative::Dispose(static_cast<GcLeaderboardNative*>(HandleField(self)));
  HandleField(self) = GcLeaderboardNative::LoadScoresWithUsers(reinterpret_cast<ScriptingObject*>(self), Text(category), timeScope, Texts(userIDs));
}

bool GcLeaderboard_CUSTOM_Loading(ScriptingObjectPtr self) {
  auto* record = self != nullptr ? static_cast<GcLeaderboardNative*>(HandleField(self)) : nullptr;
  return record != nullptr && record->IsLoading();
}

void GcLeaderboard_CUSTOM_Dispose(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  GcLeaderboardNative::Dispose(static_cast<GcLeaderboardNative*>(HandleField(self)));
  HandleField(self) = nullptr;
}

void ConnectGameCenterToScripting() {
  gDomain = ScriptingDomainGet();
  GameCenterScriptingHooks hooks;
  hooks.invoke = &Invoke;
  hooks.invokeInt = &InvokeInt;
  SetGameCenterScriptingHooks(hooks);
}

void DisconnectGameCenterFromScripting() { SetGameCenterScriptingHooks({}); }

namespace {

const InternalCallEntry kGameCenterCalls[] = {
#include "Runtime/iOS/GameCenterBindings.inc"
};
const InternalCallRegistrationUnit gGameCenterCalls(kGameCenterCalls,
                                                    {&ConnectGameCenterToScripting, &DisconnectGameCenterFromScripting});

}  // namespace
