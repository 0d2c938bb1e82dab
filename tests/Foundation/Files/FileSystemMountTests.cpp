// The mount list: later mounts take precedence, the local handler serves what no mount accepts.
#include <gtest/gtest.h>

#include <string_view>

#include "Runtime/Foundation/Utilities/FileSystem.h"

namespace {

// Mounts handlers that accept paths by prefix and asks the file system which one serves a path.
// Handlers sharing a prefix show which mount wins, and unmounting them one by one shows the order
// of the rest, down to the local handler. The handlers are compared by address.
struct PrefixHandler : FileSystemHandler {
  explicit PrefixHandler(const char* prefix) : prefix(prefix) {}
  bool IsPathHandled(const char* path) const override { return std::string_view(path).starts_with(prefix); }
  std::string_view prefix;
};

TEST(FileSystemMounts, LastMountedAcceptingHandlerServesThePath) {
  FileSystem fileSystem;
  PrefixHandler a("res:"), b("res:"), c("archive:/");
  FileSystemHandler* local = fileSystem.GetLocalHandler();
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(fileSystem.FindHandler("res:icon"), local);

  // A null mount must not disturb the lookups that follow.
  fileSystem.Mount(nullptr);
  fileSystem.Mount(&a);
  fileSystem.Mount(&c);
  EXPECT_EQ(fileSystem.FindHandler("res:icon"), &a);
  fileSystem.Mount(&b);
  EXPECT_EQ(fileSystem.FindHandler("res:icon"), &b);
  EXPECT_EQ(fileSystem.FindHandler("archive:/x"), &c);
  EXPECT_EQ(fileSystem.FindHandler("/var/data"), local);

  fileSystem.Unmount(&b);
  EXPECT_EQ(fileSystem.FindHandler("res:icon"), &a);
}

TEST(FileSystemMounts, UnmountRemovesEveryOccurrenceAndKeepsTheOthersInOrder) {
  FileSystem fileSystem;
  PrefixHandler a("p"), b("p"), c("p");
  fileSystem.Mount(&a);
  fileSystem.Mount(&b);
  fileSystem.Mount(&c);
  // The list is now a, b, c, b. One Unmount must drop both b entries; if the earlier one stayed,
  // it would surface before a below.
  fileSystem.Mount(&b);
  fileSystem.Unmount(&b);
  EXPECT_EQ(fileSystem.FindHandler("p"), &c);
  fileSystem.Unmount(&c);
  EXPECT_EQ(fileSystem.FindHandler("p"), &a);
  fileSystem.Unmount(&a);
  EXPECT_EQ(fileSystem.FindHandler("p"), fileSystem.GetLocalHandler());
}

TEST(FileSystemMounts, SharedCacheFolderName) { EXPECT_STREQ(GetSharedCacheFolderName(), "Shared"); }

}  // namespace
