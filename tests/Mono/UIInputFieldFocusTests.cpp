// The input field in a canvas with an event system and a recording on-screen keyboard: the key table
// and its shortcut modifier per platform, queued key events with escape and return, the keyboard opened
// with the field's settings and its text synchronised through the field's filter, the keyboard closing,
// the caret blink, the drag auto-scroll, the caret object, and the caret and selection quads against a
// numpy model fed the text's own layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BridgeScripts.h"
#include "BuildPaths.h"
#include "OrvexEngine.UI.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/IMGUI/GUIScriptingClasses.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/IMGUI/InputEvent.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingObjects.h"
#include "Runtime/Objects/GameObjects/AddComponent.h"
#include "Runtime/Objects/GameObjects/DestroyObject.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform/RectTransform.h"
#include "Runtime/Settings/InputManager.h"
#include "Runtime/Settings/OnScreenKeyboard.h"
#include "Runtime/Settings/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/DefaultCanvasMaterial.h"
#include "ScriptComponentSupport.h"
#include "Text/DynamicFontFixture.h"
#include "TravikApi.h"
#include "vm/Class.h"
#include "vm/String.h"

using namespace bridge_test;

namespace ui_input_field_focus_test {

using Field = OrvexEngine_UI_InputField_o;
using Text = OrvexEngine_UI_Text_o;
using Vertex = OrvexEngine_UIVertex_t;
using Helper = OrvexEngine_UI_VertexHelper_o;

// The two results KeyPressed can give in the key table: editing goes on, or the key ends it.
constexpr int32_t kContinue = 0, kFinish = 1;
// Modifier bits are combined with |, so kControl | kShift is 3.
constexpr int32_t kShift = 1, kControl = 2, kAlt = 4, kCommand = 8;

// A null managed string comes back as an empty one, so comparisons with expected content treat
// null and "" alike. The units are copied, and the result does not depend on the managed string
// afterwards.
std::u16string Units(TravikString* s) {
  if (s == nullptr) return {};
  return std::u16string(travik_string_chars(s), travik_string_chars(s) + travik_string_length(s));
}
// The length is passed explicitly, so the managed string takes the units as they are and needs no
// terminator. The size must fit in an int32_t.
TravikString* Managed(const std::u16string& units) { return travik::vm::String::NewUtf16(units.data(), static_cast<int32_t>(units.size())); }
// Each unit is cut down to one char so that a failed comparison prints readable text. This is
// exact for the ASCII used in these tests; a unit such as 0x0161 would become 'a' (0x61) and could
// match by accident.
std::string Narrow(const std::u16string& units) { return std::string(units.begin(), units.end()); }
// A field whose content was not set yet may hold a null m_Text, which counts as length 0.
int32_t ContentLength(Field* f) { return f->m_Text != nullptr ? travik_string_length(f->m_Text) : 0; }

// What the platform keyboard was asked to do.
struct Opened {
  // The order of the members matters: create and the expected rows fill this struct by position,
  // as type, autocorrection, multiline, secure, text.
  int type;
  bool autocorrection, multiline, secure;
  std::string text;
};
// Works in both directions: the field's requests are recorded in opened and calls, while a test
// writes text, active, done and canceled to decide what the platform answers next. The defaults
// describe a keyboard that is open and that nobody has closed.
struct RecordingKeyboard {
  std::vector<Opened> opened;
  // Requests in the order they came: "show", "hide", "set " plus the text, "show input" and "hide
  // input". Creation is not listed here but in opened, so a test can clear one without losing the
  // other.
  std::vector<std::string> calls;
  std::string text;
  bool active = true, done = false, canceled = false;
};
// The platform callbacks capture nothing and reach the record through this pointer. It points at
// the fixture's member, so a test can assign a fresh RecordingKeyboard to m_Keyboard and the
// callbacks see the reset state without being installed again.
RecordingKeyboard* g_Keyboard = nullptr;

// Builds the callback table that SetUp installs. The callbacks dereference g_Keyboard when they
// are called, so it has to be set for as long as the table is installed.
OnScreenKeyboardPlatform RecordingPlatform() {
  OnScreenKeyboardPlatform platform;
  // The unnamed fifth flag and the last string are accepted to fit the signature but not recorded,
  // so no test here can check them.
  platform.create = [](int type, bool autocorrection, bool multiline, bool secure, bool, const char* text, const char*) {
    g_Keyboard->opened.push_back({type, autocorrection, multiline, secure, text});
    // The keyboard starts out holding the text it was opened with. If it stayed empty, the next
    // synchronisation would read "" and take it for the user having deleted the content.
    g_Keyboard->text = text;
  };
  platform.show = [] { g_Keyboard->calls.push_back("show"); };
  platform.hide = [] { g_Keyboard->calls.push_back("hide"); };
  platform.setText = [](const char* text) {
    // The call is logged and the text is replaced as well, so the following getText returns what
    // the field sent. After "12a3" is filtered, for example, the keyboard reads back "123".
    g_Keyboard->calls.push_back(std::string("set ") + text);
    g_Keyboard->text = text;
  };
  platform.getText = [] { return g_Keyboard->text; };
  platform.isActive = [] { return g_Keyboard->active; };
  platform.isDone = [] { return g_Keyboard->done; };
  platform.wasCanceled = [] { return g_Keyboard->canceled; };
  platform.setInputHidden = [](bool hidden) { g_Keyboard->calls.push_back(hidden ? "hide input" : "show input"); };
  return platform;
}

// Contents heard from the end-edit and value-changed events, in order. They are globals because
// the listeners are plain functions without an object to store into; SetUp empties them for each
// test.
std::vector<std::u16string> g_Ended, g_Changed;
// The signature is that of a compiled managed method: the delegate's target first, then the
// argument, then the method info. The target is ignored, since AddListener leaves it unset.
void HeardEnd(TravikObject*, TravikString* content, const MethodInfo*) { g_Ended.push_back(Units(content)); }
void HeardChange(TravikObject*, TravikString* content, const MethodInfo*) { g_Changed.push_back(Units(content)); }

// Fixes the screen at 800 by 600, the same size MakeField gives the canvas, so positions do not
// depend on the machine running the tests.
class Screen800 : public ScreenManager {
 public:
  int32_t GetWidth() const override { return 800; }
  int32_t GetHeight() const override { return 600; }
};

// A focused-or-not field of 201 x 31 units in the middle of an overlay canvas, its text a child of the
// same size in the fixture's DejaVu, and the current event system.
class UIInputFieldFocus : public text_test::DynamicFontTest {
 protected:
  void SetUp() override {
    DynamicFontTest::SetUp();
    g_Ended.clear();
    g_Changed.clear();
    // Set before the platform is installed, because the callbacks read it.
    g_Keyboard = &m_Keyboard;
    SetOnScreenKeyboardPlatform(RecordingPlatform());
    InitializeIMGUIModule(nullptr);
    GetGUIEventManager()->Clear();
    // A screen manager left over from elsewhere would be replaced silently, so the test stops here
    // instead. TearDown sets the pointer back to null, which keeps this true for the next test.
    ASSERT_EQ(GetScreenManagerPtr(), nullptr);
    SetScreenManager(new Screen800());
    m_Input = static_cast<InputManager*>(ProduceObject(kClassIDInputManager, 0, kMemBaseObject, CreationMode::Register));
    SetManagerInContext(kManagerSlotInputManager, m_Input);
    // The tests write to the system clipboard, so its content is kept here and put back in
    // TearDown.
    m_Clipboard = Units(OrvexEngine_GUIUtility_get_systemCopyBuffer(nullptr, nullptr));
  }
  // Takes things down roughly from the users to what they use: coroutines, then what the fields
  // hold, then the game objects, then the shared statics and managers, and the base fixture last.
  void TearDown() override {
    // Blink coroutines may still be running on focused fields and must not outlive the behaviours
    // they belong to.
    for (MonoBehaviour* b : m_Behaviours) StopAllCoroutines(*b);
    OrvexEngine_EventSystems_EventSystem_set_current(nullptr, nullptr, nullptr);
    // These are the keyboards Focus saw. The fields may have dropped their own reference by now,
    // as they do when editing ends, so the handles are the way back to them. A handle is freed
    // even when its target is gone.
    for (ScriptingGCHandle handle : m_Held) {
      if (auto* keyboard = reinterpret_cast<OrvexEngine_TouchScreenKeyboard_o*>(ScriptingGCHandleGetTarget(handle)))
        OrvexEngine_TouchScreenKeyboard_Destroy(keyboard, nullptr);
      ScriptingGCHandleFree(handle);
    }
    for (OrvexEngine_Event_o* e : m_Events) OrvexEngine_Event_Cleanup(e, nullptr);
    // The fields own events and text generators that the game objects' destruction below is not
    // relied on to release. This loop reads through the managed fields, so it runs while their
    // objects still exist.
    for (Field* f : m_Fields) {
      OrvexEngine_Event_Cleanup(f->m_ProcessingEvent, nullptr);
      // The generators are checked for null one by one: a field that was not rebuilt or measured
      // may have none.
      if (f->m_InputTextCache != nullptr) OrvexEngine_TextGenerator_Dispose(f->m_InputTextCache, nullptr);
      if (f->m_TextComponent != nullptr)
        for (OrvexEngine_TextGenerator_o* g : {f->m_TextComponent->m_TextCache, f->m_TextComponent->m_TextCacheForLayout})
          if (g != nullptr) OrvexEngine_TextGenerator_Dispose(g, nullptr);
      // The caret object is made by the field, not by Make, so it is missing from m_Objects and
      // has to be destroyed by name of its rect. Fields that were not focused have none, which
      // Alive covers.
      if (Alive(f->m_CaretRect)) DestroyObjectImmediate(&ScriptingObjectToNative<Component>(reinterpret_cast<ScriptingObjectPtr>(f->m_CaretRect))->GetGameObject(), true);
    }
    // Make appends parents before their children, so walking backwards destroys the text first,
    // then the field, the canvas and the event system. Going forwards would destroy a parent and
    // leave pointers to its children still to be visited.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObjectImmediate(*it, true);
    // The caret object's layout element made the engine a script for its class, which nothing else owns.
    if (MonoScript* script = FindMonoScriptForClass(Class("OrvexEngine.UI", "LayoutElement"))) DestroySingleObject(script);
    // Graphic keeps a shared mesh and a default material in static fields, which outlast the
    // objects of one test. Both are destroyed and the fields set to null, so the next test does
    // not pick up a wrapper whose native object is gone. The statics pointer itself may be null.
    auto* statics = static_cast<OrvexEngine_UI_Graphic_StaticFields*>(Class("OrvexEngine.UI", "Graphic")->staticFields);
    if (statics != nullptr) {
      if (statics->s_Mesh != nullptr) {
        if (Object* mesh = ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(statics->s_Mesh))) DestroySingleObject(mesh);
        statics->s_Mesh = nullptr;
      }
      if (statics->s_DefaultUI != nullptr) {
        if (Object* material = ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(statics->s_DefaultUI)))
          DestroySingleObject(material);
        statics->s_DefaultUI = nullptr;
        ForgetDefaultCanvasMaterial();
      }
    }
    OrvexEngine_GUIUtility_set_systemCopyBuffer(nullptr, Managed(m_Clipboard), nullptr);
    // The slot is emptied before the manager is destroyed, so the context does not hold a dangling
    // pointer in between.
    SetManagerInContext(kManagerSlotInputManager, nullptr);
    DestroySingleObject(m_Input);
    SetScreenManager(nullptr);
    GetGUIEventManager()->Clear();
    CleanupIMGUIModule(nullptr);
    CleanupGUIScriptingClasses();
    SetOnScreenKeyboardPlatform({});
    // The returned request is dropped on purpose: one left over from this test should not be found
    // by the next.
    TakeKeyboardShowRequest();
    // Cleared after the platform table has been removed, since an installed callback would
    // dereference it.
    g_Keyboard = nullptr;
    DynamicFontTest::TearDown();
  }

  // There are two ways to be dead: the managed reference is null, or the managed object still
  // exists but its native object was destroyed. A plain null check would miss the second.
  template <class T>
  static bool Alive(T* object) {
    return object != nullptr && ScriptingObjectToNativeOrNull<Object>(reinterpret_cast<ScriptingObjectPtr>(object)) != nullptr;
  }
  // Creates the object with a RectTransform and at most one more component, registers it for
  // TearDown and leaves activation to MakeField. A null component ends the component list early.
  GameObject& Make(const char* name, GameObject* parent, float width, float height, const char* component = nullptr) {
    GameObject* g = CreateGameObjectWithHideFlags(name, false, 0, "RectTransform", component, nullptr);
    // The object is attached without keeping its world placement, so the size set next is relative
    // to the parent.
    if (parent != nullptr) g->GetTransform()->SetParent(parent->GetTransform(), false);
    static_cast<RectTransform*>(g->GetTransform())->SetSizeDelta(Vector2f(width, height));
    m_Objects.push_back(g);
    return *g;
  }
  // The cast to T is unchecked, so space and name must name the class that T describes. The
  // behaviour is also registered, so that TearDown can stop its coroutines.
  template <class T>
  T* Add(GameObject& g, const char* space, const char* name) {
    MonoBehaviour& b = world.Attach(g, world.Script(space, name));
    m_Behaviours.push_back(&b);
    return reinterpret_cast<T*>(b.GetInstance());
  }
  static OrvexEngine_GameObject_o* W(GameObject& g) { return static_cast<OrvexEngine_GameObject_o*>(GetScriptingWrapperForObject(&g)); }
  // Subscribes a native function to a managed event that carries a string. The delegate's class is
  // the string instance of the generic action, while the call goes through the code shared by
  // reference types, which is why both arguments are cast to the System.Object form.
  static void AddListener(TravikObject* event, void* function) {
    const TravikType* stringType = travik_class_get_type(Class("System", "String"));
    TravikClass* actionClass = travik::vm::Class::GetGenericInstance(Class("OrvexEngine.Events", "OrvexAction`1"), &stringType, 1);
    auto* d = reinterpret_cast<System_Delegate_o*>(travik_object_new(actionClass));
    // The delegate's constructor is skipped and just the method pointer is filled in; the target
    // stays null from the allocation.
    d->methodPointer = function;
    OrvexEngine_Events_OrvexEvent_1_AddListener_System_Object(reinterpret_cast<OrvexEngine_Events_OrvexEvent_1_System_Object_o*>(event),
                                                             reinterpret_cast<OrvexEngine_Events_OrvexAction_1_System_Object_o*>(d), nullptr);
  }

  // The scene: an event system, and a field in a canvas with its text, set up by configure before anything
  // is enabled.
  template <class Configure>
  Field* MakeField(Configure configure) {
    // The order of creation counts: m_Objects becomes event system, canvas, field, text, and both
    // the activation below and TearDown walk it backwards.
    GameObject& events = Make("event system", nullptr, 10, 10);
    Add<OrvexEngine_EventSystems_EventSystem_o>(events, "OrvexEngine.EventSystems", "EventSystem");
    GameObject& canvas = Make("canvas", nullptr, 800, 600, "Canvas");
    canvas.QueryComponent<Canvas>()->m_RenderMode = 0;
    // Refers to the field made last. Focus selects this object, so a test with several fields can
    // focus the newest one but not an earlier one.
    m_FieldObject = &Make("field", &canvas, 201, 31);
    Field* f = Add<Field>(*m_FieldObject, "OrvexEngine.UI", "InputField");
    GameObject& textObject = Make("text", m_FieldObject, 201, 31, "CanvasRenderer");
    Text* text = Add<Text>(textObject, "OrvexEngine.UI", "Text");
    // The font and the text component are set on the inactive objects, so they are in place when
    // the components are first enabled.
    text->m_FontData->m_Font = reinterpret_cast<OrvexEngine_Font_o*>(GetScriptingWrapperForObject(font));
    f->m_TextComponent = text;
    m_Fields.push_back(f);
    configure(f);
    // Activates children before parents, so the whole scene comes alive with its references
    // complete. When a test calls MakeField again for its next row, the objects of the earlier
    // rows are walked again too.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) (*it)->Activate();
    // With a factor of 1, one canvas unit is one screen pixel, which lets tests offset a screen
    // point by 10 and expect 10 local units.
    canvas.QueryComponent<Canvas>()->SetScaleFactor(1.0f);
    // The listeners are added last, so nothing raised while the scene is configured and enabled is
    // recorded.
    AddListener(reinterpret_cast<TravikObject*>(f->m_OnEndEdit), reinterpret_cast<void*>(&HeardEnd));
    AddListener(reinterpret_cast<TravikObject*>(f->m_OnValueChanged), reinterpret_cast<void*>(&HeardChange));
    return f;
  }
  Field* MakeField() {
    return MakeField([](Field*) {});
  }

  // One frame in a fixed order: the clock moves, the time manager reads it, the scripts run with
  // their late updates, and then the canvases rebuild. Rebuilding last means that a caret or text
  // changed by this frame's scripts is already in the meshes when the call returns.
  void Frame(double seconds = 0.02) {
    text_test::gNow += seconds;
    time.Update();
    world.RunFrame(seconds);
    OrvexEngine_Canvas_ForceUpdateCanvases(nullptr, nullptr);
  }
  // Selects the field through the event system and lets the next late update take the focus.
  void Focus(Field* f) {
    // Must be given the field of the last MakeField call, since the object selected is
    // m_FieldObject.
    OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr), W(*m_FieldObject),
                                                                      nullptr);
    Frame();
    // ASSERT_TRUE returns from this helper alone; the calling test carries on with the failure
    // recorded.
    ASSERT_TRUE(f->m_AllowInput);
    // The handle is taken now because the field sets m_Keyboard to null when editing ends, and
    // TearDown still has to destroy that keyboard.
    if (f->m_Keyboard != nullptr) m_Held.push_back(ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(f->m_Keyboard)));
  }

  // Builds a managed key-down event to pass straight to KeyPressed, bypassing the queue. It is
  // registered so that TearDown cleans it up.
  OrvexEngine_Event_o* KeyEvent(int32_t keyCode, int32_t modifiers, char16_t character) {
    auto* e = reinterpret_cast<OrvexEngine_Event_o*>(travik_object_new(Class("OrvexEngine", "Event")));
    OrvexEngine_Event_ctor(e, nullptr);
    m_Events.push_back(e);
    OrvexEngine_Event_set_type(e, kInputEventKeyDown, nullptr);
    OrvexEngine_Event_set_keyCode(e, keyCode, nullptr);
    OrvexEngine_Event_set_modifiers(e, modifiers, nullptr);
    OrvexEngine_Event_set_character(e, character, nullptr);
    return e;
  }
  // Puts a native key-down event in the queue, from which a focused field pops it in
  // OnUpdateSelected. KeyEvent above is the way round the queue.
  static void QueueKey(uint16_t keyCode, int32_t modifiers = 0, uint16_t character = 0) {
    InputEvent event(0);
    event.type = kInputEventKeyDown;
    event.keyCode = keyCode;
    event.modifiers = modifiers;
    event.character = character;
    GetGUIEventManager()->QueueEvent(event);
  }
  // Calls the field's handler directly instead of running a frame, so the queue is processed once
  // and no late update or keyboard synchronisation mixes in.
  void UpdateSelected(Field* f) {
    auto* data = reinterpret_cast<OrvexEngine_EventSystems_BaseEventData_o*>(travik_object_new(Class("OrvexEngine.EventSystems", "BaseEventData")));
    OrvexEngine_EventSystems_BaseEventData_ctor(data, OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr), nullptr);
    OrvexEngine_UI_InputField_OnUpdateSelected(f, data, nullptr);
  }

  // The assemblies the scripts and classes are looked up in.
  ScriptWorld world{{"OrvexEngine.dll", "OrvexEngine.UI.dll", "BridgeEngine.dll", "BridgeScripts.dll"}};
  RecordingKeyboard m_Keyboard;
  InputManager* m_Input = nullptr;
  std::u16string m_Clipboard;
  GameObject* m_FieldObject = nullptr;
  std::vector<GameObject*> m_Objects;
  std::vector<MonoBehaviour*> m_Behaviours;
  std::vector<Field*> m_Fields;
  std::vector<OrvexEngine_Event_o*> m_Events;
  std::vector<ScriptingGCHandle> m_Held;
};

// Command on the desktop platforms whose custom it is, control everywhere else.
TEST_F(UIInputFieldFocus, TheShortcutModifierFollowsThePlatform) {
  const std::pair<int32_t, int32_t> rows[] = {{0, kCommand}, {1, kCommand}, {3, kCommand}, {2, kControl}, {7, kControl},
                                              {8, kControl}, {11, kControl}, {31, kControl}};
  // The platform is passed as an argument, so every row can be checked on whichever machine runs
  // the test.
  for (const auto& [platform, bit] : rows) EXPECT_EQ(bit, OrvexEngine_UI_InputField_ShortcutModifier(nullptr, platform, nullptr)) << platform;
  ASSERT_EQ(kControl, OrvexEngine_UI_InputField_ShortcutModifier(nullptr, OrvexEngine_Application_get_platform(nullptr, nullptr), nullptr))
      << "the rows below use control as this platform's shortcut";
}

// Each key on a field holding "ab cd" with the anchor and focus given: the result, the content, both
// positions, the clipboard and the value-changed events. Typed characters arrive through the on-screen
// keyboard on this platform, so a key that is not in the table changes nothing.
TEST_F(UIInputFieldFocus, TheKeyTableDrivesTheEditingOperations) {
  // One row is a starting state, a key and the full state expected afterwards. line is the field's
  // line type, and changes is the number of value-changed events.
  struct Row {
    const char* what;
    int32_t line, anchor, focus, key, modifiers;
    char16_t character;
    int32_t result;
    const char16_t* content;
    int32_t wantAnchor, wantFocus;
    // The clipboard is emptied before each key, so u"" here means that nothing was copied.
    const char16_t* clipboard;
    int32_t changes;
  };
  // Positions count the gaps in "ab cd": 3 lies before 'c' and 5 at the end. Deleting the
  // selection 1 to 4 removes "b c" and leaves "ad". Control with right goes from 0 to 3, the start
  // of the next word and not the end of "ab" at 2. Control with a puts the anchor at 5 and the
  // focus at 0, so the selection runs backwards.
  const Row rows[] = {
      {"backspace", 0, 5, 5, 8, 0, 0, kContinue, u"ab c", 4, 4, u"", 1},
      {"backspace at the start", 0, 0, 0, 8, 0, 0, kContinue, u"ab cd", 0, 0, u"", 0},
      {"delete", 0, 0, 0, 127, 0, 0, kContinue, u"b cd", 0, 0, u"", 1},
      {"delete a selection", 0, 1, 4, 127, 0, 0, kContinue, u"ad", 1, 1, u"", 1},
      {"home", 0, 3, 3, 278, 0, 0, kContinue, u"ab cd", 0, 0, u"", 0},
      {"shift home", 0, 3, 3, 278, kShift, 0, kContinue, u"ab cd", 3, 0, u"", 0},
      {"end", 0, 1, 1, 279, 0, 0, kContinue, u"ab cd", 5, 5, u"", 0},
      {"shift end", 0, 1, 1, 279, kShift, 0, kContinue, u"ab cd", 1, 5, u"", 0},
      {"left", 0, 3, 3, 276, 0, 0, kContinue, u"ab cd", 2, 2, u"", 0},
      {"shift left", 0, 3, 3, 276, kShift, 0, kContinue, u"ab cd", 3, 2, u"", 0},
      {"control left jumps a word", 0, 5, 5, 276, kControl, 0, kContinue, u"ab cd", 3, 3, u"", 0},
      {"command left moves one on this platform", 0, 5, 5, 276, kCommand, 0, kContinue, u"ab cd", 4, 4, u"", 0},
      {"right", 0, 1, 1, 275, 0, 0, kContinue, u"ab cd", 2, 2, u"", 0},
      {"control shift right", 0, 0, 0, 275, kControl | kShift, 0, kContinue, u"ab cd", 0, 3, u"", 0},
      {"up on one line", 0, 4, 4, 273, 0, 0, kContinue, u"ab cd", 0, 0, u"", 0},
      {"down on one line", 0, 1, 1, 274, 0, 0, kContinue, u"ab cd", 5, 5, u"", 0},
      {"shift down", 0, 1, 1, 274, kShift, 0, kContinue, u"ab cd", 1, 5, u"", 0},
      {"control a", 0, 2, 2, 97, kControl, u'a', kContinue, u"ab cd", 5, 0, u"", 0},
      {"command a is typed here", 0, 2, 2, 97, kCommand, u'a', kContinue, u"ab cd", 2, 2, u"", 0},
      {"control shift a is typed", 0, 2, 2, 97, kControl | kShift, u'A', kContinue, u"ab cd", 2, 2, u"", 0},
      {"control alt a is typed", 0, 2, 2, 97, kControl | kAlt, u'a', kContinue, u"ab cd", 2, 2, u"", 0},
      {"control c", 0, 0, 2, 99, kControl, u'c', kContinue, u"ab cd", 0, 2, u"ab", 0},
      {"control x", 0, 3, 5, 120, kControl, u'x', kContinue, u"ab ", 3, 3, u"cd", 1},
      {"control v leaves pasting to the keyboard", 0, 0, 0, 118, kControl, u'v', kContinue, u"ab cd", 0, 0, u"", 0},
      {"return", 0, 1, 1, 13, 0, u'\r', kFinish, u"ab cd", 1, 1, u"", 0},
      {"keypad enter", 0, 1, 1, 271, 0, u'\r', kFinish, u"ab cd", 1, 1, u"", 0},
      {"return in a submitting multi-line field", 1, 1, 1, 13, 0, u'\r', kFinish, u"ab cd", 1, 1, u"", 0},
      {"return in a newline field is typed", 2, 1, 1, 13, 0, u'\r', kContinue, u"ab cd", 1, 1, u"", 0},
      {"escape", 0, 1, 1, 27, 0, 0, kFinish, u"ab cd", 1, 1, u"", 0},
      {"a letter", 0, 1, 1, 106, 0, u'j', kContinue, u"ab cd", 1, 1, u"", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new field for each row, so no selection, line type or cancel flag carries over. The
    // earlier fields stay in the scene until TearDown.
    Field* f = MakeField();
    OrvexEngine_UI_InputField_set_lineType(f, r.line, nullptr);
    // The text comes before the two positions, since those refer to places in it.
    OrvexEngine_UI_InputField_set_text(f, Managed(u"ab cd"), nullptr);
    OrvexEngine_UI_InputField_set_selectionAnchorPosition(f, r.anchor, nullptr);
    OrvexEngine_UI_InputField_set_selectionFocusPosition(f, r.focus, nullptr);
    OrvexEngine_GUIUtility_set_systemCopyBuffer(nullptr, Managed(u""), nullptr);
    // Drops the events raised by setting the text above, so the count covers the key alone.
    g_Changed.clear();
    // The field is not focused here: KeyPressed works on the content and the positions by itself.
    EXPECT_EQ(r.result, OrvexEngine_UI_InputField_KeyPressed(f, KeyEvent(r.key, r.modifiers, r.character), nullptr));
    EXPECT_EQ(Narrow(r.content), Narrow(Units(f->m_Text)));
    // m_CaretPosition holds the anchor of the selection and m_CaretSelectPosition its moving end.
    // They are equal when nothing is selected.
    EXPECT_EQ(r.wantAnchor, f->m_CaretPosition);
    EXPECT_EQ(r.wantFocus, f->m_CaretSelectPosition);
    EXPECT_EQ(Narrow(r.clipboard), Narrow(Units(OrvexEngine_GUIUtility_get_systemCopyBuffer(nullptr, nullptr))));
    EXPECT_EQ(static_cast<size_t>(r.changes), g_Changed.size());
    // Escape is the one key in the table that marks the edit as cancelled; both return keys finish
    // without doing so.
    EXPECT_EQ(r.key == 27, OrvexEngine_UI_InputField_get_wasCanceled(f, nullptr));
  }
}

// A password field copies nothing it holds.
TEST_F(UIInputFieldFocus, CopyingFromAPasswordFieldCopiesAnEmptyString) {
  Field* f = MakeField();
  OrvexEngine_UI_InputField_set_contentType(f, 7, nullptr);
  OrvexEngine_UI_InputField_set_text(f, Managed(u"secret"), nullptr);
  OrvexEngine_UI_InputField_SelectAll(f, nullptr);
  // A known content goes in first, so the test can tell a copy of the empty string from a copy
  // that did not happen: the latter would leave "before".
  OrvexEngine_GUIUtility_set_systemCopyBuffer(nullptr, Managed(u"before"), nullptr);
  OrvexEngine_UI_InputField_KeyPressed(f, KeyEvent(99, kControl, u'c'), nullptr);
  EXPECT_EQ("", Narrow(Units(OrvexEngine_GUIUtility_get_systemCopyBuffer(nullptr, nullptr))));
}

// Queued key events reach the focused field: escape restores the content editing began with and still
// raises the end of editing with it; return ends with the current content; an unfocused field leaves
// the queue alone.
TEST_F(UIInputFieldFocus, QueuedKeysEndEditingAndEscapeRestoresTheContent) {
  struct Row {
    uint16_t key;
    const char16_t* content;
    bool canceled;
  };
  const Row rows[] = {{27, u"before", true}, {13, u"after", false}, {271, u"after", false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.key);
    g_Ended.clear();
    // The content is written directly before the field is enabled, so it is what the field has
    // when editing begins.
    Field* f = MakeField([](Field* field) { field->m_Text = Managed(u"before"); });
    QueueKey(8);
    UpdateSelected(f);
    EXPECT_EQ(1u, GetGUIEventManager()->GetEventCount()) << "an unfocused field pops nothing";
    // The key left by the unfocused check must go, or the field would pop it after taking the
    // focus and delete a character.
    GetGUIEventManager()->Clear();
    Focus(f);
    // The recorder is not reset between rows, so the latest opening is the last entry and not the
    // first.
    EXPECT_EQ("before", m_Keyboard.opened.back().text);
    // Set after the focus, so "after" is the edited content while "before" remains the one escape
    // goes back to.
    OrvexEngine_UI_InputField_set_text(f, Managed(u"after"), nullptr);
    QueueKey(r.key);
    // A second key behind the finishing one shows that the field stops popping at once. If it went
    // on, the queue would be empty below.
    QueueKey(8);
    UpdateSelected(f);
    EXPECT_FALSE(f->m_AllowInput);
    EXPECT_EQ(r.canceled, OrvexEngine_UI_InputField_get_wasCanceled(f, nullptr));
    EXPECT_EQ(Narrow(r.content), Narrow(Units(f->m_Text)));
    // Exactly one end is expected. The assertion also guards the access to g_Ended[0].
    ASSERT_EQ(1u, g_Ended.size());
    EXPECT_EQ(Narrow(r.content), Narrow(g_Ended[0]));
    EXPECT_EQ(1u, GetGUIEventManager()->GetEventCount()) << "the key after the finishing one stays queued";
    EXPECT_EQ(0, f->m_CaretPosition);
    EXPECT_EQ(nullptr, f->m_Keyboard);
    EXPECT_EQ("hide", m_Keyboard.calls.back());
    GetGUIEventManager()->Clear();
  }
}

// The keyboard opens in the next late update with the content, the field's keyboard type, the
// multi-line flag and secure entry for passwords; the caret goes to the end.
TEST_F(UIInputFieldFocus, TheKeyboardOpensWithTheFieldsSettings) {
  struct Row {
    int32_t content, line;
    Opened want;
  };
  // The wanted values are type, autocorrection, multiline, secure and text. Types 2 and 8 accept
  // digits, so "12ab" is already cut to "12" when the text is set and the keyboard opens with
  // that. Line types 1 and 2 both ask for a multi-line keyboard.
  const Row rows[] = {{0, 0, {0, false, false, false, "12ab"}}, {1, 0, {0, true, false, false, "12ab"}}, {2, 0, {4, false, false, false, "12"}},
                      {6, 0, {7, false, false, false, "12ab"}}, {7, 0, {0, false, false, true, "12ab"}}, {8, 0, {4, false, false, true, "12"}},
                      {1, 2, {0, true, true, false, "12ab"}},  {0, 1, {0, false, true, false, "12ab"}}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.content << " " << r.line);
    // Resets the recorder in place, so the count of one opening below belongs to this row.
    m_Keyboard = RecordingKeyboard{};
    Field* f = MakeField();
    // The content type has to be set before the text, because the text is filtered on its way in.
    OrvexEngine_UI_InputField_set_contentType(f, r.content, nullptr);
    OrvexEngine_UI_InputField_set_lineType(f, r.line, nullptr);
    OrvexEngine_UI_InputField_set_text(f, Managed(u"12ab"), nullptr);
    // The caret starts at 0, so finding it at the end later proves that taking the focus moved it.
    OrvexEngine_UI_InputField_set_caretPosition(f, 0, nullptr);
    OrvexEngine_EventSystems_EventSystem_SetSelectedGameObject_Cached(OrvexEngine_EventSystems_EventSystem_get_current(nullptr, nullptr), W(*m_FieldObject),
                                                                      nullptr);
    EXPECT_TRUE(m_Keyboard.opened.empty()) << "the focus waits for the late update";
    EXPECT_FALSE(f->m_AllowInput);
    // Selects the object a second time and then runs the frame. The size check that follows also
    // shows that selecting twice opens one keyboard.
    Focus(f);
    ASSERT_EQ(1u, m_Keyboard.opened.size());
    const Opened& o = m_Keyboard.opened[0];
    EXPECT_EQ(r.want.type, o.type);
    EXPECT_EQ(r.want.autocorrection, o.autocorrection);
    EXPECT_EQ(r.want.multiline, o.multiline);
    EXPECT_EQ(r.want.secure, o.secure);
    EXPECT_EQ(r.want.text, o.text);
    EXPECT_EQ(ContentLength(f), f->m_CaretPosition);
    EXPECT_EQ(ContentLength(f), f->m_CaretSelectPosition);
    // Searched for anywhere in the list, as its place among the other calls is not part of what is
    // tested.
    EXPECT_NE(m_Keyboard.calls.end(), std::find(m_Keyboard.calls.begin(), m_Keyboard.calls.end(), "show input"))
        << "the field draws its own text unless told to hide it";
  }
}
// The keyboard's text comes in through the field's filter and limit; the keyboard gets the filtered
// content back; a line feed in a submitting multi-line field ends editing with what came before it.
TEST_F(UIInputFieldFocus, TheKeyboardsTextPassesTheFieldsFilterOnSync) {
  // limit is the character limit, with 0 meaning none. setBack says whether the keyboard is sent
  // the field's content, and focused whether editing goes on.
  struct Row {
    const char* what;
    int32_t content, line, limit;
    const char* typed;
    const char16_t* want;
    bool setBack, focused;
  };
  // The filter works on one character after another: "12a3" loses its 'a' and gives "123", and in
  // "john o'neil" a letter after a space is raised but not the one after the apostrophe. For
  // "ab\ncd" the line feed ends the edit, so "cd" does not arrive.
  const Row rows[] = {
      {"integer", 2, 0, 0, "12a3", u"123", true, true},
      {"name", 5, 0, 0, "john o'neil", u"John O'neil", true, true},
      {"limit", 0, 0, 3, "abcdef", u"abc", true, true},
      {"carriage returns become line feeds", 0, 2, 0, "a\rb", u"a\nb", true, true},
      {"unchanged", 0, 0, 0, "plain", u"plain", false, true},
      {"a line feed submits", 0, 1, 0, "ab\ncd", u"ab", true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    m_Keyboard = RecordingKeyboard{};
    g_Ended.clear();
    Field* f = MakeField();
    OrvexEngine_UI_InputField_set_contentType(f, r.content, nullptr);
    OrvexEngine_UI_InputField_set_lineType(f, r.line, nullptr);
    OrvexEngine_UI_InputField_set_characterLimit(f, r.limit, nullptr);
    Focus(f);
    // Opening the keyboard has already logged calls. They are cleared so that the front entry,
    // checked below, is the first one the synchronisation makes.
    m_Keyboard.calls.clear();
    g_Changed.clear();
    g_Ended.clear();
    // Written straight into the recorder, as a user's typing would be: no setText is logged, and
    // the field finds the new text when it polls in the next frame.
    m_Keyboard.text = r.typed;
    Frame();
    EXPECT_EQ(Narrow(r.want), Narrow(Units(f->m_Text)));
    // The list may be empty, as for the unchanged row, where the keyboard already holds what the
    // field took.
    const bool setBack = !m_Keyboard.calls.empty() && m_Keyboard.calls.front() == "set " + Narrow(r.want);
    EXPECT_EQ(r.setBack, setBack);
    EXPECT_EQ(r.focused, f->m_AllowInput);
    if (r.focused) {
      // Comparing whole vectors checks the number of events too: one change carrying the filtered
      // text, not one for each character.
      EXPECT_EQ(std::vector<std::u16string>{r.want}, g_Changed);
      EXPECT_EQ(ContentLength(f), f->m_CaretPosition);
      EXPECT_TRUE(g_Ended.empty());
    } else {
      EXPECT_EQ(std::vector<std::u16string>{r.want}, g_Ended);
    }
  }
}

// The keyboard closing ends editing: done keeps what was typed, a cancel restores the content editing
// began with, and a keyboard gone inactive hands over its text first.
TEST_F(UIInputFieldFocus, TheKeyboardClosingEndsEditing) {
  struct Row {
    const char* what;
    bool active, done, canceled;
    const char16_t* want;
  };
  // canceled outweighs both other flags: with done set or the keyboard inactive, the content goes
  // back to "start". The "hidden" row has done false and still yields "typed".
  const Row rows[] = {{"done", true, true, false, u"typed"},
                      {"cancelled", true, true, true, u"start"},
                      {"hidden", false, false, false, u"typed"},
                      {"hidden by a cancel", false, false, true, u"start"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    m_Keyboard = RecordingKeyboard{};
    g_Ended.clear();
    Field* f = MakeField([](Field* field) { field->m_Text = Managed(u"start"); });
    Focus(f);
    // Clears whatever was raised up to the focus, so the single end checked below comes from the
    // closing.
    g_Ended.clear();
    // The text and the flags change before the same frame, so the field meets the new text and the
    // closed keyboard together and has to take the text before it ends editing.
    m_Keyboard.text = "typed";
    m_Keyboard.active = r.active;
    m_Keyboard.done = r.done;
    m_Keyboard.canceled = r.canceled;
    Frame();
    EXPECT_FALSE(f->m_AllowInput);
    EXPECT_EQ(Narrow(r.want), Narrow(Units(f->m_Text)));
    EXPECT_EQ(std::vector<std::u16string>{r.want}, g_Ended);
    EXPECT_EQ(r.canceled, OrvexEngine_UI_InputField_get_wasCanceled(f, nullptr));
    EXPECT_EQ(nullptr, f->m_Keyboard);
  }
}

// A read-only field gives the keyboard its content back instead of taking the keyboard's.
TEST_F(UIInputFieldFocus, AReadOnlyFieldKeepsItsContentAgainstTheKeyboard) {
  Field* f = MakeField([](Field* field) { field->m_Text = Managed(u"fixed"); });
  OrvexEngine_UI_InputField_set_readOnly(f, true, nullptr);
  Focus(f);
  // Removes the calls made while opening, so the comparison below can require the full list: one
  // "set fixed" and nothing else, not even a "hide".
  m_Keyboard.calls.clear();
  m_Keyboard.text = "changed";
  Frame();
  EXPECT_EQ("fixed", Narrow(Units(f->m_Text)));
  EXPECT_EQ(std::vector<std::string>{"set fixed"}, m_Keyboard.calls);
  EXPECT_TRUE(f->m_AllowInput);
}

// Visible in the first half of each period from the moment the caret was shown; a rate of 0 keeps it
// shown without a running blink.
TEST_F(UIInputFieldFocus, TheCaretBlinksAtItsRate) {
  Field* f = MakeField();
  Focus(f);
  ASSERT_NE(nullptr, f->m_BlinkCoroutine);
  // The phase is measured from the field's own start time, not from the frame that focused it, so
  // the test needs no guess about when in that frame the caret was shown.
  const double start = f->m_BlinkStartTime;
  // The field's rate is not set in this test, so 0.85 is what a new field uses. The period is
  // about 1.176 s, with the caret shown for the first 0.588 s of it.
  const double period = 1.0 / 0.85;
  int flips = 0;
  bool last = f->m_CaretVisible;
  // 150 frames of 0.03 s cover 4.5 s, nearly four periods.
  for (int i = 0; i < 150; ++i) {
    Frame(0.03);
    const double now = OrvexEngine_Time_get_unscaledTime(nullptr, nullptr);
    const double phase = std::fmod(now - start, period);
    // Frames landing within a rounding step of a phase boundary may go either way.
    if (std::fabs(phase - period / 2) > 1e-4 && phase > 1e-4 && period - phase > 1e-4) {
      EXPECT_EQ(phase < period / 2, f->m_CaretVisible) << "at " << now;
    }
    // Counts changes of visibility between frames. Without it, the skipped boundary frames aside,
    // nothing would say outright that the caret really alternates.
    flips += f->m_CaretVisible != last;
    last = f->m_CaretVisible;
  }
  // Half periods end at 0.588, 1.176, 1.765, 2.353, 2.941, 3.529 and 4.118 s, which makes seven
  // changes in 4.5 s. Asking for six leaves room for one at the edge.
  EXPECT_GE(flips, 6) << "4.5 s at 0.85 blinks a second";
  OrvexEngine_UI_InputField_set_caretBlinkRate(f, 0.0f, nullptr);
  // The running coroutine has to be resumed once to notice the rate of 0 and stop.
  Frame(0.03);
  EXPECT_EQ(nullptr, f->m_BlinkCoroutine) << "the blink ends itself";
  // 60 frames make 1.8 s, longer than an old period, so a blink still running would hide the caret
  // at least once.
  for (int i = 0; i < 60; ++i) {
    Frame(0.03);
    ASSERT_TRUE(f->m_CaretVisible) << "at " << text_test::gNow;
  }
  OrvexEngine_UI_InputField_set_caretBlinkRate(f, 2.0f, nullptr);
  // No frame is run in between: setting the rate on a focused field starts the coroutine at once.
  EXPECT_NE(nullptr, f->m_BlinkCoroutine) << "a new rate on a focused field blinks again";
}

// One auto-scroll step moves the selection's focus towards the pointer outside the text and waits 0.05 s,
// or 0.1 s on a multi-line field; a drag ended or back inside ends the scroll.
TEST_F(UIInputFieldFocus, TheDragAutoScrollStepsTowardsThePointer) {
  struct Row {
    const char* what;
    int32_t line;
    float x, y;
    int32_t wantFocus;
    float wait;
  };
  // Screen points from the text's middle: an overlay canvas's world is its screen.
  const Row rows[] = {{"left", 0, -150, 0, 2, 0.05f}, {"right", 0, 150, 0, 4, 0.05f}, {"above, one line", 0, 0, 100, 3, 0.05f},
                      {"above", 2, 0, 100, 0, 0.1f},  {"below", 2, 0, -100, 5, 0.1f}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Field* f = MakeField();
    OrvexEngine_UI_InputField_set_lineType(f, r.line, nullptr);
    OrvexEngine_UI_InputField_set_text(f, Managed(u"ab\ncd"), nullptr);
    // Puts the anchor and the focus both at 3, so a move of the focus shows against the anchor.
    OrvexEngine_UI_InputField_set_caretPosition(f, 3, nullptr);
    auto* data = reinterpret_cast<OrvexEngine_EventSystems_PointerEventData_o*>(travik_object_new(Class("OrvexEngine.EventSystems", "PointerEventData")));
    OrvexEngine_EventSystems_PointerEventData_ctor(data, nullptr, nullptr);
    // The text is child 0 here because the field is not focused; a focused field may put its caret
    // object in front of it.
    const Vector3f middle = m_FieldObject->GetTransform()->GetChild(0).GetPosition();
    OrvexEngine_EventSystems_PointerEventData_set_position(data, OrvexEngine_Vector2_t{middle.x + r.x, middle.y + r.y}, nullptr);
    // The iterator goes on while the drag is active and the pointer is outside. Both flags are set
    // by hand, as no pointer events are sent.
    f->m_UpdateDrag = true;
    f->m_DragPositionOutOfBounds = true;
    // The iterator is stepped by hand rather than started as a coroutine, so exactly one scroll
    // step happens and its yielded wait can be read from m_Current.
    auto* step = reinterpret_cast<OrvexEngine_UI_InputField_DragOutsideIterator_o*>(OrvexEngine_UI_InputField_MouseDragOutsideRect(f, data, nullptr));
    ASSERT_TRUE(OrvexEngine_UI_InputField_DragOutsideIterator_MoveNext(step, nullptr));
    EXPECT_EQ(3, f->m_CaretPosition) << "the anchor stays";
    EXPECT_EQ(r.wantFocus, f->m_CaretSelectPosition);
    ASSERT_NE(nullptr, step->m_Current);
    EXPECT_FLOAT_EQ(r.wait, reinterpret_cast<OrvexEngine_WaitForSeconds_o*>(step->m_Current)->m_Seconds);
    // Made non-null so that the check below proves something: the iterator has to clear it when it
    // ends. Here the reference is merely compared with null and not run.
    f->m_DragCoroutine = reinterpret_cast<OrvexEngine_Coroutine_o*>(step);
    // m_UpdateDrag stays true, so it is the pointer coming back inside that ends the scroll.
    f->m_DragPositionOutOfBounds = false;
    EXPECT_FALSE(OrvexEngine_UI_InputField_DragOutsideIterator_MoveNext(step, nullptr));
    EXPECT_EQ(nullptr, f->m_DragCoroutine);
  }
}

// The obsolete screen conversion: an overlay canvas's screen is the text's world; a canvas meant for a
// camera (a world-space one here) that has none gives zero.
TEST_F(UIInputFieldFocus, ScreenPointsConvertIntoTheTextsPlane) {
  Field* f = MakeField();
  const Vector3f middle = m_FieldObject->GetTransform()->GetChild(0).GetPosition();
  // A point 10 to the right of the middle and 5 below it comes back as (10, -5), since the canvas
  // scale is 1 and the origin is the middle of the text.
  const OrvexEngine_Vector2_t local = OrvexEngine_UI_InputField_ScreenToLocal(f, OrvexEngine_Vector2_t{middle.x + 10, middle.y - 5}, nullptr);
  EXPECT_NEAR(10.0f, local.x, 1e-4f);
  EXPECT_NEAR(-5.0f, local.y, 1e-4f);
  ScriptingObjectToNative<Canvas>(reinterpret_cast<ScriptingObjectPtr>(OrvexEngine_UI_Graphic_get_canvas(
                                      reinterpret_cast<OrvexEngine_UI_Graphic_o*>(f->m_TextComponent), nullptr)))
      ->m_RenderMode = 2;
  // The same point as before, so the zero result comes from the change of render mode and not from
  // the input.
  const OrvexEngine_Vector2_t none = OrvexEngine_UI_InputField_ScreenToLocal(f, OrvexEngine_Vector2_t{middle.x + 10, middle.y - 5}, nullptr);
  EXPECT_EQ(0.0f, none.x);
  EXPECT_EQ(0.0f, none.y);
}

// The caret object: made once at the first rebuild of a focused field, hidden (flags 52), the text's
// first sibling on the field's layer with the text's placement; none where the platform's keyboard shows
// the text itself. A field losing the focus empties its mesh.
TEST_F(UIInputFieldFocus, TheCaretObjectSitsBesideTheText) {
  for (bool hideMobileInput : {true, false}) {
    SCOPED_TRACE(hideMobileInput);
    // The lambda captures the loop variable by reference, which holds because MakeField calls it
    // before returning.
    Field* f = MakeField([&](Field* field) { field->m_HideMobileInput = hideMobileInput; });
    // Set before the focus, since the caret object takes the layer when it is made.
    m_FieldObject->SetLayer(5);
    OrvexEngine_UI_InputField_set_text(f, Managed(u"hello"), nullptr);
    Focus(f);
    // Focus has already run the frame that takes the focus; this one gives the field a further
    // rebuild.
    Frame();
    if (!hideMobileInput) {
      EXPECT_EQ(nullptr, f->m_CachedInputRenderer);
      EXPECT_EQ(nullptr, f->m_CaretRect);
      continue;
    }
    ASSERT_TRUE(Alive(f->m_CaretRect));
    auto* caretRect = ScriptingObjectToNative<RectTransform>(reinterpret_cast<ScriptingObjectPtr>(f->m_CaretRect));
    GameObject& caret = caretRect->GetGameObject();
    EXPECT_EQ("field Input Caret", std::string(caret.GetName()));
    EXPECT_EQ(52u, static_cast<uint32_t>(caret.GetHideFlags()));
    EXPECT_EQ(5u, caret.GetLayer());
    EXPECT_EQ(m_FieldObject->GetTransform(), caretRect->GetParent());
    // The caret has been inserted in front, so the text, which was child 0, is child 1 from here
    // on.
    EXPECT_EQ(caretRect, &m_FieldObject->GetTransform()->GetChild(0)) << "the caret draws under the text";
    auto* textRect = static_cast<RectTransform*>(&m_FieldObject->GetTransform()->GetChild(1));
    EXPECT_EQ(textRect->GetSizeDelta(), caretRect->GetSizeDelta());
    EXPECT_EQ(textRect->GetPivot(), caretRect->GetPivot());
    ASSERT_NE(nullptr, f->m_Mesh);
    // A caret with no selection is one quad of four vertices.
    EXPECT_EQ(4, travik_array_length(OrvexEngine_Mesh_get_vertices(f->m_Mesh, nullptr))) << "the caret quad";
    // Kept so that the identity can be compared later: losing the focus must neither replace the
    // object nor drop it.
    OrvexEngine_RectTransform_o* made = f->m_CaretRect;
    // A width different from the original 201, so the caret's rect can match only if the field
    // copies the placement again.
    textRect->SetSizeDelta(Vector2f(150, 31));
    Frame();
    EXPECT_EQ(Vector2f(150, 31), caretRect->GetSizeDelta()) << "the placement follows the text";
    OrvexEngine_UI_InputField_DeactivateInputField(f, nullptr);
    Frame();
    EXPECT_EQ(made, f->m_CaretRect) << "made once";
    // The object stays and its mesh has no vertices, which is how the caret disappears.
    EXPECT_EQ(0, travik_array_length(OrvexEngine_Mesh_get_vertices(f->m_Mesh, nullptr)));
  }
}

// The caret and selection quads of a focused field, against a numpy model fed the text's own layout
// (its characters' cursor positions and widths and its lines) and the text rect.
TEST_F(UIInputFieldFocus, CaretAndSelectionQuadsMatchTheModel) {
  struct Row {
    const char* what;
    int32_t line;
    const char16_t* text;
    int32_t anchor, focus;
    int32_t caretWidth;
  };
  // Positions are indices into the whole string, line feed included. In "ab cd\nefg hij" the line
  // feed is at 5 and 'h' at 10, so 2 to 10 covers part of both lines. The backwards row runs from
  // 9 to 1, and 11 is the end of "hello world".
  const Row rows[] = {{"caret inside", 0, u"hello world", 3, 3, 1},   {"caret at the end", 0, u"hello world", 11, 11, 3},
                      {"selection", 0, u"hello world", 2, 8, 1},      {"backwards selection", 0, u"hello world", 9, 1, 1},
                      {"two lines", 2, u"ab cd\nefg hij", 2, 10, 1},  {"caret on the second line", 2, u"ab cd\nefg", 8, 8, 2}};
  // One JSON object per row, each on its own line, with got collecting the engine's vertices in
  // the same order. The model runs once for all rows after the loop.
  std::ostringstream input;
  std::vector<std::vector<Vertex>> got;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // Without the hidden mobile input, the field would leave the text to the platform's keyboard
    // and make no caret.
    Field* f = MakeField([](Field* field) { field->m_HideMobileInput = true; });
    OrvexEngine_UI_InputField_set_lineType(f, r.line, nullptr);
    OrvexEngine_UI_InputField_set_caretWidth(f, r.caretWidth, nullptr);
    OrvexEngine_UI_InputField_set_text(f, Managed(r.text), nullptr);
    Focus(f);
    // Stops the blink, so the caret is visible whatever time the frames below reach.
    OrvexEngine_UI_InputField_set_caretBlinkRate(f, 0.0f, nullptr);
    // Set after the focus, because taking it moves the caret to the end.
    OrvexEngine_UI_InputField_set_selectionAnchorPosition(f, r.anchor, nullptr);
    OrvexEngine_UI_InputField_set_selectionFocusPosition(f, r.focus, nullptr);
    // Brings the label up to date with the new positions before the frame rebuilds the mesh, so
    // that the draw start and the layout sent to the model belong to them.
    OrvexEngine_UI_InputField_ForceLabelUpdate(f, nullptr);
    Frame();
    ASSERT_TRUE(f->m_CaretVisible);
    // The quads are generated into a helper of the test's own, which gives access to full vertices
    // with colours. It has to be disposed after they are copied out.
    auto* helper = reinterpret_cast<Helper*>(travik_object_new(Class("OrvexEngine.UI", "VertexHelper")));
    OrvexEngine_UI_VertexHelper_ctor(helper, nullptr);
    // The same offset goes to the engine here and to the model in the JSON; the two have to agree.
    const OrvexEngine_Vector2_t offset{-0.5f, -0.5f};
    // Equal positions mean a caret, different ones a selection, and the two are drawn by different
    // methods.
    if (r.anchor == r.focus) OrvexEngine_UI_InputField_GenerateCursor(f, helper, offset, nullptr);
    else OrvexEngine_UI_InputField_GenerateHightlight(f, helper, offset, nullptr);
    std::vector<Vertex> vertices(static_cast<size_t>(OrvexEngine_UI_VertexHelper_get_currentVertCount(helper, nullptr)));
    for (size_t i = 0; i < vertices.size(); ++i) OrvexEngine_UI_VertexHelper_PopulateUIVertex(helper, &vertices[i], static_cast<int32_t>(i), nullptr);
    OrvexEngine_UI_VertexHelper_Dispose(helper, nullptr);
    got.push_back(vertices);
    // The caret takes the text's colour unless told otherwise.
    const OrvexEngine_Color32_t want =
        r.anchor == r.focus
            ? OrvexEngine_Color32_op_Implicit(nullptr, OrvexEngine_UI_Graphic_get_color(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(f->m_TextComponent), nullptr), nullptr)
            : OrvexEngine_Color32_t{168, 206, 255, 192};
    for (const Vertex& v : vertices) {
      EXPECT_EQ(want.r, v.color.r);
      EXPECT_EQ(want.g, v.color.g);
      EXPECT_EQ(want.b, v.color.b);
      EXPECT_EQ(want.a, v.color.a);
    }
    // The mesh the rebuild gave the caret object holds the same corners.
    ASSERT_NE(nullptr, f->m_Mesh);
    TravikArray* meshVertices = OrvexEngine_Mesh_get_vertices(f->m_Mesh, nullptr);
    EXPECT_EQ(vertices.size(), static_cast<size_t>(travik_array_length(meshVertices)));

    OrvexEngine_TextGenerator_o* gen = OrvexEngine_UI_Text_get_cachedTextGenerator(f->m_TextComponent, nullptr);
    // _items is a list's backing array and may be longer than the list, so the loops below take
    // their bounds from the generator's counts.
    const auto* chars = static_cast<OrvexEngine_UICharInfo_t*>(TravikArrayElements(OrvexEngine_TextGenerator_get_characters(gen, nullptr)->_items));
    const auto* lines = static_cast<OrvexEngine_UILineInfo_t*>(TravikArrayElements(OrvexEngine_TextGenerator_get_lines(gen, nullptr)->_items));
    const OrvexEngine_Rect_t rect = OrvexEngine_RectTransform_get_rect(OrvexEngine_UI_Graphic_get_rectTransform(reinterpret_cast<OrvexEngine_UI_Graphic_o*>(f->m_TextComponent), nullptr), nullptr);
    // drawStart is the index of the first character shown, which the model needs to relate
    // positions in the content to the characters laid out.
    input << "{\"anchor\": " << r.anchor << ", \"focus\": " << r.focus << ", \"drawStart\": " << f->m_DrawStart << ", \"caretWidth\": " << r.caretWidth
          << ", \"ppu\": " << OrvexEngine_UI_Text_get_pixelsPerUnit(f->m_TextComponent, nullptr) << ", \"rect\": [" << rect.m_XMin << ", " << rect.m_YMin
          << ", " << rect.m_Width << ", " << rect.m_Height << "], \"offset\": [" << offset.x << ", " << offset.y << "], \"chars\": [";
    const int32_t charCount = OrvexEngine_TextGenerator_get_characterCount(gen, nullptr);
    for (int32_t i = 0; i < charCount; ++i) input << (i ? ", " : "") << "[" << chars[i].cursorPos.x << ", " << chars[i].charWidth << "]";
    input << "], \"lines\": [";
    const int32_t lineCount = OrvexEngine_TextGenerator_get_lineCount(gen, nullptr);
    for (int32_t i = 0; i < lineCount; ++i) input << (i ? ", " : "") << "[" << lines[i].startCharIdx << ", " << lines[i].topY << ", " << lines[i].height << "]";
    // The line feed ends this row's object and lets the script read the input line by line.
    input << "], \"visible\": " << OrvexEngine_TextGenerator_get_characterCountVisible(gen, nullptr) << "}\n";
  }
  // mkstemp replaces the X characters in place with a unique name, so this must be a writable
  // array and not a pointer to a literal.
  char path[] = "/tmp/orvex_caret_model_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string text = input.str();
  ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
  // Closed before the script starts, so that the file is complete when the shell opens it.
  close(fd);
  // The input goes through a file because popen with "r" gives the reading end alone. -B keeps
  // Python from writing bytecode files into the source tree.
  const std::string command = std::string(build_paths::kPython) + " -B " + build_paths::kTestsSourceDir + "/Mono/input_field_caret_model.py < " + path;
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::vector<std::vector<float>> want;
  // fgets reads at most this much at once; a longer output line would be split into two rows and
  // show up in the size check below.
  char line[8192];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    std::istringstream in(line);
    std::vector<float> numbers;
    // Reads numbers until the end of the line or the first thing that is not a number.
    for (float v; in >> v;) numbers.push_back(v);
    want.push_back(numbers);
  }
  // pclose waits for the script and returns its exit status, so an error in the model is reported
  // here with its command. It is not fatal, which lets the temporary file be removed.
  EXPECT_EQ(0, pclose(pipe)) << command;
  unlink(path);
  // Fatal, because the loop below indexes both lists by the same row.
  ASSERT_EQ(got.size(), want.size());
  for (size_t row = 0; row < got.size(); ++row) {
    SCOPED_TRACE(rows[row].what);
    // The model prints x and y for each vertex, so one quad of four vertices takes eight numbers.
    ASSERT_EQ(want[row].size(), got[row].size() * 2);
    // Without this, an engine and a model that both drew nothing would agree.
    ASSERT_FALSE(got[row].empty());
    for (size_t i = 0; i < got[row].size(); ++i) {
      // Vertices are compared in order, so the model has to list the corners in the sequence in
      // which the engine emits them.
      EXPECT_NEAR(want[row][2 * i], got[row][i].position.x, 1e-4) << i;
      EXPECT_NEAR(want[row][2 * i + 1], got[row][i].position.y, 1e-4) << i;
    }
  }
}

}  // namespace ui_input_field_focus_test
