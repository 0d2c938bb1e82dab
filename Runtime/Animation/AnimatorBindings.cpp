/*
 * Forwards managed Animator calls to the native object and carries their results back. An instance
 * call resolves the wrapper through Self; parameter calls then hash the managed name through
 * HashOf, so the Animator itself is addressed by hash alone. No state is kept here between calls.
 * The table at the end hands the functions to the scripting runtime during static initialisation.
 */
#include "Runtime/Animation/AnimatorBindings.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"

namespace {

// Dereferences without a test: the conversion raises for a null or destroyed wrapper and so does
// not come back with null.
Animator& Self(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Animator>(self); }

// A null name hashes to 0 like any other name that no parameter has.
int32_t HashOf(ScriptingStringPtr name) {
  if (name == nullptr) return 0;
  // The local string owns the characters that c_str() points at until the hash is computed.
  const EngineString text = ScriptingStringToStdString(name);
  return Animator::StringToHash(text.c_str());
}

}  // namespace

bool Animator_CUSTOM_get_applyRootMotion(ScriptingObjectPtr self) { return Self(self).m_ApplyRootMotion; }

void Animator_CUSTOM_set_applyRootMotion(ScriptingObjectPtr self, bool value) {
  Animator& animator = Self(self);
  if (animator.m_ApplyRootMotion != value) animator.m_ApplyRootMotion = value;
}

// The layer index is passed on unchecked; handling one out of range is left to the Animator.
float Animator_CUSTOM_GetLayerWeight(ScriptingObjectPtr self, int32_t layer) { return Self(self).GetLayerWeight(layer); }

void Animator_CUSTOM_SetLayerWeight(ScriptingObjectPtr self, int32_t layer, float weight) {
  Self(self).SetLayerWeight(layer, weight);
}

kinemo::AnimatorStateInfo Animator_CUSTOM_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer) {
  return Self(self).GetCurrentAnimatorStateInfo(layer);
}

kinemo::AnimatorStateInfo Animator_CUSTOM_GetNextAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer) {
  return Self(self).GetNextAnimatorStateInfo(layer);
}

// Takes a state name that is already hashed, unlike the String natives, which hash here.
void Animator_CUSTOM_Play(ScriptingObjectPtr self, int32_t stateNameHash, int32_t layer, float normalizedTime) {
  Self(self).PlayState(stateNameHash, layer, normalizedTime);
}

ScriptingObjectPtr Animator_CUSTOM_get_runtimeAnimatorController(ScriptingObjectPtr self) {
  // Answers from the stored reference, resolved anew on each call, not from the playable being
  // played.
  return GetScriptingWrapperForObject(Self(self).m_Controller.Resolve());
}

// Needs no Animator. It shares HashOf with the String natives, so a hash obtained here matches the
// one they use for that name.
int32_t Animator_CUSTOM_StringToHash(ScriptingStringPtr name) { return HashOf(name); }

void Animator_CUSTOM_set_avatar(ScriptingObjectPtr self, ScriptingObjectPtr avatar) {
  Animator& animator = Self(self);
  // Null is accepted for the avatar, though not for self, and reaches SetAvatar as null.
  animator.SetAvatar(ScriptingObjectToNativeOrNull<Avatar>(avatar));
}

void Animator_CUSTOM_SetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name, float value) {
  Animator& animator = Self(self);
  animator.SetFloat(HashOf(name), value);
}

float Animator_CUSTOM_GetFloatString(ScriptingObjectPtr self, ScriptingStringPtr name) {
  Animator& animator = Self(self);
  // The result code is dropped, so a request that writes nothing reads as 0, the same as a
  // parameter whose value is 0.
  float value = 0;
  animator.GetFloat(HashOf(name), value);
  return value;
}

void Animator_CUSTOM_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value) {
  Animator& animator = Self(self);
  animator.SetBool(HashOf(name), value);
}

bool Animator_CUSTOM_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name) {
  Animator& animator = Self(self);
  bool value = false;
  animator.GetBool(HashOf(name), value);
  return value;
}

void Animator_CUSTOM_SetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t value) {
  Animator& animator = Self(self);
  animator.SetInteger(HashOf(name), value);
}

int32_t Animator_CUSTOM_GetIntegerString(ScriptingObjectPtr self, ScriptingStringPtr name) {
  Animator& animator = Self(self);
  int32_t value = 0;
  animator.GetInteger(HashOf(name), value);
  return value;
}

void Animator_CUSTOM_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name) {
  Animator& animator = Self(self);
  animator.SetTrigger(HashOf(name));
}

void Animator_CUSTOM_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name) {
  Animator& animator = Self(self);
  animator.ResetTrigger(HashOf(name));
}

void Animator_CUSTOM_Rebind(ScriptingObjectPtr self) { Self(self).Rebind(); }

namespace {

const InternalCallEntry kAnimatorCalls[] = {
#include "Runtime/Animation/AnimatorBindings.inc"
};
// Must stay below the table: objects in one source file are initialised in order of definition.
const InternalCallRegistrationUnit gAnimatorCalls(kAnimatorCalls);

}  // namespace
