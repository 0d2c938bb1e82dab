#pragma once
// The natives of the scripts' Game Center platform (GameCenterPlatform and GcLeaderboard) over
// Runtime/iOS/GameCenter.h, and the hooks through which its answers reach the managed GameCenterPlatform:
// its static methods by name, called on the calling thread attached to the runtime for the call, with
// the platform's records, lists and images as managed records, arrays and textures.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

void GameCenterPlatform_CUSTOM_Internal_Authenticate();
bool GameCenterPlatform_CUSTOM_Internal_Authenticated();
ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserName();
ScriptingStringPtr GameCenterPlatform_CUSTOM_Internal_UserID();
bool GameCenterPlatform_CUSTOM_Internal_Underage();
// The texture of the local player's photo (or of the blank default image), the same one while the image is.
ScriptingObjectPtr GameCenterPlatform_CUSTOM_Internal_UserImage();
void GameCenterPlatform_CUSTOM_Internal_LoadFriends();
void GameCenterPlatform_CUSTOM_Internal_LoadAchievementDescriptions();
void GameCenterPlatform_CUSTOM_Internal_LoadAchievements();
void GameCenterPlatform_CUSTOM_Internal_ReportProgress(ScriptingStringPtr identifier, double progress);
void GameCenterPlatform_CUSTOM_Internal_ReportScore(int64_t score, ScriptingStringPtr category);
void GameCenterPlatform_CUSTOM_Internal_LoadScores(ScriptingStringPtr category);
void GameCenterPlatform_CUSTOM_Internal_LoadUsers(ScriptingArrayPtr userIDs);
void GameCenterPlatform_CUSTOM_Internal_ResetAllAchievements();
void GameCenterPlatform_CUSTOM_Internal_ShowDefaultAchievementBanner(bool show);
void GameCenterPlatform_CUSTOM_Internal_ShowAchievementsUI();
void GameCenterPlatform_CUSTOM_Internal_ShowLeaderboardUI();
void GameCenterPlatform_CUSTOM_Internal_ShowSpecificLeaderboardUI(ScriptingStringPtr identifier, int32_t timeScope);
// The leaderboard's native record lives in its first field from its first load to Dispose.
void GcLeaderboard_CUSTOM_Internal_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr category, int32_t from,
                                              int32_t count, int32_t playerScope, int32_t timeScope);
void GcLeaderboard_CUSTOM_Internal_LoadScoresWithUsers(ScriptingObjectPtr self, ScriptingStringPtr category,
                                                       int32_t timeScope, ScriptingArrayPtr userIDs);
bool GcLeaderboard_CUSTOM_Loading(ScriptingObjectPtr self);
void GcLeaderboard_CUSTOM_Dispose(ScriptingObjectPtr self);

// The bridge's side of the platform's hooks, installed while the runtime runs (tests call them too).
void ConnectGameCenterToScripting();
void DisconnectGameCenterFromScripting();
