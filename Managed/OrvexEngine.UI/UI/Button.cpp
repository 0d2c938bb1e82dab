// The button: its click event on a left click or a submit, and the pressed look a submit shows for
// one fade duration of unscaled time.
#include "UI/SelectableSupport.h"

using namespace orvex_engine::ui;

namespace {

using Button = OrvexEngine_UI_Button_o;
using Flash = OrvexEngine_UI_Button_FinishSubmitIterator_o;

constexpr int32_t kNotStarted = 0;
constexpr int32_t kWaiting = 1;
constexpr int32_t kDone = -1;

bool Usable(Button* self) { return ControlIsActive(self) && ControlIsInteractable(self); }

void ShowState(Button* self, int32_t state) {
  ORVEX_UI_VIRTUAL(void, self, "OrvexEngine.UI", "Selectable", "DoStateTransition", 2, state, false);
}

}  // namespace

void OrvexEngine_UI_Button_ctor(Button* self, const MethodInfo*) {
  OrvexEngine_UI_Button_ctor_ResolveUsages();
  auto* event = reinterpret_cast<OrvexEngine_UI_Button_ButtonClickedEvent_o*>(travik_object_new(OrvexEngine_UI_Button_ctor_use_eventClass));
  OrvexEngine_UI_Button_ButtonClickedEvent_ctor(event, nullptr);
  Checked(self)->m_OnClick = event;
  OrvexEngine_UI_Selectable_ctor(AsSelectable(self), nullptr);
}

void OrvexEngine_UI_Button_ButtonClickedEvent_ctor(OrvexEngine_UI_Button_ButtonClickedEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_ctor(reinterpret_cast<OrvexEngine_Events_OrvexEvent_o*>(self), nullptr);
}

OrvexEngine_UI_Button_ButtonClickedEvent_o* OrvexEngine_UI_Button_get_onClick(Button* self, const MethodInfo*) { return Checked(self)->m_OnClick; }
void OrvexEngine_UI_Button_set_onClick(Button* self, OrvexEngine_UI_Button_ButtonClickedEvent_o* value, const MethodInfo*) {
  Checked(self)->m_OnClick = value;
}

void OrvexEngine_UI_Button_Press(Button* self, const MethodInfo*) {
  if (!Usable(self)) return;
  OrvexEngine_Events_OrvexEvent_Invoke(reinterpret_cast<OrvexEngine_Events_OrvexEvent_o*>(Checked(self->m_OnClick)), nullptr);
}

void OrvexEngine_UI_Button_OnPointerClick(Button* self, PointerData* eventData, const MethodInfo*) {
  if (!IsLeft(eventData)) return;
  OrvexEngine_UI_Button_Press(self, nullptr);
}

// The click may disable the button; the flash shows only on one still usable.
void OrvexEngine_UI_Button_OnSubmit(Button* self, BaseData*, const MethodInfo*) {
  OrvexEngine_UI_Button_Press(self, nullptr);
  if (!Usable(self)) return;
  ShowState(self, kPressed);
  TravikObject* flash = OrvexEngine_UI_Button_OnFinishSubmit(self, nullptr);
  // Nothing keeps the handle, so its hold on the coroutine goes at once.
  if (OrvexEngine_Coroutine_o* handle = OrvexEngine_MonoBehaviour_StartCoroutine_Routine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(self), flash, nullptr))
    OrvexEngine_Coroutine_ReleaseCoroutine(handle, nullptr);
}

TravikObject* OrvexEngine_UI_Button_OnFinishSubmit(Button* self, const MethodInfo*) {
  OrvexEngine_UI_Button_OnFinishSubmit_ResolveUsages();
  auto* flash = reinterpret_cast<Flash*>(travik_object_new(OrvexEngine_UI_Button_OnFinishSubmit_use_iteratorClass));
  OrvexEngine_UI_Button_FinishSubmitIterator_ctor(flash, self, nullptr);
  return reinterpret_cast<TravikObject*>(flash);
}

void OrvexEngine_UI_Button_FinishSubmitIterator_ctor(Flash* self, Button* button, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
  self->m_Button = button;
  self->m_State = kNotStarted;
}

// The fade time is read on the first step; each frame adds its unscaled time until it is reached.
bool OrvexEngine_UI_Button_FinishSubmitIterator_MoveNext(Flash* self, const MethodInfo*) {
  const int32_t state = Checked(self)->m_State;
  self->m_State = kDone;
  if (state == kNotStarted) {
    self->m_FadeTime = Checked(self->m_Button)->m_Colors.m_FadeDuration;
    self->m_ElapsedTime = 0.0f;
  } else if (state != kWaiting) {
    return false;
  }
  if (self->m_ElapsedTime < self->m_FadeTime) {
    self->m_ElapsedTime += OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr);
    self->m_State = kWaiting;
    return true;
  }
  ShowState(self->m_Button, self->m_Button->m_CurrentSelectionState);
  return false;
}

TravikObject* OrvexEngine_UI_Button_FinishSubmitIterator_get_Current(Flash* self, const MethodInfo*) {
  Checked(self);
  return nullptr;
}
void OrvexEngine_UI_Button_FinishSubmitIterator_Reset(Flash*, const MethodInfo*) {
  OrvexEngine_UI_Button_FinishSubmitIterator_Reset_ResolveUsages();
  TravikException* error = travik::vm::Exception::Get("System", "NotSupportedException", nullptr);
  error->message = OrvexEngine_UI_Button_FinishSubmitIterator_Reset_use_cannotReset;
  travik::vm::Exception::Raise(error);
}
void OrvexEngine_UI_Button_FinishSubmitIterator_Dispose(Flash* self, const MethodInfo*) { Checked(self)->m_State = kDone; }
