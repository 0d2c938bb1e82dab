// The shader-language scanner: token rules, lexical states, comments, directives and line counting,
// checked token by token, and against the Python tokenizer written apart from it over the corpus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Common/BuildPaths.h"
#include "Foundation/Utilities/PythonReference.h"
#include "Shaders/ShaderParserTestSupport.h"

namespace {

using shader_parser_tests::Parse;
using shader_parser_tests::ScanTokens;

// The tokens of a text without the end token, one "line KIND value" per line.
std::string Tokens(const std::string& text) {
  std::string all = ScanTokens(text);
  const size_t end = all.rfind('\n', all.size() - 2);
  return end == std::string::npos ? std::string() : all.substr(0, end + 1);
}

struct TokenCase {
  const char* text;
  const char* tokens;
};

class ShaderScannerTokens : public testing::TestWithParam<TokenCase> {};

TEST_P(ShaderScannerTokens, GiveTheRuleTokens) {
  EXPECT_EQ(Tokens(GetParam().text), GetParam().tokens) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ShaderScannerTokens,
    testing::Values(
        TokenCase{"SubShader SUBSHADER subshader SubShaders", "1 SUBSHADER\n1 SUBSHADER\n1 SUBSHADER\n1 IDENTIFIER SubShaders\n"},
        TokenCase{"color colors 2d 2 2.5", "1 COLOR\n1 IDENTIFIER colors\n1 TEXTURE_DIMENSION 2\n1 NUMBER 2\n1 NUMBER 2.5\n"},
        // A bracketed comparison keeps the comparison state: "less" is still a comparison.
        TokenCase{"ZTest [_ZTest] less", "1 ZTEST\n1 BRACKETED_NAME _ZTest\n1 COMPARISON 2\n"},
        TokenCase{"ZTest less less", "1 ZTEST\n1 COMPARISON 2\n1 IDENTIFIER less\n"},
        TokenCase{"ColorMask [_Mask] 0", "1 COLORMASK\n1 BRACKETED_NAME _Mask\n1 COLOR_MASK 0\n"},
        TokenCase{"ColorMask rgb 0", "1 COLORMASK\n1 COLOR_MASK 14\n1 NUMBER 0\n"},
        TokenCase{"colormask RGBA0", "1 COLORMASK\n1 COLOR_MASK 15\n"},
        // After a dimension word the texture-stage state holds until "}".
        TokenCase{"2d color range } color", "1 TEXTURE_DIMENSION 2\n1 IDENTIFIER color\n1 IDENTIFIER range\n1 CHAR 125\n1 COLOR\n"},
        TokenCase{"settexture previous alpha previous  alpha",
                  "1 SETTEXTURE\n1 COMBINER_SOURCE 4\n1 COMBINER_SOURCE 0\n1 IDENTIFIER alpha\n"},
        TokenCase{"settexture one constantcolor bind", "1 SETTEXTURE\n1 ONE\n1 CONSTANTCOLOR\n1 BIND\n"},
        TokenCase{"one constantcolor oneminusconstantalpha", "1 BLEND_FACTOR 1\n1 BLEND_FACTOR 1\n1 BLEND_FACTOR 0\n"},
        TokenCase{"/* a /* b */ c */ x", "1 IDENTIFIER x\n"},
        TokenCase{"/* a /* b */* c */ d */ x", "1 IDENTIFIER x\n"},
        TokenCase{"/* a */* b", "1 CHAR 42\n1 IDENTIFIER b\n"},
        TokenCase{"\"a\nb\nc\" x", "3 STRING a\\x0Ab\\x0Ac\n3 IDENTIFIER x\n"},
        TokenCase{"a\r\nb\n\rc\rd\ne", "1 IDENTIFIER a\n2 IDENTIFIER b\n3 IDENTIFIER c\n4 IDENTIFIER d\n5 IDENTIFIER e\n"},
        TokenCase{"#line 40\nx", "40 IDENTIFIER x\n"},
        TokenCase{"#line 4 2\r\nx", "42 IDENTIFIER x\n"},
        TokenCase{"#line\nx", "0 IDENTIFIER x\n"},
        TokenCase{"#lines #line5 # #", "1 IDENTIFIER #lines\n1 IDENTIFIER #line5\n1 IDENTIFIER #\n1 IDENTIFIER #\n"},
        TokenCase{"-.5 +5 1e3", "1 NUMBER -0.5\n1 CHAR 43\n1 NUMBER 5\n1 NUMBER 1\n1 IDENTIFIER e3\n"},
        TokenCase{"[Some Name (2)] [2x]",
                  "1 BRACKETED_NAME Some Name (2)\n1 CHAR 91\n1 NUMBER 2\n1 IDENTIFIER x\n1 CHAR 93\n"},
        TokenCase{"bind color color", "1 BIND\n1 VERTEX_COMPONENT 1\n1 COLOR\n"},
        TokenCase{"bind texcoord7 bind attr15 bind attr9", "1 BIND\n1 VERTEX_COMPONENT 11\n1 BIND\n1 VERTEX_COMPONENT 27\n1 BIND\n1 VERTEX_COMPONENT 21\n"},
        TokenCase{"fog { off global exp2 } off", "1 FOG\n1 CHAR 123\n1 FOG_MODE 0\n1 FOG_MODE -1\n1 FOG_MODE 3\n1 CHAR 125\n1 OFF\n"},
        TokenCase{"stencil { pass zero equal } pass zero", "1 STENCIL\n1 CHAR 123\n1 STENCIL_PASS\n1 STENCIL_OP 1\n1 COMPARISON 3\n1 CHAR 125\n1 PASS\n1 BLEND_FACTOR 0\n"},
        // Everything but the two mode words is dropped in the colour-material state, line breaks too.
        TokenCase{"colormaterial x\n{ emission emission", "1 COLORMATERIAL\n1 COLOR_MATERIAL_MODE 1\n1 EMISSION\n"},
        TokenCase{"texgen settexture texgen spheremap x", "1 IDENTIFIER texgen\n1 SETTEXTURE\n1 TEXGEN\n1 TEXGEN_MODE 0\n1 IDENTIFIER x\n"},
        TokenCase{"\x80 @", "1 CHAR 128\n1 CHAR 64\n"}));

TEST(ShaderScanner, AZeroByteEndsTheInputWithKindZero) {
  const std::string text("shader\0 pass", 12);
  EXPECT_EQ(ScanTokens(text), "1 SHADER\n1 END\n");
  EXPECT_EQ(ScanTokens(std::string("\"a\0b\" c", 7)), "1 CHAR 34\n1 IDENTIFIER a\n1 END\n");
  EXPECT_EQ(ScanTokens(std::string("/* a \0 */ b", 11)), "1 END\n");
}

TEST(ShaderScanner, EndIsRepeatedAfterAnUnterminatedComment) {
  StackAllocator texts(4096, kMemShader, "scanner test texts");
  SetShaderTokenTextAllocator(&texts);
  const std::string text = "/* open\n x";
  ScanShaderBegin(text.data(), text.size());
  EXPECT_EQ(ScanShaderToken(), 0);
  EXPECT_EQ(ScanShaderToken(), 0);
  EXPECT_EQ(GetShaderScanLine(), 2);
  ScanShaderEnd();
  SetShaderTokenTextAllocator(nullptr);
}

// The "#line" counter saturates instead of overflowing on long digit runs.
TEST(ShaderScanner, LineDirectiveSaturates) {
  EXPECT_EQ(Tokens("#line 2147483647\nx"), "2147483647 IDENTIFIER x\n");
  EXPECT_EQ(Tokens("#line 2147483648\nx"), "2147483647 IDENTIFIER x\n");
  // Lines after the largest number stay at it instead of wrapping.
  EXPECT_EQ(Tokens("#line 2147483647\n\n\"a\nb\" /*\n*/ x"), "2147483647 STRING a\\x0Ab\n2147483647 IDENTIFIER x\n");
  EXPECT_EQ(Tokens("#line " + std::string(255, '9') + "\nx"), "2147483647 IDENTIFIER x\n");
  // Past 255 digits the next one ends the directive and the rest is scanned as a number.
  EXPECT_EQ(Tokens("#line " + std::string(254, '0') + "77 5\nx"), "7 NUMBER 5\n8 IDENTIFIER x\n");
}

// The Python tokenizer, written apart from the scanner, must give the same kinds, values and lines.
void ExpectSameTokensAsPython(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string mine = ScanTokens(bytes.str());
  const std::string command =
      std::string(python_reference::kInterpreter) + " " + build_paths::kShaderTokenizer + " '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string theirs;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) theirs.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << command;
  EXPECT_EQ(mine, theirs) << file;
}

TEST(ShaderScanner, MatchesThePythonTokenizerOverTheCorpora) {
  ASSERT_TRUE(python_reference::InterpreterAvailable());
  int files = 0;
  for (const char* dir : {build_paths::kShaderCorpusDir, build_paths::kShaderFuzzCorpusDir}) {
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      ExpectSameTokensAsPython(entry.path());
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
