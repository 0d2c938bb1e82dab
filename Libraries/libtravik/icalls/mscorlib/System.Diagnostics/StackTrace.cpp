#include "icalls/mscorlib/System.Diagnostics/StackTrace.h"

#include <cstring>
#include <vector>

#include "icalls/ReflectionSupport.h"
#include "vm/Class.h"
#include "vm/Exception.h"
#include "vm/Object.h"
#include "vm/Reflection.h"
#include "vm/StackTrace.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Diagnostics {

namespace {

bool IsDiagnosticsClass(const MethodInfo* method, const char* name) {
  const TravikClass* klass = method->klass;
  return klass != nullptr && strcmp(klass->namespaceName, "System.Diagnostics") == 0 && strcmp(klass->name, name) == 0;
}

// The frame object's method slot, declared by the class library as "method".
void SetFrameMethod(TravikObject* frame, TravikObject* method) {
  FieldInfo* field = vm::Class::GetFieldFromName(frame->klass, "method");
  if (field == nullptr || TravikTypeKind(field->type) != kTravikTypeClass) return;
  memcpy(reinterpret_cast<char*>(frame) + field->offset, &method, sizeof(method));
}

}  // namespace

bool StackFrame::get_frame_info(int32_t skip, bool, TravikObject** method, int32_t*, int32_t*, TravikString**,
                                int32_t*, int32_t*) {
  const vm::StackTrace::Frames& frames = vm::StackTrace::GetCurrentFrames();
  if (frames.empty()) return false;
  bool insideStackTrace = false;
  for (const MethodInfo* frame : frames) insideStackTrace = insideStackTrace || IsDiagnosticsClass(frame, "StackTrace");
  // The frames of the diagnostics classes themselves, and the managed callers of this call, are not the
  // caller's to count.
  int64_t adjusted = static_cast<int64_t>(skip) - (insideStackTrace ? 4 : 2);
  for (const MethodInfo* frame : frames)
    if (IsDiagnosticsClass(frame, "StackFrame") || IsDiagnosticsClass(frame, "StackTrace")) ++adjusted;
  const int64_t index = static_cast<int64_t>(frames.size()) - 1 - adjusted;
  if (index < 0 || index >= static_cast<int64_t>(frames.size())) return false;
  if (method != nullptr) *method = vm::Reflection::GetMethodObject(frames[static_cast<size_t>(index)], nullptr);
  return true;
}

TravikArray* StackTrace::get_trace(TravikException* exception, int32_t skip, bool) {
  TravikArray* trace = exception != nullptr ? exception->trace : nullptr;
  const int64_t count = trace != nullptr ? trace->length : 0;
  // A negative skip counts as none: entries before the first do not exist.
  const int64_t first = skip > 0 ? skip : 0;
  const int64_t kept = count > first ? count - first : 0;
  TravikClass* frameClass = CorlibClass("System.Diagnostics", "StackFrame");
  if (frameClass == nullptr) vm::Exception::RaiseExecutionEngineException("the core library has no StackFrame class");
  TravikArray* result = NewObjectArray("System.Diagnostics", "StackFrame", std::vector<TravikObject*>(static_cast<size_t>(kept)));
  TravikObject** slots = static_cast<TravikObject**>(TravikArrayElements(result));
  const MethodInfo* const* methods = trace != nullptr ? static_cast<const MethodInfo* const*>(TravikArrayElements(trace)) : nullptr;
  for (int64_t i = first; i < count; ++i) {
    TravikObject* frame = vm::Object::New(frameClass);
    slots[i - first] = frame;  // reachable through the result before the method object is made
    if (methods[i] != nullptr) SetFrameMethod(frame, vm::Reflection::GetMethodObject(methods[i], nullptr));
  }
  return result;
}

}  // namespace Diagnostics
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
