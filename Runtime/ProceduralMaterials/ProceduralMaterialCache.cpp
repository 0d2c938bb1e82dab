/*
 * Keeps generated texture pixels on disk, one LZ4-compressed file per output, in a folder named
 * after the material's hash inside the current cache. ReadAll loads what it can into the computed
 * outputs and notes the package UIDs it found. WriteAll takes that same set and stores the
 * remaining outputs, so it belongs after ReadAll. Both keep the folder's info file in step with
 * the usable files and delete the folder once no path is left. Pixel buffers come from
 * AllocatePixels, and whoever holds the computed outputs owns them.
 */
#include "Runtime/ProceduralMaterials/ProceduralMaterialCache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Runtime/Files/Archives/CompressionLz4.h"
#include "Runtime/Files/AssetBundles/AssetCache.h"
#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Files/FileOperations.h"
#include "Runtime/Foundation/Files/LocalFileSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"

namespace ProceduralMaterialCache {
namespace {

// Builds the number byte by byte, lowest first, so neither the alignment of p nor the byte order
// of the machine matters. PutU32 is its inverse: 0x01020304 is stored as 04 03 02 01.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool UsesCache(const ProceduralMaterialData& block) {
  return block.m_LoadingBehavior == 4 || block.m_LoadingBehavior == 5;
}

void RemovePath(std::vector<EngineString>& list, const EngineString& path) {
  list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

// The pixels of a decompressed file never exceed what the largest texture the kit makes can hold.
constexpr uint32_t kMaxUncompressedBytes = 1u << 28;

}  // namespace

// Tells whether the given number of bytes is enough for the levels the data claims. A mipCount of
// 0 stands for the full chain, and a count above it is refused. A 4x4 RGBA32 texture has 3 levels
// of 64, 16 and 4 bytes, so it needs 84.
bool CoversItsLevels(const CachedTextureData& data, uint64_t bytes) {
  if (data.width == 0 || data.height == 0) return false;
  int textureFormat = kTexFormatRGBA32;
  KitFormatToTextureFormat(data.kitFormat, &textureFormat);
  const int full = CalculateMipMapCount3D(data.width, data.height, 1);
  if (data.mipCount > full) return false;
  const int mips = data.mipCount != 0 ? data.mipCount : full;
  return static_cast<uint64_t>(CalculateImageMipMapsSize(data.width, data.height, textureFormat, mips)) <= bytes;
}

EngineString GetFolderName(const Hash128& hash) {
  EngineString name;
  // Each byte is written in decimal without padding: 10, 0, 255 give "100255". Folders already on
  // disk are found by this name, so another format would leave them unused.
  for (uint8_t b : hash.bytes) name += FormatString("%u", static_cast<unsigned>(b));
  return name;
}

EngineString GetFolder(const ProceduralMaterialData& block) {
  Cache* cache = GetCachingManager().GetCurrentCache();
  // An empty path means there is no current cache; ReadAll and WriteAll test for it and give up.
  if (cache == nullptr) return EngineString();
  return cache->GetFullPath(GetFolderName(block.m_Hash).c_str(), true);
}

EngineString GetFileName(const ProceduralTextureOutput& output) { return FormatString("%u.cache", output.PackageUID()); }

// A request for zero bytes is raised to 16. The buffer must go back through FreePixels, which
// passes the same memory label.
void* AllocatePixels(size_t bytes) { return AllocateWithLabel(bytes == 0 ? 16 : bytes, 16, kMemSubstance, 1, __FILE__, __LINE__); }
void FreePixels(void* pixels) { FreeWithLabel(pixels, kMemSubstance); }

// Reads the layout WriteTexture produces: signature at 0, width at 4, height at 6, the two format
// bytes at 8 and 9, level count at 10, compressed size at 12, uncompressed size at 16, then the
// LZ4 data after the header. On success the caller owns out->pixels; on failure out is untouched
// and nothing stays allocated.
bool ReadTextureBytes(const uint8_t* bytes, size_t size, CachedTextureData* out) {
  // The length is tested first, because the reads that follow touch the header.
  if (size < kHeaderSize || ReadU32(bytes) != kSignature) return false;
  const uint32_t compressed = ReadU32(bytes + 12), uncompressed = ReadU32(bytes + 16);
  // The stated size must match the file exactly, so a cut file fails here. The sum is made in 64
  // bits, as a compressed size near 4 GiB would wrap in 32.
  if (compressed == 0 || uncompressed == 0 || static_cast<uint64_t>(compressed) + kHeaderSize != size) return false;
  // Checked before allocating, so a damaged header cannot ask for more than 268435456 bytes.
  if (uncompressed > kMaxUncompressedBytes) return false;
  CachedTextureData data;
  data.width = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
  data.height = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8));
  data.kitFormat = bytes[8];
  data.formatByte = bytes[9];
  data.mipCount = bytes[10];
  // The texture uploads as many bytes as its stated sides, format and levels take: a file holding fewer
  // would have the device read past its pixels.
  if (!CoversItsLevels(data, uncompressed)) return false;
  auto* pixels = static_cast<uint8_t*>(AllocatePixels(uncompressed));
  if (pixels == nullptr) return false;
  uint64_t inputSize = compressed, outputSize = uncompressed;
  Lz4Decompressor lz4;
  // outputSize goes in as the room available and comes back as the bytes produced. Fewer than
  // stated would leave the end of the buffer unset, so that counts as a failure.
  if (!lz4.Decompress(bytes + kHeaderSize, &inputSize, pixels, &outputSize) || outputSize != uncompressed) {
    FreePixels(pixels);
    return false;
  }
  data.pixels = pixels;
  *out = data;
  return true;
}

bool ReadTexture(const char* path, const ProceduralTextureOutput& output, ComputedOutputs& computed) {
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  std::vector<uint8_t> bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + n);
    // Ends the reading of an oversized file: at most one buffer beyond the limit is held in
    // memory.
    if (bytes.size() > kMaxUncompressedBytes) break;
  }
  const bool readError = std::ferror(file) != 0;
  std::fclose(file);
  CachedTextureData data;
  if (readError || !ReadTextureBytes(bytes.data(), bytes.size(), &data)) return false;
  // Reached once the file has proved good, so a failed read leaves an earlier entry alone. The old
  // pixels are freed before being replaced, as the entry owns them.
  CachedTextureData& entry = computed[output.textureInstanceID];
  if (entry.pixels != nullptr) FreePixels(entry.pixels);
  entry = data;
  return true;
}

bool WriteTexture(const char* path, const ProceduralTextureOutput& output, const CachedTextureData& data) {
  // Opening for reading serves as a test for existence. A file already there is kept for a baked
  // or generated output; in other states it is overwritten.
  std::FILE* existing = std::fopen(path, "rb");
  if (existing != nullptr) {
    std::fclose(existing);
    if (output.state == ProceduralTextureOutput::kStateBaked || output.state == ProceduralTextureOutput::kStateGenerated)
      return true;
  }
  const int mips = data.mipCount != 0 ? data.mipCount : CalculateMipMapCount3D(data.width, data.height, 1);
  int textureFormat = kTexFormatRGBA32;
  KitFormatToTextureFormat(data.kitFormat, &textureFormat);
  const int32_t size = CalculateImageMipMapsSize(data.width, data.height, textureFormat, mips);
  // This empties the file before anything is compressed, so a later failure leaves it empty or
  // incomplete. WriteAll deletes the file when false comes back.
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  bool written = false;
  Lz4Compressor lz4;
  // A negative size would turn into a huge unsigned number here, hence the limit at 0; sizes of 0
  // and below are refused before compressing.
  const uint32_t bound = lz4.GetMaxCompressedSize(static_cast<uint32_t>(std::max(size, 0)));
  // The header and the compressed data share one buffer, so a single fwrite covers both.
  auto* compressed = static_cast<uint8_t*>(AllocateWithLabel(bound + kHeaderSize, 16, kMemTempAlloc, 1, __FILE__, __LINE__));
  if (compressed == nullptr) {
    ORVEX_LOG_ERROR(FormatString("Could not allocate %d bytes for cache data compression", static_cast<int>(bound)).c_str());
  } else {
    uint64_t compressedSize = bound;
    if (size <= 0 || data.pixels == nullptr ||
        !lz4.Compress(data.pixels, static_cast<uint64_t>(size), compressed + kHeaderSize, &compressedSize)) {
      ORVEX_LOG_ERROR("LZ4 compression failure during cache data compression");
    } else {
      Cache* cache = GetCachingManager().GetCurrentCache();
      // Space is requested after compressing, when the real size is known. Without a cache or
      // enough room, written stays false and the file counts as failed.
      if (cache != nullptr && cache->FreeSpace(compressedSize + kHeaderSize)) {
        PutU32(compressed, kSignature);
        compressed[4] = static_cast<uint8_t>(data.width);
        compressed[5] = static_cast<uint8_t>(data.width >> 8);
        compressed[6] = static_cast<uint8_t>(data.height);
        compressed[7] = static_cast<uint8_t>(data.height >> 8);
        compressed[8] = data.kitFormat;
        compressed[9] = data.formatByte;
        compressed[10] = data.mipCount;
        compressed[11] = 0;
        PutU32(compressed + 12, static_cast<uint32_t>(compressedSize));
        PutU32(compressed + 16, static_cast<uint32_t>(size));
        const size_t total = compressedSize + kHeaderSize;
        written = compressedSize != 0 && std::fwrite(compressed, 1, total, file) == total;
        if (!written) ORVEX_LOG_ERROR("Error while writing compressed cache data");
      }
    }
    FreeWithLabel(compressed, kMemTempAlloc);
  }
  // fclose stands first so that it runs after a failed write too. Its result counts because
  // buffered bytes may reach the disk only then.
  written = std::fclose(file) == 0 && written;
  SetHostExcludeFromBackup(path, true);
  return written;
}

// True means that every output with a texture came from the cache. If one of three files is
// damaged, it is deleted and dropped from the list, the other two are in computed and fromCache,
// and the result is false.
bool ReadAll(ProceduralMaterialData& block, std::set<uint32_t>& fromCache, ComputedOutputs& computed) {
  if (!UsesCache(block) || (block.m_Flags & ProceduralMaterialData::kCacheStale) != 0) return false;
  const EngineString folder = GetFolder(block);
  if (folder.empty()) return false;
  int32_t timeStamp = 0;
  std::vector<EngineString> list;
  if (!ReadCacheInfoFile(folder.c_str(), &timeStamp, &list) || list.empty()) return false;
  bool all = true;
  for (const ProceduralTextureOutput& output : block.outputs) {
    // An output without a texture has nothing to load and does not count as a miss.
    if (output.textureInstanceID == 0) continue;
    const EngineString path = folder + "/" + GetFileName(output);
    if (ReadTexture(path.c_str(), output, computed)) {
      fromCache.insert(output.PackageUID());
    } else {
      DeleteFileOrDirectory(path.c_str(), false);
      RemovePath(list, path);
      all = false;
    }
  }
  if (list.empty()) {
    DeleteFileOrDirectory(folder.c_str(), true);
    return false;
  }
  WriteCacheInfoFileNow(folder.c_str(), list);
  if (Cache* cache = GetCachingManager().GetCurrentCache()) cache->TouchEntry(folder.c_str(), std::time(nullptr));
  return all;
}

void WriteAll(ProceduralMaterialData& block, const ComputedOutputs& computed, const std::set<uint32_t>& fromCache) {
  if (!UsesCache(block) ||
      (block.m_Flags & (ProceduralMaterialData::kCacheWritten | ProceduralMaterialData::kCacheStale)) != 0)
    return;
  const EngineString folder = GetFolder(block);
  if (folder.empty()) return;
  int32_t timeStamp = 0;
  std::vector<EngineString> list;
  // The result is not needed: without an info file the list is empty and is built up from the
  // files written below.
  ReadCacheInfoFile(folder.c_str(), &timeStamp, &list);
  for (const auto& [textureID, data] : computed) {
    const auto output = std::find_if(block.outputs.begin(), block.outputs.end(),
                                     [&](const ProceduralTextureOutput& o) { return o.textureInstanceID == textureID; });
    // Outputs that ReadAll loaded are passed over, as their files are already on disk and listed.
    if (output == block.outputs.end() || fromCache.count(output->PackageUID()) != 0) continue;
    const EngineString path = folder + "/" + GetFileName(*output);
    if (WriteTexture(path.c_str(), *output, data)) {
      // The path may be listed from an earlier write; the search keeps it from appearing twice.
      if (std::find(list.begin(), list.end(), path) == list.end()) list.push_back(path);
    } else {
      DeleteFileOrDirectory(path.c_str(), false);
      RemovePath(list, path);
    }
  }
  if (list.empty()) {
    DeleteFileOrDirectory(folder.c_str(), true);
    return;
  }
  WriteCacheInfoFileNow(folder.c_str(), list);
  if (Cache* cache = GetCachingManager().GetCurrentCache()) cache->TouchEntry(folder.c_str(), std::time(nullptr));
  // Turns later calls for this block into no-ops until the flag is cleared. It is set after the
  // info file has been written, and not when the list ended up empty.
  block.m_Flags |= ProceduralMaterialData::kCacheWritten;
}

}  // namespace ProceduralMaterialCache
