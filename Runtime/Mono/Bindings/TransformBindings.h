#pragma once
// The natives behind the managed Transform and RectTransform, registered by TransformBindings.inc. `this`
// is the wrapper (a null or destroyed one raises System.NullReferenceException); value records arrive and
// leave by address in the layouts of the native math records. Main thread only.
#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

struct Matrix4x4f;
struct Quaternionf;
struct Rectf;
struct Vector2f;
struct Vector3f;

void Transform_CUSTOM_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out);
void Transform_CUSTOM_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value);
void Transform_CUSTOM_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* out);
void Transform_CUSTOM_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value);
// Degrees in rotation order 4; each angle wrapped into [0, 360).
void Transform_CUSTOM_INTERNAL_get_localEulerAngles(ScriptingObjectPtr self, Vector3f* out);
void Transform_CUSTOM_INTERNAL_set_localEulerAngles(ScriptingObjectPtr self, const Vector3f* value);
void Transform_CUSTOM_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* out);
void Transform_CUSTOM_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value);
void Transform_CUSTOM_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* out);
// Normalised; shorter than 1e-5 stores the identity.
void Transform_CUSTOM_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value);
void Transform_CUSTOM_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* out);
void Transform_CUSTOM_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value);
ScriptingObjectPtr Transform_Get_Custom_PropParentInternal(ScriptingObjectPtr self);
// A null or destroyed parent makes the transform a root; the world pose is kept.
void Transform_Set_Custom_PropParentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent);
void Transform_CUSTOM_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays);
void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* out);
void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* out);
// Turns the forward axis towards the point; a point at the transform's own position changes nothing.
void Transform_CUSTOM_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* worldPosition, const Vector3f* worldUp);
void Transform_CUSTOM_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, const Vector3f* direction, Vector3f* out);
void Transform_CUSTOM_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out);
void Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out);
ScriptingObjectPtr Transform_Get_Custom_PropRoot(ScriptingObjectPtr self);
int32_t Transform_Get_Custom_PropChildCount(ScriptingObjectPtr self);
void Transform_CUSTOM_DetachChildren(ScriptingObjectPtr self);
void Transform_CUSTOM_SetAsFirstSibling(ScriptingObjectPtr self);
void Transform_CUSTOM_SetAsLastSibling(ScriptingObjectPtr self);
void Transform_CUSTOM_SetSiblingIndex(ScriptingObjectPtr self, int32_t index);
int32_t Transform_CUSTOM_GetSiblingIndex(ScriptingObjectPtr self);
// The descendant the relative path names, inactive ones included; null when none.
ScriptingObjectPtr Transform_CUSTOM_Find(ScriptingObjectPtr self, ScriptingStringPtr name);
bool Transform_CUSTOM_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent);
// Outside 0..childCount - 1 raises OrvexEngine.OrvexException "Transform child out of bounds".
ScriptingObjectPtr Transform_CUSTOM_GetChild(ScriptingObjectPtr self, int32_t index);

void RectTransform_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out);
void RectTransform_CUSTOM_INTERNAL_get_anchorMin(ScriptingObjectPtr self, Vector2f* out);
void RectTransform_CUSTOM_INTERNAL_set_anchorMin(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_CUSTOM_INTERNAL_get_anchorMax(ScriptingObjectPtr self, Vector2f* out);
void RectTransform_CUSTOM_INTERNAL_set_anchorMax(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_CUSTOM_INTERNAL_get_anchoredPosition(ScriptingObjectPtr self, Vector2f* out);
void RectTransform_CUSTOM_INTERNAL_set_anchoredPosition(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_CUSTOM_INTERNAL_get_sizeDelta(ScriptingObjectPtr self, Vector2f* out);
void RectTransform_CUSTOM_INTERNAL_set_sizeDelta(ScriptingObjectPtr self, const Vector2f* value);
void RectTransform_CUSTOM_INTERNAL_get_pivot(ScriptingObjectPtr self, Vector2f* out);
void RectTransform_CUSTOM_INTERNAL_set_pivot(ScriptingObjectPtr self, const Vector2f* value);
// The managed edge placement's reads and writes in one call, in its order: edges 2 and 3 are the y axis,
// 1 and 2 the far side.
bool RectTransform_CUSTOM_INTERNAL_SetInsetAndSizeFromParentEdge(ScriptingObjectPtr self, int32_t edge, float inset, float size);
