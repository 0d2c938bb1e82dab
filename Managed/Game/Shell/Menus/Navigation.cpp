// Controller play of the menus: items that show their controller-only objects and pulse while a
// controller is connected, and shortcuts that turn input actions into a UI event while their panel is
// really in front.
#include <cmath>

#include "MenuSupport.h"
#include "EventSystems/Dispatch.h"
#include "ManagedLists.h"
#include "mscorlib.h"
#include "vm/Class.h"

using namespace game_menus;

namespace {

using Nav = Game_Shell_UiNavigation_o;
using Shortcut = Game_Shell_PanelShortcut_o;
using Colour = OrvexEngine_Color_t;
using ObjectList = System_Collections_Generic_List_1_System_Object_o;

// The typed lists all hold object references and so share one layout, which is why they can be
// read and filled as lists of objects.
ObjectList* AsList(void* list) { return static_cast<ObjectList*>(list); }
// A null list counts as empty, so loops bounded by this count need no null check of their own.
int32_t CountOf(void* list) { return list == nullptr ? 0 : AsList(list)->_size; }
// Neither the list nor the index is checked; the caller must stay below the count.
TravikObject* At(void* list, int32_t i) { return static_cast<TravikObject**>(TravikArrayElements(AsList(list)->_items))[i]; }

ObjectList* NewList(TravikClass* listClass) { return orvex_engine::NewList(listClass); }
void Append(ObjectList* list, TravikObject* item) { orvex_engine::Add(list, item); }

// The serialized entries in order; or, when asked to search and none are given, the object's own
// component, else its active descendants' (none when there is not one).
ObjectList* Resolve(Nav* self, bool search, void* given, TravikClass* componentClass, TravikClass* listClass) {
  // Given entries always win over a search, and they are copied, so later changes to the
  // serialized list do not reach the result. With the search off and nothing given, the result is
  // an empty list rather than null.
  if (!search || CountOf(given) != 0) {
    ObjectList* list = NewList(listClass);
    for (int32_t i = 0; i < CountOf(given); ++i) Append(list, At(given, i));
    return list;
  }
  // A component on the object itself ends the search: the result then has this one element and the
  // descendants are not looked at.
  auto* own = ComponentOf<OrvexEngine_Component_o>(self, componentClass);
  if (Present(own)) {
    ObjectList* list = NewList(listClass);
    Append(list, reinterpret_cast<TravikObject*>(own));
    return list;
  }
  TravikArray* found = OrvexEngine_Component_GetComponentsInChildren_Active(AsComponent(self), orvex_engine::TypeOf(componentClass), nullptr);
  // Null is an acceptable result, since the loops over the resolved lists treat it as empty.
  if (found == nullptr || found->length == 0) return nullptr;
  ObjectList* list = NewList(listClass);
  for (uint32_t i = 0; i < found->length; ++i) Append(list, static_cast<TravikObject**>(TravikArrayElements(found))[i]);
  return list;
}

// Items that are null or whose native side is gone are skipped at each visit, so the resolved
// lists need no upkeep when an object is destroyed.
template <class Visit>
void ForEachPresent(void* list, Visit visit) {
  for (int32_t i = 0; i < CountOf(list); ++i) {
    TravikObject* item = At(list, i);
    if (Present(item)) visit(item);
  }
}

void Tint(void* list, Colour colour) {
  ForEachPresent(list, [&](TravikObject* graphic) {
    OrvexEngine_UI_Graphic_set_color(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(graphic), colour, nullptr);
  });
}

// An input object must exist: without one this raises instead of answering false.
bool ControllerConnected() {
  auto* input = Game_Match_GameInput_FindCurrent(nullptr, nullptr);
  return Game_Match_GameInput_IsControllerConnected(Checked(input), nullptr);
}

}  // namespace

void Game_Shell_UiNavigation_Awake(Nav* self, const MethodInfo*) {
  Game_Shell_UiNavigation_Awake_ResolveUsages();
  Checked(self);
  self->resolvedGraphics = reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_UI_Graphic_o*>(
      Resolve(self, self->AutoFindGraphics, self->Graphics, Game_Shell_UiNavigation_Awake_use_graphicClass, Game_Shell_UiNavigation_Awake_use_graphicListClass));
  self->resolvedImages = reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_UI_Image_o*>(
      Resolve(self, self->AutoFindImages, self->Images, Game_Shell_UiNavigation_Awake_use_imageClass, Game_Shell_UiNavigation_Awake_use_imageListClass));
  // The object list is searched differently from the other two: by one child's name, not by
  // component. Without that child the method ends and the resolved list stays as it was.
  if (self->AutoFindObject && CountOf(self->Objects) == 0) {
    OrvexEngine_Transform_o* glyph = OrvexEngine_Transform_Find(TransformOf(self), Game_Shell_UiNavigation_Awake_use_glyphChild, nullptr);
    if (!Present(glyph)) return;
    ObjectList* list = NewList(Game_Shell_UiNavigation_Awake_use_objectListClass);
    Append(list, reinterpret_cast<TravikObject*>(ObjectOf(glyph)));
    self->resolvedObjects = reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_GameObject_o*>(list);
    return;
  }
  ObjectList* list = NewList(Game_Shell_UiNavigation_Awake_use_objectListClass);
  // Entries are copied as they are, null ones included, because the visits filter them.
  for (int32_t i = 0; i < CountOf(self->Objects); ++i) Append(list, At(self->Objects, i));
  self->resolvedObjects = reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_GameObject_o*>(list);
}

void Game_Shell_UiNavigation_UpdateVisuals(Nav* self, const MethodInfo*) {
  // The mode is tested first, so the input object is not needed while it is off. Both must hold:
  // losing the controller hides the objects at the next call even with the mode still on.
  const bool shown = Checked(self)->ControllerMode && ControllerConnected();
  ForEachPresent(self->resolvedObjects, [&](TravikObject* object) {
    OrvexEngine_GameObject_SetActive(reinterpret_cast<OrvexEngine_GameObject_o*>(object), shown, nullptr);
  });
  const Colour colour = shown ? self->HighlightColour : self->NormalColour;
  Tint(self->resolvedGraphics, colour);
  Tint(self->resolvedImages, colour);
}

void Game_Shell_UiNavigation_Refresh(Nav* self, const MethodInfo*) { Game_Shell_UiNavigation_UpdateVisuals(self, nullptr); }

void Game_Shell_UiNavigation_ExitControllerMode(Nav* self, const MethodInfo*) {
  // Cleared before the visuals are updated, because they read it; the result is hidden objects and
  // the normal colour, whether or not a controller is connected.
  Checked(self)->ControllerMode = false;
  Game_Shell_UiNavigation_UpdateVisuals(self, nullptr);
}

void Game_Shell_UiNavigation_OnEnable(Nav* self, const MethodInfo*) {
  if (ControllerConnected()) {
    // The mode is on before the event goes out, so its listeners already see it, and the visuals
    // come last, after anything the listeners changed. Without a controller the mode is left as it
    // was.
    Checked(self)->ControllerMode = true;
    if (self->OnControllerMode != nullptr) OrvexEngine_Events_OrvexEvent_Invoke(self->OnControllerMode, nullptr);
  }
  Game_Shell_UiNavigation_UpdateVisuals(self, nullptr);
}

void Game_Shell_UiNavigation_OnDisable(Nav* self, const MethodInfo*) {
  Game_Shell_UiNavigation_OnDisable_ResolveUsages();
  // The class must be initialised before its static fields are read on the next line.
  travik::vm::Class::Init(Game_Shell_UiNavigation_OnDisable_use_appClass);
  // While the application quits, nothing is touched, since the objects in the lists may be going
  // away too.
  if (static_cast<Game_Shell_AppManager_StaticFields*>(Game_Shell_UiNavigation_OnDisable_use_appClass->staticFields)->IsQuitting) return;
  Checked(self)->ControllerMode = false;
  Game_Shell_UiNavigation_UpdateVisuals(self, nullptr);
}

void Game_Shell_UiNavigation_Update(Nav* self, const MethodInfo*) {
  Game_Shell_UiNavigation_Update_ResolveUsages();
  if (!Checked(self)->ControllerMode) return;
  // The sine is moved from -1..1 to 0..1 and added to the base. With base 0.5 and amount 0.6 the
  // alpha swings between 0.3 and 0.9 and is 0.6 where the sine is 0. It is not clamped here, so
  // base and amount must keep it in range. Unscaled time keeps the pulse going while the game is
  // paused.
  const float level = self->PulseBase + (std::sin(OrvexEngine_Time_get_unscaledTime(nullptr, nullptr) * self->PulseSpeed) + 1.0f) * 0.5f;
  const float alpha = level * self->PulseAmount;
  // The highlight colour lends only its red, green and blue; its own alpha is replaced by the
  // pulse.
  const Colour pulsed{self->HighlightColour.r, self->HighlightColour.g, self->HighlightColour.b, alpha};
  if (self->PulseGraphics) Tint(self->resolvedGraphics, pulsed);
  if (self->PulseImages) Tint(self->resolvedImages, pulsed);
  if (!self->PulseObjects) return;
  ForEachPresent(self->resolvedObjects, [&](TravikObject* object) {
    auto* graphic = ComponentOnObject<OrvexEngine_UI_Graphic_o>(reinterpret_cast<OrvexEngine_GameObject_o*>(object), Game_Shell_UiNavigation_Update_use_graphicClass);
    if (!Present(graphic)) return;
    // Unlike the two lists above, these objects keep their own colour and only their alpha pulses.
    // Objects without a graphic of their own are passed over.
    Colour colour = OrvexEngine_UI_Graphic_get_color(graphic, nullptr);
    colour.a = alpha;
    OrvexEngine_UI_Graphic_set_color(graphic, colour, nullptr);
  });
}

// Sends the target's game object a submit event, as if the player had confirmed it, with event
// data made for the current event system. The result is what the dispatch reports; a null target
// raises.
bool Game_Shell_UiNavigation_ExecuteSubmit(TravikObject*, OrvexEngine_Component_o* target, const MethodInfo*) {
  Game_Shell_UiNavigation_ExecuteSubmit_ResolveUsages();
  auto* data = static_cast<OrvexEngine_EventSystems_BaseEventData_o*>(travik_object_new(Game_Shell_UiNavigation_ExecuteSubmit_use_dataClass));
  OrvexEngine_EventSystems_BaseEventData_ctor(data, OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr), nullptr);
  return orvex_engine::ui::ExecuteKind(Game_Shell_UiNavigation_ExecuteSubmit_use_submitClass, ObjectOf(target), data,
                                       OrvexEngine_EventSystems_ExecuteEvents_get_submitHandler(nullptr, nullptr));
}

void Game_Shell_PanelShortcut_Start(Shortcut* self, const MethodInfo*) {
  Game_Shell_PanelShortcut_Start_ResolveUsages();
  Checked(self)->panelManager = FindManager();
  self->parentPanel = reinterpret_cast<Panel*>(
      OrvexEngine_Component_GetComponentInParent(AsComponent(self), orvex_engine::TypeOf(Game_Shell_PanelShortcut_Start_use_panelClass), nullptr));
  // Without a panel above it the shortcut has no group either, and the checks that depend on them
  // are then passed, not failed.
  if (Present(self->parentPanel)) self->panelGroup = GroupOf(self->parentPanel);
}

void Game_Shell_PanelShortcut_Update(Shortcut* self, const MethodInfo*) { Game_Shell_PanelShortcut_CheckInput(self, nullptr); }

void Game_Shell_PanelShortcut_CheckInput(Shortcut* self, const MethodInfo*) {
  Game_Shell_PanelShortcut_CheckInput_ResolveUsages();
  Checked(self);
  // The conditions from here on are tested before any button is read, so a press made while one of
  // them fails is ignored and not kept for later.
  if (self->RequireSelected && !Game_Match_GameInput_IsSelected(nullptr, ObjectOf(self), false, nullptr)) return;
  // Either flag asks for an interactable group, since a panel in front may still have its input
  // switched off. A shortcut without a group passes.
  if ((self->RequireInteractable || self->RequireFront) && Present(self->panelGroup) &&
      !OrvexEngine_CanvasGroup_get_interactable(self->panelGroup, nullptr))
    return;
  if (self->RequireFront) {
    // The manager is needed only when there is a parent panel, which must then be the manager's
    // current one. A shortcut outside any panel passes this test.
    if (Present(self->parentPanel) && !Same(self->parentPanel, Checked(self->panelManager)->Current)) return;
    auto* promo = reinterpret_cast<Game_Shell_PromoManager_o*>(
        Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_PanelShortcut_CheckInput_use_promo));
    // A promotion on show counts as being in front of every panel, so it blocks the shortcut even
    // when the panel is the current one.
    if (Checked(promo)->IsShowing) return;
  }
  // A panel that has just been returned to is skipped, so the press that closed the panel above it
  // does not also trigger a shortcut here.
  if (self->RequireInteractable && Present(self->parentPanel) && self->parentPanel->JustReturned) return;
  TravikArray* actions = self->Actions;
  if (actions == nullptr) return;
  auto* input = Checked(Game_Match_GameInput_FindCurrent(nullptr, nullptr));
  for (uint32_t i = 0; i < actions->length; ++i) {
    TravikString* action = static_cast<TravikString**>(TravikArrayElements(actions))[i];
    // The loop does not stop at the first hit: two listed actions pressed in the same update raise
    // the event twice.
    if (!Game_Match_GameInput_GetButtonDown(input, action, -1, nullptr)) continue;
    if (self->OnPressed != nullptr) OrvexEngine_Events_OrvexEvent_Invoke(self->OnPressed, nullptr);
    if (self->PlayClick) {
      auto* audio = reinterpret_cast<Game_Shell_GameAudio_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, PANEL_SLOT(audio)));
      // The routine runs on the audio object, not on this one, so the click still plays if the
      // event above has deactivated this shortcut or its panel.
      OrvexEngine_MonoBehaviour_StartCoroutine_Routine(reinterpret_cast<OrvexEngine_MonoBehaviour_o*>(Checked(audio)),
                                                       Game_Shell_GameAudio_ClickNextFrame(audio, nullptr), nullptr);
    }
  }
}
