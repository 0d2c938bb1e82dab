#pragma once
#include <cstdint>
#include <vector>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Sequential layout with natural alignment: the rule metagen lays out mirror structs by, applied at run
// time to generic instances, which have no generated layout.
class FieldLayout {
 public:
  struct SizeAndAlignment {
    uint32_t size;
    uint32_t alignment;
  };
  struct Result {
    std::vector<uint32_t> offsets;
    uint32_t instanceSize;
    uint32_t actualSize;
    uint32_t minimumAlignment;
  };
  static SizeAndAlignment GetTypeSizeAndAlignment(const TravikType* type);
  static Result LayoutFields(uint32_t actualSize, uint32_t alignment, const std::vector<const TravikType*>& types);
};

}  // namespace vm
}  // namespace travik
