// The managed runtime of a test player that refuses to start. It prints what the entry functions handed
// it and that it was stopped, so the start-up tests can see both: the stop must still come after the
// failed start, from the player's shut-down.
#include <cstdio>

#include "Classes/PlayerManagedRuntime.h"

namespace {

bool RefuseToStart(const char* managedFolder, const char* dataFolder, int argc, const char* const* argv) {
  std::printf("managed runtime refused: config %s, data %s, %d argument(s), first %s\n", managedFolder, dataFolder,
              argc, argc > 0 ? argv[0] : "(none)");
  return false;
}

}  // namespace

ManagedRuntimeHooks PlayerManagedRuntimeHooks() { return {&RefuseToStart}; }

void StopPlayerManagedRuntime() { std::printf("managed runtime stopped\n"); }

PluginMessageDelivery PlayerPluginMessageDelivery() { return nullptr; }
