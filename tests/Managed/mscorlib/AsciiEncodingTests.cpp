// US-ASCII and the lookup by name against Python's codecs: encoding with replacement gives one '?' per
// code point (a surrogate pair is one), decoding one '?' per byte past 127 where Python gives U+FFFD;
// every name the lookup accepts names the same codec in Python.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ClassLibraryTestSupport.h"
#include "Utilities/PythonReference.h"
#include "icalls/CoreClasses.h"
#include "mscorlib.h"
#include "vm/Array.h"
#include "vm/String.h"

namespace ascii_tests {

using classlib_test::ClassLibraryTest;
using classlib_test::Chars;
using classlib_test::Raised;

// Runs random text, random bytes and encoding names through the managed encoder, decoder and name
// lookup, then sends inputs and results to a Python script that works out its own answers. A case
// travels as a line of three fields: the kind, the input in hex, and the result as hex or as a
// codec name. Empty data is written as "-", because an empty field would vanish in Python's split.
// Verdicts are matched to cases by index, so the script has to answer once per line and in order.
// Refused names are checked by exception text alone.
std::string HexOf(const void* data, size_t size) {
  std::string text;
  char digits[3];
  for (size_t i = 0; i < size; ++i) {
    // Read as unsigned, a byte such as 0xE9 prints as "e9" with no sign extension.
    std::snprintf(digits, sizeof digits, "%02x", static_cast<const uint8_t*>(data)[i]);
    text += digits;
  }
  return text.empty() ? "-" : text;
}

// The length is passed along, so a U+0000 among the random units does not end the string.
TravikString* Text(const std::u16string& units) { return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size())); }

// Here surrogatepass lets lone surrogates through a decoder that would otherwise raise. On the way
// back U+FFFD becomes '?', so byte 0x80 gives "3f00" on both sides.
const char kCodecsPeer[] = R"PY(
import codecs, sys
def unhex(t): return b"" if t == "-" else bytes.fromhex(t)
def hexed(b): return b.hex() or "-"
for line in sys.stdin:
    kind, given, ours = line.split()
    if kind == "encode":
        text = unhex(given).decode("utf-16-le", "surrogatepass")
        theirs = hexed(text.encode("ascii", "replace"))
    elif kind == "decode":
        theirs = hexed(unhex(given).decode("ascii", "replace").replace("\ufffd", "?").encode("utf-16-le"))
    else:
        theirs = codecs.lookup(unhex(given).decode("ascii")).name
    print("ok" if theirs == ours else "python gives " + theirs)
)PY";

class AsciiTest : public ClassLibraryTest {};

TEST_F(AsciiTest, EncodingDecodingAndNamesAgreeWithPythonCodecs) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  auto* ascii = reinterpret_cast<System_Text_ASCIIEncoding_o*>(System_Text_Encoding_get_ASCII(nullptr, nullptr));
  // A fixed seed repeats the same cases on each run.
  std::mt19937 random(20127);
  std::vector<std::string> lines;
  for (int i = 0; i < 400; ++i) {
    std::u16string text;
    for (int k = static_cast<int>(random() % 10); k > 0; --k) {
      switch (random() % 4) {
        case 0: text += static_cast<char16_t>(random() % 0x80); break;
        case 1: text += static_cast<char16_t>(0x80 + random() % 0xFF80); break;  // lone surrogates too
        case 2: text += u"\U0001F600"; break;
        // Gives 0x7E to 0x81, both sides of the last ASCII code, 0x7F.
        default: text += static_cast<char16_t>(0x7E + random() % 4); break;
      }
    }
    TravikArray* bytes = System_Text_ASCIIEncoding_GetBytes(ascii, Text(text), nullptr);
    lines.push_back("encode " + HexOf(text.data(), text.size() * 2) + " " + HexOf(TravikArrayElements(bytes), bytes->length));

    std::string data(random() % 12, '\0');
    for (char& c : data) c = static_cast<char>(random());
    TravikArray* array = travik::vm::Array::New(travik::icalls::ByteClass(), static_cast<int32_t>(data.size()));
    if (!data.empty()) memcpy(TravikArrayElements(array), data.data(), data.size());
    const std::u16string decoded = Chars(System_Text_ASCIIEncoding_GetString(ascii, array, nullptr));
    lines.push_back("decode " + HexOf(data.data(), data.size()) + " " + HexOf(decoded.data(), decoded.size() * 2));
  }
  struct Name {
    const char* name;
    const char* codec;
  };
  const Name names[] = {{"utf-8", "utf-8"}, {"UTF8", "utf-8"}, {"Utf-8", "utf-8"},  {"us-ascii", "ascii"},
                        {"ASCII", "ascii"}, {"us", "ascii"},    {"ANSI_X3.4-1968", "ascii"}, {"iso646-us", "ascii"}};
  for (const Name& n : names) {
    SCOPED_TRACE(n.name);
    System_Text_Encoding_o* found = System_Text_Encoding_GetEncoding(nullptr, travik::vm::String::New(n.name), nullptr);
    // Identity decides, so get_ASCII has to return one shared object on every call.
    const bool isAscii = found == System_Text_Encoding_get_ASCII(nullptr, nullptr);
    EXPECT_EQ(isAscii ? "ascii" : "utf-8", std::string(n.codec));
    lines.push_back(std::string("name ") + HexOf(n.name, strlen(n.name)) + " " + (isAscii ? "ascii" : "utf-8"));
  }
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  std::vector<std::string> verdicts;
  ASSERT_TRUE(python_reference::Run(kCodecsPeer, input, &verdicts));
  // Equal counts keep the index below in range for both vectors.
  ASSERT_EQ(verdicts.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(verdicts[i], "ok") << lines[i];
}

TEST_F(AsciiTest, UnknownNamesAreRefused) {
  // The trailing space shows that names are not trimmed before the lookup.
  for (const char16_t* name : {u"latin-1", u"utf-16", u"", u"us-ascii ", u"\u00fcs-ascii"}) {
    const std::u16string units(name);
    EXPECT_EQ(Raised([&] { System_Text_Encoding_GetEncoding(nullptr, Text(units), nullptr); }),
              "System.ArgumentException: Encoding name is not supported.");
  }
  EXPECT_EQ(Raised([] { System_Text_Encoding_GetEncoding(nullptr, nullptr, nullptr); }), "System.ArgumentNullException (name)");
}

}  // namespace ascii_tests
