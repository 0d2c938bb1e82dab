// The records of the player's side: every property in the save dictionary under the record's number,
// and the two tables' rank values.
#include <map>
#include <utility>

#include "GameRecords.h"
#include "gc/GCHandle.h"

using namespace game_records;

namespace {

using Record = Game_Shell_TeamRecord_o;

// The comma expression resolves the slots before reading one, so any function may be the first to
// use a text, and the macro can stand directly as an argument.
#define RECORD_TEXT(name) (Game_Shell_TeamRecord_Texts_ResolveUsages(), Game_Shell_TeamRecord_Texts_use_##name)

// The rank queries read every record's keys and the menus ask for ranks each frame: a record's key
// (its number and one of the fixed suffixes, no name) is made into a string once and kept by a handle.
// The records are few; a table grown past its bound starts again.
TravikString* KeyOf(Record* self, TravikString* suffix) {
  // The suffix is compared by pointer, not by its characters, so callers should pass the string
  // from the slot each time; an equal text in another object would get its own entry. The map is
  // allocated once and never deleted, which keeps it usable during program exit.
  static auto* keys = new std::map<std::pair<int32_t, TravikString*>, uint32_t>;
  const std::pair<int32_t, TravikString*> id(Checked(self)->recordId, suffix);
  auto found = keys->find(id);
  if (found != keys->end()) return reinterpret_cast<TravikString*>(travik::gc::GCHandle::GetTarget(found->second));
  if (keys->size() >= 4096) {
    // The handles are freed before the map is cleared, because the map holds the only copies of
    // their numbers; clearing first would keep the strings alive for good. Keys needed afterwards
    // are simply built again.
    for (const auto& entry : *keys) travik::gc::GCHandle::Free(entry.second);
    keys->clear();
  }
  // For record 3 the key is the prefix, then "3", then the suffix. These texts address values in
  // the save, so changing the prefix or a suffix would leave stored values unreachable.
  TravikString* made = S(U(RECORD_TEXT(prefix)) + U(static_cast<int64_t>(id.first)) + U(suffix));
  keys->emplace(id, travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(made), false));
  return made;
}
// The dictionary is asked for on every access and no pointer to it is kept in this code.
Dict* Data() { return SaveDataOf(RECORD_TEXT(saveInstance)); }

// A value never written reads as 0, the same as a stored 0. The counter goes up once for each
// access, reads and writes alike.
int32_t ReadInt(Record* self, TravikString* suffix) {
  ++gSaveAccesses;
  return Game_Shell_PlistStore_GetInt(nullptr, Data(), KeyOf(self, suffix), 0, nullptr);
}
void WriteInt(Record* self, TravikString* suffix, int32_t value) {
  ++gSaveAccesses;
  Game_Shell_PlistStore_SetInt(nullptr, Data(), KeyOf(self, suffix), value, nullptr);
}

// A goal of difference weighs 100 and a goal scored 10, so 5:3 gives 200 + 50 = 250 and beats 4:2
// with 240 on the same difference. Scoring can outweigh difference: 20:19 gives 300, more than 3:1
// with 230. The sum is done unsigned so that extreme values wrap instead of overflowing a signed
// integer; 1:4 still comes back as -290.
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
  // The default name counts from 1 while the key uses the number as it is, so record 0 falls back
  // to a name ending in "1". Widening to 64 bits before adding keeps the largest number from
  // overflowing.
  const Units fallback = U(Game_Shell_TeamRecord_GetName_use_defaultName) + U(static_cast<int64_t>(Checked(self)->recordId) + 1);
  ++gSaveAccesses;
  return Game_Shell_PlistStore_GetString(nullptr, Data(), KeyOf(self, RECORD_TEXT(name)), S(fallback), nullptr);
}
void Game_Shell_TeamRecord_SetName(Record* self, TravikString* name, const MethodInfo*) {
  ++gSaveAccesses;
  Game_Shell_PlistStore_SetString(nullptr, Data(), KeyOf(self, RECORD_TEXT(name)), name, nullptr);
}
bool Game_Shell_TeamRecord_GetFlag(Record* self, const MethodInfo*) {
  ++gSaveAccesses;
  // A flag that was never written reads as false.
  return Game_Shell_PlistStore_GetBool(nullptr, Data(), KeyOf(self, RECORD_TEXT(flag)), false, nullptr);
}
void Game_Shell_TeamRecord_SetFlag(Record* self, bool value, const MethodInfo*) {
  ++gSaveAccesses;
  Game_Shell_PlistStore_SetBool(nullptr, Data(), KeyOf(self, RECORD_TEXT(flag)), value, nullptr);
}

// The numeric properties below differ only in their suffix, and that suffix alone keeps their
// values apart in the shared dictionary. A new property needs one of its own.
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
  // The value is worked out from the save on each call and not stored, so it follows every change
  // to the goals. One call costs two counted save accesses.
  return RankValue(Game_Shell_TeamRecord_GetScoredA(self, nullptr), Game_Shell_TeamRecord_GetConcededA(self, nullptr));
}
int32_t Game_Shell_TeamRecord_RankValueB(Record* self, const MethodInfo*) {
  return RankValue(Game_Shell_TeamRecord_GetScoredB(self, nullptr), Game_Shell_TeamRecord_GetConcededB(self, nullptr));
}

// The name and the flag stay; nothing is saved.
void Game_Shell_TeamRecord_Reset(Record* self, const MethodInfo*) {
  // Zeros are written over the seven numbers and the keys stay in the dictionary. Each setter
  // counts as one save access.
  Game_Shell_TeamRecord_SetCount1(self, 0, nullptr);
  Game_Shell_TeamRecord_SetScoredA(self, 0, nullptr);
  Game_Shell_TeamRecord_SetConcededA(self, 0, nullptr);
  Game_Shell_TeamRecord_SetScoredB(self, 0, nullptr);
  Game_Shell_TeamRecord_SetConcededB(self, 0, nullptr);
  Game_Shell_TeamRecord_SetValueA(self, 0, nullptr);
  Game_Shell_TeamRecord_SetValueB(self, 0, nullptr);
  // Puts the record back in the state the constructor gives it. This mark lives on the component,
  // not in the save dictionary.
  self->fresh = true;
}
