// Realtime reflection probes rendered on llvmpipe by the registry's hidden camera inside the six-colour
// sky: which faces and steps each frame performs by time-slicing mode, the probe's own cube holding every
// face's sky colour (cube_faces_check.py) with its convolved levels written, and an object inside the
// probe sampling that cube through the forward loop.
#include "RenderOnGLSupport.h"
#include "Runtime/Camera/CubemapGPUUtility.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/RenderPipeline/CameraEvents.h"
#include "Runtime/RenderPipeline/ReflectionProbes.h"
#include "Runtime/Settings/QualitySettings.h"

using namespace render_on_gl;

namespace {

constexpr int kProbeSize = 16;

// The faces the probe camera rendered, in order, by the axis it looked along (noted by a command buffer at
// the end of each of its renders).
std::vector<int> gFacesSeen;
int FaceOf(Camera& camera) {
  // The view looks down its -z: the third row of the world-to-camera matrix, negated, is the direction.
  const Matrix4x4f& view = camera.GetWorldToCameraMatrix();
  const float d[3] = {-view.Get(2, 0), -view.Get(2, 1), -view.Get(2, 2)};
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (std::fabs(d[a]) > std::fabs(d[axis])) axis = a;
  return axis * 2 + (d[axis] < 0 ? 1 : 0);
}
void NoteProbeFace(Camera& camera) {
  if (&camera == GetReflectionProbeRegistry().GetProbeCaptureCamera()) gFacesSeen.push_back(FaceOf(camera));
}
void NoteProbeFaceEvent(int) { NoteProbeFace(*GetReflectionProbeRegistry().GetProbeCaptureCamera()); }

class ReflectionProbeRenderOnGLTest : public CameraFrameOnGLTest {
 protected:
  void SetUp() override {
    CameraFrameOnGLTest::SetUp();
    for (const char* file : {"CubeBlend.shader", "CubeCopy.shader", "CubeBlur.shader"}) {
      Shader* shader = ShaderOf(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/" + file));
      m_Mapper->AddShader(shader, EngineString(shader->GetName()));
    }
    m_SavedQuality = ManagerPtrByIndex(kManagerSlotQualitySettings);
    m_Quality = Made(static_cast<QualitySettings*>(ProduceObject(kClassIDQualitySettings, 0, kMemBaseObject, CreationMode::Register)));
    m_Quality->Reset();
    m_Quality->m_QualitySettings[static_cast<size_t>(m_Quality->GetCurrentIndex())].realtimeReflectionProbes = true;
    SetManagerInContext(kManagerSlotQualitySettings, m_Quality);

    Shader* skyShader = ShaderOf(ReadText(std::string(build_paths::kSkyboxShaderDir) + "/SixColours.shader"));
    sky = Made(Orvex::Material::CreateMaterial(skyShader, 0));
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
    // The probe camera draws the sky of its own skybox component.
    Camera* eye = GetReflectionProbeRegistry().GetProbeCaptureCamera();
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(eye->GetGameObject().GetHideFlags(), 61);
    EXPECT_EQ(std::string(eye->GetGameObject().GetName()), "Reflection Probes Camera");
    EXPECT_FALSE(eye->GetEnabled());
    auto* skybox = static_cast<Skybox*>(ProduceObject(kClassIDSkybox, 0, kMemBaseObject, CreationMode::Register));
    eye->GetGameObject().AddComponentInternal(skybox);
    skybox->SetMaterialID(sky->GetInstanceID());
    skybox->AfterLoad(0);

    probe.mode = 1;
    probe.resolution = kProbeSize;
    probe.hdr = false;
    probe.boxSize = Vector3f(10, 10, 10);
    probe.nearClip = 0.3f;
    probe.farClip = 100.0f;
    probe.clearFlags = Camera::kClearSkybox;
    GetReflectionProbeRegistry().AddProbe(probe);
    gFacesSeen.clear();
    faceNotes = RenderingCommandBuffer::Create(kMemRenderer);
    faceNotes->IssuePluginEvent(&NoteProbeFaceEvent, 0);
    ASSERT_TRUE(eye->AddCommandBuffer(kCameraEventAfterEverything, faceNotes));
  }
  void TearDown() override {
    ReflectionProbeRegistry& registry = GetReflectionProbeRegistry();
    registry.GetProbeCaptureCamera()->RemoveAllCommandBuffers();
    RenderingCommandBuffer::Release(faceNotes);
    registry.RemoveProbe(probe);
    registry.ReleaseRenderData(true);
    if (probe.realtimeTexture != 0)
      if (Object* own = LookupObjectInMemory(probe.realtimeTexture)) DestroySingleObject(own);
    DestroyObjectImmediate(&registry.GetProbeCaptureCamera()->GetGameObject(), false);
    CleanupCubemapGPUMaterials();
    SetManagerInContext(kManagerSlotQualitySettings, m_SavedQuality);
    CameraFrameOnGLTest::TearDown();
  }

  RenderingCommandBuffer* faceNotes = nullptr;

  RenderTexture* OwnCube() const {
    Object* own = probe.realtimeTexture != 0 ? LookupObjectInMemory(probe.realtimeTexture) : nullptr;
    return own != nullptr && own->GetCachedClassID() == kClassIDRenderTexture ? static_cast<RenderTexture*>(own) : nullptr;
  }
  std::vector<uint8_t> ReadLevel(RenderTexture* cube, int level) {
    const int side = cube->GetWidth() >> level;
    std::vector<uint8_t> texels;
    for (int face = 0; face < 6; ++face) {
      RenderTexture::SetActive(cube, level, face, 0);
      const std::vector<uint8_t> pixels = ReadBack(side, side);
      texels.insert(texels.end(), pixels.begin(), pixels.end());
    }
    RenderTexture::SetActive(nullptr, 0, -1, 0);
    return texels;
  }

  ReflectionProbe probe;
  Orvex::Material* sky = nullptr;
  QualitySettings* m_Quality = nullptr;
  Object* m_SavedQuality = nullptr;
};

TEST_F(ReflectionProbeRenderOnGLTest, EachFramePerformsTheStepsItsTimeSlicingModeQueues) {
  LogCapture log;
  struct Frame {
    std::vector<int> faces;
    bool finished;
  };
  struct Case {
    int32_t mode;
    std::vector<Frame> frames;  // then one more frame with nothing left to do
  };
  const Case cases[] = {
      // One face a frame, then the convolution, then the finish: complete after 8 frames.
      {1, {{{0}, false}, {{1}, false}, {{2}, false}, {{3}, false}, {{4}, false}, {{5}, false}, {{}, false}, {{}, true}}},
      {0, {{{0, 1, 2, 3, 4, 5}, false}, {{}, false}, {{}, true}}},
      // An individual update renders, convolves and finishes within its frame.
      {2, {{{0, 1, 2, 3, 4, 5}, true}}},
  };
  ReflectionProbeRegistry& registry = GetReflectionProbeRegistry();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time-slicing mode " << c.mode);
    registry.ScheduleProbeRender(probe, c.mode, nullptr, false);
    EXPECT_TRUE(probe.rendering);
    // Scheduling again while rendering queues nothing more.
    registry.ScheduleProbeRender(probe, c.mode, nullptr, false);
    for (size_t f = 0; f <= c.frames.size(); ++f) {
      SCOPED_TRACE(testing::Message() << "frame " << f);
      gFacesSeen.clear();
      const bool finished = registry.Update();
      const Frame expected = f < c.frames.size() ? c.frames[f] : Frame{{}, false};
      EXPECT_EQ(gFacesSeen, expected.faces);
      EXPECT_EQ(finished, expected.finished);
      EXPECT_EQ(probe.rendering, f + 1 < c.frames.size());
    }
    EXPECT_TRUE(registry.GetTimeSlicedRequests().empty());
    EXPECT_TRUE(registry.GetImmediateRequests().empty());
    EXPECT_TRUE(probe.hasRealtimeTexture);
    EXPECT_EQ(probe.renderData, nullptr);
  }
  // One kind of probe texture: the same pooled pair served every render.
  EXPECT_EQ(registry.GetRenderDataPool().size(), 1u);
  EXPECT_EQ(log.All(), "");
}

TEST_F(ReflectionProbeRenderOnGLTest, WithRealtimeProbesOffTheQueueWaits) {
  ReflectionProbeRegistry& registry = GetReflectionProbeRegistry();
  m_Quality->m_QualitySettings[static_cast<size_t>(m_Quality->GetCurrentIndex())].realtimeReflectionProbes = false;
  registry.ScheduleProbeRender(probe, 1, nullptr, false);
  for (int f = 0; f < 3; ++f) EXPECT_FALSE(registry.Update());
  EXPECT_EQ(registry.GetTimeSlicedRequests().size(), 8u);
  EXPECT_TRUE(gFacesSeen.empty());
  m_Quality->m_QualitySettings[static_cast<size_t>(m_Quality->GetCurrentIndex())].realtimeReflectionProbes = true;
  EXPECT_FALSE(registry.Update());
  EXPECT_EQ(gFacesSeen, std::vector<int>{0});
  EXPECT_EQ(registry.GetTimeSlicedRequests().size(), 7u);
  // A probe that leaves the registry takes its requests along.
  registry.RemoveProbe(probe);
  EXPECT_TRUE(registry.GetTimeSlicedRequests().empty());
  EXPECT_FALSE(probe.rendering);
  registry.AddProbe(probe);
  // Unregistered, a probe's render queues nothing.
  ReflectionProbe stranger;
  stranger.mode = 1;
  registry.ScheduleProbeRender(stranger, 0, nullptr, false);
  registry.ScheduleProbeRender(stranger, 2, nullptr, false);
  EXPECT_TRUE(registry.GetTimeSlicedRequests().empty());
  EXPECT_TRUE(registry.GetImmediateRequests().empty());
  EXPECT_FALSE(stranger.rendering);
}

TEST_F(ReflectionProbeRenderOnGLTest, ARealtimeProbesCubeHoldsTheSkyAndAnObjectInsideReflectsIt) {
  LogCapture log;
  ReflectionProbeRegistry& registry = GetReflectionProbeRegistry();
  registry.ScheduleProbeRender(probe, 0, nullptr, false);
  while (probe.rendering) registry.Update();
  RenderTexture* own = OwnCube();
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(own->GetDimension(), kTexDimCube);
  ASSERT_GT(own->GetMipmapCount(), 2);
  // Level 0 is the six faces as rendered.
  const std::vector<uint8_t> level0 = ReadLevel(own, 0);
  const std::string path = testing::TempDir() + "probe_own_cube.rgba";
  WriteBytes(path, level0.data(), level0.size());
  EXPECT_EQ(std::system((std::string(build_paths::kPython) + " -B " + build_paths::kCubeFacesCheck + " " + path + " " +
                         std::to_string(kProbeSize)).c_str()),
            0);
  // The convolved levels are blurred towards the face's neighbours, yet each face's centre keeps its own colour
  // strongest.
  const uint8_t colours[6][3] = {{0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 0, 0}, {0, 255, 0}};
  const std::vector<uint8_t> level1 = ReadLevel(own, 1);
  const int side = kProbeSize / 2;
  for (int face = 0; face < 6; ++face) {
    const uint8_t* centre = &level1[static_cast<size_t>((face * side * side + side / 2 * side + side / 2) * 4)];
    int error = 0;
    for (int c = 0; c < 3; ++c) error += std::abs(centre[c] - colours[face][c]);
    EXPECT_LT(error, 3 * 96) << face;
    EXPECT_EQ(centre[3], 255) << face;
  }
  // The registry's arrays bind the probe's own cube now.
  ASSERT_EQ(registry.GetCubeData().size(), 1u);
  EXPECT_EQ(registry.GetCubeData()[0].textureID, static_cast<int32_t>(own->GetTextureID()));

  // A quad inside the probe's box reflecting along +x and -y: the sky's blue and cyan, as rendered.
  std::string text;
  for (const char* family : {"gles3 ", "glcore "}) {
    const bool core = std::strcmp(family, "glcore ") == 0;
    text += std::string("SubProgram \"") + family + "\" { Bind \"vertex\" Vertex \"" +
            (core ? "#version 150\n" : "#version 300 es\n") +
            "#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\nout highp vec4 clip;\n"
            "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; clip = gl_Position; }\n#endif\n"
            "#ifdef FRAGMENT\nuniform lowp samplerCube orvex_SpecCube0;\nin highp vec4 clip;\nout lowp vec4 fragColor;\n"
            "void main() { fragColor = textureLod(orvex_SpecCube0, clip.x < 0.0 ? vec3(1.0, 0.0, 0.0) : vec3(0.0, -1.0, 0.0), 0.0); }\n"
            "#endif\n\" } ";
  }
  Shader* shader = ShaderOf("Shader \"Test/Reflecting\" { SubShader { Pass { Cull Off Program \"vp\" { " + text +
                            "} Program \"fp\" { SubProgram \"gles3 \" { \"\" } SubProgram \"glcore \" { \"\" } } } } }");
  AddQuad(Quad(-0.5f, -0.5f, 0.5f, 0.5f), Made(Orvex::Material::CreateMaterial(shader, 0)), 2);
  CameraCullingResult results;
  camera->CullDefault(results);
  camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
  EXPECT_EQ(Check("probe_reflecting_quad", ReadBack(kSize, kSize), kSize, kSize,
                  "clear 0 0 64 255 rect 0.25 0.25 0.5 0.75 0 0 255 255 rect 0.5 0.25 0.75 0.75 0 255 255 255"),
            0);
  EXPECT_EQ(log.All(), "");
}

// Two realtime probes, each rendering a solid colour (nothing drawn, the background cleared), whose boxes
// overlap around a box-shaped object: the object gets both probes' own cubes and the first one's share,
// and its mix of the two is the volume-weighted mean numpy works out from the boxes (probe_blend_check.py).
TEST_F(ReflectionProbeRenderOnGLTest, AnObjectBetweenTwoProbesMixesTheirCubesByTheVolumesItShares) {
  LogCapture log;
  ReflectionProbeRegistry& registry = GetReflectionProbeRegistry();
  struct Side {
    Vector3f offset, size;
    ColorRGBAf colour;
    const char* bytes;
  };
  // Both above the fixture's probe in importance, so it never takes part.
  const Side sides[2] = {{Vector3f(-1.0f, 0, 2), Vector3f(2.6f, 4, 4), ColorRGBAf(0.8f, 0.2f, 0.1f, 1), "204 51 26"},
                         {Vector3f(1.2f, 0, 2), Vector3f(2.4f, 4, 4), ColorRGBAf(0.1f, 0.3f, 0.9f, 1), "26 77 230"}};
  ReflectionProbe probes[2];
  for (int i = 0; i < 2; ++i) {
    ReflectionProbe& p = probes[i];
    p.mode = 1;
    p.importance = 2;
    p.resolution = kProbeSize;
    p.hdr = false;
    p.boxOffset = sides[i].offset;
    p.boxSize = sides[i].size;
    p.clearFlags = Camera::kClearSolidColor;
    p.backgroundColor = sides[i].colour;
    p.cullingMask = 0;
    registry.AddProbe(p);
    registry.ScheduleProbeRender(p, 0, nullptr, false);
    while (p.rendering) registry.Update();
  }
  int32_t own[2];
  for (int i = 0; i < 2; ++i) {
    Object* cube = LookupObjectInMemory(probes[i].realtimeTexture);
    ASSERT_NE(cube, nullptr) << i;
    own[i] = static_cast<int32_t>(static_cast<RenderTexture*>(cube)->GetTextureID());
  }

  // A quad at z = 2 whose bounds two unused vertices deepen to z 1.5 .. 2.5: the object's box is x, y
  // -0.5 .. 0.5, z 1.5 .. 2.5, sharing 0.8 with the first probe's box and 0.5 with the second's.
  Mesh* mesh = Made(static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register)));
  const Vector3f corners[6] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0},
                               {0, 0, -0.5f},     {0, 0, 0.5f}};
  mesh->SetVertices(corners, 6);
  const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
  ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, 0, 0));
  mesh->RecalculateBounds();
  std::string text;
  for (const char* family : {"gles3 ", "glcore "}) {
    const bool core = std::strcmp(family, "glcore ") == 0;
    text += std::string("SubProgram \"") + family + "\" { Bind \"vertex\" Vertex \"" +
            (core ? "#version 150\n" : "#version 300 es\n") +
            "#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
            "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
            "#ifdef FRAGMENT\nuniform highp samplerCube orvex_SpecCube0;\nuniform highp samplerCube orvex_SpecCube1;\n"
            "uniform highp vec4 orvex_SpecCube0_BoxMin;\nout highp vec4 fragColor;\n"
            "void main() { highp vec3 d = vec3(0.3, -0.4, 0.8);\n"
            "  fragColor = mix(textureLod(orvex_SpecCube1, d, 0.0), textureLod(orvex_SpecCube0, d, 0.0), "
            "orvex_SpecCube0_BoxMin.w); }\n#endif\n\" } ";
  }
  Shader* shader = ShaderOf("Shader \"Test/Blending\" { SubShader { Pass { Cull Off Program \"vp\" { " + text +
                            "} Program \"fp\" { SubProgram \"gles3 \" { \"\" } SubProgram \"glcore \" { \"\" } } } } }");
  AddQuad(mesh, Made(Orvex::Material::CreateMaterial(shader, 0)), 2);
  auto* renderer = static_cast<MeshRenderer*>(m_GameObjects.back()->QueryComponentByExactClassID(kClassIDMeshRenderer));
  ReflectionProbeBlend blend;
  SetupRendererReflectionProbes(*renderer, renderer->GetTransformInfo().worldAABB, registry.GetDefaultBlend(), blend);
  EXPECT_EQ(blend.probes[0].textureID, own[0]);
  EXPECT_EQ(blend.probes[1].textureID, own[1]);

  CameraCullingResult results;
  camera->CullDefault(results);
  camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderSetTarget);
  const std::string path = testing::TempDir() + "probe_blend_quad.rgba";
  const std::vector<uint8_t> pixels = ReadBack(kSize, kSize);
  WriteBytes(path, pixels.data(), pixels.size());
  std::string arguments = " -0.5 -0.5 1.5 0.5 0.5 2.5";
  for (const Side& side : sides) {
    const Vector3f lo = side.offset - side.size * 0.5f, hi = side.offset + side.size * 0.5f;
    arguments += " " + std::to_string(lo.x) + " " + std::to_string(lo.y) + " " + std::to_string(lo.z) + " " +
                 std::to_string(hi.x) + " " + std::to_string(hi.y) + " " + std::to_string(hi.z) + " " + side.bytes;
  }
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kProbeBlendCheck + " " + path +
                              " " + std::to_string(kSize) + " " + std::to_string(kSize) + arguments +
                              " 0.25 0.25 0.75 0.75";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  for (ReflectionProbe& p : probes) {
    registry.RemoveProbe(p);
    if (Object* cube = LookupObjectInMemory(p.realtimeTexture)) DestroySingleObject(cube);
  }
  EXPECT_EQ(log.All(), "");
}

// A 2D probe, moved and stretched, renders what lies in front of its plane into a 2D texture of its own,
// upside down as it looks back along its forward axis (probe_plane_check.py).
TEST_F(ReflectionProbeRenderOnGLTest, A2DProbesTextureHoldsWhatLiesInFrontOfItsPlane) {
  LogCapture log;
  ReflectionProbeRegistry& registry = GetReflectionProbeRegistry();
  GameObject* owner = CreateGameObjectWithHideFlags("flat probe", true, 0, "Transform", nullptr);
  m_GameObjects.push_back(owner);
  owner->GetTransform()->SetPosition(Vector3f(0.5f, 0, 0));
  owner->GetTransform()->SetLocalScale(Vector3f(2, 1, 1));
  ReflectionProbe flat;
  flat.transform = owner->GetTransform();
  flat.type = 1;
  flat.mode = 1;
  flat.resolution = kProbeSize;
  flat.hdr = false;
  flat.nearClip = 0.3f;
  flat.clearFlags = Camera::kClearSolidColor;
  flat.backgroundColor = ColorRGBAf(0.2f, 0.4f, 0.6f, 1);
  // Both quads' edges fall on texel edges of the probe's view.
  AddQuad(Quad(-1.0f, 0.25f, 0.0f, 0.75f), Tinted("Opaque", ColorRGBAf(1, 0, 0, 1)), -3);
  AddQuad(Quad(1.0f, -0.75f, 2.0f, -0.25f), Tinted("Opaque", ColorRGBAf(0, 1, 0, 1)), -3);
  registry.AddProbe(flat);
  registry.ScheduleProbeRender(flat, 0, nullptr, false);
  while (flat.rendering) registry.Update();
  Object* own = LookupObjectInMemory(flat.realtimeTexture);
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(own->GetCachedClassID(), kClassIDRenderTexture);
  auto* texture = static_cast<RenderTexture*>(own);
  EXPECT_EQ(texture->GetDimension(), kTexDim2D);
  ASSERT_EQ(registry.GetTwoDData().size(), 1u);
  EXPECT_EQ(registry.GetTwoDData()[0].textureID, static_cast<int32_t>(texture->GetTextureID()));
  RenderTexture::SetActive(texture, 0, 0, 0);
  const std::vector<uint8_t> texels = ReadBack(kProbeSize, kProbeSize);
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  const std::string path = testing::TempDir() + "probe_plane.rgba";
  WriteBytes(path, texels.data(), texels.size());
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kProbePlaneCheck + " " + path +
                              " " + std::to_string(kProbeSize) +
                              " 0.5 0 0  0 0 1  0 1 0  2 1  0.3  51 102 153"
                              "  -1 0.25 0 0.75 -3 255 0 0  1 -0.75 2 -0.25 -3 0 255 0";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  registry.RemoveProbe(flat);
  DestroySingleObject(own);
  EXPECT_EQ(log.All(), "");
}

// A caller's target receives the result in place of the probe's own cube, which goes; the probe is free
// to be scheduled again without force.
TEST_F(ReflectionProbeRenderOnGLTest, ARenderIntoATargetFillsItAndLeavesTheProbeFreeToRenderAgain) {
  LogCapture log;
  ReflectionProbeRegistry& registry = GetReflectionProbeRegistry();
  registry.ScheduleProbeRender(probe, 2, nullptr, false);
  ASSERT_TRUE(registry.Update());
  ASSERT_NE(OwnCube(), nullptr);
  RenderTexture* target = NewRenderTexture(kProbeSize, kTexDimCube, true);
  registry.ScheduleProbeRender(probe, 0, target, false);
  for (int f = 0; f < 3; ++f) registry.Update();
  EXPECT_EQ(OwnCube(), nullptr);
  const std::vector<uint8_t> level0 = ReadLevel(target, 0);
  const std::string path = testing::TempDir() + "probe_target_cube.rgba";
  WriteBytes(path, level0.data(), level0.size());
  EXPECT_EQ(std::system((std::string(build_paths::kPython) + " -B " + build_paths::kCubeFacesCheck + " " + path + " " +
                         std::to_string(kProbeSize)).c_str()),
            0);
  EXPECT_FALSE(probe.rendering);
  registry.ScheduleProbeRender(probe, 0, nullptr, false);
  EXPECT_EQ(registry.GetTimeSlicedRequests().size(), 3u);
  EXPECT_EQ(log.All(), "");
}

}  // namespace
