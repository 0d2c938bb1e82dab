#include "Runtime/Foundation/Math/Gradient.h"

#include <algorithm>
#include <cstring>

Gradient::Gradient() {
  const ColorRGBA32 white(255, 255, 255, 255);
  m_Keys[0] = white;
  m_Keys[1] = white;
  for (int i = 2; i < kMaxKeys; ++i) m_Keys[i] = ColorRGBA32(0, 0, 0, 0);
  for (int i = 0; i < kMaxKeys; ++i) {
    m_ColorTimes[i] = 0;
    m_AlphaTimes[i] = 0;
  }
  m_ColorTimes[1] = 65535;
  m_AlphaTimes[1] = 65535;
  m_NumColorKeys = 2;
  m_NumAlphaKeys = 2;
}

void Gradient::ValidateKeyCounts() {
  if (m_NumColorKeys < 2) {
    m_NumColorKeys = 2;
    m_Keys[1].r = m_Keys[0].r;
    m_Keys[1].g = m_Keys[0].g;
    m_Keys[1].b = m_Keys[0].b;
    m_ColorTimes[0] = 0;
    m_ColorTimes[1] = 65535;
  } else if (m_NumColorKeys > kMaxKeys) {
    m_NumColorKeys = kMaxKeys;
  }
  if (m_NumAlphaKeys < 2) {
    m_NumAlphaKeys = 2;
    m_Keys[1].a = m_Keys[0].a;
    m_AlphaTimes[0] = 0;
    m_AlphaTimes[1] = 65535;
  } else if (m_NumAlphaKeys > kMaxKeys) {
    m_NumAlphaKeys = kMaxKeys;
  }
}

namespace {

// First segment k whose end time reaches tau (tau already clamped into the key range), and the position
// of tau inside it as a weight 0..256; false when there is no such segment.
bool FindGradientSegment(const uint16_t* keyTimes, int keyCount, int32_t tau, int& segment, uint32_t& weight) {
  for (int k = 0; k + 1 < keyCount; ++k) {
    if (keyTimes[k + 1] >= tau) {
      int64_t span = int64_t{keyTimes[k + 1]} - keyTimes[k];
      if (span == 0) span = 1;
      // 64-bit: (tau - start) * 65536 does not fit a signed 32-bit product near the end of the range.
      weight = static_cast<uint32_t>(((int64_t{tau} - keyTimes[k]) * 65536 / span) >> 8);
      segment = k;
      return true;
    }
  }
  return false;
}

// Per-channel a + floor((b - a) * weight / 256), two channels per multiply: red and blue share one word,
// green and alpha another. A lane's negative difference borrows from the lane above, but the borrow is
// a multiple of 256 there and vanishes under the mask.
uint32_t LerpPackedChannels(uint32_t a, uint32_t b, uint32_t weight) {
  const uint32_t rbA = a & 0x00FF00FFu;
  const uint32_t rbB = b & 0x00FF00FFu;
  const uint32_t gaA = (a >> 8) & 0x00FF00FFu;
  const uint32_t gaB = (b >> 8) & 0x00FF00FFu;
  const uint32_t rb = (rbA + (((rbB - rbA) * weight) >> 8)) & 0x00FF00FFu;
  const uint32_t ga = (gaA + (((gaB - gaA) * weight) >> 8)) & 0x00FF00FFu;
  return rb | (ga << 8);
}

int32_t ClampKeyTime(int32_t tau, const uint16_t* keyTimes, int keyCount) {
  return std::min<int32_t>(std::max<int32_t>(tau, keyTimes[0]), keyTimes[keyCount - 1]);
}

uint32_t SampleGradient(const Gradient& gradient, int colorKeys, int alphaKeys, int32_t tau) {
  uint32_t color = 0xFFFFFFFFu;
  if (colorKeys >= 2) {
    const int32_t t = ClampKeyTime(tau, gradient.m_ColorTimes, colorKeys);
    int k;
    uint32_t weight;
    if (FindGradientSegment(gradient.m_ColorTimes, colorKeys, t, k, weight))
      color = LerpPackedChannels(gradient.m_Keys[k].GetPacked(), gradient.m_Keys[k + 1].GetPacked(), weight);
  }
  if (alphaKeys >= 2) {
    const int32_t t = ClampKeyTime(tau, gradient.m_AlphaTimes, alphaKeys);
    int k;
    uint32_t weight;
    if (FindGradientSegment(gradient.m_AlphaTimes, alphaKeys, t, k, weight)) {
      // Alpha alone sits in the low lane of the green/alpha word after the shift.
      const uint32_t a0 = gradient.m_Keys[k].a;
      const uint32_t a1 = gradient.m_Keys[k + 1].a;
      const uint32_t alpha = (a0 + (((a1 - a0) * weight) >> 8)) & 0xFFu;
      color = (color & 0x00FFFFFFu) | (alpha << 24);
    }
  }
  return color;
}

}  // namespace

uint32_t LerpPackedColors(uint32_t a, uint32_t b, uint32_t weight) { return LerpPackedChannels(a, b, weight); }

uint32_t EvaluateGradientPacked(const Gradient& gradient, float t) {
  const int colorKeys = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys);
  const int alphaKeys = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);
  if (!(t >= 0.0f)) t = 0.0f;  // NaN too
  const int32_t tau = t > 1.0f ? 65535 : static_cast<int32_t>(t * 65535.0f + 0.5f);
  return SampleGradient(gradient, colorKeys, alphaKeys, tau);
}

void BuildOptimizedGradient(const Gradient& gradient, OptimizedGradient& out) {
  std::memset(&out, 0, sizeof(out));
  // Counts are clamped here as well: a gradient filled in code never went through the load repair, and a
  // count above 8 would read past the keys and overrun the table.
  const int colorKeys = std::min<int>(gradient.m_NumColorKeys, Gradient::kMaxKeys);
  const int alphaKeys = std::min<int>(gradient.m_NumAlphaKeys, Gradient::kMaxKeys);

  int32_t* times = out.times;
  int count = 0;
  for (int i = 0; i < colorKeys; ++i) times[count++] = gradient.m_ColorTimes[i];
  for (int i = 0; i < alphaKeys; ++i) times[count++] = gradient.m_AlphaTimes[i];

  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count;) {
      if (times[j] == times[i]) {
        times[j] = times[count - 1];
        --count;
      } else {
        ++j;
      }
    }
  }

  for (int i = 1; i < count;) {
    if (times[i - 1] > times[i]) {
      std::swap(times[i - 1], times[i]);
      if (i > 1) --i;
    } else {
      ++i;
    }
  }

  for (int i = 0; i < count; ++i) {
    // Sampling goes through the normalised float time, as any other caller's sample would.
    float normalized = static_cast<float>(times[i]) / 65535.0f;
    int32_t tau;
    if (normalized < 0.0f) normalized = 0.0f;
    if (normalized > 1.0f)
      tau = 65535;
    else
      tau = static_cast<int32_t>(normalized * 65535.0f + 0.5f);
    out.colors[i] = SampleGradient(gradient, colorKeys, alphaKeys, tau);
  }

  out.count = count;
  for (int k = 1; k < count; ++k) {
    uint32_t span = static_cast<uint32_t>(times[k] - times[k - 1]);
    if (span == 0) span = 1;
    out.steps[k] = 16777216u / span + 1u;
  }
}
