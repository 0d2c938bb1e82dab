// An assembly's manifest-resources file as the packaging step leaves it beside the metadata: a header of
// entry names and sizes, then the data. A table comes only from a file whose every name and data range
// lies inside it; the target reads each range byte by byte out of an exact-size copy, so any range past
// the end is a read past the allocation.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "icalls/mscorlib/System.Reflection/ManifestResources.h"

using travik::icalls::mscorlib::System::Reflection::ManifestResources;

// Keeps the reads below from being optimised away.
volatile unsigned g_ResourceByteSum = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);
  const uint8_t* bytes = copy.empty() ? nullptr : copy.data();
  std::vector<ManifestResources::Entry> entries;
  const bool read = ManifestResources::ReadTable(bytes, size, &entries);
  if (!read) {
    FUZZ_CHECK(entries.empty());
    return 0;
  }
  uint64_t expectedOffset = 0;
  unsigned sum = 0;
  for (const ManifestResources::Entry& entry : entries) {
    const uint8_t* name = reinterpret_cast<const uint8_t*>(entry.name);
    FUZZ_CHECK(name >= bytes + 8 && name + entry.nameLength <= bytes + size);
    FUZZ_CHECK(entry.dataOffset + entry.dataSize <= size);
    // The data lies back to back after the header, in entry order.
    if (expectedOffset != 0) FUZZ_CHECK(entry.dataOffset == expectedOffset);
    expectedOffset = entry.dataOffset + entry.dataSize;
    for (uint32_t i = 0; i < entry.nameLength; ++i) sum += name[i];
    for (uint64_t i = 0; i < entry.dataSize; ++i) sum += bytes[entry.dataOffset + i];
  }
  g_ResourceByteSum = sum;
  return 0;
}
