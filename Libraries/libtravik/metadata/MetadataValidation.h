#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "TravikCodegen.h"

namespace travik {
namespace metadata {

// The file ships beside the executable and can be damaged, while the runtime reads it in place and
// follows its indexes without checks afterwards. So before anything is read, this checks once that every
// section lies inside the file and every index the runtime follows stays inside its section or generated
// table. False with a message naming the section, the entry and the bad value.
bool ValidateMetadata(const uint8_t* data, size_t size, const TravikCodeRegistration& code,
                      const TravikMetadataRegistration& metadata, std::string* error);

}  // namespace metadata
}  // namespace travik
