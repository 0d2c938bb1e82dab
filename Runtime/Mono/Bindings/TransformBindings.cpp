#include "Runtime/Mono/Bindings/TransformBindings.h"

#include <cmath>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"

namespace {

// The script API's euler angles are in rotation order 4.
constexpr RotationOrder kScriptEulerOrder = kOrderZXY;

inline Transform& Self(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Transform>(self); }
inline RectTransform& SelfRect(ScriptingObjectPtr self) { return *ScriptingObjectToNative<RectTransform>(self); }

ScriptingObjectPtr WrapperOf(Transform* transform) {
  return transform != nullptr ? GetScriptingWrapperForObject(transform) : nullptr;
}

}  // namespace

void Transform_CUSTOM_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out) { *out = Self(self).GetPosition(); }

void Transform_CUSTOM_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value) {
  Self(self).SetPosition(*value);
}

void Transform_CUSTOM_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* out) {
  *out = Self(self).GetLocalPosition();
}

void Transform_CUSTOM_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value) {
  Self(self).SetLocalPosition(*value);
}

void Transform_CUSTOM_INTERNAL_get_localEulerAngles(ScriptingObjectPtr self, Vector3f* out) {
  *out = Self(self).GetLocalEulerAngles(kScriptEulerOrder);
}

void Transform_CUSTOM_INTERNAL_set_localEulerAngles(ScriptingObjectPtr self, const Vector3f* value) {
  Self(self).SetLocalEulerAngles(*value, kScriptEulerOrder);
}

void Transform_CUSTOM_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* out) { *out = Self(self).GetRotation(); }

// Scripts' rotations are normalised on the way in: a rotation built from another's product (a world-space
// turn reads the rotation three times) carries its rounding, which the next product grows, until the
// pose is no number at all.
void Transform_CUSTOM_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value) {
  Self(self).SetRotationNormalized(*value);
}

void Transform_CUSTOM_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* out) {
  *out = Self(self).GetLocalRotation();
}

void Transform_CUSTOM_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value) {
  Self(self).SetLocalRotation(*value);
}

void Transform_CUSTOM_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* out) { *out = Self(self).GetLocalScale(); }

void Transform_CUSTOM_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value) {
  Self(self).SetLocalScale(*value);
}

ScriptingObjectPtr Transform_Get_Custom_PropParentInternal(ScriptingObjectPtr self) {
  return WrapperOf(Self(self).GetParent());
}

void Transform_Set_Custom_PropParentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent) {
  Transform& transform = Self(self);
  transform.SetParent(ScriptingObjectToNativeOrNull<Transform>(parent), true);
}

void Transform_CUSTOM_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays) {
  Transform& transform = Self(self);
  transform.SetParent(ScriptingObjectToNativeOrNull<Transform>(parent), worldPositionStays);
}

void Transform_CUSTOM_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* out) {
  *out = Self(self).GetWorldToLocalMatrix();
}

void Transform_CUSTOM_INTERNAL_get_localToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* out) {
  Self(self).CalculateLocalToWorld(*out);
}

void Transform_CUSTOM_INTERNAL_CALL_LookAt(ScriptingObjectPtr self, const Vector3f* worldPosition, const Vector3f* worldUp) {
  Transform& transform = Self(self);
  Vector3f forward = *worldPosition - transform.GetPosition();
  Quaternionf rotation = Quaternionf::identity();
  if (!LookRotationToQuaternion(forward, *worldUp, rotation)) {
    // Too short or parallel to the up vector: turn the forward axis onto the direction by the shortest arc.
    const float length = Magnitude(forward);
    if (!(length > 1e-5f)) return;
    forward = forward / length;
    Matrix3x3f turn;
    turn.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward);
    Matrix3x3ToQuaternion(turn, rotation);
  }
  transform.SetRotationNormalized(rotation);
}

void Transform_CUSTOM_INTERNAL_CALL_TransformDirection(ScriptingObjectPtr self, const Vector3f* direction, Vector3f* out) {
  *out = Self(self).TransformDirection(*direction);
}

void Transform_CUSTOM_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* position, Vector3f* out) {
  *out = Self(self).TransformPoint(*position);
}

void Transform_CUSTOM_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* position,
                                                          Vector3f* out) {
  *out = Self(self).InverseTransformPoint(*position);
}

ScriptingObjectPtr Transform_Get_Custom_PropRoot(ScriptingObjectPtr self) { return WrapperOf(&Self(self).GetRoot()); }

int32_t Transform_Get_Custom_PropChildCount(ScriptingObjectPtr self) { return Self(self).GetChildCount(); }

void Transform_CUSTOM_DetachChildren(ScriptingObjectPtr self) {
  Transform& transform = Self(self);
  // A refused detach (the child is being destroyed, or this object is being activated) would leave the
  // same first child forever: the loop ends at the first child that stays.
  while (transform.GetChildCount() > 0) {
    Transform& child = transform.GetChild(0);
    child.SetParent(nullptr, true);
    if (transform.GetChildCount() > 0 && &transform.GetChild(0) == &child) break;
  }
}

void Transform_CUSTOM_SetAsFirstSibling(ScriptingObjectPtr self) { Self(self).SetSiblingIndex(0, true); }

void Transform_CUSTOM_SetAsLastSibling(ScriptingObjectPtr self) { Self(self).SetSiblingIndex(2147483647, true); }

void Transform_CUSTOM_SetSiblingIndex(ScriptingObjectPtr self, int32_t index) { Self(self).SetSiblingIndex(index, true); }

int32_t Transform_CUSTOM_GetSiblingIndex(ScriptingObjectPtr self) { return Self(self).GetSiblingIndex(); }

ScriptingObjectPtr Transform_CUSTOM_Find(ScriptingObjectPtr self, ScriptingStringPtr name) {
  Transform& transform = Self(self);
  const EngineString path = ScriptingStringToStdString(name);
  return WrapperOf(transform.FindDescendantByPath(path.c_str(), false));
}

bool Transform_CUSTOM_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent) {
  Transform& transform = Self(self);
  return transform.IsChildOf(*ScriptingObjectToNative<Transform>(parent));
}

ScriptingObjectPtr Transform_CUSTOM_GetChild(ScriptingObjectPtr self, int32_t index) {
  Transform& transform = Self(self);
  if (index < 0 || index >= transform.GetChildCount()) RaiseOrvexException("Transform child out of bounds");
  return WrapperOf(&transform.GetChild(index));
}

void RectTransform_CUSTOM_INTERNAL_get_rect(ScriptingObjectPtr self, Rectf* out) { *out = SelfRect(self).GetRect(); }

void RectTransform_CUSTOM_INTERNAL_get_anchorMin(ScriptingObjectPtr self, Vector2f* out) {
  *out = SelfRect(self).GetAnchorMin();
}

void RectTransform_CUSTOM_INTERNAL_set_anchorMin(ScriptingObjectPtr self, const Vector2f* value) {
  SelfRect(self).SetAnchorMin(*value);
}

void RectTransform_CUSTOM_INTERNAL_get_anchorMax(ScriptingObjectPtr self, Vector2f* out) {
  *out = SelfRect(self).GetAnchorMax();
}

void RectTransform_CUSTOM_INTERNAL_set_anchorMax(ScriptingObjectPtr self, const Vector2f* value) {
  SelfRect(self).SetAnchorMax(*value);
}

void RectTransform_CUSTOM_INTERNAL_get_anchoredPosition(ScriptingObjectPtr self, Vector2f* out) {
  *out = SelfRect(self).GetAnchoredPosition();
}

void RectTransform_CUSTOM_INTERNAL_set_anchoredPosition(ScriptingObjectPtr self, const Vector2f* value) {
  SelfRect(self).SetAnchoredPosition(*value);
}

void RectTransform_CUSTOM_INTERNAL_get_sizeDelta(ScriptingObjectPtr self, Vector2f* out) {
  *out = SelfRect(self).GetSizeDelta();
}

void RectTransform_CUSTOM_INTERNAL_set_sizeDelta(ScriptingObjectPtr self, const Vector2f* value) {
  SelfRect(self).SetSizeDelta(*value);
}

void RectTransform_CUSTOM_INTERNAL_get_pivot(ScriptingObjectPtr self, Vector2f* out) { *out = SelfRect(self).GetPivot(); }

void RectTransform_CUSTOM_INTERNAL_set_pivot(ScriptingObjectPtr self, const Vector2f* value) {
  SelfRect(self).SetPivot(*value);
}

// A write tells the transform's listeners, whose scripts may move the other properties or destroy the
// rect transform: each step reads what it changes just before it and finds the rect transform again, as
// the managed steps through the single properties did. A placement already in place (a layout rebuilt
// with nothing changed) writes nothing, so it takes none of those steps and answers false; otherwise
// the steps ran (whether or not a setter found its value stored) and the answer is true.
bool RectTransform_CUSTOM_INTERNAL_SetInsetAndSizeFromParentEdge(ScriptingObjectPtr self, int32_t edge, float inset, float size) {
  if (SelfRect(self).IsPlacedFromParentEdge(edge, inset, size)) return false;
  const RectTransform::EdgePlacement at = RectTransform::PlacementFromParentEdge(edge);
  Vector2f anchorMin = SelfRect(self).GetAnchorMin();
  anchorMin[at.axis] = at.anchor;
  SelfRect(self).SetAnchorMin(anchorMin);
  Vector2f anchorMax = SelfRect(self).GetAnchorMax();
  anchorMax[at.axis] = at.anchor;
  SelfRect(self).SetAnchorMax(anchorMax);
  Vector2f sizeDelta = SelfRect(self).GetSizeDelta();
  sizeDelta[at.axis] = size;
  SelfRect(self).SetSizeDelta(sizeDelta);
  Vector2f anchored = SelfRect(self).GetAnchoredPosition();
  anchored[at.axis] = RectTransform::AnchoredFromParentEdge(at, inset, size, SelfRect(self).GetPivot()[at.axis]);
  SelfRect(self).SetAnchoredPosition(anchored);
  return true;
}

namespace {

const InternalCallEntry kTransformCalls[] = {
#include "Runtime/Mono/Bindings/TransformBindings.inc"
};
// The managed RectTransform's static re-apply method with the transform's wrapper.
void SendReapplyDrivenProperties(RectTransform& transform) {
  if (GetScriptingManagerPtr() == nullptr) return;
  ScriptingMethodPtr method = GetCoreScriptingClasses().rectTransform_SendReapplyDrivenProperties;
  if (method == nullptr) return;
  ScriptingObjectPtr wrapper = GetScriptingWrapperForObject(&transform);
  if (wrapper == nullptr) return;
  ScriptingInvocation invocation(method);
  invocation.arguments.AddObject(wrapper);
  ScriptingExceptionPtr exception = nullptr;
  invocation.Invoke(&exception);
}

// Only the re-apply field is this unit's: the sprite renderer fills the other.
void ConnectRectTransformsToScripting() {
  RectTransformHooks hooks = GetRectTransformHooks();
  hooks.sendReapplyDrivenProperties = &SendReapplyDrivenProperties;
  SetRectTransformHooks(hooks);
}
void DisconnectRectTransformsFromScripting() {
  RectTransformHooks hooks = GetRectTransformHooks();
  hooks.sendReapplyDrivenProperties = nullptr;
  SetRectTransformHooks(hooks);
}

const InternalCallRegistrationUnit gTransformCalls(kTransformCalls, {&ConnectRectTransformsToScripting,
                                                                     &DisconnectRectTransformsFromScripting});

}  // namespace
