// The cups, the team records, the game data's choices and the leaderboard, video and share facades on the
// program's own class library, with the save dictionary of the shell's save manager; the round-robin
// table against an independent Python model (cup_model.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "Managed/OrvexEngine/EventCalls.h"
#include "Managed/OrvexEngine/ManagedLists.h"
#include "Runtime/Mono/Bindings/ApplicationBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Settings/QualitySettings.h"
#include "ShellTestSupport.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/CoreClassTable.h"
#include "vm/Object.h"

namespace cup_test {
namespace {

using namespace shell_test;
using Cup = Game_Shell_CupRules_o;
using TeamObject = Game_Shell_Team_o;
using travik::vm::g_CoreClasses;

// The pointer goes into the class's live static storage, so a test that writes through it changes
// what the shell code sees next. Init has to come before staticFields is read, because an
// uninitialized class may not have its statics set up yet.
template <class Statics>
Statics* StaticsOf(const char* name) {
  TravikClass* klass = GameClass("Game.Shell", name);
  travik::vm::Class::Init(klass);
  return static_cast<Statics*>(klass->staticFields);
}

// A null list reads as no lines. The tests depend on this: SetUp zeroes the plug-in statics, so a
// plug-in that has not been called still has a null Calls list, and that must compare as empty.
std::vector<std::string> Lines(System_Collections_Generic_List_1_System_String_o* list) {
  std::vector<std::string> out;
  if (list == nullptr) return out;
  auto* items = orvex_engine::AsObjectList(list);
  // The engine's list helpers work on object lists, so each element is cast back to a string
  // before it is converted to UTF-8. The order of the calls is kept, which lets tests compare
  // whole sequences as well as counts.
  for (int32_t i = 0; i < orvex_engine::Count(items); ++i) out.push_back(Utf8(reinterpret_cast<TravikString*>(orvex_engine::At(items, i))));
  return out;
}

// Only whole lines count. "report score 500 0 total_score" does not match a line that merely
// contains it, so a count of 1 shows that the call was made once with exactly these arguments.
int Count(const std::vector<std::string>& lines, const std::string& text) {
  int n = 0;
  for (const std::string& line : lines) n += line == text;
  return n;
}

// Common ground for the tests here. It resets the plug-in statics, supplies the live save manager
// and builds throwaway cups and teams. GoogleTest constructs a new fixture for each test, so
// m_Made starts empty every time, while class statics and engine objects outlive the fixture and
// have to be reset or destroyed by hand.
class CupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With both overrides at -1 the facades behave as on the iPhone player outside the editor:
    // sharing and leaderboard calls reach their plug-ins. Tests that need another platform or the
    // editor set 1 themselves.
    SetScriptPlatformOverride(-1);
    SetScriptEditorOverride(-1);
    // Zeroing sets the recorded Calls and Subscribed lists back to null and flags such as
    // Supported back to false, so the counts in each test start from nothing. It must happen
    // before a test asks for a facade instance, because creating one can already record calls, as
    // "initialize" does for video.
    std::memset(StaticsOf<Game_Shell_LeaderboardPlugin_StaticFields>("LeaderboardPlugin"), 0, sizeof(Game_Shell_LeaderboardPlugin_StaticFields));
    std::memset(StaticsOf<Game_Shell_VideoCapturePlugin_StaticFields>("VideoCapturePlugin"), 0, sizeof(Game_Shell_VideoCapturePlugin_StaticFields));
    std::memset(StaticsOf<Game_Shell_ShareSheetPlugin_StaticFields>("ShareSheetPlugin"), 0, sizeof(Game_Shell_ShareSheetPlugin_StaticFields));
    std::memset(StaticsOf<Game_Shell_GameCenterFacade_StaticFields>("GameCenterFacade"), 0, sizeof(Game_Shell_GameCenterFacade_StaticFields));
    std::memset(StaticsOf<Game_Shell_VideoRecording_StaticFields>("VideoRecording"), 0, sizeof(Game_Shell_VideoRecording_StaticFields));
    m_Save = m_World.Instance<Game_Shell_SaveManager_o>("SaveManager");
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use
    // m_Save->Data without checking it again.
    ASSERT_NE(m_Save, nullptr);
    ASSERT_NE(m_Save->Data, nullptr);
  }
  // The overrides are process-wide and are put back here so that a test that ended early cannot
  // pass its platform on to the next. The singletons named below are destroyed as well, so the
  // next test that asks for one gets a fresh instance.
  void TearDown() override {
    SetScriptPlatformOverride(-1);
    SetScriptEditorOverride(-1);
    for (void* object : m_Made) OrvexEngine_Object_DestroyImmediate(nullptr, static_cast<OrvexEngine_Object_o*>(object), true, nullptr);
    for (const char* name : {"TournamentManager", "GameCenterFacade", "VideoRecording", "ScreenshotService"}) m_World.DestroyInstance(name);
  }

  // An engine object the test made, destroyed with the test's objects.
  template <class T>
  T* Kept(T* object) {
    // The object is handed straight back so that the call can wrap an argument in place, as the
    // image-sharing tests do with their textures.
    m_Made.push_back(object);
    return object;
  }
  // A game object carrying one component of the game's class.
  template <class T>
  T* Component(const char* className, const std::string& objectName) {
    // travik_object_new only allocates the managed object. The constructor call after it is what
    // makes it a usable, named game object, so nothing may be attached before that.
    auto* gameObject = reinterpret_cast<OrvexEngine_GameObject_o*>(
        travik_object_new(travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine")), "OrvexEngine", "GameObject")));
    OrvexEngine_GameObject_ctor(gameObject, Text(objectName), nullptr);
    // The game object is registered for TearDown, not the component that is returned. Callers
    // therefore should not pass the result to Kept as well.
    m_Made.push_back(gameObject);
    return reinterpret_cast<T*>(OrvexEngine_GameObject_AddComponent(gameObject, orvex_engine::TypeOf(GameClass("Game.Shell", className)), nullptr));
  }
  // A team has two names. The engine object name "T" plus the number becomes part of its save
  // keys, as in "LeagueR.T1.Points", while displayName is what the tables sort by and show. The
  // default strength is the same for every team, so no team starts out stronger than another.
  TeamObject* MakeTeam(int32_t number, const std::string& name, int32_t strength = 50) {
    TeamObject* team = Component<TeamObject>("Team", "T" + std::to_string(number));
    team->number = number;
    team->displayName = Text(name);
    team->strength = strength;
    return team;
  }
  // Builds a cup with teams numbered from 1. The cup's name is the first part of its save keys, so
  // two cups in one test need different names or they would share stage, points and pairings.
  // Passing 0 for groupRounds gives a pure knockout, and 0 for knockout gives a pure league.
  Cup* MakeCup(const std::string& name, int32_t teams, int32_t groupRounds, int32_t knockout, int32_t series) {
    auto* cup = reinterpret_cast<Cup*>(OrvexEngine_ScriptableObject_CreateInstance_Type(nullptr, orvex_engine::TypeOf(GameClass("Game.Shell", "CupRules")), nullptr));
    m_Made.push_back(cup);
    OrvexEngine_Object_set_name(reinterpret_cast<OrvexEngine_Object_o*>(cup), Text(name), nullptr);
    cup->groupRounds = groupRounds;
    cup->knockoutSize = knockout;
    cup->seriesLength = series;
    // The list class pointer on the next line is looked up by this call, so it must run before
    // use_teamListClass is read.
    Game_Shell_CupTexts_Texts_ResolveUsages();
    TravikClass* listClass = Game_Shell_CupTexts_Texts_use_teamListClass;
    cup->teams = reinterpret_cast<decltype(cup->teams)>(orvex_engine::NewList(listClass));
    const char* names[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf", "Hotel", "India", "Juliet", "Kilo", "Lima",
                           "Mike", "November", "Oscar", "Papa"};
    // Display names wrap after sixteen: in a cup of 24, team 17 is "Alpha" again. Its number and
    // object name stay unique, so saved entries do not collide. Only tests that compare display
    // names have to stay within sixteen teams.
    for (int32_t i = 0; i < teams; ++i)
      orvex_engine::Add(orvex_engine::AsObjectList(cup->teams), reinterpret_cast<TravikObject*>(MakeTeam(i + 1, names[i % 16])));
    // The schedule is built last because it depends on the round counts and the team list set
    // above. A test that changes the cup's structure afterwards has to build it again, as the
    // group cup test does.
    Game_Shell_CupRules_BuildSchedule(cup, nullptr);
    return cup;
  }
  // The index counts from 0 while team numbers count from 1, so TeamOf(cup, 3) is team number 4.
  TeamObject* TeamOf(Cup* cup, int32_t index) {
    return reinterpret_cast<TeamObject*>(orvex_engine::At(orvex_engine::AsObjectList(cup->teams), index));
  }
  int32_t CupInt(Cup* cup, int32_t field) { return Game_Shell_TournamentManager_GetCupInt(nullptr, cup, field, nullptr); }
  int32_t TeamInt(Cup* cup, TeamObject* team, int32_t field) { return Game_Shell_TournamentManager_GetCupTeamInt(nullptr, cup, team, field, nullptr); }
  // One saved pairing as it stood when it was read. A null side means that no team of the cup
  // could be found for it, and the win counts are games won in the series, not goals.
  struct Pair {
    TeamObject* a = nullptr;
    TeamObject* b = nullptr;
    int32_t winsA = 0, winsB = 0;
  };
  // Reads the pairing from the save on each call and returns a snapshot. Loops that wait for a
  // series to end must call it again after each game instead of keeping the first result.
  Pair PairingOf(Cup* cup, int32_t round, int32_t match) {
    Pair p;
    Game_Shell_TournamentManager_GetPairingKey(nullptr, cup, round, match, &p.a, &p.b, &p.winsA, &p.winsB, nullptr);
    return p;
  }
  // The player's open pairing: its opponent, none when it has none.
  TeamObject* OpponentOf(Cup* cup, TeamObject* team) {
    // The side is required by the call but not needed here. The test that checks sides calls
    // FindOpponent directly.
    bool sideA = false;
    return Game_Shell_TournamentManager_FindOpponent(nullptr, cup, team, &sideA, nullptr);
  }

  ShellWorld m_World;
  // Borrowed from the singleton, not owned. A test that destroys the save manager must fetch this
  // pointer again before using it.
  Game_Shell_SaveManager_o* m_Save = nullptr;
  std::vector<void*> m_Made;
};

// Selectors for the tournament's saved values. One selector can be used at several levels: kPoints
// is stored for a team in a cup and also globally, under separate keys. The numbers are passed
// straight to the shell code, so they must match the values it expects and cannot be renumbered
// here.
enum Field { kMatchesWon = 1, kTotalScore = 2, kBest1 = 3, kBest2 = 4, kBest3 = 5, kTop = 6, kStage = 10, kPoints = 11, kPlayed = 12,
             kLost = 13, kWon = 14, kDrawn = 15, kPosition = 16, kFinal = 18, kKnockoutRounds = 19, kQualified = 20 };

std::string ModelTable(int n) {
  // The -B switch stops Python from writing bytecode files next to the model, so running the tests
  // leaves the source tree unchanged.
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kCupModel + " " + std::to_string(n);
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  // The read continues until fread returns 0, because a pipe can deliver the table in pieces. The
  // byte count is passed to append since the buffer has no terminating zero.
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  // pclose waits for the interpreter and returns its exit status, so a model that prints a table
  // and then fails still fails the test.
  EXPECT_EQ(0, pclose(pipe));
  return out;
}

// ---------------------------------------------------------------------------------------------------
// The round-robin table.

TEST_F(CupTest, TheRoundRobinTableAgreesWithTheIndependentModelAndPairsEveryTeamOnce) {
  // The range covers even and odd team counts, which differ in two ways: an odd count needs as
  // many rounds as teams and rests one team in each, an even count needs one round fewer and rests
  // none.
  for (int n = 2; n <= 16; ++n) {
    SCOPED_TRACE(n);
    // The table is a flat n by n array, one row per round and one column per team. The cell holds
    // the zero-based index of the opponent, or a negative number for a rest.
    TravikArray* table = travik_array_new(g_CoreClasses.int32Class, n * n);
    Game_Shell_CupRules_FillRoundRobin(nullptr, table, n, n, nullptr);
    const int32_t* cells = static_cast<int32_t*>(TravikArrayElements(table));
    // For n = 4 this gives 4 + 0 - 1 = 3 rounds, for n = 5 it gives 5 + 1 - 1 = 5.
    const int rounds = n + n % 2 - 1;
    std::ostringstream ours;
    // The rows are printed with single spaces and a newline after the last column, because the
    // comparison with the model's output is on the text itself. A change of format here needs the
    // same change in the model.
    for (int i = 0; i < rounds; ++i)
      for (int j = 0; j < n; ++j) ours << cells[i * n + j] << (j + 1 < n ? " " : "\n");
    EXPECT_EQ(ours.str(), ModelTable(n));
    // Every round pairs both ways; every two teams meet once; an odd count rests one team a round.
    std::vector<std::vector<int>> met(n, std::vector<int>(n, 0));
    for (int i = 0; i < rounds; ++i) {
      int rests = 0;
      for (int a = 0; a < n; ++a) {
        const int b = cells[i * n + a];
        if (b < 0) {
          ++rests;
          continue;
        }
        // This is fatal on purpose: b is used as an index in the next two lines, and a value of n
        // or more would read outside the row and the met table.
        ASSERT_LT(b, n);
        // If team a's cell names b, then b's cell in the same round must name a. Otherwise the two
        // teams would disagree about who plays whom.
        EXPECT_EQ(cells[i * n + b], a);
        ++met[a][b];
      }
      EXPECT_EQ(rests, n % 2);
    }
    // Each meeting is counted once from either side, so every cell off the diagonal must be 1. A 0
    // is a pair that did not meet, a 2 is a repeated match, and anything on the diagonal is a team
    // paired with itself.
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) EXPECT_EQ(met[a][b], a == b ? 0 : 1);
    // Rows beyond the last round must stay untouched. Only even counts have one: n = 4 leaves row
    // 3 at zero, while for odd n this loop does not run.
    for (int i = rounds; i < n; ++i)
      for (int j = 0; j < n; ++j) EXPECT_EQ(cells[i * n + j], 0);
  }
  TravikArray* four = travik_array_new(g_CoreClasses.int32Class, 16);
  Game_Shell_CupRules_FillRoundRobin(nullptr, four, 4, 4, nullptr);
  // A fixed table that does not need the Python model. Row 0 is 3 2 1 0, so team 0 meets 3 and 1
  // meets 2. Row 1 pairs 0 with 2 and 1 with 3, row 2 pairs 0 with 1 and 2 with 3, and the last
  // row is unused.
  const std::vector<int32_t> expected = {3, 2, 1, 0, 2, 3, 0, 1, 1, 0, 3, 2, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<int32_t>(static_cast<int32_t*>(TravikArrayElements(four)), static_cast<int32_t*>(TravikArrayElements(four)) + 16), expected);
}

// ---------------------------------------------------------------------------------------------------
// Keys, tables and awards.

TEST_F(CupTest, KeysOfCupsTeamsAndEntriesAreDistinctAndTheStageDefaultsToOne) {
  // Both cups have teams with the same object names, T1 to T4, so only the cup's name can keep
  // their entries apart.
  Cup* cup = MakeCup("LeagueA", 4, 3, 0, 1);
  Cup* other = MakeCup("LeagueB", 4, 3, 0, 1);
  EXPECT_EQ(1, CupInt(cup, kStage));
  EXPECT_EQ(0, CupInt(cup, kFinal));
  // Three different values are written at three levels: the cup, a team in the cup and the global
  // level. The reads below then show both that each comes back and that the other cup, the other
  // team and the other level were left alone.
  Game_Shell_TournamentManager_SetCupInt(nullptr, cup, kStage, 5, nullptr);
  Game_Shell_TournamentManager_SetCupTeamInt(nullptr, cup, TeamOf(cup, 0), kPoints, 7, nullptr);
  Game_Shell_TournamentManager_SetGlobalInt(nullptr, kPoints, 9, nullptr);
  EXPECT_EQ(5, CupInt(cup, kStage));
  EXPECT_EQ(1, CupInt(other, kStage));
  EXPECT_EQ(7, TeamInt(cup, TeamOf(cup, 0), kPoints));
  EXPECT_EQ(0, TeamInt(cup, TeamOf(cup, 1), kPoints));
  EXPECT_EQ(0, TeamInt(other, TeamOf(cup, 0), kPoints));
  EXPECT_EQ(9, Game_Shell_TournamentManager_GetGlobalInt(nullptr, kPoints, nullptr));
  // A saved id no team of the cup has reads as an empty side.
  Game_Shell_TournamentManager_SetPairing(nullptr, cup, 3, 0, TeamOf(cup, 1), TeamOf(other, 3), 1, 2, nullptr);
  const Pair p = PairingOf(cup, 3, 0);
  EXPECT_EQ(p.a, TeamOf(cup, 1));
  EXPECT_EQ(p.b, TeamOf(cup, 3));  // the same id, 4: the cup's own team
  EXPECT_EQ(p.winsB, 2);
}

// The tournament reads each name once per operation: a team renamed between two of them has its keys
// under the new name from the next one on, and what was saved under the old one stays there.
TEST_F(CupTest, KeysFollowATeamRenamedBetweenOperations) {
  Cup* cup = MakeCup("LeagueR", 4, 3, 0, 1);
  TeamObject* team = TeamOf(cup, 0);
  Game_Shell_TournamentManager_SetCupTeamInt(nullptr, cup, team, kPoints, 7, nullptr);
  // Reading the table has side effects the next lines depend on: it loads each team's saved points
  // into the team object and saves its position. The returned list is not needed here.
  Game_Shell_TournamentManager_GetLeagueTable(nullptr, cup, team, nullptr);
  EXPECT_EQ(team->points, 7);
  OrvexEngine_Object_set_name(reinterpret_cast<OrvexEngine_Object_o*>(team), Text("Renamed"), nullptr);
  Game_Shell_TournamentManager_GetLeagueTable(nullptr, cup, team, nullptr);
  // Nothing is saved under the new name yet, so the table overwrites the 7 held in the team object
  // with 0. A key remembered from the earlier call would leave 7 here.
  EXPECT_EQ(team->points, 0);
  Game_Shell_TournamentManager_SetCupTeamInt(nullptr, cup, team, kPoints, 3, nullptr);
  // The default of -1 tells a missing entry from a saved 0, so a 3 or a 7 can only come from the
  // entry itself.
  EXPECT_EQ(Game_Shell_PlistStore_GetInt(nullptr, m_Save->Data, Text("LeagueR.Renamed.Points"), -1, nullptr), 3);
  EXPECT_EQ(Game_Shell_PlistStore_GetInt(nullptr, m_Save->Data, Text("LeagueR.T1.Points"), -1, nullptr), 7);
  // Positions are numbered under the names the table read.
  EXPECT_GT(Game_Shell_PlistStore_GetInt(nullptr, m_Save->Data, Text("LeagueR.Renamed.Position"), -1, nullptr), 0);
}

// The three best awards are kept in descending order, and inserting a fourth drops the lowest. {3,
// 2, 0} plus 3 gives {3, 3, 2}, {3, 1, 0} plus 2 gives {3, 2, 1}, and {3, 2, 1} plus 1 changes
// nothing because the new 1 falls behind the old one and off the end. A 0 acts as a free place.
TEST_F(CupTest, BestAwardsKeepDescendingOrderAndAnEqualValueGoesBehind) {
  struct Case {
    int32_t b1, b2, b3, v, e1, e2, e3;
  } cases[] = {{3, 2, 0, 3, 3, 3, 2}, {3, 3, 3, 1, 3, 3, 3}, {0, 0, 0, 2, 2, 0, 0}, {2, 0, 0, 3, 3, 2, 0}, {3, 1, 0, 2, 3, 2, 1}, {3, 2, 1, 1, 3, 2, 1}};
  for (const Case& c : cases) {
    int32_t n1, n2, n3;
    Game_Shell_TournamentManager_InsertBestAward(nullptr, c.b1, c.b2, c.b3, c.v, &n1, &n2, &n3, nullptr);
    EXPECT_EQ(std::vector<int32_t>({n1, n2, n3}), std::vector<int32_t>({c.e1, c.e2, c.e3})) << c.b1 << c.b2 << c.b3 << "+" << c.v;
  }
}

TEST_F(CupTest, TablesPutMorePointsFirstThenThePlayersTeamThenNames) {
  Cup* cup = MakeCup("Table", 4, 3, 0, 1);
  // Delta and Bravo on 3 points, Alpha (the player's) on 3, Charlie on 6.
  const int32_t points[] = {3, 3, 6, 3};
  for (int i = 0; i < 4; ++i) Game_Shell_TournamentManager_SetCupTeamInt(nullptr, cup, TeamOf(cup, i), kPoints, points[i], nullptr);
  TeamObject* player = TeamOf(cup, 0);
  // The table is built from the saved points, not from the points fields of the team objects,
  // which it fills in. It also saves each team's position, which is read back below.
  auto* table = orvex_engine::AsObjectList(Game_Shell_TournamentManager_GetLeagueTable(nullptr, cup, player, nullptr));
  std::vector<std::string> order;
  for (int i = 0; i < orvex_engine::Count(table); ++i) order.push_back(Utf8(reinterpret_cast<TeamObject*>(orvex_engine::At(table, i))->displayName));
  EXPECT_EQ(order, (std::vector<std::string>{"Charlie", "Alpha", "Bravo", "Delta"}));
  EXPECT_EQ(2, TeamInt(cup, player, kPosition));
  // The player's team second: ahead of Bravo though its name sorts first as well; Bravo ahead of Delta.
  TeamObject* bravo = TeamOf(cup, 1);
  for (TeamObject* who : {bravo}) {
    // The comparison is called without building a table, so the points it compares are set on the
    // team objects directly. A negative result puts the first team ahead, and swapping the
    // arguments has to flip the sign, as a sort requires.
    who->points = 3;
    player->points = 3;
    EXPECT_LT(Game_Shell_TournamentManager_CompareStanding(nullptr, player, who, player, nullptr), 0);
    EXPECT_GT(Game_Shell_TournamentManager_CompareStanding(nullptr, who, player, player, nullptr), 0);
  }
}

TEST_F(CupTest, ALeagueMatchIsDecidedByThePlayersResultOrByStrength) {
  // The result is seen from the player: 1 is a win, 2 a loss and 0 a draw. With the player on side
  // B, a result of 1 gives B the 3 points, so {1, 1, 0, 3} expects 0 for A. In the last case the
  // player is not in the match and the result of 1 must be ignored.
  struct Case {
    int playerSide;  // 0 A, 1 B, -1 none
    int32_t result;
    int32_t pointsA, pointsB;
  } cases[] = {{0, 1, 3, 0}, {0, 2, 0, 3}, {0, 0, 1, 1}, {1, 1, 0, 3}, {1, 2, 3, 0}, {1, 0, 1, 1}, {-1, 1, 1, 1}};
  int index = 0;
  for (const Case& c : cases) {
    // Each case gets a cup with a name of its own, so points and match counts start at 0. The
    // third team exists to be the player in the case where neither side is the player's.
    Cup* cup = MakeCup("Match" + std::to_string(index++), 3, 3, 0, 1);
    TeamObject* a = TeamOf(cup, 0);
    TeamObject* b = TeamOf(cup, 1);
    // Two teams without strength: a computer match is a draw (the margin is 0, within 15).
    a->strength = b->strength = 0;
    TeamObject* player = c.playerSide == 0 ? a : c.playerSide == 1 ? b : TeamOf(cup, 2);
    Game_Shell_TournamentManager_RecordLeagueMatch(nullptr, cup, player, c.result, a, b, nullptr);
    EXPECT_EQ(c.pointsA, TeamInt(cup, a, kPoints)) << index;
    EXPECT_EQ(c.pointsB, TeamInt(cup, b, kPoints)) << index;
    EXPECT_EQ(1, TeamInt(cup, a, kPlayed));
    // Team A's points identify its outcome: 3 is a win, 1 a draw and 0 a loss. Exactly one of the
    // three counters must therefore be 1 after a single match.
    EXPECT_EQ(c.pointsA == 1 ? 1 : 0, TeamInt(cup, a, kDrawn));
    EXPECT_EQ(c.pointsA == 3 ? 1 : 0, TeamInt(cup, a, kWon));
    EXPECT_EQ(c.pointsA == 0 ? 1 : 0, TeamInt(cup, a, kLost));
  }
}

TEST_F(CupTest, ALeagueLongerThanItsRoundCycleRepeatsItAndTheSideFollowsTheStage) {
  // Four teams have a cycle of three rounds, so seven league rounds run through it twice and then
  // start a third time.
  Cup* cup = MakeCup("Cycle", 4, 7, 0, 1);
  TeamObject* team = TeamOf(cup, 0);
  std::vector<int32_t> opponents;
  std::vector<bool> sides;
  for (int32_t stage = 1; stage <= 7; ++stage) {
    // FindOpponent reads the stage from the save, so setting it is enough to look at any round
    // without playing the ones before it.
    Game_Shell_TournamentManager_SetCupInt(nullptr, cup, kStage, stage, nullptr);
    bool sideA = false;
    TeamObject* opponent = Game_Shell_TournamentManager_FindOpponent(nullptr, cup, team, &sideA, nullptr);
    opponents.push_back(opponent != nullptr ? opponent->number : 0);
    sides.push_back(sideA);
  }
  // Team 1 meets 4, 3 and 2 in turn, and stage 4 is back at the first round. The side alternates
  // with the stage and not with the cycle: team 4 is met on side B at stage 1 and on side A at
  // stage 4, so a repeated match swaps sides.
  EXPECT_EQ(opponents, (std::vector<int32_t>{4, 3, 2, 4, 3, 2, 4}));
  EXPECT_EQ(sides, (std::vector<bool>{false, true, false, true, false, true, false}));
}

TEST_F(CupTest, ALeagueRunsItsRoundsToAPlacementAndAnAward) {
  Cup* cup = MakeCup("League", 5, 5, 0, 1);
  TeamObject* player = TeamOf(cup, 1);
  // Five teams: the player's rests in the second round, which is played at once within the first call.
  int calls = 0;
  // The stage moves past groupRounds when the league is finished. The limit on calls keeps a stage
  // that stops advancing from hanging the test.
  while (CupInt(cup, kStage) <= cup->groupRounds && calls < 10) {
    ASSERT_NE(nullptr, OpponentOf(cup, player));
    // After the two teams come the player's result and the goals, own first: 1, 2, 0 is a win by
    // 2-0. One call records the player's match, plays the others of the round and moves the stage
    // on.
    Game_Shell_TournamentManager_BuildBracket(nullptr, cup, player, OpponentOf(cup, player), 1, 2, 0, nullptr);
    ++calls;
  }
  // Five rounds need only four calls because the round in which the player rests has no match to
  // report. The four wins give 4 × 3 = 12 points.
  EXPECT_EQ(4, calls);
  EXPECT_EQ(cup->groupRounds + 1, CupInt(cup, kStage));
  EXPECT_EQ(4, TeamInt(cup, player, kPlayed));
  EXPECT_EQ(12, TeamInt(cup, player, kPoints));
  int totalPlayed = 0;
  for (int i = 0; i < 5; ++i) totalPlayed += TeamInt(cup, TeamOf(cup, i), kPlayed);
  // Five teams play 5 × 4 / 2 = 10 matches, and each adds one to the count of two teams. A total
  // of 20 shows that the round without the player was played too.
  EXPECT_EQ(20, totalPlayed);
  EXPECT_EQ(1, CupInt(cup, kFinal));
  // Winning the cup is worth 3 in the list of best awards, the highest place of which is kBest1.
  EXPECT_EQ(3, TeamInt(cup, player, kBest1));
  EXPECT_EQ(1, CupInt(cup, kTop));
  EXPECT_TRUE(Game_Shell_TournamentManager_IsCupOver(nullptr, cup, nullptr));
}

TEST_F(CupTest, TheTotalScoreAddsTheWeightedMarginAndTheFirstWinReportsItsAchievementOnce) {
  Cup* cup = MakeCup("Score", 2, 1, 0, 1);
  TeamObject* own = TeamOf(cup, 0);
  TeamObject* opponent = TeamOf(cup, 1);
  own->rating1 = 50, own->rating2 = 50, own->rating3 = 50;
  opponent->rating1 = 60, opponent->rating2 = 60, opponent->rating3 = 60;
  // Called without a cup, since the score and the number of wins are global values. Both calls use
  // the same teams and goals, so the second must add exactly the same 500 again.
  Game_Shell_TournamentManager_RecordMatchScore(nullptr, own, opponent, 2, 1, nullptr);
  EXPECT_EQ(500, Game_Shell_TournamentManager_GetGlobalInt(nullptr, kTotalScore, nullptr));
  Game_Shell_TournamentManager_RecordMatchScore(nullptr, own, opponent, 2, 1, nullptr);
  EXPECT_EQ(1000, Game_Shell_TournamentManager_GetGlobalInt(nullptr, kTotalScore, nullptr));
  EXPECT_EQ(2, Game_Shell_TournamentManager_GetGlobalInt(nullptr, kMatchesWon, nullptr));
  const std::vector<std::string> calls = Lines(StaticsOf<Game_Shell_LeaderboardPlugin_StaticFields>("LeaderboardPlugin")->Calls);
  // The two reported scores are the running totals 500 and 1000, not the gain of each match. The
  // achievement is counted after two wins, which shows that the second win did not report it
  // again.
  EXPECT_EQ(1, Count(calls, "report achievement first_win 100.000000"));
  EXPECT_EQ(1, Count(calls, "report score 500 0 total_score"));
  EXPECT_EQ(1, Count(calls, "report score 1000 0 total_score"));
}

// ---------------------------------------------------------------------------------------------------
// The knockout.

TEST_F(CupTest, ASeriesIsDecidedAtHalfItsLengthPlusOneAndADrawGoesToTheOpponent) {
  struct Case {
    // The target is half the length, rounded down, plus one: 3 gives 1 + 1 = 2, 4 gives 2 + 1 = 3,
    // and 5 also gives 3.
    int32_t length, target;
  } cases[] = {{1, 1}, {3, 2}, {4, 3}, {5, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    Cup* cup = MakeCup("Series" + std::to_string(c.length), 8, 0, 8, c.length);
    TeamObject* player = TeamOf(cup, 0);
    // The knockout-only cups in these tests are all asked for availability before the first
    // opponent is looked up. Keep that order when adding one.
    ASSERT_TRUE(Game_Shell_TournamentManager_IsCupAvailable(nullptr, cup, player, nullptr));
    TeamObject* opponent = OpponentOf(cup, player);
    ASSERT_NE(opponent, nullptr);
    // A draw: the opponent's win.
    Game_Shell_TournamentManager_BuildBracket(nullptr, cup, player, opponent, 0, 1, 1, nullptr);
    const Pair first = PairingOf(cup, 1, 0);
    // The rest of the case reads winsA as the player's wins, so it stops here if the player is not
    // on side A.
    ASSERT_EQ(first.a, player);
    EXPECT_EQ(first.winsB, 1);
    EXPECT_EQ(first.winsA, 0);
    int wins = 0;
    // The pairing is read again each time round, because BuildBracket updates the saved wins and
    // not an earlier snapshot.
    while (PairingOf(cup, 1, 0).winsA < c.target && PairingOf(cup, 1, 0).winsB < c.target) {
      Game_Shell_TournamentManager_BuildBracket(nullptr, cup, player, opponent, 1, 2, 1, nullptr);
      ++wins;
    }
    // With a length of 1 the drawn game has already decided the series for the opponent, so the
    // loop does not run. In the longer series the opponent stays at 1 and the player needs the
    // full target: 2 wins for length 3, 3 for lengths 4 and 5.
    EXPECT_EQ(c.target == 1 ? 0 : c.target, wins);
  }
}

TEST_F(CupTest, WinningEveryKnockoutGameWinsTheCupAndLosingASeriesPlaysTheRestOutAtOnce) {
  for (bool lose : {false, true}) {
    SCOPED_TRACE(lose);
    // A series of 3 needs two wins. The two runs use different cup names because the save is
    // shared and the second would otherwise start from a finished bracket.
    Cup* cup = MakeCup(lose ? "KnockLose" : "KnockWin", 16, 0, 16, 3);
    TeamObject* player = TeamOf(cup, 0);
    ASSERT_TRUE(Game_Shell_TournamentManager_IsCupAvailable(nullptr, cup, player, nullptr));
    int games = 0;
    while (!Game_Shell_TournamentManager_IsKnockoutOver(nullptr, cup, nullptr) && games < 20) {
      TeamObject* opponent = OpponentOf(cup, player);
      // The losing run reports result 2 with 0-2, the winning run result 1 with 3-0. The opponent
      // is looked up before every game since it changes when a series ends.
      Game_Shell_TournamentManager_BuildBracket(nullptr, cup, player, opponent, lose ? 2 : 1, lose ? 0 : 3, lose ? 2 : 0, nullptr);
      ++games;
    }
    EXPECT_TRUE(Game_Shell_TournamentManager_IsCupOver(nullptr, cup, nullptr));
    // Every series of every round decided, the final included.
    const int32_t keys[] = {0, 6, 1, 5, 2, 4, 3};
    const int32_t matches[] = {4, 4, 2, 2, 1, 1, 1};
    for (int step = 0; step < 7; ++step)
      for (int m = 0; m < matches[step]; ++m) {
        const Pair p = PairingOf(cup, keys[step], m);
        EXPECT_NE(p.a, nullptr) << keys[step] << "," << m;
        // This includes the series between computer teams. In the losing run it also shows that
        // the rounds after the player's defeat were completed within the player's last call.
        EXPECT_TRUE(p.winsA == 2 || p.winsB == 2) << keys[step] << "," << m;
      }
    if (lose) {
      // The player loses the first series in two games. The saved final place is then 999, not a
      // position in a table, and the knockout round count stays at 1, so code that reads kFinal
      // must be ready for this value.
      EXPECT_EQ(2, games);
      EXPECT_EQ(999, CupInt(cup, kFinal));
      EXPECT_EQ(1, CupInt(cup, kKnockoutRounds));
      EXPECT_EQ(0, TeamInt(cup, player, kBest1));
    } else {
      // Four rounds with two wins each make 8 games, and the winner is saved with final place 1.
      EXPECT_EQ(8, games);
      EXPECT_EQ(1, CupInt(cup, kFinal));
      EXPECT_EQ(4, CupInt(cup, kKnockoutRounds));
      EXPECT_EQ(3, TeamInt(cup, player, kBest1));
      TravikString* text = nullptr;
      EXPECT_EQ(1, Game_Shell_TournamentManager_GetCupResultText(nullptr, cup, &text, nullptr));
      EXPECT_EQ("Final place: Winner", Utf8(text));
    }
  }
}

TEST_F(CupTest, ATeamLeftOutOfTheSeedingSeesTheWholeKnockoutPlayedAtTheLeagueEnd) {
  // Ten teams play nine league rounds and eight go on, so two miss the knockout. The number of
  // teams is even, so the player rests in no round.
  Cup* cup = MakeCup("Qualify", 10, 9, 8, 1);
  TeamObject* player = TeamOf(cup, 0);
  for (int round = 0; round < 9; ++round) {
    if (CupInt(cup, kStage) > cup->groupRounds) break;
    TeamObject* opponent = OpponentOf(cup, player);
    // The player loses every match 0-3 and ends on 0 points. Each of the other nine has beaten the
    // player and so has at least 3 points, which makes tenth place certain however the computer
    // matches end.
    Game_Shell_TournamentManager_BuildBracket(nullptr, cup, player, opponent, 2, 0, 3, nullptr);
  }
  EXPECT_EQ(0, CupInt(cup, kQualified));
  // The saved final place of a team that did not qualify is its league position, and the result
  // text at the end quotes the same 10.
  EXPECT_EQ(10, CupInt(cup, kFinal));
  EXPECT_TRUE(Game_Shell_TournamentManager_IsCupOver(nullptr, cup, nullptr));
  // Key 3 is the final for a knockout of eight as well as for one of sixteen. With a series length
  // of 1 a single win decides it, and the player took no part.
  const Pair final = PairingOf(cup, 3, 0);
  EXPECT_TRUE(final.winsA == 1 || final.winsB == 1);
  TravikString* text = nullptr;
  Game_Shell_TournamentManager_GetCupResultText(nullptr, cup, &text, nullptr);
  EXPECT_EQ("Not qualified - 10", Utf8(text));
}

TEST_F(CupTest, ResettingACupKeepsThePairingsButTheFinalAndEveryHistory) {
  Cup* cup = MakeCup("Reset", 8, 0, 8, 1);
  TeamObject* player = TeamOf(cup, 0);
  ASSERT_TRUE(Game_Shell_TournamentManager_IsCupAvailable(nullptr, cup, player, nullptr));
  while (!Game_Shell_TournamentManager_IsKnockoutOver(nullptr, cup, nullptr))
    Game_Shell_TournamentManager_BuildBracket(nullptr, cup, player, OpponentOf(cup, player), 1, 1, 0, nullptr);
  // The values are copied before the reset, since reading them later would only compare the save
  // with itself. Key 2 is the player's semi-final and key 3 the final.
  const Pair semi = PairingOf(cup, 2, 0);
  const std::string finalHistory = Utf8(Game_Shell_TournamentManager_GetPairingHistory(nullptr, cup, 3, 0, nullptr));
  EXPECT_EQ("1-0", finalHistory);
  Game_Shell_TournamentManager_ResetCup(nullptr, cup, nullptr);
  EXPECT_EQ(1, CupInt(cup, kStage));
  EXPECT_EQ(0, CupInt(cup, kFinal));
  const Pair final = PairingOf(cup, 3, 0);
  // Only the final loses its teams. The semi-final checked below keeps both its team and its wins,
  // so a pairing with teams in it does not show that the current run has reached that round.
  EXPECT_EQ(final.a, nullptr);
  EXPECT_EQ(final.b, nullptr);
  EXPECT_EQ(finalHistory, Utf8(Game_Shell_TournamentManager_GetPairingHistory(nullptr, cup, 3, 0, nullptr)));
  const Pair kept = PairingOf(cup, 2, 0);
  EXPECT_EQ(kept.a, semi.a);
  EXPECT_EQ(kept.winsA, semi.winsA);
}

// ---------------------------------------------------------------------------------------------------
// Team records and unlock values.

TEST_F(CupTest, ARecordKeysByItsNumberRanksByGoalsAndResetKeepsNameAndFlag) {
  auto* record = Component<Game_Shell_TeamRecord_o>("TeamRecord", "Record");
  auto* other = Component<Game_Shell_TeamRecord_o>("TeamRecord", "Other");
  record->recordId = 4;
  other->recordId = 5;
  // With no saved name the record makes one from its id plus one: id 4 reads as "Team 5".
  EXPECT_EQ("Team 5", Utf8(Game_Shell_TeamRecord_GetName(record, nullptr)));
  EXPECT_FALSE(Game_Shell_TeamRecord_GetFlag(record, nullptr));
  EXPECT_EQ(0, Game_Shell_TeamRecord_RankValueA(record, nullptr));
  struct Case {
    int32_t scored, conceded, value;
  } cases[] = {{12, 5, 820}, {0, 3, -300}, {0, 0, 0}, {3, 3, 30}};
  for (const Case& c : cases) {
    Game_Shell_TeamRecord_SetScoredA(record, c.scored, nullptr);
    Game_Shell_TeamRecord_SetConcededA(record, c.conceded, nullptr);
    Game_Shell_TeamRecord_SetScoredB(record, c.scored, nullptr);
    Game_Shell_TeamRecord_SetConcededB(record, c.conceded, nullptr);
    EXPECT_EQ(c.value, Game_Shell_TeamRecord_RankValueA(record, nullptr));
    EXPECT_EQ(c.value, Game_Shell_TeamRecord_RankValueB(record, nullptr));
  }
  // The other record has a different id, so a value here would mean that the two share a save key.
  EXPECT_EQ(0, Game_Shell_TeamRecord_GetScoredA(other, nullptr));
  Game_Shell_TeamRecord_SetName(record, Text("Rovers"), nullptr);
  Game_Shell_TeamRecord_SetFlag(record, true, nullptr);
  Game_Shell_TeamRecord_SetCount1(record, 3, nullptr);
  Game_Shell_TeamRecord_SetValueA(record, 8, nullptr);
  // Cleared by hand so that the check after Reset shows that Reset itself sets it again.
  record->fresh = false;
  Game_Shell_TeamRecord_Reset(record, nullptr);
  EXPECT_TRUE(record->fresh);
  EXPECT_EQ("Rovers", Utf8(Game_Shell_TeamRecord_GetName(record, nullptr)));
  EXPECT_TRUE(Game_Shell_TeamRecord_GetFlag(record, nullptr));
  EXPECT_EQ(0, Game_Shell_TeamRecord_GetCount1(record, nullptr));
  EXPECT_EQ(0, Game_Shell_TeamRecord_GetValueA(record, nullptr));
  EXPECT_EQ(0, Game_Shell_TeamRecord_RankValueB(record, nullptr));
}

TEST_F(CupTest, ATeamsRemainingUnlocksFollowItsRequiredCountAndSavedProgress) {
  TeamObject* team = MakeTeam(7, "Locked");
  team->unlockId = Text("team7");
  auto remote = [&](int32_t value) {
    auto* record = reinterpret_cast<Game_Shell_RemoteInt_o*>(travik_object_new(GameClass("Game.Shell", "RemoteInt")));
    // No server value exists under this key, so reading the record gives the default passed in.
    // Each case can thus set its required count without touching the server document.
    Game_Shell_RemoteInt_ctor_KeyDefault(record, Text("absent/key"), value, nullptr);
    return record;
  };
  struct Case {
    int32_t required, saved, remaining;
  } cases[] = {{3, 0, 3}, {3, 2, 1}, {3, 5, 0}, {0, 0, 0}, {0, 4, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    team->unlockRequired = remote(c.required);
    // The alternative count is set far from the others, so reading it by mistake while SaveState
    // is 0 would be obvious.
    team->unlockRequiredAlt = remote(99);
    Game_Shell_PlistStore_SetInt(nullptr, m_Save->Data, Text("unlock.team7"), c.saved, nullptr);
    EXPECT_EQ(c.remaining, Game_Shell_Team_GetUnlockRemaining(team, nullptr)) << c.required << " " << c.saved;
  }
  Game_Shell_PlistStore_SetInt(nullptr, m_Save->Data, Text("unlock.team7"), 0, nullptr);
  // The call returns the count after the addition, and progress is still counted although this
  // team requires nothing at this point.
  EXPECT_EQ(1, Game_Shell_Team_AddUnlockProgress(team, nullptr));
  EXPECT_EQ(2, Game_Shell_Team_AddUnlockProgress(team, nullptr));
  EXPECT_EQ(2, Game_Shell_Team_GetSavedValue(team, nullptr));
  // SaveState 1 selects the alternative count: 99 - 2 = 97. The saved progress is the same for
  // both.
  m_Save->SaveState = 1;
  EXPECT_EQ(97, Game_Shell_Team_GetUnlockRemaining(team, nullptr));
}

// Locks wait for rewarded videos: only with the build's flag, never with the server's switch, a team
// only in the screens its switches allow, and each below the required number of its save's cohort.
TEST_F(CupTest, CupsAndTeamsLockWithTheFlagOutsideTheServersSwitchInTheirScreensBelowTheRequiredCount) {
  auto* statics = StaticsOf<Game_Shell_AppManager_StaticFields>("AppManager");
  auto* config = reinterpret_cast<Game_Shell_AppConfig_o*>(travik_object_new(GameClass("Game.Shell", "AppConfig")));
  // The configuration and the server document are shared with whatever runs later, so the
  // originals are kept here and put back at the end of the test.
  Game_Shell_AppConfig_o* keptConfig = statics->s_Config;
  statics->s_Config = config;
  auto* server = m_World.Instance<Game_Shell_ServerConfig_o>("ServerConfig");
  ASSERT_NE(server, nullptr);
  Game_Shell_PlistDictionary_o* keptDocument = server->Document;
  server->Document = reinterpret_cast<Game_Shell_PlistDictionary_o*>(travik_object_new(GameClass("Game.Shell", "PlistDictionary")));
  Game_Shell_PlistDictionary_ctor(server->Document, nullptr);
  // The switch's key is a path: "off" in the document's "unlocks" dictionary.
  auto* unlocks = reinterpret_cast<Game_Shell_PlistDictionary_o*>(travik_object_new(GameClass("Game.Shell", "PlistDictionary")));
  Game_Shell_PlistDictionary_ctor(unlocks, nullptr);
  // The inner dictionary is linked into the document once. Each case then changes only its "off"
  // entry, and the shell code finds the new value by following the path from the document.
  System_Collections_Generic_Dictionary_2_set_Item_System_Object_System_Object(
      reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(server->Document), reinterpret_cast<TravikObject*>(Text("unlocks")),
      reinterpret_cast<TravikObject*>(unlocks), nullptr);
  auto remoteInt = [&](int32_t value) {
    auto* record = reinterpret_cast<Game_Shell_RemoteInt_o*>(travik_object_new(GameClass("Game.Shell", "RemoteInt")));
    Game_Shell_RemoteInt_ctor_KeyDefault(record, Text("absent/key"), value, nullptr);
    return record;
  };
  auto remoteBool = [&](bool value) {
    auto* record = reinterpret_cast<Game_Shell_RemoteBool_o*>(travik_object_new(GameClass("Game.Shell", "RemoteBool")));
    Game_Shell_RemoteBool_ctor_KeyDefault(record, Text("absent/key"), value, nullptr);
    return record;
  };
  TeamObject* team = MakeTeam(8, "Gated");
  team->unlockId = Text("team8");
  team->unlockRequired = remoteInt(3);
  team->unlockRequiredAlt = remoteInt(1);
  Cup* cup = MakeCup("GatedCup", 2, 1, 0, 1);
  cup->id = Text("cup8");
  cup->unlockRequired = remoteInt(3);
  cup->unlockRequiredAlt = remoteInt(1);
  // A team is locked when the flag is set, the server switch is not off, videos are still missing
  // and every gate asked for has its switch on. A cup uses the first three conditions only, which
  // is why some rows expect the cup locked and the team open. In state 0 three videos are
  // required, in state 1 only one.
  struct Case {
    bool flag, cupGate, choiceGate, cupSwitch, choiceSwitch, serverOff;
    int32_t state, watched;
    bool teamLocked, cupLocked;
  } cases[] = {
      {true, false, false, false, false, false, 0, 2, true, true},  // no gate asked: the switches do not matter
      {false, false, false, true, true, false, 0, 0, false, false},  // the feature is off in this build
      {true, true, false, false, true, false, 0, 0, false, true},  // not lockable in the cup screen
      {true, true, false, true, false, false, 0, 0, true, true},
      {true, false, true, true, false, false, 0, 0, false, true},  // not lockable where teams are chosen
      {true, true, true, true, true, false, 0, 2, true, true},
      {true, false, false, true, true, true, 0, 0, false, false},  // the server switches every lock off
      {true, false, false, true, true, false, 0, 3, false, false},  // enough videos watched
      {true, false, false, true, true, false, 1, 1, false, false},  // the cohort's own number
      {true, false, false, true, true, false, 1, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    config->flag7 = c.flag;
    // New switch objects are made for each case because their value is the constructor's default,
    // which stands in for a server value.
    team->CupLockSwitch = remoteBool(c.cupSwitch);
    team->ChoiceLockSwitch = remoteBool(c.choiceSwitch);
    Game_Shell_PlistStore_SetBool(nullptr, unlocks, Text("off"), c.serverOff, nullptr);
    m_Save->SaveState = c.state;
    // The same number of videos is saved for the team and for the cup, each under "unlock." and
    // its own id, so one row can test both locks.
    Game_Shell_PlistStore_SetInt(nullptr, m_Save->Data, Text("unlock.team8"), c.watched, nullptr);
    Game_Shell_PlistStore_SetInt(nullptr, m_Save->Data, Text("unlock.cup8"), c.watched, nullptr);
    EXPECT_EQ(c.teamLocked, Game_Shell_Team_IsLocked(team, c.cupGate, c.choiceGate, nullptr));
    EXPECT_EQ(c.cupLocked, Game_Shell_CupRules_IsLocked(cup, nullptr));
  }
  // A gate asked of a team without its switch is a fault of the team's data, not an open team.
  team->CupLockSwitch = nullptr;
  config->flag7 = true;
  EXPECT_ANY_THROW(Game_Shell_Team_IsLocked(team, true, false, nullptr));
  server->Document = keptDocument;
  statics->s_Config = keptConfig;
  m_Save->SaveState = 0;
}

// ---------------------------------------------------------------------------------------------------
// The game data.

TEST_F(CupTest, GameDataKitColoursRanksAndSavedChoices) {
  auto* data = Component<Game_Shell_GameData_o>("GameData", "GameData");
  TeamObject* first = MakeTeam(1, "Reds");
  TeamObject* second = MakeTeam(2, "Blues");
  // The two kits differ in every colour channel, so a swapped variant or channel cannot pass. The
  // exact comparison in the helper below works because both sides come from the same float
  // literals.
  first->kitMainA = {0.25f, 0.5f, 0.75f, 1.0f};
  first->kitMainB = {0.1f, 0.2f, 0.3f, 1.0f};
  data->FirstTeam = first;
  data->SecondTeam = second;
  Game_Shell_CupTexts_Texts_ResolveUsages();
  data->Teams = reinterpret_cast<decltype(data->Teams)>(orvex_engine::NewList(Game_Shell_CupTexts_Texts_use_teamListClass));
  orvex_engine::Add(orvex_engine::AsObjectList(data->Teams), reinterpret_cast<TravikObject*>(first));
  orvex_engine::Add(orvex_engine::AsObjectList(data->Teams), reinterpret_cast<TravikObject*>(second));
  EXPECT_EQ(second, Game_Shell_GameData_FindTeamByNumber(data, 2, nullptr));
  auto colour = [&](int32_t side) { return Game_Shell_GameData_GetKitColour(data, side, nullptr); };
  auto same = [](OrvexEngine_Color_t c, float r, float g, float b) { return c.r == r && c.g == g && c.b == b && c.a == 1.0f; };
  // Only sides 0 and 1 have a team. An index above or below that range gives opaque white instead
  // of failing.
  EXPECT_TRUE(same(colour(2), 1, 1, 1));
  EXPECT_TRUE(same(colour(-1), 1, 1, 1));
  // A direct pointer into the managed array, with one kit variant for each side. It stays useful
  // only while GameData keeps this same array, so the later checks after loading also need the
  // load to fill the array in place.
  auto* variants = static_cast<int32_t*>(TravikArrayElements(data->KitVariants));
  EXPECT_TRUE(same(colour(0), 0.25f, 0.5f, 0.75f));
  variants[0] = 1;
  EXPECT_TRUE(same(colour(0), 0.1f, 0.2f, 0.3f));
  // A variant of 4 gives opaque black, which differs from the white returned for an invalid side.
  variants[0] = 4;
  EXPECT_TRUE(same(colour(0), 0, 0, 0));

  // Ranks: records with count 1 of at least 1, flagged, above the asked one's value.
  TravikArray* records = travik_array_new(GameClass("Game.Shell", "TeamRecord"), 4);
  auto* slots = static_cast<Game_Shell_TeamRecord_o**>(TravikArrayElements(records));
  struct Row {
    int32_t count1, scored;
    bool flag, marker;
  } rows[] = {{1, 1, true, false}, {1, 3, true, true}, {0, 9, true, false}, {1, 1, true, false}};
  for (int i = 0; i < 4; ++i) {
    slots[i] = Component<Game_Shell_TeamRecord_o>("TeamRecord", "R" + std::to_string(i));
    // The record's saved values are keyed by this id, so it must be set before the setters below
    // and be different for each record.
    slots[i]->recordId = 10 + i;
    slots[i]->Marker = rows[i].marker;
    Game_Shell_TeamRecord_SetCount1(slots[i], rows[i].count1, nullptr);
    Game_Shell_TeamRecord_SetScoredA(slots[i], rows[i].scored, nullptr);
    Game_Shell_TeamRecord_SetScoredB(slots[i], rows[i].scored, nullptr);
    Game_Shell_TeamRecord_SetFlag(slots[i], rows[i].flag, nullptr);
  }
  data->TeamRecords = records;
  // Record 0 ties record 3 (no push); record 1 is above it, counted in table B but not in A (marked);
  // record 2 is far above with count 1 of 0, never counted.
  EXPECT_EQ(1, Game_Shell_GameData_GetTeamRankA(data, slots[0], nullptr));
  EXPECT_EQ(2, Game_Shell_GameData_GetTeamRankB(data, slots[0], nullptr));
  EXPECT_EQ(1, Game_Shell_GameData_GetTeamRankB(data, slots[1], nullptr));
  // The menus ask for ranks and kit colours every frame: once warm, neither takes heap bytes.
  {
    auto ask = [&] {
      for (int i = 0; i < 4; ++i) {
        (void)Game_Shell_GameData_GetTeamRankA(data, slots[i], nullptr);
        (void)Game_Shell_GameData_GetTeamRankB(data, slots[i], nullptr);
      }
      for (int32_t variant : {0, 1, 2, 3, 4}) {
        variants[0] = variant;
        (void)colour(0);
        (void)colour(2);
      }
    };
    // The first round may allocate while it fills caches, so it is left out of the measurement.
    // The fifty rounds after it must leave the counter exactly where it was, which turns a single
    // small allocation per frame into a failure.
    ask();
    const uint64_t before = travik_gc_get_allocated_bytes();
    for (int repeat = 0; repeat < 50; ++repeat) ask();
    EXPECT_EQ(travik_gc_get_allocated_bytes(), before);
    variants[0] = 0;
  }

  // The saved choices: each under a key of its own.
  auto* entry = reinterpret_cast<Game_Shell_Competition_o*>(
      OrvexEngine_ScriptableObject_CreateInstance_Type(nullptr, orvex_engine::TypeOf(GameClass("Game.Shell", "Competition")), nullptr));
  m_Made.push_back(entry);
  entry->Key = Text("mode");
  Cup* cup = MakeCup("ChoiceCup", 2, 1, 0, 1);
  // A choice that was not saved reads as -1, and the next line shows that looking up team -1 gives
  // null. Together they let an unsaved choice pass through the lookup as no team.
  EXPECT_EQ(-1, Game_Shell_GameData_GetTeamCupValue(data, cup, entry, nullptr));
  EXPECT_EQ(nullptr, Game_Shell_GameData_FindTeamByNumber(data, -1, nullptr));
  const int32_t before = System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(m_Save->Data), nullptr);
  // None of these values is the default, so a setting that is not saved or not loaded shows up in
  // the checks below.
  data->MatchLevel = 3;
  data->MatchToggleA = true;
  data->MatchToggleB = 2;
  variants[0] = 1;
  variants[1] = 3;
  Game_Shell_GameData_SaveCupEntryState(data, entry, nullptr);
  Game_Shell_GameData_SetCupText(data, cup, entry, nullptr);
  Game_Shell_GameData_SetTeamCupValue(data, cup, entry, second, nullptr);
  Game_Shell_GameData_SetCupStarted(nullptr, cup, true, nullptr);
  // Eight values were saved: the level, two toggles, two kit variants, the cup's name, the team's
  // number and the started flag. Two of them sharing a key would leave the count lower.
  EXPECT_EQ(before + 8, System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(reinterpret_cast<System_Collections_Generic_Dictionary_2_System_Object_System_Object_o*>(m_Save->Data), nullptr));
  // The live values are cleared first, so what the checks see afterwards must have come from the
  // save.
  data->MatchLevel = 0;
  data->MatchToggleA = false;
  data->MatchToggleB = 0;
  variants[0] = variants[1] = 0;
  Game_Shell_GameData_LoadCupEntryState(data, entry, nullptr);
  EXPECT_EQ(3, data->MatchLevel);
  EXPECT_TRUE(data->MatchToggleA);
  EXPECT_EQ(2, data->MatchToggleB);
  EXPECT_EQ(1, variants[0]);
  EXPECT_EQ(3, variants[1]);
  EXPECT_EQ("ChoiceCup", Utf8(Game_Shell_GameData_GetCupText(data, entry, nullptr)));
  EXPECT_EQ(2, Game_Shell_GameData_GetTeamCupValue(data, cup, entry, nullptr));
  EXPECT_TRUE(Game_Shell_GameData_IsCupStarted(nullptr, cup, nullptr));
  Cup* unchosen = MakeCup("Unchosen", 2, 1, 0, 1);
  EXPECT_FALSE(Game_Shell_GameData_IsCupStarted(nullptr, unchosen, nullptr));
}

// ---------------------------------------------------------------------------------------------------
// Editor-aware values.

TEST_F(CupTest, TheEditorOverrideAppliesOnlyInTheEditorAndAnEmptyTextGivesTheFallback) {
  auto* text = reinterpret_cast<Game_Shell_EditorAwareText_o*>(travik_object_new(GameClass("Game.Shell", "EditorAwareText")));
  Game_Shell_EditorAwareText_ctor(text, nullptr);
  auto* number = reinterpret_cast<Game_Shell_EditorAwareInt_o*>(travik_object_new(GameClass("Game.Shell", "EditorAwareInt")));
  Game_Shell_EditorAwareInt_ctor(number, nullptr);
  // With no field set at all the result is an empty text, not a failure on the null fields.
  EXPECT_EQ("", Utf8(Game_Shell_EditorAwareText_GetText(text, nullptr)));
  text->fallback = Text("fallback");
  text->editorText = Text("editor");
  number->value = 4;
  number->editorValue = 9;
  struct Case {
    int editor;
    bool override;
    const char* value;
    const char* expected;
    int32_t number;
  } cases[] = {{0, true, "device", "device", 4},  {1, true, "device", "editor", 9}, {1, false, "device", "device", 4},
               {0, true, "", "fallback", 4},       {1, false, "", "fallback", 4},    {0, false, nullptr, "fallback", 4}};
  // The editor state is set through the process-wide override, which TearDown resets.
  for (const Case& c : cases) {
    SetScriptEditorOverride(c.editor);
    text->editorOverride = number->editorOverride = c.override;
    text->value = c.value != nullptr ? Text(c.value) : nullptr;
    EXPECT_EQ(c.expected, Utf8(Game_Shell_EditorAwareText_GetText(text, nullptr))) << c.editor << c.override;
    EXPECT_EQ(c.number, Game_Shell_EditorAwareInt_GetValue(number, nullptr));
  }
}

// ---------------------------------------------------------------------------------------------------
// The leaderboard facade.

Game_Shell_LeaderboardScore_o* Score(const char* id, int32_t rank, int64_t value) {
  auto* score = reinterpret_cast<Game_Shell_LeaderboardScore_o*>(travik_object_new(GameClass("Game.Shell", "LeaderboardScore")));
  Game_Shell_LeaderboardScore_ctor(score, nullptr);
  score->playerId = Text(id);
  // The alias is derived from the id but different from it, so the two fields cannot be mixed up
  // unnoticed.
  score->alias = Text(std::string("alias-") + id);
  score->rank = rank;
  score->value = value;
  return score;
}
Game_Shell_LeaderboardScoreList_o* ScoreList(std::vector<Game_Shell_LeaderboardScore_o*> scores) {
  auto* list = reinterpret_cast<Game_Shell_LeaderboardScoreList_o*>(travik_object_new(GameClass("Game.Shell", "LeaderboardScoreList")));
  Game_Shell_LeaderboardScoreList_ctor(list, nullptr);
  // The constructor has to create the inner list, because scores are added to it directly. Passing
  // no scores gives an empty list, which one of the deliveries below uses.
  for (auto* score : scores) orvex_engine::Add(orvex_engine::AsObjectList(list->scores), reinterpret_cast<TravikObject*>(score));
  return list;
}

TEST_F(CupTest, LoadedScoresMergeGlobalAndFriendsOncePerPlayerWithTheLargerRank) {
  auto* facade = m_World.Instance<Game_Shell_GameCenterFacade_o>("GameCenterFacade");
  Game_Shell_GameCenterFacade_Start(facade, nullptr);
  auto* plugin = StaticsOf<Game_Shell_LeaderboardPlugin_StaticFields>("LeaderboardPlugin");
  EXPECT_EQ(1, Count(Lines(plugin->Calls), "authenticate true"));
  // Asking for no scores sends no request: the only recorded call is still the authentication, and
  // there are no entries.
  Game_Shell_GameCenterFacade_LoadScores(facade, Text("board"), 0, 0, 3, nullptr);
  EXPECT_EQ(1u, Lines(plugin->Calls).size());
  EXPECT_EQ(0, orvex_engine::Count(orvex_engine::AsObjectList(facade->Entries)));
  // One load sends two score requests, the first for the global board and the second, marked true,
  // for friends. The deliveries below answer them in the same order.
  Game_Shell_GameCenterFacade_LoadScores(facade, Text("board"), 3, 3, 3, nullptr);
  EXPECT_EQ(1, Count(Lines(plugin->Calls), "retrieve scores false 2 1 3 board"));
  EXPECT_EQ(1, Count(Lines(plugin->Calls), "retrieve scores true 2 1 6 board"));
  // Player b comes in both lists, ranked 7 globally and 1 among friends. The second delivery must
  // ask only for c, since b was already requested with a.
  Game_Shell_LeaderboardPlugin_DeliverScores(nullptr, Text("scores loaded"), ScoreList({Score("a", 1, 900), Score("b", 7, 500)}), nullptr);
  Game_Shell_LeaderboardPlugin_DeliverScores(nullptr, Text("scores loaded"), ScoreList({Score("b", 1, 500), Score("c", 2, 400)}), nullptr);
  EXPECT_EQ(1, Count(Lines(plugin->Calls), "retrieve players a,b board"));
  EXPECT_EQ(1, Count(Lines(plugin->Calls), "retrieve players c board"));
  // The global record of c arrives: all known, no further retrieval.
  const size_t calls = Lines(plugin->Calls).size();
  // Two player requests are open, so two answers are delivered. The first raises c from its
  // friends rank of 2 to 12, and the second is empty and must change nothing.
  Game_Shell_LeaderboardPlugin_DeliverScores(nullptr, Text("player scores loaded"), ScoreList({Score("c", 12, 400)}), nullptr);
  Game_Shell_LeaderboardPlugin_DeliverScores(nullptr, Text("player scores loaded"), ScoreList({}), nullptr);
  EXPECT_EQ(calls, Lines(plugin->Calls).size());
  auto* entries = orvex_engine::AsObjectList(facade->Entries);
  std::vector<std::string> rows;
  for (int i = 0; i < orvex_engine::Count(entries); ++i) {
    auto* e = reinterpret_cast<Game_Shell_LeaderboardEntry_o*>(orvex_engine::At(entries, i));
    rows.push_back(Utf8(e->PlayerId) + ":" + std::to_string(e->Rank) + ":" + std::to_string(e->Value));
  }
  // Each player has one row of id, rank and value. For b the global 7 wins over the friends rank
  // of 1, because the larger rank is the one kept.
  EXPECT_EQ(rows, (std::vector<std::string>{"a:1:900", "b:7:500", "c:12:400"}));
}

TEST_F(CupTest, TheLeaderboardFacadeAsksNothingOffTheIPhonePlayer) {
  // The platform is changed before Start, because Start is what asks the plug-in to authenticate,
  // and that call must be missing too.
  SetScriptPlatformOverride(1);
  auto* facade = m_World.Instance<Game_Shell_GameCenterFacade_o>("GameCenterFacade");
  Game_Shell_GameCenterFacade_Start(facade, nullptr);
  Game_Shell_GameCenterFacade_LoadScores(facade, Text("board"), 3, 3, 3, nullptr);
  Game_Shell_GameCenterFacade_ReportAchievementComplete(nullptr, Text("x"), nullptr);
  Game_Shell_GameCenterFacade_ShowLeaderboards(nullptr, nullptr);
  EXPECT_TRUE(Lines(StaticsOf<Game_Shell_LeaderboardPlugin_StaticFields>("LeaderboardPlugin")->Calls).empty());
  EXPECT_EQ("", Utf8(Game_Shell_GameCenterFacade_GetPlayerAlias(nullptr, nullptr)));
}

// ---------------------------------------------------------------------------------------------------
// The video-recording facade.

TEST_F(CupTest, VideoRecordingNeedsThePluginReadyAndTurnsAntiAliasingOffUntilItsStopNotice) {
  // The anti-aliasing setting lives in this native manager, so it has to be registered before the
  // facade reads or changes it. It is a local object, and the context is cleared at the end of the
  // test so that no pointer to it remains.
  QualitySettings quality{kMemBaseObject, CreationMode::Register};
  quality.Reset();
  SetManagerInContext(kManagerSlotQualitySettings, &quality);
  auto* video = m_World.Instance<Game_Shell_VideoRecording_o>("VideoRecording");
  auto* plugin = StaticsOf<Game_Shell_VideoCapturePlugin_StaticFields>("VideoCapturePlugin");
  // Creating the instance is enough to initialize the plug-in and subscribe to its three notices.
  // No further call is needed before the notices below are delivered.
  EXPECT_EQ(1, Count(Lines(plugin->Calls), "initialize"));
  EXPECT_EQ(Lines(plugin->Subscribed), (std::vector<std::string>{"started", "stopped", "ready"}));
  {
    // Each capture lasts for its own block, so a message logged in an earlier step cannot satisfy
    // a later check.
    LogCapture log;
    // Unsupported: every request logs why and does nothing.
    Game_Shell_VideoRecording_StartRecording(video, nullptr);
    EXPECT_FALSE(Game_Shell_VideoRecording_IsRecording(video, nullptr));
    EXPECT_FALSE(Game_Shell_VideoRecording_PlayLastRecording(video, nullptr));
    EXPECT_TRUE(log.Contains("does not work on this device"));
  }
  // Device support alone is not enough. Recording stays unavailable, with a different message,
  // until the ready notice has arrived.
  plugin->Supported = true;
  plugin->RecordingSupported = true;
  {
    LogCapture log;
    EXPECT_FALSE(Game_Shell_VideoRecording_IsAvailable(video, nullptr));
    EXPECT_TRUE(log.Contains("not ready for recording"));
  }
  Game_Shell_VideoCapturePlugin_DeliverReady(nullptr, true, nullptr);
  {
    LogCapture log;
    // Once ready, a later notice is only logged. Even one that carries false does not take the
    // readiness back.
    Game_Shell_VideoCapturePlugin_DeliverReady(nullptr, false, nullptr);
    EXPECT_TRUE(video->ReadyForRecording);
    EXPECT_TRUE(log.Contains("already ready"));
  }
  // A value other than 0 is set so that switching it off and restoring it can both be seen.
  OrvexEngine_QualitySettings_set_antiAliasing(nullptr, 4, nullptr);
  Game_Shell_VideoRecording_StartRecording(video, nullptr);
  EXPECT_EQ(0, OrvexEngine_QualitySettings_get_antiAliasing(nullptr, nullptr));
  EXPECT_EQ(1, Count(Lines(plugin->Calls), "start recording"));
  // The facade counts as recording after the plug-in's notice, so the test has to deliver it as a
  // device would.
  Game_Shell_VideoCapturePlugin_DeliverStarted(nullptr, nullptr);
  EXPECT_TRUE(Game_Shell_VideoRecording_IsRecording(video, nullptr));
  Game_Shell_VideoRecording_StopRecording(video, nullptr);
  // The stop request alone restores nothing: the plug-in's notice does.
  EXPECT_EQ(0, OrvexEngine_QualitySettings_get_antiAliasing(nullptr, nullptr));
  Game_Shell_VideoCapturePlugin_DeliverStopped(nullptr, nullptr);
  EXPECT_EQ(4, OrvexEngine_QualitySettings_get_antiAliasing(nullptr, nullptr));
  Game_Shell_VideoRecording_SetMetadata(video, Text("score"), reinterpret_cast<TravikObject*>(Text("3-1")), nullptr);
  EXPECT_TRUE(Game_Shell_VideoRecording_PlayLastRecording(video, nullptr));
  // The whole sequence is compared, not single counts. This also shows that the requests refused
  // at the beginning did not reach the plug-in.
  EXPECT_EQ(Lines(plugin->Calls), (std::vector<std::string>{"initialize", "start recording", "stop recording", "metadata score=3-1",
                                                              "play last recording"}));
  SetManagerInContext(kManagerSlotQualitySettings, nullptr);
}

TEST_F(CupTest, TheEditorSimulationChangesOnlyItsFlags) {
  QualitySettings quality{kMemBaseObject, CreationMode::Register};
  quality.Reset();
  SetManagerInContext(kManagerSlotQualitySettings, &quality);
  OrvexEngine_QualitySettings_set_antiAliasing(nullptr, 2, nullptr);
  SetScriptEditorOverride(1);
  auto* video = m_World.Instance<Game_Shell_VideoRecording_o>("VideoRecording");
  // The plug-in still reports no support here, because SetUp cleared its flags. The simulation
  // works without it, and the recording and paused states change at once with no notice delivered.
  video->EditorSimulation = true;
  Game_Shell_VideoRecording_StartRecording(video, nullptr);
  EXPECT_TRUE(Game_Shell_VideoRecording_IsRecording(video, nullptr));
  Game_Shell_VideoRecording_PauseRecording(video, nullptr);
  EXPECT_TRUE(Game_Shell_VideoRecording_IsPaused(video, nullptr));
  Game_Shell_VideoRecording_StopRecording(video, nullptr);
  EXPECT_FALSE(Game_Shell_VideoRecording_IsRecording(video, nullptr));
  // Unlike a real recording, the simulated one leaves the quality setting alone. The final value
  // equals the one set before the start.
  EXPECT_EQ(2, OrvexEngine_QualitySettings_get_antiAliasing(nullptr, nullptr));
  SetManagerInContext(kManagerSlotQualitySettings, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The share sheet.

TEST_F(CupTest, SharingTextGoesOutAsAJsonListOnlyOnTheIPhonePlayer) {
  auto* service = m_World.Instance<Game_Shell_ScreenshotService_o>("ScreenshotService");
  Game_Shell_ScreenshotService_ShareText(service, Text("subject"), Text("a \"quoted\" line\n"), nullptr);
  SetScriptPlatformOverride(1);
  Game_Shell_ScreenshotService_ShareText(service, Text("subject"), Text("elsewhere"), nullptr);
  // Only the first text is in the list, so the second request was dropped on the other platform.
  // CanShare still returns true there, so it says nothing about whether a sheet will appear.
  EXPECT_EQ(Lines(StaticsOf<Game_Shell_ShareSheetPlugin_StaticFields>("ShareSheetPlugin")->Calls),
            (std::vector<std::string>{"[\"a \\\"quoted\\\" line\\u000a\"] excluding []"}));
  EXPECT_TRUE(Game_Shell_ScreenshotService_CanShare(service, nullptr));
}

}  // namespace
}  // namespace cup_test

namespace cup_test {
namespace {

OrvexEngine_Texture2D_o* NewTexture(int32_t width, int32_t height) {
  TravikClass* klass = travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), "OrvexEngine")), "OrvexEngine",
                                              "Texture2D");
  // Allocation and construction are separate steps, and the size is set by the constructor. The
  // pixels are left as they are, since the tests look only at the dimensions.
  auto* texture = reinterpret_cast<OrvexEngine_Texture2D_o*>(travik_object_new(klass));
  OrvexEngine_Texture2D_ctor(texture, width, height, nullptr);
  return texture;
}

// The PNG's width and height, from its header chunk.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // In a PNG the letters follow the first signature byte, and the width and height end at byte 24:
  // 8 for the signature, 4 for the chunk length, 4 for its type and 4 for each number. A missing
  // or short file gives 0 by 0, which matches no expected size.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto word = [&](size_t at) {
    // PNG numbers are big-endian. The cast to uint8_t comes before widening, because a plain char
    // of 0x80 or more may be negative and would fill the upper bits.
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) | (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
  };
  return {word(16), word(20)};
}

TEST_F(CupTest, TwoImageSharesLeaveOneFileHoldingTheSecondAndOffTheIPhoneNothingIsShown) {
  auto* service = m_World.Instance<Game_Shell_ScreenshotService_o>("ScreenshotService");
  const std::string folder = Utf8(OrvexEngine_Application_get_persistentDataPath(nullptr, nullptr));
  const std::string path = folder + "/share.png";
  auto* plugin = StaticsOf<Game_Shell_ShareSheetPlugin_StaticFields>("ShareSheetPlugin");
  // The three images differ in size, so the size found in the file tells which of them was written
  // last.
  Game_Shell_ScreenshotService_ShareImage(service, Text("subject"), Text("first"), Kept(NewTexture(4, 2)), nullptr);
  EXPECT_EQ(PngSize(path), std::make_pair(4u, 2u));
  Game_Shell_ScreenshotService_ShareImage(service, Text("subject"), Text("second"), Kept(NewTexture(3, 5)), nullptr);
  EXPECT_EQ(PngSize(path), std::make_pair(3u, 5u));
  int files = 0;
  // Only PNG files are counted, so other files in the data folder do not matter. A count of 1
  // shows that the second share replaced the first file instead of adding one.
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files += entry.path().extension() == ".png";
  EXPECT_EQ(1, files);
  EXPECT_EQ(Lines(plugin->Calls), (std::vector<std::string>{"[\"first\",\"" + path + "\"] excluding []", "[\"second\",\"" + path + "\"] excluding []"}));
  SetScriptPlatformOverride(1);
  // The old file is removed so that the 2 by 2 image found afterwards must be new. On the other
  // platform the image is still written, but the number of plug-in calls stays at 2.
  std::filesystem::remove(path);
  Game_Shell_ScreenshotService_ShareImage(service, Text("subject"), Text("third"), Kept(NewTexture(2, 2)), nullptr);
  EXPECT_EQ(PngSize(path), std::make_pair(2u, 2u));
  EXPECT_EQ(2u, Lines(plugin->Calls).size());
  // A missing texture raises before anything is written.
  std::filesystem::remove(path);
  EXPECT_THROW(Game_Shell_ScreenshotService_ShareImage(service, Text("s"), Text("t"), nullptr, nullptr), TravikExceptionWrapper);
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
}  // namespace cup_test

namespace cup_test {
namespace {

// The bracket, the tables and the placement as text, read back from the save dictionary.
std::string CupState(Cup* cup, TeamObject* player) {
  // Teams are written by number and not by address, so states taken before and after a reload can
  // be compared as text. All seven round keys are read with four pairings each, and those that are
  // not in use appear as 0v0.
  std::ostringstream out;
  for (int32_t round = 0; round < 7; ++round)
    for (int32_t match = 0; match < 4; ++match) {
      TeamObject *a = nullptr, *b = nullptr;
      int32_t wa = 0, wb = 0;
      Game_Shell_TournamentManager_GetPairingKey(nullptr, cup, round, match, &a, &b, &wa, &wb, nullptr);
      out << (a != nullptr ? a->number : 0) << "v" << (b != nullptr ? b->number : 0) << ":" << wa << "-" << wb << " "
          << Utf8(Game_Shell_TournamentManager_GetPairingHistory(nullptr, cup, round, match, nullptr)) << ";";
    }
  int32_t group = -1;
  // The call loads points and played matches from the save into the team objects, and the loop
  // below reads them there. It must therefore come before the teams are written out.
  auto* tables = orvex_engine::AsObjectList(Game_Shell_TournamentManager_GetAllGroupTables(nullptr, cup, player, &group, nullptr));
  for (int32_t i = 0; i < orvex_engine::Count(tables); ++i) {
    auto* team = reinterpret_cast<TeamObject*>(orvex_engine::At(tables, i));
    out << team->number << "/" << team->points << "/" << team->played << ",";
  }
  out << " group " << group << " stage " << Game_Shell_TournamentManager_GetCupInt(nullptr, cup, 10, nullptr) << " place "
      << Game_Shell_TournamentManager_GetFinalPosition(nullptr, cup, nullptr);
  return out.str();
}

TEST_F(CupTest, AGroupCupPlaysFromItsGroupsToAPlacementAndItsSaveReloadsTheSameBracketAndTables) {
  Cup* cup = MakeCup("WorldTournament", 24, 3, 16, 1);
  ASSERT_TRUE(Game_Shell_CupRules_IsTournament(nullptr, cup, nullptr));
  // The managed group setup has to be allocated and constructed before its fields are set. The
  // members form one flat array, and its length must equal groupCount × groupSize, here 6 × 4 =
  // 24.
  auto* groups = reinterpret_cast<Game_Shell_CupGroupSetup_o*>(travik_object_new(GameClass("Game.Shell", "CupGroupSetup")));
  Game_Shell_CupGroupSetup_ctor(groups, nullptr);
  groups->usesGroups = true;
  groups->groupCount = 6;
  groups->groupSize = 4;
  groups->members = travik_array_new(GameClass("Game.Shell", "Team"), 24);
  for (int i = 0; i < 24; ++i) {
    static_cast<TeamObject**>(TravikArrayElements(groups->members))[i] = TeamOf(cup, i);
    // The strengths run from 10 to 171 in steps of 7, so computer matches are not all between
    // equal teams and the tables get different points.
    TeamOf(cup, i)->strength = 10 + 7 * i;
  }
  cup->groups = groups;
  // MakeCup already built a schedule, but without groups. It has to be built again once they are
  // attached, or the cup would keep the plain league rounds.
  Game_Shell_CupRules_BuildSchedule(cup, nullptr);
  TeamObject* player = TeamOf(cup, 5);
  int calls = 0;
  while (!Game_Shell_TournamentManager_IsCupOver(nullptr, cup, nullptr) && calls < 20) {
    TeamObject* opponent = OpponentOf(cup, player);
    ASSERT_NE(opponent, nullptr) << calls;
    // The player wins every match 2-1. The same call serves the group stage and the knockout,
    // since the saved stage decides which one is being played.
    Game_Shell_TournamentManager_BuildBracket(nullptr, cup, player, opponent, 1, 2, 1, nullptr);
    ++calls;
  }
  // Three group games and four knockout rounds, every one won.
  EXPECT_EQ(7, calls);
  EXPECT_EQ(1, Game_Shell_TournamentManager_GetFinalPosition(nullptr, cup, nullptr));
  EXPECT_EQ(1, Game_Shell_TournamentManager_GetCupInt(nullptr, cup, kQualified, nullptr));
  // Sixteen different teams in the first round.
  std::set<int32_t> seeded;
  for (int32_t round : {0, 6})
    for (int32_t match = 0; match < 4; ++match) {
      const Pair p = PairingOf(cup, round, match);
      ASSERT_NE(p.a, nullptr);
      ASSERT_NE(p.b, nullptr);
      seeded.insert(p.a->number);
      seeded.insert(p.b->number);
    }
  EXPECT_EQ(16u, seeded.size());
  const std::string before = CupState(cup, player);
  // This makes sure that the state to compare is that of a finished, won cup. Two empty states
  // would be equal as well and would prove nothing.
  EXPECT_NE(before.find(" place 1"), std::string::npos) << before;
  // A new save manager reads the file the last match wrote.
  m_World.DestroyInstance("SaveManager");
  m_Save = m_World.Instance<Game_Shell_SaveManager_o>("SaveManager");
  EXPECT_EQ(before, CupState(cup, player));
}

}  // namespace
}  // namespace cup_test
