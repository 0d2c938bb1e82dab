// Rect-mask clipping: every enabled rect mask intersects its rectangle with those of the rect masks
// above it, in the root canvas's space, once per frame between layout and graphics, and hands the result
// to the maskable graphics that chose it as their nearest rect mask; a graphic wholly outside is culled.
#include <algorithm>

#include "UI/GraphicSupport.h"
#include "vm/Runtime.h"

using namespace orvex_engine::ui;

namespace {

using RectMask = OrvexEngine_UI_RectMask2D_o;
using Maskable = OrvexEngine_UI_MaskableGraphic_o;
using Rect = OrvexEngine_Rect_t;
using Set = OrvexEngine_UI_IndexedSet_1_System_Object_o;

// Negates the engine's own inequality operator, so the engine decides what counts as an unchanged
// clip rectangle for PerformClipping; no field-by-field comparison is kept here.
bool SameRect(const Rect& a, const Rect& b) {
  return !OrvexEngine_Rect_op_Inequality(nullptr, a, b, nullptr);
}

// Fixes the declaring class to Graphic and passes the number of managed parameters as count.
// __VA_OPT__ drops the comma when there are none, as in the SetVerticesDirty call below.
#define GRAPHIC_VIRTUAL(Result, self, name, count, ...) ORVEX_UI_VIRTUAL(Result, self, "OrvexEngine.UI", "Graphic", name, count __VA_OPT__(, ) __VA_ARGS__)

// Goes through the virtual IsActive, so a subclass that overrides it has the say.
bool UIActive(void* behaviour) {
  return ORVEX_UI_VIRTUAL(bool, behaviour, "OrvexEngine.EventSystems", "UIBehaviour", "IsActive", 0);
}

// Views a typed managed list of references as a list of objects. The cast neither copies nor
// checks, so additions and removals made through the result land in the caller's list.
orvex_engine::ObjectList* ListOf(void* list) { return reinterpret_cast<orvex_engine::ObjectList*>(list); }

// Compares references, not managed equality, in a linear walk. AddClippable uses it to keep a
// target from being listed twice.
bool Contains(orvex_engine::ObjectList* list, TravikObject* item) {
  for (int32_t i = 0; i < orvex_engine::Count(list); ++i)
    if (orvex_engine::At(list, i) == item) return true;
  return false;
}

// Removes the first reference equal to item and keeps the order of the rest; a list without it is
// left alone. Removing B from A, B, C, D shifts to A, C, D, D, and RemoveLast then drops the spare
// D.
void RemoveFirst(orvex_engine::ObjectList* list, TravikObject* item) {
  TravikObject** items = static_cast<TravikObject**>(TravikArrayElements(list->_items));
  for (int32_t i = 0; i < list->_size; ++i) {
    if (items[i] != item) continue;
    // The test on j + 1 keeps the read inside the list: when the match is the last entry nothing
    // is shifted and RemoveLast alone does the work.
    for (int32_t j = i; j + 1 < list->_size; ++j) items[j] = items[j + 1];
    orvex_engine::RemoveLast(list);
    return;
  }
}

// The engine's lookup also finds disabled components; a disabled rect mask clips nothing, so the
// targets below it go on to the next one up and the masks above leave it out of their intersection.
bool EnabledMask(TravikObject* mask) {
  // Alive is tested first, so the engine is not asked about a null or destroyed component. A mask
  // on an inactive object fails the second test as well.
  return Alive(mask) && OrvexEngine_Behaviour_get_isActiveAndEnabled(reinterpret_cast<OrvexEngine_Behaviour_o*>(mask), nullptr);
}

Set* Clippers(OrvexEngine_UI_ClipperRegistry_o* registry) { return reinterpret_cast<Set*>(Checked(registry)->m_Clippers); }

}  // namespace

// Clipper registry.

void OrvexEngine_UI_ClipperRegistry_ctor(OrvexEngine_UI_ClipperRegistry_o* self, const MethodInfo*) {
  // The class to instantiate is looked up from the field m_Clippers itself, so the closed generic
  // type need not be named here.
  auto* set = reinterpret_cast<Set*>(travik_object_new(orvex_engine::FieldClass(Checked(self)->klass, "m_Clippers")));
  OrvexEngine_UI_IndexedSet_1_ctor_System_Object(set, nullptr);
  self->m_Clippers = reinterpret_cast<decltype(self->m_Clippers)>(set);
  // The base constructor runs after the field is filled, which is the order C# gives field
  // initialisers.
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// Makes the one registry on first use and keeps it in a static field, which is also what Register
// and Unregister go through.
OrvexEngine_UI_ClipperRegistry_o* OrvexEngine_UI_ClipperRegistry_get_instance(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_ClipperRegistry_get_instance_ResolveUsages();
  TravikClass* registryClass = OrvexEngine_UI_ClipperRegistry_get_instance_use_registryClass;
  // Run before the static fields are read, as managed code would have it on first access to the
  // class.
  travik::vm::Runtime::RunStaticConstructor(registryClass);
  auto* statics = static_cast<OrvexEngine_UI_ClipperRegistry_StaticFields*>(registryClass->staticFields);
  if (statics->s_Instance == nullptr) {
    auto* made = reinterpret_cast<OrvexEngine_UI_ClipperRegistry_o*>(travik_object_new(registryClass));
    OrvexEngine_UI_ClipperRegistry_ctor(made, nullptr);
    statics->s_Instance = made;
  }
  return statics->s_Instance;
}

// Asks each registered clipper to clip its own targets. A rect mask works out its whole
// intersection by itself, so the order in which the set holds the masks does not matter.
void OrvexEngine_UI_ClipperRegistry_Cull(OrvexEngine_UI_ClipperRegistry_o* self, const MethodInfo*) {
  OrvexEngine_UI_ClipperRegistry_Cull_ResolveUsages();
  Set* clippers = Clippers(self);
  // The count is read again on each turn, so the index stays within the set if a callback changes
  // its size.
  for (int32_t i = 0; i < OrvexEngine_UI_IndexedSet_1_get_Count_System_Object(clippers, nullptr); ++i)
    CallInterface(OrvexEngine_UI_IndexedSet_1_get_Item_System_Object(clippers, i, nullptr), OrvexEngine_UI_ClipperRegistry_Cull_use_perform);
}

void OrvexEngine_UI_ClipperRegistry_Register(TravikObject*, TravikObject* c, const MethodInfo*) {
  if (c == nullptr) return;
  // AddUnique keeps one entry for a clipper that registers twice; a second entry would make Cull
  // run it twice a frame.
  OrvexEngine_UI_IndexedSet_1_AddUnique_System_Object(Clippers(OrvexEngine_UI_ClipperRegistry_get_instance(nullptr, nullptr)), c, nullptr);
}

void OrvexEngine_UI_ClipperRegistry_Unregister(TravikObject*, TravikObject* c, const MethodInfo*) {
  // Fetching the instance creates the registry if nothing has registered yet, so removal has a set
  // to work on in that case too.
  OrvexEngine_UI_IndexedSet_1_Remove_System_Object(Clippers(OrvexEngine_UI_ClipperRegistry_get_instance(nullptr, nullptr)), c, nullptr);
}

// Rectangles.

// Touching rectangles meet in a rectangle of no width or height; apart ones in the zero rectangle.
Rect OrvexEngine_UI_Clipping_RectIntersect(TravikObject*, Rect a, Rect b, const MethodInfo*) {
  // Takes the larger of the low edges and the smaller of the high ones. With a at (0, 0) and b at
  // (5, -5), both 10 by 10, x runs from 5 to 10 and y from 0 to 5, which gives (5, 0) with size 5
  // by 5.
  const float xMin = std::max(a.m_XMin, b.m_XMin);
  const float xMax = std::min(a.m_XMin + a.m_Width, b.m_XMin + b.m_Width);
  const float yMin = std::max(a.m_YMin, b.m_YMin);
  const float yMax = std::min(a.m_YMin + a.m_Height, b.m_YMin + b.m_Height);
  if (xMax >= xMin && yMax >= yMin) return Rect{xMin, yMin, xMax - xMin, yMax - yMin};
  return Rect{0.0f, 0.0f, 0.0f, 0.0f};
}

// Intersects the canvas rectangles of the listed masks. An empty list and an intersection without
// area both return the zero rectangle with validRect false, so a caller has to read the flag and
// cannot tell the two apart.
Rect OrvexEngine_UI_Clipping_FindCullAndClipWorldRect(TravikObject*, System_Collections_Generic_List_1_OrvexEngine_UI_RectMask2D_o* rectMaskParents,
                                                      bool* validRect, const MethodInfo*) {
  orvex_engine::ObjectList* masks = ListOf(Checked(rectMaskParents));
  if (orvex_engine::Count(masks) == 0) {
    *validRect = false;
    return Rect{};
  }
  // The first mask seeds the intersection; starting from the zero rectangle would leave nothing of
  // any mask. The loop meets mask 0 again, and intersecting a rectangle with itself leaves it as
  // it was, rounding aside.
  Rect compound = OrvexEngine_UI_RectMask2D_get_canvasRect(reinterpret_cast<RectMask*>(orvex_engine::At(masks, 0)), nullptr);
  for (int32_t i = 0; i < orvex_engine::Count(masks); ++i)
    compound = OrvexEngine_UI_Clipping_RectIntersect(
        nullptr, compound, OrvexEngine_UI_RectMask2D_get_canvasRect(reinterpret_cast<RectMask*>(orvex_engine::At(masks, i)), nullptr), nullptr);
  // Masks covering x from 0 to 10 and from 10 to 20 meet with width 0 and end here. Once two masks
  // lie apart, the zero rectangle they give has no width that a later mask could restore, so the
  // loop needs no early exit.
  if (compound.m_Width <= 0.0f || compound.m_Height <= 0.0f) {
    *validRect = false;
    return Rect{};
  }
  *validRect = true;
  return Rect{compound.m_XMin, compound.m_YMin, compound.m_Width, compound.m_Height};
}

void OrvexEngine_UI_RectangularVertexClipper_ctor(OrvexEngine_UI_RectangularVertexClipper_o* self, const MethodInfo*) {
  OrvexEngine_UI_RectangularVertexClipper_ctor_ResolveUsages();
  // Both buffers are made once, with the four entries GetWorldCorners fills, and are reused by
  // each GetCanvasRect call instead of being allocated per frame.
  Checked(self)->m_WorldCorners = travik_array_new(OrvexEngine_UI_RectangularVertexClipper_ctor_use_vectorClass, 4);
  self->m_CanvasCorners = travik_array_new(OrvexEngine_UI_RectangularVertexClipper_ctor_use_vectorClass, 4);
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// Takes the world corners of t into the local space of c, so that rectangles of masks under the
// same canvas can be compared directly. The result is valid until read once only in the sense that
// it is a value: the corner buffers are overwritten by the next call.
Rect OrvexEngine_UI_RectangularVertexClipper_GetCanvasRect(OrvexEngine_UI_RectangularVertexClipper_o* self, OrvexEngine_RectTransform_o* t,
                                                           OrvexEngine_Canvas_o* c, const MethodInfo*) {
  // Without a living canvas there is no space to measure in. The zero rectangle returned makes
  // FindCullAndClipWorldRect report an invalid result for any chain that holds this mask.
  if (!Alive(c)) return Rect{};
  OrvexEngine_RectTransform_GetWorldCorners(Checked(t), Checked(self)->m_WorldCorners, nullptr);
  OrvexEngine_Transform_o* canvasTransform = TransformOf(c);
  for (int32_t i = 0; i < 4; ++i)
    Vectors(self->m_CanvasCorners)[i] = OrvexEngine_Transform_InverseTransformPoint(canvasTransform, Vectors(self->m_WorldCorners)[i], nullptr);
  return RectOfCorners(Vectors(self->m_CanvasCorners));
}

// Rect mask.

void OrvexEngine_UI_RectMask2D_ctor(RectMask* self, const MethodInfo*) {
  OrvexEngine_UI_RectMask2D_ctor_ResolveUsages();
  auto* clipper = reinterpret_cast<OrvexEngine_UI_RectangularVertexClipper_o*>(travik_object_new(OrvexEngine_UI_RectMask2D_ctor_use_clipperClass));
  OrvexEngine_UI_RectangularVertexClipper_ctor(clipper, nullptr);
  Checked(self)->m_VertexClipper = clipper;
  // m_ClipTargets holds the clippables that chose this mask; m_Clippers holds the masks whose
  // rectangles are intersected for them.
  self->m_ClipTargets = reinterpret_cast<decltype(self->m_ClipTargets)>(orvex_engine::NewList(orvex_engine::FieldClass(self->klass, "m_ClipTargets")));
  self->m_Clippers = reinterpret_cast<decltype(self->m_Clippers)>(orvex_engine::NewList(orvex_engine::FieldClass(self->klass, "m_Clippers")));
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}

// In the space of the root-most canvas above the mask.
Rect OrvexEngine_UI_RectMask2D_get_canvasRect(RectMask* self, const MethodInfo*) {
  OrvexEngine_UI_RectMask2D_get_canvasRect_ResolveUsages();
  OrvexEngine_Canvas_o* canvas = nullptr;
  {
    // The inner scope gives the pooled list back before the corners are worked out.
    PooledComponents canvases;
    ComponentsInParent(GameObjectOf(self), OrvexEngine_UI_RectMask2D_get_canvasRect_use_canvasClass, canvases.list());
    // The search runs from the mask's own object upwards, so the last canvas found is the topmost.
    // With none, canvas stays null and the rectangle comes out as zero.
    if (canvases.size() > 0) canvas = reinterpret_cast<OrvexEngine_Canvas_o*>(canvases[canvases.size() - 1]);
  }
  return OrvexEngine_UI_RectangularVertexClipper_GetCanvasRect(self->m_VertexClipper, OrvexEngine_UI_RectMask2D_get_rectTransform(self, nullptr), canvas,
                                                               nullptr);
}

OrvexEngine_RectTransform_o* OrvexEngine_UI_RectMask2D_get_rectTransform(RectMask* self, const MethodInfo*) {
  OrvexEngine_UI_RectMask2D_get_rectTransform_ResolveUsages();
  // Looked up once and then kept, since PerformClipping needs it for each mask of the chain on
  // each pass.
  if (Checked(self)->m_RectTransform == nullptr)
    self->m_RectTransform = reinterpret_cast<OrvexEngine_RectTransform_o*>(
        FirstComponent(GameObjectOf(self), OrvexEngine_UI_RectMask2D_get_rectTransform_use_rectTransformClass));
  return self->m_RectTransform;
}

void OrvexEngine_UI_RectMask2D_OnEnable(RectMask* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  // The masks above may have changed while this one was off, so the list from before is not relied
  // on.
  self->m_ShouldRecalculateClipRects = true;
  OrvexEngine_UI_ClipperRegistry_Register(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
  // Comes once the mask is enabled, since the graphics below look for their nearest mask at once
  // and EnabledMask has to accept this one.
  OrvexEngine_UI_MaskUtilities_Notify2DMaskStateChanged(nullptr, reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr);
}

// The targets are not told here: the notice makes each look for its clipping parent again.
void OrvexEngine_UI_RectMask2D_OnDisable(RectMask* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
  // Emptied before the notice goes out. A maskable graphic that then settles on another parent
  // calls RemoveClippable here, which finds nothing to remove but still switches off that
  // graphic's rectangle clipping.
  orvex_engine::Clear(ListOf(self->m_ClipTargets));
  orvex_engine::Clear(ListOf(self->m_Clippers));
  OrvexEngine_UI_ClipperRegistry_Unregister(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
  OrvexEngine_UI_MaskUtilities_Notify2DMaskStateChanged(nullptr, reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr);
}

bool OrvexEngine_UI_RectMask2D_IsRaycastLocationValid(RectMask* self, OrvexEngine_Vector2_t sp, OrvexEngine_Camera_o* eventCamera, const MethodInfo*) {
  // A mask that clips nothing must not block pointer events either, so the point counts as valid
  // wherever it lies.
  if (!OrvexEngine_Behaviour_get_isActiveAndEnabled(Checked(self), nullptr)) return true;
  return OrvexEngine_RectTransformUtility_RectangleContainsScreenPoint(nullptr, OrvexEngine_UI_RectMask2D_get_rectTransform(self, nullptr), sp,
                                                                       eventCamera, nullptr);
}

// Once a target came or went, every later pass sends the rectangle to all targets again.
void OrvexEngine_UI_RectMask2D_PerformClipping(RectMask* self, const MethodInfo*) {
  OrvexEngine_UI_RectMask2D_PerformClipping_ResolveUsages();
  // The walk up the hierarchy is made only after a change was flagged. The rectangles themselves
  // are read on each pass, because a mask can move or resize without raising the flag.
  if (Checked(self)->m_ShouldRecalculateClipRects) {
    OrvexEngine_UI_MaskUtilities_GetRectMasksForClip(nullptr, self, self->m_Clippers, nullptr);
    self->m_ShouldRecalculateClipRects = false;
  }
  bool valid = false;
  const Rect clip = OrvexEngine_UI_Clipping_FindCullAndClipWorldRect(nullptr, self->m_Clippers, &valid, nullptr);
  orvex_engine::ObjectList* targets = ListOf(self->m_ClipTargets);
  if (!SameRect(clip, self->m_LastClipRectCanvasSpace) || self->m_ForceClip) {
    for (int32_t i = 0; i < orvex_engine::Count(targets); ++i)
      CallInterface(orvex_engine::At(targets, i), OrvexEngine_UI_RectMask2D_PerformClipping_use_setClipRect, clip, valid);
    // Rectangle and flag are stored together, because the cull calls below read the stored pair
    // and not the local one.
    self->m_LastClipRectCanvasSpace = clip;
    self->m_LastValidClipRect = valid;
  }
  // Runs even when the rectangle is unchanged, since a target can move in or out beneath a mask
  // that stands still.
  for (int32_t i = 0; i < orvex_engine::Count(targets); ++i)
    CallInterface(orvex_engine::At(targets, i), OrvexEngine_UI_RectMask2D_PerformClipping_use_cull, self->m_LastClipRectCanvasSpace,
                  self->m_LastValidClipRect);
}

void OrvexEngine_UI_RectMask2D_AddClippable(RectMask* self, TravikObject* clippable, const MethodInfo*) {
  if (clippable == nullptr) return;
  orvex_engine::ObjectList* targets = ListOf(Checked(self)->m_ClipTargets);
  if (!Contains(targets, clippable)) orvex_engine::Add(targets, clippable);
  // Set even for a target already listed. A newcomer would otherwise go without a clip rectangle
  // for as long as the mask's own rectangle stayed the same.
  self->m_ForceClip = true;
}

void OrvexEngine_UI_RectMask2D_RemoveClippable(RectMask* self, TravikObject* clippable, const MethodInfo*) {
  OrvexEngine_UI_RectMask2D_RemoveClippable_ResolveUsages();
  if (clippable == nullptr) return;
  // The leaving target is told to stop clipping while it can still be reached from here; with the
  // flag false, a maskable graphic ignores the rectangle.
  CallInterface(clippable, OrvexEngine_UI_RectMask2D_RemoveClippable_use_setClipRect, Rect{}, false);
  RemoveFirst(ListOf(Checked(self)->m_ClipTargets), clippable);
  self->m_ForceClip = true;
}

void OrvexEngine_UI_RectMask2D_OnTransformParentChanged(RectMask* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnTransformParentChanged(self, nullptr);
  // Just the flag is raised, so several moves within one frame cost a single search at the next
  // PerformClipping.
  Checked(self)->m_ShouldRecalculateClipRects = true;
}

void OrvexEngine_UI_RectMask2D_OnCanvasHierarchyChanged(RectMask* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnCanvasHierarchyChanged(self, nullptr);
  // A canvas added or removed above can change which masks apply, so the chain is gathered again.
  Checked(self)->m_ShouldRecalculateClipRects = true;
}

// Mask utilities, the clipping side.

void OrvexEngine_UI_MaskUtilities_Notify2DMaskStateChanged(TravikObject*, OrvexEngine_Component_o* mask, const MethodInfo*) {
  OrvexEngine_UI_MaskUtilities_Notify2DMaskStateChanged_ResolveUsages();
  OrvexEngine_GameObject_o* own = GameObjectOf(mask);
  PooledComponents components;
  ComponentsInChildren(own, OrvexEngine_UI_MaskUtilities_Notify2DMaskStateChanged_use_componentClass, components.list());
  for (int32_t i = 0; i < components.size(); ++i) {
    TravikObject* component = components[i];
    // Destroyed components and those on the mask's own object are passed over before the interface
    // test.
    if (!Alive(component) || SameObject(GameObjectOf(component), own)) continue;
    // The children are gathered as plain components, so those without the clippable interface are
    // dropped before the interface call.
    if (!orvex_engine::IsAssignableInstance(component, OrvexEngine_UI_MaskUtilities_Notify2DMaskStateChanged_use_clippableClass)) continue;
    CallInterface(component, OrvexEngine_UI_MaskUtilities_Notify2DMaskStateChanged_use_recalculate);
  }
}

// A rect mask on the clippable's own object counts.
RectMask* OrvexEngine_UI_MaskUtilities_GetRectMaskForClippable(TravikObject*, TravikObject* clippable, const MethodInfo*) {
  OrvexEngine_UI_MaskUtilities_GetRectMaskForClippable_ResolveUsages();
  // The rect transform is asked for through the interface, because a clippable is known here only
  // as an object.
  auto* rect = CallInterface<OrvexEngine_RectTransform_o*>(clippable, OrvexEngine_UI_MaskUtilities_GetRectMaskForClippable_use_getRectTransform);
  PooledComponents masks;
  ComponentsInParent(GameObjectOf(rect), OrvexEngine_UI_MaskUtilities_GetRectMaskForClippable_use_rectMaskClass, masks.list());
  // The list runs from the nearest object upwards, so the first enabled mask is the innermost.
  // Null means that the graphic is not clipped by a rect mask.
  for (int32_t i = 0; i < masks.size(); ++i)
    if (EnabledMask(masks[i])) return reinterpret_cast<RectMask*>(masks[i]);
  return nullptr;
}

void OrvexEngine_UI_MaskUtilities_GetRectMasksForClip(TravikObject*, RectMask* clipper, System_Collections_Generic_List_1_OrvexEngine_UI_RectMask2D_o* masks,
                                                      const MethodInfo*) {
  OrvexEngine_UI_MaskUtilities_GetRectMasksForClip_ResolveUsages();
  orvex_engine::ObjectList* list = ListOf(Checked(masks));
  // The caller's list is refilled in place, so masks from an earlier position in the hierarchy do
  // not linger.
  orvex_engine::Clear(list);
  PooledComponents found;
  // The search starts at the clipper's own object, so an enabled clipper is part of its own list
  // and its rectangle takes part in the intersection.
  ComponentsInParent(GameObjectOf(clipper), OrvexEngine_UI_MaskUtilities_GetRectMasksForClip_use_rectMaskClass, found.list());
  for (int32_t i = 0; i < found.size(); ++i)
    if (EnabledMask(found[i])) orvex_engine::Add(list, found[i]);
}

// The maskable graphic's clip side.

void OrvexEngine_UI_MaskableGraphic_UpdateClipParent(Maskable* self, const MethodInfo*) {
  // A graphic that is not maskable or not active looks for no mask, and the null then releases it
  // from the one it had.
  RectMask* found = OrvexEngine_UI_MaskableGraphic_get_maskable(self, nullptr) && UIActive(self)
                        ? OrvexEngine_UI_MaskUtilities_GetRectMaskForClippable(nullptr, reinterpret_cast<TravikObject*>(self), nullptr)
                        : nullptr;
  // Leaving a mask undoes both of its effects: RemoveClippable ends the clipping and UpdateCull
  // shows the graphic again. Without the second, a graphic culled by the old mask could stay
  // hidden, as no mask would be left to ask it.
  if (found != self->m_ParentMask && self->m_ParentMask != nullptr) {
    OrvexEngine_UI_RectMask2D_RemoveClippable(self->m_ParentMask, reinterpret_cast<TravikObject*>(self), nullptr);
    OrvexEngine_UI_MaskableGraphic_UpdateCull(self, false, nullptr);
  }
  // Also called when the mask is the same as before; AddClippable then adds no second entry but
  // makes the mask send its rectangle again.
  if (found != nullptr) OrvexEngine_UI_RectMask2D_AddClippable(found, reinterpret_cast<TravikObject*>(self), nullptr);
  // Stored last, because the steps above compare with the old mask and call it.
  self->m_ParentMask = found;
}

void OrvexEngine_UI_MaskableGraphic_RecalculateClipping(Maskable* self, const MethodInfo*) {
  OrvexEngine_UI_MaskableGraphic_UpdateClipParent(self, nullptr);
}

// An invalid rectangle switches clipping off instead of clipping everything away. Hiding the
// graphic is left to Cull, which receives the same flag.
void OrvexEngine_UI_MaskableGraphic_SetClipRect(Maskable* self, Rect clipRect, bool validRect, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_o* renderer = Checked(OrvexEngine_UI_Graphic_get_canvasRenderer(self, nullptr));
  if (validRect)
    OrvexEngine_CanvasRenderer_EnableRectClipping(renderer, clipRect, nullptr);
  else
    OrvexEngine_CanvasRenderer_DisableRectClipping(renderer, nullptr);
}

// Only a renderer that moved is looked at again.
void OrvexEngine_UI_MaskableGraphic_Cull(Maskable* self, Rect clipRect, bool validRect, const MethodInfo*) {
  if (!OrvexEngine_CanvasRenderer_get_hasMoved(Checked(OrvexEngine_UI_Graphic_get_canvasRenderer(self, nullptr)), nullptr)) return;
  // Measured in the root canvas's space, the same as clipRect, so the two can be compared
  // directly.
  Rect own = OrvexEngine_UI_MaskableGraphic_get_rootCanvasRect(self, nullptr);
  // An invalid rectangle culls without an overlap test. Otherwise, with a clip from x 0 to 100, a
  // graphic from 120 to 140 is culled and one from 90 to 140 is kept; the true lets rectangles of
  // negative size be compared too.
  const bool cull = !validRect || !OrvexEngine_Rect_Overlaps_AllowInverse(&clipRect, own, true, nullptr);
  OrvexEngine_UI_MaskableGraphic_UpdateCull(self, cull, nullptr);
}

void OrvexEngine_UI_MaskableGraphic_UpdateCull(Maskable* self, bool cull, const MethodInfo*) {
  OrvexEngine_CanvasRenderer_o* renderer = Checked(OrvexEngine_UI_Graphic_get_canvasRenderer(self, nullptr));
  // Read before the setter runs, since afterwards the old state is gone and no change could be
  // seen.
  const bool changed = OrvexEngine_CanvasRenderer_get_cull(renderer, nullptr) != cull;
  OrvexEngine_CanvasRenderer_set_cull(renderer, cull, nullptr);
  // Listeners and the geometry rebuild are spared when the state stays the same, which is the
  // usual case for a graphic moving about inside its mask.
  if (!changed) return;
  OrvexEngine_Events_OrvexEvent_1_Invoke_System_Boolean(self->m_OnCullStateChanged, cull, nullptr);
  GRAPHIC_VIRTUAL(void, self, "SetVerticesDirty", 0);
}

Rect OrvexEngine_UI_MaskableGraphic_get_rootCanvasRect(Maskable* self, const MethodInfo*) {
  OrvexEngine_RectTransform_GetWorldCorners(OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr), self->m_Corners, nullptr);
  OrvexEngine_Canvas_o* canvas = OrvexEngine_UI_Graphic_get_canvas(self, nullptr);
  // Without a living canvas the corners stay in world space. Otherwise each is read and
  // overwritten in turn, so the one buffer serves both spaces.
  if (Alive(canvas)) {
    OrvexEngine_Transform_o* root = TransformOf(OrvexEngine_Canvas_get_rootCanvas(canvas, nullptr));
    for (int32_t i = 0; i < 4; ++i) Vectors(self->m_Corners)[i] = OrvexEngine_Transform_InverseTransformPoint(root, Vectors(self->m_Corners)[i], nullptr);
  }
  return RectOfCorners(Vectors(self->m_Corners));
}

// The interface's way to the rect transform, which GetRectMaskForClippable uses as the starting
// point of its search.
OrvexEngine_RectTransform_o* OrvexEngine_UI_MaskableGraphic_IClippable_get_rectTransform(Maskable* self, const MethodInfo*) {
  return OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr);
}
