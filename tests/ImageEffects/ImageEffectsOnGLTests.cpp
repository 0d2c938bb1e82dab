// The camera image effects on llvmpipe: a camera over three flat quads renders its frame once without
// and once with the effect, and the second read-back must equal effect_check.py's numpy model of the
// effect's blits over the first. The bases' rules are checked on the same camera.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "EngineApi/GL/RenderOnGLSupport.h"
#include "EventCalls.h"
#include "ImageEffects.h"
#include "Runtime/GfxDevice/ShaderProperties/GraphicsCaps.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace {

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
  }
  void TearDown() override {
    GetGraphicsCaps() = m_SavedCaps;
    CameraFrameOnGLTest::TearDown();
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

  GraphicsCaps m_SavedCaps;
};

struct FastBlurCase {
  int downsample;
  float blurSize;
  int iterations;
  int variant;
};

TEST_F(ImageEffectsOnGLTest, FastBlurMatchesItsSeparableBlitsForEachSetting) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<FastBlurO>("FastBlurEffect");
  effect->blurShader = ManagedShader("FastBlur.shader");
  const FastBlurCase cases[] = {{1, 3.0f, 2, 0}, {0, 1.0f, 1, 0}, {2, 2.0f, 1, 1}, {1, 3.0f, 0, 0}, {1, 1.5f, 3, 1}};
  for (const FastBlurCase& c : cases) {
    effect->downsample = c.downsample;
    effect->blurSize = c.blurSize;
    effect->blurIterations = c.iterations;
    effect->blurVariant = c.variant;
    char params[128];
    std::snprintf(params, sizeof(params), "downsample=%d blurSize=%g blurIterations=%d blurVariant=%d", c.downsample, c.blurSize,
                  c.iterations, c.variant);
    const std::string name = "fast_blur_" + std::to_string(c.downsample) + "_" + std::to_string(c.iterations) + "_" +
                             std::to_string(c.variant);
    EXPECT_EQ(CheckEffect(name, input, "FastBlur", params), 0) << params;
  }
  EXPECT_EQ(log.All(), "");
}

TEST_F(ImageEffectsOnGLTest, ConeBlurMatchesItsFourTapBlitsAtAQuarterSize) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<BlurO>("BlurEffect");
  effect->blurShader = ManagedShader("BlurCone.shader");
  const std::pair<int, float> cases[] = {{3, 0.6f}, {0, 0.6f}, {2, 1.0f}};
  for (const auto& [iterations, spread] : cases) {
    effect->iterations = iterations;
    effect->blurSpread = spread;
    char params[96];
    std::snprintf(params, sizeof(params), "iterations=%d blurSpread=%g", iterations, spread);
    EXPECT_EQ(CheckEffect("cone_blur_" + std::to_string(iterations), input, "Blur", params), 0) << params;
  }
  EXPECT_EQ(log.All(), "");
}

struct FastBloomCase {
  float threshold, intensity, blurSize;
  int resolution, iterations, variant;
};

TEST_F(ImageEffectsOnGLTest, FastBloomAddsItsThresholdedBlurOverTheFrame) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<FastBloomO>("FastBloomEffect");
  effect->fastBloomShader = ManagedShader("FastBloom.shader");
  const FastBloomCase cases[] = {{0.25f, 0.75f, 1.0f, 0, 1, 0}, {0.45f, 1.5f, 2.0f, 1, 2, 1}, {0.0f, 0.5f, 1.0f, 0, 0, 0}};
  for (const FastBloomCase& c : cases) {
    effect->threshold = c.threshold;
    effect->intensity = c.intensity;
    effect->blurSize = c.blurSize;
    effect->resolution = c.resolution;
    effect->blurIterations = c.iterations;
    effect->blurVariant = c.variant;
    char params[160];
    std::snprintf(params, sizeof(params), "threshold=%g intensity=%g blurSize=%g resolution=%d blurIterations=%d blurVariant=%d",
                  c.threshold, c.intensity, c.blurSize, c.resolution, c.iterations, c.variant);
    EXPECT_EQ(CheckEffect("fast_bloom_" + std::to_string(c.resolution) + "_" + std::to_string(c.iterations), input, "FastBloom", params),
              0)
        << params;
  }
  EXPECT_EQ(log.All(), "");
}

TEST_F(ImageEffectsOnGLTest, TwoStackedEffectsBothShowInTheFrame) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* bloom = AddEffect<FastBloomO>("FastBloomEffect");
  bloom->fastBloomShader = ManagedShader("FastBloom.shader");
  auto* blur = AddEffect<BlurO>("BlurEffect");
  blur->blurShader = ManagedShader("BlurCone.shader");
  blur->iterations = 1;
  EXPECT_EQ(CheckEffect("stacked", input, "FastBloom+Blur", "iterations=1 blurSpread=0.6"), 0);
  EXPECT_EQ(log.All(), "");
}

TEST_F(ImageEffectsOnGLTest, DisabledAndUnsupportedEffectsLeaveTheFrameUnchanged) {
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<FastBlurO>("FastBlurEffect");
  effect->blurShader = ManagedShader("FastBlur.shader");
  Native(effect)->SetEnabled(false);
  EXPECT_EQ(CheckEffect("disabled", input, "Copy", ""), 0);

  Native(effect)->SetEnabled(true);
  {
    LogCapture log;
    // A shader the device cannot run: the material is refused, the component disabled, the frame copied.
    auto* unsupported = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    unsupported->Reset();
    EXPECT_FALSE(unsupported->SetScript(EngineString(
        "Shader \"Test/Unsupported\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"\" } } "
        "Program \"fp\" { SubProgram \"gles \" { \"\" } } } } }")));
    effect->blurShader = reinterpret_cast<OrvexEngine_Shader_o*>(W(unsupported));
    EXPECT_EQ(CheckEffect("unsupported", input, "Copy", ""), 0);
    EXPECT_FALSE(Native(effect)->GetEnabled());
    EXPECT_FALSE(effect->effectSupported);
    EXPECT_TRUE(log.Contains("is not supported on this platform")) << log.All();
    EXPECT_TRUE(log.Contains("has been disabled")) << log.All();
  }
  // A missing shader: a message, the component disabled, the frame copied (its support flag stays).
  {
    LogCapture log;
    effect->blurShader = nullptr;
    Native(effect)->SetEnabled(true);
    EXPECT_EQ(CheckEffect("missing_shader", input, "Copy", ""), 0);
    EXPECT_FALSE(Native(effect)->GetEnabled());
    EXPECT_TRUE(effect->effectSupported);
    EXPECT_TRUE(log.Contains("No shader is assigned")) << log.All();
  }
}

}  // namespace
