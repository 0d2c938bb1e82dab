// The mesh effects: the base that makes its graphic rebuild when it comes, goes or is animated and runs
// a mesh through a vertex builder; the shadow and the outline, which copy the graphic's triangles tinted
// and offset in front of the originals in the triangle list (so drawn under them); and the effect that
// copies positions into the second texture coordinates.
#include <cstring>

#include "UI/GraphicSupport.h"

using namespace orvex_engine::ui;

namespace {

using Effect = OrvexEngine_UI_BaseMeshEffect_o;
using Shadow = OrvexEngine_UI_Shadow_o;
using Helper = OrvexEngine_UI_VertexHelper_o;
using VertexList = System_Collections_Generic_List_1_OrvexEngine_UIVertex_o;
using Vertex = OrvexEngine_UIVertex_t;

// Limit for each axis of the shadow offset, applied to both signs, so a distance of 700 is stored
// as 600 and -700 as -600.
constexpr float kLargestDistance = 600.0f;
// Compared with a squared length, so it stands for a move of about 0.00001; anything shorter
// counts as no change.
constexpr float kVectorEpsilonSquared = 9.9999994e-11f;

bool EffectActive(Effect* self) { return ORVEX_UI_VIRTUAL(bool, self, "OrvexEngine.EventSystems", "UIBehaviour", "IsActive", 0); }

// Goes through get_graphic, so a cached graphic that is no longer alive is looked up again first.
// With no live graphic the call does nothing, which lets the setters run on an object that has
// none.
void MarkGraphic(Effect* self) {
  OrvexEngine_UI_Graphic_o* graphic = OrvexEngine_UI_BaseMeshEffect_get_graphic(self, nullptr);
  if (Alive(graphic)) ORVEX_UI_VIRTUAL(void, graphic, "OrvexEngine.UI", "Graphic", "SetVerticesDirty", 0);
}

// A list whose item array is still null counts as capacity 0, so the growth code needs no separate
// null case.
int32_t VertexCapacity(const VertexList* list) { return list->_items != nullptr ? static_cast<int32_t>(list->_items->length) : 0; }
// The pointer is good only until the next growth, which swaps the item array; fetch it again after
// an append. The item array must not be null here.
Vertex* VerticesOf(VertexList* list) { return static_cast<Vertex*>(TravikArrayElements(list->_items)); }

// Grows the item array to exactly the capacity asked for, keeping the vertices.
void GrowVertices(VertexList* list, int32_t capacity) {
  // Never shrinks: a smaller or equal request leaves the array and the version as they are.
  if (VertexCapacity(list) >= capacity) return;
  // The element class is taken from the list object itself, so the new array has the type the list
  // expects.
  TravikArray* grown = travik_array_new(orvex_engine::ElementClass(orvex_engine::AsObjectList(list)), capacity);
  // An empty list may have no item array at all, so the copy is skipped rather than reading from
  // null.
  if (list->_size != 0) std::memcpy(TravikArrayElements(grown), VerticesOf(list), sizeof(Vertex) * static_cast<size_t>(list->_size));
  list->_items = grown;
  ++list->_version;
}

void AppendVertex(VertexList* list, const Vertex& v) {
  // Grows only when full: an empty list without capacity gets 4 slots, a full list of 6 gets 12.
  // Callers that know the final count reserve it beforehand and so never reach this growth.
  if (list->_size == VertexCapacity(list)) GrowVertices(list, list->_size == 0 ? 4 : list->_size * 2);
  VerticesOf(list)[list->_size++] = v;
  ++list->_version;
}

OrvexEngine_Color32_t ToColor32(OrvexEngine_Color_t c) { return OrvexEngine_Color32_op_Implicit(nullptr, c, nullptr); }

float ClampDistance(float v) { return OrvexEngine_Mathf_Clamp(nullptr, v, -kLargestDistance, kLargestDistance, nullptr); }

// A pooled list of vertices, handed back when it goes out of scope (a managed error included).
class PooledVertices {
 public:
  PooledVertices(const MethodInfo* get, const MethodInfo* release)
      : m_List(OrvexEngine_UI_ListPool_1_Get_OrvexEngine_UIVertex(nullptr, get)), m_Release(release) {}
  ~PooledVertices() { OrvexEngine_UI_ListPool_1_Release_OrvexEngine_UIVertex(nullptr, m_List, m_Release); }
  // Copying is barred because two owners would each release the same list to the pool.
  PooledVertices(const PooledVertices&) = delete;
  PooledVertices& operator=(const PooledVertices&) = delete;
  VertexList* list() const { return m_List; }

 private:
  VertexList* m_List;
  const MethodInfo* m_Release;
};

}  // namespace

// --- Base ---

void OrvexEngine_UI_BaseMeshEffect_ctor(Effect* self, const MethodInfo*) { OrvexEngine_EventSystems_UIBehaviour_ctor(Checked(self), nullptr); }

OrvexEngine_UI_Graphic_o* OrvexEngine_UI_BaseMeshEffect_get_graphic(Effect* self, const MethodInfo*) {
  OrvexEngine_UI_BaseMeshEffect_get_graphic_ResolveUsages();
  // The cached graphic is tested for being alive, not just for null, so a destroyed one is
  // replaced by a fresh lookup on the game object. The result can still be null when no such
  // component is found, hence the check in MarkGraphic.
  if (!Alive(Checked(self)->m_Graphic))
    self->m_Graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(FirstComponent(GameObjectOf(self), OrvexEngine_UI_BaseMeshEffect_get_graphic_use_graphicClass));
  return self->m_Graphic;
}

void OrvexEngine_UI_BaseMeshEffect_OnEnable(Effect* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnEnable(self, nullptr);
  MarkGraphic(self);
}

void OrvexEngine_UI_BaseMeshEffect_OnDisable(Effect* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnDisable(self, nullptr);
  MarkGraphic(self);
}

void OrvexEngine_UI_BaseMeshEffect_OnDidApplyAnimationProperties(Effect* self, const MethodInfo*) {
  OrvexEngine_EventSystems_UIBehaviour_OnDidApplyAnimationProperties(self, nullptr);
  MarkGraphic(self);
}

// The mesh through a builder of its own, disposed on every path.
void OrvexEngine_UI_BaseMeshEffect_ModifyMesh_Mesh(Effect* self, OrvexEngine_Mesh_o* mesh, const MethodInfo*) {
  OrvexEngine_UI_BaseMeshEffect_ModifyMesh_Mesh_ResolveUsages();
  auto* helper = reinterpret_cast<Helper*>(travik_object_new(OrvexEngine_UI_BaseMeshEffect_ModifyMesh_Mesh_use_helperClass));
  OrvexEngine_UI_VertexHelper_ctor_Mesh(helper, mesh, nullptr);
  // Declared after the constructor call, so the builder is disposed only once it has been built,
  // and then also when the effect or the fill raises.
  struct Disposer {
    Helper* helper;
    ~Disposer() { OrvexEngine_UI_VertexHelper_Dispose(helper, nullptr); }
  } disposer{helper};
  // Virtual, so the derived effect's own ModifyMesh edits the builder. The mesh is written only
  // after it returns; if it raises, FillMesh is not reached.
  classlib::CallVirtual<void>(reinterpret_cast<TravikObject*>(Checked(self)), OrvexEngine_UI_BaseMeshEffect_ModifyMesh_Mesh_use_modify, helper);
  OrvexEngine_UI_VertexHelper_FillMesh(helper, mesh, nullptr);
}

// --- Shadow ---

void OrvexEngine_UI_Shadow_ctor(Shadow* self, const MethodInfo*) {
  // Defaults are half-transparent black, one unit right and one down, faded with the graphic's own
  // alpha.
  Checked(self)->m_EffectColor = OrvexEngine_Color_t{0.0f, 0.0f, 0.0f, 0.5f};
  self->m_EffectDistance = OrvexEngine_Vector2_t{1.0f, -1.0f};
  self->m_UseGraphicAlpha = true;
  OrvexEngine_UI_BaseMeshEffect_ctor(self, nullptr);
}

OrvexEngine_Color_t OrvexEngine_UI_Shadow_get_effectColor(Shadow* self, const MethodInfo*) { return Checked(self)->m_EffectColor; }
void OrvexEngine_UI_Shadow_set_effectColor(Shadow* self, OrvexEngine_Color_t value, const MethodInfo*) {
  Checked(self)->m_EffectColor = value;
  MarkGraphic(self);
}

OrvexEngine_Vector2_t OrvexEngine_UI_Shadow_get_effectDistance(Shadow* self, const MethodInfo*) { return Checked(self)->m_EffectDistance; }
void OrvexEngine_UI_Shadow_set_effectDistance(Shadow* self, OrvexEngine_Vector2_t value, const MethodInfo*) {
  // Clamped before the comparison, so setting 700 when 600 is already stored is seen as no change
  // and causes no rebuild.
  const OrvexEngine_Vector2_t clamped{ClampDistance(value.x), ClampDistance(value.y)};
  const float dx = clamped.x - Checked(self)->m_EffectDistance.x, dy = clamped.y - self->m_EffectDistance.y;
  if (dx * dx + dy * dy < kVectorEpsilonSquared) return;
  self->m_EffectDistance = clamped;
  MarkGraphic(self);
}

bool OrvexEngine_UI_Shadow_get_useGraphicAlpha(Shadow* self, const MethodInfo*) { return Checked(self)->m_UseGraphicAlpha; }
void OrvexEngine_UI_Shadow_set_useGraphicAlpha(Shadow* self, bool value, const MethodInfo*) {
  Checked(self)->m_UseGraphicAlpha = value;
  MarkGraphic(self);
}

// [start, end) becomes the shadow copies; the untouched sources go to the list's tail.
void OrvexEngine_UI_Shadow_ApplyShadowZeroAlloc(Shadow* self, VertexList* verts, OrvexEngine_Color32_t color, int32_t start, int32_t end, float x,
                                                float y, const MethodInfo*) {
  Checked(self);
  Checked(verts);
  // Room for one appended source per vertex in the range: 6 vertices with range 0 to 6 need 12.
  // Reserving it here keeps the loop from reallocating.
  const int32_t needed = verts->_size + end - start;
  if (VertexCapacity(verts) < needed) GrowVertices(verts, needed);
  for (int32_t i = start; i < end; ++i) {
    if (i < 0 || i >= verts->_size) travik::vm::Exception::Raise(travik::vm::Exception::Get("System", "ArgumentOutOfRangeException", "index"));
    // Taken by value, since the slot is overwritten below while the unchanged vertex must still
    // reach the tail.
    Vertex vt = VerticesOf(verts)[i];
    AppendVertex(verts, vt);
    // Saved before the tint replaces the whole colour, alpha included.
    const uint8_t sourceAlpha = vt.color.a;
    vt.position = OrvexEngine_Vector3_t{x + vt.position.x, y + vt.position.y, vt.position.z};
    vt.color = color;
    // Multiplied as 32-bit integers and then scaled back to a byte, rounding down: a tint alpha of
    // 128 over a source alpha of 128 gives 16384 / 255 = 64. An opaque source keeps the tint alpha
    // unchanged.
    if (self->m_UseGraphicAlpha) vt.color.a = static_cast<uint8_t>((static_cast<int32_t>(color.a) * sourceAlpha) / 255);
    VerticesOf(verts)[i] = vt;
  }
}

void OrvexEngine_UI_Shadow_ApplyShadow(Shadow* self, VertexList* verts, OrvexEngine_Color32_t color, int32_t start, int32_t end, float x, float y,
                                       const MethodInfo*) {
  OrvexEngine_UI_Shadow_ApplyShadowZeroAlloc(self, verts, color, start, end, x, y, nullptr);
}

void OrvexEngine_UI_Shadow_ModifyMesh(Shadow* self, Helper* vh, const MethodInfo*) {
  OrvexEngine_UI_Shadow_ModifyMesh_ResolveUsages();
  // An inactive effect leaves the builder exactly as it came.
  if (!EffectActive(self)) return;
  PooledVertices pooled(OrvexEngine_UI_Shadow_ModifyMesh_use_vertsGet, OrvexEngine_UI_Shadow_ModifyMesh_use_vertsRelease);
  VertexList* list = pooled.list();
  OrvexEngine_UI_VertexHelper_GetUIVertexStream(Checked(vh), list, nullptr);
  // The end is passed by value, so the vertices appended during the call don't lengthen the range.
  OrvexEngine_UI_Shadow_ApplyShadowZeroAlloc(self, list, ToColor32(self->m_EffectColor), 0, list->_size, self->m_EffectDistance.x,
                                             self->m_EffectDistance.y, nullptr);
  // The list already holds the originals as well as the copies, so without this clear the
  // originals would be in the mesh twice.
  OrvexEngine_UI_VertexHelper_Clear(vh, nullptr);
  OrvexEngine_UI_VertexHelper_AddUIVertexTriangleStream(vh, list, nullptr);
}

// --- Outline ---

void OrvexEngine_UI_Outline_ctor(OrvexEngine_UI_Outline_o* self, const MethodInfo*) { OrvexEngine_UI_Shadow_ctor(self, nullptr); }

// Each copy is made from the block of sources the previous one moved to the tail: five blocks of n, the
// four diagonals first and the sources last.
void OrvexEngine_UI_Outline_ModifyMesh(OrvexEngine_UI_Outline_o* self, Helper* vh, const MethodInfo*) {
  OrvexEngine_UI_Outline_ModifyMesh_ResolveUsages();
  if (!EffectActive(self)) return;
  PooledVertices pooled(OrvexEngine_UI_Outline_ModifyMesh_use_vertsGet, OrvexEngine_UI_Outline_ModifyMesh_use_vertsRelease);
  VertexList* list = pooled.list();
  OrvexEngine_UI_VertexHelper_GetUIVertexStream(Checked(vh), list, nullptr);
  // Read once before the passes, because the list grows by this many vertices in each of them.
  const int32_t n = list->_size;
  if (VertexCapacity(list) < 5 * n) GrowVertices(list, 5 * n);
  const float dx = self->m_EffectDistance.x, dy = self->m_EffectDistance.y;
  const float offsets[4][2] = {{dx, dy}, {dx, -dy}, {-dx, dy}, {-dx, -dy}};
  // With n = 6, pass 0 tints vertices 0 to 5 and appends the sources as 6 to 11; pass 1 then works
  // on 6 to 11, and after pass 3 the sources sit at 24 to 29. Every pass thus starts from
  // untouched vertices, so neither offsets nor alpha build up.
  for (int32_t k = 0; k < 4; ++k)
    OrvexEngine_UI_Shadow_ApplyShadowZeroAlloc(self, list, ToColor32(self->m_EffectColor), k * n, (k + 1) * n, offsets[k][0], offsets[k][1], nullptr);
  OrvexEngine_UI_VertexHelper_Clear(vh, nullptr);
  OrvexEngine_UI_VertexHelper_AddUIVertexTriangleStream(vh, list, nullptr);
}

// --- Position as UV1 ---

void OrvexEngine_UI_PositionAsUV1_ctor(OrvexEngine_UI_PositionAsUV1_o* self, const MethodInfo*) { OrvexEngine_UI_BaseMeshEffect_ctor(self, nullptr); }

void OrvexEngine_UI_PositionAsUV1_ModifyMesh(OrvexEngine_UI_PositionAsUV1_o*, Helper* vh, const MethodInfo*) {
  Vertex v{};
  const int32_t count = OrvexEngine_UI_VertexHelper_get_currentVertCount(Checked(vh), nullptr);
  // Vertices are rewritten in place and none are added, so the count stays valid and the triangles
  // are left alone. The active state is not consulted here.
  for (int32_t i = 0; i < count; ++i) {
    // The whole vertex is read first because the whole vertex is written back; only uv1 differs,
    // and z is dropped from it.
    OrvexEngine_UI_VertexHelper_PopulateUIVertex(vh, &v, i, nullptr);
    v.uv1 = OrvexEngine_Vector2_t{v.position.x, v.position.y};
    OrvexEngine_UI_VertexHelper_SetUIVertex(vh, v, i, nullptr);
  }
}

// --- Obsolete remnants, declared for old callers only ---

void OrvexEngine_UI_BaseVertexEffect_ctor(OrvexEngine_UI_BaseVertexEffect_o* self, const MethodInfo*) {
  System_Object_ctor(reinterpret_cast<TravikObject*>(Checked(self)), nullptr);
}
