/*
 * Reads archives through the file system and through the handlers themselves, and compares paths,
 * sizes and bytes with what the archive writer listed. Most tests take a case by name from
 * WrittenArchives, mount it or open a reader for it, and then check lookups, reads, listings or
 * reference counts. Mounts change the process-wide file system, so a test has to undo its own
 * before the next one runs: MountedArchives does so by scope, the player data and bundle tests by
 * explicit calls. Readers are reference counted, and a test that opens one itself must release it
 * after taking it out of the handler.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Files/Archives/ArchiveFixtures.h"
#include "Foundation/LogCapture.h"
#include "Runtime/Files/Archives/ArchiveFileSystem.h"
#include "Runtime/Files/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/LocalFileSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

constexpr const char* kMountPoint = "/orvex-archive-test/mount";

// An archive file system mounted in the process's file system for one test.
class MountedArchives {
 public:
  // The file system gets a pointer to the member, so this object must stay where it is while
  // mounted.
  explicit MountedArchives(const char* mountPoint = kMountPoint) : m_Archives(mountPoint) {
    GetFileSystem().Mount(&m_Archives);
  }
  // The body runs before m_Archives is destroyed, so the process's file system lets go of the
  // handler while it still exists.
  ~MountedArchives() { GetFileSystem().Unmount(&m_Archives); }
  // Through this operator, Mount(file, prefix) adds an archive to the handler; the constructor's
  // Mount adds the handler to the process's file system.
  ArchiveFileSystem* operator->() { return &m_Archives; }
  ArchiveFileSystem& Get() { return m_Archives; }

 private:
  ArchiveFileSystem m_Archives;
};

// Opens by path, so finding the right handler is part of what is checked, and reads the whole file
// in one call. After a short read the string still has the full size, with zero bytes where
// nothing was stored, so only *ok tells a complete read from a partial one.
std::string ReadThroughAccessor(const std::string& path, bool* ok) {
  FileAccessor accessor;
  std::string bytes;
  *ok = accessor.OpenPath(path.c_str(), kFileOpenRead, 0);
  if (!*ok) return bytes;
  bytes.resize(accessor.Size());
  uint64_t read = 0;
  *ok = accessor.Read(bytes.size(), bytes.data(), read) && read == bytes.size();
  return bytes;
}

// The caller owns the returned reference and must release it with kMemFile. The result is null
// when the case is unknown or the archive does not open.
ArchiveStorageReader* OpenReader(const char* name, const char* prefix) {
  const ArchiveCase* c = WrittenArchives::Get().Find(name);
  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  if (c == nullptr || reader->Open(c->file.c_str(), c->base) != 0) {
    // The reader is created before either check, so both failures have to give it back here.
    ThreadSharedObject::Release(reader, kMemFile);
    return nullptr;
  }
  reader->ReleaseFile();
  reader->SetMountPrefix(prefix);
  return reader;
}

// The set drops order and duplicates, so a path listed twice goes unnoticed. *ok is the result of
// Enumerate itself and is separate from an empty set: a node with nothing below it succeeds with
// no paths, an unknown folder fails.
std::set<std::string> ListPaths(ArchiveFileSystem& archives, const std::string& folder, bool recursive,
                                uint32_t filter, bool* ok) {
  FileEntry entry(folder.c_str());
  dynamic_array<FileEnumerationItem> items;
  *ok = archives.Enumerate(entry, items, recursive, nullptr, filter);
  std::set<std::string> paths;
  for (const FileEnumerationItem& item : items) paths.insert(item.path);
  return paths;
}

}  // namespace

TEST(ArchiveFileSystem, EveryMountedArchiveServesItsNodesByteForByte) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  for (const ArchiveCase& c : WrittenArchives::Get().Cases()) {
    // Mount is given no start offset, so archives that begin further inside their file are left
    // out along with those meant to fail.
    if (c.expect != "ok" || c.base != 0) continue;
    SCOPED_TRACE(c.name);
    MountedArchives archives;
    ASSERT_TRUE(archives->Mount(c.file.c_str(), "prefix/"));
    for (const ArchiveCaseNode& node : c.nodes) {
      SCOPED_TRACE(node.path);
      bool ok = false;
      const std::string bytes = ReadThroughAccessor(std::string(kMountPoint) + "/prefix/" + node.path, &ok);
      EXPECT_TRUE(ok);
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole contents of the
      // node.
      EXPECT_TRUE(bytes == node.bytes);
      // The handler is asked directly here, with a path that has the archive's prefix but not the
      // mount point.
      const FileEntry entry(("prefix/" + node.path).c_str());
      EXPECT_TRUE(archives->Exists(entry));
      EXPECT_EQ(archives->Size(entry), node.size);
      EXPECT_EQ(archives->IsDirectory(entry), (node.flags & kNodeDirectory) != 0);
    }
  }
}

TEST(ArchiveFileSystem, SecondMountOfOnePathFailsAndKeepsTheFirst) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lz4");
  MountedArchives archives;
  ASSERT_TRUE(archives->Mount(c->file.c_str(), nullptr));
  // The refusal goes by the archive's path: the new prefix would give keys that clash with none of
  // the first mount, yet it must fail and leave no "other/" key behind.
  EXPECT_FALSE(archives->Mount(c->file.c_str(), "other/"));
  bool ok = false;
  EXPECT_EQ(ReadThroughAccessor(std::string(kMountPoint) + "/" + c->nodes[0].path, &ok), c->nodes[0].bytes);
  EXPECT_FALSE(archives->Exists(FileEntry(("other/" + c->nodes[0].path).c_str())));
}

TEST(ArchiveFileSystem, LegacyStreamedArchiveMountsWithoutNodes) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("web_legacy");
  MountedArchives archives;
  EXPECT_TRUE(archives->Mount(c->file.c_str(), nullptr));
  bool ok = false;
  // With no nodes, even the mount point itself cannot be listed, so the enumeration fails instead
  // of giving an empty success.
  ListPaths(archives.Get(), kMountPoint, true, 0, &ok);
  EXPECT_FALSE(ok);
}

TEST(ArchiveFileSystem, LaterReaderShadowsAnEqualKeyAndRemovingItErasesTheKey) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  // Both archives hold the same node keys; the open file holds a reference of the reader it reads.
  ArchiveStorageReader* first = OpenReader("fs_lz4", "");
  ArchiveStorageReader* second = OpenReader("fs_mixed", "");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  MountedArchives archives;
  archives->AddStorage(first);
  archives->AddStorage(second);
  const std::string key = WrittenArchives::Get().Find("fs_lz4")->nodes[1].path;
  FileEntry entry((std::string(kMountPoint) + "/" + key).c_str());
  ASSERT_TRUE(archives->Open(entry, kFileOpenRead, 0));
  // One reference is from OpenReader and one from the open file. The first reader staying at 1
  // shows that the later one serves the shared key.
  EXPECT_EQ(second->GetRefCount(), 2);
  EXPECT_EQ(first->GetRefCount(), 1);
  ASSERT_TRUE(archives->Close(entry));
  // Back to the caller's reference alone although the reader is still added: AddStorage keeps none
  // of its own, so the caller must hold the reader until RemoveStorage.
  EXPECT_EQ(second->GetRefCount(), 1);
  EXPECT_TRUE(archives->HasStorages());
  archives->RemoveStorage(second);
  // The first reader is still added and has this key too, but the lookup does not fall back to it.
  EXPECT_FALSE(archives->Exists(entry));
  archives->RemoveStorage(first);
  EXPECT_FALSE(archives->HasStorages());
  ThreadSharedObject::Release(first, kMemFile);
  ThreadSharedObject::Release(second, kMemFile);
}

TEST(ArchiveFileSystem, EnumerateListsTheNodesBelowAFolder) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  MountedArchives archives;
  ASSERT_TRUE(archives->Mount(WrittenArchives::Get().Find("fs_tree")->file.c_str(), nullptr));
  const std::string absolute = std::string(kMountPoint) + "/";
  // Listed paths come back in the form of the folder asked for, relative or absolute. The names
  // dir2 and dir-x start with the same letters as dir and must not appear below it. The two flags
  // in the third row together drop dir/.hidden and dir/c.TMP, while skipping visible folders drops
  // only dir/sub.
  const struct {
    std::string folder;
    bool recursive;
    uint32_t filter;
    bool ok;
    std::set<std::string> paths;
  } cases[] = {
      {"dir", false, 0, true, {"dir/a", "dir/sub", "dir/.hidden", "dir/c.TMP"}},
      {"dir/", true, 0, true, {"dir/a", "dir/sub", "dir/sub/b", "dir/.hidden", "dir/c.TMP"}},
      {absolute + "dir", false, kEnumerateSkipIgnoredNames | kEnumerateSkipTemporaryFiles, true,
       {absolute + "dir/a", absolute + "dir/sub"}},
      {"dir", false, kEnumerateSkipVisibleFolders, true, {"dir/a", "dir/.hidden", "dir/c.TMP"}},
      {"dir/sub/b", false, 0, true, {}},
      {"nothing", true, 0, false, {}},
      {"", false, 0, true, {"dir", "dir2", "dir-x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    bool ok = false;
    const std::set<std::string> paths = ListPaths(archives.Get(), c.folder, c.recursive, c.filter, &ok);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(paths, c.paths);
  }
  bool ok = false;
  // Eight is the three top entries dir, dir2 and dir-x, the four directly in dir, and dir/sub/b.
  EXPECT_EQ(ListPaths(archives.Get(), "", true, 0, &ok).size(), 8u);
}

TEST(ArchiveFileSystem, OpenFileReadsAndSeeksWithinItsNode) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lzma");
  MountedArchives archives;
  ASSERT_TRUE(archives->Mount(c->file.c_str(), nullptr));
  const ArchiveCaseNode& node = c->nodes.back();
  FileEntry entry((std::string(kMountPoint) + "/" + node.path).c_str());
  ASSERT_TRUE(archives->Open(entry, kFileOpenRead, 0));
  IFile* file = static_cast<IFile*>(entry.GetFileHandle());
  char byte = 0;
  // Starts at a value other than zero, so the check for 0 proves that ReadAt wrote the count.
  uint64_t read = 9;
  // Reading exactly at the end succeeds with no bytes; one byte further is an error.
  EXPECT_TRUE(file->ReadAt(node.size, 1, &byte, read));
  EXPECT_EQ(read, 0u);
  EXPECT_FALSE(file->ReadAt(node.size + 1, 1, &byte, read));
  // Offsets from the end count backwards: 1 is the last byte, and 0, the end itself, is refused.
  EXPECT_FALSE(file->Seek(0, kFileSeekEnd));
  ASSERT_TRUE(file->Seek(1, kFileSeekEnd));
  EXPECT_TRUE(file->Read(1, &byte, read));
  EXPECT_EQ(byte, node.bytes.back());
  // From 10, going back 4 gives position 6. Going back 7 more would give -1, which must fail
  // without moving the position, so the next read returns byte 6.
  ASSERT_TRUE(file->Seek(10, kFileSeekBegin));
  ASSERT_TRUE(file->Seek(-4, kFileSeekCurrent));
  EXPECT_FALSE(file->Seek(-7, kFileSeekCurrent));
  EXPECT_TRUE(file->Read(1, &byte, read));
  EXPECT_EQ(byte, node.bytes[6]);
  EXPECT_TRUE(archives->Close(entry));
  // The first Close took the file from the entry, so there is nothing left to close.
  EXPECT_FALSE(archives->Close(entry));
}

TEST(ArchiveFileSystem, OpenForWritingOrWithoutNodeLeavesTheErrorAlone) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_none");
  MountedArchives archives;
  ASSERT_TRUE(archives->Mount(c->file.c_str(), nullptr));
  FileEntry entry((std::string(kMountPoint) + "/" + c->nodes[0].path).c_str());
  // An error is set beforehand so that a failed Open which cleared or replaced it would show. The
  // second half uses a different error value for the same purpose.
  entry.SetError(kFileErrorAccessDenied);
  EXPECT_FALSE(archives->Open(entry, kFileOpenWrite, 0));
  EXPECT_EQ(entry.GetError(), kFileErrorAccessDenied);
  FileEntry missing((std::string(kMountPoint) + "/no/such/node").c_str());
  missing.SetError(kFileErrorNotFound);
  EXPECT_FALSE(archives->Open(missing, kFileOpenRead, 0));
  EXPECT_EQ(missing.GetError(), kFileErrorNotFound);
}

TEST(ArchiveFileSystem, PlayerDataArchiveIsReadBehindTheLocalDisk) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lz4");
  TemporaryFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder / "data.orvex3d", ReadWholeFile(c->file)));
  ASSERT_TRUE(WriteWholeFile(folder / "local.txt", "on disk"));
  FileSystem& fileSystem = GetFileSystem();
  LogCapture log;
  MountPlayerDataArchive(fileSystem, folder.Path().c_str(), (folder / "data.orvex3d").c_str());
  ASSERT_NE(GetPlayerDataArchive(), nullptr);
  // Mounting puts another handler at the root in place of the local one, and unmounting has to
  // bring the local one back.
  EXPECT_NE(fileSystem.GetRootHandler(), static_cast<FileSystemHandler*>(fileSystem.GetLocalHandler()));
  bool ok = false;
  // This file exists only in the archive, yet it is asked for by a path in the folder on disk.
  EXPECT_EQ(ReadThroughAccessor(folder / c->nodes[0].path, &ok), c->nodes[0].bytes);
  EXPECT_EQ(ReadThroughAccessor(folder / "local.txt", &ok), "on disk");
  MountPlayerDataArchive(fileSystem, folder.Path().c_str(), (folder / "data.orvex3d").c_str());
  EXPECT_TRUE(log.Contains("Player data archive is already mounted!"));
  UnmountPlayerDataArchive(fileSystem);
  EXPECT_EQ(fileSystem.GetRootHandler(), static_cast<FileSystemHandler*>(fileSystem.GetLocalHandler()));

  // A damaged archive is not installed; a missing one is not even tried.
  ASSERT_TRUE(WriteWholeFile(folder / "bad.orvex3d", "OrvexFS\0garbage"));
  MountPlayerDataArchive(fileSystem, folder.Path().c_str(), (folder / "bad.orvex3d").c_str());
  EXPECT_TRUE(log.Contains("Failed to install Player data archive: " + (folder / "bad.orvex3d") + "!"));
  MountPlayerDataArchive(fileSystem, folder.Path().c_str(), (folder / "missing.orvex3d").c_str());
  // Holds for both attempts above, since the damaged archive would still be installed here if it
  // had been accepted.
  EXPECT_EQ(GetPlayerDataArchive(), nullptr);
}

TEST(ArchiveFileSystem, EntriesBoundToThePlayerDataArchiveLetItGoWhenItIsUnmounted) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lz4");
  TemporaryFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder / "data.orvex3d", ReadWholeFile(c->file)));
  ASSERT_TRUE(WriteWholeFile(folder / "local.txt", "on disk"));
  FileSystem& fileSystem = GetFileSystem();
  MountPlayerDataArchive(fileSystem, folder.Path().c_str(), (folder / "data.orvex3d").c_str());
  ASSERT_NE(GetPlayerDataArchive(), nullptr);
  const std::string node = folder / c->nodes[0].path;
  FileEntry inArchive(node.c_str());  // bound to the chain
  FileEntry onDisk((folder / "local.txt").c_str());
  ASSERT_TRUE(inArchive.Exists());
  FileAccessor open;  // bound to the archive, with its file open
  ASSERT_TRUE(open.OpenPath(node.c_str(), kFileOpenRead, 0));
  FileAccessor local;
  ASSERT_TRUE(local.OpenPath((folder / "local.txt").c_str(), kFileOpenRead, 0));
  // Kept only to compare addresses; it must not be used after the unmount.
  FileSystemHandler* const chain = inArchive.GetHandler();

  UnmountPlayerDataArchive(fileSystem);
  FileSystemHandler* const disk = fileSystem.GetLocalHandler();
  // The entry that named a path is served by the local disk now, which has no such file.
  EXPECT_EQ(inArchive.GetHandler(), disk);
  EXPECT_NE(inArchive.GetHandler(), chain);
  EXPECT_FALSE(inArchive.Exists());
  EXPECT_EQ(onDisk.GetHandler(), disk);
  EXPECT_TRUE(onDisk.Exists());
  // The open archive file went with the archive: its accessor reads nothing and closes nothing.
  EXPECT_FALSE(open.GetEntry().IsBound());
  char buffer[16];
  // Not zero, so that the failing read has to reset it.
  uint64_t read = 7;
  EXPECT_FALSE(open.Read(sizeof(buffer), buffer, read));
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(open.Size(), 0u);
  // A file of the local disk opened through the chain stays open where it is.
  EXPECT_EQ(local.GetEntry().GetHandler(), disk);
  // Asks for 16 bytes of a file of 7: the short read counts as success and read gives the true
  // length.
  EXPECT_TRUE(local.Read(sizeof(buffer), buffer, read));
  EXPECT_EQ(std::string(buffer, read), "on disk");
  EXPECT_TRUE(local.Close());
}

TEST(AssetBundleFileSystem, ArchivePathsReachLoadedBundlesWhileAnyIsLoaded) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  AssetBundleFileSystem* bundles = GetAssetBundleFileSystem();
  ASSERT_EQ(bundles, GetAssetBundleFileSystem());
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lzma_stream");
  const std::string path = "archive:/bundle/" + c->nodes[1].path;
  // The bundle file system is shared by the process and keeps its archive handler after the last
  // bundle is removed, so this part holds only if no bundle was added earlier.
  if (bundles->GetArchiveHandler() == nullptr) {
    // Before any bundle: the path falls to the local disk, which does not have it.
    const FileEntry early(path.c_str());
    EXPECT_EQ(early.GetHandler(), static_cast<FileSystemHandler*>(GetFileSystem().GetLocalHandler()));
    EXPECT_FALSE(early.Exists());
  }
  ArchiveStorageReader* reader = OpenReader("fs_lzma_stream", "bundle/");
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(bundles->AddArchive(reader));
  EXPECT_TRUE(bundles->IsMounted());
  ArchiveFileSystem* handler = bundles->GetArchiveHandler();
  {
    const FileEntry entry(path.c_str());
    EXPECT_EQ(entry.GetHandler(), static_cast<FileSystemHandler*>(handler));
    EXPECT_TRUE(entry.Exists());
    EXPECT_FALSE(FileEntry("archive:/bundle/none").Exists());
    // The bundle file system passes the path on to the archive handler and does not claim the node
    // itself.
    EXPECT_FALSE(bundles->Exists(entry));
    bool ok = false;
    EXPECT_TRUE(ReadThroughAccessor(path, &ok) == c->nodes[1].bytes);
  }
  bundles->RemoveArchive(reader);
  EXPECT_FALSE(bundles->IsMounted());
  EXPECT_NE(FileEntry(path.c_str()).GetHandler(), static_cast<FileSystemHandler*>(handler));
  ASSERT_TRUE(bundles->AddArchive(reader));
  EXPECT_TRUE(bundles->IsMounted());
  // The same handler is used again after a time without bundles.
  EXPECT_EQ(bundles->GetArchiveHandler(), handler);
  bundles->RemoveArchive(reader);
  ThreadSharedObject::Release(reader, kMemFile);
}

TEST(AssetBundleFileSystem, AbsolutePathsCarryThePrefixOnce) {
  AssetBundleFileSystem* bundles = GetAssetBundleFileSystem();
  EXPECT_EQ(std::string(bundles->ToAbsolutePath("x").c_str()), "archive:/x");
  EXPECT_EQ(std::string(bundles->ToAbsolutePath("archive:/x").c_str()), "archive:/x");
  EXPECT_TRUE(bundles->IsAbsolutePath("archive:/x"));
  // The prefix counts only at the start of a path.
  EXPECT_FALSE(bundles->IsAbsolutePath("x/archive:/"));
  EXPECT_STREQ(bundles->GetName(), "ArchiveRedirect");
}

// A bundle's serialized file stays open under the handler while the bundle is loaded; a handler destroyed
// with such a file open (engine clean-up with bundles still loaded) closes it, so the file's hold on the
// reader goes and nothing is left behind.
TEST(AssetBundleFileSystem, DestroyingItClosesTheFilesStillOpenUnderIt) {
  ORVEX_REQUIRE_WRITTEN_ARCHIVES();
  const ArchiveCase* c = WrittenArchives::Get().Find("fs_lzma_stream");
  ArchiveStorageReader* reader = OpenReader("fs_lzma_stream", "held/");
  ASSERT_NE(reader, nullptr);
  // A separate instance with its own prefix, so that destroying it leaves the process-wide one
  // alone.
  auto* bundles = NewObjectWithLabel<AssetBundleFileSystem>(kMemFile, __FILE__, __LINE__, "bundle-teardown:/");
  ASSERT_TRUE(bundles->AddArchive(reader));
  FileAccessor open;
  ASSERT_TRUE(open.OpenPath(("bundle-teardown:/held/" + c->nodes[1].path).c_str(), kFileOpenRead, 0));
  EXPECT_EQ(reader->GetRefCount(), 2);  // the caller's and the open file's

  // The archive is deliberately not removed first and the accessor is still open, so the
  // destructor has to deal with both.
  DeleteObjectWithLabel(bundles, kMemFile);
  EXPECT_EQ(reader->GetRefCount(), 1);
  char byte;
  uint64_t read = 0;
  // The accessor outlives the handler, and its read must fail cleanly instead of reaching the
  // closed file.
  EXPECT_FALSE(open.Read(1, &byte, read));
  ThreadSharedObject::Release(reader, kMemFile);
}
