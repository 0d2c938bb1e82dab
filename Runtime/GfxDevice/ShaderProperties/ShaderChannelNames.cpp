/*
 * Finds a vertex channel's number by searching a fixed table of upper-case names.
 */
#include "Runtime/GfxDevice/ShaderProperties/ShaderChannelNames.h"

namespace {
// The position is the returned channel number, so the order must not change.
constexpr std::string_view kShaderChannelNames[kShaderChannelCount] = {
    "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT"};
}  // namespace

int GetShaderChannelFromName(std::string_view name) {
  for (int channel = 0; channel < kShaderChannelCount; ++channel) {
    const std::string_view candidate = kShaderChannelNames[channel];
    // Without this, TEXCOORD1 would match TEXCOORD, the earlier entry.
    if (candidate.size() != name.size()) continue;
    bool equal = true;
    for (size_t i = 0; i < name.size() && equal; ++i) {
      const char c = name[i];
      equal = (c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c) == candidate[i];
    }
    if (equal) return channel;
  }
  return -1;
}
