// The toggle and its group: a value flipped by a left click or a submit, shown by fading a graphic,
// and a group that keeps one of its enabled toggles on unless switching off is allowed.
#include "UI/SelectableSupport.h"

using namespace orvex_engine::ui;

namespace {

using Toggle = OrvexEngine_UI_Toggle_o;
using Group = OrvexEngine_UI_ToggleGroup_o;

// Set compares toggleTransition with this value alone, and other values fade. The constructor
// stores 1, so a new toggle fades.
constexpr int32_t kTransitionNone = 0;
constexpr float kFadeSeconds = 0.1f;

// Hands out the group's own list rather than a copy: RegisterToggle adds through it.
ObjectList* TogglesOf(Group* group) { return orvex_engine::AsObjectList(Checked(group)->m_Toggles); }

}  // namespace

void OrvexEngine_UI_Toggle_ctor(Toggle* self, const MethodInfo*) {
  OrvexEngine_UI_Toggle_ctor_ResolveUsages();
  // The transition and the event are in place before the base constructor runs. The event has to
  // exist by the first Set that reports, which goes through onValueChanged.
  Checked(self)->toggleTransition = 1;
  auto* event = reinterpret_cast<OrvexEngine_UI_Toggle_ToggleEvent_o*>(travik_object_new(OrvexEngine_UI_Toggle_ctor_use_eventClass));
  OrvexEngine_UI_Toggle_ToggleEvent_ctor(event, nullptr);
  self->onValueChanged = event;
  OrvexEngine_UI_Selectable_ctor(AsSelectable(self), nullptr);
}

void OrvexEngine_UI_Toggle_ToggleEvent_ctor(OrvexEngine_UI_Toggle_ToggleEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_System_Boolean(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Boolean_o*>(self), nullptr);
}

Group* OrvexEngine_UI_Toggle_get_group(Toggle* self, const MethodInfo*) { return Checked(self)->m_Group; }
void OrvexEngine_UI_Toggle_set_group(Toggle* self, Group* value, const MethodInfo*) {
  // Membership is settled first, then the graphic is redrawn without a fade.
  OrvexEngine_UI_Toggle_SetToggleGroup(self, value, true, nullptr);
  OrvexEngine_UI_Toggle_PlayEffect(self, true, nullptr);
}

void OrvexEngine_UI_Toggle_Rebuild(Toggle*, int32_t, const MethodInfo*) {}
void OrvexEngine_UI_Toggle_LayoutComplete(Toggle*, const MethodInfo*) {}
void OrvexEngine_UI_Toggle_GraphicUpdateComplete(Toggle*, const MethodInfo*) {}
OrvexEngine_Transform_o* OrvexEngine_UI_Toggle_ICanvasElement_get_transform(Toggle* self, const MethodInfo*) { return TransformOf(self); }
bool OrvexEngine_UI_Toggle_ICanvasElement_IsDestroyed(Toggle* self, const MethodInfo*) { return !Alive(Checked(self)); }

void OrvexEngine_UI_Toggle_OnEnable(Toggle* self, const MethodInfo*) {
  OrvexEngine_UI_Selectable_OnEnable(AsSelectable(self), nullptr);
  // The group passed is the one already stored, so old and new are the same. The toggle is
  // registered again, but NotifyToggleOn is not called: enabling a toggle that is on does not turn
  // the others off.
  OrvexEngine_UI_Toggle_SetToggleGroup(self, self->m_Group, false, nullptr);
  OrvexEngine_UI_Toggle_PlayEffect(self, true, nullptr);
}

void OrvexEngine_UI_Toggle_OnDisable(Toggle* self, const MethodInfo*) {
  // A null group with setMemberValue false takes the toggle off the group's list but keeps
  // m_Group, which OnEnable needs to join again. It stays off the list only if ControlIsActive
  // already answers false here, because SetToggleGroup registers active toggles again.
  OrvexEngine_UI_Toggle_SetToggleGroup(self, nullptr, false, nullptr);
  OrvexEngine_UI_Selectable_OnDisable(AsSelectable(self), nullptr);
}

// An animation wrote the graphic's alpha: the value follows what shows, through the group rule and
// with its event.
void OrvexEngine_UI_Toggle_OnDidApplyAnimationProperties(Toggle* self, const MethodInfo*) {
  if (Alive(Checked(self)->graphic)) {
    OrvexEngine_CanvasRenderer_o* renderer = OrvexEngine_UI_Graphic_get_canvasRenderer(self->graphic, nullptr);
    // Any alpha not close to zero counts as shown, so 0.5 is shown just as 1 is.
    const bool shown = !OrvexEngine_Mathf_Approximately(nullptr, OrvexEngine_CanvasRenderer_GetColor(renderer, nullptr).a, 0.0f, nullptr);
    if (self->m_IsOn != shown) {
      self->m_IsOn = shown;
      OrvexEngine_UI_Toggle_Set(self, !shown, true, nullptr);
    }
  }
  OrvexEngine_UI_Selectable_OnDidApplyAnimationProperties(AsSelectable(self), nullptr);
}

// Leaves the stored group, optionally stores the new one, then joins whatever m_Group now holds.
// The setter passes true for setMemberValue; OnEnable and OnDisable pass false, since they change
// the registration and not the choice of group.
void OrvexEngine_UI_Toggle_SetToggleGroup(Toggle* self, Group* newGroup, bool setMemberValue, const MethodInfo*) {
  Group* oldGroup = Checked(self)->m_Group;
  // This has to come before the field is written, or the toggle would be removed from the new
  // group and stay listed in the old one.
  if (Alive(self->m_Group)) OrvexEngine_UI_ToggleGroup_UnregisterToggle(self->m_Group, self, nullptr);
  if (setMemberValue) self->m_Group = newGroup;
  const bool active = ControlIsActive(self);
  // An inactive toggle keeps its group in the field but is not listed, so it does not count in
  // AnyTogglesOn and is not turned off by NotifyToggleOn. OnEnable lists it later.
  if (Alive(self->m_Group) && active) OrvexEngine_UI_ToggleGroup_RegisterToggle(self->m_Group, self, nullptr);
  // A toggle that arrives already on turns the others in its new group off. Registration must come
  // first, because NotifyToggleOn raises for a toggle that is not in the list.
  if (Alive(newGroup) && !SameObject(newGroup, oldGroup) && self->m_IsOn && active)
    OrvexEngine_UI_ToggleGroup_NotifyToggleOn(self->m_Group, self, nullptr);
}

bool OrvexEngine_UI_Toggle_get_isOn(Toggle* self, const MethodInfo*) { return Checked(self)->m_IsOn; }
void OrvexEngine_UI_Toggle_set_isOn(Toggle* self, bool value, const MethodInfo*) { OrvexEngine_UI_Toggle_Set(self, value, true, nullptr); }
void OrvexEngine_UI_Toggle_Set_Value(Toggle* self, bool value, const MethodInfo*) { OrvexEngine_UI_Toggle_Set(self, value, true, nullptr); }

// In a group that may not be all off, turning off its only toggle that is on is refused: the toggle
// stays on and its event still reports on.
void OrvexEngine_UI_Toggle_Set(Toggle* self, bool value, bool sendCallback, const MethodInfo*) {
  // An unchanged value causes no fade and no event. This also ends the calls that NotifyToggleOn
  // makes on toggles that are already off.
  if (Checked(self)->m_IsOn == value) return;
  // Written before the group is asked, so that AnyTogglesOn counts this toggle with its new value.
  self->m_IsOn = value;
  if (Alive(self->m_Group) && ControlIsActive(self)) {
    // Say A is on, B is off and B is turned on. B is stored as on, and NotifyToggleOn asks A to
    // turn off. A then finds B on through AnyTogglesOn, so A stays off. If A is turned off while
    // no other is on and switching off is not allowed, this branch puts A back on.
    if (self->m_IsOn ||
        (!OrvexEngine_UI_ToggleGroup_AnyTogglesOn(self->m_Group, nullptr) && !OrvexEngine_UI_ToggleGroup_get_allowSwitchOff(self->m_Group, nullptr))) {
      self->m_IsOn = true;
      // The others go through their own Set here, so their events are sent before this toggle's
      // event below.
      OrvexEngine_UI_ToggleGroup_NotifyToggleOn(self->m_Group, self, nullptr);
    }
  }
  OrvexEngine_UI_Toggle_PlayEffect(self, self->toggleTransition == kTransitionNone, nullptr);
  // The event carries m_IsOn as the group rule left it, which can differ from the value asked for.
  if (sendCallback)
    OrvexEngine_Events_OrvexEvent_1_Invoke_System_Boolean(
        reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Boolean_o*>(Checked(self->onValueChanged)), self->m_IsOn, nullptr);
}

void OrvexEngine_UI_Toggle_PlayEffect(Toggle* self, bool instant, const MethodInfo*) {
  // A toggle without a live graphic still works; it just shows nothing.
  if (!Alive(Checked(self)->graphic)) return;
  OrvexEngine_UI_Graphic_CrossFadeAlpha(self->graphic, self->m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : kFadeSeconds, true, nullptr);
}

// Shows the starting value at once, with no fade at the beginning.
void OrvexEngine_UI_Toggle_Start(Toggle* self, const MethodInfo*) { OrvexEngine_UI_Toggle_PlayEffect(self, true, nullptr); }

void OrvexEngine_UI_Toggle_InternalToggle(Toggle* self, const MethodInfo*) {
  // Guards clicks and submits only. Code that calls set_isOn directly can change a toggle that is
  // not interactable.
  if (!ControlIsActive(self) || !ControlIsInteractable(self)) return;
  OrvexEngine_UI_Toggle_set_isOn(self, !self->m_IsOn, nullptr);
}

void OrvexEngine_UI_Toggle_OnPointerClick(Toggle* self, PointerData* eventData, const MethodInfo*) {
  if (!IsLeft(eventData)) return;
  OrvexEngine_UI_Toggle_InternalToggle(self, nullptr);
}
void OrvexEngine_UI_Toggle_OnSubmit(Toggle* self, BaseData*, const MethodInfo*) { OrvexEngine_UI_Toggle_InternalToggle(self, nullptr); }

// The group.

void OrvexEngine_UI_ToggleGroup_ctor(Group* self, const MethodInfo*) {
  OrvexEngine_UI_ToggleGroup_ctor_ResolveUsages();
  // Toggles register themselves when they become active, so the list starts out empty.
  Checked(self)->m_Toggles = reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_UI_Toggle_o*>(
      orvex_engine::NewList(OrvexEngine_UI_ToggleGroup_ctor_use_listClass));
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}

bool OrvexEngine_UI_ToggleGroup_get_allowSwitchOff(Group* self, const MethodInfo*) { return Checked(self)->m_AllowSwitchOff; }
// Takes effect at the next Set. Turning it off while no toggle is on does not turn one on.
void OrvexEngine_UI_ToggleGroup_set_allowSwitchOff(Group* self, bool value, const MethodInfo*) { Checked(self)->m_AllowSwitchOff = value; }

void OrvexEngine_UI_ToggleGroup_ValidateToggleIsInGroup(Group* self, Toggle* toggle, const MethodInfo*) {
  OrvexEngine_UI_ToggleGroup_ValidateToggleIsInGroup_ResolveUsages();
  // Returns quietly for a listed toggle; a null toggle or one not in the list falls through to the
  // ArgumentException.
  if (toggle != nullptr && IndexOf(TogglesOf(self), reinterpret_cast<TravikObject*>(toggle)) >= 0) return;
  TravikArray* args = travik_array_new(OrvexEngine_UI_ToggleGroup_ValidateToggleIsInGroup_use_objectClass, 2);
  // The order matters to the message format: the toggle is argument 0 and the group is argument 1.
  static_cast<TravikObject**>(TravikArrayElements(args))[0] = reinterpret_cast<TravikObject*>(toggle);
  static_cast<TravikObject**>(TravikArrayElements(args))[1] = reinterpret_cast<TravikObject*>(self);
  TravikException* error = travik::vm::Exception::Get("System", "ArgumentException", nullptr);
  error->message = OrvexEngine_EngineString_Format(nullptr, OrvexEngine_UI_ToggleGroup_ValidateToggleIsInGroup_use_notInGroup, args, nullptr);
  travik::vm::Exception::Raise(error);
}

void OrvexEngine_UI_ToggleGroup_NotifyToggleOn(Group* self, Toggle* toggle, const MethodInfo*) {
  OrvexEngine_UI_ToggleGroup_ValidateToggleIsInGroup(self, toggle, nullptr);
  ObjectList* toggles = TogglesOf(self);
  // The count is read again on each pass because set_isOn sends events, and their listeners may
  // change the list.
  for (int32_t i = 0; i < orvex_engine::Count(toggles); ++i) {
    auto* other = reinterpret_cast<Toggle*>(orvex_engine::At(toggles, i));
    // The toggle that was turned on is skipped; turning it off here would undo the change being
    // announced.
    if (other == toggle) continue;
    OrvexEngine_UI_Toggle_set_isOn(other, false, nullptr);
  }
}

void OrvexEngine_UI_ToggleGroup_UnregisterToggle(Group* self, Toggle* toggle, const MethodInfo*) {
  // Only the list changes. If the toggle that was on leaves, none of the others is turned on in
  // its place.
  RemoveItem(TogglesOf(self), reinterpret_cast<TravikObject*>(toggle));
}
void OrvexEngine_UI_ToggleGroup_RegisterToggle(Group* self, Toggle* toggle, const MethodInfo*) {
  ObjectList* toggles = TogglesOf(self);
  // A toggle already listed is not added again, so one removal is enough to take it out.
  if (IndexOf(toggles, reinterpret_cast<TravikObject*>(toggle)) < 0) orvex_engine::Add(toggles, reinterpret_cast<TravikObject*>(toggle));
}

bool OrvexEngine_UI_ToggleGroup_AnyTogglesOn(Group* self, const MethodInfo*) {
  ObjectList* toggles = TogglesOf(self);
  for (int32_t i = 0; i < orvex_engine::Count(toggles); ++i) {
    auto* toggle = reinterpret_cast<Toggle*>(orvex_engine::At(toggles, i));
    // The search stops at the first toggle that is on, and whether that one is alive is the
    // answer.
    if (Checked(toggle)->m_IsOn) return Alive(toggle);
  }
  return false;
}

TravikObject* OrvexEngine_UI_ToggleGroup_ActiveToggles(Group* self, const MethodInfo*) {
  OrvexEngine_UI_ToggleGroup_ActiveToggles_ResolveUsages();
  // The result is a new list in registration order, so the caller may change it without touching
  // the group.
  ObjectList* on = orvex_engine::NewList(OrvexEngine_UI_ToggleGroup_ActiveToggles_use_listClass);
  ObjectList* toggles = TogglesOf(self);
  for (int32_t i = 0; i < orvex_engine::Count(toggles); ++i) {
    TravikObject* toggle = orvex_engine::At(toggles, i);
    if (Checked(reinterpret_cast<Toggle*>(toggle))->m_IsOn) orvex_engine::Add(on, toggle);
  }
  return reinterpret_cast<TravikObject*>(on);
}

void OrvexEngine_UI_ToggleGroup_SetAllTogglesOff(Group* self, const MethodInfo*) {
  const bool allow = Checked(self)->m_AllowSwitchOff;
  // Without this, turning off the last toggle that is on would be refused by Set and the group
  // would keep it. The earlier setting is put back after the loop.
  self->m_AllowSwitchOff = true;
  ObjectList* toggles = TogglesOf(self);
  for (int32_t i = 0; i < orvex_engine::Count(toggles); ++i) OrvexEngine_UI_Toggle_set_isOn(reinterpret_cast<Toggle*>(orvex_engine::At(toggles, i)), false, nullptr);
  self->m_AllowSwitchOff = allow;
}
