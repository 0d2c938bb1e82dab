// The UI's two tween records, colour and float, and the tween runner's bodies for each. A record goes to
// its coroutine by copy; only its target event is shared.
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "UI/TweenRunner.h"
#include "vm/Exception.h"

namespace {

// Turns a null record into a managed null reference exception, and returns the pointer so that the
// check fits inside an expression.
template <class Record>
Record* Checked(Record* self) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self;
}

}  // namespace

// Colour tween.

OrvexEngine_Color_t OrvexEngine_UI_ColorTween_get_startColor(OrvexEngine_UI_ColorTween_t* self, const MethodInfo*) {
  return Checked(self)->m_StartColor;
}
void OrvexEngine_UI_ColorTween_set_startColor(OrvexEngine_UI_ColorTween_t* self, OrvexEngine_Color_t value, const MethodInfo*) {
  Checked(self)->m_StartColor = value;
}
OrvexEngine_Color_t OrvexEngine_UI_ColorTween_get_targetColor(OrvexEngine_UI_ColorTween_t* self, const MethodInfo*) {
  return Checked(self)->m_TargetColor;
}
void OrvexEngine_UI_ColorTween_set_targetColor(OrvexEngine_UI_ColorTween_t* self, OrvexEngine_Color_t value, const MethodInfo*) {
  Checked(self)->m_TargetColor = value;
}
int32_t OrvexEngine_UI_ColorTween_get_tweenMode(OrvexEngine_UI_ColorTween_t* self, const MethodInfo*) {
  return Checked(self)->m_TweenMode;
}
// The value is not checked. TweenValue gives 1 and 2 a meaning, and any other number blends all
// four channels.
void OrvexEngine_UI_ColorTween_set_tweenMode(OrvexEngine_UI_ColorTween_t* self, int32_t value, const MethodInfo*) {
  Checked(self)->m_TweenMode = value;
}
float OrvexEngine_UI_ColorTween_get_duration(OrvexEngine_UI_ColorTween_t* self, const MethodInfo*) { return Checked(self)->m_Duration; }
// Set this before the tween starts, because the coroutine runs on a copy. Zero or less makes the
// runner apply the target colour on its first step.
void OrvexEngine_UI_ColorTween_set_duration(OrvexEngine_UI_ColorTween_t* self, float value, const MethodInfo*) {
  Checked(self)->m_Duration = value;
}
bool OrvexEngine_UI_ColorTween_get_ignoreTimeScale(OrvexEngine_UI_ColorTween_t* self, const MethodInfo*) {
  return Checked(self)->m_IgnoreTimeScale;
}
void OrvexEngine_UI_ColorTween_set_ignoreTimeScale(OrvexEngine_UI_ColorTween_t* self, bool value, const MethodInfo*) {
  Checked(self)->m_IgnoreTimeScale = value;
}
// Gives the same answer as get_ignoreTimeScale; the runner's table uses the property form.
bool OrvexEngine_UI_ColorTween_GetIgnoreTimescale(OrvexEngine_UI_ColorTween_t* self, const MethodInfo*) {
  return Checked(self)->m_IgnoreTimeScale;
}
float OrvexEngine_UI_ColorTween_GetDuration(OrvexEngine_UI_ColorTween_t* self, const MethodInfo*) { return Checked(self)->m_Duration; }
// The target event is made by AddOnChangedCallback, so a record that never had a callback is not
// valid and its coroutine ends on the first step.
bool OrvexEngine_UI_ColorTween_ValidTarget(OrvexEngine_UI_ColorTween_t* self, const MethodInfo*) {
  return Checked(self)->m_Target != nullptr;
}

// The modes keep part of the start colour: Alpha its colour channels, RGB its alpha.
void OrvexEngine_UI_ColorTween_TweenValue(OrvexEngine_UI_ColorTween_t* self, float floatPercentage, const MethodInfo*) {
  // The check is needed here as well as in the runner, which applies the end value on an inactive
  // container without asking ValidTarget. It also raises for a null record before the fields are
  // read.
  if (!OrvexEngine_UI_ColorTween_ValidTarget(self, nullptr)) return;
  OrvexEngine_Color_t color = OrvexEngine_Color_Lerp(nullptr, self->m_StartColor, self->m_TargetColor, floatPercentage, nullptr);
  // Take a start of (1, 0, 0, 1), a target of (0, 0, 1, 0) and a fraction of 0.5. The blend is
  // (0.5, 0, 0.5, 0.5). Mode 2 makes it (1, 0, 0, 0.5), so only alpha moves; mode 1 makes it (0.5,
  // 0, 0.5, 1), so only the colour moves.
  if (self->m_TweenMode == 2) {
    color.r = self->m_StartColor.r;
    color.g = self->m_StartColor.g;
    color.b = self->m_StartColor.b;
  } else if (self->m_TweenMode == 1) {
    color.a = self->m_StartColor.a;
  }
  // Listeners run inside this call, so whatever they raise passes up through Step and ends the
  // tween.
  OrvexEngine_Events_OrvexEvent_1_Invoke_OrvexEngine_Color(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_OrvexEngine_Color_o*>(self->m_Target),
                                                           color, nullptr);
}

// Add callbacks before handing the record to a runner. A copy made while m_Target is null stays
// without a target, whereas copies made after the first callback share its event and also see
// listeners added later.
void OrvexEngine_UI_ColorTween_AddOnChangedCallback(OrvexEngine_UI_ColorTween_t* self, OrvexEngine_Events_OrvexAction_1_OrvexEngine_Color_o* callback,
                                                    const MethodInfo*) {
  OrvexEngine_UI_ColorTween_AddOnChangedCallback_ResolveUsages();
  // Needed on its own line because the test below reads the field directly.
  Checked(self);
  // The event is made for the first callback only; later callbacks join the same event instead of
  // replacing it.
  if (self->m_Target == nullptr) {
    auto* made = reinterpret_cast<OrvexEngine_UI_ColorTween_ColorTweenCallback_o*>(
        travik_object_new(OrvexEngine_UI_ColorTween_AddOnChangedCallback_use_callbackClass));
    // The event is constructed before it is stored, so the record never points at one that is not
    // ready.
    OrvexEngine_UI_ColorTween_ColorTweenCallback_ctor(made, nullptr);
    self->m_Target = made;
  }
  OrvexEngine_Events_OrvexEvent_1_AddListener_OrvexEngine_Color(
      reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_OrvexEngine_Color_o*>(self->m_Target), callback, nullptr);
}

void OrvexEngine_UI_ColorTween_ColorTweenCallback_ctor(OrvexEngine_UI_ColorTween_ColorTweenCallback_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_OrvexEngine_Color(self, nullptr);
}

// Float tween.

float OrvexEngine_UI_FloatTween_get_startValue(OrvexEngine_UI_FloatTween_t* self, const MethodInfo*) { return Checked(self)->m_StartValue; }
void OrvexEngine_UI_FloatTween_set_startValue(OrvexEngine_UI_FloatTween_t* self, float value, const MethodInfo*) {
  Checked(self)->m_StartValue = value;
}
float OrvexEngine_UI_FloatTween_get_targetValue(OrvexEngine_UI_FloatTween_t* self, const MethodInfo*) { return Checked(self)->m_TargetValue; }
void OrvexEngine_UI_FloatTween_set_targetValue(OrvexEngine_UI_FloatTween_t* self, float value, const MethodInfo*) {
  Checked(self)->m_TargetValue = value;
}
float OrvexEngine_UI_FloatTween_get_duration(OrvexEngine_UI_FloatTween_t* self, const MethodInfo*) { return Checked(self)->m_Duration; }
// As for colours, a duration of zero or less sends the target value on the first step.
void OrvexEngine_UI_FloatTween_set_duration(OrvexEngine_UI_FloatTween_t* self, float value, const MethodInfo*) {
  Checked(self)->m_Duration = value;
}
bool OrvexEngine_UI_FloatTween_get_ignoreTimeScale(OrvexEngine_UI_FloatTween_t* self, const MethodInfo*) {
  return Checked(self)->m_IgnoreTimeScale;
}
// Chooses which clock Step adds up: true takes the unscaled delta, false the scaled one.
void OrvexEngine_UI_FloatTween_set_ignoreTimeScale(OrvexEngine_UI_FloatTween_t* self, bool value, const MethodInfo*) {
  Checked(self)->m_IgnoreTimeScale = value;
}
bool OrvexEngine_UI_FloatTween_GetIgnoreTimescale(OrvexEngine_UI_FloatTween_t* self, const MethodInfo*) {
  return Checked(self)->m_IgnoreTimeScale;
}
float OrvexEngine_UI_FloatTween_GetDuration(OrvexEngine_UI_FloatTween_t* self, const MethodInfo*) { return Checked(self)->m_Duration; }
// False until a callback has been added, which makes the runner drop the tween without sending a
// value.
bool OrvexEngine_UI_FloatTween_ValidTarget(OrvexEngine_UI_FloatTween_t* self, const MethodInfo*) {
  return Checked(self)->m_Target != nullptr;
}

void OrvexEngine_UI_FloatTween_TweenValue(OrvexEngine_UI_FloatTween_t* self, float floatPercentage, const MethodInfo*) {
  // Covers the runner's inactive case too, where TweenValue is called with no earlier test of the
  // target.
  if (!OrvexEngine_UI_FloatTween_ValidTarget(self, nullptr)) return;
  // From 20 to 40 at a fraction of 0.25 the listeners receive 25.
  const float value = OrvexEngine_Mathf_Lerp(nullptr, self->m_StartValue, self->m_TargetValue, floatPercentage, nullptr);
  OrvexEngine_Events_OrvexEvent_1_Invoke_System_Single(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Single_o*>(self->m_Target),
                                                       value, nullptr);
}

// Works as the colour version does: the first callback creates the event, and it has to be there
// before the record is copied into a coroutine.
void OrvexEngine_UI_FloatTween_AddOnChangedCallback(OrvexEngine_UI_FloatTween_t* self, OrvexEngine_Events_OrvexAction_1_System_Single_o* callback,
                                                    const MethodInfo*) {
  OrvexEngine_UI_FloatTween_AddOnChangedCallback_ResolveUsages();
  Checked(self);
  if (self->m_Target == nullptr) {
    auto* made = reinterpret_cast<OrvexEngine_UI_FloatTween_FloatTweenCallback_o*>(
        travik_object_new(OrvexEngine_UI_FloatTween_AddOnChangedCallback_use_callbackClass));
    OrvexEngine_UI_FloatTween_FloatTweenCallback_ctor(made, nullptr);
    self->m_Target = made;
  }
  OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(
      reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Single_o*>(self->m_Target), callback, nullptr);
}

// Adds nothing to the base event; the class gives the float event a type of its own.
void OrvexEngine_UI_FloatTween_FloatTweenCallback_ctor(OrvexEngine_UI_FloatTween_FloatTweenCallback_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_System_Single(self, nullptr);
}

// These expansions define the exported runner and coroutine functions for both records, tying the
// timing in Step to the ValidTarget and TweenValue functions above.
ORVEX_TWEEN_RUNNER_BODIES(OrvexEngine_UI_ColorTween)
ORVEX_TWEEN_RUNNER_BODIES(OrvexEngine_UI_FloatTween)
