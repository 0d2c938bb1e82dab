// A local player's join slot: the stick moves the marker one step per push (a held stick repeats every
// 0.3 s) between left, undecided and right until the player joins; the join and leave buttons click.
// A player without a controller plays by touch: he counts as playing and his slot shows nothing.
#include "EventCalls.h"
#include "Game.h"
#include "MatchHelpers.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "vm/Exception.h"

using namespace game_match;

namespace {

using JoinSlot = Game_Match_PlayerJoinSlot_o;

// Undecided; get_IsReady treats any other side as ready.
constexpr int32_t kSlotMiddle = 0;
constexpr int32_t kSlotLeft = 1;
constexpr int32_t kSlotRight = 2;
// The stick must go beyond this value, so 0.1 itself does not move the marker.
constexpr float kStickThreshold = 0.1f;
constexpr float kRepeatSeconds = 0.3f;

void ShowIndicator(OrvexEngine_UI_Graphic_o* indicator, bool shown) {
  if (!Present(indicator)) return;
  OrvexEngine_GameObject_SetActive(OrvexEngine_Component_get_gameObject(AsComponent(indicator), nullptr), shown, nullptr);
}

void TintIndicator(OrvexEngine_UI_Graphic_o* indicator, const Colour& colour) {
  if (Present(indicator)) OrvexEngine_UI_Graphic_set_color(indicator, colour, nullptr);
}

// The audio usage belongs to Update and is resolved at its start, so call this only from there.
void SlotClick() {
  auto* audio = reinterpret_cast<Game_Shell_GameAudio_o*>(
      Game_Shell_Singleton_1_get_Instance_System_Object(nullptr, Game_Match_PlayerJoinSlot_Update_use_audio));
  if (Present(audio)) Game_Shell_GameAudio_PlayClick(audio, false, nullptr);
}

Game_Match_GameInput_o* SlotInput() { return Checked(Game_Match_GameInput_FindCurrent(nullptr, nullptr)); }

}  // namespace

// The controller is looked up on each call, so the answer can change without a join or a leave.
bool Game_Match_PlayerJoinSlot_IsPlaying(JoinSlot* self, const MethodInfo*) {
  Checked(self);
  return !Game_Match_GameInput_HasController(SlotInput(), self->PlayerIndex, nullptr) || self->Joined;
}

bool Game_Match_PlayerJoinSlot_IsTakingPart(JoinSlot* self, const MethodInfo*) { return Game_Match_PlayerJoinSlot_IsPlaying(self, nullptr); }

// Depends on the chosen side alone, not on whether the player has joined.
bool Game_Match_PlayerJoinSlot_get_IsReady(JoinSlot* self, const MethodInfo*) { return Checked(self)->Side != kSlotMiddle; }

void Game_Match_PlayerJoinSlot_Update(JoinSlot* self, const MethodInfo*) {
  Game_Match_PlayerJoinSlot_Update_ResolveUsages();
  Checked(self);
  const float dt = OrvexEngine_Time_get_deltaTime(nullptr, nullptr);
  // Each direction has its own timer, so a push to the right right after one to the left is not
  // held up.
  self->leftRepeat -= dt;
  self->rightRepeat -= dt;
  Game_Match_GameInput_o* input = SlotInput();
  TravikClass* actions = Game_Match_PlayerJoinSlot_Update_use_actionsClass;
  if (Game_Match_GameInput_GetButtonDown(input, ConstantText(actions, "Join"), self->PlayerIndex, nullptr)) {
    SlotClick();
    self->Joined = true;
  }
  // Handled after the join, so if both buttons go down in one frame the player ends up not joined
  // and two clicks are asked for.
  if (Game_Match_GameInput_GetButtonDown(input, ConstantText(actions, "Leave"), self->PlayerIndex, nullptr)) {
    self->Joined = false;
    SlotClick();
  }
  // Joining locks the side; the stick counts again only after leaving.
  if (!self->Joined) {
    const float h = Game_Match_GameInput_GetAxis(input, ConstantText(actions, "Horizontal"), self->PlayerIndex, nullptr);
    if (h < -kStickThreshold && self->leftRepeat <= 0.0f) {
      // The marker passes through the middle: from right the first step gives 0 and the next gives
      // 1, where it stays.
      self->Side = self->Side == kSlotRight ? kSlotMiddle : kSlotLeft;
      self->leftRepeat = kRepeatSeconds;
    }
    if (h > kStickThreshold && self->rightRepeat <= 0.0f) {
      self->Side = self->Side == kSlotLeft ? kSlotMiddle : kSlotRight;
      self->rightRepeat = kRepeatSeconds;
    }
  }
  // All three are hidden first, so at most one shows afterwards, and none for a player without a
  // controller.
  ShowIndicator(self->LeftIndicator, false);
  ShowIndicator(self->MiddleIndicator, false);
  ShowIndicator(self->RightIndicator, false);
  if (!Game_Match_GameInput_HasController(input, self->PlayerIndex, nullptr)) return;
  ShowIndicator(self->Side == kSlotLeft ? self->LeftIndicator : self->Side == kSlotRight ? self->RightIndicator : self->MiddleIndicator, true);
  // Half transparent until the player has joined.
  const Colour tint = self->Joined ? Colour{1.0f, 1.0f, 1.0f, 1.0f} : Colour{1.0f, 1.0f, 1.0f, 0.5f};
  TintIndicator(self->LeftIndicator, tint);
  TintIndicator(self->MiddleIndicator, tint);
  TintIndicator(self->RightIndicator, tint);
}
