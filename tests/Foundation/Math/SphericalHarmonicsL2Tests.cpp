// Spherical-harmonics accumulation. Directional lights are checked against scipy's complex spherical
// harmonics turned into the real order-2 basis in Python.
//
// Mapping used by the reference (theta the polar angle, phi the azimuth, Y_l^m scipy's complex harmonic,
// which carries the Condon-Shortley phase (-1)^m):
//   m > 0:  sqrt(2) * Re Y_l^m          m = 0:  Re Y_l^0          m < 0:  sqrt(2) * Im Y_l^|m|
// at coefficient k = l * l + l + m. Keeping the Condon-Shortley phase gives the signs of the engine's
// basis (-y, z, -x for band 1; xy, -yz, 3z^2 - 1, -xz, x^2 - y^2 for band 2). Each term is then scaled
// by the colour times 16 pi / 17 and by the per-coefficient factor F_k of the lighting model (the band's
// diffuse convolution 1, 2/3, 1/4 times the basis constant).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Utilities/PythonReference.h"

namespace {

constexpr int kTotal = SphericalHarmonicsL2::kCoefficientCount * SphericalHarmonicsL2::kChannelCount;

SphericalHarmonicsL2 Filled(float start, float step) {
  SphericalHarmonicsL2 s;
  for (int i = 0; i < kTotal; ++i) s.sh[i] = start + step * static_cast<float>(i);
  return s;
}

TEST(SphericalHarmonicsL2, ClearZeroesAllCoefficients) {
  SphericalHarmonicsL2 s = Filled(-3.0f, 1.25f);
  s.Clear();
  for (int i = 0; i < kTotal; ++i) EXPECT_EQ(s.sh[i], 0.0f) << i;
}

TEST(SphericalHarmonicsL2, AddAndAddWeightedWorkPerCoefficient) {
  // Distinct values in every slot, all exactly representable, so a mixed-up index shows.
  const SphericalHarmonicsL2 other = Filled(100.0f, 4.0f);
  struct Case {
    float weight;
    bool weighted;
  };
  const Case cases[] = {{1.0f, false}, {1.0f, true}, {0.5f, true}, {-2.0f, true}, {0.0f, true}};
  for (const Case& c : cases) {
    SphericalHarmonicsL2 s = Filled(1.0f, 1.0f);
    if (c.weighted)
      s.AddWeighted(other, c.weight);
    else
      s.Add(other);
    for (int i = 0; i < kTotal; ++i)
      EXPECT_EQ(s.sh[i], (1.0f + i) + (100.0f + 4.0f * i) * c.weight) << "weight " << c.weight << " slot " << i;
  }
  SphericalHarmonicsL2 self = Filled(1.0f, 1.0f);
  self.Add(self);
  for (int i = 0; i < kTotal; ++i) EXPECT_EQ(self.sh[i], 2.0f * (1.0f + i));
}

TEST(SphericalHarmonicsL2, AddAmbientAddsUnscaledColourToTheFirstCoefficientOfEachChannel) {
  SphericalHarmonicsL2 s = Filled(1.0f, 1.0f);
  s.AddAmbient(ColorRGBAf(0.25f, 0.5f, 0.75f, 8.0f));
  for (int i = 0; i < kTotal; ++i) {
    float expected = 1.0f + i;
    if (i == 0) expected += 0.25f;
    if (i == 9) expected += 0.5f;
    if (i == 18) expected += 0.75f;
    EXPECT_EQ(s.sh[i], expected) << i;
  }
}

TEST(SphericalHarmonicsL2, LightAlongZInRedChangesOnlyRedCoefficientsZeroTwoAndSix) {
  SphericalHarmonicsL2 s;
  s.Clear();
  s.AddDirectionalLight(Vector3f(0.0f, 0.0f, 1.0f), ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
  for (int i = 0; i < kTotal; ++i) {
    if (i == 0 || i == 2 || i == 6)
      EXPECT_GT(s.sh[i], 0.0f) << i;
    else
      EXPECT_EQ(s.sh[i], 0.0f) << i;
  }
  // 16 pi / 17 times Y_k(0, 0, 1) times F_k, worked by hand.
  EXPECT_NEAR(s.sh[0], 2.956793 * 0.2820948 * 0.28209478, 1e-6);
  EXPECT_NEAR(s.sh[2], 2.956793 * 0.48860252 * 0.32573497, 1e-6);
  EXPECT_NEAR(s.sh[6], 2.956793 * 0.9461747 * (2.0 / 3.0) * 0.07884789, 1e-6);
}

// Each input line: x y z r g b of two lights added in turn to a cleared set. Output: 27 coefficients.
const char* kLightReferenceScript = R"PY(
import sys, math
import numpy as np
from scipy.special import sph_harm

F = [0.28209478, -0.32573497, 0.32573497, -0.32573497, 0.2731371,
     -0.2731371, 0.07884789, -0.2731371, 0.13656854]
SCALE = 16.0 * math.pi / 17.0

def real_basis(x, y, z):
    polar = math.acos(max(-1.0, min(1.0, z)))
    azimuth = math.atan2(y, x)
    out = [0.0] * 9
    for l in range(3):
        for m in range(-l, l + 1):
            # scipy's argument order: order, degree, azimuth, polar.
            c = complex(sph_harm(abs(m), l, azimuth, polar))
            if m > 0:
                v = math.sqrt(2.0) * c.real
            elif m < 0:
                v = math.sqrt(2.0) * c.imag
            else:
                v = c.real
            out[l * l + l + m] = v
    return out

for line in sys.stdin:
    v = [float(t) for t in line.split()]
    coeffs = [0.0] * 27
    for light in (v[0:6], v[6:12]):
        x, y, z, r, g, b = light
        basis = real_basis(x, y, z)
        for ch, colour in enumerate((r, g, b)):
            for k in range(9):
                coeffs[ch * 9 + k] += colour * SCALE * basis[k] * F[k]
    print(' '.join('%.12g' % c for c in coeffs))
)PY";

TEST(SphericalHarmonicsL2, DirectionalLightsMatchScipyRealBasisOnRandomDirectionsAndColours) {
  ORVEX_REQUIRE_PYTHON_REFERENCE();
  std::mt19937 rng(20240611u);
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  std::uniform_real_distribution<float> colour(0.0f, 2.0f);
  auto randomUnit = [&] {
    for (;;) {
      const Vector3f v(gauss(rng), gauss(rng), gauss(rng));
      const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
      if (len > 1e-3f) return v / len;
    }
  };
  struct Light {
    Vector3f direction;
    ColorRGBAf colour;
  };
  std::vector<Light> lights;
  // The axes first, where a sign error in a single basis function cannot hide.
  const Vector3f axes[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vector3f& a : axes) lights.push_back({a, ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f)});
  while (lights.size() < 1000) lights.push_back({randomUnit(), ColorRGBAf(colour(rng), colour(rng), colour(rng), 1.0f)});

  std::string input;
  std::vector<SphericalHarmonicsL2> ours;
  for (size_t i = 0; i < lights.size(); ++i) {
    const Light& first = lights[i];
    const Light& second = lights[(i * 7 + 3) % lights.size()];
    SphericalHarmonicsL2 s;
    s.Clear();
    s.AddDirectionalLight(first.direction, first.colour);
    s.AddDirectionalLight(second.direction, second.colour);
    ours.push_back(s);
    char line[256];
    std::snprintf(line, sizeof(line), "%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n",
                  first.direction.x, first.direction.y, first.direction.z, first.colour.r, first.colour.g,
                  first.colour.b, second.direction.x, second.direction.y, second.direction.z, second.colour.r,
                  second.colour.g, second.colour.b);
    input += line;
  }
  std::vector<std::string> lines;
  ASSERT_TRUE(python_reference::Run(kLightReferenceScript, input, &lines));
  ASSERT_EQ(lines.size(), ours.size());
  int failures = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream in(lines[i]);
    for (int k = 0; k < kTotal; ++k) {
      double expected = 0.0;
      ASSERT_TRUE(in >> expected) << lines[i];
      if (std::fabs(ours[i].sh[k] - expected) > 1e-5 * (1.0 + std::fabs(expected)) && ++failures <= 10)
        ADD_FAILURE() << "case " << i << " coefficient " << k << ": ours " << ours[i].sh[k] << ", scipy "
                      << expected;
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
