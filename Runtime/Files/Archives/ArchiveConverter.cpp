#include "Runtime/Files/Archives/ArchiveConverter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Files/Archives/ArchiveOutputFile.h"
#include "Runtime/Files/Archives/ArchiveStorageReader.h"
#include "Runtime/Files/Archives/ArchiveWriter.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Threads/Mutex.h"

// The bytes fed so far and not yet released, in blocks of a fixed size: one producer (the feeder)
// appends, one consumer (the converter) reads and releases what it no longer needs. The lists and
// counters change under the mutex; the feeder copies into a block outside it, so a reader is never held
// up by a large write.
//
// In blocking mode a writer waits while more than the window is held, unless the consumer has said it
// is waiting for data itself: then the bytes it waits for lie beyond the window, and holding the writer
// back would stop both for ever.
class ArchiveIncomingData : public NonCopyable {
 public:
  explicit ArchiveIncomingData(uint64_t blockSize) : m_BlockSize(blockSize) {}
  ~ArchiveIncomingData() {
    for (uint8_t* block : m_Live) FreeWithLabel(block, kMemFile);
    for (uint8_t* block : m_Free) FreeWithLabel(block, kMemFile);
  }

  // Appends; fewer bytes only once closed.
  uint64_t Write(const void* data, uint64_t size) {
    const uint8_t* from = static_cast<const uint8_t*>(data);
    uint64_t done = 0;
    while (done < size) {
      m_Mutex.Lock();
      while (MustWait()) {
        m_Mutex.Unlock();
        m_Space.WaitForSignal();
        m_Mutex.Lock();
      }
      if (m_Closed) {
        m_Mutex.Unlock();
        break;
      }
      const uint64_t end = m_Base + m_Held;
      const uint64_t index = (end - m_Base) / m_BlockSize;
      const uint64_t offset = (end - m_Base) % m_BlockSize;
      if (index == m_Live.size()) {
        uint8_t* block = nullptr;
        if (!m_Free.empty()) {
          block = m_Free.back();
          m_Free.pop_back();
        } else {
          block = static_cast<uint8_t*>(AllocateWithLabel(m_BlockSize, 16, kMemFile, 0, __FILE__, __LINE__));
        }
        m_Live.push_back(block);
      }
      uint8_t* target = m_Live[index] + offset;
      m_Mutex.Unlock();
      const uint64_t n = std::min(size - done, m_BlockSize - offset);
      std::memcpy(target, from + done, n);
      m_Mutex.Lock();
      m_Held += n;
      m_Mutex.Unlock();
      done += n;
    }
    return done;
  }

  // False for bytes already released; a read past what was fed gives fewer bytes.
  bool ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* bytesRead) {
    *bytesRead = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    Mutex::AutoLock lock(m_Mutex);
    if (position < m_Base) return false;
    const uint64_t end = m_Base + m_Held;
    while (*bytesRead < size && position < end) {
      const uint64_t index = (position - m_Base) / m_BlockSize;
      const uint64_t offset = (position - m_Base) % m_BlockSize;
      const uint64_t n = std::min({size - *bytesRead, m_BlockSize - offset, end - position});
      // The consumer is the only one to release blocks, so this block stays while it is copied.
      std::memcpy(out + *bytesRead, m_Live[index] + offset, n);
      *bytesRead += n;
      position += n;
    }
    return true;
  }

  // The fed bytes from position on, up to size, handed to take(bytes, count) where they lie, block piece by
  // block piece, until take answers false; false for bytes already released or a refusing take. Only the
  // consumer calls it: it alone releases blocks, so a piece stays while take reads it outside the mutex
  // (the feeder may move the list of blocks, never a block).
  template <typename Take>
  bool TakeAt(uint64_t position, uint64_t size, Take&& take, uint64_t* bytesTaken) {
    *bytesTaken = 0;
    while (*bytesTaken < size) {
      const uint8_t* piece = nullptr;
      uint64_t n = 0;
      {
        Mutex::AutoLock lock(m_Mutex);
        if (position < m_Base) return false;
        const uint64_t end = m_Base + m_Held;
        if (position >= end) break;
        const uint64_t index = (position - m_Base) / m_BlockSize;
        const uint64_t offset = (position - m_Base) % m_BlockSize;
        n = std::min({size - *bytesTaken, m_BlockSize - offset, end - position});
        piece = m_Live[index] + offset;
      }
      if (!take(piece, n)) return false;
      *bytesTaken += n;
      position += n;
    }
    return true;
  }

  uint64_t Size() {
    Mutex::AutoLock lock(m_Mutex);
    return m_Base + m_Held;
  }

  void ReleaseBefore(uint64_t position) {
    Mutex::AutoLock lock(m_Mutex);
    bool moved = false;
    while (!m_Live.empty() && m_Base + m_BlockSize <= position && m_Held >= m_BlockSize) {
      m_Free.push_back(m_Live.front());
      m_Live.erase(m_Live.begin());
      m_Base += m_BlockSize;
      m_Held -= m_BlockSize;
      moved = true;
    }
    if (moved) m_Space.Signal();
  }

  void SetBlocking(bool blocking) {
    Mutex::AutoLock lock(m_Mutex);
    m_Blocking = blocking;
    m_Space.Signal();
  }
  void SetConsumerWaiting(bool waiting) {
    Mutex::AutoLock lock(m_Mutex);
    m_ConsumerWaiting = waiting;
    if (waiting) m_Space.Signal();
  }
  // Lets a waiting writer go, with nothing more stored.
  void Close() {
    Mutex::AutoLock lock(m_Mutex);
    m_Closed = true;
    m_Space.Signal();
  }

 private:
  bool MustWait() const {
    return m_Blocking && !m_Closed && !m_ConsumerWaiting &&
           m_Held > ArchiveStorageConverter::kIncomingWindowBlocks * m_BlockSize;
  }

  Mutex m_Mutex;
  Semaphore m_Space;
  dynamic_array<uint8_t*> m_Live{kMemFile};
  dynamic_array<uint8_t*> m_Free{kMemFile};
  uint64_t m_Base = 0;  // stream position of the first byte held
  uint64_t m_Held = 0;
  const uint64_t m_BlockSize;
  bool m_Blocking = false;
  bool m_ConsumerWaiting = false;
  bool m_Closed = false;
};

// The incoming bytes as the storage reader reads an archive file. It remembers where the last read
// ended: everything before it has been consumed.
class ArchiveIncomingSource final : public ArchiveFileSource {
 public:
  explicit ArchiveIncomingSource(ArchiveIncomingData& data) : m_Data(data) {}
  bool Open() override { return true; }
  void Close() override {}
  bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) override {
    if (!m_Data.ReadAt(offset, size, buffer, bytesRead)) return false;
    m_LastReadEnd = offset + *bytesRead;
    return true;
  }
  uint64_t GetSize() override { return m_Data.Size(); }
  uint64_t LastReadEnd() const { return m_LastReadEnd; }

 private:
  ArchiveIncomingData& m_Data;
  uint64_t m_LastReadEnd = 0;
};

namespace {

bool IsCompressed(const ArchiveBlock& block) { return block.GetCompressionType() != kCompressionNone; }

}  // namespace

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool useWorker)
    : m_Listener(listener),
      m_Incoming(NewObjectWithLabel<ArchiveIncomingData>(kMemFile, __FILE__, __LINE__, kIncomingBlockSize)),
      m_UseWorker(useWorker) {
  m_Worker.SetName("ArchiveConvert");
}

ArchiveStorageConverter::~ArchiveStorageConverter() {
  StopWorker();
  DeleteObjectWithLabel(m_CopyOutput, kMemFile);
  DeleteObjectWithLabel(m_Writer, kMemFile);
  if (m_Reader != nullptr) {
    m_Reader->ReleaseFile();
    ThreadSharedObject::Release(m_Reader, kMemFile);  // its source reads the incoming data, so it goes first
  }
  DeleteObjectWithLabel(m_Incoming, kMemFile);
}

void ArchiveStorageConverter::StopWorker() {
  if (!m_WorkerStarted) return;
  m_Incoming->Close();
  m_Worker.SignalQuit();
  m_WakeUp.Signal();
  m_Worker.WaitForExit(true);
  m_WorkerStarted = false;
}

void* ArchiveStorageConverter::WorkerMain(void* self) {
  static_cast<ArchiveStorageConverter*>(self)->RunWorker();
  return nullptr;
}

void ArchiveStorageConverter::RunWorker() {
  while (!m_Worker.IsQuitSignaled()) {
    m_Incoming->SetConsumerWaiting(false);
    const int result = Process();
    if (result < 0) {
      m_WorkerFailed.store(true, std::memory_order_release);
      // A feeder waiting for room goes on; what it feeds from now on is dropped.
      m_Incoming->ReleaseBefore(m_Incoming->Size());
      m_Incoming->Close();
      return;
    }
    // More data needed, or all done until Finish: sleep until the next bytes or the stop.
    m_Incoming->SetConsumerWaiting(true);
    m_WakeUp.WaitForSignal();
  }
}

int ArchiveStorageConverter::ProcessData(const void* data, uint64_t size) {
  if (m_WorkerFailed.load(std::memory_order_acquire)) return -1;
  if (m_Incoming->Write(data, size) != size) return -1;
  if (!m_UseWorker) return Process();
  if (m_WorkerFailed.load(std::memory_order_acquire)) return -1;
  if (!m_WorkerStarted) {
    m_WorkerStarted = true;
    m_Worker.Run(&WorkerMain, this);
  }
  m_WakeUp.Signal();
  return 0;
}

int ArchiveStorageConverter::FindHeaderSize(uint64_t* needed) {
  ArchiveIncomingSource source(*m_Incoming);
  ArchiveSourceCursor cursor(source, 0);
  // At least as many bytes as the longest signature are there: no zero byte among them is no archive.
  const EngineString signature = cursor.ReadString();
  if (cursor.Failed()) return -1;
  const bool web = signature == kArchiveSignatureWeb;
  if (signature != kArchiveSignatureFS && !web && signature != kArchiveSignatureRaw) return -1;
  ArchiveHeader header;
  header.formatVersion = cursor.ReadU32();
  header.versionString = cursor.ReadString();
  header.engineRevision = cursor.ReadString();
  if (signature == kArchiveSignatureFS || (web && header.formatVersion == kArchiveNewestFormatVersion)) {
    header.totalSize = cursor.ReadU64();
    header.compressedBlocksInfoSize = cursor.ReadU32();
    header.uncompressedBlocksInfoSize = cursor.ReadU32();
    header.flags = cursor.ReadU32();
    if (cursor.Failed()) return 1;
    m_LegacyHeader = false;
    *needed = (header.flags & kArchiveBlocksInfoTrailing) != 0
                  ? header.totalSize
                  : GetArchiveHeaderSize(header) + header.compressedBlocksInfoSize;
    return 0;
  }
  // Legacy streamed and uncompressed archives: their data, and with them the directory, start at the
  // header size they store after a hash and checksum (format 4 on) and one ignored word.
  m_LegacyHeader = true;
  cursor.Seek(cursor.Position() + (header.formatVersion >= 4 ? 20 : 0) + 4);
  *needed = cursor.ReadU32();
  return cursor.Failed() ? 1 : 0;
}

int ArchiveStorageConverter::ParseHeader() {
  if (m_HeaderBytesNeeded == 0) {
    if (m_Incoming->Size() < 13) return 1;
    uint64_t needed = 0;
    const int status = FindHeaderSize(&needed);
    if (status != 0) return status;
    m_HeaderBytesNeeded = std::max<uint64_t>(needed, 1);
  }
  const uint64_t fed = m_Incoming->Size();
  if (fed < m_HeaderBytesNeeded) return 1;

  ArchiveStorageReader* reader = NewObjectWithLabel<ArchiveStorageReader>(kMemFile, __FILE__, __LINE__);
  ArchiveIncomingSource* source = NewObjectWithLabel<ArchiveIncomingSource>(kMemFile, __FILE__, __LINE__, *m_Incoming);
  const int status = reader->ReadHeader(source, "", 0);
  if (status != 0) {
    ThreadSharedObject::Release(reader, kMemFile);
    // A legacy directory read with the header may still be arriving: try again with more. The blocks
    // info of a current archive is all there by now, so one that cannot be read never will be.
    if (status > 0 && !m_LegacyHeader) return -1;
    if (status > 0) m_HeaderBytesNeeded = fed + 1;
    return status;
  }
  m_Reader = reader;
  m_Source = source;
  m_Processed.store(0, std::memory_order_relaxed);
  m_End.store(reader->GetStreamSize(), std::memory_order_relaxed);
  m_HeaderParsed.store(true, std::memory_order_release);
  // Only a worker may hold the feeder back: without one the feeder is the converter.
  if (m_UseWorker) m_Incoming->SetBlocking(true);
  return 0;
}

bool ArchiveStorageConverter::DeliverDirectoryIfRead() {
  if (m_DirectoryDelivered.load(std::memory_order_relaxed) || !m_Reader->IsDirectoryRead()) return true;
  m_DirectoryKnown.store(true, std::memory_order_release);
  m_DirectoryDelivered.store(true, std::memory_order_relaxed);
  return m_Listener == nullptr || m_Listener->OnDirectoryReady(*this);
}

int ArchiveStorageConverter::Process() {
  if (!m_HeaderParsed.load(std::memory_order_relaxed)) {
    const int status = ParseHeader();
    if (status != 0) return status;
    if (m_Reader->IsDirectoryRead()) m_DirectoryKnown.store(true, std::memory_order_release);
    if (m_Listener != nullptr && !m_Listener->OnHeaderReady(*this, *m_Reader)) return -1;
  }
  if (!DeliverDirectoryIfRead()) return -1;

  if (m_CopyOutput != nullptr) {
    while (m_Processed < m_End) {
      // Written from where the bytes were fed, a whole incoming block at a time where it can: an archive
      // copied as it is needs no second copy in memory, and fewer, larger writes.
      const uint64_t want = std::min(m_End - m_Processed, kIncomingBlockSize);
      uint64_t got = 0;
      const auto write = [this](const uint8_t* bytes, uint64_t n) { return m_CopyOutput->Write(bytes, n) == n; };
      if (!m_Incoming->TakeAt(m_Processed, want, write, &got)) return -1;
      if (got == 0) return 1;
      m_Processed += got;
      if (CheckCopiedBlocks(false) < 0) return -1;
      // The stored bytes of a block not decoded yet stay until it is.
      m_Incoming->ReleaseBefore(std::min(m_Processed.load(), FirstUncheckedStoredByte()));
    }
    // The whole archive is there: every block must have decoded.
    return CheckCopiedBlocks(true) < 0 ? -1 : 0;
  }
  if (m_Writer != nullptr) {
    m_Transfer.resize_uninitialized(m_ReadSize);
    const uint64_t archiveSize = m_Reader->GetHeader().totalSize;
    while (m_Processed < m_End) {
      // A stream decoder refuses a start shorter than its properties, which would fail the conversion
      // of a download that arrives in small pieces: read on only with a few bytes more, or at the end.
      const uint64_t fed = m_Incoming->Size();
      const bool complete = m_Finishing || (archiveSize != 0 && fed >= archiveSize);
      if (!complete && fed < m_Source->LastReadEnd() + kMinimumReadAhead) return 1;
      const uint64_t want = std::min<uint64_t>(m_End - m_Processed, m_ReadSize);
      uint64_t got = 0;
      if (!m_Reader->ReadAt(m_Processed, want, m_Transfer.data(), &got)) return -1;
      if (got == 0) return 1;
      if (!m_Writer->AddData(m_Transfer.data(), got)) return -1;
      m_Processed += got;
      // The reader never goes back before the end of its last read (whole blocks are read only once
      // all their stored bytes are there, streams only forward).
      m_Incoming->ReleaseBefore(m_Source->LastReadEnd());
      if (!DeliverDirectoryIfRead()) return -1;
    }
    return 0;
  }
  return -1;
}

// Reads the copied blocks, in order and as far as their bytes have arrived, into the copy's checksum:
// 0 when every block is checked, 1 when the next bytes are still to come, -1 (reported) for a block
// that cannot be decoded, or whose bytes are not all there once the whole archive is. A compressed block
// decodes whole on its first read (the reader checks the decoded size) once all its stored bytes are
// there; a stored one is read piece by piece as it arrives.
int ArchiveStorageConverter::CheckCopiedBlocks(bool allArrived) {
  const dynamic_array<ArchiveBlock>& blocks = m_Reader->GetBlocks();
  m_CheckedData.resize_uninitialized(kCopyPieceSize);
  // Decoded bytes go into the checksum where the reader decoded them; only stored bytes, and a legacy
  // stream whose directory comes with them, are copied out.
  const auto addToChecksum = [](void* self, const uint8_t* bytes, uint32_t n) {
    uint32_t& crc = *static_cast<uint32_t*>(self);
    crc = CRC32Update(crc, bytes, n);
  };
  for (; m_CheckedBlocks < blocks.size(); m_CheckedOffset += blocks[m_CheckedBlocks++].uncompressedSize) {
    const ArchiveBlock& block = blocks[m_CheckedBlocks];
    const bool inPlace = IsCompressed(block) && m_Reader->IsDirectoryRead();
    while (m_CheckedWithin < block.uncompressedSize) {
      const uint64_t want = std::min<uint64_t>(kCopyPieceSize, block.uncompressedSize - m_CheckedWithin);
      uint64_t got = 0;
      bool read = false;
      if (inPlace) {
        uint32_t taken = 0;
        read = m_Reader->TakeBlockData(static_cast<uint32_t>(m_CheckedBlocks), static_cast<uint32_t>(m_CheckedWithin),
                                       static_cast<uint32_t>(block.uncompressedSize - m_CheckedWithin), addToChecksum,
                                       &m_CopyCRC, &taken);
        got = taken;
      } else {
        read = m_Reader->ReadAt(m_CheckedOffset + m_CheckedWithin, want, m_CheckedData.data(), &got);
        if (read && got != 0) m_CopyCRC = CRC32Update(m_CopyCRC, m_CheckedData.data(), got);
      }
      if (read && got == 0 && !allArrived) return 1;
      if (!read || got == 0) {
        ORVEX_LOG_ERROR(FormatString("Failed to decompress block %u of the archive; the archive is not kept",
                                     static_cast<unsigned>(m_CheckedBlocks))
                            .c_str());
        return -1;
      }
      m_CheckedWithin += got;
    }
    m_CheckedWithin = 0;
  }
  return 0;
}

// The first stored byte the copy's check still needs.
uint64_t ArchiveStorageConverter::FirstUncheckedStoredByte() const {
  const uint64_t start = m_Reader->GetStoredBlockStart(m_CheckedBlocks);
  if (m_CheckedBlocks < m_Reader->GetBlocks().size() && !IsCompressed(m_Reader->GetBlocks()[m_CheckedBlocks]))
    return start + m_CheckedWithin;
  return start;
}

bool ArchiveStorageConverter::SetOutput(const char* path, CompressionType type, uint32_t blockSize) {
  if (m_CopyOutput != nullptr || m_Writer != nullptr || m_Reader == nullptr || blockSize == 0) return false;
  bool recompress = false;
  for (const ArchiveBlock& block : m_Reader->GetBlocks()) {
    const CompressionType blockType = block.GetCompressionType();
    if (IsCompressed(block) && block.IsStreamed())
      recompress = true;
    else if (type == kCompressionLz4)
      recompress |= blockType == kCompressionLzma || blockType > kCompressionLz4HC;
    else
      recompress |= blockType != type;
  }
  // An archive that does not state its own size cannot be copied by it.
  if (m_Reader->GetHeader().totalSize == 0) recompress = true;

  if (recompress) {
    m_ReadSize = blockSize;
    m_Writer = NewObjectWithLabel<ArchiveStorageWriter>(kMemFile, __FILE__, __LINE__);
    const bool begun = m_Writer->Initialize(path, false, false) &&
                       (type != kCompressionNone ? m_Writer->BeginBlock(false, type, 1, blockSize)
                                                 : m_Writer->BeginBlock(true, kCompressionNone, 1,
                                                                        ArchiveStorageWriter::kMaxBlockSize));
    if (!begun) {
      DeleteObjectWithLabel(m_Writer, kMemFile);
      m_Writer = nullptr;
      return false;
    }
    return true;
  }
  m_CopyOutput = NewObjectWithLabel<ArchiveOutputFile>(kMemFile, __FILE__, __LINE__);
  if (!m_CopyOutput->OpenForWriting(path)) {
    DeleteObjectWithLabel(m_CopyOutput, kMemFile);
    m_CopyOutput = nullptr;
    ORVEX_LOG_ERROR(FormatString("Unable to open archive file for writing: '%s'", path).c_str());
    return false;
  }
  m_End.store(m_Reader->GetHeader().totalSize, std::memory_order_relaxed);
  return true;
}

bool ArchiveStorageConverter::Finish(uint32_t* crc) {
  StopWorker();
  m_Finishing = true;
  if (m_WorkerFailed.load(std::memory_order_acquire)) return false;
  if (Process() != 0) return false;
  if (m_CopyOutput != nullptr) {
    const bool closed = m_CopyOutput->Close();
    DeleteObjectWithLabel(m_CopyOutput, kMemFile);
    m_CopyOutput = nullptr;
    if (!closed) {
      ORVEX_LOG_ERROR("Failed to close archive file after conversion");
      return false;
    }
    if (crc != nullptr) *crc = CRC32End(m_CopyCRC);
    return true;
  }
  if (m_Writer != nullptr) {
    if (!m_Reader->IsDirectoryRead()) return false;
    for (const ArchiveNode& node : m_Reader->GetNodes())
      if (!m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size)) return false;
    return m_Writer->Finalize(crc);
  }
  return true;
}

const dynamic_array<ArchiveNode>* ArchiveStorageConverter::GetDirectory() const {
  // The nodes do not change once known; the flag is this converter's, so any thread may ask.
  return m_DirectoryKnown.load(std::memory_order_acquire) ? &m_Reader->GetNodes() : nullptr;
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const {
  return m_HeaderParsed.load(std::memory_order_acquire) ? m_Reader->GetHeader().totalSize : 0;
}

uint64_t ArchiveStorageConverter::GetRequiredOutputSize() const {
  if (!m_HeaderParsed.load(std::memory_order_acquire)) return 0;
  // The uncompressed layout: header, blocks info and directory, and the whole data stream.
  const ArchiveHeader header{};
  uint64_t size = m_End.load(std::memory_order_relaxed) + GetArchiveHeaderSize(header);
  size += 16 + 4 + kArchiveBlockStoredSize * m_Reader->GetBlocks().size() + 4;
  if (const dynamic_array<ArchiveNode>* nodes = GetDirectory())
    for (const ArchiveNode& node : *nodes) size += kArchiveNodeStoredMinSize + node.path.size();
  return size;
}

float ArchiveStorageConverter::GetProgress() const {
  if (!m_HeaderParsed.load(std::memory_order_acquire)) return 0.0f;
  const uint64_t end = m_End.load(std::memory_order_relaxed);
  return end == 0 ? 0.0f : static_cast<float>(m_Processed.load(std::memory_order_relaxed)) / static_cast<float>(end);
}

void ArchiveStorageConverter::SetPriority(ThreadPriority priority) { m_Worker.SetPriority(priority); }
