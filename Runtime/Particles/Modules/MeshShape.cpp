// The mesh emitter shapes: the mesh and bounds of the current type, the area-weighted triangle list (its
// colours from the renderer's materials when asked), the mesh data held for one update, and the sampling
// of a vertex, an edge or a triangle surface.
#include "Runtime/Particles/Modules/MeshShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TriangleStrips.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Shaders/Assets/Material.h"

// A state destroyed between AcquireMeshData and ReleaseMeshData still holds its reference on the
// shared vertex data, so it is dropped here. After a ReleaseMeshData the pointer is null and
// nothing is released twice.
ShapeMeshState::~ShapeMeshState() {
  if (shared != nullptr) ThreadSharedObject::Release(shared, kMemVertexData);
}

namespace {

// Id 0 means no object and gives null. The class ID must match exactly, which is what makes the
// static_cast valid, so T and classID have to name the same class at the call.
template <class T>
T* Resolve(int32_t id, int classID) {
  Object* object = id != 0 ? ResolvePPtr(&id) : nullptr;
  return object != nullptr && object->GetClassID() == classID ? static_cast<T*>(object) : nullptr;
}

// Clamps before scaling, so a component above 1 saturates at 255 instead of wrapping in the byte.
// Rounding is to nearest: 0.5 gives 127.5 and then 128.
ColorRGBA32 ToRGBA32(const ColorRGBAf& c) {
  auto byte = [](float v) {
    const float clamped = std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(clamped * 255.0f));
  };
  return ColorRGBA32(byte(c.r), byte(c.g), byte(c.b), byte(c.a));
}

// The tint of a renderer's material: "_Color", else "_TintColor", else white.
ColorRGBA32 MaterialTint(const Renderer* renderer, uint32_t submesh) {
  const ColorRGBA32 white(255, 255, 255, 255);
  // The submesh number doubles as the material slot, so a submesh past the renderer's last
  // material stays white.
  if (renderer == nullptr || static_cast<int32_t>(submesh) >= renderer->GetMaterialCount()) return white;
  auto* material = Resolve<Orvex::Material>(renderer->GetMaterial(static_cast<int32_t>(submesh)), kClassIDMaterial);
  if (material == nullptr) return white;
  static FastPropertyName color, tint;
  // The two names are initialised together on first use, and the state of color stands for both.
  if (color.index == kPropertyNameUninitialized) {
    color.Init("_Color");
    tint.Init("_TintColor");
  }
  if (material->HasProperty(color.index)) return ToRGBA32(material->GetColor(color.index));
  if (material->HasProperty(tint.index)) return ToRGBA32(material->GetColor(tint.index));
  return white;
}

// The mesh's float position channel, or null.
const uint8_t* Positions(const VertexData& data, uint32_t& stride) {
  // The stride is cleared first, so a null result comes with stride 0.
  stride = 0;
  if (!data.HasChannel(kShaderChannelVertex)) return nullptr;
  const ChannelInfo& info = data.GetChannel(kShaderChannelVertex);
  // ReadPoint copies three raw floats per vertex, so another format or fewer than three components
  // can't be read and counts as no channel.
  if (info.format != kChannelFormatFloat || info.dimension < 3) return nullptr;
  const StrideIterator it = data.MakeStrideIterator(kShaderChannelVertex);
  stride = it.stride;
  return it.pointer;
}

// Copies the bytes, so the stream needs no float alignment, and widens the index before the
// multiplication to keep the offset out of 32-bit overflow. There is no range check: the index
// must be below the vertex count of the data behind base.
Vector3f ReadPoint(const uint8_t* base, uint32_t stride, uint32_t index) {
  float xyz[3];
  std::memcpy(xyz, base + static_cast<size_t>(index) * stride, sizeof(xyz));
  return Vector3f(xyz[0], xyz[1], xyz[2]);
}

// Vertex reads for one sample: position, normal (zero without normals) and colour (null without colours
// or when mesh colours are off).
struct VertexReader {
  const uint8_t* positions = nullptr;
  uint32_t positionStride = 0;
  const uint8_t* normals = nullptr;
  uint32_t normalStride = 0;
  const uint8_t* colors = nullptr;
  uint32_t colorStride = 0;
  uint32_t vertexCount = 0;
  const Matrix4x4f* bones = nullptr;
  uint32_t boneCount = 0;
  const void* influences = nullptr;
  // Selects the record type that influences is cast to: 1, 2, or otherwise the four-bone record.
  // It has to agree with the array that influences points to, or Read would step through it with
  // the wrong record size.
  int32_t bonesPerVertex = 4;

  // Reads the stored vertex, then poses it when both bones and influences are set. The index v
  // isn't checked; BuildTriangleList has already dropped triangles that point past the vertices.
  // Without a colour channel, color is white and hasColor false, which tells SampleMesh to use the
  // triangle's colour.
  void Read(uint32_t v, Vector3f& position, Vector3f& normal, ColorRGBA32& color, bool& hasColor) const {
    position = ReadPoint(positions, positionStride, v);
    normal = normals != nullptr ? ReadPoint(normals, normalStride, v) : Vector3f(0, 0, 0);
    hasColor = colors != nullptr;
    color = ColorRGBA32(255, 255, 255, 255);
    if (hasColor) std::memcpy(&color, colors + static_cast<size_t>(v) * colorStride, 4);
    if (bones == nullptr || influences == nullptr) return;
    // The weighted sum of the vertex's bone matrices, or its one bone's; neither result is renormalised.
    float blended[16] = {};
    auto add = [&](float weight, int32_t bone) {
      // A bone number outside the matrices adds nothing. That can occur because AcquireMeshData
      // cuts the matrix count to the smaller of the renderer's bones and the mesh's bind poses.
      if (weight == 0.0f || bone < 0 || static_cast<uint32_t>(bone) >= boneCount) return;
      const float* m = bones[bone].GetPtr();
      for (int e = 0; e < 16; ++e) blended[e] += weight * m[e];
    };
    if (bonesPerVertex == 1) {
      add(1.0f, static_cast<const BoneInfluence1*>(influences)[v].boneIndex);
    } else if (bonesPerVertex == 2) {
      const BoneInfluence2& skin = static_cast<const BoneInfluence2*>(influences)[v];
      for (int k = 0; k < 2; ++k) add(skin.weight[k], skin.boneIndex[k]);
    } else {
      const BoneInfluence& skin = static_cast<const BoneInfluence*>(influences)[v];
      for (int k = 0; k < 4; ++k) add(skin.weight[k], skin.boneIndex[k]);
    }
    Matrix4x4f matrix;
    std::memcpy(matrix.GetPtr(), blended, sizeof(blended));
    // Bone matrices are relative to the emitter, so the posed point comes out in emitter space.
    // The normal isn't normalised, so a scaling bone also scales the offset that SampleMesh adds
    // along it.
    position = matrix.MultiplyPoint3(position);
    normal = matrix.MultiplyVector3(normal);
  }
};

}  // namespace

// Finds the mesh and bounds for the current type, links the owner to the mesh's user list, clamps
// the material index and rebuilds the triangles. A reference that doesn't resolve leaves a null
// mesh.
void ShapeModule::ResolveMesh() {
  if (meshState == nullptr) return;
  ShapeMeshState& s = *meshState;
  Mesh* mesh = nullptr;
  AABB bounds = AABB::zero;
  if (type == kShapeMeshRenderer) {
    if (auto* renderer = Resolve<MeshRenderer>(m_MeshRenderer.GetInstanceID(), kClassIDMeshRenderer)) {
      mesh = Resolve<Mesh>(renderer->GetSharedMesh(), kClassIDMesh);
      // The bounds come from the renderer even when its mesh doesn't resolve; the plain mesh type
      // takes them from the mesh itself.
      renderer->GetLocalAABB(bounds);
    }
  } else if (type == kShapeSkinnedMeshRenderer) {
    if (auto* renderer = Resolve<SkinnedMeshRenderer>(m_SkinnedMeshRenderer.GetInstanceID(), kClassIDSkinnedMeshRenderer)) {
      mesh = renderer->GetMesh();
      renderer->GetLocalAABB(bounds);
    }
  } else {
    mesh = Resolve<Mesh>(m_Mesh.GetInstanceID(), kClassIDMesh);
    if (mesh != nullptr) bounds = mesh->GetLocalAABB();
  }
  s.mesh = mesh;
  s.bounds = bounds;
  if (mesh != nullptr) {
    // The node is added only when it isn't already in this mesh's list, so resolving the same mesh
    // again doesn't add it twice.
    if (s.node.GetList() != &mesh->GetObjectUsers()) mesh->GetObjectUsers().AddUser(s.node);
    // The count is made signed before the subtraction, so a mesh without submeshes gives -1 and
    // then 0 rather than a huge number. With 3 submeshes, an index of 5 is written back as 2.
    const int32_t last = std::max<int32_t>(static_cast<int32_t>(mesh->GetSubMeshCount()) - 1, 0);
    m_MeshMaterialIndex = std::clamp(m_MeshMaterialIndex, 0, last);
  }
  // Also runs for a null mesh, since that call is what empties the list of the previous one.
  BuildTriangleList();
}

// Works in two passes: the first validates the used submeshes and counts triangles, the second
// reads them. The list and total are emptied up front, so an early return leaves no triangles and
// SampleMesh then returns false. Areas come from the stored vertices, so a skinned mesh's pose
// doesn't change the weights.
void ShapeModule::BuildTriangleList() {
  if (meshState == nullptr) return;
  ShapeMeshState& s = *meshState;
  s.triangles.clear();
  s.totalArea = 0.0f;
  Mesh* mesh = s.mesh;
  if (mesh == nullptr) return;
  const uint32_t submeshCount = mesh->GetSubMeshCount();
  // With the material index on, one submesh is used; otherwise all of them are.
  auto used = [&](uint32_t submesh) {
    return !m_UseMeshMaterialIndex || static_cast<int32_t>(submesh) == m_MeshMaterialIndex;
  };
  // First pass: every used submesh must be a list or a strip with indices.
  size_t total = 0;
  for (uint32_t sm = 0; sm < submeshCount; ++sm) {
    if (!used(sm)) continue;
    const uint16_t* indices = mesh->GetSubMeshIndexData(sm);
    const int32_t topology = mesh->GetSubMesh(sm).topology;
    if (indices == nullptr || (topology != kPrimitiveTriangles && topology != kPrimitiveTriangleStrip)) {
      // One unusable submesh rejects the whole mesh, not just that part. With the pointer null,
      // the next AcquireMeshData resolves again.
      s.mesh = nullptr;
      return;
    }
    const uint32_t count = mesh->GetSubMeshAvailableIndexCount(sm);
    total += topology == kPrimitiveTriangles ? count / 3 : static_cast<size_t>(CountStripTriangles(indices, static_cast<int>(count)));
  }
  uint32_t stride = 0;
  const uint8_t* positions = Positions(mesh->GetVertexData(), stride);
  // A mesh without float positions gives no usable list: nothing is ever placed from it.
  if (positions == nullptr) return;
  const uint32_t vertexCount = mesh->GetVertexCount();
  // The total is an upper bound, as triangles with an index past the vertices are skipped below.
  s.triangles.reserve(total);
  const Renderer* renderer = nullptr;
  if (m_UseMeshColors && type == kShapeMeshRenderer)
    renderer = Resolve<MeshRenderer>(m_MeshRenderer.GetInstanceID(), kClassIDMeshRenderer);
  if (m_UseMeshColors && type == kShapeSkinnedMeshRenderer)
    renderer = Resolve<SkinnedMeshRenderer>(m_SkinnedMeshRenderer.GetInstanceID(), kClassIDSkinnedMeshRenderer);
  // Declared outside the loop so that strips share one buffer. The indices pointer may point into
  // it, and is set afresh for each submesh before the buffer is resized.
  dynamic_array<uint16_t> converted(kMemTempAlloc);
  for (uint32_t sm = 0; sm < submeshCount; ++sm) {
    if (!used(sm)) continue;
    const ColorRGBA32 color = renderer != nullptr ? MaterialTint(renderer, sm) : ColorRGBA32(255, 255, 255, 255);
    const uint16_t* indices = mesh->GetSubMeshIndexData(sm);
    uint32_t count = mesh->GetSubMeshAvailableIndexCount(sm);
    if (mesh->GetSubMesh(sm).topology == kPrimitiveTriangleStrip) {
      const int n = CountStripTriangles(indices, static_cast<int>(count));
      // The buffer must have room for three indices per counted triangle before the conversion
      // writes through the raw pointer.
      converted.resize_uninitialized(static_cast<size_t>(3 * n));
      ConvertStripToTriangles(indices, static_cast<int>(count), converted.data());
      indices = converted.data();
      count = static_cast<uint32_t>(3 * n);
    }
    // Stepping by whole triples ignores one or two leftover indices: a count of 8 reads two
    // triangles.
    for (uint32_t t = 0; t + 3 <= count; t += 3) {
      MeshTriangle triangle;
      triangle.color = color;
      bool inside = true;
      for (int k = 0; k < 3; ++k) {
        triangle.indices[k] = indices[t + static_cast<uint32_t>(k)];
        inside = inside && triangle.indices[k] < vertexCount;
      }
      // An index past the vertices would read outside the mesh: such a triangle is left out.
      if (!inside) continue;
      const Vector3f a = ReadPoint(positions, stride, triangle.indices[0]);
      const Vector3f b = ReadPoint(positions, stride, triangle.indices[1]);
      const Vector3f c = ReadPoint(positions, stride, triangle.indices[2]);
      // Half the length of the cross product. Corners (0,0,0), (2,0,0) and (0,3,0) give a cross
      // product of length 6 and an area of 3.
      triangle.area = 0.5f * Magnitude(Cross(b - a, c - a));
      s.totalArea += triangle.area;
      s.triangles.push_back(triangle);
    }
  }
  // Largest first, so that the walk of a sample meets the likeliest triangles early.
  std::stable_sort(s.triangles.begin(), s.triangles.end(),
                   [](const MeshTriangle& x, const MeshTriangle& y) { return x.area > y.area; });
}

// Takes the reference that SampleMesh reads through, and for a skinned mesh the pose of this
// update. A call while a reference is held returns at once, so ReleaseMeshData must come in
// between for a new pose to be taken.
void ShapeModule::AcquireMeshData(const Matrix4x4f& worldToEmitter) {
  if (meshState == nullptr || !IsMeshType() || meshState->shared != nullptr) return;
  ShapeMeshState& s = *meshState;
  SkinnedMeshRenderer* skinned = nullptr;
  // A renderer that has gone away takes its cached mesh with it; the ResolveMesh below then finds
  // nothing and clears the triangles too.
  if (type == kShapeMeshRenderer && Resolve<MeshRenderer>(m_MeshRenderer.GetInstanceID(), kClassIDMeshRenderer) == nullptr) {
    s.mesh = nullptr;
    s.bounds = AABB::zero;
  }
  if (type == kShapeSkinnedMeshRenderer) {
    skinned = Resolve<SkinnedMeshRenderer>(m_SkinnedMeshRenderer.GetInstanceID(), kClassIDSkinnedMeshRenderer);
    if (skinned == nullptr) {
      s.mesh = nullptr;
      s.bounds = AABB::zero;
    }
  }
  if (s.mesh == nullptr) ResolveMesh();
  if (s.mesh == nullptr) return;
  // The pose applies only while the renderer still shows the resolved mesh, because its bones and
  // influences belong to that mesh's vertices. Otherwise the stored vertices are sampled unposed.
  const bool skinning = skinned != nullptr && skinned->GetMesh() == s.mesh && s.mesh->HasBoneInfluences();
  // The renderer's kind of influences; the two- and one-bone records are built into the shared data
  // here, on the main thread, before the update's reference on it is taken.
  const int32_t kind = skinning ? skinned->GetBonesPerVertex() : 4;
  // A kind other than 1 or 2 falls back to the four-bone records, matching the last branch of
  // VertexReader::Read.
  s.bonesPerVertex = kind == 1 || kind == 2 ? kind : 4;
  if (skinning) s.mesh->GetSkinData(s.bonesPerVertex);
  s.shared = s.mesh->AcquireSharedMeshData();
  s.boneMatrices.clear();
  s.influences = nullptr;
  if (skinning) {
    // A skin matrix needs both a bone and a bind pose, so the shorter list sets the count.
    const uint32_t bones = std::min(skinned->GetBoneCount(), s.mesh->GetBindPoseCount());
    const size_t vertices = s.shared->m_VertexData.GetVertexCount();
    const void* records = s.shared->m_Skin.data();
    size_t recordCount = s.shared->m_Skin.size();
    if (s.bonesPerVertex == 2) {
      records = s.shared->m_TwoBoneSkin.data();
      recordCount = s.shared->m_TwoBoneSkin.size();
    } else if (s.bonesPerVertex == 1) {
      records = s.shared->m_OneBoneSkin.data();
      recordCount = s.shared->m_OneBoneSkin.size();
    }
    s.boneMatrices.resize_uninitialized(bones);
    // Read indexes the records by vertex number, so there must be at least one per vertex. If a
    // condition fails, influences stays null and the matrices are cleared, and SampleMesh reads
    // the mesh unposed.
    if (bones > 0 && recordCount >= vertices && skinned->CalculateSkinMatrices(worldToEmitter, s.boneMatrices.data(), bones))
      s.influences = records;
    else
      s.boneMatrices.clear();
  }
}

// Ends the update's hold on the vertex data. The influences point into that data, so they are
// cleared with it. The mesh, bounds and triangle list stay for the next update.
void ShapeModule::ReleaseMeshData() {
  if (meshState == nullptr) return;
  if (meshState->shared != nullptr) ThreadSharedObject::Release(meshState->shared, kMemVertexData);
  // Null lets the next AcquireMeshData proceed and keeps the destructor from releasing again.
  meshState->shared = nullptr;
  meshState->boneMatrices.clear();
  meshState->influences = nullptr;
}

// Forgets the mesh but leaves a held reference to ReleaseMeshData. The old triangles remain in the
// list, yet SampleMesh tests the mesh pointer first, and the next AcquireMeshData resolves again.
void ShapeModule::OnMeshDeleted() {
  if (meshState == nullptr) return;
  meshState->mesh = nullptr;
  meshState->node.Clear();
}

// Draws one point from the mesh: placementMode 0 gives a vertex, 1 an edge and other values the
// surface. It needs AcquireMeshData to have run. Each false return comes before the first random
// draw and before the outputs are written.
bool ShapeModule::SampleMesh(Vector3f& position, Vector3f& normal, ColorRGBA32& color) {
  if (meshState == nullptr || meshState->mesh == nullptr || meshState->shared == nullptr || meshState->triangles.empty())
    return false;
  const ShapeMeshState& s = *meshState;
  const VertexData& data = s.shared->m_VertexData;
  VertexReader reader;
  reader.positions = Positions(data, reader.positionStride);
  if (reader.positions == nullptr) return false;
  reader.vertexCount = data.GetVertexCount();
  // Normals pass the same format test as positions. Without them Read returns zero normals, and
  // the offset at the end moves nothing.
  if (data.HasChannel(kShaderChannelNormal) && data.GetChannel(kShaderChannelNormal).format == kChannelFormatFloat &&
      data.GetChannel(kShaderChannelNormal).dimension >= 3) {
    const StrideIterator it = data.MakeStrideIterator(kShaderChannelNormal);
    reader.normals = it.pointer;
    reader.normalStride = it.stride;
  }
  if (m_UseMeshColors && data.HasChannel(kShaderChannelColor) && data.GetChannel(kShaderChannelColor).format == kChannelFormatColor) {
    const StrideIterator it = data.MakeStrideIterator(kShaderChannelColor);
    reader.colors = it.pointer;
    reader.colorStride = it.stride;
  }
  if (s.influences != nullptr && !s.boneMatrices.empty()) {
    reader.bones = s.boneMatrices.data();
    reader.boneCount = static_cast<uint32_t>(s.boneMatrices.size());
    reader.influences = s.influences;
    reader.bonesPerVertex = s.bonesPerVertex;
  }
  const size_t count = s.triangles.size();
  bool hasColor = false;
  if (placementMode == 0) {
    // Picks evenly among triangle corners, not by area, so a vertex shared by several triangles is
    // likelier. With 4 triangles, corner 7 of 12 is triangle 2, corner 1.
    const uint32_t corner = random.Next() % static_cast<uint32_t>(3 * count);
    const MeshTriangle& triangle = s.triangles[corner / 3];
    reader.Read(triangle.indices[corner % 3], position, normal, color, hasColor);
    if (!hasColor) color = triangle.color;
  } else {
    const float r1 = random.NextFraction(), r2 = random.NextFraction(), r3 = random.NextFraction();
    // Walks the running area up to a random share of the total. With areas 6, 3 and 1 and r1 =
    // 0.25 the target is 7.5; the sums run 6, 9, so the second triangle is taken.
    const float target = (1.0f - r1) * s.totalArea;
    // The total was summed before the sort, so rounding can leave the walk's sum just short of the
    // target. The largest triangle is then used.
    size_t chosen = 0;
    float sum = 0.0f;
    for (size_t t = 0; t < count; ++t) {
      sum += s.triangles[t].area;
      if (sum >= target) {
        chosen = t;
        break;
      }
    }
    // The walk adds nothing for a zero-area triangle, so it stops on one only when all have zero area.
    const MeshTriangle& triangle = s.triangles[chosen];
    Vector3f p[3], n[3];
    ColorRGBA32 c[3];
    for (int k = 0; k < 3; ++k) reader.Read(triangle.indices[k], p[k], n[k], c[k], hasColor);
    float u = r2, v = r3;
    // Folds the half of the unit square outside the triangle back into it, which keeps the spread
    // even and w from going negative: (0.75, 0.5) becomes (0.25, 0.5) with w = 0.25.
    if (u + v > 1.0f) {
      u = 1.0f - u;
      v = 1.0f - v;
    }
    const float w = 1.0f - u - v;
    float weights[3] = {u, v, w};
    if (placementMode == 1) {
      // The three edges are equally likely whatever their length. The dropped corner's weight is
      // split between the other two, so the sum stays 1: (0.25, 0.5, 0.25) on edge 0-2 becomes
      // (0.5, 0, 0.5).
      switch (random.Next() % 3) {
        case 0:  // edge 0-2
          weights[0] = u + v * 0.5f, weights[1] = 0.0f, weights[2] = w + v * 0.5f;
          break;
        case 1:  // edge 1-2
          weights[0] = 0.0f, weights[1] = v + u * 0.5f, weights[2] = w + u * 0.5f;
          break;
        default:  // edge 0-1
          weights[0] = u + w * 0.5f, weights[1] = v + w * 0.5f, weights[2] = 0.0f;
          break;
      }
    }
    position = p[0] * weights[0] + p[1] * weights[1] + p[2] * weights[2];
    // The blend isn't renormalised, so where corner normals differ it is shorter than they are and
    // the offset shrinks with it.
    normal = n[0] * weights[0] + n[1] * weights[1] + n[2] * weights[2];
    if (hasColor) {
      ColorRGBAf blended(0, 0, 0, 0);
      for (int k = 0; k < 3; ++k) {
        blended.r += weights[k] * static_cast<float>(c[k].r) / 255.0f;
        blended.g += weights[k] * static_cast<float>(c[k].g) / 255.0f;
        blended.b += weights[k] * static_cast<float>(c[k].b) / 255.0f;
        blended.a += weights[k] * static_cast<float>(c[k].a) / 255.0f;
      }
      color = ToRGBA32(blended);
    } else {
      color = triangle.color;
    }
  }
  position = position + normal * m_MeshNormalOffset;
  return true;
}
