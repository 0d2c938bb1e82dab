// The external-forces module at the values its rules fix by hand: the records copied from the wind-zone
// list, the pulse, the push of each kind of zone and the box that gates a spherical zone. The module over
// whole runs (sub-steps, spaces, the other modules around it) is in the numpy table of ParticleModelTests.cpp.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Particles/ParticleTestSupport.h"
#include "Runtime/Camera/WindZones.h"
#include "Runtime/Foundation/Math/Quaternion.h"

namespace {

using namespace particles_test;

class ExternalForces : public ParticleSystemTest {
 protected:
  void TearDown() override {
    for (WindZoneListNode& node : m_Nodes) UnlinkWindZone(node);
    ParticleSystemTest::TearDown();
  }
  WindZone& AddZone(int32_t mode, const Vector3f& position, const Vector3f& scale, float main, float radius = 10.0f) {
    GameObject& holder = MakeObject("zone");
    holder.GetTransform()->SetLocalPositionRotationScale(position, Quaternionf(0, 0, 0, 1), scale);
    m_Zones.push_back(WindZone{&holder, mode, radius, main, 0.0f, 0.0f, 0.0f});
    return m_Zones.back();
  }
  void LinkAll() {
    m_Nodes.resize(m_Zones.size());
    for (size_t i = 0; i < m_Zones.size(); ++i) LinkWindZone(m_Nodes[i], m_Zones[i]);
  }
  // One step of dt over particles at the positions, at rest, in a world-space system whose stored box is box.
  std::vector<Vector3f> Push(const std::vector<Vector3f>& positions, const MinMaxAABB& box, float dt, float multiplier = 1.0f) {
    ParticleMainSettings settings;
    settings.moveWithTransform = false;
    ParticleSystemRunState state;
    state.bounds = box;
    ExternalForcesModule::AllocateWindZones(state);
    ExternalForcesModule::FillWindZones(state, 0.0);
    ParticleArrays particles;
    particles.Resize(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
      particles.position[i] = positions[i];
      particles.velocity[i] = Vector3f(0, 0, 0);
    }
    ExternalForcesModule module;
    module.enabled = true;
    module.multiplier = multiplier;
    module.Update(settings, state, particles, 0, particles.Count(), dt);
    ExternalForcesModule::FreeWindZones(state);
    EXPECT_EQ(state.windZones, nullptr);
    std::vector<Vector3f> out;
    for (size_t i = 0; i < particles.Count(); ++i) out.push_back(particles.velocity[i]);
    return out;
  }

  std::vector<WindZone> m_Zones;
  std::vector<WindZoneListNode> m_Nodes;
};

const MinMaxAABB kWide(Vector3f(-20, -20, -20), Vector3f(20, 20, 20));

TEST_F(ExternalForces, NoZonesGiveAnEmptyArrayAndNoPush) {
  ParticleSystemRunState state;
  ExternalForcesModule::AllocateWindZones(state);
  EXPECT_EQ(state.windZoneCount, 0u);
  ExternalForcesModule::FillWindZones(state, 3.0);
  ExternalForcesModule::FreeWindZones(state);
  EXPECT_EQ(state.windZoneCount, 0u);
  EXPECT_EQ(Push({Vector3f(1, 2, 3)}, kWide, 0.5f)[0], Vector3f(0, 0, 0));
}

TEST_F(ExternalForces, RecordsCopyEachZoneInListOrder) {
  AddZone(kWindZoneSpherical, Vector3f(1, 2, 3), Vector3f(1, 1, 1), 4.0f, 7.0f);
  AddZone(kWindZoneDirectional, Vector3f(0, 5, 0), Vector3f(1, 1, 3), 2.0f);
  LinkAll();
  ParticleSystemRunState state;
  ExternalForcesModule::AllocateWindZones(state);
  ExternalForcesModule::FillWindZones(state, 0.0);
  ASSERT_EQ(state.windZoneCount, 2u);
  EXPECT_EQ(state.windZones[0].position, Vector3f(1, 2, 3));
  EXPECT_EQ(state.windZones[0].mode, kWindZoneSpherical);
  EXPECT_EQ(state.windZones[0].radius, 7.0f);
  EXPECT_EQ(state.windZones[0].strength, 4.0f) << "pulse magnitude 0: the main strength";
  EXPECT_EQ(state.windZones[1].axis, Vector3f(0, 0, 3)) << "the z column, scale included";
  ExternalForcesModule::FreeWindZones(state);
}

TEST_F(ExternalForces, ADirectionalZoneScaledThreeTimesPushesWithItsScaledAxis) {
  AddZone(kWindZoneDirectional, Vector3f(0, 0, 0), Vector3f(1, 1, 3), 2.0f);
  LinkAll();
  const std::vector<Vector3f> v = Push({Vector3f(100, 0, 0), Vector3f(0, -50, 0)}, kWide, 0.5f, 1.5f);
  for (const Vector3f& velocity : v) EXPECT_EQ(velocity, Vector3f(0, 0, 6.0f * 1.5f * 0.5f)) << "6 units/s² everywhere";
}

TEST_F(ExternalForces, ASphericalZoneFadesToNothingAtItsRadius) {
  AddZone(kWindZoneSpherical, Vector3f(0, 0, 0), Vector3f(1, 1, 1), 1.0f, 10.0f);
  LinkAll();
  const float dt = 0.1f;
  const std::vector<Vector3f> v = Push({Vector3f(5, 0, 0), Vector3f(0, -10, 0), Vector3f(0, 0, 12), Vector3f(0, 0, 0)}, kWide, dt);
  EXPECT_NEAR(v[0].x, -0.75f * dt, 1e-7f) << "distance 5: 1 − 0.25 of the strength, towards the centre";
  EXPECT_EQ(v[0].y, 0.0f);
  EXPECT_EQ(v[1], Vector3f(0, 0, 0)) << "at the radius";
  EXPECT_EQ(v[2], Vector3f(0, 0, 0)) << "beyond the radius";
  EXPECT_EQ(v[3], Vector3f(0, 0, 0)) << "at the centre";
}

TEST_F(ExternalForces, ASphereThatMissesTheStoredBoxPushesNobody) {
  AddZone(kWindZoneSpherical, Vector3f(0, 0, 0), Vector3f(1, 1, 1), 1.0f, 10.0f);
  LinkAll();
  // The particle lies inside the sphere, but the box last stored for the system lies outside it.
  const MinMaxAABB away(Vector3f(11, 0, 0), Vector3f(12, 1, 1));
  EXPECT_EQ(Push({Vector3f(5, 0, 0)}, away, 0.1f)[0], Vector3f(0, 0, 0));
  const MinMaxAABB touching(Vector3f(9, 0, 0), Vector3f(12, 1, 1));
  EXPECT_NE(Push({Vector3f(5, 0, 0)}, touching, 0.1f)[0], Vector3f(0, 0, 0));
}

TEST(ExternalForcesPulse, StrengthPulsesByThreeCosines) {
  struct Row {
    double time;
    float frequency, main, magnitude, expected;
  };
  // Expected values from the formula in double precision (Python's math module).
  const Row rows[] = {
      {0.0, 0.5f, 3.0f, 1.0f, 5.997f},  // θ = 0: main × 1.999
      {2.0, 0.5f, 3.0f, 1.0f, 3.3700014f},
      {7.25, 0.1f, 2.0f, 0.4f, 2.2666547f},
      {5.0, 0.5f, 1.5f, 0.0f, 1.5f},  // no pulse: the main strength
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.time);
    EXPECT_NEAR(ExternalForcesModule::PulsedStrength(r.main, r.magnitude, r.frequency, r.time), r.expected, 2e-6f);
  }
}

}  // namespace
