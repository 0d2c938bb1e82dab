// Archives as the archive file system shows them: nodes listed, opened by path, read in pieces and
// sought. Input: one byte choosing the piece size reads take, one choosing the enumeration (recursive,
// filter bits) and the node prefix, one seed for the seeks, then the archive. Whatever the archive holds,
// every listed path opens or fails cleanly, a read never reports more than was asked for or than is left
// of the node, the position stays inside the node, and reading a node to its end gives its size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "EngineSetup.h"
#include "FuzzCheck.h"
#include "MemoryArchive.h"
#include "Runtime/Files/Archives/ArchiveFileSystem.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"

namespace {

constexpr const char* kMountPoint = "/fuzz/archive-mount";
constexpr size_t kMaxNodes = 32;
constexpr uint64_t kMaxBytesPerNode = 256 << 10;

void ReadNode(const char* path, uint64_t piece, uint8_t seed) {
  const FileEntry entry(path);
  FUZZ_CHECK(entry.IsBound());
  const bool exists = entry.Exists();
  const uint64_t size = entry.Size();
  entry.IsDirectory();
  FileAccessor accessor;
  if (!accessor.Open(entry, kFileOpenRead, 0)) return;
  FUZZ_CHECK(exists);
  FUZZ_CHECK(accessor.Size() == size);
  static uint8_t buffer[8192];
  uint64_t total = 0;
  bool complete = true;
  while (total < std::min(size, kMaxBytesPerNode)) {
    uint64_t read = 0;
    if (!accessor.Read(piece, buffer, read)) {
      complete = false;
      break;
    }
    FUZZ_CHECK(read <= piece && read <= size - total);
    if (read == 0) {
      complete = false;
      break;
    }
    total += read;
    FUZZ_CHECK(accessor.GetPosition() == total);
  }
  if (complete && total == size) {
    uint64_t read = 1;
    FUZZ_CHECK(accessor.Read(piece, buffer, read) && read == 0);
  }
  // Seeks from each origin, some past either end, each followed by a short read.
  for (int i = 0; i < 6; ++i) {
    const uint32_t origin = kFileSeekBegin + uint32_t((seed + i) % 3);
    const int64_t offset = (i & 1) != 0 ? -int64_t(seed * 31 + i) : int64_t(seed * 977 + i * 4099);
    if (!accessor.Seek(offset, origin)) continue;
    const uint64_t at = accessor.GetPosition();
    FUZZ_CHECK(at < size);
    uint64_t read = 0;
    if (accessor.Read(std::min<uint64_t>(piece, sizeof(buffer)), buffer, read)) FUZZ_CHECK(read <= size - at);
  }
  FUZZ_CHECK(accessor.Close());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartFoundationForFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static constexpr uint64_t kPieces[4] = {1, 7, 1000, 8192};
  const uint64_t piece = kPieces[data[0] & 3];
  const bool recursive = (data[1] & 1) != 0;
  const uint32_t filter = data[1] & 0x7e;
  const char* prefix = (data[1] & 0x80) != 0 ? "CAB/" : nullptr;
  const uint8_t seed = data[2];

  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  MemoryArchive* source = NewObjectWithLabel<MemoryArchive>(kMemFile, __FILE__, __LINE__, data + 3, size - 3);
  if (reader->ReadHeader(source, "fuzz.orvex", 0) != 0) {
    ThreadSharedObject::Release(reader, kMemFile);
    return 0;
  }
  reader->SetMountPrefix(prefix);
  // A legacy stream's directory arrives with its first bytes.
  if (!reader->IsDirectoryRead() && reader->GetStreamSize() > 0) {
    dynamic_array<uint8_t> start(kMemTempAlloc);
    start.resize_uninitialized(64 << 10);
    uint64_t read = 0;
    reader->ReadAt(0, start.size(), start.data(), &read);
  }
  {
    ArchiveFileSystem archives(kMountPoint);
    archives.AddStorage(reader);
    GetFileSystem().Mount(&archives);
    dynamic_array<FileEnumerationItem> items(kMemTempAlloc);
    const FileEntry root(kMountPoint);
    if (root.GetHandler() != nullptr) root.GetHandler()->Enumerate(root, items, recursive, nullptr, filter);
    for (size_t i = 0; i < items.size() && i < kMaxNodes; ++i) {
      FUZZ_CHECK(std::strlen(items[i].path) <= kMaxFilePathLength);
      ReadNode(items[i].path, piece, seed);
      // A listed folder lists again below itself.
      if (items[i].isDirectory != 0) {
        dynamic_array<FileEnumerationItem> below(kMemTempAlloc);
        const FileEntry folder(items[i].path);
        folder.GetHandler()->Enumerate(folder, below, false, nullptr, 0);
      }
    }
    // The nodes by the paths they hold, whether or not the listing showed them.
    const dynamic_array<ArchiveNode>& nodes = reader->GetNodes();
    for (size_t i = 0; i < nodes.size() && i < kMaxNodes; ++i) {
      std::string path = std::string(kMountPoint) + "/" + (prefix != nullptr ? prefix : "");
      path.append(nodes[i].path.c_str(), std::strlen(nodes[i].path.c_str()));
      if (path.size() <= kMaxFilePathLength) ReadNode(path.c_str(), piece, seed);
    }
    GetFileSystem().Unmount(&archives);
    archives.RemoveStorage(reader);
  }
  reader->ReleaseFile();
  ThreadSharedObject::Release(reader, kMemFile);
  return 0;
}
