#pragma once
// Shader keywords: a process-wide table that gives every keyword name a bit number below 128, and the
// 128-bit set those bits live in. GPU program data read from shaders registers the names it carries;
// the shader system keeps using the same table, so the bits mean the same everywhere.
#include <cstdint>
#include <string_view>

inline constexpr int kMaxShaderKeywords = 128;

struct ShaderKeywordSet {
  uint64_t words[2] = {0, 0};

  void Enable(int index) { words[index / 64] |= uint64_t{1} << (index % 64); }
  void Disable(int index) { words[index / 64] &= ~(uint64_t{1} << (index % 64)); }
  bool IsEnabled(int index) const { return (words[index / 64] >> (index % 64)) & 1; }
  int Count() const { return __builtin_popcountll(words[0]) + __builtin_popcountll(words[1]); }
  bool operator==(const ShaderKeywordSet&) const = default;
};

// The index of name, registering it when new. Once 128 names exist a new name is not registered: the
// limit is reported once per distinct text and 127 comes back. Names are compared byte by byte.
int GetShaderKeywordIndex(std::string_view name);
// The name registered under index, or "" when none has it.
const char* GetShaderKeywordName(int index);
// Forgets every registered name (shader-system shut-down, and tests).
void ClearShaderKeywords();
