// Strings from UTF-8 and of a given length.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Metadata/MetadataTestSupport.h"
#include "TravikCodegen.h"
#include "vm/Exception.h"
#include "vm/String.h"

using metadata_test::Chars;
using travik::vm::String;

namespace {

class StringTest : public metadata_test::StartedRuntimeTest {};

TEST_F(StringTest, Utf8ConvertsToUtf16WithATerminator) {
  struct Case {
    std::string utf8;
    std::u16string units;
  };
  const Case cases[] = {{"", u""}, {"abc", u"abc"}, {"h\xC3\xA9llo", u"h\u00e9llo"}, {"\xF0\x9F\x98\x80", u"\U0001F600"},
                      {"abcdefgh\xC3\xA9ijklmnopq", u"abcdefgh\u00e9ijklmnopq"}, {"0123456789abcdefXYZ", u"0123456789abcdefXYZ"}};
  for (const Case& c : cases) {
    TravikString* string = String::NewLen(c.utf8.data(), static_cast<uint32_t>(c.utf8.size()));
    ASSERT_NE(nullptr, string);
    EXPECT_EQ(Get("System", "String"), string->klass);
    EXPECT_EQ(c.units, Chars(string));
    EXPECT_EQ(0, TravikStringChars(string)[string->length]);
  }
  EXPECT_EQ(2, String::New("\xF0\x9F\x98\x80")->length);
  EXPECT_EQ(u"nul", Chars(String::NewUtf8("nul")));
}

TEST_F(StringTest, AsciiTextsOfEveryLengthAroundTheBlockSizeWidenUnitForUnit) {
  // Every printable character plus DEL and controls, at lengths around the 16-byte blocks ASCII is widened in.
  std::string all;
  for (int c = 1; c < 128; ++c) all.push_back(static_cast<char>(c));
  for (size_t length : {0, 1, 7, 15, 16, 17, 31, 32, 33, 63, 127}) {
    for (size_t start : {0, 3}) {
      if (start + length > all.size()) continue;
      const std::string text = all.substr(start, length);
      TravikString* string = String::NewLen(text.data(), static_cast<uint32_t>(text.size()));
      ASSERT_EQ(static_cast<int32_t>(length), string->length);
      EXPECT_EQ(std::u16string(text.begin(), text.end()), Chars(string)) << length << " from " << start;
      EXPECT_EQ(0, TravikStringChars(string)[length]);
    }
  }
}

// Native callers hand over text they did not check; bad bytes give an empty string, never an exception,
// through every entry that makes a string from UTF-8.
TEST_F(StringTest, InvalidUtf8GivesAnEmptyStringWithoutAnError) {
  const std::string bad[] = {
      "\xC0\x80",          // overlong NUL
      "ab\xFF",             // a byte that never occurs
      "\xED\xA0\x80",      // an encoded lone high surrogate
      "x\xED\xBF\xBFy",     // an encoded lone low surrogate
      "\xE2\x82",          // cut short
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\x80",              // a continuation byte alone
      "abcdefghijklmnop\x80",
  };
  for (const std::string& text : bad) {
    TravikString* made[] = {String::NewLen(text.data(), static_cast<uint32_t>(text.size())),
                                  String::New(text.c_str()), String::NewUtf8(text.c_str()),
                                  travik_codegen_string_new(text.data(), static_cast<uint32_t>(text.size()))};
    for (TravikString* string : made) {
      ASSERT_NE(nullptr, string) << text.size() << " bytes";
      EXPECT_EQ(Get("System", "String"), string->klass);
      EXPECT_EQ(0, string->length) << text.size() << " bytes";
      EXPECT_EQ(0, TravikStringChars(string)[0]);
    }
  }
}

TEST_F(StringTest, NewSizeGivesClearedCharacters) {
  for (int round = 0; round < 32; ++round) {
    TravikString* string = String::NewSize(5);
    ASSERT_EQ(5, string->length);
    for (int i = 0; i <= 5; ++i) ASSERT_EQ(0, TravikStringChars(string)[i]) << "unit " << i;
    // Dirty it, so a recycled block that is not cleared shows in a later round.
    for (int i = 0; i < 5; ++i) TravikStringChars(string)[i] = u'x';
  }
  EXPECT_EQ(0, String::NewSize(0)->length);
}

TEST_F(StringTest, ImpossibleLengthsAreOutOfMemory) {
  for (int32_t length : {-1, INT32_MAX, INT32_MAX / 2}) {
    try {
      String::NewSize(length);
      ADD_FAILURE() << "length " << length;
    } catch (const TravikExceptionWrapper& wrapper) {
      const metadata_test::Raised e = metadata_test::Describe(wrapper);
      EXPECT_EQ("OutOfMemoryException", e.name) << length;
    }
  }
}

TEST_F(StringTest, HashIsTimes31PlusUnit) {
  EXPECT_EQ(0u, String::GetHash(String::New("")));
  EXPECT_EQ(97u * 31u + 98u, String::GetHash(String::New("ab")));
  EXPECT_EQ(u'a', String::GetChars(String::New("a"))[0]);
  EXPECT_EQ(3, String::GetLength(String::New("abc")));
}

}  // namespace
