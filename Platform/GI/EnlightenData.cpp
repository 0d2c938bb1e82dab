/*
 * Loads precomputed lighting blocks from a stream and answers questions about them. The block
 * readers share ReadBlock, which is driven by a rule table per block type that decides which
 * sections are loaded and which are stepped over; visibility data has a simpler layout and its own
 * reader. Headers stay as raw bytes, and the getters pick fields out of them by offset. A section
 * that was skipped or empty has null data, so the getters that read sections test for that or
 * leave the test to their caller. Whoever receives a block gives it back through the matching Free
 * function.
 */
#include "Platform/GI/EnlightenData.h"

#include <cstring>
#include <new>

namespace Enlighten {
namespace {

// How a section is treated: kept always, skipped always, or kept when the mask has the bit.
constexpr uint32_t kAlways = 0xFFFFFFFFu;
// Zero has no bits in common with a mask, so ReadBlock tests for it by name to step over the
// section whatever the mask.
constexpr uint32_t kSkipped = 0;

template <class T>
T ReadHeaderField(const uint8_t* header, size_t offset) {
  // Copied with memcpy because the header is a plain byte array, which promises no alignment for
  // T.
  T value;
  std::memcpy(&value, header + offset, sizeof(T));
  return value;
}

void FreeSections(DataSection* sections, int count) {
  for (int i = 0; i < count; ++i) {
    GEO_FREE(sections[i].data, "GI data section");
    sections[i].data = nullptr;
  }
}

template <class Block>
void FreeBlock(Block* block, const char* description) {
  // The sections go first, since their pointers live inside the block. ReadBlock also comes here
  // with a half-read block, where sections not reached yet still hold their default null.
  if (block == nullptr) return;
  FreeSections(block->sections, Block::kSectionCount);
  block->~Block();
  GEO_FREE(block, description);
}

// Reads tag, version, header and sections into a new block; null on any failure. With finalCheck the
// stream must still be ok at the end.
template <class Block>
Block* ReadBlock(Geo::IGeoStream& stream, uint32_t version, const uint32_t (&rules)[Block::kSectionCount],
                 uint32_t mask, bool finalCheck, const char* description) {
  uint32_t framing[2] = {0, 0};
  if (stream.Read(framing, 4, 2) != 2 || framing[0] != DataBlockTag || framing[1] != version) return nullptr;
  void* memory = GEO_ALLOC(sizeof(Block), 16, description);
  if (memory == nullptr) return nullptr;
  Block* block = new (memory) Block();
  std::memset(block->header, 0, sizeof(block->header));
  bool ok = stream.Read(block->header, Block::kHeaderSize, 1) == 1;
  for (int i = 0; ok && i < Block::kSectionCount; ++i) {
    DataSection& section = block->sections[i];
    uint16_t head16[2];
    uint32_t length = 0;
    if (stream.Read(head16, 2, 2) != 2 || stream.Read(&length, 4, 1) != 1) {
      ok = false;
      break;
    }
    section.type = head16[0];
    section.field = head16[1];
    section.length = length;
    // kAlways is tested by itself so that such a section is kept even with a mask of 0. With rules
    // {kAlways, 2, 4, 8, 0x10} and mask 6, sections 0, 1 and 2 are kept and 3 and 4 are stepped
    // over.
    const bool keep = rules[i] == kAlways || (rules[i] != kSkipped && (mask & rules[i]) != 0);
    if (!keep) {
      // Type, field and length are already recorded for a skipped section, so a nonzero length
      // does not mean that data is present.
      stream.SetPosition(stream.GetPosition() + length);
      continue;
    }
    if (length == 0) continue;
    if (length > kMaxSectionLength) {
      ok = false;
      break;
    }
    section.data = GEO_ALLOC(length, 16, "GI data section");
    if (section.data == nullptr || stream.Read(section.data, 1, length) != length) ok = false;
  }
  if (ok && finalCheck && !stream.IsOk()) ok = false;
  // One exit for failures frees the sections loaded so far together with the block, so a caller
  // never sees a partial block.
  if (!ok) {
    FreeBlock(block, description);
    return nullptr;
  }
  return block;
}

// One entry per section, in stream order: the mask bit that asks for it, or kAlways or kSkipped.
constexpr uint32_t kInputWorkspaceRules[InputWorkspace::kSectionCount] = {kAlways, 2, 4, 8, 0x10};
constexpr uint32_t kRadSystemCoreRules[RadSystemCore::kSectionCount] = {kAlways, kSkipped, 4, 1};
constexpr uint32_t kRadProbeSetCoreRules[RadProbeSetCore::kSectionCount] = {1, kSkipped, 8, 2, 4, 0x10};
constexpr uint32_t kClusterAlbedoRules[ClusterAlbedoWorkspaceMaterialData::kSectionCount] = {kSkipped, kAlways,
                                                                                              kAlways};

}  // namespace

// This data has no tag or version: a length, then that many bytes. A length of 0 is valid and
// gives an object with null bytes.
PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoStream& stream) {
  uint32_t length = 0;
  if (stream.Read(&length, 4, 1) != 1 || length > kMaxSectionLength) return nullptr;
  void* memory = GEO_ALLOC(sizeof(PrecomputedVisibilityData), 16, "PrecomputedVisibilityData");
  if (memory == nullptr) return nullptr;
  auto* data = new (memory) PrecomputedVisibilityData();
  data->length = length;
  bool ok = true;
  if (length != 0) {
    data->bytes = static_cast<uint8_t*>(GEO_ALLOC(length, 16, "PrecomputedVisibilityData bytes"));
    ok = data->bytes != nullptr && stream.Read(data->bytes, length, 1) == 1;
  }
  if (!ok || !stream.IsOk()) {
    FreePrecomputedVisibilityData(data);
    return nullptr;
  }
  return data;
}

ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream) {
  // There is no caller's mask here: the rules are only kAlways and kSkipped, so the kAlways passed
  // as mask decides nothing. The final stream check is off for this block.
  return ReadBlock<ClusterAlbedoWorkspaceMaterialData>(stream, kClusterAlbedoWorkspaceMaterialDataVersion,
                                                       kClusterAlbedoRules, kAlways, false,
                                                       "ClusterAlbedoWorkspaceMaterialData");
}

InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t sectionMask) {
  return ReadBlock<InputWorkspace>(stream, kInputWorkspaceVersion, kInputWorkspaceRules, sectionMask, true,
                                   "InputWorkspace");
}

RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t sectionMask) {
  return ReadBlock<RadSystemCore>(stream, kRadSystemCoreVersion, kRadSystemCoreRules, sectionMask, true,
                                  "RadSystemCore");
}

RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t sectionMask) {
  return ReadBlock<RadProbeSetCore>(stream, kRadProbeSetCoreVersion, kRadProbeSetCoreRules, sectionMask, true,
                                    "RadProbeSetCore");
}

void FreeInputWorkspace(InputWorkspace* block) { FreeBlock(block, "InputWorkspace"); }
void FreeRadSystemCore(RadSystemCore* block) { FreeBlock(block, "RadSystemCore"); }
void FreeRadProbeSetCore(RadProbeSetCore* block) { FreeBlock(block, "RadProbeSetCore"); }
void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* block) {
  FreeBlock(block, "ClusterAlbedoWorkspaceMaterialData");
}

void FreePrecomputedVisibilityData(PrecomputedVisibilityData* block) {
  if (block == nullptr) return;
  GEO_FREE(block->bytes, "PrecomputedVisibilityData bytes");
  block->~PrecomputedVisibilityData();
  GEO_FREE(block, "PrecomputedVisibilityData");
}

// The same field sits at a different offset in each block type. A null block reads as type 0.
uint16_t GetSolverType(const InputWorkspace* block) {
  return block != nullptr ? ReadHeaderField<uint16_t>(block->header, 4) : 0;
}
uint16_t GetSolverType(const RadSystemCore* block) {
  return block != nullptr ? ReadHeaderField<uint16_t>(block->header, 24) : 0;
}
uint16_t GetSolverType(const RadProbeSetCore* block) {
  return block != nullptr ? ReadHeaderField<uint16_t>(block->header, 20) : 0;
}

Geo::GeoGuid GetSystemGuid(const RadSystemCore& core) {
  return {ReadHeaderField<uint64_t>(core.header, 0), ReadHeaderField<uint64_t>(core.header, 8)};
}
Geo::GeoGuid GetProbeSetGuid(const RadProbeSetCore& core) {
  return {ReadHeaderField<uint64_t>(core.header, 0), ReadHeaderField<uint64_t>(core.header, 8)};
}
uint32_t GetOutputWidth(const RadSystemCore& core) { return ReadHeaderField<uint32_t>(core.header, 16); }
uint32_t GetOutputHeight(const RadSystemCore& core) { return ReadHeaderField<uint32_t>(core.header, 20); }
// Bit 0 of the 16-bit flags at offset 26; AllocateSystem turns it into a second output.
bool HasDirectionalOutput(const RadSystemCore& core) { return (ReadHeaderField<uint16_t>(core.header, 26) & 1) != 0; }
uint32_t GetProbeCount(const RadProbeSetCore& core) { return ReadHeaderField<uint32_t>(core.header, 16); }

uint32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace) {
  if (workspace == nullptr || workspace->sections[0].data == nullptr) return 0;
  // The division drops a partial point at the end: 100 bytes hold 3 points of 32.
  return workspace->sections[0].length / static_cast<uint32_t>(sizeof(InputPoint));
}

const InputPoint* GetInputPoints(const InputWorkspace& workspace) {
  return static_cast<const InputPoint*>(workspace.sections[0].data);
}

// Takes the smaller of the declared count and the 32-byte keys really loaded, so an index below it
// can be used on the key section. Declared 10 with 256 bytes of keys gives 8.
uint32_t GetMaterialCount(const ClusterAlbedoWorkspaceMaterialData& data) {
  const uint32_t declared = ReadHeaderField<uint32_t>(data.header, 0);
  const uint32_t held = data.sections[1].data != nullptr ? data.sections[1].length / 32 : 0;
  return declared < held ? declared : held;
}

const uint8_t* GetMaterialKey(const ClusterAlbedoWorkspaceMaterialData& data, uint32_t material) {
  if (material >= GetMaterialCount(data)) return nullptr;
  return static_cast<const uint8_t*>(data.sections[1].data) + static_cast<size_t>(material) * 32;
}

uint32_t GetPointMaterial(const ClusterAlbedoWorkspaceMaterialData& data, uint32_t point) {
  const DataSection& s = data.sections[2];
  if (s.data == nullptr || point >= s.length / 4) return 0xFFFFFFFFu;
  uint32_t material;
  std::memcpy(&material, static_cast<const uint8_t*>(s.data) + static_cast<size_t>(point) * 4, 4);
  // The stored index comes from the data, so one beyond the known materials is turned into the
  // same "none" value as a point out of range.
  return material < GetMaterialCount(data) ? material : 0xFFFFFFFFu;
}

float GetPointVisibility(const PrecomputedVisibilityData* data, uint32_t point) {
  if (data == nullptr || data->bytes == nullptr || point >= data->length) return 1.0f;
  // One byte per point: 51 gives 0.2 and 255 gives 1.
  return static_cast<float>(data->bytes[point]) / 255.0f;
}

}  // namespace Enlighten
