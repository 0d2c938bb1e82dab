// The behaviour classes' engine-called members, the coroutine handle and the engine's two entry points
// for coroutine steps and calls by name.
#include <cstdint>
#include <string_view>

#include "OrvexEngine.h"
#include "TravikApi.h"
#include "TravikInvoke.h"
#include "TravikCodegen.h"
#include "mscorlib.h"

namespace {

[[noreturn]] void Raise(const char* namespaceName, const char* name, const char* message) {
  travik_raise_exception(travik_exception_from_name_msg(travik_get_corlib(), namespaceName, name, message));
}

// What one object argument of a call by reflection must be for a parameter of the given type.
bool FitsParameter(TravikObject* value, const TravikType* parameter) {
  TravikClass* parameterClass = travik_class_from_type(parameter);
  if (value == nullptr) return !travik_class_is_valuetype(parameterClass);
  TravikClass* valueClass = travik_object_get_class(value);
  return valueClass == parameterClass || travik_class_is_subclass_of(valueClass, parameterClass, true);
}

}  // namespace

void OrvexEngine_Behaviour_ctor(OrvexEngine_Behaviour_o* self, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
}

void OrvexEngine_MonoBehaviour_ctor(OrvexEngine_MonoBehaviour_o* self, const MethodInfo*) {
  OrvexEngine_Behaviour_ctor(self, nullptr);
}

// The engine binds objects it makes before their constructor runs; it does nothing for those.
void OrvexEngine_ScriptableObject_ctor(OrvexEngine_ScriptableObject_o* self, const MethodInfo*) {
  OrvexEngine_Object_ctor(self, nullptr);
  OrvexEngine_ScriptableObject_Internal_CreateScriptableObject(nullptr, self, nullptr);
}

void OrvexEngine_StateMachineBehaviour_ctor(OrvexEngine_StateMachineBehaviour_o* self, const MethodInfo*) {
  OrvexEngine_ScriptableObject_ctor(self, nullptr);
}

// The base callbacks do nothing; the animation system never calls them (only a game script's overrides).
#define ORVEX_STATE_CALLBACKS(name)                                                                            \
  void OrvexEngine_StateMachineBehaviour_##name(OrvexEngine_StateMachineBehaviour_o*, OrvexEngine_Animator_o*, \
                                                OrvexEngine_AnimatorStateInfo_t, int32_t, const MethodInfo*) {} \
  void OrvexEngine_StateMachineBehaviour_##name##_Controller(                                                  \
      OrvexEngine_StateMachineBehaviour_o*, OrvexEngine_Animator_o*, OrvexEngine_AnimatorStateInfo_t, int32_t,  \
      OrvexEngine_AnimatorControllerPlayable_o*, const MethodInfo*) {}
ORVEX_STATE_CALLBACKS(OnStateEnter)
ORVEX_STATE_CALLBACKS(OnStateUpdate)
ORVEX_STATE_CALLBACKS(OnStateExit)
ORVEX_STATE_CALLBACKS(OnStateMove)
ORVEX_STATE_CALLBACKS(OnStateIK)
#undef ORVEX_STATE_CALLBACKS

#define ORVEX_STATE_MACHINE_CALLBACKS(name)                                                                      \
  void OrvexEngine_StateMachineBehaviour_##name(OrvexEngine_StateMachineBehaviour_o*, OrvexEngine_Animator_o*,   \
                                                int32_t, const MethodInfo*) {}                                    \
  void OrvexEngine_StateMachineBehaviour_##name##_Controller(OrvexEngine_StateMachineBehaviour_o*,              \
                                                             OrvexEngine_Animator_o*, int32_t,                  \
                                                             OrvexEngine_AnimatorControllerPlayable_o*, const MethodInfo*) {}
ORVEX_STATE_MACHINE_CALLBACKS(OnStateMachineEnter)
ORVEX_STATE_MACHINE_CALLBACKS(OnStateMachineExit)
#undef ORVEX_STATE_MACHINE_CALLBACKS

OrvexEngine_ScriptableObject_o* OrvexEngine_ScriptableObject_CreateInstance_Type(TravikObject*, System_Type_o* type,
                                                                                 const MethodInfo*) {
  return OrvexEngine_ScriptableObject_CreateInstanceFromType(nullptr, type, nullptr);
}

void OrvexEngine_Coroutine_ctor(OrvexEngine_Coroutine_o* self, const MethodInfo*) {
  OrvexEngine_YieldInstruction_ctor(self, nullptr);
}

void OrvexEngine_Coroutine_Finalize(OrvexEngine_Coroutine_o* self, const MethodInfo*) {
  OrvexEngine_Coroutine_ReleaseCoroutine(self, nullptr);
  System_Object_Finalize(reinterpret_cast<TravikObject*>(self), nullptr);
}

void OrvexEngine_SetupCoroutine_InvokeMoveNext(TravikObject*, TravikObject* enumerator, intptr_t returnValueAddress,
                                               const MethodInfo*) {
  if (returnValueAddress == 0)
    Raise("System", "ArgumentException", "The address of the step's result must not be zero (returnValueAddress)");
  if (enumerator == nullptr) Raise("System", "NullReferenceException", "");
  // The call site's own answer for the class it saw last, as compiled interface calls keep one: every
  // step of a coroutine asks for the same iterator class, and the look-up walks its interface table.
  // Per thread, so that the class and its method are always read as the pair one thread wrote; a class's
  // method table never changes once it is set up, and classes are never unloaded.
  struct MoveNextCache {
    const TravikClass* klass;
    const MethodInfo* method;
  };
  static thread_local MoveNextCache cache{nullptr, nullptr};
  const MethodInfo* moveNext;
  if (enumerator->klass == cache.klass) [[likely]] {
    moveNext = cache.method;
  } else {
    // The usage slot is read only here: a step that meets the class it saw last resolves nothing.
    OrvexEngine_SetupCoroutine_InvokeMoveNext_ResolveUsages();
    moveNext = travik_object_get_virtual_method(enumerator, OrvexEngine_SetupCoroutine_InvokeMoveNext_use_moveNext);
    if (moveNext != nullptr) cache = {enumerator->klass, moveNext};
  }
  // The implementation's body, through its invoker: the enumerator's class is the script's own.
  const bool moved = travik::CallMethodBody<bool>(moveNext, enumerator);
  *reinterpret_cast<uint8_t*>(returnValueAddress) = moved ? 1 : 0;
}

// The named instance method (public or not) of the target's class or its parents, called with the value
// as its one argument, or with none for a null value.
TravikObject* OrvexEngine_SetupCoroutine_InvokeMember(TravikObject*, TravikObject* target, TravikString* name,
                                                      TravikObject* value, const MethodInfo*) {
  if (target == nullptr) Raise("System", "NullReferenceException", "");
  const uint32_t wanted = value != nullptr ? 1 : 0;
  char utf8[256] = {};
  int length = 0;
  for (int32_t i = 0; name != nullptr && i < name->length && length < 255; ++i)
    utf8[length++] = static_cast<char>(TravikStringChars(name)[i]);
  const MethodInfo* found = nullptr;
  bool nameSeen = false;
  for (TravikClass* klass = travik_object_get_class(target); klass != nullptr && found == nullptr;
       klass = travik_class_get_parent(klass)) {
    void* iterator = nullptr;
    while (const MethodInfo* method = travik_class_get_methods(klass, &iterator)) {
      if (std::string_view(travik_method_get_name(method)) != std::string_view(utf8, length)) continue;
      nameSeen = true;
      if (travik_method_get_param_count(method) == wanted && travik_method_is_instance(method)) {
        found = method;
        break;
      }
    }
  }
  if (found == nullptr) Raise("System", nameSeen ? "ArgumentException" : "MissingMethodException", utf8);
  void* arguments[1] = {value};
  if (wanted == 1) {
    const TravikType* parameter = travik_method_get_param(found, 0);
    if (!FitsParameter(value, parameter)) Raise("System", "ArgumentException", "Object type cannot be converted to target type.");
    if (travik_class_is_valuetype(travik_class_from_type(parameter))) arguments[0] = travik_object_unbox(value);
  }
  TravikException* exception = nullptr;
  TravikObject* result = travik_runtime_invoke(found, target, wanted == 1 ? arguments : nullptr, &exception);
  if (exception != nullptr) travik_raise_exception(exception);
  return result;
}
