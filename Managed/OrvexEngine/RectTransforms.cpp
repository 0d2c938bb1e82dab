// RectTransform's value properties, its corner and edge geometry, and the callback through which the
// engine has scripts re-apply the properties they drive. The geometry reads every property through its
// internal call at the point of use, after the store before it, as each store may move the others.
#include "OrvexEngine.h"
#include "mscorlib/System/DelegateChain.h"
#include "TravikApi.h"
#include "ValueHelpers.h"
#include "vm/Exception.h"

namespace {

using ReapplyCallback = OrvexEngine_RectTransform_ReapplyDrivenProperties_o;
using Vector2 = OrvexEngine_Vector2_t;

// The static storage is untyped and the cast is unchecked, so the class passed in must be the rect
// transform class itself.
OrvexEngine_RectTransform_StaticFields* RectTransformStatics(TravikClass* rectTransformClass) {
  return static_cast<OrvexEngine_RectTransform_StaticFields*>(rectTransformClass->staticFields);
}

// Combine and Remove return the base delegate type, so the class is checked before the result is
// stored as a callback. Null passes, as it is what remains when the last handler is removed. On a
// mismatch the exception comes before the caller's assignment, and the static keeps its former
// value.
ReapplyCallback* CheckedCallback(System_Delegate_o* result, TravikClass* callbackClass) {
  if (result != nullptr && result->klass != callbackClass)
    travik::vm::Exception::RaiseInvalidCastException(
        travik::vm::Exception::FormatInvalidCastMessage(result->klass, callbackClass).c_str());
  return reinterpret_cast<ReapplyCallback*>(result);
}

Vector2 Add2(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
Vector2 Sub2(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
Vector2 Scale2(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
// Gives the share of the size that lies between the pivot and the far edges: a pivot of (0.25,
// 0.5) gives (0.75, 0.5).
Vector2 OneMinus(Vector2 a) { return {1.0f - a.x, 1.0f - a.y}; }

// Takes the vector by reference because it writes in place, whereas AxisOf reads from its own
// copy. Both leave the handling of the axis index to Vector2's indexer.
void SetAxis(Vector2& v, int32_t axis, float value) { OrvexEngine_Vector2_set_Item(&v, axis, value, nullptr); }
float AxisOf(Vector2 v, int32_t axis) { return OrvexEngine_Vector2_get_Item(&v, axis, nullptr); }

// Null counts as too short. Longer arrays are accepted, and the corner methods leave the elements
// after the fourth alone.
bool HasFourCorners(TravikArray* corners) { return corners != nullptr && corners->length >= 4; }

}  // namespace

// The engine writes the rect through the pointer; the local starts at zero, so the value is
// defined before that call.
OrvexEngine_Rect_t OrvexEngine_RectTransform_get_rect(OrvexEngine_RectTransform_o* self, const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_RectTransform_INTERNAL_get_rect(self, &value, nullptr);
  return value;
}

// Generates a getter and setter that pass a Vector2 by address to the matching internal calls. The
// name is pasted into both, so it must spell the internal call's suffix exactly. The setter hands
// over the address of its own parameter, which lives only until the call returns.
#define ORVEX_RECT_VECTOR_PROPERTY(name)                                                                                 \
  Vector2 OrvexEngine_RectTransform_get_##name(OrvexEngine_RectTransform_o* self, const MethodInfo*) {                 \
    Vector2 value{};                                                                                                     \
    OrvexEngine_RectTransform_INTERNAL_get_##name(self, &value, nullptr);                                                \
    return value;                                                                                                        \
  }                                                                                                                      \
  void OrvexEngine_RectTransform_set_##name(OrvexEngine_RectTransform_o* self, Vector2 value, const MethodInfo*) {     \
    OrvexEngine_RectTransform_INTERNAL_set_##name(self, &value, nullptr);                                                \
  }
ORVEX_RECT_VECTOR_PROPERTY(anchorMin)
ORVEX_RECT_VECTOR_PROPERTY(anchorMax)
ORVEX_RECT_VECTOR_PROPERTY(anchoredPosition)
ORVEX_RECT_VECTOR_PROPERTY(sizeDelta)
ORVEX_RECT_VECTOR_PROPERTY(pivot)
#undef ORVEX_RECT_VECTOR_PROPERTY

void OrvexEngine_RectTransform_add_reapplyDrivenProperties(TravikObject*, ReapplyCallback* value, const MethodInfo*) {
  // Must run before the class pointers used below are read.
  OrvexEngine_RectTransform_add_reapplyDrivenProperties_ResolveUsages();
  auto* statics = RectTransformStatics(OrvexEngine_RectTransform_add_reapplyDrivenProperties_use_rectTransformClass);
  // Combine returns the joined delegate, so the result has to be written back or the new handler
  // is lost. The callback is one static shared by all rect transforms; handlers tell them apart by
  // the argument they receive.
  statics->s_ReapplyDrivenProperties =
      CheckedCallback(System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_ReapplyDrivenProperties),
                                              reinterpret_cast<System_Delegate_o*>(value), nullptr),
                      OrvexEngine_RectTransform_add_reapplyDrivenProperties_use_callbackClass);
}

void OrvexEngine_RectTransform_remove_reapplyDrivenProperties(TravikObject*, ReapplyCallback* value, const MethodInfo*) {
  OrvexEngine_RectTransform_remove_reapplyDrivenProperties_ResolveUsages();
  auto* statics = RectTransformStatics(OrvexEngine_RectTransform_remove_reapplyDrivenProperties_use_rectTransformClass);
  // Removing the last handler stores null, which SendReapplyDrivenProperties takes as nothing to
  // call.
  statics->s_ReapplyDrivenProperties =
      CheckedCallback(System_Delegate_Remove(nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_ReapplyDrivenProperties),
                                             reinterpret_cast<System_Delegate_o*>(value), nullptr),
                      OrvexEngine_RectTransform_remove_reapplyDrivenProperties_use_callbackClass);
}

void OrvexEngine_RectTransform_SendReapplyDrivenProperties(TravikObject*, OrvexEngine_RectTransform_o* driven, const MethodInfo*) {
  OrvexEngine_RectTransform_SendReapplyDrivenProperties_ResolveUsages();
  // The static is read once into a local, so a handler that adds or removes callbacks while
  // running does not change which delegate is being invoked.
  if (ReapplyCallback* callback = RectTransformStatics(OrvexEngine_RectTransform_SendReapplyDrivenProperties_use_rectTransformClass)->s_ReapplyDrivenProperties)
    OrvexEngine_RectTransform_ReapplyDrivenProperties_Invoke(callback, driven, nullptr);
}

void OrvexEngine_RectTransform_ReapplyDrivenProperties_Invoke(ReapplyCallback* self, OrvexEngine_RectTransform_o* driven, const MethodInfo*) {
  // Walks the invocation list, so every handler joined by Combine gets the same driven transform.
  classlib::ForEachInvocation(self, [driven](System_MulticastDelegate_o* entry) {
    // An entry without a method pointer has nothing to call and is skipped, while the rest still
    // run.
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry, driven);
  });
}

void OrvexEngine_RectTransform_GetLocalCorners(OrvexEngine_RectTransform_o* self, TravikArray* fourCornersArray, const MethodInfo*) {
  // The check comes before any write, so an array that is too short is left unchanged and the
  // caller sees only the logged error.
  if (!HasFourCorners(fourCornersArray)) {
    OrvexEngine_RectTransform_GetLocalCorners_ResolveUsages();
    OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_RectTransform_GetLocalCorners_use_tooShort), nullptr);
    return;
  }
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(self, nullptr);
  auto* corners = static_cast<OrvexEngine_Vector3_t*>(TravikArrayElements(fourCornersArray));
  // With x -50, y -25, width 100 and height 50, right is 50 and top is 25. A negative size is not
  // reordered, so right or top can then be the smaller edge.
  const float x = r.m_XMin, y = r.m_YMin, right = r.m_XMin + r.m_Width, top = r.m_YMin + r.m_Height;
  // The order is bottom left, top left, top right, bottom right, and callers index by it. For the
  // numbers above that is (-50, -25), (-50, 25), (50, 25), (50, -25), with z 0.
  corners[0] = {x, y, 0.0f};
  corners[1] = {x, top, 0.0f};
  corners[2] = {right, top, 0.0f};
  corners[3] = {right, y, 0.0f};
}

void OrvexEngine_RectTransform_GetWorldCorners(OrvexEngine_RectTransform_o* self, TravikArray* fourCornersArray, const MethodInfo*) {
  // Checked here as well, although GetLocalCorners has the same test: that method returns nothing
  // to show it gave up, and the loop below would then run over a null or short array.
  if (!HasFourCorners(fourCornersArray)) {
    OrvexEngine_RectTransform_GetWorldCorners_ResolveUsages();
    OrvexEngine_Debug_LogError(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_RectTransform_GetWorldCorners_use_tooShort), nullptr);
    return;
  }
  // The caller's array serves as the working buffer: it holds local corners first and is then
  // converted in place.
  OrvexEngine_RectTransform_GetLocalCorners(self, fourCornersArray, nullptr);
  OrvexEngine_Transform_o* transform = OrvexEngine_Component_get_transform(self, nullptr);
  if (transform == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  auto* corners = static_cast<OrvexEngine_Vector3_t*>(TravikArrayElements(fourCornersArray));
  // Each corner depends only on its own old value, so overwriting as the loop goes is fine. The
  // corner order is kept.
  for (int i = 0; i < 4; ++i) corners[i] = OrvexEngine_Transform_TransformPoint(transform, corners[i], nullptr);
}

// The lower left corner relative to the anchors: the position less the pivot's share of the size.
// Position (10, 20), size (100, 50) and pivot (0.5, 0.5) give (-40, -5).
Vector2 OrvexEngine_RectTransform_get_offsetMin(OrvexEngine_RectTransform_o* self, const MethodInfo*) {
  const Vector2 anchored = OrvexEngine_RectTransform_get_anchoredPosition(self, nullptr);
  const Vector2 size = OrvexEngine_RectTransform_get_sizeDelta(self, nullptr);
  return Sub2(anchored, Scale2(size, OrvexEngine_RectTransform_get_pivot(self, nullptr)));
}

// Moves the lower left corner and keeps the upper right one. From the numbers above, value (-20,
// -5) makes offset (20, 0), size (80, 50) and position (20, 20). The minimum is then 20 - 40 =
// -20, and the maximum is still 20 + 40 = 60.
void OrvexEngine_RectTransform_set_offsetMin(OrvexEngine_RectTransform_o* self, Vector2 value, const MethodInfo*) {
  const Vector2 anchored = OrvexEngine_RectTransform_get_anchoredPosition(self, nullptr);
  const Vector2 size = OrvexEngine_RectTransform_get_sizeDelta(self, nullptr);
  const Vector2 offset = Sub2(value, Sub2(anchored, Scale2(size, OrvexEngine_RectTransform_get_pivot(self, nullptr))));
  // Subtracted, because moving the minimum towards the maximum shrinks the rect.
  OrvexEngine_RectTransform_set_sizeDelta(self, Sub2(OrvexEngine_RectTransform_get_sizeDelta(self, nullptr), offset), nullptr);
  // The maximum is position + size * (1 - pivot). With the size down by offset, the position must
  // rise by offset * (1 - pivot) to hold it still.
  const Vector2 moved = Add2(OrvexEngine_RectTransform_get_anchoredPosition(self, nullptr),
                            Scale2(offset, OneMinus(OrvexEngine_RectTransform_get_pivot(self, nullptr))));
  OrvexEngine_RectTransform_set_anchoredPosition(self, moved, nullptr);
}

// The upper right counterpart of offsetMin, using the share of the size beyond the pivot: the same
// numbers give (60, 45).
Vector2 OrvexEngine_RectTransform_get_offsetMax(OrvexEngine_RectTransform_o* self, const MethodInfo*) {
  const Vector2 anchored = OrvexEngine_RectTransform_get_anchoredPosition(self, nullptr);
  const Vector2 size = OrvexEngine_RectTransform_get_sizeDelta(self, nullptr);
  return Add2(anchored, Scale2(size, OneMinus(OrvexEngine_RectTransform_get_pivot(self, nullptr))));
}

// Moves the upper right corner and keeps the lower left one. From (60, 45), value (80, 45) makes
// offset (20, 0), size (120, 50) and position (20, 20), so the minimum stays at 20 - 60 = -40.
void OrvexEngine_RectTransform_set_offsetMax(OrvexEngine_RectTransform_o* self, Vector2 value, const MethodInfo*) {
  const Vector2 anchored = OrvexEngine_RectTransform_get_anchoredPosition(self, nullptr);
  const Vector2 size = OrvexEngine_RectTransform_get_sizeDelta(self, nullptr);
  const Vector2 offset = Sub2(value, Add2(anchored, Scale2(size, OneMinus(OrvexEngine_RectTransform_get_pivot(self, nullptr)))));
  OrvexEngine_RectTransform_set_sizeDelta(self, Add2(OrvexEngine_RectTransform_get_sizeDelta(self, nullptr), offset), nullptr);
  // Here the weight is the pivot itself, since the minimum is position - size * pivot. With a
  // pivot of 0 the position does not move at all.
  const Vector2 moved = Add2(OrvexEngine_RectTransform_get_anchoredPosition(self, nullptr),
                            Scale2(offset, OrvexEngine_RectTransform_get_pivot(self, nullptr)));
  OrvexEngine_RectTransform_set_anchoredPosition(self, moved, nullptr);
}

// Edges 0 left, 1 right, 2 top, 3 bottom: top and bottom place the vertical axis, right and top anchor
// at the far side. One native call in place of nine property calls: layout groups place every child
// through it.
void OrvexEngine_RectTransform_SetInsetAndSizeFromParentEdge(OrvexEngine_RectTransform_o* self, int32_t edge, float inset,
                                                             float size, const MethodInfo*) {
  OrvexEngine_RectTransform_INTERNAL_SetInsetAndSizeFromParentEdge(self, edge, inset, size, nullptr);
}

// The actual size is sizeDelta plus the part of the parent that the anchors span, so this solves
// for sizeDelta. With a parent width of 400, anchors at 0.25 and 0.75 and a wanted size of 300, it
// is 300 - 400 * 0.5 = 100. When the anchors coincide, sizeDelta is the size itself.
void OrvexEngine_RectTransform_SetSizeWithCurrentAnchors(OrvexEngine_RectTransform_o* self, int32_t axis, float size,
                                                         const MethodInfo*) {
  const Vector2 parentSize = OrvexEngine_RectTransform_GetParentSize(self, nullptr);
  // The whole vector is read so that the other axis is written back with its present value.
  Vector2 sizeDelta = OrvexEngine_RectTransform_get_sizeDelta(self, nullptr);
  const float span = AxisOf(OrvexEngine_RectTransform_get_anchorMax(self, nullptr), axis) -
                     AxisOf(OrvexEngine_RectTransform_get_anchorMin(self, nullptr), axis);
  SetAxis(sizeDelta, axis, size - AxisOf(parentSize, axis) * span);
  OrvexEngine_RectTransform_set_sizeDelta(self, sizeDelta, nullptr);
}

// A parent counts when it is a live rect transform; a plain transform or none gives (0, 0).
Vector2 OrvexEngine_RectTransform_GetParentSize(OrvexEngine_RectTransform_o* self, const MethodInfo*) {
  OrvexEngine_RectTransform_GetParentSize_ResolveUsages();
  OrvexEngine_Transform_o* parent = OrvexEngine_Transform_get_parentInternal(self, nullptr);
  // The null test has to come first, as the next one reads the class. The class must match
  // exactly, and that match is what permits the cast below. With the (0, 0) result,
  // SetSizeWithCurrentAnchors stores the wanted size as sizeDelta whatever the anchors are.
  if (parent == nullptr || parent->klass != OrvexEngine_RectTransform_GetParentSize_use_rectTransformClass ||
      !OrvexEngine_Object_op_Implicit(nullptr, parent, nullptr))
    return Vector2{0.0f, 0.0f};
  // Uses the parent's computed rect and not its sizeDelta, which leaves out the part that comes
  // from the parent's own anchors.
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(reinterpret_cast<OrvexEngine_RectTransform_o*>(parent), nullptr);
  return Vector2{r.m_Width, r.m_Height};
}
