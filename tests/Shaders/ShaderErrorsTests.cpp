// The order of a shader's collected messages, the one-per-key rule of the list, and what a new parse
// keeps.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Shaders/Language/ShaderErrors.h"

namespace {

// Builds the sample records of these tests. The last constructor argument is the warning flag, so
// this helper and the next differ in nothing else. File, platform and details stay unset unless a
// test fills them in.
ShaderError Error(const char* text, int32_t line) { return ShaderError(text, line, false); }
ShaderError Warning(const char* text, int32_t line) { return ShaderError(text, line, true); }

// Flattens a list into strings such as "E 7 text", in iteration order, so one vector compare
// checks order, count, kind, line and text together. File, platform, details and the program flag
// are not printed and need their own checks.
std::vector<std::string> Walk(const ShaderErrors& errors) {
  std::vector<std::string> out;
  for (const ShaderError& m : errors)
    out.push_back(std::string(m.warning ? "W " : "E ") + std::to_string(m.line) + " " + std::string(m.message.view()));
  return out;
}

// The two flags of AddError are warning first, then program error. The size is asserted before
// begin() is dereferenced, since an empty list has no first element to read.
TEST(ShaderError, TheAddedFormHasNoDetailsOrFileAndPlatformMinusOne) {
  ShaderErrors errors;
  errors.AddError("syntax error", 12, false, false);
  ASSERT_EQ(errors.size(), 1u);
  const ShaderError& m = *errors.begin();
  EXPECT_EQ(m.message.view(), "syntax error");
  EXPECT_TRUE(m.messageDetails.empty());
  EXPECT_TRUE(m.file.empty());
  EXPECT_EQ(m.platform, -1);
  EXPECT_EQ(m.line, 12);
  EXPECT_FALSE(m.warning);
  EXPECT_FALSE(m.programError);
}

// Each pair is rigged so that a later key would give the opposite answer: in "file before line"
// the line numbers 9 and 1 alone would put b first. The byte cases matter where char is signed:
// 0xC3 would then be -61 and sort before 'z' (122).
TEST(ShaderError, OrderDecidesByKindThenFileThenLineThenPlatformThenText) {
  struct Case {
    const char* what;
    ShaderError a, b;
  };
  // Takes the record by value, so it edits and returns its own copy.
  auto with = [](ShaderError m, const char* file, int32_t platform) {
    m.file = file;
    m.platform = platform;
    return m;
  };
  // In each case a sorts strictly before b.
  const Case cases[] = {
      {"an error before any warning", Error("z", 50), Warning("a", 3)},
      {"file before line", with(Error("a", 9), "a", -1), with(Error("a", 1), "b", -1)},
      {"empty file first", Error("a", 9), with(Error("a", 1), "x", -1)},
      {"file bytes are unsigned", with(Error("a", 1), "z", -1), with(Error("a", 1), "\xC3", -1)},
      {"line before platform", with(Error("a", 1), "", 7), with(Error("a", 2), "", 0)},
      {"signed line", Error("a", -1), Error("a", 0)},
      {"platform before text", with(Error("z", 1), "", -1), with(Error("a", 1), "", 0)},
      {"text decides last", Error("alpha", 4), Error("beta", 4)},
      {"a prefix sorts first", Error("unknown", 4), Error("unknown pass", 4)},
      {"text bytes are unsigned", Error("z", 4), Error("\xE2\x80\x9C", 4)},
  };
  // Both directions are checked because a comparison that answers true for everything would pass
  // the first check alone.
  for (const Case& c : cases) {
    EXPECT_TRUE(c.a < c.b) << c.what;
    EXPECT_FALSE(c.b < c.a) << c.what;
  }
}

// When neither record is less than the other, a sorted list treats them as the same key. Two
// messages that differ just in these fields therefore compete for one place.
TEST(ShaderError, DetailsAndProgramFlagTakeNoPartInTheOrder) {
  ShaderError a = Error("x", 3), b = Error("x", 3);
  b.messageDetails = "other";
  b.programError = true;
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
}

TEST(ShaderErrors, HoldsOneRecordPerKeyAndKeepsThePresentOne) {
  ShaderErrors errors;
  ShaderError present = Error("Parse error: syntax error", 7);
  present.messageDetails = "first";
  EXPECT_TRUE(errors.Insert(present));
  // Same kind, file, line, platform and text as the record already held, so this one is dropped
  // whole: neither its program flag nor its empty details reach the kept record.
  errors.AddError("Parse error: syntax error", 7, false, true);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.begin()->messageDetails.view(), "first");
  EXPECT_FALSE(errors.begin()->programError);

  errors.AddError("Parse error: syntax error", 8, false, false);  // another line, another key
  errors.AddError("Parse error: syntax error", 7, true, false);   // a warning is another key
  EXPECT_EQ(Walk(errors), (std::vector<std::string>{"E 7 Parse error: syntax error", "E 8 Parse error: syntax error",
                                                    "W 7 Parse error: syntax error"}));
}

TEST(ShaderErrors, WalksErrorsFirstThenWarnings) {
  ShaderErrors errors;
  errors.AddError("fallback to itself", 3, true, false);
  errors.AddError("program type given twice", 50, false, false);
  errors.AddError("b", 20, false, false);
  errors.AddError("a", 20, false, false);
  errors.AddError("no effect", -1, true, false);
  errors.AddError("a", 7, false, false);
  errors.AddError("a", 3, false, false);
  EXPECT_EQ(Walk(errors), (std::vector<std::string>{"E 3 a", "E 7 a", "E 20 a", "E 20 b", "E 50 program type given twice",
                                                    "W -1 no effect", "W 3 fallback to itself"}));
}

TEST(ShaderErrors, ClearingANewParseKeepsOnlyProgramErrors) {
  ShaderErrors errors;
  EXPECT_FALSE(errors.HasErrors());
  errors.AddError("Parse error", 4, false, false);
  errors.AddError("unused variable", 9, true, true);
  errors.AddError("no effect", 2, true, false);
  EXPECT_TRUE(errors.HasErrors());
  errors.ClearNonProgramErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors.begin()->message.view(), "unused variable");
  EXPECT_FALSE(errors.HasErrors()) << "the program messages left are all warnings";
  errors.AddError("program failed to link", 1, false, true);
  // A second clearing finds two program messages, one warning and one error, and must keep both.
  errors.ClearNonProgramErrors();
  EXPECT_TRUE(errors.HasErrors());
  EXPECT_EQ(errors.size(), 2u);
}

TEST(ShaderErrors, OnlyWarningsAreNoErrors) {
  ShaderErrors errors;
  errors.AddError("a", 1, true, false);
  errors.AddError("b", 2, true, false);
  EXPECT_FALSE(errors.HasErrors());
}

}  // namespace
