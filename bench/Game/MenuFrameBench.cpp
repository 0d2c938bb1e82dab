// One menu frame of the game's scripts: an open panel with two navigable items and a shortcut, a paged
// list of eight items gliding between pages, and a snapping scroll list settling after a drag, with the
// UI's own late updates of both scroll views; against the peer, the same frame's UI late updates alone,
// in the same run. Aim: a menu frame at most 1 ms of engine CPU on one core. Before the runs the program
// checks that the warm frames take no managed heap bytes and hold no more engine heap; the input kit's
// once-a-frame look at the joysticks (the engine's list of joystick names, a new array each frame) is
// counted apart, since it is the input facade's and not the menus'.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "HeapHeld.h"
#include "Menus/MenuTestSupport.h"
#include "RatioReporter.h"
#include "bench/Objects/EngineBenchmarkScope.h"

namespace {

using namespace menu_test;
using V2 = OrvexEngine_Vector2_t;

class MenuScene : public PanelTest {
 public:
  static void Start() { SetUpTestSuite(); }
  void Build() {
    SetUp();
    panel = MakePanel("Screen");
    manager->InitialPanel = panel;
    StartManager();
    Game_Shell_UiPanel_OnOpenComplete(panel, nullptr);
    GameObject* panelObject = static_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(ObjectOf(panel))));
    for (int i = 0; i < 2; ++i) {
      auto* child = OrvexEngine_Transform_GetChild(OrvexEngine_Component_get_transform(reinterpret_cast<OrvexEngine_Component_o*>(panel), nullptr), i, nullptr);
      navs[i] = reinterpret_cast<Game_Shell_UiNavigation_o*>(OrvexEngine_Component_GetComponent_Type(
          reinterpret_cast<OrvexEngine_Component_o*>(child),
          reinterpret_cast<System_Type_o*>(travik_type_get_object(travik_class_get_type(scripts.Class("Game.Shell", "UiNavigation")))), nullptr));
    }
    GameObject& holder = UiObject("Back", panelObject);
    shortcut = scripts.Attach<Game_Shell_PanelShortcut_o>(holder, "Game.Shell", "PanelShortcut");
    shortcut->RequireSelected = false;
    shortcut->Actions = travik_array_new(scripts.Class("System", "String", "mscorlib"), 1);
    static_cast<TravikString**>(TravikArrayElements(shortcut->Actions))[0] = travik_string_new("Back");
    holder.Activate();
    Game_Shell_PanelShortcut_Start(shortcut, nullptr);
    list = MakeScroll("List", true, 8);
    listLayout = scripts.Attach<Game_Shell_ListLayout_o>(*listObject, "Game.Shell", "ListLayout");
    listLayout->ItemsPerView = 2;
    Game_Shell_ListLayout_Awake(listLayout, nullptr);
    snapScroll = MakeScroll("Snap", false, 6);
    snap = scripts.Attach<Game_Shell_ScrollSnap_o>(*listObject, "Game.Shell", "ScrollSnap");
    Game_Shell_ScrollSnap_Awake(snap, nullptr);
  }
  OrvexEngine_UI_ScrollRect_o* MakeScroll(const char* name, bool horizontal, int items) {
    GameObject& view = UiObject(name, root);
    auto* viewRect = GameScripts::Wrapper<OrvexEngine_RectTransform_o>(view.GetTransform());
    OrvexEngine_RectTransform_set_sizeDelta(viewRect, V2{300, 100}, nullptr);
    GameObject& content = UiObject("Content", &view);
    auto* contentRect = GameScripts::Wrapper<OrvexEngine_RectTransform_o>(content.GetTransform());
    OrvexEngine_RectTransform_set_sizeDelta(contentRect, horizontal ? V2{1200, 100} : V2{300, 600}, nullptr);
    for (int i = 0; i < items; ++i) {
      GameObject& item = UiObject("Item", &content);
      auto* itemRect = GameScripts::Wrapper<OrvexEngine_RectTransform_o>(item.GetTransform());
      OrvexEngine_RectTransform_set_sizeDelta(itemRect, V2{100, 100}, nullptr);
      OrvexEngine_RectTransform_set_anchoredPosition(itemRect, horizontal ? V2{150.0f * i, 0} : V2{0, -50.0f - 100.0f * i}, nullptr);
      item.Activate();
    }
    content.Activate();
    auto* scroll = AttachUi<OrvexEngine_UI_ScrollRect_o>(view, "OrvexEngine.UI", "ScrollRect");
    OrvexEngine_UI_ScrollRect_set_content(scroll, contentRect, nullptr);
    OrvexEngine_UI_ScrollRect_set_horizontal(scroll, horizontal, nullptr);
    OrvexEngine_UI_ScrollRect_set_vertical(scroll, !horizontal, nullptr);
    view.Activate();
    listObject = &view;
    return scroll;
  }
  // One frame: the scripts' updates, then the late updates, as the player loop runs them.
  void Frame(bool scripts, uint64_t* kitBytes = nullptr) {
    ++frame;
    time.Step();
    if (kitBytes != nullptr) {
      const uint64_t before = travik_gc_get_allocated_bytes();
      Game_Match_InputKit_Refresh(nullptr, nullptr);
      *kitBytes += travik_gc_get_allocated_bytes() - before;
    }
    if (scripts) {
      if (frame % 60 == 0) Game_Shell_ListLayout_GoToPage(listLayout, (frame / 60) % 7, false, nullptr);
      if (frame % 90 == 0) {
        Game_Shell_ScrollSnap_OnEndDrag(snap, nullptr, nullptr);
        OrvexEngine_RectTransform_set_anchoredPosition(snap->content, V2{0, static_cast<float>((frame / 90) % 5) * 37.0f}, nullptr);
      }
      Game_Shell_UiPanel_Update(panel, nullptr);
      for (auto* nav : navs) Game_Shell_UiNavigation_Update(nav, nullptr);
      Game_Shell_PanelShortcut_Update(shortcut, nullptr);
      Game_Shell_ListLayout_Update(listLayout, nullptr);
      Game_Shell_ScrollSnap_Update(snap, nullptr);
    }
    OrvexEngine_UI_ScrollRect_LateUpdate(list, nullptr);
    OrvexEngine_UI_ScrollRect_LateUpdate(snapScroll, nullptr);
    if (scripts) {
      Game_Shell_UiPanel_LateUpdate(panel, nullptr);
      Game_Shell_ListLayout_LateUpdate(listLayout, nullptr);
    }
  }
  void TestBody() override {}

  Panel* panel = nullptr;
  Game_Shell_UiNavigation_o* navs[2] = {};
  Game_Shell_PanelShortcut_o* shortcut = nullptr;
  GameObject* listObject = nullptr;
  OrvexEngine_UI_ScrollRect_o* list = nullptr;
  OrvexEngine_UI_ScrollRect_o* snapScroll = nullptr;
  Game_Shell_ListLayout_o* listLayout = nullptr;
  Game_Shell_ScrollSnap_o* snap = nullptr;
  int frame = 0;
};

MenuScene* gScene = nullptr;

void MenuFrame(benchmark::State& state) {
  for (auto _ : state) gScene->Frame(true);
  state.SetItemsProcessed(state.iterations());
}

void UiLateUpdatesOnly(benchmark::State& state) {
  for (auto _ : state) gScene->Frame(false);
  state.SetItemsProcessed(state.iterations());
}

void PrintRatios(const RatioReporter& reporter) {
  std::printf("\nTime per frame, ours as a ratio of the peer's\n");
  PrintRatioSpreadLine(reporter, "menu frame vs the UI's late updates alone", "MenuFrame", "UiLateUpdatesOnly");
  const double ns = reporter.NsPerItem("MenuFrame", "", 1);
  std::printf("  menu frame: %.1f us (aim <= 1000 us)\n", ns / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  const bool repetitionsGiven = BenchRepetitionsGiven(argc, argv);
  static EngineBenchmarkScope engine;
  MenuScene::Start();
  gScene = new MenuScene;  // kept for the process: the runtime does not start twice
  gScene->Build();
  int result = 0;
  uint64_t kit = 0;
  for (int i = 0; i < 400; ++i) gScene->Frame(true, &kit);
  kit = 0;
  const uint64_t before = travik_gc_get_allocated_bytes();
  const int64_t held = HeapHeld();
  for (int i = 0; i < 600; ++i) gScene->Frame(true, &kit);
  const uint64_t heap = travik_gc_get_allocated_bytes() - before - kit;
  const int64_t grown = HeapHeld() - held;
  std::printf("managed heap bytes taken by 600 warm menu frames: %llu (and by the input kit's joystick look: %llu); "
              "engine heap grown: %lld\n",
              static_cast<unsigned long long>(heap), static_cast<unsigned long long>(kit), static_cast<long long>(grown));
  result |= heap == 0 && grown <= 0 ? 0 : 1;
  for (auto* b : {benchmark::RegisterBenchmark("MenuFrame", MenuFrame), benchmark::RegisterBenchmark("UiLateUpdatesOnly", UiLateUpdatesOnly)})
    if (!repetitionsGiven) b->Repetitions(5);
  result |= RunBenchmarksAndPrintRatios(argc, argv, PrintRatios);
  return result;
}
