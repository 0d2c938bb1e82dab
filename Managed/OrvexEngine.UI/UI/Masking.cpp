// Stencil masking: the maskable graphic's stencil-testing material, the mask's stencil-writing and
// -restoring pair, the counted cache of stencil material copies, and the walks that find a stencil
// depth and tell the graphics below a mask that it changed.
#include "UI/GraphicSupport.h"
#include "vm/Runtime.h"

using namespace orvex_engine::ui;

namespace {

using Maskable = OrvexEngine_UI_MaskableGraphic_o;
using Mask = OrvexEngine_UI_Mask_o;
using Entry = OrvexEngine_UI_StencilMaterial_MatEntry_o;
using Material = OrvexEngine_Material_o;

// The first three values are passed as the stencil operation and kEqual and kAlways as the compare
// function. The groups are separate numberings, so a value from one has no meaning in the other.
constexpr int32_t kKeep = 0;
constexpr int32_t kZero = 1;
constexpr int32_t kReplace = 2;
constexpr int32_t kEqual = 3;
constexpr int32_t kAlways = 8;
// One bit for each of the four colour channels. A copy made with 0 instead touches the stencil and
// leaves the picture alone.
constexpr int32_t kAllChannels = 15;
constexpr int32_t kCopyHideFlags = 61;
// A mask at depth d owns bit 1 << d, so depths 0 to 7 use the bits 1 to 128 and together fill the
// 255 that Add_Short passes as its masks.
constexpr int32_t kStencilLevels = 8;

#define GRAPHIC_VIRTUAL(Result, self, name, count, ...) ORVEX_UI_VIRTUAL(Result, self, "OrvexEngine.UI", "Graphic", name, count __VA_OPT__(, ) __VA_ARGS__)

// Asks the engine's own flag, whereas UIActive goes through the virtual IsActive, which a derived
// class may answer differently.
bool ActiveAndEnabled(void* behaviour) {
  return OrvexEngine_Behaviour_get_isActiveAndEnabled(static_cast<OrvexEngine_Behaviour_o*>(Checked(behaviour)), nullptr);
}
bool UIActive(void* behaviour) {
  return ORVEX_UI_VIRTUAL(bool, behaviour, "OrvexEngine.EventSystems", "UIBehaviour", "IsActive", 0);
}

// Tests presence only: the mask's enabled state is not looked at here, so a caller that needs a
// working mask has to ask for that itself.
bool HasMask(void* component, TravikClass* maskClass) { return Alive(FirstComponent(GameObjectOf(component), maskClass)); }

OrvexEngine_CanvasRenderer_o* RendererOf(OrvexEngine_UI_Graphic_o* graphic) {
  return Checked(OrvexEngine_UI_Graphic_get_canvasRenderer(graphic, nullptr));
}

// The cache's list; its static constructor has run before any caller gets here.
orvex_engine::ObjectList* Cache(TravikClass* stencilClass) {
  // The list is created by the static constructor, so m_List must not be read before this call.
  travik::vm::Runtime::RunStaticConstructor(stencilClass);
  return reinterpret_cast<orvex_engine::ObjectList*>(
      static_cast<OrvexEngine_UI_StencilMaterial_StaticFields*>(stencilClass->staticFields)->m_List);
}

Entry* EntryAt(orvex_engine::ObjectList* list, int32_t i) { return reinterpret_cast<Entry*>(orvex_engine::At(list, i)); }

// Closes the gap by moving each later entry down one place, then drops the last slot, so the order
// is kept. Removing index 1 of 4 copies slot 2 to 1 and 3 to 2, and RemoveLast takes slot 3. The
// index must be within the list, or the last entry would be dropped in its place.
void RemoveEntryAt(orvex_engine::ObjectList* list, int32_t index) {
  TravikObject** items = static_cast<TravikObject**>(TravikArrayElements(list->_items));
  for (int32_t i = index; i + 1 < list->_size; ++i) items[i] = items[i + 1];
  orvex_engine::RemoveLast(list);
}

// The pointer must address a value of exactly the type klass describes, such as an int32_t for the
// int class or a bool for the bool class.
TravikObject* Boxed(TravikClass* klass, const void* value) { return travik_value_box(klass, const_cast<void*>(value)); }

}  // namespace

// MaskableGraphic.

void OrvexEngine_UI_MaskableGraphic_ctor(Maskable* self, const MethodInfo*) {
  // ResolveUsages comes before the first read of the method's _use_ values, here and in the other
  // methods that have them. Keep it first when adding code.
  OrvexEngine_UI_MaskableGraphic_ctor_ResolveUsages();
  // Starts out set, so the first GetModifiedMaterial counts the masks instead of using a stencil
  // value nobody has worked out.
  Checked(self)->m_ShouldRecalculateStencil = true;
  self->m_Maskable = true;
  auto* event = reinterpret_cast<OrvexEngine_UI_MaskableGraphic_CullStateChangedEvent_o*>(
      travik_object_new(OrvexEngine_UI_MaskableGraphic_ctor_use_eventClass));
  OrvexEngine_UI_MaskableGraphic_CullStateChangedEvent_ctor(event, nullptr);
  self->m_OnCullStateChanged = event;
  self->m_Corners = travik_array_new(OrvexEngine_UI_MaskableGraphic_ctor_use_vectorClass, 4);
  // The base constructor runs after the fields are filled, as C# field initialisers do, so
  // anything it calls already sees them.
  OrvexEngine_UI_Graphic_ctor(self, nullptr);
}

void OrvexEngine_UI_MaskableGraphic_CullStateChangedEvent_ctor(OrvexEngine_UI_MaskableGraphic_CullStateChangedEvent_o* self, const MethodInfo*) {
  OrvexEngine_Events_OrvexEvent_1_ctor_System_Boolean(self, nullptr);
}

OrvexEngine_UI_MaskableGraphic_CullStateChangedEvent_o* OrvexEngine_UI_MaskableGraphic_get_onCullStateChanged(Maskable* self, const MethodInfo*) {
  return Checked(self)->m_OnCullStateChanged;
}
void OrvexEngine_UI_MaskableGraphic_set_onCullStateChanged(Maskable* self, OrvexEngine_UI_MaskableGraphic_CullStateChangedEvent_o* value,
                                                           const MethodInfo*) {
  Checked(self)->m_OnCullStateChanged = value;
}

bool OrvexEngine_UI_MaskableGraphic_get_maskable(Maskable* self, const MethodInfo*) { return Checked(self)->m_Maskable; }
void OrvexEngine_UI_MaskableGraphic_set_maskable(Maskable* self, bool value, const MethodInfo*) {
  // Setting the same value again must not cost a recount and a material rebuild.
  if (Checked(self)->m_Maskable == value) return;
  self->m_Maskable = value;
  self->m_ShouldRecalculateStencil = true;
  GRAPHIC_VIRTUAL(void, self, "SetMaterialDirty", 0);
}

// Below n active masks the graphic draws only where the stencil holds 2^n - 1, and never writes it.
Material* OrvexEngine_UI_MaskableGraphic_GetModifiedMaterial(Maskable* self, Material* baseMaterial, const MethodInfo*) {
  OrvexEngine_UI_MaskableGraphic_GetModifiedMaterial_ResolveUsages();
  // Walking the parents is costly, so the depth is kept in m_StencilValue and counted again only
  // after something raised the flag. Code that changes what lies above the graphic has to raise
  // it, or the old depth stays in use.
  if (Checked(self)->m_ShouldRecalculateStencil) {
    OrvexEngine_Transform_o* own = TransformOf(self);
    OrvexEngine_Transform_o* stop = OrvexEngine_UI_MaskUtilities_FindRootSortOverrideCanvas(nullptr, own, nullptr);
    // A graphic that is not maskable gets depth 0 and so falls through to the base material,
    // drawing unmasked even below active masks.
    self->m_StencilValue = OrvexEngine_UI_MaskableGraphic_get_maskable(self, nullptr)
                               ? OrvexEngine_UI_MaskUtilities_GetStencilDepth(nullptr, own, stop, nullptr)
                               : 0;
    self->m_ShouldRecalculateStencil = false;
  }
  // A graphic sharing its object with a mask is left alone here, because the mask's own
  // GetModifiedMaterial sets up the stencil state for it.
  if (self->m_StencilValue > 0 && !HasMask(self, OrvexEngine_UI_MaskableGraphic_GetModifiedMaterial_use_maskClass)) {
    // Below two masks m_StencilValue is 2 and bits is (1 << 2) - 1 = 3. The copy compares the two
    // lowest stencil bits with 3, and its write mask of 0 leaves the buffer as it was.
    const int32_t bits = (1 << self->m_StencilValue) - 1;
    Material* made = OrvexEngine_UI_StencilMaterial_Add(nullptr, baseMaterial, bits, kKeep, kEqual, kAllChannels, bits, 0, nullptr);
    // Handing back comes after taking: if Add returned the copy already held, its count goes from
    // 1 to 2 and back to 1. The other way round it would reach 0 and the copy would be destroyed
    // while still wanted.
    OrvexEngine_UI_StencilMaterial_Remove(nullptr, self->m_MaskMaterial, nullptr);
    self->m_MaskMaterial = made;
    return made;
  }
  return baseMaterial;
}

// Only marks the graphic. The recount waits until GetModifiedMaterial next runs, so several
// notices before then cost a single walk.
void OrvexEngine_UI_MaskableGraphic_RecalculateMasking(Maskable* self, const MethodInfo*) {
  Checked(self)->m_ShouldRecalculateStencil = true;
  GRAPHIC_VIRTUAL(void, self, "SetMaterialDirty", 0);
}

void OrvexEngine_UI_MaskableGraphic_OnEnable(Maskable* self, const MethodInfo*) {
  OrvexEngine_UI_MaskableGraphic_OnEnable_ResolveUsages();
  OrvexEngine_UI_Graphic_OnEnable(self, nullptr);
  // Parent and canvas changes are ignored while the graphic is inactive, so the depth kept from
  // before may be out of date.
  self->m_ShouldRecalculateStencil = true;
  OrvexEngine_UI_MaskableGraphic_UpdateClipParent(self, nullptr);
  GRAPHIC_VIRTUAL(void, self, "SetMaterialDirty", 0);
  // GetStencilDepth counts a mask only while the graphic on its object is active. Enabling this
  // graphic can therefore switch a mask on for everything below it, and those graphics must
  // recount.
  if (HasMask(self, OrvexEngine_UI_MaskableGraphic_OnEnable_use_maskClass))
    OrvexEngine_UI_MaskUtilities_NotifyStencilStateChanged(nullptr, reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr);
}

void OrvexEngine_UI_MaskableGraphic_OnDisable(Maskable* self, const MethodInfo*) {
  OrvexEngine_UI_MaskableGraphic_OnDisable_ResolveUsages();
  OrvexEngine_UI_Graphic_OnDisable(self, nullptr);
  self->m_ShouldRecalculateStencil = true;
  GRAPHIC_VIRTUAL(void, self, "SetMaterialDirty", 0);
  OrvexEngine_UI_MaskableGraphic_UpdateClipParent(self, nullptr);
  // The copy is counted, so it goes back exactly once. The field is cleared right after, and a
  // later Remove through it then finds nothing to give back.
  OrvexEngine_UI_StencilMaterial_Remove(nullptr, self->m_MaskMaterial, nullptr);
  self->m_MaskMaterial = nullptr;
  // The reverse of OnEnable: without its graphic the mask on this object no longer counts, so the
  // depth below it changes.
  if (HasMask(self, OrvexEngine_UI_MaskableGraphic_OnDisable_use_maskClass))
    OrvexEngine_UI_MaskUtilities_NotifyStencilStateChanged(nullptr, reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr);
}

void OrvexEngine_UI_MaskableGraphic_OnTransformParentChanged(Maskable* self, const MethodInfo*) {
  OrvexEngine_UI_Graphic_OnTransformParentChanged(self, nullptr);
  // An inactive graphic can skip this, since OnEnable raises the flag and updates the clip parent
  // anyway.
  if (!ActiveAndEnabled(self)) return;
  self->m_ShouldRecalculateStencil = true;
  OrvexEngine_UI_MaskableGraphic_UpdateClipParent(self, nullptr);
  GRAPHIC_VIRTUAL(void, self, "SetMaterialDirty", 0);
}

void OrvexEngine_UI_MaskableGraphic_OnCanvasHierarchyChanged(Maskable* self, const MethodInfo*) {
  OrvexEngine_UI_Graphic_OnCanvasHierarchyChanged(self, nullptr);
  // The canvas matters to the depth because the count ends at the canvas
  // FindRootSortOverrideCanvas picks. As with a parent change, an inactive graphic leaves this to
  // OnEnable.
  if (!ActiveAndEnabled(self)) return;
  self->m_ShouldRecalculateStencil = true;
  OrvexEngine_UI_MaskableGraphic_UpdateClipParent(self, nullptr);
  GRAPHIC_VIRTUAL(void, self, "SetMaterialDirty", 0);
}

// Mask.

void OrvexEngine_UI_Mask_ctor(Mask* self, const MethodInfo*) {
  Checked(self)->m_ShowMaskGraphic = true;
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
}

OrvexEngine_RectTransform_o* OrvexEngine_UI_Mask_get_rectTransform(Mask* self, const MethodInfo*) {
  OrvexEngine_UI_Mask_get_rectTransform_ResolveUsages();
  // A plain null test: once found, the reference is kept for good, while a failed search is
  // repeated at the next call.
  if (Checked(self)->m_RectTransform == nullptr)
    self->m_RectTransform = reinterpret_cast<OrvexEngine_RectTransform_o*>(
        FirstComponent(GameObjectOf(self), OrvexEngine_UI_Mask_get_rectTransform_use_rectTransformClass));
  return self->m_RectTransform;
}

bool OrvexEngine_UI_Mask_get_showMaskGraphic(Mask* self, const MethodInfo*) { return Checked(self)->m_ShowMaskGraphic; }
void OrvexEngine_UI_Mask_set_showMaskGraphic(Mask* self, bool value, const MethodInfo*) {
  if (Checked(self)->m_ShowMaskGraphic == value) return;
  self->m_ShowMaskGraphic = value;
  // The setting takes effect through the colour mask chosen in GetModifiedMaterial, so the graphic
  // must ask for its material again.
  if (OrvexEngine_UI_Graphic_o* graphic = OrvexEngine_UI_Mask_get_graphic(self, nullptr); Alive(graphic))
    GRAPHIC_VIRTUAL(void, graphic, "SetMaterialDirty", 0);
}

OrvexEngine_UI_Graphic_o* OrvexEngine_UI_Mask_get_graphic(Mask* self, const MethodInfo*) {
  OrvexEngine_UI_Mask_get_graphic_ResolveUsages();
  // Looked up once and kept even if the graphic is destroyed later, which is why callers test the
  // result with Alive and not just for null.
  if (Checked(self)->m_Graphic == nullptr)
    self->m_Graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(FirstComponent(GameObjectOf(self), OrvexEngine_UI_Mask_get_graphic_use_graphicClass));
  return self->m_Graphic;
}

// Kept for scripts of the old interface: the enabled flag answers it now.
bool OrvexEngine_UI_Mask_MaskEnabled(Mask* self, const MethodInfo*) {
  return UIActive(self) && Alive(OrvexEngine_UI_Mask_get_graphic(self, nullptr));
}

void OrvexEngine_UI_Mask_OnEnable(Mask* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  if (OrvexEngine_UI_Graphic_o* graphic = OrvexEngine_UI_Mask_get_graphic(self, nullptr); Alive(graphic)) {
    // Goes together with the unmask material GetModifiedMaterial gives this renderer. OnDisable
    // takes both away again.
    OrvexEngine_CanvasRenderer_set_hasPopInstruction(RendererOf(graphic), true, nullptr);
    GRAPHIC_VIRTUAL(void, graphic, "SetMaterialDirty", 0);
  }
  // Sent whether or not the mask has a graphic. It reaches the graphics on other objects below,
  // while the mask's own one was marked just above.
  OrvexEngine_UI_MaskUtilities_NotifyStencilStateChanged(nullptr, reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr);
}

void OrvexEngine_UI_Mask_OnDisable(Mask* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
  if (OrvexEngine_UI_Graphic_o* graphic = OrvexEngine_UI_Mask_get_graphic(self, nullptr); Alive(graphic)) {
    GRAPHIC_VIRTUAL(void, graphic, "SetMaterialDirty", 0);
    OrvexEngine_CanvasRenderer_set_hasPopInstruction(RendererOf(graphic), false, nullptr);
    // The renderer lets go of its pop material before the copies are handed back below, since
    // Remove may destroy the copy it was using.
    OrvexEngine_CanvasRenderer_set_popMaterialCount(RendererOf(graphic), 0, nullptr);
  }
  OrvexEngine_UI_StencilMaterial_Remove(nullptr, self->m_MaskMaterial, nullptr);
  self->m_MaskMaterial = nullptr;
  OrvexEngine_UI_StencilMaterial_Remove(nullptr, self->m_UnmaskMaterial, nullptr);
  self->m_UnmaskMaterial = nullptr;
  OrvexEngine_UI_MaskUtilities_NotifyStencilStateChanged(nullptr, reinterpret_cast<OrvexEngine_Component_o*>(self), nullptr);
}

bool OrvexEngine_UI_Mask_IsRaycastLocationValid(Mask* self, OrvexEngine_Vector2_t sp, OrvexEngine_Camera_o* eventCamera, const MethodInfo*) {
  // A mask that is not active restricts nothing, so each point is valid. An active one accepts
  // only points inside its rectangle, whatever the shape its graphic draws.
  if (!ActiveAndEnabled(self)) return true;
  return OrvexEngine_RectTransformUtility_RectangleContainsScreenPoint(nullptr, OrvexEngine_UI_Mask_get_rectTransform(self, nullptr), sp,
                                                                       eventCamera, nullptr);
}

// The new copies are taken before the held ones go back, so an unchanged setting keeps its copy alive.
Material* OrvexEngine_UI_Mask_GetModifiedMaterial(Mask* self, Material* baseMaterial, const MethodInfo*) {
  OrvexEngine_UI_Mask_GetModifiedMaterial_ResolveUsages();
  OrvexEngine_UI_Graphic_o* graphic = OrvexEngine_UI_Mask_get_graphic(self, nullptr);
  // Without a live graphic or while inactive the mask writes no stencil, so the graphic keeps its
  // plain material and nothing is counted in the cache.
  if (!Alive(graphic) || !ActiveAndEnabled(self)) return baseMaterial;
  OrvexEngine_Transform_o* own = TransformOf(self);
  OrvexEngine_Transform_o* stop = OrvexEngine_UI_MaskUtilities_FindRootSortOverrideCanvas(nullptr, own, nullptr);
  const int32_t depth = OrvexEngine_UI_MaskUtilities_GetStencilDepth(nullptr, own, stop, nullptr);
  // Depth 7 still works with bit 128. Depth 8 would need bit 256, beyond the 255 of the stencil
  // masks, so the error is logged and the graphic draws with its base material.
  if (depth >= kStencilLevels) {
    OrvexEngine_Debug_LogError_Context(nullptr, reinterpret_cast<TravikObject*>(OrvexEngine_UI_Mask_GetModifiedMaterial_use_tooDeep),
                                       AsEngineObject(GameObjectOf(self)), nullptr);
    return baseMaterial;
  }
  // With two masks above, depth is 2 and bit is 4. Then bit - 1 = 3 is what the outer masks left
  // in the stencil, and bit | (bit - 1) = 7 is what this mask leaves for its children.
  const int32_t bit = 1 << depth;
  // A hidden mask graphic is still drawn, with no colour channel written, because its drawing is
  // what marks the stencil.
  const int32_t colorMask = self->m_ShowMaskGraphic ? kAllChannels : 0;
  Material* mask;
  Material* unmask;
  if (depth == 0) {
    // With no outer mask there is nothing to test, so the graphic writes 1 wherever it draws.
    // Children at depth 1 then compare with (1 << 1) - 1 = 1.
    mask = OrvexEngine_UI_StencilMaterial_Add_Short(nullptr, baseMaterial, 1, kReplace, kAlways, colorMask, nullptr);
    OrvexEngine_UI_StencilMaterial_Remove(nullptr, self->m_MaskMaterial, nullptr);
    self->m_MaskMaterial = mask;
    // Sets the stencil back to 0 over the same shape, without colour, so what is drawn afterwards
    // does not find this mask's mark.
    unmask = OrvexEngine_UI_StencilMaterial_Add_Short(nullptr, baseMaterial, 1, kZero, kAlways, 0, nullptr);
    OrvexEngine_UI_StencilMaterial_Remove(nullptr, self->m_UnmaskMaterial, nullptr);
    self->m_UnmaskMaterial = unmask;
  } else {
    // At depth 2 the reference is 7 and the read mask 3, so the test compares only the low bits
    // and passes where they equal 3, inside both outer masks. There it writes 7, which children at
    // depth 3 test for.
    mask = OrvexEngine_UI_StencilMaterial_Add(nullptr, baseMaterial, bit | (bit - 1), kReplace, kEqual, colorMask, bit - 1, bit | (bit - 1),
                                              nullptr);
    OrvexEngine_UI_StencilMaterial_Remove(nullptr, self->m_MaskMaterial, nullptr);
    self->m_MaskMaterial = mask;
    OrvexEngine_CanvasRenderer_set_hasPopInstruction(RendererOf(graphic), true, nullptr);
    // At depth 2 this passes where the low bits are 3 and writes 3 through write mask 7. That
    // clears bit 4 and leaves the outer masks' 3 standing for the siblings that follow.
    unmask = OrvexEngine_UI_StencilMaterial_Add(nullptr, baseMaterial, bit - 1, kReplace, kEqual, 0, bit - 1, bit | (bit - 1), nullptr);
    OrvexEngine_UI_StencilMaterial_Remove(nullptr, self->m_UnmaskMaterial, nullptr);
    self->m_UnmaskMaterial = unmask;
  }
  // Room for one pop material is made first, then slot 0 is filled.
  OrvexEngine_CanvasRenderer_set_popMaterialCount(RendererOf(graphic), 1, nullptr);
  OrvexEngine_CanvasRenderer_SetPopMaterial(RendererOf(graphic), unmask, 0, nullptr);
  return mask;
}

// Mask utilities, the stencil side.

void OrvexEngine_UI_MaskUtilities_NotifyStencilStateChanged(TravikObject*, OrvexEngine_Component_o* mask, const MethodInfo*) {
  OrvexEngine_UI_MaskUtilities_NotifyStencilStateChanged_ResolveUsages();
  OrvexEngine_GameObject_o* own = GameObjectOf(mask);
  PooledComponents components;
  ComponentsInChildren(own, OrvexEngine_UI_MaskUtilities_NotifyStencilStateChanged_use_componentClass, components.list());
  for (int32_t i = 0; i < components.size(); ++i) {
    TravikObject* component = components[i];
    // The own object is skipped because its mask does not change its own depth. Alive is tested at
    // each step, as an earlier recalculate call may have destroyed a component further on in the
    // list.
    if (!Alive(component) || SameObject(GameObjectOf(component), own)) continue;
    if (!orvex_engine::IsAssignableInstance(component, OrvexEngine_UI_MaskUtilities_NotifyStencilStateChanged_use_maskableClass)) continue;
    // Called through the interface, so any component below that implements it is told, not just
    // the maskable graphics of this code.
    CallInterface(component, OrvexEngine_UI_MaskUtilities_NotifyStencilStateChanged_use_recalculate);
  }
}

OrvexEngine_Transform_o* OrvexEngine_UI_MaskUtilities_FindRootSortOverrideCanvas(TravikObject*, OrvexEngine_Transform_o* start, const MethodInfo*) {
  OrvexEngine_UI_MaskUtilities_FindRootSortOverrideCanvas_ResolveUsages();
  PooledComponents canvases;
  ComponentsInParent(GameObjectOf(start), OrvexEngine_UI_MaskUtilities_FindRootSortOverrideCanvas_use_canvasClass, canvases.list());
  OrvexEngine_Canvas_o* canvas = nullptr;
  // Stops at the first canvas that overrides sorting. If none does, canvas is left at the last one
  // of the list, and with no canvas at all the result is null.
  for (int32_t i = 0; i < canvases.size(); ++i) {
    canvas = reinterpret_cast<OrvexEngine_Canvas_o*>(canvases[i]);
    if (OrvexEngine_Canvas_get_overrideSorting(canvas, nullptr)) break;
  }
  return canvas != nullptr ? TransformOf(canvas) : nullptr;
}

// The object's own mask never counts, and the count stops after stopAfter.
int32_t OrvexEngine_UI_MaskUtilities_GetStencilDepth(TravikObject*, OrvexEngine_Transform_o* transform, OrvexEngine_Transform_o* stopAfter,
                                                     const MethodInfo*) {
  OrvexEngine_UI_MaskUtilities_GetStencilDepth_ResolveUsages();
  // A transform that is itself the stopping point has no mask between the two, and the walk below
  // would start above it.
  if (SameObject(transform, stopAfter)) return 0;
  int32_t depth = 0;
  PooledComponents masks;
  // Begins at the parent, which is what leaves the object's own mask out. If stopAfter is never
  // met, the walk ends when no parent is left.
  for (OrvexEngine_Transform_o* t = OrvexEngine_Transform_get_parent(Checked(transform), nullptr); Alive(t);
       t = OrvexEngine_Transform_get_parent(t, nullptr)) {
    // One list serves all levels. Without clearing it, the masks of a lower object would be
    // counted again further up.
    orvex_engine::Clear(masks.list());
    OwnComponents(GameObjectOf(t), OrvexEngine_UI_MaskUtilities_GetStencilDepth_use_maskClass, masks.list());
    for (int32_t i = 0; i < masks.size(); ++i) {
      auto* mask = reinterpret_cast<Mask*>(masks[i]);
      if (!Alive(mask) || !UIActive(mask)) continue;
      OrvexEngine_UI_Graphic_o* graphic = OrvexEngine_UI_Mask_get_graphic(mask, nullptr);
      // A mask marks the stencil only by drawing its graphic, so one whose graphic is missing or
      // inactive adds no level.
      if (Alive(graphic) && UIActive(graphic)) {
        ++depth;
        // An object adds at most one level, however many masks it carries.
        break;
      }
    }
    // Tested after the count, so a mask on the stopAfter object itself is still included.
    if (SameObject(t, stopAfter)) break;
  }
  return depth;
}

// Stencil material cache.

void OrvexEngine_UI_StencilMaterial_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_UI_StencilMaterial_cctor_ResolveUsages();
  // The static fields are reached through the method's class, so unlike the other functions here
  // this one needs its MethodInfo argument and cannot be called with null.
  static_cast<OrvexEngine_UI_StencilMaterial_StaticFields*>(method->klass->staticFields)->m_List =
      reinterpret_cast<decltype(OrvexEngine_UI_StencilMaterial_StaticFields::m_List)>(
          orvex_engine::NewList(OrvexEngine_UI_StencilMaterial_cctor_use_listClass));
}

void OrvexEngine_UI_StencilMaterial_MatEntry_ctor(Entry* self, const MethodInfo*) {
  Checked(self)->compareFunction = kAlways;
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// Takes no part in the cache: it makes no copy, counts nothing and ignores its arguments.
Material* OrvexEngine_UI_StencilMaterial_Add_Obsolete(TravikObject*, Material*, int32_t, const MethodInfo*) { return nullptr; }

Material* OrvexEngine_UI_StencilMaterial_Add_Short(TravikObject*, Material* baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction,
                                                   int32_t colorWriteMask, const MethodInfo*) {
  // 255 opens all eight stencil bits for reading and writing.
  return OrvexEngine_UI_StencilMaterial_Add(nullptr, baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255, nullptr);
}

Material* OrvexEngine_UI_StencilMaterial_Add(TravikObject*, Material* baseMat, int32_t stencilID, int32_t operation, int32_t compareFunction,
                                             int32_t colorWriteMask, int32_t readMask, int32_t writeMask, const MethodInfo*) {
  OrvexEngine_UI_StencilMaterial_Add_ResolveUsages();
  // Nothing to set up: no stencil reference and full colour. The caller gets its own material back
  // and no count is taken for it.
  if ((stencilID <= 0 && colorWriteMask == kAllChannels) || !Alive(baseMat)) return baseMat;
  // The order matters: the SetInt calls at the end address these names by index.
  TravikString* const names[] = {OrvexEngine_UI_StencilMaterial_Add_use_stencilRef,       OrvexEngine_UI_StencilMaterial_Add_use_stencilPass,
                                 OrvexEngine_UI_StencilMaterial_Add_use_stencilTest,      OrvexEngine_UI_StencilMaterial_Add_use_stencilReadBits,
                                 OrvexEngine_UI_StencilMaterial_Add_use_stencilWriteBits, OrvexEngine_UI_StencilMaterial_Add_use_colorWrite};
  for (TravikString* name : names) {
    // The first missing property is enough to give up. The warning names the material and the
    // property, and the caller gets the base material, which then draws without stencil state.
    if (OrvexEngine_Material_HasProperty_Name(baseMat, name, nullptr)) continue;
    TravikArray* args = travik_array_new(OrvexEngine_UI_StencilMaterial_Add_use_objectClass, 2);
    static_cast<TravikObject**>(TravikArrayElements(args))[0] =
        reinterpret_cast<TravikObject*>(OrvexEngine_Object_get_name(AsEngineObject(baseMat), nullptr));
    static_cast<TravikObject**>(TravikArrayElements(args))[1] = reinterpret_cast<TravikObject*>(name);
    OrvexEngine_Debug_LogWarning_Context(
        nullptr,
        reinterpret_cast<TravikObject*>(OrvexEngine_EngineString_Format(nullptr, OrvexEngine_UI_StencilMaterial_Add_use_noStencil, args, nullptr)),
        AsEngineObject(baseMat), nullptr);
    return baseMat;
  }
  orvex_engine::ObjectList* cache = Cache(OrvexEngine_UI_StencilMaterial_Add_use_stencilClass);
  for (int32_t i = 0; i < orvex_engine::Count(cache); ++i) {
    Entry* entry = EntryAt(cache, i);
    // All seven values must agree. Two requests differing only in colour mask, such as a shown and
    // a hidden mask, get separate copies.
    if (SameObject(entry->baseMat, baseMat) && entry->stencilId == stencilID && entry->operation == operation &&
        entry->compareFunction == compareFunction && entry->readMask == readMask && entry->writeMask == writeMask &&
        entry->colorMask == colorWriteMask) {
      // Each hit adds a holder, so each Add that returns a cached copy needs a Remove of its own.
      ++entry->count;
      return entry->customMat;
    }
  }
  auto* entry = reinterpret_cast<Entry*>(travik_object_new(OrvexEngine_UI_StencilMaterial_Add_use_entryClass));
  OrvexEngine_UI_StencilMaterial_MatEntry_ctor(entry, nullptr);
  entry->count = 1;
  entry->baseMat = baseMat;
  auto* copy = reinterpret_cast<Material*>(travik_object_new(OrvexEngine_UI_StencilMaterial_Add_use_materialClass));
  OrvexEngine_Material__ctor_Copy(copy, baseMat, nullptr);
  OrvexEngine_Object_set_hideFlags(AsEngineObject(copy), kCopyHideFlags, nullptr);
  entry->customMat = copy;
  entry->stencilId = stencilID;
  entry->operation = operation;
  entry->compareFunction = compareFunction;
  entry->readMask = readMask;
  entry->writeMask = writeMask;
  entry->colorMask = colorWriteMask;
  // True only for copies that change the stencil. The mask's replace with write mask 255 gives
  // true; a maskable graphic's keep with write mask 0 gives false. Without clipping, the
  // transparent parts of a mask graphic would mark the stencil too.
  entry->useAlphaClip = operation != kKeep && writeMask > 0;

  TravikClass* intClass = OrvexEngine_UI_StencilMaterial_Add_use_intClass;
  const bool alphaClip = entry->useAlphaClip;
  TravikArray* args = travik_array_new(OrvexEngine_UI_StencilMaterial_Add_use_objectClass, 8);
  auto** slots = static_cast<TravikObject**>(TravikArrayElements(args));
  // The slots follow the numbering of the name's format string: the write mask comes before the
  // read mask here, the reverse of the names array.
  slots[0] = Boxed(intClass, &stencilID);
  slots[1] = Boxed(intClass, &operation);
  slots[2] = Boxed(intClass, &compareFunction);
  slots[3] = Boxed(intClass, &writeMask);
  slots[4] = Boxed(intClass, &readMask);
  slots[5] = Boxed(intClass, &colorWriteMask);
  slots[6] = Boxed(OrvexEngine_UI_StencilMaterial_Add_use_boolClass, &alphaClip);
  slots[7] = reinterpret_cast<TravikObject*>(OrvexEngine_Object_get_name(AsEngineObject(baseMat), nullptr));
  OrvexEngine_Object_set_name(AsEngineObject(copy), OrvexEngine_EngineString_Format(nullptr, OrvexEngine_UI_StencilMaterial_Add_use_copyName, args, nullptr),
                              nullptr);

  OrvexEngine_Material_SetInt(copy, names[0], stencilID, nullptr);
  OrvexEngine_Material_SetInt(copy, names[1], operation, nullptr);
  OrvexEngine_Material_SetInt(copy, names[2], compareFunction, nullptr);
  OrvexEngine_Material_SetInt(copy, names[3], readMask, nullptr);
  OrvexEngine_Material_SetInt(copy, names[4], writeMask, nullptr);
  OrvexEngine_Material_SetInt(copy, names[5], colorWriteMask, nullptr);
  // This property is optional, so it is not in names and a material lacking it is not refused.
  if (OrvexEngine_Material_HasProperty_Name(copy, OrvexEngine_UI_StencilMaterial_Add_use_alphaClip, nullptr))
    OrvexEngine_Material_SetInt(copy, OrvexEngine_UI_StencilMaterial_Add_use_alphaClip, alphaClip ? 1 : 0, nullptr);
  // Set either way, because the copy may have taken the keyword over from its base material.
  if (alphaClip)
    OrvexEngine_Material_EnableKeyword(copy, OrvexEngine_UI_StencilMaterial_Add_use_alphaClipKeyword, nullptr);
  else
    OrvexEngine_Material_DisableKeyword(copy, OrvexEngine_UI_StencilMaterial_Add_use_alphaClipKeyword, nullptr);
  // Added only once it is completely filled, so an exception on the way leaves no half-made entry
  // for a later search to match.
  orvex_engine::Add(cache, reinterpret_cast<TravikObject*>(entry));
  return copy;
}

// The last holder's hand-back destroys the copy; the entries after it move up one place.
void OrvexEngine_UI_StencilMaterial_Remove(TravikObject*, Material* customMat, const MethodInfo*) {
  OrvexEngine_UI_StencilMaterial_Remove_ResolveUsages();
  // Lets callers hand back their field without testing it first, as a null or destroyed material
  // is skipped.
  if (!Alive(customMat)) return;
  orvex_engine::ObjectList* cache = Cache(OrvexEngine_UI_StencilMaterial_Remove_use_stencilClass);
  for (int32_t i = 0; i < orvex_engine::Count(cache); ++i) {
    Entry* entry = EntryAt(cache, i);
    // Matched by the copy, not by its base. A material the cache never made matches no entry, and
    // the call then changes nothing.
    if (!SameObject(entry->customMat, customMat)) continue;
    if (--entry->count == 0) {
      OrvexEngine_UI_Misc_DestroyImmediate(nullptr, AsEngineObject(entry->customMat), nullptr);
      entry->baseMat = nullptr;
      RemoveEntryAt(cache, i);
    }
    // A copy belongs to one entry, so the search ends here. That also keeps the loop from going on
    // with an index that RemoveEntryAt has shifted.
    return;
  }
}

// Destroys the copies whatever their counts. A holder that hands its copy back afterwards finds no
// entry for it.
void OrvexEngine_UI_StencilMaterial_ClearAll(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_StencilMaterial_ClearAll_ResolveUsages();
  orvex_engine::ObjectList* cache = Cache(OrvexEngine_UI_StencilMaterial_ClearAll_use_stencilClass);
  for (int32_t i = 0; i < orvex_engine::Count(cache); ++i) {
    Entry* entry = EntryAt(cache, i);
    OrvexEngine_UI_Misc_DestroyImmediate(nullptr, AsEngineObject(entry->customMat), nullptr);
    entry->baseMat = nullptr;
  }
  // Emptied after the loop, since clearing or removing inside it would disturb the index.
  orvex_engine::Clear(cache);
}

// Misc.

void OrvexEngine_UI_Misc_Destroy(TravikObject*, OrvexEngine_Object_o* obj, const MethodInfo*) {
  OrvexEngine_UI_Misc_Destroy_ResolveUsages();
  if (!Alive(obj)) return;
  // Outside play mode the object is destroyed at once, through the variant that does not accept
  // assets.
  if (!OrvexEngine_Application_get_isPlaying(nullptr, nullptr)) {
    OrvexEngine_Object_DestroyImmediate_NoAssets(nullptr, obj, nullptr);
    return;
  }
  // Destruction is deferred, so a game object is first taken out of its parent. Walks over the
  // parent's children no longer meet it in the meantime.
  if (orvex_engine::IsAssignableInstance(reinterpret_cast<TravikObject*>(obj), OrvexEngine_UI_Misc_Destroy_use_gameObjectClass))
    OrvexEngine_Transform_set_parent(
        OrvexEngine_GameObject_get_transform(reinterpret_cast<OrvexEngine_GameObject_o*>(obj), nullptr), nullptr, nullptr);
  OrvexEngine_Object_Destroy_NoDelay(nullptr, obj, nullptr);
}

// The player has no editor: at once there means the engine's deferred destruction here.
void OrvexEngine_UI_Misc_DestroyImmediate(TravikObject*, OrvexEngine_Object_o* obj, const MethodInfo*) {
  if (!Alive(obj)) return;
  OrvexEngine_Object_Destroy_NoDelay(nullptr, obj, nullptr);
}
