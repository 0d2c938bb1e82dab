/*
 * Names, opens and reads the GI data files and owns the small texture records made from them.
 * MakeGIFileName turns a hash into a relative name, OpenGIFile resolves it against a folder
 * through MakeGIFilePath, and a stream over the opened accessor can then feed ReadGITextureData.
 * The stream keeps one page buffer that Read and Write share, and a failed transfer clears its
 * m_Ok for good. Texture records and their pixels both come from kMemGI and go back through
 * DestroyGITextureData.
 */
#include "Runtime/GI/GIFiles.h"

#include <cstring>

#include "Runtime/Foundation/Base/FormatString.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/PathNameUtility.h"

Geo::GeoGuid GuidFromHash(const Hash128& hash) {
  Geo::GeoGuid guid;
  std::memcpy(&guid.A, hash.bytes, 8);
  std::memcpy(&guid.B, hash.bytes + 8, 8);
  return guid;
}

Hash128 HashFromGuid(const Geo::GeoGuid& guid) {
  Hash128 hash;
  std::memcpy(hash.bytes, &guid.A, 8);
  std::memcpy(hash.bytes + 8, &guid.B, 8);
  return hash;
}

// Goes through the bytes instead of printing A and B as numbers, which on a little-endian machine
// would reverse the byte order within each word.
EngineString GuidToString(const Geo::GeoGuid& guid) { return Hash128ToString(HashFromGuid(guid)); }

// -- the stream ---------------------------------------------------------------------------------------

size_t OrvexGeoStream::Read(void* destination, size_t elementSize, size_t count) {
  const uint64_t length = static_cast<uint64_t>(elementSize) * count;
  if (length == 0) return 0;
  // The position is checked against the buffer's start and length before each subtraction, because
  // these are unsigned and would wrap.
  const auto inBuffer = [&] {
    return m_Position >= m_BufferStart && m_Position - m_BufferStart <= m_BufferLength &&
           length <= m_BufferLength - (m_Position - m_BufferStart);
  };
  if (!inBuffer()) {
    // Only a request that ends within its own page loads the buffer. At position 5000 the page
    // starts at 4096: 100 bytes end at 5100 and are buffered, 4000 bytes end at 9000, past 8192,
    // and are read directly.
    const uint64_t page = m_Position / kPageSize * kPageSize;
    if (page + kPageSize >= m_Position + length) {
      uint64_t read = 0;
      if (!m_Accessor->ReadAt(page, kPageSize, m_Buffer, read)) {
        // The failed read may have overwritten part of the page, so its old contents no longer
        // count as valid.
        m_BufferLength = 0;
        m_Ok = false;
        return 0;
      }
      m_BufferStart = page;
      m_BufferLength = read;
    }
  }
  // Tested again because a page at the end of the file can come back short; such a request falls
  // to the direct read, which reports the shortage.
  if (inBuffer()) {
    std::memcpy(destination, m_Buffer + (m_Position - m_BufferStart), length);
  } else {
    uint64_t read = 0;
    const bool ok = m_Accessor->ReadAt(m_Position, length, destination, read);
    if (!ok || read < length) {
      m_Ok = false;
      // Only whole elements are counted: 10 bytes read at size 4 return 2. The position does not
      // move on this path.
      return static_cast<size_t>(read / elementSize);
    }
  }
  m_Position += length;
  return count;
}

size_t OrvexGeoStream::Write(const void* source, size_t elementSize, size_t count) {
  const uint64_t length = static_cast<uint64_t>(elementSize) * count;
  // The buffer cannot take the data if it starts before the buffer, ends beyond its page size or
  // would leave a gap after the bytes held. The held bytes are then written out and the buffer
  // restarts at the current position, which need not be a multiple of 4096.
  if (m_Position < m_BufferStart || m_Position + length > m_BufferStart + kPageSize ||
      m_Position > m_BufferStart + m_BufferLength) {
    if (m_BufferLength != 0) {
      uint64_t written = 0;
      if (!m_Accessor->WriteAt(m_BufferStart, m_BufferLength, m_Buffer, written) || written != m_BufferLength) {
        m_Ok = false;
        return 0;
      }
      m_BufferLength = 0;
    }
    m_BufferStart = m_Position;
  }
  // After a restart this holds for up to 4096 bytes; a longer block goes straight to the accessor
  // below.
  if (m_BufferStart + kPageSize >= m_Position + length && m_Position <= m_BufferStart + m_BufferLength) {
    std::memcpy(m_Buffer + (m_Position - m_BufferStart), source, length);
    const uint64_t end = m_Position + length - m_BufferStart;
    // Overwriting bytes already held must not shorten the buffer, so the length only grows here.
    if (end > m_BufferLength) m_BufferLength = end;
    m_Position += length;
    return count;
  }
  uint64_t written = 0;
  if (m_Accessor->WriteAt(m_Position, length, source, written) && written == length) {
    m_Position += length;
    return count;
  }
  m_Ok = false;
  return 0;
}

// -- texture data -------------------------------------------------------------------------------------

GITextureData* CreateGITextureData(int32_t width, int32_t height) {
  // An empty size still yields a record, with null pixels; null is returned only when an
  // allocation fails.
  auto* data = NewObjectWithLabel<GITextureData>(kMemGI, __FILE__, __LINE__);
  if (data == nullptr) return nullptr;
  if (width > 0 && height > 0) {
    data->pixels = static_cast<uint8_t*>(
        AllocateWithLabel(static_cast<size_t>(width) * height * 4, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory,
                          __FILE__, __LINE__));
    if (data->pixels == nullptr) {
      DeleteObjectWithLabel(data, kMemGI);
      return nullptr;
    }
    std::memset(data->pixels, 0, static_cast<size_t>(width) * height * 4);
  }
  data->width = width;
  data->height = height;
  return data;
}

void DestroyGITextureData(GITextureData* data) {
  if (data == nullptr) return;
  if (data->pixels != nullptr) FreeWithLabel(data->pixels, kMemGI);
  DeleteObjectWithLabel(data, kMemGI);
}

bool ReadGITextureData(GITextureData& data, Geo::IGeoStream& stream) {
  int32_t width = 0, height = 0;
  if (stream.Read(&width, 4, 1) != 1 || stream.Read(&height, 4, 1) != 1) return false;
  // An empty map counts as success and leaves the record as it was, including pixels it already
  // had.
  if (width <= 0 || height <= 0) return true;
  // The size comes from the file: a chart map is the double-resolution albedo image of one system.
  if (width > 16384 || height > 16384) return false;
  // Widened before multiplying; at the 16384 limit the image takes 1 GiB, which a 32-bit int
  // cannot count in bytes.
  const size_t texels = static_cast<size_t>(width) * height;
  if (data.pixels != nullptr) FreeWithLabel(data.pixels, kMemGI);
  data.pixels = static_cast<uint8_t*>(
      AllocateWithLabel(texels * 4, 16, kMemGI, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
  // The size is cleared before the allocation is checked, so a failure leaves an empty record and
  // not a size without pixels.
  data.width = 0;
  data.height = 0;
  if (data.pixels == nullptr) return false;
  data.width = width;
  data.height = height;
  // On a short read the record keeps its full-size pixels, and the caller still has to release
  // them.
  return stream.Read(data.pixels, 4, texels) == texels;
}

// -- names ----------------------------------------------------------------------------------------------

const char* GetSolverTypeName(int type) {
  static const char* const kNames[] = {"ref", "sse", "nil", "ps3", "nil", "neo"};
  if (type == -1) return "neo";
  if (type >= 0 && type <= 5) return kNames[type];
  return "nil";
}

const char* GetInputWorkspaceSolverName(const Enlighten::InputWorkspace* block) {
  return GetSolverTypeName(Enlighten::GetSolverType(block));
}
const char* GetRadSystemCoreSolverName(const Enlighten::RadSystemCore* block) {
  return GetSolverTypeName(Enlighten::GetSolverType(block));
}
const char* GetRadProbeSetCoreSolverName(const Enlighten::RadProbeSetCore* block) {
  return GetSolverTypeName(Enlighten::GetSolverType(block));
}

EngineString MakeGIFileName(const Hash128& hash, std::string_view extension) {
  const EngineString hex = Hash128ToString(hash);
  EngineString name(hex.c_str(), 2);
  name += "/";
  name += hex;
  name += ".";
  name.append(extension.data(), extension.size());
  return name;
}

EngineString MakeGIFilePath(std::string_view folder, std::string_view name) {
  EngineString path = JoinPath(folder, name);
  // A string view need not end in a zero, while IsAbsolutePath takes a C string, hence the copy.
  const EngineString folderText(folder.data(), folder.size());
  if (GetFileSystem().IsAbsolutePath(folderText.c_str())) return path;
  return GetFileSystem().ToAbsolutePath(path.c_str());
}

bool OpenGIFile(FileAccessor& accessor, std::string_view folder, std::string_view name, bool quiet) {
  if (accessor.OpenPath(MakeGIFilePath(folder, name).c_str(), 0, 3)) return true;
  constexpr std::string_view kArchive = "archive:/";
  if (folder.substr(0, kArchive.size()) == kArchive) {
    // A scene inside an asset bundle keeps its GI files in the bundle's "Lightmaps" folder.
    const EngineString lightmaps = JoinPath(ParentDirectory(ParentDirectory(folder)), "Lightmaps");
    // The same accessor is used for the second attempt, so the first one is closed beforehand.
    accessor.Close();
    if (accessor.OpenPath(MakeGIFilePath(lightmaps, name).c_str(), 0, 3)) return true;
  }
  // Reached only after every location tried has failed; the message gives the relative name
  // without the folders.
  if (!quiet) {
    const EngineString text(name.data(), name.size());
    ORVEX_LOG_ERROR(FormatString("Failed opening GI file: '%s'.\n", text.c_str()).c_str());
  }
  return false;
}
