// The player character's presentation: animation states driven by trigger and state names, the body and
// kit for his team and role, and the markers under him (ground marker, selection ring, aiming arrow).
#include <cmath>

#include "EnumNames.h"
#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

using Player = Game_Match_PlayerCharacter_o;

// Turns the player's match state into what is seen of him. A state change clears leftover triggers
// and then drives the animator by names taken from the state values or the names class. Choosing a
// kit settles the body first, since the animator must be rebound to it before the colours are
// applied. The indicator update works out who may show a ring, derives the arrow from that, and
// then shapes the arrow from the current control record.
constexpr int32_t kKitKeeperRole = 1;
constexpr float kMarkerLift = 0.01f;
constexpr float kRingAlpha = 0.4f;
constexpr float kPulseRate = 20.0f;
constexpr float kMaxCharge = 4.0f;
// With this gain the cap of 4 is reached at a charge of about 0.67.
constexpr float kChargeGain = 6.0f;
constexpr float kAcrossShortening = 2.5f;
constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
constexpr float kDegreesPerRadian = 57.29578f;

// The member name of a state value: a new text each call.
TravikString* StateName(TravikClass* stateClass, int32_t state) {
  // A value without a member name becomes its decimal digits, so an unknown state still yields a
  // text.
  const char* name = orvex_engine::EnumName(stateClass, state);
  if (name == nullptr) {
    int32_t value = state;
    return System_Int32_ToString(&value, nullptr);
  }
  return travik_string_new(name);
}

// The trigger alone would wait for a transition; playing the state by name switches at once. Both
// use one name, so the animator needs a trigger and a state called the same.
void TriggerAndPlay(OrvexEngine_Animator_o* animator, TravikString* name) {
  OrvexEngine_Animator_SetTrigger(animator, name, nullptr);
  OrvexEngine_Animator_Play_NameLayer(animator, name, 0, nullptr);
}

// Numbers outside 0 to 3 keep the colour passed in.
Colour Named(int32_t number, Colour unchanged) {
  switch (number) {
    case 0: return Colour{1, 0, 0, 1};
    case 1: return Colour{0, 0, 1, 1};
    case 2: return Colour{0, 1, 0, 1};
    case 3: return Colour{1, 0.92156863f, 0.015686275f, 1};
    default: return unchanged;
  }
}

void Show(OrvexEngine_SpriteRenderer_o* sprite, bool on) {
  OrvexEngine_Renderer_set_enabled(reinterpret_cast<OrvexEngine_Renderer_o*>(Checked(sprite)), on, nullptr);
}

}  // namespace

void Game_Match_PlayerCharacter_SetAnimState(Player* self, int32_t state, int32_t variant, const MethodInfo*) {
  Game_Match_PlayerCharacter_SetAnimState_ResolveUsages();
  Checked(self);
  // Asking for the current state again does nothing, even with a different variant, so a running
  // animation is not restarted.
  if (state == self->animState) return;
  self->animState = state;
  TravikClass* states = Game_Match_PlayerCharacter_SetAnimState_use_stateClass;
  TravikClass* names = Game_Match_PlayerCharacter_SetAnimState_use_namesClass;
  OrvexEngine_Animator_o* animator = Checked(self->animator);
  // A trigger stays set until a transition uses it, so a leftover idle, run or walk could pull the
  // player out of the new state.
  for (int32_t reset : {kIdle, kRun, kWalk}) OrvexEngine_Animator_ResetTrigger(animator, StateName(states, reset), nullptr);
  TravikString* variantParameter = ConstantText(names, "CelebrationVariant");
  // Zero for each new state, so an old celebration number does not linger; the celebration case
  // then writes its own.
  OrvexEngine_Animator_SetInteger(animator, variantParameter, 0, nullptr);
  switch (state) {
    case kIdle:
    case kJump:
      // Idle and jump are left to the animator's own transitions instead of being forced.
      OrvexEngine_Animator_SetTrigger(animator, StateName(states, state), nullptr);
      break;
    case kGetUp:
      TriggerAndPlay(animator, ConstantText(names, variant == 1 ? "GetUpFaceUp" : "GetUpFaceDown"));
      break;
    case kDive:
      // The mirror flag is set before the dive plays, so the dive starts on the right side.
      OrvexEngine_Animator_SetBool(animator, ConstantText(names, "DiveMirror"), variant == 1, nullptr);
      TriggerAndPlay(animator, StateName(states, state));
      break;
    case kCelebrate: {
      OrvexEngine_Animator_SetInteger(animator, variantParameter, variant, nullptr);
      int32_t number = variant;
      TravikString* name =
          System_String_Concat(nullptr, ConstantText(names, "CelebrationPrefix"), System_Int32_ToString(&number, nullptr), nullptr);
      OrvexEngine_Animator_Play_NameLayer(animator, name, 0, nullptr);
      break;
    }
    default:
      // Run, walk, kick, power shot, throw, hop, step back, slide and any later value.
      TriggerAndPlay(animator, StateName(states, state));
      break;
  }
}

bool Game_Match_PlayerCharacter_IsInAnimStateNamed(Player* self, TravikString* name, const MethodInfo*) {
  OrvexEngine_AnimatorStateInfo_t info = OrvexEngine_Animator_GetCurrentAnimatorStateInfo(Checked(Checked(self)->animator), 0, nullptr);
  return OrvexEngine_AnimatorStateInfo_IsName(&info, name, nullptr);
}

// Suits states played under their own member name. Get-up and celebration use other names and have
// to be asked for through the named test.
bool Game_Match_PlayerCharacter_IsInAnimState(Player* self, int32_t state, const MethodInfo*) {
  Game_Match_PlayerCharacter_IsInAnimState_ResolveUsages();
  return Game_Match_PlayerCharacter_IsInAnimStateNamed(self, StateName(Game_Match_PlayerCharacter_IsInAnimState_use_stateClass, state),
                                                       nullptr);
}

// The bodies not chosen are destroyed, so the choice of role and body set is final for this
// character.
void Game_Match_PlayerCharacter_ApplyKitAndModel(Player* self, int32_t role, const MethodInfo*) {
  Checked(self);
  auto* animator = reinterpret_cast<OrvexEngine_Behaviour_o*>(Checked(self->animator));
  // The animator is off while bodies and avatar are swapped, and is rebound after it is on again.
  OrvexEngine_Behaviour_set_enabled(animator, false, nullptr);
  Game_Shell_GameData_o* data = Checked(Game_Shell_GameData_FindCurrent(nullptr, nullptr));
  const bool first = self->team == 1;
  Game_Shell_Team_o* team = Checked(first ? data->FirstTeam : data->SecondTeam);
  TravikArray* variants = Checked(data->KitVariants);
  const uint32_t side = first ? 0 : 1;
  if (side >= variants->length) travik::vm::Exception::RaiseIndexOutOfRangeException();
  const int32_t variant = static_cast<const int32_t*>(TravikArrayElements(variants))[side];
  const bool keeper = role == kKitKeeperRole;
  Game_Shell_CharacterRig_o* const bodies[] = {self->outfieldModel, self->keeperModel, self->altOutfieldModel, self->altKeeperModel};
  // Index into the list above: alternative bodies add 2 and a keeper adds 1, so an alternative
  // keeper gets 3.
  const int chosen = (team->altBodies ? 2 : 0) + (keeper ? 1 : 0);
  self->model = bodies[chosen];
  for (int i = 0; i < 4; ++i) {
    if (i == chosen || !Present(bodies[i])) continue;
    // Removed at once and not at the end of the frame, so the rebind below does not meet the
    // discarded bodies.
    OrvexEngine_Object_DestroyImmediate(
        nullptr, reinterpret_cast<OrvexEngine_Object_o*>(OrvexEngine_Component_get_gameObject(AsComponent(bodies[i]), nullptr)), false,
        nullptr);
  }
  Game_Shell_CharacterRig_o* rig = Checked(self->model);
  OrvexEngine_Animator_set_avatar(self->animator, rig->Avatar, nullptr);
  OrvexEngine_Behaviour_set_enabled(animator, true, nullptr);
  OrvexEngine_Animator_Rebind(self->animator, nullptr);
  self->altModel = team->altBodies;
  self->role = role;
  Colour a = Black(), b = Black(), c = Black();
  switch (variant) {
    // The second kit colour goes into a and the main one into b; the order matters to the
    // colouring call.
    case 0: a = team->kitSecondA, b = team->kitMainA, c = team->kitThirdA; break;
    case 1: a = team->kitSecondB, b = team->kitMainB, c = team->kitThirdB; break;
    case 2: Game_Match_PlayerCharacter_PickAccentColours(nullptr, team, &a, &b, &c, nullptr); break;
    case 3: Game_Match_PlayerCharacter_PickShadeColours(nullptr, team, &a, &b, &c, nullptr); break;
    default: break;  // black: painted as greys
  }
  Game_Match_KitColouring_SetMaterialColours(nullptr, rig, keeper, a, b, c, nullptr);
}

void Game_Match_PlayerCharacter_UpdateIndicators(Player* self, const MethodInfo*) {
  Checked(self);
  self->markerPosition = V3{self->position.x, kMarkerLift, self->position.z};
  OrvexEngine_Transform_set_position(Checked(self->marker), self->markerPosition, nullptr);
  Game_Match_MatchController_o* controller = Checked(self->matchController);
  const bool human = Game_Match_MatchController_IsHumanControlled(controller, self->index, true, nullptr);
  Game_Shell_GameData_o* data = Checked(controller->gameData);
  const bool preview = self->index == controller->passPreview;
  bool ring;
  // No ring in these modes or phases. Otherwise a set goalSide hides it for everyone, a
  // human-controlled player has it, and anyone else gets it just as the pass preview.
  if (data->ComputerOnly || data->MatchToggleA || controller->matchPhase != 0)
    ring = false;
  else if (human || controller->goalSide != 0)
    ring = controller->goalSide == 0;
  else
    ring = preview;
  bool arrow = human && ring;
  OrvexEngine_SpriteRenderer_o* ringSprite = Checked(self->ring);
  OrvexEngine_SpriteRenderer_o* arrowSprite = Checked(self->arrowSprite);
  Game_Match_PlayerControls_o* controls = Checked(controller->controls);
  if (data->LocalPlayerCount >= 2 && human) {
    const int32_t number = controls->CurrentIndex;
    OrvexEngine_SpriteRenderer_set_color(ringSprite, Named(number, OrvexEngine_SpriteRenderer_get_color(ringSprite, nullptr)), nullptr);
    OrvexEngine_SpriteRenderer_set_color(arrowSprite, Named(number, OrvexEngine_SpriteRenderer_get_color(arrowSprite, nullptr)), nullptr);
  } else {
    // Restores white, so a colour from an earlier shared game or another controlling player does
    // not remain.
    OrvexEngine_SpriteRenderer_set_color(ringSprite, White(), nullptr);
    OrvexEngine_SpriteRenderer_set_color(arrowSprite, White(), nullptr);
  }
  // At a kick-off no arrow is shown, and with one local player the previewed player loses his ring
  // too.
  if (controller->kickOffTeam != 0) {
    if (preview && data->LocalPlayerCount == 1) ring = false;
    arrow = false;
  }
  Show(ringSprite, ring);
  Show(arrowSprite, arrow);
  if (ring) {
    Colour colour = OrvexEngine_SpriteRenderer_get_color(ringSprite, nullptr);
    // A previewed ring pulses between 0 and 0.8; other rings stay at 0.4.
    colour.a = preview ? std::sin(self->blinkTimer * kPulseRate) * kRingAlpha + kRingAlpha : kRingAlpha;
    OrvexEngine_SpriteRenderer_set_color(ringSprite, colour, nullptr);
  }
  if (!arrow) return;
  // Side 1 attacks +x while the side sign is -1.
  const bool towardPlusX = (self->team == 1) == (controller->sideSign == -1);
  // The default when no direction is held: 0 points along +x and 180 along -x.
  float yaw = towardPlusX ? 0.0f : 180.0f;
  Game_Match_PlayerControlsEntry_o* record = Checked(Game_Match_PlayerControls_Current(controls, nullptr));
  const V2 d = record->Direction;
  // Subtracting 90 makes the angle match the default: direction (1, 0) gives 90 - 90 = 0, and (0,
  // 1) gives -90.
  if (d.x != 0.0f || d.y != 0.0f) yaw = std::atan2(d.x, d.y) * kDegreesPerRadian - 90.0f;
  float charge = 0.0f;
  if (Game_Match_PlayerControls_IsPressed(controls, 0, false, 0, nullptr)) {
    // A charge of 0.5 stretches the arrow by 3; a charge of 1 would give 6 and is held at 4.
    charge = record->Charge * kChargeGain;
    if (charge > kMaxCharge) charge = kMaxCharge;
  }
  OrvexEngine_Transform_o* arrowTransform = Checked(self->arrow);
  // The 90 degrees about x lay the arrow flat on the pitch before yaw turns it.
  OrvexEngine_Transform_set_rotation(arrowTransform, OrvexEngine_Quaternion_Euler(nullptr, 90.0f, yaw, 0.0f, nullptr), nullptr);
  // Scaling starts from the stored base each time, so stretching does not build up. At yaw 90 or
  // -90 the length loses the full 2.5, at 0 or 180 practically nothing.
  const V3 base = self->arrowBaseScale;
  // Stretched by the charge, shortened when it points across the pitch.
  OrvexEngine_Transform_set_localScale(
      arrowTransform, V3{charge + base.x - std::fabs(std::sin(yaw * kRadiansPerDegree) * kAcrossShortening), base.y - charge, 1.0f}, nullptr);
}
