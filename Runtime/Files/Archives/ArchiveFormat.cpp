#include "Runtime/Files/Archives/ArchiveFormat.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "Runtime/Foundation/Base/FormatString.h"

uint64_t GetArchiveHeaderSize(const ArchiveHeader& header) {
  // The web form's longer signature is counted with the pad byte its writer reserves after the flags.
  const uint64_t fixed = (header.flags & kArchiveWebSignature) != 0 ? 36 : 34;
  return fixed + header.versionString.size() + header.engineRevision.size();
}

// ---- cursors -------------------------------------------------------------------------------------------

uint64_t ArchiveSourceCursor::Remaining() {
  const uint64_t size = m_Source.GetSize();
  return m_Failed || m_Position >= size ? 0 : size - m_Position;
}

bool ArchiveSourceCursor::ReadBytes(void* buffer, uint64_t size) {
  if (m_Failed) {
    std::memset(buffer, 0, size);
    return false;
  }
  uint64_t read = 0;
  if (!m_Source.ReadAt(m_Position, size, buffer, &read) || read != size) {
    std::memset(static_cast<uint8_t*>(buffer) + std::min(read, size), 0, size - std::min(read, size));
    m_Failed = true;
    return false;
  }
  m_Position += size;
  return true;
}

uint16_t ArchiveSourceCursor::ReadU16() {
  uint8_t b[2];
  ReadBytes(b, 2);
  return uint16_t(b[0] << 8 | b[1]);
}

uint32_t ArchiveSourceCursor::ReadU32() {
  uint8_t b[4];
  ReadBytes(b, 4);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

uint64_t ArchiveSourceCursor::ReadU64() {
  const uint64_t high = ReadU32();
  return high << 32 | ReadU32();
}

EngineString ArchiveSourceCursor::ReadString() {
  EngineString text;
  char chunk[64];
  while (!m_Failed) {
    uint64_t read = 0;
    if (!m_Source.ReadAt(m_Position, sizeof(chunk), chunk, &read) || read == 0) {
      m_Failed = true;
      break;
    }
    const void* zero = std::memchr(chunk, 0, read);
    const size_t length = zero != nullptr ? size_t(static_cast<const char*>(zero) - chunk) : size_t(read);
    text.append(chunk, length);
    m_Position += length;
    if (zero != nullptr) {
      m_Position += 1;
      break;
    }
  }
  return text;
}

bool ArchiveBufferCursor::ReadBytes(void* buffer, size_t size) {
  if (m_Failed || m_Size - m_Position < size) {
    m_Failed = true;
    std::memset(buffer, 0, size);
    return false;
  }
  std::memcpy(buffer, m_Data + m_Position, size);
  m_Position += size;
  return true;
}

uint16_t ArchiveBufferCursor::ReadU16() {
  uint8_t b[2];
  ReadBytes(b, 2);
  return uint16_t(b[0] << 8 | b[1]);
}

uint32_t ArchiveBufferCursor::ReadU32() {
  uint8_t b[4];
  ReadBytes(b, 4);
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

uint64_t ArchiveBufferCursor::ReadU64() {
  const uint64_t high = ReadU32();
  return high << 32 | ReadU32();
}

EngineString ArchiveBufferCursor::ReadString() {
  if (m_Failed) return EngineString();
  const void* zero = std::memchr(m_Data + m_Position, 0, m_Size - m_Position);
  if (zero == nullptr) {
    m_Failed = true;
    return EngineString();
  }
  const size_t length = size_t(static_cast<const uint8_t*>(zero) - (m_Data + m_Position));
  EngineString text(reinterpret_cast<const char*>(m_Data + m_Position), length);
  m_Position += length + 1;
  return text;
}

// ---- blocks info and directories -----------------------------------------------------------------------

namespace {

bool ReadNodes(ArchiveBufferCursor& cursor, uint32_t count, dynamic_array<ArchiveNode>& nodes) {
  // Every node takes at least its fixed fields and the path's zero byte.
  if (uint64_t(count) * kArchiveNodeStoredMinSize > cursor.Remaining()) return false;
  nodes.clear();
  nodes.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    ArchiveNode node;
    node.offset = cursor.ReadU64();
    node.size = cursor.ReadU64();
    node.flags = cursor.ReadU32();
    node.path = cursor.ReadString();
    if (cursor.Failed()) return false;
    nodes.push_back(std::move(node));
  }
  return true;
}

uint32_t LegacyNodeFlags(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return kNodeSerializedFile;
  const std::string_view extension = name.substr(dot + 1);
  return extension == "assets" || extension == "sharedAssets" ? kNodeSerializedFile : 0;
}

}  // namespace

bool ParseArchiveBlocksInfo(const uint8_t* data, size_t size, bool withDirectory, ArchiveBlocksInfo& info,
                            dynamic_array<ArchiveNode>& nodes) {
  ArchiveBufferCursor cursor(data, size);
  cursor.ReadBytes(info.hash, sizeof(info.hash));
  const uint32_t blockCount = cursor.ReadU32();
  if (cursor.Failed() || uint64_t(blockCount) * kArchiveBlockStoredSize > cursor.Remaining()) return false;
  info.blocks.clear();
  info.blocks.reserve(blockCount);
  for (uint32_t i = 0; i < blockCount; ++i) {
    ArchiveBlock block;
    block.uncompressedSize = cursor.ReadU32();
    block.compressedSize = cursor.ReadU32();
    block.flags = cursor.ReadU16();
    info.blocks.push_back(block);
  }
  nodes.clear();
  if (!withDirectory) return !cursor.Failed();
  const uint32_t nodeCount = cursor.ReadU32();
  return !cursor.Failed() && ReadNodes(cursor, nodeCount, nodes);
}

bool ParseLegacyDirectory(const uint8_t* data, size_t size, dynamic_array<ArchiveNode>& nodes) {
  ArchiveBufferCursor cursor(data, size);
  const uint32_t count = cursor.ReadU32();
  // A path's zero byte, then offset and size.
  if (cursor.Failed() || uint64_t(count) * 9 > cursor.Remaining()) return false;
  dynamic_array<ArchiveNode> parsed(kMemFile);
  parsed.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    ArchiveNode node;
    node.path = cursor.ReadString();
    node.offset = cursor.ReadU32();
    node.size = cursor.ReadU32();
    if (cursor.Failed()) return false;
    node.flags = LegacyNodeFlags(std::string_view(node.path.c_str(), node.path.size()));
    parsed.push_back(std::move(node));
  }
  nodes = std::move(parsed);
  return true;
}

uint64_t GetMaxDecodedSize(CompressionType type, uint64_t storedSize) {
  switch (type) {
    case kCompressionLz4:
    case kCompressionLz4HC:
      // One stored byte of an LZ4 sequence turns into at most 255 bytes of output.
      return (storedSize + 1) * 255;
    case kCompressionLzma:
      // At the coder's most confident, a longest match (273 bytes) costs 14 decisions of about 0.022 bits
      // each: some 7100 bytes per stored byte, which zeros compressed at the strongest preset reach.
      return (storedSize + 16) * 8192;
    default:
      return UINT64_MAX;  // undefined codes fail when decoded
  }
}

bool ValidateArchiveLayout(const ArchiveLayout& layout, EngineString& reason) {
  uint64_t streamSize = 0;
  uint64_t storedSize = 0;
  const dynamic_array<ArchiveBlock>& blocks = layout.blocksInfo.blocks;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const ArchiveBlock& block = blocks[i];
    streamSize += block.uncompressedSize;
    storedSize += block.compressedSize;
    const CompressionType type = block.GetCompressionType();
    const bool copied = type == kCompressionNone || (!block.IsStreamed() && block.compressedSize == block.uncompressedSize);
    if (copied) {
      if (block.uncompressedSize > block.compressedSize) {
        reason = FormatString("block %zu stores %u bytes but claims %u uncompressed bytes", i, block.compressedSize,
                              block.uncompressedSize);
        return false;
      }
      continue;
    }
    if (block.IsStreamed()) continue;  // decoded in bounded windows
    if (block.uncompressedSize > GetMaxDecodedSize(type, block.compressedSize)) {
      reason = FormatString("block %zu claims %u uncompressed bytes from %u stored bytes, more than its codec makes",
                            i, block.uncompressedSize, block.compressedSize);
      return false;
    }
    if (block.uncompressedSize > kArchiveMaxWholeBlockSize) {
      reason = FormatString("block %zu claims %u uncompressed bytes, more than the %u a block may hold", i,
                            block.uncompressedSize, kArchiveMaxWholeBlockSize);
      return false;
    }
  }
  for (size_t i = 0; i < layout.nodes.size(); ++i) {
    const ArchiveNode& node = layout.nodes[i];
    if (node.offset > streamSize || node.size > streamSize - node.offset) {
      reason = FormatString("node '%s' lies outside the %llu bytes of the data stream", node.path.c_str(),
                            static_cast<unsigned long long>(streamSize));
      return false;
    }
  }
  // Current archives state their total size; the data area must fit in it.
  if (!layout.legacyWeb && layout.header.signature != kArchiveSignatureRaw &&
      layout.header.signature != kArchiveSignatureContainer) {
    const ArchiveHeader& header = layout.header;
    uint64_t end = header.totalSize;
    if ((header.flags & kArchiveBlocksInfoTrailing) != 0) end -= header.compressedBlocksInfoSize;
    if (layout.dataOffset > end || storedSize > end - layout.dataOffset) {
      reason = FormatString("its blocks store %llu bytes, more than its total size of %llu bytes holds",
                            static_cast<unsigned long long>(storedSize),
                            static_cast<unsigned long long>(header.totalSize));
      return false;
    }
  }
  return true;
}

// ---- layouts -------------------------------------------------------------------------------------------

namespace {

ArchiveReadStatus ReadCurrentLayout(ArchiveSourceCursor& cursor, uint64_t base, ArchiveLayout& layout,
                                    EngineString& reason) {
  ArchiveHeader& header = layout.header;
  header.formatVersion = cursor.ReadU32();
  header.versionString = cursor.ReadString();
  header.engineRevision = cursor.ReadString();
  header.totalSize = cursor.ReadU64();
  header.compressedBlocksInfoSize = cursor.ReadU32();
  header.uncompressedBlocksInfoSize = cursor.ReadU32();
  header.flags = cursor.ReadU32();
  if (cursor.Failed()) return kArchiveReadEndedEarly;
  if (header.formatVersion > kArchiveNewestFormatVersion) return kArchiveReadInvalid;
  const uint32_t stored = header.compressedBlocksInfoSize;
  const uint32_t size = header.uncompressedBlocksInfoSize;
  if (stored > size) return kArchiveReadInvalid;
  if (size > kArchiveMaxBlocksInfoSize) {
    reason = FormatString("its blocks info claims %u bytes, more than the %u allowed", size, kArchiveMaxBlocksInfoSize);
    return kArchiveReadInvalid;
  }
  const CompressionType blocksInfoType = CompressionType(header.flags & kArchiveCompressionMask);
  if (blocksInfoType != kCompressionNone && size > GetMaxDecodedSize(blocksInfoType, stored)) {
    reason = FormatString("its blocks info claims %u bytes from %u stored bytes, more than its codec makes", size,
                          stored);
    return kArchiveReadInvalid;
  }
  const uint64_t headerSize = GetArchiveHeaderSize(header);
  const bool trailing = (header.flags & kArchiveBlocksInfoTrailing) != 0;
  uint64_t blocksInfoAt = headerSize;
  if (trailing) {
    if (header.totalSize == 0 || header.totalSize < stored) {
      reason = "its blocks info lies at the end but its total size does not say where";
      return kArchiveReadInvalid;
    }
    blocksInfoAt = header.totalSize - stored;
  }
  layout.dataOffset = trailing ? headerSize : headerSize + stored;

  const CompressionType type = CompressionType(header.flags & kArchiveCompressionMask);
  const bool withDirectory = (header.flags & kArchiveDirectoryInfoPresent) != 0;
  cursor.Seek(base + blocksInfoAt);
  if (cursor.Remaining() < stored) return kArchiveReadEndedEarly;
  dynamic_array<uint8_t> storedBytes(kMemTempAlloc);
  storedBytes.resize_uninitialized(stored);
  if (!cursor.ReadBytes(storedBytes.data(), stored)) return kArchiveReadEndedEarly;
  dynamic_array<uint8_t> decoded(kMemTempAlloc);
  const uint8_t* blocksInfo = storedBytes.data();
  size_t blocksInfoSize = stored;
  if (type != kCompressionNone) {
    IDecompressor* decompressor = CreateDecompressor(type, kMemTempAlloc);
    if (decompressor == nullptr) return kArchiveReadInvalid;
    decoded.resize_uninitialized(size);
    uint64_t inputSize = stored;
    uint64_t outputSize = size;
    const bool decodedAll = decompressor->Decompress(storedBytes.data(), &inputSize, decoded.data(), &outputSize) &&
                            outputSize == size;
    DestroyCodec(decompressor, kMemTempAlloc);
    if (!decodedAll) return kArchiveReadEndedEarly;
    blocksInfo = decoded.data();
    blocksInfoSize = size;
  }
  if (!ParseArchiveBlocksInfo(blocksInfo, blocksInfoSize, withDirectory, layout.blocksInfo, layout.nodes))
    return kArchiveReadEndedEarly;
  layout.directoryRead = true;
  return kArchiveReadOK;
}

ArchiveReadStatus ReadLegacyLayout(ArchiveSourceCursor& cursor, uint64_t base, bool web, ArchiveLayout& layout,
                                   EngineString& reason) {
  ArchiveHeader& header = layout.header;
  header.formatVersion = cursor.ReadU32();
  header.versionString = cursor.ReadString();
  header.engineRevision = cursor.ReadString();
  if (header.formatVersion >= 4) cursor.Seek(cursor.Position() + 20);  // hash and checksum
  cursor.ReadU32();
  const uint32_t dataStart = cursor.ReadU32();
  const uint32_t firstLevelCount = cursor.ReadU32();
  const uint32_t levelCount = cursor.ReadU32();
  if (cursor.Failed()) return kArchiveReadEndedEarly;
  if (firstLevelCount > levelCount) return kArchiveReadInvalid;
  if (uint64_t(levelCount) * 8 > cursor.Remaining()) return kArchiveReadEndedEarly;
  uint32_t compressedEnd = 0;
  uint32_t uncompressedEnd = 0;
  if (levelCount > 0) {
    cursor.Seek(cursor.Position() + uint64_t(levelCount - 1) * 8);
    compressedEnd = cursor.ReadU32();
    uncompressedEnd = cursor.ReadU32();
  }
  if (header.formatVersion >= 2) cursor.ReadU32();
  if (header.formatVersion >= 3) cursor.ReadU32();
  if (cursor.Failed()) return kArchiveReadEndedEarly;

  layout.dataOffset = dataStart;
  header.flags = web ? header.flags & ~0x7Fu : kArchiveDirectoryInfoPresent;
  if (levelCount > 0) {
    ArchiveBlock block;
    block.uncompressedSize = uncompressedEnd;
    block.compressedSize = compressedEnd;
    block.flags = uint16_t(kBlockStream | (web ? kCompressionLzma : kCompressionNone));
    layout.blocksInfo.blocks.push_back(block);
  }
  if (web) {
    layout.legacyWeb = true;
    layout.directoryRead = false;
    return kArchiveReadOK;
  }
  // The uncompressed directory lies at the data start; read more of it until it is whole.
  cursor.Seek(base + dataStart);
  const uint64_t available =
      std::min<uint64_t>({uint64_t(uncompressedEnd), uint64_t(kArchiveMaxBlocksInfoSize), cursor.Remaining()});
  dynamic_array<uint8_t> bytes(kMemTempAlloc);
  for (uint64_t want = std::min<uint64_t>(4096, available);; want = std::min(want * 2, available)) {
    bytes.resize_uninitialized(want);
    cursor.Seek(base + dataStart);
    if (!cursor.ReadBytes(bytes.data(), want)) return kArchiveReadEndedEarly;
    if (ParseLegacyDirectory(bytes.data(), want, layout.nodes)) break;
    if (want == available) {
      reason = available < uncompressedEnd ? EngineString() : EngineString("its directory does not fit in its data");
      return available < uncompressedEnd ? kArchiveReadEndedEarly : kArchiveReadInvalid;
    }
  }
  layout.directoryRead = true;
  return kArchiveReadOK;
}

ArchiveReadStatus ReadContainerLayout(ArchiveSourceCursor& cursor, uint64_t base, ArchiveLayout& layout,
                                      EngineString& reason) {
  ArchiveHeader& header = layout.header;
  header.flags = kArchiveDirectoryInfoPresent;
  const uint64_t bodyAt = cursor.ReadU64();
  if (cursor.Failed()) return kArchiveReadEndedEarly;
  cursor.Seek(base + bodyAt);
  header.formatVersion = cursor.ReadU32();
  if (cursor.Failed()) return kArchiveReadEndedEarly;
  if (header.formatVersion != kArchiveContainerFormatVersion) return kArchiveReadInvalid;
  header.versionString = cursor.ReadString();
  header.engineRevision = cursor.ReadString();
  cursor.Seek(cursor.Position() + 24);
  const uint32_t bodyLength = cursor.ReadU32();
  if (cursor.Failed()) return kArchiveReadEndedEarly;
  cursor.Seek(base + bodyAt + bodyLength);
  layout.dataOffset = cursor.ReadU32();
  const uint32_t nodeCount = cursor.ReadU32();
  if (cursor.Failed()) return kArchiveReadEndedEarly;
  if (uint64_t(nodeCount) * kArchiveNodeStoredMinSize > cursor.Remaining()) return kArchiveReadEndedEarly;
  layout.nodes.reserve(nodeCount);
  for (uint32_t i = 0; i < nodeCount; ++i) {
    ArchiveNode node;
    node.offset = cursor.ReadU64();
    node.size = cursor.ReadU64();
    node.flags = cursor.ReadU32();
    node.path = cursor.ReadString();
    if (cursor.Failed()) return kArchiveReadEndedEarly;
    layout.nodes.push_back(std::move(node));
  }
  const uint32_t blockCount = cursor.ReadU32();
  if (cursor.Failed()) return kArchiveReadEndedEarly;
  if (blockCount > 0) {
    const uint64_t entries = uint64_t(blockCount) + 1;
    if (entries * 24 > cursor.Remaining()) return kArchiveReadEndedEarly;
    dynamic_array<uint64_t> uncompressed(kMemTempAlloc);
    uncompressed.resize_uninitialized(entries);
    for (uint64_t i = 0; i < entries; ++i) uncompressed[i] = cursor.ReadU64();
    layout.blocksInfo.blocks.resize_initialized(blockCount);
    uint64_t previousCompressed = 0;
    for (uint64_t i = 0; i < entries; ++i) {
      const uint64_t compressed = cursor.ReadU64();
      const uint32_t type = cursor.ReadU32();
      const uint32_t streamed = cursor.ReadU32();
      if (i > 0) {
        const uint64_t storedSize = compressed - previousCompressed;
        const uint64_t size = uncompressed[i] - uncompressed[i - 1];
        if (compressed < previousCompressed || uncompressed[i] < uncompressed[i - 1] || storedSize > UINT32_MAX ||
            size > UINT32_MAX) {
          reason = FormatString("its block table gives block %llu a negative or oversized range",
                                static_cast<unsigned long long>(i - 1));
          return kArchiveReadInvalid;
        }
        layout.blocksInfo.blocks[i - 1].compressedSize = uint32_t(storedSize);
        layout.blocksInfo.blocks[i - 1].uncompressedSize = uint32_t(size);
      }
      if (i < blockCount)
        layout.blocksInfo.blocks[i].flags = uint16_t((type & kBlockCompressionMask) | ((streamed & 1) ? kBlockStream : 0));
      previousCompressed = compressed;
    }
    if (cursor.Failed()) return kArchiveReadEndedEarly;
  }
  layout.directoryRead = true;
  return kArchiveReadOK;
}

}  // namespace

ArchiveReadStatus ReadArchiveLayout(ArchiveByteSource& source, uint64_t base, ArchiveLayout& layout,
                                    EngineString& reason) {
  reason.clear();
  ArchiveSourceCursor cursor(source, base);
  layout.header.signature = cursor.ReadString();
  if (cursor.Failed()) return kArchiveReadEndedEarly;
  const EngineString& signature = layout.header.signature;
  ArchiveReadStatus status;
  if (signature == kArchiveSignatureFS) {
    status = ReadCurrentLayout(cursor, base, layout, reason);
  } else if (signature == kArchiveSignatureWeb) {
    const uint64_t versionAt = cursor.Position();
    const uint32_t version = cursor.ReadU32();
    if (cursor.Failed()) return kArchiveReadEndedEarly;
    cursor.Seek(versionAt);
    status = version == kArchiveNewestFormatVersion ? ReadCurrentLayout(cursor, base, layout, reason)
                                                     : ReadLegacyLayout(cursor, base, true, layout, reason);
  } else if (signature == kArchiveSignatureRaw) {
    status = ReadLegacyLayout(cursor, base, false, layout, reason);
  } else if (signature == kArchiveSignatureContainer) {
    status = ReadContainerLayout(cursor, base, layout, reason);
  } else {
    return kArchiveReadInvalid;
  }
  if (status != kArchiveReadOK) return status;
  // The legacy stream's classic LZMA header carries an 8-byte length after the properties, which readers
  // skip; the stored size counts without it.
  if (layout.legacyWeb && !layout.blocksInfo.blocks.empty() && layout.blocksInfo.blocks[0].compressedSize >= 9) {
    layout.blocksInfo.blocks[0].compressedSize -= 8;
    layout.skipLegacySize = true;
  }
  return ValidateArchiveLayout(layout, reason) ? kArchiveReadOK : kArchiveReadInvalid;
}

bool IsArchiveFile(ArchiveSourceCursor& cursor) {
  char text[16];
  size_t length = 0;
  for (;;) {
    uint8_t byte;
    if (!cursor.ReadBytes(&byte, 1) || byte == 0) break;
    // No signature is this long; the rest of the text cannot make one.
    if (length == sizeof(text) - 1) return false;
    text[length++] = char(byte);
  }
  const std::string_view read(text, length);
  return read == kArchiveSignatureFS || read == kArchiveSignatureWeb || read == kArchiveSignatureRaw ||
         read == kArchiveSignatureContainer;
}
