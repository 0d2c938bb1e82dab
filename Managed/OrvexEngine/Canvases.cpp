// The canvas's will-render event, the group's raycast filter, the canvas renderer's value forms and
// stream functions, and RectTransformUtility's questions. Value records cross to the engine by address,
// so each public member hands its argument to the internal call that takes it by reference and returns
// what the call wrote.
#include <algorithm>

#include "OrvexEngine.h"
#include "mscorlib/System/DelegateChain.h"
#include "TravikApi.h"
#include "vm/Exception.h"

namespace {

using WillRender = OrvexEngine_Canvas_WillRenderCanvases_o;

// Add and remove assign through the returned pointer, so it must refer to the class's static
// storage itself and not to a copy.
OrvexEngine_Canvas_StaticFields* CanvasStatics(TravikClass* canvasClass) {
  return static_cast<OrvexEngine_Canvas_StaticFields*>(canvasClass->staticFields);
}

// A delegate of another type than the event's is refused as a cast would be.
WillRender* CheckedCallback(System_Delegate_o* result, TravikClass* callbackClass) {
  // Null is let through because removing the last subscriber yields null, the empty state of the
  // event. Delegate types cannot be derived from, so comparing the class pointers for equality is
  // enough and no base classes need searching.
  if (result != nullptr && result->klass != callbackClass)
    travik::vm::Exception::RaiseInvalidCastException(
        travik::vm::Exception::FormatInvalidCastMessage(result->klass, callbackClass).c_str());
  // Only the static type changes here; the object was either null or of the right class by this
  // point.
  return reinterpret_cast<WillRender*>(result);
}

}  // namespace

// Combining builds a new delegate and leaves the old one unchanged, so a send already under way
// finishes with the list it started with. A subscriber added twice is called twice.
void OrvexEngine_Canvas_add_willRenderCanvases(TravikObject*, WillRender* value, const MethodInfo*) {
  OrvexEngine_Canvas_add_willRenderCanvases_ResolveUsages();
  auto* statics = CanvasStatics(OrvexEngine_Canvas_add_willRenderCanvases_use_canvasClass);
  // The field is assigned only after the check returns. If the check raises, the earlier
  // subscribers stay in place.
  statics->s_WillRenderCanvases =
      CheckedCallback(System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_WillRenderCanvases),
                                              reinterpret_cast<System_Delegate_o*>(value), nullptr),
                      OrvexEngine_Canvas_add_willRenderCanvases_use_callbackClass);
}

// Removal takes out the last matching entry only: from A, B, A, removing A leaves A, B. With no
// match the list stays as it was, and with the last entry gone the field becomes null, which the
// send function tests for.
void OrvexEngine_Canvas_remove_willRenderCanvases(TravikObject*, WillRender* value, const MethodInfo*) {
  OrvexEngine_Canvas_remove_willRenderCanvases_ResolveUsages();
  auto* statics = CanvasStatics(OrvexEngine_Canvas_remove_willRenderCanvases_use_canvasClass);
  statics->s_WillRenderCanvases =
      CheckedCallback(System_Delegate_Remove(nullptr, reinterpret_cast<System_Delegate_o*>(statics->s_WillRenderCanvases),
                                             reinterpret_cast<System_Delegate_o*>(value), nullptr),
                      OrvexEngine_Canvas_remove_willRenderCanvases_use_callbackClass);
}

// The engine calls this by name before the canvases update for rendering; a subscriber's exception ends
// the chain there and reaches the caller.
void OrvexEngine_Canvas_SendWillRenderCanvases(TravikObject*, const MethodInfo*) {
  OrvexEngine_Canvas_SendWillRenderCanvases_ResolveUsages();
  // The field is read once into a local, so the delegate tested for null is the one invoked even
  // if a subscriber changes the event during the call.
  if (WillRender* callback = CanvasStatics(OrvexEngine_Canvas_SendWillRenderCanvases_use_canvasClass)->s_WillRenderCanvases)
    OrvexEngine_Canvas_WillRenderCanvases_Invoke(callback, nullptr);
}

// This takes the same path as the engine's own call, at once and on the caller's thread, so an
// exception from a subscriber comes out of here too. The two nulls fill the unused object and
// method slots.
void OrvexEngine_Canvas_ForceUpdateCanvases(TravikObject*, const MethodInfo*) {
  OrvexEngine_Canvas_SendWillRenderCanvases(nullptr, nullptr);
}

// Subscribers run one after another within this call and receive no arguments. Entries without a
// method pointer are passed over.
void OrvexEngine_Canvas_WillRenderCanvases_Invoke(WillRender* self, const MethodInfo*) {
  classlib::ForEachInvocation(self, [](System_MulticastDelegate_o* entry) {
    if (entry->methodPointer != nullptr) classlib::CallEntry(entry);
  });
}

// The point and the camera are left unnamed because they play no part: the group gives the same
// answer for each location, namely whether it blocks raycasts.
bool OrvexEngine_CanvasGroup_IsRaycastLocationValid(OrvexEngine_CanvasGroup_o* self, OrvexEngine_Vector2_t,
                                                    OrvexEngine_Camera_o*, const MethodInfo*) {
  return OrvexEngine_CanvasGroup_get_blocksRaycasts(self, nullptr);
}

void OrvexEngine_CanvasRenderer_SetMaterial_Texture(OrvexEngine_CanvasRenderer_o* self, OrvexEngine_Material_o* material,
                                                    OrvexEngine_Texture_o* texture, const MethodInfo*) {
  // The renderer needs at least one material slot before slot 0 is written below. A count of 0
  // becomes 1, while a count of 3 stays 3, so existing slots are not dropped.
  OrvexEngine_CanvasRenderer_set_materialCount(
      self, std::max(1, OrvexEngine_CanvasRenderer_get_materialCount(self, nullptr)), nullptr);
  // Only slot 0 is replaced; materials in higher slots are not touched here.
  OrvexEngine_CanvasRenderer_SetMaterial(self, material, 0, nullptr);
  OrvexEngine_CanvasRenderer_SetTexture(self, texture, nullptr);
}

// The split takes two internal calls over the same vertex list: one for the per-vertex streams and
// one for the indices. The vertex list must therefore stay unchanged between them.
void OrvexEngine_CanvasRenderer_SplitUIVertexStreams(
    TravikObject*, System_Collections_Generic_List_1_OrvexEngine_UIVertex_o* verts,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* positions,
    System_Collections_Generic_List_1_OrvexEngine_Color32_o* colors,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv0S,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv1S,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* normals,
    System_Collections_Generic_List_1_OrvexEngine_Vector4_o* tangents,
    System_Collections_Generic_List_1_System_Int32_o* indicies, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_SplitUIVertexStreams_WithoutIndices(nullptr, verts, positions, colors, uv0S, uv1S, normals,
                                                                 tangents, nullptr);
  OrvexEngine_CanvasRenderer_SplitIndiciesStreamsInternal(nullptr, reinterpret_cast<TravikObject*>(verts),
                                                          reinterpret_cast<TravikObject*>(indicies), nullptr);
}

// The internal call takes plain object pointers, so after these casts the compiler can no longer
// tell one list from another. The argument order has to be kept by hand: positions, colors, uv0S,
// uv1S, normals, tangents.
void OrvexEngine_CanvasRenderer_SplitUIVertexStreams_WithoutIndices(
    TravikObject*, System_Collections_Generic_List_1_OrvexEngine_UIVertex_o* verts,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* positions,
    System_Collections_Generic_List_1_OrvexEngine_Color32_o* colors,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv0S,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv1S,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* normals,
    System_Collections_Generic_List_1_OrvexEngine_Vector4_o* tangents, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_SplitUIVertexStreamsInternal(
      nullptr, reinterpret_cast<TravikObject*>(verts), reinterpret_cast<TravikObject*>(positions),
      reinterpret_cast<TravikObject*>(colors), reinterpret_cast<TravikObject*>(uv0S), reinterpret_cast<TravikObject*>(uv1S),
      reinterpret_cast<TravikObject*>(normals), reinterpret_cast<TravikObject*>(tangents), nullptr);
}

// One internal call takes all eight lists here, where the split needs two calls. The order is that
// of the split with the indices added last, and the casts again remove any type check on it.
void OrvexEngine_CanvasRenderer_CreateUIVertexStream(
    TravikObject*, System_Collections_Generic_List_1_OrvexEngine_UIVertex_o* verts,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* positions,
    System_Collections_Generic_List_1_OrvexEngine_Color32_o* colors,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv0S,
    System_Collections_Generic_List_1_OrvexEngine_Vector2_o* uv1S,
    System_Collections_Generic_List_1_OrvexEngine_Vector3_o* normals,
    System_Collections_Generic_List_1_OrvexEngine_Vector4_o* tangents,
    System_Collections_Generic_List_1_System_Int32_o* indicies, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_CreateUIVertexStreamInternal(
      nullptr, reinterpret_cast<TravikObject*>(verts), reinterpret_cast<TravikObject*>(positions),
      reinterpret_cast<TravikObject*>(colors), reinterpret_cast<TravikObject*>(uv0S), reinterpret_cast<TravikObject*>(uv1S),
      reinterpret_cast<TravikObject*>(normals), reinterpret_cast<TravikObject*>(tangents),
      reinterpret_cast<TravikObject*>(indicies), nullptr);
}

// The address passed is that of the by-value parameter, so the internal call works on this
// function's copy of the color.
void OrvexEngine_CanvasRenderer_SetColor(OrvexEngine_CanvasRenderer_o* self, OrvexEngine_Color_t color, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_INTERNAL_CALL_SetColor(nullptr, self, &color, nullptr);
}

OrvexEngine_Color_t OrvexEngine_CanvasRenderer_GetColor(OrvexEngine_CanvasRenderer_o* self, const MethodInfo*) {
  OrvexEngine_Color_t value{};
  OrvexEngine_CanvasRenderer_INTERNAL_CALL_GetColor(nullptr, self, &value, nullptr);
  return value;
}

// The rectangle is passed by the address of a local copy that lives only until this function
// returns.
void OrvexEngine_CanvasRenderer_EnableRectClipping(OrvexEngine_CanvasRenderer_o* self, OrvexEngine_Rect_t rect,
                                                   const MethodInfo*) {
  OrvexEngine_CanvasRenderer_INTERNAL_CALL_EnableRectClipping(nullptr, self, &rect, nullptr);
}

// The camera is handed on as it came, null included, so the internal call decides what a missing
// camera means.
bool OrvexEngine_RectTransformUtility_RectangleContainsScreenPoint(TravikObject*, OrvexEngine_RectTransform_o* rect,
                                                                   OrvexEngine_Vector2_t screenPoint,
                                                                   OrvexEngine_Camera_o* cam, const MethodInfo*) {
  return OrvexEngine_RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint(nullptr, rect, &screenPoint, cam,
                                                                                      nullptr);
}

// The input point and the result are separate records, so the caller's point is left as it was.
// The result goes after the canvas in the argument list; both records have the same type, so
// swapping them would still compile.
OrvexEngine_Vector2_t OrvexEngine_RectTransformUtility_PixelAdjustPoint(TravikObject*, OrvexEngine_Vector2_t point,
                                                                        OrvexEngine_Transform_o* elementTransform,
                                                                        OrvexEngine_Canvas_o* canvas, const MethodInfo*) {
  OrvexEngine_Vector2_t value{};
  OrvexEngine_RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint(nullptr, &point, elementTransform, canvas, &value,
                                                                  nullptr);
  return value;
}

OrvexEngine_Rect_t OrvexEngine_RectTransformUtility_PixelAdjustRect(TravikObject*, OrvexEngine_RectTransform_o* rectTransform,
                                                                    OrvexEngine_Canvas_o* canvas, const MethodInfo*) {
  OrvexEngine_Rect_t value{};
  OrvexEngine_RectTransformUtility_INTERNAL_CALL_PixelAdjustRect(nullptr, rectTransform, canvas, &value, nullptr);
  return value;
}

// With a camera the engine builds the ray. Without one, screen coordinates are taken as world
// coordinates and the ray runs straight along z: the point (320, 240) gives the origin (320, 240,
// -100) and the direction (0, 0, 1).
OrvexEngine_Ray_t OrvexEngine_RectTransformUtility_ScreenPointToRay(TravikObject*, OrvexEngine_Camera_o* cam,
                                                                    OrvexEngine_Vector2_t screenPos, const MethodInfo*) {
  const OrvexEngine_Vector3_t point{screenPos.x, screenPos.y, 0.0f};
  // The engine's own conversion to bool decides here, not a bare pointer test, so a non-null
  // camera that converts to false also gets the fixed ray.
  if (OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(cam), nullptr))
    return OrvexEngine_Camera_ScreenPointToRay(cam, point, nullptr);
  // The origin is set 100 units back so that rectangles near z = 0 lie ahead of it. The rectangle
  // test below accepts only hits in front of the origin.
  return OrvexEngine_Ray_t{{point.x, point.y, point.z - 100.0f}, {0.0f, 0.0f, 1.0f}};
}

// Where the screen point's ray meets the rectangle's plane; a ray along the plane, or one that meets it
// only behind its origin, meets nothing and leaves the point at zero.
bool OrvexEngine_RectTransformUtility_ScreenPointToWorldPointInRectangle(TravikObject*, OrvexEngine_RectTransform_o* rect,
                                                                         OrvexEngine_Vector2_t screenPoint,
                                                                         OrvexEngine_Camera_o* cam,
                                                                         OrvexEngine_Vector3_t* worldPoint, const MethodInfo*) {
  *worldPoint = OrvexEngine_Vector3_t{0.0f, 0.0f, 0.0f};
  const OrvexEngine_Ray_t ray = OrvexEngine_RectTransformUtility_ScreenPointToRay(nullptr, cam, screenPoint, nullptr);
  // A null rectangle raises, whereas a miss returns false. The output has already been zeroed by
  // then, and a null camera is allowed.
  if (rect == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  auto* transform = reinterpret_cast<OrvexEngine_Transform_o*>(rect);
  // The plane's normal is the rectangle's local backward axis turned into world space; for an
  // unrotated rectangle it is (0, 0, -1).
  OrvexEngine_Vector3_t normal = OrvexEngine_Quaternion_op_Multiply_Point(
      nullptr, OrvexEngine_Transform_get_rotation(transform, nullptr), OrvexEngine_Vector3_t{0.0f, 0.0f, -1.0f}, nullptr);
  normal = OrvexEngine_Vector3_get_normalized(&normal, nullptr);
  // The plane is held as dot(normal, p) + distance = 0, and this picks the distance that makes the
  // rectangle's position satisfy it. An unrotated rectangle at z = 50 gives 50.
  const float distance = -OrvexEngine_Vector3_Dot(nullptr, normal, OrvexEngine_Transform_get_position(transform, nullptr), nullptr);
  const float denominator = OrvexEngine_Vector3_Dot(nullptr, ray.m_Direction, normal, nullptr);
  // The denominator nears zero as the ray becomes parallel to the plane, so this test has to come
  // before the division.
  if (OrvexEngine_Mathf_Approximately(nullptr, denominator, 0.0f, nullptr)) return false;
  // This solves the plane equation for the length along the ray. With the origin at z = -100, the
  // direction (0, 0, 1) and an unrotated rectangle at z = 50, the denominator is -1 and enter is
  // (-100 - 50) / -1 = 150, which puts the hit at z = 50.
  const float enter = (-OrvexEngine_Vector3_Dot(nullptr, ray.m_Origin, normal, nullptr) - distance) / denominator;
  // Written as a negation so that a NaN is refused as well, since each comparison with NaN is
  // false. A hit exactly at the origin, with enter at 0, also counts as a miss.
  if (!(enter > 0.0f)) return false;
  *worldPoint = OrvexEngine_Vector3_t{ray.m_Origin.x + ray.m_Direction.x * enter, ray.m_Origin.y + ray.m_Direction.y * enter,
                                      ray.m_Origin.z + ray.m_Direction.z * enter};
  return true;
}

// This adds one step to the world-point function and shares its rules: a miss returns false and
// leaves the point at zero, and a null rectangle raises. True means that the plane was hit, not
// that the point lies inside the rectangle's edges.
bool OrvexEngine_RectTransformUtility_ScreenPointToLocalPointInRectangle(TravikObject*, OrvexEngine_RectTransform_o* rect,
                                                                         OrvexEngine_Vector2_t screenPoint,
                                                                         OrvexEngine_Camera_o* cam,
                                                                         OrvexEngine_Vector2_t* localPoint, const MethodInfo*) {
  *localPoint = OrvexEngine_Vector2_t{0.0f, 0.0f};
  OrvexEngine_Vector3_t world{};
  if (!OrvexEngine_RectTransformUtility_ScreenPointToWorldPointInRectangle(nullptr, rect, screenPoint, cam, &world, nullptr))
    return false;
  // The hit is moved into the rectangle's own space, where x and y are the position on its
  // surface. The z value is dropped because the plane was built across the local z axis. The
  // rectangle cannot be null here, as the call above would have raised.
  const OrvexEngine_Vector3_t local =
      OrvexEngine_Transform_InverseTransformPoint(reinterpret_cast<OrvexEngine_Transform_o*>(rect), world, nullptr);
  *localPoint = OrvexEngine_Vector2_t{local.x, local.y};
  return true;
}

// Swaps the two components, so (3, 7) becomes (7, 3). Applying it twice gives the input back.
OrvexEngine_Vector2_t OrvexEngine_RectTransformUtility_GetTransposed(TravikObject*, OrvexEngine_Vector2_t input, const MethodInfo*) {
  return OrvexEngine_Vector2_t{input.y, input.x};
}

namespace {

// This uses the engine's conversion to bool, as the camera test above does, and accepts a null
// pointer, so callers need no null test of their own.
bool IsLive(OrvexEngine_RectTransform_o* rect) {
  return OrvexEngine_Object_op_Implicit(nullptr, reinterpret_cast<OrvexEngine_Object_o*>(rect), nullptr);
}

// Axis 0 selects x and each other value selects y. The result is a reference into the vector, so
// callers can assign through it, and the vector must outlive its use.
float& Component(OrvexEngine_Vector2_t& v, int32_t axis) { return axis == 0 ? v.x : v.y; }

// Each live rectangle among the children, the count read again before each step as a child's flip may
// change the hierarchy.
template <class Flip>
void ForEachRectChild(OrvexEngine_RectTransform_o* rect, TravikClass* rectTransformClass, Flip&& flip) {
  auto* transform = reinterpret_cast<OrvexEngine_Transform_o*>(rect);
  for (int32_t i = 0; i < OrvexEngine_Transform_get_childCount(transform, nullptr); ++i) {
    OrvexEngine_Transform_o* child = OrvexEngine_Transform_GetChild(transform, i, nullptr);
    auto* childRect = reinterpret_cast<OrvexEngine_RectTransform_o*>(child);
    // The null test comes first because the class lookup needs an object. The class must match
    // exactly; a child of another class is skipped together with everything below it, since the
    // descent happens only inside flip.
    if (child != nullptr && travik_object_get_class(reinterpret_cast<TravikObject*>(child)) == rectTransformClass &&
        IsLive(childRect))
      flip(childRect);
  }
}

}  // namespace

// Mirrors a rectangle along one axis: the pivot, then the position and the anchors. Apart from
// rounding, a second call with the same arguments restores the layout.
void OrvexEngine_RectTransformUtility_FlipLayoutOnAxis(TravikObject*, OrvexEngine_RectTransform_o* rect, int32_t axis,
                                                       bool keepPositioning, bool recursive, const MethodInfo*) {
  OrvexEngine_RectTransformUtility_FlipLayoutOnAxis_ResolveUsages();
  // A null rectangle, or one that no longer converts to true, is ignored without an error.
  if (!IsLive(rect)) return;
  if (recursive)
    ForEachRectChild(rect, OrvexEngine_RectTransformUtility_FlipLayoutOnAxis_use_rectTransformClass,
                     [axis](OrvexEngine_RectTransform_o* child) {
                       // Children are flipped with keepPositioning off whatever the caller asked
                       // for, because they must move to their mirrored places inside the parent.
                       // The flag protects only the rectangle the caller passed.
                       OrvexEngine_RectTransformUtility_FlipLayoutOnAxis(nullptr, child, axis, false, true, nullptr);
                     });
  OrvexEngine_Vector2_t pivot = OrvexEngine_RectTransform_get_pivot(rect, nullptr);
  // The pivot is a fraction of the size, so its mirror is one minus itself: 0.25 becomes 0.75 and
  // 0.5 stays put. The other axis keeps its value.
  Component(pivot, axis) = 1.0f - Component(pivot, axis);
  OrvexEngine_RectTransform_set_pivot(rect, pivot, nullptr);
  if (keepPositioning) return;
  OrvexEngine_Vector2_t position = OrvexEngine_RectTransform_get_anchoredPosition(rect, nullptr);
  // The offset from the anchors changes sign, so 30 becomes -30.
  Component(position, axis) = -Component(position, axis);
  OrvexEngine_RectTransform_set_anchoredPosition(rect, position, nullptr);
  OrvexEngine_Vector2_t anchorMin = OrvexEngine_RectTransform_get_anchorMin(rect, nullptr);
  OrvexEngine_Vector2_t anchorMax = OrvexEngine_RectTransform_get_anchorMax(rect, nullptr);
  // The old minimum is saved because the next line overwrites it while the new maximum still
  // depends on it. Anchors from 0.1 to 0.4 become 0.6 to 0.9; crossing the two ends over keeps the
  // minimum below the maximum.
  const float oldMin = Component(anchorMin, axis);
  Component(anchorMin, axis) = 1.0f - Component(anchorMax, axis);
  Component(anchorMax, axis) = 1.0f - oldMin;
  OrvexEngine_RectTransform_set_anchorMin(rect, anchorMin, nullptr);
  OrvexEngine_RectTransform_set_anchorMax(rect, anchorMax, nullptr);
}

// Exchanges the horizontal and vertical layout by swapping x and y in each property. It follows
// the order of FlipLayoutOnAxis: liveness test, children, then the rectangle itself.
void OrvexEngine_RectTransformUtility_FlipLayoutAxes(TravikObject*, OrvexEngine_RectTransform_o* rect, bool keepPositioning,
                                                     bool recursive, const MethodInfo*) {
  OrvexEngine_RectTransformUtility_FlipLayoutAxes_ResolveUsages();
  if (!IsLive(rect)) return;
  if (recursive)
    ForEachRectChild(rect, OrvexEngine_RectTransformUtility_FlipLayoutAxes_use_rectTransformClass,
                     [](OrvexEngine_RectTransform_o* child) {
                       // As in the single-axis flip, children are repositioned even when the
                       // caller keeps the outer rectangle in place.
                       OrvexEngine_RectTransformUtility_FlipLayoutAxes(nullptr, child, false, true, nullptr);
                     });
  auto transposed = [](OrvexEngine_Vector2_t v) { return OrvexEngine_RectTransformUtility_GetTransposed(nullptr, v, nullptr); };
  OrvexEngine_RectTransform_set_pivot(rect, transposed(OrvexEngine_RectTransform_get_pivot(rect, nullptr)), nullptr);
  // The size is swapped even when positioning is kept, so a sizeDelta of (200, 50) becomes (50,
  // 200). Only the position and the anchors depend on the flag.
  OrvexEngine_RectTransform_set_sizeDelta(rect, transposed(OrvexEngine_RectTransform_get_sizeDelta(rect, nullptr)), nullptr);
  if (keepPositioning) return;
  OrvexEngine_RectTransform_set_anchoredPosition(rect, transposed(OrvexEngine_RectTransform_get_anchoredPosition(rect, nullptr)),
                                                 nullptr);
  // Both anchors swap their components in the same way, so a minimum that was below its maximum on
  // each axis stays so, and neither needs the other's old value.
  OrvexEngine_RectTransform_set_anchorMin(rect, transposed(OrvexEngine_RectTransform_get_anchorMin(rect, nullptr)), nullptr);
  OrvexEngine_RectTransform_set_anchorMax(rect, transposed(OrvexEngine_RectTransform_get_anchorMax(rect, nullptr)), nullptr);
}
