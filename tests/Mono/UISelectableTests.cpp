// The selectable controls on game objects: the look each pointer and selection change gives, the
// disabled look shown over the stored state, the move search against a Python model over random
// layouts, and the button's click and submit flash and the toggle group's rules.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "Foundation/Files/TemporaryFolder.h"
#include "OrvexEngine.UI.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/Fields/ScriptFieldCommands.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Serialize/BlockCaches.h"
#include "Runtime/Serialize/StreamedReader.h"
#include "Runtime/Serialize/TypeTreeGenerator.h"
#include "Runtime/Serialize/TypeTreeMatchingReader/TypeTreeMatchingReader.h"
#include "Runtime/Settings/TimeManager.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/UI/CanvasGroup.h"
#include "ScriptComponentSupport.h"
#include "TravikApi.h"
#include "vm/Class.h"

using namespace bridge_test;

namespace ui_selectable_test {

using Selectable = OrvexEngine_UI_Selectable_o;
using Color = OrvexEngine_Color_t;
using Pointer = OrvexEngine_EventSystems_PointerEventData_o;

constexpr int32_t kNormal = 0, kHighlighted = 1, kPressed = 2, kDisabled = 3;
constexpr int32_t kNavNone = 0, kNavHorizontal = 1, kNavVertical = 2, kNavAutomatic = 3, kNavExplicit = 4;

std::vector<std::string> g_Heard;
void HeardClick(TravikObject*, const MethodInfo*) { g_Heard.push_back("click"); }
void HeardToggle(TravikObject* toggle, bool on, const MethodInfo*) {
  auto* component = ScriptingObjectToNative<Component>(static_cast<ScriptingObjectPtr>(toggle));
  g_Heard.push_back(component->GetGameObject().GetName() + std::string(on ? " on" : " off"));
}

std::vector<float> g_Values;
void HeardValue(TravikObject*, float value, const MethodInfo*) { g_Values.push_back(value); }

double g_Clock = 0.0;
double FakeClock() { return g_Clock; }

class UISelectable : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Heard.clear();
    g_Values.clear();
    g_Clock = 0.0;
    time.SetClock(&FakeClock);
    time.ResetTime(true);
    SetManagerInContext(kManagerSlotTimeManager, &time);
    for (int i = 0; i < 3; ++i) Frame();
  }
  void TearDown() override {
    for (MonoBehaviour* b : m_Behaviours) StopAllCoroutines(*b);
    OrvexEngine_EventSystems_EventSystem_set_current(nullptr, nullptr, nullptr);
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    SetManagerInContext(kManagerSlotTimeManager, nullptr);
  }
  void Frame(double seconds = 0.25) {
    g_Clock += seconds;
    time.Update();
    world.RunFrame(seconds);
  }

  // An inactive object with a rect transform of the size at the position, under parent.
  GameObject& Make(const char* name, GameObject* parent = nullptr, float width = 100.0f, float height = 100.0f, float x = 0.0f, float y = 0.0f,
                   const char* component = nullptr) {
    GameObject* g = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", component, nullptr);
    if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
    auto& rect = *static_cast<RectTransform*>(g->GetTransform());
    rect.SetSizeDelta(Vector2f(width, height));
    rect.SetAnchoredPosition(Vector2f(x, y));
    m_Objects.push_back(g);
    return *g;
  }
  template <class T = Selectable>
  T* Add(GameObject& g, const char* name, const char* space = "OrvexEngine.UI") {
    MonoBehaviour& b = world.Attach(g, world.Script(space, name));
    m_Behaviours.push_back(&b);
    return reinterpret_cast<T*>(b.GetInstance());
  }
  // A control with a graphic of its own that it tints, every look a colour of its own, fading at once.
  Selectable* Tinted(GameObject& g, const char* kind = "Selectable") {
    MonoBehaviour& graphic = world.Attach(g, world.Script("Bridge.UI", "BareGraphic"));
    m_Behaviours.push_back(&graphic);
    Selectable* s = Add(g, kind);
    OrvexEngine_UI_ColorBlock_t block = OrvexEngine_UI_ColorBlock_get_defaultColorBlock(nullptr, nullptr);
    block.m_NormalColor = Color{0.1f, 0.1f, 0.1f, 0.5f};
    block.m_HighlightedColor = Color{0.2f, 0.2f, 0.2f, 0.5f};
    block.m_PressedColor = Color{0.3f, 0.3f, 0.3f, 0.5f};
    block.m_DisabledColor = Color{0.4f, 0.4f, 0.4f, 0.5f};
    block.m_ColorMultiplier = 2.0f;
    block.m_FadeDuration = 0.0f;
    s->m_Colors = block;
    return s;
  }
  OrvexEngine_EventSystems_EventSystem_o* MakeEventSystem() {
    GameObject& g = Make("event system");
    Add<OrvexEngine_EventSystems_EventSystem_o>(g, "EventSystem", "OrvexEngine.EventSystems");
    g.Activate();
    return OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr);
  }
  static Color Shown(Selectable* s) {
    return OrvexEngine_CanvasRenderer_GetColor(OrvexEngine_UI_Graphic_get_canvasRenderer(s->m_TargetGraphic, nullptr), nullptr);
  }
  // Where the graphic's running cross-fade goes.
  static Color Target(Selectable* s) {
    auto* tween = reinterpret_cast<OrvexEngine_UI_TweenCoroutine_1_OrvexEngine_UI_ColorTween_o*>(s->m_TargetGraphic->m_ColorTweenRunner->m_Tween);
    return tween != nullptr ? tween->m_TweenInfo.m_TargetColor : Color{-1, -1, -1, -1};
  }
  static Color Look(Selectable* s, int32_t state) {
    const OrvexEngine_UI_ColorBlock_t& b = s->m_Colors;
    const Color c = state == kNormal ? b.m_NormalColor : state == kHighlighted ? b.m_HighlightedColor : state == kPressed ? b.m_PressedColor : b.m_DisabledColor;
    const float m = b.m_ColorMultiplier;
    return Color{c.r * m, c.g * m, c.b * m, c.a * m};
  }
  Pointer* NewPointer(int32_t button = 0) {
    auto* p = reinterpret_cast<Pointer*>(ScriptingObjectNew(Class("OrvexEngine.EventSystems", "PointerEventData")));
    OrvexEngine_EventSystems_PointerEventData_ctor(p, nullptr, nullptr);
    p->m_Button = button;
    return p;
  }
  static OrvexEngine_GameObject_o* W(GameObject& g) { return static_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(&g)); }

  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  TimeManager time{kMemBaseObject, CreationMode::Register};
  std::vector<GameObject*> m_Objects;
  std::vector<MonoBehaviour*> m_Behaviours;
};

void ExpectColor(const Color& want, const Color& got, const std::string& what) {
  EXPECT_NEAR(want.r, got.r, 1e-6f) << what;
  EXPECT_NEAR(want.g, got.g, 1e-6f) << what;
  EXPECT_NEAR(want.b, got.b, 1e-6f) << what;
  EXPECT_NEAR(want.a, got.a, 1e-6f) << what;
}

// The records' defaults, and the trigger names being distinct per state.
TEST_F(UISelectable, TheDefaultsOfTheRecordsAndTheControl) {
  const OrvexEngine_UI_ColorBlock_t block = OrvexEngine_UI_ColorBlock_get_defaultColorBlock(nullptr, nullptr);
  ExpectColor({1.0f, 1.0f, 1.0f, 1.0f}, block.m_NormalColor, "normal");
  ExpectColor({245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1.0f}, block.m_HighlightedColor, "highlighted");
  ExpectColor({200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1.0f}, block.m_PressedColor, "pressed");
  ExpectColor({200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f}, block.m_DisabledColor, "disabled");
  EXPECT_EQ(1.0f, block.m_ColorMultiplier);
  EXPECT_EQ(0.1f, block.m_FadeDuration);
  OrvexEngine_UI_ColorBlock_t other = block;
  EXPECT_TRUE(OrvexEngine_UI_ColorBlock_op_Equality(nullptr, block, other, nullptr));
  other.m_FadeDuration = 0.2f;
  EXPECT_TRUE(OrvexEngine_UI_ColorBlock_op_Inequality(nullptr, block, other, nullptr));
  EXPECT_EQ(kNavAutomatic, OrvexEngine_UI_Navigation_get_defaultNavigation(nullptr, nullptr).m_Mode);

  GameObject& g = Make("plain");
  Selectable* s = Add(g, "Selectable");
  EXPECT_EQ(1, s->m_Transition);
  EXPECT_TRUE(s->m_Interactable);
  EXPECT_EQ(kNavAutomatic, s->m_Navigation.m_Mode);
  ASSERT_NE(nullptr, s->m_AnimationTriggers);
  std::set<std::u16string> names;
  for (TravikString* t : {s->m_AnimationTriggers->m_NormalTrigger, s->m_AnimationTriggers->m_HighlightedTrigger,
                          s->m_AnimationTriggers->m_PressedTrigger, s->m_AnimationTriggers->m_DisabledTrigger}) {
    ASSERT_NE(nullptr, t);
    EXPECT_GT(travik_string_length(t), 0);
    names.insert(std::u16string(travik_string_chars(t), travik_string_chars(t) + travik_string_length(t)));
  }
  EXPECT_EQ(4u, names.size()) << "one trigger name per state";
}

// The changes of the state table, each shown as its colour times the multiplier at once.
TEST_F(UISelectable, PointerAndSelectionChangesGiveTheLooksOfTheTable) {
  GameObject& g = Make("control", nullptr, 100, 100, 0, 0, "CanvasRenderer");
  Selectable* s = Tinted(g);
  g.Activate();
  EXPECT_EQ(kNormal, s->m_CurrentSelectionState);
  ExpectColor(Look(s, kNormal), Shown(s), "enabled");
  Pointer* p = NewPointer();
  struct Step {
    const char* what;
    int32_t want;
  };
  auto press = [&](bool here) { p->m_PointerPress = here ? W(g) : nullptr; };
  const std::vector<std::pair<std::function<void()>, Step>> steps = {
      {[&] { OrvexEngine_UI_Selectable_OnPointerEnter(s, p, nullptr); }, {"hovering", kHighlighted}},
      {[&] {
         press(true);
         OrvexEngine_UI_Selectable_OnPointerDown(s, p, nullptr);
       },
       {"pressed inside", kPressed}},
      {[&] { OrvexEngine_UI_Selectable_OnPointerExit(s, p, nullptr); }, {"pressed here, held outside", kHighlighted}},
      {[&] {
         OrvexEngine_UI_Selectable_OnPointerUp(s, p, nullptr);
         press(false);
       },
       {"released outside", kNormal}},
      {[&] { OrvexEngine_UI_Selectable_OnPointerEnter(s, p, nullptr); }, {"back over it", kHighlighted}},
      {[&] {
         press(true);
         OrvexEngine_UI_Selectable_OnPointerDown(s, NewPointer(1), nullptr);
       },
       {"a right press is ignored", kHighlighted}},
      {[&] { OrvexEngine_UI_Selectable_OnPointerDown(s, p, nullptr); }, {"pressed", kPressed}},
      {[&] { OrvexEngine_UI_Selectable_OnPointerUp(s, p, nullptr); }, {"released over it", kHighlighted}},
      {[&] {
         press(false);
         OrvexEngine_UI_Selectable_OnPointerExit(s, p, nullptr);
       },
       {"left", kNormal}},
      {[&] { OrvexEngine_UI_Selectable_OnSelect(s, p, nullptr); }, {"selected", kHighlighted}},
      {[&] { OrvexEngine_UI_Selectable_OnDeselect(s, p, nullptr); }, {"deselected", kNormal}},
  };
  for (const auto& [act, step] : steps) {
    act();
    EXPECT_EQ(step.want, s->m_CurrentSelectionState) << step.what;
    ExpectColor(Look(s, step.want), Shown(s), step.what);
  }
}

// A sprite swap shows each look's sprite on an image target, and the image's own sprite (no override)
// when normal and when disabled; a target that is not an image is no image, and the swap leaves it be.
TEST_F(UISelectable, ASpriteSwapShowsEachLooksSpriteOnTheImage) {
  std::vector<Sprite*> sprites;
  auto sprite = [&] {
    sprites.push_back(static_cast<Sprite*>(ProduceObject(kClassIDSprite, 0, kMemBaseObject, CreationMode::Register)));
    return reinterpret_cast<OrvexEngine_Sprite_o*>(GetScriptingWrapperForObject(sprites.back()));
  };
  GameObject& g = Make("control", nullptr, 100, 100, 0, 0, "CanvasRenderer");
  auto* image = Add<OrvexEngine_UI_Image_o>(g, "Image");
  Selectable* s = Add(g, "Selectable");
  s->m_TargetGraphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(image);
  s->m_Transition = 2;
  OrvexEngine_Sprite_o* highlighted = sprite();
  OrvexEngine_Sprite_o* pressed = sprite();
  s->m_SpriteState = {highlighted, pressed, sprite()};
  g.Activate();
  EXPECT_EQ(image, OrvexEngine_UI_Selectable_get_image(s, nullptr));
  EXPECT_EQ(nullptr, image->m_OverrideSprite);
  Pointer* p = NewPointer();
  OrvexEngine_UI_Selectable_OnPointerEnter(s, p, nullptr);
  EXPECT_EQ(highlighted, image->m_OverrideSprite) << "hovering";
  p->m_PointerPress = W(g);
  OrvexEngine_UI_Selectable_OnPointerDown(s, p, nullptr);
  EXPECT_EQ(pressed, image->m_OverrideSprite) << "pressed";
  OrvexEngine_UI_Selectable_OnPointerUp(s, p, nullptr);
  p->m_PointerPress = nullptr;
  OrvexEngine_UI_Selectable_OnPointerExit(s, p, nullptr);
  EXPECT_EQ(nullptr, image->m_OverrideSprite) << "normal again";
  OrvexEngine_UI_Selectable_OnPointerEnter(s, p, nullptr);
  g.Deactivate(0);
  EXPECT_EQ(nullptr, image->m_OverrideSprite) << "disabled";

  GameObject& other = Make("tinted", nullptr, 100, 100, 0, 0, "CanvasRenderer");
  Selectable* tinted = Tinted(other);
  tinted->m_Transition = 2;
  tinted->m_SpriteState = {highlighted, pressed, nullptr};
  other.Activate();
  EXPECT_EQ(nullptr, OrvexEngine_UI_Selectable_get_image(tinted, nullptr));
  OrvexEngine_UI_Selectable_OnPointerEnter(tinted, p, nullptr);
  EXPECT_EQ(kHighlighted, tinted->m_CurrentSelectionState);
  for (Sprite* made : sprites) DestroySingleObject(made);
}

// Not interactable shows the disabled look over the stored state; interactable again shows the stored
// one. Making it interactable gives up a selection on it; making it not interactable keeps it.
TEST_F(UISelectable, TheDisabledLookIsShownWithoutBeingStored) {
  OrvexEngine_EventSystems_EventSystem_o* system = MakeEventSystem();
  ASSERT_NE(nullptr, system);
  GameObject& g = Make("control", nullptr, 100, 100, 0, 0, "CanvasRenderer");
  Selectable* s = Tinted(g);
  g.Activate();
  OrvexEngine_UI_Selectable_OnPointerEnter(s, NewPointer(), nullptr);
  OrvexEngine_UI_Selectable_Select(s, nullptr);
  EXPECT_EQ(W(g), OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr));
  OrvexEngine_UI_Selectable_set_interactable(s, false, nullptr);
  EXPECT_EQ(kHighlighted, s->m_CurrentSelectionState);
  ExpectColor(Look(s, kDisabled), Shown(s), "not interactable");
  EXPECT_EQ(W(g), OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr));
  OrvexEngine_UI_Selectable_set_interactable(s, true, nullptr);
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_EventSystem_get_currentSelectedGameObject(system, nullptr));
  EXPECT_EQ(kHighlighted, s->m_CurrentSelectionState) << "still hovered";
  ExpectColor(Look(s, kHighlighted), Shown(s), "interactable again");

  // A property set to what it holds makes no transition: a look painted over stays.
  OrvexEngine_CanvasRenderer_SetColor(OrvexEngine_UI_Graphic_get_canvasRenderer(s->m_TargetGraphic, nullptr), Color{0, 1, 0, 1}, nullptr);
  OrvexEngine_UI_Selectable_set_colors(s, s->m_Colors, nullptr);
  OrvexEngine_UI_Selectable_set_interactable(s, true, nullptr);
  OrvexEngine_UI_Selectable_set_transition(s, 1, nullptr);
  ExpectColor({0, 1, 0, 1}, Shown(s), "no change");
}

// Disabling leaves plain white, not the normal colour; enabling tints to the normal colour at once.
TEST_F(UISelectable, DisablingShowsPlainWhite) {
  GameObject& g = Make("control", nullptr, 100, 100, 0, 0, "CanvasRenderer");
  Selectable* s = Tinted(g);
  s->m_Colors.m_FadeDuration = 5.0f;
  g.Activate();
  ExpectColor(Look(s, kNormal), Shown(s), "enabled");
  MonoBehaviour* control = m_Behaviours.back();
  control->SetEnabled(false);
  ExpectColor({1, 1, 1, 1}, Shown(s), "disabled");
  control->SetEnabled(true);
  ExpectColor(Look(s, kNormal), Shown(s), "enabled again");
}

// The canvas-group walk goes up from the control: a group that refuses interaction locks it, and a group
// that ignores its parents ends the walk at its level, so a refusing group above it counts for nothing.
TEST_F(UISelectable, CanvasGroupsAboveDecideWhetherAControlMayBeUsed) {
  GameObject& top = Make("top", nullptr, 100, 100, 0, 0, "CanvasGroup");
  GameObject& middle = Make("middle", &top, 100, 100, 0, 0, "CanvasGroup");
  GameObject& g = Make("control", &middle, 100, 100, 0, 0, "CanvasRenderer");
  Selectable* s = Tinted(g);
  auto* topGroup = top.QueryComponent<CanvasGroup>();
  auto* middleGroup = middle.QueryComponent<CanvasGroup>();
  top.Activate();
  middle.Activate();
  g.Activate();
  struct Case {
    bool topInteractable, middleInteractable, middleIgnoresParents, allowed;
  };
  for (const Case& c : std::vector<Case>{{true, true, false, true},
                                         {false, true, false, false},
                                         {false, true, true, true},
                                         {true, false, true, false},
                                         {true, false, false, false}}) {
    topGroup->m_Interactable = c.topInteractable;
    middleGroup->m_Interactable = c.middleInteractable;
    middleGroup->m_IgnoreParentGroups = c.middleIgnoresParents;
    OrvexEngine_UI_Selectable_OnCanvasGroupChanged(s, nullptr);
    const std::string what = std::to_string(c.topInteractable) + std::to_string(c.middleInteractable) + std::to_string(c.middleIgnoresParents);
    EXPECT_EQ(c.allowed, s->m_GroupsAllowInteraction) << what;
    ExpectColor(Look(s, c.allowed ? kNormal : kDisabled), Shown(s), what);
  }
}

// The edge point scales the direction to the unit square's edge; no direction is the centre.
TEST_F(UISelectable, ThePointOnTheRectEdge) {
  GameObject& g = Make("rect", nullptr, 100, 50);
  auto* rect = reinterpret_cast<OrvexEngine_RectTransform_o*>(GetScriptingWrapperForObject(g.GetTransform()));
  struct Case {
    float x, y;
    OrvexEngine_Vector3_t want;
  };
  for (const Case& c : std::vector<Case>{{1, 0.5f, {50, 12.5f, 0}}, {0, 0, {0, 0, 0}}, {-2, 0, {-50, 0, 0}}, {0.25f, -1, {12.5f, -25, 0}}, {3, 3, {50, 25, 0}}}) {
    const OrvexEngine_Vector3_t got = OrvexEngine_UI_Selectable_GetPointOnRectEdge(nullptr, rect, {c.x, c.y}, nullptr);
    EXPECT_EQ(c.want.x, got.x) << c.x << "," << c.y;
    EXPECT_EQ(c.want.y, got.y) << c.x << "," << c.y;
    EXPECT_EQ(0.0f, got.z);
  }
  EXPECT_EQ(0.0f, OrvexEngine_UI_Selectable_GetPointOnRectEdge(nullptr, nullptr, {1, 0}, nullptr).x);
}

// Sideways candidates never count, nor those not interactable or without navigation; of equal
// scores the earlier enabled wins; an explicit mode answers its stored neighbour, none included.
TEST_F(UISelectable, TheMoveSearchPassesOverSidewaysAndUnusableCandidates) {
  GameObject& root = Make("root", nullptr, 1000, 1000);
  GameObject& from = Make("from", &root, 20, 20, 0, 0);
  GameObject& above = Make("above", &root, 20, 20, 0, 100);
  GameObject& sideways = Make("sideways", &root, 20, 20, 10, 10);  // the edge point is (10, 0): exactly beside it going right
  GameObject& mirrorLeft = Make("mirror left", &root, 20, 20, -200, 50);
  GameObject& mirrorRight = Make("mirror right", &root, 20, 20, 200, 50);
  GameObject& locked = Make("locked", &root, 20, 20, 0, -30);
  GameObject& unnavigable = Make("unnavigable", &root, 20, 20, 0, -40);
  GameObject& far = Make("far", &root, 20, 20, 0, -400);
  Selectable* s = Add(from, "Selectable");
  Selectable* a = Add(above, "Selectable");
  Selectable* side = Add(sideways, "Selectable");
  Add(mirrorRight, "Selectable");
  Add(mirrorLeft, "Selectable");
  Selectable* l = Add(locked, "Selectable");
  Selectable* u = Add(unnavigable, "Selectable");
  Add(far, "Selectable");
  l->m_Interactable = false;
  u->m_Navigation.m_Mode = kNavNone;
  auto name = [](Selectable* found) -> std::string {
    if (found == nullptr) return "none";
    return ScriptingObjectToNative<Component>(reinterpret_cast<ScriptingObjectPtr>(found))->GetGameObject().GetName();
  };
  root.Activate();
  from.Activate();
  sideways.Activate();
  EXPECT_EQ("none", name(OrvexEngine_UI_Selectable_FindSelectableOnRight(s, nullptr))) << "exactly beside the edge point";
  for (GameObject* g : {&above, &mirrorRight, &mirrorLeft, &locked, &unnavigable, &far}) g->Activate();
  EXPECT_EQ("above", name(OrvexEngine_UI_Selectable_FindSelectableOnUp(s, nullptr)));
  EXPECT_EQ("far", name(OrvexEngine_UI_Selectable_FindSelectableOnDown(s, nullptr))) << "nearer ones are locked or unnavigable";
  a->m_Interactable = false;
  EXPECT_EQ("mirror right", name(OrvexEngine_UI_Selectable_FindSelectableOnUp(s, nullptr))) << "of two equal scores the earlier enabled";
  s->m_Navigation.m_Mode = kNavVertical;
  EXPECT_EQ("none", name(OrvexEngine_UI_Selectable_FindSelectableOnLeft(s, nullptr)));
  EXPECT_EQ("mirror right", name(OrvexEngine_UI_Selectable_FindSelectableOnUp(s, nullptr)));
  s->m_Navigation.m_Mode = kNavHorizontal;
  EXPECT_EQ("none", name(OrvexEngine_UI_Selectable_FindSelectableOnUp(s, nullptr)));
  EXPECT_EQ("mirror left", name(OrvexEngine_UI_Selectable_FindSelectableOnLeft(s, nullptr)));
  s->m_Navigation.m_Mode = kNavExplicit;
  s->m_Navigation.m_SelectOnLeft = side;
  EXPECT_EQ("sideways", name(OrvexEngine_UI_Selectable_FindSelectableOnLeft(s, nullptr)));
  EXPECT_EQ("none", name(OrvexEngine_UI_Selectable_FindSelectableOnUp(s, nullptr))) << "no search in the explicit mode";

  // A move goes to what the search finds; a move of no direction changes nothing.
  auto* move = reinterpret_cast<OrvexEngine_EventSystems_AxisEventData_o*>(ScriptingObjectNew(Class("OrvexEngine.EventSystems", "AxisEventData")));
  OrvexEngine_EventSystems_AxisEventData_ctor(move, MakeEventSystem(), nullptr);
  move->m_MoveDir = 4;
  OrvexEngine_UI_Selectable_OnMove(s, move, nullptr);
  EXPECT_EQ(nullptr, OrvexEngine_EventSystems_BaseEventData_get_selectedObject(reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(move), nullptr));
  move->m_MoveDir = 0;
  OrvexEngine_UI_Selectable_OnMove(s, move, nullptr);
  EXPECT_EQ(W(sideways), OrvexEngine_EventSystems_BaseEventData_get_selectedObject(reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(move), nullptr));
}

// The model's picks, one row per layout.
std::vector<std::vector<int>> ModelPicks(const std::string& layouts) {
  const std::string input = ::testing::TempDir() + "find_selectable_" + std::to_string(getpid()) + ".txt";
  {
    std::FILE* f = std::fopen(input.c_str(), "w");
    if (f == nullptr) {
      ADD_FAILURE() << "cannot write " << input;
      return {};
    }
    std::fputs(layouts.c_str(), f);
    std::fclose(f);
  }
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/find_selectable.py < " + input;
  std::vector<std::vector<int>> rows;
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "no peer: " << line;
    return rows;
  }
  std::string text;
  char chunk[4096];
  while (std::fgets(chunk, sizeof(chunk), pipe) != nullptr) {
    text += chunk;
    if (!text.empty() && text.back() == '\n') {
      std::istringstream fields(text);
      std::vector<int> row;
      for (int v; fields >> v;) row.push_back(v);
      rows.push_back(row);
      text.clear();
    }
  }
  EXPECT_EQ(0, pclose(pipe)) << line;
  std::remove(input.c_str());
  return rows;
}

// Over random layouts of controls, some locked or without navigation, enabled in a random order, every
// move from every control reaches what the model picks.
TEST_F(UISelectable, TheMoveSearchMatchesAModelOverRandomLayouts) {
  std::mt19937 random(121);
  constexpr int kLayouts = 25;
  struct Placed {
    Selectable* control;
    float x, y, w, h, px, py;
    bool interactable;
    int32_t mode;
  };
  std::vector<std::vector<Placed>> layouts;
  std::string input;
  for (int layout = 0; layout < kLayouts; ++layout) {
    GameObject& root = Make("root", nullptr, 1000, 1000);
    root.Activate();
    const int count = 2 + static_cast<int>(random() % 14);
    std::vector<GameObject*> objects;
    std::vector<Placed> placed;
    for (int i = 0; i < count; ++i) {
      const float pivots[] = {0.0f, 0.5f, 1.0f};
      Placed p{};
      p.x = static_cast<float>(static_cast<int>(random() % 601) - 300);
      p.y = static_cast<float>(static_cast<int>(random() % 601) - 300);
      p.w = static_cast<float>(10 + random() % 71);
      p.h = static_cast<float>(10 + random() % 71);
      p.px = pivots[random() % 3];
      p.py = pivots[random() % 3];
      p.interactable = random() % 5 != 0;
      const int32_t modes[] = {kNavAutomatic, kNavAutomatic, kNavAutomatic, kNavHorizontal, kNavVertical, kNavNone};
      p.mode = modes[random() % 6];
      // Some controls sit on plain transforms (the model's rect of no size at their position), and the
      // control classes are mixed, so that the search's answers kept per class are asked to change.
      const bool plain = random() % 4 == 0;
      GameObject* made = nullptr;
      if (plain) {
        p.w = p.h = 0.0f;
        made = CreateGameObjectWithHideFlags("control", false, 0, "Transform", nullptr);
        made->GetTransform()->SetParent(root.GetTransform(), false);
        made->GetTransform()->SetLocalPosition(Vector3f(p.x, p.y, 0.0f));
        m_Objects.push_back(made);
      } else {
        made = &Make("control", &root, p.w, p.h, p.x, p.y);
        static_cast<RectTransform*>(made->GetTransform())->SetPivot(Vector2f(p.px, p.py));
        static_cast<RectTransform*>(made->GetTransform())->SetAnchoredPosition(Vector2f(p.x, p.y));
      }
      GameObject& g = *made;
      p.control = Add(g, random() % 3 == 0 ? "Button" : "Selectable");
      p.control->m_Interactable = p.interactable;
      p.control->m_Navigation.m_Mode = p.mode;
      objects.push_back(&g);
      placed.push_back(p);
    }
    // The list of enabled controls is in the order they were enabled.
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<Placed> enabled;
    for (int i : order) {
      objects[i]->Activate();
      enabled.push_back(placed[i]);
    }
    for (const Placed& p : enabled) {
      std::ostringstream line;
      line << p.x << " " << p.y << " " << p.w << " " << p.h << " " << p.px << " " << p.py << " " << p.interactable << " " << p.mode << "\n";
      input += line.str();
    }
    input += "end\n";
    layouts.push_back(enabled);
    // The next layout's controls must not meet these.
    root.Deactivate(0);
  }
  const std::vector<std::vector<int>> picks = ModelPicks(input);
  ASSERT_EQ(static_cast<size_t>(kLayouts), picks.size());
  for (int layout = 0; layout < kLayouts; ++layout) {
    const std::vector<Placed>& controls = layouts[layout];
    ScriptingObjectToNative<Component>(reinterpret_cast<ScriptingObjectPtr>(controls[0].control))->GetGameObject().GetTransform()->GetParent()->GetGameObject().Activate();
    // Enabling the whole hierarchy again would enable in hierarchy order, not the layout's: the layout is
    // rebuilt in its order by re-enabling each control.
    for (const Placed& p : controls) ScriptingObjectToNative<Component>(reinterpret_cast<ScriptingObjectPtr>(p.control))->GetGameObject().Deactivate(0);
    for (const Placed& p : controls) ScriptingObjectToNative<Component>(reinterpret_cast<ScriptingObjectPtr>(p.control))->GetGameObject().Activate();
    ASSERT_EQ(controls.size() * 4, picks[layout].size());
    for (size_t i = 0; i < controls.size(); ++i) {
      Selectable* s = controls[i].control;
      Selectable* found[] = {OrvexEngine_UI_Selectable_FindSelectableOnLeft(s, nullptr), OrvexEngine_UI_Selectable_FindSelectableOnRight(s, nullptr),
                             OrvexEngine_UI_Selectable_FindSelectableOnUp(s, nullptr), OrvexEngine_UI_Selectable_FindSelectableOnDown(s, nullptr)};
      for (int d = 0; d < 4; ++d) {
        const int want = picks[layout][i * 4 + d];
        Selectable* wanted = want < 0 ? nullptr : controls[want].control;
        EXPECT_EQ(wanted, found[d]) << "layout " << layout << " control " << i << " direction " << d;
      }
    }
    ScriptingObjectToNative<Component>(reinterpret_cast<ScriptingObjectPtr>(controls[0].control))->GetGameObject().GetTransform()->GetParent()->GetGameObject().Deactivate(0);
  }
}

template <class D>
D* NativeDelegate(TravikClass* delegateClass, void* function, TravikObject* target) {
  auto* d = reinterpret_cast<System_Delegate_o*>(travik_object_new(delegateClass));
  d->methodPointer = function;
  d->target = target;
  return reinterpret_cast<D*>(d);
}

// Only a left click clicks; a submit clicks and shows the pressed look until the fade duration of
// unscaled time has passed, whatever the time scale.
TEST_F(UISelectable, AButtonClicksOnALeftClickAndFlashesOnSubmit) {
  GameObject& g = Make("button", nullptr, 100, 100, 0, 0, "CanvasRenderer");
  auto* button = reinterpret_cast<OrvexEngine_UI_Button_o*>(Tinted(g, "Button"));
  Selectable* s = reinterpret_cast<Selectable*>(button);
  s->m_Colors.m_FadeDuration = 0.6f;
  g.Activate();
  OrvexEngine_Events_OrvexEvent_AddListener(reinterpret_cast<OrvexEngine_Events_OrvexEvent_o*>(button->m_OnClick),
                                            NativeDelegate<OrvexEngine_Events_OrvexAction_o>(Class("OrvexEngine.Events", "OrvexAction"),
                                                                                            reinterpret_cast<void*>(&HeardClick), nullptr),
                                            nullptr);
  for (int32_t b : {1, 2}) OrvexEngine_UI_Button_OnPointerClick(button, NewPointer(b), nullptr);
  EXPECT_TRUE(g_Heard.empty()) << "right and middle buttons";
  OrvexEngine_UI_Button_OnPointerClick(button, NewPointer(0), nullptr);
  EXPECT_EQ(std::vector<std::string>{"click"}, g_Heard);

  time.SetTimeScale(0.0f);
  OrvexEngine_UI_Button_OnSubmit(button, nullptr, nullptr);
  EXPECT_EQ(2u, g_Heard.size());
  ExpectColor(Look(s, kPressed), Target(s), "submitted");
  // The first step adds the last frame's 0.25 s; each frame adds its own until 0.6 s is reached.
  Frame(0.25);
  ExpectColor(Look(s, kPressed), Target(s), "0.5 s counted");
  Frame(0.25);
  ExpectColor(Look(s, kPressed), Target(s), "0.75 s counted, tested at the next step");
  Frame(0.25);
  ExpectColor(Look(s, kNormal), Target(s), "the stored look again");
  for (int i = 0; i < 3; ++i) Frame(0.25);
  ExpectColor(Look(s, kNormal), Shown(s), "faded back on unscaled time");
  time.SetTimeScale(1.0f);

  s->m_Interactable = false;
  OrvexEngine_UI_Button_OnPointerClick(button, NewPointer(0), nullptr);
  OrvexEngine_UI_Button_OnSubmit(button, nullptr, nullptr);
  EXPECT_EQ(2u, g_Heard.size()) << "a locked button does not click";
}

// The group keeps one toggle on: turning one on turns the others off first, each with its event; the
// only one on cannot be turned off and still reports on; turning them all off keeps the setting.
TEST_F(UISelectable, AToggleGroupKeepsOneToggleOn) {
  GameObject& groupObject = Make("group");
  auto* group = Add<OrvexEngine_UI_ToggleGroup_o>(groupObject, "ToggleGroup");
  groupObject.Activate();
  std::vector<OrvexEngine_UI_Toggle_o*> toggles;
  TravikClass* actionClass = nullptr;
  for (const char* name : {"a", "b", "c"}) {
    GameObject& g = Make(name);
    auto* t = Add<OrvexEngine_UI_Toggle_o>(g, "Toggle");
    t->m_Group = group;
    g.Activate();
    if (actionClass == nullptr) {
      const TravikType* boolType = travik_class_get_type(Class("System", "Boolean"));
      actionClass = travik::vm::Class::GetGenericInstance(Class("OrvexEngine.Events", "OrvexAction`1"), &boolType, 1);
    }
    OrvexEngine_Events_OrvexEvent_1_AddListener_System_Boolean(
        reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Boolean_o*>(t->onValueChanged),
        NativeDelegate<OrvexEngine_Events_OrvexAction_1_System_Boolean_o>(actionClass, reinterpret_cast<void*>(&HeardToggle), reinterpret_cast<TravikObject*>(t)),
        nullptr);
    toggles.push_back(t);
  }
  auto on = [&] {
    std::string out;
    for (auto* t : toggles) out += OrvexEngine_UI_Toggle_get_isOn(t, nullptr) ? "1" : "0";
    return out;
  };
  OrvexEngine_UI_Toggle_set_isOn(toggles[0], true, nullptr);
  EXPECT_EQ("100", on());
  g_Heard.clear();
  OrvexEngine_UI_Toggle_set_isOn(toggles[2], true, nullptr);
  EXPECT_EQ("001", on());
  EXPECT_EQ((std::vector<std::string>{"a off", "c on"}), g_Heard) << "b was off already; the one turned on reports last";
  g_Heard.clear();
  OrvexEngine_UI_Toggle_set_isOn(toggles[2], false, nullptr);
  EXPECT_EQ("001", on());
  EXPECT_EQ(std::vector<std::string>{"c on"}, g_Heard) << "the refusal still reports";
  g_Heard.clear();
  OrvexEngine_UI_Toggle_set_isOn(toggles[2], true, nullptr);
  EXPECT_TRUE(g_Heard.empty()) << "no change, no event";
  OrvexEngine_UI_ToggleGroup_SetAllTogglesOff(group, nullptr);
  EXPECT_EQ("000", on());
  EXPECT_FALSE(group->m_AllowSwitchOff);
  // A left click and a submit flip a toggle; a right click does not.
  OrvexEngine_UI_Toggle_OnPointerClick(toggles[1], NewPointer(1), nullptr);
  EXPECT_EQ("000", on());
  OrvexEngine_UI_Toggle_OnPointerClick(toggles[1], NewPointer(0), nullptr);
  EXPECT_EQ("010", on());
  OrvexEngine_UI_Toggle_OnSubmit(toggles[0], nullptr, nullptr);
  EXPECT_EQ("100", on());
  // A toggle that is not in the group is refused by name.
  GameObject& loose = Make("loose");
  auto* outsider = Add<OrvexEngine_UI_Toggle_o>(loose, "Toggle");
  bool raised = false;
  try {
    OrvexEngine_UI_ToggleGroup_NotifyToggleOn(group, outsider, nullptr);
  } catch (const TravikExceptionWrapper&) {
    raised = true;
  }
  EXPECT_TRUE(raised);
}

// Moving an active toggle that is on into another group turns that group's other toggle off; the
// toggle's graphic jumps to its value without a fade.
TEST_F(UISelectable, MovingAToggleToAnotherGroupAndItsGraphic) {
  GameObject& first = Make("first");
  GameObject& second = Make("second");
  auto* a = Add<OrvexEngine_UI_ToggleGroup_o>(first, "ToggleGroup");
  auto* b = Add<OrvexEngine_UI_ToggleGroup_o>(second, "ToggleGroup");
  first.Activate();
  second.Activate();
  GameObject& mover = Make("mover", nullptr, 100, 100, 0, 0, "CanvasRenderer");
  MonoBehaviour& check = world.Attach(mover, world.Script("Bridge.UI", "BareGraphic"));
  m_Behaviours.push_back(&check);
  auto* moving = Add<OrvexEngine_UI_Toggle_o>(mover, "Toggle");
  moving->m_Group = a;
  moving->m_IsOn = true;
  moving->toggleTransition = 0;
  moving->graphic = reinterpret_cast<OrvexEngine_UI_Graphic_o*>(check.GetInstance());
  mover.Activate();
  GameObject& resident = Make("resident");
  auto* staying = Add<OrvexEngine_UI_Toggle_o>(resident, "Toggle");
  staying->m_Group = b;
  staying->m_IsOn = true;
  resident.Activate();
  OrvexEngine_UI_Toggle_set_group(moving, b, nullptr);
  EXPECT_EQ(0, a->m_Toggles->_size);
  EXPECT_EQ(2, b->m_Toggles->_size);
  EXPECT_TRUE(moving->m_IsOn);
  EXPECT_FALSE(staying->m_IsOn);
  auto alpha = [&] { return OrvexEngine_CanvasRenderer_GetColor(OrvexEngine_UI_Graphic_get_canvasRenderer(moving->graphic, nullptr), nullptr).a; };
  EXPECT_EQ(1.0f, alpha());
  OrvexEngine_UI_Toggle_set_isOn(staying, true, nullptr);
  EXPECT_FALSE(moving->m_IsOn);
  EXPECT_EQ(0.0f, alpha()) << "no transition: at once";
}

class UIValueControls : public UISelectable {
 protected:
  template <class Event>
  void Listen(Event* event) {
    const TravikType* floatType = travik_class_get_type(Class("System", "Single"));
    TravikClass* actionClass = travik::vm::Class::GetGenericInstance(Class("OrvexEngine.Events", "OrvexAction`1"), &floatType, 1);
    OrvexEngine_Events_OrvexEvent_1_AddListener_System_Single(
        reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Single_o*>(event),
        NativeDelegate<OrvexEngine_Events_OrvexAction_1_System_Single_o>(actionClass, reinterpret_cast<void*>(&HeardValue), nullptr), nullptr);
  }
  static OrvexEngine_RectTransform_o* R(GameObject& g) { return reinterpret_cast<OrvexEngine_RectTransform_o*>(GetScriptingWrapperForObject(g.GetTransform())); }
  static Vector2f AnchorMin(GameObject& g) { return static_cast<RectTransform*>(g.GetTransform())->GetAnchorMin(); }
  static Vector2f AnchorMax(GameObject& g) { return static_cast<RectTransform*>(g.GetTransform())->GetAnchorMax(); }
  OrvexEngine_EventSystems_AxisEventData_o* Move(int32_t direction) {
    if (m_System == nullptr) m_System = MakeEventSystem();
    auto* move = reinterpret_cast<OrvexEngine_EventSystems_AxisEventData_o*>(ScriptingObjectNew(Class("OrvexEngine.EventSystems", "AxisEventData")));
    OrvexEngine_EventSystems_AxisEventData_ctor(move, m_System, nullptr);
    move->m_MoveDir = direction;
    return move;
  }
  Pointer* At(float x, float y) {
    Pointer* p = NewPointer(0);
    p->m_Position = {x, y};
    return p;
  }
  OrvexEngine_EventSystems_EventSystem_o* m_System = nullptr;
};

// Whole numbers round halves to even, the key step is 1 or a tenth of the range, a new minimum above the
// value clamps it with an event, and a value stored out of range is clamped on enable without one.
TEST_F(UIValueControls, TheSlidersValueRules) {
  GameObject& g = Make("slider", nullptr, 200, 20);
  auto* slider = Add<OrvexEngine_UI_Slider_o>(g, "Slider");
  slider->m_MaxValue = 10.0f;
  slider->m_Value = 12.0f;
  Listen(slider->m_OnValueChanged);
  g.Activate();
  EXPECT_EQ(10.0f, slider->m_Value);
  EXPECT_TRUE(g_Values.empty()) << "mended on enable without an event";
  EXPECT_EQ(1.0f, OrvexEngine_UI_Slider_get_stepSize(slider, nullptr)) << "a tenth of the range";
  OrvexEngine_UI_Slider_set_wholeNumbers(slider, true, nullptr);
  struct Case {
    float set, stored;
  };
  for (const Case& c : std::vector<Case>{{2.5f, 2.0f}, {3.5f, 4.0f}, {-1.0f, 0.0f}, {7.2f, 7.0f}}) {
    OrvexEngine_UI_Slider_set_value(slider, c.set, nullptr);
    EXPECT_EQ(c.stored, slider->m_Value) << c.set;
  }
  EXPECT_EQ(1.0f, OrvexEngine_UI_Slider_get_stepSize(slider, nullptr));
  g_Values.clear();
  OrvexEngine_UI_Slider_set_minValue(slider, 8.0f, nullptr);
  EXPECT_EQ(8.0f, slider->m_Value);
  EXPECT_EQ(std::vector<float>{8.0f}, g_Values);
  OrvexEngine_UI_Slider_set_maxValue(slider, 8.0f, nullptr);
  EXPECT_EQ(0.0f, OrvexEngine_UI_Slider_get_normalizedValue(slider, nullptr)) << "an empty range";
}

// The fill stretches from the start to the value and the handle sits at it, mirrored when reversed; a
// press away from the handle jumps the value to the pointer, a drag follows it; keys along the axis
// change the value under automatic navigation, and across it move the selection.
// A filled image on the fill rect shows the value by its fill amount over the whole rect.
TEST_F(UIValueControls, AFilledFillImageShowsTheValueByItsAmount) {
  GameObject& g = Make("slider", nullptr, 200, 20);
  GameObject& fillArea = Make("fill area", &g, 0, 0);
  GameObject& fill = Make("fill", &fillArea, 0, 0, 0, 0, "CanvasRenderer");
  auto* image = Add<OrvexEngine_UI_Image_o>(fill, "Image");
  image->m_Type = 3;
  auto* slider = Add<OrvexEngine_UI_Slider_o>(g, "Slider");
  slider->m_FillRect = R(fill);
  slider->m_Value = 0.25f;
  for (GameObject* o : {&g, &fillArea, &fill}) o->Activate();
  EXPECT_EQ(image, slider->m_FillImage);
  EXPECT_FLOAT_EQ(0.25f, image->m_FillAmount);
  EXPECT_EQ(1.0f, AnchorMax(fill).x) << "the fill keeps the whole rect";
  OrvexEngine_UI_Slider_set_value(slider, 0.5f, nullptr);
  EXPECT_FLOAT_EQ(0.5f, image->m_FillAmount);
  // Another kind of image is stretched by its anchors as a plain fill.
  image->m_Type = 0;
  OrvexEngine_UI_Slider_set_value(slider, 0.75f, nullptr);
  EXPECT_FLOAT_EQ(0.5f, image->m_FillAmount);
  EXPECT_EQ(0.75f, AnchorMax(fill).x);
}

TEST_F(UIValueControls, TheSliderShowsAndFollowsItsValue) {
  GameObject& g = Make("slider", nullptr, 200, 20);
  GameObject& fillArea = Make("fill area", &g, 0, 0);
  static_cast<RectTransform*>(fillArea.GetTransform())->SetAnchorMin(Vector2f(0, 0));
  static_cast<RectTransform*>(fillArea.GetTransform())->SetAnchorMax(Vector2f(1, 1));
  GameObject& fill = Make("fill", &fillArea, 0, 0);
  GameObject& handleArea = Make("handle area", &g, 0, 0);
  static_cast<RectTransform*>(handleArea.GetTransform())->SetAnchorMin(Vector2f(0, 0));
  static_cast<RectTransform*>(handleArea.GetTransform())->SetAnchorMax(Vector2f(1, 1));
  GameObject& handle = Make("handle", &handleArea, 20, 0);
  auto* slider = Add<OrvexEngine_UI_Slider_o>(g, "Slider");
  slider->m_FillRect = R(fill);
  slider->m_HandleRect = R(handle);
  slider->m_Value = 0.25f;
  Listen(slider->m_OnValueChanged);
  for (GameObject* o : {&g, &fillArea, &fill, &handleArea, &handle}) o->Activate();
  EXPECT_EQ(0.25f, AnchorMax(fill).x);
  EXPECT_EQ(0.0f, AnchorMin(fill).x);
  EXPECT_EQ(1.0f, AnchorMax(fill).y);
  EXPECT_EQ(0.25f, AnchorMin(handle).x);
  EXPECT_EQ(0.25f, AnchorMax(handle).x);
  OrvexEngine_UI_Slider_SetDirection(slider, 1, false, nullptr);
  EXPECT_EQ(0.75f, AnchorMin(fill).x);
  EXPECT_EQ(1.0f, AnchorMax(fill).x);
  EXPECT_EQ(0.75f, AnchorMin(handle).x);
  OrvexEngine_UI_Slider_SetDirection(slider, 0, false, nullptr);

  // The slider's rect spans -100..100; with no camera a screen point is its own world point.
  OrvexEngine_UI_Slider_OnPointerDown(slider, At(50, 0), nullptr);
  EXPECT_FLOAT_EQ(0.75f, slider->m_Value) << "jumped to the pointer";
  Pointer* drag = At(-60, 5);
  OrvexEngine_UI_Slider_OnDrag(slider, drag, nullptr);
  EXPECT_FLOAT_EQ(0.2f, slider->m_Value);
  OrvexEngine_UI_Slider_OnDrag(slider, At(500, 0), nullptr);
  EXPECT_FLOAT_EQ(1.0f, slider->m_Value) << "clamped";
  Pointer* right = At(500, 0);
  right->m_Button = 1;
  OrvexEngine_UI_Slider_OnDrag(slider, At(-500, 0), nullptr);
  OrvexEngine_UI_Slider_OnDrag(slider, right, nullptr);
  EXPECT_FLOAT_EQ(0.0f, slider->m_Value) << "a right drag moves nothing";
  Pointer* potential = At(0, 0);
  OrvexEngine_UI_Slider_OnInitializePotentialDrag(slider, potential, nullptr);
  EXPECT_FALSE(potential->m_UseDragThreshold);

  OrvexEngine_UI_Slider_set_value(slider, 0.5f, nullptr);
  GameObject& above = Make("above", nullptr, 50, 50, 0, 200);
  Add(above, "Selectable");
  above.Activate();
  auto* rightKey = Move(2);
  OrvexEngine_UI_Slider_OnMove(slider, rightKey, nullptr);
  EXPECT_FLOAT_EQ(0.6f, slider->m_Value);
  OrvexEngine_UI_Slider_OnMove(slider, Move(0), nullptr);
  OrvexEngine_UI_Slider_OnMove(slider, Move(0), nullptr);
  EXPECT_FLOAT_EQ(0.4f, slider->m_Value);
  auto* up = Move(1);
  OrvexEngine_UI_Slider_OnMove(slider, up, nullptr);
  EXPECT_FLOAT_EQ(0.4f, slider->m_Value);
  EXPECT_EQ(W(above), OrvexEngine_EventSystems_BaseEventData_get_selectedObject(reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(up), nullptr));
}

// Steps show the nearest step of the raw value; the raw value set again while it shows another step
// raises the event again; the size is clamped.
TEST_F(UIValueControls, TheScrollbarsValueRules) {
  GameObject& g = Make("bar", nullptr, 200, 20);
  auto* bar = Add<OrvexEngine_UI_Scrollbar_o>(g, "Scrollbar");
  Listen(bar->m_OnValueChanged);
  g.Activate();
  EXPECT_EQ(0.2f, bar->m_Size);
  struct Case {
    int32_t steps;
    float raw, shown, step;
  };
  for (const Case& c : std::vector<Case>{{5, 0.3f, 0.25f, 0.25f}, {11, 0.33f, 0.3f, 0.1f}, {0, 0.3f, 0.3f, 0.1f}, {1, 0.3f, 0.3f, 0.1f}, {2, 0.6f, 1.0f, 1.0f}}) {
    bar->m_NumberOfSteps = c.steps;
    bar->m_Value = c.raw;
    EXPECT_FLOAT_EQ(c.shown, OrvexEngine_UI_Scrollbar_get_value(bar, nullptr)) << c.steps;
    EXPECT_FLOAT_EQ(c.step, OrvexEngine_UI_Scrollbar_get_stepSize(bar, nullptr)) << c.steps;
  }
  bar->m_NumberOfSteps = 5;
  bar->m_Value = 0.3f;
  g_Values.clear();
  OrvexEngine_UI_Scrollbar_set_value(bar, 0.3f, nullptr);
  EXPECT_EQ(std::vector<float>{0.25f}, g_Values) << "the raw value against the shown step";
  bar->m_NumberOfSteps = 0;
  g_Values.clear();
  OrvexEngine_UI_Scrollbar_set_value(bar, 0.3f, nullptr);
  EXPECT_TRUE(g_Values.empty());
  OrvexEngine_UI_Scrollbar_set_value(bar, 1.5f, nullptr);
  EXPECT_EQ(1.0f, bar->m_Value);
  OrvexEngine_UI_Scrollbar_set_size(bar, 1.5f, nullptr);
  EXPECT_EQ(1.0f, bar->m_Size);
  OrvexEngine_UI_Scrollbar_set_size(bar, -0.5f, nullptr);
  EXPECT_EQ(0.0f, bar->m_Size);
}

// A press beside the handle pages by one handle size at once and at the end of every frame until the
// handle reaches the pointer; a release stops it. A drag moves the handle with the pointer; a handle
// filling the bar cannot be dragged.
TEST_F(UIValueControls, TheScrollbarPagesTowardsAPressAndFollowsADrag) {
  for (int32_t direction : {0, 1}) {
    SCOPED_TRACE(direction == 0 ? "left to right" : "right to left");
    GameObject& g = Make("bar", nullptr, 200, 20);
    GameObject& handle = Make("handle", &g, 0, 0);
    auto* bar = Add<OrvexEngine_UI_Scrollbar_o>(g, "Scrollbar");
    bar->m_HandleRect = R(handle);
    bar->m_Direction = direction;
    Listen(bar->m_OnValueChanged);
    g.Activate();
    handle.Activate();
    // The handle spans a fifth of the bar at the start: x -100..-60, or 60..100 when reversed.
    const float sign = direction == 0 ? 1.0f : -1.0f;
    EXPECT_FLOAT_EQ(direction == 0 ? 0.0f : 0.8f, AnchorMin(handle).x);
    Pointer* press = At(50 * sign, 0);
    OrvexEngine_UI_Scrollbar_OnPointerDown(bar, press, nullptr);
    EXPECT_FLOAT_EQ(0.2f, bar->m_Value) << "at once";
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
      Frame();
      seen.push_back(bar->m_Value);
    }
    EXPECT_NEAR(0.4f, seen[0], 1e-6f);
    EXPECT_NEAR(0.6f, seen[1], 1e-6f);
    EXPECT_NEAR(0.8f, seen[2], 1e-6f) << "the handle now covers the pointer";
    EXPECT_NEAR(0.8f, seen[3], 1e-6f);
    // Back beside it on the other side, then released: one page, then no more.
    press->m_Position = {-90 * sign, 0};
    Frame();
    EXPECT_NEAR(0.6f, bar->m_Value, 1e-6f);
    OrvexEngine_UI_Scrollbar_OnPointerUp(bar, press, nullptr);
    Frame();
    Frame();
    EXPECT_NEAR(0.6f, bar->m_Value, 1e-6f);

    // A drag keeps where it took hold of the handle, whose centre is now at (-100 + 0.6 * 160 + 20) * sign.
    Pointer* drag = At(16 * sign + 5 * sign, 0);
    OrvexEngine_UI_Scrollbar_OnBeginDrag(bar, drag, nullptr);
    EXPECT_NEAR(5.0f * sign, bar->m_Offset.x, 1e-4f);
    drag->m_Position = {(16 + 5 + 32) * sign, 0};
    OrvexEngine_UI_Scrollbar_OnDrag(bar, drag, nullptr);
    EXPECT_NEAR(0.8f, bar->m_Value, 1e-5f) << "32 units of a 160-unit travel";
    OrvexEngine_UI_Scrollbar_set_size(bar, 1.0f, nullptr);
    g_Values.clear();
    drag->m_Position = {0, 0};
    OrvexEngine_UI_Scrollbar_OnDrag(bar, drag, nullptr);
    EXPECT_TRUE(g_Values.empty()) << "no travel left";
    g.Deactivate(0);
  }
}

std::vector<OrvexEngine_Vector2_t> g_Scrolled;
void HeardScroll(TravikObject*, OrvexEngine_Vector2_t value, const MethodInfo*) { g_Scrolled.push_back(value); }

// A 500 x 500 view (its own rect) at the origin over a content rect of the given size.
class UIScrollView : public UIValueControls {
 protected:
  using Scroll = OrvexEngine_UI_ScrollRect_o;
  void SetUp() override {
    UIValueControls::SetUp();
    g_Scrolled.clear();
  }
  Scroll* MakeView(float contentWidth, float contentHeight, float x = 0.0f, float y = 0.0f) {
    view = &Make("view", nullptr, 500, 500);
    content = &Make("content", view, contentWidth, contentHeight, x, y);
    Scroll* scroll = Add<Scroll>(*view, "ScrollRect");
    scroll->m_Content = R(*content);
    const TravikType* vectorType = travik_class_get_type(Class("OrvexEngine", "Vector2"));
    TravikClass* actionClass = travik::vm::Class::GetGenericInstance(Class("OrvexEngine.Events", "OrvexAction`1"), &vectorType, 1);
    OrvexEngine_Events_OrvexEvent_1_AddListener_OrvexEngine_Vector2(
        reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_OrvexEngine_Vector2_o*>(scroll->m_OnValueChanged),
        NativeDelegate<OrvexEngine_Events_OrvexAction_1_OrvexEngine_Vector2_o>(actionClass, reinterpret_cast<void*>(&HeardScroll), nullptr), nullptr);
    view->Activate();
    content->Activate();
    return scroll;
  }
  Vector2f ContentAt() const { return static_cast<RectTransform*>(content->GetTransform())->GetAnchoredPosition(); }
  // The normalized setters move the local position, which the anchored position absorbs only where the
  // transform's change messages run; the centred content's local position is where it is either way.
  Vector2f LocalAt() const {
    const Vector3f p = content->GetTransform()->GetLocalPosition();
    return Vector2f(p.x, p.y);
  }
  // A drag of the left button from x0 to x1 in one step, then released.
  void Drag(Scroll* scroll, float x0, float x1, float y0 = 0, float y1 = 0) {
    Pointer* p = At(x0, y0);
    OrvexEngine_UI_ScrollRect_OnBeginDrag(scroll, p, nullptr);
    p->m_Position = {x1, y1};
    OrvexEngine_UI_ScrollRect_OnDrag(scroll, p, nullptr);
    OrvexEngine_UI_ScrollRect_OnEndDrag(scroll, p, nullptr);
  }
  GameObject* view = nullptr;
  GameObject* content = nullptr;
};

// A drag that would pull the content's left edge 100 past the view's leaves it 500 (1 - 1 / (1.11)) past
// with the elastic spring, at the edge when clamped, and the full 100 past when unrestricted.
TEST_F(UIScrollView, APullPastTheEdgeByMovementType) {
  struct Case {
    int32_t movement;
    float past;
  };
  for (const Case& c : std::vector<Case>{{1, 500.0f * (1.0f - 1.0f / (100.0f * 0.55f / 500.0f + 1.0f))}, {2, 0.0f}, {0, 100.0f}}) {
    Scroll* scroll = MakeView(1000, 1000, 250, 0);
    scroll->m_MovementType = c.movement;
    Drag(scroll, 0, 100);
    EXPECT_NEAR(250.0f + c.past, ContentAt().x, 1e-3f) << c.movement;
    if (c.movement == 1) {
      EXPECT_NEAR(49.5495f, c.past, 1e-3f);
    }
    view->Deactivate(0);
  }
}

// The wheel on a view that scrolls vertically only takes a larger horizontal delta vertically; the
// wheel's down moves the content up; a clamped view stops at its edge.
TEST_F(UIScrollView, TheWheelOnAOneAxisView) {
  Scroll* scroll = MakeView(1000, 1000);
  scroll->m_Horizontal = false;
  Pointer* wheel = At(0, 0);
  wheel->m_ScrollDelta = {30, -2};
  OrvexEngine_UI_ScrollRect_OnScroll(scroll, wheel, nullptr);
  EXPECT_EQ(0.0f, ContentAt().x);
  EXPECT_EQ(30.0f, ContentAt().y);
  wheel->m_ScrollDelta = {1, -20};
  scroll->m_ScrollSensitivity = 2.0f;
  OrvexEngine_UI_ScrollRect_OnScroll(scroll, wheel, nullptr);
  EXPECT_EQ(70.0f, ContentAt().y);
  scroll->m_MovementType = 2;
  wheel->m_ScrollDelta = {0, -500};
  OrvexEngine_UI_ScrollRect_OnScroll(scroll, wheel, nullptr);
  EXPECT_EQ(250.0f, ContentAt().y) << "clamped at the edge";
}

// Normalized (0, 0) puts the content's lower left on the view's, (1, 1) its upper right on the view's;
// a move of 0.01 or less is not made; a still frame raises no event.
TEST_F(UIScrollView, NormalizedPositionsAndStillFrames) {
  Scroll* scroll = MakeView(1000, 800);
  OrvexEngine_UI_ScrollRect_set_normalizedPosition(scroll, {0, 0}, nullptr);
  EXPECT_FLOAT_EQ(250.0f, LocalAt().x);
  EXPECT_FLOAT_EQ(150.0f, LocalAt().y);
  OrvexEngine_UI_ScrollRect_set_normalizedPosition(scroll, {1, 1}, nullptr);
  EXPECT_FLOAT_EQ(-250.0f, LocalAt().x);
  EXPECT_FLOAT_EQ(-150.0f, LocalAt().y);
  const OrvexEngine_Vector2_t n = OrvexEngine_UI_ScrollRect_get_normalizedPosition(scroll, nullptr);
  EXPECT_FLOAT_EQ(1.0f, n.x);
  EXPECT_FLOAT_EQ(1.0f, n.y);
  OrvexEngine_UI_ScrollRect_set_horizontalNormalizedPosition(scroll, 1.0f - 0.009f / 500.0f, nullptr);
  EXPECT_FLOAT_EQ(-250.0f, LocalAt().x) << "under 0.01 units is no move";
  OrvexEngine_UI_ScrollRect_set_horizontalNormalizedPosition(scroll, 1.0f - 0.02f / 500.0f, nullptr);
  EXPECT_NEAR(-249.98f, LocalAt().x, 1e-3f);
  Frame(0.0625);
  g_Scrolled.clear();
  for (int i = 0; i < 3; ++i) Frame(0.0625);
  EXPECT_TRUE(g_Scrolled.empty()) << "nothing moved";
  OrvexEngine_UI_ScrollRect_set_verticalNormalizedPosition(scroll, 0.5f, nullptr);
  Frame(0.0625);
  Frame(0.0625);
  ASSERT_EQ(1u, g_Scrolled.size()) << "one event for the move, none for the still frame after";
  EXPECT_NEAR(0.5f, g_Scrolled[0].y, 1e-5f);
  // A content smaller than the view is at 0 or 1, never between.
  view->Deactivate(0);
  Scroll* small = MakeView(100, 100, 20, 0);
  EXPECT_EQ(0.0f, OrvexEngine_UI_ScrollRect_get_horizontalNormalizedPosition(small, nullptr)) << "the view's edge left of the content's";
  static_cast<RectTransform*>(content->GetTransform())->SetAnchoredPosition(Vector2f(-20, 0));
  EXPECT_EQ(1.0f, OrvexEngine_UI_ScrollRect_get_horizontalNormalizedPosition(small, nullptr));
}

// A scrollbar set to hide itself goes when the content fits within 0.01 and comes back when it does
// not; a permanent one stays.
TEST_F(UIScrollView, AutoHidingScrollbars) {
  Scroll* scroll = MakeView(500.005f, 600);
  GameObject& hBar = Make("h bar", view, 500, 20);
  GameObject& vBar = Make("v bar", view, 20, 500);
  auto* h = Add<OrvexEngine_UI_Scrollbar_o>(hBar, "Scrollbar");
  auto* v = Add<OrvexEngine_UI_Scrollbar_o>(vBar, "Scrollbar");
  hBar.Activate();
  vBar.Activate();
  scroll->m_HorizontalScrollbarVisibility = 1;
  scroll->m_VerticalScrollbarVisibility = 0;
  OrvexEngine_UI_ScrollRect_set_horizontalScrollbar(scroll, h, nullptr);
  OrvexEngine_UI_ScrollRect_set_verticalScrollbar(scroll, v, nullptr);
  static_cast<RectTransform*>(content->GetTransform())->SetSizeDelta(Vector2f(500.005f, 500));
  // The visibility is decided on the bounds of the frame before.
  Frame(0.0625);
  Frame(0.0625);
  EXPECT_FALSE(hBar.IsSelfActive()) << "fits within 0.01";
  EXPECT_TRUE(vBar.IsSelfActive()) << "permanent";
  static_cast<RectTransform*>(content->GetTransform())->SetSizeDelta(Vector2f(800, 500));
  Frame(0.0625);
  Frame(0.0625);
  EXPECT_TRUE(hBar.IsSelfActive());
  // The bars show the view's share of the content and follow it both ways.
  EXPECT_NEAR(500.0f / 800.0f, h->m_Size, 1e-5f);
  OrvexEngine_UI_Scrollbar_set_value(h, 1.0f, nullptr);
  EXPECT_NEAR(-150.0f, LocalAt().x, 1e-3f);
}

// Released after a drag, the content glides on, keeping 0.135 of its speed a second and stopping below
// one unit a second; pulled past the edge it springs back; a frame of no time while dragging leaves the
// speed as it was. Every frame matches a model of the motion computed apart.
TEST_F(UIScrollView, DragReleaseGlideAndSpringMatchAModel) {
  Scroll* scroll = MakeView(1000, 500, 250, 0);
  scroll->m_Vertical = false;
  std::ostringstream model;
  model << "-250 250 -250 750 250 0.1 0.135 1 1\n";
  std::vector<std::pair<float, float>> seen;
  Pointer* p = At(0, 0);
  auto frame = [&](double dt, const char* kind, float x) {
    p->m_Position = {x, 0};
    if (std::string(kind) == "begin") OrvexEngine_UI_ScrollRect_OnBeginDrag(scroll, p, nullptr);
    if (std::string(kind) == "drag") OrvexEngine_UI_ScrollRect_OnDrag(scroll, p, nullptr);
    if (std::string(kind) == "end") OrvexEngine_UI_ScrollRect_OnEndDrag(scroll, p, nullptr);
    Frame(dt);
    char line[96];
    std::snprintf(line, sizeof(line), "%.9g %s %.9g\n", OrvexEngine_Time_get_unscaledDeltaTime(nullptr, nullptr), kind, x);
    model << line;
    seen.emplace_back(ContentAt().x, scroll->m_Velocity.x);
  };
  Frame(0.0625);
  // Leftwards, inside the view, then released: a glide.
  frame(0.0625, "begin", 0);
  for (int i = 1; i <= 6; ++i) frame(0.0625, "drag", -20.0f * i);
  frame(0.0, "drag", -130);
  frame(0.0625, "drag", -140);
  frame(0.0625, "end", -140);
  for (int i = 0; i < 40; ++i) frame(0.0625, "none", 0);
  // Rightwards past the left edge, then released: the spring back.
  frame(0.0625, "begin", 0);
  for (int i = 1; i <= 8; ++i) frame(0.0625, "drag", 30.0f * i);
  frame(0.0, "drag", 250);
  frame(0.0625, "end", 250);
  for (int i = 0; i < 30; ++i) frame(0.0625, "none", 0);

  const std::string input = ::testing::TempDir() + "scroll_model_" + std::to_string(getpid()) + ".txt";
  {
    std::FILE* f = std::fopen(input.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs(model.str().c_str(), f);
    std::fclose(f);
  }
  const std::string line = std::string(build_paths::kPython) + " " + build_paths::kTestsSourceDir + "/Mono/scroll_model.py < " + input;
  std::FILE* pipe = popen(line.c_str(), "r");
  ASSERT_NE(nullptr, pipe) << line;
  std::vector<std::pair<float, float>> want;
  for (float a, b; std::fscanf(pipe, "%f %f", &a, &b) == 2;) want.emplace_back(a, b);
  EXPECT_EQ(0, pclose(pipe)) << line;
  std::remove(input.c_str());
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    ASSERT_TRUE(std::isfinite(seen[i].first) && std::isfinite(seen[i].second)) << "frame " << i;
    // The view's bounds come from the content's corners through two transforms: a millionth of the
    // position's rounding on top of the model's own.
    EXPECT_NEAR(want[i].first, seen[i].first, std::fmax(1e-4f, 1e-6f * std::fabs(want[i].first))) << "position, frame " << i;
    EXPECT_NEAR(want[i].second, seen[i].second, 1e-3f) << "velocity, frame " << i;
  }
  // The glide ended, below one unit a second, and the spring brought the edge back.
  EXPECT_NEAR(250.0f, ContentAt().x, 0.5f);
}

// Reads a script-field seed (first byte: reader in bits 0-1, bit 5 a stored tree) into the instance.
bool ReadSeed(const std::string& path, ScriptingObjectPtr instance, TravikClass* klass) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> seed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (seed.empty()) return false;
  const uint8_t selector = seed[0] & 3;
  size_t at = 1;
  TypeTree stored(kMemTypeTree);
  TypeTree own(kMemTypeTree);
  {
    TypeTreeGenerator generator(own, 0);
    generator.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(generator, nullptr, klass, nullptr);
    generator.EndTransfer();
  }
  const TypeTree* tree = &own;
  if ((seed[0] & 0x20) != 0) {
    uint32_t treeSize = 0;
    std::memcpy(&treeSize, seed.data() + at, 4);
    at += 4;
    const uint8_t* cursor = seed.data() + at;
    if (!stored.Read(cursor, seed.data() + at + treeSize, 15, false)) return false;
    tree = &stored;
    at += treeSize;
  }
  std::vector<uint8_t> bytes(seed.begin() + static_cast<ptrdiff_t>(at), seed.end());
  bytes.reserve(bytes.size() + 1);
  uint8_t* block = bytes.data();
  MemoryCacherReadBlocks blocks(&block, static_cast<int32_t>(bytes.size()), bytes.size() + 1);
  bool failed = false;
  if (selector < 2) {
    size_t position = 0;
    const auto read = [&](auto& reader) {
      reader.GetCachedReader().InitRead(blocks, 0, bytes.size());
      TransferScriptFields(reader, instance, klass, nullptr);
      position = reader.GetCachedReader().End();
      failed = reader.DidFail();
    };
    if (selector == 0) {
      StreamedReader reader(0, kMemTempAlloc);
      read(reader);
    } else {
      SwappedStreamedReader reader(0, kMemTempAlloc);
      read(reader);
    }
    EXPECT_EQ(bytes.size(), position) << path;
  } else {
    TypeTreeMatchingReader reader;
    reader.Init(tree->Root(), 0, static_cast<int64_t>(bytes.size()), selector == 3 ? static_cast<uint32_t>(kTransferSwapEndianess) : 0u, kMemTempAlloc)
        .InitRead(blocks, 0, bytes.size());
    TypeConverter converter = nullptr;
    if (reader.BeginTransfer("Base", "MonoBehaviour", &converter, true) != kFieldNotStored) {
      reader.SetCurrentTypeName(ScriptingClassGetName(klass));
      TransferScriptFields(reader, instance, klass, nullptr);
      reader.EndTransfer();
    }
    reader.GetCachedReader().End();
    failed = reader.DidFail();
  }
  return !failed;
}

std::string Text(TravikString* s) {
  if (s == nullptr) return "(null)";
  return std::string(travik_string_chars(s), travik_string_chars(s) + travik_string_length(s));
}

// The button's and the toggle's stored fields as an independent Python writer stores them (the
// script-field fuzz target's seeds): read by the streamed and byte-swapped readers, by the matching reader
// under the classes' own layout and under the fields' former names. A new control holds other values, so
// a field the reader missed shows.
TEST_F(UISelectable, StoredButtonAndToggleFieldsReadUnderTheirNamesAndFormerNames) {
  TemporaryFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  const std::string command =
      std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir + "/Mono/selectable_field_writer.py '" + folder.Path() + "'";
  ASSERT_EQ(0, std::system(command.c_str()));
  for (const char* kind : {"Button", "Toggle"}) {
    for (const char* reader : {"streamed", "swapped", "matching", "stored", "former"}) {
      const std::string name = std::string("ui-") + (kind[0] == 'B' ? "button" : "toggle") + "-python-" + reader;
      SCOPED_TRACE(name);
      TravikClass* klass = Class("OrvexEngine.UI", kind);
      ScriptingObjectPtr instance = ScriptingObjectNew(klass);
      if (kind[0] == 'B')
        OrvexEngine_UI_Button_ctor(reinterpret_cast<OrvexEngine_UI_Button_o*>(instance), nullptr);
      else
        OrvexEngine_UI_Toggle_ctor(reinterpret_cast<OrvexEngine_UI_Toggle_o*>(instance), nullptr);
      auto* s = reinterpret_cast<Selectable*>(instance);
      ASSERT_TRUE(ReadSeed(folder.Path() + "/script_fields/" + name, instance, klass));
      EXPECT_EQ(kNavExplicit, s->m_Navigation.m_Mode);
      EXPECT_EQ(3, s->m_Transition);
      ExpectColor({0.5f, 0.25f, 0.125f, 1.0f}, s->m_Colors.m_NormalColor, "normal");
      ExpectColor({0.75f, 0.5f, 0.25f, 1.0f}, s->m_Colors.m_HighlightedColor, "highlighted");
      ExpectColor({0.25f, 0.125f, 0.0625f, 1.0f}, s->m_Colors.m_PressedColor, "pressed");
      ExpectColor({0.125f, 0.25f, 0.5f, 0.5f}, s->m_Colors.m_DisabledColor, "disabled");
      EXPECT_EQ(2.5f, s->m_Colors.m_ColorMultiplier);
      EXPECT_EQ(0.375f, s->m_Colors.m_FadeDuration);
      ASSERT_NE(nullptr, s->m_AnimationTriggers);
      EXPECT_EQ("Rest", Text(s->m_AnimationTriggers->m_NormalTrigger));
      EXPECT_EQ("Hover", Text(s->m_AnimationTriggers->m_HighlightedTrigger));
      EXPECT_EQ("Push", Text(s->m_AnimationTriggers->m_PressedTrigger));
      EXPECT_EQ("Off", Text(s->m_AnimationTriggers->m_DisabledTrigger));
      EXPECT_FALSE(s->m_Interactable);
      if (kind[0] == 'B') {
        EXPECT_NE(nullptr, reinterpret_cast<OrvexEngine_UI_Button_o*>(instance)->m_OnClick);
      } else {
        auto* t = reinterpret_cast<OrvexEngine_UI_Toggle_o*>(instance);
        EXPECT_TRUE(t->m_IsOn);
        EXPECT_EQ(0, t->toggleTransition);
        EXPECT_NE(nullptr, t->onValueChanged);
      }
    }
  }
}

}  // namespace ui_selectable_test
