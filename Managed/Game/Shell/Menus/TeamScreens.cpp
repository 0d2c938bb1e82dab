// The two screens before a match: the team selection (a cup column and a paged team list per side, the
// choice kept in the save dictionary between openings) and the team preview (both teams' kits on live
// characters drawn into render textures that exist only while the screen is open, and the match settings).
#include <algorithm>
#include <cwctype>

#include "../GameRecords.h"
#include "../ShellSupport.h"
#include "EventSystems/Dispatch.h"
#include "MenuSupport.h"
#include "vm/Object.h"

using namespace game_menus;
using game_records::Dict;
using game_records::S;
using game_records::U;
using game_records::Units;

namespace {

using Select = Game_Shell_TeamSelectScreen_o;
using Preview = Game_Shell_TeamPreviewScreen_o;
using Cup = Game_Shell_CupRules_o;
using Team = Game_Shell_Team_o;
using CupItem = Game_Shell_CupItem_o;
using TeamItem = Game_Shell_TeamItem_o;
using List = Game_Shell_ListLayout_o;
using Data = Game_Shell_GameData_o;
using Transform = OrvexEngine_Transform_o;

// The comma expression runs the resolve call before every read of a text handle, so Save, Key and
// SaveChoice can use these names without a resolve step of their own.
#define SELECT_TEXT(name) (Game_Shell_TeamSelectScreen_Texts_ResolveUsages(), Game_Shell_TeamSelectScreen_Texts_use_##name)

Dict* Save() { return game_records::SaveDataOf(SELECT_TEXT(saveInstance)); }
// The prefix comes from OnPanelOpened, which picks it by the competition's Ranked flag, so the
// same four suffixes serve both kinds of match. Any use of Key has to come after that assignment.
Units Key(Select* self, TravikString* suffix) { return U(Checked(self)->keyPrefix) + U(suffix); }

// Letter case folded first, so that "alpha" sorts before "Beta"; equal folds fall back to the code units.
int32_t CompareTexts(const Units& a, const Units& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    // towlower follows the current C locale, so the folding of letters outside ASCII can differ
    // with it. Only the comparison uses the folded values; the texts themselves stay as they are.
    const auto x = std::towlower(static_cast<wint_t>(a[i]));
    const auto y = std::towlower(static_cast<wint_t>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  // Reached when the shorter text is a folded prefix of the longer one, and the shorter goes
  // first: "Ab" against "abc" gives 2 < 3 and so -1.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // Zero is returned for identical texts only. "Cup" and "cup" fold alike and have the same
  // length, so the code units decide: 'C' (67) is below 'c' (99), which gives -1.
  return a == b ? 0 : (a < b ? -1 : 1);
}

// Sorts the list's backing array in place, over the first _size slots only, because the array may
// be longer than the list. The three-way result becomes a less-than test, and the stable sort
// leaves entries that compare as 0 in their previous order. The compare function must be a
// consistent ordering, or std::stable_sort has undefined behaviour.
template <class Compare>
void SortList(void* list, Compare compare) {
  orvex_engine::ObjectList* items = game_records::ListOf(Checked(list));
  auto** first = static_cast<TravikObject**>(TravikArrayElements(items->_items));
  std::stable_sort(first, first + items->_size, [&](TravikObject* a, TravikObject* b) { return compare(a, b) < 0; });
  // The elements were moved directly in the array, past the list's own methods, so the change
  // counter has to be raised by hand.
  ++items->_version;
}

// Teams are compared and looked up by this display text, while cups go by their object name. The
// two sorts and the two searches below depend on that difference.
Units TeamName(Team* team) { return U(Checked(team)->displayName); }

Transform* ChildAt(Transform* parent, int32_t index) { return OrvexEngine_Transform_GetChild(Checked(parent), index, nullptr); }
int32_t ChildCount(Transform* parent) { return OrvexEngine_Transform_get_childCount(Checked(parent), nullptr); }

// The cast to T is not verified at run time, so the caller must name the type the prefab field
// really holds.
template <class T>
T* Clone(void* prefab) {
  return reinterpret_cast<T*>(OrvexEngine_Object_Instantiate_Clone(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(Checked(prefab)), nullptr));
}

// The false argument makes the item keep its local placement instead of its world placement, so it
// takes its position from the new parent.
void PutUnder(void* component, Transform* parent) { OrvexEngine_Transform_SetParent(TransformOf(component), Checked(parent), false, nullptr); }

// A disabled button is left alone and the current selection stays where it was. This matters for
// the play button, which UpdatePlayButton can switch off.
void SelectIfInteractable(OrvexEngine_UI_Selectable_o* button) {
  if (OrvexEngine_UI_Selectable_IsInteractable(Checked(button), nullptr)) Game_Match_GameInput_SelectUiObject(nullptr, ObjectOf(button), nullptr);
}

void Show(void* component, bool on) { SetActive(component, on); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// List items.

void Game_Shell_CupRules_ctor(Cup* self, const MethodInfo*) {
  // A new cup counts as visible until something clears the flag; OnPanelOpened creates no items
  // for cups where it is false.
  Checked(self)->visible = true;
  OrvexEngine_ScriptableObject_ctor(self, nullptr);
}

// The cup is stored even if it is null or the item has no label, because SelectCup, BuildTeamList
// and StepCup read the field and not the text. With a null cup the label keeps its previous text.
void Game_Shell_CupItem_SetCup(CupItem* self, Cup* cup, const MethodInfo*) {
  Checked(self)->cup = cup;
  if (Present(self->label) && Present(cup)) OrvexEngine_UI_Text_set_text(self->label, OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(cup), nullptr), nullptr);
}
Cup* Game_Shell_CupItem_GetCup(CupItem* self, const MethodInfo*) { return Checked(self)->cup; }

// Selection is shown through opacity alone: the image's colour is read first so that red, green
// and blue survive, and only alpha changes, to 1.0 or 0.2.
void Game_Shell_CupItem_SetSelected(CupItem* self, bool selected, const MethodInfo*) {
  Checked(self)->selected = selected;
  OrvexEngine_UI_Image_o* image = Checked(self->image);
  OrvexEngine_Color_t colour = OrvexEngine_UI_Graphic_get_color(image, nullptr);
  colour.a = selected ? 1.0f : 0.2f;
  OrvexEngine_UI_Graphic_set_color(image, colour, nullptr);
}

// A null team is stored, but the name and badge keep what they showed before. The paging handler
// later reads the team from this field.
void Game_Shell_TeamItem_SetTeam(TeamItem* self, Team* team, const MethodInfo*) {
  Checked(self)->team = team;
  if (!Present(team)) return;
  if (Present(self->nameText)) OrvexEngine_UI_Text_set_text(self->nameText, team->displayName, nullptr);
  if (Present(self->badgeImage)) OrvexEngine_UI_Image_set_sprite(self->badgeImage, team->badge, nullptr);
}

Team* Game_Shell_TeamItem_GetTeam(TeamItem* self, const MethodInfo*) { return Checked(self)->team; }

// This works in one direction only: true switches the decorations off, while false returns at once
// and does not switch them on again. Empty slots in the array are skipped.
void Game_Shell_TeamItem_HideDecorations(TeamItem* self, bool hidden, const MethodInfo*) {
  if (!hidden || Checked(self)->decorations == nullptr) return;
  auto** objects = static_cast<OrvexEngine_GameObject_o**>(TravikArrayElements(self->decorations));
  for (uint32_t i = 0; i < self->decorations->length; ++i)
    if (Present(objects[i])) OrvexEngine_GameObject_SetActive(objects[i], false, nullptr);
}

void Game_Shell_TeamSelectCupClick_ctor(Game_Shell_TeamSelectCupClick_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// One click object exists per item and per side, so the flag set when the item was bound is enough
// to send the press to the right column.
void Game_Shell_TeamSelectCupClick_Invoke(Game_Shell_TeamSelectCupClick_o* self, const MethodInfo*) {
  if (Checked(self)->second) {
    Game_Shell_TeamSelectScreen_SelectSecondCup(self->owner, self->item, nullptr);
  } else {
    Game_Shell_TeamSelectScreen_SelectFirstCup(self->owner, self->item, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------------
// Team selection.

void Game_Shell_TeamSelectScreen_Texts(TravikObject*, const MethodInfo*) { Game_Shell_TeamSelectScreen_Texts_ResolveUsages(); }

int32_t Game_Shell_TeamSelectScreen_CompareCups(TravikObject*, Cup* a, Cup* b, const MethodInfo*) {
  return CompareTexts(game_records::NameOf(a), game_records::NameOf(b));
}
int32_t Game_Shell_TeamSelectScreen_CompareTeams(TravikObject*, Team* a, Team* b, const MethodInfo*) {
  return CompareTexts(TeamName(a), TeamName(b));
}

void Game_Shell_TeamSelectScreen_Awake(Select* self, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_Awake_ResolveUsages();
  Game_Shell_UiPanel_Awake(self, nullptr);
  self->panelManager = FindManager();
  auto* holder = reinterpret_cast<TravikObject*>(self);
  // Both delegates have the same class and the same target, this screen, and differ only in the
  // method they call.
  auto handler = [&](const MethodInfo* method) {
    return reinterpret_cast<Game_Shell_PageChangedHandler_o*>(game_shell::NewAction(Game_Shell_TeamSelectScreen_Awake_use_pageHandlerClass, method, holder));
  };
  // The lists report their current item through these listeners, and that is how firstTeam,
  // secondTeam, the no-team markers and the play button follow the paging.
  Game_Shell_ListLayout_AddPageChangedListener(Checked(self->firstTeamList), handler(Game_Shell_TeamSelectScreen_Awake_use_firstPage), nullptr);
  Game_Shell_ListLayout_AddPageChangedListener(Checked(self->secondTeamList), handler(Game_Shell_TeamSelectScreen_Awake_use_secondPage), nullptr);
}

// The order of the steps matters: the key prefix before any saved value is read, the sorted cups
// before the items are cloned, the team lists before their pages are set, and the saved teams
// last, over whatever the paging has put in the fields.
void Game_Shell_TeamSelectScreen_OnPanelOpened(Select* self, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_OnPanelOpened_ResolveUsages();
#define OPENED(name) Game_Shell_TeamSelectScreen_OnPanelOpened_use_##name
  Game_Shell_PopupPanel_OnPanelOpened(self, nullptr);
  auto* data = reinterpret_cast<Data*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, OPENED(dataInstance)));
  const bool ranked = Checked(Checked(data)->CurrentCompetition)->Ranked;
  OrvexEngine_UI_Text_set_text(Checked(self->titleText), ranked ? OPENED(rankedTitle) : OPENED(friendlyTitle), nullptr);
  // From here on Key builds the names for this kind of match. Play and Back later save under the
  // same prefix, since the field keeps its value while the screen is used.
  self->keyPrefix = ranked ? OPENED(rankedPrefix) : OPENED(friendlyPrefix);

  Show(self->firstNoTeamMarker, true);
  Show(self->secondNoTeamMarker, true);
  self->firstTeam = nullptr;
  self->secondTeam = nullptr;
  Dict* save = Save();
  // A null result here is not an error: the item loop below then takes the first visible cup for
  // that side.
  self->firstCup = Game_Shell_GameData_FindCupByName(data, game_records::GetString(save, Key(self, SELECT_TEXT(firstCupSuffix)), nullptr), nullptr);
  self->secondCup = Game_Shell_GameData_FindCupByName(data, game_records::GetString(save, Key(self, SELECT_TEXT(secondCupSuffix)), nullptr), nullptr);

  // Both columns are emptied before they are filled, otherwise each opening would add another set
  // of items to the previous one.
  Game_Shell_UiUtil_ClearChildren(nullptr, self->firstCupColumn, true, false, nullptr);
  Game_Shell_UiUtil_ClearChildren(nullptr, self->secondCupColumn, true, false, nullptr);

  // This reorders the game data's own cup list, not a copy, so the new order outlasts the screen.
  // It has to run before the featured cup is moved, because sorting afterwards would put that cup
  // back among the others.
  SortList(data->Cups, [](TravikObject* a, TravikObject* b) {
    return Game_Shell_TeamSelectScreen_CompareCups(nullptr, reinterpret_cast<Cup*>(a), reinterpret_cast<Cup*>(b), nullptr);
  });
  orvex_engine::ObjectList* cups = game_records::ListOf(data->Cups);
  auto** items = static_cast<TravikObject**>(TravikArrayElements(cups->_items));
  const Units featured = U(OPENED(featuredCup));
  // Moves the featured cup to the front and keeps the rest in sorted order. With A, B, F, D and F
  // featured, the match is at i = 2; A and B shift up one slot and F goes into slot 0, giving F,
  // A, B, D. If the name is not in the list, the order stays as sorted. At i = 0 the shifted range
  // is empty.
  for (int32_t i = cups->_size - 1; i >= 0; --i) {
    if (items[i] == nullptr || game_records::NameOf(items[i]) != featured) continue;
    TravikObject* cup = items[i];
    std::move_backward(items, items + i, items + i + 1);
    items[0] = cup;
    ++cups->_version;
    break;
  }

  CupItem* firstItem = nullptr;
  CupItem* secondItem = nullptr;
  // Gives an item its own click object, which remembers the screen, the item and the side, and
  // hooks it to the item's button. An item without a button still shows its cup but gets no
  // listener.
  auto bind = [&](CupItem* item, bool second) {
    auto* click = reinterpret_cast<Game_Shell_TeamSelectCupClick_o*>(travik_object_new(OPENED(clickClass)));
    Game_Shell_TeamSelectCupClick_ctor(click, nullptr);
    click->owner = self;
    click->item = item;
    click->second = second;
    auto* button = ComponentOf<OrvexEngine_UI_Button_o>(item, OPENED(buttonClass));
    if (!Present(button)) return;
    OrvexEngine_Events_OrvexEvent_AddListener(reinterpret_cast<OrvexEngine_Events_OrvexEvent_o*>(OrvexEngine_UI_Button_get_onClick(button, nullptr)),
                                              game_shell::NewAction(OPENED(actionClass), OPENED(clickInvoke), reinterpret_cast<TravikObject*>(click)),
                                              nullptr);
  };
  for (int32_t i = 0; i < cups->_size; ++i) {
    auto* cup = reinterpret_cast<Cup*>(orvex_engine::At(cups, i));
    // Hidden cups get no item, so an item's position in the column can differ from the cup's index
    // in the list. Later searches therefore go through the column's children.
    if (!Present(cup) || !cup->visible) continue;
    auto* first = Clone<CupItem>(self->cupItemPrefab);
    Game_Shell_CupItem_SetCup(first, cup, nullptr);
    PutUnder(first, self->firstCupColumn);
    bind(first, false);
    auto* second = Clone<CupItem>(self->cupItemPrefab);
    Game_Shell_CupItem_SetCup(second, cup, nullptr);
    PutUnder(second, self->secondCupColumn);
    bind(second, true);
    // With no saved cup, the first visible one is adopted here; the field is then set, so later
    // cups pass only if they are that same object. If the saved cup is hidden or not in the list,
    // no item matches, firstItem stays null and the team column is built empty.
    if (self->firstCup == nullptr || game_records::SameObject(cup, self->firstCup)) {
      self->firstCup = cup;
      if (firstItem == nullptr) firstItem = first;
    }
    if (self->secondCup == nullptr || game_records::SameObject(cup, self->secondCup)) {
      self->secondCup = cup;
      if (secondItem == nullptr) secondItem = second;
    }
  }

  // Marks the chosen cup and builds that side's team list in one go. The page calls that follow
  // need those lists to be filled.
  Game_Shell_TeamSelectScreen_MarkCupItem(self, self->firstTeamList, self->firstCupColumn, self->firstTeamColumn, firstItem, nullptr);
  Game_Shell_TeamSelectScreen_MarkCupItem(self, self->secondTeamList, self->secondCupColumn, self->secondTeamColumn, secondItem, nullptr);
  // The first side starts on page 0 and the second on page 1, so with the same cup on both sides
  // they begin on different entries. A saved team overrides this further down.
  Game_Shell_ListLayout_SetPage(self->firstTeamList, 0, true, nullptr);
  Game_Shell_ListLayout_SetPage(self->secondTeamList, 1, true, nullptr);
  // The cup pagers are laid out only now, after all items have been added, and before GoToItem has
  // to find the place of the chosen one.
  Game_Shell_ListLayout_LayoutPages(Checked(self->firstCupPager), nullptr);
  Game_Shell_ListLayout_LayoutPages(Checked(self->secondCupPager), nullptr);
  if (firstItem != nullptr) Game_Shell_ListLayout_GoToItem(self->firstCupPager, TransformOf(firstItem), true, nullptr);
  if (secondItem != nullptr) Game_Shell_ListLayout_GoToItem(self->secondCupPager, TransformOf(secondItem), true, nullptr);

  // The default of -1 is also what SaveChoice writes for a side without a team. When no team is
  // found, the side keeps the one its start page reported.
  Team* savedFirst = Game_Shell_GameData_FindTeamByNumber(data, game_records::GetInt(save, Key(self, SELECT_TEXT(firstTeamSuffix)), -1), nullptr);
  Team* savedSecond = Game_Shell_GameData_FindTeamByNumber(data, game_records::GetInt(save, Key(self, SELECT_TEXT(secondTeamSuffix)), -1), nullptr);
  if (savedFirst != nullptr) self->firstTeam = savedFirst;
  if (savedSecond != nullptr) self->secondTeam = savedSecond;

  // Looks for the child whose team has the same display name and turns the list to that child's
  // index, so pages and children must correspond one to one. The first match wins; with no match
  // the list stays on its current page.
  auto findPage = [](Team* team, Transform* column, List* list) {
    if (team == nullptr) return;
    const Units name = TeamName(team);
    for (int32_t i = 0; i < ChildCount(column); ++i) {
      auto* item = ComponentOf<TeamItem>(ChildAt(column, i), Game_Shell_TeamSelectScreen_BuildTeamList_use_teamItemClass);
      if (Present(item) && Present(item->team) && TeamName(item->team) == name) {
        Game_Shell_ListLayout_SetPage(list, i, true, nullptr);
        return;
      }
    }
  };
  // findPage reads the item class from BuildTeamList's set of handles, so that set is resolved
  // before the two calls.
  Game_Shell_TeamSelectScreen_BuildTeamList_ResolveUsages();
  // The page handler reports each list's team; the restored one is what the panel keeps.
  findPage(savedFirst, self->firstTeamColumn, self->firstTeamList);
  findPage(savedSecond, self->secondTeamColumn, self->secondTeamList);
  if (savedFirst != nullptr) self->firstTeam = savedFirst;
  if (savedSecond != nullptr) self->secondTeam = savedSecond;
  // The teams may just have been replaced after the last page report, so the button's state has to
  // be worked out again from the final pair.
  Game_Shell_TeamSelectScreen_UpdatePlayButton(self, nullptr);
#undef OPENED
}

// Clears the mark on all items of the column before setting the new one, so no more than one stays
// at full opacity. A null item leaves none marked and, through BuildTeamList, an empty team
// column.
void Game_Shell_TeamSelectScreen_MarkCupItem(Select* self, List* list, Transform* cupColumn, Transform* teamColumn, CupItem* item, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_MarkCupItem_ResolveUsages();
  for (int32_t i = 0; i < ChildCount(cupColumn); ++i) {
    auto* other = ComponentOf<CupItem>(ChildAt(cupColumn, i), Game_Shell_TeamSelectScreen_MarkCupItem_use_cupItemClass);
    if (Present(other)) Game_Shell_CupItem_SetSelected(other, false, nullptr);
  }
  if (item != nullptr) Game_Shell_CupItem_SetSelected(item, true, nullptr);
  Game_Shell_TeamSelectScreen_BuildTeamList(self, list, teamColumn, item, nullptr);
}

// Rebuilds one side's team column from the item's cup. With a null item the old entries are still
// cleared and the pages laid out again, so the list does not go on showing another cup's teams.
void Game_Shell_TeamSelectScreen_BuildTeamList(Select* self, List* list, Transform* teamColumn, CupItem* item, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_BuildTeamList_ResolveUsages();
  Game_Shell_UiUtil_ClearChildren(nullptr, teamColumn, true, false, nullptr);
  if (item != nullptr) {
    Cup* cup = Checked(Checked(item)->cup);
    // The cup's own team list is sorted in place. Both sides may show the same cup, and since the
    // order is by display name, a second sort leaves it unchanged.
    SortList(cup->teams, [](TravikObject* a, TravikObject* b) {
      return Game_Shell_TeamSelectScreen_CompareTeams(nullptr, reinterpret_cast<Team*>(a), reinterpret_cast<Team*>(b), nullptr);
    });
    auto* data = reinterpret_cast<Data*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_TeamSelectScreen_BuildTeamList_use_dataInstance));
    // There is no parameter for the side; it is recognised by comparing the column passed in with
    // the second one. The result picks the lock callback and hides the decorations on the second
    // side only.
    const bool second = game_records::SameObject(teamColumn, Checked(self)->secondTeamColumn);
    orvex_engine::ObjectList* teams = game_records::ListOf(cup->teams);
    for (int32_t i = 0; i < teams->_size; ++i) {
      auto* entry = Clone<TeamItem>(self->teamItemPrefab);
      entry->competition = Checked(data)->CurrentCompetition;
      entry->cup = nullptr;
      Game_Shell_TeamItem_SetTeam(entry, reinterpret_cast<Team*>(orvex_engine::At(teams, i)), nullptr);
      PutUnder(entry, teamColumn);
      // A press on the item's lock asks for the side's video.
      Game_Shell_TeamSelectScreen_LockCallbacks_ResolveUsages();
      entry->ClickCallback = reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(game_shell::NewAction(
          Game_Shell_TeamSelectScreen_LockCallbacks_use_actionClass,
          second ? Game_Shell_TeamSelectScreen_LockCallbacks_use_watchSecond : Game_Shell_TeamSelectScreen_LockCallbacks_use_watchFirst,
          reinterpret_cast<TravikObject*>(self)));
      Game_Shell_TeamItem_HideDecorations(entry, second, nullptr);
      // The lock overlay of a team the choice gate keeps locked.
      Game_Shell_TeamItem_Refresh(entry, false, true, nullptr);
    }
  }
  // Pages are laid out after the children have changed, because callers go straight on to SetPage.
  Game_Shell_ListLayout_LayoutPages(Checked(list), nullptr);
}

namespace {
// Shared by both sides. The old team is dropped before the page is set, because SetPage reports
// the new list's team through the page handler; clearing it afterwards would wipe out that report.
// Unlike at opening, both sides go to page 0 here.
void SelectCup(Select* self, CupItem* item, bool second) {
  PlayClick();
  Cup* cup = Game_Shell_CupItem_GetCup(Checked(item), nullptr);
  if (second) {
    self->secondCup = cup;
    Game_Shell_TeamSelectScreen_MarkCupItem(self, self->secondTeamList, self->secondCupColumn, self->secondTeamColumn, item, nullptr);
    self->secondTeam = nullptr;
    Game_Shell_ListLayout_SetPage(self->secondTeamList, 0, true, nullptr);
  } else {
    self->firstCup = cup;
    Game_Shell_TeamSelectScreen_MarkCupItem(self, self->firstTeamList, self->firstCupColumn, self->firstTeamColumn, item, nullptr);
    self->firstTeam = nullptr;
    Game_Shell_ListLayout_SetPage(self->firstTeamList, 0, true, nullptr);
  }
}

// Takes the side's team from the page's object. A null object, as for an empty list, clears the
// team and shows the no-team marker. The marker depends on the object alone, not on whether it
// carries a team.
void OnTeamPage(Select* self, OrvexEngine_GameObject_o* item, bool second) {
  Game_Shell_TeamSelectScreen_BuildTeamList_ResolveUsages();
  Team* team = nullptr;
  if (Present(item)) {
    auto* entry = ComponentOnObject<TeamItem>(item, Game_Shell_TeamSelectScreen_BuildTeamList_use_teamItemClass);
    team = Present(entry) ? entry->team : nullptr;
  }
  (second ? self->secondTeam : self->firstTeam) = team;
  Show(second ? self->secondNoTeamMarker : self->firstNoTeamMarker, !Present(item));
  Game_Shell_TeamSelectScreen_UpdatePlayButton(self, nullptr);
}
}  // namespace

void Game_Shell_TeamSelectScreen_SelectFirstCup(Select* self, CupItem* item, const MethodInfo*) { SelectCup(Checked(self), item, false); }
void Game_Shell_TeamSelectScreen_SelectSecondCup(Select* self, CupItem* item, const MethodInfo*) { SelectCup(Checked(self), item, true); }
// The page number is ignored, since the reported object already carries the team.
void Game_Shell_TeamSelectScreen_OnFirstTeamPage(Select* self, int32_t, OrvexEngine_GameObject_o* item, const MethodInfo*) { OnTeamPage(Checked(self), item, false); }
void Game_Shell_TeamSelectScreen_OnSecondTeamPage(Select* self, int32_t, OrvexEngine_GameObject_o* item, const MethodInfo*) { OnTeamPage(Checked(self), item, true); }

// Play needs a present, unlocked team on both sides; a null team counts as not ready. The same
// team on both sides is allowed, and the preview then gives the two sides different kits.
void Game_Shell_TeamSelectScreen_UpdatePlayButton(Select* self, const MethodInfo*) {
  auto unlocked = [](Team* team) { return Present(team) && !Game_Shell_Team_IsLocked(team, false, true, nullptr); };
  const bool ready = unlocked(Checked(self)->firstTeam) && unlocked(self->secondTeam);
  OrvexEngine_UI_Selectable_set_interactable(Checked(self->playButton), ready, nullptr);
}

void Game_Shell_TeamSelectScreen_OnShown(Select* self, const MethodInfo*) {
  Game_Shell_UiPanel_OnShown(self, nullptr);
  SelectIfInteractable(self->playButton);
}

void Game_Shell_TeamSelectScreen_Play(Select* self, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_Play_ResolveUsages();
  PlayClick();
  auto* data = Checked(reinterpret_cast<Data*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_TeamSelectScreen_Play_use_dataInstance)));
  // The choice is handed over through the shared game data, from which the preview screen reads
  // both teams. It therefore has to be written before the next panel is opened.
  data->FirstTeam = Checked(self)->firstTeam;
  data->SecondTeam = self->secondTeam;
  data->ComputerOnly = false;
  // The mode is named after the game object that carries this screen, so renaming that object
  // changes the mode name as well.
  data->ModeName = OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(ObjectOf(self)), nullptr);
  data->ModeStarted = true;
  Game_Shell_TeamSelectScreen_SaveChoice(self, nullptr);
  Game_Shell_PanelManager_OpenOnTop(Checked(self->panelManager), self->nextPanel, true, nullptr);
}

// All four values are written each time, with empty text for a missing cup and -1 for a missing
// team, so that no part of an older choice is left beside the new one. OnPanelOpened reads the
// same keys.
void Game_Shell_TeamSelectScreen_SaveChoice(Select* self, const MethodInfo*) {
  Dict* save = Save();
  auto cupName = [](Cup* cup) { return Present(cup) ? S(game_records::NameOf(cup)) : S(Units()); };
  game_records::SetString(save, Key(self, SELECT_TEXT(firstCupSuffix)), cupName(self->firstCup));
  game_records::SetString(save, Key(self, SELECT_TEXT(secondCupSuffix)), cupName(self->secondCup));
  game_records::SetInt(save, Key(self, SELECT_TEXT(firstTeamSuffix)), Present(self->firstTeam) ? self->firstTeam->number : -1);
  game_records::SetInt(save, Key(self, SELECT_TEXT(secondTeamSuffix)), Present(self->secondTeam) ? self->secondTeam->number : -1);
}

void Game_Shell_TeamSelectScreen_Back(Select* self, const MethodInfo*) {
  // Leaving backwards keeps the choice too, so the next opening with the same prefix starts from
  // it.
  Game_Shell_TeamSelectScreen_SaveChoice(self, nullptr);
  PlayClick();
  Game_Shell_PanelManager_OpenOnTop(Checked(self->panelManager), self->backPanel, true, nullptr);
}

void Game_Shell_TeamSelectScreen_PlayClick(Select*, const MethodInfo*) { PlayClick(); }

void Game_Shell_TeamSelectScreen_StepFirstCup(Select* self, int32_t offset, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_StepCup(self, offset, Checked(self)->firstCup, self->firstCupColumn, self->firstCupPager, nullptr);
}
void Game_Shell_TeamSelectScreen_StepSecondCup(Select* self, int32_t offset, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_StepCup(self, offset, Checked(self)->secondCup, self->secondCupColumn, self->secondCupPager, nullptr);
}

// Moves the cup choice by offset items from the current one. It does nothing without a current
// cup, or when that cup has no item in the column.
void Game_Shell_TeamSelectScreen_StepCup(Select*, int32_t offset, Cup* cup, Transform* column, List* pager, const MethodInfo*) {
  Game_Shell_TeamSelectScreen_StepCup_ResolveUsages();
  if (!Present(cup)) return;
  const Units name = game_records::NameOf(cup);
  const int32_t count = ChildCount(column);
  int32_t found = -1;
  for (int32_t i = 0; i < count && found < 0; ++i) {
    auto* item = ComponentOf<CupItem>(ChildAt(column, i), Game_Shell_TeamSelectScreen_StepCup_use_cupItemClass);
    if (Present(item) && Present(item->cup) && game_records::NameOf(item->cup) == name) found = i;
  }
  if (found < 0) return;
  // The step stops at the ends and does not wrap round. With 5 items and the current one at 1, an
  // offset of 1 gives 2; from 4 it would give 5, which is above count - 1 = 4, so nothing happens.
  const int32_t j = OrvexEngine_Transform_GetSiblingIndex(ChildAt(column, found), nullptr) + offset;
  if (j < 0 || j > count - 1) return;
  Transform* child = ChildAt(column, j);
  // A pointer click is sent to the neighbour instead of setting the cup directly. The listener
  // attached by bind then runs SelectCup, so stepping has the same sound, mark and new team list
  // as a press on the item. Without a button the pager only scrolls.
  if (Present(ComponentOf<OrvexEngine_Component_o>(child, Game_Shell_TeamSelectScreen_StepCup_use_buttonClass))) {
    auto* data = static_cast<OrvexEngine_EventSystems_PointerEventData_o*>(travik_object_new(Game_Shell_TeamSelectScreen_StepCup_use_pointerClass));
    OrvexEngine_EventSystems_PointerEventData_ctor(data, OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr), nullptr);
    orvex_engine::ui::ExecuteKind(Game_Shell_TeamSelectScreen_StepCup_use_clickClass, ObjectOf(child),
                                  reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(data),
                                  OrvexEngine_EventSystems_ExecuteEvents_get_pointerClickHandler(nullptr, nullptr));
  }
  Game_Shell_ListLayout_ScrollToItem_Flags(Checked(pager), child, false, false, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Team preview.

namespace {

// Raises an index error outside the array, and also passes the camera itself through Checked,
// which Element leaves to its callers.
OrvexEngine_Camera_o* PreviewCamera(Preview* self, int32_t index) {
  TravikArray* cameras = Checked(Checked(self)->previewCameras);
  if (index < 0 || index >= static_cast<int32_t>(cameras->length)) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return Checked(static_cast<OrvexEngine_Camera_o**>(TravikArrayElements(cameras))[index]);
}

// The raw element pointer has no bounds check of its own, so the index is tested first. The entry
// may be null, which is why callers wrap the result in Checked or test it with Present.
template <class T>
T* Element(TravikArray* array, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Checked(array)->length)) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<T**>(TravikArrayElements(array))[index];
}

// Returns a reference into the array, so an assignment to the result changes the stored value. The
// kit variants are both read and written this way, and the array must hold 32-bit integers.
int32_t& IntAt(TravikArray* array, int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Checked(array)->length)) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<int32_t*>(TravikArrayElements(array))[index];
}

void Mark(TravikArray* marks, int32_t index, OrvexEngine_Color_t colour) {
  OrvexEngine_UI_Graphic_set_color(Checked(Element<OrvexEngine_UI_Graphic_o>(marks, index)), colour, nullptr);
}

Data* PreviewData(const MethodInfo* instance) {
  return Checked(reinterpret_cast<Data*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, instance)));
}

// The option setters share their steps: the click, the value into the game data, the marks.
template <class Store>
void SetOption(Preview* self, Store store) {
  Game_Shell_TeamPreviewScreen_UpdateOptionMarks_ResolveUsages();
  PlayClick();
  // The value is stored before the marks are refreshed, because UpdateOptionMarks reads the
  // settings back from the game data and takes no value from here.
  store(PreviewData(Game_Shell_TeamPreviewScreen_UpdateOptionMarks_use_dataInstance));
  Game_Shell_TeamPreviewScreen_UpdateOptionMarks(self, nullptr);
}

}  // namespace

void Game_Shell_TeamPreviewScreen_Awake(Preview* self, const MethodInfo*) {
  Game_Shell_UiPanel_Awake(self, nullptr);
  self->panelManager = FindManager();
  // Camera 0's authored texture serves as the pattern for all four cameras. Its format, depth and
  // size are copied now because the camera's target is later replaced and then cleared, after
  // which they could not be read from it.
  OrvexEngine_RenderTexture_o* authored = Checked(OrvexEngine_Camera_get_targetTexture(PreviewCamera(self, 0), nullptr));
  self->previewFormat = OrvexEngine_RenderTexture_get_format(authored, nullptr);
  self->previewDepth = OrvexEngine_RenderTexture_get_depth(authored, nullptr);
  self->previewWidth = OrvexEngine_RenderTexture_get_width(authored, nullptr);
  self->previewHeight = OrvexEngine_RenderTexture_get_height(authored, nullptr);
}

void Game_Shell_TeamPreviewScreen_OnOpenComplete(Preview* self, const MethodInfo*) {
  Game_Shell_TeamPreviewScreen_OnOpenComplete_ResolveUsages();
#define COMPLETE(name) Game_Shell_TeamPreviewScreen_OnOpenComplete_use_##name
  Data* data = PreviewData(COMPLETE(dataInstance));
  const bool ranked = Checked(data->CurrentCompetition)->Ranked;
  OrvexEngine_UI_Text_set_text(Checked(self->settingsCaption), ranked ? COMPLETE(rankedCaption) : COMPLETE(friendlyCaption), nullptr);
  // Match length 4 is a ranked match's choice only.
  SetActive(Element<OrvexEngine_UI_Graphic_o>(self->toggleBMarks, 0), ranked);
  SetActive(self->extraObject, false);

  auto* app = reinterpret_cast<Game_Shell_AppManager_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, COMPLETE(appInstance)));
  Game_Shell_AppManager_SetCurrentScreen(Checked(app), COMPLETE(screenName), nullptr);
  Game_Shell_PopupPanel_OnOpenComplete(self, nullptr);

  Game_Shell_GameData_RefreshCupEntry(data, nullptr);
  Game_Shell_TeamPreviewScreen_UpdateOptionMarks(self, nullptr);

  Team* teams[2] = {data->FirstTeam, data->SecondTeam};
  Game_Match_KitColouring_o* colourings[2] = {Checked(self->firstColouring), Checked(self->secondColouring)};
  bool model[2] = {false, false};
  // Each side has two neighbouring entries in modelObjects and kitSettings, at side * 2 and side *
  // 2 + 1, and altBodies picks the second. For side 1 with altBodies set, object 2 goes off,
  // object 3 goes on and settings entry 3 is used. Model and team are assigned before ApplyKit is
  // called.
  for (int32_t side = 0; side < 2; ++side) {
    Team* team = teams[side];
    model[side] = Checked(team)->altBodies;
    OrvexEngine_GameObject_SetActive(Checked(Element<OrvexEngine_GameObject_o>(self->modelObjects, side * 2)), !model[side], nullptr);
    OrvexEngine_GameObject_SetActive(Checked(Element<OrvexEngine_GameObject_o>(self->modelObjects, side * 2 + 1)), model[side], nullptr);
    colourings[side]->model = Element<Game_Shell_CharacterRig_o>(self->kitSettings, side * 2 + (model[side] ? 1 : 0));
    colourings[side]->team = team;
    Game_Match_KitColouring_ApplyKit(colourings[side], 0, nullptr);
  }

  OrvexEngine_UI_Image_o* badges[2] = {Checked(self->firstBadge), Checked(self->secondBadge)};
  for (int32_t side = 0; side < 2; ++side) {
    // Without a badge the image is hidden, so it cannot go on showing the sprite of an earlier
    // team.
    const bool shown = Present(teams[side]) && Present(teams[side]->badge);
    SetActive(badges[side], shown);
    if (shown) OrvexEngine_UI_Image_set_sprite(badges[side], teams[side]->badge, nullptr);
  }

  // All four cameras get a new texture, including those whose model is switched off.
  // ReleasePreviewTextures relies on this when it takes camera 0 as the sign for the whole set.
  for (int32_t i = 0; i < 4; ++i) {
    OrvexEngine_Camera_o* camera = PreviewCamera(self, i);
    auto* texture = reinterpret_cast<OrvexEngine_RenderTexture_o*>(travik_object_new(COMPLETE(textureClass)));
    OrvexEngine_RenderTexture_ctor_Format(texture, self->previewWidth, self->previewHeight, self->previewDepth, self->previewFormat, nullptr);
    OrvexEngine_RenderTexture_Create(texture, nullptr);
    OrvexEngine_Camera_set_targetTexture(camera, texture, nullptr);
  }
  // Cameras: side 0 first model, side 1 first model, side 0 second model, side 1 second model.
  OrvexEngine_UI_RawImage_set_texture(Checked(self->firstPreview),
                                      reinterpret_cast<OrvexEngine_Texture_o*>(OrvexEngine_Camera_get_targetTexture(PreviewCamera(self, model[0] ? 2 : 0), nullptr)), nullptr);
  // The textures are read from the cameras, so this must follow the loop that assigns them. The
  // camera index is side + 2 for the second model, unlike the model objects: side 0 with altBodies
  // uses object 1 but camera 2.
  OrvexEngine_UI_RawImage_set_texture(Checked(self->secondPreview),
                                      reinterpret_cast<OrvexEngine_Texture_o*>(OrvexEngine_Camera_get_targetTexture(PreviewCamera(self, model[1] ? 3 : 1), nullptr)), nullptr);

  // Both are references into the game data's array, so the correction below is stored there and
  // not just used for this display.
  int32_t& first = IntAt(Checked(data->KitVariants), 0);
  int32_t& second = IntAt(data->KitVariants, 1);
  // Two sides with the same team and variant would look alike, so the second is changed: both at 0
  // gives 1 for the second side, both at 1 gives 0, and any other shared value gives 1. The first
  // side keeps its variant.
  if (game_records::SameObject(colourings[0]->team, colourings[1]->team) && first == second) second = second == 1 ? 0 : 1;
  Game_Match_KitColouring_ApplyKit(colourings[0], first, nullptr);
  Game_Match_KitColouring_ApplyKit(colourings[1], second, nullptr);
#undef COMPLETE
}

void Game_Shell_TeamPreviewScreen_UpdateOptionMarks(Preview* self, const MethodInfo*) {
  Game_Shell_TeamPreviewScreen_UpdateOptionMarks_ResolveUsages();
  Data* data = PreviewData(Game_Shell_TeamPreviewScreen_UpdateOptionMarks_use_dataInstance);
  const OrvexEngine_Color_t normal = Checked(self)->normalColour;
  const OrvexEngine_Color_t highlight = self->highlightColour;
  // All marks go back to the normal colour first, so whatever was highlighted before needs no
  // tracking.
  for (TravikArray* marks : {self->levelMarks, self->toggleAMarks, self->toggleBMarks})
    for (uint32_t i = 0; i < Checked(marks)->length; ++i) Mark(marks, static_cast<int32_t>(i), normal);
  // Mark 0 stands for on and mark 1 for off, so a true value selects the lower index.
  Mark(self->toggleAMarks, data->MatchToggleA ? 0 : 1, highlight);
  // A level outside 0 to 3 leaves the whole row in the normal colour instead of raising an index
  // error in Mark.
  if (data->MatchLevel >= 0 && data->MatchLevel <= 3) Mark(self->levelMarks, data->MatchLevel, highlight);
  // Toggle B's marks are declared for 4, 0, 1, 2 and 3.
  if (data->MatchToggleB >= 0 && data->MatchToggleB <= 4) Mark(self->toggleBMarks, data->MatchToggleB == 4 ? 0 : data->MatchToggleB + 1, highlight);
}

// The value arrives as an integer, and anything other than 0 counts as on.
void Game_Shell_TeamPreviewScreen_SetMatchToggleA(Preview* self, int32_t value, const MethodInfo*) {
  SetOption(Checked(self), [&](Data* data) { data->MatchToggleA = value != 0; });
}
void Game_Shell_TeamPreviewScreen_SetMatchLevel(Preview* self, int32_t value, const MethodInfo*) {
  SetOption(Checked(self), [&](Data* data) { data->MatchLevel = value; });
}
// The value is stored as passed. Value 4 lights mark 0 and value 2 lights mark 3; a value outside
// 0 to 4 lights none.
void Game_Shell_TeamPreviewScreen_SetMatchToggleB(Preview* self, int32_t value, const MethodInfo*) {
  SetOption(Checked(self), [&](Data* data) { data->MatchToggleB = value; });
}

void Game_Shell_TeamPreviewScreen_OnShown(Preview* self, const MethodInfo*) {
  Game_Shell_UiPanel_OnShown(self, nullptr);
  SelectIfInteractable(self->playButton);
}

// Can be called repeatedly: once camera 0 has no target, it returns at once. Play releases the
// textures itself, and HideImmediate calls this again when the panel is hidden.
void Game_Shell_TeamPreviewScreen_ReleasePreviewTextures(Preview* self, const MethodInfo*) {
  if (!Present(OrvexEngine_Camera_get_targetTexture(PreviewCamera(self, 0), nullptr))) return;
  OrvexEngine_RenderTexture_o* textures[4];
  // The textures are collected first, because clearing the targets in the next loop removes the
  // only way to reach them here. The cameras are detached before anything is destroyed, so none is
  // left with a destroyed target.
  for (int32_t i = 0; i < 4; ++i) textures[i] = OrvexEngine_Camera_get_targetTexture(PreviewCamera(self, i), nullptr);
  for (int32_t i = 0; i < 4; ++i) OrvexEngine_Camera_set_targetTexture(PreviewCamera(self, i), nullptr, nullptr);
  for (OrvexEngine_RenderTexture_o* texture : textures) {
    if (!Present(texture)) continue;
    // Release frees the graphics memory behind the texture, and Destroy then removes the texture
    // object itself; neither does the other's work for a texture created by script.
    OrvexEngine_RenderTexture_Release(texture, nullptr);
    OrvexEngine_Object_Destroy_NoDelay(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(texture), nullptr);
  }
  for (int32_t i = 0; i < 4; ++i) OrvexEngine_Camera_set_targetTexture(PreviewCamera(self, i), nullptr, nullptr);
}

void Game_Shell_TeamPreviewScreen_HideImmediate(Preview* self, const MethodInfo*) {
  Game_Shell_UiPanel_HideImmediate(self, nullptr);
  // Both models of both sides are switched off, whichever was in use. Missing entries are skipped
  // here, whereas opening the screen requires all four.
  for (int32_t i = 0; i < 4; ++i) {
    OrvexEngine_GameObject_o* model = Element<OrvexEngine_GameObject_o>(Checked(self)->modelObjects, i);
    if (Present(model)) OrvexEngine_GameObject_SetActive(model, false, nullptr);
  }
  Game_Shell_TeamPreviewScreen_ReleasePreviewTextures(self, nullptr);
}

void Game_Shell_TeamPreviewScreen_Play(Preview* self, const MethodInfo*) {
  Game_Shell_TeamPreviewScreen_Play_ResolveUsages();
  PlayClick();
  Data* data = PreviewData(Game_Shell_TeamPreviewScreen_Play_use_dataInstance);
  // The kits now shown on the characters are copied back into the game data before
  // SaveCurrentCupEntry is called, so the call already finds the final variants there.
  IntAt(Checked(data->KitVariants), 0) = Checked(self->firstColouring)->kitType;
  IntAt(data->KitVariants, 1) = Checked(self->secondColouring)->kitType;
  Game_Shell_GameData_SaveCurrentCupEntry(data, nullptr);
  Game_Shell_TeamPreviewScreen_ReleasePreviewTextures(self, nullptr);
  Game_Shell_Competition_o* entry = Checked(data->CurrentCompetition);
  // A ranked match continues in its own panel, and the local player setup below is left untouched.
  if (entry->Ranked) {
    Game_Shell_PanelManager_OpenOnTop(Checked(self->panelManager), self->rankedPanel, true, nullptr);
    return;
  }
  data->LocalPlayerCount = 1;
  // A new managed array starts out as zeros, so after the next line the slots are 1, 0, 0, 0: one
  // local player in the first slot.
  TravikArray* slots = travik_array_new(Game_Shell_TeamPreviewScreen_Play_use_intClass, 4);
  IntAt(slots, 0) = 1;
  data->PlayerSlots = slots;
  auto* input = reinterpret_cast<Game_Match_GameInput_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_TeamPreviewScreen_Play_use_inputInstance));
  // The controller panel opens only for kind 0 with at least two joysticks. With none or one, the
  // match scene is loaded directly.
  if (entry->Kind == 0 && Game_Match_GameInput_GetJoystickCount(Checked(input), nullptr) > 1) {
    Game_Shell_PanelManager_OpenOnTop(Checked(self->panelManager), self->controllerPanel, true, nullptr);
    return;
  }
  // LoadMatchScene belongs to the menu's own kind of manager. IsInst yields null for any other
  // type, and Checked handles that before the call.
  auto* menus = reinterpret_cast<Game_Shell_MenuPanelManager_o*>(
      travik::vm::Object::IsInst(reinterpret_cast<TravikObject*>(Checked(self->panelManager)), Game_Shell_TeamPreviewScreen_Play_use_managerClass));
  Game_Shell_MenuPanelManager_LoadMatchScene(Checked(menus), self->panelManager->Current, nullptr);
}

void Game_Shell_TeamPreviewScreen_Back(Preview* self, const MethodInfo*) {
  PlayClick();
  // The panel manager decides where Back leads, whereas the selection screen names a fixed panel.
  // Nothing is written back here, so a kit changed on this screen reaches the game data only
  // through Play.
  Game_Shell_PanelManager_OpenBackTarget(Checked(Checked(self)->panelManager), nullptr);
}

void Game_Shell_TeamPreviewScreen_PlayClick(Preview*, const MethodInfo*) { PlayClick(); }
