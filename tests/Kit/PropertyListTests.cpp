// Property lists in both forms against Python's plistlib, which writes and reads them apart from the kit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Common/BuildPaths.h"
#include "Platform/Kit/PropertyList.h"

namespace {

class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/orvex_kit_XXXXXX";
    if (mkdtemp(name) != nullptr) m_Path = name;
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ignored);
  }
  const std::string& Path() const { return m_Path; }

 private:
  std::string m_Path;
};

int RunPeer(const std::string& command, const std::string& path) {
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir +
                           "/Kit/plist_peer.py " + command + " '" + path + "'";
  return std::system(line.c_str());
}

// The peer's sample, built here on its own.
PlistValue Sample() {
  PlistValue sample = PlistValue::Dictionary();
  sample.Set("CFBundleIdentifier", PlistValue::String("com.orvex.probe"));
  sample.Set("CFBundleVersion", PlistValue::String("1.2.3"));
  sample.Set("count", PlistValue::Integer(42));
  sample.Set("negative", PlistValue::Integer(-7));
  sample.Set("big", PlistValue::Integer(int64_t{1} << 62));
  sample.Set("ratio", PlistValue::Real(0.15625));
  sample.Set("flag", PlistValue::Bool(true));
  sample.Set("off", PlistValue::Bool(false));
  sample.Set("blob", PlistValue::Data(std::string("\x00\x01\xfe", 3)));
  sample.Set("when", PlistValue::Date(599627045.0));
  PlistValue inner = PlistValue::Array();
  inner.Append(PlistValue::Real(3.5));
  PlistValue list = PlistValue::Array();
  list.Append(PlistValue::Integer(1));
  list.Append(PlistValue::String("two"));
  list.Append(inner);
  sample.Set("list", list);
  PlistValue nested = PlistValue::Dictionary();
  nested.Set("\xc3\xa9", PlistValue::String("\xc3\xbcn\xc3\xaf"));
  sample.Set("nested", nested);
  sample.Set("empty", PlistValue::Dictionary());
  sample.Set("emptylist", PlistValue::Array());
  return sample;
}

TEST(PropertyList, ReadsWhatPlistlibWritesInBothForms) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  ASSERT_EQ(RunPeer("write", folder.Path()), 0);
  for (const char* name : {"sample.xml.plist", "sample.bin.plist"}) {
    SCOPED_TRACE(name);
    PlistValue value;
    ASSERT_TRUE(ReadPropertyListFile((folder.Path() + "/" + name).c_str(), value));
    EXPECT_EQ(value, Sample());
    EXPECT_EQ(value.FindString("CFBundleVersion"), "1.2.3");
    EXPECT_EQ(value.FindString("count", "none"), "none");  // an integer is no string
    EXPECT_TRUE(value.FindBool("flag"));
    EXPECT_FALSE(value.FindBool("off"));
    EXPECT_FALSE(value.FindBool("count"));
  }
}

TEST(PropertyList, PlistlibReadsWhatTheKitWritesInBothForms) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  for (PlistFormat format : {PlistFormat::kXML, PlistFormat::kBinary}) {
    const std::string path = folder.Path() + (format == PlistFormat::kXML ? "/kit.xml.plist" : "/kit.bin.plist");
    SCOPED_TRACE(path);
    ASSERT_TRUE(WritePropertyListFile(path.c_str(), Sample(), format));
    EXPECT_EQ(RunPeer("check", path), 0);
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    PlistValue back;
    ASSERT_TRUE(ReadPropertyListFile(path.c_str(), back));
    EXPECT_EQ(back, Sample());
  }
}

// A binary list of one ASCII string object holding exactly these bytes.
std::string BinaryStringList(const std::string& text) {
  std::string bytes = "bplist00";
  bytes.push_back(static_cast<char>(0x50 | text.size()));
  bytes += text;
  const size_t offsetTable = bytes.size();
  bytes.push_back(8);
  std::string trailer(32, '\0');
  trailer[6] = 1;  // offset size
  trailer[7] = 1;  // reference size
  trailer[15] = 1;  // one object
  trailer[31] = static_cast<char>(offsetTable);
  return bytes + trailer;
}

// A binary list of a dictionary with one key of these bytes (ASCII) or these UTF-16 units (big-endian
// pairs of bytes), holding the integer 1.
std::string BinaryKeyList(const std::string& key, bool utf16 = false) {
  std::string bytes = "bplist00";
  bytes += "\xd1\x01\x02";
  const size_t keyAt = bytes.size();
  bytes.push_back(static_cast<char>((utf16 ? 0x60 : 0x50) | (utf16 ? key.size() / 2 : key.size())));
  bytes += key;
  const size_t valueAt = bytes.size();
  bytes += "\x10\x01";
  const size_t offsetTable = bytes.size();
  bytes.push_back(8);
  bytes.push_back(static_cast<char>(keyAt));
  bytes.push_back(static_cast<char>(valueAt));
  std::string trailer(32, '\0');
  trailer[6] = 1;
  trailer[7] = 1;
  trailer[15] = 3;
  trailer[31] = static_cast<char>(offsetTable);
  return bytes + trailer;
}

TEST(PropertyList, RefusesBytesThatHoldNoPropertyList) {
  PlistValue keyed;
  ASSERT_TRUE(ParsePropertyList(BinaryKeyList("ab").data(), BinaryKeyList("ab").size(), keyed));
  ASSERT_NE(keyed.Find("ab"), nullptr);
  EXPECT_EQ(*keyed.Find("ab"), PlistValue::Integer(1));
  // The hand-made list itself reads, so the refusals below are the text's.
  PlistValue plain;
  ASSERT_TRUE(ParsePropertyList(BinaryStringList("ab").data(), BinaryStringList("ab").size(), plain));
  EXPECT_EQ(plain, PlistValue::String("ab"));
  // A NUL inside a string ends it for the coding; the read goes on instead of stopping the process.
  const std::string withNul = BinaryStringList(std::string("a\0b", 3));
  ASSERT_TRUE(ParsePropertyList(withNul.data(), withNul.size(), plain));
  EXPECT_EQ(plain.GetKind(), PlistValue::Kind::kString);
  const std::string deep = [] {
    std::string text = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    for (int i = 0; i < 200; ++i) text += "<array>";
    for (int i = 0; i < 200; ++i) text += "</array>";
    return text + "</plist>";
  }();
  const std::string binary = WritePropertyList(Sample(), PlistFormat::kBinary);
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"text", "hello, world"},
      {"truncated binary", binary.substr(0, binary.size() / 2)},
      {"binary magic only", "bplist00"},
      {"unclosed xml", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"},
      {"deeper than the kit takes", deep},
      // Text the coding could not write back as a list that reads again.
      {"string not UTF-8", BinaryStringList("Q\xd0")},
      {"key not UTF-8", BinaryKeyList("\xff")},
      // The coding cannot hand out such a key without stopping the process.
      {"key with a NUL", BinaryKeyList(std::string("\0a\0\0\0b", 6), true)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlistValue value = PlistValue::Integer(3);
    EXPECT_FALSE(ParsePropertyList(c.bytes.data(), c.bytes.size(), value));
    EXPECT_TRUE(value.IsNone());
  }
  PlistValue value;
  EXPECT_FALSE(ReadPropertyListFile("/nonexistent/orvex/none.plist", value));
}

TEST(PropertyList, AFailedWriteLeavesTheOldFile) {
  TempFolder folder;
  const std::string path = folder.Path() + "/keep.plist";
  ASSERT_TRUE(WritePropertyListFile(path.c_str(), Sample(), PlistFormat::kBinary));
  // A none value has no bytes: nothing replaces the file.
  EXPECT_FALSE(WritePropertyListFile(path.c_str(), PlistValue(), PlistFormat::kBinary));
  EXPECT_FALSE(WritePropertyListFile((folder.Path() + "/missing/x.plist").c_str(), Sample(), PlistFormat::kXML));
  PlistValue back;
  ASSERT_TRUE(ReadPropertyListFile(path.c_str(), back));
  EXPECT_EQ(back, Sample());
}

}  // namespace
