#pragma once
// The natives behind the managed Animator, registered by AnimatorBindings.inc. Every instance native
// first takes the native Animator of its `this`; a null or destroyed one raises the null-reference
// exception (with an empty message) and does nothing else. A failed parameter request is silent. Main
// thread only.
#include <cstdint>

#include "Runtime/Animation/Kinemo/BehaviourMessageRelay.h"
#include "Runtime/Mono/ScriptingTypes.h"

bool Animator_CUSTOM_get_applyRootMotion(ScriptingObjectPtr self);
void Animator_CUSTOM_set_applyRootMotion(ScriptingObjectPtr self, bool value);
float Animator_CUSTOM_GetLayerWeight(ScriptingObjectPtr self, int32_t layer);
void Animator_CUSTOM_SetLayerWeight(ScriptingObjectPtr self, int32_t layer, float weight);
kinemo::AnimatorStateInfo Animator_CUSTOM_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer);
kinemo::AnimatorStateInfo Animator_CUSTOM_GetNextAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer);
void Animator_CUSTOM_Play(ScriptingObjectPtr self, int32_t stateNameHash, int32_t layer, float normalizedTime);
ScriptingObjectPtr Animator_CUSTOM_get_runtimeAnimatorController(ScriptingObjectPtr self);
int32_t Animator_CUSTOM_StringToHash(ScriptingStringPtr name);
void Animator_CUSTOM_set_avatar(ScriptingObjectPtr self, ScriptingObjectPtr avatar);
void Animator_CUSTOM_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value);
float Animator_CUSTOM_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name);
void Animator_CUSTOM_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value);
bool Animator_CUSTOM_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name);
void Animator_CUSTOM_SetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t value);
int32_t Animator_CUSTOM_GetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name);
void Animator_CUSTOM_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name);
void Animator_CUSTOM_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name);
void Animator_CUSTOM_Rebind(ScriptingObjectPtr self);
