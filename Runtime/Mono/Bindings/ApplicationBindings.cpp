/*
 * Serves script calls that write to the log, query and change application settings, and read and
 * store player preferences, converting managed strings and objects on the way in and out. The
 * getters that depend on a settings or info object fetch it anew on each call and answer false, 0
 * or an empty string when it is absent. Traffic in the other direction goes through one forwarder,
 * which scripts switch on and off and which passes engine log messages to a managed method. The
 * static table at the end ties the natives to the internal call registration.
 */
#include "Runtime/Mono/Bindings/ApplicationBindings.h"

#include <algorithm>

#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"
#include "Runtime/Foundation/Logging/CommandLine.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingThreadAttach.h"
#include "Runtime/Objects/Lifecycle/PlayerPause.h"
#include "Runtime/Settings/ApplicationInfo.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Settings/TargetFrameRate.h"

namespace {

// Where the script log calls say they come from.
constexpr const char* kScriptLogFile = "artifacts/generated/common/runtime/OrvexEngineDebugBindings.gen";
constexpr int kScriptLogLine = 37;
// This player's platform number.
constexpr int32_t kPlatformNumber = 8;
constexpr const char* kEngineVersion = "5.3.5z7";

int32_t InstanceIDOf(ScriptingObjectPtr object) {
  // A log call without a context object is reported with instance ID 0.
  return object != nullptr ? ScriptingObjectGetInstanceID(object) : 0;
}

ScriptingStringPtr NewString(const EngineString& text) { return ScriptingStringNew(text.c_str()); }

// All four preference calls that take a key go through here, so a value stored under "a@b" is
// found again under "a@b". It is also the entry that "a_b" names, since both become "a_b".
EngineString PreferenceKey(ScriptingStringPtr key) {
  EngineString text = ScriptingStringToStdString(key);
  std::replace(text.begin(), text.end(), '@', '_');
  return text;
}

}  // namespace

// The five modes share bit 0x4000 and differ in one further bit, for example 0x4100 for type 0 and
// 0x4200 for type 2. A type outside 0 to 4, such as 7, gets the same 0x204000 as type 1.
int LogModeForScriptLogType(int32_t logType) {
  switch (logType) {
    case 0:
      return 0x4100;
    case 1:
      return 0x204000;
    case 2:
      return 0x4200;
    case 3:
      return 0x4400;
    case 4:
      return 0x24000;
    default:
      return 0x204000;
  }
}

void DebugLogHandler_CUSTOM_Internal_Log(int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context) {
  // The local string owns the characters that the report below reads through c_str(). A null
  // message is logged as empty text and is not converted.
  const EngineString text = message != nullptr ? ScriptingStringToStdString(message) : EngineString();
  ReportLogMessage(text.c_str(), 0, kScriptLogFile, kScriptLogLine, LogModeForScriptLogType(logType),
                   InstanceIDOf(context), 0, nullptr);
}

void DebugLogHandler_CUSTOM_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context) {
  LogScriptingException(exception, InstanceIDOf(context), nullptr);
}

void Debug_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*, const ColorRGBAf*, float, bool) {}

bool Debug_Get_Custom_PropIsDebugBuild() {
  const BuildSettings* settings = GetBuildSettingsPtr();
  // Without build settings the build counts as a non-debug one.
  return settings != nullptr && settings->isDebugBuild;
}

void Application_CUSTOM_Quit() {
  // Only raises a flag, so the call returns to the script and the player does not stop inside it.
  // With no input manager the request is dropped.
  if (InputManager* input = GetInputManagerPtr()) input->quitRequested = true;
}

bool Application_Get_Custom_PropIsPlaying() { return IsPlaying(); }

namespace {
// Set by tests that play the game on another platform or in the editor; -1 keeps this player's own.
int32_t gPlatformOverride = -1;
int32_t gEditorOverride = -1;
}  // namespace

void SetScriptPlatformOverride(int32_t platform) { gPlatformOverride = platform; }
void SetScriptEditorOverride(int32_t inEditor) { gEditorOverride = inEditor; }

// Only a value above 0 reads as the editor, so 0 and the initial -1 both give false.
bool Application_Get_Custom_PropIsEditor() { return gEditorOverride > 0; }

// Platform number 0 can be set as an override because the test is >= 0; only negative values fall
// back to the built-in number.
int32_t Application_Get_Custom_PropPlatform() { return gPlatformOverride >= 0 ? gPlatformOverride : kPlatformNumber; }

// Tests the built-in number and ignores the override: 8 is neither 3 nor 5, so the answer stays
// false whatever platform a test has set.
bool Application_Get_Custom_PropIsWebPlayer() { return kPlatformNumber == 3 || kPlatformNumber == 5; }

void Application_Set_Custom_PropRunInBackground(bool value) {
  PlayerSettings* settings = GetPlayerSettingsPtr();
  // Setting the value it already has does nothing, so the pause state below is touched only on a
  // real change.
  if (settings == nullptr || settings->runInBackground == value) return;
  settings->runInBackground = value;
  // Switching the option on also sets the player running; switching it off leaves the current
  // pause state alone here.
  if (value) SetPlayerPause(kPlayerRunning, true);
}

bool Application_Get_Custom_PropIsHumanControllingUs() { return IsInteractiveSession(); }

ScriptingStringPtr Application_Get_Custom_PropPersistentDataPath() { return NewString(GetPersistentDataFolder()); }

ScriptingStringPtr Application_Get_Custom_PropOrvexVersion() { return ScriptingStringNew(kEngineVersion); }

ScriptingStringPtr Application_Get_Custom_PropVersion() {
  ApplicationInfo* info = GetApplicationInfo();
  return info != nullptr ? NewString(GetApplicationVersion(*info)) : ScriptingStringNew("");
}

ScriptingStringPtr Application_Get_Custom_PropBundleIdentifier() {
  ApplicationInfo* info = GetApplicationInfo();
  return info != nullptr ? NewString(GetApplicationIdentifier(*info)) : ScriptingStringNew("");
}

int32_t Application_Get_Custom_PropInstallMode() {
  ApplicationInfo* info = GetApplicationInfo();
  return info != nullptr ? GetInstallMode(*info) : 0;
}

ScriptingStringPtr Application_Get_Custom_PropCloudProjectId() {
  const PlayerSettings* settings = GetPlayerSettingsPtr();
  return settings != nullptr ? NewString(settings->cloudProjectId) : ScriptingStringNew("");
}

void Application_Set_Custom_PropTargetFrameRate(int32_t rate) { SetTargetFrameRate(rate); }

void Application_CUSTOM_SetLogCallbackDefined(bool defined) {
  auto& callbacks = GetGlobalCallbacks().LogMessageCallbacks;
  if (!defined) {
    callbacks.Unregister(&ForwardLogMessageToScripts);
    return;
  }
  // The list is searched first because a second entry would hand each message to the scripts
  // twice.
  for (uint32_t i = 0; i < callbacks.size(); ++i)
    if (callbacks[i] == &ForwardLogMessageToScripts) return;
  callbacks.Register(&ForwardLogMessageToScripts);  // a full array reports the failure and stores nothing
}

void ForwardLogMessageToScripts(const char* message, const char* stackTrace, int logType, bool isMainThread) {
  void* domain = ScriptingDomainGet();
  // Messages can be logged while scripting is not up; they are then skipped here without an error,
  // as they are when the managed method was not found.
  if (GetScriptingManagerPtr() == nullptr || domain == nullptr) return;
  ScriptingMethodPtr method = GetCoreScriptingClasses().application_CallLogCallback;
  if (method == nullptr) return;
  // Managed code runs only on attached threads: a logging thread the runtime does not know attaches for
  // the call, and one that finds no free entry skips it.
  const bool attach = ScriptingThreadCurrent() == nullptr;
  // Attaching comes before the invocation is built, and a failed attach returns at once, so there
  // is nothing to detach on that path.
  if (attach && AttachThreadToScriptingCounted(domain) == 0) return;
  ScriptingInvocation invocation(method);
  // The arguments go in the order the managed method takes them: message, stack trace, type,
  // main-thread flag. Null texts are replaced by empty ones first.
  invocation.arguments.AddString(message != nullptr ? message : "");
  invocation.arguments.AddString(stackTrace != nullptr ? stackTrace : "");
  invocation.arguments.AddInt(logType);
  invocation.arguments.AddBoolean(isMainThread);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);  // a managed callback's exception is logged by the invocation
  // Undoes only the attach made above; a thread that the runtime already knew stays attached.
  if (attach) DetachThreadFromScriptingCounted();
}

bool PlayerPrefs_CUSTOM_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value) {
  const EngineString text = ScriptingStringToStdString(value);
  // The temporary key string lives until the end of the full expression, so its c_str() stays
  // valid throughout the call. The store's own result goes back to the script.
  return PlayerPrefs::SetString(PreferenceKey(key).c_str(), text.c_str());
}

ScriptingStringPtr PlayerPrefs_CUSTOM_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue) {
  // Kept in a named local so that the fallback's characters outlive the lookup that is given a
  // pointer to them.
  const EngineString fallback = ScriptingStringToStdString(defaultValue);
  return NewString(PlayerPrefs::GetString(PreferenceKey(key).c_str(), fallback.c_str()));
}

bool PlayerPrefs_CUSTOM_HasKey(ScriptingStringPtr key) { return PlayerPrefs::HasKey(PreferenceKey(key).c_str()); }

void PlayerPrefs_CUSTOM_DeleteKey(ScriptingStringPtr key) { PlayerPrefs::DeleteKey(PreferenceKey(key).c_str()); }

void PlayerPrefs_CUSTOM_Save() { PlayerPrefs::Sync(); }

namespace {

const InternalCallEntry kApplicationCalls[] = {
#include "Runtime/Mono/Bindings/ApplicationBindings.inc"
};
// A namespace-scope object, so its constructor receives the table during static initialization,
// with no explicit call from here.
const InternalCallRegistrationUnit gApplicationCalls(kApplicationCalls);

}  // namespace
