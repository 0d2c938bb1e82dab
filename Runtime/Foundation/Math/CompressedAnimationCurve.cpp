/*
 * Turns a quaternion curve into packed streams of key times, rotations and slopes, and rebuilds
 * ordinary keys from them. The round trip is lossy: times are cut to hundredths of a second, and a
 * curve with negative times comes back shifted. Both directions rely on one slope layout, all
 * in-slopes first and then, if stored, all out-slopes.
 */
#include "Runtime/Foundation/Math/CompressedAnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Truncates, so 0.5 gives 50 and 0.129 gives 12. The upper bound becomes 2^32 as a float, so
// whatever passes it fits the cast.
uint32_t HundredthsOf(float time) {
  const float steps = time * 100.0f;
  if (!(steps > 0.0f)) return 0;  // NaN and the base itself
  if (steps >= 4294967295.0f) return UINT32_MAX;
  return static_cast<uint32_t>(steps);
}

// Exact comparison: a NaN component never equals itself, so one such key makes the curve store
// both slope sets.
bool SameSlope(const Quaternionf& a, const Quaternionf& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

}  // namespace

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& source) {
  const auto& keys = source.curve.GetKeys();
  const size_t n = keys.size();
  // Starting from 0 leaves a curve that begins later unshifted. Keys at -0.5 and 1.0 give base
  // -0.5 and steps 0 and 150, which decode as 0 and 1.5.
  float base = 0.0f;
  for (const auto& key : keys) base = std::min(base, key.time);

  dynamic_array<uint32_t> differences(kMemTempAlloc);
  differences.resize_uninitialized(n);
  uint32_t previous = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t step = HundredthsOf(keys[i].time - base);
    differences[i] = step - previous;  // modulo 2^32, undone by the decoder's sum
    previous = step;
  }
  m_Times.PackInts(differences.data(), n);

  dynamic_array<Quaternionf> values(kMemTempAlloc);
  values.resize_uninitialized(n);
  bool outEqualsIn = true;
  for (size_t i = 0; i < n; ++i) {
    values[i] = keys[i].value;
    outEqualsIn = outEqualsIn && SameSlope(keys[i].inSlope, keys[i].outSlope);
  }
  m_Values.PackQuats(values.data(), n);

  dynamic_array<float> slopes(kMemTempAlloc);
  slopes.resize_uninitialized(8 * n);
  // In-slopes fill the first 4 * n floats, so the shorter count below drops the out-slopes without
  // moving anything.
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&slopes[4 * i], &keys[i].inSlope, 16);
    std::memcpy(&slopes[4 * (n + i)], &keys[i].outSlope, 16);
  }
  const size_t stored = outEqualsIn ? 4 * n : 8 * n;
  m_Slopes.PackFloats(slopes.data(), 1, 4, stored, kCompressedSlopeBits, false);

  m_PreInfinity = source.curve.GetPreInfinity();
  m_PostInfinity = source.curve.GetPostInfinity();
  m_Path = source.path;
}

void CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& destination) const {
  auto& keys = destination.curve.GetKeys();
  const size_t n = m_Times.m_NumItems;
  keys.resize_initialized(n);
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) {
    sum += m_Times.GetItem(i);
    keys[i].time = static_cast<float>(sum * 0.01);
  }

  const size_t m = m_Values.m_NumItems;
  dynamic_array<Quaternionf> values(kMemTempAlloc);
  values.resize_uninitialized(m);
  m_Values.UnpackQuats(values.data());
  for (size_t i = 0; i < n; ++i) keys[i].value = i < m ? values[i] : Quaternionf(0, 0, 0, 1);

  // The rotation count m decides the layout: with m = 2, 16 floats mean both sets and key 1's
  // out-slope starts at 12; with 8 floats it reuses the in-slope at 4.
  const bool bothSets = m_Slopes.m_NumItems == 8 * m;
  for (size_t i = 0; i < n; ++i) {
    Quaternionf in, out;
    for (int k = 0; k < 4; ++k) {
      in[k] = 4 * i + k < m_Slopes.m_NumItems ? m_Slopes.GetItem(4 * i + k) : 0.0f;
      const size_t outIndex = bothSets ? 4 * (m + i) + k : 4 * i + k;
      out[k] = outIndex < m_Slopes.m_NumItems ? m_Slopes.GetItem(outIndex) : 0.0f;
    }
    keys[i].inSlope = in;
    keys[i].outSlope = out;
  }
  destination.curve.SetPreInfinity(m_PreInfinity);
  destination.curve.ClearCache();
  destination.curve.SetPostInfinity(m_PostInfinity);
  destination.curve.ClearCache();
  destination.path = m_Path;
}
