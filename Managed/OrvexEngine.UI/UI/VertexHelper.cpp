// The UI's mesh builder: six pooled attribute lists kept the same length and a triangle list, copied
// into a mesh at the end. The lists grow by doubling and are only emptied between builds, so a builder
// that has reached its size allocates nothing more.
#include <cstring>

#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "mscorlib/System.Collections/CollectionChecks.h"
#include "vm/Exception.h"
#include "vm/Runtime.h"

namespace {

using Helper = OrvexEngine_UI_VertexHelper_o;
using Statics = OrvexEngine_UI_VertexHelper_StaticFields;
using Vector2List = System_Collections_Generic_List_1_OrvexEngine_Vector2_o;
using Vector3List = System_Collections_Generic_List_1_OrvexEngine_Vector3_o;
using Vector4List = System_Collections_Generic_List_1_OrvexEngine_Vector4_o;
using Color32List = System_Collections_Generic_List_1_OrvexEngine_Color32_o;
using IntList = System_Collections_Generic_List_1_System_Int32_o;
using VertexList = System_Collections_Generic_List_1_OrvexEngine_UIVertex_o;

// A raw pointer into the backing array, with no bounds or type check: T has to match the list's
// element type. Fetch it again after a Reserve or Append, since either may replace the array.
template <class T, class List>
T* Items(List* list) {
  return static_cast<T*>(TravikArrayElements(list->_items));
}

// Room for at least `needed` items, doubling (at least 4), the items kept.
template <class T, class List>
void Reserve(List* list, int32_t needed) {
  // A list with no backing array counts as capacity 0.
  const int32_t capacity = list->_items != nullptr ? static_cast<int32_t>(list->_items->length) : 0;
  if (needed <= capacity) return;
  // With capacity 4 and 5 needed, this gives 8. With capacity 0 and 10 needed, it goes from 4 to 8
  // to 16.
  int32_t grown = capacity == 0 ? 4 : capacity * 2;
  while (grown < needed) grown *= 2;
  // The element class is taken from the list itself, so the new array has the managed type the
  // list expects.
  TravikArray* items = travik_array_new(orvex_engine::ElementClass(orvex_engine::AsObjectList(list)), grown);
  // Copies the items in use, not the whole old capacity. The size test also avoids reading a
  // backing array that may be null.
  if (list->_size > 0) std::memcpy(TravikArrayElements(items), TravikArrayElements(list->_items), sizeof(T) * list->_size);
  list->_items = items;
}

template <class T, class List>
void Append(List* list, const T& value) {
  // Has to run before Items is called, because growing swaps the array that Items points into.
  Reserve<T>(list, list->_size + 1);
  Items<T>(list)[list->_size++] = value;
  // Managed list enumerators compare this number to notice that the list changed under them.
  ++list->_version;
}

template <class List>
void Empty(List* list) {
  // The backing array stays, so the next build writes into the same memory. Old elements need no
  // clearing, as they are plain values without references.
  list->_size = 0;
  ++list->_version;
}

// The list holds exactly the array's elements.
template <class T, class List>
void CopyFrom(List* list, TravikArray* array) {
  // Emptying first does two jobs: a null array leaves an empty list, and Reserve has no old items
  // to carry over if it grows.
  Empty(list);
  if (array == nullptr) return;
  const int32_t n = static_cast<int32_t>(array->length);
  Reserve<T>(list, n);
  // A block copy of n elements, so the array's elements must have exactly the layout of T.
  if (n > 0) std::memcpy(TravikArrayElements(list->_items), TravikArrayElements(array), sizeof(T) * n);
  // The size is set last, once the elements are in place.
  list->_size = n;
}

// Items does no checking, so callers that take an index from outside run this first. A list of 4
// accepts 0 to 3; -1 and 4 raise an out of range error.
template <class List>
void CheckIndex(const List* list, int32_t index) {
  if (list == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  if (index < 0 || index >= list->_size)
    classlib::RaiseOutOfRange("index", "Index was out of range. Must be non-negative and less than the size of the collection.");
}

// m_Positions stands for all seven lists: the constructor fills them together and Dispose clears
// them together. A null there means the helper has been disposed, so using it again, or disposing
// it twice, raises a null reference exception.
Helper* Checked(Helper* self) {
  if (self == nullptr || self->m_Positions == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  return self;
}

Statics* HelperStatics(TravikClass* helperClass) { return static_cast<Statics*>(helperClass->staticFields); }

}  // namespace

// Unlike the other functions here, this one uses its method argument: the class whose statics it
// fills comes from there, so it must not be null.
void OrvexEngine_UI_VertexHelper_cctor(TravikObject*, const MethodInfo* method) {
  Statics* statics = HelperStatics(method->klass);
  // These two defaults serve AddVert_Short, for callers that give no normal or tangent. The normal
  // points along negative z.
  statics->s_DefaultTangent = OrvexEngine_Vector4_t{1.0f, 0.0f, 0.0f, -1.0f};
  statics->s_DefaultNormal = OrvexEngine_Vector3_t{0.0f, 0.0f, -1.0f};
}

void OrvexEngine_UI_VertexHelper_ctor(Helper* self, const MethodInfo*) {
  OrvexEngine_UI_VertexHelper_ctor_ResolveUsages();
  // Checked cannot be used yet, because m_Positions is still null on a new helper.
  if (self == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  self->m_Positions = OrvexEngine_UI_ListPool_1_Get_OrvexEngine_Vector3(nullptr, OrvexEngine_UI_VertexHelper_ctor_use_vector3Get);
  self->m_Colors = OrvexEngine_UI_ListPool_1_Get_OrvexEngine_Color32(nullptr, OrvexEngine_UI_VertexHelper_ctor_use_color32Get);
  // The two texture coordinate lists come from the same pool by separate calls, and each is
  // released separately in Dispose.
  self->m_Uv0s = OrvexEngine_UI_ListPool_1_Get_OrvexEngine_Vector2(nullptr, OrvexEngine_UI_VertexHelper_ctor_use_vector2Get);
  self->m_Uv1s = OrvexEngine_UI_ListPool_1_Get_OrvexEngine_Vector2(nullptr, OrvexEngine_UI_VertexHelper_ctor_use_vector2Get);
  self->m_Normals = OrvexEngine_UI_ListPool_1_Get_OrvexEngine_Vector3(nullptr, OrvexEngine_UI_VertexHelper_ctor_use_vector3Get);
  self->m_Tangents = OrvexEngine_UI_ListPool_1_Get_OrvexEngine_Vector4(nullptr, OrvexEngine_UI_VertexHelper_ctor_use_vector4Get);
  self->m_Indices = OrvexEngine_UI_ListPool_1_Get_System_Int32(nullptr, OrvexEngine_UI_VertexHelper_ctor_use_intGet);
  System_Object_ctor(reinterpret_cast<TravikObject*>(self), nullptr);
}

// What the mesh holds, attribute by attribute; an attribute the mesh lacks leaves its list empty.
void OrvexEngine_UI_VertexHelper_ctor_Mesh(Helper* self, OrvexEngine_Mesh_o* m, const MethodInfo*) {
  // Takes the lists from the pool first; CopyFrom needs them to exist.
  OrvexEngine_UI_VertexHelper_ctor(self, nullptr);
  if (m == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // The element type is spelled out in each call because the mesh hands back untyped arrays. It
  // has to match both the array and the list.
  CopyFrom<OrvexEngine_Vector3_t>(self->m_Positions, OrvexEngine_Mesh_get_vertices(m, nullptr));
  CopyFrom<OrvexEngine_Color32_t>(self->m_Colors, OrvexEngine_Mesh_get_colors32(m, nullptr));
  CopyFrom<OrvexEngine_Vector2_t>(self->m_Uv0s, OrvexEngine_Mesh_get_uv(m, nullptr));
  CopyFrom<OrvexEngine_Vector2_t>(self->m_Uv1s, OrvexEngine_Mesh_get_uv2(m, nullptr));
  CopyFrom<OrvexEngine_Vector3_t>(self->m_Normals, OrvexEngine_Mesh_get_normals(m, nullptr));
  CopyFrom<OrvexEngine_Vector4_t>(self->m_Tangents, OrvexEngine_Mesh_get_tangents(m, nullptr));
  // Reads the triangles at index 0, the same index FillMesh writes them to.
  CopyFrom<int32_t>(self->m_Indices, OrvexEngine_Mesh_GetIndices(m, 0, nullptr));
}

// Empties the helper for another build while it keeps its lists and their capacity. Dispose is the
// one that gives the lists back.
void OrvexEngine_UI_VertexHelper_Clear(Helper* self, const MethodInfo*) {
  Checked(self);
  Empty(self->m_Positions);
  Empty(self->m_Colors);
  Empty(self->m_Uv0s);
  Empty(self->m_Uv1s);
  Empty(self->m_Normals);
  Empty(self->m_Tangents);
  Empty(self->m_Indices);
}

// The positions list speaks for all six attribute lists. The result is also the index that the
// next AddVert will use.
int32_t OrvexEngine_UI_VertexHelper_get_currentVertCount(Helper* self, const MethodInfo*) { return Checked(self)->m_Positions->_size; }
// Counts indices, not triangles: two triangles give 6.
int32_t OrvexEngine_UI_VertexHelper_get_currentIndexCount(Helper* self, const MethodInfo*) { return Checked(self)->m_Indices->_size; }

void OrvexEngine_UI_VertexHelper_PopulateUIVertex(Helper* self, OrvexEngine_UIVertex_t* vertex, int32_t i, const MethodInfo*) {
  Checked(self);
  // Each list is checked, not just the positions, because a helper made from a mesh can have lists
  // of different lengths. If the mesh had no second texture coordinates, m_Uv1s is empty and even
  // index 0 raises. All checks come before the first write, so a refused call leaves the caller's
  // vertex as it was.
  CheckIndex(self->m_Positions, i);
  CheckIndex(self->m_Colors, i);
  CheckIndex(self->m_Uv0s, i);
  CheckIndex(self->m_Uv1s, i);
  CheckIndex(self->m_Normals, i);
  CheckIndex(self->m_Tangents, i);
  vertex->position = Items<OrvexEngine_Vector3_t>(self->m_Positions)[i];
  vertex->color = Items<OrvexEngine_Color32_t>(self->m_Colors)[i];
  vertex->uv0 = Items<OrvexEngine_Vector2_t>(self->m_Uv0s)[i];
  vertex->uv1 = Items<OrvexEngine_Vector2_t>(self->m_Uv1s)[i];
  vertex->normal = Items<OrvexEngine_Vector3_t>(self->m_Normals)[i];
  vertex->tangent = Items<OrvexEngine_Vector4_t>(self->m_Tangents)[i];
}

// Replaces a vertex that is already there and never adds one.
void OrvexEngine_UI_VertexHelper_SetUIVertex(Helper* self, OrvexEngine_UIVertex_t vertex, int32_t i, const MethodInfo*) {
  Checked(self);
  // All six lists are checked before any is written, so a bad index cannot leave a vertex half
  // replaced.
  CheckIndex(self->m_Positions, i);
  CheckIndex(self->m_Colors, i);
  CheckIndex(self->m_Uv0s, i);
  CheckIndex(self->m_Uv1s, i);
  CheckIndex(self->m_Normals, i);
  CheckIndex(self->m_Tangents, i);
  Items<OrvexEngine_Vector3_t>(self->m_Positions)[i] = vertex.position;
  Items<OrvexEngine_Color32_t>(self->m_Colors)[i] = vertex.color;
  Items<OrvexEngine_Vector2_t>(self->m_Uv0s)[i] = vertex.uv0;
  Items<OrvexEngine_Vector2_t>(self->m_Uv1s)[i] = vertex.uv1;
  Items<OrvexEngine_Vector3_t>(self->m_Normals)[i] = vertex.normal;
  Items<OrvexEngine_Vector4_t>(self->m_Tangents)[i] = vertex.tangent;
}

// The mesh is emptied first, so a refused fill leaves it empty rather than holding the last graphic's.
void OrvexEngine_UI_VertexHelper_FillMesh(Helper* self, OrvexEngine_Mesh_o* mesh, const MethodInfo*) {
  OrvexEngine_UI_VertexHelper_FillMesh_ResolveUsages();
  Checked(self);
  if (mesh == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  OrvexEngine_Mesh_Clear_KeepLayout(mesh, nullptr);
  // The largest count accepted is 64999; 65000 is already refused.
  if (self->m_Positions->_size >= 65000) {
    TravikException* error = travik::vm::Exception::Get("System", "ArgumentException", nullptr);
    error->message = OrvexEngine_UI_VertexHelper_FillMesh_use_tooManyVertices;
    travik::vm::Exception::Raise(error);
  }
  // Vertices go in before the triangles, whose indices refer to them.
  OrvexEngine_Mesh_SetVertices(mesh, self->m_Positions, nullptr);
  OrvexEngine_Mesh_SetColors(mesh, self->m_Colors, nullptr);
  OrvexEngine_Mesh_SetUVs(mesh, 0, self->m_Uv0s, nullptr);
  OrvexEngine_Mesh_SetUVs(mesh, 1, self->m_Uv1s, nullptr);
  OrvexEngine_Mesh_SetNormals(mesh, self->m_Normals, nullptr);
  OrvexEngine_Mesh_SetTangents(mesh, self->m_Tangents, nullptr);
  OrvexEngine_Mesh_SetTriangles(mesh, self->m_Indices, 0, nullptr);
  // Done last, when the new positions are in the mesh, so that the bounds belong to this build.
  OrvexEngine_Mesh_RecalculateBounds(mesh, nullptr);
}

// Ends the helper's use of its pooled lists. Lists that are not released here do not return to the
// pool for other builders.
void OrvexEngine_UI_VertexHelper_Dispose(Helper* self, const MethodInfo*) {
  OrvexEngine_UI_VertexHelper_Dispose_ResolveUsages();
  Checked(self);
  // Each list goes back to the pool for its own element type, matching the Get call in the
  // constructor.
  OrvexEngine_UI_ListPool_1_Release_OrvexEngine_Vector3(nullptr, self->m_Positions, OrvexEngine_UI_VertexHelper_Dispose_use_vector3Release);
  OrvexEngine_UI_ListPool_1_Release_OrvexEngine_Color32(nullptr, self->m_Colors, OrvexEngine_UI_VertexHelper_Dispose_use_color32Release);
  OrvexEngine_UI_ListPool_1_Release_OrvexEngine_Vector2(nullptr, self->m_Uv0s, OrvexEngine_UI_VertexHelper_Dispose_use_vector2Release);
  OrvexEngine_UI_ListPool_1_Release_OrvexEngine_Vector2(nullptr, self->m_Uv1s, OrvexEngine_UI_VertexHelper_Dispose_use_vector2Release);
  OrvexEngine_UI_ListPool_1_Release_OrvexEngine_Vector3(nullptr, self->m_Normals, OrvexEngine_UI_VertexHelper_Dispose_use_vector3Release);
  OrvexEngine_UI_ListPool_1_Release_OrvexEngine_Vector4(nullptr, self->m_Tangents, OrvexEngine_UI_VertexHelper_Dispose_use_vector4Release);
  OrvexEngine_UI_ListPool_1_Release_System_Int32(nullptr, self->m_Indices, OrvexEngine_UI_VertexHelper_Dispose_use_intRelease);
  // The fields are cleared because a released list may be handed to another builder, and a write
  // through an old pointer would then alter that builder's mesh. Clearing m_Positions also makes
  // Checked refuse this helper from now on.
  self->m_Positions = nullptr;
  self->m_Colors = nullptr;
  self->m_Uv0s = nullptr;
  self->m_Uv1s = nullptr;
  self->m_Normals = nullptr;
  self->m_Tangents = nullptr;
  self->m_Indices = nullptr;
}

void OrvexEngine_UI_VertexHelper_AddVert(Helper* self, OrvexEngine_Vector3_t position, OrvexEngine_Color32_t color, OrvexEngine_Vector2_t uv0,
                                         OrvexEngine_Vector2_t uv1, OrvexEngine_Vector3_t normal, OrvexEngine_Vector4_t tangent,
                                         const MethodInfo*) {
  Checked(self);
  // One append to each of the six lists keeps them aligned, so that index i means the same vertex
  // in all of them. Leaving one out would shift that attribute for the vertices that follow.
  Append(self->m_Positions, position);
  Append(self->m_Colors, color);
  Append(self->m_Uv0s, uv0);
  Append(self->m_Uv1s, uv1);
  Append(self->m_Normals, normal);
  Append(self->m_Tangents, tangent);
}

void OrvexEngine_UI_VertexHelper_AddVert_Short(Helper* self, OrvexEngine_Vector3_t position, OrvexEngine_Color32_t color,
                                               OrvexEngine_Vector2_t uv0, const MethodInfo*) {
  OrvexEngine_UI_VertexHelper_AddVert_Short_ResolveUsages();
  // The defaults are written by the static constructor, so it has to have run before they are
  // read.
  travik::vm::Runtime::RunStaticConstructor(OrvexEngine_UI_VertexHelper_AddVert_Short_use_helperClass);
  const Statics* statics = HelperStatics(OrvexEngine_UI_VertexHelper_AddVert_Short_use_helperClass);
  // The second texture coordinate is zero, and the normal and tangent are the shared defaults.
  OrvexEngine_UI_VertexHelper_AddVert(self, position, color, uv0, OrvexEngine_Vector2_t{0.0f, 0.0f}, statics->s_DefaultNormal,
                                      statics->s_DefaultTangent, nullptr);
}

void OrvexEngine_UI_VertexHelper_AddVert_Vertex(Helper* self, OrvexEngine_UIVertex_t v, const MethodInfo*) {
  OrvexEngine_UI_VertexHelper_AddVert(self, v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent, nullptr);
}

// Indices count from the helper's first vertex and are not checked against the vertex count. The
// caller has to make sure that those vertices exist by the time the mesh is filled.
void OrvexEngine_UI_VertexHelper_AddTriangle(Helper* self, int32_t idx0, int32_t idx1, int32_t idx2, const MethodInfo*) {
  Checked(self);
  Append(self->m_Indices, idx0);
  Append(self->m_Indices, idx1);
  Append(self->m_Indices, idx2);
}

void OrvexEngine_UI_VertexHelper_AddUIVertexQuad(Helper* self, TravikArray* verts, const MethodInfo*) {
  // Read before anything is added, since the quad's triangles are numbered from its first vertex.
  // This call also rejects a null or disposed helper.
  const int32_t start = OrvexEngine_UI_VertexHelper_get_currentVertCount(self, nullptr);
  if (verts == nullptr) travik::vm::Exception::RaiseNullReferenceException();
  // Takes the first four vertices and ignores any after them; a shorter array raises an index out
  // of range exception.
  for (int32_t i = 0; i < 4; ++i) {
    if (i >= static_cast<int32_t>(verts->length)) travik::vm::Exception::RaiseIndexOutOfRangeException();
    OrvexEngine_UI_VertexHelper_AddVert_Vertex(self, static_cast<OrvexEngine_UIVertex_t*>(TravikArrayElements(verts))[i], nullptr);
  }
  // In a helper that already holds 8 vertices the triangles are 8, 9, 10 and 10, 11, 8. They share
  // the edge between 8 and 10 and run the same way round, so the four vertices must be given in
  // order around the quad.
  OrvexEngine_UI_VertexHelper_AddTriangle(self, start, start + 1, start + 2, nullptr);
  OrvexEngine_UI_VertexHelper_AddTriangle(self, start + 2, start + 3, start, nullptr);
}

void OrvexEngine_UI_VertexHelper_AddUIVertexStream(Helper* self, VertexList* verts, IntList* indices, const MethodInfo*) {
  Checked(self);
  // Vertices and indices are each optional; a null one is skipped and the other is still handled.
  if (verts != nullptr)
    OrvexEngine_CanvasRenderer_SplitUIVertexStreamsInternal(
        nullptr, reinterpret_cast<TravikObject*>(verts), reinterpret_cast<TravikObject*>(self->m_Positions),
        reinterpret_cast<TravikObject*>(self->m_Colors), reinterpret_cast<TravikObject*>(self->m_Uv0s),
        reinterpret_cast<TravikObject*>(self->m_Uv1s), reinterpret_cast<TravikObject*>(self->m_Normals),
        reinterpret_cast<TravikObject*>(self->m_Tangents), nullptr);
  // The indices are appended as they stand, with no offset for vertices the helper already holds,
  // so the caller must number them for the helper's whole vertex list.
  if (indices != nullptr)
    for (int32_t i = 0; i < indices->_size; ++i) Append(self->m_Indices, Items<int32_t>(indices)[i]);
}

// Read as a triangle list: every vertex its own, the indices counting up.
void OrvexEngine_UI_VertexHelper_AddUIVertexTriangleStream(Helper* self, VertexList* verts, const MethodInfo*) {
  Checked(self);
  // A null stream leaves the helper unchanged, unlike AddUIVertexQuad, which raises for a null
  // array.
  if (verts == nullptr) return;
  OrvexEngine_CanvasRenderer_SplitUIVertexStreamsInternal(
      nullptr, reinterpret_cast<TravikObject*>(verts), reinterpret_cast<TravikObject*>(self->m_Positions),
      reinterpret_cast<TravikObject*>(self->m_Colors), reinterpret_cast<TravikObject*>(self->m_Uv0s),
      reinterpret_cast<TravikObject*>(self->m_Uv1s), reinterpret_cast<TravikObject*>(self->m_Normals),
      reinterpret_cast<TravikObject*>(self->m_Tangents), nullptr);
  // No index list is passed in, so the same vertex stream is given again to produce the indices.
  OrvexEngine_CanvasRenderer_SplitIndiciesStreamsInternal(nullptr, reinterpret_cast<TravikObject*>(verts),
                                                          reinterpret_cast<TravikObject*>(self->m_Indices), nullptr);
}

// Goes the opposite way to the two functions above: the helper's six attribute lists and its
// indices are the source, and the caller's stream is the destination. A null stream is ignored,
// but a disposed helper still raises.
void OrvexEngine_UI_VertexHelper_GetUIVertexStream(Helper* self, VertexList* stream, const MethodInfo*) {
  Checked(self);
  if (stream == nullptr) return;
  OrvexEngine_CanvasRenderer_CreateUIVertexStreamInternal(
      nullptr, reinterpret_cast<TravikObject*>(stream), reinterpret_cast<TravikObject*>(self->m_Positions),
      reinterpret_cast<TravikObject*>(self->m_Colors), reinterpret_cast<TravikObject*>(self->m_Uv0s),
      reinterpret_cast<TravikObject*>(self->m_Uv1s), reinterpret_cast<TravikObject*>(self->m_Normals),
      reinterpret_cast<TravikObject*>(self->m_Tangents), reinterpret_cast<TravikObject*>(self->m_Indices), nullptr);
}
