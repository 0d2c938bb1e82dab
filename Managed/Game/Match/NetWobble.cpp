// The goal net's ripple: a hit sets a target amplitude, the strength grows toward it and then decays,
// and one phase drives the sideways shift of two parts and the stretch of six.
#include <algorithm>
#include <cmath>

#include "Game.h"
#include "OrvexEngine.h"
#include "vm/Exception.h"

namespace {

using V3 = OrvexEngine_Vector3_t;

// Keeps a spring-like state of target, strength and phase, and redraws the net from it. A hit
// changes just the target and perhaps the phase; the per-frame update does the movement. Each pose
// is computed from the rest values, so errors do not add up, but Start must have stored them
// before the first update.
constexpr float kMaxTarget = 0.15f;
// Higher than the largest target, because a growth step can overshoot it.
constexpr float kMaxStrength = 0.35f;
// A ripple below this target restarts from the rest position.
constexpr float kFreshRipple = 0.1f;
// A speed of 10 gives 0.1; from 15 on the target is at its cap.
constexpr float kImpactPerSpeed = 0.01f;
constexpr float kRepeatedHit = 0.05f;
// Per 60 Hz frame.
constexpr float kGrowth = 0.1f;
constexpr float kDecay = -0.008f;
// In radians, so one full swing takes about 10.5 frames.
constexpr float kPhaseStep = 0.6f;
constexpr float kScaleGain = 5.0f;
// Limits shrinking alone: a full swing of -0.35 would give -1.75.
constexpr float kMinScaleChange = -0.5f;

V3 Position(OrvexEngine_Transform_o* t) { return OrvexEngine_Transform_get_position(t, nullptr); }
V3 LocalScale(OrvexEngine_Transform_o* t) { return OrvexEngine_Transform_get_localScale(t, nullptr); }

}  // namespace

void Game_Match_NetWobble_Start(Game_Match_NetWobble_o* self, const MethodInfo*) {
  self->strength = 0.0f;
  self->phase = 0.0f;
  self->restShiftedA = Position(self->shiftedA);
  self->restShiftedB = Position(self->shiftedB);
  self->restHeightA = LocalScale(self->heightA);
  self->restHeightB = LocalScale(self->heightB);
  self->restWidthA = LocalScale(self->widthA);
  self->restWidthB = LocalScale(self->widthB);
  self->restWidthC = LocalScale(self->widthC);
  self->restWidthD = LocalScale(self->widthD);
}

void Game_Match_NetWobble_OnBallHit(Game_Match_NetWobble_o* self, Game_Match_Ball_o* ball, const MethodInfo*) {
  if (ball == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Sine starts from zero, so a fresh ripple begins without a jump. This also applies during
  // decay, when the target is already 0.
  if (self->target < kFreshRipple) self->phase = 0.0f;
  const float impact = ball->horizontalSpeed * kImpactPerSpeed;
  // With target 0.1, speed 12 raises it to 0.12, while speed 8 is weaker and adds 0.05 instead.
  const float next = impact > self->target ? impact : self->target + kRepeatedHit;
  self->target = std::clamp(next, 0.0f, kMaxTarget);
}

void Game_Match_NetWobble_Update(Game_Match_NetWobble_o* self, const MethodInfo*) {
  const float f = Game_Match_MatchController_GetFrameFactor(nullptr, nullptr);
  if (self->strength < self->target) {
    self->strength += f * kGrowth;
  } else {
    // Clearing the target keeps growth from starting again. For target 0.15 at factor 1, strength
    // goes 0.1, 0.2, then fades over about 25 frames.
    self->target = 0.0f;
    self->strength += f * kDecay;
  }
  if (self->strength > kMaxStrength) {
    self->strength = kMaxStrength;
  } else if (self->strength <= 0.0f) {
    // At rest the parts stay where the last moving frame left them.
    self->strength = 0.0f;
    return;
  }
  const float a = std::sin(self->phase) * self->strength;
  // The two goals mirror each other across x = 0.
  const V3 own = Position(OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr));
  const float offset = own.x < 0.0f ? -a : a;
  const V3 a1{self->restShiftedA.x + offset, self->restShiftedA.y, self->restShiftedA.z};
  const V3 b1{self->restShiftedB.x + offset, self->restShiftedB.y, self->restShiftedB.z};
  OrvexEngine_Transform_set_position(self->shiftedA, a1, nullptr);
  OrvexEngine_Transform_set_position(self->shiftedB, b1, nullptr);
  // Uses the unmirrored swing, so both goals stretch alike.
  const float d = std::max(kScaleGain * a, kMinScaleChange);
  auto taller = [d](V3 rest) { return V3{rest.x, rest.y + d, rest.z}; };
  auto wider = [d](V3 rest) { return V3{rest.x + d, rest.y, rest.z}; };
  OrvexEngine_Transform_set_localScale(self->heightA, taller(self->restHeightA), nullptr);
  OrvexEngine_Transform_set_localScale(self->heightB, taller(self->restHeightB), nullptr);
  OrvexEngine_Transform_set_localScale(self->widthA, wider(self->restWidthA), nullptr);
  OrvexEngine_Transform_set_localScale(self->widthB, wider(self->restWidthB), nullptr);
  OrvexEngine_Transform_set_localScale(self->widthC, wider(self->restWidthC), nullptr);
  OrvexEngine_Transform_set_localScale(self->widthD, wider(self->restWidthD), nullptr);
  self->phase += f * kPhaseStep;
}
