// The game data's lookups, the per-competition choices in the save dictionary, a side's kit colour and a
// record's rank in the two tables.
#include "GameRecords.h"

using namespace game_records;

namespace {

using Data = Game_Shell_GameData_o;
using Entry = Game_Shell_Competition_o;
using Cup = Game_Shell_CupRules_o;
using Record = Game_Shell_TeamRecord_o;

// The comma operator resolves the texts before each read, so the helpers below work whichever
// function calls them first.
#define CHOICE_TEXT(name) (Game_Shell_GameData_Texts_ResolveUsages(), Game_Shell_GameData_Texts_use_##name)

Dict* Save() { return SaveDataOf(CHOICE_TEXT(saveInstance)); }
Units EntryKey(Entry* entry, TravikString* suffix) { return U(Checked(entry)->Key) + U(suffix); }
// Joins entry key, separator, cup name and suffix, so one cup keeps a separate choice in each
// competition.
Units CupChoiceKey(Cup* cup, Entry* entry) {
  return U(Checked(entry)->Key) + U(CHOICE_TEXT(separator)) + NameOf(cup) + U(CHOICE_TEXT(suffix7));
}
// Built from the cup's name alone, so cups with equal names share one started flag, and a renamed
// cup no longer finds its old one.
Units StartedKey(Cup* cup) { return U(CHOICE_TEXT(startedPrefix)) + NameOf(cup); }

// Returns a reference into the array, so the same helper serves reads and writes. Callers check
// self first; a side outside the array raises an index error.
int32_t& KitVariant(Data* self, int32_t side) {
  TravikArray* variants = Checked(self->KitVariants);
  if (side < 0 || side >= static_cast<int32_t>(variants->length)) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<int32_t*>(TravikArrayElements(variants))[side];
}

constexpr OrvexEngine_Color_t kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr OrvexEngine_Color_t kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Rank is 1 plus the number of qualifying records with a strictly higher value. With an own value
// of 10 against qualifying values 15, 12 and 10, the result is 3, so ties share a rank.
template <class RankValue>
int32_t Rank(Data* self, Record* record, RankValue value, bool skipMarked) {
  const int32_t own = value(Checked(record));
  int32_t rank = 1;
  TravikArray* records = Checked(Checked(self)->TeamRecords);
  for (uintptr_t i = 0; i < records->length; ++i) {
    Record* other = Checked(static_cast<Record**>(TravikArrayElements(records))[i]);
    // The strict comparison also drops the record itself when it is in the table, so it needs no
    // separate exclusion.
    if (Game_Shell_TeamRecord_GetCount1(other, nullptr) < 1 || value(other) <= own) continue;
    const bool flag = Game_Shell_TeamRecord_GetFlag(other, nullptr);
    if (!skipMarked) {
      // The flag is required in both modes; skipMarked additionally leaves out records whose
      // Marker is set.
      rank += flag ? 1 : 0;
    } else if (flag && !other->Marker) {
      rank += 1;
    }
  }
  return rank;
}

}  // namespace

void Game_Shell_GameData_Texts(TravikObject*, const MethodInfo*) { Game_Shell_GameData_Texts_ResolveUsages(); }

Cup* Game_Shell_GameData_FindCupByName(Data* self, TravikString* name, const MethodInfo*) {
  orvex_engine::ObjectList* cups = ListOf(Checked(Checked(self)->Cups));
  const Units wanted = U(name);
  for (int32_t i = 0; i < orvex_engine::Count(cups); ++i) {
    auto* cup = reinterpret_cast<Cup*>(orvex_engine::At(cups, i));
    // A null name matches no cup, whatever text it converts to. The first cup with an equal name
    // wins.
    if (cup != nullptr && NameOf(cup) == wanted && name != nullptr) return cup;
  }
  return nullptr;
}

// Empty list slots are skipped, and null is returned when no team carries the number.
Game_Shell_Team_o* Game_Shell_GameData_FindTeamByNumber(Data* self, int32_t number, const MethodInfo*) {
  orvex_engine::ObjectList* teams = ListOf(Checked(Checked(self)->Teams));
  for (int32_t i = 0; i < orvex_engine::Count(teams); ++i) {
    auto* team = reinterpret_cast<Game_Shell_Team_o*>(orvex_engine::At(teams, i));
    if (team != nullptr && team->number == number) return team;
  }
  return nullptr;
}

// All five values are overwritten, with 0 or false for keys never saved, so nothing lingers from
// the previously loaded competition. The suffixes and value types must stay paired with those in
// SaveCupEntryState.
void Game_Shell_GameData_LoadCupEntryState(Data* self, Entry* entry, const MethodInfo*) {
  Checked(self);
  Dict* save = Save();
  self->MatchLevel = GetInt(save, EntryKey(entry, CHOICE_TEXT(suffix1)), 0);
  self->MatchToggleA = GetBool(save, EntryKey(entry, CHOICE_TEXT(suffix2)), false);
  self->MatchToggleB = GetInt(save, EntryKey(entry, CHOICE_TEXT(suffix3)), 0);
  KitVariant(self, 0) = GetInt(save, EntryKey(entry, CHOICE_TEXT(suffix4)), 0);
  KitVariant(self, 1) = GetInt(save, EntryKey(entry, CHOICE_TEXT(suffix5)), 0);
}

void Game_Shell_GameData_RefreshCupEntry(Data* self, const MethodInfo*) {
  Game_Shell_GameData_LoadCupEntryState(self, Checked(self)->CurrentCompetition, nullptr);
}

void Game_Shell_GameData_SaveCupEntryState(Data* self, Entry* entry, const MethodInfo*) {
  Checked(self);
  Dict* save = Save();
  SetInt(save, EntryKey(entry, CHOICE_TEXT(suffix1)), self->MatchLevel);
  SetBool(save, EntryKey(entry, CHOICE_TEXT(suffix2)), self->MatchToggleA);
  SetInt(save, EntryKey(entry, CHOICE_TEXT(suffix3)), self->MatchToggleB);
  SetInt(save, EntryKey(entry, CHOICE_TEXT(suffix4)), KitVariant(self, 0));
  SetInt(save, EntryKey(entry, CHOICE_TEXT(suffix5)), KitVariant(self, 1));
  // Only this function goes on to call the save manager's Save. The cup setters below change the
  // dictionary and leave saving to their caller.
  Game_Shell_SaveManager_Save(SaveManagerOf(CHOICE_TEXT(saveInstance)), nullptr);
}

void Game_Shell_GameData_SaveCurrentCupEntry(Data* self, const MethodInfo*) {
  Game_Shell_GameData_SaveCupEntryState(self, Checked(self)->CurrentCompetition, nullptr);
}

// The object argument is unused, here and in the setter, which is why RestartCup can pass null for
// it.
bool Game_Shell_GameData_IsCupStarted(TravikObject*, Cup* cup, const MethodInfo*) { return GetBool(Save(), StartedKey(cup), false); }
void Game_Shell_GameData_SetCupStarted(TravikObject*, Cup* cup, bool value, const MethodInfo*) { SetBool(Save(), StartedKey(cup), value); }

TravikString* Game_Shell_GameData_GetCupText(Data*, Entry* entry, const MethodInfo*) {
  return GetString(Save(), EntryKey(entry, CHOICE_TEXT(suffix6)), nullptr);
}
// The text stored for a competition is the cup's name, so GetCupText returns something
// FindCupByName can look up, or null when nothing was stored.
void Game_Shell_GameData_SetCupText(Data*, Cup* cup, Entry* entry, const MethodInfo*) {
  const Units name = NameOf(cup);
  SetString(Save(), EntryKey(entry, CHOICE_TEXT(suffix6)), S(name));
}

// Returns the team number written by SetTeamCupValue, or -1 when no choice was stored.
int32_t Game_Shell_GameData_GetTeamCupValue(Data*, Cup* cup, Entry* entry, const MethodInfo*) { return GetInt(Save(), CupChoiceKey(cup, entry), -1); }
void Game_Shell_GameData_SetTeamCupValue(Data*, Cup* cup, Entry* entry, Game_Shell_Team_o* team, const MethodInfo*) {
  SetInt(Save(), CupChoiceKey(cup, entry), Checked(team)->number);
}

void Game_Shell_GameData_RestartCup(Data*, Cup* cup, const MethodInfo*) {
  Game_Shell_TournamentManager_ResetCup(nullptr, cup, nullptr);
  // Cleared after the reset, so if the reset raises, the cup still counts as started.
  Game_Shell_GameData_SetCupStarted(nullptr, cup, false, nullptr);
}

OrvexEngine_Color_t Game_Shell_GameData_GetKitColour(Data* self, int32_t side, const MethodInfo*) {
  Checked(self);
  // An unknown side gives white before any team or variant is touched, while an unknown variant of
  // a valid side gives black.
  if (side != 0 && side != 1) return kWhite;
  Game_Shell_Team_o* team = Checked(side == 0 ? self->FirstTeam : self->SecondTeam);
  const int32_t variant = KitVariant(self, side);
  OrvexEngine_Color_t colours[3];
  switch (variant) {
    case 0:
      return team->kitMainA;
    case 1:
      return team->kitMainB;
    case 2:
      // The picker fills three colours and only the middle one is used. Side 1 with variant 2, for
      // example, gives the second team's middle accent colour.
      Game_Match_PlayerCharacter_PickAccentColours(nullptr, team, &colours[0], &colours[1], &colours[2], nullptr);
      return colours[1];
    case 3:
      Game_Match_PlayerCharacter_PickShadeColours(nullptr, team, &colours[0], &colours[1], &colours[2], nullptr);
      return colours[1];
    default:
      return kBlack;
  }
}

// Marked records do not push this rank down.
int32_t Game_Shell_GameData_GetTeamRankA(Data* self, Record* record, const MethodInfo*) {
  return Rank(self, record, [](Record* r) { return Game_Shell_TeamRecord_RankValueA(r, nullptr); }, true);
}

// Unlike rank A, marked records count here, so the two ranks can differ even where the values
// agree.
int32_t Game_Shell_GameData_GetTeamRankB(Data* self, Record* record, const MethodInfo*) {
  return Rank(self, record, [](Record* r) { return Game_Shell_TeamRecord_RankValueB(r, nullptr); }, false);
}
