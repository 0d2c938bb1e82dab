// Runtime shaders on an OpenGL ES 3 recording device: construction from shader texts with programs from
// sub-program data, the post-load choices, render state with its clamps, variant selection with failing
// programs, and the shader system's built-in time values.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "Common/BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Runtime/Shaders/Runtime/ShaderGlobals.h"
#include "Runtime/Shaders/Runtime/SubProgramData.h"
#include "Shaders/PythonMurmur2A.h"
#include "Shaders/Runtime/RuntimeShaderTestSupport.h"
#include "Shaders/ShaderParserTestSupport.h"
#include "Shaders/ShaderTestSupport.h"

using namespace Shadeform;
using namespace runtime_shader_tests;
using Entry = SubProgramWriter::Entry;

namespace {

// A vertex and a fragment program that every test device can make.
std::vector<std::vector<uint8_t>> BasicEntries() {
  // The order of the entries is a contract: PassText names its programs by position, so the vertex
  // program must stay at index 0 and the fragment program at index 1. A binding pairs a source
  // channel with a shader input, here channel 0 with input 0.
  Entry vertex;
  vertex.code = "vertex";
  vertex.bindings = {{0, 0}};
  Entry fragment;
  fragment.code = "fragment";
  return {SubProgramWriter::Encode(vertex), SubProgramWriter::Encode(fragment)};
}

// An empty light mode leaves out the whole Tags block, so the pass has no LightMode tag at all
// rather than an empty one. The extra text lands between the tags and the programs, where state
// commands and a Name are both valid.
std::string PassText(const std::string& lightMode, const std::string& extra = "") {
  std::string tags = lightMode.empty() ? "" : "Tags { \"LightMode\" = \"" + lightMode + "\" } ";
  return "Pass { " + tags + extra +
         " Program \"vp\" { SubProgram \"gles3 \" { GpuProgramIndex 0 \"\" } }"
         " Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 1 \"\" } } }";
}

// The name is fixed because the expected messages in the tests below quote 'Test/Shader'.
std::string ShaderText(const std::string& body, const std::string& properties = "") {
  return "Shader \"Test/Shader\" { Properties { " + properties + " } " + body + " }";
}

// The members are constructed before SetUp runs, so the shader system restarts with the recording
// device already in place. Destruction runs the other way: the host goes before the device scope,
// and shaders local to a test go before both.
class RuntimeShaderTest : public ::testing::Test {
 protected:
  void SetUp() override { shader_tests::RestartShaderSystem(); }
  Gles3Scope gles;
  TestShaderHost host{BasicEntries()};
};

// ---- start-up and time values ----

TEST(ShaderGlobals, TimeValuesFollowTheTimeAndClampTheDeltas) {
  // The delta is held between 0.005 and 0.2: 0.001 is raised, 1.0 is lowered and 0.05 passes
  // through unchanged.
  struct Case {
    float delta;
    float expectedDelta;
  } cases[] = {{0.001f, 0.005f}, {1.0f, 0.2f}, {0.05f, 0.05f}};
  Gles3Scope gles;
  for (const Case& c : cases) {
    // The lambdas below capture nothing, so the delta has to sit in static storage for them to
    // read it. It is assigned on a separate line because a static initializer would run for the
    // first case alone.
    static float s_Delta;
    s_Delta = c.delta;
    SetShaderTimeSource({[] { return 40.0; }, [] { return s_Delta; }, [] { return s_Delta; }});
    // Passing -1 takes the time from the installed source, 40 seconds here, while the explicit 1.5
    // further down is used as it is.
    SetShaderTimeValues(-1);
    const Vector4f* v = gles.device.GetBuiltinParamValues().vectors;
    // Vector 70 carries the time in four scales: 40 / 20 = 2, then 40, 2 * 40 = 80 and 3 * 40 =
    // 120.
    EXPECT_EQ(v[70].x, 2.0f);
    EXPECT_EQ(v[70].y, 40.0f);
    EXPECT_EQ(v[70].z, 80.0f);
    EXPECT_EQ(v[70].w, 120.0f);
    // The time is wrapped at pi here, while the sine uses the plain time and the cosine an eighth
    // of it, 40 / 8 = 5.
    EXPECT_FLOAT_EQ(v[73].x, std::fmod(40.0f, 3.1415927f));
    EXPECT_FLOAT_EQ(v[71].w, std::sin(40.0f));
    EXPECT_FLOAT_EQ(v[72].x, std::cos(5.0f));
    // x holds the clamped delta and y its reciprocal, so the lower limit also bounds the
    // reciprocal: a delta of 0.001 gives 1 / 0.005 = 200, not 1000.
    EXPECT_FLOAT_EQ(v[74].x, c.expectedDelta) << c.delta;
    EXPECT_FLOAT_EQ(v[74].y, 1 / c.expectedDelta) << c.delta;
  }
  // The source is shared state that outlives this test's device, so it is cleared here; the last
  // checks also need it to be empty.
  SetShaderTimeSource({});
  // An explicit time needs no source; without one both deltas take their minimum.
  SetShaderTimeValues(1.5f);
  EXPECT_EQ(gles.device.GetBuiltinParamValues().vectors[70].y, 1.5f);
  // w is the reciprocal of the second delta. With no source that delta sits at its minimum, and 1
  // / 0.005 = 200.
  EXPECT_FLOAT_EQ(gles.device.GetBuiltinParamValues().vectors[74].w, 200.0f);
}

TEST(ShaderGlobals, ColourSpaceVectorsFollowTheActiveColourSpace) {
  Gles3Scope gles;
  // The pointer is taken once and read after both updates, so the test relies on the values being
  // rewritten in place.
  const Vector4f* v = gles.device.GetBuiltinParamValues().vectors;
  {
    // The inner block ends this scope before the gamma scope starts, so the two overrides do not
    // overlap.
    shader_tests::ColorSpaceScope linear(1);
    // The colour-space vectors are refreshed by the same call that sets the time. The time itself
    // plays no part in the checks, so 0 will do.
    SetShaderTimeValues(0);
    // x and w add up to one: 0.04 + 0.96.
    EXPECT_FLOAT_EQ(v[97].x, 0.04f);
    EXPECT_FLOAT_EQ(v[97].w, 0.96f);
    // The same slots hold 0.5 and 2 in gamma space below. Here 0.5 becomes its linear value
    // 0.21404114, and 2 becomes 2 to the power 2.2, about 4.594794.
    EXPECT_FLOAT_EQ(v[84].x, 0.21404114f);
    EXPECT_FLOAT_EQ(v[85].x, 4.594794f);
    EXPECT_FLOAT_EQ(v[86].y, 0.45802179f);
  }
  shader_tests::ColorSpaceScope gamma(0);
  SetShaderTimeValues(0);
  EXPECT_FLOAT_EQ(v[97].x, 0.2209163f);
  EXPECT_FLOAT_EQ(v[84].x, 0.5f);
  EXPECT_FLOAT_EQ(v[85].w, 2.0f);
  EXPECT_FLOAT_EQ(v[86].z, 0.071f);
}

TEST(ShaderGlobals, GlobalMaximumLODIsSetOnceUntilReset) {
  // The limit is global and may have been set by an earlier test, so it has to be reset before the
  // first InitGlobalMaximumLOD can be seen to do anything.
  ResetShaderGlobals();
  InitGlobalMaximumLOD();
  EXPECT_EQ(GetGlobalMaximumLOD(), kGlobalMaximumLODUnlimited);
  SetGlobalMaximumLOD(300);
  // A second initialization must not overwrite a limit that was already chosen, so 300 survives
  // it. After a reset the same call gives the unlimited value again.
  InitGlobalMaximumLOD();
  EXPECT_EQ(GetGlobalMaximumLOD(), 300);
  ResetShaderGlobals();
  InitGlobalMaximumLOD();
  EXPECT_EQ(GetGlobalMaximumLOD(), kGlobalMaximumLODUnlimited);
}

// ---- queues and state integers ----

TEST(RuntimeShaderQueue, QueueTexts) {
  // A text is a queue name in any letter case plus an optional offset: "Transparent-100" is 3000 -
  // 100 = 2900. A space before the digits counts as plus, and reading stops at the first character
  // that is not a digit, so "+12abc" adds 12. A bare number or an unknown name does not parse. In
  // the last row the offset fits in 32 bits but the sum 4000 + 2147483000 does not, so the
  // addition has to saturate too.
  struct Case {
    const char* text;
    bool parses;
    int32_t queue;
  } cases[] = {{"Geometry", true, 2000},       {"geometry+1", true, 2001},   {"Transparent-100", true, 2900},
               {"AlphaTest", true, 2450},      {"Overlay", true, 4000},      {"Geometry 5", true, 2005},
               {"Background", true, 1000},     {"GeometryX", false, 0},      {"2000", false, 0},
               {"Geometry+12abc", true, 2012},
               // Offsets past the 32-bit range saturate instead of wrapping.
               {"Geometry+99999999999", true, INT32_MAX}, {"Background-99999999999", true, INT32_MIN},
               {"Overlay+2147483000", true, INT32_MAX}};
  for (const Case& c : cases) {
    int32_t queue = 0;
    EXPECT_EQ(ParseRenderQueue(c.text, &queue), c.parses) << c.text;
    // The queue value is compared after a successful parse alone; what a failed parse leaves in
    // the output is not part of the contract tested here.
    if (c.parses) {
      EXPECT_EQ(queue, c.queue) << c.text;
    }
  }
}

// Converting a float outside the integer's range is undefined in C++, so the clamp has to come
// before the conversion. The conversion then cuts towards zero: 1.9 gives 1 and -3.7 gives -3. NaN
// gives 0 and not the lower bound, which the row starting at INT32_MIN shows.
TEST(RuntimeShaderState, FloatsBecomeStateIntegersClampedFirst) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float value;
    int32_t low, high, expected;
  } cases[] = {{7, 0, 2, 2},         {-1, 0, 2, 0},          {1.9f, 0, 2, 1},          {nan, 0, 8, 0},
               {inf, 0, 35, 35},     {-inf, 0, 35, 0},       {1e30f, 0, 15, 15},       {nan, INT32_MIN, INT32_MAX, 0},
               {1e20f, INT32_MIN, INT32_MAX, INT32_MAX},     {-1e20f, INT32_MIN, INT32_MAX, INT32_MIN},
               {-3.7f, INT32_MIN, INT32_MAX, -3}};
  for (const Case& c : cases) EXPECT_EQ(StateValueToInt(c.value, c.low, c.high), c.expected) << c.value;
}

// Property-driven state through the device descriptions, with the values that used to be undefined.
TEST_F(RuntimeShaderTest, PropertyStateValuesAreClampedInTheDeviceStates) {
  LogCapture log;
  // None of the bracketed names is declared in the Properties block. Their values come from the
  // sheets filled in the loop.
  Built built = Build(ShaderText("SubShader { " + PassText("", "Cull [_CullValue] Offset 0, [_BiasValue] BlendOp [_OpValue] Stencil { ReadMask [_ReadValue] } ColorMask [_MaskValue]") + " }"), &host);
  ASSERT_NE(built.shader, nullptr) << Messages(built.errors) << log.All();
  PassState& state = built.shader->subShaders[0]->passes[0]->state;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Cull, blend operation and colour mask are clamped to 0..2, 0..35 and 0..15, while the bias is
  // limited by the 32-bit range alone. The read mask keeps the low eight bits of the converted
  // integer: 511 gives 255, but 256 gives 0 where a clamp would give 255. For 1e30 the integer is
  // INT32_MAX, whose low byte is 255; for -1e30 it is INT32_MIN, whose low byte is 0.
  struct Case {
    float cull, op, mask, bias, readMask;
    int32_t cullOut, opOut, maskOut, biasOut, readOut;
  } cases[] = {{7, 40, 31, 3, 511, 2, 35, 15, 3, 255},
               {-1, -5, -2, -4, 256, 0, 0, 0, -4, 0},
               {nan, nan, nan, nan, nan, 0, 0, 0, 0, 0},
               {1e30f, 1e30f, 1e30f, 1e30f, 1e30f, 2, 35, 15, INT32_MAX, 255},
               {-1e30f, -1e30f, -1e30f, -1e30f, -1e30f, 0, 0, 0, INT32_MIN, 0}};
  // The key identifies a set of prepared device states. Every case takes a new one, since reusing
  // a key would return the states made from an earlier case's values.
  int32_t key = 100;
  for (const Case& c : cases) {
    ShaderPropertySheet sheet(kMemShader);
    sheet.SetFloat(shader_tests::ID("_CullValue"), false, c.cull);
    sheet.SetFloat(shader_tests::ID("_OpValue"), false, c.op);
    sheet.SetFloat(shader_tests::ID("_MaskValue"), false, c.mask);
    sheet.SetFloat(shader_tests::ID("_BiasValue"), false, c.bias);
    sheet.SetFloat(shader_tests::ID("_ReadValue"), false, c.readMask);
    // No global sheet is passed, so the values can come from the case's own sheet alone.
    const DeviceStateEntry& entry = state.GetDeviceStates(++key, &sheet, nullptr);
    EXPECT_EQ(entry.raster->sourceState.cullMode, c.cullOut) << c.cull;
    EXPECT_EQ(entry.blend->sourceState.blendOp, c.opOut) << c.op;
    EXPECT_EQ(entry.blend->sourceState.renderTargetWriteMask, c.maskOut) << c.mask;
    EXPECT_EQ(entry.raster->sourceState.depthBias, c.biasOut) << c.bias;
    EXPECT_EQ(entry.stencil->sourceState.readMask, c.readOut) << c.readMask;
  }
}

TEST_F(RuntimeShaderTest, StencilFacesFollowTheCullMode) {
  // The comparison numbers can be read off the rows: Less is 2, Equal 3, Greater 5, and 8 is the
  // default of a face that was not set. A shared Comp goes to the faces that culling leaves
  // visible, so Cull Front gives it to the back face. CompFront and CompBack reach their own faces
  // even when one is culled. Without a Stencil block the test stays disabled.
  struct Case {
    const char* commands;
    int front, back, enabled;
  } cases[] = {
      // Only the both-faces comparison with cull back: the back face keeps its default set.
      {"Cull Back Stencil { Comp Equal }", 3, 8, 1},
      {"Cull Off Stencil { Comp Equal }", 3, 3, 1},
      {"Cull Front Stencil { Comp Equal }", 8, 3, 1},
      {"Cull Back Stencil { CompFront Less CompBack Greater }", 2, 5, 1},
      {"Cull Back", 8, 8, 0},
  };
  for (const Case& c : cases) {
    Built built = Build(ShaderText("SubShader { " + PassText("", c.commands) + " }"), &host);
    ASSERT_NE(built.shader, nullptr) << c.commands << Messages(built.errors);
    // The build itself leaves a first state entry behind, so it can be read without calling
    // GetDeviceStates.
    const StencilStateDesc& s =
        built.shader->subShaders[0]->passes[0]->state.GetDeviceStateEntries()[0].stencil->sourceState;
    EXPECT_EQ(s.stencilFuncFront, c.front) << c.commands;
    EXPECT_EQ(s.stencilFuncBack, c.back) << c.commands;
    EXPECT_EQ(s.stencilEnable, c.enabled) << c.commands;
  }
}

// ---- post-load ----

TEST_F(RuntimeShaderTest, PostLoadChoosesSubShadersPerPath) {
  // The expected numbers are subshader indices, and -1 means that no subshader serves that path.
  // An Always pass serves both paths. With the maximum at 150, LOD 200 is skipped and LOD 100
  // taken. When nothing fits, as in the last row, both paths are -1 but the active index is still
  // 0.
  struct Case {
    std::string body;
    int32_t vertexLit, forward, active;
  } cases[] = {
      // A vertex-lit subshader before a forward one: the simpler path wins, forward has none.
      {"SubShader { " + PassText("Vertex") + " } SubShader { " + PassText("ForwardBase") + " }", 0, -1, 0},
      {"SubShader { " + PassText("ForwardBase") + " } SubShader { " + PassText("Vertex") + " }", 1, 0, 0},
      {"SubShader { " + PassText("Always") + " }", 0, 0, 0},
      // LOD above the shader's maximum: skipped for every path and for the active subshader.
      {"SubShader { LOD 200 " + PassText("ForwardBase") + " } SubShader { LOD 100 " + PassText("Vertex") + " }", 1,
       -1, 1},
      {"SubShader { LOD 200 " + PassText("ForwardBase") + " }", -1, -1, 0},
  };
  for (const Case& c : cases) {
    Built built = Build(ShaderText(c.body), &host);
    ASSERT_NE(built.shader, nullptr) << c.body << Messages(built.errors);
    // Setting the maximum must redo the choice made when the shader was built, since the checks
    // read the results straight afterwards. Subshaders without an LOD are not affected by the
    // value 150.
    built.shader->SetMaximumLOD(150);
    EXPECT_EQ(built.shader->groupSubShader[kPassGroupVertexLit], c.vertexLit) << c.body;
    EXPECT_EQ(built.shader->groupSubShader[kPassGroupForward], c.forward) << c.body;
    EXPECT_EQ(built.shader->activeSubShader, c.active) << c.body;
  }
}

TEST_F(RuntimeShaderTest, PostLoadReadsQueueBatchingAndLightModes) {
  // A queue text that does not parse leaves the default 2000 and logs a report. A bare "2000" ends
  // at the same number but still counts as undefined. DisableBatching maps True to 1, LODFading to
  // 2, and False or a missing tag to 0.
  struct Case {
    const char* tags;
    int32_t queue, batching;
    const char* report;
  } cases[] = {{"\"Queue\" = \"Transparent-100\"", 2900, 0, nullptr},
               {"\"Queue\" = \"GeometryX\"", 2000, 0, "Undefined Queue: 'GeometryX'"},
               {"\"Queue\" = \"2000\"", 2000, 0, "Undefined Queue: '2000'"},
               {"\"DisableBatching\" = \"True\"", 2000, 1, nullptr},
               {"\"DisableBatching\" = \"LODFading\"", 2000, 2, nullptr},
               {"\"DisableBatching\" = \"False\"", 2000, 0, nullptr}};
  for (const Case& c : cases) {
    // Each case captures its own log, so a report left by an earlier row cannot satisfy a later
    // check.
    LogCapture log;
    Built built = Build(ShaderText(std::string("SubShader { Tags { ") + c.tags + " } " + PassText("") + " }"), &host);
    ASSERT_NE(built.shader, nullptr) << c.tags;
    EXPECT_EQ(built.shader->renderQueue, c.queue) << c.tags;
    EXPECT_EQ(built.shader->disableBatching, c.batching) << c.tags;
    if (c.report != nullptr) {
      EXPECT_TRUE(log.Contains(c.report)) << log.All();
    }
  }
  LogCapture log;
  // Light modes match in any letter case. An unknown one does not remove the pass: it is reported
  // and treated as Always.
  Built built = Build(ShaderText("SubShader { " + PassText("forwardbase") + PassText("Bogus") + " }"), &host);
  ASSERT_NE(built.shader, nullptr);
  EXPECT_EQ(built.shader->subShaders[0]->passes[0]->state.lightMode, kPassLightModeForwardBase);
  EXPECT_EQ(built.shader->subShaders[0]->passes[1]->state.lightMode, kPassLightModeAlways);
  EXPECT_TRUE(log.Contains("Invalid lightMode: Bogus")) << log.All();
}

// ---- construction ----

TEST_F(RuntimeShaderTest, UnsupportedPassesAndSubShadersLeaveWithTheirMessages) {
  LogCapture log;
  // A forward pass whose blend the device lacks: the subshader loses its only pass.
  GetGraphicsCaps().hasBlendSubtract = false;
  // The second subshader has no blend command and survives, so the shader is still built and the
  // count of one shows that the first subshader is gone.
  Built dropped = Build(ShaderText("SubShader { " + PassText("ForwardBase", "BlendOp Sub") + " } SubShader { " +
                                   PassText("ForwardBase") + " }"),
                        &host);
  ASSERT_NE(dropped.shader, nullptr);
  EXPECT_EQ(dropped.shader->subShaders.size(), 1u);
  EXPECT_TRUE(log.Contains("WARNING: Shader Unsupported: 'Test/Shader' - All passes removed\n")) << log.All();
  // A vertex-lit pass takes its whole subshader with it, without that message.
  LogCapture quiet;
  // The missing blend operation from above still applies. The ForwardBase pass next to the
  // vertex-lit one is supported by itself, yet it goes too, and the surviving subshader is
  // recognised by its Always pass.
  Built whole = Build(ShaderText("SubShader { " + PassText("Vertex", "BlendOp Sub") + PassText("ForwardBase") +
                                 " } SubShader { " + PassText("Always") + " }"),
                      &host);
  ASSERT_NE(whole.shader, nullptr);
  ASSERT_EQ(whole.shader->subShaders.size(), 1u);
  EXPECT_EQ(whole.shader->subShaders[0]->passes[0]->state.lightMode, kPassLightModeAlways);
  EXPECT_FALSE(quiet.Contains("All passes removed")) << quiet.All();
  // A pass without a fragment program.
  LogCapture missing;
  // This is the only subshader, so losing its pass leaves no shader at all. The reason goes to the
  // log under the pass name, while the error list gets the general message.
  Built noFragment = Build(ShaderText("SubShader { Pass { Name \"P\" Program \"vp\" { SubProgram \"gles3 \" { "
                                      "GpuProgramIndex 0 \"\" } } } }"),
                           &host);
  EXPECT_EQ(noFragment.shader, nullptr);
  EXPECT_TRUE(missing.Contains("WARNING: Shader Unsupported: 'Test/Shader' - Pass 'P' has no fragment shader\n"))
      << missing.All();
  EXPECT_EQ(Messages(noFragment.errors),
            "warning Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)\n");
}

TEST_F(RuntimeShaderTest, ConstructionRules) {
  // A fallback to the shader's own name keeps no fallback.
  Built self = Build("Shader \"Test/Shader\" { SubShader { " + PassText("") + " } FallBack \"Test/Shader\" }", &host);
  ASSERT_NE(self.shader, nullptr);
  EXPECT_TRUE(self.shader->fallbackName.empty());
  EXPECT_EQ(Messages(self.errors), "warning can't fallback to the same shader name 'Test/Shader'\n");
  // Deferred passes are dropped in any letter case; Lighting On without a light mode gives Vertex.
  Built passes = Build(ShaderText("SubShader { " + PassText("deferred") + PassText("", "Lighting On") +
                                  PassText("ForwardAdd", "Lighting On") + " }"),
                       &host);
  ASSERT_NE(passes.shader, nullptr);
  const SubShader& sub = *passes.shader->subShaders[0];
  ASSERT_EQ(sub.passCount, 2);
  EXPECT_EQ(sub.passes[0]->state.lightMode, kPassLightModeVertex);
  EXPECT_EQ(sub.passes[1]->state.lightMode, kPassLightModeForwardAdd);
  // A subshader dropped with Fallback Off leaves no message; a shader made at run time gets its own.
  GetGraphicsCaps().hasBlendMinMax = false;
  // BlendOp Max is unsupported from here on, and a vertex-lit pass takes its subshader with it, so
  // nothing is left to draw with. FallBack Off declares that outcome acceptable, hence the empty
  // error list.
  Built off = Build("Shader \"Test/Shader\" { SubShader { " + PassText("Vertex", "BlendOp Max") + " } FallBack Off }",
                    &host);
  EXPECT_EQ(off.shader, nullptr);
  EXPECT_TRUE(off.errors.empty()) << Messages(off.errors);
  // The host now describes a shader that is not a stored asset, which selects the other wording of
  // the same failure. The text below has no FallBack line, since FallBack Off would silence the
  // message.
  host.persistent = false;
  Built runtime = Build(ShaderText("SubShader { " + PassText("Vertex", "BlendOp Max") + " }"), &host);
  EXPECT_EQ(runtime.shader, nullptr);
  EXPECT_EQ(Messages(runtime.errors),
            "warning Shader is not supported. Are you creating a fixed function shader using Material(string) "
            "constructor?\n");
}

TEST_F(RuntimeShaderTest, ShadowCasterBiasRule) {
  // A shadow caster's literal offset of exactly 1, 1 is replaced by 0, 0. Any other pair is kept,
  // and so is 1, 1 in another light mode. An offset whose slope comes from a property does not
  // match the rule even though its units are 1, because the slope is not known when the shader is
  // built.
  struct Case {
    const char* offset;
    const char* lightMode;
    float slope, units;
    // Just the difference between -1 and anything else is compared: -1 says the slope is a
    // literal, and 0 stands for some property without naming its ID.
    int32_t slopeProperty;
  } cases[] = {{"Offset 1, 1", "ShadowCaster", 0, 0, -1},
               {"Offset 1, 2", "ShadowCaster", 1, 2, -1},
               {"Offset [_F], 1", "ShadowCaster", 0, 1, 0},
               {"Offset 1, 1", "ForwardBase", 1, 1, -1}};
  for (const Case& c : cases) {
    Built built = Build(ShaderText("SubShader { " + PassText(c.lightMode, c.offset) + " }"), &host);
    ASSERT_NE(built.shader, nullptr) << c.offset;
    const PassState& state = built.shader->subShaders[0]->passes[0]->state;
    EXPECT_EQ(state.raster[kRasterSlopeDepthBias].value, c.slope) << c.offset;
    EXPECT_EQ(state.raster[kRasterDepthBias].value, c.units) << c.offset;
    EXPECT_EQ(state.raster[kRasterSlopeDepthBias].propertyID == -1, c.slopeProperty == -1) << c.offset;
  }
}

// The lookup service is a plain function without a context argument, so the shader it should hand
// out has to be reachable through a global.
RuntimeShader* gUsePassSource = nullptr;
RuntimeShader* FindUsePassSource(const char* name, dynamic_array<int32_t>*, bool, bool* found) {
  *found = std::strcmp(name, "Other/Dir") == 0;
  // An unknown name returns null with the found flag cleared, so the caller can tell it from a
  // known name that has no shader.
  return *found ? gUsePassSource : nullptr;
}

TEST_F(RuntimeShaderTest, UsePassSplitsAtTheLastSlash) {
  // Two names differ in letter case alone, so both are stored as "BASE" and one UsePass brings in
  // two passes. "Other" checks that passes with a different name stay behind.
  Built source = Build(ShaderText("SubShader { " + PassText("", "Name \"Base\"") + PassText("", "Name \"Other\"") +
                                  PassText("", "Name \"base\"") + " }"),
                       &host);
  ASSERT_NE(source.shader, nullptr);
  gUsePassSource = source.shader;
  // The source has to be set and the service installed before the loop, because UsePass is
  // resolved while a shader is being built.
  SetShaderLookupServices({&FindUsePassSource, nullptr});
  // The text is cut at the last slash: "Other/Dir/BASE" asks shader "Other/Dir" for pass "BASE".
  // Zero passes means that the use-pass subshader disappears. A missing pass or shader adds
  // nothing to the error list, but a text with no slash or with nothing before it is an error.
  struct Case {
    const char* usePass;
    int passes;
    const char* error;
  } cases[] = {{"Other/Dir/BASE", 2, nullptr},  // names are stored upper-cased: "Base" and "base"
               {"Other/Dir/Missing", 0, nullptr},
               {"Nowhere/BASE", 0, nullptr},
               {"/BASE", 0, "error UsePass: unable to separate shader/passname part in '/BASE'\n"},
               {"BASE", 0, "error UsePass: unable to separate shader/passname part in 'BASE'\n"}};
  for (const Case& c : cases) {
    Built built = Build(ShaderText(std::string("SubShader { UsePass \"") + c.usePass + "\" } SubShader { " +
                                   PassText("") + " }"),
                        &host);
    SCOPED_TRACE(c.usePass);
    ASSERT_NE(built.shader, nullptr);
    EXPECT_EQ(Messages(built.errors), c.error != nullptr ? c.error : "");
    // With the use-pass subshader dropped, the plain second subshader is all that remains, which
    // is what keeps the shader itself valid.
    if (c.passes == 0) {
      EXPECT_EQ(built.shader->subShaders.size(), 1u) << "the use-pass subshader is dropped";
      continue;
    }
    ASSERT_EQ(built.shader->subShaders[0]->passCount, c.passes);
    // The pass is shared, not copied: both shaders hold the same object, so its count is 2, one
    // reference each.
    EXPECT_EQ(built.shader->subShaders[0]->passes[0], source.shader->subShaders[0]->passes[0]);
    EXPECT_EQ(source.shader->subShaders[0]->passes[0]->refCount, 2);
  }
  SetShaderLookupServices({});
}

// Declared early because the packing test below uses the corpus programs, which are defined
// further down next to the corpus test.
std::vector<std::vector<uint8_t>> CorpusEntries();

RuntimeShader* gFallback = nullptr;
// The function has three outcomes: "Test/Fallback" is found with a shader, "Test/Unbuilt" is found
// but returns null, and any other name is not found. The last two must lead to different messages.
RuntimeShader* FindFallback(const char* name, dynamic_array<int32_t>*, bool, bool* found) {
  *found = std::strcmp(name, "Test/Fallback") == 0 || std::strcmp(name, "Test/Unbuilt") == 0;
  return std::strcmp(name, "Test/Fallback") == 0 ? gFallback : nullptr;
}

TEST_F(RuntimeShaderTest, FallbacksAppendCopiesOrSayWhyNot) {
  // The Overlay queue differs from the default 2000, so the queue checks below can tell the
  // appended subshader from the shader's own.
  Built fallback = Build(ShaderText("SubShader { Tags { \"Queue\" = \"Overlay\" } " + PassText("Vertex") + " }"), &host);
  ASSERT_NE(fallback.shader, nullptr);
  gFallback = fallback.shader;
  SetShaderLookupServices({&FindFallback, nullptr});
  LogCapture log;
  // One text tests both kinds of reference. The fallback resolves, while the dependency names a
  // shader that the service does not know; that is logged and does not stop the build.
  Built found = Build("Shader \"Test/Shader\" { SubShader { " + PassText("ForwardBase") +
                          " } FallBack \"Test/Fallback\" Dependency \"Extra\" = \"Test/Nowhere\" }",
                      &host);
  ASSERT_NE(found.shader, nullptr);
  ASSERT_EQ(found.shader->subShaders.size(), 2u);
  // The subshader is copied but the passes inside it are shared, so the same pointer must appear
  // in both shaders with a count of 2.
  Pass* shared = fallback.shader->subShaders[0]->passes[0];
  EXPECT_EQ(found.shader->subShaders[1]->passes[0], shared);
  EXPECT_EQ(shared->refCount, 2);
  EXPECT_EQ(found.shader->GetRenderQueue(1), 4000) << "the copy reads its own queue tag";
  EXPECT_EQ(found.shader->GetRenderQueue(0), 2000);
  EXPECT_TRUE(log.Contains("Shader 'Test/Shader': dependency 'Extra' shader 'Test/Nowhere' not found\n")) << log.All();
  // Both names leave the shader with just its own subshader. The wording tells them apart: "failed
  // to set" for a name that is known without a shader, "not found" for an unknown one.
  for (const char* name : {"Test/Unbuilt", "Test/Missing"}) {
    LogCapture messages;
    Built lone = Build("Shader \"Test/Shader\" { SubShader { " + PassText("") + " } FallBack \"" + name + "\" }", &host);
    ASSERT_NE(lone.shader, nullptr);
    EXPECT_EQ(lone.shader->subShaders.size(), 1u);
    const std::string expected = std::string("Shader 'Test/Shader': ") +
                                 (std::strcmp(name, "Test/Unbuilt") == 0 ? "failed to set fallback shader '"
                                                                         : "fallback shader '") +
                                 name + (std::strcmp(name, "Test/Unbuilt") == 0 ? "'\n" : "' not found\n");
    EXPECT_TRUE(messages.Contains(expected)) << messages.All();
  }
  // The fallback's passes outlive the shader that made them.
  found = Built();
  // Assigning an empty Built lets go of the shader that borrowed the pass, so the count falls from
  // 2 to 1. The remaining reference is that of the fallback shader.
  EXPECT_EQ(shared->refCount, 1);
  SetShaderLookupServices({});
}

TEST_F(RuntimeShaderTest, ProgramValuesHashFollowsTheValuesTheProgramsRead) {
  Entry vertex;
  vertex.code = "vertex";
  // The vertex program reads one four-component vector at offset 0 of a 16-byte global block. The
  // fragment program from BasicEntries reads nothing, so _Tint is the only value that may
  // influence the hash.
  vertex.constantBuffers = {{"$Globals", 16, {{"_Tint", 0, 1, 4, 0, 0}}}};
  TestShaderHost reading({SubProgramWriter::Encode(vertex), BasicEntries()[1]});
  Built built = Build(ShaderText("SubShader { " + PassText("") + " }"), &reading);
  ASSERT_NE(built.shader, nullptr);
  Pass* pass = built.shader->subShaders[0]->passes[0];
  ShaderPropertySheet material(kMemShader);
  ShaderKeywordSet none;
  material.SetVector(shader_tests::ID("_Tint"), Vector4f(1, 0, 0, 1), false);
  // This hash for red is the baseline. The next call repeats it unchanged, which shows that equal
  // values give equal hashes before any difference is tested.
  const uint32_t red = pass->ComputeProgramValuesHash(none, &material, nullptr, &reading);
  EXPECT_EQ(pass->ComputeProgramValuesHash(none, &material, nullptr, &reading), red);
  material.SetVector(shader_tests::ID("_Tint"), Vector4f(0, 1, 0, 1), false);
  EXPECT_NE(pass->ComputeProgramValuesHash(none, &material, nullptr, &reading), red);
  material.SetVector(shader_tests::ID("_Unread"), Vector4f(0, 1, 0, 1), false);
  // The tint goes back to red while _Unread stays in the sheet. If unread values were hashed too,
  // the result could not match the baseline again.
  material.SetVector(shader_tests::ID("_Tint"), Vector4f(1, 0, 0, 1), false);
  EXPECT_EQ(pass->ComputeProgramValuesHash(none, &material, nullptr, &reading), red) << "a value no program reads";
}

// What a device that takes prepared parameters receives: each filled slot's values, in slot order.
TEST_F(RuntimeShaderTest, PreparedParametersPackTheFilledSlotsInOrder) {
  TestShaderHost corpus(CorpusEntries());
  // The property gives _Color a value in the material, and both corpus programs read that name
  // from their global blocks.
  Built built = Build(ShaderText("SubShader { " + PassText("") + " }", "_Color (\"c\", Color) = (1, 0, 0, 1)"), &corpus);
  ASSERT_NE(built.shader, nullptr);
  SubProgram* programs[kShaderTypeCount];
  ShaderPassContext& context = GetDefaultPassContext();
  Pass* pass = built.shader->subShaders[0]->passes[0];
  // Selection fills the whole array, with null in the slots the pass does not use, so the loop
  // below can test every slot.
  pass->state.SelectPrograms(&corpus, pass, programs, context);
  // The sheet belongs to the caller and has to be released at the end of the test.
  ShaderPropertySheet* material = built.shader->CreatePropertySheet();
  dynamic_array<uint8_t> buffer(kMemShader), one(kMemShader);
  int32_t positions[kShaderTypeCount];
  PrepareShaderParameters(buffer, programs, material, context.properties, positions);
  // The expected result is built slot by slot as hex text and then compared with the one buffer
  // that packs all slots together.
  std::string expected;
  for (int slot = 0; slot < kShaderTypeCount; ++slot) {
    if (programs[slot] == nullptr) {
      // An empty slot has position -1 and takes up no bytes.
      EXPECT_EQ(positions[slot], -1) << slot;
      continue;
    }
    // Hex writes two characters per byte, so half the length of the text so far is the byte offset
    // where this slot must begin.
    EXPECT_EQ(positions[slot], static_cast<int32_t>(expected.size() / 2)) << slot;
    programs[slot]->GetParameters().PrepareValues(material, context.properties, one,
                                                  &gles.device.GetBuiltinParamValues());
    expected += Hex(one.data(), one.size());
  }
  // The vertex slot is the first filled one and starts the buffer. The fragment offset must be
  // above zero, or the vertex program would have contributed no bytes.
  EXPECT_EQ(positions[kShaderVertex], 0);
  EXPECT_GT(positions[kShaderFragment], 0);
  EXPECT_EQ(Hex(buffer.data(), buffer.size()), expected);
  ThreadSharedObject::Release(material, kMemMaterial);
}

// ---- programs from sub-program data ----

TEST_F(RuntimeShaderTest, DecodingChecksEveryReadAndKeepsTheChannelRefusal) {
  Entry good;
  good.code = "code";
  // Source channel 3 feeds input 4. The extra channel mask 0x2 adds channel 1, so the source mask
  // becomes 0x8 | 0x2 = 0xA.
  good.bindings = {{3, 4}};
  good.extraChannels = 0x2;
  // A parameter lists its name, offset, rows, columns, whether it is a matrix, and its data type.
  // Parameters of the first buffer become loose values and matrices, and later buffers stay
  // constant buffers of their own.
  good.constantBuffers = {{"$Globals", 64, {{"_Color", 0, 1, 4, 0, 3}, {"_M", 16, 4, 4, 1, 0}}},
                          {"Extra", 20, {{"_Other", 0, 1, 2, 0, 1}}}};
  // The number after the name is the kind: 0 is a texture, 1 a constant buffer binding, 2 a
  // buffer, and the unknown kind 9 is passed over. A texture's last word holds the dimension in
  // the low byte and the sampler index above it: 0x203 is dimension 3 with sampler 2, and
  // 0xFFFFFF03 is dimension 3 with sampler -1.
  good.resources = {{"_MainTex", 0, 2, 0xFFFFFF03}, {"_Bump", 0, 3, 0x203}, {"Extra", 1, 5, 0}, {"_Buf", 2, 1, 0},
                    {"_Unknown", 9, 0, 0}};
  const std::vector<uint8_t> bytes = SubProgramWriter::Encode(good);
  ParserSubProgram* decoded = DecodeSubProgram(bytes.data(), bytes.data() + bytes.size());
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->programType, 4);
  EXPECT_EQ(decoded->channels.source[4], 3);
  EXPECT_EQ(decoded->channels.sourceMask, (1u << 3) | 0x2u) << "the extra source channels join the mask";
  // The first buffer is the global block; the sixth parameter word is the data type.
  ASSERT_EQ(decoded->valueParams.size(), 1u);
  EXPECT_EQ(decoded->valueParams[0].type, 3);
  EXPECT_EQ(decoded->valueParams[0].count, 4);
  ASSERT_EQ(decoded->matrixParams.size(), 1u);
  EXPECT_EQ(decoded->matrixParams[0].rows, 4);
  // One buffer remains of the two in the data, because the global block has already been turned
  // into loose parameters.
  ASSERT_EQ(decoded->constantBuffers.size(), 1u);
  EXPECT_EQ(decoded->constantBuffers[0].valueParams[0].type, 1);
  ASSERT_EQ(decoded->textureParams.size(), 2u);
  EXPECT_EQ(decoded->textureParams[0].dimension, 3);
  EXPECT_EQ(decoded->textureParams[0].samplerIndex, -1);
  EXPECT_EQ(decoded->textureParams[1].samplerIndex, 2);
  EXPECT_EQ(decoded->constantBufferBindings.size(), 1u);
  EXPECT_EQ(decoded->bufferParams.size(), 1u);

  // The runtime variant: buffers rounded to 16 bytes with their binding, the device told.
  gles.device.ClearCalls();
  // Creating the sub-program collects in this list the IDs of the properties it reads.
  dynamic_array<int32_t> used(kMemShader);
  SubProgram* sub = CreateSubProgram(*decoded, &used, &host);
  ASSERT_NE(sub, nullptr);
  ASSERT_EQ(sub->GetParameters().GetConstantBuffers().size(), 1u);
  // 20 bytes round up to 32. The bind index 5 comes from the resource entry that carries the
  // buffer's name, so buffer and binding are joined by name.
  EXPECT_EQ(sub->GetParameters().GetConstantBuffers()[0].size, 32);
  EXPECT_EQ(sub->GetParameters().GetConstantBuffers()[0].bindIndex, 5);
  // The device hears about "Extra" alone; the global block is not registered as a buffer.
  EXPECT_EQ(gles.device.CountCalls("RegisterConstantBuffer"), 1);
  // A binary search needs sorted data, so this also depends on the ID list being kept in ascending
  // order.
  EXPECT_TRUE(std::binary_search(used.begin(), used.end(), shader_tests::ID("_MainTex")));
  EXPECT_EQ(sub->GetChannels().GetSourceForTarget(4), 3);
  EXPECT_EQ(sub->GetChannels().GetSourceMap(), (1u << 3) | 0x2u);
  DeleteObjectWithLabel(sub, kMemShader);
  DeleteObjectWithLabel(decoded, kMemShader);

  // Without bindings, channel 0 feeds input 0.
  Entry plain;
  // The entry has no bindings, so the default mapping must appear after creation: channel 0 to
  // input 0, and a target map with just bit 0 set.
  const std::vector<uint8_t> plainBytes = SubProgramWriter::Encode(plain);
  decoded = DecodeSubProgram(plainBytes.data(), plainBytes.data() + plainBytes.size());
  ASSERT_NE(decoded, nullptr);
  sub = CreateSubProgram(*decoded, &used, &host);
  EXPECT_EQ(sub->GetChannels().GetSourceForTarget(0), 0);
  EXPECT_EQ(sub->GetChannels().GetTargetMap(), 1u);
  DeleteObjectWithLabel(sub, kMemShader);
  DeleteObjectWithLabel(decoded, kMemShader);

  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bad> bad;
  // Seven bytes are one short of two 32-bit words, so reading the second word must be refused.
  // This entry has to stay first, because the type check below reads it as bad[0].
  bad.push_back({"seven bytes", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 7)});
  std::vector<uint8_t> magic = bytes;
  // Changing a single bit of the first byte is enough to make the magic value wrong while
  // everything after it stays valid.
  magic[0] ^= 1;
  bad.push_back({"another magic", magic});
  Entry longName = good;
  longName.keywords = {"ABC"};
  std::vector<uint8_t> cut = SubProgramWriter::Encode(longName);
  // Six words come before the keyword's length, so the cut falls at 24 + 4 + 2 = 30 bytes. "ABC"
  // is padded to four bytes, and just two of them are left.
  cut.resize(4 * 6 + 4 + 2);  // the keyword's length word, then half its padded bytes
  bad.push_back({"a string padded past the end", cut});
  Entry pastTargets = good;
  pastTargets.bindings = {{0, 28}};  // one past the 28 inputs: would write past the table
  bad.push_back({"a binding past the inputs", SubProgramWriter::Encode(pastTargets)});
  Entry pastChannels = good;
  // The channels are numbered 0 to 7, so 8 is the first invalid one.
  pastChannels.bindings = {{8, 0}};
  bad.push_back({"a channel past the eight", SubProgramWriter::Encode(pastChannels)});
  for (const Bad& b : bad) {
    EXPECT_EQ(DecodeSubProgram(b.bytes.data(), b.bytes.data() + b.bytes.size()), nullptr) << b.what;
  }
  // Reading the type alone checks size and magic as well, and answers 0 when either is wrong.
  // Intact data gives its program type, 4.
  EXPECT_EQ(GetSubProgramType(bad[0].bytes.data(), bad[0].bytes.data() + 7), 0u);
  EXPECT_EQ(GetSubProgramType(magic.data(), magic.data() + magic.size()), 0u);
  EXPECT_EQ(GetSubProgramType(bytes.data(), bytes.data() + bytes.size()), 4u);
}

TEST_F(RuntimeShaderTest, MissingOrBrokenDataWarnsAndNativeShadowsAreDropped) {
  std::vector<std::vector<uint8_t>> entries = BasicEntries();
  // This becomes entry 2, which exists but is far too short to decode. Index 9 in the text points
  // past all three entries, so the two kinds of failure are reached separately.
  entries.push_back({1, 2, 3});
  TestShaderHost broken(entries);
  LogCapture log;
  const std::string text = ShaderText(
      "SubShader { Pass { Program \"vp\" { SubProgram \"gles3 \" { Keywords { \"SHADOWS_NATIVE\" } "
      "GpuProgramIndex 0 \"\" } SubProgram \"gles3 \" { GpuProgramIndex 9 \"\" } SubProgram \"gles3 \" { "
      "GpuProgramIndex 2 \"\" } } Program \"fp\" { SubProgram \"gles3 \" { GpuProgramIndex 1 \"\" } } } }");
  Built built = Build(text, &broken);
  // This message belongs to the absent index 9, and the next one to entry 2, which is there but
  // cannot be decoded.
  EXPECT_TRUE(log.Contains("Failed to find expected binary shader data in 'Test/Shader'.")) << log.All();
  EXPECT_TRUE(log.Contains("Failed to load GpuProgram from binary shader data in 'Test/Shader'.")) << log.All();
  ASSERT_NE(built.shader, nullptr);
  const Program* vertex = built.shader->subShaders[0]->passes[0]->state.GetProgram(kShaderVertex);
  ASSERT_NE(vertex, nullptr);
  // The native-shadow variant is gone; the two others fell back to the text's (empty) code.
  for (const ShaderKeywordSet& set : vertex->GetKeywordSets()) EXPECT_FALSE(set.IsEnabled(11));
  // The text has three vertex variants. One is dropped for its native-shadow keyword, which has
  // index 11, and the two with bad data are kept.
  EXPECT_EQ(vertex->GetSubPrograms().size(), 2u);
}

// Without a device nothing can draw, but a shader still builds and makes no device state.
TEST(RuntimeShaderNoDevice, ShadersBuildWithoutADevice) {
  // This is a plain TEST because the fixture would create a device. The restart that SetUp does
  // for the others is therefore called by hand.
  shader_tests::RestartShaderSystem();
  ASSERT_FALSE(HasGfxDevice());
  // With no device to say which platform is supported, the name used in PassText has to be
  // supplied here so that its programs are accepted.
  shader_parser_tests::PlatformNamesScope names({"gles3 "});
  TestShaderHost host(BasicEntries());
  Built built = Build(ShaderText("SubShader { " + PassText("ForwardBase", "Cull [_Cull]") + " }"), &host);
  ASSERT_NE(built.shader, nullptr) << Messages(built.errors);
  const PassState& state = built.shader->subShaders[0]->passes[0]->state;
  // The entry exists although nothing could be made for it: its state pointer is null, and so is
  // the variant's GPU program.
  ASSERT_EQ(state.GetDeviceStateEntries().size(), 1u);
  EXPECT_EQ(state.GetDeviceStateEntries()[0].blend, nullptr);
  EXPECT_EQ(state.GetProgram(kShaderVertex)->GetSubPrograms()[0]->GetGpuProgram(), nullptr);
}

// ---- variant selection ----

TEST(ProgramVariants, BestMatchTable) {
  shader_tests::RestartShaderSystem();
  const int a = GetShaderKeywordIndex("KEY_A"), b = GetShaderKeywordIndex("KEY_B"), c = GetShaderKeywordIndex("KEY_C");
  auto set = [](std::initializer_list<int> keys) {
    ShaderKeywordSet s;
    for (int k : keys) s.Enable(k);
    return s;
  };
  // The result is an index into the variants, or -1 when there are none or all have failed. The
  // largest overlap wins: a request for {A, B, C} takes {A, B} over {A}. A keyword that was not
  // requested counts against a variant, so {A} prefers {A} to {A, B} and {B} prefers {} to {A}.
  // Equal matches go to the earlier one. A lone variant is taken even if its keyword was not
  // requested.
  struct Case {
    std::vector<ShaderKeywordSet> variants;
    ShaderKeywordSet requested;
    std::vector<ShaderKeywordSet> failed;
    int expected;
  } cases[] = {{{set({}), set({a})}, set({a}), {}, 1},
               {{set({}), set({a})}, set({}), {}, 0},
               {{set({}), set({a})}, set({b}), {}, 0},
               {{set({a, b}), set({a})}, set({a, b, c}), {}, 0},
               {{set({a, b}), set({a})}, set({a}), {}, 1},
               {{set({a}), set({a})}, set({a}), {}, 0},
               {{set({a}), set({})}, set({a}), {set({a})}, 1},
               {{set({a})}, set({a}), {set({a})}, -1},
               {{set({b})}, set({}), {}, 0},
               {{}, set({a}), {}, -1}};
  for (const Case& k : cases) {
    dynamic_array<ShaderKeywordSet> variants(kMemShader), failed(kMemShader);
    for (const ShaderKeywordSet& s : k.variants) variants.push_back(s);
    for (const ShaderKeywordSet& s : k.failed) failed.push_back(s);
    EXPECT_EQ(Program::BestMatch(k.requested, variants, failed), k.expected);
  }
}

// Builds a variant directly, without encoded data, so that a test controls its code and keywords.
// The text is stored without a terminating zero, and type 4 is the one used for OpenGL ES 3
// programs in this document.
ParserSubProgram* MakeVariant(const char* code, std::initializer_list<const char*> keywords) {
  ParserSubProgram* v = NewObjectWithLabel<ParserSubProgram>(kMemShader, __FILE__, __LINE__);
  v->programType = 4;
  v->text.assign(reinterpret_cast<const uint8_t*>(code), reinterpret_cast<const uint8_t*>(code) + std::strlen(code));
  for (const char* k : keywords) v->keywords.Enable(GetShaderKeywordIndex(k));
  return v;
}

TEST_F(RuntimeShaderTest, ARefusedProgramSendsTheNextRequestToTheNextBest) {
  ParserProgram parsed;
  parsed.subPrograms.push_back(MakeVariant("plain", {}));
  // The test back end refuses code that starts with this word, so the variant that fits the
  // request best cannot be made and the selection has to go on to the next.
  parsed.subPrograms.push_back(MakeVariant("REFUSE", {"KEY_A"}));
  ParserProgram fragment;
  fragment.subPrograms.push_back(MakeVariant("fragment", {}));
  Pass* pass = NewObjectWithLabel<Pass>(kMemShader, __FILE__, __LINE__, kPassNormal);
  dynamic_array<int32_t> used(kMemShader);
  // Slot 1 is the vertex program and slot 2 the fragment program.
  for (auto [slot, program] : {std::pair{1, &parsed}, std::pair{2, &fragment}}) {
    Program* built = CreateProgram(*program, slot, -1, &used, &host);
    pass->state.SetProgram(slot, built);
    // SetProgram takes a reference of its own, so the one from CreateProgram is given back here
    // and the pass alone keeps the program alive.
    ReleaseProgram(built);
  }
  ShaderPassContext& context = GetDefaultPassContext();
  // The default context is shared by the whole process, so its keywords are saved here and put
  // back before the test ends.
  const ShaderKeywordSet saved = context.keywords;
  context.keywords.Enable(GetShaderKeywordIndex("KEY_A"));
  ShaderPropertySheet sheet(kMemShader);
  SubProgram* chosen[kShaderTypeCount];
  pass->state.SelectPrograms(&host, pass, chosen, context);
  ASSERT_NE(chosen[1], nullptr);
  EXPECT_TRUE(chosen[1]->GetKeywords().IsEmpty()) << "the refused {KEY_A} variant gave way to {}";
  // A working variant was found, so neither the default error shader was asked for nor a recheck
  // queued.
  EXPECT_EQ(host.rechecks + host.defaults, 0);
  // The failed variant is gone from the program, and the answer is cached for the next request.
  const Program* vertex = pass->state.GetProgram(1);
  ASSERT_EQ(vertex->GetSubPrograms().size(), 1u);
  EXPECT_TRUE(vertex->GetKeywordSets()[0].IsEmpty());
  // The same request again must be answered from the cache: the result is unchanged and the cache
  // still has one entry, not a second for the same keywords.
  pass->state.SelectPrograms(&host, pass, chosen, context);
  EXPECT_TRUE(chosen[1]->GetKeywords().IsEmpty());
  EXPECT_EQ(vertex->GetVariantCache().Size(), 1u);
  context.keywords = saved;
  pass->Release();
}

TEST_F(RuntimeShaderTest, EveryVariantFailingUsesTheErrorShaderAndQueuesARecheck) {
  ParserProgram parsed;
  parsed.subPrograms.push_back(MakeVariant("REFUSE one", {}));
  parsed.subPrograms.push_back(MakeVariant("REFUSE two", {"KEY_B"}));
  Pass* pass = NewObjectWithLabel<Pass>(kMemShader, __FILE__, __LINE__, kPassNormal);
  dynamic_array<int32_t> used(kMemShader);
  Program* built = CreateProgram(parsed, 1, -1, &used, &host);
  pass->state.SetProgram(1, built);
  ReleaseProgram(built);
  SubProgram* chosen[kShaderTypeCount];
  // Both variants are refused in turn, so nothing is left to fall back on within the program, and
  // the whole pass loses its programs.
  pass->state.SelectPrograms(&host, pass, chosen, GetDefaultPassContext());
  for (SubProgram* sub : chosen) EXPECT_EQ(sub, nullptr) << "no error shader is installed";
  EXPECT_TRUE(pass->state.HasBrokenProgram());
  // Two variants failed, but the host is asked for a recheck once, not once per variant.
  EXPECT_EQ(host.rechecks, 1);
  pass->Release();
}

TEST_F(RuntimeShaderTest, TheNullDeviceKeepsEveryVariant) {
  // This scope puts a null device in front of the fixture's device for the rest of the test.
  Gles3Scope null(4);
  ParserProgram parsed;
  // On the recording device these two codes would not give usable programs. The null device must
  // keep both, find one of them and record no failed keyword set.
  parsed.subPrograms.push_back(MakeVariant("REFUSE", {}));
  parsed.subPrograms.push_back(MakeVariant("UNSUPPORTED", {"KEY_A"}));
  dynamic_array<int32_t> used(kMemShader);
  Program* program = CreateProgram(parsed, 1, -1, &used, &host);
  EXPECT_EQ(program->GetSubPrograms().size(), 2u);
  ShaderKeywordSet actual, requested;
  int32_t status = -1;
  EXPECT_NE(program->FindSubProgram(&host, nullptr, requested, &actual, &status), nullptr);
  EXPECT_EQ(status, kSubProgramFound);
  EXPECT_TRUE(program->GetFailedKeywordSets().empty());
  ReleaseProgram(program);
  // A program with no variants and no program ID answers null at once.
  Program empty(0, 1);
  EXPECT_EQ(empty.FindSubProgram(&host, nullptr, requested, &actual, &status), nullptr);
}

// ---- the corpus on the recording device ----

std::vector<std::vector<uint8_t>> CorpusEntries() {
  // Shader texts refer to these entries by index, so their order is fixed: vertex, fragment, depth
  // caster, caster and native shadows.
  Entry vertex;
  vertex.code = "vertex main";
  vertex.bindings = {{0, 0}, {3, 3}};
  vertex.extraChannels = 0x2;
  // The global block takes 80 bytes: a 4x4 matrix in the first 64 and a colour in the last 16.
  vertex.constantBuffers = {{"$Globals", 80, {{"glstate_matrix_mvp", 0, 4, 4, 1, 0}, {"_Color", 64, 1, 4, 0, 0}}},
                            {"OrvexPerDraw", 20, {{"_Cull", 0, 1, 1, 0, 0}}}};
  // The texture word 0x002 means dimension 2 with sampler 0. The second entry binds the buffer
  // OrvexPerDraw to index 1.
  vertex.resources = {{"_MainTex", 0, 0, 0x002}, {"OrvexPerDraw", 1, 1, 0}};
  Entry fragment;
  fragment.code = "fragment main";
  fragment.constantBuffers = {{"$Globals", 32, {{"_Color", 0, 1, 4, 0, 0}, {"_Ref", 16, 1, 1, 0, 0}}}};
  // The copies keep the bindings, buffers and resources of the vertex entry and change just the
  // code or the keywords, so differences in the record come from the variant chosen.
  Entry casterDepth = vertex;
  casterDepth.keywords = {"SHADOWS_DEPTH"};
  casterDepth.code = "caster depth";
  Entry caster = vertex;
  caster.code = "caster";
  Entry native = vertex;
  native.keywords = {"SHADOWS_NATIVE"};
  return {SubProgramWriter::Encode(vertex), SubProgramWriter::Encode(fragment), SubProgramWriter::Encode(casterDepth),
          SubProgramWriter::Encode(caster), SubProgramWriter::Encode(native)};
}

// Binary mode keeps line endings as they are, which matters because the golden file is compared
// byte for byte. A file that cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every corpus shader, built for OpenGL ES 3, and what applying each pass hands the device. A second
// application of the same key makes no device state. ORVEX_UPDATE_GOLDEN=1 rewrites the reviewed file.
TEST_F(RuntimeShaderTest, CorpusPassesApplyAsReviewed) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(build_paths::kShaderCorpusDir))
    files.push_back(entry.path());
  // A directory is listed in no particular order, so the files are sorted to give the same record
  // on every machine.
  std::sort(files.begin(), files.end());
  TestShaderHost corpusHost(CorpusEntries());
  ShaderPassContext& context = GetDefaultPassContext();
  // The value goes into the global sheet, not a material, so state that names _GlobalCull has to
  // be found through the second sheet.
  context.properties->SetFloat(shader_tests::ID("_GlobalCull"), false, 1);
  std::string record;
  for (const auto& file : files) {
    LogCapture quiet;
    Built built = Build(ReadText(file), &corpusHost);
    record += "== " + file.filename().string() + "\n";
    // A shader that does not build is part of the reviewed result: its messages are recorded and
    // the loop goes on.
    if (built.shader == nullptr) {
      record += "not built: " + Messages(built.errors);
      continue;
    }
    RuntimeShader& shader = *built.shader;
    record += "queue " + std::to_string(shader.renderQueue) + " batching " + std::to_string(shader.disableBatching) +
              " active " + std::to_string(shader.activeSubShader) + "\n";
    ShaderPropertySheet* material = shader.CreatePropertySheet();
    // The key is a hash of the values that the shader's state properties have right now, so it
    // must be computed after the sheets are filled and before the states are prepared.
    const int32_t key = static_cast<int32_t>(PassState::ComputeStateHash(shader.stateProperties, material,
                                                                         context.properties));
    shader.PrepareStates(key, material, context.properties);
    for (size_t s = 0; s < shader.subShaders.size(); ++s) {
      for (size_t p = 0; p < shader.subShaders[s]->passes.size(); ++p) {
        Pass* pass = shader.subShaders[s]->passes[p];
        record += "subshader " + std::to_string(s) + " pass " + std::to_string(p) + " '" + pass->name.c_str() +
                  "' light mode " + std::to_string(pass->state.lightMode) + "\n";
        // TakeNotes returns the notes and clears them. The result is thrown away here, so the
        // record holds just what the next ApplyPass does.
        gles.device.TakeNotes();
        const ChannelAssigns* channels = pass->ApplyPass(key, material, context, &corpusHost, static_cast<int>(p));
        for (const std::string& note : gles.device.TakeNotes()) record += "  " + note + "\n";
        if (channels != nullptr)
          record += "  channels targets=" + std::to_string(channels->GetTargetMap()) +
                    " sources=" + std::to_string(channels->GetSourceMap()) + "\n";
        // The null device makes its own raster state when one is set (with the global bias added), so
        // only the pass's entries and the other three kinds count here.
        auto states = [&] {
          return gles.device.CountCalls("CreateBlendState") + gles.device.CountCalls("CreateDepthState") +
                 gles.device.CountCalls("CreateStencilState") +
                 static_cast<int>(pass->state.GetDeviceStateEntries().size());
        };
        // The count is taken after the first application, so states made for it are allowed and a
        // change can come from the second one alone.
        const int statesBefore = states();
        pass->ApplyPass(key, material, context, &corpusHost, static_cast<int>(p));
        const int statesAfter = states();
        EXPECT_EQ(statesAfter, statesBefore) << file << " pass " << p;
      }
    }
    ThreadSharedObject::Release(material, kMemMaterial);
  }
  const std::filesystem::path golden =
      std::filesystem::path(build_paths::kTestsSourceDir) / "Shaders" / "Runtime" / "CorpusPasses.apply";
  // The check is whether the variable is set, not what it holds, so setting it to 0 rewrites the
  // file as well. The test then returns without comparing.
  if (std::getenv("ORVEX_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << record;
    return;
  }
  EXPECT_EQ(record, ReadText(golden));
}

// The state key a material uses, against MurmurHash2A written apart in Python.
TEST_F(RuntimeShaderTest, StateHashEqualsPythonMurmurHash2A) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  ShaderPropertySheet material(kMemShader), global(kMemShader);
  dynamic_array<int32_t> ids(kMemShader);
  // The first three values go into the material and the last two into the global sheet, so the
  // hash must look through both and still follow the order of the ID list.
  const float values[] = {7, 40, 31, -0.5f, 1e30f};
  for (int i = 0; i < 5; ++i) {
    const int32_t id = shader_tests::ID(("_Hashed" + std::to_string(i)).c_str());
    ids.push_back(id);
    (i < 3 ? material : global).SetFloat(id, false, values[i]);
  }
  // A property that neither sheet has counts as 0, which is why the Python input below ends in an
  // extra 0. An empty ID list hashes to 0.
  ids.push_back(shader_tests::ID("_NotSetAnywhere"));
  EXPECT_EQ(PassState::ComputeStateHash(dynamic_array<int32_t>(kMemShader), &material, &global), 0u);
  const uint32_t ours = PassState::ComputeStateHash(ids, &material, &global);
  // The script packs the numbers as little-endian 32-bit floats, the same bytes that are hashed
  // here: six values, 24 bytes.
  const std::string script = std::string(kPythonMurmur2A) + R"PY(
values = [float(v) for v in sys.stdin.read().split()]
print(murmur2a(struct.pack('<%df' % len(values), *values), 0x9747b28c))
)PY";
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, "7 40 31 -0.5 1e30 0\n", &lines));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], std::to_string(ours));
}

TEST_F(RuntimeShaderTest, AGrabPassBindsNothingWithoutACamera) {
  // One grab pass has a texture name and the other has none, so both forms are covered. The
  // ordinary pass at the end makes up the third.
  Built built = Build(ShaderText("SubShader { GrabPass { \"_Grabbed\" } GrabPass { } " + PassText("") + " }"), &host);
  ASSERT_NE(built.shader, nullptr);
  ASSERT_EQ(built.shader->subShaders[0]->passCount, 3);
  ShaderPassContext& context = GetDefaultPassContext();
  // The number of global properties is noted first, because a grab that bound its texture would
  // add one.
  const int32_t before = context.properties->GetPropertyCount();
  for (int i = 0; i < 2; ++i) {
    Pass* grab = built.shader->subShaders[0]->passes[static_cast<size_t>(i)];
    EXPECT_EQ(grab->kind, kPassGrab);
    // Null stands for no channels to draw with. It is also the answer without a material, which a
    // grab pass does not need here.
    EXPECT_EQ(grab->ApplyPass(0, nullptr, context, &host, i), nullptr);
  }
  EXPECT_EQ(built.shader->subShaders[0]->passes[0]->grabTextureName, shader_tests::ID("_Grabbed"));
  EXPECT_EQ(context.properties->GetPropertyCount(), before);
  EXPECT_EQ(context.properties->FindTexture(shader_tests::ID("_GrabTexture")), -1);
}

}  // namespace

// GLSL written in the shader text names no program type; each GL renderer runs it as the GLSL type that
// serves its whole level range, and other renderers keep it unusable.
TEST_F(RuntimeShaderTest, TextGlslRunsAsTheLevelsGlslType) {
  // Within a family the level does not change the type: ES levels 2 and 4 both give 4, and desktop
  // levels 6 and 13 both give 6. ES level 1 has its own type, 5.
  struct Case {
    int renderer, level;
    const char* platform;
    int type;  // 0: no program is made
  };
  const Case cases[] = {
      {8, 1, "gles ", 5}, {11, 2, "gles3 ", 4}, {11, 4, "gles3 ", 4}, {17, 13, "glcore ", 6}, {17, 6, "glcore ", 6},
  };
  for (const Case& c : cases) {
    Gles3Scope scope(c.renderer);
    // The capabilities belong to the device that the scope has just made, so they are changed
    // after it and before the build, which picks sub-programs by platform name.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.glLevel = c.level;
    caps.platformNames[0] = c.platform;
    // This host has no encoded entries, so the programs have to come from the shader text itself.
    TestShaderHost textHost;
    // The counter is static and shared by all tests, so just its growth from this point is
    // meaningful.
    const int created = TestGpuProgram::s_Created.load();
    const std::string program = std::string("SubProgram \"") + c.platform + "\" { Bind \"vertex\" Vertex \"text\" }";
    const std::string empty = std::string("SubProgram \"") + c.platform + "\" { \"\" }";
    Built built = Build(ShaderText("SubShader { Pass { Program \"vp\" { " + program + " } Program \"fp\" { " + empty +
                                   " } } }"),
                        &textHost, c.renderer);
    ASSERT_NE(built.shader, nullptr) << c.platform << Messages(built.errors);
    Pass* pass = built.shader->subShaders[0]->passes[0];
    ShaderPropertySheet* material = built.shader->CreatePropertySheet();
    ShaderPassContext& context = GetDefaultPassContext();
    scope.device.TakeNotes();
    pass->ApplyPass(0, material, context, &textHost, 0);
    const std::vector<std::string> notes = scope.device.TakeNotes();
    // The space at the end makes the match exact, so type=4 cannot match a longer number that
    // starts with 4.
    const std::string expected = "program 1 type=" + std::to_string(c.type) + " ";
    bool found = false;
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // the prefix.
    for (const std::string& note : notes) found |= note.rfind(expected, 0) == 0;
    EXPECT_TRUE(found) << c.renderer << "/" << c.level << ": " << (notes.empty() ? "no program" : notes[0]);
    // The fragment text is empty but still becomes a program, hence two new ones.
    EXPECT_EQ(TestGpuProgram::s_Created.load(), created + 2) << "the back end made both programs";
    EXPECT_EQ(textHost.defaults + textHost.rechecks, 0);
    ThreadSharedObject::Release(material, kMemMaterial);
  }
  EXPECT_EQ(GlslProgramTypeForText(16, 2), 0) << "Metal";
  EXPECT_EQ(GlslProgramTypeForText(11, 0), 0) << "no level";
  // Level 5 lies above the ES levels and below the first desktop level, 6, so no type serves it
  // and the text stays unusable.
  EXPECT_EQ(GlslProgramTypeForText(17, 5), 0) << "between the families";
}
