#pragma once
// The GI kit's precomputed data blocks and their readers. A block opens with DataBlockTag and its
// version, then a fixed header read in one piece, then sections {u16 type, u16 field, u32 length,
// bytes}. What each header and section holds is written down in README.md; the readers keep the
// sections the mask asks for and step over the others.
#include <cstddef>
#include <cstdint>

#include "Platform/GI/GeoCore.h"

namespace Enlighten {

inline constexpr uint32_t DataBlockTag = 0xAD105174u;
inline constexpr uint32_t kClusterAlbedoWorkspaceMaterialDataVersion = 11;
inline constexpr uint32_t kInputWorkspaceVersion = 16;
inline constexpr uint32_t kRadProbeSetCoreVersion = 29;
inline constexpr uint32_t kRadSystemCoreVersion = 36;
// A kept section longer than this is refused: the length comes from the file.
inline constexpr uint32_t kMaxSectionLength = 64u << 20;

struct DataSection {
  uint16_t type = 0;
  uint16_t field = 0;
  uint32_t length = 0;
  void* data = nullptr;  // kit memory, alignment 16; null when skipped or empty
};

// One input sample: where it lies, which way it faces and the output texel it lights.
struct InputPoint {
  float position[3];
  float normal[3];
  uint16_t x;
  uint16_t y;
  uint32_t reserved;
};
static_assert(sizeof(InputPoint) == 32);

struct InputWorkspace {
  static constexpr size_t kHeaderSize = 16;
  static constexpr int kSectionCount = 5;
  uint8_t header[kHeaderSize];
  DataSection sections[kSectionCount];
};

struct RadSystemCore {
  static constexpr size_t kHeaderSize = 48;
  static constexpr int kSectionCount = 4;
  uint8_t header[kHeaderSize];
  DataSection sections[kSectionCount];
};

struct RadProbeSetCore {
  static constexpr size_t kHeaderSize = 128;
  static constexpr int kSectionCount = 6;
  uint8_t header[kHeaderSize];
  DataSection sections[kSectionCount];
};

struct ClusterAlbedoWorkspaceMaterialData {
  static constexpr size_t kHeaderSize = 16;
  static constexpr int kSectionCount = 3;
  uint8_t header[kHeaderSize];
  DataSection sections[kSectionCount];
};

struct PrecomputedVisibilityData {
  uint32_t length = 0;
  uint8_t* bytes = nullptr;
};

// Readers: a block in kit memory, or null on a wrong tag or version, a failed stream or allocation.
PrecomputedVisibilityData* ReadPrecomputedVisibilityData(Geo::IGeoStream& stream);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream);
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t sectionMask);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t sectionMask);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t sectionMask);
inline constexpr uint32_t kAllSections = 0xFFFFFFFFu;

// Each frees a block's sections and the block (null does nothing).
void FreeInputWorkspace(InputWorkspace* block);
void FreeRadSystemCore(RadSystemCore* block);
void FreeRadProbeSetCore(RadProbeSetCore* block);
void FreeClusterAlbedoWorkspaceMaterialData(ClusterAlbedoWorkspaceMaterialData* block);
void FreePrecomputedVisibilityData(PrecomputedVisibilityData* block);

// Header fields (see README.md).
uint16_t GetSolverType(const InputWorkspace* block);
uint16_t GetSolverType(const RadSystemCore* block);
uint16_t GetSolverType(const RadProbeSetCore* block);
Geo::GeoGuid GetSystemGuid(const RadSystemCore& core);
Geo::GeoGuid GetProbeSetGuid(const RadProbeSetCore& core);
uint32_t GetOutputWidth(const RadSystemCore& core);
uint32_t GetOutputHeight(const RadSystemCore& core);
// Systems with directional output solve output 1 besides output 0.
bool HasDirectionalOutput(const RadSystemCore& core);
uint32_t GetProbeCount(const RadProbeSetCore& core);

// The input samples of a workspace; only whole points inside the points section count.
uint32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
const InputPoint* GetInputPoints(const InputWorkspace& workspace);
// The material of each point and the 32-byte material keys of cluster albedo data.
uint32_t GetMaterialCount(const ClusterAlbedoWorkspaceMaterialData& data);
const uint8_t* GetMaterialKey(const ClusterAlbedoWorkspaceMaterialData& data, uint32_t material);
// The material index of point i, or 0xFFFFFFFF when the data does not name one.
uint32_t GetPointMaterial(const ClusterAlbedoWorkspaceMaterialData& data, uint32_t point);
// The sky visibility of point i in 0..1 (1 when the data does not cover it).
float GetPointVisibility(const PrecomputedVisibilityData* data, uint32_t point);

}  // namespace Enlighten
