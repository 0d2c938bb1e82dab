/*
 * Reads an address's scheme and uses it, with a byte check, to decide whether the address counts
 * as a URL.
 */
#include "Platform/Kit/URL.h"

namespace {

bool SchemeCharacter(char c, bool first) {
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (first) return letter;
  return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::string_view KitURLScheme(std::string_view address) {
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  for (size_t i = 0; i < colon; ++i)
    if (!SchemeCharacter(address[i], i == 0)) return {};
  return address.substr(0, colon);
}

bool KitIsURL(std::string_view address) {
  if (KitURLScheme(address).empty()) return false;
  // The unsigned cast keeps UTF-8 bytes from 0x80 up from comparing as negative and being refused.
  for (char c : address)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  return true;
}
