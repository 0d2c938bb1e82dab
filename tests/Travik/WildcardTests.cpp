#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "Utilities/PythonReference.h"

#include "utils/StringUtils.h"

using travik::utils::StringUtils;

namespace {

struct WildcardCase {
  const char* text;
  const char* pattern;
  bool matches;
};

const WildcardCase kWildcardCases[] = {
    {"abc", "a*c", true},
    {"abcdef", "abc*", true},
    {"abc", "abc*", true},  // a trailing star matches the empty rest
    {"abc", "*z", false},
    {"abc", "*c", true},
    {"", "", true},
    {"", "*", true},
    {"", "?", false},
    {"a", "", false},
    {"abc", "a?c", true},
    {"ac", "a?c", false},
    {"abc", "ab", false},
    {"ab", "abc", false},
    {"Abc", "abc", false},  // case-sensitive
    {"abcbc", "a*bc", true},  // the first candidate for "bc" is not the one that matches
    {"axbxc", "a*b*c", true},
    {"axbx", "a*b*c", false},
    {"abc", "**c", true},
    {"mscorlib.dll", "*.dll", true},
    {"mscorlib.dll.bak", "*.dll", false},
    {"a*c", "a*c", true},
    {"abc", "???", true},
    {"ab", "???", false},
    {"\xC3\xA9", "??", true},  // bytes, not characters
};

TEST(WildcardTest, MatchesByteWise) {
  for (const WildcardCase& c : kWildcardCases) {
    EXPECT_EQ(c.matches, StringUtils::MatchWildcard(c.text, c.pattern))
        << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
  }
}

TEST(WildcardTest, CollapsedPatternMatchesTheSameTexts) {
  EXPECT_EQ("a*b*", StringUtils::CollapseAsterisks("a***b**"));
  EXPECT_EQ("*", StringUtils::CollapseAsterisks("****"));
  EXPECT_EQ("a?*?", StringUtils::CollapseAsterisks("a?*?"));
  EXPECT_EQ("", StringUtils::CollapseAsterisks(""));
  for (const WildcardCase& c : kWildcardCases) {
    EXPECT_EQ(c.matches, StringUtils::MatchWildcard(c.text, StringUtils::CollapseAsterisks(c.pattern)))
        << "text \"" << c.text << "\" pattern \"" << c.pattern << "\"";
  }
}

// Patterns whose stars could split the text in astronomically many ways: trying every split never
// finishes on these (the first case alone took over 30 seconds), the directory listing runs the pattern
// a managed caller passed once per entry.
TEST(WildcardTest, ManyStarsOverLongTextsFinish) {
  const std::string as(52, 'a');
  EXPECT_FALSE(StringUtils::MatchWildcard(as, "*a*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(StringUtils::MatchWildcard(as + "b", "*a*a*a*a*a*a*a*a*b"));
  const std::string long_as(4000, 'a');
  std::string stars;
  for (int i = 0; i < 40; ++i) stars += "*a";
  EXPECT_FALSE(StringUtils::MatchWildcard(long_as, stars + "*b"));
  EXPECT_TRUE(StringUtils::MatchWildcard(long_as, stars + "*"));
  EXPECT_FALSE(StringUtils::MatchWildcard(long_as, "*?*?*?*?*?*?*?*?*?*?*b"));
}

// Python's fnmatchcase with only "*" and "?" in the pattern ("[" is the one other character it treats
// specially, and our matcher takes it literally, so it stays out of the alphabet).
TEST(WildcardTest, AgreesWithPythonFnmatchOnRandomPatterns) {
  ASSERT_TRUE(python_reference::InterpreterAvailable()) << python_reference::kInterpreter << " is missing";
  const char* script = R"PY(
import fnmatch, sys
for line in sys.stdin:
    text_hex, pattern_hex = line.split()
    text = b'' if text_hex == '-' else bytes.fromhex(text_hex)
    pattern = b'' if pattern_hex == '-' else bytes.fromhex(pattern_hex)
    print(1 if fnmatch.fnmatchcase(text, pattern) else 0)
)PY";
  const char textAlphabet[] = {'a', 'b', '.', '\xC3'};
  const char patternAlphabet[] = {'a', 'b', '.', '\xC3', '*', '*', '?'};
  std::mt19937 rng(17);
  std::vector<std::pair<std::string, std::string>> cases;
  std::string request;
  auto hex = [](const std::string& s) {
    return python_reference::ToHex(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  for (int round = 0; round < 6000; ++round) {
    std::string text, pattern;
    const int textLength = static_cast<int>(rng() % 12);
    const int patternLength = static_cast<int>(rng() % 9);
    for (int i = 0; i < textLength; ++i) text.push_back(textAlphabet[rng() % sizeof(textAlphabet)]);
    for (int i = 0; i < patternLength; ++i) pattern.push_back(patternAlphabet[rng() % sizeof(patternAlphabet)]);
    // Half the patterns are cut from their text, so matches are as common as misses.
    if (round % 2 == 0 && !text.empty()) {
      pattern.clear();
      for (char c : text) {
        const unsigned roll = rng() % 6;
        if (roll == 0) pattern.push_back('?');
        else if (roll == 1) pattern.push_back('*');
        else if (roll != 2) pattern.push_back(c);
      }
    }
    cases.emplace_back(text, pattern);
    request += hex(text) + " " + hex(pattern) + "\n";
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(script, request, &lines));
  ASSERT_EQ(lines.size(), cases.size());
  int matches = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const bool expected = lines[i] == "1";
    matches += expected;
    EXPECT_EQ(expected, StringUtils::MatchWildcard(cases[i].first, cases[i].second))
        << "text " << hex(cases[i].first) << " pattern " << hex(cases[i].second);
  }
  EXPECT_GT(matches, 1000);  // the comparison exercised both answers
}

}  // namespace
