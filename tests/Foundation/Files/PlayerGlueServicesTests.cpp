// Yes/no flags in the player preferences and the persistent data folder under the documents folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "Files/TemporaryFolder.h"
#include "Runtime/Foundation/Utilities/FileSystem.h"
#include "Runtime/Foundation/Utilities/PlayerGlueSeam.h"
#include "Runtime/Foundation/Utilities/PlayerPrefsBool.h"

namespace {

// Checks how flag text stored in the player preferences reads back as a bool, and how the
// persistent data folder follows the documents path. The preferences and the documents path
// outlive a single test, so each of the two fixtures resets its own in TearDown. The folder tests
// build real paths under a TemporaryFolder and look at the disk as well as at the returned text.
class PlayerPrefsBoolTest : public ::testing::Test {
 protected:
  void TearDown() override { PlayerPrefs::DeleteAll(); }
};

TEST_F(PlayerPrefsBoolTest, OnlyLowerCaseYesAndNoAreFlags) {
  struct Case {
    const char* stored;  // null: nothing stored
    bool defaultValue;
    bool expected;
  };
  // The plain "yes" and "no" rows use the opposite default, so they pass only if the stored text
  // was really read. "Yes" with default false must give false: any other spelling falls back to
  // the default.
  const Case cases[] = {
      {"yes", false, true}, {"no", true, false},  {nullptr, true, true}, {nullptr, false, false},
      {"Yes", false, false}, {"YES", true, true}, {"", true, true},      {"yes ", false, false},
      {"1", false, false},  {"true", false, false},
  };
  for (const Case& c : cases) {
    // Without this the first null row would still find "no" from the row before and read false
    // instead of its default true.
    PlayerPrefs::DeleteAll();
    if (c.stored != nullptr) PlayerPrefs::SetString("flag", c.stored);
    EXPECT_EQ(GetPlayerPrefsBool("flag", c.defaultValue), c.expected)
        << (c.stored != nullptr ? c.stored : "(none)") << " default " << c.defaultValue;
  }
}

TEST_F(PlayerPrefsBoolTest, SetStoresTheTexts) {
  SetPlayerPrefsBool("a", true);
  SetPlayerPrefsBool("b", false);
  EXPECT_STREQ(PlayerPrefs::GetString("a", "").c_str(), "yes");
  EXPECT_STREQ(PlayerPrefs::GetString("b", "").c_str(), "no");
  EXPECT_TRUE(GetPlayerPrefsBool("a", false));
  EXPECT_FALSE(GetPlayerPrefsBool("b", true));
  SetPlayerPrefsBool("a", false);
  EXPECT_FALSE(GetPlayerPrefsBool("a", true));
}

class PersistentDataFolderTest : public ::testing::Test {
 protected:
  // Locals of a test body are destroyed before TearDown, so by now the documents path may name a
  // folder that has been removed.
  void TearDown() override { SetDocumentsPath(""); }
};

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST_F(PersistentDataFolderTest, NoDocumentsFolderGivesTheEmptyString) {
  SetDocumentsPath("");
  EXPECT_TRUE(GetPersistentDataFolder().empty());
}

TEST_F(PersistentDataFolderTest, AnExistingFolderIsTheAnswer) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  SetDocumentsPath(folder.Path().c_str());
  EXPECT_EQ(std::string(GetPersistentDataFolder().view()), folder.Path());
}

TEST_F(PersistentDataFolderTest, AMissingFolderIsCreatedWithItsParents) {
  TemporaryFolder folder;
  // With an empty folder path the next line would build "/a/b/Documents" at the root of the file
  // system, so the test must stop here.
  ASSERT_TRUE(folder.IsValid());
  const std::string documents = folder / "a/b/Documents";
  SetDocumentsPath(documents.c_str());
  EXPECT_EQ(std::string(GetPersistentDataFolder().view()), documents);
  EXPECT_TRUE(IsDirectory(documents));
}

TEST_F(PersistentDataFolderTest, AFolderThatCannotBeMadeGivesTheEmptyString) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  // If this write failed, the parent would merely be missing, and a missing parent gets created.
  ASSERT_TRUE(WriteWholeFile(folder / "file", "x"));
  // A parent that is a regular file.
  const std::string documents = folder / "file/Documents";
  SetDocumentsPath(documents.c_str());
  EXPECT_TRUE(GetPersistentDataFolder().empty());
  EXPECT_FALSE(IsDirectory(documents));
}

}  // namespace
