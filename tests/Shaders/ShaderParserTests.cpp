// The shader-language parser: golden dumps of the corpus, every message with its kind and line, the
// shader structure, the render state and the program blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Common/BuildPaths.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderChannelNames.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Shaders/ShaderParserTestSupport.h"
#include "Shaders/ShaderTestSupport.h"

namespace {

using namespace Shadeform;
using shader_parser_tests::Parse;
using shader_parser_tests::ParseResult;

// Binary mode keeps carriage returns, so the parser sees the bytes as stored and the golden
// comparison is exact. A file that cannot be opened yields an empty string, not an error.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::filesystem::path GoldenDir() { return std::filesystem::path(build_paths::kTestsSourceDir) / "Shaders" / "ShaderLanguage"; }

// ORVEX_UPDATE_GOLDEN=1 rewrites the files; a rewrite is reviewed by hand before it is committed.
TEST(ShaderParserGolden, CorpusDumpsEqualTheReviewedFiles) {
  // A tag keeps the spelling it was first registered with, so the dumps are those of fresh tables.
  shader_tests::RestartShaderSystem();
  // Only the presence of the variable counts; setting it to 0 also rewrites the files.
  const bool update = std::getenv("ORVEX_UPDATE_GOLDEN") != nullptr;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(build_paths::kShaderCorpusDir)) files.push_back(entry.path());
  // The order of directory_iterator is unspecified. The parses share the global name tables, so
  // without the sort the first spelling of a tag could come from a different file on another
  // machine.
  std::sort(files.begin(), files.end());
  // With an empty corpus the loop would run zero times and the test would pass without checking
  // anything.
  ASSERT_FALSE(files.empty());
  for (const auto& file : files) {
    // The temporary ParseResult lives until the end of this statement, so the tree is freed only
    // after Dump has built its string.
    const std::string dump = Parse(ReadFile(file)).Dump();
    // Only the stem is kept, so corpus files must differ in more than their extension or they
    // would share one golden file.
    const std::filesystem::path golden = GoldenDir() / (file.stem().string() + ".dump");
    if (update) {
      std::ofstream(golden, std::ios::binary) << dump;
      continue;
    }
    // A missing golden file stops the whole test here, while a mismatch below is recorded and the
    // loop goes on to the next file.
    ASSERT_TRUE(std::filesystem::exists(golden)) << golden;
    EXPECT_EQ(dump, ReadFile(golden)) << file;
  }
}

// ---- messages ----

struct MessageCase {
  const char* text;
  const char* message;
  bool warning;
  // Counted from 1. The invalid channel binding is the one case that expects 0.
  int32_t line;
  // Whether a tree comes back, which is separate from the message kind: an #error with text is
  // reported as an error and the shader still parses.
  bool parses;
};

class ShaderParserMessages : public testing::TestWithParam<MessageCase> {};

// Looks for the message anywhere in the list, so a case may produce others beside it. Text, kind
// and line must match in the same entry; a right text at a wrong line does not count.
TEST_P(ShaderParserMessages, ReportKindAndLine) {
  const MessageCase& c = GetParam();
  const ParseResult result = Parse(c.text);
  bool found = false;
  for (const ShaderError& e : result.errors)
    if (e.message.view() == c.message && e.warning == c.warning && e.line == c.line) found = true;
  EXPECT_TRUE(found) << c.message << "\n" << result.Dump();
  EXPECT_EQ(result.shader != nullptr, c.parses) << result.Dump();
}

#define PASS_TEXT(body) "Shader \"A\" {\nSubShader {\nPass {\n" body "\n}\n}\n}\n"

INSTANTIATE_TEST_SUITE_P(
    EveryMessage, ShaderParserMessages,
    testing::Values(
        MessageCase{"Shader \"A\" {\n/* open\n\n", "Parse error: Block comment not closed (EOF in comment)", false, 4, false},
        MessageCase{"Shader \"A\" {\n#line 12", "Parse error: EOF in #LINE directive", false, 2, false},
        MessageCase{"Shader \"A\" {\n#warning\n}", "Parse error: #warning not terminated", false, 2, false},
        MessageCase{"Shader \"A\" {\n#error \t\r\n}", "Parse error: #error not terminated", false, 2, false},
        MessageCase{"Shader \"A\" {\n#error without end", "Parse error: #error not terminated", false, 2, false},
        MessageCase{"Shader \"A\" {\n#warning  look here \n}", "look here ", true, 2, true},
        MessageCase{"Shader \"A\" {\n\n#error stop\r\n}", "stop", false, 3, true},
        MessageCase{"Shader \"A\" {\nPass", "Parse error: syntax error", false, 2, false},
        MessageCase{"Shader \"A\" {\nProperties { _T (\"T\", 2D) = \"white\" { TexGen SphereMap } }\n}",
                    "Fixed function TexGen used; it doesn't do anything now", true, 2, true},
        MessageCase{"Shader \"A\" {\nProperties { _T (\"T\", 2D) = \"white\" {\nMatrix [_M] } }\n}",
                    "Fixed function texture matrix '_M' used; they don't do anything now", true, 3, true},
        MessageCase{PASS_TEXT("BindChannels { Bind \"normal\", color }"), "Invalid channel binding (1 to 1)", false, 0, true},
        MessageCase{PASS_TEXT("SetTexture [_T] { Matrix [orvex_lightmapmatrix] }"),
                    "Fixed function texture matrix 'orvex_lightmapmatrix' used; they don't do anything now", true, 4, true},
        MessageCase{PASS_TEXT("SetTexture [_T] { combine texture * primary +- constant }"),
                    "Support for SetTexture combiner *+- has been removed", true, 4, true},
        MessageCase{PASS_TEXT("SetTexture [_T] { combine texture * primary - constant }"),
                    "Support for SetTexture combiner *- has been removed", true, 4, true},
        MessageCase{PASS_TEXT("SetTexture [_T] { combine texture +- primary }"),
                    "Support for SetTexture combiner +- has been removed", true, 4, true},
        MessageCase{PASS_TEXT("SetTexture [_T] { combine texture dot3 primary }"),
                    "Support for SetTexture combiner dot3 has been removed", true, 4, true},
        MessageCase{PASS_TEXT("SetTexture [_T] { combine texture dot3rgba primary }"),
                    "Support for SetTexture combiner dot3rgba has been removed", true, 4, true},
        MessageCase{PASS_TEXT("Program \"VP\" {\n}"), "Shader program had errors", false, 5, true},
        MessageCase{PASS_TEXT("Program \"vp\" { }\nProgram \"vp\" { }"), "Shader program of type 'vp' already exists", false, 5,
                    true}));

// The 4000 open blocks are never closed, yet the only message is the exhausted stack, not a syntax
// error at the end of the text. Together with the test of 500 levels below, this brackets the
// nesting limit.
TEST(ShaderParser, MemoryExhaustedPastTheStackLimit) {
  std::string text = "Shader \"A\" {\n";
  for (int i = 0; i < 4000; ++i) text += "Category {\n";
  const ParseResult result = Parse(text);
  EXPECT_EQ(result.shader, nullptr);
  // Must be an ASSERT, because the next line dereferences begin(), which is not valid on an empty
  // list.
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors.begin()->message.view(), "Parse error: memory exhausted");
}

TEST(ShaderParser, TextTooLongForTheScannerIsRefusedUnread) {
  ShaderErrors errors;
  const char text[] = "Shader \"A\" { }";
  // The claimed size is 2^31, one more than a signed 32-bit integer can hold, while the buffer
  // holds only a few bytes. The refusal has to rest on the size alone, since reading that far
  // would run off the array. The Parse helper is bypassed because it passes the real size.
  EXPECT_EQ(ParseShaderSource(text, size_t{1} << 31, shader_parser_tests::kTestPlatform, errors), nullptr);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.begin()->message.view(), "Parse error: memory exhausted");
}

TEST(ShaderParser, DeepNestingWithinTheLimitParses) {
  std::string text = "Shader \"A\" {\n";
  for (int i = 0; i < 500; ++i) text += "Category {\n";
  text += "SubShader { Pass { } }\n";
  for (int i = 0; i < 500; ++i) text += "}\n";
  text += "}\n";
  const ParseResult result = Parse(text);
  ASSERT_NE(result.shader, nullptr) << result.Dump();
  EXPECT_EQ(result.shader->subShaders.size(), 1u);
}

// ---- shader structure ----

TEST(ShaderParser, ByteOrderMarkIsSkipped) {
  const ParseResult plain = Parse("Shader \"A\" { }");
  // The hex escape \xBF ends at the S, which is not a hex digit. A following letter from A to F
  // would be swallowed into the escape.
  const ParseResult marked = Parse("\xEF\xBB\xBFShader \"A\" { }");
  ASSERT_NE(marked.shader, nullptr);
  EXPECT_EQ(marked.Dump(), plain.Dump());
  const ParseResult twoBytes = Parse("\xEF\xBB");
  EXPECT_EQ(twoBytes.Dump(), "error line 1: Parse error: syntax error\nnull\n");
}

TEST(ShaderParser, EmptyTextFailsAtTheLastLine) {
  EXPECT_EQ(Parse("").Dump(), "error line 1: Parse error: syntax error\nnull\n");
  EXPECT_EQ(Parse("  // only a comment\n/* and\n more */\n").Dump(), "error line 4: Parse error: syntax error\nnull\n");
}

TEST(ShaderParser, MinimalShaderAndTheCurrentName) {
  const ParseResult result = Parse("Shader \"A\" { }");
  ASSERT_NE(result.shader, nullptr);
  EXPECT_EQ(result.Dump(), "shader \"A\"\n");
  // The current name is held outside the parse result, so it outlives the tree and is replaced by
  // the next parse that reads a name.
  EXPECT_EQ(GetCurrentShaderName().view(), "A");
  // A failed parse keeps the name it had read.
  Parse("Shader \"B\" { junk");
  EXPECT_EQ(GetCurrentShaderName().view(), "B");
}

TEST(ShaderParser, TextAfterTheShaderIsASyntaxError) {
  EXPECT_EQ(Parse("Shader \"A\" { }\n\nShader \"B\" { }").Dump(), "error line 3: Parse error: syntax error\nnull\n");
  // A zero byte ends the input, so what follows it is never read.
  const std::string text("Shader \"A\" { }\0junk", 19);
  // The length 19 is 14 characters of shader, the zero byte and 4 of junk. It has to be given,
  // since building the string from the literal alone would stop at the zero.
  EXPECT_EQ(Parse(text).Dump(), "shader \"A\"\n");
}

// Inside a SubShader, state commands must be followed by a pass. Cull Off is accepted before a
// pass elsewhere in these tests, but fails after the last one and in a block that has no pass.
TEST(ShaderParser, StateCommandAfterTheLastPassFails) {
  EXPECT_EQ(Parse("Shader \"A\" { SubShader { Pass { } Cull Off } }").shader, nullptr);
  EXPECT_EQ(Parse("Shader \"A\" { SubShader { Cull Off } }").shader, nullptr);
}

// The pass starts with the sub-shader's tags, and its own block only adds names not yet there:
// Queue stays Geometry and X is new. The sub-shader still has one tag afterwards, so nothing flows
// back up.
TEST(ShaderParser, InheritedTagsAreNotReplaced) {
  const ParseResult result =
      Parse("Shader \"A\" { SubShader { Tags { \"Queue\" = \"Geometry\" } Pass { Tags { \"Queue\" = \"Transparent\" \"X\" = \"1\" } } } }");
  ASSERT_NE(result.shader, nullptr);
  const ParserSubShader& sub = *result.shader->subShaders[0];
  const auto& pass = static_cast<const ParserPass&>(*sub.passes[0]);
  EXPECT_EQ(pass.state.tags.at(kShaderTagQueue), GetShaderTagID("Geometry"));
  EXPECT_EQ(pass.state.tags.at(GetShaderTagID("X")), GetShaderTagID("1"));
  EXPECT_EQ(sub.tags.size(), 1u);
  // Within one block the later entry wins.
  const ParseResult again = Parse("Shader \"A\" { SubShader { Tags { Queue = A Queue = B } Pass { } } }");
  EXPECT_EQ(again.shader->subShaders[0]->tags.at(kShaderTagQueue), GetShaderTagID("B"));
}

// A repeated name is not merged: both _X entries stay, in source order. _V is declared Float, but
// its four-part default makes it a Vector. The three-part colour gets 1 as its fourth value. Of
// the three bracketed words only Foo remains an attribute; the flags hold 48, which is 0x30, two
// bits.
TEST(ShaderParser, Properties) {
  const ParseResult result = Parse(
      "Shader \"A\" { Properties {\n"
      " _X (\"x\", Float) = 1 _X (\"x2\", Float) = 2\n"
      " _V (\"v\", Float) = (1, 2, 3, 4)\n"
      " [HDR] [Foo] [gamma] _C (\"c\", Color) = (1, 1, 1)\n"
      "} }");
  ASSERT_NE(result.shader, nullptr) << result.Dump();
  const auto& props = result.shader->properties;
  ASSERT_EQ(props.size(), 4u);
  EXPECT_EQ(props[0].description.view(), "x");
  EXPECT_EQ(props[1].description.view(), "x2");
  EXPECT_EQ(props[2].kind, kParserPropertyVector);
  EXPECT_EQ(props[3].kind, kParserPropertyColor);
  EXPECT_EQ(props[3].flags, 48);
  ASSERT_EQ(props[3].attributes.size(), 1u);
  EXPECT_EQ(props[3].attributes[0].view(), "Foo");
  EXPECT_EQ(props[3].defaultValue[3], 1.0f);
  EXPECT_EQ(props[0].textureDimension, 5);
}

// The two texts differ only in the empty braces after the texture default. Without them the
// property that follows no longer parses.
TEST(ShaderParser, TexturePropertyKeepsTheTextureStageStateWithoutOptions) {
  EXPECT_EQ(Parse("Shader \"A\" { Properties { _T (\"t\", 2D) = \"white\" _C (\"c\", Color) = (1, 1, 1, 1) } }").shader, nullptr);
  const ParseResult result =
      Parse("Shader \"A\" { Properties { _T (\"t\", 2D) = \"white\" { } _C (\"c\", Color) = (1, 1, 1, 1) } }");
  ASSERT_NE(result.shader, nullptr);
  EXPECT_EQ(result.shader->properties.size(), 2u);
}

// The pass name is upper-cased, grab to GRAB, while the texture name and the UsePass path keep
// their spelling. The later Fallback Off sets its flag but does not clear the name given before
// it.
TEST(ShaderParser, GrabPassUsePassAndFallbacks) {
  const ParseResult result = Parse(
      "Shader \"A\" { SubShader { GrabPass { \"_Grab\" Name \"grab\" } GrabPass { } UsePass \"B/P\" }\n"
      "Fallback \"X\", 1 Fallback Off }");
  ASSERT_NE(result.shader, nullptr) << result.Dump();
  const auto& passes = result.shader->subShaders[0]->passes;
  ASSERT_EQ(passes.size(), 3u);
  const auto& grab = static_cast<const ParserGrabPass&>(*passes[0]);
  EXPECT_EQ(grab.textureName.view(), "_Grab");
  EXPECT_EQ(grab.name.view(), "GRAB");
  EXPECT_TRUE(static_cast<const ParserGrabPass&>(*passes[1]).name.empty());
  EXPECT_EQ(static_cast<const ParserUsePass&>(*passes[2]).passName.view(), "B/P");
  EXPECT_EQ(result.shader->fallback.view(), "X");
  EXPECT_TRUE(result.shader->fallbackOff);
}

// ---- render state ----

const ParserPass& FirstPass(const ParseResult& result) {
  // Needs a parsed shader whose first sub-shader starts with an ordinary pass; nothing is checked
  // here, and the cast would be wrong for a grab or use pass. The reference points into the tree
  // owned by the result, so it must not outlive it.
  return static_cast<const ParserPass&>(*result.shader->subShaders[0]->passes[0]);
}

// The dump compares a pass with a default-constructed state, so a changed default would go unseen
// there. The values are therefore checked one by one.
TEST(ShaderParserState, EmptyPassHasTheDefaultState) {
  const ParseResult result = Parse("Shader \"A\" { SubShader { Pass { } } }");
  ASSERT_NE(result.shader, nullptr);
  const ParserState& s = FirstPass(result).state;
  EXPECT_EQ(result.Dump(), "shader \"A\"\n  subshader lod 0 tags {}\n    pass\n");
  EXPECT_EQ(s.zTest.value, 4);
  EXPECT_EQ(s.cull.value, 2);
  EXPECT_EQ(s.colorMask.value, 15);
  // The default alpha of color is 1.1, not 1, so a pass that sets a colour with alpha 1 always
  // differs from the default and shows up in a dump.
  EXPECT_FLOAT_EQ(s.color.w.value, 1.1f);
  EXPECT_EQ(s.diffuse.w.value, 1);
  EXPECT_EQ(s.stencilComp.value, 8);
  EXPECT_EQ(s.stencilCompBack.value, 8);
  EXPECT_EQ(s.stencilReadMask.value, 255);
  EXPECT_EQ(s.fogMode, -1);
  EXPECT_EQ(s.gpuProgramID, -1);
  EXPECT_EQ(s.fogStart.propertyID, GetPropertyNameID("orvex_FogStart"));
  EXPECT_EQ(s.fogColor.vectorPropertyID, GetPropertyNameID("orvex_FogColor"));
  // Without this check the comparison above would also pass if the field and the lookup both gave
  // -1.
  EXPECT_NE(s.fogColor.vectorPropertyID, -1);
  EXPECT_EQ(s.srcBlend.value, 1);
  EXPECT_EQ(s.dstBlendAlpha.value, 0);
  EXPECT_EQ(s.channels.targetMask, 0u);
}

struct StateCase {
  const char* commands;
  const char* dump;  // the pass's state lines
};

class ShaderParserStateCommands : public testing::TestWithParam<StateCase> {};

// The whole dump is compared, so a command that also touched another field, or raised a message,
// would fail its case.
TEST_P(ShaderParserStateCommands, SetTheirFields) {
  const ParseResult result = Parse(std::string("Shader \"A\" { SubShader { Pass { ") + GetParam().commands + " } } }");
  EXPECT_EQ(result.Dump(), std::string("shader \"A\"\n  subshader lod 0 tags {}\n    pass\n") + GetParam().dump);
}

// An empty expectation means the pass ends up with the default state. Blend with one pair sets the
// colour and alpha factors alike, and the comma form sets them apart. AlphaTest Off after Greater
// 0.5 leaves the reference at 0.5. In the channel cases the masks are bit sets: target 4 gives
// 0x10 and source 3 gives 0x8, while targets 0 and 1 with sources 0 and 2 give 0x3 and 0x5.
INSTANTIATE_TEST_SUITE_P(
    Commands, ShaderParserStateCommands,
    testing::Values(
        StateCase{"Blend SrcAlpha OneMinusSrcAlpha",
                  "      srcBlend 5\n      dstBlend 10\n      srcBlendAlpha 5\n      dstBlendAlpha 10\n"},
        StateCase{"Blend One Zero, [_SrcA] [_DstA]", "      srcBlendAlpha [_SrcA]\n      dstBlendAlpha [_DstA]\n"},
        StateCase{"Blend ConstantColor Zero", ""},
        StateCase{"Blend DstColor One Blend Off", ""},
        StateCase{"ZTest On", ""},
        StateCase{"ZTest Off", "      zTest 0\n"},
        StateCase{"AlphaTest [_Func] [_Cutoff]", "      alphaTestRef [_Cutoff]\n"},
        StateCase{"AlphaTest Greater 0.5 AlphaTest Off", "      alphaTestRef 0.5\n"},
        StateCase{"AlphaTest On 2", "      alphaTestFunc 4\n      alphaTestRef 2\n"},
        StateCase{"Color [_Tint]", "      color (0, 0, 0, 0) [_Tint]\n"},
        StateCase{"Color (1, 0, 0)", "      color (1, 0, 0, 1)\n"},
        StateCase{"Color (1, [_G], 0, 0.5)", "      color (1, [_G], 0, 0.5)\n"},
        StateCase{"ColorMask 0", "      colorMask 0\n"},
        StateCase{"ColorMask Off", "      colorMask 0\n"},
        StateCase{"ColorMask RGB", "      colorMask 14\n"},
        StateCase{"Cull Front", "      cull 1\n"},
        StateCase{"Cull Off", "      cull 0\n"},
        StateCase{"ZWrite Off AlphaToMask [_A2M]", "      zWrite 0\n      alphaToMask [_A2M]\n"},
        StateCase{"Lighting On SeparateSpecular On", "      lighting 1\n      separateSpecular 1\n"},
        StateCase{"Offset 1, -2", "      offsetFactor 1\n      offsetUnits -2\n"},
        StateCase{"BlendOp Sub", "      blendOp 1\n      blendOpAlpha 1\n"},
        StateCase{"BlendOp Min, HslLuminosity", "      blendOp 3\n      blendOpAlpha 35\n"},
        StateCase{"ColorMaterial AmbientAndDiffuse", "      colorMaterial 2\n"},
        StateCase{"Name \"base\" LOD 5 GpuProgramID 3", "      name \"BASE\"\n      gpuProgramID 3\n      lod 5\n"},
        StateCase{"Stencil { Comp Equal Pass Replace }", "      stencilPass 2\n      stencilComp 3\n"},
        StateCase{"Fog { Mode Off Range [_S], 2 }", "      fogStart [_S]\n      fogEnd 2\n      fogMode 0\n"},
        StateCase{"Material { Shininess 0.7 Emission [_E] }", "      shininess 0.699999988\n      emission (0, 0, 0, 0) [_E]\n"},
        StateCase{"BindChannels { Bind \"texcoord\", texcoord0 }", "      channels target 0x10 source 0x8 4<-3\n"},
        StateCase{"BindChannels { Bind \"Vertex\", vertex Bind \"color\", color }", "      channels target 0x3 source 0x5 0<-0 1<-2\n"},
        // The saturated numbers of "lod" and "gpuprogramid".
        StateCase{"LOD 99999999999 GpuProgramID -99999999999", "      gpuProgramID -2147483648\n      lod 2147483647\n"}));

struct CombinerCase {
  const char* combine;
  uint32_t color;
  uint32_t alpha;
};

class ShaderParserCombiners : public testing::TestWithParam<CombinerCase> {};

// The stage's first texture combine is read as two codes, one for colour and one for alpha. A
// single expression fills both with the same code.
TEST_P(ShaderParserCombiners, EncodeTheirCodes) {
  const ParseResult result =
      Parse(std::string("Shader \"A\" { SubShader { Pass { SetTexture [_T] { combine ") + GetParam().combine + " } } } }");
  ASSERT_NE(result.shader, nullptr) << result.Dump();
  const ParserTextureStage& stage = FirstPass(result).textureStages[0];
  // std::hex makes a mismatch print in the notation of the table.
  EXPECT_EQ(stage.colorCombiner, GetParam().color) << std::hex << stage.colorCombiner;
  EXPECT_EQ(stage.alphaCombiner, GetParam().alpha) << std::hex << stage.alphaCombiner;
}

// In these codes the top byte follows the suffix: 2 for double, 4 for quad and 1 without one. Only
// the case with a comma gives alpha its own code, and there the same word, texture, encodes
// differently: 0x1010000 for colour and 0x1050004 for alpha.
INSTANTIATE_TEST_SUITE_P(Codes, ShaderParserCombiners,
                         testing::Values(CombinerCase{"texture * primary double", 0x2010103, 0x2010103},
                                         CombinerCase{"previous lerp(texture) constant", 0x1008102, 0x1008102},
                                         CombinerCase{"texture, texture", 0x1010000, 0x1050004},
                                         CombinerCase{"one - texture + primary alpha quad", 0x4090207, 0x4090207},
                                         CombinerCase{"texture - constant", 0x1010402, 0x1010402},
                                         CombinerCase{"texture * constant + primary", 0x101A203, 0x101A203}));

// A stage without a block keeps the default combiner. The empty error list matters as well: the
// exact spelling orvex_LightmapMatrix sets the flag silently, while the lower-case spelling in the
// message cases above gives a warning.
TEST(ShaderParserState, TextureStages) {
  const ParseResult result = Parse(
      "Shader \"A\" { SubShader { Pass { SetTexture [_A] SetTexture [_B] { ConstantColor (1, 0, 0, 1) "
      "Matrix [orvex_LightmapMatrix] } } } }");
  ASSERT_NE(result.shader, nullptr) << result.Dump();
  EXPECT_TRUE(result.errors.empty());
  const auto& stages = FirstPass(result).textureStages;
  ASSERT_EQ(stages.size(), 2u);
  EXPECT_EQ(stages[0].texturePropertyID, GetPropertyNameID("_A"));
  EXPECT_EQ(stages[0].colorCombiner, kDefaultColorCombiner);
  EXPECT_TRUE(stages[1].hasConstantColor);
  EXPECT_TRUE(stages[1].usesLightmapMatrix);
}

// Cull Front from the Category reaches both passes inside it. Blend One One stays in the first
// pass, whose sibling still has dstBlend 0, and the SubShader outside the Category has the default
// cull of 2.
TEST(ShaderParserState, ScopesCopyTheirStateDown) {
  const ParseResult result = Parse(
      "Shader \"A\" { Category { Cull Front SubShader { ZWrite Off Pass { Blend One One } Pass { } } } SubShader { Pass { } } }");
  ASSERT_NE(result.shader, nullptr) << result.Dump();
  const auto& first = static_cast<const ParserPass&>(*result.shader->subShaders[0]->passes[0]).state;
  const auto& second = static_cast<const ParserPass&>(*result.shader->subShaders[0]->passes[1]).state;
  const auto& outside = static_cast<const ParserPass&>(*result.shader->subShaders[1]->passes[0]).state;
  EXPECT_EQ(first.cull.value, 1);
  EXPECT_EQ(first.zWrite.value, 0);
  EXPECT_EQ(first.dstBlend.value, 1);
  EXPECT_EQ(second.dstBlend.value, 0);
  EXPECT_EQ(second.cull.value, 1);
  EXPECT_EQ(outside.cull.value, 2);
}

TEST(ShaderParserState, ChannelBindingRules) {
  ParserChannelBindings b;
  b.Bind(-1, 0);  // the unknown channel marks bit 31
  EXPECT_EQ(b.sourceMask, 0x80000000u);
  EXPECT_EQ(b.targetMask, 1u);
  EXPECT_EQ(b.source[0], -1);
  // A target of -1 records only the source: bit 3 joins bit 31, giving 0x80000008, and the target
  // mask stays 1.
  b.Bind(3, -1);
  EXPECT_EQ(b.sourceMask, 0x80000008u);
  EXPECT_EQ(b.targetMask, 1u);
  EXPECT_TRUE(ParserChannelBindings::IsValidBinding(0, 0));
  // An unknown side, source or target, is accepted as valid here, so no message comes from an
  // unrecognised name.
  EXPECT_TRUE(ParserChannelBindings::IsValidBinding(7, -1));
  EXPECT_TRUE(ParserChannelBindings::IsValidBinding(-1, 12));
  // Sources and targets are numbered differently: normal is source 1 but target 2, and color is
  // source 2 but target 1. Equal numbers are therefore not a match, which is why 1 to 1 is refused
  // below.
  EXPECT_TRUE(ParserChannelBindings::IsValidBinding(1, 2));
  EXPECT_TRUE(ParserChannelBindings::IsValidBinding(2, 1));
  EXPECT_TRUE(ParserChannelBindings::IsValidBinding(7, 11));
  EXPECT_FALSE(ParserChannelBindings::IsValidBinding(1, 1));
  EXPECT_FALSE(ParserChannelBindings::IsValidBinding(0, 3));
  EXPECT_FALSE(ParserChannelBindings::IsValidBinding(3, 0));
  // Texture coordinates start at source 3, so texcoord2 is 3 + 2 = 5. The lookup ignores case, as
  // Tangent shows, and gives -1 for a name it does not know.
  EXPECT_EQ(GetShaderChannelFromName("texcoord2"), 5);
  EXPECT_EQ(GetShaderChannelFromName("Tangent"), 7);
  EXPECT_EQ(GetShaderChannelFromName("texcoord4"), -1);
}

// ---- programs ----

ParseResult ParseProgram(const std::string& programs, int32_t platform = shader_parser_tests::kTestPlatform) {
  return Parse("Shader \"A\" { SubShader { Pass { " + programs + " } } }", platform);
}

// An empty block still allocates its program, so a filled slot with no sub-programs differs from a
// null one.
TEST(ShaderParserPrograms, EmptyBlockFillsItsSlot) {
  const ParseResult result = ParseProgram("Program \"gp\" { }");
  ASSERT_NE(result.shader, nullptr);
  const ParserPass& pass = FirstPass(result);
  ASSERT_NE(pass.programs[3], nullptr);
  EXPECT_TRUE(pass.programs[3]->subPrograms.empty());
  EXPECT_EQ(pass.programs[0], nullptr);
}

// The repeated block is reported as an error, yet the parse goes on and the later block wins: the
// sub-program "one" is gone from slot 1.
TEST(ShaderParserPrograms, SecondBlockOfAKindTakesTheSlot) {
  const ParseResult result = ParseProgram("Program \"vp\" { SubProgram { \"one\" } } Program \"vp\" { }");
  ASSERT_NE(result.shader, nullptr);
  EXPECT_EQ(result.errors.size(), 1u);
  EXPECT_TRUE(FirstPass(result).programs[1]->subPrograms.empty());
}

// The block is accepted by the grammar but reaches no pass, not even the one that follows it.
TEST(ShaderParserPrograms, ProgramOutsideAPassIsDiscarded) {
  const ParseResult result = Parse("Shader \"A\" { SubShader { Program \"vp\" { } Pass { } } }");
  ASSERT_NE(result.shader, nullptr);
  EXPECT_EQ(FirstPass(result).programs[1], nullptr);
}

TEST(ShaderParserPrograms, PlatformTest) {
  const std::string text =
      "Program \"vp\" { SubProgram \"opengl \" { \"gl\" } SubProgram \"d3d11 \" { \"dx\" } SubProgram \"gles \" { \"es\" } "
      "SubProgram { \"any\" } }";
  // Joins the texts of the sub-programs that were kept, in source order, so one string shows both
  // the choice and the order. The sub-program without a description appears in each result.
  auto texts = [&](int32_t platform) {
    const ParseResult result = ParseProgram(text, platform);
    std::string out;
    for (const ParserSubProgram* sub : FirstPass(result).programs[1]->subPrograms)
      out += std::string(reinterpret_cast<const char*>(sub->text.data()), sub->text.size()) + " ";
    return out;
  };
  EXPECT_EQ(texts(0), "gl any ");
  EXPECT_EQ(texts(2), "dx any ");
  // For 8 and 17 the choice follows the platform names, which Parse sets to "gles " while it runs.
  // The trailing space is part of the name.
  EXPECT_EQ(texts(8), "es any ");
  EXPECT_EQ(texts(17), "es any ");
  EXPECT_EQ(texts(16), "gl dx es any ");
  // No platform names: every described sub-program of the GL renderers is dropped.
  shader_parser_tests::PlatformNamesScope none({});
  const std::string whole = "Shader \"A\" { SubShader { Pass { " + text + " } } }";
  ShaderErrors errors;
  // Parse would install its own platform names over the empty list, so the parser is called
  // directly. No ParseResult owns this tree, hence the explicit delete at the end.
  ParserShader* shader = ParseShaderSource(whole.data(), whole.size(), 11, errors);
  ASSERT_NE(shader, nullptr);
  const auto& pass = static_cast<const ParserPass&>(*shader->subShaders[0]->passes[0]);
  EXPECT_EQ(pass.programs[1]->subPrograms.size(), 1u);
  DeleteParserShader(shader);
}

TEST(ShaderParserPrograms, SkippedSubProgramLeavesNoTrace) {
  const ParseResult result = ParseProgram(
      "Program \"vp\" { SubProgram \"d3d9 \" { Keywords { \"NOT_REGISTERED_BY_A_SKIP\" } Vector 99999999999 [_X] -1 } }");
  ASSERT_NE(result.shader, nullptr) << result.Dump();
  EXPECT_TRUE(FirstPass(result).programs[1]->subPrograms.empty());
  // Skipping does not relax the grammar: a Vector without its leading number fails the parse even
  // in a sub-program that would be dropped.
  EXPECT_EQ(ParseProgram("Program \"vp\" { SubProgram \"d3d9 \" { Vector [_X] } }").shader, nullptr);
}

// A texture without a number takes the count of textures before it, so _A gets 0 and _C gets 2
// although _B asked for 5. Vector and Matrix after ConstBuffer go into that buffer's lists. When
// the program text or the program index is given twice, the later one replaces the earlier.
TEST(ShaderParserPrograms, SubProgramItems) {
  const ParseResult result = ParseProgram(
      "Program \"fp\" { SubProgram \"gles \" {\n"
      "SetTexture [_A] 2D SetTexture 5 [_B] 2D SetTexture [_C] 2D SetTexture 7 [_D] CUBE 3\n"
      "ConstBuffer \"$Globals\" 64 Vector 0 [_Color] Matrix 16 [_M]\n"
      "Keywords { \"A\" \"B\" } \"first\" \"second\" GpuProgramIndex 3 GpuProgramIndex 4\n"
      "} }");
  ASSERT_NE(result.shader, nullptr) << result.Dump();
  const ParserSubProgram& sub = *FirstPass(result).programs[2]->subPrograms[0];
  ASSERT_EQ(sub.textureParams.size(), 4u);
  EXPECT_EQ(sub.textureParams[1].index, 5);
  // Without a trailing number the sampler takes the texture's index; the last texture names its
  // own, 3.
  EXPECT_EQ(sub.textureParams[1].samplerIndex, 5);
  EXPECT_EQ(sub.textureParams[2].index, 2);  // the count so far, not the last index + 1
  EXPECT_EQ(sub.textureParams[3].samplerIndex, 3);
  EXPECT_EQ(sub.textureParams[3].dimension, 4);
  ASSERT_EQ(sub.constantBuffers.size(), 1u);
  EXPECT_EQ(sub.constantBuffers[0].valueParams.size(), 1u);
  EXPECT_EQ(sub.constantBuffers[0].valueParams[0].name.view(), "_Color");
  EXPECT_EQ(sub.constantBuffers[0].matrixParams.size(), 1u);
  EXPECT_TRUE(sub.valueParams.empty());
  EXPECT_EQ(sub.keywords.Count(), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sub.text.data()), sub.text.size()), "second");
  EXPECT_EQ(sub.gpuProgramIndex, 4);
}

// A Keywords block replaces the set and does not add to it, so A is gone after the empty block.
TEST(ShaderParserPrograms, EmptyKeywordsBlockClearsTheSet) {
  const ParseResult result = ParseProgram("Program \"vp\" { SubProgram { Keywords { \"A\" } Keywords { } } }");
  ASSERT_NE(result.shader, nullptr);
  EXPECT_TRUE(FirstPass(result).programs[1]->subPrograms[0]->keywords.IsEmpty());
}

// Unlike BindChannels in a pass, this form reports nothing for the odd pair vertex to texcoord0 or
// for an unknown name.
TEST(ShaderParserPrograms, BindIsUnvalidatedAndASyntaxErrorAfterSetTexture) {
  const ParseResult result = ParseProgram("Program \"vp\" { SubProgram { Bind \"vertex\" texcoord0 Bind \"nothing\" normal } }");
  ASSERT_NE(result.shader, nullptr) << result.Dump();
  EXPECT_TRUE(result.errors.empty());
  const ParserChannelBindings& channels = FirstPass(result).programs[1]->subPrograms[0]->channels;
  EXPECT_EQ(channels.source[4], 0);
  EXPECT_EQ(channels.source[2], -1);
  // Targets 4 and 2 give 0x10 + 0x04 = 0x14. In the source mask, vertex is bit 0 and the unknown
  // name is bit 31.
  EXPECT_EQ(channels.targetMask, 0x14u);
  EXPECT_EQ(channels.sourceMask, 0x80000001u);
  // Bind must come before the parameters: after a SetTexture the same line no longer parses.
  EXPECT_EQ(ParseProgram("Program \"vp\" { SubProgram { SetTexture [_A] 2D Bind \"vertex\" texcoord0 } }").shader, nullptr);
}

// Out-of-range numbers saturate to the field's range; a negative index stays "none".
TEST(ShaderParserPrograms, NumbersSaturate) {
  // The program index covers the unsigned 32-bit range: 4294967296 is one too many and is cut to
  // 0xFFFFFFFF, while 4294967295 just fits. As a signed value both are -1, the same as no index.
  const ParseResult result = ParseProgram(
      "Program \"vp\" { SubProgram { GpuProgramIndex 4294967296 Vector 99999999999 [_A] -99999999999 } "
      "SubProgram { GpuProgramIndex -3 } SubProgram { GpuProgramIndex 4294967295 } SubProgram { GpuProgramIndex -0.5 } }");
  ASSERT_NE(result.shader, nullptr) << result.Dump();
  const auto& subs = FirstPass(result).programs[1]->subPrograms;
  EXPECT_EQ(static_cast<uint32_t>(subs[0]->gpuProgramIndex), 0xFFFFFFFFu);
  // A parameter's index and count are signed 32-bit values, so they stop at the two ends of that
  // range and do not wrap.
  EXPECT_EQ(subs[0]->valueParams[0].index, INT32_MAX);
  EXPECT_EQ(subs[0]->valueParams[0].count, INT32_MIN);
  EXPECT_EQ(subs[1]->gpuProgramIndex, -1);
  EXPECT_EQ(static_cast<uint32_t>(subs[2]->gpuProgramIndex), 0xFFFFFFFFu);
  // The sign is tested before the fraction is dropped: -0.5 gives -1, where plain truncation would
  // give index 0.
  EXPECT_EQ(subs[3]->gpuProgramIndex, -1);
}

}  // namespace
