#pragma once
// What the image effects' GL tests share: a camera over three flat quads on llvmpipe, the effects added to
// its game object by class, and the numpy check of a frame rendered with them against one without.
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "EngineApi/GL/RenderOnGLSupport.h"
#include "EventCalls.h"
#include "ImageEffects.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "TravikApi.h"

namespace image_effects_test {

using namespace render_on_gl;

using FastBlurO = OrvexEngine_ImageEffects_FastBlurEffect_o;
using BlurO = OrvexEngine_ImageEffects_BlurEffect_o;
using FastBloomO = OrvexEngine_ImageEffects_FastBloomEffect_o;
using BaseO = OrvexEngine_ImageEffects_CameraEffectBase_o;

class ImageEffectsOnGLTest : public CameraFrameOnGLTest {
 protected:
  void SetUp() override {
    CameraFrameOnGLTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    AddQuad(plainMesh, Tinted("Opaque", ColorRGBAf(1, 0.25f, 0, 1)), 5);
    AddQuad(glassMesh, Tinted("Opaque", ColorRGBAf(1, 1, 0.5f, 1)), 6);
    AddQuad(otherMesh, Tinted("Opaque", ColorRGBAf(0.2f, 0.6f, 1, 1)), 7);
    m_SavedCaps = GetGraphicsCaps();
    for (int classID : {kClassIDMaterial, kClassIDTexture}) {
      dynamic_array<Object*> found(kMemTempAlloc);
      Object::FindObjectsOfType(classID, found, false);
      for (Object* object : found) m_Before.insert(object->GetInstanceID());
    }
  }
  void TearDown() override {
    GetGraphicsCaps() = m_SavedCaps;
    CameraFrameOnGLTest::TearDown();
    // The materials and textures the effects made and keep (hidden, never saved or unloaded) go with
    // the test; render textures are the pool's or their effect's.
    for (int classID : {kClassIDMaterial, kClassIDTexture}) {
      dynamic_array<Object*> found(kMemTempAlloc);
      Object::FindObjectsOfType(classID, found, false);
      for (Object* object : found)
        if (m_Before.count(object->GetInstanceID()) == 0 && object->GetClassID() != kClassIDRenderTexture) DestroySingleObject(object);
    }
    // And the scripts the engine made for the effects' classes when the tests added them by type.
    if (const TravikAssemblyDefinition* assembly = travik_domain_assembly_open(ScriptingDomainGet(), "ImageEffects")) {
      const TravikImage* image = travik_assembly_get_image(assembly);
      std::vector<TravikClass*> classes(travik_image_get_classes(image, nullptr, 0));
      travik_image_get_classes(image, classes.data(), static_cast<uint32_t>(classes.size()));
      for (TravikClass* klass : classes)
        while (MonoScript* script = FindMonoScriptForClass(klass)) DestroySingleObject(script);
    }
  }

  Shader* EffectShader(const char* file) {
    return ShaderOf(ReadText(std::string(build_paths::kImageEffectShaderDir) + "/" + file));
  }
  OrvexEngine_Shader_o* ManagedShader(const char* file) { return reinterpret_cast<OrvexEngine_Shader_o*>(W(EffectShader(file))); }

  template <class T>
  T* AddEffect(const char* className) {
    auto* gameObject = reinterpret_cast<OrvexEngine_GameObject_o*>(W(&camera->GetGameObject()));
    TravikClass* klass = ClassIn("ImageEffects", "OrvexEngine.ImageEffects", className);
    return reinterpret_cast<T*>(OrvexEngine_GameObject_AddComponent(gameObject, orvex_engine::TypeOf(klass), nullptr));
  }
  static MonoBehaviour* Native(void* effect) {
    return static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(static_cast<TravikObject*>(effect)));
  }

  std::vector<uint8_t> Frame() {
    camera->RenderOnDemand(Camera::kRenderSetTarget, nullptr, "");
    return ReadBack(kSize, kSize);
  }
  // The frame with the effects against the model of `effect` over the frame without them.
  int CheckEffect(const std::string& name, const std::vector<uint8_t>& input, const std::string& effect, const std::string& params) {
    const std::string prefix = testing::TempDir() + name;
    WriteBytes(prefix + ".in.rgba", input.data(), input.size());
    const std::vector<uint8_t> output = Frame();
    WriteBytes(prefix + ".out.rgba", output.data(), output.size());
    const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kEffectCheck + " " + prefix +
                                ".in.rgba " + prefix + ".out.rgba " + std::to_string(kSize) + " " + std::to_string(kSize) +
                                " " + prefix + " " + effect + " " + params;
    return std::system(command.c_str());
  }

  // A readable ARGB32 texture without mip maps, set bilinear and clamped, of the given colours (rows
  // bottom-up); it goes with the test. (Texture sampler settings reach no device yet: such a texture is
  // sampled nearest, as the device made it.)
  OrvexEngine_Texture2D_o* NewTexture(int width, int height, const std::function<OrvexEngine_Color_t(int, int)>& colour) {
    auto* texture = reinterpret_cast<OrvexEngine_Texture2D_o*>(ScriptingObjectNew(Class("OrvexEngine", "Texture2D")));
    OrvexEngine_Texture2D_ctor_Format(texture, width, height, 5, false, nullptr);
    Made(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(texture))));
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) OrvexEngine_Texture2D_SetPixel(texture, x, y, colour(x, y), nullptr);
    OrvexEngine_Texture2D_Apply_Default(texture, nullptr);
    auto* base = reinterpret_cast<OrvexEngine_Texture_o*>(texture);
    OrvexEngine_Texture_set_filterMode(base, 1, nullptr);
    OrvexEngine_Texture_set_wrapMode(base, 1, nullptr);
    return texture;
  }

  GraphicsCaps m_SavedCaps;
  std::set<int32_t> m_Before;
};

}  // namespace image_effects_test
