// The kit's static actors, its three primitive shapes, trigger shapes and the reports of a step: pairs
// found, persisting and lost by comparing the touching pairs of consecutive steps, in serial order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Physics/PhysicsKitServices.h"

namespace {

using physics_test::ReportRecorder;
using physics_test::ScopedJobSystem;
using physics_test::ScopedPhysics;

// Word0 of a shape that asks for touch found, persists, lost and contact points.
constexpr uint32_t kReportAll = 0x21C00;

struct ContactEvent {
  kit3d::RigidActor* actors[2];
  uint16_t headerFlags;
  kit3d::Shape* shapes[2];
  uint16_t flags;
  uint16_t events;
  std::vector<kit3d::ContactPairPoint> points;
};

class Recorder final : public kit3d::SimulationEventCallback {
 public:
  void onContact(const kit3d::ContactPairHeader& header, const kit3d::ContactPair* pairs, uint32_t count) override {
    for (uint32_t i = 0; i < count; ++i) {
      ContactEvent e{{header.actors[0], header.actors[1]}, header.flags, {pairs[i].shapes[0], pairs[i].shapes[1]},
                     pairs[i].flags, pairs[i].events, {}};
      e.points.resize(pairs[i].contactCount);
      if (!e.points.empty()) e.points.resize(pairs[i].extractContacts(e.points.data(), pairs[i].contactCount));
      contacts.push_back(e);
    }
  }
  void onTrigger(kit3d::TriggerPair* pairs, uint32_t count) override { triggers.insert(triggers.end(), pairs, pairs + count); }
  void Clear() {
    contacts.clear();
    triggers.clear();
  }
  std::vector<ContactEvent> contacts;
  std::vector<kit3d::TriggerPair> triggers;
};

// The physics manager's scene with a recorder for its reports.
class KitContacts : public ::testing::Test {
 protected:
  void SetUp() override {
    sdk = GetPhysicsSDK();
    scene = GetPhysicsScene();
    ASSERT_NE(scene, nullptr);
    scene->setSimulationEventCallback(&recorder);
  }
  void TearDown() override {
    for (auto it = actors.rbegin(); it != actors.rend(); ++it) (*it)->release();
  }
  kit3d::Shape* Give(kit3d::RigidActor* actor, const kit3d::Geometry& geometry, uint8_t flags, uint32_t word0 = kReportAll,
                     const kit3d::Pose& local = {}) {
    kit3d::Shape* shape = actor->createShape(geometry, *GetDefaultKitMaterial(), local, flags);
    kit3d::FilterData data;
    data.word0 = word0;
    data.word2 = actor->isDynamic() ? 0x02 : 0x01;
    shape->setSimulationFilterData(data);
    shape->setContactOffset(0.01f);
    return shape;
  }
  kit3d::RigidStatic* Ground(const kit3d::Geometry& geometry, const kit3d::Vec3& at, uint8_t flags = kSolid) {
    kit3d::RigidStatic* ground = sdk->createRigidStatic({{}, at});
    Give(ground, geometry, flags);
    scene->addActor(*ground);
    actors.push_back(ground);
    return ground;
  }
  kit3d::RigidDynamic* Body(const kit3d::Geometry& geometry, const kit3d::Vec3& at, uint8_t flags = kSolid) {
    kit3d::RigidDynamic* body = sdk->createRigidDynamic({{}, at});
    Give(body, geometry, flags);
    kit3d::SetMassAndUpdateInertia(*body, 1.0f, nullptr);
    scene->addActor(*body);
    actors.push_back(body);
    return body;
  }
  void Forget(kit3d::RigidActor* actor) { actors.erase(std::find(actors.begin(), actors.end(), actor)); }
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) SimulateAndFetch(*scene, GetPhysicsKitServices().mainCompletion, 0.02f);
  }

  static constexpr uint8_t kSolid = kit3d::kShapeSimulation | kit3d::kShapeSceneQuery | kit3d::kShapeVisualization;
  static constexpr uint8_t kTrigger = kit3d::kShapeSceneQuery | kit3d::kShapeTrigger;
  ScopedJobSystem jobs{1};
  ReportRecorder reports;
  ScopedPhysics physics;
  kit3d::Physics* sdk = nullptr;
  kit3d::Scene* scene = nullptr;
  Recorder recorder;
  std::vector<kit3d::RigidActor*> actors;
};

// Each primitive comes to rest on a static box with its lowest point on the box's top face.
TEST_F(KitContacts, PrimitivesRestOnAStaticBox) {
  struct Case {
    const char* name;
    kit3d::Geometry geometry;
    float restHeight;  // of the centre above the top face
  };
  const Case cases[] = {
      {"sphere", kit3d::Geometry::Sphere(0.5f), 0.5f},
      {"box", kit3d::Geometry::Box({0.4f, 0.25f, 0.3f}), 0.25f},
      // Lying along X, a capsule rests on its radius.
      {"capsule", kit3d::Geometry::Capsule(0.3f, 0.6f), 0.3f},
  };
  Ground(kit3d::Geometry::Box({10.0f, 0.5f, 10.0f}), {0.0f, -0.5f, 0.0f});
  EXPECT_EQ(scene->getNbActors(kit3d::kActorRigidStatic), 1u);
  std::vector<kit3d::RigidDynamic*> bodies;
  for (int i = 0; i < 3; ++i) bodies.push_back(Body(cases[i].geometry, {static_cast<float>(i) * 3.0f - 3.0f, 1.0f, 0.0f}));
  EXPECT_EQ(scene->getNbActors(kit3d::kActorRigidDynamic), 3u);
  EXPECT_EQ(scene->getNbActors(kit3d::kActorRigidStatic | kit3d::kActorRigidDynamic), 4u);
  Step(150);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_NEAR(bodies[i]->getGlobalPose().p.y, cases[i].restHeight, 0.02f);
  }
}

TEST_F(KitContacts, CapsuleMassFollowsTheClosedForm) {
  kit3d::RigidDynamic* body = sdk->createRigidDynamic({});
  actors.push_back(body);
  Give(body, kit3d::Geometry::Capsule(0.5f, 1.0f), kSolid);
  ASSERT_TRUE(kit3d::SetMassAndUpdateInertia(*body, 2.0f, nullptr));
  // Cylinder of length 2 and radius 0.5 plus a ball of radius 0.5, of one density.
  const double pi = 3.14159265358979, r = 0.5, l = 2.0;
  const double mc = pi * r * r * l, mb = 4.0 / 3.0 * pi * r * r * r, scale = 2.0 / (mc + mb);
  const double axial = (mc * r * r / 2 + mb * 0.4 * r * r) * scale;
  const double across = (mc * (l * l / 12 + r * r / 4) + mb * (0.4 * r * r + l * l / 4 + 3 * l * r / 8)) * scale;
  const kit3d::Vec3 tensor = body->getMassSpaceInertiaTensor();
  const float values[3] = {tensor.x, tensor.y, tensor.z};
  int axis = 0;
  for (int i = 0; i < 3; ++i) axis = std::fabs(values[i] - axial) < std::fabs(values[axis] - axial) ? i : axis;
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(values[i], i == axis ? axial : across, 1e-4) << i;
}

// A sphere dropped on a box: found once with points on the box's top face, persisting while it rests,
// lost without points once lifted away.
TEST_F(KitContacts, ContactFoundPersistsAndLost) {
  kit3d::RigidStatic* ground = Ground(kit3d::Geometry::Box({2.0f, 0.5f, 2.0f}), {0.0f, 0.0f, 0.0f});
  kit3d::RigidDynamic* ball = Body(kit3d::Geometry::Sphere(0.25f), {0.3f, 1.5f, -0.2f});
  int found = 0, persists = 0;
  for (int i = 0; i < 120; ++i) {
    recorder.Clear();
    Step();
    for (const ContactEvent& e : recorder.contacts) {
      // The ground was made first: it is the pair's first actor.
      ASSERT_EQ(e.actors[0], ground);
      ASSERT_EQ(e.actors[1], ball);
      EXPECT_EQ(e.flags & (kit3d::kContactPairRemovedShape0 | kit3d::kContactPairRemovedShape1), 0);
      ASSERT_TRUE(e.events == kit3d::kPairNotifyTouchFound || e.events == kit3d::kPairNotifyTouchPersists) << e.events;
      if (e.events == kit3d::kPairNotifyTouchFound) {
        EXPECT_EQ(persists, 0);
      }
      found += e.events == kit3d::kPairNotifyTouchFound;
      persists += e.events == kit3d::kPairNotifyTouchPersists;
      ASSERT_FALSE(e.points.empty());
      for (const kit3d::ContactPairPoint& p : e.points) {
        EXPECT_NEAR(p.position.y, 0.5f, 0.01f);
        EXPECT_NEAR(p.position.x, 0.3f, 0.01f);
        EXPECT_NEAR(p.position.z, -0.2f, 0.01f);
        EXPECT_LE(p.separation, 0.02f);
        // From the ball towards the ground.
        EXPECT_NEAR(p.normal.y, -1.0f, 1e-3f);
      }
    }
  }
  EXPECT_EQ(found, 1);
  EXPECT_GT(persists, 50);
  recorder.Clear();
  ball->setGlobalPose({{}, {0.0f, 5.0f, 0.0f}});
  Step();
  ASSERT_EQ(recorder.contacts.size(), 1u);
  EXPECT_EQ(recorder.contacts[0].events, kit3d::kPairNotifyTouchLost);
  EXPECT_TRUE(recorder.contacts[0].points.empty());
  recorder.Clear();
  Step();
  EXPECT_TRUE(recorder.contacts.empty());
}

// The events a shape's word0 asks for are the only ones reported; touching is tracked regardless.
TEST_F(KitContacts, ReportsOnlyTheRequestedEvents) {
  struct Case {
    uint32_t word0;
    int found, persists, lost;
    bool points;
  };
  const Case cases[] = {{0x21C00, 1, 1, 1, true}, {0x21400, 1, 0, 1, true}, {0x00400, 1, 0, 0, false}, {0, 0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word0);
    kit3d::RigidStatic* ground = sdk->createRigidStatic({});
    Give(ground, kit3d::Geometry::Box({2.0f, 0.5f, 2.0f}), kSolid, 0);
    scene->addActor(*ground);
    kit3d::RigidDynamic* ball = sdk->createRigidDynamic({{}, {0.0f, 0.74f, 0.0f}});
    Give(ball, kit3d::Geometry::Sphere(0.25f), kSolid, c.word0);
    scene->addActor(*ball);
    int found = 0, persists = 0, lost = 0;
    bool points = false;
    recorder.Clear();
    Step(3);
    ball->setGlobalPose({{}, {0.0f, 5.0f, 0.0f}});
    Step();
    for (const ContactEvent& e : recorder.contacts) {
      found += e.events == kit3d::kPairNotifyTouchFound;
      persists += e.events == kit3d::kPairNotifyTouchPersists;
      lost += e.events == kit3d::kPairNotifyTouchLost;
      points = points || !e.points.empty();
    }
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(persists == 0 ? 0 : 1, c.persists);
    EXPECT_EQ(lost, c.lost);
    EXPECT_EQ(points, c.points);
    ball->release();
    ground->release();
  }
}

// A trigger takes no contact response: a body falls through it, entering and leaving it once; the
// trigger's own kinds of pairs (persisting) are not reported.
TEST_F(KitContacts, TriggerReportsFoundAndLostWithoutResponse) {
  kit3d::RigidStatic* zone = Ground(kit3d::Geometry::Box({2.0f, 0.5f, 2.0f}), {0.0f, 0.0f, 0.0f}, kTrigger);
  kit3d::RigidDynamic* ball = Body(kit3d::Geometry::Sphere(0.25f), {0.0f, 1.5f, 0.0f});
  std::vector<uint32_t> statuses;
  for (int i = 0; i < 100; ++i) {
    recorder.Clear();
    Step();
    EXPECT_TRUE(recorder.contacts.empty());
    for (const kit3d::TriggerPair& t : recorder.triggers) {
      EXPECT_EQ(t.triggerActor, zone);
      EXPECT_EQ(t.otherActor, ball);
      kit3d::Shape* shape = nullptr;
      ball->getShapes(&shape, 1);
      EXPECT_EQ(t.otherShape, shape);
      EXPECT_EQ(t.flags, 0);
      statuses.push_back(t.status);
    }
  }
  EXPECT_LT(ball->getGlobalPose().p.y, -2.0f);
  EXPECT_EQ(statuses, (std::vector<uint32_t>{kit3d::kPairNotifyTouchFound, kit3d::kPairNotifyTouchLost}));
}

// A trigger shape on a dynamic body moves with it, and adds nothing to its mass.
TEST_F(KitContacts, TriggerOnABodyFollowsItAndLeavesItsMassAlone) {
  kit3d::RigidStatic* post = Ground(kit3d::Geometry::Box({0.2f, 0.2f, 0.2f}), {0.0f, 3.0f, 0.0f});
  kit3d::RigidDynamic* body = sdk->createRigidDynamic({{}, {0.0f, 0.0f, 0.0f}});
  actors.push_back(body);
  body->setActorFlag(kit3d::kActorDisableGravity, true);
  Give(body, kit3d::Geometry::Sphere(0.5f), kSolid);
  kit3d::Shape* sensor = Give(body, kit3d::Geometry::Sphere(1.0f), kTrigger, kReportAll, {{}, {0.0f, 1.0f, 0.0f}});
  ASSERT_TRUE(kit3d::SetMassAndUpdateInertia(*body, 1.0f, nullptr));
  EXPECT_NEAR(body->getCMassLocalPose().p.y, 0.0f, 1e-6f);
  EXPECT_NEAR(body->getMassSpaceInertiaTensor().x, 0.4f * 0.25f, 1e-6f);
  scene->addActor(*body);
  Step(2);
  EXPECT_TRUE(recorder.triggers.empty());
  // The sensor's centre now 0.5 below the post's face: overlapping by 0.5.
  body->setLinearVelocity({0.0f, 1.5f / 0.02f / 5.0f, 0.0f});
  std::vector<uint32_t> statuses;
  for (int i = 0; i < 8; ++i) {
    recorder.Clear();
    Step();
    for (const kit3d::TriggerPair& t : recorder.triggers) {
      EXPECT_EQ(t.triggerShape, sensor);
      EXPECT_EQ(t.otherActor, post);
      statuses.push_back(t.status);
    }
  }
  ASSERT_EQ(statuses, (std::vector<uint32_t>{kit3d::kPairNotifyTouchFound}));
}

// A shape removed while touching is reported lost at the next fetch with its removed flag, as are the
// pairs of an actor taken out of the scene.
TEST_F(KitContacts, RemovedShapesAndActorsAreFlagged) {
  kit3d::RigidStatic* zone = Ground(kit3d::Geometry::Box({2.0f, 2.0f, 2.0f}), {0.0f, 0.0f, 0.0f}, kTrigger);
  kit3d::RigidStatic* ground = Ground(kit3d::Geometry::Box({5.0f, 0.5f, 5.0f}), {0.0f, -3.0f, 0.0f});
  kit3d::RigidDynamic* inside = Body(kit3d::Geometry::Sphere(0.25f), {0.0f, 0.0f, 0.0f});
  inside->setActorFlag(kit3d::kActorDisableGravity, true);
  kit3d::RigidDynamic* resting = Body(kit3d::Geometry::Sphere(0.25f), {3.0f, -2.25f, 0.0f});
  Step(5);
  kit3d::Shape* insideShape = nullptr;
  inside->getShapes(&insideShape, 1);
  recorder.Clear();
  inside->detachShape(*insideShape);
  scene->removeActor(*resting);
  Step();
  ASSERT_EQ(recorder.triggers.size(), 1u);
  EXPECT_EQ(recorder.triggers[0].triggerActor, zone);
  EXPECT_EQ(recorder.triggers[0].otherShape, insideShape);
  EXPECT_EQ(recorder.triggers[0].status, kit3d::kPairNotifyTouchLost);
  EXPECT_EQ(recorder.triggers[0].flags, kit3d::kTriggerPairRemovedOther);
  ASSERT_EQ(recorder.contacts.size(), 1u);
  EXPECT_EQ(recorder.contacts[0].actors[0], ground);
  EXPECT_EQ(recorder.contacts[0].actors[1], resting);
  EXPECT_EQ(recorder.contacts[0].headerFlags, kit3d::kContactPairHeaderRemovedActor1);
  EXPECT_EQ(recorder.contacts[0].flags, kit3d::kContactPairRemovedShape1);
  EXPECT_EQ(recorder.contacts[0].events, kit3d::kPairNotifyTouchLost);
  // Back in the scene the pair is found again.
  scene->addActor(*resting);
  recorder.Clear();
  Step();
  ASSERT_EQ(recorder.contacts.size(), 1u);
  EXPECT_EQ(recorder.contacts[0].events, kit3d::kPairNotifyTouchFound);
  EXPECT_EQ(recorder.contacts[0].headerFlags, 0);
}

// Reports follow the creation serials of the actors, whatever the order they entered the scene in.
TEST_F(KitContacts, ReportsFollowCreationOrder) {
  kit3d::RigidStatic* ground = sdk->createRigidStatic({});
  Give(ground, kit3d::Geometry::Box({10.0f, 0.5f, 10.0f}), kSolid);
  std::vector<kit3d::RigidDynamic*> balls;
  for (int i = 0; i < 6; ++i) {
    balls.push_back(sdk->createRigidDynamic({{}, {static_cast<float>(i) - 3.0f, 0.76f, 0.0f}}));
    Give(balls.back(), kit3d::Geometry::Sphere(0.25f), kSolid);
  }
  for (int i = 5; i >= 0; --i) scene->addActor(*balls[i]);
  scene->addActor(*ground);
  actors.push_back(ground);
  actors.insert(actors.end(), balls.begin(), balls.end());
  recorder.Clear();
  Step(2);
  std::vector<kit3d::RigidActor*> seen;
  for (const ContactEvent& e : recorder.contacts)
    if (e.events == kit3d::kPairNotifyTouchFound) seen.push_back(e.actors[1]);
  EXPECT_EQ(seen, std::vector<kit3d::RigidActor*>(balls.begin(), balls.end()));
}

TEST_F(KitContacts, ShapeSettersCheckTheirValues) {
  kit3d::RigidStatic* ground = sdk->createRigidStatic({});
  actors.push_back(ground);
  kit3d::Shape* box = Give(ground, kit3d::Geometry::Box({1.0f, 1.0f, 1.0f}), kSolid);
  EXPECT_EQ(box->getActor(), ground);
  EXPECT_FALSE(ground->isDynamic());
  EXPECT_EQ(ground->createShape(kit3d::Geometry::Capsule(0.5f, 0.0f), *GetDefaultKitMaterial(), {}), nullptr);
  EXPECT_FALSE(box->setGeometry(kit3d::Geometry::Sphere(1.0f)));
  EXPECT_FALSE(box->setGeometry(kit3d::Geometry::Box({1.0f, 0.0f, 1.0f})));
  EXPECT_TRUE(box->setGeometry(kit3d::Geometry::Box({1.0f, 2.0f, 3.0f})));
  EXPECT_FLOAT_EQ(box->getGeometry().size.z, 3.0f);
  box->setRestOffset(0.5f);
  EXPECT_EQ(box->getRestOffset(), 0.0f);
  box->setContactOffset(-1.0f);
  EXPECT_FLOAT_EQ(box->getContactOffset(), 0.01f);
  kit3d::FilterData query;
  query.word1 = 7;
  box->setQueryFilterData(query);
  EXPECT_EQ(box->getQueryFilterData().word1, 7u);
  EXPECT_EQ(box->getSimulationFilterData().word1, 0u);
  EXPECT_EQ(reports.Reports().size(), 5u);
}

// A body leaving a trigger along X is reported lost at the first step whose detection sees the shapes
// apart: the step detects at the poses it starts from, so the body's position then has just passed the
// analytic separation distance (the trigger's and the body's extents along X), by at most one step's
// travel, and no step before saw it apart. Either side may carry the trigger: a static trigger with a
// moving body, or a moving body's trigger past a static solid. A body that comes in from outside leaves
// through the far side from where it was first found: nothing of the entry may keep the pair.
TEST_F(KitContacts, TriggerPairsAreLostWhenTheShapesSeparate) {
  struct Case {
    const char* name;
    kit3d::Geometry still;
    kit3d::Geometry moving;
    bool triggerMoves;
    float separation;  // of the centres along X at which the shapes stop overlapping
  };
  const Case shapes[] = {
      {"sphere leaves a box", kit3d::Geometry::Box({0.5f, 0.5f, 0.5f}), kit3d::Geometry::Sphere(0.25f), false, 0.75f},
      {"box leaves a sphere", kit3d::Geometry::Sphere(0.5f), kit3d::Geometry::Box({0.25f, 0.3f, 0.2f}), false, 0.75f},
      // Lying along X, the capsule reaches its half height and radius.
      {"capsule leaves a box", kit3d::Geometry::Box({0.5f, 0.5f, 0.5f}), kit3d::Geometry::Capsule(0.2f, 0.3f), false, 1.0f},
      {"a body's sphere leaves a box", kit3d::Geometry::Box({0.5f, 0.5f, 0.5f}), kit3d::Geometry::Sphere(0.25f), true, 0.75f},
      {"a body's box leaves a sphere", kit3d::Geometry::Sphere(0.5f), kit3d::Geometry::Box({0.25f, 0.3f, 0.2f}), true, 0.75f},
  };
  constexpr float kStep = 0.02f;
  constexpr float kTolerance = 2e-3f;
  for (const Case& c : shapes)
    for (float speed : {5.0f, 1.0f, 0.25f})
      for (bool fromOutside : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(speed) + " m/s" + (fromOutside ? ", coming in" : ""));
        kit3d::RigidStatic* still = Ground(c.still, {0.0f, 0.0f, 0.0f}, c.triggerMoves ? kSolid : kTrigger);
        const float startX = fromOutside ? -c.separation - 0.05f : 0.0f;
        kit3d::RigidDynamic* body = sdk->createRigidDynamic({{}, {startX, 0.0f, 0.0f}});
        actors.push_back(body);
        body->setActorFlag(kit3d::kActorDisableGravity, true);
        Give(body, c.moving, c.triggerMoves ? kTrigger : kSolid);
        kit3d::SetMassAndUpdateInertia(*body, 1.0f, nullptr);
        scene->addActor(*body);
        body->setLinearVelocity({speed, 0.0f, 0.0f});
        recorder.Clear();
        int found = 0;
        float lostAt = -1.0f;  // the body's X at the detection of the step that lost the pair
        float travelled = 0.0f;
        for (int i = 0; i < 1000 && lostAt < 0.0f; ++i) {
          const float detectedAt = body->getGlobalPose().p.x;
          travelled = detectedAt;
          Step();
          for (const kit3d::TriggerPair& t : recorder.triggers) {
            EXPECT_EQ(t.triggerActor, c.triggerMoves ? static_cast<kit3d::RigidActor*>(body) : still);
            if (t.status == kit3d::kPairNotifyTouchFound) ++found;
            if (t.status == kit3d::kPairNotifyTouchLost) lostAt = detectedAt;
          }
          recorder.Clear();
        }
        EXPECT_EQ(found, 1);
        ASSERT_GE(lostAt, 0.0f) << "still overlapping at x = " << travelled;
        EXPECT_GT(lostAt, c.separation - kTolerance);
        EXPECT_LE(lostAt, c.separation + speed * kStep + kTolerance);
        body->release();
        still->release();
        Forget(body);
        Forget(still);
      }
}

}  // namespace
