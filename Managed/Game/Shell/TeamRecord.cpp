// The records of the player's side: every property in the save dictionary under the record's number,
// and the two tables' rank values.
#include "GameRecords.h"

using namespace game_records;

namespace {

using Record = Game_Shell_TeamRecord_o;

#define RECORD_TEXT(name) (Game_Shell_TeamRecord_Texts_ResolveUsages(), Game_Shell_TeamRecord_Texts_use_##name)

Units KeyOf(Record* self, TravikString* suffix) { return U(RECORD_TEXT(prefix)) + U(static_cast<int64_t>(Checked(self)->recordId)) + U(suffix); }
Dict* Data() { return SaveDataOf(RECORD_TEXT(saveInstance)); }

int32_t ReadInt(Record* self, TravikString* suffix) { return GetInt(Data(), KeyOf(self, suffix), 0); }
void WriteInt(Record* self, TravikString* suffix, int32_t value) { SetInt(Data(), KeyOf(self, suffix), value); }

int32_t RankValue(int32_t scored, int32_t conceded) {
  return static_cast<int32_t>((static_cast<uint32_t>(scored) - static_cast<uint32_t>(conceded)) * 100u + static_cast<uint32_t>(scored) * 10u);
}

}  // namespace

void Game_Shell_TeamRecord_ctor(Record* self, const MethodInfo*) {
  Checked(self)->fresh = true;
  OrvexEngine_MonoBehaviour_ctor(self, nullptr);
}

void Game_Shell_TeamRecord_Texts(TravikObject*, const MethodInfo*) { Game_Shell_TeamRecord_Texts_ResolveUsages(); }

TravikString* Game_Shell_TeamRecord_GetName(Record* self, const MethodInfo*) {
  Game_Shell_TeamRecord_GetName_ResolveUsages();
  const Units fallback = U(Game_Shell_TeamRecord_GetName_use_defaultName) + U(static_cast<int64_t>(Checked(self)->recordId) + 1);
  return GetString(Data(), KeyOf(self, RECORD_TEXT(name)), S(fallback));
}
void Game_Shell_TeamRecord_SetName(Record* self, TravikString* name, const MethodInfo*) { SetString(Data(), KeyOf(self, RECORD_TEXT(name)), name); }
bool Game_Shell_TeamRecord_GetFlag(Record* self, const MethodInfo*) { return GetBool(Data(), KeyOf(self, RECORD_TEXT(flag)), false); }
void Game_Shell_TeamRecord_SetFlag(Record* self, bool value, const MethodInfo*) { SetBool(Data(), KeyOf(self, RECORD_TEXT(flag)), value); }

int32_t Game_Shell_TeamRecord_GetCount1(Record* self, const MethodInfo*) { return ReadInt(self, RECORD_TEXT(count1)); }
void Game_Shell_TeamRecord_SetCount1(Record* self, int32_t value, const MethodInfo*) { WriteInt(self, RECORD_TEXT(count1), value); }
int32_t Game_Shell_TeamRecord_GetValueA(Record* self, const MethodInfo*) { return ReadInt(self, RECORD_TEXT(valueA)); }
void Game_Shell_TeamRecord_SetValueA(Record* self, int32_t value, const MethodInfo*) { WriteInt(self, RECORD_TEXT(valueA), value); }
int32_t Game_Shell_TeamRecord_GetValueB(Record* self, const MethodInfo*) { return ReadInt(self, RECORD_TEXT(valueB)); }
void Game_Shell_TeamRecord_SetValueB(Record* self, int32_t value, const MethodInfo*) { WriteInt(self, RECORD_TEXT(valueB), value); }
int32_t Game_Shell_TeamRecord_GetScoredA(Record* self, const MethodInfo*) { return ReadInt(self, RECORD_TEXT(scoredA)); }
void Game_Shell_TeamRecord_SetScoredA(Record* self, int32_t value, const MethodInfo*) { WriteInt(self, RECORD_TEXT(scoredA), value); }
int32_t Game_Shell_TeamRecord_GetConcededA(Record* self, const MethodInfo*) { return ReadInt(self, RECORD_TEXT(concededA)); }
void Game_Shell_TeamRecord_SetConcededA(Record* self, int32_t value, const MethodInfo*) { WriteInt(self, RECORD_TEXT(concededA), value); }
int32_t Game_Shell_TeamRecord_GetScoredB(Record* self, const MethodInfo*) { return ReadInt(self, RECORD_TEXT(scoredB)); }
void Game_Shell_TeamRecord_SetScoredB(Record* self, int32_t value, const MethodInfo*) { WriteInt(self, RECORD_TEXT(scoredB), value); }
int32_t Game_Shell_TeamRecord_GetConcededB(Record* self, const MethodInfo*) { return ReadInt(self, RECORD_TEXT(concededB)); }
void Game_Shell_TeamRecord_SetConcededB(Record* self, int32_t value, const MethodInfo*) { WriteInt(self, RECORD_TEXT(concededB), value); }

int32_t Game_Shell_TeamRecord_RankValueA(Record* self, const MethodInfo*) {
  return RankValue(Game_Shell_TeamRecord_GetScoredA(self, nullptr), Game_Shell_TeamRecord_GetConcededA(self, nullptr));
}
int32_t Game_Shell_TeamRecord_RankValueB(Record* self, const MethodInfo*) {
  return RankValue(Game_Shell_TeamRecord_GetScoredB(self, nullptr), Game_Shell_TeamRecord_GetConcededB(self, nullptr));
}

// The name and the flag stay; nothing is saved.
void Game_Shell_TeamRecord_Reset(Record* self, const MethodInfo*) {
  Game_Shell_TeamRecord_SetCount1(self, 0, nullptr);
  Game_Shell_TeamRecord_SetScoredA(self, 0, nullptr);
  Game_Shell_TeamRecord_SetConcededA(self, 0, nullptr);
  Game_Shell_TeamRecord_SetScoredB(self, 0, nullptr);
  Game_Shell_TeamRecord_SetConcededB(self, 0, nullptr);
  Game_Shell_TeamRecord_SetValueA(self, 0, nullptr);
  Game_Shell_TeamRecord_SetValueB(self, 0, nullptr);
  self->fresh = true;
}
