// The bodies of the test GameCenterPlatform's answers: each records its call.
#include <string>

#include "BridgeEngine.h"
#include "BridgeScriptState.h"

namespace {
// Appends one entry to the list shared with the tests: the fixed prefix, the method name, then the
// argument. A caller with an argument ends the method name with a space, so FriendsCallbackWrapper
// with result 1 records "GameCenterPlatform.FriendsCallbackWrapper 1". Entries keep call order,
// and nothing here clears them.
void RecordCall(const char* method, const std::string& argument = "") {
  bridge_test::g_ScriptCalls.push_back(std::string("GameCenterPlatform.") + method + argument);
}
}  // namespace

void OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_AuthenticateCallbackWrapper(TravikObject*, int32_t result,
                                                                                           const MethodInfo*) {
  RecordCall("AuthenticateCallbackWrapper ", std::to_string(result));
}
void OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_FriendsCallbackWrapper(TravikObject*, int32_t result,
                                                                                      const MethodInfo*) {
  RecordCall("FriendsCallbackWrapper ", std::to_string(result));
}
// The size is only recorded; no user array is made or emptied.
void OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_ClearUsers(TravikObject*, int32_t size, const MethodInfo*) {
  RecordCall("ClearUsers ", std::to_string(size));
}
// With no argument and no space after the name, the entry is exactly
// "GameCenterPlatform.TriggerUsersCallbackWrapper".
void OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_TriggerUsersCallbackWrapper(TravikObject*, const MethodInfo*) {
  RecordCall("TriggerUsersCallbackWrapper");
}
void OrvexEngine_SocialPlatforms_GameCenter_GameCenterPlatform_ScoreCallbackWrapper(TravikObject*, int32_t result,
                                                                                    const MethodInfo*) {
  RecordCall("ScoreCallbackWrapper ", std::to_string(result));
}
