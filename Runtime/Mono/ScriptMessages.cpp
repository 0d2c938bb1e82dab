#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/ScriptMessages.h"

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/MessageHandler.h"

namespace {

int KindOfClass(ScriptingClassPtr klass) {
  ScriptingTypePtr type = klass != nullptr ? ScriptingClassGetType(klass) : nullptr;
  return type != nullptr ? ScriptingTypeGetKind(type) : 0;
}

// A value boxed anew for a converted argument lives here for the call.
union ConvertedValue {
  int32_t i32;
  float f32;
  double f64;
};

// Adds the argument for the method's first parameter; false when it cannot be passed directly.
bool AddConvertedArgument(ScriptingInvocation& invocation, ScriptingMethodPtr method, ScriptingObjectPtr argument,
                          ConvertedValue& converted) {
  ScriptingTypePtr parameterType = ScriptingMethodGetParamType(method, 0);
  const int parameterKind = parameterType != nullptr ? ScriptingTypeGetKind(parameterType) : 0;
  ScriptingClassPtr argumentClass = argument != nullptr ? ScriptingObjectGetClass(argument) : nullptr;
  const int argumentKind = KindOfClass(argumentClass);
  ScriptingArguments& arguments = invocation.arguments;
  if (parameterKind >= kTravikTypeBoolean && parameterKind <= kTravikTypeR8) {
    if (argument == nullptr) return false;
    void* value = ScriptingObjectUnbox(argument);
    if (argumentKind == parameterKind) {
      arguments.AddStruct(value);
      return true;
    }
    if (parameterKind == kTravikTypeR8 && (argumentKind == kTravikTypeR4 || argumentKind == kTravikTypeI4)) {
      converted.f64 = argumentKind == kTravikTypeR4 ? static_cast<double>(*static_cast<float*>(value))
                                                    : static_cast<double>(*static_cast<int32_t*>(value));
    } else if (parameterKind == kTravikTypeR4 && (argumentKind == kTravikTypeR8 || argumentKind == kTravikTypeI4)) {
      converted.f32 = argumentKind == kTravikTypeR8 ? static_cast<float>(*static_cast<double*>(value))
                                                    : static_cast<float>(*static_cast<int32_t*>(value));
    } else if (parameterKind == kTravikTypeI4 && (argumentKind == kTravikTypeR8 || argumentKind == kTravikTypeR4)) {
      // Truncated toward zero, as a C cast does.
      converted.i32 = argumentKind == kTravikTypeR8 ? static_cast<int32_t>(*static_cast<double*>(value))
                                                    : static_cast<int32_t>(*static_cast<float*>(value));
    } else {
      return false;
    }
    arguments.AddStruct(&converted);
    return true;
  }
  ScriptingClassPtr parameterClass = ScriptingTypeGetClassOrElementClass(parameterType);
  switch (parameterKind) {
    case kTravikTypeString:
      if (argument != nullptr && argumentKind != kTravikTypeString) return false;
      arguments.AddObject(argument);
      return true;
    case kTravikTypeValueType:
      if (argument == nullptr || argumentClass != parameterClass) return false;
      arguments.AddStruct(ScriptingObjectUnbox(argument));
      return true;
    case kTravikTypeClass:
      if (argument != nullptr && !ScriptingClassIsSubclassOf(argumentClass, parameterClass)) return false;
      arguments.AddObject(argument);
      return true;
    case kTravikTypeObject:
      arguments.AddObject(argument);
      return true;
    default:
      return false;
  }
}

void LogParameterCountError(MonoBehaviour& behaviour, ScriptingMethodPtr method, const char* shape, int required) {
  const char* name = ScriptingMethodGetName(method);
  EngineString message = FormatString("Failed to call function %s of class %s\n", name, behaviour.GetScriptClassName().c_str());
  message += FormatString(shape, name, required);
  ORVEX_LOG_ERROR_OBJECT(message.c_str(), behaviour.GetInstanceID());
}

}  // namespace

ScriptingObjectPtr InvokeMethodWithArgument(MonoBehaviour& behaviour, ScriptingMethodPtr method,
                                            ScriptingObjectPtr argument, ScriptingExceptionPtr* exception) {
  *exception = nullptr;
  ScriptingInvocation invocation(method);
  invocation.target = behaviour.GetInstance();
  invocation.contextInstanceID = behaviour.GetInstanceID();
  invocation.logException = false;
  const int parameters = ScriptingMethodGetParamCount(method);
  ConvertedValue converted{};
  if (parameters > 0) {
    if (argument == nullptr) {
      LogParameterCountError(behaviour, method, "Calling function %s with no parameters but the function requires %d.",
                             parameters);
      return nullptr;
    }
    if (parameters != 1) {
      LogParameterCountError(behaviour, method, "Calling function %s with 1 parameter but the function requires %d.",
                             parameters);
      return nullptr;
    }
    if (!AddConvertedArgument(invocation, method, argument, converted)) {
      // The managed side calls it by reflection and reports its own exception.
      ScriptingInvocation byName(GetCoreScriptingClasses().setupCoroutine_InvokeMember);
      byName.logException = false;
      byName.contextInstanceID = behaviour.GetInstanceID();
      byName.arguments.AddObject(behaviour.GetInstance());
      byName.arguments.AddString(ScriptingMethodGetName(method));
      byName.arguments.AddObject(argument);
      if (byName.method == nullptr) return nullptr;
      return byName.Invoke(exception);
    }
  }
  return invocation.Invoke(exception);
}

Coroutine* InvokeMethodOrCoroutine(MonoBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr argument) {
  ScriptingObjectPtr instance = behaviour.GetInstance();
  ScriptingExceptionPtr exception = nullptr;
  ScriptingObjectPtr result = InvokeMethodWithArgument(behaviour, method, argument, &exception);
  if (exception != nullptr) {
    LogScriptingException(exception, ScriptingObjectGetInstanceID(instance), "");
    return nullptr;
  }
  // A method that destroyed its own behaviour leaves nothing to run a coroutine on.
  if (ScriptingObjectGetCachedPtr(instance) != &behaviour) return nullptr;
  return behaviour.HandleCoroutineReturnValue(method, result);
}

Coroutine* MonoBehaviour::HandleCoroutineReturnValue(ScriptingMethodPtr method, ScriptingObjectPtr returned) {
  if (returned == nullptr) return nullptr;
  ScriptingManager* manager = GetScriptingManagerPtr();
  ScriptingTypePtr type = ScriptingMethodGetReturnType(method);
  ScriptingClassPtr returnClass = type != nullptr ? ScriptingClassFromType(type) : nullptr;
  if (manager == nullptr || returnClass == nullptr || returnClass != manager->GetCommonClasses().iEnumerator)
    return nullptr;
  return CreateCoroutine(*this, returned, method);
}

// Messages.

bool MonoBehaviour::CanDeliverMessage(Object* receiver, int32_t messageIndex, MessageData*) {
  auto* behaviour = static_cast<MonoBehaviour*>(receiver);
  return behaviour->GetInstance() != nullptr && behaviour->GetMethod(kScriptMethodFirstMessage + messageIndex) != nullptr;
}

void MonoBehaviour::DeliverMessage(Object* receiver, int32_t messageIndex, MessageData* data) {
  auto* behaviour = static_cast<MonoBehaviour*>(receiver);
  ScriptingObjectPtr instance = behaviour->GetInstance();
  if (instance == nullptr || !behaviour->ScriptMayRun()) return;
  ScriptingMethodPtr method = behaviour->GetMethod(kScriptMethodFirstMessage + messageIndex);
  if (method == nullptr) return;
  MessageHandlerTable* table = GetMessageHandlerTable();
  const int32_t options = table != nullptr ? table->MessageIDToMessageIdentifier(messageIndex).options : 0;
  if (!behaviour->GetEnabled() && (options & kMessageSkipDisabled) != 0) return;

  ScriptingInvocation invocation(method);
  invocation.target = instance;
  invocation.contextInstanceID = behaviour->GetInstanceID();
  ScriptingArguments& arguments = invocation.arguments;
  switch (data->type) {
    case kMessageParamNone:
      break;
    case kMessageParamInt:
      arguments.AddInt(data->intValue);
      break;
    case kMessageParamBool:
      arguments.AddBoolean(data->intValue != 0);
      break;
    case kMessageParamFloat:
      arguments.AddFloat(data->floatValue);
      break;
    case kMessageParamScriptObject: {
      auto* object = static_cast<ScriptingObjectPtr>(data->scriptObject);
      if (object != nullptr && ScriptingMethodGetParamCount(method) > 0) {
        ScriptingClassPtr parameter = ScriptingTypeGetClassOrElementClass(ScriptingMethodGetParamType(method, 0));
        ScriptingClassPtr given = ScriptingObjectGetClass(object);
        if (parameter != nullptr && !ScriptingClassIsSubclassOf(given, parameter)) {
          const EngineString message =
              FormatString("%s couldn't be called because the expected parameter %s doesn't match %s.",
                           ScriptingMethodGetName(method), ScriptingClassGetName(parameter), ScriptingClassGetName(given));
          ORVEX_LOG_ERROR_OBJECT(message.c_str(), behaviour->GetInstanceID());
          return;
        }
      }
      arguments.AddObject(object);
      break;
    }
    case kMessageParamCollision: {
      // The 3D physics module makes this managed record; without it there is nothing to pass.
      IPhysics* physics = GetIPhysics();
      arguments.AddObject(physics != nullptr && data->pointerValue != nullptr
                              ? reinterpret_cast<ScriptingObjectPtr>(physics->CreateScriptCollision(
                                    *static_cast<const PhysicsContactRecord*>(data->pointerValue)))
                              : nullptr);
      break;
    }
    case kMessageParamCollision2D: {
      IPhysics2D* physics = GetIPhysics2D();
      arguments.AddObject(physics != nullptr && data->pointerValue != nullptr
                              ? reinterpret_cast<ScriptingObjectPtr>(physics->CreateScriptCollision2D(
                                    *static_cast<const CollisionPair2D*>(data->pointerValue)))
                              : nullptr);
      break;
    }
    default:
      arguments.AddObject(GetScriptingWrapperForObject(static_cast<Object*>(data->pointerValue)));
      break;
  }
  invocation.AdjustArgumentCountToMethod();
  ScriptingExceptionPtr exception = nullptr;
  ScriptingObjectPtr result = invocation.Invoke(&exception);
  if (exception == nullptr && result != nullptr) behaviour->HandleCoroutineReturnValue(method, result);
}

uint32_t MonoBehaviour::GetSupportedMessages() {
  if (GetInstance() == nullptr) return 0;
  auto has = [this](const MessageIdentifier& message) {
    return message.messageIndex >= 0 && GetMethod(kScriptMethodFirstMessage + message.messageIndex) != nullptr;
  };
  uint32_t mask = 0;
  if (has(Messages::kOnCollisionStay)) mask |= kSupportsCollisionStay;
  if (has(Messages::kOnCollisionEnter) || has(Messages::kOnCollisionExit)) mask |= kSupportsCollisionEnterExit;
  if (has(Messages::kOnWillRenderObject)) mask |= kSupportsWillRenderObject;
  if (has(Messages::kOnAnimatorMove)) mask |= kSupportsAnimatorMove;
  if (has(Messages::kOnAnimatorIK)) mask |= kSupportsAnimatorIK;
  if (has(Messages::kOnCollisionEnter2D) || has(Messages::kOnCollisionExit2D) || has(Messages::kOnCollisionStay2D))
    mask |= kSupportsCollision2D;
  if (has(Messages::kOnTriggerStay)) mask |= kSupportsTriggerStay;
  return mask;
}

void MonoBehaviour::InitializeClass() {
  GameObject::RegisterAllMessagesHandler(kClassIDMonoBehaviour, &MonoBehaviour::DeliverMessage,
                                         &MonoBehaviour::CanDeliverMessage);
  InitializeMonoBehaviourAnimationBinding();
}

void MonoBehaviour::CleanupClass() { CleanupMonoBehaviourAnimationBinding(); }
