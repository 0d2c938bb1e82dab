// Procedural-material cache files as the cache reader takes them: a file is refused unless its signature,
// its length (compressed size + 20) and its LZ4 block agree, and an accepted one holds exactly its stated
// number of decompressed bytes, enough for every level its header states.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "FuzzCheck.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterialCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CachedTextureData read;
  if (!ProceduralMaterialCache::ReadTextureBytes(data, size, &read)) return 0;
  FUZZ_CHECK(read.pixels != nullptr);
  FUZZ_CHECK(size >= ProceduralMaterialCache::kHeaderSize);
  uint32_t stated;
  std::memcpy(&stated, data + 16, 4);
  FUZZ_CHECK(stated != 0);
  FUZZ_CHECK(ProceduralMaterialCache::CoversItsLevels(read, stated));
  // Every stated byte was written by the decoder: touching them all lets the sanitizer see an overrun.
  uint32_t sum = 0;
  for (uint32_t i = 0; i < stated; ++i) sum += read.pixels[i];
  (void)sum;
  ProceduralMaterialCache::FreePixels(read.pixels);
  return 0;
}
