// The local league on the program's own class library, with the save dictionary of the shell's save manager:
// the credits of a completed matchday, the turn order, the play button, and a league of four rows played by
// simulation against an independent Python model (league_model.py); and the links menu's items built from
// its link list.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "BuildPaths.h"
#include "Managed/OrvexEngine/ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Settings/PlatformScriptingHooks.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "ShellTestSupport.h"
#include "TravikApi.h"
#include "gc/GCHandle.h"
#include "vm/Class.h"
#include "vm/Object.h"

namespace league_test {
namespace {

using namespace shell_test;
using League = Game_Shell_LeaguePanel_o;
using Row = Game_Shell_LeagueRow_o;
using Record = Game_Shell_TeamRecord_o;

TravikClass* ClassIn(const char* assembly, const char* space, const char* name) {
  return travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), assembly)), space, name);
}
TravikClass* UiClass(const char* name) { return ClassIn("OrvexEngine.UI", "OrvexEngine.UI", name); }
TravikClass* EngineClass(const char* name) { return ClassIn("OrvexEngine", "OrvexEngine", name); }

class LeagueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Save = m_World.Instance<Game_Shell_SaveManager_o>("SaveManager");
    ASSERT_NE(m_Save, nullptr);
    m_Data = m_World.Instance<Game_Shell_GameData_o>("GameData");
    ASSERT_NE(m_Data, nullptr);
    Game_Shell_CupTexts_Texts_ResolveUsages();
    TravikClass* listClass = Game_Shell_CupTexts_Texts_use_teamListClass;
    m_Data->Teams = reinterpret_cast<decltype(m_Data->Teams)>(orvex_engine::NewList(listClass));
    // The cup lookup reads the list's items by name only.
    m_Data->Cups = reinterpret_cast<decltype(m_Data->Cups)>(orvex_engine::NewList(listClass));
    // The panel's buttons click: a clip of a tenth of a second of silence.
    const std::string wave = m_World.Folder().Path() + "/click.wav";
    WriteSilence(wave, 4800);
    m_Clip = static_cast<AudioClip*>(ProduceObject(kClassIDAudioClip, 0, kMemBaseObject, CreationMode::Register));
    m_Clip->m_Resource.m_Source = wave.c_str();
    m_Clip->m_Resource.m_Size = 44 + 4800 * 2;
    m_Clip->m_Frequency = 48000;
    m_Clip->m_Channels = 1;
    m_Clip->m_Length = 0.1f;
    auto* audio = m_World.Instance<Game_Shell_GameAudio_o>("GameAudio");
    ASSERT_NE(audio, nullptr);
    audio->ClickClip = Kept(reinterpret_cast<OrvexEngine_AudioClip_o*>(GetScriptingWrapperForObject(m_Clip)));
    // The panel selects its objects through the UI's event system.
    m_Events = Add<OrvexEngine_EventSystems_EventSystem_o>(Object("events"), ClassIn("OrvexEngine.UI", "OrvexEngine.EventSystems", "EventSystem"));
    ASSERT_NE(m_Events, nullptr);
  }
  void TearDown() override {
    OrvexEngine_EventSystems_EventSystem_set_current(nullptr, nullptr, nullptr);
    while (auto* played = OrvexEngine_GameObject_Find(nullptr, Text("One shot audio"), nullptr))
      OrvexEngine_Object_DestroyImmediate(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(played), true, nullptr);
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
      if (OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(*it), nullptr))
        OrvexEngine_Object_DestroyImmediate(nullptr, static_cast<OrvexEngine_Object_o*>(*it), true, nullptr);
    for (uint32_t handle : m_Handles) travik::gc::GCHandle::Free(handle);
    if (m_Clip != nullptr) DestroySingleObject(m_Clip);
    m_Data->TeamRecords = nullptr;
    m_Data->Teams = nullptr;
    m_Data->Cups = nullptr;
  }

  OrvexEngine_GameObject_o* Object(const std::string& name) {
    GameObject* native = CreateGameObjectWithHideFlags(name.c_str(), true, 0, "RectTransform", nullptr);
    auto* object = reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(native));
    m_Made.push_back(object);
    return Kept(object);
  }
  // The panels collect garbage as they open: what the test made is held until it ends.
  template <class T>
  T* Kept(T* object) {
    m_Handles.push_back(travik::gc::GCHandle::New(reinterpret_cast<TravikObject*>(object), false));
    return object;
  }
  template <class T>
  T* Add(OrvexEngine_GameObject_o* object, TravikClass* klass) {
    return Kept(reinterpret_cast<T*>(OrvexEngine_GameObject_AddComponent(object, orvex_engine::TypeOf(klass), nullptr)));
  }
  template <class T>
  T* Ui(const std::string& name, const char* className) {
    return Add<T>(Object(name), UiClass(className));
  }
  OrvexEngine_Component_o* Marker(const std::string& name) {
    return reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_GameObject_get_transform(Object(name), nullptr));
  }

  Game_Shell_RemoteInt_o* Remote(int32_t value) {
    auto* record = reinterpret_cast<Game_Shell_RemoteInt_o*>(travik_object_new(GameClass("Game.Shell", "RemoteInt")));
    Game_Shell_RemoteInt_ctor_KeyDefault(record, Text("absent/key"), value, nullptr);
    return record;
  }

  // The league's set-up: two cups and two teams saved under the league's keys, and known to the game data.
  void SetUpLeague() {
    for (int i = 0; i < 2; ++i) {
      auto* team = Add<Game_Shell_Team_o>(Object("T" + std::to_string(i)), GameClass("Game.Shell", "Team"));
      team->number = 7 + i;
      team->displayName = Text(i == 0 ? "Reds" : "Blues");
      team->unlockRequired = Remote(0);
      team->unlockRequiredAlt = Remote(0);
      orvex_engine::Add(orvex_engine::AsObjectList(m_Data->Teams), reinterpret_cast<TravikObject*>(team));
      auto* cup = reinterpret_cast<TravikObject*>(
          OrvexEngine_ScriptableObject_CreateInstance_Type(nullptr, orvex_engine::TypeOf(GameClass("Game.Shell", "CupRules")), nullptr));
      m_Made.push_back(Kept(cup));
      OrvexEngine_Object_set_name(reinterpret_cast<OrvexEngine_Object_o*>(cup), Text(i == 0 ? "North" : "South"), nullptr);
      orvex_engine::Add(orvex_engine::AsObjectList(m_Data->Cups), cup);
    }
    Dict* save = m_Save->Data;
    Game_Shell_PlistStore_SetString(nullptr, save, Slot("firstCupKey"), Text("North"), nullptr);
    Game_Shell_PlistStore_SetString(nullptr, save, Slot("secondCupKey"), Text("South"), nullptr);
    Game_Shell_PlistStore_SetInt(nullptr, save, Slot("firstTeamKey"), 7, nullptr);
    Game_Shell_PlistStore_SetInt(nullptr, save, Slot("secondTeamKey"), 8, nullptr);
  }
  static TravikString* Slot(const std::string& name) {
    Game_Shell_LeaguePanel_IsSetUp_ResolveUsages();
    if (name == "firstCupKey") return Game_Shell_LeaguePanel_IsSetUp_use_firstCupKey;
    if (name == "secondCupKey") return Game_Shell_LeaguePanel_IsSetUp_use_secondCupKey;
    if (name == "firstTeamKey") return Game_Shell_LeaguePanel_IsSetUp_use_firstTeamKey;
    return Game_Shell_LeaguePanel_IsSetUp_use_secondTeamKey;
  }

  // A panel of `flags.size()` rows, each with a record of its own (the game data's records too), and the
  // panel's objects; the rows share their minor texts and objects.
  League* MakeLeague(const std::vector<bool>& flags) {
    OrvexEngine_GameObject_o* holder = Object("LeaguePanel");
    Add<TravikObject>(holder, EngineClass("CanvasGroup"));
    League* league = Add<League>(holder, GameClass("Game.Shell", "LeaguePanel"));
    league->setupPage = Object("setup");
    league->tablePage = Object("table");
    league->tableFocus = Marker("focus");
    league->playButton = Ui<OrvexEngine_UI_Button_o>("play", "Button");
    league->titleText = Ui<OrvexEngine_UI_Text_o>("title", "Text");
    league->hintObject = Object("hint");
    league->teamsObject = Object("teams");
    league->teamsGroup = Object("group");
    league->headerText = Ui<OrvexEngine_UI_Text_o>("header", "Text");
    league->firstTeamName = Ui<OrvexEngine_UI_Text_o>("name1", "Text");
    league->secondTeamName = Ui<OrvexEngine_UI_Text_o>("name2", "Text");
    league->firstTeamBadge = Ui<OrvexEngine_UI_Image_o>("badge1", "Image");
    league->secondTeamBadge = Ui<OrvexEngine_UI_Image_o>("badge2", "Image");
    league->matchdayText = Ui<OrvexEngine_UI_Text_o>("matchday", "Text");
    league->firstMatchdayInfo = Ui<OrvexEngine_UI_Text_o>("info1", "Text");
    league->secondMatchdayInfo = Ui<OrvexEngine_UI_Text_o>("info2", "Text");
    auto* shared = Ui<OrvexEngine_UI_Text_o>("shared", "Text");
    auto* image = Ui<OrvexEngine_UI_Image_o>("image", "Image");
    auto* group = Add<OrvexEngine_CanvasGroup_o>(Object("rowgroup"), EngineClass("CanvasGroup"));
    auto* field = Ui<OrvexEngine_UI_InputField_o>("field", "InputField");
    TravikArray* rows = Kept(travik_array_new(GameClass("Game.Shell", "LeagueRow"), flags.size()));
    TravikArray* records = Kept(travik_array_new(GameClass("Game.Shell", "TeamRecord"), flags.size()));
    for (size_t i = 0; i < flags.size(); ++i) {
      const std::string n = std::to_string(i);
      OrvexEngine_GameObject_o* object = Object("row" + n);
      Row* row = Add<Row>(object, GameClass("Game.Shell", "LeagueRow"));
      Record* record = Add<Record>(object, GameClass("Game.Shell", "TeamRecord"));
      record->recordId = static_cast<int32_t>(20 + i);
      Game_Shell_TeamRecord_SetFlag(record, flags[i], nullptr);
      row->record = record;
      row->rowIndex = static_cast<int32_t>(i);
      row->statusText = Ui<OrvexEngine_UI_Text_o>("status" + n, "Text");
      row->overallRankText = Ui<OrvexEngine_UI_Text_o>("overall" + n, "Text");
      row->matchdayRankText = Ui<OrvexEngine_UI_Text_o>("day" + n, "Text");
      row->overallTotalsText = shared;
      row->matchdayTotalsText = Ui<OrvexEngine_UI_Text_o>("daytotals" + n, "Text");
      row->participationText = shared;
      row->colour = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(image);
      row->selectable = reinterpret_cast<OrvexEngine_UI_Selectable_o*>(Ui<OrvexEngine_UI_Button_o>("select" + n, "Button"));
      row->statusMarker = Marker("statusMarker" + n);
      row->canvasGroup = group;
      row->nameField = field;
      row->matchdayWinsIcon = image;
      row->matchdayWinsText = Ui<OrvexEngine_UI_Text_o>("wins" + n, "Text");
      row->lastPlacesIcon = image;
      row->lastPlacesText = Ui<OrvexEngine_UI_Text_o>("lasts" + n, "Text");
      row->lastPlaceMarker = Marker("lastMarker" + n);
      row->winnerMarker = Marker("winMarker" + n);
      static_cast<Row**>(TravikArrayElements(rows))[i] = row;
      static_cast<Record**>(TravikArrayElements(records))[i] = record;
    }
    league->Rows = reinterpret_cast<decltype(league->Rows)>(rows);
    m_Data->TeamRecords = reinterpret_cast<decltype(m_Data->TeamRecords)>(records);
    return league;
  }
  static Row* RowOf(League* league, int i) { return static_cast<Row**>(TravikArrayElements(league->Rows))[i]; }
  static Record* RecordAt(League* league, int i) { return RowOf(league, i)->record; }
  static int CurrentOf(League* league) { return league->Current == nullptr ? -1 : league->Current->rowIndex; }
  static std::string TextOf(OrvexEngine_UI_Text_o* text) { return Utf8(OrvexEngine_UI_Text_get_text(text, nullptr)); }
  static bool Interactable(League* league) {
    return OrvexEngine_UI_Selectable_IsInteractable(reinterpret_cast<OrvexEngine_UI_Selectable_o*>(league->playButton), nullptr);
  }

  // The league's state in the model's printed form.
  std::string State(League* league) {
    std::ostringstream out;
    out << "{\"completed\": " << (league->MatchdayCompleted ? "true" : "false") << ", \"current\": " << CurrentOf(league)
        << ", \"matchday\": " << league->Matchday << ", \"rows\": [";
    const int n = static_cast<int>(league->Rows->length);
    for (int i = 0; i < n; ++i) {
      Record* r = RecordAt(league, i);
      const int32_t values[] = {Game_Shell_TeamRecord_GetCount1(r, nullptr), Game_Shell_TeamRecord_GetScoredA(r, nullptr),
                                Game_Shell_TeamRecord_GetConcededA(r, nullptr), Game_Shell_TeamRecord_GetScoredB(r, nullptr),
                                Game_Shell_TeamRecord_GetConcededB(r, nullptr), Game_Shell_TeamRecord_GetValueA(r, nullptr),
                                Game_Shell_TeamRecord_GetValueB(r, nullptr), Game_Shell_GameData_GetTeamRankA(m_Data, r, nullptr),
                                Game_Shell_GameData_GetTeamRankB(m_Data, r, nullptr)};
      out << (i ? ", [" : "[");
      for (size_t k = 0; k < std::size(values); ++k) out << (k ? ", " : "") << values[k];
      out << "]";
    }
    out << "]}";
    return out.str();
  }

  ShellWorld m_World;
  Game_Shell_SaveManager_o* m_Save = nullptr;
  Game_Shell_GameData_o* m_Data = nullptr;
  static void WriteSilence(const std::string& path, uint32_t frames) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const uint32_t data = frames * 2;
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, file);
    for (uint32_t v : {16u}) u32(v);
    u16(1);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, file);
    u32(data);
    const std::vector<uint8_t> zeros(data, 0);
    std::fwrite(zeros.data(), 1, zeros.size(), file);
    std::fclose(file);
  }

  OrvexEngine_EventSystems_EventSystem_o* m_Events = nullptr;
  AudioClip* m_Clip = nullptr;
  std::vector<void*> m_Made;
  std::vector<uint32_t> m_Handles;
};

// ---------------------------------------------------------------------------------------------------
// A completed matchday's credits.

TEST_F(LeagueTest, ACompletedMatchdayCreditsItsWinnersAndItsWorstUnlessAllShareFirst) {
  struct Case {
    const char* what;
    std::vector<bool> flags;
    std::vector<std::pair<int, int>> goals;
    std::vector<int> wins, lasts;
  } cases[] = {
      {"all tied", {true, true, true}, {{1, 1}, {1, 1}, {1, 1}}, {1, 1, 1}, {0, 0, 0}},
      {"all goalless", {true, true}, {{0, 0}, {0, 0}}, {1, 1}, {0, 0}},
      {"one best one worst", {true, true, true, true}, {{3, 0}, {1, 1}, {0, 2}, {2, 0}}, {1, 0, 0, 0}, {0, 0, 1, 0}},
      {"two share the last place", {true, true, true, true}, {{2, 0}, {0, 1}, {0, 1}, {1, 0}}, {1, 0, 0, 0}, {0, 1, 1, 0}},
      {"two share first, one last", {true, true, true}, {{2, 1}, {2, 1}, {0, 3}}, {1, 1, 0}, {0, 0, 1}},
      // Every row is credited by its rank, in the league or not: the row out, never played, shares the
      // worst rank here.
      {"a row out of the league", {true, false, true}, {{2, 0}, {0, 0}, {0, 1}}, {1, 0, 0}, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    League* league = MakeLeague(c.flags);
    Game_Shell_LeaguePanel_LoadState(league, nullptr);
    ASSERT_EQ(1, league->Matchday);
    int last = -1;
    for (size_t i = 0; i < c.flags.size(); ++i) {
      Record* r = RecordAt(league, static_cast<int>(i));
      r->Marker = false;
      if (!c.flags[i]) continue;
      Game_Shell_TeamRecord_SetCount1(r, 1, nullptr);
      Game_Shell_TeamRecord_SetScoredA(r, c.goals[i].first, nullptr);
      Game_Shell_TeamRecord_SetConcededA(r, c.goals[i].second, nullptr);
      last = static_cast<int>(i);
    }
    league->Current = RowOf(league, last);
    Game_Shell_LeaguePanel_AdvanceTurn(league, nullptr);
    EXPECT_EQ(2, league->Matchday);
    EXPECT_TRUE(league->MatchdayCompleted);
    EXPECT_EQ(0, CurrentOf(league)) << "the first participant opens the next matchday";
    EXPECT_EQ("Matchday 2", TextOf(league->matchdayText));
    for (size_t i = 0; i < c.flags.size(); ++i) {
      EXPECT_EQ(c.wins[i], Game_Shell_TeamRecord_GetValueA(RecordAt(league, static_cast<int>(i)), nullptr)) << i;
      EXPECT_EQ(c.lasts[i], Game_Shell_TeamRecord_GetValueB(RecordAt(league, static_cast<int>(i)), nullptr)) << i;
    }
    // A second look at the same completed matchday credits nothing more.
    Game_Shell_LeaguePanel_AdvanceTurn(league, nullptr);
    EXPECT_EQ(2, league->Matchday);
    for (size_t i = 0; i < c.flags.size(); ++i) EXPECT_EQ(c.wins[i], Game_Shell_TeamRecord_GetValueA(RecordAt(league, static_cast<int>(i)), nullptr));
    Game_Shell_LeaguePanel_ResetLeague(league, nullptr);
  }
}

// ---------------------------------------------------------------------------------------------------
// Turn order.

TEST_F(LeagueTest, TheNextWaitingRowWrapsAndAFullTurnWithoutOneGivesNone) {
  League* league = MakeLeague({true, false, true, true});
  league->Matchday = 2;
  auto played = [&](std::vector<int> days) {
    for (int i = 0; i < 4; ++i) Game_Shell_TeamRecord_SetCount1(RecordAt(league, i), days[i], nullptr);
  };
  struct Case {
    std::vector<int> days;
    int from, expected;
  } cases[] = {
      {{1, 1, 1, 1}, 3, 0},   // from the last row round to the first
      {{1, 1, 1, 1}, 0, 2},   // past the row out of the league
      {{2, 1, 2, 1}, 3, -1},  // only the asking row waits: a full turn finds nobody
      {{2, 1, 2, 2}, 3, -1},  // nobody waits
      {{2, 1, 1, 2}, 2, -1},  // the asking row itself is never its own next
      {{2, 1, 1, 2}, 3, 2},
      {{3, 1, 3, 1}, 0, 3},   // a row ahead of the matchday does not wait; the row out never does
  };
  for (const Case& c : cases) {
    played(c.days);
    EXPECT_EQ(c.expected, Game_Shell_LeaguePanel_NextWaitingIndex(league, c.from, nullptr)) << c.from << " " << c.days[0] << c.days[1] << c.days[2] << c.days[3];
  }
}

TEST_F(LeagueTest, OneParticipantKeepsPlayDisabledAndIsSimulatedOnceAtMost) {
  SetUpLeague();
  League* league = MakeLeague({false, true, false});
  Game_Shell_LeaguePanel_OnOpenComplete(league, nullptr);
  EXPECT_TRUE(OrvexEngine_GameObject_get_activeSelf(league->tablePage, nullptr));
  EXPECT_FALSE(Interactable(league));
  // A fresh league still names the lone participant; its one simulation is recorded.
  ASSERT_EQ(1, CurrentOf(league));
  Game_Shell_LeaguePanel_SimulateMatch(league, nullptr);
  Record* only = RecordAt(league, 1);
  EXPECT_EQ(1, Game_Shell_TeamRecord_GetCount1(only, nullptr));
  const int32_t scored = Game_Shell_TeamRecord_GetScoredB(only, nullptr);
  EXPECT_EQ(nullptr, league->Current);
  EXPECT_FALSE(Interactable(league));
  Game_Shell_LeaguePanel_SimulateMatch(league, nullptr);
  EXPECT_EQ(scored, Game_Shell_TeamRecord_GetScoredB(only, nullptr));
  EXPECT_EQ(1, Game_Shell_TeamRecord_GetCount1(only, nullptr));
  // A second player joins: the turn goes to them and play is possible.
  Game_Shell_LeaguePanel_ToggleParticipant(league, 2, nullptr);
  EXPECT_EQ(2, CurrentOf(league));
  EXPECT_TRUE(Interactable(league));
  EXPECT_EQ("Your turn", TextOf(RowOf(league, 2)->statusText));
  EXPECT_EQ("Played", TextOf(RowOf(league, 1)->statusText));
  // Without the set-up the table page gives way to the set-up page, whose play button is always on.
  Dict* save = m_Save->Data;
  Game_Shell_PlistStore_SetInt(nullptr, save, Slot("secondTeamKey"), 99, nullptr);
  Game_Shell_LeaguePanel_OnOpenComplete(league, nullptr);
  EXPECT_TRUE(OrvexEngine_GameObject_get_activeSelf(league->setupPage, nullptr));
  EXPECT_TRUE(Interactable(league));
}

TEST_F(LeagueTest, TogglingTheCurrentRowOutPassesTheTurnAndASavedIndexOutsideTheRowsReadsAsNone) {
  SetUpLeague();
  League* league = MakeLeague({true, true, true});
  Game_Shell_LeaguePanel_OnOpenComplete(league, nullptr);
  ASSERT_EQ(0, CurrentOf(league));
  Game_Shell_LeaguePanel_SelectCurrent(league, 2, nullptr);
  EXPECT_EQ(2, CurrentOf(league));
  Game_Shell_LeaguePanel_ToggleParticipant(league, 2, nullptr);
  EXPECT_EQ(0, CurrentOf(league)) << "wraps past the last row";
  EXPECT_EQ("Not playing", TextOf(RowOf(league, 2)->participationText));
  Game_Shell_LeaguePanel_Texts_ResolveUsages();
  Game_Shell_PlistStore_SetInt(nullptr, m_Save->Data, Game_Shell_LeaguePanel_Texts_use_currentKey, 17, nullptr);
  Game_Shell_LeaguePanel_LoadState(league, nullptr);
  EXPECT_EQ(0, CurrentOf(league));
}

// ---------------------------------------------------------------------------------------------------
// A league of four played over two matchdays by simulation.

TEST_F(LeagueTest, FourRowsOverTwoMatchdaysAgreeWithTheIndependentModel) {
  SetUpLeague();
  League* league = MakeLeague({true, true, true, true});
  Game_Shell_LeaguePanel_OnOpenComplete(league, nullptr);
  std::vector<std::string> ours = {State(league)};
  std::ostringstream events;
  // Two full matchdays, a third begun; in the second, the third row leaves and comes back.
  const char* script[] = {"sim", "sim", "sim", "sim", "sim", "toggle2", "sim", "toggle2", "sim", "sim", "sim", "sim"};
  for (const char* step : script) {
    if (std::string(step) == "sim") {
      ASSERT_NE(league->Current, nullptr);
      Record* r = league->Current->record;
      const int32_t scored = Game_Shell_TeamRecord_GetScoredB(r, nullptr), conceded = Game_Shell_TeamRecord_GetConcededB(r, nullptr);
      Game_Shell_LeaguePanel_SimulateMatch(league, nullptr);
      const int32_t a = Game_Shell_TeamRecord_GetScoredB(r, nullptr) - scored, b = Game_Shell_TeamRecord_GetConcededB(r, nullptr) - conceded;
      EXPECT_TRUE(a >= 0 && a <= 4 && b >= 0 && b <= 4) << a << " " << b;
      events << (events.tellp() > 0 ? ", " : "") << "[\"sim\", " << a << ", " << b << "]";
    } else {
      Game_Shell_LeaguePanel_ToggleParticipant(league, 2, nullptr);
      events << (events.tellp() > 0 ? ", " : "") << "[\"toggle\", 2]";
    }
    ours.push_back(State(league));
  }
  EXPECT_GE(league->Matchday, 3);
  int status = -1;
  const std::string input = "{\"flags\": [true, true, true, true], \"events\": [" + events.str() + "]}";
  const std::string model = RunPython(build_paths::kLeagueModel, {}, &status, input);
  ASSERT_EQ(0, status) << model;
  std::istringstream lines(model);
  std::string line;
  size_t step = 0;
  for (; std::getline(lines, line); ++step) {
    ASSERT_LT(step, ours.size());
    EXPECT_EQ(line, ours[step]) << "after step " << step << " of " << input;
  }
  EXPECT_EQ(step, ours.size());
  // Reopening the panel reads the same league back from the save.
  Game_Shell_LeaguePanel_OnOpenComplete(league, nullptr);
  EXPECT_EQ(ours.back(), State(league));
}

// ---------------------------------------------------------------------------------------------------
// The reset box and a played match.

// The scenes asked for: the menus' scene change is taken here instead of queued for a player loop this
// world does not run.
std::vector<std::string> gScenesAsked;
TravikObject* KeepSceneAsked(TravikString* name, int32_t, bool, bool) {
  gScenesAsked.push_back(Utf8(name));
  return nullptr;
}

class LeaguePanelsTest : public LeagueTest {
 protected:
  // The menus' panel manager on the object the panels look for, started (its history made).
  Game_Shell_MenuPanelManager_o* MakeManager() {
    auto* manager = Add<Game_Shell_MenuPanelManager_o>(Object("MenuRoot"), GameClass("Game.Shell", "MenuPanelManager"));
    Game_Shell_PanelManager_Start(reinterpret_cast<Game_Shell_PanelManager_o*>(manager), nullptr);
    return manager;
  }
  OrvexEngine_UI_Text_o* ChildText(OrvexEngine_GameObject_o* parent, const std::string& name) {
    OrvexEngine_GameObject_o* object = Object(name);
    OrvexEngine_Transform_SetParent(OrvexEngine_GameObject_get_transform(object, nullptr), OrvexEngine_GameObject_get_transform(parent, nullptr), false,
                                    nullptr);
    return Add<OrvexEngine_UI_Text_o>(object, UiClass("Text"));
  }
  // The message box prefab: a panel (canvas group and animator) with its title, body and extra texts and
  // three buttons with their labels.
  Game_Shell_MessageBox_o* MakeBoxPrefab() {
    OrvexEngine_GameObject_o* holder = Object("MessageBox");
    OrvexEngine_GameObject_SetActive(holder, false, nullptr);
    Add<TravikObject>(holder, EngineClass("CanvasGroup"));
    Add<TravikObject>(holder, EngineClass("Animator"));
    auto* box = Add<Game_Shell_MessageBox_o>(holder, GameClass("Game.Shell", "MessageBox"));
    box->TitleText = ChildText(holder, "title");
    box->BodyText = ChildText(holder, "body");
    box->ExtraText = ChildText(holder, "extra");
    OrvexEngine_GameObject_o** buttons[] = {&box->Button1Object, &box->Button2Object, &box->Button3Object};
    OrvexEngine_UI_Text_o** labels[] = {&box->Button1Label, &box->Button2Label, &box->Button3Label};
    for (int i = 0; i < 3; ++i) {
      *buttons[i] = Object("button" + std::to_string(i));
      OrvexEngine_Transform_SetParent(OrvexEngine_GameObject_get_transform(*buttons[i], nullptr), OrvexEngine_GameObject_get_transform(holder, nullptr),
                                      false, nullptr);
      *labels[i] = ChildText(*buttons[i], "label" + std::to_string(i));
    }
    // Awake (a panel hides itself as it wakes), then active again, as a prefab is: its copies wake as
    // they are made.
    OrvexEngine_GameObject_SetActive(holder, true, nullptr);
    OrvexEngine_GameObject_SetActive(holder, true, nullptr);
    return box;
  }
  Game_Shell_MessageBox_o* CurrentBox(Game_Shell_MenuPanelManager_o* manager) {
    return reinterpret_cast<Game_Shell_MessageBox_o*>(travik::vm::Object::IsInst(
        reinterpret_cast<TravikObject*>(reinterpret_cast<Game_Shell_PanelManager_o*>(manager)->Current), GameClass("Game.Shell", "MessageBox")));
  }
};

// The reset button asks first: its box names what goes, cancelling keeps the league, and only the box's
// confirm button clears the results, matchday wins and last places and starts the league again.
TEST_F(LeaguePanelsTest, TheResetBoxAsksFirstAndOnlyItsConfirmButtonClearsTheLeague) {
  SetUpLeague();
  Game_Shell_MenuPanelManager_o* manager = MakeManager();
  League* league = MakeLeague({true, true, true});
  league->panelManager = reinterpret_cast<Game_Shell_PanelManager_o*>(manager);
  league->messageBoxPrefab = MakeBoxPrefab();
  Game_Shell_LeaguePanel_OnOpenComplete(league, nullptr);
  for (int i = 0; i < 4; ++i) Game_Shell_LeaguePanel_SimulateMatch(league, nullptr);
  ASSERT_EQ(2, league->Matchday);
  const std::string played = State(league);

  Game_Shell_LeaguePanel_ConfirmReset(league, nullptr);
  Game_Shell_MessageBox_o* box = CurrentBox(manager);
  ASSERT_NE(box, nullptr) << "the box is the current panel";
  ASSERT_NE(box, league->messageBoxPrefab) << "a copy of the prefab";
  EXPECT_EQ("Reset the league", TextOf(box->TitleText));
  EXPECT_EQ("All results, matchday wins and last places of the league are cleared.", TextOf(box->BodyText));
  EXPECT_EQ("Cancel", TextOf(box->Button1Label));
  EXPECT_EQ("Reset", TextOf(box->Button2Label));
  EXPECT_EQ("", TextOf(box->ExtraText));
  EXPECT_EQ(box->Button2Object, box->FirstSelected);
  Game_Shell_MessageBox_Button1Clicked(box, nullptr);
  EXPECT_EQ(played, State(league)) << "cancelled";
  EXPECT_EQ(nullptr, CurrentBox(manager));

  Game_Shell_LeaguePanel_ConfirmReset(league, nullptr);
  box = CurrentBox(manager);
  ASSERT_NE(box, nullptr);
  Game_Shell_MessageBox_Button2Clicked(box, nullptr);
  EXPECT_EQ(1, league->Matchday);
  EXPECT_EQ(0, CurrentOf(league));
  EXPECT_FALSE(league->MatchdayCompleted);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Record* r = RecordAt(league, i);
    EXPECT_TRUE(r->Marker);
    for (int32_t value : {Game_Shell_TeamRecord_GetCount1(r, nullptr), Game_Shell_TeamRecord_GetScoredA(r, nullptr),
                          Game_Shell_TeamRecord_GetConcededA(r, nullptr), Game_Shell_TeamRecord_GetScoredB(r, nullptr),
                          Game_Shell_TeamRecord_GetConcededB(r, nullptr), Game_Shell_TeamRecord_GetValueA(r, nullptr),
                          Game_Shell_TeamRecord_GetValueB(r, nullptr)})
      EXPECT_EQ(0, value);
  }
  // The save forgets the matchday and the turn: reopened, the league starts at its first matchday.
  Game_Shell_LeaguePanel_OnOpenComplete(league, nullptr);
  EXPECT_EQ(1, league->Matchday);
  EXPECT_EQ(0, CurrentOf(league));
}

// A league match played rather than simulated: the play button hands the turn's row to the match (the
// two teams, the row's record as the player's, its matchday, one local player on the first slot) and
// asks the menus for the match scene. The match scene cannot load in this world: its goals are written
// to the player's record as the match controller's ranked bookkeeping writes them (each goal of side 1
// one more on both scored counters, each of side 2 on both conceded ones). Back in the menus the panel
// opens again, and the league agrees with the model, which takes the played match as a result.
TEST_F(LeaguePanelsTest, AMatchPlayedThroughThePanelCountsAsItsResultInTheTables) {
  ScriptingAddInternalCall("OrvexEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                           reinterpret_cast<const void*>(&KeepSceneAsked));
  gScenesAsked.clear();
  SetUpLeague();
  Game_Shell_MenuPanelManager_o* manager = MakeManager();
  League* league = MakeLeague({true, true, true, true});
  league->panelManager = reinterpret_cast<Game_Shell_PanelManager_o*>(manager);
  // The league's competition is the current one (the menus chose it to open the league), ranked.
  auto* competition = Kept(reinterpret_cast<Game_Shell_Competition_o*>(travik_object_new(GameClass("Game.Shell", "Competition"))));
  competition->Key = Text("league");
  competition->Ranked = true;
  m_Data->CurrentCompetition = competition;
  // The league is the menus' current panel.
  reinterpret_cast<Game_Shell_PanelManager_o*>(manager)->Current = reinterpret_cast<Game_Shell_UiPanel_o*>(league);
  Game_Shell_LeaguePanel_OnOpenComplete(league, nullptr);
  std::vector<std::string> ours = {State(league)};
  std::ostringstream events;
  auto sim = [&] {
    Record* r = league->Current->record;
    const int32_t scored = Game_Shell_TeamRecord_GetScoredB(r, nullptr), conceded = Game_Shell_TeamRecord_GetConcededB(r, nullptr);
    Game_Shell_LeaguePanel_SimulateMatch(league, nullptr);
    events << (events.tellp() > 0 ? ", " : "") << "[\"sim\", " << Game_Shell_TeamRecord_GetScoredB(r, nullptr) - scored << ", "
           << Game_Shell_TeamRecord_GetConcededB(r, nullptr) - conceded << "]";
    ours.push_back(State(league));
  };
  for (int i = 0; i < 5; ++i) sim();  // the first matchday, and the second's first match
  ASSERT_EQ(2, league->Matchday);
  const int turn = CurrentOf(league);
  ASSERT_EQ(1, turn);
  Game_Shell_LeaguePanel_Play(league, nullptr);
  EXPECT_EQ(league->firstTeam, m_Data->FirstTeam);
  EXPECT_EQ(league->secondTeam, m_Data->SecondTeam);
  EXPECT_FALSE(m_Data->ComputerOnly);
  EXPECT_EQ(RecordAt(league, turn), m_Data->PlayerTeamRecord);
  EXPECT_EQ(2, Game_Shell_TeamRecord_GetCount1(RecordAt(league, turn), nullptr)) << "the row has played this matchday";
  EXPECT_EQ(1, m_Data->LocalPlayerCount);
  ASSERT_NE(m_Data->PlayerSlots, nullptr);
  EXPECT_EQ(1, static_cast<int32_t*>(TravikArrayElements(m_Data->PlayerSlots))[0]);
  EXPECT_FALSE(OrvexEngine_GameObject_get_activeSelf(OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(league), nullptr),
                                                     nullptr))
      << "the menus put the panel away for the match";
  EXPECT_EQ(std::vector<std::string>{"Match"}, gScenesAsked);
  // The match: 3-2 for the player's side.
  Record* player = m_Data->PlayerTeamRecord;
  for (int goal : {1, 2, 1, 1, 2}) {
    if (goal == 1) {
      Game_Shell_TeamRecord_SetScoredA(player, Game_Shell_TeamRecord_GetScoredA(player, nullptr) + 1, nullptr);
      Game_Shell_TeamRecord_SetScoredB(player, Game_Shell_TeamRecord_GetScoredB(player, nullptr) + 1, nullptr);
    } else {
      Game_Shell_TeamRecord_SetConcededA(player, Game_Shell_TeamRecord_GetConcededA(player, nullptr) + 1, nullptr);
      Game_Shell_TeamRecord_SetConcededB(player, Game_Shell_TeamRecord_GetConcededB(player, nullptr) + 1, nullptr);
    }
  }
  Game_Shell_LeaguePanel_OnOpenComplete(league, nullptr);
  events << ", [\"sim\", 3, 2]";
  ours.push_back(State(league));
  EXPECT_EQ(2, CurrentOf(league)) << "the turn passes after the played match";
  for (int i = 0; i < 2; ++i) sim();  // the second matchday completed by simulation
  EXPECT_EQ(3, league->Matchday);
  m_Data->CurrentCompetition = nullptr;
  m_Data->PlayerTeamRecord = nullptr;
  m_Data->ModeStarted = false;
  // The input facade the play button asked for lives on its own object, which this world does not know.
  TravikClass* inputBase = travik_class_get_parent(GameClass("Game.Match", "GameInput"));
  travik::vm::Class::Init(inputBase);
  auto* inputStatics = static_cast<Game_Shell_Singleton_1_System_Object_StaticFields*>(inputBase->staticFields);
  if (auto* facade = reinterpret_cast<OrvexEngine_Component_o*>(inputStatics->s_Instance)) {
    inputStatics->s_Instance = nullptr;
    OrvexEngine_Object_DestroyImmediate(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(OrvexEngine_Component_get_gameObject(facade, nullptr)), true,
                                        nullptr);
  }
  int status = -1;
  const std::string input = "{\"flags\": [true, true, true, true], \"events\": [" + events.str() + "]}";
  const std::string model = RunPython(build_paths::kLeagueModel, {}, &status, input);
  ASSERT_EQ(0, status) << model;
  std::istringstream lines(model);
  std::string line;
  size_t step = 0;
  for (; std::getline(lines, line); ++step) {
    ASSERT_LT(step, ours.size());
    EXPECT_EQ(line, ours[step]) << "after step " << step << " of " << input;
  }
  EXPECT_EQ(step, ours.size());
}

// ---------------------------------------------------------------------------------------------------
// The links menu's list.

// The links menu needs the same world of panels and UI objects.
class LinksMenuTest : public LeagueTest {
 protected:
  struct Link {
    const char* name;
    const char* link;
    const char* fallback;
    const char* web;
    // What the item shows: its label, store and web addresses, whether it and its web button are on.
    const char* label;
    const char* url;
    bool active, webActive;
  };
  static constexpr Link kLinks[] = {
      {"Store page", "https://store.example/one", "", "", "STORE PAGE", "https://store.example/one", true, false},
      {"Both ways", "https://store.example/two", "", "https://web.example/two", "BOTH WAYS", "https://store.example/two", true, true},
      {"Fallback only", "", "https://store.example/three", "", "FALLBACK ONLY", "https://store.example/three", true, false},
      {"No address", "", "", "https://web.example/four", "NO ADDRESS", "", false, true},
  };

  // The menu over a scroll view of the given size with a grid and the list layout, its item template
  // (label, icon and web button as children, first under the content) and the links above; started.
  Game_Shell_LinksMenu_o* MakeMenu(float width = 900, float height = 400) {
    OrvexEngine_GameObject_o* holder = Object("LinksMenu");
    Add<TravikObject>(holder, EngineClass("CanvasGroup"));
    auto* menu = Add<Game_Shell_LinksMenu_o>(holder, GameClass("Game.Shell", "LinksMenu"));
    OrvexEngine_GameObject_o* view = Object("view");
    OrvexEngine_RectTransform_set_sizeDelta(
        reinterpret_cast<OrvexEngine_RectTransform_o*>(OrvexEngine_GameObject_get_transform(view, nullptr)), OrvexEngine_Vector2_t{width, height}, nullptr);
    menu->scrollView = Add<OrvexEngine_UI_ScrollRect_o>(view, UiClass("ScrollRect"));
    auto* list = Add<Game_Shell_ListLayout_o>(view, GameClass("Game.Shell", "ListLayout"));
    OrvexEngine_GameObject_o* content = Object("content");
    auto* contentRect = reinterpret_cast<OrvexEngine_RectTransform_o*>(OrvexEngine_GameObject_get_transform(content, nullptr));
    OrvexEngine_UI_ScrollRect_set_content(menu->scrollView, contentRect, nullptr);
    // The list's views of the scroll view, as its start takes them.
    list->scroll = menu->scrollView;
    list->scrollRect = reinterpret_cast<OrvexEngine_RectTransform_o*>(OrvexEngine_GameObject_get_transform(view, nullptr));
    list->content = contentRect;
    list->ItemsPerView = 3;
    menu->itemsParent = reinterpret_cast<OrvexEngine_Transform_o*>(contentRect);
    menu->grid = Add<OrvexEngine_UI_GridLayoutGroup_o>(content, UiClass("GridLayoutGroup"));
    OrvexEngine_GameObject_o* templateObject = Object("item");
    OrvexEngine_Transform_SetParent(OrvexEngine_GameObject_get_transform(templateObject, nullptr), menu->itemsParent, false, nullptr);
    auto* item = Add<Game_Shell_LinkItem_o>(templateObject, GameClass("Game.Shell", "LinkItem"));
    auto child = [&](const char* name) {
      OrvexEngine_GameObject_o* object = Object(name);
      OrvexEngine_Transform_SetParent(OrvexEngine_GameObject_get_transform(object, nullptr), OrvexEngine_GameObject_get_transform(templateObject, nullptr),
                                      false, nullptr);
      return object;
    };
    item->Label = Add<OrvexEngine_UI_Text_o>(child("label"), UiClass("Text"));
    item->Icon = Add<OrvexEngine_UI_Image_o>(child("icon"), UiClass("Image"));
    item->WebButton = reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_GameObject_get_transform(child("web"), nullptr));
    auto text = [&](const char* value, const char* fallback) {
      auto* record = Kept(reinterpret_cast<Game_Shell_EditorAwareText_o*>(travik_object_new(GameClass("Game.Shell", "EditorAwareText"))));
      Game_Shell_EditorAwareText_ctor(record, nullptr);
      record->value = Text(value);
      record->fallback = Text(fallback);
      return record;
    };
    TravikArray* entries = Kept(travik_array_new(GameClass("Game.Shell", "LinkEntry"), std::size(kLinks)));
    for (size_t i = 0; i < std::size(kLinks); ++i) {
      auto* entry = Kept(reinterpret_cast<Game_Shell_LinkEntry_o*>(travik_object_new(GameClass("Game.Shell", "LinkEntry"))));
      Game_Shell_LinkEntry_ctor(entry, nullptr);
      entry->name = Text(kLinks[i].name);
      entry->link = text(kLinks[i].link, kLinks[i].fallback);
      entry->webLink = text(kLinks[i].web, "");
      static_cast<Game_Shell_LinkEntry_o**>(TravikArrayElements(entries))[i] = entry;
    }
    menu->Links = reinterpret_cast<decltype(menu->Links)>(entries);
    Game_Shell_LinksMenu_Start(menu, nullptr);
    return menu;
  }
  Game_Shell_LinkItem_o* ItemAt(Game_Shell_LinksMenu_o* menu, int i) {
    auto* made = reinterpret_cast<Game_Shell_LinkItem_o*>(OrvexEngine_Component_GetComponent_Type(
        reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_Transform_GetChild(menu->itemsParent, i, nullptr)),
        orvex_engine::TypeOf(GameClass("Game.Shell", "LinkItem")), nullptr));
    return made != nullptr ? Kept(made) : nullptr;
  }
};

TEST_F(LinksMenuTest, BuildsOneItemPerLinkAndHidesWhatHasNoAddress) {
  Game_Shell_LinksMenu_o* menu = MakeMenu();
  ASSERT_EQ(static_cast<int32_t>(std::size(kLinks)), OrvexEngine_Transform_get_childCount(menu->itemsParent, nullptr)) << "the template is gone";
  for (size_t i = 0; i < std::size(kLinks); ++i) {
    const Link& link = kLinks[i];
    SCOPED_TRACE(link.name);
    Game_Shell_LinkItem_o* made = ItemAt(menu, static_cast<int>(i));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(link.name, Utf8(made->Name));
    EXPECT_EQ(link.label, TextOf(made->Label));
    EXPECT_EQ(link.url, Utf8(made->Url));
    EXPECT_EQ(link.webActive ? link.web : "", Utf8(made->WebUrl));
    auto* madeObject = OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(made), nullptr);
    EXPECT_EQ(link.active, OrvexEngine_GameObject_get_activeSelf(madeObject, nullptr));
    EXPECT_EQ(link.webActive, OrvexEngine_GameObject_get_activeSelf(OrvexEngine_Component_get_gameObject(made->WebButton, nullptr), nullptr));
  }
}

// A screen of a given size, for the menu's layout.
class FixedScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return width; }
  int32_t GetHeight() const override { return height; }
  int32_t width = 1136, height = 640;
};

// What the menu hands to the system's opener, and what it logs (the analytics report their events in
// the log when the debug settings ask for it).
std::vector<std::string> gOpened;
bool KeepOpened(std::string_view address) {
  gOpened.emplace_back(address);
  return true;
}
std::vector<std::string> gLogged;
void KeepLogged(const char* message, const char*, int, bool) { gLogged.emplace_back(message); }
bool Logged(const std::string& text) {
  for (const std::string& line : gLogged)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

TEST_F(LinksMenuTest, ItemsOpenTheirAddressesTheMenuHidesTheBannerAndEachOpeningIsReported) {
  // The screen manager owns the screen from here; the test's end deletes it.
  auto* screen = new FixedScreen;
  SetScreenManager(screen);
  auto* ads = m_World.Instance<Game_Shell_AdManager_o>("AdManager");
  ASSERT_NE(ads, nullptr);
  m_World.Instance<Game_Shell_DebugSettings_o>("DebugSettings")->LogAnalytics = true;
  // The application manager tags store addresses; one that never woke (its waking asks the device).
  OrvexEngine_GameObject_o* appObject = Object("AppManager");
  OrvexEngine_GameObject_SetActive(appObject, false, nullptr);
  auto* app = Add<Game_Shell_AppManager_o>(appObject, GameClass("Game.Shell", "AppManager"));
  app->TagParameter = Text("at=tag");
  TravikClass* appBase = travik_class_get_parent(GameClass("Game.Shell", "AppManager"));
  travik::vm::Class::Init(appBase);
  auto* appSingleton = static_cast<Game_Shell_Singleton_1_System_Object_StaticFields*>(appBase->staticFields);
  appSingleton->s_Instance = reinterpret_cast<TravikObject*>(app);
  // The panel manager the menu goes back through, started.
  Game_Shell_PanelManager_Start(Add<Game_Shell_PanelManager_o>(Object("MenuRoot"), GameClass("Game.Shell", "PanelManager")), nullptr);
  gOpened.clear();
  gLogged.clear();
  SetApplicationPlatformCalls({nullptr, &KeepOpened});
  GetGlobalCallbacks().LogMessageCallbacks.Register(&KeepLogged);
  Game_Shell_LinksMenu_o* menu = MakeMenu();
  Game_Shell_LinksMenu_OnOpenComplete(menu, nullptr);
  EXPECT_TRUE(Logged("Analytics event: links_menu"));
  // Shown, the menu keeps the banner away; going back lets it come again.
  Game_Shell_LinksMenu_OnShown(menu, nullptr);
  EXPECT_TRUE(ads->BannerSuppressed);
  // Each item's store button opens its address and reports the opening; a web button opens its web
  // address, and an item without one opens nothing.
  struct Press {
    int item;
    bool web;
    const char* opened;  // "" for nothing
  } presses[] = {{0, false, "https://store.example/one"}, {1, true, "https://web.example/two"}, {1, false, "https://store.example/two"},
                 {2, false, "https://store.example/three"}, {0, true, ""}};
  for (const Press& press : presses) {
    SCOPED_TRACE(std::to_string(press.item) + (press.web ? " web" : " store"));
    gOpened.clear();
    gLogged.clear();
    Game_Shell_LinkItem_o* item = ItemAt(menu, press.item);
    ASSERT_NE(item, nullptr);
    if (press.web)
      Game_Shell_LinkItem_OpenWebLink(item, nullptr);
    else
      Game_Shell_LinkItem_OpenStoreLink(item, nullptr);
    EXPECT_EQ(std::vector<std::string>(*press.opened ? 1 : 0, press.opened), gOpened);
    EXPECT_EQ(!press.web, Logged("Analytics event: link_opened"));
  }
  gOpened.clear();
  Game_Shell_LinksMenu_OpenFixedLinkA(nullptr, nullptr);
  Game_Shell_LinksMenu_OpenFixedLinkB(nullptr, nullptr);
  Game_Shell_LinksMenu_OpenUrl(menu, Text("https://given.example/"), nullptr);
  const std::vector<std::string> fixed = {"https://example.com/", "https://example.com/more", "https://given.example/"};
  EXPECT_EQ(fixed, gOpened);
  Game_Shell_LinksMenu_Back(nullptr, nullptr);
  EXPECT_FALSE(ads->BannerSuppressed);
  GetGlobalCallbacks().LogMessageCallbacks.Unregister(&KeepLogged);
  SetApplicationPlatformCalls({});
  SetScreenManager(nullptr);
  appSingleton->s_Instance = nullptr;
}

// Landscape lays the items out in two rows of cells a third of the view wide, scrolled sideways;
// portrait in two columns of cells a third of the view high, scrolled down.

TEST_F(LinksMenuTest, TheLayoutFollowsTheScreensOrientation) {
  struct Case {
    int32_t screenWidth, screenHeight;
    float viewWidth, viewHeight;
    bool horizontal;
    int32_t constraint, startAxis;
    float cellWidth, cellHeight;
  } cases[] = {
      {1136, 640, 900, 400, true, 2, 1, 300, 200},
      {640, 1136, 600, 900, false, 1, 0, 300, 300},
      {768, 1024, 700, 960, false, 1, 0, 350, 320},
  };
  // The screen manager owns the screen from here; the test's end deletes it.
  auto* screen = new FixedScreen;
  SetScreenManager(screen);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screenWidth) + " x " + std::to_string(c.screenHeight));
    screen->width = c.screenWidth;
    screen->height = c.screenHeight;
    Game_Shell_LinksMenu_o* menu = MakeMenu(c.viewWidth, c.viewHeight);
    Game_Shell_LinksMenu_ApplyLayout(menu, nullptr);
    EXPECT_EQ(c.horizontal, OrvexEngine_UI_ScrollRect_get_horizontal(menu->scrollView, nullptr));
    EXPECT_EQ(!c.horizontal, OrvexEngine_UI_ScrollRect_get_vertical(menu->scrollView, nullptr));
    EXPECT_EQ(c.constraint, OrvexEngine_UI_GridLayoutGroup_get_constraint(menu->grid, nullptr));
    EXPECT_EQ(2, OrvexEngine_UI_GridLayoutGroup_get_constraintCount(menu->grid, nullptr));
    EXPECT_EQ(c.startAxis, OrvexEngine_UI_GridLayoutGroup_get_startAxis(menu->grid, nullptr));
    const OrvexEngine_Vector2_t cell = OrvexEngine_UI_GridLayoutGroup_get_cellSize(menu->grid, nullptr);
    EXPECT_NEAR(c.cellWidth, cell.x, 1e-3f);
    EXPECT_NEAR(c.cellHeight, cell.y, 1e-3f);
    const OrvexEngine_Vector2_t spacing = OrvexEngine_UI_GridLayoutGroup_get_spacing(menu->grid, nullptr);
    EXPECT_EQ(0.0f, spacing.x);
    EXPECT_EQ(0.0f, spacing.y);
  }
  SetScreenManager(nullptr);
}

}  // namespace
}  // namespace league_test
