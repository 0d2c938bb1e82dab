// The camera image effects on llvmpipe: a camera over three flat quads renders its frame once without
// and once with the effect, and the second read-back must equal effect_check.py's numpy model of the
// effect's blits over the first. The bases' rules are checked on the same camera.
#include "ImageEffectsTestSupport.h"

namespace {

using namespace image_effects_test;

// Rows are filled by position: downsample, blurSize, iterations, variant. A reordered field would
// still compile where the types allow it, and would silently test other settings.
struct FastBlurCase {
  int downsample;
  float blurSize;
  int iterations;
  int variant;
};

// One component is reused for all five rows, so a row also shows that nothing left over from the
// row before it changes the picture.
TEST_F(ImageEffectsOnGLTest, FastBlurMatchesItsSeparableBlitsForEachSetting) {
  LogCapture log;
  // The reference frame has to be read before AddEffect. Taken later it would already hold the
  // effect, and the model would apply it a second time.
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<FastBlurO>("FastBlurEffect");
  effect->blurShader = ManagedShader("FastBlur.shader");
  // The fourth row has zero iterations, which leaves just the downsampling and the copy back. The
  // third and fifth rows use variant 1, at different downsample levels.
  const FastBlurCase cases[] = {{1, 3.0f, 2, 0}, {0, 1.0f, 1, 0}, {2, 2.0f, 1, 1}, {1, 3.0f, 0, 0}, {1, 1.5f, 3, 1}};
  for (const FastBlurCase& c : cases) {
    effect->downsample = c.downsample;
    effect->blurSize = c.blurSize;
    effect->blurIterations = c.iterations;
    effect->blurVariant = c.variant;
    // snprintf cuts off whatever does not fit. A setting added to this string needs a larger
    // buffer, or the model would be handed an incomplete list without any sign of it.
    char params[128];
    std::snprintf(params, sizeof(params), "downsample=%d blurSize=%g blurIterations=%d blurVariant=%d", c.downsample, c.blurSize,
                  c.iterations, c.variant);
    // blurSize is left out of the name, yet the rows still get distinct ones: 1_2_0, 0_1_0, 2_1_1,
    // 1_0_0 and 1_3_1. A new row that differs in blurSize alone would share a name.
    const std::string name = "fast_blur_" + std::to_string(c.downsample) + "_" + std::to_string(c.iterations) + "_" +
                             std::to_string(c.variant);
    EXPECT_EQ(CheckEffect(name, input, "FastBlur", params), 0) << params;
    // Every temporary, the effect's and the camera's chain's, is back in the pool.
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u) << params;
  }
  // Steady frames take their temporaries from the pool and make none.
  const size_t pooled = GetTempRenderTexturePool()->GetFreeCount();
  // The settings of the last row still hold, so these two frames ask for the same sizes as the
  // frame before them. As nothing is in use between frames, a newly made temporary would show up
  // as a larger free count.
  Frame();
  Frame();
  EXPECT_EQ(GetTempRenderTexturePool()->GetFreeCount(), pooled);
  EXPECT_EQ(log.All(), "");
}

// As in the fast blur test, one component runs through all rows. Zero iterations is the edge case,
// where the quarter-size copy goes back to the frame without a cone pass.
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

// The three floats come first and the three ints after them, so the row {0.25, 0.75, 1, 0, 1, 0}
// means threshold 0.25, intensity 0.75, blurSize 1, resolution 0, one iteration, variant 0.
struct FastBloomCase {
  float threshold, intensity, blurSize;
  int resolution, iterations, variant;
};

TEST_F(ImageEffectsOnGLTest, FastBloomAddsItsThresholdedBlurOverTheFrame) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<FastBloomO>("FastBloomEffect");
  effect->fastBloomShader = ManagedShader("FastBloom.shader");
  // The last row puts both ends together: a threshold of 0 and no blur iterations. The middle row
  // is the one with resolution 1 and variant 1.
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

// The order of the AddEffect calls is the order in which the effects are applied, and the model
// name FastBloom+Blur lists them the same way. Swapping one without the other would compare
// different pictures.
TEST_F(ImageEffectsOnGLTest, TwoStackedEffectsBothShowInTheFrame) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* bloom = AddEffect<FastBloomO>("FastBloomEffect");
  bloom->fastBloomShader = ManagedShader("FastBloom.shader");
  auto* blur = AddEffect<BlurO>("BlurEffect");
  blur->blurShader = ManagedShader("BlurCone.shader");
  blur->iterations = 1;
  // Of the values the model works with, the test sets just the iterations. The spread of 0.6 and
  // the bloom's settings are the components' own defaults, so changing a default in a component
  // breaks this check.
  EXPECT_EQ(CheckEffect("stacked", input, "FastBloom+Blur", "iterations=1 blurSpread=0.6"), 0);
  EXPECT_EQ(log.All(), "");
}

// Three ways of not running are tried on one component, and each expects the plain Copy model. The
// steps depend on their order, because each starts from the enabled state and support flag the
// previous one left.
TEST_F(ImageEffectsOnGLTest, DisabledAndUnsupportedEffectsLeaveTheFrameUnchanged) {
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<FastBlurO>("FastBlurEffect");
  effect->blurShader = ManagedShader("FastBlur.shader");
  Native(effect)->SetEnabled(false);
  EXPECT_EQ(CheckEffect("disabled", input, "Copy", ""), 0);

  Native(effect)->SetEnabled(true);
  {
    // The capture lives in its own block, so the messages expected here are not mixed with those
    // of the missing-shader step below.
    LogCapture log;
    // A shader the device cannot run: the material is refused, the component disabled, the frame copied.
    auto* unsupported = Made(static_cast<Shader*>(ProduceObject(Shader::kStaticClassID, 0, kMemBaseObject, CreationMode::Register)));
    unsupported->Reset();
    // SetScript must fail, but the shader object remains and is assigned all the same. The effect
    // therefore holds a non-null shader, which takes it down the unsupported path and not the
    // missing one.
    EXPECT_FALSE(unsupported->SetScript(EngineString(
        "Shader \"Test/Unsupported\" { SubShader { Pass { Program \"vp\" { SubProgram \"gles \" { \"\" } } "
        "Program \"fp\" { SubProgram \"gles \" { \"\" } } } } }")));
    effect->blurShader = reinterpret_cast<OrvexEngine_Shader_o*>(W(unsupported));
    EXPECT_EQ(CheckEffect("unsupported", input, "Copy", ""), 0);
    // The component switches itself off while the frame is rendered, so the flags can be read only
    // after CheckEffect.
    EXPECT_FALSE(Native(effect)->GetEnabled());
    EXPECT_FALSE(effect->effectSupported);
    EXPECT_TRUE(log.Contains("is not supported on this platform")) << log.All();
    EXPECT_TRUE(log.Contains("has been disabled")) << log.All();
  }
  // A missing shader: a message, the component disabled, the frame copied (its support flag stays).
  {
    LogCapture log;
    effect->blurShader = nullptr;
    // The previous step left the component disabled. Without enabling it again its check would not
    // run, and the copied frame would prove nothing about the missing shader.
    Native(effect)->SetEnabled(true);
    EXPECT_EQ(CheckEffect("missing_shader", input, "Copy", ""), 0);
    EXPECT_FALSE(Native(effect)->GetEnabled());
    // This flag was false at the end of the previous step, so finding it true shows that it was
    // set again since then and that a missing shader does not clear it.
    EXPECT_TRUE(effect->effectSupported);
    EXPECT_TRUE(log.Contains("No shader is assigned")) << log.All();
  }
}

TEST_F(ImageEffectsOnGLTest, RampRemapsEachChannelThroughItsRampTexture) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  // One row per ramp texel, with red, green and blue in the columns. The red values run 0, 64,
  // 255, 128 and the other channels follow different orders, so swapped channels or reversed
  // texels would show.
  const uint8_t texels[4][3] = {{0, 255, 16}, {64, 128, 255}, {255, 0, 128}, {128, 224, 64}};
  auto* effect = AddEffect<OrvexEngine_ImageEffects_RampColorCorrectionEffect_o>("RampColorCorrectionEffect");
  effect->effectShader = ManagedShader("Ramp.shader");
  // Dividing by 255 turns the bytes into colour values that land on the same bytes in an 8-bit
  // texture. The model gets those bytes in its ramp list, so both sides start from one table.
  effect->rampTexture = reinterpret_cast<OrvexEngine_Texture_o*>(NewTexture(4, 1, [&](int x, int) {
    return OrvexEngine_Color_t{texels[x][0] / 255.0f, texels[x][1] / 255.0f, texels[x][2] / 255.0f, 1};
  }));
  std::string ramp = "ramp=";
  for (const auto& texel : texels)
    for (uint8_t value : texel) ramp += std::to_string(value) + ",";
  // The loop leaves a comma after the last number, which would read as an extra empty entry, so it
  // is dropped here.
  ramp.pop_back();
  // Script-made textures are sampled nearest until texture sampler settings reach the device.
  EXPECT_EQ(CheckEffect("ramp", input, "Ramp", ramp + " filter=point"), 0);
  EXPECT_EQ(log.All(), "");
}

TEST_F(ImageEffectsOnGLTest, ContrastEnhanceSharpensAgainstItsBlurredQuarterCopy) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<OrvexEngine_ImageEffects_ContrastEnhanceEffect_o>("ContrastEnhanceEffect");
  effect->blurShader = ManagedShader("SeparableBlur.shader");
  effect->compositeShader = ManagedShader("ContrastComposite.shader");
  // Each row is intensity, threshold, blurSpread. The second has a threshold above zero, and the
  // third has a spread of 0, so the blur taps fall together.
  const float cases[][3] = {{0.5f, 0.0f, 1.0f}, {1.0f, 0.1f, 0.5f}, {0.5f, 0.0f, 0.0f}};
  for (const auto& c : cases) {
    effect->intensity = c[0];
    effect->threshold = c[1];
    effect->blurSpread = c[2];
    char params[96];
    std::snprintf(params, sizeof(params), "intensity=%g threshold=%g blurSpread=%g", c[0], c[1], c[2]);
    // The three rows share one name, so params in the failure message is what tells them apart.
    EXPECT_EQ(CheckEffect("contrast_enhance", input, "ContrastEnhance", params), 0) << params;
  }
  EXPECT_EQ(log.All(), "");
}

TEST_F(ImageEffectsOnGLTest, LegacyGlowAddsItsTintedConeBlurAndStoresItsClampedSettings) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<OrvexEngine_ImageEffects_LegacyGlowEffect_o>("LegacyGlowEffect");
  effect->downsampleShader = ManagedShader("GlowDownsample.shader");
  effect->blurShader = ManagedShader("GlowBlur.shader");
  effect->compositeShader = ManagedShader("GlowComposite.shader");
  // The first four fields are written to the component before the frame. The stored ones are what
  // it must hold afterwards.
  struct Case {
    float intensity;
    int iterations;
    float spread;
    OrvexEngine_Color_t tint;
    float storedIntensity;
    int storedIterations;
    float storedSpread;
  };
  // The second row goes over two limits: intensity 12 becomes 10 and 40 iterations become 30. The
  // third goes under one: a spread of 0.2 becomes 0.5. The other two rows lie within the limits
  // and must come back unchanged.
  const Case cases[] = {{1.5f, 3, 0.7f, {1, 1, 1, 1}, 1.5f, 3, 0.7f},
                        {12.0f, 40, 1.0f, {1, 0.5f, 0.25f, 0.5f}, 10.0f, 30, 1.0f},
                        {0.5f, 2, 0.2f, {1, 1, 1, 1}, 0.5f, 2, 0.5f},
                        {1.5f, 3, 0.7f, {1, 1, 1, 0}, 1.5f, 3, 0.7f}};
  for (const Case& c : cases) {
    effect->glowIntensity = c.intensity;
    effect->blurIterations = c.iterations;
    effect->blurSpread = c.spread;
    effect->glowTint = c.tint;
    char params[160];
    // The model is given the values as requested, not as stored. For the second row it reads 12
    // and 40 and has to apply the limits itself.
    std::snprintf(params, sizeof(params), "glowIntensity=%g blurIterations=%d blurSpread=%g glowTint=%g,%g,%g,%g", c.intensity,
                  c.iterations, c.spread, c.tint.r, c.tint.g, c.tint.b, c.tint.a);
    // A tint of alpha 0 (the default) adds no glow at all.
    EXPECT_EQ(CheckEffect("legacy_glow", input, c.tint.a == 0 ? "Copy" : "LegacyGlow", params), 0) << params;
    // Exact comparison of floats works here because a setting is either passed through untouched
    // or replaced by the limit itself. The stored values exist only after a frame has run, hence
    // the order after CheckEffect.
    EXPECT_EQ(effect->glowIntensity, c.storedIntensity) << params;
    EXPECT_EQ(effect->blurIterations, c.storedIterations) << params;
    EXPECT_EQ(effect->blurSpread, c.storedSpread) << params;
  }
  EXPECT_EQ(log.All(), "");
}

TEST_F(ImageEffectsOnGLTest, LookupStartsFromTheIdentityAndConvertsOnlyValidStrips) {
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<OrvexEngine_ImageEffects_LookupColorCorrectionEffect_o>("LookupColorCorrectionEffect");
  effect->lookupShader = ManagedShader("Lookup3D.shader");
  // (Its lookup is sampled at the nearest texel: script-made textures' sampler settings reach no device yet.)
  {
    // The log is captured per block, since the narrow strip further down is meant to produce a
    // message.
    LogCapture log;
    EXPECT_EQ(CheckEffect("lookup_identity", input, "Lookup", "lookup=identity filter=point"), 0);
    // No lookup was converted up to this point, so the texture found here is the identity one the
    // effect made for itself.
    ASSERT_NE(effect->lookupTexture3D, nullptr);
    EXPECT_EQ(log.All(), "");
  }
  // A 256 x 16 strip whose red runs backwards: blue slice k in columns 16k.., red the column within it,
  // green the row counted from the top.
  auto* strip = NewTexture(256, 16, [](int x, int y) {
    // For example, x = 35 and y = 12 lies in slice 35 / 16 = 2 at column 35 % 16 = 3. That gives
    // red 1 - 3/15 = 0.8, green 3/15 = 0.2 and blue 2/15. The integer division and remainder are
    // intended.
    return OrvexEngine_Color_t{1.0f - (x % 16) / 15.0f, (15 - y) / 15.0f, (x / 16) / 15.0f, 1};
  });
  OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ConvertLookup(effect, strip, ScriptingStringNew("inverted red"), nullptr);
  EXPECT_STREQ(ScriptingStringToStdString(effect->lookupSourceName).c_str(), "inverted red");
  EXPECT_EQ(CheckEffect("lookup_inverted", input, "Lookup", "lookup=invert-red filter=point"), 0);
  {
    LogCapture log;
    // This strip is one row short of the valid 256 x 16. Its black texels would turn the whole
    // frame black if it were converted anyway.
    auto* narrow = NewTexture(256, 15, [](int, int) { return OrvexEngine_Color_t{0, 0, 0, 1}; });
    auto* kept = effect->lookupTexture3D;
    OrvexEngine_ImageEffects_LookupColorCorrectionEffect_ConvertLookup(effect, narrow, ScriptingStringNew("narrow"), nullptr);
    EXPECT_TRUE(log.Contains("is not a valid strip lookup")) << log.All();
    EXPECT_EQ(effect->lookupTexture3D, kept);
    // A refused strip clears the source name but leaves the lookup texture in place. The name is
    // therefore empty while the inverted red still applies, as the next check shows.
    EXPECT_STREQ(ScriptingStringToStdString(effect->lookupSourceName).c_str(), "");
    EXPECT_EQ(CheckEffect("lookup_kept", input, "Lookup", "lookup=invert-red filter=point"), 0);
  }
}

TEST_F(ImageEffectsOnGLTest, CreaseShadingDarkensWhereTheDepthStandsBeforeItsBlurredCopy) {
  LogCapture log;
  // Two flat quads in front of the others that also cast: only objects with a caster pass reach the depth
  // texture.
  std::string caster = Program("vec4(0.0)");
  // Six is the length of "Pass {", so the tag lands just inside the opening brace of the pass. The
  // text returned by Program has to keep that exact spelling for the search to find it.
  caster.insert(caster.find("Pass {") + 6, " Tags { \"LightMode\" = \"ShadowCaster\" }");
  // The subshader gets two passes: the first draws the tint, the second is the tagged caster.
  // Without the second, the quads would be visible but missing from the depth texture.
  Shader* casting = ShaderOf("Shader \"Test/TintedCaster\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } SubShader { " +
                             Program("_Color") + caster + "} }");
  FastPropertyName color;
  color.Init("_Color");
  Orvex::Material* light = Made(Orvex::Material::CreateMaterial(casting, 0));
  light->SetColor(color.index, ColorRGBAf(0.9f, 0.9f, 0.9f, 1));
  Orvex::Material* green = Made(Orvex::Material::CreateMaterial(casting, 0));
  green->SetColor(color.index, ColorRGBAf(0.5f, 1, 0.5f, 1));
  // The corners and the distance are repeated as text in scene below, from which the model works
  // out its depth. Both places have to change together, and so do the near and far planes.
  AddQuad(Quad(-0.5f, -0.375f, 0.25f, 0.375f), light, 3);
  AddQuad(Quad(0.0f, 0.125f, 0.75f, 0.875f), green, 4.5f);
  camera->SetNear(0.3f);
  camera->SetFar(10);
  // Read after the quads are added and the planes are set, so that the reference shows the same
  // scene that the effect will work on.
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<OrvexEngine_ImageEffects_CreaseShadingEffect_o>("CreaseShadingEffect");
  effect->blurShader = ManagedShader("SeparableBlur.shader");
  effect->depthFetchShader = ManagedShader("CreaseDepthFetch.shader");
  effect->creaseApplyShader = ManagedShader("CreaseApply.shader");
  // Its first check asks the camera for the depth texture, after the camera has drawn that frame.
  Frame();
  // Just the lowest bit is tested, so other depth modes the camera may have set do not matter.
  EXPECT_EQ(camera->GetDepthTextureMode() & 1, 1);
  const std::string scene = "near=0.3 far=10 quads=-0.5:-0.375:0.25:0.375:3,0:0.125:0.75:0.875:4.5";
  // The rows are intensity, softness, spread. Softness is a whole number kept in a float array and
  // cast back where it is used. The last row has softness 0, the case without blur rounds.
  const float cases[][3] = {{0.5f, 1, 1.0f}, {2.0f, 2, 4.0f}, {2.0f, 0, 1.0f}};
  for (const auto& c : cases) {
    effect->intensity = c[0];
    effect->softness = static_cast<int>(c[1]);
    effect->spread = c[2];
    char params[96];
    std::snprintf(params, sizeof(params), "intensity=%g softness=%d spread=%g", c[0], static_cast<int>(c[1]), c[2]);
    EXPECT_EQ(CheckEffect("crease_" + std::to_string(static_cast<int>(c[1])), input, "CreaseShading", scene + " " + params), 0) << params;
  }
  // "rror" matches both "Error" and "error". Unlike the tests that demand an empty log, this one
  // lets other messages pass.
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

// A straight-line curve from a at 0 to b at 1.
OrvexEngine_AnimationCurve_o* Line(float a, float b) {
  TravikArray* keys = ScriptingArrayNew(Class("OrvexEngine", "Keyframe"), sizeof(OrvexEngine_Keyframe_t), 2);
  auto* slots = static_cast<OrvexEngine_Keyframe_t*>(ScriptingArrayElementAddress(keys, 0, sizeof(OrvexEngine_Keyframe_t)));
  // Each key is time, value, incoming and outgoing tangent. Both tangents equal the slope b - a,
  // as the keys lie one unit apart, which makes the cubic between them a straight line. Line(0.25,
  // 0.75) has slope 0.5 and gives 0.5 halfway.
  slots[0] = {0, a, b - a, b - a};
  slots[1] = {1, b, b - a, b - a};
  auto* curve = reinterpret_cast<OrvexEngine_AnimationCurve_o*>(ScriptingObjectNew(Class("OrvexEngine", "AnimationCurve")));
  OrvexEngine_AnimationCurve_ctor(curve, keys, nullptr);
  return curve;
}

TEST_F(ImageEffectsOnGLTest, CurvesRemapTheChannelsThroughTheirBakedLookupsThenSaturationAndTheSelectiveColour) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_o>("CurvesColorCorrectionEffect");
  effect->curvesShader = ManagedShader("CurvesSimple.shader");
  effect->depthCurvesShader = ManagedShader("CurvesDepth.shader");
  effect->selectiveShader = ManagedShader("CurvesSelective.shader");
  // The straight default curves change nothing but the saturation.
  effect->saturation = 0.5f;
  EXPECT_EQ(CheckEffect("curves_default", input, "Curves", "saturation=0.5"), 0);
  // Edited curves show only once the textures are rebuilt.
  effect->redCurve = Line(1, 0);
  effect->blueCurve = Line(0.25f, 0.75f);
  // The expected parameters are still those of the default curves, although two curves were
  // replaced. This pins down that assigning a curve does not rebuild its lookup.
  EXPECT_EQ(CheckEffect("curves_stale", input, "Curves", "saturation=0.5"), 0);
  // Bakes the new curves into the lookups. Without this call, the next check would still see the
  // straight ones.
  OrvexEngine_ImageEffects_CurvesColorCorrectionEffect_UpdateTextures(effect, nullptr);
  effect->saturation = 1.25f;
  EXPECT_EQ(CheckEffect("curves_edited", input, "Curves", "red=1,0 blue=0.25,0.75 saturation=1.25"), 0);
  // The selective pass replaces the colour the curves made of the background, (1, 0, 0.375) after them.
  effect->saturation = 1.0f;
  effect->selectiveCorrection = true;
  // A background blue of 0.25 passes through the blue curve as 0.25 + 0.5 * 0.25 = 0.375, which an
  // 8-bit target holds as 96 of 255. The source colour uses that rounded value, and the model gets
  // it as 0.376.
  effect->selectiveFromColor = OrvexEngine_Color_t{1, 0, 96 / 255.0f, 1};
  effect->selectiveToColor = OrvexEngine_Color_t{0, 1, 0, 1};
  EXPECT_EQ(CheckEffect("curves_selective", input, "Curves", "red=1,0 blue=0.25,0.75 from=1,0,0.376 to=0,1,0"), 0);
  EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
  EXPECT_EQ(log.All(), "");
}

TEST_F(ImageEffectsOnGLTest, ContrastStretchAdaptsItsRangeFrameByFrameAtTheLeastRate) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<OrvexEngine_ImageEffects_ContrastStretchEffect_o>("ContrastStretchEffect");
  effect->luminanceShader = ManagedShader("StretchLuminance.shader");
  effect->reduceShader = ManagedShader("StretchReduce.shader");
  effect->adaptShader = ManagedShader("StretchAdapt.shader");
  effect->applyShader = ManagedShader("StretchApply.shader");
  // The adaptation starts from black (new render textures hold nothing defined).
  auto** slots = static_cast<OrvexEngine_RenderTexture_o**>(ScriptingArrayElementAddress(effect->adaptTextures, 0, sizeof(void*)));
  for (int i = 0; i < 2; ++i) {
    // The loop takes the native texture behind each slot, so an empty slot has to end the test
    // before it is used.
    ASSERT_NE(slots[i], nullptr);
    // ClearTo acts on the active target, so each slot has to be made active before it is cleared.
    // The reset after the loop keeps later drawing out of the second slot.
    RenderTexture::SetActive(static_cast<RenderTexture*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(slots[i]))), 0, -1, 0);
    ClearTo(0, 0, 0);
  }
  RenderTexture::SetActive(nullptr, 0, -1, 0);
  // No frame time here: the rate is its floor, 0.01 a frame. The slots alternate.
  for (int frame = 1; frame <= 3; ++frame) {
    // Each check advances the adaptation by one frame, and the model is told the running total. An
    // extra Frame() anywhere in this test would put the two out of step.
    EXPECT_EQ(CheckEffect("contrast_stretch_" + std::to_string(frame), input, "ContrastStretch", "frames=" + std::to_string(frame)), 0)
        << frame;
    // The index runs 1, 0, 1 over the three frames, so a frame reads the slot that the one before
    // it wrote.
    EXPECT_EQ(effect->currentAdaptIndex, frame % 2);
  }
  // The limits are changed after three adapted frames, so the check that follows is the fourth
  // frame, not a fresh start.
  effect->limitMinimum = 0.0f;
  effect->limitMaximum = 0.9f;
  // New limits hold from the next frame on (the range then sits at them whichever way it came).
  EXPECT_EQ(CheckEffect("contrast_stretch_limits", input, "ContrastStretch", "frames=4 limitMinimum=0 limitMaximum=0.9"), 0);
  EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
  EXPECT_EQ(log.All(), "");
}

// iterations is what the test writes and storedIterations what the component must hold after a
// frame. The table shows a range of 1 to 10: 0 becomes 1 and 25 becomes 10.
struct BloomCase {
  int quality, iterations, storedIterations, blendMode, hdrMode;
  float spread, intensity, threshold;
};

TEST_F(ImageEffectsOnGLTest, BloomBlursItsThresholdedQuarterAndCompositesIt) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<OrvexEngine_ImageEffects_BloomEffect_o>("BloomEffect");
  effect->screenBlendShader = ManagedShader("BloomScreenBlend.shader");
  effect->lensFlareShader = ManagedShader("BloomLensFlare.shader");
  effect->blurFlareShader = ManagedShader("BloomBlurFlares.shader");
  effect->brightPassShader = ManagedShader("BloomBrightPass.shader");
  // (Ten 8-bit blur iterations round their faint tails past 2/255; the clamped ten run in half floats.)
  const BloomCase cases[] = {{1, 2, 2, 1, 0, 2.5f, 0.5f, 0.5f}, {0, 0, 1, 0, 2, 4.0f, 1.0f, 0.3f}, {1, 3, 3, 1, 2, 1.0f, 0.75f, 0.45f},
                             {1, 25, 10, 0, 1, 2.5f, 0.8f, 0.4f}};
  for (const BloomCase& c : cases) {
    effect->quality = c.quality;
    effect->bloomBlurIterations = c.iterations;
    effect->screenBlendMode = c.blendMode;
    effect->hdrMode = c.hdrMode;
    effect->blurSpread = c.spread;
    effect->bloomIntensity = c.intensity;
    effect->bloomThreshold = c.threshold;
    // This colour is the same for all rows and is repeated as fixed text in the parameters, so the
    // two have to be changed together.
    effect->bloomThresholdColor = OrvexEngine_Color_t{1, 0.8f, 1, 1};
    char params[224];
    std::snprintf(params, sizeof(params),
                  "quality=%d bloomBlurIterations=%d screenBlendMode=%d blurSpread=%g bloomIntensity=%g bloomThreshold=%g "
                  "bloomThresholdColor=1,0.8,1,1 hdr=%d",
                  c.quality, c.iterations, c.blendMode, c.spread, c.intensity, c.threshold, c.hdrMode == 1 ? 1 : 0);
    EXPECT_EQ(CheckEffect("bloom_" + std::to_string(c.iterations) + "_" + std::to_string(c.hdrMode), input, "Bloom", params), 0) << params;
    EXPECT_EQ(effect->bloomBlurIterations, c.storedIterations) << params;
    // Automatic HDR needs an HDR source, which no camera gives yet; mode 2 is off.
    EXPECT_EQ(effect->useHdr, c.hdrMode == 1) << params;
  }
  // Flares, ghosts and streaks, add to the bloom (a frame unlike the one without) and hand back every
  // temporary.
  effect->hdrMode = 0;
  // The mode and quality are fixed before the plain frame is read, so the flare settings are the
  // only difference between it and the frames below.
  effect->quality = 1;
  const std::vector<uint8_t> plain = Frame();
  effect->lensFlareIntensity = 1.0f;
  effect->lensFlareThreshold = 0.1f;
  for (int mode : {0, 1, 2}) {
    effect->lensFlareMode = mode;
    // Flares are not compared with the model. The test asks only that at least one byte differs
    // from the plain bloom, and that the temporaries come back.
    EXPECT_NE(Frame(), plain) << mode;
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u) << mode;
  }
  EXPECT_EQ(log.All(), "");
}

TEST_F(ImageEffectsOnGLTest, BloomOfAnOddSizedFrameWorksOnQuartersRoundedDown) {
  LogCapture log;
  auto* target = Made(static_cast<RenderTexture*>(ProduceObject(kClassIDRenderTexture, 0, kMemTexture, CreationMode::Register)));
  // Neither side divides evenly: 1023 / 4 = 255.75 and 767 / 4 = 191.75, which rounded down give
  // 255 x 191. Rounding to the nearest would give 256 x 192 and be counted as another small size.
  target->SetWidth(1023);
  target->SetHeight(767);
  ASSERT_TRUE(target->Create());
  camera->SetTargetTexture(target);
  auto* effect = AddEffect<OrvexEngine_ImageEffects_BloomEffect_o>("BloomEffect");
  effect->screenBlendShader = ManagedShader("BloomScreenBlend.shader");
  effect->lensFlareShader = ManagedShader("BloomLensFlare.shader");
  effect->blurFlareShader = ManagedShader("BloomBlurFlares.shader");
  effect->brightPassShader = ManagedShader("BloomBrightPass.shader");
  camera->RenderOnDemand(Camera::kRenderSetTarget, nullptr, "");
  // Its temporaries are back in the pool: quarters of 255 x 191 and halves of 511 x 383.
  dynamic_array<Object*> textures(kMemTempAlloc);
  // The search covers all render textures alive at this point, not just the pool's. Pooled ones
  // still exist after release, which is why they can be measured after the frame.
  Object::FindObjectsOfType(kClassIDRenderTexture, textures, false);
  int quarters = 0, halves = 0, otherSmall = 0;
  for (Object* object : textures) {
    auto* texture = static_cast<RenderTexture*>(object);
    if (texture == target) continue;
    // Textures at least as wide as the target are left uncounted. A narrower one that is neither a
    // quarter nor a half ends up in otherSmall, which must stay zero.
    if (texture->GetWidth() == 255 && texture->GetHeight() == 191) ++quarters;
    else if (texture->GetWidth() == 511 && texture->GetHeight() == 383) ++halves;
    else if (texture->GetWidth() < 1023) ++otherSmall;
  }
  EXPECT_GT(quarters, 0);
  EXPECT_GT(halves, 0);
  EXPECT_EQ(otherSmall, 0);
  EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
  camera->SetTargetTexture(nullptr);
  EXPECT_EQ(log.All(), "");
}

TEST_F(ImageEffectsOnGLTest, AntialiasingRendersTheSelectedModeAndCopiesForAnyOther) {
  LogCapture log;
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<OrvexEngine_ImageEffects_AntialiasingEffect_o>("AntialiasingEffect");
  // The position in this array is the mode number, which also picks the shader file in the loop
  // below. The entries must stay in mode order.
  OrvexEngine_Shader_o** shaders[7] = {&effect->mode0Shader, &effect->mode1Shader, &effect->mode2Shader, &effect->mode3Shader,
                                       &effect->mode4Shader, &effect->mode5Shader, &effect->mode6Shader};
  for (int mode = 0; mode < 7; ++mode) *shaders[mode] = ManagedShader(("Antialiasing" + std::to_string(mode) + ".shader").c_str());
  struct Case {
    int mode;
    bool secondPass, thirdPass;
    const char* params;
  };
  // The flags are tried with the modes that use them, 4 and 6, once off and once on. paramA,
  // paramB and paramC are not set on the component, so the numbers here have to agree with its
  // defaults.
  const Case cases[] = {{0, false, false, ""},
                        {1, false, false, "paramA=0.05 paramB=0.2 paramC=4"},
                        {2, false, false, ""},
                        {3, false, false, ""},
                        {4, false, false, "paramA=0.2 paramB=18"},
                        {4, true, false, "paramA=0.2 paramB=18 secondPass=1"},
                        {5, false, false, ""},
                        {6, false, false, ""},
                        {6, false, true, "thirdPass=1"}};
  for (const Case& c : cases) {
    effect->antialiasingMode = c.mode;
    effect->mode4UseSecondPass = c.secondPass;
    effect->mode6UseThirdPass = c.thirdPass;
    const std::string params = "mode=" + std::to_string(c.mode) + " " + c.params;
    // The suffixes b and c keep the runs with the extra pass apart from the plain runs of the same
    // mode: 4 and 4b, 6 and 6c.
    const std::string name = "antialiasing_" + std::to_string(c.mode) + (c.secondPass ? "b" : "") + (c.thirdPass ? "c" : "");
    EXPECT_EQ(CheckEffect(name, input, "Antialiasing", params), 0) << params;
    EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u) << params;
  }
  // Modes out of range copy the frame and say nothing.
  for (int mode : {7, -1}) {
    effect->antialiasingMode = mode;
    EXPECT_EQ(CheckEffect("antialiasing_out_of_range", input, "Copy", ""), 0) << mode;
  }
  // Checked before the shaders are taken away, because from there on messages are expected.
  EXPECT_EQ(log.All(), "");
  // A missing shader of the selected mode is reported on every check and the frame is copied.
  effect->antialiasingMode = 3;
  effect->mode3Shader = nullptr;
  {
    LogCapture missing;
    EXPECT_EQ(CheckEffect("antialiasing_missing", input, "Copy", ""), 0);
    EXPECT_TRUE(missing.Contains("No shader is assigned")) << missing.All();
    // Losing the selected mode's shader leaves the component enabled, so it can recover once the
    // shader is assigned again. Mode 5 below behaves differently.
    EXPECT_TRUE(Native(effect)->GetEnabled());
  }
  // Without the fifth mode's shader the whole effect stands down, whatever the mode.
  effect->mode3Shader = ManagedShader("Antialiasing3.shader");
  // Mode 3 stays selected and has its shader back, so the missing mode 5 shader is the only
  // possible reason for the effect to stop.
  effect->mode5Shader = nullptr;
  {
    LogCapture disabled;
    EXPECT_EQ(CheckEffect("antialiasing_no_mode5", input, "Copy", ""), 0);
    EXPECT_FALSE(Native(effect)->GetEnabled());
    EXPECT_TRUE(disabled.Contains("has been disabled")) << disabled.All();
  }
}

TEST_F(ImageEffectsOnGLTest, DepthOfFieldBlursByTheCircleOfConfusionAndChoosesItsPassesBySampleCount) {
  LogCapture log;
  std::string caster = Program("vec4(0.0)");
  // The tag goes right behind the brace of "Pass {", six characters long, and makes this the pass
  // that writes the quads into the depth texture.
  caster.insert(caster.find("Pass {") + 6, " Tags { \"LightMode\" = \"ShadowCaster\" }");
  Shader* casting = ShaderOf("Shader \"Test/TintedCaster\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } SubShader { " +
                             Program("_Color") + caster + "} }");
  FastPropertyName color;
  color.Init("_Color");
  Orvex::Material* light = Made(Orvex::Material::CreateMaterial(casting, 0));
  light->SetColor(color.index, ColorRGBAf(0.9f, 0.9f, 0.9f, 1));
  Orvex::Material* green = Made(Orvex::Material::CreateMaterial(casting, 0));
  green->SetColor(color.index, ColorRGBAf(0.25f, 1, 0.5f, 1));
  AddQuad(Quad(-0.5f, -0.375f, 0.25f, 0.375f), light, 3);
  AddQuad(Quad(0.0f, 0.125f, 0.75f, 0.875f), green, 4.5f);
  camera->SetNear(0.3f);
  camera->SetFar(10);
  const std::vector<uint8_t> input = Frame();
  auto* effect = AddEffect<OrvexEngine_ImageEffects_LensDepthOfFieldEffect_o>("LensDepthOfFieldEffect");
  effect->dofShader = ManagedShader("LensDepthOfField.shader");
  // These three settings are repeated as text in scene, as are the quads and the planes, so a
  // change here needs the same change there.
  effect->focalLength = 3.0f;
  effect->aperture = 0.8f;
  effect->maxBlurSize = 2.0f;
  Frame();  // the first check asks for the depth texture after that frame was drawn
  const std::string scene = "near=0.3 far=10 quads=-0.5:-0.375:0.25:0.375:3,0:0.125:0.75:0.875:4.5 focalLength=3 aperture=0.8 "
                            "maxBlurSize=2";
  // The sample count selects which passes run, so the loop goes through 0, 1 and 2 with the same
  // lens settings.
  for (int samples : {0, 1, 2}) {
    effect->blurSampleCount = samples;
    const std::string params = scene + " blurSampleCount=" + std::to_string(samples);
    EXPECT_EQ(CheckEffect("depth_of_field_" + std::to_string(samples), input, "DepthOfField", params), 0) << params;
  }
  // Out-of-range settings are stored back clamped.
  effect->focalSize = 3.0f;
  effect->aperture = -1.0f;
  effect->maxBlurSize = 0.0f;
  // The limits are applied while a frame is rendered, so one is needed before the settings are
  // read. Its picture is not compared.
  Frame();
  // The three settings cross different limits: 3 comes down to 2, -1 comes up to 0 and a blur size
  // of 0 comes up to 0.1. The limit itself is stored, so exact comparison holds.
  EXPECT_EQ(effect->focalSize, 2.0f);
  EXPECT_EQ(effect->aperture, 0.0f);
  EXPECT_EQ(effect->maxBlurSize, 0.1f);
  EXPECT_EQ(GetTempRenderTexturePool()->GetInUseCount(), 0u);
  EXPECT_EQ(log.All().find("rror"), std::string::npos) << log.All();
}

}  // namespace
