// The device's render state on a real context: one record per descriptor, a repeated set sends no GL
// call, targets without colour or depth storage take the no-colour blend and the default depth, and
// the forced cull mode and the global depth bias re-derive the raster state.
#include <map>
#include <string>

#include "Runtime/GfxDevice/GLES/RenderStateGLES.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

// Counts the calls of the state entry points while in scope.
struct StateCallCounter {
  // Static because the hooks are lambdas without captures, the only kind that converts to a GL
  // function pointer.
  static inline std::map<std::string, int> calls;
  static inline GLESEntryPoints real;
  explicit StateCallCounter(ApiLayerGLES& api) : m_Api(api) {
    calls.clear();
    // Copies the whole table before any slot is replaced, so each hook can forward to the real
    // function.
    real = api.gl;
    api.gl.ColorMask = [](GLboolean r, GLboolean g, GLboolean b, GLboolean a) {
      ++calls["ColorMask"];
      real.ColorMask(r, g, b, a);
    };
    api.gl.Enable = [](GLenum c) {
      ++calls["Enable"];
      real.Enable(c);
    };
    api.gl.Disable = [](GLenum c) {
      ++calls["Disable"];
      real.Disable(c);
    };
    api.gl.BlendFuncSeparate = [](GLenum a, GLenum b, GLenum c, GLenum d) {
      ++calls["BlendFuncSeparate"];
      real.BlendFuncSeparate(a, b, c, d);
    };
    api.gl.BlendEquationSeparate = [](GLenum a, GLenum b) {
      ++calls["BlendEquationSeparate"];
      real.BlendEquationSeparate(a, b);
    };
    api.gl.DepthFunc = [](GLenum f) {
      ++calls["DepthFunc"];
      real.DepthFunc(f);
    };
    api.gl.DepthMask = [](GLboolean m) {
      ++calls["DepthMask"];
      real.DepthMask(m);
    };
    api.gl.PolygonOffset = [](GLfloat f, GLfloat u) {
      ++calls["PolygonOffset"];
      real.PolygonOffset(f, u);
    };
  }
  // Puts the whole table back, which also undoes any other change made to it while the counter was
  // alive.
  ~StateCallCounter() { m_Api.gl = real; }
  // Covers only the entry points hooked above. Looking up a name that was never called adds an
  // entry of zero, which leaves the sum as it was.
  static int Total() {
    int total = 0;
    for (const auto& [name, count] : calls) total += count;
    return total;
  }
  ApiLayerGLES& m_Api;
};

void GetFloat(GLenum name, GLfloat* value) {
  static const auto get = reinterpret_cast<decltype(&::glGetFloatv)>(ResolveGLEntryPoint("glGetFloatv"));
  get(name, value);
}
void GetBoolean(GLenum name, GLboolean* value) {
  static const auto get = reinterpret_cast<decltype(&::glGetBooleanv)>(ResolveGLEntryPoint("glGetBooleanv"));
  get(name, value);
}

GLint GetInt(ApiLayerGLES& api, GLenum name) {
  GLint value = 0;
  api.gl.GetIntegerv(name, &value);
  return value;
}

TEST(RenderState, EqualDescriptorsShareARecordAndRepeatedSetsSendNothing) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  RenderStateGLES state(api);
  // The counts below are differences from the state this leaves, such as a colour mask that
  // already matches.
  state.Reset();

  BlendStateDesc alpha;
  alpha.srcBlend = kBlendSrcAlpha;
  alpha.dstBlend = kBlendOneMinusSrcAlpha;
  const BlendStateGLES* blended = state.CreateBlendState(alpha);
  // Compares pointers: an equal descriptor has to return the same record, not just an equal one.
  EXPECT_EQ(state.CreateBlendState(alpha), blended);
  BlendStateDesc noColor = alpha;
  noColor.renderTargetWriteMask = 0;
  DepthStateDesc lessWrite;
  const DepthStateGLES* depth = state.CreateDepthState(lessWrite);
  EXPECT_EQ(state.CreateDepthState(lessWrite), depth);
  // The key holds the compare function from bit 8 up and the depth write flag in bit 0.
  EXPECT_EQ(depth->key, (kFuncLess << 8) | 1);

  {
    StateCallCounter counter(api);
    state.SetBlendState(blended);
    state.SetDepthState(depth);
    EXPECT_EQ(StateCallCounter::calls["Enable"], 2) << "blend and depth test";
    EXPECT_EQ(StateCallCounter::calls["BlendFuncSeparate"], 1);
    EXPECT_EQ(StateCallCounter::calls["DepthFunc"], 1);
    EXPECT_EQ(StateCallCounter::calls["DepthMask"], 1);
    EXPECT_EQ(StateCallCounter::calls["ColorMask"], 0) << "the mask did not change";
    // The repeated sets look their records up again from the descriptors, so this covers the
    // sharing of records as well as the skipped calls.
    const int before = StateCallCounter::Total();
    state.SetBlendState(state.CreateBlendState(alpha));
    state.SetDepthState(state.CreateDepthState(lessWrite));
    EXPECT_EQ(StateCallCounter::Total(), before) << "the same state again sends nothing";
  }
  // The counter is gone by now and the real entry points are back; these checks ask GL whether the
  // state really arrived.
  EXPECT_TRUE(api.gl.IsEnabled(GL_BLEND));
  EXPECT_EQ(GetInt(api, GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
  EXPECT_EQ(GetInt(api, GL_DEPTH_FUNC), GL_LESS);

  // Nothing may reach colour: the no-colour blend (no blending, mask 0), whether asked for or forced by
  // the target.
  state.SetBlendState(state.CreateBlendState(noColor));
  // The descriptor still asks for alpha blending, but a write mask of 0 replaces it with the
  // shared no-colour record.
  EXPECT_EQ(state.CurrentBlend(), state.NoColorBlend());
  EXPECT_FALSE(api.gl.IsEnabled(GL_BLEND));
  // Starts as all ones so that the zeros can only have come from GL.
  GLboolean mask[4] = {1, 1, 1, 1};
  GetBoolean(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], 0);
  // The second argument says whether the target has storage of that kind. With false, the
  // requested record is ignored, although it would write colour.
  state.SetBlendState(blended, false);
  EXPECT_EQ(state.CurrentBlend(), state.NoColorBlend());
  state.SetDepthState(depth, false);
  EXPECT_EQ(state.CurrentDepth(), state.DefaultDepth());
  EXPECT_FALSE(api.gl.IsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(api.gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(RenderState, ForcedCullAndGlobalBiasRederiveTheRasterState) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  ApiLayerGLES& api = *gl.api;
  RenderStateGLES state(api);
  state.Reset();
  RasterStateDesc biased;
  biased.depthBias = 1;
  biased.slopeScaledDepthBias = 0.5f;
  // This record is set in every row below and keeps its own values; the globals lead to a
  // different current record.
  const RasterStateGLES* own = state.CreateRasterState(biased);

  struct Case {
    const char* what;
    float globalBias, globalSlope;
    // A value of -1 forces nothing and leaves the descriptor's own cull mode in place.
    int forcedCull;
    RasterStateDesc expected;
  };
  // The global bias loses its fraction before it is added to the descriptor's 1: 2.7 becomes 2 and
  // gives 3, and -2.5 becomes -2 and gives -1, where rounding down would give -2. The slope is
  // added as it is, 0.5 + 0.25 = 0.75.
  const Case cases[] = {
      {"as given", 0, 0, -1, {kCullBack, 1, 0.5f}},
      {"global bias, integer part toward zero", 2.7f, 0.25f, -1, {kCullBack, 3, 0.75f}},
      {"negative global bias", -2.5f, 0, -1, {kCullBack, -1, 0.5f}},
      {"forced cull", 0, 0, kCullOff, {kCullOff, 1, 0.5f}},
      {"both", 1.0f, 0, kCullFront, {kCullFront, 2, 0.5f}},
  };
  for (const Case& c : cases) {
    // Every row sets both globals before the raster state, so no row depends on what the previous
    // one left.
    state.SetGlobalDepthBias(c.globalBias, c.globalSlope);
    state.SetForcedCullMode(c.forcedCull);
    state.SetRasterState(own);
    // Equal descriptors share a record, so comparing pointers is enough to compare the derived
    // state with the expected one.
    EXPECT_EQ(state.CurrentRaster(), state.CreateRasterState(c.expected)) << c.what;
    GLfloat units = 0, factor = 0;
    GetFloat(GL_POLYGON_OFFSET_UNITS, &units);
    GetFloat(GL_POLYGON_OFFSET_FACTOR, &factor);
    // The constant bias is GL's offset units and the slope-scaled bias its factor.
    EXPECT_EQ(units, static_cast<float>(c.expected.depthBias)) << c.what;
    EXPECT_EQ(factor, c.expected.slopeScaledDepthBias) << c.what;
    EXPECT_TRUE(api.gl.IsEnabled(GL_POLYGON_OFFSET_FILL)) << c.what;
    EXPECT_EQ(api.gl.IsEnabled(GL_CULL_FACE) != 0, c.expected.cullMode != kCullOff) << c.what;
  }
  // Clears both globals first, so that the default descriptor is applied without changes and its
  // zero bias turns the offset off.
  state.SetGlobalDepthBias(0, 0);
  state.SetForcedCullMode(-1);
  state.SetRasterState(state.CreateRasterState(RasterStateDesc()));
  EXPECT_FALSE(api.gl.IsEnabled(GL_POLYGON_OFFSET_FILL)) << "no bias: the offset is off";
  EXPECT_EQ(api.gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
