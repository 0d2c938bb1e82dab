// The match probe: before the match controller starts it seeds the engine's generator from
// ORVEX_MATCH_SEED and chooses an ordinary five-minute match of two computer teams at difficulty 3; it
// keeps every kick the players make (the frame, the form, the kicker, the aim and the power) and, in the
// frame the match is decided (or at the frame ORVEX_MATCH_UNTIL names), writes the result, the statistics,
// the match's log and the kicks to the file ORVEX_MATCH_RESULT names; with ORVEX_MATCH_PROGRESS it
// reports the match's course every 600 frames. ORVEX_MATCH_LENGTH chooses the match length (0 to 4, the
// game data's choice); ORVEX_MATCH_BENCH keeps every player on the bench line, so the kick-off is never
// taken; ORVEX_MATCH_DRAW_STANDS lets a draw end the match; ORVEX_MATCH_FRAME_RATE holds the application's target frame rate (the virtual clock's step) at
// its value. Two logs of the clock: ORVEX_MATCH_CLOCK_LOG names a file for each frame of play's time step,
// whistles and changes of the clock's state (the form match_clock_model.py replays), ORVEX_MATCH_COURSE_LOG
// one for what each frame's clock step starts from, its whistles and what the frame ends with (the form
// match_course_model.py replays). ORVEX_MATCH_HEAP_REPORT names a file for the managed heap bytes each
// frame of play takes from the frame the kick-off is taken: one line a frame, "<frame of play> <bytes>".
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

int32_t At(TravikArray* counts, int32_t i) { return static_cast<const int32_t*>(TravikArrayElements(counts))[i]; }

float Elapsed() {
  return static_cast<Game_Match_MatchGlobals_StaticFields*>(Game_Tests_MatchProbe_Update_use_globalsClass->staticFields)->elapsedTime;
}

// The two clock logs and the heap report, written as the match's moments come.
struct ClockLogs {
  FILE* clock = nullptr;
  FILE* course = nullptr;
  FILE* heap = nullptr;
  uint64_t heapMark = 0;
  int32_t playFrame = -1;  // frames of play since the first clock step
  bool inClockStep = false;
  bool frameEnded = true;
  // What the last frame of play ended with, for the changes the clock log lists.
  int32_t whistles = 0, finals = 0, taken = 0, stoppage = 0, breaking = 0, period = 0, phase = 0;
  int32_t loggedWhistles = 0, loggedFinals = 0;
  bool primed = false;
};
ClockLogs& Logs() {
  static ClockLogs logs;
  return logs;
}

void ClockLine(const char* what, float elapsed, int32_t value) {
  std::fprintf(Logs().clock, "%d %s %.9g %d\n", Logs().playFrame, what, static_cast<double>(elapsed), value);
}

// At the hand-over to the overlay the logs end, and with ORVEX_MATCH_QUIT_AT_END the run.
void EndLogsAtHandOver(Game_Match_MatchController_o* c) {
  ClockLogs& logs = Logs();
  if (c->matchPhase != 3 || (logs.clock == nullptr && logs.course == nullptr && logs.heap == nullptr)) return;
  for (FILE** file : {&logs.clock, &logs.course, &logs.heap}) {
    if (*file != nullptr) std::fclose(*file);
    *file = nullptr;
  }
  if (std::getenv("ORVEX_MATCH_QUIT_AT_END") != nullptr) OrvexEngine_Application_Quit(nullptr, nullptr);
}

// What a frame of play ended with. A frame cut short (a step raised after the clock step: the hand-over
// raises while the match scene has no end panels) is ended at the next clock step, from the state the
// frame left: the steps before the clock do not touch what the logs record during a break.
void EndFrame(Game_Match_MatchController_o* c, bool cut) {
  ClockLogs& logs = Logs();
  logs.inClockStep = false;
  logs.frameEnded = true;
  if (logs.heap != nullptr) {
    // Taken first: the lines below allocate nothing managed, and the bytes since the last frame's end are
    // the whole frame's (every script of it, the probe's own Update among them).
    const uint64_t bytes = travik_gc_get_allocated_bytes();
    if (c->kickOffTaken != 0 && logs.heapMark != 0)
      std::fprintf(logs.heap, "%d %llu\n", logs.playFrame, static_cast<unsigned long long>(bytes - logs.heapMark));
    logs.heapMark = bytes;
  }
  const float elapsed = Elapsed();
  if (logs.course != nullptr)
    std::fprintf(logs.course, "out %d %.9g %d %d %d %d %d %d %d %d\n", logs.playFrame, static_cast<double>(elapsed), c->stoppageMinutes,
                 c->breakCounter, c->matchPhase, c->period, c->shootOutCount, At(c->score, 1), At(c->score, 2), cut ? 1 : 0);
  if (logs.clock != nullptr) {
    // The changes of the frame, in the order the in-process log of the same match lists them.
    if (logs.whistles != logs.loggedWhistles) ClockLine("whistle", elapsed, logs.loggedWhistles = logs.whistles);
    if (logs.finals != logs.loggedFinals) ClockLine("final", elapsed, logs.loggedFinals = logs.finals);
    if (c->kickOffTaken != logs.taken) ClockLine("taken", elapsed, logs.taken = c->kickOffTaken);
    if (c->stoppageMinutes != logs.stoppage) ClockLine("stoppage", elapsed, logs.stoppage = c->stoppageMinutes);
    if ((c->breakCounter != 0) != (logs.breaking != 0)) ClockLine("break", elapsed, logs.breaking = c->breakCounter != 0);
    if (c->period != logs.period) ClockLine("period", elapsed, logs.period = c->period);
    if (c->matchPhase != logs.phase) ClockLine("phase", elapsed, logs.phase = c->matchPhase);
    std::fflush(logs.clock);
  }
  EndLogsAtHandOver(c);
}

void ObserveMatch(Game_Match_MatchController_o* c, int32_t moment, int32_t value) {
  ClockLogs& logs = Logs();
  if (moment == game_match::kClockStepStarts) {
    if (!logs.frameEnded) EndFrame(c, true);
    if (logs.clock == nullptr && logs.course == nullptr && logs.heap == nullptr) return;
    ++logs.playFrame;
    logs.inClockStep = true;
    logs.frameEnded = false;
    const float dt = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
    if (!logs.primed) {
      logs.primed = true;
      logs.taken = c->kickOffTaken;
      logs.period = c->period;
      logs.stoppage = c->stoppageMinutes;
      logs.breaking = c->breakCounter != 0;
      logs.phase = c->matchPhase;
    }
    if (logs.clock != nullptr) std::fprintf(logs.clock, "%d dt %.9g 0\n", logs.playFrame, static_cast<double>(dt));
    if (logs.course != nullptr) {
      const bool stopped = Game_Match_MatchController_IsSetPieceActive(c, nullptr) || c->restartKind != 0 || c->goalSide != 0;
      std::fprintf(logs.course, "in %d %.9g %d %d %d %d %.9g %d %d %d %.9g %d %d %d %d %d %.9g\n", logs.playFrame, static_cast<double>(dt),
                   c->kickOffTaken, c->breakCounter, c->isTutorial ? 1 : 0, c->shootOutCount,
                   static_cast<double>(OrvexEngine_Time_get_timeScale(nullptr, nullptr)), stopped ? 1 : 0, c->period, c->stoppageMinutes,
                   static_cast<double>(Elapsed()), At(c->score, 1), At(c->score, 2), c->mustHaveWinner ? 1 : 0, c->goalSide, c->restartKind,
                   static_cast<double>(c->clockRate));
    }
    return;
  }
  if (!logs.primed) return;
  if (moment == game_match::kWhistleBlown) {
    // Between a frame's end and the next clock step: a step of the next frame before its clock.
    if (value == 2)
      ++logs.finals;
    else
      ++logs.whistles;
    const int32_t frame = logs.frameEnded ? logs.playFrame + 1 : logs.playFrame;
    if (logs.course != nullptr) std::fprintf(logs.course, "whistle %d %d %d\n", frame, value, logs.frameEnded ? 0 : 1);
    return;
  }
  if (!logs.frameEnded) EndFrame(c, false);
}

FILE* OpenLog(const char* variable) {
  const char* path = std::getenv(variable);
  return path != nullptr && *path != '\0' ? std::fopen(path, "w") : nullptr;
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
  const char* length = std::getenv("ORVEX_MATCH_LENGTH");
  data->MatchToggleB = length != nullptr ? std::atoi(length) : 1;
  data->LocalPlayerCount = 0;
  Game_Shell_GameData_CreatePlayerSlots(data, nullptr);
  game_match::gKickObserver = &KeepKick;
  Logs().clock = OpenLog("ORVEX_MATCH_CLOCK_LOG");
  Logs().course = OpenLog("ORVEX_MATCH_COURSE_LOG");
  Logs().heap = OpenLog("ORVEX_MATCH_HEAP_REPORT");
  if (Logs().clock != nullptr || Logs().course != nullptr || Logs().heap != nullptr) game_match::gMatchObserver = &ObserveMatch;
}

void Game_Tests_MatchProbe_Update(Game_Tests_MatchProbe_o* self, const MethodInfo*) {
  Game_Tests_MatchProbe_Update_ResolveUsages();
  gFrame = ++self->frame;
  if (self->written) return;
  OrvexEngine_GameObject_o* object = OrvexEngine_GameObject_Find(nullptr, Game_Tests_MatchProbe_Update_use_controllerName, nullptr);
  auto* controller = reinterpret_cast<Game_Match_MatchController_o*>(OrvexEngine_GameObject_GetComponent(
      object, reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(Game_Tests_MatchProbe_Update_use_controllerClass))),
      nullptr));
  if (const char* rate = std::getenv("ORVEX_MATCH_FRAME_RATE")) OrvexEngine_Application_set_targetFrameRate(nullptr, std::atoi(rate), nullptr);
  if (controller != nullptr && std::getenv("ORVEX_MATCH_DRAW_STANDS") != nullptr) controller->mustHaveWinner = false;
  if (controller != nullptr && controller->players != nullptr && std::getenv("ORVEX_MATCH_BENCH") != nullptr) {
    auto** players = static_cast<Game_Match_PlayerCharacter_o**>(TravikArrayElements(controller->players));
    for (uint32_t i = 0; i < controller->players->length; ++i)
      if (players[i] != nullptr) players[i]->active = false;
  }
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
  if (Logs().course != nullptr) std::fflush(Logs().course);
  if (FILE* file = std::fopen(path, "w")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}
