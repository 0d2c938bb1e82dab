// The match controller's members the built behaviours read: the frame factor of the per-frame motion
// steps and the ball-in-play test.
#include "Game.h"
#include "OrvexEngine.h"
#include "vm/Exception.h"

namespace {

constexpr float kNominalFrameRate = 60.0f;

}  // namespace

float Game_Match_MatchController_GetFrameFactor(TravikObject*, const MethodInfo*) {
  return OrvexEngine_Time_get_deltaTime(nullptr, nullptr) * kNominalFrameRate;
}

bool Game_Match_MatchController_IsSetPieceActive(Game_Match_MatchController_o* self, const MethodInfo*) {
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self->kickOffTeam != 0 || self->goalKickTeam != 0 || self->cornerKind != 0 || self->throwInKind != 0 ||
         self->penaltyAwarded != 0 || self->penaltyTeam != 0 || self->shootOutCount != 0;
}

bool Game_Match_MatchController_IsBallInPlay(Game_Match_MatchController_o* self, const MethodInfo*) {
  if (Game_Match_MatchController_IsSetPieceActive(self, nullptr)) return false;
  return self->restartKind == 0 && self->goalSide == 0;
}
