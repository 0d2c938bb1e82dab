// The rules of the two effect bases: the support checks against the device's capabilities, material
// caching, the shader report, the border frame drawn once per pass, and the materials' lifetimes.
#include "ImageEffectsTestSupport.h"

namespace {

using namespace image_effects_test;

using ShaderBaseO = OrvexEngine_ImageEffects_ShaderEffectBase_o;

using Mat = OrvexEngine_Material_o;

// A cast from void* adjusts no address, so this relies on the effect's object starting with its
// base part.
BaseO* AsBase(void* effect) { return static_cast<BaseO*>(effect); }
// Asks the engine's conversion to bool, not whether the pointer is null: a managed object whose
// native side was destroyed is still a valid pointer but converts to false.
bool Alive(void* object) { return OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(object), nullptr); }
// Uses the engine's equality operator, so the answer is about the objects as the engine compares
// them and not about two addresses.
bool SameObject(void* a, void* b) {
  return OrvexEngine_Object_op_Equality(nullptr, static_cast<OrvexEngine_Object_o*>(a), static_cast<OrvexEngine_Object_o*>(b), nullptr);
}

TEST_F(ImageEffectsOnGLTest, SupportChecksFollowTheDeviceAndTheCallersNeeds) {
  auto* effect = AddEffect<FastBlurO>("FastBlurEffect");
  BaseO* base = AsBase(effect);
  MonoBehaviour* native = Native(effect);
  // This is a reference, so what each case writes below is what the check then reads.
  GraphicsCaps& caps = GetGraphicsCaps();
  struct Case {
    const char* what;
    bool depthFormat, halfFormat, renderTextures;
    int shaderLevel;
    bool computeShaders, needsDepth, needsHdr;
    bool expected, expectedCompute;
  };
  // Each row takes away one capability, once with a need for it and once without where that
  // matters. Compute support is reported apart: losing it turns only the last column false and
  // leaves the effect supported.
  const Case cases[] = {
      {"everything", true, true, true, 50, true, true, true, true, true},
      {"no depth format, depth needed", false, true, true, 50, true, true, false, false, true},
      {"no depth format, no depth needed", false, true, true, 50, true, false, false, true, true},
      {"no half floats, HDR needed", true, false, true, 50, true, false, true, false, true},
      {"no half floats, no HDR needed", true, false, true, 50, true, false, false, true, true},
      {"no render textures", true, true, false, 50, true, false, false, false, true},
      {"compute below level 50", true, true, true, 45, true, false, false, true, false},
      {"level 50 without compute", true, true, true, 50, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    LogCapture log;
    caps.supportsRenderTextureFormat[1] = c.depthFormat;
    caps.supportsRenderTextureFormat[2] = c.halfFormat;
    caps.supportsRenderTextures = c.renderTextures;
    caps.shaderLevel = c.shaderLevel;
    caps.supportsComputeShaders = c.computeShaders;
    // A failed check leaves the component disabled, so each case has to switch it on again, or a
    // passing case after a failing one would find it off.
    native->SetEnabled(true);
    // Starting from 2 makes an added bit visible: 2 | 1 = 3, whereas a check that overwrote the
    // mode would leave 1.
    camera->SetDepthTextureMode(2);
    EXPECT_EQ(OrvexEngine_ImageEffects_CameraEffectBase_VerifySupport_Hdr(base, c.needsDepth, c.needsHdr, nullptr), c.expected) << c.what;
    EXPECT_EQ(base->effectSupported, c.expected) << c.what;
    EXPECT_EQ(native->GetEnabled(), c.expected) << c.what;
    EXPECT_EQ(base->computeSupport, c.expectedCompute) << c.what;
    // Half-float support is reported whether or not the caller needs HDR, but only if render
    // textures work at all.
    EXPECT_EQ(base->hdrTextureSupport, c.halfFormat && c.renderTextures) << c.what;
    // The depth bit joins the others only when depth is needed and the check got that far.
    EXPECT_EQ(camera->GetDepthTextureMode(), c.needsDepth && c.depthFormat && c.renderTextures ? 3 : 2) << c.what;
    // The check itself says nothing; the effect's own check warns.
    EXPECT_EQ(log.All(), "") << c.what;
  }
}

TEST_F(ImageEffectsOnGLTest, AcquireMaterialKeepsTheCachedMaterialOnlyForItsOwnShader) {
  LogCapture log;
  auto* effect = AddEffect<FastBlurO>("FastBlurEffect");
  BaseO* base = AsBase(effect);
  OrvexEngine_Shader_o* blur = ManagedShader("FastBlur.shader");
  OrvexEngine_Shader_o* bloom = ManagedShader("FastBloom.shader");
  Mat* first = OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, blur, nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  // Flags belong to the native object, so it is fetched through the pointer cached in the managed
  // one.
  auto* made = static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(first)));
  Made(made);
  EXPECT_EQ(made->GetHideFlags(), 52);
  // The cached material is passed in and its shader matches, so the very same object must come
  // back.
  EXPECT_EQ(OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, blur, first, nullptr), first);
  // The same cached material with another shader must not be reused, or the effect would draw with
  // the wrong program.
  Mat* other = OrvexEngine_ImageEffects_CameraEffectBase_AcquireMaterial(base, bloom, first, nullptr);
  ASSERT_NE(other, nullptr);
  Made(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(other))));
  EXPECT_NE(other, first);
  EXPECT_TRUE(Alive(first));  // the replaced one is left alive
  // The milder form refuses a missing shader without disabling anything.
  EXPECT_EQ(OrvexEngine_ImageEffects_CameraEffectBase_BuildMaterial(base, nullptr, first, nullptr), nullptr);
  EXPECT_TRUE(Native(effect)->GetEnabled());
  EXPECT_TRUE(log.Contains("No shader is assigned")) << log.All();
  // A supported shader's report is false too and leaves the effect supported.
  EXPECT_FALSE(OrvexEngine_ImageEffects_CameraEffectBase_ReportShader(base, blur, nullptr));
  EXPECT_TRUE(base->effectSupported);
  EXPECT_TRUE(Native(effect)->GetEnabled());
}

TEST_F(ImageEffectsOnGLTest, BorderQuadsDrawTheOnePixelFrameOncePerPass) {
  RenderTexture* target = NewRenderTexture(16, 2, false);
  RenderTexture::SetActive(target, 0, -1, 0);
  // The target starts black, so whatever is read back was added by the quads.
  ClearTo(0, 0, 0);
  // Three additive passes of a quarter each.
  std::string passes;
  for (int i = 0; i < 3; ++i) {
    std::string pass = Program("vec4(0.25, 0.25, 0.25, 0.25)");
    // The 8 is the length of "Cull Off", so the extra states land right behind it; this needs the
    // text from Program to contain those words. Additive blending without a depth test makes the
    // brightness count how often a pixel was drawn.
    pass.insert(pass.find("Cull Off") + 8, " ZTest Always ZWrite Off Blend One One");
    passes += pass;
  }
  Shader* shader = ShaderOf("Shader \"Test/Add\" { SubShader { " + passes + "} }");
  auto* material = reinterpret_cast<Mat*>(W(Made(Orvex::Material::CreateMaterial(shader, 0))));
  auto* effect = AddEffect<FastBlurO>("FastBlurEffect");
  OrvexEngine_ImageEffects_CameraEffectBase_DrawBorderQuads(AsBase(effect), reinterpret_cast<OrvexEngine_RenderTexture_o*>(W(target)),
                                                             material, nullptr);
  // Makes the target active again, so the readback does not depend on what the drawing left
  // active.
  RenderTexture::SetActive(target, 0, -1, 0);
  const std::vector<uint8_t> pixels = ReadBack(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool frame = x == 0 || y == 0 || x == 15 || y == 15;
      // Three passes add 3 * 0.25 = 0.75, and 0.75 * 255 is about 191; a single pass would give
      // about 64. A corner is drawn twice per pass, so its sum of 1.5 is clamped to 255. The
      // untouched inside shows that the strips are one pixel wide.
      const int expected = frame ? 191 : 0;
      // Corners lie in two strips.
      const int corner = (x == 0 || x == 15) && (y == 0 || y == 15) ? 255 : expected;
      // Only the first of each pixel's four bytes is compared, as the passes add the same amount
      // to every channel; the tolerance of 1 covers rounding to eight bits.
      ASSERT_NEAR(pixels[(y * 16 + x) * 4], corner, 1) << x << ", " << y;
    }
  RenderTexture::SetActive(nullptr, 0, -1, 0);
}

TEST_F(ImageEffectsOnGLTest, ShaderEffectBaseMakesAFreshMaterialAfterItsDisable) {
  auto* effect = AddEffect<ShaderBaseO>("ShaderEffectBase");
  effect->effectShader = ManagedShader("FastBlur.shader");
  Mat* first = OrvexEngine_ImageEffects_ShaderEffectBase_get_effectMaterial(effect, nullptr);
  ASSERT_TRUE(Alive(first));
  EXPECT_EQ(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(first)))->GetHideFlags(), 61);
  // Asking again while the effect is enabled must return the cached material and not create
  // another.
  EXPECT_EQ(OrvexEngine_ImageEffects_ShaderEffectBase_get_effectMaterial(effect, nullptr), first);
  // Disabling destroys the material at once. The getter must then notice that its cached one is
  // dead and build a new one, even though the effect is still disabled here.
  Native(effect)->SetEnabled(false);
  EXPECT_FALSE(Alive(first));
  Mat* second = OrvexEngine_ImageEffects_ShaderEffectBase_get_effectMaterial(effect, nullptr);
  EXPECT_TRUE(Alive(second));
  EXPECT_NE(second, first);
  Made(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(second))));
}

TEST_F(ImageEffectsOnGLTest, BlurEffectsShareTheFirstMaterialAndAnyDisableDestroysIt) {
  auto* first = AddEffect<BlurO>("BlurEffect");
  first->blurShader = ManagedShader("BlurCone.shader");
  auto* second = AddEffect<BlurO>("BlurEffect");
  // The two instances get different shaders, so the shared material's shader tells which of them
  // created it.
  second->blurShader = ManagedShader("FastBlur.shader");
  Mat* shared = OrvexEngine_ImageEffects_BlurEffect_get_material(first, nullptr);
  // The second instance gets the first one's material, and with it the first one's shader,
  // although its own is set.
  EXPECT_EQ(OrvexEngine_ImageEffects_BlurEffect_get_material(second, nullptr), shared);
  EXPECT_TRUE(SameObject(OrvexEngine_Material_get_shader(shared, nullptr), first->blurShader));
  // The instance disabled here did not create the material, yet it is destroyed for both.
  Native(second)->SetEnabled(false);
  EXPECT_FALSE(Alive(shared));
  // The next use makes it again, from the asking instance's shader.
  Mat* again = OrvexEngine_ImageEffects_BlurEffect_get_material(second, nullptr);
  EXPECT_TRUE(SameObject(OrvexEngine_Material_get_shader(again, nullptr), second->blurShader));
  // The same holds the other way round: the first instance destroys the material that was made
  // from the second's shader.
  Native(first)->SetEnabled(false);
  EXPECT_FALSE(Alive(again));
}

}  // namespace
