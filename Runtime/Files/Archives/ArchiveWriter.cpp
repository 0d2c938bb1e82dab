#include "Runtime/Files/Archives/ArchiveWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "Runtime/Files/Archives/ArchiveOutputFile.h"
#include "Runtime/Foundation/Base/CRC32.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

void PutU16(dynamic_array<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}
void PutU32(dynamic_array<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
void PutU64(dynamic_array<uint8_t>& out, uint64_t value) {
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
void PutString(dynamic_array<uint8_t>& out, const EngineString& text) {
  for (char c : text) out.push_back(static_cast<uint8_t>(c));
  out.push_back(0);
}

ArchiveOutputFile* NewOutputFile() { return NewObjectWithLabel<ArchiveOutputFile>(kMemFile, __FILE__, __LINE__); }

}  // namespace

void SerializeArchiveHeader(const ArchiveHeader& header, dynamic_array<uint8_t>& out) {
  PutString(out, header.signature);
  PutU32(out, header.formatVersion);
  PutString(out, header.versionString);
  PutString(out, header.engineRevision);
  PutU64(out, header.totalSize);
  PutU32(out, header.compressedBlocksInfoSize);
  PutU32(out, header.uncompressedBlocksInfoSize);
  PutU32(out, header.flags);
}

void SerializeArchiveBlocksInfo(const ArchiveBlocksInfo& info, const dynamic_array<ArchiveNode>& nodes,
                                dynamic_array<uint8_t>& out) {
  for (uint8_t byte : info.hash) out.push_back(byte);
  PutU32(out, static_cast<uint32_t>(info.blocks.size()));
  for (const ArchiveBlock& block : info.blocks) {
    PutU32(out, block.uncompressedSize);
    PutU32(out, block.compressedSize);
    PutU16(out, block.flags);
  }
  PutU32(out, static_cast<uint32_t>(nodes.size()));
  for (const ArchiveNode& node : nodes) {
    PutU64(out, node.offset);
    PutU64(out, node.size);
    PutU32(out, node.flags);
    PutString(out, node.path);
  }
}

ArchiveStorageWriter::ArchiveStorageWriter() = default;

ArchiveStorageWriter::~ArchiveStorageWriter() {
  DestroyCompressor();
  DeleteObjectWithLabel(m_File, kMemFile);
}

bool ArchiveStorageWriter::Report(const char* format, const char* path) const {
  ORVEX_LOG_ERROR(FormatString(format, path).c_str());
  return false;
}

void ArchiveStorageWriter::DestroyCompressor() {
  if (m_Compressor != nullptr && m_StreamState != nullptr) m_Compressor->DestroyStreamState(m_StreamState);
  m_StreamState = nullptr;
  DestroyCodec(m_Compressor, kMemFile);
  m_Compressor = nullptr;
}

bool ArchiveStorageWriter::Initialize(const char* path, bool blocksInfoAtStart, bool webSignature) {
  m_Path = path;
  m_NodeNames.clear();
  m_FilledNodes.clear();
  m_EmptyNodes.clear();
  m_BlocksInfo.blocks.clear();
  std::memset(m_BlocksInfo.hash, 0, sizeof(m_BlocksInfo.hash));
  m_Nodes.clear();
  m_DataWritten = 0;
  m_CRC = CRC32Begin();
  m_BlocksInfoAtStart = blocksInfoAtStart;
  if (!blocksInfoAtStart) m_Header.flags |= kArchiveBlocksInfoTrailing;
  if (webSignature) {
    m_Header.signature = kArchiveSignatureWeb;
    m_Header.flags |= kArchiveWebSignature;
  }
  m_TargetPath = m_Path;
  if (blocksInfoAtStart) m_TargetPath += ".tmp";

  DeleteObjectWithLabel(m_File, kMemFile);
  m_File = NewOutputFile();
  if (!m_File->OpenForWriting(m_TargetPath.c_str()))
    return Report("Unable to open archive file for writing: '%s'", m_TargetPath.c_str());
  if (!blocksInfoAtStart) {
    // The header is written last, over the bytes reserved for it here.
    if (!m_File->SetLength(GetArchiveHeaderSize(m_Header)) || !m_File->SeekToEnd())
      return Report("Unable to reserve header in the archive file: '%s'", m_Path.c_str());
  }
  return true;
}

bool ArchiveStorageWriter::BeginBlock(bool streamed, CompressionType type, int level, uint64_t blockSize) {
  if (m_BlockOpen && !EndBlock(true)) return false;

  if (m_Compressor != nullptr) {
    bool keep = m_Compressor->GetCompressionType() == type;
    if (keep && streamed) keep = m_StreamState != nullptr || m_Compressor->CreateStreamState(&m_StreamState);
    if (!keep) DestroyCompressor();
  }
  if (!streamed && (blockSize == 0 || blockSize > kMaxBlockSize)) {
    ORVEX_LOG_ERROR(FormatString("Invalid block size %llu for the archive '%s'",
                                 static_cast<unsigned long long>(blockSize), m_Path.c_str())
                        .c_str());
    return false;
  }
  m_Level = level;
  m_BlockSize = blockSize;
  if (type != kCompressionNone && m_Compressor == nullptr) {
    m_Compressor = CreateCompressor(type, kMemFile);
    if (m_Compressor == nullptr) return false;
  }
  if (streamed && m_Compressor != nullptr && m_StreamState == nullptr &&
      !m_Compressor->CreateStreamState(&m_StreamState))
    return false;
  if (!streamed && m_StreamState != nullptr) {
    m_Compressor->DestroyStreamState(m_StreamState);
    m_StreamState = nullptr;
  }

  m_CurrentBlock = ArchiveBlock();
  m_CurrentBlock.flags = static_cast<uint16_t>((type & kBlockCompressionMask) | (streamed ? kBlockStream : 0));
  m_BlockOpen = true;
  return true;
}

bool ArchiveStorageWriter::AddData(const void* data, uint64_t size) {
  if (!m_BlockOpen) return Report("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
  const uint8_t* bytes = static_cast<const uint8_t*>(data);

  if (m_CurrentBlock.IsStreamed()) {
    if (!m_Chunk.empty()) return Report("Compression buffer must not be used for the streamed block!", m_Path.c_str());
    return WriteStreamData(bytes, size, false);
  }

  while (size > 0) {
    const uint64_t room = m_BlockSize - m_Chunk.size();
    const uint64_t take = size < room ? size : room;
    if (m_Chunk.empty() && take == m_BlockSize) {
      // A whole chunk in the caller's memory is compressed from there.
      if (!WriteChunkBytes(bytes, take)) return false;
    } else {
      const size_t at = m_Chunk.size();
      m_Chunk.resize_uninitialized(at + take);
      std::memcpy(m_Chunk.data() + at, bytes, take);
      if (m_Chunk.size() == m_BlockSize && !WriteChunk()) return false;
    }
    bytes += take;
    size -= take;
  }
  return true;
}

bool ArchiveStorageWriter::WriteChunk() {
  if (m_Chunk.empty()) return true;
  const bool written = WriteChunkBytes(m_Chunk.data(), m_Chunk.size());
  m_Chunk.clear();
  return written;
}

bool ArchiveStorageWriter::WriteChunkBytes(const uint8_t* data, uint64_t size) {
  m_CRC = CRC32Update(m_CRC, data, size);
  const uint8_t* stored = data;
  uint64_t storedSize = size;
  CompressionType type = m_CurrentBlock.GetCompressionType();
  if (m_Compressor != nullptr) {
    // An output no larger than the input: data that does not shrink is stored as it is.
    m_Output.resize_uninitialized(size);
    uint64_t compressedSize = size;
    if (m_Compressor->Compress(data, size, m_Output.data(), &compressedSize) && compressedSize < size) {
      stored = m_Output.data();
      storedSize = compressedSize;
    } else {
      type = kCompressionNone;
    }
  }
  if (m_File->Write(stored, storedSize) != storedSize)
    return Report("Failed to write compressed chunk to the archive '%s'!", m_Path.c_str());
  m_DataWritten += storedSize;
  ArchiveBlock block;
  block.uncompressedSize = static_cast<uint32_t>(size);
  block.compressedSize = static_cast<uint32_t>(storedSize);
  block.flags = static_cast<uint16_t>((m_CurrentBlock.flags & ~kBlockCompressionMask) | type);
  m_BlocksInfo.blocks.push_back(block);
  m_CurrentBlock.uncompressedSize = 0;
  m_CurrentBlock.compressedSize = 0;
  return true;
}

bool ArchiveStorageWriter::WriteStreamData(const uint8_t* data, uint64_t size, bool final) {
  // A stream block's sizes are 32-bit: what goes past the limit starts the next block.
  while (size > 0 && m_CurrentBlock.uncompressedSize + size > m_MaxStreamBlockSize) {
    const uint64_t fits = m_MaxStreamBlockSize - m_CurrentBlock.uncompressedSize;
    if (!WriteStreamPiece(data, fits, true)) return false;
    data += fits;
    size -= fits;
  }
  return WriteStreamPiece(data, size, final);
}

void ArchiveStorageWriter::CloseStreamBlock() {
  if (m_CurrentBlock.uncompressedSize == 0 && m_CurrentBlock.compressedSize == 0) return;
  m_BlocksInfo.blocks.push_back(m_CurrentBlock);
  m_CurrentBlock.uncompressedSize = 0;
  m_CurrentBlock.compressedSize = 0;
}

bool ArchiveStorageWriter::WriteStreamPiece(const uint8_t* data, uint64_t size, bool final) {
  if (size == 0 && !final) return true;
  if (m_Compressor == nullptr) {
    m_CRC = CRC32Update(m_CRC, data, size);
    if (size != 0 && m_File->Write(data, size) != size)
      return Report("Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
    m_CurrentBlock.uncompressedSize += static_cast<uint32_t>(size);
    m_CurrentBlock.compressedSize += static_cast<uint32_t>(size);
    m_DataWritten += size;
  } else {
    m_CRC = CRC32Update(m_CRC, data, size);
    m_Output.resize_uninitialized(kStreamBufferSize);
    uint64_t consumedTotal = 0;
    for (;;) {
      uint64_t consumed = size - consumedTotal;
      uint64_t produced = kStreamBufferSize;
      if (!m_Compressor->CompressStream(m_StreamState, data + consumedTotal, &consumed, m_Output.data(), &produced,
                                        final))
        return Report("Failed to compress stream when creating archive '%s'!", m_Path.c_str());
      if (produced != 0 && m_File->Write(m_Output.data(), produced) != produced)
        return Report("Failed to write compressed stream to the archive '%s'!", m_Path.c_str());
      consumedTotal += consumed;
      m_CurrentBlock.uncompressedSize += static_cast<uint32_t>(consumed);
      m_CurrentBlock.compressedSize += static_cast<uint32_t>(produced);
      m_DataWritten += produced;
      const bool stalled = consumed == 0 && produced == 0;
      if (consumedTotal < size) {
        if (stalled) return Report("Failed to compress stream when creating archive '%s'!", m_Path.c_str());
        continue;
      }
      if (!final || stalled) break;
    }
  }
  if (final) CloseStreamBlock();
  return true;
}

bool ArchiveStorageWriter::EndBlock(bool final) {
  if (!m_BlockOpen) return Report("BeginBlock must be called before adding any data to the archive '%s'!", m_Path.c_str());
  if (!m_CurrentBlock.IsStreamed()) return WriteChunk();
  // Streamed data are never buffered (AddData refuses a filled buffer), so only the close remains.
  return WriteStreamData(nullptr, 0, final);
}

bool ArchiveStorageWriter::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size) {
  const EngineString name(path);
  if (!m_NodeNames.emplace(name, m_Nodes.size()).second) {
    ORVEX_LOG_ERROR(FormatString("Node '%s' already exists in the archive", path).c_str());
    return false;
  }
  if (const ArchiveNode* existing = FindOverlap(offset, size)) {
    ORVEX_LOG_ERROR(
        FormatString("Node '%s' overlaps with existing node '%s' in the archive", path, existing->path.c_str()).c_str());
    return false;
  }
  if (size != 0)
    m_FilledNodes.emplace(offset, m_Nodes.size());
  else
    m_EmptyNodes.emplace(offset, m_Nodes.size());
  ArchiveNode& node = m_Nodes.emplace_back();
  node.offset = offset;
  node.size = size;
  node.flags = flags;
  node.path = name;
  return true;
}

const ArchiveNode* ArchiveStorageWriter::FindOverlap(uint64_t offset, uint64_t size) const {
  // A node meets the range when it starts before the range ends and ends after the range starts.
  const uint64_t end = offset + size;
  size_t first = SIZE_MAX;
  // Nodes with bytes are disjoint: of those starting before the range only the last can reach into it;
  // every one starting inside it meets it.
  auto filled = m_FilledNodes.lower_bound(offset);
  if (filled != m_FilledNodes.begin()) {
    const auto before = std::prev(filled);
    if (m_Nodes[before->second].offset + m_Nodes[before->second].size > offset) first = std::min(first, before->second);
  }
  for (; filled != m_FilledNodes.end() && filled->first < end; ++filled) first = std::min(first, filled->second);
  // An empty node meets the range when it lies strictly inside it.
  for (auto empty = m_EmptyNodes.upper_bound(offset); empty != m_EmptyNodes.end() && empty->first < end; ++empty)
    first = std::min(first, empty->second);
  return first == SIZE_MAX ? nullptr : &m_Nodes[first];
}

bool ArchiveStorageWriter::Finalize(uint32_t* crc) {
  if (m_File == nullptr) return Report("Unable to open archive file for writing: '%s'", m_Path.c_str());
  if (m_BlockOpen && !EndBlock(true))
    return Report("Unable to process final block of to archive file: '%s'", m_Path.c_str());
  const uint64_t headerSize = GetArchiveHeaderSize(m_Header);

  if (m_BlocksInfoAtStart) {
    if (!m_File->Close()) return Report("Failed to close temporary archive file: '%s'", m_Path.c_str());
    DeleteObjectWithLabel(m_File, kMemFile);
    m_File = NewOutputFile();
    if (!m_File->OpenForWriting(m_Path.c_str()))
      return Report("Unable to open final archive file for writing: %s", m_Path.c_str());
    if (!m_File->SetLength(headerSize) || !m_File->SeekToEnd())
      return Report("Unable to reserve header in the archive file: '%s'", m_Path.c_str());
  }

  const uint32_t checksum = CRC32End(m_CRC);

  dynamic_array<uint8_t> info(kMemTempAlloc);
  SerializeArchiveBlocksInfo(m_BlocksInfo, m_Nodes, info);
  const uint8_t* stored = info.data();
  uint64_t storedSize = info.size();
  bool compressed = false;
  dynamic_array<uint8_t> packed(kMemTempAlloc);
  // Only a high-compression codec would be worth it for a few kilobytes; none is built in, so the blocks
  // info is normally stored as it is.
  if (ICompressor* compressor = CreateCompressor(kCompressionLz4HC, kMemTempAlloc)) {
    packed.resize_uninitialized(info.size());
    uint64_t packedSize = info.size();
    if (compressor->Compress(info.data(), info.size(), packed.data(), &packedSize) && packedSize < info.size()) {
      stored = packed.data();
      storedSize = packedSize;
      compressed = true;
    }
    DestroyCodec(compressor, kMemTempAlloc);
  }
  m_Header.flags = (m_Header.flags & ~uint32_t{0x7F}) | kArchiveDirectoryInfoPresent |
                   (compressed ? uint32_t{kCompressionLz4HC} : 0);
  m_Header.compressedBlocksInfoSize = static_cast<uint32_t>(storedSize);
  m_Header.uncompressedBlocksInfoSize = static_cast<uint32_t>(info.size());
  m_Header.totalSize = storedSize + headerSize + m_DataWritten;
  if (m_File->Write(stored, storedSize) != storedSize)
    return Report("Unable to write directory to archive file: '%s'", m_Path.c_str());

  if (m_BlocksInfoAtStart) {
    ArchiveOutputFile temporary;
    if (!temporary.OpenForReading(m_TargetPath.c_str()))
      return Report("Unable to open temporary archive file for reading: '%s'", m_TargetPath.c_str());
    dynamic_array<uint8_t> piece(kMemTempAlloc);
    piece.resize_uninitialized(kCopyPieceSize);
    uint64_t copied = 0;
    for (;;) {
      const uint64_t got = temporary.Read(piece.data(), kCopyPieceSize);
      if (got == 0) break;
      const uint64_t put = m_File->Write(piece.data(), got);
      copied += put;
      if (put != got) break;
    }
    if (copied != m_DataWritten) return Report("Copying data failed when creating archive file: '%s'", m_Path.c_str());
    temporary.Close();
    FileEntry(m_TargetPath.c_str()).Delete(false);
  }

  if (!m_File->SeekTo(0)) return Report("Unable to seek archive file: '%s'", m_Path.c_str());
  dynamic_array<uint8_t> header(kMemTempAlloc);
  SerializeArchiveHeader(m_Header, header);
  if (m_File->Write(header.data(), header.size()) != header.size())
    return Report("Unable to write header to archive file: '%s'", m_Path.c_str());

  const uint64_t expected = m_DataWritten + headerSize + storedSize;
  const uint64_t actual = m_File->Size();
  if (actual != expected) {
    ORVEX_LOG_ERROR(FormatString("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                                 static_cast<unsigned long long>(expected), static_cast<unsigned long long>(actual))
                        .c_str());
    return false;
  }
  if (!m_File->Close()) return Report("Failed to close archive file: '%s'", m_Path.c_str());
  if (crc != nullptr) *crc = checksum;
  return true;
}
