// The kit's character controllers: sweep-and-slide over Bullet's convex sweeps with a slope limit, a step
// offset and a minimum move, the filters a move consults, and the hits it reports.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Platform/Physics3D/KitController.h"
#include "Runtime/Physics/PhysicsKitServices.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedPhysics;

// Every box the tests build carries the same three roles, since a move finds its obstacles by
// scene query.
constexpr uint8_t kControllerSolid = kit3d::kShapeSimulation | kit3d::kShapeSceneQuery | kit3d::kShapeVisualization;
// Half the capsule is 0.3 + 0.7 = 1.0 high, and kStanding adds the 0.08 skin to give 1.08. The
// expected positions below derive from these, so changing one shifts the tests together.
constexpr float kRadius = 0.3f, kCylinder = 1.4f, kSkin = 0.08f;
// The centre of a capsule standing on ground at height 0.
constexpr float kStanding = kSkin + kRadius + 0.5f * kCylinder;

// Stores each hit by value in the order reported, so back() is the latest. The lists grow across
// moves until a test clears them, and the pointers inside a hit are no longer usable once their
// controller or shape is released.
struct Hits final : kit3d::UserControllerHitReport {
  void onShapeHit(const kit3d::ControllerShapeHit& hit) override { shapes.push_back(hit); }
  void onControllerHit(const kit3d::ControllersHit& hit) override { controllers.push_back(hit); }
  std::vector<kit3d::ControllerShapeHit> shapes;
  std::vector<kit3d::ControllersHit> controllers;
};

// Each test gets fresh physics, a controller manager and a flat ground. Obstacles come from Box or
// Ramp, characters from Make, and Walk drives them with the shared filters while hits gathers what
// their moves report.
class KitControllers : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk = GetPhysicsSDK();
    scene = GetPhysicsScene();
    ASSERT_NE(scene, nullptr);
    manager = kit3d::CreateControllerManager(*scene);
    // Half a metre of half height centred at -0.5 puts the top face at y = 0, the level kStanding
    // is measured from; the ground reaches 50 m each way.
    Box({50, 0.5f, 50}, {0, -0.5f, 0});
  }
  void TearDown() override {
    // The manager goes before the actors its controllers move among. Tests that do not release
    // their own controllers leave them to this call.
    manager->release();
    for (auto it = actors.rbegin(); it != actors.rend(); ++it) (*it)->release();
  }
  // Adds a static box given by half extents, not full sizes, and leaves its release to TearDown
  // through actors. The shape is returned so that a test can name it in a filter or compare it
  // with a hit.
  kit3d::Shape* Box(const kit3d::Vec3& half, const kit3d::Vec3& at, float angleAboutZ = 0.0f) {
    kit3d::Pose pose;
    pose.p = at;
    // A turn about Z as a quaternion takes half the angle: 60 degrees gives z = sin 30° = 0.5 and
    // w = cos 30° = 0.866.
    pose.q = {0, 0, std::sin(0.5f * angleAboutZ), std::cos(0.5f * angleAboutZ)};
    kit3d::RigidStatic* actor = sdk->createRigidStatic(pose);
    kit3d::Shape* shape = actor->createShape(kit3d::Geometry::Box(half), *GetDefaultKitMaterial(), {}, kControllerSolid);
    scene->addActor(*actor);
    actors.push_back(actor);
    return shape;
  }
  // A ramp rising along +X from the ground at x = foot.
  void Ramp(float degrees, float foot) {
    // The box is 20 m long and 1 m thick. Its centre is found by turning the local corner (-10,
    // 0.5) by the angle and requiring that corner to land on (foot, 0).
    const float a = degrees * 3.14159265f / 180.0f, halfLength = 10.0f, halfThickness = 0.5f;
    // The top face's lower edge lies on the ground at x = foot.
    const float cx = foot + halfLength * std::cos(a) + halfThickness * std::sin(a);
    // For 60 degrees and foot 0 the centre is (5.43, 8.41): 5 + 0.433 across and 8.66 - 0.25 up.
    const float cy = halfLength * std::sin(a) - halfThickness * std::cos(a);
    Box({halfLength, halfThickness, 5.0f}, {cx, cy, 0}, a);
  }
  // The valid baseline of every controller here; DescriptionValidity changes single fields of it
  // to find where validity ends.
  kit3d::CapsuleControllerDesc Desc(const kit3d::Vec3& at) const {
    kit3d::CapsuleControllerDesc desc;
    desc.position = {at.x, at.y, at.z};
    // The limit is the cosine of an angle, 0.707 here. A 30-degree face has an upward normal of
    // 0.866 and is walkable; a 60-degree one has 0.5 and is too steep.
    desc.slopeLimit = std::cos(45.0f * 3.14159265f / 180.0f);
    desc.contactOffset = kSkin;
    desc.stepOffset = 0.3f;
    desc.material = GetDefaultKitMaterial();
    desc.radius = kRadius;
    desc.height = kCylinder;
    desc.climbingMode = kit3d::CapsuleClimbingMode::kConstrained;
    // Desc is const, which makes hits const inside it, yet the callback has to write to it. The
    // fixture object itself is not const, so the cast is well defined.
    desc.reportCallback = const_cast<Hits*>(&hits);
    return desc;
  }
  // EXPECT instead of ASSERT, because gtest's fatal assertions need a function that returns void.
  kit3d::Controller* Make(const kit3d::Vec3& at) {
    kit3d::Controller* controller = manager->createController(Desc(at));
    EXPECT_NE(controller, nullptr);
    return controller;
  }
  // Walks with a horizontal speed per move and a fall of 0.1 per move.
  kit3d::Vec3 Walk(kit3d::Controller& controller, const kit3d::Vec3& step, int moves, uint8_t* lastFlags = nullptr) {
    // The flags are overwritten by each move, so lastFlags tells what the final move touched, not
    // the whole walk.
    uint8_t flags = 0;
    // The fall is a fixed 0.1 per move and does not accelerate. It presses the capsule onto the
    // ground at each move, so a walk that ends standing reports a contact below.
    for (int i = 0; i < moves; ++i) flags = controller.move({step.x, step.y - 0.1f, step.z}, 0.001f, 0.02f, filters);
    if (lastFlags != nullptr) *lastFlags = flags;
    const kit3d::ExtendedVec3 p = controller.getPosition();
    // The controller keeps its position in doubles; the tests compare in float, where these small
    // coordinates lose nothing that matters to their tolerances.
    return {float(p.x), float(p.y), float(p.z)};
  }

  // Members are built in this order before SetUp runs and destroyed in reverse after TearDown, so
  // physics comes up last and goes first.
  physics_test::ScopedJobSystem jobs{1};
  ReportRecorder reports;
  ScopedPhysics physics;
  kit3d::Physics* sdk = nullptr;
  kit3d::Scene* scene = nullptr;
  kit3d::ControllerManager* manager = nullptr;
  // The actors TearDown still has to release. A test that releases one itself must also take it
  // out of this list, or it would be released twice.
  std::vector<kit3d::RigidActor*> actors;
  // Walk passes this to each move, so a callback set here affects all later walks of the test. It
  // points to locals of the test body, which must outlive those walks.
  kit3d::ControllerFilters filters;
  Hits hits;
};

// From y = 3 the capsule has 1.92 to fall, about 20 moves of 0.1; the other 20 show that it stays
// at rest and does not sink or jitter.
TEST_F(KitControllers, StandsOnTheGroundAtItsContactOffset) {
  kit3d::Controller* c = Make({0, 3, 0});
  uint8_t flags = 0;
  const kit3d::Vec3 p = Walk(*c, {0, 0, 0}, 40, &flags);
  EXPECT_NEAR(p.y, kStanding, 2e-3f);
  // Exact equality: standing on flat ground must not also count as touching a side or a ceiling.
  EXPECT_EQ(flags, kit3d::kCollisionDown);
  // The actor follows the capsule's centre.
  EXPECT_NEAR(c->getActor()->getGlobalPose().p.y, p.y, 1e-5f);
}

// A 45-degree limit climbs a 30-degree ramp, is held at the foot of a 60-degree one, climbs a 0.3 step
// and not a 0.4 one.
TEST_F(KitControllers, SlopeLimitAndStepOffset) {
  // A case is either a ramp or a step: a ramp above 0 selects the ramp and leaves stepHeight
  // unread.
  struct Case {
    const char* name;
    float ramp;  // degrees, or 0 for a step
    float stepHeight;
    bool climbs;
  };
  const Case cases[] = {
      {"30-degree ramp", 30.0f, 0.0f, true},
      {"60-degree ramp", 60.0f, 0.0f, false},
      {"0.3 step", 0.0f, 0.3f, true},
      {"0.4 step", 0.0f, 0.4f, false},
  };
  // The obstacles stay in the scene until TearDown, so cases must not share space. The lanes fall
  // at z = -12, -4, 4 and 12, and obstacles 4 m wide leave 4 m between neighbours.
  float z = -20.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case in its own lane along Z.
    z += 8.0f;
    if (c.ramp > 0.0f) {
      // The same placement as in Ramp, with the foot at x = 2; Ramp itself builds at z = 0 and
      // could not be put in a lane.
      const float a = c.ramp * 3.14159265f / 180.0f, halfLength = 10.0f, halfThickness = 0.5f;
      Box({halfLength, halfThickness, 2.0f},
          {2.0f + halfLength * std::cos(a) + halfThickness * std::sin(a), halfLength * std::sin(a) - halfThickness * std::cos(a), z}, a);
    } else {
      // Half the height serves as both half extent and centre, so the box stands on the ground
      // with its top at stepHeight. It spans x = 2 to 12, long enough for the walk to end on top.
      Box({5.0f, 0.5f * c.stepHeight, 2.0f}, {7.0f, 0.5f * c.stepHeight, z});
    }
    kit3d::Controller* controller = Make({0, kStanding, z});
    // 120 moves of 0.05 ask for 6 m along X, so an unhindered walk passes the obstacle's edge at x
    // = 2 by a wide margin.
    const kit3d::Vec3 p = Walk(*controller, {0.05f, 0, 0}, 120);
    EXPECT_NEAR(p.z, z, 1e-3f);
    if (c.ramp > 0.0f && c.climbs) {
      // 6 m along a 30-degree ramp from its foot at x = 2: over 2 m up.
      EXPECT_GT(p.x, 6.0f);
      // At x = 6 the face is 4 · tan 30° = 2.31 above the ground.
      EXPECT_GT(p.y, kStanding + 2.0f);
    } else if (c.ramp > 0.0f) {
      // The round bottom may ride a little way up the foot of the steep face, hence the loose
      // bounds on both x and height.
      EXPECT_LT(p.x, 2.5f);
      EXPECT_NEAR(p.y, kStanding, 0.3f);
    } else if (c.climbs) {
      EXPECT_GT(p.x, 5.0f);
      // The 0.3 step equals the step offset, so this case fixes the limit as inclusive.
      EXPECT_NEAR(p.y, kStanding + c.stepHeight, 2e-3f);
    } else {
      // The riser is at x = 2; a centre short of it with an unchanged height means the capsule
      // neither climbed nor pushed in.
      EXPECT_LT(p.x, 2.0f);
      EXPECT_NEAR(p.y, kStanding, 2e-3f);
    }
  }
}

// Put on a 60-degree ramp with nothing but its fall, the capsule slides down the face; on a 30-degree
// ramp it stays.
TEST_F(KitControllers, SlidesDownSlopesSteeperThanTheLimit) {
  struct Case {
    float degrees;
    bool slides;
  };
  for (const Case& c : {Case{60.0f, true}, Case{30.0f, false}}) {
    SCOPED_TRACE(c.degrees);
    Ramp(c.degrees, 0.0f);
    const float a = c.degrees * 3.14159265f / 180.0f;
    // Above the face at x = 2, a little clear of it.
    const float x = 2.0f, surface = x * std::tan(a);
    // Touching a slope, the lower sphere's centre is radius / cos a straight above the face. Half
    // the cylinder (0.7) and a 0.2 gap come on top: at 60 degrees 3.46 + 0.6 + 0.9 = 4.96.
    kit3d::Controller* controller = Make({x, surface + kRadius / std::cos(a) + 0.7f + 0.2f, 0});
    // Three moves fall up to 0.3 and close the gap, so start is taken on the face and the initial
    // drop does not count as sliding.
    const kit3d::Vec3 start = Walk(*controller, {0, 0, 0}, 3);
    const kit3d::Vec3 end = Walk(*controller, {0, 0, 0}, 60);
    if (c.slides) {
      // The ramp rises along +X, so sliding down lowers x and y together.
      EXPECT_LT(end.x, start.x - 0.5f);
      EXPECT_LT(end.y, start.y - 0.5f);
    } else {
      EXPECT_NEAR(end.x, start.x, 0.01f);
      EXPECT_NEAR(end.y, start.y, 0.01f);
    }
    // Both ramps start at x = 0 in the same place, so the first must be gone before the second is
    // built. The ramp is the last entry of actors because a controller's own actor is not listed
    // there.
    controller->release();
    actors.back()->release();
    actors.pop_back();
  }
}

TEST_F(KitControllers, WallsStopAndSlideTheMove) {
  // The near face stands at x = 3 - 0.5 = 2.5, and the wall reaches 20 m each way along Z, so the
  // slide cannot run off its end.
  Box({0.5f, 3.0f, 20.0f}, {3.0f, 3.0f, 0});
  kit3d::Controller* c = Make({0, kStanding, 0});
  uint8_t flags = 0;
  const kit3d::Vec3 p = Walk(*c, {0.1f, 0, 0.05f}, 60, &flags);
  // Held at the wall's face less radius and contact offset, and slid along it.
  EXPECT_NEAR(p.x, 2.5f - kRadius - kSkin, 2e-3f);
  // 60 moves of 0.05 make 3.0: the wall takes the part of the move that runs into it and none of
  // the part along it.
  EXPECT_NEAR(p.z, 3.0f, 1e-3f);
  // The last move still pushes into the wall and onto the ground, so both contacts show in the one
  // result.
  EXPECT_EQ(flags, kit3d::kCollisionSides | kit3d::kCollisionDown);
  ASSERT_FALSE(hits.shapes.empty());
  const kit3d::ControllerShapeHit& last = hits.shapes.back();
  EXPECT_EQ(last.controller, c);
  EXPECT_NE(last.shape, nullptr);
}

TEST_F(KitControllers, ShortMovesAndCeilings) {
  Box({2.0f, 0.5f, 2.0f}, {0, 3.0f, 0});
  kit3d::Controller* c = Make({0, kStanding, 0});
  // 0.0005 is below the minimum move of 0.001, so nothing is swept: no flags, even though the
  // capsule stands on the ground.
  EXPECT_EQ(c->move({0.0005f, 0, 0}, 0.001f, 0.02f, filters), 0);
  // An exact comparison, because a skipped move must leave the position untouched instead of
  // nearly so.
  EXPECT_EQ(c->getPosition().x, 0.0);
  // Jumping into the ceiling at 2.5 stops below it.
  EXPECT_EQ(c->move({0, 2.0f, 0}, 0.001f, 0.02f, filters), kit3d::kCollisionUp);
  // The ceiling box's underside is at 2.5, so the centre stops at 2.5 - 0.08 - 1.0 = 1.42, a rise
  // of 0.34 out of the 2.0 asked for.
  EXPECT_NEAR(c->getPosition().y, 2.5f - kSkin - kRadius - 0.5f * kCylinder, 2e-3f);
}

// Lets the one shape in ignored pass and blocks on all others; while ignored is null, every real
// shape blocks. The order of asked is the order of the queries.
struct IgnoreAll final : kit3d::QueryFilterCallback {
  kit3d::QueryHitType preFilter(const kit3d::FilterData&, const kit3d::Shape* shape, const kit3d::RigidActor*, uint16_t&) override {
    // Recorded before the decision, so a test can tell a filter that let a shape pass from one
    // that was never consulted.
    asked.push_back(shape);
    return shape == ignored ? kit3d::QueryHitType::kNone : kit3d::QueryHitType::kBlock;
  }
  kit3d::QueryHitType postFilter(const kit3d::FilterData&, const kit3d::RaycastHit&) override { return kit3d::QueryHitType::kBlock; }
  const kit3d::Shape* ignored = nullptr;
  std::vector<const kit3d::Shape*> asked;
};

// Gives the same answer for any pair of controllers: true makes them obstacles to each other,
// false lets them pass through.
struct Apart final : kit3d::ControllerFilterCallback {
  bool filter(const kit3d::Controller&, const kit3d::Controller&) override { return meet; }
  bool meet = true;
};

TEST_F(KitControllers, FiltersDecideWhatBlocks) {
  kit3d::Shape* wall = Box({0.5f, 3.0f, 20.0f}, {3.0f, 3.0f, 0});
  IgnoreAll query;
  query.ignored = wall;
  filters.filterCallback = &query;
  kit3d::Controller* c = Make({0, kStanding, 0});
  // The wall fills x = 2.5 to 3.5, so passing 5 means the capsule went right through it, not just
  // into it.
  EXPECT_GT(Walk(*c, {0.1f, 0, 0}, 60).x, 5.0f);
  EXPECT_FALSE(query.asked.empty());
  // A shape the filter drops must not be reported as a hit either.
  for (const auto& hit : hits.shapes) EXPECT_NE(hit.shape, wall);

  // Two controllers meet unless their filter keeps them apart.
  filters.filterCallback = nullptr;
  Apart apart;
  filters.cctFilterCallback = &apart;
  for (bool meet : {true, false}) {
    SCOPED_TRACE(meet);
    apart.meet = meet;
    // Hits from the first pass would make the empty check of the second one fail.
    hits.controllers.clear();
    kit3d::Controller* a = Make({10, kStanding, 10});
    kit3d::Controller* b = Make({12, kStanding, 10});
    // 30 moves of 0.1 would carry the first controller from x = 10 to 13, past the second one at
    // 12.
    const kit3d::Vec3 p = Walk(*a, {0.1f, 0, 0}, 30);
    if (meet) {
      // Two radii and one contact offset separate the centres: 12 - 0.6 - 0.08 = 11.32.
      EXPECT_NEAR(p.x, 12.0f - 2 * kRadius - kSkin, 0.01f);
      ASSERT_FALSE(hits.controllers.empty());
      EXPECT_EQ(hits.controllers.back().other, b);
    } else {
      EXPECT_GT(p.x, 12.5f);
      EXPECT_TRUE(hits.controllers.empty());
    }
    // Both go before the next pass puts a new pair in the same places.
    a->release();
    b->release();
  }
}

TEST_F(KitControllers, DescriptionValidity) {
  // edit is a plain function pointer, so the lambdas in the table must not capture anything.
  struct Case {
    const char* name;
    void (*edit)(kit3d::CapsuleControllerDesc&);
    bool valid;
  };
  // The last two cases bracket the step's upper limit, the full capsule height: 0.05 + 2 · 0.1 =
  // 0.25 refuses a step of 0.3, while 0.1 + 2 · 0.1 = 0.3 accepts it.
  const Case cases[] = {
      {"defaults", [](kit3d::CapsuleControllerDesc&) {}, true},
      {"no material", [](kit3d::CapsuleControllerDesc& d) { d.material = nullptr; }, false},
      {"zero contact offset", [](kit3d::CapsuleControllerDesc& d) { d.contactOffset = 0; }, false},
      {"negative step", [](kit3d::CapsuleControllerDesc& d) { d.stepOffset = -0.1f; }, false},
      {"zero step", [](kit3d::CapsuleControllerDesc& d) { d.stepOffset = 0; }, true},
      {"negative slope", [](kit3d::CapsuleControllerDesc& d) { d.slopeLimit = -0.1f; }, false},
      {"volume growth below 1", [](kit3d::CapsuleControllerDesc& d) { d.volumeGrowth = 0.9f; }, false},
      {"negative density", [](kit3d::CapsuleControllerDesc& d) { d.density = -1; }, false},
      {"negative scale", [](kit3d::CapsuleControllerDesc& d) { d.scaleCoeff = -1; }, false},
      {"zero radius", [](kit3d::CapsuleControllerDesc& d) { d.radius = 0; }, false},
      {"zero height", [](kit3d::CapsuleControllerDesc& d) { d.height = 0; }, false},
      // Radius 0.1 and cylinder 0.05: the capsule is 0.25 high.
      {"step above the capsule", [](kit3d::CapsuleControllerDesc& d) { d.radius = 0.1f; d.height = 0.05f; d.stepOffset = 0.3f; }, false},
      {"step equal to the capsule", [](kit3d::CapsuleControllerDesc& d) { d.radius = 0.1f; d.height = 0.1f; d.stepOffset = 0.3f; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kit3d::CapsuleControllerDesc desc = Desc({0, 5, 0});
    c.edit(desc);
    // The check and the creation must agree: a description judged invalid yields a null
    // controller, not a repaired one.
    EXPECT_EQ(desc.isValid(), c.valid);
    kit3d::Controller* made = manager->createController(desc);
    EXPECT_EQ(made != nullptr, c.valid);
    if (made != nullptr) made->release();
  }
  // Refused descriptions must leave nothing behind in the manager, and the accepted controllers
  // were released in the loop.
  EXPECT_EQ(manager->getNbControllers(), 0u);
}

}  // namespace
