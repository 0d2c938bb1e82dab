#pragma once
// The two colour records. ColorRGBAf is four floats r, g, b, a (serialized "ColorRGBA" with "r", "g", "b",
// "a"; the managed float colour). ColorRGBA32 is four bytes r, g, b, a in memory order, so read as one
// little-endian 32-bit word red is the lowest byte: serialized "ColorRGBA" version 2 as one "unsigned int"
// named "rgba", the managed 32-bit colour.
#include <cstdint>
#include <cstring>

struct ColorRGBAf {
  float r, g, b, a;

  ColorRGBAf() = default;
  constexpr ColorRGBAf(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

  constexpr bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  constexpr bool operator!=(const ColorRGBAf& o) const { return !(*this == o); }

  static const char* GetTypeString() { return "ColorRGBA"; }
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.Transfer(r, "r");
    transfer.Transfer(g, "g");
    transfer.Transfer(b, "b");
    transfer.Transfer(a, "a");
  }
};

static_assert(sizeof(ColorRGBAf) == 16, "the float colour is four packed floats");

struct ColorRGBA32 {
  uint8_t r, g, b, a;

  ColorRGBA32() = default;
  constexpr ColorRGBA32(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}

  // Red in bits 0-7, green 8-15, blue 16-23, alpha 24-31, whatever the host byte order.
  static constexpr ColorRGBA32 FromPacked(uint32_t rgba) {
    return ColorRGBA32(static_cast<uint8_t>(rgba), static_cast<uint8_t>(rgba >> 8), static_cast<uint8_t>(rgba >> 16),
                       static_cast<uint8_t>(rgba >> 24));
  }
  constexpr uint32_t GetPacked() const {
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) |
           (static_cast<uint32_t>(a) << 24);
  }

  constexpr bool operator==(const ColorRGBA32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  constexpr bool operator!=(const ColorRGBA32& o) const { return !(*this == o); }

  static const char* GetTypeString() { return "ColorRGBA"; }

  // The four bytes travel as one packed word, so a byte-swapping reader reverses them as a 32-bit value
  // and the bytes land back in r, g, b, a order on any host.
  template <class TransferFunction>
  void Transfer(TransferFunction& transfer) {
    transfer.SetVersion(2);
    uint32_t rgba = GetPacked();
    transfer.Transfer(rgba, "rgba");
    if constexpr (TransferFunction::IsReading()) *this = FromPacked(rgba);
  }
};

static_assert(sizeof(ColorRGBA32) == 4, "the 32-bit colour is one packed word");
