/*
 * Hashes the names pulled in from the .inc list once and serves them by position, so the order of
 * that list must match the BuiltinName values.
 */
#include "Runtime/Animation/Kinemo/BuiltinNames.h"

#include <cassert>
#include <cstring>

#include "Runtime/Foundation/Base/CRC32.h"

namespace kinemo {
namespace {

constexpr const char* kNames[] = {
#define KINEMO_BUILTIN_NAME(name) name,
#include "Runtime/Animation/Kinemo/BuiltinNames.inc"
#undef KINEMO_BUILTIN_NAME
};
// The array takes its length from the list, so adding or dropping a name without updating
// kBuiltinNameCount stops the build.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kBuiltinNameCount);

struct BuiltinNameTable {
  BuiltinNameEntry entries[kBuiltinNameCount];
  BuiltinNameTable() {
    for (uint32_t i = 0; i < kBuiltinNameCount; ++i) {
      const char* name = kNames[i];
      entries[i] = {CRC32End(CRC32Update(CRC32Begin(), name, std::strlen(name))), name};
    }
  }
};

}  // namespace

const BuiltinNameEntry* GetBuiltinNameTable() {
  static const BuiltinNameTable table;
  return table.entries;
}

uint32_t GetBuiltinNameID(uint32_t index) {
  assert(index < kBuiltinNameCount);
  return GetBuiltinNameTable()[index].id;
}

}  // namespace kinemo
