// The cup probe: a cup of the baked data played to its placement in one run and read back from the save
// in the next, each fact logged as "cup: <what> <values>".
#include <cstdlib>
#include <string>

#include "Game.h"
#include "GameTestScripts.h"
#include "Managed/OrvexEngine/ManagedLists.h"
#include "OrvexEngine.h"
#include "vm/String.h"

namespace {

using Cup = Game_Shell_CupRules_o;
using TeamObject = Game_Shell_Team_o;

constexpr int32_t kStage = 10, kPoints = 11, kPlayed = 12, kLost = 13, kWon = 14, kDrawn = 15, kQualified = 20;
// The player's league results by stage (1 won, 0 drawn, 2 lost); every knockout game is won.
constexpr int32_t kLeagueResults[] = {1, 1, 0, 2, 1, 1, 1, 0, 1, 1};

std::string Utf8(TravikString* text) {
  std::string out;
  for (int32_t i = 0; text != nullptr && i < text->length; ++i) out += static_cast<char>(TravikStringChars(text)[i]);
  return out;
}

void Log(const std::string& text) {
  OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(travik::vm::String::NewUtf8(("cup: " + text).c_str())), nullptr);
}

int32_t TeamInt(Cup* cup, TeamObject* team, int32_t field) {
  return Game_Shell_TournamentManager_GetCupTeamInt(nullptr, cup, team, field, nullptr);
}

// The league table in its order: number/points/played/won/drawn/lost and the display name tables order by.
std::string Table(Cup* cup, TeamObject* player) {
  auto* table = orvex_engine::AsObjectList(Game_Shell_TournamentManager_GetLeagueTable(nullptr, cup, player, nullptr));
  std::string out;
  for (int32_t i = 0; i < orvex_engine::Count(table); ++i) {
    auto* team = reinterpret_cast<TeamObject*>(orvex_engine::At(table, i));
    out += (i > 0 ? " " : "") + std::to_string(team->number) + "/" + std::to_string(TeamInt(cup, team, kPoints)) + "/" +
           std::to_string(TeamInt(cup, team, kPlayed)) + "/" + std::to_string(TeamInt(cup, team, kWon)) + "/" +
           std::to_string(TeamInt(cup, team, kDrawn)) + "/" + std::to_string(TeamInt(cup, team, kLost)) + "/" +
           Utf8(team->displayName);
  }
  return out;
}

// Every pairing of the bracket with its wins and history, the stage, the qualification and the placement.
std::string State(Cup* cup, TeamObject* player) {
  std::string out;
  for (int32_t round = 0; round < 7; ++round)
    for (int32_t match = 0; match < 4; ++match) {
      TeamObject *a = nullptr, *b = nullptr;
      int32_t wa = 0, wb = 0;
      Game_Shell_TournamentManager_GetPairingKey(nullptr, cup, round, match, &a, &b, &wa, &wb, nullptr);
      out += std::to_string(a != nullptr ? a->number : 0) + "v" + std::to_string(b != nullptr ? b->number : 0) + ":" + std::to_string(wa) +
             "-" + std::to_string(wb) + "[" + Utf8(Game_Shell_TournamentManager_GetPairingHistory(nullptr, cup, round, match, nullptr)) + "];";
    }
  out += " stage " + std::to_string(Game_Shell_TournamentManager_GetCupInt(nullptr, cup, kStage, nullptr)) + " qualified " +
         std::to_string(Game_Shell_TournamentManager_GetCupInt(nullptr, cup, kQualified, nullptr)) + " place " +
         std::to_string(Game_Shell_TournamentManager_GetFinalPosition(nullptr, cup, nullptr)) + " table " + Table(cup, player);
  return out;
}

}  // namespace

void Game_Tests_CupProbe_Update(Game_Tests_CupProbe_o* self, const MethodInfo*) {
  Game_Tests_CupProbe_Update_ResolveUsages();
  // Only a run that asks for it: other runs of the line-up play no cup into their saves.
  static const bool asked = std::getenv("GAME_CUP_PROBE") != nullptr;
  if (!asked) return;
  // After the start-up's first frames: the save manager has read the save by then.
  if (++self->frame != 3) return;
  Cup* cup = self->cup;
  TeamObject* player = self->player;
  if (cup == nullptr || player == nullptr) {
    Log("missing its cup or team");
    return;
  }
  auto* data = reinterpret_cast<Game_Shell_GameData_o*>(Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Tests_CupProbe_Update_use_gameData));
  if (data == nullptr) {
    Log("no game data");
    return;
  }
  if (data->Cups == nullptr) {
    data->Cups = reinterpret_cast<decltype(data->Cups)>(orvex_engine::NewList(Game_Tests_CupProbe_Update_use_cupListClass));
    orvex_engine::Add(orvex_engine::AsObjectList(data->Cups), reinterpret_cast<TravikObject*>(cup));
  }
  Game_Shell_Singleton_1_EnsureInstance_System_Object(nullptr, Game_Tests_CupProbe_Update_use_tournament);
  Game_Shell_CupRules_BuildSchedule(cup, nullptr);
  Log("teams " + std::to_string(orvex_engine::Count(orvex_engine::AsObjectList(cup->teams))) + " rounds " + std::to_string(cup->groupRounds) +
      " knockout " + std::to_string(cup->knockoutSize) + " series " + std::to_string(cup->seriesLength));
  // The player's team's lock switches as baked: a record that is absent reads as none.
  auto switchText = [](Game_Shell_RemoteBool_o* record) {
    return record == nullptr ? std::string("none") : Utf8(record->key) + "=" + (record->defaultValue ? "1" : "0");
  };
  Log("switches " + switchText(player->CupLockSwitch) + " " + switchText(player->ChoiceLockSwitch));
  if (Game_Shell_GameData_IsCupStarted(nullptr, cup, nullptr)) {
    Log("reloaded");
  } else {
    Game_Shell_GameData_SetCupStarted(nullptr, cup, true, nullptr);
    for (int32_t call = 0; call < 30 && !Game_Shell_TournamentManager_IsCupOver(nullptr, cup, nullptr); ++call) {
      const int32_t stage = Game_Shell_TournamentManager_GetCupInt(nullptr, cup, kStage, nullptr);
      const bool league = stage <= cup->groupRounds;
      bool sideA = false;
      TeamObject* opponent = Game_Shell_TournamentManager_FindOpponent(nullptr, cup, player, &sideA, nullptr);
      if (opponent == nullptr) {
        Log("no opponent at stage " + std::to_string(stage));
        break;
      }
      const int32_t result = league ? kLeagueResults[(stage - 1) % 10] : 1;
      Game_Shell_TournamentManager_BuildBracket(nullptr, cup, player, opponent, result, result == 1 ? 2 : 0, result == 2 ? 1 : 0, nullptr);
      if (league) Log("round " + std::to_string(stage) + " opponent " + std::to_string(opponent->number) + " result " + std::to_string(result) +
                      " table " + Table(cup, player));
      else
        Log("knockout " + std::to_string(stage) + " opponent " + std::to_string(opponent->number));
    }
    Game_Shell_SaveManager_Save(reinterpret_cast<Game_Shell_SaveManager_o*>(
                                    Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Tests_CupProbe_Update_use_save)),
                                nullptr);
    Log("played");
  }
  Log("state " + State(cup, player));
}
