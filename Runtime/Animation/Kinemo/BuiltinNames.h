#pragma once
// The runtime's fixed table of built-in value names with their IDs (the CRC-32 of each name), read by
// index: the clip binding looks up the gravity weight curve and the transform attributes through it.
#include <cstdint>

namespace kinemo {

struct BuiltinNameEntry {
  uint32_t id;
  const char* name;
};

enum BuiltinName : uint32_t {
  kGravityWeightName = 43,
  kPositionXName = 92,
  kQuaternionXName = 95,
  kScaleXName = 99,
  kScaleZName = 101,
  kBuiltinNameCount = 103,
};

// Built on the first call (a second caller waits for it), never changed afterwards.
const BuiltinNameEntry* GetBuiltinNameTable();
uint32_t GetBuiltinNameID(uint32_t index);

}  // namespace kinemo
