#pragma once
// An assembly's manifest resources, read from "<data folder>/Resources/<assembly>-resources.dat": a 32-bit
// header size (bytes after that field), a 32-bit count, then per resource a 32-bit data size, a 32-bit name
// length and the name's bytes; the resources' data follows the header back to back, in entry order. All
// numbers little-endian. The file comes from the build's packaging step, so it is checked like any
// outside input: a table is made only when every name and every data range lies inside the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "metadata/MetadataFileFormat.h"

namespace travik {
namespace icalls {
namespace mscorlib {
namespace System {
namespace Reflection {

class ManifestResources {
 public:
  struct Entry {
    const char* name;  // inside the file's bytes, not terminated
    uint32_t nameLength;
    uint64_t dataOffset;  // from the start of the file
    uint32_t dataSize;
  };

  // The entries of a whole file's bytes; false (and no entries) when the header, a name or a data range
  // reaches past the end.
  static bool ReadTable(const uint8_t* bytes, size_t size, std::vector<Entry>* entries);

  // The first resource of the assembly whose name equals `name` byte for byte: its data's address (the
  // same on every request) and size. Null when the assembly has no readable resources file or no such
  // resource. The file is mapped on first use and stays mapped until the runtime shuts down.
  static const uint8_t* Find(const TravikAssemblyDefinition* assembly, const std::string& name, uint32_t* size);

  static std::string FilePath(const TravikAssemblyDefinition* assembly);
};

}  // namespace Reflection
}  // namespace System
}  // namespace mscorlib
}  // namespace icalls
}  // namespace travik
