#pragma once
// One tree's wind simulation behind the tree wind shaders. Its owner hands it the wind blowing at the tree
// and advances it once per frame; it blends towards the new direction and strength, adds random gusts,
// integrates ten sway phases whose speeds follow the effective strength, and fills the fifteen shader
// vectors uploaded under the "_ST_Wind…" names (TreeWindVector order). Main thread only.
#include <cstdint>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/GlobalRandomState.h"

enum TreeWindVector {
  kTreeWindVector,
  kTreeWindGlobal,
  kTreeWindBranch,
  kTreeWindBranchTwitch,
  kTreeWindBranchWhip,
  kTreeWindBranchAnchor,
  kTreeWindBranchAdherences,
  kTreeWindTurbulences,
  kTreeWindLeaf1Ripple,
  kTreeWindLeaf1Tumble,
  kTreeWindLeaf1Twitch,
  kTreeWindLeaf2Ripple,
  kTreeWindLeaf2Tumble,
  kTreeWindLeaf2Twitch,
  kTreeWindFrondRipple,
  kTreeWindVectorCount
};

// The shader property names of the vectors, in TreeWindVector order.
extern const char* const kTreeWindVectorNames[kTreeWindVectorCount];

// The generator every tree's gusts draw from: xorshift128 seeded from 0 on first use.
GlobalRandomState& GetTreeWindRandom();
// A draw: the low 23 bits of the next word as a fraction in [0, 1).
float NextTreeWindFraction(GlobalRandomState& random);

struct TreeWindState {
  static constexpr int kParameterCount = 333;
  static constexpr int kOptionCount = 32;
  static constexpr int kPhaseCount = 10;
  // Options read here: adherence scaled by the anchor length for the branch (3) and the fronds (9).
  static constexpr int kOptionScaleBranchAdherence = 3;
  static constexpr int kOptionScaleFrondAdherence = 9;

  // Set up by the owner.
  float strengthResponse = 1.0f;
  float directionResponse = 1.0f;
  float anchorOffset = 0.0f;
  float anchorDistanceScale = 1.0f;
  float parameters[kParameterCount] = {};
  bool options[kOptionCount] = {};

  // The simulation.
  float strength = 0.0f;
  Vector3f direction{1.0f, 0.0f, 0.0f};
  double lastTime = -1.0;
  bool gustsEnabled = false;
  float gustStrength = 0.0f;
  double gustTarget = 0.0;
  double gustRiseEnd = 0.0;
  double gustEnd = 0.0;
  double gustStart = 0.0;
  double gustStartStrength = 0.0;
  double gustFallStart = 0.0;
  float targetStrength = 0.0f;
  double strengthChangeStart = 0.0, strengthChangeEnd = 0.0;
  float strengthAtChangeStart = 0.0f;
  Vector3f targetDirection{1.0f, 0.0f, 0.0f};
  Vector3f middleDirection{1.0f, 0.0f, 0.0f};
  double directionChangeStart = 0.0, directionChangeEnd = 0.0;
  Vector3f directionAtChangeStart{1.0f, 0.0f, 0.0f};
  float globalOffset[2] = {0.0f, 0.0f};
  float phaseSteps[kPhaseCount] = {};
  float phases[kPhaseCount] = {};
  Vector4f vectors[kTreeWindVectorCount] = {};

  // Starts the transitions towards a new wind: only what differs from the current target changes.
  void SetDirectionAndStrength(const Vector3f& newDirection, float newStrength);
  // Advances to now and recomputes the vectors; disabled, it sets the neutral vectors instead. The first
  // advance after creation integrates nothing.
  void Advance(bool enabled, double now);
  void SetTime(double now) { lastTime = now; }
  void UpdateGust(double now, double dt);
  Vector3f ComputeBranchAnchor() const;
  // The ten-point curve starting at parameters[first], at an effective strength in 0..1.
  float Curve(int first, float s) const;
};
