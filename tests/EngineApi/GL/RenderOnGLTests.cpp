// The rendering bindings drawing for real, on Mesa's llvmpipe through the host's surfaceless EGL context:
// a mesh built from script with a material of a shader found by name, immediate-mode quads, and a blit
// through the blit-copy shader. Each read-back is compared with the picture an independent numpy model
// computes from the scene description (render_check.py), which also writes both as PNGs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "GfxDevice/GLES/DeviceTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Mono/RenderBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

using namespace engine_api_test;

namespace {

constexpr int kSize = gles_test::kDeviceDisplaySize;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteBytes(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs the numpy model; the PNGs land beside the prefix.
int Check(const std::string& name, const std::vector<uint8_t>& pixels, int width, int height, const std::string& scene) {
  const std::string prefix = testing::TempDir() + name;
  WriteBytes(prefix + ".rgba", pixels.data(), pixels.size());
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kRenderCheck + " " + prefix +
                              ".rgba " + std::to_string(width) + " " + std::to_string(height) + " " + prefix + " " + scene;
  return std::system(command.c_str());
}

class RenderOnGLTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_Scripting = new ScopedScriptingManager(); }
  static void TearDownTestSuite() {
    delete s_Scripting;
    s_Scripting = nullptr;
  }

  void SetUp() override {
    ORVEX_REQUIRE_DEVICE(fixture);
    m_SavedMapper = ManagerPtrByIndex(kManagerSlotScriptMapper);
    m_Mapper = Made(static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    for (const char* file : {"Internal-Clear.shader", "BlitCopy.shader"}) {
      auto* shader = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
      shader->Reset();
      ASSERT_TRUE(shader->SetScript(EngineString(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/" + file).c_str())))
          << file;
      m_Mapper->AddShader(shader, EngineString(shader->GetName()));
    }
    SetManagerInContext(kManagerSlotScriptMapper, m_Mapper);
    GfxDevice& device = *fixture.device;
    device.SetViewport({0, 0, kSize, kSize});
  }
  void TearDown() override {
    CleanupBlitCopyMaterial();
    GetImmediateModePassState() = ImmediateModePassState();
    SetManagerInContext(kManagerSlotScriptMapper, m_SavedMapper);
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroySingleObject(*it);
  }

  template <class T>
  T* Made(T* object) {
    m_Objects.push_back(object);
    return object;
  }
  static TravikObject* W(Object* object) { return GetScriptingWrapperForObject(object); }
  template <class T>
  TravikArray* Array(const char* className, int elementSize, const std::vector<T>& values) {
    const bool core = std::strcmp(className, "Int32") == 0;
    TravikArray* array = ScriptingArrayNew(Class(core ? "System" : "OrvexEngine", className), elementSize,
                                           static_cast<int>(values.size() * sizeof(T) / elementSize));
    std::memcpy(ScriptingArrayElementAddress(array, 0, elementSize), values.data(), values.size() * sizeof(T));
    return array;
  }
  OrvexEngine_Material_o* MaterialOf(const char* shaderName) {
    auto* shader = OrvexEngine_Shader_Find(nullptr, ScriptingStringNew(shaderName), nullptr);
    EXPECT_NE(shader, nullptr) << shaderName;
    auto* material = reinterpret_cast<OrvexEngine_Material_o*>(ScriptingObjectNew(Class("OrvexEngine", "Material")));
    OrvexEngine_Material_ctor(material, shader, nullptr);
    Made(static_cast<Object*>(ScriptingObjectGetCachedPtr(material)));
    return material;
  }
  void ClearTo(float r, float g, float b) {
    OrvexEngine_Color_t color{r, g, b, 1};
    OrvexEngine_GL_INTERNAL_CALL_Internal_Clear(nullptr, true, true, &color, 1.0f, nullptr);
  }
  std::vector<uint8_t> ReadBack(int width, int height) {
    Image image(width, height, kTexFormatRGBA32);
    EXPECT_TRUE(fixture.device->ReadbackImage(image, 0, 0, width, height, 0, 0));
    return std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + width * height * 4);
  }

  gles_test::DeviceFixture fixture;
  std::vector<Object*> m_Objects;
  ScriptMapper* m_Mapper = nullptr;
  Object* m_SavedMapper = nullptr;
  static inline ScopedScriptingManager* s_Scripting = nullptr;
};

TEST_F(RenderOnGLTest, AScriptBuiltMeshDrawsWithAMaterialOfAShaderFoundByName) {
  LogCapture log;
  // new Mesh(), its vertices, colours and triangles, as a script sets them.
  auto* mesh = reinterpret_cast<OrvexEngine_Mesh_o*>(ScriptingObjectNew(Class("OrvexEngine", "Mesh")));
  OrvexEngine_Mesh_ctor(mesh, nullptr);
  Made(static_cast<Object*>(ScriptingObjectGetCachedPtr(mesh)));
  OrvexEngine_Mesh_set_vertices(
      mesh, Array<float>("Vector3", 12, {0.25f, 0.25f, 0, 0.25f, 0.75f, 0, 0.75f, 0.75f, 0, 0.75f, 0.25f, 0}), nullptr);
  OrvexEngine_Mesh_set_triangles(mesh, Array<int32_t>("Int32", 4, {0, 1, 2, 0, 2, 3}), nullptr);
  auto* colors = Array<uint8_t>("Color32", 4, {255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255, 255, 128, 0, 255});
  // colors32 through its list form: a List<Color32> of four.
  struct ListLayout {
    TravikObject header;
    TravikArray* items;
    int32_t size;
    int32_t version;
  } list{{}, colors, 4, 0};
  OrvexEngine_Mesh_SetColors32Internal(mesh, reinterpret_cast<TravikObject*>(&list), nullptr);

  OrvexEngine_Material_o* material = MaterialOf("Hidden/InternalClear");
  ClearTo(0, 0, 0.25f);
  OrvexEngine_GL_LoadOrtho(nullptr, nullptr);
  ASSERT_TRUE(OrvexEngine_Material_SetPass(material, 1, nullptr));  // the colour pass
  Matrix4x4f identity = Matrix4x4f::identity;
  OrvexEngine_Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(nullptr, mesh, reinterpret_cast<OrvexEngine_Matrix4x4_t*>(&identity), 0,
                                                           nullptr);
  EXPECT_EQ(Check("render_mesh", ReadBack(kSize, kSize), kSize, kSize,
                  "clear 0 0 64 255 rect 0.25 0.25 0.75 0.75 255 128 0 255"),
            0);
  EXPECT_EQ(log.All(), "");
}

TEST_F(RenderOnGLTest, ImmediateQuadsFillTheirRectangles) {
  LogCapture log;
  OrvexEngine_Material_o* material = MaterialOf("Hidden/InternalClear");
  ClearTo(0.5f, 0, 0);
  OrvexEngine_GL_PushMatrix(nullptr, nullptr);
  OrvexEngine_GL_LoadOrtho(nullptr, nullptr);
  ASSERT_TRUE(OrvexEngine_Material_SetPass(material, 1, nullptr));
  OrvexEngine_GL_Begin(nullptr, 7, nullptr);
  const float quads[2][4] = {{0.125f, 0.125f, 0.5f, 0.375f}, {0.625f, 0.5f, 0.875f, 1.0f}};
  for (const auto& q : quads) {
    OrvexEngine_GL_Vertex3(nullptr, q[0], q[1], 0, nullptr);
    OrvexEngine_GL_Vertex3(nullptr, q[0], q[3], 0, nullptr);
    OrvexEngine_GL_Vertex3(nullptr, q[2], q[3], 0, nullptr);
    OrvexEngine_GL_Vertex3(nullptr, q[2], q[1], 0, nullptr);
  }
  OrvexEngine_GL_End(nullptr, nullptr);
  OrvexEngine_GL_PopMatrix(nullptr, nullptr);
  EXPECT_EQ(Check("render_gl_quads", ReadBack(kSize, kSize), kSize, kSize,
                  "clear 128 0 0 255 rect 0.125 0.125 0.5 0.375 255 255 255 255 rect 0.625 0.5 0.875 1.0 255 255 255 255"),
            0);
  EXPECT_EQ(log.All(), "");
}

TEST_F(RenderOnGLTest, ABlitThroughTheBlitCopyShaderCopiesEveryPixel) {
  LogCapture log;
  constexpr int kTexture = 16;
  auto* source = Made(static_cast<Texture2D*>(ProduceObject(Texture2D::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  source->Reset();
  ASSERT_TRUE(source->InitTexture(kTexture, kTexture, kTexFormatRGBA32, 0, 1, 1, nullptr));
  std::vector<uint8_t> texels(kTexture * kTexture * 4);
  for (int i = 0; i < kTexture * kTexture; ++i) {
    texels[i * 4 + 0] = static_cast<uint8_t>(i * 7);
    texels[i * 4 + 1] = static_cast<uint8_t>(255 - i);
    texels[i * 4 + 2] = static_cast<uint8_t>((i % kTexture) * 16);
    texels[i * 4 + 3] = 255;
  }
  source->UnshareData();
  std::memcpy(source->GetTexData()->GetData().data(), texels.data(), texels.size());
  source->Apply(false, false);

  auto* target = Made(static_cast<RenderTexture*>(ProduceObject(RenderTexture::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
  target->Reset();
  target->SetWidth(kTexture);
  target->SetHeight(kTexture);
  target->SetDepthFormat(0);
  ASSERT_TRUE(target->Create());

  OrvexEngine_Graphics_Blit(nullptr, reinterpret_cast<OrvexEngine_Texture_o*>(W(source)),
                            reinterpret_cast<OrvexEngine_RenderTexture_o*>(W(target)), nullptr);
  Orvex::Material* copy = GetBlitCopyMaterial();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(GetBlitCopyMaterial(), copy);  // made once
  EXPECT_EQ(copy->GetHideFlags(), 61);
  RenderTexture::SetActive(target, 0, -1, 0);
  const std::vector<uint8_t> pixels = ReadBack(kTexture, kTexture);
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  const std::string sourcePath = testing::TempDir() + "render_blit_source.rgba";
  WriteBytes(sourcePath, texels.data(), texels.size());
  EXPECT_EQ(Check("render_blit", pixels, kTexture, kTexture, "copy " + sourcePath), 0);
  EXPECT_EQ(log.All(), "");
}

}  // namespace
