/*
 * Serves byte ranges of an archive's uncompressed data stream. ReadHeader parses the layout and
 * builds tables of running block offsets; ReadAt finds the blocks a range touches and
 * ReadBlockData reads raw blocks straight from the source, while compressed ones go through
 * TakeDecodedData and a cache of decoded blocks. A cache entry holds either a whole decoded block,
 * shared by its readers, or one moving window of a streamed block, owned by one reader at a time.
 * A legacy stream's directory is collected from the bytes ReadAt returns. Reads need a header read
 * successfully and the file still held open through AcquireFile's count.
 */
#include "Runtime/Files/Archives/ArchiveStorageReader.h"

#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Clock.h"
#include "Runtime/Foundation/Files/FileEntry.h"

namespace {

// The archive file reached through the file system: the entry names it, the accessor reads it.
class EntryArchiveFile final : public ArchiveFileSource {
 public:
  explicit EntryArchiveFile(const FileEntry& entry) : m_Entry(entry) {}
  bool Open() override { return m_Accessor.Open(m_Entry, kFileOpenRead, 0); }
  void Close() override { m_Accessor.Close(); }
  bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override {
    return m_Accessor.ReadAt(offset, size, buffer, *bytesRead);
  }
  // Asked each time: an archive that is still downloading grows while it is read.
  uint64_t GetSize() override { return m_Accessor.Size(); }

 private:
  FileEntry m_Entry;
  FileAccessor m_Accessor;
};

// Decides how a cache entry is used: true means a window decoded step by step under exclusive use,
// false a block decoded whole and shared. A raw block with the stream flag counts as false, since
// it has nothing to decode.
bool IsStreamedCompressed(const ArchiveBlock& block) {
  return block.IsStreamed() && block.GetCompressionType() != kCompressionNone;
}

}  // namespace

ArchiveStorageReader::ArchiveStorageReader() = default;

// The cache goes first: emptying an entry hands its stream state back to the decompressor that
// made it, and looks up the block's type in the layout, so both must still exist.
ArchiveStorageReader::~ArchiveStorageReader() {
  FreeCacheEntries();
  for (std::atomic<IDecompressor*>& slot : m_Decompressors) DestroyCodec(slot.load(), kMemFile);
  if (m_Source != nullptr) {
    m_Source->Close();
    DeleteObjectWithLabel(m_Source, kMemFile);
  }
}

int ArchiveStorageReader::Open(const char* path, uint64_t base) {
  const FileEntry entry(path);
  return ReadHeader(entry, base);
}

int ArchiveStorageReader::ReadHeader(const FileEntry& entry, uint64_t base) {
  return ReadHeader(NewObjectWithLabel<EntryArchiveFile>(kMemFile, __FILE__, __LINE__, entry), entry.Path(), base);
}

// Takes ownership of source, which the destructor or a later ReadHeader deletes. Returns 0 on
// success, 1 when the bytes ended early (nothing is logged) and -1 when the file cannot be opened
// or the header is invalid. Success leaves the file open with one count held, which a ReleaseFile
// must give back; failure gives it back here.
int ArchiveStorageReader::ReadHeader(ArchiveFileSource* source, const char* path, uint64_t base) {
  if (m_Source != nullptr) DeleteObjectWithLabel(m_Source, kMemFile);
  m_Source = source;
  m_Path = path;
  if (!AcquireFile()) return -1;
  EngineString reason;
  const ArchiveReadStatus status = ReadArchiveLayout(*m_Source, base, m_Layout, reason);
  if (status != kArchiveReadOK) {
    if (status == kArchiveReadInvalid) {
      ORVEX_LOG_ERROR(FormatString("Unable to read header from archive file: %s", path).c_str());
      if (!reason.empty()) ORVEX_LOG_ERROR(FormatString("Archive file %s: %s", path, reason.c_str()).c_str());
    }
    ReleaseFile();
    return status;
  }
  // From here on stored offsets are relative to the data, so an archive that starts in the middle
  // of a file needs no further care.
  m_DataStart = base + m_Layout.dataOffset;
  m_DirectoryRead.store(m_Layout.directoryRead, std::memory_order_release);
  m_SkipLegacySize = m_Layout.skipLegacySize;
  const dynamic_array<ArchiveBlock>& blocks = m_Layout.blocksInfo.blocks;
  // Running sums with one extra element, so that block i spans [i] to [i + 1] and the last element
  // is the total. Blocks of 100 and 50 uncompressed bytes give 0, 100, 150. The sums are 64-bit
  // because many 32-bit sizes together can pass 4 GiB.
  m_UncompressedOffsets.resize_uninitialized(blocks.size() + 1);
  m_CompressedOffsets.resize_uninitialized(blocks.size() + 1);
  m_UncompressedOffsets[0] = 0;
  m_CompressedOffsets[0] = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    m_UncompressedOffsets[i + 1] = m_UncompressedOffsets[i] + blocks[i].uncompressedSize;
    m_CompressedOffsets[i + 1] = m_CompressedOffsets[i] + blocks[i].compressedSize;
  }
  return 0;
}

// Only the caller that raises the count from 0 opens the source; later ones just add a hold. A
// failed open puts the count back to 0, so the next call tries again.
bool ArchiveStorageReader::AcquireFile() {
  Mutex::AutoLock lock(m_FileMutex);
  if (m_OpenCount++ == 0 && (m_Source == nullptr || !m_Source->Open())) {
    m_OpenCount = 0;
    ORVEX_LOG_ERROR(FormatString("Unable to open archive file: %s", m_Path.c_str()).c_str());
    return false;
  }
  return true;
}

// The last hold closes the source and drops the cache. Entries are deleted without a look at their
// users, so all reads must have ended by then. The file mutex is let go before the cache mutex is
// taken, so the two are not nested here.
void ArchiveStorageReader::ReleaseFile() {
  {
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount == 0 || --m_OpenCount > 0) return;
    m_Source->Close();
  }
  Mutex::AutoLock lock(m_CacheMutex);
  FreeCacheEntries();
}

void ArchiveStorageReader::FreeCacheEntries() {
  for (ArchiveCachedBlock* entry : m_Cache) {
    EmptyCachedBlock(*entry);
    DeleteObjectWithLabel(entry, kMemFile);
  }
  m_Cache.clear();
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const {
  for (const ArchiveBlock& block : m_Layout.blocksInfo.blocks)
    if (IsStreamedCompressed(block)) return true;
  return false;
}

size_t ArchiveStorageReader::GetCacheEntryCount() {
  Mutex::AutoLock lock(m_CacheMutex);
  return m_Cache.size();
}

// Makes each codec on first use and keeps it for the life of the reader. The type comes from six
// flag bits of the file and can be as high as 63, hence the range check before it indexes the
// slots.
IDecompressor* ArchiveStorageReader::GetDecompressor(CompressionType type) {
  if (type >= kCompressionTypeCount) return nullptr;
  std::atomic<IDecompressor*>& slot = m_Decompressors[type];
  IDecompressor* decompressor = slot.load(std::memory_order_acquire);
  if (decompressor != nullptr) return decompressor;
  IDecompressor* made = CreateDecompressor(type, kMemFile);
  if (made == nullptr) return nullptr;
  // When two threads make the same codec, one exchange wins. The loser's failed exchange loads the
  // winner's pointer into decompressor, which is what it returns after destroying its own.
  if (slot.compare_exchange_strong(decompressor, made, std::memory_order_acq_rel)) return made;
  DestroyCodec(made, kMemFile);  // another thread made it first
  return decompressor;
}

// ---- stored bytes --------------------------------------------------------------------------------------

uint64_t ArchiveStorageReader::StoredBytesAvailable(uint64_t offset) {
  uint64_t size;
  {
    Mutex::AutoLock lock(m_FileMutex);
    size = m_Source->GetSize();
  }
  uint64_t at = m_DataStart + offset;
  // The same mapping as in ReadStored: offsets 0 to 4 lie where they say, and from 5 on the stored
  // byte is 8 further, so offset 5 is stored byte 13.
  if (m_SkipLegacySize) at += offset <= 4 ? 0 : 8;
  if (at >= size) return 0;
  const uint64_t available = size - at;
  // Stored bytes 5 to 12 of a legacy stream are never handed out.
  return m_SkipLegacySize && offset <= 4 ? (available > 8 ? available - 8 : std::min<uint64_t>(available, 5 - offset))
                                         : available;
}

// Reads stored bytes by their offset in the data. The mutex covers both parts of a split read.
// Running out of bytes returns true with a smaller count; only a failed read returns false.
bool ArchiveStorageReader::ReadStored(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) {
  Mutex::AutoLock lock(m_FileMutex);
  *bytesRead = 0;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (m_SkipLegacySize) {
    if (offset <= 4) {
      // A range that starts in the first five bytes is read in two parts around the gap. Offset 3
      // with size 10 takes stored bytes 3 and 4, then continues at offset 5, which becomes stored
      // byte 13, for the other 8.
      const uint64_t first = std::min<uint64_t>(size, 5 - offset);
      uint64_t read = 0;
      if (!m_Source->ReadAt(m_DataStart + offset, first, out, &read)) return false;
      *bytesRead += read;
      if (read < first) return true;
      offset += first;
      out += first;
      size -= first;
      if (size == 0) return true;
    }
    offset += 8;
  }
  uint64_t read = 0;
  if (!m_Source->ReadAt(m_DataStart + offset, size, out, &read)) return false;
  *bytesRead += read;
  return true;
}

// ---- reading the stream --------------------------------------------------------------------------------

bool ArchiveStorageReader::ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) {
  *bytesRead = 0;
  const size_t blockCount = m_Layout.blocksInfo.blocks.size();
  // A start at or past the end of the stream is a failure, even for zero bytes, whereas a range
  // that only runs over the end is cut short and succeeds.
  if (blockCount == 0 || offset >= m_UncompressedOffsets[blockCount]) return false;
  if (size == 0) return true;
  // The last block whose start is at or before the offset.
  const uint64_t* starts = m_UncompressedOffsets.data();
  // With starts 0, 100, 150, offset 100 gives upper_bound index 2 and so block 1. With an empty
  // block, as in 0, 100, 100, 150, the same offset gives block 2, passing over the empty one.
  size_t block = size_t(std::upper_bound(starts, starts + blockCount + 1, offset) - starts) - 1;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  uint64_t position = offset;
  // One call reports at most 4 GiB - 1 bytes.
  size = std::min<uint64_t>(size, UINT32_MAX);
  for (; block < blockCount && done < size; ++block) {
    const uint64_t inBlock = position - starts[block];
    const uint64_t left = starts[block + 1] - position;
    const uint32_t want = uint32_t(std::min(size - done, left));
    // An empty block further along the range gives 0 bytes to want; without this it would look
    // like the end of the available bytes and stop the loop.
    if (want == 0) continue;
    uint32_t got = 0;
    // A failure in a later block fails the whole call: bytesRead stays 0 although earlier blocks
    // may already have filled part of the buffer.
    if (!ReadBlockData(uint32_t(block), uint32_t(inBlock), want, out + done, &got)) return false;
    if (got == 0) break;
    done += got;
    position += got;
    // A short block means its remaining bytes are not there yet, and going on would leave a gap in
    // the buffer. The bytes before it are still reported.
    if (got < want) break;
  }
  if (done > 0 && !m_DirectoryRead.load(std::memory_order_acquire)) FeedDirectoryData(offset, out, done);
  *bytesRead = done;
  return true;
}

bool ArchiveStorageReader::ReadBlockData(uint32_t block, uint32_t offset, uint32_t size, uint8_t* buffer,
                                         uint32_t* bytesRead) {
  *bytesRead = 0;
  const ArchiveBlock& info = m_Layout.blocksInfo.blocks[block];
  // Raw blocks skip the cache, and any range inside them can be read directly, since a position in
  // the block is also its position in the stored bytes.
  if (info.GetCompressionType() == kCompressionNone) {
    uint64_t read = 0;
    if (!ReadStored(m_CompressedOffsets[block] + offset, size, buffer, &read)) return false;
    *bytesRead = uint32_t(read);
    return true;
  }
  // Carries the output position from one call of the taker to the next, because a range that
  // crosses stream windows arrives in several pieces.
  struct Copy {
    uint8_t* out;
    static void Take(void* self, const uint8_t* bytes, uint32_t n) {
      Copy& copy = *static_cast<Copy*>(self);
      std::memcpy(copy.out, bytes, n);
      copy.out += n;
    }
  } copy{buffer};
  return TakeDecodedData(block, offset, size, &Copy::Take, &copy, bytesRead);
}

// Hands decoded bytes to take without copying them into a caller's buffer. The pointer leads into
// the cache entry, so it holds only during the call: the next window or another block overwrites
// it. Only compressed blocks are accepted, as raw ones have no cache entry to point into.
bool ArchiveStorageReader::TakeBlockData(uint32_t block, uint32_t offset, uint32_t size, DecodedBytesTaker take,
                                         void* context, uint32_t* bytesTaken) {
  *bytesTaken = 0;
  assert(block < m_Layout.blocksInfo.blocks.size());
  assert(m_Layout.blocksInfo.blocks[block].GetCompressionType() != kCompressionNone);
  // The directory of a legacy stream is gathered from what ReadAt copies out.
  assert(m_DirectoryRead.load(std::memory_order_acquire));
  if (size == 0) return true;
  return TakeDecodedData(block, offset, size, take, context, bytesTaken);
}

// Shared path of ReadBlockData and TakeBlockData. Returns true with fewer bytes when the stored
// ones ended early, and false when reading or decoding failed, in which case bytesTaken may still
// count pieces already handed over.
bool ArchiveStorageReader::TakeDecodedData(uint32_t block, uint32_t offset, uint32_t size, DecodedBytesTaker take,
                                           void* context, uint32_t* bytesTaken) {
  *bytesTaken = 0;
  const ArchiveBlock& info = m_Layout.blocksInfo.blocks[block];
  int status = 0;
  // The miss and the claim of a new entry happen under one hold of the mutex, so that readers of the
  // same block arriving together find the entry and wait for its one decode.
  m_CacheMutex.Lock();
  // FindCachedBlock returns with the mutex held, whether or not it found an entry.
  // AcquireCachedBlock expects it held and unlocks it itself, so only the found case unlocks here.
  ArchiveCachedBlock* entry = FindCachedBlock(block, offset);
  if (entry != nullptr)
    m_CacheMutex.Unlock();
  else
    entry = AcquireCachedBlock(block, &status);
  // No entry with status 1 means the block's bytes have not all arrived, which counts as a read of
  // 0 bytes and not as an error.
  if (entry == nullptr) return status >= 0;
  uint32_t taken = 0;
  while (taken < size) {
    const uint32_t position = offset + taken;
    const uint32_t windowEnd = entry->windowStart + uint32_t(entry->data.size());
    if (position >= entry->windowStart && position < windowEnd) {
      const uint32_t n = std::min(size - taken, windowEnd - position);
      take(context, entry->data.data() + (position - entry->windowStart), n);
      taken += n;
      continue;
    }
    // A block decoded whole holds all it will ever hold; a streamed one decodes its next window.
    if (!IsStreamedCompressed(info) || windowEnd >= info.uncompressedSize) break;
    // Also how a streamed block seeks forward: windows before the wanted position are decoded and
    // passed over without a call to take.
    status = StreamNextChunk(*entry);
    if (status != 0) break;
  }
  *bytesTaken = taken;
  if (status < 0) {
    // A damaged stream: nothing of this entry is kept for the next reader, which starts again.
    Mutex::AutoLock lock(m_CacheMutex);
    EmptyCachedBlock(*entry);
  }
  // Must run on success and failure alike, since it gives up the user count and, for a streamed or
  // emptied entry, the busy mark. The lock above has ended by now, because this call takes the
  // same mutex.
  ReleaseCachedBlock(*entry);
  return status >= 0;
}

// Call with m_CacheMutex held; it is held again on return, though the wait for a whole block lets
// it go in between. A streamed entry comes back with busy claimed for the caller, a whole one only
// with its user counted.
ArchiveCachedBlock* ArchiveStorageReader::FindCachedBlock(uint32_t block, uint32_t offset) {
  const bool streamed = IsStreamedCompressed(m_Layout.blocksInfo.blocks[block]);
  for (ArchiveCachedBlock* entry : m_Cache) {
    if (entry->block != int32_t(block)) continue;
    if (streamed) {
      int32_t expected = 0;
      // Another reader is moving this window, so its entry is passed over rather than waited for;
      // the same streamed block may therefore be in the cache more than once.
      if (!entry->busy.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
      // Any later position is reached by decoding on; only an earlier one needs a fresh start.
      if (entry->windowStart <= offset) {
        entry->users.fetch_add(1, std::memory_order_relaxed);
        entry->stamp = ++m_StampCounter;
        return entry;
      }
      entry->busy.store(0, std::memory_order_release);
      continue;
    }
    // Another thread may still be decoding it: wait for that, then share its bytes.
    entry->users.fetch_add(1, std::memory_order_relaxed);
    // The decoding thread needs this mutex to empty the entry when it fails, so waiting with it
    // held would block both. The user counted above keeps the entry from being reused meanwhile,
    // and the loop over m_Cache is not resumed afterwards, as the list may have grown.
    m_CacheMutex.Unlock();
    while (entry->busy.load(std::memory_order_acquire) != 0) usleep(10000);
    m_CacheMutex.Lock();
    if (entry->block != int32_t(block)) {
      // Its decode failed and emptied it; the caller decodes again.
      entry->users.fetch_sub(1, std::memory_order_relaxed);
      return nullptr;
    }
    entry->stamp = ++m_StampCounter;
    return entry;
  }
  return nullptr;
}

// Call with m_CacheMutex held; it is released before decoding, so that other blocks stay readable
// meanwhile. Reuses the idle entry with the lowest stamp and adds a new one only when every entry
// is busy or has users, so the cache grows with the number of simultaneous readers.
ArchiveCachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t block, int* status) {
  ArchiveCachedBlock* victim = nullptr;
  {
    for (ArchiveCachedBlock* entry : m_Cache) {
      int32_t expected = 0;
      if (!entry->busy.compare_exchange_strong(expected, 1, std::memory_order_acquire)) continue;
      if (entry->users.load(std::memory_order_relaxed) == 0 && (victim == nullptr || entry->stamp < victim->stamp)) {
        // A better candidate was found, so the claim on the earlier one is given back; at most one
        // entry stays claimed after the loop.
        if (victim != nullptr) victim->busy.store(0, std::memory_order_release);
        victim = entry;
      } else {
        entry->busy.store(0, std::memory_order_release);
      }
    }
    if (victim == nullptr) {
      victim = NewObjectWithLabel<ArchiveCachedBlock>(kMemFile, __FILE__, __LINE__);
      victim->busy.store(1, std::memory_order_relaxed);
      victim->stamp = ++m_StampCounter;
      m_Cache.push_back(victim);
    }
    // The entry carries its new block number before the mutex is released, so a second reader of a
    // whole block finds it and waits on busy.
    ResetCachedBlock(*victim, int32_t(block));
    victim->users.store(1, std::memory_order_relaxed);
    m_CacheMutex.Unlock();
  }
  const bool streamed = IsStreamedCompressed(m_Layout.blocksInfo.blocks[block]);
  *status = streamed ? StreamNextChunk(*victim) : LoadWholeBlock(*victim);
  // A streamed entry whose bytes ended early is kept, as decoding can resume where it stopped. A
  // whole block in that state is emptied and started again by a later read.
  if (*status == 0 || (*status == 1 && streamed)) {
    // A whole block does not change once decoded, so clearing busy lets the waiting readers share
    // it. A streamed entry stays busy until ReleaseCachedBlock, because each further window
    // replaces its bytes.
    if (!streamed) victim->busy.store(0, std::memory_order_release);
    return victim;
  }
  Mutex::AutoLock lock(m_CacheMutex);
  EmptyCachedBlock(*victim);
  // The entry is emptied before busy is cleared, so a reader waiting for this block sees the block
  // number gone and does not take the failed bytes.
  victim->users.fetch_sub(1, std::memory_order_relaxed);
  victim->busy.store(0, std::memory_order_release);
  return nullptr;
}

// Block -1 marks an entry that belongs to no block; it stays in the cache for reuse and has no
// stream state.
void ArchiveStorageReader::EmptyCachedBlock(ArchiveCachedBlock& entry) { ResetCachedBlock(entry, -1); }

void ArchiveStorageReader::ResetCachedBlock(ArchiveCachedBlock& entry, int32_t block) {
  const dynamic_array<ArchiveBlock>& blocks = m_Layout.blocksInfo.blocks;
  const ArchiveBlock* next = block >= 0 ? &blocks[block] : nullptr;
  const bool nextStreamed = next != nullptr && IsStreamedCompressed(*next);
  if (entry.streamState != nullptr) {
    // entry.block still names the old block here, and its type tells which codec owns the state,
    // so this must come before the new number is stored. A state is kept only when the next block
    // is streamed with the same codec, and is then passed to CreateStreamState again.
    const CompressionType oldType = blocks[entry.block].GetCompressionType();
    if (!nextStreamed || next->GetCompressionType() != oldType) {
      GetDecompressor(oldType)->DestroyStreamState(entry.streamState);
      entry.streamState = nullptr;
    }
  }
  entry.block = block;
  entry.windowStart = 0;
  entry.data.clear();
  if (nextStreamed) {
    IDecompressor* decompressor = GetDecompressor(next->GetCompressionType());
    if (decompressor == nullptr || !decompressor->CreateStreamState(&entry.streamState, next->uncompressedSize)) {
      if (decompressor != nullptr && entry.streamState != nullptr) decompressor->DestroyStreamState(entry.streamState);
      // A failed set-up is not reported here; the null state makes StreamNextChunk return -1.
      entry.streamState = nullptr;
    }
  }
  entry.input.clear();
  entry.inputConsumed = 0;
  entry.inputRead = 0;
  entry.stamp = ++m_StampCounter;
}

// Returns 0 when decoded, 1 when not all stored bytes are there yet, -1 when the block cannot be
// decoded and -2 when the read failed. Runs without the cache mutex, relying on the entry's busy
// mark.
int ArchiveStorageReader::LoadWholeBlock(ArchiveCachedBlock& entry) {
  const ArchiveBlock& block = m_Layout.blocksInfo.blocks[entry.block];
  const uint64_t storedAt = m_CompressedOffsets[entry.block];
  const CompressionType type = block.GetCompressionType();
  IDecompressor* decompressor = GetDecompressor(type);
  // Equal stored and uncompressed sizes mean the bytes are taken as they are, whatever the type
  // says, so such a block needs no codec.
  const bool copied = type == kCompressionNone || block.compressedSize == block.uncompressedSize;
  if (!copied && decompressor == nullptr) return -1;
  // Sizes come from the file: allocate by them only once the stored bytes are known to be there.
  if (StoredBytesAvailable(storedAt) < block.compressedSize) return 1;
  entry.windowStart = 0;
  uint64_t read = 0;
  if (copied) {
    entry.data.resize_uninitialized(block.uncompressedSize);
    if (!ReadStored(storedAt, block.uncompressedSize, entry.data.data(), &read)) return -2;
    if (read < block.uncompressedSize) return 1;
  } else {
    entry.input.resize_uninitialized(block.compressedSize);
    if (!ReadStored(storedAt, block.compressedSize, entry.input.data(), &read)) return -2;
    if (read < block.compressedSize) return 1;
    entry.data.resize_uninitialized(block.uncompressedSize);
    uint64_t inputSize = block.compressedSize;
    uint64_t outputSize = block.uncompressedSize;
    const bool decoded = decompressor->Decompress(entry.input.data(), &inputSize, entry.data.data(), &outputSize);
    entry.input.clear();
    // A decode that ends early is as bad as a failed one: readers take the size of data as the
    // whole block.
    if (!decoded || outputSize != block.uncompressedSize) return -1;
  }
  m_DecodeCount.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// Replaces the entry's window with the one after it. Returns 0 for a full window, 1 when input ran
// out first, -1 for a codec failure and -2 for a failed read. The caller must hold the entry's
// busy mark, as the window, input and codec state all change together.
int ArchiveStorageReader::StreamNextChunk(ArchiveCachedBlock& entry) {
  const ArchiveBlock& block = m_Layout.blocksInfo.blocks[entry.block];
  IDecompressor* decompressor = GetDecompressor(block.GetCompressionType());
  if (decompressor == nullptr || entry.streamState == nullptr) return -1;
  // Moves on by what the last window really held, not by its intended size. If only 300 bytes came
  // out of the window at 0, the next one starts at 300 and no byte is lost or repeated.
  entry.windowStart += uint32_t(entry.data.size());
  const uint32_t want = std::min(block.uncompressedSize - entry.windowStart, kArchiveStreamWindowSize);
  entry.data.resize_uninitialized(want);
  uint32_t produced = 0;
  int status = 0;
  while (produced < want) {
    // More input is read only once the last piece is used up, so one window of stored bytes is in
    // memory at a time. inputRead counts the bytes actually received, and a short read resumes
    // from there.
    if (entry.inputConsumed == entry.input.size() && entry.inputRead < block.compressedSize) {
      const uint32_t n = std::min(block.compressedSize - entry.inputRead, kArchiveStreamWindowSize);
      entry.input.resize_uninitialized(n);
      uint64_t read = 0;
      if (!ReadStored(m_CompressedOffsets[entry.block] + entry.inputRead, n, entry.input.data(), &read)) {
        status = -2;
        break;
      }
      entry.input.resize_uninitialized(size_t(read));
      entry.inputConsumed = 0;
      entry.inputRead += uint32_t(read);
    }
    // True only when all stored bytes are read and this window reaches the block's end. The codec
    // is then called even without input, so that it can give out what it still holds.
    const bool final = entry.inputRead == block.compressedSize && entry.windowStart + want == block.uncompressedSize;
    uint64_t inputSize = entry.input.size() - entry.inputConsumed;
    uint64_t outputSize = want - produced;
    if (inputSize == 0 && !final) {
      status = 1;
      break;
    }
    if (!decompressor->DecompressStream(entry.streamState, entry.input.data() + entry.inputConsumed, &inputSize,
                                        entry.data.data() + produced, &outputSize, final)) {
      status = -1;
      break;
    }
    entry.inputConsumed += uint32_t(inputSize);
    produced += uint32_t(outputSize);
    // Neither input used nor output made: another round would be the same, so the loop ends here
    // instead of running forever.
    if (inputSize == 0 && outputSize == 0) {
      status = 1;
      break;
    }
  }
  // Cuts the window to the bytes produced, since its size tells readers how far they may take and
  // sets where the next window starts.
  entry.data.resize_uninitialized(produced);
  m_DecodeCount.fetch_add(1, std::memory_order_relaxed);
  return status;
}

void ArchiveStorageReader::ReleaseCachedBlock(ArchiveCachedBlock& entry) {
  // Worked out before the user count drops, because a whole entry without users can be claimed for
  // another block at once.
  const bool streamed = entry.block >= 0 && IsStreamedCompressed(m_Layout.blocksInfo.blocks[entry.block]);
  {
    Mutex::AutoLock lock(m_CacheMutex);
    entry.stamp = uint32_t(GetMonotonicTimeSeconds());
  }
  // The count drops before busy is cleared, so that a thread claiming a streamed entry finds it
  // without users and can reuse it.
  entry.users.fetch_sub(1, std::memory_order_release);
  if (streamed || entry.block < 0) entry.busy.store(0, std::memory_order_release);
}

// ---- the legacy streamed directory ---------------------------------------------------------------------

void ArchiveStorageReader::FeedDirectoryData(uint64_t offset, const uint8_t* bytes, uint64_t size) {
  Mutex::AutoLock lock(m_DirectoryMutex);
  if (m_DirectoryRead.load(std::memory_order_relaxed)) return;
  dynamic_array<ArchiveNode> nodes(kMemFile);
  bool parsed = false;
  // Often the first read holds the whole directory, which is then parsed from the caller's buffer
  // without a copy.
  if (offset == 0 && m_PendingDirectory.empty()) {
    parsed = ParseLegacyDirectory(bytes, size_t(size), nodes);
  }
  if (!parsed) {
    // Only bytes that continue what is pending can complete it; no directory needs more than the limit.
    const uint64_t pending = m_PendingDirectory.size();
    if (offset > pending || offset + size <= pending || offset + size > kArchiveMaxBlocksInfoSize) return;
    // Overlapping ranges add only their new tail. With 100 bytes pending, a read of 100 bytes at
    // offset 60 skips 40 and appends 60, making 160.
    const uint64_t skip = pending - offset;
    m_PendingDirectory.resize_uninitialized(size_t(offset + size));
    std::memcpy(m_PendingDirectory.data() + pending, bytes + skip, size_t(size - skip));
    parsed = ParseLegacyDirectory(m_PendingDirectory.data(), m_PendingDirectory.size(), nodes);
    if (!parsed) return;
  }
  m_PendingDirectory.clear();
  const uint64_t streamSize = GetStreamSize();
  for (const ArchiveNode& node : nodes) {
    // The size is compared with what is left after the offset, because offset + size could wrap
    // around in 64 bits. In a stream of 1000 bytes, a node at 900 with size 200 fails, as only 100
    // remain.
    if (node.offset > streamSize || node.size > streamSize - node.offset) {
      ORVEX_LOG_ERROR(FormatString("Archive file %s: node '%s' lies outside the %llu bytes of the data stream",
                                   m_Path.c_str(), node.path.c_str(), static_cast<unsigned long long>(streamSize))
                          .c_str());
      m_DirectoryRead.store(true, std::memory_order_release);  // a bad directory is not parsed again
      return;
    }
  }
  // The nodes are stored before the flag is set; a reader that sees the flag with acquire also
  // sees them complete.
  m_Layout.nodes = std::move(nodes);
  m_Layout.directoryRead = true;
  // Publishes the nodes to the readers that see the flag.
  m_DirectoryRead.store(true, std::memory_order_release);
}
