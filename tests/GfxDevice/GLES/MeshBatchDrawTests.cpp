// Mesh renderers drawn through the render loops' draw batcher on llvmpipe: triangles, strips and quads
// merged into dynamic batches and two statically batched submeshes of one combined mesh. The frame must
// be numpy's picture of the shapes added on top of each other, and the same as the frame drawn with
// batching off, in fewer draw calls.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "Camera/CameraTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/RenderPipeline/DrawCallBatcher.h"
#include "tests/Common/BuildPaths.h"
#include "tests/GfxDevice/GLES/DeviceTestSupport.h"

namespace {

using gles_test::ColorProgram;
using gles_test::DeviceFixture;
using gles_test::kDeviceDisplaySize;

// Every vertex sits a quarter pixel past a whole pixel, instances move by whole pixels, and no edge's
// (dx - dy) is a multiple of 4 (the diagonals that split strips and quads included): each edge misses
// every pixel centre by at least a quarter in the edge function, exactly in GL's fixed point and in
// numpy's model.
struct Shape {
  int32_t topology;
  std::vector<std::pair<int, int>> corners;  // whole pixels; a quarter is added
  std::vector<std::pair<int, int>> offsets;  // one instance per offset
};
const Shape kShapes[] = {
    {kPrimitiveTriangles, {{1, 1}, {12, 2}, {4, 11}}, {{0, 0}, {5, 2}, {30, 0}}},
    {kPrimitiveTriangleStrip, {{1, 20}, {1, 29}, {11, 21}, {12, 31}}, {{0, 0}, {16, 1}}},
    {kPrimitiveQuads, {{4, 40}, {11, 41}, {12, 45}, {6, 49}}, {{0, 0}, {14, 0}, {28, 3}}},
};
// The combined mesh of a static batch: two triangle submeshes, already placed.
const std::pair<int, int> kCombined[6] = {{7, 56}, {7, 62}, {2, 62}, {45, 55}, {45, 61}, {40, 61}};
const float kColor[4] = {64 / 255.0f, 32 / 255.0f, 16 / 255.0f, 0.0f};

float Clip(float pixels) { return pixels / (kDeviceDisplaySize / 2.0f) - 1.0f; }
Vector3f ClipPoint(const std::pair<int, int>& p) { return Vector3f(Clip(p.first + 0.25f), Clip(p.second + 0.25f), 0.5f); }

std::string RunFrameCheck(const std::string& base) {
  const std::string command = std::string("/usr/bin/python3 -B ") + build_paths::kTestsSourceDir +
                              "/GfxDevice/GLES/device_frame_check.py " + base + " " + std::to_string(kDeviceDisplaySize);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return "could not run python";
  std::string output;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) output += line;
  const int status = pclose(pipe);
  return status == 0 ? std::string() : "python failed (" + std::to_string(status) + "): " + output;
}

struct Instance {
  MeshRenderer* renderer;
  RendererTransformData transform;
  int32_t subset;
};

TEST(GLESMeshBatch, BatchedMeshRenderersDrawNumpysPictureAndTheUnbatchedFrameInFewerCalls) {
  DeviceFixture fixture;
  ORVEX_REQUIRE_DEVICE(fixture);
  GfxDeviceGLES& device = *fixture.device;
  camera_test::BuildRenderingMessageTable([] {
    MeshFilter::InitializeClass();
    MeshRenderer::InitializeClass();
  });
  std::vector<Mesh*> meshes;
  std::vector<Instance> instances;
  std::ostringstream scene;
  scene << "0 0 0 1\n";
  auto triangle = [&](const std::pair<int, int>& a, const std::pair<int, int>& b, const std::pair<int, int>& c,
                      const std::pair<int, int>& offset) {
    scene << "triangle add";
    for (float v : kColor) scene << " " << v;
    for (const auto* p : {&a, &b, &c}) scene << " " << p->first + offset.first + 0.25f << " " << p->second + offset.second + 0.25f;
    scene << "\n";
  };
  {
    camera_test::World world;
    auto makeRenderer = [&](Mesh& mesh) -> MeshRenderer& {
      GameObject& gameObject = world.Make("drawn");
      MeshRenderer& renderer = world.Add<MeshRenderer>(gameObject);
      world.Add<MeshFilter>(gameObject).SetSharedMesh(&mesh);
      return renderer;
    };
    for (const Shape& shape : kShapes) {
      Mesh* mesh = NewRegisteredObject<Mesh>();
      meshes.push_back(mesh);
      std::vector<Vector3f> positions;
      std::vector<uint32_t> indices;
      for (const auto& corner : shape.corners) {
        indices.push_back(static_cast<uint32_t>(positions.size()));
        positions.push_back(ClipPoint(corner));
      }
      mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
      ASSERT_TRUE(mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, shape.topology, 0));
      mesh->RecalculateBounds();
      const auto& c = shape.corners;
      for (const auto& offset : shape.offsets) {
        RendererTransformData transform{};
        transform.worldMatrix = Matrix4x4f::identity;
        transform.worldMatrix.Get(0, 3) = offset.first / (kDeviceDisplaySize / 2.0f);
        transform.worldMatrix.Get(1, 3) = offset.second / (kDeviceDisplaySize / 2.0f);
        instances.push_back(Instance{&makeRenderer(*mesh), transform, 0});
        if (shape.topology == kPrimitiveTriangles) triangle(c[0], c[1], c[2], offset);
        if (shape.topology == kPrimitiveTriangleStrip) triangle(c[0], c[1], c[2], offset), triangle(c[2], c[1], c[3], offset);
        if (shape.topology == kPrimitiveQuads) triangle(c[0], c[1], c[2], offset), triangle(c[0], c[2], c[3], offset);
      }
    }
    Mesh* combined = NewRegisteredObject<Mesh>();
    meshes.push_back(combined);
    Vector3f positions[6];
    for (int i = 0; i < 6; ++i) positions[i] = ClipPoint(kCombined[i]);
    combined->SetVertices(positions, 6);
    combined->SetSubMeshCount(2, false);
    for (uint32_t s = 0; s < 2; ++s) {
      const uint32_t indices[3] = {3 * s, 3 * s + 1, 3 * s + 2};
      ASSERT_TRUE(combined->SetIndices(indices, 3, s, kPrimitiveTriangles, 0));
      triangle(kCombined[3 * s], kCombined[3 * s + 1], kCombined[3 * s + 2], {0, 0});
    }
    for (int32_t s = 0; s < 2; ++s) {
      MeshRenderer& renderer = makeRenderer(*combined);
      renderer.SetMaterialCount(1);
      renderer.SetSubsetIndex(0, s);
      RendererTransformData transform{};
      transform.worldMatrix = Matrix4x4f::identity;
      instances.push_back(Instance{&renderer, transform, s});
    }

    BlendStateDesc add;
    add.srcBlend = add.dstBlend = add.srcBlendAlpha = add.dstBlendAlpha = kBlendOne;
    DeviceBlendState* additive = device.CreateBlendState(add);
    RasterStateDesc noCull;
    noCull.cullMode = kCullOff;
    DeviceRasterState* raster = device.CreateRasterState(noCull);
    DepthStateDesc always;
    always.depthFunc = kFuncAlways;
    DeviceDepthState* depth = device.CreateDepthState(always);
    ColorProgram program;
    ASSERT_TRUE(program.program.IsSupported());

    auto drawFrame = [&](uint32_t passFlags, std::vector<uint8_t>& pixels) {
      device.BeginFrame();
      device.SetViewMatrix(Matrix4x4f::identity);
      device.SetProjectionMatrix(Matrix4x4f::identity);
      device.SetRasterState(raster);
      device.SetDepthState(depth);
      device.Clear(kGfxClearColor | kGfxClearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
      device.SetBlendState(additive);
      program.Apply(device, kColor);
      device.ResetFrameStats();
      {
        DrawCallBatcher batcher(nullptr);
        const ChannelAssigns& channels = program.program.GetChannels();
        for (const Instance& instance : instances)
          batcher.Add(*instance.renderer, instance.transform, instance.subset, &channels, passFlags);
        batcher.Flush();
      }
      pixels.assign(kDeviceDisplaySize * kDeviceDisplaySize * 4, 0);
      ASSERT_TRUE(device.CaptureScreenshot(0, 0, kDeviceDisplaySize, kDeviceDisplaySize, pixels.data()));
      device.EndFrame();
      device.PresentFrame();
    };
    std::vector<uint8_t> batched, single;
    drawFrame(kPassAllowsBatching, batched);
    const GfxDeviceStats::Counters batchedStats = device.GetFrameStats().GetCounters();
    drawFrame(0, single);
    const GfxDeviceStats::Counters singleStats = device.GetFrameStats().GetCounters();
    // Three dynamic batches and one static batch of two ranges, against one call per instance (the
    // recording device's tests pin the batched calls one by one).
    EXPECT_EQ(batchedStats.batched.calls, 1);
    EXPECT_EQ(batchedStats.batched.objects, 2);
    EXPECT_EQ(singleStats.draws.calls, static_cast<int32_t>(instances.size()));
    // Each dynamic batch is one call of the device, the static batch one per range.
    EXPECT_EQ(batchedStats.draws.calls, 3 + 2);
    EXPECT_LT(batchedStats.draws.calls, singleStats.draws.calls);
    EXPECT_EQ(singleStats.batched.calls, 0);
    EXPECT_TRUE(batched == single) << "the batched frame differs from the frame drawn one by one";

    const std::string base = testing::TempDir() + "gles_mesh_batch";
    std::ofstream(base + ".pixels", std::ios::binary)
        .write(reinterpret_cast<const char*>(batched.data()), static_cast<std::streamsize>(batched.size()));
    std::ofstream(base + ".scene") << scene.str();
    EXPECT_EQ(RunFrameCheck(base), "") << base;
    EXPECT_EQ(device.Api().gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  for (Mesh* mesh : meshes) DestroySingleObject(mesh);
}

}  // namespace
