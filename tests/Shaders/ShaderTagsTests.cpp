// Shader tags: the twelve fixed IDs, case-insensitive interning with the first spelling kept, and names
// back from IDs.
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ShaderProperties/ShaderTags.h"
#include "Shaders/ShaderTestSupport.h"

namespace {

// The body runs twice, the second time after another shut-down, so the new tags must get 12, 13
// and 14 both times; a tag surviving the restart would shift them.
TEST(ShaderTags, BuiltinTagsAreCaseInsensitiveAndNewOnesFollowFrom12) {
  shader_tests::RunAcrossRestart([] {
    struct Case {
      const char* text;
      int32_t id;
    };
    const Case cases[] = {{"LightMode", 0},  {"lightmode", 0},       {"LIGHTMODE", 0},  {"ShadowCaster", 1},
                          {"VERTEX", 3},     {"vertexlmrgbm", 5},    {"True", 6},       {"TRUE", 6},
                          {"Queue", 7},      {"IgnoreProjector", 10}, {"ShadowSupport", 11}};
    for (const Case& c : cases) EXPECT_EQ(GetShaderTagID(c.text), c.id) << c.text;
    // The first lookup spelled it LightMode, but a hit leaves the table's own spelling in place.
    EXPECT_EQ(GetShaderTagName(0).view(), "LIGHTMODE");
    EXPECT_EQ(GetShaderTagName(3).view(), "Vertex");
    EXPECT_EQ(GetShaderTagName(6).view(), "true");

    // Asking for an unknown text adds it, so call order fixes the IDs here; the empty text takes
    // 14, which leaves 15 the first without a name.
    EXPECT_EQ(GetShaderTagID("DisableBatching"), 12);
    EXPECT_EQ(GetShaderTagID("LodFading"), 13);
    EXPECT_EQ(GetShaderTagID("DISABLEBATCHING"), 12);
    EXPECT_EQ(GetShaderTagName(12).view(), "DisableBatching") << "the first spelling stays";
    EXPECT_EQ(GetShaderTagID(""), 14) << "the empty text is a tag like any other";
    EXPECT_EQ(GetShaderTagName(14).view(), "");
    EXPECT_EQ(GetShaderTagName(-1).view(), "<unknown tag>");
    EXPECT_EQ(GetShaderTagName(15).view(), "<unknown tag>");
  });
}

TEST(ShaderTags, OnlyAsciiLettersFold) {
  shader_tests::RunAcrossRestart([] {
    const int32_t upper = GetShaderTagID("\xC3\x89T\xC3\x89");  // UTF-8 text with capitals outside ASCII
    // 0x89 and 0xA9 differ by 0x20, as ASCII capitals and small letters do, so folding every byte
    // by that bit would merge these two.
    EXPECT_NE(GetShaderTagID("\xC3\xA9t\xC3\xA9"), upper);
    EXPECT_EQ(GetShaderTagID("\xC3\x89t\xC3\x89"), upper);
  });
}

}  // namespace
