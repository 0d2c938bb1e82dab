// The cup screen: the cups of the competition in a paged list, a team for the chosen cup, and once the cup
// has started its standings, bracket and next match, at its end the final placement and medal; a locked cup
// shows what it still waits for. The progress itself is the tournament manager's; the screen reads it and
// asks it to enter results or to reset a cup. Also the cup list's items and the team items' lock overlay.
#include <algorithm>
#include <cwctype>

#include "../GameRecords.h"
#include "../ShellSupport.h"
#include "EventSystems/Dispatch.h"
#include "MenuSupport.h"
#include "vm/Object.h"

using namespace game_menus;
using game_records::S;
using game_records::U;
using game_records::Units;

namespace {

using Screen = Game_Shell_CupScreen_o;
using Cup = Game_Shell_CupRules_o;
using TeamObject = Game_Shell_Team_o;
using Data = Game_Shell_GameData_o;
using Text = OrvexEngine_UI_Text_o;
using Item = Game_Shell_TeamItem_o;

// Drives the cup screen from list selections: a page change in the cup list sets the selected cup,
// and ShowCupState then picks the locked, started or team-choice view and sets the play button.
// For a started cup, ShowCupProgress first restores the player's team and the next opponent into
// the shared game data, because the standings, the bracket and the match header read them from
// there. The buttons change the stored progress through the managers and then call ShowCupState
// again, so the view is rebuilt from the stored state. Focus is set after that redraw, since the
// redraw decides which lists are active.
#define SCREEN_USE(method, name) (Game_Shell_CupScreen_##method##_ResolveUsages(), Game_Shell_CupScreen_##method##_use_##name)
// Both macros use the comma operator: the method's resolver runs first and the expression then
// yields the resolved reference. Code that names a _use_ variable directly has to call the
// matching resolver itself beforehand, as the longer methods do in their opening lines.
#define LOCK_TEXT(name) (Game_Shell_TeamItem_LockTexts_ResolveUsages(), Game_Shell_TeamItem_LockTexts_use_##name)

// The cup progress fields the screen shows (the tournament manager's field numbers).
constexpr int32_t kTopAwards = 6, kSecondAwards = 7, kThirdAwards = 8, kStage = 10, kPoints = 11, kPosition = 16;
// The bracket's match slots per level: a 16-team draw's two halves around the final.
constexpr int32_t kSlotsPerLevel[7] = {4, 2, 1, 1, 1, 2, 4};

const OrvexEngine_Color_t kWhite{1.0f, 1.0f, 1.0f, 1.0f};
// The colour parts are fractions of 255. An alpha of 60/255 is about 0.24, so a medal not yet won
// stays visible as a faint shape instead of vanishing.
const OrvexEngine_Color_t kGreyedMedal{1.0f, 1.0f, 1.0f, 60.0f / 255.0f};
const OrvexEngine_Color_t kPlayerRow{200.0f / 255.0f, 200.0f / 255.0f, 88.0f / 255.0f, 100.0f / 255.0f};
const OrvexEngine_Color_t kOpponentRow{206.0f / 255.0f, 88.0f / 255.0f, 90.0f / 255.0f, 100.0f / 255.0f};
const OrvexEngine_Color_t kGreen{0.0f, 1.0f, 0.0f, 1.0f};
const OrvexEngine_Color_t kRed{1.0f, 0.0f, 0.0f, 1.0f};
const OrvexEngine_Color_t kPlayerSlot{1.0f, 1.0f, 160.0f / 255.0f, 1.0f};
const OrvexEngine_Color_t kEmptySlot{160.0f / 255.0f, 160.0f / 255.0f, 160.0f / 255.0f, 200.0f / 255.0f};

// The getter argument picks which singleton the generic accessor returns, so each caller passes
// the reference resolved for its own method; the cast is right only for a game data getter.
Data* GameDataOf(const MethodInfo* getter) {
  return Checked(reinterpret_cast<Data*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, getter)));
}

void SetText(Text* label, TravikString* text) { OrvexEngine_UI_Text_set_text(Checked(label), text, nullptr); }
void SetText(Text* label, const Units& text) { SetText(label, S(text)); }
void SetColour(void* graphic, const OrvexEngine_Color_t& colour) {
  OrvexEngine_UI_Graphic_set_color(static_cast<OrvexEngine_UI_Graphic_o*>(Checked(graphic)), colour, nullptr);
}
void SetObject(OrvexEngine_GameObject_o* object, bool on) { OrvexEngine_GameObject_SetActive(Checked(object), on, nullptr); }
void Select(OrvexEngine_GameObject_o* object) { Game_Match_GameInput_SelectUiObject(nullptr, object, nullptr); }

// Works on a copy, one UTF-16 unit at a time, so the managed string stays as it was and the length
// never changes.
Units Upper(TravikString* text) {
  Units out = U(text);
  for (char16_t& c : out) c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

int32_t CupInt(Cup* cup, int32_t field) { return Game_Shell_TournamentManager_GetCupInt(nullptr, cup, field, nullptr); }
bool IsFinished(Cup* cup) { return Game_Shell_TournamentManager_IsCupOver(nullptr, cup, nullptr); }
// The answer decides between the group view and the knockout view: when it is false
// ShowCupProgress prints round, position and points, when true the knockout label. ShowCupState
// also tests groupRounds before it uses the answer to choose a page.
bool InKnockout(Cup* cup, TeamObject* team) { return Game_Shell_TournamentManager_IsCupAvailable(nullptr, cup, team, nullptr); }

// Reads the list's backing array directly. That array can be longer than the list, so loops must
// stop at SizeOf and not at the array's length, and a pointer taken from it is outdated once the
// list grows.
TravikArray* ItemsOf(void* list) { return reinterpret_cast<TravikArray*>(static_cast<System_Collections_Generic_List_1_System_Object_o*>(list)->_items); }
int32_t SizeOf(void* list) { return static_cast<System_Collections_Generic_List_1_System_Object_o*>(list)->_size; }

// Sorts a list of engine objects in place by their names, as the comparison orders them.
template <class T>
void SortByName(void* list, int32_t (*compare)(TravikObject*, T*, T*, const MethodInfo*)) {
  // The sort works on the list's own storage, so every other reader of that list sees the new
  // order too.
  auto** items = static_cast<T**>(TravikArrayElements(ItemsOf(Checked(list))));
  // The range ends at the list's size, which keeps unused array slots away from the comparison.
  // Entries with equal names keep their earlier order.
  std::stable_sort(items, items + SizeOf(list), [&](T* a, T* b) { return compare(nullptr, a, b, nullptr) < 0; });
}

// Names in the order of a culture's comparison: letters alike whatever their case come together, a
// lower-case letter before its capital when the names differ only in case.
int32_t CompareNames(TravikString* a, TravikString* b) {
  // A null name counts as an empty one and therefore sorts before any name with letters.
  const Units x = a != nullptr ? U(a) : Units(), y = b != nullptr ? U(b) : Units();
  // Remembers the first difference that is only one of case. It counts only if nothing else
  // separates the names: "apple" against "Apple" gives -1, but "Ab" against "aC" is decided by b
  // before c, although the tie was already 1.
  int32_t tie = 0;
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    const auto fx = static_cast<wint_t>(std::towlower(static_cast<wint_t>(x[i]))), fy = static_cast<wint_t>(std::towlower(static_cast<wint_t>(y[i])));
    if (fx != fy) return fx < fy ? -1 : 1;
    if (tie == 0 && x[i] != y[i]) tie = std::iswlower(static_cast<wint_t>(x[i])) ? -1 : 1;
  }
  // Length comes before the case tie: "Cup" sorts before "cups" because it is shorter, even though
  // its capital had set the tie to 1.
  if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
  return tie;
}

// The engine object's name serves as the cup's key as well as its title: OnPanelOpened matches it
// against the competition's allowed cups and the remembered cup, so renaming a cup object affects
// both.
TravikString* CupName(Cup* cup) { return OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(Checked(cup)), nullptr); }
TravikString* TeamName(TeamObject* team) { return Checked(team)->displayName; }
// A team's name as the menus show it: a display name's underscores are its spaces.
Units ShownTeamName(TeamObject* team) {
  // Only the shown text changes, for example "red_stars" becomes "RED STARS". Sorting and row
  // matching use the raw display name, underscores included.
  Units name = Upper(TeamName(team));
  std::replace(name.begin(), name.end(), u'_', u' ');
  return name;
}

// Exact, case-sensitive comparison in which null equals the empty string. Callers for whom a
// missing name must not match test for null first.
bool SameText(TravikString* a, TravikString* b) { return (a == nullptr ? Units() : U(a)) == (b == nullptr ? Units() : U(b)); }

// The lock text: the first literal, the number, the second literal, the plural ending unless one, the closing.
Units LockText(int32_t missing, TravikString* closing) {
  // With 1 missing the text is first, "1", second, closing; with 3, and also with 0, the plural
  // ending stands before the closing. The cup and team locks share these literals and differ only
  // in the closing.
  Units text = U(LOCK_TEXT(first)) + U(static_cast<int64_t>(missing)) + U(LOCK_TEXT(second));
  if (missing != 1) text += U(LOCK_TEXT(plural));
  return text + U(closing);
}

// Binds the given method to this screen as a page-changed handler. The delegate class comes from
// Awake's references, so the method passed in must have the page handler's parameters: an index
// and the item object.
Game_Shell_PageChangedHandler_o* PageHandler(Screen* self, const MethodInfo* method) {
  return reinterpret_cast<Game_Shell_PageChangedHandler_o*>(
      game_shell::NewAction(SCREEN_USE(Awake, handlerClass), method, reinterpret_cast<TravikObject*>(self)));
}

OrvexEngine_Transform_o* ContentOf(Game_Shell_ListLayout_o* list) {
  return reinterpret_cast<OrvexEngine_Transform_o*>(Game_Shell_ListLayout_get_Content(Checked(list), nullptr));
}

// A clone of the prefab object put into the list's content.
OrvexEngine_GameObject_o* CloneObjectInto(OrvexEngine_GameObject_o* prefab, OrvexEngine_Transform_o* content) {
  // The prefab itself is never changed; callers fill in the clone after it has been placed under
  // the content.
  auto* clone = reinterpret_cast<OrvexEngine_GameObject_o*>(
      OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(Checked(prefab)), nullptr));
  OrvexEngine_Transform_SetParent(OrvexEngine_GameObject_get_transform(Checked(clone), nullptr), content, false, nullptr);
  return clone;
}
// A clone of the object of a prefab component.
OrvexEngine_GameObject_o* CloneInto(void* prefab, OrvexEngine_Transform_o* content) { return CloneObjectInto(ObjectOf(prefab), content); }

// Both explicit neighbours lead to the action list in the started and locked states, to the list of
// teams before the cup has started.
void PointNavigation(Screen* self, bool toActions) {
  // One shared target serves both directions: down from the cup list and up from the play button
  // lead to whichever list the current state shows. The casts to void* only give both branches of
  // the choice one type.
  auto* target = ComponentOf<OrvexEngine_UI_Selectable_o>(toActions ? static_cast<void*>(self->actionList) : static_cast<void*>(self->teamList),
                                                          SCREEN_USE(ShowCupState, selectableClass));
  auto* cupSelectable = ComponentOf<OrvexEngine_UI_Selectable_o>(self->cupList, SCREEN_USE(ShowCupState, selectableClass));
  if (Present(cupSelectable)) {
    // The navigation comes back as a value, so changing the copy has no effect until it is written
    // back with set_navigation. Starting from the current value keeps the other directions as they
    // are.
    OrvexEngine_UI_Navigation_t navigation = OrvexEngine_UI_Selectable_get_navigation(cupSelectable, nullptr);
    navigation.m_SelectOnDown = target;
    OrvexEngine_UI_Selectable_set_navigation(cupSelectable, navigation, nullptr);
  }
  OrvexEngine_UI_Navigation_t navigation = OrvexEngine_UI_Selectable_get_navigation(Checked(self->playButton), nullptr);
  navigation.m_SelectOnUp = target;
  OrvexEngine_UI_Selectable_set_navigation(self->playButton, navigation, nullptr);
}

// Fills at most three labels and stops earlier if the screen has fewer; labels beyond the third
// keep their text.
void SetHints(Screen* self, TravikString* a, TravikString* b, TravikString* c) {
  TravikArray* hints = Checked(self->hintTexts);
  TravikString* texts[3] = {a, b, c};
  for (uintptr_t i = 0; i < hints->length && i < 3; ++i) SetText(static_cast<Text**>(TravikArrayElements(hints))[i], texts[i]);
}

// An absent team, or one without a badge, hides the image, which is how ShowCupState clears the
// opponent's side by passing null. The old sprite stays in the hidden image and is replaced before
// the next team is shown.
void ShowBadge(OrvexEngine_UI_Image_o* image, TeamObject* team) {
  const bool shown = Present(team) && Present(team->badge);
  SetActive(Checked(image), shown);
  if (shown) OrvexEngine_UI_Image_set_sprite(image, team->badge, nullptr);
}

// Sets up the view for a cup that can't be played yet: the bracket page stays on with the first
// action entry, and the lock text says how much is still missing. ShowCupState returns right after
// this, so all parts left over from another state have to be switched off here.
void ShowLockedState(Screen* self) {
  Game_Shell_CupScreen_ShowCupState_ResolveUsages();
  SetObject(self->bracketPage, true);
  SetObject(self->firstActionEntry, true);
  // These parts may still be on from the cup selected before, so they are switched off whatever
  // their present state.
  for (OrvexEngine_GameObject_o* hidden : {self->teamPage, self->secondActionEntry, self->firstPhaseMarker, self->knockoutMarker, self->resultPage,
                                           self->nextMatchHeader})
    SetObject(hidden, false);
  SetHints(self, Game_Shell_CupScreen_ShowCupState_use_lockedHint1, Game_Shell_CupScreen_ShowCupState_use_lockedHint2,
           Game_Shell_CupScreen_ShowCupState_use_lockedHint3);
  SetText(self->lockCountText, LockText(Game_Shell_CupRules_GetUnlockRemaining(self->selectedCup, nullptr), LOCK_TEXT(cupClosing)));
  // The entries were just switched on and off, so the list is laid out again before page 0 is
  // chosen.
  Game_Shell_ListLayout_LayoutPages(Checked(self->actionList), nullptr);
  Game_Shell_ListLayout_SetPage(self->actionList, 0, false, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// The list items.

void Game_Shell_CupListItem_SetCup(Game_Shell_CupListItem_o* self, Cup* cup, const MethodInfo*) {
  // OnCupSelected later reads the cup back from the item, so this field links a list page to its
  // cup. The method can be run again on the same item, and ShowCupState does so to refresh the
  // counts of a finished cup.
  Checked(self)->cup = cup;
  if (Present(Checked(cup)->trophy)) OrvexEngine_UI_Image_set_sprite(Checked(self->badge), cup->trophy, nullptr);
  SetText(self->nameText, Upper(CupName(cup)));
  SetText(self->subtitleText, Upper(cup->subtitle));
  // The order matters: index 0, 1 and 2 select the matching counter label and medal image below.
  const int32_t counts[3] = {CupInt(cup, kTopAwards), CupInt(cup, kSecondAwards), CupInt(cup, kThirdAwards)};
  TravikArray* counters = Checked(self->counterTexts);
  TravikArray* medals = Checked(self->medals);
  for (int32_t i = 0; i < 3; ++i) {
    // The two arrays are bounded separately, so an item with fewer counters than medals, or the
    // other way round, still fills what it has.
    if (static_cast<uintptr_t>(i) < counters->length) SetText(static_cast<Text**>(TravikArrayElements(counters))[i], U(static_cast<int64_t>(counts[i])));
    if (static_cast<uintptr_t>(i) >= medals->length) continue;
    void* medal = static_cast<OrvexEngine_UI_Graphic_o**>(TravikArrayElements(medals))[i];
    // Grey is set first on each pass, so a refreshed item can also lose its highlight. Counts of
    // 2, 0 and 1 leave the first and third medals white and the second faint.
    SetColour(medal, kGreyedMedal);
    if (counts[i] > 0) SetColour(medal, kWhite);
  }
}

// Does nothing but resolve the lock literals; it gives LOCK_TEXT one owner for the texts that the
// team items and the cup screen share.
void Game_Shell_TeamItem_LockTexts(TravikObject*, const MethodInfo*) { Game_Shell_TeamItem_LockTexts_ResolveUsages(); }

// Hides the overlay before any test, so an item without a team or with an unlocked team ends up
// uncovered. The two gates go straight to the lock test; this screen passes true and false, the
// same pair UpdatePlayButton uses, so overlay and play button agree.
void Game_Shell_TeamItem_Refresh(Item* self, bool cupGate, bool choiceGate, const MethodInfo*) {
  SetActive(Checked(self)->LockOverlay, false);
  if (!Present(self->team)) return;
  if (!Game_Shell_Team_IsLocked(self->team, cupGate, choiceGate, nullptr)) return;
  SetActive(self->LockOverlay, true);
  SetText(self->LockText, LockText(Game_Shell_Team_GetUnlockRemaining(self->team, nullptr), LOCK_TEXT(teamClosing)));
}

// BuildTeamList sets the callback for the items of this screen; an item without one ignores the
// press.
void Game_Shell_TeamItem_OnLockPressed(Item* self, const MethodInfo*) {
  if (Checked(self)->ClickCallback != nullptr)
    OrvexEngine_Events_OrvexAction_Invoke(self->ClickCallback, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The screen's panel steps and lists.

int32_t Game_Shell_CupScreen_CompareCups(TravikObject*, Cup* a, Cup* b, const MethodInfo*) { return CompareNames(CupName(a), CupName(b)); }
// Compares raw display names, so an underscore takes part in the order as itself and not as the
// space shown on screen.
int32_t Game_Shell_CupScreen_CompareTeams(TravikObject*, TeamObject* a, TeamObject* b, const MethodInfo*) {
  return CompareNames(TeamName(a), TeamName(b));
}

void Game_Shell_CupScreen_Awake(Screen* self, const MethodInfo*) {
  // The base panel wakes up first, before the screen adds its own parts.
  Game_Shell_UiPanel_Awake(Checked(self), nullptr);
  // Kept for the screen's lifetime; StartCup, ConfirmRestart and OpenBackPanel open their panels
  // through it.
  self->panelManager = FindManager();
  // The progress the screen shows is the tournament manager's: it exists from the screen's wake-up.
  Game_Shell_Singleton_1_EnsureInstance_System_Object(nullptr, SCREEN_USE(Awake, ensureTournament));
  // The selected cup, the selected team and the focused action are set in these handlers, not by
  // the code that fills the lists, so they have to be attached before OnPanelOpened chooses a
  // page.
  Game_Shell_ListLayout_AddPageChangedListener(Checked(self->cupList), PageHandler(self, SCREEN_USE(Awake, cupSelected)), nullptr);
  Game_Shell_ListLayout_AddPageChangedListener(Checked(self->teamList), PageHandler(self, SCREEN_USE(Awake, teamSelected)), nullptr);
  Game_Shell_ListLayout_AddPageChangedListener(Checked(self->actionList), PageHandler(self, SCREEN_USE(Awake, focus)), nullptr);
}

void Game_Shell_CupScreen_OnPanelOpened(Screen* self, const MethodInfo*) {
  Game_Shell_PopupPanel_OnPanelOpened(Checked(self), nullptr);
  Data* data = GameDataOf(SCREEN_USE(OnPanelOpened, dataInstance));
  // The current competition must be set before this panel opens; it supplies the title, the list
  // of allowed cups and the key for the remembered cup.
  Game_Shell_Competition_o* competition = Checked(data->CurrentCompetition);
  SetText(self->titleText, Upper(competition->Title));
  OrvexEngine_Transform_o* content = ContentOf(self->cupList);
  // The panel can be opened repeatedly, so the earlier items are removed before new ones are
  // added.
  Game_Shell_UiUtil_ClearChildren(nullptr, content, true, false, nullptr);
  // Sorted before the backing array is walked below, so the item order on screen follows the
  // names. The shared cup list itself is reordered.
  SortByName<Cup>(Checked(data->Cups), &Game_Shell_CupScreen_CompareCups);
  TravikString* lastChosen = Game_Shell_GameData_GetCupText(data, competition, nullptr);
  auto* allowed = competition->AllowedCups;
  // Both numbers count shown items, not positions in the cup list. If the second of four cups is
  // not allowed and the fourth was chosen last, that cup gets index 2 and the list opens on its
  // page.
  int32_t count = 0, remembered = 0;
  auto** cups = static_cast<Cup**>(TravikArrayElements(ItemsOf(data->Cups)));
  for (int32_t i = 0; i < SizeOf(data->Cups); ++i) {
    Cup* cup = cups[i];
    // The manager prepares the cups' schedules when it starts, which may come after this first opening.
    if (Checked(cup)->schedule == nullptr) Game_Shell_CupRules_BuildSchedule(cup, nullptr);
    TravikString* name = CupName(cup);
    // A missing or empty list of allowed cups means no restriction, and every cup is shown.
    if (allowed != nullptr && SizeOf(allowed) > 0) {
      bool listed = false;
      auto** names = static_cast<TravikString**>(TravikArrayElements(ItemsOf(allowed)));
      // Null entries are passed over explicitly, because SameText would treat them as an empty
      // name. The loop ends at the first match.
      for (int32_t k = 0; k < SizeOf(allowed) && !listed; ++k) listed = names[k] != nullptr && SameText(names[k], name);
      if (!listed) continue;
    }
    OrvexEngine_GameObject_o* clone = CloneInto(self->cupItemPrefab, content);
    Game_Shell_CupListItem_SetCup(Checked(ComponentOnObject<Game_Shell_CupListItem_o>(clone, SCREEN_USE(OnPanelOpened, cupItemClass))), cup, nullptr);
    // If the remembered cup is not among those shown, or none is remembered, the index stays 0 and
    // the first cup opens.
    if (lastChosen != nullptr && SameText(name, lastChosen)) remembered = count;
    ++count;
  }
  Game_Shell_ListLayout_LayoutPages(self->cupList, nullptr);
  Game_Shell_ListLayout_SetPage(self->cupList, remembered, true, nullptr);
  // Sets the button once more after the list is filled, so its state does not depend on a page
  // change having been reported.
  Game_Shell_CupScreen_UpdatePlayButton(self, nullptr);
}

// Puts the focus on the play button only if it can be pressed; otherwise the focus is left where
// it is. The result depends on UpdatePlayButton having run while the panel opened.
void Game_Shell_CupScreen_OnShown(Screen* self, const MethodInfo*) {
  Game_Shell_UiPanel_OnShown(Checked(self), nullptr);
  if (OrvexEngine_UI_Selectable_IsInteractable(Checked(self->playButton), nullptr)) Select(ObjectOf(self->playButton));
}

// The page index is ignored, as the item object carries the cup. Without an item both fields
// become null, and ShowCupState then shows the team page with an empty list and a disabled play
// button.
void Game_Shell_CupScreen_OnCupSelected(Screen* self, int32_t, OrvexEngine_GameObject_o* item, const MethodInfo*) {
  Checked(self)->selectedCupItem = Present(item) ? ComponentOnObject<Game_Shell_CupListItem_o>(item, SCREEN_USE(OnCupSelected, cupItemClass)) : nullptr;
  self->selectedCup = Present(self->selectedCupItem) ? self->selectedCupItem->cup : nullptr;
  Game_Shell_CupScreen_ShowCupState(self, nullptr);
}

// A team change affects only the play button, so the screen is not rebuilt. For a started cup this
// choice does not last: ShowCupProgress replaces it with the team stored for the cup.
void Game_Shell_CupScreen_OnTeamSelected(Screen* self, int32_t, OrvexEngine_GameObject_o* item, const MethodInfo*) {
  Checked(self)->selectedTeamItem = Present(item) ? ComponentOnObject<Item>(item, SCREEN_USE(OnTeamSelected, teamItemClass)) : nullptr;
  self->selectedTeam = Present(self->selectedTeamItem) ? self->selectedTeamItem->team : nullptr;
  Game_Shell_CupScreen_UpdatePlayButton(self, nullptr);
}

// Keeps the transform of the action page in view; SubmitFocused compares it with the two entries
// to find the button to press.
void Game_Shell_CupScreen_SetFocusTarget(Screen* self, int32_t, OrvexEngine_GameObject_o* item, const MethodInfo*) {
  Checked(self)->focusedAction = Present(item) ? OrvexEngine_GameObject_get_transform(item, nullptr) : nullptr;
}

// Team selected, cup selected, cup lock, team lock, cup finished: in this order.
void Game_Shell_CupScreen_UpdatePlayButton(Screen* self, const MethodInfo*) {
  // The presence tests stand first, so the lock and finish tests are never asked about an absent
  // team or cup.
  bool playable = Present(Checked(self)->selectedTeam) && Present(self->selectedCup) && !Game_Shell_CupRules_IsLocked(self->selectedCup, nullptr) &&
                  !Game_Shell_Team_IsLocked(self->selectedTeam, true, false, nullptr) && !IsFinished(self->selectedCup);
  OrvexEngine_UI_Selectable_set_interactable(Checked(self->playButton), playable, nullptr);
}

// Rebuilds the view for the selected cup from the stored state, so it can be called after any
// change. Locked is tested before started: a cup that is both gets the locked view.
void Game_Shell_CupScreen_ShowCupState(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_ShowCupState_ResolveUsages();
  Cup* cup = Checked(self)->selectedCup;
  const bool started = Present(cup) && Game_Shell_GameData_IsCupStarted(nullptr, cup, nullptr);
  const bool locked = Present(cup) && Game_Shell_CupRules_IsLocked(cup, nullptr);
  // Done before the branches, since the locked branch leaves early and needs the same navigation
  // as a started cup.
  PointNavigation(self, started || locked);
  if (locked) {
    ShowLockedState(self);
    Game_Shell_CupScreen_UpdatePlayButton(self, nullptr);
    return;
  }
  // The first action entry belongs to the locked view alone, so both remaining states switch it
  // off.
  SetObject(self->firstActionEntry, false);
  if (started) {
    SetObject(self->bracketPage, true);
    SetObject(self->teamPage, false);
    SetObject(self->secondActionEntry, true);
    // A phase the cup does not have gets no marker: with 0 group rounds only the knockout marker
    // can show.
    SetObject(self->firstPhaseMarker, cup->groupRounds > 0);
    SetObject(self->knockoutMarker, cup->knockoutSize > 0);
    // Has to run before the finish test below, because it puts the player's team into the game
    // data, and the result view reads it from there.
    Game_Shell_CupScreen_ShowCupProgress(self, nullptr);
    Data* data = GameDataOf(Game_Shell_CupScreen_ShowCupState_use_dataInstance);
    if (IsFinished(cup)) {
      SetObject(self->resultPage, true);
      // The header shows the player's team alone.
      SetObject(self->nextMatchHeader, true);
      // ShowCupProgress returns early for a finished cup and leaves the header unfilled, so the
      // opponent's badge and name and the stage text from an earlier cup are cleared here.
      ShowBadge(self->nextSecondBadge, nullptr);
      SetText(self->nextSecondName, Units());
      SetText(self->stageText, Units());
      // The figures of an earlier group match would otherwise remain beside the result;
      // ShowCupProgress turns the labels on again in a group phase.
      for (uintptr_t i = 0; i < Checked(self->statTexts)->length; ++i) SetActive(Checked(static_cast<Text**>(TravikArrayElements(self->statTexts))[i]), false);
      TravikString* placementText = nullptr;
      // The call returns the place as a number and writes the text to show through the pointer.
      const int32_t place = Game_Shell_TournamentManager_GetCupResultText(nullptr, cup, &placementText, nullptr);
      SetText(self->resultText, placementText);
      TravikArray* sprites = Checked(self->medalSprites);
      // Places count from 1 and sprites from 0: place 2 shows sprite 1. Place 4, place 0 or a
      // place beyond the sprite array hides the medal image.
      const bool medal = place >= 1 && place <= 3 && static_cast<uintptr_t>(place) <= sprites->length;
      SetActive(Checked(self->medalImage), medal);
      if (medal) OrvexEngine_UI_Image_set_sprite(self->medalImage, static_cast<OrvexEngine_Sprite_o**>(TravikArrayElements(sprites))[place - 1], nullptr);
      // The list item was filled when the panel opened, and its award counts may have changed
      // since, so it is filled again.
      if (Present(self->selectedCupItem)) Game_Shell_CupListItem_SetCup(self->selectedCupItem, cup, nullptr);
      ShowBadge(self->nextFirstBadge, data->FirstTeam);
      SetText(self->nextFirstName, ShownTeamName(Checked(data->FirstTeam)));
      Game_Shell_ListLayout_LayoutPages(Checked(self->actionList), nullptr);
      Game_Shell_ListLayout_SetPage(self->actionList, 0, false, nullptr);
    } else {
      SetObject(self->resultPage, false);
      SetObject(self->nextMatchHeader, true);
      Game_Shell_ListLayout_LayoutPages(Checked(self->actionList), nullptr);
      // Selects the page for the running phase. A cup with 3 group rounds opens page 1 during the
      // groups and page 2 once the team is in the knockout; a cup without group rounds stays on
      // page 1.
      const bool secondPhase = InKnockout(cup, data->FirstTeam) && cup->groupRounds > 0;
      Game_Shell_ListLayout_SetPage(self->actionList, secondPhase ? 2 : 1, false, nullptr);
      SetHints(self, Game_Shell_CupScreen_ShowCupState_use_startedHint1, Game_Shell_CupScreen_ShowCupState_use_startedHint2,
               Game_Shell_CupScreen_ShowCupState_use_startedHint3);
    }
  } else {
    // The team-choice view, also used when no cup is selected; BuildTeamList then leaves the list
    // empty.
    SetObject(self->teamPage, true);
    SetObject(self->bracketPage, false);
    SetObject(self->secondActionEntry, false);
    SetObject(self->resultPage, false);
    Game_Shell_CupScreen_BuildTeamList(self, nullptr);
    SetHints(self, Game_Shell_CupScreen_ShowCupState_use_choiceHint1, Game_Shell_CupScreen_ShowCupState_use_choiceHint2,
             Game_Shell_CupScreen_ShowCupState_use_choiceHint3);
  }
  // Comes last because the steps above can change the selected team, on which the button depends.
  Game_Shell_CupScreen_UpdatePlayButton(self, nullptr);
}

void Game_Shell_CupScreen_BuildTeamList(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_BuildTeamList_ResolveUsages();
  OrvexEngine_Transform_o* content = ContentOf(Checked(self)->teamList);
  // Cleared before the cup test, so a screen without a cup shows no teams from the previous one.
  Game_Shell_UiUtil_ClearChildren(nullptr, content, true, false, nullptr);
  Cup* cup = self->selectedCup;
  if (!Present(cup)) return;
  Data* data = GameDataOf(Game_Shell_CupScreen_BuildTeamList_use_dataInstance);
  // Reorders the cup's own team list, not a copy, so code that reads it by index afterwards finds
  // the sorted order.
  SortByName<TeamObject>(Checked(cup->teams), &Game_Shell_CupScreen_CompareTeams);
  auto** teams = static_cast<TeamObject**>(TravikArrayElements(ItemsOf(cup->teams)));
  for (int32_t i = 0; i < SizeOf(cup->teams); ++i) {
    OrvexEngine_GameObject_o* clone = CloneInto(self->teamItemPrefab, content);
    Item* item = Checked(ComponentOnObject<Item>(clone, Game_Shell_CupScreen_BuildTeamList_use_teamItemClass));
    // Competition and cup are in place before SetTeam runs, and Refresh follows it because the
    // lock test reads the item's team.
    item->competition = data->CurrentCompetition;
    item->cup = cup;
    Game_Shell_TeamItem_SetTeam(item, teams[i], nullptr);
    Game_Shell_TeamItem_Refresh(item, true, false, nullptr);
    // Each item gets its own delegate bound to this screen; the item's OnLockPressed invokes it.
    item->ClickCallback = reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(game_shell::NewAction(
        Game_Shell_CupScreen_BuildTeamList_use_actionClass, Game_Shell_CupScreen_BuildTeamList_use_watch, reinterpret_cast<TravikObject*>(self)));
  }
  // The layout runs after all the items are added, and only then is the first team's page chosen.
  Game_Shell_ListLayout_LayoutPages(self->teamList, nullptr);
  Game_Shell_ListLayout_SetPage(self->teamList, 0, true, nullptr);
}

// Restores the player's team and opponent for a started cup and then draws from them. It needs a
// selected cup, which ShowCupState has established before calling.
void Game_Shell_CupScreen_ShowCupProgress(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_ShowCupProgress_ResolveUsages();
#define PROGRESS_TEXT(name) Game_Shell_CupScreen_ShowCupProgress_use_##name
  Cup* cup = Checked(Checked(self)->selectedCup);
  Data* data = GameDataOf(PROGRESS_TEXT(dataInstance));
  // StartCup stored this team for the cup and competition. Reading it back makes the view
  // independent of the team list, which is not rebuilt for a started cup.
  const int32_t number = Game_Shell_GameData_GetTeamCupValue(data, cup, data->CurrentCompetition, nullptr);
  self->selectedTeam = Game_Shell_GameData_FindTeamByNumber(data, number, nullptr);
  data->FirstTeam = self->selectedTeam;
  bool firstSide = false;
  // The opponent comes from the cup's progress, so it is looked up again on each redraw. The side
  // flag is returned through the pointer and handed on in ModeStarted.
  data->SecondTeam = Game_Shell_TournamentManager_FindOpponent(nullptr, cup, data->FirstTeam, &firstSide, nullptr);
  data->ModeStarted = firstSide;
  // Both drawings read the selected team, and the standings also read the two teams in the game
  // data, so neither may move above the assignments.
  Game_Shell_CupScreen_DrawStandings(self, nullptr);
  Game_Shell_CupScreen_DrawBracket(self, nullptr);
  // A finished cup has no next match to describe; ShowCupState fills the header for it after this
  // returns.
  if (IsFinished(cup)) return;
  ShowBadge(self->nextFirstBadge, data->FirstTeam);
  ShowBadge(self->nextSecondBadge, data->SecondTeam);
  SetText(self->nextFirstName, Present(data->FirstTeam) ? ShownTeamName(data->FirstTeam) : Units());
  SetText(self->nextSecondName, Present(data->SecondTeam) ? ShownTeamName(data->SecondTeam) : Units());
  TravikArray* stats = Checked(self->statTexts);
  auto** statText = static_cast<Text**>(TravikArrayElements(stats));
  // In the group phase the header names the round out of all group rounds, for instance stage 2
  // and 6 rounds, and gives each side's position and points. In the knockout one fixed text
  // replaces the round.
  if (!InKnockout(cup, data->FirstTeam)) {
    SetText(self->stageText, U(PROGRESS_TEXT(stageLabel)) + U(static_cast<int64_t>(CupInt(cup, kStage))) + U(PROGRESS_TEXT(stageSeparator)) +
                                 U(static_cast<int64_t>(cup->groupRounds)));
    TeamObject* sides[2] = {data->FirstTeam, data->SecondTeam};
    for (uintptr_t i = 0; i < 2 && i < stats->length; ++i) {
      // A side without a team is shown with position 0 and 0 points instead of being looked up.
      const auto position = Present(sides[i]) ? Game_Shell_TournamentManager_GetCupTeamInt(nullptr, cup, sides[i], kPosition, nullptr) : 0;
      const auto points = Present(sides[i]) ? Game_Shell_TournamentManager_GetCupTeamInt(nullptr, cup, sides[i], kPoints, nullptr) : 0;
      SetText(statText[i], U(PROGRESS_TEXT(statOpen)) + U(static_cast<int64_t>(position)) + U(PROGRESS_TEXT(statSeparator)) +
                               U(static_cast<int64_t>(points)) + U(PROGRESS_TEXT(statClose)));
      // The labels may have been hidden by the view of a finished cup, so they are switched on
      // again.
      SetActive(Checked(statText[i]), true);
    }
  } else {
    SetText(self->stageText, PROGRESS_TEXT(knockoutStage));
  }
#undef PROGRESS_TEXT
}

void Game_Shell_CupScreen_DrawStandings(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_DrawStandings_ResolveUsages();
#define ROWS_TEXT(name) Game_Shell_CupScreen_DrawStandings_use_##name
  OrvexEngine_Transform_o* container = Checked(Checked(self)->standingsContainer);
  // The table is built anew on each call, and the old rows go first, even when no cup is selected.
  Game_Shell_UiUtil_ClearChildren(nullptr, container, true, false, nullptr);
  Cup* cup = self->selectedCup;
  if (!Present(cup)) return;
  Data* data = GameDataOf(ROWS_TEXT(dataInstance));
  const bool tournament = Game_Shell_CupRules_IsTournament(nullptr, cup, nullptr);
  int32_t group = -1;
  // A tournament returns the teams of all its groups in one list, a league a single table; the
  // loop below separates the groups by position in that list.
  auto* rows = tournament ? Game_Shell_TournamentManager_GetAllGroupTables(nullptr, cup, self->selectedTeam, &group, nullptr)
                          : Game_Shell_TournamentManager_GetLeagueTable(nullptr, cup, self->selectedTeam, nullptr);
  const int32_t stage = CupInt(cup, kStage);
  // Later limits the opponent's highlight to the group phase; in the knockout only the player's
  // row is coloured.
  const bool firstPhase = !InKnockout(cup, self->selectedTeam);
  // Makes one row and returns its texts and images. The callers address these by index, so the
  // order of the children in the row prefab is part of the contract and must change together with
  // this code.
  auto row = [&](void) {
    OrvexEngine_GameObject_o* clone = CloneObjectInto(self->standingsRowPrefab, container);
    SetObject(clone, true);
    TravikArray* texts =
        OrvexEngine_Component_GetComponentsInChildren(AsComponent(OrvexEngine_GameObject_get_transform(clone, nullptr)),
                                                      orvex_engine::TypeOf(ROWS_TEXT(textClass)), true, nullptr);
    TravikArray* images =
        OrvexEngine_Component_GetComponentsInChildren(AsComponent(OrvexEngine_GameObject_get_transform(clone, nullptr)),
                                                      orvex_engine::TypeOf(ROWS_TEXT(imageClass)), true, nullptr);
    return std::make_pair(texts, images);
  };
  // A row: the images background, badge and trend; the texts position-and-name and the five columns.
  auto** teams = static_cast<TeamObject**>(TravikArrayElements(ItemsOf(Checked(rows))));
  int32_t position = 0;
  for (int32_t i = 0; i < SizeOf(rows); ++i) {
    // A tournament's list has to arrive in blocks of four. A heading row goes in before entries 0,
    // 4, 8 and so on, numbered i / 4 + 1, so entry 4 opens group 2.
    if (tournament && i % 4 == 0) {
      auto [texts, images] = row();
      auto** label = static_cast<Text**>(TravikArrayElements(Checked(texts)));
      // The heading is made from the same prefab as a team row, so its badge and remaining columns
      // are emptied.
      OrvexEngine_UI_Image_set_sprite(static_cast<OrvexEngine_UI_Image_o**>(TravikArrayElements(Checked(images)))[1], nullptr, nullptr);
      SetText(label[0], U(ROWS_TEXT(groupLabel)) + U(static_cast<int64_t>(i / 4 + 1)));
      for (uintptr_t k = 1; k < texts->length; ++k) SetText(label[k], Units());
      // Places restart in each group: entry 5 is the second team of group 2 and gets place 2.
      position = 0;
    }
    TeamObject* team = Checked(teams[i]);
    ++position;
    auto [texts, images] = row();
    auto** label = static_cast<Text**>(TravikArrayElements(Checked(texts)));
    auto** image = static_cast<OrvexEngine_UI_Image_o**>(TravikArrayElements(Checked(images)));
    OrvexEngine_UI_Image_set_sprite(image[1], team->badge, nullptr);
    // Places with one digit get a filler in front: 7 has it, 10 does not, which keeps the names
    // after them lined up.
    Units head = position < 10 ? U(ROWS_TEXT(filler)) : Units();
    SetText(label[0], head + U(static_cast<int64_t>(position)) + U(ROWS_TEXT(positionSeparator)) + ShownTeamName(team));
    const int32_t values[5] = {team->played, team->won, team->drawn, team->lost, team->points};
    // Label 0 holds place and name, so column k takes value k - 1: label 1 shows matches played
    // and label 5 the points. A row with fewer labels shows only the first columns.
    for (uintptr_t k = 1; k < texts->length && k <= 5; ++k) SetText(label[k], U(static_cast<int64_t>(values[k - 1])));
    OrvexEngine_UI_Image_o* trend = image[2];
    // The clone may bring a sprite from the prefab. Clearing it first means that only a real
    // change of place leaves one, and the test after the two branches hides the image otherwise.
    OrvexEngine_UI_Image_set_sprite(trend, nullptr, nullptr);
    SetColour(trend, kWhite);
    // Arrows appear from stage 3 on; in stages 1 and 2 the row shows none, whatever positionChange
    // holds.
    if (stage > 2 && team->positionChange > 0) {
      OrvexEngine_UI_Image_set_sprite(trend, self->trendUpSprite, nullptr);
      SetColour(trend, kGreen);
    } else if (stage > 2 && team->positionChange < 0) {
      OrvexEngine_UI_Image_set_sprite(trend, self->trendDownSprite, nullptr);
      SetColour(trend, kRed);
    }
    SetActive(trend, OrvexEngine_UI_Image_get_sprite(trend, nullptr) != nullptr);
    // Rows are matched by display name, not by object. The player's test stands first, so that
    // colour wins if both names are the same.
    if (Present(data->FirstTeam) && SameText(team->displayName, data->FirstTeam->displayName))
      SetColour(image[0], kPlayerRow);
    else if (firstPhase && Present(data->SecondTeam) && SameText(team->displayName, data->SecondTeam->displayName))
      SetColour(image[0], kOpponentRow);
  }
#undef ROWS_TEXT
}

void Game_Shell_CupScreen_DrawBracket(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_DrawBracket_ResolveUsages();
#define SLOT_TEXT(name) Game_Shell_CupScreen_DrawBracket_use_##name
  Cup* cup = Checked(Checked(self)->selectedCup);
  // Before the knockout the pairings are not asked for; the slots are still visited, so they are
  // reset to empty instead of keeping another cup's teams.
  const bool knockout = InKnockout(cup, self->selectedTeam);
  for (int32_t level = 0; level < 7; ++level) {
    // Seven levels give 4 + 2 + 1 + 1 + 1 + 2 + 4 = 15 slots. Level 3 is the middle one, and
    // levels 0 and 6 hold the outermost matches of the two halves.
    for (int32_t match = 0; match < kSlotsPerLevel[level]; ++match) {
      // A slot is found by its object name, built from prefix, level, separator and match number.
      // The scene's names must follow this pattern; a slot that is not found is skipped.
      const Units name = U(SLOT_TEXT(slotPrefix)) + U(static_cast<int64_t>(level)) + U(SLOT_TEXT(slotSeparator)) + U(static_cast<int64_t>(match));
      OrvexEngine_GameObject_o* slot = OrvexEngine_GameObject_Find(nullptr, S(name), nullptr);
      if (!Present(slot)) continue;
      TeamObject *first = nullptr, *second = nullptr;
      int32_t firstScore = 0, secondScore = 0;
      TravikString* suffix = nullptr;
      if (knockout) {
        // Teams and scores come back through the pointers. Without this call they keep the null
        // and 0 set above, which leads to an empty slot.
        Game_Shell_TournamentManager_GetPairingKey(nullptr, cup, level, match, &first, &second, &firstScore, &secondScore, nullptr);
        suffix = Game_Shell_TournamentManager_GetPairingHistory(nullptr, cup, level, match, nullptr);
      }
      OrvexEngine_Transform_o* at = OrvexEngine_GameObject_get_transform(slot, nullptr);
      TravikArray* images = OrvexEngine_Component_GetComponentsInChildren(AsComponent(at), orvex_engine::TypeOf(SLOT_TEXT(imageClass)), true, nullptr);
      TravikArray* texts = OrvexEngine_Component_GetComponentsInChildren(AsComponent(at), orvex_engine::TypeOf(SLOT_TEXT(textClass)), true, nullptr);
      // The slot's own image, then the two badges with their frames.
      auto** image = static_cast<OrvexEngine_UI_Image_o**>(TravikArrayElements(Checked(images)));
      TeamObject* sides[2] = {first, second};
      // Image 0 is the slot itself, so image 1 shows the first team and image 2 the second. A side
      // still open hides its badge.
      for (uintptr_t k = 1; k < images->length && k <= 2; ++k) {
        OrvexEngine_GameObject_o* badge = ObjectOf(image[k]);
        const bool shown = Present(sides[k - 1]) && Present(sides[k - 1]->badge);
        SetObject(badge, shown);
        if (shown) OrvexEngine_UI_Image_set_sprite(image[k], sides[k - 1]->badge, nullptr);
      }
      Units text;
      if (Present(first) || Present(second)) {
        // Two zero scores select the versus text, so a pairing with 0 and 0 reads as a match
        // ahead. With 3 and 0, result mode 1 shows the pairing's history alone, while other modes
        // show both scores and the history between the suffix literals.
        if (firstScore != 0 || secondScore != 0) {
          if (cup->resultMode == 1)
            text = U(suffix);
          else
            text = U(static_cast<int64_t>(firstScore)) + U(SLOT_TEXT(scoreSeparator)) + U(static_cast<int64_t>(secondScore)) + U(SLOT_TEXT(suffixOpen)) +
                   U(suffix) + U(SLOT_TEXT(suffixClose));
        } else {
          text = U(SLOT_TEXT(versus));
        }
      }
      // The text is set even when it is empty, which removes what the slot showed for another cup.
      if (Checked(texts)->length > 0) SetText(static_cast<Text**>(TravikArrayElements(texts))[0], text);
      // Compares the team objects themselves, unlike the standings, which compare names. The
      // presence test keeps an unset selection from matching an open side.
      const bool player = Present(self->selectedTeam) && (Same(first, self->selectedTeam) || Same(second, self->selectedTeam));
      // The player's colour comes first, then the grey for a slot without teams; a slot with at
      // least one other team is white.
      if (images->length > 0) SetColour(image[0], player ? kPlayerSlot : (!Present(first) && !Present(second) ? kEmptySlot : kWhite));
    }
  }
#undef SLOT_TEXT
}

// ---------------------------------------------------------------------------------------------------
// The buttons.

void Game_Shell_CupScreen_StartCup(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_StartCup_ResolveUsages();
  Cup* cup = Checked(Checked(self)->selectedCup);
  // A finished cup ignores the press before the click sound and before anything is stored.
  if (IsFinished(cup)) return;
  PlayClick();
  Data* data = GameDataOf(Game_Shell_CupScreen_StartCup_use_dataInstance);
  // Read before the flag is set below; afterwards the first press could not be told from a later
  // one. The first press starts the cup and shows its progress, a later one goes on to the match.
  const bool wasStarted = Game_Shell_GameData_IsCupStarted(nullptr, cup, nullptr);
  Game_Shell_GameData_SetCupStarted(nullptr, cup, true, nullptr);
  // Cup and team are stored on both routes. OnPanelOpened uses the first to reopen on this cup,
  // and ShowCupProgress uses the second to find the player's team.
  Game_Shell_GameData_SetCupText(data, cup, data->CurrentCompetition, nullptr);
  Game_Shell_GameData_SetTeamCupValue(data, cup, data->CurrentCompetition, self->selectedTeam, nullptr);
  if (wasStarted) {
    // Prepares the shared data for the match panel, so all of it has to be set before that panel
    // is opened. The mode is named after this screen's own object.
    data->FirstTeam = self->selectedTeam;
    data->ComputerOnly = false;
    data->ModeName = OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(ObjectOf(self)), nullptr);
    Checked(data->CurrentCompetition)->CurrentCup = cup;
    Game_Shell_PanelManager_OpenOnTop(Checked(self->panelManager), self->matchPanel, true, nullptr);
    return;
  }
  Game_Shell_CupScreen_ShowCupState(self, nullptr);
  Game_Shell_ListLayout_LayoutPages(Checked(self->actionList), nullptr);
  // Replaces the page that ShowCupState has just chosen, so a newly started cup opens on the first
  // page of the actions.
  Game_Shell_ListLayout_SetPage(self->actionList, 0, false, nullptr);
  Select(ObjectOf(self->actionList));
}

void Game_Shell_CupScreen_RecordResult(Screen* self, int32_t kind, const MethodInfo*) {
  Game_Shell_CupScreen_RecordResult_ResolveUsages();
  PlayClick();
  // The two teams come from the game data, where ShowCupProgress put them, so a started cup must
  // have been shown before a result can be entered.
  Data* data = GameDataOf(Game_Shell_CupScreen_RecordResult_use_dataInstance);
  // Kind also fixes the score: 1 enters 3 to 0 for the first team, 2 enters 0 to 3, and any other
  // value 0 to 0.
  Game_Shell_TournamentManager_BuildBracket(nullptr, Checked(self)->selectedCup, data->FirstTeam, data->SecondTeam, kind, kind == 1 ? 3 : 0,
                                            kind == 2 ? 3 : 0, nullptr);
  // The redraw looks up the opponent again, so the header moves on with the progress just entered.
  Game_Shell_CupScreen_ShowCupState(self, nullptr);
  Select(ObjectOf(self->actionList));
}

void Game_Shell_CupScreen_ConfirmRestart(Screen* self, const MethodInfo*) {
  PlayClick();
  Game_Shell_CupScreen_ConfirmRestart_ResolveUsages();
#define RESTART_TEXT(name) Game_Shell_CupScreen_ConfirmRestart_use_##name
  auto* prefab = reinterpret_cast<OrvexEngine_Object_o*>(ObjectOf(Checked(self)->messageBoxPrefab));
  // A fresh box is cloned for each request, so no texts or callbacks remain from an earlier one.
  auto* clone = reinterpret_cast<OrvexEngine_GameObject_o*>(OrvexEngine_Object_Instantiate_Clone(nullptr, prefab, nullptr));
  auto* box = Checked(ComponentOnObject<Game_Shell_MessageBox_o>(clone, RESTART_TEXT(boxClass)));
  SetText(box->TitleText, RESTART_TEXT(title));
  SetText(box->BodyText, RESTART_TEXT(body));
  SetText(box->Button1Label, RESTART_TEXT(cancel));
  SetText(box->Button2Label, RESTART_TEXT(confirm));
  SetText(box->ExtraText, Units());
  // Button 1 cancels through DoNothing and button 2 restarts the cup. Both delegates are bound to
  // this screen, which has the selected cup when they run.
  box->OnButton1 = reinterpret_cast<Game_Shell_MessageBox_Callback1_o*>(
      game_shell::NewAction(RESTART_TEXT(callback1Class), RESTART_TEXT(nothing), reinterpret_cast<TravikObject*>(self)));
  box->OnButton2 = reinterpret_cast<Game_Shell_MessageBox_Callback2_o*>(
      game_shell::NewAction(RESTART_TEXT(callbackClass), RESTART_TEXT(restart), reinterpret_cast<TravikObject*>(self)));
  // The focus starts on button 2, the one that confirms.
  box->FirstSelected = Checked(box->Button2Object);
  // The box is opened last, when its texts, callbacks and first selection are complete.
  Game_Shell_PanelManager_PushAndOpen(Checked(self->panelManager), box, nullptr);
#undef RESTART_TEXT
}

// Target for the cancel button, so that the box has a callback for it although the cup stays
// unchanged.
void Game_Shell_CupScreen_DoNothing(Screen*, const MethodInfo*) {}

void Game_Shell_CupScreen_RestartCup(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_RestartCup_ResolveUsages();
  Data* data = GameDataOf(Game_Shell_CupScreen_RestartCup_use_dataInstance);
  Game_Shell_GameData_RestartCup(data, Checked(self)->selectedCup, nullptr);
  // Saved right after the reset and before the redraw, so the stored game already holds the
  // restarted cup.
  Game_Shell_SaveManager_Save(game_records::SaveManagerOf(Game_Shell_CupScreen_RestartCup_use_saveInstance), nullptr);
  Game_Shell_CupScreen_ShowCupState(self, nullptr);
  OrvexEngine_GameObject_o* actions = ObjectOf(self->actionList);
  // Which list is active is known only after the redraw: the action list keeps the focus if it is
  // still visible, otherwise the team list takes it.
  Select(OrvexEngine_GameObject_get_activeInHierarchy(actions, nullptr) ? actions : ObjectOf(self->teamList));
}

void Game_Shell_CupScreen_SubmitFocused(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_SubmitFocused_ResolveUsages();
  if (!Present(Checked(self)->focusedAction)) return;
  OrvexEngine_UI_Button_o* target = nullptr;
  // The focused page is matched to its entry by transform. Any other page, such as the result
  // page, has no button and the press is ignored.
  if (Same(self->focusedAction, OrvexEngine_GameObject_get_transform(Checked(self->firstActionEntry), nullptr)))
    target = reinterpret_cast<OrvexEngine_UI_Button_o*>(self->firstActionButton);
  else if (Same(self->focusedAction, OrvexEngine_GameObject_get_transform(Checked(self->secondActionEntry), nullptr)))
    target = reinterpret_cast<OrvexEngine_UI_Button_o*>(self->secondActionButton);
  if (target == nullptr) return;
  // Sends a click event to the button instead of calling its action, so the button's own handlers
  // decide what happens.
  Click(ObjectOf(target), Game_Shell_CupScreen_SubmitFocused_use_pointerClass, Game_Shell_CupScreen_SubmitFocused_use_clickClass);
}

// Leaves the cup screen through the panel manager and changes nothing in the cup's stored
// progress.
void Game_Shell_CupScreen_OpenBackPanel(Screen* self, const MethodInfo*) {
  PlayClick();
  Game_Shell_PanelManager_OpenOnTop(Checked(Checked(self)->panelManager), self->backPanel, true, nullptr);
}

// Gives button events on the screen a method to call for the sound alone.
void Game_Shell_CupScreen_PlayClick(Screen*, const MethodInfo*) { PlayClick(); }
Game_Shell_PanelManager_o* Game_Shell_CupScreen_get_PanelManager(Screen* self, const MethodInfo*) { return Checked(self)->panelManager; }

// ---------------------------------------------------------------------------------------------------
// The rewarded unlocks.

void Game_Shell_CupScreen_WatchCupVideo(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_WatchCupVideo_ResolveUsages();
  PlayClick();
  auto* ads = reinterpret_cast<Game_Shell_AdManager_o*>(Checked(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_CupScreen_WatchCupVideo_use_adInstance)));
  // Only the callback grants anything; starting the video leaves the cup's lock as it is.
  Game_Shell_AdManager_ShowRewarded(ads, reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(game_shell::NewAction(
                                              Game_Shell_CupScreen_WatchCupVideo_use_actionClass, Game_Shell_CupScreen_WatchCupVideo_use_reward,
                                              reinterpret_cast<TravikObject*>(self))),
                                    nullptr);
}

void Game_Shell_CupScreen_WatchTeamVideo(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_WatchTeamVideo_ResolveUsages();
  PlayClick();
  auto* ads = reinterpret_cast<Game_Shell_AdManager_o*>(Checked(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_CupScreen_WatchTeamVideo_use_adInstance)));
  // As with the cup video, the team's progress is left to the callback handed over here.
  Game_Shell_AdManager_ShowRewarded(ads, reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(game_shell::NewAction(
                                              Game_Shell_CupScreen_WatchTeamVideo_use_actionClass, Game_Shell_CupScreen_WatchTeamVideo_use_reward,
                                              reinterpret_cast<TravikObject*>(self))),
                                    nullptr);
}

void Game_Shell_CupScreen_OnCupReward(Screen* self, const MethodInfo*) {
  // The callback comes later than the button press and reads the selection of that moment, so the
  // cup is tested again.
  if (!Present(Checked(self)->selectedCup)) return;
  Game_Shell_CupRules_AddUnlockProgress(self->selectedCup, nullptr);
  // One reward need not be enough: the redraw shows either the lowered count or the view of the
  // unlocked cup.
  Game_Shell_CupScreen_ShowCupState(self, nullptr);
  OrvexEngine_GameObject_o* actions = ObjectOf(self->actionList);
  Select(OrvexEngine_GameObject_get_activeInHierarchy(actions, nullptr) ? actions : ObjectOf(self->teamList));
}

void Game_Shell_CupScreen_OnTeamReward(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_OnTeamReward_ResolveUsages();
  // Both selections are tested again for the same reason as in OnCupReward: they may have changed
  // since the video was started.
  if (!Present(Checked(self)->selectedCup) || !Present(self->selectedTeam)) return;
  Game_Shell_Team_AddUnlockProgress(self->selectedTeam, nullptr);
  // Refreshes the one matching item instead of rebuilding the list, since BuildTeamList would go
  // back to the first page and lose the player's place.
  OrvexEngine_Transform_o* content = ContentOf(self->teamList);
  const int32_t count = OrvexEngine_Transform_get_childCount(content, nullptr);
  for (int32_t i = 0; i < count; ++i) {
    Item* item = ComponentOf<Item>(OrvexEngine_Transform_GetChild(content, i, nullptr), Game_Shell_CupScreen_OnTeamReward_use_teamItemClass);
    // Matches by unlock id, not by object. The search ends at the first item with that id, so only
    // that overlay is updated.
    if (!Present(item) || !Present(item->team) || !SameText(item->team->unlockId, self->selectedTeam->unlockId)) continue;
    Game_Shell_TeamItem_Refresh(item, true, false, nullptr);
    break;
  }
  // The added progress may have unlocked the team, and the play button depends on that.
  Game_Shell_CupScreen_UpdatePlayButton(self, nullptr);
}

void Game_Shell_CupScreen_PressTeamLock(Screen* self, const MethodInfo*) {
  Game_Shell_CupScreen_PressTeamLock_ResolveUsages();
  if (!Present(Checked(self)->selectedTeam) || !Present(self->selectedTeamItem)) return;
  // Uses the same gates as the item's overlay, so the press works only while the overlay is shown
  // for the team.
  if (!Game_Shell_Team_IsLocked(self->selectedTeam, true, false, nullptr)) return;
  // The click goes to the item's own lock button, so this path and a direct press on the overlay
  // share one handler.
  Click(ObjectOf(Checked(self->selectedTeamItem->LockButton)), Game_Shell_CupScreen_PressTeamLock_use_pointerClass,
        Game_Shell_CupScreen_PressTeamLock_use_clickClass);
}

void game_menus::Click(OrvexEngine_GameObject_o* target, TravikClass* pointerClass, TravikClass* clickClass) {
  // Allocation does not run the constructor, so it is called explicitly with the current event
  // system before the event is sent.
  auto* data = static_cast<OrvexEngine_EventSystems_PointerEventData_o*>(travik_object_new(pointerClass));
  OrvexEngine_EventSystems_PointerEventData_ctor(data, OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr), nullptr);
  // The classes come from the caller, because each calling method resolves its own references; the
  // handler chosen here makes the event a pointer click.
  orvex_engine::ui::ExecuteKind(clickClass, target, reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(data),
                                OrvexEngine_EventSystems_ExecuteEvents_get_pointerClickHandler(nullptr, nullptr));
}
