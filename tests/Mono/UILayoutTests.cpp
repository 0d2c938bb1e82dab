// The UI layout on rect transforms of game objects: the choice of a size among an object's layout
// elements, the search for the root a change rebuilds and its one queued rebuilder, the two self-fitting
// controllers, and the row, column and grid groups' placements against a numpy model of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "ScriptComponentSupport.h"
#include "ScriptFieldRecords.h"
#include "UIGraphicScriptState.h"
#include "TravikApi.h"

using namespace bridge_test;

namespace ui_layout_test {

using Rect = OrvexEngine_RectTransform_o;
using Queue = OrvexEngine_UI_IndexedSet_1_System_Object_o;

constexpr float kNone = -1.0f;

struct Sizes {
  float minWidth = kNone, preferredWidth = kNone, flexibleWidth = kNone;
  float minHeight = kNone, preferredHeight = kNone, flexibleHeight = kNone;
};

class UILayout : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto* group : m_Groups) m_Records.insert(reinterpret_cast<ScriptingObjectPtr>(group->m_Padding));
    for (ScriptingObjectPtr record : m_Records) script_field_test::ReleaseRecord(record);
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
  }

  // An inactive game object with a rect transform of the given size, under parent.
  GameObject& Make(const char* name, GameObject* parent = nullptr, float width = 100.0f, float height = 100.0f) {
    GameObject* g = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", nullptr);
    if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
    RectOf(*g).SetSizeDelta(Vector2f(width, height));
    m_Objects.push_back(g);
    return *g;
  }
  static RectTransform& RectOf(GameObject& g) { return *static_cast<RectTransform*>(g.GetTransform()); }
  static Rect* ManagedRect(GameObject& g) { return reinterpret_cast<Rect*>(GetScriptingWrapperForObject(g.GetTransform())); }
  void ActivateAll() {
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->Activate();
  }
  template <class T>
  T* Add(GameObject& g, const char* name, MonoBehaviour** behaviour = nullptr) {
    MonoBehaviour& b = world.Attach(g, world.Script("OrvexEngine.UI", name));
    if (behaviour != nullptr) *behaviour = &b;
    // A group's padding record is freed by its handle's finalizer, which no collection runs before the
    // test process ends: the fixture frees it.
    if (std::string(name).find("LayoutGroup") != std::string::npos)
      m_Groups.push_back(reinterpret_cast<OrvexEngine_UI_LayoutGroup_o*>(b.GetInstance()));
    return reinterpret_cast<T*>(b.GetInstance());
  }
  OrvexEngine_UI_LayoutElement_o* AddElement(GameObject& g, const Sizes& s, MonoBehaviour** behaviour = nullptr) {
    auto* e = Add<OrvexEngine_UI_LayoutElement_o>(g, "LayoutElement", behaviour);
    e->m_MinWidth = s.minWidth;
    e->m_PreferredWidth = s.preferredWidth;
    e->m_FlexibleWidth = s.flexibleWidth;
    e->m_MinHeight = s.minHeight;
    e->m_PreferredHeight = s.preferredHeight;
    e->m_FlexibleHeight = s.flexibleHeight;
    return e;
  }

  static Queue* LayoutQueue() {
    auto* registry = OrvexEngine_UI_CanvasUpdateRegistry_get_instance(nullptr, nullptr);
    return reinterpret_cast<Queue*>(registry->m_LayoutRebuildQueue);
  }
  static int32_t Queued() { return OrvexEngine_UI_IndexedSet_1_get_Count_System_Object(LayoutQueue(), nullptr); }
  static OrvexEngine_UI_LayoutRebuilder_o* QueuedAt(int32_t i) {
    return reinterpret_cast<OrvexEngine_UI_LayoutRebuilder_o*>(OrvexEngine_UI_IndexedSet_1_get_Item_System_Object(LayoutQueue(), i, nullptr));
  }
  static void Update() {
    OrvexEngine_UI_CanvasUpdateRegistry_get_instance(nullptr, nullptr);
    OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
  }
  static void Rebuild(GameObject& root) { OrvexEngine_UI_LayoutRebuilder_ForceRebuildLayoutImmediate(nullptr, ManagedRect(root), nullptr); }

  // The child's left and top insets and its size inside its parent's rectangle.
  static std::vector<float> Placement(GameObject& child, GameObject& parent) {
    const Rectf p = RectOf(parent).GetRect();
    const Rectf c = RectOf(child).GetRectInParentSpace();
    return {c.x - p.x, p.GetYMax() - c.GetYMax(), c.width, c.height};
  }

  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  std::vector<GameObject*> m_Objects;
  std::vector<OrvexEngine_UI_LayoutGroup_o*> m_Groups;
  std::set<ScriptingObjectPtr> m_Records;
};

// One line of numbers per case from the numpy model.
std::vector<std::vector<float>> ModelPlacements(const std::vector<std::string>& cases) {
  std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/layout_groups.py";
  for (const std::string& c : cases) line += " '" + c + "'";
  std::vector<std::vector<float>> rows;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no peer: " << line;
    return rows;
  }
  char text[8192];
  while (std::fgets(text, sizeof(text), pipe) != nullptr) {
    std::istringstream fields(text);
    std::vector<float> row;
    for (float v; fields >> v;) row.push_back(v);
    rows.push_back(row);
  }
  EXPECT_EQ(0, pclose(pipe)) << line;
  return rows;
}

// The highest priority with an opinion wins, then the largest value; disabled elements and negative
// sizes say nothing. A group reports its children's totals at priority 0, which a layout element
// overrides only in the sizes it sets to 0 or more.
TEST_F(UILayout, ALayoutPropertyIsTheHighestPriorityOpinionThenTheLargest) {
  GameObject& root = Make("root", nullptr, 400, 100);
  GameObject& leaf = Make("leaf", &root);
  AddElement(leaf, Sizes{20, 35, kNone, 5, kNone, kNone});
  MonoBehaviour* second = nullptr;
  AddElement(leaf, Sizes{30, 25, kNone, kNone, kNone, 2}, &second);
  GameObject& group = Make("group", &root);
  auto* row = Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(group, "HorizontalLayoutGroup");
  row->m_Spacing = 5;
  for (float width : {40.0f, 60.0f}) AddElement(Make("cell", &group), Sizes{kNone, width, kNone, kNone, kNone, kNone});
  GameObject& overridden = Make("overridden", &group);
  MonoBehaviour* overrider = nullptr;
  AddElement(overridden, Sizes{});
  ActivateAll();

  Rect* rect = ManagedRect(leaf);
  EXPECT_EQ(30.0f, OrvexEngine_UI_LayoutUtility_GetMinWidth(nullptr, rect, nullptr));
  EXPECT_EQ(35.0f, OrvexEngine_UI_LayoutUtility_GetPreferredWidth(nullptr, rect, nullptr));
  EXPECT_EQ(5.0f, OrvexEngine_UI_LayoutUtility_GetMinHeight(nullptr, rect, nullptr));
  // Neither has a preferred height: the minimum stands in for it.
  EXPECT_EQ(5.0f, OrvexEngine_UI_LayoutUtility_GetPreferredHeight(nullptr, rect, nullptr));
  EXPECT_EQ(2.0f, OrvexEngine_UI_LayoutUtility_GetFlexibleHeight(nullptr, rect, nullptr));
  EXPECT_EQ(0.0f, OrvexEngine_UI_LayoutUtility_GetFlexibleWidth(nullptr, rect, nullptr));
  second->SetEnabled(false);
  EXPECT_EQ(20.0f, OrvexEngine_UI_LayoutUtility_GetMinWidth(nullptr, rect, nullptr));
  EXPECT_EQ(0.0f, OrvexEngine_UI_LayoutUtility_GetFlexibleHeight(nullptr, rect, nullptr));
  EXPECT_EQ(0.0f, OrvexEngine_UI_LayoutUtility_GetMinWidth(nullptr, nullptr, nullptr));

  Rebuild(group);
  Rect* groupRect = ManagedRect(group);
  // 40 + 5 + 60 + 5 + 0: the group's own total at priority 0.
  EXPECT_EQ(110.0f, OrvexEngine_UI_LayoutUtility_GetPreferredWidth(nullptr, groupRect, nullptr));
  auto* element = AddElement(group, Sizes{}, &overrider);
  EXPECT_EQ(110.0f, OrvexEngine_UI_LayoutUtility_GetPreferredWidth(nullptr, groupRect, nullptr));
  element->m_PreferredWidth = 0;
  // The group's minimum (its two spacings) still holds the preferred width up.
  EXPECT_EQ(10.0f, OrvexEngine_UI_LayoutUtility_GetPreferredWidth(nullptr, groupRect, nullptr));
  element->m_MinWidth = 0;
  EXPECT_EQ(0.0f, OrvexEngine_UI_LayoutUtility_GetPreferredWidth(nullptr, groupRect, nullptr));
  overrider->SetEnabled(false);
  EXPECT_EQ(110.0f, OrvexEngine_UI_LayoutUtility_GetPreferredWidth(nullptr, groupRect, nullptr));
}

// A mark queues one rebuilder, for the outermost group of the unbroken chain of enabled groups; marks
// of the same root between two updates are one rebuild; a rect with no group above it and no controller
// of its own queues nothing.
TEST_F(UILayout, MarkingQueuesOneRebuilderForTheOutermostValidGroup) {
  GameObject& top = Make("top");
  MonoBehaviour* topGroup = nullptr;
  Add<OrvexEngine_UI_VerticalLayoutGroup_o>(top, "VerticalLayoutGroup", &topGroup);
  GameObject& middle = Make("middle", &top);
  Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(middle, "HorizontalLayoutGroup");
  GameObject& leaf = Make("leaf", &middle);
  GameObject& lone = Make("lone");
  ActivateAll();
  Update();
  ASSERT_EQ(0, Queued());

  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, ManagedRect(lone), nullptr);
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, nullptr, nullptr);
  EXPECT_EQ(0, Queued());

  for (GameObject* marked : {&leaf, &middle, &leaf, &top}) OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, ManagedRect(*marked), nullptr);
  ASSERT_EQ(1, Queued());
  EXPECT_EQ(ManagedRect(top), QueuedAt(0)->m_ToRebuild);
  Update();
  EXPECT_EQ(0, Queued());

  // A disabled group breaks the chain: the middle group is the root now.
  topGroup->SetEnabled(false);
  Update();
  OrvexEngine_UI_LayoutRebuilder_MarkLayoutForRebuild(nullptr, ManagedRect(leaf), nullptr);
  ASSERT_EQ(1, Queued());
  EXPECT_EQ(ManagedRect(middle), QueuedAt(0)->m_ToRebuild);
  Update();
}

// A setting that changes marks the group's layout; setting what it holds marks nothing.
TEST_F(UILayout, AGroupSettingMarksTheLayoutOnlyWhenItChanges) {
  GameObject& g = Make("grid");
  auto* grid = Add<OrvexEngine_UI_GridLayoutGroup_o>(g, "GridLayoutGroup");
  ActivateAll();
  Update();
  OrvexEngine_UI_GridLayoutGroup_set_cellSize(grid, {100, 100}, nullptr);
  OrvexEngine_UI_GridLayoutGroup_set_constraintCount(grid, 2, nullptr);
  EXPECT_EQ(0, Queued());
  OrvexEngine_UI_GridLayoutGroup_set_cellSize(grid, {50, 100}, nullptr);
  EXPECT_EQ(1, Queued());
  Update();
  for (int32_t given : {0, -3}) {
    OrvexEngine_UI_GridLayoutGroup_set_constraintCount(grid, given, nullptr);
    EXPECT_EQ(1, grid->m_ConstraintCount) << given;
  }
  Update();

  // Each setting from the group as it stands: the layout is queued exactly when the value changed.
  GameObject& r = Make("row");
  auto* row = Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(r, "HorizontalLayoutGroup");
  r.Activate();
  Update();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  OrvexEngine_RectOffset_o* padding = row->m_Padding;
  auto* other = reinterpret_cast<OrvexEngine_RectOffset_o*>(travik_object_new(travik_object_get_class(reinterpret_cast<TravikObject*>(padding))));
  OrvexEngine_RectOffset_ctor(other, nullptr);
  m_Records.insert(reinterpret_cast<ScriptingObjectPtr>(padding));
  m_Records.insert(reinterpret_cast<ScriptingObjectPtr>(other));
  struct Setting {
    const char* what;
    std::function<void()> set;
    bool marks;
  };
  const Setting settings[] = {
      {"spacing same", [&] { OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_set_spacing(row, 0.0f, nullptr); }, false},
      {"spacing to NaN", [&] { OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_set_spacing(row, nan, nullptr); }, true},
      {"NaN again", [&] { OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_set_spacing(row, nan, nullptr); }, false},
      {"expand same", [&] { OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_set_childForceExpandWidth(row, true, nullptr); }, false},
      {"expand changed", [&] { OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_set_childForceExpandHeight(row, false, nullptr); }, true},
      {"alignment same", [&] { OrvexEngine_UI_LayoutGroup_set_childAlignment(row, 0, nullptr); }, false},
      {"alignment changed", [&] { OrvexEngine_UI_LayoutGroup_set_childAlignment(row, 8, nullptr); }, true},
      {"padding same", [&] { OrvexEngine_UI_LayoutGroup_set_padding(row, padding, nullptr); }, false},
      {"padding replaced", [&] { OrvexEngine_UI_LayoutGroup_set_padding(row, other, nullptr); }, true},
  };
  for (const Setting& s : settings) {
    SCOPED_TRACE(s.what);
    s.set();
    EXPECT_EQ(s.marks ? 1 : 0, Queued());
    Update();
  }
  EXPECT_EQ(other, row->m_Padding);
  EXPECT_EQ(8, row->m_ChildAlignment);
}

// FitInParent in a 200 x 100 parent at ratio 1 gives 100 x 100; EnvelopeParent 200 x 200; the width
// controls the height at once, without a rebuild.
TEST_F(UILayout, TheAspectRatioFitterFitsOrEnvelopesItsParent) {
  struct Case {
    int32_t mode;
    float ratio;
    float width, height;
  };
  const Case cases[] = {{3, 1.0f, 100, 100}, {4, 1.0f, 200, 200}, {3, 4.0f, 200, 50}, {4, 0.5f, 200, 400}, {1, 2.0f, 60, 30}, {2, 2.0f, 80, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode * 10 + c.ratio);
    GameObject& parent = Make("parent", nullptr, 200, 100);
    GameObject& child = Make("child", &parent, 60, 40);
    auto* fitter = Add<OrvexEngine_UI_AspectRatioFitter_o>(child, "AspectRatioFitter");
    ActivateAll();
    OrvexEngine_UI_AspectRatioFitter_set_aspectRatio(fitter, c.ratio, nullptr);
    OrvexEngine_UI_AspectRatioFitter_set_aspectMode(fitter, c.mode, nullptr);
    const Rectf r = RectOf(child).GetRect();
    EXPECT_FLOAT_EQ(c.width, r.width);
    EXPECT_FLOAT_EQ(c.height, r.height);
    Update();
  }
}

// A content size fitter over a row takes the row's preferred width in the horizontal pass and its
// minimum height in the vertical one of the same rebuild, and the row's children are placed inside it.
TEST_F(UILayout, AContentSizeFitterTakesItsGroupsSizeInTheSameRebuild) {
  GameObject& canvas = Make("canvas", nullptr, 800, 600);
  GameObject& row = Make("row", &canvas, 10, 10);
  auto* group = Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(row, "HorizontalLayoutGroup");
  group->m_Spacing = 10;
  auto* fitter = Add<OrvexEngine_UI_ContentSizeFitter_o>(row, "ContentSizeFitter");
  fitter->m_HorizontalFit = 2;
  fitter->m_VerticalFit = 1;
  GameObject& a = Make("a", &row);
  AddElement(a, Sizes{kNone, 70, kNone, 20, 30, kNone});
  GameObject& b = Make("b", &row);
  AddElement(b, Sizes{kNone, 50, kNone, 25, kNone, kNone});
  ActivateAll();
  Update();
  const Rectf r = RectOf(row).GetRect();
  EXPECT_FLOAT_EQ(130.0f, r.width);
  EXPECT_FLOAT_EQ(25.0f, r.height);
  EXPECT_EQ((std::vector<float>{80, 0, 50, 25}), Placement(b, row));
}

// A group sizes a child by the child's enabled elements only, asked again at every rebuild: of two
// elements of equal priority the larger wins while it is enabled.
TEST_F(UILayout, AGroupReadsOnlyTheEnabledElementsOfAChild) {
  GameObject& canvas = Make("canvas", nullptr, 800, 600);
  GameObject& row = Make("row", &canvas, 10, 10);
  Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(row, "HorizontalLayoutGroup");
  auto* fitter = Add<OrvexEngine_UI_ContentSizeFitter_o>(row, "ContentSizeFitter");
  fitter->m_HorizontalFit = 2;
  fitter->m_VerticalFit = 2;
  GameObject& child = Make("child", &row);
  AddElement(child, Sizes{kNone, 40, kNone, kNone, 10, kNone});
  MonoBehaviour* larger = nullptr;
  AddElement(child, Sizes{kNone, 90, kNone, kNone, 30, kNone}, &larger);
  ActivateAll();
  struct Case {
    bool largerEnabled;
    float width, height;
  };
  for (const Case& c : {Case{true, 90, 30}, Case{false, 40, 10}, Case{true, 90, 30}}) {
    larger->SetEnabled(c.largerEnabled);
    Rebuild(row);
    EXPECT_EQ((std::vector<float>{0, 0, c.width, c.height}), Placement(child, row)) << "larger enabled: " << c.largerEnabled;
  }
}

// Layout keeps what it found on each rect transform from one lookup to the next: a layout script that
// adds or destroys a component, or gives one another script, in the middle of a rebuild is seen by the
// rest of that rebuild. The row's first child was looked up (in this rebuild and the one before) before
// the second child's horizontal input changes it; the row then asks for its width.
TEST_F(UILayout, AComponentChangedByALayoutScriptIsSeenByTheSameRebuild) {
  struct Case {
    const char* what;
    float width;  // the first child's, after the change
  };
  const Case cases[] = {{"a wider element added", 90}, {"its element destroyed", 0}, {"its element given a plain script", 0}, {"nothing", 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject& row = Make("row", nullptr, 400, 50);
    auto* group = Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(row, "HorizontalLayoutGroup");
    group->m_ChildForceExpandWidth = false;
    GameObject& first = Make("first", &row);
    MonoBehaviour* element = nullptr;
    AddElement(first, Sizes{kNone, 40, kNone, kNone, kNone, kNone}, &element);
    GameObject& second = Make("second", &row);
    reinterpret_cast<Bridge_UI_HookedLayoutElement_o*>(world.Attach(second, world.Script("Bridge.UI", "HookedLayoutElement")).GetInstance())->m_Width = 30;
    ActivateAll();
    Rebuild(row);
    ASSERT_FLOAT_EQ(40.0f, RectOf(first).GetRect().width);

    bool changed = false;
    g_LayoutInputHook = [&] {
      if (changed) return;
      changed = true;
      const std::string what = c.what;
      if (what == "a wider element added")
        AddElement(first, Sizes{kNone, 90, kNone, kNone, kNone, kNone});
      else if (what == "its element destroyed")
        DestroyObjectImmediate(element, true);
      else if (what == "its element given a plain script")
        element->SetScript(PPtr<MonoScript>(&world.Script("Bridge.UI", "PlainBehaviour")));
    };
    Rebuild(row);
    g_LayoutInputHook = nullptr;
    EXPECT_TRUE(changed);
    EXPECT_FLOAT_EQ(c.width, RectOf(first).GetRect().width);
    EXPECT_EQ((std::vector<float>{c.width, 0, 30, 50}), Placement(second, row));
  }
}

// A rebuild follows the answers of the root's last rebuild only while the same questions come: a child
// switched off or on between rebuilds moves no component but changes which children the group sizes,
// and every child still gets its own sizes (each state rebuilt twice, the second after one in the same
// state).
TEST_F(UILayout, ARebuildAskingOtherQuestionsThanTheLastGivesEachChildItsOwnSizes) {
  GameObject& row = Make("row", nullptr, 400, 50);
  auto* group = Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(row, "HorizontalLayoutGroup");
  group->m_ChildForceExpandWidth = false;
  GameObject& a = Make("a", &row);
  AddElement(a, Sizes{kNone, 10, kNone, kNone, kNone, kNone});
  GameObject& b = Make("b", &row);
  AddElement(b, Sizes{kNone, 20, kNone, kNone, kNone, kNone});
  GameObject& c = Make("c", &row);
  AddElement(c, Sizes{kNone, 40, kNone, kNone, kNone, kNone});
  ActivateAll();
  struct Case {
    bool middleActive;
    float lastLeft;
  };
  for (const Case& k : {Case{true, 30}, Case{false, 10}, Case{true, 30}, Case{false, 10}}) {
    b.SetActive(k.middleActive);
    for (int again = 0; again < 2; ++again) {
      Rebuild(row);
      SCOPED_TRACE(testing::Message() << "middle active: " << k.middleActive << ", rebuild " << again);
      EXPECT_EQ((std::vector<float>{0, 0, 10, 50}), Placement(a, row));
      if (k.middleActive) { EXPECT_EQ((std::vector<float>{10, 0, 20, 50}), Placement(b, row)); }
      EXPECT_EQ((std::vector<float>{k.lastLeft, 0, 40, 50}), Placement(c, row));
    }
  }
}

// What layout keeps between rebuilds (a rect transform's children, which of them are active, which of
// its elements are enabled) is seen again after any change to it: a row of three children 10 apart
// rebuilt twice, changed, then rebuilt once more places every child where the change puts it.
TEST_F(UILayout, AChangeBetweenTwoRebuildsIsSeenByTheSecond) {
  struct Placed {
    int child;  // 0, 1, 2: a, b, c; 3: d, a fourth child kept under another root until the change
    float left, width;
  };
  struct Case {
    const char* what;
    std::vector<Placed> placed;
  };
  const Case cases[] = {
      {"an element disabled", {{0, 0, 10}, {1, 20, 0}, {2, 30, 40}}},
      {"an element enabled", {{0, 0, 10}, {1, 20, 20}, {2, 50, 40}}},
      {"a child deactivated", {{0, 0, 10}, {2, 20, 40}}},
      {"a child activated", {{0, 0, 10}, {1, 20, 0}, {2, 30, 40}}},
      {"the siblings reordered", {{2, 0, 40}, {0, 50, 10}, {1, 70, 20}}},
      {"a child moved to another parent", {{0, 0, 10}, {2, 20, 40}}},
      {"a child moved in from another parent", {{0, 0, 10}, {1, 20, 20}, {2, 50, 40}, {3, 100, 5}}},
      {"an element added", {{0, 0, 10}, {1, 20, 60}, {2, 90, 40}}},
      {"an element destroyed", {{0, 0, 10}, {1, 20, 0}, {2, 30, 40}}},
      {"a child destroyed", {{0, 0, 10}, {2, 20, 40}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    GameObject& row = Make("row", nullptr, 400, 50);
    auto* group = Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(row, "HorizontalLayoutGroup");
    group->m_ChildForceExpandWidth = false;
    group->m_Spacing = 10;
    GameObject& elsewhere = Make("elsewhere", nullptr, 400, 50);
    std::vector<GameObject*> children;
    std::vector<MonoBehaviour*> elements;
    const float widths[] = {10, 20, 40, 5};
    for (int i = 0; i < 4; ++i) {
      children.push_back(&Make(i == 3 ? "d" : "child", i == 3 ? &elsewhere : &row));
      elements.push_back(nullptr);
      AddElement(*children.back(), Sizes{kNone, widths[i], kNone, kNone, kNone, kNone}, &elements.back());
    }
    GameObject& b = *children[1];
    ActivateAll();
    // A child without an enabled element takes no width but its spacing: switching it on or off then
    // switches no behaviour.
    if (what == "an element enabled" || what == "a child deactivated" || what == "a child activated") elements[1]->SetEnabled(false);
    if (what == "a child activated") b.SetActive(false);
    Rebuild(row);
    Rebuild(row);

    if (what == "an element disabled") elements[1]->SetEnabled(false);
    if (what == "an element enabled") elements[1]->SetEnabled(true);
    if (what == "a child deactivated") b.SetActive(false);
    if (what == "a child activated") b.SetActive(true);
    if (what == "the siblings reordered") children[2]->GetTransform()->SetSiblingIndex(0, true);
    if (what == "a child moved to another parent") b.GetTransform()->SetParent(elsewhere.GetTransform(), false);
    if (what == "a child moved in from another parent") children[3]->GetTransform()->SetParent(row.GetTransform(), false);
    if (what == "an element added") AddElement(b, Sizes{kNone, 60, kNone, kNone, kNone, kNone});
    if (what == "an element destroyed") DestroyObjectImmediate(elements[1], true);
    if (what == "a child destroyed") {
      m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), &b));
      DestroyObjectImmediate(&b, true);
    }
    Rebuild(row);
    for (const Placed& p : c.placed)
      EXPECT_EQ((std::vector<float>{p.left, 0, p.width, 50}), Placement(*children[static_cast<size_t>(p.child)], row)) << "child " << p.child;
  }
}

// The passes leave out children they would do nothing at (no elements, or only the layout element's
// own, and no children; no controllers), and visit such a child again once it needs them: a script
// element or a grandchild with one now has its input calculated, a fitter now sets its child's height.
TEST_F(UILayout, AChildThePassesLeftOutIsVisitedOnceItNeedsThem) {
  struct Case {
    const char* what;
    int inputCalls;
    float firstHeight;
  };
  const Case cases[] = {{"nothing", 0, 50}, {"a script element", 1, 50}, {"a grandchild with a script element", 1, 50}, {"a height fitter", 0, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    GameObject& row = Make("row", nullptr, 400, 50);
    Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(row, "HorizontalLayoutGroup")->m_ChildForceExpandWidth = false;
    GameObject& first = Make("first", &row);
    AddElement(first, Sizes{kNone, 10, kNone, kNone, 15, kNone});
    GameObject& second = Make("second", &row);
    AddElement(second, Sizes{kNone, 20, kNone, kNone, kNone, kNone});
    ActivateAll();
    Rebuild(row);
    Rebuild(row);

    if (what == "a script element") world.Attach(first, world.Script("Bridge.UI", "HookedLayoutElement"));
    if (what == "a grandchild with a script element") {
      GameObject& grandchild = Make("grandchild", &first);
      world.Attach(grandchild, world.Script("Bridge.UI", "HookedLayoutElement"));
      grandchild.Activate();
    }
    if (what == "a height fitter") Add<OrvexEngine_UI_ContentSizeFitter_o>(first, "ContentSizeFitter")->m_VerticalFit = 2;
    int calls = 0;
    g_LayoutInputHook = [&] { ++calls; };
    Rebuild(row);
    g_LayoutInputHook = nullptr;
    EXPECT_EQ(c.inputCalls, calls);
    EXPECT_FLOAT_EQ(c.firstHeight, RectOf(first).GetRect().height);
    EXPECT_EQ((std::vector<float>{10, 0, 20, 50}), Placement(second, row));
  }
}

// A group's start offset across its line reads the group's padding, alignment and rectangle for each
// child: a script that one child's placement runs (its height changed) and that moves the group's top
// padding or its alignment places the children after it by the new value in the same rebuild.
TEST_F(UILayout, AScriptRunByAChildsPlacementMovesTheChildrenPlacedAfterIt) {
  // Engine messages reach script components here, as the engine's start-up wires them; the other script
  // tests run with the messages indexed and no handlers, which the end of the test goes back to.
  struct MessagesReachScripts {
    MessagesReachScripts() {
      MonoBehaviour::InitializeClass();
      GameObject::InitializeMessageHandlers();
    }
    ~MessagesReachScripts() { GameObject::InitializeMessageIdentifiers(); }
  } messages;
  struct Case {
    const char* what;
    float laterTop;  // of the second and third child, 10 high in a row 50 high
  };
  const Case cases[] = {{"top padding 7", 7}, {"middle rows alignment", 20}, {"nothing", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string what = c.what;
    GameObject& row = Make("row", nullptr, 300, 50);
    auto* group = Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(row, "HorizontalLayoutGroup");
    group->m_ChildForceExpandWidth = false;
    group->m_ChildForceExpandHeight = false;
    std::vector<GameObject*> children;
    std::vector<OrvexEngine_UI_LayoutElement_o*> elements;
    for (const char* name : {"a", "b", "c"}) {
      children.push_back(&Make(name, &row));
      elements.push_back(AddElement(*children.back(), Sizes{kNone, 20, kNone, kNone, 10, kNone}));
    }
    world.Attach(*children[0], world.Script("Bridge.UI", "DimensionsHook"));
    ActivateAll();
    Rebuild(row);
    Rebuild(row);
    ASSERT_EQ((std::vector<float>{20, 0, 20, 10}), Placement(*children[1], row));

    elements[0]->m_PreferredHeight = 16;
    int heard = 0;
    g_DimensionsHook = [&] {
      if (heard++ > 0) return;
      if (what == "top padding 7") OrvexEngine_RectOffset_set_top(group->m_Padding, 7, nullptr);
      if (what == "middle rows alignment") group->m_ChildAlignment = 3;
    };
    Rebuild(row);
    g_DimensionsHook = nullptr;
    EXPECT_EQ(1, heard);
    EXPECT_EQ((std::vector<float>{0, 0, 20, 16}), Placement(*children[0], row));
    EXPECT_EQ((std::vector<float>{20, c.laterTop, 20, 10}), Placement(*children[1], row));
    EXPECT_EQ((std::vector<float>{40, c.laterTop, 20, 10}), Placement(*children[2], row));
  }
}

// A pass decides which of a rect transform's elements count before it calls any of them: one that a
// call disables later in the same pass is still called, and is left out from the next rebuild on.
// Seventy elements on one child, so the decisions past the first sixty-four are held too.
TEST_F(UILayout, APassCallsTheElementsThatCountedWhenItReachedTheRectTransform) {
  constexpr int kElements = 70;
  GameObject& row = Make("row", nullptr, 400, 50);
  Add<OrvexEngine_UI_HorizontalLayoutGroup_o>(row, "HorizontalLayoutGroup");
  GameObject& child = Make("child", &row);
  std::vector<MonoBehaviour*> elements;
  for (int i = 0; i < kElements; ++i) elements.push_back(&world.Attach(child, world.Script("Bridge.UI", "HookedLayoutElement")));
  ActivateAll();
  for (int off : {3, 40, 65, 69}) elements[off]->SetEnabled(false);
  struct Case {
    std::vector<int> disabledByFirstCall;
    int calls;
  };
  // Disabled by the first call: one before and one after the first sixty-four, both still to come.
  const Case cases[] = {{{}, kElements - 4}, {{5, 66}, kElements - 4}, {{}, kElements - 6}};
  for (const Case& c : cases) {
    int calls = 0;
    g_LayoutInputHook = [&] {
      if (calls++ == 0)
        for (int i : c.disabledByFirstCall) elements[i]->SetEnabled(false);
    };
    Rebuild(row);
    g_LayoutInputHook = nullptr;
    EXPECT_EQ(c.calls, calls) << "disabled by the first call: " << c.disabledByFirstCall.size();
  }
}

// Rows, columns and grids of leaves with hand-set sizes: every leaf where the numpy model puts it. An
// inactive child and a child whose disabled element says ignore take no space and are not moved.
TEST_F(UILayout, GroupsPlaceTheirChildrenWhereTheModelDoes) {
  struct LineCase {
    int kind;  // 0 row, 1 column
    float width, height;
    int left, right, top, bottom;
    float spacing;
    int alignment;
    bool expandWidth, expandHeight;
    std::vector<Sizes> children;
  };
  const std::vector<LineCase> lines = {
      // Room to stretch: flexible sizes share the surplus, force-expand gives every child at least 1.
      {0, 300, 100, 10, 20, 5, 5, 4, 1, true, true, {{10, 50, kNone, 10, 20, kNone}, {20, 80, 2, kNone, kNone, kNone}}},
      // Between the totals: every child gets lerp(min, preferred) by the same fraction.
      {0, 100, 40, 0, 0, 0, 0, 0, 0, false, false, {{20, 60, kNone, 10, 30, kNone}, {30, 50, kNone, 5, 50, kNone}}},
      // Below the minimum total: minimum sizes, running past the group.
      {0, 30, 40, 2, 2, 0, 0, 1, 0, false, false, {{20, 60, kNone, 10, 30, kNone}, {30, 50, kNone, 5, 50, kNone}}},
      // No flexible child and a surplus: the run is aligned, centred and at the bottom right.
      {0, 300, 100, 10, 10, 10, 10, 5, 1, false, false, {{kNone, 40, kNone, kNone, 30, kNone}, {kNone, 60, kNone, kNone, 90, 1}}},
      {0, 300, 100, 10, 30, 10, 10, 5, 8, false, false, {{kNone, 40, kNone, kNone, 30, kNone}, {kNone, 60, kNone, kNone, 90, kNone}}},
      // A column, top down, middle left, with a flexible child taking the rest.
      {1, 120, 400, 4, 4, 8, 8, 6, 3, false, false, {{kNone, 50, kNone, kNone, 40, kNone}, {kNone, 200, 1, 10, 60, 3}, {30, kNone, kNone, kNone, 20, kNone}}},
      // A column with force-expanded children of one height each.
      {1, 200, 300, 0, 0, 0, 0, 10, 4, true, true, {{kNone, 40, kNone, kNone, 50, kNone}, {kNone, 60, kNone, kNone, 50, kNone}}},
  };
  struct GridCase {
    float width, height;
    int left, right, top, bottom, alignment;
    float cellX, cellY, spacingX, spacingY;
    int corner, startAxis, constraint, constraintCount, count;
  };
  const std::vector<GridCase> grids = {
      // Exactly 300 wide with 100-wide cells: 3 columns.
      {300, 400, 0, 0, 0, 0, 0, 100, 100, 0, 0, 0, 0, 0, 2, 7},
      {300, 400, 0, 0, 0, 0, 0, 100, 100, 0, 0, 3, 0, 0, 2, 7},
      {330, 260, 5, 5, 10, 0, 4, 60, 40, 10, 8, 1, 1, 0, 2, 8},
      {400, 400, 0, 0, 0, 0, 2, 50, 50, 5, 5, 2, 0, 1, 3, 7},
      {400, 400, 3, 3, 3, 3, 6, 50, 50, 0, 0, 0, 1, 2, 2, 5},
      // A stored count of 0 counts as 1.
      {400, 400, 0, 0, 0, 0, 0, 50, 50, 0, 0, 0, 0, 1, 0, 3},
  };

  std::vector<std::string> cases;
  std::vector<std::vector<GameObject*>> placed;
  std::vector<GameObject*> groups;
  for (const LineCase& c : lines) {
    std::ostringstream text;
    text << c.kind << ' ' << c.width << ' ' << c.height << ' ' << c.left << ' ' << c.right << ' ' << c.top << ' ' << c.bottom << ' ' << c.spacing
         << ' ' << c.alignment << ' ' << c.expandWidth << ' ' << c.expandHeight << ' ' << c.children.size();
    GameObject& g = Make("line", nullptr, c.width, c.height);
    auto* group = Add<OrvexEngine_UI_HorizontalOrVerticalLayoutGroup_o>(g, c.kind == 0 ? "HorizontalLayoutGroup" : "VerticalLayoutGroup");
    OrvexEngine_RectOffset_set_left(group->m_Padding, c.left, nullptr);
    OrvexEngine_RectOffset_set_right(group->m_Padding, c.right, nullptr);
    OrvexEngine_RectOffset_set_top(group->m_Padding, c.top, nullptr);
    OrvexEngine_RectOffset_set_bottom(group->m_Padding, c.bottom, nullptr);
    group->m_Spacing = c.spacing;
    group->m_ChildAlignment = c.alignment;
    group->m_ChildForceExpandWidth = c.expandWidth;
    group->m_ChildForceExpandHeight = c.expandHeight;
    std::vector<GameObject*> children;
    for (const Sizes& s : c.children) {
      GameObject& child = Make("child", &g);
      AddElement(child, s);
      children.push_back(&child);
      text << ' ' << s.minWidth << ' ' << s.preferredWidth << ' ' << s.flexibleWidth << ' ' << s.minHeight << ' ' << s.preferredHeight << ' '
           << s.flexibleHeight;
    }
    cases.push_back(text.str());
    placed.push_back(children);
    groups.push_back(&g);
  }
  for (const GridCase& c : grids) {
    std::ostringstream text;
    text << 2 << ' ' << c.width << ' ' << c.height << ' ' << c.left << ' ' << c.right << ' ' << c.top << ' ' << c.bottom << ' ' << c.alignment << ' '
         << c.cellX << ' ' << c.cellY << ' ' << c.spacingX << ' ' << c.spacingY << ' ' << c.corner << ' ' << c.startAxis << ' ' << c.constraint
         << ' ' << c.constraintCount << ' ' << c.count;
    GameObject& g = Make("grid", nullptr, c.width, c.height);
    auto* grid = Add<OrvexEngine_UI_GridLayoutGroup_o>(g, "GridLayoutGroup");
    OrvexEngine_RectOffset_set_left(grid->m_Padding, c.left, nullptr);
    OrvexEngine_RectOffset_set_right(grid->m_Padding, c.right, nullptr);
    OrvexEngine_RectOffset_set_top(grid->m_Padding, c.top, nullptr);
    OrvexEngine_RectOffset_set_bottom(grid->m_Padding, c.bottom, nullptr);
    grid->m_ChildAlignment = c.alignment;
    grid->m_CellSize = {c.cellX, c.cellY};
    grid->m_Spacing = {c.spacingX, c.spacingY};
    grid->m_StartCorner = c.corner;
    grid->m_StartAxis = c.startAxis;
    grid->m_Constraint = c.constraint;
    grid->m_ConstraintCount = c.constraintCount;
    std::vector<GameObject*> children;
    for (int i = 0; i < c.count; ++i) children.push_back(&Make("cell", &g, 10, 10));
    cases.push_back(text.str());
    placed.push_back(children);
    groups.push_back(&g);
  }
  // Left out of the first row: an inactive child and one whose disabled element ignores layout.
  GameObject& inactive = Make("inactive", groups[0], 11, 12);
  GameObject& ignored = Make("ignored", groups[0], 13, 14);
  MonoBehaviour* ignorer = nullptr;
  AddElement(ignored, Sizes{500, 500, 5, 500, 500, 5}, &ignorer)->m_IgnoreLayout = true;
  ActivateAll();
  inactive.Deactivate(0);
  ignorer->SetEnabled(false);
  for (GameObject* g : groups) Rebuild(*g);

  const std::vector<std::vector<float>> expected = ModelPlacements(cases);
  ASSERT_EQ(cases.size(), expected.size());
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(cases[c]);
    ASSERT_EQ(placed[c].size() * 4, expected[c].size());
    for (size_t i = 0; i < placed[c].size(); ++i) {
      const std::vector<float> got = Placement(*placed[c][i], *groups[c]);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(expected[c][i * 4 + k], got[k], 2e-3f) << "child " << i << " value " << k;
    }
  }
  EXPECT_EQ((std::vector<float>{11, 12}), (std::vector<float>{RectOf(inactive).GetRect().width, RectOf(inactive).GetRect().height}));
  EXPECT_EQ((std::vector<float>{13, 14}), (std::vector<float>{RectOf(ignored).GetRect().width, RectOf(ignored).GetRect().height}));
  // The flexible 300-wide grid of 7 reports 3 rows of 100.
  EXPECT_EQ(300.0f, OrvexEngine_UI_LayoutUtility_GetPreferredHeight(nullptr, ManagedRect(*groups[lines.size()]), nullptr));
}

}  // namespace ui_layout_test
