// The cup definition: its round-robin table, its group members, the tournament cup's name and its
// unlock by watched rewards.
#include "GameRecords.h"

using namespace game_records;

namespace {

using Cup = Game_Shell_CupRules_o;

// The saved unlock count of a cup or a team: the one prefix the two share, then the id.
Units UnlockKey(TravikString* id) {
  // The prefix is resolved here, so callers need not do it. Cups and teams share one key space: a
  // cup and a team with the same id would read and raise the same saved count.
  Game_Shell_CupTexts_Texts_ResolveUsages();
  return U(Game_Shell_CupTexts_Texts_use_unlockPrefix) + U(id);
}

// Picks the alternative requirement in save state 1 and the normal one otherwise, and reads just
// the one it picked. The save manager's instance handle comes from the caller, which resolves its
// own usages before calling.
int32_t RequiredUnlocks(Cup* self, const MethodInfo* saveInstance) {
  const bool alternative = SaveManagerOf(saveInstance)->SaveState == 1;
  return Game_Shell_RemoteInt_get_Value(Checked(alternative ? self->unlockRequiredAlt : self->unlockRequired), nullptr);
}

}  // namespace

// Rows past the last round keep 0, as the table was made.
void Game_Shell_CupRules_FillRoundRobin(TravikObject*, TravikArray* table, int32_t size, int32_t n, const MethodInfo*) {
  Checked(table);
  // These checks also pin size to zero or more, since n must lie between 0 and size. The square is
  // taken in 64 bits so that a large size cannot wrap and pass the length test.
  if (n < 0 || n > size || static_cast<int64_t>(size) * size > static_cast<int64_t>(table->length))
    travik::vm::Exception::RaiseIndexOutOfRangeException();
  auto* cells = static_cast<int32_t*>(TravikArrayElements(table));
  // Cells are stored row by row with size as the stride, not n, so a smaller schedule fills just
  // the top left corner of the table.
  auto at = [&](int32_t row, int32_t column) -> int32_t& {
    if (row < 0 || row >= size || column < 0 || column >= size) travik::vm::Exception::RaiseIndexOutOfRangeException();
    return cells[row * size + column];
  };
  // An odd n is rounded up by one imaginary opponent. For n = 3, m is 4 and there are 3 rounds;
  // for n = 4, m is also 4 with 3 rounds.
  const int32_t m = n + n % 2;
  const int32_t rounds = m - 1;
  // Row i is a round and column j a player; the cell names the player j meets. Below the diagonal
  // the value comes out as i - j, from the diagonal on as m - 1 - (j - i). For n = 4 the rows are
  // first 3 2 1 0, then 1 3 2 1, then 2 1 3 2, which is not yet a valid pairing after row 0.
  for (int32_t i = 0; i < rounds; ++i) {
    for (int32_t j = 0; j < i; ++j) at(i, j) = (2 * m + i - j) % m;
    if (i < n)
      for (int32_t j = i; j < n; ++j) at(i, j) = (2 * m - 1 - (j - i)) % m;
  }
  // Repairs column 0. For n = 4, c = 2 gives r = 1 and turns that row into 2 3 0 1; c = 1 gives r
  // = 2 and turns that row into 1 0 3 2. Now each pair names each other. The copy into column 0
  // must come before the cell is cleared to 0, the index of player 0.
  if (m - 2 >= 1) {
    int32_t r = 0;
    for (int32_t c = m - 2; c >= 1; --c) {
      r = (r + m - 3) % rounds;
      at(r, 0) = at(r, c);
      at(r, c) = 0;
    }
  }
  // With an odd n the diagonal held m - 1, the imaginary opponent, so -1 marks the player who sits
  // the round out. For n = 3 the finished rows are -1 2 1, then 2 -1 0, then 1 0 -1.
  if (n % 2 != 0)
    for (int32_t i = 0; i < rounds; ++i) at(i, i) = -1;
}

void Game_Shell_CupRules_BuildSchedule(Cup* self, const MethodInfo*) {
  Game_Shell_CupRules_BuildSchedule_ResolveUsages();
  Checked(self);
  const int32_t n = orvex_engine::Count(ListOf(Checked(self->teams)));
  // The table is square in the number of teams even when groups are used, and scheduleSize has to
  // be stored with it, because GetScheduleEntry uses it as the row stride.
  self->schedule = travik_array_new(Game_Shell_CupRules_BuildSchedule_use_intClass, static_cast<uintptr_t>(n) * n);
  self->scheduleSize = n;
  // With groups, one group's rounds are written and serve them all: 8 teams in groups of 4 fill
  // rows 0 to 2 and columns 0 to 3 of an 8 by 8 table. A group size above the team count raises in
  // the fill.
  const bool grouped = self->groups != nullptr && self->groups->usesGroups;
  Game_Shell_CupRules_FillRoundRobin(nullptr, self->schedule, n, grouped ? self->groups->groupSize : n, nullptr);
}

int32_t Game_Shell_CupRules_GetScheduleEntry(Cup* self, int32_t round, int32_t column, const MethodInfo*) {
  TravikArray* table = Checked(Checked(self)->schedule);
  const int32_t n = self->scheduleSize;
  // The limits are those of the whole table, so a round past the filled ones is accepted and reads
  // 0. BuildSchedule has to run first, or the null table raises above.
  if (round < 0 || round >= n || column < 0 || column >= n) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<int32_t*>(TravikArrayElements(table))[round * n + column];
}

Game_Shell_Team_o* Game_Shell_CupRules_GetGroupMember(Cup* self, int32_t group, int32_t position, const MethodInfo*) {
  Game_Shell_CupGroupSetup_o* groups = Checked(Checked(self)->groups);
  TravikArray* members = Checked(groups->members);
  // Groups lie one after another in a flat array: with a group size of 4, group 2 and position 1
  // give index 9. The position has to stay below the group size, as 4 would already land in the
  // next group. The 64-bit product keeps large group numbers from wrapping.
  const int64_t index = static_cast<int64_t>(group) * groups->groupSize + position;
  // An index past the end is an ordinary answer of null, while a negative one raises.
  if (index >= static_cast<int64_t>(members->length)) return nullptr;
  if (index < 0) travik::vm::Exception::RaiseIndexOutOfRangeException();
  return static_cast<Game_Shell_Team_o**>(TravikArrayElements(members))[index];
}

bool Game_Shell_CupRules_IsTournament(TravikObject*, Cup* cup, const MethodInfo*) {
  Game_Shell_CupRules_IsTournament_ResolveUsages();
  // The cup is recognised by the text of its name, so renaming the tournament cup means changing
  // this constant too.
  return NameOf(cup) == U(Game_Shell_CupRules_IsTournament_use_tournamentName);
}

bool Game_Shell_CupRules_IsLocked(Cup* self, const MethodInfo*) {
  Game_Shell_CupRules_IsLocked_ResolveUsages();
  Checked(self);
  // The normal requirement is read before any of the switches, so unlockRequired must be set even
  // when save state 1 replaces the value below.
  int32_t required = Game_Shell_RemoteInt_get_Value(Checked(self->unlockRequired), nullptr);
  // While flag7 is off a cup counts as unlocked, whatever its saved count.
  if (!Checked(Game_Shell_AppManager_get_Config(nullptr, nullptr))->flag7) return false;
  auto* server = reinterpret_cast<Game_Shell_ServerConfig_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Shell_CupRules_IsLocked_use_serverInstance));
  // Without a document the switch reads its default.
  if (Checked(server)->Document != nullptr &&
      Game_Shell_PlistStore_GetBool(nullptr, server->Document, Game_Shell_CupRules_IsLocked_use_serverSwitch, false, nullptr))
    return false;
  if (SaveManagerOf(Game_Shell_CupRules_IsLocked_use_saveInstance)->SaveState == 1)
    required = Game_Shell_RemoteInt_get_Value(Checked(self->unlockRequiredAlt), nullptr);
  // With a requirement of 5, a count of 4 is locked and a count of 5 is open. A requirement of 0
  // does not lock a cup whose count is 0.
  return Game_Shell_CupRules_GetUnlockCount(self, nullptr) < required;
}

bool Game_Shell_CupRules_get_Locked(Cup* self, const MethodInfo*) { return Game_Shell_CupRules_IsLocked(self, nullptr); }

int32_t Game_Shell_CupRules_GetUnlockCount(Cup* self, const MethodInfo*) {
  Game_Shell_CupRules_GetUnlockCount_ResolveUsages();
  return GetInt(SaveDataOf(Game_Shell_CupRules_GetUnlockCount_use_saveInstance), UnlockKey(Checked(self)->id), 0);
}

// Works from the requirement and the count alone; flag7 and the server switch that IsLocked
// honours are not consulted, so this can be above 0 for a cup that is not locked.
int32_t Game_Shell_CupRules_GetUnlockRemaining(Cup* self, const MethodInfo*) {
  Game_Shell_CupRules_GetUnlockRemaining_ResolveUsages();
  const int32_t required = RequiredUnlocks(Checked(self), Game_Shell_CupRules_GetUnlockRemaining_use_saveInstance);
  if (required <= 0) return 0;
  const int32_t remaining = required - Game_Shell_CupRules_GetUnlockCount(self, nullptr);
  // Progress past the requirement is clamped: 3 required and 5 counted give 0, not -2.
  return remaining > 0 ? remaining : 0;
}

int32_t Game_Shell_CupRules_AddUnlockProgress(Cup* self, const MethodInfo*) {
  Game_Shell_CupRules_AddUnlockProgress_ResolveUsages();
  // Adds one under the very key GetUnlockCount reads; the two must go on building it the same way.
  return AddInt(SaveDataOf(Game_Shell_CupRules_AddUnlockProgress_use_saveInstance), UnlockKey(Checked(self)->id), 1);
}

void Game_Shell_CupGroupSetup_ctor(Game_Shell_CupGroupSetup_o* self, const MethodInfo*) { System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr); }
void Game_Shell_CupTexts_Texts(TravikObject*, const MethodInfo*) { Game_Shell_CupTexts_Texts_ResolveUsages(); }

// ---------------------------------------------------------------------------------------------------
// A team's unlock values.

int32_t Game_Shell_Team_GetSavedValue(Game_Shell_Team_o* self, const MethodInfo*) {
  Game_Shell_Team_GetSavedValue_ResolveUsages();
  return GetInt(SaveDataOf(Game_Shell_Team_GetSavedValue_use_saveInstance), UnlockKey(Checked(self)->unlockId), 0);
}

// Follows the same steps as the cup's version, but with the team's own requirements and with
// unlockId as the key.
int32_t Game_Shell_Team_GetUnlockRemaining(Game_Shell_Team_o* self, const MethodInfo*) {
  Game_Shell_Team_GetUnlockRemaining_ResolveUsages();
  Checked(self);
  const bool alternative = SaveManagerOf(Game_Shell_Team_GetUnlockRemaining_use_saveInstance)->SaveState == 1;
  const int32_t required = Game_Shell_RemoteInt_get_Value(Checked(alternative ? self->unlockRequiredAlt : self->unlockRequired), nullptr);
  if (required <= 0) return 0;
  const int32_t remaining = required - Game_Shell_Team_GetSavedValue(self, nullptr);
  return remaining > 0 ? remaining : 0;
}

int32_t Game_Shell_Team_AddUnlockProgress(Game_Shell_Team_o* self, const MethodInfo*) {
  Game_Shell_Team_AddUnlockProgress_ResolveUsages();
  // Raises by one the count that GetSavedValue reads under the same unlockId.
  return AddInt(SaveDataOf(Game_Shell_Team_AddUnlockProgress_use_saveInstance), UnlockKey(Checked(self)->unlockId), 1);
}
