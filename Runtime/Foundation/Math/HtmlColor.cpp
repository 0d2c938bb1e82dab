/*
 * Parses a markup colour by its first character: "#" leads to the hex parser, anything else to a
 * linear search of a fixed name table. Either path writes its result only once the text is
 * accepted, so the opaque white set at the start survives a failure.
 */
#include "Runtime/Foundation/Math/HtmlColor.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "Runtime/Foundation/Utilities/StringUtility.h"

namespace {

// Holds no alpha, since a matching name is given alpha 255.
struct NamedColor {
  const char* name;
  uint8_t r, g, b;
};

const NamedColor kNamedColors[] = {
    {"red", 255, 0, 0},        {"cyan", 0, 255, 255},     {"blue", 0, 0, 255},        {"darkblue", 0, 0, 160},
    {"lightblue", 173, 216, 230}, {"purple", 128, 0, 128}, {"yellow", 255, 255, 0},   {"lime", 0, 255, 0},
    {"fuchsia", 255, 0, 255},  {"white", 255, 255, 255},  {"silver", 192, 192, 192},  {"grey", 128, 128, 128},
    {"black", 0, 0, 0},        {"orange", 255, 165, 0},   {"brown", 165, 42, 42},     {"maroon", 128, 0, 0},
    {"green", 0, 128, 0},      {"olive", 128, 128, 0},    {"navy", 0, 0, 128},        {"teal", 0, 128, 128},
    {"aqua", 0, 255, 255},     {"magenta", 255, 0, 255},
};

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHexColor(std::string_view digits, ColorRGBA32& out) {
  const size_t count = digits.size();
  // Besides refusing forms such as 5 digits, this keeps the indices into values and bytes below in
  // range.
  if (count != 3 && count != 4 && count != 6 && count != 8) return false;
  uint8_t values[8];
  for (size_t i = 0; i < count; ++i) {
    const int v = HexDigitValue(digits[i]);
    if (v < 0) return false;
    values[i] = static_cast<uint8_t>(v);
  }
  // Short forms repeat each digit: "f" becomes 15 * 17 = 255 and "8" becomes 8 * 17 = 136, the
  // same as "ff" and "88".
  const bool doubled = count <= 4;
  const size_t channels = doubled ? count : count / 2;
  // Alpha stays 255 when 3 or 6 digits supply only three channels.
  uint8_t bytes[4] = {255, 255, 255, 255};
  for (size_t c = 0; c < channels; ++c)
    bytes[c] = doubled ? static_cast<uint8_t>(values[c] * 17) : static_cast<uint8_t>(values[2 * c] * 16 + values[2 * c + 1]);
  out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
  return true;
}

}  // namespace

bool ParseHtmlColor(const char* text, ColorRGBA32& out) {
  out = ColorRGBA32(255, 255, 255, 255);
  if (text == nullptr) return false;
  const std::string_view view(text);
  // An empty string skips this branch and matches no name; a lone "#" enters it and fails on its
  // digit count of zero.
  if (!view.empty() && view[0] == '#') {
    // Nine characters at most: "#" and eight digits.
    if (view.size() > 9) return false;
    ColorRGBA32 parsed;
    if (!ParseHexColor(view.substr(1), parsed)) return false;
    out = parsed;
    return true;
  }
  for (const NamedColor& named : kNamedColors) {
    if (CompareCaseInsensitive(view, named.name) == 0) {
      out = ColorRGBA32(named.r, named.g, named.b, 255);
      return true;
    }
  }
  return false;
}
