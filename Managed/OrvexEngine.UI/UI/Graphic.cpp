// The graphic: colour, material and raycast flag, the dirty marks its canvas element rebuilds once per
// frame, its place in the graphic registry, the mesh it builds through the shared vertex builder into the
// shared work mesh, the raycast filters above it and its colour cross-fades.
#include "UI/GraphicSupport.h"
#include "vm/Runtime.h"

using namespace orvex_engine::ui;

namespace {

using Graphic = OrvexEngine_UI_Graphic_o;
using Statics = OrvexEngine_UI_Graphic_StaticFields;
using Action = OrvexEngine_Events_OrvexAction_o;

// The one rebuild stage at which Rebuild does any work; calls for other stages return without
// touching the dirty marks.
constexpr int32_t kPreRender = 3;
constexpr int32_t kWorkMeshHideFlags = 61;

// Dispatches by method name and argument count from the instance, so an override in a derived
// graphic runs instead of the body here. __VA_OPT__ drops the comma when a call passes no
// arguments.
#define GRAPHIC_VIRTUAL(Result, self, name, count, ...) ORVEX_UI_VIRTUAL(Result, self, "OrvexEngine.UI", "Graphic", name, count __VA_OPT__(, ) __VA_ARGS__)

bool IsActive(Graphic* self) { return ORVEX_UI_VIRTUAL(bool, self, "OrvexEngine.EventSystems", "UIBehaviour", "IsActive", 0); }

// Static fields may be read only after the static constructor has run, because that constructor
// creates s_VertexHelper. Going through this helper keeps that order wherever the fields are
// needed.
Statics* GraphicStatics(TravikClass* graphicClass) {
  travik::vm::Runtime::RunStaticConstructor(graphicClass);
  return static_cast<Statics*>(graphicClass->staticFields);
}

// Starts from the instance but looks up the class that declares the fields, so graphics of
// different derived types reach the same static block and share one vertex helper, work mesh and
// white texture.
Statics* StaticsOf(Graphic* self) { return GraphicStatics(DeclaringClass(reinterpret_cast<TravikObject*>(self), "OrvexEngine.UI", "Graphic")); }

// A callback field is null until something registers and again after the last handler is removed,
// so null simply means nobody is listening.
void Invoke(Action* callback) {
  if (callback != nullptr) OrvexEngine_Events_OrvexAction_Invoke(callback, nullptr);
}

Action* Combine(Action* a, Action* b) {
  return reinterpret_cast<Action*>(System_Delegate_Combine(nullptr, reinterpret_cast<System_Delegate_o*>(a), reinterpret_cast<System_Delegate_o*>(b), nullptr));
}
Action* Remove(Action* a, Action* b) {
  return reinterpret_cast<Action*>(System_Delegate_Remove(nullptr, reinterpret_cast<System_Delegate_o*>(a), reinterpret_cast<System_Delegate_o*>(b), nullptr));
}

// Clamps first, then truncates rather than rounds: 0.5 gives 127.5 and so 127, 1.2 is clamped to 1
// and gives 255, and -0.1 gives 0. Without the clamp, an out-of-range float would not fit the byte
// conversion.
uint8_t Channel(float value) {
  const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
  return static_cast<uint8_t>(clamped * 255.0f);
}

// Has no activity test and fires no callback, unlike SetLayoutDirty. OnDisable and
// OnBeforeTransformParentChanged depend on that, since they must report the layout change even
// when the graphic no longer counts as active.
void MarkLayout(Graphic* self) {
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr), nullptr);
}

}  // namespace

void OrvexEngine_UI_Graphic_cctor(TravikObject*, const MethodInfo* method) {
  OrvexEngine_UI_Graphic_cctor_ResolveUsages();
  // Reads the static block straight from the method's own class instead of through GraphicStatics,
  // which would ask for the static constructor that is already running.
  auto* statics = static_cast<Statics*>(method->klass->staticFields);
  statics->s_DefaultUI = nullptr;
  statics->s_WhiteTexture = nullptr;
  auto* helper = reinterpret_cast<OrvexEngine_UI_VertexHelper_o*>(travik_object_new(OrvexEngine_UI_Graphic_cctor_use_helperClass));
  OrvexEngine_UI_VertexHelper_ctor(helper, nullptr);
  statics->s_VertexHelper = helper;
}

// The field defaults are set before the base constructor runs, so code reached from that
// constructor already sees a white, raycastable graphic. Legacy mesh generation is on by default;
// a derived type that wants the vertex helper path has to turn it off.
void OrvexEngine_UI_Graphic_ctor(Graphic* self, const MethodInfo*) {
  OrvexEngine_UI_Graphic_ctor_ResolveUsages();
  Checked(self);
  self->m_Color = OrvexEngine_Color_t{1.0f, 1.0f, 1.0f, 1.0f};
  self->m_RaycastTarget = true;
  OrvexEngine_EventSystems_UIBehaviour_ctor(self, nullptr);
  if (self->m_ColorTweenRunner == nullptr) {
    auto* runner = reinterpret_cast<OrvexEngine_UI_TweenRunner_1_OrvexEngine_UI_ColorTween_o*>(
        travik_object_new(OrvexEngine_UI_Graphic_ctor_use_runnerClass));
    OrvexEngine_UI_TweenRunner_1_ctor_OrvexEngine_UI_ColorTween(runner, nullptr);
    self->m_ColorTweenRunner = runner;
  }
  // The runner must be tied to this graphic before CrossFadeColor can start a tween on it, so this
  // is done for a newly made runner and for one that was already there.
  OrvexEngine_UI_TweenRunner_1_Init_OrvexEngine_UI_ColorTween(self->m_ColorTweenRunner, self, nullptr);
  self->m_UseLegacyMeshGeneration = true;
}

OrvexEngine_Material_o* OrvexEngine_UI_Graphic_get_defaultGraphicMaterial(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_Graphic_get_defaultGraphicMaterial_ResolveUsages();
  Statics* statics = GraphicStatics(OrvexEngine_UI_Graphic_get_defaultGraphicMaterial_use_graphicClass);
  // Alive rather than a plain null test, so a material that has been destroyed is fetched again
  // instead of being handed out. The result is shared by all graphics without a material of their
  // own.
  if (!Alive(statics->s_DefaultUI)) statics->s_DefaultUI = OrvexEngine_Canvas_GetDefaultCanvasMaterial(nullptr, nullptr);
  return statics->s_DefaultUI;
}

OrvexEngine_Color_t OrvexEngine_UI_Graphic_get_color(Graphic* self, const MethodInfo*) { return Checked(self)->m_Color; }
void OrvexEngine_UI_Graphic_set_color(Graphic* self, OrvexEngine_Color_t value, const MethodInfo*) {
  // The colour is baked into the vertices by OnPopulateMesh, so a change calls for new geometry
  // and not for a material update. Assigning the colour it already has is meant to cost no
  // rebuild, which is why the setter's result is tested.
  if (OrvexEngine_UI_SetPropertyUtility_SetColor(nullptr, &Checked(self)->m_Color, value, nullptr))
    GRAPHIC_VIRTUAL(void, self, "SetVerticesDirty", 0);
}
bool OrvexEngine_UI_Graphic_get_raycastTarget(Graphic* self, const MethodInfo*) { return Checked(self)->m_RaycastTarget; }
void OrvexEngine_UI_Graphic_set_raycastTarget(Graphic* self, bool value, const MethodInfo*) { Checked(self)->m_RaycastTarget = value; }
bool OrvexEngine_UI_Graphic_get_useLegacyMeshGeneration(Graphic* self, const MethodInfo*) { return Checked(self)->m_UseLegacyMeshGeneration; }
void OrvexEngine_UI_Graphic_set_useLegacyMeshGeneration(Graphic* self, bool value, const MethodInfo*) {
  Checked(self)->m_UseLegacyMeshGeneration = value;
}

// Goes through the virtual methods, so a derived graphic that overrides one of the three marks
// takes part. Each of them tests for activity itself, which makes this call harmless on an
// inactive graphic.
void OrvexEngine_UI_Graphic_SetAllDirty(Graphic* self, const MethodInfo*) {
  GRAPHIC_VIRTUAL(void, self, "SetLayoutDirty", 0);
  GRAPHIC_VIRTUAL(void, self, "SetVerticesDirty", 0);
  GRAPHIC_VIRTUAL(void, self, "SetMaterialDirty", 0);
}

// Layout has no flag on the graphic; the request goes straight to the layout rebuilder. On an
// inactive graphic nothing is recorded and no callback fires, and OnEnable makes up for that by
// marking everything dirty.
void OrvexEngine_UI_Graphic_SetLayoutDirty(Graphic* self, const MethodInfo*) {
  if (!IsActive(self)) return;
  MarkLayout(self);
  Invoke(self->m_OnDirtyLayoutCallback);
}

// Sets the flag and queues the graphic; both are needed. The queue brings about the later Rebuild
// call, and the flag tells Rebuild that the geometry is what changed. The callback comes last, so
// a listener sees the mark already set.
void OrvexEngine_UI_Graphic_SetVerticesDirty(Graphic* self, const MethodInfo*) {
  if (!IsActive(self)) return;
  self->m_VertsDirty = true;
  OrvexEngine_UI_CanvasUpdateRegistry_RegisterCanvasElementForGraphicRebuild(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
  Invoke(self->m_OnDirtyVertsCallback);
}

// Same scheme as SetVerticesDirty with its own flag, so a material change alone does not
// regenerate the mesh, and a graphic queued for both reasons does both jobs in one Rebuild.
void OrvexEngine_UI_Graphic_SetMaterialDirty(Graphic* self, const MethodInfo*) {
  if (!IsActive(self)) return;
  self->m_MaterialDirty = true;
  OrvexEngine_UI_CanvasUpdateRegistry_RegisterCanvasElementForGraphicRebuild(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
  Invoke(self->m_OnDirtyMaterialCallback);
}

void OrvexEngine_UI_Graphic_OnRectTransformDimensionsChange(Graphic* self, const MethodInfo*) {
  if (!OrvexEngine_GameObject_get_activeInHierarchy(GameObjectOf(self), nullptr)) return;
  // While a layout pass is running, the size change is most likely its own result, so only the
  // vertices are marked. Marking the layout as well would ask for another layout rebuild from
  // inside the current one.
  if (OrvexEngine_UI_CanvasUpdateRegistry_IsRebuildingLayout(nullptr, nullptr)) {
    GRAPHIC_VIRTUAL(void, self, "SetVerticesDirty", 0);
  } else {
    GRAPHIC_VIRTUAL(void, self, "SetVerticesDirty", 0);
    GRAPHIC_VIRTUAL(void, self, "SetLayoutDirty", 0);
  }
}

// Has to run before the move, while the canvas lookup and the layout mark still refer to the old
// parent chain. Once the parent has changed, the old canvas could no longer be found by searching
// upwards.
void OrvexEngine_UI_Graphic_OnBeforeTransformParentChanged(Graphic* self, const MethodInfo*) {
  OrvexEngine_UI_GraphicRegistry_UnregisterGraphicForCanvas(nullptr, OrvexEngine_UI_Graphic_get_canvas(self, nullptr), self, nullptr);
  MarkLayout(self);
}

void OrvexEngine_UI_Graphic_OnTransformParentChanged(Graphic* self, const MethodInfo*) {
  // The cache is dropped before the activity test, so an inactive graphic does not hold on to the
  // canvas of its former parent; the next get_canvas searches again.
  Checked(self)->m_Canvas = nullptr;
  if (!IsActive(self)) return;
  OrvexEngine_UI_Graphic_CacheCanvas(self, nullptr);
  OrvexEngine_UI_GraphicRegistry_RegisterGraphicForCanvas(nullptr, OrvexEngine_UI_Graphic_get_canvas(self, nullptr), self, nullptr);
  GRAPHIC_VIRTUAL(void, self, "SetAllDirty", 0);
}

// The depth is not stored on the graphic but read from the renderer at each call. A renderer is
// required here, as Checked guards the result of the lookup.
int32_t OrvexEngine_UI_Graphic_get_depth(Graphic* self, const MethodInfo*) {
  return OrvexEngine_CanvasRenderer_get_absoluteDepth(Checked(OrvexEngine_UI_Graphic_get_canvasRenderer(self, nullptr)), nullptr);
}

OrvexEngine_RectTransform_o* OrvexEngine_UI_Graphic_get_rectTransform(Graphic* self, const MethodInfo*) {
  OrvexEngine_UI_Graphic_get_rectTransform_ResolveUsages();
  // Tests for null, not for Alive, so unlike the canvas and the renderer a transform once found is
  // never looked up again. Code that may run after the transform is destroyed has to test it, as
  // RectNonNegative does.
  if (Checked(self)->m_RectTransform == nullptr)
    self->m_RectTransform = reinterpret_cast<OrvexEngine_RectTransform_o*>(
        FirstComponent(GameObjectOf(self), OrvexEngine_UI_Graphic_get_rectTransform_use_rectTransformClass));
  return self->m_RectTransform;
}

OrvexEngine_Canvas_o* OrvexEngine_UI_Graphic_get_canvas(Graphic* self, const MethodInfo*) {
  // May still return null after the search, when no enabled canvas is found above the graphic.
  // Callers either test the result with Alive or pass it to the registry, which ignores a dead
  // canvas.
  if (!Alive(Checked(self)->m_Canvas)) OrvexEngine_UI_Graphic_CacheCanvas(self, nullptr);
  return self->m_Canvas;
}

// A found canvas that is not active and enabled leaves the cache as it was.
void OrvexEngine_UI_Graphic_CacheCanvas(Graphic* self, const MethodInfo*) {
  OrvexEngine_UI_Graphic_CacheCanvas_ResolveUsages();
  PooledComponents canvases;
  ComponentsInParent(GameObjectOf(self), OrvexEngine_UI_Graphic_CacheCanvas_use_canvasClass, canvases.list());
  if (canvases.size() == 0) {
    self->m_Canvas = nullptr;
    return;
  }
  // Takes the first canvas in list order that is active and enabled, and stops there. With a
  // disabled canvas first and an enabled one second, the second is cached.
  for (int32_t i = 0; i < canvases.size(); ++i) {
    auto* canvas = reinterpret_cast<OrvexEngine_Canvas_o*>(canvases[i]);
    if (OrvexEngine_Behaviour_get_isActiveAndEnabled(canvas, nullptr)) {
      self->m_Canvas = canvas;
      break;
    }
  }
}

OrvexEngine_CanvasRenderer_o* OrvexEngine_UI_Graphic_get_canvasRenderer(Graphic* self, const MethodInfo*) {
  OrvexEngine_UI_Graphic_get_canvasRenderer_ResolveUsages();
  // A destroyed renderer counts as missing and is looked up again. The result can be null if the
  // object has none, so callers wrap it in Checked or test it.
  if (!Alive(Checked(self)->m_CanvasRender))
    self->m_CanvasRender = reinterpret_cast<OrvexEngine_CanvasRenderer_o*>(
        FirstComponent(GameObjectOf(self), OrvexEngine_UI_Graphic_get_canvasRenderer_use_rendererClass));
  return self->m_CanvasRender;
}

OrvexEngine_Material_o* OrvexEngine_UI_Graphic_get_defaultMaterial(Graphic*, const MethodInfo*) {
  return OrvexEngine_UI_Graphic_get_defaultGraphicMaterial(nullptr, nullptr);
}

// m_Material is an optional override. When it is null or destroyed, the virtual default is used,
// so a derived type can supply its own default without writing to the field.
OrvexEngine_Material_o* OrvexEngine_UI_Graphic_get_material(Graphic* self, const MethodInfo*) {
  if (Alive(Checked(self)->m_Material)) return self->m_Material;
  return GRAPHIC_VIRTUAL(OrvexEngine_Material_o*, self, "get_defaultMaterial", 0);
}

void OrvexEngine_UI_Graphic_set_material(Graphic* self, OrvexEngine_Material_o* value, const MethodInfo*) {
  // Compares with the stored override, not with what get_material returns. Assigning null over a
  // set material therefore counts as a change and brings back the default material.
  if (SameObject(Checked(self)->m_Material, value)) return;
  self->m_Material = value;
  GRAPHIC_VIRTUAL(void, self, "SetMaterialDirty", 0);
}

// Every material modifier on the object in component order, each given the last one's result.
OrvexEngine_Material_o* OrvexEngine_UI_Graphic_get_materialForRendering(Graphic* self, const MethodInfo*) {
  OrvexEngine_UI_Graphic_get_materialForRendering_ResolveUsages();
  PooledComponents modifiers;
  OwnComponents(GameObjectOf(self), OrvexEngine_UI_Graphic_get_materialForRendering_use_modifierClass, modifiers.list());
  // The chain starts from the virtual material getter. With two modifiers, the second receives
  // what the first returned; with none, the base material comes back as it is.
  auto* current = GRAPHIC_VIRTUAL(OrvexEngine_Material_o*, self, "get_material", 0);
  for (int32_t i = 0; i < modifiers.size(); ++i)
    current = CallInterface<OrvexEngine_Material_o*>(modifiers[i], OrvexEngine_UI_Graphic_get_materialForRendering_use_modify, current);
  return current;
}

// Only returns the shared texture; OnEnable is what fills it. Before any graphic has been enabled,
// the field is still null.
OrvexEngine_Texture_o* OrvexEngine_UI_Graphic_get_mainTexture(Graphic* self, const MethodInfo*) {
  return reinterpret_cast<OrvexEngine_Texture_o*>(StaticsOf(self)->s_WhiteTexture);
}

// The canvas is cached before registering so that the graphic enters the set of its current
// canvas. The shared texture is filled before SetAllDirty, which makes the rebuild that
// UpdateMaterial later belongs to; marks refused while the graphic was inactive are covered by
// that same call.
void OrvexEngine_UI_Graphic_OnEnable(Graphic* self, const MethodInfo*) {
  OrvexEngine_UI_Graphic_CacheCanvas(self, nullptr);
  OrvexEngine_UI_GraphicRegistry_RegisterGraphicForCanvas(nullptr, OrvexEngine_UI_Graphic_get_canvas(self, nullptr), self, nullptr);
  Statics* statics = StaticsOf(self);
  if (statics->s_WhiteTexture == nullptr) statics->s_WhiteTexture = OrvexEngine_Texture2D_get_whiteTexture(nullptr, nullptr);
  GRAPHIC_VIRTUAL(void, self, "SetAllDirty", 0);
}

void OrvexEngine_UI_Graphic_OnDisable(Graphic* self, const MethodInfo*) {
  OrvexEngine_UI_GraphicRegistry_UnregisterGraphicForCanvas(nullptr, OrvexEngine_UI_Graphic_get_canvas(self, nullptr), self, nullptr);
  // Takes the graphic out of the pending rebuilds, so a mark set earlier in the frame does not
  // lead to a Rebuild on a disabled graphic.
  OrvexEngine_UI_CanvasUpdateRegistry_UnRegisterCanvasElementForRebuild(nullptr, reinterpret_cast<TravikObject*>(self), nullptr);
  // The renderer may already be gone when the object is being torn down, hence the Alive test.
  // Clearing it stops the last mesh from staying on screen.
  if (OrvexEngine_CanvasRenderer_o* renderer = OrvexEngine_UI_Graphic_get_canvasRenderer(self, nullptr); Alive(renderer))
    OrvexEngine_CanvasRenderer_Clear(renderer, nullptr);
  MarkLayout(self);
}

// The registry changes only when the canvas really did.
void OrvexEngine_UI_Graphic_OnCanvasHierarchyChanged(Graphic* self, const MethodInfo*) {
  OrvexEngine_Canvas_o* previous = Checked(self)->m_Canvas;
  // CacheCanvas can leave the field untouched, so it is reset first. Otherwise the old canvas
  // would survive a search that finds only disabled ones, and the comparison below would report no
  // change.
  self->m_Canvas = nullptr;
  if (!IsActive(self)) return;
  OrvexEngine_UI_Graphic_CacheCanvas(self, nullptr);
  if (SameObject(previous, self->m_Canvas)) return;
  // The previous canvas may be null or destroyed; the registry ignores it in that case, so no test
  // is needed here.
  OrvexEngine_UI_GraphicRegistry_UnregisterGraphicForCanvas(nullptr, previous, self, nullptr);
  if (IsActive(self))
    OrvexEngine_UI_GraphicRegistry_RegisterGraphicForCanvas(nullptr, OrvexEngine_UI_Graphic_get_canvas(self, nullptr), self, nullptr);
}

// A culled graphic keeps its marks for the frame it is drawn again.
void OrvexEngine_UI_Graphic_Rebuild(Graphic* self, int32_t update, const MethodInfo*) {
  if (OrvexEngine_CanvasRenderer_get_cull(Checked(OrvexEngine_UI_Graphic_get_canvasRenderer(self, nullptr)), nullptr)) return;
  if (update != kPreRender) return;
  // The two marks are handled independently, geometry first. Each is dropped after its update
  // returns, so an update that throws leaves its mark standing.
  if (self->m_VertsDirty) {
    GRAPHIC_VIRTUAL(void, self, "UpdateGeometry", 0);
    self->m_VertsDirty = false;
  }
  if (self->m_MaterialDirty) {
    GRAPHIC_VIRTUAL(void, self, "UpdateMaterial", 0);
    self->m_MaterialDirty = false;
  }
}

void OrvexEngine_UI_Graphic_LayoutComplete(Graphic*, const MethodInfo*) {}
void OrvexEngine_UI_Graphic_GraphicUpdateComplete(Graphic*, const MethodInfo*) {}

// The material count is set before slot 0 is written, since that slot must exist. Material and
// texture both come from virtual getters, which lets a derived graphic replace either one; the
// material has already passed through the modifiers.
void OrvexEngine_UI_Graphic_UpdateMaterial(Graphic* self, const MethodInfo*) {
  if (!IsActive(self)) return;
  OrvexEngine_CanvasRenderer_o* renderer = Checked(OrvexEngine_UI_Graphic_get_canvasRenderer(self, nullptr));
  OrvexEngine_CanvasRenderer_set_materialCount(renderer, 1, nullptr);
  OrvexEngine_CanvasRenderer_SetMaterial(renderer, GRAPHIC_VIRTUAL(OrvexEngine_Material_o*, self, "get_materialForRendering", 0), 0, nullptr);
  OrvexEngine_CanvasRenderer_SetTexture(renderer, GRAPHIC_VIRTUAL(OrvexEngine_Texture_o*, self, "get_mainTexture", 0), nullptr);
}

void OrvexEngine_UI_Graphic_UpdateGeometry(Graphic* self, const MethodInfo*) {
  if (Checked(self)->m_UseLegacyMeshGeneration)
    OrvexEngine_UI_Graphic_DoLegacyMeshGeneration(self, nullptr);
  else
    OrvexEngine_UI_Graphic_DoMeshGeneration(self, nullptr);
}

namespace {

// Zero sizes pass and negative ones do not: 0 by 20 is populated, while -5 by 20 yields an empty
// mesh. A missing or destroyed transform also counts as not drawable.
bool RectNonNegative(Graphic* self) {
  OrvexEngine_RectTransform_o* rect = OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr);
  if (!Alive(rect)) return false;
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(rect, nullptr);
  return r.m_Width >= 0.0f && r.m_Height >= 0.0f;
}

}  // namespace

// Populates the shared vertex helper, lets the modifiers edit it, and converts it to a mesh once
// at the end. Modifiers run even when the rectangle was rejected, so they must cope with an empty
// helper.
void OrvexEngine_UI_Graphic_DoMeshGeneration(Graphic* self, const MethodInfo*) {
  OrvexEngine_UI_Graphic_DoMeshGeneration_ResolveUsages();
  OrvexEngine_UI_VertexHelper_o* helper = StaticsOf(self)->s_VertexHelper;
  if (RectNonNegative(self))
    classlib::CallVirtual<void>(reinterpret_cast<TravikObject*>(self), OrvexEngine_UI_Graphic_DoMeshGeneration_use_populateHelper, helper);
  else
    OrvexEngine_UI_VertexHelper_Clear(helper, nullptr);
  {
    PooledComponents modifiers;
    OwnComponents(GameObjectOf(self), OrvexEngine_UI_Graphic_DoMeshGeneration_use_modifierClass, modifiers.list());
    for (int32_t i = 0; i < modifiers.size(); ++i)
      CallInterface(modifiers[i], OrvexEngine_UI_Graphic_DoMeshGeneration_use_modifyHelper, helper);
  }
  OrvexEngine_Mesh_o* mesh = OrvexEngine_UI_Graphic_get_workerMesh(nullptr, nullptr);
  OrvexEngine_UI_VertexHelper_FillMesh(helper, mesh, nullptr);
  OrvexEngine_CanvasRenderer_SetMesh(Checked(OrvexEngine_UI_Graphic_get_canvasRenderer(self, nullptr)), mesh, nullptr);
}

// Here the mesh itself is what passes from populate to the modifiers, so each modifier works on a
// finished mesh instead of the vertex helper. An unusable rectangle clears the shared mesh, which
// would otherwise still hold another graphic's shape.
void OrvexEngine_UI_Graphic_DoLegacyMeshGeneration(Graphic* self, const MethodInfo*) {
  OrvexEngine_UI_Graphic_DoLegacyMeshGeneration_ResolveUsages();
  OrvexEngine_Mesh_o* mesh = OrvexEngine_UI_Graphic_get_workerMesh(nullptr, nullptr);
  if (RectNonNegative(self))
    classlib::CallVirtual<void>(reinterpret_cast<TravikObject*>(self), OrvexEngine_UI_Graphic_DoLegacyMeshGeneration_use_populateMesh, mesh);
  else
    OrvexEngine_Mesh_Clear_KeepLayout(mesh, nullptr);
  {
    PooledComponents modifiers;
    OwnComponents(GameObjectOf(self), OrvexEngine_UI_Graphic_DoLegacyMeshGeneration_use_modifierClass, modifiers.list());
    for (int32_t i = 0; i < modifiers.size(); ++i)
      CallInterface(modifiers[i], OrvexEngine_UI_Graphic_DoLegacyMeshGeneration_use_modifyMesh, mesh);
  }
  OrvexEngine_CanvasRenderer_SetMesh(Checked(OrvexEngine_UI_Graphic_get_canvasRenderer(self, nullptr)), mesh, nullptr);
}

// One mesh serves all graphics, and its contents belong to whichever graphic generated last. It
// must be filled and passed to the renderer in one go and not kept for later. If it has been
// destroyed, the Alive test makes a new one.
OrvexEngine_Mesh_o* OrvexEngine_UI_Graphic_get_workerMesh(TravikObject*, const MethodInfo*) {
  OrvexEngine_UI_Graphic_get_workerMesh_ResolveUsages();
  Statics* statics = GraphicStatics(OrvexEngine_UI_Graphic_get_workerMesh_use_graphicClass);
  if (!Alive(statics->s_Mesh)) {
    auto* mesh = reinterpret_cast<OrvexEngine_Mesh_o*>(travik_object_new(OrvexEngine_UI_Graphic_get_workerMesh_use_meshClass));
    OrvexEngine_Mesh_ctor(mesh, nullptr);
    OrvexEngine_Object_set_name(AsEngineObject(mesh), OrvexEngine_UI_Graphic_get_workerMesh_use_meshName, nullptr);
    OrvexEngine_Object_set_hideFlags(AsEngineObject(mesh), kWorkMeshHideFlags, nullptr);
    statics->s_Mesh = mesh;
  }
  return statics->s_Mesh;
}

void OrvexEngine_UI_Graphic_OnFillVBO(Graphic*, System_Collections_Generic_List_1_OrvexEngine_UIVertex_o*, const MethodInfo*) {}

// Bridges the mesh-based populate call to the vertex helper one, so a graphic that overrides only
// the helper version works on the legacy path too. The override must clear the helper itself, as
// OnPopulateMesh does, because nothing is cleared here.
void OrvexEngine_UI_Graphic_OnPopulateMesh_Mesh(Graphic* self, OrvexEngine_Mesh_o* m, const MethodInfo*) {
  OrvexEngine_UI_Graphic_OnPopulateMesh_Mesh_ResolveUsages();
  OrvexEngine_UI_VertexHelper_o* helper = StaticsOf(self)->s_VertexHelper;
  classlib::CallVirtual<void>(reinterpret_cast<TravikObject*>(self), OrvexEngine_UI_Graphic_OnPopulateMesh_Mesh_use_populateHelper, helper);
  OrvexEngine_UI_VertexHelper_FillMesh(helper, m, nullptr);
}

// One quad over the pixel-adjusted rectangle in the graphic's colour.
void OrvexEngine_UI_Graphic_OnPopulateMesh(Graphic* self, OrvexEngine_UI_VertexHelper_o* vh, const MethodInfo*) {
  const OrvexEngine_Rect_t r = OrvexEngine_UI_Graphic_GetPixelAdjustedRect(self, nullptr);
  // Turns origin and size into corners: an origin of (-50, -20) with size 100 by 40 gives x from
  // -50 to 50 and y from -20 to 20.
  const float x0 = r.m_XMin, y0 = r.m_YMin, x1 = r.m_XMin + r.m_Width, y1 = r.m_YMin + r.m_Height;
  const OrvexEngine_Color32_t c{Channel(self->m_Color.r), Channel(self->m_Color.g), Channel(self->m_Color.b), Channel(self->m_Color.a)};
  // Clearing comes first because the helper still holds the last graphic's vertices, and the
  // triangle indices below count from 0.
  OrvexEngine_UI_VertexHelper_Clear(Checked(vh), nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {x0, y0, 0.0f}, c, {0.0f, 0.0f}, nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {x0, y1, 0.0f}, c, {0.0f, 1.0f}, nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {x1, y1, 0.0f}, c, {1.0f, 1.0f}, nullptr);
  OrvexEngine_UI_VertexHelper_AddVert_Short(vh, {x1, y0, 0.0f}, c, {1.0f, 0.0f}, nullptr);
  // The corners were added bottom left, top left, top right, bottom right. The triangles 0-1-2 and
  // 2-3-0 share the diagonal from 0 to 2 and run in the same direction, so both face the same way.
  OrvexEngine_UI_VertexHelper_AddTriangle(vh, 0, 1, 2, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(vh, 2, 3, 0, nullptr);
}

void OrvexEngine_UI_Graphic_OnDidApplyAnimationProperties(Graphic* self, const MethodInfo*) { GRAPHIC_VIRTUAL(void, self, "SetAllDirty", 0); }
void OrvexEngine_UI_Graphic_SetNativeSize(Graphic*, const MethodInfo*) {}

// The raycast filters of the graphic's object and its ancestors, up to a canvas that overrides sorting;
// a group that ignores its parents makes the groups above it irrelevant, other filters still count.
bool OrvexEngine_UI_Graphic_Raycast(Graphic* self, OrvexEngine_Vector2_t sp, OrvexEngine_Camera_o* eventCamera, const MethodInfo*) {
  OrvexEngine_UI_Graphic_Raycast_ResolveUsages();
  if (!OrvexEngine_Behaviour_get_isActiveAndEnabled(Checked(self), nullptr)) return false;
  PooledComponents components;
  // Once set, it stays set for the rest of the walk and also covers groups listed later on the
  // same object.
  bool ignoreParents = false;
  OrvexEngine_Transform_o* t = TransformOf(self);
  TravikClass* componentClass = OrvexEngine_UI_Graphic_Raycast_use_componentClass;
  while (Alive(t)) {
    // One borrowed list serves all levels, so it is emptied before each object; filters of the
    // level below are not to be tested twice.
    orvex_engine::Clear(components.list());
    OwnComponents(GameObjectOf(t), componentClass, components.list());
    bool continueTraversal = true;
    for (int32_t i = 0; i < components.size(); ++i) {
      TravikObject* component = components[i];
      // Only ends the walk after this object. The remaining components here are still tested, so a
      // filter next to the sorting canvas can still refuse the hit.
      if (orvex_engine::IsAssignableInstance(component, OrvexEngine_UI_Graphic_Raycast_use_canvasClass) &&
          OrvexEngine_Canvas_get_overrideSorting(reinterpret_cast<OrvexEngine_Canvas_o*>(component), nullptr))
        continueTraversal = false;
      if (!orvex_engine::IsAssignableInstance(component, OrvexEngine_UI_Graphic_Raycast_use_filterClass)) continue;
      bool valid = true;
      if (orvex_engine::IsAssignableInstance(component, OrvexEngine_UI_Graphic_Raycast_use_groupClass)) {
        // Example: a group on the child accepts the point and ignores its parents, while a group
        // on the parent would refuse. The parent group is skipped here and the hit stands, but a
        // filter on the parent that is not a group is still asked.
        if (ignoreParents) continue;
        valid = CallInterface<bool>(component, OrvexEngine_UI_Graphic_Raycast_use_isValid, sp, eventCamera);
        if (OrvexEngine_CanvasGroup_get_ignoreParentGroups(reinterpret_cast<OrvexEngine_CanvasGroup_o*>(component), nullptr) && valid)
          ignoreParents = true;
      } else {
        valid = CallInterface<bool>(component, OrvexEngine_UI_Graphic_Raycast_use_isValid, sp, eventCamera);
      }
      // A single refusal decides the result, so order affects only how many filters are asked. A
      // chain without filters falls through to true.
      if (!valid) return false;
    }
    t = continueTraversal ? OrvexEngine_Transform_get_parent(t, nullptr) : nullptr;
  }
  return true;
}

// Snaps only under a live canvas with pixel-perfect drawing switched on; otherwise the point comes
// back unchanged.
OrvexEngine_Vector2_t OrvexEngine_UI_Graphic_PixelAdjustPoint(Graphic* self, OrvexEngine_Vector2_t point, const MethodInfo*) {
  OrvexEngine_Canvas_o* canvas = OrvexEngine_UI_Graphic_get_canvas(self, nullptr);
  if (!Alive(canvas) || !OrvexEngine_Canvas_get_pixelPerfect(canvas, nullptr)) return point;
  return OrvexEngine_RectTransformUtility_PixelAdjustPoint(nullptr, point, TransformOf(self), canvas, nullptr);
}

// OnPopulateMesh takes its corners from here, so pixel snapping affects the drawn quad.
// RectNonNegative looks at the unadjusted rectangle instead.
OrvexEngine_Rect_t OrvexEngine_UI_Graphic_GetPixelAdjustedRect(Graphic* self, const MethodInfo*) {
  OrvexEngine_Canvas_o* canvas = OrvexEngine_UI_Graphic_get_canvas(self, nullptr);
  OrvexEngine_RectTransform_o* rect = OrvexEngine_UI_Graphic_get_rectTransform(self, nullptr);
  if (!Alive(canvas) || !OrvexEngine_Canvas_get_pixelPerfect(canvas, nullptr)) return OrvexEngine_RectTransform_get_rect(Checked(rect), nullptr);
  return OrvexEngine_RectTransformUtility_PixelAdjustRect(nullptr, rect, canvas, nullptr);
}

void OrvexEngine_UI_Graphic_CrossFadeColor_Four(Graphic* self, OrvexEngine_Color_t targetColor, float duration, bool ignoreTimeScale,
                                                bool useAlpha, const MethodInfo*) {
  OrvexEngine_UI_Graphic_CrossFadeColor(self, targetColor, duration, ignoreTimeScale, useAlpha, true, nullptr);
}

// Only the canvas renderer's colour moves; the graphic's own colour stays.
void OrvexEngine_UI_Graphic_CrossFadeColor(Graphic* self, OrvexEngine_Color_t targetColor, float duration, bool ignoreTimeScale,
                                           bool useAlpha, bool useRGB, const MethodInfo*) {
  OrvexEngine_UI_Graphic_CrossFadeColor_ResolveUsages();
  OrvexEngine_CanvasRenderer_o* renderer = OrvexEngine_UI_Graphic_get_canvasRenderer(self, nullptr);
  // With neither RGB nor alpha selected there is nothing to fade, and without a renderer there is
  // nothing to fade on.
  if (!Alive(renderer) || (!useRGB && !useAlpha)) return;
  const OrvexEngine_Color_t current = OrvexEngine_CanvasRenderer_GetColor(renderer, nullptr);
  // An exact comparison of all four channels, whichever of them the flags select. On a match no
  // tween is started.
  if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b && current.a == targetColor.a) return;
  OrvexEngine_UI_ColorTween_t tween{};
  tween.m_Duration = duration;
  tween.m_StartColor = current;
  tween.m_TargetColor = targetColor;
  tween.m_IgnoreTimeScale = ignoreTimeScale;
  // Both flags give 0, alpha alone gives 2 and RGB alone gives 1; the case of neither has already
  // returned.
  tween.m_TweenMode = useRGB && useAlpha ? 0 : (useAlpha ? 2 : 1);
  const MethodInfo* setColor = OrvexEngine_UI_Graphic_CrossFadeColor_use_setColor;
  auto* callback = reinterpret_cast<OrvexEngine_Events_OrvexAction_1_OrvexEngine_Color_o*>(
      travik_object_new(OrvexEngine_UI_Graphic_CrossFadeColor_use_callbackClass));
  // Builds the delegate by hand: code pointer, invoker and method must all describe the same
  // setColor, and the target is the renderer. Each tween step therefore writes to the renderer and
  // does not pass through set_color, so no vertices are marked dirty.
  callback->methodPointer = reinterpret_cast<void*>(setColor->methodPointer);
  callback->invokeEntry = reinterpret_cast<void*>(setColor->invoker);
  callback->target = reinterpret_cast<TravikObject*>(renderer);
  callback->method_ = const_cast<void*>(static_cast<const void*>(setColor));
  OrvexEngine_UI_ColorTween_AddOnChangedCallback(&tween, callback, nullptr);
  OrvexEngine_UI_TweenRunner_1_StartTween_OrvexEngine_UI_ColorTween(self->m_ColorTweenRunner, tween, nullptr);
}

OrvexEngine_Color_t OrvexEngine_UI_Graphic_CreateColorFromAlpha(TravikObject*, float alpha, const MethodInfo*) {
  return OrvexEngine_Color_t{0.0f, 0.0f, 0.0f, alpha};
}

// The black RGB of the target is only filler, as useRGB is false. Fading to 0.3 passes (0, 0, 0,
// 0.3) and selects tween mode 2, so only the alpha is meant to move.
void OrvexEngine_UI_Graphic_CrossFadeAlpha(Graphic* self, float alpha, float duration, bool ignoreTimeScale, const MethodInfo*) {
  OrvexEngine_UI_Graphic_CrossFadeColor(self, OrvexEngine_UI_Graphic_CreateColorFromAlpha(nullptr, alpha, nullptr), duration, ignoreTimeScale,
                                        true, false, nullptr);
}

// Delegates are immutable: Combine returns a new one, which has to be stored back. An empty field
// plus one action gives just that action, and registering the same action twice makes it run
// twice.
void OrvexEngine_UI_Graphic_RegisterDirtyLayoutCallback(Graphic* self, Action* action, const MethodInfo*) {
  Checked(self)->m_OnDirtyLayoutCallback = Combine(self->m_OnDirtyLayoutCallback, action);
}
// Takes out one registration per call, and an action that was never registered changes nothing.
// Removing the last one leaves null, which Invoke accepts.
void OrvexEngine_UI_Graphic_UnregisterDirtyLayoutCallback(Graphic* self, Action* action, const MethodInfo*) {
  Checked(self)->m_OnDirtyLayoutCallback = Remove(self->m_OnDirtyLayoutCallback, action);
}
void OrvexEngine_UI_Graphic_RegisterDirtyVerticesCallback(Graphic* self, Action* action, const MethodInfo*) {
  Checked(self)->m_OnDirtyVertsCallback = Combine(self->m_OnDirtyVertsCallback, action);
}
void OrvexEngine_UI_Graphic_UnregisterDirtyVerticesCallback(Graphic* self, Action* action, const MethodInfo*) {
  Checked(self)->m_OnDirtyVertsCallback = Remove(self->m_OnDirtyVertsCallback, action);
}
void OrvexEngine_UI_Graphic_RegisterDirtyMaterialCallback(Graphic* self, Action* action, const MethodInfo*) {
  Checked(self)->m_OnDirtyMaterialCallback = Combine(self->m_OnDirtyMaterialCallback, action);
}
void OrvexEngine_UI_Graphic_UnregisterDirtyMaterialCallback(Graphic* self, Action* action, const MethodInfo*) {
  Checked(self)->m_OnDirtyMaterialCallback = Remove(self->m_OnDirtyMaterialCallback, action);
}

OrvexEngine_Transform_o* OrvexEngine_UI_Graphic_ICanvasElement_get_transform(Graphic* self, const MethodInfo*) { return TransformOf(self); }
bool OrvexEngine_UI_Graphic_ICanvasElement_IsDestroyed(Graphic* self, const MethodInfo*) {
  return OrvexEngine_EventSystems_UIBehaviour_IsDestroyed(self, nullptr);
}

