// The match ball: per-axis access to its body, the four kick forms that turn a target and a power into a
// velocity, the held and free per-frame steps with the markers, tint and fade, the straight ground track
// of the next second, and the contact sounds of its collisions.
#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

using BallO = Game_Match_Ball_o;

// With 60 entries at 60 per second, entry 0 is the ball's present place and entry 59 lies 59/60 of
// a second ahead.
constexpr int32_t kPathLength = 60;
constexpr float kFramesPerSecond = 60.0f;
constexpr float kMaxAngularVelocity = 20.0f;
constexpr float kKickVolume = 0.25f;
constexpr float kHoldStep = 0.2f;
constexpr float kSpinPerUnit = 150.0f;
constexpr float kSpinSpeed = 15.0f;
constexpr float kMarkerHeight = 0.05f;
constexpr float kFastSpeed = 50.0f;
constexpr float kTintEasing = 0.08f;
constexpr float kFadeAfterRestart = 0.75f;
constexpr float kBounceAfterKick = 0.1f;
constexpr float kBounceVerticalSpeed = 5.0f;
constexpr float kBounceEffectSpeed = 10.0f;
constexpr float kBounceKeep = 0.6f;
constexpr int32_t kSpaceWorld = 0;
constexpr int32_t kVelocityChange = 2;

// Start fills the body field, so whatever goes through here depends on Start having run.
OrvexEngine_Rigidbody_o* BallBody(BallO* self) { return Checked(Checked(self)->body); }
V3 Position(BallO* self) { return PositionOf(TransformOf(self)); }
void SetPosition(BallO* self, V3 p) { OrvexEngine_Transform_set_position(TransformOf(self), p, nullptr); }
V3 Velocity(BallO* self) { return OrvexEngine_Rigidbody_get_velocity(BallBody(self), nullptr); }
void SetBodyVelocity(BallO* self, V3 v) { OrvexEngine_Rigidbody_set_velocity(BallBody(self), v, nullptr); }

// The horizontal direction from the ball to the target, stored normalised; the distance unnormalised.
float AimAt(BallO* self, float targetX, float targetZ) {
  // Height is left out on both sides. From a ball at x 1, z 1 to a target at x 4, z 5 the
  // difference is (3, 0, 4), which returns 5 and stores the direction (0.6, 0, 0.8).
  const V3 p = Position(self);
  const V3 d{targetX - p.x, 0.0f, targetZ - p.z};
  self->direction = Normalised(d);
  return Length(d);
}

Game_Match_MatchGlobals_StaticFields* Globals(TravikClass* globalsClass) {
  return static_cast<Game_Match_MatchGlobals_StaticFields*>(globalsClass->staticFields);
}

// Speed is the horizontal part and lift the vertical one. The direction is read from the field, so
// AimAt must have run for this kick first.
void Launch(BallO* self, float speed, float lift) {
  Game_Match_Ball_SetVelocity(self, self->direction.x * speed, lift, self->direction.z * speed, nullptr);
}

}  // namespace

float Game_Match_Ball_GetPositionX(BallO* self, const MethodInfo*) { return Position(self).x; }
float Game_Match_Ball_GetPositionY(BallO* self, const MethodInfo*) { return Position(self).y; }
float Game_Match_Ball_GetPositionZ(BallO* self, const MethodInfo*) { return Position(self).z; }

// The three position setters read the whole position, change one axis and write it back, so the
// other two axes keep their current values.
void Game_Match_Ball_SetPositionX(BallO* self, float x, const MethodInfo*) {
  V3 p = Position(self);
  p.x = x;
  SetPosition(self, p);
}
void Game_Match_Ball_SetPositionY(BallO* self, float y, const MethodInfo*) {
  V3 p = Position(self);
  p.y = y;
  SetPosition(self, p);
}
void Game_Match_Ball_SetPositionZ(BallO* self, float z, const MethodInfo*) {
  V3 p = Position(self);
  p.z = z;
  SetPosition(self, p);
}

float Game_Match_Ball_GetVelocityX(BallO* self, const MethodInfo*) { return Velocity(self).x; }
float Game_Match_Ball_GetVelocityY(BallO* self, const MethodInfo*) { return Velocity(self).y; }
float Game_Match_Ball_GetVelocityZ(BallO* self, const MethodInfo*) { return Velocity(self).z; }

// Unlike Game_Match_Ball_SetVelocity, the per-axis setters leave the kick timer, the contact flags
// and the hold alone. The bounce in OnCollisionEnter relies on this to slow the ball without
// counting as a new kick.
void Game_Match_Ball_SetVelocityX(BallO* self, float x, const MethodInfo*) {
  V3 v = Velocity(self);
  v.x = x;
  SetBodyVelocity(self, v);
}
void Game_Match_Ball_SetVelocityY(BallO* self, float y, const MethodInfo*) {
  V3 v = Velocity(self);
  v.y = y;
  SetBodyVelocity(self, v);
}
void Game_Match_Ball_SetVelocityZ(BallO* self, float z, const MethodInfo*) {
  V3 v = Velocity(self);
  v.z = z;
  SetBodyVelocity(self, v);
}

// Puts the ball down at rest and clears what the last kick left behind. The kinematic flag is not
// touched here; the next unpaused Update clears it, since the hold is now zero.
void Game_Match_Ball_ResetAt(BallO* self, float x, float y, float z, const MethodInfo*) {
  Checked(self);
  self->timeSinceKick = 0.0f;
  self->frameHit = false;
  self->bounced = false;
  SetPosition(self, V3{x, y, z});
  SetBodyVelocity(self, V3{0, 0, 0});
  OrvexEngine_Rigidbody_set_angularVelocity(BallBody(self), V3{0, 0, 0}, nullptr);
  self->tint = White();
  self->holdPosition = V3{0, 0, 0};
  // Update reads this speed before it computes the new one, so an old value would still spin the
  // resting ball for one frame.
  self->horizontalSpeed = 0.0f;
}

// Every kick ends here. The contact flags and the timer start afresh, so OnCollisionEnter judges
// later contacts against this kick.
void Game_Match_Ball_SetVelocity(BallO* self, float x, float y, float z, const MethodInfo*) {
  Checked(self);
  self->timeSinceKick = 0.0f;
  self->frameHit = false;
  self->bounced = false;
  // The hold has to be dropped, or the next Update would make the body kinematic again and put the
  // ball back at the held place.
  self->holdPosition = V3{0, 0, 0};
  // This comes before the velocity, because a kinematic body is not driven by physics.
  OrvexEngine_Rigidbody_set_isKinematic(BallBody(self), false, nullptr);
  SetBodyVelocity(self, V3{x, y, z});
  // The track is rebuilt at once, so code that reads it before the next Update already sees the
  // new kick.
  Game_Match_Ball_UpdatePredictedPath(self, nullptr);
}

// Longer and harder kicks rise more. With power 1 and distance 20, lift is 5 plus 5 for the
// distance, so 10, and speed is 20 + 18 - 7.5 = 30.5. As a chip the same kick has lift 18 and
// speed 24.5.
void Game_Match_Ball_Kick(BallO* self, bool chip, bool playSound, float targetX, float targetZ, float power, const MethodInfo*) {
  // The cap of 25 also limits the extra lift for distance below to 10.
  const float distance = Clamp(AimAt(Checked(self), targetX, targetZ), 0.0f, 25.0f);
  // Up to a power of about 0.58 this part is zero and the ball stays low unless distance or chip
  // adds lift.
  float lift = Clamp(12.0f * power - 7.0f, 0.0f, 15.0f);
  if (distance > 15.0f) lift += Clamp(distance - 15.0f, 0.0f, 15.0f);
  if (chip) lift += 8.0f;
  // Each unit of lift costs 0.75 of horizontal speed, so a higher ball travels more slowly over
  // the ground.
  const float speed = 20.0f * power + 0.9f * distance - 0.75f * lift;
  Launch(self, speed, lift);
  if (playSound) Game_Match_Ball_PlayKickSound(nullptr, self->kickClip, kKickVolume, nullptr);
}

void Game_Match_Ball_DriveKick(BallO* self, bool low, bool high, float targetX, float targetZ, float power, const MethodInfo*) {
  // Only the stored direction is needed; the distance is dropped because a drive's speed depends
  // on power alone.
  AimAt(Checked(self), targetX, targetZ);
  const float speed = power * 30.0f;
  // The flags add up independently: neither gives a lift of 15, low alone 0, high alone 25, and
  // both together 10.
  const float lift = (low ? 0.0f : 15.0f) + (high ? 10.0f : 0.0f);
  Launch(self, speed, lift);
  // The drive's volume is its speed.
  Game_Match_Ball_PlayKickSound(nullptr, self->kickClip, speed, nullptr);
}

void Game_Match_Ball_LoftKick(BallO* self, float targetX, float targetZ, float power, const MethodInfo*) {
  AimAt(Checked(self), targetX, targetZ);
  // Power 1 gives speed 18 and lift 28. The lift has a floor of 25 for any power from zero up, so
  // a weak loft still goes high but covers little ground.
  Launch(self, power * 18.0f, power * 3.0f + 25.0f);
  Game_Match_Ball_PlayKickSound(nullptr, self->kickClip, kKickVolume, nullptr);
}

void Game_Match_Ball_CrossKick(BallO* self, float targetX, float targetZ, const MethodInfo*) {
  const float distance = AimAt(Checked(self), targetX, targetZ);
  // The distance alone sets the strength: 20 gives speed 23 and lift 26. The speed limits take
  // hold below a distance of about 2.9 and above about 31.4, while the lift goes on growing.
  Launch(self, Clamp(distance * 1.05f + 2.0f, 5.0f, 35.0f), distance * 0.1f + 24.0f);
  Game_Match_Ball_PlayKickSound(nullptr, self->kickClip, kKickVolume, nullptr);
}

// Serves the contact sounds as well as the kicks, so whatever is played through here also reaches
// the replay.
void Game_Match_Ball_PlayKickSound(TravikObject*, OrvexEngine_AudioClip_o* clip, float volume, const MethodInfo*) {
  Game_Match_Ball_PlayKickSound_ResolveUsages();
  Game_Shell_GameData_o* data = Checked(Game_Shell_GameData_FindCurrent(nullptr, nullptr));
  // The replay system is looked up only inside this branch, so a competition without replays does
  // not need one.
  if (Checked(data->CurrentCompetition)->ReplayEnabled) {
    Game_Match_MatchGlobals_StaticFields* globals = Globals(Game_Match_Ball_PlayKickSound_use_globalsClass);
    Game_Match_ReplaySystem_RecordSound(Checked(globals->replaySystem), clip, volume, nullptr);
  }
  // Every match sound plays at the origin.
  OrvexEngine_AudioSource_PlayClipAtPoint(nullptr, clip, V3{0, 0, 0}, volume, nullptr);
}

// Pausing saves the renderer and kinematic states and then overrides them; resuming writes them
// back. Calls must alternate, because a second pause in a row would save the hidden, kinematic
// state over the real one.
void Game_Match_Ball_SetPaused(BallO* self, bool paused, const MethodInfo*) {
  Game_Match_Ball_SetPaused_ResolveUsages();
  auto* renderer = ComponentOf<OrvexEngine_Renderer_o>(Checked(self), Game_Match_Ball_SetPaused_use_rendererClass);
  if (paused) {
    self->savedRendererEnabled = OrvexEngine_Renderer_get_enabled(Checked(renderer), nullptr);
    self->savedKinematic = OrvexEngine_Rigidbody_get_isKinematic(BallBody(self), nullptr);
    OrvexEngine_Renderer_set_enabled(renderer, false, nullptr);
    OrvexEngine_Rigidbody_set_isKinematic(BallBody(self), true, nullptr);
  } else {
    OrvexEngine_Renderer_set_enabled(Checked(renderer), self->savedRendererEnabled, nullptr);
    OrvexEngine_Rigidbody_set_isKinematic(BallBody(self), self->savedKinematic, nullptr);
  }
}

// A straight line on the ground from the present velocity, with no drag, bounce or height. At 30
// along x the step is 0.5, so entry 59 lies 29.5 ahead of the ball.
void Game_Match_Ball_UpdatePredictedPath(BallO* self, const MethodInfo*) {
  TravikArray* path = Checked(self)->predictedPath;
  // The array is made in Start, and an empty one has no entry 0 to write.
  if (path == nullptr || path->length == 0) return;
  V3* entries = static_cast<V3*>(TravikArrayElements(path));
  const V3 p = Position(self);
  const V3 v = Velocity(self);
  const V3 step{v.x / kFramesPerSecond, 0.0f, v.z / kFramesPerSecond};
  entries[0] = V3{p.x, 0.0f, p.z};
  for (uint32_t i = 1; i < path->length; ++i) entries[i] = Add(entries[i - 1], step);
}

void Game_Match_Ball_Start(BallO* self, const MethodInfo*) {
  Game_Match_Ball_Start_ResolveUsages();
  Checked(self);
  self->predictedPath = travik_array_new(Game_Match_Ball_Start_use_vector3Class, kPathLength);
  OrvexEngine_GameObject_o* controller =
      OrvexEngine_GameObject_Find(nullptr, ConstantText(Game_Match_Ball_Start_use_namesClass, "MatchController"), nullptr);
  self->matchController = reinterpret_cast<Game_Match_MatchController_o*>(OrvexEngine_GameObject_GetComponent(
      Checked(controller), orvex_engine::TypeOf(Game_Match_Ball_Start_use_controllerClass), nullptr));
  self->gameData = Game_Shell_GameData_FindCurrent(nullptr, nullptr);
  self->body = ComponentOf<OrvexEngine_Rigidbody_o>(self, Game_Match_Ball_Start_use_bodyClass);
  OrvexEngine_Rigidbody_set_maxAngularVelocity(BallBody(self), kMaxAngularVelocity, nullptr);
  // The markers' first rotations are kept because Update writes those of the two shadows back each
  // frame, undoing any turn they have picked up.
  self->restShadowA = OrvexEngine_Transform_get_rotation(Checked(self->shadowA), nullptr);
  self->restShadowB = OrvexEngine_Transform_get_rotation(Checked(self->shadowB), nullptr);
  self->restThirdMarker = OrvexEngine_Transform_get_rotation(Checked(self->thirdMarker), nullptr);
  // The effect and the controller are searched by name once here, so that frames and collisions
  // can use the stored components.
  OrvexEngine_GameObject_o* effect =
      OrvexEngine_GameObject_Find(nullptr, ConstantText(Game_Match_Ball_Start_use_namesClass, "BounceEffect"), nullptr);
  self->bounceEffect = reinterpret_cast<OrvexEngine_ParticleSystem_o*>(OrvexEngine_GameObject_GetComponent(
      Checked(effect), orvex_engine::TypeOf(Game_Match_Ball_Start_use_particleClass), nullptr));
}

void Game_Match_Ball_Update(BallO* self, const MethodInfo*) {
  Game_Match_Ball_Update_ResolveUsages();
  Checked(self);
  // Leaving before the timer is advanced keeps paused time out of timeSinceKick.
  if (Globals(Game_Match_Ball_Update_use_globalsClass)->paused) return;
  self->timeSinceKick += OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  OrvexEngine_Transform_o* transform = TransformOf(self);
  OrvexEngine_Rigidbody_o* body = BallBody(self);
  // A zero hold position means the ball is free, which is why ResetAt and SetVelocity write zero
  // there. A hold exactly at the origin therefore counts as free.
  if (OrvexEngine_Vector3_op_Inequality(nullptr, self->holdPosition, V3{0, 0, 0}, nullptr)) {
    OrvexEngine_Rigidbody_set_isKinematic(body, true, nullptr);
    // A reference, so that the height reached in this frame is kept in the field and the next
    // frame goes on from it.
    V3& hold = self->holdPosition;
    // The height moves 0.2 per frame and rests once it is within 0.2 of the goal, which stops it
    // from swinging around it. From 0.5 towards 1 it goes to 0.7 and 0.9 and stays there.
    if (hold.y < self->holdHeight - kHoldStep) {
      hold.y += kHoldStep;
    } else if (hold.y > self->holdHeight + kHoldStep) {
      hold.y -= kHoldStep;
    }
    OrvexEngine_Transform_set_position(transform, hold, nullptr);
    // The carried ball's movement since the last Update gives both its direction and its roll.
    const V3 m{hold.x - self->lastPosition.x, 0.0f, hold.z - self->lastPosition.z};
    self->direction = Normalised(m);
    // The ball rolls about the horizontal axis at right angles to its path: a move of 0.1 along z
    // turns it by 15 about x. World space keeps that axis level however far the ball has already
    // turned.
    OrvexEngine_Transform_Rotate(transform, V3{m.z * kSpinPerUnit, 0.0f, -m.x * kSpinPerUnit}, kSpaceWorld, nullptr);
  } else {
    if (OrvexEngine_Rigidbody_get_isKinematic(body, nullptr)) OrvexEngine_Rigidbody_set_isKinematic(body, false, nullptr);
    // This is still the speed from the previous Update, as the new one is computed further down.
    // The torque has the same axis as the held roll and grows with speed, up to the angular limit
    // set in Start.
    if (self->horizontalSpeed > kSpinSpeed) {
      const V3 v = OrvexEngine_Rigidbody_get_velocity(body, nullptr);
      const float k = self->horizontalSpeed - 3.0f;
      OrvexEngine_Rigidbody_AddTorque(body, V3{(v.z * 5.0f) * k, 0.0f, (v.x * -5.0f) * k}, kVelocityChange, nullptr);
    }
    V3 p = PositionOf(transform);
    // Only the height is corrected; the velocity stays as it is. A held ball needs no such step,
    // since its place is written directly.
    if (p.y < 0.0f) {
      p.y = 0.0f;
      OrvexEngine_Transform_set_position(transform, p, nullptr);
    }
  }
  // Read again, because either branch may have moved the ball.
  const V3 p = PositionOf(transform);
  OrvexEngine_Transform_o* const shadows[] = {self->shadowA, self->shadowB};
  const Quat rests[] = {self->restShadowA, self->restShadowB};
  for (int i = 0; i < 2; ++i) {
    // The shadows follow the ball over the ground but stay at a fixed small height, however high
    // it flies.
    OrvexEngine_Transform_set_position(Checked(shadows[i]), V3{p.x, kMarkerHeight, p.z}, nullptr);
    OrvexEngine_Transform_set_rotation(shadows[i], rests[i], nullptr);
  }
  const V3 v = OrvexEngine_Rigidbody_get_velocity(body, nullptr);
  self->horizontalSpeed = std::sqrt(v.x * v.x + v.z * v.z);
  self->tint = self->horizontalSpeed > kFastSpeed ? Colour{0.9f, 0.3f, 0.3f, 1.0f} : White();
  auto* renderer = ComponentOf<OrvexEngine_Renderer_o>(self, Game_Match_Ball_Update_use_rendererClass);
  OrvexEngine_Material_o* material = OrvexEngine_Renderer_get_material(Checked(renderer), nullptr);
  const Colour current = OrvexEngine_Material_get_color(Checked(material), nullptr);
  // Moves 8 % of the remaining way each frame, so after ten frames about 57 % of a colour change
  // is done. The step is per frame and not scaled by time.
  Colour next = OrvexEngine_Color_Lerp(nullptr, current, self->tint, kTintEasing, nullptr);
  Game_Match_MatchController_o* controller = Checked(self->matchController);
  // Alpha is not eased but set from the speed: 0 up to speed 2, 0.5 at 12 and 1 from 22 on. During
  // a restart it drops to 0 once the timer passes 0.75.
  next.a = controller->restartKind != 0 && controller->restartTimer > kFadeAfterRestart
               ? 0.0f
               : Clamp01(0.05f * self->horizontalSpeed - 0.1f);
  OrvexEngine_Material_set_color(material, next, nullptr);
  Game_Match_Ball_UpdatePredictedPath(self, nullptr);
  // Stored last, because the held branch needs the previous frame's position until here.
  self->lastPosition = p;
  // The y of this pair holds the z velocity. OnCollisionEnter uses it as the speed before the
  // contact, since the body's own velocity may already have changed by then.
  self->lastHorizontalVelocity = V2{v.x, v.z};
}

void Game_Match_Ball_OnCollisionEnter(BallO* self, OrvexEngine_Collision_o* collision, const MethodInfo*) {
  Game_Match_Ball_OnCollisionEnter_ResolveUsages();
  Checked(self);
  TravikClass* names = Game_Match_Ball_OnCollisionEnter_use_namesClass;
  OrvexEngine_GameObject_o* other = OrvexEngine_Collision_get_gameObject(Checked(collision), nullptr);
  TravikString* name = OrvexEngine_Object_get_name(reinterpret_cast<OrvexEngine_Object_o*>(Checked(other)), nullptr);
  if (StartsWith(name, ConstantText(names, "GoalFramePrefix"))) {
    // Full volume from a speed of 10; at 4 the volume is 0.4.
    Game_Match_Ball_PlayKickSound(nullptr, self->frameClip, Clamp01(self->horizontalSpeed * 0.1f), nullptr);
    // Stays set until the next kick or reset.
    self->frameHit = true;
    return;
  }
  const float vy = std::fabs(Velocity(self).y);
  // The short wait after a kick keeps the launch itself from counting as a bounce. Vertical speed
  // must exceed 5, so rolling contacts stay silent and a bounce has at least half volume.
  if (self->timeSinceKick > kBounceAfterKick && vy > kBounceVerticalSpeed && SameText(name, ConstantText(names, "Pitch"))) {
    Game_Match_Ball_PlayKickSound(nullptr, self->bounceClip, Clamp01(vy * 0.1f), nullptr);
    self->bounced = true;
    // A slower ball gets the sound but no particles, and keeps the velocity that physics gave it.
    if (self->horizontalSpeed > kBounceEffectSpeed) {
      const V3 p = Position(self);
      OrvexEngine_Transform_o* effect = TransformOf(Checked(self->bounceEffect));
      OrvexEngine_Transform_set_position(effect, V3{p.x, 0.0f, p.z}, nullptr);
      OrvexEngine_Transform_set_rotation(effect, OrvexEngine_Quaternion_Euler(nullptr, 300.0f, 0.0f, 0.0f, nullptr), nullptr);
      OrvexEngine_ParticleSystem_Play(self->bounceEffect, nullptr);
      // The ball keeps 60 % of the horizontal speed it had before the contact.
      Game_Match_Ball_SetVelocityX(self, self->lastHorizontalVelocity.x * kBounceKeep, nullptr);
      // The second component is the z velocity, as Update stored it.
      Game_Match_Ball_SetVelocityZ(self, self->lastHorizontalVelocity.y * kBounceKeep, nullptr);
    }
    return;
  }
  if (StartsWith(name, ConstantText(names, "NetPrefix"))) {
    // The net reaches full volume only at a speed of 20, twice that of the frame.
    Game_Match_Ball_PlayKickSound(nullptr, self->netClip, Clamp01(self->horizontalSpeed * 0.05f), nullptr);
    // The wobble component sits on the parent of the object that was hit, not on that object
    // itself.
    OrvexEngine_Transform_o* parent = OrvexEngine_Transform_get_parent(OrvexEngine_GameObject_get_transform(other, nullptr), nullptr);
    auto* wobble = ComponentOf<Game_Match_NetWobble_o>(Checked(parent), Game_Match_Ball_OnCollisionEnter_use_wobbleClass);
    Game_Match_NetWobble_OnBallHit(Checked(wobble), self, nullptr);
  } else if (SameText(name, ConstantText(names, "Boundary"))) {
    Game_Match_Ball_PlayKickSound(nullptr, self->netClip, Clamp01(self->horizontalSpeed * 0.1f), nullptr);
  }
}
