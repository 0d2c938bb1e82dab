// The web requests' byte escaping: URL escaping and Q encoding against a model written from their rules
// (itself read back by Python's URL and Q decoders), unescaping's edge cases, and the seven-bit test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "icalls/CoreClasses.h"
#include "vm/Array.h"
#include "vm/Runtime.h"
#include "vm/String.h"
#include "mscorlib.h"

using namespace engine_api_test;

namespace web_escaping_test {

// Copies the bytes into a new managed array. The length comes from the string's size, so zero
// bytes inside the text survive, and an empty string gives an array of length 0 with no copy made.
TravikArray* Bytes(const std::string& bytes) {
  TravikArray* array = travik::vm::Array::New(travik::icalls::ByteClass(), static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) memcpy(TravikArrayElements(array), bytes.data(), bytes.size());
  return array;
}

// Reads as many bytes as the array's length says and does not stop at a zero byte. The array must
// not be null.
std::string Contents(TravikArray* array) {
  return std::string(static_cast<const char*>(TravikArrayElements(array)), array->length);
}

// Turns pairs of hex digits into bytes, so "c3a9" gives 0xC3 and 0xA9. A lone "-" stands for no
// bytes, because a field read with %s cannot be empty. An odd last digit is ignored.
std::string FromHex(const std::string& hex) {
  if (hex == "-") return "";
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string UrlEncode(const std::string& bytes) { return Contents(OrvexEngine_WWWEscaping_UrlEncode(nullptr, Bytes(bytes), nullptr)); }

// Q encoding uses '=' as the escape and '_' for a space. The table of forbidden bytes is read
// directly from the class's static fields, so the static constructor has to run first to fill
// them.
std::string QpEncode(const std::string& bytes) {
  TravikClass* escaping = Class("OrvexEngine", "WWWEscaping");
  travik::vm::Runtime::RunStaticConstructor(escaping);
  auto* statics = static_cast<OrvexEngine_WWWEscaping_StaticFields*>(escaping->staticFields);
  return Contents(OrvexEngine_WWWEscaping_Encode(nullptr, Bytes(bytes), '=', '_', statics->qpForbidden, true, nullptr));
}

// The escape byte and the byte that stands for a space are parameters, so the same decoder could
// undo Q encoding with '=' and '_'.
std::string UrlDecode(const std::string& bytes) {
  return Contents(OrvexEngine_WWWEscaping_Decode(nullptr, Bytes(bytes), '%', '+', nullptr));
}

class WebEscapingTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }
};

// The two encoders forbid different bytes: '!' becomes %21 in a URL but passes in Q encoding,
// while '~' passes in a URL and becomes =7E in Q. Hex digits are lower case in the first and upper
// case in the second.
TEST_F(WebEscapingTest, EscapesAndUnescapesTheTableOfCases) {
  struct Case {
    const char* what;
    std::string input;
    std::string url;
    std::string qp;
  } cases[] = {
      {"empty", "", "", ""},
      {"space", "a b", "a+b", "a_b"},
      {"printable passes", "Az09-*!~", "Az09-*%21~", "Az09-*!=7E"},
      {"escape bytes themselves", "%+=_", "%25%2b%3d_", "=25+=3D=5F"},
      {"above 126, hex case per table", "\xc3\xa9", "%c3%a9", "=C3=A9"},
      {"control bytes", std::string("\0\x1f\x7f", 3), "%00%1f%7f", "=00=1F=7F"},
      {"reserved", "a&b?c.", "a%26b%3fc.", "a=26b=3Fc=2E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.url, UrlEncode(c.input)) << c.what;
    EXPECT_EQ(c.qp, QpEncode(c.input)) << c.what;
    // Only the URL form is decoded again, which shows that nothing is lost on the way out, zero
    // bytes included.
    EXPECT_EQ(c.input, UrlDecode(c.url)) << c.what;
  }
}

// An escape needs two more bytes after it; with fewer left, '%' is kept as text. With two bytes
// present but a bad digit among them, all three collapse into one '?'. So "%%41" takes "%%4" as a
// bad escape and leaves the 1, giving "?1".
TEST_F(WebEscapingTest, UnescapingKeepsTrailingEscapesAndMarksBadDigits) {
  struct Case {
    std::string input;
    std::string decoded;
  } cases[] = {
      {"+", " "},
      {"%41%6a", "Aj"},
      {"%4A", "J"},
      {"%", "%"},
      {"a%4", "a%4"},
      {"%41%", "A%"},
      {"%g1x", "?x"},
      {"%4gx", "?x"},
      {"%%41", "?1"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.decoded, UrlDecode(c.input)) << c.input;
}

// The accepted range runs from space (0x20) to '~' (0x7E), and both ends appear in the second
// check. Tab and 0x7F fit in seven bits but are still refused. Empty input passes.
TEST_F(WebEscapingTest, SevenBitCleanIsPrintableAsciiOnly) {
  EXPECT_TRUE(OrvexEngine_WWWEscaping_SevenBitClean(nullptr, Bytes(""), nullptr));
  EXPECT_TRUE(OrvexEngine_WWWEscaping_SevenBitClean(nullptr, Bytes(" ~name=?"), nullptr));
  EXPECT_FALSE(OrvexEngine_WWWEscaping_SevenBitClean(nullptr, Bytes("tab\there"), nullptr));
  EXPECT_FALSE(OrvexEngine_WWWEscaping_SevenBitClean(nullptr, Bytes("del\x7f"), nullptr));
  EXPECT_FALSE(OrvexEngine_WWWEscaping_SevenBitClean(nullptr, Bytes("\xc3\xa9"), nullptr));
}

TEST_F(WebEscapingTest, NullInputRaisesTheNullReferenceError) {
  for (const std::string& raised : {Raised([] { OrvexEngine_WWWEscaping_UrlEncode(nullptr, nullptr, nullptr); }),
                                     Raised([] { OrvexEngine_WWWEscaping_Decode(nullptr, nullptr, '%', '+', nullptr); }),
                                     Raised([] { OrvexEngine_WWWEscaping_SevenBitClean(nullptr, nullptr, nullptr); })})
    EXPECT_EQ(0u, raised.find("System.NullReferenceException")) << raised;
}

TravikString* Managed(const std::u16string& text) { return travik::vm::String::NewUtf16(text.data(), static_cast<int32_t>(text.size())); }

// A null string gets a visible marker, so that a comparison can tell it from an empty one.
std::u16string Chars(TravikString* s) { return s == nullptr ? u"<null>" : std::u16string(TravikStringChars(s), static_cast<size_t>(s->length)); }

// The tests compare encodings by address, which works as long as the getter hands back the same
// object on each call.
System_Text_Encoding_o* Utf8() { return System_Text_Encoding_get_UTF8(nullptr, nullptr); }
System_Text_Encoding_o* Ascii() { return System_Text_Encoding_get_ASCII(nullptr, nullptr); }

TEST_F(WebEscapingTest, UsAsciiTurnsWhatItCannotHoldIntoQuestionMarks) {
  auto* ascii = reinterpret_cast<System_Text_ASCIIEncoding_o*>(Ascii());
  // U+00E9, then a surrogate pair (one character): one '?' each.
  EXPECT_EQ("a?b?c", Contents(System_Text_ASCIIEncoding_GetBytes(ascii, Managed(u"a\u00e9b\U0001F600c"), nullptr)));
  // 0x7F is still a seven-bit value and is kept, while 0x80 and 0xFF each turn into '?'.
  EXPECT_EQ(u"A?\x7f?", Chars(System_Text_ASCIIEncoding_GetString(ascii, Bytes("A\x80\x7f\xff"), nullptr)));
  EXPECT_EQ(Ascii(), Ascii());
}

TEST_F(WebEscapingTest, ScriptsEscapeAndUnescapeText) {
  struct Case {
    const char* what;
    std::u16string input;
    std::u16string escaped;
  } cases[] = {
      {"space and reserved", u"a b&c", u"a+b%26c"},
      {"UTF-8 bytes, lower-case hex", u"caf\u00e9", u"caf%c3%a9"},
      {"printable passes", u"Az09-*", u"Az09-*"},
  };
  // Each row is checked both ways, so these texts must survive escaping followed by unescaping
  // unchanged.
  for (const Case& c : cases) {
    EXPECT_EQ(c.escaped, Chars(OrvexEngine_WWW_EscapeUrl_Utf8(nullptr, Managed(c.input), nullptr))) << c.what;
    EXPECT_EQ(c.input, Chars(OrvexEngine_WWW_UnescapeUrl_Utf8(nullptr, Managed(c.escaped), nullptr))) << c.what;
  }
  EXPECT_EQ(nullptr, OrvexEngine_WWW_EscapeUrl_Utf8(nullptr, nullptr, nullptr));
  EXPECT_EQ(u"", Chars(OrvexEngine_WWW_EscapeUrl_Utf8(nullptr, Managed(u""), nullptr)));
  // A missing encoding gives null, just as missing text does, and raises nothing.
  EXPECT_EQ(nullptr, OrvexEngine_WWW_EscapeUrl(nullptr, Managed(u"x"), nullptr, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_WWW_UnescapeUrl_Utf8(nullptr, nullptr, nullptr));
  // Nothing to undo: the very same object.
  TravikString* plain = Managed(u"plain\u00e9");
  // The text holds a character outside US-ASCII, yet comes back intact. The early return must
  // therefore come before the conversion that would turn that character into '?'.
  EXPECT_EQ(plain, OrvexEngine_WWW_UnescapeUrl_Utf8(nullptr, plain, nullptr));
  // Read in US-ASCII before unescaping, so the non-ASCII character is already '?'.
  EXPECT_EQ(u"? x", Chars(OrvexEngine_WWW_UnescapeUrl_Utf8(nullptr, Managed(u"\u00e9+x"), nullptr)));
  // Both digit cases are read, and the two bytes are joined into one character only after
  // unescaping, by the encoding passed in.
  EXPECT_EQ(u"\u00e9", Chars(OrvexEngine_WWWEscaping_UrlDecode(nullptr, Managed(u"%C3%a9"), Utf8(), nullptr)));
  // Escaped through US-ASCII the character is '?' before it is escaped.
  EXPECT_EQ(u"%3f", Chars(OrvexEngine_WWWEscaping_UrlEncode_Text(nullptr, Managed(u"\u00e9"), Ascii(), nullptr)));
  EXPECT_EQ(u"=C3=A9_=3D", Chars(OrvexEngine_WWWEscaping_QpEncode(nullptr, Managed(u"\u00e9 ="), Utf8(), nullptr)));
  EXPECT_TRUE(OrvexEngine_WWWEscaping_SevenBitClean_Text(nullptr, Managed(u"name"), Utf8(), nullptr));
  // The text is judged by its encoded bytes: in UTF-8 this one has two bytes above 0x7E.
  EXPECT_FALSE(OrvexEngine_WWWEscaping_SevenBitClean_Text(nullptr, Managed(u"n\u00e4me"), Utf8(), nullptr));
}

using HeaderMap = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

HeaderMap* Parse(const std::u16string& text) {
  return reinterpret_cast<HeaderMap*>(OrvexEngine_WWW_ParseHeaderString(nullptr, Managed(text), nullptr));
}

std::u16string Lookup(HeaderMap* map, const std::u16string& key) {
  TravikObject* value = nullptr;
  if (!System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(map, Managed(key), &value, nullptr)) return u"<none>";
  return Chars(reinterpret_cast<TravikString*>(value));
}

// A separator is a colon followed by a space, so "Key:value" is skipped like a line with no colon.
// Lines may end in \r, \n or both. The first separator splits the line, and names that differ only
// in case share one entry, where the later value wins.
TEST_F(WebEscapingTest, ParsesHeaderTextByItsRules) {
  struct Case {
    const char* what;
    std::u16string text;
    int count;
    std::u16string key;
    std::u16string value;
  } cases[] = {
      {"status line first, whole", u"HTTP/1.1 200 OK\r\nA: b", 2, u"STATUS", u"HTTP/1.1 200 OK"},
      {"status text later is a plain line", u"X: y\nHTTP/1.1: 200 OK", 2, u"HTTP/1.1", u"200 OK"},
      {"the platform's status line", u"Status: HTTP/1.1 404 Not Found\n", 1, u"STATUS", u"HTTP/1.1 404 Not Found"},
      {"later name in other case wins", u"content-type: a\r\nContent-Type: b\r\n", 1, u"CONTENT-TYPE", u"b"},
      {"no separator skipped", u"Nocolon\rKey:value\rK: v", 1, u"K", u"v"},
      {"value untrimmed, may be empty", u"A:  x \nB: ", 2, u"B", u""},
      {"first separator splits", u"A: b: c", 1, u"A", u"b: c"},
      {"empty text", u"", 0, u"A", u"<none>"},
  };
  for (const Case& c : cases) {
    HeaderMap* map = Parse(c.text);
    EXPECT_EQ(c.count, System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(map, nullptr)) << c.what;
    EXPECT_EQ(c.value, Lookup(map, c.key)) << c.what;
  }
  // Only the one space of the separator is removed, so the second space and the trailing one stay
  // in the value.
  EXPECT_EQ(u" x ", Lookup(Parse(u"A:  x \nB: "), u"A"));
  // Text that looks like a status line sets STATUS only when it comes first.
  EXPECT_EQ(u"<none>", Lookup(Parse(u"X: y\nHTTP/1.1: 200 OK"), u"STATUS"));
  EXPECT_EQ("System.ArgumentException: input was null to ParseHeaderString",
            Raised([] { OrvexEngine_WWW_ParseHeaderString(nullptr, nullptr, nullptr); }));
}

// The charset is found whatever its letter case, with spaces around the equals sign, in either
// kind of quotes, and up to the next semicolon. With no usable name the result is UTF-8, and only
// a name that is given but unknown is logged.
TEST_F(WebEscapingTest, ChoosesTheTextEncodingFromTheContentType) {
  struct Case {
    std::u16string headers;
    System_Text_Encoding_o* expected;
    const char* logged;
  } cases[] = {
      {u"", Utf8(), nullptr},
      {u"Content-Type: text/html", Utf8(), nullptr},
      {u"Content-Type: text/html; charset=us-ascii", Ascii(), nullptr},
      {u"content-type: text/html; CharSet = \"US-ASCII\" ; q=1", Ascii(), nullptr},
      {u"Content-Type: text/plain; charset='ascii';format=flowed", Ascii(), nullptr},
      {u"Content-Type: text/plain; charset", Utf8(), nullptr},
      {u"Content-Type: text/plain; charset=klingon-7", Utf8(), "Unsupported encoding: 'klingon-7'"},
  };
  for (const Case& c : cases) {
    // A new capture for each row keeps one row's message from counting for the next.
    LogCapture log;
    auto* headers = OrvexEngine_WWW_ParseHeaderString(nullptr, Managed(c.headers), nullptr);
    // The expected encoding is matched by address. On failure the row is identified by the length
    // of its header text.
    EXPECT_EQ(c.expected, OrvexEngine_WWW_EncodingOfHeaders(nullptr, headers, nullptr)) << Chars(Managed(c.headers)).size();
    if (c.logged != nullptr) EXPECT_TRUE(log.Contains(c.logged)) << log.All();
    else EXPECT_EQ("", log.All());
  }
}

// Random bytes, escape-heavy texts and header texts, each one's answer from the model.
TEST_F(WebEscapingTest, MatchesTheModelOnRandomInput) {
  const std::string command = std::string(build_paths::kPython) + " -B '" + build_paths::kWebEscapingModel + "' 111 600";
  // The deleter closes the pipe if an ASSERT leaves the test early.
  std::unique_ptr<FILE, int (*)(FILE*)> model(popen(command.c_str(), "r"), &pclose);
  ASSERT_NE(nullptr, model);
  char line[4096];
  int cases = 0;
  while (fgets(line, sizeof(line), model.get()) != nullptr) {
    char kind[16], input[2048], expected[2048];
    // The widths leave room for the terminating zero in each buffer. A line with fewer than three
    // fields ends the test.
    ASSERT_EQ(3, sscanf(line, "%15s %2047s %2047s", kind, input, expected)) << line;
    if (strcmp(kind, "headers") == 0) {
      const std::string text = FromHex(input);
      // Each byte becomes one UTF-16 unit with no decoding, and the expected keys and values below
      // are widened the same way.
      HeaderMap* map = Parse(std::u16string(text.begin(), text.end()));
      EXPECT_EQ(atoi(expected), System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(map, nullptr)) << line;
      std::istringstream pairs(line);
      std::string word;
      for (int skip = 0; skip < 3; ++skip) pairs >> word;
      // After the kind, the input and the count come the entries as key:value in hex, so "41:-"
      // means the key "A" with an empty value.
      while (pairs >> word) {
        const size_t colon = word.find(':');
        const std::string key = FromHex(word.substr(0, colon)), value = FromHex(word.substr(colon + 1));
        EXPECT_EQ(std::u16string(value.begin(), value.end()), Lookup(map, std::u16string(key.begin(), key.end()))) << line;
      }
      ++cases;
      continue;
    }
    const std::string bytes = FromHex(input);
    const std::string want = FromHex(expected);
    if (strcmp(kind, "url") == 0) EXPECT_EQ(want, UrlEncode(bytes)) << line;
    else if (strcmp(kind, "qp") == 0) EXPECT_EQ(want, QpEncode(bytes)) << line;
    else EXPECT_EQ(want, UrlDecode(bytes)) << line;
    ++cases;
  }
  // release gives up ownership, so the pipe is closed once, here, where the model's exit status
  // can be checked.
  EXPECT_EQ(0, pclose(model.release()));
  // Without this count, a model that printed nothing would let the loop pass with no case tried.
  EXPECT_EQ(2400, cases);
}

}  // namespace web_escaping_test
