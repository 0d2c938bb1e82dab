#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TravikRecords.h"

namespace travik {
namespace vm {

// Managed frames found by walking the native stack: each return address is mapped back to the method
// whose generated code holds it, exactly through the optional symbol map "SymbolMap-64" (function starts
// and lengths as linked), else exactly through the function start the unwinding tables give for the
// frame, else approximately through the sorted method address table alone.
class StackTrace {
 public:
  struct MethodAddress {
    uint64_t address;
    int32_t methodDefinitionIndex;
  };
  typedef std::vector<const MethodInfo*> Frames;

  // Replaces any earlier table; metadata start-up calls it once, before managed code runs.
  static void BuildMethodAddressTable(const MethodAddress* entries, size_t count);
  static void FreeMethodAddressTable();
  static const MethodInfo* GetMethodForAddress(uintptr_t address);
  // A frame of the native walk: its return address minus one and the start of the function holding it
  // (0 when the unwinding tables do not know it). Without a symbol map a known start decides alone.
  static const MethodInfo* GetMethodForFrame(uintptr_t address, uintptr_t functionStart);
  // The method whose code starts exactly at `start`, or null.
  static const MethodInfo* GetMethodForFunctionStart(uintptr_t start);
  // Whether lookups go through a loaded symbol map (tried on the first call).
  static bool UsesSymbolMap();

  static void InitializeForCurrentThread();
  static void CleanupForCurrentThread();
  // The calling thread's frame list, outermost call first, refilled by each call (capacity kept).
  static const Frames& GetCurrentFrames();

  // A symbol map as "SymbolMap-64" holds it: a signed 32-bit count, then packed 12-byte records of a
  // 64-bit start and a 32-bit length, little-endian. False when the size does not match the count or the
  // count is below 1; the map is then not used.
  static bool CheckSymbolMap(const void* data, size_t size);
  // The two lookups GetMethodForAddress chooses between: through the given map (null when it does not
  // pass CheckSymbolMap) and through the table alone.
  static const MethodInfo* GetMethodForAddressInMap(const void* map, size_t size, intptr_t slide, uintptr_t address);
  static const MethodInfo* GetMethodForAddressApproximate(uintptr_t address);
};

}  // namespace vm
}  // namespace travik
