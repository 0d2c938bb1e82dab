// The input facade's side of the UI: the event system's selection read, set (always through a deselect,
// so choosing the selected object again restarts its selection state), deferred by a frame, and tracked
// so screens see the newly selected object for one call only; and the build configuration's switches of
// the control scheme, the mouse and the keyboard.
#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

using Facade = Game_Match_GameInput_o;
using SelectSteps = Game_Match_GameInput_SelectLaterSteps_o;
using UiEventSystem = OrvexEngine_EventSystems_EventSystem_o;

// The states of the deferred selection, passed in this order: the first MoveNext goes from 0 to 1
// and waits, the second from 1 to 2 and selects, the third from 2 to 3 and ends.
constexpr int32_t kSelectStarted = 0;
constexpr int32_t kSelectWaited = 1;
constexpr int32_t kSelectDone = 2;
constexpr int32_t kSelectFinished = 3;

UiEventSystem* CurrentEventSystem() { return OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr); }

// The operations that change the selection need an event system: none is a null reference, as a script
// reading the current one would meet.
UiEventSystem* RequiredEventSystem() {
  UiEventSystem* system = CurrentEventSystem();
  if (!Present(system)) travik::vm::Exception::RaiseNullReferenceException();
  return system;
}

// A null object is allowed and leaves nothing selected, as the first call already did.
void Reselect(UiEventSystem* system, OrvexEngine_GameObject_o* selected) {
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(system, nullptr, nullptr);
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(system, selected, nullptr);
}

// Uses the engine's equality operator instead of comparing addresses, so the engine decides what
// counts as equal, null included. TrackSelection relies on this when nothing is selected.
bool SameObject(OrvexEngine_GameObject_o* a, OrvexEngine_GameObject_o* b) {
  return OrvexEngine_Object_op_Equality(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(a), reinterpret_cast<OrvexEngine_Object_o*>(b),
                                        nullptr);
}

Game_Shell_AppConfig_o* ActiveConfig() { return Checked(Game_Shell_AppManager_get_Config(nullptr, nullptr)); }

}  // namespace

// The three switches are read from the active configuration on each call and not kept, so a
// changed flag shows at the next call. The player maps follow only when RefreshPlayer runs.
bool Game_Match_GameInput_GetControlSchemeDefault(TravikObject*, const MethodInfo*) { return ActiveConfig()->flag3; }
bool Game_Match_GameInput_IsMouseInputEnabled(TravikObject*, const MethodInfo*) { return ActiveConfig()->flag4; }
bool Game_Match_GameInput_IsKeyboardInputEnabled(TravikObject*, const MethodInfo*) { return ActiveConfig()->flag5; }

// A missing event system counts as nothing selected, unlike the methods that go through
// RequiredEventSystem. TrackSelection can therefore run without an event system.
OrvexEngine_GameObject_o* Game_Match_GameInput_GetSelectedObject(TravikObject*, const MethodInfo*) {
  UiEventSystem* system = CurrentEventSystem();
  if (!Present(system)) return nullptr;
  return OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr);
}

void Game_Match_GameInput_SetSelectedObject(TravikObject*, OrvexEngine_GameObject_o* selected, const MethodInfo*) {
  Reselect(RequiredEventSystem(), selected);
}

void Game_Match_GameInput_SelectUiObject(TravikObject*, OrvexEngine_GameObject_o* selected, const MethodInfo*) {
  Game_Match_GameInput_SetSelectedObject(nullptr, selected, nullptr);
}

// The facade is needed only for the deferred path, where the coroutine runs on it; an immediate
// selection does not touch self.
void Game_Match_GameInput_SelectUiObjectLater(Facade* self, OrvexEngine_GameObject_o* selected, bool later, const MethodInfo*) {
  if (!later) {
    Game_Match_GameInput_SetSelectedObject(nullptr, selected, nullptr);
    return;
  }
  OrvexEngine_MonoBehaviour_StartCoroutine_Routine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(Checked(self)),
                                                   Game_Match_GameInput_SelectLaterRoutine(self, selected, nullptr), nullptr);
}

// Only builds the iterator; nothing is selected until the engine steps it. The target is fixed
// here, so a later request does not change one already waiting.
TravikObject* Game_Match_GameInput_SelectLaterRoutine(Facade*, OrvexEngine_GameObject_o* selected, const MethodInfo*) {
  Game_Match_GameInput_SelectLaterRoutine_ResolveUsages();
  auto* steps = reinterpret_cast<SelectSteps*>(travik_object_new(Game_Match_GameInput_SelectLaterRoutine_use_stepsClass));
  Game_Match_GameInput_SelectLaterSteps_ctor(steps, nullptr);
  steps->target = selected;
  return reinterpret_cast<TravikObject*>(steps);
}

void Game_Match_GameInput_SelectLaterSteps_ctor(SelectSteps* self, const MethodInfo*) {
  Checked(self)->state = kSelectStarted;
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// Once the end is reached, further calls keep returning false.
bool Game_Match_GameInput_SelectLaterSteps_MoveNext(SelectSteps* self, const MethodInfo*) {
  Checked(self);
  if (self->state == kSelectStarted) {
    self->state = kSelectWaited;
    return true;
  }
  if (self->state == kSelectWaited) {
    // The state moves on before the selection is made. If there is no event system and the call
    // raises, a further step ends the routine instead of selecting again.
    self->state = kSelectDone;
    Reselect(RequiredEventSystem(), self->target);
    return true;
  }
  self->state = kSelectFinished;
  return false;
}

// Yields null in both waiting states, which asks the engine for nothing more than to carry on at a
// later step.
TravikObject* Game_Match_GameInput_SelectLaterSteps_get_Current(SelectSteps*, const MethodInfo*) { return nullptr; }

// The iterator runs forward only; to select again, make a new one with SelectLaterRoutine.
void Game_Match_GameInput_SelectLaterSteps_Reset(SelectSteps*, const MethodInfo*) {
  Game_Match_GameInput_SelectLaterSteps_Reset_ResolveUsages();
  TravikException* error = travik::vm::Exception::Get("System", "NotSupportedException", "");
  reinterpret_cast<System_Exception_o*>(error)->message = Game_Match_GameInput_SelectLaterSteps_Reset_use_unsupported;
  travik::vm::Exception::Raise(error);
}

// Moves straight to the last state, so a selection still waiting is dropped and MoveNext returns
// false from then on. A null iterator is accepted.
void Game_Match_GameInput_SelectLaterSteps_Dispose(SelectSteps* self, const MethodInfo*) {
  if (self != nullptr) self->state = kSelectFinished;
}

// Selects the first object in list order that is present, active in the hierarchy and not blocked
// by a selectable that refuses interaction. Given an inactive button, a non-interactable button
// and an active panel without a selectable, it picks the panel.
void Game_Match_GameInput_SelectFirstActive(TravikObject*, TravikArray* objects, const MethodInfo*) {
  Game_Match_GameInput_SelectFirstActive_ResolveUsages();
  // Fetched before the list is read, so a missing event system raises even when the list is empty.
  UiEventSystem* system = RequiredEventSystem();
  System_Type_o* selectableType = orvex_engine::TypeOf(Game_Match_GameInput_SelectFirstActive_use_selectableClass);
  auto** each = static_cast<OrvexEngine_GameObject_o**>(TravikArrayElements(Checked(objects)));
  for (uint32_t i = 0; i < objects->length; ++i) {
    OrvexEngine_GameObject_o* candidate = each[i];
    if (!Present(candidate) || !OrvexEngine_GameObject_get_activeInHierarchy(candidate, nullptr)) continue;
    auto* selectable = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(OrvexEngine_GameObject_GetComponent(candidate, selectableType, nullptr));
    // Only a selectable that is there and not interactable rules the object out; an object with no
    // selectable component stays a candidate.
    if (Present(selectable) && !OrvexEngine_UI_Selectable_get_interactable(selectable, nullptr)) continue;
    Reselect(system, candidate);
    return;
  }
  // Nothing in the list qualified: the old selection is cleared rather than left on an object
  // outside the list.
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(system, nullptr, nullptr);
}

// With includeChildren the selection also counts when it lies beneath the object in the hierarchy;
// the reverse, an object beneath the selection, does not. Raises without an event system, while an
// empty selection gives false.
bool Game_Match_GameInput_IsSelected(TravikObject*, OrvexEngine_GameObject_o* object, bool includeChildren, const MethodInfo*) {
  OrvexEngine_GameObject_o* current = OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(RequiredEventSystem(), nullptr);
  if (!Present(current)) return false;
  if (SameObject(current, object)) return true;
  // The object must be present before its transform is read below.
  if (!includeChildren || !Present(object)) return false;
  return OrvexEngine_Transform_IsChildOf(OrvexEngine_GameObject_get_transform(current, nullptr),
                                         OrvexEngine_GameObject_get_transform(object, nullptr), nullptr);
}

// The setting is written to the event system that is current now; another one that becomes current
// later keeps its own setting.
void Game_Match_GameInput_SetUiNavigationEnabled(TravikObject*, bool on, const MethodInfo*) {
  OrvexEngine_EventSystems_EventSystem_set_sendNavigationEvents(RequiredEventSystem(), on, nullptr);
}

// Meant to be stepped regularly, since a call both reports a change and retires the previous one.
// When the selection goes from nothing to A, the first call sets newSelection to A, the second
// finds it equal and clears it, and the third leaves it null because A is also lastSelection. The
// return value tells whether a joystick is connected, not whether the selection changed.
bool Game_Match_GameInput_TrackSelection(Facade* self, const MethodInfo*) {
  Checked(self);
  OrvexEngine_GameObject_o* current = Game_Match_GameInput_GetSelectedObject(nullptr, nullptr);
  if (!SameObject(current, self->newSelection)) {
    if (!SameObject(current, self->lastSelection)) self->newSelection = current;
  } else {
    self->newSelection = nullptr;
  }
  // Stored after the comparisons; stored earlier, the current object would match it and no new
  // selection would be noticed.
  self->lastSelection = current;
  return Game_Match_GameInput_IsControllerConnected(self, nullptr);
}
