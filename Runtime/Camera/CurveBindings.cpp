/*
 * Ties managed wrapper objects to native records through the address in the wrapper's handle
 * field. Init stores a new record there, the accessors resolve it, and Cleanup or Dispose nulls
 * the field before the record is freed, so a repeated call finds nothing. Culling groups need more
 * care: one that reaches its finalizer undisposed is posted to the main thread instead of being
 * freed on the spot. In the other direction, culling events travel from the installed hooks to the
 * managed SendEvents method.
 */
#include "Runtime/Camera/CurveBindings.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Foundation/Concurrency/MainThreadMessageQueue.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Gradient.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace {

using NativeCurve = AnimationCurveTpl<float>;

// Returns a reference, so callers can both read the address and overwrite it.
void*& HandleField(ScriptingObjectPtr self) { return reinterpret_cast<ScriptingHandleObject*>(self)->nativeHandle; }

// Copies the keys as raw bytes, which relies on the managed key struct having the same layout as
// the native Keyframe. Keys with equal times may end up in either order, because std::sort is not
// stable.
void SetCurveKeys(NativeCurve& curve, ScriptingArrayPtr keys) {
  const uint32_t count = ScriptingArrayLength(keys);
  NativeCurve::Keys& native = curve.GetKeys();
  native.resize_uninitialized(count);
  if (count != 0) std::memcpy(native.data(), ScriptingArrayElementAddress(keys, 0, sizeof(Keyframe)), count * sizeof(Keyframe));
  // Must come before the sort: a NaN time compares false both ways and would break the ordering
  // std::sort requires.
  curve.RemoveInvalidKeys();
  curve.ClearCache();
  std::sort(native.begin(), native.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
  // The sort has moved the keys, so anything cached by position has to be dropped again.
  curve.ClearCache();
}

// Frees what the group holds (registry entry, script handles) and then the record itself.
void DestroyCullingGroup(CullingGroup* group) { DeleteObjectWithLabel(group, kMemCulling); }

// The release of a group found by the finalizer, run on the main thread between frames.
class ReleaseCullingGroupMessage final : public MainThreadMessage {
 public:
  // Holds a bare pointer and has no destructor of its own: only Execute frees the group.
  explicit ReleaseCullingGroupMessage(CullingGroup* group) : m_Group(group) {}
  void Execute() override { DestroyCullingGroup(m_Group); }

 private:
  CullingGroup* m_Group;
};

}  // namespace

void AnimationCurve_CUSTOM_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys) {
  if (self == nullptr) RaiseNullException("GetRef");
  auto* curve = NewObjectWithLabel<NativeCurve>(kMemAnimation, __FILE__, __LINE__, kMemDynamicArray);
  if (curve == nullptr) RaiseNullException("GetRef");
  // Stored before the keys are set, so Cleanup can find the curve from this point on.
  HandleField(self) = curve;
  if (keys != nullptr) SetCurveKeys(*curve, keys);
}

void AnimationCurve_CUSTOM_Cleanup(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  auto* curve = static_cast<NativeCurve*>(HandleField(self));
  HandleField(self) = nullptr;
  DeleteObjectWithLabel(curve, kMemAnimation);
}

float AnimationCurve_CUSTOM_Evaluate(ScriptingObjectPtr self, float time) {
  return ScriptingHandleToNative<NativeCurve>(self)->Evaluate(time);
}

int32_t AnimationCurve_Get_Custom_PropLength(ScriptingObjectPtr self) {
  return ScriptingHandleToNative<NativeCurve>(self)->GetKeyCount();
}

void AnimationCurve_CUSTOM_INTERNAL_CALL_GetKey_Internal(ScriptingObjectPtr self, int32_t index, Keyframe* out) {
  if (index < 0) RaiseManagedException("System", "IndexOutOfRangeException", "GetKey");
  const NativeCurve* curve = ScriptingHandleToNative<NativeCurve>(self);
  // The upper bound needs the resolved curve, so it is tested separately; with 3 keys, indices 0
  // to 2 pass.
  if (index >= curve->GetKeyCount()) RaiseManagedException("System", "IndexOutOfRangeException", "GetKey");
  *out = curve->GetKey(index);
}

ScriptingArrayPtr AnimationCurve_CUSTOM_GetKeys(ScriptingObjectPtr self) {
  const NativeCurve* curve = ScriptingHandleToNative<NativeCurve>(self);
  const int32_t count = curve->GetKeyCount();
  // The key class of the curve's own assembly when the core table is not filled (no scripting manager).
  ScriptingClassPtr keyClass = GetCoreScriptingClasses().keyframe;
  if (keyClass == nullptr)
    keyClass = ScriptingClassFromName(ScriptingClassGetImage(ScriptingObjectGetClass(self)), "OrvexEngine", "Keyframe");
  // The array is a copy, so script changes to its elements do not reach the curve. A curve without
  // keys yields an array of length 0, not null.
  ScriptingArrayPtr array = ScriptingArrayNew(keyClass, sizeof(Keyframe), count);
  if (count != 0)
    std::memcpy(ScriptingArrayElementAddress(array, 0, sizeof(Keyframe)), curve->GetKeys().data(),
                static_cast<size_t>(count) * sizeof(Keyframe));
  return array;
}

void Gradient_CUSTOM_Init(ScriptingObjectPtr self) {
  if (self == nullptr) RaiseNullException("GetRef");
  HandleField(self) = NewObjectWithLabel<Gradient>(kMemAnimation, __FILE__, __LINE__);
}

void Gradient_CUSTOM_Cleanup(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  auto* gradient = static_cast<Gradient*>(HandleField(self));
  HandleField(self) = nullptr;
  DeleteObjectWithLabel(gradient, kMemAnimation);
}

void CullingGroup_CUSTOM_Dispose(ScriptingObjectPtr self) {
  if (self == nullptr) return;
  auto* group = static_cast<CullingGroup*>(HandleField(self));
  // Cleared before the release, so a second Dispose or a later finalizer call finds null and does
  // not free the group twice.
  HandleField(self) = nullptr;
  if (group != nullptr) DestroyCullingGroup(group);
}

void CullingGroup_CUSTOM_FinalizerFailure(ScriptingObjectPtr self) {
  ORVEX_LOG_ERROR(
      "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely "
      "result in a crash.");
  if (self == nullptr) return;
  auto* group = static_cast<CullingGroup*>(HandleField(self));
  // From here the local pointer is the only link to the group, so every later early return leaves
  // it allocated.
  HandleField(self) = nullptr;
  if (group == nullptr) return;
  // The registry and the script handles belong to the main thread: the group is released there. Without
  // a queue (shut-down), or with no memory for the message, it is left allocated rather than freed
  // under the main thread's feet.
  MainThreadMessageQueue* queue = GetMainThreadMessageQueue();
  if (queue == nullptr) return;
  auto* message = NewObjectWithLabel<ReleaseCullingGroupMessage>(kMemMessageLoop, __FILE__, __LINE__, group);
  if (message == nullptr) return;
  // A message that was not accepted still belongs to this function. Deleting it frees the message
  // alone, and the group stays allocated.
  if (!queue->Post(message)) DeleteObjectWithLabel(message, kMemMessageLoop);
}

namespace {

void FreeCullingGroupHandle(CullingGroupScriptHandle handle) { ScriptingGCHandleFree(static_cast<ScriptingGCHandle>(handle)); }
void SendEventsHook(CullingGroupScriptHandle scriptObject, const CullingGroupEvent* events, int32_t count) {
  SendCullingGroupEventsToScript(scriptObject, events, count);
}
// Needs static lifetime, since SetCullingGroupScriptingHooks keeps the pointer and not a copy.
const CullingGroupScriptingHooks kCullingGroupHooks = {&SendEventsHook, &FreeCullingGroupHandle};

}  // namespace

void SendCullingGroupEventsToScript(uintptr_t scriptObject, const void* events, int32_t count) {
  ScriptingMethodPtr method = GetCoreScriptingClasses().cullingGroup_SendEvents;
  ScriptingObjectPtr group = scriptObject != 0 ? ScriptingGCHandleGetTarget(static_cast<ScriptingGCHandle>(scriptObject)) : nullptr;
  // The empty buffers that SendChangedStates passes on stop here, so a cull without changes makes
  // no managed call.
  if (method == nullptr || group == nullptr || count <= 0) return;
  ScriptingInvocation invocation(method);
  invocation.arguments.AddObject(group);
  // Points into the sender's scratch array, which is refilled for the next pass, so the script
  // side has to read the events during the call.
  invocation.arguments.AddPointer(const_cast<void*>(events));
  invocation.arguments.AddInt(count);
  // Receives what the handler throws, so one failing script does not stop the loop over the
  // remaining groups.
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

void ConnectCullingGroupsToScripting() { SetCullingGroupScriptingHooks(&kCullingGroupHooks); }
// A group destroyed after this call frees no script handles, as FreeHandle then finds no hooks.
void DisconnectCullingGroupsFromScripting() { SetCullingGroupScriptingHooks(nullptr); }

namespace {

const InternalCallEntry kCurveCalls[] = {
#include "Runtime/Camera/CurveBindings.inc"
};
const InternalCallRegistrationUnit gCurveCalls(kCurveCalls,
                                               {&ConnectCullingGroupsToScripting, &DisconnectCullingGroupsFromScripting});

}  // namespace
