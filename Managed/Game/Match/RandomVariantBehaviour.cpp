// The animation variant chooser: on entering its state it writes the controller's integer parameter, a
// fixed variant for the two situations that need one, else a random variant.
#include "EventCalls.h"
#include "Game.h"
#include "OrvexEngine.h"
#include "vm/Exception.h"

namespace {

// While the player's variant override holds (a throw-in taker holding the ball).
constexpr int32_t kOverrideVariant = 8;
// A keeper in open play.
constexpr int32_t kKeeperVariant = 9;
constexpr int32_t kKeeperRole = 1;

bool Present(void* object) {
  return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr);
}

}  // namespace

void Game_Match_RandomVariantBehaviour_OnStateEnter(Game_Match_RandomVariantBehaviour_o* self, OrvexEngine_Animator_o* animator,
                                                    OrvexEngine_AnimatorStateInfo_t stateInfo, int32_t layerIndex,
                                                    const MethodInfo*) {
  Game_Match_RandomVariantBehaviour_OnStateCallback(self, animator, stateInfo, layerIndex, nullptr);
}

void Game_Match_RandomVariantBehaviour_OnStateCallback(Game_Match_RandomVariantBehaviour_o* self, OrvexEngine_Animator_o* animator,
                                                       OrvexEngine_AnimatorStateInfo_t, int32_t, const MethodInfo*) {
  Game_Match_RandomVariantBehaviour_OnStateCallback_ResolveUsages();
  if (self == nullptr || animator == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  auto* player = reinterpret_cast<Game_Match_PlayerCharacter_o*>(OrvexEngine_Component_GetComponent_Type(
      reinterpret_cast<OrvexEngine_Component_o*>(animator),
      orvex_engine::TypeOf(Game_Match_RandomVariantBehaviour_OnStateCallback_use_playerClass), nullptr));
  int32_t value;
  if (Present(player) && player->VariantOverride) {
    value = kOverrideVariant;
  } else if (Present(player) && Game_Match_PlayerCharacter_get_Role(player, nullptr) == kKeeperRole &&
             Game_Match_PlayerCharacter_IsControllerReady(player, nullptr)) {
    value = kKeeperVariant;
  } else {
    // A missing variant array is a null-reference error, as any missing scene data is.
    if (self->Variants == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    value = OrvexEngine_Random_Range_Int(nullptr, 0, static_cast<int32_t>(self->Variants->length), nullptr);
  }
  OrvexEngine_Animator_SetInteger(animator, self->ParameterName, value, nullptr);
}
