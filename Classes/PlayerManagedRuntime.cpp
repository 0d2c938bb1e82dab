#include "Classes/PlayerManagedRuntime.h"

#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/iOS/Glue/SendMessageQueue.h"

ManagedRuntimeHooks PlayerManagedRuntimeHooks() { return {&InitializeTravik}; }

void StopPlayerManagedRuntime() { CleanupTravik(); }

PluginMessageDelivery PlayerPluginMessageDelivery() { return &DeliverPluginMessages; }
