// The 2D contact reports through test-only box colliders: the enter, stay and exit sequence of a pair,
// a touch that begins and ends within one report, several fixtures of one collider, triggers, a rigid
// body and its collider on one game object, removals during delivery with and without the settings'
// stop flag, events of pairs without a record, and the message order of 50 pairs against an
// independent Python copy of the pair table.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Physics2DTestSupport.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"

using game_object_tests::ReceivedMessage;
using game_object_tests::ReceivedMessages;

namespace {

// The 2D messages one listener heard, in order.
std::vector<std::string> Heard(const Object& listener) {
  std::vector<std::string> names;
  for (const ReceivedMessage& m : ReceivedMessages())
    if (m.receiverID == listener.GetInstanceID() && m.message.find("2D") != std::string::npos) names.push_back(m.message);
  return names;
}

class ContactReportTest : public physics2d_test::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    GetPhysics2DWorld()->GetWorld()->SetGravity(b2Vec2(0.0f, 0.0f));
  }
  // A dynamic body that never sleeps, with a box collider on its own game object and a listener.
  struct Mover {
    Rigidbody2D* body;
    TestBoxCollider2D* collider;
    Object* listener;
  };
  Mover MakeMover(const char* name, const Vector3f& position, bool sensor = false, int fixtures = 1) {
    Rigidbody2D& body = MakeBody(name, [&](Rigidbody2D& b) {
      b.m_SleepingMode = Rigidbody2D::kNeverSleep;
      b.m_GravityScale = 0.0f;
      b.GetGameObject().GetTransform()->SetPosition(position);
    });
    TestBoxCollider2D& collider = AddCollider(body.GetGameObject(), [&](TestBoxCollider2D& c) {
      c.m_Sensor = sensor;
      c.m_FixtureCount = fixtures;
    });
    Object* listener = &Listen(body.GetGameObject());
    return {&body, &collider, listener};
  }
  // A box collider on the ground, with a listener.
  struct Wall {
    TestBoxCollider2D* collider;
    Object* listener;
  };
  Wall MakeWall(const char* name, const Vector3f& position) {
    GameObject& object = MakeObject(name, position);
    object.Activate();
    TestBoxCollider2D& collider = AddCollider(object);
    Object* listener = &Listen(object);
    return {&collider, listener};
  }
  void Step() { GetPhysics2DManager()->FixedUpdate(); }
  void MoveTo(Rigidbody2D& body, float x, float y) { body.GetGameObject().GetTransform()->SetPosition(Vector3f(x, y, 0.0f)); }
  CollisionListener2D& Listener() { return *GetPhysics2DWorld()->GetListener(); }
};

TEST_F(ContactReportTest, APairEntersStaysAndExitsOnceOnEachSide) {
  const Mover mover = MakeMover("mover", Vector3f(0.0f, 0.0f, 0.0f));
  const Wall wall = MakeWall("wall", Vector3f(0.8f, 0.0f, 0.0f));
  ReceivedMessages().clear();
  Step();
  EXPECT_EQ(Heard(*mover.listener), std::vector<std::string>{"OnCollisionEnter2D"});
  EXPECT_EQ(Heard(*wall.listener), std::vector<std::string>{"OnCollisionEnter2D"});
  Step();
  EXPECT_EQ(Heard(*mover.listener), (std::vector<std::string>{"OnCollisionEnter2D", "OnCollisionStay2D"}));
  MoveTo(*mover.body, -5.0f, 0.0f);
  Step();
  Step();
  const std::vector<std::string> expected = {"OnCollisionEnter2D", "OnCollisionStay2D", "OnCollisionExit2D"};
  EXPECT_EQ(Heard(*mover.listener), expected);
  EXPECT_EQ(Heard(*wall.listener), expected);
  EXPECT_EQ(Listener().GetPairs().size(), 0u);
}

TEST_F(ContactReportTest, ATouchThatBeginsAndEndsBeforeItsReportEntersAndExitsInOnePass) {
  const Mover mover = MakeMover("mover", Vector3f(0.0f, 0.0f, 0.0f));
  const Wall wall = MakeWall("wall", Vector3f(0.8f, 0.0f, 0.0f));
  ReceivedMessages().clear();
  World().Step(0.02f, 8, 3);
  MoveTo(*mover.body, -5.0f, 0.0f);
  World().Step(0.02f, 8, 3);
  EXPECT_TRUE(Heard(*mover.listener).empty());
  Step();
  EXPECT_EQ(Heard(*mover.listener), (std::vector<std::string>{"OnCollisionEnter2D", "OnCollisionExit2D"}));
  EXPECT_EQ(Heard(*wall.listener), (std::vector<std::string>{"OnCollisionEnter2D", "OnCollisionExit2D"}));
}

TEST_F(ContactReportTest, TwoFixturesOfOneColliderMakeOnePair) {
  const Mover mover = MakeMover("mover", Vector3f(0.0f, 0.0f, 0.0f), false, 2);
  const Wall wall = MakeWall("wall", Vector3f(0.8f, 0.0f, 0.0f));
  ReceivedMessages().clear();
  Step();
  ASSERT_EQ(Listener().GetPairs().size(), 1u);
  Listener().GetPairs().ForEach([](size_t, const ColliderPairKey&, CollisionPair2D& record) { EXPECT_EQ(record.contactCount, 2); });
  MoveTo(*mover.body, -5.0f, 0.0f);
  Step();
  EXPECT_EQ(Heard(*wall.listener), (std::vector<std::string>{"OnCollisionEnter2D", "OnCollisionExit2D"}));
}

TEST_F(ContactReportTest, ASensorMakesThePairATriggerThatCarriesTheOtherCollider) {
  const Mover mover = MakeMover("mover", Vector3f(0.0f, 0.0f, 0.0f), true);
  const Wall wall = MakeWall("wall", Vector3f(0.8f, 0.0f, 0.0f));
  ReceivedMessages().clear();
  Step();
  Step();
  EXPECT_EQ(Heard(*mover.listener), (std::vector<std::string>{"OnTriggerEnter2D", "OnTriggerStay2D"}));
  EXPECT_EQ(Heard(*wall.listener), (std::vector<std::string>{"OnTriggerEnter2D", "OnTriggerStay2D"}));
  for (const ReceivedMessage& m : ReceivedMessages()) {
    if (m.message == "OnTriggerEnter2D" && m.receiverID == mover.listener->GetInstanceID()) {
      EXPECT_EQ(m.pointerValue, wall.collider);
    }
    if (m.message == "OnTriggerEnter2D" && m.receiverID == wall.listener->GetInstanceID()) {
      EXPECT_EQ(m.pointerValue, mover.collider);
    }
  }
  // Trigger pairs have no contact points.
  Listener().GetPairs().ForEach([](size_t, const ColliderPairKey&, CollisionPair2D& record) {
    EXPECT_TRUE(record.trigger);
    EXPECT_EQ(record.pointCount, 0);
  });
}

TEST_F(ContactReportTest, LayersTheSettingsKeepApartNeverTouch) {
  physics2d_test::Produced<Physics2DSettings> settings;
  settings->m_LayerCollisionMatrix[3] &= ~(1u << 5);
  SetManagerInContext(kManagerSlotPhysics2DSettings, settings.get());
  const Mover mover = MakeMover("mover", Vector3f(0.0f, 0.0f, 0.0f));
  mover.body->GetGameObject().SetLayer(3);
  GameObject& wallObject = MakeObject("wall", Vector3f(0.8f, 0.0f, 0.0f));
  wallObject.SetLayer(5);
  wallObject.Activate();
  AddCollider(wallObject);
  Step();
  EXPECT_EQ(Listener().GetPairs().size(), 0u);
  // Moved to another layer, the wall's fixtures are filtered again: Box2D finds the pair at the end of
  // the next step and the contact begins in the one after.
  wallObject.SetLayer(4);
  Step();
  Step();
  EXPECT_EQ(Listener().GetPairs().size(), 1u);
  SetManagerInContext(kManagerSlotPhysics2DSettings, nullptr);
}

TEST_F(ContactReportTest, TwoGroundCollidersNeverTouchUnlessOneIsASensor) {
  const Wall left = MakeWall("left", Vector3f(0.0f, 0.0f, 0.0f));
  const Wall right = MakeWall("right", Vector3f(0.5f, 0.0f, 0.0f));
  ReceivedMessages().clear();
  Step();
  EXPECT_TRUE(Heard(*left.listener).empty());
  EXPECT_TRUE(Heard(*right.listener).empty());
  EXPECT_EQ(Listener().GetPairs().size(), 0u);
}

TEST_F(ContactReportTest, ADisabledColliderEndsItsPairsWithoutAnExit) {
  const Mover mover = MakeMover("mover", Vector3f(0.0f, 0.0f, 0.0f));
  const Wall wall = MakeWall("wall", Vector3f(0.8f, 0.0f, 0.0f));
  Step();
  ReceivedMessages().clear();
  wall.collider->SetEnabled(false);
  Step();
  EXPECT_TRUE(Heard(*mover.listener).empty());
  EXPECT_EQ(Listener().GetPairs().size(), 0u);
  // Re-created while touching (its body's Transform scaled), the pair stays without a second enter.
  wall.collider->SetEnabled(true);
  Step();
  ReceivedMessages().clear();
  mover.body->GetGameObject().GetTransform()->SetLocalScale(Vector3f(1.01f, 1.0f, 1.0f));
  Step();
  EXPECT_EQ(Heard(*mover.listener), std::vector<std::string>{"OnCollisionStay2D"});
  // Re-created into a pair that cannot touch (a kinematic body against the ground), it exits.
  ReceivedMessages().clear();
  mover.body->SetIsKinematic(true);
  Step();
  EXPECT_EQ(Heard(*mover.listener), std::vector<std::string>{"OnCollisionExit2D"});
}

TEST_F(ContactReportTest, EventsOfAPairWithoutARecordAreIgnoredAndNeverInsertOne) {
  const Mover mover = MakeMover("mover", Vector3f(0.0f, 0.0f, 0.0f));
  const Wall wall = MakeWall("wall", Vector3f(0.8f, 0.0f, 0.0f));
  Step();
  // The record is lost while Box2D's contact keeps touching: its pre-solves and end find nothing.
  Listener().GetPairs().clear();
  World().Step(0.02f, 8, 3);
  EXPECT_EQ(Listener().GetPairs().size(), 0u);
  MoveTo(*mover.body, -5.0f, 0.0f);
  World().Step(0.02f, 8, 3);
  EXPECT_EQ(Listener().GetPairs().size(), 0u);
  ReceivedMessages().clear();
  Step();
  EXPECT_TRUE(Heard(*mover.listener).empty());
  EXPECT_TRUE(Heard(*wall.listener).empty());
}

TEST_F(ContactReportTest, ARemovalDuringDeliveryStopsTheReportOnlyWhenTheSettingsSaySo) {
  for (const bool stops : {true, false}) {
    SCOPED_TRACE(stops);
    physics2d_test::Produced<Physics2DSettings> settings;
    settings->m_ChangeStopsCallbacks = stops;
    SetManagerInContext(kManagerSlotPhysics2DSettings, settings.get());
    const Mover first = MakeMover("first", Vector3f(0.0f, 0.0f, 0.0f));
    const Mover second = MakeMover("second", Vector3f(0.8f, 0.0f, 0.0f));
    ReceivedMessages().clear();
    // Whichever side hears the enter first switches the other side's collider off.
    Reactions().push_back([&](Object* receiver, const char* message, void*) {
      if (std::string(message) != "OnCollisionEnter2D") return;
      TestBoxCollider2D* other = receiver == first.listener ? second.collider : first.collider;
      if (other->GetEnabled()) other->SetEnabled(false);
    });
    Step();
    const size_t heard = Heard(*first.listener).size() + Heard(*second.listener).size();
    EXPECT_EQ(heard, stops ? 1u : 2u);
    Reactions().clear();
    SetManagerInContext(kManagerSlotPhysics2DSettings, nullptr);
    first.body->GetGameObject().Deactivate(0);
    second.body->GetGameObject().Deactivate(0);
  }
}

TEST_F(ContactReportTest, ARigidbodyAndItsColliderOnOneGameObjectHearEachMessageOnce) {
  const Mover mover = MakeMover("mover", Vector3f(0.0f, 0.0f, 0.0f));
  MakeWall("wall", Vector3f(0.8f, 0.0f, 0.0f));
  ReceivedMessages().clear();
  Step();
  EXPECT_EQ(Heard(*mover.listener).size(), 1u);
  // Its body going takes the pair without an exit.
  mover.body->GetGameObject().Deactivate(0);
  Step();
  EXPECT_EQ(Heard(*mover.listener).size(), 1u);
}

TEST_F(ContactReportTest, FiftyPairsAreReportedInTheBucketOrderOfAnIndependentPairTable) {
  constexpr int kPairs = 50;
  std::vector<Mover> movers;
  std::vector<Wall> walls;
  std::ostringstream script;
  std::map<int32_t, int> pairOfListener;
  for (int k = 0; k < kPairs; ++k) {
    // One new pair per step, far from the others, so that the table sees the inserts in this order.
    const float x = 10.0f * static_cast<float>(k);
    const std::string name = std::to_string(k);
    movers.push_back(MakeMover(("mover" + name).c_str(), Vector3f(x, 0.0f, 0.0f)));
    walls.push_back(MakeWall(("wall" + name).c_str(), Vector3f(x + 0.8f, 0.0f, 0.0f)));
    const int32_t a = movers.back().collider->GetInstanceID(), b = walls.back().collider->GetInstanceID();
    script << "insert " << std::min(a, b) << " " << std::max(a, b) << "\n";
    pairOfListener[movers.back().listener->GetInstanceID()] = k;
    Step();
  }
  script << "order\n";
  // Every pair is reported to its mover first (the rigid body's side or the collider's, by Box2D's
  // order) and then to its wall; the pairs follow one another in bucket order.
  auto reportedOrder = [&](const char* message) {
    std::vector<int> order;
    for (const ReceivedMessage& m : ReceivedMessages())
      if (m.message == message && pairOfListener.count(m.receiverID)) order.push_back(pairOfListener[m.receiverID]);
    return order;
  };
  auto asText = [&](const std::vector<int>& order) {
    std::string text;
    for (int k : order) {
      const int32_t a = movers[k].collider->GetInstanceID(), b = walls[k].collider->GetInstanceID();
      text += (text.empty() ? "" : " ") + std::to_string(std::min(a, b)) + ":" + std::to_string(std::max(a, b));
    }
    return text;
  };
  ReceivedMessages().clear();
  Step();
  const std::vector<int> stays = reportedOrder("OnCollisionStay2D");
  ASSERT_EQ(stays.size(), static_cast<size_t>(kPairs));

  // All part at once; the exits come in the same bucket order, and the next new pair finds the table
  // shrunk.
  for (const Mover& mover : movers) MoveTo(*mover.body, mover.body->GetBody()->GetPosition().x - 5.0f, 0.0f);
  ReceivedMessages().clear();
  Step();
  const std::vector<int> exits = reportedOrder("OnCollisionExit2D");
  for (int k = 0; k < kPairs; ++k) {
    const int32_t a = movers[k].collider->GetInstanceID(), b = walls[k].collider->GetInstanceID();
    script << "erase " << std::min(a, b) << " " << std::max(a, b) << "\n";
  }
  // Five pairs touch again, one step each.
  for (int k = 0; k < 5; ++k) {
    MoveTo(*movers[k * 7].body, 10.0f * static_cast<float>(k * 7), 0.0f);
    const int32_t a = movers[k * 7].collider->GetInstanceID(), b = walls[k * 7].collider->GetInstanceID();
    script << "insert " << std::min(a, b) << " " << std::max(a, b) << "\n";
    Step();
  }
  script << "order\n";
  ReceivedMessages().clear();
  Step();
  const std::vector<int> again = reportedOrder("OnCollisionStay2D");
  EXPECT_EQ(Listener().GetPairs().BucketCount(), 32u);

  const std::vector<std::string> peer = physics2d_test::RunPeer("Physics2D/pair_table.py", script.str());
  ASSERT_EQ(peer.size(), 2u);
  EXPECT_EQ(asText(stays), peer[0]);
  EXPECT_EQ(asText(exits), peer[0]);
  EXPECT_EQ(asText(again), peer[1]);
}

}  // namespace
