#pragma once
// What the metadata cache's files share: the registered tables, the mapped file and the per-index record
// caches. Only the metadata cache's own sources include this.
#include <cstdint>
#include <cstring>

#include "TravikCodegen.h"
#include "metadata/MetadataFileFormat.h"

namespace travik {
namespace vm {
namespace metadata_cache {

struct State {
  const TravikCodeRegistration* code = nullptr;
  const TravikMetadataRegistration* metadata = nullptr;
  const TravikCodeGenOptions* options = nullptr;
  const uint8_t* file = nullptr;
  size_t fileSize = 0;

  TravikClass** classesByTypeIndex = nullptr;
  TravikClass** classesByDefinition = nullptr;
  // Indexed by generic-parameter index: the records are in the mapped file, so a later mapping may reuse
  // their addresses and the classes must go with the mapping.
  TravikClass** genericParameterClasses = nullptr;
  const MethodInfo** methodsByDefinition = nullptr;
  TravikString** stringLiterals = nullptr;
  TravikImage* images = nullptr;
  uint32_t imageCount = 0;
};

extern State g_State;

// Frees the per-list attribute tables, for the cache's shutdown; the lists themselves are dropped
// (MetadataAttributes.cpp).
void ForgetAttributeCaches();

// Registers the generated instantiation lists with the interned set (MetadataGenerics.cpp).
void InternInstantiations(const TravikGenericInst* const* list, uint32_t count);

template <typename T>
inline T* Load(T* const* slot) {
  return __atomic_load_n(slot, __ATOMIC_ACQUIRE);
}

// Lock-free fills store only into an empty slot: a racing second value is dropped, so every reader of
// a slot sees one value for the life of the process.
template <typename T>
inline T* Publish(T** slot, T* value) {
  T* expected = nullptr;
  if (__atomic_compare_exchange_n(slot, &expected, value, false, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) return value;
  return expected;
}

inline uint32_t SectionOffset(uint32_t slot) {
  uint32_t offset;
  memcpy(&offset, g_State.file + slot, sizeof(offset));
  return offset;
}

inline uint32_t SectionSize(uint32_t slot) {
  uint32_t size;
  memcpy(&size, g_State.file + slot + 4, sizeof(size));
  return size;
}

template <typename T>
inline const T* Section(uint32_t slot) {
  return reinterpret_cast<const T*>(g_State.file + SectionOffset(slot));
}

template <typename T>
inline uint32_t SectionCount(uint32_t slot) {
  return SectionSize(slot) / sizeof(T);
}

}  // namespace metadata_cache
}  // namespace vm
}  // namespace travik
