// The symbol map "SymbolMap-64" as it lies beside the executable: a record count, then packed records the
// exact address lookup binary-searches in place. A count that promises more records than the file holds
// would send the search past the mapping; the check refuses it before any record is read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzCheck.h"
#include "vm/StackTrace.h"

using travik::vm::StackTrace;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so that a read one byte past the input is a read past the allocation.
  std::vector<uint8_t> copy(data, data + size);
  const void* map = copy.empty() ? nullptr : copy.data();
  const bool usable = StackTrace::CheckSymbolMap(map, size);
  if (usable) {
    int32_t count;
    memcpy(&count, map, sizeof(count));
    FUZZ_CHECK(count >= 1 && 4 + static_cast<uint64_t>(count) * 12 <= size);
  }
  // With no method table every lookup ends empty, but only after searching the records.
  const uintptr_t slide = 0x10000;
  const uintptr_t probes[] = {0, slide - 1, slide, slide + 0x1234, UINTPTR_MAX};
  for (uintptr_t address : probes) FUZZ_CHECK(StackTrace::GetMethodForAddressInMap(map, size, slide, address) == nullptr);
  return 0;
}
