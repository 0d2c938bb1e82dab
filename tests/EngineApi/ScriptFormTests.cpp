// The script-facing forms over the engine's scene, preference, rect transform, camera, texture, sprite,
// mesh and drawing calls: the fixed arguments they pass, their refusals and their edge cases, called the
// way compiled scripts call them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <unistd.h>

#include "BuildPaths.h"
#include "EngineApiTestSupport.h"
#include "Foundation/LogCapture.h"
#include "OrvexEngine.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/GfxDevice/ShaderProperties/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderProperties/ShaderKeywords.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Objects/Transform/Transform.h"
#include "Runtime/Settings/PlayerPrefs.h"
#include "Runtime/Settings/PlayerScriptingCalls.h"
#include "Runtime/Settings/QualitySettings.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempRenderTexturePool.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/Object.h"
#include "vm/Runtime.h"
#include "vm/String.h"

using namespace engine_api_test;

namespace {

// A null string comes out as "(null)", so a comparison with "" fails for a null and passes only
// for text that is really empty.
std::string Text(TravikString* s) { return s == nullptr ? "(null)" : ScriptingStringToStdString(s).c_str(); }

// A nested delegate class, as the type of the field that holds it names it.
TravikClass* FieldClass(TravikClass* owner, const char* field) {
  // The class is reached through the metadata of the owner: field name to field, field to declared
  // type, type to class. The nested delegate class is not looked up by a name of its own.
  return ScriptingClassFromType(ScriptingFieldGetType(ScriptingClassGetFieldFromName(owner, field)));
}

// --- Scenes ---------------------------------------------------------------------------------------------

struct LoadCall {
  // Empty when the scene was asked for by index, just as the index is -1 when it was asked for by
  // name. Each load form fills one of the two.
  std::string name;
  int32_t index;
  bool additive, mustCompleteNextFrame;
};
// Global because the hook is a plain function pointer and can carry no fixture. It is emptied in
// SetUp and again before each load case.
std::vector<LoadCall> gLoads;
// Read by the captureless sceneCount hook. A test that raises it puts it back to 0, since SetUp
// does not reset it.
int32_t gSceneCount = 0;

// Takes the place of the engine's asynchronous load. The name is copied into a std::string so that
// the record outlives the argument, and the null result means that no load operation exists for
// the caller to use.
PreloadManagerOperation* RecordLoad(const EngineString& name, int32_t index, bool additive, bool mustComplete) {
  gLoads.push_back({std::string(name.c_str()), index, additive, mustComplete});
  return nullptr;
}

// Replaces the engine's calls into the player with recording ones for the length of a test, so the
// scene forms run without loading a scene and the arguments they pass on can be read back from
// gLoads.
class SceneFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Saved = GetPlayerScriptingCalls();
    // Starts from a default table, so hooks other than the three set below keep their default
    // values and do not carry over from the saved table.
    PlayerScriptingCalls calls;
    calls.loadSceneAsync = &RecordLoad;
    calls.sceneCount = [] { return gSceneCount; };
    // The offset of 100 keeps a handle apart from its index: index 1 gives handle 101, so a form
    // that returned the index itself would be noticed.
    calls.sceneHandleAt = [](int32_t index) { return 100 + index; };
    SetPlayerScriptingCalls(calls);
    gLoads.clear();
  }
  // The table is global to the process, so the saved one has to go back before other tests run.
  void TearDown() override { SetPlayerScriptingCalls(m_Saved); }

  ScopedScriptingManager m_Scripting;
  PlayerScriptingCalls m_Saved;
};

TEST_F(SceneFormTest, EachLoadFormNamesTheSceneOneWayAndAsksForTheNextFrame) {
  TravikString* level = travik::vm::String::New("Level2");
  struct Case {
    void (*load)(TravikString*);
    LoadCall expected;
  };
  // Of the modes tried here, just 1 makes the load additive. Modes 0, 2 and -1 all load the scene
  // in place of the others, so an unknown mode is not refused. mustCompleteNextFrame is true in
  // each row.
  const Case cases[] = {
      {[](TravikString* n) { OrvexEngine_SceneManagement_SceneManager_LoadScene_Name(nullptr, n, nullptr); }, {"Level2", -1, false, true}},
      {[](TravikString* n) { OrvexEngine_SceneManagement_SceneManager_LoadScene_NameMode(nullptr, n, 1, nullptr); }, {"Level2", -1, true, true}},
      {[](TravikString* n) { OrvexEngine_SceneManagement_SceneManager_LoadScene_NameMode(nullptr, n, 0, nullptr); }, {"Level2", -1, false, true}},
      {[](TravikString* n) { OrvexEngine_SceneManagement_SceneManager_LoadScene_NameMode(nullptr, n, 2, nullptr); }, {"Level2", -1, false, true}},
      {[](TravikString*) { OrvexEngine_SceneManagement_SceneManager_LoadScene_Index(nullptr, 3, nullptr); }, {"", 3, false, true}},
      {[](TravikString*) { OrvexEngine_SceneManagement_SceneManager_LoadScene(nullptr, 3, 1, nullptr); }, {"", 3, true, true}},
      {[](TravikString*) { OrvexEngine_SceneManagement_SceneManager_LoadScene(nullptr, 3, -1, nullptr); }, {"", 3, false, true}},
  };
  for (const Case& c : cases) {
    // Emptied for each case, so that a size of 1 below means this one call made exactly one load
    // request.
    gLoads.clear();
    c.load(level);
    // Stops the test here when nothing was recorded, because the lines below read gLoads[0].
    ASSERT_EQ(gLoads.size(), 1u);
    EXPECT_EQ(gLoads[0].name, c.expected.name);
    EXPECT_EQ(gLoads[0].index, c.expected.index) << c.expected.name;
    EXPECT_EQ(gLoads[0].additive, c.expected.additive) << c.expected.index;
    EXPECT_EQ(gLoads[0].mustCompleteNextFrame, c.expected.mustCompleteNextFrame);
  }
}

TEST_F(SceneFormTest, ScenesCompareByHandleOnlyWithBoxedScenes) {
  TravikClass* sceneClass = Class("OrvexEngine.SceneManagement", "Scene");
  OrvexEngine_SceneManagement_Scene_t scene{7};
  const OrvexEngine_SceneManagement_Scene_t same{7}, other{8};
  // Boxed as an Int32, this has the same four bytes as the scene's handle. Equals can tell the two
  // apart only by checking the class of the box before it compares the value.
  const int32_t seven = 7;
  EXPECT_TRUE(OrvexEngine_SceneManagement_Scene_Equals(&scene, Box(sceneClass, &same), nullptr));
  EXPECT_FALSE(OrvexEngine_SceneManagement_Scene_Equals(&scene, Box(sceneClass, &other), nullptr));
  EXPECT_FALSE(OrvexEngine_SceneManagement_Scene_Equals(&scene, Box(Class("System", "Int32"), &seven), nullptr));
  EXPECT_FALSE(OrvexEngine_SceneManagement_Scene_Equals(&scene, nullptr, nullptr));
  // The hash is the handle itself, which agrees with Equals: scenes with equal handles have equal
  // hashes.
  EXPECT_EQ(OrvexEngine_SceneManagement_Scene_GetHashCode(&scene, nullptr), 7);
  // A handle the engine does not know has no name and build index -1.
  EXPECT_EQ(OrvexEngine_SceneManagement_Scene_get_name(&scene, nullptr), nullptr);
  EXPECT_EQ(OrvexEngine_SceneManagement_Scene_get_buildIndex(&scene, nullptr), -1);
}

TEST_F(SceneFormTest, GetSceneAtGivesTheLoadedSceneAndRefusesIndexesOutsideTheCount) {
  gSceneCount = 2;
  EXPECT_EQ(OrvexEngine_SceneManagement_SceneManager_GetSceneAt(nullptr, 1, nullptr).m_Handle, 101);
  // With a count of 2 the valid indexes are 0 and 1, so 2 is the first one past the end and -1
  // covers the negative side. The message quotes the index that was refused.
  for (int32_t index : {2, -1}) {
    EXPECT_EQ(Raised([&] { OrvexEngine_SceneManagement_SceneManager_GetSceneAt(nullptr, index, nullptr); }),
              "System.IndexOutOfRangeException: Scene index \"" + std::to_string(index) + "\" is out of range.");
  }
  // The count is global, so it is put back for the tests that follow.
  gSceneCount = 0;
}

// --- Preferences and quality ----------------------------------------------------------------------------

int gExpensiveChanges = 0;

TEST(PreferenceFormTest, AnAbsentKeyReadsAsEmptyTextAndAStoredOneReadsBack) {
  ScopedScriptingManager scripting;
  // Preferences are shared by the whole process. They are wiped before the test so that the key is
  // truly absent, and again at the end so that "kept" does not reach another test.
  PlayerPrefs::DeleteAll();
  TravikString* key = travik::vm::String::New("absent@key");
  TravikString* empty = OrvexEngine_PlayerPrefs_GetString_Empty(nullptr, key, nullptr);
  // An absent key has to give a string object of length zero, not null, because script code may
  // use the result straight away.
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(Text(empty), "");
  // Raised gives the type and message of the exception the call raised, and empty text when there
  // was none, so comparing it with "" states that the call went through.
  EXPECT_EQ(Raised([&] { OrvexEngine_PlayerPrefs_SetString(nullptr, key, travik::vm::String::New("kept"), nullptr); }), "");
  EXPECT_EQ(Text(OrvexEngine_PlayerPrefs_GetString_Empty(nullptr, key, nullptr)), "kept");
  // The at-sign and an underscore in its place address one entry.
  EXPECT_EQ(Text(OrvexEngine_PlayerPrefs_GetString_Empty(nullptr, travik::vm::String::New("absent_key"), nullptr)), "kept");
  OrvexEngine_PlayerPrefs_DeleteKey(nullptr, key, nullptr);
  EXPECT_FALSE(OrvexEngine_PlayerPrefs_HasKey(nullptr, key, nullptr));
  PlayerPrefs::DeleteAll();
}

TEST(PreferenceFormTest, TheOneArgumentQualityLevelAppliesTheExpensiveChanges) {
  ScopedScriptingManager scripting;
  // The settings object lives on this stack frame and is put in the manager slot below, so the
  // slot must get its former value back before the function returns.
  QualitySettings quality(kMemBaseObject, CreationMode::Register);
  quality.Reset();
  Object* saved = ManagerPtrByIndex(kManagerSlotQualitySettings);
  SetManagerInContext(kManagerSlotQualitySettings, &quality);
  // This is a copy, while the call on the next line returns a reference to the live targets.
  // Assigning the copy back at the end undoes the replaced hook.
  QualityApplyTargets savedTargets = GetQualityApplyTargets();
  // The request for the current resolution serves as the sign that expensive changes were applied.
  // The hook just counts, so no resolution is changed.
  GetQualityApplyTargets().requestCurrentResolution = [] { ++gExpensiveChanges; };
  const int top = quality.GetQualitySettingsCount() - 1;
  // Going from the top level to level 2 has to alter an expensive setting, or the counter would
  // stay at 0 in every case and the test would prove nothing. Anti-aliasing is the setting that
  // must differ.
  ASSERT_NE(quality.m_QualitySettings[2].antiAliasing, quality.m_QualitySettings[top].antiAliasing);
  struct Case {
    bool oneArgument, apply;
    int expected;
  };
  // The one-argument form has to behave like the two-argument form with apply set: one request
  // each. With apply false the level still changes, but no request is made.
  for (const Case& c : {Case{true, false, 1}, Case{false, false, 0}, Case{false, true, 1}}) {
    // Each case starts from the top level, so there is a real change to make. The counter is
    // zeroed after this step, so that it holds what the tested call alone caused.
    quality.SetCurrentIndex(top, false);
    gExpensiveChanges = 0;
    if (c.oneArgument)
      OrvexEngine_QualitySettings_SetQualityLevel_Expensive(nullptr, 2, nullptr);
    else
      OrvexEngine_QualitySettings_SetQualityLevel(nullptr, 2, c.apply, nullptr);
    EXPECT_EQ(OrvexEngine_QualitySettings_GetQualityLevel(nullptr, nullptr), 2);
    EXPECT_EQ(gExpensiveChanges, c.expected) << c.oneArgument << c.apply;
  }
  GetQualityApplyTargets() = savedTargets;
  // The slot must stop pointing at the local settings object before that object is destroyed at
  // the end of the function.
  SetManagerInContext(kManagerSlotQualitySettings, saved);
  PlayerPrefs::DeleteAll();
}

// --- Rect transforms ------------------------------------------------------------------------------------

using V2 = OrvexEngine_Vector2_t;
using V3 = OrvexEngine_Vector3_t;

// Keeps one scripting manager for the whole suite and tracks the game objects a test makes, so
// that tests can create rect transforms freely and leave the clean-up to TearDown.
class RectFormTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_Scripting = new ScopedScriptingManager(); }
  static void TearDownTestSuite() {
    delete s_Scripting;
    s_Scripting = nullptr;
  }
  void TearDown() override {
    // Goes from the newest object to the oldest. Each entry must still exist when its turn comes,
    // so a test that parents one object under another has to detach it first.
    for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it) DestroyObjectImmediate(*it, false);
  }
  // Makes an active object with the given kind of transform as its single component. The null at
  // the end closes the variable list of component names, and the object is recorded so that
  // TearDown destroys it.
  GameObject& Make(const char* name, const char* transformClass) {
    GameObject* object = CreateGameObjectWithHideFlags(name, false, 0, transformClass, nullptr);
    m_Made.push_back(object);
    object->Activate();
    return *object;
  }
  // Gives the script-side wrapper of the new object's transform, which is what the script forms
  // take. The native transform can be got back from it through ScriptingObjectGetCachedPtr.
  OrvexEngine_RectTransform_o* Rect(const char* name) {
    return reinterpret_cast<OrvexEngine_RectTransform_o*>(GetScriptingWrapperForObject(Make(name, "RectTransform").GetTransform()));
  }
  static TravikArray* Corners(int length, V3 fill) {
    TravikArray* array = ScriptingArrayNew(Class("OrvexEngine", "Vector3"), sizeof(V3), length);
    // Filling the array with a known value makes untouched elements visible: a call that refuses
    // the array, or stops after four corners, leaves the fill in place.
    for (int i = 0; i < length; ++i) static_cast<V3*>(TravikArrayElements(array))[i] = fill;
    return array;
  }
  static std::vector<float> Floats(TravikArray* array) {
    const float* f = static_cast<const float*>(TravikArrayElements(array));
    // Reads three floats for each element, so it fits arrays of Vector3 only; an array of a
    // smaller element would be read past its end.
    return std::vector<float>(f, f + array->length * 3);
  }

  std::vector<GameObject*> m_Made;
  static inline ScopedScriptingManager* s_Scripting = nullptr;
};

TEST_F(RectFormTest, LocalCornersRunCounterClockwiseFromTheRectanglesOrigin) {
  OrvexEngine_RectTransform_o* rect = Rect("rect");
  OrvexEngine_RectTransform_set_sizeDelta(rect, V2{30, 40}, nullptr);
  // The rectangle's origin is minus the pivot times the size: x is 30 / 3 = 10 and y is 0.5 * 40 =
  // 20. The negative pivot puts the origin away from zero, so an origin left out of the corners
  // would show.
  OrvexEngine_RectTransform_set_pivot(rect, V2{-1.0f / 3.0f, -0.5f}, nullptr);
  const OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(rect, nullptr);
  ASSERT_EQ((std::vector<float>{r.m_XMin, r.m_YMin, r.m_Width, r.m_Height}), (std::vector<float>{10, 20, 30, 40}));
  const V3 marker{7, 8, 9};
  struct Case {
    int length;
    bool written;
  };
  // Four elements are enough and a fifth is left alone. With three or none the call writes nothing
  // at all, not even the corners that would fit, and logs one message.
  for (const Case& c : {Case{4, true}, Case{5, true}, Case{3, false}, Case{0, false}}) {
    TravikArray* corners = Corners(c.length, marker);
    LogCapture log;
    OrvexEngine_RectTransform_GetLocalCorners(rect, corners, nullptr);
    std::vector<float> expected;
    for (int i = 0; i < c.length; ++i) {
      // The order is lower left, upper left, upper right, lower right. With origin (10, 20) and
      // size 30 by 40 the far edges lie at x = 40 and y = 60. Elements from the fifth on, and all
      // elements of a refused array, keep the marker.
      const std::vector<float> corner = !c.written || i >= 4 ? std::vector<float>{7, 8, 9}
                                        : i == 0             ? std::vector<float>{10, 20, 0}
                                        : i == 1             ? std::vector<float>{10, 60, 0}
                                        : i == 2             ? std::vector<float>{40, 60, 0}
                                                             : std::vector<float>{40, 20, 0};
      expected.insert(expected.end(), corner.begin(), corner.end());
    }
    EXPECT_EQ(Floats(corners), expected) << c.length;
    EXPECT_EQ(log.Entries().size(), c.written ? 0u : 1u) << log.All();
  }
  // A null array is refused in the same way as a short one, with a log entry and no exception. The
  // texts of the two entries must differ between the local and the world form.
  LogCapture log;
  OrvexEngine_RectTransform_GetLocalCorners(rect, nullptr, nullptr);
  OrvexEngine_RectTransform_GetWorldCorners(rect, Corners(3, marker), nullptr);
  ASSERT_EQ(log.Entries().size(), 2u) << log.All();
  EXPECT_NE(log.Entries()[0].text, log.Entries()[1].text);
}

TEST_F(RectFormTest, WorldCornersGoThroughTheTransform) {
  OrvexEngine_RectTransform_o* rect = Rect("rect");
  OrvexEngine_RectTransform_set_sizeDelta(rect, V2{4, 2}, nullptr);
  // With the pivot at (0, 0) the local rectangle runs from (0, 0) to (4, 2), so the position set
  // below is the world position of the first corner.
  OrvexEngine_RectTransform_set_pivot(rect, V2{0, 0}, nullptr);
  Transform* native = static_cast<Transform*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(rect)));
  native->SetLocalScale(Vector3f(2, 3, 1));
  native->SetPosition(Vector3f(100, 200, 5));
  TravikArray* corners = Corners(4, V3{});
  OrvexEngine_RectTransform_GetWorldCorners(rect, corners, nullptr);
  // The scale turns the size 4 by 2 into 8 by 6, and the position then moves it: x runs from 100
  // to 108, y from 200 to 206, and z is 5 for each corner. Scaling after moving would give other
  // numbers.
  EXPECT_EQ(Floats(corners), (std::vector<float>{100, 200, 5, 100, 206, 5, 108, 206, 5, 108, 200, 5}));
}

TEST_F(RectFormTest, TheParentSizeIsARectParentsAndZeroUnderAPlainOne) {
  OrvexEngine_RectTransform_o* child = Rect("child");
  auto set = [](OrvexEngine_RectTransform_o* rect, V2 size) { OrvexEngine_RectTransform_set_sizeDelta(rect, size, nullptr); };
  // The child has no parent yet, and the answer is a zero size, not an error.
  const V2 none = OrvexEngine_RectTransform_GetParentSize(child, nullptr);
  EXPECT_EQ((std::vector<float>{none.x, none.y}), (std::vector<float>{0, 0}));
  Transform* childNative = static_cast<Transform*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(child)));
  GameObject& plain = Make("plain", "Transform");
  // A parent with an ordinary Transform has no rectangle, so its size counts as zero as well.
  childNative->SetParent(plain.GetTransform(), false);
  const V2 underPlain = OrvexEngine_RectTransform_GetParentSize(child, nullptr);
  EXPECT_EQ((std::vector<float>{underPlain.x, underPlain.y}), (std::vector<float>{0, 0}));
  OrvexEngine_RectTransform_o* parent = Rect("parent");
  set(parent, V2{300, 120});
  childNative->SetParent(static_cast<Transform*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(parent))), false);
  const V2 underRect = OrvexEngine_RectTransform_GetParentSize(child, nullptr);
  EXPECT_EQ((std::vector<float>{underRect.x, underRect.y}), (std::vector<float>{300, 120}));
  // The size along an axis takes the anchors' share of the parent away; an axis past 1 is the vector's error.
  OrvexEngine_RectTransform_set_anchorMin(child, V2{0.25f, 0}, nullptr);
  OrvexEngine_RectTransform_set_anchorMax(child, V2{0.75f, 1}, nullptr);
  OrvexEngine_RectTransform_SetSizeWithCurrentAnchors(child, 0, 200, nullptr);
  OrvexEngine_RectTransform_SetSizeWithCurrentAnchors(child, 1, 100, nullptr);
  const V2 size = OrvexEngine_RectTransform_get_sizeDelta(child, nullptr);
  // On x the anchors span 0.75 - 0.25 = half of 300, so a width of 200 needs a delta of 200 - 150
  // = 50. On y they span the full 120, so a height of 100 needs 100 - 120 = -20.
  EXPECT_EQ((std::vector<float>{size.x, size.y}), (std::vector<float>{50, -20}));
  EXPECT_EQ(Raised([&] { OrvexEngine_RectTransform_SetSizeWithCurrentAnchors(child, 2, 1, nullptr); }),
            "System.IndexOutOfRangeException: Invalid Vector2 index!");
  // TearDown destroys the newest object first, which is the parent. Detached, the child is still
  // there when its own turn comes.
  childNative->SetParent(nullptr, false);  // each game object is destroyed on its own
}

TEST_F(RectFormTest, InsetsFromEachEdgeAnchorToThatEdge) {
  struct Case {
    // Going by the anchors in the table, 0 is the left edge, 1 the right, 2 the top and 3 the
    // bottom.
    int edge;
    V2 anchor;        // both anchors after the call, the other axis untouched at 0.5
    V2 sizeDelta, anchored;  // with pivot (0.25, 0.75), inset 10, size 40, starting from size (1, 2) and position (3, 4)
  };
  // The pivot's share of the size lies between the edge and the anchored position. From the left
  // that is 10 + 0.25 * 40 = 20, from the right -(10 + 0.75 * 40) = -40, from the top -(10 + 0.25
  // * 40) = -20 and from the bottom 10 + 0.75 * 40 = 40. The far edges give negative positions
  // because the rectangle lies back from the anchor.
  const Case cases[] = {
      {0, {0, 0.5f}, {40, 2}, {0.25f * 40 + 10, 4}},
      {1, {1, 0.5f}, {40, 2}, {-10 - 0.75f * 40, 4}},
      {2, {0.5f, 1}, {1, 40}, {3, -10 - 0.25f * 40}},
      {3, {0.5f, 0}, {1, 40}, {3, 0.75f * 40 + 10}},
  };
  for (const Case& c : cases) {
    // A new object for each case, so that anchors moved by one edge do not carry over into the
    // next.
    OrvexEngine_RectTransform_o* rect = Rect("rect");
    OrvexEngine_RectTransform_set_anchorMin(rect, V2{0.5f, 0.5f}, nullptr);
    OrvexEngine_RectTransform_set_anchorMax(rect, V2{0.5f, 0.5f}, nullptr);
    OrvexEngine_RectTransform_set_pivot(rect, V2{0.25f, 0.75f}, nullptr);
    // The starting size and position use four different values, so an axis that should be left
    // alone but was written, or swapped with the other, shows in the result.
    OrvexEngine_RectTransform_set_sizeDelta(rect, V2{1, 2}, nullptr);
    OrvexEngine_RectTransform_set_anchoredPosition(rect, V2{3, 4}, nullptr);
    OrvexEngine_RectTransform_SetInsetAndSizeFromParentEdge(rect, c.edge, 10, 40, nullptr);
    const V2 min = OrvexEngine_RectTransform_get_anchorMin(rect, nullptr), max = OrvexEngine_RectTransform_get_anchorMax(rect, nullptr);
    const V2 size = OrvexEngine_RectTransform_get_sizeDelta(rect, nullptr), at = OrvexEngine_RectTransform_get_anchoredPosition(rect, nullptr);
    EXPECT_EQ((std::vector<float>{min.x, min.y, max.x, max.y}), (std::vector<float>{c.anchor.x, c.anchor.y, c.anchor.x, c.anchor.y}))
        << c.edge;
    EXPECT_EQ((std::vector<float>{size.x, size.y, at.x, at.y}), (std::vector<float>{c.sizeDelta.x, c.sizeDelta.y, c.anchored.x, c.anchored.y}))
        << c.edge;
  }
}

// Filled by the first subscriber alone, while gReapplyOrder is written by both. One broadcast to
// two subscribers therefore leaves one entry here and two there.
std::vector<OrvexEngine_RectTransform_o*> gReapplied;
std::vector<int> gReapplyOrder;
// Has the shape of a compiled delegate body: the target object comes first, then the delegate's
// own argument, then the method. A free function fits because the delegate holds a bare code
// pointer.
void FirstReapply(TravikObject*, OrvexEngine_RectTransform_o* driven, const MethodInfo*) {
  gReapplied.push_back(driven);
  gReapplyOrder.push_back(1);
}
void SecondReapply(TravikObject*, OrvexEngine_RectTransform_o*, const MethodInfo*) { gReapplyOrder.push_back(2); }

TEST_F(RectFormTest, TheEngineReachesReapplySubscribersInSubscriptionOrder) {
  TravikClass* callbackClass = FieldClass(Class("OrvexEngine", "RectTransform"), "s_ReapplyDrivenProperties");
  ASSERT_NE(callbackClass, nullptr);
  // Builds a delegate by hand: an object of the callback class whose methodPointer is set straight
  // to a native function, so no compiled script method is needed. The cast drops the signature, so
  // the body must match what the invoker passes.
  auto make = [&](void (*body)(TravikObject*, OrvexEngine_RectTransform_o*, const MethodInfo*)) {
    auto* callback = reinterpret_cast<OrvexEngine_RectTransform_ReapplyDrivenProperties_o*>(travik::vm::Object::New(callbackClass));
    callback->methodPointer = reinterpret_cast<void*>(body);
    return callback;
  };
  OrvexEngine_RectTransform_o* rect = Rect("driven");
  RectTransform& native = *static_cast<RectTransform*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(rect)));
  // The records are globals, so they are emptied first in case an earlier run of the test in this
  // process filled them.
  gReapplied.clear();
  gReapplyOrder.clear();
  native.SendReapplyDrivenProperties();  // no subscriber: nothing happens
  EXPECT_TRUE(gReapplyOrder.empty());
  auto* first = make(&FirstReapply);
  auto* second = make(&SecondReapply);
  OrvexEngine_RectTransform_add_reapplyDrivenProperties(nullptr, first, nullptr);
  OrvexEngine_RectTransform_add_reapplyDrivenProperties(nullptr, second, nullptr);
  native.SendReapplyDrivenProperties();
  EXPECT_EQ(gReapplyOrder, (std::vector<int>{1, 2}));
  ASSERT_EQ(gReapplied.size(), 1u);
  // The engine starts from the native transform and must hand subscribers the very wrapper the
  // script already holds, not a second one for the same object.
  EXPECT_EQ(gReapplied[0], rect);
  // The event is static and outlives this test, so both subscribers have to come off. The
  // broadcast below also checks that an event whose last subscriber has left is again one that
  // does nothing.
  OrvexEngine_RectTransform_remove_reapplyDrivenProperties(nullptr, first, nullptr);
  OrvexEngine_RectTransform_remove_reapplyDrivenProperties(nullptr, second, nullptr);
  gReapplyOrder.clear();
  native.SendReapplyDrivenProperties();
  EXPECT_TRUE(gReapplyOrder.empty());
}

// --- Cameras --------------------------------------------------------------------------------------------

class FixedScreen : public ScreenManager {
 public:
  // The camera tests take their expected numbers from this 320 by 200 screen: the full pixel
  // rectangle, and the division that turns pixels into viewport positions.
  int32_t GetWidth() const override { return 320; }
  int32_t GetHeight() const override { return 200; }
};

std::vector<std::string> gCameraEvents;
// Set by the first culling callback, to check that the camera handed to scripts is the wrapper of
// the camera that fired.
OrvexEngine_Camera_o* gFiredWith = nullptr;
void OnPreCullFirst(TravikObject*, OrvexEngine_Camera_o* cam, const MethodInfo*) {
  gFiredWith = cam;
  gCameraEvents.push_back("cull 1");
}
void OnPreCullSecond(TravikObject*, OrvexEngine_Camera_o*, const MethodInfo*) { gCameraEvents.push_back("cull 2"); }
void OnPreRender(TravikObject*, OrvexEngine_Camera_o*, const MethodInfo*) { gCameraEvents.push_back("pre render"); }
void OnPostRender(TravikObject*, OrvexEngine_Camera_o*, const MethodInfo*) { gCameraEvents.push_back("post render"); }

// The static block may be read only after the class has been initialised, so callers go through
// here and do not read staticFields themselves.
OrvexEngine_Camera_StaticFields* CameraStatics() {
  TravikClass* cameraClass = Class("OrvexEngine", "Camera");
  travik::vm::Class::Init(cameraClass);  // no static constructor: the class's own set-up makes the statics
  return static_cast<OrvexEngine_Camera_StaticFields*>(cameraClass->staticFields);
}

// Sets up the global state a camera needs, with a null graphics device and a screen of fixed size,
// and one active object carrying the camera. The callbacks live in the statics of the Camera
// class, so TearDown has to clear them as well.
class CameraFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The manager, the device and the screen are in place before the camera is created and
    // activated, and TearDown destroys the camera while they still are.
    CreateCameraManager();
    SetGfxDevice(&m_Device);
    SetScreenManager(new FixedScreen());
    m_Object = CreateGameObjectWithHideFlags("eye", false, 0, "Transform", "Camera", nullptr);
    m_Object->Activate();
    m_Camera = static_cast<Camera*>(m_Object->QueryComponentByExactClassID(kClassIDCamera));
  }
  void TearDown() override {
    auto* statics = CameraStatics();
    // Cleared so that callbacks set by one test cannot fire in the next one.
    statics->onPreCull = statics->onPreRender = statics->onPostRender = nullptr;
    DestroyObjectImmediate(m_Object, false);
    SetScreenManager(nullptr);
    // The device is a member of this fixture, so the global pointer to it must be dropped before
    // the fixture is destroyed.
    SetGfxDevice(nullptr);
    DestroyCameraManager();
  }
  // Asks for the wrapper afresh on each call. A test compares a callback's argument with this
  // result, which relies on one native camera keeping one wrapper.
  OrvexEngine_Camera_o* W() { return reinterpret_cast<OrvexEngine_Camera_o*>(GetScriptingWrapperForObject(m_Camera)); }
  // All three callbacks are fields of the same delegate class, so the type of onPreCull serves to
  // build any of them.
  static OrvexEngine_Camera_CameraCallback_o* Callback(void (*body)(TravikObject*, OrvexEngine_Camera_o*, const MethodInfo*)) {
    auto* callback = reinterpret_cast<OrvexEngine_Camera_CameraCallback_o*>(
        travik::vm::Object::New(FieldClass(Class("OrvexEngine", "Camera"), "onPreCull")));
    callback->methodPointer = reinterpret_cast<void*>(body);
    return callback;
  }

  ScopedScriptingManager m_Scripting;
  NullGfxDevice m_Device;
  GameObject* m_Object = nullptr;
  Camera* m_Camera = nullptr;
};

TEST_F(CameraFormTest, TheValueFormsReturnWhatTheEngineWrote) {
  OrvexEngine_Camera_o* camera = W();
  const OrvexEngine_Rect_t pixels = OrvexEngine_Camera_get_pixelRect(camera, nullptr);
  EXPECT_EQ((std::vector<float>{pixels.m_XMin, pixels.m_YMin, pixels.m_Width, pixels.m_Height}), (std::vector<float>{0, 0, 320, 200}));
  const OrvexEngine_Vector3_t viewport = OrvexEngine_Camera_ScreenToViewportPoint(camera, V3{160, 50, 7}, nullptr);
  // The point is divided by the screen size, 160 / 320 = 0.5 and 50 / 200 = 0.25, while the depth
  // of 7 passes through unchanged.
  EXPECT_EQ((std::vector<float>{viewport.x, viewport.y, viewport.z}), (std::vector<float>{0.5f, 0.25f, 7}));
  const Matrix4x4f& projection = m_Camera->GetProjectionMatrix();
  const OrvexEngine_Matrix4x4_t managed = OrvexEngine_Camera_get_projectionMatrix(camera, nullptr);
  // Compares all bytes, which covers the order of the elements as well as their values: the
  // managed matrix must have the same memory layout as the native one.
  EXPECT_EQ(std::memcmp(&managed, projection.m_Data, sizeof(managed)), 0);
  const Matrix4x4f& view = m_Camera->GetWorldToCameraMatrix();
  const OrvexEngine_Matrix4x4_t managedView = OrvexEngine_Camera_get_worldToCameraMatrix(camera, nullptr);
  EXPECT_EQ(std::memcmp(&managedView, view.m_Data, sizeof(managedView)), 0);
  const Ray ray = m_Camera->ScreenPointToRay(Vector2f(10, 20));
  // The script form takes a three-part point where the native call takes two. The resulting rays
  // must still match byte for byte.
  const OrvexEngine_Ray_t managedRay = OrvexEngine_Camera_ScreenPointToRay(camera, V3{10, 20, 0}, nullptr);
  EXPECT_EQ(std::memcmp(&managedRay, &ray, sizeof(managedRay)), 0);
  // The ray tests ask with trigger mode 0 and find nothing without physics.
  EXPECT_EQ(OrvexEngine_Camera_RaycastTry(camera, managedRay, 100, -1, nullptr), nullptr);
  EXPECT_EQ(OrvexEngine_Camera_RaycastTry2D(camera, managedRay, 100, -1, nullptr), nullptr);
}

TEST_F(CameraFormTest, TheCameraFiresItsScriptCallbacksAroundCullingAndRendering) {
  auto* statics = CameraStatics();
  // No callback: the fire methods do nothing.
  OrvexEngine_Camera_FireOnPreCull(nullptr, W(), nullptr);
  OrvexEngine_Camera_FireOnPreRender(nullptr, W(), nullptr);
  OrvexEngine_Camera_FireOnPostRender(nullptr, W(), nullptr);
  // Combining gives a single delegate that calls both bodies. The events below must come in the
  // order the two were combined.
  statics->onPreCull = reinterpret_cast<OrvexEngine_Camera_CameraCallback_o*>(System_Delegate_Combine(
      nullptr, reinterpret_cast<System_Delegate_o*>(Callback(&OnPreCullFirst)),
      reinterpret_cast<System_Delegate_o*>(Callback(&OnPreCullSecond)), nullptr));
  statics->onPreRender = Callback(&OnPreRender);
  statics->onPostRender = Callback(&OnPostRender);
  gCameraEvents.clear();
  gFiredWith = nullptr;
  // Filled by the culling call and then used by both renders below, so culling has to come first.
  CameraCullingResult results;
  m_Camera->CullDefault(results);
  // Culling fires the culling callbacks and nothing else; the pre-render and post-render events
  // belong to the render call further down.
  EXPECT_EQ(gCameraEvents, (std::vector<std::string>{"cull 1", "cull 2"}));
  EXPECT_EQ(gFiredWith, W());
  gCameraEvents.clear();
  m_Camera->RenderWithCullingResult(results, GetDefaultPassContext(), 0);
  EXPECT_EQ(gCameraEvents, (std::vector<std::string>{"pre render", "post render"}));
  // A render without callbacks fires neither.
  gCameraEvents.clear();
  m_Camera->RenderWithCullingResult(results, GetDefaultPassContext(), Camera::kRenderNoCallbacks);
  EXPECT_TRUE(gCameraEvents.empty());
  // Firing runs every frame for every camera: after the first time it takes no memory.
  statics->onPreCull = statics->onPreRender = statics->onPostRender = nullptr;
  // One call before the first snapshot, so that whatever the fire path sets up on first use is not
  // counted.
  FireCameraOnPreCull(*m_Camera);
  const HeapState before = HeapState::Now();
  // No callback is attached here, so the recording functions do not run and their vectors cannot
  // add allocations of their own.
  for (int i = 0; i < 1000; ++i) {
    FireCameraOnPreCull(*m_Camera);
    FireCameraOnPreRender(*m_Camera);
    FireCameraOnPostRender(*m_Camera);
  }
  const HeapState after = HeapState::Now();
  EXPECT_EQ(before.counts, after.counts);
  EXPECT_EQ(before.collectorTotal, after.collectorTotal);
}

// Camera conversions and the corner geometry run per frame in UI code: after their first calls they take
// no memory from the engine's allocators or the collector.
TEST_F(CameraFormTest, ValueFormsAndWorldCornersAllocateNothingAfterWarmUp) {
  OrvexEngine_Camera_o* camera = W();
  GameObject* object = CreateGameObjectWithHideFlags("rect", false, 0, "RectTransform", nullptr);
  object->Activate();
  auto* rect = reinterpret_cast<OrvexEngine_RectTransform_o*>(GetScriptingWrapperForObject(object->GetTransform()));
  OrvexEngine_RectTransform_set_sizeDelta(rect, V2{30, 40}, nullptr);
  // Allocated before the first snapshot and used again in each round, since the corner call writes
  // into the caller's array.
  TravikArray* corners = ScriptingArrayNew(Class("OrvexEngine", "Vector3"), sizeof(V3), 4);
  // Gathers something from each result so that the work has a visible use. The check at the end
  // also fails if any result was not a number.
  float sink = 0;
  auto work = [&](int i) {
    // The remainders keep the point inside the 320 by 200 screen while it changes from round to
    // round, so a result kept from the previous call would not do for the next.
    const V3 point{float(i % 320), float(i % 200), 1};
    const OrvexEngine_Ray_t ray = OrvexEngine_Camera_ScreenPointToRay(camera, point, nullptr);
    const V3 viewport = OrvexEngine_Camera_ScreenToViewportPoint(camera, point, nullptr);
    const V3 seen = OrvexEngine_Camera_WorldToViewportPoint(camera, ray.m_Origin, nullptr);
    const OrvexEngine_Rect_t pixels = OrvexEngine_Camera_get_pixelRect(camera, nullptr);
    const OrvexEngine_Matrix4x4_t view = OrvexEngine_Camera_get_worldToCameraMatrix(camera, nullptr);
    const OrvexEngine_Matrix4x4_t projection = OrvexEngine_Camera_get_projectionMatrix(camera, nullptr);
    OrvexEngine_RectTransform_GetWorldCorners(rect, corners, nullptr);
    sink += ray.m_Direction.z + viewport.x + seen.y + pixels.m_Width + view.m00 + projection.m11 +
            static_cast<const V3*>(TravikArrayElements(corners))[2].y;
  };
  work(0);  // each wrapper resolves its native once
  const HeapState before = HeapState::Now();
  for (int i = 1; i <= 1000; ++i) work(i);
  const HeapState after = HeapState::Now();
  // Checks the number of allocations as well as the bytes below: a block taken and freed again
  // within a round would leave the byte total unchanged.
  EXPECT_EQ(before.counts, after.counts);
  EXPECT_EQ(before.bytes, after.bytes);
  EXPECT_EQ(before.collectorTotal, after.collectorTotal);
  EXPECT_FALSE(std::isnan(sink));
  // Made by this test and not by the fixture, so it has to be destroyed here, while the fixture's
  // globals are still in place.
  DestroyObjectImmediate(object, false);
}

// --- Textures, sprites, meshes, drawing -----------------------------------------------------------------

// The whole-level block of the pixel calls, computed from the texture's size and the level's low five bits.
TEST(TextureFormTest, MipLevelBlocksShrinkToOneTexelAndUseTheLevelsLowFiveBits) {
  ScopedScriptingManager scripting;
  auto* texture = reinterpret_cast<OrvexEngine_Texture2D_o*>(ScriptingObjectNew(Class("OrvexEngine", "Texture2D")));
  OrvexEngine_Texture2D_ctor_Format(texture, 100, 60, 4, true, nullptr);
  struct Case {
    int level, width, height;
  };
  // Each side is shifted right by the level and kept at 1 or more: level 6 gives 100 >> 6 = 1 and
  // 60 >> 6 = 0, raised to 1. Level 33 has the low five bits of 1, hence 50 by 30 again.
  for (const Case& c : {Case{0, 100, 60}, Case{1, 50, 30}, Case{33, 50, 30}, Case{6, 1, 1}, Case{7, 1, 1}}) {
    // The engine reports a level the texture lacks (7, and 33 passed on whole); the block is the managed side's.
    LogCapture log;
    TravikArray* pixels = OrvexEngine_Texture2D_GetPixels_Level(texture, c.level, nullptr);
    ASSERT_NE(pixels, nullptr) << c.level;
    EXPECT_EQ(static_cast<int>(pixels->length), c.width * c.height) << c.level;
    // Levels 0 to 6 exist in a texture 100 texels wide, so these reads must log nothing, and a
    // block of the size just read must be accepted when it is written back.
    if (c.level <= 6) {
      EXPECT_EQ(log.All(), "") << c.level;
      EXPECT_EQ(Raised([&] { OrvexEngine_Texture2D_SetPixels_Level(texture, pixels, c.level, nullptr); }), "") << c.level;
      EXPECT_EQ(log.All(), "") << c.level;
    }
  }
  // The base class cannot be resized; a render texture can.
  EXPECT_EQ(Raised([&] { OrvexEngine_Texture_set_width(texture, 8, nullptr); }), "System.Exception: not implemented");
  EXPECT_EQ(Raised([&] { OrvexEngine_Texture_set_height(texture, 8, nullptr); }), "System.Exception: not implemented");
  // Destroys the native texture behind the wrapper; no fixture does it for these tests.
  DestroySingleObject(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(texture))));
}

TEST(TextureFormTest, RenderTexturesResizeThroughTheBaseClassesVirtualSize) {
  ScopedScriptingManager scripting;
  auto* rt = reinterpret_cast<OrvexEngine_RenderTexture_o*>(ScriptingObjectNew(Class("OrvexEngine", "RenderTexture")));
  OrvexEngine_RenderTexture_ctor(rt, 64, 32, 16, nullptr);
  // Texture's setter, dispatched through the render texture's table as a script holding a Texture calls it.
  const MethodInfo* baseSetter = nullptr;
  void* iterator = nullptr;
  // The iterator starts as null and is moved on by each call, until a null method ends the list.
  while (const MethodInfo* m = travik_class_get_methods(Class("OrvexEngine", "Texture"), &iterator))
    if (std::string(m->name) == "set_width") baseSetter = m;
  ASSERT_NE(baseSetter, nullptr);
  // Looks up the method that the object's own class has in the slot of the base setter. Calling
  // the base method directly would raise the "not implemented" exception.
  const MethodInfo* setter = travik_object_get_virtual_method(reinterpret_cast<TravikObject*>(rt), baseSetter);
  ASSERT_NE(setter, nullptr);
  EXPECT_EQ(Raised([&] {
              reinterpret_cast<void (*)(TravikObject*, int32_t, const MethodInfo*)>(setter->methodPointer)(
                  reinterpret_cast<TravikObject*>(rt), 48, setter);
            }),
            "");
  EXPECT_EQ(OrvexEngine_RenderTexture_get_width(rt, nullptr), 48);
  // Setting the width must leave the other settings from the constructor alone: the height, the
  // depth and the format.
  EXPECT_EQ(OrvexEngine_RenderTexture_get_height(rt, nullptr), 32);
  EXPECT_EQ(OrvexEngine_RenderTexture_get_depth(rt, nullptr), 16);
  EXPECT_EQ(OrvexEngine_RenderTexture_get_format(rt, nullptr), 7);
  DestroySingleObject(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(rt))));
}

// The short forms ask the pool for what the full form asks with depth 0, the default format, the
// default read-write mode and no anti-aliasing: a texture one of them returned comes back from the other.
TEST(TextureFormTest, TemporaryRenderTextureFormsFillInTheDefaults) {
  ScopedScriptingManager scripting;
  NullGfxDevice device;
  SetGfxDevice(&device);
  // The pool is shared by the process and may exist already. The test creates one only when there
  // is none, and takes down only what it created.
  const bool ownPool = GetTempRenderTexturePool() == nullptr;
  if (ownPool) CreateTempRenderTexturePool();
  auto native = [](OrvexEngine_RenderTexture_o* rt) {
    return static_cast<RenderTexture*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(rt)));
  };
  OrvexEngine_RenderTexture_o* shortForm = OrvexEngine_RenderTexture_GetTemporary_Default(nullptr, 256, 128, nullptr);
  ASSERT_NE(shortForm, nullptr);
  EXPECT_EQ(native(shortForm)->GetAntiAliasing(), 1);
  EXPECT_EQ(native(shortForm)->GetDepthFormat(), 0);
  EXPECT_EQ(native(shortForm)->GetColorFormat(), device.GetDefaultRTFormat());
  // The texture must be back in the pool before the full form asks, or the pool would have to make
  // a second one and the comparison below would fail.
  OrvexEngine_RenderTexture_ReleaseTemporary(nullptr, shortForm, nullptr);
  OrvexEngine_RenderTexture_o* fullForm = OrvexEngine_RenderTexture_GetTemporary(nullptr, 256, 128, 0, 7, 0, 1, nullptr);
  // The same wrapper comes back only if both requests describe the same texture, so this one check
  // covers the depth, the format, the read-write mode and the sample count together.
  EXPECT_EQ(fullForm, shortForm);
  OrvexEngine_RenderTexture_ReleaseTemporary(nullptr, fullForm, nullptr);
  OrvexEngine_RenderTexture_o* withDepth = OrvexEngine_RenderTexture_GetTemporary_Depth(nullptr, 256, 128, 16, nullptr);
  // The depth argument is a number of bits and the native format a small code: 0 bits gives 0, 16
  // gives 1 and 24 gives 2.
  EXPECT_EQ(native(withDepth)->GetDepthFormat(), 1);
  EXPECT_EQ(native(withDepth)->GetColorFormat(), device.GetDefaultRTFormat());
  OrvexEngine_RenderTexture_o* withFormat = OrvexEngine_RenderTexture_GetTemporary_Format(nullptr, 256, 128, 24, 0, nullptr);
  EXPECT_EQ(native(withFormat)->GetDepthFormat(), 2);
  EXPECT_EQ(native(withFormat)->GetColorFormat(), 0);
  EXPECT_EQ(native(withFormat)->GetAntiAliasing(), 1);
  OrvexEngine_RenderTexture_ReleaseTemporary(nullptr, withDepth, nullptr);
  OrvexEngine_RenderTexture_ReleaseTemporary(nullptr, withFormat, nullptr);
  if (ownPool) {
    // The pooled textures are let go while the null device is still set. The device is a local
    // object, and its global pointer is dropped last.
    GetTempRenderTexturePool()->Clear();
    DestroyTempRenderTexturePool();
  }
  SetGfxDevice(nullptr);
}

TEST(TextureFormTest, BoundsCompareWithinTheVectorToleranceButEqualExactly) {
  ScopedScriptingManager scripting;
  TravikClass* boundsClass = Class("OrvexEngine", "Bounds");
  OrvexEngine_Bounds_t a{}, b{};
  OrvexEngine_Bounds_ctor(&a, V3{1, 2, 3}, V3{4, 6, 8}, nullptr);
  // 1 + 1e-6f is a different float from 1, since neighbouring floats there lie about 1.2e-7 apart,
  // yet the difference is small enough for the operators' tolerance. Both operators accept it and
  // Equals does not.
  OrvexEngine_Bounds_ctor(&b, V3{1 + 1e-6f, 2, 3}, V3{4, 6, 8}, nullptr);
  EXPECT_TRUE(OrvexEngine_Bounds_op_Equality(nullptr, a, b, nullptr));
  EXPECT_FALSE(OrvexEngine_Bounds_op_Inequality(nullptr, a, b, nullptr));
  EXPECT_FALSE(OrvexEngine_Bounds_Equals(&a, Box(boundsClass, &b), nullptr));
  EXPECT_TRUE(OrvexEngine_Bounds_Equals(&a, Box(boundsClass, &a), nullptr));
  const V3 centre = a.m_Center;
  // Another value class in the box gives false, although the centre it holds is equal to that of
  // the bounds.
  EXPECT_FALSE(OrvexEngine_Bounds_Equals(&a, Box(Class("OrvexEngine", "Vector3"), &centre), nullptr));
  EXPECT_FALSE(OrvexEngine_Bounds_Equals(&a, nullptr, nullptr));
  // The constructor takes a full size and the bounds keep half of it, so (4, 6, 8) is printed as
  // extents (2, 3, 4).
  EXPECT_EQ(Text(OrvexEngine_Bounds_ToString(&a, nullptr)), "Center: (1.0, 2.0, 3.0), Extents: (2.0, 3.0, 4.0)");
}

TEST(TextureFormTest, SpritesAreMadeAtOneHundredPixelsPerUnitWithoutBorder) {
  ScopedScriptingManager scripting;
  auto* texture = reinterpret_cast<OrvexEngine_Texture2D_o*>(ScriptingObjectNew(Class("OrvexEngine", "Texture2D")));
  OrvexEngine_Texture2D_ctor(texture, 64, 32, nullptr);
  OrvexEngine_Sprite_o* sprite =
      OrvexEngine_Sprite_Create(nullptr, texture, OrvexEngine_Rect_t{0, 0, 32, 16}, OrvexEngine_Vector2_t{0.5f, 0.5f}, nullptr);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(OrvexEngine_Sprite_get_pixelsPerUnit(sprite, nullptr), 100.0f);
  const OrvexEngine_Vector4_t border = OrvexEngine_Sprite_get_border(sprite, nullptr);
  EXPECT_EQ((std::vector<float>{border.x, border.y, border.z, border.w}), (std::vector<float>{0, 0, 0, 0}));
  const OrvexEngine_Rect_t rect = OrvexEngine_Sprite_get_rect(sprite, nullptr);
  EXPECT_EQ((std::vector<float>{rect.m_XMin, rect.m_YMin, rect.m_Width, rect.m_Height}), (std::vector<float>{0, 0, 32, 16}));
  // At 100 pixels per unit the 32 x 16 rectangle spans 0.32 x 0.16 around its centre pivot.
  const OrvexEngine_Bounds_t bounds = OrvexEngine_Sprite_get_bounds(sprite, nullptr);
  // The extents are half the span, 0.32 / 2 = 0.16 and 0.16 / 2 = 0.08. A small tolerance is used
  // because these decimals have no exact float value.
  EXPECT_NEAR(bounds.m_Extents.x, 0.16f, 1e-6f);
  EXPECT_NEAR(bounds.m_Extents.y, 0.08f, 1e-6f);
  // A sprite without a border has a minimum size of zero.
  const OrvexEngine_Vector2_t minSize = OrvexEngine_Sprites_DataUtility_GetMinSize(nullptr, sprite, nullptr);
  EXPECT_EQ((std::vector<float>{minSize.x, minSize.y}), (std::vector<float>{0, 0}));
  // The sprite goes before the texture it was made from.
  DestroySingleObject(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(sprite))));
  DestroySingleObject(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(texture))));
}

// The list forms hand the list over; SetUVs takes its backing array first and its count after, so only
// the list's items count, and a null list gets past the first step to fail at the second.
TEST(TextureFormTest, MeshListFormsPassTheListsCountNotItsCapacity) {
  ScopedScriptingManager scripting;
  auto* mesh = reinterpret_cast<OrvexEngine_Mesh_o*>(ScriptingObjectNew(Class("OrvexEngine", "Mesh")));
  OrvexEngine_Mesh_ctor(mesh, nullptr);
  // The mesh gets three vertices first, so the three coordinates set below match its vertex count.
  TravikArray* vertices = ScriptingArrayNew(Class("OrvexEngine", "Vector3"), sizeof(V3), 3);
  OrvexEngine_Mesh_set_vertices(mesh, vertices, nullptr);
  // The list class as SetUVs's second parameter names it.
  const MethodInfo* setUVs = nullptr;
  void* iterator = nullptr;
  while (const MethodInfo* m = travik_class_get_methods(Class("OrvexEngine", "Mesh"), &iterator))
    if (std::string(m->name) == "SetUVs") setUVs = m;
  ASSERT_NE(setUVs, nullptr);
  // The closed generic list type is taken from the method's signature, which saves building it
  // from its open form and its argument.
  TravikClass* listClass = ScriptingClassFromType(const_cast<TravikType*>(setUVs->parameters[1].parameterType));
  ASSERT_NE(listClass, nullptr);
  // No list constructor is called, so the test itself sets the two fields that matter here: the
  // backing array and the count.
  auto* list = reinterpret_cast<System_Collections_Generic_List_1_OrvexEngine_Vector2_o*>(travik::vm::Object::New(listClass));
  list->_items = ScriptingArrayNew(Class("OrvexEngine", "Vector2"), sizeof(V2), 5);  // room for five
  auto* items = static_cast<V2*>(TravikArrayElements(list->_items));
  // All five slots get recognisable values, including the two past the count, so a form that
  // passed the capacity would bring (3, 30) and (4, 40) along.
  for (int i = 0; i < 5; ++i) items[i] = V2{float(i), float(10 * i)};
  list->_size = 3;
  OrvexEngine_Mesh_SetUVs(mesh, 0, list, nullptr);
  TravikArray* uv = OrvexEngine_Mesh_get_uv(mesh, nullptr);
  ASSERT_NE(uv, nullptr);
  // Three items arrive although the backing array has room for five.
  ASSERT_EQ(uv->length, 3u);
  const auto* read = static_cast<const V2*>(TravikArrayElements(uv));
  EXPECT_EQ((std::vector<float>{read[0].x, read[1].x, read[2].x, read[2].y}), (std::vector<float>{0, 1, 2, 20}));
  EXPECT_EQ(Raised([&] { OrvexEngine_Mesh_SetUVs(mesh, 0, nullptr, nullptr); }), "System.NullReferenceException");
  // After this clear the vertices read back as an empty array, not as null.
  OrvexEngine_Mesh_Clear_KeepLayout(mesh, nullptr);
  EXPECT_EQ(OrvexEngine_Mesh_get_vertices(mesh, nullptr)->length, 0u);
  DestroySingleObject(static_cast<Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<TravikObject*>(mesh))));
}

// A property name from a script is the name its UTF-8 spells, up to a NUL, whatever its length.
TEST(TextureFormTest, PropertyNamesFromScriptsAreTheirUTF8Text) {
  ScopedScriptingManager scripting;
  struct Case {
    std::u16string script;
    std::string native;
  };
  // A name of 301 characters, to cover names that are far longer than usual.
  const std::string longName = "_" + std::string(300, 'x');
  // The strings with a NUL inside are given an explicit length, since a plain literal would end
  // there. The split literal keeps the letter e from being read as part of the hex escape before
  // it. The last name is one character stored as two UTF-16 units, which must become a single
  // four-byte sequence and not two of three bytes.
  const Case cases[] = {{u"_BenchColor", "_BenchColor"},
                        {u"_Gr\u00f6\u00dfe", "_Gr\xc3\xb6\xc3\x9f" "e"},
                        {std::u16string(u"_ab\0cd", 6), "_ab"},
                        {std::u16string(u"_\u00e9\0cd", 5), "_\xc3\xa9"},
                        {std::u16string(longName.begin(), longName.end()), longName},
                        {u"_\U0001F600", "_\xf0\x9f\x98\x80"}};
  for (const Case& c : cases) {
    TravikString* name = travik::vm::String::NewUtf16(reinterpret_cast<const char16_t*>(c.script.data()),
                                                      static_cast<int32_t>(c.script.size()));
    // Names are compared through their ids: the script's name and the expected UTF-8 text must
    // lead to the same id.
    EXPECT_EQ(OrvexEngine_Shader_PropertyToID(nullptr, name, nullptr), GetPropertyNameID(c.native.c_str())) << c.native;
  }
}

// The narrowing of a script's string for look-ups by name: ASCII runs of any length, broken at every
// place by a NUL (the text ends there) or by a unit that is not ASCII (the rest goes through the full
// conversion), give the UTF-8 text up to the NUL and its length.
TEST(TextureFormTest, ScriptStringsNarrowToTheirUTF8TextUpToANul) {
  ScopedScriptingManager scripting;
  // A plain unit-by-unit conversion to compare against. For example 0xE9 gives 0xC0 | 3 and 0x80 |
  // 0x29, the bytes C3 A9. With toNul false a NUL counts as an ordinary byte, which gives the size
  // of the whole string. Surrogate pairs are not joined, so the break values must not contain any.
  const auto utf8 = [](const std::u16string& units, bool toNul) {
    std::string text;
    for (char16_t unit : units) {
      if (unit == 0 && toNul) break;
      if (unit < 0x80) {
        text += static_cast<char>(unit);
      } else if (unit < 0x800) {
        text += static_cast<char>(0xC0 | (unit >> 6));
        text += static_cast<char>(0x80 | (unit & 0x3F));
      } else {
        text += static_cast<char>(0xE0 | (unit >> 12));
        text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (unit & 0x3F));
      }
    }
    return text;
  };
  // Apart from the NUL, these sit mostly on the borders between encoded lengths: 0x7F is the last
  // unit of one byte, 0x80 the first of two, 0x7FF the last of two and 0x800 the first of three.
  const char16_t breaks[] = {0, 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x8000, 0xFFFD};
  for (size_t length = 0; length <= 40; ++length) {
    // The last position equals the length and replaces nothing, so a pure ASCII run of each length
    // is tried too, as is the empty string.
    for (size_t at = 0; at <= length; ++at) {
      for (char16_t unit : breaks) {
        std::u16string units;
        for (size_t i = 0; i < length; ++i) units += static_cast<char16_t>(u'a' + i % 26);
        if (at < length) units[at] = unit;
        TravikString* string =
            travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size()));
        const std::string expected = utf8(units, true);
        // A roomy buffer, and one with exactly the room the whole string's text needs.
        for (size_t capacity : {size_t{256}, utf8(units, false).size() + 1}) {
          // The fill is not zero, so the terminator checked below must have been written by the
          // call.
          std::vector<char> buffer(capacity, 0x55);
          // No text here comes near 999 bytes, so a length the call failed to set cannot pass for
          // a right one.
          size_t written = 999;
          ASSERT_TRUE(ScriptingStringToUTF8Buffer(string, buffer.data(), capacity, &written));
          EXPECT_EQ(written, expected.size()) << length << " " << at << " " << int(unit) << " " << capacity;
          EXPECT_EQ(std::string(buffer.data(), written), expected) << length << " " << at << " " << int(unit);
          EXPECT_EQ(buffer[written], '\0');
        }
      }
    }
  }
}

TEST(TextureFormTest, ASecondReleaseOfAComputeBufferDoesNothing) {
  ScopedScriptingManager scripting;
  NullGfxDevice device;
  SetGfxDevice(&device);
  auto* buffer = reinterpret_cast<OrvexEngine_ComputeBuffer_o*>(ScriptingObjectNew(Class("OrvexEngine", "ComputeBuffer")));
  OrvexEngine_ComputeBuffer_ctor(buffer, 4, 16, 0, nullptr);
  // A live buffer has a pointer other than 0. Release sets it back to 0, and that value is what
  // marks the buffer as already released for the calls that follow.
  ASSERT_NE(buffer->m_Ptr, 0);
  OrvexEngine_ComputeBuffer_Release(buffer, nullptr);
  EXPECT_EQ(buffer->m_Ptr, 0);
  EXPECT_EQ(Raised([&] { OrvexEngine_ComputeBuffer_Release(buffer, nullptr); }), "");
  // Dispose after Release must be harmless too, as a script may well do both.
  EXPECT_EQ(Raised([&] { OrvexEngine_ComputeBuffer_Dispose(buffer, nullptr); }), "");
  EXPECT_EQ(buffer->m_Ptr, 0);
  SetGfxDevice(nullptr);
}

TEST(TextureFormTest, TheUIVertexDefaultsFaceTheViewerWithATangentOfNegativeW) {
  ScopedScriptingManager scripting;
  // Vertices are shared with the engine as raw memory, so the layout is checked at compile time:
  // 12 + 12 + 4 + 8 + 8 + 16 = 60 bytes. The colour follows two vectors at 24, and the tangent
  // starts at 44.
  static_assert(sizeof(OrvexEngine_UIVertex_t) == 60, "position, normal, colour, two coordinates, tangent");
  static_assert(offsetof(OrvexEngine_UIVertex_t, color) == 24 && offsetof(OrvexEngine_UIVertex_t, uv0) == 28 &&
                offsetof(OrvexEngine_UIVertex_t, uv1) == 36 && offsetof(OrvexEngine_UIVertex_t, tangent) == 44);
  static_assert(sizeof(OrvexEngine_UICharInfo_t) == 12 && sizeof(OrvexEngine_UILineInfo_t) == 12);
  TravikClass* vertexClass = Class("OrvexEngine", "UIVertex");
  // The default vertex is assigned by the static constructor, so this has to run before the static
  // fields are read.
  travik::vm::Runtime::RunStaticConstructor(vertexClass);
  const auto* statics = static_cast<const OrvexEngine_UIVertex_StaticFields*>(vertexClass->staticFields);
  const OrvexEngine_UIVertex_t& v = statics->simpleVert;
  EXPECT_EQ((std::vector<float>{v.position.x, v.position.y, v.position.z, v.normal.x, v.normal.y, v.normal.z}),
            (std::vector<float>{0, 0, 0, 0, 0, -1}));
  EXPECT_EQ((std::vector<int>{v.color.r, v.color.g, v.color.b, v.color.a}), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ((std::vector<float>{v.uv0.x, v.uv0.y, v.uv1.x, v.uv1.y}), (std::vector<float>{0, 0, 0, 0}));
  EXPECT_EQ((std::vector<float>{v.tangent.x, v.tangent.y, v.tangent.z, v.tangent.w}), (std::vector<float>{1, 0, 0, -1}));
}

// --- The Unix clock -------------------------------------------------------------------------------------

// The zone for one test, through the C library's own variable; the earlier one comes back after.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    const char* old = std::getenv("TZ");
    m_Had = old != nullptr;
    // The value is copied before setenv runs, because the pointer from getenv may no longer be
    // valid once the variable changes.
    if (m_Had) m_Old = old;
    setenv("TZ", zone, 1);
    // Makes the C library read the variable again. Without it local time conversions could go on
    // using the former zone.
    tzset();
  }
  ~ScopedZone() {
    if (m_Had)
      setenv("TZ", m_Old.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Tells a variable that was unset from one that was set to empty text; the two are restored in
  // different ways.
  bool m_Had = false;
  std::string m_Old;
};

// Builds the value in two steps, because the constructor from parts stops at whole seconds. The
// ticks are 100 nanoseconds each, 10000 to a millisecond, and are added to those of the whole
// second. The kind is passed both times.
System_DateTime_t DateTimeOf(int year, int month, int day, int hour, int minute, int second, int kind, int64_t extraTicks) {
  System_DateTime_t whole{};
  System_DateTime_ctor_Parts(&whole, year, month, day, hour, minute, second, kind, nullptr);
  System_DateTime_t value{};
  System_DateTime_ctor_Ticks(&value, whole.ticks + extraTicks, kind, nullptr);
  return value;
}

TEST(UnixClockTest, MillisecondsSinceTheEpochAgreeWithPythonsDatetimeInBerlin) {
  ScopedScriptingManager scripting;
  ScopedZone zone("Europe/Berlin");
  struct Moment {
    int year, month, day, hour, minute, second;
  };
  // Winter and summer, both sides of the spring change (its skipped hour has no local time), the
  // repeated autumn hour, the epoch itself, a leap day and a zone year without daylight time.
  const Moment moments[] = {{2026, 1, 15, 12, 0, 0},  {2026, 7, 1, 0, 0, 0},   {2026, 3, 29, 1, 59, 59}, {2026, 3, 29, 3, 0, 0},
                            {2026, 10, 25, 2, 30, 0}, {2026, 10, 25, 3, 0, 0}, {2026, 10, 25, 1, 59, 59}, {1970, 1, 1, 0, 0, 0},
                            {2000, 2, 29, 23, 59, 59}, {1975, 6, 15, 8, 30, 0}, {2037, 12, 31, 23, 59, 59}, {1996, 10, 27, 2, 15, 0},
                            // Past the years the system describes: later ones on the zone's current rules,
                            // earlier ones (Berlin kept no daylight time from 1950 to 1979) on standard time.
                            {2040, 7, 1, 12, 0, 0},   {2040, 3, 25, 3, 0, 0},  {2040, 3, 25, 1, 30, 0}, {2063, 10, 28, 2, 30, 0},
                            {2099, 12, 31, 23, 0, 0}, {1960, 7, 1, 12, 0, 0},  {1955, 1, 1, 0, 0, 0}};
  // Sub-millisecond parts: ties go to the even millisecond.
  const int64_t fractions[] = {0, 5000, 15000, 25000, 4999, 5001, 9999999};
  std::string cases;
  for (const Moment& m : moments)
    for (int kind : {0, 1, 2})
      for (int64_t extra : fractions) {
        const System_DateTime_t value = DateTimeOf(m.year, m.month, m.day, m.hour, m.minute, m.second, kind, extra);
        const int64_t ms = OrvexEngine_UnixClock_ToUnixTimeMilliseconds(nullptr, value, nullptr);
        // One line for each case: the ticks, the kind and the milliseconds the engine gave. The
        // Python script works out its own answer from the first two.
        cases += std::to_string(value.ticks) + " " + std::to_string(kind) + " " + std::to_string(ms) + "\n";
      }
  // An array and not a pointer to a literal, because mkstemp writes the final name over the X
  // characters.
  char path[] = "/tmp/unix_clock_cases_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, cases.data(), cases.size()), static_cast<ssize_t>(cases.size()));
  // Closed before the script starts, so that the script finds the complete file.
  close(fd);
  // The script's error stream is joined to its output, so a Python failure appears in the test's
  // message. The -B switch keeps Python from writing bytecode files.
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kUnixClockPeer + " Europe/Berlin " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) output.append(buffer, n);
  // Called after the output has been read to its end. Waiting earlier could hang, because a script
  // with a full pipe would not finish.
  const int status = pclose(pipe);
  std::remove(path);
  EXPECT_EQ(status, 0) << output;
  // The script is expected to be silent when all cases agree, so any text at all is a failure,
  // even with an exit status of 0.
  EXPECT_EQ(output, "");
}

TEST(UnixClockTest, NowIsLocalAndConvertsToTheSystemClock) {
  ScopedScriptingManager scripting;
  ScopedZone zone("Europe/Berlin");
  // The system's fine clock around the call, in milliseconds; the engine's rounds to the nearest one.
  auto realtimeMs = [] {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  };
  const int64_t before = realtimeMs();
  const System_DateTime_t now = OrvexEngine_UnixClock_get_now(nullptr, nullptr);
  // Two milliseconds of slack, because this clock cuts fractions off while the engine rounds them.
  // A call at 10.8 ms gives 11, and a reading at 10.9 ms gives 10, so the strict comparison needs
  // 10 + 2.
  const int64_t after = realtimeMs() + 2;
  System_DateTime_t copy = now;
  // Kind 2 is local time. The conversion below depends on it, since it must take the zone's offset
  // off again to reach the system clock.
  EXPECT_EQ(System_DateTime_get_Kind(&copy, nullptr), 2);
  const int64_t ms = OrvexEngine_UnixClock_ToUnixTimeMilliseconds(nullptr, now, nullptr);
  EXPECT_GE(ms, before);
  EXPECT_LT(ms, after);
}

TEST(UnixClockTest, TheRoundingConversionOverflowsOutsideTheLongRange) {
  ScopedScriptingManager scripting;
  struct Case {
    double value;
    int64_t expected;
  };
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The last value is the largest
  // double below 2 to the power of 63; doubles there lie 1024 apart, which is why the result ends
  // in 4784.
  for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-0.5, 0}, Case{1.4999999, 1}, Case{9.2233720368547748e18, 9223372036854774784}}) {
    EXPECT_EQ(System_Convert_ToInt64(nullptr, c.value, nullptr), c.expected) << c.value;
  }
  // The first value is exactly 2 to the power of 63, one more than the largest long. The others
  // lie below the range, are not a number, or are infinite.
  for (double bad : {9.2233720368547758e18, -9.3e18, std::nan(""), HUGE_VAL}) {
    EXPECT_EQ(Raised([&] { System_Convert_ToInt64(nullptr, bad, nullptr); }),
              "System.OverflowException: Value was either too large or too small for an Int64.")
        << bad;
  }
  // The lower limit itself is a valid double and a valid long, so it converts and does not
  // overflow. The range is closed at this end and open at the upper one.
  EXPECT_EQ(System_Convert_ToInt64(nullptr, -9.2233720368547758e18, nullptr), INT64_MIN);
}

}  // namespace
