#pragma once
// Order-2 spherical-harmonics lighting: nine coefficients per colour channel, red first, then green, then
// blue. Coefficient k of a channel weighs basis function k, ordered by band l and then m from -l to l
// (k = l * l + l + m).
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Vector3.h"

struct SphericalHarmonicsL2 {
  static constexpr int kCoefficientCount = 9;
  static constexpr int kChannelCount = 3;

  // Channel c, coefficient k at c * kCoefficientCount + k.
  float sh[kCoefficientCount * kChannelCount];

  void Clear();
  void Add(const SphericalHarmonicsL2& other);
  // this += other * weight.
  void AddWeighted(const SphericalHarmonicsL2& other, float weight);
  // Adds the colour, unscaled, to coefficient 0 of each channel; alpha is ignored.
  void AddAmbient(const ColorRGBAf& color);
  // Adds a directional light already convolved with the diffuse (cosine) lobe, so that evaluating the
  // basis gives irradiance. Direction must be of unit length; it is not normalised here. Alpha is ignored.
  void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);
};

static_assert(sizeof(SphericalHarmonicsL2) == 27 * sizeof(float), "27 packed floats");
