#pragma once
// The native behind the managed CharacterController's move, registered by CharacterControllerBindings.inc.
// A receiver that is null or destroyed raises the null-reference exception (with an empty message)
// before anything else. Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/ScriptingTypes.h"

// The controller's collision flags after the move (0x01 sides, 0x02 above, 0x04 below).
int32_t CharacterController_CUSTOM_INTERNAL_CALL_Move(ScriptingObjectPtr self, const Vector3f* motion);
