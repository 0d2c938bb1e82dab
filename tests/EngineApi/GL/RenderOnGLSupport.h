/*
 * Drives the engine's rendering through its script-facing bindings on a real GL device and judges
 * the pixels that come back. A base fixture sets up a device and a script mapper filled with
 * builtin shaders for each test, and records the native objects a test makes so that teardown
 * destroys them newest first. A derived fixture adds a camera, three meshes and the managers they
 * need. A test draws, copies the active target into bytes with ReadBack, and hands them with a
 * scene description to a Python script whose exit status is the verdict.
 */
#pragma once
// What the GL tests of the rendering bindings share: a device on llvmpipe with the script mapper's shaders,
// the numpy check of a read-back, and a camera's frame of flat-colour quads.
#include <gtest/gtest.h>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "BuildPaths.h"
#include "Camera/CameraTestSupport.h"
#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "GfxDevice/GLES/DeviceTestSupport.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsBlit.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Camera/RenderBindings.h"
#include "Runtime/Camera/RenderingCommandBuffer.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/TextureFormats/Image.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"
#include "Runtime/IMGUI/DrawTextureBindings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Shaders/Assets/Material.h"
#include "Runtime/Shaders/Assets/ScriptMapper.h"
#include "Runtime/Shaders/Assets/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"

namespace render_on_gl {

using namespace engine_api_test;

// Rectangle edges given as fractions in the tests are multiples of 1/8, so on a 64-pixel target
// each falls on a pixel border: 0.125 * 64 = 8.
constexpr int kSize = gles_test::kDeviceDisplaySize;

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Binary mode keeps newline bytes in the pixels unchanged, and the stream closes on return, so the
// file is complete before a Python process opens it.
inline void WriteBytes(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Runs a numpy model script on a read-back; the PNGs land beside the prefix.
inline int CheckWith(const char* script, const std::string& name, const std::vector<uint8_t>& pixels, int width,
                     int height, const std::string& scene) {
  const std::string prefix = testing::TempDir() + name;
  WriteBytes(prefix + ".rgba", pixels.data(), pixels.size());
  // The scene is pasted in unquoted, so the shell splits it and the script receives each word as
  // its own argument. Neither the prefix nor a path inside the scene may therefore contain a
  // space. The -B flag stops Python from writing bytecode files.
  const std::string command = std::string(build_paths::kPython) + " -B " + script + " " + prefix + ".rgba " +
                              std::to_string(width) + " " + std::to_string(height) + " " + prefix + " " + scene;
  return std::system(command.c_str());
}

// The render bindings' model (render_check.py).
inline int Check(const std::string& name, const std::vector<uint8_t>& pixels, int width, int height, const std::string& scene) {
  return CheckWith(build_paths::kRenderCheck, name, pixels, width, height, scene);
}

class RenderOnGLTest : public ::testing::Test {
 protected:
  // One scripting manager serves a whole suite. The pointer lives in the base class, so both
  // fixtures use the same variable, and nulling it after deletion leaves it ready for the next
  // suite.
  static void SetUpTestSuite() { s_Scripting = new ScopedScriptingManager(); }
  static void TearDownTestSuite() {
    delete s_Scripting;
    s_Scripting = nullptr;
  }

  void SetUp() override {
    ORVEX_REQUIRE_DEVICE(fixture);
    m_SavedMapper = ManagerPtrByIndex(kManagerSlotScriptMapper);
    m_Mapper = Made(static_cast<ScriptMapper*>(ProduceObject(ScriptMapper::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    for (const char* file : {"Internal-Clear.shader", "BlitCopy.shader", "Internal-GUITexture.shader"}) {
      auto* shader = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
      shader->Reset();
      ASSERT_TRUE(shader->SetScript(EngineString(ReadText(std::string(build_paths::kBuiltinShaderDir) + "/" + file).c_str())))
          << file;
      // The key is the name declared in the shader's source, not the file name:
      // Internal-Clear.shader is found as "Hidden/InternalClear".
      m_Mapper->AddShader(shader, EngineString(shader->GetName()));
    }
    // Installed after the loop, so the slot receives a mapper that already knows its three shaders
    // and MaterialOf can look them up by name.
    SetManagerInContext(kManagerSlotScriptMapper, m_Mapper);
    GfxDevice& device = *fixture.device;
    device.SetViewport({0, 0, kSize, kSize});
  }
  void TearDown() override {
    // The blit-copy material is made on demand and is not in m_Objects, so it needs its own
    // cleanup, done while the shaders of this test still exist.
    CleanupBlitCopyMaterial();
    GetImmediateModePassState() = ImmediateModePassState();
    // The saved mapper goes back before the loop below destroys the test's own, so the slot does
    // not keep pointing at a destroyed object.
    SetManagerInContext(kManagerSlotScriptMapper, m_SavedMapper);
    // Newest first, so a material is destroyed before the shader it was made from. The device is a
    // member of the fixture and outlives TearDown, so it is still there while these objects go.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroySingleObject(*it);
  }

  // Records an object for destruction in TearDown and passes it through, so a call can wrap the
  // creation. Record each object once only, because every entry is destroyed separately.
  template <class T>
  T* Made(T* object) {
    m_Objects.push_back(object);
    return object;
  }
  static TravikObject* W(Object* object) { return GetScriptingWrapperForObject(object); }
  // Builds a managed array from flat scalars; elementSize is the size in bytes of one managed
  // element, not of T. Twelve floats as Vector3 give 12 * 4 / 12 = 4 elements. The byte total must
  // be a multiple of elementSize, since the length rounds down while the copy takes all bytes.
  template <class T>
  TravikArray* Array(const char* className, int elementSize, const std::vector<T>& values) {
    const bool core = std::strcmp(className, "Int32") == 0;
    TravikArray* array = ScriptingArrayNew(Class(core ? "System" : "OrvexEngine", className), elementSize,
                                           static_cast<int>(values.size() * sizeof(T) / elementSize));
    std::memcpy(ScriptingArrayElementAddress(array, 0, elementSize), values.data(), values.size() * sizeof(T));
    return array;
  }
  // Goes the way a script does: find the shader by name, then construct a managed Material. The
  // native material is available from the wrapper only after the constructor has run, and it is
  // what gets recorded for destruction.
  OrvexEngine_Material_o* MaterialOf(const char* shaderName) {
    auto* shader = OrvexEngine_Shader_Find(nullptr, ScriptingStringNew(shaderName), nullptr);
    EXPECT_NE(shader, nullptr) << shaderName;
    auto* material = reinterpret_cast<OrvexEngine_Material_o*>(ScriptingObjectNew(Class("OrvexEngine", "Material")));
    OrvexEngine_Material_ctor(material, shader, nullptr);
    Made(static_cast<Object*>(ScriptingObjectGetCachedPtr(material)));
    return material;
  }
  // Clears colour and depth of the active target, with alpha fixed at 1. A channel of 0.25 is
  // 63.75 of 255, which the scene descriptions list as 64.
  void ClearTo(float r, float g, float b) {
    OrvexEngine_Color_t color{r, g, b, 1};
    OrvexEngine_GL_INTERNAL_CALL_Internal_Clear(nullptr, true, true, &color, 1.0f, nullptr);
  }
  // Reads the lower left part of the active target, four bytes per pixel, bottom row first.
  // Returning a value rules out ASSERT_TRUE, so a failed read is reported and the test goes on.
  std::vector<uint8_t> ReadBack(int width, int height) {
    Image image(width, height, kTexFormatRGBA32);
    EXPECT_TRUE(fixture.device->ReadbackImage(image, 0, 0, width, height, 0, 0));
    return std::vector<uint8_t>(image.GetImageData(), image.GetImageData() + width * height * 4);
  }
  // A created square render texture of 8-bit RGBA, 2D or cube, with a full mip chain on request.
  RenderTexture* NewRenderTexture(int size, int dimension, bool mips) {
    auto* target = Made(static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemTexture, CreationMode::Register)));
    target->SetWidth(size);
    target->SetHeight(size);
    target->SetDimension(dimension);
    target->SetMipMap(mips);
    // Mips drawn level by level take no depth buffer.
    if (mips) target->SetDepthFormat(0);
    // With automatic generation off, what a test draws into a mip level is not replaced by a
    // reduced copy of level 0.
    target->SetGenerateMips(false);
    EXPECT_TRUE(target->Create());
    return target;
  }

  // Declared first and therefore destroyed last among the members.
  gles_test::DeviceFixture fixture;
  std::vector<Object*> m_Objects;
  ScriptMapper* m_Mapper = nullptr;
  Object* m_SavedMapper = nullptr;
  static inline ScopedScriptingManager* s_Scripting = nullptr;
};

// A camera's frame on llvmpipe: three quads with shaders of their own, tagged "Opaque", "Glass" and
// "Other", seen by an orthographic camera of size 1 (world x and y in -1..1 fill the target).
class CameraFrameOnGLTest : public RenderOnGLTest {
 protected:
  // One flat-colour pass, both sides drawn; the colour is the material's or fixed.
  static std::string Program(const std::string& colour) {
    std::string text;
    for (const char* family : {"gles3 ", "glcore "}) {
      const bool core = std::strcmp(family, "glcore ") == 0;
      // The #version line must be the first thing in the GLSL text, so it follows the opening
      // quote directly. Desktop core and GLES 3 differ here in that line alone.
      text += std::string("SubProgram \"") + family + "\" { Bind \"vertex\" Vertex \"" +
              (core ? "#version 150\n" : "#version 300 es\n") +
              "#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
              "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
              "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\nout lowp vec4 fragColor;\n"
              "void main() { fragColor = " + colour + "; }\n#endif\n\" } ";
    }
    // Both stages sit in the one text, separated by the VERTEX and FRAGMENT defines, which is why
    // the "fp" subprograms are empty.
    return "Pass { Cull Off Program \"vp\" { " + text + "} Program \"fp\" { SubProgram \"gles3 \" { \"\" } SubProgram \"glcore \" { \"\" } } } ";
  }
  Shader* ShaderOf(const std::string& text) {
    auto* shader = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    shader->Reset();
    EXPECT_TRUE(shader->SetScript(EngineString(text.c_str())));
    return shader;
  }
  // The tag goes into the shader's name and its RenderType, the value that replacement rendering
  // matches on. The colour overrides the property's white default.
  Orvex::Material* Tinted(const char* tag, const ColorRGBAf& colour) {
    Shader* shader = ShaderOf(std::string("Shader \"Test/Tinted") + tag + "\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } " +
                              "SubShader { Tags { \"RenderType\" = \"" + tag + "\" } " + Program("_Color") + "} }");
    Orvex::Material* material = Made(Orvex::Material::CreateMaterial(shader, 0));
    FastPropertyName color;
    color.Init("_Color");
    material->SetColor(color.index, colour);
    return material;
  }
  // Corners run bottom left, top left, top right, bottom right, and the two triangles share the
  // diagonal from 0 to 2. The mesh is flat at z 0; AddQuad's transform gives the depth.
  Mesh* Quad(float x0, float y0, float x1, float y1) {
    auto* mesh = Made(static_cast<Mesh*>(ProduceObject(kClassIDMesh, 0, kMemBaseObject, CreationMode::Register)));
    const Vector3f corners[4] = {{x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}};
    mesh->SetVertices(corners, 4);
    const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, 0, 0));
    // The bounds must cover the new vertices, since culling judges visibility by them.
    mesh->RecalculateBounds();
    return mesh;
  }
  void AddQuad(Mesh* mesh, Orvex::Material* material, float z) {
    GameObject* object = CreateGameObjectWithHideFlags("quad", false, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    m_GameObjects.push_back(object);
    object->GetTransform()->SetPosition(Vector3f(0, 0, z));
    static_cast<MeshFilter*>(object->QueryComponentByExactClassID(kClassIDMeshFilter))->SetSharedMesh(mesh);
    auto* renderer = static_cast<MeshRenderer*>(object->QueryComponentByExactClassID(kClassIDMeshRenderer));
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    // Activated last, so the renderer enters the scene with its mesh and material already set.
    object->Activate();
  }
  // An orthographic camera at the origin seeing world x and y in -1..1, clearing to dark blue.
  Camera* MakeEye(const char* name) {
    GameObject* eye = CreateGameObjectWithHideFlags(name, false, 0, "Transform", "Camera", nullptr);
    m_GameObjects.push_back(eye);
    auto* made = static_cast<Camera*>(eye->QueryComponentByExactClassID(kClassIDCamera));
    made->SetOrthographic(true);
    // The size is half the visible height, so 1 gives y from -1 to 1; the square target gives x
    // the same range.
    made->SetOrthographicSize(1);
    made->SetClearFlags(Camera::kClearSolidColor);
    made->SetBackgroundColor(ColorRGBAf(0, 0, 64 / 255.0f, 1));
    eye->Activate();
    return made;
  }
  void SetUp() override {
    RenderOnGLTest::SetUp();
    // Managers that already exist are reused. The flags note what this test created, so that
    // TearDown destroys nothing it did not make.
    if (GetCameraManager() == nullptr) {
      CreateCameraManager();
      m_OwnManager = true;
    }
    if (GetTempRenderTexturePool() == nullptr) {
      CreateTempRenderTexturePool();
      m_OwnPool = true;
    }
    SetRenderTextureCameraHooks(&CameraRenderTextureHookTable());
    camera = MakeEye("eye");
    // World coordinate w lands at (w + 1) / 2 of the target: x from -0.75 to -0.25 becomes 0.125
    // to 0.375. The three quads do not overlap.
    plainMesh = Quad(-0.75f, -0.5f, -0.25f, 0.5f);
    glassMesh = Quad(0.0f, -0.75f, 0.5f, 0.0f);
    otherMesh = Quad(0.25f, 0.25f, 0.75f, 0.75f);
  }
  void TearDown() override {
    // Cameras and renderers go first, while the camera manager, the meshes and the materials they
    // use still exist. The base TearDown destroys the recorded assets at the end.
    for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it) DestroyObjectImmediate(*it, false);
    SetRenderTextureCameraHooks(nullptr);
    if (m_OwnPool) {
      GetTempRenderTexturePool()->Clear();
      DestroyTempRenderTexturePool();
    }
    if (m_OwnManager) DestroyCameraManager();
    RenderOnGLTest::TearDown();
  }

  camera_test::ScopedScreen screen{kSize, kSize};
  std::vector<GameObject*> m_GameObjects;
  bool m_OwnManager = false;
  bool m_OwnPool = false;
  Camera* camera = nullptr;
  Mesh* plainMesh = nullptr;
  Mesh* glassMesh = nullptr;
  Mesh* otherMesh = nullptr;
};

}  // namespace render_on_gl
