// The Box2D the engine links: its tuning values are variables that start at the library's own values and
// steer the solver when changed, new fixtures take the run-time restitution threshold, and the mass hook
// sees the mass computed from the fixtures and decides the body's mass data.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>

#include "Physics2DTestSupport.h"

namespace {

// Puts every tuning value back as the library ships it, whatever a test changed.
class Box2DTuning : public ::testing::Test {
 protected:
  void TearDown() override { physics2d_test::RestoreStockBox2DTuning(); }
};

TEST_F(Box2DTuning, StartsAtTheStockValues) {
  const float pi = 3.14159265359f;
  EXPECT_FLOAT_EQ(b2_polygonRadius, 2.0f * 0.005f);
  EXPECT_FLOAT_EQ(b2_maxLinearCorrection, 0.2f);
  EXPECT_FLOAT_EQ(b2_maxAngularCorrection, 8.0f / 180.0f * pi);
  EXPECT_FLOAT_EQ(b2_maxTranslation, 2.0f);
  EXPECT_FLOAT_EQ(b2_maxTranslationSquared, 4.0f);
  EXPECT_FLOAT_EQ(b2_maxRotation, 0.5f * pi);
  EXPECT_FLOAT_EQ(b2_maxRotationSquared, 0.25f * pi * pi);
  EXPECT_FLOAT_EQ(b2_baumgarte, 0.2f);
  EXPECT_FLOAT_EQ(b2_toiBaumgarte, 0.75f);
  EXPECT_FLOAT_EQ(b2_timeToSleep, 0.5f);
  EXPECT_FLOAT_EQ(b2_linearSleepTolerance, 0.01f);
  EXPECT_FLOAT_EQ(b2_angularSleepTolerance, 2.0f / 180.0f * pi);
  EXPECT_FLOAT_EQ(b2_velocityThreshold, 1.0f);
  EXPECT_EQ(b2_resetMassDataHook, nullptr);
  // A shape made now takes the skin radius in force.
  b2PolygonShape box;
  EXPECT_FLOAT_EQ(box.m_radius, 0.01f);
}

TEST_F(Box2DTuning, NewFixturesTakeTheRunTimeRestitutionThreshold) {
  b2_velocityThreshold = 3.5f;
  const b2FixtureDef def;
  EXPECT_EQ(def.restitutionThreshold, 3.5f);
}

// x after one step of a body shot along x at 1000 m/s, with the given maximum translation per step.
float DistanceInOneStep(float maxTranslation) {
  b2_maxTranslation = maxTranslation;
  b2_maxTranslationSquared = maxTranslation * maxTranslation;
  b2World world(b2Vec2(0.0f, 0.0f));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.linearVelocity.Set(1000.0f, 0.0f);
  b2Body* body = world.CreateBody(&def);
  b2CircleShape circle;
  circle.m_radius = 0.5f;
  body->CreateFixture(&circle, 1.0f);
  world.Step(0.02f, 8, 3);
  return body->GetPosition().x;
}

TEST_F(Box2DTuning, TheMaximumTranslationCapsAStepWhenChanged) {
  // 1000 m/s over 0.02 s would be 20 m.
  EXPECT_FLOAT_EQ(DistanceInOneStep(5.0f), 5.0f);
  EXPECT_FLOAT_EQ(DistanceInOneStep(100.0f), 20.0f);
}

struct HookCall {
  int calls = 0;
  b2Body* body = nullptr;
  b2Vec2 center{0.0f, 0.0f};
  float mass = 0.0f;
  float inertia = 0.0f;
};
HookCall gHookCall;

void RecordAndReplace(b2Body* body, const b2Vec2& localCenter, float& mass, float& inertia) {
  ++gHookCall.calls;
  gHookCall.body = body;
  gHookCall.center = localCenter;
  gHookCall.mass = mass;
  gHookCall.inertia = inertia;
  mass = 7.0f;
  inertia = 3.0f;
}

TEST_F(Box2DTuning, TheMassHookSeesTheFixturesMassAndDecidesTheMassData) {
  gHookCall = HookCall();
  b2_resetMassDataHook = &RecordAndReplace;
  b2World world(b2Vec2(0.0f, 0.0f));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.position.Set(10.0f, 0.0f);
  b2Body* body = world.CreateBody(&def);
  // A 2 x 4 box of density 2 centred at (1, 0) in the body: mass 16, centre (1, 0), inertia about its
  // own centre 16 (4 + 16) / 12.
  b2PolygonShape box;
  box.SetAsBox(1.0f, 2.0f, b2Vec2(1.0f, 0.0f), 0.0f);
  body->CreateFixture(&box, 2.0f);
  ASSERT_EQ(gHookCall.calls, 1);
  EXPECT_EQ(gHookCall.body, body);
  EXPECT_FLOAT_EQ(gHookCall.mass, 16.0f);
  EXPECT_FLOAT_EQ(gHookCall.center.x, 1.0f);
  EXPECT_FLOAT_EQ(gHookCall.center.y, 0.0f);
  EXPECT_NEAR(gHookCall.inertia, 16.0f * 20.0f / 12.0f, 1e-4f);
  // The body uses what the hook decided; the centre still moves to the fixtures' centre.
  EXPECT_EQ(body->GetMass(), 7.0f);
  EXPECT_NEAR(body->GetInertia(), 3.0f + 7.0f * 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(body->GetWorldCenter().x, 11.0f);
  // Static bodies keep the library's own zero mass and never reach the hook.
  b2BodyDef groundDef;
  b2Body* ground = world.CreateBody(&groundDef);
  ground->CreateFixture(&box, 2.0f);
  EXPECT_EQ(gHookCall.calls, 1);
  EXPECT_EQ(ground->GetMass(), 0.0f);
}

}  // namespace
