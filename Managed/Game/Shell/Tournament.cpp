// The tournament's progress in the save dictionary: keys of every cup, team and entry, the league
// phase and its tables, awards and the total score, the knockout bracket and the cup's result.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "GameRecords.h"
#include "gc/GCHandle.h"

using namespace game_records;

namespace {

using Cup = Game_Shell_CupRules_o;
using TeamObject = Game_Shell_Team_o;
using Entry = Game_Shell_Competition_o;
using TeamList = System_Collections_Generic_List_1_Game_Shell_Team_o;

// Runs the resolve call before yielding the named slot, so a text can be read from whichever
// function happens to run first, with no separate set-up step.
#define CUP_TEXT(name) (Game_Shell_CupTexts_Texts_ResolveUsages(), Game_Shell_CupTexts_Texts_use_##name)

// The member names of CupField by value: the last part of every progress key.
constexpr const char16_t* kFieldNames[] = {
    u"None",   u"MatchesWon", u"TotalScore", u"BestAward1", u"BestAward2", u"BestAward3",       u"TopAwards",
    u"SecondAwards", u"ThirdAwards", u"Unused9", u"Stage", u"Points",  u"Played",     u"Lost",
    u"Won",    u"Drawn",      u"Position",   u"PreviousPosition", u"FinalPosition", u"KnockoutRounds", u"Qualified"};

// Each value is an index into kFieldNames, for example kStage = 10 picks "Stage". The two lists
// must move together: a shifted number or a changed name yields other key texts, and progress
// saved under the old ones is no longer found.
constexpr int32_t kMatchesWon = 1, kTotalScore = 2, kBest1 = 3, kBest2 = 4, kBest3 = 5, kTop = 6, kSecond = 7, kThird = 8,
                  kStage = 10, kPoints = 11, kPlayed = 12, kLost = 13, kWon = 14, kDrawn = 15, kPosition = 16,
                  kPrevious = 17, kFinal = 18, kKnockoutRounds = 19, kQualified = 20;

// Team numbers index the per-round `played` flags, so the range PlayRoundMatch accepts is 0 to
// 998.
constexpr int32_t kTeamIdLimit = 999;
// Serves both as the number of round keys (0 to 6) and as the number of knockout steps.
constexpr int32_t kRoundKeys = 7;
// The widest round has four pairings. Loops over all 7 x 4 = 28 slots also visit slots that
// narrower rounds never fill; those read back as pairings with two empty sides.
constexpr int32_t kMatchesPerKey = 4;
// The last entry of kStepKeys. The lower keys 0, 1, 2 form one half of the bracket and 6, 5, 4 the
// other, and both halves meet here.
constexpr int32_t kFinalKey = 3;

// The knockout's steps in round order: the round key and its match count; the walk starts at step 0
// with 16 entrants, at step 2 otherwise.
constexpr int32_t kStepKeys[kRoundKeys] = {0, 6, 1, 5, 2, 4, 3};
// Parallel to kStepKeys: keys 0 and 6 hold four pairings, 1 and 5 two, 2 and 4 one, and the final
// one.
constexpr int32_t kStepMatches[kRoundKeys] = {4, 4, 2, 2, 1, 1, 1};
// Seeding by league-table position (from 1): per row, side A and B of the left pairing, then of the right.
constexpr int32_t kSeed16[4][4] = {{1, 16, 2, 15}, {8, 9, 7, 10}, {4, 13, 3, 14}, {5, 12, 6, 11}};
// The first row puts position 1 against 8 on the left and 2 against 7 on the right, so the two
// best placed teams can meet no earlier than the final.
constexpr int32_t kSeed8[2][4] = {{1, 8, 2, 7}, {4, 5, 3, 6}};

// A number outside the table still gives a usable key part, its own number as text, so 21 does not
// read past the array.
Units FieldName(int32_t field) {
  if (field < 0 || field >= static_cast<int32_t>(std::size(kFieldNames))) return U(static_cast<int64_t>(field));
  return Units(kFieldNames[field]);
}

Dict* Data() { return SaveDataOf(CUP_TEXT(saveInstance)); }
Units Sep() { return U(CUP_TEXT(separator)); }
void Save() { Game_Shell_SaveManager_Save(SaveManagerOf(CUP_TEXT(saveInstance)), nullptr); }
// The manager only has to exist.
void EnsureManager() { Checked(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, CUP_TEXT(managerInstance))); }

// One knockout reads and writes its keys a few thousand times. While one of the tournament's operations
// runs, the names of its cup and teams are read from the engine once (no script renames them meanwhile);
// a key's string, a function of those names and fixed texts alone, is made once and kept across
// operations for as long as the names it was made from stay: every operation compares the names it reads
// with the last ones seen, and a changed one drops every kept key. Outside an operation every key is made
// afresh from the names.
struct KeyOf {
  // Cup and team are compared by address, not by name. The names are checked separately by Seen
  // before a lookup; `b` is null for keys that have no team.
  void* a;
  void* b;
  // `kind` keeps key families apart: 0 for a cup field, 1 for a cup and team field, 2 for a
  // pairing. Without it, field 1 of a cup and side A of round 1, match 0 would both be {cup, null,
  // 1, 0, 0}.
  int32_t kind, x, y, z;
  bool operator==(const KeyOf&) const = default;
};
// The two addresses are multiplied by different constants, so exchanging them gives another hash.
// Equal hashes are harmless, because Find compares the whole key.
size_t HashOf(const KeyOf& k) {
  uint64_t h = reinterpret_cast<uintptr_t>(k.a) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(k.b) * 0xC2B2AE3D27D4EB4Full;
  // The cast to unsigned keeps a negative part from being sign-extended over the upper half of the
  // hash.
  for (int32_t part : {k.kind, k.x, k.y, k.z}) h = (h ^ static_cast<uint32_t>(part)) * 0x100000001B3ull;
  // The table picks a slot from the low bits alone, so the high bits are folded down into them.
  return static_cast<size_t>(h ^ (h >> 29));
}

// The kept keys in one open-addressed table: its slots are not given back and taken again thousands of
// times a cup.
class KeyMemo {
 public:
  // Linear probing from the hashed slot, wrapping at the end through the mask. The search ends
  // because Add keeps at least half of the slots free, and the mask works because the size is a
  // power of two.
  TravikString* Find(const KeyOf& key) const {
    // Before the first Add there are no slots, and the mask `size - 1` would wrap around to a huge
    // index.
    if (m_Slots.empty()) return nullptr;
    for (size_t i = HashOf(key) & (m_Slots.size() - 1);; i = (i + 1) & (m_Slots.size() - 1)) {
      const Slot& slot = m_Slots[i];
      // Entries are never removed one by one, so a free slot on the probe path proves that the key
      // was not placed further along.
      if (slot.value == nullptr) return nullptr;
      if (slot.key == key) return slot.value;
    }
  }
  // The key must not be in the table yet and the value must not be null: a duplicate would take a
  // second slot and be counted twice, and a null value would look like a free slot. Memo meets the
  // first condition by calling this after a failed Find.
  void Add(const KeyOf& key, TravikString* value) {
    // Grows before the table would pass half full. With 2048 slots the 1024th entry still fits
    // (2048 > 2048 is false), and the 1025th doubles the table to 4096. An empty table grows on
    // its first entry.
    if ((m_Count + 1) * 2 > m_Slots.size()) Grow();
    Place(key, value);
    ++m_Count;
  }
  // Empties the slots but keeps their memory for the next keys.
  void Clear() {
    // Skips overwriting thousands of slots when nothing has been entered since the last clear.
    if (m_Count == 0) return;
    std::fill(m_Slots.begin(), m_Slots.end(), Slot{});
    m_Count = 0;
  }

 private:
  // A null value marks the slot as free; the key of such a slot means nothing.
  struct Slot {
    KeyOf key{};
    TravikString* value = nullptr;
  };
  // Takes the first free slot on the probe path without looking for an equal key and without
  // touching the count, which lets Grow reuse it for entries already counted.
  void Place(const KeyOf& key, TravikString* value) {
    size_t i = HashOf(key) & (m_Slots.size() - 1);
    while (m_Slots[i].value != nullptr) i = (i + 1) & (m_Slots.size() - 1);
    m_Slots[i] = Slot{key, value};
  }
  // Starts at 2048 slots and doubles from there, so the size stays a power of two as the masks
  // require.
  void Grow() {
    std::vector<Slot> old(std::max<size_t>(2048, m_Slots.size() * 2));
    // After the swap `old` holds the previous slots and m_Slots the larger empty table. Each entry
    // has to be placed again, since its slot depends on the mask.
    old.swap(m_Slots);
    for (const Slot& slot : old)
      if (slot.value != nullptr) Place(slot.key, slot.value);
  }
  // The values are plain pointers that keep nothing alive. The strings live through the handles in
  // KeyStrings, which is why that table calls Forget before freeing them.
  std::vector<Slot> m_Slots;
  size_t m_Count = 0;
};

// A scope object, declared as a local at the top of an operation. Operations call each other, so
// the outermost instance becomes s_Current and the nested ones stay passive: the whole call tree
// shares one set of names.
class CallNames {
 public:
  CallNames() : m_Outer(s_Current) {
    if (m_Outer == nullptr) s_Current = this;
  }
  // A nested instance must leave s_Current alone, or the names would be lost while the outer
  // operation is still running. As a destructor it also ends the scope when an exception unwinds
  // it.
  ~CallNames() {
    if (m_Outer == nullptr) s_Current = nullptr;
  }
  CallNames(const CallNames&) = delete;
  CallNames& operator=(const CallNames&) = delete;

  static bool Active() { return s_Current != nullptr; }
  // Outside an operation, or for a null object, the name is read directly, which leaves the
  // treatment of null to NameOf.
  static Units Of(void* object) {
    if (s_Current == nullptr || object == nullptr) return NameOf(object);
    return Seen(object);
  }
  // The object's name in this operation, read once; a name other than the last one seen for the object
  // (or for another object at its address) drops the kept keys, which may hold the old one.
  static const Units& Seen(void* object) {
    // Needs a running operation: s_Current is used unchecked, and both callers, Of and Memo, test
    // it first.
    auto found = s_Current->m_Names.find(object);
    if (found != s_Current->m_Names.end()) return found->second;
    Units name = NameOf(object);
    // Unlike m_Names this map outlives the operation; it is what a name read now is compared with.
    auto& last = LastNames();
    auto seen = last.find(object);
    // An object seen for the first time normally drops nothing, because no kept key can have been
    // made from it. The exception is a full map, which is emptied together with the keys.
    if (seen == last.end() || seen->second != name) {
      if (seen != last.end() || last.size() >= kNamesBound) Forget();
      // Comes after Forget, which may empty this very map; entered earlier, the new name could be
      // wiped again.
      last[object] = name;
    }
    // The returned reference stays valid while further names are added, since an unordered_map
    // does not move its elements when it grows.
    return s_Current->m_Names.emplace(object, std::move(name)).first->second;
  }
  // Drops every kept key (their strings may go).
  static void Forget() {
    // Keys go whenever names go. If the names alone were cleared, a renamed object would look like
    // a new one and its old keys would stay in use.
    Keys().Clear();
    if (LastNames().size() >= kNamesBound) LastNames().clear();
  }
  // The key string of `key`, its text made by `text` the first time in the operation.
  template <class Text>
  static TravikString* Memo(const KeyOf& key, Text text);

 private:
  // Limits how many objects' last names are remembered across operations, so that objects long
  // gone do not pile up in the map.
  static constexpr size_t kNamesBound = 4096;
  // Null between operations, and separate for each thread, as are the kept keys and the last
  // names.
  static thread_local CallNames* s_Current;
  CallNames* m_Outer;
  // Filled on the outermost instance only; in a nested one it stays empty.
  std::unordered_map<void*, Units> m_Names;
  static KeyMemo& Keys() {
    static thread_local KeyMemo keys;
    return keys;
  }
  static std::unordered_map<void*, Units>& LastNames() {
    static thread_local std::unordered_map<void*, Units> names;
    return names;
  }
};
thread_local CallNames* CallNames::s_Current = nullptr;

// The key texts made into managed strings once: a string is immutable, so one instance serves every
// access of its key. The strings are held by handles (the collector sees no other reference to them);
// a table grown past its bound starts again between operations rather than keep every key of every cup
// ever played.
class KeyStrings {
 public:
  // Equal texts get the same string instance until the table is cleared.
  TravikString* Of(const Units& text) {
    auto found = m_Handles.find(text);
    if (found != m_Handles.end()) return reinterpret_cast<TravikString*>(travik::gc::GCHandle::GetTarget(found->second));
    // While an operation runs the table may grow past its bound, because strings already handed
    // out and kept are still in use. The next new text outside an operation triggers the clearing.
    if (m_Handles.size() >= kBound && !CallNames::Active()) {
      // The kept keys point at the strings whose handles are about to be freed, so they have to be
      // dropped first.
      CallNames::Forget();
      Clear();
    }
    TravikString* made = S(text);
    m_Handles.emplace(text, travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(made), false));
    return made;
  }

 private:
  static constexpr size_t kBound = 16384;
  void Clear() {
    // Erasing the map entries alone would leave the handles allocated and their strings held for
    // good.
    for (const auto& entry : m_Handles) travik::gc::GCHandle::Free(entry.second);
    m_Handles.clear();
  }
  // Maps a key's text to the number of the handle that holds its string.
  std::unordered_map<Units, uint32_t> m_Handles;
};

TravikString* Key(const Units& text) {
  // Kept for the process (the game's code runs on the main thread): its handles must not be freed by
  // an exit that has already shut the runtime down.
  static KeyStrings* strings = new KeyStrings;
  return strings->Of(text);
}

// `text` is a callable rather than a finished string, so the concatenation is skipped when the key
// is already kept.
template <class Text>
TravikString* CallNames::Memo(const KeyOf& key, Text text) {
  if (s_Current == nullptr) return Key(text());
  // The names the key is made from, checked against the last ones seen before a kept key is used.
  if (key.a == nullptr) NullReference();
  // Seen may empty the table, so both names are checked before Find; the other way round a key
  // made from an old name could be returned.
  Seen(key.a);
  if (key.b != nullptr) Seen(key.b);
  if (TravikString* found = Keys().Find(key)) return found;
  // Made before it is entered: a text that raises (a missing cup) leaves no entry behind.
  TravikString* made = Key(text());
  // Both names are cached for this operation by now, so making the text cannot have dropped the
  // table in between, and the entry belongs to the names just checked.
  Keys().Add(key, made);
  return made;
}

// The save dictionary's typed accessors on the kept key strings.
int32_t KeyGetInt(Dict* data, TravikString* key, int32_t fallback) {
  // Counts the access whether or not the key exists; KeySetInt adds to the same counter.
  ++gSaveAccesses;
  return Game_Shell_PlistStore_GetInt(nullptr, data, key, fallback, nullptr);
}
void KeySetInt(Dict* data, TravikString* key, int32_t value) {
  ++gSaveAccesses;
  Game_Shell_PlistStore_SetInt(nullptr, data, key, value, nullptr);
}

// The text is cup name, separator, field name. It depends on the name, so renaming a cup detaches
// it from the progress saved before.
TravikString* CupKey(Cup* cup, int32_t field) {
  return CallNames::Memo({cup, nullptr, 0, field, 0, 0}, [&] { return CallNames::Of(cup) + Sep() + FieldName(field); });
}
// Teams are told apart by name here, not by number, so names have to be unique within a cup or two
// teams would share their points and positions.
TravikString* CupTeamKey(Cup* cup, TeamObject* team, int32_t field) {
  return CallNames::Memo({cup, team, 1, field, 0, 0},
                         [&] { return CallNames::Of(cup) + Sep() + CallNames::Of(team) + Sep() + FieldName(field); });
}
// Built from the entry's own Key rather than its object name, so it does not go through the memo;
// the string itself is still shared through Key.
TravikString* EntryKey(Entry* entry, int32_t field) { return Key(U(Checked(entry)->Key) + Sep() + FieldName(field)); }
TravikString* EntryTeamKey(Entry* entry, TeamObject* team, int32_t field) {
  return Key(U(Checked(entry)->Key) + Sep() + CallNames::Of(team) + Sep() + FieldName(field));
}
// The common start of a pairing's five keys: its two sides, its two win counts and its history.
Units PairingBase(Cup* cup, int32_t round, int32_t match) {
  return CallNames::Of(cup) + U(CUP_TEXT(pairingTag)) + U(round) + Sep() + U(match);
}
// The four values of a pairing by number: side A's and side B's ids, then their wins.
enum PairingValue : int32_t { kSideA = 0, kSideB = 1, kWinsA = 2, kWinsB = 3 };
// Round, match and value fill the three free numbers of KeyOf, so the four keys of a pairing are
// kept as separate entries.
TravikString* PairingKey(Cup* cup, int32_t round, int32_t match, PairingValue value) {
  return CallNames::Memo({cup, nullptr, 2, round, match, value}, [&] {
    TravikString* suffix = value == kSideA ? CUP_TEXT(sideA) : value == kSideB ? CUP_TEXT(sideB) : value == kWinsA ? CUP_TEXT(winsA) : CUP_TEXT(winsB);
    return PairingBase(cup, round, match) + U(suffix);
  });
}

int32_t CupInt(Cup* cup, int32_t field) { return Game_Shell_TournamentManager_GetCupInt(nullptr, cup, field, nullptr); }
void SetCup(Cup* cup, int32_t field, int32_t value) { Game_Shell_TournamentManager_SetCupInt(nullptr, cup, field, value, nullptr); }
int32_t TeamInt(Cup* cup, TeamObject* team, int32_t field) { return Game_Shell_TournamentManager_GetCupTeamInt(nullptr, cup, team, field, nullptr); }
void SetTeam(Cup* cup, TeamObject* team, int32_t field, int32_t value) {
  Game_Shell_TournamentManager_SetCupTeamInt(nullptr, cup, team, field, value, nullptr);
}

orvex_engine::ObjectList* TeamsOf(Cup* cup) { return ListOf(Checked(Checked(cup)->teams)); }
// The index counts from 0. A cup with fewer teams than its seeding asks for raises here instead of
// reading past the list.
TeamObject* TeamAt(orvex_engine::ObjectList* list, int32_t index) {
  if (index < 0 || index >= orvex_engine::Count(list)) travik::vm::Exception::RaiseArgumentOutOfRangeException("index");
  return reinterpret_cast<TeamObject*>(orvex_engine::At(list, index));
}
TeamList* NewTeamList() { return reinterpret_cast<TeamList*>(orvex_engine::NewList(CUP_TEXT(teamListClass))); }

// The wins that decide a series: more than half of its length. A length of 1 needs 1 win, 3 needs
// 2, and 5 needs 3.
int32_t Target(Cup* cup) { return Checked(cup)->seriesLength / 2 + 1; }
// Step 0 is round key 0 with four pairings; step 2 is round key 1 with two, the first round of an
// eight-team bracket.
int32_t FirstStep(Cup* cup) { return Checked(cup)->knockoutSize == 16 ? 0 : 2; }

// A null side means the slot has not been filled. The win counts belong to the sides by letter, so
// they must never be swapped without swapping the teams.
struct Pairing {
  TeamObject* a = nullptr;
  TeamObject* b = nullptr;
  int32_t winsA = 0;
  int32_t winsB = 0;
};
// A snapshot: changing the returned value alters nothing until it is written back with SetPairing.
Pairing ReadPairing(Cup* cup, int32_t round, int32_t match) {
  Pairing p;
  Game_Shell_TournamentManager_GetPairingKey(nullptr, cup, round, match, &p.a, &p.b, &p.winsA, &p.winsB, nullptr);
  return p;
}
// SetPairing leaves the history alone, so it is emptied separately; otherwise new scores would be
// appended to those of an earlier bracket.
void ClearPairing(Cup* cup, int32_t round, int32_t match) {
  Game_Shell_TournamentManager_SetPairing(nullptr, cup, round, match, nullptr, nullptr, 0, 0, nullptr);
  Game_Shell_TournamentManager_SetPairingHistory(nullptr, cup, round, match, CUP_TEXT(empty), nullptr);
}
// Goes over all 28 slots, whatever the cup's size, because the search for the player's pairings
// reads all of them too.
void ClearBracket(Cup* cup) {
  for (int32_t round = 0; round < kRoundKeys; ++round)
    for (int32_t match = 0; match < kMatchesPerKey; ++match) ClearPairing(cup, round, match);
}

// The table's scratch fields from the dictionary.
void LoadStanding(Cup* cup, TeamObject* team) {
  Checked(team);
  // These fields are working copies on the shared team object. Comparing and picking teams use
  // them, the dictionary stays authoritative, and the next table overwrites them.
  team->points = TeamInt(cup, team, kPoints);
  team->played = TeamInt(cup, team, kPlayed);
  team->won = TeamInt(cup, team, kWon);
  team->lost = TeamInt(cup, team, kLost);
  team->drawn = TeamInt(cup, team, kDrawn);
}

// Sorts and numbers the rows: each team's position change and its Position key.
TeamList* RankRows(Cup* cup, std::vector<TeamObject*> rows, TeamObject* playerTeam) {
  // Loading comes before sorting because CompareStanding reads the points from the team objects,
  // not from the dictionary. An empty row raises here.
  for (TeamObject* team : rows) LoadStanding(cup, team);
  std::sort(rows.begin(), rows.end(), [&](TeamObject* x, TeamObject* y) {
    return Game_Shell_TournamentManager_CompareStanding(nullptr, x, y, playerTeam, nullptr) < 0;
  });
  TeamList* table = NewTeamList();
  int32_t p = 1;
  for (TeamObject* team : rows) {
    const int32_t previous = TeamInt(cup, team, kPrevious);
    // Positive means the team moved up: from 5 to 2 gives +3. A previous position of 0 means none
    // was recorded, which counts as no change.
    team->positionChange = (previous != 0 ? previous : p) - p;
    // Building a table therefore also writes to the save data. RecordLeagueMatch later copies this
    // value to PreviousPosition, the base for the next change.
    SetTeam(cup, team, kPosition, p);
    orvex_engine::Add(ListOf(table), reinterpret_cast<TravikObject*>(team));
    ++p;
  }
  return table;
}

// An empty side matches no team, even when the team asked for is null as well.
bool IsSide(TeamObject* side, TeamObject* team) { return side != nullptr && SameObject(side, team); }

}  // namespace

void Game_Shell_TournamentManager_ctor(Game_Shell_TournamentManager_o* self, const MethodInfo*) {
  Game_Shell_Singleton_1_ctor_System_Object(reinterpret_cast<Game_Shell_Singleton_1_System_Object_o*>(self), nullptr);
}

void Game_Shell_TournamentManager_Start(Game_Shell_TournamentManager_o*, const MethodInfo*) { Game_Shell_TournamentManager_PrepareCups(nullptr, nullptr); }

// Builds the schedules from which the league and group rounds later look up their opponents. A
// null cup in the list raises, and the cups after it are not reached.
void Game_Shell_TournamentManager_PrepareCups(TravikObject*, const MethodInfo*) {
  Game_Shell_GameData_o* data = Checked(Game_Shell_GameData_FindCurrent(nullptr, nullptr));
  orvex_engine::ObjectList* cups = ListOf(Checked(data->Cups));
  for (int32_t i = 0; i < orvex_engine::Count(cups); ++i)
    Game_Shell_CupRules_BuildSchedule(Checked(reinterpret_cast<Cup*>(orvex_engine::At(cups, i))), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Keys.

int32_t Game_Shell_TournamentManager_GetGlobalInt(TravikObject*, int32_t field, const MethodInfo*) { return KeyGetInt(Data(), Key(FieldName(field)), 0); }
// A global value's key is the bare field name, with no cup or team in front.
void Game_Shell_TournamentManager_SetGlobalInt(TravikObject*, int32_t field, int32_t value, const MethodInfo*) { KeySetInt(Data(), Key(FieldName(field)), value); }
int32_t Game_Shell_TournamentManager_GetCupInt(TravikObject*, Cup* cup, int32_t field, const MethodInfo*) {
  // A cup without a saved stage stands in round 1; every other field starts at 0.
  return KeyGetInt(Data(), CupKey(cup, field), field == kStage ? 1 : 0);
}
void Game_Shell_TournamentManager_SetCupInt(TravikObject*, Cup* cup, int32_t field, int32_t value, const MethodInfo*) {
  KeySetInt(Data(), CupKey(cup, field), value);
}
int32_t Game_Shell_TournamentManager_GetCupTeamInt(TravikObject*, Cup* cup, TeamObject* team, int32_t field, const MethodInfo*) {
  return KeyGetInt(Data(), CupTeamKey(cup, team, field), 0);
}
void Game_Shell_TournamentManager_SetCupTeamInt(TravikObject*, Cup* cup, TeamObject* team, int32_t field, int32_t value, const MethodInfo*) {
  KeySetInt(Data(), CupTeamKey(cup, team, field), value);
}
int32_t Game_Shell_TournamentManager_GetEntryInt(TravikObject*, Entry* entry, int32_t field, const MethodInfo*) {
  return KeyGetInt(Data(), EntryKey(entry, field), 0);
}
void Game_Shell_TournamentManager_SetEntryInt(TravikObject*, Entry* entry, int32_t field, int32_t value, const MethodInfo*) {
  KeySetInt(Data(), EntryKey(entry, field), value);
}
int32_t Game_Shell_TournamentManager_GetEntryTeamInt(TravikObject*, Entry* entry, TeamObject* team, int32_t field, const MethodInfo*) {
  return KeyGetInt(Data(), EntryTeamKey(entry, team, field), 0);
}
void Game_Shell_TournamentManager_SetEntryTeamInt(TravikObject*, Entry* entry, TeamObject* team, int32_t field, int32_t value, const MethodInfo*) {
  KeySetInt(Data(), EntryTeamKey(entry, team, field), value);
}

// A saved id names the first team of the cup with it; 0, or an id no team has, is an empty side.
void Game_Shell_TournamentManager_GetPairingKey(TravikObject*, Cup* cup, int32_t round, int32_t match, TeamObject** sideA, TeamObject** sideB,
                                                int32_t* winsA, int32_t* winsB, const MethodInfo*) {
  Dict* data = Data();
  const int32_t idA = KeyGetInt(data, PairingKey(cup, round, match, kSideA), 0);
  const int32_t idB = KeyGetInt(data, PairingKey(cup, round, match, kSideB), 0);
  *winsA = KeyGetInt(data, PairingKey(cup, round, match, kWinsA), 0);
  *winsB = KeyGetInt(data, PairingKey(cup, round, match, kWinsB), 0);
  auto find = [&](int32_t id) -> TeamObject* {
    // Tested before the search, so an empty side costs no walk through the teams.
    if (id == 0) return nullptr;
    orvex_engine::ObjectList* teams = TeamsOf(cup);
    for (int32_t i = 0; i < orvex_engine::Count(teams); ++i) {
      auto* team = reinterpret_cast<TeamObject*>(orvex_engine::At(teams, i));
      // Null entries in the cup's team list are passed over rather than raising.
      if (team != nullptr && team->number == id) return team;
    }
    return nullptr;
  };
  *sideA = find(idA);
  *sideB = find(idB);
}

// Stores team numbers, with 0 for an empty side, so a team that plays in a bracket needs a number
// other than 0 to be read back. The history text is not touched.
void Game_Shell_TournamentManager_SetPairing(TravikObject*, Cup* cup, int32_t round, int32_t match, TeamObject* sideA, TeamObject* sideB,
                                             int32_t winsA, int32_t winsB, const MethodInfo*) {
  Dict* data = Data();
  KeySetInt(data, PairingKey(cup, round, match, kSideA), sideA != nullptr ? sideA->number : 0);
  KeySetInt(data, PairingKey(cup, round, match, kSideB), sideB != nullptr ? sideB->number : 0);
  KeySetInt(data, PairingKey(cup, round, match, kWinsA), winsA);
  KeySetInt(data, PairingKey(cup, round, match, kWinsB), winsB);
}

// An absent history reads as the empty text. The same base and suffix are used by the setter
// below; the two must stay alike.
TravikString* Game_Shell_TournamentManager_GetPairingHistory(TravikObject*, Cup* cup, int32_t round, int32_t match, const MethodInfo*) {
  return GetString(Data(), PairingBase(cup, round, match) + U(CUP_TEXT(history)), CUP_TEXT(empty));
}
void Game_Shell_TournamentManager_SetPairingHistory(TravikObject*, Cup* cup, int32_t round, int32_t match, TravikString* text, const MethodInfo*) {
  SetString(Data(), PairingBase(cup, round, match) + U(CUP_TEXT(history)), text);
}

// ---------------------------------------------------------------------------------------------------
// League phase.

bool Game_Shell_TournamentManager_HasGroupPhase(TravikObject*, Cup* cup, const MethodInfo*) { return Checked(cup)->groupRounds > 0; }
bool Game_Shell_TournamentManager_HasKnockoutPhase(TravikObject*, Cup* cup, const MethodInfo*) { return Checked(cup)->knockoutSize > 0; }
bool Game_Shell_TournamentManager_IsGroupPhaseOver(TravikObject*, Cup* cup, const MethodInfo*) {
  // The stage names the round to be played next, from 1. With three group rounds the phase is over
  // at stage 4; with none it is over from the start.
  return CupInt(cup, kStage) > Checked(cup)->groupRounds;
}

TeamObject* Game_Shell_TournamentManager_FindOpponent(TravikObject*, Cup* cup, TeamObject* team, bool* teamIsSideA, const MethodInfo*) {
  CallNames names;
  EnsureManager();
  // This test can do work of its own: for a cup without group rounds that has not started, it
  // seeds the bracket, so the knockout search that follows finds its pairings.
  if (Game_Shell_TournamentManager_IsCupAvailable(nullptr, cup, team, nullptr))
    return Game_Shell_TournamentManager_FindKnockoutOpponent(nullptr, cup, team, teamIsSideA, nullptr);
  if (Game_Shell_CupRules_IsTournament(nullptr, cup, nullptr))
    return Game_Shell_TournamentManager_FindGroupOpponent(nullptr, cup, team, teamIsSideA, nullptr);
  return Game_Shell_TournamentManager_FindLeagueOpponent(nullptr, cup, team, teamIsSideA, nullptr);
}

TeamObject* Game_Shell_TournamentManager_FindLeagueOpponent(TravikObject*, Cup* cup, TeamObject* team, bool* teamIsSideA, const MethodInfo*) {
  CallNames names;
  const int32_t stage = CupInt(cup, kStage);
  orvex_engine::ObjectList* teams = TeamsOf(cup);
  const int32_t n = orvex_engine::Count(teams);
  int32_t index = 0;
  for (int32_t i = 0; i < n; ++i)
    if (SameObject(orvex_engine::At(teams, i), team)) {
      index = i;
      break;
    }
  // An odd number of teams is rounded up, as one team sits out each round: five teams are
  // scheduled as six.
  const int32_t m = n + n % 2;
  // A full cycle has m - 1 rounds, and later stages are wrapped back into it: with four teams
  // stage 4 repeats round 1, and stage 7 does too. The test on m keeps an empty list from looping
  // for ever. The side is taken from the unwrapped stage; since m - 1 is odd, it changes when a
  // meeting is repeated.
  int32_t s = stage;
  while (m > 1 && s >= m) s -= m - 1;
  *teamIsSideA = stage % 2 == 0;
  // The schedule counts rounds from 0, hence s - 1. A negative entry means the team has no match
  // in this round.
  const int32_t opponent = Game_Shell_CupRules_GetScheduleEntry(cup, s - 1, index, nullptr);
  return opponent < 0 ? nullptr : TeamAt(teams, opponent);
}

TeamObject* Game_Shell_TournamentManager_FindGroupOpponent(TravikObject*, Cup* cup, TeamObject* team, bool* teamIsSideA, const MethodInfo*) {
  CallNames names;
  const int32_t stage = CupInt(cup, kStage);
  int32_t group = 0;
  int32_t position = 0;
  // The position inside the group matters as much as the group: the schedule is written in
  // positions 0 to 3 and shared by all groups.
  for (int32_t g = 0; g < Checked(Checked(cup)->groups)->groupCount; ++g)
    for (int32_t k = 0; k < 4; ++k)
      if (IsSide(Game_Shell_CupRules_GetGroupMember(cup, g, k, nullptr), team)) {
        group = g;
        position = k;
      }
  *teamIsSideA = stage % 2 == 0;
  // Unlike the league lookup, the stage is not wrapped here, so the schedule needs an entry for
  // each group round.
  const int32_t opponent = Game_Shell_CupRules_GetScheduleEntry(cup, stage - 1, position, nullptr);
  return opponent < 0 ? nullptr : Game_Shell_CupRules_GetGroupMember(cup, group, opponent, nullptr);
}

// The last hit in step order: the latest pairing the team took part in.
TeamObject* Game_Shell_TournamentManager_FindKnockoutOpponent(TravikObject*, Cup* cup, TeamObject* team, bool* teamIsSideA, const MethodInfo*) {
  CallNames names;
  // Null is returned both for a team in no pairing and for one whose latest pairing still has an
  // empty other side.
  TeamObject* found = nullptr;
  *teamIsSideA = false;
  for (int32_t step = FirstStep(cup); step < kRoundKeys; ++step)
    for (int32_t match = 0; match < kStepMatches[step]; ++match) {
      const Pairing p = ReadPairing(cup, kStepKeys[step], match);
      // The search goes on after a hit: a team that won its first round is found there first, and
      // the later pairing then replaces that answer.
      if (IsSide(p.a, team)) {
        found = p.b;
        *teamIsSideA = true;
      } else if (IsSide(p.b, team)) {
        found = p.a;
        *teamIsSideA = false;
      }
    }
  return found;
}

namespace {

// One pairing of a league or group round: a team not yet played this round meets its scheduled opponent,
// and both count as played.
void PlayRoundMatch(Cup* cup, TeamObject* playerTeam, int32_t result, TeamObject* team, std::vector<bool>& played) {
  // The number becomes an index into `played`, which has exactly kTeamIdLimit flags.
  if (team->number < 0 || team->number >= kTeamIdLimit) travik::vm::Exception::RaiseIndexOutOfRangeException();
  if (played[team->number]) return;
  bool sideA = false;
  TeamObject* opponent = Game_Shell_TournamentManager_FindOpponent(nullptr, cup, team, &sideA, nullptr);
  // A team without an opponent sits this round out: it is not marked and none of its values
  // change.
  if (opponent == nullptr) return;
  if (opponent->number < 0 || opponent->number >= kTeamIdLimit) travik::vm::Exception::RaiseIndexOutOfRangeException();
  // Marking both teams keeps the match from being recorded a second time when the loop reaches the
  // opponent.
  played[team->number] = true;
  played[opponent->number] = true;
  Game_Shell_TournamentManager_RecordLeagueMatch(nullptr, cup, playerTeam, result, team, opponent, nullptr);
}

}  // namespace

void Game_Shell_TournamentManager_PlayLeagueRound(TravikObject*, Cup* cup, TeamObject* playerTeam, int32_t result, const MethodInfo*) {
  CallNames names;
  const int32_t stage = CupInt(cup, kStage);
  std::vector<bool> played(kTeamIdLimit, false);
  orvex_engine::ObjectList* teams = TeamsOf(cup);
  for (int32_t i = 0; i < orvex_engine::Count(teams); ++i) {
    PlayRoundMatch(cup, playerTeam, result, Checked(reinterpret_cast<TeamObject*>(orvex_engine::At(teams, i))), played);
  }
  // The stage is raised after the loop. FindOpponent reads it from the save data, so raising it
  // earlier would give the remaining teams opponents from the next round.
  SetCup(cup, kStage, stage + 1);
}

// An empty position of a group is a null-reference error.
void Game_Shell_TournamentManager_PlayGroupRound(TravikObject*, Cup* cup, TeamObject* playerTeam, int32_t result, const MethodInfo*) {
  CallNames names;
  const int32_t stage = CupInt(cup, kStage);
  std::vector<bool> played(kTeamIdLimit, false);
  for (int32_t g = 0; g < Checked(Checked(cup)->groups)->groupCount; ++g)
    for (int32_t k = 0; k < 4; ++k) {
      PlayRoundMatch(cup, playerTeam, result, Checked(Game_Shell_CupRules_GetGroupMember(cup, g, k, nullptr)), played);
    }
  // As in the league round, this waits until all groups have played, because the opponent lookup
  // depends on the stage.
  SetCup(cup, kStage, stage + 1);
}

void Game_Shell_TournamentManager_RecordLeagueMatch(TravikObject*, Cup* cup, TeamObject* playerTeam, int32_t result, TeamObject* a, TeamObject* b,
                                                    const MethodInfo*) {
  CallNames names;
  Checked(a);
  Checked(b);
  // In all these pairs index 0 belongs to team a and index 1 to team b, matching the values of
  // `winner`.
  int32_t points[2] = {TeamInt(cup, a, kPoints), TeamInt(cup, b, kPoints)};
  int32_t played[2] = {TeamInt(cup, a, kPlayed), TeamInt(cup, b, kPlayed)};
  int32_t won[2] = {TeamInt(cup, a, kWon), TeamInt(cup, b, kWon)};
  int32_t lost[2] = {TeamInt(cup, a, kLost), TeamInt(cup, b, kLost)};
  int32_t drawn[2] = {TeamInt(cup, a, kDrawn), TeamInt(cup, b, kDrawn)};
  const bool playerA = SameObject(a, playerTeam);
  const bool playerB = SameObject(b, playerTeam);
  int winner = -1;  // 0 A, 1 B, -1 a draw
  // The result is seen from the player's side: 0 is a draw, 1 a win, and any other value a loss.
  // It is ignored when the player's team is not in this match.
  if ((playerA || playerB) && result == 0) {
    winner = -1;
  } else if (playerA) {
    winner = result == 1 ? 0 : 1;
  } else if (playerB) {
    winner = result == 1 ? 1 : 0;
  } else {
    // Matches between other teams are drawn by lot, weighted by strength.
    const float u = OrvexEngine_Random_get_value(nullptr, nullptr);
    const float v = OrvexEngine_Random_get_value(nullptr, nullptr);
    const float strengthA = static_cast<float>(a->strength);
    const float strengthB = static_cast<float>(b->strength);
    // strengthB is in both sums and cancels out, so u x strengthA is compared with v x strengthB.
    // With strengths 80 and 60 and both draws at 0.5, the sums are 100 and 90: a gap of 10 is
    // within the margin of 15, so the match is a draw.
    const float x = u * strengthA + strengthB;
    const float y = strengthB + v * strengthB;
    if (x - y > 15.0f) winner = 0;
    else if (y - x > 15.0f) winner = 1;
  }
  // A draw gives one point to each side, a win three to the winner and none to the loser.
  if (winner < 0) {
    for (int side = 0; side < 2; ++side) {
      points[side] += 1;
      drawn[side] += 1;
    }
  } else {
    points[winner] += 3;
    won[winner] += 1;
    lost[1 - winner] += 1;
  }
  played[0] += 1;
  played[1] += 1;
  TeamObject* sides[2] = {a, b};
  for (int side = 0; side < 2; ++side) SetTeam(cup, sides[side], kPlayed, played[side]);
  for (int side = 0; side < 2; ++side) SetTeam(cup, sides[side], kPoints, points[side]);
  for (int side = 0; side < 2; ++side) SetTeam(cup, sides[side], kWon, won[side]);
  for (int side = 0; side < 2; ++side) SetTeam(cup, sides[side], kLost, lost[side]);
  for (int side = 0; side < 2; ++side) SetTeam(cup, sides[side], kDrawn, drawn[side]);
  // Position still holds the rank from the last table built, so saving it as PreviousPosition lets
  // the next table show how far the team has moved.
  for (int side = 0; side < 2; ++side) SetTeam(cup, sides[side], kPrevious, TeamInt(cup, sides[side], kPosition));
}

// ---------------------------------------------------------------------------------------------------
// Tables.

TeamList* Game_Shell_TournamentManager_GetLeagueTable(TravikObject*, Cup* cup, TeamObject* playerTeam, const MethodInfo*) {
  CallNames names;
  orvex_engine::ObjectList* teams = TeamsOf(cup);
  std::vector<TeamObject*> rows;
  // The rows are gathered in a separate vector, so sorting them leaves the cup's own team order,
  // on which the schedule's indexes rely, unchanged.
  for (int32_t i = 0; i < orvex_engine::Count(teams); ++i) rows.push_back(reinterpret_cast<TeamObject*>(orvex_engine::At(teams, i)));
  return RankRows(cup, rows, playerTeam);
}

TeamList* Game_Shell_TournamentManager_GetGroupTable(TravikObject*, Cup* cup, TeamObject* playerTeam, int32_t group, const MethodInfo*) {
  CallNames names;
  std::vector<TeamObject*> rows;
  // Groups are ranked on their own, so the positions saved by this run from 1 to 4.
  for (int32_t k = 0; k < 4; ++k) rows.push_back(Game_Shell_CupRules_GetGroupMember(cup, group, k, nullptr));
  return RankRows(cup, rows, playerTeam);
}

TeamList* Game_Shell_TournamentManager_GetAllGroupTables(TravikObject*, Cup* cup, TeamObject* playerTeam, int32_t* playerGroup, const MethodInfo*) {
  CallNames names;
  *playerGroup = -1;
  TeamList* all = NewTeamList();
  // Appends the groups in order, each best first, which gives the flat layout GetGroupTeamAt
  // computes its index from. The player's group stays -1 if the team is in none.
  for (int32_t g = 0; g < Checked(Checked(cup)->groups)->groupCount; ++g) {
    orvex_engine::ObjectList* table = ListOf(Game_Shell_TournamentManager_GetGroupTable(nullptr, cup, playerTeam, g, nullptr));
    for (int32_t i = 0; i < orvex_engine::Count(table); ++i) {
      if (IsSide(reinterpret_cast<TeamObject*>(orvex_engine::At(table, i)), playerTeam)) *playerGroup = g;
      orvex_engine::Add(ListOf(all), orvex_engine::At(table, i));
    }
  }
  return all;
}

// More points first; on equal points the player's team first, then names in ascending order.
int32_t Game_Shell_TournamentManager_CompareStanding(TravikObject*, TeamObject* x, TeamObject* y, TeamObject* playerTeam, const MethodInfo*) {
  Checked(x);
  Checked(y);
  // One point weighs 10, more than the 5 for the player's team and the 1 for the name together.
  // With 7 against 6 points the value is -10, and even if y is the player's team it rises to -4 at
  // most, so x stays ahead.
  int32_t value = 10 * (y->points - x->points);
  // The player's team is recognised by its number here, not by object identity.
  if (playerTeam != nullptr && x->number == playerTeam->number) value -= 5;
  if (playerTeam != nullptr && y->number == playerTeam->number) value += 5;
  value += U(x->displayName) < U(y->displayName) ? -1 : 1;
  return value;
}

// ---------------------------------------------------------------------------------------------------
// Awards and the total score.

void Game_Shell_TournamentManager_InsertBestAward(TravikObject*, int32_t b1, int32_t b2, int32_t b3, int32_t v, int32_t* n1, int32_t* n2, int32_t* n3,
                                                  const MethodInfo*) {
  // Keeps the three best values in falling order, with 0 as a free place. Adding 2 to 3, 1, 0
  // gives 3, 2, 1. An equal value goes below the one already there: adding 3 to 3, 0, 0 gives 3,
  // 3, 0.
  if (b1 == 0 || b1 < v) {
    *n1 = v, *n2 = b1, *n3 = b2;
  } else if (b2 == 0 || b2 < v) {
    *n1 = b1, *n2 = v, *n3 = b2;
  } else if (b3 == 0 || b3 < v) {
    *n1 = b1, *n2 = b2, *n3 = v;
  } else {
    *n1 = b1, *n2 = b2, *n3 = b3;
  }
}

namespace {

// Shared by cups and entries; the three callables decide which keys are read, written and counted
// up.
template <class Get, class Set, class Count>
void RecordAward(int32_t award, Get get, Set set, Count count) {
  int32_t best[3];
  // All three old values are read before the first is written, as the new ones may shift down by a
  // place.
  Game_Shell_TournamentManager_InsertBestAward(nullptr, get(kBest1), get(kBest2), get(kBest3), award, &best[0], &best[1], &best[2], nullptr);
  set(kBest1, best[0]);
  set(kBest2, best[1]);
  set(kBest3, best[2]);
  // A higher award is better: 3 is for first place, 2 for second, 1 for third. Other values count
  // nowhere.
  if (award == 3) count(kTop);
  else if (award == 2) count(kSecond);
  else if (award == 1) count(kThird);
  Save();
}

}  // namespace

// The best awards are kept per team, while the counters belong to the cup and add up over all
// teams it was played with.
void Game_Shell_TournamentManager_RecordCupResult(TravikObject*, Cup* cup, TeamObject* team, int32_t award, const MethodInfo*) {
  CallNames names;
  RecordAward(
      award, [&](int32_t f) { return TeamInt(cup, team, f); }, [&](int32_t f, int32_t v) { SetTeam(cup, team, f, v); },
      [&](int32_t f) { SetCup(cup, f, CupInt(cup, f) + 1); });
}

// The same bookkeeping as for a cup, stored under the entry's key instead.
void Game_Shell_TournamentManager_RecordBestResults(TravikObject*, Entry* entry, TeamObject* team, int32_t award, const MethodInfo*) {
  RecordAward(
      award, [&](int32_t f) { return Game_Shell_TournamentManager_GetEntryTeamInt(nullptr, entry, team, f, nullptr); },
      [&](int32_t f, int32_t v) { Game_Shell_TournamentManager_SetEntryTeamInt(nullptr, entry, team, f, v, nullptr); },
      [&](int32_t f) {
        Game_Shell_TournamentManager_SetEntryInt(nullptr, entry, f, Game_Shell_TournamentManager_GetEntryInt(nullptr, entry, f, nullptr) + 1, nullptr);
      });
}

void Game_Shell_TournamentManager_RecordMatchScore(TravikObject*, TeamObject* own, TeamObject* opponent, int32_t goalDifference, int32_t difficulty,
                                                   const MethodInfo*) {
  Checked(own);
  Checked(opponent);
  // Each call counts as a won match, whatever the goal difference, so it is meant to be reached
  // for wins alone.
  const int32_t wins = Game_Shell_TournamentManager_GetGlobalInt(nullptr, kMatchesWon, nullptr);
  Game_Shell_TournamentManager_SetGlobalInt(nullptr, kMatchesWon, wins + 1, nullptr);
  // The count was read before it was raised, so 0 means this is the very first win and the
  // achievement is reported once.
  if (wins == 0) Game_Shell_GameCenterFacade_ReportAchievementComplete(nullptr, CUP_TEXT(firstWinAchievement), nullptr);
  // Wrapping 32-bit arithmetic, as the scripts' integers.
  const uint32_t ratings = static_cast<uint32_t>(opponent->rating1) + static_cast<uint32_t>(opponent->rating2) + static_cast<uint32_t>(opponent->rating3) -
                           (static_cast<uint32_t>(own->rating1) + static_cast<uint32_t>(own->rating2) + static_cast<uint32_t>(own->rating3));
  // A stronger opponent raises the gain. A goal difference of 2, rating sums of 240 against 210
  // and difficulty 1 give (20 + 30 + 200) x 2 = 500.
  const uint32_t gain = (10u * static_cast<uint32_t>(goalDifference) + ratings + 200u) * (static_cast<uint32_t>(difficulty) + 1u);
  const int32_t total = static_cast<int32_t>(static_cast<uint32_t>(Game_Shell_TournamentManager_GetGlobalInt(nullptr, kTotalScore, nullptr)) + gain);
  Game_Shell_TournamentManager_SetGlobalInt(nullptr, kTotalScore, total, nullptr);
  // The new total is saved before it is reported, so it is kept whatever the report does.
  Save();
  Game_Shell_GameCenterFacade_ReportScore(nullptr, total, CUP_TEXT(totalScoreBoard), nullptr);
}

void Game_Shell_TournamentManager_GetCupBestAwards(TravikObject*, Cup* cup, TeamObject* team, int32_t* first, int32_t* second, int32_t* third,
                                                   const MethodInfo*) {
  *first = TeamInt(cup, team, kBest1);
  *second = TeamInt(cup, team, kBest2);
  *third = TeamInt(cup, team, kBest3);
}
void Game_Shell_TournamentManager_GetCupAwardCounts(TravikObject*, Cup* cup, int32_t* top, int32_t* second, int32_t* third, const MethodInfo*) {
  *top = CupInt(cup, kTop);
  *second = CupInt(cup, kSecond);
  *third = CupInt(cup, kThird);
}
void Game_Shell_TournamentManager_GetEntryBestAwards(TravikObject*, Entry* entry, TeamObject* team, int32_t* first, int32_t* second, int32_t* third,
                                                     const MethodInfo*) {
  *first = Game_Shell_TournamentManager_GetEntryTeamInt(nullptr, entry, team, kBest1, nullptr);
  *second = Game_Shell_TournamentManager_GetEntryTeamInt(nullptr, entry, team, kBest2, nullptr);
  *third = Game_Shell_TournamentManager_GetEntryTeamInt(nullptr, entry, team, kBest3, nullptr);
}
void Game_Shell_TournamentManager_GetEntryAwardCounts(TravikObject*, Entry* entry, int32_t* top, int32_t* second, int32_t* third, const MethodInfo*) {
  *top = Game_Shell_TournamentManager_GetEntryInt(nullptr, entry, kTop, nullptr);
  *second = Game_Shell_TournamentManager_GetEntryInt(nullptr, entry, kSecond, nullptr);
  *third = Game_Shell_TournamentManager_GetEntryInt(nullptr, entry, kThird, nullptr);
}

// The final loses its teams and wins (its history stays); every other pairing waits for the next seeding.
void Game_Shell_TournamentManager_ResetCup(TravikObject*, Cup* cup, const MethodInfo*) {
  CallNames names;
  // Awards and their counters are left alone: this clears the running season, not the cup's
  // record.
  SetCup(cup, kStage, 1);
  SetCup(cup, kFinal, 0);
  SetCup(cup, kKnockoutRounds, 0);
  SetCup(cup, kQualified, 0);
  // A cup without group rounds is judged finished by the final's win counts, so these have to be
  // cleared for it to count as running again.
  Game_Shell_TournamentManager_SetPairing(nullptr, cup, kFinalKey, 0, nullptr, nullptr, 0, 0, nullptr);
  orvex_engine::ObjectList* teams = TeamsOf(cup);
  for (int32_t i = 0; i < orvex_engine::Count(teams); ++i) {
    auto* team = reinterpret_cast<TeamObject*>(orvex_engine::At(teams, i));
    for (int32_t field : {kPoints, kPlayed, kWon, kDrawn, kLost, kPosition, kPrevious}) SetTeam(cup, team, field, 0);
  }
}

// ---------------------------------------------------------------------------------------------------
// Match entry and the knockout.

void Game_Shell_TournamentManager_BuildBracket(TravikObject*, Cup* cup, TeamObject* playerTeam, TeamObject* opponent, int32_t result, int32_t playerGoals,
                                               int32_t opponentGoals, const MethodInfo*) {
  // Enters one result of the player and moves the cup on. Before the knockout this plays a whole
  // round, and after the last round it ranks the teams and seeds the bracket; in the knockout it
  // plays the next games and, at the end, stores the placement.
  CallNames names;
  EnsureManager();
  Checked(cup);
  int32_t stage = CupInt(cup, kStage);
  if (stage == 0) {
    SetCup(cup, kStage, 1);
    stage = 1;
  }
  // A cup without a knockout has nothing left to play once its rounds are over; then only the save
  // at the end runs.
  if (!(stage > cup->groupRounds && cup->knockoutSize == 0)) {
    if (Game_Shell_TournamentManager_IsCupAvailable(nullptr, cup, playerTeam, nullptr)) {
      // Uses the stage read before IsCupAvailable. If that call has just seeded the bracket and
      // saved stage 2, this writes 2 again rather than counting the seeding as a round.
      SetCup(cup, kStage, stage + 1);
      Game_Shell_TournamentManager_AdvanceRound(nullptr, cup, playerTeam, opponent, result, false, playerGoals, opponentGoals, nullptr);
      if (Game_Shell_TournamentManager_IsKnockoutOver(nullptr, cup, nullptr)) {
        int32_t placement = 0;
        // The call returns the number of pairings the player had, which is stored as the rounds
        // reached, and delivers the placement through the pointer, so the next line must follow
        // it.
        SetCup(cup, kKnockoutRounds, Game_Shell_TournamentManager_GetKnockoutPlacement(nullptr, cup, playerTeam, &placement, nullptr));
        SetCup(cup, kFinal, placement);
        // Turns a place into an award: 4 - 1 = 3 for first place, 4 - 3 = 1 for third.
        if (placement >= 1 && placement <= 3) Game_Shell_TournamentManager_RecordCupResult(nullptr, cup, playerTeam, 4 - placement, nullptr);
      }
    } else {
      if (Game_Shell_CupRules_IsTournament(nullptr, cup, nullptr))
        Game_Shell_TournamentManager_PlayGroupRound(nullptr, cup, playerTeam, result, nullptr);
      else
        Game_Shell_TournamentManager_PlayLeagueRound(nullptr, cup, playerTeam, result, nullptr);
      bool sideA = false;
      // The stage has already moved on. If the player's team sits out the new round, the round is
      // played at once through a nested call; its result of 0 touches no match, since the player
      // has none.
      if (CupInt(cup, kStage) <= cup->groupRounds && Game_Shell_TournamentManager_FindOpponent(nullptr, cup, playerTeam, &sideA, nullptr) == nullptr)
        Game_Shell_TournamentManager_BuildBracket(nullptr, cup, playerTeam, opponent, 0, 0, 0, nullptr);
      // The stage is read again because the nested call may have advanced it. When that call has
      // seeded a knockout, the stage is already one further and this block is skipped.
      if (CupInt(cup, kStage) == cup->groupRounds + 1) {
        orvex_engine::ObjectList* table;
        if (Game_Shell_CupRules_IsTournament(nullptr, cup, nullptr)) {
          int32_t group = -1;
          // Called to learn which group the player is in; the combined list itself is not used
          // here.
          Game_Shell_TournamentManager_GetAllGroupTables(nullptr, cup, playerTeam, &group, nullptr);
          table = ListOf(Game_Shell_TournamentManager_GetGroupTable(nullptr, cup, playerTeam, group, nullptr));
        } else {
          table = ListOf(Game_Shell_TournamentManager_GetLeagueTable(nullptr, cup, playerTeam, nullptr));
        }
        // One past the last row stands for a team that is not in the table.
        int32_t position = orvex_engine::Count(table) + 1;
        for (int32_t i = 0; i < orvex_engine::Count(table); ++i)
          if (IsSide(reinterpret_cast<TeamObject*>(orvex_engine::At(table, i)), playerTeam)) {
            position = i + 1;
            break;
          }
        // Provisional for a cup with a knockout: the placement replaces it if the player plays the
        // knockout to its end.
        SetCup(cup, kFinal, position);
        if (cup->knockoutSize >= 1) {
          if (Game_Shell_CupRules_IsTournament(nullptr, cup, nullptr))
            Game_Shell_TournamentManager_SeedKnockoutFromGroups(nullptr, cup, playerTeam, nullptr);
          else
            Game_Shell_TournamentManager_SeedKnockoutFromTable(nullptr, cup, playerTeam, nullptr);
          bool qualified = false;
          // Reads the freshly seeded bracket back, which works the same for both kinds of seeding.
          for (int32_t round = 0; round < kRoundKeys; ++round)
            for (int32_t match = 0; match < kMatchesPerKey; ++match) {
              const Pairing p = ReadPairing(cup, round, match);
              if (IsSide(p.a, playerTeam) || IsSide(p.b, playerTeam)) qualified = true;
            }
          SetCup(cup, kQualified, qualified ? 1 : 0);
          // One step beyond the value tested above, so the table is not closed and the bracket not
          // seeded a second time.
          SetCup(cup, kStage, cup->groupRounds + 2);
          // With the player out, this plays the entire knockout among the other teams at once.
          if (!qualified) Game_Shell_TournamentManager_AdvanceRound(nullptr, cup, playerTeam, opponent, 0, true, 0, 0, nullptr);
        } else if (position >= 1 && position <= 3) {
          Game_Shell_TournamentManager_RecordCupResult(nullptr, cup, playerTeam, 4 - position, nullptr);
        }
      }
    }
  }
  Save();
}

// Not a pure query: it may start a cup that consists of a knockout alone.
bool Game_Shell_TournamentManager_IsCupAvailable(TravikObject*, Cup* cup, TeamObject* playerTeam, const MethodInfo*) {
  CallNames names;
  Checked(cup);
  int32_t stage = CupInt(cup, kStage);
  if (stage <= 1 && cup->groupRounds == 0 && cup->knockoutSize >= 1) {
    // Stage 2 marks the bracket as seeded. Without it, the next call would seed again and wipe the
    // games already played.
    SetCup(cup, kStage, 2);
    Game_Shell_TournamentManager_SeedKnockoutFromTable(nullptr, cup, playerTeam, nullptr);
    stage = 2;
  }
  return stage > cup->groupRounds && cup->knockoutSize > 0;
}

// Plays at most one game in each open pairing, and fills the next pairings when no game is open. A
// return value other than 0 tells the calling loop to go on; with the player out, that covers
// filling pairings up to and including the final.
int32_t Game_Shell_TournamentManager_AdvanceRound(TravikObject*, Cup* cup, TeamObject* playerTeam, TeamObject* opponent, int32_t result, bool playerOut,
                                                  int32_t playerGoals, int32_t opponentGoals, const MethodInfo*) {
  CallNames names;
  const int32_t target = Target(cup);
  int32_t games = 0;
  bool playerWon = false;
  bool out = playerOut;
  for (int32_t step = FirstStep(cup); step < kRoundKeys; ++step)
    for (int32_t match = 0; match < kStepMatches[step]; ++match) {
      const int32_t round = kStepKeys[step];
      Pairing p = ReadPairing(cup, round, match);
      // Passes over pairings that still wait for a team and those already decided.
      if (p.a == nullptr || p.b == nullptr || p.winsA >= target || p.winsB >= target) continue;
      int32_t goalsA = 0;
      int32_t goalsB = 0;
      // Here a result other than 1 counts as the opponent's win, a draw included, because each
      // game has to bring one side closer to the target.
      if (IsSide(p.a, playerTeam)) {
        (result == 1 ? p.winsA : p.winsB) += 1;
        goalsA = playerGoals;
        goalsB = opponentGoals;
      } else if (IsSide(p.b, playerTeam)) {
        (result == 1 ? p.winsB : p.winsA) += 1;
        goalsA = opponentGoals;
        goalsB = playerGoals;
      } else {
        // The other teams' games are decided by two draws weighted with strength, and they cannot
        // end level.
        const float u = OrvexEngine_Random_get_value(nullptr, nullptr);
        const float v = OrvexEngine_Random_get_value(nullptr, nullptr);
        const bool aWins = u * static_cast<float>(p.a->strength) > v * static_cast<float>(p.b->strength);
        // The winner's goals are the loser's plus a second draw that starts at 1, so the score
        // always agrees with the win just given.
        const int32_t loser = OrvexEngine_Random_Range_Int(nullptr, 0, 2, nullptr);
        const int32_t winner = loser + OrvexEngine_Random_Range_Int(nullptr, 1, 3, nullptr);
        (aWins ? p.winsA : p.winsB) += 1;
        goalsA = aWins ? winner : loser;
        goalsB = aWins ? loser : winner;
      }
      Game_Shell_TournamentManager_SetPairing(nullptr, cup, round, match, p.a, p.b, p.winsA, p.winsB, nullptr);
      // The history lists the games in playing order, side A's goals first. The list separator is
      // added only when an earlier game exists, so the text never starts with one.
      Units history = U(Game_Shell_TournamentManager_GetPairingHistory(nullptr, cup, round, match, nullptr));
      if (!history.empty()) history += U(CUP_TEXT(listSeparator));
      history += U(goalsA) + U(CUP_TEXT(scoreSeparator)) + U(goalsB);
      Game_Shell_TournamentManager_SetPairingHistory(nullptr, cup, round, match, S(history), nullptr);
      ++games;
      // A game adds a single win to a pairing that was below the target, so the target is met
      // exactly and never skipped.
      if (p.winsA == target || p.winsB == target) {
        TeamObject* winnerTeam = p.winsA == target ? p.a : p.b;
        TeamObject* loserTeam = p.winsA == target ? p.b : p.a;
        if (IsSide(winnerTeam, playerTeam)) playerWon = true;
        if (IsSide(loserTeam, playerTeam)) out = true;
      }
    }
  if (games > 0 && out) {
    // Nothing is left for the player to decide, so the remaining rounds are played to the end. The
    // loop stops once the final is decided: no game is open, and no pairing is left to fill.
    while (Game_Shell_TournamentManager_AdvanceRound(nullptr, cup, playerTeam, opponent, 0, true, 0, 0, nullptr) != 0) {
    }
  } else if (games > 0 && playerWon) {
    // Lets the other pairings of the round finish. The player's own pairing is decided, so the
    // result 0 passed here is not applied to it. The last call fills the next pairings and returns
    // 0, leaving the player's next match open.
    while (Game_Shell_TournamentManager_AdvanceRound(nullptr, cup, playerTeam, opponent, 0, false, 0, 0, nullptr) != 0) {
    }
  }
  if (games > 0) return games;
  // Reached only when no game was open, so winners move up after their whole round is complete.
  const int32_t moved = Game_Shell_TournamentManager_AdvanceWinners(nullptr, cup, nullptr);
  // While the player is still in, filling the next pairings returns 0 and stops the loop, so that
  // the player's next match waits for a real result.
  return out && moved == 1 ? 1 : 0;
}

int32_t Game_Shell_TournamentManager_AdvanceWinners(TravikObject*, Cup* cup, const MethodInfo*) {
  CallNames names;
  // A row names two source pairings and the target: {0, 0, 0, 1, 1, 0} sends the winners of
  // matches 0 and 1 of key 0 to key 1, match 0. The final's row must stay last, because its
  // outcome is the one returned.
  static constexpr int32_t kMoves[7][6] = {{0, 0, 0, 1, 1, 0}, {0, 2, 0, 3, 1, 1}, {6, 0, 6, 1, 5, 0}, {6, 2, 6, 3, 5, 1},
                                           {1, 0, 1, 1, 2, 0}, {5, 0, 5, 1, 4, 0}, {2, 0, 4, 0, 3, 0}};
  int32_t last = 0;
  for (const auto& move : kMoves)
    last = Game_Shell_TournamentManager_FillPairingFromWinners(nullptr, cup, move[0], move[1], move[2], move[3], move[4], move[5], nullptr);
  return last;
}

int32_t Game_Shell_TournamentManager_FillPairingFromWinners(TravikObject*, Cup* cup, int32_t roundA, int32_t matchA, int32_t roundB, int32_t matchB,
                                                            int32_t roundTo, int32_t matchTo, const MethodInfo*) {
  CallNames names;
  const Pairing to = ReadPairing(cup, roundTo, matchTo);
  // A filled target is left alone; writing it again would reset the wins of a series already under
  // way.
  if (to.a != nullptr || to.b != nullptr) return 0;
  const int32_t target = Target(cup);
  auto winner = [&](const Pairing& p) -> TeamObject* {
    if (p.winsA == target) return p.a;
    if (p.winsB == target) return p.b;
    return nullptr;
  };
  TeamObject* first = winner(ReadPairing(cup, roundA, matchA));
  TeamObject* second = winner(ReadPairing(cup, roundB, matchB));
  // Both winners are needed, so this never writes a half-filled pairing.
  if (first != nullptr && second != nullptr) {
    Game_Shell_TournamentManager_SetPairing(nullptr, cup, roundTo, matchTo, first, second, 0, 0, nullptr);
    Game_Shell_TournamentManager_SetPairingHistory(nullptr, cup, roundTo, matchTo, CUP_TEXT(empty), nullptr);
  }
  // 1 says that the target was still open, not that it has been filled: it is also returned while
  // a source is undecided.
  return 1;
}

bool Game_Shell_TournamentManager_IsPlayerInKnockout(TravikObject*, Cup* cup, const MethodInfo*) {
  CallNames names;
  // A cup without group rounds takes the player straight into the bracket and has no use for the
  // Qualified value.
  return Checked(cup)->groupRounds < 1 || CupInt(cup, kQualified) != 0;
}

bool Game_Shell_TournamentManager_IsKnockoutOver(TravikObject*, Cup* cup, const MethodInfo*) {
  CallNames names;
  // Also true while the league phase is still running, since Qualified is 0 until the seeding.
  // IsCupOver therefore tests the league phase as well.
  if (Checked(cup)->knockoutSize == 0 || !Game_Shell_TournamentManager_IsPlayerInKnockout(nullptr, cup, nullptr)) return true;
  const Pairing final = ReadPairing(cup, kFinalKey, 0);
  const int32_t target = Target(cup);
  return final.winsA == target || final.winsB == target;
}

bool Game_Shell_TournamentManager_IsCupOver(TravikObject*, Cup* cup, const MethodInfo*) {
  CallNames names;
  return Game_Shell_TournamentManager_IsGroupPhaseOver(nullptr, cup, nullptr) && Game_Shell_TournamentManager_IsKnockoutOver(nullptr, cup, nullptr);
}

// Returns how many pairings the player's team took part in; the placement stays 999 when it is out
// before the last four or nothing relevant is decided.
int32_t Game_Shell_TournamentManager_GetKnockoutPlacement(TravikObject*, Cup* cup, TeamObject* playerTeam, int32_t* placement, const MethodInfo*) {
  CallNames names;
  *placement = 999;
  int32_t pairings = 0;
  const int32_t target = Target(cup);
  for (int32_t round = 0; round < kRoundKeys; ++round)
    for (int32_t match = 0; match < kMatchesPerKey; ++match) {
      const Pairing p = ReadPairing(cup, round, match);
      const bool onA = IsSide(p.a, playerTeam);
      const bool onB = IsSide(p.b, playerTeam);
      if (!onA && !onB) continue;
      ++pairings;
      const bool decided = p.winsA == target || p.winsB == target;
      if (!decided) continue;
      const int32_t own = onA ? p.winsA : p.winsB;
      const int32_t other = onA ? p.winsB : p.winsA;
      // Keys are visited in number order, so the final (3) comes between the two semi-finals (2
      // and 4). A place from the final overwrites the 3 set at key 2, while at key 4 the test for
      // 999 keeps it: a team that wins at key 4 and loses the final stays second.
      if (round == kFinalKey) {
        if (own > other) *placement = 1;
        else if (own < other) *placement = 2;
      } else if ((round == 2 || round == 4) && *placement == 999) {
        *placement = 3;
      }
    }
  return pairings;
}

int32_t Game_Shell_TournamentManager_GetFinalPosition(TravikObject*, Cup* cup, const MethodInfo*) { return CupInt(cup, kFinal); }
int32_t Game_Shell_TournamentManager_GetKnockoutRounds(TravikObject*, Cup* cup, const MethodInfo*) { return CupInt(cup, kKnockoutRounds); }

// Returns the stored final position and delivers the matching text through the pointer.
int32_t Game_Shell_TournamentManager_GetCupResultText(TravikObject*, Cup* cup, TravikString** text, const MethodInfo*) {
  CallNames names;
  Checked(cup);
  const int32_t p = CupInt(cup, kFinal);
  const bool tournament = Game_Shell_CupRules_IsTournament(nullptr, cup, nullptr);
  const bool inKnockout = Game_Shell_TournamentManager_IsPlayerInKnockout(nullptr, cup, nullptr);
  Units out;
  // For a tournament the stored position of a player who missed the knockout is only a rank within
  // the group, so it must not be shown as one of the top places.
  if (p >= 1 && p <= 3 && (!tournament || inKnockout)) {
    TravikString* places[3] = {CUP_TEXT(place1), CUP_TEXT(place2), CUP_TEXT(place3)};
    out = U(CUP_TEXT(placePrefix)) + U(places[p - 1]);
  } else if (cup->knockoutSize <= 0) {
    out = U(CUP_TEXT(positionPrefix)) + U(p);
  } else if (!inKnockout) {
    out = U(CUP_TEXT(notQualified));
    // For a league the position in the full table means something, so it is added to the text.
    if (!tournament) out += U(CUP_TEXT(notQualifiedSeparator)) + U(p);
  } else {
    // A bracket of eight starts one round later than one of sixteen, so its first round takes the
    // second round text: 1 + 1 = 2.
    int32_t k = CupInt(cup, kKnockoutRounds) + (cup->knockoutSize == 8 ? 1 : 0);
    TravikString* rounds[4] = {CUP_TEXT(round1), CUP_TEXT(round2), CUP_TEXT(round3), CUP_TEXT(round4)};
    out = U(CUP_TEXT(roundPrefix));
    // A count outside 1 to 4 has no round text; the prefix then stands alone.
    if (k >= 1 && k <= 4) out += U(rounds[k - 1]);
  }
  *text = S(out);
  return p;
}

void Game_Shell_TournamentManager_SeedKnockoutFromTable(TravikObject*, Cup* cup, TeamObject* playerTeam, const MethodInfo*) {
  CallNames names;
  ClearBracket(cup);
  // Also ranks teams that have not played: with equal points the player's team comes first and
  // takes the seed of position 1.
  orvex_engine::ObjectList* table = ListOf(Game_Shell_TournamentManager_GetLeagueTable(nullptr, cup, playerTeam, nullptr));
  // The seeding rows count positions from 1 and the table from 0, hence the - 1. Row 1 for sixteen
  // teams puts 8 against 9 in the left half and 7 against 10 in the right, both as match 1.
  auto seed = [&](const int32_t* row, int32_t leftKey, int32_t rightKey, int32_t i) {
    Game_Shell_TournamentManager_SetPairing(nullptr, cup, leftKey, i, TeamAt(table, row[0] - 1), TeamAt(table, row[1] - 1), 0, 0, nullptr);
    Game_Shell_TournamentManager_SetPairing(nullptr, cup, rightKey, i, TeamAt(table, row[2] - 1), TeamAt(table, row[3] - 1), 0, 0, nullptr);
  };
  // For any other size the bracket stays as cleared, with no pairings.
  if (cup->knockoutSize == 16)
    for (int32_t i = 0; i < 4; ++i) seed(kSeed16[i], 0, 6, i);
  else if (cup->knockoutSize == 8)
    for (int32_t i = 0; i < 2; ++i) seed(kSeed8[i], 1, 5, i);
  Save();
}

void Game_Shell_TournamentManager_SeedKnockoutFromGroups(TravikObject*, Cup* cup, TeamObject* playerTeam, const MethodInfo*) {
  CallNames names;
  ClearBracket(cup);
  int32_t group = -1;
  // One combined list is used for all picks, and building it also loads the points that
  // PickBestThird compares.
  TeamList* tables = Game_Shell_TournamentManager_GetAllGroupTables(nullptr, cup, playerTeam, &group, nullptr);
  // Groups count from 0 and positions from 1: g(0, 2) is the second-placed team of the first
  // group.
  auto g = [&](int32_t a, int32_t p) { return Game_Shell_TournamentManager_GetGroupTeamAt(nullptr, tables, a, p, nullptr); };
  auto t = [&](int32_t a, int32_t b, int32_t c) { return Game_Shell_TournamentManager_PickBestThird(nullptr, tables, a, b, c, playerTeam, nullptr); };
  auto pair = [&](int32_t round, int32_t match, TeamObject* a, TeamObject* b) {
    Game_Shell_TournamentManager_SetPairing(nullptr, cup, round, match, a, b, 0, 0, nullptr);
  };
  // In this order: a pick takes its team out of the later picks.
  TeamObject* a = g(0, 2);
  pair(0, 0, a, g(2, 2));
  a = g(3, 1);
  // Faces the best third-placed team of groups 1, 4 and 5. If group 1's team is taken here, it
  // enters the later pick from groups 0, 1 and 5 with 0 points, which is how one team is kept from
  // being preferred twice.
  pair(0, 1, a, t(1, 4, 5));
  a = g(1, 1);
  pair(0, 2, a, t(0, 2, 3));
  a = g(5, 1);
  pair(0, 3, a, g(4, 2));
  a = g(2, 1);
  pair(6, 0, a, t(0, 1, 5));
  a = g(4, 1);
  pair(6, 1, a, g(3, 2));
  a = g(0, 1);
  pair(6, 2, a, t(2, 3, 4));
  a = g(1, 2);
  pair(6, 3, a, g(5, 2));
  Save();
}

TeamObject* Game_Shell_TournamentManager_GetGroupTeamAt(TravikObject*, TeamList* tables, int32_t group, int32_t position, const MethodInfo*) {
  // Four rows per group: group 2, position 3 is index 2 x 4 + 3 - 1 = 10.
  return TeamAt(ListOf(Checked(tables)), group * 4 + position - 1);
}

TeamObject* Game_Shell_TournamentManager_PickBestThird(TravikObject*, TeamList* tables, int32_t ga, int32_t gb, int32_t gc, TeamObject* playerTeam,
                                                       const MethodInfo*) {
  TeamObject* q = Checked(Game_Shell_TournamentManager_GetGroupTeamAt(nullptr, tables, ga, 3, nullptr));
  TeamObject* r = Checked(Game_Shell_TournamentManager_GetGroupTeamAt(nullptr, tables, gb, 3, nullptr));
  TeamObject* s = Checked(Game_Shell_TournamentManager_GetGroupTeamAt(nullptr, tables, gc, 3, nullptr));
  // On equal points the group named first wins: with 4, 4 and 3 points the pick is q.
  TeamObject* best = (q->points >= r->points && q->points >= s->points) ? q : (r->points >= q->points && r->points >= s->points) ? r : s;
  // The player's team takes precedence over another team with the same points, so 4, 4 and 3 with
  // r as the player's team gives r.
  for (TeamObject* third : {q, r, s})
    if (IsSide(third, playerTeam) && third != best && third->points == best->points) best = third;
  // Marks the team as taken. It must follow the comparisons above, and it changes just the working
  // copy: the saved points stay, and the next table loads them again.
  best->points = 0;
  return best;
}
