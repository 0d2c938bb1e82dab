/*
 * Turns a wind direction and strength into the shader vectors of one tree. SetDirectionAndStrength
 * only records where a transition starts, where it leads and how long it takes; Advance then
 * evaluates it at the current time, adds the gust from UpdateGust and reads every
 * strength-dependent value through Curve. The parameters array mixes ten-entry curves, addressed
 * by their first index, with single values. Transitions start at lastTime, so a wind set before
 * Advance begins at the previous advance. The random generator is shared by all trees, so the
 * order in which they update decides which draws each one gets.
 */
#include "Runtime/Camera/TreeWindState.h"

#include <algorithm>
#include <cmath>

const char* const kTreeWindVectorNames[kTreeWindVectorCount] = {
    "_ST_WindVector",       "_ST_WindGlobal",      "_ST_WindBranch",           "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",   "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple",  "_ST_WindLeaf1Tumble", "_ST_WindLeaf1Twitch",      "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble",  "_ST_WindLeaf2Twitch", "_ST_WindFrondRipple",
};

GlobalRandomState& GetTreeWindRandom() {
  static GlobalRandomState random = [] {
    GlobalRandomState seeded;
    SeedGlobalRandomState(seeded, 0);
    return seeded;
  }();
  return random;
}

// The mask leaves 23 bits and the factor is 2^-23, so the largest result is 8388607/8388608 and 1
// is never reached.
float NextTreeWindFraction(GlobalRandomState& r) {
  const uint32_t t = r.x ^ (r.x << 11);
  r.x = r.y;
  r.y = r.z;
  r.z = r.w;
  r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
  return static_cast<float>(r.w & 0x7FFFFFu) * (1.0f / 8388608.0f);
}

namespace {

Vector3f TreeUnitOrZero(const Vector3f& v) {
  const float length = Magnitude(v);
  return length > 0.0f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// The progress of a transition over [start, end] at now, in 0..1; a transition of no length is done.
float TransitionProgress(double now, double start, double end) {
  // Equal ends would divide by zero below, and NaN would pass through the clamp into the direction
  // or strength.
  if (start == end) return 1.0f;
  return std::clamp(static_cast<float>((now - start) / (end - start)), 0.0f, 1.0f);
}

// An S-curve that only approaches its ends: about 0.0025 at g = 0, 0.5 at g = 0.5 and 0.9975 at g
// = 1.
double GustLogistic(double g) { return 1.0 / (1.0 + std::exp(-(12.0 * g - 6.0))); }

}  // namespace

// Ten entries make nine intervals: s = 0.5 gives 4.5, halfway between entries 4 and 5. At s = 1
// the index is 9, which has no right neighbour, so the last entry is used alone.
float TreeWindState::Curve(int first, float s) const {
  const int i = static_cast<int>(s * 9.0f);
  int a = i, b = i + 1;
  float f = s * 9.0f - static_cast<float>(i);
  if (i > 8) {
    a = b = 9;
    f = 0.0f;
  } else if (i < 0) {
    a = b = 0;
    f = 0.0f;
  }
  return (1.0f - f) * parameters[first + a] + f * parameters[first + b];
}

void TreeWindState::SetDirectionAndStrength(const Vector3f& d, float newStrength) {
  if (d.x != targetDirection.x || d.y != targetDirection.y || d.z != targetDirection.z) {
    targetDirection = d;
    directionAtChangeStart = direction;
    directionChangeStart = lastTime;
    // Opposite directions cancel here, which makes the middle the zero vector.
    middleDirection = TreeUnitOrZero((direction + d) * 0.5f);
    // For unit directions l runs from 0 (same) to 1 (opposite), so a turn takes between half and
    // all of directionResponse; a right angle gives l = 0.5 and 0.75 of it.
    const float l = 1.0f - (Dot(direction, d) + 1.0f) * 0.5f;
    directionChangeEnd = lastTime + directionResponse * (l + 0.5f * (1.0f - l));
  }
  if (newStrength != targetStrength) {
    strengthChangeStart = lastTime;
    // The distance is measured from the current strength, not the old target, so a change made in
    // mid-transition continues without a jump. A difference of 0.4 takes 0.4 + 0.3 = 0.7 of
    // strengthResponse.
    const float f = std::fabs(newStrength - strength);
    strengthChangeEnd = lastTime + strengthResponse * (f + 0.5f * (1.0f - f));
    strengthAtChangeStart = strength;
    targetStrength = newStrength;
  }
}

void TreeWindState::UpdateGust(double now, double dt) {
  const float* P = parameters;
  // A new gust may start after the last one ended or while it holds its peak, but not while it
  // rises or falls.
  if (now > gustEnd || (now > gustRiseEnd && now < gustFallStart)) {
    GlobalRandomState& random = GetTreeWindRandom();
    const double r1 = NextTreeWindFraction(random);
    // With a positive dt, dt cancels out: the chance is P[322] percent per call, whatever the
    // frame length. A dt of 0 starts no gust.
    if (dt * (1.0 - r1) < P[322] * dt * 0.01) {
      gustStart = now;
      gustStartStrength = gustStrength;
      const double r2 = NextTreeWindFraction(random);
      // The cap keeps gust and steady strength together within 1: at strength 0.7 the gust gets at
      // most 0.3.
      gustTarget = std::min(P[323] * r2 + P[324] * (1.0 - r2), 1.0 - static_cast<double>(strength));
      const double q = std::fabs(gustTarget - strength);
      const double t = strengthResponse * (q + 0.5 * (1.0 - q));
      const double r3 = NextTreeWindFraction(random);
      const double m = gustTarget > gustStrength ? P[327] : P[328];
      // The sum equals t x (2 - r3), so the rise lasts between one and two t, scaled by P[327]
      // when the gust grows and by P[328] when it weakens.
      gustRiseEnd = now + m * (t * r3 + 2.0 * t * (1.0 - r3));
      const double r4 = NextTreeWindFraction(random);
      gustFallStart = gustRiseEnd + P[325] * r4 + P[326] * (1.0 - r4);
      const double r5 = NextTreeWindFraction(random);
      gustEnd = gustFallStart + P[328] * (2.0 * t * r5 + 3.0 * t * (1.0 - r5));
    }
  }
  if (now < gustRiseEnd) {
    const double g = (now - gustStart) / (gustRiseEnd - gustStart);
    const double l = GustLogistic(g);
    gustStrength = static_cast<float>(gustTarget * l + gustStartStrength * (1.0 - l));
  } else if (now > gustFallStart && gustEnd > 0.0 && gustEnd > gustFallStart) {
    const double g = (now - gustFallStart) / (gustEnd - gustFallStart);
    const double k = 0.5 * g + 0.5 * GustLogistic(g);
    gustStrength = static_cast<float>(gustTarget * (1.0 - k));
  }
  // Past gustEnd, g keeps growing and k exceeds 1, so the product turns negative; this clamp is
  // what brings a finished gust to rest at 0.
  gustStrength = std::clamp(gustStrength, 0.0f, 1.0f);
}

Vector3f TreeWindState::ComputeBranchAnchor() const {
  const Vector3f n = TreeUnitOrZero(Vector3f(direction.x, direction.y + anchorOffset, direction.z));
  return Vector3f(parameters[329], parameters[330], parameters[331]) + n * (parameters[332] * anchorDistanceScale);
}

void TreeWindState::Advance(bool enabled, double now) {
  // A lastTime of -1 marks a state that has not advanced yet. The time is stored even when
  // disabled, so enabling the wind again does not integrate the whole pause in one step; the
  // phases resume where they stopped.
  const double dt = lastTime == -1.0 ? 0.0 : now - lastTime;
  lastTime = now;
  Vector4f* v = vectors;
  if (!enabled) {
    v[kTreeWindVector] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    v[kTreeWindGlobal] = Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    v[kTreeWindBranch] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    v[kTreeWindBranchTwitch] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    v[kTreeWindBranchWhip].x = v[kTreeWindBranchWhip].y = 0.0f;
    v[kTreeWindBranchAnchor].x = v[kTreeWindBranchAnchor].y = v[kTreeWindBranchAnchor].z = 0.0f;
    v[kTreeWindBranchAdherences].x = v[kTreeWindBranchAdherences].y = v[kTreeWindBranchAdherences].z = 0.0f;
    v[kTreeWindTurbulences].x = v[kTreeWindTurbulences].y = 0.0f;
    for (int ripple : {kTreeWindLeaf1Ripple, kTreeWindLeaf2Ripple}) {
      v[ripple].x = v[ripple].y = 0.0f;
      v[ripple].z = 1.0f;
    }
    v[kTreeWindLeaf1Tumble] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    v[kTreeWindLeaf2Tumble] = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    for (int twitch : {kTreeWindLeaf1Twitch, kTreeWindLeaf2Twitch}) v[twitch].x = v[twitch].y = v[twitch].z = 0.0f;
    v[kTreeWindFrondRipple] = Vector4f(0.0f, 0.0f, 0.0f, 1.0f);
    return;
  }
  // Runs before the strength blend below, so the gust is sized against the strength of the
  // previous advance.
  if (gustsEnabled) UpdateGust(now, dt);

  const float td = TransitionProgress(now, directionChangeStart, directionChangeEnd);
  // The mean of a straight line and a smoothstep. The first half of h leads from the old direction
  // to the middle one, the second half from there to the target.
  const float h = 0.5f * td + 0.5f * td * td * (3.0f - 2.0f * td);
  Vector3f blended;
  if (h < 0.5f) {
    const float k = 2.0f * h;
    blended = directionAtChangeStart * (1.0f - k) + middleDirection * k;
  } else {
    const float k = 2.0f * h - 1.0f;
    blended = middleDirection * (1.0f - k) + targetDirection * k;
  }
  direction = TreeUnitOrZero(blended);

  const float ts = TransitionProgress(now, strengthChangeStart, strengthChangeEnd);
  const float u = ts * ts * (3.0f - 2.0f * ts);
  strength = targetStrength * u + strengthAtChangeStart * (1.0f - u);

  // Curve expects 0..1, and strength may have risen since the gust's cap was computed.
  const float s = std::clamp(gustStrength + strength, 0.0f, 1.0f);
  const float* P = parameters;
  const float step = static_cast<float>(dt);
  globalOffset[0] += step * P[316] * direction.x * s;
  globalOffset[1] += step * P[316] * direction.y * s;
  // Phase m takes its speed from the curve at parameters[10 x m]. Adding up speed x step, instead
  // of multiplying speed by the time, lets the strength change without making the sway jump.
  for (int m = 0; m < kPhaseCount; ++m) {
    phaseSteps[m] = step * Curve(10 * m, s);
    phases[m] += phaseSteps[m];
  }

  v[kTreeWindVector] = Vector4f(direction, s);
  v[kTreeWindGlobal] = Vector4f(phases[0], Curve(102, s), P[100] == 0.0f ? 1.0f : 1.0f / P[100], P[101]);
  v[kTreeWindBranch] = Vector4f(phases[1], Curve(122, s), phases[2], Curve(155, s));
  v[kTreeWindBranchTwitch] = Vector4f(P[153], P[154], P[186], P[187]);
  v[kTreeWindBranchWhip].x = Curve(142, s);
  v[kTreeWindBranchWhip].y = Curve(175, s);
  const Vector3f anchor = ComputeBranchAnchor();
  const float L = Magnitude(anchor);
  // The anchor is sent as a unit direction with its length in w; a zero anchor has no direction to
  // divide out.
  v[kTreeWindBranchAnchor] = L == 0.0f ? Vector4f(0.0f, 0.0f, 0.0f, 0.0f) : Vector4f(anchor / L, L);
  Vector4f& adherences = v[kTreeWindBranchAdherences];
  adherences.x = Curve(112, s);
  adherences.y = Curve(132, s) * (options[kOptionScaleBranchAdherence] ? P[332] : 1.0f);
  adherences.z = Curve(165, s) * (options[kOptionScaleFrondAdherence] ? P[332] : 1.0f);
  v[kTreeWindTurbulences].x = P[152];
  v[kTreeWindTurbulences].y = P[185];
  const float tiny = 1.0f / 8388608.0f;
  struct Leaf {
    int ripple, tumble, twitch, speed, twitchScale, rippleCurve, tumbleFirst, twitchCurve, phase;
    float rippleZ;
  };
  // The speed column must stay 10 x (phase + 2): 50 for phase 5 and 80 for phase 8. The twitch is
  // divided by the speed of the very phase sent in its z.
  const Leaf leaves[2] = {{kTreeWindLeaf1Ripple, kTreeWindLeaf1Tumble, kTreeWindLeaf1Twitch, 50, 238, 188, 198, 228, 3, P[243]},
                          {kTreeWindLeaf2Ripple, kTreeWindLeaf2Tumble, kTreeWindLeaf2Twitch, 80, 294, 244, 254, 284, 6, P[299]}};
  for (const Leaf& leaf : leaves) {
    v[leaf.ripple].x = phases[leaf.phase];
    v[leaf.ripple].y = Curve(leaf.rippleCurve, s);
    v[leaf.ripple].z = leaf.rippleZ;
    v[leaf.tumble] = Vector4f(phases[leaf.phase + 1], Curve(leaf.tumbleFirst, s), Curve(leaf.tumbleFirst + 10, s),
                              Curve(leaf.tumbleFirst + 20, s));
    const float speed = Curve(leaf.speed, s);
    v[leaf.twitch].x = Curve(leaf.twitchCurve, s);
    // A speed near zero would make the quotient huge or infinite, so the twitch is switched off
    // instead.
    v[leaf.twitch].y = speed < tiny ? 0.0f : P[leaf.twitchScale] * 10.0f / speed;
    v[leaf.twitch].z = phases[leaf.phase + 2];
  }
  v[kTreeWindFrondRipple] = Vector4f(phases[9], Curve(300, s), P[310], P[311]);
}
