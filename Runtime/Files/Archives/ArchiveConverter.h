#pragma once
// Turns an archive that arrives piece by piece (a download) into an archive file the storage reader
// serves with random access. Bytes are fed as they arrive; once the header and blocks info are there
// the listener is told and chooses the output. Then the incoming bytes are either copied unchanged (the
// archive's blocks already suit the requested compression) or the data stream is decoded and written
// again through ArchiveStorageWriter in independent chunks. A copied block is still read (a compressed
// one decoded) once all its stored bytes are there, so that a copy whose blocks cannot be read fails
// instead of finishing, and so that the copy's checksum of the data comes without reading it back.
//
// With a worker the conversion runs on a thread of its own and the feeder only stores bytes; the
// incoming bytes are then bounded: a feeder waits while more than kIncomingWindowBlocks blocks are held
// and the worker is busy with them. A worker that needs more than that window to go on (a block stored
// whole is decoded only once all its stored bytes are there) says so, and the feeder goes on, so the
// hand-over always progresses. Without a worker everything runs on the feeding thread, which never waits.
#include <atomic>
#include <cstdint>

#include "Runtime/Files/Archives/ArchiveFormat.h"
#include "Runtime/Files/Archives/Compression.h"
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Threads/Semaphore.h"
#include "Runtime/Foundation/Threads/Thread.h"

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class ArchiveOutputFile;
class ArchiveIncomingData;
class ArchiveIncomingSource;

class IArchiveStorageConverterListener {
 public:
  virtual ~IArchiveStorageConverterListener() = default;
  // The header and blocks info are known: choose the output with SetOutput and answer whether it worked.
  virtual bool OnHeaderReady(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
  // The directory is known (GetDirectory). A false answer from either stops the conversion.
  virtual bool OnDirectoryReady(ArchiveStorageConverter& converter) = 0;
};

class ArchiveStorageConverter : public NonCopyable {
 public:
  static constexpr uint64_t kIncomingBlockSize = 65536;
  static constexpr uint64_t kIncomingWindowBlocks = 7;
  static constexpr uint64_t kCopyPieceSize = 32768;
  // Stored bytes past the last read before the stream is read again (13 would hold a legacy stream's
  // properties and length).
  static constexpr uint64_t kMinimumReadAhead = 16;

  ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool useWorker);
  ~ArchiveStorageConverter();

  // -1 error; 0 accepted (with a worker) or everything done so far; 1 (without a worker) more data
  // needed. With a worker an error shows in the call after the worker failed.
  int ProcessData(const void* data, uint64_t size);
  // A file at path, with blocks of type 0 or 2 (LZ4) of blockSize uncompressed bytes when recompressed.
  bool SetOutput(const char* path, CompressionType type, uint32_t blockSize);
  // After the last byte was fed: completes the output and gives the CRC-32 of the archive's
  // uncompressed data.
  bool Finish(uint32_t* crc);

  // The directory once known, else null.
  const dynamic_array<ArchiveNode>* GetDirectory() const;
  uint64_t GetArchiveSize() const;
  uint64_t GetRequiredOutputSize() const;
  float GetProgress() const;
  void SetPriority(ThreadPriority priority);

 private:
  static void* WorkerMain(void* self);
  void RunWorker();
  void StopWorker();
  int Process();
  int ParseHeader();
  int FindHeaderSize(uint64_t* needed);
  bool DeliverDirectoryIfRead();
  int CheckCopiedBlocks(bool allArrived);
  uint64_t FirstUncheckedStoredByte() const;

  IArchiveStorageConverterListener* m_Listener;
  ArchiveIncomingData* m_Incoming;
  ArchiveStorageReader* m_Reader = nullptr;
  ArchiveIncomingSource* m_Source = nullptr;  // owned by the reader
  std::atomic<bool> m_HeaderParsed{false};
  std::atomic<bool> m_DirectoryDelivered{false};
  std::atomic<bool> m_DirectoryKnown{false};
  uint64_t m_HeaderBytesNeeded = 0;
  bool m_LegacyHeader = false;
  std::atomic<uint64_t> m_Processed{0};
  std::atomic<uint64_t> m_End{0};
  ArchiveOutputFile* m_CopyOutput = nullptr;
  size_t m_CheckedBlocks = 0;     // the copied blocks decoded so far
  uint64_t m_CheckedOffset = 0;   // where the first block not yet decoded starts in the stream
  uint64_t m_CheckedWithin = 0;   // the bytes of the block being checked that are checked
  uint32_t m_CopyCRC = 0xFFFFFFFFu;  // the running CRC-32 of the copied blocks' data, in order
  dynamic_array<uint8_t> m_CheckedData{kMemFile};
  ArchiveStorageWriter* m_Writer = nullptr;
  dynamic_array<uint8_t> m_Transfer{kMemFile};
  uint32_t m_ReadSize = 0;
  Thread m_Worker;
  bool m_WorkerStarted = false;
  Semaphore m_WakeUp;
  bool m_UseWorker;
  std::atomic<bool> m_WorkerFailed{false};
  bool m_Finishing = false;
};
