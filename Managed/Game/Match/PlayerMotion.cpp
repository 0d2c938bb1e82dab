// The player character's per-frame motion: the pitch clamp, the tie of the logical position to the body,
// the turn toward the facing angle, the one running action (or the walk to the target), what to face, and
// the action starts, the fall to ragdoll and the getting up.
#include <cmath>

#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

using Player = Game_Match_PlayerCharacter_o;
using Body = OrvexEngine_Rigidbody_o;

constexpr float kPi = 3.14159265f;
// Degrees in one radian.
constexpr float kDegrees = 57.29578f;
constexpr int32_t kKeeper = 1;
constexpr float kPitchEndX = 53.0f;
// Limits only the keeper's target; his position may go as far as the pitch end.
constexpr float kKeeperReachX = 44.325f;
constexpr float kPitchSideZ = 31.0f;
// A header stops carrying the player along x beyond this, and along z beyond the next value.
constexpr float kHeaderReachX = 43.875f;
constexpr float kHeaderReachZ = 24.375f;
constexpr float kArrival = 0.25f;
// Multiplied by baseSpeed to give a distance per frame, not per second.
constexpr float kRunFactor = 0.18f;
constexpr float kWalkFactor = 0.1f;
// Degrees per frame, as TurnToFacing applies it once in each update.
constexpr float kDefaultTurnRate = 10.0f;
constexpr float kContactPush = 10.0f;


Game_Shell_CharacterRig_o* Model(Player* self) { return Checked(Checked(self)->model); }
Body* RootBody(Player* self) { return Checked(Game_Shell_CharacterRig_get_RootBody(Model(self), nullptr)); }

// The planar direction keeps the world's z in its y. No frame time enters: direction (0, 1) at
// speed 0.18 adds 0.18 to z on each call.
void Move(Player* self) {
  self->position.x += self->direction.x * self->speed;
  self->position.z += self->direction.y * self->speed;
}

// Clearing every action value here is what keeps a new action from running beside an old one. A
// new action value must be added to this block, or other starts will not cancel it.
void ClearBlock(Player* self) {
  int32_t* const block[] = {&self->moving, &self->fallen, &self->gettingUp, &self->jumping, &self->celebration,
                            &self->waitTime, &self->evade, &self->dive, &self->pass, &self->shot,
                            &self->throwState, &self->slide, &self->header, &self->headerJump, &self->spareAction};
  for (int32_t* value : block) *value = 0;
}

// Clears the fall as well, so callers set their own value after this call and not before. Speed,
// direction and target survive, which lets an action carry on the run-up.
void StartAction(Player* self) {
  self->actionTimer = 0.0f;
  ClearBlock(self);
}

// The reset of the action step and of the start-up: nothing while a fall runs.
void Reset(Player* self) {
  if (self->fallen != 0) return;
  StartAction(self);
  self->turnRate = kDefaultTurnRate;
  Game_Match_PlayerCharacter_SetAnimState(self, kIdle, 0, nullptr);
}

bool InState(Player* self, int32_t state) { return Game_Match_PlayerCharacter_IsInAnimState(self, state, nullptr); }

// Half-way toward keeping the lowest foot at 0.1, or the upper body at 0.5.
float HeightCorrection(Player* self) {
  Game_Shell_CharacterRig_o* rig = Model(self);
  // The result is the whole distance and the caller applies half. With the lowest foot at 0.3 the
  // result is -0.2, so y sinks by 0.1 this frame. An upper body at 0.3 gives +0.2 and wins over
  // the feet.
  const float upper = OrvexEngine_Rigidbody_get_position(Checked(Game_Shell_CharacterRig_get_UpperBody(rig, nullptr)), nullptr).y;
  if (upper < 0.5f) return 0.5f - upper;
  const float a = PositionOf(rig->FootA).y, b = PositionOf(rig->FootB).y;
  return 0.1f - (a < b ? a : b);
}

// Looks up the override for the object's own class before calling, so a derived rig runs its own
// version.
void CallVirtual(void* object, const MethodInfo* method) {
  const MethodInfo* resolved = travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(Checked(object)), method);
  travik::CallMethodBody(resolved, object);
}

V2 PlanarTowards(V3 from, V3 to) { return Normalised(V2{to.x - from.x, to.z - from.z}); }

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Queries and the simple operations.

bool Game_Match_PlayerCharacter_CanAct(Player* self, const MethodInfo*) {
  Checked(self);
  // Getting up, jumping, celebrating, throwing and waiting do not block a new action; these eight
  // values do.
  if (self->fallen != 0 || self->header != 0 || self->headerJump != 0 || self->pass != 0 || self->shot != 0 || self->evade != 0 ||
      self->slide != 0 || self->dive != 0)
    return false;
  return self->active;
}

bool Game_Match_PlayerCharacter_IsFallen(Player* self, const MethodInfo*) { return Checked(self)->fallen != 0; }

// Has no effect during a fall; otherwise it also restores the idle animation and the turn rate.
void Game_Match_PlayerCharacter_ResetState(Player* self, const MethodInfo*) { Reset(Checked(self)); }

// Unlike ResetState this ends a fall too, and it leaves the animation and the turn rate as they
// are.
void Game_Match_PlayerCharacter_ClearActions(Player* self, const MethodInfo*) { StartAction(Checked(self)); }

void Game_Match_PlayerCharacter_SetMoving(Player* self, const MethodInfo*) {
  StartAction(Checked(self));
  self->moving = 1;
}

// The child object and the player's own body switch together: with physics off the body is
// kinematic and follows the transform, not forces.
void Game_Match_PlayerCharacter_SetPhysicsActive(Player* self, bool on, const MethodInfo*) {
  Game_Match_PlayerCharacter_SetPhysicsActive_ResolveUsages();
  Checked(self);
  OrvexEngine_GameObject_SetActive(OrvexEngine_Component_get_gameObject(Checked(self->physicsChild), nullptr), on, nullptr);
  auto* body = ComponentOf<Body>(self, Game_Match_PlayerCharacter_SetPhysicsActive_use_bodyClass);
  OrvexEngine_Rigidbody_set_isKinematic(Checked(body), !on, nullptr);
}

void Game_Match_PlayerCharacter_SetAnimatorPaused(Player* self, bool paused, const MethodInfo*) {
  auto* animator = reinterpret_cast<OrvexEngine_Behaviour_o*>(Checked(Checked(self)->animator));
  if (paused) {
    // Remembering the state keeps an animator that was already off from being switched on by the
    // resume. Pause and resume must alternate, since a second pause would remember the paused
    // state.
    self->savedAnimatorEnabled = OrvexEngine_Behaviour_get_enabled(animator, nullptr);
    OrvexEngine_Behaviour_set_enabled(animator, false, nullptr);
  } else {
    OrvexEngine_Behaviour_set_enabled(animator, self->savedAnimatorEnabled, nullptr);
  }
}

// Only sets the goal; TurnToFacing does the turning. The height is ignored. The angle is 0 along
// +x and -90 along +z, and TurnToFacing adds 90 to get the model's yaw, here 90 and 0.
void Game_Match_PlayerCharacter_SetFacingTarget(Player* self, float x, float, float z, const MethodInfo*) {
  Checked(self);
  // While presenting, the angle set before stays.
  if (self->presenting) return;
  self->targetAngle = -std::atan2(z - self->position.z, x - self->position.x) * kDegrees;
}

// ---------------------------------------------------------------------------------------------------
// Action starts: each is ignored while its own value runs; otherwise it cancels the running action.

void Game_Match_PlayerCharacter_StartPass(Player* self, const MethodInfo*) {
  // A pass uses the same kick clip as the plain shot, so only the action value tells them apart.
  if (Checked(self)->pass > 0) return;
  StartAction(self);
  self->pass = 1;
  Game_Match_PlayerCharacter_SetAnimState(self, kKick, 0, nullptr);
}

void Game_Match_PlayerCharacter_StartShot(Player* self, bool power, const MethodInfo*) {
  if (Checked(self)->shot > 0) return;
  StartAction(self);
  // SteerAndKick reads 2 as the power shot, with its own arc, slowdown and end condition.
  self->shot = power ? 2 : 1;
  Game_Match_PlayerCharacter_SetAnimState(self, power ? kPowerShot : kKick, 0, nullptr);
  // Builds on the speed the player already has: a run at 0.16 becomes 0.24 for a plain shot and
  // 0.2 for a power shot.
  self->speed *= power ? 1.25f : 1.5f;
}

void Game_Match_PlayerCharacter_StartThrow(Player* self, const MethodInfo*) {
  if (Checked(self)->throwState > 0) return;
  StartAction(self);
  // Stays 1 until the clip's event sets 2 in OnThrowRelease; SteerAndKick ends the throw only from
  // 2.
  self->throwState = 1;
  Game_Match_PlayerCharacter_SetAnimState(self, kThrow, 0, nullptr);
  self->direction = PlanarTowards(self->position, self->target);
}

void Game_Match_PlayerCharacter_StartDive(Player* self, float height, const MethodInfo*) {
  if (Checked(self)->dive > 0) return;
  StartAction(self);
  // 1 means that the first step is still due: SteerAndKick then fixes speed and direction from the
  // target and sets 2.
  self->dive = 1;
  const V3 p = self->position;
  // The sides swap between the two halves, so the mirrored clip fits the same hand of a keeper who
  // faces the middle. At x = 0 it is not mirrored.
  const bool mirrored = (p.x < 0.0f && self->target.z > p.z) || (p.x > 0.0f && self->target.z < p.z);
  Game_Match_PlayerCharacter_SetAnimState(self, kDive, mirrored ? 1 : 0, nullptr);
  // A height of 0 means the ball's own height, capped at 2.25: a ball at 3 gives a dive of 2.25.
  // SteerAndKick uses the value as the peak of the arc.
  if (height != 0.0f) {
    self->diveHeight = height;
  } else {
    const float ballHeight = Game_Match_Ball_GetPositionY(Checked(self->ball), nullptr);
    self->diveHeight = ballHeight < 2.25f ? ballHeight : 2.25f;
  }
}

void Game_Match_PlayerCharacter_StartHeader(Player* self, bool jump, const MethodInfo*) {
  if (Checked(self)->header > 0) return;
  StartAction(self);
  self->header = 1;
  // A standing header sets no animation; headerJump adds the leap and a longer run time.
  if (jump) {
    self->headerJump = 1;
    Game_Match_PlayerCharacter_SetAnimState(self, kJump, 0, nullptr);
  }
}

void Game_Match_PlayerCharacter_StartSlide(Player* self, const MethodInfo*) {
  if (Checked(self)->slide > 0) return;
  StartAction(self);
  // As with the dive, direction and speed are taken in the first step of SteerAndKick, so the
  // target may still change until then.
  self->slide = 1;
  Game_Match_PlayerCharacter_SetAnimState(self, kSlide, 0, nullptr);
}

void Game_Match_PlayerCharacter_StartEvade(Player* self, bool allowHop, const MethodInfo*) {
  if (Checked(self)->evade > 0) return;
  StartAction(self);
  // Always drawn, so the draws of a step do not depend on the flag.
  const float r = OrvexEngine_Random_get_value(nullptr, nullptr);
  // Without allowHop the draw is replaced by 1, which always leads to the step back. With it,
  // about a third of the evades are hops.
  if ((allowHop ? r : 1.0f) < 0.33f) {
    self->evade = 1;
    Game_Match_PlayerCharacter_SetAnimState(self, kHop, 0, nullptr);
    return;
  }
  self->evade = 2;
  Game_Match_PlayerCharacter_SetAnimState(self, kStepBack, 0, nullptr);
  // Five units behind the player, against his present direction; the direction is then turned
  // round toward that point.
  self->target = V3{self->position.x - self->direction.x * 5.0f, 0.0f, self->position.z - self->direction.y * 5.0f};
  self->direction = PlanarTowards(self->position, self->target);
}

void Game_Match_PlayerCharacter_StartJump(Player* self, const MethodInfo*) {
  Checked(self);
  if (self->jumping != 0 || self->fallen != 0 || !Game_Match_PlayerCharacter_CanAct(self, nullptr)) return;
  StartAction(self);
  self->jumping = 1;
  Game_Match_PlayerCharacter_SetAnimState(self, kJump, 0, nullptr);
  // A whole number of degrees from -360 to 359. FaceTarget leaves the angle alone during a jump,
  // so the spin runs on.
  self->targetAngle += static_cast<float>(OrvexEngine_Random_Range_Int(nullptr, -360, 360, nullptr));
}

void Game_Match_PlayerCharacter_StartCelebration(Player* self, int32_t variant, const MethodInfo*) {
  if (Checked(self)->celebration != 0) return;
  StartAction(self);
  self->celebration = variant;
  Game_Match_PlayerCharacter_SetAnimState(self, kCelebrate, variant, nullptr);
}

// Variant 0 must not reach StartCelebration: a celebration value of 0 means that none is running.
void Game_Match_PlayerCharacter_Celebrate(Player* self, int32_t variant, const MethodInfo*) {
  if (variant == 0)
    Game_Match_PlayerCharacter_StartJump(self, nullptr);
  else
    Game_Match_PlayerCharacter_StartCelebration(self, variant, nullptr);
}

void Game_Match_PlayerCharacter_KnockDown(Player* self, const MethodInfo*) {
  Game_Match_PlayerCharacter_KnockDown_ResolveUsages();
  // A player who is flying or lying is not knocked down again; one who is getting up can be.
  if (Checked(self)->fallen != 0) return;
  StartAction(self);
  self->fallen = 1;
  Game_Match_Ball_PlayKickSound(nullptr, self->altModel ? self->altFallClip : self->fallClip, 1.0f, nullptr);
  Game_Match_Ball_o* ball = Checked(self->ball);
  const float bx = Game_Match_Ball_GetPositionX(ball, nullptr), bz = Game_Match_Ball_GetPositionZ(ball, nullptr);
  const float vx = Game_Match_Ball_GetVelocityX(ball, nullptr), vz = Game_Match_Ball_GetVelocityZ(ball, nullptr);
  // Thrown along the ball's path, facing where it came from.
  self->direction = PlanarTowards(self->position, V3{bx + 10.0f * vx, 0.0f, bz + 10.0f * vz});
  Game_Match_PlayerCharacter_SetFacingTarget(self, bx - 10.0f * vx, 0.0f, bz - 10.0f * vz, nullptr);
  // Faces that way at once instead of turning over several frames.
  self->facingAngle = self->targetAngle;
  self->speed = self->baseSpeed * 0.33f;
  CallVirtual(Model(self), Game_Match_PlayerCharacter_KnockDown_use_enable);
  // The upward part makes the root rise at first, which selects the rising branch of the flight in
  // SteerAndKick.
  OrvexEngine_Rigidbody_set_velocity(RootBody(self), V3{self->direction.x * 25.0f, 120.0f, self->direction.y * 25.0f}, nullptr);
}

void Game_Match_PlayerCharacter_GetUp(Player* self, const MethodInfo*) {
  Game_Match_PlayerCharacter_GetUp_ResolveUsages();
  if (Checked(self)->gettingUp > 0) return;
  // Ends the fall, so IsFallen is false from here on while gettingUp runs.
  StartAction(self);
  self->gettingUp = 1;
  // With the animator still enabled there is no ragdoll pose to stand up from, so neither the pose
  // nor the animation is changed.
  if (OrvexEngine_Behaviour_get_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(Checked(self->animator)), nullptr)) return;
  OrvexEngine_Transform_o* root = TransformOf(RootBody(self));
  const V3 f = OrvexEngine_Transform_get_forward(root, nullptr);
  const V3 u = OrvexEngine_Transform_get_up(root, nullptr);
  // A root whose forward axis points below the horizon lies on its front.
  const bool faceDown = f.y < 0.0f;
  // The up axis runs toward the head. From the front the player rises facing that way, from the
  // back facing the other way; the height is dropped to keep him upright.
  const V3 look = faceDown ? V3{u.x, 0.0f, u.z} : V3{-u.x, 0.0f, -u.z};
  Quat rotation = OrvexEngine_Quaternion_LookRotation(nullptr, look, V3{0, 1, 0}, nullptr);
  Game_Match_PlayerCharacter_SetAnimState(self, kGetUp, faceDown ? 0 : 1, nullptr);
  OrvexEngine_Transform_set_rotation(TransformOf(Model(self)), rotation, nullptr);
  OrvexEngine_Transform_set_position(TransformOf(self), self->position, nullptr);
  // Takes off the 90 degrees that TurnToFacing adds. A yaw of 120 is stored as 30 and written back
  // as 120, so the model does not jump on the next frame.
  self->targetAngle = self->facingAngle = OrvexEngine_Quaternion_get_eulerAngles(&rotation, nullptr).y - 90.0f;
  CallVirtual(Model(self), Game_Match_PlayerCharacter_GetUp_use_disable);
}

// ---------------------------------------------------------------------------------------------------
// The per-frame steps.

void Game_Match_PlayerCharacter_ClampToPitch(Player* self, const MethodInfo*) {
  Checked(self);
  self->position.x = Clamp(self->position.x, -kPitchEndX, kPitchEndX);
  // The target is clamped as well as the position, so the player can arrive instead of running on
  // against the edge.
  self->target.x = Clamp(self->target.x, -kPitchEndX, kPitchEndX);
  if (self->role == kKeeper) self->target.x = Clamp(self->target.x, -kKeeperReachX, kKeeperReachX);
  Game_Match_MatchController_o* controller = Checked(self->matchController);
  // Before the first kick-off and while the players walk off, z is free.
  if (controller->kickOffTaken != 0 && controller->breakCounter == 0) {
    self->position.z = Clamp(self->position.z, -kPitchSideZ, kPitchSideZ);
    self->target.z = Clamp(self->target.z, -kPitchSideZ, kPitchSideZ);
  }
}

// Decides who owns the position this frame. A ragdoll sets it from its root body, a player without
// contacts writes it to the transform, and one with contacts takes x and z from physics but keeps
// his own height.
void Game_Match_PlayerCharacter_SyncPosition(Player* self, const MethodInfo*) {
  Game_Match_PlayerCharacter_SyncPosition_ResolveUsages();
  Game_Shell_CharacterRig_o* rig = Model(Checked(self));
  OrvexEngine_Transform_o* transform = TransformOf(self);
  if (rig->RagdollActive) {
    self->position = OrvexEngine_Rigidbody_get_position(RootBody(self), nullptr);
    return;
  }
  // Counted by the two collision callbacks.
  if (self->contactCount == 0) {
    OrvexEngine_Transform_set_position(transform, self->position, nullptr);
    return;
  }
  // Touching something: physics places the player, pushed along his direction.
  V3 t = PositionOf(transform);
  t.y = self->position.y;
  OrvexEngine_Transform_set_position(transform, t, nullptr);
  auto* body = Checked(ComponentOf<Body>(self, Game_Match_PlayerCharacter_SyncPosition_use_bodyClass));
  const V3 p = OrvexEngine_Rigidbody_get_position(body, nullptr);
  self->position.x = p.x;
  self->position.z = p.z;
  OrvexEngine_Rigidbody_set_velocity(body, V3{self->direction.x * kContactPush, 0.0f, self->direction.y * kContactPush}, nullptr);
  Game_Match_MatchController_o* controller = Checked(self->matchController);
  if (Game_Match_MatchController_IsHumanControlled(controller, self->index, true, nullptr)) {
    const V2 d = Checked(Game_Match_PlayerControls_Current(Checked(controller->controls), nullptr))->Direction;
    // With the stick centred, the human player's target moves to where physics left him, so he
    // does not keep walking into the obstacle.
    if (d.x == 0.0f && d.y == 0.0f) self->target = self->position;
  }
}

void Game_Match_PlayerCharacter_TurnToFacing(Player* self, const MethodInfo*) {
  Checked(self);
  // A reference: the corrections below change the stored angle itself. From 350 toward 10, facing
  // becomes -10, so at rate 10 it passes 0 and arrives at 10 instead of going the long way round.
  float& facing = self->facingAngle;
  const float target = self->targetAngle;
  while (std::fabs(facing - target) > 180.0f && facing > 0.0f) facing -= 360.0f;
  while (std::fabs(facing - target) > 180.0f && facing < 0.0f) facing += 360.0f;
  // A remaining angle smaller than one step is taken whole, so the facing does not swing around
  // its goal.
  if (self->turnRate <= std::fabs(facing - target))
    facing += facing < target ? self->turnRate : -self->turnRate;
  else
    facing = target;
  Game_Shell_CharacterRig_o* rig = Model(self);
  // While the ragdoll runs, its bodies determine the pose, so the model's rotation is not written.
  if (!rig->RagdollActive)
    OrvexEngine_Transform_set_rotation(TransformOf(rig), OrvexEngine_Quaternion_Euler(nullptr, 0.0f, facing + 90.0f, 0.0f, nullptr), nullptr);
}

// One branch runs in each frame, and the order of the chain sets the priority: a fall comes before
// every action, and walking to the target comes last. The arcs depend on the action timer, while
// speeds are per frame.
void Game_Match_PlayerCharacter_SteerAndKick(Player* self, const MethodInfo*) {
  Game_Match_PlayerCharacter_SteerAndKick_ResolveUsages();
  Checked(self);
  // Measured before any branch moves the player, so the correction matches the pose of this frame.
  const float c = HeightCorrection(self);
  auto settle = [self, c] { self->position.y += c * 0.5f; };
  // A copy: a Reset or StartAction inside a branch zeroes the field but not this value.
  const float t = self->actionTimer;
  V3& p = self->position;
  if (self->fallen == 1) {
    // Flying.
    Move(self);
    self->speed *= 0.95f;
    Game_Shell_CharacterRig_o* rig = Model(self);
    Body* root = RootBody(self);
    // While the root rises, the limbs are pushed forward and the trunk back, which tumbles the
    // body. Afterwards a strong downward force brings it to the ground.
    if (OrvexEngine_Rigidbody_get_velocity(root, nullptr).y > 0.0f) {
      const V2 d = self->direction;
      // The draw gives a force factor from 450 to 549.
      const float r1 = static_cast<float>(OrvexEngine_Random_Range_Int(nullptr, -50, 50, nullptr) + 500);
      OrvexEngine_Rigidbody_AddForce_Floats(Checked(Game_Shell_CharacterRig_get_LimbBodyA(rig, nullptr)), r1 * d.x, r1 * -0.2f, r1 * d.y, nullptr);
      const float r2 = static_cast<float>(OrvexEngine_Random_Range_Int(nullptr, -50, 50, nullptr) + 500);
      OrvexEngine_Rigidbody_AddForce_Floats(Checked(Game_Shell_CharacterRig_get_LimbBodyB(rig, nullptr)), r2 * d.x, r2 * -0.2f, r2 * d.y, nullptr);
      OrvexEngine_Rigidbody_AddForce_Floats(Checked(Game_Shell_CharacterRig_get_UpperBody(rig, nullptr)), -r2 * d.x, r2 * 0.5f, -r2 * d.y,
                                            nullptr);
      OrvexEngine_Rigidbody_AddForce_Floats(root, -r2 * d.x, 0.0f, -r2 * d.y, nullptr);
    } else {
      OrvexEngine_Rigidbody_AddForce_Floats(root, 0.0f, -3000.0f, 0.0f, nullptr);
    }
    const float upper = PositionOf(TransformOf(Checked(Game_Shell_CharacterRig_get_UpperBody(rig, nullptr)))).y;
    // The time limit ends the flight even if the upper body never gets below 0.5; the keeper's
    // limit is shorter.
    if (upper < 0.5f || t > (self->role == kKeeper ? 2.0f : 5.0f)) {
      self->fallen = 2;
      // Restarted so that the half second of lying is counted from the landing.
      self->actionTimer = 0.0f;
    }
  } else if (self->fallen != 0) {
    // Lying.
    if (self->fallen == 2 && t > 0.5f) Game_Match_PlayerCharacter_GetUp(self, nullptr);
  } else if (self->evade != 0) {
    if (self->evade == 1) {
      // The arc peaks at 1.5 after 0.2 s. After half a second the height correction takes over.
      if (t <= 0.5f)
        p.y = std::sin(t / 0.4f * kPi) * 1.5f;
      else
        settle();
      self->speed *= 0.92f;
    } else {
      self->speed = 0.05f;
      settle();
    }
    Move(self);
    // Only the value is cleared; the next frame falls through to free movement.
    if (!InState(self, kHop) && !InState(self, kStepBack)) self->evade = 0;
  } else if (self->slide != 0) {
    if (self->slide == 1) {
      self->direction = PlanarTowards(p, self->target);
      self->speed = 0.3f;
      Game_Match_PlayerCharacter_SetFacingTarget(self, self->target.x, self->target.y, self->target.z, nullptr);
      // Turns the body sideways to the path. FaceTarget skips a sliding player, so the offset
      // holds for the whole slide.
      self->targetAngle -= 70.0f;
      self->slide = 2;
    }
    // Sinks the player gradually, down to -0.375 at 0.5 s.
    if (t <= 0.5f) p.y = std::sin(t * kPi) * -0.375f;
    Move(self);
    self->speed *= 0.95f;
    if (!InState(self, kSlide)) self->slide = 0;
  } else if (self->dive != 0) {
    if (self->dive == 1) {
      const V2 d{self->target.x - p.x, self->target.z - p.z};
      // Aims to cover the distance in about 30 frames: 3 units give a speed of about 0.1. From
      // about 7.5 units on, the cap of 0.25 applies.
      const float length = std::sqrt(d.x * d.x + d.y * d.y) * 0.0333f;
      self->speed = length < 0.25f ? length : 0.25f;
      self->direction = Normalised(d);
      self->dive = 2;
    }
    if (t <= 0.5f) {
      // Reaches diveHeight at 0.225 s.
      p.y = std::sin(t / 0.45f * kPi) * self->diveHeight;
    } else {
      self->speed *= 0.92f;
      settle();
    }
    Move(self);
    if (!InState(self, kDive)) self->dive = 0;
  } else if (self->gettingUp != 0) {
    settle();
    TravikClass* names = Game_Match_PlayerCharacter_SteerAndKick_use_namesClass;
    // The wait leaves the animator time to enter one of the two states; without it the action
    // could end before its clip begins.
    if (t > 0.5f && !Game_Match_PlayerCharacter_IsInAnimStateNamed(self, ConstantText(names, "GetUpFaceDown"), nullptr) &&
        !Game_Match_PlayerCharacter_IsInAnimStateNamed(self, ConstantText(names, "GetUpFaceUp"), nullptr))
      Reset(self);
  } else if (self->header != 0) {
    const float b = Checked(self->ball)->horizontalSpeed / 70.0f;
    // Stops a player who is faster than the scaled ball. At a ball speed of 14, b is 0.2, so a run
    // at 0.25 drops to 0. Below a ball speed of about 7 he keeps his run.
    if (b > 0.1f && self->speed > b) self->speed = 0.0f;
    // Up and down in half a second, with a peak of 1 at 0.25 s, just as the header ends.
    if (self->headerJump != 0) p.y = std::sin(2.0f * kPi * t);
    // Each axis is tested alone, so a player at the end line can still drift sideways.
    if (std::fabs(p.x) < kHeaderReachX) p.x += self->direction.x * self->speed;
    if (std::fabs(p.z) < kHeaderReachZ) p.z += self->direction.y * self->speed;
    if (self->headerJump != 0) {
      self->speed *= 0.95f;
      if (t > 0.5f) Reset(self);
    } else if (t > 0.3f) {
      Reset(self);
    }
  } else if (self->shot != 0) {
    Move(self);
    if (self->shot == 2) {
      self->speed *= 0.75f;
      // The lift starts 0.1 s into the clip and peaks at 1.5 at 0.35 s; the plain shot below
      // leaves the ground at once.
      if (t >= 0.1f && t <= 0.6f) p.y = std::sin((t - 0.1f) * 2.0f * kPi) * 1.5f;
      if (!InState(self, kPowerShot)) Reset(self);
    } else {
      self->speed *= 0.95f;
      if (t <= 0.5f) p.y = std::sin(2.0f * kPi * t) * 1.5f;
      if (!InState(self, kKick)) Reset(self);
    }
  } else if (self->pass != 0) {
    // A pass moves like a plain shot but has no arc.
    Move(self);
    self->speed *= 0.95f;
    if (!InState(self, kKick)) Reset(self);
  } else if (self->jumping != 0) {
    // A small fixed speed, set anew each frame, in place of the run's.
    self->speed = 0.025f;
    Move(self);
    if (t > 0.1f && t <= 0.6f) p.y = std::sin((t - 0.1f) * 2.0f * kPi) * 2.5f;
    if (t > 0.6f && !InState(self, kJump)) Reset(self);
  } else if (self->celebration != 0) {
    settle();
    TravikClass* names = Game_Match_PlayerCharacter_SteerAndKick_use_namesClass;
    // The variant is put back to 0 once the celebration has had 0.1 s to begin, so it does not
    // stay set.
    if (t > 0.1f)
      OrvexEngine_Animator_SetInteger(Checked(self->animator), ConstantText(names, "CelebrationVariant"), 0, nullptr);
    if (t > 0.5f) {
      TravikString* prefix = ConstantText(names, "CelebrationPrefix");
      bool celebrating = false;
      // The clips' states are the prefix followed by 1, 2 or 3; the celebration lasts while the
      // animator is in one of them.
      for (int32_t n = 1; n <= 3 && !celebrating; ++n) {
        TravikString* number = System_Int32_ToString(&n, nullptr);
        celebrating = Game_Match_PlayerCharacter_IsInAnimStateNamed(self, System_String_Concat(nullptr, prefix, number, nullptr), nullptr);
      }
      if (!celebrating) Reset(self);
    }
  } else if (self->throwState != 0) {
    self->speed = 0.08f;
    Move(self);
    // After the release the thrower stays in the throw until the ball is more than 5 units away.
    if (self->throwState == 2 && Game_Match_MatchController_DistanceToBall(Checked(self->matchController), self, nullptr) > 5.0f)
      self->throwState = 0;
  } else if (self->waitTime != 0) {
    // waitTime is in hundredths of a second: 150 waits 1.5 s. The player stands still meanwhile.
    if (t * 100.0f > static_cast<float>(self->waitTime)) self->waitTime = 0;
  } else {
    // Free movement toward the target.
    settle();
    const V2 d{self->target.x - p.x, self->target.z - p.z};
    const float dist = std::sqrt(d.x * d.x + d.y * d.y);
    self->direction = Normalised(d);
    // holdFlag stops the player wherever he is, as if he had arrived.
    if (dist <= kArrival || self->holdFlag) {
      if (self->active && self->fallen == 0) Reset(self);
      self->moving = 0;
      self->speed = 0.0f;
    } else {
      // Outside pressing, or with sprintFlag, the goal is the run speed; a set walkFlag lowers it
      // unless the player sprints. With baseSpeed 1, a running start from rest gives 0.036 in the
      // first frame and 0.0648 in the second.
      float factor = self->pressingTime == 0.0f || self->sprintFlag ? kRunFactor : kWalkFactor;
      if (self->walkFlag && !self->sprintFlag) {
        Game_Match_PlayerCharacter_SetAnimState(self, kWalk, 0, nullptr);
        factor = kWalkFactor;
      } else {
        Game_Match_PlayerCharacter_SetAnimState(self, kRun, 0, nullptr);
      }
      // The speed eases toward its goal by a fifth each frame.
      self->speed = (factor * self->baseSpeed + 4.0f * self->speed) / 5.0f;
      Move(self);
      // dist was measured before the move, so a step longer than the way left lands on the target
      // instead of beyond it.
      if (self->speed > dist) p = self->target;
      // Keeps the action timer at 0 while the player moves, so moving must be set again after it.
      StartAction(self);
      self->moving = 1;
    }
  }
}

void Game_Match_PlayerCharacter_FaceTarget(Player* self, const MethodInfo*) {
  // The players' targets lie on the ground; steps that copy the target into the position rely on
  // this.
  Checked(self)->target.y = 0.0f;
  // These states set their own angle, which must not be overwritten here.
  if (self->fallen != 0 || self->gettingUp != 0 || self->jumping != 0 || self->evade != 0 || self->slide != 0) return;
  V3 point;
  if (self->dive != 0) {
    // A diving player keeps facing the centre of the pitch, not the ball.
    point = V3{0, 0, 0};
  } else if (self->celebration != 0) {
    point = V3{0, 0, -100.0f};
  } else if ((self->moving != 0 || self->throwState != 0) && self->pressingTime == 0.0f) {
    // Runners and throwers look where they are going; while pressingTime is not zero, or when
    // standing, the player watches the ball instead.
    point = V3{self->target.x, 0.0f, self->target.z};
  } else {
    point = PositionOf(TransformOf(Checked(self->ball)));
  }
  Game_Match_PlayerCharacter_SetFacingTarget(self, point.x, point.y, point.z, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Engine callbacks.

void Game_Match_PlayerCharacter_Awake(Player* self, const MethodInfo*) {
  Game_Match_PlayerCharacter_Awake_ResolveUsages();
  Checked(self);
  self->model = self->outfieldModel;
  self->animator = ComponentOf<OrvexEngine_Animator_o>(self, Game_Match_PlayerCharacter_Awake_use_animatorClass);
  self->animState = -1;
  TravikClass* sprites = Game_Match_PlayerCharacter_Awake_use_spriteClass;
  self->arrowSprite = ComponentOf<OrvexEngine_SpriteRenderer_o>(Checked(self->arrow), sprites);
  self->ring = ComponentOf<OrvexEngine_SpriteRenderer_o>(Checked(self->ringObject), sprites);
  TravikClass* names = Game_Match_PlayerCharacter_Awake_use_namesClass;
  auto find = [names](const char* constant, TravikClass* klass) {
    // Found by name in the scene, so both objects must be there and active when the player awakes.
    OrvexEngine_GameObject_o* object = OrvexEngine_GameObject_Find(nullptr, ConstantText(names, constant), nullptr);
    return OrvexEngine_GameObject_GetComponent(Checked(object), orvex_engine::TypeOf(klass), nullptr);
  };
  self->ball = reinterpret_cast<Game_Match_Ball_o*>(find("Ball", Game_Match_PlayerCharacter_Awake_use_ballClass));
  self->matchController =
      reinterpret_cast<Game_Match_MatchController_o*>(find("MatchController", Game_Match_PlayerCharacter_Awake_use_controllerClass));
  OrvexEngine_Transform_o* child = OrvexEngine_Transform_Find(Checked(self->marker), ConstantText(names, "MarkerChild"), nullptr);
  self->markerChild = ComponentOf<Game_Match_GroundMarker_o>(Checked(child), Game_Match_PlayerCharacter_Awake_use_markerClass);
  // Starts with physics off, so the transform follows the logical position.
  Game_Match_PlayerCharacter_SetPhysicsActive(self, false, nullptr);
}

void Game_Match_PlayerCharacter_Start(Player* self, const MethodInfo*) {
  Checked(self);
  self->homeCopy = self->homePosition;
  self->arrowBaseScale = OrvexEngine_Transform_get_localScale(Checked(self->arrow), nullptr);
  // Needs the controller that Awake found, so it cannot come before Awake.
  self->controls = Checked(self->matchController)->controls;
}

void Game_Match_PlayerCharacter_Update(Player* self, const MethodInfo*) {
  Game_Match_PlayerCharacter_Update_ResolveUsages();
  Checked(self);
  const float dt = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  // The timers advance before the paused check, so they also take the frame time of paused frames.
  self->actionTimer += dt;
  self->positioningTimer += dt;
  self->blinkTimer += dt;
  if (static_cast<Game_Match_MatchGlobals_StaticFields*>(Game_Match_PlayerCharacter_Update_use_globalsClass->staticFields)->paused) return;
  // Clamping comes first so that SyncPosition places a position within the pitch. The movement of
  // SteerAndKick and the angle from FaceTarget are shown in the next update.
  Game_Match_PlayerCharacter_ClampToPitch(self, nullptr);
  Game_Match_PlayerCharacter_SyncPosition(self, nullptr);
  Game_Match_PlayerCharacter_TurnToFacing(self, nullptr);
  Game_Match_PlayerCharacter_SteerAndKick(self, nullptr);
  Game_Match_PlayerCharacter_FaceTarget(self, nullptr);
  Game_Match_PlayerCharacter_UpdateIndicators(self, nullptr);
}

void Game_Match_PlayerCharacter_OnCollisionEnter(Player* self, OrvexEngine_Collision_o* collision, const MethodInfo*) {
  Game_Match_PlayerCharacter_OnCollisionEnter_ResolveUsages();
  Checked(self);
  OrvexEngine_Collider_o* other = OrvexEngine_Collision_get_collider(Checked(collision), nullptr);
  OrvexEngine_PhysicMaterial_o* material = Present(other) ? OrvexEngine_Collider_get_material(other, nullptr) : nullptr;
  if (Present(material)) {
    TravikString* name = OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(material), nullptr);
    // Only the start of the name is compared, because the engine adds a suffix to the name of a
    // material instance.
    if (StartsWith(name, ConstantText(Game_Match_PlayerCharacter_OnCollisionEnter_use_namesClass, "ContactPrefix")))
      Game_Match_Ball_PlayKickSound(nullptr, Checked(self->ball)->bodyClip, 0.5f, nullptr);
  }
  // Every contact counts, whatever its material; SyncPosition hands the player to physics while
  // the count is not 0.
  ++self->contactCount;
}

// Must balance each enter, since a count that does not return to 0 would leave x and z to physics.
void Game_Match_PlayerCharacter_OnCollisionExit(Player* self, OrvexEngine_Collision_o*, const MethodInfo*) {
  --Checked(self)->contactCount;
}
