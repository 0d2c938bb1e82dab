/*
 * Connects state machine behaviours to managed scripts. When the runtime connects, the
 * registration unit fills the script method table with the message names and their signature
 * checks. After that the access object turns an instance ID into a live component, finds a
 * message's method in that script's cache by the same slot number, and invokes it with converted
 * arguments. Resolve must come first, because Method and Invoke work from the instance, ID and
 * script cache it stores in the Behaviour record.
 */
#include "Runtime/Animation/StateMachineBehaviourScripting.h"

#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/PPtr.h"

namespace {

// Gives null while there is no scripting manager, as does Int32Class, so a signature entry built
// from them can be null.
ScriptingClassPtr EngineClass(const char* name) {
  ScriptingManager* manager = GetScriptingManagerPtr();
  return manager != nullptr ? manager->FindClass("OrvexEngine", name) : nullptr;
}

ScriptingClassPtr Int32Class() {
  ScriptingManager* manager = GetScriptingManagerPtr();
  return manager != nullptr ? manager->GetCommonClasses().int32 : nullptr;
}

// The base class's own empty methods are no behaviour's. A full list (the controller last) or one without
// the controller is checked; any other count is taken as it is.
ScriptingMethodPtr CheckBehaviourMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context,
                                        bool stateMessage) {
  const ScriptingClassPtr base = GetCoreScriptingClasses().stateMachineBehaviour;
  if (base != nullptr && ScriptingMethodGetClass(method) == base) return nullptr;
  // A state message with four parameters is checked against animator, state info, int and
  // controller; with three, count ends the comparison before the controller. With two it is
  // returned unchecked. A state machine message has no state info, so its checked counts are three
  // and two.
  const int full = stateMessage ? 4 : 3;
  const int count = ScriptingMethodGetParamCount(method);
  if (count != full && count != full - 1) return method;
  const ScriptingClassPtr animator = GetCoreScriptingClasses().animator;
  const ScriptingClassPtr controller = EngineClass("AnimatorControllerPlayable");
  ScriptingClassPtr state[4] = {animator, EngineClass("AnimatorStateInfo"), Int32Class(), controller};
  ScriptingClassPtr machine[3] = {animator, Int32Class(), controller};
  return CheckMethodParameters(method, klass, stateMessage ? state : machine, count, context) ? method : nullptr;
}

// The table's checker type has no argument for the message kind, so this function and the next one
// each fix it.
ScriptingMethodPtr CheckStateMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context) {
  return CheckBehaviourMethod(method, klass, context, true);
}

ScriptingMethodPtr CheckStateMachineMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context) {
  return CheckBehaviourMethod(method, klass, context, false);
}

struct BehaviourMethodName {
  int slot;
  const char* name;
  ScriptMethodChecker checker;
};

// Method looks methods up by these slot numbers, so moving a name to another offset changes which
// message a slot stands for.
constexpr BehaviourMethodName kBehaviourMethods[] = {
    {kScriptMethodFirstStateMachine + 0, "OnStateEnter", &CheckStateMethod},
    {kScriptMethodFirstStateMachine + 1, "OnStateExit", &CheckStateMethod},
    {kScriptMethodFirstStateMachine + 2, "OnStateUpdate", &CheckStateMethod},
    {kScriptMethodFirstStateMachine + 3, "OnStateMove", &CheckStateMethod},
    {kScriptMethodFirstStateMachine + 4, "OnStateIK", &CheckStateMethod},
    {kScriptMethodFirstStateMachine + 5, "OnStateMachineEnter", &CheckStateMachineMethod},
    {kScriptMethodFirstStateMachine + 6, "OnStateMachineExit", &CheckStateMachineMethod},
};

class ScriptBehaviourAccess final : public kinemo::BehaviourScriptAccess {
 public:
  bool Resolve(int32_t instanceID, Behaviour& behaviour) override {
    auto* component = static_cast<MonoBehaviour*>(CastToMonoBehaviour(ResolvePPtr(&instanceID)));
    // A missing component, one without a managed instance and a disabled one are all refused
    // before anything is written, so behaviour keeps its old contents on false.
    if (component == nullptr || component->GetInstance() == nullptr || !component->GetEnabled()) return false;
    behaviour.instance = component->GetInstance();
    behaviour.managedInstanceID = component->GetInstanceID();
    behaviour.script = component->GetScriptCache();
    return true;
  }

  const void* Method(const Behaviour& behaviour, int slot, int& parameterCount) override {
    const auto* cache = static_cast<const MonoScriptCache*>(behaviour.script);
    ScriptingMethodPtr method = cache != nullptr ? cache->GetMethod(slot) : nullptr;
    // A script without a cache or without this message yields null and a count of 0, so the caller
    // can tell an absent method from one that takes no parameters.
    parameterCount = method != nullptr ? ScriptingMethodGetParamCount(method) : 0;
    return method;
  }

  bool Invoke(const Behaviour& behaviour, const void* method, const kinemo::BehaviourArguments& arguments) override {
    ScriptingInvocation invocation(static_cast<ScriptingMethodPtr>(const_cast<void*>(method)));
    invocation.target = static_cast<ScriptingObjectPtr>(const_cast<void*>(behaviour.instance));
    invocation.contextInstanceID = behaviour.managedInstanceID;
    // Arguments are appended in the order of values, and nothing here compares count with the
    // method's own parameter list: matching the two is up to the caller.
    for (int i = 0; i < arguments.count; ++i) {
      const kinemo::BehaviourArguments::Argument& argument = arguments.values[i];
      switch (argument.kind) {
        case kinemo::BehaviourArguments::kObject:
          invocation.arguments.AddObject(static_cast<ScriptingObjectPtr>(const_cast<void*>(argument.object)));
          break;
        case kinemo::BehaviourArguments::kStateInfo:
          // Passed by value: the runtime copies the record into the call.
          invocation.arguments.AddStruct(const_cast<void*>(argument.object));
          break;
        case kinemo::BehaviourArguments::kInt:
          invocation.arguments.AddInt(argument.number);
          break;
      }
    }
    // The exception ends here: the caller learns from false that the script threw, but does not
    // receive the exception object.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    return exception == nullptr;
  }

  const void* ManagedObjectOf(const void* engineObject) override {
    // An absent engine object stays null and no wrapper is requested for it.
    if (engineObject == nullptr) return nullptr;
    return GetScriptingWrapperForObject(static_cast<Object*>(const_cast<void*>(engineObject)));
  }
};

void ConnectAnimationToScripting() { RegisterStateMachineBehaviourMethods(); }
void DisconnectAnimationFromScripting() { UnregisterStateMachineBehaviourMethods(); }

// The area has no natives yet; it joins the runtime's start-up for its connect and disconnect steps.
const InternalCallRegistrationUnit gAnimationScripting(std::span<const InternalCallEntry>(),
                                                       {&ConnectAnimationToScripting, &DisconnectAnimationFromScripting});

}  // namespace

kinemo::BehaviourScriptAccess& GetScriptBehaviourAccess() {
  // One instance serves all callers, created on the first call. It has no fields, so nothing
  // carries over from one behaviour to the next.
  static ScriptBehaviourAccess access;
  return access;
}

void RegisterStateMachineBehaviourMethods() {
  for (const BehaviourMethodName& entry : kBehaviourMethods) RegisterScriptMethodName(entry.slot, entry.checker, entry.name);
}

void UnregisterStateMachineBehaviourMethods() {
  // Walking the same table as the registration clears exactly the slots that were filled there.
  for (const BehaviourMethodName& entry : kBehaviourMethods) RegisterScriptMethodName(entry.slot, nullptr, nullptr);
}
