#pragma once
// Writes a current archive ("OrvexFS", format 6): the data it is given is cut into blocks, each block
// stored LZ4-compressed or raw, then the blocks info with the directory and the header are written, and
// the CRC-32 of all uncompressed data comes back.
//
// Calling order: Initialize, then BeginBlock with AddData calls after it (a new BeginBlock ends the
// open block), AddNode for every node at any time, Finalize once. A chunked block cuts the data into
// pieces of the block size, each compressed on its own; a streamed block stores the data as one
// uncompressed stream. After a failure the writer is destroyed; partially written files stay behind.
// One thread at a time.
#include <cstdint>
#include <map>

#include "Runtime/Files/Archives/ArchiveFormat.h"
#include "Runtime/Files/Archives/Compression.h"
#include "Runtime/Foundation/Base/NonCopyable.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/LabelledStlAllocator.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

class ArchiveOutputFile;

class ArchiveStorageWriter : public NonCopyable {
 public:
  static constexpr uint64_t kMaxBlockSize = 0xFFFFFFFFu;  // block sizes are stored in 32 bits
  static constexpr uint64_t kStreamBufferSize = 131072;
  static constexpr uint64_t kCopyPieceSize = 32768;

  ArchiveStorageWriter();
  ~ArchiveStorageWriter();

  // blocksInfoAtStart: the data go to path + ".tmp" first and are copied behind the blocks info at the
  // end; otherwise the blocks info follows the data. webSignature: the header starts "OrvexWeb".
  bool Initialize(const char* path, bool blocksInfoAtStart, bool webSignature);
  bool BeginBlock(bool streamed, CompressionType type, int level, uint64_t blockSize);
  bool AddData(const void* data, uint64_t size);
  bool EndBlock(bool final);
  // Node ranges address the uncompressed stream and may not overlap; a name is taken once.
  bool AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size);
  bool Finalize(uint32_t* crc);

  const ArchiveHeader& GetHeader() const { return m_Header; }
  const ArchiveBlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
  const dynamic_array<ArchiveNode>& GetNodes() const { return m_Nodes; }

  // Streamed blocks are closed at this many uncompressed bytes; tests lower it to see the split.
  void SetMaxStreamBlockSizeForTests(uint64_t size) { m_MaxStreamBlockSize = size; }

 private:
  bool WriteChunk();
  bool WriteChunkBytes(const uint8_t* data, uint64_t size);
  bool WriteStreamData(const uint8_t* data, uint64_t size, bool final);
  bool WriteStreamPiece(const uint8_t* data, uint64_t size, bool final);
  void CloseStreamBlock();
  void DestroyCompressor();
  bool Report(const char* format, const char* path) const;
  // The first node in directory order whose range meets [offset, offset + size), or null.
  const ArchiveNode* FindOverlap(uint64_t offset, uint64_t size) const;

  EngineString m_Path;
  EngineString m_TargetPath;
  ArchiveOutputFile* m_File = nullptr;
  struct NameLess {
    bool operator()(const EngineString& a, const EngineString& b) const { return a.view() < b.view(); }
  };
  std::map<EngineString, size_t, NameLess, LabelledStlAllocator<std::pair<const EngineString, size_t>, kMemFile>>
      m_NodeNames;
  // Node offsets to directory indices, so that an overlap is found without visiting every node: nodes
  // with bytes never overlap each other, empty nodes are kept apart.
  using OffsetIndex = LabelledStlAllocator<std::pair<const uint64_t, size_t>, kMemFile>;
  std::map<uint64_t, size_t, std::less<uint64_t>, OffsetIndex> m_FilledNodes;
  std::multimap<uint64_t, size_t, std::less<uint64_t>, OffsetIndex> m_EmptyNodes;
  ArchiveHeader m_Header;
  ArchiveBlocksInfo m_BlocksInfo;
  dynamic_array<ArchiveNode> m_Nodes{kMemFile};
  uint64_t m_DataWritten = 0;
  uint32_t m_CRC = 0xFFFFFFFFu;
  int m_Level = 5;
  uint64_t m_BlockSize = 0;
  ICompressor* m_Compressor = nullptr;
  void* m_StreamState = nullptr;
  dynamic_array<uint8_t> m_Chunk{kMemDynamicArray};
  dynamic_array<uint8_t> m_Output{kMemDynamicArray};
  ArchiveBlock m_CurrentBlock;
  bool m_BlockOpen = false;
  bool m_BlocksInfoAtStart = false;
  uint64_t m_MaxStreamBlockSize = kMaxBlockSize;
};

// The stored form of a header and of the blocks info with its directory, as the writer lays them out.
void SerializeArchiveHeader(const ArchiveHeader& header, dynamic_array<uint8_t>& out);
void SerializeArchiveBlocksInfo(const ArchiveBlocksInfo& info, const dynamic_array<ArchiveNode>& nodes,
                                dynamic_array<uint8_t>& out);
