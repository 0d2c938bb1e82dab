#include <gtest/gtest.h>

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

}  // namespace
