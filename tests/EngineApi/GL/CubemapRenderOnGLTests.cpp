// A camera rendered into the six faces of a cube inside the six-colour sky, on llvmpipe: a readable
// Cubemap and a cube render texture each get every face's colour (cube_faces_check.py, numpy's cube-map
// addressing), and the refusals, the face masks, the forward path for deferred cameras and the state a
// nested render puts back.
#include "RenderOnGLSupport.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Runtime/RenderPipeline/CameraEvents.h"
#include "Runtime/Textures/Cubemap.h"

using namespace render_on_gl;

namespace {

constexpr int kFace = 16;

// The path the rendering camera resolved as each face rendered (noted by a command buffer at the end of
// each of the camera's renders).
std::vector<int32_t> gPathsSeen;
int32_t gDepthTextureInRender = 0;
Camera* gNotedCamera = nullptr;
void NoteRender(Camera& camera) {
  gPathsSeen.push_back(camera.ResolveRenderingPath());
  // A render of its own would leave its depth texture in the global state.
  if (gDepthTextureInRender != 0) {
    FastPropertyName depth;
    depth.Init("_CameraDepthTexture");
    GetDefaultPassContext().properties->SetTextureID(depth.index, gDepthTextureInRender, kTexDim2D);
  }
}
void NoteRenderEvent(int) { NoteRender(*gNotedCamera); }

class CubemapRenderOnGLTest : public CameraFrameOnGLTest {
 protected:
  void SetUp() override {
    CameraFrameOnGLTest::SetUp();
    Shader* shader = ShaderOf(ReadText(std::string(build_paths::kSkyboxShaderDir) + "/SixColours.shader"));
    sky = Made(Orvex::Material::CreateMaterial(shader, 0));
    const struct {
      const char* name;
      ColorRGBAf colour;
    } faces[] = {{"_PosZColor", {1, 0, 0, 1}}, {"_NegZColor", {0, 1, 0, 1}}, {"_PosXColor", {0, 0, 1, 1}},
                 {"_NegXColor", {1, 1, 0, 1}}, {"_PosYColor", {1, 0, 1, 1}}, {"_NegYColor", {0, 1, 1, 1}}};
    for (const auto& face : faces) {
      FastPropertyName name;
      name.Init(face.name);
      sky->SetColor(name.index, face.colour);
    }
    camera->SetOrthographic(false);
    camera->SetClearFlags(Camera::kClearSkybox);
    camera->SetNear(0.3f);
    camera->SetFar(100);
    GameObject& eye = camera->GetGameObject();
    auto* skybox = static_cast<Skybox*>(ProduceObject(kClassIDSkybox, 0, kMemBaseObject, CreationMode::Register));
    eye.AddComponentInternal(skybox);
    skybox->SetMaterialID(sky->GetInstanceID());
    skybox->AfterLoad(0);
    // Away from the origin: each face looks from the camera's own position.
    eye.GetTransform()->SetPosition(Vector3f(3, -2, 1));
    gPathsSeen.clear();
    gDepthTextureInRender = 0;
    gNotedCamera = camera;
    renderNotes = RenderingCommandBuffer::Create(kMemRenderer);
    renderNotes->IssuePluginEvent(&NoteRenderEvent, 0);
    ASSERT_TRUE(camera->AddCommandBuffer(kCameraEventAfterEverything, renderNotes));
  }
  void TearDown() override {
    camera->RemoveAllCommandBuffers();
    RenderingCommandBuffer::Release(renderNotes);
    gNotedCamera = nullptr;
    CameraFrameOnGLTest::TearDown();
  }

  RenderingCommandBuffer* renderNotes = nullptr;

  Cubemap* NewCubemap(int format, bool readable) {
    auto* cube = Made(static_cast<Cubemap*>(ProduceObject(kClassIDCubemap, 0, kMemTexture, CreationMode::Register)));
    EXPECT_TRUE(cube->InitTexture(kFace, kFace, format, 0, 6, 1, nullptr));
    cube->SetIsReadable(readable);
    return cube;
  }
  RenderTexture* NewCubeTarget(int dimension) { return NewRenderTexture(kFace, dimension, false); }
  // The numpy model over the six faces one after another.
  static int CheckFaces(const std::string& name, const std::vector<uint8_t>& faces) {
    const std::string path = testing::TempDir() + name + ".rgba";
    WriteBytes(path, faces.data(), faces.size());
    const std::string command =
        std::string(build_paths::kPython) + " -B " + build_paths::kCubeFacesCheck + " " + path + " " + std::to_string(kFace);
    return std::system(command.c_str());
  }

  Orvex::Material* sky = nullptr;
};

TEST_F(CubemapRenderOnGLTest, EveryFaceOfACubemapAndOfACubeRenderTextureShowsItsSkyColour) {
  LogCapture log;
  Cubemap* cube = NewCubemap(kTexFormatARGB32, true);
  ASSERT_TRUE(camera->RenderOnDemandToCubemap(cube, 0x3F, nullptr, nullptr));
  std::vector<uint8_t> faces(6 * kFace * kFace * 4);
  for (int face = 0; face < 6; ++face)
    ASSERT_TRUE(cube->GetPixels32Rect(0, 0, kFace, kFace, 0, reinterpret_cast<ColorRGBA32*>(&faces[face * kFace * kFace * 4]), face));
  EXPECT_EQ(CheckFaces("cube_render_cubemap", faces), 0);

  RenderTexture* target = NewCubeTarget(kTexDimCube);
  ASSERT_TRUE(camera->RenderOnDemandToCubemap(target, 0x3F, nullptr, nullptr));
  for (int face = 0; face < 6; ++face) {
    RenderTexture::SetActive(target, 0, face, 0);
    const std::vector<uint8_t> pixels = ReadBack(kFace, kFace);
    std::copy(pixels.begin(), pixels.end(), faces.begin() + face * kFace * kFace * 4);
  }
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  EXPECT_EQ(CheckFaces("cube_render_target", faces), 0);
  EXPECT_EQ(log.All(), "");
}

// A cube render texture's faces are drawn into directly and a Cubemap's through a temporary read back:
// with an object off the centre of one face, both hold the same texels, the object where it is seen.
TEST_F(CubemapRenderOnGLTest, ACubeRenderTextureAndACubemapHoldTheSameFacesWithAnObjectOffCentre) {
  LogCapture log;
  // In front of the camera along +z, up and to one side of the face's centre.
  AddQuad(Quad(3.5f, -1.5f, 5.5f, -0.5f), Tinted("Opaque", ColorRGBAf(1, 1, 1, 1)), 6);
  Cubemap* cube = NewCubemap(kTexFormatARGB32, true);
  ASSERT_TRUE(camera->RenderOnDemandToCubemap(cube, 0x3F, nullptr, nullptr));
  RenderTexture* target = NewCubeTarget(kTexDimCube);
  ASSERT_TRUE(camera->RenderOnDemandToCubemap(target, 0x3F, nullptr, nullptr));
  for (int face = 0; face < 6; ++face) {
    int white = 0;
    std::vector<uint8_t> stored(kFace * kFace * 4);
    ASSERT_TRUE(cube->GetPixels32Rect(0, 0, kFace, kFace, 0, reinterpret_cast<ColorRGBA32*>(stored.data()), face));
    RenderTexture::SetActive(target, 0, face, 0);
    const std::vector<uint8_t> drawn = ReadBack(kFace, kFace);
    for (size_t i = 0; i < stored.size(); i += 4) {
      for (size_t c = 0; c < 3; ++c) ASSERT_NEAR(drawn[i + c], stored[i + c], 1) << face << " " << i / 4 << " " << c;
      white += drawn[i] == 255 && drawn[i + 1] == 255 && drawn[i + 2] == 255;
    }
    // Only the +z face sees the object, and only part of it.
    if (face == 4) {
      EXPECT_GT(white, 0);
      EXPECT_LT(white, kFace * kFace / 2);
    } else {
      EXPECT_EQ(white, 0) << face;
    }
  }
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  EXPECT_EQ(log.All(), "");
}

TEST_F(CubemapRenderOnGLTest, AMaskOfZeroRendersNoFaceAndLeavesTheCameraAndDeviceAsTheyWere) {
  LogCapture log;
  RenderTexture* target = NewCubeTarget(kTexDimCube);
  // Faces not rendered keep what was there: all of it cleared to one grey first.
  for (int face = 0; face < 6; ++face) {
    RenderTexture::SetActive(target, 0, face, 0);
    fixture.device->Clear(kGfxClearColor, ColorRGBAf(0.5f, 0.5f, 0.5f, 1), 1.0f, 0);
  }
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  // A device that could draw the deferred path: the camera's faces still draw forward.
  GetGraphicsCaps().supportsDeferredShading = true;
  camera->SetRenderingPath(Camera::kPathDeferredShading);
  ASSERT_EQ(camera->ResolveRenderingPath(), Camera::kPathDeferredShading);
  const float fov = camera->GetFov(), aspect = camera->GetAspect();
  const Matrix4x4f view = camera->GetWorldToCameraMatrix();
  const RectInt viewport = fixture.device->GetViewport();
  for (const uint32_t mask : {0u, 0x20u}) {
    gPathsSeen.clear();
    ASSERT_TRUE(camera->RenderOnDemandToCubemap(target, mask, nullptr, nullptr)) << mask;
    // The deferred camera drew its face forward.
    EXPECT_EQ(gPathsSeen, mask == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{Camera::kPathForward});
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kPathDeferredShading);
    EXPECT_EQ(camera->GetFov(), fov);
    EXPECT_EQ(camera->GetAspect(), aspect);
    EXPECT_TRUE(camera->IsAspectFromRect());
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    EXPECT_EQ(std::memcmp(camera->GetWorldToCameraMatrix().m_Data, view.m_Data, sizeof(view.m_Data)), 0);
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);
    EXPECT_EQ(fixture.device->GetViewport(), viewport);
    EXPECT_FALSE(fixture.device->GetUserBackfaceMode());
    for (int face = 0; face < 6; ++face) {
      RenderTexture::SetActive(target, 0, face, 0);
      const std::vector<uint8_t> pixels = ReadBack(kFace, kFace);
      // Face 5 (-Z) is green once the second mask rendered it; the rest stay grey.
      const bool drawn = mask == 0x20u && face == 5;
      EXPECT_EQ(pixels[0], drawn ? 0 : 128) << mask << " " << face;
      EXPECT_EQ(pixels[1], drawn ? 255 : 128) << mask << " " << face;
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0);
  }
  EXPECT_EQ(log.All(), "");
}

TEST_F(CubemapRenderOnGLTest, UnsuitableTexturesAreRefusedWithTheirMessagesAndNothingRenders) {
  RenderTexture* flat = NewCubeTarget(kTexDim2D);
  const struct {
    Texture* texture;
    const char* message;
  } cases[] = {
      {nullptr, "A valid Cubemap texture or render texture must be provided"},
      {Made(static_cast<Texture2D*>(ProduceObject(kClassIDTexture2D, 0, kMemTexture, CreationMode::Register))),
       "A valid Cubemap texture or render texture must be provided"},
      {NewCubemap(kTexFormatARGB32, false), "Unable to render to cubemap, make sure it's marked as'Readable'"},
      {NewCubemap(kTexFormatRGBAHalf, true), "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
      {flat, "Render texture must be a cubemap"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_FALSE(camera->RenderOnDemandToCubemap(c.texture, 0x3F, nullptr, nullptr)) << c.message;
    ASSERT_EQ(log.Entries().size(), 1u) << log.All();
    EXPECT_TRUE(log.Contains(c.message)) << log.All();
    EXPECT_FALSE(camera->IsCurrentlyRendering());
  }
  // RGB24 is accepted as well as ARGB32.
  LogCapture log;
  EXPECT_TRUE(camera->RenderOnDemandToCubemap(NewCubemap(kTexFormatRGB24, true), 1, nullptr, nullptr));
  EXPECT_EQ(log.All(), "");
}

// Inside another camera's render: its built-in camera values, its frustum planes and the global depth
// texture are what they were once the cube render returns.
TEST_F(CubemapRenderOnGLTest, ANestedCubeRenderPutsBackTheOuterCamerasValuesAndTheDepthTexture) {
  LogCapture log;
  Camera* outer = MakeEye("outer");
  outer->GetGameObject().GetTransform()->SetPosition(Vector3f(-4, 5, 6));
  ShaderPassContext& state = GetDefaultPassContext();
  GetCameraManager()->SetCurrentCamera(outer);
  outer->PrepareRenderState(state, 0);
  FastPropertyName depth;
  depth.Init("_CameraDepthTexture");
  state.properties->SetTextureID(depth.index, 1234, kTexDim2D);
  GfxDevice& device = *fixture.device;
  const Vector4f position = device.GetBuiltinParamValues().vectors[kBuiltinVectorWorldSpaceCameraPos];
  const Matrix4x4f worldToCamera = device.GetBuiltinParamValues().matrices[kBuiltinMatrixWorldToCamera];
  std::vector<Plane> planes(device.GetFrustumPlanes(), device.GetFrustumPlanes() + GfxDevice::kFrustumPlaneCount);
  EXPECT_EQ(position, Vector4f(-4, 5, 6, 0));

  gDepthTextureInRender = 99;
  ASSERT_TRUE(camera->RenderOnDemandToCubemap(NewCubeTarget(kTexDimCube), 0x3F, nullptr, nullptr));
  EXPECT_EQ(gPathsSeen.size(), 6u);
  EXPECT_EQ(GetCameraManager()->GetCurrentCamera(), outer);
  EXPECT_EQ(device.GetBuiltinParamValues().vectors[kBuiltinVectorWorldSpaceCameraPos], position);
  EXPECT_EQ(std::memcmp(device.GetBuiltinParamValues().matrices[kBuiltinMatrixWorldToCamera].m_Data, worldToCamera.m_Data,
                        sizeof(worldToCamera.m_Data)),
            0);
  for (int i = 0; i < GfxDevice::kFrustumPlaneCount; ++i) {
    EXPECT_EQ(device.GetFrustumPlanes()[i].normal, planes[i].normal) << i;
    EXPECT_EQ(device.GetFrustumPlanes()[i].distance, planes[i].distance) << i;
  }
  const int32_t offset = state.properties->FindTexture(depth.index);
  ASSERT_GE(offset, 0);
  EXPECT_EQ(state.properties->GetTextureEntry(offset)->textureID, 1234);
  EXPECT_EQ(log.All(), "");
}

}  // namespace
