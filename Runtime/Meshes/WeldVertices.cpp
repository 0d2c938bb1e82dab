#include "Runtime/Meshes/WeldVertices.h"

#include <bit>

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace {

constexpr uint32_t kNoVertex = 0xFFFFFFFFu;

uint32_t HashPosition(const Vector3f& p) {
  uint32_t e = std::bit_cast<uint32_t>(p.x) + 11u * std::bit_cast<uint32_t>(p.y) - 17u * std::bit_cast<uint32_t>(p.z);
  // Dropping bit 31 puts a zero of either sign in the same bucket, so signed zeros, which compare
  // equal, merge.
  e &= 0x7FFFFFFFu;
  return e ^ (e >> 12) ^ (e >> 22);
}

}  // namespace

bool WeldVertices(dynamic_array<Vector3f>& vertices, dynamic_array<uint16_t>& indices,
                  dynamic_array<uint16_t>& remap) {
  const size_t n = vertices.size();
  remap.resize_uninitialized(n);
  if (n == 0) return false;

  size_t bucketCount = 1;
  while (bucketCount < n) bucketCount <<= 1;
  // Bucket heads, then one chain link per kept vertex, in one temporary block.
  uint32_t* block = static_cast<uint32_t*>(
      AllocateWithLabel((bucketCount + n) * sizeof(uint32_t), alignof(uint32_t), kMemTempAlloc, 0, __FILE__, __LINE__));
  if (block == nullptr) {
    // Out of memory (already reported): nothing welded.
    for (size_t i = 0; i < n; ++i) remap[i] = static_cast<uint16_t>(i);
    return false;
  }
  uint32_t* heads = block;
  uint32_t* next = block + bucketCount;
  for (size_t b = 0; b < bucketCount; ++b) heads[b] = kNoVertex;

  Vector3f* v = vertices.data();
  size_t written = 0;
  for (size_t i = 0; i < n; ++i) {
    // Read before writing: the kept copy may land on an earlier slot, never a later one.
    const Vector3f p = v[i];
    const uint32_t bucket = HashPosition(p) & static_cast<uint32_t>(bucketCount - 1);
    uint32_t k = heads[bucket];
    while (k != kNoVertex && !(v[k].x == p.x && v[k].y == p.y && v[k].z == p.z)) k = next[k];
    if (k != kNoVertex) {
      remap[i] = static_cast<uint16_t>(k);
      continue;
    }
    remap[i] = static_cast<uint16_t>(written);
    v[written] = p;
    next[written] = heads[bucket];
    heads[bucket] = static_cast<uint32_t>(written);
    ++written;
  }
  FreeWithLabel(block, kMemTempAlloc);

  if (written == n) return false;
  vertices.resize_uninitialized(written);
  for (uint16_t& index : indices) {
    // An index that names no input vertex has no remap entry; it is passed on as it came, as it is
    // when nothing merges.
    if (index < n) index = remap[index];
  }
  return true;
}
