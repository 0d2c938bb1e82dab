// Mesh particles on the recording device: the vertices and indices the geometry job writes for a table of
// meshes and settings, read back and compared with tests/Particles/mesh_particle_model.py (written apart
// from the engine); the batches of fewer than 32768 vertices and the warning past eight; the choice among
// several meshes at its bounds; which meshes the renderer keeps (one submesh each, packed, dropped when
// deleted).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Particles/ParticleDrawSupport.h"
#include "Particles/ParticleTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Particles/ParticleRandom.h"

namespace mesh_particle_test {

using namespace particle_draw_test;

// Nine significant digits bring a finite float back to the same value when the text is read, so
// the model starts from the engine's exact inputs: 0.1f becomes 0.100000001. The longest such text
// is well under the 32 characters of the buffer.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(value));
  return text;
}

// The comma goes in front of an element, so none is left over at the end, and n = 0 gives "[]".
std::string Floats(const float* values, size_t n) {
  std::string out = "[";
  for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + Number(values[i]);
  return out + "]";
}

// A mesh of the given parts; empty parts are left out of the mesh.
struct MeshParts {
  // Sets the vertex count. MakeMesh passes this count for the other channels too, so a channel
  // that is not empty needs one entry per position.
  std::vector<Vector3f> positions;
  std::vector<Vector3f> normals;
  std::vector<Vector4f> tangents;
  std::vector<ColorRGBA32> colors;
  // Floats per vertex in uvs; 0 means no first texture set. uvs is flat: uvDimension floats for
  // one vertex, then those of the next.
  int uvDimension = 0;
  std::vector<float> uvs;
  // Three indices into positions per triangle; MakeMesh puts them in submesh 0.
  std::vector<int32_t> triangles;
  int uv1Dimension = 0;
  std::vector<float> uv1;
};

// The mesh is registered because renderers refer to it by instance ID. Nothing here destroys it:
// the tests hand the result to Keep, which does so at the end.
Mesh* MakeMesh(const MeshParts& parts) {
  Mesh* mesh = NewRegisteredObject<Mesh>();
  const uint32_t n = static_cast<uint32_t>(parts.positions.size());
  mesh->SetVertices(parts.positions.data(), n);
  if (!parts.normals.empty()) mesh->SetNormals(parts.normals.data(), n);
  if (!parts.tangents.empty()) mesh->SetTangents(parts.tangents.data(), n);
  if (!parts.colors.empty()) mesh->SetColors32(parts.colors.data(), n);
  if (parts.uvDimension > 0) mesh->SetUVs(0, parts.uvs.data(), parts.uvDimension, n);
  if (parts.uv1Dimension > 0) mesh->SetUVs(1, parts.uv1.data(), parts.uv1Dimension, n);
  // EXPECT rather than ASSERT, since a failed ASSERT returns without a value and so cannot be used
  // in a function that returns a Mesh*.
  EXPECT_TRUE(mesh->SetTriangles(parts.triangles.data(), static_cast<uint32_t>(parts.triangles.size()), 0));
  // The renderer's maxMeshExtent is later compared with the mesh's local box, so the box has to
  // follow the positions set above.
  mesh->RecalculateBounds();
  return mesh;
}

// Writes the mesh as the model reads it. A channel the mesh lacks becomes an empty array, so the
// keys are the same for each mesh.
std::string MeshJson(const MeshParts& m) {
  std::string out = "{\"positions\":[";
  for (size_t i = 0; i < m.positions.size(); ++i) out += (i ? "," : "") + Floats(m.positions[i].GetPtr(), 3);
  out += "],\"normals\":[";
  for (size_t i = 0; i < m.normals.size(); ++i) out += (i ? "," : "") + Floats(m.normals[i].GetPtr(), 3);
  out += "],\"tangents\":[";
  for (size_t i = 0; i < m.tangents.size(); ++i) {
    // Floats needs consecutive values behind one pointer, so the components are laid out here in
    // the order x, y, z, w.
    const float t[4] = {m.tangents[i].x, m.tangents[i].y, m.tangents[i].z, m.tangents[i].w};
    out += (i ? "," : "") + Floats(t, 4);
  }
  out += "],\"colors\":[";
  for (size_t i = 0; i < m.colors.size(); ++i) out += (i ? "," : "") + std::to_string(m.colors[i].GetPacked());
  out += "],\"uvs\":[";
  if (m.uvDimension > 0) out += "{\"dim\":" + std::to_string(m.uvDimension) + ",\"values\":" + Floats(m.uvs.data(), m.uvs.size()) + "}";
  // A set's place in the array is its number. If the second set exists without the first, an entry
  // of dimension 0 is written first to keep the second at index 1. ColouredQuad gives dimension 2
  // with 8 values, then dimension 4 with 16.
  if (m.uv1Dimension > 0)
    out += std::string(m.uvDimension > 0 ? "," : "{\"dim\":0,\"values\":[]},") + "{\"dim\":" + std::to_string(m.uv1Dimension) +
           ",\"values\":" + Floats(m.uv1.data(), m.uv1.size()) + "}";
  out += "],\"triangles\":[";
  for (size_t i = 0; i < m.triangles.size(); ++i) out += (i ? "," : "") + std::to_string(m.triangles[i]);
  return out + "]}";
}

// A tetrahedron with every channel but the second texture set.
MeshParts Tetrahedron() {
  MeshParts m;
  // Four vertices and, below, twelve indices: the chunk test computes its byte offsets from these
  // two counts, so a change here has to be carried over to it.
  m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  m.normals = {{-0.57735f, -0.57735f, -0.57735f}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // One w is -1, so a lost sign shows up in the comparison, and the last tangent is not of unit
  // length.
  m.tangents = {{1, 0, 0, 1}, {0, 1, 0, -1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  m.colors = {{255, 255, 255, 255}, {0, 0, 0, 0}, {128, 64, 32, 255}, {255, 0, 255, 128}};
  m.uvDimension = 2;
  m.uvs = {0, 0, 1, 0, 0, 1, 0.5f, 0.5f};
  m.triangles = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
  return m;
}

// A triangle with positions and three-component texture coordinates only.
MeshParts BareTriangle() {
  MeshParts m;
  // Without normals, tangents and colours this mesh makes the engine fill in channels that other
  // meshes of the same table do have.
  m.positions = {{-1, 0, 0}, {1, 0, 0}, {0, 2, 0}};
  m.uvDimension = 3;
  m.uvs = {0, 0, 0.25f, 1, 0, 0.5f, 0.5f, 1, 0.75f};
  m.triangles = {0, 1, 2};
  return m;
}

// A quad with colours and a second texture set of four components.
MeshParts ColouredQuad() {
  MeshParts m;
  // Neither normals nor tangents are set, so next to a Tetrahedron the two meshes each have
  // channels the other lacks.
  m.positions = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
  m.colors = {{10, 20, 30, 40}, {255, 128, 0, 255}, {0, 255, 0, 255}, {200, 200, 200, 200}};
  m.uvDimension = 2;
  m.uvs = {0, 0, 0, 1, 1, 1, 1, 0};
  m.uv1Dimension = 4;
  // Sixteen different values, four per vertex, so a swapped component or vertex cannot go
  // unnoticed.
  m.uv1 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  m.triangles = {0, 1, 2, 0, 2, 3};
  return m;
}

// Fixture that owns the meshes of a test and builds systems that draw them. Keep and TearDown work
// as a pair: a mesh given to Keep is destroyed after the test, whether it passed or not.
class MeshParticles : public ParticleRendererDraw {
 protected:
  // A mesh that a test destroys itself must have been taken out of the list before this runs, or
  // it would be destroyed twice.
  void TearDown() override {
    for (Mesh* mesh : meshes) DestroySingleObject(mesh);
    ParticleRendererDraw::TearDown();
  }
  Mesh* Keep(Mesh* mesh) {
    meshes.push_back(mesh);
    return mesh;
  }
  // A mesh-mode renderer over a system whose particles are set from the generator.
  ParticleSystemRenderer& MakeMeshSystem(uint32_t count, const std::vector<Mesh*>& use, ParticleSystem** made, bool rotation3D,
                                         uint32_t seed) {
    // made must not be null: MakeSystem stores the system there and the next line reads it back.
    ParticleSystemRenderer& renderer = MakeSystem(count, 0.0f, made);
    ParticleSystem& system = **made;
    ParticleArrays& p = system.Particles();
    // The optional arrays are switched on before the loop writes to them. rotationX and rotationY
    // are touched further down only when 3D rotation is on.
    if (rotation3D) p.Enable3DRotation();
    p.EnableAxisOfRotation();
    // A fixed seed gives the same particles on each run. The fields share one stream of numbers,
    // so an extra draw in the loop changes the values that follow it.
    ParticleRandom random(seed);
    for (uint32_t i = 0; i < count; ++i) {
      p.randomSeed[i] = random.Next();
      // For fractions from 0 to 1, x and y lie between -2 and 2 and z between 3 and 7.
      p.position[i] = Vector3f(random.NextFraction() * 4 - 2, random.NextFraction() * 4 - 2, 3 + random.NextFraction() * 4);
      p.rotationZ[i] = random.NextFraction() * 6.0f - 3.0f;
      if (rotation3D) {
        p.rotationX[i] = random.NextFraction() * 6.0f - 3.0f;
        p.rotationY[i] = random.NextFraction() * 6.0f - 3.0f;
      }
      // Particles 0, 5, 10 and so on get an axis of zero length, the case in which there is no
      // direction to turn about. The others have z = 0.3, so their axis cannot vanish.
      p.axisOfRotation[i] = i % 5 == 0 ? Vector3f(0, 0, 0) : Vector3f(random.NextFraction() - 0.5f, random.NextFraction(), 0.3f);
      p.size[i] = 0.2f + random.NextFraction();
      p.lifetime[i] = 100.0f * random.NextFraction();
      // The OR sets the lowest bit of each of the four bytes, so no channel of a particle's colour
      // is 0 and none can wipe out the mesh colour it is combined with.
      p.color[i] = ColorRGBA32::FromPacked(random.Next() | 0x01010101u);
    }
    renderer.Settings().renderMode = kParticleRenderMesh;
    // Slots hold instance IDs; CacheMeshes turns them into the mesh pointers that drawing uses, so
    // it has to come after the slots are filled. An empty list leaves this to the test, which then
    // calls CacheMeshes again.
    for (size_t m = 0; m < use.size(); ++m) renderer.SetMesh(static_cast<int>(m), use[m]->GetInstanceID());
    renderer.CacheMeshes();
    return renderer;
  }
  std::vector<Mesh*> meshes;
};

// One system to draw and compare. The meshes go into the renderer's slots in the order listed, and
// the name appears in the JSON and in failure messages.
struct MeshCase {
  const char* name;
  std::vector<MeshParts> meshes;
  uint32_t particles;
  bool rotation3D;
  // Sets moveWithTransform, and also gives the system's object a position and a scale of its own.
  bool local;
  Vector3f pivot;
  int tilesX, tilesY;  // 0: no sheet
};

// Draws each case, adds its inputs and the drawn buffers to one JSON document, and runs the model
// once over the whole document at the end. The engine's results are passed along raw; the
// comparison is the model's work.
TEST_F(MeshParticles, CopiesMatchTheIndependentModel) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  // The cases are small enough for a single batch: the largest, 40 particles of at most four
  // vertices, makes no more than 160 vertices. Splitting into batches has its own test below.
  const std::vector<MeshCase> cases = {
      {"one mesh, every channel, turned about each axis", {Tetrahedron()}, 23, false, false, Vector3f(0, 0, 0), 0, 0},
      {"one mesh with a pivot, in local space", {Tetrahedron()}, 9, false, true, Vector3f(0.5f, -1.0f, 2.0f), 0, 0},
      {"three meshes, 3D rotation, a sheet of 4 x 2", {BareTriangle(), Tetrahedron(), ColouredQuad()}, 40, true, false,
       Vector3f(0, 0, 0), 4, 2},
      {"two meshes, the first with normals and colours", {ColouredQuad(), Tetrahedron()}, 17, false, false,
       Vector3f(0.25f, 0, 0), 2, 2},
  };
  Camera& camera = MakeCamera();
  ChannelAssigns channels = QuadChannels();
  std::string json = "[";
  uint32_t seed = 11;
  for (const MeshCase& c : cases) {
    std::vector<Mesh*> use;
    for (const MeshParts& parts : c.meshes) use.push_back(Keep(MakeMesh(parts)));
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeMeshSystem(c.particles, use, &system, c.rotation3D, seed++);
    renderer.Settings().pivot = c.pivot;
    system->Settings().moveWithTransform = c.local;
    if (c.local) {
      // An offset and a different scale on each axis, so that mixed-up axes or the wrong space
      // change the vertices.
      Transform& t = *system->GetGameObject().GetTransform();
      t.SetPosition(Vector3f(0.5f, 0, 1));
      t.SetLocalScale(Vector3f(2.0f, 1.0f, 0.5f));
    }
    if (c.tilesX > 0) {
      system->m_UV->enabled = true;
      system->m_UV->tilesX = c.tilesX;
      system->m_UV->tilesY = c.tilesY;
      // The low curve is 0.05 at both its keys and the high curve 0.9, so the particles get
      // different frames from between the two. The keys are written in place, which is why Refresh
      // follows the last of them.
      system->m_UV->frameOverTime.minMaxState = kMinMaxCurveRandomBetweenScalars;
      system->m_UV->frameOverTime.minCurve.GetKeys()[0].value = 0.05f;
      system->m_UV->frameOverTime.minCurve.GetKeys()[1].value = 0.05f;
      system->m_UV->frameOverTime.maxCurve.GetKeys()[0].value = 0.9f;
      system->m_UV->frameOverTime.maxCurve.GetKeys()[1].value = 0.9f;
      system->m_UV->frameOverTime.Refresh();
    }
    // The device keeps the draws of earlier cases, so the check below counts from here.
    const size_t before = device.chunkDraws.size();
    // The XOR flips the lowest bit, so the mask differs from that of the case before, whichever
    // way the bit stood.
    camera.SetCullingMask(camera.GetCullingMask() ^ 1u);  // new geometry for each case
    renderer.Render(0, &channels);
    // ASSERT, because what follows reads the buffers of this draw; without it they would belong to
    // an earlier case.
    ASSERT_EQ(device.chunkDraws.size(), before + 1) << c.name;
    const ParticleMeshBatchTable& table = renderer.GetMeshBatchTable();
    ASSERT_EQ(table.meshCount, c.meshes.size()) << c.name;
    // Copied at once, since the next case's draw replaces what counts as last drawn.
    const std::vector<uint8_t> bytes = VBO().GetLastDrawnVertices();
    const std::vector<uint16_t> indices = VBO().GetLastDrawnIndices();

    // What the particles looked like when drawn: the job sorted nothing and the modules that change colours
    // and sizes are off; the sheet frames are the module's.
    const ParticleArrays& p = system->Particles();
    // Without a sheet the frames stay 0. With one they are computed again from the particles, as
    // the draw leaves no frame values to read.
    std::vector<float> frames(p.Count(), 0.0f);
    if (c.tilesX > 0) system->m_UV->UpdateFrames(p, frames.data(), 0, p.Count());
    Matrix4x4f emitter;
    Vector3f shapeScale, particleScale;
    // All three are outputs; only particleScale goes to the model.
    system->ComputeEmitterMatrix(emitter, shapeScale, particleScale);
    // A length above 1 means that something already follows the opening bracket, so a comma is
    // due.
    json += std::string(json.size() > 1 ? "," : "") + "{\"name\":\"" + c.name + "\",\"meshes\":[";
    for (size_t m = 0; m < c.meshes.size(); ++m) json += (m ? "," : "") + MeshJson(c.meshes[m]);
    json += "],\"settings\":{\"particleScale\":" + Floats(particleScale.GetPtr(), 3) + ",\"pivot\":" +
            Floats(c.pivot.GetPtr(), 3) + ",\"local\":" + (c.local ? "true" : "false") + ",\"sheet\":" +
            (c.tilesX > 0 ? "true" : "false") + ",\"tilesX\":" + std::to_string(std::max(c.tilesX, 1)) +
            ",\"tilesY\":" + std::to_string(std::max(c.tilesY, 1)) + "},\"particles\":[";
    for (size_t i = 0; i < p.Count(); ++i) {
      // The X and Y angles are written to the arrays only with 3D rotation on, so zeros stand in
      // for them otherwise.
      const float rotation[3] = {p.Uses3DRotation() ? p.rotationX[i] : 0.0f, p.Uses3DRotation() ? p.rotationY[i] : 0.0f,
                                 p.rotationZ[i]};
      json += std::string(i ? "," : "") + "{\"seed\":" + std::to_string(p.randomSeed[i]) + ",\"position\":" +
              Floats(p.position[i].GetPtr(), 3) + ",\"rotation\":" + Floats(rotation, 3) + ",\"axis\":" +
              Floats(p.axisOfRotation[i].GetPtr(), 3) + ",\"uses3D\":" + (p.Uses3DRotation() ? "true" : "false") +
              ",\"size\":" + Number(p.size[i]) + ",\"color\":" + std::to_string(p.color[i].GetPacked()) +
              ",\"sheetFrame\":" + Number(frames[i]) + "}";
    }
    // Stride, channel mask and texture dimensions describe how the vertex bytes are laid out, so
    // the hex string can be cut into vertices and channels.
    json += "],\"engine\":{\"stride\":" + std::to_string(table.vertexStride) + ",\"channelMask\":" +
            std::to_string(table.channelMask) + ",\"texDims\":[";
    for (int t = 0; t < 4; ++t) json += (t ? "," : "") + std::to_string(table.texCoordFormatDimensions[t]);
    json += "],\"batches\":[";
    // The ends are running totals over the batches, not sizes: a batch starts where the one before
    // it ends.
    for (int b = 0; b < table.batchCount; ++b)
      json += std::string(b ? "," : "") + "[" + std::to_string(table.batchEndParticle[b]) + "," +
              std::to_string(table.batchEndVertex[b]) + "," + std::to_string(table.batchEndIndex[b]) + "]";
    // Vertices go out as hex of the raw bytes, so no rounding of printed numbers comes between the
    // engine and the comparison.
    json += "],\"vertices\":\"" + python_reference::ToHex(bytes.data(), bytes.size()) + "\",\"indices\":[";
    for (size_t i = 0; i < indices.size(); ++i) json += (i ? "," : "") + std::to_string(indices[i]);
    json += "]}}";
  }
  json += "]";
  std::string path;
  ASSERT_TRUE(python_reference::WriteTempFile(json, &path));
  std::string output;
  // The result is held back until the file has been removed, so a failed comparison leaves nothing
  // behind. The output carries the model's account of what differs.
  const bool ok = particles_test::RunModel("mesh_particle_model.py", path, &output);
  unlink(path.c_str());
  EXPECT_TRUE(ok) << output;
}

// A mesh of 24 vertices and 12 triangles: a box of four vertices per face.
Mesh* MakeBox() {
  MeshParts m;
  for (int face = 0; face < 6; ++face) {
    // Vertex k of face f sits at (f, k, 0). The tests use the mesh for its counts, its index order
    // and its extent, not for its looks.
    for (int k = 0; k < 4; ++k) m.positions.push_back(Vector3f(static_cast<float>(face), static_cast<float>(k), 0));
    const int b = 4 * face;
    // Face 1 gives 4, 5, 6, 4, 6, 7. The mesh ends with 20 + 3 = 23, its highest vertex, which the
    // batch test relies on when it checks the last index of a batch.
    for (int index : {b, b + 1, b + 2, b, b + 2, b + 3}) m.triangles.push_back(index);
  }
  return MakeMesh(m);
}

// Both steps fill the first batch with 1365 boxes. Eight such batches hold 10920 particles, so of
// 11000 the last 80 find no place and the warning is due.
TEST_F(MeshParticles, BatchesStayUnder32768VerticesAndStopAfterEight) {
  Camera& camera = MakeCamera();
  ChannelAssigns channels = QuadChannels();
  Mesh* box = Keep(MakeBox());
  struct Step {
    uint32_t particles;
    uint16_t batches;
    // Particles in the first batch, given as the index one past its last.
    uint32_t firstEnd;
    bool warned;
  };
  // 1365 boxes fill 32760 vertices; the 1366th opens the second batch at vertex 0 of its own.
  for (const Step& step : {Step{1366, 2, 1365, false}, Step{11000, 8, 1365, true}}) {
    // A new capture per step, opened before the draw, so a step sees its own warnings and not
    // those of the other.
    LogCapture log;
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer& renderer = MakeMeshSystem(step.particles, {box}, &system, false, 5);
    camera.SetCullingMask(camera.GetCullingMask() ^ 1u);
    const size_t before = device.chunkDraws.size();
    renderer.Render(0, &channels);
    const ParticleMeshBatchTable& table = renderer.GetMeshBatchTable();
    EXPECT_EQ(table.batchCount, step.batches) << step.particles;
    EXPECT_EQ(table.batchEndParticle[0], step.firstEnd);
    // 1365 * 24 = 32760; one more box would make 32784 and pass the limit.
    EXPECT_EQ(table.batchEndVertex[0], 32760u);
    EXPECT_EQ(table.batchEndIndex[0], 1365u * 36);
    EXPECT_EQ(log.Contains("Mesh particle system has too many vertices - some particles will be ignored"), step.warned);
    ASSERT_EQ(device.chunkDraws.size(), before + 1);
    const std::vector<DrawBuffersRange>& ranges = device.chunkDraws.back().ranges;
    // ASSERT, since the lines below read the second range.
    ASSERT_EQ(ranges.size(), step.batches);
    EXPECT_EQ(ranges[1].baseVertex - ranges[0].baseVertex, 32760);
    // Offsets into the index buffer are in bytes, two per 16-bit index: 2 * 49140 = 98280.
    EXPECT_EQ(ranges[1].firstIndexByte - ranges[0].firstIndexByte, 2u * 1365 * 36);
    const std::vector<uint16_t> indices = VBO().GetLastDrawnIndices();
    ASSERT_EQ(indices.size(), size_t{table.TotalIndices()});
    // Index 49139 of the buffer holds 32736 + 23 = 32759, the last vertex of the full batch.
    EXPECT_EQ(indices[1364 * 36 + 35], 1364 * 24 + 23) << "the last box of the first batch";
    EXPECT_EQ(indices[1365 * 36], 0) << "the second batch counts from its own first vertex";
    EXPECT_EQ(VBO().GetLastDrawnVertices().size(), size_t{table.TotalVertices()} * table.vertexStride);
    if (step.warned) {
      EXPECT_EQ(table.TotalVertices(), 8u * 32760) << "the particles past the eighth batch are left out";
    }
  }
}

TEST_F(MeshParticles, RenderersOfDifferentVertexFormatsTakeAChunkEachAndDrawFromTheirOwn) {
  Camera& camera = MakeCamera();
  Mesh* full = Keep(MakeMesh(Tetrahedron()));
  Mesh* bare = Keep(MakeMesh(BareTriangle()));
  ParticleSystem* a = nullptr;
  ParticleSystem* b = nullptr;
  ParticleSystem* c = nullptr;
  // The counts 5, 7 and 3 differ, so an offset taken from the wrong renderer cannot match by
  // chance.
  ParticleSystemRenderer& first = MakeMeshSystem(5, {full}, &a, false, 1);
  ParticleSystemRenderer& second = MakeMeshSystem(7, {bare}, &b, false, 2);
  ParticleSystemRenderer& third = MakeMeshSystem(3, {full}, &c, false, 3);
  ParticleSystemRenderer* renderers[] = {&first, &second, &third};
  mesh_test::RefusableDynamicVBO& vbo = device.Refusable();
  // Clears earlier requests, so the list compared below holds what Prepare asked for.
  vbo.askedVertices.clear();
  camera.SetCullingMask(camera.GetCullingMask() ^ 1u);
  Prepare(renderers, 3, camera);
  // The premise of the test: with equal strides the separate chunks would prove nothing.
  ASSERT_NE(first.GetMeshBatchTable().vertexStride, second.GetMeshBatchTable().vertexStride);
  // The two renderers of the tetrahedron's format share a chunk, the triangle's has its own.
  EXPECT_EQ(vbo.askedVertices, (std::vector<uint32_t>{4 * (5 + 3), 3 * 7}));
  EXPECT_EQ(first.GetChunk().handle, third.GetChunk().handle);
  EXPECT_NE(first.GetChunk().handle, second.GetChunk().handle);
  // The first renderer's five copies of four vertices come before the third's in the shared chunk.
  // Likewise its 60 indices of two bytes put the third's indices at byte 120.
  EXPECT_EQ(third.GetVertexByteOffset(), 5u * 4 * first.GetMeshBatchTable().vertexStride);
  EXPECT_EQ(third.GetIndexByteOffset(), 2u * 5 * 12);
  EXPECT_EQ(second.GetVertexByteOffset(), 0u);

  ChannelAssigns channels = QuadChannels();
  BatchInstance instances[3] = {};
  for (int i = 0; i < 3; ++i) instances[i].renderer = renderers[i];
  const BatchInstanceList list{instances, 3, 0};
  const size_t before = device.chunkDraws.size();
  first.RenderMultiple(const_cast<BatchInstanceList*>(&list), &channels);
  // Sharing a chunk does not merge the draws: the first and third still get one each, in the order
  // of the list.
  ASSERT_EQ(device.chunkDraws.size(), before + 3) << "one draw per mesh renderer";
  EXPECT_EQ(device.chunkDraws[before + 2].ranges[0].baseVertex, 5 * 4) << "the third starts after the first's copies";
  EXPECT_EQ(device.chunkDraws[before + 2].ranges[0].firstIndexByte, 2u * 5 * 12);
}

// Boxes have 24 vertices and triangles 3, so where a batch ends depends on which particles it
// holds. If the table were made for one particle order and the copies for another, a batch would
// be overrun.
TEST_F(MeshParticles, SortedCopiesOfMeshesOfDifferentSizesStayInsideTheirBatches) {
  MakeCamera();
  ChannelAssigns channels = QuadChannels();
  Mesh* box = Keep(MakeBox());
  Mesh* triangle = Keep(MakeMesh(BareTriangle()));
  ParticleSystem* system = nullptr;
  ParticleSystemRenderer& renderer = MakeMeshSystem(3000, {box, triangle}, &system, false, 8);
  renderer.Settings().sortMode = kParticleSortDistance;
  renderer.Render(0, &channels);
  const ParticleMeshBatchTable& table = renderer.GetMeshBatchTable();
  ASSERT_GE(table.batchCount, 2) << "the fixture spans batches";
  const std::vector<uint16_t> indices = VBO().GetLastDrawnIndices();
  ASSERT_EQ(indices.size(), size_t{table.TotalIndices()});
  for (int b = 0; b < table.batchCount; ++b) {
    // The table holds running totals, so the previous end is the start of this batch and the
    // difference is its vertex count.
    const uint32_t first = b > 0 ? table.batchEndIndex[b - 1] : 0;
    const uint32_t vertices = table.batchEndVertex[b] - (b > 0 ? table.batchEndVertex[b - 1] : 0);
    // Indices count from the batch's own first vertex, so the highest must stay below that count.
    // The search needs a batch with at least one index.
    const uint16_t highest = *std::max_element(indices.begin() + first, indices.begin() + table.batchEndIndex[b]);
    EXPECT_LT(highest, vertices) << "batch " << b;
  }
  // Farthest first.
  const ParticleArrays& p = system->Particles();
  // The sort moves the system's own arrays, so the order can be read from them after the draw.
  // Equal depths may stand in either order.
  for (size_t i = 1; i < p.Count(); ++i) ASSERT_GE(p.position[i - 1].z, p.position[i].z) << i;
}

TEST(MeshParticleChoice, TheFractionPicksTheFirstMeshWhoseShareHoldsIt) {
  struct Case {
    float r;
    int meshes, chosen;
  };
  // With n meshes, mesh k takes fractions above k/n up to and including (k + 1)/n. For four meshes
  // 0.5 is the upper bound of mesh 1 and 0.51 falls to mesh 2. A fraction of 0 goes to the first
  // mesh, and 1 stays with the last.
  for (const Case& c : {Case{1.0f / 3.0f, 3, 0}, Case{1.0f, 3, 2}, Case{0.0f, 3, 0}, Case{0.5f, 4, 1}, Case{0.51f, 4, 2},
                        Case{0.99f, 2, 1}, Case{0.7f, 1, 0}})
    EXPECT_EQ(particle_geometry::ChooseParticleMeshByFraction(c.r, c.meshes), c.chosen) << c.r << " of " << c.meshes;
}

TEST_F(MeshParticles, OnlyMeshesOfOneSubmeshAreKeptPackedAndADeletedMeshDropsOut) {
  Camera& camera = MakeCamera();
  ChannelAssigns channels = QuadChannels();
  Mesh* twoParts = Keep(MakeMesh(Tetrahedron()));
  // The count of submeshes is what rules the mesh out; the triangles remain in the first.
  twoParts->SetSubMeshCount(2, false);
  Mesh* box = Keep(MakeBox());
  Mesh* triangle = Keep(MakeMesh(BareTriangle()));
  ParticleSystem* system = nullptr;
  ParticleSystemRenderer& renderer = MakeMeshSystem(4, {}, &system, false, 3);
  // Slot 1 is left empty on purpose, so the packing has to close a gap as well as skip a mesh.
  renderer.SetMesh(0, twoParts->GetInstanceID());
  renderer.SetMesh(2, box->GetInstanceID());
  renderer.SetMesh(3, triangle->GetInstanceID());
  renderer.CacheMeshes();
  EXPECT_EQ(renderer.GetCachedMesh(0), box) << "the two-part mesh is ignored and the rest move up";
  EXPECT_EQ(renderer.GetCachedMesh(1), triangle);
  EXPECT_EQ(renderer.GetCachedMesh(2), nullptr);
  // The box spans 5 by 3 and the triangle 2 by 2, so the largest extent is the box's.
  EXPECT_NEAR(renderer.Settings().maxMeshExtent, Magnitude(box->GetLocalAABB().m_Extent), 1e-6f);

  // Taken off the list first, so TearDown does not destroy it a second time.
  meshes.erase(std::find(meshes.begin(), meshes.end(), box));
  DestroySingleObject(box);
  // The cache is not packed again by the deletion: the triangle stays at index 1 until CacheMeshes
  // runs.
  EXPECT_EQ(renderer.GetCachedMesh(0), nullptr) << "the deleted mesh leaves its slot empty";
  EXPECT_EQ(renderer.GetCachedMesh(1), triangle);
  const size_t before = device.chunkDraws.size();
  renderer.Render(0, &channels);
  EXPECT_EQ(renderer.GetMeshBatchTable().meshCount, 0u) << "without a first mesh nothing is drawn";
  EXPECT_EQ(device.chunkDraws.size(), before);
  // Packs the remaining meshes anew, which brings the triangle to the front, where drawing needs a
  // mesh.
  renderer.CacheMeshes();
  EXPECT_EQ(renderer.GetCachedMesh(0), triangle);
  (void)camera;
}

}  // namespace mesh_particle_test
