// One step of 22 ragdolls (242 boxes, 220 joints with a twist range of -20..70 degrees and a 40 degree
// swing cone, falling under gravity): through the kit layer's six-axis joints, against Bullet's own
// btDiscreteDynamicsWorld stepping the same bodies tied by its cone-and-twist constraints directly.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <vector>

#include "Common/RatioReporter.h"
#include "Objects/EngineBenchmarkScope.h"
#include "Physics/CountingKitAllocator.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Platform/Physics3D/KitJoints.h"
#include "Runtime/Physics/PhysicsKitServices.h"

namespace {

// Two benchmarks build the same jointed boxes from one description and time a single step of each
// world. Ragdoll lists the parts with their parents, JointFrame gives the world frame a joint
// starts from, and both benchmarks express that frame in the local space of the limb and of its
// parent. Each runs untimed warm-up steps before its timed loop and tears down what it built. main
// creates the job system before running them, and PrintRatios sets the two timings against each
// other.
constexpr int kRagdolls = 22;
// One pelvis plus five chains of two. Ragdoll does not read this constant, which feeds the printed
// body count, so a change to the chains has to be repeated here.
constexpr int kParts = 11;
constexpr float kStep = 0.02f;
// Fifty steps of 0.02 s put one simulated second before the timing starts.
constexpr int kWarmUpSteps = 50;
constexpr float kRadians = 3.14159265f / 180.0f;

// A ragdoll as a tree: part 0 the pelvis, parts 1..10 limbs in five chains of two, each limb 0.4 long
// along its chain's direction, tied to the part before it in the chain at the end they share.
struct Part {
  btVector3 centre, halfExtents, anchor;  // anchor in the world
  int parent;
};
// Parts come out parent first, so whoever walks the list can look up a parent among the bodies
// already made.
std::vector<Part> Ragdoll(const btVector3& at) {
  const btVector3 directions[5] = {{0, 1, 0}, {-1, 0.2f, 0}, {1, 0.2f, 0}, {-0.3f, -1, 0}, {0.3f, -1, 0}};
  std::vector<Part> parts = {{at, btVector3(0.2f, 0.1f, 0.12f), at, -1}};
  for (int chain = 0; chain < 5; ++chain) {
    const btVector3 d = directions[chain].normalized();
    btVector3 start = at + d * 0.15f;
    for (int k = 0; k < 2; ++k) {
      // The size is read before the push, so it names the part added in the previous pass: chain 0
      // gives parts 1 and 2 with parents 0 and 1.
      const int parent = k == 0 ? 0 : static_cast<int>(parts.size()) - 1;
      // Along an axis the box reaches 0.2 either way of its centre, so it runs from 0.02 to 0.42
      // past its anchor, and the next anchor at 0.44 leaves a gap of 0.04 between the two boxes.
      // The boxes are not rotated: for a slanted chain the absolute value spreads the 0.14 over
      // the axes and keeps the extents positive.
      parts.push_back({start + d * 0.22f, btVector3(0.06f, 0.06f, 0.06f) + d.absolute() * 0.14f, start, parent});
      start += d * 0.44f;
    }
  }
  return parts;
}
// Six to a row: ragdoll 13 starts at x 3, z 6. An arm reaches about 1 m from the pelvis, so a
// spacing of 3 m keeps neighbours apart at the start.
btVector3 RagdollOrigin(int i) { return btVector3(float(i % 6) * 3.0f, 10.0f, float(i / 6) * 3.0f); }

// The frame at an anchor whose x axis runs from the parent's centre out along the limb.
btTransform JointFrame(const Part& part, const Part& parent) {
  const btVector3 x = (part.centre - parent.centre).normalized();
  // A helper nearly parallel to x would make the cross product too short to normalise well. The
  // upward chain (x.y = 1) and the downward ones (about -0.96) therefore take the world x axis,
  // while the sideways ones (about 0.2) keep y.
  const btVector3 helper = btFabs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(1, 0, 0);
  const btVector3 z = x.cross(helper).normalized(), y = z.cross(x);
  // btMatrix3x3 takes its values row by row, so the three axes end up as its columns.
  btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
  return btTransform(basis, part.anchor);
}

kit3d::Pose ToPose(const btTransform& t) {
  const btQuaternion q = t.getRotation();
  return {{q.x(), q.y(), q.z(), q.w()}, {t.getOrigin().x(), t.getOrigin().y(), t.getOrigin().z()}};
}

void BM_KitRagdollStep(benchmark::State& state) {
  // Has to outlive the foundation, which allocates through it until its release at the end.
  CountingKitAllocator allocator;
  PhysicsKitServices& services = GetPhysicsKitServices();
  kit3d::Foundation* foundation = kit3d::CreateFoundation(kit3d::kKitVersion, allocator, services.errorStream);
  kit3d::TolerancesScale scale;
  kit3d::Physics* physics = kit3d::CreatePhysics(kit3d::kKitVersion, *foundation, scale);
  kit3d::Material* material = physics->createMaterial(0.6f, 0.6f, 0.0f);
  kit3d::SceneDesc desc(scale);
  desc.gravity = {0.0f, -9.81f, 0.0f};
  desc.cpuDispatcher = &services.dispatcher;
  kit3d::Scene* scene = physics->createScene(desc);
  std::vector<kit3d::RigidDynamic*> bodies;
  std::vector<kit3d::D6Joint*> joints;
  for (int r = 0; r < kRagdolls; ++r) {
    const std::vector<Part> parts = Ragdoll(RagdollOrigin(r));
    std::vector<kit3d::RigidDynamic*> own;
    for (const Part& part : parts) {
      const btVector3& c = part.centre;
      kit3d::RigidDynamic* body = physics->createRigidDynamic({{}, {c.x(), c.y(), c.z()}});
      const btVector3& h = part.halfExtents;
      body->createShape(kit3d::Geometry::Box({h.x(), h.y(), h.z()}), *material, {});
      kit3d::SetMassAndUpdateInertia(*body, 2.0f, nullptr);
      // The counterpart of DISABLE_DEACTIVATION on the Bullet bodies: a body asleep on one side
      // only would skew the ratio.
      body->setSleepThreshold(0.0f);
      scene->addActor(*body);
      own.push_back(body);
      bodies.push_back(body);
      if (part.parent < 0) continue;
      const Part& parent = parts[static_cast<size_t>(part.parent)];
      const btTransform world = JointFrame(part, parent);
      // Bodies start unrotated, so undoing the centre's translation is enough to make the world
      // frame local. For the first upward limb the anchor lies 0.22 below its own centre and 0.15
      // above the pelvis's. Both local frames meet in one world frame, so the joint starts with no
      // error to correct.
      const btTransform local0 = btTransform(btQuaternion::getIdentity(), part.centre).inverse() * world;
      const btTransform local1 = btTransform(btQuaternion::getIdentity(), parent.centre).inverse() * world;
      // Limb first, parent second, as in the Bullet constraint. The twist range is not symmetric,
      // so swapping the two would change which way the limb may turn.
      kit3d::D6Joint* joint = kit3d::D6JointCreate(*physics, body, ToPose(local0), own[static_cast<size_t>(part.parent)],
                                                   ToPose(local1));
      kit3d::JointAngularLimitPair twist;
      twist.lower = -20.0f * kRadians;
      twist.upper = 70.0f * kRadians;
      twist.contactDistance = 0.2f;
      joint->setTwistLimit(twist);
      kit3d::JointLimitCone cone;
      cone.yAngle = cone.zAngle = 40.0f * kRadians;
      cone.contactDistance = 0.2f;
      joint->setSwingLimit(cone);
      for (kit3d::D6Axis axis : {kit3d::D6Axis::kTwist, kit3d::D6Axis::kSwing1, kit3d::D6Axis::kSwing2})
        joint->setMotion(axis, kit3d::D6Motion::kLimited);
      joints.push_back(joint);
    }
  }
  for (int i = 0; i < kWarmUpSteps; ++i) SimulateAndFetch(*scene, services.mainCompletion, kStep);
  for (auto _ : state) SimulateAndFetch(*scene, services.mainCompletion, kStep);
  state.SetItemsProcessed(state.iterations());
  // Joints go before the bodies they tie, bodies before the scene, and the foundation last.
  for (kit3d::D6Joint* joint : joints) joint->release();
  for (kit3d::RigidDynamic* body : bodies) body->release();
  scene->release();
  physics->release();
  foundation->release();
}
BENCHMARK(BM_KitRagdollStep)->Unit(benchmark::kMicrosecond);

void BM_BulletRagdollStep(benchmark::State& state) {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity(btVector3(0, -9.81f, 0));
  // With this bit cleared the solver does not shuffle its constraints, so runs do the same work in
  // the same order.
  world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
  std::vector<btBoxShape*> shapes;
  std::vector<btRigidBody*> bodies;
  std::vector<btTypedConstraint*> constraints;
  for (int r = 0; r < kRagdolls; ++r) {
    const std::vector<Part> parts = Ragdoll(RagdollOrigin(r));
    std::vector<btRigidBody*> own;
    for (const Part& part : parts) {
      auto* shape = new btBoxShape(part.halfExtents);
      btVector3 inertia;
      shape->calculateLocalInertia(2.0f, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(2.0f, nullptr, shape, inertia);
      // There is no motion state, so the start pose comes from this transform, whose rotation is
      // already the identity.
      info.m_startWorldTransform.setOrigin(part.centre);
      auto* body = new btRigidBody(info);
      body->setActivationState(DISABLE_DEACTIVATION);
      world.addRigidBody(body);
      shapes.push_back(shape);
      own.push_back(body);
      bodies.push_back(body);
      if (part.parent < 0) continue;
      const Part& parent = parts[static_cast<size_t>(part.parent)];
      btTransform frame = JointFrame(part, parent);
      // The constraint's twist range is symmetric: its parent frame turns by the range's middle.
      const btTransform middle(btQuaternion(btVector3(1, 0, 0), -25.0f * kRadians), btVector3(0, 0, 0));
      const btTransform inChild = btTransform(btQuaternion::getIdentity(), part.centre).inverse() * frame;
      const btTransform inParent = btTransform(btQuaternion::getIdentity(), parent.centre).inverse() * frame * middle;
      auto* cone = new btConeTwistConstraint(*body, *own[static_cast<size_t>(part.parent)], inChild, inParent);
      // The order is swing, swing, twist. The range of -20..70 is 90 degrees wide, so 45 to each
      // side of its middle covers it.
      cone->setLimit(40.0f * kRadians, 40.0f * kRadians, 45.0f * kRadians);
      // true turns off collisions between the two linked bodies. The sideways limbs need that:
      // their boxes begin about 0.17 from the pelvis's centre along x, while the pelvis reaches
      // 0.2.
      world.addConstraint(cone, true);
      constraints.push_back(cone);
    }
  }
  // Zero substeps makes Bullet advance by exactly kStep in one go. With substeps allowed it would
  // use its own 1/60 s ticks, and a call would run sometimes one tick and sometimes two.
  for (int i = 0; i < kWarmUpSteps; ++i) world.stepSimulation(kStep, 0);
  for (auto _ : state) world.stepSimulation(kStep, 0);
  state.SetItemsProcessed(state.iterations());
  // Constraints point to bodies and bodies to shapes, so they are deleted in that order.
  for (btTypedConstraint* constraint : constraints) {
    world.removeConstraint(constraint);
    delete constraint;
  }
  for (btRigidBody* body : bodies) {
    world.removeRigidBody(body);
    delete body;
  }
  for (btBoxShape* shape : shapes) delete shape;
}
BENCHMARK(BM_BulletRagdollStep)->Unit(benchmark::kMicrosecond);

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nOne step of %d ragdolls (%d bodies), ours over Bullet's world stepped directly (aim: at most 1.3):\n",
              kRagdolls, kRagdolls * kParts);
  PrintRatioLine(reporter, "kit joints vs btConeTwistConstraint", "BM_KitRagdollStep", "BM_BulletRagdollStep");
  // The benchmark names must match the registered functions, and the 22 and 242 in the text do not
  // follow kRagdolls.
  RecordAim(reporter, "3D step of 22 ragdolls (242 bodies)", "<= 1.3", "BM_KitRagdollStep", "BM_BulletRagdollStep",
            "btDiscreteDynamicsWorld::stepSimulation with btConeTwistConstraint");
}

}  // namespace

int main(int argc, char** argv) {
  EngineBenchmarkScope engine;
  // No workers: the stepping thread runs the step's job itself, as the peer steps on its own thread.
  CreateJobSystem(1);
  const int result = RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  DestroyJobSystem();
  return result;
}
