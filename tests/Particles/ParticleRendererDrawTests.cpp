// The particle renderer on the recording device: the quads its geometry job writes into the frame's chunk
// and the shared index list, read back; the pieces of at most 16384 particles a long system draws in;
// geometry kept for a second render of the same camera and rebuilt for a changed camera or culling mask;
// nothing scheduled for a renderer without particles or in mesh mode without a mesh; the colour, size
// and sheet modules' results in the quads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "Particles/ParticleDrawSupport.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"

namespace {

using namespace particle_draw_test;

TEST_F(ParticleRendererDraw, TwentyThousandBillboardsDrawInTwoPiecesOverOneIndexList) {
  MakeCamera();
  ParticleSystemRenderer& renderer = MakeSystem(20000);
  ChannelAssigns channels = QuadChannels();
  const size_t before = device.chunkDraws.size();
  renderer.Render(0, &channels);  // prepares its own geometry for the current camera
  ASSERT_EQ(device.chunkDraws.size(), before + 1);
  const std::vector<DrawBuffersRange>& ranges = device.chunkDraws.back().ranges;
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].vertexCount, 4u * 16384);
  EXPECT_EQ(ranges[0].indexCount, 6u * 16384);
  EXPECT_EQ(ranges[1].vertexCount, 4u * 3616);
  EXPECT_EQ(ranges[1].indexCount, 6u * 3616);
  EXPECT_EQ(ranges[1].baseVertex - ranges[0].baseVertex, 4 * 16384);
  EXPECT_EQ(ranges[0].firstIndexByte, ranges[1].firstIndexByte) << "both pieces index the list from its start";

  // The chunk read back: every quad centred on its particle, and the list.
  const std::vector<uint8_t> bytes = VBO().GetLastDrawnVertices();
  ASSERT_EQ(bytes.size(), size_t{4} * 20000 * sizeof(ParticleQuadVertex));
  std::vector<ParticleQuadVertex> vertices(bytes.size() / sizeof(ParticleQuadVertex));
  std::memcpy(vertices.data(), bytes.data(), bytes.size());
  for (uint32_t particle = 0; particle < 20000; particle += 97) {
    const uint32_t q = particle;
    Vector3f centre(0, 0, 0);
    for (int k = 0; k < 4; ++k) centre = centre + vertices[4 * q + k].position * 0.25f;
    EXPECT_NEAR(centre.x, 0.001f * static_cast<float>(particle), 1e-4f) << particle;
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f) << particle;
    EXPECT_NEAR(Magnitude(vertices[4 * q + 1].position - vertices[4 * q].position), 0.1f, 1e-5f) << "side = size";
    EXPECT_EQ(vertices[4 * q].color, ColorRGBA32(static_cast<uint8_t>(particle), 10, 20, 255));
  }
  const std::vector<uint16_t> indices = VBO().GetLastDrawnIndices();
  ASSERT_EQ(indices.size(), 6u * 16384) << "one list of 16384 quads";
  for (uint32_t q = 0; q < 16384; ++q) {
    const uint16_t b = static_cast<uint16_t>(4 * q);
    const uint16_t expected[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                  static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3)};
    ASSERT_EQ(0, std::memcmp(indices.data() + 6 * q, expected, sizeof(expected))) << "quad " << q;
  }
}

TEST_F(ParticleRendererDraw, GeometryIsKeptForTheSameCameraAndRebuiltWhenItChanges) {
  Camera& camera = MakeCamera();
  ParticleSystemRenderer& a = MakeSystem(10);
  ParticleSystemRenderer& empty = MakeSystem(0, 1.0f);
  ParticleSystemRenderer& mesh = MakeSystem(5, 2.0f);
  mesh.Settings().renderMode = kParticleRenderMesh;
  ParticleSystemRenderer& b = MakeSystem(16385, 3.0f);
  ParticleSystemRenderer* renderers[] = {&a, &empty, &mesh, &b};
  mesh_test::RefusableDynamicVBO& vbo = device.Refusable();
  vbo.askedVertices.clear();
  Prepare(renderers, 4, camera);
  // One chunk for both quad renderers; the empty renderer and the mesh renderer without a mesh get nothing.
  EXPECT_EQ(vbo.askedVertices, (std::vector<uint32_t>{4 * (10 + 16385)}));
  EXPECT_EQ(a.GetChunk().handle, b.GetChunk().handle);
  EXPECT_EQ(a.GetVertexByteOffset(), 0u);
  EXPECT_EQ(b.GetVertexByteOffset(), 10u * 208);
  EXPECT_EQ(empty.GetParticleCount(), 0u);
  EXPECT_EQ(mesh.GetMeshBatchTable().meshCount, 0u);
  EXPECT_EQ(mesh.GetChunk().handle, -1);
  EXPECT_EQ(empty.GetChunk().handle, -1);

  struct Step {
    const char* what;
    int change;  // 0 nothing, 1 a new frame, 2 the camera moves, 3 the culling mask changes
    size_t chunks;
  };
  const Step steps[] = {{"same frame and camera", 0, 0}, {"a new frame", 1, 1}, {"the camera moved", 2, 1},
                        {"another culling mask", 3, 1}, {"nothing again", 0, 0}};
  uint16_t frame = 0;
  for (const Step& step : steps) {
    if (step.change == 1) VBO().NewFrame(++frame);
    if (step.change == 2) camera.GetGameObject().GetTransform()->SetPosition(Vector3f(0, 1, 0));
    if (step.change == 3) camera.SetCullingMask(0x0F);
    vbo.askedVertices.clear();
    Prepare(renderers, 4, camera);
    EXPECT_EQ(vbo.askedVertices.size(), step.chunks) << step.what;
  }

  // A batch draws a's one piece and b's two from the shared chunk in one draw.
  ChannelAssigns channels = QuadChannels();
  BatchInstance instances[4] = {};
  for (int i = 0; i < 4; ++i) instances[i].renderer = renderers[i];
  const BatchInstanceList list{instances, 4, 0};
  const size_t before = device.chunkDraws.size();
  a.RenderMultiple(const_cast<BatchInstanceList*>(&list), &channels);
  ASSERT_EQ(device.chunkDraws.size(), before + 1);
  const std::vector<DrawBuffersRange>& ranges = device.chunkDraws.back().ranges;
  ASSERT_EQ(ranges.size(), 3u);
  EXPECT_EQ(ranges[0].vertexCount, 40u);
  EXPECT_EQ(ranges[1].baseVertex - ranges[0].baseVertex, 40);
  EXPECT_EQ(ranges[1].indexCount, 6u * 16384);
  EXPECT_EQ(ranges[2].baseVertex - ranges[0].baseVertex, 40 + 4 * 16384);
  for (const DrawBuffersRange& range : ranges) EXPECT_EQ(range.firstIndexByte, ranges[0].firstIndexByte);
  EXPECT_EQ(ranges[2].vertexCount, 4u);
}

TEST_F(ParticleRendererDraw, ADeviceThatDrawsQuadsItselfGetsNoIndexList) {
  Camera& camera = MakeCamera();
  ParticleSystemRenderer& renderer = MakeSystem(20);
  GraphicsCaps& caps = GetGraphicsCaps();
  const bool saved = caps.hasNativeQuad;
  struct Step {
    bool native;
    const char* call;  // the geometry call: its job count and topology
  };
  for (const Step& step : {Step{false, "AddGeometryJobsDynamic(ptr, ptr, 2, 0, {})"}, Step{true, "AddGeometryJobsDynamic(ptr, ptr, 1, 2, {})"}}) {
    caps.hasNativeQuad = step.native;
    device.ClearCalls();
    VBO().NewFrame(step.native ? 7 : 6);
    ParticleSystemRenderer* renderers[] = {&renderer};
    Prepare(renderers, 1, camera);
    const std::vector<std::string> calls = device.GetCalls();
    const auto call = std::find_if(calls.begin(), calls.end(),
                                   [](const std::string& c) { return c.rfind("AddGeometryJobsDynamic", 0) == 0; });
    ASSERT_NE(call, calls.end());
    EXPECT_EQ(*call, step.call) << "a native device gets no index job and the quad topology";
    ChannelAssigns channels = QuadChannels();
    BatchInstance instance{};
    instance.renderer = &renderer;
    const BatchInstanceList list{&instance, 1, 0};
    const size_t before = device.chunkDraws.size();
    renderer.RenderMultiple(const_cast<BatchInstanceList*>(&list), &channels);
    ASSERT_EQ(device.chunkDraws.size(), before + 1);
    EXPECT_EQ(device.chunkDraws.back().ranges[0].topology, step.native ? kPrimitiveQuads : kPrimitiveTriangles);
  }
  caps.hasNativeQuad = saved;
}

TEST_F(ParticleRendererDraw, TheJobDrawsTheModulesColoursSizesAndSheetFrames) {
  MakeCamera();
  ParticleSystem* system = nullptr;
  ParticleSystemRenderer& renderer = MakeSystem(3, 0.0f, &system);
  system->m_Color->enabled = true;
  system->m_Color->gradient.maxColor = ColorRGBA32(128, 255, 0, 255);
  system->m_Size->enabled = true;
  system->m_Size->curve.scalar = 3.0f;
  system->m_UV->enabled = true;
  system->m_UV->tilesX = 2;
  system->m_UV->tilesY = 2;
  system->m_UV->frameOverTime.scalar = 0.6f;  // frame 2.4 of 4: the bottom-left tile, blending to the next
  system->m_UV->frameOverTime.Refresh();
  ChannelAssigns channels = QuadChannels();
  renderer.Render(0, &channels);
  const std::vector<uint8_t> bytes = VBO().GetLastDrawnVertices();
  ASSERT_EQ(bytes.size(), size_t{4} * 3 * sizeof(ParticleQuadVertex));
  std::vector<ParticleQuadVertex> v(bytes.size() / sizeof(ParticleQuadVertex));
  std::memcpy(v.data(), bytes.data(), bytes.size());
  for (uint32_t q = 0; q < 3; ++q) {
    // (c * (tint + 1)) >> 8 per channel.
    EXPECT_EQ(v[4 * q].color, ColorRGBA32(static_cast<uint8_t>((q * 129) >> 8), 10, 0, 255)) << q;
    EXPECT_NEAR(Magnitude(v[4 * q + 1].position - v[4 * q].position), 0.3f, 1e-5f) << "the size times 3";
    EXPECT_NEAR(v[4 * q].u, 0.0f, 1e-6f);
    EXPECT_NEAR(v[4 * q].v, 0.5f, 1e-6f) << "the lower row's top";
    EXPECT_NEAR(v[4 * q].nextU, 0.5f, 1e-6f) << "the next frame is the tile to its right";
    EXPECT_NEAR(v[4 * q].blend, 0.4f, 1e-5f);
  }
  EXPECT_EQ(system->Particles().size[0], 0.1f) << "the stored size stays";
  EXPECT_EQ(system->Particles().color[1], ColorRGBA32(1, 10, 20, 255)) << "the stored colour stays";
}

TEST_F(ParticleRendererDraw, StretchedParticlesTrailAgainstTheCamerasMeasuredMotion) {
  // A still particle in front of a camera that rose by 0.5 since its last render: with a camera velocity
  // scale the quad stretches upwards from the particle, as if the particle fell past the camera.
  struct Case {
    float cameraVelocityScale, velocityScale;
  };
  const Case cases[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cameraVelocityScale);
    world.reset();
    world = std::make_unique<World>();
    Camera& camera = MakeCamera();
    ParticleSystemRenderer& renderer = MakeSystem(1);
    renderer.Settings().renderMode = kParticleRenderStretched;
    renderer.Settings().cameraVelocityScale = c.cameraVelocityScale;
    renderer.Settings().velocityScale = c.velocityScale;
    renderer.Settings().lengthScale = 2.0f;
    camera.GetGameObject().GetTransform()->SetPosition(Vector3f(0, 0.5f, 0));
    CameraCullingResult nothing;
    nothing.culled = true;
    camera.RenderWithCullingResult(nothing, GetDefaultPassContext(), 0);  // measures the camera's motion
    const Vector3f measured = camera.GetMeasuredVelocity();
    ASSERT_GT(measured.y, 0.0f) << "the camera's render measured its rise";
    ASSERT_NEAR(measured.x, 0.0f, 1e-6f);
    VBO().NewFrame(static_cast<uint16_t>(40 + (&c - cases)));
    ChannelAssigns channels = QuadChannels();
    renderer.Render(0, &channels);
    const std::vector<uint8_t> bytes = VBO().GetLastDrawnVertices();
    ASSERT_EQ(bytes.size(), 4 * sizeof(ParticleQuadVertex));
    ParticleQuadVertex v[4];
    std::memcpy(v, bytes.data(), sizeof(v));
    const Vector3f particle(0, 0.5f, 2.0f);
    const Vector3f head = (v[0].position + v[3].position) * 0.5f, tail = (v[1].position + v[2].position) * 0.5f;
    EXPECT_NEAR(Magnitude(head - particle), 0.0f, 1e-5f) << "the quad starts at the particle";
    // |vc|·velocityScale + size·lengthScale, or nothing for the degenerate point.
    const float expected = c.cameraVelocityScale * measured.y * c.velocityScale + (c.cameraVelocityScale > 0 ? 0.2f : 0.0f);
    EXPECT_NEAR(tail.y - head.y, expected, 1e-5f) << "the tail trails along the camera's own motion";
    EXPECT_NEAR(tail.x - head.x, 0.0f, 1e-5f);
    EXPECT_NEAR(tail.z - head.z, 0.0f, 1e-5f);
    const float width = Magnitude(v[0].position - v[3].position);
    EXPECT_NEAR(width, c.cameraVelocityScale > 0 ? 0.1f : 0.0f, 1e-5f) << "2h wide, or a point";
  }
}

}  // namespace
