#pragma once
// The names by which shader texts and GPU programs name the mesh's vertex channels (0 position, 1
// normal, 2 colour, 3 to 6 texture coordinates 0 to 3, 7 tangent).
#include <string_view>

inline constexpr int kShaderChannelCount = 8;

// The channel of a name, compared after upper-casing (ASCII), or -1 for a name that is none of
// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TEXCOORD2", "TEXCOORD3", "TANGENT".
int GetShaderChannelFromName(std::string_view name);
// The same for a terminated name; a null name is no channel.
inline int GetShaderChannelFromName(const char* name) {
  return name != nullptr ? GetShaderChannelFromName(std::string_view(name)) : -1;
}
