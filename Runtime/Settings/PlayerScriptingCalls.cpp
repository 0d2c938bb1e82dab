/*
 * Holds the one shared call table, constant-initialised so that its entries start out null.
 */
#include "Runtime/Settings/PlayerScriptingCalls.h"

namespace {

constinit PlayerScriptingCalls gCalls{};

}  // namespace

void SetPlayerScriptingCalls(const PlayerScriptingCalls& calls) { gCalls = calls; }
const PlayerScriptingCalls& GetPlayerScriptingCalls() { return gCalls; }
