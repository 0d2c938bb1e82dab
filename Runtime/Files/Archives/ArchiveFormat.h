#pragma once
// The archive file format: the records an archive stores and the parsers of its header, blocks info and
// directories. An archive holds named files (nodes) whose bytes form one data stream, cut into blocks that
// are stored raw or compressed. Every integer is unsigned big-endian, every string is 8-bit text ended by
// one zero byte, and fields follow each other without gaps; offsets count from the archive's first byte,
// which may lie anywhere inside a file.
//
// Four kinds share the records:
//   "OrvexFS"       current archive, format versions 0 to 6 (written as 6)
//   "OrvexWeb"      format 6: the current archive under a longer signature (flag 0x100 set);
//                   any other format: legacy streamed archive, one LZMA stream holding a legacy directory
//   "OrvexRaw"      legacy uncompressed archive
//   "OrvexArchive"  legacy container, format 5
//
// Sizes and counts come from downloaded files, so every parser here checks them against the bytes that
// exist and the limits below before it allocates anything by them.
#include <cstddef>
#include <cstdint>

#include "Runtime/Files/Archives/Compression.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

inline constexpr char kArchiveSignatureFS[] = "OrvexFS";
inline constexpr char kArchiveSignatureWeb[] = "OrvexWeb";
inline constexpr char kArchiveSignatureRaw[] = "OrvexRaw";
inline constexpr char kArchiveSignatureContainer[] = "OrvexArchive";

constexpr uint32_t kArchiveNewestFormatVersion = 6;
constexpr uint32_t kArchiveContainerFormatVersion = 5;

// Archive (header) flags.
constexpr uint32_t kArchiveCompressionMask = 0x3F;  // compression type of the blocks info
constexpr uint32_t kArchiveDirectoryInfoPresent = 0x40;
constexpr uint32_t kArchiveBlocksInfoTrailing = 0x80;
constexpr uint32_t kArchiveWebSignature = 0x100;

// Block flags.
constexpr uint16_t kBlockCompressionMask = 0x3F;
constexpr uint16_t kBlockStream = 0x40;

// Node flags.
constexpr uint32_t kNodeDirectory = 1;
constexpr uint32_t kNodeSerializedFile = 4;

// Sane limits for sizes read from a file before anything is allocated by them.
// The blocks info of a real archive is a few kilobytes; this allows millions of nodes.
constexpr uint32_t kArchiveMaxBlocksInfoSize = 64u << 20;
// A block decoded in one piece lives whole in memory; streamed blocks are decoded in bounded windows and
// need no limit.
constexpr uint32_t kArchiveMaxWholeBlockSize = 256u << 20;

struct ArchiveHeader {
  EngineString signature{kArchiveSignatureFS};
  uint32_t formatVersion = kArchiveNewestFormatVersion;
  EngineString versionString{"5.x.x"};
  EngineString engineRevision{"5.3.5z7"};
  uint64_t totalSize = 0;
  uint32_t compressedBlocksInfoSize = 0;
  uint32_t uncompressedBlocksInfoSize = 0;
  uint32_t flags = 0;
};

// 10 bytes on disk, in this order.
struct ArchiveBlock {
  uint32_t uncompressedSize = 0;
  uint32_t compressedSize = 0;
  uint16_t flags = 0;

  CompressionType GetCompressionType() const { return CompressionType(flags & kBlockCompressionMask); }
  bool IsStreamed() const { return (flags & kBlockStream) != 0; }
};
constexpr size_t kArchiveBlockStoredSize = 10;

// 20 bytes and the path on disk, in this order.
struct ArchiveNode {
  uint64_t offset = 0;  // in the uncompressed data stream
  uint64_t size = 0;
  uint32_t flags = 0;
  EngineString path;
};
constexpr size_t kArchiveNodeStoredMinSize = 21;

struct ArchiveBlocksInfo {
  uint8_t hash[16] = {};  // the writer stores zeros; nothing reads it
  dynamic_array<ArchiveBlock> blocks{kMemFile};
};

// The header length of a current archive, from its strings and the web-signature flag.
uint64_t GetArchiveHeaderSize(const ArchiveHeader& header);

// Random access to the bytes an archive is read from (a file, a memory buffer, a download in progress).
class ArchiveByteSource {
 public:
  virtual ~ArchiveByteSource() = default;
  // False when the read failed; a read that ends at the end of the bytes is not a failure.
  virtual bool ReadAt(uint64_t offset, uint64_t size, void* buffer, uint64_t* bytesRead) = 0;
  // The bytes there are now.
  virtual uint64_t GetSize() = 0;
};

// Reads big-endian fields and strings one after the other from a source; once a read runs past the end or
// fails, the cursor stays failed and every further read yields zeros.
class ArchiveSourceCursor {
 public:
  ArchiveSourceCursor(ArchiveByteSource& source, uint64_t position) : m_Source(source), m_Position(position) {}

  uint64_t Position() const { return m_Position; }
  void Seek(uint64_t position) { m_Position = position; }
  bool Failed() const { return m_Failed; }
  // Bytes left in the source from the position.
  uint64_t Remaining();

  bool ReadBytes(void* buffer, uint64_t size);
  uint16_t ReadU16();
  uint32_t ReadU32();
  uint64_t ReadU64();
  // Up to the zero byte, which is consumed; the string can be no longer than the source.
  EngineString ReadString();

 private:
  ArchiveByteSource& m_Source;
  uint64_t m_Position;
  bool m_Failed = false;
};

// Reads the same fields from a buffer in memory.
class ArchiveBufferCursor {
 public:
  ArchiveBufferCursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

  bool Failed() const { return m_Failed; }
  size_t Remaining() const { return m_Failed ? 0 : m_Size - m_Position; }
  size_t Position() const { return m_Position; }

  bool ReadBytes(void* buffer, size_t size);
  uint16_t ReadU16();
  uint32_t ReadU32();
  uint64_t ReadU64();
  EngineString ReadString();

 private:
  const uint8_t* m_Data;
  size_t m_Size;
  size_t m_Position = 0;
  bool m_Failed = false;
};

// Everything the header, blocks info and directory of an archive say.
struct ArchiveLayout {
  ArchiveHeader header;
  ArchiveBlocksInfo blocksInfo;
  dynamic_array<ArchiveNode> nodes{kMemFile};
  uint64_t dataOffset = 0;  // from the archive's first byte
  bool directoryRead = false;
  bool legacyWeb = false;  // legacy "OrvexWeb": one LZMA stream whose directory is known only once decoded
  bool skipLegacySize = false;  // its stored bytes 5 to 12 (the classic stream's length) are skipped
};

// Status of reading a layout: the archive cannot be read (reported by the caller with the path, plus the
// reason in message), or the bytes ended early (not reported: a download may still be arriving).
enum ArchiveReadStatus : int {
  kArchiveReadOK = 0,
  kArchiveReadEndedEarly = 1,
  kArchiveReadInvalid = -1,
};

// Reads the layout of the archive starting at base. On kArchiveReadInvalid, reason holds why when the
// sizes were inconsistent (empty for an unknown signature or version).
ArchiveReadStatus ReadArchiveLayout(ArchiveByteSource& source, uint64_t base, ArchiveLayout& layout,
                                    EngineString& reason);

// Parses blocks info (and the directory when withDirectory) from the uncompressed bytes.
bool ParseArchiveBlocksInfo(const uint8_t* data, size_t size, bool withDirectory, ArchiveBlocksInfo& info,
                            dynamic_array<ArchiveNode>& nodes);

// The directory at the start of a legacy archive's data: true once complete in the bytes given.
bool ParseLegacyDirectory(const uint8_t* data, size_t size, dynamic_array<ArchiveNode>& nodes);

// The most bytes a codec can make of that many stored bytes: sizes above it are corrupt, and are refused
// before anything is allocated by them.
uint64_t GetMaxDecodedSize(CompressionType type, uint64_t storedSize);

// Checks a layout's sizes against each other and the limits above; the reason on failure.
bool ValidateArchiveLayout(const ArchiveLayout& layout, EngineString& reason);

// Whether the bytes from the cursor's position up to the first zero byte are one of the four signatures.
bool IsArchiveFile(ArchiveSourceCursor& cursor);
