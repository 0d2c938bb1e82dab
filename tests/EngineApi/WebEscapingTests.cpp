// The web requests' byte escaping: URL escaping and Q encoding against a model written from their rules
// (itself read back by Python's URL and Q decoders), unescaping's edge cases, and the seven-bit test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "icalls/CoreClasses.h"
#include "vm/Array.h"
#include "vm/Runtime.h"

using namespace engine_api_test;

namespace {

TravikArray* Bytes(const std::string& bytes) {
  TravikArray* array = travik::vm::Array::New(travik::icalls::ByteClass(), static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) memcpy(TravikArrayElements(array), bytes.data(), bytes.size());
  return array;
}

std::string Contents(TravikArray* array) {
  return std::string(static_cast<const char*>(TravikArrayElements(array)), array->length);
}

std::string FromHex(const std::string& hex) {
  if (hex == "-") return "";
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

std::string UrlEncode(const std::string& bytes) { return Contents(OrvexEngine_WWWEscaping_UrlEncode(nullptr, Bytes(bytes), nullptr)); }

std::string QpEncode(const std::string& bytes) {
  TravikClass* escaping = Class("OrvexEngine", "WWWEscaping");
  travik::vm::Runtime::RunStaticConstructor(escaping);
  auto* statics = static_cast<OrvexEngine_WWWEscaping_StaticFields*>(escaping->staticFields);
  return Contents(OrvexEngine_WWWEscaping_Encode(nullptr, Bytes(bytes), '=', '_', statics->qpForbidden, true, nullptr));
}

std::string UrlDecode(const std::string& bytes) {
  return Contents(OrvexEngine_WWWEscaping_Decode(nullptr, Bytes(bytes), '%', '+', nullptr));
}

class WebEscapingTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }
};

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
    EXPECT_EQ(c.input, UrlDecode(c.url)) << c.what;
  }
}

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

// Random bytes and escape-heavy texts, each one's answer from the model.
TEST_F(WebEscapingTest, MatchesTheModelOnRandomInput) {
  const std::string command = std::string(build_paths::kPython) + " -B '" + build_paths::kWebEscapingModel + "' 111 600";
  std::unique_ptr<FILE, int (*)(FILE*)> model(popen(command.c_str(), "r"), &pclose);
  ASSERT_NE(nullptr, model);
  char line[4096];
  int cases = 0;
  while (fgets(line, sizeof(line), model.get()) != nullptr) {
    char kind[16], input[2048], expected[2048];
    ASSERT_EQ(3, sscanf(line, "%15s %2047s %2047s", kind, input, expected)) << line;
    const std::string bytes = FromHex(input);
    const std::string want = FromHex(expected);
    if (strcmp(kind, "url") == 0) EXPECT_EQ(want, UrlEncode(bytes)) << line;
    else if (strcmp(kind, "qp") == 0) EXPECT_EQ(want, QpEncode(bytes)) << line;
    else EXPECT_EQ(want, UrlDecode(bytes)) << line;
    ++cases;
  }
  EXPECT_EQ(0, pclose(model.release()));
  EXPECT_EQ(1800, cases);
}

}  // namespace
