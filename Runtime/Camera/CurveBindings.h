#pragma once
// The natives behind the managed curve, gradient and culling-group handles, registered by
// CurveBindings.inc. Each managed object holds its native record's address in its first field.
#include <cstdint>

#include "Runtime/Foundation/Math/AnimationCurve.h"
#include "Runtime/Mono/ScriptingTypes.h"

// A native curve (clamped at both ends, no keys) owned by the managed curve; keys (may be null) are set
// as given, less those with an infinite or NaN time or value, in ascending time order.
void AnimationCurve_CUSTOM_Init(ScriptingObjectPtr self, ScriptingArrayPtr keys);
// Frees the native curve; nothing when there is none.
void AnimationCurve_CUSTOM_Cleanup(ScriptingObjectPtr self);
float AnimationCurve_CUSTOM_Evaluate(ScriptingObjectPtr self, float time);
int32_t AnimationCurve_Get_Custom_PropLength(ScriptingObjectPtr self);
// A negative index raises System.IndexOutOfRangeException "GetKey" before the null test.
void AnimationCurve_CUSTOM_INTERNAL_CALL_GetKey_Internal(ScriptingObjectPtr self, int32_t index, Keyframe* out);
ScriptingArrayPtr AnimationCurve_CUSTOM_GetKeys(ScriptingObjectPtr self);

void Gradient_CUSTOM_Init(ScriptingObjectPtr self);
void Gradient_CUSTOM_Cleanup(ScriptingObjectPtr self);

// Main thread: releases the native group now and clears the pointer.
void CullingGroup_CUSTOM_Dispose(ScriptingObjectPtr self);
// The finalizer thread, for a group never disposed: logs the error and hands the release to the main
// thread, which owns the registry the group sits in.
void CullingGroup_CUSTOM_FinalizerFailure(ScriptingObjectPtr self);

// The culling groups' events reach the script side: each group's script object (a GC handle) gets its
// changed states through the managed CullingGroup.SendEvents, and its handles are freed with it. This
// file's registration unit installs it when the runtime starts and removes it before the runtime stops.
void ConnectCullingGroupsToScripting();
void DisconnectCullingGroupsFromScripting();
// What the installed seam does with one buffer of events; an exception from the script's handler is
// logged by the invocation and ends this buffer.
void SendCullingGroupEventsToScript(uintptr_t scriptObject, const void* events, int32_t count);
