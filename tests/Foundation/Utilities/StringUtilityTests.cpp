/*
 * Checks the string helpers for prefixes and suffixes, comparison, trimming, splitting and
 * joining. Most tests are tables of inputs with their expected results; the comparison functions
 * are also run on random strings against strcmp and strcasecmp. Split results are copied into
 * standard strings first, so that whole lists can be compared at once.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Foundation/Utilities/StringUtility.h"

namespace {

std::vector<std::string> ToStd(const dynamic_array<EngineString>& pieces) {
  std::vector<std::string> result;
  for (const EngineString& piece : pieces) result.emplace_back(piece.view());
  return result;
}

using Pieces = std::vector<std::string>;

TEST(StringUtility, BeginsAndEndsWith) {
  EXPECT_TRUE(BeginsWith("abc", ""));
  EXPECT_TRUE(BeginsWith("", ""));
  EXPECT_TRUE(BeginsWith("abc", "ab"));
  EXPECT_FALSE(BeginsWith("ab", "abc"));
  EXPECT_FALSE(BeginsWith("abc", "b"));

  EXPECT_TRUE(EndsWith("file.png", 8, ".png", 4));
  EXPECT_FALSE(EndsWith("file.png", 8, ".PNG", 4));
  // The suffix is longer than the text, so the answer must be false without reading in front of
  // the text.
  EXPECT_FALSE(EndsWith("ng", 2, ".png", 4));
  EXPECT_TRUE(EndsWith("x", 1, "", 0));
  EXPECT_TRUE(EndsWithCaseInsensitive("file.PNG", 8, ".png", 4));
  EXPECT_FALSE(EndsWithCaseInsensitive("file.PNG", 8, ".jpg", 4));
  EXPECT_FALSE(EndsWithCaseInsensitive("ng", 2, ".png", 4));
  // Only the given length of text counts, not the rest of the buffer.
  EXPECT_TRUE(EndsWith("file.png.meta", 8, ".png", 4));
}

// The C library promises only the sign of a comparison, so both results are reduced to -1, 0 or 1
// before they are compared.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(StringUtility, CompareCaseInsensitiveFoldsOnlyLetters) {
  EXPECT_EQ(CompareCaseInsensitive("ABC", "abc"), 0);
  // '[' is 0x5B and '{' is 0x7B, the same 0x20 apart as 'A' and 'a'. Folding by that bit alone
  // would make them equal; the same goes for '@' and '`'.
  EXPECT_NE(CompareCaseInsensitive("[", "{"), 0);
  EXPECT_NE(CompareCaseInsensitive("@", "`"), 0);
  EXPECT_EQ(CompareCaseInsensitive("b", "A"), 1);           // 'b' - 'a'
  EXPECT_LT(CompareCaseInsensitive("ab", "abc"), 0);         // prefix first
  EXPECT_GT(CompareCaseInsensitive("\xC3\xA9", "z"), 0);      // bytes compare unsigned
  EXPECT_NE(CompareCaseInsensitive("\xC3\x89", "\xC3\xA9"), 0);  // no folding outside ASCII
}

TEST(StringUtility, ComparisonsAgreeWithTheCLibrary) {
  // strcmp and strcasecmp in the C locale order by unsigned bytes and fold only 'A'-'Z'.
  std::mt19937 rng(1234);
  // Letters at both ends of the alphabet, their neighbours and bytes from 0x7F up. The array's
  // closing zero is left out of the draw, because strcmp would stop at it.
  const char alphabet[] = "aAbBzZ[{@`\x7f\x80\xff";
  for (int round = 0; round < 2000; ++round) {
    std::string a, b;
    // Lengths of 0 to 4 make equal strings and prefixes turn up often.
    const int la = static_cast<int>(rng() % 5), lb = static_cast<int>(rng() % 5);
    for (int i = 0; i < la; ++i) a.push_back(alphabet[rng() % (sizeof(alphabet) - 1)]);
    for (int i = 0; i < lb; ++i) b.push_back(alphabet[rng() % (sizeof(alphabet) - 1)]);
    EXPECT_EQ(Sign(CompareStrings(a, b)), Sign(std::strcmp(a.c_str(), b.c_str()))) << a << " | " << b;
    EXPECT_EQ(Sign(CompareCaseInsensitive(a, b)), Sign(strcasecmp(a.c_str(), b.c_str()))) << a << " | " << b;
  }
}

// The set is a list of single characters, not a substring. An empty set trims nothing, and text
// made only of set characters becomes empty.
TEST(StringUtility, TrimTable) {
  struct Case {
    const char* text;
    const char* set;
    const char* expected;
  } cases[] = {
      {"  a b  ", " ", "a b"}, {"\t a \n", " \t\n", "a"}, {"    ", " ", ""}, {"", " ", ""},
      {" a ", "", " a "},      {"xxaxx", "x", "a"},        {"a", " ", "a"}, {"ab", "ab", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Trim(c.text, c.set), c.expected) << "'" << c.text << "'";
}

TEST(StringUtility, SplitStringDropsEmptyPieces) {
  struct Case {
    const char* text;
    Pieces expected;
  } cases[] = {
      {"a,,b,", {"a", "b"}}, {",a", {"a"}}, {"", {}}, {",,,", {}}, {"abc", {"abc"}}, {"a,b,c", {"a", "b", "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ToStd(SplitString(c.text, std::strlen(c.text), ',')), c.expected) << c.text;
  // The length bounds the text; what follows it is not read.
  EXPECT_EQ(ToStd(SplitString("a,b,c", 3, ',')), (Pieces{"a", "b"}));
}

// The limit counts pieces, with 0 for no limit: "a b c d" with 2 gives "a" and then the unsplit
// rest "b c d". Separators in front of that rest are skipped, those inside and after it stay. With
// 1 no split takes place, so " a " keeps both spaces, but empty text still gives no piece.
TEST(StringUtility, SplitStringMaxTable) {
  struct Case {
    const char* text;
    size_t max;
    Pieces expected;
  } cases[] = {
      {"a b c d", 2, {"a", "b c d"}},
      {"a b c d", 0, {"a", "b", "c", "d"}},
      {"a b c d", 1, {"a b c d"}},
      {"a b c d", 3, {"a", "b", "c d"}},
      {"a b c d", 4, {"a", "b", "c", "d"}},
      {"a b c d", 9, {"a", "b", "c", "d"}},
      {"  a   b  c ", 2, {"a", "b  c "}},  // empty pieces are not counted; the rest keeps its separators
      {"  a   b  c ", 0, {"a", "b", "c"}},
      {" a ", 1, {" a "}},
      {"", 1, {}},
      {"", 2, {}},
      {"   ", 2, {}},
  };
  for (const Case& c : cases) {
    dynamic_array<EngineString> out;
    // An element already in the output must survive, which shows that the results are appended.
    out.emplace_back("kept");
    SplitStringMax(c.text, ' ', out, c.max);
    Pieces expected{"kept"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(ToStd(out), expected) << "'" << c.text << "' max " << c.max;
  }
}

TEST(StringUtility, Concatenation) {
  EXPECT_EQ(ConcatCStrings("ab", "cd"), "abcd");
  EXPECT_EQ(ConcatCStrings("", ""), "");
  EXPECT_EQ(ConcatStringAndCString(EngineString("a long string that lives on the heap "), "and more"),
            "a long string that lives on the heap and more");
  EXPECT_EQ(JoinWithSeparator(TempString("a"), ", ", TempString("b")), "a, b");
  // The separator appears only when both sides have text.
  EXPECT_EQ(JoinWithSeparator(TempString(""), ", ", TempString("b")), "b");
  EXPECT_EQ(JoinWithSeparator(TempString("a"), ", ", TempString("")), "a");
  EXPECT_EQ(JoinWithSeparator(TempString(""), ", ", TempString("")), "");
}

}  // namespace
