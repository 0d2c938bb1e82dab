#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"

void SphericalHarmonicsL2::Clear() {
  for (float& c : sh) c = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other) {
  for (int i = 0; i < kCoefficientCount * kChannelCount; ++i) sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight) {
  for (int i = 0; i < kCoefficientCount * kChannelCount; ++i) sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color) {
  sh[0 * kCoefficientCount] += color.r;
  sh[1 * kCoefficientCount] += color.g;
  sh[2 * kCoefficientCount] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color) {
  const float x = direction.x, y = direction.y, z = direction.z;
  // The real basis with the Condon-Shortley sign.
  const float basis[kCoefficientCount] = {
      0.2820948f,
      -0.48860252f * y,
      0.48860252f * z,
      -0.48860252f * x,
      1.0925485f * x * y,
      -1.0925485f * y * z,
      0.9461747f * (z * z - 0.33333334f),
      -1.0925485f * x * z,
      0.54627424f * (x * x - y * y),
  };
  // Per band the diffuse convolution (1, 2/3, 1/4) times the basis constant, so that the usual
  // evaluation of the basis constants against these coefficients yields irradiance.
  static constexpr float kFactor[kCoefficientCount] = {
      0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
      -0.2731371f, 0.07884789f,  -0.2731371f, 0.13656854f,
  };
  // 16 pi / 17: the scale that keeps a light's brightness on a lit face.
  constexpr float kLightScale = 2.956793f;
  const float channel[kChannelCount] = {color.r * kLightScale, color.g * kLightScale, color.b * kLightScale};
  for (int c = 0; c < kChannelCount; ++c)
    for (int k = 0; k < kCoefficientCount; ++k) sh[c * kCoefficientCount + k] += channel[c] * basis[k] * kFactor[k];
}
