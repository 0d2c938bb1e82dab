/*
 * Pins the text rules of PathUtils: splitting cuts at the last slash, joining puts one slash
 * between the parts, and neither tidies doubled slashes.
 */
#include <gtest/gtest.h>

#include "utils/PathUtils.h"

using travik::utils::PathUtils;

namespace {

struct PathCase {
  const char* path;
  const char* basename;
  const char* directory;
};

// "a//b" is cut at the second slash, so the directory keeps the first one: "a/" and "b". With no
// slash, as in "name", the directory is ".".
const PathCase kPathCases[] = {
    {"", ".", ""},
    {"name", "name", "."},
    {"/name", "name", "/"},
    {"/", "", "/"},
    {"a/b/c", "c", "a/b"},
    {"/a/b/c", "c", "/a/b"},
    {"a/b/", "", "a/b"},
    {"a//b", "b", "a/"},
    {"./file.dll", "file.dll", "."},
};

TEST(PathUtilsTest, SplitsPathsAtTheLastSlash) {
  for (const PathCase& c : kPathCases) {
    EXPECT_EQ(c.basename, PathUtils::Basename(c.path)) << "path \"" << c.path << "\"";
    EXPECT_EQ(c.directory, PathUtils::DirectoryName(c.path)) << "path \"" << c.path << "\"";
  }
}

TEST(PathUtilsTest, CombineAlwaysInsertsOneSlash) {
  EXPECT_EQ("Data/Metadata", PathUtils::Combine("Data", "Metadata"));
  // The slash already at the end of "Data/" stays, so two stand in the result.
  EXPECT_EQ("Data//Metadata", PathUtils::Combine("Data/", "Metadata"));
  EXPECT_EQ("/x", PathUtils::Combine("", "x"));
  EXPECT_EQ("x/", PathUtils::Combine("x", ""));
}

TEST(PathUtilsTest, CombinedPathSplitsBackIntoItsParts) {
  const std::string joined = PathUtils::Combine("/usr/lib", "libtravik.so");
  EXPECT_EQ("/usr/lib", PathUtils::DirectoryName(joined));
  EXPECT_EQ("libtravik.so", PathUtils::Basename(joined));
}

}  // namespace
