// Controller play of the menus on the program's own managed code with SDL's virtual game controllers:
// the items' controller visuals and pulse, and the shortcuts that fire only while their panel is in front.
#include <SDL2/SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "Classes/iPhone_Sensors.h"
#include "MenuTestSupport.h"
#include "Platform/Host/GameControllers.h"
#include "Runtime/Settings/InputManager.h"

namespace {

using namespace menu_test;
using Colour = OrvexEngine_Color_t;
using Nav = Game_Shell_UiNavigation_o;

int gPressed = 0;
// The parameters are the ones a delegate call passes, the target and the method. Neither is used,
// so the delegate can be made without a target.
void CountPress(TravikObject*, const MethodInfo*) { ++gPressed; }

// Adds virtual controllers and an input manager to the menu world. A test plugs in a pad, runs a
// frame so that the engine notices it, and then makes the facade that the items and shortcuts ask.
class NavigationTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // These are assertions because the rest of a test means nothing if controllers cannot be
    // enabled or an old one is still counted.
    ASSERT_TRUE(HostGameControllers::Instance().Enable()) << SDL_GetError();
    ResetJoysticksForTesting();
    ASSERT_TRUE(NoControllers()) << "controllers of an earlier test are still there";
    m_Input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotInputManager, m_Input);
    for (int n = 1; n <= 4; ++n) {
      for (int a = 0; a < 2; ++a) {
        // Four controllers with two axes give eight names, from KitJoystick1X and KitJoystick1Y to
        // KitJoystick4X and KitJoystick4Y. X reads axis 0 and Y reads axis 1 of the joystick with
        // that number.
        InputAxis& axis = m_Input->GetAxes().emplace_back(std::string("KitJoystick") + std::to_string(n) + (a == 0 ? "X" : "Y"));
        axis.type = InputAxis::kJoystickAxis;
        axis.axis = a;
        axis.joyNum = n;
      }
    }
    TravikClass* kit = scripts.Class("Game.Match", "InputKit");
    // The static constructor runs first, so that it cannot run later and overwrite the two fields
    // reset below.
    travik::vm::Runtime::RunStaticConstructor(kit);
    auto* statics = static_cast<Game_Match_InputKit_StaticFields*>(kit->staticFields);
    statics->players = nullptr;
    statics->listenerCount = 0;
    gPressed = 0;
  }
  void TearDown() override {
    while (!m_Pads.empty()) Unplug();
    EXPECT_TRUE(NoControllers());
    // The player list is dropped while the scripts are still running, so the next test does not
    // start with this test's players.
    static_cast<Game_Match_InputKit_StaticFields*>(scripts.Class("Game.Match", "InputKit")->staticFields)->players = nullptr;
    PanelTest::TearDown();
    // The slot is emptied before the input manager is destroyed, so it is not left pointing at a
    // dead object. Both steps follow the base TearDown, which destroys the GameInput object that
    // may still use the manager.
    SetManagerInContext(kManagerSlotInputManager, nullptr);
    DestroySingleObject(m_Input);
  }
  static bool NoControllers() {
    // A removal is noticed when the joysticks are updated, so this polls up to 20 times and stops
    // as soon as the count is zero.
    for (int i = 0; i < 20 && OrvexGetJoystickCount() > 0; ++i) OrvexUpdateJoysticks();
    return OrvexGetJoystickCount() == 0;
  }
  SDL_Joystick* Plug() {
    // Zero initialisation leaves the descriptor's optional callbacks null. The button states are
    // set from the test through the opened joystick instead.
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Menu Pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(device, 0) << SDL_GetError();
    // Attaching gives a device index, while setting virtual buttons needs an opened joystick. The
    // handle is kept so that Unplug can close it.
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    m_Pads.push_back(joystick);
    return joystick;
  }
  void Unplug() {
    SDL_Joystick* joystick = m_Pads.back();
    // The instance number is read before the handle is closed. Device indices shift as controllers
    // come and go, so the device to detach is found again by this number.
    const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
    SDL_JoystickClose(joystick);
    for (int device = 0; device < SDL_NumJoysticks(); ++device)
      if (SDL_JoystickGetDeviceInstanceID(device) == instance) EXPECT_EQ(0, SDL_JoystickDetachVirtual(device)) << SDL_GetError();
    m_Pads.pop_back();
  }
  // One frame: the host reads the controllers, the engine its axes, the scripts run, the frame ends.
  template <class Game>
  void Frame(Game game) {
    // The order matters: a button set before the call is read here, reaches the input manager in
    // Update and is seen by the game step of the same frame. EndFrame comes last, after the
    // scripts have looked at the input.
    OrvexUpdateJoysticks();
    m_Input->Update();
    time.Step();
    game();
    m_Input->EndFrame();
  }
  Game_Match_GameInput_o* Facade() {
    // TearDown finds and destroys the facade by this object name.
    GameObject& object = scripts.Object("GameInput");
    auto* input = scripts.Attach<Game_Match_GameInput_o>(object, "Game.Match", "GameInput");
    object.Activate();
    return input;
  }
  // A navigable item with an image of its own, an image child and a glyph child, on a panel.
  Nav* MakeItem(Panel* panel, bool autoGraphics, bool autoObject, bool glyph) {
    GameObject& item = UiObject("Item", static_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(ObjectOf(panel)))));
    AddComponent(item, kClassIDCanvasRenderer, nullptr, nullptr);
    // The graphics are kept in members for the test to look at, so a second call replaces those of
    // the first item.
    own = AttachUi<OrvexEngine_UI_Graphic_o>(item, "OrvexEngine.UI", "Image");
    GameObject& child = UiObject("Child", &item);
    AddComponent(child, kClassIDCanvasRenderer, nullptr, nullptr);
    childGraphic = AttachUi<OrvexEngine_UI_Graphic_o>(child, "OrvexEngine.UI", "Image");
    child.Activate();
    if (glyph) {
      GameObject& g = UiObject("ControllerGlyph", &item);
      AddComponent(g, kClassIDCanvasRenderer, nullptr, nullptr);
      glyphGraphic = AttachUi<OrvexEngine_UI_Graphic_o>(g, "OrvexEngine.UI", "Image");
      g.Activate();
      glyphObject = &g;
    }
    Nav* nav = scripts.Attach<Nav>(item, "Game.Shell", "UiNavigation");
    // Both flags have to be set before the item is activated, because its lists of graphics and
    // objects are filled in by the time Activate returns.
    nav->AutoFindGraphics = autoGraphics;
    nav->AutoFindObject = autoObject;
    item.Activate();
    itemObject = &item;
    return nav;
  }
  static Colour ColourOf(OrvexEngine_UI_Graphic_o* graphic) { return OrvexEngine_UI_Graphic_get_color(graphic, nullptr); }
  // A list that was not made gives -1, which sets it apart from an empty one with 0. The element
  // type does not matter, since just the size field is read.
  static int Count(void* list) { return list == nullptr ? -1 : reinterpret_cast<System_Collections_Generic_List_1_System_Object_o*>(list)->_size; }

  InputManager* m_Input = nullptr;
  std::vector<SDL_Joystick*> m_Pads;
  OrvexEngine_UI_Graphic_o* own = nullptr;
  OrvexEngine_UI_Graphic_o* childGraphic = nullptr;
  OrvexEngine_UI_Graphic_o* glyphGraphic = nullptr;
  GameObject* glyphObject = nullptr;
  GameObject* itemObject = nullptr;
};

TEST_F(NavigationTest, WithAControllerAnItemShowsItsGlyphTintsOnlyItsOwnGraphicAndPulses) {
  Plug();
  // One empty frame lets the engine count the new pad before the facade is asked about it.
  Frame([] {});
  Game_Match_GameInput_o* input = Facade();
  ASSERT_TRUE(Game_Match_GameInput_IsControllerConnected(input, nullptr));
  Panel* panel = MakePanel("Screen");
  Game_Shell_PanelManager_OpenOnTop(manager, panel, false, nullptr);
  Nav* nav = MakeItem(panel, true, true, true);
  // The item, its child and its glyph all carry an image, yet one graphic is found: the item's
  // own.
  EXPECT_EQ(1, Count(nav->resolvedGraphics));
  EXPECT_EQ(1, Count(nav->resolvedObjects));
  EXPECT_TRUE(nav->ControllerMode);
  EXPECT_TRUE(glyphObject->IsSelfActive());
  // The highlight has no green while the normal colour has full green, so this channel tells which
  // of the two was applied.
  EXPECT_EQ(0.0f, ColourOf(own).g);
  EXPECT_EQ(1.0f, ColourOf(childGraphic).g);
  // The pulse: the highlight's red, green and blue with alpha 0.3 + (sin(6 t) + 1) / 2, times 0.3.
  for (int i = 0; i < 5; ++i) {
    Frame([&] { Game_Shell_UiNavigation_Update(nav, nullptr); });
    // Frame steps the clock before it runs the game step, so the time read here is the one that
    // Update used.
    const float t = OrvexEngine_Time_get_unscaledTime(nullptr, nullptr);
    const float alpha = (0.3f + (std::sin(t * 6.0f) + 1.0f) * 0.5f) * 0.3f;
    EXPECT_NEAR(alpha, ColourOf(own).a, 1e-5f);
    EXPECT_NEAR(alpha, ColourOf(glyphGraphic).a, 1e-5f);
    // The sine runs from -1 to 1, so the alpha runs from 0.3 * 0.3 = 0.09 to 1.3 * 0.3 = 0.39.
    EXPECT_GE(ColourOf(own).a, 0.09f - 1e-5f);
    EXPECT_LE(ColourOf(own).a, 0.39f + 1e-5f);
  }
  // Unplugged: the next refresh hides the glyph and applies the normal colour, but the pulse goes on.
  Unplug();
  // The removal has to pass through a frame before Refresh can see it.
  Frame([] {});
  Game_Shell_UiNavigation_Refresh(nav, nullptr);
  EXPECT_FALSE(glyphObject->IsSelfActive());
  EXPECT_EQ(1.0f, ColourOf(own).g);
  const float before = ColourOf(own).a;
  Frame([&] { Game_Shell_UiNavigation_Update(nav, nullptr); });
  EXPECT_NE(before, ColourOf(own).a);
  // Disabled (the panel hidden), the item leaves controller mode.
  Game_Shell_UiPanel_HideImmediate(panel, nullptr);
  EXPECT_FALSE(nav->ControllerMode);
}

TEST_F(NavigationTest, WithoutAControllerOrAGlyphChildTheItemKeepsItsNormalLook) {
  Facade();
  Panel* panel = MakePanel("Screen");
  Game_Shell_PanelManager_OpenOnTop(manager, panel, false, nullptr);
  Nav* nav = MakeItem(panel, false, true, false);
  // With the graphics search off the list exists but is empty. With no glyph child the object list
  // is not made at all.
  EXPECT_EQ(0, Count(nav->resolvedGraphics));
  EXPECT_EQ(-1, Count(nav->resolvedObjects));
  EXPECT_FALSE(nav->ControllerMode);
  // Outside controller mode, neither an update nor leaving the mode may touch the colour, so the
  // alpha stays at 1.
  Game_Shell_UiNavigation_Update(nav, nullptr);
  Game_Shell_UiNavigation_ExitControllerMode(nav, nullptr);
  EXPECT_EQ(1.0f, ColourOf(own).a);
}

TEST_F(NavigationTest, AShortcutFiresOnlyWhileItsPanelIsInFrontAndNotJustReturnedTo) {
  SDL_Joystick* pad = Plug();
  Frame([] {});
  Facade();
  GameObject& promoObject = scripts.Object("PromoManager");
  // The promotion manager is made by hand so that the test can switch IsShowing itself. TearDown
  // finds it by its object name.
  auto* promo = scripts.Attach<Game_Shell_PromoManager_o>(promoObject, "Game.Shell", "PromoManager");
  promoObject.Activate();
  Panel* screen = MakePanel("Screen");
  Panel* dialog = MakePanel("Dialog");
  GameObject* screenObject = static_cast<GameObject*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(ObjectOf(screen))));
  GameObject& holder = UiObject("Back", screenObject);
  auto* shortcut = scripts.Attach<Game_Shell_PanelShortcut_o>(holder, "Game.Shell", "PanelShortcut");
  shortcut->RequireSelected = false;
  shortcut->Actions = travik_array_new(scripts.Class("System", "String", "mscorlib"), 1);
  static_cast<TravikString**>(TravikArrayElements(shortcut->Actions))[0] = travik_string_new("Shoot");
  auto* pressed = reinterpret_cast<OrvexEngine_Events_OrvexEvent_o*>(travik_object_new(scripts.Class("OrvexEngine.Events", "OrvexEvent", "OrvexEngine")));
  OrvexEngine_Events_OrvexEvent_ctor(pressed, nullptr);
  auto* call = reinterpret_cast<System_Delegate_o*>(travik_object_new(scripts.Class("OrvexEngine.Events", "OrvexAction", "OrvexEngine")));
  // No constructor runs for this delegate. The function pointer is all it gets, which is enough
  // because CountPress ignores its target.
  call->methodPointer = reinterpret_cast<void*>(&CountPress);
  OrvexEngine_Events_OrvexEvent_AddListener(pressed, reinterpret_cast<OrvexEngine_Events_OrvexAction_o*>(call), nullptr);
  shortcut->OnPressed = pressed;
  holder.Activate();
  manager->InitialPanel = screen;
  StartManager();
  // No clip plays in the tests, so the end of the opening is reported by hand. This is what makes
  // the screen interactable.
  Game_Shell_UiPanel_OnOpenComplete(screen, nullptr);
  Game_Shell_PanelShortcut_Start(shortcut, nullptr);
  // One press takes two frames, one with the button down and one with it up. The release lets the
  // next call count as a new press.
  auto press = [&] {
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    Frame([&] { Game_Shell_PanelShortcut_Update(shortcut, nullptr); });
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 0);
    Frame([&] { Game_Shell_PanelShortcut_Update(shortcut, nullptr); });
  };
  press();
  EXPECT_EQ(1, gPressed);
  // Covered by a dialog: no.
  Game_Shell_PanelManager_PushAndOpen(manager, dialog, nullptr);
  press();
  EXPECT_EQ(1, gPressed);
  // Back in front, in the frame of the return: no; a frame later: yes.
  Game_Shell_PanelManager_GoBack(manager, nullptr);
  // Frame does not run the panel's LateUpdate, so the mark for having just returned is still set
  // during both frames of this press.
  press();
  EXPECT_EQ(1, gPressed);
  Game_Shell_UiPanel_LateUpdate(screen, nullptr);
  press();
  EXPECT_EQ(2, gPressed);
  // In front but with a promotion on screen: no.
  promo->IsShowing = true;
  press();
  EXPECT_EQ(2, gPressed);
  promo->IsShowing = false;
  // Without the front test a covered panel's shortcut fires, as long as its group is interactable.
  shortcut->RequireFront = false;
  shortcut->RequireInteractable = false;
  Game_Shell_PanelManager_PushAndOpen(manager, dialog, nullptr);
  // Covering the screen has just made its group non-interactable, so it is switched back on by
  // hand.
  OrvexEngine_CanvasGroup_set_interactable(screen->canvasGroup, true, nullptr);
  press();
  EXPECT_EQ(3, gPressed);
}

}  // namespace
