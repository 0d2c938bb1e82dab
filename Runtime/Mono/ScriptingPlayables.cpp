// The director's script playables, reached through the hooks the director declares below this layer:
// class queries against the managed Playable base, GC handles, the node pointer a managed playable
// keeps in its handle field, and the four script calls, each through an invocation that catches and
// logs what it throws.
#include "Runtime/Mono/ScriptingPlayables.h"

#include "Runtime/Director/Playable.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"

namespace {

ScriptingClassPtr PlayableBase() { return GetCoreScriptingClasses().playable; }

void* ObjectClass(void* object) { return ScriptingObjectGetClass(static_cast<ScriptingObjectPtr>(object)); }

void* ResolveClass(void* klass) {
  return SkipGenericDefinitionClasses(static_cast<ScriptingClassPtr>(klass), PlayableBase());
}

const void* FindMethod(const char* name, void* klass, uint8_t* flags) {
  *flags = 0;
  return FindMethodInClassRange(name, static_cast<ScriptingClassPtr>(klass), PlayableBase());
}

uint32_t NewHandle(void* object) { return ScriptingGCHandleNew(static_cast<ScriptingObjectPtr>(object)); }
void FreeHandle(uint32_t handle) { ScriptingGCHandleFree(handle); }
void* HandleTarget(uint32_t handle) { return ScriptingGCHandleGetTarget(handle); }

// A managed playable is a handle object, no engine object: its node sits in the handle field.
void ClearNativePointer(void* object) { static_cast<ScriptingHandleObject*>(object)->nativeHandle = nullptr; }

void Target(ScriptingInvocation& invocation, void* target) {
  invocation.target = static_cast<ScriptingObjectPtr>(target);
}

void InvokePrepareFrame(const void* method, void* target, PlayableScriptFrameData* frame) {
  ScriptingInvocation invocation(static_cast<ScriptingMethodPtr>(method));
  Target(invocation, target);
  invocation.arguments.AddStruct(frame);
  ScriptingExceptionPtr exception = nullptr;
  invocation.InvokeWithArgs(&exception, false);
}

void InvokeProcessFrame(const void* method, void* target, PlayableScriptFrameData* frame, void* userData) {
  ScriptingInvocation invocation(static_cast<ScriptingMethodPtr>(method));
  Target(invocation, target);
  invocation.arguments.AddStruct(frame);
  invocation.arguments.AddObject(static_cast<ScriptingObjectPtr>(userData));
  ScriptingExceptionPtr exception = nullptr;
  invocation.InvokeWithArgs(&exception, false);
}

void InvokeSetTime(const void* method, void* target, float time) {
  ScriptingInvocation invocation(static_cast<ScriptingMethodPtr>(method));
  Target(invocation, target);
  invocation.arguments.AddFloat(time);
  ScriptingExceptionPtr exception = nullptr;
  invocation.InvokeWithArgs(&exception, false);
}

void InvokeSetPlayState(const void* method, void* target, int32_t state) {
  ScriptingInvocation invocation(static_cast<ScriptingMethodPtr>(method));
  Target(invocation, target);
  invocation.arguments.AddEnum(state);
  ScriptingExceptionPtr exception = nullptr;
  invocation.InvokeWithArgs(&exception, false);
}

}  // namespace

void ConnectDirectorToScripting() {
  SetPlayableScriptingHooks({&ObjectClass, &ResolveClass, &FindMethod, &NewHandle, &FreeHandle, &HandleTarget,
                             &ClearNativePointer, &InvokePrepareFrame, &InvokeProcessFrame, &InvokeSetTime,
                             &InvokeSetPlayState});
}

void DisconnectDirectorFromScripting() { SetPlayableScriptingHooks({}); }
