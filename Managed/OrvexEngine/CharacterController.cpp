// CharacterController: the by-value move copies its motion through the by-reference internal call.
#include "OrvexEngine.h"
#include "TravikApi.h"

int32_t OrvexEngine_CharacterController_Move(OrvexEngine_CharacterController_o* self, OrvexEngine_Vector3_t motion,
                                             const MethodInfo*) {
  return OrvexEngine_CharacterController_INTERNAL_CALL_Move(nullptr, self, &motion, nullptr);
}
