// The object model's static-initialiser pairs. They live in a unit of their own, linked as an object
// library, so that a static archive cannot drop them.
#include "Runtime/Foundation/Utilities/StaticInitializers.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"
#include "Runtime/Objects/Object.h"

namespace {
const StaticInitRegistrar gObjectModelRegistrar(&InitializeObjectModel, &CleanupObjectModel, 0, nullptr);
const StaticInitRegistrar gEventNodePoolRegistrar(&CreateEventNodePool, &DestroyEventNodePool, 0, nullptr);
// The declared component messages, listed before any class indexes them.
const StaticInitRegistrar gBuiltinMessagesRegistrar(&RegisterBuiltinMessages, &CleanupRegisteredMessageList, 0, nullptr);
}  // namespace
