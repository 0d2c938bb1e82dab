// The player preferences' typed values and their store file: what reads back after a restart, what a
// damaged file keeps, and that a failed write reports and leaves the old file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "Common/BuildPaths.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Settings/PlayerPrefs.h"

namespace {

// Checks the static PlayerPrefs through real files, giving each test its own temporary folder.
// Because the preferences outlive a single test, set-up and tear-down both detach the store file
// and clear the values, so nothing leaks into the next test. Tests stand in for a restart by
// calling SetStoreFile again, which replaces the values in memory with those read from the path.
class PlayerPrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template must be a writable array and not a string
    // literal.
    char folder[] = "/tmp/orvex_prefs_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_Folder = folder;
    m_Path = m_Folder + "/prefs";
    PlayerPrefs::SetStoreFile(nullptr);
    PlayerPrefs::DeleteAll();
  }
  void TearDown() override {
    PlayerPrefs::SetStoreFile(nullptr);
    PlayerPrefs::DeleteAll();
    std::remove(m_Path.c_str());
    // rmdir removes only an empty folder, so the store and any leftover temporary file go first;
    // removing one that does not exist merely fails, and the result is ignored.
    std::remove((m_Path + ".tmp").c_str());
    rmdir(m_Folder.c_str());
  }
  // The unnamed stream closes at the end of the statement, so the bytes are in the file when this
  // returns.
  void WriteFile(const std::string& bytes) { std::ofstream(m_Path, std::ios::binary) << bytes; }
  std::string ReadFile() {
    std::ifstream file(m_Path, std::ios::binary);
    std::stringstream out;
    out << file.rdbuf();
    return out.str();
  }
  std::string m_Folder, m_Path;
};

TEST_F(PlayerPrefsStoreTest, IntegersAndTextsAreKeptApart) {
  PlayerPrefs::SetInt("level", -7);
  PlayerPrefs::SetString("name", "12");
  EXPECT_EQ(PlayerPrefs::GetInt("level", 3), -7);
  // "12" looks like a number but was stored as a text, so it is not parsed and the fallback comes
  // back.
  EXPECT_EQ(PlayerPrefs::GetInt("name", 3), 3);
  EXPECT_EQ(PlayerPrefs::GetString("level", "none"), "none");
  EXPECT_EQ(PlayerPrefs::GetInt("missing", 42), 42);
  EXPECT_TRUE(PlayerPrefs::HasKey("name"));
  PlayerPrefs::SetString("level", "text now");
  EXPECT_EQ(PlayerPrefs::GetInt("level", 3), 3);
}

TEST_F(PlayerPrefsStoreTest, ValuesSurviveARestartThroughTheStoreFile) {
  PlayerPrefs::SetStoreFile(m_Path.c_str());
  EXPECT_TRUE(PlayerPrefs::Sync());  // nothing changed: nothing written
  EXPECT_NE(access(m_Path.c_str(), F_OK), 0);
  PlayerPrefs::SetInt("OrvexGraphicsQuality", 3);
  PlayerPrefs::SetInt("lowest", INT_MIN);
  // The explicit length keeps the embedded NUL in the string, but c_str() ends there for a callee,
  // so key and value are stored as the 15 characters before it.
  const std::string awkward("line\nbreak 5 7\n\0tail", 20);
  PlayerPrefs::SetString(awkward.c_str(), awkward.c_str());
  // The third line of this value looks like an entry header of the plain text format; it must come
  // back as part of the text.
  PlayerPrefs::SetString("multi", "a\nb\ni 1 1\nz");
  PlayerPrefs::SetString("", "empty key");
  ASSERT_TRUE(PlayerPrefs::Sync());

  // Detaching empties the values in memory, so the 3 read after reattaching can only come from the
  // file.
  PlayerPrefs::SetStoreFile(nullptr);
  EXPECT_EQ(PlayerPrefs::GetInt("OrvexGraphicsQuality", -1), -1);
  PlayerPrefs::SetStoreFile(m_Path.c_str());
  EXPECT_EQ(PlayerPrefs::GetInt("OrvexGraphicsQuality", -1), 3);
  EXPECT_EQ(PlayerPrefs::GetInt("lowest", 0), INT_MIN);
  EXPECT_EQ(PlayerPrefs::GetString("line\nbreak 5 7\n", ""), "line\nbreak 5 7\n");
  EXPECT_EQ(PlayerPrefs::GetString("multi", ""), "a\nb\ni 1 1\nz");
  EXPECT_EQ(PlayerPrefs::GetString("", ""), "empty key");
}

TEST_F(PlayerPrefsStoreTest, ADamagedFileKeepsTheEntriesBeforeTheDamage) {
  struct Case {
    const char* what;
    std::string bytes;
    bool keepsFirst;
  };
  // An entry is its kind, key length and value length, then key, value and a line end: "i 1 1" and
  // "a5" give the integer 5 under "a". The cases append a broken entry for "b", such as 9 promised
  // bytes with only 2 present, or a length of 2^64 - 1, which wraps if anything is added to it.
  const std::string good = "OrvexPrefs 1\ni 1 1\na5\n";
  const Case cases[] = {
      {"cut value", good + "s 1 9\nbxy", true},
      {"huge lengths", good + "s 18446744073709551615 1\nb", true},
      {"bad kind", good + "f 1 1\nb1\n", true},
      {"not a number", good + "i 1 2\nbxx\n", true},
      {"integer too large", good + "i 1 11\nb99999999999\n", true},
      {"missing line end", good + "s 1 1\nbcX", true},
      {"wrong header", "OrvexPrefs 2\ni 1 1\na5\n", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    WriteFile(c.bytes);
    // Loading happens in SetStoreFile, so the capture starts before it, and a new one for each
    // case keeps an earlier message from satisfying the check.
    LogCapture log;
    PlayerPrefs::SetStoreFile(m_Path.c_str());
    EXPECT_EQ(PlayerPrefs::GetInt("a", -1), c.keepsFirst ? 5 : -1) << c.what;
    EXPECT_FALSE(PlayerPrefs::HasKey("b")) << c.what;
    EXPECT_TRUE(log.Contains("is damaged")) << c.what;
  }
}

// The store's peer is Python's plistlib: it reads what the player saved, and what it wrote (with kinds the
// player never writes) reads back with the typed rules and survives the player's next save.
TEST_F(PlayerPrefsStoreTest, ThePropertyListStoreAgainstPlistlib) {
  const std::string reader = std::string("/usr/bin/python3 -B '") + build_paths::kTestsSourceDir + "/Player/prefs_reader.py' ";
  PlayerPrefs::SetStoreFile(m_Path.c_str());
  PlayerPrefs::SetInt("best@score", -12);
  PlayerPrefs::SetString("who", "Ada \xe2\x9a\xbd");
  ASSERT_TRUE(PlayerPrefs::Sync());
  FILE* pipe = popen((reader + "'" + m_Path + "' 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string json;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) json.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << json;
  EXPECT_EQ(json, "{\"best_score\": [\"i\", -12], \"who\": [\"s\", \"Ada \\u26bd\"]}\n");

  ASSERT_EQ(std::system((reader + "--write '" + m_Path + "'").c_str()), 0);
  // The script has rewritten the file behind the store, so the same path is set again to load the
  // new contents.
  PlayerPrefs::SetStoreFile(m_Path.c_str());
  struct Case {
    const char* key;
    int32_t integer;
    const char* text;
  };
  // A fallback of -1 or "-" marks a kind mismatch. For "wide", 1099511627781 is 2^40 + 5, hence 5.
  const Case cases[] = {
      {"name", -1, "Ada"},
      {"level", 12, "-"},
      {"ratio", -1, "-"},  // a real number is no integer
      {"sound", 1, "-"},   // a boolean is
      {"blob", -1, "-"},
      {"wide", 5, "-"},    // the low 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(PlayerPrefs::HasKey(c.key)) << c.key;
    EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), c.integer) << c.key;
    EXPECT_EQ(PlayerPrefs::GetString(c.key, "-"), c.text) << c.key;
  }
  // Sync writes only after a change, so a new key forces the whole file out again; "wide" must
  // keep its full 64-bit value although GetInt returned 5.
  PlayerPrefs::SetInt("added", 1);
  ASSERT_TRUE(PlayerPrefs::Sync());
  pipe = popen((reader + "'" + m_Path + "' 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  json.clear();
  for (size_t n; (n = fread(buffer, 1, sizeof(buffer), pipe)) > 0;) json.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0) << json;
  EXPECT_EQ(json, "{\"added\": [\"i\", 1], \"blob\": [\"bytes\", \"b'\\\\x00\\\\x01'\"], \"level\": [\"i\", 12], "
                  "\"name\": [\"s\", \"Ada\"], \"ratio\": [\"float\", \"2.5\"], \"sound\": [\"bool\", true], "
                  "\"wide\": [\"i\", 1099511627781]}\n");
}

TEST_F(PlayerPrefsStoreTest, AKeyWithAtSignsNamesTheSameValueAsWithUnderscores) {
  PlayerPrefs::SetInt("a@b@c", 4);
  EXPECT_EQ(PlayerPrefs::GetInt("a_b_c", 0), 4);
  EXPECT_TRUE(PlayerPrefs::HasKey("a@b_c"));
  PlayerPrefs::SetString("a_b_c", "text");
  // The text written under the other spelling replaced the integer, so the fallback 0 is returned.
  EXPECT_EQ(PlayerPrefs::GetInt("a@b@c", 0), 0);
  PlayerPrefs::DeleteKey("a@b@c");
  EXPECT_FALSE(PlayerPrefs::HasKey("a_b_c"));
}

TEST_F(PlayerPrefsStoreTest, AFailedWriteIsReportedAndTheOldFileStaysWhole) {
  PlayerPrefs::SetStoreFile(m_Path.c_str());
  PlayerPrefs::SetInt("kept", 1);
  ASSERT_TRUE(PlayerPrefs::Sync());
  const std::string before = ReadFile();
  // A folder where the temporary file goes makes the write fail.
  ASSERT_EQ(mkdir((m_Path + ".tmp").c_str(), 0700), 0);
  // The value must change here, or Sync would have nothing to write and would succeed despite the
  // blocked temporary path.
  PlayerPrefs::SetInt("kept", 2);
  {
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Sync());
    EXPECT_TRUE(log.Contains("Could not write the player preferences"));
  }
  rmdir((m_Path + ".tmp").c_str());
  EXPECT_EQ(ReadFile(), before);
  EXPECT_TRUE(PlayerPrefs::Sync());  // still dirty: written now
  // Loading again proves that the 2 reached the file and was not just still in memory.
  PlayerPrefs::SetStoreFile(m_Path.c_str());
  EXPECT_EQ(PlayerPrefs::GetInt("kept", 0), 2);
}

}  // namespace
