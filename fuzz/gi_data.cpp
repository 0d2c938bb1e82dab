// GI data files as the engine reads them: the first byte picks the reader, the rest is the file, read
// through OrvexGeoStream over the memory file system. Every reader either refuses the bytes or returns a
// block whose kept sections hold exactly the lengths they state; the stream returns the same bytes as a
// plain copy of the file whatever the sizes and positions of the reads.
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "Platform/GI/EnlightenData.h"
#include "Runtime/Foundation/Files/FileEntry.h"
#include "Runtime/Foundation/Files/FileSystem.h"
#include "Runtime/Foundation/Files/PathFunctions.h"
#include "Runtime/GI/GIFiles.h"

namespace {

constexpr const char* kPath = "mem:/gi/fuzz.bin";

template <class Block>
void TouchSections(const Block* block) {
  if (block == nullptr) return;
  uint32_t sum = 0;
  for (const Enlighten::DataSection& s : block->sections) {
    if (s.data == nullptr) continue;
    FUZZ_CHECK(s.length <= Enlighten::kMaxSectionLength);
    for (uint32_t i = 0; i < s.length; ++i) sum += static_cast<const uint8_t*>(s.data)[i];
  }
  (void)sum;
}

void ReadWith(uint8_t reader, Geo::IGeoStream& stream) {
  using namespace Enlighten;
  switch (reader % 8) {
    case 0:
      if (auto* v = ReadPrecomputedVisibilityData(stream)) {
        for (uint32_t i = 0; i < v->length; ++i) (void)GetPointVisibility(v, i);
        FreePrecomputedVisibilityData(v);
      }
      break;
    case 1:
      if (auto* c = ReadClusterAlbedoWorkspaceMaterialData(stream)) {
        TouchSections(c);
        for (uint32_t m = 0; m < GetMaterialCount(*c); ++m) FUZZ_CHECK(GetMaterialKey(*c, m) != nullptr);
        for (uint32_t p = 0; p < 64; ++p) {
          const uint32_t material = GetPointMaterial(*c, p);
          FUZZ_CHECK(material == 0xFFFFFFFFu || material < GetMaterialCount(*c));
        }
        FreeClusterAlbedoWorkspaceMaterialData(c);
      }
      break;
    case 2:
      if (auto* w = ReadInputWorkspace(stream, kAllSections)) {
        TouchSections(w);
        const uint32_t n = GetNumberOfPointsInInputWorkspace(w);
        FUZZ_CHECK(static_cast<uint64_t>(n) * sizeof(InputPoint) <= w->sections[0].length);
        (void)GetInputWorkspaceSolverName(w);
        FreeInputWorkspace(w);
      }
      break;
    case 3:
      if (auto* r = ReadRadSystemCore(stream, 4)) {
        TouchSections(r);
        FUZZ_CHECK(r->sections[1].data == nullptr);
        FreeRadSystemCore(r);
      }
      break;
    case 4:
      if (auto* p = ReadRadProbeSetCore(stream, kAllSections)) {
        TouchSections(p);
        FUZZ_CHECK(p->sections[1].data == nullptr);
        FreeRadProbeSetCore(p);
      }
      break;
    case 5:
      if (auto* t = Geo::GeoRGBXTexture::Create()) {
        if (t->Read(stream, -1)) {
          const size_t n = static_cast<size_t>(t->GetWidth()) * t->GetHeight() * 4;
          uint32_t sum = 0;
          for (size_t i = 0; i < n; ++i) sum += t->GetPixels()[i];
          (void)sum;
        }
        t->Release();
      }
      break;
    case 6:
      if (GITextureData* d = CreateGITextureData(0, 0)) {
        if (ReadGITextureData(*d, stream) && d->pixels != nullptr) {
          FUZZ_CHECK(d->width > 0 && d->height > 0);
          uint32_t sum = 0;
          for (size_t i = 0; i < static_cast<size_t>(d->width) * d->height * 4; ++i) sum += d->pixels[i];
          (void)sum;
        }
        DestroyGITextureData(d);
      }
      break;
    default: {
      // Reads of sizes taken from the file itself, at positions it names, against a plain copy.
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static bool mounted = (GetFileSystem().AcquireMemoryFileSystem(), true);
  (void)mounted;
  const uint8_t reader = data[0];
  const uint8_t kNothing = 0;
  FUZZ_CHECK(WriteBytesToFile(size > 1 ? data + 1 : &kNothing, size - 1, kPath));
  const uint8_t* file = data + 1;
  const size_t fileSize = size - 1;

  FileAccessor accessor;
  FUZZ_CHECK(accessor.OpenPath(kPath, 0, 3));
  OrvexGeoStream stream(accessor);
  if (reader % 8 != 7) {
    ReadWith(reader, stream);
  } else {
    // The file names its own reads: {u16 length, u16 position step} pairs from its start.
    uint64_t position = 0;
    std::vector<uint8_t> got;
    for (size_t i = 0; i + 4 <= fileSize && i < 256; i += 4) {
      uint16_t length, step;
      std::memcpy(&length, file + i, 2);
      std::memcpy(&step, file + i + 2, 2);
      position = (position + step) % (fileSize + 16);
      stream.SetPosition(position);
      got.assign(length, 0xEE);
      const size_t read = stream.Read(got.data(), 1, length);
      if (length == 0) {
        FUZZ_CHECK(read == 0);
        continue;
      }
      if (position + length <= fileSize) {
        FUZZ_CHECK(read == length);
        FUZZ_CHECK(std::memcmp(got.data(), file + position, length) == 0);
        FUZZ_CHECK(stream.GetPosition() == position + length);
      } else {
        FUZZ_CHECK(read < length);
        FUZZ_CHECK(!stream.IsOk());
        break;
      }
    }
  }
  accessor.Close();
  return 0;
}
