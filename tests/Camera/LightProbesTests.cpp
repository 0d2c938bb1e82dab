// The light probes' cell walk, outer-cell sweep, probe-set lookup and realtime coefficients on small
// hand-made assets, and the refusal of assets whose indices leave their arrays.
#include "Runtime/Camera/LightProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Serialize/StreamedReader.h"
#include "Serialize/LayoutTestSupport.h"

namespace {

struct ProbesFixture : ::testing::Test {
  LightProbes& Make() {
    auto* probes = static_cast<LightProbes*>(ProduceObject(kClassIDLightProbes, 0, kMemBaseObject, CreationMode::Register));
    m_Objects.push_back(probes);
    return *probes;
  }
  ~ProbesFixture() override {
    for (Object* object : m_Objects) DestroySingleObject(object);
  }
  std::vector<Object*> m_Objects;
};

StoredProbeCoefficients Constant(float value) {
  StoredProbeCoefficients c;
  for (float& v : c.value.sh) v = value;
  return c;
}

// The unit corner tetrahedron (0,0,0), (1,0,0), (0,1,0), (0,0,1) with position[3] at the origin: its
// inverse matrix is the identity on (x, y, z) reordered so that w0 = x, w1 = y, w2 = z.
Tetrahedron UnitTetrahedron() {
  Tetrahedron cell;
  cell.indices[0] = 1;
  cell.indices[1] = 2;
  cell.indices[2] = 3;
  cell.indices[3] = 0;
  for (int i = 0; i < 3; ++i) cell.matrix.m[i * 3 + i] = 1.0f;
  return cell;
}

void AddUnitProbes(LightProbes& probes) {
  probes.m_Data.m_Positions.push_back(Vector3f(0, 0, 0));
  probes.m_Data.m_Positions.push_back(Vector3f(1, 0, 0));
  probes.m_Data.m_Positions.push_back(Vector3f(0, 1, 0));
  probes.m_Data.m_Positions.push_back(Vector3f(0, 0, 1));
  for (float v : {1.0f, 2.0f, 4.0f, 8.0f}) probes.m_BakedCoefficients.push_back(Constant(v));
}

TEST_F(ProbesFixture, WithoutCellsTheBlendIsZeroAndTheHintMinusOne) {
  LightProbes& probes = Make();
  AddUnitProbes(probes);
  int32_t hint = 3;
  float weights[4] = {9, 9, 9, 9}, t = 0;
  SphericalHarmonicsL2 out;
  out.sh[0] = 5.0f;
  probes.GetInterpolatedLightProbe(Vector3f(0.1f, 0.1f, 0.1f), hint, weights, t, out, 1.0f);
  EXPECT_EQ(hint, -1);
  for (float w : weights) EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(out.sh[0], 0.0f);
}

TEST_F(ProbesFixture, AHintOutsideTheCellsStartsAtCellZeroAndRealtimeAddsByWeight) {
  LightProbes& probes = Make();
  AddUnitProbes(probes);
  probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(UnitTetrahedron());
  dynamic_array<SphericalHarmonicsL2> realtime;
  for (int i = 0; i < 4; ++i) realtime.push_back(Constant(static_cast<float>(10 * (i + 1))).value);
  dynamic_array<SphericalHarmonicsL2> wrongSize;
  wrongSize.push_back(realtime[0]);
  struct Case {
    int32_t hint;
    const dynamic_array<SphericalHarmonicsL2>* attach;
    float realtimeWeight;
    float expected;
  };
  // At (0.25, 0.25, 0.25): weights 0.25 on probes 1, 2, 3 and 0.25 on probe 0.
  const float baked = 0.25f * (1 + 2 + 4 + 8), added = 0.25f * (10 + 20 + 30 + 40);
  const Case cases[] = {
      {-1, nullptr, 1.0f, baked},
      {7, &realtime, 0.0f, baked},
      {0, &realtime, 0.5f, baked + 0.5f * added},
      {0, &wrongSize, 1.0f, baked + added},  // the wrong size keeps the attached array
      {0, nullptr, 1.0f, baked},             // null always detaches
  };
  probes.SetRealtimeCoefficients(nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hint " << c.hint << ", weight " << c.realtimeWeight);
    probes.SetRealtimeCoefficients(c.attach);
    int32_t hint = c.hint;
    float weights[4], t = 0;
    SphericalHarmonicsL2 out;
    probes.GetInterpolatedLightProbe(Vector3f(0.25f, 0.25f, 0.25f), hint, weights, t, out, c.realtimeWeight);
    EXPECT_EQ(hint, 0);
    EXPECT_FLOAT_EQ(out.sh[13], c.expected);
  }
}

// Two cells that each send the walk to the other: the walk stops where it was two steps before, with
// that cell's (negative) weights; with more cells than steps allowed it stops after N cells.
TEST_F(ProbesFixture, TheWalkStopsOnATwoStepCycleAndTiesGoToTheLaterIndex) {
  LightProbes& probes = Make();
  AddUnitProbes(probes);
  Tetrahedron a = UnitTetrahedron(), b = UnitTetrahedron();
  for (int i = 0; i < 4; ++i) {
    a.neighbors[i] = 1;
    b.neighbors[i] = 0;
  }
  probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(a);
  probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(b);
  probes.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(b);  // unvisited: the limit is not what stops
  int32_t hint = 0;
  float weights[4], t = 0;
  int steps = 0;
  probes.FindTetrahedron(Vector3f(-1, 0.5f, 0.5f), hint, weights, t, steps);
  EXPECT_EQ(hint, 0);
  EXPECT_EQ(steps, 2);
  EXPECT_FLOAT_EQ(weights[0], -1.0f);
  // With only the two cells the walk stops after N = 2 steps, at the second.
  probes.m_Data.m_Tetrahedralization.m_Tetrahedra.resize_initialized(2);
  hint = 0;
  probes.FindTetrahedron(Vector3f(-1, 0.5f, 0.5f), hint, weights, t, steps);
  EXPECT_EQ(hint, 1);
  EXPECT_EQ(steps, 2);

  // Equal lowest weights w1 = w2 < 0: the later one (neighbour 2) is taken.
  LightProbes& ties = Make();
  AddUnitProbes(ties);
  Tetrahedron first = UnitTetrahedron();
  first.neighbors[0] = 1;
  first.neighbors[1] = 2;
  first.neighbors[2] = 3;
  first.neighbors[3] = 0;
  ties.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(first);
  for (int i = 0; i < 3; ++i) {
    Tetrahedron dead = UnitTetrahedron();
    for (int& n : dead.neighbors) n = -1;
    ties.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(dead);
  }
  hint = 0;
  ties.FindTetrahedron(Vector3f(0.5f, -0.25f, -0.25f), hint, weights, t, steps);
  EXPECT_EQ(hint, 3);
}

// An outer cell's cubic t^3 + c = 0 has p = 0 and q = c / 2: for c >= 0 the first cube-root form
// cancels to 0 / 0. The sweep parameter is -cbrt(c) (the triple root 0 for c = 0), never NaN.
TEST_F(ProbesFixture, AnOuterCellCubicWithoutLinearTermGivesItsRealRoot) {
  LightProbes& probes = Make();
  probes.m_Data.m_Positions.push_back(Vector3f(0, 0, 0));
  probes.m_Data.m_Positions.push_back(Vector3f(0, 1, 0));
  probes.m_Data.m_Positions.push_back(Vector3f(1, 0, 0));
  for (int i = 0; i < 3; ++i) probes.m_Data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, 1));
  Tetrahedron cell;
  cell.indices[0] = 0;
  cell.indices[1] = 1;
  cell.indices[2] = 2;
  cell.indices[3] = -1;
  for (const float c : {0.0f, 8.0f, 1e-3f, -8.0f}) {
    SCOPED_TRACE(c);
    cell.matrix = Matrix3x4f();
    cell.matrix.m[11] = c;  // row 2, column 3
    float weights[4], t = 0;
    // (2 - 1) x ... : s = (P - p0) . ((p2 - p0) x (p1 - p0)) = P.z, so the point lies on the outer side.
    probes.CalculateOuterCellWeights(cell, Vector3f(0.25f, 0.25f, 0.5f), weights, t);
    EXPECT_NEAR(t, -std::cbrt(c), 1e-5f);
    EXPECT_NEAR(weights[0], 0.5f, 1e-6f);
    EXPECT_NEAR(weights[1], 0.25f, 1e-6f);
    EXPECT_NEAR(weights[2], 0.25f, 1e-6f);
    EXPECT_EQ(weights[3], 0.0f);
  }
  // On the inner side of the hull triangle the walk is sent behind it.
  float weights[4], t = 0;
  probes.CalculateOuterCellWeights(cell, Vector3f(0.25f, 0.25f, -0.5f), weights, t);
  EXPECT_EQ(weights[3], -1.0f);
  EXPECT_LT(t, 0.0f);
}

TEST_F(ProbesFixture, ProbeSetsAreFoundByBothWordsOfTheirHash) {
  LightProbes& probes = Make();
  AddUnitProbes(probes);
  const auto set = [](uint8_t low, uint8_t high, int32_t offset) {
    ProbeSetIndex s;
    s.m_Hash.bytes[0] = low;
    s.m_Hash.bytes[15] = high;
    s.m_Offset = offset;
    s.m_Size = 1;
    return s;
  };
  for (const ProbeSetIndex& s : {set(1, 9, 3), set(1, 2, 1), set(0, 200, 0), set(1, 5, 2)}) probes.m_Data.m_ProbeSets.push_back(s);
  EXPECT_EQ(probes.FindProbeSetOffset(set(1, 2, 0).m_Hash), -1) << "no map before RebuildProbeSetMap";
  probes.RebuildProbeSetMap();
  struct Case {
    uint8_t low, high;
    int32_t offset;
  };
  for (const Case c : {Case{1, 9, 3}, Case{1, 2, 1}, Case{0, 200, 0}, Case{1, 5, 2}, Case{1, 6, -1}, Case{2, 0, -1}}) {
    SCOPED_TRACE(testing::Message() << int(c.low) << " " << int(c.high));
    EXPECT_EQ(probes.FindProbeSetOffset(set(c.low, c.high, 0).m_Hash), c.offset);
  }
  // Keys order by the first little-endian word, then the second: byte 7 outweighs byte 0.
  Hash128 a, b;
  a.bytes[7] = 1;
  b.bytes[0] = 255;
  EXPECT_TRUE(ProbeSetHashLess()(b, a));
}

// Assets whose cells or probe sets point outside their arrays load as empty: the walk would otherwise
// read past them.
TEST_F(ProbesFixture, AnAssetWhoseIndicesLeaveTheirArraysLoadsEmpty) {
  struct Case {
    const char* what;
    void (*spoil)(LightProbes&);
  };
  const Case cases[] = {
      {"sound", [](LightProbes&) {}},
      {"probe index past the positions", [](LightProbes& p) { p.m_Data.m_Tetrahedralization.m_Tetrahedra[0].indices[1] = 4; }},
      {"negative probe index", [](LightProbes& p) { p.m_Data.m_Tetrahedralization.m_Tetrahedra[0].indices[0] = -3; }},
      {"neighbour past the cells", [](LightProbes& p) { p.m_Data.m_Tetrahedralization.m_Tetrahedra[0].neighbors[2] = 1; }},
      {"outer cell without hull rays",
       [](LightProbes& p) {
         p.m_Data.m_Tetrahedralization.m_Tetrahedra[0].indices[3] = -1;
         p.m_Data.m_Tetrahedralization.m_HullRays.clear();
       }},
      {"probe set past the positions",
       [](LightProbes& p) {
         ProbeSetIndex set;
         set.m_Offset = 3;
         set.m_Size = 2;
         p.m_Data.m_ProbeSets.push_back(set);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LightProbes& source = Make();
    AddUnitProbes(source);
    source.m_Data.m_Tetrahedralization.m_Tetrahedra.push_back(UnitTetrahedron());
    for (int i = 0; i < 4; ++i) source.m_Data.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, 1));
    c.spoil(source);
    LightProbes& loaded = Make();
    ASSERT_FALSE(layout_test::ReadObject<StreamedReader>(layout_test::ObjectBytes(source), loaded).failed);
    const bool sound = c.spoil == cases[0].spoil;
    EXPECT_EQ(loaded.GetProbeCount(), sound ? 4u : 0u);
    EXPECT_EQ(loaded.GetTetrahedronCount(), sound ? 1u : 0u);
    int32_t hint = 0;
    float weights[4], t = 0;
    SphericalHarmonicsL2 out;
    loaded.GetInterpolatedLightProbe(Vector3f(0.25f, 0.25f, 0.25f), hint, weights, t, out, 1.0f);
    EXPECT_EQ(hint, sound ? 0 : -1);
  }
}


TEST(TriangleWeights, WeightsComeFromTheTwoAxesTheNormalLeavesLargest) {
  struct Case {
    const char* what;
    Vector3f a, b, c, p;
    float expected[3];
  };
  const Case cases[] = {
      {"at C exactly", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 0, 1}},
      {"at A", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}},
      {"at B", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
      {"centre of a z-facing triangle", {0, 0, 5}, {3, 0, 5}, {0, 3, 5}, {1, 1, 5}, {1 / 3.0f, 1 / 3.0f, 1 / 3.0f}},
      // In the plane x = 2 the y-z projection is used.
      {"plane x = 2", {2, 0, 0}, {2, 4, 0}, {2, 0, 4}, {2, 1, 2}, {0.25f, 0.25f, 0.5f}},
      // |n.x| = |n.y| > |n.z|: x is dropped, and the point off the plane reads as its y-z shadow.
      {"tie drops x", {0, 0, 0}, {1, -1, 0}, {0, 0, 1}, {7, 0.5f, 0.25f}, {1.25f, -0.5f, 0.25f}},
      {"outside the triangle", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {-1, 2, 0}},
      // Collinear corners give the nearest corner the whole weight instead of non-finite weights.
      {"collinear, nearest B", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {1.2f, 0.9f, 1}, {0, 1, 0}},
      {"collinear, nearest C", {0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {5, 1, 0}, {0, 0, 1}},
      {"one point", {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    float w[3];
    TriangleWeights(c.a, c.b, c.c, c.p, w);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(w[k])) << c.what;
      EXPECT_NEAR(w[k], c.expected[k], 1e-6f) << c.what << " corner " << k;
    }
  }
}

}  // namespace
