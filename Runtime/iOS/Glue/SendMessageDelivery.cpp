/*
 * Turns queued plug-in messages into calls on scripts. The queue hands each record to
 * DeliverToScripts, which finds the target object by path, has BoxMessageArgument build the
 * managed argument, and sends the method to that object. Boxing calls itself for arrays, with
 * s_BoxDepth counting the levels.
 */
#include "Runtime/iOS/Glue/SendMessageQueue.h"

#include "Runtime/Foundation/Base/Console.h"
#include "Runtime/Mono/Bindings/ComponentSearchBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

// Main thread only.
int s_BoxDepth = 0;

void DeliverToScripts(const QueuedMessage& message, void*) {
  const char* objectName = message.objectName.CStr();
  Transform* transform = FindActiveTransformByPath(objectName);
  // An unknown target costs only its own message: it is logged and dropped, and the pass goes on
  // with the next.
  if (transform == nullptr || transform->GetGameObjectPtr() == nullptr) {
    ConsolePrintf("SendMessage: object %s not found!\n", objectName);
    return;
  }
  // The argument's text and the method name stay where they are even when a script queues more
  // messages: only the records move.
  const char* methodName = message.methodName.CStr();
  ScriptingObjectPtr argument = BoxMessageArgument(message.argument);
  if (!SendMessageToGameObject(*transform->GetGameObjectPtr(), methodName, argument))
    ConsolePrintf("SendMessage: object %s does not have receiver for function %s!\n", objectName, methodName);
}

}  // namespace

void DeliverQueuedMessages(SendMessageQueue& queue) { queue.Deliver(&DeliverToScripts, nullptr); }

void DeliverPluginMessages() { DeliverQueuedMessages(GetSendMessageQueue()); }

ScriptingObjectPtr BoxMessageArgument(const MessageArgument& argument) {
  // The common case first: a text at the top level needs neither the depth count nor the classes.
  if (argument.type == MessageArgument::kString && s_BoxDepth == 0)
    return reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNewLen(argument.string.CStr(), argument.string.Length()));
  // The destructor lowers the count on every return path below, including the early ones, so one
  // failed argument cannot use up levels for later messages.
  struct Depth {
    Depth() { ++s_BoxDepth; }
    ~Depth() { --s_BoxDepth; }
  } depth;
  // A top-level array runs at depth 1 and its elements at depth 2; a value reached at depth 11
  // becomes null, while the arrays around it are still delivered.
  if (s_BoxDepth > 10) return nullptr;
  const CommonScriptingClasses& classes = GetScriptingManager().GetCommonClasses();
  switch (argument.type) {
    case MessageArgument::kInt: {
      int32_t value = argument.intValue;
      return ScriptingValueBox(classes.int32, &value);
    }
    case MessageArgument::kFloat: {
      float value = argument.floatValue;
      return ScriptingValueBox(classes.floatSingle, &value);
    }
    case MessageArgument::kString:
      return reinterpret_cast<ScriptingObjectPtr>(
          ScriptingStringNewLen(argument.string.CStr(), argument.string.Length()));
    case MessageArgument::kArray: {
      const int count = static_cast<int>(argument.array.size());
      ScriptingArrayPtr array = ScriptingArrayNew(classes.systemObject, sizeof(ScriptingObjectPtr), count);
      if (array == nullptr) return nullptr;
      // An element that converts to null still takes its slot, so the indices match those of the
      // queued array.
      for (int i = 0; i < count; ++i) ScriptingArrayStoreRef(array, i, BoxMessageArgument(argument.array[i]));
      return reinterpret_cast<ScriptingObjectPtr>(array);
    }
    default:
      return nullptr;
  }
}

