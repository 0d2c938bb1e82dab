// The keyword table's built-in numbers, registration beyond them, the 128 limit, the stored text form
// of a keyword set, and the global pass context.
#include <gtest/gtest.h>

#include <string>

#include "Foundation/LogCapture.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderPropertySheet.h"
#include "Shaders/ShaderTestSupport.h"

namespace {

using shader_tests::ID;
using shader_tests::RunAcrossRestart;

// Both words start with all 128 bits set, so a reader that merely added bits would leave every
// keyword enabled and fail the count checks. Names not yet in the table are registered by the
// read, so calling this can use up indices.
ShaderKeywordSet FromText(const char* text) {
  ShaderKeywordSet set;
  set.words[0] = set.words[1] = ~uint64_t{0};  // replaced, not merged
  SetShaderKeywordsFromString(text, set);
  return set;
}

// The string starts out non-empty so that a writer which appended would leave "stale" in the
// result. The return value is a copy because the view points into a local.
std::string ToText(const ShaderKeywordSet& set) {
  EngineString text("stale");
  ShaderKeywordSetToString(set, text);
  return std::string(text.view());
}

TEST(ShaderKeywords, BuiltinKeywordsHaveFixedNumbersAndNewOnesFollow) {
  RunAcrossRestart([] {
    struct Case {
      const char* name;
      int index;
    };
    const Case cases[] = {{"SPOT", 0},       {"POINT", 3},       {"LIGHTMAP_ON", 14}, {"FOG_EXP", 21},
                          {"_EMISSION", 23}, {"ORVEX_HDR_ON", 28}, {"ETC1_EXTERNAL_ALPHA", 31}};
    for (const Case& c : cases) EXPECT_EQ(GetShaderKeywordIndex(c.name), c.index) << c.name;
    // The second pass shows that looking a name up again neither renumbers it nor registers it
    // twice.
    for (const Case& c : cases) EXPECT_EQ(GetShaderKeywordIndex(c.name), c.index) << "again: " << c.name;
    // The expected 32 and 33 depend on call order: they hold only while nothing beyond the
    // built-in names has been registered before this line.
    EXPECT_EQ(GetShaderKeywordIndex("ORVEX_COLORSPACE_GAMMA"), 32);
    EXPECT_EQ(GetShaderKeywordIndex("BILLBOARD_FACE_CAMERA_POS"), 33);
    EXPECT_EQ(GetShaderKeywordIndex("ORVEX_COLORSPACE_GAMMA"), 32);
    EXPECT_STREQ(GetShaderKeywordName(33), "BILLBOARD_FACE_CAMERA_POS");
    EXPECT_STREQ(GetShaderKeywordName(0), "SPOT");
    // An index not handed out yet (34), one past the limit (200) and a negative one each give an
    // empty string. A null pointer would fail the compare.
    EXPECT_STREQ(GetShaderKeywordName(34), "");
    EXPECT_STREQ(GetShaderKeywordName(200), "");
    EXPECT_STREQ(GetShaderKeywordName(-1), "");
  });
}

TEST(ShaderKeywords, TheHundredAndTwentyNinthNameSharesBit127AndIsReportedOnce) {
  RunAcrossRestart([] {
    // The message is logged once per text, so a report remembered from earlier would keep this one
    // out of the capture.
    ClearLogMessageOnceSet();
    // Fills each index from the first free one up to 127, so the next new name finds no place.
    for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
      ASSERT_EQ(GetShaderKeywordIndex("KW_" + std::to_string(i)), i);
    LogCapture log;
    EXPECT_EQ(GetShaderKeywordIndex("ONE_TOO_MANY"), 127);
    EXPECT_EQ(GetShaderKeywordIndex("ONE_TOO_MANY"), 127);
    const std::string all = log.All();
    const std::string head = "Maximum number (128) of shader keywords exceeded, keyword ONE_TOO_MANY will be ignored.\n"
                             "You will have to delete some shaders or make them use less keywords.\n"
                             "Keywords used in project now: DIRECTIONAL DIRECTIONAL_COOKIE ";
    const size_t at = all.find(head);
    ASSERT_NE(at, std::string::npos) << all;
    // The search resumes one character after the first hit, so a second report from the repeated
    // lookup would be found.
    EXPECT_EQ(all.find(head, at + 1), std::string::npos) << "reported once";
    // The list is sorted as text and not by index: "KW_127" comes before "KW_32" because '1' is
    // less than '3'.
    EXPECT_NE(all.find("KW_126 KW_127 KW_32", at), std::string::npos);
    EXPECT_NE(all.find("VERTEXLIGHT_ON _EMISSION", at), std::string::npos) << "'_' sorts after the capitals";
    // Reading a set from text goes through the same overflow, so the extra name turns on the bit
    // of KW_127. The bit keeps its first name, so a set cannot tell which of the two enabled it.
    EXPECT_TRUE(FromText("ONE_TOO_MANY").IsEnabled(127));
    EXPECT_STREQ(GetShaderKeywordName(127), "KW_127");
  });
}

TEST(ShaderKeywords, TextFormSplitsAtSpacesOnlyAndSortsBytewise) {
  RunAcrossRestart([] {
    // Leading, doubled and trailing spaces produce no empty names, which would otherwise register
    // and raise the count above 2.
    const ShaderKeywordSet set = FromText("  FOG_EXP   _EMISSION ");
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.IsEnabled(21));
    EXPECT_TRUE(set.IsEnabled(23));
    EXPECT_TRUE(FromText("").IsEmpty());
    EXPECT_TRUE(FromText("   ").IsEmpty());
    EXPECT_EQ(ToText(FromText("_EMISSION FOG_EXP")), "FOG_EXP _EMISSION");
    EXPECT_EQ(ToText(ShaderKeywordSet()), "");
    // A tab is part of a name, not a separator.
    const ShaderKeywordSet tab = FromText("SPOT\tPOINT");
    // The whole text becomes one new keyword, so the bit of the built-in SPOT stays off.
    EXPECT_EQ(tab.Count(), 1);
    EXPECT_FALSE(tab.IsEnabled(0));
    EXPECT_EQ(ToText(tab), "SPOT\tPOINT");
    // A stored list may hold a NUL inside a name: the name is written back whole, so it reads as the same
    // keyword again.
    constexpr std::string_view kWithNul("AB\0C", 4);
    ShaderKeywordSet withNul;
    // Called directly because FromText takes a C string, which would end at the NUL and register
    // "AB". The view carries its length of 4 explicitly for the same reason.
    SetShaderKeywordsFromString(kWithNul, withNul);
    EngineString written;
    ShaderKeywordSetToString(withNul, written);
    EXPECT_EQ(written.view(), kWithNul);
    ShaderKeywordSet again;
    SetShaderKeywordsFromString(written.view(), again);
    EXPECT_EQ(again, withNul);
    // New names register as they are read; the second word of the set holds indices 64 and up.
    std::string many;
    // Two new names were registered above, so on a table that began with the 32 built-ins these
    // take indices 34 to 73. The last ten land in the second word.
    for (int i = 0; i < 40; ++i) many += "EXTRA_" + std::to_string(i) + " ";
    const ShaderKeywordSet wide = FromText(many.c_str());
    EXPECT_EQ(wide.Count(), 40);
    EXPECT_NE(wide.words[1], 0u);
    // The written text is sorted, so EXTRA_10 precedes EXTRA_2, yet the set read back is equal
    // because it stores bits and not order.
    EXPECT_EQ(FromText(ToText(wide).c_str()), wide);
  });
}

TEST(ShaderKeywords, ALongTextUsesHeapScratchAndReadsTheSame) {
  RunAcrossRestart([] {
    // The padding makes the text 3025 bytes long while adding no names, so the result must match
    // that of a short text.
    std::string text(3000, ' ');
    text += "SPOT";
    text += std::string(10, ' ');
    text += "LIGHTMAP_ON";
    const ShaderKeywordSet set = FromText(text.c_str());
    EXPECT_EQ(set.Count(), 2);
    EXPECT_TRUE(set.IsEnabled(0));
    EXPECT_TRUE(set.IsEnabled(14));
  });
}

TEST(ShaderKeywords, NamesOfASetComeSorted) {
  RunAcrossRestart([] {
    dynamic_array<EngineString> names(kMemTempAlloc);
    // An entry already in the array must be replaced: if names were appended, the size would be 5.
    names.emplace_back("leftover");
    GetShaderKeywordNames(FromText("SPOT POINT DIRECTIONAL _EMISSION"), names);
    ASSERT_EQ(names.size(), 4u);
    // The order is by name and not by index: POINT has index 3 and SPOT has 0, yet POINT comes
    // first. The underscore sorts after the capital letters.
    EXPECT_EQ(names[0].view(), "DIRECTIONAL");
    EXPECT_EQ(names[1].view(), "POINT");
    EXPECT_EQ(names[2].view(), "SPOT");
    EXPECT_EQ(names[3].view(), "_EMISSION");
  });
}

TEST(ShaderPassContext, TheGlobalContextStartsEmptyWithStencilOnAndCopies) {
  RunAcrossRestart([] {
    ASSERT_NE(g_SharedPassContext, nullptr);
    ShaderPassContext& global = GetDefaultPassContext();
    EXPECT_EQ(global.reserved, 0u);
    EXPECT_TRUE(global.keywords.IsEmpty());
    EXPECT_TRUE(global.stencilEnabled);
    ASSERT_NE(global.properties, nullptr);
    EXPECT_EQ(global.properties->GetPropertyCount(), 0);
    // One reference means that the context is the sheet's sole holder at this point.
    EXPECT_EQ(global.properties->GetRefCount(), 1);

    global.reserved = 5;
    global.keywords.Enable(GetShaderKeywordIndex("FOG_LINEAR"));
    global.properties->SetFloat(ID("_Fade"), false, 0.75f);
    ShaderPassContext copy;
    // Set to the opposite of the global value, so a copy that overwrote the flag would show.
    copy.stencilEnabled = false;
    CopyShaderPassContext(copy, global);
    EXPECT_EQ(copy.reserved, 5u);
    EXPECT_EQ(copy.keywords, global.keywords);
    EXPECT_FALSE(copy.stencilEnabled) << "the stencil flag is the copy's own";
    EXPECT_FLOAT_EQ(copy.properties->ValueAt<float>(copy.properties->FindFloat(ID("_Fade"))), 0.75f);
    EXPECT_NE(copy.properties, global.properties);
    // Changing the source after the copy proves that the values were duplicated and not shared:
    // the copy still reads 0.75 when the global holds 0.25.
    global.properties->SetFloat(ID("_Fade"), false, 0.25f);
    EXPECT_FLOAT_EQ(copy.properties->ValueAt<float>(copy.properties->FindFloat(ID("_Fade"))), 0.75f);
  });
}

// Index 3 lies in the first word, 100 and 127 in the second. The union is {3, 100, 127}, the
// intersection {100}, and a without b leaves {3}, so an operator that handled just one word would
// give a wrong result.
TEST(ShaderKeywordSet, CombinesAndCountsAcrossBothWords) {
  ShaderKeywordSet a, b;
  a.Enable(3);
  a.Enable(100);
  b.Enable(100);
  b.Enable(127);
  EXPECT_EQ((a | b).Count(), 3);
  EXPECT_EQ((a & b).Count(), 1);
  EXPECT_TRUE((a & ~b).IsEnabled(3));
  EXPECT_FALSE((a & ~b).IsEnabled(100));
  a.Disable(100);
  EXPECT_EQ(a.Count(), 1);
}

}  // namespace
