// The paged list, the page layout group, scroll snapping, the scene loader and the small helpers on the
// program's own managed code, in rectangles the tests size.
#include <cmath>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "Runtime/IMGUI/GUIStyleBindings.h"

namespace {

using namespace menu_test;
using V2 = OrvexEngine_Vector2_t;
using V3 = OrvexEngine_Vector3_t;
using Rect = OrvexEngine_RectTransform_o;

// The managed wrapper of the object's transform, typed as a rectangle; it suits only objects whose
// transform is a RectTransform, such as those the tests get from UiObject.
Rect* RectOf(GameObject& object) { return GameScripts::Wrapper<Rect>(object.GetTransform()); }
// Both anchors go to the parent's centre first: a size delta is measured against the distance
// between the anchors, so only with coinciding anchors is it the size itself, whatever the
// parent's size.
void Size(Rect* rect, float width, float height) {
  OrvexEngine_RectTransform_set_anchorMin(rect, V2{0.5f, 0.5f}, nullptr);
  OrvexEngine_RectTransform_set_anchorMax(rect, V2{0.5f, 0.5f}, nullptr);
  OrvexEngine_RectTransform_set_sizeDelta(rect, V2{width, height}, nullptr);
}
// A RectTransform is a Transform, so the cast only goes up to the base type. The local position is
// measured from the parent's pivot and not from the anchors, so it differs from the anchored
// position.
V3 LocalOf(Rect* rect) { return OrvexEngine_Transform_get_localPosition(reinterpret_cast<OrvexEngine_Transform_o*>(rect), nullptr); }

// Every page change a list announces.
std::vector<std::pair<int32_t, OrvexEngine_GameObject_o*>> gPages;
// Stands in for a managed handler, so its signature follows the managed calling form: the target
// first, then the handler's own arguments, and the method record last.
void RecordPage(TravikObject*, int32_t page, OrvexEngine_GameObject_o* item, const MethodInfo*) { gPages.push_back({page, item}); }

// Builds lists in a known geometry and plays their frames by hand: MakeList lays a list out, Drag
// and GoToPage start a movement, and Settle steps the clock and the list together until it ends. A
// test may make several lists, one per case; they share the root and the record of page changes.
class ListTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The record is a global and outlives each test, so the pages of an earlier test have to go
    // before the next one counts its own.
    gPages.clear();
  }
  // A scroll view of 300 x 100 with `items` children under its content, and the list on it.
  Game_Shell_ListLayout_o* MakeList(int items, bool horizontal, int perView, GameObject** contentOut = nullptr) {
    GameObject& view = UiObject("List", root);
    Size(RectOf(view), 300, 100);
    GameObject& content = UiObject("Content", &view);
    Rect* contentRect = RectOf(content);
    // A horizontal content is fixed to the view's left edge and stretched over its height, so its
    // size delta alone sets its width, zero at first. A vertical one is stretched both ways and
    // starts at the view's size. The pivot in the upper left corner is the point the positions
    // refer to.
    OrvexEngine_RectTransform_set_anchorMin(contentRect, V2{0, 0}, nullptr);
    OrvexEngine_RectTransform_set_anchorMax(contentRect, horizontal ? V2{0, 1} : V2{1, 1}, nullptr);
    OrvexEngine_RectTransform_set_pivot(contentRect, V2{0, 1}, nullptr);
    OrvexEngine_RectTransform_set_sizeDelta(contentRect, V2{0, 0}, nullptr);
    for (int i = 0; i < items; ++i) {
      GameObject& item = UiObject("Item", &content);
      Size(RectOf(item), 10, 10);
      // The items start one step apart along x: with two per view they stand at 0, 150, 300 and so
      // on. A vertical list gets the same start positions.
      OrvexEngine_RectTransform_set_anchoredPosition(RectOf(item), V2{300.0f / perView * i, 0}, nullptr);
      item.Activate();
    }
    content.Activate();
    auto* scroll = AttachUi<OrvexEngine_UI_ScrollRect_o>(view, "OrvexEngine.UI", "ScrollRect");
    OrvexEngine_UI_ScrollRect_set_content(scroll, contentRect, nullptr);
    OrvexEngine_UI_ScrollRect_set_horizontal(scroll, horizontal, nullptr);
    OrvexEngine_UI_ScrollRect_set_vertical(scroll, !horizontal, nullptr);
    // Clamped: the content never moves past its ends by itself.
    OrvexEngine_UI_ScrollRect_set_movementType(scroll, 2, nullptr);
    auto* list = scripts.Attach<Game_Shell_ListLayout_o>(view, "Game.Shell", "ListLayout");
    list->ItemsPerView = perView;
    // The view is activated after its scroll view and ItemsPerView are set, so that whatever the
    // scripts do on activation already finds them.
    view.Activate();
    if (contentOut != nullptr) *contentOut = &content;
    // The delegate is allocated without running its constructor; only the method pointer is filled
    // in, and it leads straight to the native recorder.
    auto* handler = reinterpret_cast<System_Delegate_o*>(travik_object_new(scripts.Class("Game.Shell", "PageChangedHandler")));
    handler->methodPointer = reinterpret_cast<void*>(&RecordPage);
    // The listener is added before the first late update, so a page change announced by the first
    // layout would be recorded too.
    Game_Shell_ListLayout_AddPageChangedListener(list, reinterpret_cast<Game_Shell_PageChangedHandler_o*>(handler), nullptr);
    // One late update here, so that page count, step and page positions are in place when the test
    // reads them.
    Game_Shell_ListLayout_LateUpdate(list, nullptr);
    return list;
  }
  // The content's place on the axis the list scrolls, in the same local coordinates as the list's
  // startPosition and target, so the tests can compare them directly.
  static float Along(Game_Shell_ListLayout_o* list) {
    const V3 at = LocalOf(list->content);
    return list->Horizontal ? at.x : at.y;
  }
  OrvexEngine_EventSystems_PointerEventData_o* Pointer(float x, float y) {
    auto* data = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(
        travik_object_new(scripts.Class("OrvexEngine.EventSystems", "PointerEventData", "OrvexEngine.UI")));
    OrvexEngine_EventSystems_PointerEventData_ctor(data, m_System, nullptr);
    OrvexEngine_EventSystems_PointerEventData_set_position(data, V2{x, y}, nullptr);
    return data;
  }
  // A drag of `distance` pixels along x over `frames` late updates.
  void Drag(Game_Shell_ListLayout_o* list, float distance, int frames) {
    Game_Shell_ListLayout_OnDrag(list, Pointer(200, 50), nullptr);
    for (int i = 0; i < frames; ++i) {
      time.Step();
      Game_Shell_ListLayout_LateUpdate(list, nullptr);
    }
    Game_Shell_ListLayout_OnEndDrag(list, Pointer(200 - distance, 50), nullptr);
  }
  // Late updates until the glide ends; false when it has not ended within two seconds.
  bool Settle(Game_Shell_ListLayout_o* list) {
    for (int i = 0; i < 120 && list->moving; ++i) {
      time.Step();
      Game_Shell_ListLayout_LateUpdate(list, nullptr);
    }
    return !list->moving;
  }
};

TEST_F(ListTest, PagesFollowTheItemCountItemsPerViewAndRows) {
  struct Case {
    int items, perView, pages;
    float step;
  };
  // A page is a first visible item, so there are items - perView + 1 of them: 8 items at two per
  // view give 7, the last page showing the last two. One item at three per view would give -1 and
  // is held at 1; no items give 0 pages. The step is the view's 300 units divided by perView, even
  // for an empty list.
  const Case cases[] = {{5, 1, 5, 300}, {8, 2, 7, 150}, {1, 3, 1, 100}, {0, 1, 0, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    auto* list = MakeList(c.items, true, c.perView);
    EXPECT_EQ(c.pages, list->PageCount);
    EXPECT_EQ(c.items, list->ItemCount);
    EXPECT_FLOAT_EQ(c.step, list->Step);
    // The content is as long as the items at the step; the pages lie one step apart from the start.
    OrvexEngine_Rect_t content = OrvexEngine_RectTransform_get_rect(list->content, nullptr);
    EXPECT_FLOAT_EQ(c.step * c.items, content.m_Width);
    // The positions fall from page to page because the content moves left to show later items.
    // With one page or none there is no pair to compare and the loop does not run.
    for (int i = 1; i < c.pages; ++i) {
      const V3* positions = static_cast<V3*>(TravikArrayElements(list->PagePositions));
      EXPECT_FLOAT_EQ(-c.step, positions[i].x - positions[i - 1].x);
    }
  }
}

TEST_F(ListTest, ThePageStaysThroughARelayoutAndTheLastPageIsTheLimit) {
  auto* list = MakeList(5, true, 1);
  // The true asks for a jump: the content is at its place with no late update in between, two
  // pages of 300 units from the start.
  Game_Shell_ListLayout_SetPage(list, 2, true, nullptr);
  EXPECT_EQ(2, list->CurrentPage);
  EXPECT_FLOAT_EQ(list->startPosition - 600.0f, Along(list));
  // The layout computes the page positions anew, so it has to put the content back on the current
  // page; otherwise the list would jump to its start at each relayout.
  Game_Shell_ListLayout_LayoutPages(list, nullptr);
  EXPECT_EQ(2, list->CurrentPage);
  EXPECT_FLOAT_EQ(list->startPosition - 600.0f, Along(list));
  // The way back from position to page: 600 units from the start at a step of 300 is page 2.
  EXPECT_EQ(2, Game_Shell_ListLayout_PageFromPosition(list, nullptr));
  Game_Shell_ListLayout_SetPage(list, 4, true, nullptr);
  // Page 4 is the last of five, so the call for the next page changes neither the page nor the
  // position, which stays at 4 x 300 = 1200 units.
  Game_Shell_ListLayout_NextPage(list, true, nullptr);
  EXPECT_EQ(4, list->CurrentPage);
  EXPECT_FLOAT_EQ(list->startPosition - 1200.0f, Along(list));
  // Each change was announced with its item.
  ASSERT_FALSE(gPages.empty());
  EXPECT_EQ(4, gPages.back().first);
  EXPECT_EQ(Game_Shell_ListLayout_GetActiveItem(list, 4, nullptr), gPages.back().second);
  // An item hidden: the next late update lays the list out again.
  OrvexEngine_GameObject_SetActive(Game_Shell_ListLayout_GetActiveItem(list, 0, nullptr), false, nullptr);
  // The test does not ask for a layout itself: the list has to notice the hidden item. Four items
  // shown at one per view make four pages.
  Game_Shell_ListLayout_LateUpdate(list, nullptr);
  EXPECT_EQ(4, list->PageCount);
}

TEST_F(ListTest, AQuickSwipeTurnsItemsPerViewPagesAndASlowDragGlidesToTheNearest) {
  struct Case {
    int frames;
    float distance;
    int page;
  };
  // From page 2 of eight items, two per view.
  const Case cases[] = {{6, 40, 4}, {6, -40, 0}, {12, 40, 2}, {6, 8, 2}, {10, 40, 4}, {11, 40, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frames) + " frames, " + std::to_string(c.distance));
    auto* list = MakeList(8, true, 2);
    Game_Shell_ListLayout_SetPage(list, 2, true, nullptr);
    gPages.clear();
    Drag(list, c.distance, c.frames);
    // The page and the place are read only after the glide has ended; before that the content is
    // still on its way.
    ASSERT_TRUE(Settle(list));
    EXPECT_EQ(c.page, list->CurrentPage);
    EXPECT_FLOAT_EQ(list->startPosition - 150.0f * c.page, Along(list));
  }
}

TEST_F(ListTest, TheGlideEndsExactlyOnItsPageWithinOneUnitAndAnnouncesIt) {
  auto* list = MakeList(5, true, 1);
  Game_Shell_ListLayout_GoToPage(list, 3, false, nullptr);
  EXPECT_TRUE(list->moving);
  // The distance left at the start, 900 units for three pages of 300. Each frame is compared with
  // the one before.
  float last = std::fabs(Along(list) - list->target.x);
  int frames = 0;
  while (list->moving && frames < 120) {
    time.Step();
    Game_Shell_ListLayout_LateUpdate(list, nullptr);
    const float left = std::fabs(Along(list) - list->target.x);
    // The distance must not grow in any frame, so the glide neither overshoots nor turns back.
    EXPECT_LE(left, last);
    // A list that still moves is at least one unit away: once it is nearer, the same update puts
    // it on the target and ends the glide. That is why the final position can be compared as
    // exact.
    if (list->moving) EXPECT_GE(left, 1.0f);
    last = left;
    ++frames;
  }
  EXPECT_FALSE(list->moving);
  EXPECT_FLOAT_EQ(list->startPosition - 900.0f, Along(list));
  // Exactly one announcement since MakeList: neither the first layout nor the frames of the glide
  // add their own.
  ASSERT_EQ(1u, gPages.size());
  EXPECT_EQ(3, gPages[0].first);
  // Unscaled time: it glides with the game time stopped too.
  OrvexEngine_Time_set_timeScale(nullptr, 0.0f, nullptr);
  Game_Shell_ListLayout_GoToPage(list, 0, false, nullptr);
  EXPECT_TRUE(Settle(list));
  // The time scale belongs to the engine and not to the test, so it is put back for whatever runs
  // next.
  OrvexEngine_Time_set_timeScale(nullptr, 1.0f, nullptr);
}

TEST_F(ListTest, AVerticalListLightsItsDotsInReverseOrder) {
  auto* list = MakeList(3, false, 1);
  GameObject& dots = UiObject("Dots", root);
  GameObject& dot = UiObject("Dot", &dots);
  AddComponent(dot, kClassIDCanvasRenderer, nullptr, nullptr);
  AttachUi<OrvexEngine_UI_Graphic_o>(dot, "OrvexEngine.UI", "Image");
  dot.Activate();
  auto* pool = scripts.Attach<Game_Shell_ChildPool_o>(dots, "Game.Shell", "ChildPool");
  // The two colours differ in green and blue, so the green channel alone tells a lit dot (0) from
  // an unlit one (1).
  pool->SelectedColour = {1, 0, 0, 1};
  pool->NormalColour = {1, 1, 1, 1};
  dots.Activate();
  list->PageDots = pool;
  // The dots were given to the list after its first layout; this page change makes the pool clone
  // its single dot up to the page count of 3.
  Game_Shell_ListLayout_SetPage(list, 0, true, nullptr);
  auto* dotsTransform = OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(pool), nullptr);
  ASSERT_EQ(3, OrvexEngine_Transform_get_childCount(dotsTransform, nullptr));
  for (int i = 0; i < 3; ++i) {
    auto* child = reinterpret_cast<OrvexEngine_Component_o*>(OrvexEngine_Transform_GetChild(dotsTransform, i, nullptr));
    // Asking for the base type Graphic finds the Image attached to the dot or its clone.
    auto* graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(OrvexEngine_Component_GetComponent_Type(
        child, reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(scripts.Class("OrvexEngine.UI", "Graphic", "OrvexEngine.UI")))), nullptr));
    // Page 0 lights the last dot: 3 - 1 - 0 = 2.
    EXPECT_EQ(i == 2 ? 0.0f : 1.0f, OrvexEngine_UI_Graphic_get_color(graphic, nullptr).g) << i;
  }
}

TEST_F(ListTest, AChildPoolClonesItsFirstChildHighlightsTheSelectedAndHidesTheRest) {
  GameObject& dots = UiObject("Dots", root);
  GameObject& dot = UiObject("Dot", &dots);
  AddComponent(dot, kClassIDCanvasRenderer, nullptr, nullptr);
  AttachUi<OrvexEngine_UI_Graphic_o>(dot, "OrvexEngine.UI", "Image");
  // A scale other than 1 on the first child shows that the clones take over its own scale and do
  // not grow or shrink under the parent.
  dot.GetTransform()->SetLocalScale(Vector3f(2, 2, 1));
  dot.Activate();
  auto* pool = scripts.Attach<Game_Shell_ChildPool_o>(dots, "Game.Shell", "ChildPool");
  pool->SelectedColour = {1, 0, 0, 1};
  pool->NormalColour = {1, 1, 1, 1};
  dots.Activate();
  struct Case {
    int selected, count, children;
    std::vector<bool> shown;
    int lit;
  };
  // The cases run in order on one pool. The first clones one child up to five; the second needs
  // only three, so the last two are hidden but kept; a count of one hides every dot, since a
  // single page needs none.
  const Case cases[] = {{2, 5, 5, {true, true, true, true, true}, 2}, {0, 3, 5, {true, true, true, false, false}, 0}, {0, 1, 5, {false, false, false, false, false}, -1}};
  auto* transform = OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(pool), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Game_Shell_ChildPool_EnsureChildren(pool, c.selected, c.count, nullptr);
    ASSERT_EQ(c.children, OrvexEngine_Transform_get_childCount(transform, nullptr));
    for (int i = 0; i < c.children; ++i) {
      auto* child = OrvexEngine_Transform_GetChild(transform, i, nullptr);
      EXPECT_EQ(c.shown[i], OrvexEngine_GameObject_get_activeSelf(OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(child), nullptr), nullptr)) << i;
      EXPECT_EQ(2.0f, OrvexEngine_Transform_get_localScale(child, nullptr).x) << i;
    }
  }
}

TEST_F(ListTest, ThreePagesOfAPageGroupLieSideBySideAtTheViewportsWidth) {
  GameObject& viewport = UiObject("Viewport", root);
  Size(RectOf(viewport), 600, 400);
  GameObject& group = UiObject("Pages", &viewport);
  Size(RectOf(group), 1820, 400);
  std::vector<Rect*> pages;
  for (int i = 0; i < 3; ++i) {
    GameObject& page = UiObject("Page", &group);
    page.Activate();
    pages.push_back(RectOf(page));
  }
  viewport.Activate();
  auto* layout = scripts.Attach<Game_Shell_PageLayoutGroup_o>(group, "Game.Shell", "PageLayoutGroup");
  group.Activate();
  // Three pages of the viewport's 600 units with two gaps of 10 make the preferred width of 1820.
  Game_Shell_PageLayoutGroup_set_Spacing(layout, 10.0f, nullptr);
  auto* asGroup = reinterpret_cast<OrvexEngine_UI_LayoutGroup_o*>(layout);
  // The layout runs in two passes that must keep this order: first the group takes in its children
  // and works out its widths, then it places the pages.
  Game_Shell_PageLayoutGroup_CalculateLayoutInputHorizontal(layout, nullptr);
  Game_Shell_PageLayoutGroup_SetLayoutHorizontal(layout, nullptr);
  EXPECT_FLOAT_EQ(1820.0f, OrvexEngine_UI_LayoutGroup_get_preferredWidth(asGroup, nullptr));
  for (int i = 0; i < 3; ++i) {
    OrvexEngine_Rect_t r = OrvexEngine_RectTransform_get_rect(pages[i], nullptr);
    const V2 at = OrvexEngine_RectTransform_get_anchoredPosition(pages[i], nullptr);
    EXPECT_FLOAT_EQ(600.0f, r.m_Width) << i;
    // The rectangle's minimum is measured from the page's pivot, so adding the anchored position
    // gives the left edge whatever the pivot is. The edges lie at 0, 610 and 1220.
    EXPECT_FLOAT_EQ(610.0f * i, at.x + r.m_XMin) << i;
  }
  // A narrower viewport (a rotation): every page takes its width at the next layout.
  Size(RectOf(viewport), 320, 400);
  // The group's own rectangle is still 1820 wide, so the new page width can only come from the
  // viewport: 3 x 320 + 2 x 10 = 980.
  Game_Shell_PageLayoutGroup_CalculateLayoutInputHorizontal(layout, nullptr);
  Game_Shell_PageLayoutGroup_SetLayoutHorizontal(layout, nullptr);
  EXPECT_FLOAT_EQ(980.0f, OrvexEngine_UI_LayoutGroup_get_preferredWidth(asGroup, nullptr));
  EXPECT_FLOAT_EQ(320.0f, OrvexEngine_RectTransform_get_rect(pages[2], nullptr).m_Width);
  // Without children the preferred width is the padding alone.
  for (Rect* page : pages) OrvexEngine_GameObject_SetActive(OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(page), nullptr), false, nullptr);
  OrvexEngine_RectOffset_set_left(OrvexEngine_UI_LayoutGroup_get_padding(asGroup, nullptr), 7, nullptr);
  OrvexEngine_RectOffset_set_right(OrvexEngine_UI_LayoutGroup_get_padding(asGroup, nullptr), 5, nullptr);
  // Hidden pages do not count, and with none left no gap is counted either: 7 + 5 = 12, with no
  // -10 from a spacing of pages less one.
  Game_Shell_PageLayoutGroup_CalculateLayoutInputHorizontal(layout, nullptr);
  EXPECT_FLOAT_EQ(12.0f, OrvexEngine_UI_LayoutGroup_get_preferredWidth(asGroup, nullptr));
  // The offsets record's native side, which the group's finalizer would free after the test.
  RectOffset_CUSTOM_Cleanup(reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_UI_LayoutGroup_get_padding(asGroup, nullptr)));
}

TEST_F(ListTest, ListTextsMatchIgnoringCaseAndAnEmptyListHoldsNothing) {
  struct Case {
    const char* list;
    const char* name;
    bool contains;
  };
  // The text is split at commas, blanks around an entry are dropped and the whole entry must
  // match: menu is found in "cup, Menu" but not in "cup,menus", and leag is not found in league.
  const Case cases[] = {{"", "", false},           {"", "menu", false},          {"MENU", "menu", true},
                        {"cup, Menu", "menu", true}, {"cup,menus", "menu", false}, {"cup, all", "all", true},
                        {"a,,b", "", true},          {"league", "leag", false}};
  for (const Case& c : cases)
    EXPECT_EQ(c.contains, Game_Shell_UiUtil_ListContains(nullptr, travik_string_new(c.list), travik_string_new(c.name), nullptr))
        << c.list << " / " << c.name;
  // A null list answers false like one without a match, so callers may pass a text that was never
  // set.
  EXPECT_FALSE(Game_Shell_UiUtil_ListContains(nullptr, nullptr, travik_string_new("menu"), nullptr));
}

// A vertical scroll view of 100 units with five items of 100 under a 500-unit content: the item k spans
// 100k to 100k + 100 of the snap's item rectangles.
class SnapTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    GameObject& view = UiObject("Snap", root);
    Size(RectOf(view), 200, 100);
    GameObject& content = UiObject("Content", &view);
    content_ = RectOf(content);
    // Anchors and pivot at the top centre make the content's anchored y the scroll offset: 0 at
    // the top, growing as the list scrolls down.
    OrvexEngine_RectTransform_set_anchorMin(content_, V2{0.5f, 1}, nullptr);
    OrvexEngine_RectTransform_set_anchorMax(content_, V2{0.5f, 1}, nullptr);
    OrvexEngine_RectTransform_set_pivot(content_, V2{0.5f, 1}, nullptr);
    OrvexEngine_RectTransform_set_sizeDelta(content_, V2{200, 500}, nullptr);
    for (int i = 0; i < 5; ++i) {
      GameObject& item = UiObject("Item", &content);
      Size(RectOf(item), 200, 100);
      OrvexEngine_RectTransform_set_anchoredPosition(RectOf(item), V2{0, -50.0f - 100.0f * i}, nullptr);
      item.Activate();
      items.push_back(RectOf(item));
    }
    content.Activate();
    scroll = AttachUi<OrvexEngine_UI_ScrollRect_o>(view, "OrvexEngine.UI", "ScrollRect");
    OrvexEngine_UI_ScrollRect_set_content(scroll, content_, nullptr);
    OrvexEngine_UI_ScrollRect_set_horizontal(scroll, false, nullptr);
    OrvexEngine_UI_ScrollRect_set_vertical(scroll, true, nullptr);
    snap = scripts.Attach<Game_Shell_ScrollSnap_o>(view, "Game.Shell", "ScrollSnap");
    view.Activate();
  }
  // Moves the content directly, without a drag or a velocity, so a case starts from an exact
  // offset.
  void Place(float y) { OrvexEngine_RectTransform_set_anchoredPosition(content_, V2{0, y}, nullptr); }
  // Plays a whole drag, then sets the velocity last, so that the next Update reads exactly this
  // value. The handlers get no pointer data.
  void Release(float velocity) {
    Game_Shell_ScrollSnap_OnBeginDrag(snap, nullptr, nullptr);
    Game_Shell_ScrollSnap_OnEndDrag(snap, nullptr, nullptr);
    OrvexEngine_UI_ScrollRect_set_velocity(scroll, V2{0, velocity}, nullptr);
  }
  // The clock steps first, so the snap sees a new frame. Only the snap's own update is called
  // here; the tests set the scroll velocity themselves.
  void Update() {
    time.Step();
    Game_Shell_ScrollSnap_Update(snap, nullptr);
  }

  Rect* content_ = nullptr;
  std::vector<Rect*> items;
  OrvexEngine_UI_ScrollRect_o* scroll = nullptr;
  Game_Shell_ScrollSnap_o* snap = nullptr;
};

TEST_F(SnapTest, AReleasedListStaysFreeWhileFastAndSnapsOnTheFirstSlowFrame) {
  Place(70);
  // At 30 units a second the list is still too fast to snap, so the settling stays pending; at
  // -19.5 further down the next update starts the snap.
  Release(30);
  Update();
  EXPECT_TRUE(snap->settlePending);
  EXPECT_FALSE(snap->moving);
  // The test does not set the speed, so this is the value the script starts with.
  EXPECT_EQ(2.0f, snap->Speed);
  OrvexEngine_UI_ScrollRect_set_velocity(scroll, V2{0, -19.5f}, nullptr);
  Update();
  EXPECT_FALSE(snap->settlePending);
  EXPECT_TRUE(snap->moving);
  // The centre line at 320 lies in the item from 300 to 400, whose centre goes to the line.
  EXPECT_FLOAT_EQ(100.0f, snap->target.y);
  // Ten seconds of frames. The position is compared with a tolerance, because this glide only has
  // to come near its target, while the paged list has to end exactly on it.
  for (int i = 0; i < 600; ++i) Update();
  EXPECT_NEAR(100.0f, OrvexEngine_RectTransform_get_anchoredPosition(content_, nullptr).y, 0.01f);
}

TEST_F(SnapTest, OnABorderTheItemWithTheNearerEdgeWinsAndTheEarlierOnATie) {
  struct Case {
    float at, target;
  };
  // Centre lines 300 (the border of the second and third items: a tie), 299 and 301 (inside).
  const Case cases[] = {{50, 0}, {49, 0}, {51, 100}};
  for (const Case& c : cases) {
    Place(c.at);
    // The call only chooses the target; without an Update the content stays, and the next case
    // places it anew.
    Game_Shell_ScrollSnap_SnapToNearest(snap, nullptr);
    EXPECT_FLOAT_EQ(c.target, snap->target.y) << c.at;
  }
  // Past the start the target stops at the range's lower end; there is no limit at the other.
  Place(-400);
  // The centre line is at -150, before the first item, so the target is that item's centre: 50 -
  // 250 = -200.
  Game_Shell_ScrollSnap_SnapToNearest(snap, nullptr);
  EXPECT_FLOAT_EQ(-200.0f, snap->target.y);
}

TEST_F(SnapTest, TheSettleGlideRunsOnScaledTime) {
  Place(70);
  Release(0);
  OrvexEngine_Time_set_timeScale(nullptr, 0.0f, nullptr);
  // With a velocity of zero the first update starts the glide, but a stopped game time gives it
  // steps of zero length: it stays in motion and the content stays at 70. The paged list, on
  // unscaled time, goes on in the same situation.
  for (int i = 0; i < 10; ++i) Update();
  EXPECT_TRUE(snap->moving);
  EXPECT_FLOAT_EQ(70.0f, OrvexEngine_RectTransform_get_anchoredPosition(content_, nullptr).y);
  OrvexEngine_Time_set_timeScale(nullptr, 1.0f, nullptr);
}

TEST_F(SnapTest, ASelectedItemInsideTheWindowWaitsAndOneOutsideIsFollowed) {
  Place(0);
  OrvexEngine_UI_ScrollRect_set_verticalNormalizedPosition(scroll, 1.0f, nullptr);
  auto* inside = OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(items[0]), nullptr);
  // The wrapper is turned back into the native object, because the component is attached on that
  // side. The Selectable makes the item a proper target for the selection below.
  AttachUi<OrvexEngine_UI_Selectable_o>(*static_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(inside))), "OrvexEngine.UI", "Selectable");
  Game_Match_GameInput_SetSelectedObject(nullptr, inside, nullptr);
  // The first item is already in view, so nothing has to scroll and the snap only waits.
  Game_Shell_ScrollSnap_ScrollTo(snap, inside, nullptr);
  EXPECT_TRUE(snap->waiting);
  EXPECT_FALSE(snap->moving);
  auto* outside = OrvexEngine_Component_get_gameObject(reinterpret_cast<OrvexEngine_Component_o*>(items[4]), nullptr);
  // The fifth item lies outside the 100-unit window, so the same call starts the movement at once.
  Game_Shell_ScrollSnap_ScrollTo(snap, outside, nullptr);
  EXPECT_TRUE(snap->moving);
}

TEST_F(PanelTest, TheLoaderOpensWaitsForTheRemoteSettingsAndTimesOutJustPastFiveSeconds) {
  struct Case {
    bool loading;
    int framesBeforeDone;  // -1: the download never ends
    int loadFrame;         // the frame of the first scene request, counted from 1
  };
  // The wait's timer starts at the first frame's end.
  const Case cases[] = {{false, -1, 1}, {true, 30, 31}, {true, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.loadFrame);
    Loads().clear();
    GameObject& storeObject = scripts.Object("PlistStore");
    auto* store = scripts.Attach<Game_Shell_PlistStore_o>(storeObject, "Game.Shell", "PlistStore");
    storeObject.Activate();
    // Set after the activation, so that nothing the store does on waking can overwrite it.
    store->IsLoading = c.loading;
    GameObject& object = UiObject("Loading", root);
    AddComponent(object, kClassIDCanvasGroup, nullptr, nullptr);
    AddComponent(object, kClassIDAnimator, nullptr, nullptr);
    GameObject& status = UiObject("Status", &object);
    AddComponent(status, kClassIDCanvasRenderer, nullptr, nullptr);
    auto* text = AttachUi<OrvexEngine_UI_Text_o>(status, "OrvexEngine.UI", "Text");
    status.Activate();
    auto* loader = scripts.Attach<Game_Shell_SceneLoader_o>(object, "Game.Shell", "SceneLoader");
    loader->statusText = text;
    object.Activate();
    EXPECT_TRUE(Active(loader));
    EXPECT_TRUE(loader->SkipPromotions);
    EXPECT_EQ(0, loader->state);
    EXPECT_EQ("Loading", Text(OrvexEngine_UI_Text_get_text(text, nullptr)));
    int frame = 0;
    // The limit of 400 frames lies well past the 5 s timeout, so a loader that never asks for a
    // scene fails the test and does not hang it.
    while (Loads().empty() && frame < 400) {
      ++frame;
      time.Step();
      // The flag falls before the loader's update, so the same frame already sees the end of the
      // download.
      if (frame == c.framesBeforeDone + 1 && c.framesBeforeDone >= 0) store->IsLoading = false;
      Game_Shell_SceneLoader_Update(loader, nullptr);
      // The loader opens itself in its first update and not on activation; it becomes the
      // manager's current panel, with no panel to go back to.
      if (frame == 1) {
        EXPECT_EQ(loader, manager->Current);
        EXPECT_TRUE(IsOpen(loader));
        EXPECT_EQ(nullptr, loader->BackTarget);
      }
    }
    // The request comes in the first frame whose timer is past the wait, not at exactly its end.
    if (c.framesBeforeDone < 0 && c.loading) {
      EXPECT_GT(loader->loadingTimer, 5.0f);
      // Taking off the last frame's time gives the timer of the frame before, which must not have
      // passed 5 s yet. Together with the line above, this proves the request came in the first
      // frame past the limit.
      EXPECT_LE(loader->loadingTimer - OrvexEngine_Time_get_deltaTime(nullptr, nullptr), 5.0f);
      // 5 s are 300 frames, and the timer starts only at the end of the first one, so frame 301 is
      // the earliest possible.
      EXPECT_GE(frame, 301);
    } else {
      EXPECT_EQ(c.loadFrame, frame);
    }
    ASSERT_FALSE(Loads().empty());
    EXPECT_EQ("Menu", Loads()[0].first);
    EXPECT_FALSE(Loads()[0].second);
    EXPECT_EQ(2, loader->state);
    EXPECT_EQ("Loading settings", Text(OrvexEngine_UI_Text_get_text(text, nullptr)));
    // The next case builds its own store and loader, so both objects go, the store's singleton is
    // reset and the manager lets go of the destroyed panel.
    DestroyObjectImmediate(&object, true);
    DestroyObjectImmediate(&storeObject, true);
    ResetSingleton("PlistStore");
    manager->Current = nullptr;
  }
}

TEST_F(PanelTest, TheOpenAnimationsEndRestartsTheLoadersWait) {
  GameObject& storeObject = scripts.Object("PlistStore");
  auto* store = scripts.Attach<Game_Shell_PlistStore_o>(storeObject, "Game.Shell", "PlistStore");
  storeObject.Activate();
  store->IsLoading = true;
  GameObject& object = UiObject("Loading", root);
  AddComponent(object, kClassIDCanvasGroup, nullptr, nullptr);
  AddComponent(object, kClassIDAnimator, nullptr, nullptr);
  GameObject& status = UiObject("Status", &object);
  AddComponent(status, kClassIDCanvasRenderer, nullptr, nullptr);
  auto* text = AttachUi<OrvexEngine_UI_Text_o>(status, "OrvexEngine.UI", "Text");
  status.Activate();
  auto* loader = scripts.Attach<Game_Shell_SceneLoader_o>(object, "Game.Shell", "SceneLoader");
  loader->statusText = text;
  object.Activate();
  // 200 frames are about 3.3 s, long enough to tell a restart from a wait that goes on, and short
  // enough that no request has been made yet.
  for (int i = 0; i < 200; ++i) {
    time.Step();
    Game_Shell_SceneLoader_Update(loader, nullptr);
  }
  // The clip's end: the loader is open again, and the next frame waits 5 s from there.
  Game_Shell_SceneLoader_OnOpenComplete(loader, nullptr);
  EXPECT_EQ(1, loader->state);
  EXPECT_EQ(0.0f, loader->loadingTimer);
  int frames = 0;
  while (Loads().empty() && frames < 400) {
    ++frames;
    time.Step();
    Game_Shell_SceneLoader_Update(loader, nullptr);
  }
  // Had the old wait gone on, the request would come after about 100 more frames. A full wait from
  // zero needs 300 frames to reach 5 s and one more to pass it; the upper bound allows one frame
  // beyond that.
  EXPECT_GE(frames, 301);
  EXPECT_LE(frames, 302);
  // The load request repeats while the conditions hold, until the scene change takes the loader away.
  time.Step();
  Game_Shell_SceneLoader_Update(loader, nullptr);
  EXPECT_EQ(2u, Loads().size());
  DestroyObjectImmediate(&storeObject, true);
}

TEST_F(PanelTest, TheMatchSceneReplacesTheMenusWithOrWithoutALoadingOverlay) {
  GameObject& menuRoot = UiObject("MenuManagerHolder", root);
  auto* menus = scripts.Attach<Game_Shell_MenuPanelManager_o>(menuRoot, "Game.Shell", "MenuPanelManager");
  GameObject& overlay = UiObject("Overlay", &menuRoot);
  overlay.Activate();
  menus->LoadingOverlay = GameScripts::Wrapper<OrvexEngine_GameObject_o>(&overlay);
  menuRoot.Activate();
  // The overlay was switched on before its manager woke, so the manager itself hides it on
  // activation.
  EXPECT_FALSE(overlay.IsSelfActive());
  for (bool withOverlay : {true, false}) {
    if (!withOverlay) menus->LoadingOverlay = nullptr;
    // The first round leaves the overlay shown; hiding it again makes sure that the second round
    // cannot see the old state.
    OrvexEngine_GameObject_SetActive(GameScripts::Wrapper<OrvexEngine_GameObject_o>(&overlay), false, nullptr);
    Panel* panel = MakePanel("Preview");
    Game_Shell_PanelManager_OpenOnTop(manager, panel, false, nullptr);
    // The test reports the end of the opening animation itself, so the panel is fully open before
    // the scene change closes it.
    Game_Shell_UiPanel_OnOpenComplete(panel, nullptr);
    Loads().clear();
    Game_Shell_MenuPanelManager_LoadMatchScene(menus, panel, nullptr);
    EXPECT_FALSE(Active(panel));
    EXPECT_FALSE(Interactable(panel));
    // Without an overlay there is nothing to show, yet the panel still closes and the scene is
    // still requested.
    EXPECT_EQ(withOverlay, overlay.IsSelfActive());
    ASSERT_EQ(1u, Loads().size());
    EXPECT_EQ("Match", Loads()[0].first);
    EXPECT_FALSE(Loads()[0].second);
  }
}

TEST_F(PanelTest, AnAdOverlayClosedWithoutTheRewardRestoresTheEarlierStateAndFinishingMakesThePanelInteractable) {
  Panel* panel = MakePanel("Screen");
  Game_Shell_PanelManager_OpenOnTop(manager, panel, false, nullptr);
  for (bool finish : {false, true}) {
    for (bool before : {false, true}) {
      SCOPED_TRACE(std::to_string(finish) + std::to_string(before));
      OrvexEngine_CanvasGroup_set_interactable(panel->canvasGroup, before, nullptr);
      // A volume other than full shows which value comes back: both ways of ending the overlay set
      // 1, not the 0.5 from before.
      OrvexEngine_AudioListener_set_volume(nullptr, 0.5f, nullptr);
      GameObject& object = scripts.Object("AdOverlay");
      auto* overlay = scripts.Attach<Game_Shell_AdOverlay_o>(object, "Game.Shell", "AdOverlay");
      object.Activate();
      // The start takes the input from the current panel and mutes the listener; what the panel
      // allowed before has to be remembered here for Close.
      Game_Shell_AdOverlay_Start(overlay, nullptr);
      EXPECT_FALSE(Interactable(panel));
      EXPECT_EQ(0.0f, gListenerVolume);
      if (finish)
        Game_Shell_AdOverlay_Finish(overlay, nullptr);
      else
        Game_Shell_AdOverlay_Close(overlay, nullptr);
      // Finishing always leaves the panel interactable. Closing gives back the earlier state, so a
      // panel that was locked before the overlay stays locked.
      EXPECT_EQ(finish || before, Interactable(panel));
      EXPECT_EQ(1.0f, gListenerVolume);
      DestroyObjectImmediate(&object, true);
    }
  }
}

TEST(UiMaths, RemapsAnglesAndRectangleTests) {
  // This test has no fixture, so it brings the managed scripts up itself and keeps them for its
  // whole length.
  GameScripts scripts;
  struct Remap {
    float v, a, b, c, d, plain, down, clamped;
  };
  // 15 lies at 1.5 of the range 0 to 10, so it maps to 250 in 100 to 200; only the clamped form
  // stops at 200. Likewise -5 maps to -0.5, clamped to 0. Inside the range all three forms agree.
  const Remap remaps[] = {{5, 0, 10, 100, 200, 150, 150, 150}, {15, 0, 10, 100, 200, 250, 250, 200}, {-5, 0, 10, 0, 1, -0.5f, -0.5f, 0}};
  for (const Remap& r : remaps) {
    EXPECT_FLOAT_EQ(r.plain, Game_Shell_RandomUtil_Remap(nullptr, r.v, r.a, r.b, r.c, r.d, nullptr));
    EXPECT_FLOAT_EQ(r.down, Game_Shell_RandomUtil_RemapDown(nullptr, r.v, r.a, r.b, r.c, r.d, nullptr));
    EXPECT_FLOAT_EQ(r.clamped, Game_Shell_RandomUtil_RemapClamped(nullptr, r.v, r.a, r.b, r.c, r.d, nullptr));
  }
  struct Difference {
    float a, b, expected;
  };
  // Both on one side of 0; across it the shorter way round the circle.
  const Difference differences[] = {{10, 30, 20}, {-10, -170, 160}, {-170, 170, 20}, {170, -170, 20}, {-10, 10, 20}};
  for (const Difference& d : differences)
    EXPECT_FLOAT_EQ(d.expected, Game_Shell_RandomUtil_AngleDifference(nullptr, d.a, d.b, nullptr)) << d.a << " " << d.b;
  // The rectangle's y is its top edge for the point test.
  const OrvexEngine_Rect_t r{0, 10, 20, 10};
  // With y = 10 as the top edge and a height of 10 the rectangle covers 0 to 10 in y. Its borders
  // count as inside, so the corner (20, 0) hits and (20, 11) misses; a margin of 1 just takes in
  // (21, 11).
  EXPECT_TRUE(Game_Shell_RandomUtil_PointInRect(nullptr, r, 20, 0, nullptr));
  EXPECT_FALSE(Game_Shell_RandomUtil_PointInRect(nullptr, r, 20, 11, nullptr));
  EXPECT_TRUE(Game_Shell_RandomUtil_PointInRectMargin(nullptr, r, 21, 11, 1, nullptr));
  // The distance reads the same rectangle upwards from y, as 10 to 20, so (5, 15) is inside it.
  // From (23, 24) the nearest point is the corner (20, 20): 3 and 4 units away, 5 in a straight
  // line.
  EXPECT_FLOAT_EQ(0, Game_Shell_RandomUtil_DistanceToRect(nullptr, V2{5, 15}, r, nullptr));
  EXPECT_FLOAT_EQ(5, Game_Shell_RandomUtil_DistanceToRect(nullptr, V2{25, 15}, r, nullptr));
  EXPECT_FLOAT_EQ(5, Game_Shell_RandomUtil_DistanceToRect(nullptr, V2{23, 24}, r, nullptr));
  // The chance is a percentage and the draw is random, so the two ends are tried many times: a
  // single draw could give the right answer by luck.
  for (int i = 0; i < 50; ++i) {
    EXPECT_FALSE(Game_Shell_RandomUtil_Chance(nullptr, 0, nullptr));
    EXPECT_TRUE(Game_Shell_RandomUtil_Chance(nullptr, 100, nullptr));
  }
  // A step straight along x gives 90 and not 0, so the angle is not counted from the x axis. Both
  // results are in degrees.
  EXPECT_FLOAT_EQ(90.0f, Game_Shell_RandomUtil_DirectionAngle(nullptr, V2{1, 1}, V2{2, 1}, nullptr));
  EXPECT_FLOAT_EQ(90.0f, Game_Shell_RandomUtil_Atan2(nullptr, false, 1, 0, nullptr));
}

TEST_F(PanelTest, ABlinkingElementsPulseIsFlattenedAndARotatorTurnsWithTimeStopped) {
  GameObject& blinkObject = UiObject("Blink", root);
  auto* blink = scripts.Attach<Game_Shell_BlinkingElement_o>(blinkObject, "Game.Shell", "BlinkingElement");
  Game_Shell_BlinkingElement_Update(blink, nullptr);
  // 1 + 0.15 cos(4t) above 1.1 near t = 0: held at 1.1.
  const float t = OrvexEngine_Time_get_time(nullptr, nullptr);
  // The pulse is cut at 0.9 and 1.1, so it stays flat wherever the cosine is beyond two thirds
  // either way (0.1 / 0.15).
  const float expected = std::fmin(std::fmax(1.0f + 0.15f * std::cos(4.0f * t), 0.9f), 1.1f);
  const V3 scale = OrvexEngine_Transform_get_localScale(reinterpret_cast<OrvexEngine_Transform_o*>(RectOf(blinkObject)), nullptr);
  EXPECT_FLOAT_EQ(expected, scale.x);
  EXPECT_FLOAT_EQ(1.0f, scale.z);
  EXPECT_FLOAT_EQ(50.0f * std::sin(4.0f * t), OrvexEngine_RectTransform_get_anchoredPosition(RectOf(blinkObject), nullptr).x);

  GameObject& rotorObject = UiObject("Rotor", root);
  auto* rotor = scripts.Attach<Game_Shell_UiRotator_o>(rotorObject, "Game.Shell", "UiRotator");
  // A phase other than zero shows that it is kept out of the accumulator: the sum at the end holds
  // the three frames alone.
  rotor->PhaseDegrees = 90;
  Game_Shell_UiRotator_Start(rotor, nullptr);
  OrvexEngine_Time_set_timeScale(nullptr, 0.0f, nullptr);
  float last = rotor->accumulator;
  for (int i = 0; i < 3; ++i) {
    time.Step();
    Game_Shell_UiRotator_Update(rotor, nullptr);
    EXPECT_GT(rotor->accumulator, last);
    last = rotor->accumulator;
  }
  OrvexEngine_Time_set_timeScale(nullptr, 1.0f, nullptr);
  // Three frames of 1/60 s at a rate of 8 make 0.4, although the game time stood still: the
  // rotator adds up unscaled time.
  EXPECT_NEAR(8.0f * 3.0f / 60.0f, rotor->accumulator, 1e-4f);
}

}  // namespace
