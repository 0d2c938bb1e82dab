// The event system's hit list: which raycasters are asked, and the order the hits come out in, against
// a table of pairs and against a Python model of the ordering for random hit sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BridgeTestSupport.h"
#include "BuildPaths.h"
#include "EventSystemScriptState.h"
#include "Foundation/LogCapture.h"
#include "ManagedLists.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/GenericMethod.h"
#include "vm/MetadataCache.h"

#include <unistd.h>

using namespace bridge_test;

namespace {

using Result = OrvexEngine_EventSystems_RaycastResult_t;
using ResultList = System_Collections_Generic_List_1_OrvexEngine_EventSystems_RaycastResult_o;
using Raycaster = Bridge_Events_SetRaycaster_o;
using EventSystemObject = OrvexEngine_EventSystems_EventSystem_o;

// Tests the event system from hit lists to pointer drags, on managed components attached to real
// game objects. The first fixture plants hits through the raycast hook, lets the event system
// collect and sort them, and checks the order by pairs and against an external Python model. The
// second attaches scripted modules, receivers and triggers, runs updates or handlers directly and
// reads the noted calls. The raycaster list, the current event system and the hooks outlive a
// test, so the fixtures put them back in TearDown. Fields are set before an object is activated,
// since activation enables its scripts and registers them.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each raycaster's hits, appended in order with the list's count as their index.
std::map<void*, std::vector<Result>>& HitsToAppend() {
  static std::map<void*, std::vector<Result>> hits;
  return hits;
}

// Appends the way a managed list does, but from native code: when the array is full a larger one
// takes its place and the elements are copied over. Capacities go 0, 4, 8, 16.
void AppendResult(ResultList* list, Result hit) {
  const int32_t capacity = list->_items != nullptr ? static_cast<int32_t>(list->_items->length) : 0;
  if (list->_size == capacity) {
    // The element class is read from the list's own generic argument, so the new array has the
    // type the managed side expects.
    TravikClass* element = travik_class_from_type(list->klass->genericClass->context.classInstantiation->arguments[0]);
    TravikArray* grown = travik_array_new(element, capacity == 0 ? 4 : capacity * 2);
    for (int32_t i = 0; i < list->_size; ++i)
      static_cast<Result*>(TravikArrayElements(grown))[i] = static_cast<Result*>(TravikArrayElements(list->_items))[i];
    list->_items = grown;
  }
  static_cast<Result*>(TravikArrayElements(list->_items))[list->_size++] = hit;
}

void AppendHits(OrvexEngine_EventSystems_BaseRaycaster_o* raycaster, OrvexEngine_EventSystems_PointerEventData_o*, ResultList* results) {
  // Each hit is copied, so filling in the module and index does not change the planted table. A
  // raycaster without planted hits gets an empty entry and adds nothing.
  for (Result hit : HitsToAppend()[raycaster]) {
    hit.module = raycaster;
    // The index is the list's size before the append, so it runs on across raycasters: after three
    // hits of the first, the second starts at 3.
    hit.index = static_cast<float>(results->_size);
    AppendResult(results, hit);
  }
}

class EventSystemHits : public ::testing::Test {
 protected:
  void SetUp() override {
    HitsToAppend().clear();
    g_RaycastHook = &AppendHits;
  }
  void TearDown() override {
    g_RaycastHook = nullptr;
    HitsToAppend().clear();
    // Destroyed in reverse order of creation. These cameras were made outside the script world, so
    // the fixture removes them itself.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it) DestroyObjectImmediate(*it, true);
    // The list belongs to the raycaster manager and not to the fixture; without this, raycasters
    // of one test could be asked in the next.
    orvex_engine::Clear(orvex_engine::AsObjectList(OrvexEngine_EventSystems_RaycasterManager_GetRaycasters(nullptr, nullptr)));
  }

  // A camera of the depth, or none.
  OrvexEngine_Camera_o* MakeCamera(float depth) {
    GameObject* g = CreateGameObjectWithHideFlags("camera", true, 0, "Transform", "Camera", nullptr);
    m_Made.push_back(g);
    Camera* camera = g->QueryComponent<Camera>();
    camera->SetDepth(depth);
    return static_cast<OrvexEngine_Camera_o*>(GetScriptingWrapperForObject(camera));
  }
  // An enabled raycaster on an active object of its own.
  Raycaster* MakeRaycaster(OrvexEngine_Camera_o* camera, int32_t sortOrder, int32_t renderOrder, bool activate = true) {
    GameObject& g = world.Object("raycaster");
    MonoBehaviour& script = world.Attach(g, world.Script("Bridge.Events", "SetRaycaster"));
    auto* raycaster = static_cast<Raycaster*>(script.GetInstance());
    // Filled in before the activation below, which enables the raycaster and gets it listed with
    // its final values.
    raycaster->m_Camera = camera;
    raycaster->m_SortOrder = sortOrder;
    raycaster->m_RenderOrder = renderOrder;
    if (activate) g.Activate();
    return raycaster;
  }
  EventSystemObject* MakeEventSystem() {
    GameObject& g = world.Object("event system");
    MonoBehaviour& script = world.Attach(g, world.Script("OrvexEngine.EventSystems", "EventSystem"));
    g.Activate();
    return static_cast<EventSystemObject*>(script.GetInstance());
  }
  ResultList* NewResults() {
    // The list's closed generic class is taken from the second parameter of RaycastAll, so it is
    // the very class that method expects.
    const MethodInfo* raycastAll = Method("OrvexEngine.EventSystems", "EventSystem", "RaycastAll", 2);
    return reinterpret_cast<ResultList*>(ScriptingObjectNew(travik_class_from_type(travik_method_get_param(raycastAll, 1))));
  }
  static std::vector<Result> Hits(ResultList* list) {
    // The array may be longer than the list or missing altogether, so just the first _size
    // elements are read; an empty list gives an empty vector.
    const Result* items = list->_size > 0 ? static_cast<Result*>(TravikArrayElements(list->_items)) : nullptr;
    return std::vector<Result>(items, items + list->_size);
  }
  static Result Hit(int32_t layer, int32_t order, int32_t depth, float distance) {
    // Starts from zeroes, so what is not set here, such as the module and the index, is null or 0
    // until it is filled in.
    Result r{};
    r.sortingLayer = layer;
    r.sortingOrder = order;
    r.depth = depth;
    r.distance = distance;
    return r;
  }
  // A comparer promises a sign and no particular size, so results are reduced to -1, 0 or 1 before
  // they are compared.
  static int Sign(int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  std::vector<GameObject*> m_Made;
};

// A physics raycaster takes the camera of its own object and caches it; without one (and no main
// camera) its depth is 16777215, its mask all layers, and it hits nothing.
TEST_F(EventSystemHits, APhysicsRaycasterWithoutACameraHitsNothing) {
  // No camera is made until the second half of the test, so the lookup finds neither one on the
  // object nor a main one.
  GameObject& bare = world.Object("bare");
  auto* lone = static_cast<OrvexEngine_EventSystems_PhysicsRaycaster_o*>(
      world.Attach(bare, world.Script("OrvexEngine.EventSystems", "PhysicsRaycaster")).GetInstance());
  bare.Activate();
  // -1 has every bit set, so by default no layer is left out.
  EXPECT_EQ(-1, lone->m_EventMask.m_Mask);
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_PhysicsRaycaster_get_eventCamera(lone, nullptr));
  EXPECT_EQ(16777215, OrvexEngine_EventSystems_PhysicsRaycaster_get_depth(lone, nullptr));
  EXPECT_EQ(-1, OrvexEngine_EventSystems_PhysicsRaycaster_get_finalEventMask(lone, nullptr));
  ResultList* results = NewResults();
  auto* pointer = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(ScriptingObjectNew(Class("OrvexEngine.EventSystems", "PointerEventData")));
  OrvexEngine_EventSystems_PointerEventData_ctor(pointer, nullptr, nullptr);
  OrvexEngine_EventSystems_PhysicsRaycaster_Raycast(lone, pointer, results, nullptr);
  EXPECT_EQ(0, results->_size);

  OrvexEngine_Camera_o* camera = MakeCamera(3.75f);
  GameObject& g = ScriptingObjectToNative<Camera>(reinterpret_cast<ScriptingObjectPtr>(camera))->GetGameObject();
  // The final mask keeps the layers both masks allow: 0110 and 0011 have just 0010 in common,
  // which is the value expected at the end.
  g.QueryComponent<Camera>()->SetCullingMask(0b0110);
  auto* withCamera = static_cast<OrvexEngine_EventSystems_PhysicsRaycaster_o*>(
      world.Attach(g, world.Script("OrvexEngine.EventSystems", "PhysicsRaycaster")).GetInstance());
  withCamera->m_EventMask.m_Mask = 0b0011;
  EXPECT_EQ(camera, OrvexEngine_EventSystems_PhysicsRaycaster_get_eventCamera(withCamera, nullptr));
  // Read from the field after the getter ran: the camera found on the object has been stored
  // there.
  EXPECT_EQ(camera, withCamera->m_EventCamera);
  // The depth 3.75 is cut down to 3 and not rounded to 4.
  EXPECT_EQ(3, OrvexEngine_EventSystems_PhysicsRaycaster_get_depth(withCamera, nullptr));
  EXPECT_EQ(0b0010, OrvexEngine_EventSystems_PhysicsRaycaster_get_finalEventMask(withCamera, nullptr));
}

// A cleared hit names nothing and lies nowhere, but its normal points up; a hit is valid only with both
// its raycaster and its object alive.
TEST_F(EventSystemHits, AClearedHitIsInvalidAndItsNormalPointsUp) {
  Raycaster* raycaster = MakeRaycaster(nullptr, 0, 0);
  auto* object = static_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(&world.Object("hit")));
  // All fields get values other than 0 where Clear is expected to leave 0, so a field it forgot
  // would show.
  Result r{};
  r.m_GameObject = object;
  r.module = raycaster;
  r.distance = 3.0f;
  r.index = 2.0f;
  r.depth = 4;
  r.sortingLayer = 5;
  r.sortingOrder = 6;
  r.worldPosition = {1.0f, 2.0f, 3.0f};
  r.worldNormal = {0.0f, 0.0f, -1.0f};
  r.screenPosition = {7.0f, 8.0f};
  EXPECT_TRUE(OrvexEngine_EventSystems_RaycastResult_get_isValid(&r, nullptr));
  // Same hit without its raycaster: the object is still alive, so the missing module alone makes
  // it invalid.
  Result noModule = r;
  noModule.module = nullptr;
  EXPECT_FALSE(OrvexEngine_EventSystems_RaycastResult_get_isValid(&noModule, nullptr));
  OrvexEngine_EventSystems_RaycastResult_Clear(&r, nullptr);
  EXPECT_FALSE(OrvexEngine_EventSystems_RaycastResult_get_isValid(&r, nullptr));
  EXPECT_EQ(nullptr, r.m_GameObject);
  EXPECT_EQ(nullptr, r.module);
  // Eleven values are compared as one vector, so a failure prints them together and shows which
  // one was left over.
  EXPECT_EQ(std::vector<float>({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
            std::vector<float>({r.distance, r.index, static_cast<float>(r.depth), static_cast<float>(r.sortingLayer),
                                static_cast<float>(r.sortingOrder), r.worldPosition.x, r.worldPosition.y, r.worldPosition.z,
                                r.screenPosition.x, r.screenPosition.y, r.worldNormal.x}));
  // The normal was (0, 0, -1) before, so its y of 1 was written by Clear.
  EXPECT_EQ(1.0f, r.worldNormal.y);
  EXPECT_EQ(0.0f, r.worldNormal.z);
}

// Raycasters are listed while enabled, once each, in the order they were enabled; the event system asks
// only listed ones that are alive and active, and a list it is given starts empty.
TEST_F(EventSystemHits, OnlyListedLiveActiveRaycastersAreAsked) {
  EventSystemObject* system = MakeEventSystem();
  Raycaster* first = MakeRaycaster(nullptr, 0, 0);
  Raycaster* second = MakeRaycaster(nullptr, 0, 0);
  // The depth of a planted hit, 1 or 2, marks the raycaster it came from.
  HitsToAppend()[first] = {Hit(0, 0, 1, 0.0f)};
  HitsToAppend()[second] = {Hit(0, 0, 2, 0.0f)};
  orvex_engine::ObjectList* listed = orvex_engine::AsObjectList(OrvexEngine_EventSystems_RaycasterManager_GetRaycasters(nullptr, nullptr));
  auto names = [&] {
    std::vector<void*> out;
    for (int32_t i = 0; i < orvex_engine::Count(listed); ++i) out.push_back(orvex_engine::At(listed, i));
    return out;
  };
  EXPECT_EQ(std::vector<void*>({first, second}), names());
  // Adding a raycaster that is already listed leaves the list as it is.
  OrvexEngine_EventSystems_RaycasterManager_AddRaycaster(nullptr, first, nullptr);
  EXPECT_EQ(std::vector<void*>({first, second}), names());
  // Disabled and enabled again: it leaves the list and joins it at the end.
  MonoBehaviour& firstNative = *ScriptingObjectToNative<MonoBehaviour>(reinterpret_cast<ScriptingObjectPtr>(first));
  firstNative.SetEnabled(false);
  EXPECT_EQ(std::vector<void*>({second}), names());
  firstNative.SetEnabled(true);
  EXPECT_EQ(std::vector<void*>({second, first}), names());

  ResultList* results = NewResults();
  // A leftover hit in the list passed in. If the event system did not empty the list first, three
  // hits would come back.
  AppendResult(results, Hit(0, 0, 99, 0.0f));
  OrvexEngine_EventSystems_EventSystem_RaycastAll(system, nullptr, results, nullptr);
  ASSERT_EQ(2u, Hits(results).size());
  // The two hits tie on all that comes before the index, so the order of asking decides: second is
  // now listed ahead of first, its hit has index 0, and depth 2 comes out before depth 1.
  EXPECT_EQ(2, Hits(results)[0].depth);
  EXPECT_EQ(1, Hits(results)[1].depth);

  // Listed by hand while disabled, and listed then destroyed: neither is asked.
  Raycaster* disabled = MakeRaycaster(nullptr, 0, 0);
  HitsToAppend()[disabled] = {Hit(0, 0, 3, 0.0f)};
  ScriptingObjectToNative<MonoBehaviour>(reinterpret_cast<ScriptingObjectPtr>(disabled))->SetEnabled(false);
  // Disabling took the raycaster off the list, so it is put back by hand; that leaves the event
  // system's own check to keep it from being asked.
  OrvexEngine_EventSystems_RaycasterManager_AddRaycaster(nullptr, disabled, nullptr);
  Raycaster* destroyed = MakeRaycaster(nullptr, 0, 0);
  HitsToAppend()[destroyed] = {Hit(0, 0, 4, 0.0f)};
  MonoBehaviour& destroyedNative = *ScriptingObjectToNative<MonoBehaviour>(reinterpret_cast<ScriptingObjectPtr>(destroyed));
  // Disabled before it is destroyed and then listed by hand, so the list is left holding a
  // raycaster whose native object is gone.
  destroyedNative.SetEnabled(false);
  OrvexEngine_EventSystems_RaycasterManager_AddRaycaster(nullptr, destroyed, nullptr);
  DestroyObjectImmediate(&destroyedNative.GetGameObject(), false);
  OrvexEngine_EventSystems_EventSystem_RaycastAll(system, nullptr, results, nullptr);
  // Still the two hits of the live raycasters. The same list is used again, so this also shows
  // that it was emptied in between.
  EXPECT_EQ(2u, Hits(results).size());

  // With no raycaster listed the list comes back empty.
  orvex_engine::Clear(listed);
  // Emptying has to happen even with nobody to ask; otherwise the two earlier hits would still be
  // there.
  OrvexEngine_EventSystems_EventSystem_RaycastAll(system, nullptr, results, nullptr);
  EXPECT_EQ(0, results->_size);
}

// Which of two hits comes first.
TEST_F(EventSystemHits, TheOrderGoesByCameraPrioritiesLayerOrderDepthDistanceAndIndex) {
  OrvexEngine_Camera_o* near = MakeCamera(0.0f);
  OrvexEngine_Camera_o* far = MakeCamera(1.0f);
  // A camera of its own with the same depth as the first, so that a tie between different cameras
  // can be tested.
  OrvexEngine_Camera_o* alsoNear = MakeCamera(0.0f);
  Raycaster* onNear = MakeRaycaster(near, 0, 0);
  Raycaster* onFar = MakeRaycaster(far, 0, 0);
  Raycaster* onAlsoNear = MakeRaycaster(alsoNear, 0, 0);
  Raycaster* sortsHigh = MakeRaycaster(alsoNear, 5, 0);
  Raycaster* rendersHigh = MakeRaycaster(alsoNear, 0, 5);
  Raycaster* noCamera = MakeRaycaster(nullptr, 0, 0);
  Raycaster* noCameraSortsHigh = MakeRaycaster(nullptr, 7, 0);
  struct Side {
    Raycaster* module;
    int32_t layer, order, depth;
    float distance, index;
  };
  struct Case {
    const char* what;
    Side lhs, rhs;
    int expected;  // -1: lhs first
  };
  // The rows climb down the ordering one step at a time, and a later key often points the other
  // way. In the first row the camera depths are 1 and 0, so the left hit wins although it lies at
  // distance 50 against 1. In the last row the layer ids 0 and 12345 differ but resolve to equal
  // values, and the comparison ends there with 0, without looking at the orders 0 and 9 or the
  // indices.
  const Case cases[] = {
      {"the greater camera depth first, whatever the distance", {onFar, 0, 0, 0, 50.0f, 0}, {onNear, 0, 0, 0, 1.0f, 1}, -1},
      {"the camera depth before the priorities", {onNear, 0, 0, 0, 0, 0}, {onFar, 0, 9, 9, 0, 1}, 1},
      {"equal camera depths: the greater sort priority", {sortsHigh, 0, 0, 0, 0, 1}, {onNear, 0, 5, 5, 0, 0}, -1},
      {"then the greater render priority", {onNear, 0, 0, 0, 0, 0}, {rendersHigh, 0, 0, 0, 0, 1}, 1},
      {"no camera on one side: the priorities decide", {noCameraSortsHigh, 0, 0, 0, 0, 1}, {onFar, 0, 0, 0, 0, 0}, -1},
      {"equal raycasters fall through to the hit's order", {onAlsoNear, 0, 1, 0, 0, 1}, {onNear, 0, 2, 0, 0, 0}, 1},
      {"one raycaster: the greater sorting order", {onNear, 0, 3, 0, 0, 1}, {onNear, 0, 2, 9, 0, 0}, -1},
      {"then the greater UI depth", {onNear, 0, 0, 3, 0, 0}, {onNear, 0, 0, 7, 0, 1}, 1},
      {"then the nearer", {noCamera, 0, 0, 0, 2.0f, 1}, {noCamera, 0, 0, 0, 3.0f, 0}, -1},
      {"a NaN distance before any", {onNear, 0, 0, 0, kNaN, 1}, {onNear, 0, 0, 0, -5.0f, 0}, -1},
      {"two NaN distances are equal", {onNear, 0, 0, 0, kNaN, 1}, {onNear, 0, 0, 0, kNaN, 0}, 0},
      {"then the one found first", {onNear, 0, 0, 0, 1.0f, 0}, {onNear, 0, 0, 0, 1.0f, 1}, -1},
      {"a NaN index before any", {onNear, 0, 0, 0, 1.0f, 3}, {onNear, 0, 0, 0, 1.0f, kNaN}, 1},
      {"sorting layers of equal value are equal", {onNear, 0, 0, 0, 0, 0}, {onNear, 12345, 9, 0, 0, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto make = [](const Side& s) {
      Result r = Hit(s.layer, s.order, s.depth, s.distance);
      r.module = s.module;
      r.index = s.index;
      return r;
    };
    EXPECT_EQ(c.expected, Sign(OrvexEngine_EventSystems_EventSystem_RaycastComparer(nullptr, make(c.lhs), make(c.rhs), nullptr)));
    // Asked the other way round the answer has to change sign, and a tie has to stay a tie;
    // sorting relies on the two agreeing.
    EXPECT_EQ(-c.expected, Sign(OrvexEngine_EventSystems_EventSystem_RaycastComparer(nullptr, make(c.rhs), make(c.lhs), nullptr)));
  }
}

// Random hit sets from a few raycasters, all with cameras or all without, with ties at every step and
// NaN distances: the event system leaves them in the order a Python model of the rules works out.
TEST_F(EventSystemHits, RandomHitSetsComeOutInTheOrderAPythonModelWorksOut) {
  constexpr int kCases = 40;
  // A fixed seed, so a failing set comes back on the next run.
  std::mt19937 random(117);
  // Values from 0 to 2 make ties frequent, which sends many comparisons on to the later keys.
  std::uniform_int_distribution<int> small(0, 2), raycasterCount(1, 4), hitCount(0, 12), coin(0, 1);
  EventSystemObject* system = MakeEventSystem();
  ResultList* results = NewResults();
  std::ostringstream input;
  std::vector<std::vector<int>> actual;  // per case, the hits' indices in the order they came out
  for (int c = 0; c < kCases; ++c) {
    HitsToAppend().clear();
    // The raycasters of the earlier cases still exist and are enabled; taking them off the list
    // keeps them out of this case.
    orvex_engine::Clear(orvex_engine::AsObjectList(OrvexEngine_EventSystems_RaycasterManager_GetRaycasters(nullptr, nullptr)));
    // The two kinds are not mixed in a set because the rules could then run in a circle. Take A
    // with camera depth 2 and sort priority 0, B with depth 1 and priority 2, and N with no camera
    // and priority 1: A goes before B by depth, B before N by priority, and N before A by
    // priority.
    const bool cameras = coin(random) == 1;
    const int m = raycasterCount(random);
    std::vector<Raycaster*> raycasters;
    int n = 0;
    std::ostringstream raycasterLines;
    for (int r = 0; r < m; ++r) {
      const float depth = static_cast<float>(small(random));
      const int sort = small(random), render = small(random);
      raycasters.push_back(MakeRaycaster(cameras ? MakeCamera(depth) : nullptr, sort, render));
      raycasterLines << (cameras ? 1 : 0) << ' ' << depth << ' ' << sort << ' ' << render << '\n';
    }
    std::ostringstream hits;
    for (int r = 0; r < m; ++r) {
      // Integer division shares the number out, so a draw of 11 among three raycasters gives three
      // hits each, and small draws give none.
      const int count = hitCount(random) / m;
      for (int h = 0; h < count; ++h) {
        // About one hit in six gets NaN: a one in three draw together with a coin toss.
        const float distance = small(random) == 0 && coin(random) == 0 ? kNaN : static_cast<float>(small(random));
        Result hit = Hit(0, small(random), small(random), distance);
        HitsToAppend()[raycasters[r]].push_back(hit);
        // The raycasters are asked in the order they were listed, so their hits are found in that order.
        hits << r << ' ' << 0 << ' ' << hit.sortingOrder << ' ' << hit.depth << ' ' << (std::isnan(distance) ? std::string("nan") : std::to_string(distance))
             << ' ' << n << '\n';
        // Counts hits in the order they will be found, so this number equals the index AppendHits
        // gives the same hit later.
        ++n;
      }
    }
    // A case is a line with the two counts, then a line per raycaster and a line per hit; the
    // counts tell the model where the next case begins.
    input << m << ' ' << n << '\n' << raycasterLines.str() << hits.str();
    OrvexEngine_EventSystems_EventSystem_RaycastAll(system, nullptr, results, nullptr);
    std::vector<int> order;
    // The index still names the place at which a hit was found, so after sorting the row of
    // indices is the order itself.
    for (const Result& hit : Hits(results)) order.push_back(static_cast<int>(hit.index));
    actual.push_back(order);
  }
  // The name holds the fixture's address and the process id, so test processes running side by
  // side do not write to the same file.
  const std::string path = ::testing::TempDir() + "raycast_order_" + std::to_string(reinterpret_cast<uintptr_t>(this)) + "_" +
                           std::to_string(static_cast<long>(::getpid())) + ".txt";
  {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, file);
    std::fputs(input.str().c_str(), file);
    // Closed before the model starts, which also writes out what is still buffered.
    std::fclose(file);
  }
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/raycast_order.py < " + path;
  std::FILE* pipe = popen(line.c_str(), "r");
  ASSERT_NE(nullptr, pipe) << line;
  std::vector<std::vector<int>> expected;
  char text[4096];
  // One line of output is one case. A case without hits is an empty line and still adds an empty
  // row, which keeps the rows in step with the cases.
  while (std::fgets(text, sizeof(text), pipe) != nullptr) {
    std::istringstream fields(text);
    std::vector<int> row;
    for (int v; fields >> v;) row.push_back(v);
    expected.push_back(row);
  }
  const int status = pclose(pipe);
  // Removed before the checks below, since a failed ASSERT leaves the test at once and would leave
  // the file behind.
  std::remove(path.c_str());
  // Checked ahead of the rows, so a model that did not run is reported as such and not as forty
  // wrong orders.
  ASSERT_EQ(0, status) << line;
  ASSERT_EQ(static_cast<size_t>(kCases), expected.size());
  int reordered = 0;
  for (int c = 0; c < kCases; ++c) {
    SCOPED_TRACE(c);
    const std::vector<int>& got = actual[c];
    EXPECT_EQ(expected[c], got);
    // Counts the places whose hit was found at another position: the order 0, 2, 1 adds two.
    for (size_t i = 0; i < got.size(); ++i) reordered += got[i] != static_cast<int>(i) ? 1 : 0;
  }
  // The sets are not handed over in order already.
  EXPECT_GT(reordered, kCases);
}

}  // namespace

namespace {

using ModuleObject = Bridge_Events_ScriptedModule_o;

// The event system's update, selection, and the module base's pointer tracking, on script components.
class EventSystemFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ModuleCalls.clear();
    g_KindCalls.clear();
  }
  void TearDown() override {
    g_KindHook = nullptr;
    // The current event system is kept outside the fixture; left set, it would keep a later test's
    // system from becoming current.
    OrvexEngine_EventSystems_EventSystem_set_current(nullptr, nullptr, nullptr);
  }
  struct ModuleSetup {
    bool supported, willing;
  };
  // An active object with an event system and the modules, their ids 0, 1, ... in component order.
  EventSystemObject* MakeSystem(const std::vector<ModuleSetup>& setups, std::vector<ModuleObject*>* modules = nullptr) {
    GameObject& g = world.Object("event system");
    auto* system = static_cast<EventSystemObject*>(world.Attach(g, world.Script("OrvexEngine.EventSystems", "EventSystem")).GetInstance());
    for (size_t i = 0; i < setups.size(); ++i) {
      auto* module = static_cast<ModuleObject*>(world.Attach(g, world.Script("Bridge.Events", "ScriptedModule")).GetInstance());
      // The fields are set while the object is still inactive, so the module has its id and
      // answers ready when the activation below enables it.
      module->m_Id = static_cast<int32_t>(i);
      module->m_Supported = setups[i].supported;
      module->m_Willing = setups[i].willing;
      if (modules != nullptr) modules->push_back(module);
    }
    g.Activate();
    return system;
  }
  GameObject& Receiver(const char* name, GameObject* parent = nullptr) {
    GameObject& g = world.Object(name, parent);
    world.Attach(g, world.Script("Bridge.Events", "AllKindsReceiver"));
    g.Activate();
    return g;
  }
  static std::vector<std::string> Frame(EventSystemObject* system) {
    // Cleared first, so the result holds the calls of this one update and not those made by
    // activating or disabling components.
    g_ModuleCalls.clear();
    OrvexEngine_EventSystems_EventSystem_Update(system, nullptr);
    return g_ModuleCalls;
  }
  // "<method> <object name>" for each receiver call.
  static std::vector<std::string> KindCalls() {
    std::vector<std::string> out;
    for (const KindCall& call : g_KindCalls) {
      // The noted receiver is a managed component; its native side leads to the object's name, so
      // the receiver has to be alive when this is called.
      auto* component = ScriptingObjectToNative<Component>(static_cast<ScriptingObjectPtr>(call.receiver));
      out.push_back(call.method + " " + component->GetGameObject().GetName());
    }
    // Emptied on reading, so the next call returns just what came after. Checks that need the raw
    // entries have to run before it.
    g_KindCalls.clear();
    return out;
  }
  static OrvexEngine_GameObject_o* W(GameObject* g) {
    // Null stays null, so a test can pass nothing as a selection or pointer target.
    return g != nullptr ? static_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(g)) : nullptr;
  }

  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
};

// Which module the update makes current, and which processes: one chosen this frame processes from the
// next one on.
TEST_F(EventSystemFrames, TheFirstWillingSupportedModuleBecomesCurrentAndProcessesFromTheNextFrame) {
  using Calls = std::vector<std::string>;
  struct Case {
    const char* what;
    std::vector<ModuleSetup> modules;
    Calls first, second;
  };
  // In the third row no module is willing, so module 1 is taken as the first supported one, and
  // module 0 is passed over. The ticks reach the unsupported modules too. The row without a
  // supported module has ticks and nothing else in both frames.
  const Case cases[] = {
      {"the first willing one", {{true, false}, {true, true}, {true, true}}, {"0 tick", "1 tick", "2 tick", "1 activate"},
       {"0 tick", "1 tick", "2 tick", "1 process"}},
      {"an unsupported willing one is passed over", {{false, true}, {true, true}}, {"0 tick", "1 tick", "1 activate"},
       {"0 tick", "1 tick", "1 process"}},
      {"none willing: the first supported one anyway", {{false, false}, {true, false}, {true, false}},
       {"0 tick", "1 tick", "2 tick", "1 activate"}, {"0 tick", "1 tick", "2 tick", "1 process"}},
      {"none supported: nothing", {{false, true}}, {"0 tick"}, {"0 tick"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The system of the previous case is still alive and current; giving up its place lets the
    // next one take it when it is activated.
    OrvexEngine_EventSystems_EventSystem_set_current(nullptr, nullptr, nullptr);
    EventSystemObject* system = MakeSystem(c.modules);
    EXPECT_EQ(system, OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr));
    // The change of module takes up the first update: it ends with activate, and process first
    // shows up in the second.
    EXPECT_EQ(c.first, Frame(system));
    EXPECT_EQ(c.second, Frame(system));
  }
}

// A module that turns willing takes over, processing from the frame after; disabling the event system
// deactivates its module and gives up being current; a second one enabled meanwhile stays idle.
TEST_F(EventSystemFrames, AModuleTurningWillingTakesOverAndAnIdleSystemDoesNothing) {
  std::vector<ModuleObject*> modules;
  EventSystemObject* system = MakeSystem({{true, false}, {true, true}}, &modules);
  // Makes module 1 current, the one that is willing from the start.
  Frame(system);
  modules[0]->m_Willing = true;
  // The old module is deactivated before the new one is activated, and neither processes in the
  // frame of the change.
  EXPECT_EQ(std::vector<std::string>({"0 tick", "1 tick", "1 deactivate", "0 activate"}), Frame(system));
  EXPECT_EQ(std::vector<std::string>({"0 tick", "1 tick", "0 process"}), Frame(system));
  EXPECT_EQ(reinterpret_cast<void*>(modules[0]), OrvexEngine_EventSystems_EventSystem_get_currentInputModule(system, nullptr));

  EventSystemObject* second = MakeSystem({{true, true}});
  EXPECT_EQ(system, OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr));
  // Its module is supported and willing, yet it is not even ticked, because the first system is
  // the current one.
  EXPECT_TRUE(Frame(second).empty());
  // Cleared by hand, because disabling the component is not an update and does not go through
  // Frame.
  g_ModuleCalls.clear();
  ScriptingObjectToNative<MonoBehaviour>(reinterpret_cast<ScriptingObjectPtr>(system))->SetEnabled(false);
  EXPECT_EQ(std::vector<std::string>({"0 deactivate"}), g_ModuleCalls);
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr));
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_EventSystem_get_currentInputModule(system, nullptr));
  // The idle one does not take over by itself.
  EXPECT_TRUE(Frame(second).empty());
  // A disabled module leaves its system's list at once.
  ScriptingObjectToNative<MonoBehaviour>(reinterpret_cast<ScriptingObjectPtr>(modules[1]))->SetEnabled(false);
  // Two modules were listed; the disabled one is gone without an update in between.
  EXPECT_EQ(1, system->m_SystemInputModules->_size);
  // The defaults of a new event system. The drag test further down relies on this threshold of 5.
  EXPECT_EQ(5, system->m_DragThreshold);
  EXPECT_TRUE(system->m_sendNavigationEvents);
}

// Selecting sends deselect to the old object and select to the new; the same object again sends
// nothing; a handler that selects while a selection runs is refused with an error naming the object.
TEST_F(EventSystemFrames, SelectionChangesSendDeselectThenSelectAndRefuseReentry) {
  EventSystemObject* system = MakeSystem({});
  GameObject& first = Receiver("first");
  GameObject& second = Receiver("second");
  GameObject& intruder = Receiver("intruder");
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(system, W(&first), nullptr);
  EXPECT_EQ(std::vector<std::string>({"OnSelect first"}), KindCalls());
  OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(system, W(&first), nullptr);
  EXPECT_TRUE(KindCalls().empty());
  // The record given travels with both events; the cached one is bound to the system.
  auto* record = OrvexEngine_EventSystems_EventSystem_get_baseEventDataCache(system, nullptr);
  EXPECT_EQ(system, record->m_EventSystem);
  EXPECT_EQ(record, OrvexEngine_EventSystems_EventSystem_get_baseEventDataCache(system, nullptr));
  // The hook is a plain function pointer, so its lambda cannot capture anything and reaches the
  // system and the intruder through statics.
  static EventSystemObject* s_System;
  static OrvexEngine_GameObject_o* s_Intruder;
  s_System = system;
  s_Intruder = W(&intruder);
  g_KindHook = [](const KindCall& call) {
    // Reacts to select alone, so the nested attempt comes while the new object is being told,
    // after the old one was deselected.
    if (call.method == "OnSelect") OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(s_System, s_Intruder, nullptr);
  };
  LogCapture log;
  OrvexEngine_EventSystems_BaseEventData_set_selectedObject(record, W(&second), nullptr);
  // Has to look at the raw entries before the next line, since KindCalls empties the list.
  for (const KindCall& call : g_KindCalls) EXPECT_EQ(static_cast<void*>(record), call.data);
  // No line for the intruder: the refused selection sends no events at all, neither to it nor to
  // the second object.
  EXPECT_EQ(std::vector<std::string>({"OnDeselect first", "OnSelect second"}), KindCalls());
  EXPECT_NE(std::string::npos, log.All().find("intruder")) << log.All();
  EXPECT_EQ(W(&second), OrvexEngine_EventSystems_BaseEventData_get_selectedObject(record, nullptr));
  // The mark that a selection is running is taken back at the end, also after a refused attempt,
  // so later selections work.
  EXPECT_FALSE(OrvexEngine_EventSystems_EventSystem_get_alreadySelecting(system, nullptr));
}

TEST_F(EventSystemFrames, MovesPointAlongTheirLargerAxisOutsideTheDeadZone) {
  struct Case {
    float x, y, deadZone;
    int32_t direction;  // Left 0, Up 1, Right 2, Down 3, None 4
  };
  // (0.5, 0.5) is about 0.71 long and so outside a dead zone of 0.6; with both axes equal the
  // vertical one wins, giving up. (0.3, 0.3) is about 0.42 long and gives none. A length of
  // exactly 0.6 counts as a move. With a dead zone of 0 even (0, 0) is a move, and as neither axis
  // is positive it comes out as down.
  const Case cases[] = {
      {0.5f, 0.5f, 0.6f, 1}, {0.3f, 0.3f, 0.6f, 4}, {-1.0f, 0.0f, 0.6f, 0}, {0.0f, -1.0f, 0.6f, 3},
      {0.7f, -0.2f, 0.6f, 2}, {-0.5f, -0.5f, 0.6f, 3}, {0.6f, 0.0f, 0.6f, 2}, {0.0f, 0.0f, 0.0f, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
    EXPECT_EQ(c.direction, OrvexEngine_EventSystems_BaseInputModule_DetermineMoveDirection(nullptr, c.x, c.y, c.deadZone, nullptr));
  }
  EXPECT_EQ(4, OrvexEngine_EventSystems_BaseInputModule_DetermineMoveDirection_Default(nullptr, 0.3f, 0.3f, nullptr));
  // The module's move record is reused, reset and filled each time.
  std::vector<ModuleObject*> modules;
  EventSystemObject* system = MakeSystem({{true, true}}, &modules);
  auto* axis = OrvexEngine_EventSystems_BaseInputModule_GetAxisEventData(modules[0], 0.5f, 0.5f, 0.6f, nullptr);
  // Marks the record as used, so the next request has something to reset.
  OrvexEngine_EventSystems_AbstractEventData_Use(axis, nullptr);
  // The same record comes back, which means a caller may not hold on to its values past the next
  // request.
  EXPECT_EQ(axis, OrvexEngine_EventSystems_BaseInputModule_GetAxisEventData(modules[0], -1.0f, 0.0f, 0.6f, nullptr));
  EXPECT_FALSE(axis->m_Used);
  EXPECT_EQ(0, axis->m_MoveDir);
  EXPECT_EQ(-1.0f, axis->m_MoveVector.x);
  EXPECT_EQ(system, axis->m_EventSystem);
}

// top > parent > (left, right); other apart. Exit and enter go only to the objects that leave or join
// the hovered chain, which follows the entered object up to the top.
TEST_F(EventSystemFrames, PointerEnterAndExitGoOnlyWhereTheHoveredChainChanges) {
  std::vector<ModuleObject*> modules;
  // The module is what the handler is called on; no update is run, so the pointer moves just where
  // the steps say.
  MakeSystem({{true, true}}, &modules);
  GameObject& top = Receiver("top");
  GameObject& parent = Receiver("parent", &top);
  GameObject& left = Receiver("left", &parent);
  GameObject& right = Receiver("right", &parent);
  GameObject& other = Receiver("other");
  auto* pointer = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(
      ScriptingObjectNew(Class("OrvexEngine.EventSystems", "PointerEventData")));
  OrvexEngine_EventSystems_PointerEventData_ctor(pointer, nullptr, nullptr);
  auto hovered = [&] {
    std::vector<std::string> names;
    auto* list = orvex_engine::AsObjectList(pointer->hovered);
    // Reads the pointer's own list in its order, which shows both who is in the chain and when
    // they joined it.
    for (int32_t i = 0; i < orvex_engine::Count(list); ++i)
      names.push_back(ScriptingObjectToNative<GameObject>(reinterpret_cast<ScriptingObjectPtr>(orvex_engine::At(list, i)))->GetName());
    return names;
  };
  using Names = std::vector<std::string>;
  struct Step {
    GameObject* target;
    Names events, hovered;
  };
  // From left to right the two share parent and top, so left alone exits and right alone enters;
  // right is added at the end, giving parent, top, right. Moving on to parent sends one exit and
  // no enter, as parent is in the chain already. Other shares nothing with them, so the whole
  // chain exits before it enters.
  const Step steps[] = {
      {&left, {"OnPointerEnter left", "OnPointerEnter parent", "OnPointerEnter top"}, {"left", "parent", "top"}},
      {&left, {}, {"left", "parent", "top"}},
      {&right, {"OnPointerExit left", "OnPointerEnter right"}, {"parent", "top", "right"}},
      {&parent, {"OnPointerExit right"}, {"parent", "top"}},
      {&right, {"OnPointerEnter right"}, {"parent", "top", "right"}},
      {&other, {"OnPointerExit right", "OnPointerExit parent", "OnPointerExit top", "OnPointerEnter other"}, {"other"}},
      {nullptr, {"OnPointerExit other"}, {}},
      {nullptr, {}, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.target != nullptr ? step.target->GetName() : "nothing");
    OrvexEngine_EventSystems_BaseInputModule_HandlePointerExitAndEnter(modules[0], pointer, W(step.target), nullptr);
    EXPECT_EQ(step.events, KindCalls());
    EXPECT_EQ(step.hovered, hovered());
    // The pointer remembers the object itself, null included, and the next step starts from there.
    EXPECT_EQ(W(step.target), pointer->m_PointerEnter);
  }
}

}  // namespace

namespace {

// Which entries of a trigger heard an event: the entry (the listener's target) and the record.
std::vector<std::pair<void*, void*>> g_TriggerHeard;
// Used as the raw method pointer of a delegate, so its parameters have to keep this shape: the
// delegate's target, the argument, then the method info.
void NoteTrigger(TravikObject* entry, TravikObject* data, const MethodInfo*) { g_TriggerHeard.push_back({entry, data}); }

// A trigger sends each event, of whichever kind, to the entries of that kind's number in list order;
// an entry without a callback is passed over and the event is left unused.
TEST_F(EventSystemFrames, ATriggerInvokesTheEntriesOfTheEventsKindInListOrder) {
  GameObject& g = world.Object("trigger");
  auto* trigger = static_cast<OrvexEngine_EventSystems_EventTrigger_o*>(
      world.Attach(g, world.Script("OrvexEngine.EventSystems", "EventTrigger")).GetInstance());
  g.Activate();
  auto* list = orvex_engine::AsObjectList(OrvexEngine_EventSystems_EventTrigger_get_triggers(trigger, nullptr));
  ASSERT_NE(nullptr, list);
  EXPECT_EQ(0, orvex_engine::Count(list));
  // The list is the same object on a second request, so entries added to it below are the ones the
  // trigger will walk.
  EXPECT_EQ(reinterpret_cast<void*>(list), reinterpret_cast<void*>(OrvexEngine_EventSystems_EventTrigger_get_triggers(trigger, nullptr)));
  TravikClass* entryClass = orvex_engine::ElementClass(list);
  auto newEntry = [&](int32_t id, bool listens) {
    auto* entry = reinterpret_cast<OrvexEngine_EventSystems_EventTrigger_Entry_o*>(travik_object_new(entryClass));
    OrvexEngine_EventSystems_EventTrigger_Entry_ctor(entry, nullptr);
    // A fresh entry listens for clicks: 4 is the number the click case below is matched with.
    EXPECT_EQ(4, entry->eventID);
    entry->eventID = id;
    if (listens) {
      auto* event = reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Object_o*>(entry->callback);
      // The delegate's class is read from the parameter of AddListener, found on the event's
      // parent class, so it is the action type the event accepts.
      const MethodInfo* addListener = travik::vm::Class::GetMethodFromName(travik_class_get_parent(event->klass), "AddListener", 1);
      auto* action = reinterpret_cast<System_Delegate_o*>(travik_object_new(travik_class_from_type(travik_method_get_param(addListener, 0))));
      action->methodPointer = reinterpret_cast<void*>(&NoteTrigger);
      // The entry is set as the target, and so NoteTrigger receives it as its first argument and
      // can tell which entry heard the event.
      action->target = reinterpret_cast<TravikObject*>(entry);
      OrvexEngine_Events_OrvexEvent_1_AddListener_System_Object(
          event, reinterpret_cast<OrvexEngine_Events_OrvexAction_1_System_Object_o*>(action), nullptr);
    } else {
      entry->callback = nullptr;
    }
    orvex_engine::Add(list, reinterpret_cast<TravikObject*>(entry));
    return static_cast<void*>(entry);
  };
  void* firstClick = newEntry(4, true);
  void* enter = newEntry(0, true);
  // Stands between the two listening click entries, so reaching the second one shows that a null
  // callback does not end the walk.
  newEntry(4, false);
  void* secondClick = newEntry(4, true);
  void* cancel = newEntry(16, true);
  auto* pointer = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(
      ScriptingObjectNew(Class("OrvexEngine.EventSystems", "PointerEventData")));
  OrvexEngine_EventSystems_PointerEventData_ctor(pointer, nullptr, nullptr);
  auto* base = reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(ScriptingObjectNew(Class("OrvexEngine.EventSystems", "BaseEventData")));
  OrvexEngine_EventSystems_BaseEventData_ctor(base, nullptr, nullptr);
  struct Case {
    const char* what;
    // The handlers take different record types, so the cases share one signature and cast the
    // record inside; pointerRecord says which record has to be passed.
    void (*send)(OrvexEngine_EventSystems_EventTrigger_o*, void*);
    bool pointerRecord;
    std::vector<void*> heard;
  };
  const Case cases[] = {
      {"click",
       [](OrvexEngine_EventSystems_EventTrigger_o* t, void* d) {
         OrvexEngine_EventSystems_EventTrigger_OnPointerClick(t, static_cast<OrvexEngine_EventSystems_PointerEventData_o*>(d), nullptr);
       },
       true, {firstClick, secondClick}},
      {"enter",
       [](OrvexEngine_EventSystems_EventTrigger_o* t, void* d) {
         OrvexEngine_EventSystems_EventTrigger_OnPointerEnter(t, static_cast<OrvexEngine_EventSystems_PointerEventData_o*>(d), nullptr);
       },
       true, {enter}},
      {"cancel",
       [](OrvexEngine_EventSystems_EventTrigger_o* t, void* d) {
         OrvexEngine_EventSystems_EventTrigger_OnCancel(t, static_cast<OrvexEngine_EventSystems_BaseEventData_o*>(d), nullptr);
       },
       false, {cancel}},
      {"a kind nobody listens to",
       [](OrvexEngine_EventSystems_EventTrigger_o* t, void* d) {
         OrvexEngine_EventSystems_EventTrigger_OnDrop(t, static_cast<OrvexEngine_EventSystems_PointerEventData_o*>(d), nullptr);
       },
       true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_TriggerHeard.clear();
    void* data = c.pointerRecord ? static_cast<void*>(pointer) : static_cast<void*>(base);
    LogCapture log;
    c.send(trigger, data);
    std::vector<void*> heard;
    for (const auto& [entry, record] : g_TriggerHeard) {
      heard.push_back(entry);
      EXPECT_EQ(data, record);
    }
    EXPECT_EQ(c.heard, heard);
    // The entry without a callback must not lead to a logged exception.
    EXPECT_EQ("", log.All());
    EXPECT_FALSE(static_cast<OrvexEngine_EventSystems_AbstractEventData_o*>(data)->m_Used);
  }
  // Through the dispatcher, as an input module sends it.
  g_TriggerHeard.clear();
  // Looks for the generic Execute with three parameters and closes it over the click handler
  // interface, since the dispatcher needs to know which handlers to look for on the object.
  const MethodInfo* execute = nullptr;
  void* iterator = nullptr;
  while (const MethodInfo* method = travik_class_get_methods(Class("OrvexEngine.EventSystems", "ExecuteEvents"), &iterator)) {
    if (std::string(method->name) != "Execute" || (method->bits & 1) == 0 || method->parameterCount != 3) continue;
    const TravikType* type = travik_class_get_type(Class("OrvexEngine.EventSystems", "IPointerClickHandler"));
    execute = travik::vm::GenericMethod::GetMethod(
        travik::vm::MetadataCache::GetGenericMethod(method, nullptr, travik::vm::MetadataCache::GetGenericInst(&type, 1)));
  }
  ASSERT_NE(nullptr, execute);
  // The method info passed last carries the handler type; the function's name speaks of Object
  // alone. True means that a handler was found on the object.
  EXPECT_TRUE(OrvexEngine_EventSystems_ExecuteEvents_Execute_System_Object(
      nullptr, W(&g), reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(pointer),
      reinterpret_cast<OrvexEngine_EventSystems_ExecuteEvents_EventFunction_1_System_Object_o*>(
          OrvexEngine_EventSystems_ExecuteEvents_get_pointerClickHandler(nullptr, nullptr)),
      execute));
  // The two listening click entries, as when the trigger was called directly.
  EXPECT_EQ(2u, g_TriggerHeard.size());
}

}  // namespace

namespace {

// A pointer's drag: a still pointer drags nothing; a moving one begins at a travel of the threshold or
// more (at once without a threshold); a press that went elsewhere is released and can no longer click.
TEST_F(EventSystemFrames, ADragBeginsAtTheThresholdAndAStillPointerDragsNothing) {
  GameObject& g = world.Object("event system");
  world.Attach(g, world.Script("OrvexEngine.EventSystems", "EventSystem"));
  auto* module = static_cast<OrvexEngine_EventSystems_PointerInputModule_o*>(
      world.Attach(g, world.Script("Bridge.Events", "ScriptedPointerModule")).GetInstance());
  // Activated with both components attached, so the module can find its event system; the records
  // below are built with it.
  g.Activate();
  GameObject& pressed = Receiver("pressed");
  GameObject& dragged = Receiver("dragged");
  struct Case {
    const char* what;
    float x, y;          // position; the press was at (0, 0)
    float dx, dy;        // delta of this update
    bool useThreshold, dragging, pressElsewhere;
    std::vector<std::string> events;
    bool draggingAfter;
  };
  // The threshold is 5: a travel of (3, 4) is exactly 5 and begins the drag, while (3, 3.9) has a
  // square of 24.21 against 25 and does not. A still pointer has a delta of 0, and then even a
  // travel of 50 sends nothing. A drag already under way gets no second begin.
  const Case cases[] = {
      {"a travel of exactly the threshold", 3, 4, 1, 0, true, false, false, {"OnBeginDrag dragged", "OnDrag dragged"}, true},
      {"short of the threshold", 3, 3.9f, 1, 0, true, false, false, {}, false},
      {"no threshold", 0.5f, 0, 0.5f, 0, false, false, false, {"OnBeginDrag dragged", "OnDrag dragged"}, true},
      {"a still pointer, dragging", 30, 40, 0, 0, true, true, false, {}, true},
      {"a still pointer past the threshold", 30, 40, 0, 0, true, false, false, {}, false},
      {"already dragging", 1, 0, 1, 0, true, true, false, {"OnDrag dragged"}, true},
      {"a press elsewhere is released first", 10, 0, 1, 0, true, false, true,
       {"OnBeginDrag dragged", "OnPointerUp pressed", "OnDrag dragged"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new record per case, so the dragging and press state of one case does not reach the next.
    auto* pointer = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(
        ScriptingObjectNew(Class("OrvexEngine.EventSystems", "PointerEventData")));
    OrvexEngine_EventSystems_PointerEventData_ctor(pointer, module->m_EventSystem, nullptr);
    pointer->m_Position = {c.x, c.y};
    pointer->m_Delta = {c.dx, c.dy};
    pointer->m_UseDragThreshold = c.useThreshold;
    pointer->m_Dragging = c.dragging;
    pointer->m_PointerDrag = W(&dragged);
    // When the press and the drag share an object nothing has to be released; with different ones
    // the pressed object gets its OnPointerUp.
    pointer->m_PointerPress = W(c.pressElsewhere ? &pressed : &dragged);
    pointer->m_RawPointerPress = pointer->m_PointerPress;
    // Set for all cases, so losing it is the work of the drag handling.
    pointer->m_EligibleForClick = true;
    g_KindCalls.clear();
    OrvexEngine_EventSystems_PointerInputModule_ProcessDrag(module, pointer, nullptr);
    EXPECT_EQ(c.events, KindCalls());
    EXPECT_EQ(c.draggingAfter, pointer->m_Dragging);
    // Dragging the pressed object itself leaves the click possible; a press elsewhere gives it up.
    EXPECT_EQ(!c.pressElsewhere, pointer->m_EligibleForClick);
    if (c.pressElsewhere) {
      EXPECT_EQ(nullptr, pointer->m_PointerPress);
      EXPECT_EQ(nullptr, pointer->m_RawPointerPress);
      // The press is cleared, but the object it was on is still remembered as the last one
      // pressed.
      EXPECT_EQ(W(&pressed), pointer->m_LastPress);
    }
  }
}

}  // namespace
