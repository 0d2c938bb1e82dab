// Camera rendering on the recording device: the order the forward loop draws the visible renderers in
// (opaque by queue and coarse distance front to back, transparent back to front with ties by item
// index, queue drawers at their queue and once per frame), the clear of each clear mode, the built-in
// camera values, the cull and render re-entrancy guards, frames that allocate nothing once warm, and the
// light-probe SH and lightmap scale-offsets objects draw with.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Foundation/LogCapture.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RendererDrawQueue.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/CameraRendering.h"
#include "Runtime/Shaders/Assets/Material.h"

namespace {

using camera_test::World;
using Orvex::Material;

std::vector<std::string> gDrawn;

int Count(const std::vector<std::string>& names, const std::string& name) {
  int n = 0;
  for (const std::string& entry : names) n += entry == name;
  return n;
}

class LoggingRenderer : public camera_test::TestRenderer {
 public:
  using TestRenderer::TestRenderer;
  void Render(int32_t subset, const ChannelAssigns* pass) override {
    gDrawn.push_back(name + (subset != 0 ? "#" + std::to_string(subset) : ""));
    EXPECT_NE(pass, nullptr);
  }
  std::string name;
};

// Keeps the device's first SH vector (orvex_SHAr) as it stands when it draws.
class SHRecordingRenderer : public camera_test::TestRenderer {
 public:
  using TestRenderer::TestRenderer;
  void Render(int32_t, const ChannelAssigns*) override {
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    shAr = values.vectors[kBuiltinVectorSHAr];
    lightmapST = values.vectors[kBuiltinVectorLightmapST];
    dynamicLightmapST = values.vectors[kBuiltinVectorDynamicLightmapST];
  }
  void SetLightmapST(const Vector4f& st, const Vector4f& dynamicST) {
    m_LightmapTilingOffset = st;
    m_LightmapTilingOffsetDynamic = dynamicST;
  }
  Vector4f shAr = Vector4f(-1, -1, -1, -1);
  Vector4f lightmapST = Vector4f(-1, -1, -1, -1);
  Vector4f dynamicLightmapST = Vector4f(-1, -1, -1, -1);
};

class QueueDrawer : public Renderable {
 public:
  explicit QueueDrawer(std::string n) : name(std::move(n)) {}
  void AddRenderQueueEntries(void*, int32_t) override {}
  void RenderQueueEntries() override { gDrawn.push_back(name); }
  std::string name;
};

class ForwardRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shaders = std::make_unique<render_pipeline_test::ShaderScope>();
    camera_test::BuildRenderingMessageTable();
    InstallCameraRendering(true);
    gDrawn.clear();
    world = std::make_unique<World>();
    camera = &world->MakeCamera("camera", 0);
  }
  void TearDown() override {
    world.reset();
    shaders.reset();
  }
  Material* NewMaterialFor(int queue) { return shaders->NewMaterial(queue); }

  LoggingRenderer& Add(const char* name, const Vector3f& position, int queue, Material* material = nullptr) {
    GameObject& gameObject = world->Make(name);
    gameObject.GetTransform()->SetPosition(position);
    LoggingRenderer& renderer = world->Add<LoggingRenderer>(gameObject);
    renderer.name = name;
    renderer.SetMaterialCount(1);
    if (material == nullptr) material = NewMaterialFor(queue);
    renderer.SetMaterial(material->GetInstanceID(), 0);
    return renderer;
  }

  void RenderFrame() {
    CameraCullingResult result;
    camera->CullDefault(result);
    camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
  }

  RecordingGfxDevice& Device() { return shaders->Device(); }
  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& call : Device().GetCalls())
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    return out;
  }

  camera_test::ScopedScreen screen{64, 64};
  std::unique_ptr<render_pipeline_test::ShaderScope> shaders;
  std::unique_ptr<World> world;
  Camera* camera = nullptr;
};

TEST_F(ForwardRenderTest, DrawOrderByQueueDistanceAndItemIndexWithQueueDrawersOncePerFrame) {
  // The camera sits at the origin looking down +z.
  Add("far-2000", Vector3f(0, 0, 10), 2000);
  Add("near-2000", Vector3f(0, 0, 5), 2000);
  Add("last-opaque-2500", Vector3f(0, 0, 3), 2500);
  Add("near-2501", Vector3f(0, 0, 5), 2501);
  Add("far-2501", Vector3f(0, 0, 15), 2501);
  // Equal distances and one material: the item order decides.
  Material* glass = NewMaterialFor(3000);
  LoggingRenderer& left = Add("left-3000", Vector3f(-1, 0, 8), 3000, glass);
  LoggingRenderer& right = Add("right-3000", Vector3f(1, 0, 8), 3000, glass);
  QueueDrawer early("drawer-1000"), halo("drawer-3000"), overlay("drawer-4000");
  CameraManager& manager = *GetCameraManager();
  manager.RegisterQueueDrawer(1000, early);
  manager.RegisterQueueDrawer(3000, halo);
  manager.RegisterQueueDrawer(4000, overlay);

  LogCapture log;
  RenderFrame();
  // The two at equal distance keep their order in the item list (the scene's order of visible nodes).
  const DrawItemList& transparent = camera->GetDrawContext().transparentItems;
  size_t leftIndex = 0, rightIndex = 0;
  for (size_t i = 0; i < transparent.size(); ++i) {
    if (transparent[i].node->renderer == static_cast<BaseRenderer*>(&left)) leftIndex = i;
    if (transparent[i].node->renderer == static_cast<BaseRenderer*>(&right)) rightIndex = i;
  }
  ASSERT_NE(leftIndex, rightIndex);
  const std::string first = leftIndex < rightIndex ? "left-3000" : "right-3000";
  const std::string second = leftIndex < rightIndex ? "right-3000" : "left-3000";
  const std::vector<std::string> expected = {
      "drawer-1000",  // opaque pass, before the first item above it
      "near-2000",  "far-2000", "last-opaque-2500",
      "far-2501",   "near-2501",  // transparent: back to front
      "drawer-3000", first, second,
      "drawer-4000",  // after the list, still inside the transparent range
  };
  EXPECT_EQ(gDrawn, expected);
  // The opaque and transparent lists split at 2500.
  EXPECT_EQ(camera->GetDrawContext().opaqueItems.size(), 3u);
  EXPECT_EQ(transparent.size(), 4u);
  EXPECT_EQ(log.All(), "");

  // Without items at or above 3000 the halo's queue comes after the list.
  manager.UnregisterQueueDrawer(early);
  manager.UnregisterQueueDrawer(overlay);
  gDrawn.clear();
  CameraCullingResult result;
  camera->SetCullingMask(0);  // nothing visible
  camera->CullDefault(result);
  camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
  EXPECT_EQ(gDrawn, std::vector<std::string>{"drawer-3000"});
  manager.UnregisterQueueDrawer(halo);
}

TEST_F(ForwardRenderTest, OpaqueItemsOfOneMaterialGoFrontToBackWithinACoarseBucketOnly) {
  // Squared distances 16 and 25 share the float's top byte; 400 does not.
  // One material for all three: only the distance tells them apart.
  Material* shared = NewMaterialFor(2000);
  Add("d5", Vector3f(0, 0, 5), 2000, shared);
  Add("d4", Vector3f(0, 0, 4), 2000, shared);
  Add("d20", Vector3f(0, 0, 20), 2000, shared);
  Device().ClearCalls();
  RenderFrame();
  EXPECT_EQ(gDrawn, (std::vector<std::string>{"d4", "d5", "d20"}));
  // One key for all three: the pass is applied once.
  EXPECT_EQ(Count(Device().GetCallNames(), "SetShadersMainThread"), 1);

  // A material of its own between them: applied again for it and again after it.
  Add("d4.5", Vector3f(0, 0, 4.5f), 2000);
  gDrawn.clear();
  Device().ClearCalls();
  RenderFrame();
  EXPECT_EQ(gDrawn.size(), 4u);
  EXPECT_EQ(Count(Device().GetCallNames(), "SetShadersMainThread"), gDrawn[0] == "d4.5" || gDrawn[3] == "d4.5" ? 2 : 3);
}

TEST_F(ForwardRenderTest, EachPassOfAnItemIsAppliedForItsOwnDraw) {
  // Both passes of one item share its state key; the second is applied anew, not drawn with the first's.
  Add("two-pass", Vector3f(0, 0, 5), 2000, shaders->NewTwoPassMaterial(2000));
  Device().ClearCalls();
  RenderFrame();
  EXPECT_EQ(gDrawn, (std::vector<std::string>{"two-pass", "two-pass"}));
  EXPECT_EQ(Count(Device().GetCallNames(), "SetShadersMainThread"), 2);
}

TEST_F(ForwardRenderTest, ClearModesClearColourDepthAndStencilAsTabled) {
  const struct {
    uint32_t mode;
    const char* clear;  // the device call, "" for none
  } cases[] = {{1, "Clear(7"}, {2, "Clear(7"}, {3, "Clear(6"}, {4, ""}, {0, "Clear(7"}, {5, "Clear(7"}};
  for (const auto& c : cases) {
    camera->SetClearFlags(c.mode);
    Device().ClearCalls();
    RenderFrame();
    const std::vector<std::string> clears = Calls("Clear(");
    if (c.clear[0] == '\0') {
      EXPECT_TRUE(clears.empty()) << c.mode;
    } else {
      ASSERT_EQ(clears.size(), 1u) << c.mode;
      EXPECT_EQ(clears[0].rfind(c.clear, 0), 0u) << clears[0];
    }
  }
}

TEST_F(ForwardRenderTest, CameraValuesReachTheBuiltInParameters) {
  Vector4f z;
  ComputeZBufferParams(0.3f, 1000.0f, z);
  EXPECT_NEAR(z.x, 1.0f - 3333.33f, 0.01f);
  EXPECT_NEAR(z.y, 3333.33f, 0.01f);
  EXPECT_NEAR(z.z, -3.332f, 0.001f);
  EXPECT_NEAR(z.w, 3.333f, 0.001f);
  ComputeZBufferParams(0.0f, 50.0f, z);  // no near plane: r is the far distance
  EXPECT_FLOAT_EQ(z.y, 50.0f);

  camera->GetGameObject().GetTransform()->SetPosition(Vector3f(1, 2, 3));
  RenderFrame();
  const BuiltinShaderParamValues& values = Device().GetBuiltinParamValues();
  const Vector4f zbuffer = values.vectors[40];
  EXPECT_NEAR(zbuffer.y, 3333.33f, 0.01f);
  EXPECT_EQ(values.vectors[36], Vector4f(1, 2, 3, 0));  // _WorldSpaceCameraPos
  const Vector4f projection = values.vectors[38];      // _ProjectionParams
  EXPECT_EQ(projection, Vector4f(1.0f, 0.3f, 1000.0f, 1.0f / 1000.0f));
  EXPECT_EQ(values.vectors[39], Vector4f(64, 64, 1.0f + 1.0f / 64, 1.0f + 1.0f / 64));  // _ScreenParams
  EXPECT_EQ(values.vectors[41].w, 0.0f);  // perspective
  EXPECT_EQ(Device().GetViewport(), (RectInt{0, 0, 64, 64}));
}

Camera* gRecursing = nullptr;
void CullAgain(void*, void*) {
  if (gRecursing == nullptr) return;
  CameraCullingResult inner;
  gRecursing->CullDefault(inner);
  EXPECT_FALSE(inner.culled);
}

TEST_F(ForwardRenderTest, CullingACameraWhileItCullsIsRefusedWithAnError) {
  Add("seen", Vector3f(0, 0, 5), 2000);
  gRecursing = camera;
  GetGlobalCallbacks().CullingResultsCallbacks.Register(&CullAgain);
  LogCapture log;
  CameraCullingResult result;
  camera->CullDefault(result);
  GetGlobalCallbacks().CullingResultsCallbacks.Unregister(&CullAgain);
  gRecursing = nullptr;
  EXPECT_TRUE(result.culled);
  EXPECT_EQ(result.visibleNodes.size(), 1u);
  EXPECT_TRUE(log.Contains("Recursive culling with the same camera is not possible.")) << log.All();
}

class RenderingAgain : public Renderable {
 public:
  void AddRenderQueueEntries(void*, int32_t) override {}
  void RenderQueueEntries() override {
    ++calls;
    CameraCullingResult inner;
    inner.culled = true;
    camera->RenderWithCullingResult(inner, GetDefaultPassContext(), Camera::kRenderSetTarget);
  }
  Camera* camera = nullptr;
  int calls = 0;
};

TEST_F(ForwardRenderTest, RenderingACameraWhileItRendersWarnsAndDrawsNothingMore) {
  Add("seen", Vector3f(0, 0, 5), 2000);
  RenderingAgain again;
  again.camera = camera;
  GetCameraManager()->RegisterQueueDrawer(3000, again);
  LogCapture log;
  RenderFrame();
  GetCameraManager()->UnregisterQueueDrawer(again);
  EXPECT_EQ(again.calls, 1);
  EXPECT_EQ(gDrawn, std::vector<std::string>{"seen"});
  EXPECT_TRUE(log.Contains("Attempting to render from a camera that is currently rendering. Create a copy of the "
                           "camera (Camera.CopyFrom) if you wish to do this."))
      << log.All();
  EXPECT_FALSE(camera->IsCurrentlyRendering());
}

TEST_F(ForwardRenderTest, AnInvalidCameraIsNeitherCulledNorRendered) {
  Add("seen", Vector3f(0, 0, 5), 2000);
  camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 1));
  Device().ClearCalls();
  CameraCullingResult result;
  camera->CullDefault(result);
  EXPECT_FALSE(result.culled);
  camera->RenderWithCullingResult(result, GetDefaultPassContext(), Camera::kRenderSetTarget);
  EXPECT_TRUE(gDrawn.empty());
  EXPECT_TRUE(Device().GetCalls().empty());
}

TEST_F(ForwardRenderTest, DrawRecordsHoldTheirMaterialsSharedDataUntilCleanedUp) {
  Material* material = NewMaterialFor(2000);
  material->SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
  LoggingRenderer& renderer = Add("recorded", Vector3f(0, 0, 5), 2000, material);
  renderer.SetMaterialCount(2);  // the second slot stays empty
  SharedMaterialData& shared = material->GetSharedMaterialData();
  const int32_t before = shared.GetRefCount();
  RendererDrawQueue queue;
  const int32_t node = renderer.AppendDrawRecord(queue, -1, -1, GetShaderTagID("RenderType"));
  ASSERT_EQ(node, 0);
  EXPECT_EQ(shared.GetRefCount(), before + 1);
  const RendererMaterialRecord* records = queue.GetMaterials(node);
  EXPECT_EQ(records[0].tagValue, GetShaderTagID("Opaque"));
  // An empty slot holds the default material's data, never nothing, and no tag value.
  EXPECT_NE(records[1].sharedMaterial, nullptr);
  EXPECT_EQ(records[1].tagValue, -1);
  queue.Cleanup();
  EXPECT_EQ(shared.GetRefCount(), before);
  // The default material is made on first use and lives as long as the engine's objects; the test ends it.
  DestroySingleObject(Material::GetDefaultMaterial());
  Material::CleanupClass();
}

struct AllocatorCounts {
  int64_t allocations = 0;
  uint64_t bytes = 0;
  bool operator==(const AllocatorCounts&) const = default;
};

std::string DescribeAllocators() {
  std::string text;
  MemoryManager& memory = GetMemoryManager();
  for (int i = 0; i < memory.GetAllocatorCount(); ++i)
    text += std::string(memory.GetAllocatorAt(i)->GetName()) + " " +
            std::to_string(memory.GetAllocatorAt(i)->GetNumberOfAllocations()) + " " +
            std::to_string(memory.GetAllocatorAt(i)->GetAllocatedMemorySize()) + "\n";
  return text;
}

AllocatorCounts CountAllocations() {
  AllocatorCounts counts;
  MemoryManager& memory = GetMemoryManager();
  for (int i = 0; i < memory.GetAllocatorCount(); ++i) {
    counts.allocations += memory.GetAllocatorAt(i)->GetNumberOfAllocations();
    counts.bytes += memory.GetAllocatorAt(i)->GetAllocatedMemorySize();
  }
  return counts;
}

// The recording device keeps a log of every call; the plain null device below it does not grow.
class QuietDevice : public NullGfxDevice {};

TEST_F(ForwardRenderTest, FramesAfterWarmUpHoldNoMoreHeap) {
  for (int i = 0; i < 40; ++i)
    Add(i % 2 == 0 ? "opaque" : "transparent", Vector3f(static_cast<float>(i % 7) - 3, 0, 4.0f + i), i % 2 == 0 ? 2000 : 3000);
  gDrawn.reserve(50 * 40);
  QuietDevice quiet;
  SetGfxDevice(&quiet);
  CreateJobSystem(1);
  // Jobs without workers (this thread runs them when it waits): with workers the job records' per-thread
  // caches now and then take a new chunk as the most jobs in flight at once creeps up with their timing.
  for (int i = 0; i < 20; ++i) RenderFrame();
  const AllocatorCounts before = CountAllocations();
  const std::string beforeText = DescribeAllocators();
  std::string afterText;
  int changed = -1;
  for (int i = 0; i < 20 && changed < 0; ++i) {
    RenderFrame();
    if (!(CountAllocations() == before)) {
      changed = i;
      afterText = DescribeAllocators();
    }
  }
  DestroyJobSystem();
  SetGfxDevice(&Device());
  EXPECT_EQ(changed, -1) << "the heap changed in frame " << changed << "\nbefore:\n" << beforeText << "after:\n" << afterText;
  EXPECT_EQ(gDrawn.size(), 40u * 40u);
}

// One probe cell in front of the camera (corners (1, 0, 5), (0, 1, 5), (0, 0, 6) and (0, 0, 5), an
// identity matrix): probe k's red coefficients are k + 1 times (1, 2, 3, 4, 5, 6, 7, 8, 9). An object
// using blended probes at (0.25, 0.25, 5.25) weighs each corner 0.25 (so 2.5 times the pattern), one
// using probe 2 takes 3 times it, one with a lightmap or without probe usage the ambient.
TEST_F(ForwardRenderTest, ObjectsTakingProbeSHDrawWithTheirProbesInsteadOfTheAmbient) {
  auto& probes = *static_cast<LightProbes*>(ProduceObject(kClassIDLightProbes, 0, kMemBaseObject, CreationMode::Register));
  const Vector3f corners[] = {Vector3f(1, 0, 5), Vector3f(0, 1, 5), Vector3f(0, 0, 6), Vector3f(0, 0, 5)};
  for (int k = 0; k < 4; ++k) {
    probes.m_Data.m_Positions.push_back(corners[k]);
    probes.m_Data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, 0));
    StoredProbeCoefficients c;
    for (int i = 0; i < 27; ++i) c.value.sh[i] = i < 9 ? static_cast<float>((k + 1) * (i + 1)) : 0.0f;
    probes.m_BakedCoefficients.push_back(c);
  }
  Tetrahedron cell;
  for (int i = 0; i < 4; ++i) cell.indices[i] = i;
  for (int i = 0; i < 3; ++i) cell.matrix.m[i * 3 + i] = 1.0f;
  probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(cell);
  auto& settings = *static_cast<LightmapSettings*>(
      ProduceObject(kClassIDLightmapSettings, 0, kMemBaseObject, CreationMode::Register));
  settings.m_LightProbes.SetInstanceID(probes.GetInstanceID());
  SetManagerInContext(kManagerSlotLightmapSettings, &settings);
  GetRenderSettings().m_AmbientProbeInUse.Clear();
  GetRenderSettings().m_AmbientProbeInUse.sh[0] = 0.5f;

  struct Case {
    const char* name;
    int32_t usage, probeIndex;
    uint16_t lightmap;
    Vector4f shAr;  // (c3, c1, c2, c0 - c6) of the red channel
  };
  const Vector4f pattern(4, 2, 3, 1 - 7);
  const Case cases[] = {
      {"blended", 1, -1, 0xFFFF, Vector4f(pattern.x * 2.5f, pattern.y * 2.5f, pattern.z * 2.5f, pattern.w * 2.5f)},
      {"probe 2", 2, 2, 0xFFFF, Vector4f(pattern.x * 3, pattern.y * 3, pattern.z * 3, pattern.w * 3)},
      {"lightmapped", 1, -1, 0, Vector4f(0, 0, 0, 0.5f)},
      {"no probes", 0, -1, 0xFFFF, Vector4f(0, 0, 0, 0.5f)},
  };
  std::vector<SHRecordingRenderer*> renderers;
  for (const Case& c : cases) {
    GameObject& gameObject = world->Make(c.name);
    gameObject.GetTransform()->SetPosition(Vector3f(0.25f, 0.25f, 5.25f));
    SHRecordingRenderer& renderer = world->Add<SHRecordingRenderer>(gameObject);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(shaders->NewLitMaterial()->GetInstanceID(), 0);
    renderer.SetLightProbeUsage(c.usage);
    renderer.LightProbeIndex() = c.probeIndex;
    renderer.SetLightmapIndex(c.lightmap);
    renderers.push_back(&renderer);
  }
  RenderFrame();
  for (size_t i = 0; i < renderers.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const Vector4f& got = renderers[i]->shAr;
    const Vector4f& expected = cases[i].shAr;
    EXPECT_NEAR(got.x, expected.x, 1e-4f);
    EXPECT_NEAR(got.y, expected.y, 1e-4f);
    EXPECT_NEAR(got.z, expected.z, 1e-4f);
    EXPECT_NEAR(got.w, expected.w, 1e-4f);
  }
  EXPECT_EQ(renderers[0]->GetLightProbeIndex(), 0) << "the blended object keeps its cell as the next hint";

  GetRenderSettings().Reset();
  SetManagerInContext(kManagerSlotLightmapSettings, nullptr);
  world.reset();
  DestroySingleObject(&settings);
  DestroySingleObject(&probes);
}

// Each lightmapped object draws with its own scale-offsets, one after another of the same material
// included; an object without a lightmap draws with the identity whatever it stores.
TEST_F(ForwardRenderTest, LightmappedObjectsDrawWithTheirOwnScaleOffsets) {
  struct Case {
    const char* name;
    uint16_t lightmap, dynamicLightmap;
    Vector4f st, dynamicST;
    Vector4f expectedST, expectedDynamicST;
  };
  const Vector4f identity(1, 1, 0, 0);
  const Case cases[] = {
      {"first", 0, 0xFFFF, Vector4f(2, 3, 0.25f, 0.5f), Vector4f(4, 4, 0, 0), Vector4f(2, 3, 0.25f, 0.5f),
       Vector4f(4, 4, 0, 0)},
      {"second", 0, 1, Vector4f(0.5f, 0.5f, 0.5f, 0), Vector4f(0.25f, 0.5f, 0.75f, 1), Vector4f(0.5f, 0.5f, 0.5f, 0),
       Vector4f(0.25f, 0.5f, 0.75f, 1)},
      {"unlit", 0xFFFF, 0xFFFF, Vector4f(7, 7, 7, 7), Vector4f(7, 7, 7, 7), identity, identity},
  };
  Orvex::Material* lit = shaders->NewLitMaterial();
  std::vector<SHRecordingRenderer*> renderers;
  float z = 5;
  for (const Case& c : cases) {
    GameObject& gameObject = world->Make(c.name);
    gameObject.GetTransform()->SetPosition(Vector3f(0, 0, z++));
    SHRecordingRenderer& renderer = world->Add<SHRecordingRenderer>(gameObject);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(lit->GetInstanceID(), 0);
    renderer.SetLightmapIndex(c.lightmap);
    renderer.SetLightmapIndexDynamic(c.dynamicLightmap);
    renderer.SetLightmapST(c.st, c.dynamicST);
    renderers.push_back(&renderer);
  }
  RenderFrame();
  for (size_t i = 0; i < renderers.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(renderers[i]->lightmapST, cases[i].expectedST);
    EXPECT_EQ(renderers[i]->dynamicLightmapST, cases[i].expectedDynamicST);
  }
}

}  // namespace
