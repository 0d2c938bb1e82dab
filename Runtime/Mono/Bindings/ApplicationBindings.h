#pragma once
// The natives behind the managed DebugLogHandler, Debug, Application and PlayerPrefs, registered by
// ApplicationBindings.inc, and the log forwarder that hands every log message to the managed
// Application.CallLogCallback. All but the forwarder run on the main thread.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct ColorRGBAf;
struct Vector3f;

// The log modes of the managed log types 0 (error) to 4 (exception); any other value is an assert.
int LogModeForScriptLogType(int32_t logType);
void DebugLogHandler_CUSTOM_Internal_Log(int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context);
void DebugLogHandler_CUSTOM_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context);
// A player draws no debug lines.
void Debug_CUSTOM_INTERNAL_CALL_DrawLine(const Vector3f* start, const Vector3f* end, const ColorRGBAf* color,
                                         float duration, bool depthTest);
bool Debug_Get_Custom_PropIsDebugBuild();

void Application_CUSTOM_Quit();
bool Application_Get_Custom_PropIsPlaying();
// For tests: the platform number and the editor state the scripts read (-1 gives this player's own:
// the iPhone player, not the editor).
void SetScriptPlatformOverride(int32_t platform);
void SetScriptEditorOverride(int32_t inEditor);
bool Application_Get_Custom_PropIsEditor();
int32_t Application_Get_Custom_PropPlatform();
bool Application_Get_Custom_PropIsWebPlayer();
void Application_Set_Custom_PropRunInBackground(bool value);
bool Application_Get_Custom_PropIsHumanControllingUs();
ScriptingStringPtr Application_Get_Custom_PropPersistentDataPath();
ScriptingStringPtr Application_Get_Custom_PropOrvexVersion();
ScriptingStringPtr Application_Get_Custom_PropVersion();
ScriptingStringPtr Application_Get_Custom_PropBundleIdentifier();
int32_t Application_Get_Custom_PropInstallMode();
ScriptingStringPtr Application_Get_Custom_PropCloudProjectId();
void Application_Set_Custom_PropTargetFrameRate(int32_t rate);
// Adds (true) or removes (false) the log forwarder; adding it twice keeps one entry.
void Application_CUSTOM_SetLogCallbackDefined(bool defined);
// The forwarder itself, as the log report calls it: nothing without a scripting manager or a domain.
void ForwardLogMessageToScripts(const char* message, const char* stackTrace, int logType, bool isMainThread);

// Keys pass with every "@" replaced by "_".
bool PlayerPrefs_CUSTOM_TrySetSetString(ScriptingStringPtr key, ScriptingStringPtr value);
ScriptingStringPtr PlayerPrefs_CUSTOM_GetString(ScriptingStringPtr key, ScriptingStringPtr defaultValue);
bool PlayerPrefs_CUSTOM_HasKey(ScriptingStringPtr key);
void PlayerPrefs_CUSTOM_DeleteKey(ScriptingStringPtr key);
void PlayerPrefs_CUSTOM_Save();
