#pragma once
// The natives behind the managed playables (OrvexEngine.Experimental.Director.Playable), the scene
// manager and scenes (OrvexEngine.SceneManagement), and the calls of the managed asynchronous operation
// (disposal, done, progress, priority, scene activation), registered by SceneBindings.inc. A managed playable
// and a managed operation are handle objects: the first field after the header holds the native
// record. Main thread only, but for GenerateUniqueId.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

class Playable;

// The native node of a managed playable, or null.
Playable* ScriptingPlayableToNative(ScriptingObjectPtr playable);

void Playable_CUSTOM_InstantiateEnginePlayable(ScriptingObjectPtr self);
void Playable_CUSTOM_ReleaseEnginePlayable(ScriptingObjectPtr self);
// The director's counter, atomic: any thread.
int32_t Playable_CUSTOM_GenerateUniqueId();
int32_t Playable_CUSTOM_GetUniqueIDInternal(ScriptingObjectPtr self);
bool Playable_CUSTOM_SetInputWeightInternal(ScriptingObjectPtr self, int32_t index, float weight);
float Playable_CUSTOM_GetInputWeightInternal(ScriptingObjectPtr self, int32_t index);
double Playable_Get_Custom_PropTime(ScriptingObjectPtr self);
void Playable_Set_Custom_PropTime(ScriptingObjectPtr self, double time);
int32_t Playable_Get_Custom_PropState(ScriptingObjectPtr self);
void Playable_Set_Custom_PropState(ScriptingObjectPtr self, int32_t state);
bool Playable_CUSTOM_ConnectInternal(ScriptingObjectPtr source, ScriptingObjectPtr target, int32_t sourceOutputPort,
                                     int32_t targetInputPort);
void Playable_CUSTOM_DisconnectInternal(ScriptingObjectPtr target, int32_t inputPort);
ScriptingObjectPtr Playable_CUSTOM_GetInput(ScriptingObjectPtr self, int32_t index);
ScriptingArrayPtr Playable_CUSTOM_GetInputs(ScriptingObjectPtr self);
int32_t Playable_Get_Custom_PropInputCount(ScriptingObjectPtr self);
int32_t Playable_Get_Custom_PropOutputCount(ScriptingObjectPtr self);
void Playable_CUSTOM_ClearInputs(ScriptingObjectPtr self);
ScriptingObjectPtr Playable_CUSTOM_GetOutput(ScriptingObjectPtr self, int32_t index);
ScriptingArrayPtr Playable_CUSTOM_GetOutputs(ScriptingObjectPtr self);
// Into a core-library List of playables: a short items array is replaced, a roomy one kept.
void Playable_CUSTOM_GetInputsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);
void Playable_CUSTOM_GetOutputsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list);

int32_t SceneManager_Get_Custom_PropSceneCountInBuildSettings();
void SceneManager_CUSTOM_INTERNAL_CALL_GetActiveScene(int32_t* outHandle);
void SceneManager_CUSTOM_INTERNAL_CALL_GetSceneAt(int32_t index, int32_t* outHandle);
// Build index -1 loads by name; any other index outside the build's scenes returns null silently.
ScriptingObjectPtr SceneManager_CUSTOM_LoadSceneAsyncNameIndexInternal(ScriptingStringPtr sceneName, int32_t buildIndex,
                                                                       bool additive, bool mustCompleteNextFrame);
ScriptingStringPtr Scene_CUSTOM_GetNameInternal(int32_t handle);
int32_t Scene_CUSTOM_GetBuildIndexInternal(int32_t handle);

// Drops the managed operation's reference to its native operation.
void AsyncOperation_CUSTOM_InternalDestroy(ScriptingObjectPtr self);
bool AsyncOperation_Get_Custom_PropIsDone(ScriptingObjectPtr self);
float AsyncOperation_Get_Custom_PropProgress(ScriptingObjectPtr self);
int32_t AsyncOperation_Get_Custom_PropPriority(ScriptingObjectPtr self);
// A negative priority is logged as an error and taken as 0.
void AsyncOperation_Set_Custom_PropPriority(ScriptingObjectPtr self, int32_t priority);
bool AsyncOperation_Get_Custom_PropAllowSceneActivation(ScriptingObjectPtr self);
void AsyncOperation_Set_Custom_PropAllowSceneActivation(ScriptingObjectPtr self, bool allow);
