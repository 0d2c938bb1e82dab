// The persistent data folder under the documents folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "Files/TemporaryFolder.h"
#include "Runtime/Foundation/Files/ApplicationFolders.h"

namespace {

class PersistentDataFolderTest : public ::testing::Test {
 protected:
  // The documents path outlasts a test, so it is reset here; otherwise the next test could start
  // with the path of an earlier temporary folder.
  void TearDown() override { SetDocumentsPath(""); }
};

// A path that does not exist makes stat fail and counts as no directory.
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
  // The documents path comes back unchanged, with no subfolder added.
  EXPECT_EQ(std::string(GetPersistentDataFolder().view()), folder.Path());
}

TEST_F(PersistentDataFolderTest, AMissingFolderIsCreatedWithItsParents) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  // None of "a", "b" and "Documents" exists yet, so three levels have to be made.
  const std::string documents = folder / "a/b/Documents";
  SetDocumentsPath(documents.c_str());
  EXPECT_EQ(std::string(GetPersistentDataFolder().view()), documents);
  EXPECT_TRUE(IsDirectory(documents));
}

TEST_F(PersistentDataFolderTest, AFolderThatCannotBeMadeGivesTheEmptyString) {
  TemporaryFolder folder;
  ASSERT_TRUE(folder.IsValid());
  // With a regular file in the parent's place, creating the folder must fail. The caller then gets
  // the empty string, not a path that cannot be used.
  ASSERT_TRUE(WriteWholeFile(folder / "file", "x"));
  // A parent that is a regular file.
  const std::string documents = folder / "file/Documents";
  SetDocumentsPath(documents.c_str());
  EXPECT_TRUE(GetPersistentDataFolder().empty());
  EXPECT_FALSE(IsDirectory(documents));
}

}  // namespace
