/*
 * Runs a tween record over time as a coroutine, with a runner keeping hold of one tween at a time:
 * starting another stops the last. Init must store the container before StartTween, which gives a
 * new coroutine its own copy of the record and has the container run it. Each MoveNext is one call
 * of Step, and m_State and m_ElapsedTime carry the progress between calls. Both templates reach
 * the record through a RecordCalls table, so the timing code knows nothing of colours or floats.
 */
#pragma once
// The tween runner's and its coroutine's bodies for one tween record kind. A record is a value type, so
// each kind has bodies of its own, as compiled generic code over a value type does; they are all made
// from this one template by ORVEX_TWEEN_RUNNER_BODIES, beside the record kind's own code. `Record` is
// the record's C++ name without its "_t": the record's own members are found by that name.
#include <cstdint>

#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/Exception.h"

namespace orvex_engine::tween_detail {

// Set by the coroutine's constructor; the first Step sees it and does the one-time checks.
constexpr int32_t kNotStarted = 0;
// Stored at the end of a step that applied its value and wants another.
constexpr int32_t kSuspended = 1;
// Step answers false for this state without touching the record, so calling MoveNext after the end
// or after Dispose does nothing.
constexpr int32_t kFinished = -1;

// The record's members, as the record kind's code names them.
template <class Record>
struct RecordCalls {
  // Step asks this on the first step only; false ends the tween before a value is applied.
  bool (*validTarget)(Record*, const MethodInfo*);
  // Read again on each running step, from the coroutine's own copy of the record.
  float (*duration)(Record*, const MethodInfo*);
  // True counts unscaled time, so the tween still moves when scaled time stands still.
  bool (*ignoreTimeScale)(Record*, const MethodInfo*);
  // Takes progress as a fraction, where 1 is the end value. Step passes values from 0 to 1.
  void (*tweenValue)(Record*, float, const MethodInfo*);
};

// One step: finished first, so that a record whose application raises leaves a finished coroutine.
template <class Coroutine, class Record>
bool Step(Coroutine* self, const RecordCalls<Record>& calls) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  const int32_t state = self->m_State;
  self->m_State = kFinished;
  if (state == kNotStarted) {
    if (!calls.validTarget(&self->m_TweenInfo, nullptr)) return false;
    // Elapsed time starts at zero here, and the same call goes on to add its first time delta, so
    // the first step already shows progress.
    self->m_ElapsedTime = 0.0f;
  } else if (state != kSuspended) {
    return false;
  }
  const float duration = calls.duration(&self->m_TweenInfo, nullptr);
  // Written as a negated less-than so that a NaN duration also ends the tween. A zero or negative
  // duration ends on the first step, which keeps the division below to durations above zero.
  if (!(self->m_ElapsedTime < duration)) {
    // The end value is applied exactly, whatever fraction the earlier steps reached.
    calls.tweenValue(&self->m_TweenInfo, 1.0f, nullptr);
    return false;
  }
  // With a duration of 0.1 and deltas of 0.04, the steps apply about 0.4, 0.8 and then 1, since
  // 0.12 / 0.1 is clamped. The fourth call finds 0.12 not below 0.1, applies 1 once more and
  // answers false.
  self->m_ElapsedTime += calls.ignoreTimeScale(&self->m_TweenInfo, nullptr) ? OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr)
                                                                            : OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  self->m_Percentage = OrvexEngine_Mathf_Clamp01(nullptr, self->m_ElapsedTime / duration, nullptr);
  calls.tweenValue(&self->m_TweenInfo, self->m_Percentage, nullptr);
  // Replaces the finished state only now that the value has been applied; this is what lets the
  // next call continue.
  self->m_State = kSuspended;
  // The step hands out no object to wait on.
  self->m_Current = nullptr;
  return true;
}

// The coroutine class for the runner's record kind, found once per kind.
inline TravikClass* CoroutineClassFor(TravikClass* runnerClass) {
  // Searched in the runner's own image. The suffix in the name is the usual mark of a generic
  // class with one type parameter.
  TravikClass* definition = travik_class_from_name(travik_class_get_image(runnerClass), "OrvexEngine.UI", "TweenCoroutine`1");
  // The runner's type argument is reused, so a runner over colour records gets a coroutine over
  // colour records.
  const TravikType* record = runnerClass->genericClass->context.classInstantiation->arguments[0];
  return travik::vm::Class::GetGenericInstance(definition, &record, 1);
}

// coroutineClass is a reference to the record kind's cache variable, so the class found on the
// first start is kept for later ones. makeCoroutine is that kind's coroutine constructor.
template <class Runner, class Record, class Coroutine>
void StartTween(Runner* self, const Record& info, TravikClass*& coroutineClass, const RecordCalls<Record>& calls,
                void (*makeCoroutine)(Coroutine*, Record, const MethodInfo*)) {
  OrvexEngine_UI_TweenRunner_1_StartTween_ResolveUsages();
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_MonoBehaviour_o* container = self->m_CoroutineContainer;
  // Without a container the call logs a warning and returns before anything is stopped or stored.
  if (OrvexEngine_Object_op_Equality(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(container), nullptr, nullptr)) {
    OrvexEngine_Debug_LogWarning(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_UI_TweenRunner_1_StartTween_use_noContainer),
                                 nullptr);
    return;
  }
  // The previous tween is stopped first, so that two do not write to the same target in turn. The
  // field must be cleared as well, because the inactive case below returns without storing a new
  // tween. A tween that ran to its end is still held here, since Step does not clear the runner's
  // field.
  if (self->m_Tween != nullptr) {
    OrvexEngine_MonoBehaviour_StopCoroutine_Routine(container, self->m_Tween, nullptr);
    self->m_Tween = nullptr;
  }
  OrvexEngine_GameObject_o* gameObject =
      OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(container), nullptr);
  // No coroutine is started on an inactive container; the record jumps to its end value. A fade to
  // 0 over 0.1 seconds is then at 0 as soon as this call returns.
  if (!OrvexEngine_GameObject_get_activeInHierarchy(gameObject, nullptr)) {
    // TweenValue takes a pointer it may write through and info is const, so a local copy is used.
    Record applied = info;
    calls.tweenValue(&applied, 1.0f, nullptr);
    return;
  }
  if (coroutineClass == nullptr) coroutineClass = CoroutineClassFor(self->klass);
  auto* coroutine = reinterpret_cast<Coroutine*>(travik_object_new(coroutineClass));
  // The constructor copies the record, so changes the caller makes to its own record afterwards do
  // not reach the running tween.
  makeCoroutine(coroutine, info, nullptr);
  // The runner keeps the coroutine object itself, which is what the stop call above is given on
  // the next start.
  self->m_Tween = reinterpret_cast<TravikObject*>(coroutine);
  // Nothing keeps the handle the start answers, so its hold on the record goes now, as its finalizer
  // would at a collection that may not come before the process ends.
  if (OrvexEngine_Coroutine_o* handle = OrvexEngine_MonoBehaviour_StartCoroutine_Routine(container, self->m_Tween, nullptr))
    OrvexEngine_Coroutine_ReleaseCoroutine(handle, nullptr);
}

}  // namespace orvex_engine::tween_detail

// Record must have ValidTarget, get_duration, get_ignoreTimeScale and TweenValue functions
// declared under its name, as the table takes their addresses. The table and the class cache are
// private to the source file that expands this, while the functions are visible to the whole
// program, so a record kind may be expanded in one source file only. Reset always raises
// NotSupportedException: a tween is run again by starting a new coroutine. Dispose marks the
// coroutine finished but applies no end value.
#define ORVEX_TWEEN_RUNNER_BODIES(Record)                                                                                  \
  namespace {                                                                                                              \
  const orvex_engine::tween_detail::RecordCalls<Record##_t> k##Record##Calls = {                                           \
      &Record##_ValidTarget, &Record##_get_duration, &Record##_get_ignoreTimeScale, &Record##_TweenValue};                 \
  TravikClass* g##Record##CoroutineClass = nullptr;                                                                        \
  }                                                                                                                        \
  void OrvexEngine_UI_TweenRunner_1_ctor_##Record(OrvexEngine_UI_TweenRunner_1_##Record##_o* self, const MethodInfo*) {    \
    System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);                                                    \
  }                                                                                                                        \
  void OrvexEngine_UI_TweenRunner_1_Init_##Record(OrvexEngine_UI_TweenRunner_1_##Record##_o* self,                         \
                                                  OrvexEngine_MonoBehaviour_o* coroutineContainer, const MethodInfo*) {    \
    if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();                                            \
    self->m_CoroutineContainer = coroutineContainer;                                                                       \
  }                                                                                                                        \
  void OrvexEngine_UI_TweenRunner_1_StartTween_##Record(OrvexEngine_UI_TweenRunner_1_##Record##_o* self, Record##_t info,  \
                                                        const MethodInfo*) {                                               \
    orvex_engine::tween_detail::StartTween(self, info, g##Record##CoroutineClass, k##Record##Calls,                        \
                                           &OrvexEngine_UI_TweenCoroutine_1_ctor_##Record);                                \
  }                                                                                                                        \
  void OrvexEngine_UI_TweenCoroutine_1_ctor_##Record(OrvexEngine_UI_TweenCoroutine_1_##Record##_o* self, Record##_t info,  \
                                                     const MethodInfo*) {                                                  \
    System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);                                                    \
    self->m_TweenInfo = info;                                                                                              \
    self->m_State = orvex_engine::tween_detail::kNotStarted;                                                               \
  }                                                                                                                        \
  bool OrvexEngine_UI_TweenCoroutine_1_MoveNext_##Record(OrvexEngine_UI_TweenCoroutine_1_##Record##_o* self,               \
                                                         const MethodInfo*) {                                              \
    return orvex_engine::tween_detail::Step(self, k##Record##Calls);                                                      \
  }                                                                                                                        \
  TravikObject* OrvexEngine_UI_TweenCoroutine_1_get_Current_##Record(OrvexEngine_UI_TweenCoroutine_1_##Record##_o* self,   \
                                                                     const MethodInfo*) {                                  \
    if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();                                            \
    return self->m_Current;                                                                                                \
  }                                                                                                                        \
  void OrvexEngine_UI_TweenCoroutine_1_Reset_##Record(OrvexEngine_UI_TweenCoroutine_1_##Record##_o*, const MethodInfo*) {  \
    OrvexEngine_UI_TweenCoroutine_1_Reset_ResolveUsages();                                                                 \
    TravikException* error = travik::vm::Exception::Get("System", "NotSupportedException", nullptr);                      \
    error->message = OrvexEngine_UI_TweenCoroutine_1_Reset_use_cannotReset;                                                \
    travik::vm::Exception::Raise(error);                                                                                   \
  }                                                                                                                        \
  void OrvexEngine_UI_TweenCoroutine_1_Dispose_##Record(OrvexEngine_UI_TweenCoroutine_1_##Record##_o* self,                \
                                                        const MethodInfo*) {                                               \
    if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();                                            \
    self->m_State = orvex_engine::tween_detail::kFinished;                                                                 \
  }
