// The kit's cloth on its own, with hand-made target positions: a 10 x 10 cloth fixed along one edge
// settles within its motion constraints and is stepped to the same bytes on every run and with any
// number of workers; collision spheres and capsules keep particles out; the fabric's edges and tethers.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Platform/Physics3D/KitCloth.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Physics/PhysicsKitServices.h"

// Named: the tests of this folder may share a unit.
namespace kit_cloth_test {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

class Done final : public kit3d::LightCpuTask {
 public:
  void run() override {}
  const char* getName() const override { return "done"; }
  // The dispatcher's last touch of a task is its release: the waiter may drop the task once it is seen.
  void release() override { done.store(true, std::memory_order_release); }
  void Prepare(kit3d::TaskManager* tm) {
    done.store(false, std::memory_order_relaxed);
    reset(tm, nullptr, 1);
  }
  std::atomic<bool> done{false};
};

void Step(kit3d::ClothScene& scene, Done& completion, float dt) {
  completion.Prepare(scene.getTaskManager());
  scene.simulate(dt, &completion);
  completion.removeReference();
  while (!completion.done.load(std::memory_order_acquire)) ExecuteOneJob();
  ASSERT_TRUE(scene.fetchResults(true));
}

constexpr int kSide = 10;
constexpr float kSpacing = 0.1f;

// A flat grid in the x-z plane, row z = 0 fixed when asked, two triangles a cell.
struct Grid {
  std::vector<kit3d::ClothParticle> particles;
  std::vector<uint16_t> triangles;
  explicit Grid(bool fixEdge) {
    for (int z = 0; z < kSide; ++z)
      for (int x = 0; x < kSide; ++x)
        particles.push_back({{x * kSpacing, 0.0f, z * kSpacing}, fixEdge && z == 0 ? 0.0f : 1.0f});
    for (int z = 0; z + 1 < kSide; ++z)
      for (int x = 0; x + 1 < kSide; ++x) {
        const uint16_t a = static_cast<uint16_t>(z * kSide + x), b = a + 1, c = a + kSide, d = c + 1;
        triangles.insert(triangles.end(), {a, b, c, b, d, c});
      }
  }
  kit3d::ClothMeshDesc Desc() const {
    return {particles.data(), static_cast<uint32_t>(particles.size()), triangles.data(),
            static_cast<uint32_t>(triangles.size() / 3)};
  }
};

float Distance(const kit3d::Vec3& a, const kit3d::Vec3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The particles' bytes after 240 steps of a cloth hanging from its fixed edge, its free particles within
// 0.3 of their targets (the grid), their maximum distance.
std::vector<kit3d::ClothParticle> Hang(int workers, float* worstExcess, float* lowest) {
  ScopedJobSystem jobs(workers);
  ReportRecorder reports;
  ScopedPhysics physics;
  kit3d::Physics& sdk = *GetPhysicsSDK();
  kit3d::ClothScene* scene = kit3d::CreateClothScene(sdk, GetPhysicsKitServices().dispatcher, {0.0f, -9.81f, 0.0f});
  const Grid grid(true);
  kit3d::ClothFabric* fabric = kit3d::ClothFabricCreate(sdk, grid.Desc(), {0, -1, 0}, true);
  EXPECT_NE(fabric, nullptr);
  if (fabric == nullptr) return {};
  EXPECT_EQ(fabric->getNbTethers(), static_cast<uint32_t>(kSide * (kSide - 1)));
  // Per cell 2 sides + 1 diagonal, plus the last row and column.
  EXPECT_EQ(fabric->getNbEdges(), static_cast<uint32_t>(3 * (kSide - 1) * (kSide - 1) + 2 * (kSide - 1)));
  std::vector<kit3d::ClothParticleMotionConstraint> motion;
  for (const kit3d::ClothParticle& p : grid.particles) motion.push_back({p.pos, p.invWeight == 0.0f ? 0.0f : 0.3f});
  // Two cloths in the scene, so that the workers have work side by side.
  std::vector<kit3d::Cloth*> cloths;
  for (int i = 0; i < 2; ++i) {
    kit3d::Cloth* cloth = kit3d::CreateCloth(sdk, {}, *fabric, grid.particles.data());
    cloth->setMotionConstraints(motion.data());
    cloth->setDampingCoefficient(0.02f);
    scene->addCloth(*cloth);
    cloths.push_back(cloth);
  }
  Done completion;
  for (int i = 0; i < 240; ++i) Step(*scene, completion, 1.0f / 60.0f);
  std::vector<kit3d::ClothParticle> result;
  for (kit3d::Cloth* cloth : cloths) {
    const kit3d::ClothParticle* particles = cloth->lockParticleData();
    for (uint32_t p = 0; p < cloth->getNbParticles(); ++p) {
      result.push_back(particles[p]);
      *worstExcess = std::max(*worstExcess, Distance(particles[p].pos, motion[p].pos) - std::max(motion[p].radius, 0.0f));
      *lowest = std::min(*lowest, particles[p].pos.y);
    }
    cloth->unlockParticleData();
  }
  scene->release();
  for (kit3d::Cloth* cloth : cloths) cloth->release();
  fabric->release();
  return result;
}

TEST(KitCloth, HangingClothSettlesWithinItsMaximumDistanceTheSameEveryRun) {
  float excess = 0.0f, lowest = 0.0f;
  const std::vector<kit3d::ClothParticle> first = Hang(0, &excess, &lowest);
  ASSERT_EQ(first.size(), 2u * kSide * kSide);
  EXPECT_LE(excess, 1e-5f);
  // It did hang: the far edge dropped to the motion constraints' bottom.
  EXPECT_LT(lowest, -0.25f);
  for (int workers : {0, 1, 3}) {
    float e = 0.0f, l = 0.0f;
    const std::vector<kit3d::ClothParticle> again = Hang(workers, &e, &l);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(std::memcmp(again.data(), first.data(), first.size() * sizeof(kit3d::ClothParticle)), 0) << workers;
  }
}

// A cloth falling onto a sphere and onto a capsule keeps every particle out of both.
TEST(KitCloth, CollisionSpheresAndCapsulesKeepParticlesOut) {
  ScopedJobSystem jobs(1);
  ReportRecorder reports;
  ScopedPhysics physics;
  kit3d::Physics& sdk = *GetPhysicsSDK();
  kit3d::ClothScene* scene = kit3d::CreateClothScene(sdk, GetPhysicsKitServices().dispatcher, {0.0f, -9.81f, 0.0f});
  const Grid grid(false);
  kit3d::ClothFabric* fabric = kit3d::ClothFabricCreate(sdk, grid.Desc(), {0, -1, 0}, true);
  ASSERT_NE(fabric, nullptr);
  EXPECT_EQ(fabric->getNbTethers(), 0u);
  struct Case {
    const char* name;
    std::vector<kit3d::ClothSphere> spheres;
    bool capsule;
  };
  const Case cases[] = {
      {"sphere", {{{0.45f, -0.4f, 0.45f}, 0.3f}}, false},
      {"capsule", {{{0.0f, -0.4f, 0.45f}, 0.15f}, {{0.9f, -0.4f, 0.45f}, 0.2f}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit3d::Cloth* cloth = kit3d::CreateCloth(sdk, {}, *fabric, grid.particles.data());
    cloth->setCollisionSpheres(c.spheres.data(), static_cast<uint32_t>(c.spheres.size()));
    if (c.capsule) cloth->addCollisionCapsule(0, 1);
    EXPECT_EQ(cloth->getNbCollisionCapsules(), c.capsule ? 1u : 0u);
    scene->addCloth(*cloth);
    Done completion;
    float worst = 1.0f;
    for (int i = 0; i < 60; ++i) {
      Step(*scene, completion, 1.0f / 60.0f);
      const kit3d::ClothParticle* particles = cloth->lockParticleData();
      for (uint32_t p = 0; p < cloth->getNbParticles(); ++p) {
        // The gap to the surface of the sphere, or of the capsule's tapered core.
        const kit3d::Vec3 x = particles[p].pos;
        float gap;
        if (!c.capsule) {
          gap = Distance(x, c.spheres[0].pos) - c.spheres[0].radius;
        } else {
          const kit3d::Vec3 a = c.spheres[0].pos, b = c.spheres[1].pos;
          const float t = std::min(std::max((x.x - a.x) / (b.x - a.x), 0.0f), 1.0f);
          const kit3d::Vec3 core{a.x + (b.x - a.x) * t, a.y, a.z};
          gap = Distance(x, core) - (c.spheres[0].radius + (c.spheres[1].radius - c.spheres[0].radius) * t);
        }
        worst = std::min(worst, gap);
      }
      cloth->unlockParticleData();
    }
    EXPECT_GE(worst, -1e-4f);
    // The cloth came down onto the shape.
    EXPECT_LT(worst, 0.02f);
    scene->removeCloth(*cloth);
    cloth->release();
  }
  EXPECT_EQ(scene->getNbCloths(), 0u);
  scene->release();
  fabric->release();
}

TEST(KitCloth, RefusedDescriptionsAreReported) {
  ScopedJobSystem jobs(0);
  ReportRecorder reports;
  ScopedPhysics physics;
  kit3d::Physics& sdk = *GetPhysicsSDK();
  Grid grid(true);
  grid.triangles[4] = 100;
  EXPECT_EQ(kit3d::ClothFabricCreate(sdk, grid.Desc(), {0, -1, 0}, true), nullptr);
  kit3d::ClothMeshDesc empty;
  EXPECT_EQ(kit3d::ClothFabricCreate(sdk, empty, {0, -1, 0}, true), nullptr);
  EXPECT_EQ(reports.Reports().size(), 2u);
}

}  // namespace kit_cloth_test
