#pragma once
// Reads an archive's uncompressed data stream through a shared cache of decoded blocks.
//
// Any thread may read; the readers of several threads share one storage reader. The file mutex guards the
// open count and every physical read; the cache mutex guards the entry list, victim choice and stamps.
// Entries are held through their atomic users count and busy flag: a block decoded whole is decoded by one
// thread while the others wait on its busy flag and then copy from the same entry; a streamed block's entry
// belongs to one reader from acquisition to release, and is decoded window by window (at most
// kArchiveStreamWindowSize bytes in and out per step), so a large stream never lives whole in memory.
// An entry with users is never chosen as a victim; the cache grows when every entry is busy.
#include <atomic>
#include <cstdint>

#include "Runtime/Files/Archives/ArchiveFormat.h"
#include "Runtime/Files/Archives/Compression.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Concurrency/ThreadSharedObject.h"

class FileEntry;

constexpr uint32_t kArchiveStreamWindowSize = 131072;

// The archive file as the storage reader opens, reads and closes it.
class ArchiveFileSource : public ArchiveByteSource {
 public:
  virtual bool Open() = 0;
  virtual void Close() = 0;
};

struct ArchiveCachedBlock {
  int32_t block = -1;
  uint32_t windowStart = 0;  // offset inside the block of data[0]
  dynamic_array<uint8_t> data{kMemDynamicArray};
  void* streamState = nullptr;  // owned by the block type's decompressor; null unless streamed
  std::atomic<int32_t> users{0};
  std::atomic<int32_t> busy{0};
  uint32_t stamp = 0;  // recency: smaller is older
  dynamic_array<uint8_t> input{kMemDynamicArray};  // stored bytes read and not yet all decoded
  uint32_t inputConsumed = 0;
  uint32_t inputRead = 0;  // stored bytes of the block read so far
};

// Made with one reference under label File; ThreadSharedObject::Release(reader, kMemFile) drops one.
class ArchiveStorageReader : public ThreadSharedObject {
 public:
  ArchiveStorageReader();
  ~ArchiveStorageReader() override;

  // Binds an entry to path and reads the header of the archive starting at base.
  // 0 success (the file stays acquired once), -1 not a readable archive (reported), 1 input ended early or
  // a read failed (not reported).
  int Open(const char* path, uint64_t base);
  // As Open, for an entry the caller already has.
  int ReadHeader(const FileEntry& entry, uint64_t base);
  // As Open, over a source the caller made; the reader owns it from now on, whatever the result.
  int ReadHeader(ArchiveFileSource* source, const char* path, uint64_t base);

  bool AcquireFile();
  void ReleaseFile();

  // Reads the uncompressed stream; a read running past the end returns the bytes up to the end.
  bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
  // As ReadAt over one compressed block (offset within it): the decoded bytes go to take(context, bytes,
  // size) where they lie instead of being copied out, for a reader that only looks at them once (a
  // checksum). They are valid during the call only. A stored block, or an archive whose directory is
  // still to come from the stream, is read with ReadAt.
  using DecodedBytesTaker = void (*)(void* context, const uint8_t* bytes, uint32_t size);
  bool TakeBlockData(uint32_t block, uint32_t offset, uint32_t size, DecodedBytesTaker take, void* context,
                     uint32_t* bytesTaken);

  bool HasStreamedCompressedBlocks() const;

  const ArchiveHeader& GetHeader() const { return m_Layout.header; }
  const dynamic_array<ArchiveBlock>& GetBlocks() const { return m_Layout.blocksInfo.blocks; }
  const dynamic_array<ArchiveNode>& GetNodes() const { return m_Layout.nodes; }
  // Nodes are complete once this answers true; a legacy stream's arrive with its first bytes.
  bool IsDirectoryRead() const { return m_DirectoryRead.load(std::memory_order_acquire); }
  const EngineString& GetPath() const { return m_Path; }
  const EngineString& GetMountPrefix() const { return m_MountPrefix; }
  void SetMountPrefix(const char* prefix) { m_MountPrefix = prefix != nullptr ? prefix : ""; }
  uint64_t GetStreamSize() const { return m_UncompressedOffsets.empty() ? 0 : m_UncompressedOffsets.back(); }
  // Where a block's stored bytes start in the source; the block count gives where the last one ends.
  uint64_t GetStoredBlockStart(size_t block) const {
    const uint64_t offset = m_CompressedOffsets[block];
    return m_DataStart + offset + (m_SkipLegacySize && offset > 4 ? 8 : 0);
  }

  // For tests: entries the cache holds, and how many windows or whole blocks were decoded.
  size_t GetCacheEntryCount();
  uint64_t GetDecodeCount() const { return m_DecodeCount.load(std::memory_order_relaxed); }

 private:
  bool ReadStored(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead);
  uint64_t StoredBytesAvailable(uint64_t offset);
  bool ReadBlockData(uint32_t block, uint32_t offset, uint32_t size, uint8_t* buffer, uint32_t* bytesRead);
  // The compressed part of ReadBlockData, handing the decoded bytes to take.
  bool TakeDecodedData(uint32_t block, uint32_t offset, uint32_t size, DecodedBytesTaker take, void* context,
                       uint32_t* bytesTaken);
  // Called with the cache mutex held, which it may drop while it waits; returns with it held.
  ArchiveCachedBlock* FindCachedBlock(uint32_t block, uint32_t offset);
  // Called with the cache mutex held; drops it before decoding.
  ArchiveCachedBlock* AcquireCachedBlock(uint32_t block, int* status);
  void ResetCachedBlock(ArchiveCachedBlock& entry, int32_t block);
  int LoadWholeBlock(ArchiveCachedBlock& entry);
  int StreamNextChunk(ArchiveCachedBlock& entry);
  void ReleaseCachedBlock(ArchiveCachedBlock& entry);
  void EmptyCachedBlock(ArchiveCachedBlock& entry);
  IDecompressor* GetDecompressor(CompressionType type);
  void FreeCacheEntries();
  void FeedDirectoryData(uint64_t offset, const uint8_t* bytes, uint64_t size);

  EngineString m_Path;
  ArchiveFileSource* m_Source = nullptr;
  ArchiveLayout m_Layout;
  dynamic_array<uint64_t> m_UncompressedOffsets{kMemFile};  // B + 1: where each block starts in the stream
  dynamic_array<uint64_t> m_CompressedOffsets{kMemFile};    // B + 1: where each block's stored bytes start
  uint64_t m_DataStart = 0;  // in the file
  int32_t m_OpenCount = 0;
  Mutex m_FileMutex;
  EngineString m_MountPrefix;
  bool m_SkipLegacySize = false;
  dynamic_array<ArchiveCachedBlock*> m_Cache{kMemFile};
  Mutex m_CacheMutex;
  uint32_t m_StampCounter = 0;
  std::atomic<IDecompressor*> m_Decompressors[kCompressionTypeCount] = {};
  Mutex m_DirectoryMutex;
  std::atomic<bool> m_DirectoryRead{false};
  dynamic_array<uint8_t> m_PendingDirectory{kMemFile};
  std::atomic<uint64_t> m_DecodeCount{0};
};
