// The 2D settings and material: defaults, the repairs of loaded values, the tuning they push into Box2D,
// gravity and the bodies it wakes, the layer matrix, the module's start-up and their stored layouts
// against the independent Python writer through both streamed readers and the matching reader.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

#include "Foundation/LogCapture.h"
#include "Physics2DTestSupport.h"
#include "Runtime/Foundation/Modules/ModuleCallbackRegistry.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"

using layout_test::LayoutRecorder;
using layout_test::ObjectBytes;
using layout_test::ReadObject;
using physics2d_test::WorldTest;

namespace {

TEST(Physics2DSettings, ADefaultProjectCollidesEveryLayerPairWithStockIterationsAndGravity) {
  Physics2DSettings settings(kMemPhysics2D, CreationMode::Register);
  // The fields are spoiled before Reset, so the checks below show that Reset writes them and does
  // not merely leave the constructor's values. A zero row would make layer 4 ignore every layer.
  settings.m_VelocityIterations = 1;
  settings.m_LayerCollisionMatrix[4] = 0;
  settings.Reset();
  EXPECT_EQ(settings.m_VelocityIterations, 8);
  EXPECT_EQ(settings.m_PositionIterations, 3);
  EXPECT_EQ(settings.m_Gravity, Vector2f(0.0f, -9.81f));
  ASSERT_EQ(settings.m_LayerCollisionMatrix.size(), 32u);
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b) EXPECT_FALSE(settings.GetIgnoreLayerCollision(a, b)) << a << " " << b;
}

TEST(Physics2DSettings, ConsistencyRepairsIterationsAndClampsEveryTuningValue) {
  // The pointer to member lets one loop drive float fields of different names. Every case gets a
  // fresh settings object, so a repair in one cannot hide a failure in the next.
  struct Case {
    float Physics2DSettings::*field;
    float stored;
    float repaired;
  };
  // The lower limit is 0.0001 in every case that falls short. The upper limit is 1 for
  // m_MinPenetrationForPenalty and 1000000 for the other fields tested above it. NAN must land on
  // the lower limit: left as it is, it would fail the comparison, since it equals nothing.
  const Case cases[] = {
      {&Physics2DSettings::m_MinPenetrationForPenalty, 5.0f, 1.0f},
      {&Physics2DSettings::m_MinPenetrationForPenalty, 0.0f, 0.0001f},
      {&Physics2DSettings::m_MinPenetrationForPenalty, NAN, 0.0001f},
      {&Physics2DSettings::m_TimeToSleep, 0.0f, 0.0001f},
      {&Physics2DSettings::m_TimeToSleep, 5.0f, 5.0f},
      {&Physics2DSettings::m_VelocityThreshold, 2e6f, 1000000.0f},
      {&Physics2DSettings::m_MaxLinearCorrection, -1.0f, 0.0001f},
      {&Physics2DSettings::m_MaxAngularCorrection, 3e6f, 1000000.0f},
      {&Physics2DSettings::m_MaxTranslationSpeed, 0.0f, 0.0001f},
      {&Physics2DSettings::m_MaxRotationSpeed, 2e6f, 1000000.0f},
      {&Physics2DSettings::m_BaumgarteScale, -3.0f, 0.0001f},
      {&Physics2DSettings::m_BaumgarteTimeOfImpactScale, 2e6f, 1000000.0f},
      {&Physics2DSettings::m_LinearSleepTolerance, 0.0f, 0.0001f},
      {&Physics2DSettings::m_AngularSleepTolerance, 1e7f, 1000000.0f},
  };
  for (const Case& c : cases) {
    Physics2DSettings settings(kMemPhysics2D, CreationMode::Register);
    settings.*c.field = c.stored;
    settings.CheckConsistency();
    EXPECT_EQ(settings.*c.field, c.repaired) << c.stored;
  }
  // Iteration counts have a floor of 1, so 0 and -5 both become 1, while 1 and 12 stay as stored.
  for (int stored : {0, -5, 1, 12}) {
    Physics2DSettings settings(kMemPhysics2D, CreationMode::Register);
    settings.m_VelocityIterations = stored;
    settings.m_PositionIterations = stored;
    settings.CheckConsistency();
    EXPECT_EQ(settings.m_VelocityIterations, stored < 1 ? 1 : stored);
    EXPECT_EQ(settings.m_PositionIterations, stored < 1 ? 1 : stored);
  }
}

TEST(Physics2DSettings, LayersOutsideTheMatrixAreReportedAndCountAsColliding) {
  Physics2DSettings settings(kMemPhysics2D, CreationMode::Register);
  // A set bit means that the pair collides. Clearing bit 5 of row 3 makes layer 3 ignore layer 5
  // when asked in that order.
  settings.m_LayerCollisionMatrix[3] &= ~(1u << 5);
  EXPECT_TRUE(settings.GetIgnoreLayerCollision(3, 5));
  // Row 5 is its own: the matrix is read as stored, never mirrored.
  EXPECT_FALSE(settings.GetIgnoreLayerCollision(5, 3));
  // The pairs step just outside 0 to 31 at both ends and in both arguments, because the first
  // selects one of 32 rows and the second one of 32 bits. The log capture is made anew for each
  // pair, so a message from an earlier pair cannot satisfy a later check.
  for (const auto& [a, b] : std::vector<std::pair<int, int>>{{3, 32}, {32, 3}, {-1, 0}, {0, -1}}) {
    LogCapture log;
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(a, b));
    EXPECT_TRUE(log.Contains("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31")) << a << " " << b;
  }
}

TEST_F(WorldTest, SolverTuningReachesBox2DInRadiansAndSquares) {
  Physics2DSettings settings(kMemPhysics2D, CreationMode::Register);
  settings.m_MinPenetrationForPenalty = 0.02f;
  settings.m_VelocityThreshold = 2.5f;
  settings.m_MaxLinearCorrection = 0.3f;
  settings.m_MaxAngularCorrection = 10.0f;
  settings.m_MaxTranslationSpeed = 5.0f;
  settings.m_MaxRotationSpeed = 90.0f;
  settings.m_BaumgarteScale = 0.4f;
  settings.m_BaumgarteTimeOfImpactScale = 0.5f;
  settings.m_TimeToSleep = 1.5f;
  settings.m_LinearSleepTolerance = 0.03f;
  settings.m_AngularSleepTolerance = 4.0f;
  // The tuning lands in Box2D's global variables, not in one world, so it outlasts this settings
  // object. The fixture's TearDown restores the stock values for the tests that follow.
  settings.ApplySolverTuning();
  EXPECT_EQ(b2_polygonRadius, 0.02f);
  EXPECT_EQ(b2_velocityThreshold, 2.5f);
  EXPECT_EQ(b2_maxLinearCorrection, 0.3f);
  // Angles are set in degrees and reach Box2D in radians: 10 becomes about 0.1745. The comparison
  // is exact, so a conversion that rounds differently fails here.
  EXPECT_EQ(b2_maxAngularCorrection, 10.0f * 0.017453292f);
  EXPECT_EQ(b2_maxTranslation, 5.0f);
  // Box2D tests the squared length of a step against this value and then scales by the plain
  // limit, so the two must change together: 5 goes with 25.
  EXPECT_EQ(b2_maxTranslationSquared, 25.0f);
  EXPECT_EQ(b2_maxRotation, 90.0f * 0.017453292f);
  EXPECT_EQ(b2_maxRotationSquared, b2_maxRotation * b2_maxRotation);
  EXPECT_EQ(b2_baumgarte, 0.4f);
  EXPECT_EQ(b2_toiBaumgarte, 0.5f);
  EXPECT_EQ(b2_timeToSleep, 1.5f);
  EXPECT_EQ(b2_linearSleepTolerance, 0.03f);
  EXPECT_EQ(b2_angularSleepTolerance, 4.0f * 0.017453292f);
  // Reset puts the settings' own defaults back.
  settings.Reset();
  // ApplySolverTuning is not called again before these checks, so they also prove that Reset
  // itself pushes the values into Box2D.
  EXPECT_EQ(b2_maxTranslation, 100.0f);
  EXPECT_EQ(b2_maxTranslationSquared, 10000.0f);
  EXPECT_EQ(b2_polygonRadius, 0.01f);
}

// x after one fixed step of 0.02 s of a body shot along x at 1000 m/s.
float OneStepAtMaximumSpeed(b2World& world, float maxTranslationSpeed) {
  Physics2DSettings settings(kMemPhysics2D, CreationMode::Register);
  settings.m_MaxTranslationSpeed = maxTranslationSpeed;
  settings.ApplySolverTuning();
  // Without gravity the body moves along x alone, and the whole step counts towards the limit on
  // that axis.
  world.SetGravity(b2Vec2(0.0f, 0.0f));
  b2BodyDef def;
  def.type = b2_dynamicBody;
  def.linearVelocity.Set(1000.0f, 0.0f);
  b2Body* body = world.CreateBody(&def);
  b2CircleShape circle;
  circle.m_radius = 0.5f;
  body->CreateFixture(&circle, 1.0f);
  // At 1000 m/s the body wants to move 1000 * 0.02 = 20 units in this step. Box2D shortens the
  // move when it is longer than b2_maxTranslation.
  world.Step(0.02f, 8, 3);
  // The position is read before DestroyBody, which frees the body. Removing it keeps a second call
  // on the same world from starting with two circles overlapping at the origin.
  const float x = body->GetPosition().x;
  world.DestroyBody(body);
  return x;
}

TEST_F(WorldTest, TheMaximumTranslationSpeedCapsOneStep) {
  // The limit works as a distance per step, not per second: the wanted 20 units are cut to 5,
  // whatever the length of the step. Under the limit of 100 the full 20 units remain.
  EXPECT_FLOAT_EQ(OneStepAtMaximumSpeed(World(), 5.0f), 5.0f);
  EXPECT_FLOAT_EQ(OneStepAtMaximumSpeed(World(), 100.0f), 20.0f);
}

TEST_F(WorldTest, GravityWakesOnlySleepingDynamicBodiesItPulls) {
  b2BodyDef def;
  def.type = b2_dynamicBody;
  // All three bodies are made from this one definition and start asleep, so a body found awake
  // later was woken by ApplyGravity.
  def.awake = false;
  b2Body* pulled = World().CreateBody(&def);
  def.gravityScale = 0.0f;
  b2Body* weightless = World().CreateBody(&def);
  def.type = b2_kinematicBody;
  // The scale goes back to 1 so that the kinematic body differs from the pulled one in its type
  // alone. Left at 0, it would stay asleep for the same reason as the weightless body and prove
  // nothing about its type.
  def.gravityScale = 1.0f;
  b2Body* kinematic = World().CreateBody(&def);
  Physics2DSettings settings(kMemPhysics2D, CreationMode::Register);

  // Zero gravity pulls nothing, so even the dynamic body sleeps on. This half has to come first,
  // while that body is still asleep.
  settings.m_Gravity = Vector2f(0.0f, 0.0f);
  settings.ApplyGravity();
  EXPECT_EQ(World().GetGravity().y, 0.0f);
  EXPECT_FALSE(pulled->IsAwake());

  settings.m_Gravity = Vector2f(0.0f, -5.0f);
  settings.ApplyGravity();
  EXPECT_EQ(World().GetGravity().y, -5.0f);
  // Only this body is both dynamic and given a non-zero gravity scale. The other two each miss one
  // of the conditions and must keep sleeping.
  EXPECT_TRUE(pulled->IsAwake());
  EXPECT_FALSE(weightless->IsAwake());
  EXPECT_FALSE(kinematic->IsAwake());
}

TEST_F(WorldTest, AWorldLeftWithItsBareGroundIsRebuiltWithTheSettingsGravity) {
  b2World* before = &World();
  // A world still holding a body stays.
  b2BodyDef def;
  // This body stands beside the ground body that the world already has, so the world no longer
  // counts as empty and the same pointer must come back.
  b2Body* body = World().CreateBody(&def);
  RecreatePhysics2DWorldIfEmpty();
  EXPECT_EQ(&World(), before);
  World().DestroyBody(body);
  // The default gravity stands in while no settings are loaded.
  RecreatePhysics2DWorldIfEmpty();
  // The one body left is the ground. Comparing addresses would settle nothing here, because a new
  // world may be allocated where the old one was.
  EXPECT_EQ(World().GetBodyCount(), 1);
  EXPECT_EQ(World().GetGravity().y, -9.81f);
  EXPECT_EQ(GetPhysics2DWorld()->GetGroundBody()->GetType(), b2_staticBody);
}

TEST_F(WorldTest, TheModuleFillsItsSlotAndTheWorldKnowsIt) {
  ASSERT_NE(GetIPhysics2D(), nullptr);
  // The cast gives null for any other implementation of the interface, so this checks the concrete
  // type in the slot as well as its presence.
  EXPECT_NE(dynamic_cast<Physics2DManager*>(GetIPhysics2D()), nullptr);
  EXPECT_EQ(GetPhysics2DWorld()->GetManager(), GetIPhysics2D());
}

TEST(Physics2DModule, RegistersItsStartUpAndShutDownWithTheModuleRegistry) {
  ModuleCallbackRegistry& registry = GetModuleCallbackRegistry();
  // The registry is shared by the whole process and may already hold entries. The sizes taken
  // before registering serve as the indices of the two new entries.
  const uint32_t startups = registry.startup.size(), cleanups = registry.cleanup.size();
  RegisterPhysics2DModuleCallbacks();
  ASSERT_EQ(registry.startup.size(), startups + 1);
  ASSERT_EQ(registry.cleanup.size(), cleanups + 1);
  EXPECT_EQ(registry.startup[startups], &InitializePhysics2DModule);
  EXPECT_EQ(registry.cleanup[cleanups], &CleanupPhysics2DModule);
  // Both callbacks are taken out again, so the shared registry does not carry them into later
  // tests.
  registry.startup.Unregister(&InitializePhysics2DModule);
  registry.cleanup.Unregister(&CleanupPhysics2DModule);
}

TEST(Physics2DModule, ShutDownEmptiesTheSlot) {
  // This test uses no fixture, so it has to fill the slot itself before it can show that the
  // shut-down empties it.
  InitializePhysics2DModule(nullptr);
  EXPECT_NE(GetIPhysics2D(), nullptr);
  CleanupPhysics2DModule(nullptr);
  EXPECT_EQ(GetIPhysics2D(), nullptr);
  // A second shut-down finds nothing to free.
  CleanupPhysics2DModule(nullptr);
  EXPECT_EQ(GetIPhysics2D(), nullptr);
}

TEST(Physics2DSettingsLayout, DeclaresTheVersionTwoTable) {
  Physics2DSettings settings(kMemPhysics2D, CreationMode::Register);
  LayoutRecorder recorder;
  recorder.Root(settings, "Physics2DSettings");
  // Each line holds the depth, name and type of a node, followed by its version or flags where it
  // has them. The order is that of the stored stream, so moving, renaming or retyping a field
  // fails here even when reading and writing still agree with each other.
  const std::vector<std::string> expected = {"0 Base Physics2DSettings v2 0x8000",
                                             "1 m_Gravity Vector2f",
                                             "2 x float",
                                             "2 y float",
                                             "1 m_DefaultMaterial PPtr<PhysicsMaterial2D>",
                                             "1 m_VelocityIterations int",
                                             "1 m_PositionIterations int",
                                             "1 m_VelocityThreshold float",
                                             "1 m_MaxLinearCorrection float",
                                             "1 m_MaxAngularCorrection float",
                                             "1 m_MaxTranslationSpeed float",
                                             "1 m_MaxRotationSpeed float",
                                             "1 m_MinPenetrationForPenalty float",
                                             "1 m_BaumgarteScale float",
                                             "1 m_BaumgarteTimeOfImpactScale float",
                                             "1 m_TimeToSleep float",
                                             "1 m_LinearSleepTolerance float",
                                             "1 m_AngularSleepTolerance float",
                                             "1 m_QueriesHitTriggers bool",
                                             "1 m_QueriesStartInColliders bool",
                                             "1 m_ChangeStopsCallbacks bool 0x4000",
                                             "1 m_LayerCollisionMatrix vector",
                                             "2 Array Array",
                                             "3 size int",
                                             "3 data unsigned int"};
  EXPECT_EQ(recorder.Lines(), expected);
}

// The writer's sample settings (physics2d_writer.py SAMPLE_SETTINGS).
void ExpectSampleSettings(const Physics2DSettings& s) {
  EXPECT_EQ(s.m_Gravity, Vector2f(1.5f, -4.0f));
  // Only the number of the reference is compared. The material itself is never fetched, so none
  // has to exist under that ID.
  EXPECT_EQ(s.m_DefaultMaterial.GetInstanceID(), 41);
  EXPECT_EQ(s.m_VelocityIterations, 6);
  EXPECT_EQ(s.m_PositionIterations, 2);
  // The two arrays run in parallel, and the index printed on failure names the field: 2 is
  // m_MaxAngularCorrection, still 10 in degrees because stored values are not converted.
  const float floats[] = {s.m_VelocityThreshold, s.m_MaxLinearCorrection, s.m_MaxAngularCorrection,
                          s.m_MaxTranslationSpeed, s.m_MaxRotationSpeed, s.m_MinPenetrationForPenalty,
                          s.m_BaumgarteScale, s.m_BaumgarteTimeOfImpactScale, s.m_TimeToSleep,
                          s.m_LinearSleepTolerance, s.m_AngularSleepTolerance};
  const float expected[] = {2.0f, 0.3f, 10.0f, 50.0f, 180.0f, 0.02f, 0.25f, 0.5f, 1.25f, 0.05f, 3.0f};
  for (int i = 0; i < 11; ++i) EXPECT_EQ(floats[i], expected[i]) << i;
  EXPECT_FALSE(s.m_QueriesHitTriggers);
  EXPECT_TRUE(s.m_QueriesStartInColliders);
  EXPECT_TRUE(s.m_ChangeStopsCallbacks);
  EXPECT_TRUE(s.GetIgnoreLayerCollision(3, 5));
  // Rows are not mirrored on reading, so this answer comes from bit 3 of row 5, separate from bit
  // 5 of row 3 checked just before.
  EXPECT_TRUE(s.GetIgnoreLayerCollision(5, 3));
  EXPECT_FALSE(s.GetIgnoreLayerCollision(3, 4));
}

TEST(Physics2DSettingsLayout, ReadsTheIndependentWritersStreamsInBothOrdersAndThroughTheStoredTree) {
  const layout_test::ReferenceStreams reference = physics2d_test::WriterStreams("settings");
  ASSERT_TRUE(reference.ok);
  // Each byte order is read into its own object, so values left by the first read cannot make the
  // second one pass.
  Physics2DSettings native(kMemPhysics2D, CreationMode::Register), swapped(kMemPhysics2D, CreationMode::Register);
  serialize_test::ReadOutcome outcome = ReadObject<StreamedReader>(reference.little, native, 8);
  EXPECT_FALSE(outcome.failed);
  // Ending exactly at the stream's size shows that no trailing field was skipped and nothing was
  // read beyond the data, which the value checks alone could miss.
  EXPECT_EQ(outcome.position, reference.little.size());
  ExpectSampleSettings(native);
  outcome = ReadObject<SwappedStreamedReader>(reference.big, swapped, 8);
  EXPECT_FALSE(outcome.failed);
  EXPECT_EQ(outcome.position, reference.big.size());
  ExpectSampleSettings(swapped);
  // Written back, the bytes are the writer's.
  EXPECT_EQ(ObjectBytes(native), reference.little);

  Physics2DSettings matched(kMemPhysics2D, CreationMode::Register);
  // This reader is guided by a type tree and not just by the order of the fields. The tree is
  // generated from the object's own transfer, so it describes the same layout as the bytes.
  ASSERT_TRUE(physics2d_test::ReadMatching(reference.little, matched, sizeof(Physics2DSettings)));
  ExpectSampleSettings(matched);
  // Data stored under the flag's former name loads into it.
  physics2d_test::Produced<Physics2DSettings> renamed;
  ASSERT_NE(renamed.get(), nullptr);
  // Only the name in the tree changes and the bytes stay the same. The flag is found again only if
  // the transfer still accepts the former name, so dropping that name would lose the value from
  // older data.
  ASSERT_TRUE(physics2d_test::ReadMatching(reference.little, *renamed, sizeof(Physics2DSettings),
                                           "m_ChangeStopsCallbacks", "m_DeleteStopsCallbacks"));
  EXPECT_TRUE(renamed->m_ChangeStopsCallbacks);
  // The value has every bit set but bit 3, so layer 5 ignores only layer 3. The matrix comes after
  // the renamed flag in the stream, so this also shows that the fields behind it are still read
  // from the right place.
  EXPECT_EQ(renamed->m_LayerCollisionMatrix[5], 0xFFFFFFF7u);
}

TEST(PhysicsMaterial2D, ResetsToDefaultFrictionAndClampsLoadedValues) {
  PhysicsMaterial2D material(kMemPhysics2D, CreationMode::Register);
  material.m_Friction = 3.0f;
  material.Reset();
  EXPECT_EQ(material.m_Friction, 0.4f);
  EXPECT_EQ(material.m_Bounciness, 0.0f);
  // The range is 0 to 100000 with both ends allowed, unlike the settings' floor of 0.0001, so a
  // material may have no friction at all. NAN becomes 0, and 100000 itself stays unchanged.
  const struct {
    float stored, repaired;
  } cases[] = {{-1.0f, 0.0f}, {2e5f, 100000.0f}, {NAN, 0.0f}, {0.5f, 0.5f}, {100000.0f, 100000.0f}};
  for (const auto& c : cases) {
    material.m_Friction = c.stored;
    material.m_Bounciness = c.stored;
    material.CheckConsistency();
    EXPECT_EQ(material.m_Friction, c.repaired) << c.stored;
    EXPECT_EQ(material.m_Bounciness, c.repaired) << c.stored;
  }
}

TEST(PhysicsMaterial2DLayout, ReadsTheIndependentWritersStreamsAndDeclaresItsTable) {
  PhysicsMaterial2D material(kMemPhysics2D, CreationMode::Register);
  LayoutRecorder recorder;
  recorder.Root(material, "PhysicsMaterial2D");
  // The stored names are friction and bounciness, without the prefix of the C++ members. They
  // belong to the data format, so renaming a member must not change them.
  const std::vector<std::string> expected = {"0 Base PhysicsMaterial2D 0x8000", "1 m_Name string 0x4001",
                                             "1 friction float 0x800", "1 bounciness float 0x800"};
  EXPECT_EQ(recorder.Lines(), expected);

  const layout_test::ReferenceStreams reference = physics2d_test::WriterStreams("material");
  ASSERT_TRUE(reference.ok);
  for (bool big : {false, true}) {
    // A fresh material for each byte order keeps the second pass from succeeding on values left by
    // the first.
    PhysicsMaterial2D read(kMemPhysics2D, CreationMode::Register);
    const std::vector<uint8_t>& bytes = big ? reference.big : reference.little;
    const serialize_test::ReadOutcome outcome =
        big ? ReadObject<SwappedStreamedReader>(bytes, read, 8) : ReadObject<StreamedReader>(bytes, read, 8);
    EXPECT_FALSE(outcome.failed);
    EXPECT_EQ(outcome.position, bytes.size());
    EXPECT_STREQ(read.GetName(), "ice");
    EXPECT_EQ(read.m_Friction, 0.05f);
    EXPECT_EQ(read.m_Bounciness, 0.75f);
  }
  PhysicsMaterial2D matched(kMemPhysics2D, CreationMode::Register);
  ASSERT_TRUE(physics2d_test::ReadMatching(reference.little, matched, sizeof(PhysicsMaterial2D)));
  EXPECT_EQ(matched.m_Bounciness, 0.75f);
  // Writing the object back and comparing all bytes also covers the name and friction, which are
  // not checked one by one after the matching read.
  EXPECT_EQ(ObjectBytes(matched), reference.little);
}

}  // namespace
