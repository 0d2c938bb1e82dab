// The order of collected shader parse messages, and the one-per-key rule of their set.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Shaders/ShaderParseMessage.h"

namespace {

ShaderParseMessage Error(const char* text, int32_t line) { return ShaderParseMessage(text, line, false); }
ShaderParseMessage Warning(const char* text, int32_t line) { return ShaderParseMessage(text, line, true); }

// Flattens the set in its own iteration order into strings such as "E 7 text" or "W -1 text", so
// one vector comparison checks kind, line, text and order together. secondText and kept are left
// out; a test that cares about them has to read the element.
std::vector<std::string> Walk(const ShaderParseMessageSet& set) {
  std::vector<std::string> out;
  for (const ShaderParseMessage& m : set)
    out.push_back(std::string(m.warning ? "W " : "E ") + std::to_string(m.line) + " " + std::string(m.message.view()));
  return out;
}

TEST(ShaderParseMessage, TheParserFormHasNoFurtherTextsNumberMinusOneAndIsNotKept) {
  const ShaderParseMessage m = Error("syntax error", 12);
  EXPECT_EQ(m.message.view(), "syntax error");
  EXPECT_TRUE(m.secondText.empty());
  EXPECT_TRUE(m.thirdText.empty());
  EXPECT_EQ(m.furtherNumber, -1);
  EXPECT_EQ(m.line, 12);
  EXPECT_FALSE(m.warning);
  EXPECT_FALSE(m.kept);
}

TEST(ShaderParseMessage, OrderDecidesByKindThenThirdTextThenLineThenNumberThenText) {
  struct Case {
    const char* what;
    ShaderParseMessage a, b;
  };
  // The message is taken by value, so the edits go to a copy that is returned into the table.
  auto with = [](ShaderParseMessage m, const char* third, int32_t number) {
    m.thirdText = third;
    m.furtherNumber = number;
    return m;
  };
  // In each case a sorts strictly before b.
  const Case cases[] = {
      {"an error before any warning", Error("z", 50), Warning("a", 3)},
      {"third text before line", with(Error("a", 9), "a", -1), with(Error("a", 1), "b", -1)},
      {"empty third text first", Error("a", 9), with(Error("a", 1), "x", -1)},
      {"third text bytes are unsigned", with(Error("a", 1), "z", -1), with(Error("a", 1), "\xC3", -1)},
      {"line before number", with(Error("a", 1), "", 7), with(Error("a", 2), "", 0)},
      {"signed line", Error("a", -1), Error("a", 0)},
      {"number before text", with(Error("z", 1), "", -1), with(Error("a", 1), "", 0)},
      {"text decides last", Error("alpha", 4), Error("beta", 4)},
      {"a prefix sorts first", Error("unknown", 4), Error("unknown pass", 4)},
      {"text bytes are unsigned", Error("z", 4), Error("\xE2\x80\x9C", 4)},
  };
  // Both directions are checked, because an operator that answered true either way round would
  // pass the first expectation alone and still break an ordered set.
  for (const Case& c : cases) {
    EXPECT_TRUE(c.a < c.b) << c.what;
    EXPECT_FALSE(c.b < c.a) << c.what;
  }
}

// Neither message is less than the other, so the set treats them as the same key. The duplicate
// handling tested below rests on this.
TEST(ShaderParseMessage, SecondTextAndKeptFlagTakeNoPartInTheOrder) {
  ShaderParseMessage a = Error("x", 3), b = Error("x", 3);
  b.secondText = "other";
  b.kept = true;
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
}

TEST(ShaderParseMessageSet, HoldsOneMessagePerKeyAndKeepsThePresentOne) {
  ShaderParseMessageSet set;
  ShaderParseMessage present = Error("Parse error: syntax error", 7);
  present.secondText = "first";
  EXPECT_TRUE(set.insert(present).second);
  ShaderParseMessage again = Error("Parse error: syntax error", 7);
  again.secondText = "second";
  again.kept = true;
  // A refused insert leaves the stored element untouched, so secondText stays "first" and kept
  // stays false.
  EXPECT_FALSE(set.insert(again).second);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set.begin()->secondText.view(), "first");
  EXPECT_FALSE(set.begin()->kept);

  EXPECT_TRUE(set.insert(Error("Parse error: syntax error", 8)).second);  // another line, another key
  EXPECT_TRUE(set.insert(Warning("Parse error: syntax error", 7)).second);  // a warning is another key
  EXPECT_EQ(Walk(set), (std::vector<std::string>{"E 7 Parse error: syntax error", "E 8 Parse error: syntax error",
                                                 "W 7 Parse error: syntax error"}));
}

TEST(ShaderParseMessageSet, WalksErrorsFirstThenWarnings) {
  ShaderParseMessageSet set;
  set.insert(Warning("fallback to itself", 3));
  set.insert(Error("program type given twice", 50));
  set.insert(Error("b", 20));
  set.insert(Error("a", 20));
  set.insert(Warning("no effect", -1));
  EXPECT_EQ(Walk(set), (std::vector<std::string>{"E 20 a", "E 20 b", "E 50 program type given twice", "W -1 no effect",
                                                 "W 3 fallback to itself"}));
}

}  // namespace
