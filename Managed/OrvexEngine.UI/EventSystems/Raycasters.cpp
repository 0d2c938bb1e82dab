// The concrete raycasters: the graphic raycaster walks the graphics of its canvas under a pointer, front
// to back, less those facing away or behind a blocking physics object; the physics raycaster casts a 3D
// ray from its camera and lists the hits nearest first, the 2D one in the order the engine gives.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "EventSystems/Dispatch.h"
#include "UI/GraphicSupport.h"
#include "vm/Runtime.h"

using namespace orvex_engine::ui;

namespace {

using Result = OrvexEngine_EventSystems_RaycastResult_t;
using ResultList = System_Collections_Generic_List_1_OrvexEngine_EventSystems_RaycastResult_o;
using Pointer = OrvexEngine_EventSystems_PointerEventData_o;
using GraphicRaycaster = OrvexEngine_EventSystems_GraphicRaycaster_o;
using PhysicsRaycaster = OrvexEngine_EventSystems_PhysicsRaycaster_o;
using GraphicList = System_Collections_Generic_List_1_OrvexEngine_UI_Graphic_o;
using Vector3 = OrvexEngine_Vector3_t;

// Returned for both priorities when the canvas is not an alive overlay one. No int32 is smaller,
// so an overlay canvas's own order compares at or above it.
constexpr int32_t kSmallestInt = std::numeric_limits<int32_t>::min();
// The render modes that get special handling here. Any other mode goes through the
// canvas-camera-or-main-camera path of get_eventCamera.
enum { kOverlay = 0, kCamera = 1 };
// The settings of m_BlockingObjects. They are compared for equality and not tested as bits, so a
// value outside these four casts no blocking ray at all.
enum { kBlockNone = 0, kBlockTwoD = 1, kBlockThreeD = 2, kBlockAll = 3 };

// Appends, doubling the item array (at least 4 items) when it is full; the index is the count before.
void Append(ResultList* list, Result hit) {
  // A list without an item array counts as capacity 0, so its first append takes the growing path
  // below.
  const int32_t capacity = list->_items != nullptr ? static_cast<int32_t>(list->_items->length) : 0;
  if (list->_size == capacity) {
    // The element class comes from the list's own generic argument, so the new array has the item
    // type that the list's runtime class declares.
    TravikClass* element = travik_class_from_type(list->klass->genericClass->context.classInstantiation->arguments[0]);
    // The capacity runs 0, 4, 8, 16: the first hit allocates four places, the fifth doubles them
    // to eight.
    TravikArray* grown = travik_array_new(element, capacity == 0 ? 4 : capacity * 2);
    for (int32_t i = 0; i < list->_size; ++i)
      static_cast<Result*>(TravikArrayElements(grown))[i] = static_cast<Result*>(TravikArrayElements(list->_items))[i];
    // The swap waits until the copy is done, because the loop still reads the old array through
    // this field.
    list->_items = grown;
  }
  // The list is not cleared by the raycasters, so the index counts on from whatever it already
  // holds. With three results present, the next one gets index 3. The hit was passed by value, so
  // the caller's own copy is not touched.
  hit.index = static_cast<float>(list->_size);
  static_cast<Result*>(TravikArrayElements(list->_items))[list->_size++] = hit;
  // Managed enumerators compare this version to notice that a list changed under them, so a direct
  // write to the fields has to raise it as well.
  ++list->_version;
}

float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Sub(Vector3 a, Vector3 b) { return Vector3{a.x - b.x, a.y - b.y, a.z - b.z}; }
// Turns the unit z axis by the transform's rotation. An unrotated transform gives (0, 0, 1), the
// same direction that the graphic raycaster takes as its reference when it has no camera.
Vector3 Forward(OrvexEngine_Transform_o* t) {
  return OrvexEngine_Quaternion_op_Multiply_Point(nullptr, OrvexEngine_Transform_get_rotation(t, nullptr), Vector3{0.0f, 0.0f, 1.0f}, nullptr);
}

OrvexEngine_Transform_o* TransformOf(TravikObject* component) {
  return OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(component), nullptr);
}

}  // namespace

// --- PhysicsRaycaster -------------------------------------------------------------------------------

void OrvexEngine_EventSystems_PhysicsRaycaster_ctor(PhysicsRaycaster* self, const MethodInfo*) {
  // All bits set lets every layer through, so until a mask is assigned the final mask is just the
  // camera's culling mask.
  Checked(self)->m_EventMask.m_Mask = -1;
  OrvexEngine_EventSystems_BaseRaycaster_ctor(self, nullptr);
}

// The camera of the same object, cached once found; else the main camera, which is not cached.
OrvexEngine_Camera_o* OrvexEngine_EventSystems_PhysicsRaycaster_get_eventCamera(PhysicsRaycaster* self, const MethodInfo*) {
  OrvexEngine_EventSystems_PhysicsRaycaster_get_eventCamera_ResolveUsages();
  // A cached camera that is no longer alive is looked up again. The result is stored even when
  // nothing is found, so the lookup repeats on the next call.
  if (!Alive(Checked(self)->m_EventCamera))
    self->m_EventCamera = reinterpret_cast<OrvexEngine_Camera_o*>(
        FirstComponent(GameObjectOf(self), OrvexEngine_EventSystems_PhysicsRaycaster_get_eventCamera_use_cameraClass));
  // While the object has no camera of its own the field stays null, so the main camera is asked
  // for on each call and a change of main camera takes effect at once.
  if (self->m_EventCamera != nullptr) return self->m_EventCamera;
  return OrvexEngine_Camera_get_main(nullptr, nullptr);
}

int32_t OrvexEngine_EventSystems_PhysicsRaycaster_get_depth(PhysicsRaycaster* self, const MethodInfo*) {
  OrvexEngine_Camera_o* camera = OrvexEngine_EventSystems_PhysicsRaycaster_get_eventCamera(self, nullptr);
  // The cast drops the fraction, so camera depths 1.2 and 1.9 both give 1. Without a camera the
  // result is 16777215.
  return Alive(camera) ? static_cast<int32_t>(OrvexEngine_Camera_get_depth(camera, nullptr)) : 0xFFFFFF;
}

int32_t OrvexEngine_EventSystems_PhysicsRaycaster_get_finalEventMask(PhysicsRaycaster* self, const MethodInfo*) {
  OrvexEngine_Camera_o* camera = OrvexEngine_EventSystems_PhysicsRaycaster_get_eventCamera(self, nullptr);
  // A layer has to be drawn by the camera and also be in the event mask: culling mask 0110 with
  // event mask 0011 leaves 0010. Without a camera the result is -1, which as a mask means all
  // layers.
  return Alive(camera) ? OrvexEngine_Camera_get_cullingMask(camera, nullptr) & self->m_EventMask.m_Mask : -1;
}

OrvexEngine_LayerMask_t OrvexEngine_EventSystems_PhysicsRaycaster_get_eventMask(PhysicsRaycaster* self, const MethodInfo*) { return Checked(self)->m_EventMask; }
void OrvexEngine_EventSystems_PhysicsRaycaster_set_eventMask(PhysicsRaycaster* self, OrvexEngine_LayerMask_t value, const MethodInfo*) {
  Checked(self)->m_EventMask = value;
}

// Builds one ray from the pointer position and turns each hit into a result. Nothing is appended
// when there is no live camera or when the cast gives no array.
void OrvexEngine_EventSystems_PhysicsRaycaster_Raycast(PhysicsRaycaster* self, Pointer* eventData, ResultList* resultAppendList, const MethodInfo*) {
  OrvexEngine_Camera_o* camera = OrvexEngine_EventSystems_PhysicsRaycaster_get_eventCamera(self, nullptr);
  if (!Alive(camera)) return;
  const OrvexEngine_Vector2_t position = Checked(eventData)->m_Position;
  const OrvexEngine_Ray_t ray = OrvexEngine_Camera_ScreenPointToRay(camera, Vector3{position.x, position.y, 0.0f}, nullptr);
  // The ray is as long as the camera's visible depth: near plane 0.3 and far plane 1000 give
  // 999.7.
  const float length = OrvexEngine_Camera_get_farClipPlane(camera, nullptr) - OrvexEngine_Camera_get_nearClipPlane(camera, nullptr);
  TravikArray* hits = OrvexEngine_Physics_RaycastAll_RayMask(
      nullptr, ray, length, OrvexEngine_EventSystems_PhysicsRaycaster_get_finalEventMask(self, nullptr), nullptr);
  if (hits == nullptr) return;
  auto* first = static_cast<OrvexEngine_RaycastHit_t*>(TravikArrayElements(hits));
  const int32_t count = static_cast<int32_t>(hits->length);
  // The sort works in place on the returned array and has to come before the loop, since Append
  // numbers the results in the order it gets them. Hits at equal distance keep the engine's order.
  if (count >= 2)
    std::stable_sort(first, first + count, [](const OrvexEngine_RaycastHit_t& a, const OrvexEngine_RaycastHit_t& b) { return a.m_Distance < b.m_Distance; });
  for (int32_t i = 0; i < count; ++i) {
    // Starting from zeros matters: depth, sortingLayer and sortingOrder are not set for 3D hits
    // and stay 0.
    Result r{};
    // The result names the collider's own game object, so for a body built from several child
    // colliders it is the child that was hit.
    r.m_GameObject = GameObjectOf(OrvexEngine_RaycastHit_get_collider(&first[i], nullptr));
    r.module = reinterpret_cast<OrvexEngine_EventSystems_BaseRaycaster_o*>(self);
    r.distance = first[i].m_Distance;
    r.worldPosition = first[i].m_Point;
    r.worldNormal = first[i].m_Normal;
    r.screenPosition = position;
    Append(Checked(resultAppendList), r);
  }
}

// --- GraphicRaycaster -------------------------------------------------------------------------------

void OrvexEngine_EventSystems_GraphicRaycaster_ctor(GraphicRaycaster* self, const MethodInfo*) {
  OrvexEngine_EventSystems_GraphicRaycaster_ctor_ResolveUsages();
  Checked(self)->m_IgnoreReversedGraphics = true;
  // Every layer may block, but the mask is read only once m_BlockingObjects is something other
  // than kBlockNone.
  self->m_BlockingMask.m_Mask = -1;
  // One list per raycaster, reused by each Raycast, which clears it before filling it. That saves
  // an allocation per cast.
  self->m_RaycastResults = reinterpret_cast<GraphicList*>(orvex_engine::NewList(OrvexEngine_EventSystems_GraphicRaycaster_ctor_use_graphicsClass));
  OrvexEngine_EventSystems_BaseRaycaster_ctor(self, nullptr);
}

void OrvexEngine_EventSystems_GraphicRaycaster_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_EventSystems_GraphicRaycaster_cctor_ResolveUsages();
  // A single working list shared by all graphic raycasters. Raycast_Graphics fills it and empties
  // it again within one call.
  static_cast<OrvexEngine_EventSystems_GraphicRaycaster_StaticFields*>(method->klass->staticFields)->s_SortedGraphics =
      reinterpret_cast<GraphicList*>(orvex_engine::NewList(OrvexEngine_EventSystems_GraphicRaycaster_cctor_use_graphicsClass));
}

OrvexEngine_Canvas_o* OrvexEngine_EventSystems_GraphicRaycaster_get_canvas(GraphicRaycaster* self, const MethodInfo*) {
  OrvexEngine_EventSystems_GraphicRaycaster_get_canvas_ResolveUsages();
  // The test is for null only, so a canvas once found is returned even when it is no longer alive.
  // The callers here therefore check Alive themselves. When none is found the field stays null and
  // the next call searches again.
  if (Checked(self)->m_Canvas != nullptr) return self->m_Canvas;
  self->m_Canvas = reinterpret_cast<OrvexEngine_Canvas_o*>(FirstComponent(GameObjectOf(self), OrvexEngine_EventSystems_GraphicRaycaster_get_canvas_use_canvasClass));
  return self->m_Canvas;
}

namespace {
// Going through get_canvas also fills m_Canvas. The two priority getters rely on this when they
// read the field directly after a true answer.
bool IsOverlay(GraphicRaycaster* self) {
  OrvexEngine_Canvas_o* canvas = OrvexEngine_EventSystems_GraphicRaycaster_get_canvas(self, nullptr);
  return Alive(canvas) && OrvexEngine_Canvas_get_renderMode(canvas, nullptr) == kOverlay;
}
}  // namespace

int32_t OrvexEngine_EventSystems_GraphicRaycaster_get_sortOrderPriority(GraphicRaycaster* self, const MethodInfo*) {
  // An overlay canvas with sorting order 5 gives 5; a canvas in another mode, or no canvas, gives
  // -2147483648.
  return IsOverlay(self) ? OrvexEngine_Canvas_get_sortingOrder(self->m_Canvas, nullptr) : kSmallestInt;
}
int32_t OrvexEngine_EventSystems_GraphicRaycaster_get_renderOrderPriority(GraphicRaycaster* self, const MethodInfo*) {
  return IsOverlay(self) ? OrvexEngine_Canvas_get_renderOrder(self->m_Canvas, nullptr) : kSmallestInt;
}
bool OrvexEngine_EventSystems_GraphicRaycaster_get_ignoreReversedGraphics(GraphicRaycaster* self, const MethodInfo*) { return Checked(self)->m_IgnoreReversedGraphics; }
void OrvexEngine_EventSystems_GraphicRaycaster_set_ignoreReversedGraphics(GraphicRaycaster* self, bool value, const MethodInfo*) {
  Checked(self)->m_IgnoreReversedGraphics = value;
}
int32_t OrvexEngine_EventSystems_GraphicRaycaster_get_blockingObjects(GraphicRaycaster* self, const MethodInfo*) { return Checked(self)->m_BlockingObjects; }
void OrvexEngine_EventSystems_GraphicRaycaster_set_blockingObjects(GraphicRaycaster* self, int32_t value, const MethodInfo*) { Checked(self)->m_BlockingObjects = value; }

// No camera for an overlay canvas, nor for a camera canvas without its camera; otherwise the canvas's
// camera or the main one.
OrvexEngine_Camera_o* OrvexEngine_EventSystems_GraphicRaycaster_get_eventCamera(GraphicRaycaster* self, const MethodInfo*) {
  OrvexEngine_Canvas_o* canvas = OrvexEngine_EventSystems_GraphicRaycaster_get_canvas(self, nullptr);
  if (!Alive(canvas)) return nullptr;
  const int32_t mode = OrvexEngine_Canvas_get_renderMode(canvas, nullptr);
  if (mode == kOverlay) return nullptr;
  OrvexEngine_Camera_o* camera = OrvexEngine_Canvas_get_worldCamera(canvas, nullptr);
  // Raycast goes on without a camera in this case: it checks the pointer against the screen size
  // and leaves the graphics at distance 0.
  if (mode == kCamera && !Alive(camera)) return nullptr;
  // A canvas in kCamera mode has a live camera by now, so the main camera is reached only in the
  // remaining modes.
  return Alive(camera) ? camera : OrvexEngine_Camera_get_main(nullptr, nullptr);
}

// The graphics of the canvas under the point, drawn and answering raycasts, greatest depth first.
void OrvexEngine_EventSystems_GraphicRaycaster_Raycast_Graphics(TravikObject*, OrvexEngine_Canvas_o* canvas, OrvexEngine_Camera_o* eventCamera,
                                                                OrvexEngine_Vector2_t pointerPosition, GraphicList* results, const MethodInfo*) {
  OrvexEngine_EventSystems_GraphicRaycaster_Raycast_Graphics_ResolveUsages();
  TravikClass* raycasterClass = OrvexEngine_EventSystems_GraphicRaycaster_Raycast_Graphics_use_raycasterClass;
  // The static constructor creates s_SortedGraphics, so it has to have run before the field is
  // read below.
  travik::vm::Runtime::RunStaticConstructor(raycasterClass);
  // The shared list is expected to be empty here, which the Clear at the end provides for the next
  // call. Two overlapping calls would mix their graphics.
  orvex_engine::ObjectList* sorted =
      orvex_engine::AsObjectList(static_cast<OrvexEngine_EventSystems_GraphicRaycaster_StaticFields*>(raycasterClass->staticFields)->s_SortedGraphics);
  auto* graphics = reinterpret_cast<OrvexEngine_UI_IndexedSet_1_System_Object_o*>(OrvexEngine_UI_GraphicRegistry_GetGraphicsForCanvas(nullptr, canvas, nullptr));
  // A canvas without a registered set counts as having no graphics, and the call then adds nothing
  // to results.
  const int32_t count = graphics != nullptr ? OrvexEngine_UI_IndexedSet_1_get_Count_System_Object(graphics, nullptr) : 0;
  for (int32_t i = 0; i < count; ++i) {
    auto* graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(OrvexEngine_UI_IndexedSet_1_get_Item_System_Object(graphics, i, nullptr));
    // The two plain property checks come first, so the geometry tests below run only for graphics
    // that could take the pointer. Depth -1 marks a graphic that is not drawn.
    if (OrvexEngine_UI_Graphic_get_depth(graphic, nullptr) == -1 || !OrvexEngine_UI_Graphic_get_raycastTarget(graphic, nullptr)) continue;
    if (!OrvexEngine_RectTransformUtility_RectangleContainsScreenPoint(nullptr, OrvexEngine_UI_Graphic_get_rectTransform(graphic, nullptr), pointerPosition,
                                                                       eventCamera, nullptr))
      continue;
    // The rectangle only narrows the choice; the graphic's own Raycast has the last word and can
    // still turn the point down.
    if (OrvexEngine_UI_Graphic_Raycast(graphic, pointerPosition, eventCamera, nullptr)) orvex_engine::Add(sorted, reinterpret_cast<TravikObject*>(graphic));
  }
  // Greatest depth first; equal depths keep the registry's order.
  auto** items = orvex_engine::Count(sorted) > 0 ? static_cast<TravikObject**>(TravikArrayElements(sorted->_items)) : nullptr;
  // With nothing collected the range is a null pointer plus 0, a valid empty range. Depths 3, 7, 7
  // come out as 7, 7, 3, with the two sevens in registry order.
  std::stable_sort(items, items + orvex_engine::Count(sorted), [](TravikObject* a, TravikObject* b) {
    return OrvexEngine_UI_Graphic_get_depth(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(a), nullptr) >
           OrvexEngine_UI_Graphic_get_depth(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(b), nullptr);
  });
  // Results are added behind what the list already holds, so the caller has to clear it first, as
  // Raycast does.
  orvex_engine::ObjectList* out = orvex_engine::AsObjectList(Checked(results));
  for (int32_t i = 0; i < orvex_engine::Count(sorted); ++i) orvex_engine::Add(out, orvex_engine::At(sorted, i));
  orvex_engine::Clear(sorted);
}

void OrvexEngine_EventSystems_GraphicRaycaster_Raycast(GraphicRaycaster* self, Pointer* eventData, ResultList* resultAppendList, const MethodInfo*) {
  OrvexEngine_Canvas_o* canvas = OrvexEngine_EventSystems_GraphicRaycaster_get_canvas(self, nullptr);
  if (!Alive(canvas)) return;
  const OrvexEngine_Vector2_t position = Checked(eventData)->m_Position;
  OrvexEngine_Camera_o* camera = OrvexEngine_EventSystems_GraphicRaycaster_get_eventCamera(self, nullptr);
  const bool hasCamera = Alive(camera);
  OrvexEngine_Vector2_t v;
  if (!hasCamera) {
    // Brings the pixel position to the same 0 to 1 scale as a camera viewport: x 960 on a screen
    // 1920 wide gives 0.5.
    v = {position.x / static_cast<float>(OrvexEngine_Screen_get_width(nullptr, nullptr)),
         position.y / static_cast<float>(OrvexEngine_Screen_get_height(nullptr, nullptr))};
  } else {
    const Vector3 vp = OrvexEngine_Camera_ScreenToViewportPoint(camera, Vector3{position.x, position.y, 0.0f}, nullptr);
    v = {vp.x, vp.y};
  }
  // The edges 0 and 1 still count as inside. A pointer outside the view, such as x 2000 on a 1920
  // screen (about 1.04), ends here before any physics or graphic test is made.
  if (v.x < 0.0f || v.x > 1.0f || v.y < 0.0f || v.y > 1.0f) return;

  // The largest float stands for "nothing blocks", so the distance test in the loop lets ordinary
  // distances pass until a ray has hit something.
  float hitDistance = std::numeric_limits<float>::max();
  OrvexEngine_Ray_t ray{};
  if (hasCamera) ray = OrvexEngine_Camera_ScreenPointToRay(camera, Vector3{position.x, position.y, 0.0f}, nullptr);
  const int32_t mode = OrvexEngine_Canvas_get_renderMode(canvas, nullptr);
  // Overlay canvases skip this block, so physics objects do not hide their graphics whatever the
  // blocking setting is.
  if (mode != kOverlay && self->m_BlockingObjects != kBlockNone) {
    const float dist = hasCamera ? OrvexEngine_Camera_get_farClipPlane(camera, nullptr) - OrvexEngine_Camera_get_nearClipPlane(camera, nullptr) : 100.0f;
    if (self->m_BlockingObjects == kBlockThreeD || self->m_BlockingObjects == kBlockAll) {
      OrvexEngine_RaycastHit_t hit{};
      if (OrvexEngine_Physics_Raycast_RayMask(nullptr, ray, &hit, dist, self->m_BlockingMask.m_Mask, nullptr)) hitDistance = hit.m_Distance;
    }
    if (self->m_BlockingObjects == kBlockTwoD || self->m_BlockingObjects == kBlockAll) {
      const OrvexEngine_RaycastHit2D_t hit = OrvexEngine_Physics2D_Raycast(
          nullptr, OrvexEngine_Vector2_t{ray.m_Origin.x, ray.m_Origin.y}, OrvexEngine_Vector2_t{ray.m_Direction.x, ray.m_Direction.y}, dist,
          self->m_BlockingMask.m_Mask, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), nullptr);
      // The 2D hit reports how far along the ray it lies as a fraction. A fraction of 0.25 on a
      // ray of length 200 gives 50, which can then be compared with the graphics' distances.
      if (hit.m_Collider != nullptr) hitDistance = hit.m_Fraction * dist;
    }
  }

  // This is m_RaycastResults viewed as a list of plain objects, so the graphics that
  // Raycast_Graphics adds through the field are read back through this name.
  orvex_engine::ObjectList* found = orvex_engine::AsObjectList(self->m_RaycastResults);
  orvex_engine::Clear(found);
  OrvexEngine_EventSystems_GraphicRaycaster_Raycast_Graphics(nullptr, canvas, camera, position, self->m_RaycastResults, nullptr);
  const Vector3 reference = hasCamera ? Forward(TransformOf(reinterpret_cast<TravikObject*>(camera))) : Vector3{0.0f, 0.0f, 1.0f};
  for (int32_t i = 0; i < orvex_engine::Count(found); ++i) {
    auto* graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(orvex_engine::At(found, i));
    OrvexEngine_Transform_o* t = TransformOf(reinterpret_cast<TravikObject*>(graphic));
    // A positive product means that the graphic faces the same way as the view. A graphic turned
    // 60 degrees gives 0.5 and stays; one seen edge-on gives 0 and one turned by 180 degrees gives
    // -1, and both are skipped.
    if (self->m_IgnoreReversedGraphics && Dot(reference, Forward(t)) <= 0.0f) continue;
    float distance = 0.0f;
    if (hasCamera && mode != kOverlay) {
      const Vector3 f = Forward(t);
      // Where the ray meets the graphic's plane: the offset from ray origin to graphic along the
      // plane's normal, divided by the ray's progress along that normal. For a plane 10 ahead
      // facing (0, 0, 1), a straight ray gives 10 and the slanted ray (0.6, 0, 0.8) gives 12.5.
      distance = Dot(f, Sub(OrvexEngine_Transform_get_position(t, nullptr), ray.m_Origin)) / Dot(f, ray.m_Direction);
      // A negative distance puts the plane behind the ray's origin, so the pointer cannot be on
      // it.
      if (distance < 0.0f) continue;
    }
    // A blocker at 8 hides graphics at 8 and 10 but not one at 5. A tie goes to the blocker.
    if (distance >= hitDistance) continue;
    // worldPosition and worldNormal are not filled in for graphics and stay zero.
    Result r{};
    r.m_GameObject = GameObjectOf(graphic);
    r.module = reinterpret_cast<OrvexEngine_EventSystems_BaseRaycaster_o*>(self);
    r.distance = distance;
    r.screenPosition = position;
    r.depth = OrvexEngine_UI_Graphic_get_depth(graphic, nullptr);
    // Layer and order are the canvas's, so they are equal for all its graphics; only depth tells
    // those apart.
    r.sortingLayer = OrvexEngine_Canvas_get_sortingLayerID(canvas, nullptr);
    r.sortingOrder = OrvexEngine_Canvas_get_sortingOrder(canvas, nullptr);
    Append(Checked(resultAppendList), r);
  }
}

// --- Physics2DRaycaster -----------------------------------------------------------------------------

void OrvexEngine_EventSystems_Physics2DRaycaster_ctor(OrvexEngine_EventSystems_Physics2DRaycaster_o* self, const MethodInfo*) {
  // The camera lookup, depth and event mask are used as the base has them; the difference lies in
  // Raycast below.
  OrvexEngine_EventSystems_PhysicsRaycaster_ctor(self, nullptr);
}

// The distance is the camera's to the hit body (the rigid body's when the collider has one).
void OrvexEngine_EventSystems_Physics2DRaycaster_Raycast(OrvexEngine_EventSystems_Physics2DRaycaster_o* self, Pointer* eventData,
                                                         ResultList* resultAppendList, const MethodInfo*) {
  OrvexEngine_EventSystems_Physics2DRaycaster_Raycast_ResolveUsages();
  OrvexEngine_Camera_o* camera = OrvexEngine_EventSystems_PhysicsRaycaster_get_eventCamera(self, nullptr);
  if (!Alive(camera)) return;
  const OrvexEngine_Vector2_t position = Checked(eventData)->m_Position;
  const OrvexEngine_Ray_t ray = OrvexEngine_Camera_ScreenPointToRay(camera, Vector3{position.x, position.y, 0.0f}, nullptr);
  const float length = OrvexEngine_Camera_get_farClipPlane(camera, nullptr) - OrvexEngine_Camera_get_nearClipPlane(camera, nullptr);
  TravikArray* hits = OrvexEngine_Physics2D_GetRayIntersectionAll(nullptr, ray, length,
                                                                 OrvexEngine_EventSystems_PhysicsRaycaster_get_finalEventMask(self, nullptr), nullptr);
  if (hits == nullptr) return;
  auto* first = static_cast<OrvexEngine_RaycastHit2D_t*>(TravikArrayElements(hits));
  // Read once before the loop, since each hit is measured from the same point.
  const Vector3 cameraPosition = OrvexEngine_Transform_get_position(TransformOf(reinterpret_cast<TravikObject*>(camera)), nullptr);
  for (int32_t i = 0; i < static_cast<int32_t>(hits->length); ++i) {
    OrvexEngine_RaycastHit2D_t& hit = first[i];
    OrvexEngine_GameObject_o* go = GameObjectOf(OrvexEngine_RaycastHit2D_get_collider(&hit, nullptr));
    // The renderer is looked for on the collider's own object, and it supplies the sorting values
    // further down.
    auto* renderer = reinterpret_cast<OrvexEngine_Renderer_o*>(FirstComponent(go, OrvexEngine_EventSystems_Physics2DRaycaster_Raycast_use_rendererClass));
    const OrvexEngine_Vector2_t point = OrvexEngine_RaycastHit2D_get_point(&hit, nullptr);
    const OrvexEngine_Vector2_t normal = OrvexEngine_RaycastHit2D_get_normal(&hit, nullptr);
    Result r{};
    r.m_GameObject = go;
    r.module = reinterpret_cast<OrvexEngine_EventSystems_BaseRaycaster_o*>(self);
    // Measured to the transform's position and not to the point hit: with the camera at (0, 0, -4)
    // and the body at (3, 0, 0) it is 5, wherever on the body the ray landed.
    r.distance = OrvexEngine_Vector3_Distance(nullptr, cameraPosition,
                                              OrvexEngine_Transform_get_position(OrvexEngine_RaycastHit2D_get_transform(&hit, nullptr), nullptr), nullptr);
    // 2D physics has no z, so point and normal are placed in the z = 0 plane.
    r.worldPosition = Vector3{point.x, point.y, 0.0f};
    r.worldNormal = Vector3{normal.x, normal.y, 0.0f};
    r.screenPosition = position;
    // A collider without a renderer keeps sorting layer 0 and order 0 from the zeroed result.
    if (Alive(renderer)) {
      r.sortingLayer = OrvexEngine_Renderer_get_sortingLayerID(renderer, nullptr);
      r.sortingOrder = OrvexEngine_Renderer_get_sortingOrder(renderer, nullptr);
    }
    Append(Checked(resultAppendList), r);
  }
}
