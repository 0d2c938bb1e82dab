// Drawing a skybox material on the recording device: a six-pass material draws the six cube faces, any
// other pass count the sphere with its always, vertex and forward-base passes only; the device matrices
// come back as they were; the sky's lighting values without a sun; the fixed orthographic projection;
// and which material a camera's sky takes: its enabled skybox component's, else the render settings'.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Camera/CameraTestSupport.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/RenderPipeline/CameraEvents.h"
#include "Runtime/RenderPipeline/SkyboxGeometry.h"
#include "Runtime/RenderPipeline/SkyboxRendering.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "RenderPipeline/RenderPipelineTestSupport.h"

namespace {

// Runs the skybox drawing against a recording device and judges it by what is left behind: the
// logged AddDrawCallStats calls, the device's matrices and built-in vectors, and the events that
// command buffers note. SetUp builds the shader scope, then the class state, then a world with one
// camera at (1, 2, 3). TearDown releases the skybox buffers first, while the shader scope that
// provides the device still stands, and drops the world before that scope. Draws both reads and
// empties the call log, so the tests also call it just to discard earlier draws.
class SkyboxRenderingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shaders = std::make_unique<render_pipeline_test::ShaderScope>();
    camera_test::BuildRenderingMessageTable([] { Light::InitializeClass(); });
    // A light manager that already exists is taken as the sign that the render settings' class
    // state is up. Initialisation is then skipped and ownsClassState stays false, so that TearDown
    // leaves state it did not create alone.
    if (GetLightManager() == nullptr) {
      InitializeRenderSettingsClass();
      ownsClassState = true;
    }
    world = std::make_unique<camera_test::World>();
    camera = &world->MakeCamera("camera", 0);
    camera->GetGameObject().GetTransform()->SetPosition(Vector3f(1, 2, 3));
  }
  void TearDown() override {
    ReleaseSkyboxBuffers();
    world.reset();
    shaders.reset();
    if (ownsClassState) CleanupRenderSettingsClass();
  }
  // The vertex counts of the draws since the last call, in order.
  std::vector<std::string> Draws() {
    std::vector<std::string> draws;
    // rfind with start position 0 can match only at the front of the string, which makes it a
    // prefix test. Every other recorded call is passed over here and then lost when the log is
    // cleared.
    for (const std::string& call : shaders->Device().GetCalls())
      if (call.rfind("AddDrawCallStats(", 0) == 0) draws.push_back(call);
    shaders->Device().ClearCalls();
    return draws;
  }

  // Declared first, so the 64 x 64 screen is in place before SetUp runs and is the last of these
  // members to be destroyed.
  camera_test::ScopedScreen screen{64, 64};
  std::unique_ptr<render_pipeline_test::ShaderScope> shaders;
  std::unique_ptr<camera_test::World> world;
  Camera* camera = nullptr;
  bool ownsClassState = false;
};

// The draw call expected for one pass of the sphere. The vertices form a plain triangle list, so
// the triangle count is a third of the vertex count; taking both from BuildSkyboxSphere keeps the
// expectation in step with the table.
std::string SphereDraw() {
  dynamic_array<SkyboxSphereVertex> sphere;
  BuildSkyboxSphere(sphere);
  return "AddDrawCallStats(" + std::to_string(sphere.size() / 3) + ", " + std::to_string(sphere.size()) + ", 1)";
}

// Pass counts of 5 and 7 sit on either side of the special count 6. The mixed case has five passes
// of which three suit the sphere, so it expects three sphere draws, while six additive passes
// still give six faces of 2 triangles and 6 vertices each.
TEST_F(SkyboxRenderingTest, SixPassesDrawTheFacesAndOtherCountsTheSphereWithItsSuitablePasses) {
  const std::string face = "AddDrawCallStats(2, 6, 1)";
  const std::string sphere = SphereDraw();
  struct Case {
    std::vector<std::string> passes;
    std::vector<std::string> draws;
  };
  const std::vector<std::string> six(6, "Always");
  const Case cases[] = {
      {six, std::vector<std::string>(6, face)},
      {std::vector<std::string>(5, "Always"), std::vector<std::string>(5, sphere)},
      {std::vector<std::string>(7, "Always"), std::vector<std::string>(7, sphere)},
      // Additive, shadow-caster and deferred passes are not drawn on the sphere.
      {{"ForwardBase", "ForwardAdd", "Vertex", "ShadowCaster", "Always"}, {sphere, sphere, sphere}},
      // Six passes of any light mode are the six faces.
      {{"ForwardAdd", "ForwardAdd", "ForwardAdd", "ForwardAdd", "ForwardAdd", "ForwardAdd"},
       std::vector<std::string>(6, face)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.passes.size());
    Orvex::Material* material = shaders->NewMaterialWithPasses(c.passes);
    // Empties the log, so that only the draws of the next call are compared.
    Draws();
    RenderSkyboxMaterial(material, *camera);
    EXPECT_EQ(Draws(), c.draws);
  }
}

// The three matrices differ from one another, so one restored into another's slot would show up.
// The comparison is by bytes: the values must be put back exactly, not recomputed to something
// close.
TEST_F(SkyboxRenderingTest, TheDeviceMatricesComeBackAndANullMaterialDrawsNothing) {
  GfxDevice& device = GetGfxDevice();
  Matrix4x4f world, view, projection;
  world.SetTranslate(Vector3f(4, 5, 6));
  view.SetScale(Vector3f(2, 2, 2));
  projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
  device.SetProjectionMatrix(projection);
  device.SetViewMatrix(view);
  device.SetWorldMatrix(world);
  // The null material comes first, so the early way out is held to the same rule as a real
  // six-face draw.
  for (Orvex::Material* material : {static_cast<Orvex::Material*>(nullptr),
                                    shaders->NewMaterialWithPasses(std::vector<std::string>(6, "Always"))}) {
    RenderSkyboxMaterial(material, *camera);
    EXPECT_EQ(std::memcmp(device.GetWorldMatrix().m_Data, world.m_Data, sizeof(world.m_Data)), 0);
    EXPECT_EQ(std::memcmp(device.GetViewMatrix().m_Data, view.m_Data, sizeof(view.m_Data)), 0);
    EXPECT_EQ(std::memcmp(device.GetProjectionMatrix().m_Data, projection.m_Data, sizeof(projection.m_Data)), 0);
  }
  // The six-pass material above left its face draws in the log; without this call the check for no
  // draws would see them.
  Draws();
  RenderSkyboxMaterial(nullptr, *camera);
  EXPECT_TRUE(Draws().empty());
}

TEST_F(SkyboxRenderingTest, WithoutASunTheSkyIsLitFromMinusZWithNoColour) {
  GfxDevice& device = GetGfxDevice();
  // Both slots start with values that differ from the expected ones, so the test passes only if
  // drawing the sky writes them.
  device.GetBuiltinParamValues().vectors[34] = Vector4f(1, 2, 3, 4);
  device.GetBuiltinParamValues().vectors[35] = Vector4f(1, 1, 1, 1);
  RenderSkyboxMaterial(shaders->NewMaterialWithPasses({"Always"}), *camera);
  EXPECT_EQ(device.GetBuiltinParamValues().vectors[34], Vector4f(0, 0, -1, 0));
  EXPECT_EQ(device.GetBuiltinParamValues().vectors[35], Vector4f(0, 0, 0, 0));
}

// Slot 34 holds the direction towards the sun, the opposite of its forward axis, and slot 35 its
// colour. The turn takes forward from +z to +x, so the direction comes out as (-1, 0, 0), with w
// exactly 0.
TEST_F(SkyboxRenderingTest, TheSunsForwardAndColourLightTheSky) {
  GameObject& sun = world->Make("sun");
  // A quarter turn about y: the light's -z becomes -x.
  sun.GetTransform()->SetRotation(Quaternionf(0, 0.70710678f, 0, 0.70710678f));
  Light& light = world->Add<Light>(sun);
  light.Reset();
  light.SetType(kLightDirectional);
  light.SetColor(ColorRGBAf(0.5f, 0.25f, 1, 1));
  light.Precalc();
  GfxDevice& device = GetGfxDevice();
  RenderSkyboxMaterial(shaders->NewMaterialWithPasses({"Always"}), *camera);
  const Vector4f d = device.GetBuiltinParamValues().vectors[34];
  EXPECT_NEAR(d.x, -1, 1e-5);
  EXPECT_NEAR(d.y, 0, 1e-5);
  EXPECT_NEAR(d.z, 0, 1e-5);
  EXPECT_EQ(d.w, 0);
  // The expected colour is the light's own render data rather than the colour set above, so the
  // test does not depend on how the light derives one from the other. The next check rules out
  // both being zero.
  EXPECT_EQ(device.GetBuiltinParamValues().vectors[35], light.GetLightData().m_RenderData.color);
  EXPECT_NE(device.GetBuiltinParamValues().vectors[35], Vector4f(0, 0, 0, 0));
}

TEST_F(SkyboxRenderingTest, TheProjectionPutsTheSkyAtTheFarPlaneAndIsFixedForOrthographicCameras) {
  camera->SetNear(0.5f);
  camera->SetFar(40.0f);
  Matrix4x4f world, projection;
  ComputeSkyboxMatrices(*camera, world, projection);
  // Scaled by far x 10 around the camera.
  EXPECT_FLOAT_EQ(world.Get(0, 0), 400.0f);
  EXPECT_FLOAT_EQ(world.Get(2, 2), 400.0f);
  EXPECT_EQ(world.GetPosition(), Vector3f(1, 2, 3));
  // Only the x and y scales are compared with the camera's own projection; the depth entries are
  // checked against fixed values below.
  Matrix4x4f own;
  camera->GetNonObliqueProjectionForNear(own, 0.005f);
  EXPECT_FLOAT_EQ(projection.Get(0, 0), own.Get(0, 0));
  EXPECT_FLOAT_EQ(projection.Get(1, 1), own.Get(1, 1));
  EXPECT_FLOAT_EQ(projection.Get(2, 2), -0.999999f);
  EXPECT_FLOAT_EQ(projection.Get(3, 2), -1.0f);
  EXPECT_FLOAT_EQ(projection.Get(2, 3), 0.005f * -1.999999f);
  // A point far beyond the far plane still lands inside the depth range.
  // Row 2 over row 3 of (0, 0, -1e6, 1): a point far beyond the far plane lands inside the depth range.
  const float z = projection.Get(2, 2) * -1e6f + projection.Get(2, 3);
  // In numbers, z is about 999999 - 0.01 and w about 1000000, so the quotient is close to
  // 0.999999, just short of the far limit of 1.
  const float w = projection.Get(3, 2) * -1e6f + projection.Get(3, 3);
  EXPECT_LT(z / w, 1.0f);

  // Sizes 1 and 50 must give the same bytes, which shows that the orthographic size has no part in
  // the sky's projection.
  camera->SetOrthographic(true);
  for (float size : {1.0f, 50.0f}) {
    SCOPED_TRACE(size);
    camera->SetOrthographicSize(size);
    ComputeSkyboxMatrices(*camera, world, projection);
    Matrix4x4f fixed;
    // Starting from identity leaves the x and y scales and entry (3, 3) at 1; only the three depth
    // entries differ.
    fixed.SetIdentity();
    fixed.Get(2, 2) = -0.999999f;
    fixed.Get(3, 2) = -1.0f;
    fixed.Get(2, 3) = 0.005f * -1.999999f;
    EXPECT_EQ(std::memcmp(projection.m_Data, fixed.m_Data, sizeof(fixed.m_Data)), 0);
  }
}

// Lives at namespace scope because the callbacks that fill it are lambdas without captures and can
// reach no local of the test.
std::vector<int> gSkyEvents;

TEST_F(SkyboxRenderingTest, AnEnabledSkyboxComponentWithAMaterialReplacesTheRenderSettingsSky) {
  // Told apart by their draws: the component's material has six passes (the cube's faces), the render
  // settings' one pass (the sphere).
  Orvex::Material* own = shaders->NewMaterialWithPasses(std::vector<std::string>(6, "Always"));
  Orvex::Material* settingsSky = shaders->NewMaterialWithPasses({"Always"});
  Orvex::Material* gone = Orvex::Material::CreateMaterial(nullptr, 0);
  // Read before the object is destroyed, so that a case can refer to a material that no longer
  // exists.
  const int32_t goneID = gone->GetInstanceID();
  DestroySingleObject(gone);
  const std::vector<std::string> faces(6, "AddDrawCallStats(2, 6, 1)");
  const std::vector<std::string> sphere = {SphereDraw()};
  const std::vector<std::string> none;

  // Each sky event's command buffer notes the event it ran at.
  RenderingCommandBuffer* beforeSky = RenderingCommandBuffer::Create(kMemRenderer);
  RenderingCommandBuffer* afterSky = RenderingCommandBuffer::Create(kMemRenderer);
  beforeSky->IssuePluginEvent([](int event) { gSkyEvents.push_back(event); }, kCameraEventBeforeSkybox);
  afterSky->IssuePluginEvent([](int event) { gSkyEvents.push_back(event); }, kCameraEventAfterSkybox);
  RenderSettings& settings = GetRenderSettings();
  // The render settings outlast each case, so the sky they held is noted here and put back at the
  // end.
  const int32_t savedSky = settings.m_SkyboxMaterial.GetInstanceID();

  enum Where { kNoComponent, kOnCamera, kOnOtherObject };
  struct Case {
    const char* name;
    Where where;
    bool enabled;
    int32_t material;  // the component's reference
    int32_t settingsMaterial;
    uint32_t clearFlags;
    std::vector<std::string> drawn;  // by the camera's sky step
    std::vector<std::string> cleared;  // by the script's sky clear, whatever the clear flags
  };
  const int32_t ownID = own->GetInstanceID(), skyID = settingsSky->GetInstanceID();
  // The ID of a live object of another class: it can be found, but must not be taken for a
  // material.
  const int32_t notAMaterial = camera->GetGameObject().GetTransform()->GetInstanceID();
  const Case cases[] = {
      {"no component", kNoComponent, true, 0, skyID, Camera::kClearSkybox, sphere, sphere},
      {"enabled", kOnCamera, true, ownID, skyID, Camera::kClearSkybox, faces, faces},
      {"enabled, no sky in the settings", kOnCamera, true, ownID, 0, Camera::kClearSkybox, faces, faces},
      {"disabled", kOnCamera, false, ownID, skyID, Camera::kClearSkybox, sphere, sphere},
      {"no material", kOnCamera, true, 0, skyID, Camera::kClearSkybox, sphere, sphere},
      {"destroyed material", kOnCamera, true, goneID, skyID, Camera::kClearSkybox, sphere, sphere},
      {"not a material", kOnCamera, true, notAMaterial, skyID, Camera::kClearSkybox, sphere, sphere},
      {"another object's", kOnOtherObject, true, ownID, skyID, Camera::kClearSkybox, sphere, sphere},
      {"no material anywhere", kOnCamera, true, 0, 0, Camera::kClearSkybox, none, none},
      {"solid colour clear", kOnCamera, true, ownID, skyID, Camera::kClearSolidColor, none, faces},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case with a component gets a new camera, so no Skybox is carried over from an earlier
    // case; the fixture's camera never receives one.
    Camera& viewer = c.where == kNoComponent ? *camera : world->MakeCamera("viewer", 0);
    if (c.where != kNoComponent) {
      GameObject& holder = c.where == kOnCamera ? viewer.GetGameObject() : world->Make("holder");
      Skybox& skybox = world->Add<Skybox>(holder);
      skybox.SetMaterialID(c.material);
      skybox.SetEnabled(c.enabled);
    }
    viewer.SetClearFlags(c.clearFlags);
    ASSERT_TRUE(viewer.AddCommandBuffer(kCameraEventBeforeSkybox, beforeSky));
    ASSERT_TRUE(viewer.AddCommandBuffer(kCameraEventAfterSkybox, afterSky));
    settings.m_SkyboxMaterial.SetInstanceID(c.settingsMaterial);
    Draws();
    gSkyEvents.clear();
    DrawCameraSkybox(viewer);
    EXPECT_EQ(Draws(), c.drawn);
    // The before- and after-skybox events come only with a sky.
    EXPECT_EQ(gSkyEvents, c.drawn.empty() ? std::vector<int>{} : (std::vector<int>{14, 15}));
    // For the solid colour case this call draws the six faces although the camera's own sky step
    // drew nothing.
    RenderSkyboxForCamera(false, &viewer);
    EXPECT_EQ(Draws(), c.cleared);
    // The viewers live on until TearDown, but the two shared buffers are released at the end of
    // this test, so each viewer must let go of them here.
    viewer.RemoveAllCommandBuffers();
  }
  settings.m_SkyboxMaterial.SetInstanceID(savedSky);
  RenderingCommandBuffer::Release(beforeSky);
  RenderingCommandBuffer::Release(afterSky);
}

}  // namespace
