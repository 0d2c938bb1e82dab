/*
 * Copies, converts and scales pixels between two views. BlitImage is the entry: the simpler modes
 * go to BlitCore, which picks a row copy, a float path or an integer path, while the high-quality
 * mode chooses a working format around a separate resize function. Integer formats meet in ARGB32
 * bytes through a compile-time table of row converters, and the scalers produce one destination
 * row at a time from 16.16 fixed-point positions. Mipmap building and placing at an offset reuse
 * these blits; clearing and normal reconstruction write pixels themselves.
 */
#include "Runtime/GfxDevice/TextureFormats/ImageBlit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "Runtime/Foundation/Logging/LogAssert.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/TextureFormats/HalfConversion.h"

namespace {

// ---------------------------------------------------------------------------------------------------
// Luminance

struct LuminanceTable {
  // One column each for red, green and blue, so a luminance costs three lookups and two additions.
  uint8_t weights[256][3];
};
LuminanceTable gLuminance;
std::once_flag gLuminanceOnce;

// call_once makes threads that arrive together wait until the whole table is filled; later calls
// just return the reference.
const LuminanceTable& GetLuminanceTable() {
  std::call_once(gLuminanceOnce, [] {
    for (int i = 0; i < 256; ++i) {
      // Each product is cut to an integer on its own, so index 255 holds 76, 149 and 29.
      gLuminance.weights[i][0] = static_cast<uint8_t>(i * 0.299);
      gLuminance.weights[i][1] = static_cast<uint8_t>(i * 0.587);
      gLuminance.weights[i][2] = static_cast<uint8_t>(i * 0.114);
    }
  });
  return gLuminance;
}

// Each blit takes the table once; the converters read it through this pointer.
thread_local const LuminanceTable* tLuminance = nullptr;

// White gives 76 + 149 + 29 = 254, the largest possible sum, so the cast back to a byte loses
// nothing.
inline uint8_t Lum(uint8_t r, uint8_t g, uint8_t b) {
  const LuminanceTable& t = *tLuminance;
  return static_cast<uint8_t>(t.weights[r][0] + t.weights[g][1] + t.weights[b][2]);
}

// ---------------------------------------------------------------------------------------------------
// Integer pixel codecs: every format of the converter list to and from ARGB32 bytes (A, R, G, B).

inline uint8_t X4(uint32_t v) { return static_cast<uint8_t>(v * 17); }
// The top bits are repeated at the bottom so that the full range is reached: 31 becomes 248 | 7 =
// 255 and 0 stays 0. Shifting right by 3 recovers the original 5 bits.
inline uint8_t X5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
inline uint8_t X6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }
// Assembled byte by byte, low byte first, so a row may start at an odd address and the host's byte
// order does not matter.
inline uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline void PutWord(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Get unpacks one pixel into the bytes A, R, G, B and Put packs them again; kBytes is the distance
// between pixels. The primary template has no body, so using a format without a specialisation
// fails to compile.
template <int Format>
struct Codec;

template <>
struct Codec<kTexFormatLuminance8> {
  static constexpr int kBytes = 1;
  static void Get(const uint8_t* s, uint8_t* o) { o[0] = 255, o[1] = o[2] = o[3] = s[0]; }
  static void Put(const uint8_t* i, uint8_t* d) { d[0] = Lum(i[1], i[2], i[3]); }
};
template <>
struct Codec<kTexFormatAlpha8> {
  static constexpr int kBytes = 1;
  // Colour comes out black, so a conversion from this format carries nothing but the alpha.
  static void Get(const uint8_t* s, uint8_t* o) { o[0] = s[0], o[1] = o[2] = o[3] = 0; }
  static void Put(const uint8_t* i, uint8_t* d) { d[0] = i[0]; }
};
template <>
struct Codec<kTexFormatRGB565> {
  static constexpr int kBytes = 2;
  static void Get(const uint8_t* s, uint8_t* o) {
    const uint32_t w = Word(s);
    o[0] = 255, o[1] = X5(w >> 11), o[2] = X6((w >> 5) & 63), o[3] = X5(w & 31);
  }
  // Low bits are cut off without rounding: a red of 255 becomes 31 and a red of 7 becomes 0.
  static void Put(const uint8_t* i, uint8_t* d) { PutWord(d, ((i[1] >> 3) << 11) | ((i[2] >> 2) << 5) | (i[3] >> 3)); }
};
template <>
struct Codec<kTexFormatRGB24> {
  static constexpr int kBytes = 3;
  static void Get(const uint8_t* s, uint8_t* o) { o[0] = 255, o[1] = s[0], o[2] = s[1], o[3] = s[2]; }
  static void Put(const uint8_t* i, uint8_t* d) { d[0] = i[1], d[1] = i[2], d[2] = i[3]; }
};
template <>
struct Codec<kTexFormatBGR24> {
  static constexpr int kBytes = 3;
  static void Get(const uint8_t* s, uint8_t* o) { o[0] = 255, o[1] = s[2], o[2] = s[1], o[3] = s[0]; }
  static void Put(const uint8_t* i, uint8_t* d) { d[0] = i[3], d[1] = i[2], d[2] = i[1]; }
};
template <>
struct Codec<kTexFormatARGB4444> {
  static constexpr int kBytes = 2;
  static void Get(const uint8_t* s, uint8_t* o) {
    const uint32_t w = Word(s);
    o[0] = X4(w >> 12), o[1] = X4((w >> 8) & 15), o[2] = X4((w >> 4) & 15), o[3] = X4(w & 15);
  }
  static void Put(const uint8_t* i, uint8_t* d) {
    PutWord(d, ((i[0] >> 4) << 12) | ((i[1] >> 4) << 8) | ((i[2] >> 4) << 4) | (i[3] >> 4));
  }
};
template <>
struct Codec<kTexFormatRGBA4444> {
  static constexpr int kBytes = 2;
  static void Get(const uint8_t* s, uint8_t* o) {
    const uint32_t w = Word(s);
    // Alpha sits in the lowest four bits here, while ARGB4444 has it in the highest.
    o[0] = X4(w & 15), o[1] = X4(w >> 12), o[2] = X4((w >> 8) & 15), o[3] = X4((w >> 4) & 15);
  }
  static void Put(const uint8_t* i, uint8_t* d) {
    PutWord(d, ((i[1] >> 4) << 12) | ((i[2] >> 4) << 8) | ((i[3] >> 4) << 4) | (i[0] >> 4));
  }
};
template <>
struct Codec<kTexFormatARGB32> {
  static constexpr int kBytes = 4;
  static void Get(const uint8_t* s, uint8_t* o) { std::memcpy(o, s, 4); }
  static void Put(const uint8_t* i, uint8_t* d) { std::memcpy(d, i, 4); }
};
template <>
struct Codec<kTexFormatABGR32> {
  static constexpr int kBytes = 4;
  static void Get(const uint8_t* s, uint8_t* o) { o[0] = s[0], o[1] = s[3], o[2] = s[2], o[3] = s[1]; }
  static void Put(const uint8_t* i, uint8_t* d) { d[0] = i[0], d[1] = i[3], d[2] = i[2], d[3] = i[1]; }
};
template <>
struct Codec<kTexFormatBGRA32> {
  static constexpr int kBytes = 4;
  static void Get(const uint8_t* s, uint8_t* o) { o[0] = s[3], o[1] = s[2], o[2] = s[1], o[3] = s[0]; }
  static void Put(const uint8_t* i, uint8_t* d) { d[0] = i[3], d[1] = i[2], d[2] = i[1], d[3] = i[0]; }
};
template <>
struct Codec<kTexFormatRGBA32> {
  static constexpr int kBytes = 4;
  static void Get(const uint8_t* s, uint8_t* o) { o[0] = s[3], o[1] = s[0], o[2] = s[1], o[3] = s[2]; }
  static void Put(const uint8_t* i, uint8_t* d) { d[0] = i[1], d[1] = i[2], d[2] = i[3], d[3] = i[0]; }
};

using RowConvertFunction = void (*)(uint8_t* destination, const uint8_t* source, int count);

// Every pixel passes through four ARGB bytes on the stack, so a direct converter yields the same
// values as the two-step route and merely saves the second pass over the row.
template <int S, int D>
void ConvertRow(uint8_t* destination, const uint8_t* source, int count) {
  for (int i = 0; i < count; ++i) {
    uint8_t argb[4];
    Codec<S>::Get(source + i * Codec<S>::kBytes, argb);
    Codec<D>::Put(argb, destination + i * Codec<D>::kBytes);
  }
}

// Index of a format in the converter list; -1 when the list does not hold it.
int ConverterIndex(int format) {
  // These numbers are the rows and columns of ConverterTable and must agree with the order of its
  // formats array, where 0 and 5 hold no format.
  switch (format) {
    case kTexFormatLuminance8: return 1;
    case kTexFormatAlpha8: return 2;
    case kTexFormatRGB565: return 3;
    case kTexFormatRGB24: return 4;
    case kTexFormatARGB4444: return 6;
    case kTexFormatARGB32: return 7;
    case kTexFormatBGR24: return 8;
    case kTexFormatABGR32: return 9;
    case kTexFormatRGBA4444: return 10;
    case kTexFormatBGRA32: return 11;
    case kTexFormatRGBA32: return 12;
    default: return -1;
  }
}

constexpr int L8 = kTexFormatLuminance8, A8 = kTexFormatAlpha8, C565 = kTexFormatRGB565, C24 = kTexFormatRGB24,
              C4444 = kTexFormatARGB4444, ARGB = kTexFormatARGB32, B24 = kTexFormatBGR24, ABGR = kTexFormatABGR32,
              R4444 = kTexFormatRGBA4444, BGRA = kTexFormatBGRA32, RGBA = kTexFormatRGBA32;

struct DirectEntry {
  int source, destination;
  RowConvertFunction function;
};
// The direct converters; every other pair of the list goes through ARGB32.
constexpr DirectEntry kDirectConverters[] = {
    {L8, C565, ConvertRow<L8, C565>}, {L8, C24, ConvertRow<L8, C24>}, {L8, C4444, ConvertRow<L8, C4444>},
    {L8, ARGB, ConvertRow<L8, ARGB>}, {A8, ARGB, ConvertRow<A8, ARGB>}, {C565, L8, ConvertRow<C565, L8>},
    {C565, C24, ConvertRow<C565, C24>}, {C565, ARGB, ConvertRow<C565, ARGB>}, {C565, B24, ConvertRow<C565, B24>},
    {C565, C4444, ConvertRow<C565, C4444>}, {C24, L8, ConvertRow<C24, L8>}, {C24, C565, ConvertRow<C24, C565>},
    {C24, C4444, ConvertRow<C24, C4444>}, {C24, ARGB, ConvertRow<C24, ARGB>}, {C4444, L8, ConvertRow<C4444, L8>},
    {C4444, C565, ConvertRow<C4444, C565>}, {C4444, C24, ConvertRow<C4444, C24>},
    {C4444, ARGB, ConvertRow<C4444, ARGB>}, {C4444, ABGR, ConvertRow<C4444, ABGR>},
    {ARGB, L8, ConvertRow<ARGB, L8>}, {ARGB, A8, ConvertRow<ARGB, A8>}, {ARGB, C565, ConvertRow<ARGB, C565>},
    {ARGB, C24, ConvertRow<ARGB, C24>}, {ARGB, C4444, ConvertRow<ARGB, C4444>}, {ARGB, B24, ConvertRow<ARGB, B24>},
    {ARGB, ABGR, ConvertRow<ARGB, ABGR>}, {ARGB, R4444, ConvertRow<ARGB, R4444>},
    {ARGB, BGRA, ConvertRow<ARGB, BGRA>}, {ARGB, RGBA, ConvertRow<ARGB, RGBA>}, {B24, ARGB, ConvertRow<B24, ARGB>},
    {ABGR, ARGB, ConvertRow<ABGR, ARGB>}, {R4444, ARGB, ConvertRow<R4444, ARGB>},
    {R4444, ABGR, ConvertRow<R4444, ABGR>}, {BGRA, ARGB, ConvertRow<BGRA, ARGB>},
    {BGRA, ABGR, ConvertRow<BGRA, ABGR>}, {RGBA, ARGB, ConvertRow<RGBA, ARGB>}, {RGBA, ABGR, ConvertRow<RGBA, ABGR>},
};

// Spreads the list over a 13 by 13 grid at compile time; a null cell means that the pair has no
// direct converter.
struct ConverterTable {
  RowConvertFunction entries[13][13] = {};
  constexpr ConverterTable() {
    const int formats[13] = {-1, L8, A8, C565, C24, -1, C4444, ARGB, B24, ABGR, R4444, BGRA, RGBA};
    for (const DirectEntry& e : kDirectConverters) {
      int s = 0, d = 0;
      for (int i = 0; i < 13; ++i) {
        // Slot 0 holds no format, so 0 can serve as the mark for not found yet.
        if (formats[i] == e.source && s == 0) s = i;
        if (formats[i] == e.destination && d == 0) d = i;
      }
      entries[s][d] = e.function;
    }
  }
};
constexpr ConverterTable kConverters;

RowConvertFunction DirectConverter(int source, int destination) {
  const int s = ConverterIndex(source), d = ConverterIndex(destination);
  // A negative index has to be caught before it reaches the array.
  return s < 0 || d < 0 ? nullptr : kConverters.entries[s][d];
}

// A row converter for one pair, direct or through a temporary ARGB32 row.
class RowConverter {
 public:
  // Without a direct converter, both halves of the way through ARGB32 must exist or the object is
  // invalid. Luminance8 to RGBA32 takes two steps: grey 80 becomes 255, 80, 80, 80 and then 80,
  // 80, 80, 255. ARGB32 with itself is invalid, as the list has no such entry, so callers compare
  // the formats first.
  RowConverter(int source, int destination) {
    m_First = DirectConverter(source, destination);
    if (m_First == nullptr) {
      m_First = DirectConverter(source, kTexFormatARGB32);
      m_Second = DirectConverter(kTexFormatARGB32, destination);
      m_ThroughARGB = true;
      if (m_First == nullptr || m_Second == nullptr) m_First = m_Second = nullptr;
    }
  }
  ~RowConverter() {
    if (m_Buffer != nullptr) FreeWithLabel(m_Buffer, kMemTempAlloc);
  }
  // The object owns m_Buffer, and a copy would free it a second time.
  RowConverter(const RowConverter&) = delete;
  RowConverter& operator=(const RowConverter&) = delete;

  bool IsValid() const { return m_First != nullptr; }

  // Call this only when IsValid holds, because m_First is called unchecked.
  void Convert(uint8_t* destination, const uint8_t* source, int count) {
    if (!m_ThroughARGB) {
      m_First(destination, source, count);
      return;
    }
    // The buffer grows only when a longer row arrives and serves the rows after it. Its old
    // content is not needed, so it is freed before the new one is taken.
    if (count > m_Capacity) {
      if (m_Buffer != nullptr) FreeWithLabel(m_Buffer, kMemTempAlloc);
      m_Buffer = static_cast<uint8_t*>(
          AllocateWithLabel(static_cast<size_t>(count + 1) * 4, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
      m_Capacity = count;
    }
    m_First(m_Buffer, source, count);
    m_Second(destination, m_Buffer, count);
  }

 private:
  // The direct converter, or the step into ARGB32 when m_ThroughARGB is set.
  RowConvertFunction m_First = nullptr;
  RowConvertFunction m_Second = nullptr;
  bool m_ThroughARGB = false;
  uint8_t* m_Buffer = nullptr;
  // Counted in pixels, not bytes.
  int m_Capacity = 0;
};

// ---------------------------------------------------------------------------------------------------
// Scalers

struct ScaleJob {
  uint8_t* destination;
  // The two source rows around the current y position; both point at the same row at the last row
  // and in point mode.
  const uint8_t* row0;
  const uint8_t* row1;
  int destinationWidth;
  int sourceWidth;
  // Column position and increment in 16.16 fixed point: the upper bits are the pixel index, the
  // low 16 the fraction. With 64 bits a wide row can be shifted left by 16 without overflow.
  int64_t xStart;
  int64_t xStep;
  uint32_t yFraction;  // low 16 bits of the y position
};
using ScaleFunction = void (*)(const ScaleJob& job);

// Copies whole pixels of N bytes without looking at their channels, so one instance serves all
// formats of that size. The position is cut to its index; row1 and the y fraction are not used.
template <int N>
void PointScale(const ScaleJob& job) {
  int64_t x = job.xStart;
  for (int k = 0; k < job.destinationWidth; ++k, x += job.xStep)
    std::memcpy(job.destination + k * N, job.row0 + (x >> 16) * N, N);
}

// Channel layouts the bilinear scalers interpolate: bytes (weight range 256), or the fields of a
// 16-bit word.
template <int Bytes>
struct ByteLayout {
  static constexpr int kBytes = Bytes, kChannels = Bytes, kWeightBits = 8;
  static void Load(const uint8_t* p, int* c) {
    for (int i = 0; i < Bytes; ++i) c[i] = p[i];
  }
  static void Store(uint8_t* p, const int* c) {
    for (int i = 0; i < Bytes; ++i) p[i] = static_cast<uint8_t>(c[i]);
  }
};
struct Layout565 {
  // The weight width sets how finely positions between two pixels are told apart: 5 bits give 32
  // steps.
  static constexpr int kBytes = 2, kChannels = 3, kWeightBits = 5;
  static void Load(const uint8_t* p, int* c) {
    const int w = Word(p);
    c[0] = w >> 11, c[1] = (w >> 5) & 63, c[2] = w & 31;
  }
  // No masking is needed, because a weighted mean of values that fit a field fits it too.
  static void Store(uint8_t* p, const int* c) { PutWord(p, (c[0] << 11) | (c[1] << 5) | c[2]); }
};
struct Layout4444 {
  static constexpr int kBytes = 2, kChannels = 4, kWeightBits = 4;
  static void Load(const uint8_t* p, int* c) {
    const int w = Word(p);
    c[0] = w >> 12, c[1] = (w >> 8) & 15, c[2] = (w >> 4) & 15, c[3] = w & 15;
  }
  static void Store(uint8_t* p, const int* c) { PutWord(p, (c[0] << 12) | (c[1] << 8) | (c[2] << 4) | c[3]); }
};

// The right-hand neighbour of the last column is the last column itself: its weight is 0 there, and the
// source row may end exactly at that pixel.
template <class Layout>
void BilinearScale(const ScaleJob& job) {
  constexpr int B = Layout::kWeightBits, W = 1 << B, N = Layout::kBytes, C = Layout::kChannels;
  // Only the top B bits of the 16-bit fraction survive: 0x8000 becomes 128 with 8 bits and 16 with
  // 5.
  const int fy = static_cast<int>(job.yFraction >> (16 - B));
  const int last = job.sourceWidth - 1;
  int64_t x = job.xStart;
  for (int k = 0; k < job.destinationWidth; ++k, x += job.xStep) {
    const int i = static_cast<int>(x >> 16);
    const int j = std::min(i + 1, last);
    const int fx = static_cast<int>((x & 0xFFFF) >> (16 - B));
    int a0[4], a1[4], b0[4], b1[4], out[4];
    Layout::Load(job.row0 + i * N, a0);
    Layout::Load(job.row0 + j * N, a1);
    Layout::Load(job.row1 + i * N, b0);
    Layout::Load(job.row1 + j * N, b1);
    for (int c = 0; c < C; ++c) {
      // The two weights add up to W, so a result lies between its inputs. With 8 bits, 100 and 200
      // at fx = 128 give (12800 + 25600) >> 8 = 150; remainders are cut off at each shift.
      const int h0 = (a0[c] * (W - fx) + a1[c] * fx) >> B;
      const int h1 = (b0[c] * (W - fx) + b1[c] * fx) >> B;
      out[c] = (h0 * (W - fy) + h1 * fy) >> B;
    }
    Layout::Store(job.destination + k * N, out);
  }
}

// For a wider pixel the null result makes the caller fall back to ARGB32.
ScaleFunction PointScaler(int bytesPerPixel) {
  switch (bytesPerPixel) {
    case 1: return PointScale<1>;
    case 2: return PointScale<2>;
    case 3: return PointScale<3>;
    case 4: return PointScale<4>;
    default: return nullptr;
  }
}

// The choice depends on channel widths, not on their meaning: ARGB32 and BGRA32 share a scaler
// because each byte is blended on its own.
ScaleFunction BilinearScaler(int format) {
  switch (format) {
    case kTexFormatLuminance8:
    case kTexFormatAlpha8: return BilinearScale<ByteLayout<1>>;
    case kTexFormatRGB565: return BilinearScale<Layout565>;
    case kTexFormatRGB24:
    case kTexFormatBGR24: return BilinearScale<ByteLayout<3>>;
    case kTexFormatARGB4444:
    case kTexFormatRGBA4444: return BilinearScale<Layout4444>;
    case kTexFormatARGB32:
    case kTexFormatABGR32:
    case kTexFormatBGRA32:
    case kTexFormatRGBA32: return BilinearScale<ByteLayout<4>>;
    default: return nullptr;
  }
}

struct Steps {
  int64_t start, step;
};
// Bilinear shrinking samples at pixel centres: 4 to 2 gives step 131072 and start 32768, so
// positions 0.5 and 2.5 average pixels 0 with 1 and 2 with 3. At equal size or when growing, the
// ends are pinned instead: 2 to 4 steps by 21845 from 0 and ends at 65535, just short of pixel 1.
// Point mode starts half a step in, so 2 to 4 reads pixels 0, 0, 1, 1.
Steps ComputeSteps(unsigned mode, int s, int d) {
  if (mode == kBlitModeBilinear) {
    if (d < s) {
      // With d below s the step is at least 65536, which keeps the start from going negative.
      const int64_t step = (int64_t{s} << 16) / d;
      return {step / 2 - 32768, step};
    }
    // The lower bound of 1 avoids a division by zero for a single destination pixel.
    return {0, ((int64_t{s} << 16) - 65536) / std::max(d - 1, 1)};
  }
  const int64_t step = (int64_t{s} << 16) / d;
  return {step / 2, step};
}

// A temporary buffer freed when the call that made it returns.
class TempBuffer {
 public:
  explicit TempBuffer(size_t size)
      : m_Data(static_cast<uint8_t*>(AllocateWithLabel(std::max<size_t>(size, 1), 16, kMemTempAlloc, 0, __FILE__, __LINE__))) {}
  ~TempBuffer() { FreeWithLabel(m_Data, kMemTempAlloc); }
  TempBuffer(const TempBuffer&) = delete;
  TempBuffer& operator=(const TempBuffer&) = delete;
  uint8_t* Get() const { return m_Data; }

 private:
  uint8_t* m_Data;
};

// Both formats must be equal, since the byte count comes from the source's. Only the overlap from
// row 0 and column 0 on is copied; a larger destination keeps its remaining pixels.
void CopyRows(ImageReference& d, const ImageReference& s) {
  const int rows = std::min(s.GetHeight(), d.GetHeight());
  const size_t bytes = static_cast<size_t>(std::min(s.GetWidth(), d.GetWidth())) * GetTextureFormatBytesPerPixel(s.GetFormat());
  for (int r = 0; r < rows; ++r) std::memcpy(d.GetRowPtr(r), s.GetRowPtr(r), bytes);
}

// Scales in one format e: source rows are converted to e on demand, the scaler writes a row in e,
// and that row is converted to the destination format. Either conversion falls away when the
// formats already agree.
void ScaleIntegerImage(ImageReference& d, const ImageReference& s, unsigned mode) {
  const int sf = s.GetFormat(), df = d.GetFormat();
  int e = kTexFormatNone;
  if (sf == df) {
    e = sf;
  } else if (mode == kBlitModePoint) {
    // Point scaling mixes no values, so the conversion is put on the side with fewer columns:
    // shrinking 100 columns to 10 scales first and converts 10 pixels per row, while growing
    // converts the source first.
    e = d.GetWidth() < s.GetWidth() ? sf : df;
  } else {
    // Blending gains from more bits, so the 32-bit formats lead the list: RGB565 to RGBA32 is
    // interpolated as RGBA32, not in fields of 5 and 6 bits.
    for (int f : {ARGB, ABGR, BGRA, RGBA, C24, B24, C565, C4444, R4444, A8, L8})
      if (f == sf || f == df) {
        e = f;
        break;
      }
  }
  ScaleFunction scaler = nullptr;
  if (e != kTexFormatNone)
    scaler = mode == kBlitModePoint ? PointScaler(GetTextureFormatBytesPerPixel(e)) : BilinearScaler(e);
  if (scaler == nullptr) {
    e = kTexFormatARGB32;
    scaler = mode == kBlitModePoint ? PointScaler(4) : BilinearScaler(e);
  }
  // Pairs without converters are not blitted at all, so the destination stays as it was.
  RowConverter in(sf, e), out(e, df);
  const bool convertIn = sf != e, convertOut = e != df;
  // A converter is required only where a conversion takes place, so the invalid pair of ARGB32
  // with itself is no obstacle.
  if ((convertIn && !in.IsValid()) || (convertOut && !out.IsValid())) return;

  const int ebpp = GetTextureFormatBytesPerPixel(e);
  const int sw = s.GetWidth(), sh = s.GetHeight(), dw = d.GetWidth(), dh = d.GetHeight();
  const size_t rowBytes = static_cast<size_t>(std::max(sw, dw) + 1) * ebpp;
  // Two converted source rows are held at once, since bilinear blending needs a pair.
  TempBuffer rows(convertIn ? rowBytes * 2 : 1);
  TempBuffer scaled(convertOut ? rowBytes : 1);
  uint8_t* slot[2] = {rows.Get(), rows.Get() + rowBytes};
  int slotRow[2] = {-1, -1};
  // Reuses converted rows. keep names the other row that the same output row needs, so the
  // remaining slot is the one overwritten. Moving from rows 3 and 4 to rows 4 and 5, row 4 is
  // found and row 5 replaces row 3; when growing, neighbouring output rows often share both.
  auto fetch = [&](int row, int keep) -> const uint8_t* {
    if (!convertIn) return s.GetRowPtr(row);
    for (int k = 0; k < 2; ++k)
      if (slotRow[k] == row) return slot[k];
    const int k = slotRow[0] == keep ? 1 : 0;
    in.Convert(slot[k], s.GetRowPtr(row), sw);
    slotRow[k] = row;
    return slot[k];
  };

  const Steps xs = ComputeSteps(mode, sw, dw), ys = ComputeSteps(mode, sh, dh);
  ScaleJob job{};
  job.destinationWidth = dw;
  job.sourceWidth = sw;
  job.xStart = xs.start;
  job.xStep = xs.step;
  int64_t y = ys.start;
  for (int r = 0; r < dh; ++r, y += ys.step) {
    const int i = static_cast<int>(y >> 16);
    // The last row is its own neighbour, so no row past the image is read.
    const int i1 = i + 1 < sh ? i + 1 : i;
    // Row i is fetched with i1 protected, and then i1 with i protected; otherwise the second fetch
    // could overwrite the row behind job.row0.
    job.row0 = fetch(i, mode == kBlitModePoint ? -1 : i1);
    job.row1 = mode == kBlitModePoint ? job.row0 : fetch(i1, i);
    job.yFraction = static_cast<uint32_t>(y & 0xFFFF);
    job.destination = convertOut ? scaled.Get() : d.GetRowPtr(r);
    scaler(job);
    if (convertOut) out.Convert(d.GetRowPtr(r), scaled.Get(), dw);
  }
}

// ---------------------------------------------------------------------------------------------------
// Float and half images

void ReadFloatPixel(const PixelFormatDescriptor& d, const uint8_t* p, float* c, bool* has) {
  // Channels run in the order A, R, G, B whatever the format's own order, and index is the
  // element's place within the pixel. An absent channel leaves its c unset, so callers look at has
  // first.
  for (int ch = 0; ch < 4; ++ch) {
    has[ch] = d.channels[ch].present;
    if (!has[ch]) continue;
    if (d.kind == kPixelFormatHalf) {
      uint16_t h;
      std::memcpy(&h, p + d.channels[ch].index * 2, 2);
      c[ch] = HalfToFloat(h);
    } else {
      std::memcpy(&c[ch], p + d.channels[ch].index * 4, 4);
    }
  }
}

// The channel must be present in the descriptor; the callers test that.
void WriteFloatChannel(const PixelFormatDescriptor& d, uint8_t* p, int ch, float v) {
  if (d.kind == kPixelFormatHalf) {
    const uint16_t h = FloatToHalf(v);
    std::memcpy(p + d.channels[ch].index * 2, &h, 2);
  } else {
    std::memcpy(p + d.channels[ch].index * 4, &v, 4);
  }
}

void FloatRowToARGB32(uint8_t* destination, const uint8_t* source, int count, int format) {
  const PixelFormatDescriptor& d = GetPixelFormatDescriptor(format);
  for (int i = 0; i < count; ++i) {
    float c[4];
    bool has[4];
    ReadFloatPixel(d, source + i * d.bytesPerPixel, c, has);
    for (int ch = 0; ch < 4; ++ch) {
      if (!has[ch]) {
        // A channel the source lacks counts as full, which makes an image without alpha opaque.
        destination[i * 4 + ch] = 255;
        continue;
      }
      // NaN takes the lower bound.
      const float v = c[ch] > 0.0f ? std::min(c[ch], 1.0f) : 0.0f;
      // Adding 0.5 rounds to nearest: 0.5 gives 128.0 and so 128, while 1.0 gives 255.5, cut to
      // 255.
      destination[i * 4 + ch] = static_cast<uint8_t>(v * 255.0f + 0.5f);
    }
  }
}

// Dividing by 255 maps a full byte to exactly 1.0. Source channels that the destination lacks are
// dropped.
void ARGB32RowToFloat(uint8_t* destination, const uint8_t* source, int count, int format) {
  const PixelFormatDescriptor& d = GetPixelFormatDescriptor(format);
  for (int i = 0; i < count; ++i)
    for (int ch = 0; ch < 4; ++ch)
      if (d.channels[ch].present) WriteFloatChannel(d, destination + i * d.bytesPerPixel, ch, source[i * 4 + ch] / 255.0f);
}

// Values are not clamped to 0..1 here, so brighter ones survive between float formats. Channels
// the source lacks become 1.0.
void FloatRowToFloat(uint8_t* destination, int dformat, const uint8_t* source, int sformat, int count) {
  const PixelFormatDescriptor& sd = GetPixelFormatDescriptor(sformat);
  const PixelFormatDescriptor& dd = GetPixelFormatDescriptor(dformat);
  for (int i = 0; i < count; ++i) {
    float c[4];
    bool has[4];
    ReadFloatPixel(sd, source + i * sd.bytesPerPixel, c, has);
    for (int ch = 0; ch < 4; ++ch)
      if (dd.channels[ch].present) WriteFloatChannel(dd, destination + i * dd.bytesPerPixel, ch, has[ch] ? c[ch] : 1.0f);
  }
}

// Bilinear scaling of 16-byte float images of one format; false (with the report) for anything else.
bool ScaleFloatImage(ImageReference& d, const ImageReference& s) {
  // Both format checks run before the first write, so a false return leaves d as it was.
  if (s.GetFormat() != d.GetFormat()) {
    ORVEX_LOG_ERROR("Bilinear floating-point blitter is not supported for different pixel formats");
    return false;
  }
  if (s.GetFormat() != kTexFormatRGBAFloat && s.GetFormat() != kTexFormatARGBFloat) {
    ORVEX_LOG_ERROR("Bilinear floating-point blitter is only supported for RGBA float formats");
    return false;
  }
  const int sw = s.GetWidth(), sh = s.GetHeight(), dw = d.GetWidth(), dh = d.GetHeight();
  const Steps xs = ComputeSteps(kBlitModeBilinear, sw, dw), ys = ComputeSteps(kBlitModeBilinear, sh, dh);
  int64_t y = ys.start;
  for (int r = 0; r < dh; ++r, y += ys.step) {
    const int i = static_cast<int>(y >> 16);
    const int i1 = i + 1 < sh ? i + 1 : i;
    // Rows of a view need not be 4-byte aligned, so the floats are loaded and stored by bytes.
    const uint8_t* p0 = s.GetRowPtr(i);
    const uint8_t* p1 = s.GetRowPtr(i1);
    uint8_t* out = d.GetRowPtr(r);
    auto load = [](const uint8_t* row, int index) {
      float v;
      std::memcpy(&v, row + index * 4, 4);
      return v;
    };
    const float fy = static_cast<float>(y & 0xFFFF) / 65536.0f;
    int64_t x = xs.start;
    for (int k = 0; k < dw; ++k, x += xs.step) {
      const int a = static_cast<int>(x >> 16), b = std::min(a + 1, sw - 1);
      const float fx = static_cast<float>(x & 0xFFFF) / 65536.0f;
      for (int c = 0; c < 4; ++c) {
        // Blends the two columns within each row and then the two rows, using the whole 16-bit
        // fraction rather than the few weight bits of the integer scalers. The four channels are
        // treated alike, so RGBA and ARGB order need no distinction.
        const float top = load(p0, a * 4 + c) * (1 - fx) + load(p0, b * 4 + c) * fx;
        const float bottom = load(p1, a * 4 + c) * (1 - fx) + load(p1, b * 4 + c) * fx;
        const float v = top * (1 - fy) + bottom * fy;
        std::memcpy(out + (k * 4 + c) * 4, &v, 4);
      }
    }
  }
  return true;
}

void ConvertFloatToInteger(ImageReference& d, const ImageReference& s) {
  const int rows = std::min(s.GetHeight(), d.GetHeight()), count = std::min(s.GetWidth(), d.GetWidth());
  // ARGB32 is written directly, because the converter list has no entry from ARGB32 to itself and
  // out would be invalid.
  if (d.GetFormat() == kTexFormatARGB32) {
    for (int r = 0; r < rows; ++r) FloatRowToARGB32(d.GetRowPtr(r), s.GetRowPtr(r), count, s.GetFormat());
    return;
  }
  RowConverter out(kTexFormatARGB32, d.GetFormat());
  if (!out.IsValid()) return;
  TempBuffer row(static_cast<size_t>(count + 1) * 4);
  for (int r = 0; r < rows; ++r) {
    FloatRowToARGB32(row.Get(), s.GetRowPtr(r), count, s.GetFormat());
    out.Convert(d.GetRowPtr(r), row.Get(), count);
  }
}

void ConvertIntegerToFloat(ImageReference& d, const ImageReference& s) {
  const int rows = std::min(s.GetHeight(), d.GetHeight()), count = std::min(s.GetWidth(), d.GetWidth());
  // ARGB32 rows go straight to floats for the same reason; other formats are first unpacked into a
  // temporary ARGB32 row.
  if (s.GetFormat() == kTexFormatARGB32) {
    for (int r = 0; r < rows; ++r) ARGB32RowToFloat(d.GetRowPtr(r), s.GetRowPtr(r), count, d.GetFormat());
    return;
  }
  RowConverter in(s.GetFormat(), kTexFormatARGB32);
  if (!in.IsValid()) return;
  TempBuffer row(static_cast<size_t>(count + 1) * 4);
  for (int r = 0; r < rows; ++r) {
    in.Convert(row.Get(), s.GetRowPtr(r), count);
    ARGB32RowToFloat(d.GetRowPtr(r), row.Get(), count, d.GetFormat());
  }
}

// Every scaled case ends in ScaleFloatImage, so scaling works only in RGBAFloat or ARGBFloat and
// interpolates in both scaling modes. Other float formats are reported and not scaled.
void FloatBlit(ImageReference& d, const ImageReference& s, bool scale) {
  const bool sourceFloat = IsFloatOrHalfFormat(s.GetFormat()), destinationFloat = IsFloatOrHalfFormat(d.GetFormat());
  if (sourceFloat && destinationFloat) {
    if (scale) {
      ScaleFloatImage(d, s);
      return;
    }
    const int rows = std::min(s.GetHeight(), d.GetHeight()), count = std::min(s.GetWidth(), d.GetWidth());
    for (int r = 0; r < rows; ++r) FloatRowToFloat(d.GetRowPtr(r), d.GetFormat(), s.GetRowPtr(r), s.GetFormat(), count);
    return;
  }
  if (sourceFloat) {
    if (!scale) {
      ConvertFloatToInteger(d, s);
      return;
    }
    // Scaling happens in the source's float format, and the values are clamped to bytes only
    // afterwards. If the scaling is refused, d is not written.
    Image scaled(d.GetWidth(), d.GetHeight(), s.GetFormat());
    if (ScaleFloatImage(scaled, s)) ConvertFloatToInteger(d, scaled);
    return;
  }
  if (!scale) {
    ConvertIntegerToFloat(d, s);
    return;
  }
  // The order is reversed here: the integer source is widened first, because ScaleFloatImage needs
  // both sides in the destination's float format.
  Image converted(s.GetWidth(), s.GetHeight(), d.GetFormat());
  ConvertIntegerToFloat(converted, s);
  ScaleFloatImage(d, converted);
}

// Picks the route from cheap to costly: a row copy for equal formats without scaling, then
// anything with a float side, then integer conversion without or with scaling. In copy mode the
// sizes may differ, and only the common area is handled.
void BlitCore(ImageReference& d, const ImageReference& s, unsigned mode) {
  const bool scale = (mode == kBlitModePoint || mode == kBlitModeBilinear) &&
                     (s.GetWidth() != d.GetWidth() || s.GetHeight() != d.GetHeight());
  const bool convert = s.GetFormat() != d.GetFormat();
  if (!scale && !convert) {
    CopyRows(d, s);
    return;
  }
  if (IsFloatOrHalfFormat(s.GetFormat()) || IsFloatOrHalfFormat(d.GetFormat())) {
    FloatBlit(d, s, scale);
    return;
  }
  tLuminance = &GetLuminanceTable();
  if (!scale) {
    RowConverter converter(s.GetFormat(), d.GetFormat());
    if (!converter.IsValid()) return;
    const int rows = std::min(s.GetHeight(), d.GetHeight()), count = std::min(s.GetWidth(), d.GetWidth());
    for (int r = 0; r < rows; ++r) converter.Convert(d.GetRowPtr(r), s.GetRowPtr(r), count);
    return;
  }
  ScaleIntegerImage(d, s, mode);
}

}  // namespace

uint8_t LuminanceOf(uint8_t r, uint8_t g, uint8_t b) {
  // Lum reads through this thread's pointer, so it has to be set before the call.
  tLuminance = &GetLuminanceTable();
  return Lum(r, g, b);
}

void BlitImage(ImageReference& destination, const ImageReference& source, unsigned mode) {
  if (destination.GetImageData() == nullptr || source.GetImageData() == nullptr) return;
  // A mode that fits neither this branch nor the high-quality one draws nothing.
  if (mode <= kBlitModeBilinear) {
    BlitCore(destination, source, mode);
  } else if (mode == kBlitModeHighQuality) {
    // The working format of the resize, and how source and destination reach it.
    const int sf = source.GetFormat(), df = destination.GetFormat();
    // Takes the first listed format that either side already has, so at most one conversion is
    // needed. With Alpha8 on one side the resize handles a single channel.
    int c = kTexFormatNone;
    for (int f : {kTexFormatAlpha8, kTexFormatRGB24, kTexFormatBGR24, kTexFormatRGBA32, kTexFormatBGRA32, kTexFormatARGB32,
                  kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat})
      if (f == sf || f == df) {
        c = f;
        break;
      }
    if (c == kTexFormatNone) {
      // Packed 16-bit formats are resized with a whole byte per channel: RGB565 to RGB565 goes
      // through RGB24 both ways. Pairs that match nothing return without drawing.
      if (sf == kTexFormatARGB4444 || df == kTexFormatARGB4444) c = kTexFormatARGB32;
      else if (sf == kTexFormatRGBA4444 || df == kTexFormatRGBA4444) c = kTexFormatRGBA32;
      else if (sf == kTexFormatRGB565 || df == kTexFormatRGB565) c = kTexFormatRGB24;
      else return;
    }
    if (sf == c && df == c) {
      ResizeImageHighQuality(source, destination, false);
    } else if (sf == c) {
      Image resized(destination.GetWidth(), destination.GetHeight(), c);
      ResizeImageHighQuality(source, resized, false);
      // The nested call uses copy mode on equal sizes, so it ends in BlitCore and does not come
      // back to this branch.
      BlitImage(destination, resized, kBlitModeCopy);
    } else if (df == c) {
      Image converted(source.GetWidth(), source.GetHeight(), c);
      BlitImage(converted, source, kBlitModeCopy);
      ResizeImageHighQuality(converted, destination, false);
    } else {
      Image converted(source.GetWidth(), source.GetHeight(), c);
      BlitImage(converted, source, kBlitModeCopy);
      Image resized(destination.GetWidth(), destination.GetHeight(), c);
      ResizeImageHighQuality(converted, resized, false);
      BlitImage(destination, resized, kBlitModeCopy);
    }
  }
}

void BlitImageAt(ImageReference& destination, int x, int y, const ImageReference& source) {
  // Intersects in destination coordinates, with 64-bit sums so that x plus a width cannot
  // overflow. A source 5 wide placed at x = -2 gives x0 = 0 and x1 = 3, so 3 columns are taken
  // from source column 2 on.
  const int64_t x0 = std::max<int64_t>(0, x), y0 = std::max<int64_t>(0, y);
  const int64_t x1 = std::min<int64_t>(destination.GetWidth(), int64_t{x} + source.GetWidth());
  const int64_t y1 = std::min<int64_t>(destination.GetHeight(), int64_t{y} + source.GetHeight());
  if (x1 <= x0 || y1 <= y0) return;
  const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
  const ImageReference from = source.ClipImage(static_cast<int>(x0 - x), static_cast<int>(y0 - y), w, h);
  ImageReference to = destination.ClipImage(static_cast<int>(x0), static_cast<int>(y0), w, h);
  BlitImage(to, from, kBlitModeCopy);
}

void ClearImage(ImageReference& image, const uint8_t color[4], int flags) {
  if (image.GetImageData() == nullptr) return;
  if (IsFloatOrHalfFormat(image.GetFormat())) {
    ORVEX_LOG_ERROR("Clearing float images not supported in player");
    return;
  }
  const PixelFormatDescriptor& d = GetPixelFormatDescriptor(image.GetFormat());
  // Formats without a channel layout of their own (code 21) borrow the RGBA32 one, whose pixels
  // are wider than theirs: there is nothing to clear by it.
  if (d.bytesPerPixel != GetTextureFormatBytesPerPixel(image.GetFormat())) return;
  // Colour bytes in the descriptor's channel order A, R, G, B.
  const uint8_t byChannel[4] = {color[3], color[0], color[1], color[2]};
  // mask gathers the bits to overwrite and value holds the colour packed for one pixel. Building
  // both once leaves the pixel loop with a single combination of bits.
  uint32_t mask = 0, value = 0;
  for (int ch = 0; ch < 4; ++ch) {
    const PixelFormatDescriptor::Channel& c = d.channels[ch];
    if (c.mask == 0) continue;
    const bool write = ch == kChannelA ? (flags & kClearImageAlpha) != 0 : (flags & kClearImageColor) != 0;
    if (write) mask |= c.mask;
    // Lines up the colour byte's highest bit with the channel's. For a 5-bit channel at bits 11 to
    // 15, top is 15 and the byte moves up by 8, the mask dropping its low 3 bits; at bits 0 to 4,
    // top is 4 and the byte moves down by 3.
    const int top = c.shift + c.bits - 1;
    const uint32_t v = top >= 7 ? uint32_t{byChannel[ch]} << (top - 7) : uint32_t{byChannel[ch]} >> (7 - top);
    value |= v & c.mask;
  }
  const int n = d.bytesPerPixel;
  for (int r = 0; r < image.GetHeight(); ++r) {
    uint8_t* p = image.GetRowPtr(r);
    for (int x = 0; x < image.GetWidth(); ++x, p += n) {
      // Starts at zero because fewer than four bytes may be read into it. Channels that flags does
      // not select are kept from this value.
      uint32_t old = 0;
      std::memcpy(&old, p, n);
      const uint32_t pixel = (value & mask) | (old & ~mask);
      std::memcpy(p, &pixel, n);
    }
  }
}

// data must have room for the whole chain, as each level is written right behind the one it is
// made from. Every side halves down to a minimum of 1; a chain of one level or a compressed format
// is left alone.
void GenerateMipMaps(uint8_t* data, int width, int height, int depth, int format) {
  const int count = CalculateMipMapCount3D(width, height, depth);
  if (count <= 1 || IsCompressedTextureFormat(format)) return;
  const int bpp = GetTextureFormatBytesPerPixel(format);
  int w = width, h = height, dd = depth;
  uint8_t* level = data;
  for (int i = 1; i < count; ++i) {
    const size_t levelBytes = static_cast<size_t>(CalculateImageSize(w, h, format)) * dd;
    uint8_t* next = level + levelBytes;
    const int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(dd / 2, 1);
    const size_t sliceBytes = static_cast<size_t>(w) * h * bpp, nextSliceBytes = static_cast<size_t>(nw) * nh * bpp;
    if (dd < 2) {
      ImageReference to(nw, nh, nw * bpp, format, next);
      // Halving an even side puts each sample midway between two pixels, which averages them. An
      // odd side does not split evenly: 5 to 2 samples at 0.75 and 3.25.
      BlitImage(to, ImageReference(w, h, w * bpp, format, level), kBlitModeBilinear);
    } else {
      // Volume levels also merge slices in pairs: 4 slices become 2, made from 0 with 1 and 2 with
      // 3. One of each pair is shrunk into the destination and the other into this buffer. With a
      // depth of 5 the last slice has no partner and is not read.
      TempBuffer slice(nextSliceBytes);
      ImageReference temporary(nw, nh, nw * bpp, format, slice.Get());
      for (int k = 0; k < nd; ++k) {
        ImageReference to(nw, nh, nw * bpp, format, next + k * nextSliceBytes);
        BlitImage(to, ImageReference(w, h, w * bpp, format, level + 2 * k * sliceBytes), kBlitModeBilinear);
        BlitImage(temporary, ImageReference(w, h, w * bpp, format, level + (2 * k + 1) * sliceBytes), kBlitModeBilinear);
        uint8_t* out = next + k * nextSliceBytes;
        for (size_t b = 0; b < nextSliceBytes; ++b) out[b] = static_cast<uint8_t>((out[b] + slice.Get()[b]) >> 1);
      }
    }
    level = next;
    w = nw, h = nh, dd = nd;
  }
}

// Walks the pixels as one unbroken run of four bytes each, so the image needs a 4-byte format and
// no gap between rows.
void ReconstructNormalZ(ImageReference& image) {
  if (image.GetImageData() == nullptr) return;
  uint8_t* p = image.GetImageData();
  const size_t count = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
  for (size_t i = 0; i < count; ++i, p += 4) {
    // Both are read before any write, because byte 3 is overwritten below.
    const int x = p[3], y = p[1];
    const float nx = 2.0f * x / 255.0f - 1.0f, ny = 2.0f * y / 255.0f - 1.0f;
    // x = y = 255 gives 1 - 1 - 1 = -1. A pair longer than a unit vector gets z = 0, which avoids
    // the root of a negative number.
    const float radicand = 1.0f - nx * nx - ny * ny;
    const int z = radicand < 0.0f ? 0 : std::min(255, static_cast<int>(255.0f * std::sqrt(radicand)));
    p[0] = static_cast<uint8_t>(x);
    p[2] = static_cast<uint8_t>(z);
    p[3] = 255;
  }
}
