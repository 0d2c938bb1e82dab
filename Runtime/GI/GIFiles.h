#pragma once
// The per-system GI data files: their names under a scene's GI folder, the stream the kit reads them
// through, and the small records the engine keeps of them. Main thread only.
#include <cstdint>
#include <string_view>

#include "Platform/GI/EnlightenData.h"
#include "Platform/GI/GeoCore.h"
#include "Runtime/Foundation/Containers/EngineString.h"
#include "Runtime/Foundation/Utilities/Hash128.h"

class FileAccessor;

// The kit's identifier of a hash: its 16 bytes as two little-endian words.
Geo::GeoGuid GuidFromHash(const Hash128& hash);
Hash128 HashFromGuid(const Geo::GeoGuid& guid);
// 32 lower-case hex digits of the 16 bytes in memory order.
EngineString GuidToString(const Geo::GeoGuid& guid);

// A buffered stream over an open accessor (not owned): reads of whole 4096-byte pages are served from
// one page buffer, longer ones go to the accessor directly.
class OrvexGeoStream : public Geo::IGeoStream {
 public:
  static constexpr uint64_t kPageSize = 4096;
  explicit OrvexGeoStream(FileAccessor& accessor) : m_Accessor(&accessor) {}
  ~OrvexGeoStream() override = default;
  size_t Write(const void* source, size_t elementSize, size_t count) override;
  size_t Read(void* destination, size_t elementSize, size_t count) override;
  uint64_t GetPosition() const override { return m_Position; }
  bool SetPosition(uint64_t position) override {
    m_Position = position;
    return true;
  }
  bool IsEof() const override { return m_End; }
  bool IsOk() const override { return m_Ok; }

 private:
  FileAccessor* m_Accessor;
  bool m_Ok = true;
  bool m_End = false;
  uint64_t m_Position = 0;
  uint64_t m_BufferStart = 0;
  uint64_t m_BufferLength = 0;
  uint8_t m_Buffer[kPageSize];
};

// The 4-byte texels of an "ecm" file (chart IDs), rows packed; pixels owned under label GI.
struct GITextureData {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};
GITextureData* CreateGITextureData(int32_t width, int32_t height);
void DestroyGITextureData(GITextureData* data);
// Width and height (4 bytes each), then width x height texels; an empty size reads nothing more.
bool ReadGITextureData(GITextureData& data, Geo::IGeoStream& stream);

// -1 "neo"; 0..5 "ref", "sse", "nil", "ps3", "nil", "neo"; above 5 "nil".
const char* GetSolverTypeName(int type);
const char* GetInputWorkspaceSolverName(const Enlighten::InputWorkspace* block);
const char* GetRadSystemCoreSolverName(const Enlighten::RadSystemCore* block);
const char* GetRadProbeSetCoreSolverName(const Enlighten::RadProbeSetCore* block);

// "ab/ab...32 hex digits.extension".
EngineString MakeGIFileName(const Hash128& hash, std::string_view extension);
EngineString MakeGIFilePath(std::string_view folder, std::string_view name);
// Opens folder/name for reading; a folder inside an archive ("archive:/...") also tries the archive's
// "Lightmaps" folder two levels up. Unless quiet, a failure reports "Failed opening GI file: '%s'.\n".
bool OpenGIFile(FileAccessor& accessor, std::string_view folder, std::string_view name, bool quiet);
