#pragma once
// Colour ramp of up to eight colour keys and eight alpha keys over normalised time, key times in 16 bits
// (0 = start, 65535 = end). Key i carries the colour of colour key i in its red, green and blue bytes and
// the alpha of alpha key i in its alpha byte. Keys are kept in ascending time order; the lookups rely on it.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Color.h"

struct Gradient {
  static constexpr int kMaxKeys = 8;

  ColorRGBA32 m_Keys[kMaxKeys];
  uint16_t m_ColorTimes[kMaxKeys];
  uint16_t m_AlphaTimes[kMaxKeys];
  uint8_t m_NumColorKeys;
  uint8_t m_NumAlphaKeys;

  // Opaque white from start to end: keys 0 and 1 white at times 0 and 65535, the others zero.
  Gradient();

  static const char* GetTypeString() { return "GradientNEW"; }

  template <class TransferFunction>
  void Transfer(TransferFunction& transfer);

  // Load-time repair of the key counts. A count below 2 becomes a flat ramp of key 0 over the whole range;
  // a count above 8 is cut to 8, since the stored byte can claim keys that do not exist.
  void ValidateKeyCounts();
};

static_assert(sizeof(Gradient) == 66, "eight keys, sixteen times and two counts, unpadded");
static_assert(offsetof(Gradient, m_ColorTimes) == 32 && offsetof(Gradient, m_AlphaTimes) == 48);
static_assert(offsetof(Gradient, m_NumColorKeys) == 64 && offsetof(Gradient, m_NumAlphaKeys) == 65);

template <class TransferFunction>
void Gradient::Transfer(TransferFunction& transfer) {
  static const char* const kKeyNames[kMaxKeys] = {"key0", "key1", "key2", "key3",
                                                  "key4", "key5", "key6", "key7"};
  static const char* const kColorTimeNames[kMaxKeys] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                        "ctime4", "ctime5", "ctime6", "ctime7"};
  static const char* const kAlphaTimeNames[kMaxKeys] = {"atime0", "atime1", "atime2", "atime3",
                                                        "atime4", "atime5", "atime6", "atime7"};
  for (int i = 0; i < kMaxKeys; ++i) transfer.Transfer(m_Keys[i], kKeyNames[i]);
  for (int i = 0; i < kMaxKeys; ++i) transfer.Transfer(m_ColorTimes[i], kColorTimeNames[i]);
  for (int i = 0; i < kMaxKeys; ++i) transfer.Transfer(m_AlphaTimes[i], kAlphaTimeNames[i]);
  transfer.Transfer(m_NumColorKeys, "m_NumColorKeys");
  transfer.Transfer(m_NumAlphaKeys, "m_NumAlphaKeys");
  transfer.Align();
  if constexpr (TransferFunction::IsReading()) ValidateKeyCounts();
}

// Lookup table for fast sampling (particle systems): the merged, sorted, distinct key times of both key
// sets with the full colour at each, and the reciprocal of every time step in 24-bit fixed point.
struct OptimizedGradient {
  static constexpr int kMaxEntries = 2 * Gradient::kMaxKeys;

  uint32_t colors[kMaxEntries];  // packed, red in the lowest byte
  int32_t times[kMaxEntries];    // 0 to 65535
  uint32_t steps[kMaxEntries];   // steps[k] = 2^24 / (times[k] - times[k-1]) + 1; steps[0] unused
  int32_t count;
};

void BuildOptimizedGradient(const Gradient& gradient, OptimizedGradient& out);

// Per byte a + floor((b - a) * weight / 256) of two packed colours, weight 0..256 (256 gives b exactly).
uint32_t LerpPackedColors(uint32_t a, uint32_t b, uint32_t weight);
// The packed colour of the gradient at normalised time t (clamped to 0..1): colour from the colour keys,
// alpha from the alpha keys; opaque white where fewer than two keys of a kind exist.
uint32_t EvaluateGradientPacked(const Gradient& gradient, float t);
