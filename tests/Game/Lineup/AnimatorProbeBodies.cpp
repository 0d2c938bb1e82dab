// The animator probe: from frame 100 (the line-up's frame test and benchmark stop before) the first player
// runs, kicks at 140, falls to ragdoll at 180 and gets up at 240; each frame to 330 logs
// "animator: <frame> <states>", the states being those of the names below the animator reports on its
// first layer, or "off" while the ragdoll has it switched off.
#include <string>

#include "TravikApi.h"
#include "Game.h"
#include "GameTestScripts.h"
#include "OrvexEngine.h"
#include "vm/String.h"

namespace {

constexpr int32_t kFirstFrame = 100;
constexpr int32_t kKickFrame = 140;
constexpr int32_t kFallFrame = 180;
constexpr int32_t kGetUpFrame = 240;
constexpr int32_t kLastFrame = 330;
// The animation states' members (the game's PlayerAnimState).
constexpr int32_t kRunState = 1;
constexpr int32_t kKickState = 3;

std::string Utf8(TravikString* text) {
  std::string out;
  for (int32_t i = 0; text != nullptr && i < text->length; ++i) out += static_cast<char>(TravikStringChars(text)[i]);
  return out;
}

}  // namespace

void Game_Tests_AnimatorProbe_Update(Game_Tests_AnimatorProbe_o* self, const MethodInfo*) {
  Game_Tests_AnimatorProbe_Update_ResolveUsages();
  const int32_t frame = ++self->frame;
  if (frame < kFirstFrame || frame > kLastFrame) return;
  if (frame == kFirstFrame) {
    OrvexEngine_GameObject_o* object = OrvexEngine_GameObject_Find(nullptr, Game_Tests_AnimatorProbe_Update_use_playerName, nullptr);
    self->player = reinterpret_cast<Game_Match_PlayerCharacter_o*>(
        OrvexEngine_GameObject_GetComponent(object, reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(Game_Tests_AnimatorProbe_Update_use_playerClass))), nullptr));
    Game_Match_PlayerCharacter_SetAnimState(self->player, kRunState, 0, nullptr);
    // The team set-up attaches the body to the player's animator, which the ragdoll switches off.
    Game_Shell_CharacterRig_o* rig = self->player->model;
    rig->Animator = self->player->animator;
    // The menus' choice the fall's sound reads: a competition without replays.
    auto* competition = reinterpret_cast<Game_Shell_Competition_o*>(travik_object_new(Game_Tests_AnimatorProbe_Update_use_competitionClass));
    Game_Shell_GameData_FindCurrent(nullptr, nullptr)->CurrentCompetition = competition;
  }
  Game_Match_PlayerCharacter_o* player = self->player;
  if (frame == kKickFrame) Game_Match_PlayerCharacter_SetAnimState(player, kKickState, 0, nullptr);
  if (frame == kFallFrame) Game_Match_PlayerCharacter_KnockDown(player, nullptr);
  if (frame == kGetUpFrame) Game_Match_PlayerCharacter_GetUp(player, nullptr);
  std::string text = Utf8(Game_Tests_AnimatorProbe_Update_use_line) + std::to_string(frame);
  OrvexEngine_Animator_o* animator = player->animator;
  if (!OrvexEngine_Behaviour_get_enabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(animator), nullptr)) {
    text += " off";
  } else {
    OrvexEngine_AnimatorStateInfo_t state = OrvexEngine_Animator_GetCurrentAnimatorStateInfo(animator, 0, nullptr);
    for (const char* name : {"Idle", "IdleA", "IdleB", "IdleC", "Run", "Kick", "GetUpFront", "GetUpBack"})
      if (OrvexEngine_AnimatorStateInfo_IsName(&state, travik::vm::String::NewUtf8(name), nullptr)) text += std::string(" ") + name;
  }
  OrvexEngine_Debug_Log(nullptr, reinterpret_cast<TravikObject*>(travik::vm::String::NewUtf8(text.c_str())), nullptr);
}
