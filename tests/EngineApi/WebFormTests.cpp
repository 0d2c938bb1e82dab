// Web forms: the boundary, the switch to multipart on the first binary field, PNG detection, and bodies
// read back by Python's email (multipart, with its RFC 2047 decoder) and urllib.parse (URL-encoded).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "TravikApi.h"
#include "icalls/CoreClasses.h"
#include "mscorlib.h"
#include "utils/StringUtils.h"
#include "vm/Array.h"
#include "vm/Object.h"
#include "vm/String.h"

using namespace engine_api_test;

namespace web_form_test {

using Map = System_Collections_Generic_Dictionary_2_System_Object_System_Object_o;

TravikString* Managed(const std::string& utf8) { return travik::vm::String::NewUtf8(utf8.c_str()); }

std::string Utf8(TravikString* s) {
  return s == nullptr ? "<null>" : travik::utils::StringUtils::Utf16ToUtf8(TravikStringChars(s), static_cast<size_t>(s->length));
}

TravikArray* Bytes(const std::string& bytes) {
  TravikArray* array = travik::vm::Array::New(travik::icalls::ByteClass(), static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) memcpy(TravikArrayElements(array), bytes.data(), bytes.size());
  return array;
}

std::string Contents(TravikArray* array) { return std::string(static_cast<const char*>(TravikArrayElements(array)), array->length); }

std::string Hex(const std::string& bytes) {
  if (bytes.empty()) return "=";
  std::string out;
  char pair[3];
  for (unsigned char c : bytes) {
    snprintf(pair, sizeof(pair), "%02x", c);
    out += pair;
  }
  return out;
}

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8);

class WebFormTest : public ::testing::Test {
 protected:
  void SetUp() override { EnsureStarted(); }

  OrvexEngine_WWWPostForm_o* NewForm() {
    auto* form = reinterpret_cast<OrvexEngine_WWWPostForm_o*>(travik::vm::Object::New(Class("OrvexEngine", "WWWPostForm")));
    OrvexEngine_WWWPostForm_ctor(form, nullptr);
    return form;
  }

  std::string ContentType(OrvexEngine_WWWPostForm_o* form) {
    auto* map = reinterpret_cast<Map*>(OrvexEngine_WWWPostForm_get_headers(form, nullptr));
    EXPECT_EQ(1, System_Collections_Generic_Dictionary_2_get_Count_System_Object_System_Object(map, nullptr));
    TravikObject* value = nullptr;
    EXPECT_TRUE(System_Collections_Generic_Dictionary_2_TryGetValue_System_Object_System_Object(map, Managed("Content-Type"), &value, nullptr));
    return Utf8(reinterpret_cast<TravikString*>(value));
  }

  // What Python reads from the form's body: one line per field.
  std::vector<std::string> PeerRead(OrvexEngine_WWWPostForm_o* form) {
    const std::string body = Contents(OrvexEngine_WWWPostForm_get_body(form, nullptr));
    char path[] = "/tmp/web_form_body_XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(static_cast<ssize_t>(body.size()), write(fd, body.data(), body.size()));
    close(fd);
    const std::string command =
        std::string(build_paths::kPython) + " -B '" + build_paths::kWebFormPeer + "' '" + ContentType(form) + "' " + path + " 2>&1";
    std::vector<std::string> lines;
    std::unique_ptr<FILE, int (*)(FILE*)> peer(popen(command.c_str(), "r"), &pclose);
    char line[8192];
    while (peer != nullptr && fgets(line, sizeof(line), peer.get()) != nullptr) lines.push_back(std::string(line, strcspn(line, "\n")));
    EXPECT_EQ(0, pclose(peer.release()));
    unlink(path);
    return lines;
  }
};

TEST_F(WebFormTest, BoundaryIsFortyLettersAndDigits) {
  std::string previous;
  for (int round = 0; round < 20; ++round) {
    const std::string boundary = Contents(NewForm()->boundary);
    ASSERT_EQ(40u, boundary.size());
    for (char c : boundary) EXPECT_TRUE(isalnum(static_cast<unsigned char>(c))) << boundary;
    EXPECT_NE(previous, boundary);
    previous = boundary;
  }
}

TEST_F(WebFormTest, TextFieldsGoUrlEncoded) {
  OrvexEngine_WWWPostForm_o* form = NewForm();
  EXPECT_EQ("", Contents(OrvexEngine_WWWPostForm_get_body(form, nullptr)));
  OrvexEngine_WWWPostForm_AddTextField_Utf8(form, Managed("name one"), Managed("a&b=c \xc3\xa9"), nullptr);
  OrvexEngine_WWWPostForm_AddTextField(form, Managed("n\xc3\xa4me"), Managed("\xc3\xa9"), System_Text_Encoding_get_ASCII(nullptr, nullptr),
                                       nullptr);
  OrvexEngine_WWWPostForm_AddTextField_Utf8(form, Managed("name one"), Managed(""), nullptr);
  EXPECT_EQ("application/x-www-form-urlencoded", ContentType(form));
  EXPECT_EQ("name+one=a%26b%3dc+%c3%a9&n%c3%a4me=%3f&name+one=", Contents(OrvexEngine_WWWPostForm_get_body(form, nullptr)));
  EXPECT_EQ((std::vector<std::string>{Hex("name one") + " - - " + Hex("a&b=c \xc3\xa9"), Hex("n\xc3\xa4me") + " - - " + Hex("?"),
                                      Hex("name one") + " - - ="}),
            PeerRead(form));
  EXPECT_EQ("text/plain; charset=\"us-ascii\"", Utf8(reinterpret_cast<TravikString*>(System_Collections_ArrayList_get_Item(form->types, 1, nullptr))));
}

TEST_F(WebFormTest, OneBinaryFieldMakesTheWholeFormMultipart) {
  OrvexEngine_WWWPostForm_o* form = NewForm();
  OrvexEngine_WWWPostForm_AddTextField_Utf8(form, Managed("plain"), Managed("hello world"), nullptr);
  OrvexEngine_WWWPostForm_AddBinaryField_Default(form, Managed("picture"), Bytes(kPng + "x"), nullptr);
  OrvexEngine_WWWPostForm_AddBinaryField_Default(form, Managed("signature only"), Bytes(kPng), nullptr);
  OrvexEngine_WWWPostForm_AddBinaryField(form, Managed("caf\xc3\xa9 au lait"), Bytes(std::string("\0\r\n--", 5)), Managed("f=?x.bin"),
                                         Managed("application/x-test"), nullptr);
  const std::string boundary = Contents(form->boundary);
  EXPECT_EQ("multipart/form-data; boundary=\"" + boundary + "\"", ContentType(form));
  const std::string body = Contents(OrvexEngine_WWWPostForm_get_body(form, nullptr));
  const std::string opening = "\r\n--" + boundary + "\r\nContent-Type: text/plain; charset=\"utf-8\"\r\n";
  EXPECT_EQ(opening, body.substr(0, opening.size()));
  EXPECT_EQ("\r\n--" + boundary + "--\r\n", body.substr(body.size() - 48));
  EXPECT_NE(std::string::npos, body.find("name=\"=?utf-8?Q?caf=C3=A9_au_lait?=\"; filename=\"=?utf-8?Q?f=3D=3Fx=2Ebin?=\""));
  EXPECT_EQ((std::vector<std::string>{
                Hex("plain") + " - " + Hex("text/plain; charset=\"utf-8\"") + " " + Hex("hello world"),
                Hex("picture") + " " + Hex("picture.png") + " " + Hex("image/png") + " " + Hex(kPng + "x"),
                Hex("signature only") + " " + Hex("signature only.dat") + " " + Hex("application/octet-stream") + " " + Hex(kPng),
                Hex("caf\xc3\xa9 au lait") + " " + Hex("f=?x.bin") + " " + Hex("application/x-test") + " " + Hex(std::string("\0\r\n--", 5)),
            }),
            PeerRead(form));
}

TEST_F(WebFormTest, NullBinaryContentsRaiseAfterTheFormTurnsMultipart) {
  OrvexEngine_WWWPostForm_o* form = NewForm();
  EXPECT_EQ(0u, Raised([&] { OrvexEngine_WWWPostForm_AddBinaryField_Default(form, Managed("x"), nullptr, nullptr); })
                    .find("System.NullReferenceException"));
  EXPECT_TRUE(form->containsFiles);
  EXPECT_EQ(0, System_Collections_ArrayList_get_Count(form->fieldNames, nullptr));
  EXPECT_EQ("\r\n--" + Contents(form->boundary) + "--\r\n", Contents(OrvexEngine_WWWPostForm_get_body(form, nullptr)));
}

}  // namespace web_form_test
