#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Objects/GameObjects/GameObject.h"

AudioSource::AudioSource(MemLabel label, CreationMode mode)
    : AudioBehaviour(label, mode),
      m_RolloffCustomCurve(label),
      m_PanLevelCustomCurve(label),
      m_SpreadCustomCurve(label),
      m_ReverbZoneMixCustomCurve(label) {}

AudioSource::~AudioSource() = default;

void AudioSource::ConvertLegacyRolloff(float rolloffFactor, float minVolume, float maxVolume) {
  const float volume = m_Volume;
  auto gain = [&](float distance) {
    const float denominator = (distance - 1.0f) * rolloffFactor + 1.0f;
    float g = denominator > 0.0f ? volume / denominator : volume;
    g = std::min(g, maxVolume);
    return std::max(g, minVolume);
  };
  AnimationCurve& curve = m_RolloffCustomCurve;
  curve.RemoveKeys(curve.GetKeys().begin(), curve.GetKeys().end());
  curve.AddKey(Keyframe(0.0f, gain(0.0f)));
  for (float t = 0.1f; t < m_MaxDistance; t *= 2.0f) {
    const float step = t / 10.0f;
    Keyframe key(t, gain(t));
    key.inSlope = (gain(t) - gain(t - step)) / step;
    key.outSlope = (gain(t + step) - gain(t)) / step;
    curve.AddKey(key);
  }
  // A key already at that time (MaxDistance 0) is kept.
  curve.AddKey(Keyframe(m_MaxDistance, gain(m_MaxDistance)));
}

void AudioSource::RescaleDistanceCurves() {
  // The unit of the stored times is MaxDistance. A stored 0 (or a value too small to invert, or not a
  // number) gives no unit: the times are left as stored instead of becoming infinite or NaN.
  const float scale = 1.0f / m_MaxDistance;
  if (!(m_MaxDistance > 0.0f) || !std::isfinite(m_MaxDistance) || !std::isfinite(scale)) return;
  m_RolloffCustomCurve.ScaleTime(scale);
  m_PanLevelCustomCurve.ScaleTime(scale);
  m_SpreadCustomCurve.ScaleTime(scale);
}

ORVEX_DEFINE_VIRTUAL_TRANSFERS(AudioSource)
