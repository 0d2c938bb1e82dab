// The local league: players of one device take turns matchday by matchday, each row backed by a saved team
// record; a matchday table (goals of the matchday) and an overall table (all goals), with a matchday win for
// the best of a completed matchday and a last place for the worst.
#include "GameRecords.h"
#include "Menus/MenuSupport.h"
#include "ShellSupport.h"
#include "vm/Object.h"

namespace {

using League = Game_Shell_LeaguePanel_o;
using Row = Game_Shell_LeagueRow_o;
using Record = Game_Shell_TeamRecord_o;
using Data = Game_Shell_GameData_o;
using game_records::Dict;
using game_records::S;
using game_records::U;
using game_records::Units;
using game_menus::Checked;
using game_menus::Present;

// Runs a turn-based league on three pieces of panel state: the matchday number, the row whose turn
// it is and a flag for a matchday just completed. Opening the panel loads the first two from the
// save dictionary, lets AdvanceTurn bring them up to date, and then shows the setup or the table
// page. Play and SimulateMatch stamp the current record with the matchday number and save; the
// next LoadState sees that stamp and passes the turn on or closes the matchday. Goals of a closed
// matchday stay on show until the next match starts, which is when they are cleared.
#define LEAGUE_USE(method, name) (Game_Shell_LeaguePanel_##method##_ResolveUsages(), Game_Shell_LeaguePanel_##method##_use_##name)
// LEAGUE_USE runs the method's ResolveUsages before it names the variable, so no separate call is
// needed; this form takes the names kept under Texts, which several functions share.
#define LEAGUE_TEXT(name) LEAGUE_USE(Texts, name)

Dict* Save() { return game_records::SaveDataOf(LEAGUE_TEXT(saveInstance)); }
Data* GameDataOf() {
  return Checked(reinterpret_cast<Data*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, LEAGUE_TEXT(dataInstance))));
}

int32_t RowCount(League* self) { return static_cast<int32_t>(Checked(Checked(self)->Rows)->length); }
// Only the index is checked here. The row found may still be null, which RecordOf turns into a
// null-reference error.
Row* RowAt(League* self, int32_t index) {
  if (index < 0 || index >= RowCount(self)) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<Row**>(TravikArrayElements(self->Rows))[index];
}
Record* RecordOf(Row* row) { return Checked(Checked(row)->record); }
bool Participates(Row* row) { return Game_Shell_TeamRecord_GetFlag(RecordOf(row), nullptr); }
// Count1 holds the number of the matchday the record last played, not a tally of matches, so
// equality means that this matchday is done.
bool HasPlayed(League* self, Row* row) { return Game_Shell_TeamRecord_GetCount1(RecordOf(row), nullptr) == self->Matchday; }
// On matchday 3 a count of 2 is waiting and a count of 3 is not. Someone who joins on matchday 5
// with a count of 0 owes one match, since playing stamps 5 rather than adding 1. A row that does
// not take part is not waited for.
bool IsWaiting(League* self, Row* row) { return Participates(row) && Game_Shell_TeamRecord_GetCount1(RecordOf(row), nullptr) < self->Matchday; }
int32_t MatchdayRank(Row* row) { return Game_Shell_GameData_GetTeamRankA(GameDataOf(), RecordOf(row), nullptr); }

void SetText(OrvexEngine_UI_Text_o* label, TravikString* text) { OrvexEngine_UI_Text_set_text(Checked(label), text, nullptr); }
void SetText(OrvexEngine_UI_Text_o* label, const Units& text) { SetText(label, S(text)); }
// Takes components through an untyped pointer; a pointer typed as a game object picks the overload
// below instead, so the static type at the call decides which route is used.
void SetObject(void* component, bool on) { game_menus::SetActive(component, on); }
void SetObject(OrvexEngine_GameObject_o* object, bool on) { OrvexEngine_GameObject_SetActive(Checked(object), on, nullptr); }
bool ObjectActive(OrvexEngine_GameObject_o* object) { return OrvexEngine_GameObject_get_activeSelf(Checked(object), nullptr); }
OrvexEngine_GameObject_o* ButtonObject(League* self) { return game_menus::ObjectOf(Checked(self)->playButton); }
void Select(OrvexEngine_GameObject_o* object) { Game_Match_GameInput_SelectUiObject(nullptr, object, nullptr); }

// The goals of the matchday start again: every record back to none and marked as not yet in the table.
void ClearMatchdayGoals(League* self) {
  for (int32_t i = 0; i < RowCount(self); ++i) {
    Record* record = RecordOf(RowAt(self, i));
    Game_Shell_TeamRecord_SetScoredA(record, 0, nullptr);
    Game_Shell_TeamRecord_SetConcededA(record, 0, nullptr);
    record->Marker = true;
  }
  // Dropping the flag limits the clearing to the first match of a matchday; later matches would
  // otherwise wipe the results of the players before them.
  self->MatchdayCompleted = false;
}

void SaveCurrentIndex(League* self) {
  // LoadState uses this number as a position in Rows, so a row's rowIndex must equal its place in
  // the array. Current must be set.
  game_records::SetInt(Save(), U(LEAGUE_TEXT(currentKey)), Checked(self->Current)->rowIndex);
}

void WriteSaveFile() { Game_Shell_SaveManager_Save(game_records::SaveManagerOf(LEAGUE_TEXT(saveInstance)), nullptr); }

void ShowPage(League* self) {
  // IsSetUp also reloads the chosen cups and teams into the panel, so the page that follows works
  // with fresh values.
  if (Game_Shell_LeaguePanel_IsSetUp(self, nullptr)) {
    Game_Shell_LeaguePanel_ShowTablePage(self, nullptr);
  } else {
    Game_Shell_LeaguePanel_ShowSetupPage(self, nullptr);
  }
}

bool CanPlay(League* self) {
  // The setup test runs first and refreshes firstTeam and secondTeam, which Play hands on right
  // after this check.
  return Game_Shell_LeaguePanel_IsSetUp(self, nullptr) && Game_Shell_LeaguePanel_CountParticipants(self, nullptr) >= 2 && self->Current != nullptr;
}

const OrvexEngine_Color_t kDimmed{1.0f, 1.0f, 1.0f, 0.3f};
const OrvexEngine_Color_t kWhite{1.0f, 1.0f, 1.0f, 1.0f};
const OrvexEngine_Color_t kGreen{0.0f, 1.0f, 0.0f, 1.0f};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Turn order.

void Game_Shell_LeaguePanel_Texts(TravikObject*, const MethodInfo*) { Game_Shell_LeaguePanel_Texts_ResolveUsages(); }

int32_t Game_Shell_LeaguePanel_CountParticipants(League* self, const MethodInfo*) {
  int32_t count = 0;
  for (int32_t i = 0; i < RowCount(self); ++i) count += Participates(RowAt(self, i)) ? 1 : 0;
  return count;
}

bool Game_Shell_LeaguePanel_HasEnoughPlayers(League* self, const MethodInfo*) { return Game_Shell_LeaguePanel_CountParticipants(self, nullptr) > 1; }

// Leaves Current null when nobody is waiting, so callers can read null as no turn to give.
void Game_Shell_LeaguePanel_PickFirstWaiting(League* self, const MethodInfo*) {
  Checked(self)->Current = nullptr;
  for (int32_t i = 0; i < RowCount(self); ++i) {
    Row* row = RowAt(self, i);
    if (IsWaiting(self, row)) {
      self->Current = row;
      return;
    }
  }
}

// Walks forward from the row after the given one and wraps at the end; the starting row itself is
// not tested. With 4 rows and a start at 2 it tries 3, 0 and 1, then returns -1 on reaching 2.
int32_t Game_Shell_LeaguePanel_NextWaitingIndex(League* self, int32_t from, const MethodInfo*) {
  const int32_t count = RowCount(self);
  if (count == 0) return -1;
  // A start outside the rows still ends: the walk stops after one full turn of the rows.
  int32_t i = from;
  for (int32_t steps = 0; steps <= count; ++steps) {
    // A start of -1 goes to row 0. Such a start is never met again, so the step limit of the loop
    // is what ends the walk.
    i = i + 1 >= count || i + 1 < 0 ? 0 : i + 1;
    if (i == from) return -1;
    if (IsWaiting(self, RowAt(self, i))) return i;
  }
  return -1;
}

// True as well when no row takes part, so AdvanceTurn counts the participants before it relies on
// this.
bool Game_Shell_LeaguePanel_IsMatchdayComplete(League* self, const MethodInfo*) {
  for (int32_t i = 0; i < RowCount(self); ++i)
    if (IsWaiting(self, RowAt(self, i))) return false;
  return true;
}

// The highest rank number among the participants, and 1 when there are none or all share first
// place. Ranks 1, 2, 2 give 2.
int32_t Game_Shell_LeaguePanel_WorstMatchdayRank(League* self, const MethodInfo*) {
  int32_t worst = 1;
  for (int32_t i = 0; i < RowCount(self); ++i) {
    Row* row = RowAt(self, i);
    if (!Participates(row)) continue;
    const int32_t rank = MatchdayRank(row);
    if (rank > worst) worst = rank;
  }
  return worst;
}

void Game_Shell_LeaguePanel_LoadState(League* self, const MethodInfo*) {
  Checked(self)->Current = nullptr;
  Dict* save = Save();
  // A save without the keys reads as matchday 1 with no current row, the state ResetLeague brings
  // about by removing them.
  self->Matchday = game_records::GetInt(save, U(LEAGUE_TEXT(matchdayKey)), 1);
  self->CurrentIndex = game_records::GetInt(save, U(LEAGUE_TEXT(currentKey)), -1);
  // An index no row of this panel has (a damaged or foreign save) is read as none.
  if (self->CurrentIndex < 0 || self->CurrentIndex >= RowCount(self)) {
    Game_Shell_LeaguePanel_PickFirstWaiting(self, nullptr);
    return;
  }
  // The saved row is the one that started the last match, so it may have played already;
  // AdvanceTurn then moves the turn on.
  self->Current = RowAt(self, self->CurrentIndex);
  Game_Shell_LeaguePanel_AdvanceTurn(self, nullptr);
}

// Leaves the turn where it is, passes it to the next waiting row, or closes the matchday and
// starts another. With fewer than two participants no matchday is closed and nobody has the turn.
void Game_Shell_LeaguePanel_AdvanceTurn(League* self, const MethodInfo*) {
  const int32_t participants = Game_Shell_LeaguePanel_CountParticipants(self, nullptr);
  if (self->Current != nullptr && participants >= 2) {
    Row* current = self->Current;
    // The turn is kept only while its holder still takes part and has not played this matchday.
    const bool keepsTurn = !HasPlayed(self, current) && Participates(current);
    if (!keepsTurn) {
      const int32_t next = Game_Shell_LeaguePanel_NextWaitingIndex(self, Checked(current)->rowIndex, nullptr);
      if (next != -1) {
        self->Current = RowAt(self, next);
      } else if (Game_Shell_LeaguePanel_IsMatchdayComplete(self, nullptr)) {
        // Raising the number is what makes the players wait again: with all counts at 3, going
        // from 3 to 4 turns each participant's 3 into a count below the matchday. The goals are
        // untouched, so the ranks below still describe the matchday just closed.
        self->Matchday += 1;
        game_records::SetInt(Save(), U(LEAGUE_TEXT(matchdayKey)), self->Matchday);
        const int32_t worst = Game_Shell_LeaguePanel_WorstMatchdayRank(self, nullptr);
        for (int32_t i = 0; i < RowCount(self); ++i) {
          Record* record = RecordOf(RowAt(self, i));
          const int32_t rank = Game_Shell_GameData_GetTeamRankA(GameDataOf(), record, nullptr);
          // Rows that share rank 1 each get a win.
          if (rank == 1) Game_Shell_TeamRecord_SetValueA(record, Game_Shell_TeamRecord_GetValueA(record, nullptr) + 1, nullptr);
          // With everyone tied for first there is no last place.
          if (worst != 1 && rank == worst) Game_Shell_TeamRecord_SetValueB(record, Game_Shell_TeamRecord_GetValueB(record, nullptr) + 1, nullptr);
        }
        // Keeps the closed matchday's results visible in the table and tells the next Play or
        // SimulateMatch to clear the goals first.
        if (RowCount(self) > 0) self->MatchdayCompleted = true;
        Game_Shell_LeaguePanel_UpdateMatchdayTexts(self, nullptr);
        // A new matchday starts from the top of the rows, not from the row after the last player.
        Game_Shell_LeaguePanel_PickFirstWaiting(self, nullptr);
      }
    }
  }
  // Covers the case where no row held the turn, for example when a second player has just joined.
  if (self->Current == nullptr) Game_Shell_LeaguePanel_PickFirstWaiting(self, nullptr);
  // Comes last so that it also undoes a pick made just above; a single player gets no turn.
  if (participants < 2) self->Current = nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The panel's pages.

void Game_Shell_LeaguePanel_Awake(League* self, const MethodInfo*) {
  Game_Shell_UiPanel_Awake(self, nullptr);
  self->panelManager = game_menus::FindManager();
}

// More than a query: it reloads both cups and both teams from the save and stores them in the
// panel. UpdateHeader and Play use those fields, so they call it first, Play through CanPlay.
bool Game_Shell_LeaguePanel_IsSetUp(League* self, const MethodInfo*) {
  Checked(self);
  Dict* save = Save();
  Data* data = GameDataOf();
  self->firstCup = Game_Shell_GameData_FindCupByName(data, game_records::GetString(save, U(LEAGUE_USE(IsSetUp, firstCupKey)), nullptr), nullptr);
  self->secondCup = Game_Shell_GameData_FindCupByName(data, game_records::GetString(save, U(LEAGUE_USE(IsSetUp, secondCupKey)), nullptr), nullptr);
  self->firstTeam = Game_Shell_GameData_FindTeamByNumber(data, game_records::GetInt(save, U(LEAGUE_USE(IsSetUp, firstTeamKey)), -1), nullptr);
  self->secondTeam = Game_Shell_GameData_FindTeamByNumber(data, game_records::GetInt(save, U(LEAGUE_USE(IsSetUp, secondTeamKey)), -1), nullptr);
  // A locked team counts as not chosen, so the league falls back to needing setup even though the
  // save still names the team.
  if (Present(self->firstTeam) && Game_Shell_Team_IsLocked(self->firstTeam, false, true, nullptr)) self->firstTeam = nullptr;
  if (Present(self->secondTeam) && Game_Shell_Team_IsLocked(self->secondTeam, false, true, nullptr)) self->secondTeam = nullptr;
  return Present(self->firstCup) && Present(self->secondCup) && Present(self->firstTeam) && Present(self->secondTeam);
}

void Game_Shell_LeaguePanel_OnOpenComplete(League* self, const MethodInfo*) {
  Game_Shell_PopupPanel_OnOpenComplete(self, nullptr);
  // The state must be loaded before the page is drawn, since the table reads Matchday and Current;
  // the page must be chosen before the play button, which looks at whether the setup page is
  // active.
  Game_Shell_LeaguePanel_LoadState(self, nullptr);
  ShowPage(self);
  Game_Shell_LeaguePanel_UpdatePlayButton(self, nullptr);
}

void Game_Shell_LeaguePanel_ShowSetupPage(League* self, const MethodInfo*) {
  SetObject(Checked(self)->setupPage, true);
  SetObject(self->tablePage, false);
  SetObject(ButtonObject(self), true);
  SetText(self->titleText, LEAGUE_TEXT(title));
  Select(ButtonObject(self));
}

void Game_Shell_LeaguePanel_ShowTablePage(League* self, const MethodInfo*) {
  SetObject(Checked(self)->setupPage, false);
  SetObject(self->tablePage, true);
  SetText(self->titleText, LEAGUE_TEXT(title));
  // The header check refreshes the teams. The matchday text and the table then show the state
  // LoadState left.
  Game_Shell_LeaguePanel_UpdateHeader(self, nullptr);
  Game_Shell_LeaguePanel_UpdateMatchdayTexts(self, nullptr);
  Game_Shell_LeaguePanel_RefreshTable(self, nullptr);
  Select(game_menus::ObjectOf(self->tableFocus));
}

void Game_Shell_LeaguePanel_UpdatePlayButton(League* self, const MethodInfo*) {
  auto* button = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(Checked(Checked(self)->playButton));
  OrvexEngine_UI_Selectable_set_interactable(button, false, nullptr);
  // On the setup page the button is enabled without further conditions, because Play then only
  // leads to the table page.
  if (ObjectActive(self->setupPage) || CanPlay(self)) OrvexEngine_UI_Selectable_set_interactable(button, true, nullptr);
}

void Game_Shell_LeaguePanel_OnShown(League* self, const MethodInfo*) {
  Game_Shell_UiPanel_OnShown(self, nullptr);
  // A first choice by page; when the play button can be used, the selection below replaces it.
  Select(ObjectActive(Checked(self)->setupPage) ? ButtonObject(self) : game_menus::ObjectOf(self->tableFocus));
  if (OrvexEngine_UI_Selectable_IsInteractable(reinterpret_cast<OrvexEngine_UI_Selectable_o*>(Checked(self->playButton)), nullptr))
    Select(ButtonObject(self));
}

void Game_Shell_LeaguePanel_UpdateHeader(League* self, const MethodInfo*) {
  const bool ready = Game_Shell_LeaguePanel_IsSetUp(self, nullptr);
  SetObject(self->hintObject, !ready);
  SetObject(self->teamsObject, ready);
  SetText(self->headerText, ready ? LEAGUE_USE(UpdateHeader, setupDone) : LEAGUE_USE(UpdateHeader, setupMissing));
  SetObject(self->teamsGroup, ready);
  // Without a complete setup a team may be null, and reading its name below would raise an error.
  if (!ready) return;
  SetText(self->firstTeamName, Checked(self->firstTeam)->displayName);
  SetText(self->secondTeamName, Checked(self->secondTeam)->displayName);
  OrvexEngine_UI_Image_set_sprite(Checked(self->firstTeamBadge), self->firstTeam->badge, nullptr);
  OrvexEngine_UI_Image_set_sprite(Checked(self->secondTeamBadge), self->secondTeam->badge, nullptr);
}

void Game_Shell_LeaguePanel_UpdateMatchdayTexts(League* self, const MethodInfo*) {
  SetText(Checked(self)->matchdayText, U(LEAGUE_USE(UpdateMatchdayTexts, matchday)) + U(static_cast<int64_t>(self->Matchday)));
  SetText(self->firstMatchdayInfo, Units());
  SetText(self->secondMatchdayInfo, Units());
}

// Works in two passes: the first puts each row into a blank, dimmed state, the second fills in
// what applies. Anything the second pass skips therefore shows no leftovers of the texts and icons
// blanked before.
void Game_Shell_LeaguePanel_RefreshTable(League* self, const MethodInfo*) {
  Game_Shell_LeaguePanel_RefreshTable_ResolveUsages();
#define TABLE_TEXT(name) Game_Shell_LeaguePanel_RefreshTable_use_##name
  TravikString* ordinals[] = {TABLE_TEXT(first), TABLE_TEXT(second), TABLE_TEXT(third), TABLE_TEXT(fourth)};
  // Rank 4 picks the last text. A rank outside 1 to 4 gives null, and the callers then leave the
  // label blank.
  auto ordinal = [&](int32_t rank) { return rank >= 1 && rank <= 4 ? ordinals[rank - 1] : nullptr; };
  const int32_t count = RowCount(self);
  for (int32_t i = 0; i < count; ++i) {
    Row* row = Checked(RowAt(self, i));
    OrvexEngine_UI_InputField_set_text(Checked(row->nameField), Game_Shell_TeamRecord_GetName(RecordOf(row), nullptr), nullptr);
    for (OrvexEngine_UI_Text_o* text : {row->statusText, row->overallRankText, row->matchdayRankText, row->overallTotalsText, row->matchdayTotalsText})
      SetText(text, Units());
    OrvexEngine_UI_Graphic_set_color(Checked(row->colour), kDimmed, nullptr);
    OrvexEngine_CanvasGroup_set_alpha(Checked(row->canvasGroup), 0.5f, nullptr);
    OrvexEngine_UI_Selectable_set_interactable(Checked(row->selectable), false, nullptr);
    SetObject(row->statusMarker, false);
    SetObject(row->matchdayWinsIcon, false);
    SetObject(row->lastPlacesIcon, false);
  }
  // Without a complete setup the rows stay dimmed and cannot be selected.
  if (!Game_Shell_LeaguePanel_IsSetUp(self, nullptr)) return;
  const int32_t worst = Game_Shell_LeaguePanel_WorstMatchdayRank(self, nullptr);
  Data* data = GameDataOf();
  for (int32_t i = 0; i < count; ++i) {
    Row* row = RowAt(self, i);
    Record* record = RecordOf(row);
    // Done before the participation test, so a row that does not take part can be selected too.
    OrvexEngine_UI_Selectable_set_interactable(row->selectable, true, nullptr);
    if (!Participates(row)) {
      SetText(row->participationText, TABLE_TEXT(notPlaying));
      continue;
    }
    OrvexEngine_UI_Graphic_set_color(row->colour, kWhite, nullptr);
    OrvexEngine_CanvasGroup_set_alpha(row->canvasGroup, 1.0f, nullptr);
    SetText(row->participationText, TABLE_TEXT(playing));
    SetObject(row->matchdayTotalsText, true);
    const int32_t played = Game_Shell_TeamRecord_GetCount1(record, nullptr);
    if (TravikString* text = ordinal(Game_Shell_GameData_GetTeamRankB(data, record, nullptr))) SetText(row->overallRankText, text);
    // A rank exists even for a record with no match, so it is taken away again here.
    if (played == 0) SetText(row->overallRankText, Units());
    const int32_t rank = Game_Shell_GameData_GetTeamRankA(data, record, nullptr);
    if (TravikString* text = ordinal(rank)) SetText(row->matchdayRankText, text);
    // During a matchday, rank and goals are hidden for those yet to play. Once it is closed the
    // number has moved on and nobody counts as having played, so the completed flag is what keeps
    // the results visible.
    if (!HasPlayed(self, row) && !self->MatchdayCompleted) {
      SetText(row->matchdayRankText, Units());
      SetObject(row->matchdayTotalsText, false);
    }
    SetObject(row->lastPlaceMarker, false);
    SetObject(row->winnerMarker, false);
    if (self->MatchdayCompleted) {
      if (rank == worst) {
        SetObject(row->lastPlaceMarker, true);
      } else if (rank == 1) {
        SetObject(row->winnerMarker, true);
      }
    }
    const Units separator = U(TABLE_TEXT(separator));
    SetText(row->overallTotalsText, U(TABLE_TEXT(totals)) + U(static_cast<int64_t>(Game_Shell_TeamRecord_GetScoredB(record, nullptr))) + separator +
                                        U(static_cast<int64_t>(Game_Shell_TeamRecord_GetConcededB(record, nullptr))));
    SetText(row->matchdayTotalsText, U(static_cast<int64_t>(Game_Shell_TeamRecord_GetScoredA(record, nullptr))) + separator +
                                         U(static_cast<int64_t>(Game_Shell_TeamRecord_GetConcededA(record, nullptr))));
    SetObject(row->statusMarker, true);
    // Tested before the turn, so a row that has played is shown as such even while it is still
    // Current.
    if (HasPlayed(self, row)) {
      SetText(row->statusText, TABLE_TEXT(played));
    } else if (!game_menus::Same(row, self->Current)) {
      SetText(row->statusText, TABLE_TEXT(waiting));
    } else {
      SetText(row->statusText, TABLE_TEXT(yourTurn));
      OrvexEngine_UI_Graphic_set_color(row->colour, kGreen, nullptr);
    }
    const int32_t wins = Game_Shell_TeamRecord_GetValueA(record, nullptr);
    const int32_t lasts = Game_Shell_TeamRecord_GetValueB(record, nullptr);
    // The first pass hid the icon, so a count of 0 needs no branch of its own.
    if (wins >= 1) {
      SetObject(row->matchdayWinsIcon, true);
      SetText(row->matchdayWinsText, U(static_cast<int64_t>(wins)));
    }
    if (lasts >= 1) {
      SetObject(row->lastPlacesIcon, true);
      SetText(row->lastPlacesText, U(static_cast<int64_t>(lasts)));
    }
  }
#undef TABLE_TEXT
}

// ---------------------------------------------------------------------------------------------------
// The buttons.

void Game_Shell_LeaguePanel_ToggleParticipant(League* self, int32_t index, const MethodInfo*) {
  // The refresh switches the row's selectable off and on again, so the selection is remembered
  // here and put back at the end.
  OrvexEngine_GameObject_o* selected = Game_Match_GameInput_GetSelectedObject(nullptr, nullptr);
  game_menus::PlayClick();
  Row* row = RowAt(self, index);
  Game_Shell_TeamRecord_SetFlag(RecordOf(row), !Participates(row), nullptr);
  // When the holder of the turn drops out, the turn moves on. If the other two of three players
  // have played, this closes the matchday.
  if (game_menus::Same(row, self->Current) && !Participates(row)) Game_Shell_LeaguePanel_AdvanceTurn(self, nullptr);
  // With no turn given so far, the change may have brought the second participant that the league
  // needs.
  if (self->Current == nullptr) Game_Shell_LeaguePanel_AdvanceTurn(self, nullptr);
  Game_Shell_LeaguePanel_RefreshTable(self, nullptr);
  Game_Shell_LeaguePanel_UpdatePlayButton(self, nullptr);
  Select(selected);
}

void Game_Shell_LeaguePanel_SelectCurrent(League* self, int32_t index, const MethodInfo*) {
  OrvexEngine_GameObject_o* selected = Game_Match_GameInput_GetSelectedObject(nullptr, nullptr);
  game_menus::PlayClick();
  Row* row = RowAt(self, index);
  // Only a participant who still has to play this matchday can take the turn; for another row the
  // click just redraws the table. The choice is written to the save when a match starts.
  if (IsWaiting(self, row)) self->Current = row;
  Game_Shell_LeaguePanel_RefreshTable(self, nullptr);
  Game_Shell_LeaguePanel_UpdatePlayButton(self, nullptr);
  Select(selected);
}

void Game_Shell_LeaguePanel_Play(League* self, const MethodInfo*) {
  game_menus::PlayClick();
  // The same button serves both pages: on the setup page it opens the table and starts no match.
  if (ObjectActive(Checked(self)->setupPage)) {
    Game_Shell_LeaguePanel_ShowTablePage(self, nullptr);
    return;
  }
  if (!CanPlay(self)) return;
  Data* data = GameDataOf();
  // The match takes its teams, mode and player record from the shared game data, so these are
  // filled in before a scene or panel is opened.
  data->FirstTeam = self->firstTeam;
  data->SecondTeam = self->secondTeam;
  data->ComputerOnly = false;
  data->ModeName = OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(game_menus::ObjectOf(self)), nullptr);
  data->ModeStarted = true;
  Row* current = self->Current;
  data->PlayerTeamRecord = RecordOf(current);
  Game_Shell_GameData_RefreshCupEntry(data, nullptr);
  // The matchday is stamped before the match starts, so the next LoadState finds this player done
  // and passes the turn on.
  Game_Shell_TeamRecord_SetCount1(RecordOf(current), self->Matchday, nullptr);
  SaveCurrentIndex(self);
  // Has to run before the marker is set to false below, because the clearing sets the marker of
  // each record to true.
  if (self->MatchdayCompleted) ClearMatchdayGoals(self);
  WriteSaveFile();
  RecordOf(current)->Marker = false;
  data->LocalPlayerCount = 1;
  if (data->PlayerSlots == nullptr) Game_Shell_GameData_CreatePlayerSlots(data, nullptr);
  auto* slots = static_cast<int32_t*>(TravikArrayElements(data->PlayerSlots));
  // The first slot gets 1 and the rest 0, so four slots become 1, 0, 0, 0, in line with the local
  // player count of 1.
  for (uintptr_t i = 0; i < data->PlayerSlots->length; ++i) slots[i] = i == 0 ? 1 : 0;
  auto* input = reinterpret_cast<Game_Match_GameInput_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, LEAGUE_USE(Play, inputInstance)));
  // With two or more joysticks the controller panel opens first, and this method ends without
  // loading the match.
  if (Game_Match_GameInput_GetJoystickCount(Checked(input), nullptr) > 1) {
    Game_Shell_PanelManager_OpenOnTop(Checked(self->panelManager), self->controllerPanel, true, nullptr);
    return;
  }
  // IsInst gives null when the manager is of another class, and the check on the next call turns
  // that into a null-reference error.
  auto* menus = reinterpret_cast<Game_Shell_MenuPanelManager_o*>(
      travik::vm::Object::IsInst(reinterpret_cast<TravikObject*>(Checked(self->panelManager)), LEAGUE_USE(Play, managerClass)));
  Game_Shell_MenuPanelManager_LoadMatchScene(Checked(menus), self->panelManager->Current, nullptr);
}

void Game_Shell_LeaguePanel_SimulateMatch(League* self, const MethodInfo*) {
  if (Checked(self)->Current == nullptr) return;
  game_menus::PlayClick();
  // Old goals must go before the new ones are added, or the result would be mixed with that of the
  // closed matchday.
  if (self->MatchdayCompleted) ClearMatchdayGoals(self);
  Record* record = RecordOf(self->Current);
  record->Marker = false;
  Game_Shell_TeamRecord_SetCount1(record, self->Matchday, nullptr);
  const int32_t scored = OrvexEngine_Random_Range_Int(nullptr, 0, 5, nullptr);
  const int32_t conceded = OrvexEngine_Random_Range_Int(nullptr, 0, 5, nullptr);
  // The same result goes to both tables: with 0:0 for the matchday and 7:4 overall, a 2:1 makes
  // them 2:1 and 9:5.
  Game_Shell_TeamRecord_SetScoredA(record, Game_Shell_TeamRecord_GetScoredA(record, nullptr) + scored, nullptr);
  Game_Shell_TeamRecord_SetConcededA(record, Game_Shell_TeamRecord_GetConcededA(record, nullptr) + conceded, nullptr);
  Game_Shell_TeamRecord_SetScoredB(record, Game_Shell_TeamRecord_GetScoredB(record, nullptr) + scored, nullptr);
  Game_Shell_TeamRecord_SetConcededB(record, Game_Shell_TeamRecord_GetConcededB(record, nullptr) + conceded, nullptr);
  // Must come before LoadState, which reads this index back, finds the row has played and looks
  // for the next one.
  SaveCurrentIndex(self);
  WriteSaveFile();
  Game_Shell_LeaguePanel_LoadState(self, nullptr);
  ShowPage(self);
  Game_Shell_LeaguePanel_UpdatePlayButton(self, nullptr);
}

// Resets nothing by itself: it fills a message box whose second button calls the reset.
void Game_Shell_LeaguePanel_ConfirmReset(League* self, const MethodInfo*) {
  game_menus::PlayClick();
  Game_Shell_LeaguePanel_ConfirmReset_ResolveUsages();
#define RESET_TEXT(name) Game_Shell_LeaguePanel_ConfirmReset_use_##name
  auto* prefab = reinterpret_cast<OrvexEngine_Object_o*>(game_menus::ObjectOf(Checked(self)->messageBoxPrefab));
  // The texts and the callback are set on a clone, so the prefab stays as it was.
  auto* clone = reinterpret_cast<OrvexEngine_GameObject_o*>(OrvexEngine_Object_Instantiate_Clone(nullptr, prefab, nullptr));
  auto* box = Checked(game_menus::ComponentOnObject<Game_Shell_MessageBox_o>(clone, RESET_TEXT(boxClass)));
  SetText(box->TitleText, RESET_TEXT(title));
  SetText(box->BodyText, RESET_TEXT(body));
  SetText(box->Button1Label, RESET_TEXT(cancel));
  SetText(box->Button2Label, RESET_TEXT(confirm));
  SetText(box->ExtraText, Units());
  // The callback is bound to this panel, so the reset acts on the league that opened the box.
  box->OnButton2 = reinterpret_cast<Game_Shell_MessageBox_Callback2_o*>(
      game_shell::NewAction(RESET_TEXT(callbackClass), RESET_TEXT(reset), reinterpret_cast<TravikObject*>(self)));
  box->FirstSelected = Checked(box->Button2Object);
  // The box is opened last, once its texts, callback and first selected button are in place.
  Game_Shell_PanelManager_PushAndOpen(Checked(self->panelManager), box, nullptr);
#undef RESET_TEXT
}

void Game_Shell_LeaguePanel_ResetLeague(League* self, const MethodInfo*) {
  auto* save = reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(Save());
  // Removing the keys lets LoadState fall back to its defaults, matchday 1 and no current row. A
  // key that is absent is simply not removed.
  System_Collections_Generic_Dictionary_2_Remove_System_Object_System_Object(save, reinterpret_cast<TravikObject*>(LEAGUE_TEXT(matchdayKey)), nullptr);
  System_Collections_Generic_Dictionary_2_Remove_System_Object_System_Object(save, reinterpret_cast<TravikObject*>(LEAGUE_TEXT(currentKey)), nullptr);
  for (int32_t i = 0; i < RowCount(self); ++i) {
    Record* record = RecordOf(RowAt(self, i));
    // The records are reset before the state is loaded, since picking the first waiting row
    // depends on their counts and flags.
    Game_Shell_TeamRecord_Reset(record, nullptr);
    record->Marker = true;
  }
  self->MatchdayCompleted = false;
  Game_Shell_LeaguePanel_LoadState(self, nullptr);
  Game_Shell_LeaguePanel_ShowTablePage(self, nullptr);
  Game_Shell_LeaguePanel_UpdatePlayButton(self, nullptr);
}

// Opens the linked panel on top through the manager found in Awake, which must therefore have run.
void Game_Shell_LeaguePanel_OpenFirstPanel(League* self, const MethodInfo*) {
  game_menus::PlayClick();
  Game_Shell_PanelManager_OpenOnTop(Checked(Checked(self)->panelManager), self->firstLinkedPanel, true, nullptr);
}

void Game_Shell_LeaguePanel_OpenSecondPanel(League* self, const MethodInfo*) {
  game_menus::PlayClick();
  Game_Shell_PanelManager_OpenOnTop(Checked(Checked(self)->panelManager), self->secondLinkedPanel, true, nullptr);
}
