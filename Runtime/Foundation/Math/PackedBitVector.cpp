#include "Runtime/Foundation/Math/PackedBitVector.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define ORVEX_HAS_WIDE_UNPACK 1
// Only the functions marked so are compiled for AVX2; the rest of the file stays at the build's base.
#define ORVEX_WIDE_UNPACK __attribute__((target("avx2")))
#else
#define ORVEX_HAS_WIDE_UNPACK 0
#endif

#include "Runtime/Foundation/Containers/dynamic_array.h"

namespace {

inline uint32_t LoadPackedBits(const uint8_t* data, size_t size, uint64_t bit, int count) {
  // Where eight bytes can be loaded the item is one shift of a little-endian word away (the stream's bit
  // k is bit k of that word); near the end, and on big-endian hosts, it is gathered byte by byte.
  if constexpr (std::endian::native == std::endian::little) {
    const uint64_t first = bit >> 3;
    if (first + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, data + first, 8);
      const uint64_t mask = count >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << count) - 1;
      return static_cast<uint32_t>((word >> (bit & 7)) & mask);
    }
  }
  uint64_t value = 0;
  int got = 0;
  while (got < count) {
    const uint64_t byte = bit >> 3;
    if (byte >= size) break;  // what lies past the stream reads as zeros
    const int shift = static_cast<int>(bit & 7);
    const int take = std::min(8 - shift, count - got);
    value |= static_cast<uint64_t>((data[byte] >> shift) & ((1u << take) - 1)) << got;
    got += take;
    bit += static_cast<uint64_t>(take);
  }
  return static_cast<uint32_t>(value);
}

// How many items from the first can be read with one 8-byte load each without passing the stream's end.
size_t LoadableItems(size_t size, int bits) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  if (size < 8) return 0;
  return static_cast<size_t>(((static_cast<uint64_t>(size) - 7) * 8 - 1) / static_cast<uint64_t>(bits)) + 1;
}

inline uint32_t LoadCode(const uint8_t* data, uint64_t bit, uint64_t mask) {
  uint64_t word;
  std::memcpy(&word, data + (bit >> 3), 8);
  return static_cast<uint32_t>((word >> (bit & 7)) & mask);
}

// Codes are cut out eight at a time where the CPU allows it: eight items of b bits take exactly b bytes,
// so a group starting at an item index that is a multiple of 8 starts on a byte, and every shift and
// mask of its items is known once b is. Codes of up to 25 bits lie within four bytes of their first
// byte, which a byte shuffle gathers per lane before one variable shift and one mask.
constexpr int kWideMaxBits = 25;

#if ORVEX_HAS_WIDE_UNPACK
bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
bool gWideUnpack = CpuHasAvx2();

// The byte offset of the second half of a group: its four items are gathered from a load of their own.
constexpr int HighHalfByte(int bits) { return 4 * bits / 8; }

// Writes 32-bit codes, or their low 16 bits (the index buffers' form).
template <int kBits, class T>
ORVEX_WIDE_UNPACK void UnpackGroupsWide(const uint8_t* data, size_t groups, T* out) {
  alignas(32) uint8_t shuffle[32];
  alignas(32) uint32_t shifts[8];
  for (int k = 0; k < 8; ++k) {
    const int bit = k * kBits;
    const int base = k < 4 ? 0 : HighHalfByte(kBits);
    for (int j = 0; j < 4; ++j) shuffle[4 * k + j] = static_cast<uint8_t>((bit >> 3) - base + j);
    shifts[k] = static_cast<uint32_t>(bit & 7);
  }
  const __m256i pick = _mm256_load_si256(reinterpret_cast<const __m256i*>(shuffle));
  const __m256i shift = _mm256_load_si256(reinterpret_cast<const __m256i*>(shifts));
  const __m256i mask = _mm256_set1_epi32(static_cast<int>((1u << kBits) - 1));
  // The low two bytes of each lane, packed into the low eight bytes of each half.
  const __m256i lowHalves = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                             0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
  for (size_t g = 0; g < groups; ++g, data += kBits, out += 8) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + HighHalfByte(kBits)));
    __m256i codes = _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    codes = _mm256_and_si256(_mm256_srlv_epi32(_mm256_shuffle_epi8(codes, pick), shift), mask);
    if constexpr (sizeof(T) == 4) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), codes);
    } else {
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(codes, lowHalves), 0x08);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
    }
  }
}

template <class T>
using UnpackGroupsFunction = void (*)(const uint8_t*, size_t, T*);
template <class T, size_t... kIndex>
constexpr auto MakeWideUnpackers(std::index_sequence<kIndex...>) {
  return std::array<UnpackGroupsFunction<T>, sizeof...(kIndex) + 1>{nullptr,
                                                                      &UnpackGroupsWide<int(kIndex) + 1, T>...};
}
template <class T>
constexpr auto kUnpackGroups = MakeWideUnpackers<T>(std::make_index_sequence<kWideMaxBits>());
#endif

// The codes of items [first, first + count) of a stream of bits-bit items (1 to 32), into out (as 32 bits,
// or their low 16). What lies past the stream reads as zeros, as it does for the single-item reader.
template <class T>
void UnpackCodes(const uint8_t* data, size_t size, int bits, size_t first, size_t count, T* out) {
  if constexpr (std::endian::native == std::endian::little) {
    // Codes of one or two whole bytes are the stream's own little-endian numbers: widened, or copied,
    // with no shifts or masks; what lies past the stream is read as below.
    if (bits == 8 || bits == 16) {
      const size_t width = static_cast<size_t>(bits) / 8;
      const size_t whole = size / width > first ? std::min(count, size / width - first) : 0;
      const uint8_t* from = data + first * width;
      size_t i = 0;
      if (width == sizeof(T)) {
        std::memcpy(out, from, whole * width);
        i = whole;
      }
#if defined(__SSE2__)
      if constexpr (sizeof(T) == 4) {
        const __m128i zero = _mm_setzero_si128();
        auto* words = reinterpret_cast<__m128i*>(out + i);
        if (width == 1) {
          for (; i + 16 <= whole; i += 16, words += 4) {
            const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            const __m128i low = _mm_unpacklo_epi8(codes, zero), high = _mm_unpackhi_epi8(codes, zero);
            _mm_storeu_si128(words, _mm_unpacklo_epi16(low, zero));
            _mm_storeu_si128(words + 1, _mm_unpackhi_epi16(low, zero));
            _mm_storeu_si128(words + 2, _mm_unpacklo_epi16(high, zero));
            _mm_storeu_si128(words + 3, _mm_unpackhi_epi16(high, zero));
          }
        } else {
          for (; i + 8 <= whole; i += 8, words += 2) {
            const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 2 * i));
            _mm_storeu_si128(words, _mm_unpacklo_epi16(codes, zero));
            _mm_storeu_si128(words + 1, _mm_unpackhi_epi16(codes, zero));
          }
        }
      }
#endif
      if (width == 1) {
        for (; i < whole; ++i) out[i] = from[i];
      } else {
        for (; i < whole; ++i) {
          uint16_t code;
          std::memcpy(&code, from + 2 * i, 2);
          out[i] = code;
        }
      }
      for (i = whole; i < count; ++i)
        out[i] = static_cast<T>(LoadPackedBits(data, size, (first + i) * static_cast<uint64_t>(bits), bits));
      return;
    }
  }
  const uint64_t mask = bits >= 32 ? 0xFFFFFFFFu : (uint64_t{1} << bits) - 1;
  const size_t loadable = LoadableItems(size, bits);
  size_t i = 0;
  uint64_t bit = first * static_cast<uint64_t>(bits);
#if ORVEX_HAS_WIDE_UNPACK
  if (gWideUnpack && bits <= kWideMaxBits) {
    // Single items up to the first group, then whole groups while both halves' loads stay in the stream.
    for (; i < count && (first + i) % 8 != 0; ++i, bit += static_cast<uint64_t>(bits))
      out[i] = static_cast<T>(first + i < loadable ? LoadCode(data, bit, mask) : LoadPackedBits(data, size, bit, bits));
    const size_t byte = static_cast<size_t>(bit >> 3);
    const size_t reach = static_cast<size_t>(HighHalfByte(bits)) + 16;
    size_t groups = (count - i) / 8;
    if (byte + reach > size)
      groups = 0;
    else
      groups = std::min(groups, (size - reach - byte) / static_cast<size_t>(bits) + 1);
    kUnpackGroups<T>[static_cast<size_t>(bits)](data + byte, groups, out + i);
    i += groups * 8;
    bit += groups * 8 * static_cast<uint64_t>(bits);
  }
#endif
  for (; i < count && first + i < loadable; ++i, bit += static_cast<uint64_t>(bits))
    out[i] = static_cast<T>(LoadCode(data, bit, mask));
  for (; i < count; ++i, bit += static_cast<uint64_t>(bits)) out[i] = static_cast<T>(LoadPackedBits(data, size, bit, bits));
}

// How many codes the bulk unpackers cut out before using them: enough for the groups' loop to run long,
// few enough to stay in the first-level cache with what they turn into.
constexpr size_t kCodeBlock = 1024;

}  // namespace

bool SetPackedBitWideUnpack(bool wide) {
#if ORVEX_HAS_WIDE_UNPACK
  if (wide && !CpuHasAvx2()) return false;
  gWideUnpack = wide;
  return true;
#else
  return !wide;
#endif
}

bool PackedBitWideUnpackInUse() {
#if ORVEX_HAS_WIDE_UNPACK
  return gWideUnpack;
#else
  return false;
#endif
}

uint32_t ReadPackedBits(const uint8_t* data, size_t size, uint64_t bit, int count) {
  return LoadPackedBits(data, size, bit, count);
}

void WritePackedBits(uint8_t* data, uint64_t bit, int count, uint32_t value) {
  int put = 0;
  while (put < count) {
    const int shift = static_cast<int>(bit & 7);
    const int take = std::min(8 - shift, count - put);
    data[bit >> 3] |= static_cast<uint8_t>(((value >> put) & ((1u << take) - 1)) << shift);
    put += take;
    bit += static_cast<uint64_t>(take);
  }
}

namespace {

size_t PackedByteCount(uint64_t items, int bits) { return static_cast<size_t>((items * static_cast<uint64_t>(bits) + 7) / 8); }

bool IsConsistentVector(uint32_t items, uint8_t bits, size_t bytes) {
  return bits <= 32 && bytes >= PackedByteCount(items, bits);
}

double MaxCode(int bits) { return static_cast<double>((uint64_t{1} << bits) - 1); }

template <class T>
void PackIntsImpl(PackedIntVector& vector, const T* values, size_t count) {
  uint32_t largest = 0;
  for (size_t i = 0; i < count; ++i) largest = std::max<uint32_t>(largest, values[i]);
  const int bits = largest == 0 ? 0 : 32 - std::countl_zero(largest);
  vector.m_NumItems = static_cast<uint32_t>(count);
  vector.m_BitSize = static_cast<uint8_t>(bits);
  vector.m_Data.clear();
  vector.m_Data.resize_initialized(PackedByteCount(count, bits), 0);
  if (bits == 0) return;
  for (size_t i = 0; i < count; ++i) WritePackedBits(vector.m_Data.data(), i * static_cast<uint64_t>(bits), bits, values[i]);
}

template <class T>
void UnpackIntsImpl(const PackedIntVector& vector, T* out, size_t count) {
  count = std::min<size_t>(count, vector.m_NumItems);
  const int bits = std::min<int>(vector.m_BitSize, 32);
  if (bits == 0) {
    std::fill(out, out + count, T{0});
    return;
  }
  const uint8_t* data = vector.m_Data.data();
  const size_t size = vector.m_Data.size();
  UnpackCodes(data, size, bits, 0, count, out);
}

}  // namespace

void PackedIntVector::PackInts(const uint32_t* values, size_t count) { PackIntsImpl(*this, values, count); }
void PackedIntVector::PackInts(const uint16_t* values, size_t count) { PackIntsImpl(*this, values, count); }
void PackedIntVector::UnpackInts(uint32_t* out) const { UnpackIntsImpl(*this, out, m_NumItems); }
void PackedIntVector::UnpackInts(uint16_t* out) const { UnpackIntsImpl(*this, out, m_NumItems); }
void PackedIntVector::UnpackInts(uint32_t* out, size_t count) const { UnpackIntsImpl(*this, out, count); }

uint32_t PackedIntVector::GetItem(size_t index) const {
  const int bits = std::min<int>(m_BitSize, 32);
  if (index >= m_NumItems || bits == 0) return 0;
  return ReadPackedBits(m_Data.data(), m_Data.size(), index * static_cast<uint64_t>(bits), bits);
}

bool PackedIntVector::IsConsistent() const { return IsConsistentVector(m_NumItems, m_BitSize, m_Data.size()); }

void PackedFloatVector::PackFloats(const float* values, int itemsPerChunk, size_t chunkStride, size_t chunkCount,
                                   int bitSize, bool addRangeBits) {
  const auto item = [&](size_t chunk, int k) {
    float v;
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(values) + chunk * chunkStride + static_cast<size_t>(k) * 4, 4);
    return v;
  };
  float smallest = INFINITY;
  float largest = -INFINITY;
  for (size_t c = 0; c < chunkCount; ++c)
    for (int k = 0; k < itemsPerChunk; ++k) {
      smallest = std::min(smallest, item(c, k));
      largest = std::max(largest, item(c, k));
    }
  const size_t count = chunkCount * static_cast<size_t>(itemsPerChunk);
  if (count == 0) smallest = largest = 0;
  m_Range = largest - smallest;
  m_Start = smallest;
  int bits = bitSize;
  if (addRangeBits && m_Range > 0) bits += static_cast<int>(std::ceil(std::log2(m_Range)));
  bits = std::clamp(bits, 1, 32);
  if (smallest == largest) bits = 0;
  m_NumItems = static_cast<uint32_t>(count);
  m_BitSize = static_cast<uint8_t>(bits);
  m_Data.clear();
  m_Data.resize_initialized(PackedByteCount(count, bits), 0);
  if (bits == 0) return;
  const float scale = m_Range > 0 ? 1.0f / m_Range : 0.0f;
  const double maxCode = MaxCode(bits);
  uint64_t bit = 0;
  for (size_t c = 0; c < chunkCount; ++c)
    for (int k = 0; k < itemsPerChunk; ++k, bit += static_cast<uint64_t>(bits)) {
      float t = (item(c, k) - m_Start) * scale;
      t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;  // NaN counts as the start
      const auto code = static_cast<uint32_t>(static_cast<uint64_t>(maxCode * static_cast<double>(t) + 0.5));
      WritePackedBits(m_Data.data(), bit, bits, code);
    }
}

float PackedFloatVector::GetItem(size_t index) const {
  const int bits = std::min<int>(m_BitSize, 32);
  if (bits == 0 || index >= m_NumItems) return m_Start;
  const uint32_t code = ReadPackedBits(m_Data.data(), m_Data.size(), index * static_cast<uint64_t>(bits), bits);
  return static_cast<float>(static_cast<double>(m_Start) + code * static_cast<double>(m_Range) / MaxCode(bits));
}

namespace {

// The value of a float code, computed the one way every unpacker computes it.
inline float FloatOfCode(uint32_t code, double start, double range, double maxCode) {
  return static_cast<float>(start + code * range / maxCode);
}

// The values of all 2^bits codes. Two at a time where the host has SSE2: the same double operations,
// each rounded as the scalar ones are, so the table matches FloatOfCode bit for bit.
void FillFloatTable(float* table, uint32_t codes, double start, double range, double maxCode) {
  uint32_t code = 0;
#if defined(__SSE2__)
  const __m128d startPair = _mm_set1_pd(start);
  const __m128d rangePair = _mm_set1_pd(range);
  const __m128d maxPair = _mm_set1_pd(maxCode);
  __m128i pair = _mm_set_epi32(0, 0, 1, 0);
  const __m128i two = _mm_set_epi32(0, 0, 2, 2);
  for (; code + 2 <= codes; code += 2) {
    const __m128d value = _mm_add_pd(startPair, _mm_div_pd(_mm_mul_pd(_mm_cvtepi32_pd(pair), rangePair), maxPair));
    _mm_storel_pi(reinterpret_cast<__m64*>(table + code), _mm_cvtpd_ps(value));
    pair = _mm_add_epi32(pair, two);
  }
#endif
  for (; code < codes; ++code) table[code] = FloatOfCode(code, start, range, maxCode);
}

// Whole chunks from a block of decoded values, the chunk width known at compile time where it is small.
template <int kPerChunk, class T>
void WriteChunks(const T* values, size_t chunks, int perChunk, uint8_t* bytes, size_t stride) {
  const size_t width = static_cast<size_t>(kPerChunk > 0 ? kPerChunk : perChunk);
  if (stride == width * sizeof(T)) {
    std::memcpy(bytes, values, chunks * stride);
    return;
  }
  for (size_t c = 0; c < chunks; ++c, bytes += stride, values += width) std::memcpy(bytes, values, width * sizeof(T));
}

template <class T>
void WriteChunksOfWidth(const T* values, size_t chunks, int perChunk, uint8_t* bytes, size_t stride) {
  switch (perChunk) {
    case 1: WriteChunks<1>(values, chunks, 1, bytes, stride); break;
    case 2: WriteChunks<2>(values, chunks, 2, bytes, stride); break;
    case 3: WriteChunks<3>(values, chunks, 3, bytes, stride); break;
    case 4: WriteChunks<4>(values, chunks, 4, bytes, stride); break;
    default: WriteChunks<0>(values, chunks, perChunk, bytes, stride);
  }
}

// Whole chunks straight from their codes through the table of their values. Restricted, so that the
// pointers stay in registers while bytes are written.
template <int kPerChunk, class T>
void LookUpChunks(const T* __restrict table, const uint32_t* __restrict codes, size_t chunks, int perChunk,
                  uint8_t* __restrict bytes, size_t stride) {
  if constexpr (sizeof(T) == 1 && kPerChunk == 4) {
    // Four bytes (a colour) joined in a register and stored as one word.
    for (size_t c = 0; c < chunks; ++c, bytes += stride, codes += 4) {
      const uint32_t word = uint32_t{table[codes[0]]} | uint32_t{table[codes[1]]} << 8 |
                            uint32_t{table[codes[2]]} << 16 | uint32_t{table[codes[3]]} << 24;
      const uint8_t chunk[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
      std::memcpy(bytes, chunk, 4);
    }
    return;
  }
  // Each value stored where it goes: gathered into a chunk first, small stores would feed one wide load,
  // which the core cannot forward from them.
  const int width = kPerChunk > 0 ? kPerChunk : perChunk;
  for (size_t c = 0; c < chunks; ++c, bytes += stride)
#pragma GCC unroll 4
    for (int k = 0; k < width; ++k, ++codes) {
      const T value = table[*codes];
      std::memcpy(bytes + static_cast<size_t>(k) * sizeof(T), &value, sizeof(T));
    }
}

template <class T>
void LookUpChunksOfWidth(const T* table, const uint32_t* codes, size_t chunks, int perChunk, uint8_t* bytes,
                         size_t stride) {
  switch (perChunk) {
    case 1: LookUpChunks<1>(table, codes, chunks, 1, bytes, stride); break;
    case 2: LookUpChunks<2>(table, codes, chunks, 2, bytes, stride); break;
    case 3: LookUpChunks<3>(table, codes, chunks, 3, bytes, stride); break;
    case 4: LookUpChunks<4>(table, codes, chunks, 4, bytes, stride); break;
    default: LookUpChunks<0>(table, codes, chunks, perChunk, bytes, stride);
  }
}

#if ORVEX_HAS_WIDE_UNPACK
// Chunks of four bytes (colours) from codes of at most 6 bits, eight chunks at a time: the 32 codes are
// packed into the bytes of one register and looked up in the 64-byte table with four byte shuffles, the
// two high bits of each code choosing among them. table holds 64 entries; chunks is a multiple of 8.
ORVEX_WIDE_UNPACK void LookUpByteQuadsWide(const uint8_t* table, const uint32_t* codes, size_t chunks, uint8_t* bytes,
                                           size_t stride) {
  __m256i quarters[4];
  for (int q = 0; q < 4; ++q)
    quarters[q] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * q)));
  const __m256i t0 = quarters[0], t1 = quarters[1], t2 = quarters[2], t3 = quarters[3];
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  for (size_t c = 0; c < chunks; c += 8, codes += 32, bytes += 8 * stride) {
    __m256i group[4];
    for (int k = 0; k < 4; ++k) group[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes + 8 * k));
    // Bytes of the low half: chunks 0, 2, 4, 6; of the high half: chunks 1, 3, 5, 7 (the packs work per
    // half).
    const __m256i packed =
        _mm256_packus_epi16(_mm256_packus_epi32(group[0], group[1]), _mm256_packus_epi32(group[2], group[3]));
    const __m256i low = _mm256_and_si256(packed, lowNibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(packed, 4), lowNibble);
    // Bit 0 of the high part, then bit 1, moved to each byte's top bit, where the blends look.
    const __m256i odd = _mm256_slli_epi16(high, 7);
    const __m256i upper = _mm256_slli_epi16(high, 6);
    const __m256i first = _mm256_blendv_epi8(_mm256_shuffle_epi8(t0, low), _mm256_shuffle_epi8(t1, low), odd);
    const __m256i second = _mm256_blendv_epi8(_mm256_shuffle_epi8(t2, low), _mm256_shuffle_epi8(t3, low), odd);
    const __m256i values = _mm256_blendv_epi8(first, second, upper);
    const __m128i even = _mm256_castsi256_si128(values);
    const __m128i oddChunks = _mm256_extracti128_si256(values, 1);
    // Each chunk's word stored straight from its lane.
    const auto put = [&](int chunk, int32_t word) { std::memcpy(bytes + static_cast<size_t>(chunk) * stride, &word, 4); };
    put(0, _mm_cvtsi128_si32(even));
    put(1, _mm_cvtsi128_si32(oddChunks));
    put(2, _mm_extract_epi32(even, 1));
    put(3, _mm_extract_epi32(oddChunks, 1));
    put(4, _mm_extract_epi32(even, 2));
    put(5, _mm_extract_epi32(oddChunks, 2));
    put(6, _mm_extract_epi32(even, 3));
    put(7, _mm_extract_epi32(oddChunks, 3));
  }
}

// FloatOfCode four at a time: the same double operations in the same order, each rounded as the scalar
// ones are (no fused multiply-add exists in this build), so every value matches it bit for bit. Codes
// must be below 2^31, which the signed conversion takes as they are.
ORVEX_WIDE_UNPACK void ComputeFloatsWide(const uint32_t* codes, size_t count, double start, double range,
                                         double maxCode, float* out) {
  const __m256d startLanes = _mm256_set1_pd(start);
  const __m256d rangeLanes = _mm256_set1_pd(range);
  const __m256d maxLanes = _mm256_set1_pd(maxCode);
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m256d c = _mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i)));
    const __m256d value = _mm256_add_pd(startLanes, _mm256_div_pd(_mm256_mul_pd(c, rangeLanes), maxLanes));
    _mm_storeu_ps(out + i, _mm256_cvtpd_ps(value));
  }
  for (; i < count; ++i) out[i] = FloatOfCode(codes[i], start, range, maxCode);
}
#endif

// Short codes repeat: their values are worked out once each when there are fewer codes than items.
// Fills floats (and, for bytes, table) and gives the values of the codes, or null when they are to be
// computed per item.
template <class T, class Convert>
const T* TableCodeValues(const PackedFloatVector& vector, size_t items, Convert convert, dynamic_array<float>& floats,
                         dynamic_array<T>& table) {
  const int bits = std::min<int>(vector.m_BitSize, 32);
  // Computing floats four at a time costs about what filling one table entry does, so there a table
  // pays only when each code is met several times over.
  size_t uses = 1;
#if ORVEX_HAS_WIDE_UNPACK
  if (std::is_same_v<T, float> && gWideUnpack) uses = 4;
#endif
  if (bits == 0 || bits > 16 || (size_t{1} << bits) * uses > items) return nullptr;
  const uint32_t codes = 1u << bits;
  floats.resize_uninitialized(codes);
  FillFloatTable(floats.data(), codes, vector.m_Start, vector.m_Range, MaxCode(bits));
  if constexpr (std::is_same_v<T, float>) {
    return floats.data();
  } else {
    table.resize_uninitialized(codes);
    for (uint32_t code = 0; code < codes; ++code) table[code] = convert(floats[code]);
    return table.data();
  }
}

// The unpacking both output kinds share, with the codes' values from lookup, or computed when it is null;
// convert turns a decoded float into the written T.
template <class T, class Convert>
void UnpackChunksWith(const PackedFloatVector& vector, const T* lookup, uint8_t* bytes, int itemsPerChunk,
                      size_t chunkStride, size_t firstItem, size_t chunks, Convert convert) {
  if (itemsPerChunk <= 0) return;
  const int bits = std::min<int>(vector.m_BitSize, 32);
  const T startValue = convert(vector.m_Start);
  if (bits == 0) {
    for (size_t c = 0; c < chunks; ++c, bytes += chunkStride)
      for (int k = 0; k < itemsPerChunk; ++k) std::memcpy(bytes + static_cast<size_t>(k) * sizeof(T), &startValue, sizeof(T));
    return;
  }
  const double start = vector.m_Start;
  const double range = vector.m_Range;
  const double maxCode = MaxCode(bits);
  const uint8_t* data = vector.m_Data.data();
  const size_t size = vector.m_Data.size();
  const size_t items = chunks * static_cast<size_t>(itemsPerChunk);
  const bool tabled = lookup != nullptr;
  // The table padded to the 64 entries the shuffles read (codes never reach the padding).
  alignas(16) uint8_t byteQuadTable[64] = {};
  if constexpr (sizeof(T) == 1)
    if (tabled && bits <= 6) std::memcpy(byteQuadTable, lookup, size_t{1} << bits);
  auto value = [&](uint32_t code) -> T {
    return tabled ? lookup[code] : convert(FloatOfCode(code, start, range, maxCode));
  };

  // Whole chunks of stored items a block at a time: their codes cut out together, turned into values,
  // then written out.
  const size_t stored = firstItem < vector.m_NumItems ? std::min<size_t>(items, vector.m_NumItems - firstItem) : 0;
  const size_t storedChunks = stored / static_cast<size_t>(itemsPerChunk);
  const size_t chunksPerBlock = kCodeBlock / static_cast<size_t>(itemsPerChunk);
  // Apart by other than a multiple of 4 KB, so that reading a code and writing its value never look like
  // the same address to the core's memory disambiguation.
  struct Block {
    uint32_t codes[kCodeBlock];
    uint8_t gap[64];
    T values[kCodeBlock];
  } block;
  uint32_t* const codes = block.codes;
  T* const values = block.values;
  size_t fast = 0;
  for (size_t blockChunks = 0; chunksPerBlock > 0 && fast < storedChunks; fast += blockChunks) {
    blockChunks = std::min(chunksPerBlock, storedChunks - fast);
    const size_t count = blockChunks * static_cast<size_t>(itemsPerChunk);
    UnpackCodes(data, size, bits, firstItem + fast * static_cast<size_t>(itemsPerChunk), count, codes);
    if (tabled) {
      uint8_t* const out = bytes + fast * chunkStride;
      size_t wide = 0;
#if ORVEX_HAS_WIDE_UNPACK
      if constexpr (sizeof(T) == 1) {
        if (gWideUnpack && itemsPerChunk == 4 && bits <= 6) {
          wide = blockChunks & ~size_t{7};
          LookUpByteQuadsWide(byteQuadTable, codes, wide, out, chunkStride);
        }
      }
#endif
      LookUpChunksOfWidth(lookup, codes + wide * static_cast<size_t>(itemsPerChunk), blockChunks - wide, itemsPerChunk,
                          out + wide * chunkStride, chunkStride);
      continue;
    }
    bool done = false;
#if ORVEX_HAS_WIDE_UNPACK
    if constexpr (std::is_same_v<T, float>) {
      if (gWideUnpack && bits <= 31) {
        ComputeFloatsWide(codes, count, start, range, maxCode, values);
        done = true;
      }
    }
#endif
    if (!done)
      for (size_t i = 0; i < count; ++i) values[i] = convert(FloatOfCode(codes[i], start, range, maxCode));
    WriteChunksOfWidth(values, blockChunks, itemsPerChunk, bytes + fast * chunkStride, chunkStride);
  }

  // The rest one by one: items near the stream's end are gathered byte by byte, those past it are the start.
  size_t index = firstItem + fast * static_cast<size_t>(itemsPerChunk);
  uint64_t bit = index * static_cast<uint64_t>(bits);
  bytes += fast * chunkStride;
  for (size_t c = fast; c < chunks; ++c, bytes += chunkStride)
    for (int k = 0; k < itemsPerChunk; ++k, ++index, bit += static_cast<uint64_t>(bits)) {
      const T v = index < vector.m_NumItems ? value(LoadPackedBits(data, size, bit, bits)) : startValue;
      std::memcpy(bytes + static_cast<size_t>(k) * sizeof(T), &v, sizeof(T));
    }
}

template <class T, class Convert>
void UnpackChunks(const PackedFloatVector& vector, uint8_t* bytes, int itemsPerChunk, size_t chunkStride,
                  size_t firstItem, int64_t chunkCount, Convert convert) {
  if (itemsPerChunk <= 0) return;
  const size_t chunks =
      chunkCount < 0 ? vector.m_NumItems / static_cast<uint32_t>(itemsPerChunk) : static_cast<size_t>(chunkCount);
  dynamic_array<float> floats(kMemTempAlloc);
  dynamic_array<T> table(kMemTempAlloc);
  const T* lookup = TableCodeValues<T>(vector, chunks * static_cast<size_t>(itemsPerChunk), convert, floats, table);
  UnpackChunksWith<T>(vector, lookup, bytes, itemsPerChunk, chunkStride, firstItem, chunks, convert);
}

struct SameFloat {
  float operator()(float v) const { return v; }
};

}  // namespace

void PackedFloatVector::UnpackFloats(float* out, int itemsPerChunk, size_t chunkStride, size_t firstItem,
                                     int64_t chunkCount) const {
  UnpackChunks<float>(*this, reinterpret_cast<uint8_t*>(out), itemsPerChunk, chunkStride, firstItem, chunkCount,
                      SameFloat{});
}

void PackedFloatVector::UnpackBytes(uint8_t* out, int itemsPerChunk, size_t chunkStride, size_t firstItem,
                                    int64_t chunkCount, uint8_t (*convert)(float)) const {
  UnpackChunks<uint8_t>(*this, out, itemsPerChunk, chunkStride, firstItem, chunkCount, convert);
}

PackedFloatUnpacker::PackedFloatUnpacker(const PackedFloatVector& vector, size_t items, uint8_t (*convert)(float))
    : m_Vector(vector), m_Convert(convert), m_Floats(kMemTempAlloc), m_Bytes(kMemTempAlloc) {
  if (convert != nullptr)
    TableCodeValues<uint8_t>(vector, items, convert, m_Floats, m_Bytes);
  else
    TableCodeValues<float>(vector, items, SameFloat{}, m_Floats, m_Floats);
}

void PackedFloatUnpacker::UnpackFloats(float* out, int itemsPerChunk, size_t chunkStride, size_t firstItem,
                                       size_t chunkCount) const {
  UnpackChunksWith<float>(m_Vector, m_Floats.empty() ? nullptr : m_Floats.data(), reinterpret_cast<uint8_t*>(out),
                          itemsPerChunk, chunkStride, firstItem, chunkCount, SameFloat{});
}

void PackedFloatUnpacker::UnpackBytes(uint8_t* out, int itemsPerChunk, size_t chunkStride, size_t firstItem,
                                      size_t chunkCount) const {
  UnpackChunksWith<uint8_t>(m_Vector, m_Bytes.empty() ? nullptr : m_Bytes.data(), out, itemsPerChunk, chunkStride,
                            firstItem, chunkCount, m_Convert);
}

bool PackedFloatVector::IsConsistent() const { return IsConsistentVector(m_NumItems, m_BitSize, m_Data.size()); }

uint32_t PackedQuatVector::PackQuat(const Quaternionf& q) {
  int largest = 0;
  for (int i = 1; i < 4; ++i)
    if (std::fabs(q[i]) > std::fabs(q[largest])) largest = i;
  uint32_t bits = static_cast<uint32_t>(largest) | (q[largest] < 0 ? 4u : 0u);
  int position = 3;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    const int width = i == (largest + 1) % 4 ? 9 : 10;
    float t = (q[i] + 1.0f) * 0.5f;
    t = t > 0.0f ? std::min(t, 1.0f) : 0.0f;
    const auto code = static_cast<uint32_t>(static_cast<float>((1u << width) - 1) * t);
    bits |= code << position;
    position += width;
  }
  return bits;
}

Quaternionf PackedQuatVector::UnpackQuat(uint32_t bits) {
  const int largest = static_cast<int>(bits & 3);
  Quaternionf q(0, 0, 0, 0);
  int position = 3;
  double sum = 0;
  for (int i = 0; i < 4; ++i) {
    if (i == largest) continue;
    const int width = i == (largest + 1) % 4 ? 9 : 10;
    const uint32_t code = (bits >> position) & ((1u << width) - 1);
    position += width;
    q[i] = static_cast<float>(code / (static_cast<double>((1u << width) - 1) * 0.5) - 1.0);
    sum += static_cast<double>(q[i]) * q[i];
  }
  // Codes near the ends can square past 1; the dropped component is then 0, not NaN.
  const float dropped = static_cast<float>(std::sqrt(std::max(0.0, 1.0 - sum)));
  q[largest] = (bits & 4) != 0 ? -dropped : dropped;
  return q;
}

void PackedQuatVector::PackQuats(const Quaternionf* values, size_t count) {
  m_NumItems = static_cast<uint32_t>(count);
  m_Data.clear();
  m_Data.resize_initialized(count * 4, 0);
  for (size_t i = 0; i < count; ++i) WritePackedBits(m_Data.data(), i * 32, 32, PackQuat(values[i]));
}

void PackedQuatVector::UnpackQuats(Quaternionf* out) const {
  for (uint32_t i = 0; i < m_NumItems; ++i)
    out[i] = uint64_t{i} * 4 + 4 <= m_Data.size()
                 ? UnpackQuat(ReadPackedBits(m_Data.data(), m_Data.size(), uint64_t{i} * 32, 32))
                 : Quaternionf(0, 0, 0, 1);
}
