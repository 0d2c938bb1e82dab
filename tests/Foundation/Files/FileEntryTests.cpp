// Entries and accessors, routing through mounted handlers, and the handler chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Files/TemporaryFolder.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/HandlerChain.h"
#include "Runtime/Foundation/Files/LocalFileSystem.h"
#include "Runtime/Foundation/Files/MemoryFileAdapter.h"
#include "Runtime/Foundation/Files/MemoryFileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"

namespace {

// A memory file system under its own prefix that records the paths routing asked it about.
struct RecordingHandler : MemoryFileSystem {
  explicit RecordingHandler(const char* prefix) : MemoryFileSystem(prefix) {}
  // Routing calls this through a const method, which is why the record is mutable. The answer is
  // still the base class's, so recording does not change which handler is chosen.
  bool AcceptsPath(const char* path) const override {
    asked.push_back(path);
    return MemoryFileSystem::AcceptsPath(path);
  }
  mutable std::vector<std::string> asked;
};

// Mounted for one test, unmounted whatever happens.
struct ScopedMount {
  explicit ScopedMount(FileSystemHandler* handler) : handler(handler) { GetFileSystem().Mount(handler); }
  ~ScopedMount() { GetFileSystem().Unmount(handler); }
  FileSystemHandler* handler;
};

TEST(FileSystemRouting, LastMountedAcceptingHandlerServesThePath) {
  FileSystem& fileSystem = GetFileSystem();
  // Two handlers share one prefix, so between them only the order of mounting can decide.
  RecordingHandler a("res:"), b("res:"), c("archive:/");
  FileSystemHandler* root = fileSystem.GetRootHandler();
  EXPECT_EQ(fileSystem.FindHandlerForPath("res:icon"), root);
  // Mounting null must have no effect: the lookups below run over the same list and would meet the
  // null entry.
  fileSystem.Mount(nullptr);
  {
    // Both are unmounted at the end of this block. By then c has already been unmounted by hand,
    // so unmounting a handler that is no longer mounted must do no harm.
    ScopedMount ma(&a), mc(&c);
    EXPECT_EQ(fileSystem.FindHandlerForPath("res:icon"), &a);
    {
      ScopedMount mb(&b);
      EXPECT_EQ(fileSystem.FindHandlerForPath("res:icon"), &b);
      EXPECT_EQ(fileSystem.FindHandlerForPath("archive:/x"), &c);
      EXPECT_EQ(fileSystem.FindHandlerForPath("/var/data"), root);
    }
    EXPECT_EQ(fileSystem.FindHandlerForPath("res:icon"), &a);
    // Mounted twice, unmounted once: every occurrence goes.
    fileSystem.Mount(&c);
    fileSystem.Unmount(&c);
    EXPECT_EQ(fileSystem.FindHandlerForPath("archive:/x"), root);
  }
  EXPECT_EQ(fileSystem.FindHandlerForPath("res:icon"), root);
}

TEST(FileSystemRouting, EntriesOfAnUnmountedHandlerLeaveItSoItMayGo) {
  FileSystem& fileSystem = GetFileSystem();
  // Allocated by hand because it has to be destroyed in the middle of the test, while an entry and
  // an open accessor that used it are still alive.
  auto* handler = new RecordingHandler("res:");
  fileSystem.Mount(handler);
  FileAccessor writer;
  ASSERT_TRUE(writer.OpenPath("res:file", kFileOpenWrite, 0));
  FileEntry named("res:file");
  ASSERT_EQ(named.GetHandler(), handler);
  fileSystem.Unmount(handler);
  delete handler;
  // The entry names a path, which the root serves now; the open file went with its handler.
  EXPECT_EQ(named.GetHandler(), fileSystem.GetRootHandler());
  EXPECT_FALSE(writer.GetEntry().IsBound());
  // Starts at a value other than 0, so the check below shows that a failed write resets the count.
  uint64_t written = 5;
  EXPECT_FALSE(writer.Write(1, "x", written));
  EXPECT_EQ(written, 0u);
}

TEST(FileEntryTest, BackslashesBecomeSlashesButRoutingSeesThePathAsPassed) {
  RecordingHandler handler("res:");
  // Declared after the handler, so it is destroyed first and the unmount still sees a living
  // handler.
  ScopedMount mount(&handler);
  const FileEntry entry("res:a\\b\\c");
  EXPECT_STREQ(entry.Path(), "res:a/b/c");
  EXPECT_EQ(entry.GetHandler(), &handler);
  ASSERT_FALSE(handler.asked.empty());
  EXPECT_EQ(handler.asked.back(), "res:a\\b\\c");
  EXPECT_STREQ(entry.GetLastPathComponent(), "c");
}

TEST(FileEntryTest, CopiesTakePathAndHandlersButNeverTheOpenFile) {
  TemporaryFolder folder;
  ASSERT_TRUE(WriteWholeFile(folder / "f", "abc"));
  FileAccessor accessor;
  ASSERT_TRUE(accessor.OpenPath((folder / "f").c_str(), kFileOpenRead, 0));
  // The error is planted so that the copy's clean state shows it was left behind and was not
  // simply absent.
  accessor.GetEntry().SetError(kFileErrorOther);
  const FileEntry copy(accessor.GetEntry());
  EXPECT_STREQ(copy.Path(), (folder / "f").c_str());
  EXPECT_EQ(copy.GetHandler(), accessor.GetEntry().GetHandler());
  EXPECT_EQ(copy.GetFileHandle(), nullptr);
  EXPECT_EQ(copy.GetError(), kFileErrorNone);
  // The copy has no open file, so the size is found through the path.
  EXPECT_EQ(copy.Size(), 3u);
}

TEST(FileEntryTest, PathsOfTheLongestLengthBindAndLongerOnesAreRefused) {
  // The slash and the 'a's together make exactly kMaxFilePathLength characters; the "b" added
  // below is the first one too many.
  const std::string longest = "/" + std::string(kMaxFilePathLength - 1, 'a');
  const FileEntry fits(longest.c_str());
  EXPECT_TRUE(fits.IsBound());
  EXPECT_EQ(std::strlen(fits.Path()), kMaxFilePathLength);
  const FileEntry refused((longest + "b").c_str());
  EXPECT_FALSE(refused.IsBound());
  EXPECT_STREQ(refused.Path(), "");
  EXPECT_EQ(refused.GetError(), kFileErrorOther);
  // An unbound entry answers false or 0 to everything and reports nothing.
  EXPECT_FALSE(refused.Exists());
  EXPECT_EQ(refused.Size(), 0u);
  EXPECT_FALSE(refused.CreateAsFile());
  FileAccessor accessor;
  EXPECT_FALSE(accessor.Open(refused, kFileOpenWrite, 0));
}

TEST(FileAccessorTest, CloseAnswers) {
  FileAccessor never;
  EXPECT_TRUE(never.Close());
  // The open failed; the local handler then has nothing open and answers true.
  FileAccessor failed;
  EXPECT_FALSE(failed.OpenPath("/nonexistent/orvex/file", kFileOpenRead, 0));
  EXPECT_TRUE(failed.Close());
  // The memory handler answers false with nothing open.
  GetFileSystem().AcquireMemoryFileSystem();
  FileAccessor memory;
  EXPECT_FALSE(memory.OpenPath("mem:/never/made", kFileOpenRead, 0));
  EXPECT_FALSE(memory.Close());
}

TEST(FileAccessorTest, MemoryEntryReadsTheBufferItWraps) {
  char bytes[] = "borrowed bytes";
  // Only the first 8 of the 14 characters are wrapped, so "borrowed" is the whole file.
  const FileEntry entry = CreateMemoryFileEntry(kMemFile, kFileOpenRead, bytes, 8, false);
  EXPECT_FALSE(entry.IsBound());
  EXPECT_EQ(entry.Size(), 8u);
  FileAccessor accessor;
  ASSERT_TRUE(accessor.Open(entry, kFileOpenRead, 0));
  char out[16] = {};
  uint64_t bytesRead = 0;
  // Asking for 16 bytes when 8 remain succeeds and reports 8: callers must look at bytesRead, not
  // only at the result.
  EXPECT_TRUE(accessor.Read(sizeof(out), out, bytesRead));
  EXPECT_EQ(std::string(out, bytesRead), "borrowed");
  EXPECT_TRUE(accessor.Close());
  EXPECT_EQ(accessor.GetEntry().GetAccessorHandler(), nullptr);
}

TEST(FileSystemFront, MemoryFileSystemIsMountedOnceAndPathsAreAbsolute) {
  // A separate instance, so mounts that other tests made on the global file system cannot affect
  // the result.
  FileSystem fileSystem;
  MemoryFileSystem* first = fileSystem.AcquireMemoryFileSystem();
  fileSystem.Unmount(first);
  // The second acquisition finds it acquired already and mounts nothing more.
  EXPECT_EQ(fileSystem.AcquireMemoryFileSystem(), first);
  // The handler still exists but is no longer in the mount list, so its paths fall to the local
  // handler.
  EXPECT_EQ(fileSystem.FindHandlerForPath("mem:/x"), fileSystem.GetLocalHandler());

  FileSystem mounted;
  MemoryFileSystem* memory = mounted.AcquireMemoryFileSystem();
  EXPECT_EQ(mounted.FindHandlerForPath("mem:/x"), memory);
  EXPECT_TRUE(mounted.IsAbsolutePath("mem:/x"));
  EXPECT_TRUE(mounted.IsAbsolutePath("/x"));
  EXPECT_FALSE(mounted.IsAbsolutePath("x"));
  EXPECT_EQ(std::string(mounted.ToAbsolutePath("mem:/x").view()), "mem:/x");
  EXPECT_EQ(std::string(memory->ToAbsolutePath("x").view()), "mem:/x");
}

// Answers as the archive of the player data would: it holds some paths below its folder and refuses
// writing, creating and deleting.
struct ReadOnlyHandler : MemoryFileSystem {
  explicit ReadOnlyHandler(const char* folder) : MemoryFileSystem(folder) {}
  // The mode is tested first, so a refused open never reaches the base class, where it could
  // create or empty the file.
  bool Open(FileEntry& entry, uint32_t mode, uint32_t flags) override {
    return mode == kFileOpenRead && MemoryFileSystem::Open(entry, mode, flags);
  }
  bool CreateAsFile(const FileEntry&) override { return false; }
  bool Delete(const FileEntry&, bool) override { return false; }
  // Counts the calls so that a test can tell whether the chain asked this handler at all.
  uint64_t Size(const FileEntry& entry) override {
    ++sizeQueries;
    return MemoryFileSystem::Size(entry);
  }
  // Puts a file in, as building the archive would.
  void Hold(const char* path, const std::string& contents) {
    FileEntry entry(path);
    // The path looks like one on disk and would be routed there, so the entry is bound to this
    // handler by hand.
    entry.Bind(this, this);
    // The qualified call goes past the override above, which would refuse writing. A failed ASSERT
    // leaves only this method, not the calling test.
    ASSERT_TRUE(MemoryFileSystem::Open(entry, kFileOpenWrite, 0));
    uint64_t written = 0;
    ASSERT_TRUE(Write(entry, contents.size(), contents.data(), written));
    ASSERT_TRUE(Close(entry));
  }
  int sizeQueries = 0;
};

TEST(HandlerChainTest, EmptyChainAnswersNeutrally) {
  HandlerChain chain;
  FileEntry entry;
  // The entry has no path and is bound straight to the chain, so the answers below come from the
  // chain itself.
  entry.Bind(&chain, &chain);
  dynamic_array<FileEnumerationItem> items;
  EngineString parent("kept");
  EXPECT_FALSE(chain.Open(entry, kFileOpenRead, 0));
  EXPECT_FALSE(chain.Exists(entry));
  EXPECT_EQ(chain.Size(entry), 0u);
  EXPECT_FALSE(chain.Enumerate(entry, items, false, nullptr, 0));
  EXPECT_FALSE(chain.GetParentPath("/a/b", parent));
  EXPECT_EQ(chain.GetLastPathComponent("a/b"), nullptr);
  EXPECT_EQ(std::string(chain.ToAbsolutePath("rel").view()), "rel");
  EXPECT_TRUE(chain.GetModificationTime(entry).IsZero());
  // With no handler to ask, closing counts as success, unlike the memory handler with nothing
  // open.
  EXPECT_TRUE(chain.Close(entry));
  EXPECT_STREQ(chain.GetName(), "Chain");
}

TEST(HandlerChainTest, LaterHandlerShadowsEarlierOneAndRefusedWritesFallThrough) {
  TemporaryFolder folder;
  const std::string both = folder / "both";
  ASSERT_TRUE(WriteWholeFile(both, "disk"));
  ASSERT_TRUE(WriteWholeFile(folder / "local-only", "local"));
  // Its prefix is the real folder, so the archive and the local handler both accept the same
  // paths. It is never mounted and is reached only through the chain.
  ReadOnlyHandler archive(folder.Path().c_str());
  archive.Hold(both.c_str(), "archive");

  HandlerChain chain;
  // Order matters: the handler added last is asked first, so the archive hides the disk.
  chain.AddHandler(GetFileSystem().GetLocalHandler());
  chain.AddHandler(&archive);
  auto bound = [&chain](const std::string& path) {
    FileEntry entry(path.c_str());
    // Constructing the entry routes it through the global file system; attaching then replaces
    // that handler with the chain. The copy returned keeps the binding.
    chain.AttachEntry(entry);
    return entry;
  };
  const FileEntry entry = bound(both);
  EXPECT_EQ(entry.GetHandler(), &chain);
  EXPECT_TRUE(entry.Exists());
  // 7 is the length of "archive"; the disk's "disk" would give 4.
  EXPECT_EQ(entry.Size(), 7u);

  FileAccessor reader;
  ASSERT_TRUE(reader.Open(entry, kFileOpenRead, 0));
  // Opening moves the accessor's own entry from the chain to the handler that took it, so later
  // reads go straight there. The entry passed in stays with the chain and can be opened again
  // below.
  EXPECT_EQ(reader.GetEntry().GetHandler(), &archive);
  char text[16] = {};
  uint64_t bytesRead = 0;
  ASSERT_TRUE(reader.Read(sizeof(text), text, bytesRead));
  EXPECT_EQ(std::string(text, bytesRead), "archive");

  // Writing is refused by the archive and reaches the disk.
  FileAccessor writer;
  ASSERT_TRUE(writer.Open(entry, kFileOpenWrite, 0));
  EXPECT_EQ(writer.GetEntry().GetHandler(), GetFileSystem().GetLocalHandler());
  ASSERT_TRUE(writer.Close());
  // Opening for writing emptied the disk file, while the archive still holds its text.
  EXPECT_EQ(ReadWholeFile(both), "");
  // The archive refuses the deletion and the disk carries it out. That also leaves "both" as the
  // only file in the folder for the listing below.
  EXPECT_TRUE(bound(folder / "local-only").Delete(false));

  // Size of a path nobody holds asks no handler's Size.
  const int before = archive.sizeQueries;
  // The chain has to find a holder before it asks for a size; here there is none, so the answer is
  // 0.
  EXPECT_EQ(bound(folder / "nowhere").Size(), 0u);
  EXPECT_EQ(archive.sizeQueries, before);

  // Both handlers list the folder: the archive's items come first, and a path in both is listed twice.
  dynamic_array<FileEnumerationItem> items;
  const FileEntry folderEntry = bound(folder.Path());
  ASSERT_TRUE(chain.Enumerate(folderEntry, items, false, nullptr, 0));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(std::string(items[0].path), both);
  EXPECT_EQ(std::string(items[1].path), both);
}

}  // namespace
