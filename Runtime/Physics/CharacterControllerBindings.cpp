/*
 * Binds the managed move call to the native controller; the included list fills the call table,
 * and a namespace-scope registration unit takes that table when it is constructed.
 */
#include "Runtime/Physics/CharacterControllerBindings.h"

#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Physics/CharacterController.h"

int32_t CharacterController_CUSTOM_INTERNAL_CALL_Move(ScriptingObjectPtr self, const Vector3f* motion) {
  return ScriptingObjectToNative<CharacterController>(self)->Move(*motion);
}

namespace {

const InternalCallEntry kCharacterControllerCalls[] = {
#include "Runtime/Physics/CharacterControllerBindings.inc"
};
const InternalCallRegistrationUnit gCharacterControllerCalls(kCharacterControllerCalls);

}  // namespace
