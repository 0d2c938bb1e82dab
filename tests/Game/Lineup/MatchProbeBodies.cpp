// The match probe: before the match controller starts it seeds the engine's generator from
// ORVEX_MATCH_SEED and chooses an ordinary five-minute match of two computer teams at difficulty 3; it
// keeps every kick the players make (the frame, the form, the kicker, the aim and the power) and, in the
// frame the match is decided (or at the frame ORVEX_MATCH_UNTIL names), writes the result, the statistics,
// the match's log and the kicks to the file ORVEX_MATCH_RESULT names; with ORVEX_MATCH_PROGRESS it
// reports the match's course every 600 frames.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Game.h"
#include "GameTestScripts.h"
#include "Managed/Game/Match/MatchDecisions.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Utilities/GlobalRandomState.h"
#include "TravikApi.h"

namespace {

int32_t gFrame = 0;
std::string& KickLines() {
  static std::string lines;
  return lines;
}

void KeepKick(int32_t form, int32_t kicker, float x, float z, float power) {
  char line[160];
  std::snprintf(line, sizeof line, "kick %d %d %d %.9g %.9g %.9g\n", gFrame, form, kicker, x, z, power);
  KickLines() += line;
}

std::string Utf8(TravikString* text) {
  std::string out;
  for (int32_t i = 0; text != nullptr && i < text->length; ++i) {
    const char16_t c = TravikStringChars(text)[i];
    out += c == u'\n' ? std::string("|") : std::string(1, static_cast<char>(c));
  }
  return out;
}

std::string Ints(TravikArray* counts) {
  const int32_t* v = static_cast<const int32_t*>(TravikArrayElements(counts));
  return std::to_string(v[1]) + " " + std::to_string(v[2]);
}

}  // namespace

void Game_Tests_MatchProbe_Awake(Game_Tests_MatchProbe_o*, const MethodInfo*) {
  Game_Tests_MatchProbe_Awake_ResolveUsages();
  const char* seed = std::getenv("ORVEX_MATCH_SEED");
  SeedGlobalRandomState(GetGlobalRandomState(), seed != nullptr ? static_cast<uint32_t>(std::strtoul(seed, nullptr, 10)) : 1u);
  Game_Shell_GameData_o* data = Game_Shell_GameData_FindCurrent(nullptr, nullptr);
  auto* competition = reinterpret_cast<Game_Shell_Competition_o*>(travik_object_new(Game_Tests_MatchProbe_Awake_use_competitionClass));
  competition->Kind = 0;
  competition->Ranked = false;
  competition->ReplayEnabled = false;
  data->CurrentCompetition = competition;
  data->ComputerOnly = true;
  data->MatchLevel = 3;
  data->MatchToggleA = false;
  data->MatchToggleB = 1;
  data->LocalPlayerCount = 0;
  Game_Shell_GameData_CreatePlayerSlots(data, nullptr);
  game_match::gKickObserver = &KeepKick;
}

void Game_Tests_MatchProbe_Update(Game_Tests_MatchProbe_o* self, const MethodInfo*) {
  Game_Tests_MatchProbe_Update_ResolveUsages();
  gFrame = ++self->frame;
  if (self->written) return;
  OrvexEngine_GameObject_o* object = OrvexEngine_GameObject_Find(nullptr, Game_Tests_MatchProbe_Update_use_controllerName, nullptr);
  auto* controller = reinterpret_cast<Game_Match_MatchController_o*>(OrvexEngine_GameObject_GetComponent(
      object, reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(Game_Tests_MatchProbe_Update_use_controllerClass))),
      nullptr));
  if (controller != nullptr && std::getenv("ORVEX_MATCH_PROGRESS") != nullptr && self->frame % 600 == 0) {
    auto* globals = static_cast<Game_Match_MatchGlobals_StaticFields*>(Game_Tests_MatchProbe_Update_use_globalsClass->staticFields);
    if (controller->ballHolder >= 0) { auto* h = static_cast<Game_Match_PlayerCharacter_o**>(TravikArrayElements(controller->players))[controller->ballHolder]; std::fprintf(stderr, "holder at %g %g target %g %g timer %g kickoff %d taken %d hold %d speed %g moving %d wait %d fallen %d pass %d presenting %d actionTimer %g header %d shot %d dive %d evade %d slide %d cd %g poss %g recv %d lastkicker %d ball %g %g %g hold %g paused %d\n", h->position.x, h->position.z, h->target.x, h->target.z, controller->restartTimer, controller->kickOffTeam, controller->kickOffTaken, h->holdFlag, h->speed, h->moving, h->waitTime, h->fallen, h->pass, h->presenting, h->actionTimer, h->header, h->shot, h->dive, h->evade, h->slide, controller->dribbleCooldown, controller->possessionTime, controller->receiver, controller->lastKicker, Game_Match_Ball_GetPositionX(controller->ball, nullptr), Game_Match_Ball_GetPositionY(controller->ball, nullptr), Game_Match_Ball_GetPositionZ(controller->ball, nullptr), controller->ball->holdPosition.x, static_cast<Game_Match_MatchGlobals_StaticFields*>(Game_Tests_MatchProbe_Update_use_globalsClass->staticFields)->paused); }
    std::fprintf(stderr, "scale %g paused %d goal %d kickoffteam %d taken %d break %d goalkick %d corner %d throw %d penalty %d awarded %d kickbutton %d\n", OrvexEngine_Time_get_timeScale(nullptr, nullptr), globals->paused, controller->goalSide, controller->kickOffTeam, controller->kickOffTaken, controller->breakCounter, controller->goalKickTeam, controller->cornerKind, controller->throwInKind, controller->penaltyTeam, controller->penaltyAwarded, controller->kickButton);
    std::fprintf(stderr, "progress %d period %d elapsed %g phase %d score %s sequence %d kicks %zu holder %d restart %d\n", self->frame,
                 controller->period, globals->elapsedTime, controller->matchPhase, Ints(controller->score).c_str(), controller->sequenceStep,
                 KickLines().size(), controller->ballHolder, controller->restartKind);
  }
  // Decided, or at the frame ORVEX_MATCH_UNTIL names.
  const char* until = std::getenv("ORVEX_MATCH_UNTIL");
  const bool last = until != nullptr && self->frame >= std::atoi(until);
  if (controller == nullptr || (controller->matchPhase < 1 && !last)) return;
  self->written = true;
  const char* path = std::getenv("ORVEX_MATCH_RESULT");
  if (path == nullptr) return;
  auto* globals = static_cast<Game_Match_MatchGlobals_StaticFields*>(Game_Tests_MatchProbe_Update_use_globalsClass->staticFields);
  std::string text = "frame " + std::to_string(self->frame) + "\nphase " + std::to_string(controller->matchPhase) + "\nelapsed " +
                     std::to_string(globals->elapsedTime) + "\n";
  text += "score " + Ints(controller->score) + "\nshots " + Ints(controller->shotCounts) + "\npasses " + Ints(controller->passCounts) +
          "\ncorners " + Ints(controller->cornerCounts) + "\nperiod " + std::to_string(controller->period) + "\nwinner " +
          std::to_string(controller->winner) + "\nlog " + Utf8(globals->logText) + "\n";
  text += KickLines();
  if (FILE* file = std::fopen(path, "w")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}
