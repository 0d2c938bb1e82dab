#pragma once
// The instance ID the serialization targets give the script of a game class: FNV-1a of its full name
// ("Game.Match.NetWobble"), kept positive and even and above the IDs a run hands out on its own, so that
// stored data names its script the same way in every run (tests/Game/game_field_writer.py computes it too).
#include <cstdint>
#include <string_view>

inline int32_t GameScriptID(std::string_view fullName) {
  uint32_t hash = 2166136261u;
  for (unsigned char c : fullName) hash = (hash ^ c) * 16777619u;
  return static_cast<int32_t>(0x40000000u | (hash & 0x3FFFFFFEu));
}
