/*
 * Finds the baked lighting at a point by walking from cell to cell towards it and blending the
 * probes of the cell where the walk ends. GetInterpolatedLightProbe drives this: it clears the
 * result, FindTetrahedron moves the hint along neighbour links until no weight is negative, and
 * InterpolateTetrahedron adds the weighted coefficients. An outer cell first solves for how far
 * its hull triangle must be swept to reach the point. The walk indexes cells and probes without
 * bounds checks, so it relies on data that satisfies IsConsistent. Probe-set lookup is separate
 * and needs RebuildProbeSetMap to have run first.
 */
#include "Runtime/Camera/LightProbes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/LightmapSettings.h"

// Each weight is the signed area opposite a corner over the area of the whole triangle, so a point
// outside gets a negative weight. With a = (0,0,0), b = (1,0,0), c = (0,1,0) and p =
// (0.25,0.25,0), n.z is 1, numA is 0.5, numB is 0.25 and the third weight is the remaining 0.25.
void TriangleWeights(const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& p, float out[3]) {
  const Vector3f e1 = b - a, e2 = c - a;
  const Vector3f n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
  const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
  float numA, numB, den;
  if (ax >= ay && ax >= az) {
    numA = (p.y - b.y) * (b.z - c.z) - (p.z - b.z) * (b.y - c.y);
    numB = (p.y - c.y) * (c.z - a.z) - (p.z - c.z) * (c.y - a.y);
    den = n.x;
  } else if (ay >= ax && ay >= az) {
    numA = (p.x - b.x) * (b.z - c.z) - (p.z - b.z) * (b.x - c.x);
    numB = (p.x - c.x) * (c.z - a.z) - (p.z - c.z) * (c.x - a.x);
    // The numerators take x before z, the reverse of the order in n.y, so the sign is flipped to
    // match them.
    den = -n.y;
  } else {
    numA = (p.x - b.x) * (b.y - c.y) - (p.y - b.y) * (b.x - c.x);
    numB = (p.x - c.x) * (c.y - a.y) - (p.y - c.y) * (c.x - a.x);
    den = n.z;
  }
  // A zero den makes r infinite and each product infinite or NaN, which the finite test below
  // catches.
  const float r = 1.0f / den;
  out[0] = numA * r;
  out[1] = numB * r;
  out[2] = (1.0f - out[0]) - out[1];
  if (std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2])) return;
  // Collinear (or coincident) corners span no plane: the nearest corner takes the whole weight, so the
  // probe lighting stays finite.
  const float da = SqrMagnitude(p - a), db = SqrMagnitude(p - b), dc = SqrMagnitude(p - c);
  const int nearest = da <= db && da <= dc ? 0 : (db <= dc ? 1 : 2);
  out[0] = out[1] = out[2] = 0.0f;
  out[nearest] = 1.0f;
}

namespace {

// The real root of t^3 + a t^2 + b t + c = 0 (Cardano, in double precision).
double CubicRoot(double a, double b, double c) {
  // Substituting t = x - A removes the square term and leaves x^3 + 3px + 2q = 0. A negative D
  // then means three distinct real roots.
  const double A = a / 3.0;
  const double p = b / 3.0 - A * A;
  const double q = A * A * A - A * b / 2.0 + c / 2.0;
  const double D = p * p * p + q * q;
  if (D >= 0.0) {
    const double root = std::sqrt(D);
    double u = root - q;
    // With p = 0 and q >= 0 the root above cancels to 0 and u - p/u is 0/0: the other cube root's sign
    // gives the same root, and when both vanish the root is the triple one at -A.
    if (u == 0.0) u = -root - q;
    if (u == 0.0) return -A;
    u = u > 0.0 ? std::cbrt(u) : -std::cbrt(-u);
    return u - p / u - A;
  }
  // D < 0 forces p < 0, so r is positive. Since phi / 3 stays within 0 to 60 degrees, this is the
  // largest of the three roots: t^3 - 7t + 6 = 0, with roots -3, 1 and 2, gives 2.
  const double r = std::sqrt(-p * p * p);
  const double phi = std::acos(std::clamp(-q / r, -1.0, 1.0));
  const double m = std::cbrt(r);
  return (m - p / m) * std::cos(phi / 3.0) - A;
}

// Takes the root with the positive square root: a = 1, b = 1, c = -6 gives 2, not -3. A nearly
// zero a falls back to the linear root, and 0 stands for no usable root.
float QuadraticRoot(float a, float b, float c) {
  if (std::fabs(a) < 1e-5f) return std::fabs(b) > 1e-5f ? -c / b : 0.0f;
  const float discriminant = b * b - 4.0f * a * c;
  if (discriminant < 0.0f) return 0.0f;
  return (std::sqrt(discriminant) - b) / (2.0f * a);
}

}  // namespace

LightProbes::LightProbes(MemLabel label, CreationMode mode) : NamedObject(label, mode) {}

LightProbes::~LightProbes() = default;

ORVEX_DEFINE_VIRTUAL_TRANSFERS(LightProbes)

bool LightProbes::IsConsistent() const {
  const int64_t probes = m_Data.m_Positions.size();
  const int64_t cells = GetTetrahedronCount();
  const int64_t rays = m_Data.m_Tetrahedralization.m_HullRays.size();
  for (const Tetrahedron& cell : m_Data.m_Tetrahedralization.m_Tetrahedra) {
    const int corners = cell.IsOuterCell() ? 3 : 4;
    for (int i = 0; i < corners; ++i) {
      if (cell.indices[i] < 0 || cell.indices[i] >= probes) return false;
      // An outer cell sweeps its corners along their hull rays.
      if (corners == 3 && cell.indices[i] >= rays) return false;
    }
    // -1 is no neighbour (the walk stops there); anything else must be a cell.
    for (int i = 0; i < 4; ++i)
      if (cell.neighbors[i] < -1 || cell.neighbors[i] >= cells) return false;
  }
  // The sum is taken in 64 bits, so a large offset plus size cannot wrap round and pass.
  for (const ProbeSetIndex& set : m_Data.m_ProbeSets)
    if (set.m_Offset < 0 || set.m_Size < 0 || static_cast<int64_t>(set.m_Offset) + set.m_Size > probes) return false;
  // The number of baked coefficients is not part of the check, because the readers treat a probe
  // without coefficients as zero.
  return true;
}

void LightProbes::RejectInconsistentData() {
  m_Data.m_Tetrahedralization.m_Tetrahedra.clear();
  m_Data.m_Tetrahedralization.m_HullRays.clear();
  m_Data.m_ProbeSets.clear();
  m_Data.m_Positions.clear();
  m_Data.m_NonTetrahedralizedProbeSetIndexMap.clear();
  m_BakedCoefficients.clear();
  m_ProbeSetMap.clear();
}

bool LightProbes::GetProbeCoefficients(uint32_t k, SphericalHarmonicsL2& result, float realtimeWeight) const {
  if (k < m_BakedCoefficients.size())
    result = m_BakedCoefficients[k].value;
  else
    result.Clear();
  if (m_RealtimeCoefficients != nullptr && k < m_RealtimeCoefficients->size())
    result.AddWeighted((*m_RealtimeCoefficients)[k], realtimeWeight);
  return true;
}

void LightProbes::CalculateOuterCellWeights(const Tetrahedron& cell, const Vector3f& position, float weights[4],
                                            float& t) const {
  const dynamic_array<Vector3f>& positions = m_Data.m_Positions;
  const dynamic_array<Vector3f>& rays = m_Data.m_Tetrahedralization.m_HullRays;
  const Vector3f& p0 = positions[cell.indices[0]];
  const Vector3f& p1 = positions[cell.indices[1]];
  const Vector3f& p2 = positions[cell.indices[2]];
  // Only the sign matters here: it tells which side of the hull triangle the point is on. For a
  // negative s the weight of -1 makes FindTetrahedron leave through neighbour 3.
  const float s = Dot(position - p0, Cross(p2 - p0, p1 - p0));
  t = s;
  if (s < 0.0f) {
    weights[0] = weights[1] = weights[2] = 0.0f;
    weights[3] = -1.0f;
    return;
  }
  const Matrix3x4f& m = cell.matrix;
  const auto row = [&](int r) {
    return m.Get(r, 0) * position.x + m.Get(r, 1) * position.y + m.Get(r, 2) * position.z + m.Get(r, 3);
  };
  const float a = row(0), b = row(1), c = row(2);
  // The matrix rows give the polynomial's lower coefficients. An indices[3] of -1 selects the
  // cubic, whose leading coefficient is 1; another negative value selects the quadratic.
  t = cell.indices[3] == -1 ? static_cast<float>(CubicRoot(a, b, c)) : QuadraticRoot(a, b, c);
  // Moving the corners by t brings their plane to the point, which TriangleWeights requires.
  const Vector3f v0 = p0 + rays[cell.indices[0]] * t;
  const Vector3f v1 = p1 + rays[cell.indices[1]] * t;
  const Vector3f v2 = p2 + rays[cell.indices[2]] * t;
  TriangleWeights(v0, v1, v2, position, weights);
  weights[3] = 0.0f;
}

void LightProbes::FindTetrahedron(const Vector3f& position, int32_t& hint, float weights[4], float& t,
                                  int& steps) const {
  const int32_t n = static_cast<int32_t>(GetTetrahedronCount());
  if (hint < 0 || hint >= n) hint = 0;
  steps = 0;
  // The weights and t stay unwritten here, so callers must handle the case without cells
  // themselves.
  if (n < 1) return;
  int32_t previous = -1, beforePrevious = -1;
  for (;;) {
    const Tetrahedron& cell = m_Data.m_Tetrahedralization.m_Tetrahedra[hint];
    if (cell.IsOuterCell()) {
      CalculateOuterCellWeights(cell, position, weights, t);
    } else {
      const Vector3f d = position - m_Data.m_Positions[cell.indices[3]];
      const Matrix3x4f& m = cell.matrix;
      weights[0] = m.Get(0, 0) * d.x + m.Get(0, 1) * d.y + m.Get(0, 2) * d.z;
      weights[1] = m.Get(1, 0) * d.x + m.Get(1, 1) * d.y + m.Get(1, 2) * d.z;
      weights[2] = m.Get(2, 0) * d.x + m.Get(2, 1) * d.y + m.Get(2, 2) * d.z;
      // The matrix works relative to the fourth corner, whose weight is the remainder, so the four
      // sum to 1.
      weights[3] = 1.0f - weights[0] - weights[1] - weights[2];
    }
    const float w0 = weights[0], w1 = weights[1], w2 = weights[2], w3 = weights[3];
    if (w0 >= 0.0f && w1 >= 0.0f && w2 >= 0.0f && w3 >= 0.0f) return;
    // Back at the cell left two steps ago: the walk would only alternate.
    if (hint == beforePrevious) return;
    int next;
    // Leaves across the face opposite the smallest weight: (-0.1, 0.5, -0.3, 0.9) gives 2. Ties go
    // to the later corner.
    if (w0 < w1 && w0 < w2 && w0 < w3)
      next = 0;
    else if (w1 < w2 && w1 < w3)
      next = 1;
    else if (w2 < w3)
      next = 2;
    else
      next = 3;
    beforePrevious = previous;
    previous = hint;
    // Both exits come before hint changes, so the weights still belong to the cell in hint, even
    // if some are negative. The step limit ends cycles longer than the two-cell one caught above.
    if (++steps >= n || cell.neighbors[next] < 0) return;
    hint = cell.neighbors[next];
  }
}

void LightProbes::InterpolateTetrahedron(int32_t cell, const float weights[4], SphericalHarmonicsL2& result,
                                         float realtimeWeight) const {
  const Tetrahedron& tetrahedron = m_Data.m_Tetrahedralization.m_Tetrahedra[cell];
  const int corners = tetrahedron.IsOuterCell() ? 3 : 4;
  // Baked probes only, the common case: one pass over the coefficients with every corner's weight, kept in
  // registers, instead of a copy and a read-modify-write of the result per corner. The sums still run in
  // the corners' order.
  if (m_RealtimeCoefficients == nullptr) {
    static const SphericalHarmonicsL2 kNone{};
    const float* c[4];
    float w[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; ++i) {
      const uint32_t k = static_cast<uint32_t>(tetrahedron.indices[i]);
      // Unused corners and probes without coefficients point at zeros, so the loop below can add
      // four terms without branching.
      c[i] = i < corners && k < m_BakedCoefficients.size() ? m_BakedCoefficients[k].value.sh : kNone.sh;
      if (i < corners) w[i] = weights[i];
    }
    float sum[SphericalHarmonicsL2::kCoefficientCount * SphericalHarmonicsL2::kChannelCount];
    for (int j = 0; j < SphericalHarmonicsL2::kCoefficientCount * SphericalHarmonicsL2::kChannelCount; ++j)
      sum[j] = result.sh[j] + c[0][j] * w[0] + c[1][j] * w[1] + c[2][j] * w[2] + c[3][j] * w[3];
    std::memcpy(result.sh, sum, sizeof(sum));
    return;
  }
  SphericalHarmonicsL2 probe;
  for (int i = 0; i < corners; ++i) {
    GetProbeCoefficients(static_cast<uint32_t>(tetrahedron.indices[i]), probe, realtimeWeight);
    result.AddWeighted(probe, weights[i]);
  }
}

void LightProbes::GetInterpolatedLightProbe(const Vector3f& position, int32_t& hint, float weights[4], float& t,
                                            SphericalHarmonicsL2& result, float realtimeWeight) const {
  // Must come first, since InterpolateTetrahedron adds to the result, and the early return below
  // leaves it as zero lighting.
  result.Clear();
  if (GetTetrahedronCount() == 0 || m_Data.m_Positions.empty()) {
    hint = -1;
    weights[0] = weights[1] = weights[2] = weights[3] = 0.0f;
    return;
  }
  int steps = 0;
  FindTetrahedron(position, hint, weights, t, steps);
  if (hint >= 0 && static_cast<size_t>(hint) < GetTetrahedronCount())
    InterpolateTetrahedron(hint, weights, result, realtimeWeight);
}

void LightProbes::RebuildProbeSetMap() {
  m_ProbeSetMap.clear();
  for (const ProbeSetIndex& set : m_Data.m_ProbeSets) m_ProbeSetMap.push_back({set.m_Hash, set});
  // A stable sort keeps equal hashes in stored order, so the lookup finds the first of them.
  std::stable_sort(m_ProbeSetMap.begin(), m_ProbeSetMap.end(),
                   [](const auto& a, const auto& b) { return ProbeSetHashLess()(a.first, b.first); });
}

int32_t LightProbes::FindProbeSetOffset(const Hash128& hash) const {
  const auto found = std::lower_bound(m_ProbeSetMap.begin(), m_ProbeSetMap.end(), hash,
                                      [](const auto& entry, const Hash128& h) { return ProbeSetHashLess()(entry.first, h); });
  // The search yields the first entry not below the hash, which may be a different key, hence the
  // equality test.
  return found != m_ProbeSetMap.end() && found->first == hash ? found->second.m_Offset : -1;
}

void LightProbes::SetRealtimeCoefficients(const dynamic_array<SphericalHarmonicsL2>* coefficients) {
  if (coefficients == nullptr)
    m_RealtimeCoefficients = nullptr;
  else if (coefficients->size() == GetProbeCount())
    m_RealtimeCoefficients = coefficients;
}

LightProbes* GetLightProbes() {
  const LightmapSettings* settings = GetLightmapSettingsPtr();
  return settings != nullptr ? settings->GetLightProbes() : nullptr;
}
