// The 3D physics natives through the engine assembly's wrappers, the way compiled scripts call them: the
// ray queries with their hit records, the rigid body's velocities, pose and forces, the collider's
// enabling, attached rigid body and material instance, the dead receivers' exception, the camera's pick,
// and the managed record a 3D collision message carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "OrvexEngine.h"
#include "Physics/PhysicsTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Foundation/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PhysicsScriptingClasses.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "TravikApi.h"
#include "mscorlib.h"

using namespace engine_api_test;

namespace {

// Passed as the length of a cast that must have no limit.
constexpr float kEndless = std::numeric_limits<float>::infinity();

// The fixture keeps physics running for the length of one test. Tests create native objects with
// Make and Add, call the engine assembly's functions on handles from W, and check both what a
// script would see and the state of the native object. The physics module interface is not part of
// the fixture; the test that needs it initialises and cleans it up itself.
class PhysicsBindingTest : public ::testing::Test {
 protected:
  // Runs while the physics members are still alive, since members are destroyed only after
  // TearDown returns. Objects go in reverse order of making, so a child is destroyed before its
  // parent.
  void TearDown() override {
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it) DestroyObjectImmediate(*it, true);
  }
  // The position is local and is set after the parent, so a child is placed relative to it: a part
  // at (0, 0, 0) under a root at z = 5 stands at z = 5. The object is activated only once it is in
  // place, and components are added to the active object.
  GameObject& Make(const char* name, const Vector3f& position, Transform* parent = nullptr) {
    GameObject* object = CreateGameObject(name);
    m_Made.push_back(object);
    if (parent != nullptr) object->GetTransform()->SetParent(parent, false);
    object->GetTransform()->SetLocalPosition(position);
    object->Activate();
    return *object;
  }
  // The class ID comes from T itself, so the component created and the type it is cast to cannot
  // disagree.
  template <class T>
  T& Add(GameObject& object) {
    return *static_cast<T*>(AddComponent(object, T::kStaticClassID, nullptr, nullptr));
  }
  // The caller picks a handle type that fits the object, as the cast is unchecked. The same live
  // object gives the same handle each time, so the tests can compare handles by pointer.
  template <class T>
  static T* W(Object* object) {
    return reinterpret_cast<T*>(GetScriptingWrapperForObject(object));
  }

  // The order of these members matters: C++ constructs them from top to bottom and destroys them
  // from bottom to top. Physics therefore starts after the scripting manager, the message table
  // and the job system, and ends before them.
  ScopedScriptingManager m_Scripting;
  physics_test::ScopedPhysicsMessageTable m_Messages;
  physics_test::ScopedJobSystem m_Jobs{0};
  physics_test::ScopedPhysics m_Physics;
  // Holds the game objects TearDown destroys. A test that destroys one earlier has to remove it
  // from this list first or right after, so that it is not destroyed twice.
  std::vector<GameObject*> m_Made;
};

TEST_F(PhysicsBindingTest, RaycastReturnsTheCollidersWrapperAlongTheUnitDirection) {
  BoxCollider& box = Add<BoxCollider>(Make("wall", Vector3f(0.0f, 0.0f, 5.0f)));
  OrvexEngine_RaycastHit_t hit{};
  hit.m_Distance = -3.0f;
  struct Case {
    OrvexEngine_Vector3_t direction;
    bool hits;
  };
  // A short direction is still a direction; 1e-5 and less is none.
  const Case cases[] = {{{0, 0, 2}, true}, {{0, 0, 2e-5f}, true}, {{0, 0, 1e-5f}, false}, {{0, 0, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.direction.z);
    // The slot is filled before each cast, so that a null found after a miss proves the cast
    // cleared it.
    hit.m_Collider = reinterpret_cast<OrvexEngine_Collider_o*>(W<OrvexEngine_Collider_o>(&box));
    const bool found = OrvexEngine_Physics_Raycast(nullptr, {0, 0, 0}, c.direction, &hit, kEndless, -1, 0, nullptr);
    EXPECT_EQ(found, c.hits);
    if (c.hits) {
      EXPECT_EQ(W<OrvexEngine_Collider_o>(&box), OrvexEngine_RaycastHit_get_collider(&hit, nullptr));
      // The box at z = 5 has its near face at 4.5. The distance is 4.5 for a direction of length 2
      // and for one of length 2e-5, so it is measured in world units and not in multiples of the
      // direction given.
      EXPECT_FLOAT_EQ(4.5f, OrvexEngine_RaycastHit_get_distance(&hit, nullptr));
      EXPECT_FLOAT_EQ(4.5f, OrvexEngine_RaycastHit_get_point(&hit, nullptr).z);
      EXPECT_EQ(-1.0f, OrvexEngine_RaycastHit_get_normal(&hit, nullptr).z);
      EXPECT_EQ(0xFFFFFFFFu, hit.m_FaceID);
    } else {
      // The collider slot is cleared; nothing else is touched.
      EXPECT_EQ(nullptr, hit.m_Collider);
      EXPECT_FLOAT_EQ(4.5f, hit.m_Distance);
    }
  }
  // Missing: false, and the record keeps its values but for the collider.
  hit.m_Distance = -3.0f;
  // This direction is valid but meets nothing, so the miss comes from the query itself and not
  // from the check on the direction's length. The marker -3 shows that the distance is not
  // written.
  EXPECT_FALSE(OrvexEngine_Physics_Raycast(nullptr, {0, 0, 0}, {0, 1, 0}, &hit, kEndless, -1, 0, nullptr));
  EXPECT_EQ(-3.0f, hit.m_Distance);
  EXPECT_EQ(nullptr, hit.m_Collider);
}

TEST_F(PhysicsBindingTest, RaycastAllGivesEveryHitWithItsWrapperAndAnEmptyArrayForNoDirection) {
  SphereCollider& first = Add<SphereCollider>(Make("first", Vector3f(0.0f, 0.0f, 3.0f)));
  SphereCollider& second = Add<SphereCollider>(Make("second", Vector3f(0.0f, 0.0f, 6.0f)));
  // The direction has length 3, yet the distances below are 3 - 0.5 = 2.5 and 6 - 0.5 = 5.5,
  // because it is brought to unit length before the query.
  TravikArray* hits = OrvexEngine_Physics_RaycastAll(nullptr, {0, 0, 0}, {0, 0, 3}, kEndless, -1, 0, nullptr);
  ASSERT_NE(nullptr, hits);
  ASSERT_EQ(2u, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(hits)));
  auto* elements = static_cast<OrvexEngine_RaycastHit_t*>(
      ScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(hits), 0, sizeof(OrvexEngine_RaycastHit_t)));
  // No order is assumed among the hits: the colliders are searched for in the array, and each
  // distance is matched to the collider of its own record.
  std::vector<OrvexEngine_Collider_o*> colliders = {elements[0].m_Collider, elements[1].m_Collider};
  EXPECT_NE(colliders.end(), std::find(colliders.begin(), colliders.end(), W<OrvexEngine_Collider_o>(&first)));
  EXPECT_NE(colliders.end(), std::find(colliders.begin(), colliders.end(), W<OrvexEngine_Collider_o>(&second)));
  for (int i = 0; i < 2; ++i) {
    const bool isFirst = elements[i].m_Collider == W<OrvexEngine_Collider_o>(&first);
    EXPECT_FLOAT_EQ(isFirst ? 2.5f : 5.5f, elements[i].m_Distance);
  }
  // The array must have exactly the class of a one-dimensional RaycastHit array, since managed
  // code takes the element type and layout from it.
  EXPECT_EQ(travik_array_class_get(Class("OrvexEngine", "RaycastHit"), 1),
            ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(hits)));
  // A zero direction and one of length 1e-6 both count as no direction. The query answers with an
  // empty array and never with null, just as it does for a valid ray that hits nothing.
  for (OrvexEngine_Vector3_t none : {OrvexEngine_Vector3_t{0, 0, 0}, OrvexEngine_Vector3_t{1e-6f, 0, 0}}) {
    hits = OrvexEngine_Physics_RaycastAll(nullptr, {0, 0, 0}, none, kEndless, -1, 0, nullptr);
    ASSERT_NE(nullptr, hits);
    EXPECT_EQ(0u, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(hits)));
  }
  hits = OrvexEngine_Physics_RaycastAll(nullptr, {0, 0, 0}, {0, 1, 0}, kEndless, -1, 0, nullptr);
  ASSERT_NE(nullptr, hits);
  EXPECT_EQ(0u, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(hits)));
}

// The ray overloads' defaults: an endless ray, every layer but layer 2, the global trigger choice (which
// reports triggers here). Nearest first along +z: a box on layer 2, a trigger, a box on layer 1.
TEST_F(PhysicsBindingTest, TheRayOverloadsPassTheirDefaultsAndTheirArgumentsUnchanged) {
  // The near faces lie at z = 2.5, 5.5 and 8.5. Each object differs from the others in its layer
  // or its trigger flag, so the collider a cast returns tells which mask, trigger choice and
  // length reached the query.
  GameObject& ignoredObject = Make("ignored", Vector3f(0.0f, 0.0f, 3.0f));
  ignoredObject.SetLayer(2);
  BoxCollider& ignored = Add<BoxCollider>(ignoredObject);
  BoxCollider& trigger = Add<BoxCollider>(Make("trigger", Vector3f(0.0f, 0.0f, 6.0f)));
  trigger.SetIsTrigger(true);
  GameObject& solidObject = Make("solid", Vector3f(0.0f, 0.0f, 9.0f));
  solidObject.SetLayer(1);
  BoxCollider& solid = Add<BoxCollider>(solidObject);
  // Far beyond any finite distance a script would pass, along +x.
  BoxCollider& far = Add<BoxCollider>(Make("far", Vector3f(1.0e6f, 0.0f, 0.0f)));
  const OrvexEngine_Ray_t ahead{{0, 0, 0}, {0, 0, 1}};
  const OrvexEngine_Ray_t aside{{0, 0, 0}, {1, 0, 0}};
  using Cast = bool (*)(const OrvexEngine_Ray_t&, OrvexEngine_RaycastHit_t*);
  // Holds one overload with its arguments fixed and the collider it must report; null stands for a
  // miss.
  struct Case {
    const char* name;
    Cast cast;
    Collider* expected;
  };
  // The lengths 5.4 and 5.6 lie on either side of the trigger's face at 5.5. The mask -5 has each
  // bit set but bit 2, as ~(1 << 2) is -5, so it equals the default of leaving out layer 2. A last
  // argument of 1 skips triggers and 2 reports them.
  const Case cases[] = {
      {"ray", [](const OrvexEngine_Ray_t& r, OrvexEngine_RaycastHit_t* h) { return OrvexEngine_Physics_Raycast_Ray(nullptr, r, h, nullptr); },
       &trigger},
      {"ray, distance short of the trigger",
       [](const OrvexEngine_Ray_t& r, OrvexEngine_RaycastHit_t* h) {
         // This miss also tests the mask: the box on layer 2 has its face at 2.5, well within 5.4,
         // and would be found if the default included its layer.
         return OrvexEngine_Physics_Raycast_RayDistance(nullptr, r, h, 5.4f, nullptr);
       },
       nullptr},
      {"ray, distance", [](const OrvexEngine_Ray_t& r, OrvexEngine_RaycastHit_t* h) {
         return OrvexEngine_Physics_Raycast_RayDistance(nullptr, r, h, 5.6f, nullptr);
       },
       &trigger},
      {"ray, every layer", [](const OrvexEngine_Ray_t& r, OrvexEngine_RaycastHit_t* h) {
         return OrvexEngine_Physics_Raycast_RayMask(nullptr, r, h, 100.0f, -1, nullptr);
       },
       &ignored},
      {"ray, layer 1", [](const OrvexEngine_Ray_t& r, OrvexEngine_RaycastHit_t* h) {
         // The mask 1 << 1 has only the bit of layer 1, so the ray passes the two nearer boxes and
         // reaches the solid one.
         return OrvexEngine_Physics_Raycast_RayMask(nullptr, r, h, 100.0f, 1 << 1, nullptr);
       },
       &solid},
      {"ray, no triggers", [](const OrvexEngine_Ray_t& r, OrvexEngine_RaycastHit_t* h) {
         return OrvexEngine_Physics_Raycast_RayTriggers(nullptr, r, h, 100.0f, -5, 1, nullptr);
       },
       &solid},
      {"ray, triggers always", [](const OrvexEngine_Ray_t& r, OrvexEngine_RaycastHit_t* h) {
         return OrvexEngine_Physics_Raycast_RayTriggers(nullptr, r, h, 100.0f, -5, 2, nullptr);
       },
       &trigger},
      {"vectors, no triggers", [](const OrvexEngine_Ray_t& r, OrvexEngine_RaycastHit_t* h) {
         return OrvexEngine_Physics_Raycast(nullptr, r.m_Origin, r.m_Direction, h, 100.0f, -5, 1, nullptr);
       },
       &solid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case starts with a null collider, so the collider of an earlier hit
    // cannot pass for this one's.
    OrvexEngine_RaycastHit_t hit{};
    EXPECT_EQ(c.expected != nullptr, c.cast(ahead, &hit));
    EXPECT_EQ(c.expected != nullptr ? W<OrvexEngine_Collider_o>(c.expected) : nullptr, hit.m_Collider);
  }
  OrvexEngine_RaycastHit_t hit{};
  ASSERT_TRUE(OrvexEngine_Physics_Raycast_Ray(nullptr, aside, &hit, nullptr)) << "the default ray is endless";
  EXPECT_EQ(W<OrvexEngine_Collider_o>(&far), hit.m_Collider);
  // Near one million, neighbouring floats are 0.0625 apart, so the half unit taken off for the
  // box's near face is still exact.
  EXPECT_FLOAT_EQ(1.0e6f - 0.5f, hit.m_Distance);
  const OrvexEngine_Ray_t none{{0, 0, 0}, {0, 0, 0}};
  // Filled with a real collider first, so that the null below shows the ray form clears the slot
  // for a missing direction, as the vector form does.
  hit.m_Collider = W<OrvexEngine_Collider_o>(&far);
  EXPECT_FALSE(OrvexEngine_Physics_Raycast_Ray(nullptr, none, &hit, nullptr));
  EXPECT_EQ(nullptr, hit.m_Collider);

  // The ray forms of the all-hits query: the same defaults, the same arguments.
  struct AllCase {
    const char* name;
    TravikArray* hits;
    std::vector<Collider*> expected;
  };
  // The queries run while this table is built, before the loop starts. In the short case, 5.6
  // reaches the trigger at 5.5 but not the solid box at 8.5, and the mask -5 removes the box on
  // layer 2.
  const AllCase allCases[] = {
      {"ray, every layer", OrvexEngine_Physics_RaycastAll_RayMask(nullptr, ahead, 100.0f, -1, nullptr),
       {&ignored, &trigger, &solid}},
      {"ray, short", OrvexEngine_Physics_RaycastAll_RayMask(nullptr, ahead, 5.6f, -5, nullptr), {&trigger}},
      {"ray, no triggers", OrvexEngine_Physics_RaycastAll_RayTriggers(nullptr, ahead, 100.0f, -1, 1, nullptr),
       {&ignored, &solid}},
      {"ray, no direction", OrvexEngine_Physics_RaycastAll_RayMask(nullptr, none, 100.0f, -1, nullptr), {}},
  };
  for (const AllCase& c : allCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(nullptr, c.hits);
    const size_t count = ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(c.hits));
    // With equal counts and different colliders in each expected list, finding each expected one
    // below means there are no others. The order of the hits is left open.
    ASSERT_EQ(c.expected.size(), count);
    std::vector<OrvexEngine_Collider_o*> found;
    for (size_t i = 0; i < count; ++i)
      found.push_back(static_cast<OrvexEngine_RaycastHit_t*>(ScriptingArrayElementAddress(
                          reinterpret_cast<ScriptingArrayPtr>(c.hits), i, sizeof(OrvexEngine_RaycastHit_t)))
                          ->m_Collider);
    for (Collider* expected : c.expected)
      EXPECT_NE(found.end(), std::find(found.begin(), found.end(), W<OrvexEngine_Collider_o>(expected)));
  }
}

// Rays onto a turned box standing over a floor, cast the way a script casts them, against a numpy model
// of the same boxes: which is hit, the point, the normal and the distance.
TEST_F(PhysicsBindingTest, RaysOntoABoxOverAFloorMatchAnIndependentModel) {
  const Vector3f boxCentre(0.3f, 1.2f, 5.0f), boxSize(2.0f, 1.0f, 1.5f);
  // The four numbers are close to a unit quaternion but not quite one, as their squares add up to
  // 0.9905. They are normalised, and that same value goes to both the transform and the model.
  const Quaternionf turn = NormalizeSafe(Quaternionf(0.08f, 0.25f, 0.0f, 0.96f));
  // The floor's top is at y = -0.5 + 0.5 = 0 and it reaches 20 units from the centre in x and z,
  // so a ray that slopes down gently can still pass over its edge and miss.
  const Vector3f floorCentre(0.0f, -0.5f, 0.0f), floorSize(40.0f, 1.0f, 40.0f);
  GameObject& boxObject = Make("box", boxCentre);
  boxObject.GetTransform()->SetRotation(turn);
  BoxCollider& box = Add<BoxCollider>(boxObject);
  box.SetSize(boxSize);
  BoxCollider& floor = Add<BoxCollider>(Make("floor", floorCentre));
  floor.SetSize(floorSize);

  // A fixed seed gives a repeatable sequence. The unsigned multiplication wraps around, which is
  // well defined. Dropping the low 8 bits leaves 24, which a float holds exactly, and dividing by
  // 2^24 = 16777216 gives a value from 0 up to but not including 1.
  uint32_t seed = 12345u;
  auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  // Keeps each ray with its result, because the model's answers arrive only after all the casts
  // are done.
  struct Cast {
    OrvexEngine_Ray_t ray;
    bool found;
    OrvexEngine_RaycastHit_t hit;
  };
  std::vector<Cast> casts;
  std::ostringstream command;
  command << build_paths::kPython << " -B '" << build_paths::kRayBoxModel << "'";
  // Nine significant digits are enough to read back the same float, so the model works on the very
  // numbers that were cast. The precision stays set on the stream, which is why the quaternion,
  // written without this helper, must come after the first call.
  auto put = [&](const Vector3f& v) { command << ' ' << std::setprecision(9) << v.x << ' ' << v.y << ' ' << v.z; };
  put(boxCentre);
  // The model takes half extents, while the colliders are given full sizes.
  put(boxSize * 0.5f);
  command << ' ' << turn.x << ' ' << turn.y << ' ' << turn.z << ' ' << turn.w;
  put(floorCentre);
  put(floorSize * 0.5f);
  for (int i = 0; i < 64; ++i) {
    // The origins lie in front of the box at z = -5, between y = 2 and 6. The aims spread around
    // the box centre, 2.5 either way in x and 2 in z, with y from -1 to 2, so some rays meet the
    // box and others pass it and go down to the floor.
    const Vector3f origin(next() * 6.0f - 3.0f, next() * 4.0f + 2.0f, -5.0f);
    const Vector3f aim(boxCentre.x + next() * 5.0f - 2.5f, next() * 3.0f - 1.0f, boxCentre.z + next() * 4.0f - 2.0f);
    // The direction is left at its full length. The cast has no limit, so the ray goes on past the
    // aim point and the distance is still in world units.
    const Vector3f direction = aim - origin;
    Cast cast{};
    cast.ray = {{origin.x, origin.y, origin.z}, {direction.x, direction.y, direction.z}};
    cast.found = OrvexEngine_Physics_Raycast_Ray(nullptr, cast.ray, &cast.hit, nullptr);
    casts.push_back(cast);
    put(origin);
    put(direction);
  }
  // The model's error output joins its normal output, so a failure message printed by the
  // assertions below contains the reason.
  command << " 2>&1";
  FILE* pipe = popen(command.str().c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  // The pipe is read to its end before it is closed, so the model is never blocked on a full pipe.
  // The close waits for the process and returns its exit status, which must be zero before the
  // output is read as results.
  ASSERT_EQ(0, pclose(pipe)) << output;
  std::istringstream lines(output);
  int boxHits = 0, floorHits = 0;
  for (size_t i = 0; i < casts.size(); ++i) {
    SCOPED_TRACE(i);
    std::string name;
    // The model writes one entry for each ray, in the order they were cast: a name, followed for a
    // hit by seven numbers. A miss has only the name, so nothing more may be read for it.
    ASSERT_TRUE(static_cast<bool>(lines >> name)) << output;
    const Cast& c = casts[i];
    if (name == "miss") {
      EXPECT_FALSE(c.found);
      continue;
    }
    float point[3], normal[3], distance;
    lines >> point[0] >> point[1] >> point[2] >> normal[0] >> normal[1] >> normal[2] >> distance;
    // Stops the test here if the cast missed where the model found a hit, since the record would
    // hold nothing worth comparing.
    ASSERT_TRUE(c.found);
    BoxCollider* expected = name == "box" ? &box : &floor;
    (name == "box" ? boxHits : floorHits)++;
    EXPECT_EQ(W<OrvexEngine_Collider_o>(expected), c.hit.m_Collider);
    EXPECT_NEAR(point[0], c.hit.m_Point.x, 1e-5f);
    EXPECT_NEAR(point[1], c.hit.m_Point.y, 1e-5f);
    EXPECT_NEAR(point[2], c.hit.m_Point.z, 1e-5f);
    EXPECT_NEAR(normal[0], c.hit.m_Normal.x, 1e-5f);
    EXPECT_NEAR(normal[1], c.hit.m_Normal.y, 1e-5f);
    EXPECT_NEAR(normal[2], c.hit.m_Normal.z, 1e-5f);
    EXPECT_NEAR(distance, c.hit.m_Distance, 1e-5f);
  }
  // The rays were aimed so that both boxes take a share.
  EXPECT_GT(boxHits, 8);
  EXPECT_GT(floorHits, 8);
}

// Each force overload against the two-argument form: the same velocity after one step for the continuous
// forms, the exact change for an impulse (J / m) and a velocity change.
TEST_F(PhysicsBindingTest, TheForceOverloadsPassTheSameVectorAndMode) {
  GameObject& object = Make("pushed", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody& body = Add<Rigidbody>(object);
  Add<SphereCollider>(object);
  // Without gravity the velocity after a step comes from the push alone, and the case with a zero
  // force can expect exact zeros.
  body.SetUseGravity(false);
  // A mass other than 1 tells an impulse from a velocity change: (1, 2, 3) as an impulse gives
  // (0.5, 1, 1.5), and as a velocity change it gives (1, 2, 3).
  body.SetMass(2.0f);
  auto* self = W<OrvexEngine_Rigidbody_o>(&body);
  using Push = void (*)(OrvexEngine_Rigidbody_o*);
  // Both velocities are cleared first, so a case does not inherit the motion of the one before. A
  // continuous force shows only after a simulation step, while an impulse or a velocity change can
  // be read at once, so the caller says which is needed.
  auto velocityAfter = [&](Push push, bool step) {
    body.SetVelocity(Vector3f(0, 0, 0));
    body.SetAngularVelocity(Vector3f(0, 0, 0));
    push(self);
    if (step) m_Physics.manager->FixedUpdate();
    return std::make_pair(body.GetVelocity(), body.GetAngularVelocity());
  };
  // The full form with mode 0 is measured, not calculated, so the comparison does not depend on
  // the length of the step or on any damping.
  const auto reference = velocityAfter([](OrvexEngine_Rigidbody_o* b) { OrvexEngine_Rigidbody_AddForce(b, {1, 2, 3}, 0, nullptr); }, true);
  // Without this check, overloads that did nothing would match a reference that did nothing.
  ASSERT_GT(reference.first.z, 0.0f);
  struct Case {
    const char* name;
    Push push;
    bool step;
    Vector3f velocity, angular;
  };
  // The modes passed are 0 for a force, 1 for an impulse and 2 for a velocity change. The three
  // components of the force differ from one another, so an overload that swapped two of them would
  // fail.
  const Case cases[] = {
      {"vector", [](OrvexEngine_Rigidbody_o* b) { OrvexEngine_Rigidbody_AddForce_Continuous(b, {1, 2, 3}, nullptr); }, true,
       reference.first, Vector3f(0, 0, 0)},
      {"floats", [](OrvexEngine_Rigidbody_o* b) { OrvexEngine_Rigidbody_AddForce_Floats(b, 1, 2, 3, nullptr); }, true,
       reference.first, Vector3f(0, 0, 0)},
      {"floats, force", [](OrvexEngine_Rigidbody_o* b) { OrvexEngine_Rigidbody_AddForce_FloatsMode(b, 1, 2, 3, 0, nullptr); },
       true, reference.first, Vector3f(0, 0, 0)},
      {"floats, impulse", [](OrvexEngine_Rigidbody_o* b) { OrvexEngine_Rigidbody_AddForce_FloatsMode(b, 1, 2, 3, 1, nullptr); },
       false, Vector3f(0.5f, 1.0f, 1.5f), Vector3f(0, 0, 0)},
      {"floats, velocity change",
       [](OrvexEngine_Rigidbody_o* b) { OrvexEngine_Rigidbody_AddForce_FloatsMode(b, 1, 2, 3, 2, nullptr); }, false,
       Vector3f(1, 2, 3), Vector3f(0, 0, 0)},
      {"torque floats, velocity change",
       [](OrvexEngine_Rigidbody_o* b) { OrvexEngine_Rigidbody_AddTorque_Floats(b, 0, 0.5f, 0, 2, nullptr); }, false,
       Vector3f(0, 0, 0), Vector3f(0, 0.5f, 0)},
      {"zero floats", [](OrvexEngine_Rigidbody_o* b) { OrvexEngine_Rigidbody_AddForce_Floats(b, 0, 0, 0, nullptr); }, true,
       Vector3f(0, 0, 0), Vector3f(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto after = velocityAfter(c.push, c.step);
    EXPECT_EQ(Floats({c.velocity.x, c.velocity.y, c.velocity.z}), Floats({after.first.x, after.first.y, after.first.z}));
    EXPECT_EQ(Floats({c.angular.x, c.angular.y, c.angular.z}), Floats({after.second.x, after.second.y, after.second.z}));
  }
}

TEST_F(PhysicsBindingTest, RigidbodyMembersReachTheBody) {
  GameObject& object = Make("ball", Vector3f(1.0f, 2.0f, 3.0f));
  Rigidbody& body = Add<Rigidbody>(object);
  Add<SphereCollider>(object);
  auto* self = W<OrvexEngine_Rigidbody_o>(&body);
  // Setters are called through the handle. The checks below read some values back the same way and
  // others from the native body or its actor, so both directions of the binding are covered.
  OrvexEngine_Rigidbody_set_velocity(self, {1, 2, 3}, nullptr);
  const OrvexEngine_Vector3_t velocity = OrvexEngine_Rigidbody_get_velocity(self, nullptr);
  EXPECT_EQ(Floats({1, 2, 3}), Floats({velocity.x, velocity.y, velocity.z}));
  OrvexEngine_Rigidbody_set_angularVelocity(self, {0, 0.5f, 0}, nullptr);
  EXPECT_EQ(0.5f, OrvexEngine_Rigidbody_get_angularVelocity(self, nullptr).y);
  const OrvexEngine_Vector3_t position = OrvexEngine_Rigidbody_get_position(self, nullptr);
  EXPECT_EQ(Floats({1, 2, 3}), Floats({position.x, position.y, position.z}));
  OrvexEngine_Rigidbody_AddForce(self, {0, 0, 4}, 2, nullptr);  // a velocity change
  // The z velocity was 3, and a velocity change adds to it whatever the mass: 3 + 4 = 7, without a
  // step.
  EXPECT_FLOAT_EQ(7.0f, body.GetVelocity().z);
  OrvexEngine_Rigidbody_set_maxAngularVelocity(self, 3.0f, nullptr);
  EXPECT_EQ(3.0f, body.GetActor()->getMaxAngularVelocity());
  // Any non-zero byte is true: the byte 2 handed over as the managed side hands a boolean.
  using SetByte = void (*)(ScriptingObjectPtr, uint8_t);
  // The function is cast to a signature with a byte parameter because a C++ bool argument could
  // not carry the value 2. The detour through a plain function pointer type only serves the cast.
  reinterpret_cast<SetByte>(reinterpret_cast<void (*)()>(&Rigidbody_Set_Custom_PropIsKinematic))(
      reinterpret_cast<ScriptingObjectPtr>(self), 2);
  EXPECT_TRUE(body.GetIsKinematic());
  EXPECT_TRUE(OrvexEngine_Rigidbody_get_isKinematic(self, nullptr));
  OrvexEngine_Rigidbody_MovePosition(self, {4, 5, 6}, nullptr);
  kit3d::Pose target;
  // The body was made kinematic just above, and this step relies on it: the move is recorded as
  // the actor's kinematic target, which is read here, instead of changing the position at once.
  ASSERT_TRUE(body.GetActor()->getKinematicTarget(target));
  EXPECT_EQ(4.0f, target.p.x);
}

TEST_F(PhysicsBindingTest, ADeadReceiverRaisesTheEmptyNullReference) {
  GameObject& object = Make("gone", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody& body = Add<Rigidbody>(object);
  SphereCollider& collider = Add<SphereCollider>(object);
  // Both handles are fetched while their objects live. Afterwards they are non-null references to
  // destroyed objects, which must raise just as a null receiver does.
  auto* deadBody = W<OrvexEngine_Rigidbody_o>(&body);
  auto* deadCollider = W<OrvexEngine_Collider_o>(&collider);
  DestroyObjectImmediate(&collider, false);
  DestroyObjectImmediate(&body, false);
  // The whole text is compared. Raised adds a colon and the message when an exception has one, so
  // this equality also proves that the exception carries no message.
  const std::string kNull = "System.NullReferenceException";
  EXPECT_EQ(kNull, Raised([&] { OrvexEngine_Rigidbody_get_velocity(deadBody, nullptr); }));
  EXPECT_EQ(kNull, Raised([&] { OrvexEngine_Rigidbody_AddForce(deadBody, {1, 0, 0}, 0, nullptr); }));
  EXPECT_EQ(kNull, Raised([&] { OrvexEngine_Rigidbody_get_isKinematic(nullptr, nullptr); }));
  EXPECT_EQ(kNull, Raised([&] { OrvexEngine_Collider_get_attachedRigidbody(deadCollider, nullptr); }));
  EXPECT_EQ(kNull, Raised([&] { OrvexEngine_Collider_set_enabled(deadCollider, false, nullptr); }));
  EXPECT_EQ(kNull, Raised([&] { OrvexEngine_Collider_get_material(nullptr, nullptr); }));
}

TEST_F(PhysicsBindingTest, ColliderMembers) {
  GameObject& parent = Make("parent", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody& body = Add<Rigidbody>(parent);
  // The collider sits on a child without a body of its own, so its attached body has to be found
  // on the parent.
  GameObject& child = Make("child", Vector3f(0.0f, 1.0f, 0.0f), parent.GetTransform());
  BoxCollider& onBody = Add<BoxCollider>(child);
  BoxCollider& alone = Add<BoxCollider>(Make("alone", Vector3f(5.0f, 0.0f, 0.0f)));
  EXPECT_EQ(W<OrvexEngine_Rigidbody_o>(&body), OrvexEngine_Collider_get_attachedRigidbody(W<OrvexEngine_Collider_o>(&onBody), nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_Collider_get_attachedRigidbody(W<OrvexEngine_Collider_o>(&alone), nullptr));
  OrvexEngine_Collider_set_enabled(W<OrvexEngine_Collider_o>(&alone), false, nullptr);
  EXPECT_FALSE(alone.GetEnabled());
  // Disabling does more than set a flag: the collider gives up its physics shape, so no query can
  // meet it.
  EXPECT_EQ(nullptr, alone.GetShape());

  // The material: the collider's own instance, made once.
  auto* first = OrvexEngine_Collider_get_material(W<OrvexEngine_Collider_o>(&onBody), nullptr);
  ASSERT_NE(nullptr, first);
  auto* instance = ScriptingObjectToNative<PhysicMaterial>(reinterpret_cast<ScriptingObjectPtr>(first));
  // No material was assigned to this collider, so its instance is a copy of the default one and is
  // named after it.
  EXPECT_STREQ("Default (Instance)", instance->GetName());
  EXPECT_EQ(instance->GetInstanceID(), onBody.GetMaterial().GetInstanceID());
  // The second call returns the same handle: once the collider has its own instance it is not
  // copied again, and a script can change that material repeatedly.
  EXPECT_EQ(first, OrvexEngine_Collider_get_material(W<OrvexEngine_Collider_o>(&onBody), nullptr));
  // A shared material gives way to a copy of the collider's own.
  auto* grass = static_cast<PhysicMaterial*>(ProduceObject(kClassIDPhysicMaterial, 0, kMemBaseObject, CreationMode::Register));
  grass->Reset();
  grass->SetName("Grass");
  grass->m_Bounciness = 0.25f;
  grass->AfterLoad(0);
  BoxCollider& lawn = Add<BoxCollider>(Make("lawn", Vector3f(-5.0f, 0.0f, 0.0f)));
  lawn.SetMaterial(PPtr<PhysicMaterialReference>(grass->GetInstanceID()));
  auto* own = ScriptingObjectToNative<PhysicMaterial>(
      reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_Collider_get_material(W<OrvexEngine_Collider_o>(&lawn), nullptr)));
  EXPECT_STREQ("Grass (Instance)", own->GetName());
  EXPECT_NE(grass, own);
  EXPECT_EQ(0.25f, own->m_Bounciness);
  // Reading the material has changed the collider: it now refers to the copy, while the shared
  // material is left to its other users.
  EXPECT_EQ(own->GetInstanceID(), lawn.GetMaterial().GetInstanceID());
  // The lawn object was the last one made, so pop_back removes exactly its entry from the list.
  DestroyObjectImmediate(&lawn.GetGameObject(), true);
  m_Made.pop_back();
  // The materials are objects of their own and are not in m_Made, so TearDown would not reach
  // them.
  DestroySingleObject(own);
  DestroySingleObject(instance);
  DestroySingleObject(grass);
}

TEST_F(PhysicsBindingTest, TheCamerasPickNamesTheHitBodysGameObjectUnderItsOwnMask) {
  // The camera manager and a graphics device are in place before the camera object is created.
  CreateCameraManager();
  NullGfxDevice device;
  SetGfxDevice(&device);
  GameObject* eye = CreateGameObjectWithHideFlags("Eye", false, 0, "Transform", "Camera", nullptr);
  m_Made.push_back(eye);
  auto& camera = *static_cast<Camera*>(eye->QueryComponentByExactClassID(kClassIDCamera));
  eye->Activate();
  GameObject& root = Make("root", Vector3f(0.0f, 0.0f, 5.0f));
  Add<Rigidbody>(root).SetIsKinematic(true);
  // The sphere sits on a child of the body, so a pick that returned the collider's own object
  // would give the part, not the root.
  GameObject& part = Make("part", Vector3f(0.0f, 0.0f, 0.0f), root.GetTransform());
  Add<SphereCollider>(part);
  OrvexEngine_Ray_t ray{};
  ray.m_Direction.z = 3.0f;
  auto* self = reinterpret_cast<OrvexEngine_Camera_o*>(GetScriptingWrapperForObject(&camera));
  // The layer mask argument is 0 here, which would exclude each layer if it were used. The pick
  // still succeeds, so the mask in force is the camera's own.
  EXPECT_EQ(W<OrvexEngine_GameObject_o>(&root), OrvexEngine_Camera_INTERNAL_CALL_RaycastTry(nullptr, self, &ray, 100.0f, 0, 0, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_Camera_INTERNAL_CALL_RaycastTry(nullptr, self, &ray, 0.0f, -1, 0, nullptr));
  // The sphere's near side is at 5 - 0.5 = 4.5, beyond a length of 4. The ray's direction has
  // length 3, so a length counted in multiples of it would reach 12 and hit: the length is in
  // world units.
  EXPECT_EQ(nullptr, OrvexEngine_Camera_INTERNAL_CALL_RaycastTry(nullptr, self, &ray, 4.0f, -1, 0, nullptr));
  // The camera does not cull layer 8: the argument's mask does not matter.
  part.SetLayer(8);
  // Every bit but bit 8 is set, so only the part's layer is hidden from the pick. Setting all bits
  // again below brings the hit back.
  camera.SetCullingMask(~(1u << 8));
  EXPECT_EQ(nullptr, OrvexEngine_Camera_INTERNAL_CALL_RaycastTry(nullptr, self, &ray, 100.0f, -1, 0, nullptr));
  camera.SetCullingMask(0xFFFFFFFFu);
  EXPECT_EQ(W<OrvexEngine_GameObject_o>(&root), OrvexEngine_Camera_INTERNAL_CALL_RaycastTry(nullptr, self, &ray, 100.0f, 0, 0, nullptr));
  // The eye goes before the graphics device and the camera manager it was created under. The
  // device is a local variable, so it must be unset before the test returns.
  DestroyObjectImmediate(eye, false);
  // The entry is searched for because the root and the part were added after the eye.
  m_Made.erase(std::find(m_Made.begin(), m_Made.end(), eye));
  SetGfxDevice(nullptr);
  DestroyCameraManager();
}

// Side A receives what B is and how B moves against it; side B the reverse, its normals turned.
TEST_F(PhysicsBindingTest, TheCollisionValueDescribesTheOtherSide) {
  // GetIPhysics gives the module interface only between this call and the cleanup at the end,
  // where the last check expects null again.
  InitializePhysicsModule(nullptr);
  GameObject& a = Make("a", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody& bodyA = Add<Rigidbody>(a);
  SphereCollider& colliderA = Add<SphereCollider>(a);
  BoxCollider& colliderB = Add<BoxCollider>(Make("b", Vector3f(0.0f, -1.0f, 0.0f)));
  PhysicsContactPoint points[2];
  // The first point names both colliders. The second leaves out B's, to show that a missing
  // collider appears as ID 0 in the contact.
  points[0] = {&colliderA, &colliderB, Vector3f(0, -0.5f, 0), Vector3f(0, 1, 0)};
  points[1] = {&colliderA, nullptr, Vector3f(0.1f, -0.5f, 0), Vector3f(0, 1, 0)};
  PhysicsContactRecord record;
  record.rigidbodyA = &bodyA;
  record.colliderA = &colliderA;
  record.colliderB = &colliderB;
  record.totalImpulse = Vector3f(0, 3, 0);
  record.relativeVelocity = Vector3f(0, -2, 0);  // A's velocity less B's
  record.points = points;
  record.pointCount = 2;
  // What one receiver must be told. The numbers 0 and 1 in the last four names are contact
  // indices; own is the receiver's collider and other is the one it met.
  struct Case {
    uint8_t side;
    Object* rigidbody;
    Object* collider;
    float relativeY;
    float normalY;
    int32_t own0, other0, own1, other1;
  };
  // Side 0 belongs to A, so it is told of B: no body, B's collider, and B's velocity less A's,
  // which turns the recorded -2 into 2. Side 1 is told of A and keeps -2, but its normal changes
  // from 1 to -1 and the collider IDs of each contact change places.
  const Case cases[] = {
      {0, nullptr, &colliderB, 2.0f, 1.0f, colliderA.GetInstanceID(), colliderB.GetInstanceID(), colliderA.GetInstanceID(), 0},
      {1, &bodyA, &colliderA, -2.0f, -1.0f, colliderB.GetInstanceID(), colliderA.GetInstanceID(), 0, colliderA.GetInstanceID()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.side));
    record.receiverSide = c.side;
    auto* value = reinterpret_cast<OrvexEngine_Collision_o*>(GetIPhysics()->CreateScriptCollision(record));
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(reinterpret_cast<OrvexEngine_Rigidbody_o*>(GetScriptingWrapperForObject(c.rigidbody)),
              OrvexEngine_Collision_get_rigidbody(value, nullptr));
    EXPECT_EQ(reinterpret_cast<OrvexEngine_Collider_o*>(GetScriptingWrapperForObject(c.collider)),
              OrvexEngine_Collision_get_collider(value, nullptr));
    EXPECT_EQ(c.relativeY, OrvexEngine_Collision_get_relativeVelocity(value, nullptr).y);
    // What a handler names as the thing met: the body when there is one, else the collider.
    GameObject* met = static_cast<Component*>(c.rigidbody != nullptr ? c.rigidbody : c.collider)->GetGameObjectPtr();
    EXPECT_EQ(reinterpret_cast<OrvexEngine_Transform_o*>(GetScriptingWrapperForObject(met->GetTransform())),
              OrvexEngine_Collision_get_transform(value, nullptr));
    EXPECT_EQ(reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(met)),
              OrvexEngine_Collision_get_gameObject(value, nullptr));
    // The impulse is the same for both receivers; unlike the velocity and the normals it is not
    // turned.
    EXPECT_EQ(3.0f, OrvexEngine_Collision_get_impulse(value, nullptr).y);
    TravikArray* contacts = OrvexEngine_Collision_get_contacts(value, nullptr);
    ASSERT_EQ(2u, ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(contacts)));
    auto* element = static_cast<OrvexEngine_ContactPoint_t*>(
        ScriptingArrayElementAddress(reinterpret_cast<ScriptingArrayPtr>(contacts), 0, sizeof(OrvexEngine_ContactPoint_t)));
    EXPECT_EQ(c.normalY, OrvexEngine_ContactPoint_get_normal(&element[0], nullptr).y);
    // The second contact keeps its index and its point on both sides, as only normals and collider
    // IDs depend on the receiver.
    EXPECT_EQ(-0.5f, OrvexEngine_ContactPoint_get_point(&element[1], nullptr).y);
    EXPECT_EQ(c.own0, element[0].m_ThisColliderInstanceID);
    EXPECT_EQ(c.other0, element[0].m_OtherColliderInstanceID);
    EXPECT_EQ(c.own1, element[1].m_ThisColliderInstanceID);
    EXPECT_EQ(c.other1, element[1].m_OtherColliderInstanceID);
  }
  CleanupPhysicsModule(nullptr);
  EXPECT_EQ(nullptr, GetIPhysics());
}

// What a script's collision handler reads of the side it met: the live rigid body, else the collider.
TEST_F(PhysicsBindingTest, TheCollisionNamesTheLiveRigidbodyElseTheCollider) {
  GameObject& mover = Make("mover", Vector3f(0.0f, 0.0f, 0.0f));
  Rigidbody& body = Add<Rigidbody>(mover);
  GameObject& part = Make("part", Vector3f(0.0f, 1.0f, 0.0f), mover.GetTransform());
  BoxCollider& collider = Add<BoxCollider>(part);
  Rigidbody& gone = Add<Rigidbody>(Make("gone", Vector3f(5.0f, 0.0f, 0.0f)));
  // Fetched before the body is destroyed, so the case below has a reference that is not null but
  // whose object is gone.
  auto* deadBody = W<OrvexEngine_Rigidbody_o>(&gone);
  DestroyObjectImmediate(&gone, false);
  // The expected member is the object whose transform and game object must be named, and null
  // there means that both getters raise. The other member is the component the collision must
  // return as the thing met.
  struct Case {
    const char* name;
    OrvexEngine_Rigidbody_o* rigidbody;
    OrvexEngine_Collider_o* collider;
    GameObject* expected;
    Object* other;
  };
  const Case cases[] = {
      {"live body", W<OrvexEngine_Rigidbody_o>(&body), W<OrvexEngine_Collider_o>(&collider), &mover, &body},
      {"destroyed body", deadBody, W<OrvexEngine_Collider_o>(&collider), &part, &collider},
      {"no body", nullptr, W<OrvexEngine_Collider_o>(&collider), &part, &collider},
      {"nothing", nullptr, nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The value is filled in by hand, so the getters can be tested on pairings no simulated
    // collision has to produce.
    auto* collision = reinterpret_cast<OrvexEngine_Collision_o*>(travik_object_new(Class("OrvexEngine", "Collision")));
    OrvexEngine_Collision_ctor(collision, nullptr);
    collision->m_Rigidbody = c.rigidbody;
    collision->m_Collider = c.collider;
    collision->m_RelativeVelocity = {1.5f, -2.0f, 3.0f};
    collision->m_Impulse = {7.0f, 8.0f, 9.0f};
    // With neither body nor collider this getter returns null, while the transform and game object
    // getters, which have to go through that component, raise.
    EXPECT_EQ(W<OrvexEngine_Component_o>(c.other), OrvexEngine_Collision_get_other(collision, nullptr));
    if (c.expected != nullptr) {
      EXPECT_EQ(W<OrvexEngine_Transform_o>(c.expected->GetTransform()), OrvexEngine_Collision_get_transform(collision, nullptr));
      EXPECT_EQ(W<OrvexEngine_GameObject_o>(c.expected), OrvexEngine_Collision_get_gameObject(collision, nullptr));
    } else {
      EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_Collision_get_transform(collision, nullptr); }));
      EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_Collision_get_gameObject(collision, nullptr); }));
    }
    // Despite its name this getter returns the relative velocity. The velocity and the impulse
    // were given different numbers above so that the two cannot be confused, and the friction sum
    // below is zero whatever the fields hold.
    const OrvexEngine_Vector3_t impact = OrvexEngine_Collision_get_impactForceSum(collision, nullptr);
    EXPECT_EQ(Floats({1.5f, -2.0f, 3.0f}), Floats({impact.x, impact.y, impact.z}));
    const OrvexEngine_Vector3_t friction = OrvexEngine_Collision_get_frictionForceSum(collision, nullptr);
    EXPECT_EQ(Floats({0, 0, 0}), Floats({friction.x, friction.y, friction.z}));
  }
}

// The contacts' enumerator: each contact boxed in order, reset to the start, the current of no step refused.
TEST_F(PhysicsBindingTest, TheCollisionEnumeratesItsContacts) {
  auto* collision = reinterpret_cast<OrvexEngine_Collision_o*>(travik_object_new(Class("OrvexEngine", "Collision")));
  OrvexEngine_Collision_ctor(collision, nullptr);
  // The constructor leaves the contacts null, and an enumerator cannot be made over a null array.
  EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_Collision_GetEnumerator(collision, nullptr); }));
  TravikClass* contactClass = Class("OrvexEngine", "ContactPoint");
  collision->m_Contacts = travik_array_new(contactClass, 3);
  auto* contacts = static_cast<OrvexEngine_ContactPoint_t*>(ScriptingArrayElementAddress(
      reinterpret_cast<ScriptingArrayPtr>(collision->m_Contacts), 0, sizeof(OrvexEngine_ContactPoint_t)));
  // The x of each point is its index, so the values collected below show both that each contact
  // was visited and in which order.
  for (int i = 0; i < 3; ++i) contacts[i].m_Point = {static_cast<float>(i), 0, 0};
  auto* enumerator = OrvexEngine_Collision_GetEnumerator(collision, nullptr);
  ASSERT_NE(nullptr, enumerator);
  auto* typed = reinterpret_cast<System_Array_SimpleEnumerator_o*>(enumerator);
  // Shared by the checks for an exception and by the loop, so both use the same getter on the same
  // enumerator.
  auto current = [&] { return System_Array_SimpleEnumerator_get_Current(typed, nullptr); };
  EXPECT_EQ("System.InvalidOperationException: Enumeration has not started. Call MoveNext.", Raised(current));
  // The second pass runs only on the Reset at the end of the first, so it fails if Reset does not
  // go back to the position before the first contact.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<float> seen;
    while (System_Array_SimpleEnumerator_MoveNext(typed, nullptr)) {
      TravikObject* boxed = current();
      // Contacts are value types, so each one comes out in a box of its own class. The class is
      // checked before unboxing, because the cast of the unboxed pointer is unchecked.
      ASSERT_EQ(contactClass, travik_object_get_class(boxed));
      seen.push_back(static_cast<OrvexEngine_ContactPoint_t*>(travik_object_unbox(boxed))->m_Point.x);
    }
    EXPECT_EQ(Floats({0, 1, 2}), seen);
    // Moving on after the end stays false and does not start over. Reading the current element
    // there raises a message different from the one given before the first step.
    EXPECT_FALSE(System_Array_SimpleEnumerator_MoveNext(typed, nullptr));
    EXPECT_EQ("System.InvalidOperationException: Enumeration already finished.", Raised(current));
    System_Array_SimpleEnumerator_Reset(typed, nullptr);
  }
}

// The native side creates its collision values from this table, so each entry must be the very
// class the engine assembly provides, not merely one of the same name.
TEST_F(PhysicsBindingTest, TheClassTableHoldsTheEngineAssemblysPhysicsClasses) {
  const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
  EXPECT_EQ(Class("OrvexEngine", "Collision"), classes.collision);
  EXPECT_EQ(Class("OrvexEngine", "ContactPoint"), classes.contactPoint);
  EXPECT_EQ(Class("OrvexEngine", "ControllerColliderHit"), classes.controllerColliderHit);
  EXPECT_EQ(Class("OrvexEngine", "RaycastHit"), classes.raycastHit);
  // The tests step through managed arrays with sizeof these structs as the element size. If a
  // field were added or its type changed on one side only, the elements after the first would be
  // read from the wrong place.
  EXPECT_EQ(48, static_cast<int>(sizeof(OrvexEngine_RaycastHit_t)));
  EXPECT_EQ(32, static_cast<int>(sizeof(OrvexEngine_ContactPoint_t)));
}

}  // namespace
