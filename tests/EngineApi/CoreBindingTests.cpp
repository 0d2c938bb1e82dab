// The transform, time, random, debug, application and preference natives, called through the engine
// assembly's wrappers the way compiled scripts call them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Foundation/Containers/GlobalCallbacks.h"
#include "Runtime/Foundation/Utilities/GlobalRandomState.h"
#include "Runtime/Mono/Bindings/ApplicationBindings.h"
#include "Runtime/Mono/Bindings/TimeBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/TimeManager.h"
#include "TravikApi.h"

using namespace engine_api_test;

namespace {

using V3 = OrvexEngine_Vector3_t;
using Q = OrvexEngine_Quaternion_t;

// Ordered comparisons with NaN are false, so a range check passes it or refuses it depending on
// how it is phrased; it is used below as a time scale and as a smoothing start.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Wrappers are made through the scripting manager's class table: the suite runs with a manager of the
// engine assembly, as the player does.
class TransformBindingTest : public ::testing::Test {
 protected:
  // One manager serves the whole suite. The runtime must be started first, and the assembly name
  // has to be in the list before AfterLoad works on it.
  static void SetUpTestSuite() {
    EnsureStarted();
    s_Manager = NewObjectWithLabel<MonoManager>(kMemBaseObject, __FILE__, __LINE__, kMemBaseObject, CreationMode::Register);
    s_Manager->AllocateInstanceID();
    s_Manager->m_AssemblyNames.push_back(EngineString("OrvexEngine.dll"));
    s_Manager->AfterLoad(0);
  }
  // The manager must not outlive the suite: the log forwarder test further down counts on there
  // being none.
  static void TearDownTestSuite() {
    DestroySingleObject(s_Manager);
    s_Manager = nullptr;
  }
  // Without a manager no wrapper can be made, so the test stops here and does not go on with null
  // wrappers.
  void SetUp() override { ASSERT_NE(nullptr, GetScriptingManagerPtr()); }
  // Destroys the recorded roots, and their children go with them. A test that destroys or
  // reparents an object itself has to correct m_Made, or the object would be destroyed twice or
  // left behind.
  void TearDown() override {
    for (GameObject* object : m_Made) DestroyObjectImmediate(object, false);
  }

  // Makes an object and hands back its transform. Only parentless ones are recorded for TearDown,
  // since a child is destroyed with its parent. The false passed to SetParent keeps the local
  // values, so a new child sits at its parent's origin and not at the world's.
  Transform& Make(const char* name, Transform* parent = nullptr, const char* transformClass = "Transform") {
    GameObject* object = CreateGameObjectWithHideFlags(name, true, 0, transformClass, nullptr);
    if (parent == nullptr) m_Made.push_back(object);
    Transform& transform = *object->GetTransform();
    if (parent != nullptr) transform.SetParent(parent, false);
    return transform;
  }
  // Asking again for the same transform gives the same wrapper, which is what lets the hierarchy
  // tests compare wrappers by pointer.
  static OrvexEngine_Transform_o* W(Transform& transform) {
    return reinterpret_cast<OrvexEngine_Transform_o*>(GetScriptingWrapperForObject(&transform));
  }
  static V3 Position(Transform& t) {
    V3 v{};
    OrvexEngine_Transform_INTERNAL_get_position(W(t), &v, nullptr);
    return v;
  }
  // Turns the local (0, 0, 1) into world space. The INTERNAL_CALL natives are static: the first
  // argument is null, the transform comes second, and the result is written through a pointer.
  static V3 Forward(Transform& t) {
    V3 forward{0, 0, 1}, out{};
    OrvexEngine_Transform_INTERNAL_CALL_TransformDirection(nullptr, W(t), &forward, &out, nullptr);
    return out;
  }

  // Roots in the order they were made; the detach test relies on that order when it removes an
  // entry.
  std::vector<GameObject*> m_Made;
  static inline MonoManager* s_Manager = nullptr;
};

// The tolerance is absolute and applied per component, so callers pass a wider one where the
// values are large or have been through trigonometry.
void ExpectNear(const V3& expected, const V3& actual, float tolerance = 1e-5f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST_F(TransformBindingTest, WorldAndLocalPosesGoThroughTheParent) {
  Transform& parent = Make("parent");
  Transform& child = Make("child", &parent);
  V3 parentPosition{1, 2, 3}, scale{2, 2, 2};
  OrvexEngine_Transform_INTERNAL_set_position(W(parent), &parentPosition, nullptr);
  // Scaled before the child is placed: a later change of the parent's scale would move the child
  // away from its target.
  OrvexEngine_Transform_INTERNAL_set_localScale(W(parent), &scale, nullptr);
  V3 target{5, 5, 5};
  OrvexEngine_Transform_INTERNAL_set_position(W(child), &target, nullptr);
  ExpectNear(target, Position(child));
  V3 local{};
  OrvexEngine_Transform_INTERNAL_get_localPosition(W(child), &local, nullptr);
  // The parent's offset is taken away and its scale divided out: (5, 5, 5) - (1, 2, 3) = (4, 3,
  // 2), halved to (2, 1.5, 1).
  ExpectNear({2, 1.5f, 1}, local);
  V3 point{1, 0, 0}, transformed{}, back{};
  OrvexEngine_Transform_INTERNAL_CALL_TransformPoint(nullptr, W(child), &point, &transformed, nullptr);
  // The child has no scale of its own but inherits the parent's 2, so one unit along x becomes
  // two: 5 + 2 = 7.
  ExpectNear({7, 5, 5}, transformed);
  OrvexEngine_Transform_INTERNAL_CALL_InverseTransformPoint(nullptr, W(child), &transformed, &back, nullptr);
  ExpectNear(point, back);
  OrvexEngine_Matrix4x4_t toWorld{}, toLocal{};
  OrvexEngine_Transform_INTERNAL_get_localToWorldMatrix(W(child), &toWorld, nullptr);
  OrvexEngine_Transform_INTERNAL_get_worldToLocalMatrix(W(child), &toLocal, nullptr);
  EXPECT_NEAR(toWorld.m03, 5.0f, 1e-5f);  // translation column
  // With no rotation the diagonal holds just the inherited scale, 2 here and 1/2 in the inverse
  // matrix.
  EXPECT_NEAR(toWorld.m00, 2.0f, 1e-5f);
  EXPECT_NEAR(toLocal.m00, 0.5f, 1e-5f);
}

TEST_F(TransformBindingTest, EulerAnglesAndRotationsFollowTheirRules) {
  Transform& t = Make("rotated");
  struct Case {
    V3 set, expected;
  };
  // Order 4 in degrees, each angle wrapped into [0, 360). (A quarter turn about x is the order's gimbal
  // lock, where the float arcsine leaves hundredths of a degree: x is checked off it.)
  for (const Case& c : {Case{{0, -90, 0}, {0, 270, 0}}, Case{{0, 0, -90}, {0, 0, 270}}, Case{{-45, 0, 0}, {315, 0, 0}},
                        Case{{0, 0, 450}, {0, 0, 90}}, Case{{30, 45, 60}, {30, 45, 60}}}) {
    // The transform is reused from case to case; setting the angles replaces the whole local
    // rotation, so nothing carries over.
    V3 value = c.set, out{};
    OrvexEngine_Transform_INTERNAL_set_localEulerAngles(W(t), &value, nullptr);
    OrvexEngine_Transform_INTERNAL_get_localEulerAngles(W(t), &out, nullptr);
    // The angles are stored as a rotation and worked out again on reading, hence a tolerance wider
    // than the default.
    ExpectNear(c.expected, out, 1e-3f);
  }
  // A quaternion of length zero can't be normalised; it is stored as the identity (0, 0, 0, 1),
  // exactly.
  Q zero{0, 0, 0, 0}, read{};
  OrvexEngine_Transform_INTERNAL_set_localRotation(W(t), &zero, nullptr);
  OrvexEngine_Transform_INTERNAL_get_localRotation(W(t), &read, nullptr);
  EXPECT_EQ(0.0f, read.x);
  EXPECT_EQ(0.0f, read.y);
  EXPECT_EQ(0.0f, read.z);
  EXPECT_EQ(1.0f, read.w);
  // The length is the square root of 8, about 2.828, so normalising gives 2 / 2.828 = 0.7071 for z
  // and w, the square root of one half. This leaves t turned by 90 degrees about z for the parent
  // check below.
  Q unnormalised{0, 0, 2, 2};
  OrvexEngine_Transform_INTERNAL_set_localRotation(W(t), &unnormalised, nullptr);
  OrvexEngine_Transform_INTERNAL_get_localRotation(W(t), &read, nullptr);
  EXPECT_NEAR(std::sqrt(0.5f), read.z, 1e-6f);
  EXPECT_NEAR(std::sqrt(0.5f), read.w, 1e-6f);
  // A world rotation under a rotated parent comes back as set.
  Transform& child = Make("child", &t);
  // Already of unit length: four times 0.25 is 1.
  Q world{0.5f, 0.5f, 0.5f, 0.5f}, worldRead{};
  OrvexEngine_Transform_INTERNAL_set_rotation(W(child), &world, nullptr);
  OrvexEngine_Transform_INTERNAL_get_rotation(W(child), &worldRead, nullptr);
  // A quaternion and its negative are the same rotation, so components can't be compared one by
  // one. For two unit quaternions the dot product is 1 or -1 exactly when the rotations agree.
  const float dot = world.x * worldRead.x + world.y * worldRead.y + world.z * worldRead.z + world.w * worldRead.w;
  EXPECT_NEAR(1.0f, std::fabs(dot), 1e-5f);
}

TEST_F(TransformBindingTest, LookAtTurnsTheForwardAxisTowardsTheTarget) {
  struct Case {
    const char* what;
    V3 target, up;
  };
  // The first row has length 13, so its forward axis must come out as (3/13, 4/13, 12/13). In the
  // other rows the up vector and the direction span no plane, or the up vector has no length, and
  // the forward axis must still be right.
  const Case cases[] = {
      {"ordinary", {3, 4, 12}, {0, 1, 0}},
      {"up parallel to the direction: the fallback", {0, 7, 0}, {0, 1, 0}},
      {"up parallel and opposite", {0, -2, 0}, {0, 1, 0}},
      {"zero up vector", {1, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Transform& t = Make(c.what);
    V3 target = c.target, up = c.up;
    OrvexEngine_Transform_INTERNAL_CALL_LookAt(nullptr, W(t), &target, &up, nullptr);
    // The transform stands at the origin, so the target's position is also the direction to it;
    // none of the targets is the origin, so the length is not zero.
    const float length = std::sqrt(target.x * target.x + target.y * target.y + target.z * target.z);
    // Only the forward axis is checked. The roll about it is left open, since a parallel or zero
    // up vector does not determine it.
    ExpectNear({target.x / length, target.y / length, target.z / length}, Forward(t), 1e-4f);
  }
  // A target at the transform's own position leaves the rotation as it was.
  Transform& t = Make("still");
  // The origin is where Make leaves a parentless transform, so the direction to this target has
  // length zero and the 30 degrees must survive.
  V3 angles{0, 30, 0}, same{0, 0, 0}, up{0, 1, 0}, out{};
  OrvexEngine_Transform_INTERNAL_set_localEulerAngles(W(t), &angles, nullptr);
  OrvexEngine_Transform_INTERNAL_CALL_LookAt(nullptr, W(t), &same, &up, nullptr);
  OrvexEngine_Transform_INTERNAL_get_localEulerAngles(W(t), &out, nullptr);
  ExpectNear(angles, out, 1e-3f);
}

TEST_F(TransformBindingTest, HierarchyCallsKeepTheirOrderAndRefuseCycles) {
  Transform& root = Make("root");
  Transform& a = Make("a", &root);
  Transform& b = Make("b", &root);
  Transform& c = Make("c", &root);
  EXPECT_EQ(3, OrvexEngine_Transform_get_childCount(W(root), nullptr));
  // An index past the end is clamped to the last place: a, b, c becomes b, c, a, with a at 2.
  OrvexEngine_Transform_SetSiblingIndex(W(a), 100, nullptr);
  EXPECT_EQ(2, OrvexEngine_Transform_GetSiblingIndex(W(a), nullptr));
  // Now the order is c, b, a, which the two GetChild calls confirm from the parent's side.
  OrvexEngine_Transform_SetAsFirstSibling(W(c), nullptr);
  EXPECT_EQ(0, OrvexEngine_Transform_GetSiblingIndex(W(c), nullptr));
  EXPECT_EQ(reinterpret_cast<OrvexEngine_Transform_o*>(W(c)), OrvexEngine_Transform_GetChild(W(root), 0, nullptr));
  EXPECT_EQ(W(b), OrvexEngine_Transform_GetChild(W(root), 1, nullptr));
  EXPECT_EQ(0, OrvexEngine_Transform_GetSiblingIndex(W(root), nullptr));  // a root
  // The two nearest indices outside the valid range 0 to 2: one below the first child, and the
  // child count itself.
  for (int index : {-1, 3}) {
    const std::string raised = Raised([&] { OrvexEngine_Transform_GetChild(W(root), index, nullptr); });
    EXPECT_NE(std::string::npos, raised.find("Exception: Transform child out of bounds")) << index << ": " << raised;
  }
  // Reparenting under a descendant changes nothing.
  Transform& grandchild = Make("grandchild", &a);
  // The setter refuses without raising, so the links are read back in both directions: the root
  // still has no parent and the grandchild still hangs under a.
  OrvexEngine_Transform_set_parentInternal(W(root), W(grandchild), nullptr);
  EXPECT_EQ(nullptr, OrvexEngine_Transform_get_parentInternal(W(root), nullptr));
  EXPECT_EQ(W(a), OrvexEngine_Transform_get_parentInternal(W(grandchild), nullptr));
  EXPECT_EQ(W(root), OrvexEngine_Transform_get_root(W(grandchild), nullptr));
  // The test walks up from the first transform and counts the transform itself, so root is a child
  // of root, while the reverse of the first check is false.
  EXPECT_TRUE(OrvexEngine_Transform_IsChildOf(W(grandchild), W(root), nullptr));
  EXPECT_TRUE(OrvexEngine_Transform_IsChildOf(W(root), W(root), nullptr));
  EXPECT_FALSE(OrvexEngine_Transform_IsChildOf(W(root), W(grandchild), nullptr));
  // The path search reaches inactive children.
  grandchild.GetGameObject().SetActive(false);
  EXPECT_EQ(W(grandchild), OrvexEngine_Transform_Find(W(root), ScriptingStringNew("a/grandchild"), nullptr));
  // The whole path must resolve: a exists but has no such child, and the answer is null, not a.
  EXPECT_EQ(nullptr, OrvexEngine_Transform_Find(W(root), ScriptingStringNew("a/none"), nullptr));
  // The only child stays at index 0 as the last sibling.
  OrvexEngine_Transform_SetAsLastSibling(W(grandchild), nullptr);
  EXPECT_EQ(0, OrvexEngine_Transform_GetSiblingIndex(W(grandchild), nullptr));
}

TEST_F(TransformBindingTest, DetachChildrenKeepsEachWorldPoseAndSetParentCanKeepLocalValues) {
  Transform& root = Make("root");
  // The children are made with their local position at zero under this root, so their world
  // position is (10, 0, 0) before the detach. Afterwards the same point has to be their local
  // position as well.
  V3 at{10, 0, 0};
  OrvexEngine_Transform_INTERNAL_set_position(W(root), &at, nullptr);
  std::vector<Transform*> children;
  for (const char* name : {"x", "y", "z"}) children.push_back(&Make(name, &root));
  OrvexEngine_Transform_DetachChildren(W(root), nullptr);
  EXPECT_EQ(0, OrvexEngine_Transform_get_childCount(W(root), nullptr));
  for (Transform* child : children) {
    // A detached child is a root now and no longer destroyed with its former parent, so it is
    // recorded for TearDown.
    m_Made.push_back(&child->GetGameObject());
    EXPECT_EQ(nullptr, child->GetParent());
    ExpectNear({10, 0, 0}, Position(*child));
  }
  // The false keeps the local values and lets the world position change: 10 from the parent plus
  // 10 of its own gives 20.
  OrvexEngine_Transform_SetParent(W(*children[0]), W(root), false, nullptr);
  ExpectNear({20, 0, 0}, Position(*children[0]));  // the local (10, 0, 0) kept under the parent
  // m_Made holds root, x, y, z, so the third from the end is x. It is under root again and goes
  // with it; left in the list it would be destroyed twice.
  m_Made.erase(m_Made.end() - 3);
  OrvexEngine_Transform_SetParent(W(*children[1]), nullptr, true, nullptr);  // null: stays a root
  EXPECT_EQ(nullptr, children[1]->GetParent());
}

TEST_F(TransformBindingTest, ADestroyedThisRaisesTheEmptyNullReference) {
  Transform& t = Make("doomed");
  // Taken while the transform is alive: the wrapper outlives the native object, and W(t) must not
  // be called after the destruction.
  OrvexEngine_Transform_o* wrapper = W(t);
  DestroyObjectImmediate(&t.GetGameObject(), false);
  // The doomed object was the sole entry, and TearDown must not destroy it again.
  m_Made.clear();
  V3 out{};
  // The whole text is compared, so the exception must carry its type name and no message after it.
  EXPECT_EQ("System.NullReferenceException",
            Raised([&] { OrvexEngine_Transform_INTERNAL_get_position(wrapper, &out, nullptr); }));
  EXPECT_EQ("System.NullReferenceException", Raised([&] { OrvexEngine_Transform_get_childCount(wrapper, nullptr); }));
}

TEST_F(TransformBindingTest, RectTransformVectorsIgnoreChangesInsideTheirTolerance) {
  Transform& t = Make("rect", nullptr, "RectTransform");
  auto* rect = reinterpret_cast<OrvexEngine_RectTransform_o*>(W(t));
  OrvexEngine_Vector2_t anchor{0.25f, 0.5f}, read{};
  OrvexEngine_RectTransform_INTERNAL_set_anchorMin(rect, &anchor, nullptr);
  OrvexEngine_RectTransform_INTERNAL_get_anchorMin(rect, &read, nullptr);
  EXPECT_EQ(0.25f, read.x);
  EXPECT_EQ(0.5f, read.y);
  // The shift is small but representable next to 0.25, so the exact comparison below would notice
  // if it had been stored.
  OrvexEngine_Vector2_t nearly{0.25f + 1e-5f, 0.5f};
  OrvexEngine_RectTransform_INTERNAL_set_anchorMin(rect, &nearly, nullptr);
  OrvexEngine_RectTransform_INTERNAL_get_anchorMin(rect, &read, nullptr);
  EXPECT_EQ(0.25f, read.x);  // within 8e-5: nothing stored
  OrvexEngine_Vector2_t size{100, 40}, pivot{0, 1};
  // With both anchors at the same point the anchors add nothing to the size, so the rectangle is
  // sizeDelta alone, 100 by 40, even without a parent.
  OrvexEngine_RectTransform_INTERNAL_set_anchorMax(rect, &anchor, nullptr);
  OrvexEngine_RectTransform_INTERNAL_set_sizeDelta(rect, &size, nullptr);
  OrvexEngine_RectTransform_INTERNAL_set_pivot(rect, &pivot, nullptr);
  OrvexEngine_Rect_t area{};
  OrvexEngine_RectTransform_INTERNAL_get_rect(rect, &area, nullptr);
  // The rectangle is measured from the pivot: x starts at -0 * 100 = 0 and y at -1 * 40 = -40.
  EXPECT_EQ(0.0f, area.m_XMin);
  EXPECT_EQ(-40.0f, area.m_YMin);
  EXPECT_EQ(100.0f, area.m_Width);
  EXPECT_EQ(40.0f, area.m_Height);
}

// The time natives over a time manager of their own in the manager slot.
class TimeBindingTest : public ::testing::Test {
 protected:
  // The manager is reset before it goes into the slot, so the natives do not meet it half set up.
  void SetUp() override {
    EnsureStarted();
    m_Time = static_cast<TimeManager*>(ProduceObject(kClassIDTimeManager, 0, kMemBaseObject, CreationMode::Register));
    m_Time->Reset();
    SetManagerInContext(kManagerSlotTimeManager, m_Time);
  }
  // The slot is emptied before the manager is destroyed, so the context does not point at a dead
  // object.
  void TearDown() override {
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
    DestroySingleObject(m_Time);
  }
  TimeManager* m_Time = nullptr;
};

TEST_F(TimeBindingTest, TheTimeScaleAcceptsZeroToOneHundredOnly) {
  struct Case {
    float value;
    float expected;
    bool error;
  };
  // The order of the rows matters: 2.5 is the last value accepted, and the refused ones after it
  // must leave it in place. Both ends of the range are accepted, and NaN is refused like a value
  // outside it.
  const Case cases[] = {{100.0f, 100.0f, false}, {0.0f, 0.0f, false}, {2.5f, 2.5f, false},
                        {100.5f, 2.5f, true},    {-0.1f, 2.5f, true}, {kNaN, 2.5f, true}};
  for (const Case& c : cases) {
    // A fresh capture for each case, so that an error logged for one value can't be taken for the
    // next one's.
    LogCapture log;
    OrvexEngine_Time_set_timeScale(nullptr, c.value, nullptr);
    EXPECT_EQ(c.expected, OrvexEngine_Time_get_timeScale(nullptr, nullptr)) << c.value;
    EXPECT_EQ(c.error, log.Contains("Time.timeScale is out of range. Needs to be between 0 and 100.")) << c.value;
  }
  EXPECT_EQ(m_Time->GetFrameCount(), OrvexEngine_Time_get_frameCount(nullptr, nullptr));
  // The manager's time is narrowed to float, as the native returns it, before the two are
  // compared.
  EXPECT_EQ(static_cast<float>(m_Time->GetCurTime()), OrvexEngine_Time_get_time(nullptr, nullptr));
  EXPECT_EQ(m_Time->GetDeltaTime(), OrvexEngine_Time_get_deltaTime(nullptr, nullptr));
}

// SetClock takes a plain function, which can carry no state, so the test moves the time through
// this global.
double g_TestClock = 0.0;
double TestClock() { return g_TestClock; }

// Comparing bits lets a NaN equal the same NaN and tells -0 from 0, neither of which a float
// comparison does. The NaN start and the stopped clock below need that.
uint32_t RawBits(float f) { return std::bit_cast<uint32_t>(f); }

// The short smoothing forms read the frame delta the time manager gives: over frames whose deltas are
// the start-up step, the scaled step after a pause, a clock step, a scaled clock step and none at all
// (the stopped clock, which divides by zero on a snap), they give the bits of the full forms called
// with that delta and no speed limit.
TEST_F(TimeBindingTest, TheShortSmoothingFormsStepByTheFrameDelta) {
  // An infinite maximum speed is how the full forms are told not to limit the step.
  const float kInf = std::numeric_limits<float>::infinity();
  m_Time->SetClock(&TestClock);
  g_TestClock = 10.0;
  struct Frame {
    const char* name;
    double clockStep;  // < 0: the time is reset to a stopped clock instead
    float timeScale;
  };
  const Frame frames[] = {{"start-up", 0.0, 1.0f},
                          {"after the start", 0.0, 0.5f},
                          {"clock step", 0.0375, 1.0f},
                          {"scaled", 0.05, 0.5f},
                          {"stopped", -1.0, 1.0f}};
  struct Damp {
    float current, target, velocity, smoothTime;
  };
  // Among the rows are a value already at its target, a start velocity away from the target, a
  // smoothing time of zero and a NaN start. The pairs 10 to 350 and -170 to 170 matter to the
  // angle form: both are 20 degrees apart the short way, across the wrap.
  const Damp damps[] = {{0, 10, 0, 0.3f},  {5, 5, 0, 0.3f},     {10, 0, -1, 1},     {0, 10, 3, 0},
                        {3, -4, 100, 0.05f}, {10, 350, 0, 0.2f}, {-170, 170, 5, 0.4f}, {kNaN, 1, 0, 0.3f}};
  m_Time->ResetTime(true);
  std::vector<float> deltas;
  for (const Frame& frame : frames) {
    SCOPED_TRACE(frame.name);
    // Set before the update, because the delta worked out there is already scaled by it.
    OrvexEngine_Time_set_timeScale(nullptr, frame.timeScale, nullptr);
    if (frame.clockStep < 0) {
      m_Time->ResetTime(false);
    } else {
      g_TestClock += frame.clockStep;
      m_Time->Update();
    }
    // Read once per frame and handed to the full forms; the assertion after it makes sure that
    // scripts see the same delta, without which the comparisons would mean nothing.
    const float delta = m_Time->GetDeltaTime();
    ASSERT_EQ(delta, OrvexEngine_Time_get_deltaTime(nullptr, nullptr));
    deltas.push_back(delta);
    for (const Damp& d : damps) {
      SCOPED_TRACE(::testing::Message() << d.current << " -> " << d.target);
      // The velocity is both read and written, so the two forms get a copy each; sharing one would
      // feed the first result into the second call.
      float shortVelocity = d.velocity, fullVelocity = d.velocity;
      float shortOut = OrvexEngine_Mathf_SmoothDamp_FrameDelta(nullptr, d.current, d.target, &shortVelocity, d.smoothTime, nullptr);
      float fullOut = OrvexEngine_Mathf_SmoothDamp(nullptr, d.current, d.target, &fullVelocity, d.smoothTime, kInf, delta, nullptr);
      EXPECT_EQ(RawBits(fullOut), RawBits(shortOut));
      EXPECT_EQ(RawBits(fullVelocity), RawBits(shortVelocity));
      // Both copies go back to the row's velocity before the angle forms run, or these would start
      // from the previous pair's result.
      shortVelocity = fullVelocity = d.velocity;
      shortOut = OrvexEngine_Mathf_SmoothDampAngle_FrameDelta(nullptr, d.current, d.target, &shortVelocity, d.smoothTime, nullptr);
      fullOut = OrvexEngine_Mathf_SmoothDampAngle(nullptr, d.current, d.target, &fullVelocity, d.smoothTime, kInf, delta, nullptr);
      EXPECT_EQ(RawBits(fullOut), RawBits(shortOut));
      EXPECT_EQ(RawBits(fullVelocity), RawBits(shortVelocity));
    }
  }
  // The frames did give different deltas, so the forms were not all read at one value.
  ASSERT_EQ(5u, deltas.size());
  // In turn: the start-up step of 0.02; the same step at half scale, 0.01; the clock's 0.0375 at
  // full scale; 0.05 * 0.5 = 0.025; and 0 for the stopped clock.
  EXPECT_EQ(0.02f, deltas[0]);
  EXPECT_FLOAT_EQ(0.01f, deltas[1]);
  EXPECT_FLOAT_EQ(0.0375f, deltas[2]);
  EXPECT_FLOAT_EQ(0.025f, deltas[3]);
  EXPECT_EQ(0.0f, deltas[4]);
  // A step towards the target with the frame delta moves part of the way and leaves a velocity.
  float velocity = 0;
  // The last frame left a delta of 0, with which nothing would move; this reset brings back a step
  // greater than 0 without an update.
  m_Time->ResetTime(true);
  const float moved = OrvexEngine_Mathf_SmoothDamp_FrameDelta(nullptr, 0, 10, &velocity, 0.3f, nullptr);
  EXPECT_GT(moved, 0.0f);
  EXPECT_LT(moved, 10.0f);
  EXPECT_GT(velocity, 0.0f);
}

// Runs the Python model with the four state words as arguments and returns what it prints. If the
// pipe can't be opened, the test is marked as failed and the result is empty.
std::string RunRandomModel(const GlobalRandomState& state) {
  std::ostringstream command;
  // -B keeps Python from writing bytecode files beside the model. Error output is merged into the
  // result, so a traceback shows up in the failure message.
  command << build_paths::kPython << " -B '" << build_paths::kRandomModel << "' " << state.x << ' ' << state.y << ' '
          << state.z << ' ' << state.w << " 2>&1";
  FILE* pipe = popen(command.str().c_str(), "r");
  EXPECT_NE(nullptr, pipe);
  std::string output;
  char buffer[4096];
  size_t n;
  while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  if (pipe != nullptr) {
    // pclose waits for the script and returns its status, so a model that fails is reported here
    // with its output.
    EXPECT_EQ(0, pclose(pipe)) << output;
  }
  return output;
}

// Eight hex digits with leading zeros, as in 3f800000 for 1.0f. The text is compared with the
// model's lines, so the width and the letter case are part of the match.
std::string Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  char text[16];
  std::snprintf(text, sizeof(text), "%08x", bits);
  return text;
}

// The same sequence as the numpy model, through the wrappers, from the same state.
TEST(RandomBindingTest, DrawsMatchTheIndependentModelBitForBit) {
  EnsureStarted();
  // A reference to the process-wide state that the natives draw from; the copy after it is put
  // back at the end, so later tests do not see this sequence.
  GlobalRandomState& state = GetGlobalRandomState();
  const GlobalRandomState saved = state;
  state = {123456789u, 362436069u, 521288629u, 88675123u};
  // The model has to run before the first draw, because the draws below change the state it is
  // given.
  const std::string expected = RunRandomModel(state);
  std::ostringstream out;
  // The draws advance one shared state, so their kind, number and order must follow the model's;
  // an extra draw would shift all the lines after it.
  for (int i = 0; i < 6; ++i) out << "value " << Bits(OrvexEngine_Random_get_value(nullptr, nullptr)) << '\n';
  for (auto [lo, hi] : {std::pair{-2.0f, 5.0f}, {5.0f, -2.0f}, {3.0f, 3.0f}, {0.25f, 1e6f}})
    out << "range " << Bits(OrvexEngine_Random_Range(nullptr, lo, hi, nullptr)) << '\n';
  // Reversed ends, the full 32-bit span both ways, where the difference does not fit a signed int,
  // equal ends and a negative range.
  for (auto [lo, hi] : {std::pair{0, 10}, {10, 0}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MIN}, {5, 5}, {-7, -3}})
    out << "int " << OrvexEngine_Random_RandomRangeInt(nullptr, lo, hi, nullptr) << '\n';
  std::vector<V3> sphere(3);
  for (V3& point : sphere) OrvexEngine_Random_INTERNAL_get_insideUnitSphere(nullptr, &point, nullptr);
  char words[64];
  // Taken after the last draw, the sphere points included, so a wrong number of steps is caught
  // even where the values happen to agree.
  std::snprintf(words, sizeof(words), "state %08x %08x %08x %08x\n", state.x, state.y, state.z, state.w);
  // The sphere's cosine and sine may differ from numpy's in the last place: compared with a tolerance.
  std::istringstream model(expected);
  std::string line, exact;
  std::vector<V3> modelSphere;
  while (std::getline(model, line)) {
    // rfind with position 0 can match only at the start, so this is a prefix test. Sphere lines
    // are set aside for the tolerant comparison, and the rest is gathered for the exact one.
    if (line.rfind("sphere ", 0) == 0) {
      V3 p{};
      std::sscanf(line.c_str(), "sphere %f %f %f", &p.x, &p.y, &p.z);
      modelSphere.push_back(p);
    } else {
      exact += line + '\n';
    }
  }
  EXPECT_EQ(exact, out.str() + words);
  // Fatal, since the loop after it indexes three model points.
  ASSERT_EQ(3u, modelSphere.size()) << expected;
  for (size_t i = 0; i < 3; ++i) {
    ExpectNear(modelSphere[i], sphere[i], 2e-6f);
    // Inside the unit sphere, with a small allowance for rounding in the three squares.
    EXPECT_LE(sphere[i].x * sphere[i].x + sphere[i].y * sphere[i].y + sphere[i].z * sphere[i].z, 1.0f + 1e-6f);
  }
  state = saved;
}

TEST(RandomBindingTest, RangeEdgesHoldForEveryState) {
  EnsureStarted();
  GlobalRandomState state{1, 2, 3, 4};
  const GlobalRandomState before = state;
  // Equal ends return at once, and the state must stay as it was: a step here would shift the
  // values drawn later.
  EXPECT_EQ(5, RandomRangeInt(state, 5, 5));
  EXPECT_EQ(before.w, state.w);  // no step taken
  EXPECT_EQ(before.x, state.x);
  bool sawTen = false;
  for (int i = 0; i < 2000; ++i) {
    // With the ends reversed the first one is still the inclusive end: Range(10, 0) gives 1 to 10
    // and never 0. With ten possible values, 2000 draws are ample to meet 10.
    const int32_t value = RandomRangeInt(state, 10, 0);
    EXPECT_TRUE(value > 0 && value <= 10) << value;
    sawTen = sawTen || value == 10;
  }
  EXPECT_TRUE(sawTen);
  // Low 23 bits all ones is exactly 1; all zeros is exactly 0. With y, z and w zero the step's word
  // depends on x alone: the first x whose word ends in 23 ones.
  bool found = false;
  // The search also ends when x wraps round to 0, after the last 32-bit value, so it can't loop
  // for ever; found tells the two ends apart.
  for (uint32_t x = 1; x != 0 && !found; ++x) {
    GlobalRandomState probe{x, 0, 0, 0};
    // The step is tried on a copy, because probe must still be unstepped when RandomFloatDraw
    // takes that same step itself.
    GlobalRandomState copy = probe;
    if ((RandomStep(copy) & 0x7FFFFFu) != 0x7FFFFFu) continue;
    found = true;
    EXPECT_EQ(1.0f, RandomFloatDraw(probe)) << x;
  }
  EXPECT_TRUE(found);
  GlobalRandomState zeros{0, 0, 0, 0};
  EXPECT_EQ(0.0f, RandomFloatDraw(zeros));
  GlobalRandomState& global = GetGlobalRandomState();
  const GlobalRandomState saved = global;
  // The draw weighs both ends, so equal ends give that value to within rounding, whatever the state.
  for (const GlobalRandomState fixed : {GlobalRandomState{1, 2, 3, 4}, GlobalRandomState{0x9E3779B9u, 7, 0, 0}, saved}) {
    global = fixed;
    for (int i = 0; i < 64; ++i) EXPECT_FLOAT_EQ(-3.5f, OrvexEngine_Random_Range(nullptr, -3.5f, -3.5f, nullptr));
  }
  global = saved;
}

// The log callback is a plain function without a context argument, so what it receives is
// collected here.
std::vector<std::pair<std::string, int>> gForwarded;
// Keeps the lines this test sends and drops the rest, since the engine may log through the same
// callbacks in between. The empty message sent below is dropped as well.
void RecordLog(const char* message, const char*, int logType, bool) {
  if (std::string(message).rfind("script says", 0) == 0) gForwarded.emplace_back(message, logType);
}

TEST(DebugBindingTest, ScriptLogTypesBecomeTheirModesAndReachTheLogCallbacks) {
  EnsureStarted();
  // The values 0 to 4 have modes of their own; 7 and -1, which lie outside them, take the mode of
  // type 1.
  EXPECT_EQ(0x4100, LogModeForScriptLogType(0));
  EXPECT_EQ(0x204000, LogModeForScriptLogType(1));
  EXPECT_EQ(0x4200, LogModeForScriptLogType(2));
  EXPECT_EQ(0x4400, LogModeForScriptLogType(3));
  EXPECT_EQ(0x24000, LogModeForScriptLogType(4));
  EXPECT_EQ(0x204000, LogModeForScriptLogType(7));
  EXPECT_EQ(0x204000, LogModeForScriptLogType(-1));
  gForwarded.clear();
  // Registered just for the calls below and taken out again before the comparison, so later tests
  // do not write into the list.
  GetGlobalCallbacks().LogMessageCallbacks.Register(&RecordLog);
  {
    LogCapture log;
    for (int type : {0, 1, 2, 3, 4, 7})
      OrvexEngine_DebugLogHandler_Internal_Log(nullptr, type, ScriptingStringNew(("script says " + std::to_string(type)).c_str()),
                                               nullptr, nullptr);
    OrvexEngine_DebugLogHandler_Internal_Log(nullptr, 3, nullptr, nullptr, nullptr);  // a null message logs ""
  }
  GetGlobalCallbacks().LogMessageCallbacks.Unregister(&RecordLog);
  // The type that arrives has been through the mode and back, which is why 7 comes out as 1 while
  // 0 to 4 return unchanged.
  const std::vector<std::pair<std::string, int>> expected = {
      {"script says 0", 0}, {"script says 1", 1}, {"script says 2", 2},
      {"script says 3", 3}, {"script says 4", 4}, {"script says 7", 1}};
  EXPECT_EQ(expected, gForwarded);
}

TEST(DebugBindingTest, TheLogForwarderIsRegisteredOnceAndRemovedOnce) {
  EnsureStarted();
  auto& callbacks = GetGlobalCallbacks().LogMessageCallbacks;
  // Counts the entries that are the forwarder itself; the size alone would not tell it from
  // another callback.
  const auto count = [&] {
    int n = 0;
    for (uint32_t i = 0; i < callbacks.size(); ++i) n += callbacks[i] == &ForwardLogMessageToScripts ? 1 : 0;
    return n;
  };
  // Other callbacks may already be registered, so sizes are compared with this one and not with
  // zero.
  const uint32_t before = callbacks.size();
  OrvexEngine_Application_SetLogCallbackDefined(nullptr, true, nullptr);
  // Defining the callback a second time must not add a second entry, or scripts would get each
  // message twice and one removal would leave an entry behind.
  OrvexEngine_Application_SetLogCallbackDefined(nullptr, true, nullptr);
  EXPECT_EQ(1, count());
  EXPECT_EQ(before + 1, callbacks.size());
  // Without a scripting manager the forwarder returns at once: logging through it is harmless.
  ORVEX_LOG_MESSAGE("a message with the forwarder registered");
  OrvexEngine_Application_SetLogCallbackDefined(nullptr, false, nullptr);
  EXPECT_EQ(0, count());
  EXPECT_EQ(before, callbacks.size());
  OrvexEngine_Application_SetLogCallbackDefined(nullptr, false, nullptr);  // absent: nothing happens
  EXPECT_EQ(before, callbacks.size());
}

TEST(ApplicationBindingTest, FixedFactsOfThisPlayer) {
  EnsureStarted();
  EXPECT_FALSE(OrvexEngine_Application_get_isEditor(nullptr, nullptr));
  EXPECT_EQ(8, OrvexEngine_Application_get_platform(nullptr, nullptr));
  EXPECT_FALSE(OrvexEngine_Application_get_isWebPlayer(nullptr, nullptr));
  // The managed string is converted to a std::string, so the comparison is of text and not of
  // pointers.
  EXPECT_EQ("5.3.5z7", std::string(ScriptingStringToStdString(OrvexEngine_Application_get_orvexVersion(nullptr, nullptr)).c_str()));
  EXPECT_EQ("com.orvex.player",
            std::string(ScriptingStringToStdString(OrvexEngine_Application_get_bundleIdentifier(nullptr, nullptr)).c_str()));
}

TEST(PlayerPrefsBindingTest, KeysTradeAtForUnderscoreAndOnlyTextReadsBack) {
  EnsureStarted();
  // The preference store is shared by the whole process, so it is emptied here and again at the
  // end.
  PlayerPrefs::DeleteAll();
  const auto text = [](const char* s) { return ScriptingStringNew(s); };
  EXPECT_TRUE(OrvexEngine_PlayerPrefs_TrySetSetString(nullptr, text("best@score"), text("42"), nullptr));
  // The key is changed on its way into the store and on lookup alike, so both spellings reach the
  // one entry.
  EXPECT_TRUE(OrvexEngine_PlayerPrefs_HasKey(nullptr, text("best_score"), nullptr));
  EXPECT_TRUE(OrvexEngine_PlayerPrefs_HasKey(nullptr, text("best@score"), nullptr));
  // Read from the store directly, past the binding, to show that the entry really is kept under
  // the underscore.
  EXPECT_EQ("42", PlayerPrefs::GetString("best_score", "-"));
  // A number stored by another part of the application is no text: the default comes back.
  PlayerPrefs::SetInt("quality", 3);
  // HasKey asks whether the key exists, whatever the type of its value; GetString below is
  // stricter and wants text.
  EXPECT_TRUE(OrvexEngine_PlayerPrefs_HasKey(nullptr, text("quality"), nullptr));
  EXPECT_EQ("fallback", std::string(ScriptingStringToStdString(
                            OrvexEngine_PlayerPrefs_GetString(nullptr, text("quality"), text("fallback"), nullptr)).c_str()));
  EXPECT_EQ("42", std::string(ScriptingStringToStdString(
                      OrvexEngine_PlayerPrefs_GetString(nullptr, text("best@score"), text(""), nullptr)).c_str()));
  // Deleting makes the same change to the key: the @ spelling removes the entry that the
  // underscore one then fails to find.
  OrvexEngine_PlayerPrefs_DeleteKey(nullptr, text("best@score"), nullptr);
  EXPECT_FALSE(OrvexEngine_PlayerPrefs_HasKey(nullptr, text("best_score"), nullptr));
  OrvexEngine_PlayerPrefs_DeleteKey(nullptr, text("never"), nullptr);  // absent: nothing happens
  OrvexEngine_PlayerPrefs_Save(nullptr, nullptr);                      // no store file: memory only
  PlayerPrefs::DeleteAll();
}

// The device's store never refuses a write, so the refusal is shown with a store that does: the internal
// call is replaced by name before anything has called it. The call site keeps the first native it
// resolves for the process, hence a process of its own.
bool RefusingStore(TravikString*, TravikString*) { return false; }

TEST(PlayerPrefsBindingTest, ARefusedWriteRaisesThePreferenceException) {
  // The style is a global gtest flag, so the old value is put back at the end for any later death
  // test.
  const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
  // In this style the child runs the test program afresh and does not fork from the current state,
  // so no earlier test has resolved the native there, and the replacement never reaches this
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        EnsureStarted();
        travik_add_internal_call("OrvexEngine.PlayerPrefs::TrySetSetString(System.String,System.String)",
                                 reinterpret_cast<TravikMethodPointer>(&RefusingStore));
        const std::string raised = Raised([] {
          // SetString passes the pair to TrySetSetString and raises when that returns false, which
          // the replacement does for any pair.
          OrvexEngine_PlayerPrefs_SetString(nullptr, ScriptingStringNew("key"), ScriptingStringNew("value"), nullptr);
        });
        std::fprintf(stderr, "raised <%s>\n", raised.c_str());
        std::exit(raised == "OrvexEngine.PlayerPrefsException: Could not store preference value" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, previousStyle);
}

}  // namespace
