// The mesh emitter shapes: vertex, edge and surface placement over a fixture mesh (colours, normals, a
// zero-area triangle) against tests/Particles/mesh_shape_model.py (written apart from the engine); the
// material tint of a mesh renderer's mesh, the clamped material index, a destroyed renderer, and a
// skinned renderer's root bone as the emitter, and its posed mesh in the four-, two- and one-bone skin kinds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Particles/ParticleTestSupport.h"
#include "Shaders/Assets/ShaderAssetTestSupport.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/SkinnedMeshRenderer.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Particles/Modules/MeshShape.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/Shader.h"

namespace mesh_shape_test {

using particles_test::ParticleSystemTest;

// Prints enough digits for a float to be read back unchanged. The model repeats the sampling from
// these numbers, so a rounded input would shift its results.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
  return text;
}

std::string Vec(const Vector3f& v) { return "[" + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + "]"; }

// to_string turns the bytes into ints, so they come out as decimal numbers and not as characters.
std::string Bytes(const ColorRGBA32& c) {
  return "[" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a) + "]";
}

// A bent strip of four triangles of different sizes, one of them of zero area, with normals and colours.
struct Fixture {
  // Vertex 5 lies halfway between vertices 0 and 1 and belongs to the zero-area triangle alone.
  // Surface placement should not favour it, while vertex placement can still land on it.
  std::vector<Vector3f> positions = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 1}, {4, 0, 0}, {1, 0, 0}, {3, 3, 0}};
  // Several normals are not of unit length, so it matters whether and when the engine normalises
  // them.
  std::vector<Vector3f> normals = {{0, 0, 1}, {0, 0.5f, 1}, {-1, 0, 1}, {0, 1, 0}, {1, 1, 1}, {0, 0, 2}, {0, 1, 0}};
  std::vector<ColorRGBA32> colors = {{255, 0, 0, 255}, {0, 255, 0, 255},   {0, 0, 255, 255}, {255, 255, 255, 128},
                                     {10, 20, 30, 40}, {200, 100, 50, 255}, {90, 90, 90, 90}};
  // The third triangle lies on a line: (0,0,0), (1,0,0), (2,0,0).
  std::vector<int32_t> triangles = {0, 1, 2, 1, 3, 2, 0, 5, 1, 1, 4, 3, 2, 3, 6};
};

// A channel that is switched off is missing from the mesh, not filled with defaults. The mesh is
// registered so that a shape or renderer can find it by instance ID; callers pass it to Asset to
// have it destroyed.
Mesh* MakeMesh(const Fixture& f, bool normals, bool colors) {
  Mesh* mesh = NewRegisteredObject<Mesh>();
  mesh->SetVertices(f.positions.data(), static_cast<uint32_t>(f.positions.size()));
  if (normals) mesh->SetNormals(f.normals.data(), static_cast<uint32_t>(f.normals.size()));
  if (colors) mesh->SetColors32(f.colors.data(), static_cast<uint32_t>(f.colors.size()));
  EXPECT_TRUE(mesh->SetTriangles(f.triangles.data(), static_cast<uint32_t>(f.triangles.size()), 0));
  mesh->RecalculateBounds();
  return mesh;
}

// Fixture for shapes that sample a mesh. It owns the meshes, shaders and materials a test makes,
// and Emit runs the shape without a full system update.
class MeshShape : public ParticleSystemTest {
 protected:
  // The base is torn down first and the assets last, in the order they were added.
  void TearDown() override {
    ParticleSystemTest::TearDown();
    for (Object* object : m_Assets) DestroySingleObject(object);
  }
  template <class T>
  T* Asset(T* object) {
    // Hands back the type it was given, so a creation call can be wrapped in place, while the list
    // holds plain Objects.
    m_Assets.push_back(object);
    return object;
  }
  // Places `count` new particles of the given colours and speed through the shape as an update would.
  static void Emit(ParticleSystem& system, ParticleArrays& particles, size_t count) {
    // The loop puts back the starting values of each particle, so the arrays may be new or used.
    particles.Resize(count);
    for (size_t i = 0; i < count; ++i) {
      particles.position[i] = Vector3f(0, 0, 0);
      // The shape takes over the direction; the length 2.5 is the speed that the tests write into
      // the JSON, so the two must change together.
      particles.velocity[i] = Vector3f(0, 0, 2.5f);
      // The casts wrap around: red goes from 255 at i = 215 to 0 at i = 216, and alpha from 0 at i
      // = 255 to 255 at i = 256. The tests repeat this formula when they write or check the
      // starting colours, so it has to stay the same there.
      particles.color[i] = ColorRGBA32(static_cast<uint8_t>(40 + i), 200, 255, static_cast<uint8_t>(255 - i));
    }
    // The mesh data is held only between AcquireMeshData and ReleaseMeshData, and sampling needs
    // it, so the three calls stay in this order. The identity matrices leave the results in the
    // shape's own space.
    system.m_Shape.AcquireMeshData(Matrix4x4f::identity);
    system.m_Shape.InitializeParticles(system.State(), particles, Matrix4x4f::identity, 0, false);
    system.m_Shape.ReleaseMeshData();
  }
  std::vector<Object*> m_Assets;
};

// Places 300 particles per case and gives the model the same mesh, settings and generator state.
// Agreement therefore needs the same random numbers used in the same order, not merely points that
// lie on the mesh.
TEST_F(MeshShape, PlacementMatchesTheIndependentModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  struct Case {
    const char* name;
    // 0 places on vertices, 1 on edges and 2 on the surface of triangles.
    int32_t placement;
    bool normals, colors, useColors;
    float normalOffset;
  };
  const Case cases[] = {
      {"vertex, with colours", 0, true, true, true, 0.0f},
      {"edge, with colours and a normal offset", 1, true, true, true, 0.25f},
      {"triangle, with colours", 2, true, true, true, 0.0f},
      {"triangle, mesh colours off, offset", 2, true, true, false, -0.5f},
      {"triangle without normals: no direction, and the offset does nothing", 2, false, false, true, 1.0f},
      {"vertex without colours", 0, true, false, true, 0.1f},
  };
  const Fixture fixture;
  std::string json = "[";
  uint32_t seed = 91;
  for (const Case& c : cases) {
    // A new mesh for each case, because the cases differ in which channels the mesh has.
    Mesh* mesh = Asset(MakeMesh(fixture, c.normals, c.colors));
    ParticleSystem& system = MakeSystem(c.name);
    ShapeModule& shape = system.m_Shape;
    shape.type = kShapeMesh;
    shape.placementMode = c.placement;
    shape.m_Mesh = ::MeshRef(mesh->GetInstanceID());
    shape.m_UseMeshColors = c.useColors;
    shape.m_MeshNormalOffset = c.normalOffset;
    // Looks up the mesh behind the reference, so it comes after the type and the reference are
    // set.
    shape.ResolveMesh();
    shape.random = ParticleRandom(seed++);
    // A copy taken before Emit, since sampling advances the generator. Its four words let the
    // model start from the same state.
    const ParticleRandom before = shape.random;
    ParticleArrays particles;
    Emit(system, particles, 300);
    // The triangle colour is white, meaning no tint: a plain mesh has no material to take one
    // from.
    json += std::string(json.size() > 1 ? "," : "") + "{\"name\":\"" + c.name + "\",\"placement\":" + std::to_string(c.placement) +
            ",\"normalOffset\":" + Number(c.normalOffset) + ",\"useMeshColors\":" + (c.useColors ? "true" : "false") +
            ",\"triangleColor\":[255,255,255,255],\"generator\":[" + std::to_string(before.x) + "," + std::to_string(before.y) +
            "," + std::to_string(before.z) + "," + std::to_string(before.w) + "],\"mesh\":{\"positions\":[";
    for (size_t v = 0; v < fixture.positions.size(); ++v) json += (v ? "," : "") + Vec(fixture.positions[v]);
    json += "],\"normals\":[";
    // Empty when the mesh was made without normals, although the fixture still has them. Colours
    // are treated the same way below.
    if (c.normals)
      for (size_t v = 0; v < fixture.normals.size(); ++v) json += (v ? "," : "") + Vec(fixture.normals[v]);
    json += "],\"colors\":[";
    if (c.colors)
      for (size_t v = 0; v < fixture.colors.size(); ++v) json += (v ? "," : "") + Bytes(fixture.colors[v]);
    json += "],\"triangles\":[";
    for (size_t k = 0; k < fixture.triangles.size(); ++k) json += (k ? "," : "") + std::to_string(fixture.triangles[k]);
    json += "]},\"particles\":[";
    // Emit has overwritten the starting colours in the arrays, so they are computed again here by
    // its formula.
    for (size_t i = 0; i < particles.Count(); ++i)
      json += std::string(i ? "," : "") + "{\"speed\":2.5,\"color\":" +
              Bytes(ColorRGBA32(static_cast<uint8_t>(40 + i), 200, 255, static_cast<uint8_t>(255 - i))) + "}";
    json += "],\"engine\":[";
    for (size_t i = 0; i < particles.Count(); ++i)
      json += std::string(i ? "," : "") + "{\"position\":" + Vec(particles.position[i]) + ",\"velocity\":" +
              Vec(particles.velocity[i]) + ",\"color\":" + Bytes(particles.color[i]) + "}";
    json += "]}";
  }
  json += "]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  // The outcome is kept until the temporary file is gone, and is reported after that with the
  // model's output.
  const bool ok = particles_test::RunModel("mesh_shape_model.py", path, &output);
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
}

// With a total area of zero there is nothing to weight the triangles by. The test fixes what
// happens then: the first triangle takes the particles, and no position is lost to a division by
// zero.
TEST_F(MeshShape, OnlyZeroAreaTrianglesLeaveTheSurfaceToTheFirstTriangle) {
  Fixture flat;
  // Four points on the x axis. The second triangle reaches x = 3, so a particle beyond 2 would
  // show that it had been used. The normals and colours still have seven entries, which is why the
  // mesh is made without them.
  flat.positions = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
  flat.triangles = {0, 1, 2, 1, 2, 3};
  Mesh* mesh = Asset(MakeMesh(flat, false, false));
  ParticleSystem& system = MakeSystem();
  system.m_Shape.type = kShapeMesh;
  system.m_Shape.placementMode = 2;
  system.m_Shape.m_Mesh = ::MeshRef(mesh->GetInstanceID());
  system.m_Shape.ResolveMesh();
  ParticleArrays particles;
  Emit(system, particles, 50);
  for (size_t i = 0; i < particles.Count(); ++i) {
    // On the first triangle's line segment from x = 0 to 2.
    EXPECT_GE(particles.position[i].x, 0.0f);
    EXPECT_LE(particles.position[i].x, 2.0f);
    EXPECT_EQ(particles.position[i].y, 0.0f);
  }
}

// Goes through the life of a renderer as a source: its material index is clamped, its transform
// places the emitter, its material tints the particles, and after its destruction the particles
// are left as they were.
TEST_F(MeshShape, AMeshRendererTintsByItsMaterialAndEmitsNothingOnceDestroyed) {
  const Fixture fixture;
  Mesh* mesh = Asset(MakeMesh(fixture, true, false));
  mesh->SetSubMeshCount(2, false);  // a second, empty part
  auto* shader = Asset(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  shader->Reset();
  // No device here runs its passes (its complaint is kept out of the log); its properties are what the
  // tint reads.
  LogCapture quiet;
  // The script comes before the material is made, because _Color, looked up on the material below,
  // is one of the shader's properties.
  shader->SetScript(EngineString(shader_asset_tests::LitShaderText().c_str()));
  Orvex::Material* material = Asset(Orvex::Material::CreateMaterial(shader, 0));
  FastPropertyName color;
  color.Init("_Color");
  material->SetColor(color.index, ColorRGBAf(0.5f, 1.0f, 0.0f, 1.0f));
  // Without this property there would be no tint and the colour check would test nothing.
  ASSERT_TRUE(material->HasProperty(color.index));

  GameObject& holder = MakeObject("holder");
  // Away from the origin, so the emitter's position tells the renderer's transform from the
  // system's own.
  holder.GetTransform()->SetPosition(Vector3f(5, 0, 0));
  auto* renderer = static_cast<MeshRenderer*>(AddComponent(holder, kClassIDMeshRenderer, nullptr, nullptr));
  ASSERT_NE(renderer, nullptr);
  renderer->SetSharedMesh(mesh->GetInstanceID());
  // The slot has to exist before a material can be put into it.
  renderer->SetMaterialCount(1);
  renderer->SetMaterial(material->GetInstanceID(), 0);

  ParticleSystem& system = MakeSystem();
  ShapeModule& shape = system.m_Shape;
  shape.type = kShapeMeshRenderer;
  shape.placementMode = 2;
  shape.m_MeshRenderer = ::MeshRendererRef(renderer->GetInstanceID());
  shape.m_UseMeshMaterialIndex = true;
  // One past what two submeshes can need, so resolving has to bring it down to 1.
  shape.m_MeshMaterialIndex = 2;
  shape.ResolveMesh();
  EXPECT_EQ(shape.m_MeshMaterialIndex, 1) << "clamped to the last of two submeshes";
  // Back to the first submesh, as the second has no triangles. The index is changed directly after
  // ResolveMesh, so the triangle list is built again by hand.
  shape.m_MeshMaterialIndex = 0;
  shape.BuildTriangleList();
  Matrix4x4f emitter;
  Vector3f shapeScale, particleScale;
  system.ComputeEmitterMatrix(emitter, shapeScale, particleScale);
  EXPECT_EQ(emitter.GetPosition(), Vector3f(5, 0, 0)) << "the renderer's transform is the emitter";

  ParticleArrays particles;
  Emit(system, particles, 20);
  // For i = 0 red is (40 * 129) >> 8 = 20. A tint of 255 multiplies by 256 and leaves green and
  // alpha alone, while a tint of 0 gives (255 * 1) >> 8 = 0 for blue.
  for (size_t i = 0; i < particles.Count(); ++i) {
    // (c * (tint + 1)) >> 8 with the material's (128, 255, 0, 255).
    EXPECT_EQ(particles.color[i], ColorRGBA32(static_cast<uint8_t>(((40 + i) * 129) >> 8), 200, 0,
                                              static_cast<uint8_t>(255 - i)))
        << i;
  }

  // The shape still holds the renderer's ID. The next Emit has to find that nothing answers to it
  // and leave the particles alone, colours included.
  DestroyObjectImmediate(renderer, true);
  ParticleArrays after;
  Emit(system, after, 5);
  for (size_t i = 0; i < after.Count(); ++i) {
    EXPECT_EQ(after.position[i], Vector3f(0, 0, 0)) << "nothing to sample: the initial placement stays";
    EXPECT_EQ(after.color[i], ColorRGBA32(static_cast<uint8_t>(40 + i), 200, 255, static_cast<uint8_t>(255 - i)));
  }
  EXPECT_EQ(system.m_Shape.meshState->bounds.m_Extent, Vector3f(0, 0, 0)) << "the zero box";
}

// No mesh is set: the emitter's matrix needs the renderer and its root bone, not something to
// sample.
TEST_F(MeshShape, ASkinnedShapeEmitsFromTheRootBone) {
  GameObject& body = MakeObject("body");
  GameObject& root = MakeObject("root", &body);
  // The body stays at the origin, so (1, 2, 3) can come from the root bone alone and not from the
  // renderer's own object.
  root.GetTransform()->SetPosition(Vector3f(1, 2, 3));
  auto* skinned = static_cast<SkinnedMeshRenderer*>(AddComponent(body, kClassIDSkinnedMeshRenderer, nullptr, nullptr));
  ASSERT_NE(skinned, nullptr);
  skinned->SetRootBone(root.GetTransform()->GetInstanceID());
  ParticleSystem& system = MakeSystem();
  system.m_Shape.type = kShapeSkinnedMeshRenderer;
  system.m_Shape.m_SkinnedMeshRenderer = ::SkinnedMeshRendererRef(skinned->GetInstanceID());
  Matrix4x4f emitter;
  Vector3f shapeScale, particleScale;
  system.ComputeEmitterMatrix(emitter, shapeScale, particleScale);
  EXPECT_EQ(emitter.GetPosition(), Vector3f(1, 2, 3));
  DestroyObjectImmediate(skinned, true);
  system.ComputeEmitterMatrix(emitter, shapeScale, particleScale);
  EXPECT_EQ(emitter.GetPosition(), Vector3f(0, 0, 0)) << "without the renderer the system's own transform";
}

// The sixteen values go out in the order GetPtr holds them, without transposing, so the reader has
// to assume the same order.
std::string Matrix(const Matrix4x4f& m) {
  std::string out = "[";
  for (int e = 0; e < 16; ++e) out += (e ? "," : "") + Number(m.GetPtr()[e]);
  return out + "]";
}

// The model gets the unposed mesh with weights, bones and bind poses, does the skinning itself and
// then samples the result. A mismatch can therefore come from the pose as well as from the
// placement.
TEST_F(MeshShape, ASkinnedShapeEmitsFromThePosedMeshOfItsRenderersSkinKind) {
  // Three bones posed apart and influences that use the third and fourth weights: the four-bone kind
  // blends them all, the two-bone kind the first two renormalised, the one-bone kind the first bone.
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  const Fixture fixture;
  std::vector<BoneInfluence> skin(fixture.positions.size());
  for (size_t v = 0; v < skin.size(); ++v) {
    const float f = static_cast<float>(v);
    // What the first weight loses the third gains, so the sum stays 1: 0.5, 0.25, 0.15, 0.1 at v =
    // 0 and 0.2, 0.25, 0.45, 0.1 at v = 6. From v = 4 the third is the largest, which tells taking
    // the first bone from taking the heaviest. A bone may occur twice, as in 1, 2, 2, 1 at v = 1.
    skin[v] = BoneInfluence{{0.5f - 0.05f * f, 0.25f, 0.15f + 0.05f * f, 0.1f}, {static_cast<int32_t>(v % 3), static_cast<int32_t>((v + 1) % 3), 2, 1}};
  }
  GameObject& body = MakeObject("body");
  Transform* bones[3];
  int32_t boneIDs[3];
  const Vector3f places[3] = {{0, 0, 0}, {1, 2, 0}, {-2, 0.5f, 3}};
  // Unit quaternions: no turn, 45 degrees about z, and about 73.7 degrees about x.
  const Quaternionf turns[3] = {Quaternionf(0, 0, 0, 1), Quaternionf(0.0f, 0.0f, 0.38268343f, 0.9238795f),
                                Quaternionf(0.6f, 0.0f, 0.0f, 0.8f)};
  for (int b = 0; b < 3; ++b) {
    bones[b] = MakeObject("bone", &body).GetTransform();
    bones[b]->SetPosition(places[b]);
    bones[b]->SetRotation(turns[b]);
    // An uneven scale makes this bone's matrix more than a turn and a shift, which matters for
    // normals as well as positions.
    if (b == 2) bones[b]->SetLocalScale(Vector3f(1.5f, 1.0f, 0.5f));
    boneIDs[b] = bones[b]->GetInstanceID();
  }
  struct Case {
    const char* name;
    int32_t kind, placement;
  };
  // kind is the number of bones blended per vertex and goes to SetQuality as it is.
  const Case cases[] = {{"four bones, vertices", 4, 0}, {"four bones, surface", 4, 2}, {"two bones, vertices", 2, 0},
                        {"two bones, edges", 2, 1},     {"one bone, vertices", 1, 0},  {"one bone, surface", 1, 2}};
  std::string json = "[";
  uint32_t seed = 17;
  for (const Case& c : cases) {
    Mesh* mesh = Asset(MakeMesh(fixture, true, false));
    SharedMeshData& data = mesh->GetWritableSharedData();
    // The new entries have no defined content after this call, so each must be written: the copy
    // fills one influence per vertex, and the loop below sets the three bind poses.
    data.m_Skin.resize_uninitialized(skin.size());
    std::copy(skin.begin(), skin.end(), data.m_Skin.begin());
    data.m_BindPose.resize_uninitialized(3);
    for (int b = 0; b < 3; ++b) {
      Matrix4x4f bind;
      // These are not the inverses of the bones' matrices, so even bone 0, which does not turn or
      // move, shifts the vertices it holds.
      bind.SetTRS(Vector3f(0.5f * static_cast<float>(b), -1.0f, 0.25f), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
      static_cast<Matrix4x4f&>(data.m_BindPose[b]) = bind;
    }
    GameObject& holder = MakeObject(c.name);
    auto* skinned = static_cast<SkinnedMeshRenderer*>(AddComponent(holder, kClassIDSkinnedMeshRenderer, nullptr, nullptr));
    ASSERT_NE(skinned, nullptr);
    // Mesh, bones and quality are set before the shape resolves the renderer and samples its pose.
    skinned->SetMesh(mesh->GetInstanceID());
    skinned->SetBones(boneIDs, 3);
    skinned->SetQuality(c.kind);
    ParticleSystem& system = MakeSystem(c.name);
    ShapeModule& shape = system.m_Shape;
    shape.type = kShapeSkinnedMeshRenderer;
    shape.placementMode = c.placement;
    shape.m_SkinnedMeshRenderer = ::SkinnedMeshRendererRef(skinned->GetInstanceID());
    shape.ResolveMesh();
    shape.random = ParticleRandom(seed++);
    // Taken before Emit moves the generator on, so that the model can repeat the draws.
    const ParticleRandom before = shape.random;
    ParticleArrays particles;
    Emit(system, particles, 200);

    json += std::string(json.size() > 1 ? "," : "") + "{\"name\":\"" + c.name + "\",\"placement\":" + std::to_string(c.placement) +
            ",\"normalOffset\":0,\"useMeshColors\":false,\"triangleColor\":[255,255,255,255],\"generator\":[" +
            std::to_string(before.x) + "," + std::to_string(before.y) + "," + std::to_string(before.z) + "," +
            std::to_string(before.w) + "],\"skin\":{\"kind\":" + std::to_string(c.kind) + ",\"weights\":[";
    // All four weights are sent whatever the kind; cutting them down to two or one is left to the
    // model.
    for (size_t v = 0; v < skin.size(); ++v)
      json += std::string(v ? "," : "") + "[" + Number(skin[v].weight[0]) + "," + Number(skin[v].weight[1]) + "," +
              Number(skin[v].weight[2]) + "," + Number(skin[v].weight[3]) + "]";
    json += "],\"indices\":[";
    for (size_t v = 0; v < skin.size(); ++v)
      json += std::string(v ? "," : "") + "[" + std::to_string(skin[v].boneIndex[0]) + "," + std::to_string(skin[v].boneIndex[1]) +
              "," + std::to_string(skin[v].boneIndex[2]) + "," + std::to_string(skin[v].boneIndex[3]) + "]";
    json += "],\"bones\":[";
    // World matrices, read after sampling; the bones have not moved since they were posed, so
    // these are the ones used.
    for (int b = 0; b < 3; ++b) json += std::string(b ? "," : "") + Matrix(bones[b]->GetLocalToWorldMatrix());
    json += "],\"bindPoses\":[";
    for (int b = 0; b < 3; ++b) json += std::string(b ? "," : "") + Matrix(data.m_BindPose[b]);
    json += "]},\"mesh\":{\"positions\":[";
    // Positions before skinning; the posed ones are for the model to work out.
    for (size_t v = 0; v < fixture.positions.size(); ++v) json += (v ? "," : "") + Vec(fixture.positions[v]);
    json += "],\"normals\":[";
    for (size_t v = 0; v < fixture.normals.size(); ++v) json += (v ? "," : "") + Vec(fixture.normals[v]);
    json += "],\"colors\":[],\"triangles\":[";
    for (size_t k = 0; k < fixture.triangles.size(); ++k) json += (k ? "," : "") + std::to_string(fixture.triangles[k]);
    json += "]},\"particles\":[";
    for (size_t i = 0; i < particles.Count(); ++i)
      json += std::string(i ? "," : "") + "{\"speed\":2.5,\"color\":" +
              Bytes(ColorRGBA32(static_cast<uint8_t>(40 + i), 200, 255, static_cast<uint8_t>(255 - i))) + "}";
    json += "],\"engine\":[";
    for (size_t i = 0; i < particles.Count(); ++i)
      json += std::string(i ? "," : "") + "{\"position\":" + Vec(particles.position[i]) + ",\"velocity\":" +
              Vec(particles.velocity[i]) + ",\"color\":" + Bytes(particles.color[i]) + "}";
    json += "]}";
  }
  json += "]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  // The same script as for the plain meshes; these cases differ by their extra "skin" entry.
  const bool ok = particles_test::RunModel("mesh_shape_model.py", path, &output);
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
}

}  // namespace mesh_shape_test
