// Mesh, MeshFilter and Renderer natives: argument conversion, the readability check of meshes and the
// copies between managed arrays and the mesh's channels (always through the mesh's converting readers
// and writers, whatever format a channel is stored in).
#include <algorithm>
#include <cstring>

#include "Runtime/Camera/GameObjectBounds.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderBindings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Geometry/AABB.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/CoreScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Shaders/Assets/Material.h"

namespace {

// The conversion raises for a null or destroyed wrapper, so the dereference runs only with a live
// object. An argument that may be null goes through ScriptingObjectToNativeOrNull instead.
Mesh& SelfMesh(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Mesh>(self); }
Renderer& SelfRenderer(ScriptingObjectPtr self) { return *ScriptingObjectToNative<Renderer>(self); }

// The readability check: an unreadable mesh reports (with the engine's empty source file) and refuses.
bool CheckReadable(Mesh& mesh, const char* format) {
  if (mesh.m_IsReadable) return true;
  const EngineString message = FormatString(format, mesh.GetName());
  ReportLogMessage(message.c_str(), 0, "", 0, kLogModeError, 0, 0, nullptr);
  return false;
}

constexpr const char* kVertices = "Not allowed to access vertices on mesh '%s'";
constexpr const char* kNormals = "Not allowed to access normals on mesh '%s'";
constexpr const char* kTangents = "Not allowed to access tangents on mesh '%s'";
constexpr const char* kUV = "Not allowed to access uv on mesh '%s'";
constexpr const char* kColors = "Not allowed to access colors on mesh '%s'";

// elementSize is in bytes and has to match the class: 4 for Int32 and Color32, 8 for Vector2, 12
// for Vector3, 16 for Vector4. The getters write straight into the storage with that stride.
ScriptingArrayPtr NewArray(ScriptingClassPtr elementClass, int elementSize, uint32_t length) {
  return ScriptingArrayNew(elementClass, elementSize, static_cast<int>(length));
}

ScriptingClassPtr Int32Class() {
  static ScriptingClassPtr klass = nullptr;
  if (klass == nullptr) klass = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Int32");
  return klass;
}

// At index 0 the element size of 1 does not affect the address, so one helper serves every element
// type. Callers test for a nonzero length first, since an empty array has no element 0.
void* Elements(ScriptingArrayPtr array) { return ScriptingArrayElementAddress(array, 0, 1); }

// A managed List<T>: its backing array (first field) and its count (second field). Only the first count
// elements are used, and never more than the backing array holds.
struct ManagedList {
  // The struct is laid over the managed object by reinterpret_cast, so the order and types of
  // these fields have to match the managed list's own layout. Inserting or reordering a field here
  // would make ReadList take other bytes for the array and the count.
  TravikObject header;
  ScriptingArrayPtr items;
  int32_t size;
};

// data is null exactly when count is 0, so the setters can pass both on unchanged. It points into
// the managed backing array without owning it, so it is used at once and not stored.
struct ListItems {
  const void* data = nullptr;
  uint32_t count = 0;
};

ListItems ReadList(ScriptingObjectPtr list) {
  ListItems result;
  if (list == nullptr) return result;
  const auto* managed = reinterpret_cast<const ManagedList*>(list);
  if (managed->items == nullptr || managed->size <= 0) return result;
  // A backing array of 8 with size 5 gives 5 elements; one of 4 with size 5 gives 4. The size is
  // known to be positive here, so the cast to unsigned cannot wrap.
  result.count = std::min(static_cast<uint32_t>(managed->size), ScriptingArrayLength(managed->items));
  result.data = result.count != 0 ? Elements(managed->items) : nullptr;
  return result;
}

// Channel 0 or 1 (three floats) or 7 (four), converted from whatever it is stored as.
ScriptingArrayPtr ReadVectorChannel(Mesh& mesh, int channel, const char* message) {
  const CoreScriptingClasses& classes = GetCoreScriptingClasses();
  const bool tangents = channel == kShaderChannelTangent;
  ScriptingClassPtr elementClass = tangents ? classes.vector4 : classes.vector3;
  const int elementSize = tangents ? 16 : 12;
  // An unreadable mesh or an absent channel yields an empty array rather than null. Readability is
  // tested first, and only a failure there logs an error; an absent channel is silent.
  if (!CheckReadable(mesh, message) || !mesh.GetVertexData().HasChannel(channel))
    return NewArray(elementClass, elementSize, 0);
  const uint32_t count = mesh.GetVertexCount();
  ScriptingArrayPtr array = NewArray(elementClass, elementSize, count);
  if (count == 0) return array;
  // Any channel other than 0 and 1 falls through to the tangent reader, which writes 16 bytes per
  // vertex. Passing another three-float channel would therefore overrun the 12-byte elements
  // allocated above.
  if (channel == kShaderChannelVertex)
    mesh.GetVertices(static_cast<Vector3f*>(Elements(array)));
  else if (channel == kShaderChannelNormal)
    mesh.GetNormals(static_cast<Vector3f*>(Elements(array)));
  else
    mesh.GetTangents(static_cast<Vector4f*>(Elements(array)));
  return array;
}

ScriptingArrayPtr ReadUV(ScriptingObjectPtr self, int set) {
  Mesh& mesh = SelfMesh(self);
  ScriptingClassPtr vector2 = GetCoreScriptingClasses().vector2;
  if (!CheckReadable(mesh, kUV) || !mesh.GetVertexData().HasChannel(kShaderChannelTexCoord0 + set))
    return NewArray(vector2, 8, 0);
  ScriptingArrayPtr array = NewArray(vector2, 8, mesh.GetVertexCount());
  if (mesh.GetVertexCount() != 0) mesh.GetUVs(set, static_cast<float*>(Elements(array)), 2);
  return array;
}

void WriteUV(ScriptingObjectPtr self, int set, ScriptingArrayPtr values, int dimension, uint32_t count) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, kUV)) return;
  // A null array is passed on as zero coordinates of dimension 2, ignoring the caller's dimension
  // and count. An empty array that is not null reaches the last call with a null pointer and count
  // 0 but keeps its dimension.
  if (values == nullptr) {
    mesh.SetUVs(set, nullptr, 2, 0);
    return;
  }
  // Callers pass at most the array's length.
  mesh.SetUVs(set, count != 0 ? static_cast<const float*>(Elements(values)) : nullptr, dimension, count);
}

ScriptingObjectPtr WrapperOf(Object* object) {
  return object != nullptr ? GetScriptingWrapperForObject(object) : nullptr;
}

// The material of slot i when it already belongs to this renderer; else a copy owned by it, stored in
// slot i (the list grown to hold it).
Orvex::Material* GetInstantiatedMaterial(Renderer& renderer, int32_t slot) {
  Orvex::Material* shared = nullptr;
  if (slot < renderer.GetMaterialCount())
    shared = PPtr<Orvex::Material>(renderer.GetMaterial(slot)).Get();
  // The owner ID is what makes repeated reads return the same material: the first read stores a
  // copy owned by this renderer, and the next one finds it here and copies nothing.
  if (shared != nullptr && shared->GetOwnerID() == renderer.GetInstanceID()) return shared;
  Orvex::Material* instance = Orvex::Material::GetInstantiatedMaterial(shared, renderer, true);
  if (instance == nullptr) return nullptr;
  // The list grows before the store because slot must be a valid index: with no materials and slot
  // 0, the count becomes 1 and the copy lands in slot 0. A longer list keeps its length.
  if (renderer.GetMaterialCount() < slot + 1) renderer.SetMaterialCount(slot + 1);
  renderer.SetMaterial(instance->GetInstanceID(), slot);
  return instance;
}

}  // namespace

// Mesh.

void Mesh_CUSTOM_Internal_Create(ScriptingObjectPtr mono) {
  // The steps run in a fixed order: the object is produced, Reset, tied to its managed wrapper if
  // there is one, and only then given AfterLoad. When production fails, the wrapper stays unbound.
  Object* made = ProduceObject(Mesh::kStaticClassID, 0, kMemBaseObject, CreationMode::Register);
  if (made == nullptr) return;
  made->Reset();
  if (mono != nullptr) BindScriptingWrapper(mono, made);
  made->AfterLoad(4);
}

void Mesh_CUSTOM_Clear(ScriptingObjectPtr self, bool keepVertexLayout) { SelfMesh(self).Clear(keepVertexLayout); }

ScriptingArrayPtr Mesh_Get_Custom_PropVertices(ScriptingObjectPtr self) {
  return ReadVectorChannel(SelfMesh(self), kShaderChannelVertex, kVertices);
}

void Mesh_Set_Custom_PropVertices(ScriptingObjectPtr self, ScriptingArrayPtr value) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, kVertices)) return;
  const uint32_t count = ScriptingArrayLength(value);
  mesh.SetVertices(count != 0 ? static_cast<const Vector3f*>(Elements(value)) : nullptr, count);
}

void Mesh_CUSTOM_SetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, kVertices)) return;
  // A null list and an empty one both read as null data with count 0, so the mesh gets the same
  // call for either.
  const ListItems items = ReadList(list);
  mesh.SetVertices(static_cast<const Vector3f*>(items.data), items.count);
}

ScriptingArrayPtr Mesh_Get_Custom_PropNormals(ScriptingObjectPtr self) {
  return ReadVectorChannel(SelfMesh(self), kShaderChannelNormal, kNormals);
}

void Mesh_CUSTOM_SetNormalsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, kNormals)) return;
  const ListItems items = ReadList(list);
  mesh.SetNormals(static_cast<const Vector3f*>(items.data), items.count);
}

ScriptingArrayPtr Mesh_Get_Custom_PropTangents(ScriptingObjectPtr self) {
  return ReadVectorChannel(SelfMesh(self), kShaderChannelTangent, kTangents);
}

void Mesh_CUSTOM_SetTangentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr list) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, kTangents)) return;
  const ListItems items = ReadList(list);
  mesh.SetTangents(static_cast<const Vector4f*>(items.data), items.count);
}

ScriptingArrayPtr Mesh_Get_Custom_PropUv(ScriptingObjectPtr self) { return ReadUV(self, 0); }
ScriptingArrayPtr Mesh_Get_Custom_PropUv2(ScriptingObjectPtr self) { return ReadUV(self, 1); }

void Mesh_Set_Custom_PropUv(ScriptingObjectPtr self, ScriptingArrayPtr value) {
  WriteUV(self, 0, value, 2, ScriptingArrayLength(value));
}

void Mesh_Set_Custom_PropUv2(ScriptingObjectPtr self, ScriptingArrayPtr value) {
  WriteUV(self, 1, value, 2, ScriptingArrayLength(value));
}

ScriptingArrayPtr Mesh_CUSTOM_ExtractListData(ScriptingObjectPtr, ScriptingObjectPtr list) {
  // Hands back the list's own backing array with no copy, so it can be longer than the list: 5
  // entries in a capacity of 8 give an array of length 8. The entry count has to travel
  // separately, as arraySize does in Mesh_CUSTOM_SetUVsInternal.
  return list != nullptr ? reinterpret_cast<const ManagedList*>(list)->items : nullptr;
}

void Mesh_CUSTOM_SetUVsInternal(ScriptingObjectPtr self, ScriptingArrayPtr uvs, int32_t channel, int32_t dimension,
                                int32_t arraySize) {
  SelfMesh(self);  // a null or destroyed mesh raises first
  if (dimension < 2 || dimension > 4) return;
  // Tested before the casts to unsigned below, where -1 would become 4294967295.
  if (arraySize < 0) return;
  // A size past the array's own length would read beyond it: such a call changes nothing.
  if (uvs != nullptr && static_cast<uint32_t>(arraySize) > ScriptingArrayLength(uvs)) return;
  WriteUV(self, channel, uvs, dimension, static_cast<uint32_t>(arraySize));
}

void Mesh_Set_Custom_PropColors(ScriptingObjectPtr self, ScriptingArrayPtr value) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, kColors)) return;
  const uint32_t count = ScriptingArrayLength(value);
  // Each element here is four floats, 16 bytes, unlike the 4-byte ColorRGBA32 elements that the
  // colors32 functions exchange.
  mesh.SetColors(count != 0 ? static_cast<const ColorRGBAf*>(Elements(value)) : nullptr, count);
}

ScriptingArrayPtr Mesh_Get_Custom_PropColors32(ScriptingObjectPtr self) {
  Mesh& mesh = SelfMesh(self);
  ScriptingClassPtr color32 = GetCoreScriptingClasses().color32;
  if (!CheckReadable(mesh, kColors) || !mesh.GetVertexData().HasChannel(kShaderChannelColor))
    return NewArray(color32, 4, 0);
  ScriptingArrayPtr array = NewArray(color32, 4, mesh.GetVertexCount());
  if (mesh.GetVertexCount() != 0) mesh.GetColors32(static_cast<ColorRGBA32*>(Elements(array)));
  return array;
}

void Mesh_CUSTOM_SetColors32Internal(ScriptingObjectPtr self, ScriptingObjectPtr list) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, kColors)) return;
  const ListItems items = ReadList(list);
  mesh.SetColors32(static_cast<const ColorRGBA32*>(items.data), items.count);
}

void Mesh_CUSTOM_RecalculateBounds(ScriptingObjectPtr self) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, "Not allowed to call RecalculateBounds() on mesh '%s'")) return;
  mesh.RecalculateBounds();
}

void Mesh_Set_Custom_PropTriangles(ScriptingObjectPtr self, ScriptingArrayPtr value) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, "Not allowed to access triangles on mesh '%s'")) return;
  // The submesh count is set to 1 first, so submesh 0 exists and is the only one when the indices
  // are written. This happens for an empty array too, while an unreadable mesh keeps its
  // submeshes.
  mesh.SetSubMeshCount(1, true);
  const uint32_t count = ScriptingArrayLength(value);
  mesh.SetTriangles(count != 0 ? static_cast<const int32_t*>(Elements(value)) : nullptr, count, 0);
}

void Mesh_CUSTOM_SetTrianglesInternal(ScriptingObjectPtr self, ScriptingObjectPtr list, int32_t submesh) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, "Not allowed to call SetTriangles() on mesh '%s'")) return;
  const ListItems items = ReadList(list);
  mesh.SetTriangles(static_cast<const int32_t*>(items.data), items.count, static_cast<uint32_t>(submesh));
}

ScriptingArrayPtr Mesh_CUSTOM_GetIndices(ScriptingObjectPtr self, int32_t submesh) {
  Mesh& mesh = SelfMesh(self);
  if (!CheckReadable(mesh, "Not allowed to call GetIndices() on mesh '%s'")) return NewArray(Int32Class(), 4, 0);
  // The index count is not known until the mesh fills this list, so the indices are gathered here
  // and then copied into a managed array of the exact size. Elements are 4 bytes on both sides, so
  // a plain memory copy is enough.
  dynamic_array<uint32_t> indices(kMemTempAlloc);
  mesh.GetIndices(static_cast<uint32_t>(submesh), indices);
  ScriptingArrayPtr array = NewArray(Int32Class(), 4, static_cast<uint32_t>(indices.size()));
  if (!indices.empty()) std::memcpy(Elements(array), indices.data(), indices.size() * 4);
  return array;
}

// MeshFilter.

void MeshFilter_Set_Custom_PropMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh) {
  // The filter must exist, but the mesh may be null: it then becomes instance ID 0, which clears
  // the mesh of the filter and of the renderer beside it.
  ScriptingObjectToNative<MeshFilter>(self)->SetSharedMesh(ScriptingObjectToNativeOrNull<Mesh>(mesh));
}

ScriptingObjectPtr MeshFilter_Get_Custom_PropSharedMesh(ScriptingObjectPtr self) {
  return WrapperOf(PPtr<Mesh>(ScriptingObjectToNative<MeshFilter>(self)->GetSharedMesh()).Get());
}

// Renderer.

bool Renderer_Get_Custom_PropEnabled(ScriptingObjectPtr self) { return SelfRenderer(self).GetEnabled(); }
void Renderer_Set_Custom_PropEnabled(ScriptingObjectPtr self, bool enabled) { SelfRenderer(self).SetEnabled(enabled); }

ScriptingObjectPtr Renderer_Get_Custom_PropMaterial(ScriptingObjectPtr self) {
  // Reading this property can change the renderer: slot 0 is replaced by an owned copy unless it
  // already holds one. The sharedMaterial getter looks without copying.
  return WrapperOf(GetInstantiatedMaterial(SelfRenderer(self), 0));
}

void Renderer_Set_Custom_PropMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material) {
  Renderer& renderer = SelfRenderer(self);
  // Taking the maximum keeps the other slots: a renderer with 3 materials stays at 3, and one with
  // none gets a single slot to write to.
  renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), 1));
  renderer.SetMaterial(ScriptingObjectGetInstanceID(material), 0);
}

ScriptingObjectPtr Renderer_Get_Custom_PropSharedMaterial(ScriptingObjectPtr self) {
  Renderer& renderer = SelfRenderer(self);
  if (renderer.GetMaterialCount() < 1) return nullptr;
  return WrapperOf(PPtr<Orvex::Material>(renderer.GetMaterial(0)).Get());
}

ScriptingArrayPtr Renderer_Get_Custom_PropMaterials(ScriptingObjectPtr self) {
  Renderer& renderer = SelfRenderer(self);
  const int32_t count = renderer.GetMaterialCount();
  ScriptingClassPtr materialClass = GetScriptingManager().ClassForClassID(Orvex::Material::kStaticClassID);
  ScriptingArrayPtr array = ScriptingArrayNew(materialClass, sizeof(void*), count);
  // Slots not yet holding an owned material are replaced by copies, so reading the array has the
  // same side effect as the single property, slot by slot. The index stays below the count, so the
  // list does not grow here.
  for (int32_t i = 0; i < count; ++i) ScriptingArrayStoreRef(array, i, WrapperOf(GetInstantiatedMaterial(renderer, i)));
  return array;
}

void Renderer_CUSTOM_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* out) {
  Renderer& renderer = SelfRenderer(self);
  AABB box;
  CalculateWorldAABB(renderer.GetGameObject(), box);
  *out = box;
}

int32_t Renderer_Get_Custom_PropSortingLayerID(ScriptingObjectPtr self) { return SelfRenderer(self).GetSortingLayerID(); }
int32_t Renderer_Get_Custom_PropSortingOrder(ScriptingObjectPtr self) { return SelfRenderer(self).GetSortingOrder(); }
void Renderer_Set_Custom_PropSortingOrder(ScriptingObjectPtr self, int32_t order) {
  SelfRenderer(self).SetSortingOrder(static_cast<int16_t>(order));
}

namespace {

const InternalCallEntry kMeshCalls[] = {
#include "Runtime/Camera/MeshBindings.inc"
};
// Constructed during static initialisation from the table above, which has static storage too and
// so remains valid after this constructor returns.
const InternalCallRegistrationUnit gMeshCalls(kMeshCalls);

}  // namespace
