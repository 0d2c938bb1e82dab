#include "Runtime/GfxDevice/TextureFormats/TextureDecompression.h"

#include <astcenc.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormats/TextureFormat.h"

namespace {

inline uint8_t Clamp255(int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

uint64_t BigEndian64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

// ---------------------------------------------------------------------------------------------------
// ETC1, ETC2 and EAC

constexpr int kEtcModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
constexpr int kEtcDistances[8] = {3, 6, 11, 16, 23, 32, 41, 64};
constexpr int kEacModifiers[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

inline uint32_t Bits(uint64_t v, int high, int low) {
  return static_cast<uint32_t>((v >> low) & ((uint64_t{1} << (high - low + 1)) - 1));
}
inline int Extend4(uint32_t v) { return static_cast<int>(v * 17); }
inline int Extend5(uint32_t v) { return static_cast<int>((v << 3) | (v >> 2)); }
inline int Extend6(uint32_t v) { return static_cast<int>((v << 2) | (v >> 4)); }
inline int Extend7(uint32_t v) { return static_cast<int>((v << 1) | (v >> 6)); }
inline int Signed3(uint32_t v) { return v >= 4 ? static_cast<int>(v) - 8 : static_cast<int>(v); }

// Decodes one 8-byte colour block into 16 RGBA pixels, row-major (pixel (x, y) at [y * 4 + x]).
// punchThrough: the block's bit 33 is the opaque flag, and index 2 of a non-opaque block is transparent.
void DecodeEtcColorBlock(const uint8_t* block, bool punchThrough, uint8_t out[16][4]) {
  const uint64_t v = BigEndian64(block);
  const bool diff = Bits(v, 33, 33) != 0;
  const bool opaque = !punchThrough || diff;
  const uint32_t indices = static_cast<uint32_t>(v);
  auto pixelIndex = [indices](int x, int y) {
    const int k = x * 4 + y;
    return static_cast<int>((((indices >> (16 + k)) & 1) << 1) | ((indices >> k) & 1));
  };
  auto put = [&out](int x, int y, int r, int g, int b, int a) {
    uint8_t* p = out[y * 4 + x];
    p[0] = Clamp255(r), p[1] = Clamp255(g), p[2] = Clamp255(b), p[3] = static_cast<uint8_t>(a);
  };

  if (punchThrough || diff) {
    const int r = static_cast<int>(Bits(v, 63, 59)), g = static_cast<int>(Bits(v, 55, 51)), b = static_cast<int>(Bits(v, 47, 43));
    const int r2 = r + Signed3(Bits(v, 58, 56)), g2 = g + Signed3(Bits(v, 50, 48)), b2 = b + Signed3(Bits(v, 42, 40));
    if (r2 < 0 || r2 > 31) {  // T mode
      const int c1[3] = {Extend4((Bits(v, 60, 59) << 2) | Bits(v, 57, 56)), Extend4(Bits(v, 55, 52)), Extend4(Bits(v, 51, 48))};
      const int c2[3] = {Extend4(Bits(v, 47, 44)), Extend4(Bits(v, 43, 40)), Extend4(Bits(v, 39, 36))};
      const int d = kEtcDistances[(Bits(v, 35, 34) << 1) | Bits(v, 32, 32)];
      const int paint[4][3] = {{c1[0], c1[1], c1[2]},
                               {c2[0] + d, c2[1] + d, c2[2] + d},
                               {c2[0], c2[1], c2[2]},
                               {c2[0] - d, c2[1] - d, c2[2] - d}};
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const int i = pixelIndex(x, y);
          if (!opaque && i == 2) put(x, y, 0, 0, 0, 0);
          else put(x, y, paint[i][0], paint[i][1], paint[i][2], 255);
        }
      return;
    }
    if (g2 < 0 || g2 > 31) {  // H mode
      const uint32_t r1 = Bits(v, 62, 59), g1 = (Bits(v, 58, 56) << 1) | Bits(v, 52, 52),
                     b1 = (Bits(v, 51, 51) << 3) | Bits(v, 49, 47);
      const uint32_t rr2 = Bits(v, 46, 43), gg2 = Bits(v, 42, 39), bb2 = Bits(v, 38, 35);
      const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
      const int c2[3] = {Extend4(rr2), Extend4(gg2), Extend4(bb2)};
      const uint32_t order = ((r1 << 8) | (g1 << 4) | b1) >= ((rr2 << 8) | (gg2 << 4) | bb2) ? 1 : 0;
      const int d = kEtcDistances[(Bits(v, 34, 34) << 2) | (Bits(v, 32, 32) << 1) | order];
      const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                               {c1[0] - d, c1[1] - d, c1[2] - d},
                               {c2[0] + d, c2[1] + d, c2[2] + d},
                               {c2[0] - d, c2[1] - d, c2[2] - d}};
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          const int i = pixelIndex(x, y);
          if (!opaque && i == 2) put(x, y, 0, 0, 0, 0);
          else put(x, y, paint[i][0], paint[i][1], paint[i][2], 255);
        }
      return;
    }
    if (b2 < 0 || b2 > 31) {  // planar mode, always opaque
      const int ro = Extend6(Bits(v, 62, 57)), go = Extend7((Bits(v, 56, 56) << 6) | Bits(v, 54, 49)),
                bo = Extend6((Bits(v, 48, 48) << 5) | (Bits(v, 44, 43) << 3) | Bits(v, 41, 39));
      const int rh = Extend6((Bits(v, 38, 34) << 1) | Bits(v, 32, 32)), gh = Extend7(Bits(v, 31, 25)), bh = Extend6(Bits(v, 24, 19));
      const int rv = Extend6(Bits(v, 18, 13)), gv = Extend7(Bits(v, 12, 6)), bv = Extend6(Bits(v, 5, 0));
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          put(x, y, (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2, (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
              (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2, 255);
      return;
    }
  }

  // Two sub-blocks of individual or differential base colours.
  // Punch-through blocks have no individual mode: their bit 33 is the opaque flag.
  int base[2][3];
  if (diff || punchThrough) {
    const uint32_t r = Bits(v, 63, 59), g = Bits(v, 55, 51), b = Bits(v, 47, 43);
    base[0][0] = Extend5(r), base[0][1] = Extend5(g), base[0][2] = Extend5(b);
    base[1][0] = Extend5(static_cast<uint32_t>(static_cast<int>(r) + Signed3(Bits(v, 58, 56))));
    base[1][1] = Extend5(static_cast<uint32_t>(static_cast<int>(g) + Signed3(Bits(v, 50, 48))));
    base[1][2] = Extend5(static_cast<uint32_t>(static_cast<int>(b) + Signed3(Bits(v, 42, 40))));
  } else {
    base[0][0] = Extend4(Bits(v, 63, 60)), base[1][0] = Extend4(Bits(v, 59, 56));
    base[0][1] = Extend4(Bits(v, 55, 52)), base[1][1] = Extend4(Bits(v, 51, 48));
    base[0][2] = Extend4(Bits(v, 47, 44)), base[1][2] = Extend4(Bits(v, 43, 40));
  }
  const int table[2] = {static_cast<int>(Bits(v, 39, 37)), static_cast<int>(Bits(v, 36, 34))};
  const bool flip = Bits(v, 32, 32) != 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const int sub = flip ? (y >= 2) : (x >= 2);
      const int i = pixelIndex(x, y);
      if (!opaque && i == 2) {
        put(x, y, 0, 0, 0, 0);
        continue;
      }
      const int a = kEtcModifiers[table[sub]][0], b = kEtcModifiers[table[sub]][1];
      int modifier = (i == 0) ? a : (i == 1) ? b : (i == 2) ? -a : -b;
      if (!opaque && i == 0) modifier = 0;
      put(x, y, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier, 255);
    }
}

// The EAC alpha of one 8-byte block into byte 3 of 16 row-major pixels.
void DecodeEacAlphaBlock(const uint8_t* block, uint8_t out[16][4]) {
  const uint64_t v = BigEndian64(block);
  const int base = static_cast<int>(Bits(v, 63, 56)), multiplier = static_cast<int>(Bits(v, 55, 52));
  const int* modifiers = kEacModifiers[Bits(v, 51, 48)];
  for (int x = 0; x < 4; ++x)
    for (int y = 0; y < 4; ++y) {
      const int k = x * 4 + y;
      const int index = static_cast<int>(Bits(v, 47 - 3 * k, 45 - 3 * k));
      out[y * 4 + x][3] = Clamp255(base + modifiers[index] * multiplier);
    }
}

enum class EtcKind { kOpaque, kPunchThrough, kWithAlpha };

void DecodeEtcImage(EtcKind kind, int width, int height, const uint8_t* source, int destinationWidth,
                    int destinationHeight, uint8_t* destination) {
  const int blockBytes = kind == EtcKind::kWithAlpha ? 16 : 8;
  const int across = (width + 3) / 4, down = (height + 3) / 4;
  const size_t stride = static_cast<size_t>(destinationWidth) * 4;
  for (int by = 0; by < down; ++by)
    for (int bx = 0; bx < across; ++bx) {
      const uint8_t* block = source + (static_cast<size_t>(by) * across + bx) * blockBytes;
      uint8_t pixels[16][4];
      if (kind == EtcKind::kWithAlpha) {
        DecodeEtcColorBlock(block + 8, false, pixels);
        DecodeEacAlphaBlock(block, pixels);
      } else {
        DecodeEtcColorBlock(block, kind == EtcKind::kPunchThrough, pixels);
      }
      const int columns = std::min(4, destinationWidth - bx * 4), rows = std::min(4, destinationHeight - by * 4);
      for (int y = 0; y < rows; ++y)
        if (columns > 0)
          std::memcpy(destination + (static_cast<size_t>(by) * 4 + y) * stride + static_cast<size_t>(bx) * 16, pixels[y * 4],
                      static_cast<size_t>(columns) * 4);
    }
}

// ---------------------------------------------------------------------------------------------------
// PVRTC version 1

struct PvrtcColor {
  int r, g, b, a;  // 5-bit colour, 4-bit alpha
};

PvrtcColor PvrtcColorA(uint32_t c) {
  if (c & 0x8000) return {static_cast<int>((c >> 10) & 31), static_cast<int>((c >> 5) & 31),
                          static_cast<int>((c & 0x1E) | ((c & 0x1E) >> 4)), 15};
  return {static_cast<int>(((c & 0xF00) >> 7) | ((c & 0xF00) >> 11)), static_cast<int>(((c & 0xF0) >> 3) | ((c & 0xF0) >> 7)),
          static_cast<int>(((c & 0xE) << 1) | ((c & 0xE) >> 2)), static_cast<int>((c & 0x7000) >> 11)};
}
PvrtcColor PvrtcColorB(uint32_t c) {
  if (c & 0x80000000u) return {static_cast<int>((c >> 26) & 31), static_cast<int>((c >> 21) & 31),
                               static_cast<int>((c >> 16) & 31), 15};
  return {static_cast<int>(((c & 0xF000000) >> 23) | ((c & 0xF000000) >> 27)),
          static_cast<int>(((c & 0xF00000) >> 19) | ((c & 0xF00000) >> 23)),
          static_cast<int>(((c & 0xF0000) >> 15) | ((c & 0xF0000) >> 19)), static_cast<int>((c & 0x70000000) >> 27)};
}

// Morton order over the square part of the grid, the longer side's remaining bits above it.
uint32_t Twiddle(uint32_t across, uint32_t down, uint32_t x, uint32_t y) {
  uint32_t minimum = across, rest = y;
  if (down < across) minimum = down, rest = x;
  uint32_t result = 0, bit = 1, out = 1;
  int shift = 0;
  while (bit < minimum) {
    if (y & bit) result |= out;
    if (x & bit) result |= out << 1;
    bit <<= 1, out <<= 2, ++shift;
  }
  return result | ((rest >> shift) << (2 * shift));
}

struct PvrtcBlock {
  uint32_t modulation;
  uint32_t color;
  PvrtcColor a, b;
  int mode;                 // the modulation mode: for 2 bpp 0 direct, 1 both neighbours, 2 horizontal, 3 vertical
  int values[4][8];         // per pixel (y, x): the unpacked 2-bit modulation value
};

class PvrtcDecoder {
 public:
  PvrtcDecoder(bool twoBit, int width, int height, const uint8_t* data)
      : m_TwoBit(twoBit), m_Data(data) {
    m_BlockWidth = twoBit ? 8 : 4;
    m_Across = std::max(width / m_BlockWidth, 2);
    m_Down = std::max(height / 4, 2);
  }
  static size_t RequiredBytes(bool twoBit, int width, int height) {
    return static_cast<size_t>(std::max(width / (twoBit ? 8 : 4), 2)) * std::max(height / 4, 2) * 8;
  }

  void Decode(int width, int height, int destinationWidth, int destinationHeight, uint8_t* destination) {
    const int virtualWidth = m_Across * m_BlockWidth, virtualHeight = m_Down * 4;
    const int columns = std::min(width, destinationWidth), rows = std::min(height, destinationHeight);
    for (int py = 0; py < rows; ++py)
      for (int px = 0; px < columns; ++px) {
        // The four blocks whose centres surround the pixel, and the pixel's offset from the first.
        const int ux = (px - m_BlockWidth / 2 + virtualWidth) % virtualWidth, uy = (py - 2 + virtualHeight) % virtualHeight;
        const int bx = ux / m_BlockWidth, by = uy / 4, wx = ux % m_BlockWidth, wy = uy % 4;
        const int bx1 = (bx + 1) % m_Across, by1 = (by + 1) % m_Down;
        if (bx != m_CachedX || by != m_CachedY) {
          m_Quad[0] = Unpack(bx, by), m_Quad[1] = Unpack(bx1, by);
          m_Quad[2] = Unpack(bx, by1), m_Quad[3] = Unpack(bx1, by1);
          m_CachedX = bx, m_CachedY = by;
        }
        const int weights[4] = {(m_BlockWidth - wx) * (4 - wy), wx * (4 - wy), (m_BlockWidth - wx) * wy, wx * wy};
        int ca[4] = {0, 0, 0, 0}, cb[4] = {0, 0, 0, 0};
        for (int q = 0; q < 4; ++q) {
          const PvrtcBlock& k = m_Quad[q];
          ca[0] += k.a.r * weights[q], ca[1] += k.a.g * weights[q], ca[2] += k.a.b * weights[q], ca[3] += k.a.a * weights[q];
          cb[0] += k.b.r * weights[q], cb[1] += k.b.g * weights[q], cb[2] += k.b.b * weights[q], cb[3] += k.b.a * weights[q];
        }
        int a8[4], b8[4];
        for (int c = 0; c < 4; ++c) {
          a8[c] = To8(ca[c], c == 3);
          b8[c] = To8(cb[c], c == 3);
        }
        bool punch = false;
        const int m = Modulation(px % virtualWidth, py % virtualHeight, &punch);
        uint8_t* out = destination + (static_cast<size_t>(py) * destinationWidth + px) * 4;
        for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>((a8[c] * (8 - m) + b8[c] * m) / 8);
        if (punch) out[3] = 0;
      }
  }

 private:
  // Sums of 5-bit colour (or 4-bit alpha) weighted over one block area to 8 bits.
  int To8(int v, bool alpha) const {
    if (m_TwoBit) return alpha ? (v >> 5) + (v >> 1) : (v >> 7) + (v >> 2);
    return alpha ? (v >> 4) + v : (v >> 6) + (v >> 1);
  }

  PvrtcBlock Unpack(int bx, int by) const {
    PvrtcBlock k{};
    const uint32_t index = Twiddle(static_cast<uint32_t>(m_Across), static_cast<uint32_t>(m_Down), static_cast<uint32_t>(bx),
                                   static_cast<uint32_t>(by));
    if (index < static_cast<uint32_t>(m_Across * m_Down)) {
      const uint8_t* p = m_Data + static_cast<size_t>(index) * 8;
      k.modulation = static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
      k.color = static_cast<uint32_t>(p[4] | (p[5] << 8) | (p[6] << 16)) | (static_cast<uint32_t>(p[7]) << 24);
    }
    k.a = PvrtcColorA(k.color);
    k.b = PvrtcColorB(k.color);
    k.mode = static_cast<int>(k.color & 1);
    uint32_t bits = k.modulation;
    if (m_TwoBit) {
      if (k.mode != 0) {
        // Interpolated modulation: the low bit of the stored word picks the neighbours that the pixels
        // between stored ones average; the centre pixel lends its low bit to that choice.
        if (bits & 1) {
          k.mode = (bits & (1u << 20)) ? 3 : 2;
          if (bits & (1u << 21)) bits |= 1u << 20;
          else bits &= ~(1u << 20);
        }
        if (bits & 2) bits |= 1;
        else bits &= ~1u;
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 8; ++x)
            if (((x ^ y) & 1) == 0) {
              k.values[y][x] = static_cast<int>(bits & 3);
              bits >>= 2;
            }
      } else {
        for (int y = 0; y < 4; ++y)
          for (int x = 0; x < 8; ++x) {
            k.values[y][x] = (bits & 1) ? 3 : 0;
            bits >>= 1;
          }
      }
    } else {
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
          k.values[y][x] = static_cast<int>(bits & 3);
          bits >>= 2;
        }
    }
    return k;
  }

  // The stored 2-bit value at a pixel of the virtual grid (wrapping), from its own block.
  int StoredValue(int px, int py) {
    const int virtualWidth = m_Across * m_BlockWidth, virtualHeight = m_Down * 4;
    px = (px + virtualWidth) % virtualWidth, py = (py + virtualHeight) % virtualHeight;
    const PvrtcBlock k = Unpack(px / m_BlockWidth, py / 4);
    return k.values[py % 4][px % m_BlockWidth];
  }

  int Modulation(int px, int py, bool* punch) {
    static constexpr int kWeights[4] = {0, 3, 5, 8};
    const PvrtcBlock own = Unpack(px / m_BlockWidth, py / 4);
    const int x = px % m_BlockWidth, y = py % 4;
    if (!m_TwoBit) {
      const int v = own.values[y][x];
      if (own.mode != 0) {
        if (v == 2) *punch = true;
        return v == 0 ? 0 : (v == 3 ? 8 : 4);
      }
      return kWeights[v];
    }
    if (own.mode == 0 || ((x ^ y) & 1) == 0) return kWeights[own.values[y][x]];
    const int left = kWeights[StoredValue(px - 1, py)], right = kWeights[StoredValue(px + 1, py)];
    const int up = kWeights[StoredValue(px, py - 1)], down = kWeights[StoredValue(px, py + 1)];
    if (own.mode == 1) return (up + down + left + right + 2) / 4;
    if (own.mode == 2) return (left + right + 1) / 2;
    return (up + down + 1) / 2;
  }

  bool m_TwoBit;
  const uint8_t* m_Data;
  int m_BlockWidth;
  int m_Across;
  int m_Down;
  int m_CachedX = -1, m_CachedY = -1;
  PvrtcBlock m_Quad[4];
};

// ---------------------------------------------------------------------------------------------------
// ASTC through the ASTC encoder's decompressor: one decompress-only context per block side, made once.

struct AstcContexts {
  // Each side's context is made on its first decode; the flag says it was tried.
  std::atomic<bool> prepared[6] = {};
  std::mutex prepareMutex;
  astcenc_context* contexts[6] = {};
  // A context serves one image at a time.
  std::mutex useMutex[6];
  ~AstcContexts() {
    for (astcenc_context*& c : contexts)
      if (c != nullptr) astcenc_context_free(c), c = nullptr;
  }
};
AstcContexts gAstc;

int AstcSideIndex(int side) {
  switch (side) {
    case 4: return 0;
    case 5: return 1;
    case 6: return 2;
    case 8: return 3;
    case 10: return 4;
    case 12: return 5;
    default: return -1;
  }
}

astcenc_context* PrepareAstc(int side, int index) {
  if (!gAstc.prepared[index].load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gAstc.prepareMutex);
    if (!gAstc.prepared[index].load(std::memory_order_relaxed)) {
      astcenc_config config;
      const unsigned s = static_cast<unsigned>(side);
      if (astcenc_config_init(ASTCENC_PRF_LDR, s, s, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config) !=
              ASTCENC_SUCCESS ||
          astcenc_context_alloc(&config, 1, &gAstc.contexts[index]) != ASTCENC_SUCCESS) {
        ReportAstcInternalError(__FILE__, __LINE__);
        gAstc.contexts[index] = nullptr;
      }
      gAstc.prepared[index].store(true, std::memory_order_release);
    }
  }
  return gAstc.contexts[index];
}

// The 8-bit value of a decoded 16-bit unorm channel: its top 8 bits, as the unorm8 decode mode gives.
// The decoder's float output is the unorm16 value over 65536.
[[maybe_unused]] uint8_t AstcUnorm8(float value) {
  const float scaled = value * 65536.0f + 0.5f;
  const int unorm16 = !(scaled > 0.0f) ? 0 : (scaled >= 65535.0f ? 65535 : static_cast<int>(scaled));
  return static_cast<uint8_t>(unorm16 >> 8);
}

// One decoded pixel to RGBA8. The decoder marks the pixels of an invalid block with NaN; they take the
// error colour, magenta. The vector form gives the same bits as AstcUnorm8 per channel: the clamps before
// the truncating conversion are those of its two tests.
inline void AstcPixelToRGBA8(const float* from, uint8_t* to) {
#if defined(__SSE2__)
  const __m128 value = _mm_loadu_ps(from);
  if (_mm_movemask_ps(_mm_cmpunord_ps(value, value)) != 0) {
    to[0] = 255, to[1] = 0, to[2] = 255, to[3] = 255;
    return;
  }
  __m128 scaled = _mm_add_ps(_mm_mul_ps(value, _mm_set1_ps(65536.0f)), _mm_set1_ps(0.5f));
  scaled = _mm_min_ps(_mm_max_ps(scaled, _mm_setzero_ps()), _mm_set1_ps(65535.0f));
  const __m128i top = _mm_srli_epi32(_mm_cvttps_epi32(scaled), 8);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(top, top), _mm_setzero_si128());
  const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
  std::memcpy(to, &packed, 4);
#else
  if (std::isnan(from[0]) || std::isnan(from[1]) || std::isnan(from[2]) || std::isnan(from[3])) {
    to[0] = 255, to[1] = 0, to[2] = 255, to[3] = 255;
    return;
  }
  for (size_t c = 0; c < 4; ++c) to[c] = AstcUnorm8(from[c]);
#endif
}

// A row of decoded pixels to RGBA8, several pixels to one store: the conversion is most of what our decode
// adds to the library's, so it takes the steps of AstcPixelToRGBA8 on many pixels at once, giving the same
// bits (the product by 65536 is exact, so fusing it with the addition rounds the same; with no upper clamp
// the truncation gives 256 or more after the shift above 65535, or 0x80000000 that the logical shift
// leaves positive, and the saturating packs make both 255 as the clamp to 65535 does). A group with a NaN
// among its pixels (an invalid block's) takes the one-pixel form.
#if defined(__SSE2__)
void AstcRowToRGBA8Sse2(const float* from, uint8_t* to, size_t pixels) {
  size_t i = 0;
  const __m128 scale = _mm_set1_ps(65536.0f), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
  for (; i + 4 <= pixels; i += 4) {
    const float* f = from + i * 4;
    const __m128 p0 = _mm_loadu_ps(f), p1 = _mm_loadu_ps(f + 4), p2 = _mm_loadu_ps(f + 8), p3 = _mm_loadu_ps(f + 12);
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmpunord_ps(p0, p1), _mm_cmpunord_ps(p2, p3))) != 0) {
      for (size_t k = 0; k < 4; ++k) AstcPixelToRGBA8(f + k * 4, to + (i + k) * 4);
      continue;
    }
    auto unorm8 = [&](__m128 value) {
      return _mm_srli_epi32(_mm_cvttps_epi32(_mm_max_ps(_mm_add_ps(_mm_mul_ps(value, scale), half), zero)), 8);
    };
    const __m128i low = _mm_packs_epi32(unorm8(p0), unorm8(p1)), high = _mm_packs_epi32(unorm8(p2), unorm8(p3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i * 4), _mm_packus_epi16(low, high));
  }
  for (; i < pixels; ++i) AstcPixelToRGBA8(from + i * 4, to + i * 4);
}
#endif

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define ORVEX_ASTC_WIDE_ROWS 1
// Eight pixels a step where the CPU has AVX2 and FMA; only these two functions are compiled for them.
__attribute__((target("avx2,fma"), always_inline)) inline __m256i AstcUnorm8Wide(__m256 value, __m256 scale, __m256 half) {
  return _mm256_srli_epi32(_mm256_cvttps_epi32(_mm256_max_ps(_mm256_fmadd_ps(value, scale, half), _mm256_setzero_ps())), 8);
}

__attribute__((target("avx2,fma"))) void AstcRowToRGBA8Wide(const float* from, uint8_t* to, size_t pixels) {
  size_t i = 0;
  const __m256 scale = _mm256_set1_ps(65536.0f), half = _mm256_set1_ps(0.5f);
  // The packs work within 128-bit halves, leaving the pixels in the order 0 2 4 6 1 3 5 7.
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  for (; i + 8 <= pixels; i += 8) {
    const float* f = from + i * 4;
    const __m256 p0 = _mm256_loadu_ps(f), p1 = _mm256_loadu_ps(f + 8), p2 = _mm256_loadu_ps(f + 16),
                 p3 = _mm256_loadu_ps(f + 24);
    const __m256 nan = _mm256_or_ps(_mm256_cmp_ps(p0, p1, _CMP_UNORD_Q), _mm256_cmp_ps(p2, p3, _CMP_UNORD_Q));
    if (_mm256_movemask_ps(nan) != 0) {
      for (size_t k = 0; k < 8; ++k) AstcPixelToRGBA8(f + k * 4, to + (i + k) * 4);
      continue;
    }
    const __m256i low = _mm256_packs_epi32(AstcUnorm8Wide(p0, scale, half), AstcUnorm8Wide(p1, scale, half));
    const __m256i high = _mm256_packs_epi32(AstcUnorm8Wide(p2, scale, half), AstcUnorm8Wide(p3, scale, half));
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i * 4), bytes);
  }
  for (; i < pixels; ++i) AstcPixelToRGBA8(from + i * 4, to + i * 4);
}

bool CpuHasAvx2Fma() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
const bool gCpuHasAstcWideRows = CpuHasAvx2Fma();
// Set once from the CPU; SetWideAstcConversion may turn it off (and on again) for a test.
std::atomic<bool> gAstcWideRows{gCpuHasAstcWideRows};
#else
#define ORVEX_ASTC_WIDE_ROWS 0
#endif

void AstcRowToRGBA8(const float* from, uint8_t* to, size_t pixels) {
#if ORVEX_ASTC_WIDE_ROWS
  if (gAstcWideRows.load(std::memory_order_relaxed)) return AstcRowToRGBA8Wide(from, to, pixels);
#endif
#if defined(__SSE2__)
  AstcRowToRGBA8Sse2(from, to, pixels);
#else
  for (size_t i = 0; i < pixels; ++i) AstcPixelToRGBA8(from + i * 4, to + i * 4);
#endif
}

bool DecodeAstcImage(int side, int width, int height, const uint8_t* source, size_t sourceSize, int destinationWidth,
                     int destinationHeight, uint8_t* destination) {
  const int index = AstcSideIndex(side);
  if (index < 0) return false;
  astcenc_context* context = PrepareAstc(side, index);
  if (context == nullptr) return false;
  // As many block rows at a time as keep the decoder's float pixels within the first-level data cache
  // (at least one), so the conversion reads them from there; a call's own set-up is small beside a row's
  // blocks, so narrow images still share it among several rows.
  constexpr size_t kStripBytes = 24 * 1024;
  const int across = (width + side - 1) / side;
  const size_t blockRowFloatBytes = static_cast<size_t>(width) * side * 4 * sizeof(float);
  const int blockRowsPerStrip = static_cast<int>(std::max<size_t>(1, kStripBytes / blockRowFloatBytes));
  const int stripHeight = side * blockRowsPerStrip;
  const size_t rowBlockBytes = static_cast<size_t>(across) * 16;
  const size_t stripFloats = static_cast<size_t>(width) * stripHeight * 4;
  float* strip = static_cast<float*>(AllocateWithLabel(stripFloats * sizeof(float), 16, kMemTempAlloc, 0, __FILE__, __LINE__));
  const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
  const int rows = std::min(height, destinationHeight);
  const size_t rowBytes = static_cast<size_t>(std::min(width, destinationWidth)) * 4;
  for (int top = 0; top < rows; top += stripHeight) {
    const int stripRows = std::min(stripHeight, height - top);
    void* slices[1] = {strip};
    // Float output carries the decoder's 16-bit unorm values exactly; 8 bits are taken from them below.
    astcenc_image out{static_cast<unsigned>(width), static_cast<unsigned>(stripRows), 1, ASTCENC_TYPE_F32, slices};
    const size_t offset = static_cast<size_t>(top / side) * rowBlockBytes;
    astcenc_error error;
    {
      std::lock_guard<std::mutex> lock(gAstc.useMutex[index]);
      error = astcenc_decompress_image(context, source + offset,
                                       std::min(rowBlockBytes * blockRowsPerStrip, sourceSize - offset), &out,
                                       &identity, 0);
      astcenc_decompress_reset(context);
    }
    if (error != ASTCENC_SUCCESS) ReportAstcInternalError(__FILE__, __LINE__);
    for (int r = 0; r < stripRows && top + r < rows; ++r) {
      const float* from = strip + static_cast<size_t>(r) * width * 4;
      uint8_t* to = destination + static_cast<size_t>(top + r) * destinationWidth * 4;
      AstcRowToRGBA8(from, to, rowBytes / 4);
    }
  }
  FreeWithLabel(strip, kMemTempAlloc);
  return true;
}

size_t RequiredSourceBytes(int format, int width, int height) {
  if (IsPVRTCFormat(format))
    return PvrtcDecoder::RequiredBytes(format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2, width, height);
  return static_cast<size_t>(CalculateImageSize(width, height, format));
}

}  // namespace

void PrintDecompressionWarning(int format) {
  const char* family = nullptr;
  if (format >= 10 && format <= 12) family = "DXT";
  else if (format >= 30 && format <= 33) family = "PVRTC";
  else if (format == 34) family = "ETC";
  else if (format == 35 || format == 36) family = "ATC";
  else if (format >= 41 && format <= 44) family = "EAC";
  else if (format >= 45 && format <= 47) family = "ETC2";
  else if (format >= 48 && format <= 59) family = "ASTC";
  else if (format == 28 || format == 29) family = "Crunch";
  if (family != nullptr) ConsolePrintf("WARNING: %s texture format is not supported, decompressing texture\n", family);
  else ConsolePrintf("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", format);
}

bool SetWideAstcConversion(bool wide) {
#if ORVEX_ASTC_WIDE_ROWS
  if (wide && !gCpuHasAstcWideRows) return false;
  gAstcWideRows.store(wide, std::memory_order_relaxed);
  return true;
#else
  return !wide;
#endif
}

void ReportAstcInternalError(const char* file, int line) {
  ConsolePrintf("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

bool DecompressTextureImage(int format, int width, int height, const uint8_t* source, size_t sourceSize,
                            int destinationWidth, int destinationHeight, uint8_t* destination) {
  if (width <= 0 || height <= 0 || destinationWidth <= 0 || destinationHeight <= 0) return false;
  const bool hasDecoder = IsPVRTCFormat(format) || IsASTCFormat(format) || format == kTexFormatETC_RGB4 ||
                          (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8);
  if (!hasDecoder || source == nullptr || sourceSize < RequiredSourceBytes(format, width, height)) return false;
  switch (format) {
    case kTexFormatETC_RGB4:
    case kTexFormatETC2_RGB:
      DecodeEtcImage(EtcKind::kOpaque, width, height, source, destinationWidth, destinationHeight, destination);
      return true;
    case kTexFormatETC2_RGBA1:
      DecodeEtcImage(EtcKind::kPunchThrough, width, height, source, destinationWidth, destinationHeight, destination);
      return true;
    case kTexFormatETC2_RGBA8:
      DecodeEtcImage(EtcKind::kWithAlpha, width, height, source, destinationWidth, destinationHeight, destination);
      return true;
    default:
      break;
  }
  if (IsPVRTCFormat(format)) {
    PvrtcDecoder decoder(format == kTexFormatPVRTC_RGB2 || format == kTexFormatPVRTC_RGBA2, width, height, source);
    decoder.Decode(width, height, destinationWidth, destinationHeight, destination);
    return true;
  }
  return DecodeAstcImage(GetASTCBlockSide(format), width, height, source,
                         static_cast<size_t>(CalculateImageSize(width, height, format)), destinationWidth, destinationHeight,
                         destination);
}

DecompressedRegion DecompressRegion(const uint8_t* data, size_t dataSize, int imageWidth, int imageHeight, int format,
                                    int x, int y, int width, int height) {
  DecompressedRegion region;
  if (data == nullptr || imageWidth <= 0 || imageHeight <= 0 || width <= 0 || height <= 0 || x < 0 || y < 0) return region;
  if (IsPVRTCFormat(format)) {
    const size_t bytes = static_cast<size_t>(imageWidth) * imageHeight * 4;
    region.pixels = static_cast<uint8_t*>(AllocateWithLabel(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    std::memset(region.pixels, 0, bytes);
    region.width = imageWidth, region.height = imageHeight, region.blockSide = 0;
    DecompressTextureImage(format, imageWidth, imageHeight, data, dataSize, imageWidth, imageHeight, region.pixels);
    return region;
  }
  const int side = IsASTCFormat(format) ? GetASTCBlockSide(format) : 4;
  // The rectangle must lie in the image so that every strip's blocks are inside the level's data.
  if (int64_t{x} + width > imageWidth || int64_t{y} + height > imageHeight) return region;
  const int x0 = x / side * side, y0 = y / side * side;
  auto roundUp = [side](int n) { return (n + side - 1) / side * side; };
  region.width = roundUp(x + width - x0);
  region.height = roundUp(y + height - y0);
  region.blockSide = side;
  const size_t bytes = static_cast<size_t>(region.width) * region.height * 4;
  region.pixels = static_cast<uint8_t*>(AllocateWithLabel(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
  std::memset(region.pixels, 0, bytes);
  for (int strip = 0; strip * side < region.height; ++strip) {
    const int rowInImage = y0 + strip * side;
    const size_t offset = static_cast<size_t>(CalculateImageSize(x0, side, format)) +
                          static_cast<size_t>(CalculateImageSize(std::max(side, imageWidth), rowInImage, format));
    if (offset >= dataSize) break;
    DecompressTextureImage(format, region.width, side, data + offset, dataSize - offset, region.width, side,
                           region.pixels + static_cast<size_t>(strip) * side * region.width * 4);
  }
  return region;
}
