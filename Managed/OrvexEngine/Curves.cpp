// Keyframe, and the handles over native curves, gradients and culling groups: their constructors and
// finalizers. The finalizers run the base finalizer even when the release raises, then let it propagate.
#include "OrvexEngine.h"
#include "mscorlib/System/DelegateChain.h"
#include "HandleFinalizer.h"
#include "ValueHelpers.h"

using orvex_engine::ReleaseThenFinalize;

void OrvexEngine_Keyframe_ctor(OrvexEngine_Keyframe_t* self, float time, float value, const MethodInfo*) {
  *self = {time, value, 0.0f, 0.0f};
}
void OrvexEngine_Keyframe_ctor_Tangents(OrvexEngine_Keyframe_t* self, float time, float value, float inTangent,
                                        float outTangent, const MethodInfo*) {
  *self = {time, value, inTangent, outTangent};
}
float OrvexEngine_Keyframe_get_time(OrvexEngine_Keyframe_t* self, const MethodInfo*) { return self->m_Time; }
void OrvexEngine_Keyframe_set_time(OrvexEngine_Keyframe_t* self, float value, const MethodInfo*) { self->m_Time = value; }
float OrvexEngine_Keyframe_get_value(OrvexEngine_Keyframe_t* self, const MethodInfo*) { return self->m_Value; }
void OrvexEngine_Keyframe_set_value(OrvexEngine_Keyframe_t* self, float value, const MethodInfo*) { self->m_Value = value; }
float OrvexEngine_Keyframe_get_inTangent(OrvexEngine_Keyframe_t* self, const MethodInfo*) { return self->m_InTangent; }
void OrvexEngine_Keyframe_set_inTangent(OrvexEngine_Keyframe_t* self, float value, const MethodInfo*) {
  self->m_InTangent = value;
}
float OrvexEngine_Keyframe_get_outTangent(OrvexEngine_Keyframe_t* self, const MethodInfo*) { return self->m_OutTangent; }
void OrvexEngine_Keyframe_set_outTangent(OrvexEngine_Keyframe_t* self, float value, const MethodInfo*) {
  self->m_OutTangent = value;
}
// Keys carry no tangent mode at run time.
int32_t OrvexEngine_Keyframe_get_tangentMode(OrvexEngine_Keyframe_t*, const MethodInfo*) { return 0; }
void OrvexEngine_Keyframe_set_tangentMode(OrvexEngine_Keyframe_t*, int32_t, const MethodInfo*) {}

void OrvexEngine_AnimationCurve_ctor(OrvexEngine_AnimationCurve_o* self, TravikArray* keys, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_AnimationCurve_Init(self, keys, nullptr);
}
void OrvexEngine_AnimationCurve_ctor_NoKeys(OrvexEngine_AnimationCurve_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_AnimationCurve_Init(self, nullptr, nullptr);
}
void OrvexEngine_AnimationCurve_Finalize(OrvexEngine_AnimationCurve_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] { OrvexEngine_AnimationCurve_Cleanup(self, nullptr); });
}
TravikArray* OrvexEngine_AnimationCurve_get_keys(OrvexEngine_AnimationCurve_o* self, const MethodInfo*) {
  return OrvexEngine_AnimationCurve_GetKeys(self, nullptr);
}
OrvexEngine_Keyframe_t OrvexEngine_AnimationCurve_get_Item(OrvexEngine_AnimationCurve_o* self, int32_t index,
                                                           const MethodInfo*) {
  return OrvexEngine_AnimationCurve_GetKey_Internal(self, index, nullptr);
}
OrvexEngine_Keyframe_t OrvexEngine_AnimationCurve_GetKey_Internal(OrvexEngine_AnimationCurve_o* self, int32_t index,
                                                                  const MethodInfo*) {
  OrvexEngine_Keyframe_t key{};
  OrvexEngine_AnimationCurve_INTERNAL_CALL_GetKey_Internal(nullptr, self, index, &key, nullptr);
  return key;
}

void OrvexEngine_Gradient_ctor(OrvexEngine_Gradient_o* self, const MethodInfo*) {
  System_Object_ctor(self, nullptr);
  OrvexEngine_Gradient_Init(self, nullptr);
}
void OrvexEngine_Gradient_Finalize(OrvexEngine_Gradient_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] { OrvexEngine_Gradient_Cleanup(self, nullptr); });
}

void OrvexEngine_CullingGroup_Finalize(OrvexEngine_CullingGroup_o* self, const MethodInfo*) {
  ReleaseThenFinalize(self, [self] {
    if (self->m_Ptr != 0) OrvexEngine_CullingGroup_FinalizerFailure(self, nullptr);
  });
}

// The handler is read again before every record: one that clears it stops the loop with the
// null-reference error, and an error a handler raises ends the loop and goes back to the engine.
void OrvexEngine_CullingGroup_SendEvents(TravikObject*, OrvexEngine_CullingGroup_o* culling, intptr_t eventsPtr, int32_t count,
                                         const MethodInfo*) {
  if (culling == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (culling->m_OnStateChanged == nullptr || count <= 0) return;
  const auto* events = reinterpret_cast<const OrvexEngine_CullingGroupEvent_t*>(eventsPtr);
  for (int32_t i = 0; i < count; ++i) {
    OrvexEngine_CullingGroup_StateChanged_o* handler = culling->m_OnStateChanged;
    if (handler == nullptr) travik::vm::Exception::RaiseNullReferenceException();
    OrvexEngine_CullingGroup_StateChanged_Invoke(handler, events[i], nullptr);
  }
}

// Each entry of a combined handler in turn: its code called with the target first, as every body takes
// it (null for a static method).
void OrvexEngine_CullingGroup_StateChanged_Invoke(OrvexEngine_CullingGroup_StateChanged_o* self,
                                                  OrvexEngine_CullingGroupEvent_t sphere, const MethodInfo*) {
  classlib::ForEachInvocation(self, [&](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, sphere);
  });
}

int32_t OrvexEngine_CullingGroupEvent_get_index(OrvexEngine_CullingGroupEvent_t* self, const MethodInfo*) {
  return self->m_Index;
}
