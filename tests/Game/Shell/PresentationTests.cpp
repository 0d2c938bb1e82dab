// The shell's small presentation components on the program's own class library: the cameras' field of
// view against the closed form, the object kept on top, the drag relay's thresholds (its targets are
// kit previews, whose handlers leave marks), the burst emitter's pieces, the mesh tint and the confetti.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Game/FrameClock.h"
#include "Managed/OrvexEngine/EventCalls.h"
#include "Managed/OrvexEngine/ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Settings/ScreenManager.h"
#include "ShellTestSupport.h"
#include "TravikApi.h"
#include "vm/Class.h"

namespace presentation_test {
namespace {

using namespace shell_test;
using V2 = OrvexEngine_Vector2_t;
using V3 = OrvexEngine_Vector3_t;

// A screen whose size is two plain fields, so a test can change the aspect ratio between calls
// without a real display. The default, 1136x640, is the same reference size that the field of view
// test starts from.
class FixedScreen : public ScreenManager {
 public:
  int32_t GetWidth() const override { return width; }
  int32_t GetHeight() const override { return height; }
  int32_t width = 1136;
  int32_t height = 640;
};

std::string RaisedName(const std::function<void()>& body) {
  try {
    body();
  } catch (const TravikExceptionWrapper& raised) {
    return raised.exception->klass->name;
  }
  return "<none>";
}

// Looks the class up by assembly, namespace and name on each call. The result goes straight into
// object creation and AddComponent, so the three names must match the class library exactly.
TravikClass* ClassIn(const char* assembly, const char* space, const char* name) {
  return travik_class_from_name(travik_assembly_get_image(travik_domain_assembly_open(ScriptingDomainGet(), assembly)), space, name);
}
TravikClass* EngineClass(const char* name) { return ClassIn("OrvexEngine", "OrvexEngine", name); }

class PresentationTest : public ::testing::Test {
 protected:
  // The fixture's members, and so m_World, are constructed before SetUp runs, which means the
  // fixed screen replaces the screen manager after the shell world has started.
  void SetUp() override {
    m_Screen = new FixedScreen;
    SetScreenManager(m_Screen);
  }
  void TearDown() override {
    // Newest first, so a mesh recorded after the object that shows it goes before that object. The
    // implicit bool conversion is false for an object that is already destroyed, so such an entry
    // is skipped rather than destroyed twice.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
      if (OrvexEngine_Object_op_Implicit(nullptr, static_cast<OrvexEngine_Object_o*>(*it), nullptr))
        OrvexEngine_Object_DestroyImmediate(nullptr, static_cast<OrvexEngine_Object_o*>(*it), true, nullptr);
    // Done last, so the fixed screen is still in place while the objects are being destroyed. The
    // fixture must not delete m_Screen itself, because the engine owns it.
    SetScreenManager(nullptr);
  }

  // Makes a managed GameObject in two steps: the allocation runs no constructor, so the
  // constructor has to be called before the object is used.
  OrvexEngine_GameObject_o* Object(const std::string& name, OrvexEngine_GameObject_o* parent = nullptr) {
    auto* object = reinterpret_cast<OrvexEngine_GameObject_o*>(travik_object_new(EngineClass("GameObject")));
    OrvexEngine_GameObject_ctor(object, Text(name), nullptr);
    // Only a root is recorded for TearDown; a child is destroyed along with its parent. The false
    // argument keeps the child's local position, rotation and scale instead of its world ones.
    if (parent != nullptr) OrvexEngine_Transform_SetParent(Transform(object), Transform(parent), false, nullptr);
    else m_Made.push_back(object);
    return object;
  }
  // An object whose transform is a rectangle's.
  OrvexEngine_GameObject_o* RectObject(const std::string& name) {
    // The transform type is chosen while the native object is created, which is why this does not
    // go through Object(). The managed wrapper is then fetched for the calls that need one.
    GameObject* native = CreateGameObjectWithHideFlags(name.c_str(), true, 0, "RectTransform", nullptr);
    auto* object = reinterpret_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(native));
    m_Made.push_back(object);
    return object;
  }
  // T is a bare reinterpretation of the returned component and is not checked against klass, so
  // the caller must pair the two correctly. TravikObject serves where the component's fields are
  // not read.
  template <class T>
  T* Add(OrvexEngine_GameObject_o* object, TravikClass* klass) {
    return reinterpret_cast<T*>(OrvexEngine_GameObject_AddComponent(object, orvex_engine::TypeOf(klass), nullptr));
  }
  template <class T>
  T* AddShell(OrvexEngine_GameObject_o* object, const char* name) {
    return Add<T>(object, GameClass("Game.Shell", name));
  }
  // Takes an untyped pointer so that the fields of shell objects can be passed directly. It must
  // really be a GameObject: the cast checks nothing, and a component passed here would be misread.
  static OrvexEngine_Transform_o* Transform(void* object) {
    return OrvexEngine_GameObject_get_transform(static_cast<OrvexEngine_GameObject_o*>(object), nullptr);
  }
  static OrvexEngine_GameObject_o* ObjectOf(void* component) {
    return OrvexEngine_Component_get_gameObject(static_cast<OrvexEngine_Component_o*>(component), nullptr);
  }
  static int32_t ChildCount(OrvexEngine_GameObject_o* object) { return OrvexEngine_Transform_get_childCount(Transform(object), nullptr); }

  ShellWorld m_World;
  // Owned by the engine once set.
  FixedScreen* m_Screen = nullptr;
  // Root objects and meshes in the order they were made, untyped because both kinds go through the
  // same destroy call. Anything created outside the helpers has to be pushed here by hand.
  std::vector<void*> m_Made;
};

// ---------------------------------------------------------------------------------------------------
// The cameras' field of view.

TEST_F(PresentationTest, TheFieldOfViewKeepsTheReferenceScreensHorizontalView) {
  auto* fitter = m_World.Instance<Game_Shell_CameraAspectFitter_o>("CameraAspectFitter");
  ASSERT_NE(fitter, nullptr);
  auto* first = Add<OrvexEngine_Camera_o>(Object("first"), EngineClass("Camera"));
  auto* second = Add<OrvexEngine_Camera_o>(Object("second"), EngineClass("Camera"));
  // The horizontal angle, in radians, of a 60 degree vertical view at 1136x640. Half the vertical
  // angle is 30 degrees, so tan 30 * 1.775 = 1.0248, whose arctangent is 45.7 degrees, which gives
  // about 91.4 degrees across.
  const double horizontal = 2 * std::atan(1136.0 / 640.0 * std::tan(60.0 * M_PI / 360.0));
  // The expected value is a rounded figure in degrees; -1 means there is none, and that size is
  // checked against the closed form alone.
  struct Case {
    int32_t width, height;
    double expected;
  };
  const Case cases[] = {{1136, 640, 60.0}, {1024, 768, 75.1}, {2048, 1536, 75.1}, {640, 1136, -1}, {1920, 1080, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    m_Screen->width = c.width;
    m_Screen->height = c.height;
    // Set anew for each size, so the checks below can tell a camera that was left alone from one
    // that still carries the angle fitted for the previous size.
    OrvexEngine_Camera_set_fieldOfView(second, 10.0f, nullptr);
    // One camera given: only it changes.
    Game_Shell_CameraAspectFitter_FitCamera(fitter, first, nullptr);
    // The reverse of the step above, for the current aspect ratio. At 1024x768 it gives 1.0248 /
    // 1.3333 = 0.7686, an arctangent of 37.55 degrees and so a vertical view of 75.1 degrees.
    const double closed = 2 * std::atan(std::tan(horizontal / 2) / (double(c.width) / c.height)) * 180 / M_PI;
    EXPECT_NEAR(closed, OrvexEngine_Camera_get_fieldOfView(first, nullptr), 1e-4);
    if (c.expected > 0) {
      // 75.1 is rounded to one decimal place, hence the wide tolerance of 0.05; 60 is the
      // reference angle itself and must come back almost exactly.
      EXPECT_NEAR(c.expected, OrvexEngine_Camera_get_fieldOfView(first, nullptr), c.expected == 60.0 ? 1e-4 : 0.05);
    }
    EXPECT_EQ(10.0f, OrvexEngine_Camera_get_fieldOfView(second, nullptr));
    // None given: every camera.
    Game_Shell_CameraAspectFitter_FitCamera(fitter, nullptr, nullptr);
    EXPECT_NEAR(closed, OrvexEngine_Camera_get_fieldOfView(second, nullptr), 1e-4);
  }
  // The fitter keeps this angle in radians, unlike the camera's field of view, which is in
  // degrees.
  EXPECT_NEAR(horizontal, fitter->HorizontalFieldOfView, 1e-6);
  // The fitter is a shared instance of the world and is not in m_Made, so TearDown would not
  // remove it.
  m_World.DestroyInstance("CameraAspectFitter");
}

// ---------------------------------------------------------------------------------------------------
// The object kept last among its siblings.

TEST_F(PresentationTest, StayOnTopReordersAtMostTenTimesASecondAndNotAtAllWhilePaused) {
  game_test::FrameTime time;
  OrvexEngine_GameObject_o* parent = Object("parent");
  OrvexEngine_GameObject_o* top = Object("top", parent);
  OrvexEngine_GameObject_o* other = Object("other", parent);
  auto* stay = AddShell<Game_Shell_StayOnTop_o>(top, "StayOnTop");
  // With two children the last index is 1. Since the other object is moved to the end before each
  // update, this is true only if that very update moved the top object back.
  auto last = [&] { return OrvexEngine_Transform_GetSiblingIndex(Transform(top), nullptr) == ChildCount(parent) - 1; };
  int reorders = 0;
  for (int frame = 0; frame < 60; ++frame) {
    OrvexEngine_Transform_SetAsLastSibling(Transform(other), nullptr);
    time.Step();
    Game_Shell_StayOnTop_Update(stay, nullptr);
    reorders += last();
  }
  // Sixty steps make one second of game time. Ten reorders is the ceiling, and nine is accepted
  // because the last interval may not quite complete within the loop.
  EXPECT_GE(reorders, 9);
  EXPECT_LE(reorders, 10);
  time.SetTimeScale(0.0f);
  for (int frame = 0; frame < 60; ++frame) {
    OrvexEngine_Transform_SetAsLastSibling(Transform(other), nullptr);
    time.Step();
    Game_Shell_StayOnTop_Update(stay, nullptr);
    // Checked in each frame rather than as a total, so the message names the frame in which a
    // paused object moved.
    EXPECT_FALSE(last()) << frame;
  }
}

// ---------------------------------------------------------------------------------------------------
// The drag relay.

// Two kit previews as targets: the first shows a begin (it marks dragging) and an end (it sets its
// pending start), the second a drag (it clears its pending start).
struct RelayWatch {
  Game_Match_KitColouring_o* first;
  Game_Match_KitColouring_o* second;
  // Puts each watched field into the opposite of what its handler writes. It has to run before
  // each event, because the marks stay set and would otherwise be read again in the next step.
  void Reset() {
    first->dragStartPending = false;
    first->dragging = false;
    second->dragStartPending = true;
    second->dragging = false;
  }
  // Builds the text in a fixed order, so it tells which handlers ran and not in what sequence.
  // Each mark is read from one target only, and each word ends in a space, which the expected
  // strings must repeat.
  std::string Seen() const {
    std::string seen;
    if (first->dragging) seen += "begin ";
    if (!second->dragStartPending) seen += "drag ";
    if (first->dragStartPending) seen += "end ";
    return seen;
  }
};

TEST_F(PresentationTest, TheRelayPassesADragOnOnlyPastEveryEnabledThreshold) {
  OrvexEngine_GameObject_o* holder = Object("relay");
  auto* relay = AddShell<Game_Shell_DragRelay_o>(holder, "DragRelay");
  TravikClass* kitClass = GameClass("Game.Match", "KitColouring");
  RelayWatch watch{Add<Game_Match_KitColouring_o>(Object("a"), kitClass), Add<Game_Match_KitColouring_o>(Object("b"), kitClass)};
  // The longest offset used below is 80, far short of this threshold.
  for (auto* kit : {watch.first, watch.second}) kit->swipeThreshold = 1000000;
  // The array order matters: the relay goes through the targets from index 0, which the failing
  // target at the end of this test depends on.
  relay->targets = travik_array_new(EngineClass("Component"), 2);
  static_cast<void**>(TravikArrayElements(relay->targets))[0] = watch.first;
  static_cast<void**>(TravikArrayElements(relay->targets))[1] = watch.second;
  auto* event = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(
      travik_object_new(ClassIn("OrvexEngine.UI", "OrvexEngine.EventSystems", "PointerEventData")));
  OrvexEngine_EventSystems_PointerEventData_ctor(event, nullptr, nullptr);

  enum Kind { kBegin, kDrag, kEnd };
  struct Step {
    // One pointer event at a position, with the marks expected from that event alone.
    Kind kind;
    float x, y;
    const char* seen;
  };
  // Three thresholds and the events sent under them. A threshold of 0 is disabled: with all three
  // at 0, even a begin at no offset is passed on at once.
  struct Scenario {
    const char* name;
    float distance, xThreshold, yThreshold;
    std::vector<Step> steps;
  };
  // In the first scenario offsets 5 and 15 are held back, 30 passes 20 and so delivers the late
  // begin together with the drag, and falling back to 10 mutes drags but not the end. In the
  // second a vertical 80 never counts sideways, so without a begin the end is dropped too. In the
  // third (3, 4) is 5 long and (6, 8) exactly 10, which is enough. In the fourth (10, 2) and (2,
  // 10) each miss one axis.
  const Scenario scenarios[] = {
      {"sideways past 20",
       0, 20, 0,
       {{kBegin, 5, 0, ""}, {kDrag, 15, 0, ""}, {kDrag, 30, 0, "begin drag "}, {kDrag, 40, 0, "drag "}, {kDrag, 10, 0, ""}, {kEnd, 10, 0, "end "}}},
      {"vertical against a sideways threshold", 0, 20, 0, {{kBegin, 0, 50, ""}, {kDrag, 0, 80, ""}, {kEnd, 0, 80, ""}}},
      {"distance 10 reached exactly", 10, 0, 0, {{kBegin, 3, 4, ""}, {kDrag, 6, 8, "begin drag "}, {kEnd, 6, 8, "end "}}},
      {"both axes", 0, 5, 5, {{kBegin, 10, 2, ""}, {kDrag, 2, 10, ""}, {kDrag, 6, 6, "begin drag "}, {kEnd, 0, 0, "end "}}},
      {"no thresholds", 0, 0, 0, {{kBegin, 0, 0, "begin "}, {kDrag, 0, 0, "drag "}, {kEnd, 0, 0, "end "}, {kEnd, 0, 0, ""}}},
  };
  // The same relay serves all the scenarios, so each must finish with its drag ended or never
  // begun; an open drag would carry over into the next one's expectations.
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    relay->distanceThreshold = scenario.distance;
    relay->xThreshold = scenario.xThreshold;
    relay->yThreshold = scenario.yThreshold;
    // With the press at the origin, a step's position is also its offset from the press.
    event->m_PressPosition = {0, 0};
    for (const Step& step : scenario.steps) {
      event->m_Position = {step.x, step.y};
      watch.Reset();
      if (step.kind == kBegin) Game_Shell_DragRelay_OnBeginDrag(relay, event, nullptr);
      if (step.kind == kDrag) Game_Shell_DragRelay_OnDrag(relay, event, nullptr);
      if (step.kind == kEnd) Game_Shell_DragRelay_OnEndDrag(relay, event, nullptr);
      EXPECT_EQ(step.seen, watch.Seen()) << step.kind << " at " << step.x << ", " << step.y;
    }
  }

  // A target that handles no drag stops the relay at it, after the targets before it.
  static_cast<void**>(TravikArrayElements(relay->targets))[1] = Transform(holder);
  // With the thresholds off, the begin below is passed on whatever position the last scenario left
  // in the event.
  relay->distanceThreshold = relay->xThreshold = relay->yThreshold = 0;
  watch.Reset();
  // The second slot now holds the relay's own transform, a valid component that is no drag
  // handler, so the failure comes from the cast and not from a null or destroyed target.
  EXPECT_EQ("InvalidCastException", RaisedName([&] { Game_Shell_DragRelay_OnBeginDrag(relay, event, nullptr); }));
  EXPECT_TRUE(watch.first->dragging);
}

// ---------------------------------------------------------------------------------------------------
// The burst emitter.

TEST_F(PresentationTest, ABurstFliesFallsAndLeavesTheListOneDeadEntryPerFrame) {
  game_test::FrameTime time;
  OrvexEngine_GameObject_o* holder = Object("burst");
  auto* burst = AddShell<Game_Shell_BurstEmitter_o>(holder, "BurstEmitter");
  ASSERT_NE(burst->pieces, nullptr);
  OrvexEngine_GameObject_o* parent = Object("parent");
  // Raised to 10, so the expected height below shows that pieces start at their parent's position
  // and not at the world origin.
  OrvexEngine_Transform_set_position(Transform(parent), {0, 10, 0}, nullptr);
  auto* pieces = orvex_engine::AsObjectList(burst->pieces);

  // Without a prefab, or with no count, nothing comes.
  Game_Shell_BurstEmitter_SpawnDefault(burst, 5, parent, nullptr);
  burst->prefab = Object("prefab");
  Game_Shell_BurstEmitter_SpawnDefault(burst, 0, parent, nullptr);
  EXPECT_EQ(0, orvex_engine::Count(pieces));
  EXPECT_EQ(0, ChildCount(parent));

  // The prefab is a root object of its own, so the parent's child count is made up of spawned
  // pieces alone.
  Game_Shell_BurstEmitter_SpawnDefault(burst, 5, parent, nullptr);
  ASSERT_EQ(5, orvex_engine::Count(pieces));
  EXPECT_EQ(5, ChildCount(parent));
  // The start velocities are kept because the update adds gravity to a piece's velocity before
  // moving it.
  std::vector<V3> velocity;
  for (int32_t i = 0; i < 5; ++i) {
    auto* piece = reinterpret_cast<Game_Shell_BurstPiece_o*>(orvex_engine::At(pieces, i));
    EXPECT_LE(std::fabs(piece->velocity.x), 1.5f);
    EXPECT_LE(std::fabs(piece->velocity.y), 1.5f);
    EXPECT_EQ(0.0f, piece->spin.x);
    EXPECT_LE(std::fabs(piece->spin.z), 10.0f);
    EXPECT_GE(piece->gravity, -120.0f);
    EXPECT_LE(piece->gravity, -80.0f);
    EXPECT_EQ(-1.0f, piece->floor);
    velocity.push_back(piece->velocity);
  }
  // One 60 Hz frame: gravity first, then the move; x scale -2 and y scale +1 per frame.
  time.Step();
  Game_Shell_BurstEmitter_Update(burst, nullptr);
  for (int32_t i = 0; i < 5; ++i) {
    auto* piece = reinterpret_cast<Game_Shell_BurstPiece_o*>(orvex_engine::At(pieces, i));
    const V3 at = OrvexEngine_Transform_get_position(Transform(piece->piece), nullptr);
    EXPECT_NEAR(velocity[i].x, at.x, 1e-4);
    // At 60 Hz velocity and gravity count in full for one frame: a velocity of 1 with gravity -100
    // takes the piece from 10 to -89. Even the mildest case, 1.5 and -80, ends at -68.5, far below
    // the floor of -1, and the loop after this one relies on that.
    EXPECT_NEAR(10 + velocity[i].y + piece->gravity, at.y, 1e-3);
    const V3 scale = OrvexEngine_Transform_get_localScale(Transform(piece->piece), nullptr);
    // Both scales start at 1, so one frame gives 1 - 2 = -1 across and 1 + 1 = 2 upwards, while
    // the depth is untouched.
    EXPECT_NEAR(-1.0f, scale.x, 1e-5);
    EXPECT_NEAR(2.0f, scale.y, 1e-5);
    EXPECT_EQ(1.0f, scale.z);
  }
  // Every piece is below the floor now: all five go in the next frame, their entries one per frame.
  for (int32_t expected = 4; expected >= 0; --expected) {
    time.Step();
    Game_Shell_BurstEmitter_Update(burst, nullptr);
    // The list shrinks 4, 3, 2, 1, 0 although the pieces die together, so code that walks it must
    // expect entries whose piece is already gone.
    EXPECT_EQ(expected, orvex_engine::Count(pieces));
    for (int32_t i = 0; i < orvex_engine::Count(pieces); ++i)
      EXPECT_TRUE(Game_Shell_BurstPiece_IsDead(reinterpret_cast<Game_Shell_BurstPiece_o*>(orvex_engine::At(pieces, i)), nullptr));
  }
}

// ---------------------------------------------------------------------------------------------------
// The mesh tint.

TEST_F(PresentationTest, TheTintDrawsAColouredCopyAndGivesThePlainMeshBack) {
  OrvexEngine_GameObject_o* holder = Object("tinted");
  auto* filter = Add<OrvexEngine_MeshFilter_o>(holder, EngineClass("MeshFilter"));
  auto* plain = reinterpret_cast<OrvexEngine_Mesh_o*>(travik_object_new(EngineClass("Mesh")));
  OrvexEngine_Mesh_ctor(plain, nullptr);
  // A mesh is not destroyed with the object that shows it, so it is recorded separately.
  m_Made.push_back(plain);
  TravikArray* vertices = travik_array_new(EngineClass("Vector3"), 3);
  auto* v = static_cast<V3*>(TravikArrayElements(vertices));
  v[0] = {0, 0, 0};
  v[1] = {1, 0, 0};
  v[2] = {0, 1, 0};
  OrvexEngine_Mesh_set_vertices(plain, vertices, nullptr);
  OrvexEngine_MeshFilter_set_mesh(filter, plain, nullptr);
  auto* tint = AddShell<Game_Shell_MeshTint_o>(holder, "MeshTint");
  TravikArray* colours = travik_array_new(EngineClass("Color"), 3);
  auto* c = static_cast<OrvexEngine_Color_t*>(TravikArrayElements(colours));
  c[0] = {1, 0, 0, 1};
  c[1] = {0, 1, 0, 1};
  c[2] = {0, 0, 1, 1};
  Game_Shell_MeshTint_SetColours(tint, colours, nullptr);
  // Reads the shared mesh, that is the one the filter holds at this moment, so its pointer can be
  // compared with the plain mesh and with the copy.
  auto shown = [&] { return OrvexEngine_MeshFilter_get_sharedMesh(filter, nullptr); };

  Game_Shell_MeshTint_Prepare(tint, nullptr);
  EXPECT_EQ(plain, tint->untintedMesh);
  Game_Shell_MeshTint_ApplyColours(tint, nullptr);
  OrvexEngine_Mesh_o* copy = shown();
  // Recorded after the plain mesh and the holder, so TearDown destroys the copy first.
  m_Made.push_back(copy);
  ASSERT_NE(plain, copy);
  TravikArray* drawn = OrvexEngine_Mesh_get_colors32(copy, nullptr);
  ASSERT_EQ(3u, drawn->length);
  // Four bytes per vertex in the order red, green, blue, alpha. Green of vertex 1 is therefore
  // byte 5 and blue of vertex 2 byte 10, matching the red, green and blue given above.
  const auto* bytes = static_cast<const uint8_t*>(TravikArrayElements(drawn));
  EXPECT_EQ(255, bytes[0]);
  EXPECT_EQ(255, bytes[4 + 1]);
  EXPECT_EQ(255, bytes[8 + 2]);
  // No colours at all on the plain mesh: the tint must not write to it, since other objects could
  // be showing the same mesh.
  EXPECT_EQ(0u, OrvexEngine_Mesh_get_colors32(plain, nullptr)->length);
  Game_Shell_MeshTint_RestoreMesh(tint, nullptr);
  EXPECT_EQ(plain, shown());
  // Preparing again shows the same copy: no new clone.
  Game_Shell_MeshTint_Prepare(tint, nullptr);
  EXPECT_EQ(copy, shown());
  EXPECT_EQ(plain, tint->untintedMesh);

  // Without a mesh filter nothing happens.
  auto* bare = AddShell<Game_Shell_MeshTint_o>(Object("bare"), "MeshTint");
  Game_Shell_MeshTint_SetColours(bare, colours, nullptr);
  Game_Shell_MeshTint_Prepare(bare, nullptr);
  Game_Shell_MeshTint_ApplyColours(bare, nullptr);
  Game_Shell_MeshTint_RestoreMesh(bare, nullptr);
  EXPECT_EQ(nullptr, bare->tintedMesh);
  EXPECT_EQ(nullptr, bare->untintedMesh);
}

// ---------------------------------------------------------------------------------------------------
// The confetti.

TEST_F(PresentationTest, ConfettiPiecesFallScaledToTheTopAndFlutterBetweenTheirLimits) {
  game_test::FrameTime time;
  OrvexEngine_GameObject_o* holder = RectObject("piece");
  Add<TravikObject>(holder, ClassIn("OrvexEngine.UI", "OrvexEngine.UI", "Image"));
  auto* piece = AddShell<Game_Shell_ConfettiPiece_o>(holder, "ConfettiPiece");
  EXPECT_EQ(1, piece->flutterDirection);
  for (const float top : {640.0f, 320.0f, 1280.0f}) {
    SCOPED_TRACE(top);
    Game_Shell_ConfettiPiece_Launch(piece, 0, 100, top, -50, nullptr);
    // Speeds grow with the height of the top edge, 640 being the unit. At 320 the fall speed lies
    // between -110 and -85 and the drift within 50; at 1280 between -440 and -340 and within 200.
    // The height scale and flutter step below do not depend on it.
    const float k = top / 640.0f;
    // Launch draws its values at random, so only their ranges can be checked; the small slack
    // covers float rounding at the limits.
    EXPECT_GE(piece->fallSpeed, -220.0f * k - 1e-3f);
    EXPECT_LE(piece->fallSpeed, -170.0f * k + 1e-3f);
    EXPECT_LE(std::fabs(piece->driftSpeed), 100.0f * k + 1e-3f);
    EXPECT_GE(piece->maximumHeightScale, 0.7f);
    EXPECT_LE(piece->maximumHeightScale, 1.0f);
    EXPECT_GE(piece->flutterStep, 0.12f - 1e-6f);
    EXPECT_LE(piece->flutterStep, 0.22f + 1e-6f);
    EXPECT_EQ(-50.0f, piece->floor);
    EXPECT_EQ(100.0f, piece->rightEdge);
    const V3 at = OrvexEngine_Transform_get_position(Transform(holder), nullptr);
    EXPECT_EQ(top, at.y);
    EXPECT_GE(at.x, 0.0f);
    EXPECT_LE(at.x, 100.0f);
  }
  // The flutter of the worked case: maximum 0.8, step 0.2, from 0.8 shrinking.
  piece->maximumHeightScale = 0.8f;
  piece->flutterStep = 0.2f;
  // Direction 1 is the shrinking one, although it is positive. The three fields overwrite what the
  // last launch drew, which makes the sequence below repeatable.
  piece->flutterDirection = 1;
  OrvexEngine_Transform_set_localScale(Transform(holder), {0.8f, 0.8f, 0.8f}, nullptr);
  // A turn costs one frame at an unchanged height. From 0.2 another step would reach 0, so 0.2
  // appears twice before the height grows; from 0.8 a step would pass the maximum, so 0.8 appears
  // twice before it shrinks.
  const float heights[] = {0.6f, 0.4f, 0.2f, 0.2f, 0.4f, 0.6f, 0.8f, 0.8f, 0.6f};
  for (float expected : heights) {
    time.Step();
    Game_Shell_ConfettiPiece_Update(piece, nullptr);
    EXPECT_NEAR(expected, OrvexEngine_Transform_get_localScale(Transform(holder), nullptr).y, 1e-5);
  }
  // At the floor the piece switches itself off.
  OrvexEngine_Transform_set_position(Transform(holder), {0, -50, 0}, nullptr);
  // The piece stands exactly at the floor of -50 that Launch was given, so reaching it is enough
  // and passing below it is not required.
  Game_Shell_ConfettiPiece_Update(piece, nullptr);
  EXPECT_FALSE(OrvexEngine_GameObject_get_activeSelf(holder, nullptr));
}

TEST_F(PresentationTest, TheEmitterLaunchesFromItsPoolUntilEveryPieceIsFalling) {
  game_test::FrameTime time;
  OrvexEngine_GameObject_o* prefab = RectObject("prefab");
  Add<TravikObject>(prefab, ClassIn("OrvexEngine.UI", "OrvexEngine.UI", "Image"));
  AddShell<Game_Shell_ConfettiPiece_o>(prefab, "ConfettiPiece");
  OrvexEngine_GameObject_o* holder = RectObject("emitter");
  auto* area = reinterpret_cast<OrvexEngine_RectTransform_o*>(Transform(holder));
  // The width of 200 is what bounds the launch positions checked further down.
  OrvexEngine_RectTransform_set_sizeDelta(area, {200, 640}, nullptr);
  auto* emitter = AddShell<Game_Shell_ConfettiEmitter_o>(holder, "ConfettiEmitter");
  emitter->piecePrefab = prefab;
  // Called directly, since no engine frame runs here. It fills the pool with inactive children of
  // the emitter, so the pool must not be read before this call.
  Game_Shell_ConfettiEmitter_Start(emitter, nullptr);
  auto* pool = orvex_engine::AsObjectList(emitter->pool);
  ASSERT_EQ(50, orvex_engine::Count(pool));
  EXPECT_EQ(50, ChildCount(holder));
  // Counts the pool's pieces by their own active flag, which is also what marks a slot as taken.
  auto active = [&] {
    int n = 0;
    for (int32_t i = 0; i < 50; ++i) n += OrvexEngine_GameObject_get_activeSelf(reinterpret_cast<OrvexEngine_GameObject_o*>(orvex_engine::At(pool, i)), nullptr);
    return n;
  };
  EXPECT_EQ(0, active());
  // NextFree offers slot 1 first and wraps after 49.
  EXPECT_EQ(orvex_engine::At(pool, 1), reinterpret_cast<TravikObject*>(Game_Shell_ConfettiEmitter_NextFree(emitter, nullptr)));
  // The cursor is advanced before the slot is looked at, so 48 leads to slot 49 and the next call
  // wraps round to slot 0.
  emitter->cursor = 48;
  EXPECT_EQ(orvex_engine::At(pool, 49), reinterpret_cast<TravikObject*>(Game_Shell_ConfettiEmitter_NextFree(emitter, nullptr)));
  EXPECT_EQ(orvex_engine::At(pool, 0), reinterpret_cast<TravikObject*>(Game_Shell_ConfettiEmitter_NextFree(emitter, nullptr)));

  // Every attempt launches: the pieces fall without being stepped, so the pool runs dry at 50.
  emitter->launchChance = 101;
  // Read after Start has built the pool, so that the comparison below covers the updates alone.
  const uint64_t before = travik_gc_get_allocated_bytes();
  for (int frame = 0; frame < 40; ++frame) {
    time.Step();
    Game_Shell_ConfettiEmitter_Update(emitter, nullptr);
    // Fifty launches in 40 frames mean that some updates make more than one attempt. Afterwards
    // the timer must hold just the remainder, from 0 up to but not including one interval.
    EXPECT_LT(emitter->timer, emitter->launchInterval);
    EXPECT_GE(emitter->timer, 0.0f);
  }
  EXPECT_EQ(50, active());
  // Launching from the pool must not allocate on the managed heap, not even in the frames where no
  // piece is free.
  EXPECT_EQ(travik_gc_get_allocated_bytes(), before);
  // Slot 7 stands for any piece; it is also the one hidden below, which makes it the single free
  // slot.
  auto* first = reinterpret_cast<OrvexEngine_GameObject_o*>(orvex_engine::At(pool, 7));
  const V3 at = OrvexEngine_Transform_get_position(Transform(first), nullptr);
  EXPECT_GE(at.x, 0.0f);
  EXPECT_LE(at.x, 200.0f);

  // A hidden piece is offered again; while none is free, attempts are lost.
  Game_Shell_ConfettiPiece_Hide(
      reinterpret_cast<Game_Shell_ConfettiPiece_o*>(OrvexEngine_Component_GetComponent_Type(
          reinterpret_cast<OrvexEngine_Component_o*>(Transform(first)), orvex_engine::TypeOf(GameClass("Game.Shell", "ConfettiPiece")), nullptr)),
      nullptr);
  EXPECT_EQ(49, active());
  // Found only once the cursor comes round to its slot: within one pass over the pool.
  int frames = 0;
  // The limit of 40 frames keeps a slot that is never found from hanging the test; the count of
  // active pieces after the loop then fails instead.
  while (active() < 50 && frames < 40) {
    time.Step();
    Game_Shell_ConfettiEmitter_Update(emitter, nullptr);
    ++frames;
  }
  EXPECT_EQ(50, active());
  // More than one frame shows that an attempt does not search the whole pool: the cursor has to
  // travel to the freed slot first.
  EXPECT_GT(frames, 1);
  Game_Shell_ConfettiEmitter_Restart(emitter, nullptr);
  EXPECT_EQ(0, active());
  // Restart clears the falling pieces but leaves the emitter running, so later updates launch
  // again.
  EXPECT_TRUE(emitter->emitting);
}

// ---------------------------------------------------------------------------------------------------
// The graphics options panel's layout and frame-time smoothing.

TEST_F(PresentationTest, TheOptionsPanelSizesItsRowsByIntegerDivisionAndSmoothsTheFrameTime) {
  m_Screen->width = 1920;
  // An odd height on purpose: 1079 / 3 is 359.67, and the area height of 359 checked below shows
  // that the fraction is cut off and not rounded.
  m_Screen->height = 1079;
  auto* options = AddShell<Game_Shell_GraphicsOptionsGui_o>(Object("options"), "GraphicsOptionsGui");
  // The name lists are checked before Start is called, so they must be filled when the component
  // is created.
  ASSERT_EQ(3u, options->QualityNames->length);
  ASSERT_EQ(4u, options->AntiAliasingNames->length);
  ASSERT_EQ(3u, options->ShadowNames->length);
  // The first anti-aliasing and shadow entries are one text.
  EXPECT_EQ(Utf8(static_cast<TravikString**>(TravikArrayElements(options->AntiAliasingNames))[0]),
            Utf8(static_cast<TravikString**>(TravikArrayElements(options->ShadowNames))[0]));
  Game_Shell_GraphicsOptionsGui_Start(options, nullptr);
  EXPECT_EQ(26.0f, options->RowHeight);
  EXPECT_EQ(20.0f, options->AreaRect.m_XMin);
  // Positions follow the row height: the area begins four rows down, 4 * 26 = 104, and the toggle
  // two rows down, 2 * 26 = 52.
  EXPECT_EQ(104.0f, options->AreaRect.m_YMin);
  EXPECT_EQ(640.0f, options->AreaRect.m_Width);
  EXPECT_EQ(359.0f, options->AreaRect.m_Height);
  EXPECT_EQ(52.0f, options->ToggleRect.m_YMin);
  EXPECT_EQ(26.0f, options->ToggleRect.m_Height);
  EXPECT_FALSE(options->Expanded);
  // At 30 frames a second the smoothed time creeps up to 1/30 from below: the figure shows 30.
  EXPECT_EQ(0.0f, options->SmoothedDeltaTime);
  game_test::FrameTime time;
  // Ten seconds of game time, long enough for the smoothed value to climb from 0 to within 0.00001
  // of 1/30.
  for (int frame = 0; frame < 300; ++frame) {
    time.Step(1.0 / 30.0);
    Game_Shell_GraphicsOptionsGui_Update(options, nullptr);
  }
  EXPECT_NEAR(1.0f / 30.0f, options->SmoothedDeltaTime, 1e-5f);
  // The cast cuts off the fraction, so the side of the approach matters: a time just under 1/30
  // gives slightly more than 30 and shows 30, while one just over it would show 29.
  EXPECT_EQ(30, static_cast<int>(std::min(1.0f / options->SmoothedDeltaTime, 99.0f)));
}

}  // namespace
}  // namespace presentation_test
