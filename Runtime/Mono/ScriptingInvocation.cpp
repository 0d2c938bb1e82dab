/*
 * Calls managed methods from native code along two routes. An invocation object carries method,
 * target and arguments into the runtime's invoke functions, then reads the exception slot to tell
 * success from failure; HandleException keeps what was thrown and logs it if asked. The direct
 * calls first test the method's shape, then run the inline bodies from the header, which fill the
 * slot but keep and log nothing. A direct call that returns false has run nothing, so the caller
 * still has to make the call through an invocation.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"

ScriptingObjectPtr ScriptingInvokeMethod(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                         ScriptingArguments& arguments, ScriptingExceptionPtr* exception,
                                         bool convertArguments) {
  // The converting entry is given the argument count; the plain one gets bare pointers without a
  // count, so there the arguments must already match the method's parameters.
  if (convertArguments)
    return travik_runtime_invoke_array(method, target, reinterpret_cast<TravikObject**>(arguments.GetArguments()),
                                       arguments.GetCount(), exception);
  return travik_runtime_invoke(method, target, arguments.GetArguments(), exception);
}

ScriptingObjectPtr ScriptingInvokeMethodNoConvert(ScriptingMethodPtr method, ScriptingObjectPtr target,
                                                  ScriptingArguments& arguments, ScriptingExceptionPtr* exception) {
  return ScriptingInvokeMethod(method, target, arguments, exception, false);
}

void ScriptingInvocationNoArgs::HandleException(ScriptingExceptionPtr exception) {
  // Kept before the logging test, so a caller that turns logException off can still find the
  // exception here.
  lastException = exception;
  if (logException) LogScriptingException(exception, contextInstanceID, "");
}

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingExceptionPtr* exception) {
  *exception = nullptr;
  // A method without parameters reads no argument pointer.
  ScriptingObjectPtr result = travik_runtime_invoke(method, target, nullptr, exception);
  // The slot decides, not the result: a method may return null without having thrown. The slot is
  // written and read unconditionally, so the caller must pass a real one.
  if (*exception == nullptr) [[likely]]
    return result;
  HandleException(*exception);
  return nullptr;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeWithoutSlot() {
  // This slot ends with the call, so a caller learns of a throw from lastException. On a reused
  // invocation that may date from an earlier call.
  ScriptingExceptionPtr exception = nullptr;
  // Invoke is virtual: on a ScriptingInvocation this passes its arguments too.
  return Invoke(&exception);
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr object, const char* methodName)
    : ScriptingInvocationNoArgs(ScriptingClassFindMethod(ScriptingObjectGetClass(object), methodName, -1)) {
  target = object;
}

// A null class gives a null method, which Check reports. The target stays null, as a static call
// needs.
ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
    : ScriptingInvocationNoArgs(klass != nullptr ? ScriptingClassFindMethod(klass, methodName, -1) : nullptr) {}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* namespaceName, const char* className,
                                         const char* methodName)
    : ScriptingInvocationNoArgs(FindOptionalScriptingMethod(assemblyName, namespaceName, className, methodName)) {}

// Does not run Check itself; callers unsure of the method or the argument count call Check or
// CheckAndInvoke first.
ScriptingObjectPtr ScriptingInvocation::InvokeWithArgs(ScriptingExceptionPtr* exception, bool convertArguments) {
  *exception = nullptr;
  ScriptingObjectPtr result = ScriptingInvokeMethod(method, target, arguments, exception, convertArguments);
  if (*exception == nullptr) return result;
  HandleException(*exception);
  return nullptr;
}

bool ScriptingInvocation::Check() {
  // The null test must come before the count, which is taken from the method. One argument for a
  // two-parameter method fails here.
  return ScriptingInvocationNoArgs::Check() && method != nullptr && arguments.CountMatchesParameters(method);
}

bool ScriptingInvocation::InvokeBoolean(ScriptingExceptionPtr* exception) {
  ScriptingObjectPtr result = Invoke(exception);
  if (*exception != nullptr || result == nullptr) return false;
  // Read as a byte, so any non-zero value counts as true: 2 gives true as 1 does.
  return *static_cast<uint8_t*>(ScriptingObjectUnbox(result)) != 0;
}

int32_t ScriptingInvocation::InvokeInt(ScriptingExceptionPtr* exception) {
  ScriptingObjectPtr result = Invoke(exception);
  // A returned 0 is also a valid result; the slot tells it from a throw.
  if (*exception != nullptr || result == nullptr) return 0;
  return *static_cast<int32_t*>(ScriptingObjectUnbox(result));
}

// Null can mean a failed check, a throw or a method that returned null; only the throw goes
// through HandleException.
ScriptingObjectPtr ScriptingInvocation::CheckAndInvoke() {
  if (!Check()) return nullptr;
  ScriptingExceptionPtr exception = nullptr;
  return Invoke(&exception);
}

ScriptingObjectPtr InvokeStaticMethodWithObject(ScriptingMethodPtr method, Object* object) {
  // contextInstanceID stays 0 here, so an exception is logged without an engine object. The method
  // is not checked and must take one argument.
  ScriptingInvocation invocation(method);
  invocation.arguments.AddObject(GetScriptingWrapperForObject(object));
  ScriptingExceptionPtr exception = nullptr;
  return invocation.Invoke(&exception);
}

namespace {

// A parameter the body takes as TravikObject*: System.Object or an interface; any other class is its
// own record type there.
bool IsObjectParameter(const TravikType* type) {
  // By-ref is tested apart from the kind: such a parameter takes the address of a reference, not
  // the reference itself.
  if (TravikTypeIsByRef(type)) return false;
  const uint8_t kind = TravikTypeKind(type);
  if (kind == kTravikTypeObject) return true;
  return kind == kTravikTypeClass && travik_class_is_interface(travik_class_from_type(type)) != 0;
}

// Answers one of two questions: is the result void, or is it a reference that fits TravikObject*.
// An int result fails both, so neither direct call takes such a method. A missing return type
// counts as void.
bool ReturnsKind(ScriptingMethodPtr method, bool wantVoid) {
  const TravikType* type = method->returnType;
  const bool isVoid = type == nullptr || TravikTypeKind(type) == kTravikTypeVoid;
  if (wantVoid) return isVoid;
  if (isVoid || TravikTypeIsByRef(type)) return false;
  const uint8_t kind = TravikTypeKind(type);
  return kind == kTravikTypeObject || kind == kTravikTypeClass || kind == kTravikTypeString;
}

}  // namespace

bool ScriptingMethodIsDirectVoid(ScriptingMethodPtr method) {
  // The invoker is required as well as the body, because an instance method's body is reached
  // through it.
  return method != nullptr && method->methodPointer != nullptr && method->invoker != nullptr &&
         method->parameterCount == 0 && ReturnsKind(method, true);
}

bool ScriptingCallVoidDirect(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingExceptionPtr* exception) {
  // On false the slot has not been cleared, so look at the return value before the slot.
  if (!ScriptingMethodIsDirectVoid(method)) return false;
  // True means the call was made, even if it threw; the slot holds the outcome.
  ScriptingCallVoidBody(method, target, exception);
  return true;
}

bool ScriptingMethodIsDirectObject(ScriptingMethodPtr method) {
  return method != nullptr && method->methodPointer != nullptr && method->invoker != nullptr &&
         method->parameterCount == 0 && ReturnsKind(method, false);
}

bool ScriptingCallObjectDirect(ScriptingMethodPtr method, ScriptingObjectPtr target, ScriptingObjectPtr* result,
                               ScriptingExceptionPtr* exception) {
  // A refused method leaves both result and exception as the caller had them.
  if (!ScriptingMethodIsDirectObject(method)) return false;
  ScriptingCallObjectBody(method, target, result, exception);
  return true;
}

bool ScriptingMethodIsDirectStaticObjectAddress(ScriptingMethodPtr method) {
  // No invoker is needed, since the static body is called straight through methodPointer. The
  // count of 2 must be settled before parameters 0 and 1 are read below.
  if (method == nullptr || method->methodPointer == nullptr || travik_method_is_instance(method) ||
      method->parameterCount != 2 || !ReturnsKind(method, true))
    return false;
  const TravikType* address = method->parameters[1].parameterType;
  return IsObjectParameter(method->parameters[0].parameterType) && !TravikTypeIsByRef(address) &&
         TravikTypeKind(address) == kTravikTypeI;
}

bool ScriptingCallStaticObjectAddressDirect(ScriptingMethodPtr method, ScriptingObjectPtr argument, void* address,
                                            ScriptingExceptionPtr* exception) {
  if (!ScriptingMethodIsDirectStaticObjectAddress(method)) return false;
  ScriptingCallStaticObjectAddressBody(method, argument, address, exception);
  return true;
}
