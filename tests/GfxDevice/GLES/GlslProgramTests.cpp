// GLSL programs on a real context: the stage split and the patches each stage gets, a GLSL ES 3.00
// program compiled, linked and reflected into its parameter set, and uniform uploads that skip values
// already sent.
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GLES/GlslProgramGLES.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "tests/Foundation/LogCapture.h"
#include "tests/GfxDevice/GLES/GLESTestSupport.h"

namespace {

using gles_test::GLESContextFixture;

// Copies the characters into a std::string, so the result outlives a temporary passed in and
// compares by content.
std::string S(const EngineString& text) { return std::string(text.view()); }

TEST(GlslSource, StagesAreTheCommonTextFollowedByTheirBlock) {
  const std::string source =
      "#version 300 es\ncommon;\n#ifdef VERTEX\nvert;\n#endif\n#ifdef FRAGMENT\nfrag;\n#endif\n"
      "#ifdef HULL\n\n#endif\n#ifdef DOMAIN\nd\n#endif\n#ifdef GEOMETRY\ngeom;\n#endif\n";
  // A block runs from right after the stage name to its #endif, so it keeps the newline behind the
  // name and loses the one before #endif. For the vertex stage the common text ends in "common;\n"
  // and the block adds "\nvert;", which explains the empty line in each expected text.
  const GlslStageTextsGLES texts = SplitGlslStages(source.data(), source.size());
  EXPECT_EQ(S(texts.vertex), "#version 300 es\ncommon;\n\nvert;");
  EXPECT_EQ(S(texts.fragment), "#version 300 es\ncommon;\n\nfrag;");
  EXPECT_EQ(S(texts.geometry), "#version 300 es\ncommon;\n\ngeom;");
  // Both newlines count toward the length: the HULL block is "\n\n", two characters, while the
  // DOMAIN block "\nd\n" has three and is kept. A stage that is dropped comes back empty, without
  // the common text.
  EXPECT_EQ(S(texts.hull), "") << "a block of two characters is no stage";
  EXPECT_EQ(S(texts.domain), "#version 300 es\ncommon;\n\nd") << "three characters are one";
  // A null pointer with length zero is valid input and gives empty stages.
  const GlslStageTextsGLES none = SplitGlslStages(nullptr, 0);
  EXPECT_EQ(S(none.vertex), "");
}

TEST(GlslSource, FragmentTextsGetPrecisionAndDefinitionsAfterTheirLeadingDirectives) {
  struct Case {
    const char* what;
    const char* text;
    // The rows use 1 to 4 as ES levels, where a precision statement may be added, and 13 as a
    // desktop level, where the text must come back unchanged even with adreno set.
    int level;
    // highp picks between the highp and mediump statement. It has no effect on a text that already
    // states a float precision, whichever of the two that is.
    bool highp, adreno;
    const char* expected;
  };
  // The insertion point is behind the leading run of blank and # lines, because #version has to
  // stay first and #extension has to come before other code. The ES 2 row checks that a line of
  // spaces and a \r\n ending do not end that run early. When both additions apply, the define goes
  // ahead of the precision statement.
  const Case cases[] = {
      {"ES, high precision", "#version 300 es\n#extension X : enable\nvoid main(){}", 2, true, false,
       "#version 300 es\n#extension X : enable\nprecision highp float;\nvoid main(){}"},
      {"ES 2, medium precision", "  \n#define A\r\nvoid main(){}", 1, false, false,
       "  \n#define A\r\nprecision mediump float;\nvoid main(){}"},
      {"already has mediump", "precision mediump float;\nvoid main(){}", 3, true, false,
       "precision mediump float;\nvoid main(){}"},
      {"already has highp", "#version 300 es\nprecision highp float;", 4, false, false,
       "#version 300 es\nprecision highp float;"},
      {"desktop level: unchanged", "#version 150\nvoid main(){}", 13, true, true, "#version 150\nvoid main(){}"},
      {"Adreno on ES 3.0", "#version 300 es\nvoid main(){}", 2, true, true,
       "#version 300 es\n#define ORVEX_ADRENO_ES3 1\nprecision highp float;\nvoid main(){}"},
      {"Adreno on ES 3.1: no define", "#version 310 es\nx", 3, true, true, "#version 310 es\nprecision highp float;\nx"},
      {"only directives", "#version 300 es", 2, true, false, "#version 300 esprecision highp float;\n"},
      {"empty", "", 2, true, false, "precision highp float;\n"},
  };
  for (const Case& c : cases) {
    GlslPrepareOptionsGLES options;
    options.level = c.level;
    options.highPrecisionFragment = c.highp;
    options.adreno = c.adreno;
    // The last argument is false, which keeps the cube map rename out of these rows; only the
    // precision statement and the define can change the text.
    EXPECT_EQ(S(PrepareGlslFragmentSource(c.text, options, false)), c.expected) << c.what;
  }
  // The level stays at its default here, so the expected define also depends on that default being
  // a level that gets it. Vertex texts get no precision statement, only the define.
  GlslPrepareOptionsGLES adreno;
  adreno.adreno = true;
  EXPECT_EQ(S(PrepareGlslVertexSource("#version 300 es\nvoid main(){}", adreno)),
            "#version 300 es\n#define ORVEX_ADRENO_ES3 1\nvoid main(){}");
  adreno.adreno = false;
  EXPECT_EQ(S(PrepareGlslVertexSource("#version 300 es\nx", adreno)), "#version 300 es\nx");
}

TEST(GlslSource, TheCubeLodWorkaroundRenamesInPlaceOnlyWhenAskedFor) {
  GlslPrepareOptionsGLES options;
  options.level = 13;  // no precision statement, so only the rename changes the text
  // Holds both names that must change and a plain textureCube call that must not, so a rename that
  // matches too short a prefix would show.
  const std::string text = "a=textureCubeLodEXT(s,v,1.0);b=textureCubeGradEXT(s,v,d,d);c=textureCube(s,v);";
  // Starts as true so that the EXPECT_FALSE below proves the call writes the flag even when it
  // changes nothing.
  bool rewrote = true;
  EXPECT_EQ(S(PrepareGlslFragmentSource(text, options, true, &rewrote)), text) << "not a driver that needs it";
  EXPECT_FALSE(rewrote);
  options.fixTextureCubeLodEXT = true;
  // The rename needs both the option and the third argument; the call above had only the argument,
  // this one has only the option.
  EXPECT_EQ(S(PrepareGlslFragmentSource(text, options, false, &rewrote)), text) << "first compile: as written";
  LogCapture log;
  const std::string fixed = S(PrepareGlslFragmentSource(text, options, true, &rewrote));
  EXPECT_TRUE(rewrote);
  // Each replacement is as long as the name it overwrites. textureCubeLodEXT has 17 characters and
  // becomes the 14 of textureCubeLod plus three spaces; the Grad name swaps one three-letter
  // suffix for another. The rest of the text therefore never moves.
  EXPECT_EQ(fixed, "a=textureCubeLod   (s,v,1.0);b=textureCubeGradARB(s,v,d,d);c=textureCube(s,v);");
  EXPECT_EQ(fixed.size(), text.size());
  EXPECT_TRUE(log.Contains("textureCubeLodEXT or textureCubeGradEXT usage detected."));
}

// One source for both stages, with _Color in the common text so that each stage declares it. The
// vertex stage adds every plain uniform and all three _Offsets elements into gl_Position, since a
// linker may drop uniforms that do not affect the output and the reflection would then not list
// them. In std140 the two pads take bytes 0 to 31, and the twelve 16-byte elements of _Arr follow
// from 32.
const char* const kProgram = R"(#version 300 es
uniform highp vec4 _Color;
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
in highp vec4 _glesMultiTexCoord4;
uniform highp mat4 _Matrix;
uniform highp vec4 _Offsets[3];
uniform highp float _Scale;
layout(std140) uniform Block { highp vec4 _Pad0; highp vec4 _Pad1; highp vec4 _Arr[12]; };
out highp vec2 uv;
void main() {
  gl_Position = _Matrix * in_POSITION0 * _Scale + _Offsets[0] + _Offsets[1] + _Offsets[2] + _Arr[11] + _Pad0 + _Pad1
      + _glesMultiTexCoord4;
  uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
uniform sampler2D _MainTex;
in highp vec2 uv;
out highp vec4 color;
void main() { color = texture(_MainTex, uv) * _Color; }
#endif
)";

// Parameter sets identify names by this index rather than by text, so lookups have to go through
// the same conversion.
int32_t NameID(const char* name) {
  FastPropertyName id;
  id.Init(name);
  return id.index;
}

// Returns the first match, or null if the name is absent. The pointer refers into the list, so it
// is good only while the list is unchanged.
const ValueParameter* FindValue(const dynamic_array<ValueParameter>& list, const char* name) {
  const int32_t id = NameID(name);
  for (const ValueParameter& p : list)
    if (p.nameID == id) return &p;
  return nullptr;
}

TEST(GlslProgram, AGlslES3ProgramLinksAndReflectsItsUniformsBlocksAndSamplers) {
  // The fixture must come before the program, because the program's constructor already compiles,
  // links and reflects, and needs the context for it.
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  GpuProgramParameters parameters;
  GlslGpuProgramGLES program(EngineString(kProgram), parameters, "Test/Reflect");
  ASSERT_TRUE(program.IsSupported());
  ASSERT_NE(program.GetGLProgram(), 0u);
  ApiLayerGLES& api = *gl.api;
  // Construction leaves the new program in use, and the layer's record of the current program has
  // to agree.
  EXPECT_EQ(api.CurrentProgram(), program.GetGLProgram());
  // Index 1 is the vertex stage and 2 the fragment stage; the source has no block for the stages
  // at 3 to 5.
  EXPECT_TRUE(program.GetStagePresent()[1] && program.GetStagePresent()[2]);
  EXPECT_FALSE(program.GetStagePresent()[3] || program.GetStagePresent()[4] || program.GetStagePresent()[5]);

  // Fixed attribute locations; texture coordinate 4 is bound but has no channel.
  EXPECT_EQ(api.gl.GetAttribLocation(program.GetGLProgram(), "in_POSITION0"), 0);
  // Texture coordinate n sits at attribute location 3 + n, so set 0 is at 3 and set 4 at 7.
  EXPECT_EQ(api.gl.GetAttribLocation(program.GetGLProgram(), "in_TEXCOORD0"), 3);
  EXPECT_EQ(api.gl.GetAttribLocation(program.GetGLProgram(), "_glesMultiTexCoord4"), 7);
  // Channel targets are numbered differently from attribute locations: texture coordinate n is
  // target 4 + n. Set 4 is thus target 8, which must stay without a source although its attribute
  // has a location.
  EXPECT_EQ(program.GetChannels().GetSourceForTarget(0), kShaderChannelVertex);
  EXPECT_EQ(program.GetChannels().GetSourceForTarget(4), kShaderChannelTexCoord0);
  EXPECT_EQ(program.GetChannels().GetSourceForTarget(8), static_cast<int>(kShaderChannelNone));

  const dynamic_array<ValueParameter>& values = parameters.GetValueParams();
  const uint32_t glProgram = program.GetGLProgram();
  struct Global {
    const char* name;
    const char* glName;
    int columns;
    bool matrix;
  };
  // An array is listed once under its bare name, with a column count of 0, and once per element
  // with the index appended and no brackets, as in _Offsets2 for _Offsets[2]. GL gives an array
  // and its element 0 the same location, so _Offsets and _Offsets0 share an index.
  for (const Global& g : {Global{"_Color", "_Color", 4, false}, Global{"_Scale", "_Scale", 1, false},
                          Global{"_Offsets", "_Offsets", 0, false}, Global{"_Offsets0", "_Offsets[0]", 4, false},
                          Global{"_Offsets2", "_Offsets[2]", 4, false}, Global{"_Matrix", "_Matrix", 4, true}}) {
    const ValueParameter* p = FindValue(values, g.name);
    ASSERT_NE(p, nullptr) << g.name;
    EXPECT_EQ(p->index, api.gl.GetUniformLocation(glProgram, g.glName)) << g.name;
    EXPECT_EQ(static_cast<bool>(p->isMatrix), g.matrix) << g.name;
    // The column count is compared for vectors and scalars only; the 4 in the matrix row is not
    // checked.
    if (!g.matrix) {
      EXPECT_EQ(p->columnCount, g.columns) << g.name;
    }
  }
  ASSERT_EQ(parameters.GetTextureParams().size(), 1u);
  EXPECT_EQ(parameters.GetTextureParams()[0].nameID, NameID("_MainTex"));
  EXPECT_EQ(parameters.GetTextureParams()[0].textureUnit, 0);
  EXPECT_EQ(parameters.GetTextureParams()[0].dimension, 2);

  ASSERT_EQ(parameters.GetConstantBuffers().size(), 1u);
  const ConstantBufferParameters& block = parameters.GetConstantBuffers()[0];
  EXPECT_EQ(block.nameID, NameID("Block"));
  // Two pads of 16 bytes and twelve elements of 16 make 32 + 192 = 224.
  EXPECT_EQ(block.size, 224);
  EXPECT_EQ(block.bindIndex, 0);
  const ValueParameter* arrayBase = FindValue(block.values, "_Arr");
  ASSERT_NE(arrayBase, nullptr);
  // Inside a block the index is a byte offset, whereas for the plain uniforms above it is a GL
  // location.
  EXPECT_EQ(arrayBase->index, 32);
  // Twelve elements take the suffix to two digits, so _Arr10 and _Arr11 must not be confused with
  // _Arr1. The last element lies at 32 + 16 * 11 = 208.
  for (int i = 0; i < 12; ++i) {
    const ValueParameter* element = FindValue(block.values, ("_Arr" + std::to_string(i)).c_str());
    ASSERT_NE(element, nullptr) << i;
    EXPECT_EQ(element->index, 32 + 16 * i);
  }
  EXPECT_EQ(FindValue(block.values, "_Pad1")->index, 16);
  EXPECT_EQ(api.gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST(GlslProgram, AFailedCompileNamesTheShaderAndLeavesItUnsupported) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  LogCapture log;
  GpuProgramParameters parameters;
  // Only the vertex stage is faulty, by using an undeclared name; one failed stage is enough to
  // make the whole program unsupported.
  GlslGpuProgramGLES broken(EngineString("#version 300 es\n#ifdef VERTEX\nvoid main() { nope; }\n#endif\n"
                                         "#ifdef FRAGMENT\nvoid main() {}\n#endif\n"),
                            parameters, "Test/Broken");
  EXPECT_FALSE(broken.IsSupported());
  EXPECT_TRUE(log.Contains("Note: Creation of internal variant of shader 'Test/Broken' failed."));
  GpuProgramParameters none;
  GlslGpuProgramGLES empty(EngineString(), none);
  EXPECT_EQ(empty.GetGLProgram(), 0u) << "an empty source makes no GL objects";
}

TEST(GlslProgram, WithoutAGLContextAProgramIsUnsupportedNotACrash) {
  // No fixture is made in this test, and the assertion also catches a layer left behind by an
  // earlier one, which would make the checks below meaningless.
  ASSERT_EQ(GetApiLayerGLES(), nullptr);
  GpuProgramParameters parameters;
  GlslGpuProgramGLES program(EngineString(kProgram), parameters, "Test/NoContext");
  EXPECT_FALSE(program.IsSupported());
  EXPECT_EQ(program.GetGLProgram(), 0u);
}

// Counts the uniform uploads of one slot while in scope.
struct UniformCounter {
  // The members are static because a GL entry point is a plain function pointer and cannot carry
  // an object. Two counters must therefore not be alive at once.
  static inline int calls = 0;
  static inline decltype(GLESEntryPoints::Uniform4fv) real = nullptr;
  static void Counting(GLint location, GLsizei count, const GLfloat* value) {
    ++calls;
    real(location, count, value);
  }
  explicit UniformCounter(ApiLayerGLES& api) : m_Api(api) {
    calls = 0;
    // The real pointer is saved before the slot is replaced; in the other order Counting would end
    // up calling itself.
    real = api.gl.Uniform4fv;
    api.gl.Uniform4fv = &Counting;
  }
  ~UniformCounter() { m_Api.gl.Uniform4fv = real; }
  // The layer has to outlive the counter, whose destructor writes to it. Declaring the counter
  // after the fixture ensures that.
  ApiLayerGLES& m_Api;
};

// A packed buffer of vector values by parameter position, then empty block and texture sections.
std::vector<uint8_t> PackVectors(const GpuProgramParameters& parameters,
                                 const std::vector<std::pair<const char*, std::vector<float>>>& entries) {
  // The stream is a list of entries, each an int32 position followed by its floats, and then the
  // closing words. Two vec4 entries and one constant buffer give 2 * 20 + 4 + 4 + 4 + 4 = 56
  // bytes.
  std::vector<uint8_t> bytes;
  auto put = [&](const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  };
  const dynamic_array<ValueParameter>& values = parameters.GetValueParams();
  for (const auto& [name, floats] : entries) {
    const int32_t id = NameID(name);
    // An entry names its parameter by position in the value list, not by location or name index. A
    // name that is not in the list adds nothing to the stream.
    for (size_t position = 0; position < values.size(); ++position) {
      if (values[position].nameID != id) continue;
      const int32_t at = static_cast<int32_t>(position);
      put(&at, 4);
      std::vector<float> value = floats;
      // Pads with zeros or cuts to the size written for the parameter: 16 floats for a matrix, 4
      // for everything else.
      value.resize(values[position].isMatrix ? 16 : 4, 0.0f);
      put(value.data(), value.size() * 4);
    }
  }
  // A -1 in place of a position ends the list of values, and each constant buffer needs a -1 of
  // its own even when it has no values.
  const int32_t end = -1, zero = 0;
  put(&end, 4);
  for (size_t block = 0; block < parameters.GetConstantBuffers().size(); ++block) put(&end, 4);
  put(&zero, 4);
  put(&end, 4);
  return bytes;
}

TEST(GlslProgram, AValueAlreadySentToALocationIsNotSentAgainArrayElementsIncluded) {
  GLESContextFixture gl(2);
  ORVEX_REQUIRE_GL(gl);
  GpuProgramParameters parameters;
  GlslGpuProgramGLES program(EngineString(kProgram), parameters, "Test/Cache");
  ASSERT_TRUE(program.IsSupported());
  ApiLayerGLES& api = *gl.api;
  const uint32_t glProgram = program.GetGLProgram();
  // The cache reaches every location the stream can name, the last array element's among them.
  EXPECT_GT(program.GetUniformCache().Count(), static_cast<uint32_t>(api.gl.GetUniformLocation(glProgram, "_Offsets[2]")));

  // Installed after the program is built, so only uploads made by ApplyParameters are counted, and
  // of those only the ones through Uniform4fv.
  UniformCounter counter(api);
  const std::vector<uint8_t> first = PackVectors(parameters, {{"_Color", {1, 2, 3, 4}}, {"_Offsets2", {5, 6, 7, 8}}});
  program.ApplyParameters(parameters, first.data(), first.size());
  EXPECT_EQ(UniformCounter::calls, 2);
  program.ApplyParameters(parameters, first.data(), first.size());
  EXPECT_EQ(UniformCounter::calls, 2) << "the same values again send nothing";
  // Only the last component of _Offsets2 differs. _Color must be skipped and the changed element
  // sent, which takes the count from 2 to 3.
  const std::vector<uint8_t> changed = PackVectors(parameters, {{"_Color", {1, 2, 3, 4}}, {"_Offsets2", {5, 6, 7, 9}}});
  program.ApplyParameters(parameters, changed.data(), changed.size());
  EXPECT_EQ(UniformCounter::calls, 3);
  GLfloat got[4] = {};
  // Reads the value back from GL itself, since the call count alone would not show that the right
  // data reached the right location.
  auto getUniformfv = reinterpret_cast<decltype(&::glGetUniformfv)>(ResolveGLEntryPoint("glGetUniformfv"));
  ASSERT_NE(getUniformfv, nullptr);
  getUniformfv(glProgram, api.gl.GetUniformLocation(glProgram, "_Offsets[2]"), got);
  EXPECT_EQ(std::vector<float>(got, got + 4), (std::vector<float>{5, 6, 7, 9}));

  // A stream that names a parameter past the set, or is cut short, stops without reading beyond it.
  std::vector<uint8_t> bad = first;
  const int32_t wild = 100000;
  // Overwrites the first four bytes, which hold the position of the _Color entry.
  std::memcpy(bad.data(), &wild, 4);
  program.ApplyParameters(parameters, bad.data(), bad.size());
  // Ten bytes cover the 4-byte position and only 6 of the 16 bytes of the first value, so the cut
  // falls inside an entry.
  program.ApplyParameters(parameters, first.data(), 10);
  EXPECT_EQ(api.gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
