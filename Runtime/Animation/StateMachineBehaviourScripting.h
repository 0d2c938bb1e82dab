#pragma once
// The scripting side of the state machine behaviour messages. The animation area fills entries 21-27 of
// the script method table with the seven behaviour methods and their parameter checks once the runtime
// has started, and empties them before it stops; the relay reaches behaviours, their methods and the
// invocation through the access below. Main thread only, like the delivery.
#include "Runtime/Animation/Kinemo/BehaviourMessageRelay.h"

// Behaviours are script components resolved by instance ID (loaded if needed); a relay's owner and
// controller handle are engine objects, passed to scripts as their wrappers.
kinemo::BehaviourScriptAccess& GetScriptBehaviourAccess();

void RegisterStateMachineBehaviourMethods();
void UnregisterStateMachineBehaviourMethods();
