/*
 * Connects script calls to the native canvas, canvas group, canvas renderer and rectangle helpers.
 * Most functions turn the script object into its native one and forward a single call, with small
 * conversions for enums, narrow integers and optional objects. The vertex stream functions do real
 * work: they wrap each script list in a Stream, which checks it, and only when all the lists and
 * indices have passed do they resize and fill the output. The table at the end hands the functions
 * to the scripting runtime when its registration object is constructed.
 */
#include "Runtime/UI/UIBindings.h"

#include <iterator>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/Bindings/ScriptingLists.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Text/TextBindings.h"
#include "Runtime/Text/UIVertex.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace {

// The three Self helpers dereferece the native object at once, so they serve only the self
// argument, which must have one. Arguments that may be null go through
// ScriptingObjectToNativeOrNull instead.
Canvas& SelfCanvas(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Canvas>(self); }
CanvasGroup& SelfGroup(ScriptingObjectPtr self) { return *ScriptingObjectToNative<CanvasGroup>(self); }
CanvasRenderer& SelfRenderer(ScriptingObjectPtr self) { return *ScriptingObjectToNative<CanvasRenderer>(self); }

// Materials are handed to the renderer by instance ID; 0 stands for a null wrapper or one with no
// native object.
int32_t InstanceIDOrZero(ScriptingObjectPtr wrapper) {
  Object* native = ScriptingObjectToNativeOrNull<Object>(wrapper);
  return native != nullptr ? native->GetInstanceID() : 0;
}

ScriptingClassPtr Int32Class() {
  static ScriptingClassPtr klass = nullptr;
  // Looked up once and then reused; a failed lookup leaves null behind, so the next call tries
  // again.
  if (klass == nullptr) klass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Int32");
  return klass;
}

// One list argument of a stream function, checked before anything is read or written: a null list or
// one of another element type would have the copy read or write past its elements.
struct Stream {
  // Filled by the constructor's GetScriptingListFields call; both the element read and Resize work
  // through it.
  ScriptingListFields fields;
  ScriptingClassPtr elementClass = nullptr;
  // count and data describe the list as it was at construction. Resize updates neither, so a
  // stream that has been resized must be written through the pointer Resize returns and not read
  // through At.
  uint32_t count = 0;
  const void* data = nullptr;

  Stream(ScriptingObjectPtr list, ScriptingClassPtr expected, uint32_t elementSize, const char* name)
      : elementClass(expected) {
    // The lines after a raise use what it has just checked, so they rely on the raise not
    // returning.
    if (list == nullptr) RaiseArgumentException("The %s list cannot be null", name);
    // The fields must be read before their element class can be compared. A null expected class is
    // refused on its own, or it could match a null element class and let the list through.
    if (!GetScriptingListFields(list, fields) || expected == nullptr || fields.elementClass != expected)
      RaiseArgumentException("The %s list has to be a System.Collections.Generic.List of %s", name,
                             expected != nullptr ? ScriptingClassGetName(expected) : "its stream's element type");
    // Also sets count, which callers use as the bound for At.
    data = ScriptingListElements(fields, elementSize, &count);
  }

  template <class T>
  const T& At(uint32_t index) const {
    // No bounds check: the caller keeps index below count, and T has to be the type whose size the
    // constructor was given.
    return static_cast<const T*>(data)[index];
  }
  template <class T>
  T* Resize(uint32_t n) const {
    // Const because it changes the script list and not this object. T sets the element size here,
    // so it must agree with elementClass.
    return static_cast<T*>(ResizeScriptingList(fields, elementClass, sizeof(T), n));
  }
};

// The six attribute lists of a vertex stream, in argument order.
struct AttributeStreams {
  // Members are constructed in this declaration order, so when several lists are bad the first in
  // argument order is reported: a null colour list and a null normal list raise for the colour.
  Stream positions, colors, uv0s, uv1s, normals, tangents;

  AttributeStreams(ScriptingObjectPtr positionList, ScriptingObjectPtr colorList, ScriptingObjectPtr uv0List,
                   ScriptingObjectPtr uv1List, ScriptingObjectPtr normalList, ScriptingObjectPtr tangentList,
                   const CoreScriptingClasses& core = GetCoreScriptingClasses())
      : positions(positionList, core.vector3, sizeof(Vector3f), "position"),
        colors(colorList, core.color32, sizeof(ColorRGBA32), "colour"),
        uv0s(uv0List, core.vector2, sizeof(Vector2f), "uv0"),
        uv1s(uv1List, core.vector2, sizeof(Vector2f), "uv1"),
        normals(normalList, core.vector3, sizeof(Vector3f), "normal"),
        tangents(tangentList, core.vector4, sizeof(Vector4f), "tangent") {}
};

}  // namespace

int32_t Canvas_Get_Custom_PropRenderMode(ScriptingObjectPtr self) { return SelfCanvas(self).GetRenderMode(); }

// Root means having no parent canvas, so this turns false once the canvas has one.
bool Canvas_Get_Custom_PropIsRootCanvas(ScriptingObjectPtr self) { return SelfCanvas(self).GetParentCanvas() == nullptr; }

ScriptingObjectPtr Canvas_Get_Custom_PropWorldCamera(ScriptingObjectPtr self) {
  return GetScriptingWrapperForObject(SelfCanvas(self).GetCamera());
}

float Canvas_Get_Custom_PropScaleFactor(ScriptingObjectPtr self) { return SelfCanvas(self).GetScaleFactor(); }

void Canvas_Set_Custom_PropScaleFactor(ScriptingObjectPtr self, float value) { SelfCanvas(self).SetScaleFactor(value); }

float Canvas_Get_Custom_PropReferencePixelsPerUnit(ScriptingObjectPtr self) {
  return SelfCanvas(self).GetReferencePixelsPerUnit();
}

void Canvas_Set_Custom_PropReferencePixelsPerUnit(ScriptingObjectPtr self, float value) {
  SelfCanvas(self).SetReferencePixelsPerUnit(value);
}

bool Canvas_Get_Custom_PropPixelPerfect(ScriptingObjectPtr self) { return SelfCanvas(self).GetPixelPerfect(); }

int32_t Canvas_Get_Custom_PropRenderOrder(ScriptingObjectPtr self) {
  Canvas& canvas = SelfCanvas(self);
  const CanvasManager* manager = GetCanvasManagerPtr();
  // Without a manager the order reads as 0 and no exception is raised.
  return manager != nullptr ? manager->GetCanvasIndex(canvas) : 0;
}

// Reads the stored flag directly, while the setter goes through SetOverrideSorting.
bool Canvas_Get_Custom_PropOverrideSorting(ScriptingObjectPtr self) { return SelfCanvas(self).m_OverrideSorting; }

void Canvas_Set_Custom_PropOverrideSorting(ScriptingObjectPtr self, bool value) {
  SelfCanvas(self).SetOverrideSorting(value);
}

int32_t Canvas_Get_Custom_PropSortingOrder(ScriptingObjectPtr self) { return SelfCanvas(self).GetSortingOrder(); }

void Canvas_Set_Custom_PropSortingOrder(ScriptingObjectPtr self, int32_t value) {
  // The cast wraps instead of clamping: 70000 is stored as 4464 and 40000 as -25536, so a large
  // order can sort as a negative one.
  SelfCanvas(self).SetSortingOrder(static_cast<int16_t>(value));
}

int32_t Canvas_Get_Custom_PropSortingLayerID(ScriptingObjectPtr self) { return SelfCanvas(self).GetSortingLayerID(); }

void Canvas_Set_Custom_PropSortingLayerID(ScriptingObjectPtr self, int32_t value) {
  SelfCanvas(self).SetSortingLayerID(value);
}

ScriptingObjectPtr Canvas_Get_Custom_PropRootCanvas(ScriptingObjectPtr self) {
  // GetRootCanvas returns a reference, so there is an address to wrap on each call.
  return GetScriptingWrapperForObject(&SelfCanvas(self).GetRootCanvas());
}

ScriptingObjectPtr Canvas_CUSTOM_GetDefaultCanvasMaterial() {
  // The first call may create the material, and a later one creates it again if it was destroyed;
  // the native result is null when creation fails.
  return GetScriptingWrapperForObject(GetDefaultCanvasMaterial());
}

float CanvasGroup_Get_Custom_PropAlpha(ScriptingObjectPtr self) { return SelfGroup(self).GetAlpha(); }
void CanvasGroup_Set_Custom_PropAlpha(ScriptingObjectPtr self, float value) { SelfGroup(self).SetAlpha(value); }
bool CanvasGroup_Get_Custom_PropInteractable(ScriptingObjectPtr self) { return SelfGroup(self).GetInteractable(); }
void CanvasGroup_Set_Custom_PropInteractable(ScriptingObjectPtr self, bool value) {
  SelfGroup(self).SetInteractable(value);
}
bool CanvasGroup_Get_Custom_PropBlocksRaycasts(ScriptingObjectPtr self) { return SelfGroup(self).GetBlocksRaycasts(); }
void CanvasGroup_Set_Custom_PropBlocksRaycasts(ScriptingObjectPtr self, bool value) {
  SelfGroup(self).SetBlocksRaycasts(value);
}
bool CanvasGroup_Get_Custom_PropIgnoreParentGroups(ScriptingObjectPtr self) {
  return SelfGroup(self).GetIgnoreParentGroups();
}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, const ColorRGBAf* color) {
  // Structs cross from script as pointers and are read without a null test, here and in the other
  // calls that take one, so the caller must pass a real address.
  SelfRenderer(self).SetColor(*color);
}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_GetColor(ScriptingObjectPtr self, ColorRGBAf* out) {
  *out = SelfRenderer(self).GetColor();
}

void CanvasRenderer_CUSTOM_INTERNAL_CALL_EnableRectClipping(ScriptingObjectPtr self, const Rectf* rect) {
  SelfRenderer(self).EnableRectClipping(*rect);
}

void CanvasRenderer_CUSTOM_DisableRectClipping(ScriptingObjectPtr self) { SelfRenderer(self).DisableRectClipping(); }

void CanvasRenderer_Set_Custom_PropHasPopInstruction(ScriptingObjectPtr self, bool value) {
  SelfRenderer(self).SetHasPopInstruction(value);
}

int32_t CanvasRenderer_Get_Custom_PropMaterialCount(ScriptingObjectPtr self) {
  return SelfRenderer(self).GetMaterialCount();
}

void CanvasRenderer_Set_Custom_PropMaterialCount(ScriptingObjectPtr self, int32_t value) {
  SelfRenderer(self).SetMaterialCount(value);
}

void CanvasRenderer_CUSTOM_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index) {
  // The index goes on as given; no range check is made here.
  SelfRenderer(self).SetMaterial(InstanceIDOrZero(material), index);
}

void CanvasRenderer_Set_Custom_PropPopMaterialCount(ScriptingObjectPtr self, int32_t value) {
  SelfRenderer(self).SetPopMaterialCount(value);
}

void CanvasRenderer_CUSTOM_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index) {
  // Same conversion as SetMaterial, but into the renderer's separate set of pop materials.
  SelfRenderer(self).SetPopMaterial(InstanceIDOrZero(material), index);
}

void CanvasRenderer_CUSTOM_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture) {
  // A null texture is passed on as nullptr and does not raise.
  SelfRenderer(self).SetTexture(ScriptingObjectToNativeOrNull<Texture>(texture));
}

void CanvasRenderer_CUSTOM_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh) {
  SelfRenderer(self).SetMesh(ScriptingObjectToNativeOrNull<Mesh>(mesh));
}

void CanvasRenderer_CUSTOM_Clear(ScriptingObjectPtr self) { SelfRenderer(self).Clear(); }

bool CanvasRenderer_Get_Custom_PropCull(ScriptingObjectPtr self) { return SelfRenderer(self).GetCull(); }

void CanvasRenderer_Set_Custom_PropCull(ScriptingObjectPtr self, bool value) { SelfRenderer(self).SetCull(value); }

int32_t CanvasRenderer_Get_Custom_PropAbsoluteDepth(ScriptingObjectPtr self) {
  return SelfRenderer(self).GetAbsoluteDepth();
}

bool CanvasRenderer_Get_Custom_PropHasMoved(ScriptingObjectPtr self) { return SelfRenderer(self).HasMoved(); }

void CanvasRenderer_CUSTOM_SplitUIVertexStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                        ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                        ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                        ScriptingObjectPtr tangents) {
  // All seven lists are checked before the first Resize, so a bad argument leaves every output
  // list as it was. The lists' elements are read in place as UIVertex, so the native struct has to
  // match the script struct's layout.
  const Stream in(vertices, GetUIVertexScriptingClass(), sizeof(UIVertex), "vertex");
  const AttributeStreams streams(positions, colors, uv0s, uv1s, normals, tangents);
  // Each output list ends with exactly n elements, whatever it held before; an empty vertex list
  // gives empty outputs.
  const uint32_t n = in.count;
  // Filled one stream after the other, so that a list passed twice ends with the later stream.
  if (Vector3f* out = streams.positions.Resize<Vector3f>(n))
    for (uint32_t i = 0; i < n; ++i) out[i] = Vector3f(in.At<UIVertex>(i).position);
  // Normals come after positions here, so one list passed for both ends up holding the normals.
  if (Vector3f* out = streams.normals.Resize<Vector3f>(n))
    for (uint32_t i = 0; i < n; ++i) out[i] = Vector3f(in.At<UIVertex>(i).normal);
  if (ColorRGBA32* out = streams.colors.Resize<ColorRGBA32>(n))
    for (uint32_t i = 0; i < n; ++i) out[i] = in.At<UIVertex>(i).color;
  if (Vector2f* out = streams.uv0s.Resize<Vector2f>(n))
    for (uint32_t i = 0; i < n; ++i) out[i] = Vector2f(in.At<UIVertex>(i).uv0[0], in.At<UIVertex>(i).uv0[1]);
  // Likewise one list passed for uv0s and uv1s ends with the uv1 values.
  if (Vector2f* out = streams.uv1s.Resize<Vector2f>(n))
    for (uint32_t i = 0; i < n; ++i) out[i] = Vector2f(in.At<UIVertex>(i).uv1[0], in.At<UIVertex>(i).uv1[1]);
  if (Vector4f* out = streams.tangents.Resize<Vector4f>(n))
    for (uint32_t i = 0; i < n; ++i) {
      const float* t = in.At<UIVertex>(i).tangent;
      out[i] = Vector4f(t[0], t[1], t[2], t[3]);
    }
}

void CanvasRenderer_CUSTOM_SplitIndiciesStreamsInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr indices) {
  const Stream in(vertices, GetUIVertexScriptingClass(), sizeof(UIVertex), "vertex");
  const Stream out(indices, Int32Class(), sizeof(int32_t), "index");
  // Vertices are not shared after a split, so vertex i simply gets index i: three vertices give 0,
  // 1, 2.
  if (int32_t* written = out.Resize<int32_t>(in.count))
    for (uint32_t i = 0; i < in.count; ++i) written[i] = static_cast<int32_t>(i);
}

// Builds one output vertex per index, taking the same element from all six attribute lists.
// Indices 0, 1, 2, 2, 3, 0 over four elements give six vertices, with elements 0 and 2 written
// twice.
void CanvasRenderer_CUSTOM_CreateUIVertexStreamInternal(ScriptingObjectPtr vertices, ScriptingObjectPtr positions,
                                                        ScriptingObjectPtr colors, ScriptingObjectPtr uv0s,
                                                        ScriptingObjectPtr uv1s, ScriptingObjectPtr normals,
                                                        ScriptingObjectPtr tangents, ScriptingObjectPtr indices) {
  const Stream out(vertices, GetUIVertexScriptingClass(), sizeof(UIVertex), "vertex");
  const AttributeStreams in(positions, colors, uv0s, uv1s, normals, tangents);
  const Stream inIndices(indices, Int32Class(), sizeof(int32_t), "index");
  // sources and names run in parallel: entry s of one must describe entry s of the other, or the
  // exception names the wrong list.
  const Stream* sources[] = {&in.positions, &in.colors, &in.uv0s, &in.uv1s, &in.normals, &in.tangents};
  const char* names[] = {"position", "colour", "uv0", "uv1", "normal", "tangent"};
  // Every index reads every stream: one that any stream does not hold is refused before the output changes.
  for (uint32_t k = 0; k < inIndices.count; ++k) {
    const int32_t e = inIndices.At<int32_t>(k);
    // The lists may differ in length, so the shortest one sets the limit. With three normals and
    // four of everything else, index 3 passes the position list and is refused at the normal list.
    for (size_t s = 0; s < std::size(sources); ++s)
      if (e < 0 || static_cast<uint32_t>(e) >= sources[s]->count)
        RaiseManagedException("System", "ArgumentOutOfRangeException",
                              "Index %d at position %u of the index list is outside the %s list of %u elements", e, k,
                              names[s], sources[s]->count);
  }
  // The attribute pointers taken earlier are still read after this resize. That works because the
  // element type check keeps the vertex list from being one of the inputs.
  UIVertex* written = out.Resize<UIVertex>(inIndices.count);
  for (uint32_t k = 0; k < inIndices.count; ++k) {
    // The loop above has refused negative values, so the cast keeps the number.
    const uint32_t e = static_cast<uint32_t>(inIndices.At<int32_t>(k));
    UIVertex& v = written[k];
    const Vector3f& p = in.positions.At<Vector3f>(e);
    const Vector3f& normal = in.normals.At<Vector3f>(e);
    const Vector2f& uv0 = in.uv0s.At<Vector2f>(e);
    const Vector2f& uv1 = in.uv1s.At<Vector2f>(e);
    const Vector4f& t = in.tangents.At<Vector4f>(e);
    v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
    v.normal[0] = normal.x, v.normal[1] = normal.y, v.normal[2] = normal.z;
    v.color = in.colors.At<ColorRGBA32>(e);
    v.uv0[0] = uv0.x, v.uv0[1] = uv0.y;
    v.uv1[0] = uv1.x, v.uv1[1] = uv1.y;
    v.tangent[0] = t.x, v.tangent[1] = t.y, v.tangent[2] = t.z, v.tangent[3] = t.w;
  }
}

bool RectTransformUtility_CUSTOM_INTERNAL_CALL_RectangleContainsScreenPoint(ScriptingObjectPtr rectTransform,
                                                                            const Vector2f* screenPoint,
                                                                            ScriptingObjectPtr camera) {
  // Either object may be null: a null rectangle gives false, and a null camera selects the flat
  // test against world x and y.
  return RectangleContainsScreenPoint(ScriptingObjectToNativeOrNull<RectTransform>(rectTransform), *screenPoint,
                                      ScriptingObjectToNativeOrNull<Camera>(camera));
}

void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustPoint(const Vector2f* point, ScriptingObjectPtr elementTransform,
                                                                ScriptingObjectPtr canvas, Vector2f* out) {
  *out = PixelAdjustPoint(*point, ScriptingObjectToNativeOrNull<Transform>(elementTransform),
                          ScriptingObjectToNativeOrNull<Canvas>(canvas));
}

void RectTransformUtility_CUSTOM_INTERNAL_CALL_PixelAdjustRect(ScriptingObjectPtr rectTransform, ScriptingObjectPtr canvas,
                                                               Rectf* out) {
  *out = PixelAdjustRect(ScriptingObjectToNativeOrNull<RectTransform>(rectTransform),
                         ScriptingObjectToNativeOrNull<Canvas>(canvas));
}

namespace {

// The included file supplies the array's elements, so it has to expand to a list of
// InternalCallEntry initialisers. A function defined above is reachable from script only through
// an entry there.
const InternalCallEntry kUICalls[] = {
#include "Runtime/UI/UIBindings.inc"
};
// Constructed during static initialisation, which passes the table on without an explicit call. It
// stays below kUICalls because it takes that array.
const InternalCallRegistrationUnit gUICalls(kUICalls);

}  // namespace
