// The scripts' animation records and the Animator's script-facing forms: names matched through their
// hashes, the event record's source checks, and the by-name calls over the Animator's natives.
#include <limits>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "ValueHelpers.h"
#include "mscorlib.h"

using namespace orvex_engine;

namespace {

// Turns a name into the integer that animation records store, so states, tags and transitions are
// matched by comparing numbers and never text. The record checks hash the script's string here and
// compare it with fields of the record, while the by-name Play forms hash the state name and pass
// the result on. Float, bool, integer and trigger calls skip this step and hand the string itself
// to their natives. The event record is separate: its accessors read and write plain fields, and
// its source field decides which of the sender getters report an error.
int32_t Hash(TravikString* name) { return OrvexEngine_Animator_StringToHash(nullptr, name, nullptr); }

// A wrong-source read only reports: the field is returned whatever fired the event.
void ReportWrongSource(TravikString* message) {
  // Reported with no context object, and control returns to the getter, so callers must not count
  // on this to stop them.
  OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(message), nullptr);
}

}  // namespace

// AnimatorStateInfo.

bool OrvexEngine_AnimatorStateInfo_IsName(OrvexEngine_AnimatorStateInfo_t* self, TravikString* name, const MethodInfo*) {
  // Hashed once and compared three times, so a script may pass any of the three forms of the name.
  // With m_FullPath 11, m_Name 22 and m_Path 33, a string hashing to 22 matches and one hashing to
  // 44 does not.
  const int32_t hash = Hash(name);
  return hash == self->m_FullPath || hash == self->m_Name || hash == self->m_Path;
}
bool OrvexEngine_AnimatorStateInfo_IsTag(OrvexEngine_AnimatorStateInfo_t* self, TravikString* tag, const MethodInfo*) {
  // Only m_Tag is compared, so a tag equal to the state's name does not match unless the tag field
  // holds that hash too.
  return Hash(tag) == self->m_Tag;
}
int32_t OrvexEngine_AnimatorStateInfo_get_fullPathHash(OrvexEngine_AnimatorStateInfo_t* self, const MethodInfo*) {
  return self->m_FullPath;
}
// Returns m_Path, not m_Name; the short name's hash comes from get_shortNameHash. Scripts that
// compare stored hashes depend on this pairing, so the two getters must not be swapped.
int32_t OrvexEngine_AnimatorStateInfo_get_nameHash(OrvexEngine_AnimatorStateInfo_t* self, const MethodInfo*) { return self->m_Path; }
int32_t OrvexEngine_AnimatorStateInfo_get_shortNameHash(OrvexEngine_AnimatorStateInfo_t* self, const MethodInfo*) {
  return self->m_Name;
}
float OrvexEngine_AnimatorStateInfo_get_normalizedTime(OrvexEngine_AnimatorStateInfo_t* self, const MethodInfo*) {
  return self->m_NormalizedTime;
}
float OrvexEngine_AnimatorStateInfo_get_length(OrvexEngine_AnimatorStateInfo_t* self, const MethodInfo*) { return self->m_Length; }
float OrvexEngine_AnimatorStateInfo_get_speed(OrvexEngine_AnimatorStateInfo_t* self, const MethodInfo*) { return self->m_Speed; }
float OrvexEngine_AnimatorStateInfo_get_speedMultiplier(OrvexEngine_AnimatorStateInfo_t* self, const MethodInfo*) {
  return self->m_SpeedMultiplier;
}
int32_t OrvexEngine_AnimatorStateInfo_get_tagHash(OrvexEngine_AnimatorStateInfo_t* self, const MethodInfo*) { return self->m_Tag; }
// The flag is stored as a number and any nonzero value counts as looping.
bool OrvexEngine_AnimatorStateInfo_get_loop(OrvexEngine_AnimatorStateInfo_t* self, const MethodInfo*) { return self->m_Loop != 0; }

// AnimatorTransitionInfo: the user name is a name of its own, never matched by IsName.

bool OrvexEngine_AnimatorTransitionInfo_IsName(OrvexEngine_AnimatorTransitionInfo_t* self, TravikString* name,
                                               const MethodInfo*) {
  // Two forms are accepted here, against three for a state. The second hash is computed only when
  // the short name did not match.
  return Hash(name) == self->m_Name || Hash(name) == self->m_FullPath;
}
bool OrvexEngine_AnimatorTransitionInfo_IsUserName(OrvexEngine_AnimatorTransitionInfo_t* self, TravikString* name,
                                                   const MethodInfo*) {
  return Hash(name) == self->m_UserName;
}
int32_t OrvexEngine_AnimatorTransitionInfo_get_fullPathHash(OrvexEngine_AnimatorTransitionInfo_t* self, const MethodInfo*) {
  return self->m_FullPath;
}
int32_t OrvexEngine_AnimatorTransitionInfo_get_nameHash(OrvexEngine_AnimatorTransitionInfo_t* self, const MethodInfo*) {
  // For a transition this is m_Name, whereas the state getter of the same name reads m_Path.
  return self->m_Name;
}
int32_t OrvexEngine_AnimatorTransitionInfo_get_userNameHash(OrvexEngine_AnimatorTransitionInfo_t* self, const MethodInfo*) {
  return self->m_UserName;
}
float OrvexEngine_AnimatorTransitionInfo_get_normalizedTime(OrvexEngine_AnimatorTransitionInfo_t* self, const MethodInfo*) {
  return self->m_NormalizedTime;
}
bool OrvexEngine_AnimatorTransitionInfo_get_anyState(OrvexEngine_AnimatorTransitionInfo_t* self, const MethodInfo*) {
  // Held in a field of its own, so it is independent of the bits that entry and exit test.
  return self->m_AnyState;
}
bool OrvexEngine_AnimatorTransitionInfo_get_entry(OrvexEngine_AnimatorTransitionInfo_t* self, const MethodInfo*) {
  // Entry and exit are separate bits of one field, so each is masked instead of compared whole: a
  // type of 2 is entry only, 4 is exit only, 6 is both and 1 is neither.
  return (self->m_TransitionType & 2) != 0;
}
bool OrvexEngine_AnimatorTransitionInfo_get_exit(OrvexEngine_AnimatorTransitionInfo_t* self, const MethodInfo*) {
  return (self->m_TransitionType & 4) != 0;
}

// AnimationEvent.

void OrvexEngine_AnimationEvent_ctor(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  // Must run before the string literal below is read, since it prepares the usages this
  // constructor takes.
  OrvexEngine_AnimationEvent_ctor_ResolveUsages();
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
  // Both strings start at the same literal instead of null. GetHash raises on a null function
  // name, so this assignment is what lets a new event be hashed before a script names a function.
  self->m_FunctionName = OrvexEngine_AnimationEvent_ctor_use_empty;
  self->m_StringParameter = OrvexEngine_AnimationEvent_ctor_use_empty;
}
// Shares m_StringParameter with get_stringParameter: a value written through either setter is read
// back through both getters.
TravikString* OrvexEngine_AnimationEvent_get_data(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  return self->m_StringParameter;
}
void OrvexEngine_AnimationEvent_set_data(OrvexEngine_AnimationEvent_o* self, TravikString* value, const MethodInfo*) {
  self->m_StringParameter = value;
}
TravikString* OrvexEngine_AnimationEvent_get_stringParameter(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  return self->m_StringParameter;
}
void OrvexEngine_AnimationEvent_set_stringParameter(OrvexEngine_AnimationEvent_o* self, TravikString* value, const MethodInfo*) {
  self->m_StringParameter = value;
}
float OrvexEngine_AnimationEvent_get_floatParameter(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  return self->m_FloatParameter;
}
void OrvexEngine_AnimationEvent_set_floatParameter(OrvexEngine_AnimationEvent_o* self, float value, const MethodInfo*) {
  self->m_FloatParameter = value;
}
int32_t OrvexEngine_AnimationEvent_get_intParameter(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  return self->m_IntParameter;
}
void OrvexEngine_AnimationEvent_set_intParameter(OrvexEngine_AnimationEvent_o* self, int32_t value, const MethodInfo*) {
  self->m_IntParameter = value;
}
OrvexEngine_Object_o* OrvexEngine_AnimationEvent_get_objectReferenceParameter(OrvexEngine_AnimationEvent_o* self,
                                                                             const MethodInfo*) {
  return self->m_ObjectReferenceParameter;
}
void OrvexEngine_AnimationEvent_set_objectReferenceParameter(OrvexEngine_AnimationEvent_o* self, OrvexEngine_Object_o* value,
                                                             const MethodInfo*) {
  self->m_ObjectReferenceParameter = value;
}
TravikString* OrvexEngine_AnimationEvent_get_functionName(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  return self->m_FunctionName;
}
void OrvexEngine_AnimationEvent_set_functionName(OrvexEngine_AnimationEvent_o* self, TravikString* value, const MethodInfo*) {
  // Null is accepted here without a check and only shows later, when GetHash raises on it.
  self->m_FunctionName = value;
}
float OrvexEngine_AnimationEvent_get_time(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) { return self->m_Time; }
void OrvexEngine_AnimationEvent_set_time(OrvexEngine_AnimationEvent_o* self, float value, const MethodInfo*) {
  self->m_Time = value;
}
int32_t OrvexEngine_AnimationEvent_get_messageOptions(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  return self->m_MessageOptions;
}
void OrvexEngine_AnimationEvent_set_messageOptions(OrvexEngine_AnimationEvent_o* self, int32_t value, const MethodInfo*) {
  self->m_MessageOptions = value;
}
bool OrvexEngine_AnimationEvent_get_isFiredByLegacy(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  // Source 1 is the legacy animation and 2 the Animator. With any other value both tests are
  // false, and all three sender getters below report an error.
  return self->m_Source == 1;
}
bool OrvexEngine_AnimationEvent_get_isFiredByAnimator(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  return self->m_Source == 2;
}
TravikObject* OrvexEngine_AnimationEvent_get_animationState(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  // Scripts avoid the error by testing isFiredByLegacy first. The message is resolved only on this
  // failing path, so a correct read does no extra work.
  if (self->m_Source != 1) {
    OrvexEngine_AnimationEvent_get_animationState_ResolveUsages();
    ReportWrongSource(OrvexEngine_AnimationEvent_get_animationState_use_notLegacy);
  }
  return self->m_StateSender;
}
OrvexEngine_AnimatorStateInfo_t OrvexEngine_AnimationEvent_get_animatorStateInfo(OrvexEngine_AnimationEvent_o* self,
                                                                                 const MethodInfo*) {
  if (self->m_Source != 2) {
    OrvexEngine_AnimationEvent_get_animatorStateInfo_ResolveUsages();
    ReportWrongSource(OrvexEngine_AnimationEvent_get_animatorStateInfo_use_notAnimator);
  }
  // Returned by value, so the caller holds a copy of the state record that later changes to the
  // event do not reach.
  return self->m_AnimatorStateInfo;
}
OrvexEngine_AnimatorClipInfo_t OrvexEngine_AnimationEvent_get_animatorClipInfo(OrvexEngine_AnimationEvent_o* self,
                                                                               const MethodInfo*) {
  // Uses the same source as the state info getter, so one isFiredByAnimator test covers both
  // reads.
  if (self->m_Source != 2) {
    OrvexEngine_AnimationEvent_get_animatorClipInfo_ResolveUsages();
    ReportWrongSource(OrvexEngine_AnimationEvent_get_animatorClipInfo_use_notAnimator);
  }
  return self->m_AnimatorClipInfo;
}
// The name's hash times 33 plus the time's, wrapping as 32-bit integers do.
int32_t OrvexEngine_AnimationEvent_GetHash(OrvexEngine_AnimationEvent_o* self, const MethodInfo*) {
  // Checked before the string is hashed, so a null name raises the managed exception here.
  if (self->m_FunctionName == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Kept unsigned because signed overflow is undefined in C++, while unsigned arithmetic wraps. A
  // name hash of -1 with time 0 gives 0xFFFFFFFF * 33 = 0xFFFFFFDF after wrapping, which the final
  // cast returns as -33.
  const uint32_t name = static_cast<uint32_t>(System_String_GetHashCode(self->m_FunctionName, nullptr));
  return static_cast<int32_t>(name * 33u + static_cast<uint32_t>(FloatBits(self->m_Time)));
}

// Animator: the by-name forms.

void OrvexEngine_Animator_Play_NameLayer(OrvexEngine_Animator_o* self, TravikString* stateName, int32_t layer, const MethodInfo*) {
  // Negative infinity fills the time argument when the caller gives none. No finite time equals
  // it, so it cannot be confused with a real start time such as 0, which Play_Name passes through
  // unchanged.
  OrvexEngine_Animator_Play(self, Hash(stateName), layer, -std::numeric_limits<float>::infinity(), nullptr);
}
void OrvexEngine_Animator_Play_Name(OrvexEngine_Animator_o* self, TravikString* stateName, int32_t layer, float normalizedTime,
                                    const MethodInfo*) {
  OrvexEngine_Animator_Play(self, Hash(stateName), layer, normalizedTime, nullptr);
}
// The name goes on as a string, unlike in Play, so any lookup is left to the native. The same
// holds for every parameter call below.
void OrvexEngine_Animator_SetFloat(OrvexEngine_Animator_o* self, TravikString* name, float value, const MethodInfo*) {
  OrvexEngine_Animator_SetFloatString(self, name, value, nullptr);
}
float OrvexEngine_Animator_GetFloat(OrvexEngine_Animator_o* self, TravikString* name, const MethodInfo*) {
  return OrvexEngine_Animator_GetFloatString(self, name, nullptr);
}
void OrvexEngine_Animator_SetBool(OrvexEngine_Animator_o* self, TravikString* name, bool value, const MethodInfo*) {
  OrvexEngine_Animator_SetBoolString(self, name, value, nullptr);
}
bool OrvexEngine_Animator_GetBool(OrvexEngine_Animator_o* self, TravikString* name, const MethodInfo*) {
  return OrvexEngine_Animator_GetBoolString(self, name, nullptr);
}
void OrvexEngine_Animator_SetInteger(OrvexEngine_Animator_o* self, TravikString* name, int32_t value, const MethodInfo*) {
  OrvexEngine_Animator_SetIntegerString(self, name, value, nullptr);
}
int32_t OrvexEngine_Animator_GetInteger(OrvexEngine_Animator_o* self, TravikString* name, const MethodInfo*) {
  return OrvexEngine_Animator_GetIntegerString(self, name, nullptr);
}
// Setting and resetting are separate calls that take no value, where SetBool carries the new state
// as an argument.
void OrvexEngine_Animator_SetTrigger(OrvexEngine_Animator_o* self, TravikString* name, const MethodInfo*) {
  OrvexEngine_Animator_SetTriggerString(self, name, nullptr);
}
void OrvexEngine_Animator_ResetTrigger(OrvexEngine_Animator_o* self, TravikString* name, const MethodInfo*) {
  OrvexEngine_Animator_ResetTriggerString(self, name, nullptr);
}
