/*
 * Gives newly emitted particles a start point and direction from an emitter shape, and estimates
 * the box they can reach. For each new particle a point and direction are drawn in the shape's own
 * space, then one shared step scales them, takes them through the emitter matrix and merges them
 * into the arrays. That step adds to the stored position and reads the stored speed, so both must
 * be set beforehand. All draws come from the module's one generator, so their number and order
 * decide what every later particle gets.
 */
#include <algorithm>
#include <cmath>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kDegreesToRadians = kTwoPi / 360.0f;

// Runs backwards through the circle: 0 gives a full turn and 0.25 gives three quarters of one.
float Angle(float r) { return kTwoPi * (1.0f - r); }

// A vector too short to have a usable direction becomes zero instead of being divided by almost
// nothing.
Vector3f UnitOrZero(const Vector3f& v) {
  const float length = Magnitude(v);
  return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// c is the height on the unit sphere and must lie in [-1, 1], or the root gives NaN. A uniform c
// with a uniform phi spreads points evenly over the surface.
Vector3f SpherePoint(float c, float phi) {
  const float s = std::sqrt(1.0f - c * c);
  return {s * std::cos(phi), s * std::sin(phi), c};
}

}  // namespace

void ShapeModule::CheckConsistency() {
  type = std::clamp(type, 0, 14);
  placementMode = std::clamp(placementMode, 0, 2);
  angle = std::clamp(angle, 0.0f, 90.0f);
  // Written as a comparison so that NaN also falls back to 0.01.
  radius = radius > 0.01f ? radius : 0.01f;
  // The negated test sends NaN as well as negative sizes to 0.
  for (float* value : {&length, &boxX, &boxY, &boxZ})
    if (!(*value > 0.0f)) *value = 0.0f;
  arc = std::clamp(arc, 0.0f, 360.0f);
}

// Restarts the generator, so an equal seed in the settings replays the same placements.
void ShapeModule::ResetSeed(const ParticleMainSettings& settings) { random.SetSeed(ParticleSeedFor(settings.randomSeed)); }

void ShapeModule::ApplyShapeSample(const Matrix4x4f& emitter, const Vector3f& shapeScale, ParticleArrays& particles,
                                   size_t i, Vector3f p, Vector3f d, bool allowRandomDirection, bool setRotationAxis) {
  // Shapes that pick their own random direction pass allowRandomDirection as false. Otherwise the
  // replacement covers the whole sphere and uses two more draws.
  if (allowRandomDirection && randomDirection) {
    const float c = 1.0f - 2.0f * random.NextFraction();
    const float phi = Angle(random.NextFraction());
    d = SpherePoint(c, phi);
  }
  // Unit length matters because the particle's speed is multiplied in below. The shape scale
  // affects the point but not the direction.
  d = UnitOrZero(d);
  p = Vector3f(p.x * shapeScale.x, p.y * shapeScale.y, p.z * shapeScale.z);
  // Subtracting the emitter's position leaves only the turned offset, because it is added to a
  // position the particle already has. With an unrotated emitter at x = 10, a point at x = 1 gives
  // 1, not 11.
  const Vector3f o = emitter.MultiplyPoint3(p) - emitter.GetPosition();
  particles.position[i] = particles.position[i] + o;
  // Only the length of the old velocity survives. A zero direction therefore leaves the particle
  // at rest.
  particles.velocity[i] = emitter.MultiplyVector3(d * Magnitude(particles.velocity[i]));
  if (particles.UsesAxisOfRotation() && setRotationAxis) {
    const Vector3f z(0.0f, 0.0f, 1.0f);
    Vector3f axis = Cross(z, d);
    // For a unit d the squared length is the squared sine of its angle to z, so 0.01 is reached at
    // about 5.7 degrees. Such directions give no stable axis, so the offset is tried next and then
    // plain Y.
    if (SqrMagnitude(axis) <= 0.01f) axis = Cross(z, o);
    if (SqrMagnitude(axis) <= 0.01f) axis = Vector3f(0.0f, 1.0f, 0.0f);
    particles.axisOfRotation[i] = Normalize(axis);
  }
}

void ShapeModule::InitializeParticles(const ParticleSystemRunState& state, ParticleArrays& particles,
                                      const Matrix4x4f& emitter, size_t first, bool setRotationAxis) {
  const float R = radius;
  const float A = angle * kDegreesToRadians;
  const float L = length;
  const float alpha = arc * kDegreesToRadians;
  const float sinA = std::sin(A);
  const float cosA = std::cos(A);
  const Vector3f& scale = state.shapeScale;
  const size_t end = particles.Count();
  for (size_t i = first; i < end; ++i) {
    // These defaults, the origin and forward along z, are what a type without its own case uses.
    Vector3f p(0.0f, 0.0f, 0.0f);
    Vector3f d(0.0f, 0.0f, 1.0f);
    bool allowRandom = true;
    switch (type) {
      case kShapeSphere:
      case kShapeHemisphere: {
        const float c = 1.0f - 2.0f * random.NextFraction();
        const float phi = Angle(random.NextFraction());
        // The cube root evens out the density by volume: half the radius holds an eighth of the
        // ball, and a draw of 0.125 gives 0.5.
        const float s = std::pow(random.NextFraction(), 0.33333334f);
        p = SpherePoint(c, phi) * (R * s);
        // Folding the lower half upwards keeps the spread even and needs no repeated draw.
        if (type == kShapeHemisphere) p.z = std::fabs(p.z);
        d = p;
        break;
      }
      case kShapeSphereShell:
      case kShapeHemisphereShell: {
        const float c = 1.0f - 2.0f * random.NextFraction();
        const float phi = Angle(random.NextFraction());
        p = SpherePoint(c, phi) * R;
        if (type == kShapeHemisphereShell) p.z = std::fabs(p.z);
        d = p;
        break;
      }
      case kShapeCone: {
        const float phi = Angle(random.NextFraction());
        // The square root evens out the density by area: a draw of 0.75 gives half the radius.
        const float rho = std::sqrt(1.0f - random.NextFraction());
        p = Vector3f(std::cos(phi), std::sin(phi), 0.0f) * (R * rho);
        // Reusing the point's own angle and radius makes the centre shoot straight and the rim
        // lean by the full cone angle. Random direction draws a fresh pair, still within the cone.
        float dPhi = phi, dRho = rho;
        if (randomDirection) {
          dPhi = Angle(random.NextFraction());
          dRho = std::sqrt(1.0f - random.NextFraction());
        }
        d = Vector3f(sinA * dRho * std::cos(dPhi), sinA * dRho * std::sin(dPhi), cosA);
        allowRandom = false;
        break;
      }
      case kShapeBox: {
        const float hx = boxX * 0.5f, hy = boxY * 0.5f, hz = boxZ * 0.5f;
        const float r1 = random.NextFraction();
        const float r2 = random.NextFraction();
        const float r3 = random.NextFraction();
        // Each draw runs from the positive face to the negative one: with boxX = 4, a draw of 0.25
        // gives x = 1.
        p = Vector3f(hx * (1.0f - r1) - hx * r1, hy * (1.0f - r2) - hy * r2, hz * (1.0f - r3) - hz * r3);
        d = Vector3f(0.0f, 0.0f, 1.0f);
        break;
      }
      case kShapeConeShell: {
        const float phi = Angle(random.NextFraction());
        const Vector3f uv = UnitOrZero(Vector3f(std::cos(phi), std::sin(phi), 0.0f));
        p = uv * R;
        d = Vector3f(sinA * uv.x, sinA * uv.y, cosA);
        if (randomDirection) {
          const float phi2 = Angle(random.NextFraction());
          const float rho2 = std::sqrt(1.0f - random.NextFraction());
          d = Vector3f(sinA * rho2 * std::cos(phi2), sinA * rho2 * std::sin(phi2), cosA);
        }
        allowRandom = false;
        break;
      }
      case kShapeConeVolume: {
        const float phi = Angle(random.NextFraction());
        const float rho = std::sqrt(1.0f - random.NextFraction());
        d = Vector3f(sinA * rho * std::cos(phi), sinA * rho * std::sin(phi), cosA);
        p = Vector3f(std::cos(phi), std::sin(phi), 0.0f) * (R * rho);
        const float r3 = random.NextFraction();
        const float dl = Magnitude(d);
        // Dividing by the length of d makes the travel along the cone exactly L * r3. allowRandom
        // stays true here, so a random direction replaces d only after the point is placed.
        if (dl > 1e-5f) p = p + d * (L * r3 / dl);
        break;
      }
      case kShapeConeVolumeShell: {
        const float phi = Angle(random.NextFraction());
        const Vector3f uv = UnitOrZero(Vector3f(std::cos(phi), std::sin(phi), 0.0f));
        d = Vector3f(sinA * uv.x, sinA * uv.y, cosA);
        p = uv * R;
        const float r2 = random.NextFraction();
        const float dl = Magnitude(d);
        if (dl > 1e-5f) p = p + d * (L * r2 / dl);
        break;
      }
      case kShapeCircle: {
        const float phi = alpha * (1.0f - random.NextFraction());
        const float r2 = random.NextFraction();
        // Linear in the radius, not in the area, so points gather towards the centre.
        const float q = 1e-5f * r2 + R * (1.0f - r2);
        p = d = Vector3f(std::cos(phi), std::sin(phi), 0.0f) * q;
        break;
      }
      case kShapeCircleEdge: {
        const float phi = alpha * (1.0f - random.NextFraction());
        p = d = Vector3f(std::cos(phi), std::sin(phi), 0.0f) * R;
        break;
      }
      case kShapeSingleSidedEdge: {
        const float r1 = random.NextFraction();
        p = Vector3f(R * (1.0f - r1) - R * r1, 0.0f, 0.0f);
        d = Vector3f(0.0f, 1.0f, 0.0f);
        break;
      }
      case kShapeMesh:
      case kShapeMeshRenderer:
      case kShapeSkinnedMeshRenderer: {
        // Without a mesh to sample the new particles keep the initial module's placement.
        ColorRGBA32 tint;
        if (!SampleMesh(p, d, tint)) continue;
        // Called here and not at the end of the loop because the mesh colour must still be applied
        // to the particle.
        ApplyShapeSample(emitter, scale, particles, i, p, d, true, setRotationAxis);
        ColorRGBA32& c = particles.color[i];
        c = ColorRGBA32(static_cast<uint8_t>((c.r * (tint.r + 1u)) >> 8), static_cast<uint8_t>((c.g * (tint.g + 1u)) >> 8),
                        static_cast<uint8_t>((c.b * (tint.b + 1u)) >> 8), static_cast<uint8_t>((c.a * (tint.a + 1u)) >> 8));
        continue;
      }
      default:
        break;
    }
    ApplyShapeSample(emitter, scale, particles, i, p, d, allowRandom, setRotationAxis);
  }
}

// Grows the given box, with minima in 0 to 2 and maxima in 3 to 5, so the caller must start it
// off. distances holds the near and far travel.
void ShapeModule::GetShapeBounds(float bounds[6], const Vector3f& shapeScale, const float distances[2]) const {
  const float R = radius;
  const float A = angle * kDegreesToRadians;
  const float sinA = std::sin(A);
  Vector3f lo(-R, -R, -R), hi(R, R, R);
  switch (type) {
    case kShapeHemisphere:
    case kShapeHemisphereShell:
      lo.z = 0.0f;
      break;
    case kShapeCone:
    case kShapeConeShell:
      lo.z = hi.z = 0.0f;
      break;
    case kShapeBox:
      lo = Vector3f(-boxX * 0.5f, -boxY * 0.5f, -boxZ * 0.5f);
      hi = Vector3f(boxX * 0.5f, boxY * 0.5f, boxZ * 0.5f);
      break;
    case kShapeConeVolume:
    case kShapeConeVolumeShell: {
      // The sideways reach is the base radius plus the lean over the length: 1 + 5 * sin 30° =
      // 3.5.
      const float l = R + length * sinA;
      lo = Vector3f(-l, -l, 0.0f);
      hi = Vector3f(l, l, length * std::cos(A));
      break;
    }
    case kShapeCircle:
    case kShapeCircleEdge:
      lo.z = -0.1f;
      hi.z = 0.1f;
      break;
    case kShapeSingleSidedEdge:
      lo = Vector3f(-R, -0.1f, -0.1f);
      hi = Vector3f(R, 0.1f, 0.1f);
      break;
    case kShapeMesh:
    case kShapeMeshRenderer:
    case kShapeSkinnedMeshRenderer:
      lo = hi = Vector3f(0.0f, 0.0f, 0.0f);
      break;
    default:
      break;
  }
  lo = Vector3f(lo.x * shapeScale.x, lo.y * shapeScale.y, lo.z * shapeScale.z);
  hi = Vector3f(hi.x * shapeScale.x, hi.y * shapeScale.y, hi.z * shapeScale.z);
  Vector3f dmin(-1.0f, -1.0f, -1.0f), dmax(1.0f, 1.0f, 1.0f);
  float nearDistance = distances[0], farDistance = distances[1];
  const bool cone = type == kShapeCone || type == kShapeConeShell;
  // Random cones still fire within their angle. Other shapes may fire any way, so the sign of a
  // distance no longer matters and the full direction range stays.
  if (randomDirection) {
    if (cone) {
      dmin = Vector3f(-sinA, -sinA, 0.0f);
      dmax = Vector3f(sinA, sinA, 1.0f);
    } else {
      nearDistance = std::fabs(nearDistance);
      farDistance = std::fabs(farDistance);
    }
  } else if (type == kShapeHemisphere || type == kShapeHemisphereShell) {
    dmin.z = 0.0f;
  } else if (cone || type == kShapeConeVolume || type == kShapeConeVolumeShell) {
    dmin = Vector3f(-sinA, -sinA, 0.0f);
    dmax = Vector3f(sinA, sinA, 1.0f);
  } else if (type == kShapeBox) {
    dmin = Vector3f(0.0f, 0.0f, 0.0f);
    dmax = Vector3f(0.0f, 0.0f, 1.0f);
  } else if (type == kShapeSingleSidedEdge) {
    dmin = Vector3f(0.0f, 0.0f, 0.0f);
    dmax = Vector3f(0.0f, 1.0f, 0.0f);
  }
  for (int axis = 0; axis < 3; ++axis) {
    float mn = lo[axis];
    float mx = hi[axis];
    // Far travel only ever widens the box: an edge at -1 with direction -1 and distance 10 moves
    // to -11.
    mn = std::min(mn, mn + dmin[axis] * farDistance);
    mx = std::max(mx, mx + dmax[axis] * farDistance);
    // A negative near distance swaps which direction bound is the lower one, so both are tested.
    mn = std::min({mn, dmin[axis] * nearDistance, dmax[axis] * nearDistance});
    mx = std::max({mx, dmin[axis] * nearDistance, dmax[axis] * nearDistance});
    bounds[axis] = std::min(bounds[axis], mn);
    bounds[3 + axis] = std::max(bounds[3 + axis], mx);
  }
}
