#pragma once
// What the audio filter scripts of the bridge's tests saw: one record per block handed to the recording
// filter, written on whichever thread mixes.
#include <cstdint>
#include <mutex>
#include <vector>

struct TravikArray;

namespace bridge_test {

struct FilterBlock {
  TravikArray* array;
  uint32_t length;
  int32_t channels;
  float first;
};

inline std::mutex g_FilterBlocksMutex;
inline std::vector<FilterBlock> g_FilterBlocks;

inline std::vector<FilterBlock> TakeFilterBlocks() {
  std::lock_guard<std::mutex> lock(g_FilterBlocksMutex);
  std::vector<FilterBlock> blocks;
  blocks.swap(g_FilterBlocks);
  return blocks;
}

}  // namespace bridge_test
