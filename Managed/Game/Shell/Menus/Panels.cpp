// Panels and their manager: a panel's canvas group gates interaction, its animator's open parameter drives
// the open and close clips, whose events call back here; the manager keeps the front panel and a
// last-in first-out history of the covered ones, which stay open behind it with interaction off.
#include "MenuSupport.h"
#include "mscorlib.h"

using namespace game_menus;

namespace game_menus {

// Finds the holder object by name and then its manager component on every call, caching nothing.
// The result is null when either is absent, so callers have to cope with that.
Manager* FindManager() {
  OrvexEngine_GameObject_o* holder = OrvexEngine_GameObject_Find(nullptr, PANEL_SLOT(managerObject), nullptr);
  if (!Present(holder)) return nullptr;
  auto* manager = ComponentOnObject<Manager>(holder, PANEL_SLOT(managerClass));
  return Present(manager) ? manager : nullptr;
}

void PlayClick() {
  auto* audio = reinterpret_cast<Game_Shell_GameAudio_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, PANEL_SLOT(audio)));
  Game_Shell_GameAudio_PlayClick(Checked(audio), true, nullptr);
}

}  // namespace game_menus

namespace {

// The state info is taken by value because IsName wants an address, and the callers pass
// temporaries.
bool StateIs(OrvexEngine_AnimatorStateInfo_t info, TravikString* name) { return OrvexEngine_AnimatorStateInfo_IsName(&info, name, nullptr); }

OrvexEngine_AnimatorStateInfo_t Current(Panel* self) {
  return OrvexEngine_Animator_GetCurrentAnimatorStateInfo(Checked(self->animator), 0, nullptr);
}
// Asked together with Current so that a panel caught between two states can also be judged by the
// state it is heading for. Both look at animator layer 0 only.
OrvexEngine_AnimatorStateInfo_t Next(Panel* self) {
  return OrvexEngine_Animator_GetNextAnimatorStateInfo(Checked(self->animator), 0, nullptr);
}

// The UiNavigation items of the panel's active descendants (and the panel itself) that sit beside a
// selectable, each handed to `visit` with that selectable.
template <class Visit>
void ForEachNavigable(Panel* self, TravikClass* navigationClass, TravikClass* selectableClass, Visit visit) {
  // Inactive descendants are not in this array, so items under a hidden child are neither
  // suspended nor restored. A null array means there is nothing to visit.
  TravikArray* items = OrvexEngine_Component_GetComponentsInChildren_Active(AsComponent(self), orvex_engine::TypeOf(navigationClass), nullptr);
  if (items == nullptr) return;
  auto** entries = static_cast<Game_Shell_UiNavigation_o**>(TravikArrayElements(items));
  for (uint32_t i = 0; i < items->length; ++i) {
    Game_Shell_UiNavigation_o* item = entries[i];
    auto* selectable = ComponentOf<OrvexEngine_UI_Selectable_o>(item, selectableClass);
    if (Present(selectable)) visit(item, selectable);
  }
}

// The navigation settings come back as a struct copy, so the changed copy has to be set again as a
// whole. Reading it first preserves the fields other than the mode.
void SetNavigationMode(OrvexEngine_UI_Selectable_o* selectable, int32_t mode) {
  OrvexEngine_UI_Navigation_t navigation = OrvexEngine_UI_Selectable_get_navigation(selectable, nullptr);
  navigation.m_Mode = mode;
  OrvexEngine_UI_Selectable_set_navigation(selectable, navigation, nullptr);
}

// Accepts the panel class itself and anything derived from it. It reads the entry's class at once,
// so the caller must rule out null first, as GoBack does.
bool IsPanel(TravikObject* entry) {
  TravikClass* klass = travik_object_get_class(entry);
  return klass == PANEL_SLOT(panelClass) || travik_class_is_subclass_of(klass, PANEL_SLOT(panelClass), 0) != 0;
}

// Changes only the interactable flag. Raycast blocking stays as it was, so a covered panel can
// still catch pointer hits while its controls do not respond.
void SetInteractableIfGroup(Panel* panel, bool on) {
  OrvexEngine_CanvasGroup_o* group = GroupOf(panel);
  if (Present(group)) OrvexEngine_CanvasGroup_set_interactable(group, on, nullptr);
}

}  // namespace

void Game_Shell_UiPanel_Slots(TravikObject*, const MethodInfo*) {}

// Caches the animator and canvas group that the other panel methods use, so none of them may run
// before this. It leaves the panel inactive, transparent and deaf to input until something
// activates and opens it.
void Game_Shell_UiPanel_Awake(Panel* self, const MethodInfo*) {
  Game_Shell_UiPanel_Awake_ResolveUsages();
  self->animator = ComponentOf<OrvexEngine_Animator_o>(self, Game_Shell_UiPanel_Awake_use_animatorClass);
  self->canvasGroup = ComponentOf<OrvexEngine_CanvasGroup_o>(self, Game_Shell_UiPanel_Awake_use_groupClass);
  SetActive(self, false);
  OrvexEngine_CanvasGroup_o* group = Checked(self->canvasGroup);
  OrvexEngine_CanvasGroup_set_alpha(group, 0.0f, nullptr);
  OrvexEngine_CanvasGroup_set_interactable(group, false, nullptr);
  OrvexEngine_CanvasGroup_set_blocksRaycasts(group, false, nullptr);
  auto* rect = Checked(ComponentOf<OrvexEngine_RectTransform_o>(self, Game_Shell_UiPanel_Awake_use_rectClass));
  const V2 zero{0.0f, 0.0f};
  // Offsets are measured from the anchors, so they stay zero when anchorMax moves to the parent's
  // far corner. anchorMin is not set here, and the panel fills its parent only where that is
  // already (0, 0).
  OrvexEngine_RectTransform_set_offsetMin(rect, zero, nullptr);
  OrvexEngine_RectTransform_set_offsetMax(rect, zero, nullptr);
  OrvexEngine_RectTransform_set_anchoredPosition(rect, zero, nullptr);
  OrvexEngine_RectTransform_set_anchorMax(rect, V2{1.0f, 1.0f}, nullptr);
}

void Game_Shell_UiPanel_Start(Panel*, const MethodInfo*) {}
void Game_Shell_UiPanel_Update(Panel*, const MethodInfo*) {}
// RestoreNavigation raises this flag when a panel comes back to the front. Clearing it in
// LateUpdate lets Update code that runs after the return see it in that same frame, but not in the
// next.
void Game_Shell_UiPanel_LateUpdate(Panel* self, const MethodInfo*) { Checked(self)->JustReturned = false; }

bool Game_Shell_UiPanel_IsOpen(Panel* self, const MethodInfo*) {
  return OrvexEngine_Animator_GetBool(Checked(Checked(self)->animator), PANEL_SLOT(openParameter), nullptr);
}

// Sets the animator parameter and nothing else. Activating the object, choosing the front panel
// and sibling order belong to the manager, and interaction changes later, through the transition
// events.
void Game_Shell_UiPanel_SetOpen(Panel* self, bool open, const MethodInfo*) {
  OrvexEngine_Animator_SetBool(Checked(Checked(self)->animator), PANEL_SLOT(openParameter), open, nullptr);
}

void Game_Shell_UiPanel_OnTransitionStarted(Panel* self, const MethodInfo*) {
  TravikString* closed = PANEL_SLOT(closedState);
  // Closed is tested first and wins if it is either the current or the next state, which turns
  // input off as soon as closing begins. The shown call needs open as the current state and closed
  // not coming next.
  if (StateIs(Current(Checked(self)), closed) || StateIs(Next(self), closed)) {
    CallPanel(self, PANEL_SLOT(disable));
  } else if (StateIs(Current(self), PANEL_SLOT(openState))) {
    CallPanel(self, PANEL_SLOT(shown));
  }
}

void Game_Shell_UiPanel_OnTransitionFinished(Panel* self, const MethodInfo*) {
  TravikString* open = PANEL_SLOT(openState);
  // The mirror of the start event: here open is tested first, so a panel that is reopening is not
  // hidden by the end of its close clip. If neither state matches, nothing is called.
  if (StateIs(Current(Checked(self)), open) || StateIs(Next(self), open)) {
    CallPanel(self, PANEL_SLOT(openComplete));
  } else if (StateIs(Current(self), PANEL_SLOT(closedState))) {
    CallPanel(self, PANEL_SLOT(hide));
  }
}

void Game_Shell_UiPanel_OnOpenComplete(Panel* self, const MethodInfo*) {
  Game_Match_GameInput_SetSelectedObject(nullptr, Checked(self)->FirstSelected, nullptr);
  // The collection runs once the opening transition has finished, so its pause does not fall in
  // the middle of the animation.
  System_GC_Collect(nullptr, nullptr);
  OrvexEngine_CanvasGroup_o* group = Checked(self->canvasGroup);
  OrvexEngine_CanvasGroup_set_alpha(group, 0.0f, nullptr);
  // Input comes back only at the end of the opening. Awake and DisableInteraction clear both of
  // these flags, and a panel needs both on again to receive pointer hits and respond to them.
  OrvexEngine_CanvasGroup_set_interactable(group, true, nullptr);
  OrvexEngine_CanvasGroup_set_blocksRaycasts(group, true, nullptr);
}

void Game_Shell_UiPanel_OnShown(Panel* self, const MethodInfo*) {
  Game_Shell_UiPanel_OnShown_ResolveUsages();
  TravikString* name = Checked(self)->ScreenName;
  // A null or empty name leaves the current screen as it was, so an unnamed panel does not replace
  // the name of the one before it. Null is tested before the length is read.
  if (name != nullptr && name->length != 0) {
    auto* app = reinterpret_cast<Game_Shell_AppManager_o*>(
        Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_UiPanel_OnShown_use_app));
    Game_Shell_AppManager_SetCurrentScreen(Checked(app), name, nullptr);
  }
  // Promotions do not depend on the screen name: an unnamed panel still asks for them unless it
  // sets SkipPromotions, as the scene loader does in its Awake.
  if (!self->SkipPromotions) {
    auto* promo = reinterpret_cast<Game_Shell_PromoManager_o*>(
        Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_UiPanel_OnShown_use_promo));
    Game_Shell_PromoManager_ShowForScreen(Checked(promo), nullptr, nullptr);
  }
}

// Both flags are needed. Turning off interactable stops the controls, while turning off
// blocksRaycasts lets pointer hits pass through to whatever lies behind the closing panel.
void Game_Shell_UiPanel_DisableInteraction(Panel* self, const MethodInfo*) {
  OrvexEngine_CanvasGroup_o* group = Checked(Checked(self)->canvasGroup);
  OrvexEngine_CanvasGroup_set_interactable(group, false, nullptr);
  OrvexEngine_CanvasGroup_set_blocksRaycasts(group, false, nullptr);
}

// Hides the panel without playing a clip. The animator's open parameter and the manager's Current
// and History are not changed here.
void Game_Shell_UiPanel_HideImmediate(Panel* self, const MethodInfo*) {
  SetActive(self, false);
  OrvexEngine_CanvasGroup_set_alpha(Checked(self->canvasGroup), 0.0f, nullptr);
}

void Game_Shell_UiPanel_OnPanelOpened(Panel*, const MethodInfo*) {}
void Game_Shell_UiPanel_OnReturnedTo(Panel*, const MethodInfo*) {}
void Game_Shell_UiPanel_OnCovered(Panel*, const MethodInfo*) {}

// Must be paired with one RestoreNavigation. An item in mode 3 is saved as 3 and set to 0; a
// second suspend before the restore would save that 0 over the 3 and lose the original mode.
void Game_Shell_UiPanel_SuspendNavigation(Panel* self, const MethodInfo*) {
  Game_Shell_UiPanel_SuspendNavigation_ResolveUsages();
  Checked(self)->SavedSelection = Game_Match_GameInput_GetSelectedObject(nullptr, nullptr);
  ForEachNavigable(self, Game_Shell_UiPanel_SuspendNavigation_use_navigationClass, Game_Shell_UiPanel_SuspendNavigation_use_selectableClass,
                   [](Game_Shell_UiNavigation_o* item, OrvexEngine_UI_Selectable_o* selectable) {
                     item->SavedNavigationMode = OrvexEngine_UI_Selectable_get_navigation(selectable, nullptr).m_Mode;
                     SetNavigationMode(selectable, 0);
                   });
}

void Game_Shell_UiPanel_RestoreNavigation(Panel* self, const MethodInfo*) {
  Game_Shell_UiPanel_RestoreNavigation_ResolveUsages();
  ForEachNavigable(Checked(self), Game_Shell_UiPanel_RestoreNavigation_use_navigationClass, Game_Shell_UiPanel_RestoreNavigation_use_selectableClass,
                   [](Game_Shell_UiNavigation_o* item, OrvexEngine_UI_Selectable_o* selectable) {
                     SetNavigationMode(selectable, item->SavedNavigationMode);
                   });
  // The selection is set after the modes are back, so the selected control can navigate at once.
  // If the saved object is gone, the selection is left alone.
  if (Present(self->SavedSelection)) Game_Match_GameInput_SetSelectedObject(nullptr, self->SavedSelection, nullptr);
  self->JustReturned = true;
}

void Game_Shell_PanelManager_Awake(Manager* self, const MethodInfo*) {
  Game_Shell_PanelManager_Awake_ResolveUsages();
  Checked(self)->Audio = ComponentOf<OrvexEngine_AudioSource_o>(self, Game_Shell_PanelManager_Awake_use_audioClass);
}

// The history is created here, not in Awake, so PushAndOpen over a front panel and GoBack need
// Start to have run. OpenOnTop does not use the history.
void Game_Shell_PanelManager_Start(Manager* self, const MethodInfo*) {
  Game_Shell_PanelManager_Start_ResolveUsages();
  auto* history = reinterpret_cast<System_Collections_Stack_o*>(travik_object_new(Game_Shell_PanelManager_Start_use_stackClass));
  System_Collections_Stack_ctor(history, nullptr);
  Checked(self)->History = history;
  if (Present(self->InitialPanel)) Game_Shell_PanelManager_OpenOnTop(self, self->InitialPanel, true, nullptr);
}

// Replaces the front panel: the previous one closes and the history is untouched. A null panel
// just closes the front and leaves none. If the panel is already in front, its open parameter goes
// false and then true, so it ends up open.
void Game_Shell_PanelManager_OpenOnTop(Manager* self, Panel* panel, bool recordBack, const MethodInfo*) {
  Panel* previous = Checked(self)->Current;
  if (Present(previous)) Game_Shell_UiPanel_SetOpen(previous, false, nullptr);
  self->Current = panel;
  if (!Present(panel)) return;
  // The object has to be active before its animator is told to open, because Awake leaves panels
  // inactive.
  SetActive(panel, true);
  if (recordBack) panel->BackTarget = previous;
  // Later siblings draw over earlier ones, so this puts the panel on top.
  OrvexEngine_Transform_SetAsLastSibling(TransformOf(panel), nullptr);
  Game_Shell_UiPanel_SetOpen(panel, true, nullptr);
  // The hook runs last, when the panel is already current, active and on top.
  CallPanel(panel, PANEL_SLOT(opened));
}

void Game_Shell_PanelManager_OpenBackTarget(Manager* self, const MethodInfo*) {
  // Without a front panel there is nothing to go back from.
  Panel* current = Checked(self)->Current;
  if (!Present(current)) return;
  // Passing false keeps the target's own BackTarget. If A opened B and B opened C, going back from
  // C shows B, whose target is still A; recording here would make it C, and going back would
  // bounce between the two. A null target closes the front panel and leaves none.
  Game_Shell_PanelManager_OpenOnTop(self, current->BackTarget, false, nullptr);
}

// Covers the front panel instead of closing it: its open parameter stays true and it waits in the
// history. A null panel is rejected before anything changes.
void Game_Shell_PanelManager_PushAndOpen(Manager* self, Panel* panel, const MethodInfo*) {
  if (!Present(panel)) return;
  Panel* previous = Checked(self)->Current;
  if (Present(previous)) {
    System_Collections_Stack_Push(Checked(self->History), reinterpret_cast<TravikObject*>(previous), nullptr);
    // The suspend call comes before interaction goes off, so the selection is saved while the
    // panel's controls still respond.
    CallPanel(previous, PANEL_SLOT(suspend));
    SetInteractableIfGroup(previous, false);
  }
  self->Current = panel;
  SetActive(panel, true);
  Game_Shell_UiPanel_SetOpen(panel, true, nullptr);
  // A pushed panel returns through the history, so any BackTarget left from an earlier OpenOnTop
  // is dropped.
  panel->BackTarget = nullptr;
  OrvexEngine_Transform_SetAsLastSibling(TransformOf(panel), nullptr);
  if (Present(previous)) CallPanel(previous, PANEL_SLOT(covered));
}

// After A, B and C are pushed in turn, the first call returns to B, the second to A, and the third
// closes A and leaves no front panel.
void Game_Shell_PanelManager_GoBack(Manager* self, const MethodInfo*) {
  System_Collections_Stack_o* history = Checked(Checked(self)->History);
  Panel* returned = nullptr;
  // Pop throws on an empty stack, so the count is checked first. An empty history still goes on to
  // close the front panel.
  if (System_Collections_Stack_get_Count(history, nullptr) >= 1) {
    TravikObject* entry = System_Collections_Stack_Pop(history, nullptr);
    // An entry that is not a panel counts as none.
    if (entry != nullptr && IsPanel(entry)) returned = reinterpret_cast<Panel*>(entry);
  }
  // This hook runs while the closing panel is still Current and has not yet been told to close.
  if (returned != nullptr) CallPanel(returned, PANEL_SLOT(returnedTo));
  if (Present(self->Current)) Game_Shell_UiPanel_SetOpen(self->Current, false, nullptr);
  if (returned == nullptr) {
    self->Current = nullptr;
    return;
  }
  self->Current = returned;
  // The returned panel was never closed, so it needs no activation or open call, only its
  // interaction back. That precedes the restore, which selects a control inside it.
  SetInteractableIfGroup(returned, true);
  CallPanel(returned, PANEL_SLOT(restore));
}

Manager* Game_Shell_PanelManager_FindInstance(TravikObject*, const MethodInfo*) { return FindManager(); }
